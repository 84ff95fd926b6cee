// Constant switches and diverters route by the input itself against constant limits; the
// outputs carry no value, "Else" carries the input (ConstDiverterVOID's: no value).

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/ConstSwitch.h"
#include "gllogic/RoutingRig.h"
#include "support/CountingNew.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace const_switch_test {

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::LoadRouter;
using gltest::RouterProperties;
using gltest::Slot;
using Lines = std::vector<std::string>;

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kFltMax = std::numeric_limits<float>::max();

class ConstSwitchTest : public gltest::ProbeLogTest {};

// Limits are given as property name and text, as a logic file would hold them; a limit that is not
// listed stays unset. The expected lines are the complete log after one input, so a second output
// firing would fail the row.
struct IntCase {
    const char* type;
    RouterProperties limits;
    long long input;
    Lines expected;
};

// Ascending limits shared by the rows that walk an input across the thresholds, from below the
// first to above the last.
const RouterProperties k102030 = {{"limit_1", "10"}, {"limit_2", "20"}, {"limit_3", "30"}};

// A switch picks the highest-numbered output whose limit is at or below the input: 25 passes
// limits 10 and 20 but not 30, so Signal2 fires. A diverter needs an equal limit, and of two equal
// ones the higher number wins. A limit numbered beyond the size, such as limit_5 on a three- or
// four-way object, has no effect. An unset limit never matches, not even when the input is the
// smallest value that stands for unset.
const IntCase kIntCases[] = {
    // Without a size, or with every limit unset, everything goes to "Else".
    {"ConstSwitchINT", {{"limit_1", "0"}}, 5, {"Else 5"}},
    {"ConstSwitchINTX3", {}, 5, {"Else 5"}},
    {"ConstSwitchINTX3", k102030, 25, {"Signal2"}},
    {"ConstSwitchINTX3", k102030, 30, {"Signal3"}},
    {"ConstSwitchINTX3", k102030, 10, {"Signal1"}},
    {"ConstSwitchINTX3", k102030, 5, {"Else 5"}},
    {"ConstSwitchINTX3", k102030, kMax, {"Signal3"}},
    {"ConstSwitchINTX3", k102030, kMin, {"Else -9223372036854775808"}},
    // Unordered limits: the highest-numbered qualifying output wins.
    {"ConstSwitchINTX2", {{"limit_1", "30"}, {"limit_2", "10"}}, 35, {"Signal2"}},
    {"ConstSwitchINTX2", {{"limit_1", "30"}, {"limit_2", "10"}}, 5, {"Else 5"}},
    // Only the smallest value is unset; one above it is a threshold no input falls short of
    // but the smallest itself.
    {"ConstSwitchINTX1", {{"limit_1", "-9223372036854775807"}}, kMin, {"Else -9223372036854775808"}},
    {"ConstSwitchINTX1", {{"limit_1", "-9223372036854775807"}}, kMin + 1, {"Signal1"}},
    {"ConstSwitchINTX4", {{"limit_5", "0"}}, 1, {"Else 1"}},
    {"ConstDiverterINT", {{"limit_1", "7"}}, 7, {"Else 7"}},
    {"ConstDiverterINTX2", {{"limit_1", "7"}, {"limit_2", "7"}}, 7, {"Signal2"}},
    {"ConstDiverterINTX2", {{"limit_1", "7"}, {"limit_2", "7"}}, 8, {"Else 8"}},
    {"ConstDiverterINTX3", {{"limit_1", "1"}, {"limit_2", "-2"}, {"limit_3", "3"}}, -2, {"Signal2"}},
    {"ConstDiverterINTX3", {{"limit_1", "1"}}, kMin, {"Else -9223372036854775808"}},
    {"ConstDiverterINTX2", {{"limit_3", "4"}}, 4, {"Else 4"}},
    {"ConstDiverterVOIDX2", {{"limit_1", "7"}, {"limit_2", "7"}}, 7, {"Signal2"}},
    {"ConstDiverterVOIDX2", {{"limit_1", "7"}, {"limit_2", "7"}}, 8, {"Else"}},
    {"ConstDiverterVOID", {}, 0, {"Else"}},
};

