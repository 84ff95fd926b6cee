// Route finding over clip graphs and the goal resolvers on the demo table's route toys:
// "r_semi" is wired to its controller by the logic file, "r_abs" reports every signal to a
// probe and the tests pass its hops on to the controller of "toy_route2".

#include "mok/ToysFixture.h"

#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/MOK/Resolver.h"

#include <tuple>

namespace moktest {
namespace {

// ---- the route finder on its own ----

struct Clip {
    int from, to;
    float length;
};

// One row of the table below: a graph and the queries asked of it. A third value of -1 in next
// means that no clip leads on. That covers an unreachable target, a target equal to the start, and
// a state outside the matrix.
struct Graph {
    const char* name;
    int states;
    std::vector<Clip> clips;
    // (from, to, first clip)
    std::vector<std::tuple<int, int, int>> next;
};

// Two rows separate the cost of a route from its first clip. With 5 s direct against 1 + 1 = 2 s,
// the detour wins and clip 1 comes next. With 120 s direct against 50 + 50 = 100 s, clip 0 stays
// next although the detour is shorter.
TEST(RouteFinderTest, FirstClipOfTheCheapestRouteForATableOfGraphs) {
    const Graph graphs[] = {
        {"no clips", 3, {}, {{0, 1, -1}, {2, 0, -1}, {1, 1, -1}}},
        {"the cheaper of two clips", 2, {{0, 1, 2.0f}, {0, 1, 1.0f}}, {{0, 1, 1}, {1, 0, -1}}},
        {"equal cost keeps the lower number", 2, {{0, 1, 1.0f}, {0, 1, 1.0f}}, {{0, 1, 0}}},
        {"a direct clip of 120 s against a detour of 100 s",
         3,
         {{0, 2, 120.0f}, {0, 1, 50.0f}, {1, 2, 50.0f}},
         {{0, 2, 0}, {0, 1, 1}, {1, 2, 2}}},
        {"a chain of 1 s clips", 3, {{0, 1, 1.0f}, {1, 2, 1.0f}}, {{0, 2, 0}, {1, 2, 1}, {2, 0, -1}}},
        {"a cheaper detour wins", 3, {{0, 2, 5.0f}, {0, 1, 1.0f}, {1, 2, 1.0f}}, {{0, 2, 1}}},
        {"states outside the matrix",
         2,
         {{0, 1, 1.0f}, {0, 5, 1.0f}, {-1, 0, 1.0f}},
         {{-1, 0, -1}, {0, 2, -1}, {2, 2, -1}, {0, 1, 0}}},
    };
    for (const Graph& g : graphs) {
        RouteFinder finder;
        finder.SetVertexNum(g.states);
        // A clip is added under its index in the list, so the expected values in next are indices
        // into clips. Ends such as 5 in a graph of two states are handed over unfiltered, and the
        // finder has to leave them out of its matrix.
        for (size_t k = 0; k < g.clips.size(); ++k)
            finder.AddEdge(int(k), g.clips[k].from, g.clips[k].to, g.clips[k].length);
        // The matrix is computed once all edges are in and before the first query.
        finder.GetRouteMatrix();
        for (const auto& [from, to, clip] : g.next)
            EXPECT_EQ(finder.GetNext(from, to), clip) << g.name << " " << from << "->" << to;
    }
    // The detour lowers the distance past "no route" without becoming the next clip.
    RouteFinder finder;
    finder.SetVertexNum(3);
    finder.AddEdge(0, 0, 2, 120.0f);
    finder.AddEdge(1, 0, 1, 50.0f);
    finder.AddEdge(2, 1, 2, 50.0f);
    finder.GetRouteMatrix();
    // The distance is 50 + 50 = 100 through state 1, not the 120 of the direct clip. No clip
    // leaves state 2, so the way back keeps the noRoute value.
    EXPECT_EQ(finder.GetDistance(0, 2), 100.0f);
    EXPECT_EQ(finder.GetDistance(2, 0), RouteFinder::noRoute);
}

// ---- resolvers on the demo table ----

class ResolverDemoTest : public MechanicsDemoTest {
protected:
    // The resolvers are looked up after Start has built the table. The log is cleared last, so
    // that the logs the tests compare hold nothing from the start or the activation.
    void StartActive() {
        Start();
        Activate("toy_mode");
        semi = Get<SemiAbstractResolver_>("r_semi");
        abs = Get<SemiAbstractResolver_>("r_abs");
        ClearLog();
    }
    // r_abs's hops and requested clips go on to the controller of toy_route2.
    void ForwardAbs() {
        // The reactions keep this raw pointer by value, so they may run only while the table's
        // controller exists.
        MechanicsController* ctrl = Get<MechanicsController>("toy_route2_ctrl");
        // Both probes feed the same slot of the controller. The payload of "Qo::s64" arrives as an
        // untyped pointer to a 64-bit integer, which is why the reaction casts it.
        for (const char* probe : {"ra_go", "ra_rewind"})
            Get<gltest::HarnessProbe>(probe)->reactions["Qo::s64"] = [ctrl](gltest::HarnessProbe&,
                                                                            const void* v) {
                ctrl->Onrewind(*static_cast<const long long*>(v));
            };
    }
    SemiAbstractResolver_* semi = nullptr;
    SemiAbstractResolver_* abs = nullptr;
};

TEST_F(ResolverDemoTest, TheSetUpPacksOneEdgePerClipAndMakesItsOwnSolution) {
    StartActive();
    ASSERT_TRUE(semi->IsWorking());
    // Decoded, the four words below are clip 0 from 2 to 0, clip 1 from 0 to 1, clip 2 from 1 to 2
    // and clip 3 from 3 to 0. The graph is thus a one-way ring 0, 1, 2, 0, and state 3 can be left
    // but not entered. Clips 0 to 2 end in the state of their own number.
    EXPECT_EQ(semi->GetClipCount(), 4);
    EXPECT_EQ(semi->GetStateCount(), 4);
    // Start in the low half, end in the high half.
    const std::vector<int> words = {0x00000002, 0x00010000, 0x00020001, 0x00000003};
    EXPECT_EQ(std::vector<int>(semi->GetEdges().items, semi->GetEdges().items + semi->GetEdges().count),
              words);
    EXPECT_EQ(semi->Goal, 0);
    EXPECT_EQ(semi->Clip, -1);
    EXPECT_EQ(semi->State(), 0);

    // The solution is registered under the resolver's key with "_Solution" appended, and
    // specialSolution must point to that very object.
    GLTarget* made = table->FindObjectByID(GLStr::Ref("r_semi_Solution"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->desc, Solution::GetDescStatic());
    EXPECT_EQ(semi->specialSolution, made);
    // Clip 3's slot in the toy is empty: it costs nothing.
    const RouteFinder& finder = semi->specialSolution->finder;
    EXPECT_EQ(finder.GetDistance(3, 0), 0.0f);
    // Clip 0 alone leads from 2 to 0 and takes 1 s, while 0 to 2 needs clips 1 and 2, so 1 + 1 = 2
    // s.
    EXPECT_EQ(finder.GetDistance(2, 0), 1.0f);
    EXPECT_EQ(finder.GetDistance(0, 2), 2.0f);
}

TEST_F(ResolverDemoTest, ThroughTheLogicFileTheToyReachesAGoalTwoHopsAway) {
    StartActive();
    semi->OnenterState(2);
    // The first hop is signalled inside the slot call, before any frame has run.
    EXPECT_EQ(Log(), (std::vector<std::string>{"rt_entering.Qo::s64=1"}));
    // Two clip lengths cover both hops. Passing through state 1 gives no rs_reached, because 1 is
    // not the goal.
    Frames(clipFrames * 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"rt_entering.Qo::s64=1", "rt_entering.Qo::s64=2",
                                               "rs_reached.Qo::s64=2", "rs_ready.Qo::s64=2"}));
    EXPECT_EQ(Get("toy_route")->GetState(), 2);
    EXPECT_EQ(semi->GetState(), 2);

