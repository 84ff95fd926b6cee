// Weighted choice: chances by weight, options left out by the memory, negative, empty or
// non-finite weights, the memory's update, the draw at the generator's smallest number,
// bit-exact replays of the process-wide generator, missing arrays and saving.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Qo/Random.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/WeightedChoice.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;
using Lines = std::vector<std::string>;

// Marks a free place in the memory array. It lies outside the range of option indices, so it
// excludes nothing.
constexpr long long emptyInt = LLONG_MIN;

// Holds one chooser in its own engine, with both of its signals watched. A test attaches a weight
// array and, if needed, a memory array, then calls Draw or Count. The random generator is shared
// by the whole process, so the fixture saves it first and puts it back at the end.
class WeightedChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Qo::goodRandom;
        // A fixed seed makes the counted results the same on every run, so the tolerances below
        // cannot fail by chance now and then.
        gltest::SeedRandom(20261214);
        gltest::ClearEvents();
        choice = engine.Make<WeightedChoice>("choice");
        gltest::Watch(engine, choice, {"option", "noOtherOption"});
        choice->CheckInitialized();
    }
    void TearDown() override {
        gltest::ClearEvents();
        Qo::goodRandom = saved;
    }

    // Makes an array with exactly one item per weight, so the array's length is also the number of
    // options. Tests that need several arrays in one engine pass a different key for each.
    ArrayFLOAT* Weights(const std::vector<float>& weights, const char* key = "weights") {
        auto* a = engine.Make<ArrayFLOAT>(key, "", int(weights.size()));
        for (size_t i = 0; i < weights.size(); ++i)
            a->SetItem(unsigned(i), weights[i]);
        a->CheckInitialized();
        return a;
    }

    // Places beyond the listed items stay at emptyInt, so Memory(4) starts with nothing
    // remembered.
    ArrayINT* Memory(int size, const std::vector<long long>& items = {}) {
        auto* m = engine.Make<ArrayINT>("memory", "", size);
        for (size_t i = 0; i < items.size(); ++i)
            m->SetItem(unsigned(i), items[i]);
        m->CheckInitialized();
        return m;
    }

    // One draw's events.
    Lines Draw() {
        // Clearing first means the returned lines belong to this draw alone.
        gltest::ClearEvents();
        gltest::Slot(choice, "setDifferentRandom");
        return gltest::Events();
    }

    // How often each option came out of n draws (-1: "noOtherOption").
    std::map<long long, int> Count(int n) {
        std::map<long long, int> counts;
        for (int k = 0; k < n; ++k) {
            const Lines events = Draw();
            // Each draw must give exactly one event. EXPECT does not stop the loop, so the empty
            // case is skipped before the first line is read.
            EXPECT_EQ(events.size(), 1u);
            if (events.empty())
                continue;
            // "option " is 7 characters long, so substr(7) of "option 12" leaves "12".
            counts[events[0] == "noOtherOption" ? -1 : std::stoll(events[0].substr(7))]++;
        }
        return counts;
    }

    static std::vector<long long> Items(const ArrayINT* a, int n) {
        std::vector<long long> items;
        for (int i = 0; i < n; ++i)
            items.push_back(*a->GetItem(unsigned(i)));
        return items;
    }

    Qo::GoodRandom saved;
    TestEngine engine;
    WeightedChoice* choice = nullptr;
};

TEST_F(WeightedChoiceTest, DescriptorPinsTheVocabularyAndItsPlaceInTheThirdList) {
    gltest::ClassVocabulary golden;
    golden.name = "WeightedChoice";
    golden.properties = {{"field", "ArrayBase", 2}, {"memoryLength", "s64", 2}, {"memory", "ArrayBase", 2}};
    golden.slots = {{"setDifferentRandom", "void"}};
    golden.signals = {{"option", "Qo::s64"}, {"noOtherOption", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*WeightedChoice::GetDescStatic(), golden));
    EXPECT_EQ(WeightedChoice::SignaloptionIndex(), 0);
    EXPECT_EQ(WeightedChoice::SignalnoOtherOptionIndex(), 1);

    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects3Registrars(count);
    Lines names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i].className);
    const Lines expected = {"BooleanFieldPassiveInterface", "SetupArrayFromSwitchForLooter", "WeightedChoice",
                            "BaseMathINT"};
    bool found = false;
    // Looks for the four names next to each other and in this order, at any position in the list.
    // Adding to i instead of subtracting from the list's size keeps the unsigned arithmetic from
    // wrapping when the list is shorter than four.
    for (size_t i = 0; i + expected.size() <= names.size(); ++i)
        found =
            found || Lines(names.begin() + long(i), names.begin() + long(i + expected.size())) == expected;
    EXPECT_TRUE(found);
}

