// The achievement flip and celebration layers on a kit movie, headless: the queue flips in order
// and the layer goes when it is empty, a missing picture flips with the icon hidden, at most 10
// entries, input swallowed only while flipping, drawing only in the pass after the post effect.

#include "KEL_GUI/Layers/AchievementLayers.h"
#include "App/DisplayManager.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/GUICodes.h"

#include "GUI/GameGUIQOAnim.h"
#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

// Pictures of group 7: index 1 has none.
struct TrophyPictures : cAchievementLayerServices {
    // Each request as "group/index", in the order asked. Refused ones are listed too, because the
    // entry is added before the answer is chosen.
    std::vector<std::string> asked;
    bool GetSocialTrophyPicture(int groupId, int index, Qo::String& path) override {
        asked.push_back(std::to_string(groupId) + "/" + std::to_string(index));
        if (groupId != 7 || index == 1)
            return false;
        path = Qo::PureString("trophy.tga");
        return true;
    }
};

class AchievementLayers : public HeadlessGuiFixture {
protected:
    AchievementLayers() : HeadlessGuiFixture(320, 240, 100) {}
    TrophyPictures pictures;
    // The display size is global, so SetUp keeps the old values here and TearDown puts them back
    // for later tests.
    int savedWidth = 0, savedHeight = 0;

    void SetUp() override {
        HeadlessGuiFixture::SetUp();
        GuiModelDescription model;
        model.root.children = {guiOrthoCamera("Cam_GUI", 3.2f, 2.4f),
                               guiPlane("IconPlane", 1.0f, 1.0f, 0).at(0, 0, -5)};
        GuiMaterial icon;
        icon.name = "Icon";
        icon.effectSource = readGuiDataFile("effects/gui_plane.fx");
        model.materials = {icon};
        write("flip.qom", buildGuiModel(model));
        // The flip takes 0.3 s.
        write("flip.qoa", buildGuiAnimation({{"flip", 0, 9}}, 9));
        // Icon is what the flip layer shows or hides, and Particle1 is what the celebration test
        // looks for. Both use the same plane, so one movie serves both layers.
        write("flip.cfg", "Root = { Class = cGUIQOModelNode\n File = flip.qom\n"
                          " Anim = { Class = cGUIQOAnimNode\n File = flip.qoa }\n"
                          " Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                          " Particle1 = { Class = cGUIQOPlaneNode\n Plane = IconPlane } }\n");
        // All four pixels have one colour, so filtering between them cannot change it and the test
        // can compare the drawn centre exactly.
        write("trophy.tga",
              buildGuiTexture(2, 2, std::vector<std::array<uint8_t, 4>>(4, {250, 200, 20, 255})));
        SetAchievementLayerServices(&pictures);
        savedWidth = displayManager.width;
        savedHeight = displayManager.height;
        displayManager.width = 320;
        displayManager.height = 240;
    }
    void TearDown() override {
        displayManager.width = savedWidth;
        displayManager.height = savedHeight;
        // The services pointer refers to a member of this fixture, so it is cleared before the
        // fixture goes.
        SetAchievementLayerServices(nullptr);
        HeadlessGuiFixture::TearDown();
    }
    // The movie is named before Initialize, and the library is initialised and uploaded between
    // the layer's two steps, so PostInitialize comes last.
    template <class L> void build(L& layer) {
        layer.SetMovie(Qo::PureString("flip.cfg"));
        layer.Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        layer.PostInitialize();
    }
    // The clear colour reads back as {51, 102, 51}, since 0.2 * 255 is 51 and 0.4 * 255 is 102.
    // Getting exactly that colour means the layer drew nothing at the centre, pixel (160, 120) of
    // 320 x 240.
    template <class L> Rgba drawnCentre(L& layer, int flags) {
        Qo::gl->ClearColor(0.2f, 0.4f, 0.2f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer.Render(flags);
        return readBackImage().at(160, 120);
    }
};

TEST_F(AchievementLayers, TheFlipShowsItsQueueInOrderWithAHiddenIconForAMissingPictureThenGoes) {
    cGUIAchiFlipLayer layer(Qo::PureString("Flip"));
    build(layer);
    EXPECT_FALSE(layer.IsActive()) << "nothing starts it";
    GUI::sButtonEventData button;
    GUI::sTouchEventData touch;
    GUI::sGestureData gesture;
    EXPECT_FALSE(layer.OnButtonEvent(button));
    EXPECT_FALSE(layer.OnTouchEvent(touch));
    // OnGestureEvent returns nothing, so its answer is read from the gesture's flags. The same
    // gesture is sent again below, where the flag must then be set.
    layer.OnGestureEvent(gesture);
    EXPECT_EQ(gesture.flags & GUI::GestureFlag_Consumed, 0u);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(layer.QueueAchievement(7, i));
    EXPECT_TRUE(layer.IsActive());
    EXPECT_EQ(layer.GetQueueLength(), 2) << "the first one flips at once";
    EXPECT_TRUE(layer.GetIcon().m_Node->IsVisible());
    EXPECT_EQ(drawnCentre(layer, 0), (Rgba{51, 102, 51, 255})) << "only in the pass after the post effect";
    EXPECT_EQ(drawnCentre(layer, KELGUI::RenderFlag_AfterPostPass), (Rgba{250, 200, 20, 255}));
    EXPECT_TRUE(layer.OnButtonEvent(button));
    EXPECT_TRUE(layer.OnTouchEvent(touch));
    layer.OnGestureEvent(gesture);
    EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);

