/*
 * Tests how a payload is sealed into an AES-128-CBC envelope and opened again, along with the
 * checksum, digest and key types involved. An opened envelope holds 32 checksum bytes, 16 random
 * bytes, a four-byte total length, the payload at offset 52 and zero padding. Decryption
 * overwrites the bytes it is given, so the helpers copy buffers into vectors and the tests keep
 * what they still need to compare. Digest and AES calls taken straight from Qo supply expected
 * values and a hand-built envelope.
 */
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Hash.h"
#include "PlatformLib/Key128Bit.h"

#include "Qo/Aes.h"
#include "Qo/Hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using PlatformLib::DataBuffer;
using PlatformLib::Hash;
using PlatformLib::Key128Bit;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;

namespace {

using Bytes = std::vector<unsigned char>;

const Key128Bit kKey(Qo::PureString("000102030405060708090A0B0C0D0E0F"));
// One bit away from kKey, so the wrong-key test shows that even the smallest difference matters.
const Key128Bit kOtherKey(Qo::PureString("000102030405060708090A0B0C0D0E0E"));

// Copies the contents out, so a later decryption in place cannot change the result. The reference
// must not be null.
Bytes bytesOf(const RCOReference<DataBuffer>& buffer) {
    const unsigned char* p = (const unsigned char*)buffer->GetData();
    return Bytes(p, p + buffer->GetLength());
}

// Gives 1, 8, 15 and so on, modulo 256. The first zero comes at index 73 (73 * 7 + 1 = 512), so
// shorter payloads stand out from the zero padding.
Bytes payloadOf(int n) {
    Bytes payload(n);
    for (int i = 0; i < n; ++i)
        payload[i] = (unsigned char)(i * 7 + 1);
    return payload;
}

RCOReference<DataBuffer> encrypt(const Bytes& payload, const Key128Bit& key = kKey) {
    return DataBuffer::Encrypt((const char*)payload.data(), (int)payload.size(), key);
}

// Decrypts a copy; the copy then holds the plain envelope whatever the outcome.
RCOReference<DataBuffer> decrypt(Bytes& envelope, const Key128Bit& key = kKey) {
    // The vector itself is overwritten, so a test that needs the encrypted bytes again must pass a
    // copy.
    return DataBuffer::Decrypt((char*)envelope.data(), (int)envelope.size(), key);
}

// The usual big-endian SHA-256 digest of the bytes.
Bytes sha256(const unsigned char* p, int n) {
    Qo::Sha256 sha;
    sha.add(p, n);
    uint32_t words[8];
    sha.getValue(words);
    Bytes digest;
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            digest.push_back((unsigned char)(w >> shift));
    return digest;
}

// An envelope built by hand with a chosen total length, checksum valid, encrypted.
Bytes handMadeEnvelope(const Bytes& payload, uint32_t storedTotal) {
    // Holds the checksum's place; it stays out of the digest and is overwritten once the rest is
    // complete.
    Bytes plain(32, 'C');
    for (int i = 0; i < 16; ++i)
        plain.push_back((unsigned char)(0xA0 + i));
    // The length goes in as given, even when it disagrees with the payload; 64 becomes 00 00 00
    // 40.
    for (int shift = 24; shift >= 0; shift -= 8)
        plain.push_back((unsigned char)(storedTotal >> shift));
    plain.insert(plain.end(), payload.begin(), payload.end());
    // Padding must come before the digest, which covers it, and CBC needs whole 16-byte blocks.
    while (plain.size() % 16)
        plain.push_back(0);
    Bytes digest = sha256(plain.data() + 32, (int)plain.size() - 32);
    // Each digest word is stored with its bytes reversed: digest bytes 0 to 3 go to offsets 3 to
    // 0.
    for (int word = 0; word < 8; ++word)
        for (int b = 0; b < 4; ++b)
            plain[4 * word + b] = digest[4 * word + 3 - b];
    Qo::aes128CbcCrypt(plain.data(), (int)plain.size(), kKey.GetBytes());
    return plain;
}

// Writes each word low byte first, the order Hash::Read expects: 0x11223344 goes in as 44 33 22
// 11. Callers pass eight words, a full digest.
Hash hashFromWords(std::vector<uint32_t> words) {
    Bytes stored;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            stored.push_back((unsigned char)(w >> (8 * b)));
    ReadBuffer reader = ReadBuffer::Attach((const char*)stored.data(), (int)stored.size());
    return Hash::Read(reader);
}

} // namespace

