/*
 * Turns the controller's per-frame snapshot into signals for the table logic. PostInitialize notes
 * which inputs are connected; CIBProcess then copies the snapshot, stops on a tilt, and runs
 * ProcessSide for left and right and ProcessLaunch for the pull. The two derived interfaces decide
 * when this runs, one switched by itself and one together with a resource owner. Both start from
 * an empty input state when they come on outside a load, and let go of held inputs when they go
 * off. ControlMethod and DEBUG_Stick_Interface read their sources directly, without the snapshot.
 */
#include "ZIvozo/MOK/GLControllerInterface.h"

#include "App/Controller.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"
#include "ZIvozo/MOK/GLTable.h"

// ---- GLControllerInterfaceBase -------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLControllerInterfaceBase)

void GLControllerInterfaceBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLControllerInterfaceBase C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GLControllerInterfaceBase", &C::Create, false);
    static GLBoolPVP p_false(false);
    static GLBoolPVP p_true(true);
    static GLFloatPVP p_zero(0.0f);
    // Has to agree with the value ResetInputState gives LastCounter.
    static GLInt64PVP p_counter(10);
    static GLObjectPVPFloatNumber p_limit;
    static LauncherModePVP p_launcherMode(0);
    const int state = 3;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetLeft, &C::GetLeft>("Left", &p_false, state);
    desc.AddProperty<&C::SetRight, &C::GetRight>("Right", &p_false, state);
    desc.AddProperty<&C::SetLaunch, &C::GetLaunch>("Launch", &p_false, state);
    desc.AddProperty<&C::SetLastLeft, &C::GetLastLeft>("LastLeft", &p_false, state);
    desc.AddProperty<&C::SetLastRight, &C::GetLastRight>("LastRight", &p_false, state);
    desc.AddProperty<&C::SetLastLaunch, &C::GetLastLaunch>("LastLaunch", &p_false, state);
    desc.AddProperty<&C::SetLastLeftPressureValue, &C::GetLastLeftPressureValue>("LastLeftPressureValue",
                                                                                 &p_zero, state);
    desc.AddProperty<&C::SetLastRightPressureValue, &C::GetLastRightPressureValue>("LastRightPressureValue",
                                                                                   &p_zero, state);
    desc.AddProperty<&C::SetLastLaunchPressureValue, &C::GetLastLaunchPressureValue>(
        "LastLaunchPressureValue", &p_zero, state);
    desc.AddProperty<&C::SetLastPos, &C::GetLastPos>("LastPos", &p_zero, state);
    desc.AddProperty<&C::SetLastLastPos, &C::GetLastLastPos>("LastLastPos", &p_zero, state);
    desc.AddProperty<&C::SetLastCounter, &C::GetLastCounter>("LastCounter", &p_counter, state);
    desc.AddProperty<&C::SetautoRelease, &C::GetautoRelease>("autoRelease", &p_true, saved);
    desc.AddProperty<&C::Settiltable, &C::Gettiltable>("tiltable", &p_true, saved);
    desc.AddProperty<&C::SetpressureLimit, &C::GetpressureLimit>("pressureLimit", &p_limit, saved);
    desc.AddProperty<&C::SetskipHotseat, &C::GetskipHotseat>("skipHotseat", &p_true, saved);
    desc.AddProperty<&C::SetLauncherMode, &C::GetLauncherMode>("LauncherMode", &p_launcherMode, saved);
    desc.AddSignal("viewButtonJustPressed", "void", SignalviewButtonJustPressedIndex());
    desc.AddSignal("launchPressed", "void", SignallaunchPressedIndex());
    desc.AddSignal("launchJustPressed", "void", SignallaunchJustPressedIndex());
    desc.AddSignal("launchJustReleased", "void", SignallaunchJustReleasedIndex());
    desc.AddSignal("launchPressureChanged", "float", SignallaunchPressureChangedIndex());
    desc.AddSignal("launchDetected", "void", SignallaunchDetectedIndex());
    desc.AddSignal("rightPressed", "void", SignalrightPressedIndex());
    desc.AddSignal("rightStatus", "bool", SignalrightStatusIndex());
    desc.AddSignal("rightJustPressed", "void", SignalrightJustPressedIndex());
    desc.AddSignal("rightJustReleased", "void", SignalrightJustReleasedIndex());
    desc.AddSignal("leftPressed", "void", SignalleftPressedIndex());
    desc.AddSignal("leftStatus", "bool", SignalleftStatusIndex());
    desc.AddSignal("leftJustPressed", "void", SignalleftJustPressedIndex());
    desc.AddSignal("leftJustReleased", "void", SignalleftJustReleasedIndex());
    desc.AddSignal("leftPressureChanged", "float", SignalleftPressureChangedIndex());
    desc.AddSignal("rightPressureChanged", "float", SignalrightPressureChangedIndex());
    GLTarget::RegisterTarget(&desc);
}

