#pragma once

#include <cstdint>

namespace Qo {

class InputStream;

// The reflected CRC-32 of IEEE 802.3 and zlib.
extern const uint32_t crc32Table[256];

uint32_t crc32(const void* data, int length);
// The same value, one byte per step (for short data).
uint32_t crc32b(const void* data, int length);
// The CRC-32 of the next `length` bytes of the stream, read in pieces of at most 4,096
// bytes. False when the stream delivers fewer bytes (those read stay consumed).
bool crc32(InputStream& stream, int length, uint32_t& crc);

class Crc32 {
public:
    uint32_t reg;

    Crc32() : reg(0xFFFFFFFFu) {}
    void add(const void* data, int length);
    void add_u8(unsigned char byte) { reg = crc32Table[(reg ^ byte) & 0xFF] ^ (reg >> 8); }
    uint32_t getValue() const { return ~reg; }
};

class Sha256 {
public:
    uint32_t state[8];
    uint32_t block[16]; // the current block, assembled big-endian
    int blockBytes;
    uint64_t bitLength;

    Sha256();
    void add_u8(unsigned char byte);
    void add(const void* data, int length);
    // The hash words H0..H7 of what was fed so far; the hasher can go on afterwards.
    void getValue(uint32_t out[8]) const;

private:
    void processBlock();
};

class JenkinsHasher {
public:
    uint32_t a, b, c;
    int position; // within the current 12-byte block
    int count;    // bytes fed

    JenkinsHasher() : a(0x9E3779B9u), b(0x9E3779B9u), c(0), position(0), count(0) {}

    void add(const void* data, int length);
    void add_u8(unsigned char byte) {
        uint32_t value = uint32_t(byte) << (8 * (position & 3));
        switch (position >> 2) {
        case 0:
            a += value;
            break;
        case 1:
            b += value;
            break;
        default:
            c += value;
            break;
        }
        ++count;
        if (++position == 12) {
            mix(a, b, c);
            position = 0;
        }
    }
    void add_u32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            add_u8(static_cast<unsigned char>(value >> (8 * i)));
    }
    void add_u64(uint64_t value) {
        for (int i = 0; i < 8; ++i)
            add_u8(static_cast<unsigned char>(value >> (8 * i)));
    }
    // Computed on copies: the hasher itself is unchanged.
    uint32_t getValue() const {
        uint32_t x = a, y = b, z = c + (uint32_t(count) << 24);
        mix(x, y, z);
        return z;
    }

    static void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
        a -= b;
        a -= c;
        a ^= (c >> 13);
        b -= c;
        b -= a;
        b ^= (a << 8);
        c -= a;
        c -= b;
        c ^= (b >> 13);
        a -= b;
        a -= c;
        a ^= (c >> 12);
        b -= c;
        b -= a;
        b ^= (a << 16);
        c -= a;
        c -= b;
        c ^= (b >> 5);
        a -= b;
        a -= c;
        a ^= (c >> 3);
        b -= c;
        b -= a;
        b ^= (a << 10);
        c -= a;
        c -= b;
        c ^= (b >> 15);
    }
};

uint32_t fastJenkinsHash(const void* data, int length);
// h = h * 31 + byte from 5381.
uint32_t djbHash(const void* data, int length);

} // namespace Qo
