/*
 * Draws a glow over a frame in two calls: calculate builds the blurred glow texture, and apply
 * composites it with the source. initialize checks the parameters, then builds the frame buffers
 * and a filter chain whose order must match the Filter_ indices; setConfig repeats this on a live
 * effect when type or down-scale changes. The passes alternate between two reduced buffers: the
 * threshold writes glowB, the horizontal blur goes from glowB to glowA, and the vertical blur goes
 * back to glowB, which apply reads. calculate leaves glowB as the current frame buffer, so the
 * caller has to set a target before apply.
 */
#include "Qo/PostEffect_Glow.h"

#include "Qo/Config.h"
#include "Qo/FrameBuffer.h"
#include "Qo/Graphics.h"
#include "Qo/Log.h"
#include "Qo/ShaderCode.h"

namespace Qo {

namespace {

RenderTargetFilter& addFrom(RenderTargetFilters& chain, const ShaderCode::Source& source) {
    return chain.add(source.bytes(), source.length, "main");
}

void refuse(const char* templ, int value) {
    if (log_qo.isEnabled(LogLevel_ERROR))
        log_qo.log_(LogLevel_ERROR, templ, value);
}

} // namespace

PostEffect_Glow::~PostEffect_Glow() {
    destroy();
}

// Changes no state, so initialize can call it before destroy, and refused parameters leave the
// existing buffers and programs intact. The test for d < 1 has to precede the divisions by d.
bool PostEffect_Glow::check(int w, int h, int d, int t, int ownSource) const {
    if (t != Type_Glow && t != Type_GlowDoubled) {
        // 2 and 3 need composites that do not exist in GLSL ES; above 3 there is none at all.
        refuse("Glow: type %n is not supported here", t);
        return false;
    }
    if (d < 1) {
        refuse("Glow: glowDownScale %n is below 1", d);
        return false;
    }
    if (w / d < 1 || h / d < 1) {
        refuse("Glow: glowDownScale %n leaves the glow buffers without a pixel", d);
        return false;
    }
    // The own-source slot, two glow buffers and one halving buffer per step below d.
    int slots = ownSource == OwnSource_Reserved || ownSource == OwnSource_Buffer ? 3 : 2;
    // With d = 8 the steps 2 and 4 add two slots. The counter has 64 bits because setConfig can
    // pass any positive d before a size is known, and doubling an int could overflow.
    for (int64_t l = 2; l < d; l *= 2)
        ++slots;
    if (slots > maxFrameBuffers) {
        refuse("Glow: glowDownScale %n needs more halving buffers than there are", d);
        return false;
    }
    return true;
}

void PostEffect_Glow::addFrameBuffer(int w, int h, int depthFormat) {
    FrameBufferConfig config;
    config.width = w;
    config.height = h;
    config.colourFormat = PixelFormat_RGBA8888;
    config.depthFormat = depthFormat;
    frameBuffers[frameBufferCount++] = context->addFrameBuffer(config);
}

bool PostEffect_Glow::initialize(GraphicsContext& ctx, int w, int h, int d, Type t, OwnSource ownSource) {
    if (!check(w, h, d, t, ownSource))
        return false;
    // ctx may be *context, as in setConfig: destroy clears the pointer, but the reference still
    // names the context object.
    destroy();
    RenderTargetFilters::initialize(ctx);
    width = w;
    height = h;
    glowDownScale = d;
    type = t;
    if (ownSource == OwnSource_Reserved)
        frameBuffers[frameBufferCount++] = nullptr;
    else if (ownSource == OwnSource_Buffer)
        addFrameBuffer(w, h, 89);
    // With slot 0 taken, n is 1: glowA is slot 1, glowB slot 2, and halving buffers start at slot
    // 3.
    const int n = frameBufferCount;
    halvingStart = 0;

    source0 = d > 1 ? n : 0;
    glowA = n;
    glowB = n + 1;
    addFrameBuffer(w / d, h / d, PixelFormat_None);
    addFrameBuffer(w / d, h / d, PixelFormat_None);

    if (d == 1) {
        // The slot stays without a program so that the later filters keep their indices; calculate
        // draws no copy at a down-scale of 1.
        addEmpty(*this);
    } else {
        RenderTargetFilter& copy = addNone(*this);
        copy.program.setLinearFilterw("TextureSampler");
        copy.program.setClampWrapw("TextureSampler");
        // At 2 the copy itself halves; from 3 on it takes the last of the halving buffers.
        if (d >= 3)
            halvingStart = n + 2;
        // For w = 1280 and d = 8 this adds buffers 640 and 320 wide, and the last copy goes to a
        // glow buffer 160 wide. d = 3 adds just the one at half size.
        for (int l = 2; l < d; l *= 2)
            addFrameBuffer(w / l, h / l, PixelFormat_None);
    }

    // The order of adding fixes the indices that calculate and apply use: threshold, horizontal
    // blur, vertical blur, composite, simple composite.
    addFrom(*this, ShaderCode::render_target_filter_pre_glow_fp).program.setClampWrapw("TextureSampler");
    RenderTargetFilter& horizontal = addGaussianBlur_sep15x15(*this);
    RenderTargetFilter& vertical = filters[Filter_BlurVertical];
    // The delta is one texel of a glow buffer in texture coordinates: w = 1280 and d = 4 give 4 /
    // 1280 = 1 / 320 for a buffer 320 wide.
    setBlurHorizontalDeltas_s15tap(horizontal, float(d) / float(w));
    setBlurVerticalDeltas_s15tap(vertical, float(d) / float(h));
    // The blur inputs are set here once, not per frame. Each is the buffer that the pass does not
    // draw into.
    horizontal.program.setParameterw("TextureSampler", frameBuffers[glowB]->colour);
    vertical.program.setParameterw("TextureSampler", frameBuffers[glowA]->colour);
    horizontal.program.setClampWrapw("TextureSampler");
    vertical.program.setClampWrapw("TextureSampler");

    addFrom(*this, ShaderCode::render_target_filter_glow1_fp);
    addFrom(*this, ShaderCode::render_target_filter_glow1_000_fp);
    return true;
}

// The plain values take effect at once, even when a refused type or down-scale then makes this
// return false. Those two go through locals first, because changing them on a live effect rebuilds
// its buffers and programs.
bool PostEffect_Glow::setConfig(const Config& config) {
    config.getl("glowThreshold", glowThreshold);
    config.getl("glowBlurRadius", glowBlurRadius);
    config.getl("originalAmount", originalAmount);
    config.getl("glowAmount", glowAmount);
    config.getl("gamma", gamma);
    config.getl("saturation", saturation);
    config.getl("brightness", brightness);
    config.getl("contrast", contrast);
    config.getl("tintRed", tintRed);
    config.getl("tintGreen", tintGreen);
    config.getl("tintBlue", tintBlue);
    config.getl("zThreshold", zThreshold);

    int newType = type;
    int newDownScale = glowDownScale;
    config.getl("type", newType);
    config.getl("glowDownScale", newDownScale);
    if (newType == type && newDownScale == glowDownScale)
        return true;
    const OwnSource ownSource = frameBuffers[0] ? OwnSource_Buffer : OwnSource_Reserved;
    // Without a size yet, only the values themselves can be checked.
    if (!check(isInitialized() ? width : newDownScale, isInitialized() ? height : newDownScale, newDownScale,
               newType, ownSource))
        return false;
    if (isInitialized())
        return initialize(*context, width, height, newDownScale, Type(newType), ownSource);
    type = newType;
    glowDownScale = newDownScale;
    return true;
}

void PostEffect_Glow::drawInto(Graphics& graphics, FrameBuffer& target, RenderTargetFilter& f,
                               const PlaneTexture& input) {
    context->setFrameBuffer(target);
    graphics.setViewport(0, 0, target.width, target.height);
    f.program.setParameterw("TextureSampler", input);
    f.filter(graphics, 0, 0, 1, 1);
}

void PostEffect_Glow::calculate(Graphics& graphics, Fp::PerspectiveCamera*, PlaneTexture& source,
                                PlaneTexture*) {
    if (!isInitialized())
        return;
    // near and far serve only the depth-of-field types, which are refused here.
    int saved[4];
    // The passes set viewports of their own; the caller's four values go back at the end.
    for (int i = 0; i < 4; ++i)
        saved[i] = graphics.viewport[i];

    FrameBuffer& first = *frameBuffers[1];
    RenderTargetFilter& copy = filters[Filter_Downscale];
    // At 8 the frame goes from source to half, half to quarter, then quarter to an eighth in
    // first. A step reads what the one before it drew.
    if (glowDownScale >= 3) {
        const PlaneTexture* input = &source;
        int b = halvingStart;
        for (int l = 2; l < glowDownScale; l *= 2, ++b) {
            drawInto(graphics, *frameBuffers[b], copy, *input);
            input = &frameBuffers[b]->colour;
        }
        drawInto(graphics, first, copy, *input);
    } else if (glowDownScale == 2) {
        drawInto(graphics, first, copy, source);
    }

    // Threshold: from the reduced frame, or from the frame itself at a down-scale of 1.
    const PlaneTexture& input = source0 ? frameBuffers[source0]->colour : source;
    RenderTargetFilter& threshold = filters[Filter_Threshold];
    threshold.program.setParameterw("TextureSampler", input);
    context->setFrameBuffer(*frameBuffers[glowB]);
    graphics.setViewport(0, 0, input.width, input.height);
    // The doubled type halves the threshold, so 0.8 becomes 0.4, while apply doubles both amounts;
    // the two places belong together.
    threshold.program.setParameterw("threshold",
                                    type == Type_GlowDoubled ? glowThreshold / 2 : glowThreshold);
    threshold.filter(graphics, 0, 0, 1, 1);

    context->setFrameBuffer(*frameBuffers[glowA]);
    setGaussianBlurSigma_s15tap(filters[Filter_BlurHorizontal], glowBlurRadius, 1);
    filters[Filter_BlurHorizontal].filter(graphics, 0, 0, 1, 1);

    context->setFrameBuffer(*frameBuffers[glowB]);
    setGaussianBlurSigma_s15tap(filters[Filter_BlurVertical], glowBlurRadius, 1);
    filters[Filter_BlurVertical].filter(graphics, 0, 0, 1, 1);

    graphics.setViewport(saved[0], saved[1], saved[2], saved[3]);
}

void PostEffect_Glow::apply(Graphics& graphics, PlaneTexture& source, PlaneTexture*, int w, int h) {
    if (!isInitialized())
        return;
    graphics.setViewport(0, 0, w, h);
    // With originalAmount and gamma at 1, the third case can pass 1 for 1 / gamma. With saturation
    // at 1 as well, the simple filter needs nothing but glowAmount.
    RenderTargetFilter* f = &filters[Filter_Composite];
    if (type == Type_GlowDoubled)
        f->program.setParameterw("parameters", 2 * glowAmount, 2 * originalAmount, 1 / gamma, saturation);
    else if (originalAmount != 1 || gamma != 1)
        f->program.setParameterw("parameters", glowAmount, originalAmount, 1 / gamma, saturation);
    else if (saturation != 1)
        f->program.setParameterw("parameters", glowAmount, originalAmount, 1, saturation);
    else {
        f = &filters[Filter_SimpleComposite];
        f->program.setParameterw("parameter", glowAmount);
    }
    ShaderProgram& p = f->program;
    p.setParameterw("OrigTextureSampler", source);
    p.setParameterw("GlowTextureSampler", frameBuffers[glowB]->colour);
    p.setLinearFilterw("GlowTextureSampler");
    p.setClampWrapw("OrigTextureSampler");
    p.setClampWrapw("GlowTextureSampler");
    char name[] = "userTexture0";
    for (int i = 0; i < 8; ++i)
        if (userTextures[i]) {
            // Index 11 is the digit at the end of the name, so slot 3 gives userTexture3; one
            // digit is enough for 8 slots.
            name[11] = char('0' + i);
            p.setParameterw(name, *userTextures[i]);
        }
    f->filter(graphics, 0, 0, 1, 1);
}

void PostEffect_Glow::destroy() {
    // RenderTargetFilters::destroy clears context, which is still needed to remove the buffers. On
    // a second call frameBufferCount is 0, so the null pointer is not used.
    GraphicsContext* ctx = context;
    RenderTargetFilters::destroy();
    for (int i = 0; i < frameBufferCount; ++i)
        if (frameBuffers[i])
            ctx->removeFrameBuffer(*frameBuffers[i]);
    for (FrameBuffer*& b : frameBuffers)
        b = nullptr;
    frameBufferCount = 0;
}

} // namespace Qo
