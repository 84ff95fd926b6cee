/*
 * Drives a client channel against a loopback game server in the same process and checks what
 * arrives, which code ends the channel and when. Time is simulated: runUntil ticks until its
 * condition holds or the given number of ticks is used up, so ticks times step length is the
 * longest simulated wait. In most tests the server starts first, then a channel is opened and
 * ticked until it works or has failed. Code 4 appears as TransportClosed and 5 as TransportFailed.
 */
#include "network/ChannelFixture.h"

#include "PlatformLib/SSLIO.h"
#include "netserver/LoopbackListener.h"
#include "netserver/WireCodec.h"

using namespace channeltest;
using PlatformLib::TransportClosed;
using PlatformLib::TransportFailed;
using qotest::CertificateFiles;
using qotest::TestCertificates;
using qotest::TlsVersions;

namespace {

// Indexed by the channel type number, so the order must stay. Types 2 and 3 are the ones run over
// TLS: against the default server type 2 ends up with TLS 1.3 and type 3 with TLS 1.2.
const char* const typeNames[] = {"Normal", "AES", "LegacySSL", "SSL"};

// Idle pings are off because they would add unasked packets to the lists that the tests compare as
// a whole.
LoopbackGameServer::Options serverOptions(int type, bool framed = true) {
    LoopbackGameServer::Options options;
    options.type = type;
    options.framed = framed;
    options.idlePing = false;
    return options;
}

} // namespace

// ---- echo ---------------------------------------------------------------------------------

using ChannelEcho = ChannelTest;

TEST_F(ChannelEcho, PayloadsOfEveryTypeComeBackWholeAndInOrderHoweverTheServersWritesAreCut) {
    // A frame has three bytes before its payload, so 13 bytes fill one 16-byte cipher block
    // exactly and 14 spill into a second. These sizes sit on both sides of that edge.
    const std::vector<WireBytes> small = {patternedBytes(1, 1), patternedBytes(13, 2), patternedBytes(14, 3)};
    const std::vector<WireBytes> all = {patternedBytes(1, 1), patternedBytes(13, 2), patternedBytes(14, 3),
                                        patternedBytes(65000, 4)};
    // An empty list of sizes leaves the writes uncut. The payload pointer refers to one of the two
    // vectors above, which must outlive the table.
    struct Cut {
        const char* name;
        std::vector<size_t> sizes;
        bool coalesce;
        const std::vector<WireBytes>* payloads;
    };
    const Cut cuts[] = {{"whole", {}, false, &all},
                        {"cut 1/2/3/7/15/17", {1, 2, 3, 7, 15, 17}, false, &small},
                        {"cut 7/15/17", {7, 15, 17}, false, &all},
                        {"cut 6536", {6536}, false, &all},
                        {"coalesced", {}, true, &all}};
    for (int type = 0; type <= 3; ++type) {
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::string(typeNames[type]) + ", " + cut.name);
            LoopbackGameServer::Options options = serverOptions(type);
            startServer(options);
            // Set before the client opens, so the cutting is in force from the first bytes the
            // server writes.
            server->CutWrites(cut.sizes);
            // Declared before the channel that is given its address, so it is destroyed after it.
            // The other tests with an inbox keep the same order.
            Inbox inbox;
            PPtr<DefaultTCPChannel> channel = open(server->Address(), type, true, &inbox);
            // An error ends the wait too. Without that a failed start would use up all 2000 ticks,
            // and the next line could not show the code.
            ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
            ASSERT_FALSE(channel->HasError()) << channel->GetErrorCode();
            // 1e9 seconds is a time the ticks don't reach, so the replies pile up. Setting -1
            // later puts the time in the past and releases them together.
            if (cut.coalesce)
                server->HoldRepliesUntil(1e9);
            for (const WireBytes& payload : *cut.payloads)
                ASSERT_EQ(send(channel, payload), 0);
            if (cut.coalesce) {
                // The replies are released once the server has read all payloads. Released sooner,
                // the first ones could leave alone and nothing would be coalesced.
                ASSERT_TRUE(runUntil([&] { return server->Packets().size() == cut.payloads->size(); }, 2000));
                server->HoldRepliesUntil(-1);
            }
            // 40000 ticks of 0.0001 are at most 4 simulated seconds. The small step gives finely
            // cut replies many ticks to arrive in while the clock stays well below the ten-second
            // marks tested further down.
            ASSERT_TRUE(
                runUntil([&] { return inbox.packets.size() >= cut.payloads->size() || channel->HasError(); },
                         40000, 0.0001));
            EXPECT_FALSE(channel->HasError()) << channel->GetErrorCode();
            EXPECT_EQ(inbox.packets, *cut.payloads);
            // Whatever the layers, the server's own codec read the same payloads.
            EXPECT_EQ(server->Packets(), *cut.payloads);
            // Stop starts the ending and further ticks complete it, so the server is kept until
            // the channel has finished.
            channel->Stop();
            ASSERT_TRUE(runUntil([&] { return finished(channel); }, 100));
            server->Stop();
        }
    }
}