// An unconnected signal yields the shared empty connector, so comparing with it is enough.
bool GLControllerInterfaceBase::HasConnection(int signalIndex) {
    return GetConnection(unsigned(signalIndex)) != GLConnector::GetEmpty();
}

// Null when the engine is not a GLTable or the table has no controller; the cast also gives null
// for a null engine. The result points at the controller's live snapshot, which its Process and
// Reset overwrite.
const GLControllerSnapshot* GLControllerInterfaceBase::GetSnapshot() {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    GLController* controller = table ? table->GetController() : nullptr;
    return controller ? &controller->snapshot : nullptr;
}

void GLControllerInterfaceBase::PostInitialize() {
    // The state is emptied first, then the flags are worked out once. A connection or a
    // pressureLimit added later does not change them, so both must be in place before this runs.
    Reset();
    viewButtonUsed = HasConnection(SignalviewButtonJustPressedIndex());
    // One of these five signals is enough for the launch part, which needs no limit, unlike the
    // sides.
    launchUsed = HasConnection(SignallaunchPressedIndex()) || HasConnection(SignallaunchJustPressedIndex()) ||
                 HasConnection(SignallaunchJustReleasedIndex()) ||
                 HasConnection(SignallaunchDetectedIndex()) ||
                 HasConnection(SignallaunchPressureChangedIndex());
    // leftPressed alone does not make a side: a side needs an edge, its pressure or its
    // status, and a limit.
    leftUsed = (HasConnection(SignalleftJustPressedIndex()) || HasConnection(SignalleftJustReleasedIndex()) ||
                HasConnection(SignalleftPressureChangedIndex()) || HasConnection(SignalleftStatusIndex())) &&
               pressureLimit;
    rightUsed =
        (HasConnection(SignalrightJustPressedIndex()) || HasConnection(SignalrightJustReleasedIndex()) ||
         HasConnection(SignalrightPressureChangedIndex()) || HasConnection(SignalrightStatusIndex())) &&
        pressureLimit;
}

void GLControllerInterfaceBase::ResetInputState() {
    simulating = false;
    Left = Right = Launch = false;
    LastLeft = LastRight = LastLaunch = false;
    // Launch positions are 0 or more, so -1 differs from LastPos whatever it is, and the first
    // launch step after a reset reports its position even when that is 0.
    LastLastPos = -1.0f;
    // Starts inside the window in which ProcessLaunch lets the position rise but not fall.
    LastCounter = 10;
    LastLeftPressureValue = 0.0f;
    LastRightPressureValue = 0.0f;
    LastLaunchPressureValue = 0.0f;
    LastPos = 0.0f;
}

void GLControllerInterfaceBase::Reset() {
    ResetInputState();
}

// A side that was held when the state was saved gets its release signal here, since the button
// need not be held after the load. Clearing m_Loading means the next EnableProcess of an interface
// that is not queued empties the input state again.
bool GLControllerInterfaceBase::PostLoad() {
    m_Loading = false;
    if (autoRelease) {
        if (LastLeft)
            EmitSignal(SignalleftJustReleasedIndex());
        if (LastRight)
            EmitSignal(SignalrightJustReleasedIndex());
    }
    return false;
}

// The property's own flag is checked first. While the engine carries the HotseatSaveMode flag,
// skipHotseat then decides for this object's flagged properties as a group.
bool GLControllerInterfaceBase::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!(property.flags & GLConstants::propertyFlagSerializable))
        return false;
    if (engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return !skipHotseat;
    return true;
}

