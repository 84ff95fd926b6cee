/*
 * Turns requests for a toy state into calls on the toy, and turns the end of the toy's animation
 * into signals. A request that arrives while the toy is processing is parked in Next; AnimFinished
 * leads to StateReached, which reports the arrival and then starts the parked request. Pause and
 * Continue carry a state over in Paused_State, and the push and pop slots keep earlier ones in
 * Stack. Nothing moves until Initialize has accepted an owner and a toy, because Toy() gives null
 * before that. The interface class forwards to a working controller and sends the answers to
 * queries as its own signals.
 */
#include "ZIvozo/MOK/MechanicsController.h"

#include "ZIvozo/MOK/ManualAnimationController.h"
#include "ZIvozo/MOK/Resolver.h"

#include "Table/AnimationPlayer.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

#include <cfloat>
#include <cstdio>
#include <utility>

namespace {

// "enterState_07", "rewind_149", "stateReached_42": at least two digits.
struct NumberedNames {
    // The longest name, stateReached_149, takes 17 bytes with its terminator, so 24 bytes hold
    // each index below numbered.
    char enter[MechanicsController::numbered][24];
    char rewind[MechanicsController::numbered][24];
    char reached[MechanicsController::numbered][24];
    NumberedNames() {
        for (int i = 0; i < MechanicsController::numbered; ++i) {
            std::snprintf(enter[i], sizeof(enter[i]), "enterState_%02d", i);
            std::snprintf(rewind[i], sizeof(rewind[i]), "rewind_%02d", i);
            std::snprintf(reached[i], sizeof(reached[i]), "stateReached_%02d", i);
        }
    }
};

// Built on the first call and kept until the program ends, so the pointers handed to AddSlot and
// AddSignal stay valid.
const NumberedNames& Names() {
    static const NumberedNames names;
    return names;
}

// The fold over the comma operator adds the slots in ascending order, each name paired with the
// handler instantiated for the same number.
template <int... N> void AddEnterSlots(GLTargetDesc& desc, std::integer_sequence<int, N...>) {
    (desc.AddSlot(Names().enter[N], "void", GLSetter::Make<&MechanicsController::OnenterStateN<N>>()), ...);
}

template <int... N> void AddRewindSlots(GLTargetDesc& desc, std::integer_sequence<int, N...>) {
    (desc.AddSlot(Names().rewind[N], "void", GLSetter::Make<&MechanicsController::OnrewindN<N>>()), ...);
}

// A state number travels as 64 bits and is used as its low 32 bits.
int Low(long long s) {
    // Going through unsigned types drops the high half without overflow: 0x100000002 becomes 2 and
    // -1 stays -1. The value none becomes 0, which looks like a state number, so an unset value
    // has to be tested for before it is narrowed.
    return int(uint32_t(uint64_t(s)));
}

} // namespace

// ---- MechanicsControllerBase --------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsControllerBase)

void MechanicsControllerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "MechanicsControllerBase",
                   &MechanicsControllerBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// ---- MechanicsController ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsController)

