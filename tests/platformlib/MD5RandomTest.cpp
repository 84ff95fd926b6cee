/*
 * Checks the MD5 digest and the 64-bit random generator against fixed results and against rules
 * their callers depend on. The digest tests go through small helpers that hash a byte string and
 * return upper-case hex. The generator tests seed explicitly and replay sequences, so each run
 * sees the same draws.
 */
#include "PlatformLib/MD5.h"
#include "PlatformLib/Random64.h"

#include "Qo/String.h"
#include "Qo/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// GetHex fills exactly 32 characters; the length is passed on, so no terminator is expected.
std::string hexOf(const PlatformLib::MD5& md5) {
    char text[32];
    md5.GetHex(text);
    return std::string(text, 32);
}

std::string md5Hex(const std::string& bytes) {
    PlatformLib::MD5 md5;
    md5.CalcDigest(bytes.data(), (int)bytes.size());
    return hexOf(md5);
}

// Gives repeatable bytes that differ from their neighbours: 3, 10, 17 and so on, wrapping from 255
// at i = 36 to 6 at i = 37.
std::string pattern(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back((char)((i * 7 + 3) & 255));
    return s;
}

} // namespace

TEST(MD5, MatchesTheRfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5, PadsAcrossTheFinalBlockBoundaries) {
    // 55 remaining bytes leave room for the length in one final block; 56 need a second one.
    struct Case {
        int length;
        const char* digest;
    };
    // 55 bytes, the 0x80 mark and the 8-byte length make exactly 64. 119 and 120 repeat the 55 and
    // 56 cases after one full block, while 63 and 64 lie on either side of a full block.
    const Case cases[] = {
        {55, "52C0E574E1198DE5FE3F8F11440DCB1B"},  {56, "46C9907FC908EE68B1E7B8E71286A518"},
        {63, "A62F6D59E837867693F042F5B8F5A236"},  {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},
        {119, "E84905D4214F4D1CA56C2CDCC152B143"}, {120, "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md5Hex(pattern(c.length)), c.digest) << c.length << " bytes";
}

// The number is the sum of the digest's two halves, each read low byte first: 90 01 50 98 3C D2 4F
// B0 becomes 0xB04FD23C98500190.
TEST(MD5, TextAndSixtyFourBitFormsOfTheDigest) {
    PlatformLib::MD5 md5;
    md5.CalcDigest("abc", 3);
    Qo::String text = md5;
    EXPECT_EQ(std::string(text.getText(), text.getLength()), "900150983CD24FB0D6963F7D28E17F72");
    // 0xB04FD23C98500190 + 0x727FE1287D3F96D6 wraps modulo 2^64.
    EXPECT_EQ((unsigned long long)md5, 0x22CFB365158F9866ULL);
}

TEST(MD5, EncodeAndDecodeAreLittleEndianWords) {
    unsigned words[2] = {0x04030201u, 0xDDCCBBAAu};
    unsigned char bytes[8];
    PlatformLib::MD5::Encode(bytes, words, 8);
    // Spelled out because a round trip alone would also pass if both directions used the same
    // wrong byte order. The length given to both calls is in bytes, so 8 covers two words.
    const unsigned char expected[8] = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(0, memcmp(bytes, expected, 8));
    unsigned back[2] = {};
    PlatformLib::MD5::Decode(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

// Matches the check value the C++ standard gives for std::mt19937_64 with its default seed.
TEST(Random64, TenThousandthDrawFromSeed5489IsThePublishedCheckValue) {
    PlatformLib::Random64 random;
    random.Initialize(5489);
    unsigned long long value = 0;
    for (int i = 0; i < 10000; ++i)
        value = random.GetNext();
    EXPECT_EQ(value, 9981545732273789042ULL);
}

TEST(Random64, ReseedingRepeatsTheSequence) {
    PlatformLib::Random64 a, b;
    a.Initialize(42);
    b.Initialize(42);
    // The generator's state is 312 words, so 700 draws cover more than two refills of it.
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(a.GetNext(), b.GetNext()) << i;
}

TEST(Random64, FloatDrawsStayInsideTheHalfOpenRange) {
    PlatformLib::Random64 random;
    random.Initialize(7);
    // With equal bounds the half-open range is empty, and the bound itself is returned.
    EXPECT_EQ(random.GetFloat64(2.5, 2.5), 2.5);
    EXPECT_EQ(random.GetFloat32(-1.25f, -1.25f), -1.25f);
    for (int i = 0; i < 20000; ++i) {
        float f = random.GetFloat32(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        double d = random.GetFloat64(-3.0, 5.0);
        ASSERT_GE(d, -3.0);
        ASSERT_LT(d, 5.0);
    }
}

TEST(Random64, LargestDrawStaysBelowTheUpperBound) {
    // Find a draw whose low 23 bits are all set (the largest u), then replay up to it.
    PlatformLib::Random64 random;
    random.Initialize(5489);
    long long index = -1;
    // Such a draw turns up about once in 2^23, so 2^27 tries should meet around 16; the limit only
    // keeps the search finite.
    for (long long i = 0; i < (1LL << 27) && index < 0; ++i)
        if ((random.GetNext() & 0x7FFFFF) == 0x7FFFFF)
            index = i;
    ASSERT_GE(index, 0);
    random.Initialize(5489);
    // Stops just short of the draw that was found, so GetFloat32 is the one to consume it.
    for (long long i = 0; i < index; ++i)
        random.GetNext();
    float largest = random.GetFloat32(0.0f, 1.0f);
    EXPECT_LT(largest, 1.0f);
    // 8388608 is 2^23, so the largest u gives (2^23 - 1) / 2^23, which a float holds exactly.
    EXPECT_EQ(largest, 1.0f - 1.0f / 8388608.0f);
}

namespace {
int64_t fixedUptime() {
    return 5489;
}
} // namespace

TEST(Random64, DefaultConstructionSeedsWithTheRawUptime) {
    Qo::BigTime::setUptimeSource(&fixedUptime);
    PlatformLib::Random64 fromClock;
    // The source is global, so it is cleared as soon as the constructor has taken its seed, before
    // later code can see the fixed time.
    Qo::BigTime::setUptimeSource(nullptr);
    PlatformLib::Random64 seeded(5489);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(fromClock.GetNext(), seeded.GetNext()) << i;

    EXPECT_EQ(PlatformLib::DefaultRandom::Get(), PlatformLib::DefaultRandom::Get());
}
