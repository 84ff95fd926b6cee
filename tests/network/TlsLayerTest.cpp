/*
 * Runs a client TLS layer against a server end by moving the records between them by hand, so a
 * test decides when each handshake step happens. Application bytes go in at the top probe, leave
 * as records in the bottom probe's sent buffer and are fed to the server; the server's records
 * come back through deliver and end in the top probe's received list. A connection needs
 * CreateClient first, then rounds of exchange until NIOIsConnected returns 0. The other cases
 * cover the peer's close, the limit on held bytes, a missing peer name and the client contexts of
 * each thread.
 */
#include "PlatformLib/SSLConf.h"
#include "PlatformLib/SSLIO.h"
#include "netserver/TestCertificates.h"
#include "netserver/TlsServerEnd.h"
#include "network/ProbeLayers.h"

#include <gtest/gtest.h>

#include <thread>

using PlatformLib::PPtr;
using PlatformLib::SSLConf;
using PlatformLib::SSLIO;
using qotest::BottomProbe;
using qotest::Bytes;
using qotest::TestCertificates;
using qotest::TlsServerEnd;
using qotest::TlsVersions;
using qotest::TopProbe;

namespace {

// The TLS layer between the probes, its records carried by hand to and from a server end.
struct TlsLink {
    TlsLink()
        : bottom(new BottomProbe()), top(new TopProbe()),
          server(TestCertificates::get().good, TlsVersions::Tls12To13) {
        SSLConf::Get()->SetTrustFile(TestCertificates::get().authority.c_str());
        layer = new SSLIO(bottom, top);
        // Has to be set before a test calls CreateClient, which returns 5 for a layer without a
        // name.
        layer->SetPeerName("localhost");
    }
    // Client records to the server, the server's records back: one round.
    int exchange() {
        // The swap leaves sent empty, so the next round carries only records made since this one
        // and the server is not fed the same records twice.
        Bytes wire;
        wire.swap(bottom->sent);
        server.feed(wire);
        return bottom->deliver(server.takeWire());
    }
    PPtr<BottomProbe> bottom;
    PPtr<TopProbe> top;
    PPtr<SSLIO> layer;
    TlsServerEnd server;
};

} // namespace

TEST(TlsLayer, BytesSentDuringTheHandshakeReachTheServerInOrderOnceItIsComplete) {
    TlsLink link;
    ASSERT_EQ(link.layer->CreateClient(false), 0);
    EXPECT_FALSE(link.bottom->sent.empty());
    EXPECT_EQ(link.layer->NIOIsConnected(), 2);
    Bytes first = {'U', 1, 2, 3}, second = {'T', 4, 5};
    ASSERT_EQ(link.top->send(first), 0);
    ASSERT_EQ(link.top->send(second), 0);
    EXPECT_EQ(link.layer->GetPendingOutputSize(), 7);
    // The cap of four rounds turns a stalled handshake into a failed check below instead of an
    // endless loop.
    for (int round = 0; round < 4 && link.layer->NIOIsConnected() != 0; ++round)
        ASSERT_EQ(link.exchange(), 0);
    EXPECT_EQ(link.layer->NIOIsConnected(), 0);
    // The loop stops as soon as the client is done, so its last handshake records and the 7 held
    // bytes may still lie in sent.
    link.server.feed(link.bottom->sent);
    EXPECT_EQ(link.server.takeApplication(), (Bytes{'U', 1, 2, 3, 'T', 4, 5}));
    EXPECT_EQ(link.layer->GetPendingOutputSize(), 0);
    link.bottom->sent.clear();
    // And the other way.
    link.server.send({'E', 9});
    ASSERT_EQ(link.bottom->deliver(link.server.takeWire()), 0);
    EXPECT_EQ(link.top->received, std::vector<Bytes>{Bytes({'E', 9})});
}

TEST(TlsLayer, ThePeersCloseRecordFailsTheNextReceiveWithFive) {
    TlsLink link;
    ASSERT_EQ(link.layer->CreateClient(true), 0);
    for (int round = 0; round < 4 && link.layer->NIOIsConnected() != 0; ++round)
        ASSERT_EQ(link.exchange(), 0);
    ASSERT_EQ(link.layer->NIOIsConnected(), 0);
    // The client's last handshake record, so that the server's handshake is done too.
    link.server.feed(link.bottom->sent);
    ASSERT_TRUE(link.server.handshakeDone());
    link.server.closeNotify();
    EXPECT_EQ(link.bottom->deliver(link.server.takeWire()), 5);
    EXPECT_TRUE(link.layer->HasFailed());
}

TEST(TlsLayer, HeldBytesThatWouldOverflowAreRefusedWholeWithFour) {
    TlsLink link;
    ASSERT_EQ(link.layer->CreateClient(false), 0);
    const Bytes packet(65000, 0x5A);
    ASSERT_EQ(link.top->send(packet), 0);
    ASSERT_EQ(link.top->send(packet), 0);
    EXPECT_EQ(link.top->send(packet), 4);
    // Nothing of the refused packet is kept: the stream never carries a cut packet.
    EXPECT_EQ(link.layer->GetPendingOutputSize(), 130000);
    // The room left is reported as less than one packet, so a sender that asks first learns that a
    // third 65000 bytes would not fit.
    EXPECT_LT(link.layer->NIOGetMaxSendSize(), int(packet.size()));
}

TEST(TlsLayer, ALayerWithoutAPeerNameRefusesToStart) {
    PPtr<BottomProbe> bottom(new BottomProbe());
    PPtr<SSLIO> layer(new SSLIO(bottom, nullptr));
    // The empty sent buffer shows that the refusal comes before a first handshake record is
    // written.
    EXPECT_EQ(layer->CreateClient(false), 5);
    EXPECT_TRUE(bottom->sent.empty());
}

TEST(TlsLayer, EachThreadHasItsOwnStablePairOfClientContexts) {
    SSLConf* conf = SSLConf::Get();
    SSL_CTX* negotiating = conf->GetClientContext(true);
    SSL_CTX* pinned = conf->GetClientContext(false);
    ASSERT_NE(negotiating, nullptr);
    ASSERT_NE(pinned, nullptr);
    EXPECT_NE(negotiating, pinned);
    EXPECT_EQ(conf->GetClientContext(true), negotiating);
    EXPECT_EQ(conf->GetClientContext(false), pinned);
    // The thread only stores its pointers; the checks run after join, so there is no race on the
    // array.
    SSL_CTX* other[4] = {};
    std::thread thread([&] {
        other[0] = SSLConf::Get()->GetClientContext(true);
        other[1] = SSLConf::Get()->GetClientContext(false);
        other[2] = SSLConf::Get()->GetClientContext(true);
        other[3] = SSLConf::Get()->GetClientContext(false);
    });
    thread.join();
    EXPECT_NE(other[0], nullptr);
    EXPECT_NE(other[0], other[1]);
    EXPECT_EQ(other[0], other[2]);
    EXPECT_EQ(other[1], other[3]);
    for (SSL_CTX* context : {other[0], other[1]}) {
        EXPECT_NE(context, negotiating);
        EXPECT_NE(context, pinned);
    }
}
