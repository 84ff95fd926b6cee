/*
 * Drives the app store handler against a scripted store, so that no store answer arrives until a
 * test delivers it. A purchase runs in two steps: the handler first asks for the product, and
 * after a matching answer it queues a payment, whose outcome comes back later as an injected
 * transaction. The fixture signs in account u1 and records the buyer's callbacks, and the tests
 * compare these with what the handler credited and what the store was told to finish. The last two
 * tests need no handler and check the entitlement file and the reply reader on good and damaged
 * text.
 */
#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/CatalogueLog.h"
#include "online/ScriptedStore.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Store;
using qotest::ScriptedStore;

namespace {

// Builds the string from the stated length, so the text needs no terminating zero. A null text
// pointer is replaced by "", which goes with a length of 0.
std::string S(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

using Waiter = qotest::PriceWaiter;

// Keeps one entry per callback, so the size of each vector tells how often the handler reported,
// and an empty vector means it has not reported yet.
struct Buyer : ciOSAppStoreHandler {
    std::vector<bool> purchases;
    std::vector<std::vector<std::string>> restored;
    std::vector<int> restoreErrors;
    void OnRequestPurchaseProductsFinished(bool success) override { purchases.push_back(success); }
    // Adds to both restore vectors on each call, so entry i of one belongs to entry i of the
    // other. A null list is recorded as an empty list of ids.
    void OnRequestRestoreProductsFinished(bool success, const Qo::DynamicArray<sTransaction>* list,
                                          int error) override {
        std::vector<std::string> ids;
        for (int i = 0; list && i < list->count; ++i)
            ids.push_back(S((*list)[i].id));
        restored.push_back(ids);
        // The error is kept only for a failure; a success is stored as 0 whatever code came with
        // it.
        restoreErrors.push_back(success ? 0 : error);
    }
};

// Global because the listener is handed over as a plain function pointer, which can carry no state
// of its own. SetUp empties it for each test.
std::vector<sPriceAnswer> gListened;
void Listen(const sPriceAnswer& a) {
    gListened.push_back(a);
}

class StoreHandlerTest : public ::testing::Test {
protected:
    // The service is set before the handler is made, and the handler is made the store's observer
    // before the sign-in, so that whatever the sign-in asks for has a receiver.
    void SetUp() override {
        iOSAppStoreHandler::SetService(&store);
        handler.reset(new iOSAppStoreHandler());
        store.SetObserver(handler.get());
        handler->SetAccount("u1");
        gListened.clear();
    }
    // The handler goes first, while the store it works with still exists. The service is static
    // and outlives the fixture, so it is reset rather than left pointing at this store.
    void TearDown() override {
        handler.reset();
        iOSAppStoreHandler::SetService(nullptr);
    }
    // A purchase of "A" whose payment is in the queue.
    void StartPurchase() {
        // Asking for the product does not pay yet; the payment is queued once Release answers with
        // a product of the same name. A failed ASSERT here leaves only this helper, and the
        // calling test runs on.
        handler->purchaseProduct(&buyer, "A");
        store.Release({ScriptedStore::Product("A", 0.99f, "USD", "$", true)});
        ASSERT_EQ(store.payments, std::vector<std::string>{"A"});
    }
    ScriptedStore store;
    std::unique_ptr<iOSAppStoreHandler> handler;
    Buyer buyer;
};

// The store answers in the order b, a, c although a, b, c was asked. The waiter's single answer is
// b, so "first" means first in the answer and not in the request.
TEST_F(StoreHandlerTest, PriceRequestGivesTheFirstProductToTheWaiterAndEveryProductToTheListener) {
    handler->SetProductListener(&Listen);
    Waiter waiter;
    waiter.skus.add("a");
    waiter.skus.add("b");
    waiter.skus.add("c");
    handler->getAvailableProducts(&waiter);
    EXPECT_TRUE(handler->IsBusy());
    ASSERT_EQ(store.productRequests.size(), 1u);
    EXPECT_EQ(store.productRequests[0], (std::vector<std::string>{"a", "b", "c"}));
    // The arguments after the symbol say whether it comes first, which decimal separator to use
    // and how many decimals to show. So 0.99 with the symbol last and a comma becomes "0,99 €",
    // and 120 with 0 decimals becomes "¥120".
    store.Release({ScriptedStore::Product("b", 0.99f, "USD", "$", true),
                   ScriptedStore::Product("a", 0.99f, "EUR", "€", false, ","),
                   ScriptedStore::Product("c", 120, "JPY", "¥", true, ".", 0)});
    ASSERT_EQ(waiter.answers.size(), 1u);
    EXPECT_EQ(S(waiter.answers[0].sku), "b");
    ASSERT_EQ(gListened.size(), 3u);
    const char* texts[] = {"$0.99", "0,99 €", "¥120"};
    // The template puts the currency code, not the symbol, on the side where the symbol stands:
    // EUR follows %n because its symbol comes last.
    const char* templates[] = {"USD%n", "%nEUR", "JPY%n"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(S(gListened[size_t(i)].priceText), texts[i]);
        EXPECT_EQ(S(gListened[size_t(i)].priceTemplate), templates[i]);
    }
    EXPECT_FALSE(handler->IsBusy());
    EXPECT_EQ(handler->GetState(), iOSAppStoreHandler::eState_None);
}

// An empty answer still calls the waiter once, with placeholder texts and a price of 0, so a
// waiter is not left without a reply.
TEST_F(StoreHandlerTest, PriceRequestTheStoreCannotAnswerGivesBuyAndUnknown) {
    Waiter waiter;
    waiter.skus.add("zz");
    handler->getAvailableProducts(&waiter);
    store.Release({});
    ASSERT_EQ(waiter.answers.size(), 1u);
    EXPECT_EQ(S(waiter.answers[0].currency), "UNKNOWN");
    EXPECT_EQ(S(waiter.answers[0].priceText), "BUY");
    EXPECT_EQ(S(waiter.answers[0].priceTemplate), "???");
    EXPECT_EQ(waiter.answers[0].price, 0.0f);
}

TEST_F(StoreHandlerTest, PaymentsNotAllowedFailAtOnceWithoutAsking) {
    store.paymentsAllowed = false;
    handler->purchaseProduct(&buyer, "A");
    // The failure is reported inside purchaseProduct itself: nothing has been released or injected
    // at this point.
    EXPECT_EQ(buyer.purchases, std::vector<bool>{false});
    EXPECT_TRUE(store.productRequests.empty());
    EXPECT_FALSE(handler->IsBusy());
}

TEST_F(StoreHandlerTest, ResponseNamingAnotherProductStartsNoPayment) {
    handler->purchaseProduct(&buyer, "A");
    // The names differ, so no payment is queued, and the buyer hears neither success nor failure.
    store.Release({ScriptedStore::Product("B", 1, "USD", "$", true)});
    EXPECT_TRUE(store.payments.empty());
    EXPECT_TRUE(buyer.purchases.empty());
    // An empty answer leaves the purchase waiting too.
    handler->purchaseProduct(&buyer, "A");
    store.Release({});
    EXPECT_TRUE(store.payments.empty());
    EXPECT_TRUE(buyer.purchases.empty());
}

TEST_F(StoreHandlerTest, MatchingPurchaseIsCreditedThenFinishedThenReported) {
    StartPurchase();
    store.Inject({ScriptedStore::Transaction("t1", "A", eTransaction_Purchased)});
    EXPECT_EQ(buyer.purchases, std::vector<bool>{true});
    EXPECT_FALSE(handler->IsBusy());
    EXPECT_TRUE(handler->IsCredited("t1"));
    EXPECT_EQ(store.finished, std::vector<std::string>{"t1"});
    // Finishing a transaction takes it out of the store's queue, so nothing is left to be
    // delivered again.
    EXPECT_EQ(store.Transactions().count, 0);
}

// Each case injects one transaction while a payment for A is pending. One for product B is settled
// by itself and leaves the purchase of A waiting. One for A without a valid receipt for this
// account ends the purchase as failed but is not finished, so the store keeps it. Deferred and
// purchasing decide nothing yet.
TEST_F(StoreHandlerTest, TransactionsArrivingDuringAPurchase) {
    struct Case {
        const char* name;
        sTransaction transaction;
        bool credited;
        bool finished;
        // Empty means that the purchase of A is still open, and the loop then also expects the
        // handler to be busy.
        std::vector<bool> reported;
        // A line the store's log must hold ("" for none asked).
        const char* logged;
    };
    const Case cases[] = {
        {"another product purchased",
         ScriptedStore::Transaction("x", "B", eTransaction_Purchased),
         true,
         true,
         {},
         "store: credited x for B"},
        {"another product failed",
         ScriptedStore::Transaction("x", "B", eTransaction_Failed),
         false,
         true,
         {},
         "Purchase failed "},
        {"another product restored",
         ScriptedStore::Transaction("x", "B", eTransaction_Restored),
         true,
         true,
         {},
         "Restored "},
        {"another account",
         ScriptedStore::Transaction("x", "A", eTransaction_Purchased, "u2"),
         false,
         false,
         {false},
         "store: transaction x belongs to another account; not credited"},
        {"bad signature",
         ScriptedStore::Transaction("x", "A", eTransaction_Purchased, "u1", false),
         false,
         false,
         {false},
         "store: transaction x has no valid receipt; not credited"},
        {"purchased",
         ScriptedStore::Transaction("x", "A", eTransaction_Purchased),
         true,
         true,
         {true},
         "Purchased: eState_PurchaseTable"},
        {"failed",
         ScriptedStore::Transaction("x", "A", eTransaction_Failed),
         false,
         true,
         {false},
         "Purchase failed "},
        {"restored",
         ScriptedStore::Transaction("x", "A", eTransaction_Restored),
         true,
         true,
         {true},
         "Restored "},
        {"deferred",
         ScriptedStore::Transaction("x", "A", eTransaction_Deferred),
         false,
         false,
         {},
         "Purchasing"},
        {"purchasing",
         ScriptedStore::Transaction("x", "A", eTransaction_Purchasing),
         false,
         false,
         {},
         "Purchasing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's own SetUp runs once per test, so each case rebuilds it by hand. TearDown
        // comes first because the handler must be gone before the store is overwritten in place.
        TearDown();
        store = ScriptedStore();
        buyer = Buyer();
        SetUp();
        StartPurchase();
        // Created after StartPurchase, so that it holds only the lines caused by the injected
        // transaction.
        qotest::LogLines log(log_catalogue);
        sTransaction t = c.transaction;
        // A marker that is easy to search for: the loop below fails if a signature reaches the
        // log. It does not change the validity given to Transaction, as the "purchased" case is
        // still credited.
        t.signature = "SECRET-SIGNATURE";
        store.Inject({t});
        EXPECT_EQ(handler->IsCredited("x"), c.credited);
        EXPECT_EQ(!store.finished.empty(), c.finished);
        EXPECT_EQ(buyer.purchases, c.reported);
        EXPECT_EQ(handler->IsBusy(), c.reported.empty());
        // Compares whole lines, so the trailing space in texts such as "Purchase failed " matters.
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), c.logged), log.lines.end());
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
}

// The second delivery of t1 adds no entitlement but is finished again; otherwise the store would
// keep a transaction that has already been credited.
TEST_F(StoreHandlerTest, CreditedTransactionIsNotCreditedTwice) {
    StartPurchase();
    store.Inject({ScriptedStore::Transaction("t1", "A", eTransaction_Purchased)});
    store.Inject({ScriptedStore::Transaction("t1", "A", eTransaction_Purchased)});
    EXPECT_EQ(handler->GetEntitlements().count, 1);
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t1", "t1"}));
}

TEST_F(StoreHandlerTest, LatePurchaseAfterCleanIsCreditedFinishedAndFreesTheHandler) {
    StartPurchase();
    // Gives up the wait for the payment, which lets the next purchaseProduct start. The payment
    // itself is not withdrawn, so its transaction can still arrive, as t9 does below.
    handler->cleanBuyTableProcess();
    handler->purchaseProduct(&buyer, "A");
    store.Release({ScriptedStore::Product("A", 0.99f, "USD", "$", true)});
    handler->cleanBuyTableProcess();
    EXPECT_FALSE(handler->IsBusy());
    store.Inject({ScriptedStore::Transaction("t9", "A", eTransaction_Purchased)});
    EXPECT_TRUE(handler->IsCredited("t9"));
    EXPECT_EQ(store.finished, std::vector<std::string>{"t9"});
    // The buyer's wait was cleaned away, so the late credit is made without a callback.
    EXPECT_TRUE(buyer.purchases.empty());
    EXPECT_FALSE(handler->IsBusy());
}

TEST_F(StoreHandlerTest, StopBetweenPaymentAndCreditComesBackAtTheNextSignInOnce) {
    qotest::TempDir folder;
    const std::string path = folder.path() + "/entitlements";
    handler->SetEntitlementFile(path.c_str());
    StartPurchase();
    // The program stops here: the store still holds the unfinished transaction.
    handler.reset(new iOSAppStoreHandler());
    // The store was given the previous handler as its observer, so it must be pointed at the new
    // one before anything else is delivered.
    store.SetObserver(handler.get());
    handler->SetEntitlementFile(path.c_str());
    handler->SetAccount("u1");
    // One question per sign-in: the first from SetUp, the second from the restarted handler.
    EXPECT_EQ(store.unfinishedAsked, (std::vector<std::string>{"u1", "u1"}));
    store.Inject({ScriptedStore::Transaction("t5", "A", eTransaction_Purchased)});
    handler.reset(new iOSAppStoreHandler());
    store.SetObserver(handler.get());
    handler->SetEntitlementFile(path.c_str());
    handler->SetAccount("u1");
    // This third handler knows t5 only from the file. The count stays at 1, which shows that the
    // saved entitlement was read back and stops a second credit.
    store.Inject({ScriptedStore::Transaction("t5", "A", eTransaction_Purchased)});
    EXPECT_EQ(handler->GetEntitlements().count, 1);
    EXPECT_EQ(store.finished, (std::vector<std::string>{"t5", "t5"}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask keeps only the permission bits: the owner may read and write, nobody else may do
    // either.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreHandlerTest, RestorePassesPurchasedAndRestoredInQueueOrderAndFailureGivesItsCode) {
    // Of these four, p and r reach the buyer in queue order, f leaves the queue without being
    // passed on, and w stays because it is undecided.
    store.Queue(ScriptedStore::Transaction("p", "A", eTransaction_Purchased));
    store.Queue(ScriptedStore::Transaction("f", "B", eTransaction_Failed));
    store.Queue(ScriptedStore::Transaction("w", "D", eTransaction_Deferred));
    store.Queue(ScriptedStore::Transaction("r", "C", eTransaction_Restored));
    handler->restorePurchasedProducts(&buyer);
    EXPECT_EQ(store.restores, 1);
    store.FinishRestore();
    ASSERT_EQ(buyer.restored.size(), 1u);
    EXPECT_EQ(buyer.restored[0], (std::vector<std::string>{"p", "r"}));
    EXPECT_EQ(store.Transactions().count, 1); // the deferred one stays
    EXPECT_FALSE(handler->IsBusy());
    handler->restorePurchasedProducts(&buyer);
    store.FailRestore(5);
    // The buyer receives the handler's own code, not the 5 that the store gave.
    EXPECT_EQ(buyer.restoreErrors.back(), -1984);
    // An answer with no restore in flight credits and calls nothing.
    store.Queue(ScriptedStore::Transaction("q", "E", eTransaction_Restored));
    store.FinishRestore();
    EXPECT_TRUE(handler->IsCredited("q"));
    // The two calls are the restore that finished and the one that failed.
    EXPECT_EQ(buyer.restored.size(), 2u);
}

TEST(StoreFiles, EntitlementFileReadsWhatItWroteAndRefusesDamage) {
    Qo::DynamicArray<sEntitlement> in, out;
    sEntitlement e;
    e.id = "t1";
    e.product = "A";
    e.account = "u1";
    e.time = 42;
    in.add(e);
    const Qo::String text = WriteEntitlements(in);
    ASSERT_TRUE(ReadEntitlements(text.getText(), text.getLength(), out));
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(S(out[0].product), "A");
    EXPECT_EQ(out[0].time, 42);
    // In order: no text, another version number, a last line without its newline, a missing time,
    // a time that is not a number, a field too many, and an empty product between two spaces.
    for (const char* bad :
         {"", "entitlements 2\n", "entitlements 1\nt1 A u1 42", "entitlements 1\nt1 A u1\n",
          "entitlements 1\nt1 A u1 4x\n", "entitlements 1\nt1 A u1 42 9\n", "entitlements 1\nt1  u1 42\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadEntitlements(bad, int(strlen(bad)), out));
    }
}

TEST(StoreFiles, ReplyReaderTakesFlatRecordsAndRefusesTheRest) {
    const std::string good =
        R"({"ok":true,"products":[{"id":"A","price":0.99,"currency":"USD","symbol":"\u0024",)"
        R"("symbolFirst":true}, {"id":"B","price":"x","currency":"EUR"}]})";
    sReplyRecord top;
    Qo::DynamicArray<sReplyRecord> items;
    ASSERT_TRUE(ReadReply(good.data(), int(good.size()), "products", top, items));
    // Plain fields of the outer object land in top, while the objects of the array named in the
    // call become items.
    EXPECT_EQ(S(*top.Find("ok")), "true");
    ASSERT_EQ(items.count, 2);
    sProduct p;
    ASSERT_TRUE(ProductFromRecord(items[0], p));
    EXPECT_EQ(S(FormatPriceText(p)), "$0.99");
    // The record is valid JSON, so ReadReply accepts it; it is refused only here, where a price
    // given as text cannot make a product.
    EXPECT_FALSE(ProductFromRecord(items[1], p));
    // Besides broken syntax this covers valid JSON of the wrong shape: an array as the outer
    // value, a nested object, an array under another name and an array inside products. A lone
    // surrogate, a raw control character and text after the closing brace are refused too.
    for (const std::string& bad : std::vector<std::string>{
             "", "[]", "{", R"({"a":{}})", R"({"x":[1]})", R"({"a":"\ud800"})", R"({"a":1} x)", R"({"a":"b)",
             std::string("{\"a\":\"") + '\x01' + "\"}", R"({"products":[[]]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadReply(bad.data(), int(bad.size()), "products", top, items));
    }
    // Well formed and flat, but 70008 bytes long, so it is refused for its size.
    const std::string big = "{\"a\":\"" + std::string(70000, 'x') + "\"}";
    EXPECT_FALSE(ReadReply(big.data(), int(big.size()), "products", top, items));
    Qo::String json;
    AppendJsonText(json, "a\"b\\c\n");
    EXPECT_EQ(S(json), R"("a\"b\\c\u000a")");
}

} // namespace