void MechanicsController::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The registered name differs from the C++ name, and lookups by class name, as in Working(),
    // must use the registered one.
    desc.SetupFrom(*MechanicsControllerBase::GetDescStatic(), registered, "MechanicsControllerX",
                   &MechanicsController::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 150);
    // The defaults are static because the descriptor is given their addresses. They repeat the
    // member initialisers in the header, so change both together.
    static GLIntArrayPVP p_Stack;
    static GLInt64PVP p_Next(none);
    static GLInt64PVP p_Paused_State(none);
    static GLInt64PVP p_pausedState(none);
    static GLFloatPVP p_speed(1.0f);
    static GLBoolPVP p_pauseAutoCountinue(true);
    static GLBoolPVP p_allocateTimeAnimDetection(true);
    static GLObjectPVPMechanicsBase p_Resource;
    static GLObjectPVPArrayBase p_customBlend;
    typedef MechanicsController C;
    // The stack entered saves at version 11.
    desc.AddProperty<&C::SetStack, &C::GetStack>("Stack", &p_Stack, 3, 11);
    desc.AddProperty<&C::SetNext, &C::GetNext>("Next", &p_Next, 3);
    desc.AddProperty<&C::SetPaused_State, &C::GetPaused_State>("Paused_State", &p_Paused_State, 3);
    desc.AddProperty<&C::SetpausedState, &C::GetpausedState>("pausedState", &p_pausedState, 2);
    desc.AddProperty<&C::Setspeed, &C::Getspeed>("speed", &p_speed, 2);
    desc.AddProperty<&C::SetpauseAutoCountinue, &C::GetpauseAutoCountinue>("pauseAutoCountinue",
                                                                           &p_pauseAutoCountinue, 0);
    desc.AddProperty<&C::SetallocateTimeAnimDetection, &C::GetallocateTimeAnimDetection>(
        "allocateTimeAnimDetection", &p_allocateTimeAnimDetection, 0);
    desc.AddProperty<&C::SetResource, &C::GetResource>("Resource", &p_Resource, 0);
    desc.AddProperty<&C::SetcustomBlend, &C::GetcustomBlend>("customBlend", &p_customBlend, 0);
    desc.AddSlot<&C::OnpushState>("pushState");
    desc.AddSlot<&C::OnpopState>("popState");
    desc.AddSlot<&C::OnenterState>("enterState");
    desc.AddSlot<&C::Onrewind>("rewind");
    desc.AddSlot<&C::Onrewind_withBlend>("rewind_withBlend");
    desc.AddSlot<&C::OnreportState>("reportState");
    desc.AddSlot<&C::OngotoState>("gotoState");
    desc.AddSlot<&C::OngetClipTime>("getClipTime");
    desc.AddSlot<&C::OnsetSpeed>("setSpeed");
    desc.AddSlot<&C::OngetAnimationStatus>("getAnimationStatus");
    AddEnterSlots(desc, std::make_integer_sequence<int, numbered>());
    AddRewindSlots(desc, std::make_integer_sequence<int, numbered>());
    desc.AddSignal("stateReached", "Qo::s64", C::SignalstateReachedIndex());
    desc.AddSignal("stateReady", "Qo::s64", C::SignalstateReadyIndex());
    desc.AddSignal("reportedState", "Qo::s64", C::SignalreportedStateIndex());
    desc.AddSignal("clipTime", "float", C::SignalclipTimeIndex());
    desc.AddSignal("isPlaying", "void", C::SignalisPlayingIndex());
    desc.AddSignal("isStopped", "void", C::SignalisStoppedIndex());
    // Only the index of the first numbered signal is kept, and StateReached adds the state number
    // to it. These signals must therefore be added in a row with nothing in between: state 42 goes
    // out at the base index plus 42.
    for (int i = 0; i < numbered; ++i) {
        int index = 0;
        desc.AddSignal(Names().reached[i], "void", index);
        if (i == 0)
            C::SignalstateReached_Index() = index;
    }
    GLTarget::RegisterTarget(&desc);
}

// Checks the class of Resource on each call, because SetResource can replace the pointer after
// Initialize; the check is what makes the cast valid.
MechanicsBase* MechanicsController::Toy() const {
    if (!m_Working || !Resource || !GLTarget::IsInstanceOf(Resource->desc, Qo::PureString("MechanicsBaseX")))
        return nullptr;
    return static_cast<MechanicsBase*>(Resource);
}

