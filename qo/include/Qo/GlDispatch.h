/*
 * Builds a struct of GL function pointers from a single list of entry points, so each signature is
 * written once and the struct cannot drift from the list. The list comes in two halves, core ES
 * 2.0 functions and extension functions, which are joined and then expanded by whatever macro the
 * user passes in. Callers go through the pointer `gl`, so pointing it at another GlDispatch
 * redirects every later call made through it, with no change at the call sites. A table must
 * therefore be filled before `gl` points to it, and an extension entry must be checked for null
 * before it is called.
 */
#pragma once

// Every GL call of the engine goes through one table of entry points, `Qo::gl`. The table
// normally holds the system's OpenGL ES 2.0 functions; tests put a recorder in its place.
// Only the ES 2.0 headers are used, so no later call can slip in.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// X(return type, name without "gl", parameter list, argument list)
#define QO_GL_FUNCTIONS_CORE(X)                                                                              \
    X(void, ActiveTexture, (GLenum texture), (texture))                                                      \
    X(void, AttachShader, (GLuint program, GLuint shader), (program, shader))                                \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name))  \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                    \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                     \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))                  \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                                 \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                 \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                    \
      (target, size, data, usage))                                                                           \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),              \
      (target, offset, size, data))                                                                          \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                             \
    X(void, Clear, (GLbitfield mask), (mask))                                                                \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                           \
      (red, green, blue, alpha))                                                                             \
    X(void, CompileShader, (GLuint shader), (shader))                                                        \
    X(void, CompressedTexImage2D,                                                                            \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,       \
       GLsizei imageSize, const void* data),                                                                 \
      (target, level, internalformat, width, height, border, imageSize, data))                               \
    X(GLuint, CreateProgram, (), ())                                                                         \
    X(GLuint, CreateShader, (GLenum type), (type))                                                           \
    X(void, CullFace, (GLenum mode), (mode))                                                                 \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                                 \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))                  \
    X(void, DeleteProgram, (GLuint program), (program))                                                      \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))               \
    X(void, DeleteShader, (GLuint shader), (shader))                                                         \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                              \
    X(void, DepthFunc, (GLenum func), (func))                                                                \
    X(void, DepthMask, (GLboolean flag), (flag))                                                             \
    X(void, Disable, (GLenum cap), (cap))                                                                    \
    X(void, DisableVertexAttribArray, (GLuint index), (index))                                               \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                     \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                    \
      (mode, count, type, indices))                                                                          \
    X(void, Enable, (GLenum cap), (cap))                                                                     \
    X(void, EnableVertexAttribArray, (GLuint index), (index))                                                \
    X(void, Finish, (), ())                                                                                  \
    X(void, FramebufferRenderbuffer,                                                                         \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                    \
      (target, attachment, renderbuffertarget, renderbuffer))                                                \
    X(void, FramebufferTexture2D,                                                                            \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                     \
      (target, attachment, textarget, texture, level))                                                       \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                         \
    X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers), (n, framebuffers))                          \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))                       \
    X(void, GenTextures, (GLsizei n, GLuint * textures), (n, textures))                                      \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar* name), (program, name))                       \
    X(void, GetBooleanv, (GLenum pname, GLboolean * data), (pname, data))                                    \
    X(GLenum, GetError, (), ())                                                                              \
    X(void, GetIntegerv, (GLenum pname, GLint * data), (pname, data))                                        \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),        \
      (program, bufSize, length, infoLog))                                                                   \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params))          \
    X(void, GetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint * params),                       \
      (target, pname, params))                                                                               \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog),          \
      (shader, bufSize, length, infoLog))                                                                    \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params))             \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                      \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name), (program, name))                      \
    X(void, LinkProgram, (GLuint program), (program))                                                        \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                        \
    X(void, ReadPixels,                                                                                      \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),           \
      (x, y, width, height, format, type, pixels))                                                           \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),      \
      (target, internalformat, width, height))                                                               \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))               \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),  \
      (shader, count, string, length))                                                                       \
    X(void, TexImage2D,                                                                                      \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,        \
       GLenum format, GLenum type, const void* pixels),                                                      \
      (target, level, internalformat, width, height, border, format, type, pixels))                          \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))             \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))               \
    X(void, TexSubImage2D,                                                                                   \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,              \
       GLenum format, GLenum type, const void* pixels),                                                      \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                \
    X(void, Uniform1i, (GLint location, GLint v0), (location, v0))                                           \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))     \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))     \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))     \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))     \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),    \
      (location, count, transpose, value))                                                                   \
    X(void, UseProgram, (GLuint program), (program))                                                         \
    X(void, VertexAttribPointer,                                                                             \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),    \
      (index, size, type, normalized, stride, pointer))                                                      \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// EXT_discard_framebuffer and OES_mapbuffer: null when the driver lacks them.
#define QO_GL_FUNCTIONS_EXT(X)                                                                               \
    X(void, DiscardFramebufferEXT, (GLenum target, GLsizei numAttachments, const GLenum* attachments),       \
      (target, numAttachments, attachments))                                                                 \
    X(void*, MapBufferOES, (GLenum target, GLenum access), (target, access))                                 \
    X(GLboolean, UnmapBufferOES, (GLenum target), (target))

// Hands the same macro X to both lists, core first, so the three extension entries come last in
// whatever is generated. X is passed by name alone and is only expanded where the lists apply it
// to an entry. Nothing separates one entry from the next, so X has to bring its own terminator,
// such as the semicolon of a declaration. The halves keep their own names so that code can expand
// one without the other, for example to treat entries that may be null differently. An entry added
// to either list reaches every expansion of this macro.
#define QO_GL_FUNCTIONS(X) QO_GL_FUNCTIONS_CORE(X) QO_GL_FUNCTIONS_EXT(X)

namespace Qo {

// One pointer per listed function, named without the "gl" prefix, so glBindBuffer is reached as
// gl->BindBuffer(target, buffer). The members have no initialisers: a GlDispatch with static
// storage starts with all pointers null, while a local one declared without {} holds indeterminate
// pointers. A partly filled table compiles without complaint, and calling an entry left null is
// undefined behaviour. Copying the struct copies just the pointers, so a table can start as a copy
// of another and replace single entries. The order of the members is the order of the list, which
// matters to positional initialisation.
struct GlDispatch {
#define QO_GL_MEMBER(ret, name, params, args) ret(GL_APIENTRY* name) params;
    // Each entry becomes one member: X(void, ActiveTexture, (GLenum texture), (texture)) turns
    // into void(GL_APIENTRY* ActiveTexture)(GLenum texture); here. The parameter list travels in
    // its own parentheses, so its commas do not split it into further macro arguments, and those
    // same parentheses then serve as the pointer's parameter list. GL_APIENTRY gives the pointer
    // the calling convention of the GL library; without it a call could go wrong on platforms
    // where that differs from the default. The fourth argument is unused in this expansion; it
    // lets another one, such as a wrapper function, pass its parameters on by name.
    QO_GL_FUNCTIONS(QO_GL_MEMBER)
#undef QO_GL_MEMBER
};

// The table the engine calls through; starts as nativeGl().
extern GlDispatch* gl;

// The system's functions. The extension entries stay null until a graphics context finds
// the extension in the driver's list and looks them up.
GlDispatch& nativeGl();

} // namespace Qo
