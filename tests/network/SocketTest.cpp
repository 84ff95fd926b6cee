/*
 * Runs address resolving and the non-blocking Linux socket against real loopback connections and
 * checks the integer code of each call. Across the tests 0 means done, 2 not yet, 3 no descriptor
 * free, 4 closed and 5 failed. The helpers turn an address into text, resolve a single host and
 * build a connected pair. A client goes through Create, Connect, a wait until writable and then
 * IsConnected, since being writable says that the attempt has ended but not how. Count arguments
 * are often preset to -1 or 77, which shows whether the call wrote them.
 */
#include "PlatformLib/Socket.h"
#include "PlatformLib/LinuxSocket.h"
#include "netserver/LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using PlatformLib::IPNetworkAddress;
using PlatformLib::LinuxSocket;
using PlatformLib::PPtr;
using PlatformLib::ResolveAddressJob;
using PlatformLib::SocketBase;
using qotest::LoopbackFamily;
using qotest::LoopbackListener;

namespace {

// The record is read as the sockaddr layout that the address type names, so the type must match
// what is stored. The buffer has room for the longest IPv6 text and starts zeroed, which keeps the
// result terminated even if inet_ntop writes nothing.
std::string hostText(const IPNetworkAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.GetType() == PlatformLib::IPv4)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address.GetRecord())->sin_addr, text,
                  sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address.GetRecord())->sin6_addr, text,
                  sizeof text);
    return text;
}

bool isLoopback(const IPNetworkAddress& address) {
    std::string host = hostText(address);
    return host == "127.0.0.1" || host == "::1";
}

// Uses EXPECT because ASSERT returns without a value and can't stand in a function that returns
// one. After a failure the caller gets a default address, which is ::1 with port 0, and element 0
// of an empty list is not read.
IPNetworkAddress resolveOne(const std::string& hostAndPort) {
    Qo::DynamicArray<IPNetworkAddress> found;
    EXPECT_EQ(SocketBase::ResolveAddress(Qo::PureString(hostAndPort.c_str()), found), 0) << hostAndPort;
    EXPECT_GE(found.count, 1) << hostAndPort;
    return found.count > 0 ? found[0] : IPNetworkAddress();
}

PlatformLib::eAddressType typeOf(LoopbackFamily family) {
    return family == LoopbackFamily::IPv4 ? PlatformLib::IPv4 : PlatformLib::IPv6;
}

// poll also returns 1 for a hang-up or an error, so a peer's close or reset ends this wait as well
// as data does. A timeout after five seconds gives 0 and a failed poll gives -1, and both come
// back as false.
bool waitUntilReadable(int descriptor) {
    pollfd entry = {descriptor, POLLIN, 0};
    return ::poll(&entry, 1, 5000) == 1;
}

// A non-blocking client connected to the listener's peer, both ends up.
struct Connection {
    // The system finishes the handshake from the listener's queue, so the client can become
    // writable before accept is called. Connect may answer 0 or 2, and IsConnected then gives the
    // outcome. The checks are EXPECT because ASSERT contains a return, which a constructor doesn't
    // allow.
    explicit Connection(LoopbackFamily family = LoopbackFamily::IPv4) : listener(family) {
        socket = new LinuxSocket();
        EXPECT_EQ(socket->Create(typeOf(family), false), 0);
        int started = socket->Connect(resolveOne(listener.hostAndPort()));
        EXPECT_TRUE(started == 0 || started == 2) << started;
        EXPECT_TRUE(qotest::waitUntilWritable(socket->GetDescriptor(), 5000));
        EXPECT_EQ(socket->IsConnected(), 0);
        EXPECT_TRUE(listener.accept());
    }
    // Declared before the socket because the constructor body needs its port, and because members
    // are destroyed in reverse order: the socket pointer goes first, while the listener still
    // exists.
    LoopbackListener listener;
    PPtr<LinuxSocket> socket;
};

} // namespace

// ---- addresses and resolving --------------------------------------------------------------

TEST(Resolve, ANewAddressIsTheIPv6LoopbackWithPortZeroIn128Bytes) {
    IPNetworkAddress address;
    EXPECT_EQ(address.GetType(), PlatformLib::IPv6);
    EXPECT_EQ(hostText(address), "::1");
    EXPECT_EQ(address.GetPort(), 0);
    EXPECT_EQ(address.GetLength(), int(sizeof(sockaddr_in6)));
    EXPECT_EQ(sizeof(IPNetworkAddress), 128u);
    // A new socket takes that address's family.
    PPtr<LinuxSocket> socket(new LinuxSocket());
    EXPECT_EQ(socket->GetAddressType(), PlatformLib::IPv6);
    EXPECT_TRUE(socket->IsBlocking());
    EXPECT_TRUE(socket->IsClosed());
    EXPECT_TRUE(SocketBase::IsInitialized());
}

