#include "corpus/Corpus.h"

#include "glcore/support/HexBytes.h"

#include <string>
#include <vector>

namespace {

// The first byte picks the form (see the fuzz target): 0 texts, 1 a save record (size,
// version, record), 2 binary values behind steering bytes.
void seeds(const std::string& directory) {
    const char* const runs[] = {
        // "0x10", "-5", "tRuE", "0.5", "inf", "1e", "\xC3\xA9"
        "00 30 78 31 30 00 2d 35 00 74 52 75 45 00 30 2e 35 00 69 6e 66 00 31 65 00 c3 a9",
        "01 03 02 7f 00 01 00 00 00 02 00 00 00 03 00 00 00 05 00 00 00 00 00 00 00 00 00 20 40 02 c3 a9 02 "
        "61 62",
        "01 09 00 ff", // a size above the largest, a short record
        "02 00 01 01 02 00 fe ff ff ff ff ff ff ff 03 00 00 c0 3f",
        "02 04 02 41 00 e9 00 05 03 61 62 63 05 ff 04 ff", // texts, null texts
        "02 05 fe 61",                                     // a length past the end
    };
    int index = 0;
    for (const char* run : runs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), gltest::HexBytes(run));
}

qotest::CorpusGenerator generator("glcore_values", &seeds);

} // namespace
