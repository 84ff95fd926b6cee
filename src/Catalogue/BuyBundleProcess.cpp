/*
 * Runs a bundle purchase as a step machine: OnStart turns away what cannot begin, OnWork moves
 * m_Step through sign-in, ownership check, table mask, price, payment and downloads, and OnStop
 * reports the outcome. Before a WaitFor here, m_Step is set to the step that will examine the
 * child's result. m_TableIndex lives across ticks so that the download walk resumes where it
 * paused.
 */
#include "Catalogue/BuyBundleProcess.h"

#include "App/TableInfoHolder.h"
#include "Events/SessionEvents.h"
#include "Events/StoreEvents.h"

using PlatformLib::RCOReference;

cMobileBuyBundleProcess::cMobileBuyBundleProcess(Qo::SharedPointer<cBundleDefinition> const& bundle)
    : cStoreFlowProcess("cMobileBuyBundleProcess"), m_Bundle(bundle) {}

// More than a query: a credited SKU found for an unmarked bundle is recorded through OnPurchased
// with the bits of all its tables. A negative result means no credit.
bool cMobileBuyBundleProcess::BoughtBefore() {
    if (m_Bundle->m_Purchased)
        return true;
    const int credited = Store::CreditedBundleSKU(*m_Bundle);
    if (credited < 0)
        return false;
    uint64_t all = 0;
    // Bit i stands for table i, so three tables give binary 111, which is 7. The modulo keeps the
    // shift within the 64 bits.
    for (int i = 0; i < m_Bundle->m_Tables.count; ++i)
        all |= 1ull << (i % 64);
    m_Bundle->OnPurchased(short(credited), all);
    return true;
}

bool cMobileBuyBundleProcess::OnStart(double) {
    if (m_Bundle.get())
        cPurchaseBundleStartEvent(m_Bundle->m_Name).Trigger();
    if (!cStoreSignIn::Get().IsInternet() || !m_Bundle.get()) {
        // A null bundle reports kFlowUnexpected even when the connection is missing as well.
        SetError(m_Bundle.get() ? Store::kFlowNoInternet : Store::kFlowUnexpected);
        Stop();
        return false;
    }
    // A bundle already owned needs no payment, so the store's permission matters only when
    // BoughtBefore is false.
    if (!BoughtBefore() && !iOSAppStoreHandler::Get().canMakePurchases()) {
        SetError(Store::kFlowStoreUnavailable);
        Stop();
        return false;
    }
    PopWaitMsgBox();
    return true;
}

void cMobileBuyBundleProcess::CancelPurchaseChild() {
    if (m_PurchaseProcess.Get() && m_PurchaseProcess->GetState() != PlatformLib::eProcessState::Finished)
        m_PurchaseProcess->Cancel();
}

void cMobileBuyBundleProcess::PopDownloadConfirm() {
    AskDownloadSize(10);
}

