/*
 * Decides what the table's view shows. InitializeCameras places the cameras by index, Select
 * records a chosen index, and UpdateCamera turns the current state into a camera call on the host
 * table. ProcessBallMoving compares ball counts and moves CameraMode between 0, one followed ball,
 * and 1, multiball, after a delay timed by changeTimer. A camera interface can take the view
 * through ActiveCamera_ until UpdateCamera or EnableChange lets it go. The chosen indices are also
 * kept in the "camera" settings, which Initialize has to open before Reset reads them back.
 */
#include "ZIvozo/MOK/Cameras.h"

#include "App/Controller.h"
#include "Physics/Ball.h"
#include "Qo/Format.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/Settings.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "ZIvozo/MOK/GLTable.h"

#include <cstring>

namespace {

Qo::PureString Pure(const GLStr& s) {
    return Qo::PureString(s.GetText() ? s.GetText() : "", s.GetLength());
}

void Warn(const GLTarget& object, const char* what) {
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: %n: %n",
                       Qo::fstring(object.id.GetText(), object.id.GetLength()),
                       Qo::fstring(what, int(std::strlen(what))));
}

GLTable* HostOf(const GLTarget& object) {
    return dynamic_cast<GLTable*>(object.engine);
}

// A multiplayer flag of -1 marks split screen; with no host table the answer is false.
bool SplitScreen(GLEngine* engine) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    return host && host->GetMultiplayerFlag() == -1;
}

void FixedView(GLEngine* engine, const GLStr& node, bool immediately) {
    if (GLTable* host = dynamic_cast<GLTable*>(engine))
        host->SetFixedCameraMode(Pure(node), immediately);
}

} // namespace

// Null when there is no host or its cameraManager service is of another type; the interfaces below
// test for that and can move the view without a manager.
CameraManager* CameraManagerOf(GLEngine* engine) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    return host ? dynamic_cast<CameraManager*>(host->GetServices().cameraManager) : nullptr;
}

// ---- GLCamera ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLCamera)

void GLCamera::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Registered as "Camera", the name InitializeCameras looks the objects up by; changing one
    // without the other would leave the manager without cameras.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Camera", &GLCamera::Create, false);
    static GLStringPVP p_cameraName("camera");
    static GLGeometryPVPTable p_node("");
    static GLBoolPVP p_MultiballCamera(false);
    static GLInt64PVP p_index(GLConstants::invalidS64);
    desc.AddProperty<&GLCamera::SetcameraName, &GLCamera::GetcameraName>("cameraName", &p_cameraName, 0);
    desc.AddProperty<&GLCamera::SetcenterDummy, &GLCamera::GetcenterDummy>("centerDummy", &p_node, 0);
    desc.AddProperty<&GLCamera::SetbottomLimitDummy, &GLCamera::GetbottomLimitDummy>("bottomLimitDummy",
                                                                                     &p_node, 0);
    desc.AddProperty<&GLCamera::SettopLimitDummy, &GLCamera::GettopLimitDummy>("topLimitDummy", &p_node, 0);
    desc.AddProperty<&GLCamera::SetbottomCamera, &GLCamera::GetbottomCamera>("bottomCamera", &p_node, 0);
    desc.AddProperty<&GLCamera::SettopCamera, &GLCamera::GettopCamera>("topCamera", &p_node, 0);
    desc.AddProperty<&GLCamera::SetMultiballCamera, &GLCamera::GetMultiballCamera>("MultiballCamera",
                                                                                   &p_MultiballCamera, 0);
    desc.AddProperty<&GLCamera::Setindex, &GLCamera::Getindex>("index", &p_index, 0);
    desc.AddSlot<&GLCamera::Onactivate>("activate");
    GLTarget::RegisterTarget(&desc);
}

GLCamera::~GLCamera() {
    cameraName.Clear();
    centerDummy.Clear();
    bottomLimitDummy.Clear();
    topLimitDummy.Clear();
    bottomCamera.Clear();
    topCamera.Clear();
}

void GLCamera::Initialize() {
    GLInterface::Get()->RegisterString(Pure(cameraName));
}

// ---- BallTrackingCamera ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallTrackingCamera)

void BallTrackingCamera::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLCamera::GetDescStatic(), registered, "BallTrackingCamera", &BallTrackingCamera::Create,
                   false);
    desc.AddSlot<&BallTrackingCamera::OngetMultiballCamera>("getMultiballCamera");
    desc.AddSignal("multiBallCamera", "void", SignalmultiBallCameraIndex());
    desc.AddSignal("singleBallCamera", "void", SignalsingleBallCameraIndex());
    GLTarget::RegisterTarget(&desc);
}

void BallTrackingCamera::Initialize() {
    GLCamera::Initialize();
    multiBallAsked = false;
}

void BallTrackingCamera::OnactivateCamera() {
    // Going through uint64_t keeps the narrowing defined for negative values: -1 becomes
    // 4294967295, an index at which CameraAt returns null. The manager pointer is filled in by
    // InitializeCameras.
    if (manager)
        manager->Select(unsigned(uint64_t(index)));
}

void BallTrackingCamera::OngetMultiballCamera() {
    multiBallAsked = true;
    EmitSignal(MultiballCamera ? SignalmultiBallCameraIndex() : SignalsingleBallCameraIndex());
}

