#pragma once

// Explicit GLSL programs of the engine's own full-screen passes. A program keeps its
// uniform and sampler values, so they survive between frames and reach GL when the
// program is begun (or at once while it is active).

#include <cstdint>

namespace Qo {

class GraphicsContext;
class Texture;

// A compiled shader of one kind; the context is null and the name 0 until created.
class ShaderStage {
public:
    GraphicsContext* context = nullptr;
    unsigned shader = 0;

    // Deletes the GL shader when there is one and clears both fields.
    void destroy();

protected:
    // Hands the source to GL as one string and compiles it. False (info log fetched,
    // nothing kept) when it does not compile.
    bool create_(GraphicsContext& ctx, unsigned kind, const void* source, int length);
};

class VertexShaderProgram : public ShaderStage {
public:
    // GLSL always enters at main: the entry name is not used.
    bool create(GraphicsContext& ctx, const void* source, int length, const char* entry);
};

class FragmentShaderProgram : public ShaderStage {
public:
    bool create(GraphicsContext& ctx, const void* source, int length, const char* entry);
};

class ShaderProgram {
public:
    static constexpr int maxFloatUniforms = 12;
    static constexpr int maxSamplers = 8;

    struct FloatUniform {
        int32_t location;
        float value[4];
        int32_t components; // 1-4
    };
    // Entry i uses texture unit i.
    struct Sampler {
        int32_t location;
        unsigned target;
        unsigned texture;
        unsigned filter; // minification and magnification
        unsigned wrap;   // s and t
    };

    GraphicsContext* context = nullptr;
    VertexShaderProgram* vertexProgram = nullptr;
    FragmentShaderProgram* fragmentProgram = nullptr;
    FloatUniform floatUniforms[maxFloatUniforms];
    int32_t floatUniformCount = 0;
    Sampler samplers[maxSamplers];
    int32_t samplerCount = 0;
    unsigned program = 0;
    bool active = false;

    // Links the two with the attributes "pos", "color" and "tex" at 0, 1 and 2. False (info
    // log fetched, no program kept) when they do not link.
    bool create(VertexShaderProgram& vp, FragmentShaderProgram& fp);
    // Deletes the program and both shaders and clears every link.
    void destroy();

    // False when the program has no such uniform (the normal way to set optional ones) or
    // when the table is full; nothing is recorded then.
    bool setParameterw(const char* name, float x);
    bool setParameterw(const char* name, float x, float y, float z);
    bool setParameterw(const char* name, float x, float y, float z, float w);
    bool setParameterw(const char* name, const Texture& texture);
    bool setTextureParameterw(const char* name, unsigned target, unsigned texture);
    bool setLinearFilterw(const char* name);
    bool setClampWrapw(const char* name);
    // Records the value for the location (one entry per location, the newest value).
    bool setFloatParameter(int location, float x, float y, float z, float w, int components);

    // Makes the program current (unless the context's cache says it is) and sends every
    // recorded value.
    void begin();
    void end() { active = false; }

private:
    Sampler* samplerFor(const char* name);
    // Sets one mode of the sampler; while active, also its two GL texture parameters.
    bool setSamplerMode(const char* name, unsigned Sampler::*field, unsigned value, unsigned first,
                        unsigned second);
};

} // namespace Qo