TEST(Resolve, HostPortAndBracketedLiteralsSplitAtTheLastColon) {
    struct Case {
        const char* text;
        int port;
        const char* onlyHost; // the one address expected, or null for "localhost"
    };
    // The bare "[::1]" is the hard case. Its last colon lies inside the brackets, so it must not
    // be taken as the start of a port: the expected result is host ::1 and port 0.
    const Case cases[] = {
        {"localhost:2020", 2020, nullptr},     {"localhost", 0, nullptr},
        {"[::1]:2020", 2020, "::1"},           {"[::1]", 0, "::1"},
        {"127.0.0.1:2020", 2020, "127.0.0.1"}, {"127.0.0.1", 0, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        Qo::DynamicArray<IPNetworkAddress> found;
        ASSERT_EQ(SocketBase::ResolveAddress(Qo::PureString(c.text), found), 0) << c.text;
        ASSERT_GE(found.count, 1) << c.text;
        // A literal gives exactly one address. How many "localhost" gives depends on the machine's
        // own name setup, so for it the loop below checks each result and leaves the count open.
        if (c.onlyHost) {
            EXPECT_EQ(found.count, 1) << c.text;
            EXPECT_EQ(hostText(found[0]), c.onlyHost) << c.text;
        }
        for (int i = 0; i < found.count; ++i) {
            EXPECT_TRUE(isLoopback(found[i])) << c.text;
            EXPECT_EQ(found[i].GetPort(), c.port) << c.text;
            // 16 and 28 are the sizes of sockaddr_in and sockaddr_in6.
            EXPECT_EQ(found[i].GetLength(), found[i].GetType() == PlatformLib::IPv4 ? 16 : 28) << c.text;
        }
    }
}

TEST(Resolve, ResultsAreAppendedAndTheJobFindsTheFirstOfAFamily) {
    PPtr<ResolveAddressJob> job(new ResolveAddressJob(Qo::PureString("[::1]:2020")));
    EXPECT_EQ(job->GetName(), Qo::PureString("ResolveAddress"));
    // Start does the whole resolving before it returns: the job is finished on the next line with
    // no further step driving it.
    job->Start(Qo::PureString());
    EXPECT_TRUE(job->IsFinished());
    EXPECT_FALSE(job->HasError());
    IPNetworkAddress out;
    EXPECT_FALSE(job->FindFirstAddressByType(PlatformLib::IPv4, out));

    // An IPv4 record listed after the IPv6 one; the list is added to, never cleared.
    ASSERT_EQ(SocketBase::ResolveAddress(Qo::PureString("127.0.0.1:2021"), job->GetAddressList()), 0);
    // One address from the job's own run plus one from the direct call makes two, with the new one
    // at index 1. The searches below therefore have to go by family, as the first entry is the
    // wrong one for IPv4.
    ASSERT_EQ(job->GetAddressList().count, 2);
    EXPECT_EQ(hostText(job->GetAddressList()[0]), "::1");
    ASSERT_TRUE(job->FindFirstAddressByType(PlatformLib::IPv4, out));
    EXPECT_EQ(hostText(out), "127.0.0.1");
    EXPECT_EQ(out.GetPort(), 2021);
    ASSERT_TRUE(job->FindFirstAddressByType(PlatformLib::IPv6, out));
    EXPECT_EQ(hostText(out), "::1");
    EXPECT_EQ(out.GetPort(), 2020);
}

TEST(Resolve, AnUnresolvableHostFailsWith5AndMarksTheJob) {
    Qo::DynamicArray<IPNetworkAddress> found;
    // Both calls share one list, so the count of 0 below shows that neither an empty text nor a
    // port without a host leaves an entry behind.
    EXPECT_EQ(SocketBase::ResolveAddress(Qo::PureString(""), found), 5);
    EXPECT_EQ(SocketBase::ResolveAddress(Qo::PureString(":2020"), found), 5);
    EXPECT_EQ(found.count, 0);

    PPtr<ResolveAddressJob> job(new ResolveAddressJob(Qo::PureString("")));
    // The same failure seen through the job: Start itself returns nothing to check here, and the
    // resolver's code is read from GetErrorCode.
    job->Start(Qo::PureString());
    EXPECT_TRUE(job->HasError());
    EXPECT_EQ(job->GetErrorCode(), 5);
    EXPECT_EQ(job->GetAddressList().count, 0);
}

// The lengths are spelled out because a string built from a bare literal would end at the first
// NUL. In the first text 9 letters, the NUL and the 5 characters of ":2020" make 15.
TEST(Resolve, AHostOrPortHoldingANulIsRefused) {
    // Each would resolve as the text before the NUL if the NUL reached the resolver.
    const std::string texts[] = {std::string("localhost\0:2020", 15), std::string("localhost:2020\0", 15),
                                 std::string("127.0.0.1\0.example:2020", 23),
                                 std::string("[::1\0]:2020", 11)};
    for (const std::string& text : texts) {
        Qo::DynamicArray<IPNetworkAddress> found;
        // Data and size are passed together for the same reason: with c_str() alone the text would
        // be cut at the NUL and the refusal would not be reached.
        EXPECT_EQ(SocketBase::ResolveAddress(Qo::PureString(text.data(), int(text.size())), found), 5);
        EXPECT_EQ(found.count, 0);
    }
}

// ---- loopback sockets ---------------------------------------------------------------------

TEST(Socket, TranslateErrorCodeIsOneTable) {
    // EISCONN counts as success because a repeated connect reports it once the connection is up.
    // EMFILE, the process's own descriptor limit, is the one row with 3, while the system-wide
    // ENFILE falls under 5. EAGAIN and EWOULDBLOCK are the same number on Linux, so their rows
    // must agree.
    const std::pair<int, int> table[] = {
        {0, 0},           {EISCONN, 0},     {EMFILE, 3},       {EAGAIN, 2},
        {EWOULDBLOCK, 2}, {EINPROGRESS, 2}, {ECONNREFUSED, 5}, {ECONNRESET, 5},
        {EPIPE, 5},       {ENFILE, 5},      {ETIMEDOUT, 5},    {EBADF, 5}};
    for (const auto& entry : table)
        EXPECT_EQ(LinuxSocket::TranslateErrorCode(entry.first), entry.second) << strerror(entry.first);
}

TEST(Socket, NonBlockingConnectReachesTheListenerOnBothFamilies) {
    for (LoopbackFamily family : {LoopbackFamily::IPv4, LoopbackFamily::IPv6}) {
        LoopbackListener listener(family);
        IPNetworkAddress address = resolveOne(listener.hostAndPort());
        PPtr<SocketBase> socket = SocketBase::Connect(address, false);
        ASSERT_TRUE(socket);
        EXPECT_FALSE(socket->IsBlocking());
        EXPECT_EQ(socket->GetAddressType(), typeOf(family));
        // The descriptor belongs to the Linux class, hence the cast. Writable is also what a
        // failed connect reports, so IsConnected must follow before data is sent.
        ASSERT_TRUE(
            qotest::waitUntilWritable(static_cast<LinuxSocket*>(socket.Get())->GetDescriptor(), 5000));
        EXPECT_EQ(socket->IsConnected(), 0);
        ASSERT_TRUE(listener.accept());

        char hello[] = "hello";
        int sent = -1;
        EXPECT_EQ(socket->Send(hello, 5, sent), 0);
        EXPECT_EQ(sent, 5);
        // Waits first because the bytes, though accepted by Send, may not have reached the peer's
        // side yet.
        ASSERT_TRUE(waitUntilReadable(listener.peerDescriptor()));
        EXPECT_EQ(listener.receiveRaw(), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));

        ASSERT_EQ(listener.sendRaw({'o', 'k'}), 2);
        ASSERT_TRUE(waitUntilReadable(static_cast<LinuxSocket*>(socket.Get())->GetDescriptor()));
        char buffer[16];
        int received = -1;
        EXPECT_EQ(socket->Receive(buffer, sizeof buffer, received), 0);
        EXPECT_EQ(std::string(buffer, size_t(received)), "ok");
    }
}

