// The settings screens on the screen-layer rig: volumes through the profile and the mixer, the
// dot-matrix size in the HUD word, the effects screen's step rules and member copies, and saving
// when left but not when the device turns.

#include "KEL_GUI/Screens/SettingsScreens.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "Sound/SfxManager.h"

#include "kelgui/support/ScreenLayerRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qotest;

// Runs the audio, visual and effects settings handlers on a screen layer built from short config
// texts, and compares what they do with the profile and the mixer. Most checks call a handler's
// setters, step methods or activation pair directly, while the turning test at the end lets the
// layer drive them frame by frame. The profile, the mixer and the save process are global, so the
// profile is put back to its defaults before and after each test. A leave with the reactivation
// flags stands for a device turn, and a leave with 0 is the real one that saves.
class SettingsScreens : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it writes files and builds screens.
        if (IsSkipped())
            return;
        userProfile.setDefaultValues();
        // The three settings screens share this movie. Its two chooser groups match the two menu
        // components the pop-up test counts.
        write("m.cfg",
              "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
              "  Buttons = { Class = cGUIQOGroupNode\n"
              "    Chooser01 = { Class = cGUIQOGroupNode }\n Chooser02 = { Class = cGUIQOGroupNode }\n"
              "  } }\n");
        const std::string screens =
            " Other = { Movie = s.cfg\n MovieP = s.cfg\n Handler = { Class = cDelayedActivationScreen } }\n"
            " Audio = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = cAudioSettingsScreen\n"
            "   CustomInterface = cAudioSettingsScreenInterface } }\n"
            " Visual = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = cPSP2VisualSettingsScreen } }\n"
            " Effects = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = cAFXSettingScreen\n"
            "   SetIGC = 0 } }\n"
            "";
        // The flag is read here only, so a fixture that wants the turning layer must set it before
        // this SetUp runs.
        if (oriented)
            createOriented(screens);
        else
            createPlain(screens);
    }
    void TearDown() override {
        ScreenLayerRig::TearDown();
        // the saves the screens started are not run here
        gSaveProcess = nullptr;
        // The pointer and the process list are cleared together, so the next test does not begin
        // with a save of this one pending.
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
    }
    bool oriented = false;
    cAudioSettingsScreen* audio() { return handler<cAudioSettingsScreen>("Audio"); }
    cPSP2VisualSettingsScreen* visual() { return handler<cPSP2VisualSettingsScreen>("Visual"); }
    cAFXSettingScreen* effects() { return handler<cAFXSettingScreen>("Effects"); }
    // The effects screen's first chooser with these entries.
    cGUIChooserBase* chooser(int index, std::initializer_list<int> values) {
        // The index is 0 for the pop-up score and 1 for the major score. Old options go first, so
        // an entry's index is its place in the given list: in {0, 10000, 100000, 1000000}, index 2
        // is 100000. An empty list leaves a chooser without entries.
        auto* c = dynamic_cast<cGUIChooserBase*>(effects()->GetMenuComponents()[index]);
        c->RemoveOptions();
        for (int v : values) {
            cGUIChooserBase::sOption o;
            o.m_Value = v;
            c->m_Options.add(o);
        }
        return c;
    }
};

TEST_F(SettingsScreens, AVolumeGoesToTheProfileAndToTheMixerOnlyWhenItDiffers) {
    ASSERT_NE(audio(), nullptr);
    // Starts the mixer away from 0.25, so the value read back below must come from the screen's
    // setter.
    sfxManager.setVolume(SfxManager::Type_Music, 0.5f);
    audio()->SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(sfxManager.volume(SfxManager::Type_Music), 0.25f);
    audio()->SetPhysicalSFXVolume(0.75f);
    EXPECT_FLOAT_EQ(sfxManager.volume(SfxManager::Type_PhysicalSfx), 0.75f);
    EXPECT_FLOAT_EQ(audio()->GetPhysicalSFXVolume(), 0.75f);
    audio()->SetSFXVolume(0.1f);
    EXPECT_FLOAT_EQ(sfxManager.volume(SfxManager::Type_Sfx), 0.1f);
    // The three volumes stand at 0.25, 0.1 and 0.75 here, none of them the default, so the reset
    // has to write each one.
    audio()->OnResetToDefault(0);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(userProfile.sfxVolume(), 0.5f);
    EXPECT_FLOAT_EQ(userProfile.physicalSfxVolume(), 0.5f);
}

