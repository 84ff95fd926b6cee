#pragma once

// Buying a bundle: the wait box, the sign-in when needed, the price, the payment for the
// bundle's first product, then (after one size question) the downloads of the tables the
// purchase brought that are not installed. A bundle bought before (in this run, or a credited
// receipt) goes straight to the downloads.

#include "Catalogue/BuyTableProcess.h"
#include "Catalogue/StoreFlowProcess.h"

#include "Qo/SharedPointer.h"

#include <stdint.h>

class cMobileBuyBundleProcess : public cStoreFlowProcess {
public:
    // Registered and running from the next tick.
    explicit cMobileBuyBundleProcess(Qo::SharedPointer<cBundleDefinition> const& bundle);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    void PopDownloadConfirm();

    Qo::SharedPointer<cBundleDefinition> m_Bundle;
    int m_TableIndex = 0;
    uint64_t m_TableMask = 0;
    short m_DiscountStep = 0;
    bool m_Bought = false;
    PlatformLib::RCOReference<cMobileBuyNonConsumableSKUProcess> m_PurchaseProcess;
    PlatformLib::RCOReference<PlatformLib::Process> m_PriceQuery;
    PlatformLib::RCOReference<cVudavivDownloadTableProcess> m_DownloadProcess;

protected:
    void CancelPurchaseChild() override;

private:
    // Bought in this run or by a credited receipt (which is then recorded on the bundle).
    bool BoughtBefore();
    bool WalkDownloads();
};
