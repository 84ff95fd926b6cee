/*
 * Plays many kinds of channel and compares the values that reach the targets. Records are written
 * to bytes, read back as channels, bound to targets in an AnimationInstance, then applied by an
 * AnimationIterator or through AnimationState snapshots. RecordingAnimatable logs the calls it
 * receives, so several tests compare the logs of two ways to reach the same time. Iterators and
 * states are initialized from an instance before they are used. The last tests bind clips to
 * loaded models by index, name and joint, and check the bindings and the resulting matrices.
 */
#include "Qo/Animation.h"
#include "Qo/AnimationBlender.h"
#include "Qo/AnimationInstance.h"
#include "Qo/AnimationTransforms.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/Skeleton.h"
#include "Qo/Transformable.h"

#include "support/CountingNew.h"
#include "support/ModelFixture.h"
#include "support/RecordingAnimatable.h"
#include "writers/AnimationWriter.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace animation_playback_test {

namespace {

using namespace qotest;
using namespace qotest::channel;
using Qo::Fp::AnimationInstance;
using Qo::Fp::AnimationIterator;
using Qo::Fp::AnimationState;
using Channel = Qo::SharedPointer<Qo::AnimationChannel_float>;
using Floats = std::vector<float>;

Channel make(const ChannelRecord& record) {
    const Bytes bytes = typedRecord(record);
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    Channel channel = Qo::AnimationChannel_float::create(stream);
    EXPECT_TRUE(channel && !stream.hasFailed());
    return channel;
}

std::unique_ptr<Qo::Fp::Animation> loadAnimation(const AnimationWriter& writer) {
    const Bytes bytes = writer.build();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    auto animation = std::make_unique<Qo::Fp::Animation>();
    EXPECT_TRUE(animation->loadableLoad(Qo::PureString("a.qoa"), stream, nullptr));
    return animation;
}

ChannelRecord ramp(float t0, float v0, float t1, float v1) {
    return keysRecord(linearFloat, {{t0, v0}, {t1, v1}});
}

class AnimationPlayback : public ModelFixture {};

// ---- iterator --------------------------------------------------------------------------------

TEST_F(AnimationPlayback, PlayModesMapTheTime) {
    RecordingAnimatable target;
    Channel channel = make(ramp(0, 0, 4, 40));
    AnimationInstance instance;
    instance.add(target, 0, *channel);
    instance.speed = 2; // key time per second
    instance.length = 4;
    AnimationIterator iterator;
    iterator.initialize(instance);
    struct Case {
        int playMode;
        float length;
        float t;
        float local;
    } cases[] = {
        {0, 4, 3, 3},         // once: no mapping; past length the last key holds
        {1, 4, 3, 1},         // loop: period 2 s
        {1, 4, -0.5f, -0.5f}, // fmodf keeps the sign: before the first key
        {1, 0, 7, 0},         // a period of 0: always 0
        {1, -4, 7, 0},
    };
    // The iterator is initialized once, before the loop. It has to read play mode and length from
    // the instance at each call, so the instance must outlive it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        instance.playMode = c.playMode;
        instance.length = c.length;
        iterator.setToAndApply(c.t);
        EXPECT_EQ(iterator.time, c.t);
        EXPECT_EQ(iterator.localTime, c.local);
        // Seconds times speed give key time, held within the keys 0 to 4, and the ramp gives ten
        // times that. Looping at t = 3: 3 mod 2 = 1 s, key time 2, value 20. Without looping: 3 s
        // is key time 6, held at 4, value 40.
        const float key = std::min(std::max(c.local * 2, 0.0f), 4.0f);
        EXPECT_EQ(target.last(), Floats{key * 10});
    }
}

// Holds a target per binding and one channel of every kind.
struct EveryKind {
    // The instance refers to the targets by address, so each has its own allocation that stays put
    // while the vector grows.
    std::vector<std::unique_ptr<RecordingAnimatable>> targets;
    std::vector<Channel> channels;
    AnimationInstance instance;