void MechanicsController::Initialize() {
    GLResourceInterface::Initialize();
    RegisterProcessable();
    // Kept so that Reset can undo later speed changes.
    initialSpeed = speed;
    Next = none;
    Paused_State = none;
    postPostLoadOrder = 110;
    // The flag is decided here and nowhere else, so assigning Resource later does not wake an
    // inert controller.
    m_Working = Owner && Resource && GLTarget::IsInstanceOf(Resource->desc, Qo::PureString("MechanicsBaseX"));
    if (!m_Working) {
        log_table.log_(Qo::LogLevel_WARNING, "Mechanics controller %n: no owner or toy; it stays inert",
                       Qo::PureString(id.GetText(), int(id.GetLength())));
        return;
    }
    MechanicsBase* toy = static_cast<MechanicsBase*>(Resource);
    GLTable* table = static_cast<GLTable*>(engine);
    // The entry is keyed by the toy's animation player, so a toy without one gets no entry;
    // m_Working stays true all the same.
    if (table && toy->GetPlayer()) {
        MechaListKey key;
        key.player = toy->GetPlayer();
        key.value = 50;
        table->GetMechaList().Add(key, this);
    }
}

// Starts the toy towards a state or parks the request. A request made while OwnerRuns() is false
// is dropped, not kept for later. Only the latest one is parked: asking for 3 and then 5 during a
// move leaves Next at 5, and 3 is skipped.
void MechanicsController::OnenterState(const long long& requested) {
    MechanicsBase* toy = Toy();
    if (!toy || !OwnerRuns())
        return;
    // Copied before Next is cleared below, because StateReached and PostPostLoad pass Next itself
    // by reference.
    const int s = Low(requested);
    if (toy->processEnabled) {
        // Asking for the state the toy already holds also cancels an older parked request: with
        // state 2 and Next 5, a request for 2 leaves nothing to follow.
        if (toy->state == s) {
            Next = none;
            return;
        }
        Next = s;
        // Processing must be on for the controller to ask for the end of the running move, which
        // is what releases Next.
        EnableProcess();
        return;
    }
    Next = none;
    // Handed over before the state change, so that the move starts at the controller's speed.
    toy->SetSpeed(speed);
    // On false there is no arrival to wait for: stateReady goes out at once with the state the toy
    // holds, and stateReached is not sent.
    if (!toy->EnterState(s)) {
        DisableProcess();
        EmitValue(SignalstateReadyIndex(), (long long)toy->state);
        return;
    }
    EnableProcess();
}

// Plays the clip of a state even when the toy already holds that state or is still moving, since
// it sets the state directly and tests neither. A parked request is dropped, and processing is
// switched on so that the end of the clip is reported through AnimFinished.
void MechanicsController::Rewind(long long requested, float blend) {
    MechanicsBase* toy = Toy();
    if (!toy || !OwnerRuns())
        return;
    const int s = Low(requested);
    Next = none;
    toy->SetSpeed(speed);
    toy->state = s;
    toy->PlayClip(s, blend);
    EnableProcess();
}

void MechanicsController::Onrewind_withBlend(const long long& requested) {
    const int s = Low(requested);
    // A missing array or element means the toy's own blend time.
    float blend = -FLT_MAX;
    // The requested state is the index. Its sign is tested first, as a negative number would turn
    // into a huge unsigned index. With five elements, state 4 uses its own entry and state 5 falls
    // back to the toy's blend time.
    if (customBlend && s >= 0 && s < int(customBlend->size))
        blend = customBlend->GetItemAsFloat(unsigned(s));
    Rewind(requested, blend);
}

// Puts the toy into a state without waiting for an arrival: the parked request and processing are
// both dropped, and this method sends neither stateReached nor stateReady.
void MechanicsController::OngotoState(const long long& requested) {
    MechanicsBase* toy = Toy();
    if (!toy || !OwnerRuns())
        return;
    toy->GotoState(Low(requested));
    Next = none;
    DisableProcess();
}

void MechanicsController::OnsetSpeed(const float& v) {
    // Stored even when the toy cannot take it now; the next move started from here hands it over.
    speed = v;
    MechanicsBase* toy = Toy();
    if (toy && OwnerRuns())
        toy->SetSpeed(v);
}

