/*
 * Checks how the display manager builds, resizes and drops its display, context, graphics and
 * optional frame buffers. Most cases run on a recording GL fake: a Recorded object initializes the
 * manager and empties the call list, then the test switches enhancements or resizes and compares
 * the GL calls and flow notifications that follow. Enhancements are chosen before the main frame
 * buffer is set, because the target depends on whether the glow buffer exists at that moment. The
 * last case draws through headless GL instead and reads pixels back.
 */
#include "App/DisplayManager.h"

#include "Qo/FrameBuffer.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"

#include "support/gl/GlRecorder.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/NullView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qotest::GlCall;
using Calls = std::vector<GlCall>;
using Glow = Qo::PostEffect_Glow;

// A plain function, so that its address can be assigned to the manager's viewMaker; initialize
// then gets a view without the default headless one.
Qo::GlView* nullView(Qo::Display& display) {
    return new qotest::NullView(&display);
}

// A manager on the recording fake whose game-flow hooks write into one call log.
struct Recorded {
    // Declared before the manager and so destroyed after it: a GL call made while the manager is
    // torn down still finds its recorder.
    qotest::GlRecorder gl;
    std::vector<std::string> flow;
    DisplayManager manager;

    explicit Recorded(int width = 320, int height = 240) {
        // The view maker has to be in place before initialize, which fails without a view. The two
        // delegates are bound to this very object, so a Recorded must not be copied or moved.
        manager.viewMaker = &nullView;
        manager.reinitializeFlow = Qo::Delegate<void()>::create<Recorded, &Recorded::reinitialize>(*this);
        manager.onResolutionChanged =
            Qo::Delegate<void()>::create<Recorded, &Recorded::resolutionChanged>(*this);
        // A non-fatal check, because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(manager.initialize(width, height));
        // Drops the calls made by the set-up, so that a test sees only the calls it causes itself.
        gl.clear();
    }
    void reinitialize() { flow.push_back("reinitialize"); }
    void resolutionChanged() { flow.push_back("onResolutionChanged"); }
};

TEST(DisplayManager, TableGuiScaleIs512AboveSixteenHundredPixelsOnEitherSide) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {{1600, 1600, 256}, {1601, 900, 512}, {900, 1601, 512}, {320, 240, 256}};
    for (const Case& c : cases) {
        // No initialize here: the scale follows from width and height alone. The limit is
        // exclusive, so 1600 by 1600 still gives 256, while 1601 by 900 has one side above it and
        // gives 512.
        DisplayManager manager;
        manager.width = c.width;
        manager.height = c.height;
        EXPECT_EQ(manager.tableGuiScale(), c.scale) << c.width << "x" << c.height;
    }
}

TEST(DisplayManager, InitializeCreatesTheDisplayContextAndGraphicsWithTheEnhancementsOff) {
    Recorded r(200, 100);
    DisplayManager& m = r.manager;
    ASSERT_NE(m.display, nullptr);
    ASSERT_NE(m.graphicsContext, nullptr);
    ASSERT_NE(m.graphics, nullptr);
    EXPECT_EQ(m.display->width, 200);
    EXPECT_EQ(m.display->height, 100);
    EXPECT_EQ(&m.graphicsContext->display, m.display);
    EXPECT_EQ(m.graphics->context, m.graphicsContext);
    EXPECT_EQ(m.glowEnhancement, 0);
    EXPECT_EQ(m.halfResolutionEnhancement, 0);
    EXPECT_EQ(m.glowFrameBuffer, nullptr);
    EXPECT_EQ(m.halfResolutionFrameBuffer, nullptr);
    EXPECT_FALSE(m.postEffect.isInitialized());
    EXPECT_EQ(m.aaResolver.value, 0);
    EXPECT_EQ(m.aaResolver.filters.context, nullptr);

    // Every frame's call: nothing at all.
    m.setUseEnhancements(false, false);
    EXPECT_TRUE(r.gl.calls.empty());

    DisplayManager noView;
    // A view maker that returns null makes initialize give false, and it stops before a graphics
    // context exists.
    noView.viewMaker = [](Qo::Display&) -> Qo::GlView* { return nullptr; };
    EXPECT_FALSE(noView.initialize(64, 64));
    EXPECT_EQ(noView.graphicsContext, nullptr);
}

