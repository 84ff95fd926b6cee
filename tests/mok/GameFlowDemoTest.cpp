// The ball manager's game flow on the demo table: game start, ball outs, turn passing, the
// extra-ball purchase and game over, the hot seat's per-player states, the players' record of
// the stored table and the score texts. Probes on the flow signals record what the logic sees.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/TelemetryRecorder.h"

#include "App/ShellSeams.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "PlatformLib/Process.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/BuyExtraBallInterface.h"
#include "ZIvozo/MOK/BuyInHandler.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "glcore/support/LogicHarness.h"
#include "support/DotBuffer.h"
#include "support/ModelFixture.h"
#include "support/RecordingOutputStream.h"
#include "writers/StoredStateWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace moktest {
namespace {

struct GameDoubles : OwnControllerDoubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
        // The table's own display, so that the score channel draws into the device.
        s.dotMatrix = nullptr;
        s.nudgeManager = &nudge;
    }
    struct NudgeDouble : NudgeManagerService {
        void Nudge() override {}
        void Process() override {}
        void TiltEnableAll() override { log.push_back("enable"); }
        void TiltDisableAll() override { log.push_back("disable"); }
        bool IsTilted() override { return tilted; }
        void FullReset() override {
            log.push_back("fullReset");
            tilted = false;
        }
        bool tilted = false;
        std::vector<std::string> log;
    } nudge;
};

using qotest::DemoGui;

// What the played table hands on at a game's end: the single game's values and the hot-seat
// result list (player number and score, last player first).
struct GameEndRecorder : Seams::GameGlue, Seams::GuiFrame {
    void onSingleGameEnd(TableInfo*, long long score, long long bestOneMinute, long long scoreSpeed,
                         int legalState) override {
        singles.push_back({score, bestOneMinute, scoreSpeed, legalState});
    }
    void setHotseatResults(const int* players, const unsigned long long* scores, int count) override {
        std::vector<std::pair<int, unsigned long long>> list;
        for (int i = 0; i < count; ++i)
            list.emplace_back(players[i], scores[i]);
        hotseat.push_back(list);
    }
    std::vector<std::vector<long long>> singles;
    std::vector<std::vector<std::pair<int, unsigned long long>>> hotseat;
};

// The store's component as a test sets it up.
struct FakeStore : BuyExtraBallInterface {
    bool Enabled() override { return enabled; }
    void StartPurchase() override { ++started; }
    bool IsPurchaseFinished() override { return ++polls >= finishAfter; }
    bool IsExtraBallPurchased() override { return bought; }
    bool enabled = true;
    bool bought = true;
    int started = 0;
    int polls = 0;
    int finishAfter = 3;
};

// A ball saver whose answer the test sets.
struct SaverAnswer {
    bool save = false;
};

std::string Narrow(const GLUcs2& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetText()[i]);
    return out;
}

class GameFlowDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        for (const qotest::DemoTable::MenuText& t : qotest::DemoTable::gameTexts()) {
            host.english[t.key] = gltest::U16FromUtf8(t.english);
            host.localized[t.key] = gltest::U16FromUtf8(t.german);
        }
        // The device's language is English unless a test says otherwise.
        host.localizationEnabled = false;
        Clear();
    }
    void TearDown() override {
        runner.reset();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        Clear();
        qotest::ModelFixture::TearDown();
    }
    void Start(int mode = 0, bool flippers = false) {
        qotest::DemoTable demo;
        demo.logic = flippers ? qotest::DemoTable::logicOf({"physics", "dmd_messages", "dmd_channels",
                                                            "scoring", "balls", "flippers", "game"})
                              : qotest::DemoTable::logicOf(
                                    {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(*runner, table, &doubles, mode);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        manager = gltest::Find<BallManager>(*table, "balls");
        board = gltest::Find<ScoreBoard>(*table, "board");
        ASSERT_TRUE(manager);
        ASSERT_TRUE(board);
        runner->table = table->GetPlayTable();
        // The first frame's start, and one ball on the playfield.
        table->Start();
        table->GetBallMask() = 1u;
        Seams::current.glue = &ends;
        Seams::current.guiFrame = &ends;
        Clear();
    }
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    void Slot(const char* slot) { Call(manager, slot, 0LL); }
    // One frame as the table flow runs it: logic before, physics, logic after.
    void Frame() {
        const float dt = runner->clock.dt;
        table->PreProcess(dt);
        runner->frame();
        table->PostProcess(dt, true);
    }
    Physics::Ball* Sim(int index) {
        BallService* ball = table->GetBall(index);
        return ball ? ball->GetPhysicsBall() : nullptr;
    }
    // The game probes' lines: "signal" for a void signal, "signal=value" otherwise.
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const std::string& line : gltest::HarnessProbe::LogLines()) {
            if (line.rfind("game_", 0) != 0)
                continue;
            const size_t dot = line.find('.');
            const std::string name = line.substr(5, dot - 5);
            const bool isVoid = line.compare(dot + 1, 4, "void") == 0;
            out.push_back(isVoid ? name : name + line.substr(line.find('=')));
        }
        return out;
    }
    static void Clear() { gltest::HarnessProbe::Log().clear(); }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    GameDoubles doubles;
    GameEndRecorder ends;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    BallManager* manager = nullptr;
    ScoreBoard* board = nullptr;
};

// ---- one player ---------------------------------------------------------------------------------------

