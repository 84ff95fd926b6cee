// The logic host over the demo table: its logic found in the demo package, its model loaded
// through the real Table, frames run through the PlayTable.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/HostDoubles.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "PlatformLib/Process.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace moktest {
namespace {

constexpr float dt = 1.0f / 60;

// The GUI's graphics path is the demo's GUI package.
using qotest::DemoGui;

// Loads the demo through the real table for each test. A test keeps its DemoTableHost as a local,
// so it is gone before TearDown and before the table and doubles its steps refer to.
class DemoHostTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
    }
    void TearDown() override {
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }
    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    Doubles doubles;
    // Comes after the doubles in the class and is therefore destroyed before them, since it was
    // built with a pointer to them.
    std::unique_ptr<GLTable> table;

    // Loads the demo with the host's logic and returns the host (kept by the caller).
    void Start(qotest::DemoTableHost& demo) {
        // The steps reach the table and the doubles through the fixture and run later, when the
        // demo host starts or stops.
        demo.steps.create = [&](TableInfo& info) {
            table = std::make_unique<GLTable>(&info, 0, MOKTweaks(), int(info.diridVersion),
                                              int(info.debugVersion), info.version, &doubles);
            // Gives ticker tN the queue N before the table is initialized, so each name in the log
            // tells which queue ran.
            for (int q = 0; q < 9; ++q)
                if (auto* t = gltest::Find<gltest::HarnessTicker>(*table, "t" + std::to_string(q)))
                    t->queue = q;
            table->AddToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
            return true;
        };
        demo.steps.initialize = [&] {
            table->Initialize();
            // Enabled only after Initialize. The result is used without a null check, so the demo
            // logic must contain all of t0 to t8.
            for (int q = 0; q < 9; ++q)
                gltest::Find<gltest::HarnessTicker>(*table, "t" + std::to_string(q))->EnableProcess();
            return true;
        };
        demo.steps.teardown = [&] {
            // The table may not exist if the start failed early. Shutdown has to run while the
            // object is still alive, so it comes before the reset.
            if (table) {
                table->Shutdown();
                table.reset();
            }
        };
        ASSERT_TRUE(demo.start()) << demo.error();
    }
};

TEST_F(DemoHostTest, TheDemoLogicRunsItsQueuesOnTheRealTableFrames) {
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "host"});
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    gltest::HarnessTicker::Log().clear();
    Start(runner);
    ASSERT_TRUE(table);
    EXPECT_EQ(std::string(table->GetName().GetText(), size_t(table->GetName().GetLength())), "Table");
    ASSERT_NE(table->physicsDescriptor, nullptr);
    EXPECT_FLOAT_EQ(table->GetPlayTable()->physicsSlice, 0.0012f);
    EXPECT_EQ(doubles.dmd.device, &table->GetPlayTable()->dotMatrixDevice);

    // Cleared a second time so that the log holds exactly one frame.
    gltest::HarnessTicker::Log().clear();
    table->Process(dt);
    EXPECT_EQ(table->GetFrameCount(), 1);
    // The queues do not run in number order: 5, 7, 6, 4, 0, 2, 3. The tickers of queues 1 and 8 do
    // not run in this frame.
    EXPECT_EQ(gltest::HarnessTicker::Log(),
              (std::vector<std::string>{"t5", "t7", "t6", "t4", "t0", "t2", "t3"}));
    EXPECT_FLOAT_EQ(table->GetTime(), dt);

    // Paused by the pause menu: no logic step, one commit.
    PlayTableSeams seams;
    seams.gui.paused = true;
    sTableNodeBase* node = userProfile.tableNodeAlt(table->GetTableInfo()->contextId);
    // Emptied first, so that a state found here afterwards must have been stored by the paused
    // frames.
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    gltest::HarnessTicker::Log().clear();
    table->Process(dt);
    table->Process(dt);
    EXPECT_TRUE(gltest::HarnessTicker::Log().empty());
    // Still 1 after two more calls, so paused frames are not counted.
    EXPECT_EQ(table->GetFrameCount(), 1);
    EXPECT_TRUE(node->savedState);
    EXPECT_TRUE(table->GetPlayTable()->freeze);
}

