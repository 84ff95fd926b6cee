/*
 * Drives the packet framing layer between a scripted layer below and a recording receiver above,
 * and checks which bytes cross it in each direction. A frame has three header bytes, a 16-bit
 * length L, high byte first, and a pad count P, where L counts payload plus pad. Received bytes go
 * through the framing layer, which holds an unfinished packet in a pooled assembly buffer and
 * passes whole payloads to the top; sends take the opposite way. Later tests call back into the
 * layer while it is delivering, where order and the limit on passes matter. The result 0 means
 * success and 5 refusal or failure.
 */
#include "PlatformLib/OrskIO.h"
#include "netserver/GoldenFrames.h"
#include "netserver/WireCodec.h"
#include "network/ChainFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using PlatformLib::CommunicationBuffer;
using qotest::Bytes;
using qotest::Chain;
namespace golden = qotest::golden;

namespace {

// The golden frames back to back, and where each ends.
const std::vector<Bytes> kFrames = {golden::plain5, golden::plain13, golden::paddedPlain, golden::plain14};
const std::vector<Bytes> kPayloads = {qotest::bytesOf(golden::payload5), qotest::bytesOf(golden::payload13),
                                      Bytes{'E', 'x'}, qotest::bytesOf(golden::payload14)};

} // namespace

TEST(Framing, APacketCutAnywhereIsDeliveredOnceAndWholeWhenItsLastByteArrives) {
    const Bytes stream = qotest::joined(kFrames);
    std::vector<size_t> ends;
    size_t end = 0;
    for (const Bytes& frame : kFrames)
        ends.push_back(end += frame.size());
    // Every cut: after 1, 2 or 3 header bytes, inside a payload, between frames.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // A new chain for each cut keeps the bytes held from one cut out of the next.
        Chain chain(false);
        ASSERT_EQ(chain.receive(Bytes(stream.begin(), stream.begin() + long(cut))), 0);
        // Counts the frames that end at or before the cut. A cut exactly on a frame's end already
        // counts that frame, so its payload must arrive without waiting for a later byte.
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut)
            ++whole;
        EXPECT_EQ(chain.top->received, std::vector<Bytes>(kPayloads.begin(), kPayloads.begin() + long(whole)))
            << "cut at " << cut;
        ASSERT_EQ(chain.receive(Bytes(stream.begin() + long(cut), stream.end())), 0);
        EXPECT_EQ(chain.top->received, kPayloads) << "cut at " << cut;
    }
    // A byte at a time.
    Chain chain(false);
    // Here even the three header bytes arrive in separate calls, so the length is known only after
    // the third.
    for (uint8_t byte : stream)
        ASSERT_EQ(chain.receive(Bytes{byte}), 0);
    EXPECT_EQ(chain.top->received, kPayloads);
}