void MechanicsController::AnimFinished(bool) {
    MechanicsBase* toy = Toy();
    // While the toy is still processing, the end of a clip is not the arrival, so processing stays
    // on for a later call.
    if (!toy || toy->processEnabled)
        return;
    // Must come before StateReached, which may start the parked request and switch processing on
    // again; the other order would switch it off for the new move.
    DisableProcess();
    StateReached();
}

void MechanicsController::StateReached() {
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Read once before the signals, because a connected slot may request another state while all
    // of them have to name the same arrival.
    const int s = toy->GetState();
    EmitValue(SignalstateReachedIndex(), (long long)s);
    EmitValue(SignalstateReadyIndex(), (long long)s);
    // Only states 0 to 149 have a numbered signal; others are reported by the two signals above
    // alone.
    if (s >= 0 && s < numbered)
        EmitSignal(SignalstateReached_Index() + s);
    // Looked at after the signals, so a request parked by a connected slot is served too.
    // OnenterState clears Next when it starts the move and parks it again if the toy has become
    // busy.
    if (Next >= 0) {
        if (Next == toy->state)
            Next = none;
        else
            OnenterState(Next);
    }
}

void MechanicsController::OnpushState() {
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Keeps the newest nine entries to make room for one more. With ten entries drop is 1, so
    // entries 1 to 9 move to 0 to 8; a stack of 12 set through SetStack gives drop 3 and keeps
    // entries 3 to 11.
    if (Stack.count >= stackLimit) {
        const int drop = Stack.count - (stackLimit - 1);
        for (int i = 0; i < stackLimit - 1; ++i)
            Stack[i] = Stack[i + drop];
        Stack.count = stackLimit - 1;
    }
    Stack.add(Low(toy->state));
}

void MechanicsController::OnpopState() {
    if (Stack.count == 0)
        return;
    // Copied, because a slot reached from OnenterState may push and so shift the entries.
    const long long top = Stack[Stack.count - 1];
    OnenterState(top);
    // A slot reached through the request may have changed the stack.
    if (Stack.count > 0)
        Stack.count = Stack.count - 1;
}

void MechanicsController::Pause(bool) {
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Remembers where the toy was heading: with state 2 and Next 5, Continue later asks for 5.
    Paused_State = Next >= 0 ? Next : toy->state;
    Next = none;
    // A negative pausedState leaves the toy as it is. The call goes straight to the toy, so
    // neither the OwnerRuns() test nor the parking in Next applies.
    if (pausedState >= 0)
        toy->EnterState(Low(pausedState));
}

// With pauseAutoCountinue off, nothing moves and the remembered state stays in Paused_State.
void MechanicsController::Continue() {
    if (!Toy() || Paused_State < 0 || !pauseAutoCountinue)
        return;
    OnenterState(Paused_State);
    // Cleared only after the call, which receives this field by reference. Once it is cleared, a
    // second Continue without a Pause does nothing.
    Paused_State = none;
    Toy()->SetSpeed(speed);
}

// Picks up a move that is already under way, so that its end is reported although this controller
// did not start it.
void MechanicsController::Allocate(GLResource*) {
    MechanicsBase* toy = Toy();
    if (toy && allocateTimeAnimDetection && toy->processEnabled)
        EnableProcess();
}

// The 0 given without a toy is also a possible state number, so the slots test for a working
// controller before they emit it.
long long MechanicsController::ReportedState() {
    MechanicsBase* toy = Toy();
    return toy ? toy->state : 0;
}

float MechanicsController::ClipTime() {
    MechanicsBase* toy = Toy();
    AnimationPlayer* player = toy ? toy->GetPlayer() : nullptr;
    if (!player || !player->animation)
        return 0.0f;
    // A negative clip means there is no current one, and the clip played last is used instead.
    const int c = player->clip >= 0 ? player->clip : player->lastPlayedClip;
    if (c < 0 || c >= player->animation->clips.count)
        return 0.0f;
    // Dividing the start by the animation speed brings it to the unit of the player's time: start
    // 60 at speed 30 is 2.0, so a time of 2.5 gives 0.5 within the clip.
    return player->iterator.time - player->animation->clips[c].start / player->animation->speed;
}

