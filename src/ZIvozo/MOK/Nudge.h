#pragma once

// Nudge and tilt. The host calls the table's one NudgeManager every frame: each nudge the
// controller reports shakes the table, strong ones count toward a tilt, and the count falls
// again one step per timeout. A tilt stops the ball saver and the score board, raises the
// all-lamps controller, kills the player's buttons and every tiltable element; TiltBox
// objects let the logic hear its start and end.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/MOKServices.h"
#include "ZIvozo/MOK/Tweaks.h"

class BallManager;
class BallSaverBase;
class GLTable;
class LauncherBase;
class ScoreBoard;
class Tiltable;
class Timer;

class TiltBox : public GLTarget {
    GL_DECLARE_TARGET(TiltBox)
public:
    GL_SIGNAL_INDEX(tiltActivated)
    GL_SIGNAL_INDEX(tiltReseted)
};

class NudgeManager : public GLTarget, public NudgeManagerService {
    GL_DECLARE_TARGET(NudgeManager)
public:
    // A strong nudge, the only kind that counts and fires "Nudge", is above this.
    static constexpr float strongNudge = 0.8f;
    // The all-lamps controller's priority while tilted, and otherwise.
    static constexpr int tiltLampPriority = 10000;
    static constexpr int normalLampPriority = 1;

    GL_SIGNAL_INDEX(tiltWarn)
    GL_SIGNAL_INDEX(tiltReached)
    GL_SIGNAL_INDEX(reseted)
    GL_SIGNAL_INDEX(Nudge)

    void Initialize() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    void Reset() override;

    // ---- NudgeManagerService ----
    void Nudge() override;
    void Process() override;
    void TiltEnableAll() override;

    void TiltDisableAll() override;
    bool IsTilted() override { return IsTiltedByCount(); }
    // Enters the tilt; silent: without "tiltReached".
    void TiltActivated(bool silent);
    // Ends a tilt: the tilt boxes hear it when the controller's flag was set.
    void FullReset() override;
    // The table's tilt test: a limit of 1 or more reached by the count.
    bool IsTiltedByCount() const { return tiltLimit >= 1 && Tilt >= tiltLimit; }

    // What the rule overrides' special game end asks of the tilt (the count and limit as
    // floats; its property accessors keep their own names).
    TweaksTiltService& GetTweaksTilt() { return m_TweaksTilt; }

    const Qo::DynamicArray<Tiltable*>& GetTiltables() const { return m_Tiltables; }
    const Qo::DynamicArray<TiltBox*>& GetTiltBoxes() const { return m_TiltBoxes; }
    Timer* GetTiltTimer() const { return m_TiltTimer; }
    Timer* GetTemporaryDisableTimer() const { return m_TemporaryDisableTimer; }

    // ---- slots ----
    void OnTemporaryDisable();
    void TemporaryDisable() override { OnTemporaryDisable(); }
    void OnsetTiltLimit(const long long& limit) { tiltLimit = limit; }
    void OnresetTiltCounter();
    void OndisableTiltCounting() { Enabled = false; }
    void OnenableTiltCounting() { Enabled = true; }
    void OnenableNudge() { EnableNudge = true; }
    void OndisableNudge() { EnableNudge = false; }

#define QO_NUDGE_PROPERTY(Type, Name)                                                                        \
    void Set##Name(const Type& v) {                                                                          \
        Name = v;                                                                                            \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Name;                                                                                         \
    }
    QO_NUDGE_PROPERTY(bool, EnableNudge)
    QO_NUDGE_PROPERTY(bool, ControllerTiltActivated)
    QO_NUDGE_PROPERTY(bool, Enabled)
    QO_NUDGE_PROPERTY(long long, Tilt)
    QO_NUDGE_PROPERTY(long long, tiltLimit)
    QO_NUDGE_PROPERTY(float, tiltTimeout)
    QO_NUDGE_PROPERTY(float, temporaryDisableTime)
#undef QO_NUDGE_PROPERTY

    // ---- fields, in this order ----
    bool EnableNudge = true;
    // The table is tilted.
    bool ControllerTiltActivated = true;
    // Strong nudges count.
    bool Enabled = true;
    long long Tilt = 0;
    long long tiltLimit = 3;
    float tiltTimeout = 7.0f;
    float temporaryDisableTime = 1.0f;

private:
    void SetControllerTilt(bool on);
    void SetLampPriority(int priority);
    void SetBoardEnabled(bool on);
    void FireTiltBoxes(int signalIndex);
    bool GameRuns();
    // The ball manager, score board and saver, found once.
    void Resolve();

    struct TweaksTilt : TweaksTiltService {
        explicit TweaksTilt(NudgeManager* manager) : owner(manager) {}
        float GetTiltLimit() override { return float(owner->tiltLimit); }
        float GetTilt() override { return float(owner->Tilt); }
        // The count as the nearest integer the count can hold.
        void SetTilt(float tilt) override {
            owner->Tilt = tilt != tilt       ? 0
                          : tilt >= 9.2e18f  ? INT64_MAX
                          : tilt <= -9.2e18f ? INT64_MIN
                                             : (long long)tilt;
        }
        void TiltActivated(bool silent) override { owner->TiltActivated(silent); }
        NudgeManager* owner;
    };

    TweaksTilt m_TweaksTilt{this};
    GLTable* m_Host = nullptr;
    Timer* m_TiltTimer = nullptr;
    Timer* m_TemporaryDisableTimer = nullptr;
    Qo::DynamicArray<Tiltable*> m_Tiltables;
    Qo::DynamicArray<TiltBox*> m_TiltBoxes;
    BallManager* m_BallManager = nullptr;
    ScoreBoard* m_ScoreBoard = nullptr;
    BallSaverBase* m_Saver = nullptr;
    bool m_Resolved = false;
};
