/*
 * Turns store calls into JSON requests and their replies into observer calls. Send puts each
 * request into m_pending, and Poll removes the finished ones and hands them to OnAnswer. A reply
 * with transactions becomes a batch, whose purchased and restored entries each go back for
 * validation; when the last of these answers is in, Deliver merges the batch into m_queue and
 * tells the observer. RequestUnfinished sets the account that purchases and restores send, so it
 * has to come before them.
 */
#include "Catalogue/StoreServerClient.h"

#include "Catalogue/CatalogueLog.h"

#include <cstdio>

using namespace Store;
using PlatformLib::DataBuffer;
using PlatformLib::IphoneHTTP;
using PlatformLib::RCOReference;

namespace {

// A plain "host:port": letters, digits, '.', '-', one ':' and a port; nothing that could
// change the path or the scheme.
bool PlainAddress(const Qo::PureString& address) {
    // The port is optional: "host" and "host:8443" pass, while "a:1:2" has two colons and "host/x"
    // has a character outside the set.
    if (address.getLength() == 0 || address.getLength() > 128)
        return false;
    int colons = 0;
    for (int i = 0; i < address.getLength(); ++i) {
        const char c = address.getText()[i];
        if (c == ':')
            ++colons;
        else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '-'))
            return false;
    }
    return colons <= 1;
}

// Appends one "key":"value" pair. The value is written as quoted, escaped text, also for numbers
// such as a time. Pass first for the pair right after '{', or a stray comma would break the
// object.
void Field(Qo::String& body, const char* key, const Qo::PureString& value, bool first = false) {
    if (!first)
        body += ',';
    AppendJsonText(body, key);
    body += ':';
    AppendJsonText(body, value);
}

} // namespace

// A refused address leaves m_address empty, which is the same state as no store: CanMakePayments
// is false and Send refuses each request.
cStoreServerClient::cStoreServerClient(const Qo::PureString& address) {
    if (PlainAddress(address))
        m_address = address;
    else if (address.getLength())
        CatalogueLogWarning("store: the store address is refused");
}

cStoreServerClient::~cStoreServerClient() {
    for (int i = 0; i < m_pending.count; ++i)
        m_pending[i].http->Cancel();
}

bool cStoreServerClient::CanMakePayments() {
    return m_address.getLength() > 0;
}

// Returns false when nothing was queued; no answer will come then, so a caller whose observer
// waits for one must report the end itself. The batch and index tell OnAnswer which transaction a
// validation belongs to and stay -1 for other kinds.
bool cStoreServerClient::Send(int kind, const char* route, const Qo::String& body, int batch, int index) {
    if (!m_address.getLength() || body.getLength() > kMaxBodyBytes)
        return false;
    Qo::String url("https://");
    url += m_address;
    url += Qo::PureString(route);
    sPending& pending = m_pending.add();
    pending.http =
        RCOReference<IphoneHTTP>(new IphoneHTTP(url, DataBuffer::Copy(body.getText(), body.getLength())));
    pending.kind = kind;
    pending.batch = batch;
    pending.index = index;
    return true;
}

void cStoreServerClient::RequestProducts(const Qo::DynamicArray<Qo::String>& skus) {
    Qo::String body("{\"ids\":[");
    for (int i = 0; i < skus.count; ++i) {
        if (i)
            body += ',';
        AppendJsonText(body, skus[i]);
    }
    body += Qo::PureString("]}");
    // No store or a list too long to send: the request ends with nothing known.
    if (!Send(eProducts, kRouteProducts, body) && m_observer)
        m_observer->OnProductsResponse(Qo::DynamicArray<sProduct>());
}

void cStoreServerClient::AddPayment(const Qo::PureString& sku) {
    Qo::String body("{");
    Field(body, "account", m_account, true);
    Field(body, "product", sku);
    body += '}';
    Send(ePurchase, kRoutePurchase, body);
}

