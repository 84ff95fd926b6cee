#pragma once

// What the store flows (table purchase, restore, bundle purchase) share: a self-registering
// process with a step, a cancelable "PLEASEWAIT" wait box, children it waits for, one final
// event and at most one error box; the sign-in it reaches through a narrow seam (the program's
// game-server facade and go-online flow, a test's script); and the entitlement check, which
// decides from the credited receipts whether a table may be fetched without a payment.

#include "Catalogue/BundleDefinition.h"
#include "Catalogue/StoreCodes.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/Process.h"

#include "Qo/SharedPointer.h"
#include "Qo/String.h"

class cTableInfoBase;
namespace Qo {
class FileSystem;
}

// The connection and the sign-in as the store flows see them.
class cStoreSignIn {
public:
    virtual ~cStoreSignIn() = default;
    virtual bool IsInternet();
    virtual bool IsSignedIn();
    // The go-online flow, running; it ends with an error when the sign-in failed.
    virtual PlatformLib::RCOReference<PlatformLib::Process> StartGoOnline(bool noWaitBox, bool noErrorBox);
    // The failed flow's error box offering a retry as button 0; it shows itself.
    virtual PlatformLib::RCOReference<cGUIMsgBoxProcess> CreateErrorPopup(PlatformLib::Process* goOnline);

    static cStoreSignIn& Get();
    // Tests put their script in; null goes back to the program's.
    static void Set(cStoreSignIn* signIn);
};

namespace Store {

// A product the account holds a credited receipt for.
bool IsProductCredited(const Qo::PureString& sku);
// The index in the bundle's product list of a credited product, -1 when none.
int CreditedBundleSKU(const cBundleDefinition& bundle);
// Free ("FreeTable"), or a credited receipt of its store offer or of a bundle product whose
// tables hold it: the table may be fetched without a payment.
bool IsTableEntitled(const cTableInfoBase& table);
// The id of the table's store offer (offer type 1); empty when it has none.
Qo::String TableProductID(const cTableInfoBase& table);
// Marks every catalogue bundle with a credited product as bought with all its tables.
void ApplyBundleCredits();
// The price of the product is known (no query needed).
bool IsPriceKnown(const Qo::PureString& sku);
// A running query of the product's price; it ends with -1 when no price came.
PlatformLib::RCOReference<PlatformLib::Process> StartPriceQuery(const Qo::PureString& sku);
// The error box's text key for a flow's error; null for none (cancelled).
const char* FlowErrorKey(int code);

} // namespace Store

// Keeps the bundles' bought marks true for the run: every catalogue load makes the bundles anew,
// and a receipt may be credited at any time (a restore, another device's purchase), so at each
// load and each new credit a bundle with a credited product is marked bought with all its
// tables. The program keeps one from the store's start; a test makes its own.
class cBundleCreditWatch {
public:
    cBundleCreditWatch();
    ~cBundleCreditWatch();
    cBundleCreditWatch(const cBundleCreditWatch&) = delete;
    cBundleCreditWatch& operator=(const cBundleCreditWatch&) = delete;

private:
    void OnCatalogueLoaded(const Qo::PureString&, Qo::FileSystem&);
    PlatformLib::EventHandler<void(const Qo::PureString&, Qo::FileSystem&)> m_Loaded;
};

class cStoreFlowProcess : public PlatformLib::Process {
public:
    // Cancels with -3 when the box is the flow's wait box, else -8 (unless an error is set).
    virtual void OnWaitMsgBoxCancel(cGUIWaitMsgBoxProcess* box);
    void PopWaitMsgBox();
    void CloseWaitMsgBox(bool immediately);

    int GetStep() const { return m_Step; }
    cGUIWaitMsgBoxProcess* GetWaitBox() const { return m_WaitBox.Get(); }

    bool OnCancel(double dt) override { return OnStop(dt); }

protected:
    explicit cStoreFlowProcess(const char* name);

    // Waits until the child has ended: its error comes over; a cancelled child cancels the
    // flow unless the flow looks at it itself.
    void WaitFor(PlatformLib::RCOReference<PlatformLib::Process> child, bool cancelEndsFlow);
    // The final box (kind 2, priority 1, "MBOK") for the error, when one is due.
    void ShowErrorBoxIfDue();
    // True once: the stop's work runs a single time whether it came by stop or by cancel. Closes
    // the wait box at once, cancels the payment and takes down the size question.
    bool BeginStop();
    // Signed in: true. Otherwise starts the go-online flow (its own error box shown unless
    // noErrorBox) and waits for it in step 1.
    bool SignedInOrGoOnline(bool noErrorBox);
    // The purchases' step 1: the go-online flow gone (-8) or failed (-7, its own box told the
    // player). True when the flow must end.
    bool SignInFailed();
    // The size question before the first download ("DOWNLOAD_SIZE_WARNING", "GUI_YES" 0,
    // "GUI_NO" 1), asked once; the flow waits for it in answerStep.
    void AskDownloadSize(int answerStep);
    // Its answer: true for yes. Otherwise the flow ends: the box gone (-8), or declined (the
    // skipped event of that source).
    bool DownloadSizeAccepted(int skipSource);
    // Cancels the child the flow pays through, if any.
    virtual void CancelPurchaseChild() {}

    int m_Step = 0;
    bool m_ShowErrorBox = true;
    bool m_StopDone = false;
    PlatformLib::RCOReference<cGUIWaitMsgBoxProcess> m_WaitBox;
    PlatformLib::RCOReference<PlatformLib::Process> m_SignInProcess;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_ConfirmBox;
    bool m_AskBeforeDownload = true;
};
