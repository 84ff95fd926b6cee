// Animation channels: 1,000 linear channels of 100 keys each, played forward frame by frame
// (each channel steps on from its cached key) against searching every channel from scratch
// at every frame.

#include "Qo/Animation.h"
#include "Qo/AnimationCurves.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"
#include "writers/AnimationWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int channelCount = 1000;
constexpr int keyCount = 100;
constexpr float frameTime = 1.0f / 60;

// One animation holding the channels; keys one unit apart with a per-channel offset.
Qo::Fp::Animation& animation() {
    static Qo::Fp::Animation loaded;
    if (loaded.nodes.getCount() == 0) {
        Qo::TypeInfo::update();
        qotest::AnimationWriter w;
        for (int c = 0; c < channelCount; ++c) {
            std::vector<qotest::TimeValue> keys;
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
    return static_cast<const Qo::AnimationChannel_float_Linear_float&>(*animation().nodes[i].channel);
}

void PlayForwardStep(benchmark::State& state) {
    animation();
    std::vector<int> cache(channelCount, -1);
    float t = 0;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < channelCount; ++i) {
            const auto& c = channel(i);
            cache[size_t(i)] = Qo::KeySearch::forward(&c.keys[0], keyCount, cache[size_t(i)], t);
            sum += c.valueFrom(cache[size_t(i)], t);
        }
        benchmark::DoNotOptimize(sum);
        t += frameTime;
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

} // namespace
