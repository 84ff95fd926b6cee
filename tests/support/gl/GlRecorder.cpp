/*
 * Fills a GL function table with functions that note their calls in the current recorder. GL
 * functions are plain function pointers with no room for an object, so they reach the recorder
 * through one global pointer, which the constructor sets and the destructor puts back. Generated
 * stubs record the arguments and return a zero value; handwritten functions replace them where a
 * call must hand out names, copy data behind a pointer or answer from the script. Both kinds go
 * through record(), whose returned entry the handwritten ones then complete.
 */
#include "support/gl/GlRecorder.h"

#include <cstring>
#include <tuple>
#include <type_traits>

namespace qotest {

namespace {

GlRecorder* g_recorder = nullptr;

// Arguments of all types share one list of doubles. Whole numbers up to 2^53 stay exact, which
// covers GL's 32-bit enums, names and sizes.
template <class T> double toArg(T value) {
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

// Needs a live recorder. The returned reference points into the calls vector, so it holds only
// until the next record(), which may move the entries; callers finish filling it in before
// anything else is recorded.
template <class... A> GlCall& record(const char* name, A... args) {
    GlCall call;
    call.name = name;
    (call.args.push_back(toArg(args)), ...);
    g_recorder->calls.push_back(std::move(call));
    return g_recorder->calls.back();
}

// Unpacks the tuple into record()'s arguments. A non-void function then returns the zero of its
// type: 0, GL_FALSE or a null pointer.
template <class R, class Tuple> R recordTuple(const char* name, const Tuple& args) {
    std::apply([name](auto... a) { record(name, a...); }, args);
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// Both params and args arrive with their own parentheses, so they can stand directly after the
// function name and after make_tuple.
#define QO_GL_RECORD(ret, name, params, args)                                                                \
    ret GL_APIENTRY generic_##name params {                                                                  \
        return recordTuple<ret>("gl" #name, std::make_tuple args);                                           \
    }
QO_GL_FUNCTIONS(QO_GL_RECORD)
#undef QO_GL_RECORD

// Numbers behind an array argument, after the count.
void appendNames(GlCall& call, GLsizei n, const GLuint* names) {
    // Cuts the list back to the count, which must therefore be the first argument of the call.
    call.args.resize(1);
    for (GLsizei i = 0; i < n; ++i)
        call.args.push_back(double(names[i]));
}

// Names are handed out before the call is recorded, so the entry can list them. With nextName at
// 1, generating 2 buffers writes 1 and 2, records the arguments 2, 1, 2 and leaves nextName at 3.
void GL_APIENTRY genNames(const char* name, GLsizei n, GLuint* out) {
    for (GLsizei i = 0; i < n; ++i)
        out[i] = g_recorder->nextName++;
    appendNames(record(name, n), n, out);
}

void GL_APIENTRY GenBuffers(GLsizei n, GLuint* out) {
    genNames("glGenBuffers", n, out);
}
void GL_APIENTRY GenFramebuffers(GLsizei n, GLuint* out) {
    genNames("glGenFramebuffers", n, out);
}
void GL_APIENTRY GenRenderbuffers(GLsizei n, GLuint* out) {
    genNames("glGenRenderbuffers", n, out);
}
void GL_APIENTRY GenTextures(GLsizei n, GLuint* out) {
    genNames("glGenTextures", n, out);
}
void GL_APIENTRY DeleteBuffers(GLsizei n, const GLuint* names) {
    appendNames(record("glDeleteBuffers", n), n, names);
}
void GL_APIENTRY DeleteFramebuffers(GLsizei n, const GLuint* names) {
    appendNames(record("glDeleteFramebuffers", n), n, names);
}
void GL_APIENTRY DeleteRenderbuffers(GLsizei n, const GLuint* names) {
    appendNames(record("glDeleteRenderbuffers", n), n, names);
}
void GL_APIENTRY DeleteTextures(GLsizei n, const GLuint* names) {
    appendNames(record("glDeleteTextures", n), n, names);
}
// Here the count is the second argument, so appendNames(), which keeps only the first, would lose
// it; the attachments are appended by hand after target and count.
void GL_APIENTRY DiscardFramebufferEXT(GLenum target, GLsizei n, const GLenum* attachments) {
    GlCall& call = record("glDiscardFramebufferEXT", target, n);
    for (GLsizei i = 0; i < n; ++i)
        call.args.push_back(double(attachments[i]));
}

GLuint GL_APIENTRY CreateShader(GLenum type) {
    GlCall& call = record("glCreateShader", type);
    // Shaders and programs draw on the same counter as buffers and textures, so within one
    // recorder a name is not handed out twice, whatever the kind, unless a test resets nextName.
    call.result = g_recorder->nextName;
    return g_recorder->nextName++;
}
GLuint GL_APIENTRY CreateProgram() {
    GlCall& call = record("glCreateProgram");
    call.result = g_recorder->nextName;
    return g_recorder->nextName++;
}

void GL_APIENTRY BindBuffer(GLenum target, GLuint buffer) {
    record("glBindBuffer", target, buffer);
    // The buffer calls below name only a target, so this is how they find the buffer they act on.
    // Binding 0 leaves the target without a buffer.
    g_recorder->boundBuffers[target] = buffer;
}
void GL_APIENTRY BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // The data pointer is recorded as 1 or 0, not as an address, so expected calls can be written
    // down in a test. The contents are copied, as the caller's memory may be gone when the test
    // looks.
    GlCall& call = record("glBufferData", target, size, data != nullptr, usage);
    // Without a bound buffer the size is filed under name 0, which glMapBufferOES does not read.
    g_recorder->bufferSizes[g_recorder->boundBuffers[target]] = size_t(size);
    if (data)
        call.bytes.assign(static_cast<const unsigned char*>(data),
                          static_cast<const unsigned char*>(data) + size);
}
void GL_APIENTRY CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                      GLsizei height, GLint border, GLsizei imageSize, const void* data) {
    // Unlike in glBufferData, the last argument is the address itself, or 0 for null, so it can
    // differ from run to run.
    GlCall& call = record("glCompressedTexImage2D", target, level, internalformat, width, height, border,
                          imageSize, data);
    if (data)
        call.bytes.assign(static_cast<const unsigned char*>(data),
                          static_cast<const unsigned char*>(data) + imageSize);
}
void GL_APIENTRY BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    // The bytes are kept in this call only; the block that glMapBufferOES hands out is not changed
    // by them.
    GlCall& call = record("glBufferSubData", target, offset, size);
    call.bytes.assign(static_cast<const unsigned char*>(data),
                      static_cast<const unsigned char*>(data) + size);
}
// The block of the bound buffer (sized by its glBufferData), or null without a buffer.
void* GL_APIENTRY MapBufferOES(GLenum target, GLenum access) {
    GlCall& call = record("glMapBufferOES", target, access);
    const GLuint name = g_recorder->boundBuffers[target];
    if (name == 0)
        return nullptr;
    std::vector<unsigned char>& block = g_recorder->bufferBlocks[name];
    // Growing adds zero bytes and keeps what an earlier mapping wrote. After a glBufferData of 16
    // bytes, the first mapping gives 16 zeros and a result of 16. A resize may move the block, so
    // pointers from an earlier mapping should not be kept.
    block.resize(g_recorder->bufferSizes[name]);
    call.result = double(block.size());
    return block.empty() ? nullptr : block.data();
}
// Keeps what the mapped block holds now in the call's bytes.
GLboolean GL_APIENTRY UnmapBufferOES(GLenum target) {
    GlCall& call = record("glUnmapBufferOES", target);
    const GLuint name = g_recorder->boundBuffers[target];
    // This is a copy, so a later mapping of the same buffer leaves the recorded bytes alone. The
    // block itself stays for the next mapping.
    if (name != 0)
        call.bytes = g_recorder->bufferBlocks[name];
    return GL_TRUE;
}
void GL_APIENTRY ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                              const GLint* lengths) {
    // As in GL, a null lengths array or a negative length means the string ends at its terminator.
    // For "abcdef" and "xy" with lengths 3 and -1, the strings kept are "abc" and "xy".
    GlCall& call = record("glShaderSource", shader, count);
    for (GLsizei i = 0; i < count; ++i)
        call.strings.emplace_back(strings[i],
                                  lengths && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i]));
}

