#pragma once

// Writer of animation files (.qoa): the header (kind, version with the speed only
// from version 7, flags, the information block with its two lengths), the clips (length
// byte, name, start, end) and the nodes (target, the short-string name of category targets,
// slot, channel type id and record), with an encoder per channel kind. Overrides make the
// malformed cases.

#include "writers/ModelWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qotest {

// Channel type ids.
namespace channel {
constexpr uint32_t linearFloat = 0x3003, bezierFloat = 0x3004, tcbFloat = 0x3005, constantFloat = 0x3006,
                   listFloat = 0x3007, noiseFloat = 0x3008, linearPoint = 0x3041, bezierPoint = 0x3042,
                   tcbPoint = 0x3043, listBool = 0x3061, slerpQuaternion = 0x3081, lerpQuaternion = 0x3082,
                   packedQuaternion = 0x3083, channel3 = 0x3200, euler = 0x3201, transform = 0x3220,
                   matrix3x4 = 0x3221, translationRotation = 0x3223, translationRotationScale = 0x3224,
                   packedTranslationRotation = 0x3225, packedTranslationRotationScale = 0x3226,
                   constTransform = 0x3227;
}

// A channel's typed record: its id, then its body (nothing for id 0).
struct ChannelRecord {
    uint32_t typeId = 0;
    Bytes body;
};

struct AnimationClip {
    std::string name;
    float start = 0;
    float end = 0;
    std::optional<uint8_t> lengthOverride; // stored instead of the name's length

    AnimationClip(std::string name_, float start_, float end_)
        : name(std::move(name_)), start(start_), end(end_) {}
};

struct AnimationNode {
    int32_t target = 0;
    // Written only for targets of 0x100000 or more (none: length 255).
    std::optional<std::string> name;
    int32_t targetSlot = 0;
    ChannelRecord channel;
};

class AnimationWriter {
public:
    uint8_t signature[4] = {'Q', 'O', 0x1A, 0xCD};
    uint32_t kind = 64;
    uint32_t version = 7;
    uint32_t reserved = 0;
    float length = 0;
    float speed = 1; // written from version 7 on
    uint32_t flags = 0;
    // With flag bit 1: four words, the n bytes, the m bytes, three words.
    uint32_t infoWords[4] = {1, 2, 3, 4};
    Bytes infoFirst, infoSecond;
    uint32_t infoTail[3] = {5, 6, 7};
    std::vector<AnimationClip> clips;
    std::vector<AnimationNode> nodes;
    std::optional<uint32_t> clipCountOverride, nodeCountOverride;

    Bytes build() const;
};

// Records of the curve kinds. count overrides the stored key count.
struct TimeValue {
    float time, value;
};
// Linear and list floats.
ChannelRecord keysRecord(uint32_t typeId, const std::vector<TimeValue>& keys,
                         std::optional<int32_t> count = std::nullopt);
struct SegmentKey {
    float t[4]; // t0..t3
    float c[4]; // c0..c3
};
ChannelRecord bezierRecord(const std::vector<SegmentKey>& segments,
                           std::optional<int32_t> count = std::nullopt);
// Three segments (x, y, z) per key.
ChannelRecord bezierPointRecord(const std::vector<std::array<SegmentKey, 3>>& keys);
struct TcbKeyData {
    float time;
    std::vector<float> value; // one float, or x, y, z
    float tension = 0, continuity = 0, bias = 0, easeIn = 0, easeOut = 0;

