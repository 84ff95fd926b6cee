/*
 * Checks the glow effect in two ways. The first tests run on a recording context and compare frame
 * buffer sizes, filter programs, uniform values and the sequence of GL calls; the later ones draw
 * on a headless context and read pixels back. In both, the effect is initialised for a 256 x 128
 * frame, calculate turns the frame into a blurred glow buffer, and apply draws frame and glow
 * together. Calculate therefore has to come before apply wherever pixels are compared.
 */
#include "Qo/Config.h"
#include "Qo/FrameBuffer.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/PostEffect_Glow.h"

#include "support/LogLines.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace post_effect_glow_test {

namespace {

using qotest::GlCall;
using Glow = Qo::PostEffect_Glow;

// The expected sizes below follow from these two: halving gives 128x64, then 64x32, and a
// down-scale of 8 gives 32x16.
constexpr int W = 256;
constexpr int H = 128;

Qo::FrameBufferConfig frameConfig(int width, int height) {
    Qo::FrameBufferConfig config;
    config.width = width;
    config.height = height;
    config.colourFormat = Qo::PixelFormat_RGBA8888;
    // The effect's own source buffer is later expected to report this same depth format, while its
    // other buffers have none.
    config.depthFormat = 89;
    return config;
}

// A W x H context on the recording fake with the display manager's kind of frame buffer
// as the frame. Uniform locations by name, the same in every program.
struct Recorded : qotest::RecordedContext {
    Qo::Graphics graphics{context};
    Qo::FrameBuffer* frame;
    Glow glow;

    // The locations are set before a test initialises the glow, so its programs find them when
    // they are built. The final clear drops the calls made for the frame itself, leaving the
    // glow's calls alone in the record.
    Recorded() : RecordedContext("", W, H) {
        gl.uniformLocations = {{"threshold", 40},          {"parameters", 41},     {"parameter", 42},
                               {"weights0", 43},           {"TextureSampler", 50}, {"OrigTextureSampler", 51},
                               {"GlowTextureSampler", 52}, {"userTexture3", 53}};
        frame = context.addFrameBuffer(frameConfig(W, H));
        gl.clear();
    }
    // A destructor's body runs before members and base are destroyed, so the glow and the frame
    // are released while the context is still there.
    ~Recorded() {
        glow.destroy();
        context.removeFrameBuffer(*frame);
    }
    // The values sent to a uniform location, call by call.
    std::vector<std::vector<float>> sent(int location) const {
        std::vector<std::vector<float>> out;
        // The prefix matches the whole glUniform family, whatever the number of components; the
        // first argument of those calls is the location.
        for (const GlCall& c : gl.calls)
            if (c.name.compare(0, 9, "glUniform") == 0 && c.args[0] == location)
                out.push_back(c.floats);
        return out;
    }
};

struct Size {
    int width, height;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};
std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << "x" << s.height;
}

// An unused slot is listed as 0x0 and not left out, so positions in the result stay equal to frame
// buffer indices.
std::vector<Size> sizesOf(const Glow& glow) {
    std::vector<Size> out;
    for (int i = 0; i < glow.frameBufferCount; ++i)
        out.push_back(glow.frameBuffers[i] ? Size{glow.frameBuffers[i]->width, glow.frameBuffers[i]->height}
                                           : Size{0, 0});
    return out;
}

// EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot be
// used in a function that returns one. A text that fails to parse marks the test as failed and the
// config is still returned.
Qo::Config configOf(const std::string& text) {
    Qo::Config config;
    Qo::TextFileMessages messages;
    EXPECT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages)) << text;
    return config;
}

struct BufferCase {
    int downScale;
    Glow::OwnSource ownSource;
    std::vector<Size> sizes; // 0x0: the reserved empty slot
    // Indices into the effect's frame buffers. A halvingStart of 0 goes with the cases that have
    // no halving buffers.
    int source0, glowA, glowB, halvingStart;
    bool copyFilter;
};

