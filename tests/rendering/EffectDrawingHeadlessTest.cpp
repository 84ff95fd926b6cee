// Particle sprites and 3-D sprites drawn through real GL ES 2.0 (headless Mesa) with small
// effect materials compiled through the GLSL cache.

#include "Qo/EffectElement.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/MaterialManager.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/Texture.h"

#include "EffectMaterialFixtures.h"
#include "TextureFixtures.h"
#include "support/gl/HeadlessGl.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using qotest::Rgba;

// The fixture effect drawing the vertex colour (times the tint) instead of the texture.
std::string vertexColourEffect() {
    // A copy is edited, so the shared fixture text stays as it is for the other test.
    std::string source = qotest::quadEffect;
    auto replace = [&source](const std::string& from, const std::string& to) {
        // Only the first match is replaced. If the fixture no longer contains the text, find gives
        // npos and std::string::replace throws std::out_of_range, so a changed fixture stops the
        // test instead of drawing with a half-edited shader.
        source.replace(source.find(from), from.size(), to);
    };
    replace("varying vec2 uv;\n", "varying vec2 uv;\nvarying vec4 vcol;\n");
    replace("attribute vec2 tex0;\n", "attribute vec2 tex0;\nattribute vec4 color;\n");
    replace("{ uv = tex0; ", "{ uv = tex0; vcol = color; ");
    replace("gl_FragColor = texture2D(baseMap, uv) * tint;", "gl_FragColor = vcol * tint;");
    return source;
}

class EffectDrawingHeadless : public qotest::ModelFixture {
protected:
    // Runs the pass protocol of m around draw(parameters).
    template <class Draw> void drawWith(Qo::EffectMaterial& m, Qo::GraphicsContext& ctx, Draw draw) {
        // The value from begin is the number of passes and goes back to end unchanged. The ASSERT
        // macros return from this helper alone, not from the calling test.
        const int n = m.begin(ctx, 0);
        ASSERT_EQ(n, 1);
        auto* p = static_cast<Qo::PassParameters*>(m.beginPass(ctx, 0));
        ASSERT_NE(p, nullptr);
        draw(p);
        m.endPass(ctx, 0);
        m.end(ctx, n);
    }
    // Fills three 4 x 4 matrices lying back to back, 48 floats in all. With identities, positions
    // are already clip coordinates: on the 64 pixel target one unit is 32 pixels, and x = 0.5
    // lands at (0.5 + 1) * 32 = 48.
    static void identities(float* matrices) {
        for (int k = 0; k < 3; ++k)
            std::memcpy(matrices + 16 * k, Qo::Matrix_float::identity.m, 16 * sizeof(float));
    }
};

TEST_F(EffectDrawingHeadless, ASpriteEmitterShowsItsParticlesInTheirColours) {
    qotest::HeadlessGl headless(64, 64);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;
    qotest::EffectMaterialRecord record = qotest::quadMaterial("particles");
    // A white tint multiplies by one, so the pixels read back are the vertex colours themselves.
    record.parameters[0] = qotest::floatsParameter("tint", 2, {1, 1, 1, 1});
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, qotest::quadModel({record}, vertexColourEffect()).build()));
    Qo::EffectMaterial& m = *qotest::materialsOf(model)[0];
    Qo::materialRepository.updateMaterialManagers();

    Qo::Fp::ParticleEmitter e;
    // Every channel starts constant at 1, so the two overrides below are the only values that
    // change with age. Age 0 gives red 1, green 0, blue 1 and age 1 gives red 1, green 1, blue 0.
    for (auto& c : e.channels)
        c.value0 = c.value1 = 1;
    e.channels[Qo::Fp::ParticleEmitter::greenOverLife].value0 = 0; // green 0 -> 1 over the life
    e.channels[Qo::Fp::ParticleEmitter::blueOverLife].value1 = 0;  // blue 1 -> 0
    // The capacity matches the length of the array below, and particleCount then counts the two
    // entries in use.
    e.capacity = 4;
    e.particles = new Qo::Fp::Particle[4]();
    const Qo::Point3_float places[2] = {{0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}};
    const float ages[2] = {0, 1};
    for (int i = 0; i < 2; ++i) {
        Qo::Fp::Particle& p = e.particles[e.particleCount++];
        p.position = places[i];
        p.age = ages[i];
        p.size = 0.5f; // quads of half a unit: 16 pixels
        p.lifetime = 1;
    }
    e.setMaterial(m);
    e.setOptimizeType();
    e.upload(ctx, false);

    Qo::Graphics graphics(ctx);
    float matrices[48];
    identities(matrices);
    // The first round uses what the context reports, the second forces the path without mapped
    // buffers. Both must give the same picture.
    for (bool mapped : {ctx.hasMapBuffer, false}) {
        ctx.hasMapBuffer = mapped;
        // Clearing in each round keeps the second from passing on pixels left by the first.
        Qo::gl->ClearColor(0, 0, 0, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        drawWith(m, ctx, [&](Qo::PassParameters* p) { e.render(graphics, p, matrices, 0); });
        // The first particle (age 0: blue) around (48, 48), the second (age 1: green) around (16, 16).
        EXPECT_TRUE(qotest::pixelsNear(42, 42, 12, 12, Rgba{255, 0, 255, 255}, 3)) << mapped;
        // A 16 pixel quad around 16 covers 8 to 24. The 12 pixel square from 10 stays two pixels
        // inside, so edge rasterisation does not matter.
        EXPECT_TRUE(qotest::pixelsNear(10, 10, 12, 12, Rgba{255, 255, 0, 255}, 3)) << mapped;
        // The quads end at 24 and begin at 40, so the centre of the target keeps the clear colour.
        EXPECT_TRUE(qotest::pixelsNear(28, 28, 8, 8, Rgba{0, 0, 0, 255}, 3)) << mapped;
        // The corner without a particle catches a position with x and y mixed up or one axis
        // mirrored.
        EXPECT_TRUE(qotest::pixelsNear(10, 42, 12, 12, Rgba{0, 0, 0, 255}, 3)) << mapped;
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR)) << mapped;
    }
    ctx.setVertexAttribArrayEnable(0);
    e.removeFrom(ctx);
}