// GL also answers -1 for a name that is not active in the program.
GLint lookUp(const std::map<std::string, GLint>& locations, const char* name) {
    auto found = locations.find(name);
    return found == locations.end() ? -1 : found->second;
}
GLint GL_APIENTRY GetUniformLocation(GLuint program, const GLchar* name) {
    // The program is recorded but plays no part in the lookup: all programs share the one scripted
    // set of locations.
    GlCall& call = record("glGetUniformLocation", program);
    call.strings.push_back(name);
    call.result = lookUp(g_recorder->uniformLocations, name);
    return GLint(call.result);
}
GLint GL_APIENTRY GetAttribLocation(GLuint program, const GLchar* name) {
    GlCall& call = record("glGetAttribLocation", program);
    call.strings.push_back(name);
    call.result = lookUp(g_recorder->attribLocations, name);
    return GLint(call.result);
}
void GL_APIENTRY BindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    // Only recorded: glGetAttribLocation keeps answering from the script, whatever was bound here.
    record("glBindAttribLocation", program, index).strings.push_back(name);
}

// count is the number of vectors, not of floats: glUniform3fv with a count of 2 copies 6 floats.
void uniforms(const char* name, GLint location, GLsizei count, const GLfloat* values, int components) {
    record(name, location, count).floats.assign(values, values + count * components);
}
void GL_APIENTRY Uniform1fv(GLint location, GLsizei count, const GLfloat* v) {
    uniforms("glUniform1fv", location, count, v, 1);
}
void GL_APIENTRY Uniform2fv(GLint location, GLsizei count, const GLfloat* v) {
    uniforms("glUniform2fv", location, count, v, 2);
}
void GL_APIENTRY Uniform3fv(GLint location, GLsizei count, const GLfloat* v) {
    uniforms("glUniform3fv", location, count, v, 3);
}
void GL_APIENTRY Uniform4fv(GLint location, GLsizei count, const GLfloat* v) {
    uniforms("glUniform4fv", location, count, v, 4);
}
void GL_APIENTRY UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
    // Each matrix is 16 floats, kept in the order given even when transpose is set.
    record("glUniformMatrix4fv", location, count, transpose).floats.assign(v, v + count * 16);
}

