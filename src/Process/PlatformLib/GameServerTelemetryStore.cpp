/*
 * Saves and restores the telemetry state and packs parameter and state values into blocks. A load
 * goes from file bytes to LoadFromStream, which picks a reader by the format byte, fills a
 * separate state and swaps it in only on success; the current user and the event buffer are then
 * set up again in the new state. Older formats are rebuilt by LoadLegacy, which turns their events
 * into packets like those the client queues now. All its reads go through StreamReader, whose
 * failure is sticky, so a cut stream shows up at the next check.
 */
#include "PlatformLib/GameServerTelemetryStore.h"

#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/System.h"

namespace PlatformLib {

namespace {

// Reads of outside bytes that say whether they were there: a failed read takes nothing and
// every later one fails too, so a loader checks once at its end.
class StreamReader {
public:
    explicit StreamReader(ReadBuffer& rb) : m_rb(rb), m_ok(true) {}

    bool Ok() const { return m_ok; }
    // Gives 0 after a failure, so the tests for optional fields at the end of a stream find
    // nothing more to read.
    int Remaining() const { return m_ok ? m_rb.GetRemaining() : 0; }
    // Fails the reader unless n bytes are left.
    bool Need(uint64_t n) {
        // Compared in 64 bits, so a caller may pass a product of a count and an entry size without
        // it wrapping to a small number.
        if (m_ok && uint64_t(m_rb.GetRemaining()) < n)
            m_ok = false;
        return m_ok;
    }
    // These reads return 0 once the reader has failed. A count that could not be read is therefore
    // 0 and its loop does not run, but the 0 looks like a real value until Ok() is checked.
    uint8_t U8() { return Need(1) ? m_rb.ReadUInt8() : 0; }
    uint16_t U16() { return Need(2) ? m_rb.ReadUInt16() : 0; }
    uint32_t U32() { return Need(4) ? m_rb.ReadUInt32() : 0; }
    uint64_t U64() { return Need(8) ? m_rb.ReadUInt64() : 0; }
    void Skip(int n) {
        if (Need(uint64_t(n)))
            m_rb.SetReadPos(m_rb.GetReadPos() + n);
    }
    // The next n bytes as their own buffer (a copy); null when they are not all there.
    RCOReference<DataBuffer> Bytes(uint64_t n) {
        if (!Need(n))
            return RCOReference<DataBuffer>();
        // The cast cannot cut n short: Need has just shown that it is no larger than
        // GetRemaining(), which is an int.
        return m_rb.Read(int(n));
    }
    void Fail() { m_ok = false; }

private:
    ReadBuffer& m_rb;
    bool m_ok;
};

// A byte above the last known enum value becomes GSConnectionType_None, so no value outside the
// enum gets into a packet.
eGSConnectionType ConnectionTypeOfByte(uint8_t b) {
    return b <= GSConnectionType_MobileUnknown ? eGSConnectionType(b) : GSConnectionType_None;
}

// The older packet record of L bytes (the caller has checked they are there): a format byte,
// the header fields of that format, then the records.
bool ReadLegacyPacket(StreamReader& in, uint32_t length, GameServerTelemetryStore& store,
                      TelemetryDataSectionClient& packet) {
    // Reading from a copy of exactly this record keeps a header that is too short from running
    // into the next packet, and leaves the outer reader past the record whatever is found inside.
    RCOReference<DataBuffer> copy = in.Bytes(length);
    if (!copy)
        return false;
    ReadBuffer rb{PPtr<DataBuffer>(copy)};
    StreamReader record(rb);
    const uint8_t format = record.U8();
    // The header grows with the format: 28 bytes below format 4, 36 at format 4 with these 8
    // bytes, and 40 from format 5 on, where a group id follows them.
    if (format >= 4)
        record.Skip(8);
    packet.SetGroupID(format >= 5 ? record.U32() : 0u);
    packet.SetTelemetryVersion(record.U16());
    packet.SetRetryCount(record.U8());
    packet.SetUserID(record.U64());
    record.Skip(9);
    packet.SetConnectionType(ConnectionTypeOfByte(record.U8()));
    packet.SetPreviousEvents(record.U32());
    packet.SetEventNum(record.U16());
    // One check covers all the header reads above, because a failed read makes the later ones fail
    // too. The fields already set in packet are then of no use, and callers drop it.
    if (!record.Ok()) {
        log_telemetry.log_(Qo::LogLevel_WARNING, "older packet record of %n bytes is too short", int(length));
        return false;
    }
    // record works on rb itself and shares its position, so rb.Read below goes on right behind the
    // header.
    const int rest = record.Remaining();
    RCOReference<WriteBuffer> data = store.NewBuffer(rest);
    if (rest > 0)
        data->Write(rb.Read(rest));
    // Has to come before the hash is made, since the hash covers the data along with the header
    // fields.
    packet.SetData(RCOReference<DataBuffer>(data.Get()));
    // Older records carry no hash; the receiver checks one.
    packet.SetSectionHash();
    return true;
}

// Older user data of data version v: unused words, then the value block.
bool ReadLegacyUserData(const RCOReference<DataBuffer>& bytes, int version, TelemetryUserStateSection& user) {
    // No data is no error: the entry keeps the version and block it already has.
    if (!bytes || bytes->GetLength() == 0)
        return true;
    // The number of leading bytes to drop depends on the version. At version 9 a 20-byte entry
    // leaves a 12-byte block; at version 7 all 20 bytes are the block.
    const int skip = version >= 9 ? 8 : (version >= 8 ? 4 : 0);
    if (bytes->GetLength() < skip)
        return false;
    // The block is kept in its old form, so it is labelled with the version it was written in and
    // not with the default of new entries.
    user.SetParameterAndStateDataVersion((unsigned char)version);
    user.SetParameterAndStateData(DataBuffer::Copy(bytes->GetData() + skip, bytes->GetLength() - skip));
    return true;
}

} // namespace

// ---- value blocks ---------------------------------------------------------------------

namespace {

// Writes one half of a value block: a count, then id, size and bytes per object. Two objects of 4
// and 2 bytes take 2 + (4 + 4) + (4 + 2) = 16 bytes. An oversized object is left out before
// anything of it is written, so the entries stay in step.
template <class T>
void WriteBlockPart(WriteBuffer& wb, const Qo::DynamicArray<T*>& objects, const char* tooLarge) {
    // The count is known only after the loop because objects may be skipped, so a 0 holds its
    // place and is overwritten at the end.
    const int countPos = wb.GetWritePos();
    wb.WriteUInt16(0);
    int count = 0;
    // Stops at 65,535 written entries, the most the 16-bit count can state; objects after that are
    // not written.
    for (int i = 0; i < objects.count && count < 0xFFFF; ++i) {
        // The size goes out ahead of the value, so Write must produce exactly GetDataSize() bytes;
        // the reader finds the next entry by this number.
        const uint32_t size = objects[i]->GetDataSize();
        if (size > 0xFFFF) {
            log_telemetry.log_(Qo::LogLevel_WARNING, Qo::PureString(tooLarge), objects[i]->GetID(),
                               int(size));
            continue;
        }
        wb.WriteUInt16(uint16_t(objects[i]->GetID()));
        wb.WriteUInt16(uint16_t(size));
        objects[i]->Write(wb);
        ++count;
    }
    // The base class overload takes a position, which lets the count be filled in at countPos and
    // not appended at the end.
    int pos = countPos;
    wb.DataBuffer::WriteUInt16(pos, uint16_t(count));
}

// False when the block ends inside this part.
template <class F> bool ReadBlockPart(StreamReader& in, ReadBuffer& rb, int version, F find, int& restored) {
    // in and rb are two views of the same position: in checks the lengths, rb gives access to the
    // bytes. Pass a reader made on this very rb.
    const uint16_t count = in.U16();
    if (!in.Ok())
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        if (!in.Need(4))
            return false;
        const uint16_t id = in.U16();
        const uint16_t size = in.U16();
        if (!in.Need(size))
            return false;
        const int start = rb.GetReadPos();
        if (auto* object = find(int(id))) {
            // The object gets a window of just its own bytes, so one that reads too far cannot
            // take bytes from the next entry.
            ReadBuffer value = ReadBuffer::Attach(rb.GetSubBuffer().View().GetData() + start, size);
            if (object->Read(value, version))
                ++restored;
        }
        // Moves on by the stored size and not by what the object consumed. This is what lets
        // unknown ids, failed reads and values of another length pass without shifting the entries
        // behind them.
        rb.SetReadPos(start + size);
    }
    return true;
}

} // namespace

