/*
 * Writes four multi-line texts as seeds, two of bare type names and two of bracketed dump heads.
 */
#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// Lines of type names and dump heads (see the fuzz target).
void seeds(const std::string& directory) {
    // 99999999999 is beyond 32 bits and 70000 beyond 16; the last text ends inside an open bracket
    // without a newline.
    const char* const runs[] = {
        "FuzzShelfX16\nFuzzShelfX\nFuzzShelfX99999999999\nFuzzClock3\nFuzzClock70000\n",
        "XFuzzClock\nX12\nX\nPanX12Tail\nFuzzShelfX1FuzzClock\n\n",
        "[FuzzShelfX16]shelf = \n{\n}\n",
        "[ FuzzClock ]  tick  =\n[NoSuchClass]x = \n[]\n]x[\n[FuzzClock",
    };
    int index = 0;
    for (const char* run : runs) {
        const std::string text(run);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(text.begin(), text.end()));
    }
}

qotest::CorpusGenerator generator("glcore_type_names", &seeds);

} // namespace
