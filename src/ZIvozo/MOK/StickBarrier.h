#pragma once

// The stuck-ball barrier: frees a ball that came to rest where nothing will move it again.
// Each ball present at initialisation has a stick timer; a free ball that stays still (its
// smoothed position within about 0.003 table units) outside the legal sensors, off the
// flippers and the marked colliders and not captured is freed when its timer runs out: a
// ball-search telemetry event, "Escaped" and, unless the logic handles it, the ball hidden
// and an automatic launch asked for. A ball leaving the "Aura" sensor is freed at once. The
// stick timers save themselves as engine objects; the watch (each ball's reference and
// smoothed position) travels with the stored table, so that a restored game frees its balls
// when the stored one would have.

#include "Qo/Array.h"
#include "Qo/Math.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/MOKServices.h"

#include <stdint.h>

class BallManager;
class GLBall;
class GLSensor;
class GLTable;
class Timer;
namespace Physics {
class RigidBodyBase;
}

class StickBarrier : public GLTarget, public StickBarrierService {
    GL_DECLARE_TARGET(StickBarrier)
public:
    // A squared move of the smoothed position above this counts as moving.
    static constexpr float restDistanceSq = 1e-5f;

    GL_SIGNAL_INDEX(Escaped)

    void Initialize() override;

    // ---- StickBarrierService ----
    void Process() override;
    // The table reset: the timeout the logic file gave.
    void RestartTimer() override { stickTimeOut = m_InitialStickTimeout; }
    void ResetBallStickTimer(int ball) override;
    uint32_t LegalRestingBalls() override { return m_LegalSet; }
    void SaveWatch(DataBufferIOHandler& out) override;
    bool LoadWatch(DataBufferIOHandler& in) override;

    void Escape(int ball);

    // ---- slots ----
    void OnresetBallStickTimer(const long long& ball) { ResetBallStickTimer(int(int32_t(uint64_t(ball)))); }
    void OnsetStickTimeout(const float& seconds);

    Timer* GetStickTimer(int ball) const {
        return ball >= 0 && ball < m_Timers.count ? m_Timers[ball] : nullptr;
    }
    const Qo::DynamicArray<Physics::RigidBodyBase*>& GetWatchedBodies() const { return m_Watched; }

    void SetautoEscapeHandle(const bool& v) { autoEscapeHandle = v; }
    const bool& GetautoEscapeHandle() const { return autoEscapeHandle; }
    void SetstickTimeOut(const float& v) { stickTimeOut = v; }
    const float& GetstickTimeOut() const { return stickTimeOut; }
    void SetAura(GLSensor* const& v) { Aura = v; }
    GLSensor* const* GetAura() const { return &Aura; }
    void SetLegalSensor_1(GLSensor* const& v) { LegalSensor[0] = v; }
    GLSensor* const* GetLegalSensor_1() const { return &LegalSensor[0]; }
    void SetLegalSensor_2(GLSensor* const& v) { LegalSensor[1] = v; }
    GLSensor* const* GetLegalSensor_2() const { return &LegalSensor[1]; }
    void SetLegalSensor_3(GLSensor* const& v) { LegalSensor[2] = v; }
    GLSensor* const* GetLegalSensor_3() const { return &LegalSensor[2]; }
    void SetLegalSensor_4(GLSensor* const& v) { LegalSensor[3] = v; }
    GLSensor* const* GetLegalSensor_4() const { return &LegalSensor[3]; }

    // ---- fields, in this order ----
    bool autoEscapeHandle = true;
    float stickTimeOut = 7.0f;
    GLSensor* Aura = nullptr;
    GLSensor* LegalSensor[4] = {};

private:
    GLBall* BallAt(int i) const;
    // The ball manager, found once.
    void Resolve();

    float m_InitialStickTimeout = 7.0f;
    Qo::DynamicArray<Timer*> m_Timers;
    Qo::DynamicArray<Physics::RigidBodyBase*> m_Watched;
    Qo::DynamicArray<GLSensor*> m_Legal;
    Qo::DynamicArray<Qo::Vector3_float> m_Reference;
    Qo::DynamicArray<Qo::Vector3_float> m_Smoothed;
    uint32_t m_LegalSet = 0;
    GLTable* m_Host = nullptr;
    BallManager* m_BallManager = nullptr;
    bool m_Resolved = false;
};