    // The present state with the toy idle: stateReady at once, nothing moves.
    ClearLog();
    semi->OnenterState(2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"rs_ready.Qo::s64=2"}));
}

TEST_F(ResolverDemoTest, ANewGoalDuringAHopIsTakenUpWhenTheHopEnds) {
    StartActive();
    semi->OnenterState(2);
    Frames(10);
    // On the way to 1, itself on the way to 2: the hop plays on.
    semi->OnenterState(0);
    // The goal changes at once, but no second rt_entering follows until the running hop is over.
    EXPECT_EQ(semi->Goal, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"rt_entering.Qo::s64=1"}));
    // The ring has no clip from 1 back to 0, so the route goes on through 2. With the hop already
    // under way that makes three hops, hence three clip lengths.
    Frames(clipFrames * 3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"rt_entering.Qo::s64=1", "rt_entering.Qo::s64=2",
                                               "rt_entering.Qo::s64=0", "rs_reached.Qo::s64=0",
                                               "rs_ready.Qo::s64=0"}));
    // The present state while the toy plays only sets the goal.
    semi->OnenterState(1);
    // The toy is now ten frames into the hop from 0 to 1. Repeating the request at this point must
    // not fire rs_ready early, unlike the same request with the toy idle.
    Frames(10);
    ClearLog();
    semi->OnenterState(1);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(semi->Goal, 1);
    Frames(clipFrames);
    // Both signals come once, from the end of the hop, although state 1 was requested twice.
    EXPECT_EQ(Log(), (std::vector<std::string>{"rs_reached.Qo::s64=1", "rs_ready.Qo::s64=1"}));
}

