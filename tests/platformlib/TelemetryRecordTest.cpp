// The telemetry event record: its bytes, the tagged values of plain values, parameters and
// states, the limits on texts and floats, the time stamp and the sequence per type.

#include "TelemetryFixture.h"

#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerValues.h"
#include "support/CountingNew.h"

#include <cmath>
#include <functional>
#include <limits>

namespace telemetryrecordtest {

using namespace PlatformLib;
using namespace telemetrytest;
using qotest::TelemetryValue;

// The eight time-stamp bytes, in hex, that the golden records carry between the sequence and the
// value count. The golden test sets no clock itself, so this text has to agree with the stamp the
// fixture provides.
const char* const kStamp = "0000001122334455";

class TelemetryRecord : public TelemetryTest {};

// A record starts with 15 bytes, all big-endian: type (2), sequence (4), time stamp (8) and value
// count (1). Tagged values follow: 00 with an eight-byte integer, 01 with a four-byte float, 03
// with a one-byte bool, 04 with a two-byte length and the text.
TEST_F(TelemetryRecord, GoldenBytesOfTheRecordKinds) {
    static const GameServerEventType plain(70, "Plain", "gameplay_");
    struct Case {
        const char* label;
        std::function<void()> make;
        std::string hex;
    };
    // The order of the cases matters. Sequences run on from case to case, so the two state changes
    // expect 0 and 1 and the four events of type 70 expect 0 to 3. A case put in between shifts
    // the numbers after it.
    const Case cases[] = {
        {"a dimensionless bool state going from false to true",
         [] {
             // Three values are expected: the id 9, the previous false and the new true. Without a
             // dimension no value is written in its place, so readers have to use the count to
             // tell the two shapes apart.
             GameServerBoolState state("Flag", 9, "account", kTelemetryNoDimension, 0, 999999, false);
             state.OnInitialized();
             state.Set(true);
         },
         std::string("0001") + "00000000" + kStamp + "03" + "000000000000000009" + "0300" + "0301"},
        {"an element of a collection carries its index as dimension",
         [] {
             GameServerBoolCollectionState collection("Flags", 9, "account", kTelemetryNoDimension, 0,
                                                      999999);
             collection.OnInitialized();
             // The element is fetched after the collection has started up, so this Set records at
             // once. Before start-up it would only be queued and the case would find no record.
             collection.GetState(7)->Set(true);
         },
         std::string("0001") + "00000001" + kStamp + "04" + "000000000000000009" + "000000000000000007" +
             "0300" + "0301"},
        {"a parameter with dimension 7 changed by the server",
         [] {
             // The values are the id 5, the dimension 7, the old value 1 and the new value -2. The
             // negative number is written in two's complement over eight bytes, as
             // fffffffffffffffe.
             GameServerIntParameter parameter("Speed", 5, 7, 1);
             parameter.UpdateCache("-2", 1);
         },
         std::string("0002") + "00000000" + kStamp + "04" + "000000000000000005" + "000000000000000007" +
             "000000000000000001" + "00fffffffffffffffe"},
        {"an event without parameters", [] { GameServerEvent event(plain); },
         std::string("0046") + "00000000" + kStamp + "00"},
        {"parameters 1 and 3 present, 2 absent, become the first and the second",
         [] {
             const int64_t first = 258;
             const Qo::PureString third("ab", 2);
             // An absent parameter leaves neither a value nor a gap, so the count is 2 and the
             // text moves up to second place. A reader cannot tell from the record which parameter
             // was left out.
             GameServerEvent event(plain, GSEParam(first), GSEParam(), GSEParam(third));
         },
         std::string("0046") + "00000001" + kStamp + "02" + "000000000000000102" + "040002" + "6162"},
        {"a float, a bool and a null text",
         [] {
             const float f = 1.5f;
             const bool b = false;
             const Qo::PureString none;
             // The null text is written like an empty one, as tag 04 with length 0. The float 1.5
             // is 3fc00000 in IEEE form.
             GameServerEvent event(plain, GSEParam(f), GSEParam(b), GSEParam(none));
         },
         std::string("0046") + "00000002" + kStamp + "03" + "013fc00000" + "0300" + "040000"},
        {"infinities and NaN are written as 0",
         [] {
             const float values[3] = {std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN()};
             GameServerEvent event(plain, GSEParam(values[0]), GSEParam(values[1]), GSEParam(values[2]));
         },
         std::string("0046") + "00000003" + kStamp + "03" + "0100000000" + "0100000000" + "0100000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the captured records are cleared here. The sink's sequence counters keep running,
        // which the expected sequences and the final check on type 70 depend on.
        sink.records.clear();
        c.make();
        ASSERT_EQ(sink.records.size(), 1u);
        EXPECT_EQ(THex(sink.records[0].bytes), c.hex);
        EXPECT_EQ(sink.records[0].declaredSize, sink.records[0].bytes.size());
    }
    // Four events of type 70 were sent with sequences 0 to 3, so the sink now holds 4 as the next
    // one.
    EXPECT_EQ(sink.sequences[70], 4u);
}

TEST_F(TelemetryRecord, ATextIsCutTo65535BytesAndANonFiniteFloatStaysInMemory) {
    static const GameServerEventType type(71, "Texts", "ui_");
    const std::string big(70000, 'x');
    const Qo::PureString text(big.data(), int(big.size()));
    // The event reaches the sink from its constructor: it is still in scope when the record is
    // counted on the next line.
    GameServerEvent event(type, GSEParam(text));
    ASSERT_EQ(sink.records.size(), 1u);
    // The sum is the 15-byte record head, the text's tag and two-byte length, and 65535 bytes of
    // text. That is the largest length two bytes can hold, so the other 4465 characters are
    // dropped.
    EXPECT_EQ(sink.records[0].bytes.size(), 15u + 3u + 65535u);
    const auto records = Decoded();
    EXPECT_EQ(records[0].values[0].text, big.substr(0, 65535));

    GameServerFloatState state("Ratio", 12, "account", kTelemetryNoDimension, 0, 999999, 1.0f);
    state.OnInitialized();
    state.Set(std::numeric_limits<float>::quiet_NaN());
    // NaN is replaced only on the way out. The state itself keeps it, while the change record and
    // the persisted form both carry 0, so a state restored from its persisted form will not be NaN
    // again.
    EXPECT_TRUE(std::isnan(state.Get()));
    const auto changed = Decoded();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].values[2], TelemetryValue::Float(0.0f));
    EXPECT_EQ(THex(TPersisted(state)), "0100000000");
}

