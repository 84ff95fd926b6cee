// The ad-network dispatcher with recording providers: the order walk of showing and checking,
// what stops a show, and the enable entries.

#include "Events/AdManagerService.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

#include "kelgui/MsgBoxFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace onlinetest {
namespace admanagertest {
namespace {

// A null text becomes an empty literal, which relies on the string reporting length 0 then.
// Otherwise the length is taken from the string, so the text needs no terminator.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// One log shared by the four providers, so a test can check the order of calls across networks and
// not just per network.
struct Calls {
    std::vector<std::string> lines;
};

// Stands in for a network: each call from the manager becomes one line that begins with the
// provider's name. The tests compare the whole log, so an extra call fails them as surely as a
// lacking one.
class RecordingProvider : public cAdProvider {
public:
    RecordingProvider(const char* name, Calls& calls) : m_Name(name), m_Calls(calls) {}
    void Enable(bool banner, const Qo::DynamicArray<Qo::String>& arguments) override {
        // An entry's arguments follow the name, one space before each: a banner with "unit-3" and
        // "1" gives "AdMob enable banner unit-3 1".
        std::string line = m_Name + (banner ? " enable banner" : " enable");
        for (const Qo::String& a : arguments)
            line += " " + str(a);
        m_Calls.lines.push_back(line);
    }
    void Show() override { m_Calls.lines.push_back(m_Name + " show"); }
    bool Check() override {
        // Logged before answering, so a network that was asked but was not ready still shows up.
        m_Calls.lines.push_back(m_Name + " check");
        return ready;
    }
    void ToggleBanner(bool show) override {
        m_Calls.lines.push_back(m_Name + (show ? " banner on" : " banner off"));
    }
    bool ready = false;

private:
    std::string m_Name;
    Calls& m_Calls;
};

// Replaces the two outside conditions of a show with plain fields, so that a test can switch them
// between calls.
class TestAdManager : public IphoneAdManagerService {
public:
    bool overlay = false;
    bool internet = true;
    bool IsOverlayShown() const override { return overlay; }
    bool IsInternet() const override { return internet; }
};

// Builds one enable entry: the first part is the entry's name, the rest are the arguments handed
// to the provider. An empty list gives an empty entry.
Qo::DynamicArray<Qo::String> entry(std::initializer_list<const char*> parts) {
    Qo::DynamicArray<Qo::String> out;
    for (const char* p : parts)
        out.add(Qo::String(p));
    return out;
}

class AdManagerTest : public testing::Test {
protected:
    void SetUp() override {
        for (RecordingProvider* p : {&adMob, &iAd, &vungle, &lbAds})
            ASSERT_TRUE(manager.RegisterProvider(Qo::PureString(names[p]), p));
        // No banner is enabled yet, so switching on leaves the log empty and the tests can compare
        // it from its first line.
        manager.setAdsEnabled(true);
    }

    // Declared before the providers because they keep a reference to it; members are destroyed in
    // reverse order, so the log outlives them.
    Calls calls;
    RecordingProvider adMob{"AdMob", calls}, iAd{"iAd", calls}, vungle{"Vungle", calls},
        lbAds{"LBAds", calls};
    std::map<RecordingProvider*, const char*> names{
        {&adMob, "AdMob"}, {&iAd, "iAd"}, {&vungle, "Vungle"}, {&lbAds, "LBAds"}};
    TestAdManager manager;
};

TEST_F(AdManagerTest, ShowingWalksTheWifiOrderOneProviderACall) {
    EXPECT_FALSE(manager.RegisterProvider(Qo::PureString("Vundle"), &vungle)) << "not a network name";
    manager.setWifiAdOrder(Qo::PureString("AdMob,iAd"));
    EXPECT_TRUE(manager.showAd());
    EXPECT_TRUE(manager.showVideoAd());
    // Both show calls move one shared position: showAd took "AdMob" and showVideoAd took "iAd", so
    // the two-name order is used up.
    EXPECT_FALSE(manager.showVideoAd());
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"AdMob show", "iAd show"}));

    // Empty and unknown names use their position up; so does a known one nobody registered.
    calls.lines.clear();
    manager.setWifiAdOrder(Qo::PureString("AdMob,,Nowhere,UnityAds,iAd"));
    // The walk starts at "AdMob" again although the previous order had been used up. The five
    // calls then meet AdMob, the empty name, "Nowhere", the unregistered UnityAds and iAd, which
    // leaves the position at 5.
    EXPECT_TRUE(manager.showAd());
    EXPECT_FALSE(manager.showVideoAd());
    EXPECT_FALSE(manager.showVideoAd());
    EXPECT_FALSE(manager.showVideoAd());
    EXPECT_TRUE(manager.showVideoAd());
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"AdMob show", "iAd show"}));
    EXPECT_EQ(manager.m_CurrentAd, 5);
}