TEST_F(GameFlowDemoTest, SinglePlayerPlaysThreeBallsWithAnExtraBallAndEndsTheGame) {
    TelemetryRecorder telemetry;
    Start();
    EXPECT_TRUE(manager->Run);
    doubles.nudge.log.clear();
    Call(manager, "startGame", 1LL);
    EXPECT_EQ(doubles.nudge.log, std::vector<std::string>{"enable"});
    EXPECT_EQ(manager->Players, 1);
    EXPECT_EQ(manager->BallsLeft, 3);
    EXPECT_EQ(Narrow(manager->GetBallText()), "BALL 1");
    EXPECT_EQ(Narrow(manager->GetPlayerText()), "");
    EXPECT_EQ(Narrow(manager->GetPointsText()), "");
    EXPECT_EQ(Events(), std::vector<std::string>{"playerSelected=0"});
    Clear();

    // A drain ends the ball: outlets, then the ball-out sequence; the turn passes next frame.
    Call(manager, "ballout", 0LL);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ballsLeftOnThePlayfield=0", "startBallOutGame"}));
    EXPECT_TRUE(telemetry.events.empty());
    Slot("balloutFinished");
    EXPECT_EQ(telemetry.events, std::vector<std::string>{"out"}); // each finished ball out
    EXPECT_EQ(manager->PlayerChange, 1);
    board->Score = 1000;
    manager->Process(0.0f);
    EXPECT_EQ(manager->BallsLeft, 2);
    EXPECT_EQ(manager->PlayerChange, -1);
    EXPECT_EQ(Narrow(manager->GetBallText()), "BALL 2");
    EXPECT_EQ(Narrow(manager->GetPointsText()), "1,000");

    // An earned extra ball: the same ball again.
    ASSERT_TRUE(manager->ExtraReached());
    Clear();
    Call(manager, "ballout", -1LL);
    Slot("balloutFinished");
    EXPECT_EQ(Events(), (std::vector<std::string>{"startBallOutGame", "shootAgain"}));
    EXPECT_EQ(telemetry.events.size(), 1u); // the extra ball is no ball out
    EXPECT_EQ(manager->PlayerChange, -1);
    EXPECT_EQ(manager->BallsLeft, 2);

    for (int ball = 2; ball <= 3; ++ball) {
        Call(manager, "ballout", 0LL);
        Slot("balloutFinished");
        Clear();
        manager->Process(0.0f);
    }
    // The store's offer, reported finished and not bought, puts the game-over sequence off by
    // one frame.
    EXPECT_EQ(manager->BallsLeft, 0);
    EXPECT_EQ(telemetry.events, std::vector<std::string>(3, "out"));
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_TRUE(table->IsPurchasePending());
    table->PostProcess(0.0f, false);
    EXPECT_EQ(Events(), std::vector<std::string>{"prepareGameOver"});
    // A drain during the game-over sequence goes no further than the ball count.
    Clear();
    Call(manager, "ballout", 1LL);
    EXPECT_EQ(Events(), std::vector<std::string>{"ballsLeftOnThePlayfield=0"});
    Clear();
    board->BestOneMinute = 5000;
    const long long speed = (long long)board->GetScoreSpeed();
    Slot("gameOverPrepared");
    EXPECT_FALSE(manager->Run);
    EXPECT_EQ(Events(), std::vector<std::string>{"gameOver"});
    EXPECT_TRUE(table->IsGameOver());
    // The host hears the game's score, best minute and speed, and the legal state 0.
    EXPECT_EQ(ends.singles, (std::vector<std::vector<long long>>{{1000, 5000, speed, 0}}));
    EXPECT_TRUE(ends.hotseat.empty());
    // A finished game does not start again by itself.
    Clear();
    manager->Process(0.0f);
    EXPECT_FALSE(manager->Run);
    EXPECT_TRUE(Events().empty());
}

TEST_F(GameFlowDemoTest, OperatorSettingsInvalidateTheGameAndItsEndResetsTheLamps) {
    Start();
    doubles.opMenu.factory = false;
    Call(manager, "startGame", 1LL);
    EXPECT_EQ(table->GetLegalState(), 2);
    manager->BallsLeft = 1;
    Call(manager, "ballout", 0LL);
    Slot("balloutFinished");
    manager->Process(0.0f);
    doubles.calls.clear();
    Clear();
    Slot("gameOverPrepared");
    EXPECT_EQ(std::count(doubles.calls.begin(), doubles.calls.end(), "lights.ResetAll"), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"gameOver"});
    EXPECT_FALSE(manager->Run);
}

TEST_F(GameFlowDemoTest, TheOperatorsBallCountOverrideTakesEffectAtTheNextStart) {
    Start();
    table->GetTweaks().ballNumber = {1, 2};
    Call(manager, "setBallPerGame", 3LL);
    Call(manager, "startGame", 1LL);
    EXPECT_EQ(manager->BallsLeft, 5);
}

TEST_F(GameFlowDemoTest, BallOutStepsStopWhereTheTableSays) {
    Start();
    Call(manager, "startGame", 1LL);
    struct Case {
        const char* what;
        long long ball;
        bool run;
        bool tilted;
        int balloutAt;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"no game running: only the ball is hidden", 0, false, false, 0, {}},
        {"a ball index is reported", 0, true, false, 0, {"ballsLeftOnThePlayfield=0", "startBallOutGame"}},
        {"no ball index: nothing reported", -1, true, false, 0, {"startBallOutGame"}},
        {"other balls still in play", 0, true, false, -2, {"ballsLeftOnThePlayfield=0"}},
        {"tilted: reset and finished at once", 0, true, true, 0, {"ballsLeftOnThePlayfield=0"}},
    };
    for (const Case& c : cases) {
        manager->Run = c.run;
        manager->BalloutAt = c.balloutAt;
        manager->PlayerChange = -1;
        manager->ActualyCalculatedBallsLeftOnThePlayfiled = BallManager::notFixed;
        doubles.nudge.tilted = c.tilted;
        doubles.nudge.log.clear();
        Clear();
        Call(manager, "ballout", c.ball);
        EXPECT_EQ(Events(), c.events) << c.what;
        EXPECT_EQ(manager->PlayerChange, c.tilted ? 1 : -1) << c.what;
        EXPECT_EQ(doubles.nudge.log,
                  c.tilted ? std::vector<std::string>{"fullReset"} : std::vector<std::string>{})
            << c.what;
    }
    // Two drains in one frame count the playfield down consistently.
    manager->Process(0.0f);
    manager->BalloutAt = -5;
    Clear();
    Call(manager, "ballout", 0LL);
    Call(manager, "ballout", 1LL);
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"ballsLeftOnThePlayfield=0", "ballsLeftOnThePlayfield=-1"}));
}

TEST_F(GameFlowDemoTest, StartDisablesTheTiltablesBeforeTheLogicIsAsked) {
    Start();
    doubles.nudge.log.clear();
    Clear();
    table->Start();
    EXPECT_EQ(doubles.nudge.log.front(), "disable");
    EXPECT_EQ(Events(), std::vector<std::string>{"StartStartGameGame"});
    // Single play takes the host's player count whatever the logic asks.
    Call(manager, "startGame", 3LL);
    EXPECT_EQ(manager->Players, 1);

    // Logic that answers "startGame" from inside the start signal leaves the tiltables live.
    auto* probe = gltest::Find<gltest::HarnessProbe>(*table, "game_StartStartGameGame");
    ASSERT_TRUE(probe);
    probe->reactions["void"] = [this](gltest::HarnessProbe&, const void*) {
        Call(manager, "startGame", 1LL);
    };
    doubles.nudge.log.clear();
    Clear();
    table->Start();
    EXPECT_EQ(doubles.nudge.log, (std::vector<std::string>{"disable", "enable"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"StartStartGameGame", "playerSelected=0"}));
    EXPECT_TRUE(manager->Run);
    EXPECT_EQ(manager->BallsLeft, 3);
    EXPECT_EQ(Narrow(manager->GetBallText()), "BALL 1");
}

