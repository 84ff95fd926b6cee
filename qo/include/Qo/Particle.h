#pragma once

// One particle of an emitter, and the parameter curves that drive particles over the
// emitter's cycle or over their own lives.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Math.h"

namespace Qo {

class InputStream;

namespace Fp {

// Nineteen 32-bit words; an emitter's array of them starts zeroed.
struct Particle {
    Point3_float position; // world, or the emitter's space for a local emitter
    uint32_t flipBits;     // bit 1 mirrors u, bit 2 mirrors v
    Vector3_float velocity;
    float age;           // 0 at birth, 1 at death
    Vector3_float force; // collected from the force fields in the current step
    float lifetime;
    union {
        // Sprites: the key segments of the alpha, width and height channels, 8 bits each.
        uint32_t keyIndex;
        // Meshes: the rotation axis.
        float axis[3];
    };
    float size;
    float rotation;
    float rotationOffset;
    float frame;

    static constexpr int alphaKeyShift = 0;
    static constexpr int widthKeyShift = 8;
    static constexpr int heightKeyShift = 16;
};
static_assert(sizeof(Particle) == 19 * 4, "a particle is nineteen words");

// A channel: the line from value0 at 0 to value1 at 1, or the piecewise-linear curve through
// its keys (in increasing time).
class ParticleParameter {
public:
    struct Key {
        float time;
        float value;
    };

    float value0 = 0;
    float value1 = 0;
    DynamicArray<Key> keys;

    bool isKeyed() const { return keys.getCount() != 0; }
    // Before key 0 the first segment extends; past the last key its value holds.
    float evaluate(float t) const;
    // The exact integral from a to b (0 for a == b; negative for b < a).
    float integrate(float a, float b) const;
    // The keyed curve's integral.
    float integrate_(float a, float b) const;
    // u32 key count; 0: value0 and value1 (old keys are freed); else count (time, value)
    // pairs. False, with the stream failed, when the keys run past the data.
    bool load(InputStream& stream);
};

} // namespace Fp
} // namespace Qo
