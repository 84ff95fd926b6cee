// The online configuration before any server value (the server's values are in
// TelemetryRecordsTest), on a TV device, and the RZT display counter.

#include "GuiServicesReset.h"
#include "SchemaFixture.h"

#include "App/Applet.h"
#include "KEL_GUI/Components/CollectionServices.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "Network/OnlineSeams.h"
#include "Network/VudavivRZTHandler.h"
#include "Process/VN/VNOnlineConfig.h"

#include <gtest/gtest.h>

namespace onlinetest {
namespace {

TEST(OnlineConfigTest, EveryValueReadsItsDefaultUntilTheServerSendsOneAndTheTutorialIsOffOnATV) {
    cVNOnlineConfig& config = *cVNOnlineConfig::Get();
    EXPECT_EQ(cVNOnlineConfig::Get(), &config);
    EXPECT_FALSE(config.IsBannerEnabled());
    EXPECT_EQ(str(config.GetBannerID()), "");
    EXPECT_EQ(config.GetCampaignNum(), 3);
    // GetCampaignNum() answered 3, so 4 lies one past the count. It reads the same defaults as 1
    // and 3, so a caller that runs over the count gets harmless values.
    for (int n : {1, 3, 4}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(str(config.GetCampaignStart(n)), "1900.01.01 00:00:00");
        EXPECT_EQ(str(config.GetCampaignEnd(n)), "1900.01.01 00:00:00");
        EXPECT_EQ(str(config.GetCampaignID(n)), "");
        EXPECT_EQ(config.GetCampaignDialogType(n), 1);
    }
    EXPECT_TRUE(config.IsTutorialEnabled());
    EXPECT_TRUE(config.IsEnabledTutorialSkipButton());
    EXPECT_EQ(config.GetDialogType(), 1);
    EXPECT_TRUE(config.IsInstantEnterOnTouch());
    EXPECT_FALSE(config.IsStartingPopups());
    EXPECT_TRUE(config.IsForceTutorialPopUp());
    EXPECT_EQ(config.GetPlungerHelperAppaerTimer(), 0.1f);
    EXPECT_EQ(str(config.GetDownloadConfig()), "");
    EXPECT_EQ(config.GetAdProviderPriority(Qo::String("any")), 0);
    EXPECT_FALSE(config.Is50PercentSale());

    GameOnlineSeam& seam = gameOnlineSeam();
    EXPECT_TRUE(seam.tutorialEnabled());
    EXPECT_TRUE(seam.tutorialForced());
    // The TV flag alone turns the tutorial off; no server value changes in between. The seam is
    // asked again to show that it follows the flag too. The flag is a global, so it goes back to 0
    // for the tests that run later.
    gApplet.tvDevice = 1;
    EXPECT_FALSE(config.IsTutorialEnabled());
    EXPECT_FALSE(seam.tutorialEnabled());
    gApplet.tvDevice = 0;
}

TEST(OnlineConfigTest, TheRZTCounterNeverGoesBelowZero) {
    // "d" disables and "e" enables. "ddeeed" counts 1, 2, 1, 0, 0, 1: the surplus enable is
    // dropped and not owed, where a plain sum would end at 0. "deed" shows the same with 1, 0, 0,
    // 1.
    const struct {
        const char* calls;
        int count;
    } cases[] = {{"", 0}, {"e", 0}, {"dd", 2}, {"ddeee", 0}, {"ddeeed", 1}, {"deed", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        cVudavivRZTHandler h;
        for (const char* p = c.calls; *p; ++p)
            *p == 'd' ? h.DisableDisplay() : h.EnableDisplay();
        EXPECT_EQ(h.GetDisableCount(), c.count);
    }
    // The seam drives the program's one handler.
    const int before = gRZTHandler.GetDisableCount();
    // The handler is global and may carry a count from elsewhere, so the checks are relative to
    // the value read before.
    gameOnlineSeam().disableRztDisplay();
    EXPECT_EQ(gRZTHandler.GetDisableCount(), before + 1);
    gameOnlineSeam().enableRztDisplay();
    EXPECT_EQ(gRZTHandler.GetDisableCount(), before);
}

TEST(OnlineConfigTest, TheGameGUIsServicesAnswerFromTheOnlineConfigurationAndTheRZTCounter) {
    // The menu screen's own default keeps the tutorial off; the online configuration's is on.
    EXPECT_FALSE(GetMenuScreenServices().IsTutorialEnabledOnline());
    // The check above needs the defaults still in place, so the installation comes after it, and
    // resetGuiServices() at the end puts them back for other tests.
    installOnlineServices();
    EXPECT_TRUE(GetMenuScreenServices().IsTutorialEnabledOnline());
    EXPECT_TRUE(GetMenuServices().IsEnabledTutorialSkipButton());
    EXPECT_TRUE(GetCollectionServices().IsInstantEnterOnTouch());
    gApplet.tvDevice = 1;
    EXPECT_FALSE(GetMenuScreenServices().IsTutorialEnabledOnline());
    gApplet.tvDevice = 0;
    const int before = gRZTHandler.GetDisableCount();
    InGameServices().DisableRZTDisplay();
    EXPECT_EQ(gRZTHandler.GetDisableCount(), before + 1);
    InGameServices().EnableRZTDisplay();
    InGameServices().EnableRZTDisplay();
    // One disable and two enables end one below the start, but not under zero: from 2 the count
    // goes 3, 2, 1, and from 0 it goes 1, 0, 0.
    EXPECT_EQ(gRZTHandler.GetDisableCount(), before > 0 ? before - 1 : 0);
    resetGuiServices();
}

} // namespace
} // namespace onlinetest
