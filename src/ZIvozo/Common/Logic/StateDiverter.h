#pragma once

// State diverters route every input by the float state of another object, read when the
// input arrives: to the highest-numbered output (of the first N, N the object's size, at
// most 32) whose limit is set and equal to the state, else to "Else". Which limits are set
// depends on the table's dirid version, read at every input: up to version 7 only limits
// above -1e-6, from version 8 on every limit but -FLT_MAX.
//
// StateDiverterBase holds the state holder, the 32 limits and the rule. A class derived
// from it adds, after copying StateDiverterBase's descriptor: its "input" slot of its value
// type, whose handler calls HandleInput with the pointer to the value; its "Else" signal and
// 32 outputs "Signal1" ... "Signal32" (AddRoutingMembers does the three); and overrides of
// CallSignalSignals and CallElseSignal that fire them.

#include "ZIvozo/Common/Logic/StateRouter.h"

class StateDiverterBase : public StateRouter<32> {
    GL_DECLARE_TARGET(StateDiverterBase)
public:
    // Fires the chosen output, or "Else", with data (the pointer to the input value, null
    // for void). Without a state holder nothing fires.
    void HandleInput(const void* data);

    // Fire output index + 1 and "Else"; here nothing.
    virtual void CallSignalSignals(int index, const void* data);
    virtual void CallElseSignal(const void* data);
};

class StateDiverterVOID : public StateDiverterBase {
    GL_DECLARE_TARGET(StateDiverterVOID)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void SlotHandlerinput() { HandleInput(nullptr); }
    void CallSignalSignals(int index, const void*) override { EmitVoid(SignalSignalsIndex() + index); }
    void CallElseSignal(const void*) override { EmitVoid(SignalElseIndex()); }
};

class StateDiverterINT : public StateDiverterBase {
    GL_DECLARE_TARGET(StateDiverterINT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* data) override {
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    void CallElseSignal(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

class StateDiverterFLOAT : public StateDiverterBase {
    GL_DECLARE_TARGET(StateDiverterFLOAT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* data) override {
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    void CallElseSignal(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

class StateDiverterSTRING : public StateDiverterBase {
    GL_DECLARE_TARGET(StateDiverterSTRING)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const GLUcs2& value) { HandleInput(&value); }
    void CallSignalSignals(int index, const void* data) override {
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    void CallElseSignal(const void* data) override { EmitSignal(SignalElseIndex(), data); }
};

// StateDiverterINT under another class name.
class StateDiverterInt : public StateDiverterINT {
    GL_DECLARE_TARGET(StateDiverterInt)
};
