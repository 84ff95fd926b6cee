// The game's metric seams: the shell's session, sign-in, tutorial and analytics calls raise
// their events or send their analytics event, the menus' tutorial outcomes raise theirs and
// the screens' metric flush reaches the frame statistics.

#include "AnalyticsFixture.h"
#include "GuiServicesReset.h"
#include "SchemaFixture.h"

#include "Events/MetricStat.h"
#include "Events/SessionEvents.h"
#include "Events/TelemetrySeams.h"
#include "KEL_GUI/Components/CollectionServices.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Network/OnlineSeams.h"

#include <gtest/gtest.h>

namespace onlinetest {
namespace {

// Each block listens to one kind of event and makes the call that should raise it. The handlers
// are local objects, so each has to be unregistered before its block ends.
TEST(MetricSeamsTest, TheShellsCallsRaiseTheirEvents) {
    GameTelemetrySeam& seam = gameTelemetrySeam();
    {
        Heard begins(cSessionBeginEvent::s_ClassRTI), ends(cSessionEndEvent::s_ClassRTI);
        seam.sessionBegin();
        seam.metricSystemSessionStart();
        seam.sessionEnd();
        // Both sessionBegin and metricSystemSessionStart raise the begin event, hence two begins
        // against one end.
        EXPECT_EQ(begins.events.size(), 2u);
        EXPECT_EQ(ends.events.size(), 1u);
    }
    {
        struct Connect {
            std::string model, os;
            // The strings are copied inside the handler, while the event is at hand; the checks
            // run later on the copies.
            void On(cObjectPtr p) {
                auto* e = static_cast<cGameServerConnectEvent*>(p.object);
                model = str(e->GetDeviceType());
                os = str(e->GetOSVersion());
            }
        } connect;
        cGameServerConnectEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Connect, &Connect::On>(connect));
        seam.gameServerConnect(Qo::PureString("x86_64"), Qo::PureString("Linux 6.1"));
        cGameServerConnectEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&connect);
        EXPECT_EQ(connect.model, "x86_64");
        EXPECT_EQ(connect.os, "Linux 6.1");
    }
    {
        Heard skipped(cTutorialSkippedEvent::s_ClassRTI);
        seam.tutorialSkipped();
        // Needed before GetMenuServices, so that the menu's calls reach the game's events. The
        // seam's own call above does without it.
        installOnlineServices();
        GetMenuServices().TutorialSkipped();
        EXPECT_EQ(skipped.events.size(), 2u);

        struct Ended {
            // A start value that no check expects, so that an event which never arrives cannot
            // pass for one.
            float value = -1;
            void On(cObjectPtr p) { value = static_cast<cTutorialEndEvent*>(p.object)->m_Value; }
        } ended;
        cTutorialEndEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Ended, &Ended::On>(ended));
        GetMenuServices().TutorialEnded(12.5f);
        cTutorialEndEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&ended);
        EXPECT_EQ(ended.value, 12.5f);
        resetGuiServices();
    }
}

TEST(MetricSeamsTest, AnAnalyticsCallSkipsPairsWithoutANameAndDropsNoLaterOne) {
    RecordingAnalyticsClient client;
    // The nameless pair comes first, so the test would notice if it ended the list or shifted the
    // later names against their values.
    const Qo::PureString names[] = {Qo::PureString(""), Qo::PureString("Table"), Qo::PureString("PlayerNum")};
    const Qo::PureString values[] = {Qo::PureString("ignored"), Qo::PureString("Harbour"),
                                     Qo::PureString("2")};
    gameTelemetrySeam().addMetricEvent(Qo::PureString("Local Hotseat"), names, values, 3);
    // With a count of 0 the arrays are not used, and the event goes out by its name alone, without
    // a dictionary.
    gameTelemetrySeam().addMetricEvent(Qo::PureString("Exit Table"), names, values, 0);
    ASSERT_EQ(client.events.size(), 2u);
    EXPECT_EQ(client.events[0].params,
              (std::vector<std::pair<std::string, std::string>>{{"Table", "Harbour"}, {"PlayerNum", "2"}}));
    EXPECT_FALSE(client.events[1].withDictionary);
}

TEST(MetricSeamsTest, TheScreensFlushClosesTheFrameRateWindowAtTheNextStep) {
    installOnlineServices();
    // The cast relies on the frame-rate module being the first in the list; a change to the order
    // of the modules has to be followed here.
    cFPSStatModule* fps = static_cast<cFPSStatModule*>(cMetricStat::Get()->m_Modules[0]);
    // A window that is far from over, so that the zero below can only come from the flush. The
    // report itself waits for the next step.
    fps->m_Remaining = 50.0f;
    GetScreenServices().FlushMetrics();
    EXPECT_EQ(fps->m_Remaining, 0.0f);
    resetGuiServices();
}

} // namespace
} // namespace onlinetest
