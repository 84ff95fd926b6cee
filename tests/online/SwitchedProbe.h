#pragma once

// The application's network status as a test sets it: reachable while `up`.

#include "App/NetworkStatus.h"

namespace onlinetest {

struct SwitchedProbe : ReachabilityProbe {
    bool up = false;
    void test(NetworkStatus& status) override {
        if (up)
            status.reachable();
        else
            status.unreachable();
    }
};

} // namespace onlinetest
