/*
 * Takes a table from request to installed package through nested processes.
 * cBuyTableProcess::Create decides whether a flow may start; the flow waits on the purchase of one
 * product, which waits on the system purchase, which waits for the store handler's answer. After
 * the payment the flow alternates between downloading (step 7) and the retry box (step 8) until
 * the table is installed, the player gives up or the tries run out. The message key and code of a
 * failed download arrive through an event, and the flow stores them for the box and its final
 * error.
 */
#include "Catalogue/BuyTableProcess.h"

#include "App/GameConfig.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/CatalogueLog.h"
#include "Catalogue/GetPriceOfSKUProcess.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Events/SessionEvents.h"
#include "Events/StoreEvents.h"

using PlatformLib::RCOReference;

namespace {

// Close codes of the box's buttons; step 8 compares GetCloseEvent with them.
enum { kRetry = 0, kGiveUp = 1 };

// The message key a failed download's box shows.
Qo::String DownloadBoxKey(const Qo::String& key) {
    // The key is empty when no failure event brought a text, since StartDownload clears it before
    // each try.
    if (!key.getLength())
        return Qo::String("DOWNLOAD_ERROR_GENERAL");
    if (key == Qo::PureString("NO_INTERNET"))
        return Qo::String("GO_ONLINE");
    return key;
}

} // namespace

// ---- the system purchase ----

cMobileSystemPurchaseProcess::cMobileSystemPurchaseProcess(const Qo::PureString& sku)
    : PlatformLib::Process(Qo::PureString("cMobileSystemPurchaseProcess"), true), m_SKU(sku) {}

RCOReference<cMobileSystemPurchaseProcess> cMobileSystemPurchaseProcess::Create(const Qo::PureString& sku,
                                                                                bool) {
    return RCOReference<cMobileSystemPurchaseProcess>(new ciOSSystemPurchaseProcess(sku));
}

ciOSSystemPurchaseProcess::ciOSSystemPurchaseProcess(const Qo::PureString& sku)
    : cMobileSystemPurchaseProcess(sku) {}

bool ciOSSystemPurchaseProcess::OnStart(double) {
    m_Step = 0;
    return true;
}

// m_Step is 0 while waiting for a free handler, 1 once the request is out and 2 when the answer
// has come. A busy handler just means another look on the next tick.
bool ciOSSystemPurchaseProcess::OnWork(double) {
    if (HasError())
        return true;
    if (m_Step == 0) {
        iOSAppStoreHandler& handler = iOSAppStoreHandler::Get();
        if (handler.IsBusy())
            return false;
        // Set before the call: an answer arriving during purchaseProduct moves the step to 2, and
        // a later assignment would put it back to 1 and leave the process waiting.
        m_Step = 1;
        handler.purchaseProduct(this, m_SKU);
        return HasError();
    }
    return m_Step == 2;
}

bool ciOSSystemPurchaseProcess::OnStop(double) {
    // The handler must not call a process that has gone.
    if (m_Step == 1)
        iOSAppStoreHandler::Get().cleanBuyTableProcess();
    return true;
}

void ciOSSystemPurchaseProcess::OnRequestPurchaseProductsFinished(bool success) {
    if (success)
        m_Step = 2;
    else {
        m_Step = 2;
        // The handler reports only success or not, so every unsuccessful answer becomes
        // kFlowCancelled.
        SetError(Store::kFlowCancelled);
    }
}

// ---- the purchase of one product ----

cMobileBuyNonConsumableSKUProcess::cMobileBuyNonConsumableSKUProcess(const Qo::PureString& sku,
                                                                     bool tableFlag)
    : PlatformLib::Process(Qo::PureString("cMobileBuyNonConsumableSKUProcess"), true), m_SKU(sku),
      m_TableFlag(tableFlag), m_PurchaseNumber(NewPurchaseID()) {}

// Reached from both OnWork and OnStop, so the flag lets the end event out only once. The event
// carries 0 when there is no error.
void cMobileBuyNonConsumableSKUProcess::RaiseEndEvent() {
    if (m_EndRaised)
        return;
    m_EndRaised = true;
    TriggerPurchaseEnd(m_SKU, m_PurchaseNumber, HasError() ? GetErrorCode() : 0, m_TableFlag);
}

