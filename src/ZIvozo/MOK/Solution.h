#pragma once

// Routes through a toy's clip graph. Each clip leads from one resolver state to another and
// costs its weight (by default its length); for every pair of states the route finder keeps
// the first clip of the cheapest route. The solutions build the matrices once, when their
// resolver initialises, and answer queries with one array read.

#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

class SemiAbstractResolver_;

class RouteFinder {
public:
    // Every pair starts at this distance; a route through other states is kept only when it
    // is cheaper, while a direct clip counts whatever its weight.
    static constexpr float noRoute = 99.0f;

    // N states: every distance noRoute, every next clip -1, the diagonal at 0.
    void SetVertexNum(int n);
    // Clip k from one state to another: taken when the pair has no clip yet or when it is
    // strictly cheaper. States outside 0..N-1 are ignored.
    void AddEdge(int clip, int from, int to, float weight);
    // All pairs, intermediate state outermost; among equal costs the first found stays.
    void GetRouteMatrix();

    int GetVertexNum() const { return N; }
    // The first clip of the cheapest route; -1 for none or a state outside 0..N-1.
    int GetNext(int from, int to) const;
    // noRoute for a state outside 0..N-1.
    float GetDistance(int from, int to) const;

    // ---- fields, in this order ---------------------------------------------------------------
    // Entry (from, to) at from + to * N.
    Qo::DynamicArray<float> distance;
    Qo::DynamicArray<int> next;
    int N = 0;

private:
    bool InRange(int from, int to) const { return from >= 0 && from < N && to >= 0 && to < N; }
};

// One route matrix weighted by clip length.
class Solution : public GLTarget {
    GL_DECLARE_TARGET(Solution)
public:
    // Builds the matrices from the resolver's first E clips over N states and fills the
    // resolver's edge list.
    virtual void SetupSolution(SemiAbstractResolver_* resolver, int n, int e);
    virtual int GetSize() { return finder.GetVertexNum(); }
    virtual int GetSolution(int from, int to) { return finder.GetNext(from, to); }

    RouteFinder finder;
};

// One route matrix per weight set; the selector's state picks the set at every query.
class SpecialSolution : public Solution {
    GL_DECLARE_TARGET(SpecialSolution)
public:
    static constexpr int maxWeightSets = 4;
    // Weights at or below this fall back to the clip's length.
    static constexpr float unsetWeight = -1073741824.0f;

    void Initialize() override {}
    void SetupSolution(SemiAbstractResolver_* resolver, int n, int e) override;
    int GetSize() override { return finders[Selected()].GetVertexNum(); }
    int GetSolution(int from, int to) override { return finders[Selected()].GetNext(from, to); }

    // The weight set in use: the selector's state clamped to 0..K-1, set 0 without one.
    int Selected();
    int WeightSets() const;

    void SetsolutionSelector(StateHolder* const& v) { solutionSelector = v; }
    StateHolder* const* GetsolutionSelector() const { return &solutionSelector; }
    void Setweights(int index, ArrayBase* const& v) { weights[index] = v; }
    ArrayBase* const* Getweights(int index) const { return &weights[index]; }

    // ---- fields, in this order ---------------------------------------------------------------
    StateHolder* solutionSelector = nullptr;
    ArrayBase* weights[maxWeightSets] = {};
    RouteFinder finders[maxWeightSets];
};

// References to a solution ("Solution" or derived).
GL_DECLARE_OBJECT_PVP(Solution, Solution)
