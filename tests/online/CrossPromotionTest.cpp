// The cross-promotion banners of a catalogue pack: which banner is chosen, what showing and
// pressing one does (the counting ping reaches a loopback HTTPS route), and what a load keeps.

#include "AnalyticsFixture.h"
#include "CataloguePackLoad.h"
#include "SwitchedProbe.h"

#include "App/Applet.h"
#include "App/Application.h"
#include "App/MainQueue.h"
#include "App/OSFeatures.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/CrossPromotionManager.h"
#include "Catalogue/PTSHandler.h"
#include "Events/GameEvents.h"
#include "Events/TelemetrySchema.h"
#include "Network/Net.h"
#include "PlatformLib/JobManager.h"
#include "PlatformLib/SSLConf.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"
#include "Process/OrskGameServer/ORSKGameServer.h"

#include "Qo/Random.h"
#include "Qo/SimpleMemoryFileSystem.h"

#include "kelgui/MsgBoxFixture.h"
#include "netserver/HttpsServer.h"
#include "netserver/TestCertificates.h"
#include "support/FileSystemSupport.h"
#include "support/RecordingTelemetrySink.h"
#include "support/TestSupport.h"
#include "writers/CataloguePackWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace onlinetest {
namespace {

using namespace PlatformLib::GameServerTelemetryParameters;

// The length comes from the string itself and not from a terminator. A null text must therefore
// come with length 0, or the read would run past the "" put in its place.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Opens nothing; records what it was asked to open.
class RecordingOSFeatures : public cOSFeatures {
public:
    std::vector<std::string> opened;
    // Answers true for each address, so the caller goes on as after a successful open, and the
    // list keeps the order of the calls.
    bool OpenAddress(const Qo::PureString& url) override {
        opened.push_back(str(url));
        return true;
    }
};

// The "Bundles" layer as the banner reaches it.
class RecordingBundlePage : public qotest::RecordingLayer, public cBundlePageOpener {
public:
    using qotest::RecordingLayer::RecordingLayer;
    std::vector<std::string> opened;
    // Both arguments go into one line, so a test compares a single text such as "Duo / Banner -
    // Duo".
    void Activate(const Qo::PureString& bundle, const Qo::PureString& param) override {
        opened.push_back(str(bundle) + " / " + str(param));
    }
};

// Public names a telemetry parameter and not a value: the bundle counts as public while DuoOn
// reads "1" in the sink, and setting it to "0" hides the bundle's banner without another load.
const char* const kBundles = "Duo = { Class = cBundleDefinition\n Public = DuoOn\n Icon = banner.tga\n"
                             " Tables = [ 1 2 ]\n SKUs = [ { SKU = sku.duo } ] }\n";

// Two game banners, a bundle banner, a banner without a picture and one object that is no
// banner, in the two lists the manager reads.
const char* const kBanners =
    "Manager = {\n"
    " CrossPromotions = [\n"
    "  { Class = cGameCrossPromotion\n ID = one\n Texture = banner.tga\n"
    "    StoreURL = \"https://store.example.test/one\" }\n"
    "  { Class = cBundleSKUDefinition\n SKU = stray }\n"
    "  { Class = cIAPBundlePromotion\n ID = duo\n Texture = banner.tga\n BundleID = Duo }\n"
    "  loose\n"
    " ]\n"
    " Promotions = [\n"
    "  { ID = two\n Texture = banner.tga }\n"
    "  { ID = bare }\n"
    " ]\n"
    "}\n";

// Which banner is chosen depends on global state: the manager's list, two config parameters, the
// purchased flag, the telemetry sink and the connection. SetUp gives each of these a known value,
// and a test then changes only what it is about.
class CrossPromotionTest : public testing::Test {
protected:
    void SetUp() override {
        qotest::sizeDefaultFileSystem();
        // Held by pointer so that it can be built after the file system is sized and destroyed
        // last in TearDown, once the globals have been put back.
        rig = std::make_unique<msgboxtest::MsgBoxRig>();
        rig->addTexts({"GO_ONLINE", "MBOK"});
        previousDelegate = appDelegate;
        appDelegate = &app;
        net.ResetForTests();
        gApplet.gameDataPath = "";
        gApplet.limitedDevice = 0;
        gPTSHandler.Reset();
        // The manager is one object for the whole run and keeps its banners when a load brings
        // none, so those of an earlier test have to be removed by hand.
        cCrossPromotionManager::Get()->m_Promotions.removeAll();
        // The call hands back the sink that was in place. It must return in TearDown, because this
        // one is a member and dies with the fixture.
        previousSink = PlatformLib::SetTelemetrySink(&sink);
        sink.parameters["DuoOn"] = "1";
        // Game banners on and no banner named by the server: from this start the choice is the
        // random one. Both parameters take their values as text, as a config would deliver them.
        ParameterBannerEnabled().EvaluateConfigValue(Qo::PureString("True"));
        ParameterBannerID().EvaluateConfigValue(Qo::PureString(""));
        gTableInfoHolder.purchasedTable = false;
        SetOSFeatures(&features);
    }
    // The globals set to members of this fixture (features, sink, app) are turned away from them
    // here, before those members are destroyed.
    void TearDown() override {
        SetOSFeatures(nullptr);
        PlatformLib::SetTelemetrySink(previousSink);
        ParameterBannerEnabled().EvaluateConfigValue(Qo::PureString("False"));
        cCrossPromotionManager::Get()->m_Promotions.removeAll();
        gPTSHandler.Reset();
        gApplet.limitedDevice = 0;
        gORSKGameServer.ResetForTests();
        appDelegate = previousDelegate;
        net.ResetForTests();
        rig.reset();
    }