// ---- CameraInterface ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CameraInterface)

void CameraInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "CameraInterface", &CameraInterface::Create,
                   false);
    // The default blocks changes: IsCameraChangeDisabled answers true while an interface with this
    // mode holds the view.
    static GLCameraDisableModePVP p_disableChange(GLCameraDisableMode_True);
    static GLBoolPVP p_VR(false);
    desc.AddProperty<&CameraInterface::SetdisableChange, &CameraInterface::GetdisableChange>(
        "disableChange", &p_disableChange, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&CameraInterface::SetVRMiniplayfieldCam, &CameraInterface::GetVRMiniplayfieldCam>(
        "VRMiniplayfieldCam", &p_VR, 0);
    desc.AddSignal("activated", "void", SignalactivatedIndex());
    desc.AddSignal("notAllowed", "void", SignalnotAllowedIndex());
    desc.AddSignal("deactivated", "void", SignaldeactivatedIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- CameraManager -----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CameraManager)

void CameraManager::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "CameraManager", &CameraManager::Create, false);
    static GLObjectPVPCameraInterface p_ActiveCamera;
    static GLInt64PVP p_Actual(0);
    static GLInt64PVP p_CameraMode(0);
    static GLBoolPVP p_EnableFreeCam(false);
    // Delay between the ball count asking for another mode and the switch; p_threshold below is
    // how long the view button must be held for the free view.
    static GLFloatPVP p_changeTimeout(1.0f);
    static GLGeometryPVPTable p_fixed("Camera_01");
    static GLFloatPVP p_threshold(0.3f);
    static GLObjectPVPDMInterfaceBase p_camDMI;
    typedef CameraManager C;
    desc.AddProperty<&C::SetActiveCamera, &C::GetActiveCamera>("ActiveCamera", &p_ActiveCamera, 3);
    desc.AddProperty<&C::SetActual, &C::GetActual>("Actual", &p_Actual, 3);
    desc.AddProperty<&C::SetCameraMode, &C::GetCameraMode>("CameraMode", &p_CameraMode, 3);
    desc.AddProperty<&C::SetEnableFreeCam, &C::GetEnableFreeCam>("EnableFreeCam", &p_EnableFreeCam, 3);
    desc.AddProperty<&C::SetchangeTimeout, &C::GetchangeTimeout>("changeTimeout", &p_changeTimeout, 2);
    desc.AddProperty<&C::SetFixedCamera, &C::GetFixedCamera>("FixedCamera", &p_fixed, 2);
    desc.AddProperty<&C::SetSplitScreenFixedCamera, &C::GetSplitScreenFixedCamera>("SplitScreenFixedCamera",
                                                                                   &p_fixed, 2);
    desc.AddProperty<&C::Setps3_specialView_Threshold, &C::Getps3_specialView_Threshold>(
        "ps3_specialView_Threshold", &p_threshold, 2);
    desc.AddProperty<&C::SetcamDMI, &C::GetcamDMI>("camDMI", &p_camDMI, 2);
    desc.AddSlot<&C::OnEnableFreeCam>("EnableFreeCam");
    desc.AddSlot<&C::OngetSplitScreenMode>("getSplitScreenMode");
    desc.AddSlot<&C::OnforceSetMulticam>("forceSetMulticam");
    desc.AddSignal("splitScreenMode", "bool", SignalsplitScreenModeIndex());
    desc.AddSignal("selected", "GLUcs2", SignalselectedIndex());
    desc.AddSignal("default", "Qo::s64", SignaldefaultIndex());
    desc.AddSignal("disabled", "void", SignaldisabledIndex());
    desc.AddSignal("enabled", "void", SignalenabledIndex());
    desc.AddSignal("cameraJustPressed", "void", SignalcameraJustPressedIndex());
    desc.AddSignal("ps3_specialViewPressed", "void", Signalps3_specialViewPressedIndex());
    desc.AddSignal("ps3_specialViewActivated", "void", Signalps3_specialViewActivatedIndex());
    desc.AddSignal("ps3_specialViewDeactivated", "void", Signalps3_specialViewDeactivatedIndex());
    desc.AddSignal("changeNotAllowed", "void", SignalchangeNotAllowedIndex());
    desc.AddSignal("laying", "void", SignallayingIndex());
    desc.AddSignal("standing", "void", SignalstandingIndex());
    GLTarget::RegisterTarget(&desc);
}

CameraManager::CameraManager() : Actual(GetDefaultCamera()), landscape(true) {}

CameraManager::~CameraManager() {
    FixedCamera.Clear();
    SplitScreenFixedCamera.Clear();
}

GLTable* CameraManager::Host() const {
    return HostOf(*this);
}

bool CameraManager::IsSplitScreen() const {
    return SplitScreen(engine);
}

// Codes 0 and 2 count as landscape, which ReportOrientation announces as laying; other codes count
// as standing.
bool CameraManager::IsLandscape() {
    const int code = controller.firstOrientation();
    return code == 0 || code == 2;
}

bool CameraManager::ViewHeld() {
    const Controller::Node* node = controller.firstNode;
    return node && node->viewHeld != 0;
}