bool MechanicsController::IsMoving() {
    MechanicsBase* toy = Toy();
    // A parked request counts as moving, since the toy still has a state to go to, and so does a
    // player started by something other than this controller.
    return processEnabled || (toy && toy->PlayerPlaying()) || Next >= 0;
}

void MechanicsController::OnreportState() {
    if (Toy())
        EmitValue(SignalreportedStateIndex(), ReportedState());
}

void MechanicsController::OngetClipTime() {
    if (Toy())
        EmitValue(SignalclipTimeIndex(), ClipTime());
}

void MechanicsController::OngetAnimationStatus() {
    if (!Toy())
        return;
    EmitSignal(IsMoving() ? SignalisPlayingIndex() : SignalisStoppedIndex());
}

void MechanicsController::Reset() {
    Next = none;
    Stack.removeAll();
    // The toy is not told here; it gets the restored speed with the next move.
    speed = initialSpeed;
    Paused_State = none;
    ResetProcess();
}

bool MechanicsController::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    MechanicsBase* toy = Toy();
    // With HotseatSaveMode set, a toy marked skipHotseat keeps all properties of its controller
    // out of the save. Without a working toy the base rule decides alone.
    if (toy && toy->skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

bool MechanicsController::PostLoad() {
    MechanicsBase* toy = Toy();
    // True only for a toy that is not skipped, the opposite of the case IsPropertySerializable
    // filters out.
    return toy && !toy->skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
}

void MechanicsController::PostPostLoad() {
    MechanicsBase* toy = Toy();
    if (!toy)
        return;
    // Next may have come back with the loaded properties, and asking again starts the move or
    // parks it anew. With nothing parked, processing is kept only while the player runs, as
    // otherwise no clip end would come to switch it off.
    if (Next >= 0)
        OnenterState(Next);
    else if (!toy->PlayerPlaying())
        DisableProcess();
}

// ---- MechanicsController8 -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsController8)

void MechanicsController8::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // This type carries the plain registered name and adds no slots or properties of its own.
    desc.SetupFrom(*MechanicsController::GetDescStatic(), registered, "MechanicsController",
                   &MechanicsController8::Create, false);
    desc.SetMultiSizes(8);
    GLTarget::RegisterTarget(&desc);
}

// ---- MechanicsControllerInterface ---------------------------------------------------------------

GL_IMPLEMENT_TARGET(MechanicsControllerInterface)

void MechanicsControllerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MechanicsControllerInterface",
                   &MechanicsControllerInterface::Create, false);
    static GLObjectPVPMechanicsController p_controller;
    typedef MechanicsControllerInterface C;
    desc.AddProperty<&C::Setcontroller, &C::Getcontroller>("controller", &p_controller, 0);
    // The stack, the speed and the numbered slots are not offered here and stay with the
    // controller.
    desc.AddSlot<&C::OnenterState>("enterState");
    desc.AddSlot<&C::Onrewind>("rewind");
    desc.AddSlot<&C::Onrewind_withBlend>("rewind_withBlend");
    desc.AddSlot<&C::OngotoState>("gotoState");
    desc.AddSlot<&C::OngetAnimationStatus>("getAnimationStatus");
    desc.AddSlot<&C::OnreportState>("reportState");
    desc.AddSlot<&C::OngetClipTime>("getClipTime");
    desc.AddSignal("reportedState", "Qo::s64", C::SignalreportedStateIndex());
    desc.AddSignal("clipTime", "float", C::SignalclipTimeIndex());
    desc.AddSignal("isPlaying", "void", C::SignalisPlayingIndex());
    desc.AddSignal("isStopped", "void", C::SignalisStoppedIndex());
    GLTarget::RegisterTarget(&desc);
}

