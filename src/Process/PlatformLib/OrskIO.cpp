/*
 * Frames outgoing packets and unframes incoming ones between two network layers. A sender takes a
 * buffer from NIOCreateSendBuffer, writes the payload after the three placeholder bytes and passes
 * header and payload together to NIOSend, which fills the header in. The size queries add or
 * subtract the header, so the layers above count payload bytes only.
 */
#include "PlatformLib/OrskIO.h"

#include "PlatformLib/Socket.h"

#include <string.h>

namespace PlatformLib {

OrskIO::OrskIO(NetworkIO* lower, NetworkIO* upper) : PacketIO(Qo::PureString("Orsk"), lower, upper) {}

int OrskIO::NIOGetSendBufferSize(int len) {
    return m_lower ? m_lower->NIOGetSendBufferSize(len + HeaderSize) : len + HeaderSize;
}

bool OrskIO::NIOCanSend(int len) const {
    return m_lower ? m_lower->NIOCanSend(len + HeaderSize) : false;
}

int OrskIO::NIOGetMaxSendSize() const {
    int size = m_lower ? m_lower->NIOGetMaxSendSize() - HeaderSize : 0;
    return size > 0 ? size : 0;
}

RCOReference<WriteBuffer> OrskIO::NIOCreateSendBuffer(int len) {
    if (!m_lower)
        return RCOReference<WriteBuffer>();
    RCOReference<WriteBuffer> buffer = m_lower->NIOCreateSendBuffer(len + HeaderSize);
    if (buffer) {
        buffer->WriteUInt16(0);
        buffer->WriteUInt8(0);
    }
    return buffer;
}

int OrskIO::NIOSend(char* data, int n) {
    // A packet longer than L can say, or one without payload, would break the peer's stream.
    if (!m_lower || !data || n <= HeaderSize || n > MaxPacketLength + HeaderSize)
        return TransportFailed;
    // The layer below decides the final size, and the difference becomes padding. If it rounds 20
    // bytes up to 32, L is 29 and P is 12, which leaves the 17 payload bytes.
    const int total = m_lower->NIOGetSendBufferSize(n);
    const int length = total - HeaderSize;
    const int pad = total - n;
    // Tested again after rounding: n = 65538 passes the first test, but a single pad byte then
    // takes L past 65535.
    if (length > MaxPacketLength || pad < 0 || pad > MaxPadding)
        return TransportFailed;
    unsigned char* header = reinterpret_cast<unsigned char*>(data);
    header[0] = (unsigned char)(length >> 8);
    header[1] = (unsigned char)length;
    header[2] = (unsigned char)pad;
    if (pad > 0)
        memset(data + n, 0, size_t(pad));
    return m_lower->NIOSend(data, total);
}

int OrskIO::NIOReadPacket(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < HeaderSize)
        return TransportNotYet;
    const int start = buffer.GetReadPos();
    const int length = buffer.ReadUInt16();
    const int pad = buffer.ReadUInt8();
    if (pad > MaxPadding || length <= pad)
        return TransportFailed;
    if (buffer.GetRemaining() < length)
        return TransportNotYet;
    // The payload is handed up where it lies; the layer above copies what it keeps.
    char* payload = const_cast<char*>(buffer.GetSubBuffer().View().GetData()) + start + HeaderSize;
    if (m_upper)
        m_upper->NIOReceive(payload, length - pad);
    buffer.SetReadPos(start + HeaderSize + length);
    return TransportOK;
}

} // namespace PlatformLib
