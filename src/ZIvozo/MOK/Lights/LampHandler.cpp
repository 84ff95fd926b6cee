/*
 * Keeps one state and one controller per lamp of a list and turns table commands into state
 * changes. PreInitialize creates the optional change controller, Initialize then sets it up and
 * fills the per-lamp arrays, which share the lamp index. The slots pass through Guard to SetState,
 * which applies the program for the state, and a lamp that changed leads to OnchangeFx. m_Stack
 * holds the remembered states: Pause fills it before releasing the lamps, SetState writes to it
 * while the owner is paused, and Continue applies it.
 */
#include "ZIvozo/MOK/Lights/LampHandler.h"

#include "Qo/Format.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

namespace {

// The change controller's id and key: the handler's id and this suffix.
constexpr const char* changePattern = "%n -- change";
// Counts the characters that the pattern adds to the id: a space, two dashes, a space and six
// letters make 10. It has to change with the pattern, because the length check in PreInitialize
// relies on it.
constexpr int changeSuffixLength = 10;
// Size of the fixed text buffer. With the suffix of 10, the longest id that passes the check is
// 2038 units.
constexpr int changeIdUnits = 2048;

// Keeps the low 32 bits of a slot argument: 4294967297 (2^32 + 1) becomes 1, and -1 stays -1.
// Range checks come later, in SetState or SetLevel.
int Low32(const long long& n) {
    return int(uint32_t(uint64_t(n)));
}

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

} // namespace

GL_IMPLEMENT_TARGET(LampHandler)

void LampHandler::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef LampHandler C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "LampHandler", &C::Create, false);
    desc.AddInterface<GLResource>("GLResource", &C::GLResourceInterfaceCastFunction);
    // The providers are function-local statics, so the addresses handed to the descriptor stay
    // valid after this call returns.
    static GLBoolPVP originalProvider(false);
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>("originalProcessEnabled",
                                                                                   &originalProvider, 3);
    static GLBoolPVP enabledProvider(false);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &enabledProvider, 2);
    static GLIntArrayPVP storedProvider;
    desc.AddProperty<&C::SetStoredStates, &C::GetStoredStates>("StoredStates", &storedProvider, 3);
    static GLIntArrayPVP stackProvider;
    desc.AddProperty<&C::SetStack, &C::GetStack>("Stack", &stackProvider, 3);
    desc.AddProperty<&C::SetPauserOwner, &C::GetPauserOwnerRef>("PauserOwner", GLResourceOwnerProvider(), 0);
    static GLObjectPVPLampListBase lampsProvider;
    desc.AddProperty<&C::Setlamps, &C::Getlamps>("lamps", &lampsProvider, 0);
    static GLObjectPVPLampFx onProvider, offProvider, blinkProvider, changeProvider;
    desc.AddProperty<&C::SetOnFx, &C::GetOnFx>("OnFx", &onProvider, 0);
    desc.AddProperty<&C::SetOffFx, &C::GetOffFx>("OffFx", &offProvider, 0);
    desc.AddProperty<&C::SetBlinkFx, &C::GetBlinkFx>("BlinkFx", &blinkProvider, 0);
    desc.AddProperty<&C::SetChangeFx, &C::GetChangeFx>("ChangeFx", &changeProvider, 0);
    // The values given to the bool and priority providers match the member initialisers in the
    // class, here true for autoOff and 7 for the priority. Change both sides together.
    static GLBoolPVP autoOffProvider(true);
    desc.AddProperty<&C::SetautoOff, &C::GetautoOff>("autoOff", &autoOffProvider, 0);
    static GLInt64PVP priorityProvider(7);
    desc.AddProperty<&C::Setpriority, &C::Getpriority>("priority", &priorityProvider, 0);
    static GLBoolPVP ignoreProvider(false);
    desc.AddProperty<&C::SetignoreWhenOwnerPaused, &C::GetignoreWhenOwnerPaused>("ignoreWhenOwnerPaused",
                                                                                 &ignoreProvider, 0);
    desc.AddSlot("enableProcess", "void", GLSetter::Make<&C::OnenableProcess>());
    desc.AddSlot("disableProcess", "void", GLSetter::Make<&C::OndisableProcess>());
    desc.AddSlot("pop1", "void", GLSetter::Make<&C::Onpop1>());
    desc.AddSlot("push1", "void", GLSetter::Make<&C::Onpush1>());
    desc.AddSlot<&C::OnsetLevel>("setLevel");
    desc.AddSlot<&C::Onon>("on");
    desc.AddSlot<&C::OnonlyOn>("onlyOn");
    desc.AddSlot<&C::Onoff>("off");
    desc.AddSlot<&C::Onblink>("blink");
    desc.AddSlot<&C::Onrelease>("release");
    desc.AddSlot("allOff", "void", GLSetter::Make<&C::OnallOff>());
    desc.AddSlot("allOn", "void", GLSetter::Make<&C::OnallOn>());
    desc.AddSlot("allBlink", "void", GLSetter::Make<&C::OnallBlink>());
    desc.AddSlot("changeFx", "void", GLSetter::Make<&C::OnchangeFx>());
    desc.AddSlot("releaseAllController", "void", GLSetter::Make<&C::OnreleaseAllController>());
    GLTarget::RegisterTarget(&desc);
}

