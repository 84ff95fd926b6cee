#include "corpus/Corpus.h"

#include "glcore/support/HexBytes.h"

#include <string>
#include <vector>

namespace {

// Each seed is a run of steering bytes and the values they read (see the fuzz target).
void seeds(const std::string& directory) {
    const char* const runs[] = {
        "00 fe ff 34 12 01 01 00 00 00 ff ff ff ff",    // integers
        "03 00 02 01 03 00",                            // reversed byte order
        "04 03 61 62 63 04 02 c3 a9 04 01 e9",          // texts, UTF-8 and a stray byte
        "05 02 e9 00 2d 4e",                            // units
        "06 02 09 08 07 03 00 00 00 aa bb cc 08 01 ff", // length-prefixed blocks
        "07 ff ff ff 7f 01 02",                         // a 32-bit length past the end
        "09 05 00 01 02 03 04 05",                      // Read(n)
        "0a bf 16 78 ba ea cf 01 8f de 40 41 41 23 22 ae 5d a3 61 03 b0 9c 7a 17 96 61 ff 10 b4 ad 15 00 f2",
        "0b fc ff ff ff",             // a position near the top
        "0c 04 4b 65 79 e9 04 0a 61", // allocator texts, a short claim
    };
    int index = 0;
    for (const char* run : runs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), gltest::HexBytes(run));
}

qotest::CorpusGenerator generator("glcore_save_buffer", &seeds);

} // namespace
