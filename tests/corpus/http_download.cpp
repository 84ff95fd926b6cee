// Seeds for fuzz/http_download.cpp: the first byte picks the announced-hash check (0), the
// header split (1), package validation (2) or the Content-Range start (3). Addresses, header
// lines and ranges of the tests, and a package of the writer, whole, cut and altered.

#include "corpus/Corpus.h"
#include "writers/PackageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void seeds(const std::string& directory) {
    struct Seed {
        const char* name;
        uint8_t kind;
        std::vector<uint8_t> bytes;
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    qotest::PackageWriter writer;
    writer.add("readme.txt", std::string("a package for the download seeds"));
    const std::vector<uint8_t> package = writer.build();
    std::vector<uint8_t> flipped = package;
    flipped[24] ^= 1;
    const std::vector<Seed> seeds = {
        {"url_hash", 0, text("https://h/cfg/config_0123456789ABCDEF0123456789abcdef.qop")},
        {"url_two_dots", 0, text("https://h/config_1_2.tar.gz")},
        {"url_no_hash", 0, text("https://h.x/config")},
        {"header_accept", 1, text("Accept: x")},
        {"header_colons", 1, text("Range: bytes=0-9: y")},
        {"header_crlf", 1, text("Accept: x\r\nEvil: y")},
        {"header_no_colon", 1, text("NoColon")},
        {"package", 2, package},
        {"package_cut", 2, std::vector<uint8_t>(package.begin(), package.begin() + long(package.size() / 2))},
        {"package_flipped", 2, flipped},
        {"range", 3, text(" bytes 1234-49999/50000")},
        {"range_unknown_size", 3, text("bytes 0-9/*")},
        {"range_backwards", 3, text("bytes 9-0/10")},
        {"range_huge", 3, text("bytes 99999999999999999999-1/2")},
    };
    for (const Seed& seed : seeds) {
        std::vector<uint8_t> bytes{seed.kind};
        bytes.insert(bytes.end(), seed.bytes.begin(), seed.bytes.end());
        qotest::writeSeed(directory, seed.name, bytes);
    }
}

qotest::CorpusGenerator generator("http_download", seeds);

} // namespace
