// The push-notification manager: the push data (built-in, cached, language and limited-device
// rules, bad configuration), the campaigns on an injected server clock, and showing the queue
// over the message-box rig (delays, each kind's drops, the address after "CONTINUE", the
// start-tip key, the received event).

#include "App/OSFeatures.h"
#include "Catalogue/PackFiles.h"
#include "Catalogue/PushNotificationManager.h"
#include "Events/SessionEvents.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Screens/PushPopupScreens.h"
#include "PlatformLib/ShellServices.h"

#include "app/TablesFixture.h"
#include "kelgui/MsgBoxFixture.h"
#include "writers/CataloguePackWriter.h"

#include "Qo/SimpleMemoryFileSystem.h"
#include "Qo/Texture.h"

#include <string>
#include <vector>

namespace pushmanagertest {
namespace {

using namespace tablestest;
using Manager = cQPPushNotificationManager;

// As the text may be null, "" stands in for it; the length comes from the string itself.
std::string str(const Qo::PureString& text) {
    return std::string(text.getText() ? text.getText() : "", size_t(text.getLength()));
}

// One scripted campaign. Start and end are texts such as "2030.01.01 00:00:00"; an entry that
// gives no dialog type gets 1.
struct Campaign {
    std::string start, end, id;
    int dialogType = 1;
};

// Stands in for the server clock, the campaign list and the pages the manager can open. Its values
// change when a test writes them, and page requests are recorded instead of carried out.
class FakeEnvironment : public cPushEnvironment {
public:
    PlatformLib::DateTime now{2030, 6, 15, 12, 0, 0};
    // Does not advance with the rig's ticks. The hourly campaign check goes by this value, so a
    // test moves it by hand.
    double uptime = 10.0;
    std::vector<Campaign> campaigns;
    std::string startTipKey = "TIP";
    std::vector<std::string> bundlePages;

