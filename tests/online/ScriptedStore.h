#pragma once

// A scripted store for the store handler's tests: products requests are held until the test
// releases them (in any order), payments and restores only record themselves, and the test
// injects transactions of any state, product and account into the queue whenever it likes.

#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/StoreService.h"

#include <string>
#include <vector>

namespace qotest {

class ScriptedStore : public Store::cStoreService {
public:
    bool paymentsAllowed = true;
    std::vector<std::vector<std::string>> productRequests;
    std::vector<std::string> payments;
    std::vector<std::string> finished;
    std::vector<std::string> unfinishedAsked;
    int restores = 0;

    bool CanMakePayments() override { return paymentsAllowed; }
    void RequestProducts(const Qo::DynamicArray<Qo::String>& skus) override {
        std::vector<std::string> list;
        for (int i = 0; i < skus.count; ++i)
            list.emplace_back(skus[i].getText(), size_t(skus[i].getLength()));
        productRequests.push_back(list);
    }
    void AddPayment(const Qo::PureString& sku) override {
        payments.emplace_back(sku.getText(), size_t(sku.getLength()));
    }
    void FinishTransaction(const Store::sTransaction& t) override {
        finished.emplace_back(t.id.getText(), size_t(t.id.getLength()));
        for (int i = 0; i < m_queue.count; ++i)
            if (m_queue[i].id == t.id) {
                m_queue.removeAt(i);
                break;
            }
    }
    void RestoreCompletedTransactions() override { ++restores; }
    void RequestUnfinished(const Qo::PureString& account) override {
        unfinishedAsked.emplace_back(account.getText(), size_t(account.getLength()));
    }
    const Qo::DynamicArray<Store::sTransaction>& Transactions() override { return m_queue; }

    static Store::sProduct Product(const char* sku, float price, const char* currency, const char* symbol,
                                   bool symbolFirst, const char* mark = ".", int decimals = 2) {
        Store::sProduct p;
        p.sku = sku;
        p.price = price;
        p.currency = currency;
        p.symbol = symbol;
        p.symbolFirst = symbolFirst;
        p.decimalMark = mark;
        p.decimals = decimals;
        return p;
    }
    static Store::sTransaction Transaction(const char* id, const char* product, int state,
                                           const char* account = "u1", bool valid = true) {
        Store::sTransaction t;
        t.id = id;
        t.product = product;
        t.state = state;
        t.account = account;
        t.valid = valid;
        t.time = 1700000000;
        t.signature = "sig";
        return t;
    }

    // Answers the oldest held products request with these records.
    void Release(const std::vector<Store::sProduct>& products) {
        Qo::DynamicArray<Store::sProduct> list;
        for (const auto& p : products)
            list.add(p);
        m_observer->OnProductsResponse(list);
    }
    // Puts the transactions in the queue and tells the observer.
    void Inject(const std::vector<Store::sTransaction>& transactions) {
        Qo::DynamicArray<Store::sTransaction> list;
        for (const auto& t : transactions) {
            list.add(t);
            m_queue.add(t);
        }
        m_observer->OnTransactionsUpdated(list);
    }
    // Queue only, nobody told (what a restore finds).
    void Queue(const Store::sTransaction& t) { m_queue.add(t); }
    void FinishRestore() { m_observer->OnRestoreFinished(); }
    void FailRestore(int error) { m_observer->OnRestoreFailed(error); }

private:
    Qo::DynamicArray<Store::sTransaction> m_queue;
};

// A price query as the store handler sees it: its SKU list and the answers it got.
struct PriceWaiter : Store::cPriceWaiter {
    Qo::DynamicArray<Qo::String> skus;
    std::vector<Store::sPriceAnswer> answers;
    const Qo::DynamicArray<Qo::String>& GetSKUList() const override { return skus; }
    void OnPriceAnswer(const Store::sPriceAnswer& a) override { answers.push_back(a); }
};

} // namespace qotest
