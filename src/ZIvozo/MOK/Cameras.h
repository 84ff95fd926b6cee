/*
 * Declares how a choice of view travels from its source to the table. The host drives the manager
 * through CameraManagerService, while slots and camera interfaces reach it from the rules, and
 * CameraManagerOf finds it from an engine. The manager keeps the choice in Actual, CameraMode and
 * ActiveCamera_, and looks its numbered cameras up in its own array. An interface that holds the
 * view is remembered in ActiveCamera_, and its disableChange value decides whether HeldLocked
 * reports a lock. CameraManagerNG replaces several virtual steps of the manager and adds
 * ActualMulti to that shared state.
 */
#pragma once

// The table's cameras: the camera manager that decides which view the player sees (the
// single-ball view of the selected camera, the fixed multiball view, the split-screen view),
// its numbered cameras, the view button with the free camera, the timed change between the
// single-ball and the multiball view, and the camera interfaces through which a table's rules
// take the view over or set it directly. CameraManagerNG adds a chosen multiball camera.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/MOKServices.h"

class CameraManager;
class DMInterfaceBase;
class GLTable;
class PermanentStorageGroup;
class Timer;

// A numbered camera: the five nodes of a ball-following view.
class GLCamera : public GLTarget {
    GL_DECLARE_TARGET(GLCamera)
public:
    ~GLCamera() override;
    void Initialize() override;

    // Not virtual itself: it forwards to OnactivateCamera, so a derived camera changes what
    // activation does by overriding that method. A plain GLCamera does nothing here.
    void Onactivate() { OnactivateCamera(); }
    virtual void OnactivateCamera() {}
    // The plain camera never asks for multiball; BallTrackingCamera answers from its flag instead.
    virtual bool IsMultiBallAsked() { return false; }

    void SetcameraName(const GLStr& v) { cameraName.Set(v); }
    const GLStr& GetcameraName() const { return cameraName; }
    void SetcenterDummy(const GLStr& v) { centerDummy.Set(v); }
    const GLStr& GetcenterDummy() const { return centerDummy; }
    void SetbottomLimitDummy(const GLStr& v) { bottomLimitDummy.Set(v); }
    const GLStr& GetbottomLimitDummy() const { return bottomLimitDummy; }
    void SettopLimitDummy(const GLStr& v) { topLimitDummy.Set(v); }
    const GLStr& GettopLimitDummy() const { return topLimitDummy; }
    void SetbottomCamera(const GLStr& v) { bottomCamera.Set(v); }
    const GLStr& GetbottomCamera() const { return bottomCamera; }
    void SettopCamera(const GLStr& v) { topCamera.Set(v); }
    const GLStr& GettopCamera() const { return topCamera; }
    void SetMultiballCamera(const bool& v) { MultiballCamera = v; }
    const bool& GetMultiballCamera() const { return MultiballCamera; }
    void Setindex(const long long& v) { index = v; }
    const long long& Getindex() const { return index; }

    GLStr cameraName;
    GLStr centerDummy;
    GLStr bottomLimitDummy;
    GLStr topLimitDummy;
    GLStr bottomCamera;
    GLStr topCamera;
    bool MultiballCamera = false;
    // Starts at the shared invalid marker and not at 0, because 0 is the number GetDefaultCamera
    // returns.
    long long index = GLConstants::invalidS64;
    // The manager that placed the camera in its table; null until then.
    CameraManager* manager = nullptr;
};

// Adds behaviour to the plain numbered camera through the two virtual hooks, activation and the
// multiball question. Code that holds only a GLCamera pointer still reaches these versions.
class BallTrackingCamera : public GLCamera {
    GL_DECLARE_TARGET(BallTrackingCamera)
public:
    GL_SIGNAL_INDEX(multiBallCamera)
    GL_SIGNAL_INDEX(singleBallCamera)

    void Initialize() override;
    void OnactivateCamera() override;
    // Returns the stored flag without working anything out, so the answer is only as fresh as the
    // last write to multiBallAsked.
    bool IsMultiBallAsked() override { return multiBallAsked; }
    void OngetMultiballCamera();

    bool multiBallAsked = false;
};

// The base of interfaces that can hold the view.
class CameraInterface : public GLTarget {
    GL_DECLARE_TARGET(CameraInterface)
public:
    GL_SIGNAL_INDEX(activated)
    GL_SIGNAL_INDEX(notAllowed)
    GL_SIGNAL_INDEX(deactivated)

    virtual void Activate(bool immediately) { (void)immediately; }

    void SetdisableChange(const GLCameraDisableMode& v) { disableChange = v; }
    const GLCameraDisableMode& GetdisableChange() const { return disableChange; }
    void SetVRMiniplayfieldCam(const bool& v) { VRMiniplayfieldCam = v; }
    const bool& GetVRMiniplayfieldCam() const { return VRMiniplayfieldCam; }

