#pragma once

// Bounds every HTTP transfer of the platform library shares.

namespace PlatformLib {

// A request that has no complete answer after this long (process clock) fails.
constexpr double kHTTPTimeoutSeconds = 30.0;
// A larger answer body fails the request; nothing of it is kept.
constexpr int kHTTPMaxBodyBytes = 8 * 1024 * 1024;

} // namespace PlatformLib