TEST_F(GameFlowDemoTest, SplitScreenClampsThePlayerCountAndWaitsForTheOtherSide) {
    Start(-1);
    Clear();
    table->Start();
    EXPECT_EQ(Events(), (std::vector<std::string>{"networkWaitingMessage", "StartStartGameGame"}));
    Call(manager, "startGame", 9LL);
    EXPECT_EQ(manager->Players, 4);
    Call(manager, "startGame", 0LL);
    EXPECT_EQ(manager->Players, 1);
}

TEST_F(GameFlowDemoTest, APictureInPictureChangeIsToldOncePerChange) {
    Start();
    Table* played = table->GetPlayTable();
    const uint32_t word = played->hudLayoutWord & ~(3u << 12);
    const int modes[] = {1, 1, 3, 0, 0};
    for (int mode : modes) {
        played->hudLayoutWord = word | (uint32_t(mode) << 12);
        manager->Process(0.0f);
    }
    EXPECT_EQ(Events(), (std::vector<std::string>{"PIP_Config_Changed=1", "PIP_Config_Changed=3",
                                                  "PIP_Config_Changed=0"}));
}

// ---- online play ---------------------------------------------------------------------------------------

TEST_F(GameFlowDemoTest, OnlineBallOutTakesThePenaltyUnlessAnExtraBallWasEarned) {
    Start(1);
    Call(manager, "startGame", 1LL);
    struct Case {
        const char* what;
        int percent;
        bool earned;
        bool tilted;
        long long after;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"10 percent", 10, false, false, 900000, {"ballsLeftOnThePlayfield=0", "penalty=100000"}},
        {"above 100 is clamped", 250, false, false, 0, {"ballsLeftOnThePlayfield=0", "penalty=1000000"}},
        {"below 0 is clamped", -5, false, false, 1000000, {"ballsLeftOnThePlayfield=0", "penalty=0"}},
        {"earned ball: no penalty",
         10,
         true,
         false,
         1000000,
         {"ballsLeftOnThePlayfield=0", "startBallOutGame"}},
        {"tilted: the penalty still first",
         10,
         false,
         true,
         900000,
         {"ballsLeftOnThePlayfield=0", "penalty=100000"}},
    };
    for (const Case& c : cases) {
        table->TestSetMultiplayPenalty(c.percent);
        board->Score = 1000000;
        manager->Reached = c.earned ? 1 : 0;
        manager->ActualyCalculatedBallsLeftOnThePlayfiled = BallManager::notFixed;
        doubles.nudge.tilted = c.tilted;
        doubles.nudge.log.clear();
        Clear();
        Call(manager, "ballout", 0LL);
        EXPECT_EQ(Events(), c.events) << c.what;
        EXPECT_EQ(board->Score, c.after) << c.what;
    }
    // The tilt is reset when the logic has shown the penalty; the ball count falls then.
    manager->Reached = 0;
    const int balls = manager->BallsLeft;
    Clear();
    Slot("penaltyFinished");
    EXPECT_EQ(doubles.nudge.log, std::vector<std::string>{"fullReset"});
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_EQ(manager->BallsLeft, balls - 1);
    EXPECT_EQ(manager->PlayerChange, 1);
    manager->Process(0.0f);
    EXPECT_EQ(manager->BallsLeft, balls - 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"playerSelected=0"});
}

// ---- the purchase --------------------------------------------------------------------------------------

TEST_F(GameFlowDemoTest, APurchaseFinishedAfterPollingGivesOneMoreBallAndIsOfferedAgain) {
    Start();
    FakeStore store;
    // The table's own offer goes first: the double takes its place.
    GLInterface::Get()->UnregisterComponentInterface(
        GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>());
    GLInterface::Get()->RegisterComponentInterface(&store);
    Call(manager, "startGame", 1LL);
    manager->BallsLeft = 1;
    Call(manager, "ballout", 0LL);
    Slot("balloutFinished");
    Clear();
    manager->Process(0.0f);
    EXPECT_EQ(store.started, 1);
    EXPECT_TRUE(table->IsPurchasePending());
    EXPECT_EQ(Events(), std::vector<std::string>{});
    for (int i = 0; i < 3; ++i)
        table->PostProcess(0.0f, false);
    EXPECT_FALSE(table->IsPurchasePending());
    EXPECT_EQ(manager->BallsLeft, 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"shootAgain"});
    EXPECT_TRUE(manager->Run);

    // Declined the second time: the game-over sequence.
    store.bought = false;
    store.polls = 0;
    Call(manager, "ballout", 0LL);
    Slot("balloutFinished");
    manager->Process(0.0f);
    EXPECT_EQ(store.started, 2);
    Clear();
    for (int i = 0; i < 3; ++i)
        table->PostProcess(0.0f, false);
    EXPECT_EQ(Events(), std::vector<std::string>{"prepareGameOver"});

    // A disabled component is not asked.
    store.enabled = false;
    EXPECT_FALSE(table->BuyExtraBall());
    EXPECT_EQ(store.started, 2);
    GLInterface::Get()->RegisterComponentInterface(nullptr);
}

TEST_F(GameFlowDemoTest, TheStoresOfferPutsTheFirstGameOverOffOneFrameOnlyInAGameOfTypeZero) {
    Start();
    // The running table made its handler and registered it.
    auto* handler =
        dynamic_cast<BuyInHandler*>(GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>());
    ASSERT_NE(handler, nullptr);
    Call(manager, "startGame", 1LL);
    EXPECT_TRUE(handler->Enabled());
    manager->BallsLeft = 1;
    Call(manager, "ballout", 0LL);
    Slot("balloutFinished");
    Clear();
    manager->Process(0.0f);
    EXPECT_TRUE(table->IsPurchasePending());
    EXPECT_EQ(Events(), std::vector<std::string>{});
    table->PostProcess(0.0f, false);
    EXPECT_FALSE(table->IsPurchasePending());
    EXPECT_EQ(Events(), std::vector<std::string>{"prepareGameOver"});
    // The offer was used: a second game over in the same game is not put off.
    EXPECT_FALSE(table->BuyExtraBall());
    // A saved state loaded into the table offers it again, as a game start does.
    qotest::RecordingOutputStream saved;
    runner->table->saveState(saved);
    const std::string bytes = saved.text();
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(runner->table->loadState(in, int(GLConstants::saveVersion)));
    EXPECT_TRUE(handler->Enabled());
    EXPECT_TRUE(table->BuyExtraBall());
    table->PostProcess(0.0f, false);
    EXPECT_FALSE(table->IsPurchasePending());

    struct Case {
        int gameType;
        bool flag;
        bool offered;
    };
    // A game start (or a loaded state) with another type or the flag makes no offer.
    for (const Case& c :
         {Case{0, false, true}, Case{1, false, false}, Case{2, false, false}, Case{0, true, false}}) {
        SCOPED_TRACE(c.gameType * 10 + c.flag);
        handler->OnGameStarted(c.gameType, c.flag);
        EXPECT_EQ(table->BuyExtraBall(), c.offered);
        if (c.offered)
            table->PostProcess(0.0f, false);
        EXPECT_FALSE(table->IsPurchasePending());
    }
}

