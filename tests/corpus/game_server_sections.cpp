// Seeds for fuzz/game_server_sections.cpp: the first byte picks the section type (its row
// in the game-server section table), the rest is its binary form. Every type's default and
// filled vectors, with their dates set to one fixed moment.

#include "corpus/Corpus.h"
#include "writers/GameServerSectionVectors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void seeds(const std::string& directory) {
    const std::vector<qotest::GameServerSectionVector>& vectors = qotest::gameServerSectionVectors();
    // 2024.05.06 07:08:09 for every date that defaults to a descriptor's set-up time.
    auto date = [](const std::string&) -> uint64_t { return 0x0EDDCA78D9000000ull; };
    for (size_t i = 0; i < vectors.size(); ++i) {
        for (const char* text : {vectors[i].defaults, vectors[i].filled}) {
            std::vector<uint8_t> seed{uint8_t(i)};
            const std::vector<uint8_t> bytes = qotest::gameServerSectionBytes(text, date);
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            const std::string kind = text == vectors[i].defaults ? "defaults" : "filled";
            qotest::writeSeed(directory, std::string(vectors[i].typeName) + "_" + kind, seed);
        }
    }
}

qotest::CorpusGenerator generator("game_server_sections", seeds);

} // namespace
