// The "scoring" fragment on the demo table: the score board with its multiplier, statistics,
// one-minute log and pop-ups (read back from the table's pop-up queue), the score texts, the
// extra-ball handler and both ball savers on the engine clock. Probes record the signals.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "Physics/Ball.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Table/Table.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/DotMatrix/DMEmitters.h"
#include "ZIvozo/MOK/ExtraBallHandler.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/ModelFixture.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace moktest {
namespace {

// Step of the table clock in seconds; 60 frames make one second, which the saver tests use for
// their times.
constexpr float frameTime = 1.0f / 60;

// The real score board and arcade-effect objects; a ball manager answering BallsInTable.
struct ScoringDoubles : OwnControllerDoubles {
    // The base class fills in its doubles first. Clearing the two pointers before that call would
    // have no lasting effect, because the base could set them again.
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
    }
};

using qotest::DemoGui;

class ScoringDemoTest : public qotest::ModelFixture {
protected:
    // The profile outlives a single test, so its two thresholds are saved here and put back in
    // TearDown. With 1 and 1,000,000 an award of 1 point already pops up, and awards below a
    // million stay normal.
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        popup = userProfile.popupScore();
        major = userProfile.majorPopupScore();
        userProfile.setPopupScore(1);
        userProfile.setMajorPopupScore(1000000);
        for (auto* strings : {&host.english, &host.localized}) {
            (*strings)["Million"] = u"Million";
            (*strings)["Million_s"] = u"millions\u00e9";
        }
        ClearLog();
    }
    // The runner ends first, before the seams and the process manager are reset. The base class
    // comes last, the reverse of SetUp.
    void TearDown() override {
        runner.reset();
        userProfile.setPopupScore(popup);
        userProfile.setMajorPopupScore(major);
        Seams::reset();
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        ClearLog();
        qotest::ModelFixture::TearDown();
    }
    // Builds the demo table with the physics and scoring logic and no GPU. The table pointer is
    // filled in by the installed steps while the runner starts, so it must not be used earlier. A
    // failed ASSERT leaves this helper but not the test that called it.
    void Start(int mode = 0, const MOKTweaks& tweaks = MOKTweaks()) {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf({"physics", "scoring"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(*runner, table, &doubles, mode, tweaks);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        board = Get<ScoreBoard>("board");
        ASSERT_TRUE(board);
        // Starting may already have queued pop-ups or signals; the tests count from an empty queue
        // and log.
        Popups().removeAll();
        ClearLog();
    }
    // A missing object is reported with its key, but null is still returned and the test runs on.
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(frameTime);
    }
    // This is the live queue of the play table, not a copy, so it can be read only after Start.
    Qo::DynamicArray<Table::Score3dNode>& Popups() { return table->GetPlayTable()->scorePopups; }
    // The length comes from textLength, so the text needs no terminator.
    static std::string TextOf(const Table::Score3dNode& p) {
        return std::string(p.text, size_t(p.textLength));
    }
    // Encodes one or two bytes per character, enough up to U+07FF. For U+00E9, 0xE9 >> 6 is 3 and
    // gives 0xC3, and the low six bits 0x29 give 0xA9, the pair seen in the expected texts.
    static std::string Utf8(const GLUcs2& text) {
        std::string out;
        for (int i = 0; i < text.GetLength(); ++i) {
            const unsigned c = text.GetText()[i];
            if (c < 0x80) {
                out += char(c);
            } else {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    // The log is static and shared by all probes, so SetUp and TearDown both clear it to keep one
    // test's signals out of the next.
    static std::vector<std::string> Log() { return gltest::HarnessProbe::LogLines(); }
    static void ClearLog() { gltest::HarnessProbe::Log().clear(); }
    // Three balls registered with the host at known places; the ball manager reports them.
    void AddBalls() {
        for (int i = 0; i < 3; ++i) {
            // The x positions are 0.1, 0.2 and 0.3, so a pop-up can be matched to its ball by x
            // alone.
            bodies[i].position = Qo::Point3_float(0.1f * float(i + 1), 0.0f, 0.2f);
            balls[i].body = &bodies[i];
            table->RegisterBall(&balls[i]);
        }
        // One bit per ball: 0x7 sets bits 0 to 2, matching the three registered balls.
        doubles.ballManager.ballsInTable = 0x7;
    }

    int popup = 1, major = 1000000;
    DemoGui gui;
    gltest::FakeGLInterface host;
    // The scoped installer refers to host, so host has to be declared before it and is destroyed
    // after it.
    gltest::ScopedGLInterface installed{host};
    ScoringDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    ScoreBoard* board = nullptr;
    // Bodies and balls are members because the table is given their addresses; they must last
    // until TearDown has ended the runner.
    Physics::Ball bodies[3];
    BallDouble balls[3];
};

// ---- the award ----------------------------------------------------------------------------------

TEST_F(ScoringDemoTest, TheMultiplierMakesTheAwardInIntegersOrInSinglePrecisionAndSaturates) {
    Start();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float multiplier;
        long long points, award;
    };
    // A whole multiplier is rounded to an integer and multiplied as such, any other takes the
    // float path. 1.5 x 3 = 4.5 is rounded to 5. As a float 100000001 becomes 100000000, hence
    // 150000000. Twice INT64_MAX is 2^64 - 2, which wraps to -2. The multiplier 1e30 becomes
    // INT64_MAX, and that times 10^9 wraps to -10^9.
    const Case cases[] = {
        {2.0f, 1234, 2468},
        {1.5f, 3, 5},
        {1.5f, 100000001, 150000000}, // the single-precision product
        {0.0f, 1000, 0},
        {1.5f, INT64_MAX, INT64_MAX}, // the product saturates
        {-1.5f, INT64_MAX, INT64_MIN},
        {1e30f, 1000000000, -1000000000}, // the rounded multiplier saturates, the product wraps
        {nan, 1000, 0},
        {2.0f, INT64_MAX, -2}, // the integer product wraps
        {-2.0f, 10, -10},      // -2 + 0.5 truncates to -1
    };
    for (const Case& c : cases) {
        board->OnsetMultiplyer(c.multiplier);
        EXPECT_EQ(board->Multiply(c.points), c.award) << c.multiplier << " x " << c.points;
    }
}

TEST_F(ScoringDemoTest, AddScoreSignalsAddedBeforeScoreAndFeedsTheStatisticsInSinglePlayOnly) {
    Start();
    GameStatistics& stats = table->GetStatistics();
    table->SetTime(5.0f);
    board->OnsetMultiplyer(2.0f);
    // The returned text shows the award after the multiplier, 1234 x 2, with separators.
    EXPECT_EQ(Utf8(board->AddScore(1234, nullptr, true)), "2,468");
    EXPECT_EQ(Log(), (std::vector<std::string>{"sb_added.Qo::s64=2468", "sb_score.Qo::s64=2468"}));
    // No game began: the award counts at time 0.
    EXPECT_EQ(stats.GetTotal(), 2468u);
    EXPECT_EQ(stats.GetCount(), 1);

    // A zero award reaches the statistics only.
    ClearLog();
    // The game begins at table time 5.0, so the clock value 8.5 set next lies 3.5 s into it.
    table->GameBegin();
    table->SetTime(8.5f);
    board->OnsetMultiplyer(0.0f);
    EXPECT_TRUE(board->AddScore(1000, nullptr, true).IsEmpty());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(board->GetScore(), 2468);
    // The statistics hold one entry per started second: 3.5 s falls into the fourth, so even an
    // award of 0 extends them from 1 entry to 4.
    EXPECT_EQ(stats.GetCount(), 4); // 3.5 s into the game

    // A disabled board takes nothing at all.
    board->OnsetMultiplyer(1.0f);
    // Unlike a multiplier of 0, a disabled board must not reach the statistics either, so their
    // total stays at 2468.
    board->SetEnabled(false);
    EXPECT_TRUE(board->AddScore(1000, nullptr, true).IsEmpty());
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(stats.GetTotal(), 2468u);
    EXPECT_EQ(board->GetScore(), 2468);

    // A negative award lowers the score; its text carries the sign.
    board->SetEnabled(true);
    EXPECT_EQ(Utf8(board->AddScore(-1500, nullptr, false)), "-1,500");
    // 2468 - 1500 = 968; the score may go down.
    EXPECT_EQ(board->GetScore(), 968);
}

// A shown event awards a positive score only; a forwarded one any score but 0.
TEST_F(ScoringDemoTest, DisplayEventsAwardShownPositiveAndForwardedSignedScores) {
    Start();
    // The holders keep the created objects alive for the whole test; the raw pointers below merely
    // borrow them.
    GLPtr<GLTarget> channelHeld(
        GLTarget::Create(table.get(), GLStr::Ref("DMInterface"), GLStr::Ref("ev_c"), true));
    GLPtr<GLTarget> eventHeld(GLTarget::Create(table.get(), GLStr::Ref("Event"), GLStr::Ref("ev_e"), true));
    auto* channel = static_cast<DMInterface*>(channelHeld.Get());
    auto* event = static_cast<Event*>(eventHeld.Get());
    event->Setscore(1500);
    channel->CallEvent(GLStr::Ref("ev_e"), GLUcs2());
    EXPECT_EQ(board->GetScore(), 1500);
    channel->CallEvent(GLStr::Ref("unknown"), GLUcs2());
    EXPECT_EQ(board->GetScore(), 1500);
    event->Setscore(-100);
    // Shown on an idle channel, the negative score is dropped and the board stays at 1500.
    channel->ProcessEvent(event, GLUcs2());
    EXPECT_EQ(board->GetScore(), 1500);
    // A busy channel without a queue forwards.
    const auto forward = [&](long long score) {
        event->Setscore(score);
        // A clearDepth above 0 makes the channel count as busy, so ProcessEvent takes the
        // forwarding path instead of showing the event.
        channel->clearDepth = 1;
        channel->ProcessEvent(event, GLUcs2());
        // The cascade of the pretended clear ends here.
        channel->clearDepth = 0;
        channel->Cleared.removeAll();
    };
    // Forwarded scores keep their sign: 1500 - 100 = 1400, then 1400 + 2000 = 3400.
    forward(-100);
    EXPECT_EQ(board->GetScore(), 1400);
    forward(2000);
    EXPECT_EQ(board->GetScore(), 3400);
    channel->Clear();
}

// The forwarder awards its own points per call, shown or forwarded; "BALL" names no node.
TEST_F(ScoringDemoTest, TheScoreForwarderAwardsItsPointsPerCall) {
    Start();
    GLPtr<GLTarget> channelHeld(
        GLTarget::Create(table.get(), GLStr::Ref("DMInterface"), GLStr::Ref("fw_c"), true));
    GLPtr<GLTarget> eventHeld(GLTarget::Create(table.get(), GLStr::Ref("Event"), GLStr::Ref("fw_e"), true));
    GLPtr<GLTarget> forwarderHeld(
        GLTarget::Create(table.get(), GLStr::Ref("ScoreingForwarder"), GLStr::Ref("fw"), true));
    auto* channel = static_cast<DMInterface*>(channelHeld.Get());
    auto* forwarder = static_cast<ScoreingForwarder*>(forwarderHeld.Get());
    forwarder->Setevent(static_cast<Event*>(eventHeld.Get()));
    forwarder->SetscoreGeometry(GLStr::Ref("ball"));
    // The name given does not resolve to a node, so scoreNode must stay null while the awards
    // below still work.
    forwarder->InitializeGeometry();
    EXPECT_EQ(forwarder->scoreNode, nullptr);
    forwarder->Onemit_on_this(DMI_AND_Data_Ref{channel, GLUcs2()});
    // The points come from the forwarder's own default of 100; the event was given no score. The
    // later calls take 40 off each time: 100, 60, 20.
    EXPECT_EQ(board->GetScore(), 100);
    forwarder->Setscore(-40);
    forwarder->Onemit_on_this(DMI_AND_Data_Ref{channel, GLUcs2()});
    EXPECT_EQ(board->GetScore(), 60);
    // Without a channel the points are still awarded; nothing is raised.
    forwarder->Onemit_on_this(DMI_AND_Data_Ref{nullptr, GLUcs2()});
    EXPECT_EQ(board->GetScore(), 20);
    channel->Clear();
}

TEST_F(ScoringDemoTest, OnlineAndSplitScreenAwardsLeaveTheStatisticsAlone) {
    for (int mode : {1, -1}) {
        Start(mode);
        EXPECT_FALSE(board->AddScore(700, nullptr, true).IsEmpty()) << mode;
        EXPECT_EQ(board->GetScore(), 700) << mode;
        EXPECT_EQ(table->GetStatistics().GetTotal(), 0u) << mode;
        // The runner must be gone before the next pass of the loop starts a new table in the same
        // fixture.
        runner.reset();
    }
}

// ---- the one-minute log -----------------------------------------------------------------------

TEST_F(ScoringDemoTest, InitializeOverwritesTheFileButKeepsItsLog) {
    Start();
    // The fragment gives Enabled False, Score 5, Time 3, BestOneMinute 7 and multiplier 3.
    EXPECT_TRUE(board->GetEnabled());
    EXPECT_EQ(board->GetScore(), 0);
    EXPECT_EQ(board->GetTime(), 0.0f);
    EXPECT_EQ(board->GetBestOneMinute(), 0);
    EXPECT_EQ(board->GetScoreMultiplyer(), 1.0f);
    table->SetTime(12.25f);
    board->AddScore(1500, nullptr, true);
    // A second Initialize in mid-game zeroes the score and the best minute but leaves the entry
    // logged at 12.25.
    board->Initialize();
    EXPECT_EQ(board->GetScore(), 0);
    EXPECT_EQ(board->GetBestOneMinute(), 0);
    ASSERT_EQ(board->GetScoreList().count, 1);
    EXPECT_EQ(board->GetScoreList()[0].score, 1500);
    EXPECT_EQ(board->GetScoreList()[0].value, 12.25f);
}

TEST_F(ScoringDemoTest, TheOneMinuteLogCountsSixtySecondsAndKeepsTheLastExpiredEntryFirst) {
    Start();
    board->StartScoreLog();
    // At 60.0 the entry from 0 still counts, giving 100 + 200 = 300. At 60.5 it has expired and
    // the window holds 201. At 130 the entries at 60 and 60.5 are both older than a minute, so the
    // window is 5. The best stays at 300 throughout.
    const std::pair<float, long long> awards[] = {{0.0f, 100}, {60.0f, 200}, {60.5f, 1}, {130.0f, 5}};
    const long long best[] = {100, 300, 300, 300};
    for (int i = 0; i < 4; ++i) {
        table->SetTime(awards[i].first);
        board->AddScore(awards[i].second, nullptr, true);
        EXPECT_EQ(board->GetBestOneMinute(), best[i]) << i;
    }
    // Entries at 0 and 60 went; 60.5 stays first and counts no more.
    const Qo::DynamicArray<ScoreboardEntry>& log = board->GetScoreList();
    ASSERT_EQ(log.count, 2);
    EXPECT_EQ(log[0].score, 1);
    EXPECT_EQ(log[0].value, 60.5f);
    EXPECT_EQ(log[1].score, 5);
    table->SetTime(130.1f);
    board->AddScore(4, nullptr, true);
    EXPECT_EQ(board->GetBestOneMinute(), 300);
    // The list holds the expired 60.5 entry and those at 130 and 130.1. An entry in the list
    // therefore need not count towards the current minute.
    EXPECT_EQ(board->GetScoreList().count, 3);
    // The speed uses all points since the log began at 0: 100 + 200 + 1 + 5 + 4 = 310 over 130.1
    // s.
    EXPECT_NEAR(board->GetScoreSpeed(), 310.0f / 130.1f, 1e-3f);

    // The reset slot keeps the log and the best; StartScoreLog clears them, not the score.
    board->Onreset();
    EXPECT_EQ(board->GetScore(), 0);
    EXPECT_EQ(board->GetBestOneMinute(), 300);
    EXPECT_EQ(board->GetScoreList().count, 3);
    board->AddScore(50, nullptr, true);
    board->StartScoreLog();
    EXPECT_EQ(board->GetScore(), 50);
    EXPECT_EQ(board->GetBestOneMinute(), 0);
    EXPECT_EQ(board->GetScoreList().count, 0);
    // The log restarts at the present table time. No time has passed since then, so the speed must
    // come out as 0 rather than divide by zero.
    EXPECT_EQ(board->GetTime(), 130.1f);
    EXPECT_EQ(board->GetScoreSpeed(), 0.0f);
}

TEST_F(ScoringDemoTest, TheScoreLogRoundTripsInBothByteOrders) {
    Start();
    board->StartScoreLog();
    table->SetTime(2.5f);
    board->AddScore(1500, nullptr, true);
    // A negative entry checks that the sign survives. It makes the score 1493, while the best
    // minute keeps its earlier peak of 1500.
    board->AddScore(-7, nullptr, true);
    for (unsigned order : {0u, GLConstants::byteOrderReversed}) {
        const std::vector<unsigned char> bytes = gltest::SaveEngine(*table, order);
        // Log, best and score are wiped first, so the values checked below can come only from the
        // load. StartScoreLog leaves the score alone, which is why Onreset is needed too.
        board->StartScoreLog();
        board->Onreset();
        ASSERT_TRUE(gltest::LoadEngine(*table, bytes, true, order)) << order;
        const Qo::DynamicArray<ScoreboardEntry>& log = board->GetScoreList();
        ASSERT_EQ(log.count, 2) << order;
        EXPECT_EQ(log[0].score, 1500);
        EXPECT_EQ(log[0].value, 2.5f);
        EXPECT_EQ(log[1].score, -7);
        EXPECT_EQ(board->GetScore(), 1493);
        EXPECT_EQ(board->GetBestOneMinute(), 1500);
    }
}

// ---- the pop-ups ---------------------------------------------------------------------------------

TEST_F(ScoringDemoTest, OnlyTheFramesLargestAwardPopsUpWhereItWasScored) {
    Start();
    Score* bumper = Get<Score>("score_bumper");
    ASSERT_NE(bumper->GetSpace(), nullptr);
    for (long long points : {100, 200, 700})
        bumper->OnaddScore(points);
    // Within an award the board signals first and the score text last, and the score runs up 100,
    // 300, 1000. All three awards are scored, although one pop-up will stand for them.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "sb_added.Qo::s64=100", "sb_score.Qo::s64=100", "score_bumper_added.GLUcs2=100",
                         "sb_added.Qo::s64=200", "sb_score.Qo::s64=300", "score_bumper_added.GLUcs2=200",
                         "sb_added.Qo::s64=700", "sb_score.Qo::s64=1000", "score_bumper_added.GLUcs2=700"}));
    // The table remembers a single largest award and its space until it is launched, so 100 and
    // 200 never reach the queue.
    EXPECT_EQ(table->GetTopScore(), 700);
    // The host's frame shows it.
    table->PostProcess(frameTime, true);
    ASSERT_EQ(Popups().count, 1);
    EXPECT_EQ(TextOf(Popups()[0]), "700");
    EXPECT_FALSE(Popups()[0].big);
    const Qo::Point3_float at(bumper->GetSpace()->currentWorldMatrix().getTranslation());
    EXPECT_EQ(Popups()[0].position.x, at.x);
    EXPECT_EQ(Popups()[0].position.y, at.y);
    EXPECT_EQ(Popups()[0].position.z, at.z);
    // Afterwards the largest award is 0, its space kept.
    EXPECT_EQ(table->GetTopScore(), 0);
    EXPECT_EQ(table->GetTopScoreSpace(), bumper->GetSpace());
    // With the largest award back at 0, a second launch returns 0 and queues nothing.
    EXPECT_EQ(board->LaunchScoreFor(table.get()), 0);
    EXPECT_EQ(Popups().count, 1);
}