TEST(BuyInHandler, EveryPlayedTableMakesOneThatLivesAsLongAsTheTable) {
    ASSERT_NE(PlayTable::buyInFactory, nullptr);
    PlayTableBuyIn* made = PlayTable::buyInFactory();
    EXPECT_EQ(GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>(),
              static_cast<BuyExtraBallInterface*>(static_cast<BuyInHandler*>(made)));
    delete made;
    EXPECT_EQ(GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>(), nullptr);
}

// ---- hot seat --------------------------------------------------------------------------------------------

TEST_F(GameFlowDemoTest, HotSeatTurnsAlternateAndEachPlayerKeepsHisOwnExtraBalls) {
    Start(2);
    Call(manager, "startGame", 2LL);
    ASSERT_EQ(manager->Players, 2);
    EXPECT_GT(manager->GetStoredSize(0), 0u);
    EXPECT_EQ(manager->GetStoredSize(1), manager->GetStoredSize(0));
    EXPECT_EQ(Narrow(manager->GetPlayerText()), "PLAYER 1");

    std::vector<std::string> turns;
    auto endBall = [&] {
        Call(manager, "ballout", 0LL);
        Slot("balloutFinished");
        Clear();
        manager->Process(0.0f);
        turns.push_back(std::to_string(manager->Player) + ":" + std::to_string(manager->BallsLeft));
    };
    // Player 0 switches to the second setup; player 1 keeps the default one.
    ScoreDisplaySetup* setupA = gltest::Find<ScoreDisplaySetup>(*table, "setup_a");
    ScoreDisplaySetup* setupB = gltest::Find<ScoreDisplaySetup>(*table, "setup_b");
    Call(setupB, "setActive", 0LL);
    // Player 0 earns an extra ball (not played); player 1 must not see it.
    manager->Reached = 0;
    manager->Limit = 5;
    board->Score = 700;
    endBall();
    EXPECT_EQ(Events(), (std::vector<std::string>{"loaded", "playerSelected=1"}));
    EXPECT_EQ(Narrow(manager->GetPlayerText()), "PLAYER 2");
    EXPECT_EQ(manager->GetStoredScore(0), 700u);
    EXPECT_EQ(manager->GetPlayerScore(0), 700);
    EXPECT_EQ(board->Score, 0);
    EXPECT_EQ(manager->Limit, 2);
    EXPECT_EQ(manager->ActiveSetup, setupA);
    endBall();
    EXPECT_EQ(manager->Limit, 5);
    EXPECT_EQ(manager->ActiveSetup, setupB);
    EXPECT_EQ(board->Score, 700);
    endBall();
    endBall();
    endBall();
    EXPECT_EQ(turns, (std::vector<std::string>{"1:3", "0:2", "1:2", "0:1", "1:1"}));
    Clear();
    Call(manager, "ballout", 0LL);
    Slot("balloutFinished");
    manager->Process(0.0f);
    // The store's offer puts the game over off by one frame.
    table->PostProcess(0.0f, false);
    EXPECT_EQ(manager->Player, 1);
    EXPECT_EQ(manager->BallsLeft, 0);
    EXPECT_EQ(Events().back(), "prepareGameOver");
    // Player 1's score is the live one; the host gets both, the last player listed first.
    board->Score = 250;
    Slot("gameOverPrepared");
    EXPECT_EQ(ends.hotseat,
              (std::vector<std::vector<std::pair<int, unsigned long long>>>{{{2, 250}, {1, 700}}}));
    EXPECT_TRUE(ends.singles.empty());
}

// ---- the players' record ------------------------------------------------------------------------------

TEST_F(GameFlowDemoTest, PlayersRecordRoundTripsAndRefusesBadRecordsWhole) {
    Start(2);
    Call(manager, "startGame", 2LL);
    board->Score = 1234;
    std::vector<unsigned char> bytes(1 << 20);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    manager->GetStoredState(out);
    ASSERT_FALSE(out.HasFailed());
    const unsigned length = out.GetPosition();
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    // Slot 0 a full state written now, slot 1 the hot-seat state of the game start, 2 and 3 empty.
    EXPECT_GT(manager->GetStoredSize(0), manager->GetStoredSize(1));
    EXPECT_GT(manager->GetStoredSize(1), 0u);
    EXPECT_EQ(manager->GetStoredSize(2), 0u);
    EXPECT_EQ(length, 2 + 4 * 12 + manager->GetStoredSize(0) + manager->GetStoredSize(1));

    // Skip reads exactly the record.
    {
        DataBufferIOHandler in(bytes.data(), int(length));
        EXPECT_TRUE(manager->SkipStoredState(in));
        EXPECT_EQ(in.GetPosition(), length);
    }
    // Refusals, each on a copy of the good record.
    struct Case {
        const char* what;
        unsigned at;
        unsigned char value;
        unsigned cut;
    };
    const Case cases[] = {
        {"five players", 0, 5, 0},
        {"player 255 reads -1", 1, 255, 0},
        {"player not below the count", 1, 2, 0},
        {"size above a slot", 2 + 8 + 2, 0x10, 0},
        {"cut inside a state", 0, 2, 10},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad(bytes.begin(), bytes.begin() + length);
        bad[c.at] = c.value;
        DataBufferIOHandler in(bad.data(), int(length - c.cut));
        EXPECT_FALSE(manager->SkipStoredState(in)) << c.what;
        DataBufferIOHandler again(bad.data(), int(length - c.cut));
        EXPECT_FALSE(manager->SetStoredState(again)) << c.what;
        EXPECT_EQ(manager->Players, 2) << c.what;
    }
    // The good record restores player 0's full state.
    board->Score = 5;
    DataBufferIOHandler in(bytes.data(), int(length));
    EXPECT_TRUE(manager->SetStoredState(in));
    EXPECT_EQ(board->Score, 1234);
    EXPECT_EQ(manager->Players, 2);

    // A slot whose own player fields no game can have (the record's header is fine) is
    // refused: a current player of 512 would index past the slots on the next store, and one
    // not below the count would store a record that no longer reads back.
    for (const auto& [players, player] :
         {std::pair{2, 512}, std::pair{2, -1}, std::pair{5, 0}, std::pair{1, 2}}) {
        manager->Players = players;
        manager->Player = player;
        ASSERT_TRUE(manager->StoreState(0, false));
        manager->Players = 2;
        manager->Player = 0;
        EXPECT_FALSE(manager->RestoreState(0, false)) << players << " " << player;
    }
}

