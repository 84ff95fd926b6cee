// Telemetry states: deferred values until start-up, change records, collections of elements,
// persisted forms, and the connection-type state fed by network-type changes.

#include "TelemetryFixture.h"

#include "PlatformLib/EnumProperty.h"
#include "PlatformLib/GameServerConnectionType.h"
#include "PlatformLib/GameServerValues.h"

namespace telemetrystatetest {

using namespace PlatformLib;
using namespace telemetrytest;
using qotest::TelemetryValue;

class TelemetryState : public TelemetryTest {
protected:
    // The previous and current value of each "StateChanged" record.
    std::vector<std::pair<int64_t, int64_t>> IntChanges() const {
        // Type 1 is the state change record. The previous and current value are its last two
        // values, so counting from the end works with and without a dimension value after the id.
        // The result has meaning for integer states only, as it reads the integer member.
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& r : Decoded()) {
            if (r.type == 1 && r.values.size() >= 3)
                out.push_back({r.values[r.values.size() - 2].integer, r.values.back().integer});
        }
        return out;
    }
};

using Changes = std::vector<std::pair<int64_t, int64_t>>;

TEST_F(TelemetryState, ValuesSetBeforeStartUpReplayAsChanges) {
    struct Case {
        const char* label;
        // before holds the values set ahead of start-up, pending the queue length they should
        // leave, and changes the previous and current pairs recorded when the queue is replayed.
        std::vector<int64_t> before;
        int pending;
        Changes changes;
    };
    // The state starts at Z = 100.
    const Case cases[] = {
        {"A, B, A", {1, 2, 1}, 3, {{100, 1}, {1, 2}, {2, 1}}},
        {"A, A queues A once", {1, 1}, 1, {{100, 1}}},
        {"the current value", {100}, 1, {}},
        {"nothing", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink.records.clear();
        GameServerIntState state("Z", 3, "account", kTelemetryNoDimension, 0, 999999, 100);
        // A value is dropped only if it equals the last one queued. With 1, 1 the second is
        // dropped, but a single 100 is queued although the state already holds 100, and it
        // disappears later, at the replay.
        for (int64_t v : c.before)
            state.Set(v);
        EXPECT_EQ(state.GetPendingCount(), c.pending);
        // Get answers with the last queued value even though nothing has been recorded yet, so
        // callers see their own Set before start-up.
        EXPECT_EQ(state.Get(), c.before.empty() ? 100 : c.before.back());
        EXPECT_TRUE(sink.records.empty());
        // The replay compares each queued value with the one before it, starting from 100. For 1,
        // 2, 1 this gives three records, and for a queued 100 it gives none.
        state.OnInitialized();
        EXPECT_EQ(IntChanges(), c.changes);
        EXPECT_EQ(state.Get(), c.before.empty() ? 100 : c.before.back());
        EXPECT_EQ(state.GetPendingCount(), 0);
        // After start-up the current value records nothing, a new one records one change.
        sink.records.clear();
        state.Set(state.Get());
        EXPECT_TRUE(sink.records.empty());
        state.Set(7);
        EXPECT_EQ(IntChanges().size(), 1u);
        // Once the change has been recorded the previous value catches up with the current one, so
        // it reads 7 here and not the value before the Set.
        EXPECT_EQ(state.GetPrevious(), 7);
    }
}

TEST_F(TelemetryState, PersistedFormsRoundTrip) {
    GameServerIntState i("I", 1, "account", kTelemetryNoDimension, 0, 999999, -2);
    GameServerFloatState f("F", 2, "account", kTelemetryNoDimension, 0, 999999, 0.5f);
    GameServerBoolState b("B", 3, "account", kTelemetryNoDimension, 0, 999999, true);
    GameServerStrState s("S", 4, "account", kTelemetryNoDimension, 0, 999999, Qo::String("hi"));
    GameServerEnumState<eGSConnectionType> e("E", 5, "account", kTelemetryNoDimension, 0, 999999,
                                             GSConnectionType_Wired);
    // The persisted form is one tagged value with no id and no dimension. An enum is stored like
    // an integer, so Wired takes nine bytes and ends in its number 5.
    EXPECT_EQ(THex(TPersisted(i)), "00fffffffffffffffe");
    EXPECT_EQ(THex(TPersisted(f)), "013f000000");
    EXPECT_EQ(THex(TPersisted(b)), "0301");
    EXPECT_EQ(THex(TPersisted(s)), "0400026869");
    EXPECT_EQ(THex(TPersisted(e)), "000000000000000005");

    // The second set of states starts from other values than the first, so a read that did nothing
    // would show up in the checks below.
    GameServerIntState i2("I", 1, "account", kTelemetryNoDimension, 0, 999999, 0);
    GameServerFloatState f2("F", 2, "account", kTelemetryNoDimension, 0, 999999, 0);
    GameServerBoolState b2("B", 3, "account", kTelemetryNoDimension, 0, 999999, false);
    GameServerStrState s2("S", 4, "account", kTelemetryNoDimension, 0, 999999, Qo::String());
    GameServerEnumState<eGSConnectionType> e2("E", 5, "account", kTelemetryNoDimension, 0, 999999,
                                              GSConnectionType_None);
    const Bytes bi = TPersisted(i), bf = TPersisted(f), bb = TPersisted(b), bs = TPersisted(s),
                be = TPersisted(e);
    ReadBuffer ri = TReaderOf(bi), rf = TReaderOf(bf), rbb = TReaderOf(bb), rs = TReaderOf(bs),
               re = TReaderOf(be);
    // The restore happens before start-up, yet Get returns the new values directly and no change
    // records appear.
    EXPECT_TRUE(i2.Read(ri, 0) && f2.Read(rf, 0) && b2.Read(rbb, 0) && s2.Read(rs, 0) && e2.Read(re, 0));
    EXPECT_EQ(i2.Get(), -2);
    EXPECT_EQ(f2.Get(), 0.5f);
    EXPECT_TRUE(b2.Get());
    EXPECT_EQ(TStr(s2.Get()), "hi");
    EXPECT_EQ(e2.Get(), GSConnectionType_Wired);
    EXPECT_TRUE(sink.records.empty());

    // Short data changes nothing.
    ReadBuffer cut = TReaderOf({4, 0, 5, 'a'});
    // The text announces five bytes and only one follows. The read fails before touching the
    // value, so the state still holds "hi".
    EXPECT_FALSE(s2.Read(cut, 0));
    EXPECT_EQ(TStr(s2.Get()), "hi");
    EXPECT_EQ(TStr(s.ToString()), "State[Name='S', Value=hi]");
}

TEST_F(TelemetryState, CollectionsHoldElementsByIndex) {
    GameServerStrCollectionState ids("Ids", 246, "account", kTelemetryNoDimension, 0, 999999);
    EXPECT_TRUE(ids.IsCollection());
    EXPECT_EQ(ids.GetType(), 2);
    EXPECT_EQ(TStr(ids.ValueToString()), "...");
    // GetState creates the element on first use, with an empty value. The index becomes its
    // dimension, and the id, group and integers come from the collection. A second call with the
    // same index returns the same object.
    GameServerStrCollectionState::Element* first = ids.GetState(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TStr(first->Get()), "");
    EXPECT_EQ(first->GetDimension(), 3);
    EXPECT_EQ(first->GetID(), 246);
    EXPECT_EQ(TStr(first->GetGroup()), "account");
    EXPECT_EQ(first->GetSecondInteger(), 999999);
    EXPECT_EQ(ids.GetState(3), first);
    EXPECT_EQ(ids.GetStateBase(3), first);

    // The collection's own value is not an operation.
    ids.Set(Qo::String("x"));
    EXPECT_EQ(TStr(ids.Get()), "");
    GameServerIntState plain("Plain", 8, "account", kTelemetryNoDimension, 0, 999999, 0);
    // A state that is not a collection answers with null, so code that walks states through the
    // base class has to check the result.
    EXPECT_EQ(plain.GetStateBase(3), nullptr);

    // Elements share the collection's start-up: set before, they replay after.
    first->Set(Qo::String("a"));
    // Negative indices are valid keys. This element is counted, saved and restored under -1 like
    // the others.
    ids.GetState(-1)->Set(Qo::String("b"));
    EXPECT_TRUE(sink.records.empty());
    ids.OnInitialized();
    EXPECT_EQ(sink.records.size(), 2u);
    GameServerStrCollectionState::Element* late = ids.GetState(9);
    // An element created after the collection's start-up counts as started itself, so its first
    // Set records straight away instead of waiting for a replay that has already happened.
    EXPECT_TRUE(late->IsInitialized());
    late->Set(Qo::String("c"));
    const auto records = Decoded();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].values,
              (std::vector<TelemetryValue>{TelemetryValue::Int(246), TelemetryValue::Int(9),
                                           TelemetryValue::Text(""), TelemetryValue::Text("c")}));

    // The forced report gives one record per element.
    sink.records.clear();
    ids.CreateTelemetryEvent();
    EXPECT_EQ(sink.records.size(), 3u);

    const Bytes bytes = TPersisted(ids);
    // A two-byte count is followed by each element's four-byte index and its tagged value. Here a
    // value takes four bytes: the tag, a two-byte length and one letter. Three elements make 26
    // bytes.
    EXPECT_EQ(bytes.size(), 2u + 3 * (4 + 4));
    EXPECT_EQ(THex(Bytes(bytes.begin(), bytes.begin() + 2)), "0003");
    GameServerStrCollectionState back("Ids", 246, "account", 5, 0, 999999);
    // This element is not in the saved bytes. The count of 3 after the read, not 4, shows that
    // reading replaces the contents instead of merging into them.
    back.GetState(77);
    ReadBuffer rb = TReaderOf(bytes);
    ASSERT_TRUE(back.Read(rb, 0));
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(TStr(back.GetState(3)->Get()), "a");
    EXPECT_EQ(TStr(back.GetState(-1)->Get()), "b");
    EXPECT_EQ(TStr(back.GetState(9)->Get()), "c");

    // Cut data keeps the elements read before the cut.
    Bytes cut(bytes.begin(), bytes.end() - 1);
    ReadBuffer cutReader = TReaderOf(cut);
    // Without its last byte the third element cannot be read. The two before it stay, and the
    // three elements held earlier are gone, so unlike a single state a collection does change on a
    // failed read.
    EXPECT_FALSE(back.Read(cutReader, 0));
    EXPECT_EQ(back.GetCount(), 2);
}