TEST(Socket, IsConnectedSaysNotYetUntilTheHandshakeIsDone) {
    // With a backlog of 0 the listener holds one connection; the next one's handshake is
    // dropped and sent again by the system about a second after the first is accepted.
    LoopbackListener listener(LoopbackFamily::IPv4, 0);
    IPNetworkAddress address = resolveOne(listener.hostAndPort());
    PPtr<SocketBase> first = SocketBase::Connect(address, false);
    ASSERT_TRUE(qotest::waitUntilWritable(static_cast<LinuxSocket*>(first.Get())->GetDescriptor(), 5000));

    PPtr<LinuxSocket> second(new LinuxSocket());
    ASSERT_EQ(second->Create(PlatformLib::IPv4, false), 0);
    // Asking twice while the handshake is open must give 2 both times: the question may not use up
    // or change the state it reads. The same holds for the pair of 0 answers at the end.
    EXPECT_EQ(second->Connect(address), 2);
    EXPECT_EQ(second->IsConnected(), 2);
    EXPECT_EQ(second->IsConnected(), 2);

    ASSERT_TRUE(listener.accept());
    // Waits up to ten seconds instead of five, because progress depends on the system's own resend
    // timer and not on anything done here.
    ASSERT_TRUE(qotest::waitUntilWritable(second->GetDescriptor(), 10000));
    EXPECT_EQ(second->IsConnected(), 0);
    EXPECT_EQ(second->IsConnected(), 0);
}

