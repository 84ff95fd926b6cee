#pragma once

// What the plain and the goal-seeking interpolator share: the moving value and its settings,
// the start values, the hot-seat saving rule, the smooth stop and the arrival. Derived is the
// registered class; it provides Check and the signals "position" and "goalReached".

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLProcessable.h"

// The arrival tolerance of an interpolator: epsilon per 1/60 s at the host's logic frame rate.
float GLInterpolatorTolerance(float epsilon);

template <class Derived> class InterpolatorMotion : public GLProcessableTarget<GLConstants::queueElements> {
public:
    void OnsetMaxDeltaPerFrame(const float& value) {
        m_Delta = value;
        static_cast<Derived*>(this)->Check();
    }

    // Snaps to the goal, leaves the queue and fires "goalReached".
    void GoalReached() {
        if (m_Position != m_Goal) {
            m_Position = m_Goal;
            EmitValue(Derived::SignalpositionIndex(), m_Position);
        }
        m_LastDelta = 0.0f;
        DisableProcess();
        EmitSignal(Derived::SignalgoalReachedIndex());
    }

    void SetPosition(const float& v) { m_Position = v; }
    const float& GetPosition() const { return m_Position; }
    void SetGoal(const float& v) { m_Goal = v; }
    const float& GetGoal() const { return m_Goal; }
    void SetLastDelta(const float& v) { m_LastDelta = v; }
    const float& GetLastDelta() const { return m_LastDelta; }
    void SetDelta(const float& v) { m_Delta = v; }
    const float& GetDelta() const { return m_Delta; }
    void SetskipHotSeat(const bool& v) { m_skipHotSeat = v; }
    const bool& GetskipHotSeat() const { return m_skipHotSeat; }
    void SetPositionVsHotseat_SmartWorkaround(const bool& v) { m_PositionVsHotseat_SmartWorkaround = v; }
    const bool& GetPositionVsHotseat_SmartWorkaround() const { return m_PositionVsHotseat_SmartWorkaround; }
    void SetstartingPosition(const float& v) { m_startingPosition = v; }
    const float& GetstartingPosition() const { return m_startingPosition; }
    void Setepsilon(const float& v) { m_epsilon = v; }
    const float& Getepsilon() const { return m_epsilon; }
    void SetstartingDeltaPerFrame(const float& v) { m_startingDeltaPerFrame = v; }
    const float& GetstartingDeltaPerFrame() const { return m_startingDeltaPerFrame; }
    void SetsmoothStop(const bool& v) { m_smoothStop = v; }
    const bool& GetsmoothStop() const { return m_smoothStop; }

protected:
    // Back at the starting position and speed, standing still.
    void RestartMotion() {
        m_Position = m_Goal = m_startingPosition;
        m_LastDelta = 0.0f;
        m_Delta = m_startingDeltaPerFrame;
    }

    // Starts, stops or finishes the movement for the distance away from the goal; false when
    // none of the three applies (not queued and already within the tolerance).
    bool CheckMotion(float away) {
        const float tolerance = GLInterpolatorTolerance(m_epsilon);
        if (IsQueued()) {
            if (m_Delta == 0.0f)
                DisableProcess();
            else if (away <= tolerance)
                GoalReached();
            return true;
        }
        if (away > tolerance) {
            EnableProcess();
            return true;
        }
        return false;
    }

    // The step under smooth stop, distance being how far the goal is: half the step on the
    // last stretch, else eased toward the previous step, which it then becomes.
    float SmoothStep(float step, float distance) {
        if (!m_smoothStop)
            return step;
        if (m_Delta > distance)
            step = step * 0.5f;
        else
            step = (step + m_LastDelta * 30.0f) / 31.0f;
        m_LastDelta = step;
        return step;
    }

    // In hot-seat saving the workaround keeps only the goal per player (and keptAlso, when
    // given), so a player change keeps the current position and a check moves it on.
    bool IsSerializableInHotSeat(const GLPropertyDesc& property, const char* keptAlso) {
        if (!(property.flags & GLConstants::propertyFlagSerializable))
            return false;
        if (!engine || !engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
            return true;
        if (m_skipHotSeat)
            return false;
        if (m_PositionVsHotseat_SmartWorkaround)
            return property.name == "Goal" || (keptAlso && property.name == keptAlso);
        return true;
    }

    float m_Position = 0.0f;
    float m_Goal = 0.0f;
    float m_LastDelta = 0.0f;
    float m_Delta = 0.0f;
    bool m_skipHotSeat = false;
    bool m_PositionVsHotseat_SmartWorkaround = true;
    float m_startingPosition = 0.0f;
    float m_epsilon = 0.001f;
    float m_startingDeltaPerFrame = 0.0f;
    bool m_smoothStop = false;
};