TEST_F(ChannelEcho, AStreamChannelDeliversTheBytesAsTheyArriveInOrder) {
    for (int type : {0, 3}) {
        SCOPED_TRACE(typeNames[type]);
        startServer(serverOptions(type, false));
        server->CutWrites({7, 15, 17});
        Inbox inbox;
        PPtr<DefaultTCPChannel> channel = open(server->Address(), type, false, &inbox);
        ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
        const WireBytes bytes = patternedBytes(3000, 9);
        int sent = 0;
        ASSERT_EQ(channel->Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), sent), 0);
        EXPECT_EQ(sent, int(bytes.size()));
        // Compares the joined bytes because a stream channel has no packet borders: how the 3000
        // bytes are split over deliveries depends on the cuts and the timing.
        ASSERT_TRUE(runUntil([&] { return inbox.joined().size() >= bytes.size(); }, 5000, 0.0001));
        EXPECT_EQ(inbox.joined(), bytes);
        // The server sees exactly the bytes sent, so no frame header was added on the way out.
        EXPECT_EQ(server->RawBytes(), bytes);
        server->Stop();
    }
}

// ---- start --------------------------------------------------------------------------------

TEST_F(ChannelTest, APlainFramedStartEndsOnTheFirstTickOfItsLastStep) {
    startServer(serverOptions(0));
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 0);
    ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() >= 5 || channel->HasError(); }, 2000));
    // The wait accepts 5 or more. This check rules out that step 5 was passed or that an error
    // ended the wait, so that the single tick below is the one that completes the start.
    ASSERT_EQ(channel->GetStartStep(), 5);
    tick(0.01);
    EXPECT_EQ(channel->GetStartStep(), 6);
    EXPECT_EQ(channel->GetState(), eProcessState::Work);
    EXPECT_FALSE(channel->HasError());
}

TEST_F(ChannelTest, AHeldConnectWaitsOneSecondThenIsPolledEveryTenthUntilTheTenSecondLimit) {
    LoopbackGameServer::Options options = serverOptions(0);
    options.backlog = 0;
    startServer(options);
    // With a backlog of 0 the held connections fill the listener's queue, so the channel's own
    // connect stays unanswered.
    ASSERT_TRUE(server->HoldConnects());
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 0);
    ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() == 2; }, 10, 0.05));
    const double connectStart = clockSeconds();
    // Ticks are 0.05 apart, so the step can't be left at exactly 1.0. The upper bound of 1.1
    // allows two ticks of lateness.
    ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() != 2; }, 100, 0.05));
    EXPECT_GT(clockSeconds() - connectStart, 1.0);
    EXPECT_LE(clockSeconds() - connectStart, 1.1);
    ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() == 4; }, 5, 0.05));
    // Asleep between polls, a tenth of a second each.
    EXPECT_GT(channel->GetSleepRemaining(), 0.0);
    EXPECT_LE(channel->GetSleepRemaining(), 0.1);
    // 400 ticks of 0.05 are 20 seconds, twice the limit, so a missed limit shows up as a failed
    // wait. The tolerance of 0.2 below covers one polling sleep of a tenth and the tick length.
    ASSERT_TRUE(runUntil([&] { return channel->HasError(); }, 400, 0.05));
    EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
    EXPECT_NEAR(clockSeconds(), 10.0, 0.2);
    ASSERT_TRUE(runUntil([&] { return finished(channel); }, 5));
}

