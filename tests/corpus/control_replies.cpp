// Seeds for fuzz/control_replies.cpp: the first byte picks the set-title-id (0), register (1)
// or sign-in (2) reply, or the credential cache file (3). The replies of the connection tests
// (fields left out, long texts) and cache files of both versions, whole and cut.

#include "corpus/Corpus.h"
#include "netserver/MessageBytes.h"
#include "network/CredentialFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void seeds(const std::string& directory) {
    using qotest::MessageBytes;
    struct Seed {
        const char* name;
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    // Shared by two seeds: whole as cache_v2, and as cache_cut only its first 20 bytes. The file
    // must stay at least 20 bytes long, or begin() + 20 would point past its end.
    const std::vector<uint8_t> cache =
        qotest::credentialFile(2, {{"device-1", 1000, "0123456789abcdef"}, {"G:1", 7, "k7"}}, "G:1");
    // Each family stops after different fields: the title replies carry the result alone, then two
    // more texts, then a number and a last text. Results 3 and 66 stand alone, while 64 still
    // brings a 64-bit number and a text. cache_count_beyond passes 9 although its list has one
    // entry.
    const std::vector<Seed> seeds = {
        {"title_result_only", 0, MessageBytes().u8(0)},
        {"title_location", 0, MessageBytes().u8(0).text8("EU").text8("Lakeside")},
        {"title_full", 0, MessageBytes().u8(0).text8("EU").text8("Lakeside").u32(3).text8("welcome")},
        {"title_long_texts", 0,
         MessageBytes()
             .u8(0)
             .text8("EUROPE")
             .text8(std::string(70, 'x'))
             .u32(9)
             .text8(std::string(200, 'w'))},
        {"title_refused", 0, MessageBytes().u8(3)},
        {"register_ok", 1, MessageBytes().u8(0).u64(1000).text8("0123456789abcdef")},
        {"register_64", 1, MessageBytes().u8(64).u64(555).text8("k555")},
        {"register_no_key", 1, MessageBytes().u8(0).u64(556)},
        {"signin_result_only", 2, MessageBytes().u8(0)},
        {"signin_reply_byte", 2, MessageBytes().u8(0).u8(7)},
        {"signin_name_byte", 2, MessageBytes().u8(0).text8("Quill").u8(3)},
        {"signin_void", 2, MessageBytes().u8(66)},
        {"cache_v2", 3, cache},
        {"cache_v1", 3, qotest::credentialFile(1, {{"old", 31, "k31"}}, "")},
        {"cache_cut", 3, std::vector<uint8_t>(cache.begin(), cache.begin() + 20)},
        {"cache_count_beyond", 3, qotest::credentialFile(2, {{"a", 1, "ka"}}, "a", 9)},
    };
    for (const Seed& seed : seeds) {
        // Braces give one element holding the kind; parentheses would give that many zero bytes.
        // title_refused thus becomes 00 03: kind 0, then result 3.
        std::vector<uint8_t> bytes{seed.kind};
        bytes.insert(bytes.end(), seed.bytes.begin(), seed.bytes.end());
        qotest::writeSeed(directory, seed.name, bytes);
    }
}

// seeds has internal linkage, so it is reached through the pointer handed over here.
qotest::CorpusGenerator generator("control_replies", seeds);

} // namespace
