// Switches route their input by their own level "Value" against the limits of their first
// N outputs; no "Else".

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Switch.h"
#include "gllogic/RoutingRig.h"
#include "support/CountingNew.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace switch_test {

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::LoadRouter;
using gltest::RouterProperties;
using gltest::Slot;
using Lines = std::vector<std::string>;

// Fails each ordered comparison, whether used as the level or as a limit.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Its negative is what GetLimit answers for an unset limit.
const float kFltMax = std::numeric_limits<float>::max();

class SwitchTest : public gltest::ProbeLogTest {};

// One row of the routing table, like a state switch row but with the level held by the switch
// itself.
struct LevelCase {
    // Suffix of the class name that gives the number of outputs taking part; "" gives none.
    const char* size;
    RouterProperties limits;
    float value;
    // Empty where no output is chosen, since the input is then dropped.
    Lines expected;
};

// Input 7 after "setValue" with the level; the expected log names the outputs.
const LevelCase kLevelCases[] = {
    // Without a size no output takes part.
    {"", {{"limit_1", "0"}}, 5.0f, {}},
    {"X3", {}, 5.0f, {}},
    {"X3", {}, kFltMax, {}},
    // The level equal to a limit selects it.
    {"X2", {{"limit_1", "2"}, {"limit_2", "5"}}, 5.0f, {"Signal2 7"}},
    {"X2", {{"limit_1", "2"}, {"limit_2", "5"}}, 2.0f, {"Signal1 7"}},
    {"X2", {{"limit_1", "2"}, {"limit_2", "5"}}, 1.99f, {}},
    // Unordered limits: the highest-numbered qualifying output wins.
    {"X2", {{"limit_1", "5"}, {"limit_2", "3"}}, 6.0f, {"Signal2 7"}},
    {"X2", {{"limit_1", "5"}, {"limit_2", "3"}}, 4.0f, {"Signal2 7"}},
    {"X2", {{"limit_1", "5"}, {"limit_2", "3"}}, 2.0f, {}},
    // A gap of an unset limit.
    {"X3", {{"limit_1", "0"}, {"limit_3", "10"}}, 0.0f, {"Signal1 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_3", "10"}}, 10.0f, {"Signal3 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_3", "10"}}, 9.99f, {"Signal1 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_3", "10"}}, -1.0f, {}},
    {"X3", {{"limit_1", "0"}, {"limit_3", "10"}}, -0.0f, {"Signal1 7"}},
    // Limits beyond N are ignored.
    {"X4", {{"limit_5", "1"}}, 3.0f, {}},
    {"X4", {{"limit_4", "2"}, {"limit_5", "1"}}, 3.0f, {"Signal4 7"}},
    {"X32", {{"limit_32", "1"}}, 3.0f, {"Signal32 7"}},
    // A NaN level never selects.
    {"X2", {{"limit_1", "0"}, {"limit_2", "-5"}}, kNaN, {}},
    // Below -FLT_MAX/2 a limit counts as unset; just above it is a threshold. (The reader
    // takes no exponent after a decimal point, so the numbers are written out.)
    {"X2", {{"limit_1", "None"}, {"limit_2", "-300000000000000000000000000000000000000"}}, 0.0f, {}},
    {"X2",
     {{"limit_1", "-170000000000000000000000000000000000000"},
      {"limit_2", "-300000000000000000000000000000000000000"}},
     0.0f,
     {"Signal1 7"}},
    {"X1", {{"limit_1", "-170000000000000000000000000000000000000"}}, -1.7e38f, {"Signal1 7"}},
};

// Example with limits 0, unset and 10: level 9.99 misses 10, output 2 is skipped as unset, and 0
// is reached, so output 1 gets the input. With unordered limits 5 and 3, level 6 reaches both and
// the higher number wins, not the higher limit.
TEST_F(SwitchTest, LevelSelectsTheHighestOutputWhoseLimitItReaches) {
    for (const char* stem : {"SwitchINT", "SwitchInt"}) {
        for (const LevelCase& c : kLevelCases) {
            const std::string type = std::string(stem) + c.size;
            SCOPED_TRACE(type + " value " + std::to_string(c.value));
            // Each row gets its own engine, so no level or limit carries over from the row before.
            gltest::TestEngine engine;
            GLTarget* router = LoadRouter(engine, type, c.limits);
            ASSERT_NE(router, nullptr);
            Slot(router, "setValue", c.value);
            // Whatever loading and "setValue" may have logged is dropped; only the input is
            // measured.
            ClearEvents();
            Slot(router, "input", 7ll);
            EXPECT_EQ(Events(), c.expected);
        }
    }
}

