#pragma once

// Price queries: a process that asks the store handler for the price of a SKU (or of several:
// the first product the store returns answers it), with the process-wide product cache that
// answers a SKU asked before without the store. The cache keeps the first values it got for a
// SKU; it is cleared as a whole, once per run, when the first sign-in asks for all prices.

#include "Catalogue/AppStoreHandler.h"
#include "PlatformLib/Process.h"

#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cQPGetPriceOfSKUProcess : public PlatformLib::Process {
public:
    struct sProductInfo {
        Qo::String sku;
        Qo::Ucs2 priceText;
        float price = 0.0f;
        Qo::String currency;
        float secondPrice = 0.0f;
        Qo::String secondCurrency;
        Qo::EmbeddedUcs2<64> priceTemplate;
    };
    static Qo::DynamicArray<sProductInfo> sCachedProductInformation;

    // A running query for the SKU (empty: only the SKUs added before it asks the store).
    static PlatformLib::RCOReference<cQPGetPriceOfSKUProcess> Create(const Qo::PureString& sku);
    // Appends a record unless the SKU has one already.
    static void AddToCachedSKUs(const Qo::PureString& sku, float price, const Qo::PureString& currency,
                                const Qo::PureUcs2& priceText, float secondPrice,
                                const Qo::PureString& secondCurrency, const Qo::PureUcs2& priceTemplate);
    // Empties the cache and lets the SKU-info list ask again for products the store did not know.
    static void ClearCache();

    // Before the query asks the store.
    void AddSKU(const Qo::String& sku) { m_SKUList.add(sku); }

    Qo::String m_SKU;
    Qo::Ucs2 m_PriceText;
    float m_Price = 0.0f;
    Qo::String m_Currency;
    float m_SecondPrice = 0.0f;
    // Never filled by the query.
    Qo::String m_SecondCurrency;
    Qo::EmbeddedUcs2<64> m_PriceTemplate;
    Qo::DynamicArray<Qo::String> m_SKUList;
    // The store answered with no product at all.
    bool m_NoProduct = false;

protected:
    explicit cQPGetPriceOfSKUProcess(const Qo::PureString& sku);
};

class cQPiOSGetPriceOfSKUProcess : public cQPGetPriceOfSKUProcess,
                                   public ciOSAppStoreHandler,
                                   public Store::cPriceWaiter {
public:
    enum { kStepCache = 0, kStepWaitStore = 1, kStepWaitAnswer = 2, kStepResult = 3, kStepFailed = 4 };
    explicit cQPiOSGetPriceOfSKUProcess(const Qo::PureString& sku);
    ~cQPiOSGetPriceOfSKUProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;

    const Qo::DynamicArray<Qo::String>& GetSKUList() const override { return m_SKUList; }
    void OnPriceAnswer(const Store::sPriceAnswer& answer) override;

    int m_Step = kStepCache;
    float m_TimeLeft = 5.0f;

private:
    // Gives up the handler's waiting slot when it is this query's.
    void LeaveHandler();
};

// Hands every product of a products response to the cache and the SKU-info list.
void InstallPriceListener();
