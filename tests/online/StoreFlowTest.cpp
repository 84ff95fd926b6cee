// The store flows on the real store handler over the scripted store, with table packages served
// by an HTTPS server on the loopback address and a scripted sign-in: a table bought, paid for
// once and installed; the failures of a purchase with their codes, events and boxes; the
// download-only road for owned tables; the retry after a paid download failed; the missing
// store; the restore's walk; the bundle purchase; a table's features box.

#include "App/Application.h"
#include "App/GameConfig.h"
#include "Catalogue/BuyBundleProcess.h"
#include "Catalogue/BuyTableProcess.h"
#include "Catalogue/GetPriceOfSKUProcess.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/RestoreTablesProcess.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Catalogue/StoreServerClient.h"
#include "Events/SessionEvents.h"
#include "Events/StoreEvents.h"
#include "Events/TelemetrySeams.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "PlatformLib/HTTP.h"
#include "PlatformLib/SSLConf.h"
#include "SwitchedProbe.h"

#include "Qo/Texture.h"

#include "app/TablesFixture.h"
#include "kelgui/MsgBoxFixture.h"
#include "netserver/HttpsServer.h"
#include "netserver/TestCertificates.h"
#include "online/CataloguePackLoad.h"
#include "online/LoopbackStore.h"
#include "online/ScriptedStore.h"
#include "writers/CataloguePackWriter.h"
#include "writers/DownloadReplyWriter.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace storeflowtest {
namespace {

using namespace tablestest;
using PlatformLib::eProcessState;
using PlatformLib::RCOReference;
using Preview = CatalogueSeams::PreviewTableRecord;
using qotest::HttpAnswer;
using qotest::httpAnswer;
using qotest::HttpRequestRecord;
using qotest::HttpsServer;
using qotest::ScriptedStore;

// Declared ahead because the two types need each other: the process keeps a reference to the
// script, and the script creates the process. OnWork() is defined after both for the same reason.
struct ScriptedSignIn;

// The go-online flow: ends at its first tick, signed in or failed as the script says.
class ScriptedGoOnline : public PlatformLib::Process {
public:
    ScriptedGoOnline(ScriptedSignIn& script, bool succeed)
        : PlatformLib::Process(Qo::PureString("ScriptedGoOnline"), true), m_Script(script),
          m_Succeed(succeed) {}
    bool OnWork(double) override;

private:
    // Held by reference, so the script has to outlive the process. The fixture's TearDown resets
    // the process manager before its members are destroyed.
    ScriptedSignIn& m_Script;
    bool m_Succeed;
};

struct ScriptedSignIn : cStoreSignIn {
    bool internet = true;
    bool signedIn = false;
    // The outcomes of the next go-online flows; succeeding when empty.
    std::deque<bool> outcomes;
    bool hold = false; // the flows never end (a sign-in under way)
    int goOnlines = 0;
    bool IsInternet() override { return internet; }
    bool IsSignedIn() override { return signedIn; }
    // The outcome is taken from the queue when the flow is created, while the hold flag is read at
    // each tick. With the outcomes {false}, the first flow fails and the next one succeeds.
    RCOReference<PlatformLib::Process> StartGoOnline(bool, bool) override {
        ++goOnlines;
        bool succeed = true;
        if (!outcomes.empty()) {
            succeed = outcomes.front();
            outcomes.pop_front();
        }
        return RCOReference<PlatformLib::Process>(new ScriptedGoOnline(*this, succeed));
    }
    // The button codes are what the tests script as answers: 0 retries and 1 gives up, so {0, 1}
    // means one retry and then a cancel.
    RCOReference<cGUIMsgBoxProcess> CreateErrorPopup(PlatformLib::Process*) override {
        RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(Qo::PureString("OGS_SIGNIN_ERROR"), 1, 1, 0));
        box->AddFunction(Qo::PureString("MBRETRY"), 0, cGUIMsgBoxProcess::Callback());
        box->AddFunction(Qo::PureString("MBCANCEL"), 1, cGUIMsgBoxProcess::Callback());
        return box;
    }
};

// Returning false keeps the process alive. A success is written into the script, where
// IsSignedIn() reads it. The error 3 of a failed flow is not what the store flows report: a
// purchase ends with -7 and a restore with -4.
bool ScriptedGoOnline::OnWork(double) {
    if (m_Script.hold)
        return false;
    if (m_Succeed)
        m_Script.signedIn = true;
    else
        SetError(3);
    return true;
}

// Every flow event, in order: "start 5", "finished 5 1", "failed 5 -3 6 1", "restored 2",
// "restore-failed 0 -4 2 0", "bundle-finished Trio 1", "bundle-failed Trio -3 8 0", "skipped 2".
struct FlowEvents {
    std::vector<std::string> lines;
    // The purchase ids of the start and success events.
    std::vector<int> ids;
    // Joins a typed lambda to the registry's untyped callback: the delegate needs an object and a
    // method, and the function behind it may capture what it likes.
    struct Sink {
        std::function<void(cObjectPtr)> f;
        PlatformLib::EventHandler<void(cObjectPtr)> handler;
        void On(cObjectPtr p) { f(p); }
    };
    // The delegates are bound to the address of their Sink. Each one is allocated on its own, so
    // that it stays put when the vector grows.
    std::vector<std::unique_ptr<Sink>> sinks;
    // The cast to E is right because the handler is registered on E's own event. The lambda
    // captures this object, so a FlowEvents must not be copied or moved once it is built.
    template <class E> void On(std::function<std::string(E&)> text) {
        sinks.push_back(std::make_unique<Sink>());
        Sink& sink = *sinks.back();
        sink.f = [this, text](cObjectPtr p) { lines.push_back(text(*static_cast<E*>(p.object))); };
        sink.handler.Register(E::s_ClassRTI.GetEvent(),
                              Qo::Delegate<void(cObjectPtr)>::create<Sink, &Sink::On>(sink));
    }
    static std::string s(const Qo::PureString& t) { return std::string(t.getText(), size_t(t.getLength())); }
    FlowEvents() {
        On<cRestoreTableStartEvent>(
            [](cRestoreTableStartEvent& e) { return "start " + std::to_string(e.m_ContextID); });
        On<cRestoreTableFinishedEvent>([](auto& e) {
            return "finished " + std::to_string(e.m_ContextID) + " " + std::to_string(int(e.m_Bought));
        });
        On<cRestoreTableFailedEvent>([](auto& e) {
            return "failed " + std::to_string(e.m_ContextID) + " " + std::to_string(e.m_ErrorCode) + " " +
                   std::to_string(e.m_Step) + " " + std::to_string(int(e.m_Cancelled));
        });
        On<cVudavivRestoreTransactionsFinishedEvent>(
            [](auto& e) { return "restored " + std::to_string(e.m_Restored); });
        On<cVudavivRestoreTransactionsFailedEvent>([](auto& e) {
            return "restore-failed " + std::to_string(e.m_Restored) + " " + std::to_string(e.m_ErrorCode) +
                   " " + std::to_string(e.m_Step) + " " + std::to_string(int(e.m_Cancelled));
        });
        On<cPurchaseBundleFinishedEvent>([](auto& e) {
            return "bundle-finished " + s(e.m_BundleID) + " " + std::to_string(int(e.m_Bought));
        });
        On<cPurchaseBundleFailedEvent>([](auto& e) {
            return "bundle-failed " + s(e.m_BundleID) + " " + std::to_string(e.m_ErrorCode) + " " +
                   std::to_string(e.m_Step) + " " + std::to_string(int(e.m_Cancelled));
        });
        On<cPurchaseIAPStartEvent>([this](auto& e) {
            ids.push_back(e.m_PurchaseID);
            return "iap-start " + s(e.m_SKU) + " " + std::to_string(int(e.m_TablePurchase));
        });
        On<cIAPPurchaseSuccessEvent>([this](auto& e) {
            ids.push_back(e.m_PurchaseID);
            return "iap-success " + s(e.m_SKU);
        });
        On<cPurchaseIAPCancelEvent>([](auto& e) { return "iap-cancel " + s(e.m_SKU); });
        On<cIAPPurchaseFailedEvent>(
            [](auto& e) { return "iap-failed " + s(e.m_SKU) + " " + std::to_string(e.m_ErrorCode); });
        On<cVudavivBuyTableFromStoreEvent>(
            [](auto& e) { return "buy-table " + std::to_string(e.m_ContextID); });
        On<cVudavivBuyBundleFromStoreEvent>(
            [](auto& e) { return "buy-bundle " + s(e.m_BundleID) + " " + s(e.m_PurchasedSKU); });
        On<cVudavivViewTableFeaturesEvent>(
            [](auto& e) { return "features " + std::to_string(e.m_ContextID); });
        On<cVudavivTableDownloadSkippedEvent>(
            [](auto& e) { return "skipped " + std::to_string(e.m_Source); });
    }
    // The lines of one kind ("failed", "finished", ...).
    std::vector<std::string> Of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(kind + " ", 0) == 0)
                out.push_back(l);
        return out;
    }
};

