/*
 * Checks the GL state cached by the graphics context, the managers tied to it, and the views that
 * supply its surface and feed in input. The cache skips a GL call whose value it already holds,
 * which works because the constructor first writes known values; the depth buffer test, which
 * calls GL directly, therefore sets the cached fields as well. View tests hand touches and
 * hand-made SDL events straight to the handlers, then read the view, its display and the global
 * touch and acceleration data. Those globals and the repositories outlive a test, so touch ids are
 * compared with the counter's starting value and repository entries are taken out again. The
 * headless tests draw and read pixels back.
 */
#include "Qo/GraphicsContext.h"
#include "Qo/BitmapManager.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/SdlGlView.h"
#include "Qo/SimpleMeshSurfaceRepository.h"

#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qotest::GlCall;

using qotest::displayConfig;

using qotest::RecordedContext;

TEST(GraphicsContext, ConstructionWritesEveryCachedStateThenTheQuadIndices) {
    RecordedContext r;
    std::vector<GlCall> expected = {
        {"glDisable", {GL_CULL_FACE}}, {"glCullFace", {GL_BACK}}, {"glDisable", {GL_DEPTH_TEST}},
        {"glDepthMask", {GL_FALSE}},   {"glDisable", {GL_BLEND}}, {"glBlendFunc", {GL_ONE, GL_ZERO}},
    };
    // The cached mask has a bit for each of these 16 attributes; turning them off makes GL agree
    // with an empty mask.
    for (int i = 0; i < 16; ++i)
        expected.push_back({"glDisableVertexAttribArray", {double(i)}});
    const double buffer = r.context.quadIndexBuffer;
    expected.push_back({"glGenBuffers", {1, buffer}});
    expected.push_back({"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, buffer}});
    // 0x30000 bytes are 16384 quads of 6 indices of 2 bytes.
    expected.push_back({"glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 0x30000, 1, GL_STATIC_DRAW}});
    expected.push_back({"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}});
    EXPECT_EQ(r.gl.writes(), expected);
    EXPECT_EQ(r.gl.named("glGetString"), (std::vector<GlCall>{{"glGetString", {GL_EXTENSIONS}}}));

    const std::vector<unsigned char> bytes = r.gl.named("glBufferData")[0].bytes;
    ASSERT_EQ(bytes.size(), 0x30000u);
    std::vector<uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    // Quad k uses vertices 4k to 4k + 3; the last, 16383, ends at vertex 65535, the highest a
    // 16-bit index can name. Quad 1 is 4, 5, 6, 7, 6, 5: two triangles that share the edge from 5
    // to 6.
    for (int k : {0, 1, 9999, 16383}) {
        const uint16_t v = uint16_t(4 * k);
        const std::vector<uint16_t> quad(indices.begin() + 6 * k, indices.begin() + 6 * k + 6);
        EXPECT_EQ(quad, (std::vector<uint16_t>{v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 3),
                                               uint16_t(v + 2), uint16_t(v + 1)}))
            << "quad " << k;
    }
}

TEST(GraphicsContext, DiscardsDepthOnSwapOnlyWhenTheDriverListsTheExtension) {
    // The last case has the name as a prefix of one entry and as the tail of another, so a plain
    // substring search would answer wrongly; whole words between spaces must match.
    const struct {
        const char* extensions;
        bool discards;
    } cases[] = {
        {"", false},
        {"GL_EXT_discard_framebuffer", true},
        {"GL_OES_mapbuffer GL_EXT_discard_framebuffer GL_EXT_texture_filter_anisotropic", true},
        {"GL_EXT_discard_framebuffer_v2 XGL_EXT_discard_framebuffer", false},
    };
    for (const auto& c : cases) {
        RecordedContext r(c.extensions);
        EXPECT_EQ(r.context.hasDiscardFramebuffer, c.discards) << c.extensions;
        r.gl.clear();
        r.context.swap();
        EXPECT_EQ(r.gl.count("glDiscardFramebufferEXT"), c.discards ? 1 : 0) << c.extensions;
        EXPECT_EQ(static_cast<qotest::NullView*>(r.context.view)->swaps, 1);
    }
}

TEST(GraphicsContext, CullingBackNoneBackTogglesTheEnableOnlySinceBackIsCachedFromTheStart) {
    RecordedContext r;
    r.gl.clear();
    r.context.setFaceCulling_(Qo::FaceCulling_Back);
    r.context.setFaceCulling_(Qo::FaceCulling_None);
    r.context.setFaceCulling_(Qo::FaceCulling_Back);
    r.context.setFaceCulling_(Qo::FaceCulling(7)); // not a culling mode: nothing
    EXPECT_EQ(r.gl.calls, (std::vector<GlCall>{{"glEnable", {GL_CULL_FACE}},
                                               {"glDisable", {GL_CULL_FACE}},
                                               {"glEnable", {GL_CULL_FACE}}}));
    r.gl.clear();
    // Culling is still enabled from the last Back, so the change to Front sends the face alone,
    // and the repeat sends nothing.
    r.context.setFaceCulling_(Qo::FaceCulling_Front);
    r.context.setFaceCulling_(Qo::FaceCulling_Front);
    EXPECT_EQ(r.gl.calls, (std::vector<GlCall>{{"glCullFace", {GL_FRONT}}}));
}

TEST(GraphicsContext, AttributeMaskChangesOnlyTheDifferingAttributesDisablesFirst) {
    RecordedContext r;
    r.context.setVertexAttribArrayEnable(3);
    r.gl.clear();
    // 3 is attributes 0 and 1, 5 is 0 and 2. The masks differ in bits 1 and 2, so attribute 0 is
    // not touched.
    r.context.setVertexAttribArrayEnable(5);
    EXPECT_EQ(r.gl.calls,
              (std::vector<GlCall>{{"glDisableVertexAttribArray", {1}}, {"glEnableVertexAttribArray", {2}}}));
    r.gl.clear();
    r.context.setVertexAttribArrayEnable(0x8005);
    r.context.setVertexAttribArrayEnable(0x8005);
    EXPECT_EQ(r.gl.calls, (std::vector<GlCall>{{"glEnableVertexAttribArray", {15}}}));
    EXPECT_EQ(r.context.vertexAttribMask, 0x8005u);
}

TEST(GraphicsContext, UnbindLeavesTheCachedProgramUntilTheNextSync) {
    RecordedContext r;
    r.context.currentProgram = 7;
    r.gl.clear();
    // unbind tells GL to use no program but leaves 7 in the cache, so syncCachedStates has to run
    // before the cached program is relied on again.
    r.context.unbind();
    EXPECT_EQ(r.gl.calls, (std::vector<GlCall>{{"glUseProgram", {0}}}));
    EXPECT_EQ(r.context.currentProgram, 7u);
    r.gl.clear();
    r.context.syncCachedStates();
    EXPECT_EQ(r.context.currentProgram, 0u);
    EXPECT_EQ(r.gl.count("glUseProgram"), 0);
}

TEST(GraphicsContext, ManagersAreRegisteredAndSizedPerContext) {
    // Added before the context exists: a new bitmap manager has to size its records to the slots
    // already there.
    Qo::bitmapRepository.slots.add(Qo::BitmapRepository::TextureNode{nullptr, 0, nullptr});
    {
        RecordedContext r;
        ASSERT_EQ(r.context.bitmapManager->records.getCount(), Qo::bitmapRepository.nTextures());
        EXPECT_EQ(Qo::bitmapRepository.lastManager, r.context.bitmapManager);
        EXPECT_EQ(Qo::materialRepository.lastManager, r.context.materialManager);
        EXPECT_EQ(Qo::simpleMeshSurfaceRepository.lastContext, &r.context);

        // A slot added later reaches the managers through updateBitmapManagers, which appends
        // empty records.
        Qo::bitmapRepository.slots.add(Qo::BitmapRepository::TextureNode{nullptr, 0, nullptr});
        Qo::bitmapRepository.updateBitmapManagers();
        ASSERT_EQ(r.context.bitmapManager->records.getCount(), Qo::bitmapRepository.nTextures());
        EXPECT_EQ(r.context.bitmapManager->records.getLast().useCount, 0);
        EXPECT_EQ(r.context.bitmapManager->records.getLast().lockBuffers[15], nullptr);

        for (int i = 0; i < 3; ++i)
            Qo::materialRepository.entries.add(Qo::MaterialRepository::Entry{nullptr, -1});
        Qo::materialRepository.updateMaterialManagers();
        EXPECT_EQ(r.context.materialManager->entries.getCount(), 3);
        // The repository is global; entries left behind would be counted by contexts made in later
        // tests.
        Qo::materialRepository.entries.removeAll();
    }
    EXPECT_EQ(Qo::bitmapRepository.firstManager, nullptr);
    EXPECT_EQ(Qo::materialRepository.firstManager, nullptr);
    EXPECT_EQ(Qo::simpleMeshSurfaceRepository.firstContext, nullptr);
    Qo::bitmapRepository.slots.removeAll();
}

// The view of a 640 x 1136 pixel surface on a screen of scale 2 (320 x 568 points).
struct TouchView : qotest::NullView {
    Qo::Display display{displayConfig(1, 1)};
    // The base is handed the address of display before that member is built, so surfaceCreated,
    // which writes to the display, waits for the constructor body.
    TouchView() : NullView(&display) { surfaceCreated(640, 1136, 320, 568, 2); }
    std::vector<std::pair<int, float>> list() const {
        std::vector<std::pair<int, float>> out;
        for (const Qo::EAGLTouch& t : m_touches)
            out.push_back({t.id, t.x});
        return out;
    }
};

TEST(GlView, SurfaceScaleTurnsPointsIntoSurfaceCoordinates) {
    TouchView view;
    // Scale over pixels: a point times 2 / 640 gives a fraction of the width, so 160 becomes 0.5.
    EXPECT_FLOAT_EQ(view.m_ootx, 2.0f / 640);
    EXPECT_FLOAT_EQ(view.m_ooty, 2.0f / 1136);
    EXPECT_EQ(view.m_size[0], 320);
    EXPECT_EQ(view.m_size[1], 568);
    EXPECT_EQ(view.display.width, 640);
    EXPECT_EQ(view.display.height, 1136);
    EXPECT_EQ(view.display.resized, 1);
    EXPECT_EQ(Qo::eaglTouches, &view.m_touches);

    const Qo::PlatformTouch down{1, Qo::TouchPhase_Began, 160, 284};
    view.handleTouches(&down, 1);
    EXPECT_FLOAT_EQ(view.m_touches[0].x, 0.5f);
    EXPECT_FLOAT_EQ(view.m_touches[0].y, 0.5f);
}

TEST(GlView, TouchesKeepFirstContactOrderAndIgnoreStationaryOrUnknownFingers) {
    TouchView view;
    // The counter runs on across tests, so the expected ids are relative to it.
    const int first = Qo::globalTouchId;
    // System finger 10 gets the id first and finger 20 the next one; x is 32 / 320 = 0.1 and 64 /
    // 320 = 0.2.
    const Qo::PlatformTouch both[] = {{10, Qo::TouchPhase_Began, 32, 0}, {20, Qo::TouchPhase_Began, 64, 0}};
    view.handleTouches(both, 2);
    EXPECT_EQ(view.list(), (std::vector<std::pair<int, float>>{{first, 0.1f}, {first + 1, 0.2f}}));

    // Finger 20 is known but stationary, so its new x is not taken. 30 and 40 never began, so
    // moving, ending or cancelling them changes nothing.
    const Qo::PlatformTouch nothing[] = {{20, Qo::TouchPhase_Stationary, 300, 0},
                                         {30, Qo::TouchPhase_Moved, 300, 0},
                                         {30, Qo::TouchPhase_Ended, 300, 0},
                                         {40, Qo::TouchPhase_Cancelled, 300, 0}};
    view.handleTouches(nothing, 4);
    EXPECT_EQ(view.list(), (std::vector<std::pair<int, float>>{{first, 0.1f}, {first + 1, 0.2f}}));

    // Handled in order: finger 20 moves to 96 / 320 = 0.3, then finger 10 leaves and the second
    // touch moves up with its id unchanged.
    const Qo::PlatformTouch moveSecondLiftFirst[] = {{20, Qo::TouchPhase_Moved, 96, 0},
                                                     {10, Qo::TouchPhase_Ended, 0, 0}};
    view.handleTouches(moveSecondLiftFirst, 2);
    EXPECT_EQ(view.list(), (std::vector<std::pair<int, float>>{{first + 1, 0.3f}}));

    // The same finger coming down again is a new contact with a new id.
    const Qo::PlatformTouch again{10, Qo::TouchPhase_Began, 0, 0};
    view.handleTouches(&again, 1);
    EXPECT_EQ(view.list().back().first, first + 2);
}

TEST(GlView, ViewPointsAndRectanglesConvertThroughTheBoundsToTheSurfaceSize) {
    qotest::NullView bare;
    float x = -1, y = -1;
    // With zero bounds there is nothing to divide by, so the answer is 0. The -1 start values show
    // that both outputs are written.
    bare.convertPointFromViewToSurface(5, 5, x, y);
    EXPECT_EQ(x, 0) << "no bounds yet";
    EXPECT_EQ(y, 0);

    TouchView view;
    EXPECT_EQ(std::vector<float>(view.m_bounds, view.m_bounds + 4), (std::vector<float>{0, 0, 320, 568}));
    // Bounds half the surface, moved off the origin.
    const float bounds[] = {10, 20, 160, 284};
    std::copy(bounds, bounds + 4, view.m_bounds);
    // (90 - 10) / 160 * 320 = 160 and (162 - 20) / 284 * 568 = 284.
    view.convertPointFromViewToSurface(90, 162, x, y);
    EXPECT_FLOAT_EQ(x, 160);
    EXPECT_FLOAT_EQ(y, 284);
    const float rect[] = {10, 20, 80, 142};
    float surface[4];
    // The origin is shifted by the bounds and scaled; the width and height are scaled alone: 80 *
    // 2 and 142 * 2.
    view.convertRectFromViewToSurface(rect, surface);
    EXPECT_EQ(std::vector<float>(surface, surface + 4), (std::vector<float>{0, 0, 160, 284}));
}

TEST(GlView, AnAccelerometerSampleIsPublishedInG) {
    TouchView view;
    view.accelerated(0.25f, -1, 0.5f);
    EXPECT_EQ(std::vector<float>(Qo::eaglAcceleration, Qo::eaglAcceleration + 3),
              (std::vector<float>{0.25f, -1, 0.5f}));
    view.accelerated(0, 0, 0);
}

TEST(HeadlessGl, AContextComesUpWithoutADisplayServerAndDrawsIntoItsFrameBuffer) {
    qotest::HeadlessGl headless(32, 16);
    ASSERT_NE(headless.context, nullptr);
    EXPECT_EQ(headless.display.width, 32);
    EXPECT_EQ(headless.display.height, 16);
    EXPECT_NE(headless.context->view->m_frameBuffer, 0u);
    Qo::gl->ClearColor(0, 0, 1, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    qotest::drawQuad({255, 0, 0, 255}, -1, -1, 0, 1);
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 16, 16, {255, 0, 0, 255}));
    EXPECT_TRUE(qotest::pixelsNear(16, 0, 16, 16, {0, 0, 255, 255}));
    headless.context->swap(); // presents nothing; the picture stays
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 16, 16, {255, 0, 0, 255}));
}

// The screen's frame buffer comes bound without its depth buffer; a clear of depth alone waits
// for the first draw that tests depth, which attaches the depth buffer and clears it then.
TEST(HeadlessGl, TheDepthBufferIsAttachedAndClearedByTheFirstDrawThatTestsDepth) {
    qotest::HeadlessGl headless(32, 16);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;
    // prepareDraw goes by the cached depthTest field, so GL and the cache are switched together.
    const auto depthTest = [&](bool on) {
        on ? Qo::gl->Enable(GL_DEPTH_TEST) : Qo::gl->Disable(GL_DEPTH_TEST);
        ctx.depthTest = on;
    };
    // GL_LESS rejects a quad at equal depth. That is what tells a cleared depth buffer from one
    // still holding the last frame.
    Qo::gl->DepthFunc(GL_LESS);
    Qo::gl->DepthMask(GL_TRUE);
    ctx.depthWrite = true;
    Qo::gl->ClearColor(0, 0, 1, 1);
    // The second frame meets the depth values that the first one wrote; with a single frame a
    // missed clear could go unseen.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ctx.setBackFrameBuffer();
        EXPECT_TRUE(ctx.depthDetached);
        ctx.clear(GL_COLOR_BUFFER_BIT);
        // Asked for while depth is detached, so it is noted in depthClearPending and not carried
        // out yet.
        ctx.clear(GL_DEPTH_BUFFER_BIT);
        // A draw that does not test depth leaves it detached and its clear waiting.
        depthTest(false);
        ctx.prepareDraw();
        qotest::drawQuad({0, 255, 0, 255}, -1, -1, 0, 1);
        EXPECT_TRUE(ctx.depthDetached);
        EXPECT_TRUE(ctx.depthClearPending);
        // The first that does: the last frame's quad at the same depth must not hide it.
        depthTest(true);
        ctx.prepareDraw();
        EXPECT_FALSE(ctx.depthDetached);
        EXPECT_FALSE(ctx.depthClearPending);
        qotest::drawQuad({255, 0, 0, 255});
        EXPECT_TRUE(qotest::pixelsNear(0, 0, 32, 16, {255, 0, 0, 255}));
        // Depth works on the attached buffer: a quad at the same depth fails GL_LESS.
        qotest::drawQuad({255, 255, 0, 255});
        EXPECT_TRUE(qotest::pixelsNear(0, 0, 32, 16, {255, 0, 0, 255}));
        ctx.swap();
    }
    // A clear of colour and depth together attaches at once and leaves nothing waiting.
    ctx.setBackFrameBuffer();
    ctx.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_FALSE(ctx.depthDetached);
    EXPECT_FALSE(ctx.depthClearPending);
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 32, 16, {0, 0, 255, 255}));
    depthTest(false);
}