TEST_F(SwitchTest, NaNLimitIsSkippedLikeAnUnsetOne) {
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "SwitchFLOATX3", {{"limit_1", "0"}, {"limit_3", "1"}});
    gltest::SetProperty(router, "limit_2", kNaN);
    // This replaces the loaded limit 1, which level 5 would have reached. "Signal1" in the result
    // therefore shows that the NaN took effect and that the search went past both NaN limits.
    gltest::SetProperty(router, "limit_3", kNaN);
    Slot(router, "setValue", 5.0f);
    ClearEvents();
    Slot(router, "input", 2.5f);
    EXPECT_EQ(Events(), Lines({"Signal1 2.5"}));
}

// The choice is made from the limits alone, without regard to connections. Level 5 reaches both 0
// and 1, so output 2 is chosen; the input does not fall back to output 1, the only one with a
// probe.
TEST_F(SwitchTest, ChosenOutputThatIsNotConnectedSwallowsTheInput) {
    gltest::TestEngine engine;
    gltest::Snippet snippet({"SwitchINTX2", "HarnessProbe"});
    snippet.Object("r", "SwitchINTX2").Property("r", "limit_1", "0").Property("r", "limit_2", "1");
    snippet.Property("r", "Value", "5").Object("low", "HarnessProbe");
    snippet.Connect("r", "Signal1", "low", "Qo::s64");
    gltest::LoadSnippet(engine, snippet);
    Slot(gltest::FindKey(engine, "r"), "input", 7ll);
    EXPECT_EQ(Events(), Lines());
}

// Typed switches pass on the very pointer they received, so the probe must see the address of the
// caller's variable and not that of a copy. The void switch ignores its input and passes the
// address of a zero of its own.
TEST_F(SwitchTest, TypedMembersPassTheReceivedValueAndVoidPassesAZero) {
    gltest::TestEngine engine;
    const RouterProperties limits = {{"limit_1", "0"}, {"Value", "1"}};
    GLTarget* intSwitch = LoadRouter(engine, "SwitchINTX1", limits);
    // A named variable is used because Slot takes it by reference and hands on its address, which
    // is compared below.
    const long long n = 42;
    Slot(intSwitch, "input", n);
    // The size is asserted first, since the next line reads entry 0.
    ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(gltest::HarnessProbe::Log()[0].pointer, &n);

    for (const char* type : {"SwitchFLOATX1", "SwitchFloatX1"}) {
        // Needed in each pass, as entry 0 must be the one from this switch and not from the one
        // before.
        ClearEvents();
        gltest::TestEngine e;
        const float f = 0.5f;
        Slot(LoadRouter(e, type, limits), "input", f);
        ASSERT_EQ(Events(), Lines({"Signal1 0.5"})) << type;
        EXPECT_EQ(gltest::HarnessProbe::Log()[0].pointer, &f);
    }
    for (const char* type : {"SwitchSTRINGX1", "SwitchStringX1"}) {
        ClearEvents();
        gltest::TestEngine e;
        GLUcs2 s;
        s.Set("ball");
        Slot(LoadRouter(e, type, limits), "input", s);
        ASSERT_EQ(Events(), Lines({"Signal1 ball"})) << type;
        EXPECT_EQ(gltest::HarnessProbe::Log()[0].pointer, &s);
        s.Clear();
    }

    ClearEvents();
    gltest::TestEngine e;
    GLTarget* voidSwitch = LoadRouter(e, "SwitchVOIDX1", limits);
    const long long ignored = 99;
    Slot(voidSwitch, "input", ignored);
    // The probe's void slot is logged by name alone, so the value is checked separately below.
    ASSERT_EQ(Events(), Lines({"Signal1"}));
    const gltest::ProbeEntry& entry = gltest::HarnessProbe::Log()[0];
    // Neither the address nor the 99 of the caller gets through.
    EXPECT_NE(entry.pointer, &ignored);
    EXPECT_EQ(entry.value, "0");
}