TEST_F(GameFlowDemoTest, ThreePlayersRecordInTheThirdPlayersTurnHoldsOneFullState) {
    Start(3);
    Call(manager, "startGame", 3LL);
    for (int pass = 0; pass < 2; ++pass) {
        Call(manager, "ballout", 0LL);
        Slot("balloutFinished");
        manager->Process(0.0f);
    }
    ASSERT_EQ(manager->Player, 2);
    std::vector<unsigned char> bytes(1 << 20);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    manager->GetStoredState(out);
    ASSERT_FALSE(out.HasFailed());
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    // The current player's slot is a full state, the others the hot-seat states of their
    // turns' ends, the unused one empty.
    EXPECT_GT(manager->GetStoredSize(2), manager->GetStoredSize(0));
    EXPECT_GT(manager->GetStoredSize(0), 0u);
    EXPECT_EQ(manager->GetStoredSize(1), manager->GetStoredSize(0));
    EXPECT_EQ(manager->GetStoredSize(3), 0u);
    EXPECT_EQ(out.GetPosition(),
              2 + 4 * 12 + manager->GetStoredSize(0) + manager->GetStoredSize(1) + manager->GetStoredSize(2));
}

TEST_F(GameFlowDemoTest, OlderPlayersRecordsFollowTheirVersionLayout) {
    Start();
    struct Case {
        unsigned version;
        bool players, scores, pad;
    };
    const Case cases[] = {
        {1, false, false, true}, {14, true, true, true}, {15, true, true, false}, {38, true, true, false}};
    for (const Case& c : cases) {
        // Player 0's full state, saved at the record's version.
        table->SetSaveVersion(c.version);
        manager->Players = 2;
        manager->Player = 0;
        manager->SetStoredScore(1, 77);
        ASSERT_TRUE(manager->StoreState(0, false));
        const unsigned size = manager->GetStoredSize(0);
        qotest::StoredStateWriter w;
        w.version = c.version;
        w.playerBlock.count = 2;
        w.playerBlock.slots[0].state.assign(manager->GetStoredBytes(0), manager->GetStoredBytes(0) + size);
        w.playerBlock.slots[1].score = 9;
        std::vector<unsigned char> r = w.playerBlockBytes();
        EXPECT_EQ(r.size(), (c.players ? 1u : 0u) + 1 + (c.pad ? 1 : 0) + 4 * (c.scores ? 12 : 4) + size)
            << c.version;
        DataBufferIOHandler in(r.data(), int(r.size()));
        EXPECT_TRUE(manager->SkipStoredState(in)) << c.version;
        EXPECT_EQ(in.GetPosition(), r.size()) << c.version;
        DataBufferIOHandler load(r.data(), int(r.size()));
        EXPECT_TRUE(manager->SetStoredState(load)) << c.version;
        // Before version 2 the scores are not in the record and keep their values.
        EXPECT_EQ(manager->GetStoredScore(1), c.scores ? 9u : 77u) << c.version;
        EXPECT_EQ(manager->GetStoredSize(0), size) << c.version;
        if (c.version == 14) {
            // The same bytes read as version 15 are one byte off and refused.
            table->SetSaveVersion(15);
            DataBufferIOHandler shifted(r.data(), int(r.size()));
            EXPECT_FALSE(manager->SkipStoredState(shifted));
        }
    }
    table->SetSaveVersion(GLConstants::saveVersion);
}

TEST_F(GameFlowDemoTest, AStoredTableResumesTheHotSeatGameInTheSecondPlayersTurn) {
    Start(2);
    Call(manager, "startGame", 2LL);
    board->Score = 300;
    Call(manager, "ballout", 0LL);
    Slot("balloutFinished");
    manager->Process(0.0f);
    ASSERT_EQ(manager->Player, 1);
    board->Score = 40;
    std::vector<unsigned char> bytes(4 << 20);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(table->GetStoredState(out, true));
    const unsigned length = out.GetPosition();

    // Play on, then go back to the stored moment.
    board->Score = 999;
    manager->Player = 0;
    manager->BallsLeft = 1;
    DataBufferIOHandler in(bytes.data(), int(length));
    ASSERT_TRUE(table->SetStoredState(in, true));
    EXPECT_EQ(in.GetPosition(), length);
    EXPECT_EQ(manager->Players, 2);
    EXPECT_EQ(manager->Player, 1);
    EXPECT_EQ(manager->BallsLeft, 3);
    EXPECT_EQ(board->Score, 40);
    EXPECT_EQ(manager->GetPlayerScore(0), 300);
    EXPECT_EQ(Narrow(manager->GetPlayerText()), "PLAYER 2");

    // A record whose players' block is bad is refused and the running game stays.
    std::vector<unsigned char> bad(bytes.begin(), bytes.begin() + length);
    board->Score = 41;
    const unsigned char badPlayer = 7;
    // The players' block follows the table state and the clock; find it by its header.
    bool patched = false;
    for (unsigned i = 0; i + 2 < length && !patched; ++i)
        if (bad[i] == 2 && bad[i + 1] == 1 && std::memcmp(&bad[i + 2], "\x2c\x01\0\0\0\0\0\0", 8) == 0) {
            bad[i + 1] = badPlayer;
            patched = true;
        }
    ASSERT_TRUE(patched);
    DataBufferIOHandler refused(bad.data(), int(length));
    EXPECT_FALSE(table->SetStoredState(refused, true));
    EXPECT_EQ(board->Score, 41);
    EXPECT_EQ(manager->Player, 1);
}

// The generators' words as one list: the physics scene's, the engine's, the process-wide good
// generator's and each flipper body's.
std::vector<uint32_t> GeneratorWords(GLTable& table) {
    Physics::Scene& scene = table.GetPlayTable()->physicsScene;
    const Qo::GoodRandom& engine = table.GetRandom();
    std::vector<uint32_t> words{scene.random.state, engine.z1,         engine.z2,
                                engine.z3,          engine.z4,         Qo::goodRandom.z1,
                                Qo::goodRandom.z2,  Qo::goodRandom.z3, Qo::goodRandom.z4};
    for (Physics::ResponsiveRigidBody* body : scene.responsiveBodies)
        if (auto* arm = dynamic_cast<Physics::Arm*>(body))
            words.push_back(arm->randomState);
    return words;
}

