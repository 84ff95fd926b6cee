/*
 * Implements the concrete channel kinds: curves that turn a time into a number, a point or a flag.
 * load fills a kind's keys or parameters from the stream, and the evaluators of keyed kinds then
 * find the key for t and interpolate, hold or solve from there. Times before the first key give
 * the first value and times past the end give the last; constant and noise channels have no keys
 * and skip the lookup. Evaluation indexes the first key without testing, so a keyed channel must
 * have loaded successfully before it is asked for a value.
 */
#include "Qo/AnimationCurves.h"

#include "Qo/Animatable.h"
#include "Qo/AnimationBlender.h"
#include "Qo/InputStream.h"
#include "Qo/MaxNoise.h"

#include <cmath>

#define QO_REGISTER_CHANNEL_KIND(ID, NAME, BASE)                                                             \
    QO_REGISTER_TYPE_DERIVED(ID, Qo::BASE, Qo::NAME, Qo::NAME##_creator)

QO_REGISTER_CHANNEL_KIND(0x3003, AnimationChannel_float_Linear_float, AnimationChannel_float_float)
QO_REGISTER_CHANNEL_KIND(0x3004, AnimationChannel_float_Bezier_float, AnimationChannel_float_float)
QO_REGISTER_CHANNEL_KIND(0x3005, AnimationChannel_float_MaxTcb_float, AnimationChannel_float_float)
QO_REGISTER_CHANNEL_KIND(0x3006, AnimationChannel_float_Constant_float, AnimationChannel_float_float)
QO_REGISTER_CHANNEL_KIND(0x3007, AnimationChannel_float_List_float, AnimationChannel_float_float)
QO_REGISTER_CHANNEL_KIND(0x3008, AnimationChannel_float_MaxNoise_float, AnimationChannel_float_float)
QO_REGISTER_CHANNEL_KIND(0x3041, AnimationChannel_float_Linear_Point3_float,
                         AnimationChannel_float_Point3_float)
QO_REGISTER_CHANNEL_KIND(0x3042, AnimationChannel_float_Bezier_Point3_float,
                         AnimationChannel_float_Point3_float)
QO_REGISTER_CHANNEL_KIND(0x3043, AnimationChannel_float_MaxTcb_Point3_float,
                         AnimationChannel_float_Point3_float)
QO_REGISTER_CHANNEL_KIND(0x3061, AnimationChannel_float_List_bool, AnimationChannel_float_bool)

namespace Qo {

namespace {

// A record's key count (s32) and its keys. No keys, or more than the data can hold, fail
// the stream: evaluating a keyed channel needs a key.
template <class Key, class ReadKey>
bool readKeys(InputStream& stream, DynamicArray<Key>& keys, int bytesPerKey, ReadKey readKey) {
    const int32_t count = stream.fread_s32();
    if (stream.hasFailed())
        return false;
    if (count <= 0) {
        stream.reportCorrupt();
        return false;
    }
    // bytesPerKey is the size of a key in the data, not sizeof(Key), and must match what readKey
    // consumes. Checking before the resize keeps a corrupt count from causing a huge allocation.
    if (!stream.holdsItems(uint32_t(count), bytesPerKey))
        return false;
    keys.resize(count);
    for (Key& key : keys)
        readKey(key);
    return !stream.hasFailed();
}

// Callers pass the address of the first of several fields, such as time followed by value, so
// those fields must stay adjacent floats in the order the data has them.
void readFloats(InputStream& stream, float* to, int n) {
    for (int i = 0; i < n; ++i)
        to[i] = stream.fread_float();
}

// Keys of time and value (the linear and list kinds).
template <class Key> bool readTimeValueKeys(InputStream& stream, DynamicArray<Key>& keys) {
    return readKeys(stream, keys, 8, [&](Key& key) { readFloats(stream, &key.time, 2); });
}

// The value of a scalar key, for addToValues and multiplyValues.
template <class Key> float& keyValue(Key& key) {
    return key.value;
}
float& keyValue(TcbKey<1>& key) {
    return key.value[0];
}
template <class Key> void addToKeys(DynamicArray<Key>& keys, float x) {
    for (Key& key : keys)
        keyValue(key) += x;
}
template <class Key> void multiplyKeys(DynamicArray<Key>& keys, float x) {
    for (Key& key : keys)
        keyValue(key) *= x;
}

void readSegment(InputStream& stream, SegmentChannel& segment) {
    readFloats(stream, &segment.t0, 8);
}

template <int N> bool readTcbKeys(InputStream& stream, DynamicArray<TcbKey<N>>& keys) {
    // One time, N values and five shape floats: 4 * (1 + 6) = 28 bytes for a scalar key, 36 for a
    // point.
    return readKeys(stream, keys, 4 * (N + 6), [&](TcbKey<N>& key) {
        key.time = stream.fread_float();
        readFloats(stream, key.value, N);
        readFloats(stream, &key.tension, 5);
    });
}

// Component c of a TCB curve at t (n >= 1 keys).
template <int N> float tcbValue(const TcbKey<N>* k, int n, int c, float t) {
    // An index of -1 means before the first key and n - 1 means at the last one, so a single key
    // yields its own value at any time, and past these two tests a key i + 1 exists.
    const int i = KeySearch::find(k, n, t);
    if (i < 0)
        return k[0].value[c];
    if (i == n - 1)
        return k[n - 1].value[c];
    float u = KeySearch::factor(k, i, t);

    float eo = k[i].easeOut;
    float ei = k[i + 1].easeIn;
    // Easing remaps u so the curve speeds up over the first eo of the segment and slows over the
    // last ei, with constant speed between. With eo = ei = 0.25, kk is 1 / 1.5, so u = 0.25
    // becomes 0.167 and u = 0.5 stays 0.5.
    if (eo + ei != 0) {
        const float sum = eo + ei;
        // Ease shares adding up to more than 1 would overlap, so they are scaled to meet: 1 and 1
        // become 0.5 and 0.5.
        if (sum > 1) {
            eo = eo / sum;
            ei = ei / sum;
        }
        const float kk = 1 / (2 - ei - eo);
        if (u < eo)
            u = (kk / eo) * u * u;
        else if (u < 1 - ei)
            u = kk * (2 * u - eo);
        else
            u = 1 - (kk / ei) * (1 - u) * (1 - u);
    }

    const float p0 = k[i].value[c];
    const float p1 = k[i + 1].value[c];
    const float dt = k[i + 1].time - k[i].time;
    float r = 0; // outgoing tangent of key i
    float l = 0; // incoming tangent of key i + 1
    if (i > 0) {
        const TcbKey<N>& key = k[i];
        // a corrects the tangent for uneven key spacing: equal gaps give 0.5, while a gap of 10
        // before the key and 30 after it gives 0.75 at zero continuity. Continuity of 1 or -1
        // switches the correction off.
        const float a =
            0.5f + (1 - std::fabs(key.continuity)) * (dt / (k[i + 1].time - k[i - 1].time) - 0.5f);
        r = (1 - key.tension) *
            ((1 + key.continuity) * (1 + key.bias) * (p0 - k[i - 1].value[c]) +
             (1 - key.continuity) * (1 - key.bias) * (p1 - p0)) *
            a;
    }
    if (i + 2 < n) {
        // Mirrors the tangent above for the far end, with the continuity signs swapped, so a
        // non-zero continuity can make the tangents on the two sides of a key differ.
        const TcbKey<N>& key = k[i + 1];
        const float b = 0.5f + (1 - std::fabs(key.continuity)) * (dt / (k[i + 2].time - k[i].time) - 0.5f);
        l = (1 - key.tension) *
            ((1 - key.continuity) * (1 + key.bias) * (p1 - p0) +
             (1 + key.continuity) * (1 - key.bias) * (k[i + 2].value[c] - p1)) *
            b;
    }
    // Two keys have no outer neighbours, so both tangents are the chord scaled by tension; at zero
    // tension the result is a straight line in u.
    if (n == 2) {
        r = (1 - k[0].tension) * (p1 - p0);
        l = (1 - k[1].tension) * (p1 - p0);
    } else {
        // An end key lacks a neighbour, so its tangent is derived from the other end's. With three
        // or more keys a segment cannot be both first and last, so that other tangent is already
        // set. For p1 - p0 = 4 and l = 2, zero tension gives r = 6 - 1 = 5.
        if (i == 0)
            r = (1 - k[0].tension) * (1.5f * (p1 - p0) - 0.5f * l);
        if (i + 2 == n)
            l = (1 - k[i + 1].tension) * (1.5f * (p1 - p0) - 0.5f * r);
    }

    const float u2 = u * u;
    const float u3 = u2 * u;
    return p0 * (2 * u3 - 3 * u2 + 1) + p1 * (3 * u2 - 2 * u3) + r * (u3 - 2 * u2 + u) + l * (u3 - u2);
}

} // namespace

// Time is itself a cubic in m, so m is found first, by bisection on [0, 1], and then put into the
// value cubic. This expects t to lie within the segment; twenty halvings narrow m to about a
// millionth.
float SegmentChannel::solve(float t) const {
    float lo = 0;
    float hi = 1;
    float gLo = t0 - t;
    float m = 0;
    for (int round = 0; round < 20; ++round) {
        m = (lo + hi) * 0.5f;
        const float gM = std::fma(std::fma(m, t3, t2), m * m, std::fma(m, t1, t0 - t));
        // The same sign as at lo means the crossing lies above m. With t0 = 0, t1 = 10, t2 = t3 =
        // 0 and t = 2.5, gLo is -2.5 and gM at 0.5 is 2.5, so hi drops to 0.5 and m closes in on
        // 0.25.
        if (gM * gLo > 0) {
            lo = m;
            gLo = gM;
        } else {
            hi = m;
        }
    }
    return std::fma(std::fma(c3, m, c2), m * m, std::fma(c1, m, c0));
}

// ---- 0x3003 linear ---------------------------------------------------------------------------

bool AnimationChannel_float_Linear_float::load(InputStream& stream) {
    return readTimeValueKeys(stream, keys);
}
AnimationChannel_float* AnimationChannel_float_Linear_float::clone() const {
    return new AnimationChannel_float_Linear_float(*this);
}
float AnimationChannel_float_Linear_float::value(float t) const {
    return valueFrom(KeySearch::find(&keys[0], keys.getCount(), t), t);
}
// i must be the index KeySearch::find gives for t. Between values 2 and 6 with f = 0.25 the result
// is 0.75 * 2 + 0.25 * 6 = 3.
float AnimationChannel_float_Linear_float::valueFrom(int i, float t) const {
    const int n = keys.getCount();
    if (i < 0)
        return keys[0].value;
    if (i == n - 1)
        return keys[n - 1].value;
    const float f = KeySearch::factor(&keys[0], i, t);
    return std::fma(1 - f, keys[i].value, f * keys[i + 1].value);
}
void AnimationChannel_float_Linear_float::addToValues(float x) {
    addToKeys(keys, x);
}
void AnimationChannel_float_Linear_float::multiplyValues(float x) {
    multiplyKeys(keys, x);
}

// ---- 0x3004 Bezier ---------------------------------------------------------------------------

bool AnimationChannel_float_Bezier_float::load(InputStream& stream) {
    return readKeys(stream, segments, 32, [&](SegmentChannel& segment) { readSegment(stream, segment); });
}
AnimationChannel_float* AnimationChannel_float_Bezier_float::clone() const {
    return new AnimationChannel_float_Bezier_float(*this);
}
// index comes back as -1 before the start, n from the end on, and otherwise the segment solved;
// setToAndValue stores it and forwardToAndValue picks up from it.
float AnimationChannel_float_Bezier_float::search(float t, int& index) const {
    const int n = segments.getCount();
    // a NaN time counts as before the first segment
    if (!(t >= segments[0].t0)) {
        index = -1;
        return segments[0].c0;
    }
    if (t >= segments[n - 1].endTime()) {
        index = n;
        return segments[n - 1].endValue();
    }
    index = KeySearch::find(&segments[0], n, t);
    return segments[index].solve(t);
}
float AnimationChannel_float_Bezier_float::value(float t) const {
    int index;
    return search(t, index);
}
float AnimationChannel_float_Bezier_float::setToAndValue(float t, Pointer& cache) const {
    int index;
    const float v = search(t, index);
    cache.write<int32_t>(index);
    return v;
}
float AnimationChannel_float_Bezier_float::forwardToAndValue(float t, Pointer& cache) const {
    const int n = segments.getCount();
    const int cached = cache.peek<int32_t>();
    // n (past the end) stays past the end; anything else out of range starts before
    int c = cached >= n ? n - 1 : cached < -1 ? -1 : cached;
    c = KeySearch::forward(&segments[0], n, c, t);
    float v;
    if (c < 0) {
        v = segments[0].c0;
    } else if (c == n - 1 && t >= segments[c].endTime()) {
        v = segments[c].endValue();
    } else {
        // The index is stored only when a segment is solved; outside the curve the slot keeps its
        // old value, and the next call moves forward from that.
        cache.poke<int32_t>(c);
        v = segments[c].solve(t);
    }
    // peek and poke leave the cursor in place, so it is moved past the four-byte slot here,
    // whichever branch ran.
    cache.at += 4;
    return v;
}
// Shifting the constant term alone moves the value cubic; the time coefficients must not change.
void AnimationChannel_float_Bezier_float::addToValues(float x) {
    for (SegmentChannel& segment : segments)
        segment.c0 += x;
}
void AnimationChannel_float_Bezier_float::multiplyValues(float x) {
    for (SegmentChannel& segment : segments) {
        segment.c0 *= x;
        segment.c1 *= x;
        segment.c2 *= x;
        segment.c3 *= x;
    }
}

// ---- 0x3005 TCB ------------------------------------------------------------------------------

bool AnimationChannel_float_MaxTcb_float::load(InputStream& stream) {
    return readTcbKeys(stream, keys);
}
AnimationChannel_float* AnimationChannel_float_MaxTcb_float::clone() const {
    return new AnimationChannel_float_MaxTcb_float(*this);
}
float AnimationChannel_float_MaxTcb_float::value(float t) const {
    return tcbValue(&keys[0], keys.getCount(), 0, t);
}
// Tangents are computed from differences of key values on evaluation, so shifting or scaling the
// keys shifts or scales the whole curve without touching the shape parameters.
void AnimationChannel_float_MaxTcb_float::addToValues(float x) {
    addToKeys(keys, x);
}
void AnimationChannel_float_MaxTcb_float::multiplyValues(float x) {
    multiplyKeys(keys, x);
}

// ---- 0x3006 constant -------------------------------------------------------------------------

bool AnimationChannel_float_Constant_float::load(InputStream& stream) {
    constant = stream.fread_float();
    return !stream.hasFailed();
}
AnimationChannel_float* AnimationChannel_float_Constant_float::clone() const {
    return new AnimationChannel_float_Constant_float(*this);
}
float AnimationChannel_float_Constant_float::value(float) const {
    return constant;
}

// ---- 0x3007 list -----------------------------------------------------------------------------

bool AnimationChannel_float_List_float::load(InputStream& stream) {
    return readTimeValueKeys(stream, keys);
}
AnimationChannel_float* AnimationChannel_float_List_float::clone() const {
    return new AnimationChannel_float_List_float(*this);
}
// A step curve: a key's value holds until the next key. Keys (0, 1) and (10, 5) give 1 at t = 9.
float AnimationChannel_float_List_float::value(float t) const {
    const int i = KeySearch::find(&keys[0], keys.getCount(), t);
    return keys[i < 0 ? 0 : i].value;
}
void AnimationChannel_float_List_float::addToValues(float x) {
    addToKeys(keys, x);
}
void AnimationChannel_float_List_float::multiplyValues(float x) {
    multiplyKeys(keys, x);
}

// ---- 0x3008 noise ----------------------------------------------------------------------------

bool AnimationChannel_float_MaxNoise_float::load(InputStream& stream) {
    seed = stream.fread_u32();
    frequency = stream.fread_float();
    strength = stream.fread_float();
    center = stream.fread_float();
    roughness = stream.fread_float();
    readFloats(stream, unused, 4);
    fractal = stream.fread_u8();
    // Octave k is weighted 2^(k * (roughness - 1)): roughness 0 gives 1, 0.5, 0.25 and so on,
    // roughness 1 gives 1 throughout. The weights are computed here, so a later change to
    // roughness needs them redone.
    octaveWeights[0] = 1;
    octaveWeights[1] = std::exp2(roughness - 1);
    for (int k = 2; k < 6; ++k)
        octaveWeights[k] = std::pow(float(1 << k), roughness - 1);
    return !stream.hasFailed();
}
AnimationChannel_float* AnimationChannel_float_MaxNoise_float::clone() const {
    return new AnimationChannel_float_MaxNoise_float(*this);
}
float AnimationChannel_float_MaxNoise_float::noise(float y) {
    const float whole = std::trunc(y);
    const float f = y - whole;
    // whole & 0xFF without converting a float beyond the int range (or not finite)
    const float wrapped = std::isfinite(whole) ? std::fmod(whole, 256.0f) : 0.0f;
    const int i = int(wrapped);
    const float g0 = maxNoise1d[maxNoisePermutation[i & 0xFF]];
    const float g1 = maxNoise1d[maxNoisePermutation[(i + 1) & 0xFF]];
    // s eases between the gradients of two neighbouring lattice points: at f = 0.5, s is 0.5 and
    // the result 0.25 * g0 - 0.25 * g1; at whole y it is 0.
    const float s = f * f * (3 - 2 * f);
    return g0 * f + s * (g1 * (f - 1) - g0 * f);
}
float AnimationChannel_float_MaxNoise_float::value(float t) const {
    // The low byte of seed picks the offset, so seeds that differ only in higher bits give the
    // same curve.
    const float x = t * 24 * frequency + float(maxNoisePermutation[seed & 0xFF]);
    if (!fractal)
        return strength * noise(x) + center;
    const float sum = octaveWeights[0] * noise(x) + octaveWeights[1] * noise(2 * x) +
                      octaveWeights[2] * noise(4 * x) + octaveWeights[3] * noise(8 * x) +
                      octaveWeights[4] * noise(16 * x) + octaveWeights[5] * noise(32 * x);
    return strength * sum + center;
}

// ---- 0x3041 linear point ---------------------------------------------------------------------

bool AnimationChannel_float_Linear_Point3_float::load(InputStream& stream) {
    return readKeys(stream, keys, 16, [&](Key& key) {
        key.time = stream.fread_float();
        readFloats(stream, &key.value.x, 3);
    });
}
Point3_float AnimationChannel_float_Linear_Point3_float::value(float t) const {
    const int n = keys.getCount();
    const int i = KeySearch::find(&keys[0], n, t);
    if (i < 0)
        return keys[0].value;
    if (i == n - 1)
        return keys[n - 1].value;
    const float f = KeySearch::factor(&keys[0], i, t);
    const Point3_float& a = keys[i].value;
    const Point3_float& b = keys[i + 1].value;
    return Point3_float((1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y, (1 - f) * a.z + f * b.z);
}

// ---- 0x3042 Bezier point ---------------------------------------------------------------------

bool AnimationChannel_float_Bezier_Point3_float::load(InputStream& stream) {
    return readKeys(stream, keys, 96, [&](Key& key) {
        for (SegmentChannel& segment : key.component)
            readSegment(stream, segment);
    });
}
Point3_float AnimationChannel_float_Bezier_Point3_float::value(float t) const {
    const int n = keys.getCount();
    Point3_float p;
    // Component 0 alone decides the end, and one key index serves all three, so the three segments
    // of a key need to span the same times.
    if (!(t >= keyTime(keys[0]))) { // NaN included
        for (int c = 0; c < 3; ++c)
            p[c] = keys[0].component[c].c0;
    } else if (t >= keys[n - 1].component[0].endTime()) {
        for (int c = 0; c < 3; ++c)
            p[c] = keys[n - 1].component[c].endValue();
    } else {
        const Key& key = keys[KeySearch::find(&keys[0], n, t)];
        for (int c = 0; c < 3; ++c)
            p[c] = key.component[c].solve(t);
    }
    return p;
}
int AnimationChannel_float_Bezier_Point3_float::regTo(Fp::AnimationBlender& blender, Animatable& target,
                                                      int targetSlot) const {
    // Points go into the blender's three-float entries, so the index must be used with
    // blend_float3, not blend_float.
    return blender.add_float3(target, targetSlot);
}
void AnimationChannel_float_Bezier_Point3_float::setToAndBlend(float t, Fp::AnimationBlender& blender,
                                                               int index, float weight, Pointer&) const {
    const Point3_float p = value(t);
    blender.blend_float3(index, weight, &p.x);
}
// No position is cached, so stepping forward costs a full lookup and leaves the cache cursor where
// it was.
void AnimationChannel_float_Bezier_Point3_float::forwardToAndBlend(float t, Fp::AnimationBlender& blender,
                                                                   int index, float weight,
                                                                   Pointer& cache) const {
    setToAndBlend(t, blender, index, weight, cache);
}

// ---- 0x3043 TCB point ------------------------------------------------------------------------

bool AnimationChannel_float_MaxTcb_Point3_float::load(InputStream& stream) {
    return readTcbKeys(stream, keys);
}
Point3_float AnimationChannel_float_MaxTcb_Point3_float::value(float t) const {
    const int n = keys.getCount();
    return Point3_float(tcbValue(&keys[0], n, 0, t), tcbValue(&keys[0], n, 1, t),
                        tcbValue(&keys[0], n, 2, t));
}

// ---- 0x3061 flag list ------------------------------------------------------------------------

bool AnimationChannel_float_List_bool::load(InputStream& stream) {
    return readKeys(stream, keys, 5, [&](Key& key) {
        key = Key{};
        key.time = stream.fread_float();
        key.flag = stream.fread_u8();
    });
}
bool AnimationChannel_float_List_bool::value(float t) const {
    const int i = KeySearch::find(&keys[0], keys.getCount(), t);
    return keys[i < 0 ? 0 : i].flag != 0;
}
// Trims the list to start..end while keeping the flag in force at start; times are not shifted,
// and keys must be in ascending order. Keys 0:1, 5:0, 9:1 cut to 4..8 keep 5:0 and gain 4:1; cut
// to 6..8 none remain, so a single key 6:0 is made. The result is never empty, which value relies
// on.
void AnimationChannel_float_List_bool::cut(float start, float end) {
    DynamicArray<Key> kept;
    uint8_t current = keys.getCount() > 0 ? keys[0].flag : 0;
    for (const Key& key : keys) {
        if (key.time >= start && key.time <= end + 0.0001f)
            kept.add(key);
        else if (key.time < start)
            current = key.flag;
    }
    Key first{};
    first.time = start;
    first.flag = current;
    // When some keys remain, a leading key is needed only if the flag changes at the first of
    // them, since value returns the first key's flag for earlier times.
    if (kept.getCount() == 0)
        kept.add(first);
    else if (kept[0].time > start + 0.0001f && (kept[0].flag != 0) != (current != 0))
        kept.addAt(0, first);
    keys = static_cast<DynamicArray<Key>&&>(kept);
}
void AnimationChannel_float_List_bool::getState(float t, Pointer& state) const {
    state.write<int32_t>(value(t) ? 1 : 0);
}
void AnimationChannel_float_List_bool::interpolateState(Pointer& out, float, ConstPointer& a,
                                                        ConstPointer& b) const {
    // Flags do not mix: the result is b's whatever the weight, and a is read just to move its
    // cursor past the value.
    a.read<int32_t>();
    out.write(b.read<int32_t>());
}
void AnimationChannel_float_List_bool::applyState(Pointer& state, Animatable& target, int targetSlot) const {
    target.animatableSet(targetSlot, state.read<int32_t>() != 0);
}
// Flags blend as the numbers 0 and 1 in float entries: true at weight 0.75 and false at 0.25 add
// 0.75 to the sum and 1 to the weight.
int AnimationChannel_float_List_bool::regTo(Fp::AnimationBlender& blender, Animatable& target,
                                            int targetSlot) const {
    return blender.add_float(target, targetSlot);
}
void AnimationChannel_float_List_bool::setToAndBlend(float t, Fp::AnimationBlender& blender, int index,
                                                     float weight, Pointer&) const {
    blender.blend_float(index, weight, value(t) ? 1.0f : 0.0f);
}
void AnimationChannel_float_List_bool::forwardToAndBlend(float t, Fp::AnimationBlender& blender, int index,
                                                         float weight, Pointer& cache) const {
    setToAndBlend(t, blender, index, weight, cache);
}

} // namespace Qo