// Evaluated on each call and not stored, because the controller may initialise after this object
// and start working only then.
MechanicsController* MechanicsControllerInterface::Working() const {
    if (!controller || !GLTarget::IsInstanceOf(controller->desc, Qo::PureString("MechanicsControllerX")))
        return nullptr;
    MechanicsController* c = static_cast<MechanicsController*>(controller);
    return c->IsWorking() ? c : nullptr;
}

void MechanicsControllerInterface::Initialize() {
    // The controller initialises in its own turn; only the class is checked here.
    if (!controller || !GLTarget::IsInstanceOf(controller->desc, Qo::PureString("MechanicsControllerX")))
        log_table.log_(Qo::LogLevel_WARNING, "Mechanics controller interface %n: no working controller",
                       Qo::PureString(id.GetText(), int(id.GetLength())));
}

// Without a working controller the request is dropped silently, here and in the slots below;
// Initialize has already warned about a missing or wrong class.
void MechanicsControllerInterface::OnenterState(const long long& s) {
    if (MechanicsController* c = Working())
        c->OnenterState(s);
}

void MechanicsControllerInterface::Onrewind(const long long& s) {
    if (MechanicsController* c = Working())
        c->Onrewind(s);
}

void MechanicsControllerInterface::Onrewind_withBlend(const long long& s) {
    if (MechanicsController* c = Working())
        c->Onrewind_withBlend(s);
}

void MechanicsControllerInterface::OngotoState(const long long& s) {
    if (MechanicsController* c = Working())
        c->OngotoState(s);
}

void MechanicsControllerInterface::OngetAnimationStatus() {
    // Asks IsMoving() and not the controller's own slot, which would emit on the controller's
    // connections.
    if (MechanicsController* c = Working())
        EmitSignal(c->IsMoving() ? SignalisPlayingIndex() : SignalisStoppedIndex());
}

void MechanicsControllerInterface::OnreportState() {
    if (MechanicsController* c = Working())
        EmitValue(SignalreportedStateIndex(), c->ReportedState());
}

void MechanicsControllerInterface::OngetClipTime() {
    if (MechanicsController* c = Working())
        EmitValue(SignalclipTimeIndex(), c->ClipTime());
}

// ---- registration -------------------------------------------------------------------------------

namespace {

// The order feeds the type indices and the save layout.
const GLTypeRegistrar mechanicsRegistrars[] = {
    GL_TYPE_REGISTRAR(MechanicsBaseBase),
    GL_TYPE_REGISTRAR(MechanicsBase),
    GL_TYPE_REGISTRAR(MechanicsBase8),
    GL_TYPE_REGISTRAR(MechanicsX),
    GL_TYPE_REGISTRAR(Mechanics),
    GL_TYPE_REGISTRAR(GLAnimation),
    GL_TYPE_REGISTRAR(MechanicsControllerBase),
    GL_TYPE_REGISTRAR(MechanicsController),
    GL_TYPE_REGISTRAR(MechanicsController8),
    GL_TYPE_REGISTRAR(MechanicsControllerInterface),
    GL_TYPE_REGISTRAR(ManualAnimationController),
    GL_TYPE_REGISTRAR(Solution),
    GL_TYPE_REGISTRAR(SpecialSolution),
    GL_TYPE_REGISTRAR(SemiAbstractResolver_),
    GL_TYPE_REGISTRAR(AbstractResolver_),
};
GL_REGISTER_TYPES(mechanicsRegistrars);

} // namespace

// Opens the array, which has internal linkage, to other files; the count follows the array when
// entries are added.
const GLTypeRegistrar* GLMechanicsRegistrars(int& count) {
    count = int(sizeof(mechanicsRegistrars) / sizeof(mechanicsRegistrars[0]));
    return mechanicsRegistrars;
}
