/*
 * Checks the AES layer alone and stacked under the framing layer, against fixed golden bytes and
 * against WireCodec as a second implementation. Chain supplies probes at both ends: bottom->sent
 * holds what the product put on the wire, top->received what it delivered. The tests cover block
 * padding, streams cut at awkward points, agreement in both directions, send results and the
 * choice of transport key.
 */
#include "PlatformLib/AESIO.h"
#include "netserver/GoldenFrames.h"
#include "netserver/WireCodec.h"
#include "network/ChainFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using PlatformLib::AESIO;
using PlatformLib::Key128Bit;
using qotest::Bytes;
using qotest::Chain;
namespace golden = qotest::golden;

// Encrypt and Decrypt work in place and return the number of bytes they processed: of 21 bytes, 16
// change and the last 5 stay as they were, while 15 bytes alone give 0.
TEST(AesLayer, WholeBlocksFollowTheStandardVectorAndAPartialBlockIsLeft) {
    AESIO aes(nullptr, nullptr);
    ASSERT_EQ(aes.Create(Key128Bit(golden::fipsKey)), 0);
    Bytes data(golden::fipsPlain, golden::fipsPlain + 16);
    data.insert(data.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(aes.Encrypt(reinterpret_cast<char*>(data.data()), int(data.size())), 16);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), Bytes(golden::fipsCipher, golden::fipsCipher + 16));
    EXPECT_EQ(Bytes(data.begin() + 16, data.end()), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(aes.Decrypt(reinterpret_cast<char*>(data.data()), int(data.size())), 16);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), Bytes(golden::fipsPlain, golden::fipsPlain + 16));

    Bytes short15(golden::fipsPlain, golden::fipsPlain + 15);
    EXPECT_EQ(aes.Encrypt(reinterpret_cast<char*>(short15.data()), 15), 0);
    EXPECT_EQ(short15, Bytes(golden::fipsPlain, golden::fipsPlain + 15));
}

TEST(AesLayer, PacketsArePaddedWithZerosToWholeBlocks) {
    // 5 -> 16 bytes (L 13, P 8), 13 -> 16 (L 13, P 0), 14 -> 32 (L 29, P 15).
    const std::pair<std::string, Bytes> cases[] = {{golden::payload5, golden::aes5},
                                                   {golden::payload13, golden::aes13},
                                                   {golden::payload14, golden::aes14}};
    for (const auto& c : cases) {
        Chain chain(true);
        const int n = int(c.first.size());
        EXPECT_EQ(chain.framing->NIOGetSendBufferSize(n), int(c.second.size()));
        ASSERT_EQ(chain.top->send(qotest::bytesOf(c.first)), 0);
        EXPECT_EQ(chain.bottom->sent, c.second) << c.first;
        ASSERT_EQ(chain.receive(c.second), 0);
        EXPECT_EQ(chain.top->received, std::vector<Bytes>{qotest::bytesOf(c.first)});
    }
}

TEST(AesLayer, AStreamCutIntoAnyPiecesDecodesAsTheWhole) {
    qotest::WireCodec codec(golden::transportKey);
    std::vector<Bytes> payloads = {qotest::bytesOf(golden::payload5), qotest::bytesOf(golden::payload13),
                                   qotest::bytesOf(golden::payload14)};
    // 65533 is the largest payload that still fits with AES: 3 + 65533 fills 4096 blocks without
    // padding, while 65534 would need 15 pad bytes and push L to 65549, past its 16 bits.
    for (size_t size : {1u, 2u, 17u, 700u, 7000u, 20000u, 65533u})
        payloads.push_back(qotest::patterned(size, unsigned(size)));
    Bytes stream = qotest::joined({golden::aes5, golden::aes13, golden::aes14});
    // Starts at 3 because the first three payloads are already in the stream as golden bytes.
    for (size_t i = 3; i < payloads.size(); ++i) {
        Bytes wire = codec.encode(payloads[i]);
        stream.insert(stream.end(), wire.begin(), wire.end());
    }
    Chain whole(true);
    ASSERT_EQ(whole.receive(stream), 0);
    ASSERT_EQ(whole.top->received, payloads);

    // None of these sizes is a multiple of 16 (6536 leaves 8), so pieces end inside blocks; the
    // last entry cycles through all five sizes.
    const std::vector<std::vector<size_t>> cuts = {{1}, {7}, {15}, {17}, {6536}, {1, 7, 15, 17, 6536}};
    for (const auto& pieces : cuts) {
        Chain chain(true);
        // Each piece is deciphered where it lies, in a copy of its own.
        Bytes copy = stream;
        size_t at = 0;
        for (size_t k = 0; at < copy.size(); ++k) {
            size_t piece = std::min(pieces[k % pieces.size()], copy.size() - at);
            ASSERT_EQ(chain.entry()->NIOReceive(reinterpret_cast<char*>(copy.data() + at), int(piece)), 0);
            at += piece;
        }
        // The stream is whole blocks in total, so nothing may be left over at the end.
        EXPECT_EQ(chain.cipher->GetRemainderLength(), 0);
        EXPECT_EQ(chain.top->received, payloads) << "pieces of " << pieces[0];
    }
}