TEST_F(ResolverDemoTest, PlayClipTravelsToTheStartThenReportsTheClipAndItsEnd) {
    StartActive();
    // The signals of r_abs end at probes. Without this forwarding toy_route2 would not move and
    // the route would stop after its first ra_go.
    ForwardAbs();
    // Clip 2 runs from 1 to 2; the toy stands at 0.
    abs->OnplayClip(2);
    Frames(clipFrames * 2);
    // At the end of the first hop the clip is requested before the arrival is reported: ra_rewind
    // and rt2_entering=2 stand ahead of ra_reached=1. At the end of the clip itself, ra_played
    // comes before the reached and ready signals.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "ra_go.Qo::s64=1", "rt2_entering.Qo::s64=1", "ra_rewind.Qo::s64=2",
                         "rt2_entering.Qo::s64=2", "ra_reached.Qo::s64=1", "ra_ready.Qo::s64=1",
                         "ra_played.Qo::s64=2", "ra_reached.Qo::s64=2", "ra_ready.Qo::s64=2"}));
    EXPECT_EQ(abs->Clip, 2);
    // Standing idle at the start of clip 0: rewindState at once.
    ClearLog();
    abs->OnplayClip(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ra_rewind.Qo::s64=0", "rt2_entering.Qo::s64=0"}));
    // The blended request plays from wherever the toy is, without a route.
    Frames(clipFrames);
    ClearLog();
    // Clip 0 has brought the toy to state 0 and clip 2 starts at 1, yet no ra_go comes first. The
    // goal becomes 2, the end of the clip. ForwardAbs does not hook this probe, so no rt2_entering
    // follows.
    abs->Oninstant_playClip_withBlend(2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ra_rewind_blend.Qo::s64=2"}));
    EXPECT_EQ(abs->Goal, 2);
}

TEST_F(ResolverDemoTest, AnUnreachableGoalFiresNoWayOnlyWhenConnected) {
    StartActive();
    // No clip of the table ends in state 3, so it cannot be reached from 0. The goal is stored all
    // the same, with or without a listener for the signal.
    semi->OnenterState(3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"rs_noway.void=0"}));
    EXPECT_EQ(semi->Goal, 3);
    ClearLog();
    abs->OnenterState(3);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(abs->Goal, 3);
}

TEST_F(ResolverDemoTest, AnAbstractResolverIsTheSameResolverUnderAnotherName) {
    StartActive();
    EXPECT_TRUE(GLTarget::IsInstanceOf(abs->desc, Qo::PureString("SemiAbstractResolver_")));
    EXPECT_STREQ(abs->desc->name.GetText(), "AbstractResolver_");
    const GLTargetDesc* base = SemiAbstractResolver_::GetDescStatic();
    // Equal counts show that the derived description adds no property, slot or signal to those of
    // the base.
    EXPECT_EQ(abs->desc->properties.count, base->properties.count);
    EXPECT_EQ(abs->desc->slots.count, base->slots.count);
    EXPECT_EQ(abs->desc->signals.count, base->signals.count);
    // The clip table is listed start and end of each clip together.
    const int start = abs->FindProperty(Qo::PureString("possibility_7_START_state"));
    ASSERT_GE(start, 0);
    EXPECT_EQ(abs->FindProperty(Qo::PureString("possibility_7_END_state")), start + 1);
    EXPECT_EQ(abs->GetStateCount(), 4);
}

