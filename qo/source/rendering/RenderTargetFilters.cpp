/*
 * Compiles a chain of filter programs and draws them as textured rectangles. initialize compiles a
 * vertex program that add links with each new fragment program; the 4x4 box filter brings its own
 * vertex program instead. initialize must run before filters are added, and a failed compile or
 * link ends in fatal, so callers get no error result. destroy empties the chain, after which
 * initialize can start it again.
 */
#include "Qo/RenderTargetFilters.h"

#include <cmath>
#include <cstdio>

#include "GlslStatus.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/ShaderCode.h"

namespace Qo {

namespace {

[[noreturn]] void ownSourceFailed(const char* what) {
    char reason[1200];
    std::snprintf(reason, sizeof(reason), "RenderTargetFilters: our own filter program does not %s: %s", what,
                  lastGlslFailureLog());
    fatal(reason);
}

template <class Stage>
void compileOwn(Stage& stage, GraphicsContext& ctx, const unsigned char* source, int length,
                const char* entry) {
    if (!stage.create(ctx, source, length, entry))
        ownSourceFailed("compile");
}

void link(RenderTargetFilter& f, VertexShaderProgram& vertexProgram) {
    if (!f.program.create(vertexProgram, f.fragmentProgram))
        ownSourceFailed("link");
}

// The cached flag must agree with GL's state: if it is false while the capability is on, the
// Disable is skipped.
void disableThroughCache(GraphicsContext& ctx, bool GraphicsContext::*flag, GLenum cap) {
    if (ctx.*flag) {
        gl->Disable(cap);
        ctx.*flag = false;
    }
}

RenderTargetFilter& addFrom(RenderTargetFilters& chain, const ShaderCode::Source& source) {
    return chain.add(source.bytes(), source.length, "main");
}

} // namespace

// Draws the rectangle at (u, v) of size (du, dv), in 0..1 of both viewport and texture; a slot
// without a program draws nothing. Depth test, blending and face culling stay off afterwards, so
// later drawing must set them again, as Scene::preRender does.
void RenderTargetFilter::filter(Graphics& graphics, float u, float v, float du, float dv) {
    if (!program.program)
        return;
    program.begin();
    GraphicsContext& ctx = *graphics.context;
    disableThroughCache(ctx, &GraphicsContext::depthTest, GL_DEPTH_TEST);
    disableThroughCache(ctx, &GraphicsContext::blend, GL_BLEND);
    ctx.setFaceCulling_(FaceCulling_None);

    // Maps 0..1 to clip space -1..1: u = 0.5 and du = 0.5 give x from 0 to 1.
    const float x0 = 2 * u - 1;
    const float y0 = 2 * v - 1;
    const float x1 = x0 + 2 * du;
    const float y1 = y0 + 2 * dv;
    const float vertices[16] = {x0, y0, u, v, x1, y0, u + du, v, x0, y1, u, v + dv, x1, y1, u + du, v + dv};
    // The four vertices lie 16 bytes apart. GL reads them from this stack array during DrawArrays,
    // so no buffer may be bound to GL_ARRAY_BUFFER.
    gl->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices);
    gl->VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    // 5 has bits 0 and 2 set, for the two attributes above.
    graphics.setVertexAttribArrayEnable(5);
    ctx.prepareDraw();
    gl->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    graphics.setVertexAttribArrayEnable(0);
    program.end();
}

RenderTargetFilters::~RenderTargetFilters() {
    destroy();
}

void RenderTargetFilters::initialize(GraphicsContext& ctx) {
    destroy();
    context = &ctx;
    const ShaderCode::Source& source = ShaderCode::render_target_filter_vp;
    compileOwn(vertexProgram, ctx, source.bytes(), source.length, "main");
}

RenderTargetFilter& RenderTargetFilters::addEmptySlot() {
    if (count == maxFilters)
        fatal("RenderTargetFilters: a chain holds at most 16 filters");
    return filters[count++];
}

RenderTargetFilter& RenderTargetFilters::add(const unsigned char* source, int length, const char* entry) {
    if (!context)
        fatal("RenderTargetFilters::add before initialize");
    RenderTargetFilter& f = addEmptySlot();
    f.owner = this;
    f.context = context;
    compileOwn(f.fragmentProgram, *context, source, length, entry);
    link(f, vertexProgram);
    return f;
}

void RenderTargetFilters::destroy() {
    if (!context)
        return;
    for (int i = 0; i < count; ++i) {
        RenderTargetFilter& f = filters[i];
        // Destroying a program also destroys the shaders it links (the shared vertex
        // program with the first filter); a second destroy of a shader does nothing.
        f.program.destroy();
        f.vertexProgram.destroy();
        f.fragmentProgram.destroy();
        // The slot goes back to its initial state, because a later initialize and add will hand it
        // out again.
        f = RenderTargetFilter();
    }
    vertexProgram.destroy();
    count = 0;
    // A null context marks the chain as destroyed, so a further call, such as the destructor's,
    // returns at once.
    context = nullptr;
}