// Null for a negative index, one past the end, and a gap left by InitializeCameras, so callers
// test the result.
GLCamera* CameraManager::CameraAt(long long index) const {
    return index >= 0 && index < cameras.count ? cameras[int(index)] : nullptr;
}

// An alarmed timer no longer counts as running, which lets RequestMode set it again for the next
// switch.
bool CameraManager::TimerRunning() const {
    return changeTimer && changeTimer->IsActive() && !changeTimer->Alarmed;
}

void CameraManager::CancelTimer() {
    if (changeTimer)
        changeTimer->Oncancel();
}

// Slot 0 holds Actual and slot 1 ActualMulti. Without a settings group the value is dropped.
void CameraManager::StoreValue(int i, long long value) {
    if (!storageGroup)
        return;
    storageGroup->Grow(i + 1);
    storageGroup->values[i] = BookingValue(value);
}

long long CameraManager::StoredValue(int i) {
    // With no settings group to read, slot 0 answers the current Actual, so Reset keeps the
    // choice; other slots answer 0.
    if (!storageGroup)
        return i == 0 ? Actual : 0;
    storageGroup->Grow(i + 1);
    return storageGroup->values[i].AsInt();
}

GLUcs2 CameraManager::DisplayName(GLCamera* camera) {
    if (!camera || camera->cameraName.IsEmpty())
        return GLUcs2();
    return GLInterface::Get()->GetString(Pure(camera->cameraName), DMHost::UseEnglish(engine));
}

void CameraManager::ReportOrientation() {
    landscape = IsLandscape();
    EmitSignal(landscape ? SignallayingIndex() : SignalstandingIndex());
}

void CameraManager::Initialize() {
    // A table drives one camera manager: a later one is left alone.
    GLMultiMapIterator<int, GLTarget*> others = engine->GetIterator(GLStr::Ref("CameraManager"));
    GLTarget* first = nullptr;
    if (others.GetNext(first) && first != this) {
        // It keeps out of the cameras too, so that they stay with the driven manager.
        secondary = true;
        Warn(*this, "a second camera manager is not driven");
    }

    // The "%n" takes two characters that the id replaces. The pattern has 29, so an id of 10 needs
    // 29 - 2 + 10 = 37. Requiring a length below the capacity keeps at least one place free.
    const Qo::PureString pattern("CameraManager(%n).changeTimer");
    const int needed = pattern.getLength() - 2 + id.GetLength();
    if (needed >= timerIdCapacity) {
        Warn(*this, "the change timer's id does not fit; no timed camera change");
    } else {
        Qo::EmbeddedString<timerIdCapacity> name;
        name.format(pattern, Qo::fstring(id.GetText(), id.GetLength()));
        const GLStr timerId = engine->Allocate(name.getText(), unsigned(name.getLength()));
        GLTarget* created = engine->AddObject(GLStr::Ref("Timer"), timerId, timerId, true);
        // The static_cast is allowed because the descriptor matches Timer exactly. With null the
        // manager still works, but RequestMode then just records the wish and no alarm comes to
        // change CameraMode.
        changeTimer =
            created && created->desc == Timer::GetDescStatic() ? static_cast<Timer*>(created) : nullptr;
        if (!changeTimer)
            Warn(*this, "no change timer; no timed camera change");
    }

    PermanentStorage* storage = engine->GetPermanentStorage();
    storageGroup = storage ? storage->GetSettings(Qo::PureString("camera")) : nullptr;
    // Written before PostInitialize calls Reset, which reads slot 0 back into Actual.
    StoreValue(0, Actual);
    InitializeCameras(true);
    trackedBall = 0;
    landscape = IsLandscape();
}

// Rebuilds the index array from nothing. With all false, cameras whose IsMultiBallAsked() is false
// are left out. A secondary manager stops with an empty array and leaves the cameras' manager
// pointers alone.
void CameraManager::InitializeCameras(bool all) {
    cameras.removeAll();
    if (secondary)
        return;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Camera"));
    GLTarget* object = nullptr;
    while (it.GetNext(object)) {
        GLCamera* camera = static_cast<GLCamera*>(object);
        if (!all && !camera->IsMultiBallAsked())
            continue;
        camera->manager = this;
        if (camera->index < 0)
            continue;
        // The array grows up to the highest index, so the bound keeps one large index from filling
        // it with null entries.
        if (camera->index >= GLConstants::maxCameraIndex) {
            Warn(*camera, "camera index beyond the camera table's bound; not placed");
            continue;
        }
        // Pads with null up to the index: index 3 on an empty array adds four entries, then slot 3
        // is filled. Of two cameras with the same index the later one stays.
        while (cameras.count <= camera->index)
            cameras.add(nullptr);
        cameras[int(camera->index)] = camera;
    }
}

void CameraManager::PostInitialize() {
    Reset();
}