    EveryKind() {
        const float s = std::sqrt(0.5f);
        PackedTrackData packed;
        // Keys at frames 0, 3 and 5 then lie at key times 0, 1.5 and 2.5.
        packed.frameRate = 2;
        packed.keys = {PackedKeyData::full(0, {0, 0, 0}, {0, 0, 0}),
                       PackedKeyData::full(3, {9, 9, 9}, {0, 0, 23170}),
                       PackedKeyData::full(5, {20, 0, 0}, {23170, 0, 0})};
        PackedTrackData packedT = packed, packedS = packed;
        packedT.typeId = packedTranslationRotation;
        packedS.typeId = packedTranslationRotationScale;
        const ChannelRecord q =
            floatKeysRecord(lerpQuaternion, {{0, 0, 0, 0, 1}, {2, 0, 0, s, s}, {4, s, 0, 0, s}});
        const SegmentKey rise = {{0, 1, 0, 0}, {0, 1, 2, 3}};
        const SegmentKey hold = {{1, 2, 0, 0}, {6, 0, 0, 0}};
        // The order counts: tests address bindings by position, 0 for the ramp, 2 for the flag
        // list, 4 for the lerp quaternion and 7 for the Euler channel. Add new kinds at the end,
        // or change those indices as well.
        const ChannelRecord records[] = {
            ramp(0, 1, 4, 5),
            keysRecord(listFloat, {{0, 1}, {1, 2}, {3, 3}}),
            flagListRecord({{0, false}, {1.5f, true}}),
            floatKeysRecord(slerpQuaternion, {{0, 0, 0, 0, 1}, {4, 0, s, 0, s}}),
            q,
            packedRecord(packed),
            nestedRecord(channel3, {ramp(0, 0, 4, 1), {}, ramp(0, 4, 4, 0)}),
            eulerRecord({ramp(0, 0, 4, 1), ramp(0, 1, 4, 0), ramp(0, 0.5f, 4, 0.5f)}, 5),
            nestedRecord(transform, {q, ramp(0, 0, 4, 2)}),
            floatKeysRecord(matrix3x4, {{0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                        {2, 0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3}}),
            floatKeysRecord(translationRotation, {{0, 0, 0, 0, 0, 0, 0, 1}, {4, 4, 0, 0, 0, 0, s, s}}),
            floatKeysRecord(translationRotationScale,
                            {{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, {4, 4, 0, 0, 0, 0, s, s, 2, 2, 2}}),
            packedRecord(packedT),
            packedRecord(packedS),
            constTransformRecord(std::array<float, 3>{1, 2, 3}, std::array<float, 4>{0, 0, 0, 1},
                                 std::nullopt),
            // the curve kinds
            bezierRecord({rise, hold}),
            tcbRecord({{0, {1}, 0.2f, 0.1f}, {1, {2}}, {3, {0}}}),
            constantRecord(2),
            noiseRecord(NoiseData()),
            linearPointRecord({{0, 1, 2, 3}, {4, 5, 6, 7}}),
            bezierPointRecord({{rise, hold, rise}}),
            tcbRecord({{0, {1, 2, 3}}, {4, {3, 2, 1}}}),
        };
        for (const ChannelRecord& record : records) {
            targets.push_back(std::make_unique<RecordingAnimatable>());
            channels.push_back(make(record));
            // Slots run from 1 to 22, one for each target, so a value sent with the wrong slot
            // shows in the logs.
            instance.add(*targets.back(), int(targets.size()), *channels.back());
        }
    }
    // Empties the logs as it copies them, so each call returns only what was applied since the one
    // before. The outer index is the binding's position. Tests also call it and drop the result
    // just to clear the logs.
    std::vector<std::vector<AnimatableCall>> takeCalls() {
        std::vector<std::vector<AnimatableCall>> calls;
        for (auto& target : targets) {
            calls.push_back(target->calls);
            target->calls.clear();
        }
        return calls;
    }
};

using Calls = std::vector<std::vector<AnimatableCall>>;

// Setter names, slots and counts have to match exactly, values within 1e-5. The size checks come
// first because the loops index both sides by the size of one. A failing ASSERT leaves only this
// helper, and the calling test goes on.
void expectCallsNear(const Calls& actual, const Calls& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(actual[i].size(), expected[i].size());
        for (size_t k = 0; k < actual[i].size(); ++k) {
            EXPECT_EQ(actual[i][k].setter, expected[i][k].setter);
            EXPECT_EQ(actual[i][k].slot, expected[i][k].slot);
            ASSERT_EQ(actual[i][k].value.size(), expected[i][k].value.size());
            for (size_t e = 0; e < actual[i][k].value.size(); ++e)
                EXPECT_NEAR(actual[i][k].value[e], expected[i][k].value[e], 1e-5f);
        }
    }
}

constexpr size_t eulerBinding = 7; // sets a quaternion forward and a 3x3 from scratch

TEST_F(AnimationPlayback, ForwardPlaybackMatchesSearchingAfresh) {
    EveryKind fresh, forward;
    AnimationIterator a, b;
    a.initialize(fresh.instance);
    b.initialize(forward.instance);
    // Gives the forward iterator a position before the first step of the loop. The calls this
    // makes have no partner on the other side and are thrown away.
    b.setToAndApply(-1);
    forward.takeCalls();
    for (float t = -0.5f; t < 5; t += 0.25f) {
        SCOPED_TRACE(t);
        a.setToAndApply(t);
        b.forwardToAndApply(t);
        Calls expected = fresh.takeCalls();
        Calls actual = forward.takeCalls();
        ASSERT_EQ(actual[eulerBinding][0].setter, "quaternion");
        // The two paths use different setters for this binding, so its calls can't be compared and
        // are removed from both logs.
        expected[eulerBinding].clear();
        actual[eulerBinding].clear();
        ASSERT_EQ(actual, expected) << "exactly";
    }
}

// A target that keeps nothing, for counting allocations.
struct SilentTarget : Qo::Animatable {
    uint32_t animatableCategory() const override { return 0; }
    const Qo::IString* animatableName() const override { return nullptr; }
};

TEST_F(AnimationPlayback, PlayingAllocatesNothing) {
    EveryKind kinds;
    SilentTarget silent;
    AnimationInstance instance;
    for (const Channel& channel : kinds.channels)
        instance.add(silent, 0, *channel);
    AnimationIterator iterator;
    iterator.initialize(instance);
    AnimationState a, b, mix;
    a.initialize(instance);
    b.initialize(instance);
    mix.initialize(instance);
    // Counting starts here, after the iterator and the three states are initialized, because
    // setting up their buffers may allocate. Playing, taking snapshots and blending may not.
    AllocationCounter counter;
    iterator.setToAndApply(0);
    for (float t = 0; t < 5; t += 0.1f) {
        iterator.forwardToAndApply(t);
        a.set(t);
        b.set(t + 1);
        mix.setInterpolated(0.3f, a, b);
        mix.apply();
    }
    EXPECT_EQ(counter.allocations(), 0);
}

// The Euler binding makes the difference visible: a forward step sets a quaternion there and a
// full search a 3x3. Its calls stay in these comparisons, so equal logs mean that the search was
// used.
TEST_F(AnimationPlayback, ForwardAtAnUnchangedTimeIsTheFullSearch) {
    EveryKind x, y;
    AnimationIterator a, b;
    a.initialize(x.instance);
    b.initialize(y.instance);
    a.setToAndApply(1.3f);
    b.setToAndApply(1.3f);
    x.takeCalls();
    y.takeCalls();
    a.forwardToAndApply(1.3f);
    b.setToAndApply(1.3f);
    EXPECT_EQ(x.takeCalls(), y.takeCalls());
    // time going back searches afresh as well
    a.forwardToAndApply(0.2f);
    b.setToAndApply(0.2f);
    EXPECT_EQ(x.takeCalls(), y.takeCalls());
}

TEST_F(AnimationPlayback, InitializeKeepsTheCacheWhenTheSizeStays) {
    EveryKind kinds;
    AnimationIterator iterator;
    iterator.initialize(kinds.instance);
    iterator.setToAndApply(2.5f);
    const int size = iterator.cache.size();
    ASSERT_GT(size, 0);
    const uint8_t* before = iterator.cache.data();
    std::vector<uint8_t> contents(before, before + size);
    iterator.initialize(kinds.instance);
    EXPECT_EQ(iterator.cache.data(), before);
    EXPECT_EQ(std::vector<uint8_t>(before, before + size), contents);
    // a stale cache is not trusted: the next forward step searches afresh
    kinds.takeCalls();
    iterator.forwardToAndApply(3);
    const auto afterInitialize = kinds.takeCalls();
    iterator.setToAndApply(3);
    EXPECT_EQ(afterInitialize, kinds.takeCalls());
    // removing a binding without a cache keeps the size; one with a cache shrinks it
    kinds.instance.nodes.removeAt(0);
    iterator.initialize(kinds.instance);
    EXPECT_EQ(iterator.cache.size(), size);
    // It stood at 4 and moved to 3 when the ramp was removed above. Its cache entry takes 4 bytes.
    kinds.instance.nodes.removeAt(3); // the lerp quaternion
    iterator.initialize(kinds.instance);
    EXPECT_EQ(iterator.cache.size(), size - 4);
}

// ---- states ----------------------------------------------------------------------------------

TEST_F(AnimationPlayback, StatesSnapshotBlendAndApplyEveryKind) {
    EveryKind kinds;
    kinds.instance.speed = 2;
    AnimationState a, b, mix;
    a.initialize(kinds.instance);
    b.initialize(kinds.instance);
    mix.initialize(kinds.instance);
    int total = 0;
    for (const auto& node : kinds.instance.nodes)
        total += node.channel->stateSize();
    // The buffer is exactly the sum of the channels' state sizes, with no room for padding.
    EXPECT_EQ(a.values.size(), total);
    a.set(0.5f); // key time 1
    b.set(1.5f); // key time 3
    // w = 0 and 1 give the two snapshots back, as applied
    AnimationIterator iterator;
    iterator.initialize(kinds.instance);
    for (float w : {0.0f, 1.0f}) {
        mix.setInterpolated(w, a, b);
        mix.apply();
        auto fromState = kinds.takeCalls();
        (w == 0 ? a : b).apply();
        auto expected = kinds.takeCalls();
        if (w == 0) { // a flag takes the second state's whatever the weight
            // The flag turns true at key time 1.5: a, at 1, has false and b, at 3, has true. The
            // blend gives 1 even at w = 0, so this binding differs from a's own calls and is
            // overwritten with them before the comparison.
            EXPECT_EQ(fromState[2][0].value, Floats{1});
            fromState[2] = expected[2];
        }
        expectCallsNear(fromState, expected);
    }
    // a snapshot applies what playing at that time applies
    a.apply();
    const auto fromState = kinds.takeCalls();
    iterator.setToAndApply(0.5f);
    expectCallsNear(fromState, kinds.takeCalls());
    // halfway: the scalar curve blends linearly (values 2 and 4 at key times 1 and 3)
    mix.setInterpolated(0.5f, a, b);
    mix.apply();
    EXPECT_EQ(kinds.takeCalls()[0][0].value, Floats{3});
}

// ---- blender ---------------------------------------------------------------------------------

TEST_F(AnimationPlayback, BlenderAddsOppositeQuaternionsWithAlignedSigns) {
    Qo::Fp::AnimationBlender blender;
    RecordingAnimatable target;
    // An entry belongs to a pair of target and slot. Adding the pair again returns the same index,
    // while another slot gets a new one.
    const int index = blender.add_tqs(target, 3);
    EXPECT_EQ(blender.add_tqs(target, 3), index);
    EXPECT_NE(blender.add_tqs(target, 4), index);
    const Qo::Quaternion_float q(0, 0.6f, 0, 0.8f);
    blender.blend_q(index, 1, q);
    // -q is the same rotation as q. The blender flips its sign before adding, which gives 2q = (0,
    // 1.2, 0, 1.6); a plain sum would cancel to zero.
    blender.blend_q(index, 1, -q);
    // A reference, so the checks further down also see what blend_tqs adds to this entry.
    const auto& entry = blender.tqss[index];
    EXPECT_EQ((Floats{entry.rotation[0], entry.rotation[1], entry.rotation[2], entry.rotation[3]}),
              (Floats{0, 1.2f, 0, 1.6f}));
    EXPECT_EQ(entry.rotationWeight, 2);
    // Sums are stored weighted and not yet divided: the z translation is 3 × 2 = 6 and the x scale
    // 4 × 2 = 8. The blend_q calls before it left translation and scale alone, so the weights of
    // those two are just 2.
    blender.blend_tqs(index, 2, Qo::Point3_float(1, 2, 3), q, Qo::Point3_float(4, 5, 6));
    EXPECT_EQ(entry.translation[2], 6);
    EXPECT_EQ(entry.scale[0], 8);
    EXPECT_EQ(entry.scaleWeight, 2);
    EXPECT_EQ(entry.translationWeight, 2);
}

// ---- binding ---------------------------------------------------------------------------------

class Binding : public ModelFixture {
protected:
    // R has two children of the same name and a joint chain, J on joint 0 and K below it on joint
    // 2. The binding test relies on the two A being nodes 1 and 2 and J being node 3.
    ModelWriter writer() {
        ModelWriter w;
        w.components = {skeletonCollectionRecord({{SkeletonJoint(), SkeletonJoint(), SkeletonJoint()}})};
        w.root = transformable(
            "R", nullptr,
            {transformable("A"), transformable("A"), jointNode("J", 0, 0, {jointNode("K", 0, 2)})});
        return w;
    }
};

TEST_F(Binding, IndicesCategoriesAndJointsBindInNodeOrder) {
    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, writer().build()));
    AnimationWriter w;
    w.length = 3;
    w.speed = 2;
    w.flags = 1;
    AnimationNode byIndex{2, std::nullopt, 7, ramp(0, 0, 1, 1)};
    AnimationNode byName{0x200000, "A", 1, ramp(0, 0, 1, 1)};
    // Neither this node nor the one without a channel adds a binding. The other four give 1 + 2 +
    // 2 + 2 = 7.
    AnimationNode none{0x200000, "missing", 0, ramp(0, 0, 1, 1)};
    AnimationNode noChannel{1, std::nullopt, 0, {}};
    AnimationNode joint{0x200000, "K", 0, ramp(0, 0, 1, 1)};
    AnimationNode jointSlot{0x200000, "J", 1, ramp(0, 0, 1, 1)};
    w.nodes = {byIndex, byName, none, noChannel, joint, jointSlot};
    auto animation = loadAnimation(w);
    AnimationInstance instance;
    RecordingAnimatable stale;
    Channel old = make(ramp(0, 0, 1, 1));
    // A binding from before, which createAnimationInstance has to drop. Its reference to the
    // channel goes with it, as the count below shows.
    instance.add(stale, 0, *old);
    model.createAnimationInstance(*animation, instance);
    EXPECT_EQ(instance.length, 3);
    EXPECT_EQ(instance.speed, 2);
    EXPECT_EQ(instance.playMode, 1);
    // J and K share one skeleton, so J's pointer also names the target expected for K. The cast to
    // a reference throws if the node is no joint.
    auto& joints = dynamic_cast<Qo::Fp::Joint&>(*model.nodes[3]);
    struct Bound {
        Qo::Animatable* target;
        int slot;
    };
    // index 2 without forwarding; both A; K first through the animatables, then as a joint
    // (slot 0 forwards to its skeleton at 4 × joint 2); J's slot 1 stays on the node
    const std::vector<Bound> expected = {
        {model.animatables[2], 7},  {model.nodes[1], 1}, {model.nodes[2], 1}, {joints.skeleton.get(), 8},
        {joints.skeleton.get(), 8}, {model.nodes[3], 1}, {model.nodes[3], 1},
    };
    ASSERT_EQ(instance.nodes.getCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(instance.nodes[int(i)].animatable, expected[i].target) << i;
        EXPECT_EQ(instance.nodes[int(i)].targetSlot, expected[i].slot) << i;
    }
    // The channel is shared with the animation, not copied. This has to be compared before the
    // animation is destroyed below.
    EXPECT_EQ(instance.nodes[0].channel.get(), animation->nodes[0].channel.get());
    EXPECT_EQ(old->getReferenceCount(), 1) << "the instance was emptied first";
    // the channels outlive the animation through the bindings
    animation.reset();
    AnimationIterator iterator;
    iterator.initialize(instance);
    iterator.setToAndApply(0.25f);
}