TEST_F(ChannelTest, AnIPv6OnlyHostOrARefusedPortFailsWithFiveAtOnce) {
    // Something does listen here, but on ::1. The channel must fail all the same, which shows that
    // it doesn't fall back to IPv6.
    qotest::LoopbackListener v6(qotest::LoopbackFamily::IPv6);
    const std::string hosts[] = {v6.hostAndPort(),
                                 "127.0.0.1:" + std::to_string(LoopbackGameServer::RefusedPort())};
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        PPtr<DefaultTCPChannel> channel = open(host, 0);
        // 20 ticks of 0.01 are 0.2 seconds, far less than the one-second wait of a connect that
        // gets no answer.
        ASSERT_TRUE(runUntil([&] { return channel->HasError(); }, 20, 0.01));
        EXPECT_EQ(channel->GetErrorCode(), TransportFailed);
        EXPECT_LT(clockSeconds(), 1.0);
        ASSERT_TRUE(runUntil([&] { return finished(channel); }, 5));
        // The next host is measured from zero again. Otherwise the check for less than a second
        // would include the time of the round before.
        g_clockUnits = 0;
    }
}

TEST_F(ChannelTest, AHandshakeThatNeverEndsFailsTheStartWithFourAtTenSeconds) {
    LoopbackGameServer::Options options = serverOptions(3);
    // The TCP connection comes up and the TLS handshake then stays open, so the limit is reached
    // in a later step than with a held connect. Code and time are the same: 4 at ten seconds.
    options.endlessHandshake = true;
    startServer(options);
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 3);
    ASSERT_TRUE(runUntil([&] { return channel->HasError(); }, 200, 0.1));
    EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
    EXPECT_NEAR(clockSeconds(), 10.0, 0.25);
    ASSERT_TRUE(runUntil([&] { return finished(channel); }, 5));
}

TEST_F(ChannelTest, BytesBeyondWhatTheTlsLayerHoldsEndTheChannelWithFourAndNeverLeave) {
    LoopbackGameServer::Options options = serverOptions(3);
    options.endlessHandshake = true;
    startServer(options);
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 3);
    // Step 6 of a TLS channel is the handshake, and what is sent now has to wait. For a plain
    // channel the same number already means that it works.
    ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() == 6 || channel->HasError(); }, 200));
    // Two payloads make 130000 bytes and are kept. The third would bring them to 195000, which is
    // too much, so the send itself returns 4 and the channel takes on the same error.
    EXPECT_EQ(send(channel, patternedBytes(65000, 1)), 0);
    EXPECT_EQ(send(channel, patternedBytes(65000, 2)), 0);
    EXPECT_EQ(send(channel, patternedBytes(65000, 3)), TransportClosed);
    EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
    ASSERT_TRUE(runUntil([&] { return finished(channel); }, 5));
    // The queued payloads are dropped with the channel: none was sent ahead of the handshake, and
    // the failure leaves one log line.
    EXPECT_TRUE(server->Packets().empty());
    EXPECT_EQ(log.take().size(), 1u);
}

// ---- verification -------------------------------------------------------------------------

