#include "corpus/Corpus.h"

#include "glcore/support/HexBytes.h"

#include <string>

namespace {

// Engine records for the target's six objects: f (a STRING_INT function), its caller c1, a
// caller of another pair, g (a VOID_VOID function), its caller d1, and c2, a second caller
// of f. The first byte is the fuzz target's steering byte.
void seeds(const std::string& directory) {
    std::string zeros;
    for (int i = 0; i < 32; ++i)
        zeros += "00 ";
    const std::string head = zeros + "00 00 00 00 ";
    const std::string called = "01 00 00 00 00 00 00 00 ";
    // c1's call runs, c2's waits with "hi"; g idle.
    const std::string midCall = head + "18 01 00 00 01 00 05 00 02 68 69 " + "09 " + called + "00 00 " +
                                "00 " + "00 " + "08 03 00 " + "09 " + called + "00 00";
    const std::string runs[] = {
        "00 " + midCall,
        // The same in the reversed byte order (counts, indices and numbers reversed).
        "01 " + head +
            "18 00 01 00 00 01 00 05 02 68 69 09 00 00 00 00 00 00 00 01 00 00 00 00 08 00 03 09 "
            "00 00 00 00 00 00 00 01 00 00",
        // Entries naming the other pair's caller, no object and object 0 (the function).
        "00 " + head + "18 02 00 00 03 00 02 00 00 ff 00 00 00 00 00 " + "00 00 00 00 00 00",
        // Queue texts.
        "04 { , }",
        "04 {}",
    };
    int index = 0;
    for (const std::string& run : runs) {
        if (run.rfind("04 ", 0) == 0) {
            std::vector<unsigned char> bytes = {4};
            bytes.insert(bytes.end(), run.begin() + 3, run.end());
            qotest::writeSeed(directory, "seed" + std::to_string(index++), bytes);
        } else {
            qotest::writeSeed(directory, "seed" + std::to_string(index++), gltest::HexBytes(run));
        }
    }
}

qotest::CorpusGenerator generator("glfunctioncall_load", &seeds);

} // namespace
