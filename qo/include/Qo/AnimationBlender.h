#pragma once

// Accumulates weighted channel values per target and slot: channels register with regTo
// (which finds or appends the accumulator) and add their values with the blend operations.
// Turning the sums into target values is the caller's step.

#include "Qo/Array.h"

namespace Qo {

class Animatable;
struct Point3_float;
struct Quaternion_float;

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

    struct Tqs {
        Animatable* target;
        int targetSlot;
        float translation[3];
        float translationWeight;
        float rotation[4]; // x, y, z, w
        float rotationWeight;
        float scale[3];
        float scaleWeight;
    };

    DynamicArray<Float> floats;
    DynamicArray<Float3> float3s;
    DynamicArray<Tqs> tqss;

    // The index of the accumulator of that target and slot; a new one starts at 0.
    int add_float(Animatable& target, int targetSlot);
    int add_float3(Animatable& target, int targetSlot);
    int add_tqs(Animatable& target, int targetSlot);
    // sum += value × weight (fused), weight total += weight.
    void blend_float(int index, float weight, float value);
    void blend_float3(int index, float weight, const float* value);
    // The rotation sum takes q with the sign that agrees with it (q and -q add up); the first
    // contribution sets it.
    void blend_q(int index, float weight, const Quaternion_float& q);
    void blend_tq(int index, float weight, const Point3_float& t, const Quaternion_float& q);
    void blend_tqs(int index, float weight, const Point3_float& t, const Quaternion_float& q,
                   const Point3_float& s);
};

} // namespace Fp
} // namespace Qo
