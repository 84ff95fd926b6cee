// One table frame of 200 lamps under 50 flashing controllers (each controller over 20 lamps,
// priorities overlapping so owners change), and a player cross-fading between two clips on a
// 50-node model, one frame per iteration.

#include "Qo/Animation.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/TypeRegistry.h"
#include "Table/AnimationPlayer.h"
#include "Table/Lights.h"
#include "writers/AnimationWriter.h"
#include "writers/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The simulated step, the same for each iteration however long the iteration really takes.
constexpr float frameTime = 1.0f / 60;

// Controllers run before lamps in each frame, so a lamp's step follows what the controllers have
// just asked for. The lamps are declared first and so outlive the controllers that were given
// their addresses.
void lampFrame(benchmark::State& state) {
    std::vector<std::unique_ptr<Light1>> lamps(200);
    for (auto& lamp : lamps) {
        lamp = std::make_unique<Light1>();
        lamp->riseRate = 8;
        lamp->fallRate = 4;
    }
    std::vector<std::unique_ptr<SimpleLightController>> controllers(50);
    for (int c = 0; c < 50; ++c) {
        controllers[c] = std::make_unique<SimpleLightController>();
        for (int i = 0; i < 20; ++i)
            controllers[c]->lights.add(lamps[(c * 4 + i) % 200].get());
        // Windows of 20 lamps start 4 apart and wrap at 200, so each lamp has five controllers,
        // and these have five different priorities. Lamp 0 has controllers 0 and 46 to 49, with
        // priorities 0 and 1 to 4.
        controllers[c]->priority = c % 5;
        controllers[c]->initialize();
        controllers[c]->setRunningLight_idx(0.1f + 0.01f * float(c), 0.2f, -1, true, 0.05f, false);
    }
    for (auto _ : state) {
        for (auto& c : controllers)
            c->process(frameTime);
        for (auto& lamp : lamps)
            lamp->process(frameTime);
    }
}
BENCHMARK(lampFrame);

// The 49 animated nodes and the root make the 50. Tracks and nodes share their names, and each
// track moves its node steadily over four seconds, so both clips hold real motion.
void crossFadingPlayer(benchmark::State& state) {
    Qo::TypeInfo::update();
    qotest::ModelWriter mw;
    std::vector<qotest::ModelNode> nodes;
    qotest::AnimationWriter aw;
    aw.length = 4;
    aw.clips = {{"a", 0, 2}, {"b", 2, 4}};
    for (int i = 0; i < 49; ++i) {
        const std::string name = "n" + std::to_string(i);
        nodes.push_back(qotest::transformable(name));
        aw.nodes.push_back(
            {0x200000, name, 0,
             qotest::floatKeysRecord(qotest::channel::translationRotation,
                                     {{0, 0, 0, 0, 0, 0, 0, 1}, {4, float(i), 1, 0, 0, 0, 0, 1}})});
    }
    mw.root = qotest::transformable("root", nullptr, nodes);
    Qo::Fp::Model model;
    // The bytes need a variable of their own, since the stream is handed only a pointer and a
    // length.
    const qotest::Bytes modelBytes = mw.build();
    Qo::MemoryInputStream modelStream(modelBytes.data(), int(modelBytes.size()));
    model.loadWithHeader(Qo::PureString("m.qom"), modelStream, nullptr, nullptr);
    Qo::Fp::Animation animation;
    const qotest::Bytes animationBytes = aw.build();
    Qo::MemoryInputStream animationStream(animationBytes.data(), int(animationBytes.size()));
    animation.loadableLoad(Qo::PureString("a.qoa"), animationStream, nullptr);
    AnimationPlayer player(animation);
    player.initialize(model);
    int clip = 0;
    for (auto _ : state) {
        // A new half-second fade starts as soon as the last one is complete, about every 30
        // frames, so the loop measures blending rather than plain playback. The index flips before
        // use: the first call asks for clip 1.
        if (!player.playing || player.blend >= 1) {
            clip ^= 1;
            player.playClip(clip, 0.5f);
        }
        player.process(frameTime);
    }
}
BENCHMARK(crossFadingPlayer);

} // namespace
