/*
 * Writes four pre-initialisation texts as numbered seeds, from well-formed lists to lists holding
 * elements of the wrong kind.
 */
#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// Pre-initialisation texts of every list, with the malformed elements the library skips.
void seeds(const std::string& directory) {
    // The second text gives a single node where the first gives a list, and its Num of 300 does
    // not fit in one byte. The third has a word for CopyFlags instead of a number, and mixes plain
    // strings and an empty list among the nodes.
    const char* const texts[] = {
        "Models = [{ File = a.qom CopyFlags = 1 CopyMaterial = 0 NoReload = 0 Num = 3 }"
        " { File = a.qom CopyFlags = 5 CopyMaterial = 1 NoReload = 0 }]\n"
        "MaterialLib = [{ File = b.qom TextMaterial = text RenderP = 0x10 }"
        " { File = a.qom TextMaterial = text RenderP = { x = 1 } } { File = a.qom }]\n"
        "Animations = [{ File = in.qoa } { Name = x }]\n",
        "Models = { File = c.qom CopyFlags = 1 CopyMaterial = 0 NoReload = 0 Num = 300 }\n"
        "Animations = { File = c.qoa }\n",
        "Models = [{ File = a.qom CopyFlags = one CopyMaterial = 0 NoReload = 0 } plain [] ]\n"
        "MaterialLib = [plain { TextMaterial = t }]\n",
        "Fonts = [{ Type = QO File = f.qofnt }]\nTextures = [t.qot]\n",
    };
    int index = 0;
    for (const char* text : texts) {
        const std::string s(text);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(s.begin(), s.end()));
    }
}

qotest::CorpusGenerator generator("gui_preinit", seeds);

} // namespace