bool cMobileBuyNonConsumableSKUProcess::OnWork(double) {
    if (m_Step == 0) {
        cPurchaseIAPStartEvent(m_SKU, m_PurchaseNumber, m_TableFlag).Trigger();
        m_SystemPurchase = cMobileSystemPurchaseProcess::Create(m_SKU, true);
        m_Step = 1;
        using PlatformLib::eSubProcessFinishTask;
        WaitForProcess(RCOReference<PlatformLib::Process>(m_SystemPurchase.Get()),
                       eSubProcessFinishTask::TaskWork, eSubProcessFinishTask::TaskWork,
                       eSubProcessFinishTask::TaskCancel, PlatformLib::eProcessState::Finished);
        return false;
    }
    if (!m_SystemPurchase.Get())
        SetError(Store::kFlowUnexpected);
    m_Finished = true;
    RaiseEndEvent();
    return true;
}

bool cMobileBuyNonConsumableSKUProcess::OnStop(double) {
    // The buying flows test only HasError on this process, so a cancelled purchase needs an error
    // or it would pass for a paid one.
    if (IsCancelled() && !HasError())
        SetError(Store::kFlowCancelled);
    // The process ended before OnWork completed. An error is ensured first, because the end event
    // would otherwise carry 0, as a success does.
    if (!m_Finished) {
        if (!HasError())
            SetError(Store::kFlowCancelled);
        RaiseEndEvent();
    }
    // Cancelled before the reference is dropped, because the system purchase detaches itself from
    // the store handler when it is cancelled.
    if (m_SystemPurchase.Get() && m_SystemPurchase->GetState() != PlatformLib::eProcessState::Finished)
        m_SystemPurchase->Cancel();
    m_SystemPurchase = nullptr;
    return true;
}

// ---- the table purchase ----

cMobileBuyTableProcess::cMobileBuyTableProcess(int contextId, bool downloadOnly)
    : cStoreFlowProcess("cMobileBuyTableProcess"), m_ContextID(contextId),
      m_Table(gTableInfoHolder.FindTableInfoPtrByContextID(contextId)), m_DownloadOnly(downloadOnly) {
    // A download-only flow enters at step 6 with no purchase process, which bypasses sign-in,
    // price and payment.
    m_Step = downloadOnly ? 6 : 0;
    m_DownloadFailed.Register(
        cVudavivDownloadTableFailedEvent::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<cMobileBuyTableProcess,
                                               &cMobileBuyTableProcess::OnDownloadFailed>(*this));
}

void cMobileBuyTableProcess::OnDownloadFailed(cObjectPtr event) {
    // The event is registered by its class, not for one process, so it is ignored while this flow
    // has no download of its own.
    if (!m_DownloadProcess.Get())
        return;
    auto* failed = static_cast<cVudavivDownloadTableFailedEvent*>(event.object);
    m_DownloadErrorKey = failed->m_ErrorText;
    m_DownloadErrorCode = failed->m_ErrorCode;
}

bool cMobileBuyTableProcess::OnStart(double) {
    // Sent before the checks, so a start that is turned away below has its start event too.
    cRestoreTableStartEvent(m_ContextID).Trigger();
    // Fetching an owned table involves no payment, so only a buying flow needs the store's
    // permission.
    if (!m_DownloadOnly && !iOSAppStoreHandler::Get().canMakePurchases()) {
        CatalogueLogWarning("store: no store to buy table %n from", m_ContextID);
        SetError(Store::kFlowStoreUnavailable);
        Stop();
        return false;
    }
    if (!cStoreSignIn::Get().IsInternet()) {
        SetError(Store::kFlowNoInternet);
        Stop();
        return false;
    }
    PopWaitMsgBox();
    return true;
}

void cMobileBuyTableProcess::CancelPurchaseChild() {
    // A finished purchase is left alone, as its result still has to be read in step 6.
    if (m_PurchaseProcess.Get() && m_PurchaseProcess->GetState() != PlatformLib::eProcessState::Finished)
        m_PurchaseProcess->Cancel();
}

void cMobileBuyTableProcess::StartDownload() {
    // The previous try's failure is wiped, so a try that fails without an event shows the general
    // message and reports -1 instead of stale details.
    m_DownloadErrorKey.clear();
    m_DownloadErrorCode = -1;
    cVudavivDownloadTableProcess::sParams params;
    params.contextID = m_ContextID;
    // Failures come back to this flow, which offers the retry.
    params.noMessageBoxes = true;
    m_DownloadProcess = cVudavivDownloadTableProcess::Create(params);
    ++m_DownloadTries;
    WaitFor(RCOReference<PlatformLib::Process>(m_DownloadProcess.Get()), false);
}