TEST_F(ResolverDemoTest, ResetReturnsToTheToysInitialPositionWithNoRequest) {
    StartActive();
    ForwardAbs();
    abs->OnplayClip(2);
    // One clip length covers the hop from 0 to 1, so the reset arrives while the requested clip 2
    // is still unfinished.
    Frames(clipFrames);
    table->Reset();
    EXPECT_EQ(abs->Goal, 0);
    EXPECT_EQ(abs->Clip, -1);
    EXPECT_EQ(abs->State(), 0);
}

TEST_F(ResolverDemoTest, ThePauserModesContinueChecksTheRouteAgain) {
    StartActive();
    GLResourceOwner* pauser = Get<GLResourceOwner>("r_pauser");
    bool listed = false;
    // The pauser must list the resolver by its interface pointer with a null resource, which is
    // how it can reach the resolver when it continues.
    for (int i = 0; i < pauser->resourceEntries.count; ++i)
        listed = listed || (pauser->resourceEntries[i].resourceInterface == abs &&
                            pauser->resourceEntries[i].resource == nullptr);
    EXPECT_TRUE(listed);
    pauser->Onactivate();
    pauser->Pause(false);
    abs->Goal = 2;
    EXPECT_TRUE(Log().empty());
    // Goal was written directly, past the slot, so nothing has been signalled so far. Continue
    // finds the toy at 0 with goal 2 and sends the first hop, to 1.
    pauser->Continue();
    EXPECT_EQ(Log(), (std::vector<std::string>{"ra_go.Qo::s64=1"}));
}

TEST_F(ResolverDemoTest, EnableProcessNeedsARunningOwnerAndAResolverWithoutOneIsInert) {
    Start();
    semi = Get<SemiAbstractResolver_>("r_semi");
    // Before toy_mode is active the call leaves processEnabled false. It is not remembered either,
    // so the slot has to be called again after the activation.
    semi->OnenableProcess();
    EXPECT_FALSE(semi->processEnabled);
    Activate("toy_mode");
    semi->OnenableProcess();
    EXPECT_TRUE(semi->processEnabled);

    // Each of these calls must return without a signal on a resolver that is not working, and no
    // solution object may have been made for it.
    SemiAbstractResolver_* lost = Get<SemiAbstractResolver_>("r_lost");
    EXPECT_FALSE(lost->IsWorking());
    lost->OnenableProcess();
    lost->OnenterState(1);
    lost->OnplayClip(1);
    lost->On_stateReached();
    lost->Continue();
    EXPECT_FALSE(lost->processEnabled);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(table->FindObjectByID(GLStr::Ref("r_lost_Solution")), nullptr);
}

TEST_F(ResolverDemoTest, WhatIsSavedSolutionsFromVersionSevenAndNothingOfASkipHotseatToy) {
    StartActive();
    SpecialSolution* special = Get<SpecialSolution>("r_special");
    // Of the weight arrays only those of the object's sets are saved.
    const int last = special->FindProperty(Qo::PureString("weights_3"));
    // The object has two weight sets, numbered 0 and 1, so weights_3 is left out even at version
    // 7.
    EXPECT_FALSE(special->IsPropertySerializable(*special->GetProperty(last), 7));
    for (const char* name : {"solutionSelector", "weights_0", "weights_1"}) {
        const int p = special->FindProperty(Qo::PureString(name));
        ASSERT_GE(p, 0) << name;
        EXPECT_FALSE(special->IsPropertySerializable(*special->GetProperty(p), 6)) << name;
        EXPECT_TRUE(special->IsPropertySerializable(*special->GetProperty(p), 7)) << name;
    }
    const int goal = semi->FindProperty(Qo::PureString("Goal"));
    const int solution = semi->FindProperty(Qo::PureString("specialSolution"));
    EXPECT_TRUE(semi->IsPropertySerializable(*semi->GetProperty(goal)));
    EXPECT_FALSE(semi->IsPropertySerializable(*semi->GetProperty(solution)));
    Get("toy_route")->skipHotseat = true;
    // Goal was serializable just above. With the toy's skipHotseat and the table's hotseat mode
    // both set it no longer is. The mode must be off again before the save below, or Goal would be
    // missing from it.
    table->SetHotseatSaveMode(true);
    EXPECT_FALSE(semi->IsPropertySerializable(*semi->GetProperty(goal)));
    table->SetHotseatSaveMode(false);

    // A save and a load keep the goal and the request.
    semi->Goal = 2;
    semi->Clip = 1;
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Both fields get other values first, so that the checks pass only if the load really restores
    // them.
    semi->Goal = 0;
    semi->Clip = -1;
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_EQ(semi->Goal, 2);
    EXPECT_EQ(semi->Clip, 1);
}