// ---- life cycle -----------------------------------------------------------------------------

void LampHandler::PreInitialize() {
    postPostLoadOrder = 42;
    // An entry without resource: the owner's pause and continue reach the handler.
    if (m_PauserOwner) {
        GLResourceEntry& entry = m_PauserOwner->resourceEntries.add();
        entry.resource = nullptr;
        entry.resourceInterface = this;
    }
    // Cleared before the early returns below, so a handler without a change controller holds null,
    // which Initialize, OnchangeFx and ReleaseAllController test for.
    m_Change = nullptr;
    if (!m_ChangeFx || !engine)
        return;
    if (id.GetLength() + changeSuffixLength > changeIdUnits) {
        // The id has at least 2039 units on this path, so taking its first 40 stays inside the
        // text and keeps the log line short.
        log_table.log_(Qo::LogLevel_ERROR, "lamp handler %n: the id is too long for a change controller",
                       Qo::PureString(id.GetText(), 40));
        return;
    }
    Qo::EmbeddedString<changeIdUnits> text;
    text.format(Qo::PureString(changePattern), Text(id));
    const GLStr changeId = engine->Allocate(text.getText(), unsigned(text.getLength()));
    GLTarget* object = engine->AddObject(GLStr::Ref("LightController"), changeId, changeId, false);
    // The cast is made only for an object of the right type. Otherwise m_Change stays null and the
    // handler works without a change effect.
    if (object && GLTarget::IsInstanceOf(object->desc, Qo::PureString("LightController")))
        m_Change = static_cast<GLLightController*>(object);
    else
        log_table.log_(Qo::LogLevel_ERROR, "lamp handler %n: no change controller", Text(id));
}

void LampHandler::Initialize() {
    // The table is indexed by state number, so the order has to match the enum. SetState reads
    // this copy, so a program assigned to OnFx, OffFx or BlinkFx later has no effect until
    // Initialize runs again.
    m_Programs[stateOff] = m_OffFx;
    m_Programs[stateOn] = m_OnFx;
    m_Programs[stateBlink] = m_BlinkFx;
    // The array holds borrowed pointers: the controllers belong to AllLightController, so emptying
    // it deletes nothing.
    m_Controllers.removeAll();
    m_States.removeAll();
    const int priority = Priority();
    // Without a list the body does not run and the handler has no lamps. A LampList flattens
    // itself on the GetLampNum call, so it need not have been initialized before this handler.
    for (int i = 0; m_lamps && i < m_lamps->GetLampNum(); ++i) {
        // A name of its own: the handler's controllers are never shared with others.
        m_Controllers.add(
            SingleLightController::GetController(this, m_lamps->GetLamp(unsigned(i)), priority, id));
        // A slot is added even where GetController returned null, so index i means the same lamp
        // in m_Controllers and m_States.
        m_States.add(released);
        m_Stack.add(released);
    }
    if (m_Change) {
        // Program, priority and lamp list are set before Initialize is called on the change
        // controller, so it starts with its full setup.
        m_Change->Setprg(m_ChangeFx);
        m_Change->Setpriority(changePriority);
        m_Change->Setlamplist(m_lamps);
        m_Change->Initialize();
    }
}

