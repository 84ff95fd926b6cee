#pragma once

// Test-only writer of user-profile files: section records (any id, size and version, the
// flags record without a version), the tables section's node records, whole images (N,
// CRC-32, marker, records) with lying lengths and checksums, both legacy forms (a versioned
// payload behind a valid header, a headerless file) and per-user images. All little-endian.

#include "writers/QozWriter.h" // Bytes

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct ProfileHighScore {
    std::u16string name; // written as three units, padded with 0 (longer names are cut)
    int64_t score = 0;
};

struct ProfileNode {
    int64_t best = 0;
    uint32_t flags = 0; // tables records keep bits 0 to 15, legacy records all 32
    uint8_t skins = 1;
    Bytes state;
    std::vector<ProfileHighScore> scores;
    int count = -1;           // the stored count; -1: the number of scores
    int64_t stateLength = -1; // the stored state length; -1: the state's size
};

// The standard CRC-32 (zlib, PNG), computed here so that tests check the product's own.
uint32_t profileCrc32(const uint8_t* bytes, size_t n);

void putProfileU16(Bytes& out, uint16_t v);
void putProfileU32(Bytes& out, uint32_t v);
void putProfileU64(Bytes& out, uint64_t v);

// A versioned record: u16 id, s32 size (-1: 2 + the data's size), u16 version, data.
Bytes profileRecord(uint16_t id, uint16_t version, const Bytes& data, int64_t size = -1);
// A record without a version: u16 id, s32 size (-1: the body's size), body.
Bytes profileRawRecord(uint16_t id, const Bytes& body, int64_t size = -1);
Bytes profileFlagsRecord(uint32_t word, int64_t size = 4);

// One node as the tables section stores it (version 1 has no installed-skins byte).
Bytes profileNodeRecord(const ProfileNode& node, int version = 3);
// The tables section's data after the version: nodes from the list, the rest default, for
// 128 nodes (version 3) or 64 (versions 1 and 2).
Bytes profileTablesData(const std::vector<ProfileNode>& nodes, int version = 3);
Bytes profileTablesRecord(const std::vector<ProfileNode>& nodes, int version = 3, int64_t size = -1);

// The settings sections' data after the version, field by field, defaults as the program
// has them. data(version) writes the fields that version holds.
struct ProfileArcadeFX {
    uint8_t ballTrail = 1, notices = 1;
    int32_t popups = 1, majorThreshold = 1000000;
    Bytes data() const;
};

struct ProfileVolumes {
    float sfx = 0.5f, physical = 0.5f, music = 0.5f;
    Bytes data() const;
};

struct Profile3D {
    uint8_t flag = 1;
    float depth = 1.0f;
    Bytes data() const;
};

struct ProfileHud {
    uint8_t safeX = 1, safeY = 1;
    int16_t layout = 0x6010;
    Bytes data() const;
};

struct ProfileControl {
    uint8_t modes[8] = {10, 18, 12, 0, 2, 15, 15, 0}; // the seven modes and a reserved byte
    float nudgeSensitivity = 0.6f;
    uint8_t vibration = 1, touchNudgeFlags = 0;
    float rumbleSensitivity = 0.05f;
    uint8_t rumble = 1;
    float armSensitivity = 0.05f;
    uint8_t reserved = 0;
    // Versions 5 (15 fields), 4 (14), 3 (13), 2 (11).
    Bytes data(int version = 5) const;
};

struct ProfileAA {
    int64_t reserved1 = 0;
    uint64_t startTip = 0;
    int64_t owner = -1;
    uint8_t orientation = 0, rating = 0;
    uint64_t reserved6 = 0;
    uint8_t reserved7 = 0, tutorialDone = 0, startupMessage = 1, reserved10 = 0, reserved11 = 1;
    // Versions 7 (11 fields), 6 (10), 5 (9), 4 (8), 3 (6), 1 (3).
    Bytes data(int version = 7) const;
};

struct ProfileGameServer {
    uint64_t userId = 0;
    std::string texts[3];
    uint8_t byteValue = 0;
    int32_t counter = 0;
    uint64_t value1 = 0, value2 = 0;
    // Version 1: fields 1 to 3, 2: to 4, 3: to 5, 4: to 6, 5: to 7, 6: all.
    Bytes data(int version = 6) const;
};

struct ProfileScore {
    int32_t leaderboard = 0;
    int64_t score = 0;
    int32_t value = int32_t(0x80000000u);
    uint32_t bits = 16;
    Bytes payload;
};

struct ProfileScoreList {
    std::vector<ProfileScore> entries;
    int count = -1; // the stored count byte; -1: the number of entries
    // Version 1: id, score; 2: and payload; 3: and value; 4: and bits.
    Bytes data(int version = 4) const;
};

// The image of a profile with ten sections as the program writes them: tables, flags, the
// settings sections, the pending-score list and the game-server section. Each record can be
// replaced; extra records go between them at any place.
class ProfileImageBuilder {
public:
    ProfileImageBuilder();

    std::vector<ProfileNode> nodes; // 128
    uint32_t flags = 0;
    // Data of the other eight versioned sections (after the version), by id.
    Bytes sectionData(uint16_t id) const;
    void setSectionData(uint16_t id, const Bytes& data);

    // The ten records in file order.
    std::vector<Bytes> records() const;
    // Marker 0xFFFFFFFF and the records (or the given ones).
    Bytes payload() const;
    static Bytes payloadOf(const std::vector<Bytes>& records);
    Bytes image() const { return profileImage(payload()); }

    // N and CRC-32 before the payload; n and crc, when given (>= 0), replace the real ones.
    static Bytes profileImage(const Bytes& payload, int64_t n = -1, int64_t crc = -1);

    // The ids and versions of the ten sections in file order.
    static const uint16_t ids[10];
    static const uint16_t versions[10];

private:
    std::vector<Bytes> m_data; // per section index (tables and flags unused)
};

// The layout before sections. options holds the option bits (the flags word in bits 16 to
// 31); versions from 11 on carry the start-tip field. Exactly 45 nodes are written (missing
// ones default); a node's scores carry their names as byte-length-prefixed UCS-2.
Bytes legacyProfilePayload(uint32_t version, uint32_t options, const std::vector<ProfileNode>& nodes);
// A headerless legacy file: the version in place of N, then the rest of the payload.
inline Bytes headerlessLegacyProfile(uint32_t version, uint32_t options,
                                     const std::vector<ProfileNode>& nodes) {
    return legacyProfilePayload(version, options, nodes);
}

// A per-user file: s32 N, CRC-32, then the records (no marker).
Bytes perUserProfileImage(const std::vector<Bytes>& records, int64_t n = -1, int64_t crc = -1);

} // namespace qotest