RCOReference<DataBuffer>
WriteTelemetryValueBlock(const Qo::DynamicArray<GameServerParameterBase*>& parameters,
                         const Qo::DynamicArray<GameServerStateBase*>& states) {
    RCOReference<WriteBuffer> wb(new WriteBuffer(256));
    // Parameters come first and states second, without a marker between them;
    // ReadTelemetryValueBlock depends on this order.
    WriteBlockPart(*wb, parameters, "parameter %n: %n bytes do not fit a value block");
    WriteBlockPart(*wb, states, "state %n: %n bytes do not fit a value block");
    return RCOReference<DataBuffer>(wb.Get());
}

int ReadTelemetryValueBlock(const DataBuffer* block, int version, TelemetryValueLookup& lookup) {
    int restored = 0;
    if (!block || block->GetLength() < 2)
        return 0;
    ReadBuffer rb = ReadBuffer::Attach(block->GetData(), block->GetLength());
    StreamReader in(rb);
    // The states start where the parameters end, so they can be found only when the first part was
    // read whole. Entries restored before a cut stay restored and are counted.
    if (ReadBlockPart(
            in, rb, version, [&](int id) { return lookup.FindParameterByID(id); }, restored))
        ReadBlockPart(
            in, rb, version, [&](int id) { return lookup.FindStateByID(id); }, restored);
    return restored;
}

