/*
 * Supplies the shared behaviour of channels and the accumulator they blend into. A channel can
 * write its value at a time straight to a target's slot, pack it into a state buffer that is mixed
 * and applied later, or register with the blender for an entry index and then add weighted values
 * to that entry. The base class ends in a fatal error for operations a kind does not provide,
 * except that the cached apply calls fall back to plain apply. The blender gathers sums and
 * weights; nothing here divides one by the other.
 */
#include "Qo/AnimationChannel.h"

#include "Qo/Animatable.h"
#include "Qo/AnimationBlender.h"
#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/Math.h"

#include <cmath>
#include <cstdio>

QO_REGISTER_TYPE_ROOT(0x3000, Qo::AnimationChannel, Qo::AnimationChannel_creator)
QO_REGISTER_TYPE_DERIVED(0x3001, Qo::AnimationChannel, Qo::AnimationChannel_float,
                         Qo::AnimationChannel_creator)
QO_REGISTER_TYPE_DERIVED(0x3002, Qo::AnimationChannel_float, Qo::AnimationChannel_float_float,
                         Qo::AnimationChannel_creator)
QO_REGISTER_TYPE_DERIVED(0x3040, Qo::AnimationChannel_float, Qo::AnimationChannel_float_Point3_float,
                         Qo::AnimationChannel_creator)
QO_REGISTER_TYPE_DERIVED(0x3060, Qo::AnimationChannel_float, Qo::AnimationChannel_float_bool,
                         Qo::AnimationChannel_creator)
QO_REGISTER_TYPE_DERIVED(0x3080, Qo::AnimationChannel_float, Qo::AnimationChannel_float_Quaternion_float,
                         Qo::AnimationChannel_creator)

namespace Qo {

namespace {

// a·(1 - w) + b·w, rounded the same way everywhere states blend
float blendState(float a, float b, float w) {
    // The inner fma gives a - w·a and the outer adds b·w: a = 2, b = 6, w = 0.25 gives 1.5, then
    // 3. With finite inputs, w = 0 gives exactly a and w = 1 exactly b.
    return std::fma(b, w, std::fma(-w, a, a));
}

} // namespace

// This must not return: clone and regTo below have no return statement after calling it. The
// message is cut to fit 200 bytes, terminator included.
void AnimationChannel::unsupported(const char* operation) const {
    char reason[200];
    std::snprintf(reason, sizeof reason, "%s: %s is not supported", getTypeInfo().name, operation);
    fatal(reason);
}

// ---- AnimationChannel_float ------------------------------------------------------------------

AnimationChannel_float* AnimationChannel_float::create(InputStream& stream, const TypeInfo& family) {
    AnimationChannel_float* channel =
        createRecord<AnimationChannel_creator>(family, stream, Replacement::follow);
    // A record that failed part way is deleted, so the caller gets null and has nothing to free.
    if (channel && stream.hasFailed()) {
        delete channel;
        return nullptr;
    }
    return channel;
}

AnimationChannel_float* AnimationChannel_float::clone() const {
    unsupported("clone");
}
void AnimationChannel_float::getState(float, Pointer&) const {
    unsupported("getState");
}
void AnimationChannel_float::interpolateState(Pointer&, float, ConstPointer&, ConstPointer&) const {
    unsupported("interpolateState");
}
void AnimationChannel_float::applyState(Pointer&, Animatable&, int) const {
    unsupported("applyState");
}
// For kinds without a cached lookup: the cache is neither read nor advanced, and the forward
// variant below does the same.
void AnimationChannel_float::setToAndApply(float t, Animatable& target, int targetSlot, Pointer&) const {
    apply(t, target, targetSlot);
}
void AnimationChannel_float::forwardToAndApply(float t, Animatable& target, int targetSlot, Pointer&) const {
    apply(t, target, targetSlot);
}
int AnimationChannel_float::regTo(Fp::AnimationBlender&, Animatable&, int) const {
    unsupported("regTo");
}
void AnimationChannel_float::setToAndBlend(float, Fp::AnimationBlender&, int, float, Pointer&) const {
    unsupported("setToAndBlend");
}
void AnimationChannel_float::forwardToAndBlend(float, Fp::AnimationBlender&, int, float, Pointer&) const {
    unsupported("forwardToAndBlend");
}

// ---- scalar curves ---------------------------------------------------------------------------

void AnimationChannel_float_float::getState(float t, Pointer& state) const {
    // A scalar state is one float. getState, interpolateState and applyState must agree on that
    // size, because each moves its cursor by what it reads or writes.
    state.write(value(t));
}
void AnimationChannel_float_float::interpolateState(Pointer& out, float w, ConstPointer& a,
                                                    ConstPointer& b) const {
    out.write(blendState(a.read<float>(), b.read<float>(), w));
}
void AnimationChannel_float_float::applyState(Pointer& state, Animatable& target, int targetSlot) const {
    target.animatableSet(targetSlot, state.read<float>());
}
void AnimationChannel_float_float::apply(float t, Animatable& target, int targetSlot) const {
    target.animatableSet(targetSlot, value(t));
}
void AnimationChannel_float_float::setToAndApply(float t, Animatable& target, int targetSlot,
                                                 Pointer& cache) const {
    target.animatableSet(targetSlot, setToAndValue(t, cache));
}
void AnimationChannel_float_float::forwardToAndApply(float t, Animatable& target, int targetSlot,
                                                     Pointer& cache) const {
    target.animatableSet(targetSlot, forwardToAndValue(t, cache));
}
// The returned index refers to the blender's float entries, so it belongs with blend_float, which
// the two blend methods below call.
int AnimationChannel_float_float::regTo(Fp::AnimationBlender& blender, Animatable& target,
                                        int targetSlot) const {
    return blender.add_float(target, targetSlot);
}
void AnimationChannel_float_float::setToAndBlend(float t, Fp::AnimationBlender& blender, int index,
                                                 float weight, Pointer& cache) const {
    blender.blend_float(index, weight, setToAndValue(t, cache));
}
void AnimationChannel_float_float::forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index,
                                                     float weight, Pointer& cache) const {
    blender.blend_float(index, weight, forwardToAndValue(t, cache));
}

