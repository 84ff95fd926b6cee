// The in-game HUD's parts drawn from the product's GUI packages on headless Mesa at 320 x 240,
// in GUI units of 100 pixels about the display's centre: the Launch button at the end of its
// "in" clip, the notify window (its text is not drawn here), the plunger hint at the corner of
// a right-hand launcher, the operator menu's icons on the table's GUI model; a rotation while
// the button plays "in" leaves it in that state. The competition counter's two lines in the
// product's font and English texts, as a large display shows them.

#include "App/Controller.h"
#include "App/UserProfile.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/InGameHUDComponents.h"
#include "KEL_GUI/Components/InGamePlunger.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Layers/OpMenuModeLayer.h"
#include "Network/Competitions.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "kelgui/support/KitCameraDraw.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace qotest;

// Loads, uploads and post-initialises the HUD from the packages and shows its movie in the scene.
void bringUpHud(cInGameGUILayer& hud, Qo::LoadRepository& repository, Qo::Fp::Scene& scene) {
    cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
    hud.Initialize(repository, &lib);
    lib.Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    lib.Upload();
    hud.PostInitialize();
    ASSERT_NE(hud.m_Movie.get(), nullptr);
    hud.m_Movie->SetScene(&scene);
    hud.m_Movie->Show();
}

class InGameHUDGolden : public HeadlessGuiFixture {
protected:
    InGameHUDGolden() : HeadlessGuiFixture(320, 240, 100) {}

    std::unique_ptr<cInGameGUILayer> owned = std::make_unique<cInGameGUILayer>();
    cInGameGUILayer& hud = *owned;

    void SetUp() override {
        HeadlessGuiFixture::SetUp();
        host->configPath = std::string(QO_GUI_PACKAGES) + "/gui_cfg.qop|";
        host->gfxPath = std::string(QO_GUI_PACKAGES) + "/gui.qop|";
        host->fontPath = host->gfxPath;
        // The graphics library set up from the product's own start-up file, as the GUI does.
        // (Its models and materials; no fonts: the pictures hold no text.)
        write("preinit.cfg", "Models = [ { File = gui_plane.qom\n CopyFlags = 1\n CopyMaterial = 1\n"
                             " NoReload = 0\n Num = 4 } ]\n");
        Qo::Config preinit;
        Qo::TextFileMessages messages;
        const std::string name = dir.path() + "/preinit.cfg";
        ASSERT_TRUE(preinit.loadFromFile(Qo::PureString(name.c_str()), messages, nullptr));
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), preinit);
        hud.m_ScreensMissingLogged = true;
        qotest::LogLines lines(log_guimovie);
        bringUpHud(hud, host->loadRepository, scene);
        ASSERT_FALSE(HasFatalFailure());
        // Every node but the two text nodes finds its part.
        EXPECT_EQ(lines.lines.size(), 2u) << ::testing::PrintToString(lines.lines);
    }
    void TearDown() override {
        hud.Deactivate(0);
        hud.Destroy();
        hud.m_Movie->SetScene(nullptr);
        owned.reset();
        launchButtonPos = 0;
        controller.tapToLaunch = 0;
        controller.touchDisabled = 0;
        controller.blankAreas.removeAll();
        HeadlessGuiFixture::TearDown();
    }

    void clear() {
        Qo::gl->ClearColor(0.15f, 0.2f, 0.25f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        hud.PreRenderTableGUI();
    }
    // A shown plane of the HUD at its world matrix, one GUI unit to 100 pixels.
    void drawPlane(const cGUIQOMovieNodeOwner& owner) {
        auto* plane = dynamic_cast<cGUIQOPlaneNode*>(owner.m_Node);
        ASSERT_NE(plane, nullptr);
        Qo::Fp::Space* space = plane->m_PlaneSpace;
        ASSERT_NE(space, nullptr);
        if (!owner.IsVisible() || !plane->IsVisible() || !space->visible || space->renderable == nullptr)
            return;
        auto* m = dynamic_cast<Qo::EffectMaterial*>(plane->GetMaterial(0));
        ASSERT_NE(m, nullptr);
        Qo::Matrix_float world = space->currentWorldMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                world.m[4 * row + column] /= 1.6f;
        drawRenderable(*space->renderable->surface(0), *m, world);
    }
    static OSBState Launch(bool enabled) {
        OSBState s;
        s.state = 1;
        s.enabled = enabled;
        return s;
    }
    // Updates of the HUD until the Launch button's "in" clip has ended.
    void showLaunchButton() {
        hud.SetOSBComponentState(nullptr, 2, Launch(false));
        for (int i = 0; i < 30 && hud.m_LaunchButton->m_AnimState != cInGamePlaneButton::Anim_Shown; ++i)
            hud.Process(0.1f);
        ASSERT_EQ(hud.m_LaunchButton->m_AnimState, cInGamePlaneButton::Anim_Shown);
    }
};

