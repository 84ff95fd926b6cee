// A GUI plane drawn through the GUI plane effect (data/gui/effects/gui_plane.fx) with its
// colour, alpha and both saturations set, on headless Mesa, against its golden image.

#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/MaterialManager.h"
#include "Qo/PassParameters.h"
#include "Qo/Texture.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "support/FailureOutput.h"
#include "support/ModelFixture.h"
#include "support/gl/HeadlessGl.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace qotest;

// Small enough that the image tolerance allows no pixel to miss.
constexpr int side = 20;

// The plane of the builder (width and height 1.2, identity placement) through the material's
// passes.
void drawPlane(Qo::EffectMaterial& m, Qo::Graphics& graphics) {
    Qo::GraphicsContext& ctx = *graphics.context;
    // The test expects the effect to have exactly one pass. ASSERT_* leaves the function with a
    // plain return, so this helper has to return void.
    const int n = m.begin(ctx, 0);
    ASSERT_EQ(n, 1);
    // Half of the 1.2 extent. With identity matrices the plane runs from -0.6 to 0.6 in device
    // coordinates, so on 20 pixels it covers columns and rows 4 to 15, and pixel (10, 10) used
    // below lies inside it.
    const float w = 0.6f;
    // Two triangles sharing the diagonal from (-w, -w) to (w, w). The uvs below follow the same
    // vertex order, with v = 1 on the bottom edge and 0 on the top edge.
    const float positions[] = {-w, -w, 0, w, -w, 0, w, w, 0, -w, -w, 0, w, w, 0, -w, w, 0};
    const float uvs[] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0};
    // Three 4 x 4 matrices back to back, each set to the identity. Index 16 * block + 5 * i walks
    // a diagonal: block 1, i = 2 gives 26, the third diagonal element of the second matrix.
    float matrices[48] = {};
    for (int block = 0; block < 3; ++block)
        for (int i = 0; i < 4; ++i)
            matrices[16 * block + 5 * i] = 1;
    for (int pass = 0; pass < n; ++pass) {
        auto* p = static_cast<Qo::PassParameters*>(m.beginPass(ctx, pass));
        ASSERT_NE(p, nullptr);
        const int pos = p->attributes[Qo::PassParameters::Attribute_Pos];
        const int tex = p->attributes[Qo::PassParameters::Attribute_Tex0];
        // Both locations are used as shift counts and as GL indices below, so a negative one has
        // to stop the draw here.
        ASSERT_GE(pos, 0);
        ASSERT_GE(tex, 0);
        ctx.setVertexAttribArrayEnable((1u << pos) | (1u << tex));
        // With no buffer bound, GL takes the pointers below as client memory, so both arrays must
        // stay alive until DrawArrays. Stride 0 means tightly packed.
        Qo::gl->BindBuffer(GL_ARRAY_BUFFER, 0);
        Qo::gl->VertexAttribPointer(GLuint(pos), 3, GL_FLOAT, GL_FALSE, 0, positions);
        Qo::gl->VertexAttribPointer(GLuint(tex), 2, GL_FLOAT, GL_FALSE, 0, uvs);
        m.setPass(graphics, p, matrices, unsigned(pass));
        Qo::gl->DrawArrays(GL_TRIANGLES, 0, 6);
        m.endPass(ctx, pass);
    }
    m.end(ctx, n);
    // The enabled attributes still point at this function's local arrays, so they are switched off
    // before those go out of scope.
    ctx.setVertexAttribArrayEnable(0);
}

class GuiPlaneGolden : public ModelFixture {};

