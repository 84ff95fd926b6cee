#pragma once

// The messages of the telemetry channel 'M', byte by byte: the configuration request and
// the data packet the client sends, the configuration reply and the data reply the server
// sends. Writers add what follows the channel byte (which the channel's send buffer holds
// already); readers take what follows it. Nothing here keeps state.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerTelemetrySections.h"

#include <stdint.h>

namespace PlatformLib {

const char kTelemetryChannel = 'M';

enum eTelemetryServerCommand : uint8_t {
    TelemetryServerCommand_Config = 0,
    TelemetryServerCommand_Data = 2,
};

// The request kind of a configuration request.
const uint8_t kTelemetryConfigRequestKind = 3;
// A configuration reply of this one byte: the configuration in use stays.
const uint8_t kTelemetryConfigUnchanged = 15;
// The format byte in front of a packet.
const uint8_t kTelemetryPacketFormat = 12;
// Bytes of a configuration request after the channel byte (command, kind, user id, hash).
const int kTelemetryConfigRequestSize = 18;
// Bytes of a full configuration reply's header after the command byte.
const int kTelemetryConfigReplyHeader = 13;

// command 0, kind 3, the user id and the configuration hash, both big-endian.
void WriteTelemetryConfigRequest(WriteBuffer& wb, uint64_t userID, uint64_t configHash);

// Bytes of a data packet after the channel byte: command, format, the packet section.
inline int TelemetryDataPacketSize(const TelemetryDataSectionClient& packet) {
    return 2 + int(packet.GetDataSize());
}
// command 2, format 12, the packet section. False, nothing written, without room.
bool WriteTelemetryDataPacket(WriteBuffer& wb, const TelemetryDataSectionClient& packet);

struct TelemetryConfigReply {
    enum Kind {
        // Malformed, empty, of another user, or announcing more bytes than it carries.
        Ignored,
        // The one byte 15.
        Unchanged,
        // A configuration: data and its hash.
        Full,
    };
    Kind kind = Ignored;
    // Every byte after the header, whatever the length field says.
    RCOReference<DataBuffer> data;
    // The 64-bit MD5 value of data.
    uint64_t hash = 0;
};

// The reply after its command byte, for the current user.
TelemetryConfigReply ReadTelemetryConfigReply(ReadBuffer& rb, uint64_t currentUserID);

struct TelemetryDataReply {
    // False for a reply without its status byte: it is ignored.
    bool valid = false;
    bool accepted = false;
    // Accepted replies may name the packet; without the id nothing is removed.
    bool hasGroupID = false;
    uint32_t groupID = 0;
};

// The reply after its command byte.
TelemetryDataReply ReadTelemetryDataReply(ReadBuffer& rb);

// The configuration bytes to parse: a packed package gives its first file (null when it
// cannot be read), anything else is the text itself.
RCOReference<DataBuffer> TelemetryConfigContent(const RCOReference<DataBuffer>& data);

// The 64-bit MD5 value of the bytes (the configuration hash).
uint64_t TelemetryConfigHash(const char* bytes, int n);

} // namespace PlatformLib
