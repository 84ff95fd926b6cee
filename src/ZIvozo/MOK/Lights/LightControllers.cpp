/*
 * Runs light programs from the table logic on engine light controllers and carries their state
 * through a table save and load. Initialize has to come first: it finds or makes the controller
 * for a lamp or lamp list, and without one an activation ends early. Activation switches the
 * controller on, hands it to the program and notes the object in the registry as the last to start
 * one there. PreSave condenses that note, the enabled flag and the program's progress into a state
 * number, which PostLoad replays as off, hold or restart.
 */
#include "ZIvozo/MOK/Lights/LightControllers.h"

namespace {

// The defaults repeat the header's field initialisers (state 0, autoOff true, priority 7), so
// change both together. The providers are static because the descriptor is handed their addresses.
void AddBaseProperties(GLTargetDesc& desc) {
    typedef GLLightControllerBase C;
    static GLInt64PVP stateProvider(0);
    desc.AddProperty<&C::SetControllerState, &C::GetControllerState>("ControllerState", &stateProvider, 3);
    static GLObjectPVPLampFx prgProvider;
    desc.AddProperty<&C::Setprg, &C::Getprg>("prg", &prgProvider, 0);
    static GLBoolPVP autoOffProvider(true);
    desc.AddProperty<&C::SetautoOff, &C::GetautoOff>("autoOff", &autoOffProvider, 0);
    static GLInt64PVP priorityProvider(7);
    desc.AddProperty<&C::Setpriority, &C::Getpriority>("priority", &priorityProvider, 0);
}

} // namespace

// ---- GLLightControllerBase ----------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLLightControllerBase)

void GLLightControllerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "LightControllerBase",
                   &GLLightControllerBase::Create, false);
    AddBaseProperties(desc);
    // Both slots bind to plain forwarders that call the virtual Onactivate and Onoff, so a
    // subclass's override runs without a slot of its own.
    desc.AddSlot("activate", "void", GLSetter::Make<&GLLightControllerBase::Slotactivate>());
    desc.AddSlot("off", "void", GLSetter::Make<&GLLightControllerBase::Slotoff>());
    GLTarget::RegisterTarget(&desc);
}

AllLightController* GLLightControllerBase::Registry() const {
    LampHost* host = LampHost::Of(engine);
    return host ? host->GetAllLightController() : nullptr;
}

void GLLightControllerBase::Initialize() {
    m_Controller = nullptr;
}

// Reads the engine controller, not this object: objects sharing one controller all report 1 once
// any of them has switched it on.
int GLLightControllerBase::GetState() {
    return m_Controller && m_Controller->enabled ? 1 : 0;
}

void GLLightControllerBase::Onactivate() {
    // Without a program nothing starts and the last-program map keeps its entry.
    if (!m_Controller || !m_prg)
        return;
    // For a controller that is already on this changes nothing, and Apply below simply starts the
    // program again.
    AllLightController::SwitchOn(m_Controller, true);
    m_prg->Apply(m_Controller, Hold());
    // Replaces the entry of another object on the same controller; if that one is saved while this
    // entry stands, it gets stateNotLast.
    if (AllLightController* all = Registry())
        all->SetLastFx(m_Controller, this);
}

void GLLightControllerBase::Onoff() {
    // The flash records stay; the next activation sets them up again.
    AllLightController::SwitchOn(m_Controller, false);
}

// Unlike Onactivate this holds the lamps without running the program from its start, works without
// a program and leaves the last-program entry alone.
void GLLightControllerBase::TurnOn() {
    if (!m_Controller)
        return;
    AllLightController::SwitchOn(m_Controller, true);
    if (m_prg)
        m_prg->TurnOn(m_Controller);
}

void GLLightControllerBase::PreSave() {
    AllLightController* all = Registry();
    if (!m_Controller || !all) {
        m_ControllerState = stateIdle;
        return;
    }
    // Ownership is tested first because the enabled flag and the lamps belong to the shared
    // controller and may show another object's program. With autoOff set and lamps still
    // controlled, priority 9 gives stateRunning at once; priority 8 falls to the last test, where
    // an unfinished program gives stateRunning and a finished or absent one stateHolding.
    if (all->GetLastFx(m_Controller) != this)
        m_ControllerState = stateNotLast;
    else if (!m_Controller->enabled || !m_Controller->hasControlledLights())
        m_ControllerState = stateIdle;
    else if (m_autoOff && Priority() > 8)
        m_ControllerState = stateRunning;
    else
        m_ControllerState = !m_prg || m_prg->IsFinished(m_Controller) ? stateHolding : stateRunning;
}

// The state number holds no progress, so a program saved halfway starts over from its beginning.
bool GLLightControllerBase::PostLoad() {
    switch (m_ControllerState) {
    case stateIdle:
        Onoff();
        break;
    case stateHolding:
        TurnOn();
        break;
    case stateRunning:
        Onactivate();
        break;
    case stateNotLast: {
        AllLightController* all = Registry();
        // Another object may be restoring the shared controller, so it is switched off here only
        // while the registry still names this object.
        if (m_Controller && all && all->GetLastFx(m_Controller) == this)
            Onoff();
        break;
    }
    default:
        break;
    }
    return false;
}

