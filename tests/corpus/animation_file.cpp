#include "corpus/Corpus.h"
#include "writers/AnimationWriter.h"

#include <string>
#include <vector>

namespace {

using qotest::AnimationWriter;
using qotest::Bytes;
using namespace qotest::channel;

void seeds(const std::string& directory) {
    const qotest::SegmentKey rise = {{0, 1, 0, 0}, {0, 1, 2, 3}};
    const qotest::SegmentKey hold = {{1, 2, 0, 0}, {6, 0, 0, 0}};
    std::vector<Bytes> inputs;
    // every curve kind, with clips, category nodes and an information block
    AnimationWriter all;
    all.flags = 3;
    all.length = 3;
    all.speed = 30;
    all.infoFirst = {1, 2, 3};
    all.clips = {{"idle", 0, 1}, {"run", 1, 3}};
    qotest::NoiseData noise;
    noise.fractal = 1;
    noise.roughness = 0.5f;
    all.nodes = {
        {0, {}, 0, qotest::keysRecord(linearFloat, {{0, 1}, {1, 2}, {1, 3}, {2, 0}})},
        {0x200000, "flipper", 1, qotest::keysRecord(listFloat, {{0, 1}, {2, 5}})},
        {1, {}, 2, qotest::bezierRecord({rise, hold})},
        {2, {}, 3, qotest::tcbRecord({{0, {1}, 0.2f, 0.1f, 0, 0, 0.7f}, {1, {2}, 0, 0, 0, 0.5f}, {2, {0}}})},
        {3, {}, 4, qotest::constantRecord(1)},
        {4, {}, 5, qotest::noiseRecord(noise)},
        {5, {}, 6, qotest::linearPointRecord({{0, 1, 2, 3}, {1, 4, 5, 6}})},
        {6, {}, 7, qotest::bezierPointRecord({{rise, rise, hold}})},
        {7, {}, 8, qotest::tcbRecord({{0, {1, 2, 3}}, {2, {3, 2, 1}}})},
        {8, {}, 9, qotest::flagListRecord({{0, true}, {1, false}})},
        {0x300000, std::nullopt, 10, {}}};
    inputs.push_back(all.build());
    // an old version without speed, empty
    AnimationWriter old;
    old.version = 6;
    old.flags = 1;
    inputs.push_back(old.build());
    // malformed: a count beyond the data, a clip name too long, an unknown channel
    AnimationWriter bad;
    bad.nodes = {{0, {}, 0, qotest::keysRecord(linearFloat, {{0, 1}}, 0x7FFFFFFF)}};
    inputs.push_back(bad.build());
    bad.nodes = {};
    bad.clips = {{std::string(25, 'c'), 0, 1}};
    inputs.push_back(bad.build());
    bad.clips = {};
    bad.nodes = {{0, {}, 0, {0x3002, {}}}};
    inputs.push_back(bad.build());
    int index = 0;
    for (const Bytes& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input);
}

qotest::CorpusGenerator generator("animation_file", seeds);

} // namespace