    // Setting the probe changes only its next answer. The test of the connection has to run, the
    // main queue has to deliver what it posted, and net has to update before a banner sees the new
    // state.
    void setInternet(bool up) {
        probe.up = up;
        app.networkStatus.testInternetConnection();
        mainQueue.drain();
        net.Update();
    }
    // Builds a complete pack around the given banner text, always with the same bundle, so "Duo"
    // can be resolved in each load. The bytes stay in the fixture until the next load and so
    // outlive the call.
    bool load(const std::string& banners) {
        qotest::CataloguePack pack;
        pack.version("1").icon("banner.tga").bundles(kBundles).crossPromotion(banners);
        bytes = pack.build();
        return LoadCataloguePack(gPTSHandler, bytes, false);
    }
    // Keeps the manager's order, so a test can check the sequence of the two lists as well as
    // their content.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& promotion : cCrossPromotionManager::Get()->m_Promotions)
            out.push_back(str(promotion->m_ID));
        return out;
    }
    // The first banner with this ID, or a null pointer. The tests use the result without a check,
    // so they may ask only for an ID they have loaded.
    Qo::SharedPointer<cCrossPromotionBase> promotion(const char* id) const {
        for (const auto& p : cCrossPromotionManager::Get()->m_Promotions)
            if (p->m_ID == id)
                return p;
        return Qo::SharedPointer<cCrossPromotionBase>();
    }
    // No choice becomes the text "null", which lets it be counted and compared like an ID.
    std::string chosen() const {
        Qo::SharedPointer<cCrossPromotionBase> p = cCrossPromotionManager::Get()->FindActivePromotion();
        return p ? str(p->m_ID) : std::string("null");
    }

    qotest::PackageManagerScope packages;
    std::unique_ptr<msgboxtest::MsgBoxRig> rig;
    // Must stand before app, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    SwitchedProbe probe;
    AppDelegate app{probe};
    AppDelegate* previousDelegate = nullptr;
    qotest::RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = nullptr;
    RecordingOSFeatures features;
    qotest::Bytes bytes;
};

