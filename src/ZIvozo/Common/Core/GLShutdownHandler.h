#pragma once

#include "PlatformLib/ShutdownHandler.h"

namespace ZIvozo {

// A process-wide holder of table-logic memory that can be shut down. It is listed with the
// platform library's one shut-down registry for its whole life (a copy is listed too).
class Shutdownable : public PlatformLib::Shutdownable {
public:
    Shutdownable() {}
    Shutdownable(const Shutdownable&) : PlatformLib::Shutdownable() {}
    Shutdownable& operator=(const Shutdownable&) { return *this; }

    virtual void Shutdown() = 0;
    void Shutdown_AtExit() override { Shutdown(); }
};

// The table logic uses the platform library's registry.
using ShutdownHandler = PlatformLib::ShutdownHandler;

} // namespace ZIvozo