void LampHandler::Reset() {
    ReleaseAllController();
    ResetProcess();
}

void LampHandler::PreSave() {
    m_StoredStates.removeAll();
    for (int state : m_States)
        m_StoredStates.add(state);
}

// Force skips both the paused-owner branch and the same-state shortcut of SetState, so a program
// is applied again even if the state number already matches. No change effect runs, because
// SetState itself does not call OnchangeFx.
void LampHandler::Restore(const Qo::DynamicArray<int>& states) {
    // Entries past the lamps are refused by SetState.
    for (int i = 0; i < states.count; ++i)
        SetState(i, states[i], true);
}

bool LampHandler::PostLoad() {
    // Without an owner nothing is restored here and PostPostLoad does the work; with an owner the
    // states are applied at once.
    if (!m_PauserOwner)
        return true;
    Restore(m_StoredStates);
    return false;
}

void LampHandler::PostPostLoad() {
    Restore(m_StoredStates);
}

// ---- the game mode --------------------------------------------------------------------------

bool LampHandler::OwnerRuns() {
    return !m_PauserOwner || m_PauserOwner->IsRunning();
}

bool LampHandler::Guard() {
    // While the owner is paused a command meets one of two ends: with ignoreWhenOwnerPaused set it
    // is dropped here, otherwise it passes and SetState writes it to m_Stack.
    return !m_ignoreWhenOwnerPaused || OwnerRuns();
}

void LampHandler::EnableProcess() {
    if (OwnerRuns())
        EnableProcessInternal();
}

void LampHandler::Pause(bool) {
    // The push has to come first, because ReleaseAllController overwrites m_States with released
    // and the push would then remember nothing else.
    Onpush1();
    ReleaseAllController();
    ResetProcess();
}

void LampHandler::Continue() {
    Onpop1();
}

void LampHandler::Deallocate(GLResource* resource) {
    // Unlike Pause, this pushes nothing, so m_Stack keeps what it held before.
    GLResourceInterfaceBase::Deallocate(resource);
    ReleaseAllController();
}

// ---- states ---------------------------------------------------------------------------------

void LampHandler::GrowStack() {
    // SetStack can install an array of any length, so it is padded before being indexed by lamp.
    // With 3 entries for 5 lamps, two released entries are added; surplus entries are not trimmed.
    while (m_Stack.count < m_States.count)
        m_Stack.add(released);
}

bool LampHandler::SetState(int lamp, int state, bool force) {
    if (lamp < 0 || lamp >= m_States.count)
        return false;
    // Saved data may carry anything: only the four states are taken.
    if (state < released || state > stateBlink)
        return false;
    // The command is only remembered: m_States and the controller stay untouched until Onpop1
    // applies m_Stack. Returning false keeps the caller from running the change effect.
    if (!force && m_PauserOwner && m_PauserOwner->IsPaused()) {
        GrowStack();
        m_Stack[lamp] = state;
        return false;
    }
    // Without this shortcut a repeated blink command would apply the blink program again and
    // trigger the change effect.
    if (!force && state == m_States[lamp])
        return false;
    SimpleLightController* controller = m_Controllers[lamp];
    // Releasing returns false even when the lamp was lit before, so it never triggers the change
    // effect.
    if (state == released) {
        AllLightController::SwitchOn(controller, false);
        m_States[lamp] = released;
        return false;
    }
    AllLightController::SwitchOn(controller, true);
    // Hold() is true when autoOff is false or the priority is below 9: the defaults true and 7
    // give true, while autoOff with priority 10 gives false. A state without a program leaves the
    // controller switched off but is still recorded and reported as a change.
    if (LampFx* program = m_Programs[state])
        program->Apply(controller, Hold());
    else
        AllLightController::SwitchOn(controller, false);
    m_States[lamp] = state;
    return true;
}

// Stops the change controller and releases the lamps without touching m_Stack, which is what
// allows Pause to push first and Continue to bring the states back.
void LampHandler::ReleaseAllController() {
    if (m_Change)
        m_Change->Onoff();
    for (int i = 0; i < m_States.count; ++i)
        m_States[i] = released;
    for (SimpleLightController* controller : m_Controllers)
        AllLightController::SwitchOn(controller, false);
}