TEST_F(SettingsScreens, LeavingSavesButADeviceTurnDoesNot) {
    start("Audio");
    audio()->SetMusicVolume(0.3f);
    // Without a pending change the later checks would prove nothing, since an unchanged section
    // looks the same as a saved one.
    ASSERT_TRUE(userProfile.sfxSection().IsChanged());
    audio()->Deactivate(cKELScreenLayer::ReactivationFlags);
    audio()->Deactivated();
    EXPECT_TRUE(userProfile.sfxSection().IsChanged()) << "a turn does not save";
    // The screen must be active again before it can leave a second time, now with flags 0.
    audio()->Activate(cKELScreenLayer::ReactivationFlags);
    audio()->StartActivation();
    audio()->Deactivate(0);
    audio()->Deactivated();
    EXPECT_FALSE(userProfile.sfxSection().IsChanged()) << "the real leave saves";
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.3f);
}

TEST_F(SettingsScreens, DotMatrixSizeIsBitsThreeAndFourOfTheHudWord) {
    // 0x6010 has bit 4 set and bit 3 clear, which reads as binary 10, size 2. Size 3 sets both
    // bits and gives 0x6018, and the 0x6000 part must stay untouched.
    userProfile.setTableHudLayout(0x6010);
    EXPECT_EQ(visual()->GetDMSize(), 2);
    visual()->SetDMSize(3);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6018);
    // 4 does not fit in two bits, and writing it unchecked would spill into bit 5.
    visual()->SetDMSize(4);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6018) << "outside 0-3 refused";
    visual()->SetScreenOrientation(1);
    visual()->SetGFXQuality(3);
    visual()->SetDayNight(1);
    // Quality and day/night read 0 although 3 and 1 were just set: this screen does not keep them.
    EXPECT_EQ(visual()->GetGFXQuality(), 0);
    EXPECT_EQ(visual()->GetDayNight(), 0);
    visual()->OnResetToDefault(0);
    EXPECT_EQ(visual()->GetScreenOrientation(), 0);
    EXPECT_EQ(visual()->GetDMSize(), 2);
}

TEST_F(SettingsScreens, PopupStepsKeepThePopupBelowTheMajorAndZeroTurnsTheMajorOff) {
    ASSERT_EQ(effects()->GetMenuComponents().count, 2);
    cGUIChooserBase* c = chooser(0, {0, 10000, 100000, 1000000});
    effects()->m_PopupScoreMajor = 50000;
    effects()->m_PopupScore = 10000;
    // From index 1 upwards, 100000 and 1000000 are not below the major score of 50000, so the step
    // wraps to index 0. Its value 0 turns pop-ups off, and the major score has to go to 0 with
    // them.
    EXPECT_EQ(effects()->OnPopupScoreStep(1, 1, c), 0) << "100000 and 1000000 skipped, wrapped";
    EXPECT_EQ(effects()->m_PopupScore, 0);
    EXPECT_EQ(effects()->m_PopupScoreMajor, 0);
    EXPECT_TRUE(effects()->IsMajorPopupScoreDisabled(Qo::PureString("x")));

    cGUIChooserBase* major = chooser(1, {0, 10000, 100000, 1000000});
    EXPECT_EQ(effects()->OnMajorPopupScoreStep(2, 1, major), 0) << "pop-ups off: the first entry";
    effects()->m_PopupScore = 100000;
    // With the pop-up score at 100000, index 1 (10000) is too low and index 2 is taken, so a major
    // score equal to the pop-up score is accepted.
    EXPECT_EQ(effects()->OnMajorPopupScoreStep(0, 1, major), 2) << "10000 skipped";
    // Downwards from index 2, 10000 is skipped again, but 0 is accepted because it means off.
    EXPECT_EQ(effects()->OnMajorPopupScoreStep(2, -1, major), 0);
    cGUIChooserBase* empty = chooser(1, {});
    EXPECT_EQ(effects()->OnMajorPopupScoreStep(1, 1, empty), 1) << "no entries: the current index";
    EXPECT_EQ(effects()->OnPopupScoreStep(1, 1, empty), 1);
}