TEST_F(DemoHostTest, AnEarnedAchievementPlaysItsTrophyAndHoldsTheTableUntilItEnds) {
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "host"});
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    PlayTableSeams seams;
    PlayTable* play = table->GetPlayTable();
    ASSERT_EQ(play->trophyNodes.getCount(), 2);
    // Maps the table's achievement 1 to the system's number 41, the number that must arrive at the
    // online double.
    play->tableInfo->systemAchievements[1] = 41;
    gameType = 0;
    play->gameBegin_(true);
    play->achievementEarned(1);
    EXPECT_EQ(seams.online.unlocked, (std::vector<int>{41}));
    EXPECT_EQ(seams.gui.sounds, (std::vector<std::string>{"trophy"}));
    EXPECT_EQ(play->playingTrophy, 1);
    // The nodes follow the achievement's index: only node 1 is shown while trophy 1 plays.
    EXPECT_FALSE(play->trophyNodes[0]->visible);
    EXPECT_TRUE(play->trophyNodes[1]->visible);
    // A second one waits for nobody: ignored while the first plays.
    play->tableInfo->systemAchievements[0] = 40;
    play->playAchievementAnimation(0);
    EXPECT_EQ(play->playingTrophy, 1);

    int held = 0;
    // Runs until the animation has ended by itself. The cap of 600 frames, 10 seconds at this
    // step, keeps a trophy that never ends from hanging the test.
    while (play->playingTrophy >= 0 && held < 600) {
        // False means that the physics was held in this frame. It turns true again in the first
        // call after the trophy has ended.
        EXPECT_FALSE(play->process(dt, 1.0f));
        ++held;
    }
    EXPECT_GT(held, 1);
    EXPECT_EQ(play->playingTrophy, -1);
    EXPECT_FALSE(play->trophyNodes[1]->visible);
    EXPECT_TRUE(play->process(dt, 1.0f));
    // Still one sound, so the request for achievement 0 was dropped and not played late.
    EXPECT_EQ(seams.gui.sounds.size(), 1u);
}

TEST_F(DemoHostTest, TheBinaryLogicIsReadWhenBothFormsAreThere) {
    qotest::DemoTable demo;
    // The two flags ask for the script form and the binary form, in that order. Both are written
    // here, and the .bgl ending below shows which one was read.
    demo.logic = qotest::demoLogic({"physics", "host"}, true, true);
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    Qo::String file = table->GetGLFileName();
    EXPECT_TRUE(Qo::PureString(file.getText(), file.getLength()).endsWith(Qo::PureString("skeleton.bgl")));
    EXPECT_NE(gltest::FindKey(*table, "t4"), nullptr);
}

// The host's frame is the product's: the logic host's PreProcess, the played table's own step
// (here its resume countdown, which holds the physics until it has run out), PostProcess with
// whether the physics ran.
TEST_F(DemoHostTest, TheHostRunsTheProductFramesStepsInTheProductsOrder) {
    qotest::DemoTable demo;
    demo.logic = qotest::demoLogic({"physics", "host"});
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    PlayTable* play = table->GetPlayTable();
    ASSERT_NE(play, nullptr);
    // Lets the runner's own frame() step the played table between the two logic hooks replaced
    // below.
    runner.table = play;
    std::vector<std::string> steps;
    // The replaced hooks note the call and still pass it on, so the logic runs as it would without
    // the recording.
    runner.logicBefore = [&](float step) {
        steps.push_back("pre");
        table->PreProcess(step);
    };
    runner.logicAfter = [&](float step, bool ran) {
        steps.push_back(ran ? "post, ran" : "post, held");
        table->PostProcess(step, ran);
    };
    // The countdown runs to -1, not to 0, so a start of 2 holds three frames and the fourth is the
    // first to run the physics.
    play->countdown = 2;
    std::vector<bool> ran;
    for (int i = 0; i < 4; ++i)
        ran.push_back(runner.frame());
    // PostProcess is called in held frames as well and is told so, as the list of steps below
    // shows.
    EXPECT_EQ(ran, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(play->countdown, -1);
    EXPECT_EQ(steps, (std::vector<std::string>{"pre", "post, held", "pre", "post, held", "pre", "post, held",
                                               "pre", "post, ran"}));
}

TEST_F(DemoHostTest, AStoredGameMidPlayRestoresAndContinuesBitIdentically) {
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "host"});
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    PlayTableSeams seams;
    PlayTable* play = table->GetPlayTable();
    // Runs the three parts of a frame by hand, passing on to PostProcess whether the physics ran.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            table->PreProcess(dt);
            const bool ran = play->process(dt, 1.0f);
            table->PostProcess(dt, ran);
        }
    };
    using Bytes = std::vector<uint8_t>;
    // Writes into a buffer of 1 MiB and cuts it to the bytes really written. Without the cut the
    // comparisons would include the unused rest.
    auto store = [&](bool hash) {
        Bytes b(1 << 20);
        DataBufferIOHandler h(b.data(), int(b.size()));
        EXPECT_TRUE(table->GetStoredState(h, hash));
        b.resize(h.GetPosition());
        return b;
    };
    // Takes the bytes by value because the handler needs a writable buffer. The caller's record
    // stays unchanged and can be restored twice.
    auto restore = [&](Bytes b, bool hash) {
        DataBufferIOHandler h(b.data(), int(b.size()));
        return table->SetStoredState(h, hash);
    };
    table->GameBegin();
    frames(30);
    // The second pass goes on from where the first one ended, so it tests the hashed form on a
    // later state of the game.
    for (bool hash : {false, true}) {
        const Bytes mid = store(hash);
        ASSERT_TRUE(restore(mid, hash));
        EXPECT_EQ(play->countdown, PlayTable::resumeFrames);
        EXPECT_TRUE(table->IsStarted());
        // Storing again right after the restore must give the same bytes, even though the
        // countdown was just set. This catches a field that is written but not read back.
        EXPECT_EQ(store(hash), mid);
        // Past the countdown, two continuations from the same record agree to the byte.
        play->countdown = -1;
        frames(20);
        const Bytes first = store(hash);
        // Goes back to the same record, so the second run of 20 frames differs from the first in
        // nothing but having been restored once more.
        ASSERT_TRUE(restore(mid, hash));
        play->countdown = -1;
        frames(20);
        EXPECT_EQ(store(hash), first);
    }
}

