/*
 * Drives a PlayTable by hand through game begin, score changes, frames and game end, and checks
 * what it reports through the recording doubles. Make builds the initialised table and has to come
 * first in a fixture test, as it also fills in the play pointer. A test then sets fields of the
 * doubles, the controller nodes or gameType and calls process or SetCompetitionInfo to run one
 * step. SetUp resets the nodes and TearDown resets gameType, so that a test does not hand its
 * input on to the next.
 */
#include "mok/HostFixture.h"
#include "mok/PlayTableDoubles.h"

#include "App/Controller.h"
#include "App/UserProfileSeams.h"

#include <climits>
#include <map>
#include <thread>

namespace moktest {
namespace {

class PlayTableTest : public HostTest {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so the doubles are in
    // place for the whole life of the table.
    PlayTableSeams seams;
    // Belongs to the table; null until Make has run.
    PlayTable* play = nullptr;

    void SetUp() override {
        HostTest::SetUp();
        controller.nodes[0] = Controller::Node{};
        controller.nodes[1] = Controller::Node{};
    }
    void TearDown() override {
        gameType = 0;
        HostTest::TearDown();
    }
    // Building the table may already log GUI and telemetry lines, so these two lists are emptied.
    // The notices, sound and glue records are not touched.
    PlayTable& Make() {
        BuildInitialised();
        play = table->GetPlayTable();
        seams.gui.calls.clear();
        seams.telemetry.calls.clear();
        return *play;
    }
};

// The first range runs from 0 to the step; after that the upper bound doubles until the value
// fits. For 250000 with a step of 100000 the ranges are 0 - 100000, 100000 - 200000 and 200000 -
// 400000. The upper bound is inclusive, so 100000 itself stays in the first one.
TEST(PlayTableMetric, RangesDoubleUntilTheValueFits) {
    struct Case {
        long long value, step;
        const char* text;
    } cases[] = {{100000, 100000, "0 - 100000"},
                 {100001, 100000, "100000 - 200000"},
                 {250000, 100000, "200000 - 400000"},
                 {7, 10, "0 - 10"},
                 {LLONG_MAX, 10, nullptr}};
    // The largest value has no text to compare: doubling cannot go past the range of the type, so
    // the test only asks for an end of the loop and some output.
    for (const Case& c : cases) {
        Qo::EmbeddedString<128> out;
        PlayTable::calculateMetricValue(c.value, 0, c.step, out);
        if (c.text)
            EXPECT_EQ(std::string(out.getText(), size_t(out.getLength())), c.text);
        else
            EXPECT_GT(out.getLength(), 0);
    }
}

TEST_F(PlayTableTest, OnlineConfigValuesByParameterType) {
    Make();
    // The fields are type, integer, real and text. Types 0 and 3 give integers, 1 a float, 2 and 4
    // a text, and 5 is not known to the table.
    seams.telemetry.parameters = {{"i", {0, 42, 0, ""}}, {"f", {1, 0, 1.5f, ""}}, {"s", {2, 0, 0, "abc"}},
                                  {"b", {3, 7, 0, ""}},  {"t", {4, 0, 0, "xy"}},  {"x", {5, 1, 0, ""}}};
    const OnlineConfigValue i = play->GetOnlineConfigValue(Qo::PureString("i"));
    EXPECT_EQ(i.kind, OnlineConfigValue::Integer);
    EXPECT_EQ(i.intValue, 42);
    const OnlineConfigValue f = play->GetOnlineConfigValue(Qo::PureString("f"));
    EXPECT_EQ(f.kind, OnlineConfigValue::Float);
    EXPECT_EQ(f.floatValue, 1.5f);
    EXPECT_EQ(f.intValue, 0);
    for (const char* name : {"s", "t"}) {
        const OnlineConfigValue s = play->GetOnlineConfigValue(Qo::PureString(name));
        EXPECT_EQ(s.kind, OnlineConfigValue::Text);
        EXPECT_EQ(std::string(s.stringValue.GetText()), name[0] == 's' ? "abc" : "xy");
    }
    const OnlineConfigValue b = play->GetOnlineConfigValue(Qo::PureString("b"));
    EXPECT_EQ(b.kind, OnlineConfigValue::Integer);
    // Type 3 is reduced to 0 or 1, so the stored 7 comes back as 1.
    EXPECT_EQ(b.intValue, 1);
    // Capturing starts only here, so the lookups above cannot add to the count. The two undefined
    // names together log one line.
    qotest::LogLines lines(log_table);
    for (const char* name : {"x", "missing"}) {
        const OnlineConfigValue u = play->GetOnlineConfigValue(Qo::PureString(name));
        EXPECT_EQ(u.kind, OnlineConfigValue::Undefined);
        EXPECT_TRUE(u.stringValue.IsEmpty());
    }
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST_F(PlayTableTest, MetricEventsCarryTheirTexts) {
    Make();
    play->SendMetricEvent(Qo::PureString("Ramp"), Qo::PureString("3"));
    // Neither the null pointer nor the ticker leads to an event, so the one recorded line comes
    // from the call with two texts.
    play->SendMetricEvent(nullptr);
    play->SendMetricEvent(gltest::Find<gltest::HarnessTicker>(*table, "t0"));
    EXPECT_EQ(seams.telemetry.calls, (std::vector<std::string>{"gameplay DiridEvent|Ramp|3||"}));
}

TEST_F(PlayTableTest, AnAchievementUnlocksOncePerGameAndOnlyInLegalSinglePlay) {
    Make();
    // The table index is mapped to an achievement id: index 0 has id 100, and -1 marks index 1 as
    // having none.
    info.systemAchievements[0] = 100;
    info.systemAchievements[1] = -1;
    gameType = 0;
    play->gameBegin_(true);
    play->achievementEarned(0);
    // The repeat in the same game must not unlock again. The calls after it use an index without
    // an id, a negative index and one far too large.
    play->achievementEarned(0);
    play->achievementEarned(1);
    play->achievementEarned(-1);
    play->achievementEarned(99);
    EXPECT_EQ(seams.online.unlocked, (std::vector<int>{100}));

    info.systemAchievements[2] = 102;
    struct Case {
        const char* what;
        std::function<void()> setup;
    } refusals[] = {
        {"hot seat", [&] { gameType = 2; }},
        {"invalidated", [&] { play->invalidateGame(1); }},
        {"achievements off", [&] { seams.online.enabled = false; }},
    };
    for (const Case& c : refusals) {
        // Each round goes back to legal single play and then applies one refusal, so a missing
        // unlock can only be caused by that one. The new game also lifts the invalidation of an
        // earlier round.
        gameType = 0;
        seams.online.enabled = true;
        play->gameBegin_(true);
        c.setup();
        play->achievementEarned(2);
        // The size stays at 1 from the unlock at the top of the test.
        EXPECT_EQ(seams.online.unlocked.size(), 1u) << c.what;
    }
}

TEST_F(PlayTableTest, TheInvalidationNoticeShowsForStatesOneAndThree) {
    Make();
    for (int state : {1, 2, 3}) {
        play->gameBegin_(true);
        seams.gui.notices.clear();
        // Any index other than -1 will do; it makes visible that invalidating drops the current
        // competition.
        play->competitionHandler->currentIndex = 2;
        play->invalidateGame(state);
        EXPECT_EQ(play->competitionHandler->currentIndex, -1);
        EXPECT_EQ(play->competitionHandler->legalState, state);
        play->SetCompetitionInfo();
        // State 2 ends the competition like the others but shows no notice.
        if (state == 2) {
            EXPECT_TRUE(seams.gui.notices.empty()) << state;
            continue;
        }
        // The notice has two lines built from the state number, so state 3 gives the keys ending
        // in 3_0 and 3_1.
        const std::string key = "CH_INVALIDATED_CAUSE_" + std::to_string(state);
        EXPECT_EQ(seams.gui.notices, (std::vector<std::string>{key + "_0\n" + key + "_1"})) << state;
        EXPECT_FALSE(play->invalidationNoticePending);
    }
}

TEST_F(PlayTableTest, CompetitionsShowTheNextAndTheBeatenOneAndTheCounterFollowsTheScore) {
    Make();
    CompetitionHandlerDouble& competitions = *seams.online.competitions;
    ScoreCounterDouble& counter = *seams.online.counter;
    // Everything below steers the double, so the table must really be using that object.
    ASSERT_EQ(play->competitionHandler, &competitions);
    // The targets rise, as the double requires. Kind 0 is the player's own score, and only beating
    // that one sends BeatOwnHighscore.
    competitions.list = {{"own", 1000, 0}, {"friend", 5000, 1}};
    play->gameBegin_(true);
    // Sets the score, empties the records and runs one step, so the checks after it see the
    // effects of that step alone.
    auto frame = [&](uint64_t score) {
        play->score = score;
        counter.calls.clear();
        seams.gui.notices.clear();
        seams.telemetry.calls.clear();
        play->SetCompetitionInfo();
    };

    // No competition yet: the next one is chosen and announced.
    frame(500);
    EXPECT_EQ(seams.gui.notices, (std::vector<std::string>{"own next 500\ngo"}));
    EXPECT_EQ(competitions.currentIndex, 0);
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"Reset"}));
    // On its way: the counter follows; no further notice while it runs.
    frame(600);
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"Update 1000 600"}));
    EXPECT_TRUE(seams.gui.notices.empty());
    // The operator menu's mode 2 stops the counter.
    play->operatorMenuMode = 2;
    frame(700);
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"Reset"}));
    play->operatorMenuMode = 0;
    // The target reached: the competition ends, the player's own score was beaten.
    frame(1000);
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"Reset"}));
    EXPECT_EQ(seams.gui.notices, (std::vector<std::string>{"own beaten 1000\nwell done"}));
    EXPECT_EQ(seams.telemetry.calls, (std::vector<std::string>{"BeatOwnHighscore"}));
    EXPECT_EQ(competitions.currentIndex, -1);
    // The next frame announces the friend's score; beating it raises no own-score event.
    frame(1100);
    EXPECT_EQ(seams.gui.notices, (std::vector<std::string>{"friend next 1100\ngo"}));
    // 6000 lies above the last target of 5000, so this competition is beaten and no further one
    // follows.
    frame(6000);
    EXPECT_EQ(seams.gui.notices, (std::vector<std::string>{"friend beaten 6000\nwell done"}));
    EXPECT_TRUE(seams.telemetry.calls.empty());

    // Without a ready notice window the progress still runs, nothing is shown; without a
    // running game the counter only starts over.
    competitions.currentIndex = 1;
    seams.gui.notifyReady = false;
    frame(5500);
    EXPECT_EQ(competitions.currentIndex, -1);
    EXPECT_TRUE(seams.gui.notices.empty());
    seams.gui.notifyReady = true;
    play->onPyTableRestart();
    // A competition is made current again to show that, without a running game, it is neither
    // followed nor announced.
    competitions.currentIndex = 1;
    frame(10);
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"Reset"}));
    EXPECT_TRUE(seams.gui.notices.empty());
}

