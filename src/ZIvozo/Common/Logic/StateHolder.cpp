/*
 * Registers the plain state holder and a getter that, on "getState", reads its holder's integer
 * state and emits it on "state".
 */
#include "ZIvozo/Common/Logic/StateHolder.h"

GL_IMPLEMENT_TARGET(StateHolder)

void StateHolder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StateHolder", &StateHolder::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateGetter)

void StateGetter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StateGetter", &StateGetter::Create, false);
    static GLObjectPVPStateHolder holderProvider;
    desc.AddProperty<&StateGetter::SetstateHolder, &StateGetter::GetstateHolder>(
        "stateHolder", &holderProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&StateGetter::OngetState>("getState");
    desc.AddSignal("state", "Qo::s64", SignalstateIndex());
    GLTarget::RegisterTarget(&desc);
}

void StateGetter::OngetState() {
    // The provider lets only state holders in, at every debug version and on load.
    if (!m_stateHolder)
        return;
    // GetState returns an int, while "state" is declared as a 64-bit signal; the value is widened
    // here, keeping its sign, before it is emitted.
    const long long state = m_stateHolder->GetState();
    EmitValue(SignalstateIndex(), state);
}