TEST_F(TelemetryState, ABoolCollectionWritesCountIndexAndTaggedValue) {
    GameServerBoolCollectionState flags("Flags", 10, "account", kTelemetryNoDimension, 0, 999999);
    flags.GetState(0x01020304)->Set(true);
    // Set before start-up only queues.
    EXPECT_EQ(THex(TPersisted(flags)), "0001"
                                       "01020304"
                                       "0300");
    // The persisted form holds the applied value and not the queued one, so it turns from 0300 to
    // 0301 only here, when the replay applies the queued true.
    flags.OnInitialized();
    EXPECT_EQ(THex(TPersisted(flags)), "0001"
                                       "01020304"
                                       "0301");
}

TEST_F(TelemetryState, NetworkTypesMapToConnectionTypes) {
    // The network numbers are not the enum's own numbers. Network type 1 means Wired, which is
    // stored as 5, and network type 2 means Wifi, stored as 4, so the table cannot be replaced by
    // a cast.
    const std::pair<int, eGSConnectionType> rows[] = {
        {0, GSConnectionType_None},
        {1, GSConnectionType_Wired},
        {2, GSConnectionType_Wifi},
        {3, GSConnectionType_2G},
        {4, GSConnectionType_3G},
        {5, GSConnectionType_4G},
        {255, GSConnectionType_MobileUnknown},
    };
    for (const auto& row : rows) {
        eGSConnectionType type = GSConnectionType_Wired;
        EXPECT_TRUE(ConnectionTypeOfNetworkType(row.first, type)) << row.first;
        EXPECT_EQ(type, row.second) << row.first;
    }
    for (int other : {-1, 6, 7, 254, 256}) {
        eGSConnectionType type = GSConnectionType_Wired;
        EXPECT_FALSE(ConnectionTypeOfNetworkType(other, type)) << other;
    }
}

