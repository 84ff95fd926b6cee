#pragma once

// Moves a float, Position, toward Goal by at most Delta per 1/60 s, firing "position" on
// every change and "goalReached" on arrival. It sits in the elements queue only while it has
// somewhere to go.

#include "ZIvozo/Common/LogicControl/InterpolatorMotion.h"

class Interpolator : public InterpolatorMotion<Interpolator> {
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

    // Starts, stops or finishes the movement after a change of goal or speed.
    void Check();
};
