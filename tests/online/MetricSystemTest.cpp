// The analytics stream: AddMetricEvent's pairs, the bounds of the analytics event, the
// listeners of "metric_events.cfg" (none without the file; an inert one) and the session start.

#include "AnalyticsFixture.h"
#include "SchemaFixture.h"

#include "Events/SessionEvents.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace onlinetest {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Three shapes of the call: a name alone, pairs of which some have an empty name, and the full
// four pairs with a different value type in each.
TEST(MetricSystemTest, AddMetricEventSendsTheNamedPairsInOrderAndByNameAloneWithoutAny) {
    RecordingAnalyticsClient client;
    MetricSystem::AddMetricEvent(Qo::PureString("Exit Table"));
    // The first and third pairs have no name and are left out together with their values; the
    // pairs after them are still sent, in order.
    MetricSystem::AddMetricEvent(Qo::PureString("Local Hotseat"), Qo::PureString(""), Qo::PureString("lost"),
                                 Qo::PureString("Table"), Qo::PureString("Harbour Lights"),
                                 Qo::PureString(""), 7, Qo::PureString("PlayerNum"), 3);
    MetricSystem::AddMetricEvent(Qo::PureString("All four"), Qo::PureString("a"), 1, Qo::PureString("b"),
                                 2.5f, Qo::PureString("c"), Qo::PureString("three"), Qo::PureString("d"),
                                 -4LL);
    ASSERT_EQ(client.events.size(), 3u);
    EXPECT_EQ(client.events[0].name, "Exit Table");
    EXPECT_FALSE(client.events[0].withDictionary);
    EXPECT_TRUE(client.events[1].withDictionary);
    EXPECT_EQ(client.events[1].params, (Params{{"Table", "Harbour Lights"}, {"PlayerNum", "3"}}));
    // Numbers are sent as text, a float with six decimals, so 2.5 becomes "2.500000".
    EXPECT_EQ(client.events[2].params, (Params{{"a", "1"}, {"b", "2.500000"}, {"c", "three"}, {"d", "-4"}}));
}

// The bounds are 64 bytes for names and 256 for values. The name would take 63 + 2 = 65 bytes and
// the value 255 + 3 = 258, so each loses its last character whole.
TEST(MetricSystemTest, NamesAndValuesAreCutOnACharacterBoundaryAndASeventhParameterIsDroppedOnce) {
    RecordingAnalyticsClient client;
    qotest::LogLines lines(log_metric);
    // 63 ASCII bytes then a two-byte character: the name keeps the 63.
    const std::string longName = std::string(63, 'n') + "\xC3\xA9";
    // 255 bytes then a three-byte character: the value keeps the 255.
    const std::string longValue = std::string(255, 'v') + "\xE2\x82\xAC";
    // Two events, each with one parameter too many, to show that the log line is not repeated for
    // the second.
    for (int round = 0; round < 2; ++round) {
        AppleAnalyticsEvent event(Qo::PureString(longName.c_str()));
        event.AddParam(Qo::PureString(longName.c_str()), Qo::PureString(longValue.c_str()));
        // Six more after the long one make seven. The values 1 to 5 fill the remaining places and
        // 6 is dropped, which is why the last value sent is "5". The repeated name "p" does not
        // merge the entries.
        for (int i = 1; i < 7; ++i)
            event.AddParam(Qo::PureString("p"), i);
        EXPECT_EQ(event.GetParamCount(), 6);
        event.Send();
    }
    ASSERT_EQ(client.events.size(), 2u);
    EXPECT_EQ(client.events[0].name, std::string(63, 'n'));
    ASSERT_EQ(client.events[0].params.size(), 6u);
    EXPECT_EQ(client.events[0].params[0].first, std::string(63, 'n'));
    EXPECT_EQ(client.events[0].params[0].second, std::string(255, 'v'));
    EXPECT_EQ(client.events[0].params[5].second, "5");
    // Exactly at the bound nothing is cut.
    const std::string exact = std::string(62, 'x') + "\xC3\xA9";
    // 62 bytes and a two-byte character make exactly 64, the most a name may have.
    AppleAnalyticsEvent fits(Qo::PureString(exact.c_str()));
    EXPECT_EQ(RecordingAnalyticsClient::text(fits.GetName()), exact);
    // The dropped parameters were reported by one line, not one per event.
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST(MetricSystemTest, WithoutTheFileThereAreNoListenersAndSessionStartStillTriggers) {
    // A null text gives a package without the configuration file, which counts as having no
    // listeners and not as an error.
    GameConfigPackage package(nullptr);
    MetricSystem system;
    system.Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), &package.fs);
    EXPECT_EQ(system.GetListenerCount(), 0);

    struct Begins {
        int count = 0;
        void On(cObjectPtr) { ++count; }
    } begins;
    cSessionBeginEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
        Qo::Delegate<void(cObjectPtr)>::create<Begins, &Begins::On>(begins));
    system.SessionStart();
    // The handler is a local object, so it is taken off the event before the test returns.
    cSessionBeginEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&begins);
    EXPECT_EQ(begins.count, 1);
}