// The glow buffers in slots 1 and 2 measure the frame divided by the down-scale, rounded down: 256
// / 3 = 85 and 128 / 3 = 42. Halving buffers from slot 3 on cover the steps in between, as long as
// they are larger than the glow buffers: 8 needs 128x64 and 64x32, 3 needs just 128x64, and 2
// needs none. At 1 nothing is scaled, so the copying filter has no program and source0 is 0.
TEST(PostEffectGlow, FrameBuffersAndFiltersFollowTheDownScaleAndOwnSource) {
    const BufferCase cases[] = {
        {8, Glow::OwnSource_Reserved, {{0, 0}, {32, 16}, {32, 16}, {128, 64}, {64, 32}}, 1, 1, 2, 3, true},
        {3, Glow::OwnSource_Reserved, {{0, 0}, {85, 42}, {85, 42}, {128, 64}}, 1, 1, 2, 3, true},
        {2, Glow::OwnSource_Reserved, {{0, 0}, {128, 64}, {128, 64}}, 1, 1, 2, 0, true},
        {1, Glow::OwnSource_Reserved, {{0, 0}, {W, H}, {W, H}}, 0, 1, 2, 0, false},
        {8, Glow::OwnSource_Buffer, {{W, H}, {32, 16}, {32, 16}, {128, 64}, {64, 32}}, 1, 1, 2, 3, true},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE("glowDownScale " + std::to_string(c.downScale) + ", own source " +
                     std::to_string(int(c.ownSource)));
        Recorded r;
        ASSERT_TRUE(r.glow.initialize(r.context, W, H, c.downScale, Glow::Type_Glow, c.ownSource));
        EXPECT_EQ(sizesOf(r.glow), c.sizes);
        EXPECT_EQ(r.glow.source0, c.source0);
        EXPECT_EQ(r.glow.glowA, c.glowA);
        EXPECT_EQ(r.glow.glowB, c.glowB);
        EXPECT_EQ(r.glow.halvingStart, c.halvingStart);
        EXPECT_EQ(r.glow.count, 6);
        // A program name of 0 means that the filter was not built.
        EXPECT_EQ(r.glow.filters[Glow::Filter_Downscale].program.program != 0, c.copyFilter);
        for (int i = Glow::Filter_Threshold; i < 6; ++i)
            EXPECT_NE(r.glow.filters[i].program.program, 0u) << "filter " << i;
        // Only the own source has depth.
        for (int i = 0; i < r.glow.frameBufferCount; ++i) {
            if (r.glow.frameBuffers[i]) {
                EXPECT_EQ(r.glow.frameBuffers[i]->depth.format, i == 0 ? 89 : Qo::PixelFormat_None);
            }
        }
        // The blurs read the glow buffers: horizontal glowB, vertical glowA.
        const GLuint glowB = r.context.textureName(r.glow.frameBuffers[c.glowB]->colour);
        const GLuint glowA = r.context.textureName(r.glow.frameBuffers[c.glowA]->colour);
        EXPECT_EQ(r.glow.filters[Glow::Filter_BlurHorizontal].program.samplers[0].texture, glowB);
        EXPECT_EQ(r.glow.filters[Glow::Filter_BlurVertical].program.samplers[0].texture, glowA);
    }
}

// A refused call must leave a working effect as it was, so each case is tried on an uninitialised
// glow and then on one already set up with a down-scale of 4.
TEST(PostEffectGlow, RefusedSettingsFailAndKeepThePreviousState) {
    struct Refused {
        int width, height, downScale, type;
    };
    // Types other than 0 and 1 are refused, and so are down-scales below 1. With 129 the height
    // becomes 128 / 129 = 0, and a frame 4 high divided by 8 is 0 as well. 1024 / 257 is still 3,
    // so there the refusal comes from the down-scale itself; 256 is accepted at that size in a
    // later test.
    const Refused cases[] = {{W, H, 8, 2},  {W, H, 8, 3},   {W, H, 8, 4}, {W, H, 8, -1},       {W, H, 0, 0},
                             {W, H, -2, 0}, {W, H, 129, 0}, {W, 4, 8, 0}, {1024, 1024, 257, 0}};
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " glowDownScale " +
                     std::to_string(c.downScale) + " type " + std::to_string(c.type));
        Recorded r;
        qotest::LogLines log(Qo::log_qo);
        // Not initialised: nothing is built.
        EXPECT_FALSE(r.glow.initialize(r.context, c.width, c.height, c.downScale, Glow::Type(c.type),
                                       Glow::OwnSource_Reserved));
        EXPECT_FALSE(r.glow.isInitialized());
        EXPECT_EQ(r.gl.count("glGenFramebuffers"), 0);

        ASSERT_TRUE(r.glow.initialize(r.context, W, H, 4, Glow::Type_Glow, Glow::OwnSource_Reserved));
        const std::vector<Size> before = sizesOf(r.glow);
        r.gl.clear();
        // Asks for the other own source on purpose: had any of it been taken over, slot 0 would
        // change from 0x0 to a real buffer and the size comparison below would show it.
        EXPECT_FALSE(r.glow.initialize(r.context, c.width, c.height, c.downScale, Glow::Type(c.type),
                                       Glow::OwnSource_Buffer));
        // A config carries no frame size, so cases refused because of their size cannot be
        // repeated through setConfig. This is also why the log holds three lines for some cases
        // and two for others.
        if (c.width == W && c.height == H) {
            EXPECT_FALSE(r.glow.setConfig(configOf("type = " + std::to_string(c.type) +
                                                   "\nglowDownScale = " + std::to_string(c.downScale))));
        }
        EXPECT_EQ(r.gl.count("glGenFramebuffers") + r.gl.count("glDeleteProgram"), 0);
        EXPECT_EQ(sizesOf(r.glow), before);
        EXPECT_EQ(r.glow.glowDownScale, 4);
        EXPECT_EQ(r.glow.type, Glow::Type_Glow);
        EXPECT_EQ(r.glow.count, 6);
        // One line per refusal.
        ASSERT_EQ(log.lines.size(), c.width == W && c.height == H ? 3u : 2u);
        EXPECT_EQ(log.lines[0].compare(0, 6, "Glow: "), 0) << log.lines[0];
    }
}

