/*
 * Brings the player online for a feature that needs it, and tells the caller whether that worked.
 * Each flow checks the internet, then joins or creates the one shared connect step, polls it to
 * its end, retries once by itself and reports. The connect step starts a sign-in, or watches one
 * already under way, and turns the connection's final state into an error code. Flows hold the
 * step by count, so it must be released once for each hold. The wait box, the error box and the
 * last error kept in gORSKGameServer all follow from the flow's error code.
 */
#include "Process/OrskGameServer/OGSNetworkStartProcess.h"

#include "App/StringTable.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Network/Net.h"
#include "PlatformLib/GameServer.h"
#include "Process/OrskGameServer/OGSGuestIdentity.h"
#include "Process/OrskGameServer/OGSUserProcess.h"
#include "Process/OrskGameServer/ORSKGameServer.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;

// A missing connection object reads as Disconnected, so callers need no null check of their own.
PlatformLib::eGameServerConnectionState connectionState() {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    return connection.Get() ? connection->GetConnectionState() : PlatformLib::Disconnected;
}

bool inProgress(PlatformLib::eGameServerConnectionState state) {
    return state == PlatformLib::Connecting || state == PlatformLib::SigningIn;
}

// A null process counts as finished, so a pointer that was already dropped cannot keep a flow
// waiting.
bool finished(const PlatformLib::Process* process) {
    return !process || process->GetState() == eProcessState::Finished;
}

} // namespace

// ---- The connect step -----------------------------------------------------------------------

cOGSNetworkStartInternalProcess::cOGSNetworkStartInternalProcess(bool force)
    : Process(Qo::PureString("cOGSNetworkStartInternalProcess"), true), m_Force(force) {}

cOGSNetworkStartInternalProcess::~cOGSNetworkStartInternalProcess() {}

// With two flows holding the step, the first release takes the count from 2 to 1 and the sign-in
// goes on; the second takes it to 0 and cancels the step if it is still running.
void cOGSNetworkStartInternalProcess::Release() {
    if (m_Holders > 0)
        --m_Holders;
    // Only the last flow that waited for it may cancel it: another still wants its outcome.
    if (m_Holders == 0 && GetState() != eProcessState::Finished)
        Cancel();
}

// The handler's delegate points at this object, so it is unregistered on this way out as well as
// in Finish.
bool cOGSNetworkStartInternalProcess::OnCancel(double) {
    m_ErrorHandler.Unregister();
    return true;
}

// Step 0 registers for refusals, step 2 watches a sign-in already running or starts one, and step
// 3, the default case, waits for the outcome. Returning true ends the step, with its error already
// set by Finish.
bool cOGSNetworkStartInternalProcess::OnWork(double dt) {
    switch (m_Step) {
    case 0:
        ListenForErrors();
        m_Step = 2;
        return HasError();
    case 2:
        if (inProgress(connectionState())) {
            // A sign-in already under way (the connection retries a refused one by itself):
            // its first refusal or a silent server ends the wait.
            m_Waited += dt;
            if (!m_ErrorSeen && m_Waited < PlatformLib::GameServerConnection::DropAfter)
                return HasError();
            return Finish();
        }
        // Reached when no sign-in is under way. Connect resets the wait time and moves to step 3.
        Connect();
        // The outcome is read from the next tick on: a guest sign-in starts on the sign-in
        // process's own tick.
        return false;
    default: {
        m_Waited += dt;
        // Waits while the connection is working, no refusal has come and DropAfter has not passed.
        // SignedIn and Disconnected both fall through to the guest check below.
        if (inProgress(connectionState()) && !m_ErrorSeen &&
            m_Waited < PlatformLib::GameServerConnection::DropAfter)
            return false;
        // The guest sign-in asked for has not started yet (it waits for the internet).
        cQPiOSOGSUserProcess* user = cQPiOSOGSUserProcess::Peek();
        if (user && user->GetUserState() == cQPiOSOGSUserProcess::StateGuestSignin && net.IsInternet() &&
            m_Waited < PlatformLib::GameServerConnection::DropAfter)
            return false;
        return Finish();
    }
    }
}

// The error is set before the step ends, because the flows read it as soon as they see the step
// finished.
bool cOGSNetworkStartInternalProcess::Finish() {
    CheckConnectionError();
    m_ErrorHandler.Unregister();
    return true;
}

void cOGSNetworkStartInternalProcess::ListenForErrors() {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    if (connection.Get())
        m_ErrorHandler.Register(
            connection->GetSigninErrorEvent(),
            Qo::Delegate<void(int)>::create<cOGSNetworkStartInternalProcess,
                                            &cOGSNetworkStartInternalProcess::OnConnectionError>(*this));
}