TEST_F(AdManagerTest, AnOverlayAdsOffOrNoInternetShowNothing) {
    manager.setWifiAdOrder(Qo::PureString("AdMob,iAd"));
    manager.overlay = true;
    EXPECT_FALSE(manager.showAd());
    EXPECT_EQ(manager.m_CurrentAd, 0) << "an overlay keeps the position";
    manager.overlay = false;
    manager.internet = false;
    EXPECT_FALSE(manager.showVideoAd());
    manager.internet = true;
    manager.setAdsEnabled(false);
    EXPECT_FALSE(manager.showVideoAd());
    EXPECT_TRUE(calls.lines.empty());
    manager.setAdsEnabled(true);
    // AdMob still comes first, so none of the three refused shows cost it its turn.
    EXPECT_TRUE(manager.showVideoAd());
    EXPECT_EQ(calls.lines, std::vector<std::string>{"AdMob show"});
}

TEST_F(AdManagerTest, AvailabilityAsksTheWifiOrderUntilOneIsReady) {
    manager.set3GAdOrder(Qo::PureString("Vungle"));
    EXPECT_FALSE(manager.isAdAvailable()) << "no WiFi order";
    manager.setWifiAdOrder(Qo::PureString("AdMob,,Nowhere,iAd,Vungle"));
    iAd.ready = true;
    // AdMob is asked and is not ready, the two unusable names are skipped within the same call,
    // and iAd ends the search. Vungle is therefore not asked.
    EXPECT_TRUE(manager.isAdAvailable());
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"AdMob check", "iAd check"}));
    manager.internet = false;
    EXPECT_FALSE(manager.isAdAvailable());
    // Without internet the answer comes before a provider is asked, so the log keeps its two
    // lines.
    EXPECT_EQ(calls.lines.size(), 2u);
}

TEST_F(AdManagerTest, EnableEntriesReachTheirNetworkAndSwitchingOffHidesEnabledBanners) {
    manager.enableProvider(entry({"Vungle", "app-1"}));
    // As an entry name the network is spelt "Vundle", and this entry reaches the Vungle provider
    // while the "Vungle" one above reaches none. Registration takes the opposite spelling, as the
    // first test shows.
    manager.enableProvider(entry({"Vundle", "app-2"}));
    manager.enableProvider(entry({"AdMobBanner", "unit-3", "1"}));
    manager.enableProvider(entry({"LBAdsBanner", "app-4", "0", "30.5"}));
    manager.enableProvider(entry({}));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"Vungle enable app-2", "AdMob enable banner unit-3 1",
                                                     "LBAds enable banner app-4 0 30.5"}));
    EXPECT_TRUE(manager.m_Enabled[IphoneAdManagerService::Provider_Vungle]);
    calls.lines.clear();
    manager.setAdsEnabled(false);
    // Vungle was enabled without a banner, so it gets no call.
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"AdMob banner off", "LBAds banner off"}));
    EXPECT_FALSE(manager.AreAdsEnabled());
}

TEST(AdManagerOverlay, AMessageBoxOverTheGameIsAnOverlay) {
    msgboxtest::MsgBoxRig rig;
    // The plain service, not the test subclass, since its own IsOverlayShown is what is tested
    // here.
    IphoneAdManagerService manager;
    EXPECT_FALSE(manager.IsOverlayShown());
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(Qo::PureString("YES"), 0, 1, 0));
    box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
    // The box is given three ticks to come up before the service is asked again.
    rig.Ticks(3);
    EXPECT_TRUE(manager.IsOverlayShown());
}

} // namespace
} // namespace admanagertest
} // namespace onlinetest
