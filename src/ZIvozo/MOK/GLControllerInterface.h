#pragma once

// The table-logic objects through which the player's flipper, launch and view buttons reach
// a table's rules. Each frame an enabled interface reads the table controller's snapshot and
// fires its signals; the logic file connects them to flippers, launchers and rules. The
// controller unit also holds ControlMethod (the free-view control method on request) and
// DEBUG_Stick_Interface (the gamepad's four stick axes as signals when they change).

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/MOK/GLController.h"

class FloatNumber;

class GLControllerInterfaceBase : public GLTarget {
    GL_DECLARE_TARGET(GLControllerInterfaceBase)
public:
    GL_SIGNAL_INDEX(viewButtonJustPressed)
    GL_SIGNAL_INDEX(launchPressed)
    GL_SIGNAL_INDEX(launchJustPressed)
    GL_SIGNAL_INDEX(launchJustReleased)
    GL_SIGNAL_INDEX(launchPressureChanged)
    GL_SIGNAL_INDEX(launchDetected)
    GL_SIGNAL_INDEX(rightPressed)
    GL_SIGNAL_INDEX(rightStatus)
    GL_SIGNAL_INDEX(rightJustPressed)
    GL_SIGNAL_INDEX(rightJustReleased)
    GL_SIGNAL_INDEX(leftPressed)
    GL_SIGNAL_INDEX(leftStatus)
    GL_SIGNAL_INDEX(leftJustPressed)
    GL_SIGNAL_INDEX(leftJustReleased)
    GL_SIGNAL_INDEX(leftPressureChanged)
    GL_SIGNAL_INDEX(rightPressureChanged)

    // Dead zone at the start of a plunger pull, and frames the position waits after its last
    // rise before it may fall.
    static constexpr float launchDeadZone = 0.2f;
    static constexpr long long risingWindow = 9;

    // A bare base object carries settings only and is never processed.
    virtual bool IsEnabled() { return false; }
    virtual bool IsLaunchMode() { return launchUsed; }
    virtual bool IsLauncher() { return LauncherMode != 0; }

    void PreLoad() override { m_Loading = true; }
    void PostInitialize() override;
    bool PostLoad() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;

    void CIBProcess(float dt);
    void CIBDisableProcess();

    // The input state back to clean; the used flags and the simulator stay.
    void ResetInputState();

    // The per-frame snapshot of the table's controller; null outside a table with one.
    const GLControllerSnapshot* GetSnapshot();

#define GL_CIB_PROPERTY(Type, Name)                                                                          \
    void Set##Name(const Type& v) {                                                                          \
        Name = v;                                                                                            \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Name;                                                                                         \
    }
    GL_CIB_PROPERTY(bool, Left)
    GL_CIB_PROPERTY(bool, Right)
    GL_CIB_PROPERTY(bool, Launch)
    GL_CIB_PROPERTY(bool, LastLeft)
    GL_CIB_PROPERTY(bool, LastRight)
    GL_CIB_PROPERTY(bool, LastLaunch)
    GL_CIB_PROPERTY(float, LastLeftPressureValue)
    GL_CIB_PROPERTY(float, LastRightPressureValue)
    GL_CIB_PROPERTY(float, LastLaunchPressureValue)
    GL_CIB_PROPERTY(float, LastPos)
    GL_CIB_PROPERTY(float, LastLastPos)
    GL_CIB_PROPERTY(long long, LastCounter)
    GL_CIB_PROPERTY(bool, autoRelease)
    GL_CIB_PROPERTY(bool, tiltable)
    GL_CIB_PROPERTY(bool, skipHotseat)
    GL_CIB_PROPERTY(long long, LauncherMode)
#undef GL_CIB_PROPERTY
    void SetpressureLimit(FloatNumber* const& v) {
        pressureLimit = v;
    }
    FloatNumber* const* GetpressureLimit() const {
        return &pressureLimit;
    }

    // ---- properties, in registration order ------------------------------------------------
    bool Left = false;
    bool Right = false;
    bool Launch = false;
    bool LastLeft = false;
    bool LastRight = false;
    bool LastLaunch = false;
    float LastLeftPressureValue = 0.0f;
    float LastRightPressureValue = 0.0f;
    float LastLaunchPressureValue = 0.0f;
    float LastPos = 0.0f;
    float LastLastPos = 0.0f;
    long long LastCounter = 10;
    bool autoRelease = true;
    bool tiltable = true;
    FloatNumber* pressureLimit = nullptr;
    bool skipHotseat = true;
    long long LauncherMode = 0;

    // ---- fields ---------------------------------------------------------------------------
    GLControllerSimulator simulator;
    bool viewButtonUsed = false;
    bool leftUsed = false;
    bool rightUsed = false;
    bool launchUsed = false;
    bool launchDetectPending = false;
    bool simulating = false;

