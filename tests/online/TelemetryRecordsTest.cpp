// The schema through a running telemetry service and the loopback server's channel 'M':
// every event type raised from code writes the record its golden row describes (id, value
// count, tags in order), raising by name takes the gameplay events' variable texts, and the
// server's configuration reaches the parameters, their readers by name and the online
// configuration.

#include "SchemaFixture.h"
#include "SchemaGolden.h"
#include "ServedTelemetry.h"

#include "Events/TelemetrySeams.h"
#include "Process/VN/VNOnlineConfig.h"
#include "netserver/TelemetryRecords.h"
#include "netserver/TelemetryServer.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace onlinetest {
namespace {

using namespace PlatformLib;
using qotest::TelemetryRecord;
using qotest::TelemetryServer;
using qotest::TelemetryValue;

// ---- raising every type generically, with a value per position ----

const std::string& sampleText(size_t i) {
    // Built once, on the first call, and kept for the rest of the process, so the returned
    // references stay valid. There is one text for each position below kMaxParams, position 3
    // giving "text3"; the index is not checked, so it must stay below kMaxParams.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int k = 0; k < GameServerEvent::kMaxParams; ++k)
            t.push_back("text" + std::to_string(k));
        return t;
    }();
    return texts[i];
}

// Left undefined on purpose of the language: a value kind without a specialization below stops the
// build. In each one, wire() is derived from value(), so what is passed to Create and what is
// expected back from the server cannot drift apart.
template <class K> struct Sample;
template <> struct Sample<TelemetrySchema::I> {
    // The position is part of the value, 1000 for position 0 and 1004 for position 4, so two
    // integers written in the wrong order do not compare equal.
    static int64_t value(size_t i) { return 1000 + int64_t(i); }
    static TelemetryValue wire(size_t i) { return TelemetryValue::Int(value(i)); }
};
template <> struct Sample<TelemetrySchema::F> {
    // Halves such as 2.5 for position 2 are exact in binary, so the decoded value can be compared
    // with == and no tolerance.
    static float value(size_t i) { return 0.5f + float(i); }
    static TelemetryValue wire(size_t i) { return TelemetryValue::Float(value(i)); }
};
template <> struct Sample<TelemetrySchema::B> {
    // Alternates by position, so neighbouring bools differ: position 0 is true, position 1 false.
    static bool value(size_t i) { return i % 2 == 0; }
    static TelemetryValue wire(size_t i) { return TelemetryValue::Bool(value(i)); }
};
template <> struct Sample<TelemetrySchema::T> {
    static Qo::PureString value(size_t i) {
        // The characters belong to the static table in sampleText, so the pointer stays good after
        // this call returns.
        return Qo::PureString(sampleText(i).c_str(), int(sampleText(i).size()));
    }
    static TelemetryValue wire(size_t i) { return TelemetryValue::Text(sampleText(i)); }
};

template <class Self, class... K, size_t... I>
void createWithSamples(std::vector<TelemetryValue>& expected, std::index_sequence<I...>) {
    (expected.push_back(Sample<K>::wire(I)), ...);
    // The fold above runs left to right and fills the vector in position order. The order in which
    // these arguments are evaluated is unspecified, which does no harm because each value depends
    // on its index alone.
    Self::Create(Sample<K>::value(I)...);
}

// Types with a Create: raised with the samples, true. Others: false.
template <class Self, class... K>
bool raise(TelemetrySchema::EventClass<Self, TelemetrySchema::Create, K...>*,
           std::vector<TelemetryValue>& expected) {
    // The event pointer is null and serves only to pick the overload: converting it to the
    // EventClass base lets the compiler deduce Self and the kinds K. For three kinds the sequence
    // is 0, 1, 2.
    createWithSamples<Self, K...>(expected, std::index_sequence_for<K...>());
    return true;
}
// Chosen when the second EventClass argument is something other than Create. With Create both
// overloads match and the more specialized one above wins. The vector is left as it was.
template <class Self, class R, class... K>
bool raise(TelemetrySchema::EventClass<Self, R, K...>*, std::vector<TelemetryValue>&) {
    return false;
}

