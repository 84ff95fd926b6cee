// Untrusted stored-table records restored into the demo game, loaded once per process through
// the program's own start-up and main loop; the first byte says whether the record starts
// with the layout hash. A record the table takes is played for 30 frames; then the game's own
// record of its first frame goes back in, which must always be taken.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "acceptance/GameRig.h"
#include "acceptance/GameSaves.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Game {
    acceptance::GameRig* rig = nullptr;
    std::vector<uint8_t> seed[2]; // without and with the hash
};

// Started on the first input; stopped by an exit handler that runs before the program's
// globals go (their destructors would otherwise shut down a flow whose seams are gone).
Game& game() {
    static Game g = [] {
        Game made;
        const char* tmp = getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qo_fuzz_demo_XXXXXX";
        if (!mkdtemp(folder.data()))
            __builtin_trap();
        // No sound card needed: the rig pulls the mixer's null output itself.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        made.rig = new acceptance::GameRig(folder);
        if (!made.rig->start())
            __builtin_trap();
        made.rig->step();
        for (int hash = 0; hash < 2; ++hash) {
            made.seed[hash] = acceptance::storedState(*made.rig->table(), hash != 0);
            if (made.seed[hash].empty())
                __builtin_trap();
        }
        atexit([] {
            acceptance::GameRig* rig = game().rig;
            const std::filesystem::path home = rig->home();
            rig->stop();
            std::filesystem::remove_all(home);
        });
        return made;
    }();
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    Game& g = game();
    GLTable* table = g.rig->table();
    if (!table)
        __builtin_trap();
    const bool withHash = (data[0] & 1) != 0;
    std::vector<uint8_t> record(data + 1, data + size);
    DataBufferIOHandler in(record.empty() ? nullptr : record.data(), int(record.size()));
    if (table->SetStoredState(in, withHash))
        for (int frame = 0; frame < 30; ++frame)
            g.rig->step();
    // The input may have ended the game or left the keys down: the seed state puts the
    // table back where every input starts.
    std::vector<uint8_t>& seed = g.seed[withHash ? 1 : 0];
    DataBufferIOHandler back(seed.data(), int(seed.size()));
    if (g.rig->table() != table || !table->SetStoredState(back, withHash))
        __builtin_trap();
    return 0;
}