// A float has 24 significant bits, so from 2^24 to 2^25 only even integers can be held. 16777217
// lies halfway between 16777216 and 16777218, and 16777219 halfway between 16777218 and 16777220;
// ties go to the even significand, which rounds the first down and the second up. The largest
// 64-bit value, 2^63 - 1, rounds up to 2^63, while the smallest is exact.
TEST_F(SwitchTest, IntSetValueRoundsToTheNearestFloat) {
    gltest::TestEngine engine;
    auto* s = engine.Make<SwitchINT>("s");
    const struct {
        long long in;
        float out;
    } cases[] = {{16777217, 16777216.0f},
                 {16777219, 16777220.0f},
                 {-16777217, -16777216.0f},
                 {std::numeric_limits<long long>::min(), -9223372036854775808.0f},
                 {std::numeric_limits<long long>::max(), 9223372036854775808.0f},
                 {-3, -3.0f}};
    for (const auto& c : cases) {
        Slot(s, "intSetValue", c.in);
        // Exact comparison is intended: the expected values are all representable as floats.
        EXPECT_EQ(s->GetValue(), c.out) << c.in;
    }
}

// Reset goes back to the starting level: 3.5 where the logic file gave one, 0 where none was
// given. Limits are not part of that, so limit_2 keeps the 8 set afterwards instead of returning
// to 4.
TEST_F(SwitchTest, ResetRestoresTheValueOfTheLogicFileAndKeepsTheLimits) {
    gltest::TestEngine engine;
    GLTarget* given = LoadRouter(engine, "SwitchVOIDX2", {{"Value", "3.5"}, {"limit_2", "4"}});
    auto* s = static_cast<SwitchVOID*>(given);
    auto* plain = engine.Make<SwitchFLOAT>("plain");
    // This object does not come from the logic file, so the test runs its initialization step
    // itself, before the level is changed.
    plain->CheckInitialized();
    Slot(s, "setValue", 9.0f);
    Slot(plain, "intSetValue", 9ll);
    gltest::SetProperty(s, "limit_2", 8.0f);
    engine.Reset();
    plain->Reset();
    EXPECT_EQ(s->GetValue(), 3.5f);
    EXPECT_EQ(plain->GetValue(), 0.0f);
    // GetLimit counts from 0, so index 1 is limit_2.
    EXPECT_EQ(s->GetLimit(1), 8.0f);
}

// The record is the same at both versions: "00" alone for a level of 0, otherwise "01" and the
// four bytes of the float. 2.5 is 0x40200000, stored low byte first as 00 00 20 40. The limits 1
// and 2 do not appear in it.
TEST_F(SwitchTest, OnlyTheValueIsSavedAtEverySaveVersion) {
    for (const unsigned version : {8u, 38u}) {
        SCOPED_TRACE(version);
        gltest::TestEngine engine;
        GLTarget* router = LoadRouter(engine, "SwitchINTX2", {{"limit_1", "1"}, {"limit_2", "2"}});
        auto* s = static_cast<SwitchINT*>(router);
        EXPECT_EQ(gltest::SavedRecord(s, version), "00");
        Slot(s, "setValue", 2.5f);
        EXPECT_EQ(gltest::SavedRecord(s, version), "01 00 00 20 40");

        std::vector<unsigned char> bytes;
        // Changes after the save: the value comes back, the limits stay as they are.
        ASSERT_TRUE(gltest::SaveAndLoad(engine, version, &bytes));
        EXPECT_EQ(s->GetValue(), 2.5f);
        // Both the level and a limit are changed after the save. Loading the old bytes brings back
        // 2.5 but leaves the new limit 3, as limits are not in the save.
        Slot(s, "setValue", 7.0f);
        gltest::SetProperty(s, "limit_1", 3.0f);
        DataBufferIOHandler in(bytes.data(), int(bytes.size()));
        // Set before loading, so that the bytes are read with the layout they were written in.
        engine.SetSaveVersion(version);
        ASSERT_TRUE(engine.Load(in, true));
        EXPECT_EQ(s->GetValue(), 2.5f);
        EXPECT_EQ(s->GetLimit(0), 3.0f);
    }
}