TEST_F(TelemetryRecord, BeforeTheClockIsSynchronisedTheStampIsNegative) {
    // The source is removed before the event is made, because the stamp is already in the record
    // once the constructor returns.
    SetTelemetryTimeStampSource(nullptr);
    static const GameServerEventType type(72, "Early", "ui_");
    GameServerEvent event(type);
    const auto records = Decoded();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_LT(records[0].timeStamp, 0);
}

TEST_F(TelemetryRecord, SequencesCountPerTypeFromZero) {
    GameServerIntState a("A", 20, "account", kTelemetryNoDimension, 0, 999999, 0);
    GameServerIntParameter p("P", 21, kTelemetryNoDimension, 0);
    a.OnInitialized();
    a.Set(1);
    // This change falls between the two state changes but has its own type, so it starts at 0 and
    // leaves the next state change at 1.
    p.UpdateCache("4", 1);
    a.Set(2);
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[0].type, "StateChanged");
    EXPECT_EQ(sink.records[0].sequence, 0u);
    EXPECT_EQ(sink.records[1].type, "ParamChanged");
    EXPECT_EQ(sink.records[1].sequence, 0u);
    EXPECT_EQ(sink.records[2].sequence, 1u);
    const auto records = Decoded();
    // The values are the id 20, then the previous value 1 and the new value 2. The previous value
    // is the one from the first Set, not the initial 0.
    EXPECT_EQ(records[2].values, (std::vector<TelemetryValue>{TelemetryValue::Int(20), TelemetryValue::Int(1),
                                                              TelemetryValue::Int(2)}));
}

TEST_F(TelemetryRecord, ACollectionGivenAsAParameterAddsNoValues) {
    static const GameServerEventType type(73, "WithCollection", "ui_");
    GameServerStrCollectionState ids("Ids", 30, "account", kTelemetryNoDimension, 0, 999999);
    // The collection has not started up, so this Set only queues and adds no record. The event
    // below is then the single record in the sink.
    ids.GetState(1)->Set(Qo::String("x"));
    const int64_t after = 5;
    GameServerEvent event(type, GSEParam(static_cast<const GameServerStateBase*>(&ids)), GSEParam(after));
    const auto records = Decoded();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].values, (std::vector<TelemetryValue>{TelemetryValue::Int(5)}));
}

TEST_F(TelemetryRecord, RegistrationsFollowTheDimensionAndTheName) {
    // The sink may already hold registrations from before this test, so the counts are compared
    // with these starting sizes and not with fixed numbers.
    const size_t parameters = sink.registeredParameters.size();
    const size_t states = sink.registeredStates.size();
    GameServerIntParameter alone("Alone", 40, kTelemetryNoDimension, 0);
    GameServerIntParameter variant("Variant", 41, 3, 0);
    GameServerBoolState named("Named", 42, "account", kTelemetryNoDimension, 0, 999999, false);
    GameServerBoolState unnamed("", 43, "account", kTelemetryNoDimension, 0, 999999, false);
    GameServerBoolCollectionState collection("Set", 44, "account", kTelemetryNoDimension, 0, 999999);
    // An element never registers, even at the index that equals the no-dimension marker.
    collection.GetState(kTelemetryNoDimension);
    GameServerEventType type(74, "Registered", "ui_");
    // Of the two parameters only the one without a dimension is added. Among the states, the one
    // with an empty name is left out, while the named state and the collection itself are added in
    // the order they were built.
    ASSERT_EQ(sink.registeredParameters.size(), parameters + 1);
    EXPECT_EQ(sink.registeredParameters.back().name, "Alone");
    ASSERT_EQ(sink.registeredStates.size(), states + 2);
    EXPECT_EQ(sink.registeredStates[states].name, "Named");
    EXPECT_EQ(sink.registeredStates[states + 1].name, "Set");
    ASSERT_FALSE(sink.registeredEventTypes.empty());
    EXPECT_EQ(sink.registeredEventTypes.back().id, 74);
}

