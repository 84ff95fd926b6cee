// The bundle store page's flow: opening around the menus, the public bundles and the
// selection, the layer states of opening, closing and orientation changes, the buy button.

#include "CataloguePackLoad.h"

#include "App/Applet.h"
#include "Catalogue/BundleLayer.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PushNotificationManager.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Events/StoreEvents.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenEventRecord.h"
#include "support/FileSystemSupport.h"
#include "support/RecordingTelemetrySink.h"
#include "writers/CataloguePackWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {
namespace bundlelayertest {
namespace {

// Copies by the reported length; a null text is taken as empty and must then report length 0.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The menus' "Screens" layer: records what the page asks of it.
class ScreensDouble : public GUI::cGUIScreenCollection {
public:
    ScreensDouble() : GUI::cGUIScreenCollection(Qo::PureString("Screens")) {}
    std::vector<std::string> calls;
    // The page waits in Layer_OpenRequested for as long as this is true. Deactivate only logs and
    // leaves it alone, so a test decides when the menus are gone.
    bool active = true;
    bool IsActive() const override { return active; }
    void Activate(const Qo::PureString& name, unsigned int) override {
        calls.push_back("activate " + str(name));
    }
    void Deactivate(unsigned int) override { calls.push_back("deactivate"); }
    void ActivateLastScreenStack(const Qo::PureString& name, unsigned int) override {
        calls.push_back("back to " + str(name));
    }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
};

// A global, because the purchase starter is a plain function that can carry no state. SetUp clears
// it for each test.
std::vector<std::string> gBought;
// Notes the name and nothing more: the bundle stays unbought until a test reports the purchase
// itself.
void recordPurchase(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    gBought.push_back(str(bundle->m_ConfigName));
}

// Runs the page without movie names or a scene, so opening and closing have no clip to wait for
// and each takes a single Process step. Tests can therefore check one layer state per step.
class BundleLayerTest : public testing::Test {
protected:
    void SetUp() override {
        qotest::sizeDefaultFileSystem();
        rig = std::make_unique<msgboxtest::MsgBoxRig>();
        gApplet.gameDataPath = "";
        gPTSHandler.Reset();
        // The handler, the sink and the purchase starter are global; the previous sink is kept so
        // that TearDown can put it back.
        previousSink = PlatformLib::SetTelemetrySink(&sink);
        // Each bundle's "Public" names one of these parameters. A and C are on and B is off, so
        // the page should list A and C.
        sink.parameters["AOn"] = "1";
        sink.parameters["BOn"] = "0";
        sink.parameters["COn"] = "1";
        qotest::CataloguePack pack;
        pack.version("1").icon("b.tga").bundles("A = { Class = cBundleDefinition\n Public = AOn\n Icon = "
                                                "b.tga\n Tables = [ 1 ]\n SKUs = [ { SKU = a } ] }\n"
                                                "B = { Class = cBundleDefinition\n Public = BOn\n Icon = "
                                                "b.tga\n Tables = [ 1 ]\n SKUs = [ { SKU = b } ] }\n"
                                                "C = { Class = cBundleDefinition\n Public = COn\n Icon = "
                                                "b.tga\n Tables = [ 1 ]\n SKUs = [ { SKU = c } ] }\n");
        bytes = pack.build();
        ASSERT_TRUE(LoadCataloguePack(gPTSHandler, bytes, false));
        screens = new ScreensDouble;
        // The "Screens" layer and the page are handed to the GUI root and are not deleted by this
        // fixture; only the current screen is.
        GUI::gGUI.AddGUILayer(screens);
        current = new GUI::cGUIScreen(nullptr, Qo::PureString("TableScreen"), Qo::PureString(), screens);
        // The page reads the menus' current screen to know where to return: closing should ask for
        // "TableScreen".
        screens->m_CurrentScreen = current;
        page = new cBundleLayer(Qo::PureString("Bundles"));
        GUI::gGUI.AddGUILayer(page);
        page->PostInitialize();
        gBought.clear();
        SetBundlePurchaseStarter(&recordPurchase);
    }
    // The menus' pointer to the current screen is cleared before that screen is deleted, so
    // nothing holds a dangling pointer while the rig is taken down. The sink is put back after the
    // rig is gone.
    void TearDown() override {
        SetBundlePurchaseStarter(nullptr);
        screens->m_CurrentScreen = nullptr;
        delete current;
        rig.reset();
        PlatformLib::SetTelemetrySink(previousSink);
        gPTSHandler.Reset();
    }
    // The menus close: the page's wait for them ends.
    void menusGone() { screens->active = false; }
    // Names in list order, so a comparison checks the order of the public bundles as well as their
    // choice.
    std::vector<std::string> bundles() {
        std::vector<std::string> out;
        for (const auto& entry : page->GetHandler().m_ActiveBundles)
            out.push_back(str(entry.m_Bundle->m_ConfigName));
        return out;
    }
    std::string selected() {
        const auto& bundle = page->GetHandler().m_SelectedBundle;
        return bundle ? str(bundle->m_ConfigName) : "none";
    }
    // Activates with a bundle name and a source, or with a source alone, then takes two steps: the
    // first finds the menus gone and goes to Layer_Opening, the second reaches Layer_Open. The
    // menus stay inactive afterwards, so later openings in the same test do not wait.
    void open(const char* name = nullptr) {
        if (name)
            page->Activate(Qo::PureString(name), Qo::PureString("Banner - x"));
        else
            page->Activate(Qo::PureString("Button"));
        menusGone();
        page->Process(0.1f);
        page->Process(0.1f);
    }