// ---- slots ----------------------------------------------------------------------------------

void LampHandler::Onon(const long long& n) {
    if (Guard() && SetState(Low32(n), stateOn, false))
        OnchangeFx();
}

void LampHandler::Onoff(const long long& n) {
    if (Guard() && SetState(Low32(n), stateOff, false))
        OnchangeFx();
}

void LampHandler::Onblink(const long long& n) {
    if (Guard() && SetState(Low32(n), stateBlink, false))
        OnchangeFx();
}

void LampHandler::Onrelease(const long long& n) {
    if (Guard())
        SetState(Low32(n), released, false);
}

// Shows a level as a bar: with 5 lamps, k = 3 turns lamps 0 to 2 on and lamps 3 and 4 off. Values
// beyond the ends are clamped, so 9 acts as 5 and -2 as 0.
void LampHandler::SetLevel(int k) {
    if (!Guard())
        return;
    const int count = m_States.count;
    if (k > count)
        k = count;
    if (k < 0)
        k = 0;
    // The |= operator does not short-circuit, so SetState runs for the remaining lamps after the
    // first change. The flag then triggers one change effect for the whole command.
    bool changed = false;
    for (int i = 0; i < k; ++i)
        changed |= SetState(i, stateOn, false);
    for (int i = k; i < count; ++i)
        changed |= SetState(i, stateOff, false);
    if (changed)
        OnchangeFx();
}

void LampHandler::OnsetLevel(const long long& n) {
    SetLevel(Low32(n));
}

void LampHandler::OnallOff() {
    if (Guard())
        SetLevel(0);
}

void LampHandler::OnallOn() {
    if (Guard())
        SetLevel(m_States.count);
}

void LampHandler::OnallBlink() {
    if (!Guard())
        return;
    // Going through Onblink activates the change effect once per changed lamp, whereas SetLevel
    // activates it once per command.
    for (int i = 0; i < m_States.count; ++i)
        Onblink(i);
}

void LampHandler::OnonlyOn(const long long& n) {
    if (!Guard())
        return;
    // Everything goes off first, so a lamp n that was already on is switched again and counts as a
    // change. An n outside the list leaves all lamps off.
    OnallOff();
    Onon(n);
}

void LampHandler::OnchangeFx() {
    if (Guard() && m_Change)
        m_Change->Onactivate();
}

void LampHandler::Onpush1() {
    if (!Guard())
        return;
    // This is a single snapshot and not a growing stack: a second push replaces the first.
    m_Stack.removeAll();
    for (int state : m_States)
        m_Stack.add(state);
}

void LampHandler::Onpop1() {
    if (!Guard() || m_Stack.count == 0)
        return;
    // The snapshot is not removed, so another pop applies the same states again. An empty snapshot
    // has already returned above and leaves the lamps alone.
    GrowStack();
    for (int i = 0; i < m_States.count; ++i)
        SetState(i, m_Stack[i], true);
}

void LampHandler::OnreleaseAllController() {
    // When the engine reports version 2 or lower, the release ignores the guard and keeps the
    // remembered states, so a later pop can light the lamps again. Otherwise, also without an
    // engine, the guard applies and m_Stack is cleared too.
    if (engine && engine->GetDiridVersion() <= 2) {
        ReleaseAllController();
        return;
    }
    if (!Guard())
        return;
    ReleaseAllController();
    for (int i = 0; i < m_Stack.count; ++i)
        m_Stack[i] = released;
}

// ---- the same handler under other type names -------------------------------------------------

#define LAMP_HANDLER_ALIAS(Class)                                                                            \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        desc.SetupFrom(*LampHandler::GetDescStatic(), registered, #Class, &Class::Create, false);            \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }
// An alias registers its own name and Create function on top of LampHandler's descriptor, while
// the behaviour comes from the base class.
LAMP_HANDLER_ALIAS(LampHandlerX1)
LAMP_HANDLER_ALIAS(LampHandlerX2)
LAMP_HANDLER_ALIAS(LampHandlerX4)
LAMP_HANDLER_ALIAS(LampHandlerX8)
#undef LAMP_HANDLER_ALIAS
