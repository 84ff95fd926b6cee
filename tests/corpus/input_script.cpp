/*
 * Writes five short scripts of key and touch lines as numbered seeds.
 */
#include "corpus/Corpus.h"

#include <string>

namespace {

void seeds(const std::string& directory) {
    // The fourth script goes back from 2 to 1 in its first column, and the last spells its
    // coordinates as 0x1p-1 (0.5), 1e0 (1) and nan.
    const char* const texts[] = {
        "1 space down\n2 space up\n3 z down\r\n\n4 s down\n",
        "1 touch 0 down 0.5 0.5\n2 touch 0 move 0.25 0.75\n2 touch 1 down 1 0\n3 touch 0 up 0 0\n",
        "1 touch 5 move 0 0\n",
        "2 space down\n1 space up\n",
        "1 touch 1 down 0x1p-1 1e0\n1 touch 1 up nan 0\n",
    };
    int index = 0;
    for (const char* text : texts) {
        const std::string s(text);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(s.begin(), s.end()));
    }
}

qotest::CorpusGenerator generator("input_script", seeds);

} // namespace