// ---- the store ------------------------------------------------------------------------

GameServerTelemetryStore::GameServerTelemetryStore(int packetSize)
    : m_currentUserID(0), m_packetSize(kTelemetryDefaultPacketSize), m_loadedVersion(kTelemetryStateFormat) {
    // Goes through the setter so that a size of 0 or less becomes the default, and comes before
    // the event buffer, which is made in this size.
    SetPacketSize(packetSize);
    GetCurrentUser();
    m_state.SetEventBuffer(NewBuffer(m_packetSize));
}

WriteBuffer& GameServerTelemetryStore::GetEventBuffer() {
    // The buffer gets the packet size of this moment; a later SetPacketSize does not change one
    // that is already open.
    if (!m_state.GetEventBuffer())
        m_state.SetEventBuffer(NewBuffer(m_packetSize));
    return *m_state.m_EventBuffer;
}

TelemetryUserStateSection& GameServerTelemetryStore::GetCurrentUser() {
    if (TelemetryUserStateSection* user = m_state.m_Users.FindValue(m_currentUserID))
        return *user;
    TelemetryUserStateSection& user = m_state.m_Users.InsertElement(m_currentUserID);
    // The id is kept twice, as the map key and inside the section, and the insert sets only the
    // key.
    user.SetUserID(m_currentUserID);
    return user;
}

void GameServerTelemetryStore::SelectUser(uint64_t userID) {
    m_currentUserID = userID;
    GetCurrentUser();
}

void GameServerTelemetryStore::SaveToStream(WriteBuffer& wb) const {
    wb.WriteUInt8(uint8_t(kTelemetryStateFormat));
    m_state.Write(wb);
}

RCOReference<DataBuffer> GameServerTelemetryStore::SaveToBuffer() const {
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(GetStreamSize())));
    SaveToStream(*wb);
    return RCOReference<DataBuffer>(wb.Get());
}

// Both readers fill a local state, so a failure halfway needs no undoing in m_state. On success
// the current user is the connection's user, whatever user was selected before the load.
bool GameServerTelemetryStore::LoadFromStream(ReadBuffer& rb, const TelemetryLoadContext& context) {
    if (rb.GetRemaining() < 1)
        return false;
    const int version = rb.ReadUInt8();
    TelemetryStateSection state;
    uint64_t currentUserID = m_currentUserID;
    bool ok;
    if (version == kTelemetryStateFormat) {
        ok = state.Read(rb);
        currentUserID = context.connectionUserID;
    } else if (version < kTelemetryStateFormat) {
        ok = LoadLegacy(rb, version, context, state, currentUserID);
    } else {
        ok = false;
    }
    if (!ok) {
        log_telemetry.log_(Qo::LogLevel_WARNING, "state stream of format %n and %n bytes does not read",
                           version, rb.GetLength());
        m_ring.CollectGarbage();
        return false;
    }
    // Must come before SelectUser and GetEventBuffer, which add a missing user entry or buffer to
    // m_state; done earlier, their additions would be overwritten here.
    m_state = state;
    m_loadedVersion = version;
    SelectUser(currentUserID);
    // A stored buffer keeps its own memory, outside the ring's bound.
    GetEventBuffer();
    m_ring.CollectGarbage();
    return true;
}

