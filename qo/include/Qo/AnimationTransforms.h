#pragma once

// Rotation and transform channels: quaternion curves (slerp, normalised lerp), nested
// channels driving three slots (Channel3) or one slot with two parts (Transform), Euler
// angles from three scalar curves, stepped 3x4 matrices, keyed translation/rotation(/scale)
// tracks, a constant transform, and the three packed tracks (16-bit frames and values,
// delta-coded at load).

#include "Qo/AnimationCurves.h"

namespace Qo {

// ---- quaternion curves ----------------------------------------------------------------------

struct QuaternionKey {
    float time;
    Quaternion_float value;
};

// 0x3081: shortest-arc slerp between keys; no cache.
class AnimationChannel_float_Slerp_Quaternion_float;
class AnimationChannel_float_Slerp_Quaternion_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Slerp_Quaternion_float> {};
class AnimationChannel_float_Slerp_Quaternion_float
    : public TypeInfoableDerived<0x3081, AnimationChannel_float_Quaternion_float,
                                 AnimationChannel_float_Slerp_Quaternion_float,
                                 AnimationChannel_float_Slerp_Quaternion_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Slerp_Quaternion_float";
    DynamicArray<QuaternionKey> keys;

    bool load(InputStream& stream);
    int stateSize() const override { return 16; }
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    Quaternion_float value(float t) const override;
};

// 0x3082: per-component lerp between keys (no sign alignment), normalised; the cache holds
// the key index.
class AnimationChannel_float_Lerp_Quaternion_float;
class AnimationChannel_float_Lerp_Quaternion_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Lerp_Quaternion_float> {};
class AnimationChannel_float_Lerp_Quaternion_float
    : public TypeInfoableDerived<0x3082, AnimationChannel_float_Quaternion_float,
                                 AnimationChannel_float_Lerp_Quaternion_float,
                                 AnimationChannel_float_Lerp_Quaternion_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Lerp_Quaternion_float";
    DynamicArray<QuaternionKey> keys;

    bool load(InputStream& stream);
    int stateSize() const override { return 16; }
    int cacheSize() const override { return 4; }
    void getState(float t, Pointer& state) const override;
    // Aligns the signs of the two states before blending.
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    Quaternion_float value(float t) const override;
    // The value at t once the search found key i (-1 before the first key).
    Quaternion_float valueFrom(int i, float t) const;
};

// ---- nested channels ------------------------------------------------------------------------

// Up to N parts of any kind (missing ones skipped), playing in order through one state and
// one cache; part k drives slot s + k × SlotStep.
template <int ID, int N, int SlotStep, class T, class Creator>
class AnimationChannel_Parts : public TypeInfoableDerived<ID, AnimationChannel_float, T, Creator> {
public:
    SharedPointer<AnimationChannel_float> parts[N];

    bool load(InputStream& stream);
    int stateSize() const override;
    int cacheSize() const override;
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
};

// 0x3200: up to three parts; part k drives slot s + k.
class AnimationChannel_float_Channel3;
class AnimationChannel_float_Channel3_creator
    : public AnimationChannelCreator<AnimationChannel_float_Channel3> {};
class AnimationChannel_float_Channel3
    : public AnimationChannel_Parts<0x3200, 3, 1, AnimationChannel_float_Channel3,
                                    AnimationChannel_float_Channel3_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Channel3";
};

// 0x3201: a rotation from three scalar curves (all required) and one of the twelve Euler
// orders. From scratch it sets the 3x3 part; stepping forward it sets the same rotation as a
// quaternion.
class AnimationChannel_float_IndependentEulerAngles3_float;
class AnimationChannel_float_IndependentEulerAngles3_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_IndependentEulerAngles3_float> {};
class AnimationChannel_float_IndependentEulerAngles3_float
    : public TypeInfoableDerived<0x3201, AnimationChannel_float,
                                 AnimationChannel_float_IndependentEulerAngles3_float,
                                 AnimationChannel_float_IndependentEulerAngles3_float_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_IndependentEulerAngles3_float";
    SharedPointer<AnimationChannel_float_float> parts[3];
    uint32_t rotationOrder = 0; // 0 to 11

    bool load(InputStream& stream);
    int stateSize() const override;
    int cacheSize() const override;
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;

private:
    Matrix_float rotation(float a, float b, float c) const;
};

