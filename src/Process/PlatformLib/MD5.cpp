#include "PlatformLib/MD5.h"

#include "Qo/String.h"

#include <string.h>

namespace PlatformLib {

namespace {

inline unsigned rotl(unsigned x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline unsigned F(unsigned x, unsigned y, unsigned z) {
    return (x & y) | (~x & z);
}
inline unsigned G(unsigned x, unsigned y, unsigned z) {
    return (x & z) | (y & ~z);
}
inline unsigned H(unsigned x, unsigned y, unsigned z) {
    return x ^ y ^ z;
}
inline unsigned I(unsigned x, unsigned y, unsigned z) {
    return y ^ (x | ~z);
}

const unsigned kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

const char kHexDigits[] = "0123456789ABCDEF";

} // namespace

void MD5::Encode(unsigned char* out, unsigned* in, unsigned n) {
    for (unsigned i = 0, j = 0; j + 4 <= n; ++i, j += 4) {
        out[j] = (unsigned char)(in[i] & 0xFF);
        out[j + 1] = (unsigned char)((in[i] >> 8) & 0xFF);
        out[j + 2] = (unsigned char)((in[i] >> 16) & 0xFF);
        out[j + 3] = (unsigned char)((in[i] >> 24) & 0xFF);
    }
}

void MD5::Decode(unsigned* out, unsigned char* in, unsigned n) {
    for (unsigned i = 0, j = 0; j + 4 <= n; ++i, j += 4)
        out[i] = (unsigned)in[j] | ((unsigned)in[j + 1] << 8) | ((unsigned)in[j + 2] << 16) |
                 ((unsigned)in[j + 3] << 24);
}

void MD5::Transform(unsigned char* block) {
    unsigned x[16];
    Decode(x, block, 64);
    unsigned a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        unsigned f;
        int g;
        switch (i >> 4) {
        case 0:
            f = F(b, c, d);
            g = i;
            break;
        case 1:
            f = G(b, c, d);
            g = (5 * i + 1) & 15;
            break;
        case 2:
            f = H(b, c, d);
            g = (3 * i + 5) & 15;
            break;
        default:
            f = I(b, c, d);
            g = (7 * i) & 15;
            break;
        }
        unsigned t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + x[g], kShift[i >> 4][i & 3]);
        a = t;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::CalcDigest(const char* p, int n) {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    if (n < 0 || !p)
        n = 0;

    unsigned char block[128];
    int pos = 0;
    for (; n - pos >= 64; pos += 64) {
        memcpy(block, p + pos, 64);
        Transform(block);
    }
    int r = n - pos;
    memset(block, 0, sizeof(block));
    if (r > 0)
        memcpy(block, p + pos, (size_t)r);
    block[r] = 0x80;
    unsigned long long bits = (unsigned long long)(unsigned)n * 8u;
    int at = r <= 55 ? 56 : 120;
    for (int i = 0; i < 8; ++i)
        block[at + i] = (unsigned char)(bits >> (8 * i));
    Transform(block);
    if (at == 120)
        Transform(block + 64);
    Encode(m_digest, m_state, 16);
}

MD5::operator unsigned long long() const {
    unsigned long long lo = 0, hi = 0;
    for (int i = 7; i >= 0; --i) {
        lo = (lo << 8) | m_digest[i];
        hi = (hi << 8) | m_digest[8 + i];
    }
    return lo + hi;
}

void MD5::GetHex(char* out) const {
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHexDigits[m_digest[i] >> 4];
        out[2 * i + 1] = kHexDigits[m_digest[i] & 15];
    }
}

MD5::operator Qo::String() const {
    char text[32];
    GetHex(text);
    return Qo::String(Qo::PureString(text, 32));
}

} // namespace PlatformLib
