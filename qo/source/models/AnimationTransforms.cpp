/*
 * Loads, samples, blends and applies the channels that drive rotations and whole transforms, from
 * float keys, packed keys, constants or nested parts. Loading refuses an empty key list, so
 * samplers index keys[0] without a check. A sampler finds a key index, turns it into a value and
 * hands that to an Animatable slot, a state buffer or a blender. State and cache cursors run on
 * into the next channel's bytes, so a method must consume exactly its own share, in the same order
 * as its siblings. The forward variants start from an index that an earlier call has stored.
 */
#include "Qo/AnimationTransforms.h"

#include "Qo/Animatable.h"
#include "Qo/AnimationBlender.h"
#include "Qo/InputStream.h"

#include <cmath>

// Pastes _creator onto the class name and puts Qo:: before the names, so it is used outside the
// namespace with unqualified class names. BASE is the family the kind is registered under, and
// readPart relies on the family when it casts a created channel.
#define QO_REGISTER_CHANNEL_KIND(ID, NAME, BASE)                                                             \
    QO_REGISTER_TYPE_DERIVED(ID, Qo::BASE, Qo::NAME, Qo::NAME##_creator)

// The first three kinds yield a quaternion and sit under AnimationChannel_float_Quaternion_float;
// the rest sit directly under AnimationChannel_float. Where a kind is also a template instance
// further down, such as 0x3200 or 0x3226, the id stands in both places and the two must agree.
QO_REGISTER_CHANNEL_KIND(0x3081, AnimationChannel_float_Slerp_Quaternion_float,
                         AnimationChannel_float_Quaternion_float)
QO_REGISTER_CHANNEL_KIND(0x3082, AnimationChannel_float_Lerp_Quaternion_float,
                         AnimationChannel_float_Quaternion_float)
QO_REGISTER_CHANNEL_KIND(0x3083, AnimationChannel_float_Lerp_Quaternion_float_A,
                         AnimationChannel_float_Quaternion_float)
QO_REGISTER_CHANNEL_KIND(0x3200, AnimationChannel_float_Channel3, AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(0x3201, AnimationChannel_float_IndependentEulerAngles3_float, AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(0x3220, AnimationChannel_float_Transform, AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(0x3221, AnimationChannel_float_Matrix3x4, AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(0x3223, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float,
                         AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(
    0x3224, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
    AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(0x3225, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
                         AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(
    0x3226, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
    AnimationChannel_float)
QO_REGISTER_CHANNEL_KIND(0x3227, AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float,
                         AnimationChannel_float)

namespace Qo {

// The records' keys are read as runs of floats.
static_assert(sizeof(QuaternionKey) == 20);
// One time and twelve matrix floats: 13 * 4 = 52. Padding or an extra member would shift what
// readFloatKeys stores.
static_assert(sizeof(AnimationChannel_float_Matrix3x4::Key) == 52);
// Time, translation and rotation take 1 + 3 + 4 = 8 floats, and scale adds three for 11. The same
// two counts are passed to readFloatKeys by the track's load.
static_assert(sizeof(TrsKey<false>) == 32 && sizeof(TrsKey<true>) == 44);
// A 16-bit frame and four 16-bit quaternion components make 10 bytes; translation adds 6 and scale
// another 6. These keys are filled member by member in readKeys, so their sizes say nothing about
// the file layout.
static_assert(sizeof(PackedKey<false, false>) == 10 && sizeof(PackedKey<true, false>) == 16 &&
              sizeof(PackedKey<true, true>) == 22);

namespace {

// a·(1 - w) + b·w, rounded as every state blend of the curves
float blendState(float a, float b, float w) {
    // The inner fma forms a - w·a with one rounding, the outer adds b·w with another. For a = 2, b
    // = 4 and w = 0.25 that is 1.5, then 2.5. A plain expression could differ in the last bits.
    return std::fma(b, w, std::fma(-w, a, a));
}

// Failure is not checked here; callers test the stream after the run. The target must be n
// adjacent floats, so passing &translation.x with 3 depends on x, y and z lying next to each
// other.
void readFloats(InputStream& stream, float* to, int n) {
    for (int i = 0; i < n; ++i)
        to[i] = stream.fread_float();
}

// A key count (s32) and that many keys of `floatsPerKey` floats each, read into keys laid
// out as those floats. No keys, or more than the data holds, fail the stream.
template <class Key> bool readFloatKeys(InputStream& stream, DynamicArray<Key>& keys, int floatsPerKey) {
    const int32_t count = stream.fread_s32();
    if (stream.hasFailed())
        return false;
    if (count <= 0) {
        stream.reportCorrupt();
        return false;
    }
    // This check comes before the resize so that a huge count in a damaged file is refused without
    // allocating for it.
    if (!stream.holdsItems(uint32_t(count), 4 * floatsPerKey))
        return false;
    keys.resize(count);
    // Writing through a float pointer works only while Key consists of exactly floatsPerKey floats
    // with no padding, which the size asserts pin down.
    for (Key& key : keys)
        readFloats(stream, reinterpret_cast<float*>(&key), floatsPerKey);
    return !stream.hasFailed();
}

// The write order is the state layout: readPoint and readQuaternion have to consume the components
// in the same sequence.
void writePoint(Pointer& to, const Point3_float& p) {
    to.write(p.x);
    to.write(p.y);
    to.write(p.z);
}
void writeQuaternion(Pointer& to, const Quaternion_float& q) {
    to.write(q.x);
    to.write(q.y);
    to.write(q.z);
    to.write(q.w);
}
// A template because states are read through ConstPointer when blending and through Pointer when
// applying. A read moves the cursor, so the order of these statements matters.
template <class Cursor> Point3_float readPoint(Cursor& from) {
    Point3_float p;
    p.x = from.template read<float>();
    p.y = from.template read<float>();
    p.z = from.template read<float>();
    return p;
}
template <class Cursor> Quaternion_float readQuaternion(Cursor& from) {
    Quaternion_float q;
    q.x = from.template read<float>();
    q.y = from.template read<float>();
    q.z = from.template read<float>();
    q.w = from.template read<float>();
    return q;
}

// Used between keys of one track. Blends between two states go through blendPoint instead, whose
// rounding differs.
Point3_float lerpPoint(const Point3_float& a, const Point3_float& b, float f) {
    return {a.x * (1 - f) + b.x * f, a.y * (1 - f) + b.y * f, a.z * (1 - f) + b.z * f};
}
Point3_float blendPoint(const Point3_float& a, const Point3_float& b, float w) {
    return {blendState(a.x, b.x, w), blendState(a.y, b.y, w), blendState(a.z, b.z, w)};
}
// Per component, not normalised.
Quaternion_float lerpQuaternion(const Quaternion_float& a, const Quaternion_float& b, float f) {
    return a * (1 - f) + b * f;
}
// The length must not be zero, or the reciprocal is infinite and the components become NaN.
Quaternion_float normalised(const Quaternion_float& q) {
    return q * (1 / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w));
}
// The blend of two states' rotations: the second taken with the sign of the first.
Quaternion_float blendRotations(const Quaternion_float& a, Quaternion_float b, float w) {
    // q and -q are the same rotation, so a negative dot product means a direct blend would take
    // the long way round. With a = (0, 0, 0, 1), b = (0, 0, 0, -1) and w = 0.5 the plain sum is
    // zero and cannot be normalised; with b negated the result is a.
    if (a.dot(b) < 0)
        b = -b;
    return normalised(lerpQuaternion(a, b, w));
}

// A state of translation, rotation (and scale).
void writeTransform(Pointer& to, const TransformValue& v, bool withScale) {
    // Seven floats without scale, ten with it. withScale has to agree between writing, reading and
    // the channel's reported state size, or the cursor drifts into the next channel's data.
    writePoint(to, v.translation);
    writeQuaternion(to, v.rotation);
    if (withScale)
        writePoint(to, v.scale);
}
template <class Cursor> TransformValue readTransform(Cursor& from, bool withScale) {
    // When the state holds no scale, v.scale stays at its initial value, and the callers leave it
    // out of their matrix or output.
    TransformValue v;
    v.translation = readPoint(from);
    v.rotation = readQuaternion(from);
    if (withScale)
        v.scale = readPoint(from);
    return v;
}
void interpolateTransform(Pointer& out, float w, ConstPointer& a, ConstPointer& b, bool withScale) {
    // Both inputs are read in full before anything is written, so out may start at the same bytes
    // as a or b.
    const TransformValue va = readTransform(a, withScale);
    const TransformValue vb = readTransform(b, withScale);
    TransformValue v;
    v.translation = blendPoint(va.translation, vb.translation, w);
    v.rotation = blendRotations(va.rotation, vb.rotation, w);
    if (withScale)
        v.scale = blendPoint(va.scale, vb.scale, w);
    writeTransform(out, v, withScale);
}

// Nested channels read their parts recursively: a file nesting deeper than this is refused
// before the stack runs out.
constexpr int maxNesting = 32;
// Counts the readPart calls open on this thread's stack; thread_local keeps loads on different
// threads from adding to each other's depth.
thread_local int nesting = 0;

// Reads one nested part of the family below `family` (id 0: none).
template <class Part>
bool readPart(InputStream& stream, SharedPointer<Part>& part, const TypeInfo& family = Part::m_stypeInfo) {
    // With 32 parts open the next one is refused here, before create can recurse further.
    if (nesting >= maxNesting) {
        stream.reportCorrupt();
        return false;
    }
    ++nesting;
    AnimationChannel_float* channel = AnimationChannel_float::create(stream, family);
    // The depth drops before the failure test, so an unsuccessful part leaves the count balanced
    // for later loads on this thread.
    --nesting;
    if (stream.hasFailed())
        return false;
    // For id 0 the channel is null, so the part becomes null and the call still succeeds. Whether
    // a missing part is acceptable is for the caller to decide.
    part = static_cast<Part*>(channel); // the family guarantees the kind
    return true;
}

// Taking the size method as a member pointer lets state and cache sizes share one loop. Absent
// parts count as zero, which matches the loops that skip them when reading and writing.
template <class Parts> int sumOf(const Parts& parts, int (AnimationChannel_float::*size)() const) {
    int sum = 0;
    for (const auto& part : parts)
        if (part)
            sum += (part.get()->*size)();
    return sum;
}

} // namespace

Matrix_float TransformValue::matrix(bool scaled) const {
    Matrix_float m = Matrix_float::identity;
    rotation.setRotationTo(m);
    // Elements 12 to 14 form the fourth row, so the translation is laid out for row vectors.
    m.m[12] = translation.x;
    m.m[13] = translation.y;
    m.m[14] = translation.z;
    m.m[15] = 1;
    if (scaled) {
        // Each of the first three rows is multiplied by one scale component: scale.y = 2 doubles
        // elements 4 to 7. The fourth row is left out, so the translation is not scaled.
        const float s[3] = {scale.x, scale.y, scale.z};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                m.m[4 * row + column] *= s[row];
    }
    return m;
}

// ---- slerp quaternion ------------------------------------------------------------------------

bool AnimationChannel_float_Slerp_Quaternion_float::load(InputStream& stream) {
    // Five floats a key: the time and a quaternion.
    return readFloatKeys(stream, keys, 5);
}
Quaternion_float AnimationChannel_float_Slerp_Quaternion_float::value(float t) const {
    const int n = keys.getCount();
    // The index is that of the key starting the interval, negative before the first key and n - 1
    // from the last key on. Outside the keys the end value is held, not extrapolated. With three
    // keys, index 1 blends keys 1 and 2; with a single key, index 0 is already the last and keys[i
    // + 1] is not touched.
    const int i = KeySearch::find(keys.getItems(), n, t);
    if (i < 0)
        return keys[0].value;
    if (i == n - 1)
        return keys[i].value;
    return keys[i].value.getSlerp_acute(keys[i + 1].value, KeySearch::factor(keys.getItems(), i, t));
}
void AnimationChannel_float_Slerp_Quaternion_float::getState(float t, Pointer& state) const {
    writeQuaternion(state, value(t));
}
void AnimationChannel_float_Slerp_Quaternion_float::interpolateState(Pointer& out, float w, ConstPointer& a,
                                                                     ConstPointer& b) const {
    // The reads advance both cursors by four floats before the write. States are blended by slerp
    // here, unlike the normalised lerp of the next kind.
    const Quaternion_float qa = readQuaternion(a);
    const Quaternion_float qb = readQuaternion(b);
    writeQuaternion(out, qa.getSlerp_acute(qb, w));
}
// The state already holds the finished rotation, so neither a time nor the keys are needed.
void AnimationChannel_float_Slerp_Quaternion_float::applyState(Pointer& state, Animatable& target,
                                                               int targetSlot) const {
    target.animatableSet(targetSlot, readQuaternion(state));
}

// ---- lerp quaternion -------------------------------------------------------------------------

bool AnimationChannel_float_Lerp_Quaternion_float::load(InputStream& stream) {
    return readFloatKeys(stream, keys, 5);
}
// Shared by the timed and the cached paths, which differ in how they obtain i. Neighbouring keys
// are lerped without a sign check, so they have to be stored with a non-negative dot product to
// turn the short way.
Quaternion_float AnimationChannel_float_Lerp_Quaternion_float::valueFrom(int i, float t) const {
    const int n = keys.getCount();
    if (i < 0)
        return keys[0].value;
    // The test also covers a track with one key: n - 1 is 0, so index 0 returns that key and
    // keys[i + 1] is not read.
    if (i >= n - 1)
        return keys[n - 1].value;
    const float f = KeySearch::factor(keys.getItems(), i, t);
    return normalised(lerpQuaternion(keys[i].value, keys[i + 1].value, f));
}
Quaternion_float AnimationChannel_float_Lerp_Quaternion_float::value(float t) const {
    return valueFrom(KeySearch::find(keys.getItems(), keys.getCount(), t), t);
}
void AnimationChannel_float_Lerp_Quaternion_float::setToAndApply(float t, Animatable& target, int targetSlot,
                                                                 Pointer& cache) const {
    // The index is stored as found, even when negative, so that a following forward call continues
    // from the same place.
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    cache.write<int32_t>(i);
    target.animatableSet(targetSlot, valueFrom(i, t));
}
void AnimationChannel_float_Lerp_Quaternion_float::forwardToAndApply(float t, Animatable& target,
                                                                     int targetSlot, Pointer& cache) const {
    // peek leaves the cursor where it is, so the write below replaces the same four bytes and then
    // moves on. The stored index must come from an earlier set or forward call on this cache, as a
    // fresh buffer holds no usable index.
    const int i = KeySearch::forward(keys.getItems(), keys.getCount(), cache.peek<int32_t>(), t);
    cache.write<int32_t>(i);
    target.animatableSet(targetSlot, valueFrom(i, t));
}
void AnimationChannel_float_Lerp_Quaternion_float::getState(float t, Pointer& state) const {
    writeQuaternion(state, value(t));
}
void AnimationChannel_float_Lerp_Quaternion_float::interpolateState(Pointer& out, float w, ConstPointer& a,
                                                                    ConstPointer& b) const {
    // Two states may lie far apart in time, so unlike neighbouring keys their signs are reconciled
    // by blendRotations before the lerp.
    const Quaternion_float qa = readQuaternion(a);
    const Quaternion_float qb = readQuaternion(b);
    writeQuaternion(out, blendRotations(qa, qb, w));
}
void AnimationChannel_float_Lerp_Quaternion_float::applyState(Pointer& state, Animatable& target,
                                                              int targetSlot) const {
    target.animatableSet(targetSlot, readQuaternion(state));
}

// ---- nested parts ----------------------------------------------------------------------------

template <int ID, int N, int SlotStep, class T, class Creator>
bool AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::load(InputStream& stream) {
    // A part may be null after a successful load, which is why the loops in this class test for
    // it. On failure the parts read so far stay set.
    for (auto& part : parts)
        if (!readPart(stream, part))
            return false;
    return true;
}
template <int ID, int N, int SlotStep, class T, class Creator>
int AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::stateSize() const {
    return sumOf(parts, &AnimationChannel_float::stateSize);
}
template <int ID, int N, int SlotStep, class T, class Creator>
int AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::cacheSize() const {
    return sumOf(parts, &AnimationChannel_float::cacheSize);
}
template <int ID, int N, int SlotStep, class T, class Creator>
void AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::getState(float t, Pointer& state) const {
    // Parts write one after another through the shared cursor. interpolateState and applyState
    // walk the same order and skip the same null parts, which keeps the offsets aligned.
    for (const auto& part : parts)
        if (part)
            part->getState(t, state);
}
template <int ID, int N, int SlotStep, class T, class Creator>
void AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::interpolateState(Pointer& out, float w,
                                                                           ConstPointer& a,
                                                                           ConstPointer& b) const {
    // A part has to advance out, a and b together by its own state size, or the parts after it
    // read the wrong floats.
    for (const auto& part : parts)
        if (part)
            part->interpolateState(out, w, a, b);
}
template <int ID, int N, int SlotStep, class T, class Creator>
void AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::applyState(Pointer& state, Animatable& target,
                                                                     int targetSlot) const {
    // Part k goes to slot targetSlot + k * SlotStep. With step 1 and slot 4 the three parts drive
    // slots 4, 5 and 6; with step 0 both parts drive the same slot.
    for (int k = 0; k < N; ++k)
        if (parts[k])
            parts[k]->applyState(state, target, targetSlot + k * SlotStep);
}
template <int ID, int N, int SlotStep, class T, class Creator>
void AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::apply(float t, Animatable& target,
                                                                int targetSlot) const {
    // Samples from t alone, so it needs no earlier call and disturbs no stored index.
    for (int k = 0; k < N; ++k)
        if (parts[k])
            parts[k]->apply(t, target, targetSlot + k * SlotStep);
}
template <int ID, int N, int SlotStep, class T, class Creator>
void AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::setToAndApply(float t, Animatable& target,
                                                                        int targetSlot,
                                                                        Pointer& cache) const {
    // The cache cursor moves on from part to part even when SlotStep is 0, so two parts on one
    // slot still keep separate indices.
    for (int k = 0; k < N; ++k)
        if (parts[k])
            parts[k]->setToAndApply(t, target, targetSlot + k * SlotStep, cache);
}
template <int ID, int N, int SlotStep, class T, class Creator>
void AnimationChannel_Parts<ID, N, SlotStep, T, Creator>::forwardToAndApply(float t, Animatable& target,
                                                                            int targetSlot,
                                                                            Pointer& cache) const {
    // A part finds its own stored index at the cursor because null parts were also skipped when
    // the cache was written.
    for (int k = 0; k < N; ++k)
        if (parts[k])
            parts[k]->forwardToAndApply(t, target, targetSlot + k * SlotStep, cache);
}

// The member bodies live in this source file, so the template is instantiated here: once with
// three parts on consecutive slots and once with two parts on one slot.
template class AnimationChannel_Parts<0x3200, 3, 1, AnimationChannel_float_Channel3,
                                      AnimationChannel_float_Channel3_creator>;
template class AnimationChannel_Parts<0x3220, 2, 0, AnimationChannel_float_Transform,
                                      AnimationChannel_float_Transform_creator>;

void AnimationChannel_float_Transform::apply(float t, Animatable& target, int targetSlot) const {
    // The qualified call runs the part loop of the template; the unqualified name would call this
    // method again. The unit scale is set last, on the slot the parts share.
    AnimationChannel_Parts::apply(t, target, targetSlot);
    target.animatableSet(targetSlot, Scale3_float(1, 1, 1));
}

// ---- Euler angles ----------------------------------------------------------------------------

bool AnimationChannel_float_IndependentEulerAngles3_float::load(InputStream& stream) {
    // Unlike AnimationChannel_Parts, a null part fails the load, so the other methods of this
    // class call through parts without a test.
    for (auto& part : parts) {
        if (!readPart(stream, part))
            return false;
        if (!part) { // every angle is needed
            stream.reportCorrupt();
            return false;
        }
    }
    rotationOrder = stream.fread_u32();
    if (stream.hasFailed())
        return false;
    // rotation() indexes its function table with this value and makes no check of its own, so the
    // range 0 to 11 is enforced at load.
    if (rotationOrder > 11) {
        stream.reportCorrupt();
        return false;
    }
    return true;
}
int AnimationChannel_float_IndependentEulerAngles3_float::stateSize() const {
    return sumOf(parts, &AnimationChannel_float::stateSize);
}
int AnimationChannel_float_IndependentEulerAngles3_float::cacheSize() const {
    return sumOf(parts, &AnimationChannel_float::cacheSize);
}
Matrix_float AnimationChannel_float_IndependentEulerAngles3_float::rotation(float a, float b, float c) const {
    Matrix_float m = Matrix_float::identity;
    // The table entry picks the order of rotation. a, b and c are passed in the order of the
    // parts, whichever entry is chosen.
    loadRotate_Matrix_float[rotationOrder](m, a, b, c);
    return m;
}
void AnimationChannel_float_IndependentEulerAngles3_float::getState(float t, Pointer& state) const {
    for (const auto& part : parts)
        part->getState(t, state);
}
void AnimationChannel_float_IndependentEulerAngles3_float::interpolateState(Pointer& out, float w,
                                                                            ConstPointer& a,
                                                                            ConstPointer& b) const {
    // Angles are blended as separate numbers by their own channels, not as one rotation. A linear
    // blend halfway between 10 and 350 degrees, for instance, gives 180 and not 0.
    for (const auto& part : parts)
        part->interpolateState(out, w, a, b);
}
void AnimationChannel_float_IndependentEulerAngles3_float::applyState(Pointer& state, Animatable& target,
                                                                      int targetSlot) const {
    // Named locals fix the order: valueState moves the cursor, and C++ leaves the evaluation order
    // of function arguments unspecified.
    const float a = parts[0]->valueState(state);
    const float b = parts[1]->valueState(state);
    const float c = parts[2]->valueState(state);
    target.animatableSet_3x3(targetSlot, rotation(a, b, c));
}
void AnimationChannel_float_IndependentEulerAngles3_float::apply(float t, Animatable& target,
                                                                 int targetSlot) const {
    const float a = parts[0]->value(t);
    const float b = parts[1]->value(t);
    const float c = parts[2]->value(t);
    target.animatableSet_3x3(targetSlot, rotation(a, b, c));
}
void AnimationChannel_float_IndependentEulerAngles3_float::setToAndApply(float t, Animatable& target,
                                                                         int targetSlot,
                                                                         Pointer& cache) const {
    // These calls too must run in part order, since the parts take their cache entries from one
    // moving cursor.
    const float a = parts[0]->setToAndValue(t, cache);
    const float b = parts[1]->setToAndValue(t, cache);
    const float c = parts[2]->setToAndValue(t, cache);
    target.animatableSet_3x3(targetSlot, rotation(a, b, c));
}
void AnimationChannel_float_IndependentEulerAngles3_float::forwardToAndApply(float t, Animatable& target,
                                                                             int targetSlot,
                                                                             Pointer& cache) const {
    const float a = parts[0]->forwardToAndValue(t, cache);
    const float b = parts[1]->forwardToAndValue(t, cache);
    const float c = parts[2]->forwardToAndValue(t, cache);
    Quaternion_float q;
    // The forward path sets the target through its quaternion overload, where the other paths pass
    // a 3x3 matrix, so the matrix is converted first.
    rotation(a, b, c).setRotationTo(q);
    target.animatableSet(targetSlot, q);
}

// ---- Matrix3x4 -------------------------------------------------------------------------------

bool AnimationChannel_float_Matrix3x4::load(InputStream& stream) {
    // Thirteen floats a key: the time and the twelve matrix elements.
    return readFloatKeys(stream, keys, 13);
}
void AnimationChannel_float_Matrix3x4::apply(float t, Animatable& target, int targetSlot) const {
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    // The matrix of the key that starts the interval is used as it is, with no interpolation
    // between keys, so the target moves in steps. A time before the first key takes key 0.
    target.animatableSet_3x4(targetSlot, keys[i < 0 ? 0 : i].m);
}
void AnimationChannel_float_Matrix3x4::setToAndApply(float t, Animatable& target, int targetSlot,
                                                     Pointer& cache) const {
    // The unclamped index goes into the cache; the clamp to 0 applies to the lookup alone.
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    cache.write<int32_t>(i);
    target.animatableSet_3x4(targetSlot, keys[i < 0 ? 0 : i].m);
}
void AnimationChannel_float_Matrix3x4::forwardToAndApply(float t, Animatable& target, int targetSlot,
                                                         Pointer& cache) const {
    // The peek and the write touch the same four bytes, so the cursor advances once per call.
    const int i = KeySearch::forward(keys.getItems(), keys.getCount(), cache.peek<int32_t>(), t);
    cache.write<int32_t>(i);
    target.animatableSet_3x4(targetSlot, keys[i < 0 ? 0 : i].m);
}
void AnimationChannel_float_Matrix3x4::getState(float t, Pointer& state) const {
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    // Twelve floats go out in stored order. interpolateState reads them as rows of three with the
    // translation last.
    for (float f : keys[i < 0 ? 0 : i].m)
        state.write(f);
}
void AnimationChannel_float_Matrix3x4::interpolateState(Pointer& out, float w, ConstPointer& a,
                                                        ConstPointer& b) const {
    // The blend needs full 4x4 matrices, so the twelve floats are widened first. Floats 0 to 8
    // fill rows 0 to 2, floats 9 to 11 go to elements 12 to 14, and the fourth column becomes 0,
    // 0, 0, 1. Float 4, for example, is row 1, column 1 and lands in element 5.
    Matrix_float m[2];
    // Pointers to the cursors rather than copies, so that the caller's a and b end up past this
    // channel's data.
    ConstPointer* from[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                m[k].m[4 * row + column] = from[k]->read<float>();
            m[k].m[4 * row + 3] = 0;
        }
        for (int column = 0; column < 3; ++column)
            m[k].m[12 + column] = from[k]->read<float>();
        m[k].m[15] = 1;
    }
    Matrix_float blend;
    blend.loadInterpolated_acute_noscale(m[0], m[1], w);
    // Drops the fourth column again, which brings the state back to twelve floats in the order
    // they were read.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            out.write(blend.m[4 * row + column]);
}
void AnimationChannel_float_Matrix3x4::applyState(Pointer& state, Animatable& target, int targetSlot) const {
    // Gathered into a local array because the target takes the twelve floats as one block, while
    // the state is read through its cursor.
    float m[12];
    for (float& f : m)
        f = state.read<float>();
    target.animatableSet_3x4(targetSlot, m);
}

// ---- translation, rotation (and scale) tracks -------------------------------------------------

template <int ID, bool WithScale, class T, class Creator>
bool AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::load(InputStream& stream) {
    return readFloatKeys(stream, keys, WithScale ? 11 : 8);
}

// normalise matters just between keys: at or beyond the ends the stored rotation is returned
// unchanged.
template <int ID, bool WithScale, class T, class Creator>
TransformValue AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::valueFrom(int i, float t,
                                                                               bool normalise) const {
    const int n = keys.getCount();
    TransformValue v;
    // A negative index takes the first key, n - 1 or more takes the last. With one key both cases
    // choose it.
    if (i < 0 || i >= n - 1) {
        const Key& key = keys[i < 0 ? 0 : n - 1];
        v.translation = key.translation;
        v.rotation = key.rotation;
        // Needs if constexpr because the key type without scale has no such member to name.
        if constexpr (WithScale)
            v.scale = key.scale;
        return v;
    }
    const float f = KeySearch::factor(keys.getItems(), i, t);
    v.translation = lerpPoint(keys[i].translation, keys[i + 1].translation, f);
    v.rotation = lerpQuaternion(keys[i].rotation, keys[i + 1].rotation, f);
    if (normalise)
        v.rotation = normalised(v.rotation);
    if constexpr (WithScale)
        v.scale = lerpPoint(keys[i].scale, keys[i + 1].scale, f);
    return v;
}

template <int ID, bool WithScale, class T, class Creator>
void AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::apply(float t, Animatable& target,
                                                                 int targetSlot) const {
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    // The target receives one combined matrix instead of separate parts.
    target.animatableSet(targetSlot, valueFrom(i, t).matrix(WithScale));
}
template <int ID, bool WithScale, class T, class Creator>
void AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::setToAndApply(float t, Animatable& target,
                                                                         int targetSlot,
                                                                         Pointer& cache) const {
    // The cache holds one 32-bit index, the same format in the apply and the blend variants of
    // this track.
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    cache.write<int32_t>(i);
    target.animatableSet(targetSlot, valueFrom(i, t).matrix(WithScale));
}
template <int ID, bool WithScale, class T, class Creator>
void AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::forwardToAndApply(float t, Animatable& target,
                                                                             int targetSlot,
                                                                             Pointer& cache) const {
    const int i = KeySearch::forward(keys.getItems(), keys.getCount(), cache.peek<int32_t>(), t);
    cache.write<int32_t>(i);
    target.animatableSet(targetSlot, valueFrom(i, t).matrix(WithScale));
}
template <int ID, bool WithScale, class T, class Creator>
void AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::getState(float t, Pointer& state) const {
    // Searches afresh and leaves the cache alone, so taking a state does not disturb an iterator
    // that is playing the same channel.
    writeTransform(state, valueFrom(KeySearch::find(keys.getItems(), keys.getCount(), t), t), WithScale);
}
template <int ID, bool WithScale, class T, class Creator>
void AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::interpolateState(Pointer& out, float w,
                                                                            ConstPointer& a,
                                                                            ConstPointer& b) const {
    interpolateTransform(out, w, a, b, WithScale);
}
template <int ID, bool WithScale, class T, class Creator>
void AnimationChannel_TrsTrack<ID, WithScale, T, Creator>::applyState(Pointer& state, Animatable& target,
                                                                      int targetSlot) const {
    target.animatableSet(targetSlot, readTransform(state, WithScale).matrix(WithScale));
}

// One body serves both kinds; WithScale switches the scale in key, state and matrix together, so
// the three cannot disagree.
template class AnimationChannel_TrsTrack<
    0x3223, false, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float,
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_creator>;
template class AnimationChannel_TrsTrack<
    0x3224, true, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_creator>;

int AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::regTo(Fp::AnimationBlender& blender,
                                                                               Animatable& target,
                                                                               int targetSlot) const {
    // Registers an entry with scale although this kind blends translation and rotation alone.
    return blender.add_tqs(target, targetSlot);
}
void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::setToAndBlend(
    float t, Fp::AnimationBlender& blender, int index, float weight, Pointer& cache) const {
    const int i = KeySearch::find(keys.getItems(), keys.getCount(), t);
    cache.write<int32_t>(i);
    // Passing false hands the blender the plain lerp, which between keys can be shorter than unit
    // length.
    const TransformValue v = valueFrom(i, t, false);
    blender.blend_tq(index, weight, v.translation, v.rotation);
}
void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::forwardToAndBlend(
    float t, Fp::AnimationBlender& blender, int index, float weight, Pointer& cache) const {
    // Continues from whichever set or forward call last wrote this cache entry, whether it applied
    // or blended.
    const int i = KeySearch::forward(keys.getItems(), keys.getCount(), cache.peek<int32_t>(), t);
    cache.write<int32_t>(i);
    const TransformValue v = valueFrom(i, t, false);
    blender.blend_tq(index, weight, v.translation, v.rotation);
}

// ---- constant transform ----------------------------------------------------------------------

bool AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::load(InputStream& stream) {
    // The presence word comes first because it decides which of the runs below exist in the file.
    // Absent parts keep the values the member was constructed with.
    presence = stream.fread_u32();
    if (hasTranslation())
        readFloats(stream, &value.translation.x, 3);
    if (hasRotation())
        readFloats(stream, &value.rotation.x, 4);
    if (hasScale())
        readFloats(stream, &value.scale.x, 3);
    return !stream.hasFailed();
}
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::apply(
    float, Animatable& target, int targetSlot) const {
    // Without a rotation nothing is applied, even if a translation or scale is present. A scale
    // without a translation is left out too: the rotation then goes alone.
    if (!hasRotation())
        return;
    if (!hasTranslation())
        target.animatableSet(targetSlot, value.rotation);
    else
        target.animatableSet(targetSlot, value.matrix(hasScale()));
}
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::getState(
    float, Pointer& state) const {
    // Ten floats are written whatever presence says, so states of this kind have one fixed layout
    // and can be blended with scale included.
    writeTransform(state, value, true);
}
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::interpolateState(
    Pointer& out, float w, ConstPointer& a, ConstPointer& b) const {
    interpolateTransform(out, w, a, b, true);
}
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::applyState(
    Pointer& state, Animatable& target, int targetSlot) const {
    // Reads the ten floats back as one scaled matrix; presence is not consulted on this path.
    target.animatableSet(targetSlot, readTransform(state, true).matrix(true));
}
int AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::regTo(
    Fp::AnimationBlender& blender, Animatable& target, int targetSlot) const {
    return blender.add_tqs(target, targetSlot);
}
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::setToAndBlend(
    float, Fp::AnimationBlender& blender, int index, float weight, Pointer&) const {
    // Makes the same choice as apply: nothing, rotation alone, rotation with translation, or the
    // full set. The cache cursor is not moved, since a constant has no key position to remember.
    if (!hasRotation())
        return;
    if (!hasTranslation())
        blender.blend_q(index, weight, value.rotation);
    else if (!hasScale())
        blender.blend_tq(index, weight, value.translation, value.rotation);
    else
        blender.blend_tqs(index, weight, value.translation, value.rotation, value.scale);
}
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::forwardToAndBlend(
    float t, Fp::AnimationBlender& blender, int index, float weight, Pointer& cache) const {
    // The value depends neither on time nor on an earlier position, so going forward is the same
    // as setting.
    setToAndBlend(t, blender, index, weight, cache);
}

// ---- packed tracks ---------------------------------------------------------------------------

namespace {

// The float nearest to 1/32767.
constexpr float packedUnit = 1.0f / 32767.0f;

// One base-3 digit per component: 0 repeats, 1 adds a signed byte, 2 reads a full value.
void readPackedDigits(InputStream& stream, unsigned n, uint16_t* v) {
    // n = 14 gives the digits 2, 1, 1: the first component is read in full and the other two are
    // adjusted by a byte. v comes in as a copy of the previous key, which is what digit 0 keeps.
    const unsigned digits[3] = {n % 3, (n / 3) % 3, (n / 9) % 3};
    for (int c = 0; c < 3; ++c) {
        // The byte is signed, so a step spans -128 to 127, and the sum wraps in 16 bits: 65535
        // plus 1 becomes 0.
        if (digits[c] == 1)
            v[c] = uint16_t(v[c] + int8_t(stream.fread_u8()));
        else if (digits[c] == 2)
            v[c] = stream.fread_u16();
    }
}

// The three stored components (deltas or full values) and the rebuilt fourth.
void readPackedRotation(InputStream& stream, unsigned r, int16_t* q) {
    // Bits 0 and 1 name the omitted component, bit 2 is its sign, and bits 3 to 5 tell for the
    // stored ones, in order, whether a byte delta or a full 16-bit value follows. r = 11, binary
    // 001011, omits w, reads x as a delta and y and z in full, and rebuilds w without a minus
    // sign.
    const int omitted = int(r & 3u);
    int bit = 3;
    for (int c = 0; c < 4; ++c) {
        if (c == omitted)
            continue;
        if (r & (1u << bit))
            q[c] = int16_t(uint16_t(q[c] + int8_t(stream.fread_u8())));
        else
            q[c] = int16_t(stream.fread_u16());
        // Steps on for a stored component but not for the omitted one, so the three delta flags
        // stay in bits 3 to 5 whichever component is left out.
        ++bit;
    }
    // The fourth component follows from unit length. It is stored in q as well, so a later key
    // that omits a different component has a current value to add its delta to.
    int other[3];
    for (int c = 0, k = 0; c < 4; ++c)
        if (c != omitted)
            other[k++] = q[c];
    const int16_t rebuilt = packedQuaternionOther(other[0], other[1], other[2]);
    q[omitted] = (r & 4u) ? int16_t(-rebuilt) : rebuilt;
}

// Stays in integer units; the caller scales by packedUnit or divides by the length.
Quaternion_float packedRotation(const int16_t* q) {
    return {float(q[0]), float(q[1]), float(q[2]), float(q[3])};
}

} // namespace

// Returns the size of the component that brings the three given ones to length 32767, that is
// sqrt(32767² - a² - b² - c²), rounded to the nearest integer. Working in integers keeps the
// result independent of floating-point rounding, and later deltas build on it, so a difference of
// one would carry into the following keys. The sign is left to the caller.
int16_t packedQuaternionOther(int a, int b, int c) {
    // 64-bit so that three components of -32768 cannot wrap into a positive remainder
    const long long rest = 1073676289LL - (long long)a * a - (long long)b * b - (long long)c * c;
    // Three components that already reach the full length leave nothing for the fourth.
    if (rest < 1)
        return 0;
    // A square root found bit by bit, where one is a power of four that starts at the largest
    // value not above op. For 7 it starts at 4: op becomes 3 and result 4. The step with one = 1
    // fails, since 3 < 5, and halves result to 2, leaving a remainder of 3.
    uint32_t op = uint32_t(rest);
    uint32_t result = 0;
    uint32_t one = 1u << 30;
    while (one > op)
        one >>= 2;
    while (one != 0) {
        if (op >= result + one) {
            op -= result + one;
            result = (result >> 1) + one;
        } else {
            result >>= 1;
        }
        one >>= 2;
    }
    // op is now rest - result²
    if (op > result)
        ++result;
    // A remainder above result means the root lies beyond result + 0.5, so it was rounded up: 7
    // gives 3, while 6 leaves remainder 2 and stays at 2. The largest possible rest is 32767²
    // itself, so the value fits int16_t.
    return int16_t(result);
}

// Decodes the key data common to the packed kinds. The caller must have set frameRate and read its
// offsets and constants, as the stream has to stand at the two step words. Keys are differences
// from the key before, so they can be decoded only in order from the start.
template <int ID, class Base, bool T, bool S, class Self, class Creator>
bool AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::readKeys(InputStream& stream,
                                                                           uint32_t count) {
    // Two frequent frame steps, stored minus one, which a key can select with a header bit instead
    // of spelling out its step.
    const uint16_t d0 = stream.fread_u16();
    const uint16_t d1 = stream.fread_u16();
    if (stream.hasFailed())
        return false;
    // every key holds at least its header byte; a track needs a key
    if (count == 0) {
        stream.reportCorrupt();
        return false;
    }
    if (!stream.holdsItems(count, 1))
        return false;
    // Turns frame numbers into key times: at rate 10, frame 15 lies at about 1.5.
    frameTime = 1 / frameRate;
    keys.resize(int(count));
    // The components start at zero, so deltas in the first key count from 0.
    Key previous{};
    // ~d0 is 65535 - d0, so a first step of d0 + 1 wraps round to frame 0. With d0 = 3 that is
    // 65532 + 4 = 65536, which is 0 in 16 bits.
    previous.frame = uint16_t(~d0);
    for (uint32_t k = 0; k < count; ++k) {
        Key key = previous;
        const unsigned h = stream.fread_u8();
        uint16_t step;
        // With bit 6 clear, bit 7 selects d1 + 1 over d0 + 1. With bit 6 set, the step follows in
        // the data, as 16 bits if bit 7 is set and as a byte if not, and is used without the + 1.
        // With d1 = 4, header 0x80 advances five frames.
        if (!(h & 0x40u))
            step = uint16_t((h & 0x80u) ? d1 + 1 : d0 + 1);
        else
            step = (h & 0x80u) ? stream.fread_u16() : stream.fread_u8();
        key.frame = uint16_t(previous.frame + step);
        // Catches a step of zero and a wrap past 65535. The first key is exempt because its
        // predecessor is the artificial frame set before the loop.
        if (k > 0 && key.frame <= previous.frame) { // the search needs increasing frames
            stream.reportCorrupt();
            return false;
        }
        // In the kinds with translation, the low five bits of the header carry the three base-3
        // digits.
        if constexpr (T)
            readPackedDigits(stream, h & 0x1Fu, key.t);
        // Without translation the rotation bits fit in bits 0 to 5 of the header itself. With
        // translation those are taken, so a set bit 5 repeats the last rotation and a clear one
        // brings a separate rotation byte.
        if constexpr (!T)
            readPackedRotation(stream, h, key.q);
        else if (!(h & 0x20u))
            readPackedRotation(stream, stream.fread_u8(), key.q);
        // The scale digits have a byte of their own, which comes after the rotation data.
        if constexpr (S)
            readPackedDigits(stream, stream.fread_u8() & 0x1Fu, key.s);
        // Testing once per key stops a truncated file at the key where it ends, before that key is
        // stored and becomes the base for the next.
        if (stream.hasFailed())
            return false;
        keys[int(k)] = key;
        previous = key;
    }
    return true;
}

template <int ID, class Base, bool T, bool S, class Self, class Creator>
TransformValue AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::valueFrom(int i, float t,
                                                                                      bool normalise) const {
    const int n = keys.getCount();
    TransformValue v;
    // The constants stand in for parts this kind does not animate; animated parts overwrite them
    // below.
    v.translation = constantTranslation;
    v.scale = constantScale;
    if (i < 0 || i >= n - 1) {
        const Key& key = keys[i < 0 ? 0 : n - 1];
        // A component is offset + step * raw: offset 1, step 0.5 and raw 6 give 4.
        if constexpr (T)
            v.translation = {translationOffset.x + translationStep.x * float(key.t[0]),
                             translationOffset.y + translationStep.y * float(key.t[1]),
                             translationOffset.z + translationStep.z * float(key.t[2])};
        if constexpr (S)
            v.scale = {scaleOffset.x + scaleStep.x * float(key.s[0]),
                       scaleOffset.y + scaleStep.y * float(key.s[1]),
                       scaleOffset.z + scaleStep.z * float(key.s[2])};
        // End keys are brought to roughly unit length by the scale factor alone, whatever
        // normalise says.
        v.rotation = packedRotation(key.q) * packedUnit;
        return v;
    }
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    const float fa = float(a.frame);
    // At frameRate 10, with keys at frames 10 and 20 and t = 1.5, this is (1.5 - 1) / 1 = 0.5. The
    // divisor spans at least one frame because readKeys refuses frames that do not increase. fma
    // subtracts the product before it is rounded, which matters when t is close to the key.
    const float f = std::fma(-fa, frameTime, t) / ((float(b.frame) - fa) * frameTime);
    const float g = 1 - f;
    // The raw integers are blended first; step and offset are then applied once to the result.
    if constexpr (T)
        v.translation = {translationOffset.x + translationStep.x * (g * float(a.t[0]) + f * float(b.t[0])),
                         translationOffset.y + translationStep.y * (g * float(a.t[1]) + f * float(b.t[1])),
                         translationOffset.z + translationStep.z * (g * float(a.t[2]) + f * float(b.t[2]))};
    if constexpr (S)
        v.scale = {scaleOffset.x + scaleStep.x * (g * float(a.s[0]) + f * float(b.s[0])),
                   scaleOffset.y + scaleStep.y * (g * float(a.s[1]) + f * float(b.s[1])),
                   scaleOffset.z + scaleStep.z * (g * float(a.s[2]) + f * float(b.s[2]))};
    // The blend runs in integer units. Normalising divides the common factor out, so packedUnit is
    // needed just in the other branch. No sign is flipped here, so neighbouring keys need a
    // non-negative dot product.
    const Quaternion_float q = lerpQuaternion(packedRotation(a.q), packedRotation(b.q), f);
    if (normalise) {
        // Dividing by the length can differ in the last bits from normalised(), which multiplies
        // by a reciprocal.
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        v.rotation = {q.x / length, q.y / length, q.z / length, q.w / length};
    } else {
        v.rotation = q * packedUnit;
    }
    return v;
}

// Chooses which parts of v reach the target, by kind and flags. Sampling with a cache and applying
// a state both end here, so the two paths set the same parts.
template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::applyValue(const TransformValue& v,
                                                                             Animatable& target,
                                                                             int targetSlot) const {
    if constexpr (!T) {
        // Flags 0 sends a bare quaternion. Flags 1 sends translation and rotation as a matrix, and
        // flags 2 or 3 also scale it.
        if (flags == 0)
            target.animatableSet(targetSlot, v.rotation);
        else
            target.animatableSet(targetSlot, v.matrix((flags & 2u) != 0));
    } else if constexpr (!S) {
        target.animatableSet(targetSlot, v.matrix((flags & 1u) != 0));
    } else {
        target.animatableSet(targetSlot, v.matrix(true));
    }
}

template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::setToAndApply(float t, Animatable& target,
                                                                                int targetSlot,
                                                                                Pointer& cache) const {
    const int i = find(t);
    cache.write<int32_t>(i);
    applyValue(valueFrom(i, t), target, targetSlot);
}
template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::forwardToAndApply(float t,
                                                                                    Animatable& target,
                                                                                    int targetSlot,
                                                                                    Pointer& cache) const {
    // Starts from the index kept by the previous call on this cache and then replaces it, so a set
    // call has to come first.
    const int i = forward(cache.peek<int32_t>(), t);
    cache.write<int32_t>(i);
    applyValue(valueFrom(i, t), target, targetSlot);
}
template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::getState(float t, Pointer& state) const {
    // Writes just what the kind animates: 4 floats for rotation, 7 with translation, 10 with scale
    // as well. Constants stay out of the state and are put back in applyState.
    const TransformValue v = valueFrom(find(t), t);
    if constexpr (T)
        writePoint(state, v.translation);
    writeQuaternion(state, v.rotation);
    if constexpr (S)
        writePoint(state, v.scale);
}
template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::interpolateState(Pointer& out, float w,
                                                                                   ConstPointer& a,
                                                                                   ConstPointer& b) const {
    // S, not flags, tells whether a scale follows, because a constant scale is not part of the
    // state.
    if constexpr (T) {
        interpolateTransform(out, w, a, b, S);
    } else {
        const Quaternion_float qa = readQuaternion(a);
        const Quaternion_float qb = readQuaternion(b);
        writeQuaternion(out, blendRotations(qa, qb, w));
    }
}
template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::applyState(Pointer& state,
                                                                             Animatable& target,
                                                                             int targetSlot) const {
    // Rebuilds a full value as valueFrom does, with constants first and stored parts over them, so
    // applyValue sees the same kind of input as in direct sampling.
    TransformValue v;
    v.translation = constantTranslation;
    v.scale = constantScale;
    if constexpr (T)
        v.translation = readPoint(state);
    v.rotation = readQuaternion(state);
    if constexpr (S)
        v.scale = readPoint(state);
    applyValue(v, target, targetSlot);
}
template <int ID, class Base, bool T, bool S, class Self, class Creator>
int AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::regTo(Fp::AnimationBlender& blender,
                                                                       Animatable& target,
                                                                       int targetSlot) const {
    // The entry is registered with scale regardless of flags, since blendPacked may send it q, tq
    // or tqs.
    return blender.add_tqs(target, targetSlot);
}

namespace {

// What the packed kinds add to the blender: the rotation alone, with the (constant)
// translation, or with translation and scale.
enum class PackedBlend { q, tq, tqs };

void blendPacked(Fp::AnimationBlender& blender, int index, float weight, const TransformValue& v,
                 PackedBlend how) {
    if (how == PackedBlend::q)
        blender.blend_q(index, weight, v.rotation);
    else if (how == PackedBlend::tq)
        blender.blend_tq(index, weight, v.translation, v.rotation);
    else
        blender.blend_tqs(index, weight, v.translation, v.rotation, v.scale);
}

// Mirrors the choice in applyValue, so blending covers the same parts as applying. In the rotation
// kind flags 0 gives q, 1 gives tq, and 2 or 3 give tqs; in the translation kind bit 0 raises tq
// to tqs. A change to one of the two functions needs the same change in the other.
template <bool T, bool S> PackedBlend packedBlend(uint32_t flags) {
    if constexpr (S)
        return PackedBlend::tqs;
    else if constexpr (T)
        return (flags & 1u) ? PackedBlend::tqs : PackedBlend::tq;
    else
        return flags == 0 ? PackedBlend::q : (flags & 2u) ? PackedBlend::tqs : PackedBlend::tq;
}

} // namespace

template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::setToAndBlend(float t,
                                                                                Fp::AnimationBlender& blender,
                                                                                int index, float weight,
                                                                                Pointer& cache) const {
    // The index is cached just as in setToAndApply. Between keys the rotation goes to the blender
    // as a plain lerp, scaled by packedUnit but not normalised.
    const int i = find(t);
    cache.write<int32_t>(i);
    blendPacked(blender, index, weight, valueFrom(i, t, false), packedBlend<T, S>(flags));
}
template <int ID, class Base, bool T, bool S, class Self, class Creator>
void AnimationChannel_PackedTrack<ID, Base, T, S, Self, Creator>::forwardToAndBlend(
    float t, Fp::AnimationBlender& blender, int index, float weight, Pointer& cache) const {
    // Shares its cache entry with the apply variants, so playback can change between applying and
    // blending without a new search.
    const int i = forward(cache.peek<int32_t>(), t);
    cache.write<int32_t>(i);
    blendPacked(blender, index, weight, valueFrom(i, t, false), packedBlend<T, S>(flags));
}

// T and S fix the key size, the header format and the state layout together: rotation alone,
// translation with rotation, or both with scale.
template class AnimationChannel_PackedTrack<0x3083, AnimationChannel_float_Quaternion_float, false, false,
                                            AnimationChannel_float_Lerp_Quaternion_float_A,
                                            AnimationChannel_float_Lerp_Quaternion_float_A_creator>;
template class AnimationChannel_PackedTrack<
    0x3225, AnimationChannel_float, true, false,
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A_creator>;
template class AnimationChannel_PackedTrack<
    0x3226, AnimationChannel_float, true, true,
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A_creator>;

namespace {

// The count word: bit 31 announces a flags word.
uint32_t readCountWord(InputStream& stream, uint32_t& flags) {
    // A word of 5 means five keys and no flags; 0x80000005 means five keys with the flags in the
    // next word. Without that word flags is set to 0, so the optional constants are skipped.
    const uint32_t word = stream.fread_u32();
    flags = (word & 0x80000000u) ? stream.fread_u32() : 0;
    return word & 0x7FFFFFFFu;
}

} // namespace

bool AnimationChannel_float_Lerp_Quaternion_float_A::load(InputStream& stream) {
    // Has to be set before readKeys, which derives frameTime from it.
    frameRate = stream.fread_float();
    const uint32_t count = readCountWord(stream, flags);
    // The constants lie between the flags and the keys, translation before scale. Reading one that
    // is not there, or skipping one that is, would shift everything after it.
    if (flags & 1u)
        readFloats(stream, &constantTranslation.x, 3);
    if (flags & 2u)
        readFloats(stream, &constantScale.x, 3);
    // Failures of the reads above surface in readKeys, which tests the stream before it uses
    // count.
    return readKeys(stream, count);
}
Quaternion_float AnimationChannel_float_Lerp_Quaternion_float_A::value(float t) const {
    return valueFrom(find(t), t).rotation;
}
void AnimationChannel_float_Lerp_Quaternion_float_A::apply(float t, Animatable& target,
                                                           int targetSlot) const {
    // Sets the rotation alone, whatever the flags say; the constants reach the target on the paths
    // that go through applyValue.
    target.animatableSet(targetSlot, value(t));
}

bool AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::load(InputStream& stream) {
    frameRate = stream.fread_float();
    // Offset and step precede the count word in this kind. They map a raw 16-bit value v to offset
    // + step * v when a key is sampled.
    readFloats(stream, &translationOffset.x, 3);
    readFloats(stream, &translationStep.x, 3);
    const uint32_t count = readCountWord(stream, flags);
    // Bit 0 announces a constant scale here, whereas in the rotation kind the same bit announces a
    // constant translation.
    if (flags & 1u)
        readFloats(stream, &constantScale.x, 3);
    return readKeys(stream, count);
}
void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::apply(float t, Animatable& target,
                                                                                  int targetSlot) const {
    applyValue(valueFrom(find(t), t), target, targetSlot);
}

bool AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A::load(
    InputStream& stream) {
    frameRate = stream.fread_float();
    readFloats(stream, &translationOffset.x, 3);
    readFloats(stream, &translationStep.x, 3);
    readFloats(stream, &scaleOffset.x, 3);
    readFloats(stream, &scaleStep.x, 3);
    // A plain count, with no bit set aside for flags: the scale is animated, and neither
    // applyValue nor packedBlend looks at flags when S is true.
    const uint32_t count = stream.fread_u32();
    return readKeys(stream, count);
}
void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A::apply(
    float t, Animatable& target, int targetSlot) const {
    // Searches from scratch and stores no index, so it can be mixed with cached playback of the
    // same channel.
    applyValue(valueFrom(find(t), t), target, targetSlot);
}

} // namespace Qo