TEST_F(ChannelTest, TheGoodCertificateConnectsByAddressAndByName) {
    for (int type : {2, 3}) {
        // The certificate must match both the address and the name, as the host text given to open
        // is what the channel checks it against.
        for (const char* host : {"127.0.0.1", "localhost"}) {
            SCOPED_TRACE(std::string(typeNames[type]) + " " + host);
            startServer(serverOptions(type));
            Inbox inbox;
            PPtr<DefaultTCPChannel> channel =
                open(std::string(host) + ":" + std::to_string(server->Port()), type, true, &inbox);
            ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
            EXPECT_FALSE(channel->HasError()) << channel->GetErrorCode();
            ASSERT_EQ(send(channel, {'X', 1}), 0);
            ASSERT_TRUE(runUntil([&] { return !inbox.packets.empty(); }, 2000));
            // Read after the echo has come back, when the handshake is complete on the server's
            // side too.
            EXPECT_EQ(server->TlsVersion(), type == 3 ? "TLSv1.2" : "TLSv1.3");
            channel->Stop();
            ASSERT_TRUE(runUntil([&] { return finished(channel); }, 100));
            // A good start writes nothing to the log, so a line found after a failure does mean
            // something.
            EXPECT_TRUE(log.take().empty());
            server->Stop();
        }
    }
}

TEST_F(ChannelTest, ABadCertificateFailsTheStartWithFourOneLogLineAndNoApplicationByte) {
    const TestCertificates& certificates = TestCertificates::get();
    struct Case {
        const char* name;
        const CertificateFiles* certificate;
        const char* reason;
    };
    // Each row changes the server's certificate and names a piece of text that must appear in the
    // log line. This tells the four refusals apart, as all of them end with the same code 4.
    const Case cases[] = {{"unknown authority", &certificates.otherAuthority, "local issuer"},
                          {"wrong host", &certificates.wrongHost, "mismatch"},
                          {"expired", &certificates.expired, "expired"},
                          {"self-signed", &certificates.selfSigned, "self-signed"}};
    for (int type : {2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(typeNames[type]) + ", " + c.name);
            LoopbackGameServer::Options options = serverOptions(type);
            options.certificate = c.certificate;
            startServer(options);
            PPtr<DefaultTCPChannel> channel = open(server->Address(), type);
            // Stops at the handshake step so that the payload below is queued before the
            // certificate has been judged. An early error ends the wait too, and the result of
            // that send is therefore not checked.
            ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() == 6 || channel->HasError(); }, 2000));
            // Queued while the handshake runs: it must never leave.
            send(channel, {'U', 's', 'e', 'c', 'r', 'e', 't'});
            ASSERT_TRUE(runUntil([&] { return channel->HasError(); }, 2000));
            EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
            ASSERT_TRUE(runUntil([&] { return finished(channel); }, 10));
            // Five more ticks give the server time to read bytes that might still be under way.
            // Checking at once could miss a packet that left too early.
            for (int i = 0; i < 5; ++i)
                tick(0.01);
            EXPECT_TRUE(server->Packets().empty());
            // The client must refuse before it completes its part of the handshake, so the server
            // doesn't see it done either.
            EXPECT_FALSE(server->HandshakeDone());
            std::vector<std::string> lines = log.take();
            ASSERT_EQ(lines.size(), 1u);
            // Looks for a fragment of the line, so the rest of its wording is free to change.
            EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
            server->Stop();
        }
    }
}

TEST_F(ChannelTest, OnlyTheNegotiatingTypeConnectsToATls13OnlyServer) {
    for (int type : {3, 2}) {
        SCOPED_TRACE(typeNames[type]);
        LoopbackGameServer::Options options = serverOptions(type);
        options.tlsVersions = TlsVersions::Tls13Only;
        startServer(options);
        PPtr<DefaultTCPChannel> channel = open(server->Address(), type);
        ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
        // Type 3 stays at TLS 1.2 and finds no common version with this server, so its start fails
        // with 4 and one log line. Type 2 negotiates and gets through.
        if (type == 3) {
            EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
            EXPECT_EQ(log.take().size(), 1u);
        } else {
            EXPECT_FALSE(channel->HasError()) << channel->GetErrorCode();
        }
        server->Stop();
    }
}

