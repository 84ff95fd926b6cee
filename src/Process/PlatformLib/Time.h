#pragma once

#include "Qo/Time.h"

namespace PlatformLib {
namespace Time {

// The origin of the platform clock: the engine's monotonic uptime reading taken at the first
// call, the same value on every later call. Platform timers measure (uptime now - start), so
// they never jump when the device's wall clock is changed.
Qo::BigTime GetStartTime();

} // namespace Time
} // namespace PlatformLib