TEST(HeadlessGl, TheQuadDrawerSamplesATexture) {
    qotest::HeadlessGl headless(32, 16);
    ASSERT_NE(headless.context, nullptr);
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255}; // red, green
    GLuint texture = 0;
    Qo::gl->GenTextures(1, &texture);
    Qo::gl->BindTexture(GL_TEXTURE_2D, texture);
    Qo::gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Qo::gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minification filter needs mipmaps, and a texture lacking them is incomplete.
    // Nearest filtering also keeps the border between the two texels sharp.
    Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qotest::drawTexturedQuad(texture);
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 16, 16, {255, 0, 0, 255}));
    EXPECT_TRUE(qotest::pixelsNear(16, 0, 16, 16, {0, 255, 0, 255}));
    EXPECT_FALSE(qotest::pixelsNear(0, 0, 32, 16, {255, 0, 0, 255})) << "the read-back sees the difference";
    Qo::gl->DeleteTextures(1, &texture);
}

TEST(SdlGlView, AnOffscreenWindowDrawsReadsBackAndSwaps) {
    Qo::Display display(displayConfig(48, 24));
    Qo::SdlGlView* view = Qo::SdlGlView::create(display, "test");
    ASSERT_NE(view, nullptr);
    Qo::GraphicsContext context(display, view);
    EXPECT_EQ(view->m_frameBuffer, 0u);
    EXPECT_EQ(view->m_size[0], 48);
    EXPECT_FLOAT_EQ(view->m_ootx, float(view->m_size[0]) / float(display.width) / 48);
    context.setBackFrameBuffer();
    qotest::drawQuad({0, 255, 0, 255});
    EXPECT_TRUE(qotest::pixelsNear(0, 0, display.width, display.height, {0, 255, 0, 255}));
    context.swap();

    // A desktop window turned portrait by a resize keeps the context's orientation.
    view->m_autoResize = true;
    // The event is made by hand after the real resize, because handleEvent is called directly and
    // no event loop runs.
    SDL_SetWindowSize(view->m_window, 24, 48);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.windowID = SDL_GetWindowID(view->m_window);
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    EXPECT_TRUE(view->handleEvent(resized));
    EXPECT_EQ(display.height, 48);
    EXPECT_EQ(context.orientation, 0);
}