TEST_F(WeightedChoiceTest, OptionsWinInProportionToTheirWeights) {
    choice->Setfield(Weights({1.0f, 3.0f, 0.0f}));
    // Weights 1 and 3 share 40000 draws as 10000 to 30000. The standard deviation is about 87, so
    // a margin of 400 is more than four times that.
    std::map<long long, int> counts = Count(40000);
    EXPECT_NEAR(counts[0], 10000, 400);
    EXPECT_NEAR(counts[1], 30000, 400);
    // count() is used because operator[] would insert the missing key.
    EXPECT_EQ(counts.count(2), 0u);
    EXPECT_EQ(counts.count(-1), 0u);
    // A weight of 0 still counts as available, although it cannot win while another option has a
    // positive weight. The running totals are 1, 4 and 4: the third option adds nothing.
    EXPECT_EQ(choice->GetAvailableCount(), 3);
    EXPECT_EQ(choice->GetTotalWeight(), 4.0f);
    const Qo::DynamicArray<float>& totals = choice->GetCumulativeWeights();
    ASSERT_EQ(totals.count, 3);
    EXPECT_EQ(totals[0], 1.0f);
    EXPECT_EQ(totals[1], 4.0f);
    EXPECT_EQ(totals[2], 4.0f);
}

TEST_F(WeightedChoiceTest, NegativeEmptyAndNonFiniteWeightsTakeTheOptionOut) {
    // possible lists the options that may come out, and available is the count the chooser must
    // report. The two can differ: in the last row the weight 0 is available but never expected to
    // win. There 3e38 + 3e38 exceeds the float range, and a draw must still end in option 0 or 1.
    struct Row {
        std::vector<float> weights;
        std::vector<long long> possible;
        int available;
    };
    const Row rows[] = {
        {{2.0f, -1.0f, 5.0f}, {0, 2}, 2},
        {{-FLT_MAX, 1.0f}, {1}, 1},
        {{NAN, 1.0f, INFINITY}, {1}, 1},
        {{1.0f, -INFINITY}, {0}, 1},
        // Totals that overflow still choose one of the options.
        {{3.0e38f, 3.0e38f, 0.0f}, {0, 1}, 3},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n);
        // The key takes n before it is raised, so it carries the same number as the trace and is
        // new for each row.
        choice->Setfield(Weights(r.weights, ("w" + std::to_string(n++)).c_str()));
        std::map<long long, int> counts = Count(2000);
        for (const auto& [option, times] : counts) {
            EXPECT_NE(std::find(r.possible.begin(), r.possible.end(), option), r.possible.end())
                << "option " << option << " came " << times << " times";
        }
        EXPECT_EQ(choice->GetAvailableCount(), r.available);
    }
}

TEST_F(WeightedChoiceTest, MemoryOfOneMakesTwoEqualOptionsAlternate) {
    choice->Setfield(Weights({1.0f, 1.0f}));
    ArrayINT* memory = Memory(4);
    choice->Setmemory(memory);
    choice->SetmemoryLength(1);

    Lines first = Draw();
    // An ASSERT is needed here because the next line reads first[0].
    ASSERT_EQ(first.size(), 1u);
    long long previous = std::stoll(first[0].substr(7));
    EXPECT_EQ(Items(memory, 4), (std::vector<long long>{previous, emptyInt, emptyInt, emptyInt}));
    for (int k = 0; k < 200; ++k) {
        const Lines events = Draw();
        ASSERT_EQ(events.size(), 1u);
        const long long option = std::stoll(events[0].substr(7));
        // With one option remembered only the other is left, so the result is certain whatever the
        // generator returns: after 0 comes 1, after 1 comes 0.
        EXPECT_EQ(option, 1 - previous) << "draw " << k;
        // The older pick is shifted to position 1 and emptied there at once, since memoryLength is
        // 1. The memory therefore never holds more than the latest option.
        EXPECT_EQ(Items(memory, 4), (std::vector<long long>{option, emptyInt, emptyInt, emptyInt}));
        previous = option;
    }
}