// Slot 0 is the own source and slots 1 and 2 are the glow buffers, 1024 / 256 = 4 wide. The
// halvings 512, 256, 128, 64, 32, 16 and 8 take slots 3 to 9, which makes ten buffers and leaves
// no slot free.
TEST(PostEffectGlow, TheLargestDownScaleFillsEveryFrameBufferSlot) {
    Recorded r;
    ASSERT_TRUE(r.glow.initialize(r.context, 1024, 1024, 256, Glow::Type_Glow, Glow::OwnSource_Buffer));
    EXPECT_EQ(r.glow.frameBufferCount, Glow::maxFrameBuffers);
    EXPECT_EQ(r.glow.frameBuffers[9]->width, 1024 / 128);
    EXPECT_EQ(r.glow.frameBuffers[1]->width, 4);
}

TEST(PostEffectGlow, CalculateAndApplyDoNothingWhileUninitialised) {
    Recorded r;
    r.graphics.viewport[2] = 10;
    r.glow.calculate(r.graphics, nullptr, r.frame->colour, nullptr);
    r.glow.apply(r.graphics, r.frame->colour, nullptr, W, H);
    EXPECT_TRUE(r.gl.calls.empty());
    // A refused type before initialisation stays refused.
    EXPECT_FALSE(r.glow.setConfig(configOf("type = 2")));
    EXPECT_EQ(r.glow.type, Glow::Type_Glow);
    // Valid settings are stored even before initialisation, without a single GL call.
    EXPECT_TRUE(r.glow.setConfig(configOf("type = 1\nglowDownScale = 2")));
    EXPECT_EQ(r.glow.type, Glow::Type_GlowDoubled);
    EXPECT_EQ(r.glow.glowDownScale, 2);
    EXPECT_TRUE(r.gl.calls.empty());
}

// Keys missing from the config leave their fields alone, so the values expected here for the
// unnamed ones are those the effect had before the call.
TEST(PostEffectGlow, SetConfigTakesPresentKeysAndRebuildsOnlyForTypeOrDownScale) {
    Recorded r;
    ASSERT_TRUE(r.glow.initialize(r.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Buffer));
    r.gl.clear();
    EXPECT_TRUE(r.glow.setConfig(configOf("glowAmount = 0.5\ntintGreen = 0.25")));
    EXPECT_EQ(r.glow.glowAmount, 0.5f);
    EXPECT_EQ(r.glow.tintGreen, 0.25f);
    EXPECT_EQ(r.glow.glowThreshold, 0.25f);
    EXPECT_EQ(r.glow.glowBlurRadius, 1.0f);
    EXPECT_EQ(r.glow.originalAmount, 1.0f);
    EXPECT_EQ(r.glow.zThreshold, 0.0001f);
    EXPECT_EQ(r.glow.glowDownScale, 8);
    for (const char* creatingOrDestroying : {"glGenFramebuffers", "glDeleteFramebuffers", "glCreateProgram",
                                             "glDeleteProgram", "glCreateShader", "glDeleteShader"})
        EXPECT_EQ(r.gl.count(creatingOrDestroying), 0) << creatingOrDestroying;

    // The same type and down-scale written out: still nothing rebuilt.
    EXPECT_TRUE(r.glow.setConfig(configOf("type = 0\nglowDownScale = 8")));
    EXPECT_EQ(r.gl.count("glGenFramebuffers"), 0);

    // A changed down-scale replaces the buffers but keeps the frame size, the own source in slot 0
    // and the amount set by the earlier config.
    EXPECT_TRUE(r.glow.setConfig(configOf("glowDownScale = 2")));
    EXPECT_GT(r.gl.count("glDeleteFramebuffers"), 0);
    EXPECT_EQ(r.glow.glowDownScale, 2);
    EXPECT_EQ(r.glow.width, W);
    EXPECT_EQ(r.glow.height, H);
    EXPECT_EQ(sizesOf(r.glow), (std::vector<Size>{{W, H}, {128, 64}, {128, 64}}));
    EXPECT_EQ(r.glow.glowAmount, 0.5f);
}

