#pragma once

// Full-screen passes: a filter is one GLSL program that reads textures through the
// texture coordinates of a screen-covering quad and writes the bound frame buffer. A chain
// holds up to 16 filters that share one pass-through vertex program; the filters keep their
// uniform and sampler values between frames.

#include "Qo/ShaderProgram.h"

namespace Qo {

class Graphics;
class RenderTargetFilters;

class RenderTargetFilter {
public:
    GraphicsContext* context = nullptr; // null for an empty filter
    RenderTargetFilters* owner = nullptr;
    VertexShaderProgram vertexProgram; // own vertex program: only the 4x4 box filter has one
    FragmentShaderProgram fragmentProgram;
    ShaderProgram program;

    // Draws the quad over the rectangle (u, v)-(u + du, v + dv) of the viewport, reading the
    // same rectangle of the inputs (0, 0, 1, 1: all of both). Depth test and blending go off
    // and culling to none. The caller binds the target and sets the viewport. An empty
    // filter draws nothing.
    void filter(Graphics& graphics, float u, float v, float du, float dv);
};

class RenderTargetFilters {
public:
    static constexpr int maxFilters = 16;

    GraphicsContext* context = nullptr; // null until initialize
    VertexShaderProgram vertexProgram;  // the shared pass-through program
    RenderTargetFilter filters[maxFilters];
    int count = 0;

    RenderTargetFilters() {}
    ~RenderTargetFilters();
    RenderTargetFilters(const RenderTargetFilters&) = delete;
    RenderTargetFilters& operator=(const RenderTargetFilters&) = delete;

    // Compiles the shared vertex program on ctx; must precede every add.
    void initialize(GraphicsContext& ctx);
    // The next filter, its fragment program compiled from source and linked with the shared
    // vertex program. Our own sources only: one that does not compile or link, or a 17th
    // filter, is a programming error.
    RenderTargetFilter& add(const unsigned char* source, int length, const char* entry);
    // The next filter, left without programs.
    RenderTargetFilter& addEmptySlot();
    // Deletes every program; the chain is empty and without a context again.
    void destroy();

    RenderTargetFilter& operator[](int position) { return filters[position]; }
};

RenderTargetFilter& addEmpty(RenderTargetFilters& chain);
// The copy: "TextureSampler" at o_tex.
RenderTargetFilter& addNone(RenderTargetFilters& chain);
// Two 15-tap filters: first the horizontal, then the vertical pass. Returns the first.
RenderTargetFilter& addGaussianBlur_sep15x15(RenderTargetFilters& chain);
void setBlurHorizontalDeltas_s15tap(RenderTargetFilter& filter, float d);
void setBlurVerticalDeltas_s15tap(RenderTargetFilter& filter, float d);
// "weights0" and "weights1": a Gaussian of the given sigma over the 15 taps, summing to scale.
void setGaussianBlurSigma_s15tap(RenderTargetFilter& filter, float sigma, float scale);
// 16 taps on the grid x, y in {-3, -1, 1, 3} times (dx, dy), averaged; its own vertex program.
RenderTargetFilter& addBoxFilter_4x4(RenderTargetFilters& chain, float dx, float dy);
// 4 taps at (+-dx, +-dy), averaged.
RenderTargetFilter& addBoxFilter_2x2(RenderTargetFilters& chain, float dx, float dy);

// The weights of setGaussianBlurSigma_s15tap: weights[0] for the centre tap, weights[k] for
// each of the two taps k steps away.
void gaussianWeights_s15tap(float sigma, float scale, float weights[8]);

} // namespace Qo
