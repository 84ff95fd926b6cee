/*
 * Keeps the first uptime reading in a function-local static, initialised once even when threads
 * race.
 */
#include "PlatformLib/Time.h"

namespace PlatformLib {
namespace Time {

Qo::BigTime GetStartTime() {
    static const Qo::BigTime start = [] {
        Qo::BigTime now;
        now.setToUptime();
        return now;
    }();
    return start;
}

} // namespace Time
} // namespace PlatformLib
