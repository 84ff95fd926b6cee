#include "ZIvozo/Common/Logic/StateDiverter.h"

#include "ZIvozo/Common/Core/GLEngine.h"

namespace {

// The unset limit, -FLT_MAX.
constexpr float unsetLimit = -0x1.fffffep+127f;
// Old tables (dirid version 7 and lower) also leave every limit at or below the float
// nearest -0.000001 unset.
constexpr float oldTablesUnsetFrom = -1e-6f;
constexpr int lastOldTablesVersion = 7;

} // namespace

// ---- StateDiverterBase -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateDiverterBase)

void StateDiverterBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StateDiverterBase", &StateDiverterBase::Create,
                   false);
    desc.SetMaxSize(maxOutputs);
    static GLObjectPVPStateHolder p_StateHolder;
    desc.AddProperty<&StateDiverterBase::SetStateHolder, &StateDiverterBase::GetStateHolder>(
        "StateHolder", &p_StateHolder, 0);
    static GLFloatPVP p_limit_(unsetLimit);
    desc.AddPropertyArray<&StateDiverterBase::Setlimit_, &StateDiverterBase::Getlimit_>("limit_", maxOutputs,
                                                                                        1, &p_limit_, 0);
    GLTarget::RegisterTarget(&desc);
}

void StateDiverterBase::HandleInput(const void* data) {
    // The reference provider lets only state holders in; a logic file may leave it unset.
    if (!m_StateHolder)
        return;
    const float state = m_StateHolder->GetStateF();
    const float unsetUpTo =
        engine && engine->GetDiridVersion() <= lastOldTablesVersion ? oldTablesUnsetFrom : unsetLimit;
    const int n = size < maxOutputs ? int(size) : maxOutputs;
    for (int k = n - 1; k >= 0; --k) {
        const float limit = m_limits[k];
        // Exact comparison (0 equals -0.0); NaN limits and states never match.
        if (limit > unsetUpTo && state == limit) {
            // The first matching output takes the input, even when nothing is connected to it.
            CallSignalSignals(k, data);
            return;
        }
    }
    CallElseSignal(data);
}

void StateDiverterBase::CallSignalSignals(int, const void*) {}

void StateDiverterBase::CallElseSignal(const void*) {}

void StateDiverterBase::AddRoutingMembers(GLTargetDesc& desc, const char* type, const GLSetter& input,
                                          int& elseIndex, int& signalsIndex) {
    desc.AddSlot("input", type, input);
    desc.AddSignal("Else", type, elseIndex);
    desc.AddSignalArray("Signal", maxOutputs, 1, type, signalsIndex);
}

void StateDiverterBase::EmitVoid(int signalIndex) {
    // Fresh for every emission: a receiver may write through the pointer.
    const long long zero = 0;
    EmitSignal(signalIndex, &zero);
}

// ---- the typed members -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateDiverterVOID)

void StateDiverterVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterBase::GetDescStatic(), registered, "StateDiverterVOID",
                   &StateDiverterVOID::Create, false);
    AddRoutingMembers(desc, "void", GLSetter::Make<&StateDiverterVOID::SlotHandlerinput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateDiverterINT)

void StateDiverterINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterBase::GetDescStatic(), registered, "StateDiverterINT",
                   &StateDiverterINT::Create, false);
    AddRoutingMembers(desc, "Qo::s64", GLSetter::Make<&StateDiverterINT::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateDiverterFLOAT)

void StateDiverterFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterBase::GetDescStatic(), registered, "StateDiverterFLOAT",
                   &StateDiverterFLOAT::Create, false);
    AddRoutingMembers(desc, "float", GLSetter::Make<&StateDiverterFLOAT::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateDiverterSTRING)

void StateDiverterSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterBase::GetDescStatic(), registered, "StateDiverterSTRING",
                   &StateDiverterSTRING::Create, false);
    AddRoutingMembers(desc, "GLUcs2", GLSetter::Make<&StateDiverterSTRING::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateDiverterInt)

void StateDiverterInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterINT::GetDescStatic(), registered, "StateDiverterInt",
                   &StateDiverterInt::Create, false);
    GLTarget::RegisterTarget(&desc);
}
