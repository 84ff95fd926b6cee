#pragma once

// Animation channels: shared objects that compute one animated value from key time and hand
// it to a target (Qo::Animatable). Channels are created from typed records (family 0x3000)
// and never change while they play: every per-playback datum lives in the caller's cache and
// state buffers, which the channels walk through with the cursors below.

#include <cstdint>
#include <cstring>

#include "Qo/SharedPointer.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

class Animatable;
class InputStream;
struct Point3_float;
struct Quaternion_float;

namespace Fp {
class AnimationBlender;
}

// A write (and read) cursor over a cache or state buffer; each channel moves it by exactly
// its own size.
class Pointer {
public:
    uint8_t* at;

    explicit Pointer(void* buffer) : at(static_cast<uint8_t*>(buffer)) {}

    template <class T> T peek() const {
        T value;
        std::memcpy(&value, at, sizeof(T));
        return value;
    }
    template <class T> void poke(T value) { std::memcpy(at, &value, sizeof(T)); }
    template <class T> T read() {
        T value = peek<T>();
        at += sizeof(T);
        return value;
    }
    template <class T> void write(T value) {
        poke(value);
        at += sizeof(T);
    }
};

// A read cursor over a source state of a blend.
class ConstPointer {
public:
    const uint8_t* at;

    explicit ConstPointer(const void* buffer) : at(static_cast<const uint8_t*>(buffer)) {}

    template <class T> T read() {
        T value;
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};

class AnimationChannel_float;

// Builds a channel of one kind from its record (the bytes after the type id). The creators
// of the abstract classes create nothing.
class AnimationChannel_creator {
public:
    virtual ~AnimationChannel_creator() {}
    // A new channel (reference count 0), or null with the stream marked failed.
    virtual AnimationChannel_float* create(InputStream& stream) const = 0;
};

// Type id 0x3000: the root of every channel kind.
class AnimationChannel : public SharedObject,
                         public TypeInfoableRoot<0x3000, AnimationChannel, AnimationChannel_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel";

    // Calling an operation the kind does not support is a programming error: stops the
    // program naming the kind and the operation.
    [[noreturn]] void unsupported(const char* operation) const;
};

// Type id 0x3001: a channel driven by float key time; the interface of every kind.
class AnimationChannel_float
    : public TypeInfoableDerived<0x3001, AnimationChannel, AnimationChannel_float, AnimationChannel_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float";

    // Reads a typed channel record of the family below `family` (this class's by default),
    // following replacement ids. Null for id 0 with the stream intact; null with the stream
    // marked failed for an unknown or abstract id or a bad record.
    static AnimationChannel_float* create(InputStream& stream, const TypeInfo& family = m_stypeInfo);

    virtual int stateSize() const { return 0; }
    virtual int cacheSize() const { return 0; }
    // A deep copy with reference count 0.
    virtual AnimationChannel_float* clone() const;
    // Restricts the keys to [start, end]; only the flag list has keys to restrict.
    virtual void cut(float start, float end) { (void)start, (void)end; }
    virtual void getState(float t, Pointer& state) const;
    virtual void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const;
    virtual void applyState(Pointer& state, Animatable& target, int targetSlot) const;
    virtual void apply(float t, Animatable& target, int targetSlot) const = 0;
    // The defaults keep no cache (size 0) and evaluate from scratch.
    virtual void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const;
    virtual void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const;
    virtual int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const;
    virtual void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                               Pointer& cache) const;
    virtual void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                                   Pointer& cache) const;
};

// Type id 0x3002: a float-valued curve. Every scalar kind keeps one float of state (the
// value at t), blended linearly.
class AnimationChannel_float_float
    : public TypeInfoableDerived<0x3002, AnimationChannel_float, AnimationChannel_float_float,
                                 AnimationChannel_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_float";

    int stateSize() const override { return 4; }
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;
    // Apply what setToAndValue and forwardToAndValue give.
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;

    virtual float value(float t) const = 0;
    // The defaults keep no cache.
    virtual float setToAndValue(float t, Pointer& cache) const {
        (void)cache;
        return value(t);
    }
    virtual float forwardToAndValue(float t, Pointer& cache) const {
        (void)cache;
        return value(t);
    }
    // Reads back a state written by getState.
    virtual float valueState(Pointer& state) const { return state.read<float>(); }
    virtual void addToValues(float x) = 0;
    virtual void multiplyValues(float x) = 0;

    // Blending into a float accumulator, with the values setToAndValue and forwardToAndValue
    // give; the kinds that do not blend override these.
    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override;
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override;
};

// Type id 0x3040: a point-valued curve. Its kinds keep the three components as state,
// blended linearly.
class AnimationChannel_float_Point3_float
    : public TypeInfoableDerived<0x3040, AnimationChannel_float, AnimationChannel_float_Point3_float,
                                 AnimationChannel_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Point3_float";

    int stateSize() const override { return 12; }
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;

    virtual Point3_float value(float t) const = 0;
};

// Type id 0x3060: a flag-valued curve.
class AnimationChannel_float_bool
    : public TypeInfoableDerived<0x3060, AnimationChannel_float, AnimationChannel_float_bool,
                                 AnimationChannel_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_bool";

    void apply(float t, Animatable& target, int targetSlot) const override;

    virtual bool value(float t) const = 0;
};

// Type id 0x3080: a rotation-valued curve.
class AnimationChannel_float_Quaternion_float
    : public TypeInfoableDerived<0x3080, AnimationChannel_float, AnimationChannel_float_Quaternion_float,
                                 AnimationChannel_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Quaternion_float";

    void apply(float t, Animatable& target, int targetSlot) const override;

    virtual Quaternion_float value(float t) const = 0;
};

// The search over keys sorted by time (times not decreasing), n >= 1, shared by the keyed
// kinds. A key's time is keyTime(key): its `time` unless a kind says otherwise.
template <class Key> float keyTime(const Key& key) {
    return key.time;
}

namespace KeySearch {

// -1 before the first key; n - 1 from the last key on; else the last key whose time is at
// most t (key 0 for two keys, without a search).
template <class Key> int find(const Key* keys, int n, float t) {
    // written so that a NaN time (or key time) never reaches the halving, which needs
    // keys[0] <= t < keys[n - 1] to end
    if (!(t >= keyTime(keys[0])))
        return -1;
    if (!(t < keyTime(keys[n - 1])))
        return n - 1;
    if (n == 2)
        return 0;
    int lo = 0;
    int hi = n - 1;
    while (hi != lo + 1) {
        const int mid = (lo + hi) / 2;
        if (keyTime(keys[mid]) > t)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// Steps on from a found index c (-1 included) while the next key's time is at most t; never
// goes back.
template <class Key> int forward(const Key* keys, int n, int c, float t) {
    while (c < n - 1 && keyTime(keys[c + 1]) <= t)
        ++c;
    return c;
}

// Between key i and key i + 1.
template <class Key> float factor(const Key* keys, int i, float t) {
    return (t - keyTime(keys[i])) / (keyTime(keys[i + 1]) - keyTime(keys[i]));
}

} // namespace KeySearch

} // namespace Qo
