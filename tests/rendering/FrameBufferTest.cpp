/*
 * Checks how framebuffers get, resize and give back their colour texture and depth renderbuffer.
 * Most tests compare the exact GL calls recorded by a fake context; the last one renders on a real
 * headless context and reads pixels back. A buffer is described by a config, created through the
 * context, made current for drawing and finally removed through the same context. Names and slots
 * needed after a resize or removal are read beforehand, because those steps replace or release
 * them.
 */
#include "Qo/FrameBuffer.h"
#include "Qo/BitmapManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"

#include "TextureFixtures.h"
#include "support/gl/HeadlessGl.h"

#include <gtest/gtest.h>

namespace {

using qotest::GlCall;
using qotest::TextureContext;
using Calls = std::vector<GlCall>;

// A format of -1 leaves that attachment out. Zero does not: the depth code 0 still gets a
// renderbuffer.
Qo::FrameBufferConfig configOf(int width, int height, int colour, int depth) {
    Qo::FrameBufferConfig config;
    config.width = width;
    config.height = height;
    config.colourFormat = colour;
    config.depthFormat = depth;
    return config;
}

TEST(FrameBuffer, ColourAndDepthAreAttachedOnlyWhenAsked) {
    TextureContext r;
    Qo::FrameBuffer* none = r.context.addFrameBuffer(configOf(64, 32, -1, -1));
    // Saved now because the delete call is checked after the buffer has been removed; a double,
    // since recorded arguments are compared as doubles.
    const double name = none->name;
    EXPECT_EQ(r.gl.writes(),
              (Calls{{"glGenFramebuffers", {1, name}}, {"glBindFramebuffer", {GL_FRAMEBUFFER, name}}}));
    EXPECT_EQ(none->context, &r.context);
    r.context.removeFrameBuffer(*none);
    EXPECT_EQ(r.gl.writes().back(), (GlCall{"glDeleteFramebuffers", {1, name}}));

    r.gl.clear();
    Qo::FrameBuffer* colour = r.context.addFrameBuffer(configOf(64, 32, Qo::PixelFormat_RGBA8888, -1));
    const double texture = r.record(colour->colour).name;
    const Calls attach = r.gl.named("glFramebufferTexture2D");
    EXPECT_EQ(attach, (Calls{{"glFramebufferTexture2D",
                              {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0}}}));
    const Calls parameters = r.gl.named("glTexParameteri");
    // Compares the last four parameter calls, as a later setting of the same parameter replaces an
    // earlier one. These are what the texture ends up with: no filtering and clamped edges.
    EXPECT_EQ(Calls(parameters.end() - 4, parameters.end()),
              (Calls{{"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}}));
    EXPECT_EQ(r.gl.count("glGenRenderbuffers"), 0);
    EXPECT_EQ(colour->colour.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(colour->depth.format, Qo::PixelFormat_None);
    r.context.removeFrameBuffer(*colour);

    // All three codes lead to the same 16-bit depth storage, while the entry's format keeps the
    // code that was asked for.
    for (const int depthCode : {0, 12, 89}) {
        r.gl.clear();
        Qo::FrameBuffer* depth = r.context.addFrameBuffer(configOf(64, 32, -1, depthCode));
        EXPECT_EQ(r.gl.count("glFramebufferTexture2D"), 0);
        // Argument 1 is the name the fake handed out; it must turn up again in the attach call,
        // the record and the delete call.
        const GlCall generated = r.gl.named("glGenRenderbuffers").at(0);
        const double renderbuffer = generated.args[1];
        EXPECT_EQ(r.gl.named("glRenderbufferStorage"),
                  (Calls{{"glRenderbufferStorage", {GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 64, 32}}}))
            << depthCode;
        EXPECT_EQ(r.gl.named("glFramebufferRenderbuffer"),
                  (Calls{{"glFramebufferRenderbuffer",
                          {GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer}}}));
        EXPECT_EQ(r.record(depth->depth).name, renderbuffer); // the depth entry holds the renderbuffer
        EXPECT_EQ(depth->depth.format, depthCode);
        r.context.removeFrameBuffer(*depth);
        EXPECT_EQ(r.gl.named("glDeleteRenderbuffers"), (Calls{{"glDeleteRenderbuffers", {1, renderbuffer}}}));
    }
}

TEST(FrameBuffer, EveryManagerHasEntriesForItsTexturesWhileItLives) {
    TextureContext r;
    Qo::FrameBuffer* fb = new Qo::FrameBuffer;
    // Kept in a local because the slot is looked up again after the buffer is deleted.
    const int colourSlot = fb->colour.repositoryIndex;
    ASSERT_GE(colourSlot, 0);
    EXPECT_LT(fb->depth.repositoryIndex, r.context.bitmapManager->records.getCount());
    EXPECT_EQ(Qo::bitmapRepository.texture(colourSlot), &fb->colour);
    EXPECT_EQ(fb->colour.getReferenceCount(), 2);
    delete fb; // never initialised: no GL work
    EXPECT_FALSE(Qo::bitmapRepository.hasTexture(colourSlot));
    EXPECT_EQ(r.gl.calls.size(), 0u);
}

TEST(FrameBuffer, ResizeRebuildsWithTheSameCodes) {
    TextureContext r;
    Qo::FrameBuffer* fb = r.context.addFrameBuffer(configOf(64, 32, Qo::PixelFormat_RGBA8888, 89));
    // Resizing deletes all three GL objects and makes new ones, so the old names must be read
    // first.
    const double oldTexture = r.record(fb->colour).name;
    const double oldRenderbuffer = r.record(fb->depth).name;
    const double oldName = fb->name;
    r.gl.clear();
    fb->resize(32, 16);
    EXPECT_EQ(r.gl.named("glDeleteFramebuffers"), (Calls{{"glDeleteFramebuffers", {1, oldName}}}));
    EXPECT_EQ(r.gl.named("glDeleteTextures"), (Calls{{"glDeleteTextures", {1, oldTexture}}}));
    EXPECT_EQ(r.gl.named("glDeleteRenderbuffers"), (Calls{{"glDeleteRenderbuffers", {1, oldRenderbuffer}}}));
    // Arguments 2 and 3 of this call are the internal format and the width.
    EXPECT_EQ(r.gl.named("glTexImage2D").at(0).args[3], 32);
    EXPECT_EQ(r.gl.named("glTexImage2D").at(0).args[2], GL_RGBA);
    EXPECT_EQ(r.gl.named("glRenderbufferStorage"),
              (Calls{{"glRenderbufferStorage", {GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 32, 16}}}));
    EXPECT_EQ(fb->width, 32);
    EXPECT_EQ(fb->colour.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(fb->depth.format, 89);
    // The rebuilt texture counts as uploaded to one context and used once; higher counts would
    // mean that the old use was not given back.
    EXPECT_EQ(fb->colour.uploadedContextCount, 1u);
    EXPECT_EQ(r.record(fb->colour).useCount, 1);
    r.context.removeFrameBuffer(*fb);
    EXPECT_EQ(r.context.currentFrameBuffer, nullptr);
}

TEST(FrameBuffer, ACurrentBufferSetsTheViewportFromItsTop) {
    TextureContext r;
    Qo::FrameBuffer* fb = r.context.addFrameBuffer(configOf(100, 200, Qo::PixelFormat_RGBA8888, -1));
    // Drops the creation calls, so the comparison sees nothing but the bind.
    r.gl.clear();
    r.context.setFrameBuffer(*fb);
    EXPECT_EQ(r.gl.calls, (Calls{{"glBindFramebuffer", {GL_FRAMEBUFFER, double(fb->name)}}}));
    EXPECT_EQ(r.context.currentFrameBuffer, fb);
    Qo::Graphics graphics(r.context);
    r.gl.clear();
    graphics.setViewport(0, 0, 100, 50);
    // GL measures from the bottom edge, the caller from the top: 200 - 0 - 50 = 150.
    EXPECT_EQ(r.gl.calls, (Calls{{"glViewport", {0, 150, 100, 50}}}));
    // Makes the window's buffer current again before the bound one is removed.
    r.context.setBackFrameBuffer();
    r.context.removeFrameBuffer(*fb);
}

TEST(FrameBufferGl, AColourAndDepthBufferDrawsDepthTested) {
    qotest::HeadlessGl headless(32, 32);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;
    Qo::FrameBuffer* fb = ctx.addFrameBuffer(configOf(16, 8, Qo::PixelFormat_RGBA8888, 89));
    ctx.setFrameBuffer(*fb);
    ASSERT_EQ(Qo::gl->CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    Qo::gl->Viewport(0, 0, 16, 8);
    Qo::gl->ClearColor(0, 0, 1, 1);
    // Clearing depth obeys the depth mask, so writes must be on before the clear.
    Qo::gl->DepthMask(GL_TRUE);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Qo::gl->Enable(GL_DEPTH_TEST);
    // Equal depth fails under this test. Red covers x 0 to 8 at 0.5, so green at the same depth is
    // rejected there and passes over the cleared right half.
    Qo::gl->DepthFunc(GL_LESS);
    qotest::drawQuad({255, 0, 0, 255}, -1, -1, 0, 1); // left half, at depth 0.5
    qotest::drawQuad({0, 255, 0, 255});               // the same depth: fails where red is
    Qo::gl->Disable(GL_DEPTH_TEST);
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 8, 8, {255, 0, 0, 255}));
    EXPECT_TRUE(qotest::pixelsNear(8, 0, 8, 8, {0, 255, 0, 255}));

    // The colour texture holds the picture.
    ctx.setBackFrameBuffer();
    // The same 16 x 8 area as the texture, so each texel lands on one pixel and the halves can be
    // checked at the same coordinates. The texture is no longer the render target here, since GL
    // leaves sampling from the current target undefined.
    Qo::gl->Viewport(0, 0, 16, 8);
    qotest::drawTexturedQuad(ctx.textureName(fb->colour));
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 8, 8, {255, 0, 0, 255}));
    EXPECT_TRUE(qotest::pixelsNear(8, 0, 8, 8, {0, 255, 0, 255}));
    ctx.removeFrameBuffer(*fb);
}

} // namespace
