#pragma once

// What the book and the tutorial ask of subsystems not built yet, through one narrow seam: the
// online configuration's "EnableTutorialSkipButton", the signed-in game-server user, the
// device id and version code of the about book, and the telemetry events of the table guide
// and the tutorial. Offline defaults: the skip button shown, nobody signed in, the platform's
// device id and version code, events dropped.

#include "Qo/String.h"

#include <cstdint>

class cMenuServices {
public:
    virtual ~cMenuServices() {}
    virtual bool IsEnabledTutorialSkipButton() { return true; }
    // 0 while nobody is signed in.
    virtual uint64_t GetUserID() { return 0; }
    virtual uint64_t GetDeviceID();
    virtual Qo::String GetVersionCode();
    virtual void TableGuidePageChanged(int page) { (void)page; }
    virtual void TutorialSkipped() {}
    virtual void TutorialEnded(float elapsedSeconds) { (void)elapsedSeconds; }
};

// The installed services; the offline defaults while none (or null) is installed.
cMenuServices& GetMenuServices();
void SetMenuServices(cMenuServices* services);
