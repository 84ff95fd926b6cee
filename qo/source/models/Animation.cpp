/*
 * Reads an animation from a stream: timing and flags, then named clips, then nodes that each pair
 * a target index and slot with a channel. loadableLoad checks the signature and file kind and
 * passes on to load, which reads the rest strictly in data order, clips before nodes, since each
 * step continues where the last one stopped. A failure empties both arrays, but length, speed and
 * playMode may keep values already read.
 */
#include "Qo/Animation.h"

#include "Qo/AnimationChannel.h"
#include "Qo/InputStream.h"

#include <cstring>

namespace Qo::Fp {

Animation::~Animation() {
    destroy();
}

void Animation::destroy() {
    name.clear();
    clear();
}

void Animation::clear() {
    nodes.destroy();
    clips.destroy();
}

bool Animation::loadableLoad(const PureString&, InputStream& stream, LoadEvents* events) {
    uint8_t header[4];
    stream.fread(header, 4);
    const uint32_t kind = stream.fread_u32();
    if (stream.hasFailed() || std::memcmp(header, signature, 4) != 0 || kind != fileKind) {
        clear();
        return false;
    }
    return load(stream, events);
}

bool Animation::load(InputStream& stream, LoadEvents*) {
    clear();
    const uint32_t version = stream.fread_u32();
    stream.fread_u32(); // reserved
    length = stream.fread_float();
    // Data older than version 7 has no speed field; reading one there would shift what follows by
    // four bytes.
    speed = version >= 7 ? stream.fread_float() : 1.0f;
    const uint32_t flags = stream.fread_u32();
    playMode = (flags & 1u) ? 1 : 0;
    if ((flags & 2u) && !stream.hasFailed()) {
        // an information block nothing uses
        stream.fskip(16);
        // Each block is a u32 byte count followed by that many bytes.
        for (int block = 0; block < 2 && !stream.hasFailed(); ++block)
            stream.fskip(stream.fread_u32());
        stream.fskip(12);
    }
    if (stream.hasFailed() || !readClips(stream) || !readNodes(stream)) {
        clear();
        return false;
    }
    return true;
}

bool Animation::readClips(InputStream& stream) {
    const uint32_t count = stream.fread_u32();
    // a clip holds at least its length byte, start and end
    if (stream.hasFailed() || !stream.holdsItems(count, 9))
        return false;
    clips.resize(int(count));
    for (Clip& clip : clips) {
        clip.nameLength = stream.fread_u8();
        // The length byte can say up to 255, so it is checked before the bytes go into the
        // fixed-size name.
        if (clip.nameLength > clipNameCapacity) {
            stream.reportCorrupt();
            return false;
        }
        stream.fread(clip.name, clip.nameLength);
        clip.start = stream.fread_float();
        clip.end = stream.fread_float();
        if (stream.hasFailed())
            return false;
    }
    return true;
}

bool Animation::readNodes(InputStream& stream) {
    const uint32_t count = stream.fread_u32();
    // a node holds at least its target, slot and channel id
    if (stream.hasFailed() || !stream.holdsItems(count, 12))
        return false;
    nodes.resize(int(count));
    for (Node& node : nodes) {
        node.target = stream.fread_s32();
        if (node.target < 0) {
            stream.reportCorrupt(); // would index outside every model's table
            return false;
        }
        // Targets below this have no name in the data, so reading one would eat the slot that
        // follows.
        if (node.target >= categoryTargets)
            stream.fread_1ln(node.name);
        node.targetSlot = stream.fread_s32();
        if (stream.hasFailed())
            return false;
        node.channel = AnimationChannel_float::create(stream);
        if (stream.hasFailed())
            return false;
    }
    return true;
}

// Names are compared by length and bytes, so case matters; with duplicates the first clip wins,
// and -1 means no match.
int Animation::findClipIndexByName(const PureString& clipName) const {
    for (int i = 0; i < clips.getCount(); ++i) {
        const Clip& clip = clips[i];
        if (clip.nameLength == clipName.getLength() &&
            (clip.nameLength == 0 ||
             std::memcmp(clip.name, clipName.getText(), size_t(clip.nameLength)) == 0))
            return i;
    }
    return -1;
}

} // namespace Qo::Fp
