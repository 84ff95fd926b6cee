/*
 * Holds back one input value and sends it on after a delay measured by an engine timer.
 * HandleInput stores the value, arms the timer made in Initialize and puts the delayer on that
 * timer's callback list. Send undoes all three, and the typed classes extend it to emit the value
 * they copied beforehand. Only one value waits at a time, so the options decide whether a newer
 * input replaces it, pushes it out or is dropped. Cancel, force, pause and continue work on the
 * same timer and callback entry, so Initialize has to come first.
 */
#include "ZIvozo/Common/LogicControl/Delayer.h"

#include "ZIvozo/Common/Core/GLEngine.h"

GL_IMPLEMENT_TARGET(DelayerBase)

void DelayerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "DelayerBase", &DelayerBase::Create, false);
    desc.AddInterface<GLResource>("GLResource", &DelayerBase::GLResourceInterfaceCastFunction);
    desc.AddInterface<GLAlarmable>("GLAlarmable", &DelayerBase::GLAlarmableInterfaceCastFunction);
    static GLBoolPVP p_originalProcessEnabled(false);
    static GLBoolPVP p_processEnabled(false);
    static GLBoolPVP p_AutoOn(false);
    static GLBoolPVP p_AutoOff(false);
    static GLFloatPVP p_timeout(1.0f);
    static GLBoolPVP p_send_out_if_a_new_input_comming(false);
    static GLBoolPVP p_new_input_ignored(false);
    // Unless configured otherwise, a pause throws the waiting value away.
    static GLEnumPVP<PauseModeList, int> p_PauseMode(PauseMode_Cancel);
    static GLBoolPVP p_skipHotseat(false);
    static GLFloatPVP p_DEBUG_godMode_scale(1.0f);
    const int saved = GLConstants::propertyFlagSerializable;
    // The run-time-state flag (value 1) marks the copy that processables keep.
    desc.AddProperty<&DelayerBase::SetoriginalProcessEnabled, &DelayerBase::GetoriginalProcessEnabled>(
        "originalProcessEnabled", &p_originalProcessEnabled, saved | 1);
    desc.AddProperty<&DelayerBase::SetprocessEnabled, &DelayerBase::GetprocessEnabled>(
        "processEnabled", &p_processEnabled, saved);
    desc.AddSlot<&DelayerBase::OnenableProcess>("enableProcess");
    desc.AddSlot<&DelayerBase::OndisableProcess>("disableProcess");
    desc.AddProperty<&DelayerBase::SetAutoOn, &DelayerBase::GetAutoOn>("AutoOn", &p_AutoOn, saved);
    desc.AddProperty<&DelayerBase::SetAutoOff, &DelayerBase::GetAutoOff>("AutoOff", &p_AutoOff, saved);
    desc.AddProperty<&DelayerBase::Settimeout, &DelayerBase::Gettimeout>("timeout", &p_timeout, saved);
    // Flag 0 keeps this property out of saves: IsPropertySerializable refuses whatever lacks the
    // serializable flag.
    desc.AddProperty<&DelayerBase::Setsend_out_if_a_new_input_comming,
                     &DelayerBase::Getsend_out_if_a_new_input_comming>("send_out_if_a_new_input_comming",
                                                                       &p_send_out_if_a_new_input_comming, 0);
    desc.AddProperty<&DelayerBase::Setnew_input_ignored, &DelayerBase::Getnew_input_ignored>(
        "new_input_ignored", &p_new_input_ignored, 0);
    desc.AddProperty<&DelayerBase::SetOwner, &DelayerBase::GetOwner>("Owner", GLResourceOwnerProvider(), 0);
    desc.AddProperty<&DelayerBase::SetPauseMode, &DelayerBase::GetPauseMode>("PauseMode", &p_PauseMode, 0);
    desc.AddProperty<&DelayerBase::SetskipHotseat, &DelayerBase::GetskipHotseat>("skipHotseat",
                                                                                 &p_skipHotseat, 0);
    desc.AddProperty<&DelayerBase::SetDEBUG_godMode_scale, &DelayerBase::GetDEBUG_godMode_scale>(
        "DEBUG_godMode_scale", &p_DEBUG_godMode_scale, 0);
    desc.AddSlot<&DelayerBase::OngetRemainingTime>("getRemainingTime");
    desc.AddSlot<&DelayerBase::OnsetTimeout>("setTimeout");
    desc.AddSlot<&DelayerBase::Oncancel>("cancel");
    desc.AddSlot<&DelayerBase::Onforce>("force");
    desc.AddSlot<&DelayerBase::OnultraForce>("ultraForce");
    desc.AddSlot<&DelayerBase::Onpause>("pause");
    desc.AddSlot<&DelayerBase::Oncont>("cont");
    desc.AddSlot<&DelayerBase::OnmultiplyRemainingTime>("multiplyRemainingTime");
    desc.AddSignal("remainingTime", "float", SignalremainingTimeIndex());
    GLTarget::RegisterTarget(&desc);
}

