/*
 * Runs the server's side of the link inside a pass: Pump accepts waiting connections, reads each
 * open one, and writes what is queued. Received bytes go from Read through Deliver, which undoes
 * TLS and framing, to Dispatch, where a handler or the echo may answer. Answers pass through
 * Queue, which adds framing and TLS and appends to the connection's outgoing buffer, and Write
 * drains that buffer under the cuts, holds and limits a test has set. A recursive mutex guards
 * connections and settings, so a handler running inside Pump can call back into the server. Start
 * must come before Pump has an effect.
 */
#include "netserver/LoopbackGameServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace qotest {

namespace {

// The transport key's built-in default, written out here on its own.
const uint8_t defaultTransportKey[16] = {0x3C, 0x9E, 0x70, 0xB1, 0xD2, 0x4A, 0x8F, 0x56,
                                         0xE0, 0x1B, 0x7C, 0x93, 0xA5, 0xD4, 0x6F, 0x28};

// The most read or written on one connection in one pass, so that a pass stays bounded.
const size_t passBytes = 1 << 20;

// Acknowledges every segment at once: a client that waits for the acknowledgement of its last
// small write (Nagle) would otherwise wait for the delayed one, in real time.
void acknowledgeAtOnce(int descriptor) {
    int one = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// The server's own small writes go at once too, whatever the client acknowledges.
void sendAtOnce(int descriptor) {
    int one = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

LoopbackGameServer::LoopbackGameServer(Options options) : m_options(std::move(options)) {}

LoopbackGameServer::~LoopbackGameServer() {
    Stop();
}

double LoopbackGameServer::Now() const {
    return m_options.clock ? m_options.clock() : 0.0;
}

// Does nothing while a listener exists. The small receive buffer is set on the listening socket
// because accepted sockets inherit it from there.
void LoopbackGameServer::Start() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_listener)
        return;
    m_listener = std::make_unique<LoopbackListener>(LoopbackFamily::IPv4, m_options.backlog);
    if (m_options.smallReceiveBuffer)
        m_listener->stall();
}

// The thread is joined before the mutex is taken: it locks the same mutex in Pump, so joining
// under the lock could wait forever. Connections are closed but stay in the list, so what they
// recorded can still be read afterwards.
void LoopbackGameServer::Stop() {
    StopThread();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& connection : m_connections)
        CloseConnection(*connection, false);
    if (m_filler >= 0)
        ::close(m_filler);
    m_filler = -1;
    m_listener.reset();
}

std::string LoopbackGameServer::Address() const {
    return "127.0.0.1:" + std::to_string(Port());
}

// 0 before Start and after Stop, when there is no listener.
int LoopbackGameServer::Port() const {
    return m_listener ? m_listener->port() : 0;
}