// Serves both sides: the references are that side's own property fields and the numbers its
// signals. With a limit of 0.3 and pressures of 0.5, 0.5, 0.1 after a rest at 0, the first step
// sends pressed, just pressed and changed, the second pressed alone, and the third just released
// and changed.
void GLControllerInterfaceBase::ProcessSide(float pressure, bool& pressed, bool& lastPressed,
                                            float& lastPressure, int pressedSignal, int justPressedSignal,
                                            int justReleasedSignal, int changedSignal) {
    if (!pressureLimit)
        return;
    // A pressure equal to the limit does not count as pressed. The limit is read anew in each
    // step, so a value from SetArmSensitivity applies from the next one.
    if (pressure > pressureLimit->GetNumber()) {
        EmitSignal(pressedSignal);
        pressed = true;
        if (!lastPressed)
            EmitSignal(justPressedSignal);
    } else {
        pressed = false;
        if (lastPressed)
            EmitSignal(justReleasedSignal);
    }
    // Updated after the edge signals, because they depend on the state of the previous step.
    lastPressed = pressed;
    // An exact comparison: a steady pressure stays quiet, while a change is sent on either side of
    // the limit.
    if (lastPressure != pressure)
        EmitValue(changedSignal, pressure);
    lastPressure = pressure;
}

// Works in three stages: button signals from the snapshot, a pull value from the raw or simulated
// input, and a smoothed position in LastPos. A launch is that position falling to rest after a
// pull has built up.
void GLControllerInterfaceBase::ProcessLaunch(const GLControllerSnapshot& s, float dt) {
    launchDetectPending = false;
    LastLaunch = Launch;
    // launchPressed repeats in each frame with the button down; launchJustPressed also needs the
    // pull to have started in this frame.
    if (s.snapLaunchButton) {
        Launch = true;
        EmitSignal(SignallaunchPressedIndex());
        if (s.pullStarted)
            EmitSignal(SignallaunchJustPressedIndex());
    }
    // Tested apart from the button, since a pull usually ends in a frame where the button is
    // already up.
    if (s.pullEnded) {
        Launch = false;
        EmitSignal(SignallaunchJustReleasedIndex());
    }
    // Stays set after the digital source is gone, so the frames after a release still go through
    // the simulator. A detected launch or ResetInputState clears it.
    if (s.digitalSource)
        simulating = true;
    float v = s.launchValue;
    if (simulating)
        v = simulator.ProcessInput(v, dt);
    // The factor stretches a span of 0.8 above the dead zone to the range 0 to 1: an input 0.4
    // above it gives 0.5. Values outside are clamped.
    float f = (v - launchDeadZone) * 1.25f;
    if (f < 0.0f)
        f = 0.0f;
    else if (f > 1.0f)
        f = 1.0f;
    // A rise refills the counter, and a step without one takes 1 off until it reaches 0.
    if (f > LastLaunchPressureValue)
        LastCounter = risingWindow;
    else
        LastCounter = LastCounter - 1 > 0 ? LastCounter - 1 : 0;
    // While the counter runs, the position can rise but not fall, so a short dip or the first
    // frames of a release do not wear down the pull. From 0, a steady f of 0.6 gives 0.1 and then
    // 1.1 / 6, about 0.183.
    if (LastCounter != 0) {
        if (f > LastPos)
            LastPos = (f + 5.0f * LastPos) / 6.0f;
    } else if (f > 0.0f) {
        // With the window over, the position follows a held pull both up and down, by a sixth of
        // the distance per step.
        LastPos = (f + 5.0f * LastPos) / 6.0f;
    } else {
        // The input is at rest and the window is over, so the position drops to 0 in one step
        // instead of gliding down. It counts as a launch if there was a pull to let go of; an idle
        // launcher stays quiet.
        if (LastPos > 0.0f)
            launchDetectPending = true;
        LastPos = 0.0f;
    }
    LastLaunchPressureValue = f;
    if (LastLastPos != LastPos) {
        // LastPos may be changed by a slot while the signals run. The copy keeps the value that
        // was sent, and the next comparison has to be made with that one.
        const float position = LastPos;
        EmitValue(SignallaunchPressureChangedIndex(), position);
        // Listeners get position 0 before launchDetected. The simulation ends with the launch, and
        // a later digital press switches it on again.
        if (launchDetectPending) {
            EmitSignal(SignallaunchDetectedIndex());
            simulating = false;
        }
        LastLastPos = position;
    }
}

