/*
 * Decides from credited receipts what the account may have, and gives the purchase flows their
 * common steps. The entitlement functions read the receipts from iOSAppStoreHandler and the
 * bundles from gPTSHandler; cBundleCreditWatch runs ApplyBundleCredits whenever either side
 * changes. A flow moves by m_Step: a helper such as SignedInOrGoOnline or AskDownloadSize starts a
 * child, sets the step and waits, and its partner, SignInFailed or DownloadSizeAccepted, reads the
 * result when the flow works again. Each partner drops the child's reference, so it can be asked
 * once per child.
 */
#include "Catalogue/StoreFlowProcess.h"

#include "App/TableInfoHolder.h"
#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/PTSHandler.h"
#include "Events/SessionEvents.h"
#include "Network/Net.h"
#include "Process/OrskGameServer/OGSNetworkStartProcess.h"
#include "Process/OrskGameServer/ORSKGameServer.h"

namespace {

cStoreSignIn* gSignIn = nullptr;

} // namespace

bool cStoreSignIn::IsInternet() {
    return net.IsInternet();
}

bool cStoreSignIn::IsSignedIn() {
    return gORSKGameServer.IsSignedIn();
}

PlatformLib::RCOReference<PlatformLib::Process> cStoreSignIn::StartGoOnline(bool noWaitBox, bool noErrorBox) {
    return PlatformLib::RCOReference<PlatformLib::Process>(
        new cOGSNetworkStartProcess(noWaitBox, noErrorBox, Qo::Delegate<void(bool)>(), false));
}

// Only the program's own go-online flow can build this box; for null or another kind of process
// the reference comes back empty, so the caller must test it.
PlatformLib::RCOReference<cGUIMsgBoxProcess> cStoreSignIn::CreateErrorPopup(PlatformLib::Process* goOnline) {
    auto* flow = dynamic_cast<cOGSNetworkStartProcess*>(goOnline);
    if (!flow)
        return PlatformLib::RCOReference<cGUIMsgBoxProcess>();
    PlatformLib::PPtr<cGUIMsgBoxProcess> box = flow->CreateErrorPopup(1, true, cGUIMsgBoxProcess::Callback());
    return PlatformLib::RCOReference<cGUIMsgBoxProcess>(box.Get());
}

cStoreSignIn& cStoreSignIn::Get() {
    static cStoreSignIn program;
    return gSignIn ? *gSignIn : program;
}

// Only the pointer is kept, so the object must outlive its use here or be taken out with null
// first.
void cStoreSignIn::Set(cStoreSignIn* signIn) {
    gSignIn = signIn;
}

