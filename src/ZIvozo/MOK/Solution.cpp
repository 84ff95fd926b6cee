/*
 * Finds the cheapest routes between vertices joined by clips. For each ordered pair a RouteFinder
 * holds the total weight and the first clip to take, so a route is walked by asking again from
 * each vertex reached. SetVertexNum, AddEdge and GetRouteMatrix must run in that order before the
 * queries give whole routes. Solution fills one finder with clip lengths as weights, while
 * SpecialSolution fills one per weight set and selects among them by a state.
 */
#include "ZIvozo/MOK/Solution.h"

#include "ZIvozo/MOK/Resolver.h"

// ---- RouteFinder --------------------------------------------------------------------------------

void RouteFinder::SetVertexNum(int n) {
    N = n > 0 ? n : 0;
    distance.removeAll();
    next.removeAll();
    distance.reserve(N * N);
    next.reserve(N * N);
    for (int i = 0; i < N * N; ++i) {
        distance.add(noRoute);
        next.add(-1);
    }
    // Staying put costs nothing, but its next clip remains -1. Entries are indexed from + to * N,
    // so with N = 3 the pair 1 to 2 is entry 7.
    for (int s = 0; s < N; ++s)
        distance[s + s * N] = 0.0f;
}

void RouteFinder::AddEdge(int clip, int from, int to, float weight) {
    if (!InRange(from, to))
        return;
    const int i = from + to * N;
    // Of several clips joining the same pair the cheapest stays, and on a tie the first one added.
    if (next[i] == -1 || weight < distance[i]) {
        distance[i] = weight;
        next[i] = clip;
    }
}

void RouteFinder::GetRouteMatrix() {
    float* d = distance.items;
    int* n = next.items;
    // The intermediate vertex v must be the outermost loop, since each round builds on routes
    // through the earlier ones. Given 0 to 1 at 2, 1 to 2 at 3 and 0 to 2 at 9, round v = 1 lowers
    // 0 to 2 to 5, and its first clip becomes that of 0 to 1.
    for (int v = 0; v < N; ++v) {
        for (int t = 0; t < N; ++t) {
            const float viaToT = d[v + t * N];
            for (int f = 0; f < N; ++f) {
                const float candidate = d[f + v * N] + viaToT;
                if (d[f + t * N] > candidate) {
                    d[f + t * N] = candidate;
                    // A detour is a route only when it is cheaper than "no route".
                    if (candidate < noRoute)
                        n[f + t * N] = n[f + v * N];
                }
            }
        }
    }
}

int RouteFinder::GetNext(int from, int to) const {
    return InRange(from, to) ? next[from + to * N] : -1;
}

float RouteFinder::GetDistance(int from, int to) const {
    return InRange(from, to) ? distance[from + to * N] : noRoute;
}

// ---- Solution -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Solution)

void Solution::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Solution", &Solution::Create, false);
    // The solutions' properties entered the saves at version 7.
    desc.versionFrom = 7;
    GLTarget::RegisterTarget(&desc);
}

void Solution::SetupSolution(SemiAbstractResolver_* resolver, int n, int e) {
    // Done before the resolver test, so old routes are gone even without a resolver.
    finder.SetVertexNum(n);
    if (!resolver)
        return;
    for (int k = 0; k < e; ++k) {
        int from = 0;
        int to = 0;
        if (!resolver->ClipEdge(k, from, to)) {
            // Entry k keeps describing clip k.
            resolver->AddEdge(-1, -1);
            continue;
        }
        resolver->AddEdge(from, to);
        finder.AddEdge(k, from, to, resolver->ClipLength(k));
    }
    // Must come after the last edge; until then the finder knows direct clips only.
    finder.GetRouteMatrix();
}

// ---- SpecialSolution ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SpecialSolution)

void SpecialSolution::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Solution::GetDescStatic(), registered, "SpecialSolution", &SpecialSolution::Create,
                   false);
    desc.versionFrom = 7;
    desc.SetMultiSizes(1, 2, 4);
    desc.SetMaxSize(maxWeightSets);
    static GLObjectPVPStateHolder p_solutionSelector;
    static GLObjectPVPArrayBase p_weights;
    const int saved = GLConstants::propertyFlagSerializable;
    typedef SpecialSolution C;
    desc.AddProperty<&C::SetsolutionSelector, &C::GetsolutionSelector>("solutionSelector",
                                                                       &p_solutionSelector, saved);
    desc.AddPropertyArray<&C::Setweights, &C::Getweights>("weights_", maxWeightSets, 0, &p_weights, saved);
    GLTarget::RegisterTarget(&desc);
}

int SpecialSolution::WeightSets() const {
    // Keeps the count from 1 to maxWeightSets, so it is a valid bound for finders and weights; a
    // size of 0 still gives one set.
    const int k = int(size);
    return k < 1 ? 1 : (k > maxWeightSets ? maxWeightSets : k);
}

int SpecialSolution::Selected() {
    if (!solutionSelector)
        return 0;
    const int s = solutionSelector->GetState();
    const int last = WeightSets() - 1;
    // With three sets, state 5 selects set 2 and state -1 selects set 0.
    return s < 0 ? 0 : (s > last ? last : s);
}

void SpecialSolution::SetupSolution(SemiAbstractResolver_* resolver, int n, int e) {
    for (int i = 0; i < WeightSets(); ++i) {
        RouteFinder& route = finders[i];
        route.SetVertexNum(n);
        if (!resolver)
            continue;
        // Every set hands the same edges in the same order; the list keeps the last set's.
        resolver->ClearEdges();
        ArrayBase* set = weights[i];
        for (int k = 0; k < e; ++k) {
            int from = 0;
            int to = 0;
            if (!resolver->ClipEdge(k, from, to)) {
                resolver->AddEdge(-1, -1);
                continue;
            }
            float w = resolver->ClipLength(k);
            // The clip's length stands when the set is absent, too short or holds no weight above
            // unsetWeight for this clip. A set of two items thus leaves clip 2 at its length.
            if (set && k < int(set->size)) {
                const float item = set->GetItemAsFloat(unsigned(k));
                if (item > unsetWeight)
                    w = item;
            }
            resolver->AddEdge(from, to);
            route.AddEdge(k, from, to, w);
        }
        route.GetRouteMatrix();
    }
}
