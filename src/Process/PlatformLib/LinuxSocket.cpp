/*
 * Drives one stream socket through the POSIX calls and reports results as transport codes, with
 * TranslateErrorCode mapping errno. Create has to come first; an outgoing connection then goes
 * through Connect and, while that is pending, IsConnected, and a listening one through Bind and
 * Listen. m_socket is the shared state, -1 when closed. Methods call each other with m_lock held,
 * so PLock must let its owner take it again.
 */
#include "PlatformLib/LinuxSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PlatformLib {

LinuxSocket::LinuxSocket() : m_socket(-1) {}

LinuxSocket::~LinuxSocket() {
    if (m_socket >= 0)
        ::close(m_socket);
}

// Errors without a case of their own, such as ECONNREFUSED, become TransportFailed.
int LinuxSocket::TranslateErrorCode(int error) {
    switch (error) {
    case 0:
    case EISCONN:
        return TransportOK;
    case EMFILE:
        return TransportNoDescriptors;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return TransportNotYet;
    default:
        return TransportFailed;
    }
}

int LinuxSocket::Create(eAddressType type, bool blocking) {
    ScopedLock<PLock> guard(m_lock);
    SocketBase::Create(type, blocking);
    // The enumerator is handed over as the address family, so the values of eAddressType must
    // equal the AF_ constants.
    int descriptor = ::socket(int(type), SOCK_STREAM, 0);
    if (descriptor < 0)
        return TranslateErrorCode(errno);
    // Linux has no per-socket SIGPIPE option: every send passes MSG_NOSIGNAL instead.
    int one = 1;
    if (setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        // close may overwrite errno, so it is saved first.
        int error = errno;
        ::close(descriptor);
        return TranslateErrorCode(error);
    }
    // SetBlockingMode works on m_socket, so the descriptor is stored before that call. If the call
    // fails, the descriptor stays open until Close or the destructor.
    m_socket = descriptor;
    return SetBlockingMode(blocking);
}

int LinuxSocket::SetBlockingMode(bool blocking) {
    ScopedLock<PLock> guard(m_lock);
    SocketBase::SetBlockingMode(blocking);
    if (!blocking) {
        int flags = fcntl(m_socket, F_GETFL, 0);
        if (flags < 0 || fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0)
            return GetSocketError();
    }
    return TransportOK;
}

int LinuxSocket::SetBufferSizes(int) {
    return TransportFailed;
}

int LinuxSocket::SetWindowSize(int) {
    return TransportFailed;
}

int LinuxSocket::Connect(const IPNetworkAddress& address) {
    ScopedLock<PLock> guard(m_lock);
    if (m_socket < 0)
        return TransportClosed;
    // A non-blocking connect normally fails with EINPROGRESS, which becomes TransportNotYet and
    // leaves m_address as it was. EISCONN means an earlier attempt has completed.
    if (::connect(m_socket, address.GetRecord(), socklen_t(address.GetLength())) == 0 || errno == EISCONN) {
        m_address = address;
        return TransportOK;
    }
    return TranslateErrorCode(errno);
}

int LinuxSocket::IsConnected() {
    ScopedLock<PLock> guard(m_lock);
    if (m_socket < 0)
        return TransportFailed;
    pollfd entry;
    entry.fd = m_socket;
    entry.events = POLLOUT;
    entry.revents = 0;
    int polled = ::poll(&entry, 1, 0);
    if (polled < 0)
        return TranslateErrorCode(errno);
    // A refused or dropped connection polls as writable plus error or hang-up, which the
    // exact match of IsReady reads as "not yet": its pending error is read here instead.
    if (polled > 0 && (entry.revents & (POLLERR | POLLHUP))) {
        // Reading SO_ERROR also clears it. A refused connection thus gives TransportFailed once; a
        // later call that still sees the hang-up finds 0 and gives TransportClosed.
        int pending = 0;
        socklen_t length = sizeof pending;
        if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
            return TranslateErrorCode(errno);
        return pending ? TranslateErrorCode(pending) : TransportClosed;
    }
    int ready = IsReady(2);
    return ready == TransportOK ? GetSocketError() : ready;
}

