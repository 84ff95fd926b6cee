// Circular random switches: shuffled cycles over the connected outputs, the distance rule
// across cycles, reset, saved cycles, stale or impossible states, seeded replays and a
// switch of another value type built on the base.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/CircularRandomSwitch.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

// A switch of float values, as another subsystem would build one: its own input slot and
// outputs, no sizes of its own.
class HarnessFloatRandomSwitch : public CircularRandomSwitchBase {
    GL_DECLARE_TARGET(HarnessFloatRandomSwitch)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value) { HandleInput(const_cast<float*>(&value)); }
    // The output number is passed on as the connection index with no offset added, so this relies
    // on the signal array starting at connection 0.
    void CallSignal(int output, void* value) override { GetConnection(unsigned(output))->_Call(this, value); }
};

GL_IMPLEMENT_TARGET(HarnessFloatRandomSwitch)

void HarnessFloatRandomSwitch::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Starting from the base's descriptor is how the switch gets the base's properties and its
    // reset slot; just the input slot and the outputs are added here.
    desc.SetupFrom(*CircularRandomSwitchBase::GetDescStatic(), registered, "HarnessFloatRandomSwitch",
                   &HarnessFloatRandomSwitch::Create, false);
    desc.AddSlot("input", "float", GLSetter::Make<&HarnessFloatRandomSwitch::Oninput>());
    desc.AddSignalArray("Signal", 32, 1, "float", SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

namespace {

using gltest::ClearEvents;
using gltest::HarnessProbe;
using gltest::Slot;
using gltest::TestEngine;
using Outputs = std::vector<int>;
using Cases = std::vector<long long>;

Cases ToVector(const Qo::DynamicArray<long long>& array) {
    // The range is items up to items + count, so an array with a count of 0 gives an empty vector.
    return Cases(array.items, array.items + array.count);
}

// A switch with probes "o<k>" on the given outputs (signal numbers, from 1), seeded and
// initialised the way the engine does it after a logic file is read.
template <class Switch> struct Rig {
    Rig(int size, const Outputs& outputs, long long minDistance, unsigned seed = 3,
        const char* slot = "void") {
        // Seeding comes before anything is created, so two rigs built with the same arguments make
        // the same picks.
        gltest::SeedRandom(seed, &engine);
        sw = engine.template Make<Switch>("sw", "", size);
        for (int k : outputs) {
            const std::string name = "o" + std::to_string(k);
            HarnessProbe* probe = engine.template Make<HarnessProbe>(name);
            // Signal names count from 1 while the switch's cases count from 0, so "Signal3" is
            // case 2. The connect must succeed even for an output above the switch's size, which
            // some tests use on purpose. The temporary name string lives until the whole
            // expression ends, so its pointer stays valid during the call.
            EXPECT_TRUE(GLTarget::Connect(sw, GLStr::Ref(("Signal" + std::to_string(k)).c_str()), probe,
                                          GLStr::Ref(slot), unsigned(engine.GetConnectorCount())));
        }
        sw->SetminDistance(minDistance);
        // Initialisation fills the pool from the connected outputs, so it has to follow the
        // connects above.
        sw->CheckInitialized();
    }

    // The output each input fired (0: none, -1: more than one).
    Outputs Fire(int inputs) {
        Outputs fired;
        for (int i = 0; i < inputs; ++i) {
            // Clearing before each input means the log holds just what this one input fired, which
            // is what makes 0 and -1 below meaningful.
            ClearEvents();
            Slot(sw, "input");
            const auto& log = HarnessProbe::Log();
            // Probe names are "o" plus the output number, so "o11" loses its first letter and
            // becomes 11.
            fired.push_back(log.empty() ? 0 : log.size() > 1 ? -1 : std::stoi(log[0].object.substr(1)));
        }
        // The last input's events are dropped too, so a caller that reads the log afterwards
        // starts from an empty one.
        ClearEvents();
        return fired;
    }

    TestEngine engine;
    Switch* sw;
};

typedef Rig<CircularRandomSwitchVOID> VoidRig;

Outputs Sorted(Outputs v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every block of `block` picks is a permutation of the outputs.
void ExpectCycles(const Outputs& fired, const Outputs& outputs) {
    // The outputs must be given in ascending order, as they are compared with a sorted block, and
    // must not be empty, as a block of 0 would keep the loop from advancing. An incomplete block
    // at the end is not checked: 10 picks over 4 outputs check the first 8.
    const size_t block = outputs.size();
    for (size_t start = 0; start + block <= fired.size(); start += block)
        EXPECT_EQ(Sorted(Outputs(fired.begin() + long(start), fired.begin() + long(start + block))), outputs)
            << "cycle starting at input " << start;
}

class CircularRandomSwitchTest : public gltest::ProbeLogTest {};

TEST_F(CircularRandomSwitchTest, DescriptorsPinTheVocabulary) {
    const std::vector<gltest::PropertyLine> properties = {
        {"Cases", "[s64]", 2}, {"LastCases", "[s64]", 2}, {"minDistance", "s64", 2}};
    gltest::ClassVocabulary base;
    base.name = "CircularRandomSwitchBase";
    base.properties = properties;
    base.slots = {{"reset", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*CircularRandomSwitchBase::GetDescStatic(), base));

    struct Case {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
    };
    const Case cases[] = {{CircularRandomSwitchVOID::GetDescStatic(), "CircularRandomSwitchVOID", "void"},
                          {CircularRandomSwitchINT::GetDescStatic(), "CircularRandomSwitchINT", "Qo::s64"}};
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden;
        golden.name = c.name;
        golden.multiSizes = {2, 4, 8, 12, 16, 32};
        golden.properties = properties;
        golden.slots = {{"reset", "void"}, {"input", c.type}};
        golden.signals = gltest::MemberArray("Signal", 32, 1, c.type);
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
    // The signal array has to begin at connection 0 for a case number to serve as a connection
    // index as it stands.
    EXPECT_EQ(CircularRandomSwitchVOID::SignalSignalsIndex(), 0);
    EXPECT_EQ(CircularRandomSwitchINT::SignalSignalsIndex(), 0);
}

TEST_F(CircularRandomSwitchTest, SizesAreClampedToThirtyTwoAlsoForDerivedSwitchesWithoutSizes) {
    TestEngine engine;
    EXPECT_EQ(engine.Make<CircularRandomSwitchVOID>("v", "", 40)->size, 32);
    EXPECT_EQ(engine.Make<HarnessFloatRandomSwitch>("f", "", 1000)->size, 32);
    // The size can also come from digits at the end of the class name, here 64, and is clamped in
    // the same way.
    GLTarget* named =
        GLTarget::Create(&engine, GLStr::Ref("CircularRandomSwitchINT64"), GLStr::Ref("i"), true);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->size, 32);
}

TEST_F(CircularRandomSwitchTest, EveryBlockOfInputsFiresEachConnectedOutputOnce) {
    VoidRig rig(4, {1, 2, 3, 4}, 0);
    const Outputs fired = rig.Fire(40);
    ExpectCycles(fired, {1, 2, 3, 4});
}

TEST_F(CircularRandomSwitchTest, DistanceOneNeverRepeatsAnOutputInARow) {
    // Within a cycle a repeat is impossible anyway, so the distance matters just where two cycles
    // meet. 200 inputs over 4 outputs give 49 such places.
    VoidRig rig(4, {1, 2, 3, 4}, 1);
    const Outputs fired = rig.Fire(200);
    ExpectCycles(fired, {1, 2, 3, 4});
    for (size_t i = 1; i < fired.size(); ++i)
        EXPECT_NE(fired[i], fired[i - 1]) << "input " << i;
}

TEST_F(CircularRandomSwitchTest, DistanceOneLessThanTheOutputsRepeatsTheFirstCycle) {
    // With 4 outputs and distance 3, each new pick has a single candidate left. If the first cycle
    // is 5, 1, 8, 2, the latest picks are 1, 8, 2, so 5 must come next; then they are 8, 2, 5, so
    // 1 follows, and so on.
    VoidRig rig(8, {1, 2, 5, 8}, 3);
    const Outputs first = rig.Fire(4);
    EXPECT_EQ(Sorted(first), Outputs({1, 2, 5, 8}));
    for (int cycle = 0; cycle < 10; ++cycle)
        EXPECT_EQ(rig.Fire(4), first) << "cycle " << cycle;
}

TEST_F(CircularRandomSwitchTest, OnlyConnectedOutputsWithinTheSizeTakePart) {
    // Signal 20 is connected but lies beyond size 8, so cases 0 and 2 are the whole cycle.
    VoidRig rig(8, {1, 3, 20}, 0);
    EXPECT_EQ(ToVector(rig.sw->GetConnectedCases()), Cases({0, 2}));
    ExpectCycles(rig.Fire(20), {1, 3});

    VoidRig idle(8, {9, 32}, 0);
    EXPECT_EQ(idle.Fire(3), Outputs({0, 0, 0}));
    EXPECT_TRUE(idle.sw->GetCases().count == 0);
}

TEST_F(CircularRandomSwitchTest, ResetSlotRefillsThePoolAndKeepsTheLatestPicks) {
    VoidRig rig(4, {1, 2, 3, 4}, 1);
    // Two of four outputs are used up, so the pool is half empty when the reset arrives. Distance
    // 1 keeps just the second pick, before[1], as the latest one.
    const Outputs before = rig.Fire(2);
    Slot(rig.sw, "reset");
    EXPECT_EQ(ToVector(rig.sw->GetCases()), Cases({0, 1, 2, 3}));
    EXPECT_EQ(ToVector(rig.sw->GetLastCases()), Cases({before[1] - 1}));
    const Outputs after = rig.Fire(4);
    EXPECT_NE(after[0], before[1]);
    ExpectCycles(after, {1, 2, 3, 4});

    // The engine's reset does the same.
    rig.Fire(1);
    // The previous input left three entries in the pool, so a count of 4 afterwards can come from
    // the reset alone.
    rig.engine.CreateResetList();
    rig.engine.Reset();
    EXPECT_EQ(rig.sw->GetCases().count, 4);
}

TEST_F(CircularRandomSwitchTest, LogicFilePoolIsReplacedAtInitialisationButLatestPicksStay) {
    TestEngine engine;
    gltest::Snippet snippet({"CircularRandomSwitchVOID4", "HarnessProbe"});
    snippet.Object("sw", "CircularRandomSwitchVOID4")
        .Text("sw", "Cases", "{ 9, 9 }")
        .Text("sw", "LastCases", "{ 0 }")
        .Property("sw", "minDistance", "1");
    for (int k = 1; k <= 4; ++k)
        snippet.Object("o" + std::to_string(k), "HarnessProbe")
            .Connect("sw", "Signal" + std::to_string(k), "o" + std::to_string(k), "void");
    TestEngine read;
    // Stopping after the read shows the pool as the file gave it, before initialisation replaces
    // it.
    gltest::LoadSnippet(read, snippet, gltest::SnippetStop::AfterRead);
    EXPECT_EQ(ToVector(gltest::Find<CircularRandomSwitchVOID>(read, "sw")->GetCases()), Cases({9, 9}));

    gltest::LoadSnippet(engine, snippet);
    auto* sw = gltest::Find<CircularRandomSwitchVOID>(engine, "sw");
    EXPECT_EQ(sw->size, 4);
    EXPECT_EQ(ToVector(sw->GetCases()), Cases({0, 1, 2, 3}));
    EXPECT_EQ(ToVector(sw->GetLastCases()), Cases({0}));
    // Case 0 is the saved latest pick and the distance is 1, so the first input must avoid "o1".
    Slot(sw, "input");
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    EXPECT_NE(HarnessProbe::Log()[0].object, "o1");
}

TEST_F(CircularRandomSwitchTest, ValuedSwitchesDeliverTheInputAndVoidOnesAZero) {
    Rig<CircularRandomSwitchINT> ints(2, {1, 2}, 0, 3, "Qo::s64");
    const long long input = -77;
    Slot(ints.sw, "input", input);
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(HarnessProbe::Log()[0].value, "-77");
    // The probe must see the caller's own variable, so the switch has to hand on the address it
    // was given and not a copy.
    EXPECT_EQ(HarnessProbe::Log()[0].pointer, &input);
    ClearEvents();

    VoidRig voids(2, {1, 2}, 0);
    Slot(voids.sw, "input", 42ll);
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(HarnessProbe::Log()[0].value, "0");
}

TEST_F(CircularRandomSwitchTest, SavedCycleIsFinishedAfterALoad) {
    VoidRig rig(8, {1, 2, 3, 4, 6}, 1);
    const Outputs before = rig.Fire(2);
    const Cases lastCases = ToVector(rig.sw->GetLastCases());
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    // The live switch finishes its cycle after the save, which gives the three outputs the loaded
    // ones must still fire. They are compared sorted, so the order may differ.
    const Outputs rest = rig.Fire(3);

    // Loaded over the same switch, and into a fresh table with the same objects.
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    EXPECT_EQ(ToVector(rig.sw->GetLastCases()), lastCases);
    EXPECT_EQ(Sorted(rig.Fire(3)), Sorted(rest));

    // Distance 0 and another seed differ from the saved switch on purpose, so the distance of 1
    // checked below must come from the loaded data.
    VoidRig fresh(8, {1, 2, 3, 4, 6}, 0, 99);
    ASSERT_TRUE(gltest::LoadEngine(fresh.engine, bytes));
    EXPECT_EQ(fresh.sw->GetminDistance(), 1);
    const Outputs resumed = fresh.Fire(3);
    EXPECT_EQ(Sorted(resumed), Sorted(rest));
    EXPECT_NE(resumed[0], before[1]);
    ExpectCycles(fresh.Fire(10), {1, 2, 3, 4, 6});
}

TEST_F(CircularRandomSwitchTest, DistanceAsLargeAsTheCycleStillEndsEveryInput) {
    // From distance 4 on, the latest picks can cover all four outputs when a new cycle starts.
    // Redrawing until an unused one turns up would then never end, so a recent pick has to be
    // accepted.
    for (long long distance : {4ll, 5ll, 1000ll}) {
        SCOPED_TRACE(distance);
        VoidRig rig(4, {1, 2, 3, 4}, distance);
        const Outputs fired = rig.Fire(40);
        ExpectCycles(fired, {1, 2, 3, 4});
    }
    // A loaded state whose latest picks cover the whole pool.
    VoidRig rig(4, {1, 2, 3, 4}, 10);
    Qo::DynamicArray<long long> all;
    for (long long k = 0; k < 4; ++k)
        all.add(k);
    rig.sw->SetLastCases(all);
    ExpectCycles(rig.Fire(4), {1, 2, 3, 4});
}

TEST_F(CircularRandomSwitchTest, LoadedPoolEntriesThatNameNoOutputFireNothing) {
    VoidRig rig(4, {1, 2, 3, 4}, 0);
    Qo::DynamicArray<long long> stale;
    // With size 4 the valid cases are 0 to 3, so 4 is the first one past the end. 1 << 32 has its
    // low 32 bits all zero and would turn into case 0 if it were narrowed to an int before the
    // range check.
    for (long long entry : {40ll, -1ll, 4ll, 1ll << 32})
        stale.add(entry);
    rig.sw->SetCases(stale);
    // Each bad entry still uses up one input and leaves the pool, so four inputs empty it.
    EXPECT_EQ(rig.Fire(4), Outputs({0, 0, 0, 0}));
    // The pool is then empty and the next input starts a full cycle.
    ExpectCycles(rig.Fire(4), {1, 2, 3, 4});
}

// The documented algorithm over a copy of the engine's generator: draws of getU32(n - 1),
// redrawn while the candidate is among the latest picks and another entry is not.
Outputs ModelPicks(Qo::GoodRandom random, Cases connected, long long minDistance, int inputs) {
    // The generator arrives by value, so the draws made here do not advance the caller's copy.
    Cases pool;
    Cases last;
    Outputs fired;
    auto picked = [&](long long c) { return std::find(last.begin(), last.end(), c) != last.end(); };
    for (int i = 0; i < inputs; ++i) {
        if (pool.empty())
            pool = connected;
        // The bound is the last valid position. A draw is made even when one entry is left, which
        // keeps the model in step with the switch's generator.
        unsigned position = random.getU32(unsigned(pool.size() - 1));
        // Without this check the loop below would not end once every entry in the pool is among
        // the latest picks.
        const bool open = std::any_of(pool.begin(), pool.end(), [&](long long c) { return !picked(c); });
        while (open && !last.empty() && picked(pool[position]))
            position = random.getU32(unsigned(pool.size() - 1));
        const long long candidate = pool[position];
        last.push_back(candidate);
        // With distance 0 the pick just added is removed again at once, so nothing is ever
        // excluded.
        if ((long long)last.size() > minDistance)
            last.erase(last.begin());
        // Erasing keeps the order of the remaining entries. Filling the gap with the last entry
        // would map later draws to other outputs.
        pool.erase(pool.begin() + position);
        fired.push_back(int(candidate) + 1);
    }
    return fired;
}

TEST_F(CircularRandomSwitchTest, PicksReplayBitExactlyFromTheEnginesGenerator) {
    // For five outputs, 0 excludes nothing, 2 forces some redraws, 4 leaves one candidate from the
    // second cycle on and 9 exceeds the cycle.
    for (long long distance : {0ll, 2ll, 4ll, 9ll}) {
        SCOPED_TRACE(distance);
        VoidRig rig(16, {1, 2, 4, 7, 11}, distance, 1234);
        // The generator is copied once the rig is built, so draws made during the setup cannot
        // shift the model.
        const Qo::GoodRandom start = rig.engine.GetRandom();
        const Outputs fired = rig.Fire(60);
        EXPECT_EQ(fired, ModelPicks(start, {0, 1, 3, 6, 10}, distance, 60));
        VoidRig again(16, {1, 2, 4, 7, 11}, distance, 1234);
        EXPECT_EQ(again.Fire(60), fired);
    }
    VoidRig other(16, {1, 2, 4, 7, 11}, 2, 4321);
    VoidRig seeded(16, {1, 2, 4, 7, 11}, 2, 1234);
    EXPECT_NE(other.Fire(20), seeded.Fire(20));
}

TEST_F(CircularRandomSwitchTest, SwitchOfAnotherValueTypeWorksThroughTheBase) {
    // The requested size of 100 is clamped to 32, so output 32 still takes part, as case 31.
    Rig<HarnessFloatRandomSwitch> rig(100, {2, 5, 32}, 1, 3, "float");
    EXPECT_EQ(ToVector(rig.sw->GetConnectedCases()), Cases({1, 4, 31}));
    const float input = 2.5f;
    Outputs fired;
    for (int i = 0; i < 9; ++i) {
        ClearEvents();
        Slot(rig.sw, "input", input);
        ASSERT_EQ(HarnessProbe::Log().size(), 1u);
        EXPECT_EQ(HarnessProbe::Log()[0].value, "2.5");
        EXPECT_EQ(HarnessProbe::Log()[0].pointer, &input);
        fired.push_back(std::stoi(HarnessProbe::Log()[0].object.substr(1)));
    }
    ExpectCycles(fired, {2, 5, 32});
}

} // namespace
