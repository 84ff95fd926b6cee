#pragma once

// The player's presence text for a platform that shows it to friends. This platform has no
// such service: the handler accepts every text and drops it.

#include "PlatformLib/Process.h"

#include "Qo/String.h"

class cVudavivPresenceHandler : public PlatformLib::Process {
public:
    // A new handler, registered; it runs its default steps and finishes.
    static PlatformLib::RCOReference<cVudavivPresenceHandler> Create();
    virtual void SetPresence(const Qo::PureString& text) { (void)text; }

protected:
    cVudavivPresenceHandler() : PlatformLib::Process(Qo::PureString("cVudavivPresenceHandler"), true) {}
};
