#pragma once

// Accumulates weighted channel values per target and slot: channels register with regTo
// (which finds or appends the accumulator) and add their values with the blend operations.
// Turning the sums into target values is the caller's step.

#include "Qo/Array.h"

namespace Qo {

class Animatable;

namespace Fp {

class AnimationBlender {
public:
    struct Float {
        Animatable* target;
        int targetSlot;
        float sum;
        float weight;
    };
    struct Float3 {
        Animatable* target;
        int targetSlot;
        float sum[3];
        float weight;
    };

    DynamicArray<Float> floats;
    DynamicArray<Float3> float3s;

    // The index of the accumulator of that target and slot; a new one starts at 0.
    int add_float(Animatable& target, int targetSlot);
    int add_float3(Animatable& target, int targetSlot);
    // sum += value × weight (fused), weight total += weight.
    void blend_float(int index, float weight, float value);
    void blend_float3(int index, float weight, const float* value);
};

} // namespace Fp
} // namespace Qo