TEST_F(PlayTableTest, TheFrameRebuildsTheTargetsOnlyInSinglePlayWithNoticesOn) {
    Make();
    CompetitionHandlerDouble& competitions = *seams.online.competitions;
    play->gameBegin_(true);
    // The setting lives in the user profile, so the old value is kept and put back at the end.
    const bool notify = userProfile.competitionNotifyEnabled();
    struct Case {
        int type;
        bool notices;
        size_t updates;
    } cases[] = {{0, true, 1}, {2, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        gameType = c.type;
        userProfile.setCompetitionNotifyEnabled(c.notices);
        competitions.updates.clear();
        play->process(1 / 60.0f, 1.0f);
        EXPECT_EQ(competitions.updates.size(), c.updates) << c.type << c.notices;
    }
    userProfile.setCompetitionNotifyEnabled(notify);
}

// Follows the calls through a game with the interface attached and then repeats some of them
// without it, which must do nothing and not fail.
TEST_F(PlayTableTest, TheHotSeatInterfaceHearsTheScoreTheStartAndTheEnd) {
    Make();
    // Declared apart from the interface, so the lines do not depend on how long that object lives.
    std::vector<std::string> calls;
    auto* hotSeat = new HotSeatDouble(&calls);
    hotSeat->penalty = 3;
    play->hotSeatInterface = hotSeat; // the table deletes it
    EXPECT_EQ(play->multiplayPenalty(), 3);
    play->gameBegin_(true);
    play->setScore(1234);
    // The last argument is a state and not a flag: 1 means invalidated and arrives as legal 0,
    // while the 0 of the next call arrives as legal 1.
    play->gameEnd(1234, 50, 6, 1);
    play->gameEnd(99, 0, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"OnGameStarted", "SetScore 1234",
                                               "OnSingleGameEnd 0 1234 50 6", "OnSingleGameEnd 1 99 0 0"}));
    // The test deletes the object early, so the pointer has to be cleared, or the table would
    // delete it a second time.
    delete play->hotSeatInterface;
    play->hotSeatInterface = nullptr;
    EXPECT_EQ(play->multiplayPenalty(), 0);
    play->setScore(5);
    play->gameBegin_(true);
}