TEST_F(CrossPromotionTest, BothListsLoadBannersAndDropWhatIsNoBanner) {
    ASSERT_TRUE(load(kBanners));
    // CrossPromotions comes first, then Promotions, each in file order. The bundle SKU object and
    // the bare word "loose" drop out, while "two" and "bare" load although they name no Class.
    EXPECT_EQ(ids(), (std::vector<std::string>{"one", "duo", "two", "bare"}));
    EXPECT_TRUE(promotion("one")->HasPicture());
    EXPECT_FALSE(promotion("bare")->HasPicture());
    EXPECT_FALSE(promotion("bare")->IsAvailable()) << "no picture, never available";
    // The cast is unchecked. It holds because "one" was written with Class = cGameCrossPromotion.
    EXPECT_EQ(str(static_cast<cGameCrossPromotion*>(promotion("one").get())->m_StoreURL),
              "https://store.example.test/one");

    // A file with parser messages keeps the banners; so does a limited device, which loads nothing.
    ASSERT_TRUE(load("Manager = { CrossPromotions = [ { Class = cGameCrossPromotion ID = x } ] "));
    // The text above never closes its outer brace. The load still returns true, but "x" is not
    // taken over and the four earlier banners stay.
    EXPECT_EQ(ids().size(), 4u);
    gApplet.limitedDevice = 1;
    ASSERT_TRUE(load("Manager = { Promotions = [ { ID = other } ] }\n"));
    EXPECT_EQ(ids().size(), 4u);
    gApplet.limitedDevice = 0;
    // The same text as before, now with the limit lifted: a good load replaces the whole list and
    // does not add to it, so four banners become one.
    ASSERT_TRUE(load("Manager = { Promotions = [ { ID = other } ] }\n"));
    EXPECT_EQ(ids(), std::vector<std::string>{"other"});
}

TEST_F(CrossPromotionTest, TheServerNamedBannerWinsElseALaterOneOnARandomBit) {
    ASSERT_TRUE(load(kBanners));
    // Available: "one", "duo" (public bundle), "two".
    struct Case {
        // The ID the server names. "bare" exists but has no picture, so naming it leads to the
        // same random choice as an empty ID.
        const char* bannerId;
        bool enabled;
        const char* always; // null: the random choice
    } cases[] = {
        {"two", true, "two"}, {"duo", true, "duo"},  {"bare", true, nullptr}, // named but unavailable
        {"", true, nullptr},  {"one", false, "duo"}, // game banners off: the bundle banner alone
    };
    for (const Case& c : cases) {
        ParameterBannerID().EvaluateConfigValue(Qo::PureString(c.bannerId));
        ParameterBannerEnabled().EvaluateConfigValue(Qo::PureString(c.enabled ? "True" : "False"));
        // The same seed before each case makes the 1000 draws repeatable, so the bounds below
        // cannot fail by chance and no case depends on the draws of the one before.
        Qo::random.z1 = 987654321u;
        Qo::random.z2 = 123456789u;
        std::map<std::string, int> seen;
        for (int i = 0; i < 1000; ++i)
            ++seen[chosen()];
        if (c.always) {
            // All 1000 draws must agree; a single random pick among them would show.
            EXPECT_EQ(seen[c.always], 1000) << c.bannerId;
        } else {
            // The last of three replaces the choice on one bit: about half.
            EXPECT_GT(seen["two"], 400) << c.bannerId;
            EXPECT_LT(seen["two"], 600) << c.bannerId;
            // By the same rule "one" and "duo" share the other half: "duo" replaces "one" on a
            // bit, then "two" replaces either on the next, which gives about 250, 250 and 500.
            // Here it is enough that both occur.
            EXPECT_GT(seen["one"], 0) << c.bannerId;
            EXPECT_GT(seen["duo"], 0) << c.bannerId;
        }
    }
    // The last case left the switch off and the ID at "one". Turning the switch on again makes the
    // bought table the reason why game banners are hidden, and shows that even the named one is
    // not chosen then.
    ParameterBannerEnabled().EvaluateConfigValue(Qo::PureString("True"));
    gTableInfoHolder.purchasedTable = true;
    sink.parameters["DuoOn"] = "0";
    EXPECT_EQ(chosen(), "null") << "a bought table hides game banners; a bundle not public hides its banner";
}

