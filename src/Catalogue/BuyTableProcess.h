#pragma once

// Buying a table: cBuyTableProcess::Create checks the table and starts cMobileBuyTableProcess,
// which shows a wait box, signs in when needed, makes sure the price is known, pays for the
// table's store offer through cMobileBuyNonConsumableSKUProcess (which asks the store handler
// through the system purchase) and then downloads the package. A download that fails after the
// payment offers a retry that fetches without paying again; a table the account is entitled to
// (free, or a credited receipt) is fetched without a payment.

#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/DownloadTableProcess.h"
#include "Catalogue/StoreFlowProcess.h"
#include "PlatformLib/Process.h"

#include "Qo/SharedPointer.h"
#include "Qo/String.h"

#include <stdint.h>

class cTableInfoBase;

// One payment as the platform's store makes it.
class cMobileSystemPurchaseProcess : public PlatformLib::Process {
public:
    // A new system purchase of the product; the flag is not used.
    static PlatformLib::RCOReference<cMobileSystemPurchaseProcess> Create(const Qo::PureString& sku, bool);

    const Qo::String& GetSKU() const { return m_SKU; }

protected:
    explicit cMobileSystemPurchaseProcess(const Qo::PureString& sku);

    Qo::String m_SKU;
};

// Asks the store handler once it is free; the handler's answer ends it (declined: -3).
class ciOSSystemPurchaseProcess : public cMobileSystemPurchaseProcess, public ciOSAppStoreHandler {
public:
    explicit ciOSSystemPurchaseProcess(const Qo::PureString& sku);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override { return OnStop(dt); }
    void OnRequestPurchaseProductsFinished(bool success) override;

    int m_Step = 0;
};

// Buys one product and raises the purchase's start and end events.
class cMobileBuyNonConsumableSKUProcess : public PlatformLib::Process {
public:
    cMobileBuyNonConsumableSKUProcess(const Qo::PureString& sku, bool tableFlag);

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override { return OnStop(dt); }

    uint16_t GetPurchaseNumber() const { return m_PurchaseNumber; }

    Qo::String m_SKU;
    bool m_TableFlag;
    uint16_t m_PurchaseNumber;
    bool m_Finished = false;
    int m_Step = 0;
    PlatformLib::RCOReference<cMobileSystemPurchaseProcess> m_SystemPurchase;

private:
    void RaiseEndEvent();
    bool m_EndRaised = false;
};

class cMobileBuyTableProcess : public cStoreFlowProcess {
public:
    // The tries of a paid table's download before the flow gives up.
    enum { kDownloadTries = 5 };

    cMobileBuyTableProcess(int contextId, bool downloadOnly);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    int m_ContextID;
    Qo::SharedPointer<cTableInfoBase> m_Table;
    bool m_DownloadOnly;
    bool m_Bought = false;
    PlatformLib::RCOReference<cMobileBuyNonConsumableSKUProcess> m_PurchaseProcess;
    PlatformLib::RCOReference<PlatformLib::Process> m_PriceQuery;
    PlatformLib::RCOReference<cVudavivDownloadTableProcess> m_DownloadProcess;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_RetryBox;
    int m_DownloadTries = 0;
    // The last failed download's message key and code.
    Qo::String m_DownloadErrorKey;
    int m_DownloadErrorCode = 0;

protected:
    void CancelPurchaseChild() override;

private:
    void StartDownload();
    // After the download: installed, or the retry box for a paid table.
    bool DownloadEnded();
    void OnDownloadFailed(cObjectPtr event);
    PlatformLib::EventHandler<void(cObjectPtr)> m_DownloadFailed;
};

class cBuyTableProcess {
public:
    // The started purchase, or null when a message box was shown instead (an unknown table: no
    // box). A download-only request is honoured only for a table the account is entitled to.
    static PlatformLib::RCOReference<cMobileBuyTableProcess> Create(int contextId, bool downloadOnly, bool,
                                                                    bool checkVersion);
};
