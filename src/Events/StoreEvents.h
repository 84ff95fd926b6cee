#pragma once

// The store's game events: a table's features or trailer viewed, an in-app purchase started and
// ended (success, failure, cancel), a table or a bundle bought, the price of a product arrived.
// Built on the stack, triggered, dropped; delivery is synchronous on the main thread. The
// purchase events carry the price their product has in the SKU-info list when they are made.
// The restore-transactions and booster records are only registered, for configuration to name.

#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/ScreenEvents.h"

#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <stdint.h>

class cVudavivPlayStoreEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivPlayStoreEventsEventBase)
    int32_t m_ContextID = -1;
    // The table selected in the collection when the event was made.
    sTableNameUTF8 m_Name;
    long long m_TimeStamp = 0;

    cVudavivPlayStoreEventsEventBase();
    explicit cVudavivPlayStoreEventsEventBase(int contextId);
    // Read now; empty when the selected table is not found.
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    Qo::PureString GetTableNameUTF8() const {
        return Qo::PureString(reinterpret_cast<const char*>(m_Name.bytes), m_Name.count);
    }
    // The platform table id of the event's own table; -1 when not found.
    int GetTableUID() const { return EventTableUID(m_ContextID); }
    long long GetTimeStamp() const { return m_TimeStamp; }

    // The price of a SKU as the SKU-info list knows it (a price-query result or a products
    // response); 0 and "UNKNOWN" for both pairs otherwise. Asking puts an unknown SKU on the
    // list, which then queries its price.
    static void GetPriceOfSKU(const Qo::PureString& sku, float& price, Qo::String& currency,
                              float& secondPrice, Qo::String& secondCurrency);

    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::Ucs2&, Qo::Ucs2>("TableName", nullptr, &D::GetTableName));
        record->AddProperty(
            new tManualRTIProperty<D, Qo::PureString>("TableNameUTF8", nullptr, &D::GetTableNameUTF8));
    }
};

#define QO_STORE_TABLE_EVENT(Class)                                                                          \
    class Class : public cVudavivPlayStoreEventsEventBase {                                                  \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        Class() {}                                                                                           \
        explicit Class(int contextId) : cVudavivPlayStoreEventsEventBase(contextId) {}                       \
        template <class D> static void InitClass(cClassRTIBase* record, D* p) {                              \
            tChildRTIClass::AddParent<cVudavivPlayStoreEventsEventBase>(record, p);                          \
        }                                                                                                    \
    };

QO_STORE_TABLE_EVENT(cVudavivViewTableFeaturesEvent)
QO_STORE_TABLE_EVENT(cVudavivWatchTrailerEvent)
QO_STORE_TABLE_EVENT(cVudavivBuyTableFromStoreEvent)

class cPurchaseIAPStartEvent : public cVudavivPlayStoreEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cPurchaseIAPStartEvent)
    Qo::String m_SKU;
    float m_Price = 0.0f;
    Qo::String m_Currency;
    float m_SecondPrice = 0.0f;
    Qo::String m_SecondCurrency;
    uint16_t m_PurchaseID = 0;
    bool m_TablePurchase = false;

    cPurchaseIAPStartEvent() {}
    // The price fields from the SKU-info list, looked up now.
    cPurchaseIAPStartEvent(const Qo::String& sku, unsigned short purchaseId, bool tablePurchase);
    // -2 for a purchase that is not a table's; else the selected table's platform id, -1 when
    // not found.
    int GetPLTID() const;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivPlayStoreEventsEventBase>(record, p);
    }
};

#define QO_STORE_PURCHASE_END_EVENT(Class)                                                                   \
    QO_SCREEN_EVENT_RTI(Class)                                                                               \
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {                                  \
        tChildRTIClass::AddParent<cPurchaseIAPStartEvent>(record, p);                                        \
        tChildRTIClass::AddParent<cVudavivPlayStoreEventsEventBase>(record, p);                              \
    }

