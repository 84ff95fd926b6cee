#pragma once

#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

#include "PlatformLib/Process.h"

#include "Qo/Delegate.h"

// Started when a feature needs a signed-in player and none is: it tells the player where to
// sign in and then reports failure. A sign-in the player makes meanwhile reaches the game
// through the online state's user events, not through this process.
class cThirdpartySignInProcess : public PlatformLib::Process {
public:
    // Registered, so it runs from the next tick; the caller may drop its reference.
    static PlatformLib::RCOReference<cThirdpartySignInProcess> Create(const Qo::Delegate<void(bool)>& done,
                                                                      bool noWaitBox, bool askFirst);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    void PopWaitMsgBox();
    void CloseWaitMsgBox(bool force);
    void OnMsgBoxCancel(cGUIWaitMsgBoxProcess* box);

private:
    cThirdpartySignInProcess(const Qo::Delegate<void(bool)>& done, bool noWaitBox, bool askFirst);

    bool m_NoWaitBox;
    bool m_AskFirst;
    int32_t m_Step; // 0 ask, 1 give up
    Qo::Delegate<void(bool)> m_Done;
    PlatformLib::RCOReference<cGUIWaitMsgBoxProcess> m_WaitBox;
};
