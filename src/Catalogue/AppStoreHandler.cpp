#include "Catalogue/AppStoreHandler.h"

#include "Catalogue/CatalogueLog.h"
#include "PlatformLib/LinuxPlatform.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Store {

Qo::String PriceTemplate(const Qo::PureString& priceText, const Qo::PureString& symbol,
                         const Qo::PureString& currency) {
    // The length test comes first so the prefix taken from the price text never runs past its end.
    // Price "$4.99" with symbol "$" and currency "USD" gives "USD%n"; "4,99 €" with "€" and "EUR"
    // gives "%nEUR". An empty symbol counts as not leading.
    const bool leads = symbol.getLength() > 0 && symbol.getLength() <= priceText.getLength() &&
                       Qo::PureString(priceText.getText(), symbol.getLength()) == symbol;
    Qo::String text;
    if (leads) {
        text = currency;
        text += Qo::PureString("%n");
    } else {
        text = Qo::PureString("%n");
        text += currency;
    }
    // At most 64 units, as the price records hold.
    if (text.getLength() > 64)
        text.set(text.getText(), 64);
    return text;
}

namespace {

// No store configured: payments are not allowed and every products request finds nothing.
class cNoStore : public cStoreService {
public:
    bool CanMakePayments() override { return false; }
    // Answers before returning, with an empty list, so a price query gets its fallback answer at
    // once instead of waiting.
    void RequestProducts(const Qo::DynamicArray<Qo::String>&) override {
        if (m_observer)
            m_observer->OnProductsResponse(Qo::DynamicArray<sProduct>());
    }
    void AddPayment(const Qo::PureString&) override {}
    void FinishTransaction(const sTransaction&) override {}
    // Reports failure before returning; the handler passes its own kRestoreFailed to the waiting
    // process, not this 0.
    void RestoreCompletedTransactions() override {
        if (m_observer)
            m_observer->OnRestoreFailed(0);
    }
    void RequestUnfinished(const Qo::PureString&) override {}
    const Qo::DynamicArray<sTransaction>& Transactions() override { return m_none; }

private:
    Qo::DynamicArray<sTransaction> m_none;
};

cStoreService* gService = nullptr;

// Never returns null, so callers use the result unchecked.
cStoreService* CurrentService() {
    static cNoStore none;
    return gService ? gService : &none;
}

// Appends the whole file to bytes. On false, bytes may already hold the chunks read so far, so the
// caller must not use them.
bool ReadWholeFile(const Qo::String& path, Qo::DynamicArray<char>& bytes) {
    Qo::StringZeroTerminator<512> name(path);
    const int fd = ::open(name.get(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // Checked before the chunk is added, so the buffer never grows past kMaxEntitlements * 512
        // bytes however large the file is.
        if (bytes.count + int(n) > kMaxEntitlements * 512) {
            ::close(fd);
            return false;
        }
        bytes.addArray(chunk, int(n));
    }
    ::close(fd);
    return true;
}

} // namespace

} // namespace Store

using namespace Store;

iOSAppStoreHandler& iOSAppStoreHandler::Get() {
    // Never destroyed: the store may answer until the very end of the run.
    static iOSAppStoreHandler* handler = new iOSAppStoreHandler();
    return *handler;
}

void iOSAppStoreHandler::SetService(cStoreService* service) {
    gService = service;
    // Called for its side effect: it registers the handler as observer of the newly selected
    // service.
    Get().Service();
}

iOSAppStoreHandler::iOSAppStoreHandler() {
    clean();
    mState = eState_None;
    mBusy = false;
}

// The shared handler never gets here; this serves handlers constructed separately, so the service
// does not keep a pointer to a dead observer.
iOSAppStoreHandler::~iOSAppStoreHandler() {
    if (gService)
        gService->SetObserver(nullptr);
}

// Registers this handler on every use, so a service that was just swapped in has its observer
// before the first request reaches it.
cStoreService* iOSAppStoreHandler::Service() {
    cStoreService* service = CurrentService();
    service->SetObserver(this);
    return service;
}

