/*
 * Builds the descriptions of the routing targets for direct-draw channels and carries a channel
 * pointer from an input to the outputs. Each setup starts from its base class's description, adds
 * slots and signals, and ends in registration. At run time a channel arrives in an Oninput slot:
 * the replicator calls its outputs itself, while the other classes hand the address of a local
 * copy to their base class. The indices given to the descriptions are the ones the emitting code
 * uses, so the two must change together.
 */
#include "ZIvozo/MOK/DotMatrix/DMINGRouting.h"

namespace {

const char* Type() {
    // Taken from the same DMING* the slots receive, so that inputs and outputs carry one value
    // type.
    return GLArgumentType<DMING*>::Name();
}

} // namespace

GL_IMPLEMENT_TARGET(ReplicatorDMING_Interface)

void ReplicatorDMING_Interface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ReplicatorDMING_Interface",
                   &ReplicatorDMING_Interface::Create, false);
    desc.AddSlot<&ReplicatorDMING_Interface::Oninput>("input");
    // The third argument is the number of the first output, 1 here, so k = 0 in Oninput is the
    // output numbered 1.
    desc.AddSignalArray("Signal", signalCount, 1, Type(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

void ReplicatorDMING_Interface::Oninput(DMING* const& channel) {
    const int first = SignalSignalsIndex();
    // The array's indices are consecutive: with first = 3, the 16 outputs are 3 to 18. Each call
    // runs before the next begins, so the painters' order is the output order.
    for (int k = 0; k < signalCount; ++k) {
        // Afresh for each output: a receiver may have written through the pointer.
        DMING* copy = channel;
        GetConnection(unsigned(first + k))->_Call(this, &copy);
    }
}

GL_IMPLEMENT_TARGET(CaseDMING)

void CaseDMING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CaseBase::GetDescStatic(), registered, "CaseDMING", &CaseDMING::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 24, 32);
    desc.AddSlot<&CaseDMING::Oninput>("input");
    CaseBase::AddSelectionSlots(desc, outputCount);
    desc.AddSignalArray("Signal", outputCount, 1, Type(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(StateCaseDMING)

void StateCaseDMING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateCaseBase::GetDescStatic(), registered, "StateCaseDMING", &StateCaseDMING::Create,
                   false);
    desc.AddSlot<&StateCaseDMING::Oninput>("input");
    // Numbered from 0, as every state case's outputs are.
    desc.AddSignalArray("Signal", outputCount, 0, Type(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

void StateCaseDMING::CallSignalSignals(int index, const void* value) {
    // Tests the output number before the array's start is added. Without it, 8 would reach the
    // signal just past the array and -1 the one before it; such a value is dropped instead.
    if (index >= 0 && index < outputCount)
        EmitSignal(SignalSignalsIndex() + index, value);
}

GL_IMPLEMENT_TARGET(StateDiverterDMING)

void StateDiverterDMING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupStateMember<StateDiverterDMING, StateDiverterBase>(desc, registered, "StateDiverterDMING", Type(),
                                                            GLSetter::Make<&StateDiverterDMING::Oninput>());
}

GL_IMPLEMENT_TARGET(GameModeSwitchDMING)

void GameModeSwitchDMING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GameModeSwitchDMING",
                   &GameModeSwitchDMING::Create, false);
    desc.AddProperty<&GameModeSwitchDMING::Setresource_owner, &GameModeSwitchDMING::Getresource_owner>(
        "resource_owner", GLResourceOwnerProvider(), GLConstants::propertyFlagSerializable);
    desc.AddSlot<&GameModeSwitchDMING::Oninput>("input");
    desc.AddSignal("running", Type(), SignalrunningIndex());
    desc.AddSignal("notRunning", Type(), SignalnotRunningIndex());
    GLTarget::RegisterTarget(&desc);
}