TEST(AesLayer, FramesEqualTheTestCodecsBothWays) {
    for (bool aes : {false, true}) {
        qotest::WireCodec codec = aes ? qotest::WireCodec(golden::transportKey) : qotest::WireCodec();
        Chain chain(aes);
        std::vector<Bytes> payloads;
        Bytes fromCodec;
        // 13 and 29 fill their blocks exactly, while 14 and 30 need the full 15 pad bytes; the
        // neighbouring sizes cover both sides of each step.
        for (size_t size : {1u, 2u, 12u, 13u, 14u, 15u, 16u, 28u, 29u, 30u, 100u, 4093u, 40000u}) {
            payloads.push_back(qotest::patterned(size, unsigned(size) + (aes ? 1000u : 0u)));
            // product to codec
            const size_t before = chain.bottom->sent.size();
            ASSERT_EQ(chain.top->send(payloads.back()), 0);
            // sent keeps growing in this chain, so only the part after before belongs to this
            // payload.
            Bytes sent(chain.bottom->sent.begin() + long(before), chain.bottom->sent.end());
            Bytes expected = codec.encode(payloads.back());
            EXPECT_EQ(sent, expected) << size << (aes ? " with AES" : " plain");
            fromCodec.insert(fromCodec.end(), expected.begin(), expected.end());
        }
        qotest::WireCodec reader = aes ? qotest::WireCodec(golden::transportKey) : qotest::WireCodec();
        reader.feed(chain.bottom->sent);
        EXPECT_FALSE(reader.failed());
        EXPECT_EQ(reader.takePayloads(), payloads);
        // codec to product
        ASSERT_EQ(chain.receive(fromCodec), 0);
        EXPECT_EQ(chain.top->received, payloads);
    }
}

TEST(AesLayer, SendReportsSuccessWhateverHappensBelow) {
    Chain chain(true);
    // The bottom probe is set to report a nonzero result, yet send must still return 0 and the
    // frame must be complete.
    chain.bottom->sendResult = 4;
    EXPECT_EQ(chain.top->send(qotest::bytesOf(golden::payload5)), 0);
    EXPECT_EQ(chain.bottom->sent, golden::aes5);
}

TEST(AesLayer, TheTransportKeyIsASettingWithTheBuiltInDefault) {
    const char* saved = getenv("QO_TRANSPORT_KEY");
    // Copied at once, because setenv and unsetenv may invalidate the pointer from getenv.
    const std::string previous = saved ? saved : "";
    const Key128Bit builtIn(golden::transportKey);
    unsetenv("QO_TRANSPORT_KEY");
    AESIO::ResetDefaultKey();
    EXPECT_TRUE(AESIO::DefaultKey() == builtIn);

    setenv("QO_TRANSPORT_KEY", "000102030405060708090a0b0c0d0e0f", 1);
    // There is no ResetDefaultKey in between: a changed variable has to take effect by itself.
    EXPECT_TRUE(AESIO::DefaultKey() == Key128Bit(golden::fipsKey));
    // Only exactly 32 hex digits count.
    for (const char* bad : {"000102030405060708090a0b0c0d0e0", "000102030405060708090a0b0c0d0e0fa",
                            "000102030405060708090a0b0c0d0e0g", ""}) {
        // A digit short, a digit over or a letter past f must fall back to the built-in key rather
        // than be used in part.
        setenv("QO_TRANSPORT_KEY", bad, 1);
        EXPECT_TRUE(AESIO::DefaultKey() == builtIn) << bad;
    }

    const unsigned char set[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    setenv("QO_TRANSPORT_KEY", "000102030405060708090a0b0c0d0e0f", 1);
    // A key set in code outranks the variable until ResetDefaultKey, after which the variable
    // counts again.
    AESIO::SetDefaultKey(Key128Bit(set));
    EXPECT_TRUE(AESIO::DefaultKey() == Key128Bit(set));
    AESIO::ResetDefaultKey();
    EXPECT_TRUE(AESIO::DefaultKey() == Key128Bit(golden::fipsKey));

    // The environment belongs to the whole process, so later tests must find it as it was.
    if (saved)
        setenv("QO_TRANSPORT_KEY", previous.c_str(), 1);
    else
        unsetenv("QO_TRANSPORT_KEY");
}
