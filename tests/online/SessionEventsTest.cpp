// The session and account events: the family's names and order in the class registry, the
// defaults of creation by name, the time stamp taken at construction, the session-begin
// values, the token-failure text, listeners that hear only their own class, and the one
// event a restore, bundle purchase or restore-transactions process reports when it stops.

#include "AnalyticsFixture.h"
#include "SchemaFixture.h"

#include "Events/SessionEvents.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {
namespace {

// Exercises the event classes through their registry records, by direct construction and through
// the three functions that turn a process outcome into an event. Heard objects register on one
// class's record and collect what is triggered while they are in scope, so a test creates them
// before it triggers. Where an event's fields matter during delivery, a look callback checks them.
// The variable here is the time that the replacement clock below reports; the time stamp test sets
// it to tell construction from triggering.
int64_t sessionNow = 0;
// A plain function, so its address can be installed as the time stamp source; a test moves time by
// assigning sessionNow.
int64_t sessionClock() {
    return sessionNow;
}

TEST(SessionEventsTest, TheFamilyRegistersInItsOrderAndEveryClassIsCreatedByName) {
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    // Starts below the lowest valid index, so the first class passes the order check whatever its
    // index is.
    int previous = -1;
    for (const char* name : gSessionEventClassNames) {
        SCOPED_TRACE(name);
        const int index = registry->FindClass(Qo::PureString(name));
        ASSERT_GE(index, 0);
        // Strictly greater, so a swapped or repeated name fails, while gaps left by other classes
        // between two members of the family are accepted.
        EXPECT_GT(index, previous);
        previous = index;
        // The cast gives null if the record is not an event emitter's, and the assertion below
        // then ends the test before the record is used.
        tEventEmitterRTIClass* record = dynamic_cast<tEventEmitterRTIClass*>(registry->GetRecord(index));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(str(record->GetName()), name);
        cObjectPtr object = record->CreateObject();
        ASSERT_NE(object.object, nullptr);
        EXPECT_EQ(object.rti, record);
        // An object made by a record goes back to that same record to be destroyed.
        record->DestroyObject(object);
    }
}

TEST(SessionEventsTest, CreatedByNameTheEventsCarryTheirDefaults) {
    cClassRTIRegistry::GetInstance()->Initialize();
    // Taking the record by its base type sends the different event classes through the same
    // creation call that a lookup by name would use.
    auto make = [](tEventEmitterRTIClass& record) { return record.CreateObject(); };

    cObjectPtr restore = make(cRestoreTableFailedEvent::s_ClassRTI);
    auto* failed = static_cast<cRestoreTableFailedEvent*>(restore.object);
    // Identifiers and the step use -1 for not set, since 0 could be a real value; the error code
    // uses 0, which the outcome functions read as no error.
    EXPECT_EQ(failed->m_ContextID, -1);
    EXPECT_EQ(failed->GetTableUID(), -1);
    EXPECT_EQ(failed->m_Step, -1);
    EXPECT_EQ(failed->m_ErrorCode, 0);
    EXPECT_FALSE(failed->m_Cancelled);
    cRestoreTableFailedEvent::DestroyObject(restore);

    cObjectPtr popup = make(cStartPopUpOpened::s_ClassRTI);
    EXPECT_EQ(static_cast<cStartPopUpOpened*>(popup.object)->GetPLTID(), -1);
    EXPECT_EQ(static_cast<cStartPopUpOpened*>(popup.object)->m_Flag, -1);
    cStartPopUpOpened::DestroyObject(popup);

    // The tournament's properties, inherited by its match events.
    cObjectPtr match = make(cSkillzMatchFinished::s_ClassRTI);
    // The cast checks the value type as well as the name: a missing property and one of another
    // type both give null.
    auto* paid =
        dynamic_cast<const tRTIPropertyBase<int>*>(cSkillzMatchFinished::s_ClassRTI.GetProperty("Paid"));
    auto* bet =
        dynamic_cast<const tRTIPropertyBase<float>*>(cSkillzMatchFinished::s_ClassRTI.GetProperty("Bet"));
    ASSERT_NE(paid, nullptr);
    ASSERT_NE(bet, nullptr);
    // Reading through the property rather than the member shows that the inherited accessor works
    // on a match object.
    EXPECT_EQ(paid->GetProperty(match), -1);
    EXPECT_EQ(bet->GetProperty(match), 0.0f);
    EXPECT_EQ(static_cast<cSkillzMatchFinished*>(match.object)->m_Value, 0);
    cSkillzMatchFinished::DestroyObject(match);

    // Getter-served properties can only be read.
    auto* deviceType = dynamic_cast<const tRTIPropertyBase<Qo::String>*>(
        cSessionBeginEvent::s_ClassRTI.GetProperty("DeviceType"));
    ASSERT_NE(deviceType, nullptr);
    EXPECT_FALSE(deviceType->CanSet());
    EXPECT_NE(cSessionBeginEvent::s_ClassRTI.GetProperty("TimeStamp"), nullptr);
    EXPECT_NE(cPushNotificationTokenReceiveFailedEvent::s_ClassRTI.GetProperty("ErrorMessage"), nullptr);
}

TEST(SessionEventsTest, TheTimeStampIsTheServerTimeAtConstructionNotAtTrigger) {
    // The source is shared by the whole process, so the previous one is kept and put back at the
    // end; otherwise later tests would be stamped by this clock.
    PlatformLib::TelemetryTimeStampSource previous = PlatformLib::SetTelemetryTimeStampSource(&sessionClock);
    sessionNow = 1234567;
    cSessionBeginEvent begin;
    // The clock moves between construction and Trigger, so a stamp taken at the trigger would show
    // 9999999 instead of 1234567.
    sessionNow = 9999999;
    Heard heard(cSessionBeginEvent::s_ClassRTI);
    begin.Trigger();
    ASSERT_EQ(heard.events.size(), 1u);
    // The event is still in scope here, so the recorded pointer can be read after the delivery.
    EXPECT_EQ(static_cast<cSessionBeginEvent*>(heard.events[0].object)->GetTimeStamp(), 1234567);
    // Created by name: stamped then; an unsynced clock gives its negative value.
    sessionNow = -42;
    cObjectPtr end = cSessionEndEvent::CreateObject();
    EXPECT_EQ(static_cast<cSessionEndEvent*>(end.object)->GetTimeStamp(), -42);
    cSessionEndEvent::DestroyObject(end);
    PlatformLib::SetTelemetryTimeStampSource(previous);
}

TEST(SessionEventsTest, SessionBeginAnswersFromTheSystemService) {
    cSessionBeginEvent begin;
    PlatformLib::System* system = PlatformLib::System::Get();
    EXPECT_EQ(str(begin.GetDeviceType()), str(begin.GetDetailedDeviceInfo()));
    EXPECT_FALSE(str(begin.GetDeviceType()).empty());
    EXPECT_EQ(str(begin.GetOSVersion()), str(system->GetOSVersion()));
    EXPECT_NE(str(begin.GetOSVersion()).find(' '), std::string::npos);
    EXPECT_EQ(str(begin.GetScreenDiagonalSizeInInches()), str(system->GetScreenDiagonalSizeInInches()));
    EXPECT_EQ(str(begin.GetGameVersionCode()), str(system->GetGameVersionCode()));

    // 792 × 1056 points: 6 × 8 inches at 132 points per inch (tablets; Linux reports one).
    Qo::String ten;
    // The expected text goes through the formatter too, so the test does not depend on how it
    // spells a whole number.
    ten.format("%n", 10.0f);
    setScreenMetrics(792.0f, 1056.0f, 1);
    EXPECT_EQ(str(GetScreenDiagonalSize()), str(ten));
    // With the last argument 0 the density must be 163 points per inch: 978 / 163 = 6 and 1304 /
    // 163 = 8, a diagonal of 10 again. At 132 the same screen would come out at about 12.3.
    setScreenMetrics(978.0f, 1304.0f, 0);
    EXPECT_EQ(str(GetScreenDiagonalSize()), str(ten));
}

TEST(SessionEventsTest, ATokenFailureWithoutADescriptionSaysSo) {
    const Qo::PureString empty("");
    const Qo::PureString refused("refused by the service");
    // The description is passed by pointer, so a null pointer is a legal way to say that there is
    // none.
    EXPECT_EQ(str(cPushNotificationTokenReceiveFailedEvent::ForError(nullptr).GetErrorMessage()),
              "NO_ERROR_MESSAGE");
    EXPECT_EQ(str(cPushNotificationTokenReceiveFailedEvent::ForError(&empty).GetErrorMessage()),
              "NO_ERROR_MESSAGE");
    EXPECT_EQ(str(cPushNotificationTokenReceiveFailedEvent::ForError(&refused).GetErrorMessage()),
              "refused by the service");
}

TEST(SessionEventsTest, AListenerHearsOnlyTheClassItRegisteredOn) {
    Heard base(cSessionEventsEventBase::s_ClassRTI);
    Heard begins(cSessionBeginEvent::s_ClassRTI);
    cSessionBeginEvent().Trigger();
    cSessionEndEvent().Trigger();
    // Two events have been triggered by now and neither reached the base listener, while the begin
    // listener took just its own.
    EXPECT_TRUE(base.events.empty());
    EXPECT_EQ(begins.events.size(), 1u);
    // The other direction: an event of the base class reaches the base listener and leaves the
    // begin count at 1.
    cSessionEventsEventBase().Trigger();
    EXPECT_EQ(base.events.size(), 1u);
    EXPECT_EQ(begins.events.size(), 1u);
}

TEST(SessionEventsTest, AStoppedProcessReportsOneOutcomeAndCancelledWinsOverAnErrorCode) {
    struct Case {
        const char* what;
        sProcessOutcome outcome;
        bool failed;
        bool cancelled;
    };
    // An outcome holds the cancelled flag, the error code and the step, in that order. It counts
    // as failed when it is cancelled or its code is not 0, so {false, 0, 4} finishes although its
    // step is 4.
    const Case cases[] = {
        {"cancelled with an error code", {true, 7, 3}, true, true},
        {"cancelled alone", {true, 0, 1}, true, true},
        {"an error", {false, 7, 2}, true, false},
        {"neither", {false, 0, 4}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Fresh listeners for each outcome keep the counts below at 0 or 1; the enclosing
            // block ends them before the next process is tried.
            Heard finished(cRestoreTableFinishedEvent::s_ClassRTI),
                failed(cRestoreTableFailedEvent::s_ClassRTI);
            // The fields are checked during delivery, because the event is made inside the outcome
            // function and need not outlive its call.
            failed.look = [&](void* o) {
                auto* e = static_cast<cRestoreTableFailedEvent*>(o);
                EXPECT_EQ(e->m_Cancelled, c.cancelled);
                // Cancelling does not wipe the code: the first case reports m_Cancelled as true
                // and still carries error 7.
                EXPECT_EQ(e->m_ErrorCode, c.outcome.errorCode);
                EXPECT_EQ(e->m_Step, c.outcome.step);
                EXPECT_EQ(e->m_ContextID, 12);
            };
            finished.look = [](void* o) {
                EXPECT_TRUE(static_cast<cRestoreTableFinishedEvent*>(o)->m_Bought);
            };
            TriggerRestoreTableOutcome(12, c.outcome, true);
            // The two counts together prove that exactly one event was sent: a failed outcome
            // gives 1 and 0, a finished one 0 and 1.
            ASSERT_EQ(failed.events.size(), c.failed ? 1u : 0u);
            ASSERT_EQ(finished.events.size(), c.failed ? 0u : 1u);
        }
        {
            const Qo::PureString bundle("bundle-7");
            Heard finished(cPurchaseBundleFinishedEvent::s_ClassRTI),
                failed(cPurchaseBundleFailedEvent::s_ClassRTI);
            failed.look = [&](void* o) {
                auto* e = static_cast<cPurchaseBundleFailedEvent*>(o);
                EXPECT_EQ(e->m_Cancelled, c.cancelled);
                EXPECT_EQ(str(e->m_BundleID), "bundle-7");
            };
            TriggerPurchaseBundleOutcome(bundle, c.outcome, false);
            ASSERT_EQ(failed.events.size(), c.failed ? 1u : 0u);
            ASSERT_EQ(finished.events.size(), c.failed ? 0u : 1u);
        }
        {
            Heard finished(cVudavivRestoreTransactionsFinishedEvent::s_ClassRTI),
                failed(cVudavivRestoreTransactionsFailedEvent::s_ClassRTI);
            // Both outcomes carry the restored count, so a restore that was cancelled or failed
            // still tells that 5 transactions came back.
            failed.look = [&](void* o) {
                auto* e = static_cast<cVudavivRestoreTransactionsFailedEvent*>(o);
                EXPECT_EQ(e->m_Cancelled, c.cancelled);
                EXPECT_EQ(e->m_Restored, 5);
            };
            finished.look = [](void* o) {
                EXPECT_EQ(static_cast<cVudavivRestoreTransactionsFinishedEvent*>(o)->m_Restored, 5);
            };
            TriggerRestoreTransactionsOutcome(5, c.outcome);
            ASSERT_EQ(failed.events.size(), c.failed ? 1u : 0u);
            ASSERT_EQ(finished.events.size(), c.failed ? 0u : 1u);
        }
    }
}

} // namespace
} // namespace onlinetest
