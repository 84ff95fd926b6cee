#pragma once

namespace Qo {
class String;
}

namespace PlatformLib {

// One-shot MD5 message digest (RFC 1321).
class MD5 {
public:
    // Digest of n bytes; the bit count is kept in 64 bits, so any length of an int works.
    void CalcDigest(const char* p, int n);

    void Transform(unsigned char* block);
    static void Encode(unsigned char* out, unsigned* in, unsigned n);
    static void Decode(unsigned* out, unsigned char* in, unsigned n);

    const unsigned char* GetDigest() const { return m_digest; }

    // First eight digest bytes plus the last eight, both little-endian, modulo 2^64.
    operator unsigned long long() const;
    // 32 upper-case hex digits in digest order.
    operator Qo::String() const;
    // Same digits, written to out (32 characters, no terminator).
    void GetHex(char* out) const;

private:
    unsigned m_state[4] = {0, 0, 0, 0};
    unsigned char m_digest[16] = {};
};

} // namespace PlatformLib