    PlatformLib::DateTime ServerTime() override { return now; }
    double Uptime() override { return uptime; }
    int CampaignCount() override { return int(campaigns.size()); }
    // Campaigns are numbered from 1, hence n - 1. Valid numbers run from 1 to CampaignCount(); 0
    // would wrap to a huge index.
    Qo::String CampaignStart(int n) override { return Qo::String(campaigns[size_t(n - 1)].start.c_str()); }
    Qo::String CampaignEnd(int n) override { return Qo::String(campaigns[size_t(n - 1)].end.c_str()); }
    Qo::String CampaignID(int n) override { return Qo::String(campaigns[size_t(n - 1)].id.c_str()); }
    int CampaignDialogType(int n) override { return campaigns[size_t(n - 1)].dialogType; }
    Qo::String StartTipKey() override { return Qo::String(startTipKey.c_str()); }
    // Returning true reports the page as opened, so the manager treats the bundle as delivered.
    bool OpenBundlePage(const Qo::PureString& param) override {
        bundlePages.push_back(str(param));
        return true;
    }
    bool MainMenuStarted() override { return true; }
    // The same answer for any pop-up name; the special-offer test switches it off to act out a
    // missing screen.
    bool PopupAvailable(const Qo::PureString&) override { return popups; }
    bool popups = true;
};

// Notes the addresses and reports success without opening anything, so a test can check both what
// was opened and that nothing was.
class RecordingOSFeatures : public cOSFeatures {
public:
    std::vector<std::string> opened;
    bool OpenAddress(const Qo::PureString& url) override {
        opened.push_back(str(url));
        return true;
    }
};

// Collects each received event as the notification's ID and whether it started the application.
// The event also comes for notifications that are then dropped, which makes it the sign that the
// manager has handled a record.
struct Received {
    std::vector<std::pair<std::string, bool>> events;
    Received() {
        cPushNotificationReceivedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Received, &Received::On>(*this));
    }
    // Unregisters before the object goes, since the event would otherwise keep a delegate to a
    // dead local.
    ~Received() { cPushNotificationReceivedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void On(cObjectPtr p) {
        auto* e = static_cast<cPushNotificationReceivedEvent*>(p.object);
        events.emplace_back(str(e->m_NotificationID), e->m_StartedApplication);
    }
};

// A push pack: its version text, its configuration and 2x2 pictures.
std::string pushPack(const std::string& version, const std::string& config,
                     const std::vector<std::string>& pictures = {}) {
    qotest::CataloguePack pack;
    // An empty version leaves the version text out of the pack altogether.
    if (!version.empty())
        pack.version(version);
    pack.config(config);
    for (const std::string& picture : pictures)
        pack.icon(picture);
    const qotest::Bytes bytes = pack.build();
    // Built from a range, not from a C string, because the pack's bytes may contain zeros.
    return std::string(bytes.begin(), bytes.end());
}

// A record names both pictures whether or not the pack holds them, so a test decides by its
// picture list which ones load. The extra fields come last, each on its own line.
std::string record(const std::string& id, int dialogType, const std::string& extra = "") {
    return "{ ID = \"" + id + "\"\n DialogType = " + std::to_string(dialogType) +
           "\n BackgroundTexture = \"bg.tga\"\n TrailerTexture = \"tr.tga\"\n " + extra + " }\n";
}

class PushManagerTest : public TablesTest {
protected:
    // The document path, the environment and the OS features are set before Manager::Get(), so the
    // manager meets the fakes from its first use.
    void SetUp() override {
        TablesTest::SetUp();
        setDocumentPath(Qo::PureString(dir.path().c_str()));
        Manager::SetEnvironment(&environment);
        SetOSFeatures(&os);
        rig.addTexts({"CONTINUE", "HELLO", "TIP"});
        manager = Manager::Get();
        // Campaigns only where a test asks for them.
        manager->m_NextCampaignCheck = 1e12;
        PlatformLib::gProcessManager.Update();
    }
    // The manager is forgotten first, while the environment and the OS features it uses are still
    // in place.
    void TearDown() override {
        Manager::Forget();
        Manager::SetEnvironment(nullptr);
        SetOSFeatures(nullptr);
        setDocumentPath(Qo::PureString());
        TablesTest::TearDown();
    }
    // Loads a pack's bytes as the manager reads a download.
    bool load(const std::string& bytes, bool newerOnly = false) {
        // A file system of its own for each load: the pack is mounted under its name, and the path
        // ending in '|' then addresses the files inside it.
        Qo::SimpleMemoryFileSystem files;
        CataloguePacks::Mount(files, Qo::PureString("PushNotifData.qop"),
                              reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        const bool loaded = manager->CreateFromFS(files, Qo::PureString("PushNotifData.qop|"), newerOnly);
        files.closeCached();
        return loaded;
    }
    // Pop-ups allowed, ticked until idle (state 3).
    void toIdle() {
        manager->SetPopupsEnabled(true);
        // The limit of 20 ticks turns a manager that never gets idle into a failed check instead
        // of an endless loop.
        for (int i = 0; i < 20 && manager->m_State != 3; ++i)
            rig.Tick();
        // A failed ASSERT leaves this helper, not the calling test, which goes on with its next
        // line.
        ASSERT_EQ(manager->m_State, 3);
    }
    // Ticks of the rig's 0.1 s.
    void seconds(double s) { rig.Ticks(int(s / rig.dt + 0.5)); }
    std::string shown() { return rig.ShownText(); }
    // Has to run after the table files are written: the file list is read anew first, then the
    // table infos are built from it.
    void tables() {
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }

    FakeEnvironment environment;
    RecordingOSFeatures os;
    msgboxtest::MsgBoxRig rig;
    Manager* manager = nullptr;
};

TEST_F(PushManagerTest, NothingLoadsBeforePopupsThenBuiltInThenCachedUnlessOlder) {
    // The built-in pack has version 3 and the cached one below has version 2, so the cached pack
    // has to lose.
    qotest::writeTreeFile(dir, "PushNotifData.qop",
                          pushPack("3", "Data = [" + record("a", 1) + "]", {"bg.tga"}));
    qotest::writeTreeFile(dir, "Library/PushNotifData.qop",
                          pushPack("2", "Data = [" + record("old", 1) + "]"));
    // Without permission for pop-ups the ticks must neither load a pack nor start a download.
    rig.Ticks(5);
    EXPECT_EQ(manager->m_DataVersion, 0);
    EXPECT_EQ(manager->m_Download.Get(), nullptr);
    manager->SetPopupsEnabled(true);
    rig.Ticks(2);
    EXPECT_EQ(manager->m_DataVersion, 3) << "the cached pack is older";
    ASSERT_NE(manager->GetUpsellDataByUniqueID(Qo::PureString("a")), nullptr);
    EXPECT_NE(manager->GetTextureForNotification(Qo::PureString("a"), 1), nullptr);
    // Record a has dialog type 1, and a lookup with another type finds no picture even though the
    // ID matches.
    EXPECT_EQ(manager->GetTextureForNotification(Qo::PureString("a"), 2), nullptr);
    EXPECT_EQ(PlatformLib::GameServerTelemetryStates::StatePushNotificationDataVersion().Get(), 3);

    qotest::writeTreeFile(dir, "Library/PushNotifData.qop",
                          pushPack("4", "Data = [" + record("new", 1) + "]"));
    manager->TryLoadCached();
    // 4 is above the loaded 3, so the cached pack is taken. Its records replace the old ones and
    // are not merged with them: a is gone afterwards.
    EXPECT_EQ(manager->m_DataVersion, 4);
    EXPECT_EQ(manager->GetUpsellDataByUniqueID(Qo::PureString("a")), nullptr);
    EXPECT_NE(manager->GetUpsellDataByUniqueID(Qo::PureString("new")), nullptr);
}

TEST_F(PushManagerTest, VersionWithoutNumberIsReplacedByAnyDownload) {
    EXPECT_TRUE(load(pushPack("soon", "Data = [" + record("a", 1) + "]")));
    // "soon" holds no number and counts as version -1, below any normal version.
    EXPECT_EQ(manager->m_DataVersion, -1);
    // With newerOnly set, -2 is refused because it is below -1, while 0 in the next line is above
    // it and loads.
    EXPECT_FALSE(load(pushPack("-2", "Data = []"), true));
    EXPECT_TRUE(load(pushPack("0", "Data = [" + record("b", 1) + "]"), true));
    EXPECT_EQ(manager->m_DataVersion, 0);
    EXPECT_NE(manager->GetUpsellDataByUniqueID(Qo::PureString("b")), nullptr);
}

TEST_F(PushManagerTest, RecordsFollowLanguageLimitedDeviceAndBadConfiguration) {
    gApplet.languageCode.set(Qo::PureString("ger"));
    // The configuration mixes good and bad entries: an unrelated key, a plain 7 where a group is
    // expected, and a group that names no picture. Records a and b are what remains.
    const std::string config =
        "Other = 5\nData = [ 7\n" +
        record("a", 2,
               "BackgroundTexture_ger = \"de.tga\"\n URL = \"https://x/\"\n TableID = 9\n "
               "TextKey = \"T\"\n HeaderKey = \"H\"\n Stamp = 4") +
        "\n{ ID = \"noPicture\"\n DialogType = 1 }\n" + record("b", 1) + "]";
    ASSERT_TRUE(load(pushPack("1", config, {"bg.tga", "de.tga", "tr.tga"})));
    ASSERT_EQ(manager->m_Records.count, 2) << "the group without pictures is skipped";
    cGUIQOTexture* picture = manager->GetTextureForNotification(Qo::PureString("a"), 2);
    ASSERT_NE(picture, nullptr);
    // The German picture wins over bg.tga because the language code is "ger" and the record has a
    // field with that suffix. The name shows the pack and the file, separated by '|'.
    EXPECT_EQ(str(picture->GetTexture()->name), "PushNotifData.qop|de.tga");
    EXPECT_NE(manager->GetTrailerTextureForNotification(Qo::PureString("a"), 2), nullptr);
    EXPECT_EQ(str(manager->GetTextKeyForNotification(Qo::PureString("a"), 2)), "T");
    EXPECT_EQ(str(manager->GetHeaderKeyForNotification(Qo::PureString("a"), 2)), "H");
    const sUpsellData* a = manager->GetUpsellDataByUniqueID(Qo::PureString("a"));
    EXPECT_EQ(a->TableID, 9);
    EXPECT_EQ(a->Stamp, 4);

    // A configuration with parser messages keeps the records; the version still moves.
    ASSERT_TRUE(load(pushPack("2", "Data = [ { ID = \"c\" ")));
    EXPECT_EQ(manager->m_DataVersion, 2);
    // Still a and b from the first pack; the unfinished record c is not taken.
    EXPECT_EQ(manager->m_Records.count, 2);

    // On a limited device a record keeps its address and table but loses its ID and pictures, so
    // it can no longer be found by ID.
    gApplet.limitedDevice = 1;
    ASSERT_TRUE(load(
        pushPack("3", "Data = [" + record("d", 1, "URL = \"https://x/\"\n TableID = 3") + "]", {"bg.tga"})));
    ASSERT_EQ(manager->m_Records.count, 1);
    EXPECT_TRUE(manager->m_Records[0]->ID.isEmpty());
    EXPECT_EQ(manager->m_Records[0]->BackgroundTexture.GetTexture(), nullptr);
    EXPECT_EQ(str(manager->m_Records[0]->URL), "https://x/");
    EXPECT_EQ(manager->m_Records[0]->TableID, 3);
}

TEST_F(PushManagerTest, DueCampaignsQueueTexturedInformsOnceAndNoneDueWaitsAnHour) {
    auto& shownList = PlatformLib::GameServerTelemetryStates::StateShowedCampaigns();
    // The list ends each ID with ';'. "A10;" is chosen because "A1" is its beginning: a search
    // without the ';' would take A1 for already shown.
    shownList.Set(Qo::String("A10;"));
    const std::string past = "2030.01.01 00:00:00", future = "2031.01.01 00:00:00";
    // Against the fixed time 12:00:00, c1 lies well inside its period, and A1 ends at this very
    // second and still counts. The last one starts one second too late. Those with an empty start,
    // end or ID are passed over, as is the one dated 1900.
    environment.campaigns = {{past, future, "c1", 2},
                             {"", future, "empty-start"},
                             {past, "", "empty-end"},
                             {past, future, ""},
                             {"1900.01.01 00:00:00", "1900.01.01 00:00:00", "default"},
                             {past, "2030.06.15 12:00:00", "A1", 3},
                             {"2030.06.15 12:00:01", future, "later"}};
    // Undoes the far-off time from SetUp: the uptime of 10 is now past the check time, so the
    // check runs as soon as the manager is idle.
    manager->m_NextCampaignCheck = 0;
    toIdle();
    rig.Tick();
    // The check ran while idle: two due, in campaign order.
    ASSERT_EQ(manager->m_Queue.count, 2);
    // Both the campaign's ID and the notification's ID are needed: the campaign goes into
    // upsellId, while id is the fixed text "GENERATED".
    EXPECT_EQ(str(manager->m_Queue[0].id), "GENERATED");
    EXPECT_EQ(str(manager->m_Queue[0].upsellId), "c1");
    EXPECT_EQ(manager->m_Queue[0].dialogType, 2);
    // The kind that TexturedInform queues too.
    EXPECT_EQ(manager->m_Queue[0].kind, 6);
    EXPECT_EQ(str(manager->m_Queue[1].upsellId), "A1") << "\"A1\" is still due after \"A10;\"";
    EXPECT_EQ(str(shownList.Get()), "A10;c1;A1;");
    EXPECT_TRUE(manager->IsNotificationPending());

    // Shown list covers them now; nothing due: a download cycle, the next check an hour later.
    manager->m_Queue.removeAll();
    toIdle();
    rig.Tick();
    // The check ran at uptime 10, so the next one is due at 3610.
    EXPECT_DOUBLE_EQ(manager->m_NextCampaignCheck, environment.uptime + 3600.0);
    EXPECT_NE(manager->m_State, 3);
    toIdle();
    // Uptime 3609, one second before the check is due; the step of 2 below leads to 3611, one
    // second after.
    environment.uptime += 3599.0;
    rig.Ticks(3);
    EXPECT_EQ(manager->m_State, 3) << "no check before the hour";
    environment.uptime += 2.0;
    rig.Tick();
    EXPECT_NE(manager->m_State, 3) << "a new download cycle";
    EXPECT_EQ(manager->m_Queue.count, 0);
}

TEST_F(PushManagerTest, NothingShowsWhileABoxIsUpAndTheDelayRestartsAfterEachAttempt) {
    Received received;
    toIdle();
    // Sets the flag that the first event reports as true; answering "CONTINUE" clears it, so the
    // second event reports false.
    manager->SetStartWithNotification(true);
    manager->Inform(Qo::String("n1"), Qo::String("HELLO"));
    toIdle();
    PlatformLib::RCOReference<cGUIMsgBoxInstance> other = msgboxtest::MsgBoxRig::Box("OTHER", 0);
    rig.Handler().OpenMsgBox(other.Get(), 2);
    // Far longer than the delay of about 2 s, so the open box alone can be holding the
    // notification back.
    seconds(5);
    EXPECT_TRUE(received.events.empty()) << "a box is up";
    rig.layer->Gone();
    seconds(1.5);
    EXPECT_TRUE(received.events.empty()) << "the delay runs only without a box";
    // 1.5 s and 1.0 s add up to 2.5 s without a box, which is past the delay. Had the 5 s under
    // the box counted, the event would have come earlier.
    seconds(1.0);
    ASSERT_EQ(received.events.size(), 1u);
    EXPECT_EQ(received.events[0], std::make_pair(std::string("n1"), true));
    // The event comes when the manager takes up the record; the box needs some more ticks until
    // its text is shown.
    seconds(0.5);
    EXPECT_EQ(shown(), "HELLO");
    EXPECT_EQ(str(manager->m_LastMessageKey), "HELLO");
    // "CONTINUE" returns to idle and clears the pending flag.
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(3);
    EXPECT_EQ(manager->m_State, 3);
    EXPECT_FALSE(manager->IsNotificationPending());

    // The next record is shown with the flag cleared, a full delay after.
    manager->Inform(Qo::String("n2"), Qo::String("HELLO"));
    toIdle();
    // 1.9 s is just short of the delay, and the 0.2 s below goes just beyond it: nothing carries
    // over from the wait before n1.
    seconds(1.9);
    EXPECT_EQ(received.events.size(), 1u);
    seconds(0.2);
    ASSERT_EQ(received.events.size(), 2u);
    EXPECT_EQ(received.events[1], std::make_pair(std::string("n2"), false));
}

TEST_F(PushManagerTest, AddressOpensOnlyAfterContinueAndComesBackWhenClosedOtherwise) {
    ASSERT_TRUE(load(pushPack("1", "Data = [" + record("r", 1, "URL = \"https://example.test/x\"") + "]")));
    toIdle();
    // The call names the record r and not an address; the address is looked up in the loaded pack
    // when the box is answered.
    manager->OpenURL(Qo::String("u"), Qo::String("HELLO"), Qo::String("r"));
    toIdle();
    seconds(2.5);
    ASSERT_EQ(shown(), "HELLO");
    rig.layer->Answer(1); // closed without "CONTINUE"
    rig.layer->Gone();
    rig.Ticks(3);
    EXPECT_TRUE(os.opened.empty());
    ASSERT_EQ(manager->m_Queue.count, 1) << "shown again";
    // The returned record waits through the delay again before its box opens a second time.
    seconds(2.5);
    ASSERT_EQ(shown(), "HELLO");
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(3);
    // Exactly one address after two boxes: the first closing opened nothing.
    EXPECT_EQ(os.opened, std::vector<std::string>{"https://example.test/x"});
    EXPECT_EQ(manager->m_Queue.count, 0);
    EXPECT_FALSE(manager->IsNotificationPending());
}

TEST_F(PushManagerTest, RecordsThatCannotShowAreDroppedSilently) {
    addPreview(20); // listed, not installed
    // Table 21 is installed as well as listed, so an offer for it has nothing left to sell; table
    // 20 stays the one that could be offered.
    install("Library/Owned.qop", qotest::tableCfg(21));
    addPreview(21);
    tables();
    ASSERT_TRUE(load(pushPack("1", "Data = [" + record("urlless", 1) + record("owned", 1, "TableID = 21") +
                                       record("tip", 1, "TextKey = \"TIP\"") + "]")));
    Received received;
    toIdle();
    // One offer leads to the installed table 21, one to no record, and the other two places are
    // empty, so no offer remains for the kind 3 box.
    Qo::EmbeddedArray<Qo::String, 4> allOwned;
    allOwned[0] = Qo::String("owned");
    allOwned[1] = Qo::String("nothing");
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this pointer even with an auto&
        // parameter.
        void (*queue)(Manager&, const Qo::EmbeddedArray<Qo::String, 4>&);
    } cases[] = {
        {"kind 0 installed", [](Manager& m, auto&) { m.TableReleased("k0", 21, 1, "HELLO", "r"); }},
        {"kind 0 unknown", [](Manager& m, auto&) { m.TableReleased("k0", 99, 1, "HELLO", "r"); }},
        {"kind 0 start-tip key", [](Manager& m, auto&) { m.TableReleased("k0", 20, 1, "TIP", "none"); }},
        {"kind 1 no record", [](Manager& m, auto&) { m.OpenURL("k1", "HELLO", "none"); }},
        {"kind 1 no address", [](Manager& m, auto&) { m.OpenURL("k1", "HELLO", "urlless"); }},
        {"kind 2 no text", [](Manager& m, auto&) { m.Inform("k2", "MISSING"); }},
        {"kind 2 start-tip key", [](Manager& m, auto&) { m.Inform("k2", "TIP"); }},
        {"kind 3 all installed", [](Manager& m, auto& o) { m.MultiTableReleased("k3", "HELLO", o); }},
        {"kind 3 empty", [](Manager& m, auto&) { m.MultiTableReleased("k3", "HELLO", {}); }},
        {"kind 5", [](Manager& m, auto&) { m.StartSkillzGame("k5"); }},
        {"kind 6 no text", [](Manager& m, auto&) { m.TexturedInform("k6", "urlless", 1); }},
        {"kind 6 start-tip text", [](Manager& m, auto&) { m.TexturedInform("k6", "tip", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case because the manager forgets the key after 20 s, and twelve cases
        // of at least 2.1 s each take over 25 s.
        manager->SetLastStartTipInfo(Qo::PureString("TIP"));
        const size_t before = received.events.size();
        c.queue(*manager, allOwned);
        toIdle();
        seconds(2.1);
        // The event still comes although no box opens; it shows that the record was handled and
        // dropped, not left waiting.
        EXPECT_EQ(received.events.size(), before + 1);
        EXPECT_EQ(manager->m_Queue.count, 0);
        EXPECT_EQ(manager->m_State, 3);
        EXPECT_EQ(shown(), "");
    }
    EXPECT_TRUE(manager->IsNotificationPending()) << "nothing opened: only state 4 clears it";
    // After 20 s the start-tip key is forgotten and the same box opens.
    seconds(20);
    // The same text that was dropped in the "kind 2 start-tip key" case, which shows that the key
    // and not the text itself was the obstacle.
    manager->Inform(Qo::String("k2"), Qo::String("TIP"));
    toIdle();
    seconds(2.1);
    EXPECT_EQ(shown(), "TIP");
}

TEST_F(PushManagerTest, OffersAndBundlesReachTheirPages) {
    addPreview(20);
    tables();
    ASSERT_TRUE(load(
        pushPack("1", "Data = [" + record("offer", 1, "TableID = 20") + record("pic", 1) + "]", {"bg.tga"})));
    toIdle();
    manager->ShowBundle(Qo::String("b"), Qo::String("summer"));
    toIdle();
    seconds(2.1);
    // The bundle goes straight to its page with the given parameter, without a message box to
    // answer first.
    EXPECT_EQ(environment.bundlePages, std::vector<std::string>{"summer"});

    Qo::EmbeddedArray<Qo::String, 4> offers;
    // Place 2 is filled and the places before it stay empty; the box must keep the offer at its
    // place and not move it to the front.
    offers[2] = Qo::String("offer");
    manager->MultiTableReleased(Qo::String("m"), Qo::String("HELLO"), offers);
    toIdle();
    seconds(2.1);
    auto* multi = dynamic_cast<cMultiPushNotifUpsellMsgBoxInstance*>(manager->m_OpenedPopup.Get());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(str(multi->m_OfferIDs[2]), "offer");

    manager->TableReleased(Qo::String("t"), 20, 0, Qo::String("HELLO"), Qo::String("pic"));
    toIdle();
    seconds(2.1);
    EXPECT_EQ(dynamic_cast<cPushNotifUpsellMsgBoxInstance*>(manager->m_OpenedPopup.Get()), nullptr)
        << "dialog type 0 has no picture of record type 1: a plain box";
    // The dialog type now matches that of the record pic, so the same call leads to the box with
    // the picture.
    manager->TableReleased(Qo::String("t"), 20, 1, Qo::String("HELLO"), Qo::String("pic"));
    rig.layer->Answer(0);
    rig.layer->Gone();
    toIdle();
    seconds(2.1);
    auto* upsell = dynamic_cast<cPushNotifUpsellMsgBoxInstance*>(manager->m_OpenedPopup.Get());
    ASSERT_NE(upsell, nullptr);
    EXPECT_EQ(upsell->m_TableID, 20);
    // The pack holds bg.tga but no tr.tga.
    EXPECT_FALSE(upsell->m_Trailer);
}

TEST_F(PushManagerTest, ASpecialOfferNeedsBothKeysAPictureAndItsScreen) {
    // The record sale has all that a special offer needs. Two of the others lack one key each, and
    // nopicture names files that the pack does not contain.
    ASSERT_TRUE(load(pushPack(
        "1",
        "Data = [" + record("sale", 1, "TextKey = \"HELLO\"\n HeaderKey = \"HEAD\"") +
            record("noheader", 1, "TextKey = \"HELLO\"") + record("notext", 1, "HeaderKey = \"HEAD\"") +
            "{ ID = \"nopicture\"\n DialogType = 1\n BackgroundTexture = \"gone.tga\"\n "
            "TrailerTexture = \"gone.tga\"\n TextKey = \"HELLO\"\n HeaderKey = \"HEAD\" }\n]",
        {"bg.tga"})));
    Received received;
    toIdle();
    // Kind 7 comes from no payload command: queued as the manager's own record.
    auto queue = [&](const char* upsellId, int dialogType) {
        Manager::sNotificationData n;
        n.id = Qo::String("k7");
        n.kind = 7;
        n.upsellId = Qo::String(upsellId);
        n.dialogType = dialogType;
        // Added directly to the queue; toIdle and 2.1 s then take it through the same states and
        // delay as a notification from a command.
        manager->m_Queue.add(n);
        toIdle();
        seconds(2.1);
    };
    struct Case {
        const char* name;
        const char* upsellId;
        int dialogType;
        bool screen;
    } drops[] = {{"no header key", "noheader", 1, true}, {"no text key", "notext", 1, true},
                 {"no picture", "nopicture", 1, true},   {"no record", "none", 1, true},
                 {"another style", "sale", 2, true},     {"no screen", "sale", 1, false}};
    for (const Case& c : drops) {
        SCOPED_TRACE(c.name);
        // Set for each case, so that "no screen" can use the good record sale and fail through the
        // missing screen alone.
        environment.popups = c.screen;
        const size_t before = received.events.size();
        queue(c.upsellId, c.dialogType);
        EXPECT_EQ(received.events.size(), before + 1);
        // No plain box stands in for the missing one, in contrast to a released table without a
        // picture.
        EXPECT_EQ(manager->m_OpenedPopup.Get(), nullptr);
        EXPECT_EQ(manager->m_Queue.count, 0);
        EXPECT_EQ(manager->m_State, 3);
        EXPECT_EQ(shown(), "");
    }
    environment.popups = true;
    // The record and style that were dropped in the "no screen" case now open, because the screen
    // is available again.
    queue("sale", 1);
    auto* offer = dynamic_cast<cPushNotifSpecialOfferMsgBoxInstance*>(manager->m_OpenedPopup.Get());
    ASSERT_NE(offer, nullptr);
    // The box gets the record's ID and style together with both of its keys.
    EXPECT_EQ(str(offer->m_RecordID), "sale");
    EXPECT_EQ(offer->m_Style, 1);
    EXPECT_EQ(str(offer->m_HeaderKey), "HEAD");
    EXPECT_EQ(str(offer->m_TextKey), "HELLO");
}

} // namespace
} // namespace pushmanagertest