    std::unique_ptr<msgboxtest::MsgBoxRig> rig;
    qotest::RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = nullptr;
    qotest::Bytes bytes;
    ScreensDouble* screens = nullptr;
    GUI::cGUIScreen* current = nullptr;
    cBundleLayer* page = nullptr;
};

TEST_F(BundleLayerTest, OpeningHidesTheMenusShowsPublicBundlesAndClosingBringsTheMenusBack) {
    qotest::ScreenEventRecord events;
    page->Activate(Qo::PureString("Button"));
    // A second request while the first is pending changes nothing: the menus are deactivated once,
    // and the enter event below carries "Button", not "Again".
    page->Activate(Qo::PureString("Again"));
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_OpenRequested);
    EXPECT_EQ(screens->calls, std::vector<std::string>{"deactivate"});
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_OpenRequested) << "the menus are still closing";
    menusGone();
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Opening);
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
    // One event for the whole opening, with the layer's name and the parameter given to Activate.
    EXPECT_EQ(events.lines, std::vector<std::string>{"cVudavivOnEnterScreenWithParamEvent Bundles Button"});
    EXPECT_EQ(bundles(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(selected(), "A");

    // The back button closes; the menus come back on the screen they showed.
    GUI::sButtonEventData back;
    back.button = 12;
    EXPECT_TRUE(page->OnButtonEvent(back));
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closing);
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);
    // The name is that of the screen that was current in the menus, not a fixed one.
    EXPECT_EQ(screens->calls.back(), "back to TableScreen");
    // A full close empties the list, unlike the close for a rotation, which keeps it.
    EXPECT_TRUE(bundles().empty());
    EXPECT_EQ(page->GetHandler().m_PageState, cBundleLayerHandler::Page_Inactive);

    // Without a remembered screen the collection comes back.
    screens->m_CurrentScreen = nullptr;
    // The current screen is null from before this opening until after the close, so there is no
    // name to return to. The fixture keeps its own pointer to the screen and can still delete it.
    open();
    page->Deactivate();
    page->Process(0.1f);
    EXPECT_EQ(screens->calls.back(), "activate CollectionScreen");
}

// A push notification of the bundle kind opens the page with its parameter.
TEST_F(BundleLayerTest, APushNotificationOpensThePageWithItsParameter) {
    qotest::ScreenEventRecord events;
    cPushEnvironment push;
    // The push code gets no pointer to the page; it has to reach the layer that SetUp added to the
    // GUI root.
    EXPECT_TRUE(push.OpenBundlePage(Qo::PureString("Push")));
    menusGone();
    page->Process(0.1f);
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
    EXPECT_EQ(events.lines, std::vector<std::string>{"cVudavivOnEnterScreenWithParamEvent Bundles Push"});
}

TEST_F(BundleLayerTest, ARequestedBundleIsSelectedWhenPublicElseTheFirstAndNoneClosesAtOnce) {
    // C is public and is taken as asked. B exists but its parameter is off, and "Nowhere" does not
    // exist; both fall back to A, the first public bundle.
    struct Case {
        const char* requested;
        const char* selected;
    } cases[] = {{"C", "C"}, {"B", "A"}, {"Nowhere", "A"}};
    for (const Case& c : cases) {
        open(c.requested);
        EXPECT_EQ(selected(), c.selected) << c.requested;
        EXPECT_TRUE(page->GetHandler().m_RequestedBundleName.isEmpty()) << "the request is used up";
        // Closes fully, so that the next case starts from Layer_Closed and its request goes
        // through a new opening.
        page->Deactivate();
        page->Process(0.1f);
    }
    // Changed after the pack was loaded and with no reload: the parameters are read again when the
    // page opens, which now finds no bundle to show.
    sink.parameters["AOn"] = "0";
    sink.parameters["COn"] = "0";
    open();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed) << "no public bundle";
}

