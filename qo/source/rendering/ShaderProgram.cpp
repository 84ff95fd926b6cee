/*
 * Compiles GLSL stages, links them into a program and remembers the uniform and sampler values set
 * on it. Setters look up a name in the linked program and store the value, so create has to
 * succeed first. While the program is active they also send the value to GL at once; otherwise it
 * waits for begin, which makes the program current and sends everything stored. The context's
 * currentProgram is shared by the programs of that context and saves repeated UseProgram calls.
 */
#include "Qo/ShaderProgram.h"

#include "GlslStatus.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Texture.h"

namespace Qo {

namespace {

// The component count must match the uniform's GLSL type, or GL rejects the call and the uniform
// keeps its old value.
void sendUniform(const ShaderProgram::FloatUniform& u) {
    switch (u.components) {
    case 1:
        gl->Uniform1fv(u.location, 1, u.value);
        break;
    case 2:
        gl->Uniform2fv(u.location, 1, u.value);
        break;
    case 3:
        gl->Uniform3fv(u.location, 1, u.value);
        break;
    default:
        gl->Uniform4fv(u.location, 1, u.value);
        break;
    }
}

// Works on whatever texture is bound to the active unit, so the caller has to bind first.
void setTextureParameters(unsigned target, GLenum first, GLenum second, unsigned value) {
    gl->TexParameteri(target, first, GLint(value));
    gl->TexParameteri(target, second, GLint(value));
}

} // namespace

bool ShaderStage::create_(GraphicsContext& ctx, unsigned kind, const void* source, int length) {
    context = &ctx;
    shader = gl->CreateShader(kind);
    const GLchar* text = static_cast<const GLchar*>(source);
    // Passing the length lets the source do without a terminating zero, which the Source records
    // do not count.
    const GLint size = length;
    gl->ShaderSource(shader, 1, &text, &size);
    gl->CompileShader(shader);
    if (shaderCompiled(shader))
        return true;
    gl->DeleteShader(shader);
    // A zero name marks the stage as empty, so a later destroy does not delete it twice.
    shader = 0;
    return false;
}

void ShaderStage::destroy() {
    if (shader)
        gl->DeleteShader(shader);
    shader = 0;
    context = nullptr;
}

bool VertexShaderProgram::create(GraphicsContext& ctx, const void* source, int length, const char*) {
    return create_(ctx, GL_VERTEX_SHADER, source, length);
}

bool FragmentShaderProgram::create(GraphicsContext& ctx, const void* source, int length, const char*) {
    return create_(ctx, GL_FRAGMENT_SHADER, source, length);
}

// Keeps pointers to both stages, so they must outlive the program; destroy also destroys them. If
// linking fails, the stages stay alive and are left to the caller.
bool ShaderProgram::create(VertexShaderProgram& vp, FragmentShaderProgram& fp) {
    context = vp.context;
    vertexProgram = &vp;
    fragmentProgram = &fp;
    program = gl->CreateProgram();
    gl->AttachShader(program, vp.shader);
    gl->AttachShader(program, fp.shader);
    // Attribute bindings take effect at the next link, so they must come before LinkProgram.
    // Vertex data has to use the same slots: 0, 1 and 2. A name that the shader lacks, such as
    // color in the filter programs, does no harm.
    gl->BindAttribLocation(program, 0, "pos");
    gl->BindAttribLocation(program, 1, "color");
    gl->BindAttribLocation(program, 2, "tex");
    gl->LinkProgram(program);
    if (programLinked(program))
        return true;
    gl->DeleteProgram(program);
    program = 0;
    return false;
}

void ShaderProgram::destroy() {
    if (!program)
        return;
    gl->DeleteProgram(program);
    // GL may hand the name out again: the cache must not take a new program for this one.
    if (context && context->currentProgram == program)
        context->currentProgram = 0;
    if (vertexProgram)
        vertexProgram->destroy();
    if (fragmentProgram)
        fragmentProgram->destroy();
    program = 0;
    vertexProgram = nullptr;
    fragmentProgram = nullptr;
    context = nullptr;
    active = false;
}

// Keeps one entry per location, so setting the same uniform again overwrites its entry and uses no
// new place. Returns false only when a new location finds the table full.
bool ShaderProgram::setFloatParameter(int location, float x, float y, float z, float w, int components) {
    FloatUniform* u = nullptr;
    for (int i = 0; i < floatUniformCount && !u; ++i)
        if (floatUniforms[i].location == location)
            u = &floatUniforms[i];
    if (!u) {
        if (floatUniformCount == maxFloatUniforms)
            return false;
        u = &floatUniforms[floatUniformCount++];
        u->location = location;
    }
    u->value[0] = x;
    u->value[1] = y;
    u->value[2] = z;
    u->value[3] = w;
    u->components = components;
    // Uniform calls act on the program in use, so a value is sent now only while this one is
    // active.
    if (active)
        sendUniform(*u);
    return true;
}

bool ShaderProgram::setParameterw(const char* name, float x) {
    const GLint location = gl->GetUniformLocation(program, name);
    // GL returns -1 for a name that is missing or was optimised away. Location 0 is valid, hence
    // the test for >= 0.
    return location >= 0 && setFloatParameter(location, x, 0, 0, 0, 1);
}

bool ShaderProgram::setParameterw(const char* name, float x, float y, float z) {
    const GLint location = gl->GetUniformLocation(program, name);
    return location >= 0 && setFloatParameter(location, x, y, z, 0, 3);
}

bool ShaderProgram::setParameterw(const char* name, float x, float y, float z, float w) {
    const GLint location = gl->GetUniformLocation(program, name);
    return location >= 0 && setFloatParameter(location, x, y, z, w, 4);
}

bool ShaderProgram::setParameterw(const char* name, const Texture& texture) {
    return setTextureParameterw(name, texture.target, context->textureName(texture));
}

// An entry's position in the table is also its texture unit, so entries must not be reordered or
// removed singly. The third sampler named gets unit 2.
ShaderProgram::Sampler* ShaderProgram::samplerFor(const char* name) {
    const GLint location = gl->GetUniformLocation(program, name);
    if (location < 0)
        return nullptr;
    for (int i = 0; i < samplerCount; ++i)
        if (samplers[i].location == location)
            return &samplers[i];
    if (samplerCount == maxSamplers)
        return nullptr;
    Sampler& s = samplers[samplerCount++];
    // GL's own default minifying filter needs mipmaps and makes a texture without them unusable.
    // Starting with GL_NEAREST avoids that.
    s = Sampler{location, GL_TEXTURE_2D, 0, GL_NEAREST, GL_REPEAT};
    return &s;
}

// Only the GL name is stored, so the texture must still exist whenever begin binds it.
bool ShaderProgram::setTextureParameterw(const char* name, unsigned target, unsigned texture) {
    Sampler* s = samplerFor(name);
    if (!s)
        return false;
    s->target = target;
    s->texture = texture;
    if (active) {
        const int unit = int(s - samplers);
        gl->ActiveTexture(GL_TEXTURE0 + unit);
        gl->BindTexture(target, texture);
        gl->Uniform1i(s->location, unit);
    }
    return true;
}

bool ShaderProgram::setSamplerMode(const char* name, unsigned Sampler::*field, unsigned value, unsigned first,
                                   unsigned second) {
    Sampler* s = samplerFor(name);
    if (!s)
        return false;
    s->*field = value;
    if (active) {
        gl->BindTexture(s->target, s->texture);
        setTextureParameters(s->target, first, second, value);
    }
    return true;
}

bool ShaderProgram::setLinearFilterw(const char* name) {
    return setSamplerMode(name, &Sampler::filter, GL_LINEAR, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER);
}

// OpenGL ES 2 requires clamping, and a filter without mipmaps, for textures whose sides are not
// powers of two.
bool ShaderProgram::setClampWrapw(const char* name) {
    return setSamplerMode(name, &Sampler::wrap, GL_CLAMP_TO_EDGE, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T);
}

// UseProgram has to come before the uniform calls, which go to the current program.
void ShaderProgram::begin() {
    if (context->currentProgram != program) {
        context->currentProgram = program;
        gl->UseProgram(program);
    }
    for (int i = 0; i < floatUniformCount; ++i)
        sendUniform(floatUniforms[i]);
    for (int i = 0; i < samplerCount; ++i) {
        const Sampler& s = samplers[i];
        gl->ActiveTexture(GL_TEXTURE0 + i);
        gl->BindTexture(s.target, s.texture);
        // Filter and wrap belong to the texture object, not to the program, so another program
        // using the same texture may have changed them. That is why they are set on every begin.
        setTextureParameters(s.target, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, s.filter);
        setTextureParameters(s.target, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, s.wrap);
        gl->Uniform1i(s.location, i);
    }
    active = true;
}

} // namespace Qo
