// The store server's client against a store served on the loopback address over HTTPS: the
// exchanges of prices, a purchase, the unfinished receipts of a sign-in and a restore; no store
// address; a server whose certificate nobody trusts.

#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/StoreServerClient.h"
#include "ChannelFixture.h"
#include "netserver/HttpsServer.h"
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

namespace {

std::string jsonField(const std::string& body, const std::string& key) {
    std::smatch m;
    if (std::regex_search(body, m, std::regex("\"" + key + "\":\"([^\"]*)\"")))
        return m[1];
    if (std::regex_search(body, m, std::regex("\"" + key + "\":([0-9a-z]+)")))
        return m[1];
    return "";
}

// A store server: receipts signed with a key made for this run, unfinished ones kept per account.
struct LoopbackStore {
    struct Receipt {
        std::string id, product, account, time, signature;
        int state = 1;
    };
    unsigned char key[32];
    std::map<std::string, std::vector<Receipt>> unfinished;
    std::map<std::string, std::vector<Receipt>> completed;
    int next = 1;

    LoopbackStore() { RAND_bytes(key, sizeof key); }

    std::string sign(const Receipt& r) const {
        const std::string text = r.id + "|" + r.product + "|" + r.account + "|" + r.time;
        unsigned char mac[32];
        unsigned n = 0;
        HMAC(EVP_sha256(), key, sizeof key, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
             mac, &n);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (unsigned i = 0; i < n; ++i) {
            out += hex[mac[i] >> 4];
            out += hex[mac[i] & 15];
        }
        return out;
    }
    static std::string json(const Receipt& r) {
        return "{\"id\":\"" + r.id + "\",\"product\":\"" + r.product + "\",\"account\":\"" + r.account +
               "\",\"time\":" + r.time + ",\"state\":" + std::to_string(r.state) + ",\"signature\":\"" +
               r.signature + "\"}";
    }
    static std::string list(const std::vector<Receipt>& rs) {
        std::string out = "{\"transactions\":[";
        for (size_t i = 0; i < rs.size(); ++i)
            out += (i ? "," : "") + json(rs[i]);
        return out + "]}";
    }
    Receipt make(const std::string& account, const std::string& product) {
        Receipt r{"tx" + std::to_string(next++), product, account, "1700000000", "", 1};
        r.signature = sign(r);
        unfinished[account].push_back(r);
        return r;
    }

    void serve(HttpsServer& server) {
        server.Route("POST", kRouteProducts, [](const HttpRequestRecord&) {
            return qotest::httpAnswer(200,
                                      R"({"products":[{"id":"A","price":0.99,"currency":"USD","symbol":"$",)"
                                      R"("symbolFirst":true,"title":"Table \"A\""}]})");
        });
        server.Route("POST", kRoutePurchase, [this](const HttpRequestRecord& q) {
            return qotest::httpAnswer(
                200, list({make(jsonField(q.body, "account"), jsonField(q.body, "product"))}));
        });
        server.Route("POST", kRouteValidate, [this](const HttpRequestRecord& q) {
            Receipt r{jsonField(q.body, "id"),
                      jsonField(q.body, "product"),
                      jsonField(q.body, "account"),
                      jsonField(q.body, "time"),
                      "",
                      1};
            const bool valid = sign(r) == jsonField(q.body, "signature");
            return qotest::httpAnswer(200, std::string("{\"valid\":") + (valid ? "true" : "false") + "}");
        });
        server.Route("POST", kRouteFinish, [this](const HttpRequestRecord& q) {
            auto& open = unfinished[jsonField(q.body, "account")];
            for (size_t i = 0; i < open.size(); ++i)
                if (open[i].id == jsonField(q.body, "id")) {
                    completed[open[i].account].push_back(open[i]);
                    open.erase(open.begin() + long(i));
                    break;
                }
            return qotest::httpAnswer(200, "{\"ok\":true}");
        });
        server.Route("POST", kRouteReceipts, [this](const HttpRequestRecord& q) {
            const std::string account = jsonField(q.body, "account");
            if (jsonField(q.body, "restore") != "true")
                return qotest::httpAnswer(200, list(unfinished[account]));
            std::vector<Receipt> all = completed[account];
            for (Receipt& r : all)
                r.state = 3;
            return qotest::httpAnswer(200, list(all));
        });
    }
};

using Waiter = qotest::PriceWaiter;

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
    void TearDown() override {
        handler.reset();
        iOSAppStoreHandler::SetService(nullptr);
        client.reset();
        PlatformLib::IphoneHTTP::AbortAll();
        ChannelTest::TearDown();
    }
    void start(const qotest::CertificateFiles* certificate = nullptr) {
        HttpsServer::Options options;
        options.clock = &channeltest::clockSeconds;
        options.certificate = certificate;
        https = std::make_unique<HttpsServer>(options);
        store.serve(*https);
        connect(https->Address());
    }
    void connect(const std::string& address) {
        client = std::make_unique<cStoreServerClient>(Qo::PureString(address.c_str()));
        iOSAppStoreHandler::SetService(client.get());
        handler = std::make_unique<iOSAppStoreHandler>();
        client->SetObserver(handler.get());
    }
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
    handler->SetAccount("u3");
    handler->SetAccount("u2");
    settle();
    EXPECT_FALSE(handler->IsCredited("tx9"));

    handler->restorePurchasedProducts(&buyer);
    settle();
    EXPECT_EQ(buyer.restored, std::vector<int>{1});
}

TEST_F(StoreServerTest, NoStoreAddressAllowsNoPaymentAndSendsNothing) {
    start();
    connect("");
    handler->SetAccount("u1");
    handler->purchaseProduct(&buyer, "A");
    EXPECT_EQ(buyer.purchases, std::vector<bool>{false});
    Waiter waiter;
    waiter.skus.add("A");
    handler->getAvailableProducts(&waiter);
    settle();
    EXPECT_EQ(waiter.answers.size(), 1u);
    EXPECT_TRUE(https->Requests().empty());
    // An address that is not a plain host and port is no store either.
    connect(https->Address() + "/x?y");
    EXPECT_FALSE(client->CanMakePayments());
}

TEST_F(StoreServerTest, UntrustedCertificateSendsAndCreditsNothing) {
    start(&qotest::TestCertificates::get().otherAuthority);
    store.make("u1", "A");
    handler->SetAccount("u1");
    handler->purchaseProduct(&buyer, "A");
    settle();
    EXPECT_TRUE(https->Requests().empty());
    EXPECT_GT(https->FailedHandshakes(), 0);
    EXPECT_TRUE(buyer.purchases.empty());
    EXPECT_EQ(handler->GetEntitlements().count, 0);
}

} // namespace
