// The game's answers to the shell's telemetry seams: account states set by name (only a state
// of that value type), the language and the advertising identifier, and the common events the
// shell raises through them.

#include "SchemaFixture.h"

#include "Events/GameEvents.h"
#include "Events/TelemetrySeams.h"

#include <gtest/gtest.h>

namespace onlinetest {
namespace {

using namespace PlatformLib;
using namespace PlatformLib::GameServerTelemetryStates;

struct Heard {
    int calls = 0;
    void On(cObjectPtr) { ++calls; }
    void listen(tEventEmitterRTIClass& record) {
        record.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Heard, &Heard::On>(*this));
    }
};

TEST(TelemetrySeamsTest, TheShellsStatesReachTheSchemaByNameAndTypeAndItsEventsAreRaised) {
    GameServerTelemetry* service = GameServerTelemetry::Get();
    registerSchema(*service);
    GameTelemetrySeam& seam = gameTelemetrySeam();

    seam.setLanguageState("eng");
    EXPECT_EQ(str(StateLanguage().Get()), "eng");
    seam.setSystemIds("-1");
    EXPECT_EQ(str(StateSYSID().GetState(10)->Get()), "-1");
    EXPECT_EQ(str(StateSYSID2().GetState(10)->Get()), "-1");

    // The controls screens' four states; a name of another type or none changes nothing.
    seam.setFloatState("NudgeSensitivity", 0.3f);
    seam.setFloatState("VibrationStrength", 0.9f);
    seam.setBoolState("Vibration", true);
    seam.setIntState("NudgeType", 2);
    EXPECT_EQ(StateNudgeSensitivity().Get(), 0.3f);
    EXPECT_EQ(StateVibrationStrength().Get(), 0.9f);
    EXPECT_TRUE(StateVibration().Get());
    EXPECT_EQ(StateNudgeType().Get(), 2);
    seam.setFloatState("Vibration", 0.0f);
    seam.setIntState("NudgeSensitivity", 7);
    seam.setBoolState("SYSID", true);
    seam.setIntState("NoSuchState", 1);
    EXPECT_TRUE(StateVibration().Get());
    EXPECT_EQ(StateNudgeSensitivity().Get(), 0.3f);

    Heard tables, startup, profile;
    tables.listen(cTablesChangedEvent::s_ClassRTI);
    startup.listen(cStartupFinishedEvent::s_ClassRTI);
    profile.listen(cProfileChangedLiteEvent::s_ClassRTI);
    seam.tablesChanged();
    seam.startupFinished();
    seam.startupFinished();
    gameProfileTelemetrySeam().profileChanged();
    EXPECT_EQ(tables.calls, 1);
    EXPECT_EQ(startup.calls, 2);
    EXPECT_EQ(profile.calls, 1);
    for (Heard* h : {&tables, &startup, &profile})
        for (tEventEmitterRTIClass* r : {&cTablesChangedEvent::s_ClassRTI, &cStartupFinishedEvent::s_ClassRTI,
                                         &cProfileChangedLiteEvent::s_ClassRTI})
            r->GetEvent().UnregisterEventHandler(h);
    GameServerTelemetry::Release();
}

} // namespace
} // namespace onlinetest