TEST_F(TelemetryState, ConnectionTypeStateFollowsTheNetwork) {
    // The state is one shared object: two calls give the same address. It can therefore carry a
    // value and a started flag over from earlier code, which the test allows for below.
    GameServerConnectionTypeState& state = GameServerTelemetryDefaultStates::StateConnectionType();
    EXPECT_EQ(&state, &GameServerTelemetryDefaultStates::StateConnectionType());
    EXPECT_EQ(TStr(state.GetName()), "ConnectionType");
    EXPECT_EQ(state.GetID(), 1);
    EXPECT_EQ(TStr(state.GetGroup()), "Global");
    EXPECT_FALSE(state.HasDimension());
    EXPECT_EQ(state.GetFirstInteger(), 1);
    EXPECT_EQ(state.GetSecondInteger(), 999999);
    EXPECT_EQ(state.GetType(), 0);
    if (!state.IsInitialized())
        state.OnInitialized();

    // This moves the state to a known value first. The records are cleared afterwards, so the one
    // expected record does not depend on what the state held before.
    OnNetworkTypeChanged(-1, 2);
    EXPECT_EQ(state.Get(), GSConnectionType_Wifi);
    sink.records.clear();
    OnNetworkTypeChanged(2, 255);
    EXPECT_EQ(state.Get(), GSConnectionType_MobileUnknown);
    EXPECT_EQ(TStr(state.ValueToString()), "6");
    // Reporting the same type again gives no record, and 9 is not in the table, so the single
    // record left is the step from Wifi (4) to MobileUnknown (6), after the state's id 1.
    OnNetworkTypeChanged(255, 255);
    OnNetworkTypeChanged(255, 9); // outside the table: nothing
    EXPECT_EQ(state.Get(), GSConnectionType_MobileUnknown);
    const auto records = Decoded();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(sink.records[0].type, "StateChanged");
    EXPECT_EQ(records[0].values, (std::vector<TelemetryValue>{TelemetryValue::Int(1), TelemetryValue::Int(4),
                                                              TelemetryValue::Int(6)}));
    EXPECT_EQ(TPersisted(state).size(), 9u);
}

