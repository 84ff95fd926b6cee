// Telemetry values from outside: a server's configuration text evaluated for each parameter
// type (plain texts and the range and list rules), and any bytes read as the persisted form of
// a parameter (at file versions 9, 10 and 11), a state and a collection. The first byte picks
// the form and the second the user number's low byte. Every record written on the way, and
// every value that reads, must write exactly the size it declares.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/TelemetrySink.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

using namespace PlatformLib;

namespace {

uint32_t userNumber = 0;
uint32_t CurrentUser() {
    return userNumber;
}

void Check(bool condition) {
    if (!condition)
        abort();
}

// Writes every record into a buffer of the declared size and checks the length.
class CheckingSink : public TelemetrySink {
public:
    void SendEvent(const GameServerEvent& event) override {
        const uint32_t size = event.GetDataSize();
        RCOReference<WriteBuffer> wb(new WriteBuffer(int(size)));
        event.Write(0, *wb);
        Check(uint32_t(wb->GetLength()) == size);
    }
};

template <class V> void CheckWritesBack(const V& value) {
    const uint32_t size = value.GetDataSize();
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(size)));
    value.Write(*wb);
    Check(uint32_t(wb->GetLength()) == size);
    value.ToString();
}

template <class P, class T> void Evaluate(const Qo::PureString& text, const T& defaultValue) {
    P parameter("Fuzz", 1, 3, defaultValue);
    parameter.InitializeCache(text, 0);
    parameter.UpdateCache(Qo::PureString("0", 1), 1);
    parameter.UpdateCache(text, 2);
    CheckWritesBack(parameter);
}

template <class P, class T> void ReadParameter(ReadBuffer rb, int version, const T& defaultValue) {
    P parameter("Fuzz", 1, 3, defaultValue);
    if (parameter.Read(rb, version)) {
        fuzzReached();
        CheckWritesBack(parameter);
        parameter.CreateTelemetryEvent();
    }
}

template <class S, class T> void ReadState(ReadBuffer rb, const T& defaultValue) {
    S state("Fuzz", 1, "account", 3, 0, 999999, defaultValue);
    if (state.Read(rb, 0)) {
        fuzzReached();
        CheckWritesBack(state);
        state.OnInitialized();
        state.CreateTelemetryEvent();
    }
}

template <class C> void ReadCollection(ReadBuffer rb) {
    C collection("Fuzz", 1, "account", kTelemetryNoDimension, 0, 999999);
    collection.OnInitialized();
    const bool ok = collection.Read(rb, 0);
    if (ok)
        fuzzReached();
    CheckWritesBack(collection);
    collection.CreateTelemetryEvent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    static CheckingSink sink;
    SetTelemetrySink(&sink);
    SetTelemetryUserNumberSource(&CurrentUser);
    userNumber = data[1] * 0x01010101u;
    const uint8_t form = data[0] % 12;
    const char* rest = reinterpret_cast<const char*>(data + 2);
    const int n = int(size - 2);
    if (form < 4) {
        fuzzReached();
        const Qo::String text(rest, n);
        switch (form) {
        case 0:
            Evaluate<GameServerIntParameter>(text, int64_t(7));
            break;
        case 1:
            Evaluate<GameServerFloatParameter>(text, 7.0f);
            break;
        case 2:
            Evaluate<GameServerBoolParameter>(text, true);
            break;
        default:
            Evaluate<GameServerStrParameter>(text, Qo::String("seven"));
            break;
        }
        return 0;
    }
    RCOReference<DataBuffer> bytes(DataBuffer::Copy(rest, n));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    const int version = 9 + data[1] % 3;
    switch (form) {
    case 4:
        ReadParameter<GameServerIntParameter>(rb, version, int64_t(0));
        break;
    case 5:
        ReadParameter<GameServerFloatParameter>(rb, version, 0.0f);
        break;
    case 6:
        ReadParameter<GameServerBoolParameter>(rb, version, false);
        break;
    case 7:
        ReadParameter<GameServerStrParameter>(rb, version, Qo::String());
        break;
    case 8:
        ReadState<GameServerIntState>(rb, int64_t(0));
        break;
    case 9:
        ReadState<GameServerFloatState>(rb, 0.0f);
        break;
    case 10:
        ReadState<GameServerStrState>(rb, Qo::String());
        ReadCollection<GameServerStrCollectionState>(rb);
        break;
    default:
        ReadState<GameServerBoolState>(rb, false);
        ReadCollection<GameServerBoolCollectionState>(rb);
        break;
    }
    return 0;
}
