#include "ZIvozo/Common/Logic/StateSwitch.h"

namespace {

// The unset limit, -FLT_MAX; no other value is unset.
constexpr float unsetLimit = -0x1.fffffep+127f;

} // namespace

// ---- StateSwitchBase -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateSwitchBase)

void StateSwitchBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StateSwitchBase", &StateSwitchBase::Create,
                   false);
    desc.SetMaxSize(maxOutputs);
    static GLObjectPVPStateHolder p_StateHolder;
    desc.AddProperty<&StateSwitchBase::SetStateHolder, &StateSwitchBase::GetStateHolder>("StateHolder",
                                                                                         &p_StateHolder, 0);
    static GLFloatPVP p_limit_(unsetLimit);
    desc.AddPropertyArray<&StateSwitchBase::Setlimit_, &StateSwitchBase::Getlimit_>("limit_", maxOutputs, 1,
                                                                                    &p_limit_, 0);
    GLTarget::RegisterTarget(&desc);
}

void StateSwitchBase::HandleInput(const void* data) {
    // The reference provider lets only state holders in; a logic file may leave it unset.
    if (!m_StateHolder)
        return;
    const float state = m_StateHolder->GetStateF();
    const int n = size < maxOutputs ? int(size) : maxOutputs;
    for (int k = n - 1; k >= 0; --k) {
        const float limit = m_limits[k];
        if (limit == unsetLimit || limit != limit)
            continue;
        // The first qualifying output takes the input, even when nothing is connected to it.
        if (state >= limit) {
            CallSignal(k, data);
            return;
        }
    }
    CallElse(data);
}

void StateSwitchBase::CallSignal(int, const void*) {}

void StateSwitchBase::CallElse(const void*) {}

void StateSwitchBase::AddRoutingMembers(GLTargetDesc& desc, const char* type, const GLSetter& input,
                                        int& elseIndex, int& signalsIndex) {
    desc.AddSlot("input", type, input);
    desc.AddSignal("Else", type, elseIndex);
    desc.AddSignalArray("Signal", maxOutputs, 1, type, signalsIndex);
}

void StateSwitchBase::EmitVoid(int signalIndex) {
    // Fresh for every emission: a receiver may write through the pointer.
    const long long zero = 0;
    EmitSignal(signalIndex, &zero);
}

// ---- the typed members -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateSwitchVOID)

void StateSwitchVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateSwitchBase::GetDescStatic(), registered, "StateSwitchVOID", &StateSwitchVOID::Create,
                   false);
    AddRoutingMembers(desc, "void", GLSetter::Make<&StateSwitchVOID::SlotHandlerinput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateSwitchINT)

void StateSwitchINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateSwitchBase::GetDescStatic(), registered, "StateSwitchINT", &StateSwitchINT::Create,
                   false);
    AddRoutingMembers(desc, "Qo::s64", GLSetter::Make<&StateSwitchINT::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateSwitchFLOAT)

void StateSwitchFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateSwitchBase::GetDescStatic(), registered, "StateSwitchFLOAT",
                   &StateSwitchFLOAT::Create, false);
    AddRoutingMembers(desc, "float", GLSetter::Make<&StateSwitchFLOAT::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateSwitchSTRING)

void StateSwitchSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateSwitchBase::GetDescStatic(), registered, "StateSwitchSTRING",
                   &StateSwitchSTRING::Create, false);
    AddRoutingMembers(desc, "GLUcs2", GLSetter::Make<&StateSwitchSTRING::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateSwitchInt)

void StateSwitchInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateSwitchINT::GetDescStatic(), registered, "StateSwitchInt", &StateSwitchInt::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}
