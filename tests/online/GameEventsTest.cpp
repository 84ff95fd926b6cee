// The game events: delivery to the handlers of a class's record (none, removal and addition
// during a delivery), every class found by its exact name, created and triggered, and the two
// copies into telemetry states (the profile's settings, the table list).

#include "SchemaFixture.h"

#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "Events/GameEvents.h"
#include "netserver/TelemetryRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace onlinetest {
namespace {

using namespace PlatformLib;
using namespace PlatformLib::GameServerTelemetryStates;

// A handler that records its id and can change the registration while a delivery is running, by
// removing one listener or adding another. The event belongs to the class record, which is static
// and outlives the listener, so the destructor unregisters; otherwise a later Trigger would call a
// destroyed object.
struct Listener {
    // Shared by all listeners of a test, so the ids in it show the order of delivery across them.
    std::vector<int>* calls = nullptr;
    int id = 0;
    // Removed on every call, so from the second delivery on it is a listener that is no longer
    // registered.
    Listener* victim = nullptr;
    Listener* newcomer = nullptr;
    void OnEvent(cObjectPtr) {
        calls->push_back(id);
        if (victim)
            cStartupFinishedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(victim);
        if (newcomer) {
            cStartupFinishedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
                Qo::Delegate<void(cObjectPtr)>::create<Listener, &Listener::OnEvent>(*newcomer));
            // Cleared so that the next delivery doesn't register the same listener again and call
            // it twice.
            newcomer = nullptr;
        }
    }
    void listen() {
        cStartupFinishedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Listener, &Listener::OnEvent>(*this));
    }
    ~Listener() { cStartupFinishedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
};

TEST(GameEventsTest, DeliveryFollowsRegistrationAndChangesDuringItWaitForTheNextOne) {
    // Nobody listens: returns.
    cStartupFinishedEvent().Trigger();

    std::vector<int> calls;
    // Declared after calls, so the listeners are destroyed, and thereby unregistered, before the
    // vector they write to.
    Listener first, second, third, late;
    for (Listener* l : {&first, &second, &third, &late})
        l->calls = &calls;
    first.id = 1, second.id = 2, third.id = 3, late.id = 4;
    first.victim = &third;
    second.newcomer = &late;
    first.listen();
    second.listen();
    third.listen();
    // The first listener records 1 and removes the third; the second records 2 and registers the
    // late one, which is not called in this round.
    cStartupFinishedEvent().Trigger();
    // The third was removed before its turn; the late one waits for the next delivery.
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    calls.clear();
    // The second listener's newcomer is null by now, so nothing is added and the late one,
    // registered last, records 4 at the end.
    cStartupFinishedEvent().Trigger();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
}

// Triggers an object of the named class through its own type.
#define QO_EVENT_CLASS(Class)                                                                                \
    {                                                                                                        \
#Class, [](cObjectPtr p) {                                                                              \
         Class* event = static_cast<Class*>(p.object);                                                       \
         EXPECT_EQ(event->GetClass(), &Class::s_ClassRTI);                                                   \
         event->Trigger();                                                                                   \
     }    \
    }
// Pairs each class name, spelled from the class itself, with a function that casts the untyped
// object back to that class. The cast holds only for an object created by the record of the same
// name, so the pair must stay together. The functions capture nothing, which lets them convert to
// plain pointers.
const std::vector<std::pair<const char*, void (*)(cObjectPtr)>> eventClasses = {
    QO_EVENT_CLASS(cProfileChangedLiteEvent),
    QO_EVENT_CLASS(cTablesChangedEvent),
    QO_EVENT_CLASS(cStartupFinishedEvent),
    QO_EVENT_CLASS(cAvatarUnlockedEvent),
    QO_EVENT_CLASS(cGoogleAccountChooserEvent),
    QO_EVENT_CLASS(cVideoAdFinishedEvent),
    QO_EVENT_CLASS(cOfferDisplayedEvent),
    QO_EVENT_CLASS(cAdSkippedEvent),
    QO_EVENT_CLASS(cBannerClickedEvent),
    QO_EVENT_CLASS(cBannerShowedUpEvent),
    QO_EVENT_CLASS(cAdAvailabilityEvent),
    QO_EVENT_CLASS(cAdStartedEvent),
    QO_EVENT_CLASS(cAdFinishedEvent),
    QO_EVENT_CLASS(cBuyInScreenResponse),
    QO_EVENT_CLASS(cKiipStartEvent),
    QO_EVENT_CLASS(cKiipRewardEvent),
    QO_EVENT_CLASS(cDeepLinkRewardEvent),
    QO_EVENT_CLASS(cEggProgressEvent)};
#undef QO_EVENT_CLASS

