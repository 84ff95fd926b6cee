/*
 * Reads animation channels from records built in memory and checks their values, cached positions,
 * states, blending and type registration. Nearly every test starts with make(), which turns a
 * record into bytes and lets the channel factory read them, and then uses as() or scalar() to
 * reach the typed interface. Expected values come from formulas written out here (bezierExpected,
 * hermite, octave), compared bit for bit where the rounding order is part of the contract. Calls
 * that step through time or read states take a cursor, which the channel moves on by its cache or
 * state size. The type registry has to be updated before the first channel is created, which SetUp
 * does.
 */
#include "Qo/AnimationCurves.h"
#include "Qo/AnimationBlender.h"
#include "Qo/InputStream.h"
#include "Qo/MaxNoise.h"
#include "Qo/TypeRegistry.h"

#include "support/RecordingAnimatable.h"
#include "writers/AnimationWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

using qotest::Bytes;
using qotest::ChannelRecord;
using qotest::SegmentKey;
using qotest::TcbKeyData;
using namespace qotest::channel;
using Channel = Qo::SharedPointer<Qo::AnimationChannel_float>;

class AnimationCurves : public testing::Test {
protected:
    // Channels are created from type ids, so the registry is brought up to date before each test
    // body.
    void SetUp() override { Qo::TypeInfo::update(); }
};

// Beyond creating the channel, this checks that the reader used up the record exactly: a kind that
// reads four bytes too few or too many fails in whichever test makes it.
Channel make(const ChannelRecord& record) {
    const Bytes bytes = qotest::typedRecord(record);
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    Channel channel = Qo::AnimationChannel_float::create(stream);
    EXPECT_FALSE(stream.hasFailed());
    EXPECT_EQ(stream.position(), static_cast<long long>(bytes.size()));
    return channel;
}

// The cast is dynamic, so T may be a concrete kind or a base such as AnimationChannel_float_float.
// The reference is good only as long as something holds the channel.
template <class T> T& as(const Channel& channel) {
    T* kind = dynamic_cast<T*>(channel.get());
    EXPECT_NE(kind, nullptr);
    return *kind;
}

// Works for kinds under AnimationChannel_float_float; point and flag channels go through as() with
// their own base.
float scalar(const Channel& channel, float t) {
    return as<Qo::AnimationChannel_float_float>(channel).value(t);
}

// Comparing bit patterns is stricter than comparing floats: it tells 0 from -0 and shows a
// difference in the last place. memcpy reads the bits without breaking aliasing rules.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// ---- key search -----------------------------------------------------------------------------

TEST_F(AnimationCurves, LinearListAndFlagChannelsShareOneKeySearch) {
    // times 0, 1, 1, 2, 4: the two keys at 1 make the later one win
    const float times[] = {0, 1, 1, 2, 4};
    const float values[] = {10, 20, 30, 40, 50};
    std::vector<qotest::TimeValue> keys;
    std::vector<qotest::TimeFlag> flags;
    // The flags alternate, so keys 1 and 3 are true and the wrong neighbour gives the wrong flag.
    for (int i = 0; i < 5; ++i) {
        keys.push_back({times[i], values[i]});
        flags.push_back({times[i], i % 2 == 1});
    }
    Channel linear = make(qotest::keysRecord(linearFloat, keys));
    Channel list = make(qotest::keysRecord(listFloat, keys));
    Channel flag = make(qotest::flagListRecord(flags));
    struct Case {
        float t;
        int index; // the search result; -1 before the first key
    } cases[] = {{-1, -1}, {0, 0}, {0.25f, 0}, {1, 2}, {1.5f, 2}, {2, 3}, {3.9f, 3}, {4, 4}, {100, 4}};
    // For t = 1.5 the search gives key 2, since the later key at time 1 wins. The factor is (1.5 -
    // 1) / (2 - 1) = 0.5, so linear gives 0.5 * 30 + 0.5 * 40 = 35, the list holds 30 and the flag
    // is false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // Before the first key the search says -1, but the channels still give the first key's
        // value.
        const int at = c.index < 0 ? 0 : c.index;
        float expected = values[at];
        // The last key has no successor, so its value is held. Index 1 does not occur in the
        // table, as its span from 1 to 1 has no length and would divide by zero.
        if (c.index >= 0 && c.index < 4) {
            const float f = (c.t - times[c.index]) / (times[c.index + 1] - times[c.index]);
            // The first product is fused into the sum and the second is rounded on its own.
            // Another grouping could differ in the last bit and fail the comparison below.
            expected = std::fma(1 - f, values[c.index], f * values[c.index + 1]);
        }
        EXPECT_EQ(bits(scalar(linear, c.t)), bits(expected));
        EXPECT_EQ(scalar(list, c.t), values[at]);
        EXPECT_EQ(as<Qo::AnimationChannel_float_bool>(flag).value(c.t), at % 2 == 1);
    }
    // at a key's exact time the factor is 0: that key's value
    EXPECT_EQ(scalar(linear, 2), 40);
}

// A key whose time reads are counted.
int timeReads = 0;
// A minimal key type: the search needs nothing from a key but its time, which it gets through
// keyTime.
struct CountedKey {
    float t;
};
// The search template finds this overload by argument-dependent lookup, because it stands in the
// same namespace as CountedKey.
float keyTime(const CountedKey& key) {
    ++timeReads;
    return key.t;
}

