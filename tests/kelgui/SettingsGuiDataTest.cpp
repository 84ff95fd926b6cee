// The options menu and the settings screens on the product's GUI packages:
// "settings_screen_handlers.cfg" on "settings_screen.cfg". Each screen gets the components its menu
// needs, its menu interface leads to the screen, and the options read the screen's values.

#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/SettingsScreens.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "Sound/SfxManager.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// n frames of a screen at 60 a second.
void frames(GUI::cGUIScreen& screen, int n) {
    for (int i = 0; i < n; ++i) {
        GUI::gGUI.m_FrameTime = 1.0f / 60.0f;
        screen.Update(1.0f / 60.0f);
        screen.PreRender();
    }
}

class SettingsGuiData : public qotest::ProductGuiFixture {
protected:
    void SetUp() override {
        ProductGuiFixture::SetUp();
        userProfile.setDefaultValues();
    }
    void TearDown() override {
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }
};

TEST_F(SettingsGuiData, EachScreenBindsItsMenuToItsOwnValues) {
    cConfigSerializer file;
    ASSERT_TRUE(createFrom("settings_screen_handlers.cfg", file));
    ASSERT_EQ(file.m_CreatedObjects.getCount(), 4);
    const cClassRTIBase* classes[] = {&cMenuScreen::s_ClassRTI, &cAudioSettingsScreen::s_ClassRTI,
                                      &cPSP2VisualSettingsScreen::s_ClassRTI, &cAFXSettingScreen::s_ClassRTI};
    const char* names[] = {"OptionsScreen", "AudioSettingsScreen", "VisualSettingsScreen",
                           "AFXSettingsScreen"};
    userProfile.setMusicVolume(0.25f);
    userProfile.setTableHudLayout(0x6018);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(file.m_CreatedObjects[i].IsInstanceOf(classes[i]));
        auto* menu =
            static_cast<cMenuScreen*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[i].object));
        ASSERT_NE(menu->m_MenuSet, nullptr);
        GUI::cGUIScreen screen(menu, Qo::PureString(names[i]), Qo::PureString("settings_screen.cfg"),
                               nullptr);
        screen.Initialize(host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        lib().Upload();
        screen.PostInitialize();
        // four menu buttons, four choosers and three sliders
        ASSERT_EQ(menu->GetMenuComponents().count, 11);
        if (i > 0) {
            ASSERT_FALSE(menu->m_CustomInterface.IsNull());
            EXPECT_EQ(menu->m_CustomInterface.GetInterface(classes[i]).object, static_cast<void*>(menu));
        }
        if (i == 3)
            static_cast<cAFXSettingScreen*>(menu)->LoadFromProfile();
        menu->m_MenuSet->ActivateMenu(0, 0, menu->GetMenuComponents());
        const Qo::DynamicArray<GUI::cGUIComponent*>& c = menu->GetMenuComponents();
        if (i == 1) {
            auto* music = static_cast<cGUISlider*>(c[10]);
            EXPECT_FLOAT_EQ(music->GetValue(), 0.25f) << "the music slider";
            // dragging: each step reaches the profile and the mixer through the menu interface
            for (float v : {0.26f, 0.27f}) {
                music->SetValue_(v);
                menu->m_MenuSet->OnEvent(10, MenuEvent_ValueChanging);
                EXPECT_FLOAT_EQ(userProfile.musicVolume(), v);
                EXPECT_FLOAT_EQ(sfxManager.volume(SfxManager::Type_Music), v);
            }
            static_cast<cAudioSettingsScreen*>(menu)->OnResetToDefault(0);
            EXPECT_FLOAT_EQ(music->GetValue(), 0.5f) << "the reset is shown";
        } else if (i == 2) {
            EXPECT_EQ(static_cast<cGUIChooserBase*>(c[4])->GetSelectedData(), 3) << "the dot-matrix size";
        } else if (i == 3) {
            auto* popup = static_cast<cGUIChooserBase*>(c[4]);
            EXPECT_EQ(popup->GetSelectedData(), 1);
            EXPECT_TRUE(popup->m_StepCallback.hasFunction()) << "the step rule is bound";
            EXPECT_EQ(static_cast<cGUIChooserBase*>(c[5])->GetSelectedData(), 1000000);
        }
    }
}

namespace slidethumb {

// The audio screen drawn on a headless context, where the sliders' models are instantiated.
class DrawnAudioSettings : public qotest::ProductGuiFixture {
protected:
    DrawnAudioSettings() : ProductGuiFixture(qotest::HeadlessSize{320, 240}) {}
    void SetUp() override {
        ProductGuiFixture::SetUp();
        Qo::Config none;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), none);
        userProfile.setDefaultValues();
    }
    void TearDown() override {
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }
    // Where the slider's thumb is drawn, across the screen.
    static float thumbX(GUI::cGUIScreen& screen, const char* slider) {
        auto* model = dynamic_cast<cGUIQOModelNode*>(screen.m_Movie->GetNode(Qo::PureString(slider)));
        Qo::Fp::Space* thumb = model ? model->FindSpaceByName(Qo::PureString("ThumbPlane")) : nullptr;
        auto* placed = dynamic_cast<Qo::Fp::Transformable*>(thumb);
        return placed ? placed->currentWorldMatrix().getTranslation().x : -100.0f;
    }
};

// Holding the pad's right button on the focused slider moves its thumb right at once, and the
// value reaches the profile; the thumb of another slider stays.
TEST_F(DrawnAudioSettings, TheFocusedSlidersThumbFollowsThePadAndTheProfileKeepsTheValue) {
    GUI::cGUIScreenHandler* handler = handlerFrom("settings_screen_handlers.cfg", "AudioSettingsScreen");
    ASSERT_NE(handler, nullptr);
    GUI::cGUIScreen screen(handler, Qo::PureString("AudioSettingsScreen"),
                           Qo::PureString("settings_screen.cfg"), nullptr);
    bringUp(screen);
    screen.Activate(0);
    frames(screen, 120);
    ASSERT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active);
    const float volume = userProfile.sfxVolume();
    const float first = thumbX(screen, "Root.Buttons.Slider01");
    const float other = thumbX(screen, "Root.Buttons.Slider02");
    ASSERT_GT(first, -100.0f);

    GUI::sButtonEventData right;
    right.button = GUI::Button_Right;
    right.flags = GUI::ButtonFlag_Press;
    screen.OnButtonEvent(right);
    for (int i = 0; i < 10; ++i) {
        frames(screen, 1);
        right.flags = GUI::ButtonFlag_Held;
        screen.OnButtonEvent(right);
    }
    frames(screen, 1);
    EXPECT_GT(userProfile.sfxVolume(), volume);
    EXPECT_GT(thumbX(screen, "Root.Buttons.Slider01"), first + 0.01f);
    EXPECT_FLOAT_EQ(thumbX(screen, "Root.Buttons.Slider02"), other);
    screen.Deactivate(0);
    screen.Deactivated();
}

} // namespace slidethumb

} // namespace
