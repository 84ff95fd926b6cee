// Seeds for fuzz/transaction_replies.cpp: the first byte picks the skip flag (bit 0) and the
// waiting state (the rest, modulo 3: start, upload, response); then packets, each a uint16
// length and the bytes after 'T'. The replies of the transaction and server-time tests.

#include "corpus/Corpus.h"
#include "netserver/MessageBytes.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using WireBytes = std::vector<uint8_t>;

// The manager's two reply kinds, as the loopback server writes them.
struct TransactionServer {
    static WireBytes StartReply(uint64_t id, uint64_t second, std::optional<uint8_t> accepted) {
        qotest::MessageBytes m;
        m.u8(0).u64(id).u64(second);
        if (accepted)
            m.u8(*accepted);
        return m;
    }
    static WireBytes Result(uint64_t id, uint64_t second, uint8_t code, const WireBytes& body) {
        qotest::MessageBytes m;
        m.u8(1).u64(id).u64(second).u8(code);
        m.bytes.insert(m.bytes.end(), body.begin(), body.end());
        return m;
    }
};

WireBytes chunk(uint32_t total, uint16_t length, const WireBytes& bytes) {
    qotest::MessageBytes m;
    m.u32(total).u16(length);
    m.bytes.insert(m.bytes.end(), bytes.begin(), bytes.end());
    return m;
}

// The bytes, a float64 in the client's byte order, more bytes and, unless negative, another
// float64.
WireBytes withFloat(WireBytes bytes, double first, const WireBytes& middle, double second) {
    auto append = [&bytes](double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(uint8_t(bits >> (8 * i)));
    };
    append(first);
    bytes.insert(bytes.end(), middle.begin(), middle.end());
    if (second >= 0)
        append(second);
    return bytes;
}

void seeds(const std::string& directory) {
    struct Seed {
        const char* name;
        uint8_t mode;
        std::vector<WireBytes> packets;
    };
    const std::vector<Seed> seeds = {
        {"start_accepted", 0, {TransactionServer::StartReply(5, 6, std::nullopt)}},
        {"start_declined", 0, {TransactionServer::StartReply(5, 6, uint8_t(0))}},
        {"start_short", 0, {WireBytes{0, 1, 2, 3}}},
        {"more_then_final",
         4,
         {TransactionServer::Result(0, 0, 23, {1}), TransactionServer::Result(0, 0, 0, {2})}},
        {"stream",
         4,
         {TransactionServer::Result(0, 0, 26, chunk(5, 2, {1, 2})),
          TransactionServer::Result(0, 0, 26, chunk(5, 3, {3, 4, 5})),
          TransactionServer::Result(0, 0, 0, {9})}},
        {"stream_over_limit", 4, {TransactionServer::Result(0, 0, 26, chunk(0x01000001u, 1, {1}))}},
        {"error_given", 5, {TransactionServer::Result(0, 0, 66, {1})}},
        {"upload_reply", 2, {TransactionServer::Result(0, 0, 5, {8})}},
        {"short_reply_and_kind", 4, {WireBytes{1, 0, 0, 0}, WireBytes{2, 0}}},
    };
    // Result parsers: 0x80, then the parser (0 user info, 1 id list, 2 friends, 3 profile) and the body.
    const std::vector<Seed> results = {
        {"info_short", 0x80, {WireBytes{0, 1, 2, 3, 4, 5, 6, 7}}},
        {"info_ok", 0x80, {qotest::MessageBytes().u8(0).u64(77).text8("Ada")}},
        {"ids_room_for_one", 0x80, {qotest::MessageBytes().u8(1).u8(3).u8(1).text8("G:1").u8(9)}},
        {"profile_one_item", 0x80, {WireBytes{3, 1, '-', '4', 0, '1', '2', 0, 7}}},
        {"friends_capped", 0x80, {qotest::MessageBytes().u8(2).u8(5).u16(1).u64(100).u16(2).u64(200)}},
        // Timers (4 all, 5 one) with the float64 as the loopback server writes it, and time
        // replies (6), 9 bytes each.
        {"all_timers", 0x80, {withFloat(qotest::MessageBytes().u8(4).u8(2).text8("a"), 5.0, {1, 'b'}, 0.0)}},
        {"all_timers_cut", 0x80, {qotest::MessageBytes().u8(4).u8(3).text8("a").u32(0)}},
        {"one_timer", 0x80, {withFloat(qotest::MessageBytes().u8(5), 0.0, {}, -1)}},
        {"time_replies",
         0x80,
         {qotest::MessageBytes()
              .u8(6)
              .u16(2026)
              .u8(12)
              .u8(17)
              .u8(10)
              .u8(0)
              .u8(2)
              .u16(40000)
              .u16(2026)
              .u8(12)
              .u8(17)
              .u8(10)
              .u8(0)
              .u8(2)
              .u16(65535)
              .u16(2026)
              .u8(12)
              .u8(17)
              .u8(10)
              .u8(0)
              .u8(3)
              .u16(0)
              .u16(2026)
              .u8(12)
              .u8(17)
              .u8(10)
              .u8(0)
              .u8(3)
              .u16(1)
              .u16(2026)
              .u8(12)
              .u8(17)
              .u8(10)
              .u8(0)
              .u8(3)
              .u16(2)}},
    };
    for (const Seed& seed : results)
        qotest::writeSeed(directory, seed.name, [&] {
            std::vector<uint8_t> bytes{seed.mode};
            bytes.insert(bytes.end(), seed.packets[0].begin(), seed.packets[0].end());
            return bytes;
        }());
    for (const Seed& seed : seeds) {
        std::vector<uint8_t> bytes{seed.mode};
        for (const WireBytes& packet : seed.packets) {
            bytes.push_back(uint8_t(packet.size() >> 8));
            bytes.push_back(uint8_t(packet.size()));
            bytes.insert(bytes.end(), packet.begin(), packet.end());
        }
        qotest::writeSeed(directory, seed.name, bytes);
    }
}

qotest::CorpusGenerator generator("transaction_replies", seeds);

} // namespace