TEST(PostEffectGlow, TypeOneHalvesTheThresholdAndDoublesBothAmounts) {
    Recorded r;
    ASSERT_TRUE(r.glow.initialize(r.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Reserved));
    // The keys carry a prefix here and the effect gets the sub-config, in which they are found
    // under their plain names.
    ASSERT_TRUE(r.glow.setConfig(configOf("pe.type = 1\npe.glowThreshold = 0.25\npe.glowAmount = 0.75\n"
                                          "pe.originalAmount = 0.5\npe.gamma = 2\npe.saturation = 0.8")
                                     .subConfig("pe")));
    ASSERT_EQ(r.glow.type, Glow::Type_GlowDoubled);
    r.gl.clear();
    // An arbitrary width that no buffer has, so a viewport left over from one of the passes could
    // not be mistaken for the restored one.
    r.graphics.viewport[2] = 17;
    r.glow.calculate(r.graphics, nullptr, r.frame->colour, nullptr);
    // The field keeps 0.25; the halving shows in the uniform: 0.25 / 2 = 0.125.
    EXPECT_EQ(r.sent(40), (std::vector<std::vector<float>>{{0.125f}}));
    EXPECT_EQ(r.graphics.viewport[2], 17); // restored
    r.gl.clear();
    r.glow.userTextures[3] = &r.frame->colour;
    r.glow.apply(r.graphics, r.frame->colour, nullptr, W, H);
    // In order: glow amount 0.75 x 2, original amount 0.5 x 2, the inverse of gamma 1 / 2, and the
    // saturation as it was set.
    EXPECT_EQ(r.sent(41), (std::vector<std::vector<float>>{{1.5f, 1, 0.5f, 0.8f}}));
    EXPECT_TRUE(r.sent(42).empty());
    // A user texture reaches the sampler named by its index.
    const Qo::ShaderProgram& composite = r.glow.filters[Glow::Filter_Composite].program;
    // The frame, the glow and the one user texture; user slots left null take no sampler.
    ASSERT_EQ(composite.samplerCount, 3);
    EXPECT_EQ(composite.samplers[2].location, 53);
}

