#pragma once

// The program's store: a client of the store server, JSON over HTTPS (the HTTP layer: peers
// verified, no redirects) below the store address. Purchased and restored transactions are
// sent back to the server for validation before the handler hears of them; its answers are
// taken between frames (Poll).

#include "Catalogue/StoreService.h"
#include "PlatformLib/HTTP.h"

class cStoreServerClient : public Store::cStoreService {
public:
    // "host:port"; empty (or not a plain host and port): no store.
    explicit cStoreServerClient(const Qo::PureString& address);
    ~cStoreServerClient() override;

    bool CanMakePayments() override;
    void RequestProducts(const Qo::DynamicArray<Qo::String>& skus) override;
    void AddPayment(const Qo::PureString& sku) override;
    void FinishTransaction(const Store::sTransaction& transaction) override;
    void RestoreCompletedTransactions() override;
    void RequestUnfinished(const Qo::PureString& account) override;
    const Qo::DynamicArray<Store::sTransaction>& Transactions() override { return m_queue; }

    // Takes the answers that arrived; called once a frame.
    void Poll();
    int PendingCount() const { return m_pending.count; }

private:
    enum eKind { eProducts, ePurchase, eValidate, eFinish, eReceipts, eRestore };
    struct sPending {
        PlatformLib::RCOReference<PlatformLib::IphoneHTTP> http;
        int kind = eProducts;
        int batch = -1;
        int index = -1;
    };
    struct sBatch {
        Qo::DynamicArray<Store::sTransaction> transactions;
        int waiting = 0;
        bool restore = false;
        bool failed = false;
    };
    bool Send(int kind, const char* route, const Qo::String& body, int batch = -1, int index = -1);
    void OnAnswer(const sPending& pending, bool ok, const char* bytes, int n);
    void TakeTransactions(const char* bytes, int n, bool restore);
    void Deliver(int batch);

    Qo::String m_address;
    Qo::String m_account;
    Qo::DynamicArray<Store::sTransaction> m_queue;
    Qo::DynamicArray<sPending> m_pending;
    Qo::DynamicArray<sBatch> m_batches;
};
