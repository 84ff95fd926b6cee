#pragma once

// Reads the client's messages on the telemetry channel 'M' as the game server does, from the
// message layout alone: the configuration request (command 0, kind 3, user id and
// configuration hash, big-endian) and the data packet (command 2, format 12, then the packet
// section: version 1, hash, group id, retry count, user id, client number, connection type,
// earlier events, event count, little-endian, then the records with a big-endian length).
// The packet hash is recomputed here with OpenSSL's SHA-256 over the fields in their hash
// order, so that a client computing it wrongly fails; the configuration hash with its MD5.
// Test-only.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct TelemetryConfigRequest {
    uint8_t kind = 0;
    uint64_t userID = 0;
    uint64_t configHash = 0;
};

struct TelemetryPacket {
    uint8_t version = 0;
    uint32_t hash = 0;
    uint32_t groupID = 0;
    uint8_t retryCount = 0;
    uint64_t userID = 0;
    uint16_t telemetryVersion = 0;
    uint8_t connectionType = 0;
    uint32_t previousEvents = 0;
    uint16_t eventNum = 0;
    // Absent (length -1) or the records.
    bool hasData = false;
    std::vector<uint8_t> data;
    // The hash the fields give.
    uint32_t expectedHash = 0;
};

class TelemetryDecoder {
public:
    // The message after the channel byte. False for another command, a short message or
    // trailing bytes.
    static bool decodeConfigRequest(const std::vector<uint8_t>& message, TelemetryConfigRequest& out);
    static bool decodePacket(const std::vector<uint8_t>& message, TelemetryPacket& out);
    // XOR of the eight big-endian words of the SHA-256 of the hash bytes.
    static uint32_t packetHash(const TelemetryPacket& packet);
    // The configuration hash a client should send for configuration data: the sum of the
    // two little-endian halves of its MD5 digest, modulo 2^64.
    static uint64_t configHash(const std::vector<uint8_t>& data);
};

// The server's configuration reply after the command byte: one unused byte, the user id and the
// length (big-endian), then the data, which a test may make longer or shorter than the length.
inline std::vector<uint8_t> telemetryConfigReply(uint64_t user, uint32_t length,
                                                 const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b = {0};
    for (int i = 7; i >= 0; --i)
        b.push_back(uint8_t(user >> (8 * i)));
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(length >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

} // namespace qotest
