#pragma once

// The loopback game server of the network tests: a real server on 127.0.0.1 at a port the
// system picks, driven by the test one bounded non-blocking pass at a time (Pump), or on a
// thread for the few tests that block (StartThread). It speaks the game-server transport from
// the frame layout alone: plain, AES (the transport key's built-in default) or TLS, framed or
// raw, with faults a test switches on. Packets go by their first byte to a handler; every
// packet is recorded per connection. It shares no code with the client's layers.

#include "netserver/LoopbackListener.h"
#include "netserver/TestCertificates.h"
#include "netserver/TlsServerEnd.h"
#include "netserver/WireCodec.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qotest {

// The channel bytes of the game-server messages; other first bytes are the tests' own.
enum : uint8_t {
    ChannelControl = 'U',
    ChannelTransaction = 'T',
    ChannelTime = 'D',
    ChannelEvent = 'E',
    ChannelMetric = 'M'
};
// The payload of the packet an idle link gets.
inline const WireBytes idlePacket = {0x00};

struct LoopbackServerOptions {
    // 0 plain, 1 AES, 2 and 3 TLS (the client's type tells the two apart).
    int type = 0;
    TlsVersions tlsVersions = TlsVersions::Tls12To13;
    bool framed = true;
    // The good leaf when null.
    const CertificateFiles* certificate = nullptr;
    // Seconds; idle links and held replies read it. A clock standing at 0 when empty.
    std::function<double()> clock;
    // A 1-byte packet to a link nothing was written to for this long.
    bool idlePing = true;
    double idleInterval = 10.0;
    // Phase 1: every packet (or raw bytes) goes straight back.
    bool echo = true;
    // TLS: the client's handshake is read and never answered.
    bool endlessHandshake = false;
    // Before Start: connections get a small receive buffer (see Stall).
    bool smallReceiveBuffer = false;
    int backlog = 8;
};

class LoopbackGameServer {
public:
    using Options = LoopbackServerOptions;

    struct Connection {
        int descriptor = -1;
        bool closed = false;
        // The packets (framed) or bytes (raw) the client's layers delivered here, in order.
        std::vector<WireBytes> packets;
        WireBytes rawBytes;
        // Wire bytes in and out.
        size_t wireReceived = 0;
        size_t wireWritten = 0;
        double lastWrite = 0;
        WireBytes outgoing;
        std::unique_ptr<WireCodec> codec;
        std::unique_ptr<TlsServerEnd> tls;
    };

    using Handler = std::function<void(Connection&, const WireBytes&)>;

    LoopbackGameServer() : LoopbackGameServer(Options()) {}
    explicit LoopbackGameServer(Options options);
    ~LoopbackGameServer();
    LoopbackGameServer(const LoopbackGameServer&) = delete;
    LoopbackGameServer& operator=(const LoopbackGameServer&) = delete;

    void Start();
    // Ends the thread and closes every connection and the listener.
    void Stop();
    // "127.0.0.1:<port>".
    std::string Address() const;
    int Port() const;

    // One bounded non-blocking pass: accept, read, decode, dispatch, write.
    void Pump();
    // Pumps on a thread until Stop, StopThread or the real-time deadline.
    void StartThread(double deadlineSeconds = 10.0);
    void StopThread();

    // A handler for packets of one first byte (phase 1 records and echoes every packet).
    void SetHandler(uint8_t channel, Handler handler);

    size_t ConnectionCount();
    std::vector<WireBytes> Packets(size_t connection = 0);
    WireBytes RawBytes(size_t connection = 0);
    bool IsClosed(size_t connection = 0);
    // The wire bytes written to the connection so far.
    size_t WireWritten(size_t connection = 0);
    // TLS: the handshake is done, the protocol agreed, the client's alert arrived.
    bool HandshakeDone(size_t connection = 0);
    std::string TlsVersion(size_t connection = 0);

    // A packet (framed, enciphered as the type says) or application bytes (through AES or TLS,
    // framing not applied: bad headers are made so) for the client.
    void SendPacket(size_t connection, const WireBytes& payload);
    void SendApplication(size_t connection, const WireBytes& bytes);
    // From a handler: a packet for the client on the connection it was given, written with the
    // pass's other output.
    void Reply(Connection& connection, const WireBytes& payload);
    void SendCloseNotify(size_t connection);

    // Faults. Writes cut into these sizes in turn, one piece per connection a pass.
    void CutWrites(std::vector<size_t> sizes);
    // What waits is written in one piece at the first pass at or after the clock time.
    void HoldRepliesUntil(double clockTime);
    // Nothing is read from the clients (their bytes pile up in the kernel) until Resume.
    void Stall();
    void Resume();
    // A connection is closed once this many wire bytes were written to it (0: never).
    void CloseAfterWritten(size_t bytes);
    void Close(size_t connection);
    void Reset(size_t connection);
    // New connects stay in progress: the backlog (Options::backlog 0) is filled by a
    // connection of the server's own that is never accepted. False when the kernel still
    // completed a connect.
    bool HoldConnects();
    // A loopback port nothing listens on.
    static int RefusedPort();

private:
    double Now() const;
    void Accept();
    void Read(Connection& connection);
    void Deliver(Connection& connection, const uint8_t* data, size_t n);
    void Dispatch(Connection& connection, const WireBytes& packet);
    void Queue(Connection& connection, const WireBytes& applicationBytes, bool framed);
    void Write(Connection& connection);
    void CloseConnection(Connection& connection, bool reset);
    Connection& At(size_t connection);

    Options m_options;
    std::unique_ptr<LoopbackListener> m_listener;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::map<uint8_t, Handler> m_handlers;
    std::vector<size_t> m_cuts;
    size_t m_nextCut = 0;
    double m_holdUntil = -1;
    bool m_stalled = false;
    size_t m_closeAfter = 0;
    int m_filler = -1;
    std::recursive_mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stopThread{false};
};

} // namespace qotest
