#pragma once

// The SKU-info list: what the store screens and events know of each product's price. A SKU
// asked for and not known yet is put on the list unpriced, and the list queries prices one at
// a time, in the order the SKUs were first asked for, retrying a failed query, waiting while
// offline. Every price-query result is stored (flag 4) and announced; a products response to
// a price request refreshes its products (flags exactly 8). A product the store does not know
// is marked unknown rather than priced at 0, and not asked again until the price cache is
// cleared. A process of its own for the rest of the run, made on first use.

#include "GUI/RTISystem/ClassRTI.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/Process.h"

#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cQPGetPriceOfSKUProcess;

struct sStoreSKUInfo {
    enum : unsigned short {
        kFromQuery = 4,
        kFromProducts = 8,
        // The store answered the SKU's query with no product.
        kUnknown = 16,
    };
    Qo::String sku;
    unsigned short flags = 0;
    // The price template: the currency code before or after "%n".
    Qo::Ucs2 priceText;
    float price = 0.0f;
    Qo::String currency;
    float secondPrice = 0.0f;
    Qo::String secondCurrency;
};

class cStoreSKUInfoHandler : public PlatformLib::Process {
public:
    // The list of the run, made (and running) on first use.
    static cStoreSKUInfoHandler& Get();

    // The SKU's record; a SKU not on the list is appended unpriced and a query for it follows.
    const sStoreSKUInfo& GetSKUInfo(const Qo::PureString& sku);
    // A product of a products response: flags exactly 8 and its values.
    void UpdateSKUInfo(const Qo::PureString& sku, const Qo::PureUcs2& priceText, float price,
                       const Qo::PureString& currency, float secondPrice,
                       const Qo::PureString& secondCurrency);
    // The price cache was cleared: products marked unknown are asked again.
    void ForgetUnknown();
    // A known price in whole cents (price × 100, rounded); false when none is known by a query.
    bool GetPriceInCents(const Qo::PureString& sku, long long& cents);

    const Qo::DynamicArray<sStoreSKUInfo>& GetRecords() const { return mRecords; }
    // Forgets every record and drops the running query. For tests and tools.
    void RemoveAll();
    bool IsCheckNeeded() const { return mCheckNeeded; }

    // (SKU, flags) after a price-query result was stored.
    PlatformLib::Event<void(const Qo::PureString&, unsigned short)> mSKUInfoUpdatedEvent;

    bool OnWork(double dt) override;

private:
    cStoreSKUInfoHandler();
    sStoreSKUInfo& FindOrAdd(const Qo::PureString& sku);
    void OnPriceArrived(cObjectPtr event);

    Qo::DynamicArray<sStoreSKUInfo> mRecords;
    bool mCheckNeeded = false;
    PlatformLib::RCOReference<cQPGetPriceOfSKUProcess> mQuery;
    PlatformLib::EventHandler<void(cObjectPtr)> mPriceArrived;
};
