/*
 * Checks the keyframe animation channels that drive transforms: quaternion curves, nested parts,
 * Euler angles, matrix tracks, constant transforms and packed 16-bit tracks. A test describes a
 * channel as a record, and make turns the record into bytes and loads it, while refused reports
 * whether the load failed. A loaded channel can be driven down two routes: play sends its value at
 * a given time to a recording target, whereas state, blendStates and applyState carry the value
 * through a flat array of floats. Expected results come from hand-worked numbers or from the
 * library's own quaternion and matrix helpers.
 */
#include "Qo/AnimationTransforms.h"
#include "Qo/AnimationBlender.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"

#include "support/RecordingAnimatable.h"
#include "writers/AnimationWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace animation_transforms_test {

namespace {

using qotest::Bytes;
using qotest::ChannelRecord;
using qotest::PackedKeyData;
using qotest::PackedTrackData;
using qotest::RecordingAnimatable;
using namespace qotest::channel;
using Channel = Qo::SharedPointer<Qo::AnimationChannel_float>;
using Floats = std::vector<float>;

class AnimationTransforms : public testing::Test {
protected:
    // Runs before each test, so the type information is up to date before a channel is created or
    // asked for its type.
    void SetUp() override { Qo::TypeInfo::update(); }
};

// Loads a channel and expects the reader to stop exactly at the end of the record, so a kind that
// reads too few or too many bytes is noticed even if its values look right. The byte buffer dies
// on return, and the channel outlives it.
Channel make(const ChannelRecord& record) {
    const Bytes bytes = qotest::typedRecord(record);
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    Channel channel = Qo::AnimationChannel_float::create(stream);
    EXPECT_FALSE(stream.hasFailed());
    EXPECT_EQ(stream.position(), static_cast<long long>(bytes.size()));
    return channel;
}

// True needs both signs of failure, a null channel and a failed stream. A false result therefore
// means that at least one of the two was absent.
bool refused(const ChannelRecord& record) {
    const Bytes bytes = qotest::typedRecord(record);
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    Channel channel = Qo::AnimationChannel_float::create(stream);
    return !channel && stream.hasFailed();
}

// Runs one of the three cached paths (0 apply, 1 setToAndApply, 2 forwardToAndApply from a
// cache of -1 per int) and returns the target's calls.
std::vector<qotest::AnimatableCall> play(const Channel& channel, float t, int path, int slot = 0) {
    RecordingAnimatable target;
    // cacheSize is in bytes, hence the division by 4. The extra element keeps the vector non-empty
    // for kinds that need no cache, so the cursor still gets a real address.
    std::vector<int32_t> cache(size_t(channel->cacheSize() / 4 + 1), -1);
    Qo::Pointer cursor(cache.data());
    if (path == 0)
        channel->apply(t, target, slot);
    else if (path == 1)
        channel->setToAndApply(t, target, slot, cursor);
    else
        channel->forwardToAndApply(t, target, slot, cursor);
    if (path != 0) {
        // The channel moves the cursor past the ints it used. That distance must equal cacheSize,
        // because nested channels share one cursor and a wrong advance would shift the cache of
        // the next part.
        EXPECT_EQ(cursor.at - reinterpret_cast<uint8_t*>(cache.data()), channel->cacheSize());
    }
    return target.calls;
}

// Samples the channel into floats. As with the cache, the cursor must end exactly stateSize bytes
// further on, so that states can be laid out one after another.
Floats state(const Channel& channel, float t) {
    std::vector<float> values(size_t(channel->stateSize() / 4));
    Qo::Pointer cursor(values.data());
    channel->getState(t, cursor);
    EXPECT_EQ(cursor.at - reinterpret_cast<uint8_t*>(values.data()), channel->stateSize());
    return values;
}

// Mixes two states, with w as the weight of b. Both inputs must be as long as the channel's state,
// and the output takes its length from a.
Floats blendStates(const Channel& channel, float w, Floats a, Floats b) {
    Floats out(a.size());
    Qo::Pointer cursor(out.data());
    Qo::ConstPointer ca(a.data()), cb(b.data());
    channel->interpolateState(cursor, w, ca, cb);
    return out;
}

// Takes the values by copy because the channel gets a writable cursor. The caller's vector stays
// as it was and can be compared or used again.
std::vector<qotest::AnimatableCall> applyState(const Channel& channel, Floats values, int slot = 0) {
    RecordingAnimatable target;
    Qo::Pointer cursor(values.data());
    channel->applyState(cursor, target, slot);
    return target.calls;
}

void expectNear(const Floats& actual, const Floats& expected, float tolerance = 1e-5f) {
    // On a size mismatch this leaves the helper before the loop can index past the shorter vector.
    // The calling test still carries on, with the failure recorded.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// Gives x, y, z, w, the order in which the float key records and the recorded calls hold a
// rotation.
Floats quaternion(const Qo::Quaternion_float& q) {
    return {q.x, q.y, q.z, q.w};
}

// The matrix the transform kinds build: identity, rotation, translation row, scaled rows.
Floats trsMatrix(Floats t, Qo::Quaternion_float q, Floats s = {1, 1, 1}) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    q.setRotationTo(m);
    m.m[12] = t[0], m.m[13] = t[1], m.m[14] = t[2];
    // Row r is multiplied by s[r], and the loop stops before row 3, so the translation is not
    // scaled. With t = {1, 2, 3} and s = {2, 3, 4}, m[4] to m[6] are tripled while m[12] to m[14]
    // stay 1, 2, 3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[4 * r + c] *= s[size_t(r)];
    return Floats(m.m, m.m + 16);
}

// A scalar curve with keys at times 0 and 1. For example, linear(10, 20) gives 15 at time 0.5.
ChannelRecord linear(float v0, float v1) {
    return qotest::keysRecord(linearFloat, {{0, v0}, {1, v1}});
}

// ---- registry --------------------------------------------------------------------------------

TEST_F(AnimationTransforms, EveryKindRegistersUnderItsNameAndBaseWithItsSizes) {
    // One key, with the time first and then x, y, z, w: the identity rotation at time 0.
    const Floats q = {0, 0, 0, 0, 1};
    const ChannelRecord lerp = qotest::floatKeysRecord(lerpQuaternion, {q});
    PackedTrackData packed;
    packed.keys = {PackedKeyData::full(0, {0, 0, 0}, {0, 0, 0})};
    // Both copies keep the same single key and differ in typeId alone, so one description serves
    // three packed kinds.
    PackedTrackData packedT = packed, packedTs = packed;
    packedT.typeId = packedTranslationRotation;
    packedTs.typeId = packedTranslationRotationScale;
    // The state and cache columns are byte counts, and base is the type id of the base class.
    // States follow from their floats: 28 is a translation plus a rotation (3 + 4 floats), 40 adds
    // three scale floats, and 48 is a 4 by 3 matrix. Nested kinds add up the parts present, so
    // Channel3 with two Lerp parts and an empty middle has 32 bytes of state and 8 of cache.
    struct Case {
        ChannelRecord record;
        const char* name;
        int base, state, cache;
    } cases[] = {
        {qotest::floatKeysRecord(slerpQuaternion, {q}), "AnimationChannel_float_Slerp_Quaternion_float",
         0x3080, 16, 0},
        {lerp, "AnimationChannel_float_Lerp_Quaternion_float", 0x3080, 16, 4},
        {qotest::packedRecord(packed), "AnimationChannel_float_Lerp_Quaternion_float_A", 0x3080, 16, 4},
        {qotest::nestedRecord(channel3, {lerp, {}, lerp}), "AnimationChannel_float_Channel3", 0x3001, 32, 8},
        {qotest::eulerRecord({linear(0, 1), linear(0, 1), linear(0, 1)}, 1),
         "AnimationChannel_float_IndependentEulerAngles3_float", 0x3001, 12, 0},
        {qotest::nestedRecord(transform, {{}, lerp}), "AnimationChannel_float_Transform", 0x3001, 16, 4},
        {qotest::floatKeysRecord(matrix3x4, {Floats(13, 0)}), "AnimationChannel_float_Matrix3x4", 0x3001, 48,
         4},
        {qotest::floatKeysRecord(translationRotation, {{0, 0, 0, 0, 0, 0, 0, 1}}),
         "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float", 0x3001, 28, 4},
        {qotest::floatKeysRecord(translationRotationScale, {{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}}),
         "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float", 0x3001, 40,
         4},
        {qotest::packedRecord(packedT),
         "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A", 0x3001, 28, 4},
        {qotest::packedRecord(packedTs),
         "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A", 0x3001,
         40, 4},
        {qotest::constTransformRecord(std::nullopt, std::nullopt, std::nullopt),
         "AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float", 0x3001, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel channel = make(c.record);
        // Stops the test here if loading failed, since the checks below dereference the channel.
        ASSERT_TRUE(channel);
        const Qo::TypeInfo& info = channel->getTypeInfo();
        EXPECT_EQ(uint32_t(info.typeId), c.record.typeId);
        EXPECT_STREQ(info.name, c.name);
        ASSERT_NE(info.base, nullptr);
        EXPECT_EQ(info.base->typeId, c.base);
        EXPECT_EQ(channel->stateSize(), c.state);
        EXPECT_EQ(channel->cacheSize(), c.cache);
    }
}

// ---- quaternion curves -----------------------------------------------------------------------

TEST_F(AnimationTransforms, SlerpBlendsNearlyEqualKeysLinearlyAndHoldsBetweenOppositeSigns) {
    // |d| >= 0.99999: weights 1 - f and f, not normalised again
    const Qo::Quaternion_float a(0, 0, 0, 1);
    // The dot product with a is just this w, 0.99999, which puts the pair in the nearly equal
    // case.
    const Qo::Quaternion_float b(0.004f, 0, 0, 0.99999f);
    Channel near =
        make(qotest::floatKeysRecord(slerpQuaternion, {{0, a.x, a.y, a.z, a.w}, {1, b.x, b.y, b.z, b.w}}));
    const Qo::Quaternion_float mid = a * 0.5f + b * 0.5f;
    // Exact comparison is possible because mid is built with the same weights. Its w is about
    // 0.999995, slightly off unit length, so an added normalisation could show up here.
    EXPECT_EQ(play(near, 0.5f, 0)[0].value, quaternion(mid));
    // between q and -q the second is negated: the value stays q
    Channel opposite =
        make(qotest::floatKeysRecord(slerpQuaternion, {{0, 0.6f, 0, 0, 0.8f}, {2, -0.6f, 0, 0, -0.8f}}));
    // The first time lies before the first key and the others fall between the two keys, on both
    // sides of the middle at 1.
    for (float t : {-1.0f, 0.5f, 1.0f, 1.7f})
        expectNear(play(opposite, t, 1)[0].value, {0.6f, 0, 0, 0.8f});
    // a true slerp: a quarter turn about z, halfway
    const float s = std::sqrt(0.5f);
    Channel turn = make(qotest::floatKeysRecord(slerpQuaternion, {{0, 0, 0, 0, 1}, {1, 0, 0, s, s}}));
    // A quaternion stores half the turn angle. Halfway through 90 degrees is 45 degrees, so the
    // sine and cosine are of 22.5 degrees, or 0.3926991 radians.
    expectNear(play(turn, 0.5f, 2)[0].value, {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)});
    // states: the slerp of the two states
    expectNear(blendStates(turn, 0.5f, {0, 0, 0, 1}, {0, 0, s, s}),
               {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)});
}