DelayerBase::~DelayerBase() = default;

// The base holds no value, so readers get the address of one shared zero. That object is really
// const, and writing through the returned pointer would be undefined.
void* DelayerBase::GetVData() {
    static const long long zero = 0;
    return const_cast<long long*>(&zero);
}

// Reads id, skipHotseat, timeout and Owner, so these must be set before it runs; the timeout found
// here is the one Reset restores.
void DelayerBase::Initialize() {
    // The timer of the delayer "D1" is the engine's object "D1._Timer".
    static const char suffix[] = "._Timer";
    Qo::DynamicArray<char> name;
    name.addArray(id.GetText(), id.GetLength());
    // The suffix goes in without its terminating zero, since Allocate is given the length
    // explicitly.
    name.addArray(suffix, int(sizeof(suffix) - 1));
    const GLStr timerId = engine->Allocate(name.items, unsigned(name.count));
    GLTarget* created = engine->AddObject(GLStr::Ref("Timer"), timerId, timerId, true);
    // Only an object whose descriptor is exactly Timer's is accepted. Otherwise the pointer stays
    // null, HandleInput drops every input, and the other methods check for null before using it.
    internalTimer =
        created && created->desc == Timer::GetDescStatic() ? static_cast<Timer*>(created) : nullptr;
    if (internalTimer)
        internalTimer->skipHotseat = skipHotseat;
    initialTimeout = timeout;
    SetVData(nullptr);
    if (Owner) {
        GLResourceEntry& entry = Owner->resourceEntries.add();
        entry.resource = nullptr;
        entry.resourceInterface = this;
    }
}

bool DelayerBase::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!(property.flags & GLConstants::propertyFlagSerializable))
        return false;
    // While the engine has this flag set, a skipHotseat delayer saves none of its properties, not
    // even those marked serializable.
    if (skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

// The waiting value is dropped, not sent, and the timeout returns to what it was at Initialize.
void DelayerBase::Reset() {
    SetVData(nullptr);
    if (internalTimer)
        internalTimer->Oncancel();
    DisableProcess();
    timeout = initialTimeout;
    GLProcessableBase::ResetProcess();
}

// A timer whose Alarmed mark is still set counts as pending even if it is no longer active, so the
// value is still treated as unsent. Callers that care about a paused timer ask for that
// separately.
bool DelayerBase::IsPending() const {
    return internalTimer && (internalTimer->IsActive() || internalTimer->Alarmed);
}

// Gives 1 while a value is pending, 2 while paused and 0 when idle; pending wins if both hold.
int DelayerBase::GetState() {
    if (IsPending())
        return 1;
    if (internalTimer && internalTimer->IsPaused())
        return 2;
    return 0;
}

void DelayerBase::EnableProcess() {
    EnableProcessInternal();
    if (internalTimer) {
        GLTarget* self = this;
        // Removed before being added, so that enabling again, as each accepted input does, does
        // not list the delayer twice on the timer.
        internalTimer->RemoveFromCallbacks(self);
        internalTimer->Callbacks.add(self);
    }
}

void DelayerBase::DisableProcess() {
    DisableProcessInternal();
    if (internalTimer) {
        GLTarget* self = this;
        internalTimer->RemoveFromCallbacks(self);
    }
}

// Only clears up; the output comes from the typed overrides. HandleInput, Onforce, OnultraForce
// and Onpause all send through this method.
void DelayerBase::Send() {
    SetVData(nullptr);
    if (internalTimer)
        internalTimer->Oncancel();
    DisableProcess();
}

void DelayerBase::HandleInput(void* value) {
    // Input that arrives while the owner is not running is lost, not kept for later; a delayer
    // without an owner accepts it at any time.
    if (Owner && !Owner->IsRunning())
        return;
    // Negative or not a number: "not below 0" lets NaN through to a timer that never fires.
    if (timeout < 0.0f)
        return;
    // Without its timer nothing could ever send the value.
    if (!internalTimer)
        return;
    const bool pending = IsPending();
    // Tested before the send-out option, so it wins when both are set: the first value keeps its
    // place and its deadline.
    if (pending && new_input_ignored)
        return;
    // The older value must go out before SetVData overwrites it. With a timeout of 2 and inputs at
    // 0 and 1.5, this option sends the first at 1.5 and the second at 3.5; with neither option,
    // only the second goes out, at 3.5.
    if (pending && send_out_if_a_new_input_comming)
        Send();
    SetVData(value);
    internalTimer->OnsetAlarmDelta(timeout);
    EnableProcess();
}

void DelayerBase::OngetRemainingTime() {
    // Without a timer the signal still fires, with 0, so every request gets an answer.
    const float left = internalTimer ? internalTimer->Remaining() : 0.0f;
    EmitValue(SignalremainingTimeIndex(), left);
}

// Has no pending check, so it also discards a value held by a paused timer. Nothing is emitted.
void DelayerBase::Oncancel() {
    SetVData(nullptr);
    if (internalTimer)
        internalTimer->Oncancel();
    DisableProcess();
}

void DelayerBase::Onforce() {
    // The check keeps an idle delayer from emitting a cleared value that nobody sent in.
    if (IsPending())
        Send();
}

void DelayerBase::OnultraForce() {
    // Differs from Onforce in also sending a value whose timer is paused.
    if (IsPending() || (internalTimer && internalTimer->IsPaused()))
        Send();
}

void DelayerBase::Onpause() {
    if (internalTimer && internalTimer->IsPaused())
        return;
    switch (PauseMode) {
    // Both modes stop the timer and keep the value; they part ways only in Oncont.
    case PauseMode_Pause:
    case PauseMode_Restart:
        if (internalTimer)
            internalTimer->Onpause();
        break;
    case PauseMode_Cancel:
        SetVData(nullptr);
        if (internalTimer)
            internalTimer->Oncancel();
        DisableProcess();
        break;
    // The value goes out at the moment of the pause, which leaves Oncont nothing to resume.
    case PauseMode_Force:
        if (IsPending())
            Send();
        break;
    default:
        break;
    }
    // For the two modes that keep the value, this is what takes the delayer off the timer's
    // callbacks; Oncont puts it back.
    DisableProcess();
}

void DelayerBase::Oncont() {
    // Without a paused timer this does nothing, so a stray "cont" neither starts an idle delayer
    // nor lengthens a running delay.
    if (!internalTimer || !internalTimer->IsPaused())
        return;
    // With a timeout of 5 paused after 2, this mode waits the remaining 3, while PauseMode_Restart
    // waits the full 5 again, using the timeout as it stands now.
    if (PauseMode == PauseMode_Pause) {
        internalTimer->Oncont();
        EnableProcess();
    } else if (PauseMode == PauseMode_Restart) {
        internalTimer->OnsetAlarmDelta(timeout);
        EnableProcess();
    }
}

// Affects only the running countdown; timeout itself is unchanged, so the next input waits the
// usual time.
void DelayerBase::OnmultiplyRemainingTime(const float& factor) {
    if (internalTimer)
        internalTimer->MulRemainingTime(factor);
}

// ---- typed delayers ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DelayerVOID)

void DelayerVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DelayerBase::GetDescStatic(), registered, "DelayerVOID", &DelayerVOID::Create, false);
    desc.AddSlot<&DelayerVOID::SlotHandlerinput>("input");
    desc.AddSignal("output", "void", SignaloutputIndex());
    GLTarget::RegisterTarget(&desc);
}

