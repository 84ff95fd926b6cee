/*
 * Drives one client connection through numbered start steps and pumps bytes between a non-blocking
 * socket and a chain of layers. OnStart resolves, connects, builds the protocol layer and pumps
 * until the packet layer reports connected; OnWork keeps pumping; OnStop drains the queue and
 * closes the sockets. Outgoing messages enter at the packet layer and return as wire bytes to
 * NIOSend, which queues in m_sendBuffer what the socket does not take. Incoming bytes leave
 * ProcessReceive by the upper link and return as payloads to NIOReceive. Failures meet in Fail,
 * whose error ends the running state.
 */
#include "PlatformLib/TCPChannel.h"

#include "PlatformLib/AESIO.h"
#include "PlatformLib/OrskIO.h"
#include "PlatformLib/SSLIO.h"
#include "PlatformLib/TCPBuffer.h"
#include "PlatformLib/Time.h"
#include "PlatformLib/Utils.h"

#include "Qo/Fatal.h"

namespace PlatformLib {

// Indexed by eConnectionType, so the order must follow the enum.
const char* const CTNames[4] = {"Normal", "AES", "LegacySSL", "SSL"};

TCPChannelBase::TCPChannelBase(const Qo::PureString& name, const Qo::PureString& host)
    : Process(name, true), m_host(host) {}

DefaultTCPChannel::DefaultTCPChannel(const Qo::PureString& host, eConnectionType connection,
                                     eTCPPacketType packets)
    : TCPChannelBase(Qo::PureString("DefaultTCPChannel"), host),
      NetworkIO(Qo::PureString("DefaultTCPChannel"), nullptr, nullptr), m_startStep(0),
      m_connectionType(connection), m_packetType(packets), m_connectStart(0), m_connectFailure(0),
      m_failureReported(false), m_receiveQueue(16) {
    // The unsigned casts catch negative values too: -1 becomes a huge number and fails the same
    // test.
    if (unsigned(connection) > unsigned(CT_SSL) || unsigned(packets) > unsigned(PT_Framed))
        Qo::fatal("DefaultTCPChannel: connection or packet type outside the tables");
    // The packet layer exists from construction on, with nothing beneath it yet; SetProtocol later
    // builds the layer between it and the socket.
    if (packets == PT_Framed)
        m_packetLayer = new OrskIO(nullptr, this);
    else
        m_packetLayer = new NullIO(nullptr, this);
}

DefaultTCPChannel::~DefaultTCPChannel() {
    CloseSockets();
}

// Seconds on the platform clock, which counts from Time::GetStartTime; OnStart uses only the
// difference of two readings.
double DefaultTCPChannel::Now() {
    Qo::BigTime now;
    now.setToUptime();
    return double((now.value - Time::GetStartTime().value) / 16777) / 1000.0;
}

// Outside brackets the last colon ends the name: "host:443" gives "host", and a text without a
// colon is kept whole. In "[::1]:443" the scan stops at the bracket and gives "::1", so the colons
// of an IPv6 address are not taken for a port.
Qo::String DefaultTCPChannel::PeerNameOf(const Qo::PureString& host) {
    int length = host.getLength();
    if (length > 0 && host[0] == '[') {
        int end = 1;
        while (end < length && host[end] != ']')
            ++end;
        return Qo::String(host.subString(1, end - 1));
    }
    int colon = length;
    for (int i = 0; i < length; ++i)
        if (host[i] == ':')
            colon = i;
    return Qo::String(host.subString(0, colon));
}

// Only the first call has an effect. One fault often passes here twice, as when NIOSend fails and
// the Send above it sees the same code; the flag keeps the first cause and a single log line.
void DefaultTCPChannel::Fail(int code, const char* what) {
    if (m_failureReported)
        return;
    m_failureReported = true;
    // The first error stays (a failed resolution has set its own already).
    if (!HasError())
        SetError(code);
    if (what && log_network.isEnabled(Qo::LogLevel_ERROR))
        log_network.log_(Qo::LogLevel_ERROR, "channel to %n: %n", Qo::PureString(m_host), what);
}

// Returning true ends the start, with success or with an error set; false asks for another tick.
// The limit covers all steps together, so a slow resolution leaves less time for the connect and
// the handshake.
bool DefaultTCPChannel::OnStart(double) {
    if (GetTimeInState() > StartLimit) {
        Fail(TransportClosed, "no connection within 10 s");
        return true;
    }
    switch (m_startStep) {
    case 0:
        m_resolveJob = new ResolveAddressJob(m_host);
        m_startStep = 1;
        // Step 1 reads the job's result without checking that it is done, so it relies on this
        // wait.
        WaitForJob(RCOReference<Job>(m_resolveJob.Get()), eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone);
        return false;
    case 1: {
        if (m_resolveJob->HasError()) {
            Fail(m_resolveJob->GetErrorCode(), "the host name did not resolve");
            return true;
        }
        m_connectStart = Now();
        IPNetworkAddress address;
        if (m_resolveJob->FindFirstAddressByType(IPv4, address))
            m_ipv4Socket = SocketBase::Connect(address, false);
        m_startStep = 2;
    }
        [[fallthrough]];
    case 2: {
        // A connect still in progress gets a second's grace before it is polled.
        int code = m_ipv4Socket ? m_ipv4Socket->IsConnected() : TransportOK;
        // With a connect begun at 5.0 s, a tick at 5.4 s stays here, while one at 6.1 s moves on
        // to the slower polling of step 4.
        if (code == TransportNotYet && Now() - m_connectStart <= ConnectWait)
            return false;
        // Step 4 must use this saved code, since the socket would not report the failure a second
        // time.
        if (code != TransportOK && code != TransportNotYet)
            m_connectFailure = code;
        m_startStep = 3;
        return false;
    }
    case 3:
        // Step 2 lets a missing socket pass as TransportOK; here it becomes an error.
        if (!m_ipv4Socket) {
            Fail(TransportFailed, "no IPv4 address");
            return true;
        }
        m_startStep = 4;
        [[fallthrough]];
    case 4: {
        int code = m_connectFailure ? m_connectFailure : m_ipv4Socket->IsConnected();
        if (code == TransportOK) {
            m_socket = m_ipv4Socket;
            m_startStep = 5;
            return false;
        }
        if (code == TransportNotYet) {
            // Polls about ten times a second instead of on every tick.
            Sleep(ConnectPoll);
            return false;
        }
        Fail(code, "the connect failed");
        return true;
    }
    case 5:
        SetProtocol();
        m_startStep = 6;
        [[fallthrough]];
    case 6: {
        // A handshake needs traffic both ways, so the pump already runs before the channel counts
        // as connected.
        ProcessSend();
        ProcessReceive();
        if (HasError())
            return true;
        int code = m_packetLayer->NIOIsConnected();
        if (code == TransportNotYet)
            return false;
        if (code != TransportOK)
            Fail(code, m_ssl && m_ssl->HasReportedFailure() ? nullptr : "the connection failed");
        return true;
    }
    default:
        return false;
    }
}

// Closes the ring: the new layer gets the channel as its lower neighbour and the packet layer as
// its upper one. It runs once per start, in step 5, after m_socket is set.
void DefaultTCPChannel::SetProtocol() {
    NetworkIO* packet = m_packetLayer.Get();
    switch (m_connectionType) {
    case CT_Normal:
        m_protocolLayer = new NullIO(this, packet);
        break;
    case CT_AES: {
        PPtr<AESIO> aes(new AESIO(this, packet));
        m_protocolLayer = aes.Get();
        aes->Create(AESIO::DefaultKey());
        break;
    }
    case CT_LegacySSL:
    case CT_SSL:
        m_ssl = new SSLIO(this, packet);
        m_protocolLayer = m_ssl.Get();
        // The peer is checked against the host text, not the resolved address, and the name is set
        // before the client is created.
        m_ssl->SetPeerName(PeerNameOf(m_host));
        // A failure shows in step 6.
        m_ssl->CreateClient(m_connectionType == CT_LegacySSL);
        break;
    }
}

bool DefaultTCPChannel::OnWork(double) {
    // A Send between two ticks may already have failed, and then the socket is left alone.
    if (HasError())
        return true;
    ProcessSend();
    ProcessReceive();
    return HasError();
}

void DefaultTCPChannel::ProcessSend() {
    if (!m_socket)
        return;
    if (m_ssl) {
        int code = m_ssl->ProcessInput();
        if (code != TransportOK && code != TransportNotYet) {
            Fail(code, m_ssl->HasReportedFailure() ? nullptr : "the TLS layer failed");
            return;
        }
    }
    if (!m_sendBuffer || m_sendBuffer->GetUsed() == 0)
        return;
    int sent = 0;
    int code = m_socket->Send(m_sendBuffer->GetData(), m_sendBuffer->GetUsed(), sent);
    if (code != TransportOK && code != TransportNotYet) {
        Fail(code, "sending failed");
        return;
    }
    // The socket may take only a part: of 1000 queued bytes with 600 sent, 400 stay at the front
    // for the next tick.
    m_sendBuffer->Scroll(sent);
    // A released buffer lets NIOSend write straight to the socket again.
    if (m_sendBuffer->GetUsed() == 0)
        m_sendBuffer = nullptr;
}

void DefaultTCPChannel::ProcessReceive() {
    if (!m_socket || !m_upper)
        return;
    int code = TransportOK;
    for (;;) {
        int received = 0;
        code = m_socket->Receive(m_receiveWork, ReceiveChunk, received);
        if (code != TransportOK || received <= 0)
            break;
        int layer = m_upper->NIOReceive(m_receiveWork, received);
        if (layer != TransportOK && layer != TransportNotYet) {
            // A failed handshake is 4; a malformed stream or a TLS failure later is 5.
            bool reported = m_ssl && m_ssl->HasReportedFailure();
            Fail(layer == TransportClosed && m_ssl ? TransportClosed : TransportFailed,
                 reported ? nullptr : "the received stream is malformed");
            return;
        }
        // The packet may have reached the owner's delegate, which can call Send and fail the
        // channel inside this loop.
        if (HasError())
            return;
    }
    // Looked at only after the loop, so bytes that arrived before the server closed have been
    // delivered.
    if (code != TransportOK && code != TransportNotYet)
        Fail(code, code == TransportClosed ? "the server closed the connection" : "receiving failed");
}

// Without an error it stays in this state for up to DrainLimit while bytes wait; with one, the
// queue is given up and the sockets close at once.
bool DefaultTCPChannel::OnStop(double) {
    if (!HasError()) {
        ProcessSend();
        if (!HasError() && IsSending()) {
            if (GetTimeInState() <= DrainLimit)
                return false;
            Fail(TransportClosed, "queued bytes not sent within 10 s");
        }
    }
    m_startStep = 0;
    CloseSockets();
    return true;
}

// Cancelling drains queued bytes too, so it can last as long as a stop.
bool DefaultTCPChannel::OnCancel(double dt) {
    return OnStop(dt);
}

// From step 4 on both pointers hold the same socket; the IsClosed tests keep it from being closed
// twice, also when the destructor follows OnStop.
void DefaultTCPChannel::CloseSockets() {
    if (m_socket && !m_socket->IsClosed())
        m_socket->Close(false);
    if (m_ipv4Socket && !m_ipv4Socket->IsClosed())
        m_ipv4Socket->Close(false);
}

RCOReference<WriteBuffer> DefaultTCPChannel::CreateSendBuffer(int len) {
    return m_packetLayer->NIOCreateSendBuffer(len);
}

int DefaultTCPChannel::Send(RCOReference<WriteBuffer> buffer) {
    if (!buffer)
        return TransportFailed;
    int code = m_packetLayer->NIOSend(buffer->GetData(), buffer->GetLength());
    if (code == TransportClosed)
        Fail(code, "no room for the bytes to send");
    else if (code != TransportOK && code != TransportNotYet && m_ssl && m_ssl->HasFailed())
        Fail(code, m_ssl->HasReportedFailure() ? nullptr : "the TLS layer failed");
    return code;
}

// Takes what fits and tells the caller through sent: with room for 300, a call with 1000 bytes
// sends 300 and leaves 700 to the caller. Here every code but TransportOK stops the channel,
// TransportNotYet included, and sent stays 0.
int DefaultTCPChannel::Send(const char* data, int len, int& sent) {
    sent = 0;
    if (!data || len < 0)
        return TransportFailed;
    int most = m_packetLayer->NIOGetMaxSendSize();
    int count = len < most ? len : most;
    // A copy with room for the pad: the layers write the header and pad in place.
    RCOReference<WriteBuffer> copy = NIOCreateRawBuffer(count + 16);
    copy->Write(count, data);
    int code = m_packetLayer->NIOSend(copy->GetData(), count);
    if (code != TransportOK) {
        Fail(code == TransportClosed ? TransportClosed : TransportFailed, "sending failed");
        Stop();
        return code;
    }
    sent = count;
    return code;
}

int DefaultTCPChannel::Send(RCOReference<WriteBuffer> buffer, int& sent) {
    sent = 0;
    if (!buffer)
        return TransportFailed;
    return Send(buffer->GetData(), buffer->GetLength(), sent);
}

bool DefaultTCPChannel::IsSending() {
    return (m_sendBuffer && m_sendBuffer->GetUsed() > 0) || (m_ssl && m_ssl->GetPendingOutputSize() > 0);
}

void DefaultTCPChannel::Flush() {
    // The caller's reference keeps the channel while a tick may finish it.
    PPtr<TCPChannelBase> keep(this);
    // 10 s at 100 rounds a second gives 1000 rounds of 10 ms each.
    const int limit = int(DrainLimit * 100);
    int rounds = 0;
    while (IsSending() && GetState() != eProcessState::Finished) {
        if (++rounds > limit) {
            Fail(TransportClosed, "queued bytes not sent within 10 s");
            break;
        }
        // Ticks the process on the calling thread, so the delegate can be called from inside
        // Flush.
        ProcessState(0.01);
        PSleep(10);
    }
    PSleep(100);
}

int DefaultTCPChannel::NIOReceive(char* data, int len) {
    // The payload is copied into the ring because m_receiveWork is overwritten by the next read.
    ReadBuffer buffer = NIOCreateReceiveBuffer(data, len);
    if (!m_receiveDelegate.isNull())
        m_receiveDelegate(PPtr<TCPChannelBase>(this), buffer);
    else
        m_receiveQueue.Push(buffer);
    return TransportOK;
}

RCOReference<WriteBuffer> DefaultTCPChannel::NIOCreateSendBuffer(int len) {
    return TCPBuffer::Get()->GetBuffer(len > 0 ? len : 0, 4);
}

RCOReference<WriteBuffer> DefaultTCPChannel::NIOCreateRawBuffer(int len) {
    return TCPBuffer::Get()->GetBuffer(len > 0 ? len : 0, 4);
}

ReadBuffer DefaultTCPChannel::NIOCreateReceiveBuffer(const char* data, int len) {
    RCOReference<WriteBuffer> copy = TCPBuffer::Get()->GetBuffer(len > 0 ? len : 0, 4);
    if (len > 0)
        copy->Write(len, data);
    return ReadBuffer(PPtr<WriteBuffer>(copy.Get()));
}

bool DefaultTCPChannel::NIOCanSend(int len) const {
    return !m_sendBuffer || m_sendBuffer->GetFree() >= len;
}

// No buffer counts as an empty one, since NIOSend creates it when needed.
int DefaultTCPChannel::NIOGetMaxSendSize() const {
    return m_sendBuffer ? m_sendBuffer->GetFree() : CommunicationBuffer::Capacity;
}

int DefaultTCPChannel::NIOSend(char* data, int len) {
    if (!data || len <= 0)
        return len == 0 ? TransportOK : TransportFailed;
    int sent = 0;
    bool queued = m_sendBuffer && m_sendBuffer->GetUsed() > 0;
    // Bytes behind queued ones wait their turn: the stream keeps its order.
    if (!queued && m_socket) {
        int code = m_socket->Send(data, len, sent);
        if (code != TransportOK && code != TransportNotYet) {
            Fail(code, "sending failed");
            return code;
        }
    }
    // If the socket took 600 of 1000 bytes, the other 400 are queued; before there is a socket,
    // all of them are.
    int rest = len - sent;
    if (rest == 0)
        return TransportOK;
    // A part may already be on the wire, so dropping the rest would break the stream; the channel
    // fails instead.
    if (rest > (m_sendBuffer ? m_sendBuffer->GetFree() : CommunicationBuffer::Capacity)) {
        Fail(TransportClosed, "the send buffer is full");
        return TransportClosed;
    }
    if (!m_sendBuffer)
        m_sendBuffer = new CommunicationBuffer();
    m_sendBuffer->Write(data + sent, rest);
    return TransportOK;
}

// Gives TransportFailed until step 4 has chosen the socket.
int DefaultTCPChannel::NIOIsConnected() {
    return m_socket ? m_socket->IsConnected() : TransportFailed;
}

} // namespace PlatformLib
