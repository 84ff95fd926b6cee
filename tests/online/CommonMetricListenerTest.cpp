// The common metric listener: made only by a "cCommonMetricEventListener" group of the metric
// events configuration, it turns the game's events into records of their telemetry types (read
// back with the test record decoder), ties the records of one game with its time stamps, and
// lets go of every handler when destroyed.

#include "CommonListenerFixture.h"

#include "Events/CommonMetricEventListener.h"
#include "Events/GameEvents.h"
#include "Events/SessionEvents.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "PlatformLib/TelemetrySink.h"
#include "ZIvozo/MOK/BallManager.h"
#include "netserver/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace onlinetest {
namespace {

using qotest::TelemetryRecord;
using qotest::TelemetryValue;

// The fixture's listener proves that a matching group records; a second system, set up from a
// package that names another class, then raises the same session end event and a game end, and the
// sink must stay empty.
TEST_F(CommonListener, TheConfigurationMakesItAndWithoutItsGroupNothingIsRecorded) {
    // Fatal on purpose: the next line dereferences listener 0.
    ASSERT_EQ(system.GetListenerCount(), 1);
    EXPECT_EQ(system.GetListener(0)->GetClass(), &cCommonMetricEventListener::s_ClassRTI);
    cSessionEndEvent().Trigger();
    EXPECT_EQ(take().size(), 1u);

    // The first listener has to go before the second half. Left registered, it would go on
    // recording the events raised below, and the empty result could not be pinned on the second
    // configuration.
    system.ReleaseListeners();
    GameConfigPackage analyticsOnly("Other = {\n    Class = cVNMetricEventListener\n}\n");
    MetricSystem without;
    without.Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), &analyticsOnly.fs);
    cSessionEndEvent().Trigger();
    cVudavivSingleGameEndEvent(100, 5, 20, 50, false, 0).Trigger();
    EXPECT_TRUE(take().empty());
    // TearDown releases only the fixture's own system, so this local one is released here.
    without.ReleaseListeners();
}

// Start events store the clock in a stamp and later records repeat that stamp instead of reading
// the clock. SetUp zeroes the stamps, so each non-zero value expected below comes from an event
// raised in this test.
TEST_F(CommonListener, TimeStampsTieTheRecordsOfOneGameAndOfTheSession) {
    // Without a table no session start is raised: the records read the stamps as they stand.
    fakeStamp = 700;
    // The clock already says 700, yet the expected stamp is 0: a game end reports the stored start
    // stamp, and no start has stored one yet.
    cVudavivSingleGameEndEvent(1, 1, 1, 1, false, 0).Trigger();
    fakeStamp = 1000;
    cSessionBeginEvent().Trigger();
    // A game session start as the single-play dispatch raises it.
    fakeStamp = 2000;
    cVudavivSingleGameSessionStartEvent().Trigger();
    fakeStamp = 3000;
    // A restart moves the game's stamp to 3000 but not the game session's. The following game end
    // therefore carries 3000, while the session exit after it still carries 2000.
    cVudavivRestartTableEvent().Trigger();
    cVudavivSingleGameEndEvent(1, 1, 1, 1, false, 0).Trigger();
    cVudavivExitSessionEvent().Trigger();
    cSessionEndEvent().Trigger();
    cGameServerConnectEvent(Qo::PureString("model"), Qo::PureString("os")).Trigger();

    // Type, the value holding the stamp, the stamp.
    struct Stamp {
        std::string type;
        size_t at;
        int64_t stamp;
    };
    // Listed in the order the events were raised. The last two go back to 1000, the session begin
    // stamp, although the clock stands at 3000 by then.
    const std::vector<Stamp> expected = {{"GameEnd", 1, 0},       {"SessionBegin", 0, 1000},
                                         {"GameStart", 1, 2000},  {"RestartTable", 1, 3000},
                                         {"GameEnd", 1, 3000},    {"ExitGameSession", 1, 2000},
                                         {"SessionEnd", 0, 1000}, {"GameServerConnect", 0, 1000}};
    const auto records = take();
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(records[i].first, expected[i].type);
        // The position differs by type (0 or 1), so the length is checked before the value is
        // read.
        ASSERT_GT(records[i].second.values.size(), expected[i].at);
        EXPECT_EQ(records[i].second.values[expected[i].at], TelemetryValue::Int(expected[i].stamp));
    }
}