// The size is 52 plus the payload, rounded up to a multiple of 16. The cases sit on both sides of
// a block edge: 12 gives exactly 64, while 13 gives 65 and so 80.
TEST(Envelope, SizeIsHeaderAndPayloadRoundedUpToWholeBlocks) {
    const struct {
        int payload;
        int envelope;
    } cases[] = {{0, 64}, {12, 64}, {13, 80}, {28, 80}, {29, 96}, {1000, 1056}};
    for (const auto& c : cases) {
        Bytes payload = payloadOf(c.payload);
        RCOReference<DataBuffer> envelope = encrypt(payload);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->GetLength(), c.envelope) << c.payload;
        Bytes copy = bytesOf(envelope);
        RCOReference<DataBuffer> opened = decrypt(copy);
        ASSERT_TRUE(opened) << c.payload;
        EXPECT_EQ(bytesOf(opened), payload) << c.payload;
    }
}

TEST(Envelope, PlainLayoutHoldsChecksumRandomBytesLengthPayloadAndZeroPadding) {
    Bytes payload = payloadOf(13);
    Bytes envelope = bytesOf(encrypt(payload));
    ASSERT_TRUE(decrypt(envelope));
    ASSERT_EQ(envelope.size(), 80u);
    // Total length 52 + 13, big-endian at offset 48.
    EXPECT_EQ(Bytes(envelope.begin() + 48, envelope.begin() + 52), (Bytes{0, 0, 0, 65}));
    EXPECT_EQ(Bytes(envelope.begin() + 52, envelope.begin() + 65), payload);
    EXPECT_EQ(Bytes(envelope.begin() + 65, envelope.end()), Bytes(15, 0));
    // The stored checksum, reversed in groups of four, is the usual digest of bytes 32 on.
    Bytes digest = sha256(envelope.data() + 32, (int)envelope.size() - 32);
    Bytes reversed;
    for (int word = 0; word < 8; ++word)
        for (int b = 3; b >= 0; --b)
            reversed.push_back(envelope[4 * word + b]);
    EXPECT_EQ(reversed, digest);
}

// The AES helper takes just data and key, so the random bytes are what sets two envelopes of one
// payload apart. The checksum covers them and so differs as well.
TEST(Envelope, SamePayloadTwiceGivesDifferentEnvelopesThatBothOpen) {
    Bytes payload = payloadOf(20);
    Bytes first = bytesOf(encrypt(payload));
    Bytes second = bytesOf(encrypt(payload));
    EXPECT_NE(first, second);
    Bytes plainFirst = first, plainSecond = second;
    RCOReference<DataBuffer> a = decrypt(plainFirst);
    RCOReference<DataBuffer> b = decrypt(plainSecond);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(bytesOf(a), payload);
    EXPECT_EQ(bytesOf(b), payload);
    // The random bytes differ; everything from the length on is the same.
    EXPECT_NE(Bytes(plainFirst.begin() + 32, plainFirst.begin() + 48),
              Bytes(plainSecond.begin() + 32, plainSecond.begin() + 48));
}

// 0, 16 and 48 are whole blocks but below the 64-byte minimum; 63, 65 and 79 are not whole blocks.
// Refusal must come before any decryption, hence the comparison with the earlier bytes.
TEST(Envelope, WrongSizesAreRefusedWithTheBytesUnchanged) {
    for (int n : {0, 16, 48, 63, 65, 79}) {
        Bytes bytes = payloadOf(n);
        Bytes before = bytes;
        EXPECT_FALSE(DataBuffer::Decrypt((char*)bytes.data(), n, kKey)) << n;
        EXPECT_EQ(bytes, before) << n;
    }
    EXPECT_FALSE(DataBuffer::Decrypt(nullptr, 64, kKey));
}

// The offsets hit the checksum (0, 31), random bytes (32), length (50), payload (60) and padding
// (95, as 52 + 40 rounds up to 96). In CBC a flipped bit garbles its own block and flips one bit
// in the next, so the checksum no longer matches.
TEST(Envelope, DamageOrAnotherKeyGivesNullAndLeavesTheBytesDecrypted) {
    Bytes envelope = bytesOf(encrypt(payloadOf(40)));
    for (size_t at : {size_t(0), size_t(31), size_t(32), size_t(50), size_t(60), envelope.size() - 1}) {
        Bytes damaged = envelope;
        damaged[at] ^= 0x01;
        EXPECT_FALSE(decrypt(damaged)) << at;
    }
    Bytes copy = envelope;
    EXPECT_FALSE(decrypt(copy, kOtherKey));
    // The caller's bytes hold what the other key made of them.
    Bytes expected = envelope;
    // A bare CBC pass with the wrong key gives the expected bytes: a failed checksum neither
    // restores nor wipes the buffer.
    Qo::aes128CbcDecrypt(expected.data(), (int)expected.size(), kOtherKey.GetBytes());
    EXPECT_EQ(copy, expected);
}