// Reads the older layout in the fixed order of the numbered steps, with no markers between them,
// so a wrong length in one step spoils all that follow. Formats 0 to 7 store single events that
// are packed into packets here, and formats 8 to 11 store whole packets. The format byte has
// already been taken by the caller.
bool GameServerTelemetryStore::LoadLegacy(ReadBuffer& rb, int version, const TelemetryLoadContext& context,
                                          TelemetryStateSection& state, uint64_t& currentUserID) {
    StreamReader in(rb);
    // 1: earlier events.
    uint32_t previous = 0;
    if (version <= 7) {
        in.U32();
        previous = in.U32();
    }
    // 2: per-type counters.
    const uint16_t types = in.U16();
    // Six bytes per entry, a 16-bit id and a 32-bit count: 3 types need 18 bytes. Checking the
    // total first refuses a false count before the map grows.
    if (!in.Need(uint64_t(types) * 6))
        return false;
    for (uint16_t i = 0; i < types; ++i) {
        const uint16_t id = in.U16();
        const uint32_t count = in.U32();
        // When an id occurs twice, the later count replaces the earlier one.
        if (unsigned int* existing = state.m_EventIDMap.FindValue((unsigned int)id))
            *existing = count;
        else
            state.m_EventIDMap.InsertElement(id) = count;
    }
    // 3, 4: the send queue, from single records or whole packets.
    tTelemetrySendQueue& queue = state.m_SendQueue;
    queue.RemoveAll();
    if (version <= 7) {
        // Each event has a prefix that is skipped, then a 16-bit length. At format 5 that is at
        // least 9 + 2 bytes, so 100 events need 1,100 bytes even if they are all empty.
        const int prefix = version <= 3 ? 1 : (version <= 5 ? 9 : 8);
        const uint32_t events = in.U32();
        if (!in.Need(uint64_t(events) * uint64_t(prefix + 2)))
            return false;
        TelemetryDataSectionClient* tail = nullptr;
        RCOReference<WriteBuffer> tailData;
        for (uint32_t i = 0; i < events && in.Ok(); ++i) {
            in.Skip(prefix);
            const uint16_t length = in.U16();
            RCOReference<DataBuffer> record = in.Bytes(length);
            if (!record)
                return false;
            // Fills the open packet as long as the record fits. With room for 10,240 bytes,
            // records of 6,000 and 4,000 share a packet; one of 3,000 no longer fits the 240 left
            // and opens the next.
            if (tail && tailData->GetMaxLength() - tailData->GetLength() >= length) {
                tailData->Write(record);
                tail->SetEventNum((unsigned short)(tail->GetEventNum() + 1));
                continue;
            }
            // Such a record would not fit an empty packet either. It is dropped alone: the open
            // packet stays open for the records after it.
            if (length > m_packetSize) {
                log_telemetry.log_(Qo::LogLevel_WARNING,
                                   "older event record of %n bytes exceeds a packet; skipped", int(length));
                continue;
            }
            if (tail) {
                previous += tail->GetEventNum();
                // Hashed only when the packet is closed, since each added record changes its data
                // and EventNum. The last packet gets its hash after the loop.
                tail->SetSectionHash();
            }
            tail = &queue.Push();
            tail->Reset();
            tail->SetGroupID(state.GetNextGroupID());
            tail->SetUserID(currentUserID);
            tail->SetTelemetryVersion(context.clientNumber);
            tail->SetConnectionType(context.connectionType);
            tailData = NewBuffer(m_packetSize);
            tailData->Write(record);
            tail->SetData(RCOReference<DataBuffer>(tailData.Get()));
            tail->SetEventNum(1);
            state.SetNextGroupID(state.GetNextGroupID() + 1);
            state.SetPreviousEvents(previous);
        }
        if (tail)
            tail->SetSectionHash();
    } else {
        const uint16_t packets = in.U16();
        if (!in.Need(uint64_t(packets) * 2))
            return false;
        for (uint16_t i = 0; i < packets; ++i) {
            const uint16_t length = in.U16();
            if (!in.Need(length))
                return false;
            TelemetryDataSectionClient packet;
            if (!ReadLegacyPacket(in, length, *this, packet))
                return false;
            queue.Push(packet);
        }
    }
    if (!in.Ok())
        return false;
    // 5: the users.
    state.m_Users.Init(32);
    // Formats up to 3 hold one user without an id, who is taken to be the connection's user. From
    // format 4 on, a count byte and an id per user are stored.
    const int users = version <= 3 ? 1 : in.U8();
    for (int i = 0; i < users; ++i) {
        const uint64_t id = version <= 3 ? context.connectionUserID : in.U64();
        RCOReference<DataBuffer> data;
        if (version <= 7) {
            // The user data of these formats runs to the end of the stream.
            data = in.Bytes(uint64_t(in.Remaining()));
        } else {
            const uint32_t length = in.U32();
            data = in.Bytes(length);
        }
        if (!in.Ok())
            return false;
        // An id that occurs twice fills the same entry again instead of making a second one.
        TelemetryUserStateSection* user = state.m_Users.FindValue(id);
        if (!user)
            user = &state.m_Users.InsertElement(id);
        user->SetUserID(id);
        if (!ReadLegacyUserData(data, version, *user)) {
            log_telemetry.log_(Qo::LogLevel_WARNING, "older user data of %n bytes is too short",
                               data->GetLength());
            return false;
        }
    }
    // 6: the current user.
    currentUserID = context.connectionUserID;
    // Looked up only after the loop, as its inserts may move entries. The connection's user need
    // not be in the stream, but the time read next needs an entry to go to.
    TelemetryUserStateSection* current = state.m_Users.FindValue(currentUserID);
    if (!current) {
        current = &state.m_Users.InsertElement(currentUserID);
        current->SetUserID(currentUserID);
    }
    // 7: the last forced report.
    if (in.Remaining() > 7) {
        const uint64_t time = in.U64();
        DateTime date;
        // Formats up to 4 store a Unix time, later ones the Qo time value.
        if (version <= 4)
            date.FromUnixTime(time);
        else
            date.FromQoTime(Qo::BigTime(int64_t(time)));
        current->SetLastForcedStateTime(date);
    }
    // 8: one more packet.
    if (version >= 3 && version <= 7 && in.Remaining() > 3) {
        const uint32_t length = in.U32();
        // A length past the end of the stream only leaves this packet out, while a packet that is
        // there but too short for its header fails the whole load.
        if (uint64_t(in.Remaining()) >= length) {
            TelemetryDataSectionClient packet;
            if (!ReadLegacyPacket(in, length, *this, packet))
                return false;
            queue.Push(packet);
        }
    }
    // 9: the last valid user.
    if (version >= 7 && in.Remaining() > 7)
        state.SetLastValidUserID(in.U64());
    return in.Ok();
}