void DelayerVOID::Send() {
    // Clearing up first leaves the delayer idle when the output fires, so a handler that feeds
    // "input" again starts a new delay. In the opposite order the clean-up would cancel it.
    DelayerBase::Send();
    EmitSignal(SignaloutputIndex());
}

GL_IMPLEMENT_TARGET(DelayerINT)

void DelayerINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DelayerBase::GetDescStatic(), registered, "DelayerINT", &DelayerINT::Create, false);
    static GLInt64PVP p_Data(0);
    // The waiting value is itself a saved property, so a save made during the delay can keep what
    // is still to be sent.
    desc.AddProperty<&DelayerINT::SetData, &DelayerINT::GetData>("Data", &p_Data,
                                                                 GLConstants::propertyFlagSerializable);
    desc.AddSlot<&DelayerINT::Oninput>("input");
    desc.AddSignal("output", "Qo::s64", SignaloutputIndex());
    GLTarget::RegisterTarget(&desc);
}

void DelayerINT::Send() {
    // Taken first: the base clears it before the output goes out.
    const long long value = Data;
    DelayerBase::Send();
    EmitValue(SignaloutputIndex(), value);
}

GL_IMPLEMENT_TARGET(DelayerFLOAT)

void DelayerFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DelayerBase::GetDescStatic(), registered, "DelayerFLOAT", &DelayerFLOAT::Create, false);
    static GLFloatPVP p_Data(0.0f);
    desc.AddProperty<&DelayerFLOAT::SetData, &DelayerFLOAT::GetData>("Data", &p_Data,
                                                                     GLConstants::propertyFlagSerializable);
    desc.AddSlot<&DelayerFLOAT::Oninput>("input");
    desc.AddSignal("output", "float", SignaloutputIndex());
    GLTarget::RegisterTarget(&desc);
}

void DelayerFLOAT::Send() {
    // The local copy also stays unchanged if a handler of the output feeds in a new value and so
    // overwrites Data.
    const float value = Data;
    DelayerBase::Send();
    EmitValue(SignaloutputIndex(), value);
}