// What the store does with a payment.
enum class Pay { Accept, Decline, Hold };

class StoreFlowTest : public TablesTest {
protected:
    // The delegate is built on the probe, so the probe has to stay declared before it.
    StoreFlowTest() : app(probe) {}
    void SetUp() override {
        TablesTest::SetUp();
        previousDelegate = appDelegate;
        appDelegate = &app;
        online(true);
        // Without this the client would refuse the package server, whose certificate no ordinary
        // authority vouches for.
        ASSERT_TRUE(
            PlatformLib::SSLConf::Get()->SetTrustFile(qotest::TestCertificates::get().authority.c_str()));
        rig.addTexts({"PLEASEWAIT", "MBCANCEL", "MBOK", "GUI_YES", "RETRY", "CONTINUE", "MBRETRY"});
        rig.layer->autoGone = true;
        https = std::make_unique<HttpsServer>();
        https->Route("POST", "/tables/", [this](const HttpRequestRecord& request) { return serve(request); });
        // The list is global. Emptying it first makes the loopback server the only one that can be
        // asked for a package.
        gPTSHandler.m_DLCServers.removeAll();
        gPTSHandler.m_DLCServers.add(Qo::String(("https://" + https->Address() + "/tables/").c_str()));
        std::filesystem::create_directories(platform.library);
        iOSAppStoreHandler::SetService(&store);
        iOSAppStoreHandler& handler = iOSAppStoreHandler::Get();
        handler.clean();
        // The credits are saved in the test's own directory, so that no test finds tables owned
        // because of an earlier one.
        handler.SetEntitlementFile(Qo::PureString((dir.path() + "/entitlements").c_str()));
        handler.SetAccount(Qo::PureString("u1"));
        cStoreSignIn::Set(&signIn);
        // Prices known from earlier tests would spare the query.
        cQPGetPriceOfSKUProcess::ClearCache();
        cStoreSKUInfoHandler::Get().RemoveAll();
    }
    void TearDown() override {
        // The requests and processes go first, because they may still use the sign-in, the store
        // and the delegate. Only then are the global pointers to these fixture members cleared.
        PlatformLib::IphoneHTTP::AbortAll();
        PlatformLib::gProcessManager.Reset();
        cStoreSignIn::Set(nullptr);
        iOSAppStoreHandler::Get().clean();
        iOSAppStoreHandler::Get().SetAccount(Qo::PureString());
        iOSAppStoreHandler::Get().SetEntitlementFile(Qo::PureString());
        iOSAppStoreHandler::SetService(nullptr);
        gPTSHandler.m_Bundles.removeAll();
        gPTSHandler.m_DLCServers.removeAll();
        appDelegate = previousDelegate;
        TablesTest::TearDown();
    }
    // The connection is told in two places, the delegate's status and the scripted sign-in. They
    // are set together so that a flow gets the same answer from both.
    void online(bool up) {
        app.networkStatus.hasActiveInternetConnection.store(up ? 1 : 0);
        signIn.internet = up;
    }
    // Answers a package request from the given offset on, which is what makes resumed downloads
    // testable. The table header in the reply still describes the whole package.
    HttpAnswer serve(const HttpRequestRecord& request) {
        const std::string product = qotest::requestField(request.body, "productId");
        // Drops one leading and two trailing characters: an id of eight characters keeps the five
        // from index 1, the length of "Comet". An id of three characters or fewer is taken as it
        // is.
        const std::string name = product.size() > 3 ? product.substr(1, product.size() - 3) : product;
        fetched.push_back(name + "@" + qotest::requestField(request.body, "offset"));
        const std::string& bytes = packages[name];
        // An offset beyond the end would make substr() throw. Cut to the size, it gives an empty
        // rest, and so does a name without a package, for which the map makes an empty entry.
        const size_t from =
            std::min<size_t>(std::stoul(qotest::requestField(request.body, "offset")), bytes.size());
        HttpAnswer answer =
            httpAnswer(200, qotest::downloadReply(qotest::okTableHeader(bytes), bytes.substr(from)));
        // Counts down with each request: a value of 2 cuts the first two answers short and lets
        // the third through whole.
        if (failing[name] > 0) {
            // Cut after 10 bytes of the package: the ".tmp" stays for resuming.
            --failing[name];
            answer.closeAfterBodyBytes = long(qotest::okTableHeader(bytes).size() + 8 + 10);
        }
        return answer;
    }
    // A catalogue table not installed (type 3), its package on the server, its store offer "sku.<name>".
    Preview* offered(int contextId, const std::string& name) {
        Preview* p = new Preview;
        p->ContextID = p->GUIIndex = contextId;
        p->PackageName = name.c_str();
        p->icon = new Qo::PlaneTexture;
        p->offerIDs.add(offer(1, ("sku." + name).c_str()));
        catalogue.records.push_back(p);
        qotest::TableFiles files;
        files.cfg = qotest::tableCfg(contextId, name).text();
        files.icon = true;
        const std::vector<uint8_t> bytes = qotest::tablePackage(files);
        packages[name] = std::string(bytes.begin(), bytes.end());
        return p;
    }
    // Builds the table list from what is on the disk and in the catalogue, so the records have to
    // be in place by now.
    void start() {
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }
    // A credited receipt of the product.
    void credit(const char* sku) {
        // Static, so the receipt ids go on counting over the tests of a run and no two calls share
        // one.
        static int n = 0;
        const std::string id = "r" + std::to_string(++n);
        store.Inject({ScriptedStore::Transaction(id.c_str(), sku, Store::eTransaction_Purchased)});
    }
    // A catalogue bundle of the tables, its products in order.
    Qo::SharedPointer<cBundleDefinition> bundle(const char* name, std::vector<int> tables,
                                                std::vector<const char*> skus) {
        Qo::SharedPointer<cBundleDefinition> b(new cBundleDefinition());
        b->m_Name = name;
        for (int t : tables)
            b->m_Tables.add(t);
        for (const char* s : skus)
            b->m_SKUs.add(Qo::String(s));
        gPTSHandler.m_Bundles.add(b);
        return b;
    }
    // The list is brought up to date first, so a table whose files have just arrived counts at
    // once. An id that the list does not know gives false.
    bool installed(int id) {
        gTableInfoHolder.Update();
        Qo::SharedPointer<cTableInfoBase> e = gTableInfoHolder.FindTableInfoPtrByContextID(id);
        return e.get() && e->IsStartable();
    }
    // One tick: the store answers what it was asked, boxes get their scripted answers.
    void tick() {
        // The counter marks how many requests have been answered. The store's list only grows, so
        // each request gets exactly one answer, an empty one when the store is to know no
        // products.
        while (released < store.productRequests.size()) {
            std::vector<Store::sProduct> products;
            if (storeKnows)
                for (const auto& sku : store.productRequests[released])
                    products.push_back(ScriptedStore::Product(sku.c_str(), 1.99f, "USD", "$", true));
            ++released;
            store.Release(products);
        }
        // The counter runs along the store's list of payments. A test that clears that list has to
        // set the counter back to 0 too, or new payments would wait unanswered.
        while (paid < store.payments.size()) {
            const std::string sku = store.payments[paid];
            // Leaves before the counter moves, so a held payment stays next in line and is
            // answered at the first tick after the mode changes.
            if (pay == Pay::Hold)
                break;
            ++paid;
            const std::string id = "t" + std::to_string(paid);
            store.Inject({ScriptedStore::Transaction(id.c_str(), sku.c_str(),
                                                     pay == Pay::Accept ? Store::eTransaction_Purchased
                                                                        : Store::eTransaction_Failed)});
        }
        // A negative result marks a box that nobody has answered yet.
        if (rig.layer->shown.Get() && rig.layer->shown->m_Result < 0) {
            const std::string text = msgboxtest::Utf8(rig.layer->shown->m_Text);
            // Scripted answers first; every other question or notice is confirmed.
            if (!waitBox(text)) {
                std::string line = text + ":";
                if (auto* box = dynamic_cast<cGUIDefaultMsgBoxInstance*>(rig.layer->shown.Get()))
                    for (int b = 0; b < box->m_ButtonCount; ++b)
                        line += " " + FlowEvents::s(box->m_Buttons[b].caption);
                asked.push_back(line);
                // Code 0 is the confirming button, such as RETRY. A scripted answer is used up by
                // one showing of the box, so after {1} the next box with the same text gets 0
                // again.
                int answer = 0;
                auto it = answers.find(text);
                if (it != answers.end() && !it->second.empty()) {
                    answer = it->second.front();
                    it->second.pop_front();
                }
                rig.layer->Answer(answer);
                rig.layer->Gone();
            }
        }
        rig.Tick();
        https->Pump();
        if (storeServer)
            storeServer->Poll();
        // The program's frame brings the table list up to date.
        gTableInfoHolder.Update();
    }
    // The condition is tested before each tick and once more after the last one. One that already
    // holds costs no tick, and false means that all the ticks went by in vain.
    bool runUntil(const std::function<bool()>& done, int maxTicks = 4000) {
        for (int i = 0; i < maxTicks; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
    // The caller has to hold a reference, because the state is read after the process has
    // finished. The three extra ticks let a box that the flow opened at its end reach the log;
    // they answer neither boxes nor the store.
    bool ended(PlatformLib::Process* p) {
        const bool over = runUntil([p] { return p->GetState() == eProcessState::Finished; });
        rig.Ticks(3);
        return over;
    }
    // Comet (5) paid for: credited, its events in order with one purchase id, installed.
    void expectCometBought() {
        EXPECT_TRUE(Store::IsProductCredited(Qo::PureString("sku.Comet")));
        EXPECT_EQ(events.lines,
                  (std::vector<std::string>{"start 5", "iap-start sku.Comet 1", "iap-success sku.Comet",
                                            "buy-table 5", "finished 5 1"}));
        ASSERT_EQ(events.ids.size(), 2u);
        EXPECT_EQ(events.ids[0], events.ids[1]);
        EXPECT_TRUE(installed(5));
    }
    // A restore run until it has asked the store for the account's receipts (not answered yet).
    RCOReference<cMobileRestoreTablesProcess> restoreAskingReceipts() {
        const int before = store.restores;
        RCOReference<cMobileRestoreTablesProcess> restore(new cMobileRestoreTablesProcess());
        EXPECT_TRUE(runUntil([&] { return store.restores > before; }));
        return restore;
    }
    // The wait box and the download's progress boxes.
    static bool waitBox(const std::string& text) {
        return text == "PLEASEWAIT" || text == "DOWNLOADING_TABLE" || text.find('\n') != std::string::npos;
    }
    // The boxes shown besides the wait boxes, in order.
    std::vector<std::string> boxes() {
        std::vector<std::string> out;
        // The number 15 is the length of "Boxes activate ", so what is kept is the text of the box
        // alone.
        for (const auto& line : rig.log)
            if (line.rfind("Boxes activate ", 0) == 0 && !waitBox(line.substr(15)))
                out.push_back(line.substr(15));
        return out;
    }
    msgboxtest::MsgBoxRig rig;
    onlinetest::SwitchedProbe probe;
    AppDelegate app;
    AppDelegate* previousDelegate = nullptr;
    ScriptedStore store;
    ScriptedSignIn signIn;
    std::unique_ptr<HttpsServer> https;
    std::map<std::string, std::string> packages;
    // How many of the coming requests for a table are still to be cut short.
    std::map<std::string, int> failing;
    // One entry for each package request in order of arrival, as "name@offset": "Comet@0" is a
    // download from the start, another number a resumed one.
    std::vector<std::string> fetched;
    // Button codes by the text of the box, used from the front; tick() falls back to 0 when there
    // are none.
    std::map<std::string, std::deque<int>> answers;
    // The boxes answered with their buttons, in order: "DOWNLOAD_ERROR_GENERAL: RETRY MBCANCEL".
    std::vector<std::string> asked;
    size_t released = 0, paid = 0;
    bool storeKnows = true;
    Pay pay = Pay::Accept;
    FlowEvents events;
    // The store server's client, when a test buys from the loopback store in place of the script.
    std::unique_ptr<cStoreServerClient> storeServer;
};

TEST_F(StoreFlowTest, CreateRefusesUnknownDisabledAndTooNewTablesAndTakesABaseTablesSkin) {
    offered(4, "Galaxy")->BaseTable = true;
    offered(5, "Comet");
    offered(6, "Nebula")->DownloadDisabledKey = "NOT_IN_YOUR_REGION";
    offered(7, "Quasar")->RequiredAppVersion = cGameConfig::kAppVersion + 1;
    start();
    // An id that is not in the catalogue is refused without a box: the two boxes expected at the
    // end belong to tables 6 and 7.
    EXPECT_FALSE(cBuyTableProcess::Create(99, false, false, true).Get());
    EXPECT_FALSE(cBuyTableProcess::Create(6, false, false, true).Get());
    // The version matters only when the caller asks for the check.
    EXPECT_FALSE(cBuyTableProcess::Create(7, false, false, true).Get());
    RCOReference<cMobileBuyTableProcess> unchecked = cBuyTableProcess::Create(7, false, false, false);
    ASSERT_TRUE(unchecked.Get());
    // Cancelled at once, because only its creation is of interest and it would otherwise go on to
    // buy the table.
    unchecked->Cancel();
    // A base table is bought as its active skin.
    Qo::SharedPointer<cTableInfoBase> base = gTableInfoHolder.FindTableInfoPtrByContextID(4);
    base->skins.add(gTableInfoHolder.FindTableInfoPtrByContextID(5).get());
    base->activeSkin = 5;
    RCOReference<cMobileBuyTableProcess> skin = cBuyTableProcess::Create(4, false, false, true);
    ASSERT_TRUE(skin.Get());
    EXPECT_EQ(skin->m_ContextID, 5);
    skin->Cancel();
    rig.Ticks(5);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"NOT_IN_YOUR_REGION", "PATCH_REQUIRED"}));
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(StoreFlowTest, ABoughtTableIsPaidOnceThenDownloadedAndInstalled) {
    offered(5, "Comet");
    start();
    RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(5, false, false, true);
    ASSERT_TRUE(flow.Get());
    // The flow creates its wait box at the first tick, but the instance on the screen may need a
    // few more, hence the short wait that follows.
    rig.Tick();
    ASSERT_TRUE(flow->GetWaitBox());
    ASSERT_TRUE(runUntil([&] { return flow->GetWaitBox()->GetInstance() != nullptr; }, 10));
    EXPECT_EQ(flow->GetWaitBox()->GetInstance()->m_Priority, 100);
    EXPECT_EQ(flow->GetWaitBox()->GetInstance()->m_Kind, 0u);
    // Shown for at least a second, closed by its one cancel button.
    EXPECT_GT(flow->GetWaitBox()->GetRemainingTime(), 0.9f);
    EXPECT_LE(flow->GetWaitBox()->GetRemainingTime(), 1.0f);
    ASSERT_EQ(flow->GetWaitBox()->GetInstance()->m_ButtonCount, 1);
    EXPECT_EQ(flow->GetWaitBox()->GetInstance()->m_Buttons[0].caption, Qo::PureString("MBCANCEL"));
    EXPECT_EQ(flow->GetWaitBox()->GetInstance()->m_Buttons[0].code, 1);
    // Up until the store has answered; the download shows its own progress.
    ASSERT_TRUE(runUntil([&] { return flow->GetStep() == 7; }));
    EXPECT_FALSE(flow->GetWaitBox());
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    EXPECT_EQ(signIn.goOnlines, 1);
    // A price query, then the payment's own products request; one payment.
    EXPECT_EQ(store.productRequests, (std::vector<std::vector<std::string>>{{"sku.Comet"}, {"sku.Comet"}}));
    EXPECT_EQ(store.payments, std::vector<std::string>{"sku.Comet"});
    expectCometBought();
    EXPECT_EQ(boxes(), std::vector<std::string>{"DOWNLOAD_SIZE_WARNING"});
    // Counted in the raw log, because boxes() leaves the wait boxes out. One showing means that
    // the same box stayed up through sign-in, price query and payment.
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Boxes activate PLEASEWAIT"), 1);
}