// 0x3220: up to two parts on one slot. The cache-less apply also resets the target's scale.
class AnimationChannel_float_Transform;
class AnimationChannel_float_Transform_creator
    : public AnimationChannelCreator<AnimationChannel_float_Transform> {};
class AnimationChannel_float_Transform
    : public AnimationChannel_Parts<0x3220, 2, 0, AnimationChannel_float_Transform,
                                    AnimationChannel_float_Transform_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Transform";

    void apply(float t, Animatable& target, int targetSlot) const override;
};

// ---- matrix tracks --------------------------------------------------------------------------

// 0x3221: a step track of 3x4 matrices (the 3x3 rows, then the translation).
class AnimationChannel_float_Matrix3x4;
class AnimationChannel_float_Matrix3x4_creator
    : public AnimationChannelCreator<AnimationChannel_float_Matrix3x4> {};
class AnimationChannel_float_Matrix3x4
    : public TypeInfoableDerived<0x3221, AnimationChannel_float, AnimationChannel_float_Matrix3x4,
                                 AnimationChannel_float_Matrix3x4_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Matrix3x4";
    struct Key {
        float time;
        float m[12];
    };
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    int stateSize() const override { return 48; }
    int cacheSize() const override { return 4; }
    void getState(float t, Pointer& state) const override;
    // Blends the two states as rigid transforms.
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
};

// A translation, rotation and scale; the matrix the transform kinds set from them.
struct TransformValue {
    Point3_float translation{0, 0, 0};
    Quaternion_float rotation;
    Point3_float scale{1, 1, 1};

    // Identity, the 3x3 part from the rotation, row 3 the translation; with `scaled`, rows 0
    // to 2 (all four elements) multiplied by the scale.
    Matrix_float matrix(bool scaled) const;
};

// 0x3223 (WithScale false) and 0x3224 (true): keyed translation, rotation (and scale).
template <bool WithScale> struct TrsKey {
    float time;
    Point3_float translation;
    Quaternion_float rotation;
};
template <> struct TrsKey<true> {
    float time;
    Point3_float translation;
    Quaternion_float rotation;
    Point3_float scale;
};

template <int ID, bool WithScale, class T, class Creator>
class AnimationChannel_TrsTrack : public TypeInfoableDerived<ID, AnimationChannel_float, T, Creator> {
public:
    typedef TrsKey<WithScale> Key;
    DynamicArray<Key> keys;

    bool load(InputStream& stream);
    int stateSize() const override { return WithScale ? 40 : 28; }
    int cacheSize() const override { return 4; }
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    // The value once the search found key i; `normalised` false leaves the blended rotation
    // as it is (for blending).
    TransformValue valueFrom(int i, float t, bool normalised = true) const;
};

class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_creator
    : public AnimationChannelCreator<AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float> {};
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float
    : public AnimationChannel_TrsTrack<
          0x3223, false, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_creator> {
public:
    static constexpr const char* m_typeName =
        "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float";

    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override;
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override;
};

class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_creator
    : public AnimationChannelCreator<
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float> {};
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float
    : public AnimationChannel_TrsTrack<
          0x3224, true, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_creator> {
public:
    static constexpr const char* m_typeName =
        "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float";
};

// 0x3227: a constant translation, rotation and scale, each present by a flag bit (0, 1, 2).
class AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float;
class AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float_creator
    : public AnimationChannelCreator<
          AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float> {};
class AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float
    : public TypeInfoableDerived<
          0x3227, AnimationChannel_float,
          AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float,
          AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float_creator> {
public:
    static constexpr const char* m_typeName =
        "AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float";
    uint32_t presence = 0;
    TransformValue value; // absent parts keep the identity

    bool hasTranslation() const { return presence & 1u; }
    bool hasRotation() const { return presence & 2u; }
    bool hasScale() const { return presence & 4u; }

    bool load(InputStream& stream);
    int stateSize() const override { return 40; }
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void apply(float t, Animatable& target, int targetSlot) const override;
    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override;
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override;
};

// ---- packed tracks --------------------------------------------------------------------------

// calcOther: the fourth component of a unit quaternion stored as 16-bit values (scale 32767),
// rounded to nearest; 0 when the three given ones are already too long.
int16_t packedQuaternionOther(int a, int b, int c);

