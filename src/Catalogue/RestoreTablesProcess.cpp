/*
 * Downloads the tables that the account is entitled to but that cannot be started yet, one at a
 * time. OnWork is a state machine on m_Step: 0 to 2 check the connection and sign in, 3 fetches
 * the receipts once, 4 lets Walk pick a table, 7 and 8 settle the size question and start the
 * download, and 9 takes its result and goes back to 0. The round repeats until Walk finds no
 * further table, unless an error, a cancel or a refused size ends it sooner. OnStop then reports
 * the outcome.
 */
#include "Catalogue/RestoreTablesProcess.h"

#include "App/TableInfoHolder.h"
#include "Catalogue/CatalogueLog.h"
#include "Events/SessionEvents.h"

using PlatformLib::RCOReference;

namespace {

enum { kRetry = 0 };

} // namespace

cMobileRestoreTablesProcess::cMobileRestoreTablesProcess()
    : cStoreFlowProcess("cMobileRestoreTablesProcess") {}

bool cMobileRestoreTablesProcess::OnStart(double) {
    // Triggered before the connection check, so that a run stopped right here has its start event
    // too.
    cVudavivRestoreTransactionsStartEvent().Trigger();
    if (!cStoreSignIn::Get().IsInternet()) {
        SetError(Store::kFlowNoInternet);
        Stop();
        return false;
    }
    PopWaitMsgBox();
    return true;
}

void cMobileRestoreTablesProcess::PopDownloadConfirm() {
    AskDownloadSize(8);
}

void cMobileRestoreTablesProcess::OnRequestRestoreProductsFinished(
    bool success, const Qo::DynamicArray<Store::sTransaction>*, int error) {
    m_ReceiptsPending = false;
    if (!success)
        CatalogueLogWarning(
            "store: the account's receipts could not be fetched (%n); the saved credits decide", error);
    // Runs after a failed request as well, and before step 3 can move on to Walk, whose
    // entitlement test relies on the credits.
    Store::ApplyBundleCredits();
}

bool cMobileRestoreTablesProcess::Walk() {
    // Each call starts again at the first table; m_Tried is what moves the run forward. If A
    // failed and B is still due, the next walk skips A and picks B.
    for (m_TableIndex = 0; m_TableIndex < gTableInfoHolder.GetTableInfoCount(); ++m_TableIndex) {
        Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(m_TableIndex);
        if (!entry.get() || entry->IsStartable() || entry->type <= cTableInfoBase::kComingSoon)
            continue;
        bool tried = false;
        for (int i = 0; i < m_Tried.count && !tried; ++i)
            tried = m_Tried[i] == entry->contextId;
        // A paid table without a credited receipt is not the account's.
        if (tried || !Store::IsTableEntitled(*entry))
            continue;
        m_ContextID = entry->contextId;
        // Noted before the download starts, so a table that fails or is cancelled is not picked
        // again in this run, which would otherwise never end.
        m_Tried.add(m_ContextID);
        m_Step = 7;
        return false;
    }
    if (!HasError() && !IsCancelled()) {
        RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(Qo::PureString("DOWNLOAD_RESTORE_NOTABLE"), 0, 1, 0));
        box->AddFunction(Qo::PureString("CONTINUE"), 0, cGUIMsgBoxProcess::Callback());
    }
    return true;
}