// ---- SingleLightController ----------------------------------------------------------------

GL_IMPLEMENT_TARGET(SingleLightController)

void SingleLightController::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLLightControllerBase::GetDescStatic(), registered, "SingleLightController",
                   &SingleLightController::Create, false);
    static GLObjectPVPGLLight lampProvider;
    desc.AddProperty<&SingleLightController::Setlamp, &SingleLightController::Getlamp>("lamp", &lampProvider,
                                                                                       0);
    GLTarget::RegisterTarget(&desc);
}

// The empty name asks the factory for the shared controller of this lamp and priority. Without a
// lamp m_Controller stays null and activation does nothing.
void SingleLightController::Initialize() {
    GLLightControllerBase::Initialize();
    if (m_lamp)
        m_Controller = GetController(this, m_lamp, Priority(), GLStr());
}

// ---- GLLightController --------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLLightController)

void GLLightController::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLLightControllerBase::GetDescStatic(), registered, "LightController",
                   &GLLightController::Create, false);
    static GLObjectPVPLampListBase listProvider;
    desc.AddProperty<&GLLightController::Setlamplist, &GLLightController::Getlamplist>("lamplist",
                                                                                       &listProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

void GLLightController::Initialize() {
    GLLightControllerBase::Initialize();
    // Rebuilt on every run: a lamp handler initialises its change controller before the
    // engine reaches it.
    m_Lamps.removeAll();
    if (!m_lamplist)
        return;
    // Lamps without an engine lamp are skipped and the rest close up: if the second of three has
    // none, the third ends up at index 1.
    for (int i = 0; i < m_lamplist->GetLampNum(); ++i) {
        GLLight* light = m_lamplist->GetLamp(unsigned(i));
        if (Light1* lamp = light ? light->GetLamp() : nullptr)
            m_Lamps.add(lamp);
    }
    const int priority = Priority();
    if (SimpleLightController* shared = m_lamplist->GetController(priority)) {
        m_Controller = shared;
        return;
    }
    AllLightController* all = Registry();
    if (!all)
        return;
    auto* controller = new SimpleLightController;
    // Starts enabled so that the SwitchOn to false below is a real change; the same value would be
    // ignored.
    controller->priority = 0;
    controller->enabled = true;
    // Filed under the real priority while the controller's own field is still 0. The next
    // Initialize on this list with that priority finds it above and makes no second one.
    m_lamplist->InsertController(priority, controller);
    all->AddProcessable(controller);
    for (Light1* lamp : m_Lamps) {
        lamp->setDirty();
        controller->lights.add(lamp);
    }
    AllLightController::SetPriority(controller, priority);
    controller->initialize();
    AllLightController::SwitchOn(controller, false);
    // Ownership passes to the registry here, so a return added between the allocation and this
    // call would leave the controller without an owner.
    all->AddController(controller);
    m_Controller = controller;
}

// ---- ProcessableLightControllerForBetterFXs -----------------------------------------------

GL_IMPLEMENT_TARGET(ProcessableLightControllerForBetterFXs)

void ProcessableLightControllerForBetterFXs::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ProcessableLightControllerForBetterFXs C;
    desc.SetupFrom(*GLLightController::GetDescStatic(), registered, "ProcessableLightControllerForBetterFXs",
                   &C::Create, false);
    static GLBoolPVP originalProvider(false);
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>("originalProcessEnabled",
                                                                                   &originalProvider, 3);
    static GLBoolPVP enabledProvider(false);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &enabledProvider, 2);
    desc.AddSlot("enableProcess", "void", GLSetter::Make<&C::OnenableProcess>());
    desc.AddSlot("disableProcess", "void", GLSetter::Make<&C::OndisableProcess>());
    desc.AddSignal("fxFinished", "void", C::SignalfxFinishedIndex());
    GLTarget::RegisterTarget(&desc);
}

void ProcessableLightControllerForBetterFXs::Initialize() {
    GLLightController::Initialize();
    // Initialize can run more than once on an object, but it joins the process queue a single
    // time.
    if (!m_Registered) {
        m_Registered = true;
        RegisterProcessable();
    }
}

void ProcessableLightControllerForBetterFXs::Onactivate() {
    // Repeats the base's test because the base returns without telling. Processing enabled with no
    // program started could report fxFinished for nothing.
    if (!m_Controller || !m_prg)
        return;
    GLLightController::Onactivate();
    EnableProcess();
}

void ProcessableLightControllerForBetterFXs::Onoff() {
    if (!m_Controller)
        return;
    GLLightController::Onoff();
    DisableProcess();
}

void ProcessableLightControllerForBetterFXs::Process(float) {
    if (!m_Controller) {
        DisableProcess();
        return;
    }
    if (m_Controller->hasControlledLights())
        return;
    // Off comes before the signal: in the other order, a receiver that activates this object again
    // from within the signal would have its new run switched off.
    Onoff();
    EmitSignal(SignalfxFinishedIndex());
}