TEST(SdlGlView, TheAccelerometerOfItsSourceArrivesInGAndStaysZeroWithoutOne) {
    Qo::Display display(displayConfig(48, 24));
    std::unique_ptr<Qo::SdlGlView> view(Qo::SdlGlView::create(display, "accelerometer"));
    ASSERT_NE(view, nullptr);
    auto sample = [] { return std::vector<float>(Qo::eaglAcceleration, Qo::eaglAcceleration + 3); };
    // The rest assumes that no real source is open and pretends that controller 7 is.
    ASSERT_EQ(view->m_controllerId, -1) << "no controller in the test environment";
    ASSERT_EQ(view->m_sensorId, -1);
    EXPECT_EQ(sample(), (std::vector<float>{0, 0, 0}));

    SDL_Event update{};
    update.type = SDL_CONTROLLERSENSORUPDATE;
    update.csensor.which = 7;
    update.csensor.sensor = SDL_SENSOR_ACCEL;
    // SDL reports metres per second squared. The handler divides by standard gravity and turns the
    // sign: g becomes -1 and -g / 2 becomes 0.5.
    update.csensor.data[1] = SDL_STANDARD_GRAVITY;
    update.csensor.data[2] = -SDL_STANDARD_GRAVITY / 2;
    EXPECT_FALSE(view->handleEvent(update)) << "no source";
    view->m_controllerId = 7; // as if controller 7 had been opened
    EXPECT_TRUE(view->handleEvent(update));
    EXPECT_EQ(sample(), (std::vector<float>{0, -1, 0.5f}));

    // None of the next three is the source: another controller, another sensor of controller 7,
    // and a standalone sensor that happens to share the number 7.
    SDL_Event other = update;
    other.csensor.which = 8;
    SDL_Event gyro = update;
    gyro.csensor.sensor = SDL_SENSOR_GYRO;
    gyro.csensor.data[1] = 0;
    SDL_Event sensor{};
    sensor.type = SDL_SENSORUPDATE;
    sensor.sensor.which = 7;
    for (const SDL_Event& e : {other, gyro, sensor})
        EXPECT_FALSE(view->handleEvent(e));
    EXPECT_EQ(sample(), (std::vector<float>{0, -1, 0.5f}));

    // Losing the source must also zero the sample, or the last tilt would stay in force.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 7;
    EXPECT_TRUE(view->handleEvent(removed));
    EXPECT_EQ(view->m_controllerId, -1);
    EXPECT_EQ(sample(), (std::vector<float>{0, 0, 0}));
}