TEST_F(SwitchTest, BaseReadsEveryLimitAsUnsetAndNeverEmits) {
    gltest::TestEngine engine;
    auto* base = static_cast<SwitchBase*>(
        engine.AddObject(GLStr::Ref("SwitchBaseX4"), GLStr::Ref("b"), GLStr::Ref("b"), true));
    ASSERT_NE(base, nullptr);
    // The size comes from the "X4" in the requested name, so the base class accepts a size
    // although it reads all its limits as unset.
    EXPECT_EQ(base->size, 4);
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(base->GetLimit(k), -kFltMax);
    base->SetValue(kFltMax);
    base->HandleInput(nullptr);
    EXPECT_EQ(Events(), Lines());
}

// A limit left out and one given as "None" read the same, -FLT_MAX. The call goes through
// SwitchBase, so it is the typed class's own answer that comes back.
TEST_F(SwitchTest, GetLimitAnswersTheStoredLimitsUnsetIncluded) {
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "SwitchSTRINGX3", {{"limit_1", "-2.5"}, {"limit_3", "None"}});
    auto* s = static_cast<SwitchBase*>(router);
    EXPECT_EQ(s->GetLimit(0), -2.5f);
    EXPECT_EQ(s->GetLimit(1), -kFltMax);
    EXPECT_EQ(s->GetLimit(2), -kFltMax);
    // The full set of 32 is held whatever N is; past it every limit reads unset.
    gltest::SetProperty(s, "limit_32", 6.0f);
    EXPECT_EQ(s->GetLimit(31), 6.0f);
    // Index 32 is one past the last limit; it gives the unset value instead of reading outside the
    // array.
    EXPECT_EQ(s->GetLimit(32), -kFltMax);
}

// A request for 40 outputs gives 32. No level is set, so it is 0, which just reaches limit_32 and
// shows that the last output still works after clamping.
TEST_F(SwitchTest, SizeAboveThirtyTwoIsClampedAtCreation) {
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "SwitchINTX40", {{"limit_32", "0"}});
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->size, 32);
    Slot(router, "input", 3ll);
    EXPECT_EQ(Events(), Lines({"Signal32 3"}));
}

// The provider's selector names SwitchBase, and a class is accepted when it is SwitchBase or
// descends from it. FloatNumber has another ancestry and is refused.
TEST_F(SwitchTest, ReferenceProviderAcceptsEverySwitchClass) {
    GLObjectPVPSwitchBase provider;
    EXPECT_EQ(std::string(provider.GetSignature().GetText()), "SwitchBase");
    EXPECT_EQ(std::string(provider.GetDefinition(0).GetText()), "ObjectSelector(SwitchBase,True)");
    for (GLTargetDesc* desc : {SwitchBase::GetDescStatic(), SwitchVOID::GetDescStatic(),
                               SwitchFloat::GetDescStatic(), SwitchString::GetDescStatic()})
        EXPECT_TRUE(provider.Accepts(desc)) << desc->name.GetText();
    EXPECT_FALSE(provider.Accepts(FloatNumber::GetDescStatic()));
}

TEST_F(SwitchTest, RoutingAllocatesNothing) {
    gltest::TestEngine engine;
    // A chain of two full switches, the input passing through the whole 32-way scan of each.
    auto* first = static_cast<SwitchSTRING*>(
        engine.AddObject(GLStr::Ref("SwitchSTRINGX32"), GLStr::Ref("a"), GLStr::Ref("a"), true));
    auto* second = static_cast<SwitchSTRING*>(
        engine.AddObject(GLStr::Ref("SwitchSTRINGX32"), GLStr::Ref("b"), GLStr::Ref("b"), true));
    for (auto* s : {first, second}) {
        // With 31 limits at 100 and the first at 0, level 0 reaches output 1 only, so no higher
        // output can take the input early.
        for (int k = 1; k < 32; ++k)
            s->Setlimit_(k, 100.0f);
        s->Setlimit_(0, 0.0f);
    }
    ASSERT_TRUE(GLTarget::Connect(first, GLStr::Ref("Signal1"), second, GLStr::Ref("input"), 0));
    GLUcs2 text;
    text.Set("x");
    // The slot is looked up before counting starts; only the routing itself may fall within the
    // counter's lifetime.
    const GLSetter input = first->GetSlot(first->FindSlot("input")).handler;
    qotest::AllocationCounter counter;
    // One call covers both switches, since the first passes the text on to the second through the
    // connection.
    input.Call(&text);
    EXPECT_EQ(counter.allocations(), 0);
    text.Clear();
}

} // namespace

} // namespace switch_test
