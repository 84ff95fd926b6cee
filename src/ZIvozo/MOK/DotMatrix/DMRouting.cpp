/*
 * Passes display records, each a channel with its data, between table-logic objects, and clears
 * the display's running channels on request. The SetupTargetDesc functions describe each class by
 * its slots and signals; a record that arrives at a slot handler is sent on through a signal index
 * worked out from the class's first output. The replicator copies the record before sending it,
 * while the case, the random switch and the reporter pass on the one they were given.
 * DotMatrixClearer handles no records: once both its states are set, it works through the channels
 * the display lists as running.
 */
#include "ZIvozo/MOK/DotMatrix/DMRouting.h"

#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

namespace {

// Taken from the argument type itself, so the name declared for the signals cannot drift from the
// record the handlers really send.
const char* RecordType() {
    return GLArgumentType<DMI_AND_Data_Ref>::Name();
}

} // namespace

// ---- cast ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Cast_DMI_AND_Data_Ref_VOID)

void Cast_DMI_AND_Data_Ref_VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The parent's descriptor is the starting point, slots and signals are added to it, and
    // RegisterTarget comes last, when the description is complete. The other classes set up
    // directly here keep the same order.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_DMI_AND_Data_Ref_VOID",
                   &Cast_DMI_AND_Data_Ref_VOID::Create, false);
    desc.AddSlot<&Cast_DMI_AND_Data_Ref_VOID::Oncast>("cast");
    desc.AddSignal("signal", "void", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

// The record is dropped on purpose: the output is a "void" signal, so a receiver learns only that
// something arrived, not which channel or data.
void Cast_DMI_AND_Data_Ref_VOID::Oncast(const DMI_AND_Data_Ref&) {
    // A fresh zero: a receiver may write through the pointer.
    const long long zero = 0;
    EmitSignal(SignalsignalIndex(), &zero);
}

// ---- replicator ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ReplicatorDMI_AND_Data_Ref)

void ReplicatorDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ReplicatorDMI_AND_Data_Ref",
                   &ReplicatorDMI_AND_Data_Ref::Create, false);
    desc.AddSlot<&ReplicatorDMI_AND_Data_Ref::Oninput>("input");
    desc.AddSignalArray("Signal", outputCount, 1, RecordType(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

// Sends one record to all outputs in rising order.
void ReplicatorDMI_AND_Data_Ref::Oninput(const DMI_AND_Data_Ref& value) {
    // One copy for all outputs, so a receiver that changes the source changes nothing later.
    DMI_AND_Data_Ref copy;
    copy.channel = value.channel;
    copy.data.Set(value.data);
    // The outputs lie next to each other from this index on: with a first index of 5 and four
    // outputs, the loop calls connections 5, 6, 7 and 8.
    const int first = SignalSignalsIndex();
    for (int k = 0; k < outputCount; ++k)
        GetConnection(unsigned(first + k))->_Call(this, &copy);
    // Cleared only after the last output has been called, since they all read this one local
    // record. Its address is valid during the call only, so a receiver that needs the record later
    // has to take its own copy.
    copy.data.Clear();
}

// ---- case ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CaseDMI_AND_Data_Ref)

void CaseDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Built on CaseBase rather than GLTarget, whose AddSelectionSlots adds the slots for the
    // selection; only the record input and the outputs are declared here.
    desc.SetupFrom(*CaseBase::GetDescStatic(), registered, "CaseDMI_AND_Data_Ref",
                   &CaseDMI_AND_Data_Ref::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 24, 32);
    desc.AddSlot<&CaseDMI_AND_Data_Ref::Oninput>("input");
    CaseBase::AddSelectionSlots(desc, outputCount);
    desc.AddSignalArray("Signal", outputCount, 1, RecordType(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

// Sends the record to the selected output alone. A selection of 2 goes to the first signal index
// plus 2; a negative one, or one at or beyond outputCount, drops the record silently.
void CaseDMI_AND_Data_Ref::Oninput(const DMI_AND_Data_Ref& value) {
    if (m_Case >= 0 && m_Case < outputCount)
        EmitSignal(SignalSignalsIndex() + m_Case, &value);
}

// ---- state diverter, state switch, state case ----------------------------------------------

GL_IMPLEMENT_TARGET(StateDiverterDMI_AND_Data_Ref)

void StateDiverterDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The helper gets the class, its base, the record's type name and the input handler.
    SetupStateMember<StateDiverterDMI_AND_Data_Ref, StateDiverterBase>(
        desc, registered, "StateDiverterDMI_AND_Data_Ref", RecordType(),
        GLSetter::Make<&StateDiverterDMI_AND_Data_Ref::Oninput>());
}

GL_IMPLEMENT_TARGET(StateSwitchDMI_AND_Data_Ref)

void StateSwitchDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // A sized name "StateSwitchX<n>DMI_AND_Data_Ref" finds this class through the type
    // name parser (prefix and tail joined).
    SetupStateMember<StateSwitchDMI_AND_Data_Ref, StateSwitchBase>(
        desc, registered, "StateSwitchDMI_AND_Data_Ref", RecordType(),
        GLSetter::Make<&StateSwitchDMI_AND_Data_Ref::Oninput>());
}

GL_IMPLEMENT_TARGET(StateCaseDMI_AND_Data_Ref)

void StateCaseDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Set up by hand instead of through SetupStateMember, with its own input slot and signal
    // array.
    desc.SetupFrom(*StateCaseBase::GetDescStatic(), registered, "StateCaseDMI_AND_Data_Ref",
                   &StateCaseDMI_AND_Data_Ref::Create, false);
    desc.AddSlot<&StateCaseDMI_AND_Data_Ref::Oninput>("input");
    desc.AddSignalArray("Signal", outputCount, 0, RecordType(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

// The index counts from the first output, not from the object's first signal, and one out of range
// is ignored. The value is untyped here but must point to a DMI_AND_Data_Ref, the type declared
// for these signals.
void StateCaseDMI_AND_Data_Ref::CallSignalSignals(int index, const void* value) {
    if (index >= 0 && index < outputCount)
        EmitSignal(SignalSignalsIndex() + index, value);
}

// ---- game-mode switch ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GameModeSwitchDMI_AND_Data_Ref)

void GameModeSwitchDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GameModeSwitchDMI_AND_Data_Ref",
                   &GameModeSwitchDMI_AND_Data_Ref::Create, false);
    // The owner is flagged serializable, unlike the reporter's box further down.
    desc.AddProperty<&GameModeSwitchDMI_AND_Data_Ref::Setresource_owner,
                     &GameModeSwitchDMI_AND_Data_Ref::Getresource_owner>(
        "resource_owner", GLResourceOwnerProvider(), GLConstants::propertyFlagSerializable);
    desc.AddSlot<&GameModeSwitchDMI_AND_Data_Ref::Oninput>("input");
    desc.AddSignal("running", RecordType(), SignalrunningIndex());
    desc.AddSignal("notRunning", RecordType(), SignalnotRunningIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- random switch -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CircularRandomSwitchDMI_AND_DataRef)

void CircularRandomSwitchDMI_AND_DataRef::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CircularRandomSwitchBase::GetDescStatic(), registered,
                   "CircularRandomSwitchDMI_AND_DataRef", &CircularRandomSwitchDMI_AND_DataRef::Create,
                   false);
    AddSwitchMembers(desc, RecordType(), GLSetter::Make<&CircularRandomSwitchDMI_AND_DataRef::Oninput>(),
                     SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

void CircularRandomSwitchDMI_AND_DataRef::Oninput(const DMI_AND_Data_Ref& value) {
    // HandleInput wants a writable pointer, hence the cast. No copy is made at this point, so it
    // is the sender's own record that goes in.
    HandleInput(const_cast<DMI_AND_Data_Ref*>(&value));
}

// Here output is used directly as the connection number, without adding SignalSignalsIndex, so it
// has to be a full signal index already. A null value is left to the base class, because the
// direct call below is meant for a real record.
void CircularRandomSwitchDMI_AND_DataRef::CallSignal(int output, void* value) {
    if (!value) {
        CircularRandomSwitchBase::CallSignal(output, value);
        return;
    }
    GetConnection(unsigned(output))->_Call(this, value);
}

// ---- report box and reporter ---------------------------------------------------------------

GL_IMPLEMENT_TARGET(ReportBoxDMI_AND_Data_Ref)

void ReportBoxDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ReportBoxDMI_AND_Data_Ref",
                   &ReportBoxDMI_AND_Data_Ref::Create, false);
    desc.AddSignal("Report", RecordType(), SignalReportIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(ReporterDMI_AND_Data_Ref)

void ReporterDMI_AND_Data_Ref::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ReporterDMI_AND_Data_Ref",
                   &ReporterDMI_AND_Data_Ref::Create, false);
    // Set by the logic file, never saved.
    static GLObjectPVPReportBoxDMI_AND_Data_Ref boxProvider;
    // The provider is static because the descriptor is given its address and must still find it
    // after this function returns.
    desc.AddProperty<&ReporterDMI_AND_Data_Ref::SetReportBox, &ReporterDMI_AND_Data_Ref::GetReportBox>(
        "ReportBox", &boxProvider, 0);
    desc.AddSlot<&ReporterDMI_AND_Data_Ref::Onreport>("report");
    GLTarget::RegisterTarget(&desc);
}

// The signal is sent from the box, not from the reporter, so several reporters can share one box
// and receivers need a connection only to the box. Without a box the record is dropped.
void ReporterDMI_AND_Data_Ref::Onreport(const DMI_AND_Data_Ref& value) {
    if (ReportBox)
        ReportBox->EmitSignal(ReportBoxDMI_AND_Data_Ref::SignalReportIndex(), &value);
}

// ---- the display clearer -------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DotMatrixClearer)

void DotMatrixClearer::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotMatrixClearer", &DotMatrixClearer::Create,
                   false);
    // The held buttons are saved with flag 1 as well.
    const int held = GLConstants::propertyFlagSerializable | 1;
    static GLBoolPVP state1Provider(false);
    desc.AddProperty<&DotMatrixClearer::SetState1, &DotMatrixClearer::GetState1>("State1", &state1Provider,
                                                                                 held);
    static GLBoolPVP state2Provider(false);
    desc.AddProperty<&DotMatrixClearer::SetState2, &DotMatrixClearer::GetState2>("State2", &state2Provider,
                                                                                 held);
    static GLBoolPVP ignoreProvider(false);
    desc.AddProperty<&DotMatrixClearer::Setignore_unclearable_background_interfaces,
                     &DotMatrixClearer::Getignore_unclearable_background_interfaces>(
        "ignore_unclearable_background_interfaces", &ignoreProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot("clear", "void", GLSetter::Make<&DotMatrixClearer::SlotHandlerclear>());
    desc.AddSlot("arm_1_up", "void", GLSetter::Make<&DotMatrixClearer::SlotHandlerarm_1_up>());
    desc.AddSlot("arm_1_down", "void", GLSetter::Make<&DotMatrixClearer::SlotHandlerarm_1_down>());
    desc.AddSlot("arm_2_up", "void", GLSetter::Make<&DotMatrixClearer::SlotHandlerarm_2_up>());
    desc.AddSlot("arm_2_down", "void", GLSetter::Make<&DotMatrixClearer::SlotHandlerarm_2_down>());
    GLTarget::RegisterTarget(&desc);
}