// The binary file names objects by index: the host's own objects must not shift the file's
// numbering, so each reference lands where the script form's name puts it.
class DemoHostForms : public DemoHostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoHostForms, ReferencesReachTheObjectsTheirNamesGive) {
    const bool binary = GetParam();
    qotest::DemoTable demo;
    // Writes just one of the two forms, so the table has no other file to fall back on.
    demo.logic = qotest::demoLogic({"physics", "host", "dmd_messages"}, !binary, binary);
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    Qo::String file = table->GetGLFileName();
    EXPECT_EQ(Qo::PureString(file.getText(), file.getLength()).endsWith(Qo::PureString("skeleton.bgl")),
              binary);
    auto* physics = gltest::Find<TablePyhicsDescriptor>(*table, "table_physics");
    auto* glass = gltest::Find<MaterialPhysicsDescriptor>(*table, "mat_glass");
    auto* jackpot = gltest::Find<Message>(*table, "dmd_jackpot");
    auto* title = gltest::Find<Message>(*table, "dmd_title");
    auto* blink = gltest::Find<DotmatrixAnimation>(*table, "dmd_blink");
    ASSERT_TRUE(physics && glass && jackpot && title && blink);
    // Pairs each pointer the loaded object holds with the name it should lead to. The cases cover
    // materials, a sound, fonts and a subtitle, spread over objects from two fragments.
    const struct {
        GLTarget* got;
        const char* key;
    } references[] = {
        {physics->GetMaterial(0), "mat_plastic"},      {physics->GetMaterial(3), "mat_glass"},
        {*glass->GetContactSound_A(), "bumper_sound"}, {*jackpot->Getfont(), "dmd_font"},
        {*title->Getfont(), "dmd_menu_font"},          {*blink->Getsubtitle(), "dmd_title"},
    };
    for (const auto& r : references) {
        // Checked first because a missing object and an unset reference would both be null and
        // compare as equal.
        ASSERT_NE(gltest::FindKey(*table, r.key), nullptr) << r.key;
        EXPECT_EQ(r.got, gltest::FindKey(*table, r.key)) << r.key;
    }
    // The host's display object is still its own, found by name.
    EXPECT_NE(table->GetDotMatrix(), nullptr);
}

// The score log written in braces reads alike from the script and the binary file: the
// entries it prints.
TEST_P(DemoHostForms, AScoreListInBracesReadsItsEntries) {
    const bool binary = GetParam();
    qotest::DemoTable demo;
    demo.logic = qotest::demoLogic({"physics", "host", "scoring"}, !binary, binary);
    // Changes the logic before the demo is written, so the same text goes through whichever form
    // is being tested.
    demo.logic.shape = [](qotest::DemoLogic& logic) {
        // Each inner pair is score:value, so the first entry reads as score 1500 and value 12.25.
        logic.text("board", "ScoreList", "{{1500:12.250}, {250:20.000}}");
    };
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    auto* board = gltest::Find<ScoreBoard>(*table, "board");
    ASSERT_NE(board, nullptr);
    const Qo::DynamicArray<ScoreboardEntry>& list = board->GetScoreList();
    // Stops the test here if the count is wrong, before the entries are indexed.
    ASSERT_EQ(list.count, 2) << binary;
    EXPECT_EQ(list[0].score, 1500);
    // 12.25 and 20 have exact float values, so a plain comparison is enough.
    EXPECT_EQ(list[0].value, 12.25f);
    EXPECT_EQ(list[1].score, 250);
    EXPECT_EQ(list[1].value, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Logic, DemoHostForms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the cases by form in the test output, where the default would
                             // be their index.
                             return info.param ? "Binary" : "Script";
                         });

} // namespace
} // namespace moktest
