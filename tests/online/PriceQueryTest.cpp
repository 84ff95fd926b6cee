// Price queries against the scripted store: the product cache, the waiting query's first
// product, the step-0 cache hit, offline, no store, time-out and cancel; the SKU-info list's
// queries one at a time, offline waits, retries, and products the store does not know.

#include "Catalogue/CatalogueSeam.h"
#include "Catalogue/GetPriceOfSKUProcess.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Events/StoreEvents.h"
#include "SwitchedProbe.h"
#include "online/ScriptedStore.h"

#include "App/Application.h"
#include "App/StringTable.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pricequerytest {
namespace {

using qotest::ScriptedStore;
using Query = PlatformLib::RCOReference<cQPGetPriceOfSKUProcess>;

// A null text is replaced by "" before the std::string is built from pointer and length.
std::string S(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}
// Each unit of 128 or more becomes one '?', so the expected values stay plain ASCII: a euro price
// "0,99 €" is compared as "0,99 ?" and a yen price "¥120" as "?120".
std::string U(const Qo::PureUcs2& s) {
    std::string out;
    for (int i = 0; i < s.getLength(); ++i)
        out += char(s.getUnits()[i] < 128 ? s.getUnits()[i] : '?');
    return out;
}

// Time in Qo::BigTime units. It is a global because the process manager takes the clock as a plain
// function pointer, which cannot carry a fixture; SetUp puts it back to 0 for each test.
int64_t gClock = 0;
Qo::BigTime Clock() {
    return Qo::BigTime(gClock);
}

// Every price arrival ("sku price currency template") and list update ("sku flags").
struct Heard {
    std::vector<std::string> prices, updates;
    PlatformLib::EventHandler<void(cObjectPtr)> price;
    PlatformLib::EventHandler<void(const Qo::PureString&, unsigned short)> update;
    // The unchecked cast relies on this handler being registered for cGetSKUInfoSuccessEvent
    // alone. Two decimals turn the float into stable text, 0.99f into "0.99". An empty SKU or
    // template still leaves its space, so a line can begin or end with one.
    void OnPrice(cObjectPtr p) {
        const auto& e = *static_cast<cGetSKUInfoSuccessEvent*>(p.object);
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", double(e.m_Price));
        prices.push_back(S(e.m_SKU) + " " + number + " " + U(e.m_CurrencyCode) + " " + U(e.m_PriceTemplate));
    }
    // The flags follow the SKU and one space as a decimal number; the list test reads them back
    // from index 2, which fits its one-letter SKUs.
    void OnUpdate(const Qo::PureString& sku, unsigned short flags) {
        updates.push_back(S(sku) + " " + std::to_string(flags));
    }
    // Both delegates are bound to this object, so it must stay at its address while registered. As
    // a fixture member it registers during construction, before SetUp runs.
    Heard() {
        price.Register(cGetSKUInfoSuccessEvent::s_ClassRTI.GetEvent(),
                       Qo::Delegate<void(cObjectPtr)>::create<Heard, &Heard::OnPrice>(*this));
        update.Register(
            cStoreSKUInfoHandler::Get().mSKUInfoUpdatedEvent,
            Qo::Delegate<void(const Qo::PureString&, unsigned short)>::create<Heard, &Heard::OnUpdate>(
                *this));
    }
};

// Replaces the global app delegate, string table, store service and process clock, so that a test
// steers the network with online(), the store through ScriptedStore and time with Tick. Nothing
// sleeps: a time-out of 5 s passes in a short loop.
class PriceQueryTest : public testing::Test {
public:
    PriceQueryTest() : app(probe) {}
    void SetUp() override {
        cClassRTIRegistry::GetInstance()->Initialize();
        PlatformLib::gProcessManager.Reset();
        gClock = 0;
        PlatformLib::gProcessManager.SetClock(&Clock);
        previousDelegate = appDelegate;
        appDelegate = &app;
        online(true);
        // The old string table, like the old app delegate above, is kept so that TearDown can put
        // it back for tests that run later in the same program.
        previousStrings = StringTable::sInstance;
        StringTable::Data buy;
        // The one entry is the buy text, "Get it", which the tests expect wherever a product has
        // no price text of its own.
        buy.key = "BUY";
        buy.text.set("Get it", 6);
        strings.entries.add(buy);
        strings.sort();
        StringTable::sInstance = &strings;
        iOSAppStoreHandler::SetService(&store);
        iOSAppStoreHandler::Get().clean();
        // The product cache is static and outlives a test. A SKU left in it would be answered from
        // the cache, and the next test would wait for a store request that does not come.
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        cStoreSKUInfoHandler::Get().RemoveAll();
        // One update with no time passed, so the processes start from clock 0.
        Tick(0.0);
    }
    // The list and the processes are emptied while the scripted store and the app are still
    // installed. The globals are then reset before the fixture's members, to which they point, are
    // destroyed.
    void TearDown() override {
        cStoreSKUInfoHandler::Get().RemoveAll();
        PlatformLib::gProcessManager.Reset();
        PlatformLib::gProcessManager.SetClock(nullptr);
        iOSAppStoreHandler::Get().clean();
        iOSAppStoreHandler::SetService(nullptr);
        StringTable::sInstance = previousStrings;
        appDelegate = previousDelegate;
    }
    void online(bool up) { app.networkStatus.hasActiveInternetConnection.store(up ? 1 : 0); }
    // The clock moves before the update, so processes run in this tick already see the new time.
    // The default of 0.1 s makes ten ticks one second.
    void Tick(double seconds = 0.1) {
        gClock += int64_t(seconds * double(Qo::bigTimeUnitsPerSecond));
        PlatformLib::gProcessManager.Update();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    // True for both end states, whether the query succeeded or not; tests tell these apart by
    // HasError or GetErrorCode.
    static bool Ended(const Query& q) {
        const auto state = q->GetState();
        return state == PlatformLib::eProcessState::Finished || state == PlatformLib::eProcessState::Stopped;
    }
    // The last argument puts the currency before the number, giving "$0.99" and the template
    // "USD%n".
    static Store::sProduct Dollar(const char* sku, float price = 0.99f) {
        return ScriptedStore::Product(sku, price, "USD", "$", true);
    }

    // Members are built in the order written, and app takes probe in its constructor, so probe has
    // to stay above it.
    onlinetest::SwitchedProbe probe;
    AppDelegate app;
    AppDelegate* previousDelegate = nullptr;
    StringTable strings;
    StringTable* previousStrings = nullptr;
    ScriptedStore store;
    Heard heard;
};

TEST_F(PriceQueryTest, SignInQueryGivesTheFirstProductAndFillsTheCacheWhichKeepsItsValues) {
    GameCatalogueSeam& seam = gameCatalogueSeam();
    seam.clearProductInfo();
    Qo::DynamicArray<Qo::String> offers;
    for (const char* sku : {"a", "b", "c"})
        offers.add(Qo::String(sku));
    // The three offers go out as a single store request, in the order they were added.
    seam.requestPrices(offers);
    Ticks(3);
    ASSERT_EQ(store.productRequests.size(), 1u);
    EXPECT_EQ(store.productRequests[0], (std::vector<std::string>{"a", "b", "c"}));
    // The answer comes in the order b, a, c, unlike the request. The cache follows the answer, so
    // entry 0 is b. The three products also differ in currency position, decimal separator and
    // number of decimals.
    store.Release({Dollar("b"), ScriptedStore::Product("a", 0.99f, "EUR", "€", false, ","),
                   ScriptedStore::Product("c", 120, "JPY", "¥", true, ".", 0)});
    Ticks(2);
    // The waiting query's own result: the first product, under its empty SKU.
    ASSERT_EQ(heard.prices, std::vector<std::string>{" 0.99 USD USD%n"});
    const auto& cache = cQPGetPriceOfSKUProcess::sCachedProductInformation;
    ASSERT_EQ(cache.count, 3);
    // In cache order: b with the dollar sign in front, a with a decimal comma and the euro sign
    // behind, c without decimals and with the yen sign in front.
    const char* texts[] = {"$0.99", "0,99 ?", "?120"};
    const char* templates[] = {"USD%n", "%nEUR", "JPY%n"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(U(cache[i].priceText), texts[i]);
        EXPECT_EQ(U(cache[i].priceTemplate), templates[i]);
    }
    for (const char* sku : {"a", "b", "c"})
        EXPECT_EQ(cStoreSKUInfoHandler::Get().GetSKUInfo(Qo::PureString(sku)).flags, 8) << sku;

    // A later response with a new price: the cache keeps the first, the list takes the new.
    Query again = cQPGetPriceOfSKUProcess::Create(Qo::PureString());
    // The query's own SKU is empty and c is merely added to it, so the cached c does not end it
    // and the store's new price of 150 arrives.
    again->AddSKU(Qo::String("c"));
    Ticks(2);
    store.Release({ScriptedStore::Product("c", 150, "JPY", "¥", true, ".", 0)});
    EXPECT_EQ(cache[2].price, 120.0f);
    EXPECT_EQ(cStoreSKUInfoHandler::Get().GetSKUInfo(Qo::PureString("c")).price, 150.0f);

    // A query for a cached SKU ends from the cache, without the store; its price in cents.
    const size_t requests = store.productRequests.size();
    // Here c is the query's own SKU, which the cache can answer.
    Query c = cQPGetPriceOfSKUProcess::Create(Qo::PureString("c"));
    Ticks(3);
    EXPECT_TRUE(Ended(c));
    EXPECT_FALSE(c->HasError());
    EXPECT_EQ(store.productRequests.size(), requests);
    // The event carries 120, the price kept in the cache, not the later 150.
    EXPECT_EQ(heard.prices.back(), "c 120.00 JPY JPY%n");
    long long cents = 0;
    ASSERT_TRUE(cStoreSKUInfoHandler::Get().GetPriceInCents(Qo::PureString("c"), cents));
    // 120 x 100, the cached price again, although the list had last taken 150 from the store.
    EXPECT_EQ(cents, 12000);
}

TEST_F(PriceQueryTest, CachedEmptyPriceTextAndAProductTheStoreDoesNotKnowGiveTheBuyText) {
    // Puts d straight into the cache with empty price texts, so the buy text must come from the
    // string table and not from a store answer.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qo::PureString("d"), 1.5f, Qo::PureString("USD"), Qo::Ucs2(),
                                             1.5f, Qo::PureString("USD"), Qo::Ucs2());
    Query d = cQPGetPriceOfSKUProcess::Create(Qo::PureString("d"));
    // One tick is enough, as a cached SKU needs no round trip to the store.
    Tick();
    EXPECT_EQ(U(d->m_PriceText), "Get it");
    EXPECT_EQ(d->m_Price, 1.5f);
    EXPECT_TRUE(store.productRequests.empty());

