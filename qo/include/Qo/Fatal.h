#pragma once

namespace Qo {

// Stops the program for a programming error: prints the reason to standard error and
// aborts. Never used for outside data, which always fails cleanly.
[[noreturn]] void fatal(const char* reason);

} // namespace Qo