TEST_F(ScoringDemoTest, EqualLargestAwardsKeepTheFirstOnesSpace) {
    Start();
    Score* bumper = Get<Score>("score_bumper");
    Qo::Fp::Space* post = table->FindSpaceByName(Qo::PureString(qotest::demo::post_1));
    ASSERT_NE(post, nullptr);
    bumper->OnaddScore(700);
    // An equal award must not replace the stored one; only a larger award takes over the space.
    board->AddScore(700, post, true);
    EXPECT_EQ(table->GetTopScoreSpace(), bumper->GetSpace());
    EXPECT_EQ(board->LaunchScoreFor(table.get()), 700);
    ASSERT_EQ(Popups().count, 1);
    const Qo::Point3_float at(bumper->GetSpace()->currentWorldMatrix().getTranslation());
    // The pop-up appears at the bumper, not at the post that scored the same amount later.
    EXPECT_EQ(Popups()[0].position.x, at.x);
}

TEST_F(ScoringDemoTest, AnAwardWithoutPlaceIsSharedOverTheBallsInPlay) {
    Start();
    AddBalls();
    board->AddScore(1000, nullptr, true);
    // The return value is the whole award, while the pop-ups carry shares of it: 1000 / 3 = 333 in
    // integers, the remainder dropped.
    EXPECT_EQ(board->LaunchScoreFor(table.get()), 1000);
    ASSERT_EQ(Popups().count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TextOf(Popups()[i]), "333");
        EXPECT_EQ(Popups()[i].position.x, bodies[i].position.x);
    }
    // Not more than the balls: nothing.
    Popups().removeAll();
    // 3 points over 3 balls give no pop-up, though the launch still returns 3 and uses up the
    // stored award.
    board->AddScore(3, nullptr, true);
    EXPECT_EQ(board->LaunchScoreFor(table.get()), 3);
    EXPECT_EQ(Popups().count, 0);
    // Bits of balls the host lacks count but show nothing.
    doubles.ballManager.ballsInTable = 0x17;
    // 0x17 has bits 0, 1, 2 and 4 set, so the award is divided by four and each share is 250. Bit
    // 4 has no registered ball, which leaves three pop-ups.
    board->AddScore(1000, nullptr, true);
    board->LaunchScoreFor(table.get());
    ASSERT_EQ(Popups().count, 3);
    EXPECT_EQ(TextOf(Popups()[0]), "250");
    // The score text on a node the model lacks shows on the balls too.
    Popups().removeAll();
    doubles.ballManager.ballsInTable = 0x1;
    Score* lost = Get<Score>("score_lost");
    EXPECT_EQ(lost->GetSpace(), nullptr);
    lost->Onpoint();
    // With one bit set, the whole 1000 goes to the single ball. The missing node gave the award no
    // space, which sends it down this path.
    board->LaunchScoreFor(table.get());
    ASSERT_EQ(Popups().count, 1);
    EXPECT_EQ(TextOf(Popups()[0]), "1,000");
}