TEST_F(AnimationTransforms, LerpQuaternionBlendsKeysUnalignedButAlignsStates) {
    // keys q and -q' of opposite sign: blended as stored, the vector shrinks, then normalised
    Channel lerp = make(qotest::floatKeysRecord(lerpQuaternion, {{0, 0, 0, 0, 1}, {1, 0, 0, -0.6f, -0.8f}}));
    const Qo::Quaternion_float raw =
        Qo::Quaternion_float(0, 0, 0, 1) * 0.75f + Qo::Quaternion_float(0, 0, -0.6f, -0.8f) * 0.25f;
    const float length = std::sqrt(raw.dot(raw));
    // Guards the example itself. The raw blend is z = -0.15 and w = 0.75 - 0.2 = 0.55, of length
    // about 0.57. Had the signs been aligned first, it would be z = 0.15 and w = 0.95, of length
    // about 0.96, and the two behaviours would be hard to tell apart by length.
    ASSERT_LT(length, 0.9f);
    expectNear(play(lerp, 0.25f, 1)[0].value, quaternion(raw * (1 / length)));
    // the forward path lands on the same key and value
    EXPECT_EQ(play(lerp, 0.25f, 2)[0].value, play(lerp, 0.25f, 1)[0].value);
    // before the first and from the last key on: the keys as stored
    EXPECT_EQ(play(lerp, -5, 0)[0].value, (Floats{0, 0, 0, 1}));
    // The held key keeps its negative sign. Normalising the hemisphere at load time would break
    // this exact comparison.
    EXPECT_EQ(play(lerp, 9, 0)[0].value, (Floats{0, 0, -0.6f, -0.8f}));
    // interpolateState negates the second state first: halfway between q and -q is q
    expectNear(blendStates(lerp, 0.5f, {0, 0.6f, 0, 0.8f}, {0, -0.6f, 0, -0.8f}), {0, 0.6f, 0, 0.8f});
    // The values are deliberately not of unit length: applyState must hand them on unchanged,
    // along with the slot.
    EXPECT_EQ(applyState(lerp, {1, 2, 3, 4}, 7)[0], (qotest::AnimatableCall{"quaternion", 7, {1, 2, 3, 4}}));
}

