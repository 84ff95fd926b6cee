#pragma once

// What state switches and state diverters share: the state holder, up to `outputs` float
// limits, the registration of both and of the typed members' "input", "Else" and outputs,
// and the void emission. The routing rule and the virtual operations that fire the outputs
// are each family's own.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

template <int outputs> class StateRouter : public GLTarget {
public:
    // The outputs; larger sizes are clamped at creation.
    static constexpr int maxOutputs = outputs;
    // The default of every limit, -FLT_MAX.
    static constexpr float unsetLimit = -0x1.fffffep+127f;

    void SetStateHolder(StateHolder* const& holder) { m_StateHolder = holder; }
    StateHolder* const* GetStateHolder() const { return &m_StateHolder; }
    void Setlimit_(int index, const float& limit) { m_limits[index] = limit; }
    const float* Getlimit_(int index) const { return &m_limits[index]; }

    void Initialize() override {}

protected:
    // The family's base class C: the size bound, "StateHolder" and the limits "limit_1" ...
    template <class C> static void SetupStateBase(GLTargetDesc& desc, bool* registered, const char* name) {
        desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, &C::Create, false);
        desc.SetMaxSize(maxOutputs);
        static GLObjectPVPStateHolder p_StateHolder;
        desc.AddProperty<&C::SetStateHolder, &C::GetStateHolder>("StateHolder", &p_StateHolder, 0);
        static GLFloatPVP p_limit_(unsetLimit);
        desc.AddPropertyArray<&C::Setlimit_, &C::Getlimit_>("limit_", maxOutputs, 1, &p_limit_, 0);
        GLTarget::RegisterTarget(&desc);
    }

    // "input" of the type, then "Else" and the outputs "Signal1" ..., storing their indices.
    static void AddRoutingMembers(GLTargetDesc& desc, const char* type, const GLSetter& input, int& elseIndex,
                                  int& signalsIndex) {
        desc.AddSlot("input", type, input);
        desc.AddSignal("Else", type, elseIndex);
        desc.AddSignalArray("Signal", maxOutputs, 1, type, signalsIndex);
    }

    // A typed member C of the family's base class Base, with its routing members.
    template <class C, class Base>
    static void SetupStateMember(GLTargetDesc& desc, bool* registered, const char* name, const char* type,
                                 const GLSetter& input) {
        desc.SetupFrom(*Base::GetDescStatic(), registered, name, &C::Create, false);
        AddRoutingMembers(desc, type, input, C::SignalElseIndex(), C::SignalSignalsIndex());
        GLTarget::RegisterTarget(&desc);
    }

    // The outputs in use: the first N, N the object's size.
    int OutputsInUse() const { return size < maxOutputs ? int(size) : maxOutputs; }

    // A void emission: a fresh 64-bit zero, since a receiver may write through the pointer.
    void EmitVoid(int signalIndex) {
        const long long zero = 0;
        EmitSignal(signalIndex, &zero);
    }

    StateHolder* m_StateHolder = nullptr;
    float m_limits[maxOutputs];
};
