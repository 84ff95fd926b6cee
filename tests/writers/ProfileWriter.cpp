/*
 * Builds user-profile bytes in memory by appending to byte vectors, low byte first throughout.
 * Field values pass through the small integer writers into section data, which is wrapped into
 * records, joined into a payload and finally put behind a length and checksum. ProfileImageBuilder
 * keeps the data of each settings section and wraps it only when the records are asked for, so
 * edits made before that call are seen. Lengths and counts given by the caller change only the
 * stored number; the bytes that follow are still written in full.
 */
#include "writers/ProfileWriter.h"

#include <cstring>

namespace qotest {

// Shares its index with versions and m_data, so the three must be reordered together. Slots 0 and
// 1 must stay the tables and the flags, because records() builds those two separately.
const uint16_t ProfileImageBuilder::ids[10] = {0, 2, 3, 4, 5, 7, 8, 16, 12, 17};
// From index 2 on, each entry must match the version whose fields the stored data has. The
// constructor uses the default of each data() call, so raising such a default means raising the
// entry here too.
const uint16_t ProfileImageBuilder::versions[10] = {3, 0, 1, 1, 1, 1, 5, 7, 4, 6};

uint32_t profileCrc32(const uint8_t* bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // With n = 0 the loop never runs and the result is 0.
    return ~crc;
}

void putProfileU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putProfileU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putProfileU64(Bytes& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

Bytes profileRecord(uint16_t id, uint16_t version, const Bytes& data, int64_t size) {
    Bytes out;
    putProfileU16(out, id);
    // The size counts the version's two bytes but not the id or the size field: 12 data bytes give
    // 14, in a record of 20 bytes. Only -1 asks for the real size; to store the bits of -1, pass
    // 0xFFFFFFFF, which the cast keeps.
    putProfileU32(out, uint32_t(size == -1 ? int64_t(data.size()) + 2 : size));
    putProfileU16(out, version);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes profileRawRecord(uint16_t id, const Bytes& body, int64_t size) {
    Bytes out;
    putProfileU16(out, id);
    putProfileU32(out, uint32_t(size == -1 ? int64_t(body.size()) : size));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes profileFlagsRecord(uint32_t word, int64_t size) {
    Bytes body;
    putProfileU32(body, word);
    return profileRawRecord(2, body, size);
}

Bytes profileNodeRecord(const ProfileNode& node, int version) {
    Bytes out;
    putProfileU64(out, uint64_t(node.best));
    putProfileU16(out, uint16_t(node.flags));
    if (version >= 2)
        out.push_back(node.skins);
    // An overridden length leaves the state bytes below as they are, so the record then disagrees
    // with itself on purpose.
    putProfileU32(out, uint32_t(node.stateLength == -1 ? int64_t(node.state.size()) : node.stateLength));
    out.insert(out.end(), node.state.begin(), node.state.end());
    out.push_back(uint8_t(node.count == -1 ? int(node.scores.size()) : node.count));
    for (const ProfileHighScore& entry : node.scores) {
        putProfileU64(out, uint64_t(entry.score));
        // Three units are written whatever the name's length, so an entry takes 14 bytes: 8 for
        // the score and 6 for the name.
        for (size_t c = 0; c < 3; ++c)
            putProfileU16(out, c < entry.name.size() ? uint16_t(entry.name[c]) : 0);
    }
    return out;
}

Bytes profileTablesData(const std::vector<ProfileNode>& nodes, int version) {
    // Nodes past this count are dropped. A default node takes 16 bytes in version 3, so an empty
    // list gives 128 * 16 = 2048 bytes.
    const size_t count = version >= 3 ? 128 : 64;
    Bytes out;
    for (size_t i = 0; i < count; ++i) {
        const Bytes node = profileNodeRecord(i < nodes.size() ? nodes[i] : ProfileNode(), version);
        out.insert(out.end(), node.begin(), node.end());
    }
    return out;
}

Bytes profileTablesRecord(const std::vector<ProfileNode>& nodes, int version, int64_t size) {
    return profileRecord(0, uint16_t(version), profileTablesData(nodes, version), size);
}

namespace {

void putF32(Bytes& out, float v) {
    uint32_t bits;
    // Copies the bit pattern, since a cast would convert the value: 0.5f becomes 0x3F000000,
    // stored as 00 00 00 3F.
    std::memcpy(&bits, &v, 4);
    putProfileU32(out, bits);
}

} // namespace

Bytes ProfileArcadeFX::data() const {
    Bytes out{ballTrail, notices};
    putProfileU32(out, uint32_t(popups));
    putProfileU32(out, uint32_t(majorThreshold));
    return out;
}

Bytes ProfileVolumes::data() const {
    Bytes out;
    putF32(out, sfx);
    putF32(out, physical);
    putF32(out, music);
    return out;
}

Bytes Profile3D::data() const {
    // The braces make a vector holding flag as its one byte; parentheses would take flag as the
    // size.
    Bytes out{flag};
    putF32(out, depth);
    return out;
}

Bytes ProfileHud::data() const {
    Bytes out{safeX, safeY};
    putProfileU16(out, uint16_t(layout));
    return out;
}

Bytes ProfileControl::data(int version) const {
    Bytes out(modes, modes + 8);
    putF32(out, nudgeSensitivity);
    out.push_back(vibration);
    out.push_back(touchNudgeFlags);
    // Later versions only append, so the data of an older version is a prefix of the newer: 14
    // bytes in version 2, 19 in 3, 23 in 4 and 24 in 5.
    if (version >= 3) {
        putF32(out, rumbleSensitivity);
        out.push_back(rumble);
    }
    if (version >= 4)
        putF32(out, armSensitivity);
    if (version >= 5)
        out.push_back(reserved);
    return out;
}

Bytes ProfileAA::data(int version) const {
    Bytes out;
    putProfileU64(out, uint64_t(reserved1));
    putProfileU64(out, startTip);
    putProfileU64(out, uint64_t(owner));
    if (version >= 3) {
        out.insert(out.end(), {orientation, rating});
        putProfileU64(out, reserved6);
    }
    if (version >= 4)
        out.insert(out.end(), {reserved7, tutorialDone});
    if (version >= 5)
        out.push_back(startupMessage);
    if (version >= 6)
        out.push_back(reserved10);
    if (version >= 7)
        out.push_back(reserved11);
    return out;
}

Bytes ProfileGameServer::data(int version) const {
    Bytes out;
    putProfileU64(out, userId);
    for (int i = 0; i < (version >= 2 ? 3 : 2); ++i) {
        // The length is one byte, so it matches the text only up to 255 bytes.
        out.push_back(uint8_t(texts[i].size()));
        out.insert(out.end(), texts[i].begin(), texts[i].end());
    }
    if (version >= 3)
        out.push_back(byteValue);
    if (version >= 4)
        putProfileU32(out, uint32_t(counter));
    if (version >= 5)
        putProfileU64(out, value1);
    if (version >= 6)
        putProfileU64(out, value2);
    return out;
}

Bytes ProfileScoreList::data(int version) const {
    Bytes out{uint8_t(count == -1 ? int(entries.size()) : count)};
    for (const ProfileScore& e : entries) {
        putProfileU32(out, uint32_t(e.leaderboard));
        putProfileU64(out, uint64_t(e.score));
        if (version >= 3)
            putProfileU32(out, uint32_t(e.value));
        if (version >= 4)
            putProfileU32(out, e.bits);
        // The payload stays last in the entry although it came in at version 2; the fields of
        // versions 3 and 4 go before it, so these gates cannot be sorted by version.
        if (version >= 2) {
            out.push_back(uint8_t(e.payload.size()));
            out.insert(out.end(), e.payload.begin(), e.payload.end());
        }
    }
    return out;
}

ProfileImageBuilder::ProfileImageBuilder() : nodes(128), m_data(10) {
    // Every settings section at its defaults, the pending-score list empty.
    setSectionData(3, ProfileArcadeFX().data());
    setSectionData(4, ProfileVolumes().data());
    setSectionData(5, Profile3D().data());
    setSectionData(7, ProfileHud().data());
    setSectionData(8, ProfileControl().data());
    setSectionData(16, ProfileAA().data());
    setSectionData(12, ProfileScoreList().data());
    setSectionData(17, ProfileGameServer().data());
}

// Returns an empty vector for an unknown id, and also for 0 and 2 unless data was set for them.
Bytes ProfileImageBuilder::sectionData(uint16_t id) const {
    for (int i = 0; i < 10; ++i)
        if (ids[i] == id)
            return m_data[size_t(i)];
    return Bytes();
}

// An unknown id changes nothing. Data set for 0 or 2 is stored but never reaches records(), which
// takes nodes and flags instead.
void ProfileImageBuilder::setSectionData(uint16_t id, const Bytes& data) {
    for (int i = 0; i < 10; ++i)
        if (ids[i] == id)
            m_data[size_t(i)] = data;
}

std::vector<Bytes> ProfileImageBuilder::records() const {
    std::vector<Bytes> out;
    out.push_back(profileTablesRecord(nodes));
    out.push_back(profileFlagsRecord(flags));
    for (int i = 2; i < 10; ++i)
        out.push_back(profileRecord(ids[i], versions[i], m_data[size_t(i)]));
    return out;
}

Bytes ProfileImageBuilder::payloadOf(const std::vector<Bytes>& records) {
    Bytes out;
    putProfileU32(out, 0xFFFFFFFFu);
    for (const Bytes& record : records)
        out.insert(out.end(), record.begin(), record.end());
    return out;
}

Bytes ProfileImageBuilder::payload() const {
    return payloadOf(records());
}

Bytes ProfileImageBuilder::profileImage(const Bytes& payload, int64_t n, int64_t crc) {
    Bytes out;
    // N counts the payload with its marker, not the eight header bytes.
    putProfileU32(out, uint32_t(n >= 0 ? n : int64_t(payload.size())));
    // The 64-bit parameter leaves room for every 32-bit checksum, 0 included, beside the negative
    // value that asks for the real one.
    putProfileU32(out, uint32_t(crc >= 0 ? crc : int64_t(profileCrc32(payload.data(), payload.size()))));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes legacyProfilePayload(uint32_t version, uint32_t options, const std::vector<ProfileNode>& nodes) {
    Bytes out;
    putProfileU32(out, version);
    out.insert(out.end(), 24, 0xA1);        // ignored
    out.insert(out.end(), {1, 2, 3, 4, 5}); // control bytes
    putProfileU32(out, 0x3F000000u);        // nudge sensitivity 0.5
    out.push_back(0xA2);                    // ignored
    out.insert(out.end(), {6, 7});          // slow motion, screen layout
    for (int i = 0; i < 3; ++i)
        putProfileU32(out, 0x3F800000u); // volumes 1.0
    out.push_back(0xA3);                 // ignored
    putProfileU32(out, options);
    out.insert(out.end(), {8, 9});   // safe frame
    putProfileU16(out, 0x1234);      // HUD layout
    out.insert(out.end(), 20, 0xA4); // ignored
    if (version >= 11)
        putProfileU64(out, 0x0102030405060708ull); // start tip
    putProfileU64(out, 42);                        // owner id
    out.insert(out.end(), 32, 0xA5);               // ignored
    // The nodes start at byte 129 when the start tip is present and at 121 otherwise.
    for (size_t i = 0; i < 45; ++i) {
        const ProfileNode node = i < nodes.size() ? nodes[i] : ProfileNode();
        putProfileU64(out, uint64_t(node.best));
        putProfileU64(out, 0xA6A6A6A6A6A6A6A6ull); // ignored
        putProfileU32(out, node.flags);
        out.push_back(uint8_t(node.count == -1 ? int(node.scores.size()) : node.count));
        for (const ProfileHighScore& entry : node.scores) {
            // The prefix counts bytes, not units: a name of three units stores 6.
            out.push_back(uint8_t(entry.name.size() * 2));
            for (char16_t c : entry.name)
                putProfileU16(out, uint16_t(c));
            putProfileU64(out, uint64_t(entry.score));
        }
        // Here the state follows the scores, while profileNodeRecord puts it before them.
        putProfileU32(out, uint32_t(node.stateLength == -1 ? int64_t(node.state.size()) : node.stateLength));
        out.insert(out.end(), node.state.begin(), node.state.end());
    }
    return out;
}

Bytes perUserProfileImage(const std::vector<Bytes>& records, int64_t n, int64_t crc) {
    Bytes body;
    for (const Bytes& record : records)
        body.insert(body.end(), record.begin(), record.end());
    // Without a marker, N and the checksum cover the records alone; an empty list gives 0 for
    // both.
    return ProfileImageBuilder::profileImage(body, n, crc);
}

} // namespace qotest