TEST_F(WeightedChoiceTest, NoAvailableOptionFiresNoOtherOptionAndKeepsTheMemory) {
    choice->Setfield(Weights({1.0f, 1.0f}));
    ArrayINT* memory = Memory(4, {1, 0, emptyInt, 7});
    choice->Setmemory(memory);
    choice->SetmemoryLength(1);
    // memoryLength is 1, yet the 0 at position 1 excludes its option too: the whole array is
    // searched, and the length only decides which place is emptied after a pick. The 7 matches
    // neither option. As nothing was chosen, nothing is shifted or emptied.
    EXPECT_EQ(Draw(), (Lines{"noOtherOption"}));
    EXPECT_EQ(Items(memory, 4), (std::vector<long long>{1, 0, emptyInt, 7}));

    // Without a weight array, or with one without items, nothing can be chosen either.
    choice->Setfield(nullptr);
    EXPECT_EQ(Draw(), (Lines{"noOtherOption"}));
    auto* none = gltest::MakeNamed<ArrayBase>(engine, "ArrayBase", "none");
    choice->Setfield(none);
    EXPECT_EQ(Draw(), (Lines{"noOtherOption"}));
    // The memory is detached here, so the negative weights alone must leave no option.
    choice->Setfield(Weights({-1.0f, -2.0f}, "negative"));
    choice->Setmemory(nullptr);
    EXPECT_EQ(Draw(), (Lines{"noOtherOption"}));
    EXPECT_EQ(Items(memory, 4), (std::vector<long long>{1, 0, emptyInt, 7}));
}

TEST_F(WeightedChoiceTest, ExcludedAndNegativeOptionsAreNeverChosenEvenAtTheSmallestDraw) {
    // expected is the option chosen when the draw is exactly 0. That is the critical value,
    // because a leading option that is excluded or has weight 0 leaves the running total at 0,
    // which already reaches the draw. With weights 5, 2, 1 and option 0 remembered, the choice
    // must pass over option 0 and take option 1.
    struct Row {
        std::vector<float> weights;
        std::vector<long long> memory;
        long long expected;
    };
    const Row rows[] = {
        // Every available weight 0: the first available option.
        {{0.0f, 0.0f, 0.0f}, {}, 0},
        {{0.0f, 0.0f, 0.0f}, {0}, 1},
        {{-1.0f, 0.0f, 0.0f}, {1}, 2},
        // The smallest draw takes the first option of positive weight.
        {{0.0f, 2.0f, 1.0f}, {}, 1},
        {{5.0f, 2.0f, 1.0f}, {0}, 1},
        {{-5.0f, 0.0f, 1.0f}, {}, 2},
    };
    // A generator state that answers 0 for ever: u = 0, r = 0.
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n);
        const std::string key = "w" + std::to_string(n++);
        choice->Setfield(Weights(r.weights, key.c_str()));
        // Each row gets its own memory array, so picks written by one row cannot exclude options
        // in the next.
        auto* memory = engine.Make<ArrayINT>("m" + key, "", 4);
        for (size_t i = 0; i < r.memory.size(); ++i)
            memory->SetItem(unsigned(i), r.memory[i]);
        choice->Setmemory(memory);
        // A length outside the memory: nothing is emptied, so the memory only grows.
        choice->SetmemoryLength(100);
        Qo::goodRandom.z1 = Qo::goodRandom.z2 = Qo::goodRandom.z3 = Qo::goodRandom.z4 = 0;
        EXPECT_EQ(Draw(), (Lines{"option " + std::to_string(r.expected)}));
        // The fallback to the first available option is remembered like any other pick.
        EXPECT_EQ(*memory->GetItem(0), r.expected);
        // Leaves the state that only answers 0, so the draws below vary again.
        gltest::SeedRandom(77);
        // With random draws too, excluded options stay out.
        for (int k = 0; k < 200; ++k) {
            // Every draw adds its pick and nothing is emptied, so without this refill the options
            // would soon all be remembered and "noOtherOption" would come instead.
            for (unsigned i = 0; i < 4; ++i)
                memory->SetItem(i, i < r.memory.size() ? r.memory[i] : emptyInt);
            const Lines events = Draw();
            ASSERT_EQ(events.size(), 1u);
            const long long option = std::stoll(events[0].substr(7));
            for (long long excluded : r.memory)
                EXPECT_NE(option, excluded);
            // Zero is allowed here because in the rows with only zero weights such an option has
            // to win.
            EXPECT_GE(r.weights[size_t(option)], 0.0f);
        }
    }
}

