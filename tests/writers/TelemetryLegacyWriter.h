#pragma once

// Hand-built older telemetry state streams ("Telemetry.dat", format bytes 0 to 11), written
// from the layout alone: the format byte, earlier-event words (up to 7), per-type counters,
// then single event records (up to 7) or whole packet records (8 on), the users with their
// data, and the trailing forced-report time, extra packet and last valid user where the
// format has them. Every integer is big-endian. Cut and oversized forms come from editing
// the result.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

class TelemetryLegacyWriter {
public:
    using Bytes = std::vector<uint8_t>;

    struct Packet {
        uint8_t recordFormat = 5;
        uint32_t groupID = 0;
        uint16_t telemetryVersion = 0;
        uint8_t retryCount = 0;
        uint64_t userID = 0;
        uint8_t connectionType = 0;
        uint32_t previousEvents = 0;
        uint16_t eventNum = 0;
        Bytes data;
    };

    struct User {
        uint64_t id = 0;
        // The value block; the unused words of formats 8 and 9 are added in front.
        Bytes data;
    };

    explicit TelemetryLegacyWriter(int format) : format(format) {}

    int format;
    uint32_t previousEvents = 0;                            // formats 0 to 7
    std::vector<std::pair<uint16_t, uint32_t>> eventCounts; // type id, count
    std::vector<Bytes> events;                              // formats 0 to 7: single records
    std::vector<Packet> packets;                            // formats 8 to 11
    std::vector<User> users;                                // one only up to format 3
    bool withTime = false;
    uint64_t forcedStateTime = 0; // Unix seconds up to 4, engine time from 5
    bool withExtraPacket = false; // formats 3 to 7
    Packet extraPacket;
    bool withLastValidUser = false; // from format 7
    uint64_t lastValidUserID = 0;

    static void u8(Bytes& b, uint64_t v) { b.push_back(uint8_t(v)); }
    static void u16(Bytes& b, uint64_t v) { put(b, v, 2); }
    static void u32(Bytes& b, uint64_t v) { put(b, v, 4); }
    static void u64(Bytes& b, uint64_t v) { put(b, v, 8); }
    static void put(Bytes& b, uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
    static void append(Bytes& b, const Bytes& tail) { b.insert(b.end(), tail.begin(), tail.end()); }

    static Bytes packetRecord(const Packet& p) {
        Bytes b;
        u8(b, p.recordFormat);
        if (p.recordFormat >= 4)
            u64(b, 0x0102030405060708ull);
        if (p.recordFormat >= 5)
            u32(b, p.groupID);
        u16(b, p.telemetryVersion);
        u8(b, p.retryCount);
        u64(b, p.userID);
        u64(b, 0);
        u8(b, 0);
        u8(b, p.connectionType);
        u32(b, p.previousEvents);
        u16(b, p.eventNum);
        append(b, p.data);
        return b;
    }

    Bytes userData(const User& u) const {
        Bytes b;
        if (u.data.empty())
            return b;
        if (format >= 8)
            u32(b, 0xAAAAAAAA);
        if (format >= 9)
            u32(b, 0xBBBBBBBB);
        append(b, u.data);
        return b;
    }

    Bytes bytes() const {
        Bytes b;
        u8(b, uint64_t(format));
        if (format <= 7) {
            u32(b, 0);
            u32(b, previousEvents);
        }
        u16(b, eventCounts.size());
        for (const auto& c : eventCounts) {
            u16(b, c.first);
            u32(b, c.second);
        }
        if (format <= 7) {
            u32(b, events.size());
            for (const Bytes& e : events) {
                if (format <= 3) {
                    u8(b, 0);
                } else if (format <= 5) {
                    u8(b, 0);
                    u64(b, 0);
                } else {
                    u64(b, 0);
                }
                u16(b, e.size());
                append(b, e);
            }
        } else {
            u16(b, packets.size());
            for (const Packet& p : packets) {
                const Bytes r = packetRecord(p);
                u16(b, r.size());
                append(b, r);
            }
        }
        if (format > 3)
            u8(b, users.size());
        for (const User& u : users) {
            if (format > 3)
                u64(b, u.id);
            const Bytes d = userData(u);
            if (format >= 8)
                u32(b, d.size());
            append(b, d);
            if (format <= 3)
                break;
        }
        if (withTime)
            u64(b, forcedStateTime);
        if (withExtraPacket && format >= 3 && format <= 7) {
            const Bytes r = packetRecord(extraPacket);
            u32(b, r.size());
            append(b, r);
        }
        if (withLastValidUser && format >= 7)
            u64(b, lastValidUserID);
        return b;
    }
};

} // namespace qotest