TEST_F(InGameHUDGolden, TheLaunchButtonShowsTheRefusalPictureWhenDisabledWithoutAnIcon) {
    hud.Activate(0);
    showLaunchButton();
    clear();
    drawPlane(hud.m_LaunchButton->m_Selection);
    drawPlane(hud.m_LaunchButton->m_Icon);
    ExpectImage("ingame_launch_button");
}

TEST_F(InGameHUDGolden, ARotationWhileTheLaunchButtonComesInLeavesItComingIn) {
    hud.Activate(0);
    hud.SetOSBComponentState(nullptr, 2, Launch(false));
    hud.Process(0.1f);
    ASSERT_EQ(hud.m_LaunchButton->m_AnimState, cInGamePlaneButton::Anim_In);
    host->orientation = 1;
    hud.ChangeOrientation(1);
    hud.SetResolution();
    EXPECT_EQ(hud.m_LaunchButton->m_AnimState, cInGamePlaneButton::Anim_In);
    hud.Process(0.1f);
    EXPECT_EQ(hud.m_LaunchButton->m_AnimState, cInGamePlaneButton::Anim_In) << "its clip plays on";
    clear();
    drawPlane(hud.m_LaunchButton->m_Selection);
    drawPlane(hud.m_LaunchButton->m_Icon);
    ExpectImage("ingame_launch_button_rotated_in");
    host->orientation = 0;
}

TEST_F(InGameHUDGolden, TheNotifyWindowOpensForANotice) {
    userProfile.setCompetitionNotifyEnabled(true);
    hud.Activate(0);
    hud.SetNotify(Qo::EmbeddedUcs2<16>("NOTICE").getPureUcs2(), 1);
    for (int i = 0; i < 30 && hud.m_WindowState != cInGameGUILayer::Window_Open; ++i)
        hud.Process(0.1f);
    ASSERT_EQ(hud.m_WindowState, cInGameGUILayer::Window_Open);
    clear();
    drawPlane(hud.m_NotifyWindow);
    ExpectImage("ingame_notify_window");
}

TEST_F(InGameHUDGolden, ThePlungerHintSitsAtTheCornerOfARightHandLauncher) {
    hud.Activate(0);
    cInGamePlungerBase& plunger = *hud.m_Plunger;
    cInGamePlungerBase::sPlungerEntry right;
    right.m_Side = cInGamePlungerBase::Side_Right;
    plunger.m_Entries.add(right);
    plunger.m_Current = 0;
    plunger.m_GameRunning = true;
    plunger.m_HelperState = cInGamePlungerBase::Helper_Idle;
    plunger.m_HelperCountdown = 0.1f;
    plunger.ProcessHelper(0.2);
    ASSERT_EQ(plunger.m_HelperState, cInGamePlungerBase::Helper_Showing);
    clear();
    ASSERT_EQ(plunger.m_HelperRootInUse, &plunger.m_HelperRootRight);
    drawPlane(plunger.m_HelperRootRight);
    drawPlane(plunger.m_HelperRootLeft);
    ExpectImage("ingame_plunger_helper");
    plunger.m_Entries.removeAll();
    plunger.m_Current = -1;
}

// The operator menu's icons on the table's GUI model, each where the model places it (left,
// right, confirm at the lower right, cancel at the lower left). The model's icon material is a
// flat colour: the confirm and cancel pictures it is given do not show on it.
TEST_F(InGameHUDGolden, TheOperatorMenuIconsStandWhereTheTablesGuiModelPlacesThem) {
    const std::string name = host->gfxPath + "tablegui.qom";
    Qo::InputStream* stream = Qo::fileSystem->eopen(Qo::PureString(name.c_str()));
    ASSERT_NE(stream, nullptr);
    Qo::Fp::Model model;
    const bool loaded = model.loadWithHeader(Qo::PureString(name.c_str()), *stream, nullptr, nullptr);
    Qo::fileSystem->close(*stream);
    ASSERT_TRUE(loaded);
    model.upload(*headless.context, false);

    cOpMenuModeLayer layer;
    layer.Initialize(host->loadRepository, &lib());
    layer.PostInitialize();
    layer.Activate(0);
    layer.BindToModel(&model);
    // The pictures go onto the icons while the layer is active and bound.
    layer.m_ButtonsByIndex[2]->ChangeTexture(layer.m_OkTexture);
    layer.m_ButtonsByIndex[3]->ChangeTexture(layer.m_CancelTexture);
    clear();
    for (int i = 0; i < cOpMenuModeLayer::ButtonCount; ++i) {
        Qo::Fp::Space* icon = layer.m_ButtonsByIndex[i]->m_IconSpace;
        ASSERT_NE(icon, nullptr) << cOpMenuModeLayer::s_Buttons[i].icon;
        ASSERT_NE(icon->renderable, nullptr);
        auto* m = dynamic_cast<Qo::EffectMaterial*>(icon->renderable->surface(0)->material());
        ASSERT_NE(m, nullptr);
        Qo::Matrix_float world = icon->currentWorldMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                world.m[4 * row + column] /= 1.6f;
        drawRenderable(*icon->renderable->surface(0), *m, world);
    }
    ExpectImage("ingame_opmenu_icons");
    layer.BindToModel(nullptr);
    layer.Deactivate(0);
    layer.Destroy();
    model.removeFrom(*headless.context);
}

