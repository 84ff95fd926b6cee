#pragma once

// The store handler: the one observer of the store's payment queue. It serves one request at
// a time for the store processes (a products request for prices, the purchase of one product,
// a restore) and calls the requester back through ciOSAppStoreHandler. A purchased or
// restored transaction is validated, checked against the signed-in account and credited in the
// entitlement file before it is finished; the processes only hear how their request ended.

#include "Catalogue/StoreService.h"

namespace Store {

// What the handler hands a waiting price query.
struct sPriceAnswer {
    Qo::String sku;
    float price = 0;
    Qo::String currency;
    Qo::String priceText;
    // The currency code before or after "%n"; "???" when the store knows no product.
    Qo::String priceTemplate;
};

class cPriceWaiter {
public:
    virtual ~cPriceWaiter() = default;
    virtual const Qo::DynamicArray<Qo::String>& GetSKUList() const = 0;
    virtual void OnPriceAnswer(const sPriceAnswer& answer) = 0;
};

// The template of a price text: the currency code then "%n" when the symbol leads the text,
// else "%n" then the code.
Qo::String PriceTemplate(const Qo::PureString& priceText, const Qo::PureString& symbol,
                         const Qo::PureString& currency);

} // namespace Store

class iOSAppStoreHandler;

class ciOSAppStoreHandler {
public:
    virtual ~ciOSAppStoreHandler() = default;
    virtual void OnRequestPurchaseProductsFinished(bool success) { (void)success; }
    virtual void OnRequestRestoreProductsFinished(bool success,
                                                  const Qo::DynamicArray<Store::sTransaction>* transactions,
                                                  int error) {
        (void)success;
        (void)transactions;
        (void)error;
    }
};

class iOSAppStoreHandler : public Store::cStoreObserver {
public:
    enum eState { eState_None, eState_PurchaseTable, eState_GetProducts, eState_Restore };
    static constexpr int kRestoreFailed = -1984;

    // The handler of the run, over the program's store (the store server's client).
    static iOSAppStoreHandler& Get();
    // Tests put their store in; null goes back to the program's.
    static void SetService(Store::cStoreService* service);
    // A store is there to ask (the program's needs a store address); without one, price
    // queries end as they do offline.
    static bool HasStore();

    iOSAppStoreHandler();
    ~iOSAppStoreHandler() override;

    bool IsBusy() const { return mBusy; }
    // The price query waiting for a products response; null when none.
    const Store::cPriceWaiter* GetSKUProcess() const { return mSKUProcess; }
    int GetState() const { return mState; }
    bool canMakePurchases();
    void getAvailableProducts(Store::cPriceWaiter* process);
    void purchaseProduct(ciOSAppStoreHandler* process, const Qo::PureString& productId);
    void restorePurchasedProducts(ciOSAppStoreHandler* process);
    void clean();
    void cleanSKUProcess();
    void cleanBuyTableProcess();
    void cleanRestoreProcess();

    // The game-server user id receipts must name; a new non-empty one asks the store for the
    // account's unfinished transactions.
    void SetAccount(const Qo::PureString& account);
    // Where credits are kept (mode 0600, saved atomically); read at once.
    void SetEntitlementFile(const Qo::PureString& path);
    bool IsCredited(const Qo::PureString& transactionId) const;
    const Qo::DynamicArray<Store::sEntitlement>& GetEntitlements() const { return mEntitlements; }
    // Receives every product of a products response to a price request (price cache, SKU list).
    void SetProductListener(void (*listener)(const Store::sPriceAnswer&)) { mProductListener = listener; }
    // Called after each new credit is saved.
    void SetCreditListener(void (*listener)()) { mCreditListener = listener; }

    // The store's observer calls.
    void OnProductsResponse(const Qo::DynamicArray<Store::sProduct>& products) override;
    void OnTransactionsUpdated(const Qo::DynamicArray<Store::sTransaction>& transactions) override;
    void OnRestoreFinished() override;
    void OnRestoreFailed(int error) override;

private:
    Store::cStoreService* Service();
    // Validates and credits a purchased or restored transaction; true when it is credited now
    // or was before. Finishes it when credited.
    bool Credit(const Store::sTransaction& transaction);
    void EndPurchase(bool success);

    int mState = eState_None;
    bool mBusy = false;
    Store::cPriceWaiter* mSKUProcess = nullptr;
    Qo::String mProductId;
    ciOSAppStoreHandler* mBuyProcess = nullptr;
    ciOSAppStoreHandler* mRestoreProcess = nullptr;
    Qo::String mAccount;
    Qo::String mEntitlementPath;
    Qo::DynamicArray<Store::sEntitlement> mEntitlements;
    void (*mProductListener)(const Store::sPriceAnswer&) = nullptr;
    void (*mCreditListener)() = nullptr;
};
