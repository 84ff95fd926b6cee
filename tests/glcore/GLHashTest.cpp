/*
 * Checks GLHash against published SHA-256 results and pins its stored form, incremental input,
 * reading, ordering and integer value. Stored writes a hash into 32 bytes through
 * DataBufferIOHandler, and most checks compare those bytes or the words that GetWord answers. The
 * same handler feeds bytes back through Read, which is also how chosen word values are put into a
 * hash for the ordering and sum checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "glcore/support/HexBytes.h"

namespace {

using gltest::HexBytes;
using gltest::ToHex;

// FIPS 180-2 vectors in the stored form: each result word little-endian.
struct Vector {
    std::string input;
    const char* stored;
} const kVectors[] = {
    {"abc",
     "bf 16 78 ba ea cf 01 8f de 40 41 41 23 22 ae 5d a3 61 03 b0 9c 7a 17 96 61 ff 10 b4 ad 15 00 f2"},
    {"", "42 c4 b0 e3 14 1c fc 98 c8 f4 fb 9a 24 b9 6f 99 e4 41 ae 27 4c 93 9b 64 1b 99 95 a4 55 b8 52 78"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "61 6a 8d 24 b8 38 06 d2 93 26 c0 e5 39 60 3e 0c 59 e4 3c a3 67 21 ff 64 d4 ed ec f6 c1 06 db 19"},
};

// The buffer must hold all 32 bytes before the handler gets its pointer, as Write fills storage
// the vector already owns.
std::vector<unsigned char> Stored(const GLHash& hash) {
    std::vector<unsigned char> bytes(32);
    DataBufferIOHandler out(bytes.data(), 32);
    hash.Write(out);
    return bytes;
}

TEST(GLHash, NewHashIsTheEmptyForm) {
    GLHash hash;
    const std::vector<unsigned char> empty(GLConstants::emptyHash, GLConstants::emptyHash + 32);
    EXPECT_EQ(Stored(hash), empty);
    EXPECT_EQ(hash.AsInt(), 0);
}

TEST(GLHash, WordsAreTheShaResultStoredLittleEndian) {
    GLHash abc;
    abc.Add("abc", 3);
    EXPECT_EQ(abc.GetWord(0), 0xBA7816BFu);
    EXPECT_EQ(abc.GetWord(7), 0xF20015ADu);
    EXPECT_EQ(ToHex(Stored(abc)), ToHex(HexBytes(kVectors[0].stored)));

    // The 56-character input matters for padding: 56 bytes plus one marker byte and the 8-byte
    // length make 65, so SHA-256 needs a second 64-byte block.
    for (const Vector& v : kVectors) {
        GLHash hash;
        hash.Add(v.input.data(), int(v.input.size()));
        EXPECT_EQ(ToHex(Stored(hash)), ToHex(HexBytes(v.stored))) << '"' << v.input << '"';
    }
}

TEST(GLHash, PiecesExtendTheSameInput) {
    GLHash whole;
    whole.Add("abc", 3);
    GLHash pieces;
    pieces.Add("a", 1);
    pieces.Add("", 0); // recomputes over the same input
    pieces.Add("bc", 2);
    EXPECT_EQ(GLHash::Compare(whole, pieces), 0);
    EXPECT_EQ(whole.AsInt(), pieces.AsInt());
}

TEST(GLHash, ReadOfThirtyTwoStoredBytesEqualsItsSourceAndFreezes) {
    GLHash source;
    source.Add("layout", 6);
    std::vector<unsigned char> bytes = Stored(source);
    // The extra byte makes 33, so a position of 32 afterwards shows that Read takes its own bytes
    // and leaves what follows.
    bytes.push_back(0x77);

    DataBufferIOHandler in(bytes.data(), int(bytes.size()));
    GLHash read;
    read.Read(in);
    EXPECT_EQ(GLHash::Compare(read, source), 0);
    EXPECT_EQ(in.GetPosition(), 32u);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(read.IsFrozen());

    read.Add("more", 4); // frozen: nothing changes
    EXPECT_EQ(GLHash::Compare(read, source), 0);
}

TEST(GLHash, ShortReadReplacesOnlyTheBytesThatAreThere) {
    GLHash earlier;
    earlier.Add("abc", 3);
    unsigned char five[] = {1, 2, 3, 4, 5};
    DataBufferIOHandler in(five, 5);
    earlier.Read(in);
    EXPECT_EQ(earlier.GetWord(0), 0x04030201u);
    // The stored bytes of word 1 are ea cf 01 8f. The fifth input byte replaces the lowest one,
    // giving 0x8F01CF05, and word 2 keeps its earlier value.
    EXPECT_EQ(earlier.GetWord(1), (0x8F01CFEAu & 0xFFFFFF00u) | 5u);
    EXPECT_EQ(earlier.GetWord(2), 0x414140DEu);
    EXPECT_EQ(in.GetPosition(), 5u);
    EXPECT_TRUE(in.HasFailed());

    GLHash fresh;
    DataBufferIOHandler nothing(five, 0);
    fresh.Read(nothing);
    EXPECT_EQ(GLHash::Compare(fresh, GLHash()), 0);
}

TEST(GLHash, CompareGoesWordByWordUnsigned) {
    // Builds a hash with chosen first words by laying them out low byte first; 0x80000000 becomes
    // 00 00 00 80. The other six words stay zero, so they can't decide a comparison.
    auto fromWords = [](unsigned w0, unsigned w1) {
        unsigned char bytes[32] = {};
        for (int i = 0; i < 4; ++i) {
            bytes[i] = (unsigned char)(w0 >> (8 * i));
            bytes[4 + i] = (unsigned char)(w1 >> (8 * i));
        }
        DataBufferIOHandler in(bytes, 32);
        GLHash hash;
        hash.Read(in);
        return hash;
    };
    struct Case {
        unsigned a0, a1, b0, b1;
        int expected;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0x80000000u, 0, 1, 0, 1},  // unsigned: the top bit is large
        {1, 0xFFFFFFFFu, 2, 0, -1}, // word 0 decides before word 1
        {5, 1, 5, 2, -1},
        {5, 0xFFFFFFFFu, 5, 0x7FFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLHash::Compare(fromWords(c.a0, c.a1), fromWords(c.b0, c.b1)), c.expected)
            << std::hex << c.a0 << " " << c.a1 << " vs " << c.b0 << " " << c.b1;
    }
}

TEST(GLHash, AsIntSumsTheStoredBytes) {
    unsigned char bytes[32];
    for (int i = 0; i < 32; ++i)
        bytes[i] = 0xFF;
    DataBufferIOHandler in(bytes, 32);
    GLHash hash;
    hash.Read(in);
    // 32 bytes of 255 add up to 8160, which also shows that the bytes count as unsigned.
    EXPECT_EQ(hash.AsInt(), 8160);

    GLHash abc;
    abc.Add("abc", 3);
    int sum = 0;
    for (unsigned char b : HexBytes(kVectors[0].stored))
        sum += b;
    EXPECT_EQ(abc.AsInt(), sum);
}

} // namespace
