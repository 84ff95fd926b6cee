/*
 * Stores socket addresses of both families, resolves host texts into them and opens Linux sockets
 * behind the neutral interface. ResolveAddressJob runs ResolveAddress and keeps the list, from
 * which FindFirstAddressByType picks an address that can be given to Connect. The address carries
 * its family with it, and that family decides where the port is read and which kind of socket is
 * created.
 */
#include "PlatformLib/Socket.h"

#include "PlatformLib/LinuxSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <string.h>

#include <atomic>

namespace PlatformLib {

// ---- IPNetworkAddress -------------------------------------------------------------------

IPNetworkAddress::IPNetworkAddress() {
    memset(&m_storage, 0, sizeof m_storage);
    sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(&m_storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
}

IPNetworkAddress::IPNetworkAddress(const sockaddr* record, int length) {
    // The storage is zeroed first, so a short record leaves zeros behind it. With a null record or
    // no length the family stays 0 and GetPort returns 0.
    memset(&m_storage, 0, sizeof m_storage);
    if (record && length > 0)
        memcpy(&m_storage, record, size_t(length) < sizeof m_storage ? size_t(length) : sizeof m_storage);
}

unsigned short IPNetworkAddress::GetPort() const {
    // The port is kept in network byte order, so the bytes 0x1F 0x90 are returned as 8080.
    if (m_storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_port);
    if (m_storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_port);
    return 0;
}

int IPNetworkAddress::GetLength() const {
    // Every family other than IPv4 gets the IPv6 length.
    return m_storage.ss_family == AF_INET ? int(sizeof(sockaddr_in)) : int(sizeof(sockaddr_in6));
}

// ---- SocketBase -------------------------------------------------------------------------

namespace {
std::atomic<bool> s_initialized{false};
} // namespace

SocketBase::SocketBase() : m_blocking(true) {
    CheckInitialize();
    // The address member is built before this body runs, so a new socket starts as IPv6, the
    // family of the default loopback address.
    m_addressType = m_address.GetType();
}

SocketBase::~SocketBase() {}

int SocketBase::CheckInitialize() {
    s_initialized.store(true);
    return 0;
}

bool SocketBase::IsInitialized() {
    return s_initialized.load();
}

int SocketBase::Create(eAddressType type, bool blocking) {
    // This base version only records the choice; it opens no descriptor.
    m_addressType = type;
    m_blocking = blocking;
    return 0;
}

int SocketBase::SetBlockingMode(bool blocking) {
    m_blocking = blocking;
    return 0;
}

int SocketBase::ResolveAddress(const Qo::PureString& hostAndPort, Qo::DynamicArray<IPNetworkAddress>& out) {
    const char* text = hostAndPort.getText();
    const int length = text ? hostAndPort.getLength() : 0;
    Qo::PureString host(text, length);
    Qo::PureString port("0", 1);
    // "[v6 literal]" alone has no port; otherwise the port follows the last colon, so an
    // IPv6 literal with a port must be bracketed.
    if (!(length > 0 && text[length - 1] == ']')) {
        // Searching from the end splits "[::1]:80" at index 5 into "[::1]" and "80". A bare "::1"
        // would be split into ":" and "1".
        for (int i = length - 1; i >= 0; --i) {
            if (text[i] == ':') {
                host = Qo::PureString(text, i);
                port = Qo::PureString(text + i + 1, length - i - 1);
                break;
            }
        }
    }
    CheckInitialize();
    // The brackets only mark where the literal ends; the resolver expects the address without
    // them.
    if (host.getLength() >= 2 && host[0] == '[' && host[host.getLength() - 1] == ']')
        host = Qo::PureString(host.getText() + 1, host.getLength() - 2);
    // A NUL would cut the name the resolver sees: "good.host\0evil" must not become
    // "good.host".
    if ((host.getLength() > 0 && memchr(host.getText(), 0, size_t(host.getLength()))) ||
        (port.getLength() > 0 && memchr(port.getText(), 0, size_t(port.getLength()))))
        return TransportFailed;

    Qo::StringZeroTerminator<256> hostText(host.getText() ? host : Qo::PureString("", 0));
    Qo::StringZeroTerminator<256> portText(port.getText() ? port : Qo::PureString("", 0));
    // Both families are asked for, while fixing the socket type and protocol keeps the resolver
    // from listing an address once for each socket type.
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (getaddrinfo(hostText, portText, &hints, &results) != 0)
        return TransportFailed;
    for (addrinfo* r = results; r; r = r->ai_next) {
        // The length is checked before the copy, so a full record of the family can be read from
        // the entry. Other families are skipped.
        if (r->ai_family == AF_INET6 && r->ai_addrlen >= sizeof(sockaddr_in6))
            out.add(IPNetworkAddress(r->ai_addr, int(sizeof(sockaddr_in6))));
        else if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in))
            out.add(IPNetworkAddress(r->ai_addr, int(sizeof(sockaddr_in))));
    }
    // The records were copied into out, so the resolver's list can go.
    freeaddrinfo(results);
    return TransportOK;
}

PPtr<SocketBase> SocketBase::Connect(IPNetworkAddress& address, bool blocking) {
    PPtr<SocketBase> socket(new LinuxSocket());
    socket->Create(address.GetType(), blocking);
    socket->Connect(address);
    return socket;
}

// ---- ResolveAddressJob ------------------------------------------------------------------

ResolveAddressJob::ResolveAddressJob(const Qo::PureString& host)
    : Job(Qo::PureString("ResolveAddress"), CompletionDelegate()), m_host(host) {}

void ResolveAddressJob::OnRun() {
    int code = SocketBase::ResolveAddress(m_host, m_addresses);
    // An empty address list alone sets no error, so a caller must also check what
    // FindFirstAddressByType returns.
    SetError(code != 0, code);
}

bool ResolveAddressJob::FindFirstAddressByType(eAddressType type, IPNetworkAddress& out) const {
    for (int i = 0; i < m_addresses.count; ++i) {
        if (m_addresses[i].GetType() == type) {
            out = m_addresses[i];
            return true;
        }
    }
    return false;
}

} // namespace PlatformLib