// The script decides how many values are written, so out must have room for all of them: a
// viewport scripted with four values writes four. A name missing from the script writes a single
// 0, and an empty list writes nothing.
void answerIntegers(GLenum pname, GLint* out) {
    auto found = g_recorder->integers.find(pname);
    if (found == g_recorder->integers.end())
        *out = 0;
    else
        std::copy(found->second.begin(), found->second.end(), out);
}
void GL_APIENTRY GetIntegerv(GLenum pname, GLint* out) {
    record("glGetIntegerv", pname);
    answerIntegers(pname, out);
}
void GL_APIENTRY GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* out) {
    record("glGetRenderbufferParameteriv", target, pname);
    // Renderbuffer parameters share the integers map with glGetIntegerv, keyed by pname alone.
    answerIntegers(pname, out);
}
void GL_APIENTRY GetBooleanv(GLenum pname, GLboolean* out) {
    record("glGetBooleanv", pname);
    auto found = g_recorder->booleans.find(pname);
    *out = found == g_recorder->booleans.end() ? GL_FALSE : found->second;
}
// The log length counts the terminator, as GL's does: "abc" gives 4, while an empty log gives 0.
// Any other pname gets the compile or link status.
GLint statusAnswer(GLenum pname, GLint status) {
    if (pname == GL_INFO_LOG_LENGTH)
        return g_recorder->infoLog.empty() ? 0 : GLint(g_recorder->infoLog.size() + 1);
    return status;
}
void GL_APIENTRY GetShaderiv(GLuint shader, GLenum pname, GLint* out) {
    record("glGetShaderiv", shader, pname);
    *out = statusAnswer(pname, g_recorder->compileStatus);
}
void GL_APIENTRY GetProgramiv(GLuint program, GLenum pname, GLint* out) {
    record("glGetProgramiv", program, pname);
    *out = statusAnswer(pname, g_recorder->linkStatus);
}
void answerLog(GLsizei size, GLsizei* length, GLchar* out) {
    const std::string& log = g_recorder->infoLog;
    // One place is reserved for the terminator: "abcdef" into a size of 4 gives "abc" and a length
    // of 3. A size of 0 leaves out untouched and reports 0.
    const GLsizei n = size > 0 ? std::min<GLsizei>(size - 1, GLsizei(log.size())) : 0;
    if (size > 0) {
        std::memcpy(out, log.data(), size_t(n));
        out[n] = '\0';
    }
    if (length)
        *length = n;
}
void GL_APIENTRY GetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* out) {
    record("glGetShaderInfoLog", shader, size);
    answerLog(size, length, out);
}
void GL_APIENTRY GetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* out) {
    record("glGetProgramInfoLog", program, size);
    answerLog(size, length, out);
}
const GLubyte* GL_APIENTRY GetString(GLenum name) {
    record("glGetString", name);
    static const GLubyte empty[1] = {0};
    // The extensions pointer leads into the recorder's own string, so it lasts only until that
    // string changes or the recorder goes.
    return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(g_recorder->extensions.c_str()) : empty;
}
GLenum GL_APIENTRY CheckFramebufferStatus(GLenum target) {
    record("glCheckFramebufferStatus", target);
    return g_recorder->framebufferStatus;
}

} // namespace