// The simple composite, which takes the glow amount alone, is chosen when original amount, gamma
// and saturation are all 1. One of them differing is enough for the full composite with its four
// values, where a gamma of 2 is sent as 0.5.
TEST(PostEffectGlow, ApplyPicksTheCompositeAndItsParametersByTheSettings) {
    struct Case {
        const char* name;
        float originalAmount, gamma, saturation;
        int composite;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"defaults", 1, 1, 1, Glow::Filter_SimpleComposite, {0.75f}},
        {"original amount", 0.5f, 1, 1, Glow::Filter_Composite, {0.75f, 0.5f, 1, 1}},
        {"gamma", 1, 2, 0.5f, Glow::Filter_Composite, {0.75f, 1, 0.5f, 0.5f}},
        {"only saturation", 1, 1, 0.5f, Glow::Filter_Composite, {0.75f, 1, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r;
        ASSERT_TRUE(r.glow.initialize(r.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Reserved));
        r.glow.glowAmount = 0.75f;
        r.glow.originalAmount = c.originalAmount;
        r.glow.gamma = c.gamma;
        r.glow.saturation = c.saturation;
        r.gl.clear();
        r.glow.apply(r.graphics, r.frame->colour, nullptr, 100, 50);
        const Qo::ShaderProgram& drawn = r.glow.filters[c.composite].program;
        EXPECT_EQ(r.gl.named("glUseProgram"),
                  (std::vector<GlCall>{{"glUseProgram", {double(drawn.program)}}}));
        // GL counts rows from the bottom, so an area 50 high at the top of the 128 high target
        // starts at 128 - 50 = 78.
        EXPECT_EQ(r.gl.named("glViewport"), (std::vector<GlCall>{{"glViewport", {0, H - 50, 100, 50}}}));
        const bool simple = c.composite == Glow::Filter_SimpleComposite;
        EXPECT_EQ(r.sent(simple ? 42 : 41), (std::vector<std::vector<float>>{c.values}));
        // Exactly one of the two parameter uniforms is sent, the one belonging to the chosen
        // composite.
        EXPECT_TRUE(r.sent(simple ? 41 : 42).empty());
        // The frame and the glow (glowB) on units 0 and 1, the glow filtered linearly, both clamped.
        ASSERT_EQ(drawn.samplerCount, 2);
        EXPECT_EQ(drawn.samplers[0].texture, r.context.textureName(r.frame->colour));
        EXPECT_EQ(drawn.samplers[1].texture,
                  r.context.textureName(r.glow.frameBuffers[r.glow.glowB]->colour));
        EXPECT_EQ(drawn.samplers[0].filter, unsigned(GL_NEAREST));
        EXPECT_EQ(drawn.samplers[1].filter, unsigned(GL_LINEAR));
        EXPECT_EQ(drawn.samplers[0].wrap, unsigned(GL_CLAMP_TO_EDGE));
        EXPECT_EQ(drawn.samplers[1].wrap, unsigned(GL_CLAMP_TO_EDGE));
    }
}

// Six passes: two halvings, the last reduction into glowA, the threshold into glowB, the
// horizontal blur back into glowA and the vertical one into glowB. No pass reads the buffer it
// writes, and the result ends in glowB, where apply looks for it.
TEST(PostEffectGlow, CalculateHalvesDownToTheGlowBuffersThenThresholdsAndBlurs) {
    Recorded r;
    ASSERT_TRUE(r.glow.initialize(r.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Reserved));
    r.gl.clear();
    r.glow.calculate(r.graphics, nullptr, r.frame->colour, nullptr);
    // Targets in order: W/2, W/4, glowA, then glowB, glowA, glowB.
    std::vector<double> targets;
    // The second argument of glBindFramebuffer is the buffer's name; the first is the binding
    // target.
    for (const GlCall& c : r.gl.named("glBindFramebuffer"))
        targets.push_back(c.args[1]);
    const auto name = [&](int slot) { return double(r.glow.frameBuffers[slot]->name); };
    EXPECT_EQ(targets, (std::vector<double>{name(3), name(4), name(1), name(2), name(1), name(2)}));
    EXPECT_EQ(r.gl.count("glDrawArrays"), 6);
    // The blur weights for sigma = glowBlurRadius, scale 1, on both passes.
    EXPECT_EQ(r.sent(43).size(), 2u);
}

// ---- on headless Mesa: a 256 x 128 frame ----

struct Headless {
    qotest::HeadlessGl gl{W, H};
    Qo::Graphics graphics{*gl.context};
    Qo::FrameBuffer* frame = nullptr;
    Glow glow;

    // Without a context the frame stays null, which the tests assert on before drawing. The black
    // quad gives the frame known contents, and the frame is left bound so that a test's own
    // drawing lands in it.
    Headless() {
        if (!gl.context)
            return;
        frame = gl.context->addFrameBuffer(frameConfig(W, H));
        gl.context->setFrameBuffer(*frame);
        graphics.lock();
        qotest::drawQuad({0, 0, 0, 255});
    }
    ~Headless() {
        glow.destroy();
        if (frame)
            gl.context->removeFrameBuffer(*frame);
    }
    // The frame through the glow onto the screen; test drawing went past the cache.
    void composite() {
        gl.context->syncCachedStates();
        glow.calculate(graphics, nullptr, frame->colour, nullptr);
        // Calculate ends with a glow buffer bound as the target, so the screen has to be bound
        // again before apply draws.
        gl.context->setBackFrameBuffer();
        glow.apply(graphics, frame->colour, nullptr, W, H);
    }
};

// A bright square in the middle: 32 x 32 pixels at (112, 48).
void drawBrightSquare(qotest::Rgba colour = {255, 255, 255, 255}) {
    // The coordinates run from -1 to 1: x from (1 - 0.125) / 2 x 256 = 112 to 144, and y from (1 -
    // 0.25) / 2 x 128 = 48 to 80.
    qotest::drawQuad(colour, -0.125f, -0.25f, 0.125f, 0.25f);
}

TEST(PostEffectGlowGl, AFrameUnderTheThresholdGainsNothing) {
    Headless h;
    ASSERT_NE(h.frame, nullptr);
    qotest::drawQuad({50, 50, 50, 255}); // 0.196 < 0.25
    // The strongest channel is 60 / 255 = 0.235, also below the threshold of 0.25, though close to
    // it.
    drawBrightSquare({60, 20, 0, 255});
    ASSERT_TRUE(h.glow.initialize(*h.gl.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Reserved));
    h.composite();
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 100, 40, {50, 50, 50, 255}, 1));
    EXPECT_TRUE(qotest::pixelsNear(112, 48, 32, 32, {60, 20, 0, 255}, 1));
}