// ---- weight sets ----

struct WeightCase {
    const char* name;
    int selector;
    bool withSelector, withArray;
    // Weights of clips 0 and 1 in set 1; clip 2 weighs 1 in each row.
    float item0, item1;
    int arraySize;
    int expected; // the first clip from 0 to 1
};

TEST_F(ResolverDemoTest, SpecialSolutionChoosesItsWeightSetAtEveryQuery) {
    StartActive();
    SpecialSolution* special = Get<SpecialSolution>("r_special");
    EXPECT_EQ(special->WeightSets(), 2);
    EXPECT_EQ(Get<SpecialSolution>("r_special1")->WeightSets(), 1);
    SemiAbstractResolver_* weighted = Get<SemiAbstractResolver_>("r_weighted");
    EXPECT_EQ(weighted->specialSolution, special);
    IntNumber* selector = Get<IntNumber>("r_selector");
    ArrayBase* weights = Get<ArrayBase>("r_weights");
    // Built at initialisation with weights 5, 1, 1: set 1 makes the direct clip 0 dear.
    selector->SetNumber(5);
    // The selector value 5 is clamped to the last set, 1, where the direct clip costs 5 and the
    // detour over clips 1 and 2 costs 1 + 1 = 2. Below, -3 falls back to set 0. Nothing is rebuilt
    // between the two queries.
    EXPECT_EQ(weighted->specialSolution->GetSolution(0, 1), 1);
    selector->SetNumber(-3);
    EXPECT_EQ(weighted->specialSolution->GetSolution(0, 1), 0);
    EXPECT_EQ(weighted->specialSolution->GetSize(), 3);

    constexpr float unset = -1073741824.0f;
    // Expected 0 is the direct clip, 1 the first clip of the detour. In the last row the array
    // ends after item 0, so the stored 10 is not read. Clips 1 and 2 then count with their
    // lengths, which together stay below 5.
    const WeightCase cases[] = {
        {"set 1", 1, true, true, 5.0f, 1.0f, 3, 1},
        {"set 0 has the lengths", 0, true, true, 5.0f, 1.0f, 3, 0},
        {"the selector clamped to the last set", 9, true, true, 5.0f, 1.0f, 3, 1},
        {"no selector: set 0", 1, false, true, 5.0f, 1.0f, 3, 0},
        {"at -2^30 the length", 1, true, true, 1.5f, unset, 3, 0},
        {"just above -2^30 the weight", 1, true, true, 1.5f, -1073741760.0f, 3, 1},
        {"a missing array: the lengths", 1, true, false, 5.0f, 1.0f, 3, 0},
        {"past the array's end: the length", 1, true, true, 5.0f, 10.0f, 1, 1},
    };
    for (const WeightCase& c : cases) {
        special->solutionSelector = c.withSelector ? selector : nullptr;
        special->weights[1] = c.withArray ? weights : nullptr;
        // A row can leave the array shorter, so the size is raised before items 0 to 2 are written
        // and cut to the row's size afterwards.
        weights->size = 3;
        weights->SetItemAsFloat(0, c.item0);
        weights->SetItemAsFloat(1, c.item1);
        weights->SetItemAsFloat(2, 1.0f);
        weights->size = (unsigned short)c.arraySize;
        selector->SetNumber(c.selector);
        // The weights went into the matrices at the last setup, so changed arrays need a new one
        // before the query.
        special->SetupSolution(weighted, 3, 3);
        EXPECT_EQ(special->GetSolution(0, 1), c.expected) << c.name;
        // The edge list holds the clips once, whatever the number of sets.
        EXPECT_EQ(weighted->GetEdges().count, 3) << c.name;
    }
    weights->size = 3;
}

