#pragma once

// Playing a bound animation: the instance holds the bindings (target, slot, channel) a model
// made from an animation; the iterator plays it (play-mode mapping, per-channel search
// caches), a state takes a snapshot of every channel's value, blends two snapshots and
// applies one. Buffers are sized in initialize; playing allocates nothing.

#include <cstdint>

#include "Qo/AnimationChannel.h"
#include "Qo/Array.h"

namespace Qo {

class Animatable;

namespace Fp {

class AnimationInstance {
public:
    struct Node {
        Animatable* animatable; // owned by the model
        int targetSlot;
        SharedPointer<AnimationChannel_float> channel;
    };

    float length = 0;     // key time
    float speed = 1;      // key time per second
    int32_t playMode = 0; // 0 plays once, 1 loops
    DynamicArray<Node> nodes;

    void add(Animatable& target, int targetSlot, AnimationChannel_float& channel);
    // Room for n more bindings (exactly count + n when it has to grow).
    void reserveFor(int n);
    // Drops every binding and frees the array.
    void clear() { nodes.destroy(); }
};

// A byte buffer sized once per initialize: kept when the size stays, else reallocated.
class AnimationBuffer {
public:
    AnimationBuffer() {}
    AnimationBuffer(const AnimationBuffer&) = delete;
    AnimationBuffer& operator=(const AnimationBuffer&) = delete;
    ~AnimationBuffer() { delete[] bytes; }

    void resize(int n);
    uint8_t* data() const { return bytes; }
    int size() const { return count; }

private:
    uint8_t* bytes = nullptr;
    int count = 0;
};

class AnimationIterator {
public:
    const AnimationInstance* instance = nullptr;
    float time = 0;      // seconds, as passed in
    float localTime = 0; // after the play-mode mapping
    AnimationBuffer cache;

    // Sizes the cache to the bindings' cache sizes. Must be repeated after bindings change.
    void initialize(const AnimationInstance& instance);
    // Evaluates every channel at t from scratch and applies it.
    void setToAndApply(float t);
    // The same, continuing each channel's search from its cache while time grows; a time
    // that stands still or goes back searches afresh.
    void forwardToAndApply(float t);
    // Play mode 1 wraps t into the period (fmodf, keeping the sign; 0 for a period <= 0).
    float mapTime(float t) const;
};

class AnimationState {
public:
    const AnimationInstance* instance = nullptr;
    AnimationBuffer values;

    void initialize(const AnimationInstance& instance);
    // Every channel's state at key time t × speed; nothing applied.
    void set(float t);
    // The blend of a (weight 1 - w) and b (weight w), channel by channel; a and b must hold
    // states of the same bindings.
    void setInterpolated(float w, const AnimationState& a, const AnimationState& b);
    void apply() const;
};

} // namespace Fp
} // namespace Qo