// Starts a sign-in with a clean record, so the wait in step 3 is measured from here and sees just
// the refusals that come after this point.
void cOGSNetworkStartInternalProcess::Connect() {
    m_ConnectionError = 0;
    m_ErrorSeen = false;
    m_Waited = 0;
    ListenForErrors();
    if (net.IsUserOnline()) {
        Qo::String name;
        const Qo::PureUcs2 alias = net.GetUserOnlineName();
        // The name is cut on a character boundary. If a three-byte character starts at byte 255,
        // byte 256 is a continuation byte, so the cut moves back to 255 and the whole character is
        // dropped.
        name.format("%n", alias);
        // At most 256 bytes, whole characters.
        int bytes = name.getLength();
        if (bytes > 256) {
            bytes = 256;
            while (bytes > 0 && (name.getText()[bytes] & 0xC0) == 0x80)
                --bytes;
        }
        Qo::String id;
        id.format("%n", (long long)net.m_UserID.id);
        Connect(Qo::PureString(name.getText(), bytes), PlatformLib::GSAT_GameCenter, id,
                OGSGuest::SigninPassword());
    } else {
        // With no player online, the user process is told of a logout, which puts it in
        // StateGuestSignin. It connects on its own later tick, which is why step 3 also looks at
        // that state.
        cQPiOSOGSUserProcess::Get()->OnGameCenterUserEvent(Net::UserLoggedOut);
    }
    m_Step = 3;
}

void cOGSNetworkStartInternalProcess::Connect(const Qo::PureString& userName, int loginType,
                                              const Qo::PureString& authId, const Qo::PureString& secret) {
    cQPiOSOGSUserProcess::Connect(userName, loginType, authId, secret);
}

// Whatever the reason, a state other than SignedIn becomes ErrorNotSignedIn; the connection's own
// code is kept apart in m_ConnectionError.
void cOGSNetworkStartInternalProcess::CheckConnectionError() {
    if (connectionState() != PlatformLib::SignedIn)
        SetError(cOGSNetworkStartProcess::ErrorNotSignedIn);
}

// The flag is separate from the code so that a refusal ends the wait whatever its value, even 0.
void cOGSNetworkStartInternalProcess::OnConnectionError(int code) {
    m_ConnectionError = code;
    m_ErrorSeen = true;
}

// ---- The flow -------------------------------------------------------------------------------

PlatformLib::PPtr<cOGSNetworkStartInternalProcess> cOGSNetworkStartProcess::m_GlobalNetworkStartInstance;

cOGSNetworkStartProcess::cOGSNetworkStartProcess(bool noWaitBox, bool noErrorBox,
                                                 Qo::Delegate<void(bool)> done, bool force)
    : Process(Qo::PureString("cOGSNetworkStartProcess"), true), m_Force(force), m_NoWaitBox(noWaitBox),
      m_ShowErrorBoxes(!noErrorBox), m_Done(done) {}

cOGSNetworkStartProcess::~cOGSNetworkStartProcess() {}

// Clearing the pointer makes a second call do nothing, so one Hold is never matched by two
// Releases. OnStop relies on this, as it can run several times.
void cOGSNetworkStartProcess::ReleaseConnectStep() {
    if (m_ConnectStep.Get())
        m_ConnectStep->Release();
    m_ConnectStep = nullptr;
}