int LinuxSocket::IsReady(int mode) {
    ScopedLock<PLock> guard(m_lock);
    short events = short(((mode & 1) ? POLLIN : 0) | ((mode & 2) ? POLLOUT : 0));
    pollfd entry;
    entry.fd = m_socket;
    entry.events = events;
    entry.revents = 0;
    int polled = ::poll(&entry, 1, 0);
    if (polled < 0)
        return TranslateErrorCode(errno);
    if (polled == 0)
        return TransportNotYet;
    // With mode 3, a socket that is only writable gives TransportNotYet. So does a closed one,
    // above, because poll ignores a negative descriptor.
    return entry.revents == events ? TransportOK : TransportNotYet;
}

int LinuxSocket::GetSocketError() {
    ScopedLock<PLock> guard(m_lock);
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return TranslateErrorCode(errno);
    return TranslateErrorCode(pending);
}

int LinuxSocket::Bind(unsigned short port) {
    ScopedLock<PLock> guard(m_lock);
    if (m_socket < 0)
        return TransportClosed;
    sockaddr_storage record;
    memset(&record, 0, sizeof record);
    socklen_t length;
    if (m_addressType == IPv6) {
        // Turned off before bind so that an IPv6 socket also accepts IPv4 peers, as mapped
        // addresses.
        int off = 0;
        if (setsockopt(m_socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0)
            return TransportFailed;
        sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(&record);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_any;
        length = sizeof(sockaddr_in6);
    } else {
        sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&record);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_ANY);
        length = sizeof(sockaddr_in);
    }
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&record), length) != 0)
        return TranslateErrorCode(errno);
    // Holds the address asked for: with port 0, the port the system picks is not read back.
    m_address = IPNetworkAddress(reinterpret_cast<sockaddr*>(&record), int(length));
    return TransportOK;
}

int LinuxSocket::Listen() {
    ScopedLock<PLock> guard(m_lock);
    if (m_socket < 0)
        return TransportClosed;
    if (::listen(m_socket, 5) != 0)
        return TranslateErrorCode(errno);
    return TransportOK;
}

int LinuxSocket::Send(char* data, int len, int& sent) {
    ScopedLock<PLock> guard(m_lock);
    if (m_socket < 0)
        return TransportClosed;
    sent = 0;
    // Blocking mode loops until all bytes are out. Non-blocking mode stops after one send: if it
    // takes 6 of 10 bytes, the result is TransportOK with sent at 6, and the caller must offer the
    // other 4 again.
    while (sent < len) {
        ssize_t count = ::send(m_socket, data + sent, size_t(len - sent), MSG_NOSIGNAL);
        if (count < 0)
            return TranslateErrorCode(errno);
        if (count == 0)
            return TransportOK;
        sent += int(count);
        if (!m_blocking)
            break;
    }
    return TransportOK;
}

int LinuxSocket::Receive(char* buffer, int size, int& received) {
    ScopedLock<PLock> guard(m_lock);
    if (m_socket < 0)
        return TransportClosed;
    ssize_t count = ::recv(m_socket, buffer, size_t(size > 0 ? size : 0), 0);
    // Zero means the peer has ended its side, but a request for 0 bytes returns it too, so size
    // must be positive. received is not written here.
    if (count == 0)
        return TransportClosed;
    if (count < 0) {
        received = 0;
        return TranslateErrorCode(errno);
    }
    received = int(count);
    return TransportOK;
}

bool LinuxSocket::IsClosed() {
    return m_socket < 0;
}

void LinuxSocket::Close(bool alreadyLocked) {
    if (!alreadyLocked)
        m_lock.Lock(true);
    if (m_socket >= 0)
        ::close(m_socket);
    // Keeps a second Close, or the destructor, from closing a number the system may have given to
    // another file since.
    m_socket = -1;
    if (!alreadyLocked)
        m_lock.Unlock();
}

} // namespace PlatformLib