TEST(MetricSystemTest, AnInertListenerIsKeptAndSendsNothingAndOtherClassesAreRefused) {
    cClassRTIRegistry::GetInstance()->Initialize();
    // Both classes exist, but cSessionBeginEvent is an event and not a listener, so Stranger is
    // refused without affecting Quiet.
    GameConfigPackage package("Quiet = { Class = cVNMetricEventListener }\n"
                              "Stranger = { Class = cSessionBeginEvent }\n");
    RecordingAnalyticsClient client;
    MetricSystem system;
    system.Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), &package.fs);
    ASSERT_EQ(system.GetListenerCount(), 1);
    EXPECT_EQ(system.GetListener(0)->GetClass(), &cVNMetricEventListener::s_ClassRTI);
    // Raises the begin event, and the next line the end event; the listener stays silent for both.
    system.SessionStart();
    cSessionEndEvent().Trigger();
    EXPECT_TRUE(client.events.empty());
    system.ReleaseListeners();
}

} // namespace
} // namespace onlinetest

namespace onlinetest {
namespace {

// A missing file gives an empty string, which the test below asserts against so that it does not
// go on with an empty configuration.
std::string shippedMetricEvents() {
    std::ifstream in(std::string(QO_GAME_DATA) + "/metric_events.cfg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MetricSystemTest, TheShippedListenersReportSessionBeginsAndOpenedScreens) {
    cClassRTIRegistry::GetInstance()->Initialize();
    const std::string text = shippedMetricEvents();
    ASSERT_FALSE(text.empty());
    GameConfigPackage package(text.c_str());
    // Opened before Init, so that any mistake in the shipped configuration shows up as a line
    // here.
    qotest::LogLines lines(log_metric);
    MetricSystem system;
    system.Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), &package.fs);
    // The two analytics listeners and the game server's telemetry.
    EXPECT_EQ(system.GetListenerCount(), 3);
    EXPECT_TRUE(lines.lines.empty());

    RecordingAnalyticsClient client;
    system.SessionStart();
    cVudavivOnEnterScreenEvent(Qo::PureString("Options")).Trigger();
    // Released before the first assertion on the events, since a failed one leaves the test at
    // once and would skip this call.
    system.ReleaseListeners();
    // One event from the session start and one from the screen; the telemetry listener adds none
    // to this client.
    ASSERT_EQ(client.events.size(), 2u);
    EXPECT_EQ(client.events[0].name, "Session Begin");
    // The expected device and system texts are read from a fresh event, so the check holds on
    // whatever machine runs it.
    cSessionBeginEvent begin;
    EXPECT_EQ(client.events[0].params,
              (Params{{"DeviceType", str(begin.GetDeviceType())}, {"OSVersion", str(begin.GetOSVersion())}}));
    EXPECT_EQ(client.events[1].name, "Screen Options");
    // The screen's name went into the event name, which leaves no parameter to send and so no
    // dictionary.
    EXPECT_FALSE(client.events[1].withDictionary);
}

} // namespace
} // namespace onlinetest
