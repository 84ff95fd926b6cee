/*
 * Computes checksums and hashes over byte ranges: CRC-32, SHA-256, a Jenkins hash and a
 * multiply-by-31 hash. CRC-32 and SHA-256 hand their bulk work to zlib and OpenSSL, while the
 * running state stays in this code's own objects, so data can arrive in pieces of any size. The
 * incremental add methods share one pattern: finish a partly filled block byte by byte, take whole
 * blocks directly from the caller's memory, then feed the rest byte by byte.
 */
#include "Qo/Hash.h"

// The running-state SHA-256 calls are the low-level API, which OpenSSL 3 marks deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <zlib.h>

#include <cstring>

namespace Qo {

namespace {

// Runs one byte value through eight steps of the bit-reversed CRC-32 polynomial. For 128 the first
// seven steps only shift, down to 1; the eighth finds the low bit set and gives 0xEDB88320.
constexpr uint32_t crcEntry(uint32_t n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
        c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    return c;
}

struct CrcTable {
    uint32_t entries[256];
    constexpr CrcTable() : entries() {
        for (uint32_t i = 0; i < 256; ++i)
            entries[i] = crcEntry(i);
    }
};

// Built at compile time, so crc32Table below is filled from constants and does not depend on the
// order in which static objects are initialised.
constexpr CrcTable crcTable;

// Works on the inverted register, as crcUpdate does, so the two can be exchanged; callers do the
// initial and final inversion.
uint32_t crcBytes(uint32_t reg, const unsigned char* p, int length) {
    for (int i = 0; i < length; ++i)
        reg = crc32Table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

// zlib computes this very polynomial, several bytes per step; it takes and returns the
// inverted register.
uint32_t crcUpdate(uint32_t reg, const unsigned char* p, int length) {
    // A negative length would turn into a huge unsigned count. zlib also answers a null pointer
    // with its starting value, which would lose the register on an empty add.
    if (length <= 0)
        return reg;
    // The leading :: selects zlib's function; without it the name would find Qo::crc32.
    return ~uint32_t(::crc32(~reg, p, uInt(length)));
}

// k has to stay within 1 to 31, because with 0 the right shift would be by 32, which is undefined.
uint32_t rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// Assembled from single bytes, so p needs no alignment and the result is the same on any
// processor: 78 56 34 12 reads as 0x12345678.
uint32_t readLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// OpenSSL's block function (the processor's SHA instructions where it has them) continues
// the engine's state: whole blocks, no buffering or padding of its own.
void sha256Blocks(uint32_t state[8], const unsigned char* p, size_t blocks) {
    SHA256_CTX context;
    // Needed although the state is replaced next: it also empties the context's buffer, so the
    // update consumes whole blocks at once. The context's own length count is dropped, as Sha256
    // keeps bitLength.
    SHA256_Init(&context);
    for (int i = 0; i < 8; ++i)
        context.h[i] = state[i];
    SHA256_Update(&context, p, blocks * 64);
    for (int i = 0; i < 8; ++i)
        state[i] = context.h[i];
}

} // namespace

const uint32_t crc32Table[256] = {
#define QO_CRC_ROW(i)                                                                                        \
    crcTable.entries[i], crcTable.entries[i + 1], crcTable.entries[i + 2], crcTable.entries[i + 3],          \
        crcTable.entries[i + 4], crcTable.entries[i + 5], crcTable.entries[i + 6], crcTable.entries[i + 7]
    QO_CRC_ROW(0),   QO_CRC_ROW(8),   QO_CRC_ROW(16),  QO_CRC_ROW(24),  QO_CRC_ROW(32),  QO_CRC_ROW(40),
    QO_CRC_ROW(48),  QO_CRC_ROW(56),  QO_CRC_ROW(64),  QO_CRC_ROW(72),  QO_CRC_ROW(80),  QO_CRC_ROW(88),
    QO_CRC_ROW(96),  QO_CRC_ROW(104), QO_CRC_ROW(112), QO_CRC_ROW(120), QO_CRC_ROW(128), QO_CRC_ROW(136),
    QO_CRC_ROW(144), QO_CRC_ROW(152), QO_CRC_ROW(160), QO_CRC_ROW(168), QO_CRC_ROW(176), QO_CRC_ROW(184),
    QO_CRC_ROW(192), QO_CRC_ROW(200), QO_CRC_ROW(208), QO_CRC_ROW(216), QO_CRC_ROW(224), QO_CRC_ROW(232),
    QO_CRC_ROW(240), QO_CRC_ROW(248)
#undef QO_CRC_ROW
};

// Empty input gives 0, the inverse of the starting register.
uint32_t crc32(const void* data, int length) {
    return ~crcUpdate(0xFFFFFFFFu, static_cast<const unsigned char*>(data), length);
}

// Gives the same value as crc32, but through the table, one byte at a time.
uint32_t crc32b(const void* data, int length) {
    return ~crcBytes(0xFFFFFFFFu, static_cast<const unsigned char*>(data), length);
}

void Crc32::add(const void* data, int length) {
    reg = crcUpdate(reg, static_cast<const unsigned char*>(data), length);
}

// ---- SHA-256 ---------------------------------------------------------------------------------

Sha256::Sha256() : block(), blockBytes(0), bitLength(0) {
    static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (int i = 0; i < 8; ++i)
        state[i] = initial[i];
}

void Sha256::processBlock() {
    unsigned char bytes[64];
    // SHA-256 reads its words with the high byte first, so they are unpacked in that order
    // whatever the processor's own byte order.
    for (int i = 0; i < 16; ++i) {
        bytes[4 * i] = static_cast<unsigned char>(block[i] >> 24);
        bytes[4 * i + 1] = static_cast<unsigned char>(block[i] >> 16);
        bytes[4 * i + 2] = static_cast<unsigned char>(block[i] >> 8);
        bytes[4 * i + 3] = static_cast<unsigned char>(block[i]);
    }
    sha256Blocks(state, bytes, 1);
}

void Sha256::add_u8(unsigned char byte) {
    int word = blockBytes >> 2;
    // Bytes fill each word from the top: with blockBytes at 5 the byte goes into word 1, shifted
    // by 16. The word is cleared at its first byte, since it still holds data of the block before
    // and the bytes are merged with OR.
    int shift = 24 - 8 * (blockBytes & 3);
    if ((blockBytes & 3) == 0)
        block[word] = 0;
    block[word] |= uint32_t(byte) << shift;
    bitLength += 8;
    if (++blockBytes == 64) {
        processBlock();
        blockBytes = 0;
    }
}

void Sha256::add(const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Direct block processing is only correct on a block boundary. With 60 bytes pending and 200
    // arriving, 4 complete the block, 192 go through as three blocks, and 4 remain for the last
    // loop.
    while (length > 0 && blockBytes != 0) {
        add_u8(*p++);
        --length;
    }
    // Whole blocks straight from the caller's memory.
    if (length >= 64) {
        size_t blocks = size_t(length) / 64;
        sha256Blocks(state, p, blocks);
        bitLength += 512 * uint64_t(blocks);
        p += 64 * blocks;
        length -= int(64 * blocks);
    }
    while (length > 0) {
        add_u8(*p++);
        --length;
    }
}

void Sha256::getValue(uint32_t out[8]) const {
    // Padding alters the state, so it is applied to a copy; the hasher itself can take more data
    // afterwards.
    Sha256 copy = *this;
    // Must be read before padding, because add_u8 counts the padding bytes too.
    uint64_t bits = copy.bitLength;
    copy.add_u8(0x80);
    // Stops where exactly 8 bytes are left for the length. If the 0x80 lands beyond that point,
    // the zeros run through the end of the block into another: 60 pending bytes take 3 zeros, then
    // 56 more. The eighth length byte completes the block and triggers the last processBlock.
    while (copy.blockBytes != 56)
        copy.add_u8(0);
    for (int i = 7; i >= 0; --i)
        copy.add_u8(static_cast<unsigned char>(bits >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        out[i] = copy.state[i];
}

// ---- Jenkins and djb ------------------------------------------------------------------------

void JenkinsHasher::add(const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (length > 0 && position != 0) {
        add_u8(*p++);
        --length;
    }
    while (length >= 12) {
        a += readLe32(p);
        b += readLe32(p + 4);
        c += readLe32(p + 8);
        mix(a, b, c);
        // This path bypasses add_u8, so the bytes are counted here.
        count += 12;
        p += 12;
        length -= 12;
    }
    while (length > 0) {
        add_u8(*p++);
        --length;
    }
}

uint32_t fastJenkinsHash(const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (length < 0)
        length = 0;
    // The length enters the starting value, so inputs that differ only in trailing zero bytes
    // start from different states.
    uint32_t a = 0xAF173990u, b = 0xDEADBEEFu, c = uint32_t(length) + 0x3141592Au;
    int w = length / 4;
    // Runs only while more than three whole words remain, leaving at most three for the tail. For
    // 23 bytes, w goes from 5 to 2: two words are added to a and b, and the last three bytes to a,
    // b and c.
    while (w >= 4) {
        a += readLe32(p);
        b += readLe32(p + 4);
        c += readLe32(p + 8);
        a -= c;
        a ^= rotl(c, 4);
        c += b;
        b -= a;
        b ^= rotl(a, 6);
        a += c;
        c -= b;
        c ^= rotl(b, 8);
        b += a;
        a -= c;
        a ^= rotl(c, 16);
        c += b;
        b -= a;
        b ^= rotl(a, 19);
        a += c;
        c -= b;
        c ^= rotl(b, 4);
        b += a;
        p += 12;
        w -= 3;
    }
    if (w >= 1)
        a += readLe32(p);
    if (w >= 2)
        b += readLe32(p + 4);
    if (w == 3)
        c += readLe32(p + 8);
    p += 4 * w;
    int r = length & 3;
    if (r >= 1)
        a += p[0];
    if (r >= 2)
        b += p[1];
    if (r == 3)
        c += p[2];
    c ^= b;
    c -= rotl(b, 14);
    a ^= c;
    a -= rotl(c, 11);
    b ^= a;
    b -= rotl(a, 25);
    c ^= b;
    c -= rotl(b, 16);
    a ^= c;
    a -= rotl(c, 4);
    b ^= a;
    b -= rotl(a, 14);
    c ^= b;
    c -= rotl(b, 24);
    return c;
}

// Each step is h * 31 plus the byte, wrapping at 32 bits; "a" gives 5381 * 31 + 97 = 166908.
// Reading unsigned bytes keeps values from 0x80 up from being sign-extended.
uint32_t djbHash(const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = 5381;
    for (int i = 0; i < length; ++i)
        h = h * 31 + p[i];
    return h;
}

} // namespace Qo
