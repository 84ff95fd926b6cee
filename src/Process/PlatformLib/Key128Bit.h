#pragma once

#include "Qo/String.h"

namespace PlatformLib {

// An AES-128 key, passed by value.
class Key128Bit {
public:
    // All sixteen bytes zero.
    Key128Bit();
    explicit Key128Bit(const unsigned char bytes[16]);
    // From exactly 32 hex digits (either case); any other length gives the all-zero key so
    // that no uninitialised bytes ever end up as a key.
    explicit Key128Bit(const Qo::PureString& text);

    const unsigned char* GetBytes() const { return m_bytes; }

    bool operator==(const Key128Bit& other) const;
    bool operator!=(const Key128Bit& other) const { return !(*this == other); }

private:
    unsigned char m_bytes[16];
};

} // namespace PlatformLib
