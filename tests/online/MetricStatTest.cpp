// The frame statistics on injected frame times: the rate bands, report windows of the
// frame-rate module (full, flushed, disabled, changed by the server), the play mark's chunks
// into the "PlayMark" state (pending before the service's start-up) and a step without
// allocation.

#include "SchemaFixture.h"

#include "Events/MetricStat.h"
#include "Events/SessionEvents.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace onlinetest {
namespace {

using namespace PlatformLib;
using namespace PlatformLib::GameServerTelemetryParameters;
using namespace PlatformLib::GameServerTelemetryStates;

// A configuration pass of the server giving the parameter a value.
void serverSets(GameServerParameter<float>& parameter, const char* value) {
    static int generation = 5000;
    parameter.InitializeCache(Qo::PureString(value), ++generation);
}

struct Reports {
    std::vector<cFPSStatEvent> events;
    Reports() {
        cFPSStatEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Reports, &Reports::On>(*this));
    }
    ~Reports() { cFPSStatEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void On(cObjectPtr p) { events.push_back(*static_cast<cFPSStatEvent*>(p.object)); }
};

// The schema's window parameters, both back at their defaults after.
// The play-mark window is out of reach unless a test sets it.
class MetricStatTest : public testing::Test {
protected:
    void SetUp() override {
        previousLookup = SetMetricWindowLookup(&schemaWindow);
        // The play mark stays out of the frame-rate tests: its state is the process's.
        serverSets(ParameterPlayMark_report_window_length(), "1000000");
    }
    void TearDown() override {
        serverSets(ParameterFPS_report_window_length(), "3600");
        serverSets(ParameterPlayMark_report_window_length(), "60");
        SetMetricWindowLookup(previousLookup);
    }
    // The schema's own parameters, without a service: a service made and let go here would
    // leave its saved values to the suite's later services.
    static GameServerParameter<float>* schemaWindow(const Qo::PureString& name) {
        if (name == Qo::PureString("FPS_report_window_length"))
            return &ParameterFPS_report_window_length();
        if (name == Qo::PureString("PlayMark_report_window_length"))
            return &ParameterPlayMark_report_window_length();
        return nullptr;
    }
    MetricWindowLookup previousLookup = nullptr;
    void run(cMetricStat& stat, float fps, int frames) {
        for (int i = 0; i < frames; ++i)
            stat.OnUpdate(1.0f / fps);
    }
};

TEST_F(MetricStatTest, ARateCountsInTheHighestBandItReaches) {
    const std::pair<float, int> cases[] = {{59.9f, 5},  {75.0f, 6}, {30.0f, 3}, {60.0f, 6},
                                           {29.99f, 2}, {0.5f, 0},  {10.0f, 1}};
    for (const auto& [rate, band] : cases) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(cFPSStatModule::BandOf(rate), band);
    }
}

TEST_F(MetricStatTest, ASteadyRateOverTheDefaultWindowGivesOneReportInItsBand) {
    Reports reports;
    cMetricStat stat;
    run(stat, 45.0f, 3600 * 45 - 45 * 20);
    EXPECT_TRUE(reports.events.empty());
    run(stat, 45.0f, 45 * 40);
    ASSERT_EQ(reports.events.size(), 1u);
    const cFPSStatEvent& e = reports.events[0];
    EXPECT_EQ(e.m_Window, 3600.0f);
    EXPECT_NEAR(e.m_AverageFPS, 45.0f, 0.01f);
    int64_t total = 0;
    for (int i = 0; i < cFPSStatEvent::BandCount; ++i)
        total += e.m_Frames[i];
    EXPECT_EQ(e.m_Frames[4], total);
    EXPECT_NEAR(double(total), 3600.0 * 45.0, 45.0 * 10);
}