TEST(SdlGlView, FingersAndTheLeftButtonFeedTheTouchHandler) {
    Qo::Display display(displayConfig(48, 24));
    std::unique_ptr<Qo::SdlGlView> view(Qo::SdlGlView::create(display, "touch"));
    ASSERT_NE(view, nullptr);
    const Uint32 window = SDL_GetWindowID(view->m_window);
    const int first = Qo::globalTouchId;

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.windowID = window;
    finger.tfinger.fingerId = 5;
    // SDL gives finger positions as fractions of the window, mouse positions in window units: 12 /
    // 48 and 6 / 24 are both 0.25.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    EXPECT_TRUE(view->handleEvent(finger));
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = window;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 12;
    press.button.y = 6;
    EXPECT_TRUE(view->handleEvent(press));
    ASSERT_EQ(view->m_touches.getCount(), 2);
    EXPECT_EQ(view->m_touches[0].id, first);
    EXPECT_FLOAT_EQ(view->m_touches[0].x, 0.5f);
    EXPECT_FLOAT_EQ(view->m_touches[0].y, 0.25f);
    EXPECT_EQ(view->m_touches[1].id, first + 1);
    EXPECT_FLOAT_EQ(view->m_touches[1].x, 0.25f);

    // Not taken: another button, a mouse event made from a touch, another window.
    SDL_Event right = press;
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_Event synthesised = press;
    // SDL makes mouse events out of touches; taking them as well would count one finger twice.
    synthesised.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event elsewhere = finger;
    elsewhere.tfinger.windowID = window + 1;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    for (const SDL_Event& e : {right, synthesised, elsewhere, key})
        EXPECT_FALSE(view->handleEvent(e));
    EXPECT_EQ(view->m_touches.getCount(), 2);

    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion.windowID = window;
    // Motion counts as a drag while the left button is held, and moves the touch that the press
    // began: 24 / 48 = 0.5.
    drag.motion.state = SDL_BUTTON_LMASK;
    drag.motion.x = 24;
    EXPECT_TRUE(view->handleEvent(drag));
    EXPECT_FLOAT_EQ(view->m_touches[1].x, 0.5f);
    drag.motion.state = 0; // hovering
    EXPECT_FALSE(view->handleEvent(drag));

    // Keeps finger id 5, by which the first touch is found; the mouse's touch then moves to index
    // 0.
    SDL_Event lift = finger;
    lift.type = SDL_FINGERUP;
    EXPECT_TRUE(view->handleEvent(lift));
    ASSERT_EQ(view->m_touches.getCount(), 1);
    EXPECT_EQ(view->m_touches[0].id, first + 1);
}

