#pragma once

// The lowest layer of the game-server transport: socket addresses, name resolution and the
// platform-neutral socket interface. Every operation reports a transport result code.

#include "PlatformLib/Job.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace PlatformLib {

// Transport result codes of sockets, layers and channels (1 is not used).
enum eTransportResult {
    TransportOK = 0,
    // Would block, in progress, more data needed.
    TransportNotYet = 2,
    // The process has no free descriptors.
    TransportNoDescriptors = 3,
    // Closed by us or the peer (the channel also: send buffer full, start time-out).
    TransportClosed = 4,
    TransportFailed = 5,
};

// The family of a socket or address, as the platform's own constants.
enum eAddressType {
    IPv4 = AF_INET,
    IPv6 = AF_INET6,
};

// A socket address of either family in the platform's own record layout, inside fixed
// storage. A new address is the IPv6 loopback (::1) with port 0.
class IPNetworkAddress {
public:
    IPNetworkAddress();
    // Copies a record of the given length (cut to the storage).
    IPNetworkAddress(const sockaddr* record, int length);

    eAddressType GetType() const { return eAddressType(m_storage.ss_family); }
    // The port in host order.
    unsigned short GetPort() const;
    // The length of the record of its family (16 for IPv4, 28 for IPv6).
    int GetLength() const;
    const sockaddr* GetRecord() const { return reinterpret_cast<const sockaddr*>(&m_storage); }
    sockaddr* GetRecord() { return reinterpret_cast<sockaddr*>(&m_storage); }

private:
    sockaddr_storage m_storage;
};

static_assert(sizeof(sockaddr_storage) == 128, "an address keeps 128 bytes of storage");

class SocketBase : public ReferenceCountedObject {
public:
    SocketBase();
    ~SocketBase() override;

    virtual int Create(eAddressType type, bool blocking);
    virtual int SetBlockingMode(bool blocking);
    virtual int SetBufferSizes(int size) = 0;
    virtual int SetWindowSize(int size) = 0;
    virtual int Connect(const IPNetworkAddress& address) = 0;
    virtual int IsConnected() = 0;
    virtual int Bind(unsigned short port) = 0;
    virtual int Listen() = 0;
    virtual int Send(char* data, int len, int& sent) = 0;
    virtual int Receive(char* buffer, int size, int& received) = 0;
    virtual int StartIOCompletionPortRead() = 0;
    virtual int FinishIOCompletionPortRead(char* buffer, int size, int& received) = 0;
    virtual int StartIOCompletionPortWrite(char* data, int len, int& sent) = 0;
    virtual int FinishIOCompletionPortWrite() = 0;
    virtual bool IsClosed() = 0;
    virtual void Close(bool alreadyLocked) = 0;

    // The one-time network set-up; nothing to do on this platform beyond noting it.
    static int CheckInitialize();
    static bool IsInitialized();

    // Appends every IPv4 and IPv6 address of "host", "host:port", "[v6 literal]" or
    // "[v6 literal]:port" (port "0" when none is given) in the resolver's order; out is not
    // cleared. 5 when the resolver fails or a part holds a NUL; 0 otherwise, also when no
    // address of either family was found.
    static int ResolveAddress(const Qo::PureString& hostAndPort, Qo::DynamicArray<IPNetworkAddress>& out);

    // A new socket of the address's family, created in the given mode and connecting; the
    // outcome of either step is learnt by polling IsConnected.
    static PPtr<SocketBase> Connect(IPNetworkAddress& address, bool blocking);

    eAddressType GetAddressType() const { return m_addressType; }
    bool IsBlocking() const { return m_blocking; }
    // The peer after a successful Connect, the local address after Bind.
    const IPNetworkAddress& GetAddress() const { return m_address; }

protected:
    PLock m_lock;
    eAddressType m_addressType;
    bool m_blocking;
    IPNetworkAddress m_address;
};

// Resolves one host text on the thread that starts it.
class ResolveAddressJob : public Job {
public:
    explicit ResolveAddressJob(const Qo::PureString& host);

    // Error flag and code: those of ResolveAddress.
    void OnRun() override;

    // Copies the first listed address of that family; false when there is none.
    bool FindFirstAddressByType(eAddressType type, IPNetworkAddress& out) const;

    const Qo::String& GetHost() const { return m_host; }
    // The found addresses in resolver order; a run appends to them.
    Qo::DynamicArray<IPNetworkAddress>& GetAddressList() { return m_addresses; }
    const Qo::DynamicArray<IPNetworkAddress>& GetAddressList() const { return m_addresses; }

private:
    Qo::String m_host;
    Qo::DynamicArray<IPNetworkAddress> m_addresses;
};

} // namespace PlatformLib
