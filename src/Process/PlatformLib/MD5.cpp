/*
 * Computes an MD5 digest in one call and offers it as bytes, hex text or a 64-bit number.
 * CalcDigest resets m_state, runs the whole blocks through OpenSSL, pads the tail itself and
 * encodes the state into m_digest, which the conversions read. Before the first CalcDigest they
 * see sixteen zero bytes.
 */
#include "PlatformLib/MD5.h"

#include "Qo/String.h"

// The running-state MD5 calls are the low-level API, which OpenSSL 3 marks deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <string.h>

namespace PlatformLib {

namespace {

// OpenSSL's block function continues the digest's state: whole blocks, no buffering or
// padding of its own.
void md5Blocks(unsigned state[4], const unsigned char* p, size_t blocks) {
    MD5_CTX context;
    MD5_Init(&context);
    context.A = state[0];
    context.B = state[1];
    context.C = state[2];
    context.D = state[3];
    // Only multiples of 64 may go in: a remainder would stay in the context's buffer and be lost,
    // since MD5_Final is not called.
    MD5_Update(&context, p, blocks * 64);
    state[0] = context.A;
    state[1] = context.B;
    state[2] = context.C;
    state[3] = context.D;
}

const char kHexDigits[] = "0123456789ABCDEF";

} // namespace

// Writes each word low byte first: 0x67452301 becomes 01 23 45 67.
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
    md5Blocks(m_state, block, 1);
}

void MD5::CalcDigest(const char* p, int n) {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    if (n < 0 || !p)
        n = 0;

    // Whole blocks straight from the caller's memory.
    int pos = n / 64 * 64;
    if (pos > 0)
        md5Blocks(m_state, reinterpret_cast<const unsigned char*>(p), size_t(n / 64));
    unsigned char block[128];
    int r = n - pos;
    memset(block, 0, sizeof(block));
    if (r > 0)
        memcpy(block, p + pos, (size_t)r);
    block[r] = 0x80;
    unsigned long long bits = (unsigned long long)(unsigned)n * 8u;
    // The 0x80 mark and the 8 length bytes must fit behind the tail. For n = 120, r is 56, so the
    // mark sits where the length would go; the length moves to 120 and a second block is used.
    // There, 960 bits are stored as C0 03 and six zeros.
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
    // The text has no terminator, so its length is passed along.
    return Qo::String(Qo::PureString(text, 32));
}

} // namespace PlatformLib
