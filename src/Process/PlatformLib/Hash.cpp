/*
 * Keeps a SHA-256 digest current by asking the running state for its value after each addition,
 * and converts digests to and from a fixed 32-byte form.
 */
#include "PlatformLib/Hash.h"

#include "PlatformLib/DataBuffer.h"

namespace PlatformLib {

Hash::Hash() : m_finished(false) {
    for (int i = 0; i < 8; ++i)
        m_digest[i] = 0;
}

void Hash::Add(const char* p, int n) {
    if (m_finished)
        return;
    if (n > 0)
        m_state.add(p, n);
    // Runs for n = 0 too, turning a new hash's zero words into the digest of empty input.
    m_state.getValue(m_digest);
}

uint32_t Hash::GetAsU32() const {
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i)
        v ^= m_digest[i];
    return v;
}

void Hash::Store(char* out) const {
    for (int i = 0; i < 8; ++i) {
        uint32_t word = m_digest[i];
        // Low byte first on any host: 0x01020304 becomes 04 03 02 01.
        for (int b = 0; b < 4; ++b)
            out[4 * i + b] = (char)((word >> (8 * b)) & 0xFF);
    }
}

int Hash::Compare(const Hash& a, const Hash& b) {
    for (int i = 0; i < 8; ++i) {
        if (a.m_digest[i] != b.m_digest[i])
            return a.m_digest[i] > b.m_digest[i] ? 1 : -1;
    }
    return 0;
}

Hash Hash::Read(ReadBuffer& rb) {
    Hash hash;
    hash.m_finished = true;
    for (int i = 0; i < 8; ++i)
        hash.m_digest[i] = rb.ReadUInt32L();
    return hash;
}

} // namespace PlatformLib