// Runs the steps in order, and a step that needs no waiting falls into the next within the same
// tick. The boxes are looked after first, since a pointer left to a finished box would keep
// PopWaitMsgBox from showing a new one.
bool cOGSNetworkStartProcess::OnWork(double) {
    if (m_WaitBox.Get() && m_WaitBox->IsCancelled()) {
        // The player gave up waiting: this flow only; a shared step goes on for the others.
        m_WaitBox = nullptr;
        Cancel();
        return false;
    }
    // A wait box asked to close has gone by now.
    if (m_WaitBox.Get() && finished(m_WaitBox.Get()))
        m_WaitBox = nullptr;
    if (m_ErrorBox.Get() && finished(m_ErrorBox.Get()))
        m_ErrorBox = nullptr;

    if (m_Step == StepCheckInternet) {
        if (!net.IsInternet()) {
            SetError(ErrorNoInternet);
            // The next step is set before the box opens. Closing the box then leads to the report,
            // while OnRetry can still overwrite the step.
            m_Step = StepReport;
            PopErrorMsg();
            return false;
        }
        m_Step = StepConnect;
    }
    if (m_Step == StepConnect) {
        // Drops the error of the attempt before, so that a retry that succeeds is reported as a
        // success.
        ClearError();
        // Already signed in: the flow reports in this same tick and shows no box.
        if (connectionState() == PlatformLib::SignedIn) {
            m_Step = StepReport;
        } else {
            // A running step is joined as it is; a new one is made when there is none or the last
            // has finished. The static pointer keeps a finished step until then.
            if (!m_GlobalNetworkStartInstance.Get() || finished(m_GlobalNetworkStartInstance.Get()))
                m_GlobalNetworkStartInstance = new cOGSNetworkStartInternalProcess(m_Force);
            m_ConnectStep = m_GlobalNetworkStartInstance;
            m_ConnectStep->Hold();
            m_ConnectionError = 0;
            m_Step = StepWait;
            PopWaitMsgBox();
            return false;
        }
    }
    if (m_Step == StepWait) {
        // Polled rather than waited for, so that cancelling this flow never cancels a step
        // another flow still waits for.
        if (!finished(m_ConnectStep.Get()))
            return false;
        if (m_ConnectStep.Get() && m_ConnectStep->HasError()) {
            const int code = m_ConnectStep->GetErrorCode();
            // The first failure goes back to StepConnect unseen, with the wait box still up. The
            // second is reported, and so is a first one with ErrorAccountSigninNoRetry. m_Retried
            // is not reset, so after the player presses Retry a new failure goes straight to the
            // report.
            if (!m_Retried && code != ErrorAccountSigninNoRetry) {
                m_Retried = true;
                m_Force = true;
                m_Step = StepConnect;
            } else {
                m_ConnectionError = m_ConnectStep->GetConnectionError();
                SetError(code);
                m_Step = StepReport;
                PopErrorMsg();
            }
        } else {
            // The box is left to close in its own time, and the flow waits for that before it
            // reports.
            CloseWaitMsgBox(false);
            m_Step = StepReport;
        }
        // Let go only now, after the error codes above have been read from the step. A retry takes
        // a new hold in StepConnect.
        ReleaseConnectStep();
        return false;
    }
    if (m_Step == StepReport) {
        // Set before the delegate runs, so that OnStop does not call it a second time.
        m_Reported = true;
        if (!m_Done.isNull())
            m_Done(!HasError());
        return true;
    }
    return true;
}

// Runs at the end and on cancel, and returns false until both boxes have gone, so everything above
// the last error may run more than once. The result is published after that.
bool cOGSNetworkStartProcess::OnStop(double) {
    ReleaseConnectStep();
    if (m_ErrorBox.Get() && !finished(m_ErrorBox.Get())) {
        m_ErrorBox->Invalidate(true);
        return false;
    }
    m_ErrorBox = nullptr;
    if (m_WaitBox.Get() && !finished(m_WaitBox.Get())) {
        m_WaitBox->Invalidate(true);
        return false;
    }
    m_WaitBox = nullptr;
    gORSKGameServer.SetLastErrorCode(GetErrorCode());
    if (HasError()) {
        const int code = GetErrorCode();
        // These are string keys: error 1 gives GO_ONLINE, 2 and 64 give NEED_ACCOUNT_SIGN_IN, and
        // the rest, such as 3, give OGS_SIGNIN_ERROR.
        gORSKGameServer.SetLastErrorMsg(Qo::PureString(
            code == ErrorNoInternet                                           ? "GO_ONLINE"
            : code == ErrorAccountSignin || code == ErrorAccountSigninNoRetry ? "NEED_ACCOUNT_SIGN_IN"
                                                                              : "OGS_SIGNIN_ERROR"));
    } else {
        gORSKGameServer.SetLastErrorMsg(Qo::PureString());
    }
    // A cancelled flow still tells its caller: it did not get online.
    if (!m_Reported) {
        m_Reported = true;
        if (!m_Done.isNull())
            m_Done(false);
    }
    return true;
}

// A box that is already up is kept, so the automatic retry does not open a second one.
void cOGSNetworkStartProcess::PopWaitMsgBox() {
    if (m_NoWaitBox || m_WaitBox.Get())
        return;
    m_WaitBox = new cGUIWaitMsgBoxProcess(Qo::PureString("PLEASEWAIT"), 1.0f, 10, 0, 0);
    m_WaitBox->SetCancelable(Qo::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Callback());
}