// A packed key: frame, then (translation), rotation, (scale) as 16-bit values.
template <bool T, bool S> struct PackedKey {
    uint16_t frame;
    int16_t q[4];
};
template <> struct PackedKey<true, false> {
    uint16_t frame;
    uint16_t t[3];
    int16_t q[4];
};
template <> struct PackedKey<true, true> {
    uint16_t frame;
    uint16_t t[3];
    int16_t q[4];
    uint16_t s[3];
};
template <bool T, bool S> float keyTime(const PackedKey<T, S>& key) {
    return float(key.frame);
}

// The common part of the three packed kinds: the decoded keys and their evaluation.
template <int ID, class Base, bool T, bool S, class Self, class Creator>
class AnimationChannel_PackedTrack : public TypeInfoableDerived<ID, Base, Self, Creator> {
public:
    typedef PackedKey<T, S> Key;
    float frameRate = 1;
    float frameTime = 1; // 1 / frameRate
    Point3_float translationOffset{0, 0, 0}, translationStep{0, 0, 0};
    Point3_float scaleOffset{0, 0, 0}, scaleStep{0, 0, 0};
    uint32_t flags = 0; // 0x3083, 0x3225
    Point3_float constantTranslation{0, 0, 0};
    Point3_float constantScale{1, 1, 1};
    DynamicArray<Key> keys;

    int stateSize() const override { return T ? (S ? 40 : 28) : 16; }
    int cacheSize() const override { return 4; }
    void getState(float t, Pointer& state) const override;
    void interpolateState(Pointer& out, float w, ConstPointer& a, ConstPointer& b) const override;
    void applyState(Pointer& state, Animatable& target, int targetSlot) const override;
    void setToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    void forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer& cache) const override;
    int regTo(Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const override;
    void setToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                       Pointer& cache) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index, float weight,
                           Pointer& cache) const override;

    // -1 before the first key, else the key at or before t × frameRate.
    int find(float t) const { return KeySearch::find(keys.getItems(), keys.getCount(), t * frameRate); }
    int forward(int c, float t) const {
        return KeySearch::forward(keys.getItems(), keys.getCount(), c, t * frameRate);
    }
    // The unpacked value once the search found key i; `normalised` false gives the rotation
    // as the blender takes it.
    TransformValue valueFrom(int i, float t, bool normalised = true) const;

protected:
    // Reads the key stream of `count` keys with the preset steps; false (stream marked) for
    // frames that do not increase or a short stream.
    bool readKeys(InputStream& stream, uint32_t count);
    // Hands a value to the target the way the kind applies.
    void applyValue(const TransformValue& value, Animatable& target, int targetSlot) const;
};

class AnimationChannel_float_Lerp_Quaternion_float_A;
class AnimationChannel_float_Lerp_Quaternion_float_A_creator
    : public AnimationChannelCreator<AnimationChannel_float_Lerp_Quaternion_float_A> {};
// 0x3083: a packed rotation track, optionally applied as a matrix with a constant
// translation (flag bit 0) and scale (flag bit 1).
class AnimationChannel_float_Lerp_Quaternion_float_A
    : public AnimationChannel_PackedTrack<0x3083, AnimationChannel_float_Quaternion_float, false, false,
                                          AnimationChannel_float_Lerp_Quaternion_float_A,
                                          AnimationChannel_float_Lerp_Quaternion_float_A_creator> {
public:
    static constexpr const char* m_typeName = "AnimationChannel_float_Lerp_Quaternion_float_A";
    bool load(InputStream& stream);
    Quaternion_float value(float t) const override;
    // The rotation alone, whatever the flags.
    void apply(float t, Animatable& target, int targetSlot) const override;
};

class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A_creator
    : public AnimationChannelCreator<AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A> {
};
// 0x3225: packed translation and rotation; flag bit 0 a constant scale.
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A
    : public AnimationChannel_PackedTrack<
          0x3225, AnimationChannel_float, true, false,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A_creator> {
public:
    static constexpr const char* m_typeName =
        "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A";
    bool load(InputStream& stream);
    void apply(float t, Animatable& target, int targetSlot) const override;
};

class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A_creator
    : public AnimationChannelCreator<
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A> {};
// 0x3226: packed translation, rotation and scale.
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A
    : public AnimationChannel_PackedTrack<
          0x3226, AnimationChannel_float, true, true,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A_creator> {
public:
    static constexpr const char* m_typeName =
        "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A";
    bool load(InputStream& stream);
    void apply(float t, Animatable& target, int targetSlot) const override;
};

} // namespace Qo