// Whichever button comes second triggers the clearing: arm 1 up alone only sets its state, and arm
// 2 up then finds it set. The states are not reset here, so another up event while both are set
// clears again.
void DotMatrixClearer::SlotHandlerarm_1_up(const long long&) {
    m_State1 = true;
    if (m_State2)
        ClearDisplay();
}

void DotMatrixClearer::SlotHandlerarm_2_up(const long long&) {
    m_State2 = true;
    if (m_State1)
        ClearDisplay();
}

// Walks the running channels in list order and stops at the first one that forbids going further.
void DotMatrixClearer::ClearDisplay() {
    DotMatrix* display = DMHost::GetDotMatrix(engine);
    if (!display)
        return;
    // The list as it stood: clearing a channel takes it out of the running list.
    Qo::DynamicArray<DMInterfaceBase*> channels;
    for (int i = 0; i < display->runningChannels.GetCount(); ++i)
        channels.add(display->runningChannels[i]);
    for (int i = 0; i < channels.count; ++i) {
        DMInterfaceBase* channel = channels[i];
        const bool clearable = channel->GetuserClearAllowed();
        // An unclearable channel ends the walk unless the ignore option is set, in which case it
        // is merely skipped. With A clearable, B not and C clearable, only A is cleared by
        // default; with the option set, A and C are.
        if (!m_ignoreUnclearable && !clearable)
            return;
        if (clearable)
            channel->Clear();
        // Asked even of a channel that was skipped, so an unclearable channel with stopProcess
        // still shields those behind it when the ignore option is set.
        if (channel->GetstopProcess())
            return;
    }
}