// Returns true when the flow is over, installed or given up, and false when the retry box is open
// and step 8 will read its answer.
bool cMobileBuyTableProcess::DownloadEnded() {
    if (!m_DownloadProcess.Get()) {
        SetError(Store::kFlowUnexpected);
        return true;
    }
    // Read before the reference is dropped. A cancelled download counts as failed even without an
    // error.
    const bool failed = m_DownloadProcess->HasError() || m_DownloadProcess->IsCancelled();
    m_DownloadProcess = nullptr;
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_ContextID);
    // The table's state outweighs the child's result: if it can be started, the flow succeeds and
    // the child's error is cleared.
    if (!failed || (table.get() && table->IsStartable())) {
        ClearError();
        return true;
    }
    // The table is the player's (paid now, or entitled): the payment is never asked again, the
    // credit stays for a restore, and the download can be tried again.
    ClearError();
    // The box created below tells the player, so the flow's own error box is switched off.
    m_ShowErrorBox = false;
    const Qo::String key = DownloadBoxKey(m_DownloadErrorKey);
    CatalogueLogWarning("store: table %n was not installed (%n, try %n)", m_ContextID, Qo::PureString(key),
                        m_DownloadTries);
    m_RetryBox = new cGUIMsgBoxProcess(key, 2, 1, 0);
    // The count rises with each start and the limit is 5: failures 1 to 4 offer a retry, while the
    // fifth shows a plain confirmation and ends the flow.
    if (m_DownloadTries >= kDownloadTries) {
        m_RetryBox->AddFunction(Qo::PureString("MBOK"), kGiveUp, cGUIMsgBoxProcess::Callback());
        // Dropped so that OnStop does not invalidate the box, which has to stay up after the flow
        // has ended.
        m_RetryBox = nullptr;
        SetError(m_DownloadErrorCode);
        return true;
    }
    m_RetryBox->AddFunction(Qo::PureString("RETRY"), kRetry, cGUIMsgBoxProcess::Callback());
    m_RetryBox->AddFunction(Qo::PureString("MBCANCEL"), kGiveUp, cGUIMsgBoxProcess::Callback());
    WaitFor(RCOReference<PlatformLib::Process>(m_RetryBox.Get()), false);
    m_Step = 8;
    return false;
}

