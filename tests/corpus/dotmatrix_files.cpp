/*
 * Writes six seeds, each a kind byte, a second byte and a file built by DotMatrixWriter: kind 0
 * goes before fonts, 1 before movies, 2 and 3 before images.
 */
#include "corpus/Corpus.h"
#include "writers/DotMatrixWriter.h"

#include <string>

namespace {

using qotest::DotMatrixWriter;

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](uint8_t kind, uint8_t second, const std::vector<uint8_t>& file) {
        std::vector<uint8_t> seed{kind, second};
        seed.insert(seed.end(), file.begin(), file.end());
        // index counts across calls, so names follow call order, seed0 to seed5; an emit put in
        // between renames the later ones.
        qotest::writeSeed(directory, "seed" + std::to_string(index++), seed);
    };
    // B comes before A, and 0x263A does not fit in one byte.
    emit(0, 0x13,
         DotMatrixWriter::font({{'B', 5, {"22223", "23332", "22223"}},
                                {'A', 5, {"32223", "23332", "22222"}},
                                {' ', 2, {"3"}},
                                {0x263A, 7, {"0120", "2103"}}}));
    emit(0, 0x03, DotMatrixWriter::font({}));
    emit(1, 10, DotMatrixWriter::movie({{"2222", "1111"}, {"0123", "3210"}, {"2222", "1111"}}));
    emit(1, 25, DotMatrixWriter::movie({{"01201", "22222", "33333"}}));
    DotMatrixWriter plain;
    plain.image({"0123012", "2222222", "1111111"}, false);
    emit(2, 0, plain.bytes);
    DotMatrixWriter outlined;
    outlined.image({"2", "3", "1"}, true);
    emit(3, 1, outlined.bytes);
}

qotest::CorpusGenerator generator("dotmatrix_files", seeds);

} // namespace
