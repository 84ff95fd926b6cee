#pragma once

// Moves a float, Position, toward Goal by at most Delta per 1/60 s, firing "position" on
// every change and "goalReached" on arrival. It sits in the elements queue only while it has
// somewhere to go.

#include "ZIvozo/Common/Core/GLProcessable.h"

class Interpolator : public GLProcessableTarget<GLConstants::queueElements> {
    GL_DECLARE_TARGET(Interpolator)
public:
    GL_SIGNAL_INDEX(position)
    GL_SIGNAL_INDEX(goalReached)

    void Initialize() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void Process(float dt) override;

    void OnsetPosition(const float& value);
    void OnsetGoal(const float& value);
    void OnsetMaxDeltaPerFrame(const float& value);

    // Starts, stops or finishes the movement after a change of goal or speed.
    void Check();
    // Snaps to the goal, leaves the queue and fires "goalReached".
    void GoalReached();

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

private:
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

// The arrival tolerance of an interpolator: epsilon per 1/60 s at the host's logic frame rate.
float GLInterpolatorTolerance(float epsilon);
