#pragma once

// The start-up process: once start-up has finished, brings the main screen collection to its
// entry screen, once. It downloads nothing.

#include "PlatformLib/Process.h"

class cStartupPaidAppProcess : public PlatformLib::Process {
public:
    // True from a process's construction until its stop.
    static bool ONPROGRESS;

    cStartupPaidAppProcess();

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    // A process cancelled before it started ends here without a stop: the flag goes too, or no
    // start-up process could ever run again.
    void OnFinished() override;

    int32_t m_State = 0;

private:
    void Finish();
};