    // Every value but False locks the player's camera changes.
    bool Locks() const { return disableChange != GLCameraDisableMode_False; }

    // Locks by default: with True, Locks() returns true, so an interface that should leave the
    // player free to change cameras must be set to False explicitly.
    GLCameraDisableMode disableChange = GLCameraDisableMode_True;
    bool VRMiniplayfieldCam = false;
};

GL_DECLARE_OBJECT_PVP(CameraInterface, CameraInterface)

class CameraManager : public GLTarget, public CameraManagerService {
    GL_DECLARE_TARGET(CameraManager)
public:
    GL_SIGNAL_INDEX(splitScreenMode)
    GL_SIGNAL_INDEX(selected)
    GL_SIGNAL_INDEX(default)
    GL_SIGNAL_INDEX(disabled)
    GL_SIGNAL_INDEX(enabled)
    GL_SIGNAL_INDEX(cameraJustPressed)
    GL_SIGNAL_INDEX(ps3_specialViewPressed)
    GL_SIGNAL_INDEX(ps3_specialViewActivated)
    GL_SIGNAL_INDEX(ps3_specialViewDeactivated)
    GL_SIGNAL_INDEX(changeNotAllowed)
    GL_SIGNAL_INDEX(laying)
    GL_SIGNAL_INDEX(standing)

    // The id of the change timer, "CameraManager(<id>).changeTimer", must fit this.
    static constexpr int timerIdCapacity = 256;
    // Squared speed below which a ball counts as resting for the ball choice.
    static constexpr float movingSpeedSq = 0.0004f;

    CameraManager();
    ~CameraManager() override;

    void Initialize() override;
    void PostInitialize() override;
    bool PostLoad() override;
    void Reset() override;

    // ---- CameraManagerService ----
    bool Process() override;
    void ProcessBallMoving() override;
    // The service's start goes through the virtual StartCameras. CameraManagerNG overrides that
    // method and leaves Start alone, so both managers start through the same service call.
    void Start() override { StartCameras(); }

    virtual void StartCameras();
    // The index is unsigned, while Actual and CameraAt use signed 64-bit numbers. Check for a
    // negative number before converting: with a 32-bit unsigned, -1 would arrive as 4294967295.
    virtual void Select(unsigned index);
    virtual void HandleViewButtonJustPressed();
    virtual void UpdateCamera(bool immediately);
    virtual void OnSplitScreenModeChanged();
    virtual bool IsCameraChangeDisabled();
    virtual GLCamera* GetActiveGLCamera();

    void RequestMode(int mode);
    void InitializeCameras(bool all);
    // Takes a CameraInterface, so only classes derived from it can be passed. The field has a
    // trailing underscore because a class cannot give a method and a data member the same name.
    void ActiveCamera(CameraInterface* camera);
    void EnableChange();
    void StopFreeCamera();
    // Matches the initial value of Actual, so a manager whose selection was never changed already
    // points at the default number. Change both together.
    static long long GetDefaultCamera() { return 0; }

    // ---- slots ----
    void OnEnableFreeCam(const bool& on);
    void OngetSplitScreenMode();
    void OnforceSetMulticam();

    // ---- helpers ----
    GLTable* Host() const;
    bool IsSplitScreen() const;
    // The camera of the table entry, null outside the table or for an empty entry.
    GLCamera* CameraAt(long long index) const;
    // An interface holds the view and locks changes (any value but False).
    bool HeldLocked() const { return ActiveCamera_ && ActiveCamera_->Locks(); }
    bool TimerRunning() const;
    void CancelTimer();
    // Value i of the storage group as a signed 64-bit number (grown first).
    void StoreValue(int i, long long value);
    long long StoredValue(int i);
    GLUcs2 DisplayName(GLCamera* camera);
    void ReportOrientation();
    // Static, so it cannot read or update the landscape field; a caller that wants to notice a
    // change has to compare the two itself.
    static bool IsLandscape();
    // Differs from the viewHeld field only by the case of its first letter. The function is static
    // and has no access to the manager's state, while the field belongs to one manager, so mixing
    // them up can still compile.
    static bool ViewHeld();

