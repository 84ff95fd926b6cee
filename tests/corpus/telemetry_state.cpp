// Seeds for fuzz/telemetry_state.cpp: whole state streams. Format 12 from the store itself
// (an open buffer with one record, two queued packets, two users with value blocks); formats
// 0 to 11 from the test-only older-layout writer, with records or packets, users and the
// trailing fields each format has.

#include "corpus/Corpus.h"
#include "writers/TelemetryLegacyWriter.h"

#include "PlatformLib/GameServerTelemetryStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace PlatformLib;

const Bytes kValueBlock = {0, 1, 0, 11, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 21, 0, 2, 3, 1};

Bytes CurrentStream() {
    GameServerTelemetryStore store;
    store.GetEventBuffer().Write(4, "\x05\x00\x01\x02");
    store.GetState().SetEventNum(1);
    for (unsigned i = 0; i < 2; ++i) {
        TelemetryDataSectionClient& p = store.GetState().m_SendQueue.Push();
        p.SetGroupID(i);
        p.SetRetryCount((unsigned char)(3 * i));
        p.SetData(DataBuffer::Copy("\x01\x02\x03", 3));
        p.SetSectionHash();
    }
    store.SelectUser(7);
    store.GetCurrentUser().SetParameterAndStateData(
        DataBuffer::Copy(reinterpret_cast<const char*>(kValueBlock.data()), int(kValueBlock.size())));
    store.SelectUser(0);
    RCOReference<DataBuffer> b = store.SaveToBuffer();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b->GetData());
    return Bytes(p, p + b->GetLength());
}

Bytes OlderStream(int format) {
    qotest::TelemetryLegacyWriter w(format);
    w.previousEvents = 3;
    w.eventCounts = {{3, 17}};
    if (format <= 7) {
        w.events = {Bytes(12, 0x42), Bytes(9, 0x43)};
    } else {
        qotest::TelemetryLegacyWriter::Packet p;
        p.recordFormat = uint8_t(format % 6);
        p.groupID = 4;
        p.eventNum = 1;
        p.data = Bytes(12, 0x42);
        w.packets = {p};
    }
    w.users = {{66, kValueBlock}};
    if (format >= 8)
        w.users.push_back({67, {}});
    w.withTime = true;
    w.forcedStateTime = 0x0EDDCA78D9000000ull;
    w.withLastValidUser = true;
    w.lastValidUserID = 66;
    return w.bytes();
}

qotest::CorpusGenerator seeds("telemetry_state", [](const std::string& dir) {
    qotest::writeSeed(dir, "format_12", CurrentStream());
    for (int format = 0; format <= 11; ++format)
        qotest::writeSeed(dir, "format_" + std::to_string(format), OlderStream(format));
    // Format 11 without users keeps its trailing fields.
    qotest::TelemetryLegacyWriter bare(11);
    bare.withTime = true;
    bare.withLastValidUser = true;
    qotest::writeSeed(dir, "format_11_no_users", bare.bytes());
});

} // namespace
