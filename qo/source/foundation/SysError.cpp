/*
 * Turns an errno value into a stored number plus a coarse kind: none, not found or system.
 */
#include "Qo/SysError.h"

#include <cerrno>

namespace Qo {

void SysError::setFromErrno() {
    setFromErrno(errno);
}

void SysError::setFromErrno(int e) {
    number = e;
    if (e == 0)
        kind = Kind_None;
    else if (e == ENOENT)
        kind = Kind_NotFound;
    else
        kind = Kind_System;
}

} // namespace Qo