TEST(Socket, ARefusedConnectIsAFailureAtOnce) {
    for (LoopbackFamily family : {LoopbackFamily::IPv4, LoopbackFamily::IPv6}) {
        const int port = LoopbackListener::closedPort(family);
        IPNetworkAddress address =
            resolveOne((family == LoopbackFamily::IPv4 ? "127.0.0.1:" : "[::1]:") + std::to_string(port));
        PPtr<LinuxSocket> socket(new LinuxSocket());
        ASSERT_EQ(socket->Create(typeOf(family), false), 0);
        // A non-blocking connect reports "in progress" even on loopback. The refusal is kept on
        // the socket as a pending error, so the codes run 2, then 5, then 4.
        EXPECT_EQ(socket->Connect(address), 2);
        // Writable plus error and hang-up: not the exact match IsReady wants...
        EXPECT_EQ(socket->IsReady(2), 2);
        // ...but IsConnected reads the pending refusal instead of waiting for it.
        EXPECT_EQ(socket->IsConnected(), 5);
        // Once read, nothing is pending: the connection is closed.
        EXPECT_EQ(socket->IsConnected(), 4);
    }
}

TEST(Socket, ReceiveSaysNotYetWithNothingWaitingAndClosedOnceThePeerHasGone) {
    Connection connection;
    char buffer[64];
    int received = 77;
    EXPECT_EQ(connection.socket->Receive(buffer, sizeof buffer, received), 2);
    EXPECT_EQ(received, 0);

    connection.listener.closePeer();
    // An orderly close makes the descriptor readable with nothing to read, which Receive reports
    // as 4. Unlike the "not yet" answer above, which sets the count to 0, this one leaves it at
    // 77.
    ASSERT_TRUE(waitUntilReadable(connection.socket->GetDescriptor()));
    received = 77;
    EXPECT_EQ(connection.socket->Receive(buffer, sizeof buffer, received), 4);
    EXPECT_EQ(received, 77);
}

TEST(Socket, SendIntoAStalledPeerTakesWhatFitsThenSaysNotYet) {
    LoopbackListener listener;
    listener.stall();
    PPtr<LinuxSocket> socket(new LinuxSocket());
    ASSERT_EQ(socket->Create(PlatformLib::IPv4, false), 0);
    // The result is not checked because 0 and 2 are both fine: the wait below covers either.
    socket->Connect(resolveOne(listener.hostAndPort()));
    ASSERT_TRUE(qotest::waitUntilWritable(socket->GetDescriptor(), 5000));
    ASSERT_TRUE(listener.accept());

    // 16 << 20 is 16777216 bytes, meant to exceed what the kernel's buffers take in one go. The
    // first Send must then succeed with a count above 0 and below the full length.
    std::vector<char> data(16 << 20, 'x');
    const int len = int(data.size());
    int sent = -1;
    EXPECT_EQ(socket->Send(data.data(), len, sent), 0);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, len);
    // One attempt per call: the socket buffer fills, after at most a few more partial
    // sends of what the peer's window took meanwhile.
    int code = 0;
    int calls = 0;
    // The bound of 16 keeps a socket that goes on accepting bytes from looping forever. In that
    // case code is still 0 after the loop and the check for 2 fails.
    for (; calls < 16; ++calls) {
        sent = -1;
        code = socket->Send(data.data(), len, sent);
        if (code != 0)
            break;
        EXPECT_GT(sent, 0);
        EXPECT_LT(sent, len);
    }
    EXPECT_EQ(code, 2);
    EXPECT_EQ(sent, 0);
}