    TcbKeyData(float time_, std::vector<float> value_, float tension_ = 0, float continuity_ = 0,
               float bias_ = 0, float easeIn_ = 0, float easeOut_ = 0)
        : time(time_), value(std::move(value_)), tension(tension_), continuity(continuity_), bias(bias_),
          easeIn(easeIn_), easeOut(easeOut_) {}
};
// The float kind for one-float values, the point kind for three.
ChannelRecord tcbRecord(const std::vector<TcbKeyData>& keys);
ChannelRecord constantRecord(float value);
struct NoiseData {
    uint32_t seed = 0;
    float frequency = 1, strength = 1, center = 0, roughness = 0;
    float unused[4] = {9, 9, 9, 9};
    uint8_t fractal = 0;
};
ChannelRecord noiseRecord(const NoiseData& noise);
ChannelRecord linearPointRecord(const std::vector<std::array<float, 4>>& keys);
struct TimeFlag {
    float time;
    bool flag;
};
ChannelRecord flagListRecord(const std::vector<TimeFlag>& keys);

// Keyed records stored as runs of floats per key (0x3081, 0x3082: time, x, y, z, w; 0x3221:
// time and twelve floats; 0x3223: time, translation, rotation; 0x3224: and scale).
ChannelRecord floatKeysRecord(uint32_t typeId, const std::vector<std::vector<float>>& keys,
                              std::optional<int32_t> count = std::nullopt);
// Channel3 (three parts) and Transform (two parts); a part of type id 0 is missing.
ChannelRecord nestedRecord(uint32_t typeId, const std::vector<ChannelRecord>& parts);
ChannelRecord eulerRecord(const std::vector<ChannelRecord>& parts, uint32_t rotationOrder);
// The constant transform: the parts given are written and flagged (bits 0, 1, 2).
ChannelRecord constTransformRecord(std::optional<std::array<float, 3>> translation,
                                   std::optional<std::array<float, 4>> rotation,
                                   std::optional<std::array<float, 3>> scale);

// One key of a packed key stream, field by field as it is coded.
struct PackedKeyData {
    // The frame step: one of the two presets (no bytes), or a byte or 16-bit value.
    enum class Step { preset0, preset1, byte, word } step = Step::preset0;
    uint16_t stepValue = 0;
    // Translation and scale components: digit 0 repeats, 1 adds the signed byte `value`,
    // 2 gives the 16-bit `value`.
    std::array<int, 3> translationDigit{0, 0, 0}, translationValue{0, 0, 0};
    std::array<int, 3> scaleDigit{0, 0, 0}, scaleValue{0, 0, 0};
    // Rotation: the omitted component (0..3) and its sign; the three stored ones in index
    // order, each a signed-byte delta or a 16-bit value. repeatRotation (packed transform
    // kinds) writes no rotation code.
    bool repeatRotation = false;
    int omitted = 3;
    bool negateOmitted = false;
    std::array<bool, 3> rotationDelta{false, false, false};
    std::array<int, 3> rotationValue{0, 0, 0};

    // A key with full values: the step as a byte or 16-bit value (0: preset 0, which puts a
    // first key on frame 0), translation and scale given in full, the
    // rotation's x, y, z given in full and w rebuilt (negative when negateW).
    static PackedKeyData full(uint16_t step, std::array<int, 3> translation, std::array<int, 3> rotationXyz,
                              std::array<int, 3> scale = {0, 0, 0}, bool negateW = false);
};

struct PackedTrackData {
    uint32_t typeId = channel::packedQuaternion;
    float frameRate = 1;
    std::array<float, 3> translationOffset{0, 0, 0}, translationStep{1, 1, 1};
    std::array<float, 3> scaleOffset{0, 0, 0}, scaleStep{1, 1, 1};
    // 0x3083 and 0x3225: the flags word follows the count when present (bit 31 of the count
    // word); 0x3083 flag bit 0 a constant translation, bit 1 a constant scale; 0x3225 flag
    // bit 0 a constant scale.
    std::optional<uint32_t> flags;
    std::array<float, 3> constantTranslation{0, 0, 0}, constantScale{1, 1, 1};
    uint16_t d0 = 0, d1 = 0;
    std::vector<PackedKeyData> keys;
    std::optional<uint32_t> countOverride;
};
ChannelRecord packedRecord(const PackedTrackData& track);

// The record with its type id, as a channel reader reads it.
Bytes typedRecord(const ChannelRecord& record);

} // namespace qotest