protected:
    bool HasConnection(int signalIndex);
    // One flipper side of the step.
    void ProcessSide(float pressure, bool& pressed, bool& lastPressed, float& lastPressure, int pressedSignal,
                     int justPressedSignal, int justReleasedSignal, int changedSignal);
    void ProcessLaunch(const GLControllerSnapshot& s, float dt);

    // Between a load's start and the object's PostLoad: processing switched on by the load
    // keeps the loaded state.
    bool m_Loading = false;
};

// The ordinary interface, processed in the controller-interface queue.
class GLControllerInterface : public GLControllerInterfaceBase,
                              public GLProcessable<GLConstants::queueControllerInterfaces> {
    GL_DECLARE_TARGET(GLControllerInterface)
public:
    bool IsEnabled() override { return processEnabled; }
    void Initialize() override { RegisterProcessable(); }
    void Reset() override;

    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    GLTarget* GetProcessableTarget() override { return this; }
    void EnableProcess() override;
    void DisableProcess() override;
    void Process(float dt) override { CIBProcess(dt); }

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }

    bool originalProcessEnabled = false;
    bool processEnabled = false;
};

// An interface that belongs to a game mode: processed in the resource-interface queue and
// switched on and off with its owner.
class OwnedControllerInterface : public GLControllerInterfaceBase, public GLResourceInterfaceBase {
    GL_DECLARE_TARGET(OwnedControllerInterface)
public:
    bool IsEnabled() override { return processEnabled; }
    void PreInitialize() override;
    void Initialize() override { RegisterProcessable(); }
    void Reset() override;

    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return false; }
    void EnableProcess() override;
    void DisableProcess() override;
    void Process(float dt) override;
    void Pause(bool deallocate) override;
    void Continue() override;
    virtual void Onset(const bool& on);

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }
    void SetLastProcessEnabled(const bool& v) { LastProcessEnabled = v; }
    const bool& GetLastProcessEnabled() const { return LastProcessEnabled; }
    void SetOwner(GLResourceOwnerBase* const& v) { Owner = v; }
    GLResourceOwnerBase* const* GetOwner() const { return &Owner; }
    void SetAutoOn(const bool& v) { AutoOn = v; }
    const bool& GetAutoOn() const { return AutoOn; }
    void SetAutoOff(const bool& v) { AutoOff = v; }
    const bool& GetAutoOff() const { return AutoOff; }

    bool originalProcessEnabled = false;
    bool processEnabled = false;
    bool LastProcessEnabled = false;
    GLResourceOwnerBase* Owner = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
};

// Answers how the player steers the free view: thumbstick (0), gyroscope (1) or other (2).
class ControlMethod : public GLTarget {
    GL_DECLARE_TARGET(ControlMethod)
public:
    GL_SIGNAL_INDEX(Thumbstic_FreeViewControlMethod)
    GL_SIGNAL_INDEX(Gyro_FreeViewControlMethod)
    GL_SIGNAL_INDEX(Other_FreeViewControlMethod)

    // Any other method fires nothing.
    void OngetFreeViewControlMethod();
};

// The gamepad's stick axes as signals whenever they change. It reports input only.
class DEBUG_Stick_Interface : public GLProcessableTarget<GLConstants::queueElements> {
    GL_DECLARE_TARGET(DEBUG_Stick_Interface)
public:
    GL_SIGNAL_INDEX(leftThumbStickY)
    GL_SIGNAL_INDEX(leftThumbStickX)
    GL_SIGNAL_INDEX(rightThumbStickY)
    GL_SIGNAL_INDEX(rightThumbStickX)

    void Reset() override;
    void Process(float dt) override;

    float lastRightX = 0.0f;
    float lastRightY = 0.0f;
    float lastLeftX = 0.0f;
    float lastLeftY = 0.0f;
};

// The controller unit's classes in their registration order.
const GLTypeRegistrar* GLControllerRegistrars(int& count);