TEST_F(BundleLayerTest, EveryLayerStateAnswersDeactivateActivateAndOrientationChanges) {
    // Deactivate from each state.
    page->Activate(Qo::PureString("Button"));
    // No Process step has run since Activate, so nothing has opened that would have to be closed
    // first.
    page->Deactivate();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed) << "asked only: closed at once";
    page->Activate(Qo::PureString("Button"));
    menusGone();
    page->Process(0.1f);
    ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Opening);
    page->Deactivate();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closing);
    // The close turns straight back into Layer_Opening and does not pass through
    // Layer_OpenRequested again, so one more step opens the page.
    page->Activate(Qo::PureString("Button"));
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Opening) << "activating reverses the close";
    page->Process(0.1f);
    ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);

    // A rotation while open keeps the list and the selection and sends no second enter event.
    qotest::ScreenEventRecord events;
    page->PrepareForOrientationChange();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_ClosingForOrientation);
    // Readiness comes only with Layer_ReadyForOrientation, so the program has to keep stepping the
    // page until its close is done.
    EXPECT_FALSE(page->IsReadyForOrientationChange());
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_ReadyForOrientation);
    EXPECT_TRUE(page->IsReadyForOrientationChange());
    // Leads back to the request state, and from there the usual two steps open the page. The menus
    // are already inactive and do not hold it up.
    page->ChangeOrientation(1);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_OpenRequested);
    page->Process(0.1f);
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
    EXPECT_EQ(bundles(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(selected(), "A");
    // The recorder was created after the first opening, so an event found here could only come
    // from the reopening.
    EXPECT_TRUE(events.lines.empty());

    // Closing for a rotation and the rotation forced: a close then is a full one.
    page->PrepareForOrientationChange();
    // Turns the close for a rotation into an ordinary one. That is why the forced call below ends
    // in Layer_Closed with an empty list and not in Layer_ReadyForOrientation.
    page->Deactivate();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closing);
    page->BeReadyForOrientationChangeNow();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);
    EXPECT_TRUE(bundles().empty());
    open();
    // Forced from Layer_Open, the page skips its closing state and is ready at once.
    page->BeReadyForOrientationChangeNow();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_ReadyForOrientation);
    // The page is already out of sight while it waits for the rotation, so this close needs no
    // further step.
    page->Deactivate();
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);

    // Outside the open state touches and gestures are swallowed.
    GUI::sTouchEventData touch;
    // Handled although the event has no position set and the page is closed: what counts is the
    // layer state, not what was touched.
    EXPECT_TRUE(page->OnTouchEvent(touch));
    GUI::sGestureData gesture;
    page->OnGestureEvent(gesture);
    EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);
}

TEST_F(BundleLayerTest, TheBuyButtonBuysTheSelectionUntilItIsBought) {
    open("C");
    cBundleLayerHandler& handler = page->GetHandler();
    EXPECT_STREQ(handler.BuyCaption(), "BUNDLE_BUY_BUNDLE");
    EXPECT_TRUE(handler.IsBuyEnabled());
    handler.Buy();
    EXPECT_EQ(gBought, std::vector<std::string>{"C"});
    // Needed because the recording starter completes no purchase. From here the bundle counts as
    // bought, which changes the caption and disables the button.
    gPTSHandler.FindBundle(Qo::PureString("C"))->OnPurchased(0, 1);
    EXPECT_STREQ(handler.BuyCaption(), "PURCHASED!");
    EXPECT_FALSE(handler.IsBuyEnabled());
    // The handler refuses by itself, so the starter is not called even if something other than the
    // disabled button asks for a purchase.
    handler.Buy();
    EXPECT_EQ(gBought.size(), 1u);
}

TEST_F(BundleLayerTest, PricesShowLoadingUntilEveryPriceOfTheBundleIsKnown) {
    rig->addTexts({"LOADING=Loading"});
    // The price store is shared by the whole program; a price left by another test would end the
    // waiting early. It has to be emptied before the page opens.
    cStoreSKUInfoHandler::Get().RemoveAll();
    open("C");
    cBundleLayerHandler& handler = page->GetHandler();
    // Renders one price into a local buffer and narrows each unit to a char, which is enough for
    // the ASCII texts compared here.
    auto text = [&](int which) {
        Qo::EmbeddedUcs2<64> buffer;
        Qo::StaticUcs2 out(buffer.getBuffer(), buffer.getCapacity());
        handler.PriceText(which, out);
        std::string s;
        for (int i = 0; i < out.getLength(); ++i)
            s += char(out.getUnits()[i]);
        return s;
    };
    EXPECT_EQ(handler.m_PageState, cBundleLayerHandler::Page_WaitingForPrices);
    // The price texts come from the handler itself, so they can be checked without a movie.
    EXPECT_EQ(text(cBundleLayerHandler::Price_Full), "Loading");
    EXPECT_FALSE(handler.IsRedLineShown());
    // The bundle's product is priced; its table is not in the table list, so the page waits on.
    cGetSKUInfoSuccessEvent(Qo::PureString("c"), 4.99f, Qo::PureUcs2(Qo::EmbeddedUcs2<4>("USD")), 0.0f,
                            Qo::String("USD"), Qo::PureUcs2(Qo::EmbeddedUcs2<8>("USD%n")))
        .Trigger();
    EXPECT_EQ(handler.m_PageState, cBundleLayerHandler::Page_WaitingForPrices);
    // The bundle's own price has arrived, yet its text still shows "Loading": the three prices
    // appear together or not at all.
    EXPECT_EQ(text(cBundleLayerHandler::Price_Bundle), "Loading");
    page->Deactivate();
    page->Process(0.1f);
    // A closed page gives an empty text, not "Loading", although the prices are still incomplete.
    EXPECT_EQ(text(cBundleLayerHandler::Price_Full), "");
    cStoreSKUInfoHandler::Get().RemoveAll();
}

} // namespace
} // namespace bundlelayertest
} // namespace onlinetest
