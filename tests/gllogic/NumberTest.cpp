/*
 * Tests integer and float number objects through their slots and signals: setting, comparing,
 * arithmetic, their use as state holders, reset, and saving. Most tests make an engine, attach
 * probes with Watch, call a slot and compare the shared event log with the expected lines, so the
 * log has to be emptied between steps. The save tests look at the raw bytes or load them back into
 * an engine. Others depend on the engine's version or on handlers that change a number while its
 * signal is being sent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace number_test {

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Listed in the order in which "set" emits them. Watch makes one probe per signal, and without a
// prefix the probe can be found under the signal's name.
const Lines kSetSignals = {"old", "setted", "changed"};
const Lines kTestSignals = {"equals", "notEquals", "Number_above_N", "N_above_Number", "max", "min"};

class NumberTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }
};

TEST_F(NumberTest, NewIntNumberIsEmptyAndItsFirstSetsEmitNoOld) {
    gltest::TestEngine engine;
    auto* n = engine.Make<IntNumber>("n");
    Watch(engine, n, {"old", "setted", "changed", "number"});
    Slot(n, "get");
    // A new integer number holds kMin, which stands for empty, and "get" still emits it.
    EXPECT_EQ(Events(), Lines({"number -9223372036854775808"}));
    ClearEvents();
    Slot(n, "set", 5ll);
    EXPECT_EQ(Events(), Lines({"setted 5", "changed 5"}));
    ClearEvents();
    Slot(n, "set", 5ll);
    // Setting the value it already has reports "setted" alone; "old" and "changed" need a
    // different value.
    EXPECT_EQ(Events(), Lines({"setted 5"}));
    ClearEvents();
    Slot(n, "set", 7ll);
    // "old" appears only now, because this is the first change that replaces a value instead of an
    // empty number.
    EXPECT_EQ(Events(), Lines({"old 5", "setted 7", "changed 7"}));
}

TEST_F(NumberTest, ChangedComparesTheValueReadAgainAfterSetted) {
    gltest::TestEngine engine;
    auto* n = engine.Make<IntNumber>("n");
    n->SetNumber(5);
    Watch(engine, n, kSetSignals);
    auto* setted = gltest::Find<gltest::HarnessProbe>(engine, "setted");
    long long resetTo = 5;
    int reactions = 0;
    // Runs while the outer set is still in the middle of its signals, so the inner set emits its
    // own lines between "setted" and "changed" of the outer one.
    setted->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        // Reacts to the first "setted" only. The inner set emits that signal as well, so without
        // the counter the handler would call itself endlessly.
        if (reactions++ == 0)
            n->Onset(resetTo);
    };
    // The handler sets the number back: the outer set reports no change.
    Slot(n, "set", 7ll);
    // The outer set began at 5 and reads 5 again after the handler, so the only "changed" comes
    // from the inner set.
    EXPECT_EQ(Events(), Lines({"old 5", "setted 7", "old 7", "setted 5", "changed 5"}));
    ClearEvents();
    // Arms the handler again for the second round.
    reactions = 0;
    resetTo = 9;
    // The handler moves it on: the outer "changed" carries what the number holds now.
    Slot(n, "set", 6ll);
    // The last line belongs to the outer set: it was asked for 6 but reports 9, the value it reads
    // after the handler.
    EXPECT_EQ(Events(), Lines({"old 5", "setted 6", "old 6", "setted 9", "changed 9", "changed 9"}));
}

TEST_F(NumberTest, TestEmitsEqualityThenOrderThenMaxAndMin) {
    gltest::TestEngine engine;
    auto* n = engine.Make<IntNumber>("n");
    n->SetNumber(5);
    Watch(engine, n, kTestSignals);
    const struct {
        long long argument;
        Lines events;
    } cases[] = {
        {3, {"notEquals", "Number_above_N", "max 5", "min 3"}},
        {5, {"equals", "max 5", "min 5"}},
        {8, {"notEquals", "N_above_Number", "max 8", "min 5"}},
    };
    for (const auto& c : cases) {
        ClearEvents();
        Slot(n, "test", c.argument);
        EXPECT_EQ(Events(), c.events) << "test " << c.argument;
    }
}

// Old tables read the value and the argument again at every step of "test"; from logic
// version 14 on both are taken once.
class NumberTestByVersion : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ClearEvents(); }
};

TEST_P(NumberTestByVersion, HandlerOfNotEqualsChangesLaterStepsOnlyInOldTables) {
    // 14 is the first version that takes both values once.
    const bool old = GetParam() < 14;
    for (const bool changeArgument : {false, true}) {
        ClearEvents();
        gltest::TestEngine engine(GetParam());
        auto* n = engine.Make<IntNumber>("n");
        auto* source = engine.Make<gltest::HarnessSource>("source");
        // A real connection is used here because the argument has to be passed by address: the
        // handler can then change the variable while "test" is still running.
        ASSERT_TRUE(GLTarget::Connect(source, GLStr::Ref("outS64"), n, GLStr::Ref("test"), 0));
        n->SetNumber(5);
        Watch(engine, n, kTestSignals);
        long long argument = 3;
        // Fires at the first step of "test", after the values 3 and 5 were found unequal, so a
        // change made here can affect only the order, "max" and "min".
        gltest::Find<gltest::HarnessProbe>(engine, "notEquals")->reactions["void"] =
            [&](gltest::HarnessProbe&, const void*) {
                if (changeArgument)
                    argument = 9;
                else
                    n->SetNumber(1);
            };
        source->FireS64At(&argument);
        // The new behaviour keeps comparing 5 with 3. The old one sees 5 against 9 when the
        // argument changes, or 1 against 3 when the number does; either way the order signal turns
        // around.
        Lines expected;
        if (!old)
            expected = {"notEquals", "Number_above_N", "max 5", "min 3"};
        else if (changeArgument)
            expected = {"notEquals", "N_above_Number", "max 9", "min 5"};
        else
            expected = {"notEquals", "N_above_Number", "max 3", "min 1"};
        EXPECT_EQ(Events(), expected) << (changeArgument ? "argument changed" : "number changed");
    }
}

INSTANTIATE_TEST_SUITE_P(LogicVersions, NumberTestByVersion, ::testing::Values(13, 14));

TEST_F(NumberTest, IntegerArithmeticWrapsAndSkipsDivisionByZero) {
    // The last field tells whether the slot sets the number: division or remainder by zero leaves
    // it alone and emits nothing. The remainder takes the sign of the divisor, so -7 mod 3 is 2,
    // unlike in the math boxes. Powers are cut without adding a half, so 2^-1 is 0. Arithmetic
    // does not treat kMin as empty: "inc1" turns it into kMin + 1.
    const struct {
        long long start;
        const char* slot;
        long long argument;
        long long result;
        bool sets;
    } cases[] = {
        {-7, "mod", 3, 2, true},           {7, "mod", -3, -2, true},      {5, "mod", kMax, 5, true},
        {-5, "mod", kMax, kMax - 5, true}, {kMin, "mod", -1, 0, true},    {5, "mod", 0, 5, false},
        {5, "div", 0, 5, false},           {7, "div", -2, -3, true},      {kMin, "div", -1, kMin, true},
        {kMin, "inc1", 0, kMin + 1, true}, {kMax, "inc1", 0, kMin, true}, {kMin, "dec1", 0, kMax, true},
        {kMax, "add", 2, kMin + 1, true},  {kMin, "sub", 1, kMax, true},  {kMax, "mul", 2, -2, true},
        {2, "pow", 10, 1024, true},        {2, "pow", -1, 0, true},       {10, "pow", 30, kMax, true},
        {-10, "pow", 31, kMin, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.slot + " " + std::to_string(c.argument));
        ClearEvents();
        gltest::TestEngine engine;
        auto* n = engine.Make<IntNumber>("n");
        n->SetNumber(c.start);
        Watch(engine, n, {"setted"});
        // These two slots take no argument; the one in the table is just a filler.
        if (std::string(c.slot) == "inc1" || std::string(c.slot) == "dec1")
            Slot(n, c.slot);
        else
            Slot(n, c.slot, c.argument);
        EXPECT_EQ(n->GetNumber(), c.result);
        EXPECT_EQ(Events(), c.sets ? Lines({"setted " + std::to_string(c.result)}) : Lines());
    }
}

TEST_F(NumberTest, FloatArithmeticSkipsBothZerosAndFloorsTheRemainder) {
    // Both zeros count as division by zero and leave the number unset by the slot. The remainder
    // is floored: -1.5 mod 1 is 0.5.
    const struct {
        float start;
        const char* slot;
        float argument;
        float result;
        bool sets;
    } cases[] = {
        {-1.5f, "mod", 1.0f, 0.5f, true},  {1.5f, "mod", -1.0f, -0.5f, true},
        {5.0f, "mod", 0.0f, 5.0f, false},  {5.0f, "mod", -0.0f, 5.0f, false},
        {5.0f, "div", -0.0f, 5.0f, false}, {5.0f, "div", 0.0f, 5.0f, false},
        {7.0f, "div", 2.0f, 3.5f, true},   {1.5f, "add", 1.0f, 2.5f, true},
        {1.5f, "sub", 2.0f, -0.5f, true},  {1.5f, "mul", 3.0f, 4.5f, true},
        {4.0f, "pow", 0.5f, 2.0f, true},   {1.5f, "inc1", 0.0f, 2.5f, true},
        {1.5f, "dec1", 0.0f, 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.slot + " " + std::to_string(c.argument));
        ClearEvents();
        gltest::TestEngine engine;
        auto* n = engine.Make<FloatNumber>("n");
        n->SetNumber(c.start);
        Watch(engine, n, {"setted"});
        if (std::string(c.slot) == "inc1" || std::string(c.slot) == "dec1")
            Slot(n, c.slot);
        else
            Slot(n, c.slot, c.argument);
        // Exact comparison works because every expected value is a sum of a few powers of two.
        EXPECT_EQ(n->GetNumber(), c.result);
        EXPECT_EQ(Events().size(), c.sets ? 1u : 0u);
    }
}

TEST_F(NumberTest, FloatNaNEqualsNothing) {
    gltest::TestEngine engine;
    auto* n = engine.Make<FloatNumber>("n");
    Watch(engine, n, kSetSignals);
    Watch(engine, n, kTestSignals);
    Slot(n, "set", 5.0f);
    ClearEvents();
    Slot(n, "set", kNaN);
    EXPECT_EQ(Events(), Lines({"old 5", "setted nan", "changed nan"}));
    ClearEvents();
    Slot(n, "set", kNaN);
    // NaN differs even from itself, so setting it twice counts as a change each time.
    EXPECT_EQ(Events(), Lines({"old nan", "setted nan", "changed nan"}));
    ClearEvents();
    Slot(n, "set", 5.0f);
    ClearEvents();
    Slot(n, "test", kNaN);
    // No comparison with NaN holds, so neither order signal fires, and both "max" and "min" fall
    // back to the number's own 5.
    EXPECT_EQ(Events(), Lines({"notEquals", "max 5", "min 5"}));
}

TEST_F(NumberTest, EmptyFloatNumberEmitsNoOld) {
    gltest::TestEngine engine;
    auto* n = engine.Make<FloatNumber>("n");
    EXPECT_TRUE(n->IsEmpty());
    Watch(engine, n, kSetSignals);
    Slot(n, "set", 2.5f);
    EXPECT_EQ(Events(), Lines({"setted 2.5", "changed 2.5"}));
}

TEST_F(NumberTest, StateGetterEmitsTheHoldersIntegerState) {
    gltest::TestEngine engine;
    auto* getter = engine.Make<StateGetter>("getter");
    Watch(engine, getter, {"state"});
    auto* i = engine.Make<IntNumber>("i");
    auto* f = engine.Make<FloatNumber>("f");
    auto* plain = engine.Make<StateHolder>("plain");

    // The state is the low 32 bits, read as signed: 2^32 + 5 gives 5, kMin has only zeros there
    // and kMax only ones, which is -1.
    const struct {
        long long value;
        const char* state;
    } ints[] = {{(1ll << 32) + 5, "5"}, {-1, "-1"}, {kMin, "0"}, {kMax, "-1"}, {-(1ll << 31), "-2147483648"}};
    getter->SetstateHolder(i);
    for (const auto& c : ints) {
        ClearEvents();
        i->SetNumber(c.value);
        Slot(getter, "getState");
        EXPECT_EQ(Events(), Lines({std::string("state ") + c.state})) << c.value;
    }
    // Floats are rounded to the nearest integer with halves away from zero, so 2.5 gives 3 and
    // -2.5 gives -3. Values beyond 32 bits stop at the limits, and NaN gives 0.
    const struct {
        float value;
        const char* state;
    } floats[] = {{2.5f, "3"},          {-2.5f, "-3"},          {2.49f, "2"},
                  {3e9f, "2147483647"}, {-3e9f, "-2147483648"}, {kNaN, "0"}};
    getter->SetstateHolder(f);
    for (const auto& c : floats) {
        ClearEvents();
        f->SetNumber(c.value);
        Slot(getter, "getState");
        EXPECT_EQ(Events(), Lines({std::string("state ") + c.state})) << c.value;
    }
    ClearEvents();
    // A plain holder answers with state 0, whereas a getter without a holder, as set next, sends
    // no signal at all.
    getter->SetstateHolder(plain);
    Slot(getter, "getState");
    EXPECT_EQ(Events(), Lines({"state 0"}));
    ClearEvents();
    getter->SetstateHolder(nullptr);
    Slot(getter, "getState");
    EXPECT_EQ(Events(), Lines());

    EXPECT_EQ(plain->GetStateF(), 0.0f);
    i->SetNumber(16777217);
    // The float form of the state rounds 2^24 + 1 to 2^24, the nearest float.
    EXPECT_EQ(i->GetStateF(), 16777216.0f);
    f->SetNumber(-2.75f);
    EXPECT_EQ(f->GetStateF(), -2.75f);
}

TEST_F(NumberTest, StateGetterRefusesAnObjectThatHoldsNoState) {
    // The outcome must be the same at each debug version.
    for (const int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        ClearEvents();
        gltest::TestEngine engine(20, debugVersion);
        gltest::Snippet snippet({"StateGetter", "IntNumber", "HarnessProbe"});
        snippet.Object("n", "IntNumber").Property("n", "Number", "12");
        snippet.Object("probe", "HarnessProbe");
        snippet.Object("good", "StateGetter").Property("good", "stateHolder", "n");
        snippet.Object("bad", "StateGetter").Property("bad", "stateHolder", "probe");
        snippet.Connect("good", "state", "probe", "Qo::s64").Connect("bad", "state", "probe", "Qo::s64");
        gltest::LoadSnippet(engine, snippet);
        auto* good = gltest::Find<StateGetter>(engine, "good");
        auto* bad = gltest::Find<StateGetter>(engine, "bad");
        EXPECT_EQ(good->GetHolder(), gltest::FindKey(engine, "n"));
        EXPECT_EQ(bad->GetHolder(), nullptr);
        // Called first, and both getters are connected to the same probe, so the single "probe 12"
        // below shows that this one stayed silent.
        Slot(bad, "getState");
        Slot(good, "getState");
        EXPECT_EQ(Events(), Lines({"probe 12"}));
    }
}

TEST_F(NumberTest, LoadedStateHolderOfAnotherClassIsNone) {
    gltest::TestEngine saved;
    auto* getter = saved.Make<StateGetter>("getter");
    getter->SetstateHolder(saved.Make<IntNumber>("n"));
    const std::vector<unsigned char> bytes = gltest::SaveEngine(saved);

    // The same index now holds an object without a state.
    gltest::TestEngine other;
    // Objects are made in the same order as in the saved engine, so the stored reference leads to
    // the second object, which is a probe here.
    auto* loaded = other.Make<StateGetter>("getter");
    other.Make<gltest::HarnessProbe>("n");
    // Gives the getter a valid holder beforehand, so the null below must come from the load and
    // not from a reference that was never set.
    loaded->SetstateHolder(other.Make<StateHolder>("plain"));
    EXPECT_TRUE(gltest::LoadEngine(other, bytes));
    EXPECT_EQ(loaded->GetHolder(), nullptr);
    Watch(other, loaded, {"state"});
    Slot(loaded, "getState");
    EXPECT_EQ(Events(), Lines());
}

TEST_F(NumberTest, ResetRestoresTheValueOfInitialisationSilently) {
    gltest::TestEngine engine;
    gltest::Snippet snippet({"IntNumber", "FloatNumber"});
    snippet.Object("i", "IntNumber").Property("i", "Number", "3").Property("i", "skipHotseat", "True");
    snippet.Object("f", "FloatNumber").Property("f", "Number", "1.5");
    snippet.Object("e", "IntNumber");
    gltest::LoadSnippet(engine, snippet);
    auto* i = gltest::Find<IntNumber>(engine, "i");
    auto* f = gltest::Find<FloatNumber>(engine, "f");
    auto* e = gltest::Find<IntNumber>(engine, "e");
    EXPECT_TRUE(e->IsEmpty());
    Watch(engine, i, kSetSignals, "i.");
    Watch(engine, f, kSetSignals, "f.");
    // Every number is moved away from its start: i becomes (3 + 4) * 2 = 14, f becomes 8, and e is
    // no longer empty.
    Slot(i, "add", 4ll);
    Slot(i, "mul", 2ll);
    Slot(f, "set", 8.0f);
    Slot(e, "set", 1ll);
    // Reset brings back the value only: this flag was loaded as True and stays false afterwards.
    i->SetskipHotseat(false);
    ClearEvents();
    engine.Reset();
    EXPECT_EQ(i->GetNumber(), 3);
    EXPECT_EQ(f->GetNumber(), 1.5f);
    EXPECT_TRUE(e->IsEmpty());
    EXPECT_FALSE(i->GetskipHotseat());
    EXPECT_EQ(Events(), Lines());
}

// Saves one object into a local buffer and returns the written bytes as hex. Only the part up to
// the handler's position is converted, so the unused rest of the 256 bytes never shows.
std::string SavedRecord(GLTarget* object) {
    unsigned char area[256] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    object->Save(io, gltest::harnessSaveVersion);
    return gltest::ToHex(area, io.GetPosition());
}

TEST_F(NumberTest, SaveWritesOnlyPropertiesAwayFromTheirDefaults) {
    gltest::TestEngine engine;
    auto* i = engine.Make<IntNumber>("i");
    auto* f = engine.Make<FloatNumber>("f");
    EXPECT_EQ(SavedRecord(i), "00");
    i->SetNumber(5);
    // The first byte tells what follows: 01 for the number, then its eight bytes with the lowest
    // first.
    EXPECT_EQ(SavedRecord(i), "01 05 00 00 00 00 00 00 00");
    // kMin is the default, so the number drops out of the record again and only the flag is
    // written.
    i->SetNumber(kMin);
    i->SetskipHotseat(true);
    EXPECT_EQ(SavedRecord(i), "02 01");
    EXPECT_EQ(SavedRecord(f), "00");
    f->SetNumber(2.5f);
    // 2.5f is 0x40200000, stored lowest byte first.
    EXPECT_EQ(SavedRecord(f), "01 00 00 20 40");
}

TEST_F(NumberTest, SaveAndLoadRestoreTheValueAndTakeDefaultsForWhatWasNotSaved) {
    gltest::TestEngine engine;
    auto* i = engine.Make<IntNumber>("i");
    auto* e = engine.Make<IntNumber>("e");
    auto* f = engine.Make<FloatNumber>("f");
    i->SetNumber(-42);
    f->SetNumber(0.25f);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Everything is changed after the save, including what was at its default then. The load must
    // therefore also put back the values that are absent from the bytes: the flag becomes false
    // and e becomes empty.
    i->SetNumber(7);
    i->SetskipHotseat(true);
    e->SetNumber(3);
    f->SetNumber(kNaN);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(i->GetNumber(), -42);
    EXPECT_FALSE(i->GetskipHotseat());
    EXPECT_TRUE(e->IsEmpty());
    EXPECT_EQ(f->GetNumber(), 0.25f);
}

TEST_F(NumberTest, HotseatRestoreLeavesNumbersWithSkipHotseatAlone) {
    gltest::TestEngine engine;
    auto* shared = engine.Make<IntNumber>("shared");
    auto* own = engine.Make<IntNumber>("own");
    auto* sharedF = engine.Make<FloatNumber>("sharedF");
    shared->SetskipHotseat(true);
    sharedF->SetskipHotseat(true);
    shared->SetNumber(1);
    own->SetNumber(1);
    sharedF->SetNumber(1.0f);
    // With this flag set on the engine, numbers marked skipHotseat keep their present value
    // through a load, so 2 stays while the unmarked number returns to 1.
    engine.userFlags.insert("HotseatSaveMode");
    const std::vector<unsigned char> player1 = gltest::SaveEngine(engine);
    shared->SetNumber(2);
    own->SetNumber(2);
    sharedF->SetNumber(2.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, player1));
    EXPECT_EQ(shared->GetNumber(), 2);
    EXPECT_EQ(sharedF->GetNumber(), 2.0f);
    EXPECT_EQ(own->GetNumber(), 1);
    EXPECT_TRUE(shared->GetskipHotseat());

    // The whole game's save includes every number.
    engine.userFlags.clear();
    const std::vector<unsigned char> game = gltest::SaveEngine(engine);
    // Without the flag the marked number is restored like any other, from 3 back to the saved 2.
    shared->SetNumber(3);
    ASSERT_TRUE(gltest::LoadEngine(engine, game));
    EXPECT_EQ(shared->GetNumber(), 2);
}

} // namespace

} // namespace number_test