TEST_F(ScoringDemoTest, ThresholdsPickNormalMajorOrNoPopupAndZeroSwitchesPopupsOff) {
    Start();
    Score* bumper = Get<Score>("score_bumper");
    userProfile.setPopupScore(500);
    userProfile.setMajorPopupScore(2000);
    struct Case {
        long long award;
        int popups;
        bool big;
    };
    // Both thresholds include their own value: 500 already pops up and 2000 is already big, while
    // 499 and 1999 fall just short.
    for (const Case& c :
         {Case{499, 0, false}, Case{500, 1, false}, Case{1999, 1, false}, Case{2000, 1, true}}) {
        Popups().removeAll();
        bumper->OnaddScore(c.award);
        // Launching also sets the largest award back to 0, so no case is compared with the award
        // of the one before it.
        board->LaunchScoreFor(table.get());
        ASSERT_EQ(Popups().count, c.popups) << c.award;
        if (c.popups) {
            EXPECT_EQ(Popups()[0].big, c.big) << c.award;
        }
    }
    // A pop-up threshold of 0 clears arcade bit 2 at the next frame.
    userProfile.setPopupScore(0);
    // The board takes over the changed threshold while the table processes, so one frame must pass
    // before the flag is checked.
    Frames(1);
    EXPECT_EQ(table->GetArcadeFXFlags() & ArcadeFX::popupsFlag, 0u);
    EXPECT_FALSE(board->GetPopupsOn());
    Popups().removeAll();
    bumper->OnaddScore(5000);
    // Switching pop-ups off suppresses the display only. The launch still returns the award and
    // clears it, so nothing old shows up when pop-ups come back.
    EXPECT_EQ(board->LaunchScoreFor(table.get()), 5000);
    EXPECT_EQ(Popups().count, 0);
    EXPECT_EQ(table->GetTopScore(), 0);
    EXPECT_EQ(table->GetTopScoreSpace(), bumper->GetSpace());
}

