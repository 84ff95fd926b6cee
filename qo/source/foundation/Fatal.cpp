#include "Qo/Fatal.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Qo {

void fatal(const char* reason) {
    // write(2) directly: the engine's own streams may be the thing that is broken.
    static const char prefix[] = "fatal: ";
    ssize_t ignored = ::write(2, prefix, sizeof(prefix) - 1);
    if (reason)
        ignored = ::write(2, reason, std::strlen(reason));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
    std::abort();
}

} // namespace Qo