TEST_F(StoreFlowTest, ATableBoughtFromTheStoreServerIsPaidOnceAndInstalled) {
    offered(5, "Comet");
    start();
    qotest::LoopbackStore server;
    server.serve(*https);
    // The scripted store is no longer asked, so its loops in tick() find nothing to do. The
    // answers now come through Poll(), which tick() calls as soon as this client is set.
    storeServer = std::make_unique<cStoreServerClient>(Qo::PureString(https->Address().c_str()));
    iOSAppStoreHandler::SetService(storeServer.get());
    // A new sign-in: the client learns the account the payment is made for.
    iOSAppStoreHandler::Get().SetAccount(Qo::PureString());
    iOSAppStoreHandler::Get().SetAccount(Qo::PureString("u1"));
    RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(5, false, false, true);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    EXPECT_EQ(server.payments, std::vector<std::string>{"sku.Comet"});
    EXPECT_TRUE(server.unfinished["u1"].empty()) << "the receipt is finished";
    expectCometBought();
    EXPECT_EQ(fetched, std::vector<std::string>{"Comet@0"});
}

TEST_F(StoreFlowTest, EachFailureEndsWithItsCodeEventAndAtMostOneBox) {
    offered(5, "Comet");
    Preview* bare = offered(6, "Nebula");
    // Without an offer the flow has no product to ask for, so it ends at step 4, before the
    // payment.
    bare->offerIDs.removeAll();
    start();
    // The expected line reads table, code, step, cancelled: "failed 5 -3 6 1" is table 5 ending
    // with code -3 at step 6, cancelled by the player. A declined payment ends with the same code
    // at the same step but with a 0 at the end.
    struct Case {
        const char* name;
        int table;
        std::function<void()> setup;
        bool cancelDuringPayment;
        int code;
        std::string failed;
        std::vector<std::string> boxes;
        size_t payments;
    };
    const std::vector<Case> cases = {
        {"offline", 5, [&] { online(false); }, false, -6, "failed 5 -6 0 0", {"GO_ONLINE"}, 0},
        {"sign-in failed", 5, [&] { signIn.outcomes = {false}; }, false, -7, "failed 5 -7 1 0", {}, 0},
        {"no store offer", 6, [] {}, false, -8, "failed 6 -8 4 0", {"PURCHASE_UNEXPECTED_ERROR"}, 0},
        {"declined", 5, [&] { pay = Pay::Decline; }, false, -3, "failed 5 -3 6 0", {}, 1},
        {"wait box cancelled", 5, [&] { pay = Pay::Hold; }, true, -3, "failed 5 -3 6 1", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state, and its own set-up runs last so that nothing here
        // overwrites it. Signing out again makes the purchase go through the sign-in each time.
        online(true);
        signIn.signedIn = false;
        signIn.outcomes.clear();
        pay = Pay::Accept;
        events.lines.clear();
        rig.log.clear();
        store.payments.clear();
        paid = 0;
        c.setup();
        RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(c.table, false, false, true);
        ASSERT_TRUE(flow.Get());
        // Waits for the payment to be asked for, so that the cancel falls into step 6 and not into
        // the sign-in or the price query.
        if (c.cancelDuringPayment) {
            ASSERT_TRUE(runUntil([&] { return !store.payments.empty(); }));
            ASSERT_TRUE(flow->GetWaitBox());
            flow->OnWaitMsgBoxCancel(flow->GetWaitBox());
        }
        ASSERT_TRUE(ended(flow.Get()));
        EXPECT_EQ(flow->GetErrorCode(), c.code);
        EXPECT_EQ(events.Of("failed"), std::vector<std::string>{c.failed});
        EXPECT_TRUE(events.Of("finished").empty());
        // Both the declined and the cancelled payment end with -3 and count as a purchase cancel.
        // The other cases end before a payment is asked for and have no such event.
        EXPECT_EQ(events.Of("iap-cancel"), c.code == -3 ? std::vector<std::string>{"iap-cancel sku.Comet"}
                                                        : std::vector<std::string>{});
        EXPECT_TRUE(events.Of("buy-table").empty());
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(store.payments.size(), c.payments);
        EXPECT_FALSE(installed(c.table));
        // The handler let go of the purchase.
        EXPECT_FALSE(iOSAppStoreHandler::Get().IsBusy());
    }

    // A failed price query does not stop the purchase.
    storeKnows = false;
    pay = Pay::Accept;
    events.lines.clear();
    RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(5, false, false, true);
    ASSERT_TRUE(
        runUntil([&] { return flow->GetStep() >= 6 || flow->GetState() == eProcessState::Finished; }));
    EXPECT_FALSE(flow->HasError());
    // Switched back once the flow has reached the payment, whose own products request needs the
    // product.
    storeKnows = true;
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(events.Of("finished"), std::vector<std::string>{"finished 5 1"});

    // Another box than the flow's own cancelled: -8, cancelled, no box.
    events.lines.clear();
    rig.log.clear();
    pay = Pay::Hold;
    flow = cBuyTableProcess::Create(5, false, false, true);
    rig.Ticks(2);
    RCOReference<cGUIWaitMsgBoxProcess> other(new cGUIWaitMsgBoxProcess(Qo::PureString("OTHER"), 0, 0, 1, 0));
    // Hands the flow a box that is not its own, which it treats as an unexpected end instead of as
    // the player's cancel.
    flow->OnWaitMsgBoxCancel(other.Get());
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(flow->GetErrorCode(), -8);
    ASSERT_EQ(events.Of("failed").size(), 1u);
    // Only the 12 characters up to the code are compared, since the step depends on how far the
    // flow has come after two ticks.
    EXPECT_EQ(events.Of("failed")[0].substr(0, 12), "failed 5 -8 ");
    EXPECT_EQ(boxes(), std::vector<std::string>{"OTHER"});
}

// The error box each code of a flow shows; none for a cancel or a declined payment.
TEST(StoreFlowCodes, EachErrorCodeNamesItsBox) {
    const std::vector<std::pair<int, std::string>> cases = {
        {-13, "DOWNLOAD_CORRUPT"},         {-12, "DOWNLOAD_UNKNOWN_ERROR"},
        {-11, "DOWNLOAD_CORRUPT"},         {-10, "DOWNLOAD_UNKNOWN_ERROR"},
        {-9, "STORE_UNAVAILABLE"},         {-8, "PURCHASE_UNEXPECTED_ERROR"},
        {-7, "OGS_SIGNIN_ERROR"},          {-6, "GO_ONLINE"},
        {-4, "OGS_SIGNIN_ERROR"},          {-3, ""},
        {-2, "PURCHASE_UNEXPECTED_ERROR"}, {-1, "PURCHASE_UNEXPECTED_ERROR"},
    };
    for (const auto& [code, key] : cases) {
        const char* shown = Store::FlowErrorKey(code);
        EXPECT_EQ(shown ? std::string(shown) : std::string(), key) << code;
    }
}

TEST_F(StoreFlowTest, DownloadOnlySkipsThePaymentOnlyForOwnedTables) {
    offered(5, "Comet")->FreeTable = true;
    offered(6, "Nebula");
    offered(7, "Quasar");
    offered(8, "Orbit");
    start();
    // Free; its own receipt; the receipt of a bundle that holds it.
    credit("sku.Nebula");
    // Table 8 has no receipt for "sku.Orbit". The credited product is the bundle's, so its
    // ownership can only be found through the bundle's list of tables.
    bundle("Solo", {8}, {"b.solo"});
    credit("b.solo");
    // The second argument of Create() asks for the download only. The 0 at the end of "finished 5
    // 0" says that nothing was bought on the way.
    for (int id : {5, 6, 8}) {
        SCOPED_TRACE(id);
        events.lines.clear();
        RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(id, true, false, true);
        ASSERT_TRUE(ended(flow.Get()));
        EXPECT_EQ(events.Of("finished"), std::vector<std::string>{"finished " + std::to_string(id) + " 0"});
        EXPECT_TRUE(installed(id));
    }
    // The download of an owned table needs no account, so the sign-in must not have been started
    // even once.
    EXPECT_EQ(signIn.goOnlines, 0);
    EXPECT_TRUE(store.payments.empty());
    EXPECT_TRUE(events.Of("iap-start").empty());
    EXPECT_TRUE(events.Of("buy-table").empty());

    // A table nobody paid for takes the purchase road.
    RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(7, true, false, true);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(store.payments, std::vector<std::string>{"sku.Quasar"});
    // The lines of the loop's last table are still in the list, so only the last entry belongs to
    // this purchase.
    EXPECT_EQ(events.Of("finished").back(), "finished 7 1");
}

TEST_F(StoreFlowTest, APaidDownloadThatFailsOffersRetriesWithoutAnotherPayment) {
    offered(5, "Comet");
    offered(6, "Nebula");
    start();
    // Twice cut short, then whole: the third try resumes the kept ".tmp".
    failing["Comet"] = 2;
    RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(5, false, false, true);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    EXPECT_EQ(store.payments, std::vector<std::string>{"sku.Comet"});
    ASSERT_EQ(fetched.size(), 3u);
    // The exact offset is left open; it only must not be 0, which would mean a download from the
    // start.
    EXPECT_NE(fetched[2], "Comet@0") << "the retry resumes";
    EXPECT_EQ(events.Of("finished"), std::vector<std::string>{"finished 5 1"});
    EXPECT_TRUE(events.Of("failed").empty());
    EXPECT_TRUE(installed(5));
    std::vector<std::string> shown = boxes();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "DOWNLOAD_ERROR_GENERAL"), 2);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "PURCHASE_UNEXPECTED_ERROR"), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "DOWNLOAD_ERROR_GENERAL: RETRY MBCANCEL"), 2);

    // Five failed tries: the flow gives up with the download's code, the credit stays.
    failing["Nebula"] = 5;
    events.lines.clear();
    rig.log.clear();
    flow = cBuyTableProcess::Create(6, false, false, true);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(store.payments, (std::vector<std::string>{"sku.Comet", "sku.Nebula"}));
    EXPECT_EQ(events.Of("failed"), std::vector<std::string>{"failed 6 -2 7 0"});
    EXPECT_TRUE(events.Of("finished").empty());
    shown = boxes();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "DOWNLOAD_ERROR_GENERAL"), 5);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "PURCHASE_UNEXPECTED_ERROR"), 0);
    // The last failure's box only tells.
    ASSERT_TRUE(runUntil([&] { return !rig.layer->shown.Get(); }, 50));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "DOWNLOAD_ERROR_GENERAL: RETRY MBCANCEL"), 2 + 4);
    EXPECT_EQ(asked.back(), "DOWNLOAD_ERROR_GENERAL: MBOK");
    EXPECT_TRUE(Store::IsProductCredited(Qo::PureString("sku.Nebula")));
    EXPECT_FALSE(installed(6));

    // A download cancelled after the payment offers the retry too; the player gives up.
    offered(7, "Quasar");
    // The table joined the catalogue after start(), so the change has to be announced and the list
    // updated before Create() can find it.
    catalogue.change();
    gTableInfoHolder.Update();
    events.lines.clear();
    rig.log.clear();
    // Code 1 is MBCANCEL, so the first error box already ends the flow.
    answers["DOWNLOAD_ERROR_GENERAL"] = {1};
    flow = cBuyTableProcess::Create(7, false, false, true);
    ASSERT_TRUE(runUntil([&] { return flow->m_DownloadProcess.Get() != nullptr; }));
    // Cancels the download and not the flow. The flow therefore ends with code -1 at step 8 and a
    // cancelled flag of 0, while used-up tries end with -2 at step 7.
    flow->m_DownloadProcess->Cancel();
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(store.payments.back(), "sku.Quasar");
    EXPECT_EQ(events.Of("failed"), std::vector<std::string>{"failed 7 -1 8 0"});
    EXPECT_TRUE(events.Of("finished").empty());
    EXPECT_EQ(boxes(), std::vector<std::string>{"DOWNLOAD_ERROR_GENERAL"});
    EXPECT_TRUE(Store::IsProductCredited(Qo::PureString("sku.Quasar")));
    EXPECT_FALSE(installed(7));
}