void DrawFromEveryGenerator(GLTable& table) {
    Physics::Scene& scene = table.GetPlayTable()->physicsScene;
    scene.random.step();
    table.GetRandom().getU32();
    Qo::goodRandom.getU32();
    for (Physics::ResponsiveRigidBody* body : scene.responsiveBodies)
        if (auto* arm = dynamic_cast<Physics::Arm*>(body))
            arm->nextRandom();
}

TEST_F(GameFlowDemoTest, AStoredTableBringsBackItsGeneratorsAndRefusesABadGeneratorField) {
    Start(0, true);
    Call(manager, "startGame", 1LL);
    DrawFromEveryGenerator(*table);
    std::vector<unsigned char> bytes(4 << 20);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(table->GetStoredState(out, false));
    bytes.resize(out.GetPosition());
    const std::vector<uint32_t> saved = GeneratorWords(*table);
    ASSERT_EQ(saved.size(), 11u); // two flippers

    // The field is the record's tail: tag, scene, engine ×4, good ×4, count, one word per arm.
    const size_t fieldSize = 4 * (1 + 1 + 4 + 4 + 1 + 2);
    ASSERT_GE(bytes.size(), fieldSize);
    const size_t fieldAt = bytes.size() - fieldSize;
    uint32_t tag = 0;
    std::memcpy(&tag, &bytes[fieldAt], 4);
    ASSERT_EQ(tag, GLConstants::storedGeneratorsTag);

    auto restore = [&](std::vector<unsigned char> record) {
        DrawFromEveryGenerator(*table);
        DataBufferIOHandler in(record.data(), int(record.size()));
        const bool ok = table->SetStoredState(in, false);
        return std::make_pair(ok, in.GetPosition() == record.size());
    };
    auto setWord = [&](std::vector<unsigned char>& record, int index, uint32_t value) {
        std::memcpy(&record[fieldAt + 4 * size_t(index)], &value, 4);
    };

    // The whole record: every generator goes on where the stored game was.
    auto [ok, atEnd] = restore(bytes);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(GeneratorWords(*table), saved);

    // Without the field (an older record): the table's own generators stay.
    std::vector<unsigned char> untagged(bytes.begin(), bytes.begin() + long(fieldAt));
    DrawFromEveryGenerator(*table);
    const std::vector<uint32_t> own = GeneratorWords(*table);
    DataBufferIOHandler plain(untagged.data(), int(untagged.size()));
    EXPECT_TRUE(table->SetStoredState(plain, false));
    EXPECT_EQ(plain.GetPosition(), untagged.size());
    EXPECT_EQ(GeneratorWords(*table), own);

    struct Case {
        const char* what;
        int word; // the field's word to change, -1 to cut the field
        uint32_t value;
    };
    const Case refused[] = {
        {"a flipper count that is not the table's", 10, 3},
        {"no flipper words although the table has flippers", 10, 0},
        {"an engine word below its minimum", 2, 1},
        {"the engine's fourth word below its minimum", 5, 127},
        {"a good-generator word below its minimum", 8, 15},
        {"the field cut in its flipper words", -1, 0},
    };
    for (const Case& c : refused) {
        std::vector<unsigned char> record = bytes;
        if (c.word < 0)
            record.resize(record.size() - 2);
        else
            setWord(record, c.word, c.value);
        EXPECT_FALSE(restore(record).first) << c.what;
    }
}

// ---- score texts ------------------------------------------------------------------------------------------

TEST_F(GameFlowDemoTest, DetailedFeedbackShowsInSinglePlayOnlyAndASecondSetupKeepsTheValues) {
    Start();
    manager->Spec = true;
    Call(manager, "startGame", 1LL);
    board->BestOneMinute = 5000;
    board->Score = 2500;
    manager->Process(0.0f);
    EXPECT_EQ(Narrow(manager->GetBestMinuteText()), "BEST: 5000");
    EXPECT_EQ(Narrow(manager->GetScoreSpeedText()).rfind("SPD: ", 0), 0u);
    manager->SetDetailedScoreFeedback(false);
    EXPECT_EQ(Narrow(manager->GetBestMinuteText()), "");
    EXPECT_EQ(Narrow(manager->GetScoreSpeedText()), "");

    // The second setup: cleared and rebuilt, values kept; it has no best-minute template.
    manager->Spec = true;
    Clear();
    Call(gltest::Find<ScoreDisplaySetup>(*table, "setup_b"), "setActive", 0LL);
    EXPECT_EQ(Events(), std::vector<std::string>{"setupActivated"});
    EXPECT_EQ(Narrow(manager->GetPointsText()), "2,500");
    EXPECT_EQ(Narrow(manager->GetBallText()), "BALL 1");
    EXPECT_EQ(manager->GetBestMinuteText().GetLength(), 0);
    manager->Process(0.0f);
    EXPECT_EQ(Narrow(manager->GetScoreSpeedText()).rfind("SPD: ", 0), 0u);
}

TEST_F(GameFlowDemoTest, HotSeatNeverShowsDetailedFeedback) {
    Start(2);
    manager->Spec = true;
    Call(manager, "startGame", 2LL);
    manager->Process(0.0f);
    EXPECT_EQ(manager->GetScoreSpeedText().GetLength(), 0);
    EXPECT_EQ(manager->GetBestMinuteText().GetLength(), 0);
    EXPECT_EQ(Narrow(manager->GetPlayerText()), "PLAYER 1");
}

TEST_F(GameFlowDemoTest, ScoreTextsFollowTheTablesLocalisationFlag) {
    Start(2);
    manager->Spec = true;
    Call(manager, "startGame", 2LL);
    // The device speaks German: the table's flag (on at creation) decides.
    host.localizationEnabled = true;
    struct Case {
        bool flag;
        const char* player;
        const char* ball;
    };
    const Case cases[] = {{true, "SPIELER 2", "KUGEL 1"}, {false, "PLAYER 2", "BALL 1"}};
    for (const Case& c : cases) {
        table->SetLocalizedTexts(c.flag);
        manager->SelectPlayer(1);
        EXPECT_EQ(Narrow(manager->GetPlayerText()), c.player) << c.flag;
        EXPECT_EQ(Narrow(manager->GetBallText()), c.ball) << c.flag;
    }
    // A device without localisation reads English also with the flag on.
    host.localizationEnabled = false;
    table->SetLocalizedTexts(true);
    manager->SelectPlayer(1);
    EXPECT_EQ(Narrow(manager->GetPlayerText()), "PLAYER 2");
}

