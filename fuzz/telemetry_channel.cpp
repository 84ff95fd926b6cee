// Messages from the server on the telemetry channel 'M' (after the channel byte): the command
// byte picks the configuration reply or the data reply. A full configuration is unpacked when
// it is a package and parsed as configuration text, and its "TelemetryClient" section read,
// as the service does with it. Every message also goes to a running telemetry service (no
// connection; its files in a folder of its own), which holds one packet for the data replies
// to act on.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/GameServerTelemetryMessages.h"
#include "PlatformLib/GameServerTelemetrySections.h"
#include "PlatformLib/Section.h"
#include "PlatformLib/ShellServices.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

using namespace PlatformLib;

namespace {

void Check(bool condition) {
    if (!condition)
        abort();
}

// The user the seeds are addressed to.
const uint64_t kSeedUser = 0x42;

char g_folder[] = "/tmp/fuzz_telemetry_channel.XXXXXX";

// The service's files go with the run.
void RemoveFolder() {
    static const char* const names[] = {"SystemConfigCache.dat", "TelemetryConfigCache.qop",
                                        "GameStateCache.dat"};
    for (const char* name : names) {
        char path[sizeof g_folder + 32];
        snprintf(path, sizeof path, "%s/%s", g_folder, name);
        unlink(path);
    }
    rmdir(g_folder);
}

GameServerTelemetry& Service() {
    static GameServerTelemetry* service = [] {
        char* folder = g_folder;
        Check(mkdtemp(folder) != nullptr);
        atexit(&RemoveFolder);
        setDocumentPath(Qo::PureString(folder));
        GameServerTelemetry* s = new GameServerTelemetry(nullptr);
        SetTelemetrySink(s);
        s->SwitchUser(kSeedUser);
        return s;
    }();
    return *service;
}

void FeedService(const uint8_t* data, size_t size) {
    static GameServerEventType type(120, Qo::PureString("FuzzEvent"), Qo::PureString("Fuzz"));
    GameServerTelemetry& service = Service();
    if (service.GetQueuedPacketCount() == 0) {
        const float value = 1.0f;
        GameServerEvent event(type, GSEParam(value));
        service.AddEventsToSendQueue();
    }
    ReadBuffer rb = ReadBuffer::Attach(reinterpret_cast<const char*>(data), int(size));
    service.OnDataReceived(rb);
    Check(service.GetQueuedPacketCount() <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    FeedService(data, size);
    RCOReference<DataBuffer> bytes(DataBuffer::Copy(reinterpret_cast<const char*>(data), int(size)));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    const uint8_t command = rb.ReadUInt8();
    if (command == TelemetryServerCommand_Data) {
        const TelemetryDataReply reply = ReadTelemetryDataReply(rb);
        Check(reply.valid == (size > 1));
        fuzzReached();
        return 0;
    }
    if (command != TelemetryServerCommand_Config)
        return 0;
    const TelemetryConfigReply reply = ReadTelemetryConfigReply(rb, kSeedUser);
    if (reply.kind != TelemetryConfigReply::Full)
        return 0;
    fuzzReached();
    Check(reply.hash == TelemetryConfigHash(reply.data->GetData(), reply.data->GetLength()));
    RCOReference<DataBuffer> content = TelemetryConfigContent(reply.data);
    if (!content)
        return 0;
    Serializer sections;
    ReadBuffer text{PPtr<DataBuffer>(content)};
    sections.LoadFromConfigMemory(text);
    RCOReference<Section> client = sections.GetSection(Qo::PureString("TelemetryClient"));
    if (client && client->GetDesc() == TelemetryClientSection::GetDescStatic()) {
        const TelemetryClientSection* c = static_cast<const TelemetryClientSection*>(client.Get());
        c->GetSystemParameters().GetCount();
        c->GetGameParameters().GetCount();
    }
    return 0;
}