const std::map<std::string, std::function<bool(std::vector<TelemetryValue>&)>>& raisers() {
    // The schema data file is expanded here into one map entry per event, keyed by the event's
    // bare name. The class name is pasted together around it, so an entry IAPPurchaseSuccess calls
    // raise for GameServerIAPPurchaseSuccessEvent. An event added to the data file therefore
    // appears here without an edit.
    static const std::map<std::string, std::function<bool(std::vector<TelemetryValue>&)>> table = {
#define QO_TELEMETRY_EVENT(id, Name, group, raising, ...)                                                    \
    {#Name, [](std::vector<TelemetryValue>& e) {                                                             \
         return raise(static_cast<GameServer##Name##Event*>(nullptr), e);                                    \
     }},
#include "Events/TelemetrySchema.def"
#undef QO_TELEMETRY_EVENT
    };
    return table;
}

std::string kindOf(const TelemetryValue& v) {
    // Turns a decoded tag into the word the golden rows use for a value kind. A tag outside these
    // four cases, 2 included, falls through to "?".
    switch (v.tag) {
    case 0:
        return "int";
    case 1:
        return "float";
    case 3:
        return "bool";
    case 4:
        return "text";
    }
    return "?";
}

// Fixture that starts the service with registerSchema and turns the packets the loopback server
// received back into records, so the tests compare what was sent and not what was raised.
class OnlineServiceTest : public ServedTelemetryTest {
protected:
    // The service knowing the whole schema.
    void startService() { ServedTelemetryTest::startService(registerSchema); }

    // Closes the open buffer and waits for everything sent; the records of the schema's types.
    std::vector<TelemetryRecord> flushRecords() {
        // Taken before the queue is pushed, so that only packets arriving from here on are decoded
        // and a second flush in the same test does not return the first one's records.
        const size_t before = telemetry->Packets().size();
        service->AddEventsToSendQueue();
        // Both conditions are needed: a new packet alone could be the first of several, and an
        // empty queue alone does not show that the server has received anything.
        runUntil([&] { return telemetry->Packets().size() > before && service->GetQueuedPacketCount() == 0; },
                 400, 0.5);
        std::vector<TelemetryRecord> records;
        for (size_t p = before; p < telemetry->Packets().size(); ++p) {
            const std::vector<uint8_t>& data = telemetry->Packets()[p].data;
            size_t at = 0, used = 0;
            TelemetryRecord record;
            // A packet holds records back to back, and used is the length of the one just decoded.
            // A failed decode ends the loop with at short of the packet's size, which the check
            // after the loop reports.
            while (at < data.size() &&
                   qotest::decodeTelemetryRecord(data.data() + at, data.size() - at, record, &used)) {
                at += used;
                // Types 1 and 2 are the state-changed and parameter-changed events of the
                // definition classes. They travel in the same packets, so they are stepped over
                // but not returned.
                if (record.type > 2)
                    records.push_back(record);
            }
            EXPECT_EQ(at, data.size()) << "a record did not decode";
        }
        return records;
    }
};

// Events are raised in the order of the golden table and record i is then compared with raised row
// i, so the test also depends on the service keeping the order of raising.
TEST_F(OnlineServiceTest, EveryRaisedTypeWritesItsGoldenRecord) {
    startService();
    struct Raised {
        SchemaGolden::Row row;
        std::vector<TelemetryValue> expected;
    };
    std::vector<Raised> raised;
    for (const SchemaGolden::Row& row : SchemaGolden::load(goldenPath())) {
        if (row.kind != "event")
            continue;
        SCOPED_TRACE(row.name);
        auto found = raisers().find(row.name);
        // Stops the test here, because found is dereferenced below.
        ASSERT_NE(found, raisers().end()) << "no type of this name in the product";
        std::vector<TelemetryValue> expected;
        // Rows whose type has no Create are left out, which keeps raised parallel to the records
        // that come back.
        if (found->second(expected))
            raised.push_back({row, expected});
    }
    // Every type but the eight that are not raised and the twelve raised by name.
    EXPECT_EQ(raised.size(), 87u - 8u - 12u);
    const std::vector<TelemetryRecord> records = flushRecords();
    // The loop indexes records with positions of raised, so unequal sizes must end the test first.
    // 87 - 8 - 12 makes 67 of each.
    ASSERT_EQ(records.size(), raised.size());
    for (size_t i = 0; i < raised.size(); ++i) {
        const SchemaGolden::Row& row = raised[i].row;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(records[i].type, row.id);
        // Every one of the 67 records carries 0, because the sequence counts raises per event type
        // and not over all events. The second purchase failure further down gets 1.
        EXPECT_EQ(records[i].sequence, 0u);
        // Guards the indexing of values in the next loop. That loop names the position whose kind
        // is wrong, which the comparison of the whole vector after it cannot do.
        ASSERT_EQ(records[i].count, row.kinds.size());
        for (size_t k = 0; k < row.kinds.size(); ++k)
            EXPECT_EQ(kindOf(records[i].values[k]), row.kinds[k]) << "value " << k;
        EXPECT_TRUE(records[i].values == raised[i].expected);
    }

    // The purchase outcomes end in different orders: success purchase id, table id, result;
    // failure error code, purchase id, table id.
    GameServerIAPPurchaseSuccessEvent::Create("sku", 1.5f, "EUR", 0.0f, "UNKNOWN", 41, 7, 1);
    // The same 41 and 7 as in the success, but behind the error code -3, so 41 moves from position
    // 5 to 6 and 7 from position 6 to 7.
    GameServerIAPPurchaseFailedEvent::Create("sku", 1.5f, "EUR", 0.0f, "UNKNOWN", -3, 41, 7);
    const std::vector<TelemetryRecord> purchases = flushRecords();
    ASSERT_EQ(purchases.size(), 2u);
    ASSERT_EQ(purchases[0].values.size(), 8u);
    ASSERT_EQ(purchases[1].values.size(), 8u);
    EXPECT_EQ(purchases[0].values[5].integer, 41);
    EXPECT_EQ(purchases[0].values[7].integer, 1);
    EXPECT_EQ(purchases[1].values[5].integer, -3);
    EXPECT_EQ(purchases[1].values[7].integer, 7);
    // Second raise of this type in the test, the first being the one with sample values.
    EXPECT_EQ(purchases[1].sequence, 1u);
}

