/*
 * Routes an input by comparing a holder's float state with a list of thresholds. A typed slot
 * passes its value's address to HandleInput, which picks an output and calls the virtual
 * CallSignal, or CallElse when no threshold is reached; the derived classes do the emission.
 * Registration goes through the StateRouter helpers, and the state is read once per input, so one
 * value is compared with all the limits.
 */
#include "ZIvozo/Common/Logic/StateSwitch.h"

// ---- StateSwitchBase -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateSwitchBase)

void StateSwitchBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateBase<StateSwitchBase>(desc, registered, "StateSwitchBase");
}

void StateSwitchBase::HandleInput(const void* data) {
    // The reference provider lets only state holders in; a logic file may leave it unset.
    if (!m_StateHolder)
        return;
    const float state = m_StateHolder->GetStateF();
    const int n = OutputsInUse();
    // The search runs from the last output down and the limits need not be sorted. With limits 0,
    // 10, 20 and state 15, k = 2 fails and k = 1 matches, firing "Signal2"; state -5 goes to
    // "Else". With limits 10, 0 the first output cannot fire, since a state of 10 or more already
    // meets the second.
    for (int k = n - 1; k >= 0; --k) {
        const float limit = m_limits[k];
        // Only -FLT_MAX is unset; NaN qualifies for nothing.
        if (limit == unsetLimit || limit != limit)
            continue;
        // The first qualifying output takes the input, even when nothing is connected to it.
        if (state >= limit) {
            CallSignal(k, data);
            return;
        }
    }
    // A NaN state also ends here, because it fails the comparison with every limit.
    CallElse(data);
}

void StateSwitchBase::CallSignal(int, const void*) {}

void StateSwitchBase::CallElse(const void*) {}

// ---- the typed members -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateSwitchVOID)

void StateSwitchVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateSwitchVOID, StateSwitchBase>(desc, registered, "StateSwitchVOID", "void",
                                                       GLSetter::Make<&StateSwitchVOID::SlotHandlerinput>());
}

GL_IMPLEMENT_TARGET(StateSwitchINT)

void StateSwitchINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateSwitchINT, StateSwitchBase>(desc, registered, "StateSwitchINT", "Qo::s64",
                                                      GLSetter::Make<&StateSwitchINT::Oninput>());
}

GL_IMPLEMENT_TARGET(StateSwitchFLOAT)

void StateSwitchFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateSwitchFLOAT, StateSwitchBase>(desc, registered, "StateSwitchFLOAT", "float",
                                                        GLSetter::Make<&StateSwitchFLOAT::Oninput>());
}

GL_IMPLEMENT_TARGET(StateSwitchSTRING)

void StateSwitchSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateSwitchSTRING, StateSwitchBase>(desc, registered, "StateSwitchSTRING", "GLUcs2",
                                                         GLSetter::Make<&StateSwitchSTRING::Oninput>());
}

GL_IMPLEMENT_TARGET(StateSwitchInt)

void StateSwitchInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Copying StateSwitchINT's descriptor brings "input", "Else" and the outputs along, so
    // SetupStateMember is not used: it would add them again.
    desc.SetupFrom(*StateSwitchINT::GetDescStatic(), registered, "StateSwitchInt", &StateSwitchInt::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}