// Drops the transaction from the local queue at once, without waiting for the server. The request
// carries the account of the transaction, not m_account, since another account may have been set
// since. One match is enough because Deliver keeps ids unique in the queue.
void cStoreServerClient::FinishTransaction(const sTransaction& transaction) {
    for (int i = 0; i < m_queue.count; ++i)
        if (m_queue[i].id == transaction.id) {
            m_queue.removeAt(i);
            break;
        }
    Qo::String body("{");
    Field(body, "account", transaction.account, true);
    Field(body, "id", transaction.id);
    body += '}';
    Send(eFinish, kRouteFinish, body);
}

void cStoreServerClient::RestoreCompletedTransactions() {
    Qo::String body("{");
    Field(body, "account", m_account, true);
    // Same route as RequestUnfinished; the restore value in the body and the kind kept in
    // m_pending tell the two apart.
    body += Qo::PureString(",\"restore\":true}");
    if (!Send(eRestore, kRouteReceipts, body) && m_observer)
        m_observer->OnRestoreFailed(-1);
}

void cStoreServerClient::RequestUnfinished(const Qo::PureString& account) {
    m_account = account;
    Qo::String body("{");
    Field(body, "account", m_account, true);
    body += Qo::PureString(",\"restore\":false}");
    Send(eReceipts, kRouteReceipts, body);
}

void cStoreServerClient::Poll() {
    for (int i = 0; i < m_pending.count;) {
        IphoneHTTP* http = m_pending[i].http.Get();
        if (http->GetState() != PlatformLib::eProcessState::Finished) {
            ++i;
            continue;
        }
        // Copied and removed before it is handled, because OnAnswer can reach Send and add to
        // m_pending. The copy also holds the HTTP object while its answer is read. The index stays
        // put, as the next entry has moved into this place.
        const sPending pending = m_pending[i];
        m_pending.removeAt(i);
        RCOReference<DataBuffer> body = http->GetResponseBody();
        // Transport success, status 200 and a body are all needed; otherwise OnAnswer gets null
        // and length 0 and must not read them.
        const bool ok = !http->HasError() && http->GetResponseCode() == 200 && body.Get();
        OnAnswer(pending, ok, ok ? body->GetData() : nullptr, ok ? body->GetLength() : 0);
    }
}

void cStoreServerClient::OnAnswer(const sPending& pending, bool ok, const char* bytes, int n) {
    sReplyRecord top;
    Qo::DynamicArray<sReplyRecord> items;
    switch (pending.kind) {
    case eProducts: {
        Qo::DynamicArray<sProduct> products;
        if (ok && ReadReply(bytes, n, "products", top, items)) {
            for (int i = 0; i < items.count; ++i) {
                sProduct product;
                // A record that cannot be converted is left out, and the rest of the list still
                // counts.
                if (ProductFromRecord(items[i], product))
                    products.add(product);
            }
        } else {
            CatalogueLogWarning("store: no product answer");
        }
        // Called after a failure too, with an empty list, so a request for products does not stay
        // unanswered.
        if (m_observer)
            m_observer->OnProductsResponse(products);
        break;
    }
    case ePurchase:
    case eReceipts:
    case eRestore:
        if (ok) {
            TakeTransactions(bytes, n, pending.kind == eRestore);
        } else {
            CatalogueLogWarning("store: no transaction answer");
            if (pending.kind == eRestore && m_observer)
                m_observer->OnRestoreFailed(-1);
        }
        break;
    case eValidate: {
        if (pending.batch < 0 || pending.batch >= m_batches.count)
            break;
        sBatch& batch = m_batches[pending.batch];
        // Values are kept as text, so the JSON boolean true is compared as "true". A failed
        // request, an unreadable reply or a missing key gives null, and the transaction stays
        // invalid.
        const Qo::String* valid =
            ok && ReadReply(bytes, n, nullptr, top, items) ? top.Find("valid") : nullptr;
        if (pending.index >= 0 && pending.index < batch.transactions.count)
            batch.transactions[pending.index].valid = valid && *valid == "true";
        // Counted down whatever the answer was, so one failed validation cannot hold back the rest
        // of the batch.
        if (--batch.waiting == 0)
            Deliver(pending.batch);
        break;
    }
    default:
        if (!ok)
            CatalogueLogWarning("store: the server did not take a finished transaction");
        break;
    }
}