TEST_F(StoreFlowTest, WithoutAStoreNothingIsBoughtButOwnedTablesStillCome) {
    offered(5, "Comet");
    offered(6, "Nebula")->FreeTable = true;
    start();
    // The program's store without an address.
    storeServer = std::make_unique<cStoreServerClient>(Qo::PureString(""));
    iOSAppStoreHandler::SetService(storeServer.get());
    RCOReference<cMobileBuyTableProcess> flow = cBuyTableProcess::Create(5, false, false, true);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(flow->GetErrorCode(), -9);
    RCOReference<cMobileBuyBundleProcess> pair(
        new cMobileBuyBundleProcess(bundle("Pair", {5, 6}, {"b.pair"})));
    ASSERT_TRUE(ended(pair.Get()));
    EXPECT_EQ(pair->GetErrorCode(), -9);
    // The step is 0: the missing store is noticed at the very beginning, so neither the wait box
    // nor the sign-in ever starts.
    EXPECT_EQ(events.Of("failed"), std::vector<std::string>{"failed 5 -9 0 0"});
    EXPECT_EQ(events.Of("bundle-failed"), std::vector<std::string>{"bundle-failed Pair -9 0 0"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"STORE_UNAVAILABLE", "STORE_UNAVAILABLE"}));
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Boxes activate PLEASEWAIT"), 0);
    EXPECT_EQ(signIn.goOnlines, 0);
    EXPECT_TRUE(events.Of("iap-start").empty());

    // Table 6 is free and only to be downloaded, so the same unusable store does not stop it.
    flow = cBuyTableProcess::Create(6, true, false, true);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    EXPECT_TRUE(installed(6));
}

