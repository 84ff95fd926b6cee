/*
 * Arithmetic for the table's cameras, tilt, nudge and attachments, working only on its arguments.
 * Some of these are state kept by the caller: the two tilt functions replace a reference too small
 * to give a direction, and nudgeStep advances the phase, which is negative while no nudge runs.
 */
#include "Table/TableFrameMath.h"

#include <cmath>

namespace TableMath {

Qo::Vector3_float deviceTilt(int orientation, float ax, float ay, float az) {
    switch (orientation) {
    case 1:
        return {-ay, ax, az};
    case 2:
        return {-ax, -ay, az};
    case 3:
        return {ay, -ax, az};
    default:
        return {ax, ay, az};
    }
}

float singleBallPosition(float ballZ, float startZ, float endZ) {
    // Start and end at one height leave no span to divide by: the ball is before the start
    // up to that height and past the end beyond it.
    if (endZ == startZ)
        return ballZ > startZ ? 2.0f : -1.0f;
    return (ballZ - startZ) / (endZ - startZ);
}

float tiltPosition(Qo::Vector3_float& reference, const Qo::Vector3_float& tilt) {
    const float r2 = reference.y * reference.y + reference.z * reference.z;
    if (r2 <= tiltDeadZoneSq) {
        reference = tilt;
        return 0.5f;
    }
    const float c2 = tilt.y * tilt.y + tilt.z * tilt.z;
    if (c2 <= tiltDeadZoneSq)
        return 0.5f;
    // The cross product over both lengths is the sine of the angle between the tilts. A sine of
    // 1/6, about 9.6 degrees, reaches either end.
    return 3 * (reference.y * tilt.z - reference.z * tilt.y) / (std::sqrt(r2) * std::sqrt(c2)) + 0.5f;
}

float singleBallShift(float ballX, float b, float centreX) {
    if (ballX < b)
        return ballX - b;
    // Between b and its mirror image nothing shifts: with centre 0 and b = -3, a ball at 5 gives
    // 2.
    const float mirror = 2 * centreX - b;
    if (ballX > mirror)
        return ballX - mirror;
    return 0;
}

float tiltShift(Qo::Vector3_float& reference, const Qo::Vector3_float& tilt, float b) {
    const float r2 = reference.x * reference.x + reference.z * reference.z;
    if (r2 <= tiltDeadZoneSq) {
        reference = tilt;
        return 0;
    }
    const float c2 = tilt.x * tilt.x + tilt.z * tilt.z;
    if (c2 <= tiltDeadZoneSq)
        return 0;
    // Reaches its limit at a sine of 1/8, about 7 degrees.
    float f = 8 * (reference.z * tilt.x - reference.x * tilt.z) / (std::sqrt(r2) * std::sqrt(c2));
    if (f < -1)
        f = -1;
    else if (f > 1)
        f = 1;
    return b * f;
}

float screenFov(float fov, int orientation, bool customViewport) {
    if (!customViewport && isLandscape(orientation))
        fov = 2 * std::atan((16.0f / 9.0f) * std::tan((4.0f / 3.0f) * fov / 2));
    return 2 * std::atan(screenAspectFactor * std::tan(fov / 2));
}

void nudgeStep(float& phase, float amplitudeX, float amplitudeZ, float dt, Qo::Vector3_float& offset,
               Qo::Vector3_float& velocity) {
    offset = {0, 0, 0};
    velocity = {0, 0, 0};
    if (phase < 0)
        return;
    phase += nudgePhaseRate * dt;
    if (phase >= nudgePhaseEnd) {
        phase = -1;
        return;
    }
    // Starts at 0 and peaks at 1 when the phase is pi.
    const float o = (1 - std::cos(phase)) / 2;
    const float v = 25 * std::sin(phase);
    offset = {amplitudeX * o, 0, amplitudeZ * o};
    velocity = {amplitudeX * v, 0, amplitudeZ * v};
}

float attachmentKeep(float smoothing, float dt) {
    if (smoothing < 1e-5f)
        return 0;
    // Smoothing 0.5 keeps 0.5 after 0.05 s and 0.25 after 0.1 s.
    if (dt > 0)
        return std::pow(smoothing, 20 * dt);
    return 1;
}

} // namespace TableMath
