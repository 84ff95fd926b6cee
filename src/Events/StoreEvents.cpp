#include "Events/StoreEvents.h"

#include "App/TableInfo.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "PlatformLib/TelemetrySink.h"
#include "Qo/Random.h"

// Defined in the family's registration order.
QO_SCREEN_EVENT_DEFINE(cVudavivPlayStoreEventsEventBase);
QO_SCREEN_EVENT_DEFINE(cVudavivViewTableFeaturesEvent);
QO_SCREEN_EVENT_DEFINE(cPurchaseIAPStartEvent);
QO_SCREEN_EVENT_DEFINE(cIAPPurchaseSuccessEvent);
QO_SCREEN_EVENT_DEFINE(cIAPPurchaseFailedEvent);
QO_SCREEN_EVENT_DEFINE(cPurchaseIAPCancelEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivWatchTrailerEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivBuyTableFromStoreEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivBuyBundleFromStoreEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivRestoreTransactionsEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivBuyBoosterEventBase);
QO_SCREEN_EVENT_DEFINE(cGetSKUInfoSuccessEvent);

const char* const gStoreEventClassNames[12] = {
    "cVudavivPlayStoreEventsEventBase", "cVudavivViewTableFeaturesEvent", "cPurchaseIAPStartEvent",
    "cIAPPurchaseSuccessEvent",         "cIAPPurchaseFailedEvent",        "cPurchaseIAPCancelEvent",
    "cVudavivWatchTrailerEvent",        "cVudavivBuyTableFromStoreEvent", "cVudavivBuyBundleFromStoreEvent",
    "cVudavivRestoreTransactionsEvent", "cVudavivBuyBoosterEventBase",    "cGetSKUInfoSuccessEvent"};

cVudavivPlayStoreEventsEventBase::cVudavivPlayStoreEventsEventBase() : cVudavivPlayStoreEventsEventBase(-1) {}

cVudavivPlayStoreEventsEventBase::cVudavivPlayStoreEventsEventBase(int contextId)
    : m_ContextID(contextId), m_TimeStamp(PlatformLib::GetTelemetryTimeStamp()) {
    const Qo::Ucs2 name = EventActiveTableName();
    m_Name.Set(name);
}

void cVudavivPlayStoreEventsEventBase::GetPriceOfSKU(const Qo::PureString& sku, float& price,
                                                     Qo::String& currency, float& secondPrice,
                                                     Qo::String& secondCurrency) {
    const sStoreSKUInfo& info = cStoreSKUInfoHandler::Get().GetSKUInfo(sku);
    if (info.flags & (sStoreSKUInfo::kFromQuery | sStoreSKUInfo::kFromProducts)) {
        price = info.price;
        currency = info.currency;
        secondPrice = info.secondPrice;
        secondCurrency = info.secondCurrency;
        return;
    }
    price = secondPrice = 0.0f;
    currency = Qo::PureString("UNKNOWN");
    secondCurrency = Qo::PureString("UNKNOWN");
}

cPurchaseIAPStartEvent::cPurchaseIAPStartEvent(const Qo::String& sku, unsigned short purchaseId,
                                               bool tablePurchase)
    : m_SKU(sku), m_PurchaseID(purchaseId), m_TablePurchase(tablePurchase) {
    GetPriceOfSKU(m_SKU, m_Price, m_Currency, m_SecondPrice, m_SecondCurrency);
}

int cPurchaseIAPStartEvent::GetPLTID() const {
    return m_TablePurchase ? EventTableUID(gActiveTableID) : -2;
}

unsigned short NewPurchaseID() {
    return static_cast<unsigned short>(Qo::random.step() >> 16);
}

void TriggerPurchaseEnd(const Qo::String& sku, unsigned short purchaseId, int errorCode, bool tablePurchase) {
    if (errorCode == 0) {
        cIAPPurchaseSuccessEvent(sku, purchaseId, 1, tablePurchase).Trigger();
    } else if (errorCode == kPurchaseCancelledError) {
        cPurchaseIAPCancelEvent(sku, purchaseId, tablePurchase).Trigger();
    } else {
        cIAPPurchaseFailedEvent(sku, purchaseId, errorCode, tablePurchase).Trigger();
    }
}

cGetSKUInfoSuccessEvent::cGetSKUInfoSuccessEvent(const Qo::PureString& sku, float price,
                                                 const Qo::PureUcs2& currencyCode, float secondPrice,
                                                 const Qo::String& currency,
                                                 const Qo::PureUcs2& priceTemplate)
    : m_SKU(sku), m_CurrencyCode(currencyCode), m_Price(price), m_SecondPrice(secondPrice),
      m_Currency(currency) {
    const int n = priceTemplate.getLength() < 64 ? priceTemplate.getLength() : 64;
    for (int i = 0; i < n; ++i)
        m_PriceTemplate.getBuffer()[i] = priceTemplate.getUnits()[i];
    m_PriceTemplate.setLength(n);
}