TEST_F(GameFlowDemoTest, DetailedFeedbackTextsAreLocalisedWithTheFlag) {
    Start();
    manager->Spec = true;
    Call(manager, "startGame", 1LL);
    board->BestOneMinute = 5000;
    host.localizationEnabled = true;
    table->SetLocalizedTexts(true);
    manager->Process(0.0f);
    EXPECT_EQ(Narrow(manager->GetBestMinuteText()), "REKORD: 5000");
    EXPECT_EQ(Narrow(manager->GetScoreSpeedText()).rfind("TEMPO: ", 0), 0u);
    table->SetLocalizedTexts(false);
    manager->Process(0.0f);
    EXPECT_EQ(Narrow(manager->GetBestMinuteText()), "BEST: 5000");
    EXPECT_EQ(Narrow(manager->GetScoreSpeedText()).rfind("SPD: ", 0), 0u);
}

// ---- whole games on the physics table ------------------------------------------------------------------

// One frame of a whole game as the test sees it: the balls, the score, the game state, the
// texts and what the probes heard during the frame.
struct GameFrame {
    std::vector<float> balls;
    long long score = 0;
    int player = 0, ballsLeft = 0;
    bool run = false;
    std::string points, ball, playerText;
    std::vector<std::string> events;
    bool operator==(const GameFrame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const GameFrame& f) {
    out << "score " << f.score << " player " << f.player << " left " << f.ballsLeft << " run " << f.run
        << " '" << f.points << "' '" << f.ball << "' '" << f.playerText << "' balls";
    for (float v : f.balls)
        out << ' ' << v;
    for (const std::string& e : f.events)
        out << " [" << e << ']';
    return out;
}

class WholeGameDemoTest : public GameFlowDemoTest {
protected:
    static constexpr int shotEvery = 60;

    // A fresh demo table with flippers, the game started and the balls at their places; the
    // logic answers the ball-out and game-over sequences at once.
    void Begin(int players) {
        Qo::goodRandom = seed;
        runner.reset();
        table.reset();
        Start(players >= 2 ? 2 : 0, true);
        Answer();
        // The first frame starts the game; the logic answers inside the start signal.
        gltest::Find<gltest::HarnessProbe>(*table, "game_StartStartGameGame")->reactions["void"] =
            [this, players](gltest::HarnessProbe&, const void*) {
                Call(manager, "startGame", (long long)players);
            };
        const float at[3][3] = {{-0.2f, 0.0135f, 0.0f}, {-0.2f, 0.0135f, -0.45f}, {-0.15f, 0.0135f, -0.45f}};
        for (int i = 0; i < 3; ++i)
            Place(i, at[i][0], at[i][2], 0.0f);
        // Balls 1 and 2 wait outside the playfield; the logic's state says so.
        for (int i = 1; i < 3; ++i)
            dynamic_cast<GLBall*>(table->GetBall(i))->BallCaptured(true);
        ASSERT_EQ(table->GetBallMask(), 1u);
        Clear();
    }
    // The drain and game-over answers of the logic, on the probes of the table in use.
    void Answer() {
        gltest::Find<gltest::HarnessProbe>(*table, "game_startBallOutGame")->reactions["void"] =
            [this](gltest::HarnessProbe&, const void*) { Slot("balloutFinished"); };
        gltest::Find<gltest::HarnessProbe>(*table, "game_prepareGameOver")->reactions["void"] =
            [this](gltest::HarnessProbe&, const void*) { Slot("gameOverPrepared"); };
    }
    void Place(int index, float x, float z, float vz) {
        Physics::Ball* b = Sim(index);
        ASSERT_TRUE(b);
        b->position = Qo::Point3_float(x, 0.0135f, z);
        b->velocity = Qo::Vector3_float(0, 0, vz);
        b->angularVelocity = Qo::Vector3_float();
    }
    // The player's script, by frame: every shotEvery frames ball 0 rolls from between the
    // flippers into the drain, and 30 frames later it is taken out of the drain; points come
    // at a steady rate while a game runs.
    GameFrame Step(int f) {
        if (f % shotEvery == 5)
            Place(0, 0.0f, 0.455f, 0.3f);
        else if (f % shotEvery == 35)
            Place(0, -0.2f, 0.0f, 0.0f);
        if (manager->Run && f % 3 == 0)
            board->Score += 25;
        Frame();
        GameFrame out;
        for (int i = 0; i < 3; ++i) {
            const Physics::Ball* b = Sim(i);
            out.balls.insert(out.balls.end(), {b->position.x, b->position.y, b->position.z});
        }
        out.score = board->Score;
        out.player = manager->Player;
        out.ballsLeft = manager->BallsLeft;
        out.run = manager->Run;
        out.points = Narrow(manager->GetPointsText());
        out.ball = Narrow(manager->GetBallText());
        out.playerText = Narrow(manager->GetPlayerText());
        // The game's probes, the outlets' and the hidden balls'.
        for (const std::string& line : gltest::HarnessProbe::LogLines()) {
            const size_t dot = line.find('.');
            std::string name = line.substr(0, dot);
            if (name.rfind("game_", 0) == 0)
                name = name.substr(5);
            else if (name.rfind("out_", 0) == 0 && name.size() > 6 &&
                     name.substr(name.size() - 6) == "_fired")
                name = name.substr(0, name.size() - 6);
            else if (name != "hide")
                continue;
            const bool isVoid = line.compare(dot + 1, 4, "void") == 0;
            out.events.push_back(isVoid ? name : name + line.substr(line.find('=')));
        }
        Clear();
        return out;
    }
    std::vector<unsigned char> Save() {
        std::vector<unsigned char> bytes(4 << 20);
        DataBufferIOHandler out(bytes.data(), int(bytes.size()));
        EXPECT_TRUE(table->GetStoredState(out, true));
        bytes.resize(out.GetPosition());
        return bytes;
    }
    // A fresh demo table that loads the record; it plays on without the resume countdown.
    void Load(const std::vector<unsigned char>& bytes, int players) {
        Qo::goodRandom = Qo::GoodRandom();
        runner.reset();
        table.reset();
        Start(players >= 2 ? 2 : 0, true);
        Answer();
        DataBufferIOHandler in(const_cast<unsigned char*>(bytes.data()), int(bytes.size()));
        ASSERT_TRUE(table->SetStoredState(in, true));
        table->GetPlayTable()->countdown = -1;
        Clear();
    }