TEST_F(EffectDrawingHeadless, ASpriteShowsItsTexturedQuadAtItsSize) {
    qotest::HeadlessGl headless(64, 64);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;
    qotest::EffectMaterialRecord record = qotest::quadMaterial("sprite");
    record.parameters[0] = qotest::floatsParameter("tint", 2, {1, 1, 1, 1});
    Qo::Fp::Model model;
    ASSERT_TRUE(qotest::loadModel(model, qotest::quadModel({record}).build()));
    Qo::EffectMaterial& m = *qotest::materialsOf(model)[0];
    Qo::materialRepository.updateMaterialManagers();
    qotest::Slotted<Qo::PlaneTexture> texture;
    // With a single texel, filtering and texture coordinates cannot alter the colour. Its channels
    // all differ, so a swapped channel order would show.
    texture->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
    const uint8_t texel[4] = {40, 200, 90, 255};
    std::memcpy(texture->pixels, texel, 4);
    texture->upload(ctx, false);
    // The material now refers to a texture local to this test, which is why the parameter is set
    // back to null before the texture is removed.
    m.setParameterValue(m.findParameterIndexByName(Qo::PureString("baseMap")), &*texture);

    Qo::Fp::Sprite3D sprite;
    // The sprite is a local object. This reference is held through the whole test and is paired
    // with the drop on the last line.
    sprite.addOwnerReference();
    sprite.setMaterial(m);
    sprite.width = 1;
    sprite.height = 0.5f;
    static_cast<Qo::Fp::RenderableSurface&>(sprite).upload(ctx, false);
    Qo::Graphics graphics(ctx);
    float matrices[48];
    identities(matrices);
    Qo::gl->ClearColor(0, 0, 0, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    drawWith(m, ctx, [&](Qo::PassParameters* p) { sprite.render(graphics, p, matrices, 0); });
    // 1 x 0.5 about the centre: x 16-48, y 24-40.
    EXPECT_TRUE(qotest::pixelsNear(18, 26, 28, 12, Rgba{40, 200, 90, 255}, 3));
    // Rows 44 to 52 lie above the quad's edge at 40, so a height of 1 instead of 0.5 would fail
    // here.
    EXPECT_TRUE(qotest::pixelsNear(18, 44, 28, 8, Rgba{0, 0, 0, 255}, 3));
    // Columns 4 to 12 lie left of the quad's edge at 16, which bounds the width.
    EXPECT_TRUE(qotest::pixelsNear(4, 26, 8, 12, Rgba{0, 0, 0, 255}, 3));
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    ctx.setVertexAttribArrayEnable(0);
    static_cast<Qo::Fp::RenderableSurface&>(sprite).removeFrom(ctx);
    m.setParameterValue(m.findParameterIndexByName(Qo::PureString("baseMap")), nullptr);
    texture->removeFrom(ctx);
    sprite.dropOwnerReference();
}

} // namespace