TEST_F(WeightedChoiceTest, DrawsReplayTheProcessWideGeneratorBitForBit) {
    choice->Setfield(Weights({1.0f, 3.0f, 0.0f, 0.5f}));
    ArrayINT* memory = Memory(8);
    choice->Setmemory(memory);
    choice->SetmemoryLength(2);
    gltest::SeedRandom(5);
    // The copy is taken right after seeding and advances by one number per draw. The chooser must
    // also use exactly one number per draw, or the two sequences drift apart.
    Qo::GoodRandom replay = Qo::goodRandom;

    std::vector<long long> expectedMemory(8, emptyInt);
    for (int k = 0; k < 300; ++k) {
        // The expected pick: the top 23 bits as u, r = total * u, the first running total
        // at or above r among the options not remembered.
        std::vector<float> weights = {1.0f, 3.0f, 0.0f, 0.5f};
        // A remembered option weighs 0 in this model. The range check skips emptyInt, which would
        // otherwise become an invalid index.
        for (long long m : expectedMemory)
            if (m >= 0 && m < 4)
                weights[size_t(m)] = 0.0f;
        // The sum is kept in float and built in option order, because a wider type or another
        // order could round differently and move a pick at a boundary.
        float total = 0.0f;
        std::vector<float> totals;
        for (float w : weights)
            totals.push_back(total += w);
        // Dropping 9 of 32 bits leaves 23, and 8388608 is 2 to the power 23, so u is exact in a
        // float and stays below 1. With nothing remembered the total is 4.5 and the running totals
        // are 1, 4, 4 and 4.5; u = 0.5 gives r = 2.25 and option 1.
        const float u = float(replay.getU32() >> 9) / 8388608.0f;
        const float r = total * u;
        long long expected = -1;
        for (size_t i = 0; i < totals.size() && expected < 0; ++i)
            if (weights[i] > 0.0f && totals[i] >= r)
                expected = static_cast<long long>(i);
        // Three weights are positive and at most two options are remembered, so one can always be
        // chosen.
        ASSERT_GE(expected, 0);
        ASSERT_EQ(Draw(), (Lines{"option " + std::to_string(expected)})) << "draw " << k;
        // Shift up, the pick at 0, position memoryLength emptied.
        expectedMemory.insert(expectedMemory.begin(), expected);
        expectedMemory.pop_back();
        // For example {1, 0, empty} with a pick of 3 becomes {3, 1, 0} and then {3, 1, empty},
        // which makes option 0 available again.
        expectedMemory[2] = emptyInt;
        ASSERT_EQ(Items(memory, 8), expectedMemory);
    }
}

TEST_F(WeightedChoiceTest, ReferencesAndLengthAreSavedAndLoaded) {
    ArrayFLOAT* weights = Weights({1.0f});
    ArrayINT* memory = Memory(4);
    choice->Setfield(weights);
    choice->Setmemory(memory);
    choice->SetmemoryLength(3);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Both references and the length are wiped after the save, so the checks below can only pass
    // if the load restores them.
    choice->Setfield(nullptr);
    choice->Setmemory(nullptr);
    choice->SetmemoryLength(0);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    // The load must bring back the same array objects, as pointers are compared here and not
    // contents.
    EXPECT_EQ(*choice->Getfield(), weights);
    EXPECT_EQ(*choice->Getmemory(), memory);
    EXPECT_EQ(*choice->GetmemoryLength(), 3);
}

} // namespace