// The generic stubs must go in first: they fill the whole table, and would overwrite the
// handwritten functions if assigned after them.
GlRecorder::GlRecorder() {
#define QO_GL_GENERIC(ret, name, params, args) table.name = &generic_##name;
    QO_GL_FUNCTIONS(QO_GL_GENERIC)
#undef QO_GL_GENERIC
    table.GenBuffers = &GenBuffers;
    table.GenFramebuffers = &GenFramebuffers;
    table.GenRenderbuffers = &GenRenderbuffers;
    table.GenTextures = &GenTextures;
    table.DeleteBuffers = &DeleteBuffers;
    table.DeleteFramebuffers = &DeleteFramebuffers;
    table.DeleteRenderbuffers = &DeleteRenderbuffers;
    table.DeleteTextures = &DeleteTextures;
    table.DiscardFramebufferEXT = &DiscardFramebufferEXT;
    table.CreateShader = &CreateShader;
    table.CreateProgram = &CreateProgram;
    table.BindBuffer = &BindBuffer;
    table.BufferData = &BufferData;
    table.MapBufferOES = &MapBufferOES;
    table.UnmapBufferOES = &UnmapBufferOES;
    table.BufferSubData = &BufferSubData;
    table.CompressedTexImage2D = &CompressedTexImage2D;
    table.ShaderSource = &ShaderSource;
    table.GetUniformLocation = &GetUniformLocation;
    table.GetAttribLocation = &GetAttribLocation;
    table.BindAttribLocation = &BindAttribLocation;
    table.Uniform1fv = &Uniform1fv;
    table.Uniform2fv = &Uniform2fv;
    table.Uniform3fv = &Uniform3fv;
    table.Uniform4fv = &Uniform4fv;
    table.UniformMatrix4fv = &UniformMatrix4fv;
    table.GetIntegerv = &GetIntegerv;
    table.GetRenderbufferParameteriv = &GetRenderbufferParameteriv;
    table.GetBooleanv = &GetBooleanv;
    table.GetShaderiv = &GetShaderiv;
    table.GetProgramiv = &GetProgramiv;
    table.GetShaderInfoLog = &GetShaderInfoLog;
    table.GetProgramInfoLog = &GetProgramInfoLog;
    table.GetString = &GetString;
    table.CheckFramebufferStatus = &CheckFramebufferStatus;
    // Both old pointers are saved before being replaced. Nested recorders must be destroyed in
    // reverse order, or the wrong table and recorder would come back.
    m_previous = Qo::gl;
    m_previousRecorder = g_recorder;
    Qo::gl = &table;
    g_recorder = this;
}

GlRecorder::~GlRecorder() {
    Qo::gl = m_previous;
    g_recorder = m_previousRecorder;
}

// Returns copies in call order, which stay valid after clear() or further recording.
std::vector<GlCall> GlRecorder::named(const std::string& name) const {
    std::vector<GlCall> out;
    for (const GlCall& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

int GlRecorder::count(const std::string& name) const {
    return int(named(name).size());
}

// Only the prefix counts: glGenBuffers stays in, and so does glCheckFramebufferStatus, though it
// is a query.
std::vector<GlCall> GlRecorder::writes() const {
    std::vector<GlCall> out;
    for (const GlCall& c : calls)
        if (c.name.compare(0, 5, "glGet") != 0)
            out.push_back(c);
    return out;
}

std::ostream& operator<<(std::ostream& out, const GlCall& call) {
    out << call.name << '(';
    for (size_t i = 0; i < call.args.size(); ++i) {
        // Whole numbers from 256 up print in hexadecimal, so 16384 shows as 0x4000, and so does a
        // size or address that large. The range test comes first, which keeps negative values such
        // as -1 away from the unsigned cast.
        const double a = call.args[i];
        if (i)
            out << ", ";
        // GL enums read best in hexadecimal.
        if (a >= 0x100 && a == double(uint64_t(a)))
            out << "0x" << std::hex << uint64_t(a) << std::dec;
        else
            out << a;
    }
    return out << ')';
}

} // namespace qotest
