#pragma once

// The persistent part of the telemetry service: its state section, the record ring every
// event and packet buffer comes from, the current user, the state stream ("GameStateCache.dat"
// and the older "Telemetry.dat" layouts) and the per-user blocks of parameter and state values.
//
// The state stream is a format byte and, at format 12, the "TelemetryState" section; formats 0
// to 11 are the older layout, read only. A stream is read into a fresh state and taken over
// only when it reads whole, so a bad file leaves the state as it was. Every count and length
// from a stream is checked against the bytes left before anything is made from it; logs name
// lengths and ids, never values.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/DynamicRingBuffer.h"
#include "PlatformLib/GameServerEnums.h"
#include "PlatformLib/GameServerTelemetrySections.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class GameServerParameterBase;
class GameServerStateBase;

// The format byte of the state stream this program writes.
const int kTelemetryStateFormat = 12;
// The ring's page size: every event buffer and queued packet lies in such pages.
const int kTelemetryRingPageSize = 65536;
// The default capacity of an event buffer, hence the largest packet payload.
const int kTelemetryDefaultPacketSize = 10240;

// What the older layout takes from the running program while it is read.
struct TelemetryLoadContext {
    // The connection's current game-server user id (0 when none).
    uint64_t connectionUserID = 0;
    // The connection's client number, stamped as each rebuilt packet's TelemetryVersion.
    uint16_t clientNumber = 0;
    // The current connection type, stamped on each rebuilt packet.
    eGSConnectionType connectionType = GSConnectionType_None;
};

// Parameters and states by id, for reading value blocks.
class TelemetryValueLookup {
public:
    virtual ~TelemetryValueLookup() {}
    virtual GameServerParameterBase* FindParameterByID(int id) = 0;
    virtual GameServerStateBase* FindStateByID(int id) = 0;
};

// A value block: u16 count, then (u16 id, u16 size n, n bytes) per parameter, the same for
// the states. An object whose persisted form is over 65,535 bytes is left out (logged by id).
RCOReference<DataBuffer>
WriteTelemetryValueBlock(const Qo::DynamicArray<GameServerParameterBase*>& parameters,
                         const Qo::DynamicArray<GameServerStateBase*>& states);
// Restores what the block holds, reading each known object with the data version; unknown ids
// are skipped. Stops quietly at an entry that is cut short. Returns the entries restored.
int ReadTelemetryValueBlock(const DataBuffer* block, int version, TelemetryValueLookup& lookup);

class GameServerTelemetryStore {
public:
    typedef DynamicRingBuffer<kTelemetryRingPageSize> RecordRing;

    explicit GameServerTelemetryStore(int packetSize = kTelemetryDefaultPacketSize);
    GameServerTelemetryStore(const GameServerTelemetryStore&) = delete;
    GameServerTelemetryStore& operator=(const GameServerTelemetryStore&) = delete;

    TelemetryStateSection& GetState() { return m_state; }
    const TelemetryStateSection& GetState() const { return m_state; }
    RecordRing& GetRecordRing() { return m_ring; }

    int GetPacketSize() const { return m_packetSize; }
    void SetPacketSize(int size) { m_packetSize = size > 0 ? size : kTelemetryDefaultPacketSize; }
    // A buffer of size bytes from the ring.
    RCOReference<WriteBuffer> NewBuffer(int size) { return m_ring.GetBuffer(size, 1); }
    // The open event buffer, taken from the ring when the state has none.
    WriteBuffer& GetEventBuffer();

    // The entry of the current user, made when missing. Looked up each time: inserting into
    // the user map may move its entries.
    TelemetryUserStateSection& GetCurrentUser();
    uint64_t GetCurrentUserID() const { return m_currentUserID; }
    void SelectUser(uint64_t userID);

    // The format byte of the stream last loaded (12 before any load).
    int GetLoadedDataVersion() const { return m_loadedVersion; }

    // The state stream: the format byte 12 and the state section.
    uint32_t GetStreamSize() const { return m_state.GetDataSize() + 1; }
    void SaveToStream(WriteBuffer& wb) const;
    RCOReference<DataBuffer> SaveToBuffer() const;
    // Any format 0 to 12. False, with the state unchanged, for an empty stream, an unknown
    // format or a stream that does not read whole.
    bool LoadFromStream(ReadBuffer& rb, const TelemetryLoadContext& context);

    // "GameStateCache.dat" in the external cache folder, encrypted; false when it could not
    // be written (the old file stays).
    bool SaveFile() const;
    // The start-up load: "GameStateCache.dat" (encrypted) when it exists, else the older
    // "Telemetry.dat" (plain); the file read is deleted. When its stream loads, the same bytes
    // are written back at once as "GameStateCache.dat". False when nothing loaded.
    bool LoadStartupFile(const TelemetryLoadContext& context);

    static const char* StateFileName() { return "GameStateCache.dat"; }
    static const char* LegacyStateFileName() { return "Telemetry.dat"; }

private:
    bool LoadLegacy(ReadBuffer& rb, int version, const TelemetryLoadContext& context,
                    TelemetryStateSection& state, uint64_t& currentUserID);

    TelemetryStateSection m_state;
    uint64_t m_currentUserID;
    RecordRing m_ring;
    int m_packetSize;
    int m_loadedVersion;
};

} // namespace PlatformLib