void CameraManager::Reset() {
    Actual = StoredValue(0);
    // A negative stored index is replaced by the default camera.
    if (Actual < 0)
        Actual = GetDefaultCamera();
    if (changeTimer)
        changeTimer->Reset();
    CameraMode = 0;
    requestedMode = 0;
    // EnableChange emits signals whose receivers may call Select. With selectionLive false, Select
    // stores the index but shows nothing, leaving the view change to UpdateCamera below.
    selectionLive = false;
    EnableChange();
    selectionLive = true;
    viewHeld = false;
    pressTime = 0.0f;
    freeCamera = false;
    ActiveCamera_ = nullptr;
    UpdateCamera(false);
    EnableFreeCam = true;
    if (GLTable* host = Host())
        if (host->GetPlayTable())
            host->GetPlayTable()->setPipOff();
    ReportOrientation();
}

void CameraManager::StartCameras() {
    EmitValue(SignaldefaultIndex(), Actual);
}

// Handles the view button and returns true for the normal view, false while the free view is on. A
// short press asks for a camera change, a longer one opens the free view until release.
bool CameraManager::Process() {
    if (IsLandscape() != landscape)
        ReportOrientation();
    if (ViewHeld()) {
        if (!viewHeld) {
            EmitSignal(Signalps3_specialViewPressedIndex());
            viewHeld = true;
            pressTime = engine->GetTime();
            freeCamera = false;
        } else if (engine->GetTime() >= pressTime + ps3_specialView_Threshold && !freeCamera &&
                   EnableFreeCam && GLInterface::Get()->IsFreeViewEnabled()) {
            // A press at time 10.0 with a threshold of 0.3 gets here on the first call at 10.3 or
            // later, provided EnableFreeCam and the host interface allow it. freeCamera then keeps
            // it from repeating.
            freeCamera = true;
            EmitSignal(Signalps3_specialViewActivatedIndex());
        }
    } else if (viewHeld) {
        // On release an open free view ends, while a shorter press counts as a click, which the
        // operator menu swallows.
        viewHeld = false;
        if (freeCamera) {
            freeCamera = false;
            StopFreeCamera();
        } else {
            GLTable* host = Host();
            if (!(host && host->IsOperatorMenuMode())) {
                if (HeldLocked())
                    EmitSignal(SignalchangeNotAllowedIndex());
                else
                    HandleViewButtonJustPressed();
            }
        }
    }
    if (!freeCamera)
        return true;
    if (camDMI) {
        camDMI->ProcessDMI();
        GLTable* host = Host();
        if (host && host->GetPlayTable())
            host->GetPlayTable()->dotMatrixDevice.clearPresentBuffer(0);
        camDMI->Display(host ? host->GetDotMatrix() : nullptr);
    }
    return false;
}

void CameraManager::StopFreeCamera() {
    freeCamera = false;
    viewHeld = false;
    EmitSignal(Signalps3_specialViewDeactivatedIndex());
    GLTable* host = Host();
    if (host && host->GetServices().nudgeManager)
        host->GetServices().nudgeManager->TemporaryDisable();
    // An interface still holding the view applies its own node again; UpdateCamera would take the
    // view from it, as it clears ActiveCamera_.
    if (ActiveCamera_)
        ActiveCamera_->Activate(false);
    else
        UpdateCamera(false);
}

// Changes by button are refused outside mode 0, as mode 1 has one fixed camera here.
void CameraManager::HandleViewButtonJustPressed() {
    EmitSignal(CameraMode != 0 ? SignalchangeNotAllowedIndex() : SignalcameraJustPressedIndex());
}

// The choice is stored even when it cannot be shown, so a later UpdateCamera can pick it up once
// the lock is gone.
void CameraManager::Select(unsigned index) {
    Actual = (long long)index;
    StoreValue(0, Actual);
    if (!selectionLive || HeldLocked())
        return;
    EmitValue(SignalselectedIndex(), DisplayName(CameraAt(Actual)));
    UpdateCamera(false);
}

// Split screen takes its own fixed node whatever the mode. Otherwise mode 1 uses FixedCamera, and
// mode 0 follows trackedBall with the nodes of the camera at Actual. A lock in mode 0 or an index
// without a camera leaves the view where it is, yet an interface holding it is still let go.
void CameraManager::UpdateCamera(bool immediately) {
    GLTable* host = Host();
    if (!IsSplitScreen()) {
        if (CameraMode == 1) {
            FixedView(engine, FixedCamera, immediately);
        } else if (CameraMode == 0 && !HeldLocked()) {
            GLCamera* camera = CameraAt(Actual);
            if (camera && host)
                host->SetSingleBallCameraMode(trackedBall, Pure(camera->centerDummy),
                                              Pure(camera->bottomLimitDummy), Pure(camera->topLimitDummy),
                                              Pure(camera->bottomCamera), Pure(camera->topCamera),
                                              immediately);
        }
    } else {
        FixedView(engine, SplitScreenFixedCamera, immediately);
    }
    if (CameraInterface* held = ActiveCamera_) {
        // Cleared before the signal, so a receiver that calls back here does not deactivate the
        // same interface twice.
        ActiveCamera_ = nullptr;
        held->EmitSignal(CameraInterface::SignaldeactivatedIndex());
    }
    ActiveCamera_ = nullptr;
}