void GLControllerInterfaceBase::CIBProcess(float dt) {
    const GLControllerSnapshot* snapshot = GetSnapshot();
    if (!snapshot)
        return;
    // A copy: a slot may reset the table's controller in the middle of the step.
    const GLControllerSnapshot s = *snapshot;
    // A tilt freezes a tiltable interface as it stands: no release goes out and the Last values
    // stay, so the first step after the tilt is compared with the state before it.
    if (s.tiltFlag && tiltable)
        return;
    // The view button does not depend on IsEnabled, unlike the three parts below.
    if (viewButtonUsed && s.viewButtonPressed)
        EmitSignal(SignalviewButtonJustPressedIndex());
    // IsEnabled is asked again before each part, because a slot called by an earlier part can
    // switch the interface off.
    if (leftUsed && IsEnabled())
        ProcessSide(s.leftPressure, Left, LastLeft, LastLeftPressureValue, SignalleftPressedIndex(),
                    SignalleftJustPressedIndex(), SignalleftJustReleasedIndex(),
                    SignalleftPressureChangedIndex());
    if (rightUsed && IsEnabled())
        ProcessSide(s.rightPressure, Right, LastRight, LastRightPressureValue, SignalrightPressedIndex(),
                    SignalrightJustPressedIndex(), SignalrightJustReleasedIndex(),
                    SignalrightPressureChangedIndex());
    if (launchUsed && IsEnabled())
        ProcessLaunch(s, dt);
}

// Brings listeners back to rest when processing stops. With autoRelease they first get 0 for
// values that were above it and then the releases of held buttons; without it the fields are
// cleared silently.
void GLControllerInterfaceBase::CIBDisableProcess() {
    if (autoRelease) {
        const float zero = 0.0f;
        // The field is zeroed before the signal, so a slot that reads it finds the value being
        // sent.
        if (LastLeftPressureValue > 0.0f) {
            LastLeftPressureValue = 0.0f;
            EmitValue(SignalleftPressureChangedIndex(), zero);
        }
        if (LastRightPressureValue > 0.0f) {
            LastRightPressureValue = 0.0f;
            EmitValue(SignalrightPressureChangedIndex(), zero);
        }
        // Tests the position last sent, not the raw value, since that is what listeners hold. The
        // -1 left by a reset does not pass, as nothing was sent yet.
        if (LastLastPos > 0.0f) {
            LastLaunchPressureValue = 0.0f;
            EmitValue(SignallaunchPressureChangedIndex(), zero);
        }
        if (LastLaunch)
            EmitSignal(SignallaunchJustReleasedIndex());
        if (LastLeft)
            EmitSignal(SignalleftJustReleasedIndex());
        if (LastRight)
            EmitSignal(SignalrightJustReleasedIndex());
    } else {
        LastLaunchPressureValue = 0.0f;
        LastLeftPressureValue = 0.0f;
        LastRightPressureValue = 0.0f;
    }
    // Cleared after the releases above, which still need to know what was held.
    Left = Right = Launch = false;
    LastLeft = LastRight = LastLaunch = false;
}

// ---- GLControllerInterface -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLControllerInterface)

void GLControllerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLControllerInterface C;
    desc.SetupFrom(*GLControllerInterfaceBase::GetDescStatic(), registered, "GLControllerInterface",
                   &C::Create, false);
    static GLBoolPVP p_original(false);
    static GLBoolPVP p_enabled(false);
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>("originalProcessEnabled",
                                                                                   &p_original, 3);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_enabled,
                                                                   GLConstants::propertyFlagSerializable);
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    GLTarget::RegisterTarget(&desc);
}

void GLControllerInterface::EnableProcess() {
    // A live interface keeps its state; one coming on starts clean (unless a load brings it).
    if (!IsQueued() && !m_Loading)
        ResetInputState();
    EnableProcessInternal();
}

// An interface that is not queued returns at once, so disabling it again does not repeat the
// releases. Processing is stopped before the release signals go out.
void GLControllerInterface::DisableProcess() {
    if (!IsQueued())
        return;
    DisableProcessInternal();
    CIBDisableProcess();
}

void GLControllerInterface::Reset() {
    GLControllerInterfaceBase::Reset();
    ResetProcess();
}

// ---- OwnedControllerInterface --------------------------------------------------------------------

GL_IMPLEMENT_TARGET(OwnedControllerInterface)

void OwnedControllerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef OwnedControllerInterface C;
    desc.SetupFrom(*GLControllerInterfaceBase::GetDescStatic(), registered, "OwnedControllerInterface",
                   &C::Create, false);
    static GLBoolPVP p_false(false);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>("originalProcessEnabled",
                                                                                   &p_false, 3);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_false, saved);
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    desc.AddProperty<&C::SetLastProcessEnabled, &C::GetLastProcessEnabled>("LastProcessEnabled", &p_false, 3);
    desc.AddProperty<&C::SetOwner, &C::GetOwner>("Owner", GLResourceOwnerProvider(), saved);
    desc.AddProperty<&C::SetAutoOn, &C::GetAutoOn>("AutoOn", &p_false, saved);
    desc.AddProperty<&C::SetAutoOff, &C::GetAutoOff>("AutoOff", &p_false, saved);
    desc.AddSlot<&C::OnsetOn>("setOn");
    desc.AddSlot<&C::OnsetOff>("setOff");
    desc.AddSlot<&C::Onset>("set");
    GLTarget::RegisterTarget(&desc);
}

// Without an Owner no entry is made, and EnableProcess and Process refuse to work later. With one,
// the owner's list receives a plain pointer to this object, so the object must stay alive as long
// as that entry is used. Each call adds another entry.
void OwnedControllerInterface::PreInitialize() {
    cachedOwner = Owner;
    if (!Owner) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING,
                           "Table logic: controller interface %n has no Owner; it stays inert",
                           Qo::fstring(id.GetText(), id.GetLength()));
        return;
    }
    // An entry without a resource: the owner pauses, continues and switches it.
    GLResourceEntry& entry = Owner->resourceEntries.add();
    entry.resource = nullptr;
    entry.resourceInterface = this;
}

// Follows GLControllerInterface::EnableProcess, with the extra condition that there is an Owner.
void OwnedControllerInterface::EnableProcess() {
    if (!Owner)
        return;
    if (!IsQueued() && !m_Loading)
        ResetInputState();
    EnableProcessInternal();
}

void OwnedControllerInterface::DisableProcess() {
    if (!IsQueued())
        return;
    DisableProcessInternal();
    CIBDisableProcess();
}

void OwnedControllerInterface::Process(float dt) {
    if (Owner)
        CIBProcess(dt);
}

// Leaves the switching to SwitchWithOwner, which gets the owner, the request and the
// LastProcessEnabled field that Pause and Continue also use.
void OwnedControllerInterface::Onset(const bool& on) {
    SwitchWithOwner(Owner, on, LastProcessEnabled);
}

void OwnedControllerInterface::Pause(bool) {
    PauseKeepingWish(LastProcessEnabled);
}

// Feeds the kept wish back through Onset, so continuing does not ask for an interface that was
// meant to be off. The argument is a reference to LastProcessEnabled itself.
void OwnedControllerInterface::Continue() {
    Onset(LastProcessEnabled);
}

// The base reset empties the input state first, so DisableProcess finds nothing held and sends no
// releases. In the other order a reset could fire release signals into the logic.
void OwnedControllerInterface::Reset() {
    GLControllerInterfaceBase::Reset();
    DisableProcess();
    ResetProcess();
}

// ---- ControlMethod ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ControlMethod)

void ControlMethod::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ControlMethod", &ControlMethod::Create, false);
    // Nothing to save; older saves do not know the class.
    desc.versionFrom = 3;
    desc.AddSlot<&ControlMethod::OngetFreeViewControlMethod>("getFreeViewControlMethod");
    desc.AddSignal("Thumbstic_FreeViewControlMethod", "void", SignalThumbstic_FreeViewControlMethodIndex());
    desc.AddSignal("Gyro_FreeViewControlMethod", "void", SignalGyro_FreeViewControlMethodIndex());
    desc.AddSignal("Other_FreeViewControlMethod", "void", SignalOther_FreeViewControlMethodIndex());
    GLTarget::RegisterTarget(&desc);
}