// ---- nested kinds ----------------------------------------------------------------------------

TEST_F(AnimationTransforms, Channel3DrivesSlotPlusPartIndexAndSkipsMissingParts) {
    // The part sits at index 1, so base slot 4 becomes 5. The empty parts make no call, but they
    // still count towards the index.
    Channel only1 = make(qotest::nestedRecord(channel3, {{}, linear(10, 20), {}}));
    for (int path = 0; path < 3; ++path) {
        const auto calls = play(only1, 0.5f, path, 4);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (qotest::AnimatableCall{"float", 5, {15}}));
    }
    Channel all = make(qotest::nestedRecord(channel3, {linear(0, 1), linear(0, 2), linear(0, 3)}));
    const Floats values = state(all, 1);
    // The state is the parts' states in order, here each curve's value at its last key.
    EXPECT_EQ(values, (Floats{1, 2, 3}));
    const auto calls = applyState(all, values, 2);
    ASSERT_EQ(calls.size(), 3u);
    // Base slot 2 plus part index 2 gives slot 4, and the part reads the third float of the shared
    // state.
    EXPECT_EQ(calls[2], (qotest::AnimatableCall{"float", 4, {3}}));
}

TEST_F(AnimationTransforms, TransformResetsTheScaleOnlyWhenAppliedWithoutCache) {
    const ChannelRecord rotation = qotest::floatKeysRecord(lerpQuaternion, {{0, 0, 0, 0, 1}});
    // Unlike Channel3, the parts of a transform all drive the slot they are given: the float part
    // at index 1 still reports slot 3.
    Channel channel = make(qotest::nestedRecord(transform, {rotation, linear(1, 2)}));
    const auto applied = play(channel, 0, 0, 3);
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0].setter, "quaternion");
    EXPECT_EQ(applied[1], (qotest::AnimatableCall{"float", 3, {1}}));
    EXPECT_EQ(applied[2].setter, "scale");
    for (int path = 1; path < 3; ++path) {
        // The cached paths make the two part calls and no scale call. Code that mixes the paths
        // has to allow for the scale being left as it was.
        const auto calls = play(channel, 0, path, 3);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].slot, 3);
    }
}