    Qo::GoodRandom seed = Qo::goodRandom;
};

TEST_F(WholeGameDemoTest, OnePlayerPlaysThreeRealDrainsToTheGameEnd) {
    Begin(1);
    std::vector<GameFrame> frames;
    for (int f = 0; f < 3 * shotEvery + 20 && manager->Run; ++f)
        frames.push_back(Step(f));
    // Each drain: the drain sensor names the ball, the ball is hidden, the outlets fire by
    // priority, the ball-out sequence runs; the next frame selects the player for the next
    // ball. The last one ends the game in its own frame.
    const std::vector<std::string> drain = {
        "hide=0", "ballsLeftOnThePlayfield=0", "out_10", "out_5", "out_wrap", "out_neg", "startBallOutGame"};
    std::vector<std::string> expected = {"StartStartGameGame", "playerSelected=0"};
    for (int ball = 1; ball <= 3; ++ball) {
        expected.insert(expected.end(), drain.begin(), drain.end());
        expected.push_back(ball < 3 ? "playerSelected=0" : "prepareGameOver");
    }
    expected.push_back("gameOver");
    std::vector<std::string> heard;
    std::vector<std::string> balls;
    size_t firstDrain = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const GameFrame& frame = frames[i];
        if (!firstDrain && std::count(frame.events.begin(), frame.events.end(), "startBallOutGame"))
            firstDrain = i;
        heard.insert(heard.end(), frame.events.begin(), frame.events.end());
        if (balls.empty() || balls.back() != frame.ball)
            balls.push_back(frame.ball);
    }
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(balls, (std::vector<std::string>{"BALL 1", "BALL 2", "BALL 3"}));
    ASSERT_GT(firstDrain, 0u);
    EXPECT_EQ(frames[firstDrain - 1].ball, "BALL 1");
    EXPECT_FALSE(manager->Run);
    EXPECT_TRUE(table->IsGameOver());
    ASSERT_EQ(ends.singles.size(), 1u);
    EXPECT_EQ(ends.singles[0][0], board->Score);
    // The finished game stays finished.
    for (int f = 0; f < 5; ++f)
        Frame();
    EXPECT_FALSE(manager->Run);
}

TEST_F(WholeGameDemoTest, AGameSavedAndLoadedMidwayPlaysOnFrameByFrameLikeTheUninterruptedOne) {
    struct Case {
        int players;
        int saveAt; // a frame of the second ball of one player, or of player 2's first turn
        int frames;
    };
    for (const Case& c :
         {Case{1, shotEvery + 20, 3 * shotEvery + 10}, Case{2, shotEvery - 20, 6 * shotEvery + 10}}) {
        SCOPED_TRACE(c.players);
        Begin(c.players);
        std::vector<GameFrame> straight;
        for (int f = 0; f < c.frames; ++f)
            straight.push_back(Step(f));
        ASSERT_FALSE(manager->Run) << "the game ends within the frames";
        if (c.players == 2) {
            // Six turns: five passes, each told to the logic after the player's state loaded.
            int loaded = 0;
            for (const GameFrame& frame : straight)
                loaded += int(std::count(frame.events.begin(), frame.events.end(), "loaded"));
            EXPECT_EQ(loaded, 5);
            ASSERT_EQ(ends.hotseat.size(), 1u);
            EXPECT_EQ(ends.hotseat[0][0].first, 2);
            EXPECT_EQ(ends.hotseat[0][0].second, (unsigned long long)straight.back().score);
            ends.hotseat.clear();
        }

        // A run that saves midway and plays on, and one that goes on in a fresh table.
        Begin(c.players);
        std::vector<unsigned char> record;
        for (int f = 0; f < c.frames; ++f) {
            if (f == c.saveAt) {
                if (c.players == 2)
                    ASSERT_EQ(manager->Player, 1);
                record = Save();
            }
            EXPECT_EQ(Step(f), straight[size_t(f)]) << "saving run, frame " << f;
        }
        Load(record, c.players);
        for (int f = c.saveAt; f < c.frames; ++f)
            ASSERT_EQ(Step(f), straight[size_t(f)]) << "loaded run, frame " << f;
    }
}

// ---- the dot-matrix frames of a game ----------------------------------------------------------------

class GameFramesDemoTest : public WholeGameDemoTest {
protected:
    // The display as the last frame left it, against its golden frame.
    ::testing::AssertionResult Shows(const std::string& name) {
        DotMatrix* dm = table->GetDotMatrix();
        if (!dm || !dm->GetDevice())
            return ::testing::AssertionFailure() << "the table has no display device";
        return qotest::DotBuffer::expectFrame(dm->GetDevice()->presentBuffer, QO_MOK_GOLDENS, name);
    }
    // Ends the current ball; the logic answers at once, the next frame goes on.
    void Drain() {
        Call(manager, "ballout", 0LL);
        Frame();
    }
};

TEST_F(GameFramesDemoTest, OnePlayersFramesShowScoreBallAndDetailedFeedback) {
    Begin(1);
    // Here the logic's start button begins the game, not its answer to the start signal: the
    // frame after it shows what the start built, with no points yet.
    gltest::Find<gltest::HarnessProbe>(*table, "game_StartStartGameGame")->reactions.erase("void");
    manager->Spec = true;
    Frame();
    Call(manager, "startGame", 1LL);
    board->BestOneMinute = 5000;
    Frame();
    ASSERT_TRUE(manager->Run);
    EXPECT_TRUE(Shows("game_ball1"));
    board->Score = 1000;
    Drain();
    Frame();
    ASSERT_EQ(Narrow(manager->GetBallText()), "BALL 2");
    EXPECT_EQ(Narrow(manager->GetBestMinuteText()), "BEST: 5000");
    EXPECT_TRUE(Shows("game_ball2_1000")) << Narrow(manager->GetScoreSpeedText());
    // Switched off: the feedback is blank on the next frame, the rest stays.
    manager->SetDetailedScoreFeedback(false);
    Frame();
    EXPECT_TRUE(Shows("game_feedback_off"));
    // The second setup: its own places, the same values, a score speed but no best minute.
    manager->Spec = true;
    Call(gltest::Find<ScoreDisplaySetup>(*table, "setup_b"), "setActive", 0LL);
    Frame();
    Frame();
    EXPECT_TRUE(Shows("game_setup_b")) << Narrow(manager->GetScoreSpeedText());
}

TEST_F(GameFramesDemoTest, HotSeatFramesShowThePlayerInTheDevicesLanguageWithTheFlag) {
    Begin(2);
    manager->Spec = true;
    Frame();
    Frame();
    ASSERT_EQ(manager->Players, 2);
    EXPECT_TRUE(Shows("game_player1"));
    board->Score = 700;
    Drain();
    ASSERT_EQ(manager->Player, 1);
    board->Score = 250;
    Frame();
    Frame();
    // The second player with his own score; no detailed feedback in hot seat.
    EXPECT_TRUE(Shows("game_player2"));
    host.localizationEnabled = true;
    table->SetLocalizedTexts(true);
    manager->SelectPlayer(1);
    Frame();
    EXPECT_TRUE(Shows("game_player2_german"));
    table->SetLocalizedTexts(false);
    manager->SelectPlayer(1);
    Frame();
    EXPECT_TRUE(Shows("game_player2"));
}

} // namespace
} // namespace moktest
