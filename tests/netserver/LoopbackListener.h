#pragma once

// A TCP listener on the loopback address for the socket tests, on raw system calls and
// sharing no code with the product's sockets. Nothing here waits: the test drives both ends
// in turn. The loopback game server grows from it.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

enum class LoopbackFamily { IPv4, IPv6 };

class LoopbackListener {
public:
    // Listens on 127.0.0.1 or ::1 at a port the system picks (read back with getsockname).
    // With a backlog of 0 one connection can wait to be accepted; the handshake of a further
    // one is dropped, so that it stays in progress until the first is accepted.
    explicit LoopbackListener(LoopbackFamily family = LoopbackFamily::IPv4, int backlog = 8);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    LoopbackFamily family() const { return m_family; }
    int port() const { return m_port; }
    // "127.0.0.1:<port>" or "[::1]:<port>".
    std::string hostAndPort() const;

    // Connections accepted from now on get a small receive buffer, and the test never reads
    // them: a stalled peer. Call before the client connects.
    void stall();

    // Takes one waiting connection as the peer (closing an earlier peer); false when none is
    // waiting.
    bool accept();
    bool hasPeer() const { return m_peer >= 0; }
    // Takes one waiting connection without making it the peer: its non-blocking descriptor
    // (the caller closes it), or -1 when none is waiting.
    int acceptDescriptor();
    int peerDescriptor() const { return m_peer; }

    // Raw bytes to and from the peer, without waiting: the count sent (-1 on failure), and
    // what has arrived (empty when nothing has).
    long sendRaw(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> receiveRaw(size_t most = 1 << 20);

    // Ends the peer's connection in order (the client then reads its end).
    void closePeer();
    // Ends it with a reset (SO_LINGER 0), so that the client's next send fails.
    void resetPeer();
    // Stops listening: a later connect is refused.
    void close();

    // A loopback port that was bound and closed again, so that a connect to it is refused.
    static int closedPort(LoopbackFamily family);

private:
    LoopbackFamily m_family;
    int m_listener;
    int m_peer;
    int m_port;
};

// Waits at most timeoutMs for the descriptor to become writable: for the one step that
// needs the system's own timer (a dropped handshake is sent again after about a second).
bool waitUntilWritable(int descriptor, int timeoutMs);

} // namespace qotest