// ---- point curves ----------------------------------------------------------------------------

void AnimationChannel_float_Point3_float::getState(float t, Pointer& state) const {
    // A point state is three floats in the order x, y, z, which the next two methods rely on.
    const Point3_float p = value(t);
    state.write(p.x);
    state.write(p.y);
    state.write(p.z);
}
void AnimationChannel_float_Point3_float::interpolateState(Pointer& out, float w, ConstPointer& a,
                                                           ConstPointer& b) const {
    for (int i = 0; i < 3; ++i)
        out.write(blendState(a.read<float>(), b.read<float>(), w));
}
void AnimationChannel_float_Point3_float::applyState(Pointer& state, Animatable& target,
                                                     int targetSlot) const {
    Point3_float p;
    p.x = state.read<float>();
    p.y = state.read<float>();
    p.z = state.read<float>();
    target.animatableSet(targetSlot, p);
}
void AnimationChannel_float_Point3_float::apply(float t, Animatable& target, int targetSlot) const {
    target.animatableSet(targetSlot, value(t));
}

void AnimationChannel_float_bool::apply(float t, Animatable& target, int targetSlot) const {
    target.animatableSet(targetSlot, value(t));
}

void AnimationChannel_float_Quaternion_float::apply(float t, Animatable& target, int targetSlot) const {
    target.animatableSet(targetSlot, value(t));
}

// ---- blender ---------------------------------------------------------------------------------

namespace Fp {

namespace {

// Entries are keyed by target address and slot, so channels driving the same slot share an entry
// and their contributions add up. New entries go at the end, so indices handed out earlier still
// fit. The search is linear.
template <class Entry> int findOrAdd(DynamicArray<Entry>& entries, Animatable& target, int targetSlot) {
    for (int i = 0; i < entries.getCount(); ++i)
        if (entries[i].target == &target && entries[i].targetSlot == targetSlot)
            return i;
    Entry fresh{};
    fresh.target = &target;
    fresh.targetSlot = targetSlot;
    entries.add(fresh);
    return entries.getCount() - 1;
}

} // namespace

int AnimationBlender::add_float(Animatable& target, int targetSlot) {
    return findOrAdd(floats, target, targetSlot);
}
int AnimationBlender::add_float3(Animatable& target, int targetSlot) {
    return findOrAdd(float3s, target, targetSlot);
}
int AnimationBlender::add_tqs(Animatable& target, int targetSlot) {
    return findOrAdd(tqss, target, targetSlot);
}
void AnimationBlender::blend_q(int index, float weight, const Quaternion_float& q) {
    Tqs& entry = tqss[index];
    const float v[4] = {q.x, q.y, q.z, q.w};
    // The first contribution sets the sum outright, as there is no earlier rotation to compare its
    // sign with.
    if (entry.rotationWeight == 0) {
        for (int i = 0; i < 4; ++i)
            entry.rotation[i] = v[i] * weight;
    } else {
        // q and -q are the same rotation, so a quaternion pointing away from the sum is
        // subtracted; otherwise opposite signs would cancel. With a sum of (0, 0, 0, 0.5) and q =
        // (0, 0, 0, -1) at weight 0.5, d is -0.5 and w becomes 0.5 + 0.5 = 1.
        float d = 0;
        for (int i = 0; i < 4; ++i)
            d = std::fma(entry.rotation[i], v[i], d);
        const float signedWeight = d >= 0 ? weight : -weight;
        for (int i = 0; i < 4; ++i)
            entry.rotation[i] = std::fma(v[i], signedWeight, entry.rotation[i]);
    }
    // The weight is added unsigned even when the quaternion was flipped.
    entry.rotationWeight += weight;
}
// Translation, rotation and scale have separate weights, so a contribution made through here adds
// no scale weight, and one made through blend_q alone adds only rotation weight.
void AnimationBlender::blend_tq(int index, float weight, const Point3_float& t, const Quaternion_float& q) {
    Tqs& entry = tqss[index];
    const float v[3] = {t.x, t.y, t.z};
    for (int i = 0; i < 3; ++i)
        entry.translation[i] = std::fma(v[i], weight, entry.translation[i]);
    entry.translationWeight += weight;
    blend_q(index, weight, q);
}
void AnimationBlender::blend_tqs(int index, float weight, const Point3_float& t, const Quaternion_float& q,
                                 const Point3_float& s) {
    blend_tq(index, weight, t, q);
    Tqs& entry = tqss[index];
    const float v[3] = {s.x, s.y, s.z};
    for (int i = 0; i < 3; ++i)
        entry.scale[i] = std::fma(v[i], weight, entry.scale[i]);
    entry.scaleWeight += weight;
}
// Value 2 at weight 0.25 and then 6 at 0.75 leave a fresh entry with sum = 0.5 + 4.5 = 5 and
// weight = 1.
void AnimationBlender::blend_float(int index, float weight, float value) {
    Float& entry = floats[index];
    entry.sum = std::fma(value, weight, entry.sum);
    entry.weight += weight;
}
void AnimationBlender::blend_float3(int index, float weight, const float* value) {
    Float3& entry = float3s[index];
    for (int i = 0; i < 3; ++i)
        entry.sum[i] = std::fma(value[i], weight, entry.sum[i]);
    entry.weight += weight;
}

} // namespace Fp

} // namespace Qo