// The checksum is valid throughout, so the stored length alone decides. With 64 bytes of data, 60
// yields 60 - 52 = 8 payload bytes and the other four are ignored. 51 is less than the header, 65
// reaches past the data, and 0xFFFFFFFF would be -1 if taken as signed.
TEST(Envelope, StoredTotalLengthMustLieBetweenHeaderAndData) {
    Bytes payload = payloadOf(12);
    const struct {
        uint32_t total;
        bool opens;
        int payloadLength;
    } cases[] = {
        {64, true, 12}, {60, true, 8},  {52, true, 0},           {51, false, 0},
        {0, false, 0},  {65, false, 0}, {0xFFFFFFFFu, false, 0},
    };
    for (const auto& c : cases) {
        Bytes envelope = handMadeEnvelope(payload, c.total);
        RCOReference<DataBuffer> opened = decrypt(envelope);
        EXPECT_EQ(bool(opened), c.opens) << c.total;
        if (opened) {
            EXPECT_EQ(bytesOf(opened), Bytes(payload.begin(), payload.begin() + c.payloadLength));
        }
    }
}

TEST(Envelope, CountedBufferFormsDecryptTheBufferItselfAndPassNullThrough) {
    EXPECT_FALSE(DataBuffer::Encrypt(RCOReference<DataBuffer>(), kKey));
    EXPECT_FALSE(DataBuffer::Decrypt(RCOReference<DataBuffer>(), kKey));

    Bytes payload = payloadOf(5);
    RCOReference<DataBuffer> source = DataBuffer::Copy((const char*)payload.data(), 5);
    RCOReference<DataBuffer> envelope = DataBuffer::Encrypt(source, kKey);
    Bytes encrypted = bytesOf(envelope);
    RCOReference<DataBuffer> opened = DataBuffer::Decrypt(envelope, kKey);
    ASSERT_TRUE(opened);
    EXPECT_EQ(bytesOf(opened), payload);
    EXPECT_NE(bytesOf(envelope), encrypted);
    // The envelope's own buffer is now plain and keeps the payload behind the header, while opened
    // starts at the payload.
    EXPECT_EQ(Bytes(envelope->GetData() + 52, envelope->GetData() + 57), payload);
}

TEST(Envelope, ReadBufferDecryptLeavesThePayloadToBeRead) {
    Bytes payload = payloadOf(3);
    RCOReference<DataBuffer> envelope = encrypt(payload);
    ReadBuffer reader(envelope);
    ASSERT_TRUE(reader.Decrypt(kKey));
    // The position moves past the header and the length shrinks from 64 to 52 + 3 = 55, so the
    // padding is not counted as remaining data.
    EXPECT_EQ(reader.GetReadPos(), 52);
    EXPECT_EQ(reader.GetLength(), 55);
    EXPECT_EQ(reader.GetRemaining(), 3);
    EXPECT_EQ(reader.ReadUInt8(), payload[0]);
}

TEST(Checksum, SetCheckSumCoversEverythingAfterTheFirst32BytesAndKeepsTheWritePosition) {
    RCOReference<WriteBuffer> buffer(new WriteBuffer());
    buffer->ReserveSpaceForCheckSum();
    EXPECT_EQ(std::string(buffer->GetData(), 32), "CHECKSUMCHECKSUMCHECKSUMCHECKSUM");
    buffer->WriteUInt32(0xDEADBEEF);
    buffer->WriteQoString(Qo::PureString("text"));
    int position = buffer->GetWritePos();
    buffer->SetCheckSum();
    EXPECT_EQ(buffer->GetWritePos(), position);
    EXPECT_EQ(WriteBuffer::GetCheckSumLength(), 32);

    ReadBuffer reader(buffer);
    EXPECT_TRUE(reader.CheckChecksum());
    EXPECT_EQ(reader.GetReadPos(), 0);

    // Byte 35 lies in the covered data. The second XOR restores it, so the last failure comes from
    // byte 3 of the stored checksum alone.
    buffer->GetData()[35] ^= 0x10;
    EXPECT_FALSE(ReadBuffer(buffer).CheckChecksum());
    buffer->GetData()[35] ^= 0x10;
    buffer->GetData()[3] ^= 0x10;
    EXPECT_FALSE(ReadBuffer(buffer).CheckChecksum());
}

TEST(Checksum, ViewShorterThanTheChecksumFails) {
    Bytes bytes(31, 0);
    EXPECT_FALSE(ReadBuffer::Attach((const char*)bytes.data(), 31).CheckChecksum());
    // 32 bytes holding the stored digest of nothing pass.
    Hash empty;
    // The call is needed although it adds no bytes: a Hash that was never added to reports eight
    // zero words.
    empty.Add(nullptr, 0);
    char stored[32];
    empty.Store(stored);
    EXPECT_TRUE(ReadBuffer::Attach(stored, 32).CheckChecksum());
}