TEST_F(OnlineServiceTest, RaisingByNameTakesTheGameplayTextsAndIgnoresUnknownNames) {
    startService();
    using P = TelemetryEventParameter;
    // Eight values in spite of the name: four integers, then four texts. The count passed to
    // CreateEvent decides how many of them an event takes.
    const P four[] = {P::MakeInt64(5),  P::MakeInt64(-77), P::MakeInt64(2),  P::MakeInt64(3),
                      P::MakeText("a"), P::MakeText("b"),  P::MakeText("c"), P::MakeText("d")};
    GetTelemetrySink().CreateEvent("BallSave", four, 8);
    // A count of 4 stops before the texts, so this event carries the integers only.
    GetTelemetrySink().CreateEvent("DiridEvent", four, 4);
    GetTelemetrySink().CreateEvent("NoSuchEvent", four, 8);
    // Both fractions are exact in binary, so they come through the conversion to float unchanged.
    const P sync[] = {P::MakeFloat(0.25), P::MakeFloat(0.125)};
    GetTelemetrySink().CreateEvent("TimeSync", sync, 2);
    const std::vector<TelemetryRecord> records = flushRecords();
    // Four raises and three records: the unknown name writes nothing and does not disturb the
    // event raised after it.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, 1270);
    EXPECT_EQ(records[0].count, 8);
    EXPECT_EQ(records[0].values[7].text, "d");
    EXPECT_EQ(records[1].type, 1130);
    EXPECT_EQ(records[1].count, 4);
    EXPECT_EQ(records[2].type, 939);
    EXPECT_EQ(records[2].values[1].number, 0.125f);
}

