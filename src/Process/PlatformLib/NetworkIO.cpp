/*
 * Links transport layers into a chain and cuts the received stream into packets. The base class
 * passes questions it cannot answer to the lower layer, and NullIO relays data both ways. PacketIO
 * gathers input in m_buffer, lets NIOReadPacket take packets from its front, and holds bytes that
 * arrive during a delivery in m_pushedBack. The links are plain pointers that own nothing, so a
 * layer must outlive its use by its neighbours.
 */
#include "PlatformLib/NetworkIO.h"

#include "PlatformLib/Socket.h"

#include <string.h>

namespace PlatformLib {

Qo::Log log_network(Qo::log, "network", Qo::LogLevel_NOTICE);

// ---- NetworkIO --------------------------------------------------------------------------

NetworkIO::NetworkIO(const Qo::PureString& name, NetworkIO* lower, NetworkIO* upper)
    : m_name(name), m_lower(lower), m_upper(upper) {
    if (lower)
        lower->m_upper = this;
    if (upper)
        upper->m_lower = this;
}

NetworkIO::~NetworkIO() {
    // The neighbour may have been linked to another layer since, and that link must survive. The
    // two neighbours are not joined to each other.
    if (m_lower && m_lower->m_upper == this)
        m_lower->m_upper = nullptr;
    if (m_upper && m_upper->m_lower == this)
        m_upper->m_lower = nullptr;
}

ReadBuffer NetworkIO::NIOCreateReceiveBuffer(const char* data, int len) {
    return m_lower ? m_lower->NIOCreateReceiveBuffer(data, len) : ReadBuffer();
}

RCOReference<WriteBuffer> NetworkIO::NIOCreateRawBuffer(int len) {
    return m_lower ? m_lower->NIOCreateRawBuffer(len) : RCOReference<WriteBuffer>();
}

bool NetworkIO::NIOCanSend(int len) const {
    return m_lower ? m_lower->NIOCanSend(len) : false;
}

int NetworkIO::NIOGetMaxSendSize() const {
    return m_lower ? m_lower->NIOGetMaxSendSize() : 0;
}

int NetworkIO::NIOIsConnected() {
    return m_lower ? m_lower->NIOIsConnected() : TransportFailed;
}

// ---- NullIO -----------------------------------------------------------------------------

NullIO::NullIO(NetworkIO* lower, NetworkIO* upper) : NetworkIO(Qo::PureString("NullIO"), lower, upper) {}

int NullIO::NIOReceive(char* data, int len) {
    return m_upper ? m_upper->NIOReceive(data, len) : TransportFailed;
}

int NullIO::NIOGetSendBufferSize(int len) {
    return m_lower ? m_lower->NIOGetSendBufferSize(len) : len;
}

RCOReference<WriteBuffer> NullIO::NIOCreateSendBuffer(int len) {
    return m_lower ? m_lower->NIOCreateSendBuffer(len) : RCOReference<WriteBuffer>();
}

int NullIO::NIOSend(char* data, int len) {
    return m_lower ? m_lower->NIOSend(data, len) : TransportFailed;
}

// ---- CommunicationBuffer ----------------------------------------------------------------

int CommunicationBuffer::Copy(char*& data, int& len) {
    // With 4 bytes free and 10 offered, data moves on by 4 and len drops to 6, ready for the next
    // pass.
    int count = Write(data, len);
    data += count;
    len -= count;
    return count;
}

int CommunicationBuffer::Write(const char* data, int len) {
    int count = len < GetFree() ? len : GetFree();
    if (count <= 0)
        return 0;
    memcpy(m_data + m_used, data, size_t(count));
    m_used += count;
    return count;
}

int CommunicationBuffer::Scroll(int n) {
    int count = n < m_used ? n : m_used;
    if (count <= 0)
        return 0;
    memmove(m_data, m_data + count, size_t(m_used - count));
    m_used -= count;
    return count;
}

// ---- PacketIO ---------------------------------------------------------------------------

PacketIO::PacketIO(const Qo::PureString& name, NetworkIO* lower, NetworkIO* upper)
    : NetworkIO(name, lower, upper), m_delivering(false), m_pushBackLost(false) {}

int PacketIO::NIOReceive(char* data, int len) {
    if (len < 0)
        return TransportFailed;
    // NIOReadPacket is reading a view into m_buffer at this point, so the buffer must not change;
    // the bytes are set aside.
    if (m_delivering)
        return PushBack(data, len);
    if (!m_buffer)
        m_buffer = new CommunicationBuffer();
    // Each pass fills the assembly buffer from the input, then takes every whole packet out
    // of it. After all packets that fit have gone, at most one partial packet (65,537 bytes)
    // is left, so every pass makes room for more input.
    for (int pass = 1;; ++pass) {
        // Pushed-back bytes wait until len is 0, which keeps them behind the outer call's own
        // input.
        if (len > 0) {
            m_buffer->Copy(data, len);
        } else if (m_pushedBack) {
            int moved = m_buffer->Write(m_pushedBack->GetData(), m_pushedBack->GetUsed());
            m_pushedBack->Scroll(moved);
            if (m_pushedBack->GetUsed() == 0)
                m_pushedBack = nullptr;
        }
        int code = ParseAssembled();
        if (code != TransportOK)
            return code;
        // Stops a receiver that keeps causing new push-backs from holding the call forever. The
        // 100th pass still parses before it fails.
        if (pass > MaxPasses)
            return TransportFailed;
        if (len == 0 && !m_pushedBack)
            break;
    }
    if (m_buffer->GetUsed() == 0)
        m_buffer = nullptr;
    return TransportOK;
}

int PacketIO::ParseAssembled() {
    for (;;) {
        ReadBuffer view = ReadBuffer::Attach(m_buffer->GetData(), m_buffer->GetUsed());
        m_delivering = true;
        int code = NIOReadPacket(view);
        m_delivering = false;
        // Checked before the packet's own code, so that a TransportOK from NIOReadPacket cannot
        // hide the loss.
        if (m_pushBackLost) {
            m_pushBackLost = false;
            return TransportFailed;
        }
        // This is the loop's only successful way out. NIOReadPacket must therefore return
        // TransportNotYet for an empty view, which it gets once the last whole packet is gone.
        if (code == TransportNotYet)
            return TransportOK;
        if (code != TransportOK)
            return code;
        // The read position decides what is dropped: a packet reported as TransportOK without
        // moving it would be delivered again.
        m_buffer->Scroll(view.GetReadPos());
    }
}

int PacketIO::PushBack(const char* data, int len) {
    if (!m_pushedBack)
        m_pushedBack = new CommunicationBuffer();
    // The limit is one buffer's Capacity for all bytes waiting, not for each call.
    if (m_pushedBack->Write(data, len) < len) {
        // Dropping bytes would corrupt the stream unseen: the outer call fails instead.
        m_pushBackLost = true;
        return TransportFailed;
    }
    return TransportOK;
}

} // namespace PlatformLib
