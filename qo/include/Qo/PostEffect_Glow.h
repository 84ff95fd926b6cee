#pragma once

// The glow post effect: the frame is reduced to 1/glowDownScale of its size by repeated
// halving, what is brighter than a threshold is kept and blurred by a separable Gaussian,
// and the result is added back while the frame is copied to the target. Settings come
// from a configuration section ("pe" of a table), so each table tunes or switches off its
// glow. The depth-of-field types (2 and 3) have no composite in GLSL ES: they are refused.

#include <cstdint>

#include "Qo/RenderTargetFilters.h"

namespace Qo {

class Config;
class FrameBuffer;
class PlaneTexture;
class Texture;
namespace Fp {
class PerspectiveCamera;
}

class PostEffect_Glow : public RenderTargetFilters {
public:
    enum Type {
        Type_Glow = 0,
        Type_GlowDoubled = 1, // amounts doubled, threshold halved
        Type_DepthOfField = 2,
        Type_DepthOfField2 = 3,
    };
    enum OwnSource {
        OwnSource_Reserved = 0, // slot 0 kept without a buffer
        OwnSource_Buffer = 1,   // slot 0 holds a full-size buffer with depth
    };
    static constexpr int maxFrameBuffers = 10;

    // Filter positions in the chain.
    enum {
        Filter_Downscale = 0,
        Filter_Threshold = 1,
        Filter_BlurHorizontal = 2,
        Filter_BlurVertical = 3,
        Filter_Composite = 4,
        Filter_SimpleComposite = 5,
    };

    int32_t width = 0;
    int32_t height = 0;
    int32_t glowDownScale = 4;
    // The chain's context: null while not initialised.
    FrameBuffer* frameBuffers[maxFrameBuffers] = {};
    int32_t frameBufferCount = 0;
    int32_t type = Type_Glow;
    float glowThreshold = 0.25f;
    float glowBlurRadius = 1;
    float originalAmount = 1;
    float glowAmount = 1;
    float gamma = 1;
    float saturation = 1;
    float brightness = 0;
    float contrast = 1;
    float tintRed = 1, tintGreen = 1, tintBlue = 1;
    float zThreshold = 0.0001f;
    const Texture* userTextures[8] = {};
    float near = 0, far = 0;

    // Fixed by initialize: the first buffer after the own-source slot (0 with a down-scale
    // of 1: the threshold reads the source), the two glow buffers and the first halving one.
    int32_t source0 = 0;
    int32_t glowA = 0;
    int32_t glowB = 0;
    int32_t halvingStart = 0;

    PostEffect_Glow() {}
    ~PostEffect_Glow();

    // Builds the frame buffers and filters for a width x height frame. False, logged, with
    // the effect as it was, for a type other than 0 and 1, a down-scale below 1, glow
    // buffers under 1 x 1 or more halving buffers than the slots hold (a down-scale above
    // 256). An own-source value other than 0 and 1 reserves no slot.
    bool initialize(GraphicsContext& ctx, int width, int height, int glowDownScale, Type type,
                    OwnSource ownSource);
    // Takes the keys present in the section; absent keys keep their values. A new "type" or
    // "glowDownScale" rebuilds an initialised effect at the same size and own source. A type
    // or down-scale that initialize would refuse is logged and both keep their values
    // (false); the other keys still apply.
    bool setConfig(const Config& config);
    // The glow image of source, left in glowB's colour texture. The camera may be null: the
    // glow types never read near and far. Nothing while not initialised.
    void calculate(Graphics& graphics, Fp::PerspectiveCamera* camera, PlaneTexture& source,
                   PlaneTexture* depth);
    // The composite of source and the glow into the bound frame buffer over (0, 0, width,
    // height). Nothing while not initialised.
    void apply(Graphics& graphics, PlaneTexture& source, PlaneTexture* depth, int width, int height);
    // Deletes the programs and gives every frame buffer back to the context.
    void destroy();

    bool isInitialized() const { return context != nullptr; }
    FrameBuffer* frameBuffer(int slot) const { return frameBuffers[slot]; }

private:
    bool check(int width, int height, int glowDownScale, int type, int ownSource) const;
    void addFrameBuffer(int width, int height, int depthFormat);
    void drawInto(Graphics& graphics, FrameBuffer& target, RenderTargetFilter& f, const PlaneTexture& input);
};

// The anti-aliasing resolver: constructed by the display manager and never used.
class AAResolver {
public:
    int32_t value = 0;
    RenderTargetFilters filters;
};

} // namespace Qo