namespace Store {

bool IsProductCredited(const Qo::PureString& sku) {
    // An empty id means there is no product to look for, as when TableProductID found no offer, so
    // it must not match a receipt.
    if (!sku.getLength())
        return false;
    const Qo::DynamicArray<sEntitlement>& credits = iOSAppStoreHandler::Get().GetEntitlements();
    for (int i = 0; i < credits.count; ++i)
        if (credits[i].product == sku)
            return true;
    return false;
}

int CreditedBundleSKU(const cBundleDefinition& bundle) {
    for (int i = 0; i < bundle.m_SKUs.count; ++i)
        if (IsProductCredited(bundle.m_SKUs[i]))
            return i;
    return -1;
}

Qo::String TableProductID(const cTableInfoBase& table) {
    const CatalogueSeams::OfferID* offer = table.GetOfferID(CatalogueSeams::kOfferKindProduct);
    return offer ? offer->id : Qo::String();
}

// The table's own grounds are tried before the bundles. A bundle counts only when one of its
// products is credited, and then the table must be in its list by contextId.
bool IsTableEntitled(const cTableInfoBase& table) {
    if (table.IsFreeTable() || IsProductCredited(TableProductID(table)))
        return true;
    for (int b = 0; b < gPTSHandler.m_Bundles.count; ++b) {
        const cBundleDefinition* bundle = gPTSHandler.m_Bundles[b].get();
        if (!bundle || CreditedBundleSKU(*bundle) < 0)
            continue;
        for (int t = 0; t < bundle->m_Tables.count; ++t)
            if (bundle->m_Tables[t] == table.contextId)
                return true;
    }
    return false;
}

void ApplyBundleCredits() {
    for (int b = 0; b < gPTSHandler.m_Bundles.count; ++b) {
        cBundleDefinition* bundle = gPTSHandler.m_Bundles[b].get();
        // Bundles already marked are passed over, so OnPurchased is not called on them at each new
        // credit or load.
        if (!bundle || bundle->m_Purchased)
            continue;
        const int index = CreditedBundleSKU(*bundle);
        if (index < 0)
            continue;
        // One bit for each table by its place in the list: three tables give binary 111, which is
        // 7. The remainder keeps the shift below 64, since a wider one is undefined; table 64
        // falls on bit 0, which is set already.
        unsigned long long mask = 0;
        for (int t = 0; t < bundle->m_Tables.count; ++t)
            mask |= 1ull << (t % 64);
        bundle->OnPurchased(short(index), mask);
    }
}

// Codes without a case of their own, kFlowUnexpected and kFlowPriceUnknown among them, get the
// general text. Only a cancel gives null, which keeps ShowErrorBoxIfDue silent.
const char* FlowErrorKey(int code) {
    switch (code) {
    case -13:
    case -11:
        return "DOWNLOAD_CORRUPT";
    case -12:
    case -10:
        return "DOWNLOAD_UNKNOWN_ERROR";
    case kFlowSignInFailed:
    case kFlowSignInGivenUp:
        return "OGS_SIGNIN_ERROR";
    case kFlowNoInternet:
        return "GO_ONLINE";
    case kFlowStoreUnavailable:
        return "STORE_UNAVAILABLE";
    case kFlowCancelled:
        return nullptr;
    default:
        return "PURCHASE_UNEXPECTED_ERROR";
    }
}

} // namespace Store

cBundleCreditWatch::cBundleCreditWatch() {
    m_Loaded.Register(gPTSHandler.m_Loaded,
                      Qo::Delegate<void(const Qo::PureString&, Qo::FileSystem&)>::create<
                          cBundleCreditWatch, &cBundleCreditWatch::OnCatalogueLoaded>(*this));
    iOSAppStoreHandler::Get().SetCreditListener(&Store::ApplyBundleCredits);
    // The catalogue and the receipts may both be there before the watch is made, and neither event
    // would come again for them, so the marks are set once here.
    Store::ApplyBundleCredits();
}

cBundleCreditWatch::~cBundleCreditWatch() {
    iOSAppStoreHandler::Get().SetCreditListener(nullptr);
}

void cBundleCreditWatch::OnCatalogueLoaded(const Qo::PureString&, Qo::FileSystem&) {
    Store::ApplyBundleCredits();
}

cStoreFlowProcess::cStoreFlowProcess(const char* name) : PlatformLib::Process(Qo::PureString(name), true) {}

void cStoreFlowProcess::PopWaitMsgBox() {
    // A flow has at most one wait box, so a repeated call keeps the one on show.
    if (m_WaitBox.Get())
        return;
    m_WaitBox = new cGUIWaitMsgBoxProcess(Qo::PureString("PLEASEWAIT"), 1.0f, 0, 100, 0);
    m_WaitBox->SetCancelable(
        Qo::PureString("MBCANCEL"),
        cGUIWaitMsgBoxProcess::Callback::create<cStoreFlowProcess, &cStoreFlowProcess::OnWaitMsgBoxCancel>(
            *this));
}

void cStoreFlowProcess::CloseWaitMsgBox(bool immediately) {
    if (m_WaitBox.Get())
        m_WaitBox->Invalidate(immediately);
    // The reference goes even when the box is not closed immediately, so the next PopWaitMsgBox
    // makes a new box.
    m_WaitBox = nullptr;
}

void cStoreFlowProcess::OnWaitMsgBoxCancel(cGUIWaitMsgBoxProcess* box) {
    // An error set earlier is the real cause and is kept. The box must be compared before
    // m_WaitBox is cleared below, or each cancel would look like one from a foreign box.
    if (!HasError())
        SetError(box && box == m_WaitBox.Get() ? Store::kFlowCancelled : Store::kFlowUnexpected);
    // The box closes itself; the flow must not close it twice.
    if (box == m_WaitBox.Get())
        m_WaitBox = nullptr;
    CancelPurchaseChild();
    Cancel();
}