// ---- the score text -------------------------------------------------------------------------------

TEST_F(ScoringDemoTest, ScoreTextsFollowTheMultiplierMillionsAndUpperCase) {
    Start();
    Score* bumper = Get<Score>("score_bumper");
    board->OnsetMultiplyer(2.0f);
    bumper->Onpoint();
    // The text follows the award, 1000 x 2, and not the points stored in the object.
    EXPECT_EQ(Log().back(), "score_bumper_added.GLUcs2=2,000");
    board->OnresetMultiplyer();
    // Exactly 3,000,000 is written as a count of millions, using the strings installed in SetUp.
    bumper->OnsetScore(3000000);
    bumper->Onpoint();

    EXPECT_EQ(Log().back(), "score_bumper_added.GLUcs2=3 millions\xc3\xa9");
    bumper->SetupperCase(true);
    bumper->Onpoint();
    // Upper-casing changes the ASCII letters only; the last letter keeps its bytes c3 a9.
    EXPECT_EQ(Log().back(), "score_bumper_added.GLUcs2=3 MILLIONS\xc3\xa9");
    bumper->SetconvertMillion(false);
    // With conversion off even a full million is written in digits.
    bumper->OnaddScore(1000000);
    EXPECT_EQ(Log().back(), "score_bumper_added.GLUcs2=1,000,000");

    // Multiplier 0 or a disabled board: "noScore" and no pop-up.
    board->LaunchScoreFor(table.get());
    // The awards above are still pending; launching and emptying the queue first makes the later
    // count of 0 meaningful.
    Popups().removeAll();
    ClearLog();
    board->OnsetMultiplyer(0.0f);
    bumper->Onpoint();
    board->OnresetMultiplyer();
    board->SetEnabled(false);
    bumper->Onpoint();
    EXPECT_EQ(Log(), (std::vector<std::string>{"score_bumper_none.void=0", "score_bumper_none.void=0"}));
    EXPECT_EQ(board->LaunchScoreFor(table.get()), 0);
    EXPECT_EQ(Popups().count, 0);

    // A table reset brings the points back.
    table->Reset();
    // The reset undoes OnsetScore(3000000) and returns to the 1000 points the object started with.
    EXPECT_EQ(bumper->GetScore(), 1000);
}

