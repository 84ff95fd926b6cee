/*
 * Lays out an animation as the bytes of a binary file, field by field. The record functions each
 * turn one kind of key data into a ChannelRecord, a type id with its body; nodes hold such
 * records, and build() writes the header, the clips and then the nodes, putting each record out
 * through typedRecord(). Counts come from the data unless an override is given, and then only the
 * number changes: the data behind it is written as it is.
 */
#include "writers/AnimationWriter.h"

namespace qotest {

namespace {

// Starts a body with its key count, after which the caller appends the keys; a given count
// replaces n even when it is 0 or negative.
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
    if (version >= 7)
        putF32(out, speed);
    putU32(out, flags);
    // The flag value 2 announces this block, so it is written exactly when that bit is set. The
    // two infos each have their length in front.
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
        // One byte holds the length, so it matches the name only up to 255 characters: 300 would
        // be written as 44.
        out.push_back(clip.lengthOverride ? *clip.lengthOverride : uint8_t(clip.name.size()));
        out.insert(out.end(), clip.name.begin(), clip.name.end());
        putF32(out, clip.start);
        putF32(out, clip.end);
    }
    putU32(out, nodeCountOverride ? *nodeCountOverride : uint32_t(nodes.size()));
    for (const AnimationNode& node : nodes) {
        putS32(out, node.target);
        // Only targets from 0x100000 up carry a name; a lower or negative one goes straight on to
        // its slot.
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

// The count is of keys, not segments: two keys write 2 and then six segments, the three of each
// key together.
ChannelRecord bezierPointRecord(const std::vector<std::array<SegmentKey, 3>>& keys) {
    ChannelRecord record = withCount(channel::bezierPoint, keys.size(), std::nullopt);
    for (const auto& key : keys)
        for (const SegmentKey& segment : key)
            putSegment(record.body, segment);
    return record;
}

// The first key decides the type for the whole record, so the keys need the same number of values
// throughout; an empty list counts as float.
ChannelRecord tcbRecord(const std::vector<TcbKeyData>& keys) {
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

// Each key takes five bytes, a float and one byte for the flag, with no padding between keys.
ChannelRecord flagListRecord(const std::vector<TimeFlag>& keys) {
    ChannelRecord record = withCount(channel::listBool, keys.size(), std::nullopt);
    for (const TimeFlag& key : keys) {
        putF32(record.body, key.time);
        record.body.push_back(key.flag ? 1 : 0);
    }
    return record;
}

// Type 0 stands alone: its body is dropped, even when it holds something.
Bytes typedRecord(const ChannelRecord& record) {
    Bytes out;
    putU32(out, record.typeId);
    if (record.typeId != 0)
        putBytes(out, record.body);
    return out;
}

} // namespace qotest

namespace qotest {

ChannelRecord floatKeysRecord(uint32_t typeId, const std::vector<std::vector<float>>& keys,
                              std::optional<int32_t> count) {
    ChannelRecord record = withCount(typeId, keys.size(), count);
    for (const auto& key : keys)
        for (float f : key)
            putF32(record.body, f);
    return record;
}

// Parts stand one after another with their own type ids but no count, so nothing here records how
// many there are. A part of type 0 still takes up its id.
ChannelRecord nestedRecord(uint32_t typeId, const std::vector<ChannelRecord>& parts) {
    ChannelRecord record{typeId, {}};
    for (const ChannelRecord& part : parts)
        putBytes(record.body, typedRecord(part));
    return record;
}

ChannelRecord eulerRecord(const std::vector<ChannelRecord>& parts, uint32_t rotationOrder) {
    ChannelRecord record = nestedRecord(channel::euler, parts);
    putU32(record.body, rotationOrder);
    return record;
}

ChannelRecord constTransformRecord(std::optional<std::array<float, 3>> translation,
                                   std::optional<std::array<float, 4>> rotation,
                                   std::optional<std::array<float, 3>> scale) {
    ChannelRecord record{channel::constTransform, {}};
    // The mask says which parts follow: translation and scale without rotation give 1 + 4 = 5,
    // then three floats and three more.
    putU32(record.body, (translation ? 1u : 0u) | (rotation ? 2u : 0u) | (scale ? 4u : 0u));
    if (translation)
        for (float f : *translation)
            putF32(record.body, f);
    if (rotation)
        for (float f : *rotation)
            putF32(record.body, f);
    if (scale)
        for (float f : *scale)
            putF32(record.body, f);
    return record;
}

PackedKeyData PackedKeyData::full(uint16_t step, std::array<int, 3> translation,
                                  std::array<int, 3> rotationXyz, std::array<int, 3> scale, bool negateW) {
    PackedKeyData key;
    // The step takes the shortest of these forms: 0 needs no extra bytes, 1 to 255 one, anything
    // larger two.
    key.step = step == 0 ? Step::preset0 : step > 255 ? Step::word : Step::byte;
    key.stepValue = step;
    key.translationDigit = {2, 2, 2};
    key.translationValue = translation;
    key.scaleDigit = {2, 2, 2};
    key.scaleValue = scale;
    key.omitted = 3;
    key.negateOmitted = negateW;
    key.rotationValue = rotationXyz;
    return key;
}

namespace {

void putU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A digit is the width of its component in bytes: 0 writes nothing, 1 a signed byte (-128 to 127),
// 2 a 16-bit value, low byte first.
void putPackedDigits(Bytes& out, const std::array<int, 3>& digit, const std::array<int, 3>& value) {
    for (int c = 0; c < 3; ++c) {
        if (digit[c] == 1)
            out.push_back(uint8_t(int8_t(value[c])));
        else if (digit[c] == 2)
            putU16(out, uint16_t(value[c]));
    }
}

// Three digits of 0 to 2 as one base-3 number: {1, 0, 2} gives 1 + 0 + 18 = 19. The largest is 26,
// which fits in five bits and leaves 0x20 and the step bits free in the header.
int digitsOf(const std::array<int, 3>& digit) {
    return digit[0] + 3 * digit[1] + 9 * digit[2];
}

} // namespace

ChannelRecord packedRecord(const PackedTrackData& track) {
    const bool translated = track.typeId != channel::packedQuaternion;
    const bool scaled = track.typeId == channel::packedTranslationRotationScale;
    ChannelRecord record{track.typeId, {}};
    Bytes& out = record.body;
    putF32(out, track.frameRate);
    if (translated) {
        for (const auto& v : {track.translationOffset, track.translationStep})
            for (float f : v)
                putF32(out, f);
    }
    if (scaled) {
        for (const auto& v : {track.scaleOffset, track.scaleStep})
            for (float f : v)
                putF32(out, f);
    }
    const uint32_t count = track.countOverride ? *track.countOverride : uint32_t(track.keys.size());
    // A track with scale keys writes the plain count and leaves flags aside. In the others, the
    // top bit of the count announces the flags word, so a real count must stay below 0x80000000.
    if (scaled) {
        putU32(out, count);
    } else if (track.flags) {
        putU32(out, count | 0x80000000u);
        putU32(out, *track.flags);
        // The flags shift with the type: without translation keys, 1 adds a constant translation
        // and 2 a constant scale; with them, 1 is the scale.
        if (!translated && (*track.flags & 1u))
            for (float f : track.constantTranslation)
                putF32(out, f);
        if ((!translated && (*track.flags & 2u)) || (translated && (*track.flags & 1u)))
            for (float f : track.constantScale)
                putF32(out, f);
    } else {
        putU32(out, count);
    }
    putU16(out, track.d0);
    putU16(out, track.d1);
    for (const PackedKeyData& key : track.keys) {
        unsigned h = 0;
        switch (key.step) {
        case PackedKeyData::Step::preset0:
            break;
        case PackedKeyData::Step::preset1:
            h |= 0x80;
            break;
        case PackedKeyData::Step::byte:
            h |= 0x40;
            break;
        case PackedKeyData::Step::word:
            h |= 0xC0;
            break;
        }
        // The low two bits hold omitted, 4 is its negation, and 8, 16 and 32 mark the rotation
        // values stored as single bytes: omitted 3, negated, with the second value short, gives 3
        // + 4 + 16 = 23.
        unsigned r = unsigned(key.omitted) | (key.negateOmitted ? 4u : 0u);
        for (int i = 0; i < 3; ++i)
            if (key.rotationDelta[i])
                r |= 8u << i;
        // With translation the header's low five bits hold the digits, so r gets a byte of its own
        // after the translation values, and 0x20 marks that it is left out. Without translation r
        // fits in the header under the step bits.
        if (translated) {
            h |= unsigned(digitsOf(key.translationDigit));
            if (key.repeatRotation)
                h |= 0x20;
        } else {
            h |= r;
        }
        out.push_back(uint8_t(h));
        if (key.step == PackedKeyData::Step::byte)
            out.push_back(uint8_t(key.stepValue));
        else if (key.step == PackedKeyData::Step::word)
            putU16(out, key.stepValue);
        if (translated)
            putPackedDigits(out, key.translationDigit, key.translationValue);
        if (translated && !key.repeatRotation)
            out.push_back(uint8_t(r));
        // A repeated rotation writes neither r nor values; a track without translation has no mark
        // for it and writes the rotation in each key.
        if (!translated || !key.repeatRotation) {
            for (int i = 0; i < 3; ++i) {
                if (key.rotationDelta[i])
                    out.push_back(uint8_t(int8_t(key.rotationValue[i])));
                else
                    putU16(out, uint16_t(key.rotationValue[i]));
            }
        }
        if (scaled) {
            out.push_back(uint8_t(digitsOf(key.scaleDigit)));
            putPackedDigits(out, key.scaleDigit, key.scaleValue);
        }
    }
    return record;
}

} // namespace qotest