// Replies to the slot with at most one signal; a control method outside the three cases gets no
// reply.
void ControlMethod::OngetFreeViewControlMethod() {
    switch (GLInterface::Get()->GetControlMethod()) {
    case GLInterface::Control_Thumbstick:
        EmitSignal(SignalThumbstic_FreeViewControlMethodIndex());
        break;
    case GLInterface::Control_Gyro:
        EmitSignal(SignalGyro_FreeViewControlMethodIndex());
        break;
    case GLInterface::Control_Other:
        EmitSignal(SignalOther_FreeViewControlMethodIndex());
        break;
    default:
        break;
    }
}

// ---- DEBUG_Stick_Interface ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DEBUG_Stick_Interface)

void DEBUG_Stick_Interface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DEBUG_Stick_Interface",
                   &DEBUG_Stick_Interface::Create, false);
    AddProcessMembers<DEBUG_Stick_Interface>(desc);
    desc.AddSignal("leftThumbStickY", "float", SignalleftThumbStickYIndex());
    desc.AddSignal("leftThumbStickX", "float", SignalleftThumbStickXIndex());
    desc.AddSignal("rightThumbStickY", "float", SignalrightThumbStickYIndex());
    desc.AddSignal("rightThumbStickX", "float", SignalrightThumbStickXIndex());
    GLTarget::RegisterTarget(&desc);
}

// With the last values at 0, a stick that is off centre is reported in the next step with an input
// node, and one at 0 stays quiet.
void DEBUG_Stick_Interface::Reset() {
    lastRightX = lastRightY = lastLeftX = lastLeftY = 0.0f;
    ResetProcess();
}

void DEBUG_Stick_Interface::Process(float) {
    // Without an input node nothing is sent and the last values stay, so a lost controller does
    // not look like sticks returning to 0.
    const Controller::Node* node = controller.firstNode;
    if (!node)
        return;
    // All four values are read before the first signal, so slots that run in between cannot mix
    // two states of the node. The same readings are stored at the end for the next comparison.
    const float rightX = node->x1, rightY = node->y1, leftX = node->x0, leftY = node->y0;
    if (rightX != lastRightX)
        EmitValue(SignalrightThumbStickXIndex(), rightX);
    if (rightY != lastRightY)
        EmitValue(SignalrightThumbStickYIndex(), rightY);
    if (leftX != lastLeftX)
        EmitValue(SignalleftThumbStickXIndex(), leftX);
    if (leftY != lastLeftY)
        EmitValue(SignalleftThumbStickYIndex(), leftY);
    lastRightX = rightX;
    lastRightY = rightY;
    lastLeftX = leftX;
    lastLeftY = leftY;
}

// ---- registration -----------------------------------------------------------------------------------

namespace {

// The order feeds the type indices and the save layout.
const GLTypeRegistrar controllerRegistrars[] = {
    GL_TYPE_REGISTRAR(GLControllerInterfaceBase), GL_TYPE_REGISTRAR(GLControllerInterface),
    GL_TYPE_REGISTRAR(OwnedControllerInterface),  GL_TYPE_REGISTRAR(ControlMethod),
    GL_TYPE_REGISTRAR(DEBUG_Stick_Interface),
};
GL_REGISTER_TYPES(controllerRegistrars);

} // namespace

// Hands out the static array itself, so the caller must not free it. The count is taken from the
// array's size, five at present, and follows when a row is added.
const GLTypeRegistrar* GLControllerRegistrars(int& count) {
    count = int(sizeof(controllerRegistrars) / sizeof(controllerRegistrars[0]));
    return controllerRegistrars;
}

// ---- the table's arm sensitivity ---------------------------------------------------------------------

void GLTable::SetArmSensitivity(float value) {
    for (int i = 0; i < GetObjectCount(); ++i) {
        GLTarget* object = GetObject(unsigned(i));
        // The static_cast below makes no check of its own, so the type test has to come first;
        // null entries are skipped as well.
        if (!object || !GLTarget::IsInstanceOf(object->desc, Qo::PureString("GLControllerInterfaceBase")))
            continue;
        GLControllerInterfaceBase* ci = static_cast<GLControllerInterfaceBase*>(object);
        // PostInitialize settles leftUsed and rightUsed, so call this after it. Interfaces that
        // handle just the launch or the view button keep their limit. The value is written into
        // the FloatNumber that pressureLimit points to, so whatever else refers to that object
        // sees it too.
        if ((ci->leftUsed || ci->rightUsed) && ci->pressureLimit)
            ci->pressureLimit->SetNumber(value);
    }
}