TEST(DisplayManager, TheGlowAddsAFullSizeBufferAndAnEighthScaleGlowWithoutGlowAtFirst) {
    Recorded r(320, 240);
    DisplayManager& m = r.manager;
    // The first argument switches the glow, the second the half resolution.
    m.setUseEnhancements(true, false);
    ASSERT_NE(m.glowFrameBuffer, nullptr);
    EXPECT_EQ(m.glowFrameBuffer->width, 320);
    EXPECT_EQ(m.glowFrameBuffer->height, 240);
    EXPECT_EQ(m.glowFrameBuffer->colour.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(m.glowFrameBuffer->depth.format, 89);
    EXPECT_EQ(m.halfResolutionFrameBuffer, nullptr);
    const Glow& glow = m.postEffect;
    ASSERT_TRUE(glow.isInitialized());
    EXPECT_EQ(glow.context, m.graphicsContext);
    EXPECT_EQ(glow.glowDownScale, 8);
    EXPECT_EQ(glow.type, Glow::Type_Glow);
    EXPECT_EQ(glow.frameBuffers[0], nullptr); // own source 0
    // The glow works at an eighth of the display: 320 / 8 = 40.
    EXPECT_EQ(glow.frameBuffers[glow.glowA]->width, 40);
    EXPECT_EQ(glow.glowBlurRadius, 3.0f);
    // With amount 0 the effect is fully built but adds nothing visible until a caller raises
    // glowAmount.
    EXPECT_EQ(glow.glowAmount, 0.0f);

    r.gl.clear();
    // Asking for the state that already holds must not rebuild anything, so the call list stays
    // empty.
    m.setUseEnhancements(true, false);
    EXPECT_TRUE(r.gl.calls.empty());

    // The main frame buffer: the glow buffer, then the screen once the glow is off again.
    m.setMainFrameBuffer();
    // The recorder keeps arguments as doubles, hence the cast of the buffer name.
    EXPECT_EQ(r.gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, double(m.glowFrameBuffer->name)}}}));
    EXPECT_EQ(m.graphicsContext->currentFrameBuffer, m.glowFrameBuffer);
    m.setUseEnhancements(false, false);
    // Switching the glow off must also clear the pointer, since setMainFrameBuffer picks its
    // target by it.
    EXPECT_EQ(m.glowFrameBuffer, nullptr);
    EXPECT_FALSE(m.postEffect.isInitialized());
    EXPECT_GT(r.gl.count("glDeleteFramebuffers"), 0);
    r.gl.clear();
    m.setMainFrameBuffer();
    EXPECT_EQ(r.gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, 0}}}));
    EXPECT_EQ(m.graphicsContext->currentFrameBuffer, nullptr);
}

TEST(DisplayManager, HalfResolutionAddsAHalfSizeBufferFilteredLinearly) {
    Recorded r(320, 240);
    DisplayManager& m = r.manager;
    m.setUseEnhancements(false, true);
    ASSERT_NE(m.halfResolutionFrameBuffer, nullptr);
    EXPECT_EQ(m.halfResolutionFrameBuffer->width, 160);
    EXPECT_EQ(m.halfResolutionFrameBuffer->height, 120);
    EXPECT_EQ(m.halfResolutionFrameBuffer->depth.format, 89);
    EXPECT_EQ(m.glowFrameBuffer, nullptr);
    const double texture = m.graphicsContext->textureName(m.halfResolutionFrameBuffer->colour);
    const Calls w = r.gl.writes();
    // Guards the iterator arithmetic below: with fewer than three writes, w.end() - 3 would lie
    // before the beginning. Only the tail is compared, as the writes that create the buffer come
    // first.
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(Calls(w.end() - 3, w.end()),
              (Calls{{"glBindTexture", {GL_TEXTURE_2D, texture}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}}}));
    // Half resolution alone draws straight to the screen.
    r.gl.clear();
    // Only the glow buffer redirects the main drawing; an existing half-resolution buffer does not
    // change the target.
    m.setMainFrameBuffer();
    EXPECT_EQ(r.gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, 0}}}));
}

