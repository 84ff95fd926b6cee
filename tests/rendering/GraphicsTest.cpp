/*
 * Checks which GL calls a Graphics makes for locking, viewports, clears, culling and textures, and
 * how SimpleGraphicsStreamer lays out a vertex. Most tests drive a Graphics on a recording fake
 * and compare exact call lists, so the order of calls and the absence of a call both count. The
 * list grows until it is cleared, so a step that wants only its own calls clears it first. One
 * test draws on a headless context and checks pixels instead. The active Graphics pointer and the
 * bitmap repository are static state that outlives a single test.
 */
#include "Qo/Graphics.h"
#include "Qo/BitmapManager.h"
#include "Qo/FrameBuffer.h"
#include "Qo/Texture.h"

#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qotest::GlCall;
using Calls = std::vector<GlCall>;

// A render state on a context on the recording fake, with the construction calls cleared.
struct RecordedGraphics : qotest::RecordedContext {
    // The base builds the context before this member takes it, and the constructor body runs last,
    // so its clear drops the calls of both.
    Qo::Graphics graphics{context};
    RecordedGraphics() : RecordedContext("", 320, 200) { gl.clear(); }
};

TEST(Graphics, TheFirstLockSetsUpGlOnceAndEveryLockAppliesTheViewport) {
    RecordedGraphics r;
    r.graphics.lock();
    const Calls firstLock = {{"glDisable", {GL_CULL_FACE}},
                             {"glDisable", {GL_BLEND}},
                             {"glDepthFunc", {GL_LEQUAL}},
                             {"glBlendFunc", {GL_SRC_ALPHA, GL_ZERO}},
                             {"glViewport", {0, 0, 320, 200}}};
    EXPECT_EQ(r.gl.calls, firstLock);
    EXPECT_EQ(r.graphics.shadingMode, 1u);
    EXPECT_EQ(Qo::Graphics::m_activeGraphics, &r.graphics);
    // The calls went past the cache: it still says culling off, blending off.
    EXPECT_EQ(r.context.blendFunc, (uint32_t(GL_ONE) << 16) | GL_ZERO);

    r.gl.clear();
    r.graphics.lock();
    EXPECT_EQ(r.gl.calls, (Calls{{"glViewport", {0, 0, 320, 200}}}));

    // Another state makes itself active with its own set-up; going back sets up nothing.
    Qo::Graphics second(r.context);
    // m_activeGraphics is static, so this lock takes the active place from r.graphics; the clear
    // that follows drops the second state's own set-up calls.
    second.lock();
    r.gl.clear();
    r.graphics.lock();
    EXPECT_EQ(r.gl.calls, (Calls{{"glViewport", {0, 0, 320, 200}}}));
}

TEST(Graphics, ViewportYIsMeasuredFromTheTopOfTheTarget) {
    RecordedGraphics r;
    r.display.height = 200;
    r.graphics.setViewport(0, 0, 100, 50);
    // GL counts y from the bottom, so the call gets height - y - h: 200 - 0 - 50 = 150 for the
    // first viewport and 200 - 20 - 40 = 140 for this one.
    r.graphics.setViewport(10, 20, 30, 40);
    EXPECT_EQ(r.gl.calls, (Calls{{"glViewport", {0, 150, 100, 50}}, {"glViewport", {10, 140, 30, 40}}}));

    // An off-screen target measures from its own top; the screen's again after it.
    Qo::FrameBuffer target;
    target.name = 9;
    // With a height of 80 the same viewport lands at 80 - 0 - 50 = 30, where the screen's 200
    // gives 150.
    target.height = 80;
    r.gl.clear();
    r.context.setFrameBuffer(target);
    r.graphics.setViewport(0, 0, 100, 50);
    r.context.setBackFrameBuffer();
    r.graphics.setViewport(0, 0, 100, 50);
    EXPECT_EQ(r.gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, 9}},
                                 {"glViewport", {0, 30, 100, 50}},
                                 {"glBindFramebuffer", {GL_FRAMEBUFFER, 0}},
                                 {"glViewport", {0, 150, 100, 50}}}));
}

