/*
 * Draws the fixture quad into a 64 by 64 offscreen GL target and compares pixels read back with
 * colours worked out by hand. The model is loaded with altered shader source, the material
 * repository updates its managers, texture and material are uploaded, and then drawQuad runs
 * begin, beginPass, setPass, endPass and end. That order matters: a material that is not uploaded
 * has no pass to begin.
 */
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/MaterialManager.h"
#include "Qo/Texture.h"

#include "EffectMaterialFixtures.h"
#include "TextureFixtures.h"
#include "support/gl/HeadlessGl.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

using Qo::EffectMaterial;
using Qo::PassParameters;

// The fixture effect with a matrix uniform this target does not set and a parameter of a
// kind without a uniform form; both only have to leave the drawing intact.
std::string effectWithUnsupportedUniforms() {
    std::string source = qotest::quadEffect;
    const std::string from = "gl_Position = vec4(pos, 1.0) * worldViewProjection;";
    // The added terms are multiplied by zero, so the position stays the same while the shader
    // still refers to both new uniforms. std::string::replace throws when find returns npos, so a
    // change of wording in quadEffect stops the test here.
    source.replace(
        source.find(from), from.size(),
        "gl_Position = vec4(pos, 1.0) * worldViewProjection + worldView * vec4(0.0) + vec4(count * 0.0);");
    // 17 is the length of the replaced line with its newline. The uniforms go into the shared
    // code, ahead of the blocks.
    source.replace(source.find("varying vec2 uv;\n"), 17,
                   "varying vec2 uv;\nuniform mat4 worldView;\nuniform float count;\n");
    return source;
}

// Draws the quad [-0.5, 0.5]^2 (counter-clockwise) through the pass protocol.
void drawQuad(EffectMaterial& m, Qo::Graphics& graphics, const float* worldViewProjection) {
    Qo::GraphicsContext& ctx = *graphics.context;
    const int n = m.begin(ctx, 0);
    ASSERT_EQ(n, 1);
    const float positions[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f,  0.5f, 0,
                               -0.5f, -0.5f, 0, 0.5f, 0.5f,  0, -0.5f, 0.5f, 0};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    // Three 4x4 matrices in a row: the identity at 0, with its ones at 0, 5, 10 and 15, zeros at
    // 16, and worldViewProjection at 32.
    float matrices[48] = {};
    for (int i = 0; i < 4; ++i)
        matrices[5 * i] = 1;
    std::memcpy(matrices + 32, worldViewProjection, 16 * sizeof(float));
    for (int pass = 0; pass < n; ++pass) {
        auto* p = static_cast<PassParameters*>(m.beginPass(ctx, pass));
        ASSERT_NE(p, nullptr);
        const int pos = p->attributes[PassParameters::Attribute_Pos];
        const int tex = p->attributes[PassParameters::Attribute_Tex0];
        ASSERT_GE(pos, 0);
        ASSERT_GE(tex, 0);
        ctx.setVertexAttribArrayEnable((1u << pos) | (1u << tex));
        // With no buffer bound, GL reads the vertices from these local arrays at the draw call, so
        // the arrays are switched off again before the function returns.
        Qo::gl->BindBuffer(GL_ARRAY_BUFFER, 0);
        Qo::gl->VertexAttribPointer(GLuint(pos), 3, GL_FLOAT, GL_FALSE, 0, positions);
        Qo::gl->VertexAttribPointer(GLuint(tex), 2, GL_FLOAT, GL_FALSE, 0, uvs);
        m.setPass(graphics, p, matrices, unsigned(pass));
        Qo::gl->DrawArrays(GL_TRIANGLES, 0, 6);
        m.endPass(ctx, pass);
    }
    m.end(ctx, n);
    ctx.setVertexAttribArrayEnable(0);
}

::testing::AssertionResult rgbNear(int x, int y, int r, int g, int b) {
    const qotest::Rgba p = qotest::readPixel(x, y);
    if (std::abs(p.r - r) > 3 || std::abs(p.g - g) > 3 || std::abs(p.b - b) > 3)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << p << ", wanted " << r << " " << g << " " << b;
    return ::testing::AssertionSuccess();
}

class EffectMaterialHeadless : public qotest::ModelFixture {};

TEST_F(EffectMaterialHeadless, TexturedTintedQuadBlendsOverTheBackgroundWhereTheMatrixPutsIt) {
    qotest::HeadlessGl headless(64, 64);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;

    qotest::EffectMaterialRecord record = qotest::quadMaterial("quad");
    record.parameters.push_back(qotest::floatsParameter("count", 0, {1}));
    Qo::Fp::Model model;
    ASSERT_TRUE(
        qotest::loadModel(model, qotest::quadModel({record}, effectWithUnsupportedUniforms()).build()));
    EffectMaterial& m = *qotest::materialsOf(model)[0];
    Qo::materialRepository.updateMaterialManagers();

    qotest::Slotted<Qo::PlaneTexture> texture;
    texture->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
    const uint8_t texel[4] = {200, 100, 52, 255};
    std::memcpy(texture->pixels, texel, 4);
    texture->upload(ctx, false);
    m.setParameterValue(m.findParameterIndexByName(Qo::PureString("baseMap")), &*texture);
    m.upload(ctx, false);

    Qo::Graphics graphics(ctx);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // tint (1, 0.5, 0.25, 0.5): texel x tint = (200, 50, 13) at alpha 0.5 over blue.
    const int r = 100, g = 25, b = 6 + 128;
    // The quad spans half of the 64 pixels, columns 16 to 48. A shift of 0.5 in clip space is 16
    // pixels, so left becomes 32 and left + 29 is 61, still inside the target. Row 55 lies above
    // the quad, which ends at 48.
    for (float shift : {0.0f, 0.5f}) {
        Qo::gl->ClearColor(0, 0, 1, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        identity[12] = shift; // translation in row 3
        drawQuad(m, graphics, identity);
        const int left = 16 + int(shift * 32);
        EXPECT_TRUE(rgbNear(left + 2, 32, r, g, b)) << shift;
        EXPECT_TRUE(rgbNear(left + 29, 20, r, g, b)) << shift;
        EXPECT_TRUE(rgbNear(left - 3, 32, 0, 0, 255)) << shift;
        EXPECT_TRUE(rgbNear(32, 55, 0, 0, 255)) << shift;
        EXPECT_FALSE(ctx.blend) << "the restore pass turned blending off";
    }
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));

    m.removeFrom(ctx);
    // The material drops the texture before the test's own holder goes.
    m.setParameterValue(m.findParameterIndexByName(Qo::PureString("baseMap")), nullptr);
    texture->removeFrom(ctx);
}

} // namespace