TEST_F(PlayTableTest, ResetLocalHighScorePutsTheDefaultsBack) {
    Make();
    struct Defaults : ProfileSeams::TableList {
        // Defaults exist only for the id of this table; any other id finds nothing.
        bool findDefaultHighScores(int id, ProfileSeams::DefaultHighScores& out) override {
            if (id != contextId)
                return false;
            out.count = 2;
            out.names[0] = Qo::String("TOP");
            out.scores[0] = 9000;
            out.names[1] = Qo::String("LOW");
            out.scores[1] = 100;
            return true;
        }
    } defaults;
    // The seam keeps a pointer to a local object, so it is taken out again before the test ends.
    ProfileSeams::setTableList(&defaults);
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    const unsigned short name[] = {'A', 'B', 'C'};
    // Starting from an empty list, three scores are added. A count of 2 afterwards shows that the
    // defaults replaced them and were not merged in.
    node->highScoreCount = 0;
    for (int64_t score : {777, 555, 333})
        node->AppendLocalHighScore(name, 3, score);
    play->ResetLocalHighScore();
    ProfileSeams::setTableList(nullptr);
    ASSERT_EQ(node->highScoreCount, 2);
    EXPECT_EQ(node->highScores[0].score, 9000);
    const unsigned short top[] = {'T', 'O', 'P'};
    EXPECT_EQ(node->highScores[0].GetName(), Qo::PureUcs2(top, 3));
    EXPECT_EQ(node->highScores[1].score, 100);
}

