/*
 * Builds eight binary animation inputs, well-formed and malformed, and writes each as a numbered
 * seed file into the directory it is given. The inputs are described as plain data in
 * AnimationWriter objects, whose nodes take the channel records made by the record helpers, and
 * build turns each description into bytes. One writer holds the malformed cases and is reused, so
 * its clips and nodes are reset between builds to leave one fault per seed. The generator object
 * at the end ties the function to the name passed on the command line.
 */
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
    // The two clips meet at 1 and together cover the whole length of 3.
    all.clips = {{"idle", 0, 1}, {"run", 1, 3}};
    qotest::NoiseData noise;
    noise.fractal = 1;
    noise.roughness = 0.5f;
    // Small consecutive ids carry one record kind each, while 0x200000 and 0x300000 are the
    // category nodes. The last node has a default record, so a node without channel data is
    // covered too.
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
    // The record holds a single key but announces 0x7FFFFFFF of them.
    bad.nodes = {{0, {}, 0, qotest::keysRecord(linearFloat, {{0, 1}}, 0x7FFFFFFF)}};
    inputs.push_back(bad.build());
    // The nodes are cleared first, otherwise the false key count would still be in this seed
    // beside the 25-character clip name.
    bad.nodes = {};
    bad.clips = {{std::string(25, 'c'), 0, 1}};
    inputs.push_back(bad.build());
    bad.clips = {};
    bad.nodes = {{0, {}, 0, {0x3002, {}}}};
    inputs.push_back(bad.build());
    // every rotation, transform and packed kind
    AnimationWriter transforms;
    // This record is reused below as a child of the three-part, Euler and transform channels. The
    // three-part one leaves its middle child empty.
    const qotest::ChannelRecord angle = qotest::keysRecord(linearFloat, {{0, 0}, {1, 1}});
    // Each row is a time followed by four quaternion components of unit length: 0.6 squared plus
    // 0.8 squared is 1.
    const qotest::ChannelRecord rotation =
        qotest::floatKeysRecord(lerpQuaternion, {{0, 0, 0, 0, 1}, {1, 0, 0.6f, 0, 0.8f}});
    qotest::PackedTrackData packed;
    packed.flags = 3;
    packed.d0 = 3;
    qotest::PackedKeyData delta;
    delta.step = qotest::PackedKeyData::Step::preset1;
    // The axes differ on purpose of coverage: digits 1, 0 and 2 go with -2, 0 and 500, and the one
    // rotation component not marked as a delta has the large value 1000.
    delta.translationDigit = {1, 0, 2};
    delta.translationValue = {-2, 0, 500};
    delta.rotationDelta = {true, false, true};
    delta.rotationValue = {3, 1000, -4};
    delta.omitted = 1;
    delta.negateOmitted = true;
    delta.scaleDigit = {0, 1, 1};
    delta.scaleValue = {0, 4, -4};
    // Starts as a copy of the delta key, so only the step form and the repeated rotation differ.
    // The step of 300 would not fit in one byte.
    qotest::PackedKeyData repeat = delta;
    repeat.step = qotest::PackedKeyData::Step::word;
    repeat.stepValue = 300;
    repeat.repeatRotation = true;
    packed.keys = {qotest::PackedKeyData::full(0, {1, 2, 3}, {100, 200, 300}, {9, 9, 9}), delta, repeat};
    // Both copies share the three keys and differ from the original only in what is set below.
    qotest::PackedTrackData packedT = packed, packedS = packed;
    packedT.typeId = packedTranslationRotation;
    packedT.flags = 1;
    packedS.typeId = packedTranslationRotationScale;
    // Row lengths follow from the kind, with one float for the time: 1 + 12 = 13 for the matrix, 1
    // + 3 + 4 = 8 for translation and rotation, and 3 more, 11, with scale.
    transforms.nodes = {
        {0, {}, 0, qotest::floatKeysRecord(slerpQuaternion, {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}})},
        {1, {}, 0, rotation},
        {2, {}, 0, qotest::packedRecord(packed)},
        {3, {}, 0, qotest::nestedRecord(channel3, {angle, {}, angle})},
        {4, {}, 0, qotest::eulerRecord({angle, angle, angle}, 11)},
        {5, {}, 0, qotest::nestedRecord(transform, {rotation, angle})},
        {6, {}, 0, qotest::floatKeysRecord(matrix3x4, {std::vector<float>(13, 1)})},
        {7, {}, 0, qotest::floatKeysRecord(translationRotation, {{0, 1, 2, 3, 0, 0, 0, 1}})},
        {8, {}, 0, qotest::floatKeysRecord(translationRotationScale, {{0, 1, 2, 3, 0, 0, 0, 1, 1, 1, 1}})},
        {9, {}, 0, qotest::packedRecord(packedT)},
        {10, {}, 0, qotest::packedRecord(packedS)},
        {11,
         {},
         0,
         qotest::constTransformRecord(std::array<float, 3>{1, 2, 3}, std::array<float, 4>{0, 0, 0, 1},
                                      std::array<float, 3>{2, 2, 2})}};
    inputs.push_back(transforms.build());
    // malformed: an Euler order above 11, packed frames that do not increase
    bad.nodes = {{0, {}, 0, qotest::eulerRecord({angle, angle, angle}, 12)}};
    inputs.push_back(bad.build());
    // The transforms seed is already built, so changing the shared keys here affects only the last
    // input. A step of 0 keeps the second key on the first key's frame.
    packed.keys[1].step = qotest::PackedKeyData::Step::byte;
    packed.keys[1].stepValue = 0;
    bad.nodes = {{0, {}, 0, qotest::packedRecord(packed)}};
    inputs.push_back(bad.build());
    // Files are numbered in push order, seed0 to seed7, so an input inserted earlier renames those
    // after it.
    int index = 0;
    for (const Bytes& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input);
}

qotest::CorpusGenerator generator("animation_file", seeds);

} // namespace