void CameraManager::ProcessBallMoving() {
    // The mode asked for earlier takes effect here, when the timer set by RequestMode has alarmed.
    if (changeTimer && changeTimer->Alarmed) {
        CameraMode = requestedMode;
        UpdateCamera(false);
    }
    GLTable* host = Host();
    BallManagerService* balls = host ? host->GetServices().ballManager : nullptr;
    const int n = balls ? balls->BallsInGame() : 0;
    const int b = balls ? balls->BalloutAtCount() : 0;
    // With n balls in game and b the ballout count, one more than b means a single ball to follow:
    // n 3 and b 2 chooses a ball in mode 0, and so does n 1 with b -1. Equal counts, such as 2 and
    // 2, give mode 0 without a choice. n 3 with b 0 gives mode 1, as does n 1 with b 3.
    int wanted = 0;
    bool choose = false;
    if (n == b + 1 || (n == 1 && b == -1))
        choose = true;
    else if (n == b)
        wanted = 0;
    else if (n > 1)
        wanted = 1;
    else if (b == -1 || n == 0)
        wanted = 0;
    else
        wanted = 1;
    RequestMode(wanted);
    if (!choose || !host)
        return;
    const uint32_t resting =
        host->GetServices().stickBarrier ? host->GetServices().stickBarrier->LegalRestingBalls() : 0;
    int choice = trackedBall;
    // No break: of several balls that pass, the highest slot wins. If none passes, choice keeps
    // trackedBall and the view stays.
    for (int i = 0; i < host->GetBallSlotCount(); ++i) {
        BallService* ball = host->GetBall(i);
        Physics::Ball* body = ball ? ball->GetPhysicsBall() : nullptr;
        if (!body || !body->active)
            continue;
        const Qo::Vector3_float& v = body->velocity;
        // Compares squares and so needs no root: a velocity of (3, 4, 0) is tested as 25.
        if (v.x * v.x + v.y * v.y + v.z * v.z < movingSpeedSq)
            continue;
        GLBall* logic = dynamic_cast<GLBall*>(ball);
        if (logic && logic->Captured)
            continue;
        // The mask has 32 bits and a shift of 32 or more is undefined, so higher slots skip the
        // test. Slot 5 is checked against 0x20.
        if (i < 32 && (resting & (1u << i)))
            continue;
        choice = i;
    }
    // An interface holding the view keeps it; trackedBall stays unchanged, so the next call can
    // choose again.
    if (choice != trackedBall && !ActiveCamera_) {
        trackedBall = choice;
        UpdateCamera(false);
    }
}

// A switch has to be wanted for the whole timeout. With CameraMode 0 and a timeout of 1.0, asking
// for 1 sets the timer; repeated requests leave it running instead of starting it over. If 0 is
// asked for after 0.4, it equals CameraMode, so the timer is cancelled and the mode stays.
void CameraManager::RequestMode(int mode) {
    if (CameraMode != mode) {
        if (TimerRunning())
            return;
        requestedMode = mode;
        if (changeTimer)
            changeTimer->OnsetAlarmDelta(changeTimeout);
    } else if (TimerRunning()) {
        CancelTimer();
        requestedMode = mode;
    }
}

// Passes the hold on the view from one interface to another: the old one is told first, then the
// new one. The view itself is not moved here, so Onactivate calls Activate afterwards. A null
// camera just releases the hold, and disabled is emitted all the same.
void CameraManager::ActiveCamera(CameraInterface* camera) {
    if (CameraInterface* previous = ActiveCamera_) {
        ActiveCamera_ = nullptr;
        previous->EmitSignal(CameraInterface::SignaldeactivatedIndex());
    }
    ActiveCamera_ = camera;
    if (camera)
        camera->EmitSignal(CameraInterface::SignalactivatedIndex());
    EmitSignal(SignaldisabledIndex());
}

// Releases the hold without moving the view; Reset and Onrestore call UpdateCamera afterwards for
// that.
void CameraManager::EnableChange() {
    if (CameraInterface* previous = ActiveCamera_) {
        ActiveCamera_ = nullptr;
        previous->EmitSignal(CameraInterface::SignaldeactivatedIndex());
    }
    ActiveCamera_ = nullptr;
    EmitSignal(SignalenabledIndex());
}

// Split screen rules out changes by itself. Otherwise it takes a holder whose mode is True, so an
// interface set to False can hold the view and still allow changes.
bool CameraManager::IsCameraChangeDisabled() {
    if (IsSplitScreen())
        return true;
    return ActiveCamera_ && ActiveCamera_->disableChange == GLCameraDisableMode_True;
}

GLCamera* CameraManager::GetActiveGLCamera() {
    return CameraAt(Actual);
}

// The holder is asked again because it may have a different node for split screen; both ways pass
// true for an immediate change.
void CameraManager::OnSplitScreenModeChanged() {
    if (ActiveCamera_)
        ActiveCamera_->Activate(true);
    else
        UpdateCamera(true);
}

bool CameraManager::PostLoad() {
    ReportOrientation();
    GLTable* host = Host();
    // A load changes the camera immediately unless the HotseatSaveMode flag is set on the host.
    const bool immediately = !(host && host->CheckUserFlag(GLStr::Ref("HotseatSaveMode")));
    if (CameraMode != 1 && ActiveCamera_)
        ActiveCamera_->Activate(immediately);
    else
        UpdateCamera(immediately);
    return false;
}

void CameraManager::OnEnableFreeCam(const bool& on) {
    if (!freeCamera)
        EnableFreeCam = on;
}