class cIAPPurchaseSuccessEvent : public cPurchaseIAPStartEvent {
public:
    QO_STORE_PURCHASE_END_EVENT(cIAPPurchaseSuccessEvent)
    int32_t m_Result = 0;
    cIAPPurchaseSuccessEvent() {}
    cIAPPurchaseSuccessEvent(const Qo::String& sku, unsigned short purchaseId, int result, bool tablePurchase)
        : cPurchaseIAPStartEvent(sku, purchaseId, tablePurchase), m_Result(result) {}
};

class cIAPPurchaseFailedEvent : public cPurchaseIAPStartEvent {
public:
    QO_STORE_PURCHASE_END_EVENT(cIAPPurchaseFailedEvent)
    int32_t m_ErrorCode = 0;
    cIAPPurchaseFailedEvent() {}
    cIAPPurchaseFailedEvent(const Qo::String& sku, unsigned short purchaseId, int errorCode,
                            bool tablePurchase)
        : cPurchaseIAPStartEvent(sku, purchaseId, tablePurchase), m_ErrorCode(errorCode) {}
};

class cPurchaseIAPCancelEvent : public cPurchaseIAPStartEvent {
public:
    QO_STORE_PURCHASE_END_EVENT(cPurchaseIAPCancelEvent)
    cPurchaseIAPCancelEvent() {}
    cPurchaseIAPCancelEvent(const Qo::String& sku, unsigned short purchaseId, bool tablePurchase)
        : cPurchaseIAPStartEvent(sku, purchaseId, tablePurchase) {}
};

// The error code a purchase ends with when the player cancelled it.
constexpr int kPurchaseCancelledError = -3;
// A purchase's id: the upper 16 bits of the engine's global generator's next value.
unsigned short NewPurchaseID();
// The one end event of a purchase: success (result 1) for error code 0, cancel for
// kPurchaseCancelledError, failed with the code otherwise.
void TriggerPurchaseEnd(const Qo::String& sku, unsigned short purchaseId, int errorCode, bool tablePurchase);

class cVudavivBuyBundleFromStoreEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivBuyBundleFromStoreEvent)
    // Views of the raiser's texts, valid during the notification only.
    Qo::PureString m_PurchasedSKU;
    Qo::PureString m_BundleID;
    cVudavivBuyBundleFromStoreEvent() {}
    cVudavivBuyBundleFromStoreEvent(const Qo::PureString& bundleId, const Qo::PureString& purchasedSKU)
        : m_PurchasedSKU(purchasedSKU), m_BundleID(bundleId) {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cVudavivRestoreTransactionsEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivRestoreTransactionsEvent)
    int32_t m_TableNum = 0;
    int32_t m_Downloaded = -1;
    bool m_DataValid = true;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, bool>("DataValid", &D::m_DataValid));
        record->AddProperty(new tSimpleRTIProperty<D, int>("TableNum", &D::m_TableNum));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Downloaded", &D::m_Downloaded));
    }
};

class cVudavivBuyBoosterEventBase {
public:
    QO_SCREEN_EVENT_RTI(cVudavivBuyBoosterEventBase)
    long long m_Price = 0;
    long long m_Amount = 0;
    Qo::String m_Currency;
    Qo::String GetCurrency() const { return m_Currency; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Price", &D::m_Price));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Currency", nullptr, &D::GetCurrency));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Amount", &D::m_Amount));
    }
};

// A price query's result. The SKU and the UCS-2 currency are views of the raiser's texts.
class cGetSKUInfoSuccessEvent : public cVudavivPlayStoreEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cGetSKUInfoSuccessEvent)
    Qo::PureString m_SKU;
    Qo::PureUcs2 m_CurrencyCode;
    float m_Price = 0.0f;
    float m_SecondPrice = 0.0f;
    Qo::String m_Currency;
    // The currency code before or after "%n".
    Qo::EmbeddedUcs2<64> m_PriceTemplate;
    cGetSKUInfoSuccessEvent() {}
    cGetSKUInfoSuccessEvent(const Qo::PureString& sku, float price, const Qo::PureUcs2& currencyCode,
                            float secondPrice, const Qo::String& currency, const Qo::PureUcs2& priceTemplate);
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivPlayStoreEventsEventBase>(record, p);
    }
};

// The family's class names in registration order.
extern const char* const gStoreEventClassNames[12];
