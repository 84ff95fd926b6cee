#include "corpus/Corpus.h"

#include "glacceptance/SourceFolder.h"
#include "glcore/support/HexBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Engine records for three "FuzzLogic" objects (eleven saved properties: a two-byte bitmap
// each). The first byte is the fuzz target's steering byte.
void seeds(const std::string& directory) {
    std::string zeros;
    for (int i = 0; i < 32; ++i)
        zeros += "00 ";
    const std::string head = "02 " + zeros + "00 00 48 41 ";
    const std::string runs[] = {
        head + "00 00 00 00 00 00",
        // count 5; values {1, 2}; nothing for b and c
        head + "11 00 05 00 00 00 02 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00",
        // the group "settings" with no values, an entry, a booking text, a target
        head + "00 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
               "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
               "00 00 00 00 00 00 00 00 00 00 00 00",
        head + "ff ff ff 7f",
        "01 " + zeros + "00 00",
    };
    int index = 0;
    for (const std::string& run : runs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), gltest::HexBytes(run));
    // The saves of a whole table's rules kept by the table-logic acceptance test, in both
    // byte orders, the clock restored.
    const auto kept = gltest::SourceFolder(__FILE__).parent_path() / "glacceptance" / "data";
    for (const int order : {0, 2}) {
        std::ifstream in(kept / ("table_rules_save_order" + std::to_string(order) + ".bin"),
                         std::ios::binary);
        std::vector<uint8_t> seed{uint8_t(order ? 3 : 2)};
        seed.insert(seed.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (seed.size() > 1)
            qotest::writeSeed(directory, "rules_order" + std::to_string(order), seed);
    }
}

qotest::CorpusGenerator generator("glcore_engine_load", &seeds);

} // namespace