TEST_F(AnimationCurves, TheSearchSkipsForTwoKeysAndTheForwardStepStartsAtKeyZeroAndNeverGoesBack) {
    const CountedKey two[] = {{0}, {1}};
    timeReads = 0;
    // With two keys, the checks against the first and last times already settle the answer, so the
    // middle search is not entered.
    EXPECT_EQ(Qo::KeySearch::find(two, 2, 0.5f), 0);
    EXPECT_EQ(timeReads, 2); // the first and the last key only
    const CountedKey three[] = {{0}, {1}, {2}};
    timeReads = 0;
    EXPECT_EQ(Qo::KeySearch::find(three, 3, 0.5f), 0);
    // The third read is the middle key at time 1, which rules out the upper half.
    EXPECT_EQ(timeReads, 3);

    const CountedKey keys[] = {{1}, {2}, {3}, {4}};
    EXPECT_EQ(Qo::KeySearch::find(keys, 4, 0.5f), -1);
    // The forward step may stay at -1 while the time is still before key 0.
    EXPECT_EQ(Qo::KeySearch::forward(keys, 4, -1, 0.5f), -1);
    timeReads = 0;
    EXPECT_EQ(Qo::KeySearch::forward(keys, 4, -1, 1.0f), 0);
    EXPECT_EQ(timeReads, 2); // key 0 first, then key 1
    // It can pass several keys in one call: from key 0 it goes over the times 2 and 3 and stops
    // before 4.
    EXPECT_EQ(Qo::KeySearch::forward(keys, 4, 0, 3.5f), 2);
    // At 1.5 the right key would be 0, but the step keeps 2. Time that runs backwards therefore
    // needs find, or a setTo call on a channel.
    EXPECT_EQ(Qo::KeySearch::forward(keys, 4, 2, 1.5f), 2);
    EXPECT_EQ(Qo::KeySearch::forward(keys, 4, 3, 100), 3);
    // Started from -1, the forward step has to agree with the full search before, on, between and
    // after the keys.
    for (float t : {-1.0f, 1.0f, 2.5f, 4.0f, 9.0f})
        EXPECT_EQ(Qo::KeySearch::forward(keys, 4, -1, t), Qo::KeySearch::find(keys, 4, t));
}

// The times lie before, on and after the only key. The first TCB key has non-zero tension,
// continuity, bias and easing, which must have no effect without a second key.
TEST_F(AnimationCurves, AOneKeyCurveHasItsValueAtEveryTime) {
    Channel linear = make(qotest::keysRecord(linearFloat, {{2, 7}}));
    Channel list = make(qotest::keysRecord(listFloat, {{2, 7}}));
    Channel tcb = make(qotest::tcbRecord({{2, {7}, 0.3f, 0.2f, 0.1f, 0.5f, 0.5f}}));
    Channel tcbPoint = make(qotest::tcbRecord({{2, {7, 8, 9}}}));
    Channel point = make(qotest::linearPointRecord({{2, 7, 8, 9}}));
    for (float t : {-5.0f, 2.0f, 3.0f}) {
        EXPECT_EQ(scalar(linear, t), 7);
        EXPECT_EQ(scalar(list, t), 7);
        EXPECT_EQ(scalar(tcb, t), 7);
        EXPECT_EQ(as<Qo::AnimationChannel_float_Point3_float>(tcbPoint).value(t), Qo::Point3_float(7, 8, 9));
        EXPECT_EQ(as<Qo::AnimationChannel_float_Point3_float>(point).value(t), Qo::Point3_float(7, 8, 9));
    }
}

TEST_F(AnimationCurves, LinearPointsBlendPerComponent) {
    Channel point = make(qotest::linearPointRecord({{0, 0, 10, -4}, {2, 1, 20, 4}}));
    // The factor is 0.5 / 2 = 0.25, so the result is (0.25, 12.5, -2). These numbers are exact in
    // binary, which allows a plain equality check.
    const Qo::Point3_float p = as<Qo::AnimationChannel_float_Point3_float>(point).value(0.5f);
    EXPECT_EQ(p, Qo::Point3_float(0.75f * 0 + 0.25f * 1, 0.75f * 10 + 0.25f * 20, 0.75f * -4 + 0.25f * 4));
}

TEST_F(AnimationCurves, ANaNTimeGivesTheFirstValueInsteadOfASearchThatNeverEnds) {
    const float nan = std::nanf("");
    // The segment starts at value 3 and ends at 4, so a result of 3 shows that NaN is handled like
    // a time before the first key and not like one past the end.
    const SegmentKey segment = {{0, 1, 0, 0}, {3, 1, 0, 0}};
    Channel linear = make(qotest::keysRecord(linearFloat, {{0, 1}}));
    Channel bezier = make(qotest::bezierRecord({segment, segment}));
    Channel point = make(qotest::bezierPointRecord({{segment, segment, segment}}));
    EXPECT_EQ(scalar(linear, nan), 1);
    EXPECT_EQ(scalar(bezier, nan), 3);
    EXPECT_EQ(as<Qo::AnimationChannel_float_Point3_float>(point).value(nan), Qo::Point3_float(3, 3, 3));
    // Every comparison with NaN is false, so a key with a NaN time is not taken as reached, and
    // the search reports -1.
    const CountedKey nanKey[] = {{nan}};
    EXPECT_EQ(Qo::KeySearch::find(nanKey, 1, 0.5f), -1);
}

// ---- Bezier ---------------------------------------------------------------------------------

// The bisection and the value polynomial as written, for the expected values.
float bezierExpected(const SegmentKey& s, float t) {
    // t[] holds the coefficients of the time polynomial and c[] those of the value polynomial,
    // lowest power first. gLo is the time error at the lower bound, which at parameter 0 is t[0] -
    // t.
    float lo = 0, hi = 1, gLo = s.t[0] - t, m = 0;
    // The count is fixed and there is no early exit. After 20 halvings the interval is 2^-20 wide,
    // and the last midpoint is used as it is, so a different count would change the low bits.
    for (int i = 0; i < 20; ++i) {
        m = (lo + hi) * 0.5f;
        const float g = std::fma(std::fma(m, s.t[3], s.t[2]), m * m, std::fma(m, s.t[1], s.t[0] - t));
        // An equal sign on both sides means the root lies above m. A product of 0, as when m hits
        // the root exactly, goes to the other branch and lowers hi.
        if (g * gLo > 0) {
            lo = m;
            gLo = g;
        } else {
            hi = m;
        }
    }
    return std::fma(std::fma(s.c[3], m, s.c[2]), m * m, std::fma(s.c[1], m, s.c[0]));
}

