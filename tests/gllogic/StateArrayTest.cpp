// State arrays: the item of the holder's state, range and empty tests per member, the host's
// text for a key, and what is saved.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/StateArray.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// Copies the bits with memcpy, because reading an unsigned through a float pointer would break the
// aliasing rules. It builds exact boundary values: 0xFEFFFFFF has the sign bit set, exponent 253
// and a full mantissa, which is about -1.70141e38, exactly half of the lowest float.
float FloatOfBits(unsigned bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The event log is reached without an engine and so outlives the engine of a test. It is cleared
// on both sides so that no events leak into or out of a test.
class StateArrayTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::ClearEvents(); }
    void TearDown() override { gltest::ClearEvents(); }

    // The events of one "get" with the holder in the state.
    std::vector<std::string> GetAt(StateArrayBase* array, IntNumber* holder, long long state) {
        // The clear comes before the state change, so an array that reacted to SetNumber as well
        // as to "get" would show an extra event and fail the comparison.
        gltest::ClearEvents();
        holder->SetNumber(state);
        gltest::Slot(array, "get");
        return gltest::Events();
    }

    TestEngine engine;
};

TEST_F(StateArrayTest, DescriptorsPinTheVocabulary) {
    // The base has the holder property, the "get" slot and the two signals without a value. It has
    // no "item" signal, because the type of that value differs per member.
    gltest::ClassVocabulary base;
    base.name = "StateArrayBase";
    base.properties = {{"StateHolder", "StateHolder", 2}};
    base.slots = {{"get", "void"}};
    base.signals = {{"noItem", "void"}, {"outOfRange", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*StateArrayBase::GetDescStatic(), base));

    struct Member {
        GLTargetDesc* desc;
        const char* name;
        const char* signature;
        const char* type;
    };
    const Member members[] = {
        {StateArrayINT::GetDescStatic(), "StateArrayINT", "s64", "Qo::s64"},
        {StateArrayFLOAT::GetDescStatic(), "StateArrayFLOAT", "float", "float"},
        {StateArraySTRING::GetDescStatic(), "StateArraySTRING", "GLUcs2", "GLUcs2"},
    };
    for (const Member& m : members) {
        // Each member is a copy of the base vocabulary plus 32 Item properties, numbered from 0,
        // and one more signal. Inherited signals keep their places, so "item" has to come last.
        gltest::ClassVocabulary golden = base;
        golden.name = m.name;
        gltest::Append(golden.properties, gltest::PropertyArray("Item", 32, 0, m.signature, 2));
        golden.signals.push_back({"item", m.type});
        EXPECT_TRUE(gltest::MatchesVocabulary(*m.desc, golden));
    }
    // The base signals take 0 and 1, so the first signal a member adds is 2. Inserting a signal in
    // the base would shift these numbers.
    EXPECT_EQ(StateArrayBase::SignalnoItemIndex(), 0);
    EXPECT_EQ(StateArrayBase::SignaloutOfRangeIndex(), 1);
    EXPECT_EQ(StateArrayINT::SignalitemIndex(), 2);
    EXPECT_EQ(StateArraySTRING::SignalitemIndex(), 2);
}

