/*
 * Declares the controller types and the state they keep between calls. Slots and lifecycle methods
 * do the work, while the property setters only store values and start no move. A request that has
 * to wait lives in Next until AnimFinished is called, so processing, the parked request and the
 * notification belong together. The interface holds just a base pointer and checks it at each use,
 * so it does not depend on which object initialises first.
 */
#pragma once

// The table logic's handle on one toy: passes requests on while its game mode runs, keeps
// one pending request while the toy moves, a stack of earlier states, and reports arrivals.
// The interface is a second access point whose answers reach only its own connections.

#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/MOK/Mechanics.h"

class MechanicsControllerBase : public GLResourceInterface, public AnimFinishedNotificationTarget {
    GL_DECLARE_TARGET(MechanicsControllerBase)
public:
    // These defaults ask for no notification and ignore one that comes; a class that wants the end
    // of an animation has to override both.
    bool NeedAnimNotification() override { return false; }
    void AnimFinished(bool) override {}
};

class MechanicsController : public MechanicsControllerBase {
    GL_DECLARE_TARGET(MechanicsController)
public:
    // The name tables, the slots, the signals and the range test in StateReached all use this
    // bound, which covers states 0 to 149.
    static constexpr int numbered = 150;
    // Counts the entry being pushed: OnpushState first cuts a full stack to nine.
    static constexpr int stackLimit = 10;
    // The smallest 64-bit value, written as a subtraction because its magnitude does not fit a
    // signed literal. Code that reads the stored states tests only the sign, so any negative
    // number counts as unset.
    static constexpr long long none = -0x7FFFFFFFFFFFFFFFLL - 1;

    GL_SIGNAL_INDEX(stateReached)
    GL_SIGNAL_INDEX(stateReady)
    GL_SIGNAL_INDEX(reportedState)
    GL_SIGNAL_INDEX(clipTime)
    GL_SIGNAL_INDEX(isPlaying)
    GL_SIGNAL_INDEX(isStopped)
    GL_SIGNAL_INDEX(stateReached_)

    // ---- GLTarget ----------------------------------------------------------------------------
    void Initialize() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;

    // ---- resource interface ------------------------------------------------------------------
    void Allocate(GLResource*) override;
    void Pause(bool) override;
    void Continue() override;
    // Switching processing on or off is therefore also how the controller starts and stops asking
    // for the end of an animation.
    bool NeedAnimNotification() override { return processEnabled; }
    void AnimFinished(bool) override;

    // Owner and toy are set and the toy is a working one; otherwise the controller is inert.
    bool IsWorking() const { return m_Working; }

    // ---- slots -------------------------------------------------------------------------------
    void OnpushState();
    void OnpopState();
    void OnenterState(const long long& s);
    // The zero is a real blend time; the toy's own blend time is asked for with -FLT_MAX instead.
    void Onrewind(const long long& s) { Rewind(s, 0.0f); }
    void Onrewind_withBlend(const long long& s);
    void OnreportState();
    void OngotoState(const long long& s);
    void OngetClipTime();
    void OnsetSpeed(const float& v);
    void OngetAnimationStatus();
    // The number is part of the type, so each instantiation can serve a slot that carries no
    // argument.
    template <int N> void OnenterStateN() { OnenterState(N); }
    template <int N> void OnrewindN() { Onrewind(N); }

    // ---- queries shared with the interface ------------------------------------------------
    long long ReportedState();
    float ClipTime();
    bool IsMoving();

    // ---- accessors -----------------------------------------------------------------------------
    void SetStack(const Qo::DynamicArray<int>& v) { Stack = v; }
    const Qo::DynamicArray<int>& GetStack() const { return Stack; }
    // Starts no move; a value loaded this way is acted on in PostPostLoad.
    void SetNext(const long long& v) { Next = v; }
    const long long& GetNext() const { return Next; }
    void SetPaused_State(const long long& v) { Paused_State = v; }
    const long long& GetPaused_State() const { return Paused_State; }
    void SetpausedState(const long long& v) { pausedState = v; }
    const long long& GetpausedState() const { return pausedState; }
    // Does not tell the toy, unlike OnsetSpeed.
    void Setspeed(const float& v) { speed = v; }
    const float& Getspeed() const { return speed; }
    void SetpauseAutoCountinue(const bool& v) { pauseAutoCountinue = v; }
    const bool& GetpauseAutoCountinue() const { return pauseAutoCountinue; }
    void SetallocateTimeAnimDetection(const bool& v) { allocateTimeAnimDetection = v; }
    const bool& GetallocateTimeAnimDetection() const { return allocateTimeAnimDetection; }
    void SetResource(MechanicsBaseBase* const& v) { Resource = v; }
    MechanicsBaseBase* const* GetResource() const { return &Resource; }
    void SetcustomBlend(ArrayBase* const& v) { customBlend = v; }
    ArrayBase* const* GetcustomBlend() const { return &customBlend; }

    // ---- fields, in this order -----------------------------------------------------------------
    Qo::DynamicArray<int> Stack;
    // The one parked request, written while the toy is busy and used up in StateReached.
    long long Next = none;
    // Written by Pause as the state Continue has to ask for.
    long long Paused_State = none;
    // The state Pause puts the toy into. It is a setting, whereas Paused_State above is remembered
    // at run time.
    long long pausedState = none;
    float speed = 1.0f;
    bool pauseAutoCountinue = true;
    // Allows Allocate to switch processing on for a toy that is already moving.
    bool allocateTimeAnimDetection = true;
    // May hold a toy of another class, so use it through Toy().
    MechanicsBaseBase* Resource = nullptr;
    // Blend times indexed by state number; null is allowed.
    ArrayBase* customBlend = nullptr;
    float initialSpeed = 1.0f;

private:
    MechanicsBase* Toy() const;
    void Rewind(long long s, float blend);
    void StateReached();

    bool m_Working = false;
};

class MechanicsController8 : public MechanicsController {
    GL_DECLARE_TARGET(MechanicsController8)
};

// References to a controller ("MechanicsControllerBase" or derived).
GL_DECLARE_OBJECT_PVP(MechanicsController, MechanicsControllerBase)

class MechanicsControllerInterface : public GLTarget {
    GL_DECLARE_TARGET(MechanicsControllerInterface)
public:
    GL_SIGNAL_INDEX(reportedState)
    GL_SIGNAL_INDEX(clipTime)
    GL_SIGNAL_INDEX(isPlaying)
    GL_SIGNAL_INDEX(isStopped)

    void Initialize() override;

    void OnenterState(const long long& s);
    void Onrewind(const long long& s);
    void Onrewind_withBlend(const long long& s);
    void OngotoState(const long long& s);
    void OngetAnimationStatus();
    void OnreportState();
    void OngetClipTime();

    void Setcontroller(MechanicsControllerBase* const& v) { controller = v; }
    MechanicsControllerBase* const* Getcontroller() const { return &controller; }

    // May point to an object that is not a full controller, so use it through Working().
    MechanicsControllerBase* controller = nullptr;

private:
    // The controller when it is a working one, else null.
    MechanicsController* Working() const;
};
