/*
 * Turns the fields of an AnimationWriter into the bytes of an animation file, and curve keys into
 * the channel records its nodes carry. A record function fills a body under a type id, the caller
 * puts the result in a node's channel, and build() appends it through typedRecord. Nothing is
 * checked on the way: counts, lengths and flags that disagree with the data go out as given, which
 * is how malformed input is made.
 */
#include "writers/AnimationWriter.h"

namespace qotest {

namespace {

// The signed count opens the body and the caller appends its keys after it. An override changes
// this number alone: three keys with a count of -1 store -1, then all three keys.
ChannelRecord withCount(uint32_t typeId, size_t n, std::optional<int32_t> count) {
    ChannelRecord record{typeId, {}};
    putS32(record.body, count ? *count : int32_t(n));
    return record;
}

void putSegment(Bytes& out, const SegmentKey& segment) {
    for (float t : segment.t)
        putF32(out, t);
    for (float c : segment.c)
        putF32(out, c);
}

} // namespace

Bytes AnimationWriter::build() const {
    Bytes out(signature, signature + 4);
    putU32(out, kind);
    putU32(out, version);
    putU32(out, reserved);
    putF32(out, length);
    // A version 6 file has its flags straight after the length, so everything behind them sits one
    // float earlier.
    if (version >= 7)
        putF32(out, speed);
    putU32(out, flags);
    // The bit alone decides: with flags 1 the information block is left out even when its fields
    // are filled, with flags 3 it is written.
    if (flags & 2u) {
        for (uint32_t word : infoWords)
            putU32(out, word);
        putU32(out, uint32_t(infoFirst.size()));
        putBytes(out, infoFirst);
        putU32(out, uint32_t(infoSecond.size()));
        putBytes(out, infoSecond);
        for (uint32_t word : infoTail)
            putU32(out, word);
    }
    putU32(out, clipCountOverride ? *clipCountOverride : uint32_t(clips.size()));
    for (const AnimationClip& clip : clips) {
        // The cast keeps the low eight bits: a 300-character name stores 44, yet all 300
        // characters follow.
        out.push_back(clip.lengthOverride ? *clip.lengthOverride : uint8_t(clip.name.size()));
        out.insert(out.end(), clip.name.begin(), clip.name.end());
        putF32(out, clip.start);
        putF32(out, clip.end);
    }
    putU32(out, nodeCountOverride ? *nodeCountOverride : uint32_t(nodes.size()));
    for (const AnimationNode& node : nodes) {
        putS32(out, node.target);
        // The comparison is signed, so a negative target gets no name, even if one is set.
        if (node.target >= 0x100000)
            putShortString(out, node.name);
        putS32(out, node.targetSlot);
        putBytes(out, typedRecord(node.channel));
    }
    return out;
}

ChannelRecord keysRecord(uint32_t typeId, const std::vector<TimeValue>& keys, std::optional<int32_t> count) {
    ChannelRecord record = withCount(typeId, keys.size(), count);
    for (const TimeValue& key : keys) {
        putF32(record.body, key.time);
        putF32(record.body, key.value);
    }
    return record;
}

ChannelRecord bezierRecord(const std::vector<SegmentKey>& segments, std::optional<int32_t> count) {
    ChannelRecord record = withCount(channel::bezierFloat, segments.size(), count);
    for (const SegmentKey& segment : segments)
        putSegment(record.body, segment);
    return record;
}

// The count is of keys, not segments: two keys store 2, then six segments.
ChannelRecord bezierPointRecord(const std::vector<std::array<SegmentKey, 3>>& keys) {
    ChannelRecord record = withCount(channel::bezierPoint, keys.size(), std::nullopt);
    for (const auto& key : keys)
        for (const SegmentKey& segment : key)
            putSegment(record.body, segment);
    return record;
}

ChannelRecord tcbRecord(const std::vector<TcbKeyData>& keys) {
    // The first key picks the kind for the whole record; later keys write however many values they
    // hold. No keys give an empty float record.
    const bool point = !keys.empty() && keys[0].value.size() == 3;
    ChannelRecord record =
        withCount(point ? channel::tcbPoint : channel::tcbFloat, keys.size(), std::nullopt);
    for (const TcbKeyData& key : keys) {
        putF32(record.body, key.time);
        for (float v : key.value)
            putF32(record.body, v);
        for (float f : {key.tension, key.continuity, key.bias, key.easeIn, key.easeOut})
            putF32(record.body, f);
    }
    return record;
}

ChannelRecord constantRecord(float value) {
    ChannelRecord record{channel::constantFloat, {}};
    putF32(record.body, value);
    return record;
}

ChannelRecord noiseRecord(const NoiseData& noise) {
    ChannelRecord record{channel::noiseFloat, {}};
    putU32(record.body, noise.seed);
    for (float f : {noise.frequency, noise.strength, noise.center, noise.roughness})
        putF32(record.body, f);
    for (float f : noise.unused)
        putF32(record.body, f);
    record.body.push_back(noise.fractal);
    return record;
}

ChannelRecord linearPointRecord(const std::vector<std::array<float, 4>>& keys) {
    ChannelRecord record = withCount(channel::linearPoint, keys.size(), std::nullopt);
    for (const auto& key : keys)
        for (float f : key)
            putF32(record.body, f);
    return record;
}

ChannelRecord flagListRecord(const std::vector<TimeFlag>& keys) {
    ChannelRecord record = withCount(channel::listBool, keys.size(), std::nullopt);
    for (const TimeFlag& key : keys) {
        putF32(record.body, key.time);
        record.body.push_back(key.flag ? 1 : 0);
    }
    return record;
}

Bytes typedRecord(const ChannelRecord& record) {
    Bytes out;
    putU32(out, record.typeId);
    // A body filled under id 0 is dropped.
    if (record.typeId != 0)
        putBytes(out, record.body);
    return out;
}

} // namespace qotest
