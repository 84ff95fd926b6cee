#pragma once

// The go-online flow run before an online feature: internet, then a sign-in unless signed in
// already (shared by every flow running at the time), with an optional wait box and error box
// with Retry. Its outcome is its error code, its completion delegate's argument and the
// facade's last error. Main thread only.

#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/Process.h"

#include "Qo/Delegate.h"
#include "Qo/String.h"

class cGUIMsgBoxProcess;
class cGUIWaitMsgBoxProcess;

// The connect step: one sign-in that every flow of the moment waits for.
class cOGSNetworkStartInternalProcess : public PlatformLib::Process {
public:
    explicit cOGSNetworkStartInternalProcess(bool force);
    ~cOGSNetworkStartInternalProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;

    void Connect();
    static void Connect(const Qo::PureString& userName, int loginType, const Qo::PureString& authId,
                        const Qo::PureString& secret);
    void CheckConnectionError();
    void OnConnectionError(int code);

    int GetConnectionError() const { return m_ConnectionError; }
    // The flows that wait for this step; the last to let go of an unfinished one cancels it.
    void Hold() { ++m_Holders; }
    void Release();

private:
    bool Finish();
    void ListenForErrors();

    int16_t m_Step = 0;
    int m_ConnectionError = 0;
    bool m_Force;
    int m_Holders = 0;
    bool m_ErrorSeen = false;
    double m_Waited = 0;
    PlatformLib::EventHandler<void(int)> m_ErrorHandler;
};

class cOGSNetworkStartProcess : public PlatformLib::Process {
public:
    enum { StepCheckInternet = 0, StepConnect = 1, StepWait = 3, StepReport = 4 };
    // Errors of the flow besides those the connect step passes on.
    enum {
        ErrorNoInternet = 1,
        ErrorNotSignedIn = 3,
        ErrorAccountSignin = 2,
        ErrorAccountSigninNoRetry = 64
    };

    cOGSNetworkStartProcess(bool noWaitBox, bool noErrorBox, Qo::Delegate<void(bool)> done, bool force);
    ~cOGSNetworkStartProcess() override;

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override { return OnStop(dt); }

    // The error box for the flow's error (kind, whether Retry is offered for every error, the
    // Retry delegate); it shows itself.
    PlatformLib::PPtr<cGUIMsgBoxProcess> CreateErrorPopup(int kind, bool forceRetry,
                                                          Qo::Delegate<void(cGUIMsgBoxProcess*)> retry);
    void PopWaitMsgBox();
    void CloseWaitMsgBox(bool immediately);
    void PopErrorMsg();
    void OnRetry(cGUIMsgBoxProcess* box);

    int GetStep() const { return m_Step; }
    int GetConnectionError() const { return m_ConnectionError; }
    void SetConnectionError(int code) { m_ConnectionError = code; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }
    cOGSNetworkStartInternalProcess* GetConnectStep() const { return m_ConnectStep.Get(); }

    static PlatformLib::PPtr<cOGSNetworkStartInternalProcess> m_GlobalNetworkStartInstance;

private:
    void ReleaseConnectStep();

    int m_Step = StepCheckInternet;
    bool m_Retried = false;
    bool m_Force;
    bool m_NoWaitBox;
    bool m_ShowErrorBoxes;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_ErrorBox;
    PlatformLib::PPtr<cOGSNetworkStartInternalProcess> m_ConnectStep;
    Qo::Delegate<void(bool)> m_Done;
    int m_ConnectionError = 0;
    bool m_Reported = false;
};