// The end of a segment is the sum of its coefficients: the times give 1 + 0.5 + 0.3 + 0.2 = 2. The
// values run from 2 to 2.75 here and from 9 to 9.6 in the second segment, so choosing the wrong
// one at time 2 is plain to see.
const SegmentKey firstSegment = {{1, 0.5f, 0.3f, 0.2f}, {2, 1, -0.5f, 0.25f}};      // ends at 2
const SegmentKey secondSegment = {{2, 1.5f, -0.25f, 0.75f}, {9, 0.1f, 0.2f, 0.3f}}; // ends at 4

TEST_F(AnimationCurves, BezierSolvesEachSegmentForTimeAndHoldsTheEndValues) {
    Channel bezier = make(qotest::bezierRecord({firstSegment, secondSegment}));
    EXPECT_EQ(scalar(bezier, 0.5f), 2);                       // before the first: its c0
    // The sum is grouped as (c0 + c1) + (c2 + c3) because the check is exact and float addition
    // depends on the order.
    EXPECT_EQ(scalar(bezier, 4), (9 + 0.1f) + (0.2f + 0.3f)); // the end value, not c0
    EXPECT_EQ(scalar(bezier, 10), (9 + 0.1f) + (0.2f + 0.3f));
    for (float t : {1.0f, 1.3f, 1.999f})
        EXPECT_EQ(bits(scalar(bezier, t)), bits(bezierExpected(firstSegment, t))) << t;
    // Time 2 is both the end of the first segment and the start of the second, and the second must
    // answer.
    for (float t : {2.0f, 2.7f, 3.99f})
        EXPECT_EQ(bits(scalar(bezier, t)), bits(bezierExpected(secondSegment, t))) << t;
}

TEST_F(AnimationCurves, BezierCachesTheSegmentAndTheForwardStepStoresNeitherBeforeNorPast) {
    Channel bezier = make(qotest::bezierRecord({firstSegment, secondSegment}));
    auto& kind = as<Qo::AnimationChannel_float_Bezier_float>(bezier);
    // The cache is one 32-bit segment index.
    EXPECT_EQ(kind.cacheSize(), 4);
    // The second 77 is a guard: it must still be there after the calls, which shows that only four
    // bytes are written.
    int32_t cache[2] = {77, 77};
    // A new cursor is made for each call, since the channel moves it past its own cache. In a row
    // of channels that is how the next one finds its place.
    auto setTo = [&](float t) {
        Qo::Pointer cursor(cache);
        const float v = kind.setToAndValue(t, cursor);
        EXPECT_EQ(cursor.at, reinterpret_cast<uint8_t*>(cache) + 4);
        return v;
    };
    auto forwardTo = [&](float t) {
        Qo::Pointer cursor(cache);
        const float v = kind.forwardToAndValue(t, cursor);
        EXPECT_EQ(cursor.at, reinterpret_cast<uint8_t*>(cache) + 4);
        return v;
    };
    // setTo searches from scratch and stores what it finds: -1 before the first segment, 2 past
    // the end of the two segments, otherwise the segment's index.
    setTo(0);
    EXPECT_EQ(cache[0], -1);
    setTo(5);
    EXPECT_EQ(cache[0], 2);
    setTo(2.5f);
    EXPECT_EQ(cache[0], 1);
    EXPECT_EQ(cache[1], 77);

    // From -1 the forward step gives the first value and leaves the cache alone while the time is
    // still early.
    cache[0] = -1;
    EXPECT_EQ(forwardTo(0.5f), 2);
    EXPECT_EQ(cache[0], -1);
    EXPECT_EQ(bits(forwardTo(1.5f)), bits(bezierExpected(firstSegment, 1.5f)));
    EXPECT_EQ(cache[0], 0);
    EXPECT_EQ(bits(forwardTo(3)), bits(bezierExpected(secondSegment, 3)));
    EXPECT_EQ(cache[0], 1);
    // At 6 the end value is returned although the stored index stays 1, where setTo would have
    // stored 2.
    EXPECT_EQ(forwardTo(6), (9 + 0.1f) + (0.2f + 0.3f));
    EXPECT_EQ(cache[0], 1); // not 2
    // from "past the end" the forward step stays at the end
    cache[0] = 2;
    EXPECT_EQ(forwardTo(7), (9 + 0.1f) + (0.2f + 0.3f));
    EXPECT_EQ(cache[0], 2);
}

TEST_F(AnimationCurves, BezierPointsChooseTheSegmentByXAndSolveEachComponent) {
    // The time part is 1 + u and the value 5 + u, so at time 1.5 the parameter is 0.5 and y is
    // 5.5. z0 covers the same times 1 to 2 with a curved time part.
    const SegmentKey y0 = {{1, 1, 0, 0}, {5, 1, 0, 0}};
    const SegmentKey z0 = {{1, 0.5f, 0.5f, 0}, {-1, 2, 0, 0}};
    // As the x curve of the second key this runs from time 2 to 4 and ends at value 4. The z curve
    // beside it is firstSegment, whose own times stop at 2, so the test notices if a component
    // chooses the key by itself.
    const SegmentKey x1 = {{2, 2, 0, 0}, {1, 1, 1, 1}};
    Channel point =
        make(qotest::bezierPointRecord({{firstSegment, y0, z0}, {x1, secondSegment, firstSegment}}));
    auto& kind = as<Qo::AnimationChannel_float_Bezier_Point3_float>(point);
    // Time 0 is before the first key, so each component gives its c0.
    EXPECT_EQ(kind.value(0), Qo::Point3_float(2, 5, -1));
    EXPECT_EQ(kind.value(1.5f), Qo::Point3_float(bezierExpected(firstSegment, 1.5f), bezierExpected(y0, 1.5f),
                                                 bezierExpected(z0, 1.5f)));
    // x's end time (4) decides; each component gives its own end value
    EXPECT_EQ(kind.value(4), Qo::Point3_float(4, (9 + 0.1f) + (0.2f + 0.3f), (2 + 1) + (-0.5f + 0.25f)));
}

// ---- TCB ------------------------------------------------------------------------------------

