/*
 * Opens non-blocking TCP sockets on the IPv4 or IPv6 loopback address and hands out what connects
 * to them. The listener either keeps one accepted peer itself, for the raw send, receive and reset
 * calls, or passes accepted descriptors on to a caller that manages many. Binding happens in the
 * constructor, so the port is known and connects can queue before the first accept.
 */
#include "netserver/LoopbackListener.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace qotest {

namespace {

// Fills the address and returns the length bind needs, which differs between the families.
socklen_t loopbackAddress(LoopbackFamily family, int port, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (family == LoopbackFamily::IPv4) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sizeof(sockaddr_in);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(uint16_t(port));
    v6->sin6_addr = in6addr_loopback;
    return sizeof(sockaddr_in6);
}

// A socket bound to the loopback address at a port the system picks; the port read back.
int boundSocket(LoopbackFamily family, int& port) {
    int fd = ::socket(family == LoopbackFamily::IPv4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("LoopbackListener: socket failed");
    sockaddr_storage address;
    // Port 0 asks the system to pick a free one.
    socklen_t length = loopbackAddress(family, 0, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        throw std::runtime_error("LoopbackListener: bind failed");
    }
    // getsockname reads this as the buffer's size and overwrites it, so it must hold the full size
    // again.
    length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = family == LoopbackFamily::IPv4 ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port)
                                          : ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return fd;
}

} // namespace

LoopbackListener::LoopbackListener(LoopbackFamily family, int backlog)
    : m_family(family), m_listener(-1), m_peer(-1), m_port(0) {
    m_listener = boundSocket(family, m_port);
    // The destructor does not run when a constructor throws, so the socket is closed here by hand.
    if (::listen(m_listener, backlog) != 0) {
        ::close(m_listener);
        throw std::runtime_error("LoopbackListener: listen failed");
    }
}

LoopbackListener::~LoopbackListener() {
    closePeer();
    close();
}

std::string LoopbackListener::hostAndPort() const {
    return (m_family == LoopbackFamily::IPv4 ? "127.0.0.1:" : "[::1]:") + std::to_string(m_port);
}

// Sockets accepted later inherit the small buffer, so a client's sends back up soon once nobody
// reads.
void LoopbackListener::stall() {
    int size = 4096;
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// False when nothing is waiting, and the current peer then stays. A new connection replaces and
// closes the old one.
bool LoopbackListener::accept() {
    int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
    if (fd < 0)
        return false;
    closePeer();
    m_peer = fd;
    return true;
}

// The caller owns the descriptor and must close it; -1 means nothing is waiting or the listener is
// closed.
int LoopbackListener::acceptDescriptor() {
    return m_listener < 0 ? -1 : ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
}

long LoopbackListener::sendRaw(const std::vector<uint8_t>& bytes) {
    return long(::send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

// Empty when nothing has arrived, when the peer has closed and on an error alike.
std::vector<uint8_t> LoopbackListener::receiveRaw(size_t most) {
    std::vector<uint8_t> bytes(most);
    ssize_t count = ::recv(m_peer, bytes.data(), most, 0);
    bytes.resize(count > 0 ? size_t(count) : 0);
    return bytes;
}

void LoopbackListener::closePeer() {
    if (m_peer >= 0)
        ::close(m_peer);
    m_peer = -1;
}

void LoopbackListener::resetPeer() {
    if (m_peer < 0)
        return;
    // With a linger time of 0, close sends a reset instead of an orderly end.
    linger abort = {1, 0};
    ::setsockopt(m_peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closePeer();
}

void LoopbackListener::close() {
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

// Binds without listening to learn a free port, then releases it, so a connect there is refused.
int LoopbackListener::closedPort(LoopbackFamily family) {
    int port = 0;
    ::close(boundSocket(family, port));
    return port;
}

// For a connect in progress, writable means it has finished, whether it succeeded or failed.
bool waitUntilWritable(int descriptor, int timeoutMs) {
    pollfd entry = {descriptor, POLLOUT, 0};
    return ::poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLOUT);
}

} // namespace qotest