TEST(Framing, AMalformedHeaderFailsAndNothingAfterItIsDelivered) {
    struct Case {
        const char* what;
        Bytes header;
    };
    // In the first case L is 20 and P is 16, which would leave 4 payload bytes, so only the pad
    // count is wrong. In the second, 5 - 5 leaves no payload. A valid P runs from 0 to 15.
    const Case cases[] = {
        {"P = 16", {0x00, 0x14, 0x10}},
        {"L = P", {0x00, 0x05, 0x05}},
        {"no payload", {0x00, 0x00, 0x00}},
        {"P = 255", {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes bad = c.header;
        // The 32 filler bytes cover L in the first three cases, so a refusal there cannot be
        // mistaken for waiting for more input. In the last case L is 65,535 and most of the packet
        // never comes, so the header alone must cause the failure.
        bad.resize(3 + 32, 0x41);
        const Bytes stream = qotest::joined({golden::plain5, bad, golden::plain13});
        Chain chain(false);
        // The call fails as a whole although the good packet in front has already been delivered;
        // the good packet behind the bad header must not appear.
        EXPECT_EQ(chain.receive(stream), 5) << c.what;
        EXPECT_EQ(chain.top->received, std::vector<Bytes>{kPayloads[0]}) << c.what;
        // The test codec reads the header the same way.
        qotest::WireCodec codec;
        codec.feed(stream);
        EXPECT_TRUE(codec.failed()) << c.what;
        EXPECT_EQ(codec.takePayloads(), std::vector<Bytes>{kPayloads[0]}) << c.what;
    }
}

TEST(Framing, PlainPacketsAreSentWithoutPad) {
    const std::pair<std::string, Bytes> cases[] = {{golden::payload5, golden::plain5},
                                                   {golden::payload13, golden::plain13},
                                                   {golden::payload14, golden::plain14}};
    for (const auto& c : cases) {
        Chain chain(false);
        // Without AES the layer asks for exactly three bytes beyond the payload, the header, and
        // nothing for a pad.
        EXPECT_EQ(chain.framing->NIOGetSendBufferSize(int(c.first.size())), int(c.first.size()) + 3);
        ASSERT_EQ(chain.top->send(qotest::bytesOf(c.first)), 0);
        EXPECT_EQ(chain.bottom->sent, c.second) << c.first;
        // Header and payload go down together in one send.
        EXPECT_EQ(chain.bottom->sends, 1);
    }
}

TEST(Framing, APeersPadWithoutAesIsAccepted) {
    // Covers the whole valid range of P. The payload grows with the pad: for P = 15 it has 16
    // bytes, so L is 31 and the receiver must get only the first 16.
    for (int pad = 0; pad <= 15; ++pad) {
        const Bytes payload = qotest::patterned(size_t(1 + pad), unsigned(pad));
        Chain chain(false);
        ASSERT_EQ(chain.receive(qotest::writeFrame(payload, pad, 0xC3)), 0) << pad;
        EXPECT_EQ(chain.top->received, std::vector<Bytes>{payload}) << pad;
    }
}

TEST(Framing, TheLargestPacketsPassAndOneMoreByteIsRefused) {
    struct Case {
        bool aes;
        int largest;
    };
    // Without AES, L may use all 16 bits: 65,535. With AES the whole frame, header included, fills
    // 16-byte blocks: 65,533 + 3 = 65,536, which is 4,096 blocks with no pad. One more byte would
    // round the frame up to 65,552 and L to 65,549, beyond 16 bits.
    for (const Case& c : {Case{false, 65535}, Case{true, 65533}}) {
        Chain chain(c.aes);
        qotest::WireCodec codec = c.aes ? qotest::WireCodec(golden::transportKey) : qotest::WireCodec();
        const Bytes payload = qotest::patterned(size_t(c.largest), 7);
        ASSERT_EQ(chain.top->send(payload), 0);
        EXPECT_EQ(chain.bottom->sent.size(), size_t(c.largest) + 3);
        EXPECT_EQ(chain.bottom->sent, codec.encode(payload));
        ASSERT_EQ(chain.receive(codec.encode(payload)), 0);
        EXPECT_EQ(chain.top->received, std::vector<Bytes>{payload});

        // One more byte: L would not fit in 16 bits; nothing goes down.
        const int sendsBefore = chain.bottom->sends;
        EXPECT_EQ(chain.top->send(qotest::patterned(size_t(c.largest) + 1, 8)), 5) << c.aes;
        EXPECT_EQ(chain.bottom->sends, sendsBefore);
    }
}

TEST(Framing, AnEmptyPayloadIsNotSent) {
    Chain chain(false);
    // Matches the receiving side, which refuses a header that leaves no payload.
    EXPECT_EQ(chain.top->send(Bytes()), 5);
    EXPECT_EQ(chain.bottom->sends, 0);
}

TEST(Framing, TheAssemblyBufferGoesBackToThePoolWhenEmptyAndKeepsAPartialPacket) {
    auto& pool = CommunicationBuffer::GetObjectPool();
    // The pool is shared by the whole process, so the test compares with the count taken here
    // rather than with zero.
    const int live = pool.GetLiveCount();
    Chain chain(false);
    ASSERT_EQ(chain.receive(golden::plain13), 0);
    EXPECT_EQ(chain.framing->GetAssemblyBuffer(), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), live);

    const Bytes twoAndAHalf = qotest::joined(
        {golden::plain5, golden::plain14, Bytes(golden::plain13.begin(), golden::plain13.begin() + 5)});
    ASSERT_EQ(chain.receive(twoAndAHalf), 0);
    ASSERT_NE(chain.framing->GetAssemblyBuffer(), nullptr);
    // Only the tail of the third packet stays: three header bytes and two of payload. The two
    // whole packets before it no longer take up room.
    EXPECT_EQ(chain.framing->GetAssemblyBuffer()->GetUsed(), 5);
    EXPECT_EQ(pool.GetLiveCount(), live + 1);

    ASSERT_EQ(chain.receive(Bytes(golden::plain13.begin() + 5, golden::plain13.end())), 0);
    EXPECT_EQ(chain.framing->GetAssemblyBuffer(), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), live);
    // The fourth packet is the one completed across two calls; the other three arrived whole.
    EXPECT_EQ(chain.top->received.size(), 4u);
    EXPECT_EQ(chain.top->received.back(), kPayloads[1]);

    // A layer destroyed with a partial packet gives its buffer back.
    ASSERT_EQ(chain.receive(Bytes(golden::plain5.begin(), golden::plain5.begin() + 2)), 0);
    // Two bytes, not even a full header, are enough to occupy a buffer.
    EXPECT_EQ(pool.GetLiveCount(), live + 1);
    chain.framing = nullptr;
    EXPECT_EQ(pool.GetLiveCount(), live);
}