float hermite(float p0, float p1, float r, float l, float u) {
    const float u2 = u * u, u3 = u2 * u;
    return p0 * (2 * u3 - 3 * u2 + 1) + p1 * (3 * u2 - 2 * u3) + r * (u3 - 2 * u2 + u) + l * (u3 - u2);
}

TEST_F(AnimationCurves, TcbEasesWithTheScaledSumAndTwoKeysUseTheChordAsTangents) {
    // two keys, no tension: both tangents are P1 - P0
    Channel plain = make(qotest::tcbRecord({{0, {1}}, {2, {5}}}));
    // u is 0.5 / 2 = 0.25, which gives 2.
    EXPECT_FLOAT_EQ(scalar(plain, 0.5f), hermite(1, 5, 4, 4, 0.25f));

    // easeOut 0.72 + easeIn 0.48 = 1.2: both divided by 1.2 before easing
    Channel eased = make(qotest::tcbRecord({{0, {1}, 0, 0, 0, 0, 0.72f}, {2, {5}, 0, 0, 0, 0.48f, 0}}));
    // The segment takes easeOut from its first key and easeIn from its second. Scaled, they are
    // 0.6 and 0.4, and k is 1 / (2 - 1) = 1.
    const float eo = 0.72f / 1.2f, ei = 0.48f / 1.2f, k = 1 / (2 - ei - eo);
    for (float t : {0.4f, 1.0f, 1.9f}) {
        float u = t / 2;
        // The three pieces speed up, run evenly and slow down. As the scaled shares add up to 1,
        // the even piece has practically no length. For t = 0.4, u = 0.2 becomes 0.04 / 0.6 =
        // 0.067, and the value is about 1.27 instead of 1.4.
        u = u < eo ? (k / eo) * u * u : u < 1 - ei ? k * (2 * u - eo) : 1 - (k / ei) * (1 - u) * (1 - u);
        EXPECT_FLOAT_EQ(scalar(eased, t), hermite(1, 5, 4, 4, u)) << t;
    }

    // tension 1 on both keys: a smooth step
    Channel step = make(qotest::tcbRecord({{0, {1}, 1}, {2, {5}, 1}}));
    for (float u : {0.1f, 0.5f, 0.8f})
        EXPECT_FLOAT_EQ(scalar(step, 2 * u), 1 + 4 * (3 * u * u - 2 * u * u * u));
}

TEST_F(AnimationCurves, TcbEndSegmentsOfThreeKeysMirrorTheInnerTangent) {
    // keys at 0, 1, 3 with values 0, 2, 3; no tension, continuity or bias
    Channel tcb = make(qotest::tcbRecord({{0, {0}}, {1, {2}}, {3, {3}}}));
    // inner key 1: incoming tangent of the first segment, outgoing of the second
    const float l1 = ((2 - 0) + (3 - 2)) * (0.5f + (1.0f / 3 - 0.5f));
    const float r1 = ((2 - 0) + (3 - 2)) * (0.5f + (2.0f / 3 - 0.5f));
    // An end key has no neighbour on one side, so its tangent comes from the chord and the inner
    // tangent: r0 = 3 - 0.5 = 2.5 and l2 = 1.5 - 1 = 0.5.
    const float r0 = 1.5f * (2 - 0) - 0.5f * l1;
    const float l2 = 1.5f * (3 - 2) - 0.5f * r1;
    // With these tangents the value at 0.5 is 1 + 2.5 / 8 - 1 / 8 = 1.1875.
    EXPECT_FLOAT_EQ(scalar(tcb, 0.5f), hermite(0, 2, r0, l1, 0.5f));
    EXPECT_FLOAT_EQ(scalar(tcb, 2), hermite(2, 3, r1, l2, 0.5f));
    // x repeats the scalar curve while y and z stay constant, so a component that picked up
    // another's tangent would move.
    Channel point = make(qotest::tcbRecord({{0, {0, 0, 1}}, {1, {2, 0, 1}}, {3, {3, 0, 1}}}));
    const Qo::Point3_float p = as<Qo::AnimationChannel_float_Point3_float>(point).value(0.5f);
    EXPECT_FLOAT_EQ(p.x, hermite(0, 2, r0, l1, 0.5f));
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 1);
}

// ---- noise ----------------------------------------------------------------------------------

float octave(float y) {
    // The conversion cuts towards zero, which equals rounding down only for y >= 0; the times used
    // below keep to that.
    const int i = int(y);
    const float f = y - float(i);
    // The mask wraps the lattice after 256 points, so the neighbour of point 255 is point 0.
    const float g0 = Qo::maxNoise1d[Qo::maxNoisePermutation[i & 0xFF]];
    const float g1 = Qo::maxNoise1d[Qo::maxNoisePermutation[(i + 1) & 0xFF]];
    const float s = f * f * (3 - 2 * f);
    return g0 * f + s * (g1 * (f - 1) - g0 * f);
}