TEST_F(StoreFlowTest, TheRestoreBringsBackOwnedTablesInListOrderAndSkipsTheRest) {
    offered(5, "Comet")->FreeTable = true;
    offered(6, "Nebula");
    offered(7, "Quasar"); // paid, no receipt
    offered(8, "Orbit")->Announced = false;
    offered(9, "Pulsar")->ComingSoon = true;
    start();
    // Signed in already, so the restore gets to the receipts without a go-online flow.
    signIn.signedIn = true;
    // The account's receipts come first: Nebula's among them.
    RCOReference<cMobileRestoreTablesProcess> restore = restoreAskingReceipts();
    // The receipt reaches the client only after the restore has begun. Nebula can be fetched only
    // if ownership is judged after the receipts are in, and not when the process is made.
    store.Queue(ScriptedStore::Transaction("old", "sku.Nebula", Store::eTransaction_Restored));
    store.FinishRestore();
    ASSERT_TRUE(ended(restore.Get()));
    EXPECT_FALSE(restore->HasError());
    EXPECT_EQ(fetched, (std::vector<std::string>{"Comet@0", "Nebula@0"}));
    EXPECT_TRUE(installed(5));
    EXPECT_TRUE(installed(6));
    EXPECT_EQ(events.Of("restored"), std::vector<std::string>{"restored 2"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"DOWNLOAD_SIZE_WARNING", "DOWNLOAD_RESTORE_NOTABLE"}));

    // Everything owned is installed: the box at once, nothing restored.
    events.lines.clear();
    rig.log.clear();
    fetched.clear();
    restore = restoreAskingReceipts();
    // A store that cannot deliver the receipts does not end the restore as a failure: it still
    // finishes, with nothing left to bring.
    store.FailRestore(5); // the saved credits decide
    ASSERT_TRUE(ended(restore.Get()));
    EXPECT_TRUE(fetched.empty());
    EXPECT_EQ(events.Of("restored"), std::vector<std::string>{"restored 0"});
    EXPECT_EQ(boxes(), std::vector<std::string>{"DOWNLOAD_RESTORE_NOTABLE"});
}