void cStoreServerClient::TakeTransactions(const char* bytes, int n, bool restore) {
    sReplyRecord top;
    Qo::DynamicArray<sReplyRecord> items;
    if (!ReadReply(bytes, n, "transactions", top, items)) {
        CatalogueLogWarning("store: a transaction answer could not be read");
        if (restore && m_observer)
            m_observer->OnRestoreFailed(-1);
        return;
    }
    // The position is stored in each validation request, so it has to stay the same until the
    // batch is delivered; Deliver removes batches only from the end for this reason.
    const int index = m_batches.count;
    sBatch& batch = m_batches.add();
    batch.restore = restore;
    for (int i = 0; i < items.count; ++i) {
        sTransaction t;
        if (!TransactionFromRecord(items[i], t)) {
            CatalogueLogWarning("store: a transaction record is refused");
            continue;
        }
        // Only the server's word on a receipt counts, never the record's own.
        t.valid = false;
        batch.transactions.add(t);
    }
    for (int i = 0; i < batch.transactions.count; ++i) {
        const sTransaction& t = batch.transactions[i];
        // Purchasing, failed and deferred transactions have no receipt to check; they stay in the
        // batch and are delivered with valid false.
        if (t.state != eTransaction_Purchased && t.state != eTransaction_Restored)
            continue;
        // Enough for the longest 64-bit value: 20 characters with the sign, and the terminator.
        char time[24];
        snprintf(time, sizeof time, "%lld", static_cast<long long>(t.time));
        Qo::String body("{");
        Field(body, "id", t.id, true);
        Field(body, "product", t.product);
        Field(body, "account", t.account);
        Field(body, "time", Qo::PureString(time));
        Field(body, "signature", t.signature);
        body += '}';
        // Only requests that were queued are counted. Their answers come through Poll, so the
        // count cannot fall to 0 while this loop is still adding.
        if (Send(eValidate, kRouteValidate, body, index, i))
            ++m_batches[index].waiting;
    }
    // Nothing to wait for, as with an empty list or only deferred entries: the batch is delivered
    // now, since no answer would trigger it later.
    if (m_batches[index].waiting == 0)
        Deliver(index);
}

// Works on a copy, because the batch leaves m_batches before the observer is called. With batches
// 0, 1 and 2, if 1 ends first it is only emptied; when 2 ends, 2 and then 1 are removed, and 0
// stays while it waits.
void cStoreServerClient::Deliver(int index) {
    const sBatch batch = m_batches[index];
    if (index == m_batches.count - 1) {
        // Drop delivered batches from the end; earlier ones stay until theirs are done.
        m_batches.remove();
        while (m_batches.count && m_batches[m_batches.count - 1].waiting == 0 &&
               m_batches[m_batches.count - 1].transactions.count == 0)
            m_batches.remove();
    } else {
        m_batches[index].transactions.removeAll();
    }
    // A transaction whose id is already queued replaces the old entry in place, so a repeated
    // receipt neither doubles nor changes the queue order; new ones go to the end.
    for (int i = 0; i < batch.transactions.count; ++i) {
        bool known = false;
        for (int j = 0; j < m_queue.count && !known; ++j)
            known = m_queue[j].id == batch.transactions[i].id;
        if (!known)
            m_queue.add(batch.transactions[i]);
        else
            for (int j = 0; j < m_queue.count; ++j)
                if (m_queue[j].id == batch.transactions[i].id)
                    m_queue[j] = batch.transactions[i];
    }
    if (!m_observer)
        return;
    // A restore passes no list to the observer; the restored transactions are already in the queue
    // and can be read with Transactions.
    if (batch.restore)
        m_observer->OnRestoreFinished();
    else
        m_observer->OnTransactionsUpdated(batch.transactions);
}
