#pragma once

// Passes each input on to one of its connected outputs, chosen at random, so that every
// connected output fires once before any fires again (a shuffled cycle) and none of the
// latest minDistance picks is chosen again, also across the end of a cycle.
//
// CircularRandomSwitchBase holds the whole mechanism. A switch of another value type
// derives from it, declares its outputs with AddSwitchMembers (the input slot and
// "Signal1" ... "Signal32" of its type), calls HandleInput from its input slot with a
// pointer to the input value, and overrides CallSignal to deliver that value.
//
// Every draw comes from the engine's generator, so a table replays the same picks from the
// same seed. Loaded pool entries that name no output fire nothing.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"

class CircularRandomSwitchBase : public GLTarget {
    GL_DECLARE_TARGET(CircularRandomSwitchBase)
public:
    // The output signals of every switch, and the largest size.
    static constexpr int outputCount = 32;

    typedef Qo::DynamicArray<long long> CaseList;

    // Properties: the setters copy, the getters answer the storage; no checks.
    void SetCases(const CaseList& cases) { Cases = cases; }
    const CaseList& GetCases() const { return Cases; }
    void SetLastCases(const CaseList& cases) { LastCases = cases; }
    const CaseList& GetLastCases() const { return LastCases; }
    void SetminDistance(const long long& distance) { minDistance = distance; }
    const long long& GetminDistance() const { return minDistance; }
    const CaseList& GetConnectedCases() const { return ConnectedCases; }

    void SlotHandlerreset(const long long& unused);

    // Collects the connected outputs among the first size ones, then resets.
    void Initialize() override;
    // Refills the pool with the connected outputs; the latest picks stay.
    void Reset() override;

    // Fires output number `output` (0-based, the signal index). The base delivers a void
    // value, a pointer to a zeroed 64-bit word; typed switches deliver `value` instead.
    virtual void CallSignal(int output, void* value);

    // Picks the next output of the cycle and fires it with the value pointer. Nothing
    // happens without a connected output. When every pool entry is among the latest picks
    // (a minDistance as large as the cycle, or a loaded state), the first draw is taken.
    void HandleInput(void* value);

    // What every switch class appends to the base's descriptor: the multi-sizes, the
    // "input" slot and the 32 output signals, all of the value type.
    static void AddSwitchMembers(GLTargetDesc& desc, const char* valueType, const GLSetter& input,
                                 int& signalIndexStatic);

protected:
    bool IsPicked(long long candidate) const;

    CaseList Cases;
    CaseList LastCases;
    long long minDistance = 0;
    CaseList ConnectedCases;
};

class CircularRandomSwitchVOID : public CircularRandomSwitchBase {
    GL_DECLARE_TARGET(CircularRandomSwitchVOID)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    // The argument is ignored.
    void SlotHandlerinput(const long long& unused);
};

class CircularRandomSwitchINT : public CircularRandomSwitchBase {
    GL_DECLARE_TARGET(CircularRandomSwitchINT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value);
    // The chosen output gets the input number itself.
    void CallSignal(int output, void* value) override;
};
