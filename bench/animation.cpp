// Animation channels: 1,000 linear channels of 100 keys each, played forward frame by frame
// (each channel steps on from its cached key) against searching every channel from scratch
// at every frame; and a 77-joint packed skeletal clip played forward through an iterator,
// one frame per iteration.

#include "Qo/Animation.h"
#include "Qo/Animatable.h"
#include "Qo/AnimationCurves.h"
#include "Qo/AnimationInstance.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"
#include "writers/AnimationWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Three benchmarks that differ in how a key is found. The first two read the same lazily built
// animation through channel() and move the same clock by frameTime, so their items per second
// compare directly; one passes each channel's last key index back into the search, the other gives
// only the time. The third builds a packed clip of its own and lets an iterator push its channels
// into one sink. Writing and loading the data happens before the timed loops.
constexpr int channelCount = 1000;
constexpr int keyCount = 100;
constexpr float frameTime = 1.0f / 60;

// One animation holding the channels; keys one unit apart with a per-channel offset.
Qo::Fp::Animation& animation() {
    // Built by the first call and kept for the whole process; later calls find the nodes and
    // return at once.
    static Qo::Fp::Animation loaded;
    if (loaded.nodes.getCount() == 0) {
        Qo::TypeInfo::update();
        qotest::AnimationWriter w;
        for (int c = 0; c < channelCount; ++c) {
            std::vector<qotest::TimeValue> keys;
            // Channel 8, for example, gets its first key at 0.1 with value 8 and its second at 1.1
            // with value 39 % 17 = 5.
            for (int k = 0; k < keyCount; ++k)
                keys.push_back({float(k) + float(c % 7) * 0.1f, float((k * 31 + c) % 17)});
            w.nodes.push_back({c, {}, 0, qotest::keysRecord(qotest::channel::linearFloat, keys)});
        }
        const qotest::Bytes bytes = w.build();
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        loaded.loadableLoad("bench.qoa", stream, nullptr);
    }
    return loaded;
}

const Qo::AnimationChannel_float_Linear_float& channel(int i) {
    // The unchecked cast holds because every node above is written as linearFloat.
    return static_cast<const Qo::AnimationChannel_float_Linear_float&>(*animation().nodes[i].channel);
}

void PlayForwardStep(benchmark::State& state) {
    // Called for its side effect, so that building the animation is not timed.
    animation();
    // One index per channel, with -1 while no key has been found yet.
    std::vector<int> cache(channelCount, -1);
    float t = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < channelCount; ++i) {
            const auto& c = channel(i);
            // Every channel has exactly keyCount keys, so the constant can stand for the channel's
            // own count.
            cache[size_t(i)] = Qo::KeySearch::forward(&c.keys[0], keyCount, cache[size_t(i)], t);
            sum += c.valueFrom(cache[size_t(i)], t);
        }
        benchmark::DoNotOptimize(sum);
        t += frameTime;
        // A pass takes about 6,000 iterations. The cached indices must go back together with the
        // time, since the forward search steps on from them and would otherwise start at keys
        // beyond the new time.
        if (t > keyCount) {
            t = 0;
            std::fill(cache.begin(), cache.end(), -1);
        }
    }
    state.SetItemsProcessed(state.iterations() * channelCount);
}
BENCHMARK(PlayForwardStep);

void PlayFromScratchSearch(benchmark::State& state) {
    animation();
    float t = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < channelCount; ++i) {
            const auto& c = channel(i);
            sum += c.value(t);
        }
        benchmark::DoNotOptimize(sum);
        t += frameTime;
        if (t > keyCount)
            t = 0;
    }
    state.SetItemsProcessed(state.iterations() * channelCount);
}
BENCHMARK(PlayFromScratchSearch);

// A target that takes matrices and keeps the last one, as a skeleton's joint would.
class JointSink : public Qo::Animatable {
public:
    Qo::Matrix_float last = Qo::Matrix_float::identity;
    uint32_t animatableCategory() const override { return 0xFFFFFFFFu; }
    const Qo::IString* animatableName() const override { return nullptr; }
    // The slot is ignored: all joints write to the same matrix, so it holds whichever was applied
    // last.
    void animatableSet(int, const Qo::Matrix_float& m) override { last = m; }
};

constexpr int jointCount = 77;
constexpr int packedKeyCount = 300; // ten seconds at 30 frames per second

void PlayPackedSkeletalClip(benchmark::State& state) {
    Qo::TypeInfo::update();
    qotest::AnimationWriter w;
    // Length counts keys, and 300 of them at speed 30 make the ten seconds.
    w.length = float(packedKeyCount);
    w.speed = 30;
    for (int j = 0; j < jointCount; ++j) {
        qotest::PackedTrackData track;
        track.typeId = qotest::channel::packedTranslationRotation;
        track.translationStep = {0.001f, 0.001f, 0.001f};
        for (int k = 0; k < packedKeyCount; ++k) {
            qotest::PackedKeyData key;
            key.step = qotest::PackedKeyData::Step::preset0; // one frame per key
            key.translationDigit = {1, 0, 1};
            key.translationValue = {(k + j) % 5 - 2, 0, 1};
            key.rotationDelta = {true, true, true};
            // Small differences that vary by key and joint: key 1 of joint 0 gets 3, -1 and 2.
            key.rotationValue = {(k * 7 + j) % 9 - 4, (k + j) % 5 - 2, 3 - (k + 2 * j) % 7};
            key.omitted = 3;
            // The first key has no earlier one to differ from, so it carries full values; joint 2
            // starts at 1026, 2000, 3000.
            if (k == 0) {
                key.rotationDelta = {false, false, false};
                key.rotationValue = {1000 + 13 * j, 2000, 3000};
            }
            track.keys.push_back(key);
        }
        w.nodes.push_back({j, {}, 4 * j, qotest::packedRecord(track)});
    }
    const qotest::Bytes bytes = w.build();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    Qo::Fp::Animation clip;
    // A partly loaded clip would give a flattering time, so the node count is checked too.
    if (!clip.loadableLoad("skeletal.qoa", stream, nullptr) || clip.nodes.getCount() != jointCount) {
        state.SkipWithError("the clip did not load");
        return;
    }
    JointSink joint;
    Qo::Fp::AnimationInstance instance;
    instance.length = clip.length;
    instance.speed = clip.speed;
    instance.playMode = 1;
    for (const Qo::Fp::Animation::Node& node : clip.nodes)
        instance.add(joint, node.targetSlot, *node.channel);
    Qo::Fp::AnimationIterator iterator;
    iterator.initialize(instance);
    // The starting pose is applied untimed; the loop then only moves forward, and t is not wrapped
    // as in the other two.
    iterator.setToAndApply(0);
    float t = 0;
    for (auto _ : state) {
        t += frameTime;
        iterator.forwardToAndApply(t);
        benchmark::DoNotOptimize(joint.last.m[12]);
    }
    state.SetItemsProcessed(state.iterations() * jointCount);
}
BENCHMARK(PlayPackedSkeletalClip);

} // namespace
