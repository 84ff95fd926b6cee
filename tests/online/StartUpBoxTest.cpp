// The start tip at the main menu's first appearance: the server switch, waiting for pending
// notifications and open boxes, the count per stamp, new users, the tip's table, the upsell
// popup when the push data have its picture, the box's buttons by tip type, the first-run flag.

#include "App/UserProfile.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PushNotificationManager.h"
#include "Catalogue/StartUpMessageBoxProcess.h"
#include "Events/SessionEvents.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/PushPopupScreens.h"

#include "app/TablesFixture.h"
#include "kelgui/MsgBoxFixture.h"
#include "online/PurchasesStarted.h"
#include "writers/CataloguePackWriter.h"

#include "Catalogue/PackFiles.h"

#include "Qo/Texture.h"

#include <string>
#include <vector>

namespace startupboxtest {
namespace {

using namespace tablestest;
using Box = cPopUpMessageBoxAtStartUpProcess;
using PlatformLib::eProcessState;

void serverSets(PlatformLib::GameServerParameter<bool>& parameter, const char* value) {
    static int generation = 7000;
    parameter.InitializeCache(Qo::PureString(value), ++generation);
}

using qotest::PurchasesStarted;

struct Opened {
    std::vector<std::pair<int, int>> events;
    Opened() {
        cStartPopUpOpened::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Opened, &Opened::On>(*this));
    }
    ~Opened() { cStartPopUpOpened::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void On(cObjectPtr p) {
        auto* e = static_cast<cStartPopUpOpened*>(p.object);
        events.emplace_back(e->m_ContextID, e->m_Flag);
    }
};

class StartUpBoxTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        serverSets(PlatformLib::GameServerTelemetryParameters::ParameterStartingPopups(), "1");
        rig.addTexts({"CONTINUE", "TIPKEY", "WATCHTRAILER", "BUY", "BUYTABLE"});
        userProfile.setDefaultValues();
        userProfile.aaSection().values.ratingPrompt = 3; // not a new user
        tip() = PTSHandler::sStartTip();
        tip().Stamp = 5;
        tip().Quanty = 2;
        tip().Key = Qo::String("TIPKEY");
        tip().ShowToNewUsers = 1;
        tip().ID = Qo::String("NONE");
    }
    void TearDown() override {
        serverSets(PlatformLib::GameServerTelemetryParameters::ParameterStartingPopups(), "0");
        tip() = PTSHandler::sStartTip();
        cQPPushNotificationManager::Forget();
        TablesTest::TearDown();
    }
    static PTSHandler::sStartTip& tip() { return gPTSHandler.m_Config.StartTip; }
    // One launch's start-up box, ticked until it ends (a box answered "CONTINUE" on the way);
    // the text of the box shown, empty when none.
    std::string launch(bool firstStart = true) {
        PlatformLib::RCOReference<Box> box(new Box(firstStart));
        std::string shown;
        for (int i = 0; i < 40 && box->GetState() != eProcessState::Finished; ++i) {
            rig.Tick();
            if (rig.layer->shown.Get() && shown.empty()) {
                shown = msgboxtest::Utf8(rig.layer->shown->m_Text);
                buttons.clear();
                if (cGUIDefaultMsgBoxInstance* instance =
                        box->m_Box.Get() ? box->m_Box->GetInstance() : nullptr)
                    for (int b = 0; b < instance->m_ButtonCount; ++b) {
                        const auto& button = instance->m_Buttons[b];
                        buttons.push_back(
                            std::string(button.caption.getText(), size_t(button.caption.getLength())) + "/" +
                            std::to_string(button.code));
                    }
                rig.layer->Answer(answer);
                rig.layer->Gone();
            } else if (rig.layer->shown.Get()) {
                // A box of what the answer started: closed with its first button.
                later.push_back(msgboxtest::Utf8(rig.layer->shown->m_Text));
                rig.layer->Answer(0);
                rig.layer->Gone();
            }
        }
        EXPECT_EQ(box->GetState(), eProcessState::Finished);
        vibration = box->m_VibrationIntro.Get() != nullptr;
        return shown;
    }
    std::string shown() { return rig.ShownText(); }

    msgboxtest::MsgBoxRig rig;
    std::vector<std::string> buttons;
    std::vector<std::string> later; // the texts of boxes after the first
    bool vibration = false;
    int answer = 1; // the code the player presses
};

TEST_F(StartUpBoxTest, QuantyTwoShowsOnTwoLaunchesNotAThirdAndALowerStampNever) {
    Opened opened;
    EXPECT_EQ(launch(), "TIPKEY");
    EXPECT_TRUE(vibration);
    EXPECT_EQ(launch(), "TIPKEY");
    EXPECT_EQ(launch(), "");
    EXPECT_TRUE(vibration) << "the introduction starts without a tip too";
    EXPECT_EQ(opened.events, (std::vector<std::pair<int, int>>{{-1, 0}, {-1, 0}}));
    tip().Stamp = 4;
    EXPECT_EQ(launch(), "");
    EXPECT_EQ(launch(false), "") << "not the first start";
    tip().Stamp = 6;
    EXPECT_EQ(launch(false), "");
    EXPECT_EQ(launch(), "TIPKEY");
}