void LoopbackGameServer::StartThread(double deadlineSeconds) {
    // A running thread is joined first, since assigning to a joinable std::thread ends the
    // process. StopThread leaves the flag set, hence the reset that follows.
    StopThread();
    m_stopThread = false;
    m_thread = std::thread([this, deadlineSeconds] {
        // Real time, not the test's clock, so the thread ends even when that clock stands still.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
        while (!m_stopThread && std::chrono::steady_clock::now() < deadline) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

void LoopbackGameServer::StopThread() {
    m_stopThread = true;
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackGameServer::SetHandler(uint8_t channel, Handler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_handlers[channel] = std::move(handler);
}

// Throws for an unknown index, where most of the getters below answer with an empty value, 0 or
// false. The caller holds the mutex.
LoopbackGameServer::Connection& LoopbackGameServer::At(size_t connection) {
    if (connection >= m_connections.size())
        throw std::out_of_range("LoopbackGameServer: no such connection");
    return *m_connections[connection];
}

size_t LoopbackGameServer::ConnectionCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_connections.size();
}

std::vector<WireBytes> LoopbackGameServer::Packets(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return connection < m_connections.size() ? m_connections[connection]->packets : std::vector<WireBytes>();
}

WireBytes LoopbackGameServer::RawBytes(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return connection < m_connections.size() ? m_connections[connection]->rawBytes : WireBytes();
}

bool LoopbackGameServer::IsClosed(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return connection < m_connections.size() && m_connections[connection]->closed;
}

size_t LoopbackGameServer::WireWritten(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return connection < m_connections.size() ? m_connections[connection]->wireWritten : 0;
}

bool LoopbackGameServer::HandshakeDone(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return connection < m_connections.size() && m_connections[connection]->tls &&
           m_connections[connection]->tls->handshakeDone();
}

std::string LoopbackGameServer::TlsVersion(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Connection& c = At(connection);
    return c.tls ? c.tls->version() : std::string();
}

void LoopbackGameServer::Pump() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_listener)
        return;
    Accept();
    for (auto& connection : m_connections) {
        if (connection->closed)
            continue;
        if (!m_stalled)
            Read(*connection);
        // Read may have closed the connection, and then its descriptor is -1.
        if (connection->closed)
            continue;
        if (m_options.idlePing && Now() - connection->lastWrite >= m_options.idleInterval) {
            Queue(*connection, idlePacket, m_options.framed);
            // Set here and not only after a successful write. Otherwise a held or blocked link
            // would get another ping queued on each pass. With an interval of 10 and the last
            // write at 0, pings are queued at 10 and then at 20.
            connection->lastWrite = Now();
        }
        Write(*connection);
    }
}

void LoopbackGameServer::Accept() {
    // Accepting now would take the filler out of the backlog and free the place it occupies, so
    // HoldConnects stops accepting until Stop.
    if (m_filler >= 0)
        return;
    for (;;) {
        int descriptor = m_listener->acceptDescriptor();
        if (descriptor < 0)
            return;
        auto connection = std::make_unique<Connection>();
        connection->descriptor = descriptor;
        acknowledgeAtOnce(descriptor);
        sendAtOnce(descriptor);
        // The idle interval counts from the accept, not from clock time 0.
        connection->lastWrite = Now();
        if (m_options.type == 1)
            connection->codec = std::make_unique<WireCodec>(defaultTransportKey);
        else
            connection->codec = std::make_unique<WireCodec>();
        if (m_options.type >= 2)
            connection->tls = std::make_unique<TlsServerEnd>(
                m_options.certificate ? *m_options.certificate : TestCertificates::get().good,
                m_options.tlsVersions);
        m_connections.push_back(std::move(connection));
    }
}

// Reads until the kernel has no more or the pass limit is reached; the last chunk may go past the
// limit by less than its own size. An end of stream or a real error closes the connection, while
// EAGAIN only ends the read.
void LoopbackGameServer::Read(Connection& connection) {
    uint8_t chunk[16384];
    size_t total = 0;
    while (total < passBytes) {
        // Repeated before each recv because the kernel does not keep TCP_QUICKACK set for good.
        acknowledgeAtOnce(connection.descriptor);
        ssize_t n = ::recv(connection.descriptor, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            CloseConnection(connection, false);
            return;
        }
        if (n < 0)
            return;
        total += size_t(n);
        connection.wireReceived += size_t(n);
        Deliver(connection, chunk, size_t(n));
    }
}

void LoopbackGameServer::Deliver(Connection& connection, const uint8_t* data, size_t n) {
    WireBytes application;
    if (connection.tls) {
        // The bytes are dropped before TLS sees them, so the handshake never completes and this
        // test stays true for the whole connection.
        if (m_options.endlessHandshake && !connection.tls->handshakeDone())
            return;
        connection.tls->feed(data, n);
        // Feeding may produce handshake bytes as well as application data. They must be queued
        // even when no application data came out, or the client would wait for its answer.
        WireBytes wire = connection.tls->takeWire();
        connection.outgoing.insert(connection.outgoing.end(), wire.begin(), wire.end());
        application = connection.tls->takeApplication();
    } else {
        application.assign(data, data + n);
    }
    if (application.empty())
        return;
    // Raw mode bypasses the codec altogether, so with type 1 nothing is deciphered here.
    if (!m_options.framed) {
        connection.rawBytes.insert(connection.rawBytes.end(), application.begin(), application.end());
        if (m_options.echo)
            Queue(connection, application, false);
        return;
    }
    connection.codec->feed(application);
    for (const WireBytes& packet : connection.codec->takePayloads())
        Dispatch(connection, packet);
}

// Records the packet before a handler sees it. An empty packet counts as channel 0, and a
// registered handler replaces the echo for its channel.
void LoopbackGameServer::Dispatch(Connection& connection, const WireBytes& packet) {
    connection.packets.push_back(packet);
    auto handler = m_handlers.find(packet.empty() ? 0 : packet[0]);
    if (handler != m_handlers.end())
        handler->second(connection, packet);
    else if (m_options.echo)
        Queue(connection, packet, true);
}

// Only appends to the outgoing buffer; Write does the sending. With framed false the bytes skip
// the codec but still go through TLS if the connection has it.
void LoopbackGameServer::Queue(Connection& connection, const WireBytes& bytes, bool framed) {
    WireBytes application = framed ? connection.codec->encode(bytes) : bytes;
    if (connection.tls) {
        connection.tls->send(application);
        WireBytes wire = connection.tls->takeWire();
        connection.outgoing.insert(connection.outgoing.end(), wire.begin(), wire.end());
    } else {
        connection.outgoing.insert(connection.outgoing.end(), application.begin(), application.end());
    }
}

// Sends at most one piece and keeps the rest for a later call. A hold also keeps back TLS
// handshake answers, since they wait in the same buffer.
void LoopbackGameServer::Write(Connection& connection) {
    if (connection.outgoing.empty() || (m_holdUntil >= 0 && Now() < m_holdUntil))
        return;
    size_t most = connection.outgoing.size();
    // The position in the cuts is shared by all connections and moves on with each call that has
    // something to send. With cuts of 1 and 5 and 10 bytes waiting on one link, successive passes
    // offer 1, 5, 1 and 3 bytes.
    if (!m_cuts.empty()) {
        most = std::min(most, m_cuts[m_nextCut]);
        m_nextCut = (m_nextCut + 1) % m_cuts.size();
    }
    // The inner min keeps the unsigned subtraction from wrapping when more than the limit went out
    // already. With a limit of 100, 70 written and 50 waiting, 30 bytes go and the connection
    // closes.
    if (m_closeAfter > 0)
        most = std::min(most, m_closeAfter - std::min(m_closeAfter, connection.wireWritten));
    size_t written = 0;
    while (written < most && written < passBytes) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. A full
        // socket buffer ends the loop and the remainder stays queued.
        ssize_t n =
            ::send(connection.descriptor, connection.outgoing.data() + written, most - written, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    connection.outgoing.erase(connection.outgoing.begin(), connection.outgoing.begin() + long(written));
    connection.wireWritten += written;
    if (written > 0)
        connection.lastWrite = Now();
    if (m_closeAfter > 0 && connection.wireWritten >= m_closeAfter)
        CloseConnection(connection, false);
}

void LoopbackGameServer::CloseConnection(Connection& connection, bool reset) {
    // Closing twice could hit a descriptor number the system has since given to another socket.
    if (connection.closed)
        return;
    if (reset) {
        // Linger switched on with a time of 0 makes close send a reset instead of an orderly end.
        linger abort = {1, 0};
        ::setsockopt(connection.descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(connection.descriptor);
    connection.descriptor = -1;
    connection.closed = true;
}

// Writes at once rather than at the next pass, yet still under the cuts, hold and byte limit, so
// part or all may stay queued.
void LoopbackGameServer::SendPacket(size_t connection, const WireBytes& payload) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Queue(At(connection), payload, m_options.framed);
    Write(At(connection));
}

void LoopbackGameServer::Reply(Connection& connection, const WireBytes& payload) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Queue(connection, payload, m_options.framed);
}

void LoopbackGameServer::SendApplication(size_t connection, const WireBytes& bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Connection& c = At(connection);
    // encodeFrame is applied here because Queue with framed false skips the codec, and with it
    // AES.
    Queue(c, c.codec->usesAes() ? c.codec->encodeFrame(bytes) : bytes, false);
    Write(c);
}

void LoopbackGameServer::SendCloseNotify(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Connection& c = At(connection);
    if (!c.tls)
        throw std::logic_error("LoopbackGameServer: close_notify needs TLS");
    c.tls->closeNotify();
    WireBytes wire = c.tls->takeWire();
    c.outgoing.insert(c.outgoing.end(), wire.begin(), wire.end());
    Write(c);
}

// An empty list ends the cutting; a new one starts from its first size.
void LoopbackGameServer::CutWrites(std::vector<size_t> sizes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cuts = std::move(sizes);
    m_nextCut = 0;
}

// A negative time lifts the hold.
void LoopbackGameServer::HoldRepliesUntil(double clockTime) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_holdUntil = clockTime;
}

// Only reading stops: accepting, idle pings and writes go on, and a client's close goes unnoticed
// until Resume.
void LoopbackGameServer::Stall() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stalled = true;
}

void LoopbackGameServer::Resume() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stalled = false;
}

// Counts from the connection's start and includes TLS and framing bytes.
void LoopbackGameServer::CloseAfterWritten(size_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_closeAfter = bytes;
}

void LoopbackGameServer::Close(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CloseConnection(At(connection), false);
}

void LoopbackGameServer::Reset(size_t connection) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CloseConnection(At(connection), true);
}

bool LoopbackGameServer::HoldConnects() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_listener || m_filler >= 0)
        return false;
    // Non-blocking, so connect returns at once and the outcome is learned by polling for
    // writability.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The filler itself completes (it takes the one place); the next connect must not.
    if (!waitUntilWritable(m_filler, 5000))
        return false;
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // A probe still unfinished after 200 ms of real time shows that the backlog is full; it is
    // closed either way.
    bool held = !waitUntilWritable(probe, 200);
    ::close(probe);
    return held;
}

int LoopbackGameServer::RefusedPort() {
    return LoopbackListener::closedPort(LoopbackFamily::IPv4);
}

} // namespace qotest