    // The store knows no product: price 0, "UNKNOWN", the buy text and "???", with its event.
    Query none = cQPGetPriceOfSKUProcess::Create(Qo::PureString("nothing"));
    Ticks(2);
    ASSERT_EQ(store.productRequests.size(), 1u);
    // An empty answer is still an answer: the query ends without an error, and the currency
    // "UNKNOWN" is what marks the missing product.
    store.Release({});
    Tick();
    EXPECT_TRUE(Ended(none));
    EXPECT_FALSE(none->HasError());
    EXPECT_EQ(U(none->m_PriceText), "Get it");
    // The first line ends in a space because d was cached with an empty template.
    EXPECT_EQ(heard.prices, (std::vector<std::string>{"d 1.50 USD ", "nothing 0.00 UNKNOWN ???"}));
}

TEST_F(PriceQueryTest, OfflineTimeOutAndCancelEndWithoutAnEvent) {
    struct Case {
        const char* name;
        // A lambda without captures converts to this function pointer; the fixture and the query
        // are therefore passed in.
        void (*run)(PriceQueryTest&, Query&);
        // The expected error code: -1 when the query failed by itself, 0 when it was cancelled.
        int error;
    };
    const Case cases[] = {
        {"offline", [](PriceQueryTest& t, Query&) { t.online(false), t.Ticks(3); }, -1},
        {"no store", [](PriceQueryTest& t, Query&) { t.store.paymentsAllowed = false, t.Ticks(3); }, -1},
        {"5 s without an answer",
         [](PriceQueryTest& t, Query&) {
             // Two ticks let the query reach the store handler, which then holds it as the waiting
             // SKU process.
             t.Ticks(2);
             EXPECT_FALSE(iOSAppStoreHandler::Get().GetSKUProcess() == nullptr);
             // 49 ticks of 0.1 s are 4.9 s, just inside the limit. The two ticks after the check
             // bring it to 5.1 s, just past it.
             for (int i = 0; i < 49; ++i)
                 t.Tick(0.1);
             EXPECT_FALSE(iOSAppStoreHandler::Get().GetSKUProcess() == nullptr) << "4.9 s";
             t.Ticks(2);
         },
         -1},
        {"cancelled",
         [](PriceQueryTest& t, Query& q) {
             t.Ticks(2);
             q->Cancel();
             t.Ticks(2);
         },
         0},
    };
    // Grows by one letter a case: "ee", "eee", "eeee", "eeeee".
    std::string sku = "e";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A SKU of its own: the late answer below fills the cache.
        sku += "e";
        // Network and store are switched on again, since an earlier case may have turned either
        // off.
        online(true);
        store.paymentsAllowed = true;
        heard.prices.clear();
        Query q = cQPGetPriceOfSKUProcess::Create(Qo::PureString(sku.c_str()));
        c.run(*this, q);
        EXPECT_TRUE(Ended(q));
        EXPECT_EQ(q->GetErrorCode(), c.error);
        EXPECT_TRUE(heard.prices.empty());
        // The handler must have let go of the ended query, or it would still count as busy when
        // the next case starts.
        EXPECT_TRUE(iOSAppStoreHandler::Get().GetSKUProcess() == nullptr);
        EXPECT_FALSE(iOSAppStoreHandler::Get().IsBusy());
        // A late answer finds nobody waiting.
        if (!store.productRequests.empty())
            store.Release({Dollar(sku.c_str())});
        Tick();
        EXPECT_TRUE(heard.prices.empty());
        store.productRequests.clear();
    }
}