// ---- the connection ends ------------------------------------------------------------------

TEST_F(ChannelTest, TheServerClosingEndsTheChannelWithFourAtTheNextTick) {
    for (int type : {0, 3}) {
        SCOPED_TRACE(typeNames[type]);
        startServer(serverOptions(type));
        PPtr<DefaultTCPChannel> channel = open(server->Address(), type);
        ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
        server->Close(0);
        // A single tick must be enough to notice the close, store the code and reach the finished
        // state, which is why no runUntil is used here.
        tick(0.01);
        EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
        EXPECT_EQ(channel->GetState(), eProcessState::Finished);
        server->Stop();
    }
}

TEST_F(ChannelTest, AConnectionCutInsideAPacketOrResetDeliversNoPartOfThePacket) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed after 500 bytes");
        startServer(serverOptions(0));
        Inbox inbox;
        PPtr<DefaultTCPChannel> channel = open(server->Address(), 0, true, &inbox);
        ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
        if (reset) {
            server->Reset(0);
        } else {
            // The limit has to be in place before the packet is sent. The payload is 1000 bytes,
            // so a cut after 500 falls inside it and the channel is left with an incomplete frame.
            server->CloseAfterWritten(500);
            server->SendPacket(0, patternedBytes(1000, 3));
        }
        ASSERT_TRUE(runUntil([&] { return finished(channel); }, 20));
        // The peer's reset is the socket's failure; an orderly close is 4.
        EXPECT_EQ(channel->GetErrorCode(), reset ? TransportFailed : TransportClosed);
        // The half that did arrive must not be handed over as a short packet.
        EXPECT_TRUE(inbox.packets.empty());
        server->Stop();
    }
}

TEST_F(ChannelTest, ACloseRecordStopsATlsChannelWithFive) {
    startServer(serverOptions(3));
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 3);
    ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
    // A close record inside TLS is not treated like the end of the TCP connection: it gives 5 and
    // a log line, where a server that simply closes gives 4.
    server->SendCloseNotify(0);
    ASSERT_TRUE(runUntil([&] { return finished(channel); }, 20));
    EXPECT_EQ(channel->GetErrorCode(), TransportFailed);
    EXPECT_EQ(log.take().size(), 1u);
}

// With the three bytes in front, the first frame has 3 + 13 + 16 = 32 bytes and the second 3 + 0 +
// 13 = 16, so both fit whole blocks. The first fails because a pad of 16 is a full block, the
// second because the pad takes up the entire length and leaves no payload.
TEST_F(ChannelTest, AMalformedFrameStopsTheChannelWithFiveForEveryType) {
    // Whole cipher blocks, so that the AES server can send them: P = 16, then L = P.
    const WireBytes badFrames[] = {qotest::writeFrame(patternedBytes(13, 5), 16), qotest::writeFrame({}, 13)};
    for (int type = 0; type <= 3; ++type) {
        for (const WireBytes& frame : badFrames) {
            SCOPED_TRACE(std::string(typeNames[type]) + ", P = " + std::to_string(frame[2]));
            startServer(serverOptions(type));
            Inbox inbox;
            PPtr<DefaultTCPChannel> channel = open(server->Address(), type, true, &inbox);
            ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
            // One good packet goes before the bad frame and one after it. The first must still be
            // delivered and the second must not, since reading stops at the bad frame.
            server->SendPacket(0, {'E', 1});
            server->SendApplication(0, frame);
            server->SendPacket(0, {'E', 2});
            ASSERT_TRUE(runUntil([&] { return finished(channel); }, 200));
            EXPECT_EQ(channel->GetErrorCode(), TransportFailed);
            EXPECT_EQ(inbox.packets, std::vector<WireBytes>{WireBytes({'E', 1})});
            EXPECT_EQ(log.take().size(), 1u);
            server->Stop();
        }
    }
}