// ---- re-entry ---------------------------------------------------------------------------

TEST(Framing, BytesPushedBackDuringADeliveryAreParsedByTheOuterCallInOrder) {
    // The receiver answers the first packet; the layer below, like TLS, pushes newly decoded
    // bytes up while that answer goes out.
    Chain chain(false);
    // Only the first packet is answered. Each answer makes the layer below push another packet, so
    // answering them all would never end.
    chain.top->onReceive = [&chain](const Bytes& payload) {
        if (payload == kPayloads[0]) {
            EXPECT_EQ(chain.top->send(qotest::bytesOf("Mreply")), 0);
        }
    };
    // Runs inside the send, which runs inside a delivery, so this push re-enters the framing
    // layer. It must return 0 and leave the parsing to the outer call.
    chain.bottom->onSend = [&chain](char*, int) {
        EXPECT_TRUE(chain.framing->IsDelivering());
        EXPECT_EQ(chain.bottom->deliver(golden::plain14), 0);
    };
    ASSERT_EQ(chain.receive(qotest::joined({golden::plain5, golden::plain13})), 0);
    // The second packet was already in the outer input, so it comes before the pushed one,
    // although the push happened during the first delivery.
    EXPECT_EQ(chain.top->received, (std::vector<Bytes>{kPayloads[0], kPayloads[1], kPayloads[3]}));
    EXPECT_EQ(chain.bottom->sent, qotest::writeFrame(qotest::bytesOf("Mreply"), 0));
    EXPECT_EQ(chain.framing->GetAssemblyBuffer(), nullptr);
}