TEST_F(SettingsScreens, EffectsLoadSaveAndReset) {
    // Set before the start, because the screen fills its members from the profile when it comes
    // in.
    userProfile.setMajorPopupScore(UserProfileArcadeFXValues::kNoMajorPopups);
    userProfile.setCompetitionNotifyEnabled(false);
    start("Effects");
    EXPECT_EQ(effects()->m_PopupScoreMajor, 0) << "no major pop-ups shows as off";
    // Only the screen's copy changes here. The profile keeps its value until the real leave.
    effects()->m_BallTrail = 0;
    effects()->m_IGC = 1;
    // a turn keeps the choice; the real leave saves it
    effects()->Deactivate(cKELScreenLayer::ReactivationFlags);
    effects()->Deactivated();
    effects()->Activate(cKELScreenLayer::ReactivationFlags);
    effects()->StartActivation();
    EXPECT_EQ(effects()->m_BallTrail, 0);
    effects()->Deactivate(0);
    effects()->Deactivated();
    EXPECT_FALSE(userProfile.ballTrailEnabled());
    // The 0 shown for "off" is turned back into the profile's own constant, so loading and saving
    // leave this setting as it was.
    EXPECT_EQ(userProfile.majorPopupScore(), UserProfileArcadeFXValues::kNoMajorPopups);
    EXPECT_FALSE(userProfile.competitionNotifyEnabled()) << "not offered: not saved";

    effects()->OnResetToDefault(0);
    EXPECT_EQ(effects()->m_PopupScore, 1);
    EXPECT_EQ(effects()->m_PopupScoreMajor, 1000000);
    EXPECT_EQ(effects()->m_BallTrail, 1);
    EXPECT_EQ(effects()->m_IGC, 0) << "the competition setting is kept";
}

TEST_F(SettingsScreens, TheCustomInterfaceLeadsToTheScreen) {
    ASSERT_FALSE(audio()->m_CustomInterface.IsNull());
    cObjectPtr target = audio()->m_CustomInterface.GetInterface(&cAudioSettingsScreen::s_ClassRTI);
    // Both sides are compared as plain addresses, so the interface must hand out the audio screen
    // object itself.
    EXPECT_EQ(target.object, static_cast<void*>(audio()));
}

class SettingsScreensTurning : public SettingsScreens {
protected:
    void SetUp() override {
        // Comes before the base SetUp, which picks the kind of layer from this flag.
        oriented = true;
        SettingsScreens::SetUp();
    }
};

TEST_F(SettingsScreensTurning, ATurnDuringTheInAnimationSendsNoSecondEnterEventAndLosesNoChoice) {
    EnterEventRecord events;
    host->osRotateDisplay = false;
    start("Other");
    forward("Effects");
    // One frame makes the new screen current while its in-animation is still running, which is
    // when the turn has to arrive.
    frames(1);
    ASSERT_EQ(current(), "Effects");
    effects()->m_BallTrail = 0;
    audio()->SetMusicVolume(0.2f);
    host->orientation = 1;
    for (int i = 0; i < 30; ++i)
        frames(1);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    // The one line comes from the forward step. A turn that activated the screen as if newly
    // entered would add a second.
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "enter Effects"), 1);
    EXPECT_EQ(effects()->m_BallTrail, 0) << "the turn kept the choice";
    EXPECT_TRUE(userProfile.ballTrailEnabled()) << "nothing saved by the turn";
    effects()->OnDefaultBack();
    for (int i = 0; i < 30; ++i)
        frames(1);
    EXPECT_EQ(current(), "Other");
    EXPECT_FALSE(userProfile.ballTrailEnabled()) << "the real leave saved it";
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.2f);
    // The GUI object is global, so the turned orientation would otherwise carry over into the next
    // test.
    GUI::gGUI.m_Orientation = 0;
}

} // namespace