bool GameServerTelemetryStore::SaveFile() const {
    SaveFileToCacheJob job(Qo::PureString(StateFileName()), SaveToBuffer(), SecurityEncrypted);
    // Run directly on the calling thread, so the error code can be read in the next line.
    job.OnRun();
    return job.GetErrorCode() == FileErrorNone;
}

bool GameServerTelemetryStore::LoadStartupFile(const TelemetryLoadContext& context) {
    const Qo::PureString stateName(StateFileName());
    // Decides both the name and the security mode: the two files differ in encryption, so name and
    // mode have to be chosen together.
    const bool current = FileInfo(System::Get()->GetExternalCacheFilePath(stateName)).kind != 0;
    LoadFileFromCacheJob job(current ? stateName : Qo::PureString(LegacyStateFileName()),
                             current ? SecurityEncrypted : SecurityNone, true);
    job.OnRun();
    RCOReference<DataBuffer> bytes = job.GetResult();
    if (!bytes)
        return false;
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    if (!LoadFromStream(rb, context))
        return false;
    // The read removed the file, so it is put back for the next start. Bytes from the older file
    // go out unchanged under the new name, which works because the format byte, not the name,
    // picks the reader. The result tells of the load only, not of this write.
    SaveFileToCacheJob save(stateName, bytes, SecurityEncrypted);
    save.OnRun();
    return true;
}

} // namespace PlatformLib
