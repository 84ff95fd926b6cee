// The game end on the demo table under the table flow object, as the program wires its
// telemetry: the end event is raised while the game is already stopped but before the
// game-over bookkeeping, the content progress after it; an achievement during play is the
// table's, after game over the game's. Passing the player's own best raises the own-highscore
// event once, with its congratulation in the notice window.

#include "AnalyticsFixture.h"

#include "demo/DemoTableHost.h"
#include "mok/TableFlowSteps.h"

#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Events/TelemetrySeams.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "Network/Competitions.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace onlinetest {
namespace {

class TableGameEndDemo : public testing::Test {
protected:
    void SetUp() override {
        host = moktest::GameTableUnderFlow(flow);
        ASSERT_TRUE(host->start()) << host->error();
        // The host put back the seams it found: the game's telemetry seam from here on.
        Seams::current.telemetry = &gameTelemetrySeam();
    }
    void TearDown() override { host.reset(); }

    PlayTable& play() { return *flow->GetTable()->GetPlayTable(); }

    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
};

TEST_F(TableGameEndDemo, TheEndEventComesBeforeGameOverAndTheContentProgressAfterIt) {
    ASSERT_EQ(GameFlowObject_Table::m_Instance, flow);
    // Each event as it is raised: which one, whether it says the game ended, whether the
    // table is over.
    struct Seen {
        char event;
        bool ended;
        bool over;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> order;
    Heard end(cVudavivSingleGameEndEvent::s_ClassRTI), progress(cVudavivContentProgressEvent::s_ClassRTI),
        table(cVudavivAchievementTableEvent::s_ClassRTI), game(cVudavivAchievementGameEvent::s_ClassRTI);
    long long endScore = -1;
    end.look = [&](void* object) {
        auto* e = static_cast<cVudavivSingleGameEndEvent*>(object);
        endScore = e->m_Score;
        order.push_back({'E', e->GetGameEnded(), flow->GetTable()->IsGameOver()});
    };
    progress.look = [&](void* object) {
        order.push_back({'P', static_cast<cVudavivContentProgressEvent*>(object)->GetGameEnded(),
                         flow->GetTable()->IsGameOver()});
    };

    play().gameBegin_(true);
    ASSERT_FALSE(flow->GetTable()->IsGameOver());
    EXPECT_FALSE(cVudavivPauseGameEvent().GetGameEnded());
    cVudavivAchievementEventBase::Trigger(11);
    EXPECT_EQ(table.events.size(), 1u) << "during play: the table's";
    EXPECT_TRUE(game.events.empty());

    play().gameEnd(4200, 300, 70, 0);
    EXPECT_TRUE(order == (std::vector<Seen>{{'E', true, false}, {'P', true, true}}));
    EXPECT_EQ(endScore, 4200);

    cVudavivAchievementEventBase::Trigger(12);
    EXPECT_EQ(game.events.size(), 1u) << "after game over: the game's";
    EXPECT_EQ(table.events.size(), 1u);
}

// The pause menu's notice window, always ready, keeping what it is given.
struct NoticeWindow : Seams::GuiFrame {
    std::vector<std::string> notices;
    bool notifyWindowReady() override { return true; }
    void setNotify(const Qo::PureUcs2& text) override {
        std::string line;
        for (int i = 0; i < text.getLength(); ++i)
            line += char(text.getUnits()[i]);
        notices.push_back(line);
    }
};

TEST_F(TableGameEndDemo, PassingTheOwnBestRaisesTheOwnHighscoreEventOnce) {
    NoticeWindow window;
    Seams::GuiFrame* previous = Seams::current.guiFrame;
    Seams::current.guiFrame = &window;
    ASSERT_NE(play().tableInfo, nullptr);
    sTableNodeBase* node = userProfile.tableNode(play().tableInfo->contextId);
    ASSERT_NE(node, nullptr);
    const long long savedBest = node->bestScore;
    node->bestScore = 1000;
    delete play().competitionHandler;
    auto* competitions = new CompetitionHandler;
    play().competitionHandler = competitions;
    competitions->setTableInfo(play().tableInfo);
    Heard beat(cBeatOwnHighscoreEvent::s_ClassRTI);

    play().gameBegin_(true);
    auto frame = [&](long long score) {
        play().score = (unsigned long long)score;
        competitions->Update(score);
        play().SetCompetitionInfo();
    };
    frame(950);
    EXPECT_EQ(window.notices,
              (std::vector<std::string>{"CH_ATTEMPT_OWN_ALLTIME_0\nCH_ATTEMPT_OWN_ALLTIME_1"}))
        << "no string table here: the keys";
    EXPECT_TRUE(beat.events.empty());
    frame(1001);
    frame(1002);
    frame(5000);
    EXPECT_EQ(beat.events.size(), 1u) << "once per game";
    EXPECT_EQ(window.notices.back(), "CH_CONG_OWN_ALLTIME_0\nCH_CONG_OWN_ALLTIME_1");

    play().gameEnd(5000, 300, 70, 0);
    node->bestScore = savedBest;
    Seams::current.guiFrame = previous;
}

} // namespace
} // namespace onlinetest