TEST(TelemetryConnectionType, TheStoredByteReadsOnlyTheSevenValues) {
    EnumProperty<EnumConnectionType> property;
    const EnumConnectionType::EnumConnectionTypeDescriptor& d = EnumConnectionType::GetDescriptorStatic();
    const char* names[] = {"None", "2G", "3G", "4G", "Wifi", "Wired", "MobileUnknown"};
    // The names are listed in the order of the enum's numbers. Each number has to survive both
    // ways of storing it, through its name and through its single stored byte.
    for (int v = 0; v < 7; ++v) {
        EXPECT_EQ(TStr(d.ToString(eGSConnectionType(v))), names[v]);
        eGSConnectionType parsed = GSConnectionType_None;
        EXPECT_TRUE(d.Parse(names[v], parsed));
        EXPECT_EQ(parsed, eGSConnectionType(v));
        eGSConnectionType read = GSConnectionType_None;
        ReadBuffer rb = TReaderOf({uint8_t(v)});
        EXPECT_TRUE(property.Read(rb, read));
        EXPECT_EQ(read, eGSConnectionType(v));
    }
    eGSConnectionType unchanged = GSConnectionType_Wired;
    // Names are matched with their case, so "wifi" is refused although "Wifi" is a valid name.
    EXPECT_FALSE(d.Parse("wifi", unchanged));
    EXPECT_EQ(TStr(d.ToString(eGSConnectionType(7))), "");
    ReadBuffer seven = TReaderOf({7});
    // 7 is the first number past the enum. The read refuses it and does not hand out a value that
    // has no name.
    EXPECT_FALSE(property.Read(seven, unchanged));
    EXPECT_EQ(TStr(property.GetSignature()), "Enum<ConnectionType>");
}

} // namespace telemetrystatetest