TEST_F(AnimationTransforms, EulerUsesTheOrdersBuilderAndTheQuaternionSetterOnlyForward) {
    // Orders 0 to 11 are the valid ones; the malformed record test shows that 12 is refused.
    for (uint32_t order = 0; order < 12; ++order) {
        SCOPED_TRACE(order);
        Channel euler = make(qotest::eulerRecord({linear(0, 0.4f), linear(0, 0.8f), linear(0, 1.2f)}, order));
        Qo::Matrix_float expected = Qo::Matrix_float::identity;
        // The angles are half of 0.4, 0.8 and 1.2. Halving a float loses no bits, so the matrix
        // can be compared exactly. The angles are passed in part order whatever the rotation order
        // is; the table entry alone decides how they combine.
        Qo::loadRotate_Matrix_float[order](expected, 0.2f, 0.4f, 0.6f);
        const Floats matrix(expected.m, expected.m + 16);
        for (int path = 0; path < 2; ++path) {
            const auto calls = play(euler, 0.5f, path);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].setter, "3x3");
            EXPECT_EQ(calls[0].value, matrix);
        }
        // The forward path sends a quaternion taken from the finished matrix, so the expected one
        // is derived the same way instead of being composed from the angles.
        Qo::Quaternion_float q;
        expected.setRotationTo(q);
        EXPECT_EQ(play(euler, 0.5f, 2)[0], (qotest::AnimatableCall{"quaternion", 0, quaternion(q)}));
        // The state holds the three angles and not a matrix, so applying it has to run the order's
        // builder again.
        const auto fromState = applyState(euler, state(euler, 0.5f));
        EXPECT_EQ(fromState[0].setter, "3x3");
        EXPECT_EQ(fromState[0].value, matrix);
    }
}

// ---- matrix tracks ---------------------------------------------------------------------------

