#include "corpus/Corpus.h"

#include "glcore/support/HexBytes.h"

#include <string>

namespace {

// Storage buffers: the current form (version, hash, values), a version-26 form and the
// older form without a version, with values of every type and a bad type byte.
void seeds(const std::string& directory) {
    std::string hash;
    for (int i = 0; i < 32; ++i)
        hash += "00 ";
    const std::string values = "00 05 00 00 00 00 00 00 00 01 00 00 c0 3f 02 02 61 00 62 00 ";
    const std::string runs[] = {
        "26 00 " + hash, "26 00 " + hash + values + values,  "1a 00 " + hash + values,
        hash + values,   "26 00 " + hash + "07 00 02 ff 61",
    };
    int index = 0;
    for (const std::string& run : runs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), gltest::HexBytes(run));
}

qotest::CorpusGenerator generator("glcore_storage", &seeds);

} // namespace