bool cMobileBuyTableProcess::OnWork(double) {
    if (IsCancelled()) {
        Cancel();
        return false;
    }
    // Steps 1, 5, 7 and 8 look at the child they waited for, whose error came over.
    if (HasError() && m_Step != 1 && m_Step != 5 && m_Step != 7 && m_Step != 8)
        return true;
    switch (m_Step) {
    case 0:
        if (SignedInOrGoOnline(false))
            m_Step = 4;
        return false;
    case 1:
        if (SignInFailed())
            return true;
        m_Step = 4;
        return false;
    case 4: {
        // A missing table and a table without a product id both give an empty SKU, which ends the
        // flow before any payment.
        const Qo::String sku = m_Table.get() ? Store::TableProductID(*m_Table) : Qo::String();
        if (!sku.getLength()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        m_Step = 5;
        // With the price known there is no child to wait for, and step 5 runs on the next tick.
        if (Store::IsPriceKnown(sku))
            return false;
        m_PriceQuery = Store::StartPriceQuery(sku);
        WaitFor(m_PriceQuery, true);
        return false;
    }
    case 5: {
        // A purchase goes on without its price.
        ClearError();
        m_PriceQuery = nullptr;
        const Qo::String sku = m_Table.get() ? Store::TableProductID(*m_Table) : Qo::String();
        if (!sku.getLength()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        // Set as the payment starts; OnStop hands it to the finished event, where it separates a
        // purchase from a plain download.
        m_Bought = true;
        m_PurchaseProcess = new cMobileBuyNonConsumableSKUProcess(sku, true);
        m_Step = 6;
        WaitFor(RCOReference<PlatformLib::Process>(m_PurchaseProcess.Get()), true);
        return false;
    }
    case 6:
        CloseWaitMsgBox(true);
        // In a download-only flow there is no purchase process, so both tests are passed over, no
        // store event is sent and the download starts directly.
        if (m_PurchaseProcess.Get() && m_PurchaseProcess->HasError())
            return true;
        if (m_PurchaseProcess.Get())
            cVudavivBuyTableFromStoreEvent(m_ContextID).Trigger();
        m_PurchaseProcess = nullptr;
        m_Step = 7;
        StartDownload();
        return false;
    case 7:
        return DownloadEnded();
    case 8: {
        // A box that no longer exists counts as giving up.
        const int answer = m_RetryBox.Get() ? m_RetryBox->GetCloseEvent() : kGiveUp;
        m_RetryBox = nullptr;
        ClearError();
        if (answer != kRetry) {
            // The flow ends with the code of the failed download, not with one for the answer
            // given.
            SetError(m_DownloadErrorCode);
            return true;
        }
        // Back to step 7 only: a retry fetches again without passing the payment steps.
        m_Step = 7;
        StartDownload();
        return false;
    }
    default:
        SetError(Store::kFlowUnexpected);
        return true;
    }
}

bool cMobileBuyTableProcess::OnStop(double) {
    if (!BeginStop())
        return true;
    // A flow stopped while the player is still being asked takes its retry box down, since nothing
    // would read the answer.
    if (m_RetryBox.Get())
        m_RetryBox->Invalidate(true);
    m_RetryBox = nullptr;
    // Purchases and plain downloads share these restore events. Cancellation takes precedence over
    // an error.
    if (IsCancelled())
        cRestoreTableFailedEvent(m_ContextID, GetErrorCode(), m_Step, true).Trigger();
    else if (HasError())
        cRestoreTableFailedEvent(m_ContextID, GetErrorCode(), m_Step, false).Trigger();
    else
        cRestoreTableFinishedEvent(m_ContextID, m_Bought).Trigger();
    ShowErrorBoxIfDue();
    return true;
}

RCOReference<cMobileBuyTableProcess> cBuyTableProcess::Create(int contextId, bool downloadOnly, bool,
                                                              bool checkVersion) {
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // A base table gives way to its active skin, if it has one, so the checks below and the new
    // flow all work on the skin.
    if (table.get() && table->IsBaseTable()) {
        Qo::SharedPointer<cTableInfoBase> skin = table->GetActiveSkin();
        if (skin.get())
            table = skin;
    }
    if (!table.get())
        return RCOReference<cMobileBuyTableProcess>();
    // A required version equal to the app's passes; only a higher one shows the box and returns
    // null.
    if (checkVersion && table->GetRequiredAppVersion() > cGameConfig::kAppVersion) {
        RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(Qo::PureString("PATCH_REQUIRED"), 0, 1, 0));
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
        return RCOReference<cMobileBuyTableProcess>();
    }
    // A non-empty key does two jobs: it blocks the table and is the message shown.
    if (table->preview && table->preview->DownloadDisabledKey.getLength()) {
        RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(table->preview->DownloadDisabledKey, 0, 1, 0));
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
        return RCOReference<cMobileBuyTableProcess>();
    }
    // Fetching without a payment is for what the account owns; anything else is bought.
    if (downloadOnly && !Store::IsTableEntitled(*table))
        downloadOnly = false;
    // The id comes from the resolved table, as it may differ from the argument after the change to
    // a skin.
    return RCOReference<cMobileBuyTableProcess>(new cMobileBuyTableProcess(table->contextId, downloadOnly));
}

namespace Store {

bool IsPriceKnown(const Qo::PureString& sku) {
    // Read without adding: the list would start a query of its own for a SKU it lacks.
    const Qo::DynamicArray<sStoreSKUInfo>& records = cStoreSKUInfoHandler::Get().GetRecords();
    // The first record with this SKU decides. Being listed is not enough: without kFromQuery the
    // price counts as unknown and the caller starts a query.
    for (int i = 0; i < records.count; ++i)
        if (records[i].sku == sku)
            return (records[i].flags & sStoreSKUInfo::kFromQuery) != 0;
    return false;
}

// Returned as a plain Process, the type in which both buying flows keep the query and wait for it.
RCOReference<PlatformLib::Process> StartPriceQuery(const Qo::PureString& sku) {
    return RCOReference<PlatformLib::Process>(cQPGetPriceOfSKUProcess::Create(sku).Get());
}

} // namespace Store