TEST(Framing, PushedBackBytesComeAfterInputThatDidNotFitTheFirstPass) {
    // Three large packets after the first: they pass through the assembly buffer in later
    // passes, and the pushed packet follows them.
    std::vector<Bytes> frames = {golden::plain5};
    std::vector<Bytes> payloads = {kPayloads[0]};
    // The three frames take 60,003 bytes each, 180,009 together, so input is still waiting when
    // the first packet is delivered.
    for (unsigned i = 0; i < 3; ++i) {
        payloads.push_back(qotest::patterned(60000, i));
        frames.push_back(qotest::writeFrame(payloads.back(), 0));
    }
    payloads.push_back(kPayloads[3]);
    Chain chain(false);
    // Limits the push to the first delivery; otherwise the pushed packet would push another when
    // it arrived.
    bool pushed = false;
    chain.top->onReceive = [&](const Bytes&) {
        if (!pushed) {
            pushed = true;
            EXPECT_EQ(chain.bottom->deliver(golden::plain14), 0);
        }
    };
    ASSERT_EQ(chain.receive(qotest::joined(frames)), 0);
    EXPECT_EQ(chain.top->received, payloads);
}

TEST(Framing, MorePushedBackBytesThanCanBeHeldFailTheStream) {
    Chain chain(false);
    // A negative value means that nothing has been pushed yet; the result of the push replaces it.
    int pushResult = -1;
    chain.top->onReceive = [&](const Bytes&) {
        if (pushResult < 0)
            pushResult = chain.bottom->deliver(Bytes(CommunicationBuffer::Capacity + 1, 0));
    };
    // The packet from outside is valid, yet the refused push makes the outer call fail too.
    EXPECT_EQ(chain.receive(golden::plain5), 5);
    EXPECT_EQ(pushResult, 5);
}

TEST(Framing, ACallThatNeedsAHundredthPassFailsAfterIt) {
    // Packets of 65,538 bytes: each pass after the first takes 131,076 more bytes and
    // delivers two packets, so 198 packets need 99 passes and 199 need 100. Some 13 MB go
    // through, so the payloads are checked where they are delivered instead of kept.
    struct FillCheckingTop : PlatformLib::NetworkIO {
        FillCheckingTop() : NetworkIO(Qo::PureString("FillCheckingTop"), nullptr, nullptr) {}
        int NIOReceive(char* data, int len) override {
            // Packet i is filled with the byte i, so the running count gives the expected fill and
            // also proves the order. With 199 packets no value repeats.
            const char fill = char(delivered++);
            // Comparing the data with itself shifted by one byte shows that all bytes equal the
            // first. The length is tested first, so memcmp runs only on a packet of the expected
            // size.
            wrong += len != 65535 || data[0] != fill || memcmp(data, data + 1, size_t(len - 1)) != 0;
            return 0;
        }
        int NIOGetSendBufferSize(int len) override { return len; }
        PlatformLib::RCOReference<PlatformLib::WriteBuffer> NIOCreateSendBuffer(int) override {
            return PlatformLib::RCOReference<PlatformLib::WriteBuffer>();
        }
        // The test only receives, so the sending half of this layer offers no buffer and refuses
        // to send.
        int NIOSend(char*, int) override { return 5; }
        int delivered = 0;
        int wrong = 0;
    };
    const size_t frameSize = 3 + 65535;
    std::vector<char> stream(199 * frameSize);
    for (size_t i = 0; i < 199; ++i) {
        char* frame = stream.data() + i * frameSize;
        // L = 0xFFFF and P = 0, the largest frame possible.
        frame[0] = char(0xFF);
        frame[1] = char(0xFF);
        frame[2] = 0;
        memset(frame + 3, int(uint8_t(i)), 65535);
    }
    // Both runs read the same stream; the shorter one just stops a packet earlier. Each gets its
    // own receiver and framing layer, so counts start at zero.
    for (int packets : {198, 199}) {
        PlatformLib::PPtr<FillCheckingTop> top(new FillCheckingTop());
        PlatformLib::PPtr<PlatformLib::OrskIO> framing(new PlatformLib::OrskIO(nullptr, top));
        EXPECT_EQ(framing->NIOReceive(stream.data(), int(size_t(packets) * frameSize)),
                  packets == 198 ? 0 : 5)
            << packets;
        // The hundredth pass still delivers what it took in.
        EXPECT_EQ(top->delivered, packets);
        EXPECT_EQ(top->wrong, 0);
    }
}
