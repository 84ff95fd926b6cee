#pragma once

// One client TCP connection to the game server, run as a process: it resolves "host:port",
// connects a non-blocking IPv4 socket, builds the layer chain (protocol layer, then packet
// layer) and keeps the socket drained both ways every tick. Received packets go to the
// owner's delegate, or wait in a queue when none is set.
//
// The chain is a ring through the channel's own layer: its lower link is the packet layer
// (where messages go in), its upper link the protocol layer (where socket bytes go in). So
// the channel's NIOSend takes wire bytes and its NIOReceive takes packet payloads.

#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/Queue.h"
#include "PlatformLib/Socket.h"

#include "Qo/Delegate.h"

namespace PlatformLib {

class SSLIO;

// The protocol layer.
enum eConnectionType {
    CT_Normal = 0,    // plain TCP
    CT_AES = 1,       // AES with the transport key
    CT_LegacySSL = 2, // TLS 1.2 or newer
    CT_SSL = 3,       // TLS 1.2
};
extern const char* const CTNames[4];

// The packet layer.
enum eTCPPacketType {
    PT_Stream = 0, // bytes as they arrive
    PT_Framed = 1, // framed packets
};

class TCPChannelBase : public Process {
public:
    using ReceiveDelegate = Qo::DelegateBaseVoid2<PPtr<TCPChannelBase>, ReadBuffer&>;

    TCPChannelBase(const Qo::PureString& name, const Qo::PureString& host);

    virtual RCOReference<WriteBuffer> CreateSendBuffer(int len) = 0;
    virtual int Send(const char* data, int len, int& sent) = 0;
    virtual int Send(RCOReference<WriteBuffer> buffer, int& sent) = 0;
    virtual int Send(RCOReference<WriteBuffer> buffer) = 0;
    virtual bool IsSending() = 0;
    virtual void Flush() = 0;

    const Qo::String& GetHost() const { return m_host; }

    // Set by the owner directly; called on the channel's thread for every packet.
    ReceiveDelegate m_receiveDelegate;

protected:
    Qo::String m_host;
};

class DefaultTCPChannel : public TCPChannelBase, public NetworkIO {
public:
    // Bytes read from the socket per call.
    static const int ReceiveChunk = 6536;
    // Seconds: the whole start, the wait before polling a slow connect, the poll, the drain.
    static constexpr double StartLimit = 10.0;
    static constexpr double ConnectWait = 1.0;
    static constexpr double ConnectPoll = 0.1;
    static constexpr double DrainLimit = 10.0;

    // Registers itself with the process manager. A type outside the tables is a caller's
    // error (fatal).
    DefaultTCPChannel(const Qo::PureString& host, eConnectionType connection, eTCPPacketType packets);
    ~DefaultTCPChannel() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    // A buffer from the packet layer; framed, it already holds the header's place.
    RCOReference<WriteBuffer> CreateSendBuffer(int len) override;
    // At most the packet layer's NIOGetMaxSendSize bytes; a failure stops the channel.
    int Send(const char* data, int len, int& sent) override;
    int Send(RCOReference<WriteBuffer> buffer, int& sent) override;
    // The buffer's bytes into the packet layer: its code. A full buffer below (4) or a
    // failed connection stops the channel with that error.
    int Send(RCOReference<WriteBuffer> buffer) override;
    // Bytes wait in the send buffer or the TLS layer.
    bool IsSending() override;
    // Blocks until nothing waits or the process ends, ticking it; 4 after 10 s.
    void Flush() override;

    // The top of the ring: a received packet's payload.
    int NIOReceive(char* data, int len) override;
    int NIOGetSendBufferSize(int len) override { return len; }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override;
    ReadBuffer NIOCreateReceiveBuffer(const char* data, int len) override;
    RCOReference<WriteBuffer> NIOCreateRawBuffer(int len) override;
    bool NIOCanSend(int len) const override;
    int NIOGetMaxSendSize() const override;
    // The bottom of the ring: wire bytes for the socket, queued behind earlier ones.
    int NIOSend(char* data, int len) override;
    int NIOIsConnected() override;

    int GetStartStep() const { return m_startStep; }
    eConnectionType GetConnectionType() const { return m_connectionType; }
    eTCPPacketType GetPacketType() const { return m_packetType; }
    NetworkIO* GetPacketLayer() const { return m_packetLayer.Get(); }
    NetworkIO* GetProtocolLayer() const { return m_protocolLayer.Get(); }
    int GetQueuedBytes() const { return m_sendBuffer ? m_sendBuffer->GetUsed() : 0; }
    QueueBase<ReadBuffer, NoLock>& GetReceiveQueue() { return m_receiveQueue; }

    // The name a TLS peer must prove: the host text without its port (and brackets).
    static Qo::String PeerNameOf(const Qo::PureString& host);

private:
    void SetProtocol();
    void ProcessSend();
    void ProcessReceive();
    void CloseSockets();
    // Records the first failure, with one log line (none when what is null: the layer that
    // failed has logged it).
    void Fail(int code, const char* what);
    static double Now();

    int m_startStep;
    eConnectionType m_connectionType;
    eTCPPacketType m_packetType;
    double m_connectStart;
    // A failure the connecting socket reported while step 2 polled it (reported only once).
    int m_connectFailure;
    bool m_failureReported;
    PPtr<ResolveAddressJob> m_resolveJob;
    PPtr<SocketBase> m_ipv4Socket;
    PPtr<SocketBase> m_socket;
    PPtr<CommunicationBuffer> m_sendBuffer;
    PPtr<NetworkIO> m_packetLayer;
    PPtr<NetworkIO> m_protocolLayer;
    PPtr<SSLIO> m_ssl;
    QueueBase<ReadBuffer, NoLock> m_receiveQueue;
    char m_receiveWork[ReceiveChunk];
};

} // namespace PlatformLib
