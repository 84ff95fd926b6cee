#pragma once

// The scene's record of one material number (0 no physics, 1 sensor, 2 and up the table's
// solid materials): contact and sound parameters read by the contact solver, the ball's
// splines and the physics sounds. The scene numbers its records and sets restitution -1 in
// records 0 and 1.

#include <cstdint>

namespace Physics {

struct MaterialProperties {
    int32_t index = 0; // its own position in the scene's table
    float restitution = 0;
    float staticFriction = 0;
    float kineticFriction = 0;
    float sfxMinVelocity = 1000;
    float sfxVelocityScale = 0; // 1 / (sfxMaxVelocity - sfxMinVelocity), 0 when they meet
    float sfxMinVolume = 0;
    float rollingSfxVelocityDotNormalMax = 0;
    float rollingSfxMinVelocity = 0;
    float rollingSfxVolumeDelta = 0;
    float rollingSfxMaxVolume = 0;
    float rollingSfxPitchOffset = 0;
    float rollingSfxPitchMultiplier = 0;
    float rollingSfxContactNormalYMax = 0;
    int32_t rollingSfxDecayCount = 0;
    int32_t contactSfx[16] = {}; // sound handles
    int32_t contactSfxCount = 0;
    int32_t rollingSfx = -1; // none
    float sfxMaxVelocity = 2000;
};

} // namespace Physics