TEST_F(AnimationCurves, NoiseFollowsItsTablesSeedByteAndOctaves) {
    // The same record is changed step by step, so later channels keep earlier changes: seed3 and
    // fractal both have roughness 0.9.
    qotest::NoiseData data;
    data.frequency = 0.3f;
    data.strength = 2;
    data.center = 0.5f;
    data.roughness = 0.25f;
    Channel plain = make(qotest::noiseRecord(data));
    // Without the fractal flag there is one octave, and roughness must make no difference.
    data.roughness = 0.9f;
    Channel otherRoughness = make(qotest::noiseRecord(data));
    // Only the low byte of the seed is used, so 256 has to behave like the seed of the first
    // record.
    data.seed = 256;
    Channel seed256 = make(qotest::noiseRecord(data));
    data.seed = 3;
    Channel seed3 = make(qotest::noiseRecord(data));
    data.fractal = 1;
    Channel fractal = make(qotest::noiseRecord(data));
    for (float t : {0.0f, 0.37f, 1.25f, 7.5f}) {
        SCOPED_TRACE(t);
        // At t = 0 the octave is 0 and only the centre, 0.5, is left.
        const float x0 = t * 24 * 0.3f + 0; // permutation entry 0 is 0
        EXPECT_FLOAT_EQ(scalar(plain, t), 2 * octave(x0) + 0.5f);
        EXPECT_EQ(scalar(otherRoughness, t), scalar(plain, t));
        EXPECT_EQ(scalar(seed256, t), scalar(plain, t));
        // The seed selects a permutation entry, which shifts the whole curve along the lattice.
        const float x3 = t * 24 * 0.3f + float(Qo::maxNoisePermutation[3]);
        EXPECT_FLOAT_EQ(scalar(seed3, t), 2 * octave(x3) + 0.5f);
        float sum = 0;
        // Octave k runs 2^k times as fast, with the weight (2^k)^(0.9 - 1) = 2^(-0.1k): 1 for k =
        // 0 and about 0.71 for k = 5. Rounding adds up over six terms, hence the tolerance.
        for (int k = 0; k < 6; ++k)
            sum += float(std::pow(std::pow(2.0, k), 0.9 - 1)) * octave(float(1 << k) * x3);
        EXPECT_NEAR(scalar(fractal, t), 2 * sum + 0.5f, 1e-5f);
    }
    // The weights are kept in the channel, so they are also checked directly and not only through
    // the sum.
    const auto& weights = as<Qo::AnimationChannel_float_MaxNoise_float>(fractal).octaveWeights;
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(weights[k], float(std::pow(std::pow(2.0, k), 0.9 - 1))) << k;
}

TEST_F(AnimationCurves, NoiseTablesAreAPermutationAndGradientsOfSteps1Over256AndArePinned) {
    const uint8_t permutationStart[8] = {0, 158, 82, 22, 127, 183, 105, 71};
    // Gradients are listed as whole numbers of 1/256: -218 stands for -0.8515625, which a float
    // holds exactly.
    const int gradientStart[8] = {-218, -83, -138, 180, -231, 142, -196, -192};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Qo::maxNoisePermutation[i], permutationStart[i]);
        EXPECT_EQ(Qo::maxNoise1d[i], gradientStart[i] / 256.0f);
    }
    // 256 different values out of 256 possible bytes means that each occurs once.
    std::set<int> seen(std::begin(Qo::maxNoisePermutation), std::end(Qo::maxNoisePermutation));
    EXPECT_EQ(seen.size(), 256u);
    // every entry pinned: noise curves in files depend on them
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 256; ++i) {
        // A factor of 256 only changes the exponent, so the product is exact and trunc can tell
        // whether the gradient is a whole step.
        const float scaled = Qo::maxNoise1d[i] * 256;
        EXPECT_EQ(scaled, std::trunc(scaled));
        EXPECT_GE(Qo::maxNoise1d[i], -1.0f);
        EXPECT_LT(Qo::maxNoise1d[i], 1.0f);
        // Goes through int32_t because converting a negative float straight to an unsigned type is
        // undefined. The two words of an entry are mixed in turn, so their order counts, and the
        // unsigned product wraps by definition.
        for (uint32_t word : {uint32_t(Qo::maxNoisePermutation[i]), uint32_t(int32_t(scaled))})
            hash = (hash ^ word) * 16777619u;
    }
    EXPECT_EQ(hash, 507355999u);
}

// ---- flag list ------------------------------------------------------------------------------

std::vector<std::pair<float, bool>> flagKeys(const Channel& channel) {
    std::vector<std::pair<float, bool>> out;
    for (const auto& key : as<Qo::AnimationChannel_float_List_bool>(channel).keys)
        out.push_back({key.time, key.flag != 0});
    return out;
}

TEST_F(AnimationCurves, FlagListCutKeepsTheWindowAndPutsTheFlagInForceAtItsStart) {
    const std::vector<qotest::TimeFlag> keys = {{0, false}, {1, true}, {2, false}, {3, true}, {4, true}};
    using Keys = std::vector<std::pair<float, bool>>;
    // Take the window from 1.5 to 3.5: key 1 puts true in force at the start, and the first kept
    // key, 2, is false. The flag would be lost without a key at 1.5. From 3.5 to 4.5 both are
    // true, so no key is added.
    struct Case {
        float start, end;
        Keys expected;
    } cases[] = {
        {1.2f, 1.8f, {{1.2f, true}}},                        // no key inside: the flag in force
        {-5, -4, {{-5, false}}},                             // before every key: the first flag
        {1.5f, 3.5f, {{1.5f, true}, {2, false}, {3, true}}}, // first kept key flips: start key first
        {2.5f, 3.5f, {{2.5f, false}, {3, true}}},
        {3.5f, 4.5f, {{4, true}}},              // first kept key keeps the flag in force
        {1.99995f, 3, {{2, false}, {3, true}}}, // within 0.0001 of start: no start key
        {0, 3.99995f, {{0, false}, {1, true}, {2, false}, {3, true}, {4, true}}}, // end + 0.0001 kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // cut changes the channel in place, so each case needs a new one.
        Channel flags = make(qotest::flagListRecord(keys));
        flags->cut(c.start, c.end);
        EXPECT_EQ(flagKeys(flags), c.expected);
    }
    // the other kinds do not cut
    Channel linear = make(qotest::keysRecord(linearFloat, {{0, 1}, {5, 2}}));
    // The window would shut out both keys, at 0 and 5, yet both must remain.
    linear->cut(1, 2);
    EXPECT_EQ(as<Qo::AnimationChannel_float_Linear_float>(linear).keys.getCount(), 2);
}