TEST_F(StoreFlowTest, TheRestoreSkipsAFailedDownloadAndEndsAsItsBoxesSay) {
    offered(5, "Comet")->FreeTable = true;
    offered(6, "Nebula")->FreeTable = true;
    start();
    // Runs one restore from its start to its end. The receipts are answered only if they were
    // asked for, because a restore that is offline or not signed in finishes before it gets that
    // far.
    auto restoreWith = [&](std::function<void()> during) {
        events.lines.clear();
        rig.log.clear();
        RCOReference<cMobileRestoreTablesProcess> restore(new cMobileRestoreTablesProcess());
        const int before = store.restores;
        runUntil([&] { return store.restores > before || restore->GetState() == eProcessState::Finished; },
                 200);
        if (store.restores > before)
            store.FinishRestore();
        if (during)
            during();
        EXPECT_TRUE(ended(restore.Get()));
        return restore;
    };
    // Offline: -6 and its box.
    online(false);
    RCOReference<cMobileRestoreTablesProcess> r = restoreWith(nullptr);
    EXPECT_EQ(r->GetErrorCode(), -6);
    EXPECT_EQ(boxes(), std::vector<std::string>{"GO_ONLINE"});
    online(true);

    // Sign-in fails, retried, fails again, given up: -4, no box of the restore's own.
    signIn.outcomes = {false, false};
    answers["OGS_SIGNIN_ERROR"] = {0, 1};
    r = restoreWith(nullptr);
    EXPECT_EQ(r->GetErrorCode(), -4);
    EXPECT_EQ(signIn.goOnlines, 2);
    EXPECT_EQ(events.Of("restore-failed"), std::vector<std::string>{"restore-failed 0 -4 2 0"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"OGS_SIGNIN_ERROR", "OGS_SIGNIN_ERROR"}));

    // The wait box cancelled during the sign-in: -3, cancelled, no box.
    signIn.hold = true;
    rig.log.clear();
    r = new cMobileRestoreTablesProcess();
    rig.Ticks(3);
    ASSERT_TRUE(r->GetWaitBox());
    r->OnWaitMsgBoxCancel(r->GetWaitBox());
    ASSERT_TRUE(ended(r.Get()));
    signIn.hold = false;
    EXPECT_EQ(r->GetErrorCode(), -3);
    // The line of the sign-in failure above has not been cleared, so the last one is looked at.
    EXPECT_EQ(events.Of("restore-failed").back(), "restore-failed 0 -3 1 1");
    EXPECT_TRUE(boxes().empty());

    // "GUI_NO": skipped 2, no error.
    signIn.signedIn = true;
    answers["DOWNLOAD_SIZE_WARNING"] = {1};
    r = restoreWith(nullptr);
    EXPECT_FALSE(r->HasError());
    // The number is the source of the skipped download: 2 for a restore, while the bundle flow
    // reports 1.
    EXPECT_EQ(events.Of("skipped"), std::vector<std::string>{"skipped 2"});
    EXPECT_TRUE(fetched.empty());

    // Comet's download is refused: skipped; Nebula still comes, then the box.
    failing["Comet"] = 1000;
    r = restoreWith(nullptr);
    EXPECT_FALSE(r->HasError());
    EXPECT_FALSE(installed(5));
    EXPECT_TRUE(installed(6));
    EXPECT_EQ(events.Of("restored"), std::vector<std::string>{"restored 1"});
}

