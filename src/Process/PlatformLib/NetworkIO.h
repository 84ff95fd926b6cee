#pragma once

// The transport layer chain between the TCP socket and the game-server messages. Each layer
// takes bytes received by the layer below (its lower, towards the socket) and hands what it
// makes of them to the layer above (its upper, towards the application); bytes to send go
// the other way. Results are transport result codes (PlatformLib/Socket.h).

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/ObjectPool.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Log.h"
#include "Qo/String.h"

namespace PlatformLib {

// The transport's failures: one line each, never a key or application byte.
extern Qo::Log log_network;

class NetworkIO : public virtual ReferenceCountedObject {
public:
    // Links the new layer between lower and upper, in both directions (either may be null).
    NetworkIO(const Qo::PureString& name, NetworkIO* lower, NetworkIO* upper);
    // Neighbours that still point at this layer are left pointing at nothing.
    ~NetworkIO() override;
    NetworkIO(const NetworkIO&) = delete;
    NetworkIO& operator=(const NetworkIO&) = delete;

    virtual int NIOReceive(char* data, int len) = 0;
    // The bytes the layers below will actually send for len bytes.
    virtual int NIOGetSendBufferSize(int len) = 0;
    // A buffer to build an outgoing message of len bytes in.
    virtual RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) = 0;
    // The layers below answer the following unless a layer changes them; without a lower
    // layer: an empty view, null, false, 0 and 5.
    virtual ReadBuffer NIOCreateReceiveBuffer(const char* data, int len);
    virtual RCOReference<WriteBuffer> NIOCreateRawBuffer(int len);
    virtual bool NIOCanSend(int len) const;
    virtual int NIOGetMaxSendSize() const;
    virtual int NIOSend(char* data, int len) = 0;
    virtual int NIOIsConnected();

    const Qo::PureString GetName() const { return m_name.getPureString(); }
    NetworkIO* GetLower() const { return m_lower; }
    NetworkIO* GetUpper() const { return m_upper; }
    void SetLower(NetworkIO* lower) { m_lower = lower; }
    void SetUpper(NetworkIO* upper) { m_upper = upper; }

protected:
    Qo::EmbeddedString<32> m_name;
    NetworkIO* m_lower;
    NetworkIO* m_upper;
};

// Hands bytes through unchanged both ways.
class NullIO : public NetworkIO {
public:
    NullIO(NetworkIO* lower, NetworkIO* upper);

    int NIOReceive(char* data, int len) override;
    int NIOGetSendBufferSize(int len) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override;
    int NIOSend(char* data, int len) override;
};

// The byte area in which a packet layer assembles packets from arbitrary cuts of the stream.
class CommunicationBuffer : public ReferenceCountedObject, public PooledObject<CommunicationBuffer> {
public:
    // 128 KiB + 32: room for a whole packet and more.
    static constexpr int Capacity = 131104;

    CommunicationBuffer() : m_used(0) {}

    // Appends what fits of the len bytes at data; advances data and lowers len by the count,
    // which it returns.
    int Copy(char*& data, int& len);
    // Appends what fits; returns the count.
    int Write(const char* data, int len);
    // Drops the first n bytes (at most all) and moves the rest to the front; returns the
    // count dropped.
    int Scroll(int n);

    char* GetData() { return m_data; }
    int GetUsed() const { return m_used; }
    int GetFree() const { return Capacity - m_used; }

private:
    int m_used;
    char m_data[Capacity];
};

// A layer that turns an arbitrary cut of the received stream into whole packets: received
// bytes collect in an assembly buffer, and NIOReadPacket takes packets from its front.
class PacketIO : public NetworkIO {
public:
    // A call that would need more passes than this over its input fails.
    static const int MaxPasses = 99;

    PacketIO(const Qo::PureString& name, NetworkIO* lower, NetworkIO* upper);

    // Delivers every whole packet of the input, in order, and keeps a partial one for the
    // next call. Bytes that come back in while a packet is being delivered upwards (a layer
    // below may push freshly decoded bytes while the receiver sends) are parsed by the outer
    // call after all of its own input. 0, or the failure of NIOReadPacket; 5 for a call that
    // needs a 100th pass or for bytes pushed back beyond what can be held.
    int NIOReceive(char* data, int len) override;

    // Reads one packet at the view's read position and hands its payload up: 0 with the read
    // position past the packet, 2 when the packet is not complete yet, else a failure.
    virtual int NIOReadPacket(ReadBuffer& buffer) = 0;

    // The bytes of a partial packet held between calls (null when nothing is pending).
    CommunicationBuffer* GetAssemblyBuffer() const { return m_buffer.Get(); }
    bool IsDelivering() const { return m_delivering; }

private:
    // Parses the assembly buffer until a packet is incomplete; 0 or a failure.
    int ParseAssembled();
    int PushBack(const char* data, int len);

    PPtr<CommunicationBuffer> m_buffer;
    // Bytes pushed back during a delivery, waiting for the outer call's own input to end.
    PPtr<CommunicationBuffer> m_pushedBack;
    bool m_delivering;
    bool m_pushBackLost;
};

} // namespace PlatformLib