TEST_F(OnlineServiceTest, TheServersConfigurationReachesParametersReadersByNameAndTheOnlineConfiguration) {
    startService();
    using namespace GameServerTelemetryParameters;
    cVNOnlineConfig& config = *cVNOnlineConfig::Get();
    // Read before the server's configuration arrives, so that the 3600 seen afterwards is known to
    // come from it.
    EXPECT_EQ(ParameterForce_state_send_freq_sec().Get(), 72000.0f);
    // The numbers and flags sent here differ from those put back at the end, for example 1.25
    // against 1.0 and DialogType 2 against 1, so a reader stuck on its default fails below.
    configure("\t\tPorszivoFactor = \"1.25\"\n\t\tTP_85_Stage_1 = \"22.5\"\n\t\tForce_state_send_freq_sec = "
              "\"3600\"\n"
              "\t\tBannerEnabled = \"True\"\n\t\tBannerID = \"b-1\"\n\t\tStartingPopups = \"True\"\n"
              "\t\tTutorialEnabled = \"False\"\n\t\tEnableTutorialSkipButton = \"False\"\n"
              "\t\tDialogType = \"2\"\n\t\tInstantEnterOnTouch = \"False\"\n\t\tTutorialPopUp = \"False\"\n"
              "\t\tPlungerHelperAppaerTimer = \"0.5\"\n\t\tCampaign2Start = \"2030.01.02 03:04:05\"\n"
              "\t\tCampaign2End = \"2030.02.02 03:04:05\"\n\t\tCampaign2ID = \"spring\"\n"
              "\t\tCampaign2DialogType = \"3\"\n\t\tLogoSkippable = \"False\"\n");
    EXPECT_EQ(ParameterForce_state_send_freq_sec().Get(), 3600.0f);

    // The table logic's reads by name go through the telemetry seam.
    int type = -1;
    long long integer = 0;
    float real = 0;
    Qo::String text;
    // The out values are looked at only after a true result. The type tells which one to read: a
    // float arrives in real, a bool in integer with False as 0.
    ASSERT_TRUE(gameTelemetrySeam().telemetryParameter("PorszivoFactor", type, integer, real, text));
    EXPECT_EQ(type, GameServerValueType_Float);
    EXPECT_EQ(real, 1.25f);
    ASSERT_TRUE(gameTelemetrySeam().telemetryParameter("TP_85_Stage_1", type, integer, real, text));
    EXPECT_EQ(real, 22.5f);
    ASSERT_TRUE(gameTelemetrySeam().telemetryParameter("LogoSkippable", type, integer, real, text));
    EXPECT_EQ(type, GameServerValueType_Bool);
    EXPECT_EQ(integer, 0);
    // The schema has no parameter of this name, so the seam answers false.
    EXPECT_FALSE(gameTelemetrySeam().telemetryParameter("Campaign4Start", type, integer, real, text));

    EXPECT_TRUE(config.IsBannerEnabled());
    EXPECT_EQ(str(config.GetBannerID()), "b-1");
    EXPECT_TRUE(config.IsStartingPopups());
    EXPECT_FALSE(config.IsTutorialEnabled());
    EXPECT_FALSE(config.IsEnabledTutorialSkipButton());
    EXPECT_EQ(config.GetDialogType(), 2);
    EXPECT_FALSE(config.IsInstantEnterOnTouch());
    EXPECT_FALSE(config.IsForceTutorialPopUp());
    EXPECT_EQ(config.GetPlungerHelperAppaerTimer(), 0.5f);
    EXPECT_EQ(str(config.GetCampaignStart(2)), "2030.01.02 03:04:05");
    EXPECT_EQ(str(config.GetCampaignEnd(2)), "2030.02.02 03:04:05");
    EXPECT_EQ(str(config.GetCampaignID(2)), "spring");
    EXPECT_EQ(config.GetCampaignDialogType(2), 3);
    // Campaign 1 was not in the configuration and still has its default date. Campaign 4 has no
    // start parameter at all, and its reader falls back to the same date.
    EXPECT_EQ(str(config.GetCampaignStart(1)), "1900.01.01 00:00:00");
    EXPECT_EQ(str(config.GetCampaignStart(4)), "1900.01.01 00:00:00");
    EXPECT_EQ(config.GetCampaignDialogType(4), 1);

    // The definitions live as long as the process: the server puts the defaults back.
    configure("\t\tPorszivoFactor = \"1.0\"\n\t\tTP_85_Stage_1 = \"21.0\"\n\t\tForce_state_send_freq_sec = "
              "\"72000\"\n"
              "\t\tBannerEnabled = \"False\"\n\t\tBannerID = \"\"\n\t\tStartingPopups = \"False\"\n"
              "\t\tTutorialEnabled = \"True\"\n\t\tEnableTutorialSkipButton = \"True\"\n"
              "\t\tDialogType = \"1\"\n\t\tInstantEnterOnTouch = \"True\"\n\t\tTutorialPopUp = \"True\"\n"
              "\t\tPlungerHelperAppaerTimer = \"0.1\"\n\t\tCampaign2Start = \"1900.01.01 00:00:00\"\n"
              "\t\tCampaign2End = \"1900.01.01 00:00:00\"\n\t\tCampaign2ID = \"\"\n"
              "\t\tCampaign2DialogType = \"1\"\n\t\tLogoSkippable = \"True\"\n");
    // Confirms that the second configuration has arrived. Other tests in this process read the
    // same definitions and expect defaults such as 72000 for Force_state_send_freq_sec.
    EXPECT_TRUE(config.IsTutorialEnabled());
    EXPECT_EQ(ParameterPorszivoFactor().Get(), 1.0f);
    EXPECT_EQ(str(config.GetCampaignID(2)), "");
}

} // namespace
} // namespace onlinetest