TEST_F(MetricStatTest, AFlushReportsThePartialWindowThenAFullOneFollows) {
    serverSets(ParameterFPS_report_window_length(), "100");
    Reports reports;
    cMetricStat stat;
    run(stat, 64.0f, 640);
    stat.OnFlush();
    stat.OnUpdate(1.0f / 32.0f);
    ASSERT_EQ(reports.events.size(), 1u);
    EXPECT_EQ(reports.events[0].m_Frames[6], 640);
    EXPECT_EQ(reports.events[0].m_Frames[3], 1);
    EXPECT_FLOAT_EQ(reports.events[0].m_AverageFPS, (640.0f * 64.0f + 32.0f) / 641.0f);
    run(stat, 64.0f, 64 * 99);
    EXPECT_EQ(reports.events.size(), 1u);
    run(stat, 64.0f, 64 * 2);
    ASSERT_EQ(reports.events.size(), 2u);
    EXPECT_EQ(reports.events[1].m_Frames[6], 6400);
}

TEST_F(MetricStatTest, AZeroWindowDisablesReportsAndAServerChangeAppliesAtOnce) {
    Reports reports;
    cMetricStat stat;
    run(stat, 64.0f, 64 * 10);
    serverSets(ParameterFPS_report_window_length(), "0");
    run(stat, 64.0f, 64 * 4000);
    EXPECT_TRUE(reports.events.empty());
    serverSets(ParameterFPS_report_window_length(), "2");
    run(stat, 64.0f, 64 * 2);
    ASSERT_EQ(reports.events.size(), 1u);
    EXPECT_EQ(reports.events[0].m_Window, 2.0f);
    // The frames before the change stayed in the count and the sum; the bands started again.
    EXPECT_EQ(reports.events[0].m_Frames[6], 128);
}

// Runs in a child process: the "PlayMark" state and its pending values are the process's, and
// the suite's services read them later.
TEST_F(MetricStatTest, ThePlayMarkGrowsByTheWindowNeverBelowTenSecondsIntoThePendingValueFirst) {
    auto scenario = [this]() -> const char* {
        serverSets(ParameterPlayMark_report_window_length(), "5");
        GameServerFloatState& mark = StatePlayMark();
        cMetricStat stat;
        // Before the service's start-up (unless an earlier test started one) the chunks go to
        // the pending value.
        if (!mark.IsInitialized()) {
            const float before = mark.Get();
            run(stat, 64.0f, 64 * 9);
            if (mark.Get() != before)
                return "reported before ten seconds";
            run(stat, 64.0f, 64 + 1);
            // Ten seconds plus the last frame's overshoot.
            if (std::fabs(mark.Get() - (before + 10.0f)) > 0.05f)
                return "the pending value did not grow by ten seconds";
            if (mark.GetPendingCount() < 1)
                return "nothing pending";
            mark.OnInitialized();
            if (mark.GetPendingCount() != 0)
                return "still pending after the start-up";
        }
        // A server change applies at once, with the floor; the chunks add to the saved value.
        serverSets(ParameterPlayMark_report_window_length(), "20");
        const float second = mark.Get();
        run(stat, 64.0f, 64 * 20 - 1);
        if (mark.Get() != second)
            return "reported before twenty seconds";
        run(stat, 64.0f, 2);
        if (std::fabs(mark.Get() - (second + 20.0f)) > 0.05f)
            return "the saved value did not grow by twenty seconds";
        return nullptr;
    };
    EXPECT_EXIT(
        {
            const char* failure = scenario();
            if (failure)
                fprintf(stderr, "%s\n", failure);
            _exit(failure ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(MetricStatTest, AStepAllocatesNothing) {
    serverSets(ParameterFPS_report_window_length(), "1");
    cMetricStat stat;
    // The first report makes the class's event; from then on nothing allocates.
    run(stat, 60.0f, 61);
    qotest::AllocationCounter counter;
    // Five frame-rate reports with nobody listening, and play-mark time inside its window.
    run(stat, 60.0f, 300);
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace
} // namespace onlinetest
