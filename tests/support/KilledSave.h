#pragma once

// A crash in the middle of a save: inside a death test, every write of a safe save kills the
// process (SIGKILL, so no handler or destructor runs), as a power cut would stop it. The test
// then checks what the disk holds.
//
//     EXPECT_EXIT(
//         {
//             qotest::KillInsideSaveWrites();
//             profile->writeNow();
//         },
//         ::testing::KilledBySignal(SIGKILL), "");

#include "PlatformLib/SaveFileJob.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace qotest {

inline ssize_t KillingWrite(int, const void*, size_t) {
    ::kill(::getpid(), SIGKILL);
    return -1;
}

inline void KillInsideSaveWrites() {
    static const PlatformLib::SaveFileOperations killing = {KillingWrite, ::fsync, ::rename};
    PlatformLib::SetSaveFileOperations(&killing);
}

} // namespace qotest