RenderTargetFilter& addEmpty(RenderTargetFilters& chain) {
    return chain.addEmptySlot();
}

RenderTargetFilter& addNone(RenderTargetFilters& chain) {
    return addFrom(chain, ShaderCode::render_target_filter_none_fp);
}

// Returns the horizontal filter; the vertical one is in the next slot, where the caller must reach
// it by index. Both run the same shader and differ in the deltas set later.
RenderTargetFilter& addGaussianBlur_sep15x15(RenderTargetFilters& chain) {
    RenderTargetFilter& horizontal = addFrom(chain, ShaderCode::render_target_filter_s15tap_fp);
    addFrom(chain, ShaderCode::render_target_filter_s15tap_fp);
    return horizontal;
}

void setBlurHorizontalDeltas_s15tap(RenderTargetFilter& f, float d) {
    f.program.setParameterw("delta0", d, 0, 2 * d, 0);
    f.program.setParameterw("delta1", 3 * d, 0, 4 * d, 0);
    f.program.setParameterw("delta2", 5 * d, 0, 6 * d, 0);
    f.program.setParameterw("delta3", 7 * d, 0, 8 * d, 0);
}

void setBlurVerticalDeltas_s15tap(RenderTargetFilter& f, float d) {
    f.program.setParameterw("delta0", 0, d, 0, 2 * d);
    f.program.setParameterw("delta1", 0, 3 * d, 0, 4 * d);
    f.program.setParameterw("delta2", 0, 5 * d, 0, 6 * d);
    f.program.setParameterw("delta3", 0, 7 * d, 0, 8 * d);
}

// Scales the weights so that the centre plus twice the seven side weights equals scale. With sigma
// 1 and scale 1 the side sum is about 0.753, so weights[0] is 1 / 2.507 = 0.399 and weights[1] is
// 0.242.
void gaussianWeights_s15tap(float sigma, float scale, float weights[8]) {
    const float a = 1 / (sigma * sigma);
    float sum = 0;
    for (int k = 1; k <= 7; ++k) {
        weights[k] = std::exp(-float(k * k) * a / 2);
        sum += weights[k];
    }
    const float n = scale / (1 + 2 * sum);
    weights[0] = n;
    for (int k = 1; k <= 7; ++k)
        weights[k] *= n;
}

void setGaussianBlurSigma_s15tap(RenderTargetFilter& f, float sigma, float scale) {
    float w[8];
    gaussianWeights_s15tap(sigma, scale, w);
    f.program.setParameterw("weights0", w[0], w[1], w[2], w[3]);
    f.program.setParameterw("weights1", w[4], w[5], w[6], w[7]);
}

RenderTargetFilter& addBoxFilter_4x4(RenderTargetFilters& chain, float dx, float dy) {
    if (!chain.context)
        fatal("RenderTargetFilters::addBoxFilter_4x4 before initialize");
    // The slot is set up by hand because add would link the chain's shared vertex program.
    RenderTargetFilter& f = chain.addEmptySlot();
    f.owner = &chain;
    f.context = chain.context;
    const ShaderCode::Source& vp = ShaderCode::render_target_filter_uni16_2_vp;
    const ShaderCode::Source& fp = ShaderCode::render_target_filter_uni16_2_fp;
    compileOwn(f.vertexProgram, *chain.context, vp.bytes(), vp.length, "main");
    compileOwn(f.fragmentProgram, *chain.context, fp.bytes(), fp.length, "main");
    link(f, f.vertexProgram);
    // Rows at -3e, -e, e, 3e; each uniform pairs an outer and an inner column of one side.
    const float c = dx, e = dy;
    const float rows[4] = {-3 * e, -e, e, 3 * e};
    char name[] = "delta0";
    // Eight uniforms hold 16 sample points: i = 3 takes row -e on the right side, giving (3c, -e,
    // c, -e). Neighbouring points are 2c or 2e apart, so dx and dy are half the spacing.
    for (int i = 0; i < 8; ++i) {
        const float side = i % 2 ? 1 : -1;
        const float y = rows[i / 2];
        name[5] = char('0' + i);
        f.program.setParameterw(name, side * 3 * c, y, side * c, y);
    }
    return f;
}

RenderTargetFilter& addBoxFilter_2x2(RenderTargetFilters& chain, float dx, float dy) {
    RenderTargetFilter& f = addFrom(chain, ShaderCode::render_target_filter_uni4_fp);
    f.program.setParameterw("delta0", -dx, -dy, dx, -dy);
    f.program.setParameterw("delta1", -dx, dy, dx, dy);
    return f;
}

} // namespace Qo
