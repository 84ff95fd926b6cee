// Untrusted stored-table records restored into the demo game, loaded once per process through
// the program's own start-up and main loop; the first byte says whether the record starts
// with the layout hash. A record the table takes is played for 30 frames; then the game's own
// record of its first frame goes back in (without the hash, which need not be computed again),
// which must always be taken.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "acceptance/GameRig.h"
#include "acceptance/GameSaves.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Game {
    acceptance::GameRig* rig = nullptr;
    std::vector<uint8_t> seed; // without the hash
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
        made.seed = acceptance::storedState(*made.rig->table(), false);
        if (made.seed.empty())
            __builtin_trap();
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

// Every input runs through most of the game, tens of thousands of coverage features: the
// fuzzer's entropic schedule, which keeps frequencies per feature and input, then costs several
// times the input itself. The plain schedule is asked for unless the command line says.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (strncmp((*argv)[i], "-entropic=", 10) == 0)
            return 0;
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    static char plain[] = "-entropic=0";
    args.push_back(plain);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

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
    if (table->SetStoredState(in, withHash)) {
        fuzzReached();
        for (int frame = 0; frame < 30; ++frame)
            g.rig->step();
    }
    // The input may have ended the game or left the keys down: the seed state puts the
    // table back where every input starts.
    DataBufferIOHandler back(g.seed.data(), int(g.seed.size()));
    if (g.rig->table() != table || !table->SetStoredState(back, false))
        __builtin_trap();
    return 0;
}
