/*
 * Parses telemetry messages with a bounds-checked cursor and recomputes the digests they carry.
 * The decoders read the fields in one run and test the cursor's failure flag at the end. Decoding
 * a packet also fills in the hash its fields give, but comparing it with the received one is left
 * to the caller.
 */
#include "netserver/TelemetryDecoder.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace qotest {

namespace {

// A read past the end returns 0, leaves the position alone and clears ok, which nothing sets
// again, so one check after a run of reads is enough. Bytes 01 02 read as 0x0102 by be and 0x0201
// by le.
struct Cursor {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    uint64_t be(int n) {
        if (b.size() - at < size_t(n) || at > b.size()) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | b[at++];
        return v;
    }
    uint64_t le(int n) {
        if (b.size() - at < size_t(n) || at > b.size()) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(b[at++]) << (8 * i);
        return v;
    }
};

void putLE(std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

bool TelemetryDecoder::decodeConfigRequest(const std::vector<uint8_t>& message, TelemetryConfigRequest& out) {
    Cursor c{message};
    if (c.be(1) != 0)
        return false;
    out.kind = uint8_t(c.be(1));
    out.userID = c.be(8);
    out.configHash = c.be(8);
    return c.ok && c.at == message.size();
}

bool TelemetryDecoder::decodePacket(const std::vector<uint8_t>& message, TelemetryPacket& out) {
    Cursor c{message};
    if (c.be(1) != 2 || c.be(1) != 12)
        return false;
    out.version = uint8_t(c.be(1));
    out.hash = uint32_t(c.le(4));
    out.groupID = uint32_t(c.le(4));
    out.retryCount = uint8_t(c.le(1));
    out.userID = c.le(8);
    out.telemetryVersion = uint16_t(c.le(2));
    out.connectionType = uint8_t(c.le(1));
    out.previousEvents = uint32_t(c.le(4));
    out.eventNum = uint16_t(c.le(2));
    const int32_t length = int32_t(uint32_t(c.be(4)));
    // Length -1 means no records and must leave nothing over; otherwise the length must match the
    // remaining bytes exactly.
    if (!c.ok || length < -1 || message.size() - c.at != size_t(length < 0 ? 0 : length))
        return false;
    out.hasData = length >= 0;
    out.data.assign(message.begin() + long(c.at), message.end());
    out.expectedHash = packetHash(out);
    return true;
}

uint32_t TelemetryDecoder::packetHash(const TelemetryPacket& p) {
    std::vector<uint8_t> bytes;
    putLE(bytes, p.groupID, 4);
    putLE(bytes, p.retryCount, 1);
    putLE(bytes, p.userID, 8);
    putLE(bytes, p.telemetryVersion, 2);
    // One byte on the wire, but four in the hash.
    putLE(bytes, p.connectionType, 4);
    putLE(bytes, p.previousEvents, 4);
    putLE(bytes, p.eventNum, 2);
    // Absent and empty records both hash as a single zero byte.
    if (p.data.empty())
        bytes.push_back(0);
    else
        bytes.insert(bytes.end(), p.data.begin(), p.data.end());
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    uint32_t x = 0;
    for (int i = 0; i < 8; ++i)
        x ^= uint32_t(digest[4 * i]) << 24 | uint32_t(digest[4 * i + 1]) << 16 |
             uint32_t(digest[4 * i + 2]) << 8 | uint32_t(digest[4 * i + 3]);
    return x;
}

uint64_t TelemetryDecoder::configHash(const std::vector<uint8_t>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_md5(), nullptr);
    uint64_t low = 0, high = 0;
    // Going down from byte 7 leaves digest[0] as the lowest byte of its half.
    for (int i = 7; i >= 0; --i) {
        low = low << 8 | digest[i];
        high = high << 8 | digest[8 + i];
    }
    return low + high;
}

} // namespace qotest