// The white square and the green of 200 both lie above the threshold, so a glow does exist; it is
// the amount of 0 that keeps it out of the result.
TEST(PostEffectGlowGl, WithGlowAmountZeroTheOutputEqualsTheFrame) {
    Headless h;
    ASSERT_NE(h.frame, nullptr);
    drawBrightSquare();
    qotest::drawQuad({90, 200, 30, 255}, -1, -1, -0.5f, -0.5f);
    // Read while the frame is still bound; the read at the end takes the screen instead.
    const std::vector<qotest::Rgba> frame = qotest::readPixels(0, 0, W, H);
    ASSERT_TRUE(h.glow.initialize(*h.gl.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Reserved));
    h.glow.glowAmount = 0;
    h.composite();
    EXPECT_EQ(qotest::readPixels(0, 0, W, H), frame);
}

TEST(PostEffectGlowGl, ABrightSquareGainsAHaloWhileFarPixelsStayBlack) {
    Headless h;
    ASSERT_NE(h.frame, nullptr);
    drawBrightSquare();
    ASSERT_TRUE(h.glow.initialize(*h.gl.context, W, H, 8, Glow::Type_Glow, Glow::OwnSource_Reserved));
    h.glow.glowAmount = 1;
    h.glow.glowBlurRadius = 1;
    h.composite();
    EXPECT_TRUE(qotest::pixelsNear(112, 48, 32, 32, {255, 255, 255, 255}, 0));
    // Just outside each side of the square: a halo, brightest near the square.
    const qotest::Rgba left = qotest::readPixel(108, 64);
    const qotest::Rgba below = qotest::readPixel(128, 44);
    const qotest::Rgba fartherLeft = qotest::readPixel(100, 64);
    EXPECT_GT(left.r, 40) << left;
    EXPECT_GT(below.r, 40) << below;
    EXPECT_LT(fartherLeft.r, left.r);
    EXPECT_EQ(left.r, left.g);
    // Far away: black.
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 40, 20, {0, 0, 0, 255}, 0));
    EXPECT_TRUE(qotest::pixelsNear(216, 108, 40, 20, {0, 0, 0, 255}, 0));
}

// With a down-scale of 1 a glow texel is one pixel, so the blur's reach can be read directly in
// pixels: column 110 is 2 left of the square's edge and column 104 is 8 left of it.
TEST(PostEffectGlowGl, ADownScaleOfOneThresholdsTheFrameItself) {
    Headless h;
    ASSERT_NE(h.frame, nullptr);
    drawBrightSquare();
    ASSERT_TRUE(h.glow.initialize(*h.gl.context, W, H, 1, Glow::Type_GlowDoubled, Glow::OwnSource_Reserved));
    h.glow.glowAmount = 0.5f; // doubled: the glow is added once
    h.glow.glowBlurRadius = 3;
    h.composite();
    EXPECT_TRUE(qotest::pixelsNear(112, 48, 32, 32, {255, 255, 255, 255}, 0));
    // The blur reaches 7 full-size texels: a halo next to the square, none 8 away.
    EXPECT_GT(qotest::readPixel(110, 64).r, 40);
    EXPECT_TRUE(qotest::pixelsNear(104, 64, 1, 1, {0, 0, 0, 255}, 0));
}

} // namespace

} // namespace post_effect_glow_test
