/*
 * Checks the checksums, hashes and AES-128 routines against fixed answers and against each other.
 * Known values pin the results themselves, while other tests feed the same bytes by different
 * routes (singly, in pieces, from shifted addresses, block by block) and require the same outcome.
 * patternBytes supplies repeatable input; hex and fromHex convert to and from the digits of the
 * expected values. The AES functions work in place, so the tests keep a copy or decrypt the same
 * buffer again to compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Qo/Aes.h"
#include "Qo/Hash.h"

namespace {

// Byte i is the low eight bits of i * 7 + 1: byte 36 is 253 and byte 37 wraps from 260 to 4. As 7
// is odd, a value comes back only after 256 bytes, so shifted input does not look like the
// original.
std::vector<unsigned char> patternBytes(int n) {
    std::vector<unsigned char> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 1);
    return v;
}

TEST(Crc32, CheckValueOfTheNineDigitsBothLoops) {
    const char* digits = "123456789";
    EXPECT_EQ(Qo::crc32(digits, 9), 0xCBF43926u);
    EXPECT_EQ(Qo::crc32b(digits, 9), 0xCBF43926u);
    EXPECT_EQ(Qo::crc32(digits, 0), 0u);
    EXPECT_EQ(Qo::crc32b(digits, 0), 0u);
}

TEST(Crc32, WordLoopMatchesByteLoopAtEveryAlignmentAndLength) {
    // 80 bytes cover the furthest read, offset 3 plus length 69. The four offsets give each
    // position within a 32-bit word, and the lengths include inputs shorter than one word and each
    // leftover of 0 to 3 bytes.
    std::vector<unsigned char> data = patternBytes(80);
    for (int offset = 0; offset < 4; ++offset)
        for (int length = 0; length < 70; ++length)
            ASSERT_EQ(Qo::crc32(data.data() + offset, length), Qo::crc32b(data.data() + offset, length))
                << offset << " " << length;
}

TEST(Crc32, IncrementalRegisterEqualsOneShot) {
    std::vector<unsigned char> data = patternBytes(1000);
    Qo::Crc32 crc;
    crc.add(data.data(), 333);
    crc.add_u8(data[333]);
    crc.add(data.data() + 334, 666);
    EXPECT_EQ(crc.getValue(), Qo::crc32(data.data(), 1000));
    EXPECT_EQ(Qo::Crc32().getValue(), 0u);
}

// Each word gives eight digits at offset 8 * i; the size of 9 leaves room for a terminator that
// the next word overwrites. The last one lands at index 64, inside the 80 bytes.
std::string hex(const uint32_t words[8]) {
    char buffer[80];
    for (int i = 0; i < 8; ++i)
        std::snprintf(buffer + 8 * i, 9, "%08x", words[i]);
    return buffer;
}

TEST(Sha256, KnownAnswers) {
    // The lengths pick different padding paths. After 56 bytes the 0x80 byte and the 8-byte length
    // no longer fit the block (56 + 1 + 8 = 65), so padding spills into a second one; 1000 bytes
    // are 15 full blocks and 40 over.
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases) {
        Qo::Sha256 sha;
        sha.add(c.message.data(), int(c.message.size()));
        uint32_t words[8];
        sha.getValue(words);
        EXPECT_EQ(hex(words), c.digest) << c.message.size();
    }
}

TEST(Sha256, PiecewiseFeedEqualsWholeAndValueIsRepeatable) {
    std::vector<unsigned char> data = patternBytes(300);
    Qo::Sha256 whole;
    whole.add(data.data(), 300);
    uint32_t expected[8];
    whole.getValue(expected);

    Qo::Sha256 pieces;
    // After this byte, 63 of the next 70 fill the first block and 7 stay pending. The next 129
    // spend 57 on the second block and 64 on a third, and leave 8: 1 + 70 + 129 = 3 * 64 + 8.
    pieces.add_u8(data[0]);
    pieces.add(data.data() + 1, 70);   // crosses a block from a partial one
    pieces.add(data.data() + 71, 129); // whole blocks straight from memory
    uint32_t midway[8];
    // The midway digest is not compared itself. Taking it must not pad the running state: if it
    // did, the digest after 100 more bytes would no longer match.
    pieces.getValue(midway);
    pieces.add(data.data() + 200, 100);
    uint32_t first[8], second[8];
    pieces.getValue(first);
    pieces.getValue(second);
    EXPECT_EQ(hex(first), hex(expected));
    EXPECT_EQ(hex(second), hex(expected));

    Qo::Sha256 abc;
    abc.add_u8('a');
    abc.add_u8('b');
    abc.add_u8('c');
    abc.getValue(first);
    EXPECT_EQ(hex(first), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DjbHash, MultipliesByThirtyOne) {
    // The hash starts at 5381 and each character gives hash * 31 + c, so "A" is 5381 * 31 + 65 =
    // 166876. A negative length counts as empty and returns the start value.
    EXPECT_EQ(Qo::djbHash("A", 1), 166876u);
    EXPECT_EQ(Qo::djbHash("", 0), 5381u);
    EXPECT_EQ(Qo::djbHash("AB", -3), 5381u);
    EXPECT_EQ(Qo::djbHash("AB", 2), 166876u * 31u + 66u);
}

TEST(JenkinsHasher, ByteByByteEqualsBlockFeed) {
    std::vector<unsigned char> data = patternBytes(64);
    // Splits 0 and 40 make one of the two feeds empty. The others, except multiples of 12, leave a
    // partial 12-byte block that the second add has to complete.
    for (int split = 0; split <= 40; ++split) {
        Qo::JenkinsHasher block;
        block.add(data.data(), split);
        block.add(data.data() + split, 40 - split);
        Qo::JenkinsHasher bytes;
        for (int i = 0; i < 40; ++i)
            bytes.add_u8(data[i]);
        ASSERT_EQ(block.getValue(), bytes.getValue()) << split;
        ASSERT_EQ(block.count, 40);
    }
    Qo::JenkinsHasher h;
    h.add(data.data(), 40);
    EXPECT_EQ(h.getValue(), 0x930bc42eu);
}

TEST(JenkinsHasher, ThirteenBytesMixOnceAndTheLengthEntersAtTheEnd) {
    std::vector<unsigned char> data = patternBytes(13);
    Qo::JenkinsHasher h;
    h.add(data.data(), 13);
    EXPECT_EQ(h.position, 1);

    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = 0;
    auto le = [&](int i) {
        return uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
               uint32_t(data[i + 3]) << 24;
    };
    a += le(0);
    b += le(4);
    c += le(8);
    Qo::JenkinsHasher::mix(a, b, c);
    a += data[12]; // a new block starts in a, unshifted
    EXPECT_EQ(h.a, a);
    EXPECT_EQ(h.b, b);
    EXPECT_EQ(h.c, c);
    // The total length of 13 is added as the top byte of c just before the closing mix. The
    // members compared above do not hold it yet: it enters only while the value is taken.
    c += 13u << 24;
    Qo::JenkinsHasher::mix(a, b, c);
    EXPECT_EQ(h.getValue(), c);
    EXPECT_EQ(h.getValue(), 0x9d1259d4u);
    EXPECT_EQ(h.getValue(), c); // taking the value leaves the hasher alone
    EXPECT_EQ(Qo::JenkinsHasher().getValue(), 0xbd49d10du);
}

TEST(JenkinsHasher, WideValuesFeedLeastSignificantByteFirst) {
    Qo::JenkinsHasher words, bytes;
    words.add_u32(0x04030201u);
    words.add_u64(0x0C0B0A0908070605ull);
    for (unsigned char i = 1; i <= 12; ++i)
        bytes.add_u8(i);
    EXPECT_EQ(words.getValue(), bytes.getValue());
}

TEST(FastJenkinsHash, PinnedForShortLengthsAtAnyAlignment) {
    const uint32_t pinned[14] = {0x0d35ebf2, 0x7fa14e28, 0xd24e6de9, 0xde6304eb, 0x15f42274,
                                 0xfb3eb5dc, 0x36ee3b69, 0x31433ec5, 0x9d32a2fa, 0x8b2c4f8b,
                                 0x206c33c5, 0x132cd530, 0xaf0e8323, 0x7c2c6207};
    std::vector<unsigned char> data = patternBytes(64);
    std::vector<unsigned char> shifted(80);
    for (int length = 0; length <= 13; ++length) {
        EXPECT_EQ(Qo::fastJenkinsHash(data.data(), length), pinned[length]) << length;
        for (int offset = 1; offset < 4; ++offset) {
            // The same bytes at an address moved by 1 to 3. What lies behind the copy differs from
            // what follows in data, so a hash that let bytes past length into its result would
            // miss the pinned value.
            std::memcpy(shifted.data() + offset, data.data(), length);
            EXPECT_EQ(Qo::fastJenkinsHash(shifted.data() + offset, length), pinned[length]) << length;
        }
    }
    EXPECT_EQ(Qo::fastJenkinsHash(data.data(), 40), 0x85cabc4eu);
}

// ---- AES-128 --------------------------------------------------------------------------------

std::vector<unsigned char> fromHex(const char* text) {
    std::vector<unsigned char> bytes;
    // Two digits make a byte, 69c4 giving 0x69 and 0xc4. The loop ends at the terminator in either
    // place of a pair, so an odd last digit is dropped.
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return bytes;
}

TEST(Aes128, FipsExamplesBothWays) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        // FIPS-197 appendix C.1 and appendix B.
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> key = fromHex(c.key), block = fromHex(c.plain);
        // AES-128 uses eleven round keys of 16 bytes, 176 in all. The array is rebuilt before
        // decrypting, since that direction takes its own schedule from the same key.
        unsigned char schedule[176];
        Qo::aes128CalculateCryptKey(key.data(), schedule);
        Qo::aes128CryptWithCryptKey(block.data(), schedule);
        EXPECT_EQ(block, fromHex(c.cipher));
        Qo::aes128CalculateDecryptKey(key.data(), schedule);
        Qo::aes128DecryptWithDecryptKey(block.data(), schedule);
        EXPECT_EQ(block, fromHex(c.plain));
    }
}

TEST(Aes128, KeyExpansionLastRoundKeyMatchesFips) {
    std::vector<unsigned char> key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    unsigned char schedule[176];
    Qo::aes128CalculateCryptKey(key.data(), schedule);
    EXPECT_EQ(std::vector<unsigned char>(schedule + 160, schedule + 176),
              fromHex("d014f9a8c9ee2589e13f0cc8b6630ca6"));
}

TEST(Aes128Cbc, MatchesReferenceVectorWithZeroIv) {
    // SP 800-38A F.2.1 with the chaining value started at zero: the first block is plain
    // ECB of the example's first block XOR its IV, so use that as our first plaintext.
    std::vector<unsigned char> key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    // Only the first block is changed: 6bc1bee2 XOR 00010203 gives 6bc0bce1. The second is chained
    // to the first ciphertext block, so it stays as published.
    std::vector<unsigned char> data = fromHex("6bc0bce12a459991e134741a7f9e1925" // block1 ^ IV
                                              "ae2d8a571e03ac9c9eb76fac45af8e51");
    Qo::aes128CbcCrypt(data.data(), int(data.size()), key.data());
    EXPECT_EQ(data, fromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));
}

TEST(Aes128Cbc, PartialTailStaysInClearAndRoundTrips) {
    unsigned char key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(i * 3);
    // 20 bytes are one whole block and a tail of 4. Nothing is padded, so the length stays the
    // same and the tail must come through both calls untouched.
    std::vector<unsigned char> original = patternBytes(20);
    std::vector<unsigned char> data = original;
    Qo::aes128CbcCrypt(data.data(), 20, key);
    EXPECT_NE(std::vector<unsigned char>(data.begin(), data.begin() + 16),
              std::vector<unsigned char>(original.begin(), original.begin() + 16));
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 16, data.end()),
              std::vector<unsigned char>(original.begin() + 16, original.end()));
    Qo::aes128CbcDecrypt(data.data(), 20, key);
    EXPECT_EQ(data, original);

    std::vector<unsigned char> shortData = patternBytes(15);
    Qo::aes128CbcCrypt(shortData.data(), 15, key);
    EXPECT_EQ(shortData, patternBytes(15));
}

// CBC runs through a library while the one-block functions keep their own tables: both
// must chain to the same bytes, either way.
TEST(Aes128Cbc, WholeBufferEqualsChainingTheOneBlockFunctions) {
    unsigned char key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(200 - i * 11);
    // 149 bytes: nine blocks and a tail of 5, which both loops skip because at = 144 fails at + 16
    // <= length.
    const int length = 16 * 9 + 5;
    std::vector<unsigned char> original = patternBytes(length);
    std::vector<unsigned char> expected = original;
    unsigned char schedule[176];
    Qo::aes128CalculateCryptKey(key, schedule);
    unsigned char chain[16] = {};
    for (int at = 0; at + 16 <= length; at += 16) {
        for (int i = 0; i < 16; ++i)
            expected[size_t(at + i)] ^= chain[i];
        Qo::aes128CryptWithCryptKey(&expected[size_t(at)], schedule);
        std::memcpy(chain, &expected[size_t(at)], 16);
    }
    std::vector<unsigned char> data = original;
    Qo::aes128CbcCrypt(data.data(), length, key);
    EXPECT_EQ(data, expected);

    Qo::aes128CalculateDecryptKey(key, schedule);
    std::vector<unsigned char> back = expected;
    unsigned char previous[16] = {};
    for (int at = 0; at + 16 <= length; at += 16) {
        unsigned char cipher[16];
        // Decryption overwrites the block, yet its ciphertext is needed to undo the XOR in the
        // next one, so it is saved first.
        std::memcpy(cipher, &back[size_t(at)], 16);
        Qo::aes128DecryptWithDecryptKey(&back[size_t(at)], schedule);
        for (int i = 0; i < 16; ++i)
            back[size_t(at + i)] ^= previous[i];
        std::memcpy(previous, cipher, 16);
    }
    EXPECT_EQ(back, original);
    Qo::aes128CbcDecrypt(data.data(), length, key);
    EXPECT_EQ(data, original);
}

} // namespace
