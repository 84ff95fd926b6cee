#pragma once

// Constants that product code and the test-only writers must agree on.

namespace Qo {
namespace Constants {

// Start state of the global GoodRandom: four LFSR113 components at or above their
// minimums 2, 8, 16 and 128. Fixed so that its sequence is the same in every run.
constexpr unsigned goodRandomStart[4] = {0x2F6B1A23u, 0x9C1D5E47u, 0x61A4C8F3u, 0xD37B0E59u};

// Keychain service (a reverse-domain application id) that keeps the device identifier.
constexpr const char* keychainService = "org.qo.pinball";

} // namespace Constants
} // namespace Qo