TEST_F(Binding, AWriterMadeModelPlaysAWriterMadeClip) {
    ModelWriter w;
    w.components = {skeletonCollectionRecord({{SkeletonJoint(), SkeletonJoint()}})};
    SkeletonJoint child;
    w.components = {skeletonCollectionRecord({{SkeletonJoint(), child}})};
    w.root = transformable("R", nullptr, {jointNode("J0", 0, 0, {jointNode("J1", 0, 1)})});
    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, w.build()));

    const float s = std::sqrt(0.5f);
    AnimationWriter clip;
    clip.length = 2;
    clip.speed = 1;
    // R: translation (0,0,0) to (4,0,0) and a quarter turn about z over two seconds
    clip.nodes.push_back(
        {0x200000, "R", 0,
         floatKeysRecord(translationRotation, {{0, 0, 0, 0, 0, 0, 0, 1}, {2, 4, 0, 0, 0, 0, s, s}})});
    // J1 (through its joint node to the skeleton): packed translation 2 along y at frame 0
    // and 6 at frame 4 (frame rate 2), no rotation
    PackedTrackData packed;
    packed.typeId = packedTranslationRotation;
    packed.frameRate = 2;
    // Packed translations are multiplied by the step: y is 4 × 0.5 = 2 and 12 × 0.5 = 6.
    packed.translationStep = {1, 0.5f, 1};
    packed.keys = {PackedKeyData::full(0, {0, 4, 0}, {0, 0, 0}),
                   PackedKeyData::full(4, {0, 12, 0}, {0, 0, 0})};
    clip.nodes.push_back({0x200000, "J1", 0, packedRecord(packed)});
    auto animation = loadAnimation(clip);

    AnimationInstance instance;
    model.createAnimationInstance(*animation, instance);
    // Both J1 bindings write the same translation. Values are set, not added up, so the result is
    // the same as with one.
    ASSERT_EQ(instance.nodes.getCount(), 3); // R; J1 by the animatables and again as a joint
    AnimationIterator iterator;
    iterator.initialize(instance);
    iterator.setToAndApply(1);
    iterator.forwardToAndApply(1.5f);

    // R at t = 1.5: translation 3, rotation the normalised lerp at f = 0.75
    const Qo::Quaternion_float raw =
        Qo::Quaternion_float(0, 0, 0, 1) * 0.25f + Qo::Quaternion_float(0, 0, s, s) * 0.75f;
    // The weights 0.25 and 0.75 come from 1.5 s on a track of 2 s. A lerp between two different
    // unit quaternions is shorter than 1, so it is divided by its length before it becomes a
    // matrix.
    const Qo::Quaternion_float q = raw * (1 / std::sqrt(raw.dot(raw)));
    Qo::Matrix_float r = Qo::Matrix_float::identity;
    q.setRotationTo(r);
    r.setTranslation(Qo::Point3_float(3, 0, 0));
    const Qo::Matrix_float& world = model.nodes[0]->currentWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(world.m[i], r.m[i], 1e-6f) << i;
    // J1 at key time 1.5 = frame 3: translation y = 0.5 × (0.25 × 4 + 0.75 × 12) = 5, under
    // J0 (identity) under R
    const Qo::Point3_float j1 = model.nodes[2]->currentWorldMatrix().getTranslation();
    // J0 adds nothing, so J1's position is its local translation (0, 5, 0) turned and moved by R.
    const Qo::Point3_float expected = r.transform(Qo::Point3_float(0, 5, 0));
    EXPECT_NEAR(j1.x, expected.x, 1e-5f);
    EXPECT_NEAR(j1.y, expected.y, 1e-5f);
    EXPECT_NEAR(j1.z, expected.z, 1e-5f);
}

} // namespace

} // namespace animation_playback_test