TEST_F(ScoringDemoTest, WithoutScoreBoardAScoreTextFiresNoScore) {
    gltest::TestEngine engine;
    Score* text = engine.Make<Score>("text");
    auto* probe = engine.Make<gltest::HarnessProbe>("probe");
    // This engine has no scoring table around it, so the text finds no board and must answer
    // noScore instead of awarding.
    GLTarget::Connect(text, GLStr::Ref("noScore"), probe, GLStr::Ref("void"), 0);
    text->Onpoint();
    EXPECT_EQ(Log(), (std::vector<std::string>{"probe.void=0"}));
}

// ---- extra balls ------------------------------------------------------------------------------------

TEST_F(ScoringDemoTest, ExtraBallsFollowTheLimitAndTheRules) {
    Start();
    ExtraBallHandler* extra = Get<ExtraBallHandler>("extra");
    // The allowance for this ball is filled by hand here; later OnsetExtraPerBall does it.
    extra->Limit = int(extra->ExtraPerBall);
    EXPECT_EQ(extra->ExtraPerBall, 2);
    // Each success moves one ball from Limit to Reached and fires the signal: 2/0, 1/1, 0/2. At
    // Limit 0 the call answers false and changes neither count.
    EXPECT_TRUE(extra->ExtraReached());
    EXPECT_EQ(extra->Limit, 1);
    EXPECT_EQ(extra->Reached, 1);
    EXPECT_TRUE(extra->ExtraReached());
    EXPECT_EQ(extra->Limit, 0);
    EXPECT_EQ(extra->Reached, 2);
    EXPECT_FALSE(extra->ExtraReached());
    EXPECT_EQ(extra->Limit, 0);
    EXPECT_EQ(extra->Reached, 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"extra_ball.void=0", "extra_ball.void=0"}));

    ClearLog();
    extra->UsingExtra();
    EXPECT_EQ(extra->Reached, 1);
    // Mid-game: the limit is set anew, the earned ball stays.
    extra->OnsetExtraPerBall(3);
    EXPECT_EQ(extra->Limit, 3);
    EXPECT_EQ(extra->ExtraPerBall, 3);
    EXPECT_EQ(extra->Reached, 1);
    extra->UsingExtra();
    // Reached is already 0 here, so this call has no effect. Three calls were made since the log
    // was cleared, but two extra_again signals are expected.
    extra->UsingExtra();
    EXPECT_EQ(extra->Reached, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"extra_again.void=0", "extra_again.void=0"}));

    // The rules: extra balls off gives 0, a bonus is added.
    table->GetTweaks().extraPerBall = 2;
    // The bonus of 2 goes on top of the 3 given, so Limit becomes 5.
    extra->OnsetExtraPerBall(3);
    EXPECT_EQ(extra->Limit, 5);
    // The bonus is still set at this point, yet switching extra balls off wins and both Limit and
    // ExtraPerBall become 0.
    table->GetTweaks().noExtraBalls = true;
    extra->OnsetExtraPerBall(3);
    EXPECT_EQ(extra->Limit, 0);
    EXPECT_EQ(extra->ExtraPerBall, 0);
    EXPECT_FALSE(extra->ExtraReached());
}