TEST(DisplayManager, AResizeRebuildsWhatIsOnThenTellsTheFlowToReinitializeBeforeTheNewResolution) {
    Recorded r(320, 240);
    DisplayManager& m = r.manager;
    m.setUseEnhancements(true, true);
    Qo::FrameBuffer* half = m.halfResolutionFrameBuffer;
    // Cleared first, so that the 1 found afterwards can only come from the resize.
    m.display->resized = 0;
    // The derived sizes follow the new ones: the half buffer becomes 240 / 2 = 120 by 160 / 2 =
    // 80, and the glow 240 / 8 = 30 wide.
    m.onDisplayResized(240, 160);
    EXPECT_EQ(m.width, 240);
    EXPECT_EQ(m.height, 160);
    EXPECT_EQ(m.display->width, 240);
    EXPECT_EQ(m.display->height, 160);
    EXPECT_EQ(m.display->resized, 1);
    EXPECT_EQ(m.halfResolutionFrameBuffer, half); // resized in place
    EXPECT_EQ(half->width, 120);
    EXPECT_EQ(half->height, 80);
    ASSERT_NE(m.glowFrameBuffer, nullptr);
    EXPECT_EQ(m.glowFrameBuffer->width, 240);
    EXPECT_EQ(m.glowFrameBuffer->height, 160);
    EXPECT_EQ(m.postEffect.width, 240);
    EXPECT_EQ(m.postEffect.frameBuffers[m.postEffect.glowA]->width, 30);
    EXPECT_EQ(m.postEffect.glowBlurRadius, 3.0f);
    EXPECT_EQ(m.postEffect.glowAmount, 0.0f);
    // Both hooks write into one list, so this comparison checks their order as well as that each
    // ran once.
    EXPECT_EQ(r.flow, (std::vector<std::string>{"reinitialize", "onResolutionChanged"}));

    // With the enhancements off: only the sizes and the flow.
    Recorded plain(320, 240);
    plain.manager.onDisplayResized(100, 50);
    EXPECT_TRUE(plain.gl.calls.empty());
    EXPECT_EQ(plain.manager.width, 100);
    EXPECT_EQ(plain.manager.display->height, 50);
    EXPECT_EQ(plain.flow, (std::vector<std::string>{"reinitialize", "onResolutionChanged"}));
}

TEST(DisplayManager, ReleaseLeavesGlWithoutAProgram) {
    Recorded r;
    r.manager.release();
    // The whole list is compared, so an additional GL call in release would fail here.
    EXPECT_EQ(r.gl.calls, (Calls{{"glUseProgram", {0}}}));
}

TEST(DisplayManagerGl, TheGlowPathComposesTheFrameOntoTheScreen) {
    DisplayManager m; // the default headless view
    ASSERT_TRUE(m.initialize(64, 64));
    m.graphics->lock();
    m.setUseEnhancements(true, false);
    m.setMainFrameBuffer();
    m.graphics->setViewport(0, 0, 64, 64);
    qotest::drawQuad({0, 0, 0, 255});
    // The square covers -0.25 to 0.25 of the range -1 to 1; on 64 pixels that is (0.75 / 2) * 64 =
    // 24 up to 40, the block read back below.
    qotest::drawQuad({255, 255, 255, 255}, -0.25f, -0.25f, 0.25f, 0.25f);
    // The quads are drawn without going through the context, so its cached states are synchronized
    // before the manager uses it again.
    m.graphicsContext->syncCachedStates();
    m.calculatePostEffect();
    // Glow amount 0: the screen shows the frame.
    EXPECT_EQ(m.graphicsContext->currentFrameBuffer, nullptr);
    EXPECT_TRUE(qotest::pixelsNear(24, 24, 16, 16, {255, 255, 255, 255}, 0));
    // Rows 0 to 19 end below the square, which starts at row 24.
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 64, 20, {0, 0, 0, 255}, 0));
    // With glow: a halo beside the square.
    m.postEffect.glowAmount = 1;
    // Nothing is drawn again: the frame is still in the glow buffer and is only composed a second
    // time with the new amount.
    m.calculatePostEffect();
    // This pixel lies two to the left of the square's edge at x = 24 and is black in the frame, so
    // any red here comes from the blur.
    EXPECT_GT(qotest::readPixel(22, 32).r, 10);
}

} // namespace