// Each row raises one event, compares the types of the records it wrote, and may then look into
// the first record. An empty type list means that the event must write nothing.
TEST_F(CommonListener, RowsGiveTheirRecordsAndOddInputsNone) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> types;
        // May be null, in which case only the record types are compared.
        std::function<void(const TelemetryRecord&)> check;
    };
    // Skip sources 3 and 2 sit on either side of the upper limit: 3 writes no record, 2 writes
    // one.
    const std::vector<Case> cases = {
        {"hot-seat game end: zeros, the logic's checksum and report",
         [] { cVudavivLocalHSGameEndEvent().Trigger(); },
         {"GameEnd"},
         [](const TelemetryRecord& r) {
             // Inside a lambda a fatal assertion returns from the lambda only. It guards the
             // indexing below, and the loop still goes on to the next row.
             ASSERT_EQ(r.values.size(), 11u);
             EXPECT_EQ(r.values[4], TelemetryValue::Int(0));
             EXPECT_EQ(r.values[5], TelemetryValue::Int(0));
             EXPECT_EQ(r.values[6], TelemetryValue::Float(0));
             EXPECT_EQ(r.values[7], TelemetryValue::Float(0));
             EXPECT_EQ(r.values[8], TelemetryValue::Int(0));
             // No table logic runs: checksum 0, an empty report.
             EXPECT_EQ(r.values[9], TelemetryValue::Int(0));
             EXPECT_EQ(r.values[10], TelemetryValue::Text(""));
         }},
        {"single game end: score, best minute, time and speed as floats, buy-in",
         [] { cVudavivSingleGameEndEvent(12345, 61, 202, 999, true, -3).Trigger(); },
         {"GameEnd"},
         [](const TelemetryRecord& r) {
             ASSERT_EQ(r.values.size(), 11u);
             EXPECT_EQ(r.values[0], TelemetryValue::Int(-1));
             EXPECT_EQ(r.values[2], TelemetryValue::Int(-1));
             // The record does not follow the event's argument order: the fourth argument, 999,
             // comes straight after the score, ahead of 61 and 202, and the flag becomes the
             // integer 1.
             EXPECT_EQ(r.values[4], TelemetryValue::Int(12345));
             EXPECT_EQ(r.values[5], TelemetryValue::Int(999));
             EXPECT_EQ(r.values[6], TelemetryValue::Float(61));
             EXPECT_EQ(r.values[7], TelemetryValue::Float(202));
             EXPECT_EQ(r.values[8], TelemetryValue::Int(1));
         }},
        {"rate-us with previous best 0 is 100 percent",
         [] { cRateUsLaterEvent(500, 0).Trigger(); },
         {"RateUsLater"},
         [](const TelemetryRecord& r) {
             ASSERT_EQ(r.values.size(), 5u);
             EXPECT_EQ(r.values[2], TelemetryValue::Int(500));
             EXPECT_EQ(r.values[3], TelemetryValue::Int(0));
             // With a previous best of 0 there is nothing to divide by, so the percentage is a
             // fixed 100.
             EXPECT_EQ(r.values[4], TelemetryValue::Float(100));
         }},
        {"banner click ends with no advertising identifier",
         [] {
             cBannerClickedEvent(Qo::PureString("b7"), Qo::PureString("https://example.invalid")).Trigger();
         },
         {"BannerClick"},
         [](const TelemetryRecord& r) {
             ASSERT_EQ(r.values.size(), 4u);
             // The event takes "b7" first and the link second; the record holds them the other way
             // round.
             EXPECT_EQ(r.values[0], TelemetryValue::Text("https://example.invalid"));
             EXPECT_EQ(r.values[1], TelemetryValue::Text("b7"));
             EXPECT_EQ(r.values[2], TelemetryValue::Text(""));
             EXPECT_EQ(r.values[3], TelemetryValue::Text("-1"));
         }},
        {"a skip source outside 0 to 2", [] { cVudavivTableDownloadSkippedEvent(3).Trigger(); }, {}, nullptr},
        {"a skip source inside",
         [] { cVudavivTableDownloadSkippedEvent(2).Trigger(); },
         {"TableDownloadSkipped"},
         nullptr},
        {"a cancelled restore is its own type",
         [] { cRestoreTableFailedEvent(-1, -3, 2, true).Trigger(); },
         {"RestoreTableCancel"},
         nullptr},
        {"a download failure: id, text, code, seconds",
         [] { cVudavivDownloadTableFailedEvent(-1, Qo::PureString("NO_INTERNET"), 12.5f, -1).Trigger(); },
         {"TableDownloadFailed"},
         [](const TelemetryRecord& r) {
             ASSERT_EQ(r.values.size(), 4u);
             EXPECT_EQ(r.values[1], TelemetryValue::Text("NO_INTERNET"));
             // The event's last argument, -1, comes before its third, 12.5, in the record.
             EXPECT_EQ(r.values[2], TelemetryValue::Int(-1));
             EXPECT_EQ(r.values[3], TelemetryValue::Float(12.5f));
         }},
        {"ball search without a table",
         [] { TelemetryHandler::Get().TriggerBallSearch(Qo::Vector3_float(1, 2, 3)); },
         {"BallSearch"},
         [](const TelemetryRecord& r) {
             ASSERT_EQ(r.values.size(), 6u);
             EXPECT_EQ(r.values[0], TelemetryValue::Int(-1));
             EXPECT_EQ(r.values[2], TelemetryValue::Int(0));
             EXPECT_EQ(r.values[5], TelemetryValue::Float(3));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        // Taking the records also empties the sink, so no row sees those of the row before.
        const auto records = take();
        ASSERT_EQ(records.size(), c.types.size());
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].first, c.types[i]);
        // Calling an empty std::function throws, and a row that expects no record has no first
        // record to pass.
        if (c.check && !records.empty())
            c.check(records[0].second);
    }
}

