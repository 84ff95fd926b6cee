// The store server's client against a store served on the loopback address over HTTPS: the
// exchanges of prices, a purchase, the unfinished receipts of a sign-in and a restore; no store
// address; a server whose certificate nobody trusts.

#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/StoreServerClient.h"
#include "ChannelFixture.h"
#include "netserver/HttpsServer.h"
#include "online/LoopbackStore.h"
#include "online/ScriptedStore.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace Store;
using qotest::HttpAnswer;
using qotest::HttpRequestRecord;
using qotest::HttpsServer;

using qotest::LoopbackStore;

namespace storeservertest {
namespace {

using Waiter = qotest::PriceWaiter;

// Stores the length of each restored list, with -1 for a failure or a missing list, so that 0 is
// left to mean a success that restored nothing.
struct Buyer : ciOSAppStoreHandler {
    std::vector<bool> purchases;
    std::vector<int> restored;
    void OnRequestPurchaseProductsFinished(bool success) override { purchases.push_back(success); }
    void OnRequestRestoreProductsFinished(bool success, const Qo::DynamicArray<sTransaction>* list,
                                          int) override {
        restored.push_back(success && list ? list->count : -1);
    }
};

class StoreServerTest : public channeltest::ChannelTest {
protected:
    // Takes things down from user to used: the handler, the static service pointer, the client,
    // then HTTP requests still running, and the base fixture last.
    void TearDown() override {
        handler.reset();
        iOSAppStoreHandler::SetService(nullptr);
        client.reset();
        PlatformLib::IphoneHTTP::AbortAll();
        ChannelTest::TearDown();
    }
    // The server runs on the fixture's own clock, which settle moves forward. The store's routes
    // are installed before the client is connected.
    void start(const qotest::CertificateFiles* certificate = nullptr) {
        HttpsServer::Options options;
        options.clock = &channeltest::clockSeconds;
        options.certificate = certificate;
        https = std::make_unique<HttpsServer>(options);
        store.serve(*https);
        connect(https->Address());
    }
    // Can be called again after start. It then replaces both client and handler, so the test has
    // to sign in again on the new handler.
    void connect(const std::string& address) {
        client = std::make_unique<cStoreServerClient>(Qo::PureString(address.c_str()));
        iOSAppStoreHandler::SetService(client.get());
        handler = std::make_unique<iOSAppStoreHandler>();
        client->SetObserver(handler.get());
    }
    // Client and server share this thread, so each round moves the clock, runs the HTTP processes,
    // lets the server answer and hands results to the client. The limit of 20000 rounds of 0.001
    // stops a stuck exchange after 20 seconds of test time, and the check at the end reports it.
    void settle() {
        for (int i = 0; i < 20000 && (client->PendingCount() || PlatformLib::IphoneHTTP::GetRunningCount());
             ++i) {
            channeltest::advance(0.001);
            PlatformLib::gProcessManager.Update();
            if (https)
                https->Pump();
            client->Poll();
        }
        EXPECT_EQ(client->PendingCount(), 0);
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : https->Requests())
            out.push_back(r.path);
        return out;
    }
    // Declared before the server that serves from it, so it is destroyed after the server.
    LoopbackStore store;
    std::unique_ptr<HttpsServer> https;
    std::unique_ptr<cStoreServerClient> client;
    std::unique_ptr<iOSAppStoreHandler> handler;
    Buyer buyer;
};

TEST_F(StoreServerTest, EveryExchangeOfPricesPurchaseSignInAndRestore) {
    start();
    handler->SetAccount("u1");
    settle();
    Waiter waiter;
    waiter.skus.add("A");
    handler->getAvailableProducts(&waiter);
    settle();
    ASSERT_EQ(waiter.answers.size(), 1u);
    EXPECT_EQ(std::string(waiter.answers[0].priceText.getText(), 5), "$0.99");

    handler->purchaseProduct(&buyer, "A");
    settle();
    EXPECT_EQ(buyer.purchases, std::vector<bool>{true});
    EXPECT_TRUE(handler->IsCredited("tx1"));
    EXPECT_TRUE(store.unfinished["u1"].empty());
    // The sign-in asks for receipts and the price request for products. The purchase asks for
    // products again, then pays, has the receipt validated and finishes it.
    EXPECT_EQ(paths(), (std::vector<std::string>{kRouteReceipts, kRouteProducts, kRouteProducts,
                                                 kRoutePurchase, kRouteValidate, kRouteFinish}));

    // A purchase the program never heard the end of comes back at the next sign-in.
    store.make("u2", "A");
    handler->SetAccount("u2");
    settle();
    EXPECT_TRUE(handler->IsCredited("tx2"));
    EXPECT_TRUE(store.unfinished["u2"].empty());

    // A receipt whose signature the server does not recognise is not credited.
    store.unfinished["u2"].push_back({"tx9", "A", "u2", "1700000000", "00", 1});
    // Passing through u3 makes u2 a fresh sign-in, which fetches the unfinished receipts again,
    // now including tx9.
    handler->SetAccount("u3");
    handler->SetAccount("u2");
    settle();
    EXPECT_FALSE(handler->IsCredited("tx9"));

    handler->restorePurchasedProducts(&buyer);
    settle();
    EXPECT_EQ(buyer.restored, std::vector<int>{1});
}

TEST_F(StoreServerTest, NoStoreAddressAllowsNoPaymentAndSendsNothing) {
    // The server runs although the client never gets its address, so that its empty request list
    // can prove that nothing was sent.
    start();
    connect("");
    handler->SetAccount("u1");
    handler->purchaseProduct(&buyer, "A");
    EXPECT_EQ(buyer.purchases, std::vector<bool>{false});
    Waiter waiter;
    waiter.skus.add("A");
    handler->getAvailableProducts(&waiter);
    settle();
    // The waiter is answered once even without a store.
    EXPECT_EQ(waiter.answers.size(), 1u);
    EXPECT_TRUE(https->Requests().empty());
    // An address that is not a plain host and port is no store either.
    connect(https->Address() + "/x?y");
    EXPECT_FALSE(client->CanMakePayments());
}

TEST_F(StoreServerTest, UntrustedCertificateSendsAndCreditsNothing) {
    start(&qotest::TestCertificates::get().otherAuthority);
    // Leaves an unfinished receipt for u1, which the sign-in would credit if the connection were
    // accepted.
    store.make("u1", "A");
    handler->SetAccount("u1");
    handler->purchaseProduct(&buyer, "A");
    settle();
    EXPECT_TRUE(https->Requests().empty());
    // Shows that the client did try to connect; without this, an empty request list could also
    // mean that it never started.
    EXPECT_GT(https->FailedHandshakes(), 0);
    // A purchase that cannot reach the store is not reported as failed.
    EXPECT_TRUE(buyer.purchases.empty());
    EXPECT_EQ(handler->GetEntitlements().count, 0);
}

} // namespace
} // namespace storeservertest