TEST_F(StartUpBoxTest, SwitchedOffNewUsersAndPendingNotificationsHoldTheTipBack) {
    serverSets(PlatformLib::GameServerTelemetryParameters::ParameterStartingPopups(), "0");
    EXPECT_EQ(launch(), "");
    EXPECT_FALSE(vibration) << "switched off: no introduction either";
    serverSets(PlatformLib::GameServerTelemetryParameters::ParameterStartingPopups(), "1");

    tip().ShowToNewUsers = 0;
    userProfile.aaSection().values.ratingPrompt = 0;
    userProfile.aaSection().values.startupMessagePending = 1;
    EXPECT_EQ(launch(), "");
    EXPECT_EQ(userProfile.aaSection().values.startupMessagePending, 0) << "cleared when it stops";
    EXPECT_EQ(launch(), "TIPKEY") << "no longer a new user";

    // A pending notification or an open box: the tip waits.
    tip().Stamp = 9;
    cQPPushNotificationManager* push = cQPPushNotificationManager::Get();
    push->Inform(Qo::String("n"), Qo::String("X"));
    PlatformLib::RCOReference<Box> box(new Box(true));
    rig.Ticks(10);
    EXPECT_EQ(box->m_Step, 0);
    push->m_NotificationPending = false;
    PlatformLib::RCOReference<cGUIMsgBoxInstance> other = msgboxtest::MsgBoxRig::Box("OTHER", 0);
    rig.Handler().OpenMsgBox(other.Get(), 2);
    rig.Ticks(10);
    EXPECT_EQ(box->m_Step, 0);
    rig.layer->Gone();
    rig.Ticks(3);
    EXPECT_EQ(shown(), "TIPKEY");
    // The key is remembered for the push boxes.
    EXPECT_EQ(std::string(push->m_LastStartTipKey.getText(), size_t(push->m_LastStartTipKey.getLength())),
              "TIPKEY");
}

TEST_F(StartUpBoxTest, TheTipsTableChoosesPopupOrButtons) {
    addPreview(30);
    install("Library/Owned.qop", qotest::tableCfg(31));
    addPreview(31);
    refreshFsTableInfo();
    gTableInfoHolder.Init();
    Opened opened;

    tip().TableID = 31; // installed: none, but counted
    tip().Quanty = 1;
    EXPECT_EQ(launch(), "");
    tip().TableID = 30;
    EXPECT_EQ(launch(), "") << "the installed table's run used up the count";

    struct Case {
        const char* tipType;
        std::vector<std::string> buttons;
    } cases[] = {{"TRAILER", {"WATCHTRAILER/0", "CONTINUE/1"}},
                 {"RELEASE", {"BUYTABLE/0", "CONTINUE/1"}},
                 {"OTHER", {"CONTINUE/1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipType);
        tip().TipType = Qo::String(c.tipType);
        ++tip().Stamp;
        EXPECT_EQ(launch(), "TIPKEY");
        EXPECT_EQ(buttons, c.buttons);
    }
    // "BUYTABLE" makes the tip's table the active one and starts its purchase.
    tip().TipType = Qo::String("RELEASE");
    ++tip().Stamp;
    answer = 0;
    gActiveTableID = -1;
    {
        PurchasesStarted purchases;
        EXPECT_EQ(launch(), "TIPKEY");
        EXPECT_EQ(gActiveTableID, 30);
        EXPECT_EQ(purchases.tables, std::vector<int>{30});
        // This rig has no store: the purchase ends with its own box.
        EXPECT_EQ(later, std::vector<std::string>{"STORE_UNAVAILABLE"});
    }
    answer = 1;

    // With the push data's picture: the upsell popup instead, not waited for.
    qotest::CataloguePack pack;
    pack.version("1").config("Data = [ { ID = \"tipPic\"\n DialogType = 1\n BackgroundTexture = \"bg.tga\"\n "
                             "TrailerTexture = \"bg.tga\" } ]");
    pack.icon("bg.tga");
    const qotest::Bytes bytes = pack.build();
    Qo::SimpleMemoryFileSystem files;
    CataloguePacks::Mount(files, Qo::PureString("PushNotifData.qop"), bytes.data(), int(bytes.size()));
    cQPPushNotificationManager* push = cQPPushNotificationManager::Get();
    ASSERT_TRUE(push->CreateFromFS(files, Qo::PureString("PushNotifData.qop|"), false));
    files.closeCached();
    tip().ID = Qo::String("tipPic");
    tip().TipType = Qo::String("TRAILER");
    ++tip().Stamp;
    opened.events.clear();
    // No popup layer has the screen: the box, rather than a popup nothing could close.
    EXPECT_EQ(launch(), "TIPKEY");
    struct WithScreens : cPushEnvironment {
        bool PopupAvailable(const Qo::PureString&) override { return true; }
    } screens;
    cQPPushNotificationManager::SetEnvironment(&screens);
    ++tip().Stamp;
    EXPECT_EQ(launch(), "");
    cQPPushNotificationManager::SetEnvironment(nullptr);
    EXPECT_EQ(opened.events, (std::vector<std::pair<int, int>>{{30, 0}, {30, 1}}));
}

} // namespace
} // namespace startupboxtest