TEST_F(ChannelTest, APaddedFrameWithoutAesIsDeliveredWithoutItsPad) {
    for (int type : {0, 3}) {
        SCOPED_TRACE(typeNames[type]);
        startServer(serverOptions(type));
        Inbox inbox;
        PPtr<DefaultTCPChannel> channel = open(server->Address(), type, true, &inbox);
        ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
        // The frame is 3 + 2 + 15 = 20 bytes, which is no whole number of cipher blocks, so it
        // suits the types without AES. 15 is the largest pad below the 16 that is refused as
        // malformed.
        server->SendApplication(0, qotest::writeFrame({'E', 'x'}, 15, 0xA5));
        // A second packet follows so that a pad of wrongly counted length would show: its leftover
        // bytes would be read as the start of this frame.
        server->SendPacket(0, {'E', 'y'});
        ASSERT_TRUE(runUntil([&] { return inbox.packets.size() >= 2 || channel->HasError(); }, 200));
        const std::vector<WireBytes> expected = {{'E', 'x'}, {'E', 'y'}};
        EXPECT_EQ(inbox.packets, expected);
        EXPECT_FALSE(channel->HasError());
        channel->Stop();
        ASSERT_TRUE(runUntil([&] { return finished(channel); }, 100));
        server->Stop();
    }
}

TEST_F(ChannelTest, WithoutADelegatePacketsQueueInArrivalOrderAndIdleLinksArePinged) {
    LoopbackGameServer::Options options = serverOptions(1);
    options.idlePing = true;
    startServer(options);
    // No inbox is passed, so received packets stay in the channel's own queue until they are
    // popped.
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 1);
    ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
    for (uint8_t i = 1; i <= 3; ++i)
        server->SendPacket(0, {'T', i});
    ASSERT_TRUE(runUntil([&] { return channel->GetReceiveQueue().GetCount() >= 3; }, 200));
    // Ten seconds of quiet, and the server says it is there.
    ASSERT_TRUE(runUntil([&] { return channel->GetReceiveQueue().GetCount() >= 4; }, 200, 0.1));
    // The fourth packet may not come early: the quiet period has to pass first, and the wait above
    // has room for 20 seconds.
    EXPECT_GE(clockSeconds(), 10.0);
    std::vector<WireBytes> queued;
    PlatformLib::ReadBuffer buffer;
    // Pop moves on to the next packet and returns false when the queue is empty. The byte vector
    // is sized from what remains in the buffer before the read, as reading changes that number.
    while (channel->GetReceiveQueue().Pop(buffer)) {
        WireBytes bytes(size_t(buffer.GetRemaining()));
        buffer.Read(int(bytes.size()), reinterpret_cast<char*>(bytes.data()));
        queued.push_back(bytes);
    }
    const std::vector<WireBytes> expected = {{'T', 1}, {'T', 2}, {'T', 3}, qotest::idlePacket};
    EXPECT_EQ(queued, expected);
    EXPECT_FALSE(channel->HasError());
}

// ---- a stalled server ---------------------------------------------------------------------

