// The schema as InitTelemetry registers it, row by row against the golden table kept apart
// from the product's data file; accessors returning one object registered once (also when
// two threads make the first call, and when called before InitTelemetry); parameters reading
// their defaults and by-name lookups falling back to the caller's default.

#include "SchemaFixture.h"
#include "SchemaGolden.h"

#include "PlatformLib/GameServerConnectionType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace onlinetest {
namespace {

using namespace PlatformLib;
using Registration = qotest::RecordingTelemetrySink::Registration;

// Keeps the order of the golden table, which the tests below rely on when they compare row i with
// registration i. The table is loaded anew on each call.
std::vector<SchemaGolden::Row> goldenRows(const std::string& kind) {
    std::vector<SchemaGolden::Row> rows;
    for (const SchemaGolden::Row& row : SchemaGolden::load(goldenPath()))
        if (row.kind == kind)
            rows.push_back(row);
    return rows;
}

// The value a golden default names, against the value the definition started with.
::testing::AssertionResult sameValue(const std::string& golden, const StartValue& value) {
    // A collection holds its values in its elements, so the only golden text accepted for it is
    // "-". This is settled first because the comparisons below need a single value.
    if (value.type.find("_per_index") != std::string::npos) {
        if (golden == "-")
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "a collection has no default, golden " << golden;
    }
    // Stays false for a type that none of the branches knows, so a new value type fails until it
    // is handled here. Enums compare by their integer. A float is parsed by strtof to the same
    // precision as the product's value. A bool must be spelled true or false: without that second
    // condition any other word would pass as false.
    bool same = false;
    if (value.type == "int" || value.type == "enum")
        same = std::strtoll(golden.c_str(), nullptr, 10) == value.integer;
    else if (value.type == "float")
        same = std::strtof(golden.c_str(), nullptr) == value.real;
    else if (value.type == "bool")
        same = (golden == "true") == value.flag && (golden == "true" || golden == "false");
    else if (value.type == "text")
        same = SchemaGolden::unquote(golden) == value.text;
    if (same)
        return ::testing::AssertionSuccess();
    // Prints all the value fields; the type printed in front tells which of them was compared.
    return ::testing::AssertionFailure()
           << "golden " << golden << ", product " << value.type << " " << value.integer << "/" << value.real
           << "/" << value.flag << "/\"" << value.text << "\"";
}

TEST(TelemetrySchemaTest, InitTelemetryRegistersExactlyTheGoldenStatesInOrder) {
    // One startup is shared by the tests in this file. Its sink lists what was registered, and
    // s.states holds the starting values at the same indices.
    const SchemaStartup& s = schemaStartup();
    const std::vector<SchemaGolden::Row> rows = goldenRows("state");
    ASSERT_EQ(rows.size(), 29u);
    // The loop indexes three lists by the golden row number, so a difference in length must end
    // the test before it.
    ASSERT_EQ(s.sink.registeredStates.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const Registration& r = s.sink.registeredStates[i];
        // The cast is not checked at run time; it is right because this list holds states only.
        const GameServerStateBase* state = static_cast<const GameServerStateBase*>(r.object);
        // Golden numbers start at 1, so row 0 carries 1. This checks the table's own order, and
        // the name and id checks then hold the product to it.
        EXPECT_EQ(rows[i].registration, int(i) + 1);
        EXPECT_EQ(r.name, rows[i].name);
        EXPECT_EQ(r.id, rows[i].id);
        EXPECT_EQ(str(state->GetGroup()), rows[i].group);
        EXPECT_EQ(s.states[i].type, rows[i].type);
        // Compared with the recorded starting value and not with the live object, which other
        // tests in the process may set, as the seams test does with the language.
        EXPECT_TRUE(sameValue(rows[i].defaultValue, s.states[i]));
        EXPECT_FALSE(state->HasDimension());
        // The range is the same for every state, 0 to 999999, and so is not a golden column.
        EXPECT_EQ(state->GetFirstInteger(), 0);
        EXPECT_EQ(state->GetSecondInteger(), 999999);
    }
}

TEST(TelemetrySchemaTest, InitTelemetryRegistersExactlyTheGoldenParametersInOrder) {
    const SchemaStartup& s = schemaStartup();
    const std::vector<SchemaGolden::Row> rows = goldenRows("param");
    ASSERT_EQ(rows.size(), 62u);
    // Ends the test on a difference in length, since the loop reads the golden rows, the
    // registrations and the starting values by one index.
    ASSERT_EQ(s.sink.registeredParameters.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const Registration& r = s.sink.registeredParameters[i];
        EXPECT_EQ(rows[i].registration, int(i) + 1);
        EXPECT_EQ(r.name, rows[i].name);
        EXPECT_EQ(r.id, rows[i].id);
        EXPECT_EQ(s.parameters[i].type, rows[i].type);
        // Uses the recorded starting value for the same reason as with the states: a server
        // configuration changes the live parameters.
        EXPECT_TRUE(sameValue(rows[i].defaultValue, s.parameters[i]));
        EXPECT_FALSE(static_cast<const GameServerParameterBase*>(r.object)->HasDimension());
    }
}

TEST(TelemetrySchemaTest, InitTelemetryRegistersExactlyTheGoldenEventTypesInOrder) {
    const SchemaStartup& s = schemaStartup();
    const std::vector<SchemaGolden::Row> rows = goldenRows("event");
    ASSERT_EQ(rows.size(), 87u);
    ASSERT_EQ(s.sink.registeredEventTypes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const Registration& r = s.sink.registeredEventTypes[i];
        EXPECT_EQ(rows[i].registration, int(i) + 1);
        EXPECT_EQ(r.name, rows[i].name);
        EXPECT_EQ(r.id, rows[i].id);
        // Event types have no value to start with, so the group is the last thing to compare.
        EXPECT_EQ(str(static_cast<const GameServerEventType*>(r.object)->GetGroup()), rows[i].group);
    }
    // The definition classes' own types, and the service's connection type, stand apart.
    EXPECT_EQ(GameServerStateChangedEvent::GetType().GetID(), 1);
    EXPECT_EQ(GameServerParamChangedEvent::GetType().GetID(), 2);
    // A state and an event type may share an id: this state and GameServerStateChangedEvent both
    // have 1.
    EXPECT_EQ(GameServerTelemetryDefaultStates::StateConnectionType().GetID(), 1);
}

TEST(TelemetrySchemaTest, AStartedServiceFindsEveryDefinitionByNameAndTheConnectionTypeBesides) {
    GameServerTelemetry* service = GameServerTelemetry::Get();
    registerSchema(*service);
    EXPECT_EQ(service->GetStateCount(), 29);
    EXPECT_EQ(service->GetParameterCount(), 62);
    for (const SchemaGolden::Row& row : SchemaGolden::load(goldenPath())) {
        SCOPED_TRACE(row.name);
        // Built with an explicit length from the row's own characters; the row outlives it within
        // each pass of the loop.
        const Qo::PureString name(row.name.c_str(), int(row.name.size()));
        if (row.kind == "state") {
            // A missing definition must stop the test here, because the next line dereferences the
            // result. The other two branches do the same.
            ASSERT_NE(service->GetState(name), nullptr);
            EXPECT_EQ(service->GetState(name)->GetID(), row.id);
        } else if (row.kind == "param") {
            ASSERT_NE(service->GetParameter(name), nullptr);
            EXPECT_EQ(service->GetParameter(name)->GetID(), row.id);
        } else {
            ASSERT_NE(service->GetEventTypeByName(name), nullptr);
            EXPECT_EQ(service->GetEventTypeByName(name)->GetID(), row.id);
        }
    }
    // Pairs with the Get at the top, so that this test's service is not left behind for the next
    // one.
    GameServerTelemetry::Release();
}

TEST(TelemetrySchemaTest, AccessorsGiveOneObjectRegisteredOnceWhoeverCallsFirst) {
    const SchemaStartup& s = schemaStartup();
    // Two threads made the first calls at once, before InitTelemetry.
    EXPECT_EQ(s.raceStatus, 0);
    // Calls after InitTelemetry register nothing more.
    qotest::RecordingTelemetrySink later;
    // The sink is shared by the whole process and later is a local object, so the previous sink
    // has to be put back before the test ends.
    TelemetrySink* previous = SetTelemetrySink(&later);
    InitTelemetry();
    // Asks three collections for single elements while the new sink listens. An element that
    // registered itself would show up in later.registeredStates.
    GameServerTelemetryStates::StateSYSID().GetState(10);
    GameServerTelemetryStates::StateTableDownloaded().GetState(77);
    GameServerTelemetryStates::StateTableDownloadFinishedeState().GetState(3);
    SetTelemetrySink(previous);
    EXPECT_TRUE(later.registeredStates.empty());
    EXPECT_TRUE(later.registeredParameters.empty());
    EXPECT_TRUE(later.registeredEventTypes.empty());
    EXPECT_TRUE(GameServerTelemetryInitChecker::Get()->m_Initialized);

    // Each name, each id once; the collections registered once, their elements never.
    std::map<std::string, int> names;
    std::map<int, int> ids;
    // Only states are counted, since ids need to be unique within one kind of definition and not
    // across kinds.
    for (const Registration& r : s.sink.registeredStates) {
        ++names[r.name];
        ++ids[r.id];
    }
    for (const auto& [name, count] : names)
        EXPECT_EQ(count, 1) << name;
    for (const auto& [id, count] : ids)
        EXPECT_EQ(count, 1) << id;
    // Indexing the map adds a missing name with a count of 0, so a collection that was never
    // registered fails here too. This comes after the loops above, which would otherwise meet such
    // an entry.
    for (const char* collection : {"SYSID", "SYSID2", "TableDownloaded", "TableDownloadFinishedeState"})
        EXPECT_EQ(names[collection], 1) << collection;
}

TEST(TelemetrySchemaTest, ParametersReadTheirDefaultsAndUnknownNamesTheCallersDefault) {
    using namespace GameServerTelemetryParameters;
    // The accessors are read before this test asks for a service; the lookups by name further down
    // go through one.
    EXPECT_EQ(ParameterForce_state_send_freq_sec().Get(), 72000.0f);
    EXPECT_EQ(ParameterSQ_packet_size_b().Get(), 10240);
    EXPECT_EQ(str(ParameterCampaign1Start().Get()), "1900.01.01 00:00:00");
    GameServerTelemetry* service = GameServerTelemetry::Get();
    registerSchema(*service);
    EXPECT_EQ(str(service->GetStrParameterValue("Campaign4Start", "caller")), "caller");
    EXPECT_EQ(service->GetIntParameterValue("Campaign4DialogType", 7), 7);
    // For a name the schema knows, the parameter's own value wins and the caller's default is
    // ignored: "BasicDefault" here, and 72000 instead of 1 below.
    EXPECT_EQ(str(service->GetStrParameterValue("TestGroupName", "caller")), "BasicDefault");
    EXPECT_EQ(service->GetFloatParameterValue("Force_state_send_freq_sec", 1.0f), 72000.0f);
    GameServerTelemetry::Release();
}

} // namespace
} // namespace onlinetest
