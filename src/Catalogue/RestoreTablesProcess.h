#pragma once

// Bringing back the tables the account owns: the sign-in when needed (its error box offers a
// retry), the account's receipts from the store, one size question, then the download of every
// table offered in the store, not installed and free or entitled, one after the other in table
// list order. A failed download is skipped; the walk remembers the tables it tried, so the list's
// re-sort after each download skips none.

#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/DownloadTableProcess.h"
#include "Catalogue/StoreFlowProcess.h"

#include <stdint.h>

class cMobileRestoreTablesProcess : public cStoreFlowProcess, public ciOSAppStoreHandler {
public:
    // Registered and running from the next tick.
    cMobileRestoreTablesProcess();

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    void PopDownloadConfirm();
    void OnRequestRestoreProductsFinished(bool success,
                                          const Qo::DynamicArray<Store::sTransaction>* transactions,
                                          int error) override;

    int m_TableIndex = 0;
    int m_Restored = 0;
    int m_ContextID = -1;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_ErrorPopup;
    PlatformLib::RCOReference<cVudavivDownloadTableProcess> m_DownloadProcess;
    // The context ids the walk has tried, in order.
    Qo::DynamicArray<int32_t> m_Tried;

private:
    bool Walk();
    bool m_ReceiptsAsked = false;
    bool m_ReceiptsPending = false;
};