// An immediate close drops the pointer at once. Otherwise the pointer stays while the flow waits
// for the box to finish, and OnWork clears it on its next run.
void cOGSNetworkStartProcess::CloseWaitMsgBox(bool immediately) {
    if (!m_WaitBox.Get())
        return;
    m_WaitBox->Invalidate(immediately);
    if (immediately) {
        m_WaitBox = nullptr;
        return;
    }
    WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(m_WaitBox.Get()),
                   eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eProcessState::Finished);
}

// With error boxes turned off it returns before touching the wait box, which OnStop then closes.
void cOGSNetworkStartProcess::PopErrorMsg() {
    if (!m_ShowErrorBoxes)
        return;
    CloseWaitMsgBox(true);
    m_ErrorBox = CreateErrorPopup(
        2, false,
        Qo::Delegate<void(cGUIMsgBoxProcess*)>::create<cOGSNetworkStartProcess,
                                                       &cOGSNetworkStartProcess::OnRetry>(*this));
    if (m_ErrorBox.Get())
        WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(m_ErrorBox.Get()),
                       eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                       eSubProcessFinishTask::TaskNone, eProcessState::Finished);
}

// A press counts just for the box now held. The flow resumes at StepConnect instead of StepReport,
// so the delegate is not told of the failure that was retried.
void cOGSNetworkStartProcess::OnRetry(cGUIMsgBoxProcess* box) {
    if (box == m_ErrorBox.Get())
        m_Step = StepConnect;
}

// Account errors offer Retry and Cancel whatever forceRetry says; the others offer them when it is
// true and a single OK when it is not. The delegate is attached to the Retry button alone.
PlatformLib::PPtr<cGUIMsgBoxProcess>
cOGSNetworkStartProcess::CreateErrorPopup(int kind, bool forceRetry,
                                          Qo::Delegate<void(cGUIMsgBoxProcess*)> retry) {
    const int code = GetErrorCode();
    PlatformLib::PPtr<cGUIMsgBoxProcess> box;
    if (code == ErrorAccountSignin || code == ErrorAccountSigninNoRetry) {
        box = new cGUIMsgBoxProcess(Qo::PureString("NEED_ACCOUNT_SIGN_IN"), uint32_t(kind), 1, 0);
        box->AddFunction(Qo::PureString("MBRETRY"), 0, retry, 0);
        box->AddFunction(Qo::PureString("MBCANCEL"), 1, cGUIMsgBoxProcess::Callback(), 0);
        return box;
    }
    // A connection code of 0 means there is nothing to add, so the plain text is shown by its key.
    if (code == ErrorNoInternet || m_ConnectionError == 0) {
        box = new cGUIMsgBoxProcess(
            Qo::PureString(code == ErrorNoInternet ? "GO_ONLINE" : "OGS_SIGNIN_ERROR"), uint32_t(kind), 1, 0);
    } else {
        // The localised text, then the code line: the flow's error and the connection's (its
        // magnitude, taken in 64 bits so that the smallest int has one) in 16 bits each.
        const int64_t magnitude =
            m_ConnectionError < 0 ? -int64_t(m_ConnectionError) : int64_t(m_ConnectionError);
        // Flow error 3 with connection error -1005 gives 0x000303ed: 3 in the high half and 1005,
        // or 0x3ed, in the low half. A magnitude above 65535 keeps its low 16 bits.
        const uint32_t number = (uint32_t(code & 0xFFFF) << 16) | uint32_t(magnitude & 0xFFFF);
        char line[16];
        snprintf(line, sizeof(line), "\n(0x%08x)", number);
        // Without a string table the text is empty and the box shows the code line alone.
        Qo::PureUcs2 text = StringTable::sInstance
                                ? StringTable::sInstance->getData(Qo::ConstString("OGS_SIGNIN_ERROR"))
                                : Qo::PureUcs2();
        const int n = text.getLength(), extra = int(strlen(line));
        Qo::Ucs2 shown;
        unsigned short* units = shown.allocate(n + extra);
        for (int i = 0; i < n; ++i)
            units[i] = text.getUnits()[i];
        // The code line is plain ASCII, so each char widens to one UCS-2 unit.
        for (int i = 0; i < extra; ++i)
            units[n + i] = (unsigned short)line[i];
        box = new cGUIMsgBoxProcess(shown, uint32_t(kind), 1, 0);
    }
    if (forceRetry) {
        box->AddFunction(Qo::PureString("MBRETRY"), 0, retry, 0);
        box->AddFunction(Qo::PureString("MBCANCEL"), 1, cGUIMsgBoxProcess::Callback(), 0);
    } else {
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback(), 0);
    }
    return box;
}