TEST_F(ChannelTest, AStopDrainsQueuedBytesInOrderOnceAStalledServerResumes) {
    LoopbackGameServer::Options options = serverOptions(0);
    // A small receive buffer makes the stalled connection fill up sooner. Echo is off so that no
    // replies travel back while the sending side is watched.
    options.smallReceiveBuffer = true;
    options.echo = false;
    startServer(options);
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 0);
    ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
    server->Stall();
    // Keeps each payload in sending order for the comparison at the end. The loop below stops
    // after 400 payloads of 20000 bytes, 8 million in all, if nothing has been queued by then.
    std::vector<WireBytes> sent;
    // Until the kernel's buffers are full and the channel holds bytes of its own.
    for (unsigned i = 0; channel->GetQueuedBytes() == 0 && i < 400; ++i) {
        sent.push_back(patternedBytes(20000, i));
        ASSERT_EQ(send(channel, sent.back()), 0);
        tick(0.01);
    }
    // Tells the two ways out of the loop apart: without queued bytes the stop below would have
    // nothing to drain.
    ASSERT_GT(channel->GetQueuedBytes(), 0);
    // Later bytes wait behind the queued ones.
    sent.push_back(patternedBytes(100, 999));
    ASSERT_EQ(send(channel, sent.back()), 0);
    channel->Stop();
    // Half a second of ticks with the server still stalled. The channel must stay in the stop
    // state and neither finish nor drop its bytes.
    for (int i = 0; i < 5; ++i)
        tick(0.1);
    EXPECT_EQ(channel->GetState(), eProcessState::Stop);
    server->Resume();
    ASSERT_TRUE(runUntil([&] { return finished(channel); }, 5000, 0.001));
    EXPECT_FALSE(channel->HasError()) << channel->GetErrorCode();
    // A finished channel has handed its bytes to the system, but the server may not have read them
    // yet, so it gets more ticks. A closed connection ends the wait as well.
    ASSERT_TRUE(
        runUntil([&] { return server->Packets().size() >= sent.size() || server->IsClosed(); }, 5000, 0.001));
    // Compared inside EXPECT_TRUE, which keeps a mismatch from printing the payloads byte by byte.
    EXPECT_TRUE(server->Packets() == sent);
}

TEST_F(ChannelTest, MoreThanTheSendBufferHoldsEndsTheChannelWithFour) {
    LoopbackGameServer::Options options = serverOptions(0);
    options.smallReceiveBuffer = true;
    options.echo = false;
    startServer(options);
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 0);
    ASSERT_TRUE(runUntil([&] { return working(channel) || channel->HasError(); }, 2000));
    server->Stall();
    int code = 0;
    // There are no ticks between the sends, so the error must come from the send call itself. The
    // bound of 2000 payloads, 120 million bytes, ends the loop if no limit is met.
    for (unsigned i = 0; code == 0 && i < 2000; ++i)
        code = send(channel, patternedBytes(60000, i));
    EXPECT_EQ(code, TransportClosed);
    EXPECT_EQ(channel->GetErrorCode(), TransportClosed);
    // The refused payload is not counted on top: the queue stays within its capacity even after
    // the overflow.
    EXPECT_LE(channel->GetQueuedBytes(), PlatformLib::CommunicationBuffer::Capacity);
    // The send has set the error already, and one tick turns it into the finished state.
    tick(0.01);
    EXPECT_EQ(channel->GetState(), eProcessState::Finished);
}

TEST_F(ChannelTest, FlushSendsWhatWaitedForTheHandshakeWhileTheServerRunsOnItsThread) {
    startServer(serverOptions(3));
    PPtr<DefaultTCPChannel> channel = open(server->Address(), 3);
    ASSERT_TRUE(runUntil([&] { return channel->GetStartStep() == 6 || channel->HasError(); }, 2000));
    ASSERT_EQ(send(channel, {'M', 7, 7}), 0);
    // Confirms that the packet is still waiting. If it had already left, the flush would have
    // nothing to prove.
    ASSERT_TRUE(channel->IsSending());
    // Flush holds this thread until the bytes are out, and the handshake needs answers from the
    // server meanwhile. Nobody ticks during the call, so the server has to run by itself.
    server->StartThread();
    channel->Flush();
    // The thread is stopped before the server is ticked and read from here again, so that two
    // threads don't work on it at once.
    server->StopThread();
    EXPECT_FALSE(channel->IsSending());
    EXPECT_FALSE(channel->HasError());
    // Flush promises that the bytes have left the channel, not that the server has read them, so a
    // few ticks may still be needed.
    ASSERT_TRUE(runUntil([&] { return !server->Packets().empty(); }, 200));
    EXPECT_EQ(server->Packets(), std::vector<WireBytes>{WireBytes({'M', 7, 7})});
}
