#pragma once

// A transport chain between the probe layers: the framing layer alone, or the framing layer
// over the AES layer with the built-in transport key.

#include "PlatformLib/AESIO.h"
#include "PlatformLib/OrskIO.h"
#include "network/ProbeLayers.h"

#include <string>
#include <vector>

namespace qotest {

struct Chain {
    explicit Chain(bool aes) : bottom(new BottomProbe()), top(new TopProbe()) {
        if (aes) {
            cipher = new PlatformLib::AESIO(bottom, nullptr);
            cipher->Create(PlatformLib::AESIO::DefaultKey());
            framing = new PlatformLib::OrskIO(cipher, top);
        } else {
            framing = new PlatformLib::OrskIO(bottom, top);
        }
    }

    // The chain's lowest layer above the probe: where received bytes enter.
    PlatformLib::NetworkIO* entry() const {
        return cipher ? static_cast<PlatformLib::NetworkIO*>(cipher.Get()) : framing.Get();
    }

    // Hands a copy of the bytes in (the AES layer deciphers in the caller's buffer).
    int receive(Bytes bytes) const {
        return entry()->NIOReceive(reinterpret_cast<char*>(bytes.data()), int(bytes.size()));
    }

    PlatformLib::PPtr<BottomProbe> bottom;
    PlatformLib::PPtr<TopProbe> top;
    PlatformLib::PPtr<PlatformLib::AESIO> cipher;
    PlatformLib::PPtr<PlatformLib::OrskIO> framing;
};

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A payload of n bytes that differs from others of the same length by its seed.
inline Bytes patterned(size_t n, unsigned seed) {
    Bytes bytes(n);
    unsigned x = seed * 2654435761u + 1u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return bytes;
}

} // namespace qotest