// The request is only remembered while the flow change runs. A later frame shows the question, and
// asking again does not repeat it.
TEST_F(PlayTableTest, TheFactoryWarningWaitsForTheFlowChangeAndShowsOnce) {
    Make();
    seams.gui.flowChange = true;
    play->ActivateFactorySettingsWarningWindow();
    EXPECT_TRUE(play->factoryWarningPending);
    play->process(1 / 60.0f, 1.0f);
    EXPECT_TRUE(seams.gui.calls.empty() || seams.gui.calls[0].rfind("question", 0) != 0);
    seams.gui.flowChange = false;
    seams.gui.calls.clear();
    play->process(1 / 60.0f, 1.0f);
    // The second request comes after the window was shown, so the count below has to stay at 1.
    play->ActivateFactorySettingsWarningWindow();
    int shown = 0;
    for (const std::string& c : seams.gui.calls)
        shown += c == "question NOT_FACTORY_SETTINGS_POPUP MBOK OPERATOR_MENU";
    EXPECT_EQ(shown, 1);
    // Emptied so that the activation found below can only come from the answer to the question.
    doubles.calls.clear();
    // Closing the box with event 1 makes the next frame open the operator menu.
    seams.gui.questionEvent = 1;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_NE(std::find(doubles.calls.begin(), doubles.calls.end(), "opMenu.Activate"), doubles.calls.end());
}