TEST_F(StateArrayTest, IntegerArrayRangesOverItsSize) {
    // The digits at the end of the type name give the size: "StateArrayINT8" accepts states 0 to
    // 7, while the plain name has size 0 and accepts none.
    auto* sized = gltest::MakeNamed<StateArrayINT>(engine, "StateArrayINT8", "sized");
    auto* unsized = gltest::MakeNamed<StateArrayINT>(engine, "StateArrayINT", "unsized");
    IntNumber* holder = gltest::MakeHolder(engine, 0);
    // Both arrays get the same holder and items, so only the size can explain different results.
    // The values 0 and -1 are set on purpose: both are real items and must not be taken for empty
    // ones.
    for (StateArrayINT* a : {sized, unsized}) {
        a->SetStateHolder(holder);
        a->SetItem(2, 500);
        a->SetItem(7, -1);
        a->SetItem(0, 0);
    }
    gltest::Watch(engine, sized, {"item", "noItem", "outOfRange"});
    // The prefix keeps the events of the two arrays apart in the one shared log.
    gltest::Watch(engine, unsized, {"item", "noItem", "outOfRange"}, "u.");

    struct Row {
        StateArrayINT* array;
        long long state;
        std::vector<std::string> expected;
    };
    // State 7 is the last inside size 8 and state 8 the first outside. State 3 is in range but was
    // never set, hence "noItem". State 31 is refused although 32 items exist, because the size is
    // the limit here. The unsized array refuses even 0 and 2, whose items are set.
    const Row rows[] = {
        {sized, 2, {"item 500"}},    {sized, 7, {"item -1"}},        {sized, 0, {"item 0"}},
        {sized, 3, {"noItem"}},      {sized, 8, {"outOfRange"}},     {sized, -1, {"outOfRange"}},
        {sized, 31, {"outOfRange"}}, {unsized, 0, {"u.outOfRange"}}, {unsized, 2, {"u.outOfRange"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        EXPECT_EQ(GetAt(r.array, holder, r.state), r.expected);
    }
}

TEST_F(StateArrayTest, FloatArrayRangesOverAllItemsAndTreatsVeryLowValuesAsEmpty) {
    auto* a = gltest::MakeNamed<StateArrayFLOAT>(engine, "StateArrayFLOAT", "a");
    // The size is 0, yet state 31 below still finds its item: unlike the integer array, the float
    // array ignores the size and ranges over its 32 items.
    EXPECT_EQ(a->size, 0);
    IntNumber* holder = gltest::MakeHolder(engine, 0);
    a->SetStateHolder(holder);
    gltest::Watch(engine, a, {"item", "noItem", "outOfRange"});
    // This is the border between empty and real values. The border itself counts as empty, so the
    // test needs the exact bits and not a rounded decimal.
    const float half = FloatOfBits(0xFEFFFFFFu);
    a->SetItem(31, 1.5f);
    a->SetItem(1, -2.0e38f);
    a->SetItem(2, -1.0e38f);
    a->SetItem(3, half);
    // One representable step above the border is already a real item. Its event prints as
    // -1.70141e+38, since the text has too few digits to show the step, so only "item" against
    // "noItem" tells the two apart.
    a->SetItem(4, std::nextafter(half, 0.0f));

    struct Row {
        long long state;
        std::vector<std::string> expected;
    };
    // Item 1 at -2e38 lies below the border of about -1.7e38 and is empty, while item 2 at -1e38
    // lies above it and is emitted.
    const Row rows[] = {
        {31, {"item 1.5"}},
        {32, {"outOfRange"}},
        {-1, {"outOfRange"}},
        {1, {"noItem"}},
        {2, {"item -1e+38"}},
        {3, {"noItem"}},
        {4, {"item -1.70141e+38"}},
        // Never set: the provider's default, the lowest float.
        {0, {"noItem"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        EXPECT_EQ(GetAt(a, holder, r.state), r.expected);
    }
    // The stored item itself is emitted.
    GetAt(a, holder, 31);
    // GetAt clears the log first, so exactly one entry is expected. The assert also guards the
    // access to element 0.
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(HarnessProbe::Log()[0].pointer, a->GetItem(31));
}

TEST_F(StateArrayTest, TextArrayEmitsTheHostsTextForItsKey) {
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed(host);
    // The two texts differ, so the event alone shows which table the array read.
    host.localized["Bonus_Key"] = u"Prime";
    host.english["Bonus_Key"] = u"Bonus";
    auto* a = engine.Make<StateArraySTRING>("a");
    IntNumber* holder = gltest::MakeHolder(engine, 0);
    a->SetStateHolder(holder);
    GLUcs2 key;
    key.Set("Bonus_Key");
    a->SetItem(20, key);
    gltest::Watch(engine, a, {"item", "noItem", "outOfRange"});

    // The localised text only when the engine asks for it and the host has it enabled.
    struct Row {
        bool engineLocalized;
        bool hostEnabled;
        bool englishOnly;
        std::string text;
    };
    // Only the row with both flags set yields "Prime"; either flag alone falls back to the English
    // text. The third flag is what the host should be told in the lookup.
    const Row rows[] = {
        {true, true, false, "item Prime"},
        {true, false, true, "item Bonus"},
        {false, true, true, "item Bonus"},
        {false, false, true, "item Bonus"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.engineLocalized) + std::to_string(r.hostEnabled));
        engine.SetLocalizedTexts(r.engineLocalized);
        host.localizationEnabled = r.hostEnabled;
        // Emptied for each row, so the size check below proves one lookup per "get" and not a
        // running total.
        host.lookups.clear();
        EXPECT_EQ(GetAt(a, holder, 20), (std::vector<std::string>{r.text}));
        ASSERT_EQ(host.lookups.size(), 1u);
        EXPECT_EQ(host.lookups[0], std::make_pair(std::string("Bonus_Key"), r.englishOnly));
    }

    // A zero-length item is empty, and is never looked up; the range is all 32 items.
    host.lookups.clear();
    // Item 21 was never set, so it is still zero-length. State 32 is the first one past the items.
    // Neither may reach the host, which the empty lookup list confirms.
    EXPECT_EQ(GetAt(a, holder, 21), (std::vector<std::string>{"noItem"}));
    EXPECT_EQ(GetAt(a, holder, 32), (std::vector<std::string>{"outOfRange"}));
    EXPECT_TRUE(host.lookups.empty());
}

TEST_F(StateArrayTest, ItemsComeFromTheLogicFile) {
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed(host);
    gltest::Snippet snippet({"StateArrayINT4", "StateArraySTRING", "IntNumber", "HarnessProbe"});
    // The holder is at 1, so both arrays read Item1: property names count from 0, like the states.
    snippet.Object("n", "IntNumber")
        .Object("ints", "StateArrayINT4")
        .Object("texts", "StateArraySTRING")
        .Object("p", "HarnessProbe")
        .Property("n", "Number", "1")
        .Property("ints", "StateHolder", "n")
        .Property("ints", "Item1", "-77")
        .Property("texts", "StateHolder", "n")
        .Text("texts", "Item1", "Some_Key")
        .Connect("ints", "item", "p", "Qo::s64")
        .Connect("texts", "item", "p", "GLUcs2");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);

    gltest::Slot(gltest::FindKey(engine, "ints"), "get");
    gltest::Slot(gltest::FindKey(engine, "texts"), "get");

    // The fake host has no entry for "Some_Key", and the key itself arrives as the text. The lines
    // follow the order of the two "get" calls.
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p.Qo::s64=-77", "p.GLUcs2=Some_Key"}));
}

TEST_F(StateArrayTest, EachGetReadsTheStateOfItsMomentAndWithoutHolderNothingFires) {
    // The third argument of Make is the size, here 4, so states 0 and 1 are in range.
    auto* a = engine.Make<StateArrayINT>("a", "", 4);
    a->SetItem(0, 10);
    a->SetItem(1, 11);
    gltest::Watch(engine, a, {"item", "noItem", "outOfRange"});

    // Without a holder there is no state to test, so not even "outOfRange" may fire, although
    // items are set and every signal is watched.
    gltest::Slot(a, "get");
    EXPECT_TRUE(gltest::Events().empty());

    IntNumber* holder = gltest::MakeHolder(engine, 0);
    a->SetStateHolder(holder);
    // The log is not cleared between the two calls. Exactly two events in the end therefore also
    // show that moving the holder from 0 to 1 emits nothing by itself.
    gltest::Slot(a, "get");
    holder->SetNumber(1);
    gltest::Slot(a, "get");
    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"item 10", "item 11"}));
}