bool cMobileRestoreTablesProcess::OnWork(double) {
    if (IsCancelled()) {
        Cancel();
        return false;
    }
    // Steps 1, 2 and 9 look at the child they waited for, whose error came over.
    if (HasError() && m_Step != 1 && m_Step != 2 && m_Step != 9)
        return true;
    switch (m_Step) {
    case 0:
        if (!cStoreSignIn::Get().IsInternet()) {
            m_ShowErrorBox = true;
            SetError(Store::kFlowNoInternet);
            return true;
        }
        if (cStoreSignIn::Get().IsSignedIn()) {
            m_Step = 3;
            return false;
        }
        PopWaitMsgBox();
        // The restore shows its own wait box and the error box with the retry.
        m_SignInProcess = cStoreSignIn::Get().StartGoOnline(true, true);
        m_Step = 1;
        WaitFor(m_SignInProcess, true);
        return false;
    case 1:
        if (!m_SignInProcess.Get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        if (m_SignInProcess->HasError()) {
            // A failed sign-in is not yet the end, as the player may retry. The error is cleared
            // so that it does not end the run, and the popup is made before the sign-in process it
            // describes is released.
            ClearError();
            m_ErrorPopup = cStoreSignIn::Get().CreateErrorPopup(m_SignInProcess.Get());
            m_SignInProcess = nullptr;
            m_Step = 2;
            if (m_ErrorPopup.Get())
                WaitFor(RCOReference<PlatformLib::Process>(m_ErrorPopup.Get()), false);
            return false;
        }
        m_SignInProcess = nullptr;
        m_Step = 3;
        return false;
    case 2: {
        ClearError();
        if (!m_ErrorPopup.Get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        const int answer = m_ErrorPopup->GetCloseEvent();
        m_ErrorPopup = nullptr;
        if (answer == kRetry) {
            m_Step = 0;
            return false;
        }
        // The player has just answered an error box about this failure, so the flag for another
        // one is cleared.
        m_ShowErrorBox = false;
        SetError(Store::kFlowSignInGivenUp);
        return true;
    }
    case 3: {
        // The account's receipts first, so that what it bought elsewhere counts.
        if (m_ReceiptsPending)
            return false;
        if (!m_ReceiptsAsked) {
            iOSAppStoreHandler& handler = iOSAppStoreHandler::Get();
            if (handler.IsBusy())
                return false;
            // Both flags are set before the request: if the handler answers at once, the
            // callback's clearing of m_ReceiptsPending is not overwritten. m_ReceiptsAsked keeps
            // later rounds from asking again.
            m_ReceiptsAsked = true;
            m_ReceiptsPending = true;
            handler.restorePurchasedProducts(this);
            return false;
        }
        m_Step = 4;
        return false;
    }
    case 4:
        return Walk();
    case 7: {
        CloseWaitMsgBox(true);
        if (m_AskBeforeDownload) {
            PopDownloadConfirm();
            return false;
        }
        cVudavivDownloadTableProcess::sParams params;
        params.contextID = m_ContextID;
        params.showTableName = true;
        params.flag5 = false;
        m_DownloadProcess = cVudavivDownloadTableProcess::Create(params);
        m_Step = 9;
        WaitFor(RCOReference<PlatformLib::Process>(m_DownloadProcess.Get()), false);
        return false;
    }
    case 8:
        if (!DownloadSizeAccepted(2))
            return true;
        // Step 7 asks again unless m_AskBeforeDownload is off by then.
        m_Step = 7;
        return false;
    case 9:
        if (!m_DownloadProcess.Get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        // A failed or cancelled download costs only its own table: the error is cleared,
        // m_Restored is not raised and the run goes on.
        if (HasError() || m_DownloadProcess->IsCancelled())
            ClearError();
        else
            ++m_Restored;
        m_DownloadProcess = nullptr;
        // Back to the start, not to Walk, so the connection and sign-in are checked again before
        // each further table.
        m_Step = 0;
        return false;
    default:
        SetError(Store::kFlowUnexpected);
        return true;
    }
}

bool cMobileRestoreTablesProcess::OnStop(double) {
    if (!BeginStop())
        return true;
    // The handler was given this process as its listener in step 3, so a request still open must
    // be dropped before the process ends.
    if (m_ReceiptsPending)
        iOSAppStoreHandler::Get().cleanRestoreProcess();
    m_ReceiptsPending = false;
    if (m_ErrorPopup.Get())
        m_ErrorPopup->Invalidate(true);
    m_ErrorPopup = nullptr;
    // Cancel is tested before the error, so a cancelled run that also holds an error is reported
    // as cancelled. Both failure events carry m_Step, the step the run ended in.
    if (IsCancelled())
        cVudavivRestoreTransactionsFailedEvent(m_Restored, GetErrorCode(), m_Step, true).Trigger();
    else if (HasError())
        cVudavivRestoreTransactionsFailedEvent(m_Restored, GetErrorCode(), m_Step, false).Trigger();
    else
        cVudavivRestoreTransactionsFinishedEvent(m_Restored).Trigger();
    ShowErrorBoxIfDue();
    return true;
}
