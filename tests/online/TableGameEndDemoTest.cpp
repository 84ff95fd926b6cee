// The game end on the demo table under the table flow object, as the program wires its
// telemetry: the end event is raised while the game is already stopped but before the
// game-over bookkeeping, the content progress after it; an achievement during play is the
// table's, after game over the game's.

#include "AnalyticsFixture.h"

#include "demo/DemoTableHost.h"
#include "mok/TableFlowSteps.h"

#include "Events/TelemetrySeams.h"
#include "KEL_GUI/Events/TableEvents.h"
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

} // namespace
} // namespace onlinetest