TEST_F(CrossPromotionTest, ShowingReportsGameBannersEachTimeAndABundleBannerOnceOnline) {
    ASSERT_TRUE(load(kBanners));
    Heard shown(cBannerShowedUpEvent::s_ClassRTI);
    std::vector<std::string> heard;
    // The event arrives as an untyped pointer, so the cast has to match the class given to Heard.
    shown.look = [&](void* e) { heard.push_back(str(static_cast<cBannerShowedUpEvent*>(e)->m_BannerID)); };
    promotion("one")->OnActivated();
    promotion("one")->OnActivated();
    promotion("duo")->OnActivated(); // offline: not reported
    setInternet(true);
    // The offline showing did not use up the bundle banner's single report: this first one online
    // is heard and the next is not.
    promotion("duo")->OnActivated();
    promotion("duo")->OnActivated();
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "one", "duo"}));
}

TEST_F(CrossPromotionTest, ABundleBannerOpensTheStorePageOnlineAndAsksToGoOnlineOffline) {
    ASSERT_TRUE(load(kBanners));
    // The test goes on reading this pointer after the GUI has the layer, so the layer has to live
    // until the last check.
    auto* page = new RecordingBundlePage("Bundles", 3, &rig->log);
    GUI::gGUI.AddGUILayer(page);
    promotion("duo")->OnClick();
    // The click only asks for the message box; a tick is needed before the layer shows it.
    rig->Tick();
    ASSERT_TRUE(rig->layer->shown.Get());
    EXPECT_EQ(qotest::Utf8(rig->layer->shown->m_Text), "GO_ONLINE");
    EXPECT_TRUE(page->opened.empty());

    setInternet(true);
    promotion("duo")->OnClick();
    // "Duo" is the banner's BundleID, while its own ID is "duo". The page is opened inside
    // OnClick, so no tick is needed, and the box from the offline click is still unanswered.
    EXPECT_EQ(page->opened, std::vector<std::string>{"Duo / Banner - Duo"});
}

