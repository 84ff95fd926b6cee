/*
 * Routes an input to one of several numbered outputs, chosen by the integer state of a holder at
 * that moment. A typed input slot passes its value's address to HandleInput, which clamps the
 * state to the outputs and calls the virtual CallSignalSignals; the derived class then emits with
 * its own signal index. The value travels as an untyped pointer, so the slot and the outputs of a
 * class must be registered with the same type, which SetupTypedStateCase ensures by using one type
 * string for both.
 */
#include "ZIvozo/Common/Logic/StateCase.h"

namespace {

void SetupTypedStateCase(GLTargetDesc& desc, bool* registered, const char* name, GLCreateFunction create,
                         const char* type, const GLSetter& input, int& signalsIndex) {
    desc.SetupFrom(*StateCaseBase::GetDescStatic(), registered, name, create, false);
    desc.AddSlot("input", type, input);
    // Numbering starts at 0, so the names match the 0-based index that HandleInput chooses.
    desc.AddSignalArray("Signal", StateCaseBase::maxOutputs, 0, type, signalsIndex);
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// ---- StateCaseBase -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateCaseBase)

void StateCaseBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StateCaseBase", &StateCaseBase::Create, false);
    desc.SetMaxSize(maxOutputs);
    static GLObjectPVPStateHolder p_StateHolder;
    static GLBoolPVP p_RangeCheck(false);
    static GLBoolPVP p_onlyWarningInRangeCheck(false);
    desc.AddProperty<&StateCaseBase::SetStateHolder, &StateCaseBase::GetStateHolder>(
        "StateHolder", &p_StateHolder, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&StateCaseBase::SetRangeCheck, &StateCaseBase::GetRangeCheck>(
        "RangeCheck", &p_RangeCheck, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&StateCaseBase::SetonlyWarningInRangeCheck, &StateCaseBase::GetonlyWarningInRangeCheck>(
        "onlyWarningInRangeCheck", &p_onlyWarningInRangeCheck, GLConstants::propertyFlagSerializable);
    desc.AddSignal("outOfRange", "void", SignaloutOfRangeIndex());
    GLTarget::RegisterTarget(&desc);
}

void StateCaseBase::HandleInput(const void* value) {
    // The reference provider admits only state holders, so null is the one case to skip.
    if (!m_StateHolder)
        return;
    const int state = m_StateHolder->GetState();
    const int last = int(size) - 1;
    // With size 4, state 7 becomes 3 and state -2 becomes 0. The lower clamp has to come second:
    // with size 0 last is -1, and the index still ends at 0.
    int chosen = state < last ? state : last;
    if (chosen < 0)
        chosen = 0;
    // Equality means the clamp changed nothing, so the state was in range. With RangeCheck and
    // size 4, state 3 passes, but state 7 differs from 3 and falls through to "outOfRange".
    if (!m_RangeCheck || state == chosen) {
        CallSignalSignals(chosen, value);
        return;
    }
    // "outOfRange" is a void signal: it carries this zero, not the input value.
    long long zero = 0;
    EmitSignal(SignaloutOfRangeIndex(), &zero);
}

void StateCaseBase::CallSignalSignals(int, const void*) {}

// ---- typed state cases ---------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateCaseVOID)

void StateCaseVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedStateCase(desc, registered, "StateCaseVOID", &StateCaseVOID::Create, "void",
                        GLSetter::Make<&StateCaseVOID::SlotHandlerinput>(), SignalSignalsIndex());
}

// HandleInput passes null here, so the emission needs a zero of its own to point at.
void StateCaseVOID::CallSignalSignals(int index, const void*) {
    long long zero = 0;
    EmitSignal(SignalSignalsIndex() + index, &zero);
}

GL_IMPLEMENT_TARGET(StateCaseINT)

void StateCaseINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedStateCase(desc, registered, "StateCaseINT", &StateCaseINT::Create, "Qo::s64",
                        GLSetter::Make<&StateCaseINT::Oninput>(), SignalSignalsIndex());
}

// The outputs occupy consecutive signal indices, so adding the 0-based index to that of "Signal0"
// finds the output; the input's address is handed on without a copy.
void StateCaseINT::CallSignalSignals(int index, const void* value) {
    EmitSignal(SignalSignalsIndex() + index, value);
}

GL_IMPLEMENT_TARGET(StateCaseFLOAT)

void StateCaseFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedStateCase(desc, registered, "StateCaseFLOAT", &StateCaseFLOAT::Create, "float",
                        GLSetter::Make<&StateCaseFLOAT::Oninput>(), SignalSignalsIndex());
}

void StateCaseFLOAT::CallSignalSignals(int index, const void* value) {
    EmitSignal(SignalSignalsIndex() + index, value);
}

GL_IMPLEMENT_TARGET(StateCaseSTRING)

void StateCaseSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedStateCase(desc, registered, "StateCaseSTRING", &StateCaseSTRING::Create, "GLUcs2",
                        GLSetter::Make<&StateCaseSTRING::Oninput>(), SignalSignalsIndex());
}

void StateCaseSTRING::CallSignalSignals(int index, const void* value) {
    EmitSignal(SignalSignalsIndex() + index, value);
}
