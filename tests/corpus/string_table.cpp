/*
 * Writes string table texts as seeds, from ordinary entries with a repeated key to odd nesting,
 * broken UTF-8, very long entries and a missing header.
 */
#include "corpus/Corpus.h"
#include "writers/LstWriter.h"

#include <string>

namespace {

void seeds(const std::string& directory) {
    int index = 0;
    auto emit = [&](const qotest::LstBuilder& b) {
        const std::string& text = b.text();
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(text.begin(), text.end()));
    };
    emit(qotest::LstBuilder().entry("HELLO", "Hello").entry("MULTI", "one\r\ntwo").entry("HELLO", "again"));
    emit(qotest::LstBuilder(true, " comment [x]{y}").raw("{text first}[key]\n[a{b}c]\n{t[k]x}"));
    // Valid multi-byte characters stand in the key; the value adds bytes that UTF-8 forbids, and
    // the last key ends two bytes into a three-byte character.
    emit(qotest::LstBuilder()
             .entry("\xC3\xA9\xE2\x82\xAC", "\xF0\x9D\x84\x9E\xFF\xC0\xAF")
             .raw("[cut\xE2\x82"));
    emit(qotest::LstBuilder().entry(std::string(2100, 'k'), std::string(2100, 't')));
    emit(qotest::LstBuilder(false).entry("K", "no header"));
}

qotest::CorpusGenerator generator("string_table", seeds);

} // namespace