TEST_F(StoreFlowTest, TheRestoreEndsWhenTheConnectionGoesOrItIsCancelledDuringADownload) {
    offered(5, "Comet")->FreeTable = true;
    offered(6, "Nebula")->FreeTable = true;
    start();
    signIn.signedIn = true;
    // The connection lost after the first table: the next round's check ends the walk.
    RCOReference<cMobileRestoreTablesProcess> restore = restoreAskingReceipts();
    store.FinishRestore();
    // Stops as soon as Comet is on the disk, so the connection goes before Nebula is fetched. The
    // failure line "restore-failed 1 -6 0 0" says one table restored, and step 0 because the walk
    // begins each round with the check of the connection.
    ASSERT_TRUE(runUntil([&] { return installed(5); }));
    online(false);
    ASSERT_TRUE(ended(restore.Get()));
    EXPECT_EQ(restore->GetErrorCode(), -6);
    EXPECT_EQ(events.Of("restore-failed"), std::vector<std::string>{"restore-failed 1 -6 0 0"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"DOWNLOAD_SIZE_WARNING", "GO_ONLINE"}));
    EXPECT_EQ(fetched, std::vector<std::string>{"Comet@0"});

    // The download's own cancel skips the table: the walk ends without error.
    // The restore cancelled while Nebula comes: the download stops with it, nothing installed, no box.
    online(true);
    // Comet is installed from the first part, so Nebula is the only table left in both rounds.
    // Neither round may install it, or the second would have nothing to download.
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "restore cancelled" : "download cancelled");
        events.lines.clear();
        rig.log.clear();
        restore = restoreAskingReceipts();
        store.FinishRestore();
        ASSERT_TRUE(runUntil([&] { return restore->m_DownloadProcess.Get() != nullptr; }));
        // The extra reference keeps the download alive after the restore has let go of it, so that
        // its end can still be checked.
        RCOReference<cVudavivDownloadTableProcess> download = restore->m_DownloadProcess;
        if (whole)
            restore->Cancel();
        else
            download->Cancel();
        ASSERT_TRUE(ended(restore.Get()));
        EXPECT_TRUE(runUntil([&] { return download->GetState() == eProcessState::Finished; }, 50));
        // A cancelled restore reports error code 0 at step 9 with the cancelled flag set. A
        // cancelled download only skips its table, so the restore then finishes with a count of 0.
        EXPECT_EQ(events.Of("restore-failed"),
                  whole ? std::vector<std::string>{"restore-failed 0 0 9 1"} : std::vector<std::string>{});
        EXPECT_EQ(events.Of("restored"),
                  whole ? std::vector<std::string>{} : std::vector<std::string>{"restored 0"});
        std::vector<std::string> shown{"DOWNLOAD_SIZE_WARNING"};
        if (!whole)
            shown.push_back("DOWNLOAD_RESTORE_NOTABLE");
        EXPECT_EQ(boxes(), shown);
        EXPECT_FALSE(installed(6));
    }
}

TEST_F(StoreFlowTest, TheWalkFindsEveryOwnedTableWhenADownloadReordersTheList) {
    // Ten tables of one list position, every other one paid for by nobody: the list's re-sort
    // after each download shuffles the ones left, so a walk that went on from an index would
    // pass owned tables by.
    const char* names[] = {"Ta", "Tb", "Tc", "Td", "Te", "Tf", "Tg", "Th", "Ti", "Tj"};
    for (int i = 0; i < 10; ++i) {
        Preview* p = offered(10 + i, names[i]);
        // The even indexes are free, which makes five owned tables: 10, 12, 14, 16 and 18.
        p->FreeTable = i % 2 == 0;
        p->GUIIndex = 1;
    }
    start();
    signIn.signedIn = true;
    RCOReference<cMobileRestoreTablesProcess> restore = restoreAskingReceipts();
    store.FinishRestore();
    ASSERT_TRUE(ended(restore.Get()));
    EXPECT_EQ(events.Of("restored"), std::vector<std::string>{"restored 5"});
    // Five fetches for five tables also means that none was downloaded twice.
    EXPECT_EQ(fetched.size(), 5u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(installed(10 + i), i % 2 == 0) << names[i];
}

TEST_F(StoreFlowTest, TheWalkDoesNotFetchATableAnEarlierDownloadBroughtAlong) {
    // Comet's download brings Quasar, its group's other table: the walk passes it by.
    offered(5, "Comet")->FreeTable = true;
    offered(6, "Nebula")->FreeTable = true;
    offered(7, "Quasar")->FreeTable = true;
    // The records stand in the order of the offered() calls, so 0 is Comet and 2 is Quasar; Nebula
    // stays outside the group.
    catalogue.records[0]->GroupID = catalogue.records[2]->GroupID = 2;
    start();
    signIn.signedIn = true;
    RCOReference<cMobileRestoreTablesProcess> restore = restoreAskingReceipts();
    store.FinishRestore();
    ASSERT_TRUE(ended(restore.Get()));
    EXPECT_EQ(fetched, (std::vector<std::string>{"Quasar@0", "Comet@0", "Nebula@0"}));
    // Three tables are installed but only two counted: Quasar came with Comet's download and not
    // as a round of its own.
    EXPECT_EQ(events.Of("restored"), std::vector<std::string>{"restored 2"});
    for (int id : {5, 6, 7})
        EXPECT_TRUE(installed(id)) << id;
}

TEST_F(StoreFlowTest, ATablesFeaturesShowInAListBoxAndEveryLookIsAnEvent) {
    offered(5, "Comet")->FeaturesKey = "COMET_FEATURES";
    offered(6, "Nebula");
    start();
    rig.addTexts({"COMET_FEATURES"});
    // The telemetry seam is swapped only around the two calls and put back before the first check
    // that could end the test early.
    const Seams::All previous = Seams::current;
    Seams::current.telemetry = &gameTelemetrySeam();
    cMenuScreenServices services;
    services.ShowTableFeatures(5);
    services.ShowTableFeatures(6); // no features text: the event alone
    Seams::current = previous;
    EXPECT_EQ(events.Of("features"), (std::vector<std::string>{"features 5", "features 6"}));
    // Plain rig ticks, because tick() would answer the box and take it away before it has been
    // looked at.
    rig.Ticks(3);
    ASSERT_TRUE(rig.layer->shown.Get());
    auto* box = dynamic_cast<cGUIMsgBoxListInstance*>(rig.layer->shown.Get());
    ASSERT_TRUE(box) << "a list box";
    EXPECT_EQ(msgboxtest::Utf8(box->m_Text), "COMET_FEATURES");
    EXPECT_EQ(box->m_Kind, 1u);
    EXPECT_EQ(box->m_Priority, 0);
    ASSERT_EQ(box->m_ButtonCount, 1);
    EXPECT_EQ(box->m_Buttons[0].caption, Qo::PureString("CONTINUE"));
    EXPECT_EQ(box->m_Buttons[0].code, 0);
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(3);
    EXPECT_EQ(boxes(), std::vector<std::string>{"COMET_FEATURES"});
}

using BundleFlowTest = StoreFlowTest;

TEST_F(BundleFlowTest, ABundleIsPaidOnceThenItsMissingTablesCome) {
    offered(5, "Comet");
    offered(6, "Nebula")->FreeTable = true;
    offered(7, "Quasar");
    start();
    // Nebula is installed before.
    RCOReference<cMobileBuyTableProcess> free = cBuyTableProcess::Create(6, true, false, false);
    ASSERT_TRUE(ended(free.Get()));
    fetched.clear();
    rig.log.clear();
    events.lines.clear();
    Qo::SharedPointer<cBundleDefinition> trio = bundle("Trio", {5, 6, 7}, {"bundle.trio"});
    RCOReference<cMobileBuyBundleProcess> flow(new cMobileBuyBundleProcess(trio));
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    EXPECT_EQ(store.payments, std::vector<std::string>{"bundle.trio"});
    EXPECT_EQ(fetched, (std::vector<std::string>{"Comet@0", "Quasar@0"}));
    EXPECT_TRUE(trio->m_Purchased);
    // The number 11 is the length of "bundle.trio".
    EXPECT_EQ(std::string(trio->GetPurchasedSKU().getText(), 11), "bundle.trio");
    // The 0 after the product marks a purchase that is not one of a table. The tables add no start
    // or finished lines of their own, as the bundle flow reports for all of them.
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"iap-start bundle.trio 0", "iap-success bundle.trio",
                                        "buy-bundle Trio bundle.trio", "bundle-finished Trio 1"}));
    EXPECT_TRUE(installed(5) && installed(7));

    // Bought in this run: straight to the downloads (nothing left), no query, no payment.
    const size_t requests = store.productRequests.size();
    flow = new cMobileBuyBundleProcess(trio);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(store.productRequests.size(), requests);
    EXPECT_EQ(store.payments.size(), 1u);
}