TEST_F(AnimationCurves, FlagStatesTakeTheSecondFlagAndBlendAsOneOrZero) {
    Channel flags = make(qotest::flagListRecord({{0, false}, {1, true}}));
    // out starts at 7, which is no flag value, so a blend that writes nothing is noticed.
    int32_t a = 0, b = 0, out = 7;
    Qo::Pointer pa(&a), pb(&b);
    flags->getState(0.5f, pa);
    flags->getState(1.5f, pb);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A flag cannot be mixed, so the second state is taken whole, even at weight 0.
    for (float w : {0.0f, 0.3f, 1.0f}) {
        Qo::Pointer po(&out);
        Qo::ConstPointer ca(&a), cb(&b);
        flags->interpolateState(po, w, ca, cb);
        EXPECT_EQ(out, 1);
        EXPECT_EQ(ca.at, reinterpret_cast<const uint8_t*>(&a) + 4);
    }
    qotest::RecordingAnimatable target;
    Qo::Pointer applied(&out);
    flags->applyState(applied, target, 3);
    EXPECT_EQ(target.calls.back(), (qotest::AnimatableCall{"bool", 3, {1}}));

    Qo::Fp::AnimationBlender blender;
    // Registering the same target and number again must give the same slot, otherwise
    // contributions to one value would be split.
    const int index = flags->regTo(blender, target, 3);
    EXPECT_EQ(flags->regTo(blender, target, 3), index);
    // Flag lists have a cache size of 0, so a null cursor is enough.
    Qo::Pointer cache(nullptr);
    // At 1.5 the flag is true and adds 1 * 0.25; at 0.5 it is false and adds 0, but its weight of
    // 0.5 still counts. The blender keeps the sum and the weight apart.
    flags->setToAndBlend(1.5f, blender, index, 0.25f, cache);
    flags->forwardToAndBlend(0.5f, blender, index, 0.5f, cache);
    EXPECT_EQ(blender.floats[index].sum, 0.25f);
    EXPECT_EQ(blender.floats[index].weight, 0.75f);
}

// ---- scalar operations, states, clones ------------------------------------------------------

