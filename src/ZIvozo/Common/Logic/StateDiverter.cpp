#include "ZIvozo/Common/Logic/StateDiverter.h"

#include "ZIvozo/Common/Core/GLEngine.h"

namespace {

// Old tables (dirid version 7 and lower) also leave every limit at or below the float
// nearest -0.000001 unset.
constexpr float oldTablesUnsetFrom = -1e-6f;
constexpr int lastOldTablesVersion = 7;

} // namespace

// ---- StateDiverterBase -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateDiverterBase)

void StateDiverterBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateBase<StateDiverterBase>(desc, registered, "StateDiverterBase");
}

void StateDiverterBase::HandleInput(const void* data) {
    // The reference provider lets only state holders in; a logic file may leave it unset.
    if (!m_StateHolder)
        return;
    const float state = m_StateHolder->GetStateF();
    const float unsetUpTo =
        engine && engine->GetDiridVersion() <= lastOldTablesVersion ? oldTablesUnsetFrom : unsetLimit;
    const int n = OutputsInUse();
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

// ---- the typed members -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateDiverterVOID)

void StateDiverterVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateDiverterVOID, StateDiverterBase>(
        desc, registered, "StateDiverterVOID", "void",
        GLSetter::Make<&StateDiverterVOID::SlotHandlerinput>());
}

GL_IMPLEMENT_TARGET(StateDiverterINT)

void StateDiverterINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateDiverterINT, StateDiverterBase>(desc, registered, "StateDiverterINT", "Qo::s64",
                                                          GLSetter::Make<&StateDiverterINT::Oninput>());
}

GL_IMPLEMENT_TARGET(StateDiverterFLOAT)

void StateDiverterFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateDiverterFLOAT, StateDiverterBase>(desc, registered, "StateDiverterFLOAT", "float",
                                                            GLSetter::Make<&StateDiverterFLOAT::Oninput>());
}

GL_IMPLEMENT_TARGET(StateDiverterSTRING)

void StateDiverterSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateDiverterSTRING, StateDiverterBase>(
        desc, registered, "StateDiverterSTRING", "GLUcs2", GLSetter::Make<&StateDiverterSTRING::Oninput>());
}

GL_IMPLEMENT_TARGET(StateDiverterInt)

void StateDiverterInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterINT::GetDescStatic(), registered, "StateDiverterInt",
                   &StateDiverterInt::Create, false);
    GLTarget::RegisterTarget(&desc);
}