TEST(SdlGlView, AResizedWindowGetsANewSurfaceWhileAutoResizeIsSet) {
    Qo::Display display(displayConfig(48, 24));
    std::unique_ptr<Qo::SdlGlView> view(Qo::SdlGlView::create(display, "resize"));
    ASSERT_NE(view, nullptr);
    SDL_SetWindowSize(view->m_window, 40, 20);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.windowID = SDL_GetWindowID(view->m_window);
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // Cleared so that the check at the end sees the flag set by the new surface.
    display.resized = 0;
    EXPECT_TRUE(view->handleEvent(resized));
    EXPECT_EQ(display.width, 48) << "auto-resize is off";
    // The window's bounds moved on: its points reach the old surface scaled.
    float x = 0, y = 0;
    // The window is now 40 x 20 and the surface still 48 x 24: 20 * 48 / 40 = 24 and 10 * 24 / 20
    // = 12.
    view->convertPointFromViewToSurface(20, 10, x, y);
    EXPECT_FLOAT_EQ(x, 24);
    EXPECT_FLOAT_EQ(y, 12);
    view->m_autoResize = true;
    // The same event again: the new size is read from the window, since the event carries none.
    EXPECT_TRUE(view->handleEvent(resized));
    EXPECT_EQ(display.width, 40);
    EXPECT_EQ(display.height, 20);
    EXPECT_EQ(display.resized, 1);
    EXPECT_FLOAT_EQ(view->m_ootx, 1.0f / 40);
}

} // namespace
