#pragma once

// The curve channels: float, point and flag values from linear, stepped, cubic (Bezier) and
// TCB keys, a constant and a procedural noise curve. Every keyed kind holds its keys in one
// array in file order; loading rejects a record without keys.

#include "Qo/AnimationChannel.h"
#include "Qo/Array.h"
#include "Qo/Math.h"

namespace Qo {

// Creates a kind's channel and reads its record; shared by the kinds' creator classes.
template <class T> class AnimationChannelCreator : public AnimationChannel_creator {
public:
    AnimationChannel_float* create(InputStream& stream) const override {
        T* channel = new T;
        if (!channel->load(stream)) {
            delete channel;
            return nullptr;
        }
        return channel;
    }
};

// One cubic segment: time T(s) = t0 + t1 s + t2 s^2 + t3 s^3 and value V(s) likewise with
// c0..c3, for s in [0, 1].
struct SegmentChannel {
    float t0, t1, t2, t3;
    float c0, c1, c2, c3;

    float endTime() const { return (t0 + t1) + (t2 + t3); }
    float endValue() const { return (c0 + c1) + (c2 + c3); }
    // The value where T(s) = t, s found by twenty rounds of bisection.
    float solve(float t) const;
};
inline float keyTime(const SegmentChannel& segment) {
    return segment.t0;
}

// A TCB key with N value components.
template <int N> struct TcbKey {
    float time;
    float value[N];
    float tension, continuity, bias;
    float easeIn;  // as the curve arrives at this key
    float easeOut; // as it leaves this key
};

// ---- scalar kinds ---------------------------------------------------------------------------

// A scalar kind that is not blended: blending falls back to the defaults of every channel.
template <int ID, class T, class Creator>
class AnimationChannel_UnblendedFloat
    : public TypeInfoableDerived<ID, AnimationChannel_float_float, T, Creator> {
public:
    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override {
        return AnimationChannel_float::regTo(blender, target, targetSlot);
    }
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override {
        AnimationChannel_float::setToAndBlend(t, blender, index, weight, cache);
    }
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override {
        AnimationChannel_float::forwardToAndBlend(t, blender, index, weight, cache);
    }
};

// 0x3003: linear between keys of time and value.
class AnimationChannel_float_Linear_float;
class AnimationChannel_float_Linear_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Linear_float> {};
class AnimationChannel_float_Linear_float
    : public TypeInfoableDerived<0x3003, AnimationChannel_float_float, AnimationChannel_float_Linear_float,
                                 AnimationChannel_float_Linear_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Linear_float";
    struct Key {
        float time;
        float value;
    };
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    AnimationChannel_float* clone() const override;
    float value(float t) const override;
    // The value at t once the search found key i (-1 before the first key).
    float valueFrom(int i, float t) const;
    void addToValues(float x) override;
    void multiplyValues(float x) override;
};

// 0x3004: cubic segments, each solved for time. Its cache holds the segment index (-1
// before the first, n past the last).
class AnimationChannel_float_Bezier_float;
class AnimationChannel_float_Bezier_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Bezier_float> {};
class AnimationChannel_float_Bezier_float
    : public TypeInfoableDerived<0x3004, AnimationChannel_float_float, AnimationChannel_float_Bezier_float,
                                 AnimationChannel_float_Bezier_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Bezier_float";
    DynamicArray<SegmentChannel> segments;

    bool load(InputStream& stream);
    int cacheSize() const override { return 4; }
    AnimationChannel_float* clone() const override;
    float value(float t) const override;
    float setToAndValue(float t, Pointer& cache) const override;
    float forwardToAndValue(float t, Pointer& cache) const override;
    void addToValues(float x) override;
    void multiplyValues(float x) override;

private:
    // The index setToAndValue stores, and the value there.
    float search(float t, int& index) const;
};

// 0x3005: Hermite curve with tension, continuity, bias and easing; not blended.
class AnimationChannel_float_MaxTcb_float;
class AnimationChannel_float_MaxTcb_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_MaxTcb_float> {};
class AnimationChannel_float_MaxTcb_float
    : public AnimationChannel_UnblendedFloat<0x3005, AnimationChannel_float_MaxTcb_float,
                                             AnimationChannel_float_MaxTcb_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_MaxTcb_float";
    typedef TcbKey<1> Key;
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    AnimationChannel_float* clone() const override;
    float value(float t) const override;
    void addToValues(float x) override;
    void multiplyValues(float x) override;
};