TEST_F(ConstSwitchTest, IntegerInputSelectsItsOutputElseElse) {
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(std::string(c.type) + " input " + std::to_string(c.input));
        gltest::TestEngine engine;
        GLTarget* router = LoadRouter(engine, c.type, c.limits);
        ASSERT_NE(router, nullptr);
        // Cleared after loading, so that the log holds only what the input below causes.
        ClearEvents();
        Slot(router, "input", c.input);
        EXPECT_EQ(Events(), c.expected);
    }
}

struct FloatCase {
    RouterProperties limits;
    float input;
    Lines expected;
};

const FloatCase kFloatCases[] = {
    {{{"limit_1", "0.5"}}, 0.5f, {"Signal1"}},
    {{{"limit_1", "0.5"}}, 0.49f, {"Else 0.49"}},
    {{{"limit_1", "0.5"}}, kNaN, {"Else nan"}},
    {{{"limit_1", "None"}}, kFltMax, {"Else 3.40282e+38"}},
    // Every limit above -FLT_MAX is set.
    {{{"limit_1", "-300000000000000000000000000000000000000"}}, -3.0e38f, {"Signal1"}},
    {{{"limit_1", "-300000000000000000000000000000000000000"}}, -kFltMax, {"Else -3.40282e+38"}},
    {{{"limit_1", "0"}}, -0.0f, {"Signal1"}},
};

TEST_F(ConstSwitchTest, FloatInputSelectsItsOutputElseElse) {
    for (const FloatCase& c : kFloatCases) {
        SCOPED_TRACE(std::to_string(c.input));
        gltest::TestEngine engine;
        GLTarget* router = LoadRouter(engine, "ConstSwitchFLOATX1", c.limits);
        ClearEvents();
        Slot(router, "input", c.input);
        EXPECT_EQ(Events(), c.expected);
    }
    // A NaN limit is set directly as a float instead of as text. No input is at or above NaN, so
    // output 2 is passed over although it has the higher number, and 2.0 falls to limit 1.
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "ConstSwitchFLOATX2", {{"limit_1", "1"}});
    gltest::SetProperty(router, "limit_2", kNaN);
    ClearEvents();
    Slot(router, "input", 2.0f);
    EXPECT_EQ(Events(), Lines({"Signal1"}));
}

TEST_F(ConstSwitchTest, ChosenOutputThatIsNotConnectedSwallowsTheInput) {
    for (const char* type : {"ConstSwitchINTX2", "ConstDiverterINTX2", "ConstDiverterVOIDX2"}) {
        gltest::TestEngine engine;
        gltest::Snippet snippet({type, "HarnessProbe"});
        // Both limits are 3, so the input 3 selects output 2 in the switch and in both diverters.
        // Only Signal1 and Else are connected; an empty log shows that neither one steps in for
        // the chosen output.
        snippet.Object("r", type).Property("r", "limit_1", "3").Property("r", "limit_2", "3");
        snippet.Object("low", "HarnessProbe").Object("else", "HarnessProbe");
        snippet.Connect("r", "Signal1", "low", "void").Connect("r", "Else", "else", "void");
        gltest::LoadSnippet(engine, snippet);
        Slot(gltest::FindKey(engine, "r"), "input", 3ll);
        EXPECT_EQ(Events(), Lines()) << type;
    }
}