TEST_F(PriceQueryTest, ListPricesUnknownSkusOneAtATimeAndAnnouncesEach) {
    cStoreSKUInfoHandler& list = cStoreSKUInfoHandler::Get();
    // Asking for a SKU the list does not hold returns flags 0 and also enters it for pricing; no
    // other call here requests x, y or z.
    for (const char* sku : {"x", "y", "z"})
        EXPECT_EQ(list.GetSKUInfo(Qo::PureString(sku)).flags, 0);
    for (const char* sku : {"x", "y", "z"}) {
        Ticks(3);
        ASSERT_EQ(store.productRequests.size(), 1u) << sku;
        EXPECT_EQ(store.productRequests[0], std::vector<std::string>{sku});
        // Emptied before the release, so that the size of 1 in the next round counts that round's
        // request alone.
        store.productRequests.clear();
        store.Release({Dollar(sku)});
        Ticks(2);
    }
    Ticks(3);
    EXPECT_TRUE(store.productRequests.empty());
    EXPECT_FALSE(list.IsCheckNeeded());
    ASSERT_EQ(heard.updates.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string& line = heard.updates[i];
        EXPECT_EQ(line.substr(0, 1), std::string(1, "xyz"[i]));
        // Tests one bit and leaves the others open; for "x 4" the number is read from index 2.
        EXPECT_TRUE(std::stoi(line.substr(2)) & 4) << line;
    }
    EXPECT_EQ(heard.prices.size(), 3u);
}