    // Only stores the pointer: no signal is emitted and no view is updated here. Null means that
    // no interface holds the view, and HeldLocked is then false.
    void SetActiveCamera(CameraInterface* const& v) { ActiveCamera_ = v; }
    // Returns the address of the field, which is never null itself. Dereference it once to get the
    // interface, and test that result, since it may be null.
    CameraInterface* const* GetActiveCamera() const { return &ActiveCamera_; }
    // Stores the number unchecked and leaves the view as it is. A number outside the table is not
    // caught here; it shows up later as a null from CameraAt.
    void SetActual(const long long& v) { Actual = v; }
    const long long& GetActual() const { return Actual; }
    void SetCameraMode(const long long& v) { CameraMode = v; }
    const long long& GetCameraMode() const { return CameraMode; }
    void SetEnableFreeCam(const bool& v) { EnableFreeCam = v; }
    const bool& GetEnableFreeCam() const { return EnableFreeCam; }
    void SetchangeTimeout(const float& v) { changeTimeout = v; }
    const float& GetchangeTimeout() const { return changeTimeout; }
    void SetFixedCamera(const GLStr& v) { FixedCamera.Set(v); }
    const GLStr& GetFixedCamera() const { return FixedCamera; }
    void SetSplitScreenFixedCamera(const GLStr& v) { SplitScreenFixedCamera.Set(v); }
    const GLStr& GetSplitScreenFixedCamera() const { return SplitScreenFixedCamera; }
    void Setps3_specialView_Threshold(const float& v) { ps3_specialView_Threshold = v; }
    const float& Getps3_specialView_Threshold() const { return ps3_specialView_Threshold; }
    void SetcamDMI(DMInterfaceBase* const& v) { camDMI = v; }
    DMInterfaceBase* const* GetcamDMI() const { return &camDMI; }

    // ---- properties ----
    CameraInterface* ActiveCamera_ = nullptr;
    long long Actual = 0;
    // The property form of the mode, 64 bits wide. The int requestedMode below is separate
    // run-time state, and writing one through its setter does not change the other.
    long long CameraMode = 0;
    bool EnableFreeCam = false;
    float changeTimeout = 1.0f;
    GLStr FixedCamera;
    GLStr SplitScreenFixedCamera;
    float ps3_specialView_Threshold = 0.3f;
    DMInterfaceBase* camDMI = nullptr;

    // ---- run-time state ----
    int requestedMode = 0;
    // Null until a timer is assigned, so code that uses it must allow for a manager without one.
    Timer* changeTimer = nullptr;
    // Holds plain pointers, and an entry may be empty. Go through CameraAt instead of indexing:
    // with three entries, numbers 0 to 2 are in the table and 3 yields null.
    Qo::DynamicArray<GLCamera*> cameras;
    PermanentStorageGroup* storageGroup = nullptr;
    int trackedBall = 0;
    bool selectionLive = true;
    bool viewHeld = false;
    float pressTime = 0.0f;
    bool freeCamera = false;
    // Starts as true whatever the screen's real orientation is, so it says nothing about the
    // device until it has been written.
    bool landscape = true;
    // Not the table's first camera manager: the host does not drive it.
    bool secondary = false;
};

// Keeps two selections side by side, the inherited Actual and its own ActualMulti. Each override
// replaces the base version, which runs only when the override calls it, so a new step in
// CameraManager reaches this class only through such a call or through a method that is not
// overridden.
class CameraManagerNG : public CameraManager {
    GL_DECLARE_TARGET(CameraManagerNG)
public:
    GL_SIGNAL_INDEX(cameraJustPressedMultiball)
    GL_SIGNAL_INDEX(defaultMulti)
    GL_SIGNAL_INDEX(singleCameraSelected)
    GL_SIGNAL_INDEX(splitScreenCameraSelected)
    GL_SIGNAL_INDEX(multiCameraSelected)

    void Initialize() override;
    void Reset() override;
    bool PostLoad() override;
    void StartCameras() override;
    void Select(unsigned index) override;
    void HandleViewButtonJustPressed() override;
    void UpdateCamera(bool immediately) override;
    GLCamera* GetActiveGLCamera() override;

    void OnsetDefaulSingleCam(long long index);
    bool IsHotSeatGame() const;

    // ---- slots ----
    void OnupdateCamera(const bool& immediately) { UpdateCamera(immediately); }
    // Changes the number only. The shown view stays until something acts on it, for example the
    // updateCamera slot: a value of 2 sets Actual to 2 and nothing more.
    void OnsetDefaulSingleCameraIndex(const long long& index) { Actual = index; }
    void OnsetDefaultMultiCam(const long long& index);
    void OnsetSplitScreenFxdCamera_ULRTRAHACK(const GLUcs2& node);
    // Passes false for the parameter all, in contrast to a call that asks for all cameras.
    void OnreInitializeCameras() { InitializeCameras(false); }

    void SetActualMulti(const long long& v) { ActualMulti = v; }
    const long long& GetActualMulti() const { return ActualMulti; }

    // Separate from Actual, so writing the multiball choice leaves the single-ball choice intact.
    // It also starts at 0.
    long long ActualMulti = 0;
};