// A loopback HTTPS service with a counting route, trusted through the tests' authority.
class CrossPromotionPingTest : public CrossPromotionTest {
protected:
    void SetUp() override {
        CrossPromotionTest::SetUp();
        ASSERT_TRUE(
            PlatformLib::SSLConf::Get()->SetTrustFile(qotest::TestCertificates::get().authority.c_str()));
        // A proxy named in the environment could draw the loopback requests away from the server.
        // The variables stay unset for the rest of the process.
        for (const char* proxy :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(proxy);
        server = std::make_unique<qotest::HttpsServer>();
        server->Route("GET", "/count", {qotest::httpAnswer(204, "")});
        server->StartThread();
        // Hosts are listed bare, without scheme or path. The format test relies on
        // elsewhere.example.test not being among them.
        features.AddAllowedHost(Qo::PureString("127.0.0.1"));
        features.AddAllowedHost(Qo::PureString("store.example.test"));
        setInternet(true);
        // A sign-in saves the profile: into the test's own folder.
        setDocumentPath(Qo::PureString(home.path().c_str()));
    }
    // The server stops before the base takes down the network state, and the document path is
    // reset while the temporary folder still exists.
    void TearDown() override {
        server->Stop();
        setDocumentPath(Qo::PureString());
        CrossPromotionTest::TearDown();
    }
    // The first %n takes the numeric ID and the second the word for its origin, as in
    // "id=7&from=device".
    std::string pingFormat() const { return "https://" + server->Address() + "/count?id=%n&from=%n"; }
    std::vector<std::string> queries() {
        std::vector<std::string> out;
        for (const auto& request : server->Requests())
            out.push_back(request.method + " " + request.path + "?" + request.query);
        return out;
    }
    // The worker's pings finish; the frame never waited for them.
    bool waitForRequests(size_t n) {
        // A ceiling and not a delay: the loop ends as soon as n requests have arrived.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server->Requests().size() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        PlatformLib::JobManager* manager = PlatformLib::JobManager::Get();
        // A request can reach the server before its job is done on this side, so the queues are
        // emptied too. With 1 ms a round the limit is some 20 seconds.
        for (int round = 0; round < 20000; ++round) {
            bool idle = true;
            for (int i = 0; i < manager->GetQueueCount(); ++i) {
                // Stands apart from the idle test on purpose: behind the && it would be skipped
                // for the queues after the first busy one.
                manager->GetQueue(i)->ProcessFinishedJobs();
                idle = idle && manager->GetQueue(i)->IsIdle();
            }
            if (idle)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return server->Requests().size() >= n;
    }

    qotest::TempDir home;
    std::unique_ptr<qotest::HttpsServer> server;
};

TEST_F(CrossPromotionPingTest, AGameBannerClickPingsOpensTheStoreAndReportsTheClick) {
    ASSERT_TRUE(load(kBanners));
    auto* game = static_cast<cGameCrossPromotion*>(promotion("one").get());
    // The loaded text has no ping address. It can only be set here, as the server's address is
    // known at run time.
    game->m_PingURL = Qo::String(pingFormat().c_str());
    RecordingAnalyticsClient analytics;
    Heard clicked(cBannerClickedEvent::s_ClassRTI);
    std::vector<std::string> heard;
    clicked.look = [&](void* e) {
        auto* event = static_cast<cBannerClickedEvent*>(e);
        heard.push_back(str(event->m_BannerID) + " " + str(event->m_URL));
    };

    game->OnClick();
    ASSERT_TRUE(waitForRequests(1));
    // Without a sign-in the ping carries the device's ID and "device"; after the sign-in below it
    // carries the user's ID and "ogs".
    const std::string device = std::to_string(PlatformLib::System::Get()->GetDeviceID());
    EXPECT_EQ(queries(), std::vector<std::string>{"GET /count?id=" + device + "&from=device"});
    EXPECT_EQ(features.opened, std::vector<std::string>{"https://store.example.test/one"});
    EXPECT_EQ(heard, std::vector<std::string>{"one https://store.example.test/one"});
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "BannerClick");
    // Compared as a list, so the order of the parameters, URL before ID, counts as well.
    EXPECT_EQ(analytics.events[0].params, (std::vector<std::pair<std::string, std::string>>{
                                              {"URL", "https://store.example.test/one"}, {"ID", "one"}}));

    gORSKGameServer.OnConnectionStateChanged(PlatformLib::SignedIn);
    game->OnClick();
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(queries().back(), "GET /count?id=" + std::to_string(gORSKGameServer.GetUserID()) + "&from=ogs");

    // Offline: no ping, the store and the reports all the same.
    setInternet(false);
    game->OnClick();
    // Three clicks opened the store three times, but only the first two, made online, were counted
    // by the server.
    EXPECT_EQ(features.opened.size(), 3u);
    EXPECT_EQ(server->Requests().size(), 2u);
}

TEST_F(CrossPromotionPingTest, ACountingAddressIsUsedOnlyAsAFormatOfTwoValuesToAnAllowedHttpsHost) {
    cGameCrossPromotion banner;
    const std::string base = "https://" + server->Address() + "/count?";
    // Makes an otherwise valid format longer than 500 characters, which is more than
    // BuildPingAddress accepts.
    const std::string longQuery(480, 'q');
    // Only the first row is accepted: %n must occur exactly twice. The others have one or three
    // values, a %d, a stray % at the end, plain http, a host not on the list, or too great a
    // length.
    struct Case {
        // Here %n marks a place for a value and is not printf's %n, which writes through a
        // pointer. With 7 and "w", "a=%n&b=%n" becomes "a=7&b=w".
        std::string format;
        std::string address; // empty: refused
    } cases[] = {
        {base + "a=%n&b=%n", base + "a=7&b=w"},
        {base + "a=%n", ""},
        {base + "a=%n&b=%n&c=%n", ""},
        {base + "a=%n&b=%n&c=%d", ""},
        {base + "a=%n&b=%n%", ""},
        {"http://" + server->Address() + "/count?a=%n&b=%n", ""},
        {"https://elsewhere.example.test/count?a=%n&b=%n", ""},
        {base + longQuery + "&a=%n&b=%n", ""},
    };
    for (const Case& c : cases) {
        banner.m_PingURL = Qo::String(c.format.c_str());
        // This checks the built text alone; a refused format gives an empty address.
        EXPECT_EQ(str(banner.BuildPingAddress(7, Qo::PureString("w"))), c.address) << c.format;
    }
}

} // namespace
} // namespace onlinetest
