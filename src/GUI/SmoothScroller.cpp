/*
 * Moves m_Pos toward m_Target one step at a time, choosing a constant acceleration for the step
 * from the speed and the distance left, then integrating it.
 */
#include "GUI/SmoothScroller.h"

#include <cmath>

namespace {

float Sign(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

} // namespace

void cSmoothScroller::Update(float dt) {
    const float p = m_Pos;
    const float t = m_Target;
    const float v = m_Speed;
    const float m = m_MaxSpeed;
    const float dist = std::fabs(p - t);
    float dir = std::fabs(v) < 0.001f ? 0.0f : Sign(v);
    if (dir == 0.0f && dist > 0.001f)
        dir = Sign(t - p);

    float a;
    if (dir * (t - p) > 0.0f) {
        // Braking distance: speed 2 with deceleration 5 needs 2 * 2 / 10 = 0.4 units, so from 0.4
        // away the branch below brakes at 5.
        if (dist <= v * v / (2.0f * m_Deceleration)) {
            // The constant deceleration that stops exactly on the target.
            a = dist < 0.001f ? 0.0f : -dir * v * v / (2.0f * dist);
        } else {
            if (std::fabs(v) < std::fabs(m))
                a = dir * m_Acceleration;
            else if (std::fabs(v) > std::fabs(m))
                a = -dir * m_Deceleration;
            else
                a = 0.0f;
            // Land on the limit rather than step across it.
            if (Sign(v - m) != Sign(v + a * dt * 0.5f - m))
                a = (m - v) / dt;
        }
    } else {
        a = -dir * m_Acceleration;
    }

    float p2 = p + (v + a * dt * 0.5f) * dt;
    float v2 = v + a * dt;
    // A step that would jump over the target ends on it, at rest.
    if ((p < t && p2 > t) || (p > t && p2 < t)) {
        p2 = t;
        v2 = 0.0f;
    }
    // Turning back stops at rest first; the next step then takes its direction from the target.
    if (Sign(v2) * Sign(v) < 0.0f)
        v2 = 0.0f;
    m_Pos = p2;
    m_Speed = v2;
}
