#include "corpus/Corpus.h"
#include "gui/support/ConfigSeedTexts.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The serializer's fixtures (sizeof keeps the NUL that separates an included file).
void seeds(const std::string& directory) {
    int index = 0;
    for (const char* text : qotest::configSeedTexts) {
        std::string s(text);
        if (s.find("inc.cfg") != std::string::npos) {
            // the text after the NUL is the included file
            const char* included = text + s.size() + 1;
            s.push_back('\0');
            s += included;
        }
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(s.begin(), s.end()));
    }
#ifdef QO_GAME_DATA
    // The game's own configuration files, as shipped: the analytics listeners and the trophy list.
    for (const char* name : {"metric_events", "SocialTrophyList"}) {
        std::ifstream shipped(std::string(QO_GAME_DATA) + "/" + name + ".cfg", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(shipped)),
                                         std::istreambuf_iterator<char>());
        if (!bytes.empty())
            qotest::writeSeed(directory, name, bytes);
    }
#endif
}

qotest::CorpusGenerator generator("gui_config", seeds);

} // namespace
