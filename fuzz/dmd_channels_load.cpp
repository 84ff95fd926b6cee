// Untrusted engine states loaded into the display snippet (two message channels, an event,
// an animation); the first byte picks the byte order, whether the clock is restored and the
// hot-seat flag. The display then runs a pass, clears both channels and saves again.

#include "corpus/DisplayChannelsScene.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    dmchannels::Engine engine;
    dmchannels::Build(engine);
    engine.hotseat = (data[0] & 4) != 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    DataBufferIOHandler in(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
    in.SetByteOrder(data[0] & 1 ? 2 : 0);
    if (engine.Load(in, (data[0] & 2) != 0))
        fuzzReached();
    engine.SetTime(engine.GetTime() + 1.0f);
    if (engine.dotMatrix) {
        engine.dotMatrix->Process();
        engine.dotMatrix->DisplayInterfaces();
    }
    for (const char* id : {"low", "high"}) {
        if (DMInterface* channel = dmchannels::Channel(engine, id)) {
            channel->GetState();
            channel->Clear();
        }
    }
    dmchannels::Save(engine);
    engine.Reset();
    return 0;
}