// ---- ball savers ------------------------------------------------------------------------------------

class SaverTest : public ScoringDemoTest {
protected:
    void StartSavers(const MOKTweaks& tweaks = MOKTweaks()) {
        Start(0, tweaks);
        saver = Get<BallSaver>("saver");
        ng = Get<BallSaverNG>("saver_ng");
    }
    // Frames until the saver's timer fired, running the saver's Process after each;
    // answers the frames run.
    int RunUntilAlarm(BallSaverBase* s, int limit = 2000) {
        // The default limit of 2000 frames is about 33 s, well past the 10 s default save; -1
        // means the alarm never came.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            // Alarmed is read between the table's frame, which runs the timer, and the saver's
            // Process, which acts on the alarm. Until that happens Process must stay silent.
            const bool alarmed = s->GetSaveTimer()->Alarmed;
            const size_t before = Log().size();
            s->Process(frameTime);
            if (alarmed)
                return i;
            EXPECT_EQ(Log().size(), before) << "signal before the alarm";
        }
        return -1;
    }
    BallSaver* saver = nullptr;
    BallSaverNG* ng = nullptr;
};

TEST_F(SaverTest, EachSaverHasItsOwnTimerObject) {
    StartSavers();
    EXPECT_EQ(table->FindObjectByID(GLStr::Ref("saver._SaveTimer")), saver->GetSaveTimer());
    EXPECT_EQ(table->FindObjectByID(GLStr::Ref("saver_ng._SaveTimer")), ng->GetSaveTimer());
    // A saver without its timer never saves.
    gltest::TestEngine engine;
    // Made outside the demo table, this saver has no timer; both save requests must be refused
    // without using the missing object.
    BallSaver* bare = engine.Make<BallSaver>("bare");
    bare->SaveBall(10.0f);
    bare->SaveBallOnce(10.0f);
    EXPECT_FALSE(bare->BallSaverIsOn());
    EXPECT_FALSE(bare->Save());
}

