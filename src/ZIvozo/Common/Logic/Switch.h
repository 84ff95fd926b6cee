#pragma once

// Switches route every input to one of their numbered outputs, chosen by the switch's own
// level "Value": the highest-numbered output (of the first N, N the object's size) whose
// limit is set and at or below the level. The input itself is passed on unchanged; there is
// no "Else" output, so an input that selects nothing is dropped.
//
// SwitchBase holds the level and the rule; the typed members hold 32 limits each
// ("limit_1" ... "limit_32"), one "input" slot and 32 outputs ("Signal1" ... "Signal32",
// signal index n - 1). Other objects read the limits through the virtual GetLimit.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

class SwitchBase : public GLTarget {
    GL_DECLARE_TARGET(SwitchBase)
public:
    // The outputs a switch can have; larger sizes are clamped at creation.
    static constexpr int maxOutputs = 32;

    void SetValue(const float& value) { m_Value = value; }
    const float& GetValue() const { return m_Value; }
    void OnsetValue(const float& value) { m_Value = value; }
    // Rounded to the nearest float.
    void OnintSetValue(const long long& value) { m_Value = float(value); }

    // The value of the logic file comes back with every reset.
    void Initialize() override { m_StartValue = m_Value; }
    void Reset() override { m_Value = m_StartValue; }

    // Fires the chosen output with data (the pointer to the input value; null for void).
    void HandleInput(const void* data);

    // Fires output index + 1. Here: a void value, whatever data is.
    virtual void CallSignal(int index, const void* data);
    // The limit of output index + 1; here every limit is unset.
    virtual float GetLimit(unsigned index);

protected:
    float m_Value = 0.0f;
    float m_StartValue = 0.0f;
};

// References to a switch ("SwitchBase" or a class derived from it).
GL_DECLARE_OBJECT_PVP(SwitchBase, SwitchBase)

// The 32 limits of the typed switches. Not a class of the logic files.
class SwitchLimits : public SwitchBase {
public:
    void Setlimit_(int index, const float& limit) { m_limits[index] = limit; }
    const float* Getlimit_(int index) const { return &m_limits[index]; }
    // Indices past the last limit read as unset.
    float GetLimit(unsigned index) override;

protected:
    // The members a typed switch appends: the limits, "input" of the type and the outputs,
    // whose first index goes to signalsIndex.
    static void AddTypedMembers(GLTargetDesc& desc, GLFloatPVP* limitProvider, const char* type,
                                const GLSetter& input, int& signalsIndex);
    // Fires output index + 1 with the data pointer itself.
    void FireOutput(int signalsIndex, int index, const void* data) { EmitSignal(signalsIndex + index, data); }

    float m_limits[maxOutputs];
};

class SwitchVOID : public SwitchLimits {
    GL_DECLARE_TARGET(SwitchVOID)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void SlotHandlerinput() { HandleInput(nullptr); }
};

class SwitchINT : public SwitchLimits {
    GL_DECLARE_TARGET(SwitchINT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { FireOutput(SignalSignalsIndex(), index, data); }
};

class SwitchFLOAT : public SwitchLimits {
    GL_DECLARE_TARGET(SwitchFLOAT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { FireOutput(SignalSignalsIndex(), index, data); }
};

class SwitchSTRING : public SwitchLimits {
    GL_DECLARE_TARGET(SwitchSTRING)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const GLUcs2& value) { HandleInput(&value); }
    void CallSignal(int index, const void* data) override { FireOutput(SignalSignalsIndex(), index, data); }
};

// The typed members again under other class names.
class SwitchInt : public SwitchINT {
    GL_DECLARE_TARGET(SwitchInt)
};

class SwitchFloat : public SwitchFLOAT {
    GL_DECLARE_TARGET(SwitchFloat)
};

class SwitchString : public SwitchSTRING {
    GL_DECLARE_TARGET(SwitchString)
};
