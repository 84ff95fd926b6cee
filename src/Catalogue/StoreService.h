#pragma once

// The platform store as one interface: product records with prices, a payment queue of
// transactions and a restore of an account's completed ones. The store handler is its only
// observer; the program serves it with a client of the store server, the tests with a
// scripted store. Everything runs on the main thread.

#include "Qo/Array.h"
#include "Qo/String.h"

#include <cstdint>

namespace Store {

// The store server's exchanges, JSON over HTTPS below the store address.
constexpr const char* kRouteProducts = "/store/products";
constexpr const char* kRoutePurchase = "/store/purchase";
constexpr const char* kRouteValidate = "/store/validate";
constexpr const char* kRouteFinish = "/store/finish";
constexpr const char* kRouteReceipts = "/store/receipts";
// Request and reply bodies are refused above this.
constexpr int kMaxBodyBytes = 64 * 1024;

struct sProduct {
    Qo::String sku;
    Qo::String title;
    Qo::String description;
    float price = 0;
    // ISO code ("USD") and the symbol the price text shows ("$").
    Qo::String currency;
    Qo::String symbol;
    // The symbol stands before the amount; decimals and the decimal mark of the amount.
    bool symbolFirst = true;
    int decimals = 2;
    Qo::String decimalMark;
};

enum eTransactionState {
    eTransaction_Purchasing = 0,
    eTransaction_Purchased = 1,
    eTransaction_Failed = 2,
    eTransaction_Restored = 3,
    eTransaction_Deferred = 4,
};

struct sTransaction {
    Qo::String id;
    Qo::String product;
    // The game-server user id the receipt was made for.
    Qo::String account;
    int64_t time = 0;
    int state = eTransaction_Purchasing;
    // The server's signature over the receipt; never logged.
    Qo::String signature;
    // The server validated the receipt (signature and fields).
    bool valid = false;
};

class cStoreObserver {
public:
    virtual ~cStoreObserver() = default;
    // The records the store knows of the products asked for, in its order.
    virtual void OnProductsResponse(const Qo::DynamicArray<sProduct>& products) = 0;
    virtual void OnTransactionsUpdated(const Qo::DynamicArray<sTransaction>& transactions) = 0;
    virtual void OnRestoreFinished() = 0;
    virtual void OnRestoreFailed(int error) = 0;
};

class cStoreService {
public:
    virtual ~cStoreService() = default;
    void SetObserver(cStoreObserver* observer) { m_observer = observer; }

    virtual bool CanMakePayments() = 0;
    virtual void RequestProducts(const Qo::DynamicArray<Qo::String>& skus) = 0;
    virtual void AddPayment(const Qo::PureString& sku) = 0;
    // Removes the transaction from the queue (and from the account's unfinished ones).
    virtual void FinishTransaction(const sTransaction& transaction) = 0;
    virtual void RestoreCompletedTransactions() = 0;
    // After a sign-in: the account's transactions not finished yet come back as updates.
    virtual void RequestUnfinished(const Qo::PureString& account) = 0;
    // The transactions of the queue, not finished yet, in queue order.
    virtual const Qo::DynamicArray<sTransaction>& Transactions() = 0;

protected:
    cStoreObserver* m_observer = nullptr;
};

// The price text of a product from its fields: the amount with its decimals and mark, the
// symbol before it or after it (then one space apart).
Qo::String FormatPriceText(const sProduct& product);

// A flat record of a reply: its keys and values as text (numbers and booleans as written).
struct sReplyRecord {
    Qo::DynamicArray<Qo::String> keys;
    Qo::DynamicArray<Qo::String> values;
    // The value of the key, or null.
    const Qo::String* Find(const char* key) const;
};

// Reads a reply: one JSON object whose values are texts, numbers, booleans, null or arrays of
// such flat objects. The top object becomes `top`; the objects of the array under arrayKey
// become `items`. False for anything else, over kMaxBodyBytes, or over the bounds.
bool ReadReply(const char* bytes, int n, const char* arrayKey, sReplyRecord& top,
               Qo::DynamicArray<sReplyRecord>& items);
// Reads one JSON object of flat values whose value under groupKey (at most one) may be a flat
// object, which becomes `group`; false for anything else or over the bounds.
bool ReadObjectWithGroup(const char* bytes, int n, const char* groupKey, sReplyRecord& top,
                         sReplyRecord& group, bool& hasGroup);
bool ProductFromRecord(const sReplyRecord& record, sProduct& product);
bool TransactionFromRecord(const sReplyRecord& record, sTransaction& transaction);
// Appends the JSON form of the text, quoted and escaped.
void AppendJsonText(Qo::String& out, const Qo::PureString& text);

// The entitlement file: one credited transaction a line ("id product account time", fields
// without spaces), after the first line "entitlements 1".
struct sEntitlement {
    Qo::String id;
    Qo::String product;
    Qo::String account;
    int64_t time = 0;
};
constexpr int kMaxEntitlements = 4096;
bool ReadEntitlements(const char* bytes, int n, Qo::DynamicArray<sEntitlement>& out);
Qo::String WriteEntitlements(const Qo::DynamicArray<sEntitlement>& entries);

} // namespace Store
