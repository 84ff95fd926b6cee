// Two screens of the screen layer that both lock the menu spot, drawn on a headless display:
// while the outgoing screen (red panel, left) animates out the incoming one (blue panel, right)
// draws nothing; once the outgoing one has deactivated only the incoming one draws.

#include "kelgui/support/KitCameraDraw.h"
#include "kelgui/support/ScreenLayerRig.h"

#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace qotest;

class ScreenLayerGolden : public ScreenLayerRig {
protected:
    Qo::Graphics graphics{context()};

    ScreenLayerGolden() : ScreenLayerRig(HeadlessSize{320, 240}) {}

    void SetUp() override {
        host->graphics = &graphics;
        host->vertexToPixelScale = 100.0f;
        ScreenLayerRig::SetUp();
        write("red.tga", buildGuiTexture(1, 1, {{220, 40, 40, 255}}));
        write("blue.tga", buildGuiTexture(1, 1, {{50, 90, 220, 255}}));
    }
    GuiMaterial panelMaterial(const std::string& name, int screen) const override {
        GuiMaterial m;
        m.name = name;
        m.effectSource = readGuiDataFile("effects/gui_plane.fx");
        m.texture = screen == 0 ? "red.tga" : "blue.tga";
        return m;
    }

    void drawPlane(cGUIQOPlaneNode* plane) { qotest::drawPlaneThroughKitCamera(context(), graphics, plane); }
    // Each screen whose movie is shown draws its panel.
    void drawScreens() {
        lib().Upload();
        Qo::gl->ClearColor(0.1f, 0.1f, 0.1f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        for (const char* name : {"A", "B"})
            if (screen(name)->IsMovieShown())
                drawPlane(MovieFixture::node<cGUIQOPlaneNode>(screen(name)->m_Movie, "Root.Panel"));
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(ScreenLayerGolden, TheIncomingScreenShowsOnlyOnceTheOutgoingOneHasDeactivated) {
    createPlain(screenGroup("A", "", "s.cfg") + screenGroup("B", "", "t.cfg"));
    start("A");
    handler("A")->deactivateFrames = 2;
    forward("B");
    frames(1);
    ASSERT_EQ(state("A"), GUI::cGUIScreen::State_Deactivating);
    drawScreens();
    ExpectImage("screen_layer_outgoing");
    frames(3);
    ASSERT_FALSE(screen("A")->IsActive());
    drawScreens();
    ExpectImage("screen_layer_incoming");
}

} // namespace