TEST_F(SaverTest, ATimedSaveSavesEveryDrainUntilTheAlarmThenEndsOrCloses) {
    StartSavers();
    saver->OnsaveBall();
    ng->OnsaveBall();
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_on.void=0", "saver_ng_on.void=0"}));
    // 300 frames are 5 s, half of the default time, so both savers are still running.
    Frames(300);
    ClearLog();
    // Two drains in a row are both saved, and neither ends a timed save.
    EXPECT_TRUE(saver->Save());
    EXPECT_TRUE(saver->Save());
    EXPECT_TRUE(ng->Save());
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_ballSaved.void=0", "saver_ballSaved.void=0",
                                               "saver_ng_ballSaved.void=0"}));
    ClearLog();
    const int frames = RunUntilAlarm(saver);
    // The 300 frames run earlier count too; together the frames must come to 10 s, give or take
    // two frames.
    EXPECT_NEAR(float(frames + 300) * frameTime, 10.0f, 2 * frameTime);
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_off.void=0"}));
    EXPECT_FALSE(saver->BallSaverIsOn());
    EXPECT_FALSE(saver->Save());
    // The NG saver's timer fired in the same frame: closing, still saving.
    ClearLog();
    ng->Process(frameTime);
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_ng_prepareOff.void=0"}));
    // Active is 1 while saving, 2 while closing and 0 when off. In state 2 balls are still saved
    // until OnoffReady is called.
    EXPECT_EQ(ng->Active, 2);
    EXPECT_TRUE(ng->Save());
    ng->OnoffReady();
    EXPECT_EQ(ng->Active, 0);
    EXPECT_FALSE(ng->Save());
    EXPECT_EQ(Log().back(), "saver_ng_off.void=0");
}

TEST_F(SaverTest, AOneTimeSaveDuringATimedSaveShortensItOrKeepsTheLongerTime) {
    StartSavers();
    saver->OnsaveBall();
    ng->OnsaveBall();
    // 120 frames use up 2 s of the 10 s, so 8 s are left when the shorter one-time save of 3 s
    // comes in.
    Frames(120);
    saver->OnsetDefaultTime(3.0f);
    ng->OnsetDefaultTime(3.0f);
    ClearLog();
    saver->OnsaveBallOnce();
    ng->OnsaveBallOnce();
    EXPECT_TRUE(Log().empty());
    // The plain saver restarts its timer with the new 3 s, although 8 s were left.
    EXPECT_NEAR(saver->GetSaveTimer()->Remaining(), 3.0f, 1e-3f);
    EXPECT_FALSE(saver->Once);
    // The NG saver keeps the longer of 8 s and 3 s. In both savers Once stays false, so the
    // running save still covers more than one ball.
    EXPECT_NEAR(ng->GetSaveTimer()->Remaining(), 8.0f, 0.05f);
    EXPECT_FALSE(ng->Once);
}