// Holds a fixed view in cooperation with the manager.
class SimpleFixedCameraInterface : public CameraInterface {
    GL_DECLARE_TARGET(SimpleFixedCameraInterface)
public:
    ~SimpleFixedCameraInterface() override;
    void Initialize() override;
    // Overrides the empty base version, so a call through a CameraInterface pointer lands here.
    // The parameter hides the member of the same name: inside the body, the property is reachable
    // only as this->immediately.
    void Activate(bool immediately) override;
    void Onactivate();
    void Onrestore();

    void SetCamera(const GLStr& v) { Camera.Set(v); }
    const GLStr& GetCamera() const { return Camera; }
    void SetSplitScreenCamera(const GLStr& v) { SplitScreenCamera.Set(v); }
    const GLStr& GetSplitScreenCamera() const { return SplitScreenCamera; }
    void Setimmediately(const bool& v) { immediately = v; }
    const bool& Getimmediately() const { return immediately; }

    GLStr Camera;
    GLStr SplitScreenCamera;
    bool immediately = false;
};

// A fixed view in the single-ball view only, without holding it.
class BallCameraInterface : public GLTarget {
    // Derives from GLTarget and not from CameraInterface, so it cannot become the manager's
    // ActiveCamera_, and HeldLocked never takes it into account.
    GL_DECLARE_TARGET(BallCameraInterface)
public:
    ~BallCameraInterface() override;
    void Initialize() override;
    bool PostLoad() override;
    void Onactivate();

    void Setimmediately(const bool& v) { immediately = v; }
    const bool& Getimmediately() const { return immediately; }
    void SetCamera(const GLStr& v) { Camera.Set(v); }
    const GLStr& GetCamera() const { return Camera; }
    void SetSplitScreenCamera(const GLStr& v) { SplitScreenCamera.Set(v); }
    const GLStr& GetSplitScreenCamera() const { return SplitScreenCamera; }

    bool immediately = false;
    GLStr Camera;
    GLStr SplitScreenCamera;
};

// Names a single node and has no split-screen counterpart. Like BallCameraInterface it is no
// CameraInterface, so it cannot be stored as the holder of the view.
class DebugCamera : public GLTarget {
    GL_DECLARE_TARGET(DebugCamera)
public:
    ~DebugCamera() override;
    void Onactivate();

    void Setimmediately(const bool& v) { immediately = v; }
    const bool& Getimmediately() const { return immediately; }
    void SetCamera(const GLStr& v) { Camera.Set(v); }
    const GLStr& GetCamera() const { return Camera; }

    bool immediately = false;
    GLStr Camera;
};

// Carries the same six names as GLCamera but does not derive from it. It therefore has no index
// and no manager, and cannot be an entry of the manager's cameras array.
class SixaxisCamera : public GLTarget {
    GL_DECLARE_TARGET(SixaxisCamera)
public:
    ~SixaxisCamera() override;
    void Onactivate();

    void SetcameraName(const GLStr& v) { cameraName.Set(v); }
    const GLStr& GetcameraName() const { return cameraName; }
    void SetcenterDummy(const GLStr& v) { centerDummy.Set(v); }
    const GLStr& GetcenterDummy() const { return centerDummy; }
    void SetbottomLimitDummy(const GLStr& v) { bottomLimitDummy.Set(v); }
    const GLStr& GetbottomLimitDummy() const { return bottomLimitDummy; }
    void SettopLimitDummy(const GLStr& v) { topLimitDummy.Set(v); }
    const GLStr& GettopLimitDummy() const { return topLimitDummy; }
    void SetbottomCamera(const GLStr& v) { bottomCamera.Set(v); }
    const GLStr& GetbottomCamera() const { return bottomCamera; }
    void SettopCamera(const GLStr& v) { topCamera.Set(v); }
    const GLStr& GettopCamera() const { return topCamera; }

    GLStr cameraName;
    GLStr centerDummy;
    GLStr bottomLimitDummy;
    GLStr topLimitDummy;
    GLStr bottomCamera;
    GLStr topCamera;
};

// Has separate slots for switching on and off, unlike the fixed-view classes above, and no flag
// for an immediate change.
class PIP_Camera : public GLTarget {
    GL_DECLARE_TARGET(PIP_Camera)
public:
    ~PIP_Camera() override;
    void OnPIPOff();
    void OnActivate();

    void SetCamera(const GLStr& v) { Camera.Set(v); }
    const GLStr& GetCamera() const { return Camera; }

    GLStr Camera;
};

// The camera manager of the object's engine (the host's service), null when there is none.
CameraManager* CameraManagerOf(GLEngine* engine);