// The HUD with the product's start-up file (its font) and English texts, fed by a real score
// counter.
class InGameCounterGolden : public ProductGuiFixture {
protected:
    InGameCounterGolden() : ProductGuiFixture(HeadlessSize{320, 240}) {}

    std::unique_ptr<cInGameGUILayer> owned = std::make_unique<cInGameGUILayer>();
    cInGameGUILayer& hud = *owned;
    CompetitionScoreCounter counter;

    void SetUp() override {
        host->vertexToPixelScale = 100.0f;
        ProductGuiFixture::SetUp();
        preInitProduct();
        ASSERT_TRUE(useProductTexts());
        hud.m_ScreensMissingLogged = true;
        bringUpHud(hud, host->loadRepository, scene);
        ASSERT_FALSE(HasFatalFailure());
        userProfile.setCompetitionNotifyEnabled(true);
        hud.Activate(0);
        // No table here: the counter is the one a table would give.
        hud.m_ScoreCounter = &counter;
    }
    void TearDown() override {
        hud.Deactivate(0);
        hud.Destroy();
        hud.m_Movie->SetScene(nullptr);
        owned.reset();
        controller.tapToLaunch = 0;
        controller.touchDisabled = 0;
        ProductGuiFixture::TearDown();
    }
    bool TextShown() const {
        return hud.m_NotifyTextNode.m_Node != nullptr && hud.m_NotifyTextNode.m_Node->IsVisible();
    }
};

TEST_F(InGameCounterGolden, TheCounterRunsWhileItsCompetitionIsFollowedAndShowsOnALargeDisplay) {
    CompetitionHandler::Competition rival;
    rival.kind = CompetitionHandler::OPPONENT_ALLTIME;
    rival.targetScore = rival.shownValue = 3000000;
    rival.position = 2;
    rival.name.setAsUtf8("Mira", 4);

    counter.Update(rival, 2500000);
    hud.Process(0.1f);
    EXPECT_TRUE(hud.IsNotifyCounterActive());
    EXPECT_FALSE(TextShown()) << "a small display has no room for it";
    EXPECT_EQ(hud.m_LastCounterValue, 1);
    counter.Update(rival, 2875000);
    hud.Process(0.1f);
    EXPECT_EQ(hud.m_LastCounterValue, 2) << "re-read when the count moved";

    // A large display shows the two lines.
    hud.m_LargeDisplay = true;
    hud.EnableNotifyWindow();
    ASSERT_TRUE(TextShown());
    Qo::gl->ClearColor(0.15f, 0.2f, 0.25f, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    hud.PreRenderTableGUI();
    for (int i = 0; i < 2; ++i) {
        lib().Upload();
        Qo::fontManager.step();
    }
    drawTextThroughKitCamera(context(), graphics, hud.m_NotifyTextNode.AsText());
    ExpectImage("ingame_competition_counter");

    // A notice takes the counter's place; a stopped counter takes its text away.
    hud.SetNotify(Qo::EmbeddedUcs2<16>("NOTICE").getPureUcs2(), 2);
    EXPECT_FALSE(counter.IsActive());
    EXPECT_FALSE(hud.IsNotifyCounterActive());
    counter.Update(rival, 2900000);
    hud.m_NotifyMode = cInGameGUILayer::Notify_None;
    hud.Process(0.1f);
    EXPECT_TRUE(hud.IsNotifyCounterActive());
    counter.Reset();
    hud.Process(0.1f);
    EXPECT_FALSE(hud.IsNotifyCounterActive());
    EXPECT_FALSE(TextShown());
}

} // namespace