void CameraManager::OngetSplitScreenMode() {
    if (IsSplitScreen())
        EmitValue(SignalsplitScreenModeIndex(), true);
}

void CameraManager::OnforceSetMulticam() {
    // Cancelled so that an older request cannot alarm and replace the forced mode.
    // ProcessBallMoving may still ask for mode 0 later, after the usual delay.
    CancelTimer();
    CameraMode = 1;
    UpdateCamera(false);
}

// ---- CameraManagerNG ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CameraManagerNG)

void CameraManagerNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CameraManager::GetDescStatic(), registered, "CameraManagerNG", &CameraManagerNG::Create,
                   false);
    static GLInt64PVP p_ActualMulti(0);
    typedef CameraManagerNG C;
    desc.AddProperty<&C::SetActualMulti, &C::GetActualMulti>("ActualMulti", &p_ActualMulti, 3);
    desc.AddSlot<&C::OnupdateCamera>("updateCamera");
    desc.AddSlot<&C::OnsetDefaulSingleCameraIndex>("setDefaulSingleCameraIndex");
    desc.AddSlot<&C::OnsetDefaultMultiCam>("setDefaultMultiCam");
    desc.AddSlot<&C::OnsetSplitScreenFxdCamera_ULRTRAHACK>("setSplitScreenFxdCamera_ULRTRAHACK");
    desc.AddSlot<&C::OnreInitializeCameras>("reInitializeCameras");
    desc.AddSignal("cameraJustPressedMultiball", "void", SignalcameraJustPressedMultiballIndex());
    desc.AddSignal("defaultMulti", "Qo::s64", SignaldefaultMultiIndex());
    desc.AddSignal("singleCameraSelected", "Qo::s64", SignalsingleCameraSelectedIndex());
    desc.AddSignal("splitScreenCameraSelected", "void", SignalsplitScreenCameraSelectedIndex());
    desc.AddSignal("multiCameraSelected", "Qo::s64", SignalmultiCameraSelectedIndex());
    GLTarget::RegisterTarget(&desc);
}

bool CameraManagerNG::IsHotSeatGame() const {
    GLTable* host = Host();
    return host && host->GetPlayerCount() > 1;
}

// The base class opens storageGroup, so slot 1 can be written just after it has run.
void CameraManagerNG::Initialize() {
    CameraManager::Initialize();
    StoreValue(1, ActualMulti);
}

void CameraManagerNG::Reset() {
    // Read before the base Reset, whose signals and camera update then find the loaded index.
    ActualMulti = StoredValue(1);
    CameraManager::Reset();
}

void CameraManagerNG::StartCameras() {
    EmitValue(SignaldefaultMultiIndex(), ActualMulti);
    CameraManager::StartCameras();
}

bool CameraManagerNG::PostLoad() {
    EmitValue(SignaldefaultMultiIndex(), ActualMulti);
    CameraManager::PostLoad();
    return false;
}

// The index is cut to 32 signed bits, so 4294967295, which is what Select passes on for -1, turns
// back into -1.
void CameraManagerNG::OnsetDefaultMultiCam(const long long& index) {
    ActualMulti = (long long)int32_t(uint64_t(index));
    EmitValue(SignaldefaultMultiIndex(), ActualMulti);
    // With more than one player the choice is not stored, so the next Reset returns to the stored
    // index.
    if (!IsHotSeatGame())
        StoreValue(1, ActualMulti);
}

void CameraManagerNG::OnsetDefaulSingleCam(long long index) {
    Actual = (long long)int32_t(uint64_t(index));
    if (!IsHotSeatGame())
        StoreValue(0, Actual);
}

// Decides which of the two indices the choice replaces. A multiball camera chosen in mode 1 sets
// ActualMulti, another camera chosen in mode 0 sets Actual. When camera and mode differ, both are
// set, so the choice counts in the current mode as well as in its own.
void CameraManagerNG::Select(unsigned index) {
    GLCamera* camera = CameraAt((long long)index);
    const bool multi = camera && camera->MultiballCamera;
    long long named = Actual;
    if (CameraMode == 1 || multi) {
        OnsetDefaultMultiCam((long long)index);
        named = ActualMulti;
    }
    if (CameraMode == 0 || !multi) {
        OnsetDefaulSingleCam((long long)index);
        named = Actual;
    }
    if (!selectionLive || HeldLocked())
        return;
    EmitValue(SignalselectedIndex(), DisplayName(CameraAt(named)));
    UpdateCamera(false);
}

void CameraManagerNG::HandleViewButtonJustPressed() {
    EmitSignal(CameraMode != 0 ? SignalcameraJustPressedMultiballIndex() : SignalcameraJustPressedIndex());
}