TEST_F(SaverTest, AOneTimeSaveSavesOneBall) {
    StartSavers();
    saver->OnsaveBallOnce();
    // On the NG saver a manual launch starts a one-time save, like OnsaveBallOnce on the other.
    ng->OnmanualLaunch();
    EXPECT_TRUE(saver->Once);
    EXPECT_TRUE(ng->Once);
    ClearLog();
    EXPECT_TRUE(saver->Save());
    EXPECT_TRUE(ng->Save());
    // The off signal follows the save directly. For the NG saver there is no prepareOff, so a used
    // one-time save skips the closing phase.
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_ballSaved.void=0", "saver_off.void=0",
                                               "saver_ng_ballSaved.void=0", "saver_ng_off.void=0"}));
    EXPECT_FALSE(saver->Save());
    EXPECT_FALSE(ng->Save());
    EXPECT_EQ(ng->Active, 0);
}

TEST_F(SaverTest, TheOverrideScalesOrMakesSavesEndless) {
    MOKTweaks scaled;
    scaled.ballSave.mode = 1;
    scaled.ballSave.factor = 1.5f;
    StartSavers(scaled);
    saver->OnsaveBall();
    // Mode 1 multiplies the default time: 10 s x 1.5 = 15 s.
    EXPECT_NEAR(saver->GetSaveTimer()->Remaining(), 15.0f, 1e-3f);
    // The first table must be ended before a second one is started with other tweaks.
    runner.reset();

    MOKTweaks endless;
    // Mode 2 turns even a one-time save into an endless one.
    endless.ballSave.mode = 2;
    StartSavers(endless);
    saver->OnsaveBallOnce();
    ng->OnsaveBallOnce();
    Frames(120);
    ClearLog();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(saver->Save());
        EXPECT_TRUE(ng->Save());
    }
    // Two rounds of drains give four ballSaved signals and no off signal, where an ordinary
    // one-time save would have ended after its first ball.
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_ballSaved.void=0", "saver_ng_ballSaved.void=0",
                                               "saver_ballSaved.void=0", "saver_ng_ballSaved.void=0"}));
    EXPECT_TRUE(saver->BallSaverIsOn());
    EXPECT_EQ(ng->Active, 1);
    EXPECT_GT(saver->GetSaveTimer()->Remaining(), 1e30f);
}

TEST_F(SaverTest, TheClosingPhaseEndsOnlyOnOffReady) {
    StartSavers();
    ng->OnsaveBall();
    ClearLog();
    ng->OnoffReady(); // ignored while saving
    EXPECT_EQ(ng->Active, 1);
    // Switching off leads from saving to closing, not straight to off, so a ball draining now is
    // still saved.
    ng->OnsaveBallOffSlot();
    EXPECT_EQ(ng->Active, 2);
    EXPECT_TRUE(ng->BallSaverIsOn());
    EXPECT_TRUE(ng->Save());
    // Saving again reopens it.
    ng->OnsaveBall();
    EXPECT_EQ(ng->Active, 1);
    // The reopened save has to pass through closing again, hence the second prepareOff before the
    // final off. By then the timer is stopped as well.
    ng->OnsaveBallOffSlot();
    ng->OnoffReady();
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_ng_prepareOff.void=0", "saver_ng_ballSaved.void=0",
                                               "saver_ng_on.void=0", "saver_ng_prepareOff.void=0",
                                               "saver_ng_off.void=0"}));
    EXPECT_FALSE(ng->GetSaveTimer()->IsActive());
}

TEST_F(SaverTest, WithoutDefaultTimeBallSaverEndsNextFrameWhileNGWaitsForTheLogic) {
    StartSavers();
    saver->OnsetDefaultTime(0.0f);
    ng->OnsetDefaultTime(0.0f);
    saver->OnsaveBall();
    ng->OnsaveBall();
    // A time of 0 still arms the plain saver's timer, which fires in the very next frame; the
    // limit of 1 allows no more than that.
    EXPECT_EQ(RunUntilAlarm(saver, 1), 1);
    EXPECT_FALSE(saver->BallSaverIsOn());
    EXPECT_EQ(Log().back(), "saver_off.void=0");
    // Not armed: saving until the logic switches it off and answers.
    EXPECT_FALSE(ng->GetSaveTimer()->IsActive());
    // 600 frames are 10 s, the usual length of a save, and the NG saver still has not moved to
    // closing.
    Frames(600);
    ng->Process(frameTime);
    EXPECT_TRUE(ng->Save());
    ng->OnsaveBallOffSlot();
    ng->OnoffReady();
    EXPECT_FALSE(ng->Save());
}

TEST_F(SaverTest, ATableResetKeepsBallSaversOnceAndSilentlyStopsTheNGSaver) {
    StartSavers();
    saver->OnsaveBallOnce();
    ng->OnsaveBall();
    ClearLog();
    // The reset stops both timers without any off signal, so logic waiting for one is not told.
    table->Reset();
    // Once survives the reset in the plain saver, whereas the NG saver clears both Once and
    // Active.
    EXPECT_TRUE(saver->Once);
    EXPECT_FALSE(saver->GetSaveTimer()->IsActive());
    EXPECT_EQ(ng->Active, 0);
    EXPECT_FALSE(ng->Once);
    EXPECT_TRUE(Log().empty());
}

} // namespace
} // namespace moktest