    // Starts with the first picture, whose flip began in QueueAchievement, before the loop could
    // see it.
    std::vector<bool> iconShown{true};
    // Three flips of 0.3 s need about 0.9 s. Twenty frames of 0.1 s leave ample room and still end
    // the loop if the layer never goes.
    for (int frame = 0; frame < 20 && layer.IsActive(); ++frame) {
        const int before = layer.GetQueueLength();
        layer.Process(0.1f);
        // A change in queue length marks the start of the next flip: 2 to 1 for index 1, whose
        // icon is hidden, then 1 to 0 for index 2. With the first entry that makes three values.
        if (layer.IsActive() && layer.GetQueueLength() != before)
            iconShown.push_back(layer.GetIcon().m_Node->IsVisible());
    }
    EXPECT_FALSE(layer.IsActive());
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"7/0", "7/1", "7/2"}));
    EXPECT_EQ(iconShown, (std::vector<bool>{true, false, true})) << "no picture: the icon is hidden";
    EXPECT_FALSE(layer.GetMovie()->m_Shown);
    EXPECT_EQ(layer.GetPicture().GetTexture(), nullptr) << "the picture is released";
    EXPECT_FALSE(layer.OnButtonEvent(button));

    // The first one flips at once, ten wait; one more is refused.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layer.QueueAchievement(99, i), i < 11) << i;
    // Of the twelve calls, i = 0 flips, 1 to 10 wait and 11 is refused. Group 99 has no pictures
    // at all, so an entry is accepted whether or not it has one.
    EXPECT_EQ(layer.GetQueueLength(), 10);
    // Deactivating also empties the queue, so none of the ten waiting entries flips later.
    layer.Deactivate();
    EXPECT_EQ(layer.GetQueueLength(), 0);
    EXPECT_FALSE(layer.IsActive());
}

TEST_F(AchievementLayers, TheCelebrationProcessesOnlyWhileActiveAndTakesNoInput) {
    cGUICelebrationLayer layer(Qo::PureString("Celebration"));
    build(layer);
    EXPECT_FALSE(layer.HandleInput());
    EXPECT_TRUE(layer.m_Particle1.IsValid());
    layer.SetActive(true);
    cGameGUIQOAnim* anim = layer.m_Anim.AsAnim();
    ASSERT_NE(anim, nullptr);
    // The clip is started by hand, so that its time can show whether Process reached the movie.
    anim->ActivateClip(0);
    anim->m_Playing = true;
    layer.Process(0.1f);
    EXPECT_GT(anim->GetTime(), 0.0f) << "active: processed";
    // Taken after the active step: the same 0.1 s given to the inactive layer must leave this time
    // as it is.
    const float time = anim->GetTime();
    layer.SetActive(false);
    layer.Process(0.1f);
    EXPECT_FLOAT_EQ(anim->GetTime(), time) << "inactive: not processed";
    layer.SetActive(true);
    // The clip plays again while the layer is active, so the refused input below is not due to an
    // idle layer.
    anim->m_Playing = true;
    GUI::sButtonEventData button;
    GUI::sTouchEventData touch;
    GUI::sGestureData gesture;
    EXPECT_FALSE(layer.OnButtonEvent(button));
    EXPECT_FALSE(layer.OnTouchEvent(touch));
    layer.OnGestureEvent(gesture);
    EXPECT_EQ(gesture.flags & GUI::GestureFlag_Consumed, 0u);
    EXPECT_EQ(drawnCentre(layer, 0), (Rgba{51, 102, 51, 255}));
    // Only a difference from the clear colour is asked for here, not a certain picture colour as
    // in the flip test.
    EXPECT_NE(drawnCentre(layer, KELGUI::RenderFlag_AfterPostPass), (Rgba{51, 102, 51, 255}));
    layer.SetActive(false);
    EXPECT_FALSE(layer.GetMovie()->m_Shown);
}

} // namespace