void CameraManagerNG::UpdateCamera(bool immediately) {
    GLTable* host = Host();
    if (!IsSplitScreen()) {
        const long long index = CameraMode == 1 ? ActualMulti : Actual;
        GLCamera* camera = CameraAt(index);
        if (camera && host) {
            // With this logic flag a multiball camera is a fixed view at topCamera and follows no
            // ball; without it the five nodes are used as for other cameras.
            if (GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::multiballCameraFixedView) &&
                camera->MultiballCamera)
                host->SetFixedCameraMode(Pure(camera->topCamera), immediately);
            else
                host->SetSingleBallCameraMode(trackedBall, Pure(camera->centerDummy),
                                              Pure(camera->bottomLimitDummy), Pure(camera->topLimitDummy),
                                              Pure(camera->bottomCamera), Pure(camera->topCamera),
                                              immediately);
        }
        if (CameraInterface* held = ActiveCamera_) {
            ActiveCamera_ = nullptr;
            held->EmitSignal(CameraInterface::SignaldeactivatedIndex());
        }
        // Sent even when no camera sits at the index, and after the holder is released, so the
        // hold is already gone when receivers learn of the new camera.
        EmitValue(CameraMode != 0 ? SignalmultiCameraSelectedIndex() : SignalsingleCameraSelectedIndex(),
                  index);
    } else {
        FixedView(engine, SplitScreenFixedCamera, immediately);
        EmitSignal(SignalsplitScreenCameraSelectedIndex());
    }
    ActiveCamera_ = nullptr;
}

GLCamera* CameraManagerNG::GetActiveGLCamera() {
    if (IsSplitScreen())
        return nullptr;
    return CameraAt(CameraMode == 1 ? ActualMulti : Actual);
}

void CameraManagerNG::OnsetSplitScreenFxdCamera_ULRTRAHACK(const GLUcs2& node) {
    // Kept as well as shown, so later split screen updates use the same node.
    SplitScreenFixedCamera.Set(node.GetPureUcs2());
    FixedView(engine, SplitScreenFixedCamera, false);
}

// ---- SimpleFixedCameraInterface ----------------------------------------------------------------

GL_IMPLEMENT_TARGET(SimpleFixedCameraInterface)

void SimpleFixedCameraInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CameraInterface::GetDescStatic(), registered, "SimpleFixedCameraInterface",
                   &SimpleFixedCameraInterface::Create, false);
    static GLGeometryPVPTable p_node("");
    static GLBoolPVP p_immediately(false);
    typedef SimpleFixedCameraInterface C;
    desc.AddProperty<&C::SetCamera, &C::GetCamera>("Camera", &p_node, 0);
    desc.AddProperty<&C::SetSplitScreenCamera, &C::GetSplitScreenCamera>("SplitScreenCamera", &p_node, 0);
    desc.AddProperty<&C::Setimmediately, &C::Getimmediately>("immediately", &p_immediately, 0);
    desc.AddSlot<&C::Onactivate>("activate");
    desc.AddSlot<&C::Onrestore>("restore");
    GLTarget::RegisterTarget(&desc);
}

SimpleFixedCameraInterface::~SimpleFixedCameraInterface() {
    Camera.Clear();
    SplitScreenCamera.Clear();
}

void SimpleFixedCameraInterface::Initialize() {
    // On this system's phone and tablet platforms the platform default allows changes.
    if (disableChange == GLCameraDisableMode_PlatformDefault)
        disableChange = GLCameraDisableMode_False;
    // Without a node of its own, split screen shares Camera, so Activate can pick by screen mode
    // alone.
    if (SplitScreenCamera.IsEmpty())
        SplitScreenCamera.Set(Camera);
}

void SimpleFixedCameraInterface::Onactivate() {
    if (Camera.IsEmpty())
        return;
    CameraManager* manager = CameraManagerOf(engine);
    // Refused when mode 1 is both current and still wanted. With CameraMode 1 and requestedMode 0
    // the manager is on its way back, so the interface may take over.
    if (manager && manager->CameraMode != 0 && manager->requestedMode != 0) {
        EmitSignal(SignalnotAllowedIndex());
        return;
    }
    if (manager)
        manager->ActiveCamera(this);
    Activate(false);
}

// Moves the view without touching the hold, so StopFreeCamera, PostLoad and the split screen
// change can call it again on the holder. Mode 0 is forced and a running timer cancelled, or a
// pending switch to mode 1 would take the view away.
void SimpleFixedCameraInterface::Activate(bool now) {
    if (CameraManager* manager = CameraManagerOf(engine)) {
        manager->requestedMode = 0;
        manager->CameraMode = 0;
        if (manager->TimerRunning())
            manager->CancelTimer();
    }
    FixedView(engine, SplitScreen(engine) ? SplitScreenCamera : Camera, now || immediately);
}

void SimpleFixedCameraInterface::Onrestore() {
    CameraManager* manager = CameraManagerOf(engine);
    if (!manager)
        return;
    // Released first, because UpdateCamera in the base manager keeps a mode 0 view in place while
    // HeldLocked() is true. Interfaces with other modes are let go by UpdateCamera itself.
    if (disableChange == GLCameraDisableMode_True)
        manager->EnableChange();
    manager->UpdateCamera(immediately);
}

// ---- BallCameraInterface -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallCameraInterface)

void BallCameraInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallCameraInterface",
                   &BallCameraInterface::Create, false);
    static GLGeometryPVPTable p_node("");
    static GLBoolPVP p_immediately(false);
    typedef BallCameraInterface C;
    desc.AddProperty<&C::Setimmediately, &C::Getimmediately>("immediately", &p_immediately, 0);
    desc.AddProperty<&C::SetCamera, &C::GetCamera>("Camera", &p_node, 0);
    desc.AddProperty<&C::SetSplitScreenCamera, &C::GetSplitScreenCamera>("SplitScreenCamera", &p_node, 0);
    desc.AddSlot<&C::Onactivate>("activate");
    GLTarget::RegisterTarget(&desc);
}

