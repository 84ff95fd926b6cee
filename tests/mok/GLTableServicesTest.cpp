/*
 * Exercises the table's calls to and from its services, with recording doubles standing in for the
 * ball manager, operator menu, settings, display and others. Each test builds an initialised
 * table, changes a double or calls the table, and then compares the recorded calls, the play
 * table's fields and the legal state. Some effects appear only when a frame is stepped: PreProcess
 * notices changed operator settings, while PostProcess applies effect flags and handles debug
 * keys. The last group covers the debug powers, which depend on a static switch and on the legal
 * state.
 */
#include "mok/HostFixture.h"

namespace moktest {
namespace {

using Lines = std::vector<std::string>;
constexpr float serviceDt = 1.0f / 60;

class ServicesTest : public HostTest {};

TEST_F(ServicesTest, BallsTakeTheirIndexOrTheFirstFreeSlot) {
    BuildInitialised();
    BallDouble two, zero, none, far;
    two.index = 2;
    zero.index = 0;
    // The order matters: with slots 2 and 0 taken, the ball without an index gets slot 1, and that
    // index is written back to it.
    table->RegisterBall(&two);
    table->RegisterBall(&zero);
    table->RegisterBall(&none);
    EXPECT_EQ(table->GetBall(0), &zero);
    EXPECT_EQ(table->GetBall(1), &none);
    EXPECT_EQ(table->GetBall(2), &two);
    EXPECT_EQ(none.index, 1);
    // maxBalls is the first index out of range; the ball is refused with one log line and the slot
    // count stays 3.
    far.index = GLTable::maxBalls;
    qotest::LogLines lines(log_table);
    table->RegisterBall(&far);
    EXPECT_EQ(table->GetBallSlotCount(), 3);
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST_F(ServicesTest, NudgeBelowTheThresholdDoesNothing) {
    BuildInitialised();
    table->Nudge(0.0000005f, 0);
    EXPECT_TRUE(doubles.controller.left.empty());
    // A phase of -1 means no nudge is running; an accepted nudge moves it to 0 or above.
    EXPECT_EQ(table->GetPlayTable()->nudgePhase, -1.0f);
    table->Nudge(0.01f, 0);
    ASSERT_EQ(doubles.controller.left.size(), 1u);
    // The controller receives 0.1 for a nudge of 0.01, while the play table keeps the unscaled
    // 0.01 as its amplitude.
    EXPECT_FLOAT_EQ(doubles.controller.left[0].first, 0.1f);
    EXPECT_FLOAT_EQ(doubles.controller.left[0].second, 1.0f);
    EXPECT_GE(table->GetPlayTable()->nudgePhase, 0.0f);
    EXPECT_FLOAT_EQ(table->GetPlayTable()->nudgeAmplitudeX, 0.01f);
}

TEST_F(ServicesTest, ColourIndicesSelectPalettesAndOthersChangeNothing) {
    BuildInitialised();
    // Indexed by colour: colour 0 selects palette 7 and colour 3 selects palette 0.
    const int presets[] = {7, 6, 2, 0};
    for (int c = 0; c < 4; ++c) {
        table->SetMultiDotmatrixColor(c);
        EXPECT_EQ(doubles.dmd.palette, presets[c]) << c;
        EXPECT_FALSE(table->IsFollowingPlayerColour());
    }
    table->SetMultiDotmatrixColor(4);
    table->SetMultiDotmatrixColor(-1);
    // Still the palette of colour 3, the last valid choice.
    EXPECT_EQ(doubles.dmd.palette, 0);
}

TEST_F(ServicesTest, OperatorMenuModeGateOnBothSides) {
    struct Case {
        int dirid, mode;
        bool menu;
    };
    // The two dirid values differ at mode 3: it counts as the menu for 15 but not for 16. Modes 0
    // and 1 give the same answer for both.
    const Case cases[] = {{15, 0, false}, {15, 1, true},  {15, 3, true}, {16, 1, true},
                          {16, 2, true},  {16, 3, false}, {16, 0, false}};
    for (const Case& c : cases) {
        // The dirid is fixed when the table is built, so each case needs a new table, which also
        // keeps the previous mode from carrying over.
        BuildInitialised(0, c.dirid);
        table->SetOperatorMenuMode(c.mode);
        EXPECT_EQ(table->IsOperatorMenuMode(), c.menu) << c.dirid << " " << c.mode;
    }
}

TEST_F(ServicesTest, OpenOperatorMenuResetsWithTheMenuHiddenCommitsAndOpens) {
    BuildInitialised();
    doubles.opMenu.factory = false;
    EXPECT_FALSE(table->IsFactorySettings());
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    // Emptied so that a buffer found here afterwards can only come from the commit made while
    // opening the menu.
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    doubles.settings.factoryDuringApply.clear();
    table->OpenOperatorMenu();
    // While the settings are applied the table reports factory settings, although the menu double
    // says otherwise; the next check shows that this lasts only for the reset.
    EXPECT_EQ(doubles.settings.factoryDuringApply, std::vector<bool>{true});
    EXPECT_FALSE(table->IsFactorySettings());
    EXPECT_TRUE(node->savedState);
    EXPECT_TRUE(doubles.ballManager.run);
    EXPECT_TRUE(doubles.opMenu.open);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 1);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdSize, 3);
    EXPECT_EQ(table->GetPlayTable()->operatorMenuDmdPosition, -1);
    // A reference, not a copy: clearing the calls below empties this view too, so the later checks
    // see only the restart.
    const Lines& log = doubles.calls;
    ASSERT_GE(log.size(), 2u);
    // The ball manager is set running before the menu is activated.
    EXPECT_EQ(log[log.size() - 2], "ballManager.SetRun");
    EXPECT_EQ(log.back(), "opMenu.Activate");

