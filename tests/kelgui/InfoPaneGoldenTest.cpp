// The info-pane layer drawn on a headless display: the default dial half way between two panes
// (the red one leaving to the left, the green one coming in from the right, over the box), and
// the layer reopened in portrait after an orientation change (the taller box).

#include "kelgui/support/InfoPaneRig.h"
#include "kelgui/support/KitCameraDraw.h"

#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"

#include "gui/support/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

using namespace qotest;

class InfoPaneGolden : public InfoPaneRig {
protected:
    Qo::Graphics graphics{context()};

    InfoPaneGolden() : InfoPaneRig(HeadlessSize{320, 240}) {}

    void SetUp() override {
        host->graphics = &graphics;
        host->vertexToPixelScale = 100.0f;
        InfoPaneRig::SetUp();
    }

    // The box, then every pane whose movie is shown.
    void draw() {
        lib().Upload();
        Qo::gl->ClearColor(0.1f, 0.1f, 0.1f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        drawShownPlanesThroughKitCamera(context(), graphics, info->GetMovie()->m_Root);
        for (int i = 0; i < info->GetPaneCount(); ++i)
            if (info->GetPane(i)->IsMovieShown())
                drawShownPlanesThroughKitCamera(context(), graphics, info->GetPane(i)->m_Movie->m_Root);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(InfoPaneGolden, HalfWayBetweenTwoPanes) {
    createInfo(pane("P0", 0) + pane("P1", 1) + pane("P2", 2));
    open();
    cInfoPaneDialSwitchBase* dial = info->GetDial();
    dial->m_Position += 0.5f * dial->GetOptionInfo(0).y;
    dial->OnDialPositionChanged();
    frames(1);
    EXPECT_NEAR(paneOf(0)->m_Slide.m_Position, 0.75f, 1e-4f);
    EXPECT_NEAR(paneOf(1)->m_Slide.m_Position, 0.25f, 1e-4f);
    draw();
    ExpectImage("info_pane_half_way");
}

TEST_F(InfoPaneGolden, ReopensInPortrait) {
    createInfo(pane("P0", 0) + pane("P1", 1),
               "SupportOrientationChange = 1\n LandscapeMovie = ip.cfg\n PortraitMovie = ipp.cfg\n");
    open();
    info->PrepareForOrientationChange();
    info->BeReadyForOrientationChangeNow();
    host->orientation = 1;
    open();
    frames(1);
    draw();
    ExpectImage("info_pane_portrait");
    host->orientation = 0;
}

} // namespace
