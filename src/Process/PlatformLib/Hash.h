#pragma once

// A running SHA-256 digest. Its stored form (checksums of envelopes and saved files) is
// the eight hash words from H0, each little-endian.

#include "Qo/Hash.h"

#include <stdint.h>

namespace PlatformLib {

class ReadBuffer;

class Hash {
public:
    static const int kStoredLength = 32;

    Hash();

    // Feeds n more bytes; the digest is then the SHA-256 of everything added so far. A hash
    // read from data ignores it.
    void Add(const char* p, int n);

    // H0 xor H1 xor ... xor H7.
    uint32_t GetAsU32() const;
    const uint32_t* GetDigest() const { return m_digest; }
    bool IsFinished() const { return m_finished; }

    // Writes the stored form (32 bytes).
    void Store(char* out) const;

    // Word by word from H0, unsigned: -1, 0 or 1.
    static int Compare(const Hash& a, const Hash& b);
    // A finished hash from the next 32 bytes in stored form; words the data does not reach
    // stay zero.
    static Hash Read(ReadBuffer& rb);

private:
    bool m_finished;
    uint32_t m_digest[8];
    Qo::Sha256 m_state;
};

} // namespace PlatformLib