TEST_F(AnimationCurves, AddAndMultiplyMoveTheValuesAsEachKindDefines) {
    struct Case {
        const char* kind;
        ChannelRecord record;
        float t;
        // the value at t after addToValues(3), then after multiplyValues(2)
        std::function<float(float)> afterAdd, afterMultiply;
    };
    qotest::NoiseData noise;
    noise.strength = 2;
    noise.center = 1;
    Channel noiseChannel = make(qotest::noiseRecord(noise));
    // The noise value is strength * octave + centre, so taking off 1 and dividing by 2 leaves the
    // bare octave. Adding 3 moves only the centre, giving 2n + 4, and doubling scales both parts
    // to 4n + 8.
    const float n = (scalar(noiseChannel, 0.3f) - 1) / 2; // the octave at t = 0.3
    const SegmentKey segment = {{0, 1, 0, 0}, {1, 2, 3, 4}};
    std::vector<Case> cases = {
        {"linear", qotest::keysRecord(linearFloat, {{0, 1}, {2, 5}}), 1, [](float) { return 3 + 3; },
         [](float) { return 12; }},
        {"list", qotest::keysRecord(listFloat, {{0, 1}, {2, 5}}), 1, [](float) { return 4; },
         [](float) { return 8; }},
        {"tcb", qotest::tcbRecord({{0, {1}, 1}, {2, {5}, 1}}), 1, [](float) { return 6; },
         [](float) { return 12; }},
        {"constant", qotest::constantRecord(1.5f), 9, [](float) { return 4.5f; }, [](float) { return 9; }},
        // only c0 moves: the end value 10 becomes 13, then all four double
        {"bezier", qotest::bezierRecord({segment}), 1, [](float) { return 13; }, [](float) { return 26; }},
        {"noise", qotest::noiseRecord(noise), 0.3f, [n](float) { return 2 * n + 4; },
         [n](float) { return 4 * n + 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Channel channel = make(c.record);
        auto& curve = as<Qo::AnimationChannel_float_float>(channel);
        // Both operations run on the same channel, so the second expectation includes the first:
        // linear goes from 3 to 6 to 12.
        curve.addToValues(3);
        EXPECT_FLOAT_EQ(curve.value(c.t), c.afterAdd(c.t));
        curve.multiplyValues(2);
        EXPECT_FLOAT_EQ(curve.value(c.t), c.afterMultiply(c.t));
    }
    Channel bezier = make(qotest::bezierRecord({segment}));
    auto& kind = as<Qo::AnimationChannel_float_Bezier_float>(bezier);
    kind.addToValues(3);
    // Adding must leave c1 to c3 alone, as they carry the shape of the curve; a shift in each of
    // them would move the end by more than 3.
    EXPECT_EQ(kind.segments[0].c0, 4);
    EXPECT_EQ(kind.segments[0].c1, 2);
    EXPECT_EQ(kind.segments[0].c3, 4);
}

// One channel of every scalar kind.
std::vector<ChannelRecord> scalarRecords() {
    // The linear, list and TCB keys and the Bezier segment span times 0 to 2, so the sample times
    // 0.3, 1 and 1.7 in the tests below fall inside the curves.
    return {qotest::keysRecord(linearFloat, {{0, 1}, {2, 5}}),
            qotest::keysRecord(listFloat, {{0, 1}, {2, 5}}),
            qotest::tcbRecord({{0, {1}}, {2, {5}}}),
            qotest::constantRecord(1.5f),
            qotest::bezierRecord({{{0, 2, 0, 0}, {1, 4, 0, 0}}}),
            qotest::noiseRecord({})};
}

TEST_F(AnimationCurves, ScalarStatesRoundTripAndBlendWithTheFusedFormula) {
    for (const ChannelRecord& record : scalarRecords()) {
        SCOPED_TRACE(record.typeId);
        Channel channel = make(record);
        auto& curve = as<Qo::AnimationChannel_float_float>(channel);
        // Has to hold before going on, because the states below are written into single floats.
        ASSERT_EQ(curve.stateSize(), 4);
        float a = 0, b = 0, out = 0;
        Qo::Pointer pa(&a), pb(&b);
        curve.getState(0.3f, pa);
        curve.getState(1.7f, pb);
        EXPECT_EQ(a, curve.value(0.3f));
        EXPECT_EQ(b, curve.value(1.7f));
        const float w = 0.3f;
        Qo::Pointer po(&out);
        Qo::ConstPointer ca(&a), cb(&b);
        curve.interpolateState(po, w, ca, cb);
        // This is a * (1 - w) + b * w with a - w * a rounded once. For the linear record a is 1.6
        // and b is 4.4, and the blend is about 2.44.
        EXPECT_EQ(bits(out), bits(std::fma(b, w, std::fma(-w, a, a))));
        Qo::Pointer read(&out);
        EXPECT_EQ(curve.valueState(read), out);
        qotest::RecordingAnimatable target;
        Qo::Pointer applied(&a);
        curve.applyState(applied, target, 2);
        curve.apply(1.7f, target, 5);
        // applyState(a) and apply(1.7) must send the same kind of call, so a stored state can
        // stand in for a fresh evaluation.
        EXPECT_EQ(target.calls, (std::vector<qotest::AnimatableCall>{{"float", 2, {a}}, {"float", 5, {b}}}));
    }
    Channel point = make(qotest::linearPointRecord({{0, 0, 0, 0}, {1, 1, 2, 4}}));
    float pa[3], pb[3], po[3];
    Qo::Pointer wa(pa), wb(pb);
    point->getState(0.25f, wa);
    // The states are (0.25, 0.5, 1) and (1, 2, 4), and half way between them is (0.625, 1.25,
    // 2.5).
    point->getState(1, wb);
    Qo::Pointer wo(po);
    Qo::ConstPointer ra(pa), rb(pb);
    point->interpolateState(wo, 0.5f, ra, rb);
    EXPECT_EQ(wo.at, reinterpret_cast<uint8_t*>(po) + 12);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bits(po[i]), bits(std::fma(pb[i], 0.5f, std::fma(-0.5f, pa[i], pa[i]))));
}

TEST_F(AnimationCurves, ClonesAreDeepAndUnreferenced) {
    for (const ChannelRecord& record : scalarRecords()) {
        SCOPED_TRACE(record.typeId);
        Channel original = make(record);
        Qo::AnimationChannel_float* raw = original->clone();
        // clone hands out an object nobody holds yet. Storing it in a Channel takes the first
        // reference, so the copy is released at the end of the loop.
        EXPECT_EQ(raw->getReferenceCount(), 0);
        Channel copy = raw;
        EXPECT_EQ(&copy->getTypeInfo(), &original->getTypeInfo());
        auto& curve = as<Qo::AnimationChannel_float_float>(copy);
        const float before = scalar(original, 1);
        EXPECT_EQ(curve.value(1), before);
        // If the copy shared its keys with the original, this would change the original's value
        // too.
        curve.addToValues(10);
        EXPECT_EQ(scalar(original, 1), before);
    }
}

// ---- registry -------------------------------------------------------------------------------

TEST_F(AnimationCurves, EveryKindIsRegisteredUnderItsNameAndBaseWithItsSizes) {
    struct Case {
        uint32_t id;
        const char* name;
        uint32_t base;
        int stateSize, cacheSize; // -1: abstract
    } cases[] = {
        {0x3001, "AnimationChannel_float", 0x3000, -1, -1},
        {0x3002, "AnimationChannel_float_float", 0x3001, -1, -1},
        {0x3003, "AnimationChannel_float_Linear_float", 0x3002, 4, 0},
        {0x3004, "AnimationChannel_float_Bezier_float", 0x3002, 4, 4},
        {0x3005, "AnimationChannel_float_MaxTcb_float", 0x3002, 4, 0},
        {0x3006, "AnimationChannel_float_Constant_float", 0x3002, 4, 0},
        {0x3007, "AnimationChannel_float_List_float", 0x3002, 4, 0},
        {0x3008, "AnimationChannel_float_MaxNoise_float", 0x3002, 4, 0},
        {0x3040, "AnimationChannel_float_Point3_float", 0x3001, -1, -1},
        {0x3041, "AnimationChannel_float_Linear_Point3_float", 0x3040, 12, 0},
        {0x3042, "AnimationChannel_float_Bezier_Point3_float", 0x3040, 12, 0},
        {0x3043, "AnimationChannel_float_MaxTcb_Point3_float", 0x3040, 12, 0},
        {0x3060, "AnimationChannel_float_bool", 0x3001, -1, -1},
        {0x3061, "AnimationChannel_float_List_bool", 0x3060, 4, 0},
        {0x3080, "AnimationChannel_float_Quaternion_float", 0x3001, -1, -1},
    };
    // Lookups start at the root of the channel types; it has no base, while each type in the table
    // must have one.
    const Qo::TypeInfo& root = Qo::AnimationChannel::m_stypeInfo;
    EXPECT_STREQ(root.name, "AnimationChannel");
    EXPECT_EQ(root.base, nullptr);
    const SegmentKey segment = {{0, 1, 0, 0}, {0, 1, 0, 0}};
    // Holds only the kinds that can be created; the loop leaves before at() for abstract ones,
    // where it would throw.
    const std::map<uint32_t, ChannelRecord> records = {
        {0x3003, qotest::keysRecord(linearFloat, {{0, 1}})},
        {0x3004, qotest::bezierRecord({segment})},
        {0x3005, qotest::tcbRecord({{0, {1}}})},
        {0x3006, qotest::constantRecord(1)},
        {0x3007, qotest::keysRecord(listFloat, {{0, 1}})},
        {0x3008, qotest::noiseRecord({})},
        {0x3041, qotest::linearPointRecord({{0, 1, 2, 3}})},
        {0x3042, qotest::bezierPointRecord({{segment, segment, segment}})},
        {0x3043, qotest::tcbRecord({{0, {1, 2, 3}}})},
        {0x3061, qotest::flagListRecord({{0, true}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Qo::TypeInfo* type = root.find(c.id);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->name, c.name);
        ASSERT_NE(type->base, nullptr);
        EXPECT_EQ(type->base->typeId, int(c.base));
        // A static cast is not checked at run time: it relies on the types under this root being
        // registered with the creator form of TypeInfo.
        const auto* withCreator =
            static_cast<const Qo::TypeInfo_WithCreatorRoot<Qo::AnimationChannel_creator>*>(type);
        // An abstract type is known by its missing creator, and that must match the -1 in the
        // table in both directions.
        EXPECT_EQ(withCreator->creator == nullptr, c.stateSize < 0);
        if (c.stateSize < 0)
            continue;
        Channel channel = make(records.at(c.id));
        ASSERT_FALSE(channel.isNull());
        EXPECT_EQ(&channel->getTypeInfo(), type);
        EXPECT_EQ(channel->stateSize(), c.stateSize);
        EXPECT_EQ(channel->cacheSize(), c.cacheSize);
    }
}

TEST_F(AnimationCurves, ChannelsHandTheirValueTypeToTheTarget) {
    const SegmentKey segment = {{0, 1, 0, 0}, {0, 1, 0, 0}};
    // Not simply 0.5: the first midpoint hits the root, which lowers hi, and the bisection then
    // closes in from below and ends at 0.5 - 2^-20.
    const float half = bezierExpected(segment, 0.5f);
    struct Case {
        ChannelRecord record;
        qotest::AnimatableCall expected;
    } cases[] = {
        {qotest::keysRecord(linearFloat, {{0, 1}, {1, 3}}), {"float", 4, {2}}},
        {qotest::bezierRecord({segment}), {"float", 4, {half}}},
        {qotest::linearPointRecord({{0, 0, 0, 0}, {1, 2, 4, 6}}), {"point", 4, {1, 2, 3}}},
        {qotest::bezierPointRecord({{segment, segment, segment}}), {"point", 4, {half, half, half}}},
        {qotest::tcbRecord({{0, {1, 2, 3}}}), {"point", 4, {1, 2, 3}}},
        {qotest::flagListRecord({{0, false}, {0.5f, true}}), {"bool", 4, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.typeId);
        Channel channel = make(c.record);
        // The extra byte gives data() a real address even for kinds whose cache size is 0.
        std::vector<uint8_t> cache(size_t(channel->cacheSize()) + 1, 0);
        qotest::RecordingAnimatable target;
        channel->apply(0.5f, target, 4);
        // setTo runs first so that the forward step below starts from the index it stored in the
        // same cache.
        Qo::Pointer setCursor(cache.data());
        channel->setToAndApply(0.5f, target, 4, setCursor);
        Qo::Pointer forwardCursor(cache.data());
        channel->forwardToAndApply(0.5f, target, 4, forwardCursor);
        EXPECT_EQ(setCursor.at, cache.data() + channel->cacheSize());
        EXPECT_EQ(forwardCursor.at, cache.data() + channel->cacheSize());
        // apply, setTo and forwardTo must each make exactly one call, with the same type, number
        // and values.
        EXPECT_EQ(target.calls, (std::vector<qotest::AnimatableCall>(3, c.expected)));
        // states give what apply gives
        std::vector<uint8_t> state(size_t(channel->stateSize()));
        Qo::Pointer write(state.data());
        channel->getState(0.5f, write);
        Qo::Pointer read(state.data());
        channel->applyState(read, target, 4);
        EXPECT_EQ(target.calls.back(), c.expected);
    }
}

TEST_F(AnimationCurves, BlendingAddsWhatApplyWouldSet) {
    Channel linear = make(qotest::keysRecord(linearFloat, {{0, 1}, {1, 3}}));
    const SegmentKey segment = {{0, 1, 0, 0}, {0, 1, 0, 0}};
    Channel point = make(qotest::bezierPointRecord({{segment, segment, segment}}));
    qotest::RecordingAnimatable target;
    Qo::Fp::AnimationBlender blender;
    // Neither channel here has a cache: linear floats and Bezier points both report 0 bytes.
    Qo::Pointer cache(nullptr);
    const int f = linear->regTo(blender, target, 1);
    linear->setToAndBlend(0.5f, blender, f, 0.5f, cache);
    linear->forwardToAndBlend(1, blender, f, 0.25f, cache);
    // The first call adds 2 * 0.5 = 1, the second adds 3 * 0.25 on top with one rounding, 1.75 in
    // all.
    EXPECT_EQ(blender.floats[f].sum, std::fma(3.0f, 0.25f, 2 * 0.5f));
    EXPECT_EQ(blender.floats[f].weight, 0.75f);
    const int p = point->regTo(blender, target, 1);
    // Points have a list of their own in the blender, so the first one gets slot 0 although a
    // float is already registered.
    EXPECT_EQ(p, 0);
    // A weight above 1 is taken as it is; nothing is normalised at this stage.
    point->setToAndBlend(0.5f, blender, p, 2, cache);
    EXPECT_EQ(blender.float3s[p].sum[2], 2 * bezierExpected(segment, 0.5f));
    EXPECT_EQ(blender.float3s[p].weight, 2);
}

using AnimationCurvesDeathTest = AnimationCurves;

TEST_F(AnimationCurvesDeathTest, UnsupportedOperationsStopNamingKindAndOperation) {
    // In this style each death check starts the test program anew and runs this test again up to
    // the statement, which suits a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Channel point = make(qotest::linearPointRecord({{0, 1, 2, 3}}));
    Channel flags = make(qotest::flagListRecord({{0, true}}));
    Channel tcb = make(qotest::tcbRecord({{0, {1}}}));
    Channel noise = make(qotest::noiseRecord({}));
    qotest::RecordingAnimatable target;
    Qo::Fp::AnimationBlender blender;
    // The text is matched against what the dying process writes to stderr, so kind and operation
    // names are part of the contract.
    EXPECT_DEATH(point->clone(), "AnimationChannel_float_Linear_Point3_float: clone is not supported");
    EXPECT_DEATH(flags->clone(), "AnimationChannel_float_List_bool: clone is not supported");
    EXPECT_DEATH(point->regTo(blender, target, 0), "AnimationChannel_float_Linear_Point3_float: regTo");
    EXPECT_DEATH(tcb->regTo(blender, target, 0), "AnimationChannel_float_MaxTcb_float: regTo");
    Qo::Pointer cache(nullptr);
    // No slot was registered, as noise cannot blend; the call has to stop before it uses slot 0.
    EXPECT_DEATH(noise->setToAndBlend(0, blender, 0, 1, cache),
                 "AnimationChannel_float_MaxNoise_float: setToAndBlend");
}

} // namespace