TEST_F(PlayTableTest, GameEndReportsInOrderAndHotSeatListsDescending) {
    Make();
    table->GameBegin();
    // The game has lasted 9.6 seconds. The telemetry gets this as a play time of 10, so the
    // fraction is not simply cut off.
    table->SetTime(table->GetGameBeginTime() + 9.6f);
    seams.telemetry.calls.clear();
    play->gameEnd(250000, 10, 7, 0);
    // Only the start of the line is compared. The score 250000 falls into 200000 - 400000, and the
    // time still fits the first range.
    EXPECT_EQ(
        seams.telemetry.calls[0].rfind("metric  SinglePlay GameEnd|Score=200000 - 400000|Time=0 - 10|", 0),
        0u)
        << seams.telemetry.calls[0];
    EXPECT_EQ(seams.telemetry.calls[1], "SingleGameEnd 250000 10 7 10 0 0");
    EXPECT_EQ(seams.telemetry.calls[2], "ContentProgress");
    EXPECT_EQ(seams.glue.calls, (std::vector<std::string>{"OnSingleGameEnd 250000 10 7 0"}));
    EXPECT_TRUE(play->gameOver);

    using Entries = std::vector<std::pair<int, unsigned long long>>;
    // The first argument is the number of players and the rest are their scores. The result pairs
    // each player number with its score, highest first, and scores beyond the number of players
    // are ignored.
    play->endHotseatGame(4, 1, 2, 3, 4);
    EXPECT_EQ(seams.gui.hotseat, (Entries{{4, 4}, {3, 3}, {2, 2}, {1, 1}}));
    play->endHotseatGame(3, 1, 2, 3, 4);
    EXPECT_EQ(seams.gui.hotseat, (Entries{{3, 3}, {2, 2}, {1, 1}}));
    play->endHotseatGame(2, 1, 2, 3, 4);
    EXPECT_EQ(seams.gui.hotseat, (Entries{{2, 2}, {1, 1}}));
    seams.gui.hotseat.clear();
    qotest::LogLines lines(log_table);
    // Five players are not supported: one line is logged, the GUI gets no results, and the game
    // still counts as over.
    play->endHotseatGame(5, 1, 2, 3, 4);
    EXPECT_TRUE(seams.gui.hotseat.empty());
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(play->gameOver);
}

// Covers the way from the pause button through the held table to the countdown that runs before
// play goes on.
TEST_F(PlayTableTest, PauseOpensOnceAndResumesBehindTheCountdown) {
    Make();
    doubles.ballManager.active = true;
    controller.nodes[0].pressed = Controller::kPauseBit;
    EXPECT_FALSE(play->process(1 / 60.0f, 1.0f));
    // The button is still down in the second frame, but the menu is already active, so the screen
    // is not opened again.
    EXPECT_FALSE(play->process(1 / 60.0f, 1.0f));
    EXPECT_EQ(std::count(seams.gui.calls.begin(), seams.gui.calls.end(), "OnPause"), 1);
    controller.nodes[0].pressed = 0;

    // The second table never opens the pause screen.
    play->primary = false;
    // With the menu flag cleared, the missing primary role is the only thing left that can keep
    // the screen closed.
    seams.gui.menuActive = false;
    controller.nodes[1].pressed = Controller::kPauseBit;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(std::count(seams.gui.calls.begin(), seams.gui.calls.end(), "OnPause"), 1);
    controller.nodes[1].pressed = 0;
    play->primary = true;

    // Held by the pause menu: the countdown stands at 192.
    seams.gui.paused = true;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(play->countdown, 192);
    seams.gui.paused = false;
    // Counts how many frames each digit is shown: 192 frames at 64 per digit give 3, 2 and 1.
    std::map<int, int> digits;
    for (int frame = 0; frame < 192; ++frame) {
        EXPECT_FALSE(play->process(1 / 60.0f, 1.0f));
        ++digits[play->resumeCountdown];
    }
    EXPECT_EQ(digits, (std::map<int, int>{{1, 64}, {2, 64}, {3, 64}}));
    // One frame more ends the countdown, and both counters go back to -1.
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(play->countdown, -1);
    EXPECT_EQ(play->resumeCountdown, -1);

    // A skip press on the table's own node ends it at once and clears both flags.
    seams.gui.paused = true;
    play->process(1 / 60.0f, 1.0f);
    seams.gui.paused = false;
    // Both flags are set on the node this table reads, so the frame has to end the countdown and
    // clear the two together.
    controller.nodes[0].flipper13Pressed = 1;
    controller.nodes[0].flipper14Pressed = 1;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(play->countdown, -1);
    EXPECT_EQ(controller.nodes[0].flipper13Pressed, 0);
    EXPECT_EQ(controller.nodes[0].flipper14Pressed, 0);
}

