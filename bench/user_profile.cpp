// Serialising the user profile: write_ with all 128 table nodes holding a saved state and
// ten local high scores (the image and its CRC; the save process is dropped unwritten).

#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <benchmark/benchmark.h>

#include <string.h>

static void BM_UserProfileWriteFullImage(benchmark::State& state) {
    const unsigned stateSize = unsigned(state.range(0));
    UserProfile profile;
    const unsigned short name[3] = {'A', 'B', 'C'};
    for (int i = 0; i < profile.nTableNodes(); ++i) {
        sTableNodeBase* node = profile.tableNodeAlt(i);
        node->savedState = new DataBuffer(stateSize);
        memset(node->savedState->GetData(), i, stateSize);
        for (int s = 0; s < 10; ++s)
            node->AddLocalHighScore(Qo::PureUcs2(name, 3), 1000 * s + i);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        profile.write_();
        bytes += gSaveProcess->GetBuffer()->GetLength();
        gSaveProcess->Cancel();
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_UserProfileWriteFullImage)->Arg(256)->Arg(4096);