TEST(Socket, SendingToAPeerThatResetReturnsACodeAndTheProgramLives) {
    // SIGPIPE at its default would end the program on a plain send.
    struct sigaction previous;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &byDefault, &previous);
    {
        Connection connection;
        connection.listener.resetPeer();
        ASSERT_TRUE(waitUntilReadable(connection.socket->GetDescriptor()));
        char data[] = "after the reset";
        // On Linux the first send after a reset reports ECONNRESET and later ones EPIPE, and EPIPE
        // is the case that raises the signal. Both translate to 5, so one send would not be enough
        // to cover them.
        for (int i = 0; i < 3; ++i) {
            int sent = -1;
            EXPECT_EQ(connection.socket->Send(data, int(sizeof data), sent), 5) << i;
        }
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(Socket, AClosedSocketAnswersWithoutTouchingTheSystem) {
    const IPNetworkAddress somewhere = resolveOne("127.0.0.1:1");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    PPtr<LinuxSocket> socket(new LinuxSocket());
    ASSERT_EQ(socket->Create(PlatformLib::IPv4, false), 0);
    // Remembered before Close, which sets the socket's own number to -1.
    const int descriptor = socket->GetDescriptor();
    socket->Close(false);
    EXPECT_TRUE(socket->IsClosed());
    EXPECT_EQ(socket->GetDescriptor(), -1);

    // The old descriptor number now names the pipe: a call that reached the system would
    // write into it or read from it.
    ASSERT_EQ(dup2(pipeEnds[1], descriptor), descriptor);
    char data[] = "xyz";
    int sent = 77;
    EXPECT_EQ(socket->Send(data, 3, sent), 4);
    EXPECT_EQ(sent, 77);
    EXPECT_EQ(socket->Connect(somewhere), 4);
    EXPECT_EQ(socket->Bind(0), 4);
    EXPECT_EQ(socket->Listen(), 4);
    // The odd one out: a closed socket answers this question with 5, where the other calls here
    // give 4.
    EXPECT_EQ(socket->IsConnected(), 5);
    // This one byte is the bait for Receive. Had the earlier Send reached the pipe, the final read
    // would find "xyzq" and return 4 instead of 1.
    ASSERT_EQ(write(pipeEnds[1], "q", 1), 1);
    ASSERT_EQ(dup2(pipeEnds[0], descriptor), descriptor);
    int received = 77;
    char buffer[8];
    EXPECT_EQ(socket->Receive(buffer, sizeof buffer, received), 4);
    EXPECT_EQ(received, 77);
    // Nothing was written, and the one byte is still there.
    EXPECT_EQ(read(pipeEnds[0], buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'q');
    // The socket gave this number up in Close, so the copy made by dup2 has to be closed by hand.
    close(descriptor);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(Socket, CreateWithNoFreeDescriptorSays3) {
    // The sanitizer's type checks open a pipe the first time they meet a class, which fails
    // without free descriptors: the socket is made, and a first one created, beforehand.
    PPtr<LinuxSocket> socket(new LinuxSocket());
    {
        PPtr<LinuxSocket> first(new LinuxSocket());
        ASSERT_EQ(first->Create(PlatformLib::IPv4, false), 0);
        first->Close(false);
    }
    // Lower the limit to the lowest free descriptor number: no new descriptor fits.
    int probe = open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
    // Copies both limits and lowers just the soft one. The hard limit stays, so the old value can
    // be set again without privileges.
    rlimit tight = previous;
    // open returns the lowest free number, so each one below it is taken. With a probe of 7,
    // numbers 0 to 6 are in use and a limit of 7 admits nothing higher.
    tight.rlim_cur = rlim_t(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The code is kept and checked after the limit is restored, so that a failing check can still
    // open what it needs to report.
    const int code = socket->Create(PlatformLib::IPv4, false);
    setrlimit(RLIMIT_NOFILE, &previous);
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(socket->IsClosed());
}

TEST(Socket, BindListenAndTheUnsupportedSizes) {
    for (PlatformLib::eAddressType type : {PlatformLib::IPv4, PlatformLib::IPv6}) {
        PPtr<LinuxSocket> socket(new LinuxSocket());
        ASSERT_EQ(socket->Create(type, true), 0);
        // Port 0 lets the system choose a free port, so the test can't collide with another
        // program.
        EXPECT_EQ(socket->Bind(0), 0);
        EXPECT_EQ(socket->GetAddress().GetType(), type);
        EXPECT_EQ(socket->Listen(), 0);
        // Setting a size is answered with the failure code, while the two completion port calls
        // below simply report 0.
        EXPECT_EQ(socket->SetBufferSizes(1 << 16), 5);
        EXPECT_EQ(socket->SetWindowSize(1 << 16), 5);
        EXPECT_EQ(socket->StartIOCompletionPortRead(), 0);
        EXPECT_EQ(socket->FinishIOCompletionPortWrite(), 0);
    }
}