TEST_F(PlayTableTest, AMessageBoxFreezesTheTableAndPausesTheEffectsOnce) {
    Make();
    seams.gui.messageBox = true;
    play->process(1 / 60.0f, 1.0f);
    // Set by hand in place of a real pause, to see that the value stands still while the box is
    // open and drops to 99 in the first frame without it.
    play->countdown = 100;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(play->countdown, 100); // started once, held while the box shows
    seams.gui.messageBox = false;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(play->countdown, 99);
    EXPECT_EQ(std::count(seams.sound.calls.begin(), seams.sound.calls.end(), "pause 0"), 1);
    // The effects resume once no countdown is running. The second frame shows that this happens a
    // single time.
    play->countdown = -1;
    play->process(1 / 60.0f, 1.0f);
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(std::count(seams.sound.calls.begin(), seams.sound.calls.end(), "resume 1"), 1);
}

TEST_F(PlayTableTest, HudStepsWrapOnlyInUnpausedPlay) {
    Make();
    // The low three bits hold the horizontal step and the bits from 3 upwards the vertical one.
    // The start is 4 and 0, the two ends of their ranges.
    userProfile.setTableHudLayout(4 | (0 << 3));
    controller.nodes[0].layoutX = 1;
    controller.nodes[0].layoutY = -1;
    play->process(1 / 60.0f, 1.0f);
    // Going right from 4 wraps to 0, and going down from 0 wraps to 3.
    EXPECT_EQ(userProfile.tableHudLayout() & 0x1F, 0 | (3 << 3));
    // Not during the countdown.
    play->countdown = 50;
    controller.nodes[0].layoutX = 1;
    play->process(1 / 60.0f, 1.0f);
    EXPECT_EQ(userProfile.tableHudLayout() & 7, 0);
    // The layout is part of the user profile and has to be put back for other tests.
    userProfile.resetTableHudLayoutToDefault();
}

TEST_F(PlayTableTest, TwoTablesOnTwoThreadsStepOncePerPress) {
    Make();
    PlayTable second(&info);
    // This makes the second table read the other controller node, so each table sees a press of
    // its own.
    second.primary = false;
    userProfile.setTableHudLayout(0);
    controller.nodes[0].layoutX = 1;
    controller.nodes[1].layoutX = 1;
    // Both tables step the same profile value at the same time. Starting from 0, the result has to
    // be 2; a lost update would leave 1.
    std::thread other([&] { second.process(1 / 60.0f, 1.0f); });
    play->process(1 / 60.0f, 1.0f);
    // The thread uses the local table and the profile, so it must have ended before the value is
    // read and the table goes away.
    other.join();
    EXPECT_EQ(userProfile.tableHudLayout() & 7, 2);
    userProfile.resetTableHudLayoutToDefault();
}

} // namespace
} // namespace moktest
