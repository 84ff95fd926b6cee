// The options menu and the settings screens on the product's GUI packages:
// "settings_screen_handlers.cfg" on "settings_screen.cfg". Each screen gets the components its menu
// needs, its menu interface leads to the screen, and the options read the screen's values.

#include "App/UserProfile.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Screens/SettingsScreens.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "Sound/SfxManager.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

} // namespace