TEST_F(StateArrayTest, HolderAndItemsBelowTheSizeAreSaved) {
    auto* sized = engine.Make<StateArrayINT>("sized", "", 8);
    auto* floats = engine.Make<StateArrayFLOAT>("floats");
    IntNumber* holder = gltest::MakeHolder(engine, 2);
    sized->SetStateHolder(holder);
    sized->SetItem(2, 500);
    // Item 9 can be stored although the size is 8. It lies outside the saved range, which the load
    // below makes visible.
    sized->SetItem(9, 900);
    floats->SetStateHolder(holder);
    floats->SetItem(3, 2.5f);
    // The count is the holder plus one property per item below the size: 1 + 8 = 9. The float
    // array has size 0, so only its holder counts, even though "get" can reach all of its items.
    EXPECT_EQ(sized->GetSerializableProprtyNum(gltest::harnessSaveVersion), 9);
    EXPECT_EQ(floats->GetSerializableProprtyNum(gltest::harnessSaveVersion), 1);

    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Everything is overwritten after the save. A value that returns must come from the saved
    // bytes, and one that keeps its new value was not among them.
    sized->SetStateHolder(nullptr);
    sized->SetItem(2, 1);
    sized->SetItem(9, 1);
    floats->SetStateHolder(nullptr);
    floats->SetItem(3, 1.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));

    EXPECT_EQ(*sized->GetStateHolder(), holder);
    EXPECT_EQ(*sized->GetItem(2), 500);
    // Item 9 and the float item keep the 1 written after the save, because loading leaves unsaved
    // items as they are and does not reset them.
    EXPECT_EQ(*sized->GetItem(9), 1);
    EXPECT_EQ(*floats->GetStateHolder(), holder);
    EXPECT_EQ(*floats->GetItem(3), 1.0f);
}

} // namespace