// ---- malformed clip tables ----

constexpr long long U = SemiAbstractResolver_::unset;

// The table to write into a resolver, the toy's state, and what must come out. An entry of -1 in
// edges marks a dropped clip whose place is kept, so that later clips keep their numbers.
struct TableCase {
    const char* name;
    std::vector<long long> starts, ends;
    int toyState;
    std::vector<int> edges;
    int states;
    int resolverState;
    // (from, to, clip)
    std::vector<std::tuple<int, int, int>> next;
};

TEST_F(ResolverDemoTest, MalformedClipTablesGiveADefinedGraph) {
    StartActive();
    MechanicsBase* toy = Get("toy_route");
    GLResourceOwnerBase* mode = Get<GLResourceOwnerBase>("toy_mode");
    // The expected resolver state is the end held in the edge entry that the toy's state numbers.
    // Toy state 2 with entry 0x00030002 gives 3. An entry of -1, or a number past the list, gives
    // -1.
    const TableCase cases[] = {
        {"a gap: the clips after it are not read",
         {0, U, 1},
         {1, U, 0},
         0,
         {0x00010000},
         2,
         1,
         {{0, 1, 0}, {1, 0, -1}}},
        {"a negative start ends the table like unset",
         {0, -5, 1},
         {1, 0, 0},
         0,
         {0x00010000},
         2,
         1,
         {{1, 0, -1}}},
        {"an unset end skips its clip, which keeps its entry",
         {0, 1, 2},
         {1, U, 3},
         2,
         {0x00010000, -1, 0x00030002},
         4,
         3,
         {{0, 1, 0}, {2, 3, 2}, {1, 2, -1}}},
        {"a state past the bound drops its clip", {0, 300}, {1, 0}, 1, {0x00010000, -1}, 2, -1, {{1, 0, -1}}},
        {"a toy state beyond the edge list", {1}, {0}, 2, {0x00000001}, 2, -1, {{1, 0, 0}}},
    };
    int n = 0;
    for (const TableCase& c : cases) {
        // The objects of earlier rows stay in the table, so each row needs a key of its own.
        const std::string id = "r_case" + std::to_string(n++);
        const GLStr key = table->Allocate(id.c_str(), unsigned(id.size()));
        GLTarget* made = table->AddObject(GLStr::Ref("SemiAbstractResolver_X8"), key, key, false);
        ASSERT_NE(made, nullptr) << c.name;
        auto* r = static_cast<SemiAbstractResolver_*>(made);
        // Owner, toy and clip table must be in place before CheckInitialized, which packs the
        // edges and sets up the solution from them.
        r->Owner = mode;
        r->mechanics = toy;
        for (size_t k = 0; k < c.starts.size(); ++k) {
            r->startStates[k] = c.starts[k];
            r->endStates[k] = c.ends[k];
        }
        toy->GotoState(c.toyState);
        r->CheckInitialized();
        EXPECT_EQ(std::vector<int>(r->GetEdges().items, r->GetEdges().items + r->GetEdges().count), c.edges)
            << c.name;
        EXPECT_EQ(r->GetStateCount(), c.states) << c.name;
        EXPECT_EQ(r->State(), c.resolverState) << c.name;
        for (const auto& [from, to, clip] : c.next)
            EXPECT_EQ(r->specialSolution->GetSolution(from, to), clip) << c.name;
        // Every query and request stays inside the matrices.
        for (int from = -2; from < c.states + 2; ++from)
            for (int to = -2; to < c.states + 2; ++to)
                r->specialSolution->GetSolution(from, to);
        // The requests include clip numbers past the table and below 0. Nothing is connected to
        // these resolvers, so the log must still be empty after the last row.
        r->OnenterState(1);
        r->OnplayClip(1);
        r->OnplayClip(7);
        r->OnplayClip(-3);
        r->On_stateReached();
        r->Oninstant_playClip_withBlend(9);
        table->Reset();
    }
    EXPECT_TRUE(Log().empty());
}

} // namespace
} // namespace moktest