    // A restart with the menu open clears its entry, resets again and closes it.
    doubles.calls.clear();
    table->Restart();
    EXPECT_FALSE(doubles.opMenu.open);
    EXPECT_EQ(std::count(log.begin(), log.end(), "settings.ApplyAllSettings"), 2);
    EXPECT_EQ(log.back(), "settings.OnRestart");
}

TEST_F(ServicesTest, FactoryWarningOnlyInSinglePlayAndItRaisesTheLegalState) {
    for (int mode : {0, 1, 2, -1}) {
        BuildInitialised(mode);
        // Changed after initialisation, so it is the next PreProcess that has to notice it.
        doubles.opMenu.factory = false;
        table->PreProcess(serviceDt);
        const bool single = mode == 0;
        EXPECT_EQ(table->GetPlayTable()->factoryWarnings, single ? 1 : 0) << mode;
        EXPECT_EQ(table->GetLegalState(), single ? 2 : 0) << mode;
    }
    BuildInitialised();
    tweaks.forceFactorySettings = true;
    // The table is already built, so the flag is also set on its own tweaks. Forced factory
    // settings then win over the menu's answer, and no warning is counted.
    table->GetTweaks().forceFactorySettings = true;
    doubles.opMenu.factory = false;
    EXPECT_TRUE(table->IsFactorySettings());
    table->PreProcess(serviceDt);
    EXPECT_EQ(table->GetPlayTable()->factoryWarnings, 0);
}

TEST_F(ServicesTest, LegalStatesRiseOnlyStateThreeIsValidAndOthersAreRefused) {
    BuildInitialised();
    EXPECT_TRUE(table->SetLegalState(3));
    EXPECT_EQ(table->GetPlayTable()->invalidatedLegalState, 3);
    // Valid states run from 0 to 3; a refused value leaves the current state alone.
    EXPECT_FALSE(table->SetLegalState(4));
    EXPECT_FALSE(table->SetLegalState(-1));
    EXPECT_EQ(table->GetLegalState(), 3);
    // ModifyLegalState only raises: 1 is ignored while the state is 3. After GameBegin has put it
    // back to 0, the 2 is accepted.
    table->ModifyLegalState(1);
    EXPECT_EQ(table->GetLegalState(), 3);
    table->GameBegin();
    EXPECT_EQ(table->GetLegalState(), 0);
    table->ModifyLegalState(2);
    EXPECT_EQ(table->GetLegalState(), 2);
    EXPECT_EQ(table->GetPlayTable()->invalidatedLegalState, 2);
}

TEST_F(ServicesTest, GameEndMarksAnAlteredGameAndStoresThePlayTime) {
    BuildInitialised();
    // A frame before the game begins, whose time must not count. Only the three frames after
    // GameBegin do, giving 3/60 = 0.05 seconds.
    table->PostProcess(serviceDt, true);
    table->GameBegin();
    for (int i = 0; i < 3; ++i)
        table->PostProcess(serviceDt, true);
    // No PreProcess follows, so GameEnd itself has to detect the altered settings and raise the
    // state to 2.
    doubles.opMenu.factory = false;
    table->GameEnd(1000, 10, 5, 0);
    EXPECT_EQ(table->GetLegalState(), 2);
    EXPECT_NEAR(table->GetStatistics().GetTime(), 3 * serviceDt, 1e-6);
    EXPECT_TRUE(table->IsGameOver());
    table->Reset();
    // No frame has run since the reset, so the stored play time is exactly 0.
    table->GameEnd(1, 1, 1, 0);
    EXPECT_EQ(table->GetStatistics().GetTime(), 0.0);
}

TEST_F(ServicesTest, DirectPositionedSoundsQueueFirstInFirstOut) {
    BuildInitialised();
    GLTable::DPSEntry entry;
    EXPECT_FALSE(table->GetNextDPS(entry));
    // These addresses point at no object; the queue may store and compare them but must not
    // dereference them.
    auto* first = reinterpret_cast<DirectPositionedSoundBase*>(uintptr_t(16));
    auto* second = reinterpret_cast<DirectPositionedSoundBase*>(uintptr_t(32));
    table->QueueDPS(first, 2.0f);
    table->QueueDPS(second, 4.0f);
    EXPECT_EQ(table->GetDPSStackSize(), 2);
    ASSERT_TRUE(table->GetNextDPS(entry));
    EXPECT_EQ(entry.object, first);
    EXPECT_EQ(entry.time, 2.0f);
    EXPECT_EQ(table->GetDPSStackSize(), 1);
}

struct RecordingOSB : OSBInterface {
    std::vector<int> components;
    // Records the component alone; the state is read back from the table instead.
    void SetOSBComponentState(GLEngine*, OSBComponent c, const OSBState&) override {
        components.push_back(c);
    }
};

TEST_F(ServicesTest, OnScreenButtonsAreStoredPassedToTheHudAndOutOfRangeOnesRefused) {
    BuildInitialised();
    RecordingOSB hud;
    host.RegisterComponentInterface(&hud);
    // Component 6 is the highest accepted index. 7 and -1 below are refused, each with one log
    // line and without reaching the HUD.
    table->SetOSBState(6, true, true, 12, GLStr::Ref("on.qot"), GLStr::Ref("off.qot"));
    EXPECT_TRUE(table->GetOSBState(6).state);
    EXPECT_EQ(table->GetOSBState(6).position, 12);
    EXPECT_EQ(hud.components, std::vector<int>{6});
    qotest::LogLines lines(log_table);
    table->SetOSBState(7, true, true, 0, GLStr(), GLStr());
    table->SetOSBState(-1, true, true, 0, GLStr(), GLStr());
    EXPECT_EQ(hud.components.size(), 1u);
    EXPECT_EQ(lines.lines.size(), 2u);
}

TEST_F(ServicesTest, TableGuideResetsEnablesTiltAndSignalsWhenAGuideExists) {
    BuildInitialised();
    table->HowToPlayStart();
    table->HowToPlayPage(3);
    table->HowToPlayFinish();
    const Lines& log = doubles.calls;
    // Building the table has already recorded calls, so only the last six are compared.
    EXPECT_EQ(Lines(log.end() - 6, log.end()),
              (Lines{"ballManager.InitialReset", "nudge.TiltEnableAll", "ballManager.SetRun",
                     "howToPlay.start", "howToPlay.page 3", "howToPlay.finish"}));
    doubles.withHowToPlay = false;
    BuildInitialised();
    table->HowToPlayStart();
    table->HowToPlayFinish();
    // Holds only if the rebuild starts with an empty call log, since the first half of the test
    // recorded a start.
    EXPECT_EQ(std::count(doubles.calls.begin(), doubles.calls.end(), "howToPlay.start"), 0);
}

TEST_F(ServicesTest, StatisticsTextsComeFromTheSettingsHandler) {
    BuildInitialised();
    EXPECT_EQ(table->GetStatsNum(), 2);
    EXPECT_STREQ(table->GetStatName(1), "second");
    EXPECT_STREQ(table->GetStatValue(0, 0), "1");
    EXPECT_STREQ(table->GetStatValue(0, 1), "yes");
}

TEST_F(ServicesTest, ArcadeEffectsFollowTheProfile) {
    BuildInitialised();
    // Drops what initialisation applied, so the sizes below count only the changes made here.
    doubles.arcadeFX.applied.clear();
    const bool trail = userProfile.ballTrailEnabled();
    // Inverting the current value makes a change whatever the profile started with; restoring it
    // later serves as the second change.
    userProfile.setBallTrailEnabled(!trail);
    table->PostProcess(serviceDt, true);
    ASSERT_EQ(doubles.arcadeFX.applied.size(), 1u);
    EXPECT_EQ(doubles.arcadeFX.applied[0], unsigned(table->GetPlayTable()->arcadeFxFlags()));
    EXPECT_EQ(table->GetArcadeFXFlags(), doubles.arcadeFX.applied[0]);
    table->PostProcess(serviceDt, true);
    EXPECT_EQ(doubles.arcadeFX.applied.size(), 1u); // unchanged: not applied again
    userProfile.setBallTrailEnabled(trail);
    table->PostProcess(serviceDt, true);
    EXPECT_EQ(doubles.arcadeFX.applied.size(), 2u);
}

// ---- debug powers -------------------------------------------------------------------------------

class DebugPowersTest : public HostTest {};

TEST_F(DebugPowersTest, OpenInTestBuildsAndActingRaisesTheLegalState) {
    BuildInitialised();
    EXPECT_TRUE(table->DebugPowersAllowed());
    table->SetGodMode(true);
    EXPECT_TRUE(table->GetGodMode());
    EXPECT_EQ(table->GetLegalState(), 1);
    table->Reset();
    table->SetTimeScale(0.5f);
    EXPECT_EQ(table->GetTimeScale(), 0.5f);
    EXPECT_EQ(table->GetLegalState(), 1);
}

TEST_F(DebugPowersTest, ClosedInALegalGameAndOpenOnceItIsNoLongerLegal) {
    BuildInitialised();
    // Set on the class, not on this table. With the switch off, the legal state decides: closed at
    // 0, open once it is above.
    GLTable::TestSetDebugPowersSwitch(false);
    EXPECT_FALSE(table->DebugPowersAllowed());
    qotest::LogLines lines(log_table);
    table->SetGodMode(true);
    table->SetTimeScale(0.5f);
    // With no ball left the soft reset key would normally request a launch, so a count of 0 below
    // shows that the key was refused.
    doubles.ballManager.ballsLeft = 0;
    table->TestPressDebugKey(table->GetDebugKeyIndex(Qo::PureString(GLTable::softResetKeyName)));
    table->PostProcess(serviceDt, false);
    EXPECT_FALSE(table->GetGodMode());
    EXPECT_EQ(table->GetTimeScale(), 1.0f);
    EXPECT_EQ(doubles.ballManager.launchRequests, 0);
    EXPECT_EQ(table->GetLegalState(), 0);
    // Three actions were refused, but the refusal is reported a single time.
    EXPECT_EQ(lines.lines.size(), 1u); // logged once
    table->SetLegalState(2);
    EXPECT_TRUE(table->DebugPowersAllowed());
    table->SetGodMode(true);
    EXPECT_TRUE(table->GetGodMode());
}

TEST_F(DebugPowersTest, TheSoftResetKeyLaunchesAnotherBallOnlyWhenNoneIsInPlay) {
    BuildInitialised();
    const int key = table->GetDebugKeyIndex(Qo::PureString(GLTable::softResetKeyName));
    // The soft reset key is there from the start and holds slot 0, which is why the first key
    // added elsewhere lands in slot 1.
    ASSERT_EQ(key, 0);
    table->TestPressDebugKey(key);
    // A press is only noted; the action runs in the next PostProcess, also when its second
    // argument is false.
    table->PostProcess(serviceDt, false);
    EXPECT_EQ(doubles.ballManager.launchRequests, 0);
    // Using the key raises the legal state even though a ball is in play and nothing is launched.
    EXPECT_EQ(table->GetLegalState(), 1);
    doubles.ballManager.ballsLeft = 0;
    table->TestPressDebugKey(key);
    table->PostProcess(serviceDt, false);
    EXPECT_EQ(doubles.ballManager.launchRequests, 1);
    EXPECT_FALSE(doubles.ballManager.autoLaunch);
    // A slot without a key does nothing.
    table->TestPressDebugKey(5);
    table->PostProcess(serviceDt, false);
    EXPECT_EQ(doubles.ballManager.launchRequests, 1);
}

TEST_F(DebugPowersTest, DebugKeysTakeTheSlotOfTheirName) {
    BuildInitialised();
    struct Key : DebugKeyService {
        int presses = 0;
        void Press() override { ++presses; }
    } a, b;
    table->CreateDebugKey(&a, GLStr::Ref("A"));
    table->CreateDebugKey(&b, GLStr());
    EXPECT_EQ(table->GetDebugKeyIndex(Qo::PureString("A")), 1);
    table->TestPressDebugKey(1);
    table->PostProcess(serviceDt, false);
    EXPECT_EQ(a.presses, 1);
    // A name that is already known keeps its slot and replaces the service in it, so the next
    // press of slot 1 reaches b.
    table->CreateDebugKey(&b, GLStr::Ref("A"));
    table->TestPressDebugKey(1);
    table->PostProcess(serviceDt, false);
    EXPECT_EQ(b.presses, 1);
}

} // namespace
} // namespace moktest
