#pragma once

// The goal resolver: brings a toy to a position of its mechanism one clip at a time along
// the cheapest route of its clip graph. It fires the clip to play next and waits to be told
// that the toy has finished a clip; whoever receives the clip numbers (a mechanics
// controller, through the logic file) plays them.

#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/MOK/Mechanics.h"
#include "ZIvozo/MOK/Solution.h"

class SemiAbstractResolver_ : public StateHolder, public GLResourceInterfaceBase, public GLResource {
    GL_DECLARE_TARGET(SemiAbstractResolver_)
public:
    static constexpr int maxClips = 150;
    static constexpr long long unset = -0x7FFFFFFFFFFFFFFFLL - 1;
    // The edge-list word of a clip that names no state.
    static constexpr int noEdge = -1;

    GL_SIGNAL_INDEX(stateReady)
    GL_SIGNAL_INDEX(stateReached)
    GL_SIGNAL_INDEX(goState)
    GL_SIGNAL_INDEX(rewindState)
    GL_SIGNAL_INDEX(rewindState_withBlend)
    GL_SIGNAL_INDEX(clipPlayed)
    GL_SIGNAL_INDEX(noWay)

    GL_INTERFACE_CAST(SemiAbstractResolver_, GLResource)

    // ---- GLTarget ----------------------------------------------------------------------------
    void Initialize() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }

    // ---- state holder, processable, resource interface ---------------------------------------
    int GetState() override { return State(); }
    float GetStateF() override { return float(State()); }
    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    virtual void Oninstant_playClip_withBlend(const long long& clip);
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    void Continue() override { Check(); }
    bool IsExclusive() override { return false; }
    virtual bool IsPlaying();
    // The resolver state the toy stands in or is on its way to; -1 when the toy's state has
    // no edge or its clip names no state.
    virtual int State();
    virtual int MechanicsState();
    virtual float ClipLength(int k);
    // Only while Owner runs (a resolver without one stays disabled).
    void EnableProcess() override;
    void Process(float) override {}

    // ---- slots -------------------------------------------------------------------------------
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnenterState(const long long& goal);
    void On_stateReached();
    void OnplayClip(const long long& clip);

    // ---- the clip table and the edge list, for the solutions ----------------------------------
    // Owner and toy are set; otherwise the resolver stays inert.
    bool IsWorking() const { return m_Working; }
    // Clip k's states when both are set and within the bound of resolver states.
    bool ClipEdge(int k, int& from, int& to) const;
    void ClearEdges() { edges.removeAll(); }
    // A negative state is stored as 65535.
    void AddEdge(int from, int to);
    // Start (unsigned low half) and end (signed high half) of edge-list entry k; -1 outside
    // the list.
    int StartOf(int k) const;
    int EndOf(int k) const;
    const Qo::DynamicArray<int>& GetEdges() const { return edges; }
    // The number of clips read (E) and of resolver states (N) of the set-up.
    int GetClipCount() const { return m_ClipCount; }
    int GetStateCount() const { return m_StateCount; }

    // ---- accessors -----------------------------------------------------------------------------
    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }
    void SetOwner(GLResourceOwnerBase* const& v) { Owner = v; }
    GLResourceOwnerBase* const* GetOwner() const { return &Owner; }
    void SetGoal(const int& v) { Goal = v; }
    const int& GetGoal() const { return Goal; }
    void SetClip(const int& v) { Clip = v; }
    const int& GetClip() const { return Clip; }
    void SetAutoOn(const bool& v) { AutoOn = v; }
    const bool& GetAutoOn() const { return AutoOn; }
    void SetAutoOff(const bool& v) { AutoOff = v; }
    const bool& GetAutoOff() const { return AutoOff; }
    void SetPauserOwner(GLResourceOwnerBase* const& v) { PauserOwner = v; }
    GLResourceOwnerBase* const* GetPauserOwner() const { return &PauserOwner; }
    void Setmechanics(MechanicsBaseBase* const& v) { mechanics = v; }
    MechanicsBaseBase* const* Getmechanics() const { return &mechanics; }
    void SetspecialSolution(Solution* const& v) { specialSolution = v; }
    Solution* const* GetspecialSolution() const { return &specialSolution; }
    void SetStart(int k, const long long& v) { startStates[k] = v; }
    const long long& GetStart(int k) const { return startStates[k]; }
    void SetEnd(int k, const long long& v) { endStates[k] = v; }
    const long long& GetEnd(int k) const { return endStates[k]; }

    // ---- fields, in this order -----------------------------------------------------------------
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    GLResourceOwnerBase* Owner = nullptr;
    int Goal = 0;
    int Clip = 0;
    bool AutoOn = false;
    bool AutoOff = false;
    GLResourceOwnerBase* PauserOwner = nullptr;
    MechanicsBaseBase* mechanics = nullptr;
    Solution* specialSolution = nullptr;
    long long startStates[maxClips];
    long long endStates[maxClips];
    // One word per clip 0..E-1: start in the low 16 bits, end in the high 16 bits.
    Qo::DynamicArray<int> edges;

private:
    MechanicsBase* Toy() const;
    void SetUp();
    // The route check: the next hop towards Goal, the requested clip, or noWay.
    void Check();

    bool m_Working = false;
    int m_ClipCount = 0;
    int m_StateCount = 0;
};

class AbstractResolver_ : public SemiAbstractResolver_ {
    GL_DECLARE_TARGET(AbstractResolver_)
};
