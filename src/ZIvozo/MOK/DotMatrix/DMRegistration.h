#pragma once

// The clean-up routines the display registers with the global memory holder at start-up, in
// their fixed order (the text pool, then the pools of VideoTimer, SimpleTimer, EndlessTimer,
// Msg and ScrolledMsg).

namespace DMRegistration {
typedef void (*CleanupFunction)();
const CleanupFunction* GetCleanups(int& count);
} // namespace DMRegistration