TEST(GameEventsTest, EveryClassIsFoundByItsNameCreatedAndTriggered) {
    // Keeps the object it was handed, so the test can check that the handler received the
    // triggered object itself and not another of the same class.
    struct Counter {
        int calls = 0;
        cObjectPtr last;
        void On(cObjectPtr p) {
            ++calls;
            last = p;
        }
    };
    for (const auto& [name, trigger] : eventClasses) {
        SCOPED_TRACE(name);
        // The cast gives null both for an unknown name and for a class whose record has no event,
        // so the check below covers both.
        tEventEmitterRTIClass* record =
            dynamic_cast<tEventEmitterRTIClass*>(cClassRTIRegistry::GetInstance()->GetClass(name));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(str(record->GetName()), name);
        Counter counter;
        record->GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Counter, &Counter::On>(counter));
        cObjectPtr object = record->CreateObject();
        ASSERT_NE(object.object, nullptr);
        EXPECT_EQ(object.rti, record);
        // Triggers through the concrete class, while the handler was registered on the record
        // found by name. One call on the counter shows that both lead to the same event.
        trigger(object);
        EXPECT_EQ(counter.calls, 1);
        // Has to come before DestroyObject, which clears only the reference it is given and leaves
        // the counter's copy pointing at the old object.
        EXPECT_EQ(counter.last.object, object.object);
        // The counter lives for one round of the loop and the record lives on, so it must be taken
        // off before the round ends.
        record->GetEvent().UnregisterEventHandler(&counter);
        record->DestroyObject(object);
        EXPECT_EQ(object.object, nullptr);
    }
    // The registry fills the records' properties once, as the program's start-up does.
    cClassRTIRegistry::GetInstance()->Initialize();
    cObjectPtr avatar = cAvatarUnlockedEvent::CreateObject();
    // The cast checks the property's type as well as its name: an ID that isn't an int would give
    // null here.
    const tRTIPropertyBase<int>* id =
        dynamic_cast<const tRTIPropertyBase<int>*>(cAvatarUnlockedEvent::s_ClassRTI.GetProperty("ID"));
    ASSERT_NE(id, nullptr);
    // A newly created event carries -1 until somebody sets an id.
    EXPECT_EQ(id->GetProperty(avatar), -1);
    cAvatarUnlockedEvent::DestroyObject(avatar);
}

// The state-changed records the states' sets write, as state ids in order.
std::vector<int64_t> changedStateIds(const qotest::RecordingTelemetrySink& sink) {
    // Takes the first value of each type 1 record as the state's id. Records of other types,
    // undecodable ones and ones without values are left out.
    std::vector<int64_t> ids;
    for (const auto& r : sink.records) {
        qotest::TelemetryRecord record;
        if (r.typeId == 1 && qotest::decodeTelemetryRecord(r.bytes, record) && !record.values.empty())
            ids.push_back(record.values[0].integer);
    }
    return ids;
}

TEST(GameEventsTest, ProfileSynchronisationSetsTheElevenStatesInOrder) {
    // Initialised states report each change; every one starts from another value.
    GameServerStateBase* states[] = {&StatePushNotificationToken(),
                                     &StatePushNotificationEnabled(),
                                     &StateDotMatrixSize(),
                                     &StateBallTrails(),
                                     &StateChallengeDisplay(),
                                     &StatePopupScore(),
                                     &StateMajorPopupScore(),
                                     &StateNudgeSensitivity(),
                                     &StateVolume(),
                                     &StateVolumePhysic(),
                                     &StateVolumeMusic()};
    for (GameServerStateBase* s : states)
        s->OnInitialized();
    // Each start value differs from what the synchronisation will write, such as -1 against a
    // volume of 0.25. An equal value would be no change and would leave a gap in the recorded ids.
    // The sink isn't installed yet, so these sets aren't recorded.
    StatePushNotificationToken().Set(Qo::String("old-token"));
    StatePushNotificationEnabled().Set(false);
    StateDotMatrixSize().Set(-1);
    StateBallTrails().Set(false);
    StateChallengeDisplay().Set(true);
    StatePopupScore().Set(-1);
    StateMajorPopupScore().Set(-1);
    StateNudgeSensitivity().Set(-1.0f);
    StateVolume().Set(-1.0f);
    StateVolumePhysic().Set(-1.0f);
    StateVolumeMusic().Set(-1.0f);

    // Bits 5 to 8 and 15 are no field of the layout: they go.
    userProfile.setTableHudLayout(0xFFFF);
    userProfile.setBallTrailEnabled(true);
    userProfile.setCompetitionNotifyEnabled(false);
    userProfile.setPopupScore(-5);
    userProfile.setMajorPopupScore(7);
    // This value and the three volumes are binary fractions, which a float holds exactly, so the
    // checks below can compare for equality.
    userProfile.SetControl_nudgeSensitivity(0.75f);
    userProfile.setSfxVolume(0.25f);
    userProfile.setPhysicalSfxVolume(0.5f);
    userProfile.setMusicVolume(0.125f);

    qotest::RecordingTelemetrySink sink;
    // Installed for the synchronisation alone, so the sink holds just its changes, and taken out
    // again before the local sink goes away.
    TelemetrySink* previous = SetTelemetrySink(&sink);
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
    SetTelemetrySink(previous);

    // Compares the whole sequence in the order written, which isn't sorted by id, so moving one
    // Set call within the synchronisation fails here.
    EXPECT_EQ(changedStateIds(sink),
              (std::vector<int64_t>{248, 251, 264, 272, 273, 270, 271, 266, 261, 263, 262}));
    // No application delegate here: an empty token, and notifications on all the same.
    EXPECT_EQ(str(StatePushNotificationToken().Get()), "");
    EXPECT_TRUE(StatePushNotificationEnabled().Get());
    // Bits 5 to 8 are 0x01E0 and bit 15 is 0x8000; taking both from 0xFFFF leaves 0x7E1F.
    EXPECT_EQ(StateDotMatrixSize().Get(), 0x7E1F);
    EXPECT_TRUE(StateBallTrails().Get());
    EXPECT_FALSE(StateChallengeDisplay().Get());
    // The negative value comes through as it is, without being clamped to zero.
    EXPECT_EQ(StatePopupScore().Get(), -5);
    EXPECT_EQ(StateMajorPopupScore().Get(), 7);
    EXPECT_EQ(StateNudgeSensitivity().Get(), 0.75f);
    EXPECT_EQ(StateVolume().Get(), 0.25f);
    EXPECT_EQ(StateVolumePhysic().Get(), 0.5f);
    EXPECT_EQ(StateVolumeMusic().Get(), 0.125f);
}

