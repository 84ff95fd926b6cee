#pragma once

// Counter filters count the values at "input" and let each pass ("true") or not
// ("false") by how the new count stands against the limit: "First Occurrence (=)" when it
// equals the limit, "Every Occurrence (mod)" when it is a multiple of it, ">=" and ">" while
// the limit is at or above the count, "<" and "<=" once it is past. "count" reports the new
// count before the outcome, and the outcome is decided after "count" has been handled, so a
// receiver of "count" may change it. The state (GetState) is whether the current count
// passes.

#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

class CounterFilterBase : public StateHolder {
    GL_DECLARE_TARGET(CounterFilterBase)
public:
    // The values of "expression", the indices of its labels.
    enum Expression {
        FirstOccurrence = 0,
        EveryOccurrence = 1,
        LimitAtOrAbove = 2,
        LimitAbove = 3,
        LimitBelow = 4,
        LimitAtOrBelow = 5
    };

    GL_SIGNAL_INDEX(count)

    void Setcounter(const int& value) { m_counter = value; }
    const int& Getcounter() const { return m_counter; }
    void Setexpression(const int& value) { m_expression = value; }
    const int& Getexpression() const { return m_expression; }
    void Setlimit(const long long& value) { m_limit = value; }
    const long long& Getlimit() const { return m_limit; }
    const long long& GetInitialLimit() const { return m_initialLimit; }

    void SlotHandlerreset() { Reset(); }
    void SlotHandlerresetCounter() { m_counter = 0; }
    void OnsetLimit(const long long& value) { m_limit = value; }

    // Whether the current counter passes; an expression outside the list never does.
    bool Evaluate() const;
    int GetState() override { return Evaluate() ? 1 : 0; }
    float GetStateF() override { return Evaluate() ? 1.0f : 0.0f; }

    void Initialize() override { m_initialLimit = m_limit; }
    // The count starts again from 0 and run-time limit changes are undone.
    void Reset() override;

protected:
    // One more input (the counter wraps past the largest 32-bit value), "count", and the
    // verdict.
    bool Count();

private:
    int m_counter = 0;
    int m_expression = FirstOccurrence;
    long long m_limit = 1;
    long long m_initialLimit = 1;
};

// The filter of value type T; the void filter passes a zero on.
template <class T> class GLCounterFilter : public CounterFilterBase {
public:
    GL_SIGNAL_INDEX(true)
    GL_SIGNAL_INDEX(false)

    void Oninput(const T& value) {
        const int signal = Count() ? SignaltrueIndex() : SignalfalseIndex();
        if constexpr (std::is_same_v<T, GLVoid>)
            EmitSignal(signal);
        else
            EmitSignal(signal, &value);
    }

    template <class C, auto input>
    static void SetupCounterFilter(GLTargetDesc& desc, bool* registered, const char* name) {
        desc.SetupFrom(*CounterFilterBase::GetDescStatic(), registered, name, &C::Create, false);
        const char* type = std::is_same_v<T, GLVoid> ? "void" : GLArgumentType<T>::Name();
        desc.AddSlot<input>("input");
        desc.AddSignal("true", type, SignaltrueIndex());
        desc.AddSignal("false", type, SignalfalseIndex());
        GLTarget::RegisterTarget(&desc);
    }
};

class CounterFilterVOID : public GLCounterFilter<GLVoid> {
    GL_DECLARE_TARGET(CounterFilterVOID)
public:
    void SlotHandlerinput() { Oninput(GLVoid()); }
};
class CounterFilterBOOL : public GLCounterFilter<bool> {
    GL_DECLARE_TARGET(CounterFilterBOOL)
};
class CounterFilterINT : public GLCounterFilter<long long> {
    GL_DECLARE_TARGET(CounterFilterINT)
};
class CounterFilterFLOAT : public GLCounterFilter<float> {
    GL_DECLARE_TARGET(CounterFilterFLOAT)
};
class CounterFilterSTRING : public GLCounterFilter<GLUcs2> {
    GL_DECLARE_TARGET(CounterFilterSTRING)
};