TEST_F(ConstSwitchTest, OutputsCarryAZeroAndElseTheReceivedValue) {
    const struct {
        const char* type;
        long long input;
        bool elseIsVoid;
    } cases[] = {
        {"ConstSwitchINTX1", 5, false}, {"ConstDiverterINTX1", 5, false}, {"ConstDiverterVOIDX1", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        gltest::TestEngine engine;
        GLTarget* router = LoadRouter(engine, c.type, {{"limit_1", "5"}});
        ClearEvents();
        // The inputs are named variables because the checks compare addresses: the probe records
        // the pointer it was handed, which tells a forwarded input from a separate zero.
        const long long chosen = 5;
        Slot(router, "input", chosen);
        ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
        // A numbered output hands over a zero of its own, so neither the caller's address nor the
        // 5 may arrive.
        EXPECT_NE(gltest::HarnessProbe::Log()[0].pointer, &chosen);
        EXPECT_EQ(gltest::HarnessProbe::Log()[0].value, "0");
        ClearEvents();
        const long long other = 4;
        Slot(router, "input", other);
        ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
        if (c.elseIsVoid) {
            EXPECT_NE(gltest::HarnessProbe::Log()[0].pointer, &other);
            EXPECT_EQ(gltest::HarnessProbe::Log()[0].value, "0");
        } else {
            // Else passes on the caller's own pointer, without a copy in between. The value is
            // therefore only as long-lived as the caller's variable.
            EXPECT_EQ(gltest::HarnessProbe::Log()[0].pointer, &other);
        }
    }
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "ConstSwitchFLOATX1", {{"limit_1", "5"}});
    ClearEvents();
    const float low = 1.0f;
    Slot(router, "input", low);
    ASSERT_EQ(Events(), Lines({"Else 1"}));
    // The float switch forwards its input by address as well.
    EXPECT_EQ(gltest::HarnessProbe::Log()[0].pointer, &low);
}

// Limits 1 and 2 of a three-way object (limit 3 stays unset, limit 4 lies beyond N).
GLTarget* LoadThreeWay(gltest::TestEngine& engine, const std::string& type) {
    return LoadRouter(engine, type + "X3", {{"limit_1", "1"}, {"limit_2", "2"}, {"limit_4", "4"}});
}

TEST_F(ConstSwitchTest, DivertersSaveTheirLimitsAtEveryVersionSwitchesOnlyUpToEight) {
    // The record starts with a bitmap of the limits that are set: 03 has the bits of limits 1 and
    // 2. Their values 1 and 2 follow as 8 bytes each, lowest byte first. The unset limit 3 takes
    // no bytes, and limit 4 leaves no trace because it lies beyond the size. The float record
    // below has the same form with 4-byte values.
    const std::string intRecord = "03 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00";
    const struct {
        const char* type;
        unsigned version;
        const char* record;
    } cases[] = {
        {"ConstDiverterINT", 8, intRecord.c_str()},
        {"ConstDiverterINT", 38, intRecord.c_str()},
        {"ConstDiverterVOID", 8, intRecord.c_str()},
        {"ConstDiverterVOID", 38, intRecord.c_str()},
        {"ConstSwitchINT", 8, intRecord.c_str()},
        {"ConstSwitchINT", 38, ""},
        {"ConstSwitchFLOAT", 8, "03 00 00 80 3f 00 00 00 40"},
        {"ConstSwitchFLOAT", 38, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " version " + std::to_string(c.version));
        gltest::TestEngine engine;
        GLTarget* router = LoadThreeWay(engine, c.type);
        ASSERT_NE(router, nullptr);
        EXPECT_EQ(gltest::SavedRecord(router, c.version), c.record);

        // Limits changed after the save come back from it only where they are saved.
        std::vector<unsigned char> bytes;
        // This leaves the saved bytes in the buffer while the limits are still 1 and 2; they are
        // changed only afterwards, so a later load has something to undo.
        ASSERT_TRUE(gltest::SaveAndLoad(engine, c.version, &bytes));
        const bool isFloat = std::string(c.type) == "ConstSwitchFLOAT";
        if (isFloat) {
            // The property setter and the slot take the value in the router's own type, hence the
            // separate float and integer branches here and at the input below.
            gltest::SetProperty(router, "limit_1", 9.0f);
            gltest::SetProperty(router, "limit_3", 9.0f);
        } else {
            gltest::SetProperty(router, "limit_1", 9ll);
            gltest::SetProperty(router, "limit_3", 9ll);
        }
        DataBufferIOHandler in(bytes.data(), int(bytes.size()));
        // The engine must be set to the version the bytes were written with before it reads them,
        // since the version decides whether a switch has a record at all.
        engine.SetSaveVersion(c.version);
        ASSERT_TRUE(engine.Load(in, true));
        // An empty expected record means that nothing was saved, so the limits changed above must
        // survive the load.
        const bool restored = std::string(c.record) != "";
        ClearEvents();
        if (isFloat)
            Slot(router, "input", 9.0f);
        else
            Slot(router, "input", 9ll);
        // Restored, limit 3 is unset again: 9 reaches limit 2 of a switch and no limit of a
        // diverter. Kept, limit 3 = 9 takes it.
        const std::string type = c.type;
        // Only the two switches at version 38 keep the changed limits 9, 2 and 9. The input 9 then
        // qualifies for all three, and the highest number, Signal3, wins. In the other rows the
        // limits are 1, 2 and unset again.
        Lines expected;
        if (!restored)
            expected = {"Signal3"};
        else if (type == "ConstSwitchINT" || type == "ConstSwitchFLOAT")
            expected = {"Signal2"};
        else if (type == "ConstDiverterVOID")
            expected = {"Else"};
        else
            expected = {"Else 9"};
        EXPECT_EQ(Events(), expected);
    }
}