class TableListTest : public ::testing::Test {
protected:
    // The holder's entries point at previews owned by the fixture. TearDown runs before the
    // fixture is destroyed, so the entries go first.
    void TearDown() override { gTableInfoHolder.Reset(); }

    // A catalogue entry (a group when asked), installed when asked, a base table when asked.
    void add(int contextId, int pltid, bool group, bool installed, bool base) {
        previews.emplace_back(new cTableInfoBase::Preview);
        cTableInfoBase::Preview& preview = *previews.back();
        preview.ContextID = contextId;
        preview.PLTID = pltid;
        preview.IsGroup = group;
        preview.BaseTable = base;
        // The holder makes or finds the entry by context id, while the telemetry states are looked
        // up by the platform table id: add(40, 540, ...) is read back as state 540.
        Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetCreateTableInfo(contextId);
        entry->preview = &preview;
        entry->installed = installed;
        // The base flag and the platform id are kept in both the preview and the record, and are
        // set alike so that the two agree.
        entry->record.baseTable = base;
        entry->record.platformTableId = pltid;
    }

    // Held through pointers so that a preview keeps its address when the vector grows; the entries
    // store that address.
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
};

TEST_F(TableListTest, TableSynchronisationReportsNonGroupTablesAndCountsTheStartableOnesButBaseTables) {
    gTableInfoHolder.Reset();
    add(1, 501, true, false, false);
    add(2, 502, true, false, false);
    // The states are shared with the rest of the program and may already hold tables, so the test
    // compares against this count instead of a fixed one.
    const int before = StateTableDownloaded().GetCount();
    // A start value other than 0 shows that the synchronisation writes the number even when the
    // catalogue holds only groups.
    StatenumOfDownloadedTables().Set(9);
    cTablesChangedEvent::SyncTables2MetricStates();
    EXPECT_EQ(StatenumOfDownloadedTables().Get(), 0);
    EXPECT_EQ(StateTableDownloaded().GetCount(), before);

    // An installed base table: its state becomes true, but it is left out of the number, which
    // ends at 2 for tables 530 and 531.
    add(21, 521, false, true, true);
    add(30, 530, false, true, false);
    add(31, 531, false, true, false);
    add(40, 540, false, false, false);
    // Set to true beforehand, so the false expected below has to be written by the synchronisation
    // and can't be a default.
    StateTableDownloaded().GetState(540)->Set(true);
    cTablesChangedEvent::SyncTables2MetricStates();
    EXPECT_EQ(StatenumOfDownloadedTables().Get(), 2);
    EXPECT_TRUE(StateTableDownloaded().GetState(521)->Get());
    EXPECT_TRUE(StateTableDownloaded().GetState(530)->Get());
    EXPECT_TRUE(StateTableDownloaded().GetState(531)->Get());
    EXPECT_FALSE(StateTableDownloaded().GetState(540)->Get());
    // One state for each of 521, 530, 531 and 540. The groups 501 and 502 add none.
    EXPECT_EQ(StateTableDownloaded().GetCount(), before + 4);
}

} // namespace
} // namespace onlinetest