TEST_F(BundleFlowTest, BundleFailuresAndAnswers) {
    offered(5, "Comet");
    offered(6, "Nebula");
    start();
    signIn.signedIn = true;
    // "GUI_NO" after the payment: finished, bought, no download.
    answers["DOWNLOAD_SIZE_WARNING"] = {1};
    RCOReference<cMobileBuyBundleProcess> flow(
        new cMobileBuyBundleProcess(bundle("Pair", {5, 6}, {"b.pair"})));
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(events.Of("skipped"), std::vector<std::string>{"skipped 1"});
    EXPECT_EQ(events.Of("bundle-finished"), std::vector<std::string>{"bundle-finished Pair 1"});
    EXPECT_TRUE(fetched.empty());

    struct Case {
        const char* name;
        Qo::SharedPointer<cBundleDefinition> bundle;
        int code;
        std::string failed;
        bool box;
    };
    pay = Pay::Decline;
    Qo::SharedPointer<cBundleDefinition> duo = bundle("Duo", {5, 6}, {"b.duo"});
    // Table 42 is not in the catalogue and ends the flow at step 4; a bundle without products ends
    // at step 6. Only the third case gets to the payment at step 8, so the declining store matters
    // to it alone.
    const std::vector<Case> cases = {
        {"missing table", bundle("Gap", {5, 42}, {"b.gap"}), -8, "bundle-failed Gap -8 4 0", true},
        {"no product", bundle("Bare", {5}, {}), -8, "bundle-failed Bare -8 6 0", true},
        {"declined", duo, -3, "bundle-failed Duo -3 8 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.lines.clear();
        rig.log.clear();
        flow = new cMobileBuyBundleProcess(c.bundle);
        ASSERT_TRUE(ended(flow.Get()));
        EXPECT_EQ(flow->GetErrorCode(), c.code);
        EXPECT_EQ(events.Of("bundle-failed"), std::vector<std::string>{c.failed});
        EXPECT_EQ(events.Of("iap-cancel").size(), c.code == -3 ? 1u : 0u);
        std::vector<std::string> expected;
        if (c.box)
            expected.push_back("PURCHASE_UNEXPECTED_ERROR");
        EXPECT_EQ(boxes(), expected);
    }

    // A credited receipt of the bundle: no query, no payment, the downloads.
    pay = Pay::Accept;
    // The credit marks the bundle bought with all its tables, as the program's listener does.
    iOSAppStoreHandler::Get().SetCreditListener(&Store::ApplyBundleCredits);
    credit("b.duo");
    iOSAppStoreHandler::Get().SetCreditListener(nullptr);
    EXPECT_TRUE(duo->m_Purchased);
    EXPECT_EQ(duo->m_PurchasedTables.count, 2);
    const size_t requests = store.productRequests.size(), payments = store.payments.size();
    flow = new cMobileBuyBundleProcess(duo);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    EXPECT_EQ(store.productRequests.size(), requests);
    EXPECT_EQ(store.payments.size(), payments);
    EXPECT_TRUE(installed(5) && installed(6));

    // The connection gone before the first download: the flow ends without a box of its own.
    offered(7, "Quasar");
    offered(8, "Orbit");
    catalogue.change();
    gTableInfoHolder.Update();
    events.lines.clear();
    rig.log.clear();
    flow = new cMobileBuyBundleProcess(bundle("Far", {7, 8}, {"b.far"}));
    // At step 10 the payment is done and the downloads, step 11, have not begun. Cutting the
    // connection here makes the first download fail, and the flow reports -1 at step 11.
    ASSERT_TRUE(runUntil([&] { return flow->GetStep() == 10; }));
    online(false);
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_EQ(events.Of("bundle-failed"), std::vector<std::string>{"bundle-failed Far -1 11 0"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"DOWNLOAD_SIZE_WARNING", "GO_ONLINE"}))
        << "the download's own box";
    EXPECT_FALSE(installed(7));
}

TEST_F(BundleFlowTest, EveryTableOfALargeBundleIsPassedOn) {
    // Seventy tables, with ids from 100 to 169, are more than a 64-bit mask has bits.
    std::vector<int> ids;
    for (int i = 0; i < 70; ++i)
        ids.push_back(100 + i);
    for (int id : ids) {
        // Built by hand without a package or an offer, because the download is declined and only
        // the list of tables matters.
        Preview* p = new Preview;
        p->ContextID = p->GUIIndex = id;
        p->icon = new Qo::PlaneTexture;
        catalogue.records.push_back(p);
    }
    start();
    signIn.signedIn = true;
    answers["DOWNLOAD_SIZE_WARNING"] = {1};
    Qo::SharedPointer<cBundleDefinition> big = bundle("Big", ids, {"b.big"});
    RCOReference<cMobileBuyBundleProcess> flow(new cMobileBuyBundleProcess(big));
    ASSERT_TRUE(ended(flow.Get()));
    EXPECT_FALSE(flow->HasError());
    // All 64 bits are set, yet the list of bought tables must still hold all 70: the mask alone
    // would lose the last six.
    EXPECT_EQ(flow->m_TableMask, ~0ull);
    EXPECT_EQ(big->m_PurchasedTables.count, 70);
}

TEST_F(BundleFlowTest, ACreditedBundleIsBoughtAtEachCatalogueLoadAndEachCredit) {
    // Has to exist before the first load and the credit. It stands in for the credit listener that
    // the test of the bundle failures sets by hand.
    cBundleCreditWatch watch;
    // Each load makes the catalogue's bundles anew.
    const auto load = [] {
        qotest::CataloguePack pack;
        pack.version("1").bundles("Trio = { Class = cBundleDefinition\n Tables = [ 5 6 7 ]\n"
                                  " SKUs = [ { SKU = b.cheap } { SKU = b.trio } ] }\n");
        EXPECT_TRUE(onlinetest::LoadCataloguePack(gPTSHandler, pack.build(), false));
        return gPTSHandler.FindBundle(Qo::PureString("Trio"));
    };
    Qo::SharedPointer<cBundleDefinition> trio = load();
    ASSERT_TRUE(trio);
    EXPECT_FALSE(trio->m_Purchased);
    credit("b.trio");
    EXPECT_TRUE(trio->m_Purchased);
    // Indexes count from 0: "b.cheap" is 0 and the credited "b.trio" is 1.
    EXPECT_EQ(trio->m_PurchasedSKUIndex, 1);
    // The new object starts without the mark of the old one, so being bought can only come from
    // the saved credit, applied again after the load.
    trio = load();
    ASSERT_TRUE(trio);
    EXPECT_TRUE(trio->m_Purchased);
    EXPECT_EQ(trio->m_PurchasedSKUIndex, 1);
    EXPECT_EQ(trio->m_PurchasedTables.count, 3);
    // The handler is global and TearDown empties only its bundles and servers, so whatever else
    // the packs loaded is dropped here.
    gPTSHandler.Reset();
}

} // namespace
} // namespace storeflowtest
