// The telemetry state stream from outside ("GameStateCache.dat", "Telemetry.dat"): any bytes
// loaded as a stream of any format. A stream either loads whole or leaves the state as it was;
// one that loads saves as format 12, and that stream loads again to the same size.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerTelemetryStore.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace PlatformLib;

namespace {

void Check(bool condition) {
    if (!condition)
        abort();
}

bool SameBytes(const RCOReference<DataBuffer>& a, const RCOReference<DataBuffer>& b) {
    return a->GetLength() == b->GetLength() &&
           memcmp(a->GetData(), b->GetData(), size_t(a->GetLength())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    TelemetryLoadContext context;
    context.connectionUserID = 66;
    context.clientNumber = 2020;
    context.connectionType = GSConnectionType_Wifi;
    GameServerTelemetryStore store(1024);
    const RCOReference<DataBuffer> before = store.SaveToBuffer();
    RCOReference<DataBuffer> bytes(DataBuffer::Copy(reinterpret_cast<const char*>(data), int(size)));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    if (!store.LoadFromStream(rb, context)) {
        Check(SameBytes(store.SaveToBuffer(), before));
        return 0;
    }
    fuzzReached();
    const RCOReference<DataBuffer> saved = store.SaveToBuffer();
    Check(uint32_t(saved->GetLength()) == store.GetStreamSize());
    GameServerTelemetryStore again(1024);
    ReadBuffer back{PPtr<DataBuffer>(saved)};
    Check(again.LoadFromStream(back, context));
    Check(again.GetStreamSize() == store.GetStreamSize());
    return 0;
}
