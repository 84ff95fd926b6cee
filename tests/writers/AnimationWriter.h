#pragma once

// Test-only writer of animation files (.qoa): the header (kind, version with the speed only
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
                   tcbPoint = 0x3043, listBool = 0x3061;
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

// The record with its type id, as a channel reader reads it.
Bytes typedRecord(const ChannelRecord& record);

} // namespace qotest