BallCameraInterface::~BallCameraInterface() {
    Camera.Clear();
    SplitScreenCamera.Clear();
}

void BallCameraInterface::Initialize() {
    if (SplitScreenCamera.IsEmpty())
        SplitScreenCamera.Set(Camera);
}

// Not recorded as a holder, so the next UpdateCamera can replace this view and no deactivated
// signal follows. Outside mode 0 the request is dropped in silence.
void BallCameraInterface::Onactivate() {
    CameraManager* manager = CameraManagerOf(engine);
    if (manager && manager->CameraMode != 0)
        return;
    FixedView(engine, SplitScreen(engine) ? SplitScreenCamera : Camera, immediately);
}

// After a load the manager's current camera is applied, whichever node this object last set.
bool BallCameraInterface::PostLoad() {
    if (CameraManager* manager = CameraManagerOf(engine))
        manager->UpdateCamera(false);
    return false;
}

// ---- DebugCamera, SixaxisCamera, PIP_Camera ----------------------------------------------------

GL_IMPLEMENT_TARGET(DebugCamera)

void DebugCamera::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DebugCamera", &DebugCamera::Create, false);
    static GLGeometryPVPTable p_node("");
    static GLBoolPVP p_immediately(false);
    desc.AddProperty<&DebugCamera::Setimmediately, &DebugCamera::Getimmediately>("immediately",
                                                                                 &p_immediately, 0);
    desc.AddProperty<&DebugCamera::SetCamera, &DebugCamera::GetCamera>("Camera", &p_node, 0);
    desc.AddSlot<&DebugCamera::Onactivate>("activate");
    GLTarget::RegisterTarget(&desc);
}

DebugCamera::~DebugCamera() {
    Camera.Clear();
}

// Goes straight to the host: the manager's mode and holder are neither asked nor changed.
void DebugCamera::Onactivate() {
    if (!Camera.IsEmpty())
        FixedView(engine, Camera, immediately);
}

GL_IMPLEMENT_TARGET(SixaxisCamera)

void SixaxisCamera::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SixaxisCamera", &SixaxisCamera::Create, false);
    static GLStringPVP p_cameraName("camera");
    static GLGeometryPVPTable p_node("");
    const int saved = GLConstants::propertyFlagSerializable;
    typedef SixaxisCamera C;
    desc.AddProperty<&C::SetcameraName, &C::GetcameraName>("cameraName", &p_cameraName, saved);
    desc.AddProperty<&C::SetcenterDummy, &C::GetcenterDummy>("centerDummy", &p_node, saved);
    desc.AddProperty<&C::SetbottomLimitDummy, &C::GetbottomLimitDummy>("bottomLimitDummy", &p_node, saved);
    desc.AddProperty<&C::SettopLimitDummy, &C::GettopLimitDummy>("topLimitDummy", &p_node, saved);
    desc.AddProperty<&C::SetbottomCamera, &C::GetbottomCamera>("bottomCamera", &p_node, saved);
    desc.AddProperty<&C::SettopCamera, &C::GettopCamera>("topCamera", &p_node, saved);
    desc.AddSlot<&C::Onactivate>("activate");
    GLTarget::RegisterTarget(&desc);
}

SixaxisCamera::~SixaxisCamera() {
    cameraName.Clear();
    centerDummy.Clear();
    bottomLimitDummy.Clear();
    topLimitDummy.Clear();
    bottomCamera.Clear();
    topCamera.Clear();
}

// Hands over the five nodes without telling the manager, whose next UpdateCamera can replace the
// view.
void SixaxisCamera::Onactivate() {
    if (GLTable* host = HostOf(*this))
        host->SetSixaxisCameraMode(Pure(centerDummy), Pure(bottomLimitDummy), Pure(topLimitDummy),
                                   Pure(bottomCamera), Pure(topCamera));
}

GL_IMPLEMENT_TARGET(PIP_Camera)

void PIP_Camera::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PIP_Camera", &PIP_Camera::Create, false);
    static GLGeometryPVPTable p_node("");
    desc.AddProperty<&PIP_Camera::SetCamera, &PIP_Camera::GetCamera>("Camera", &p_node, 0);
    desc.AddSlot<&PIP_Camera::OnPIPOff>("PIPOff");
    desc.AddSlot<&PIP_Camera::OnActivate>("Activate");
    GLTarget::RegisterTarget(&desc);
}

PIP_Camera::~PIP_Camera() {
    Camera.Clear();
}

// CameraManager::Reset makes the same call, so what Activate sets up does not outlast a reset.
void PIP_Camera::OnPIPOff() {
    GLTable* host = HostOf(*this);
    if (host && host->GetPlayTable())
        host->GetPlayTable()->setPipOff();
}

void PIP_Camera::OnActivate() {
    GLTable* host = HostOf(*this);
    if (host && host->GetPlayTable())
        host->GetPlayTable()->setPipCamera(Pure(Camera));
}
