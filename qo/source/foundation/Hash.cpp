#include "Qo/Hash.h"

#include <cstring>

namespace Qo {

namespace {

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

constexpr CrcTable crcTable;

uint32_t crcBytes(uint32_t reg, const unsigned char* p, int length) {
    for (int i = 0; i < length; ++i)
        reg = crc32Table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

uint32_t crcUpdate(uint32_t reg, const unsigned char* p, int length) {
    if (length <= 0)
        return reg;
    // Bytes until the pointer is word aligned, then four table lookups per word.
    int head = int((4 - (reinterpret_cast<uintptr_t>(p) & 3)) & 3);
    if (head > length)
        head = length;
    reg = crcBytes(reg, p, head);
    p += head;
    length -= head;
    while (length >= 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        reg ^= word; // little-endian targets: the first byte is the low one
        reg = crc32Table[reg & 0xFF] ^ (reg >> 8);
        reg = crc32Table[reg & 0xFF] ^ (reg >> 8);
        reg = crc32Table[reg & 0xFF] ^ (reg >> 8);
        reg = crc32Table[reg & 0xFF] ^ (reg >> 8);
        p += 4;
        length -= 4;
    }
    return crcBytes(reg, p, length);
}

uint32_t rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint32_t readLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const uint32_t sha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t rotr(uint32_t x, int k) {
    return (x >> k) | (x << (32 - k));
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

uint32_t crc32(const void* data, int length) {
    return ~crcUpdate(0xFFFFFFFFu, static_cast<const unsigned char*>(data), length);
}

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
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = block[i];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = h + S1 + ch + sha256K[i] + w[i];
        uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = S0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha256::add_u8(unsigned char byte) {
    int word = blockBytes >> 2;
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
    while (length > 0 && blockBytes != 0) {
        add_u8(*p++);
        --length;
    }
    // Whole blocks straight from the caller's memory.
    while (length >= 64) {
        for (int i = 0; i < 16; ++i)
            block[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
                       uint32_t(p[4 * i + 3]);
        processBlock();
        bitLength += 512;
        p += 64;
        length -= 64;
    }
    while (length > 0) {
        add_u8(*p++);
        --length;
    }
}

void Sha256::getValue(uint32_t out[8]) const {
    Sha256 copy = *this;
    uint64_t bits = copy.bitLength;
    copy.add_u8(0x80);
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
    uint32_t a = 0xAF173990u, b = 0xDEADBEEFu, c = uint32_t(length) + 0x3141592Au;
    int w = length / 4;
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

uint32_t djbHash(const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = 5381;
    for (int i = 0; i < length; ++i)
        h = h * 31 + p[i];
    return h;
}

} // namespace Qo