bool iOSAppStoreHandler::canMakePurchases() {
    return Service()->CanMakePayments();
}

// Asks the service directly, without creating the shared handler or registering an observer.
bool iOSAppStoreHandler::HasStore() {
    return CurrentService()->CanMakePayments();
}

// Replaces any earlier price waiter, which then gets no callback. A null process sends an empty
// SKU list. All fields are set before the request because the answer may come during the call.
void iOSAppStoreHandler::getAvailableProducts(cPriceWaiter* process) {
    cleanSKUProcess();
    mBusy = true;
    mState = eState_GetProducts;
    mSKUProcess = process;
    Service()->RequestProducts(process ? process->GetSKUList() : Qo::DynamicArray<Qo::String>());
}

// Only the products request starts here; the payment is added in OnProductsResponse when the store
// returns this id. If payments are not allowed, the process hears false before this method
// returns.
void iOSAppStoreHandler::purchaseProduct(ciOSAppStoreHandler* process, const Qo::PureString& productId) {
    cleanBuyTableProcess();
    mProductId = productId;
    mBuyProcess = process;
    mState = eState_PurchaseTable;
    if (canMakePurchases()) {
        mBusy = true;
        Qo::DynamicArray<Qo::String> one;
        one.add(mProductId);
        Service()->RequestProducts(one);
        return;
    }
    if (process)
        process->OnRequestPurchaseProductsFinished(false);
    mBuyProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::restorePurchasedProducts(ciOSAppStoreHandler* process) {
    cleanRestoreProcess();
    mBusy = true;
    mRestoreProcess = process;
    mState = eState_Restore;
    Service()->RestoreCompletedTransactions();
}

// Forgets the waiting processes without deleting them, as they are not owned here. mState and
// requests already sent to the service are left alone; a late answer finds a null pointer and
// calls nobody.
void iOSAppStoreHandler::clean() {
    mSKUProcess = nullptr;
    mBuyProcess = nullptr;
    mRestoreProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::cleanSKUProcess() {
    mSKUProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::cleanBuyTableProcess() {
    mBuyProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::cleanRestoreProcess() {
    mRestoreProcess = nullptr;
    mBusy = false;
}

void iOSAppStoreHandler::SetAccount(const Qo::PureString& account) {
    // Compared before the assignment, since afterwards the two would always be equal. Setting the
    // same account again sends no request, and an empty one only stops further crediting.
    const bool changed = !(mAccount == account);
    mAccount = account;
    if (changed && account.getLength())
        Service()->RequestUnfinished(account);
}

void iOSAppStoreHandler::SetEntitlementFile(const Qo::PureString& path) {
    mEntitlementPath = path;
    mEntitlements.removeAll();
    Qo::DynamicArray<char> bytes;
    // An empty path or unreadable file leaves the list empty, which is also the normal case before
    // the first credit is saved.
    if (!path.getLength() || !ReadWholeFile(mEntitlementPath, bytes))
        return;
    if (!ReadEntitlements(bytes.items, bytes.count, mEntitlements)) {
        // A failed parse may have filled part of the list, so everything is dropped rather than
        // keeping some entries.
        mEntitlements.removeAll();
        CatalogueLogAt(Qo::LogLevel_ERROR,
                       "store: the entitlement file is damaged; it is kept until a credit "
                       "replaces it");
    }
}

// Matches by transaction id alone, whichever account was credited.
bool iOSAppStoreHandler::IsCredited(const Qo::PureString& transactionId) const {
    for (int i = 0; i < mEntitlements.count; ++i)
        if (mEntitlements[i].id == transactionId)
            return true;
    return false;
}

// The order is save, then finish. If the run stops between the two, the store offers the
// transaction again, the id is found in the list, and it is finished without a second credit. A
// refused transaction is left unfinished.
bool iOSAppStoreHandler::Credit(const sTransaction& transaction) {
    if (IsCredited(transaction.id)) {
        CatalogueLogAt(Qo::LogLevel_WARNING, "store: transaction %n was credited before", transaction.id);
        Service()->FinishTransaction(transaction);
        return true;
    }
    if (!transaction.valid) {
        CatalogueLogAt(Qo::LogLevel_WARNING, "store: transaction %n has no valid receipt; not credited",
                       transaction.id);
        return false;
    }
    // With no account set nothing new is credited, even if the transaction's account is empty too.
    if (!mAccount.getLength() || !(transaction.account == mAccount)) {
        CatalogueLogAt(Qo::LogLevel_WARNING, "store: transaction %n belongs to another account; not credited",
                       transaction.id);
        return false;
    }
    sEntitlement entry;
    entry.id = transaction.id;
    entry.product = transaction.product;
    entry.account = transaction.account;
    entry.time = transaction.time;
    mEntitlements.add(entry);
    // Without a path, credits live in memory only and still count as successful.
    if (mEntitlementPath.getLength()) {
        const Qo::String text = WriteEntitlements(mEntitlements);
        Qo::StringZeroTerminator<512> path(mEntitlementPath);
        if (!PlatformLib::Linux::SaveFileAtomically(path.get(), text.getText(), text.getLength())) {
            // Not finished either: the store keeps it and offers it again.
            mEntitlements.remove();
            CatalogueLogAt(Qo::LogLevel_ERROR, "store: transaction %n could not be saved; not credited",
                           transaction.id);
            return false;
        }
    }
    CatalogueLogAt(Qo::LogLevel_INFO, "store: credited %n for %n", transaction.id, transaction.product);
    Service()->FinishTransaction(transaction);
    if (mCreditListener)
        mCreditListener();
    return true;
}

// Reports to the buying process at most once, because its pointer is cleared before the callback.
// In other states only the busy flag changes.
void iOSAppStoreHandler::EndPurchase(bool success) {
    if (mState == eState_PurchaseTable) {
        if (mBuyProcess) {
            ciOSAppStoreHandler* process = mBuyProcess;
            mBuyProcess = nullptr;
            mState = eState_None;
            process->OnRequestPurchaseProductsFinished(success);
        }
    }
    mBusy = false;
}

void iOSAppStoreHandler::OnProductsResponse(const Qo::DynamicArray<sProduct>& products) {
    if (mState == eState_GetProducts) {
        if (products.count == 0) {
            if (mSKUProcess) {
                sPriceAnswer answer;
                answer.currency = "UNKNOWN";
                answer.priceText = "BUY";
                answer.priceTemplate = "???";
                cPriceWaiter* waiter = mSKUProcess;
                mSKUProcess = nullptr;
                waiter->OnPriceAnswer(answer);
            }
        }
        // Each product goes to the listener, but only the first reaches the price waiter, whose
        // pointer is cleared before it is called.
        for (int i = 0; i < products.count; ++i) {
            const sProduct& product = products[i];
            CatalogueLogAt(Qo::LogLevel_INFO, "%n", product.sku);
            CatalogueLogAt(Qo::LogLevel_INFO, "%n", product.title);
            CatalogueLogAt(Qo::LogLevel_INFO, "%n", product.description);
            CatalogueLogAt(Qo::LogLevel_INFO, "%n", product.price);
            CatalogueLogAt(Qo::LogLevel_INFO, "%n", product.currency);
            CatalogueLogAt(Qo::LogLevel_INFO, "%n %n", product.price, product.currency);
            sPriceAnswer answer;
            answer.sku = product.sku;
            answer.price = product.price;
            answer.currency = product.currency;
            answer.priceText = FormatPriceText(product);
            answer.priceTemplate = PriceTemplate(answer.priceText, product.symbol, product.currency);
            // Logs whether the currency leads: "USD%n" gives YES, "%nEUR" gives NO.
            CatalogueLogAt(
                Qo::LogLevel_INFO,
                answer.priceTemplate.getLength() && answer.priceTemplate.getText()[0] != '%' ? "YES" : "NO");
            if (mProductListener)
                mProductListener(answer);
            if (mSKUProcess) {
                cPriceWaiter* waiter = mSKUProcess;
                mSKUProcess = nullptr;
                waiter->OnPriceAnswer(answer);
            }
        }
        mState = eState_None;
        mBusy = false;
        return;
    }
    // With no request or a restore in progress, a products response has no use and is dropped.
    if (mState != eState_PurchaseTable)
        return;
    if (products.count == 0) {
        // The process waits on its wait box until the player cancels it.
        CatalogueLogAt(Qo::LogLevel_WARNING, "store: the store knows no product %n", mProductId);
        return;
    }
    if (products[0].sku == mProductId) {
        mBusy = true;
        Service()->AddPayment(mProductId);
    }
}

void iOSAppStoreHandler::OnTransactionsUpdated(const Qo::DynamicArray<sTransaction>& transactions) {
    for (int i = 0; i < transactions.count; ++i) {
        const sTransaction& t = transactions[i];
        switch (t.state) {
        case eTransaction_Purchased: {
            CatalogueLogAt(Qo::LogLevel_INFO, "%n %n", t.product, mProductId);
            // Compared and credited before it is finished: a stop in between brings it back.
            const bool credited = Credit(t);
            // A transaction for another product has been credited by now, but must not end the
            // purchase in flight. The break leaves the switch only, so the loop goes on to the
            // next transaction.
            if (!(t.product == mProductId))
                break;
            CatalogueLogAt(Qo::LogLevel_INFO, "Purchased");
            if (mState == eState_PurchaseTable)
                CatalogueLogAt(Qo::LogLevel_INFO, "Purchased: eState_PurchaseTable");
            EndPurchase(credited);
            break;
        }
        case eTransaction_Failed:
            CatalogueLogAt(Qo::LogLevel_INFO, "Purchase failed ");
            Service()->FinishTransaction(t);
            // Another product's failure leaves the purchase in flight waiting.
            if (t.product == mProductId)
                EndPurchase(false);
            break;
        case eTransaction_Restored: {
            CatalogueLogAt(Qo::LogLevel_INFO, "Restored ");
            const bool credited = Credit(t);
            if (t.product == mProductId)
                EndPurchase(credited);
            break;
        }
        default:
            // Purchasing and deferred: the transaction stays in the queue, the flows wait.
            CatalogueLogAt(Qo::LogLevel_INFO, "Purchasing");
            break;
        }
    }
}

void iOSAppStoreHandler::OnRestoreFinished() {
    // A copy, because Credit and FinishTransaction call back into the service that owns the queue
    // while the loop runs.
    const Qo::DynamicArray<sTransaction> queue = Service()->Transactions();
    Qo::DynamicArray<sTransaction> kept;
    for (int i = 0; i < queue.count; ++i) {
        const sTransaction& t = queue[i];
        if (t.state == eTransaction_Purchased || t.state == eTransaction_Restored) {
            // Credit also returns true for transactions credited earlier, so kept holds old and
            // new purchases alike. Refused ones are left out, yet the restore itself is still
            // reported as successful.
            if (Credit(t))
                kept.add(t);
        } else if (t.state == eTransaction_Failed) {
            Service()->FinishTransaction(t);
        }
    }
    if (mState == eState_Restore && mRestoreProcess) {
        ciOSAppStoreHandler* process = mRestoreProcess;
        mRestoreProcess = nullptr;
        // The list is a local, so the process must copy whatever it needs before its callback
        // returns.
        process->OnRequestRestoreProductsFinished(true, &kept, 0);
    }
    mBusy = false;
}

void iOSAppStoreHandler::OnRestoreFailed(int error) {
    CatalogueLogAt(Qo::LogLevel_WARNING, "store: restore failed (%n)", error);
    if (mState == eState_Restore && mRestoreProcess) {
        ciOSAppStoreHandler* process = mRestoreProcess;
        mRestoreProcess = nullptr;
        process->OnRequestRestoreProductsFinished(false, nullptr, kRestoreFailed);
    }
    mBusy = false;
}