// Gameplay events reach the sink's separate list of named events, so they are read from there and
// not through take().
TEST_F(CommonListener, GameplayEventsCarryFourNumbersAndTheirTextsByName) {
    cMOKGameplayEvent(Qo::PureString("DiridEvent"), Qo::PureString("ramp"), Qo::PureString("")).Trigger();
    cMOKGameplayEvent(Qo::PureString("Tilt"), Qo::PureString(), Qo::PureString("skipped")).Trigger();
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].name, "DiridEvent");
    // No table: id -1, the stamp, score 0, balls -1; then the two present texts.
    EXPECT_EQ(sink.events[0].parameters, (std::vector<std::string>{"-1", "0", "0", "-1", "ramp", ""}));
    // The first text is a default-constructed string, which ends the list: "skipped" is left out
    // although it is present. An empty but present text, as in the first event, is kept.
    EXPECT_EQ(sink.events[1].parameters, (std::vector<std::string>{"-1", "0", "0", "-1"}));
}

TEST_F(CommonListener, TablesChangedBeforeStartUpIsIgnoredAndStartUpSyncsOnce) {
    auto* listener = static_cast<cCommonMetricEventListener*>(system.GetListener(0));
    auto& count = PlatformLib::GameServerTelemetryStates::StatenumOfDownloadedTables();
    // 77 is a marker. The test checks only whether it is still there, not which number a sync
    // writes.
    count.Set(77);
    cTablesChangedEvent().Trigger();
    EXPECT_EQ(count.Get(), 77) << "start-up has not finished";
    EXPECT_FALSE(listener->IsStartupFinished());
    cStartupFinishedEvent().Trigger();
    EXPECT_TRUE(listener->IsStartupFinished());
    EXPECT_NE(count.Get(), 77);
    // The marker is put back, otherwise a second sync would leave no trace to check.
    count.Set(77);
    cTablesChangedEvent().Trigger();
    EXPECT_NE(count.Get(), 77) << "after start-up every change syncs";
}

TEST_F(CommonListener, DestroyedItLetsGoOfEveryHandler) {
    // TearDown releases the same system once more, so a repeated release must do no harm.
    system.ReleaseListeners();
    cSessionBeginEvent().Trigger();
    cVudavivSingleGameEndEvent(1, 1, 1, 1, false, 0).Trigger();
    cRateUsPopupEvent(1, 1).Trigger();
    cTableGuidePageChangedEvent(3).Trigger();
    TelemetryHandler::Get().TriggerBallSearch(Qo::Vector3_float(0, 0, 0));
    cMOKGameplayEvent(Qo::PureString("DiridEvent")).Trigger();
    EXPECT_TRUE(take().empty());
    // Gameplay events bypass the records, so the second list needs its own check.
    EXPECT_TRUE(sink.events.empty());
}

} // namespace
} // namespace onlinetest
