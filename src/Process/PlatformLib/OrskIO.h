#pragma once

// Packet framing of the game-server stream. Each packet is a 3-byte header, big-endian: L
// (16 bits), the count of bytes after the header, then P (8 bits), the count of pad bytes
// at its end (0 to 15); then L - P payload bytes (at least one) and P pad bytes. Packets
// follow each other with no gap. Below an AES layer a packet fills whole cipher blocks.

#include "PlatformLib/NetworkIO.h"

namespace PlatformLib {

class OrskIO : public PacketIO {
public:
    static const int HeaderSize = 3;
    // L is 16 bits wide.
    static const int MaxPacketLength = 65535;
    static const int MaxPadding = 15;

    OrskIO(NetworkIO* lower, NetworkIO* upper);

    int NIOGetSendBufferSize(int len) override;
    bool NIOCanSend(int len) const override;
    int NIOGetMaxSendSize() const override;
    // A buffer from the layer below with room for the header and len payload bytes (and the
    // pad the layers below need), holding a placeholder header; the payload is written after it.
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override;
    // Frames the n bytes at data (the header place and the payload, as made by
    // NIOCreateSendBuffer) and hands them down with their pad bytes, which are zero. data must
    // have room for the pad. 5, with nothing handed down, when L would not fit 16 bits or
    // there is no payload.
    int NIOSend(char* data, int n) override;
    // 5 for a malformed header (P above 15, or L not above P); bytes after it are not read.
    int NIOReadPacket(ReadBuffer& buffer) override;
};

} // namespace PlatformLib
