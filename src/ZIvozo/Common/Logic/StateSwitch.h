#pragma once

// State switches route every input by the float state of another object, read when the
// input arrives: to the highest-numbered output (of the first N, N the object's size, at
// most 16) whose limit is set and at or below the state, else to "Else". Only a limit of
// exactly -FLT_MAX is unset; every other value, however low, is a threshold.
//
// StateSwitchBase holds the state holder, the 16 limits and the rule. A class derived from
// it adds, after copying StateSwitchBase's descriptor: its "input" slot of its value type,
// whose handler calls HandleInput with the pointer to the value; its "Else" signal and 16
// outputs "Signal1" ... "Signal16" (AddRoutingMembers does the three); and overrides of
// CallSignal and CallElse that fire them.

#include "ZIvozo/Common/Logic/StateRouter.h"

class StateSwitchBase : public StateRouter<16> {
    GL_DECLARE_TARGET(StateSwitchBase)
public:
    // Fires the chosen output, or "Else", with data (the pointer to the input value, null
    // for void). Without a state holder nothing fires.
    void HandleInput(const void* data);

    // Fire output index + 1 and "Else"; here nothing.
    virtual void CallSignal(int index, const void* data);
    virtual void CallElse(const void* data);
};

class StateSwitchVOID : public StateSwitchBase {
    GL_DECLARE_TARGET(StateSwitchVOID)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void SlotHandlerinput() { HandleInput(nullptr); }
    void CallSignal(int index, const void*) override { EmitVoid(SignalSignalsIndex() + index); }
    void CallElse(const void*) override { EmitVoid(SignalElseIndex()); }
};

class StateSwitchINT : public StateSwitchBase {
    GL_DECLARE_TARGET(StateSwitchINT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { EmitSignal(SignalSignalsIndex() + index, data); }
    void CallElse(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

class StateSwitchFLOAT : public StateSwitchBase {
    GL_DECLARE_TARGET(StateSwitchFLOAT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { EmitSignal(SignalSignalsIndex() + index, data); }
    void CallElse(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

class StateSwitchSTRING : public StateSwitchBase {
    GL_DECLARE_TARGET(StateSwitchSTRING)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const GLUcs2& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { EmitSignal(SignalSignalsIndex() + index, data); }
    void CallElse(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

// StateSwitchINT under another class name.
class StateSwitchInt : public StateSwitchINT {
    GL_DECLARE_TARGET(StateSwitchInt)
};
