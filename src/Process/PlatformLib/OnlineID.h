#pragma once

#include <cstdint>

#include "Qo/String.h"

namespace PlatformLib {

// One player's identity. Built from a text, the id is the text's 32-bit fast hash widened
// without sign; built from a number, the text stays empty. Ids compare by the number alone,
// so the profile and the pending lists, keyed by that hash, find the same player.
class OnlineID {
public:
    OnlineID() : id(-1) {}
    explicit OnlineID(int64_t number) : id(number) {}
    explicit OnlineID(const Qo::PureString& value)
        : text(value), id(int64_t(uint64_t(value.hashcode_fast()))) {}

    bool IsSet() const { return id != -1; }
    bool operator==(const OnlineID& other) const { return id == other.id; }
    bool operator!=(const OnlineID& other) const { return id != other.id; }

    Qo::String text;
    int64_t id;
};

} // namespace PlatformLib