TEST(Graphics, ATopViewportColoursOnlyTheTopGlRows) {
    qotest::HeadlessGl headless(100, 200);
    ASSERT_NE(headless.context, nullptr);
    Qo::Graphics graphics(*headless.context);
    graphics.lock();
    graphics.setClearColor({0, 0, 255, 255});
    graphics.clear(1);
    // The top 50 rows are GL rows 150 to 199. The quad covers the whole viewport, so the blue of
    // the earlier clear must survive in rows 0 to 149.
    graphics.setViewport(0, 0, 100, 50);
    qotest::drawQuad({255, 255, 0, 255});
    EXPECT_TRUE(qotest::pixelsNear(0, 150, 100, 50, {255, 255, 0, 255}));
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 100, 150, {0, 0, 255, 255}));
}

TEST(Graphics, ClearMapsItsBitsAndOpensDepthWritesOnlyWhileTheyAreOff) {
    const struct {
        // Bit 1 clears colour, 2 depth and 4 stencil, so 5 is colour with stencil and 7 is all
        // three. The depth mask is read back only when bit 2 is set, because glClear leaves depth
        // alone while depth writes are off.
        unsigned mask;
        bool depthWrites;
        Calls calls;
    } cases[] = {
        {2,
         false,
         {{"glGetBooleanv", {GL_DEPTH_WRITEMASK}},
          {"glDepthMask", {GL_TRUE}},
          {"glClear", {GL_DEPTH_BUFFER_BIT}},
          {"glDepthMask", {GL_FALSE}}}},
        {2, true, {{"glGetBooleanv", {GL_DEPTH_WRITEMASK}}, {"glClear", {GL_DEPTH_BUFFER_BIT}}}},
        {1, false, {{"glClear", {GL_COLOR_BUFFER_BIT}}}},
        {5, false, {{"glClear", {GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}}}},
        {7,
         true,
         {{"glGetBooleanv", {GL_DEPTH_WRITEMASK}},
          {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}}}},
    };
    for (const auto& c : cases) {
        RecordedGraphics r;
        // This is the fake's answer to glGetBooleanv, and so decides whether clear has to open
        // depth writes and close them again.
        r.gl.booleans[GL_DEPTH_WRITEMASK] = c.depthWrites ? GL_TRUE : GL_FALSE;
        r.graphics.clear(c.mask);
        EXPECT_EQ(r.gl.calls, c.calls) << "mask " << c.mask << (c.depthWrites ? " depth writes on" : "");
    }
}

TEST(Graphics, AMirroringModelMatrixSwapsTheCulledFaceWhileFaceCullingReadsBack) {
    RecordedGraphics r;
    r.graphics.setFaceCulling(Qo::FaceCulling_Back);
    // GL starts out with GL_BACK as the culled face, so enabling is enough and no glCullFace is
    // sent.
    EXPECT_EQ(r.gl.calls, (Calls{{"glEnable", {GL_CULL_FACE}}}));
    r.gl.clear();

    Qo::Matrix_float mirrored = Qo::Matrix_float::identity;
    // One negative scale makes the determinant -2, which reverses the winding of triangles on
    // screen; the back faces then look like front faces to GL.
    mirrored.setScale(-2, 1, 1);
    r.graphics.setModelMatrix(mirrored);
    EXPECT_EQ(r.gl.calls, (Calls{{"glCullFace", {GL_FRONT}}}));
    // The state keeps the face that was asked for, while the context's cache holds the one GL was
    // given. The two differ only under a mirror.
    EXPECT_EQ(r.graphics.faceCulling, Qo::FaceCulling_Back);
    EXPECT_EQ(r.context.cullFace, unsigned(GL_FRONT));

    // Asking for back again changes nothing; a plain matrix turns the faces back.
    r.gl.clear();
    r.graphics.setFaceCulling(Qo::FaceCulling_Back);
    EXPECT_TRUE(r.gl.calls.empty());
    r.graphics.setModelMatrix(Qo::Matrix_float::identity);
    EXPECT_EQ(r.gl.calls, (Calls{{"glCullFace", {GL_BACK}}}));

    // No culling stays none under a mirror.
    r.gl.clear();
    r.graphics.setFaceCulling(Qo::FaceCulling_None);
    r.graphics.setModelMatrix(mirrored);
    EXPECT_EQ(r.gl.calls, (Calls{{"glDisable", {GL_CULL_FACE}}}));
}

