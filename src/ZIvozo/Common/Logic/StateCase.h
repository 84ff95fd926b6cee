#pragma once

// A state case forwards every input to the output numbered by its holder's state at that
// moment, 0-based. A state outside 0 ... N - 1 goes to the nearest output, or, with
// RangeCheck, fires "outOfRange" instead and the input goes nowhere. Nothing is kept
// between inputs; without a holder an input does nothing.
//
// StateCaseBase keeps the holder, the two switches, "outOfRange" and the routing rule. A
// derived state case adds, after StateCaseBase's descriptor: its name and factory, an
// "input" slot of its value type whose handler calls HandleInput with the value's address
// (null for no value), its signal-index static set to the current signal count, its outputs
// "Signal0", "Signal1", ... of its value type, and a CallSignalSignals that fires output
// index through that static.

#include "ZIvozo/Common/Logic/StateHolder.h"

class StateCaseBase : public GLTarget {
    GL_DECLARE_TARGET(StateCaseBase)
public:
    // Sizes are clamped to the outputs the members have.
    static constexpr int maxOutputs = 256;

    GL_SIGNAL_INDEX(outOfRange)

    void SetStateHolder(StateHolder* const& holder) { m_StateHolder = holder; }
    StateHolder* const* GetStateHolder() const { return &m_StateHolder; }
    void SetRangeCheck(const bool& check) { m_RangeCheck = check; }
    const bool* GetRangeCheck() const { return &m_RangeCheck; }
    // Kept and saved only; routing never reads it.
    void SetonlyWarningInRangeCheck(const bool& only) { m_onlyWarningInRangeCheck = only; }
    const bool* GetonlyWarningInRangeCheck() const { return &m_onlyWarningInRangeCheck; }

    // The routing rule, for every value type: value is the received value's address.
    void HandleInput(const void* value);
    // Fires output index (0-based) with the value; the base has no outputs.
    virtual void CallSignalSignals(int index, const void* value);

    void Initialize() override {}

protected:
    StateHolder* m_StateHolder = nullptr;
    bool m_RangeCheck = false;
    bool m_onlyWarningInRangeCheck = false;
};

class StateCaseVOID : public StateCaseBase {
    GL_DECLARE_TARGET(StateCaseVOID)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    // The argument is ignored.
    void SlotHandlerinput(const long long&) { HandleInput(nullptr); }
    // A void signal: value is not used.
    void CallSignalSignals(int index, const void* value) override;
};

class StateCaseINT : public StateCaseBase {
    GL_DECLARE_TARGET(StateCaseINT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* value) override;
};

class StateCaseFLOAT : public StateCaseBase {
    GL_DECLARE_TARGET(StateCaseFLOAT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* value) override;
};

class StateCaseSTRING : public StateCaseBase {
    GL_DECLARE_TARGET(StateCaseSTRING)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const GLUcs2& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* value) override;
};