TEST(Hash, RunningDigestIsTheSha256OfEverythingAdded) {
    Hash hash;
    EXPECT_EQ(hash.GetAsU32(), 0u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hash.GetDigest()[i], 0u);
    hash.Add("a", 1);
    hash.Add("bc", 2);
    // FIPS 180-4 example: SHA-256("abc").
    const uint32_t abc[8] = {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                             0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};
    uint32_t fold = 0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(hash.GetDigest()[i], abc[i]);
        fold ^= abc[i];
    }
    EXPECT_EQ(hash.GetAsU32(), fold);
    char stored[32];
    hash.Store(stored);
    // Store writes each word low byte first, so 0xba7816bf starts with bf and ends with ba.
    EXPECT_EQ((unsigned char)stored[0], 0xbf);
    EXPECT_EQ((unsigned char)stored[3], 0xba);
}

TEST(Hash, CompareGoesWordByWordAsUnsignedNumbers) {
    Hash a = hashFromWords({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Hash::Compare(a, a), 0);
    EXPECT_EQ(Hash::Compare(a, hashFromWords({1, 2, 3, 4, 5, 6, 7, 8})), 0);
    // As a signed number 0x80000000 would be negative, and this result and the next would swap.
    EXPECT_EQ(Hash::Compare(hashFromWords({0x80000000u, 0, 0, 0, 0, 0, 0, 0}),
                            hashFromWords({1, 0, 0, 0, 0, 0, 0, 0})),
              1);
    EXPECT_EQ(Hash::Compare(hashFromWords({1, 0, 0, 0, 0, 0, 0, 0}),
                            hashFromWords({0x80000000u, 0, 0, 0, 0, 0, 0, 0})),
              -1);
    // The first difference decides, whatever follows.
    EXPECT_EQ(Hash::Compare(hashFromWords({1, 2, 9, 0, 0, 0, 0, 0}), hashFromWords({1, 3, 0, 0, 0, 0, 0, 0})),
              -1);
    EXPECT_EQ(Hash::Compare(hashFromWords({1, 2, 3, 4, 5, 6, 7, 9}), hashFromWords({1, 2, 3, 4, 5, 6, 7, 8})),
              1);
}

// A finished digest is not a running state that more data can be added to, so Add has to leave it
// alone. The fold is the XOR of the words, here 0x444444CC.
TEST(Hash, ReadFromDataIsFinishedAndIgnoresAdd) {
    Hash read = hashFromWords({0x11223344u, 0, 0, 0, 0, 0, 0, 0x55667788u});
    EXPECT_TRUE(read.IsFinished());
    EXPECT_EQ(read.GetAsU32(), 0x11223344u ^ 0x55667788u);
    read.Add("abc", 3);
    EXPECT_EQ(read.GetDigest()[0], 0x11223344u);
    EXPECT_EQ(read.GetAsU32(), 0x11223344u ^ 0x55667788u);
}

// Nine bytes make two whole words and one byte of a third. That byte becomes the low byte of word
// 2, and reading stops at the end of the data.
TEST(Hash, ReadOfShortDataLeavesTheUnreachedWordsZero) {
    const unsigned char bytes[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    ReadBuffer reader = ReadBuffer::Attach((const char*)bytes, 9);
    reader.SetReadPos(0);
    Hash hash = Hash::Read(reader);
    EXPECT_EQ(reader.GetReadPos(), 9);
    EXPECT_EQ(hash.GetDigest()[0], 1u);
    EXPECT_EQ(hash.GetDigest()[1], 2u);
    EXPECT_EQ(hash.GetDigest()[2], 3u);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(hash.GetDigest()[i], 0u);
}

// Each pair of digits gives one byte, first digit high, and the raw-byte constructor must agree
// with the text form.
TEST(Key128Bit, ThirtyTwoHexDigitsInEitherCase) {
    const unsigned char expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                        0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    Key128Bit upper(Qo::PureString("0123456789ABCDEFFEDCBA9876543210"));
    Key128Bit lower(Qo::PureString("0123456789abcdeffedcba9876543210"));
    EXPECT_EQ(std::memcmp(upper.GetBytes(), expected, 16), 0);
    EXPECT_TRUE(upper == lower);
    EXPECT_TRUE(Key128Bit(expected) == upper);
}

// 31 and 33 digits lie next to the accepted 32: text is neither padded nor cut to fit, and the
// result equals a default-constructed key.
TEST(Key128Bit, AnyOtherLengthGivesTheAllZeroKey) {
    const Key128Bit zero;
    for (const char* text :
         {"", "0123456789ABCDEFFEDCBA987654321", "0123456789ABCDEFFEDCBA98765432100", "FF"})
        EXPECT_TRUE(Key128Bit(Qo::PureString(text)) == zero) << text;
    EXPECT_TRUE(Key128Bit(Qo::PureString()) == zero);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero.GetBytes()[i], 0);
}