// 0x3006: one value at every time.
class AnimationChannel_float_Constant_float;
class AnimationChannel_float_Constant_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Constant_float> {};
class AnimationChannel_float_Constant_float
    : public TypeInfoableDerived<0x3006, AnimationChannel_float_float, AnimationChannel_float_Constant_float,
                                 AnimationChannel_float_Constant_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Constant_float";
    float constant = 0;

    bool load(InputStream& stream);
    AnimationChannel_float* clone() const override;
    float value(float t) const override;
    void addToValues(float x) override { constant += x; }
    void multiplyValues(float x) override { constant *= x; }
};

// 0x3007: a step curve holding each key's value until the next.
class AnimationChannel_float_List_float;
class AnimationChannel_float_List_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_List_float> {};
class AnimationChannel_float_List_float
    : public TypeInfoableDerived<0x3007, AnimationChannel_float_float, AnimationChannel_float_List_float,
                                 AnimationChannel_float_List_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_List_float";
    typedef AnimationChannel_float_Linear_float::Key Key;
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    AnimationChannel_float* clone() const override;
    float value(float t) const override;
    void addToValues(float x) override;
    void multiplyValues(float x) override;
};

// 0x3008: gradient noise over time, optionally six octaves (fractal); not blended.
class AnimationChannel_float_MaxNoise_float;
class AnimationChannel_float_MaxNoise_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_MaxNoise_float> {};
class AnimationChannel_float_MaxNoise_float
    : public AnimationChannel_UnblendedFloat<0x3008, AnimationChannel_float_MaxNoise_float,
                                             AnimationChannel_float_MaxNoise_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_MaxNoise_float";
    uint32_t seed = 0; // only the low byte is used
    float frequency = 0;
    float strength = 0;
    float center = 0;
    float roughness = 0;
    float unused[4] = {};
    uint8_t fractal = 0;
    float octaveWeights[6] = {};

    bool load(InputStream& stream);
    AnimationChannel_float* clone() const override;
    float value(float t) const override;
    void addToValues(float x) override { center += x; }
    void multiplyValues(float x) override {
        strength *= x;
        center *= x;
    }
    // One octave of the noise at y.
    static float noise(float y);
};

// ---- point kinds ----------------------------------------------------------------------------

// 0x3041: linear per component.
class AnimationChannel_float_Linear_Point3_float;
class AnimationChannel_float_Linear_Point3_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Linear_Point3_float> {};
class AnimationChannel_float_Linear_Point3_float
    : public TypeInfoableDerived<0x3041, AnimationChannel_float_Point3_float,
                                 AnimationChannel_float_Linear_Point3_float,
                                 AnimationChannel_float_Linear_Point3_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Linear_Point3_float";
    struct Key {
        float time;
        Point3_float value;
    };
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    Point3_float value(float t) const override;
};

// 0x3042: an x, a y and a z segment per key; the x segments' times choose the segment.
class AnimationChannel_float_Bezier_Point3_float;
class AnimationChannel_float_Bezier_Point3_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Bezier_Point3_float> {};
class AnimationChannel_float_Bezier_Point3_float
    : public TypeInfoableDerived<0x3042, AnimationChannel_float_Point3_float,
                                 AnimationChannel_float_Bezier_Point3_float,
                                 AnimationChannel_float_Bezier_Point3_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Bezier_Point3_float";
    struct Key {
        SegmentChannel component[3];
    };
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    Point3_float value(float t) const override;
    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override;
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override;
};
inline float keyTime(const AnimationChannel_float_Bezier_Point3_float::Key& key) {
    return key.component[0].t0;
}

// 0x3043: TCB per component.
class AnimationChannel_float_MaxTcb_Point3_float;
class AnimationChannel_float_MaxTcb_Point3_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_MaxTcb_Point3_float> {};
class AnimationChannel_float_MaxTcb_Point3_float
    : public TypeInfoableDerived<0x3043, AnimationChannel_float_Point3_float,
                                 AnimationChannel_float_MaxTcb_Point3_float,
                                 AnimationChannel_float_MaxTcb_Point3_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_MaxTcb_Point3_float";
    typedef TcbKey<3> Key;
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    Point3_float value(float t) const override;
};

// ---- flag kind ------------------------------------------------------------------------------

// 0x3061: a step curve of flags. States hold the flag as a 32-bit 0 or 1.
class AnimationChannel_float_List_bool;
class AnimationChannel_float_List_bool_creator
    : public AnimationChannelCreator<AnimationChannel_float_List_bool> {};
class AnimationChannel_float_List_bool
    : public TypeInfoableDerived<0x3061, AnimationChannel_float_bool, AnimationChannel_float_List_bool,
                                 AnimationChannel_float_List_bool_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_List_bool";
    struct Key {
        float time;
        uint8_t flag;
        uint8_t padding[3];
    };
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    int stateSize() const override { return 4; }
    void cut(float start, float end) override;
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    bool value(float t) const override;
    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override;
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override;
};

} // namespace Qo