// Has the pure minimum a texture needs to be set: the upload and removal do nothing, so a bind
// depends only on the slot's name in the context's bitmap manager.
class SlotTexture : public Qo::Texture {
public:
    SlotTexture() : Texture(Qo::GlTarget_Texture2D) {}
    int sizeInMainMemory() const override { return 0; }
    void upload(Qo::GraphicsContext&, bool) override {}
    void removeFrom(Qo::GraphicsContext&) override {}
};

TEST(Graphics, ATextureSetTwiceBindsOnceAndNullBindsNothing) {
    RecordedGraphics r;
    // Two slots are added so that index 1 exists, and the managers are updated before records[1]
    // is written, since they hold one record per repository slot.
    Qo::bitmapRepository.slots.add(Qo::BitmapRepository::TextureNode{nullptr, 0, nullptr});
    Qo::bitmapRepository.slots.add(Qo::BitmapRepository::TextureNode{nullptr, 0, nullptr});
    Qo::bitmapRepository.updateBitmapManagers();
    r.context.bitmapManager->records[1].name = 42;
    SlotTexture texture;
    texture.repositoryIndex = 1;

    r.graphics.setTexture(&texture);
    r.graphics.setTexture(&texture);
    // Null sends no GL call but does forget the remembered texture, which is why setting the same
    // texture afterwards binds a second time.
    r.graphics.setTexture(nullptr);
    r.graphics.setTexture(nullptr);
    EXPECT_EQ(r.gl.calls, (Calls{{"glBindTexture", {GL_TEXTURE_2D, 42}}}));
    EXPECT_EQ(r.graphics.texture, nullptr);
    r.graphics.setTexture(&texture);
    EXPECT_EQ(r.gl.count("glBindTexture"), 2);
    // The repository is global, so the slots must go before another test counts on its indices.
    Qo::bitmapRepository.slots.removeAll();
}

TEST(SimpleGraphicsStreamer, BeginLaysOneVertexOutByTheMask) {
    // The parts follow each other without gaps: position takes 12 bytes, normal 12, colour 4 and
    // coordinates 8, so the full vertex has offsets 0, 12, 24 and 28 and a size of 36.
    const struct {
        unsigned mask;
        int size;
        int position, normal, colour, texCoord; // offsets, -1 when absent
    } cases[] = {
        {0x1B1, 36, 0, 12, 24, 28}, // position, normal, colour, coordinates
        {0x100, 12, 0, -1, -1, -1}, {0x42, 20, -1, 0, -1, 12},
        {0x10, 4, -1, -1, 0, -1},   {0, 0, -1, -1, -1, -1},
    };
    Qo::SimpleGraphicsStreamer streamer;
    for (const auto& c : cases) {
        // One streamer serves all cases, and old output and a count of 5 are planted each time, so
        // begin must reset them and null the pointers of parts the last mask had.
        streamer.output.add(1);
        streamer.vertexCount = 5;
        streamer.begin(true, c.mask);
        auto offset = [&](unsigned char* p) { return p ? int(p - streamer.staging) : -1; };
        EXPECT_EQ(streamer.vertexSize, c.size) << std::hex << c.mask;
        EXPECT_EQ(offset(streamer.position), c.position) << std::hex << c.mask;
        EXPECT_EQ(offset(streamer.normal), c.normal) << std::hex << c.mask;
        EXPECT_EQ(offset(streamer.colour), c.colour) << std::hex << c.mask;
        EXPECT_EQ(offset(streamer.texCoord), c.texCoord) << std::hex << c.mask;
        EXPECT_EQ(streamer.vertexCount, 0);
        EXPECT_TRUE(streamer.output.isEmpty());
        EXPECT_EQ(streamer.mask, c.mask);
    }
}

TEST(GraphicsDeathTest, ImmediateModeIsAProgrammingError) {
    RecordedGraphics r;
    // Each death statement runs in a child process, and the text is matched against what that
    // process writes to its error stream.
    EXPECT_DEATH(r.graphics.position_float(0, 0, 0), "immediate mode");
    EXPECT_DEATH(r.graphics.texCoord0_float(0, 0), "immediate mode");
    EXPECT_DEATH(r.graphics.normal_float(0, 0, 1), "immediate mode");
}

} // namespace
