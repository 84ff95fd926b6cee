#pragma once

// The arithmetic of a table frame and its cameras, kept apart from the Table so that each
// rule can be checked on plain numbers: the device tilt, the camera parameters of the ball
// and tilt cameras, the field of view for the screen, the nudge shake, the attachment
// smoothing and the HUD values.

#include "Qo/Math.h"

namespace TableMath {

// Share of the old camera lens kept per second, and of the old device tilt.
constexpr float cameraKeepPerSecond = 0.00671845f;
constexpr float tiltKeepPerSecond = 0.05f;
// Below this squared length a tilt is treated as no tilt at all.
constexpr float tiltDeadZoneSq = 0.01f;
// The nudge shake: phase speed (radians per second) and the whole shake's phase.
constexpr float nudgePhaseRate = 50.0f;
constexpr float nudgePhaseEnd = 6.28318530717958647692f;
// Height over width of the 16:9 view the camera nodes were made for.
constexpr float screenAspectFactor = 0.5625f;

// The controller's acceleration turned into the table's frame by the device orientation
// (0 to 3; any other value leaves it as it is).
Qo::Vector3_float deviceTilt(int orientation, float ax, float ay, float az);

// keep * old + (1 - keep) * value.
inline float smooth(float old, float value, float keep) {
    return keep * old + (1 - keep) * value;
}

// The single-ball camera's position between its start (0) and end (1) along z; with start
// and end at one height, below 0 up to it and above 1 beyond it.
float singleBallPosition(float ballZ, float startZ, float endZ);
// The tilt camera's position from the reference and the current tilt (their y and z); a
// reference inside the dead zone is replaced by the current tilt (the camera re-centres).
float tiltPosition(Qo::Vector3_float& reference, const Qo::Vector3_float& tilt);
// The single-ball camera's sideways move: none while the ball's x is inside the band from b
// to its mirror image about the centre, else the distance to the band.
float singleBallShift(float ballX, float b, float centreX);
// The tilt camera's sideways move, b times the sideways tilt factor clamped to [-1, 1]; the
// reference re-centres as in tiltPosition.
float tiltShift(Qo::Vector3_float& reference, const Qo::Vector3_float& tilt, float b);
// The vertical field of view of a camera node turned into the one drawn with, by the
// device orientation and whether the table is drawn into a custom viewport.
float screenFov(float fov, int orientation, bool customViewport);
// Whether an orientation shows the table in landscape (1 and 3).
inline bool isLandscape(int orientation) {
    return orientation == 1 || orientation == 3;
}
inline bool isPortrait(int orientation) {
    return orientation == 0 || orientation == 2;
}

// One frame of the nudge shake: the phase advances (an idle phase of -1 stays idle) and
// the offset and velocity along x and z come out; at the end of the shake the phase
// returns to -1 and both are zero.
void nudgeStep(float& phase, float amplitudeX, float amplitudeZ, float dt, Qo::Vector3_float& offset,
               Qo::Vector3_float& velocity);

// Share of the old state an attachment keeps this frame: the smoothing value is the share
// kept per 1/20 second.
float attachmentKeep(float smoothing, float dt);

// One frame of a HUD value towards its target (targets below 0 are unset).
inline float hudStep(float value, float target) {
    if (target < 0)
        return value;
    if (value < 0)
        value = 0;
    return value * 0.9f + target * 0.1f;
}

} // namespace TableMath