TEST_F(AnimationTransforms, Matrix3x4StepsAtKeysAndBlendsStatesAsRigidTransforms) {
    // A key is its time followed by four rows of three floats, the last row being the translation.
    Floats k0 = {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
    Floats k1 = {2, 0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7}; // a quarter turn about z
    Channel channel = make(qotest::floatKeysRecord(matrix3x4, {k0, k1}));
    const Floats m0(k0.begin() + 1, k0.end()), m1(k1.begin() + 1, k1.end());
    for (int path = 0; path < 3; ++path) {
        EXPECT_EQ(play(channel, -1, path)[0], (qotest::AnimatableCall{"3x4", 0, m0}));
        // Just before the second key the first one is still held in full, and at exactly time 2
        // the second takes over. No blending happens between keys for this kind.
        EXPECT_EQ(play(channel, 1.99f, path)[0].value, m0);
        EXPECT_EQ(play(channel, 2, path)[0].value, m1);
    }
    // states: shortest-arc rotation, linear translation
    Qo::Matrix_float a = Qo::Matrix_float::identity, b = Qo::Matrix_float::identity, blend;
    a.setTranslation(Qo::Point3_float(1, 2, 3));
    b.m[0] = 0, b.m[1] = 1, b.m[4] = -1, b.m[5] = 0;
    b.setTranslation(Qo::Point3_float(5, 6, 7));
    blend.loadInterpolated_acute_noscale(a, b, 0.25f);
    Floats expected;
    // The state has no fourth column, so the 4 by 4 result is cut down to three floats per row
    // before comparing.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            expected.push_back(blend.m[4 * r + c]);
    EXPECT_EQ(blendStates(channel, 0.25f, m0, m1), expected);
}

TEST_F(AnimationTransforms, TranslationRotationTracksBuildTheMatrixFromTheirKeys) {
    const float s = std::sqrt(0.5f);
    // Each key is a time, three translation floats and four rotation floats; the second kind
    // appends three scale floats.
    Channel tr = make(
        qotest::floatKeysRecord(translationRotation, {{0, 1, 2, 3, 0, 0, 0, 1}, {2, 3, 4, 5, 0, 0, s, s}}));
    Channel trs = make(qotest::floatKeysRecord(
        translationRotationScale, {{0, 1, 2, 3, 0, 0, 0, 1, 2, 3, 4}, {2, 3, 4, 5, 0, 0, s, s, 4, 5, 6}}));
    const Qo::Quaternion_float mid =
        Qo::Quaternion_float(0, 0, 0, 1) * 0.5f + Qo::Quaternion_float(0, 0, s, s) * 0.5f;
    // Blending the two unit rotations half and half gives z of about 0.354 and w of about 0.854, a
    // length of about 0.92, so the matrix needs the normalised form.
    const Qo::Quaternion_float unit = mid * (1 / std::sqrt(mid.dot(mid)));
    for (int path = 0; path < 3; ++path) {
        expectNear(play(tr, 1, path)[0].value, trsMatrix({2, 3, 4}, unit));
        expectNear(play(trs, 1, path)[0].value, trsMatrix({2, 3, 4}, unit, {3, 4, 5}));
        EXPECT_EQ(play(trs, -1, path)[0].value, trsMatrix({1, 2, 3}, {0, 0, 0, 1}, {2, 3, 4}));
    }
    // Past the last key the state is that key without its time, in the order translation,
    // rotation, scale.
    EXPECT_EQ(state(trs, 5), (Floats{3, 4, 5, 0, 0, s, s, 4, 5, 6}));
    // state blends align the rotation signs
    expectNear(blendStates(tr, 0.5f, {0, 0, 0, 0, 0, 0, 1}, {2, 2, 2, 0, 0, 0, -1}), {1, 1, 1, 0, 0, 0, 1});
    // blending (0x3223) adds the unnormalised rotation with the translation
    Qo::Fp::AnimationBlender blender;
    RecordingAnimatable target;
    const int index = tr->regTo(blender, target, 0);
    int32_t cache = 0;
    Qo::Pointer cursor(&cache);
    // Time 1 is halfway and the weight is 2, so the translation x of 2 is accumulated as 4 and the
    // rotation as twice the raw mid. The weights must stay inside the sums, since the blender
    // collects contributions.
    tr->setToAndBlend(1, blender, index, 2, cursor);
    EXPECT_EQ(blender.tqss[index].translation[0], 4);
    EXPECT_FLOAT_EQ(blender.tqss[index].rotation[3], 2 * mid.w);
}

TEST_F(AnimationTransforms, ConstantTransformAppliesByItsParts) {
    const std::array<float, 3> t{1, 2, 3}, s{2, 3, 4};
    const std::array<float, 4> q{0, 0.6f, 0, 0.8f};
    // Without a rotation the direct path makes no call at all, even though a translation and a
    // scale are present.
    EXPECT_TRUE(play(make(qotest::constTransformRecord(t, std::nullopt, s)), 0, 1).empty());
    // Without a translation the first call is the plain quaternion setter, not a matrix.
    EXPECT_EQ(play(make(qotest::constTransformRecord(std::nullopt, q, s)), 0, 2)[0],
              (qotest::AnimatableCall{"quaternion", 0, {0, 0.6f, 0, 0.8f}}));
    EXPECT_EQ(play(make(qotest::constTransformRecord(t, q, std::nullopt)), 0, 0)[0].value,
              trsMatrix({1, 2, 3}, {0, 0.6f, 0, 0.8f}));
    Channel full = make(qotest::constTransformRecord(t, q, s));
    EXPECT_EQ(play(full, 0, 0)[0].value, trsMatrix({1, 2, 3}, {0, 0.6f, 0, 0.8f}, {2, 3, 4}));
    // the state path fills absent parts with the identity and always sets the full matrix
    Channel onlyTranslation = make(qotest::constTransformRecord(t, std::nullopt, std::nullopt));
    const Floats values = state(onlyTranslation, 0);
    // The layout is fixed at ten floats whichever parts exist: translation, then rotation, then
    // scale, with 0, 0, 0, 1 and 1, 1, 1 standing in for the absent ones.
    EXPECT_EQ(values, (Floats{1, 2, 3, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(applyState(onlyTranslation, values)[0].value, trsMatrix({1, 2, 3}, {0, 0, 0, 1}));
}

TEST_F(AnimationTransforms, MalformedRecordsAreRefused) {
    const ChannelRecord angle = linear(0, 1);
    EXPECT_TRUE(refused(qotest::eulerRecord({angle, angle, angle}, 12)));
    // A missing part is fatal for Euler angles, whereas Channel3 and Transform accept empty parts.
    EXPECT_TRUE(refused(qotest::eulerRecord({angle, {}, angle}, 0)));
    // Euler parts come from the scalar family only
    EXPECT_TRUE(refused(
        qotest::eulerRecord({angle, qotest::floatKeysRecord(lerpQuaternion, {{0, 0, 0, 0, 1}}), angle}, 0)));
    EXPECT_TRUE(refused(qotest::floatKeysRecord(lerpQuaternion, {})));
    EXPECT_TRUE(refused(qotest::floatKeysRecord(translationRotation, {{0, 1, 2, 3, 0, 0, 0, 1}}, 2)));
    ChannelRecord shortConst =
        qotest::constTransformRecord(std::array<float, 3>{1, 2, 3}, std::nullopt, std::nullopt);
    // One byte short is enough to refuse the record.
    shortConst.body.resize(shortConst.body.size() - 1);
    EXPECT_TRUE(refused(shortConst));
    // Two parts where this kind needs three, so the reader runs out of data.
    ChannelRecord shortNested = qotest::nestedRecord(channel3, {angle, angle});
    EXPECT_TRUE(refused(shortNested));
    // nesting is bounded (32 levels) so that a hostile file cannot exhaust the stack
    ChannelRecord nested = angle;
    for (int depth = 1; depth <= 33; ++depth) {
        nested = qotest::nestedRecord(transform, {nested, {}});
        // The innermost scalar curve is not counted as a level: 32 transforms around it still
        // load, and the 33rd, added by the last pass, tips the record over the limit.
        if (depth == 32) {
            EXPECT_FALSE(refused(nested));
        }
    }
    EXPECT_TRUE(refused(nested));
}

// ---- packed tracks ---------------------------------------------------------------------------

Channel packed(const PackedTrackData& track) {
    return make(qotest::packedRecord(track));
}

// Gives access to the decoded keys of the concrete kind. The reference belongs to the object owned
// by channel, so the caller must keep that Channel in a variable for as long as it uses the
// result.
template <class Kind> const Kind& as(const Channel& channel) {
    const Kind* kind = dynamic_cast<const Kind*>(channel.get());
    EXPECT_NE(kind, nullptr);
    return *kind;
}

using Packed3083 = Qo::AnimationChannel_float_Lerp_Quaternion_float_A;
using Packed3225 = Qo::AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A;
using Packed3226 =
    Qo::AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A;

// The function rebuilds a missing component as the root of 32767² minus the squares of the other
// three, rounded to an integer. Zero inputs give 32767, and a negative remainder gives 0.
TEST_F(AnimationTransforms, PackedCalcOtherRoundsToNearestAndClampsAtZero) {
    EXPECT_EQ(Qo::packedQuaternionOther(0, 0, 0), 32767);
    EXPECT_EQ(Qo::packedQuaternionOther(32767, 0, 0), 0);
    EXPECT_EQ(Qo::packedQuaternionOther(30000, 20000, 0), 0); // past 32767²
    // The three squares add up to 3221225472, more than a signed 32-bit integer holds, so this
    // case also exercises the width of the sum.
    EXPECT_EQ(Qo::packedQuaternionOther(-32768, -32768, -32768), 0);
    // 32767² - 32766² = 65533, root 255.99: up; 32767² - 32760² = 458689, root 677.26: down
    EXPECT_EQ(Qo::packedQuaternionOther(32766, 0, 0), 256);
    EXPECT_EQ(Qo::packedQuaternionOther(0, 32760, 0), 677);
}

TEST_F(AnimationTransforms, PackedStreamsDecodeEveryFieldKind) {
    // The first frame must be 0 for each d0, because the start and the preset step cancel out in
    // 16 bits. With d0 = 7 the count starts at 65528 and adds 8, which is 65536 and wraps to 0.
    for (uint16_t d0 : {0, 7, 65535}) {
        SCOPED_TRACE(d0);
        PackedTrackData track;
        track.typeId = packedTranslationRotationScale;
        track.d0 = d0;
        track.d1 = 9;
        PackedKeyData first; // H = 0: preset step d0 + 1 from 65535 - d0, digits 0, rotation full
        first.rotationValue = {100, -32768, 300};
        PackedKeyData second;
        second.step = PackedKeyData::Step::preset1; // + d1 + 1
        // Digit 1 adds a byte delta to the previous value and digit 2 stores a full value. From a
        // first translation of 0, -3 becomes 65533 and 40000 is taken as it stands.
        second.translationDigit = {1, 2, 0};
        second.translationValue = {-3, 40000, 0};
        second.repeatRotation = true;
        second.scaleDigit = {2, 1, 1};
        second.scaleValue = {500, 5, -1};
        PackedKeyData third;
        third.step = PackedKeyData::Step::word;
        third.stepValue = 1000;
        // Component 1, y, is not sent but rebuilt from the other three and then negated. The three
        // sent values therefore stand for x, z and w.
        third.omitted = 1;
        third.negateOmitted = true;
        third.rotationDelta = {true, false, true};
        third.rotationValue = {-1, 7, 5}; // x += -1, z = 7, w += 5
        track.keys = {first, second, third};
        Channel held = packed(track);
        const Packed3226& channel = as<Packed3226>(held);
        ASSERT_EQ(channel.keys.getCount(), 3);
        const auto& k = channel.keys;
        EXPECT_EQ(k[0].frame, 0);
        EXPECT_EQ(k[1].frame, 10);
        EXPECT_EQ(k[2].frame, 1010);
        // all digits 0 on the first key: the translation is 0 (the offset)
        EXPECT_EQ((std::array<int, 3>{k[0].t[0], k[0].t[1], k[0].t[2]}), (std::array<int, 3>{0, 0, 0}));
        // -32768 stays as it is; w rebuilt from x, y, z (here 0: past 32767²)
        EXPECT_EQ((std::array<int, 4>{k[0].q[0], k[0].q[1], k[0].q[2], k[0].q[3]}),
                  (std::array<int, 4>{100, -32768, 300, 0}));
        // byte deltas wrap in 16 bits; full values; the repeated rotation
        EXPECT_EQ((std::array<int, 3>{k[1].t[0], k[1].t[1], k[1].t[2]}),
                  (std::array<int, 3>{65533, 40000, 0}));
        EXPECT_EQ(k[1].q[1], -32768);
        EXPECT_EQ((std::array<int, 3>{k[1].s[0], k[1].s[1], k[1].s[2]}), (std::array<int, 3>{500, 5, 65535}));
        EXPECT_EQ(k[2].q[0], 99);
        EXPECT_EQ(k[2].q[2], 7);
        EXPECT_EQ(k[2].q[3], 5);
        // With x = 99, z = 7 and w = 5 the root rounds to 32767, so y comes out as -32767.
        EXPECT_EQ(k[2].q[1], -Qo::packedQuaternionOther(99, 7, 5));
    }
}

TEST_F(AnimationTransforms, PackedRotationTrackEvaluatesAndAppliesByItsFlags) {
    PackedTrackData track;
    track.frameRate = 10; // frames per key-time unit
    track.d0 = 4;         // preset step 5
    track.flags = 3;      // count word 0x80000002: two keys after a flags word
    track.constantTranslation = {1, 2, 3};
    track.constantScale = {2, 2, 2};
    // Both keys use the preset step of 5. The first goes from 65535 - 4 to 65536, which wraps to
    // frame 0, and the second lands on frame 5.
    PackedKeyData a = PackedKeyData::full(0, {}, {0, 0, 0}); // frame 0
    PackedKeyData b = a;                                     // frame 5, 90 degrees about z (w rebuilt)
    b.rotationValue = {0, 0, 23170};
    track.keys = {a, b};
    Channel channel = packed(track);
    const Packed3083& kind = as<Packed3083>(channel);
    EXPECT_EQ(kind.flags, 3u);
    ASSERT_EQ(kind.keys.getCount(), 2);
    EXPECT_EQ(kind.keys[1].frame, 5);
    // a single key: components × (1/32767), not normalised
    const Floats first = {0, 0, 0, 32767 * (1.0f / 32767.0f)};
    EXPECT_EQ(state(channel, -1), first);
    // between keys at t = 0.25 (frame 2.5): f = 0.5, normalised
    const float w = float(Qo::packedQuaternionOther(0, 0, 23170));
    // The blend is worked out on raw integers. The factor 1/32767 is common to all components and
    // cancels when the result is divided by its length.
    const float z = 0.5f * 23170, ww = 0.5f * 32767 + 0.5f * w;
    const float length = std::sqrt(z * z + ww * ww);
    const Qo::Quaternion_float mid(0, 0, z / length, ww / length);
    // the cache-less apply sets the rotation alone, even with flags
    expectNear(play(channel, 0.25f, 0)[0].value, quaternion(mid));
    EXPECT_EQ(play(channel, 0.25f, 0)[0].setter, "quaternion");
    // With the flags word set, the cached paths build a full matrix from the animated rotation and
    // the track's constant translation and scale.
    for (int path = 1; path < 3; ++path)
        expectNear(play(channel, 0.25f, path)[0].value, trsMatrix({1, 2, 3}, mid, {2, 2, 2}));
    expectNear(applyState(channel, quaternion(mid))[0].value, trsMatrix({1, 2, 3}, mid, {2, 2, 2}));
    // without flags every path sets the rotation
    track.flags.reset();
    Channel plain = packed(track);
    EXPECT_EQ(play(plain, 0.25f, 1)[0].setter, "quaternion");
    // blending: q alone without flags, tqs with a constant scale
    Qo::Fp::AnimationBlender blender;
    RecordingAnimatable target;
    int32_t cache = -1;
    Qo::Pointer cursor(&cache);
    const int index = plain->regTo(blender, target, 0);
    plain->setToAndBlend(-1, blender, index, 1, cursor);
    EXPECT_EQ(blender.tqss[index].rotation[3], first[3]);
    // A track without constants must leave the translation weight untouched, so that other
    // contributions are not diluted.
    EXPECT_EQ(blender.tqss[index].translationWeight, 0);
    // The first call moved its cursor past the cache, so a new one is needed to start at the same
    // int again.
    Qo::Pointer again(&cache);
    channel->setToAndBlend(-1, blender, index, 1, again);
    EXPECT_EQ(blender.tqss[index].scaleWeight, 1);
    // The constant translation x of 1, added with weight 1 on a track whose first contribution had
    // no translation.
    EXPECT_EQ(blender.tqss[index].translation[0], 1);
}

TEST_F(AnimationTransforms, PackedTransformTracksUnpackOffsetsAndSteps) {
    PackedTrackData track;
    track.typeId = packedTranslationRotation;
    // A stored integer decodes as offset + step × value. The first key gives 10 + 0, 20 + 2 and 30
    // + 8, and the second gives 12, 22 and 30, so halfway is 11, 22, 34.
    track.translationOffset = {10, 20, 30};
    track.translationStep = {0.5f, 1, 2};
    track.flags = 1;
    track.constantScale = {3, 3, 3};
    track.keys = {PackedKeyData::full(0, {0, 2, 4}, {0, 0, 0}), PackedKeyData::full(2, {4, 2, 0}, {0, 0, 0})};
    Channel tq = packed(track);
    const float one = 32767 * (1.0f / 32767.0f);
    // frame rate 1: t = 1 is halfway between frames 0 and 2
    expectNear(play(tq, 1, 1)[0].value, trsMatrix({11, 22, 34}, {0, 0, 0, 1}, {3, 3, 3}));
    EXPECT_EQ(state(tq, 5), (Floats{12, 22, 30, 0, 0, 0, one}));
    track.typeId = packedTranslationRotationScale;
    track.scaleOffset = {1, 1, 1};
    // The scale uses the same formula: 1 + 0.25 × 4 = 2 at the first key and 1 + 0.25 × 12 = 4 at
    // the second, hence 3 halfway.
    track.scaleStep = {0.25f, 0.25f, 0.25f};
    track.keys[0].scaleValue = {4, 4, 4};
    track.keys[1].scaleValue = {12, 12, 12};
    Channel tqs = packed(track);
    expectNear(play(tqs, 1, 2)[0].value, trsMatrix({11, 22, 34}, {0, 0, 0, 1}, {3, 3, 3}));
    EXPECT_EQ(state(tqs, 0), (Floats{10, 22, 38, 0, 0, 0, one, 2, 2, 2}));
}

TEST_F(AnimationTransforms, MalformedPackedStreamsAreRefused) {
    PackedTrackData track;
    track.keys = {PackedKeyData::full(2, {}, {0, 0, 0}),
                  PackedKeyData::full(300, {}, {0, 0, 0})}; // frames 1, 301
    EXPECT_FALSE(refused(qotest::packedRecord(track)));
    // Frames must strictly increase. From frame 1, a step of 0 gives 1 again, and 65535 gives
    // 65536, which wraps to 0.
    for (uint16_t step : {0, 65535}) { // the second frame stays, or wraps below the first
        track.keys[1].step = PackedKeyData::Step::word;
        track.keys[1].stepValue = step;
        EXPECT_TRUE(refused(qotest::packedRecord(track)));
    }
    // Puts the second key on frame 2, so the order is valid again and the cases below differ in
    // their count or length.
    track.keys[1].stepValue = 1;
    PackedTrackData counted = track;
    counted.countOverride = 3; // more keys than the data holds
    EXPECT_TRUE(refused(qotest::packedRecord(counted)));
    // The largest count that leaves the top bit, which marks a flags word, clear. It must be
    // refused against the data that is there.
    counted.countOverride = 0x7FFFFFFF;
    EXPECT_TRUE(refused(qotest::packedRecord(counted)));
    // A count of 0 agrees with the empty data, yet a track without keys is still refused.
    counted.keys.clear();
    counted.countOverride = 0;
    EXPECT_TRUE(refused(qotest::packedRecord(counted)));
    ChannelRecord cut = qotest::packedRecord(track);
    cut.body.pop_back();
    EXPECT_TRUE(refused(cut));
}

} // namespace

} // namespace animation_transforms_test