// True means the walk is over, with or without an error; false means a download was started. The
// index stays on that table until step 11 advances it: with the second of three tables installed,
// the walk downloads index 0, skips 1, downloads 2 and ends at 3.
bool cMobileBuyBundleProcess::WalkDownloads() {
    const Qo::DynamicArray<int32_t>& tables = m_Bundle->m_PurchasedTables;
    for (; m_TableIndex < tables.count; ++m_TableIndex) {
        Qo::SharedPointer<cTableInfoBase> entry =
            gTableInfoHolder.FindTableInfoPtrByContextID(tables[m_TableIndex]);
        if (!entry.get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        if (entry->IsStartable() || entry->type < cTableInfoBase::kObtainable)
            continue;
        cVudavivDownloadTableProcess::sParams params;
        params.contextID = entry->contextId;
        params.showTableName = true;
        params.flag5 = false;
        m_DownloadProcess = cVudavivDownloadTableProcess::Create(params);
        m_Step = 11;
        WaitFor(RCOReference<PlatformLib::Process>(m_DownloadProcess.Get()), false);
        return false;
    }
    return true;
}

bool cMobileBuyBundleProcess::OnWork(double) {
    if (IsCancelled()) {
        Cancel();
        return false;
    }
    // Steps 1, 7, 8 and 11 look at the child they waited for, whose error came over.
    if (HasError() && m_Step != 1 && m_Step != 7 && m_Step != 8 && m_Step != 11)
        return true;
    switch (m_Step) {
    case 0:
        if (SignedInOrGoOnline(false))
            m_Step = 2;
        return false;
    case 1:
        if (SignInFailed())
            return true;
        m_Step = 2;
        return false;
    case 2:
        if (!m_Bundle.get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        m_TableIndex = 0;
        m_Step = BoughtBefore() ? 9 : 4;
        return false;
    case 4:
        for (int i = 0; i < m_Bundle->m_Tables.count; ++i) {
            // All tables must be known before a payment can start, so an unknown one ends the flow
            // without a charge.
            if (!gTableInfoHolder.FindTableInfoPtrByContextID(m_Bundle->m_Tables[i]).get()) {
                SetError(Store::kFlowUnexpected);
                return true;
            }
            m_TableMask |= 1ull << (i % 64);
        }
        m_Step = 6;
        return false;
    case 6: {
        const Qo::String sku = m_Bundle->GetDiscountSKU(m_DiscountStep);
        if (!sku.getLength()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        m_Step = 7;
        // A known price needs no child, and step 7 simply follows on the next tick.
        if (Store::IsPriceKnown(sku))
            return false;
        m_PriceQuery = Store::StartPriceQuery(sku);
        WaitFor(m_PriceQuery, true);
        return false;
    }
    case 7: {
        // A failed price query does not stop the purchase. Its error, if kept, would end the flow
        // at step 9 even after a successful payment.
        ClearError();
        m_PriceQuery = nullptr;
        const Qo::String sku = m_Bundle->GetDiscountSKU(m_DiscountStep);
        if (!sku.getLength()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        m_Bought = true;
        m_PurchaseProcess = new cMobileBuyNonConsumableSKUProcess(sku, false);
        m_Step = 8;
        WaitFor(RCOReference<PlatformLib::Process>(m_PurchaseProcess.Get()), true);
        return false;
    }
    case 8: {
        if (!m_PurchaseProcess.Get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        if (m_PurchaseProcess->HasError())
            return true;
        // Recorded before the purchased SKU is read back and before step 9 walks
        // m_PurchasedTables.
        m_Bundle->OnPurchased(m_DiscountStep, m_TableMask);
        const Qo::String purchased = m_Bundle->GetPurchasedSKU();
        cVudavivBuyBundleFromStoreEvent(m_Bundle->m_Name, purchased).Trigger();
        m_PurchaseProcess = nullptr;
        m_TableIndex = 0;
        m_Step = 9;
        return false;
    }
    case 9:
        CloseWaitMsgBox(true);
        // An accepted size question leads from step 10 back here, and the walk begins once
        // m_AskBeforeDownload is false.
        if (m_AskBeforeDownload) {
            PopDownloadConfirm();
            return false;
        }
        return WalkDownloads();
    case 10:
        // A refusal ends the flow, but the purchase recorded earlier is not undone.
        if (!DownloadSizeAccepted(1))
            return true;
        m_Step = 9;
        return false;
    case 11:
        if (!m_DownloadProcess.Get()) {
            SetError(Store::kFlowUnexpected);
            return true;
        }
        // A download that found no connection at its start is cancelled without an error.
        if ((HasError() || m_DownloadProcess->IsCancelled()) && !cStoreSignIn::Get().IsInternet()) {
            // Without a connection the rest would fail too; the download told the player.
            m_DownloadProcess = nullptr;
            m_ShowErrorBox = false;
            // A cancelled download may carry no error; -1 makes OnStop report a failure instead of
            // a finished purchase.
            if (!HasError())
                SetError(-1);
            return true;
        }
        m_DownloadProcess = nullptr;
        // Any other failure is dropped and the walk moves on, so one failed table does not hold
        // back the rest.
        ClearError();
        ++m_TableIndex;
        m_Step = 9;
        return false;
    default:
        SetError(Store::kFlowUnexpected);
        return true;
    }
}

bool cMobileBuyBundleProcess::OnStop(double) {
    if (!BeginStop())
        return true;
    const Qo::PureString name = m_Bundle.get() ? Qo::PureString(m_Bundle->m_Name) : Qo::PureString();
    // Cancellation is tested first, so a cancelled flow that also has an error is reported as
    // cancelled.
    if (IsCancelled())
        cPurchaseBundleFailedEvent(name, GetErrorCode(), m_Step, true).Trigger();
    else if (HasError())
        cPurchaseBundleFailedEvent(name, GetErrorCode(), m_Step, false).Trigger();
    else
        cPurchaseBundleFinishedEvent(name, m_Bought).Trigger();
    ShowErrorBoxIfDue();
    return true;
}
