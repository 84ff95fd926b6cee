#include "acceptance/GameRig.h"
#include "acceptance/GameSaves.h"
#include "corpus/Corpus.h"

#include <filesystem>
#include <string>

namespace {

// The demo game's states at the acceptance script's moments (without and with the hash),
// behind the fuzz target's first byte (bit 0: with hash).
void seeds(const std::string& directory) {
    const std::filesystem::path home = std::filesystem::path(directory) / ".game";
    std::vector<std::pair<std::string, std::vector<uint8_t>>> saves;
    std::vector<uint8_t> hashed;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    {
        acceptance::GameRig rig(home);
        if (!rig.start())
            return;
        saves = acceptance::gameSaves(rig);
        hashed = acceptance::storedState(*rig.table(), true);
    }
    std::filesystem::remove_all(home);
    for (auto& [name, bytes] : saves) {
        bytes.insert(bytes.begin(), uint8_t(0));
        qotest::writeSeed(directory, name, bytes);
    }
    hashed.insert(hashed.begin(), uint8_t(1));
    qotest::writeSeed(directory, (saves.empty() ? std::string("started") : saves.back().first) + "_hash",
                      hashed);
}

qotest::CorpusGenerator generator("demo_game_state", seeds);

} // namespace