TEST_F(GuiPlaneGolden, ColourAlphaAndSaturationsMatchTheGoldenAndOnePixelOffFails) {
    HeadlessGl headless(side, side);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;

    GuiModelDescription d;
    d.root.children = {guiPlane("Plane", 1.2f, 1.2f)};
    GuiMaterial plane;
    plane.name = "GuiPlane";
    plane.effectSource = readGuiDataFile("effects/gui_plane.fx");
    ASSERT_FALSE(plane.effectSource.empty());
    plane.parameters = {floatsParameter("color", 2, {1, 0.5f, 0.25f, 1}),
                        floatsParameter("alpha", 1, {0.75f}), floatsParameter("saturation", 1, {0.5f}),
                        floatsParameter("textureSaturation", 1, {0.5f})};
    d.materials = {plane};
    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, buildGuiModel(d)));
    // The cast also yields null when the lookup does, so the one assertion covers a missing
    // material and one of another type. The name must equal plane.name above.
    auto* m = dynamic_cast<Qo::EffectMaterial*>(model.findMaterialByName(Qo::PureString("GuiPlane")));
    ASSERT_NE(m, nullptr);
    Qo::materialRepository.updateMaterialManagers();

    // Red, green, blue and white quarters.
    Qo::PlaneTexture texture;
    texture.addOwnerReference();
    Qo::bitmapRepository.add(texture, true);
    texture.createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1);
    // 2 x 2 texels of four bytes are the 16 bytes copied: red and green in the first row, blue and
    // white in the second.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::memcpy(texture.pixels, texels, sizeof texels);
    texture.upload(ctx, false);
    const int sampler = m->findParameterIndexByName(Qo::PureString("textureSampler"));
    ASSERT_GE(sampler, 0);
    // The material now refers to a local texture, so the parameter is set back to null before the
    // texture goes away.
    m->setParameterValue(sampler, &texture);
    m->upload(ctx, false);

    Qo::Graphics graphics(ctx);
    Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    drawPlane(*m, graphics);
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    GLint viewport[4] = {};
    Qo::gl->GetIntegerv(GL_VIEWPORT, viewport);
    // The golden only holds if the viewport is the whole target; another size would move the
    // plane's edges to other pixels.
    ASSERT_EQ(viewport[2], side);
    ASSERT_EQ(viewport[3], side);
    ExpectImage("gui_plane");

    // The checker itself: a channel 8 off still matches, 9 off fails and writes the actual
    // image and the difference beside the build.
    if (!std::getenv("QO_UPDATE_GOLDENS")) {
        Image image = readBackImage(side, side);
        Rgba& p = image.at(10, 10);
        // Steps towards the middle of the range so that the byte cannot wrap: 250 becomes 242 and
        // 3 becomes 11. Only the copy in memory changes, not the framebuffer.
        p.g = uint8_t(p.g < 128 ? p.g + 8 : p.g - 8);
        EXPECT_TRUE(matchesGoldenImage(image, QO_GUI_GOLDENS, "gui_plane"));
        p.g = uint8_t(p.g < 128 ? p.g + 1 : p.g - 1);
        const ::testing::AssertionResult off = matchesGoldenImage(image, QO_GUI_GOLDENS, "gui_plane");
        EXPECT_FALSE(off);
        // One altered pixel out of 20 x 20 = 400, so this text depends on side.
        EXPECT_NE(std::string(off.message()).find("1 of 400 pixels differ"), std::string::npos)
            << off.message();
        EXPECT_NE(std::string(off.message()).find("(10, 10)"), std::string::npos) << off.message();
        // Under the build tree, named in the message; never in the working folder.
        for (const char* file : {"gui_plane.actual.png", "gui_plane.diff.png"}) {
            const std::string path = qotest::failureOutputPath(file);
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
            EXPECT_NE(std::string(off.message()).find(path), std::string::npos) << off.message();
            // A bare file name resolves against the working folder.
            EXPECT_FALSE(std::filesystem::exists(file));
            // Removed so that a leftover from this run cannot satisfy the exists check in the next
            // one.
            std::filesystem::remove(path);
        }
    }

    // Teardown runs while the headless context is still alive, and the material lets go of the
    // texture before the texture leaves the context and the repository.
    m->removeFrom(ctx);
    m->setParameterValue(sampler, nullptr);
    texture.removeFrom(ctx);
    Qo::bitmapRepository.remove(texture);
    texture.dropOwnerReference();
}

} // namespace