void cStoreFlowProcess::WaitFor(PlatformLib::RCOReference<PlatformLib::Process> child, bool cancelEndsFlow) {
    using PlatformLib::eSubProcessFinishTask;
    // Only the task for a cancelled child depends on cancelEndsFlow. With false the flow goes on
    // working and must look at the child's result itself, as it does for the size question.
    WaitForProcess(child, eSubProcessFinishTask::TaskWork, eSubProcessFinishTask::TaskWork,
                   cancelEndsFlow ? eSubProcessFinishTask::TaskCancel : eSubProcessFinishTask::TaskWork,
                   PlatformLib::eProcessState::Finished);
}

void cStoreFlowProcess::ShowErrorBoxIfDue() {
    // A cancelled flow stays silent even with an error set, and m_ShowErrorBox is off when another
    // box has told the player already.
    if (!HasError() || IsCancelled() || !m_ShowErrorBox)
        return;
    const char* key = Store::FlowErrorKey(GetErrorCode());
    if (!key)
        return;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(Qo::PureString(key), 2, 1, 0));
    box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
}

bool cStoreFlowProcess::BeginStop() {
    if (m_StopDone)
        return false;
    // Set before the clean-up, so a stop that is reached again from within it returns false and
    // does nothing twice.
    m_StopDone = true;
    CloseWaitMsgBox(true);
    CancelPurchaseChild();
    if (m_ConfirmBox.Get())
        m_ConfirmBox->Invalidate(true);
    m_ConfirmBox = nullptr;
    return true;
}

bool cStoreFlowProcess::SignedInOrGoOnline(bool noErrorBox) {
    if (cStoreSignIn::Get().IsSignedIn())
        return true;
    // The first argument suppresses the go-online flow's own wait box.
    m_SignInProcess = cStoreSignIn::Get().StartGoOnline(true, noErrorBox);
    m_Step = 1;
    WaitFor(m_SignInProcess, true);
    return false;
}

bool cStoreFlowProcess::SignInFailed() {
    if (!m_SignInProcess.Get()) {
        SetError(Store::kFlowUnexpected);
        return true;
    }
    // The result is read before the reference is dropped, since the process may not outlive it.
    const bool failed = m_SignInProcess->HasError();
    m_SignInProcess = nullptr;
    if (failed) {
        // The sign-in flow showed its own message.
        m_ShowErrorBox = false;
        SetError(Store::kFlowSignInFailed);
    }
    return failed;
}

void cStoreFlowProcess::AskDownloadSize(int answerStep) {
    enum { kYes = 0, kNo = 1 };
    m_ConfirmBox = new cGUIMsgBoxProcess(Qo::PureString("DOWNLOAD_SIZE_WARNING"), 0, 1, 0);
    m_ConfirmBox->AddFunction(Qo::PureString("GUI_YES"), kYes, cGUIMsgBoxProcess::Callback());
    m_ConfirmBox->AddFunction(Qo::PureString("GUI_NO"), kNo, cGUIMsgBoxProcess::Callback());
    // Cleared when the question is put, not when it is answered, so a flow that tests this flag
    // will not ask again.
    m_AskBeforeDownload = false;
    m_Step = answerStep;
    WaitFor(PlatformLib::RCOReference<PlatformLib::Process>(m_ConfirmBox.Get()), false);
}

bool cStoreFlowProcess::DownloadSizeAccepted(int skipSource) {
    if (!m_ConfirmBox.Get()) {
        SetError(Store::kFlowUnexpected);
        return false;
    }
    const int answer = m_ConfirmBox->GetCloseEvent();
    m_ConfirmBox = nullptr;
    // Only button 0, yes, goes on. Any other close event counts as a refusal, which raises the
    // skipped event and sets no error, so no error box follows from it.
    if (answer == 0)
        return true;
    cVudavivTableDownloadSkippedEvent(skipSource).Trigger();
    return false;
}
