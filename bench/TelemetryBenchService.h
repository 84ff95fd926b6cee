#pragma once

// A telemetry service without a connection, installed as the sink while it lives, for the
// benchmarks that write records into its open buffer.

#include "PlatformLib/GameServerTelemetry.h"

namespace telemetrybench {

struct Service {
    Service() : telemetry(new PlatformLib::GameServerTelemetry(nullptr)) {
        previous = PlatformLib::SetTelemetrySink(telemetry.Get());
    }
    ~Service() {
        PlatformLib::SetTelemetrySink(previous);
        telemetry->Unregister();
        telemetry->Shutdown_AtExit();
    }
    // Acks every queued packet, head first.
    void Drain() {
        PlatformLib::GameServerTelemetryStore& store = telemetry->GetStore();
        while (PlatformLib::TelemetryDataSectionClient* head = store.GetState().m_SendQueue.Head()) {
            const uint32_t group = head->GetGroupID();
            const char reply[] = {2, 0, char(group >> 24), char(group >> 16), char(group >> 8), char(group)};
            PlatformLib::ReadBuffer rb = PlatformLib::ReadBuffer::Attach(reply, int(sizeof reply));
            telemetry->OnDataReceived(rb);
        }
    }
    PlatformLib::RCOReference<PlatformLib::GameServerTelemetry> telemetry;
    PlatformLib::TelemetrySink* previous = nullptr;
};

} // namespace telemetrybench