TEST_F(PriceQueryTest, ListWaitsOfflineRetriesAFailedQueryAndMarksAnUnknownProduct) {
    cStoreSKUInfoHandler& list = cStoreSKUInfoHandler::Get();
    online(false);
    // Called for its side effect: it enters w into the list.
    list.GetSKUInfo(Qo::PureString("w"));
    Ticks(10);
    EXPECT_TRUE(store.productRequests.empty());
    EXPECT_TRUE(list.IsCheckNeeded());
    // Online without a store: the list waits as it does offline.
    online(true);
    store.paymentsAllowed = false;
    Ticks(10);
    EXPECT_TRUE(store.productRequests.empty());
    EXPECT_TRUE(list.IsCheckNeeded());
    store.paymentsAllowed = true;

    // Online again: asked; no answer in 5 s, asked again for the same SKU.
    online(true);
    Ticks(3);
    ASSERT_EQ(store.productRequests.size(), 1u);
    // 55 ticks are 5.5 s, past the 5 s limit of the first query; the three ticks that follow give
    // the second one time to reach the store.
    for (int i = 0; i < 55; ++i)
        Tick(0.1);
    Ticks(3);
    ASSERT_EQ(store.productRequests.size(), 2u);
    EXPECT_EQ(store.productRequests[1], std::vector<std::string>{"w"});

    // The store knows no such product: not a price of 0, and not asked again.
    store.Release({});
    Ticks(5);
    const sStoreSKUInfo& w = list.GetSKUInfo(Qo::PureString("w"));
    EXPECT_EQ(w.flags & (sStoreSKUInfo::kFromQuery | sStoreSKUInfo::kFromProducts), 0);
    EXPECT_TRUE(w.flags & sStoreSKUInfo::kUnknown);
    // The -1 values show that the call really writes its results: the price must come back as 0.
    float price = -1, second = -1;
    Qo::String currency, secondCurrency;
    cVudavivPlayStoreEventsEventBase::GetPriceOfSKU(Qo::PureString("w"), price, currency, second,
                                                    secondCurrency);
    EXPECT_EQ(price, 0.0f);
    EXPECT_EQ(S(currency), "UNKNOWN");
    long long cents = -1;
    // The missing product gives a failure here, so a caller does not mistake it for one that costs
    // 0 cents.
    EXPECT_FALSE(list.GetPriceInCents(Qo::PureString("w"), cents));
    Ticks(5);
    EXPECT_EQ(store.productRequests.size(), 2u);

    // Until the cache is cleared: then it is asked once more.
    gameCatalogueSeam().clearProductInfo();
    Ticks(3);
    ASSERT_EQ(store.productRequests.size(), 3u);
    store.Release({Dollar("w", 2.0f)});
    Ticks(3);
    EXPECT_TRUE(list.GetSKUInfo(Qo::PureString("w")).flags & sStoreSKUInfo::kFromQuery);
    EXPECT_EQ(list.GetSKUInfo(Qo::PureString("w")).price, 2.0f);
}

} // namespace
} // namespace pricequerytest
