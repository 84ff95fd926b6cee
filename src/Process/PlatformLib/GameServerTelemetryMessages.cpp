/*
 * Encodes the client's telemetry messages and decodes the server's replies, working only on the
 * buffers passed in. A reply result starts out as ignored or invalid and is upgraded once its
 * checks pass, so bad input needs no error path. Configuration bytes are hashed as received;
 * unpacking them is a separate step.
 */
#include "PlatformLib/GameServerTelemetryMessages.h"

#include "PlatformLib/MD5.h"

namespace PlatformLib {

void WriteTelemetryConfigRequest(WriteBuffer& wb, uint64_t userID, uint64_t configHash) {
    wb.WriteUInt8(TelemetryServerCommand_Config);
    wb.WriteUInt8(kTelemetryConfigRequestKind);
    wb.WriteUInt64(userID);
    wb.WriteUInt64(configHash);
}

bool WriteTelemetryDataPacket(WriteBuffer& wb, const TelemetryDataSectionClient& packet) {
    // Checked before the first write, so a refused packet leaves no stray command byte behind.
    if (wb.GetMaxLength() - wb.GetWritePos() < TelemetryDataPacketSize(packet))
        return false;
    wb.WriteUInt8(TelemetryServerCommand_Data);
    wb.WriteUInt8(kTelemetryPacketFormat);
    return packet.Write(wb);
}

uint64_t TelemetryConfigHash(const char* bytes, int n) {
    MD5 md5;
    md5.CalcDigest(bytes, n);
    return (unsigned long long)md5;
}

TelemetryConfigReply ReadTelemetryConfigReply(ReadBuffer& rb, uint64_t currentUserID) {
    TelemetryConfigReply reply;
    const int n = rb.GetRemaining();
    if (n == 1) {
        if (rb.ReadUInt8() == kTelemetryConfigUnchanged)
            reply.kind = TelemetryConfigReply::Unchanged;
        return reply;
    }
    // The header is 1 + 8 + 4 = 13 bytes, so the three reads below cannot run short.
    if (n < kTelemetryConfigReplyHeader)
        return reply;
    rb.ReadUInt8();
    const uint64_t user = rb.ReadUInt64();
    const uint32_t length = rb.ReadUInt32();
    const int rest = rb.GetRemaining();
    // With 20 bytes left, a length of 15 passes and all 20 are kept and hashed; 21 is ignored.
    if (user != currentUserID || length == 0 || length > uint32_t(rest))
        return reply;
    reply.data = rb.Read(rest);
    reply.hash = TelemetryConfigHash(reply.data->GetData(), reply.data->GetLength());
    reply.kind = TelemetryConfigReply::Full;
    return reply;
}

TelemetryDataReply ReadTelemetryDataReply(ReadBuffer& rb) {
    TelemetryDataReply reply;
    if (rb.GetRemaining() < 1)
        return reply;
    reply.valid = true;
    reply.accepted = rb.ReadUInt8() == 0;
    // An accepted reply with one to three further bytes stays valid but carries no id.
    if (reply.accepted && rb.GetRemaining() >= 4) {
        reply.hasGroupID = true;
        reply.groupID = rb.ReadUInt32();
    }
    return reply;
}

RCOReference<DataBuffer> TelemetryConfigContent(const RCOReference<DataBuffer>& data) {
    if (!data || !data->IsQOP(0))
        return data;
    ReadBuffer rb{PPtr<DataBuffer>(data)};
    return rb.UnQOP(Qo::PureString(), -1);
}

} // namespace PlatformLib
