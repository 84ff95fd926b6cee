/*
 * Ends in failure by design: OnWork sets an error and OnStop passes it to the callback as false.
 * With askFirst a message box comes first and OnWork gives up on its next call; without it a wait
 * box is opened in OnStart, unless the caller declined one. A cancel ends the process without
 * calling back.
 */
#include "Network/ThirdpartySignInProcess.h"

PlatformLib::RCOReference<cThirdpartySignInProcess>
cThirdpartySignInProcess::Create(const Qo::Delegate<void(bool)>& done, bool noWaitBox, bool askFirst) {
    return PlatformLib::RCOReference<cThirdpartySignInProcess>(
        new cThirdpartySignInProcess(done, noWaitBox, askFirst));
}

cThirdpartySignInProcess::cThirdpartySignInProcess(const Qo::Delegate<void(bool)>& done, bool noWaitBox,
                                                   bool askFirst)
    : PlatformLib::Process(Qo::PureString("cThirdpartySignInProcess"), true), m_NoWaitBox(noWaitBox),
      m_AskFirst(askFirst), m_Step(askFirst ? 0 : 1), m_Done(done) {}

bool cThirdpartySignInProcess::OnStart(double) {
    if (!m_AskFirst)
        PopWaitMsgBox();
    return true;
}

bool cThirdpartySignInProcess::OnWork(double) {
    if (m_Step == 0) {
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box =
            new cGUIMsgBoxProcess(Qo::PureString("SIGNIN_GAMECENTER"), 2, 1, 0);
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback(), 0);
        WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(box.Get()),
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskCancel, PlatformLib::eProcessState::Finished);
        // Set before waiting, so that the next OnWork gives up instead of showing the box again.
        m_Step = 1;
        return false;
    }
    SetError(-1);
    return true;
}

bool cThirdpartySignInProcess::OnStop(double) {
    CloseWaitMsgBox(true);
    // The member is emptied before the call, so the process no longer holds the callback while it
    // runs.
    const Qo::Delegate<void(bool)> done = m_Done;
    m_Done = Qo::Delegate<void(bool)>();
    done(!HasError());
    return true;
}

bool cThirdpartySignInProcess::OnCancel(double) {
    // The callback is dropped, not called: a caller that waits for an answer gets none after a
    // cancel.
    m_Done = Qo::Delegate<void(bool)>();
    CloseWaitMsgBox(true);
    return true;
}

void cThirdpartySignInProcess::PopWaitMsgBox() {
    // At most one wait box at a time.
    if (m_NoWaitBox || m_WaitBox.Get())
        return;
    m_WaitBox = new cGUIWaitMsgBoxProcess(Qo::PureString("PLEASEWAIT"), 1.0f, 0, 10, 0);
    m_WaitBox->SetCancelable(
        Qo::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Callback::create<cThirdpartySignInProcess,
                                                &cThirdpartySignInProcess::OnMsgBoxCancel>(*this));
}

void cThirdpartySignInProcess::CloseWaitMsgBox(bool force) {
    if (!m_WaitBox.Get())
        return;
    m_WaitBox->Invalidate(force);
    // Without force the reference stays, so a cancel from that box still counts and PopWaitMsgBox
    // opens no second one.
    if (force)
        m_WaitBox = nullptr;
}

void cThirdpartySignInProcess::OnMsgBoxCancel(cGUIWaitMsgBoxProcess* box) {
    // After a forced close m_WaitBox is null, so a late cancel from the old box is ignored.
    if (box == m_WaitBox.Get())
        Cancel();
}