TEST_F(TelemetryRecord, ParameterTextsFollowTheirTypes) {
    const int64_t i = -12;
    const float f = 0.5f;
    const bool b = true;
    const std::string longText(1500, 'y');
    const Qo::PureString text(longText.data(), int(longText.size()));
    GameServerIntParameter p("Shown", 50, 2, 9);
    // type is the value's kind (0 integer, 1 float, 2 text, 3 bool, -1 for an absent parameter),
    // and values is how many tagged values the parameter adds to a record.
    struct Case {
        GSEParam param;
        int type;
        int values;
        std::string text;
    };
    // The text form is cut to 1024 characters, far below the 65535 bytes a record can carry. The
    // parameter object reports the type of its integer value but counts as four values, as it has
    // a dimension.
    const Case cases[] = {
        {GSEParam(i), 0, 1, "-12"},
        {GSEParam(f), 1, 1, "0.500000"},
        {GSEParam(b), 3, 1, "True"},
        {GSEParam(text), 2, 1, longText.substr(0, 1024)},
        {GSEParam(static_cast<const GameServerParameterBase*>(&p)), 0, 4,
         "Parameter[Name='Shown', Dim=2, Value=9]"},
        {GSEParam(), -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        GSEParam::Text out;
        c.param.ToString(out);
        EXPECT_EQ(TStr(out), c.text);
        EXPECT_EQ(c.param.GetType(), c.type);
        EXPECT_EQ(c.param.GetEventParamNum(), c.values);
    }
}

// Writing a full record into a buffer sized beforehand takes no allocation.
class PresizedSink : public TelemetrySink {
public:
    PresizedSink() : buffer(new WriteBuffer(4096)) {}
    void SendEvent(const GameServerEvent& event) override {
        // The counter is made after the event and read before GetDataSize runs, so it covers the
        // Write call alone. The buffer was allocated in the constructor and does not count.
        qotest::AllocationCounter counter;
        event.Write(7, *buffer);
        allocations = counter.allocations();
        size = event.GetDataSize();
    }
    RCOReference<WriteBuffer> buffer;
    // Starts at -1 so that a sink that was never called cannot pass the check for 0 allocations.
    long long allocations = -1;
    uint32_t size = 0;
};

TEST_F(TelemetryRecord, WritingATwentyParameterRecordAllocatesNothing) {
    static const GameServerEventType type(75, "Wide", "ui_");
    GameServerFloatParameter parameter("Wide", 76, 4, 2.0f);
    GameServerStrState state("Label", 77, "account", kTelemetryNoDimension, 0, 999999, Qo::String("abc"));
    const int64_t n = 1;
    const float f = 2.5f;
    const bool b = true;
    const Qo::PureString text("text", 4);
    const GameServerParameterBase* pp = &parameter;
    const GameServerStateBase* sp = &state;
    PresizedSink presized;
    SetTelemetrySink(&presized);
    // Everything the event refers to, the sink included, is built before this counter. It then
    // covers building, sending and destroying the event, since the inner block ends before the
    // count is read.
    qotest::AllocationCounter counter;
    {
        GameServerEvent event(type, GSEParam(n), GSEParam(f), GSEParam(b), GSEParam(text), GSEParam(pp),
                              GSEParam(sp), GSEParam(n), GSEParam(f), GSEParam(b), GSEParam(text),
                              GSEParam(pp), GSEParam(sp), GSEParam(n), GSEParam(f), GSEParam(b),
                              GSEParam(text), GSEParam(pp), GSEParam(sp), GSEParam(n), GSEParam(f));
    }
    EXPECT_EQ(counter.allocations(), 0);
    // The fixture's sink goes back in before the first ASSERT below. An assertion that returns
    // early would otherwise leave the global pointer on the local sink after its destruction.
    SetTelemetrySink(&sink);
    EXPECT_EQ(presized.allocations, 0);
    EXPECT_EQ(uint32_t(presized.buffer->GetLength()), presized.size);
    qotest::TelemetryRecord record;
    const Bytes bytes = TBytesOf(*presized.buffer);
    ASSERT_TRUE(qotest::decodeTelemetryRecord(bytes, record));
    // Three runs of value, float, bool, text, parameter (4 values), state (3), then two more.
    EXPECT_EQ(record.count, 3 * 11 + 2);
    // 7 is the number the sink passed to Write. The sequence is supplied by whoever writes the
    // event and is not kept in the event itself.
    EXPECT_EQ(record.sequence, 7u);
}

} // namespace telemetryrecordtest