TEST_F(ConstSwitchTest, SizeAboveThirtyTwoIsClampedAndSavesAtMostThirtyTwoLimits) {
    gltest::TestEngine engine;
    RouterProperties limits;
    // Every limit gets its own number as value, so the output that fires names the limit that
    // matched.
    for (int n = 1; n <= 32; ++n)
        limits.emplace_back("limit_" + std::to_string(n), std::to_string(n));
    GLTarget* router = LoadRouter(engine, "ConstDiverterINTX40", limits);
    ASSERT_NE(router, nullptr);
    // The size of 40 in the type name is cut to 32 on the object itself, and the number of saved
    // properties follows the cut size.
    EXPECT_EQ(router->size, 32);
    EXPECT_EQ(router->GetSerializableProprtyNum(38), 32);
    const std::string record = gltest::SavedRecord(router, 38);
    // Four bitmap bytes, all set, and 32 values of 8 bytes.
    EXPECT_EQ(record.substr(0, 11), "ff ff ff ff");
    // The record text has two hex digits per byte and a space between bytes: 4 + 256 = 260 bytes
    // give 260 * 3 - 1 = 779 characters.
    EXPECT_EQ(record.size(), (4u + 32u * 8u) * 3u - 1u);
    ClearEvents();
    // 32 reaches the last limit; 33 would need an output beyond the clamped size and goes to Else.
    Slot(router, "input", 32ll);
    Slot(router, "input", 33ll);
    EXPECT_EQ(Events(), Lines({"Signal32", "Else 33"}));
}

TEST_F(ConstSwitchTest, RoutingAllocatesNothing) {
    gltest::TestEngine engine;
    auto* router = engine.Make<ConstSwitchINT>("a", "", 32);
    // The setter counts from 0, the property names from 1: k = 0 is limit_1. The limits become 100
    // to 131, all above the input 5, so the switch has to look through every one of them before it
    // gives up.
    for (int k = 0; k < 32; ++k)
        router->Setlimit_(k, 100 + k);
    auto* diverter = engine.Make<ConstDiverterINT>("b", "", 32);
    for (int k = 0; k < 32; ++k)
        diverter->Setlimit_(k, 100 + k);
    // The switch's "Else" feeds the diverter, whose scan finds nothing either.
    ASSERT_TRUE(GLTarget::Connect(router, GLStr::Ref("Else"), diverter, GLStr::Ref("input"), 0));
    // The slot is looked up by name before counting starts, so that only the routing itself is
    // measured.
    const GLSetter input = router->GetSlot(router->FindSlot("input")).handler;
    const long long value = 5;
    // Counting begins here; anything that may allocate has to stay above this line.
    qotest::AllocationCounter counter;
    // One call runs both scans: 5 is below every limit of the switch, goes out of Else into the
    // diverter, equals none of its limits and ends at its unconnected Else.
    input.Call(&value);
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace

} // namespace const_switch_test
