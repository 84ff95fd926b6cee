// The bundle page drawn on a kit movie: the carousel of the public bundles, the selection's
// description and price texts ("LOADING" while waiting), the red line once the prices show, and
// a new carousel reference becoming the selection.

#include "CataloguePackLoad.h"

#include "App/Applet.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "Catalogue/BundleLayer.h"
#include "Catalogue/BundleSwitchComponent.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Skin/GUISkinChangers.h"
#include "KEL_GUI/Skin/GUISkinHandler.h"

#include "BundleKit.h"
#include "kelgui/support/ScreenEventRecord.h"
#include "kelgui/support/WidgetRig.h"
#include "support/RecordingTelemetrySink.h"
#include "writers/CataloguePackWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace onlinetest {
namespace {

using namespace qotest;

// Runs the page on a generated model and movies, so its texts, icons, buttons and clips can be
// checked as they are drawn. SetUp fills the catalogue and the table list, writes the kit files
// and then loads the page; the tests step it by frames or by Process alone.
class BundlePage : public WidgetRig {
protected:
    RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = nullptr;
    Bytes pack;
    cBundleLayer* page = nullptr; // owned by the GUI root

    void SetUp() override {
        WidgetRig::SetUp();
        // Each pair maps a text key to what the page should show, so the tests compare the shown
        // words and not the keys.
        AddTexts(host->texts, {"LOADING=Loading", "BUNDLE_BUY_BUNDLE=Buy", "PURCHASED!=Bought"});
        gApplet.gameDataPath = "";
        gPTSHandler.Reset();
        previousSink = PlatformLib::SetTelemetrySink(&sink);
        // The bundles name "On" or "Off" as their "Public" parameter. Only "Hidden" uses "Off",
        // which leaves Alpha, Beta and Gamma in that order.
        sink.parameters["On"] = "1";
        sink.parameters["Off"] = "0";
        std::string bundles;
        // Beta gets tables 2 and 7 and the others 1 and 2. Table 7 is not put into the table list
        // below, so Beta also covers a table that cannot be shown.
        for (const char* name : {"Alpha", "Hidden", "Beta", "Gamma"})
            bundles += std::string(name) + " = { Class = cBundleDefinition\n Public = " +
                       (std::string(name) == "Hidden" ? "Off" : "On") + "\n Name = " + name +
                       "\n Desc = \"About " + name + "\"\n Icon = b.tga\n Tables = [ " +
                       (std::string(name) == "Beta" ? "2 7" : "1 2") + " ]\n SKUs = [ { SKU = s } ] }\n";
        CataloguePack catalogue;
        catalogue.version("1").icon("b.tga").bundles(bundles);
        pack = catalogue.build();
        ASSERT_TRUE(LoadCataloguePack(gPTSHandler, pack, false));
        // Two tables in the table list, without store offers: their prices stay unknown.
        const char* const tables[] = {"Harbor Lights", "Comet Run"};
        // Ids start at 1 and the name array at 0: id 1 is "Harbor Lights" and id 2 is "Comet Run".
        for (int id = 1; id <= 2; ++id) {
            TableInfo info;
            info.contextId = id;
            info.name.set(tables[id - 1], int(strlen(tables[id - 1])));
            Qo::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(id));
            entry->AddDataSource(info);
            gTableInfoHolder.entries.add(entry);
        }

        // The kit page: five icon slots on their anchor spaces, the page's texts and red line.
        for (const auto& [name, bytes] : bundleIconFiles())
            write(name, bytes);
        GuiModelDescription model;
        model.root.children = {guiRectangle("SwitchRect", 3.0f, 1.0f).at(0, 0.6f, -5),
                               guiTextRectangle("DescRect", 3.0f, 0.3f).at(0, 0, -5),
                               guiTextRectangle("FullRect", 1.0f, 0.2f).at(-1, -0.5f, -5),
                               guiTextRectangle("BundleRect", 1.0f, 0.2f).at(0, -0.5f, -5),
                               guiTextRectangle("SaveRect", 1.0f, 0.2f).at(1, -0.5f, -5),
                               guiPlane("LinePlane", 1.0f, 0.02f).at(-1, -0.5f, -5),
                               guiRectangle("BuyRect", 0.6f, 0.3f).at(1, -1.0f, -5),
                               guiTextRectangle("BuyCaptionRect", 0.6f, 0.3f).at(1, -1.0f, -5),
                               guiRectangle("BackRect", 0.6f, 0.3f).at(-1.2f, -1.0f, -5),
                               guiRectangle("TablesClipRect", 1.0f, 0.6f).at(1.1f, 0, -5)};
        // Three rows at y 0.2, 0 and -0.2, which fill the clip rectangle's height of 0.6.
        for (int n = 1; n <= 3; ++n)
            model.root.children.push_back(guiTextRectangle("RowRect0" + std::to_string(n), 1.0f, 0.2f)
                                              .at(1.1f, 0.2f - 0.2f * float(n - 1), -5));
        // The anchors stand at x -2, -1, 0, 1 and 2. The third, in the middle, is where the
        // carousel's reference icon sits.
        for (int n = 1; n <= 5; ++n)
            model.root.children.push_back(
                guiDummy("dummy_bundle_icon0" + std::to_string(n)).at(float(n - 3), 0.6f, -5));
        model.materials = {movieMaterial("M")};
        write("page.qom", buildGuiModel(model));
        // Clip 0 opens the page over frames 0 to 6 and clip 1 closes it over frames 6 to 12, so
        // both states last several frames here.
        write("page.qoa", buildGuiAnimation({{"open", 0, 6}, {"close", 6, 12}}, 12));
        // The common start of a text node. It ends at "Rectangle = ", so each use appends a
        // rectangle's name and the closing brace.
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = ";
        // The page finds its parts by these node names, while the rectangle and plane names must
        // match those in the model above. A name changed on one side has to be changed on the
        // other.
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = page.qom\n"
                          "  Bundles = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = SwitchRect } }\n"
                          "  Description = { " +
                          text + "DescRect }\n  OriginalPrice = { Class = cGUIQOGroupNode\n Price = { " +
                          text + "FullRect } }\n  DiscountPrice = { Class = cGUIQOGroupNode\n Price = { " +
                          text + "BundleRect } }\n  YouSave = { Class = cGUIQOGroupNode\n Price = { " + text +
                          "SaveRect } }\n  RedLine = { Class = cGUIQOPlaneNode\n Plane = LinePlane }\n"
                          "  BuyButton = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = BuyRect }\n"
                          "    Caption = { " +
                          text +
                          "BuyCaptionRect } }\n"
                          "  BackButton = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = BackRect } }\n"
                          "  Tables = { Class = cGUIQOGroupNode\n"
                          "    ClipArea = { Class = cGUIQORectangleAreaNode\n Rectangle = TablesClipRect }\n";
        // Three row nodes for at most two known tables, so at least one row stays empty in each
        // list.
        for (int n = 1; n <= 3; ++n)
            cfg += "    Row0" + std::to_string(n) + " = { Class = cGUIQOGroupNode\n Name = { " + text +
                   "RowRect0" + std::to_string(n) + " } }\n";
        cfg += "  }\n";
        // Each slot loads its own copy of the icon model and its "distance" clip, so the five
        // icons can be moved and filled separately.
        for (int n = 1; n <= 5; ++n)
            cfg += "  Bundle0" + std::to_string(n) +
                   " = { Class = cGUIQOModelNode\n File = bundle_icon.qom\n"
                   "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                   "    Anim = { Class = cGUIQOAnimNode\n File = bundle_icon.qoa }\n"
                   "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                   "    NameBG = { Class = cGUIQOPlaneNode\n Plane = NameBGPlane }\n"
                   "    Name = { " +
                   text + "NameRect }\n    Percent = { " + text + "PercentRect } }\n";
        cfg += "  Anim = { Class = cGUIQOAnimNode\n File = page.qoa }\n}\n";
        write("page.cfg", cfg);
        // The same text under a second name: the two orientations look alike but are separate
        // movie objects, and a test can tell which one is in use.
        write("page_p.cfg", cfg);

        page = new cBundleLayer(Qo::PureString("Bundles"));
        // Both movie names and the scene are set before Initialize, and the library is initialized
        // and uploaded before PostInitialize. Keep this order when adding steps.
        page->SetLandscapeMovieName(Qo::String(Qo::PureString("page.cfg")));
        page->SetPortraitMovieName(Qo::String(Qo::PureString("page_p.cfg")));
        page->SetScene(&scene);
        page->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        page->PostInitialize();
        GUI::gGUI.AddGUILayer(page);
    }
    void TearDown() override {
        // SetUp can stop at its failed assertion before the page exists, and TearDown runs even
        // then.
        if (page != nullptr) {
            page->Deactivate();
            // Lets the closing clip run out, so the page is closed before it is destroyed. It ends
            // at once if a test has already closed the page.
            framesWhile(cBundleLayer::Layer_Closing);
            page->Destroy();
            GUI::gGUI.RemoveGUILayer(page);
        }
        // The orientation is global and the rotation test leaves it at 1; the next test has to
        // start in landscape.
        GUI::gGUI.m_Orientation = 0;
        PlatformLib::SetTelemetrySink(previousSink);
        SetBundlePurchaseStarter(nullptr);
        gTableInfoHolder.Reset();
        gPTSHandler.Reset();
        // The bundles' products left unpriced would be asked for by later tests.
        cStoreSKUInfoHandler::Get().RemoveAll();
        WidgetRig::TearDown();
    }
    // A frame as the program runs it: the layer's step, then its movie's.
    void frame(float dt = 0.1f) {
        // The frame time is set globally as well as passed to Process, and PreRender then steps
        // the movie. Loops that call Process alone do not take this second step.
        GUI::gGUI.m_FrameTime = dt;
        page->Process(dt);
        page->PreRender();
    }
    // Frames until the layer leaves the state (at most 100).
    void framesWhile(int state) {
        // The limit makes a state that never ends fail the test's next check and not hang the run.
        for (int i = 0; i < 100 && page->GetLayerState() == state; ++i)
            frame();
    }
    // There is no menus layer in this rig, so the first frame already leaves the request state;
    // the rest play the opening clip. After a rotation the page is already requested, and Activate
    // then changes nothing.
    void open() {
        page->Activate(Qo::PureString("Button"));
        frame();
        framesWhile(cBundleLayer::Layer_Opening);
    }
    static std::string textOf(const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        return node != nullptr && node->m_TextObject != nullptr
                   ? utf8(node->m_TextObject->m_Content.GetText())
                   : std::string("<none>");
    }
    // Reads the visibility in the movie, not the handler's answer. A missing plane also reads as
    // hidden, so only a check for true proves that the line was found.
    bool redLineShown() const {
        auto* plane = dynamic_cast<const cGUIQOPlaneNode*>(page->m_RedLine.m_Node);
        return plane != nullptr && plane->m_PlaneSpace != nullptr && plane->m_PlaneSpace->visible;
    }
    static std::string nameOf(const Qo::SharedPointer<cBundleDefinition>& bundle) {
        return bundle ? std::string(bundle->m_ConfigName.getText(), size_t(bundle->m_ConfigName.getLength()))
                      : std::string("none");
    }
    // In the order of the movie's prices: the full price, the bundle's price and the saving.
    std::vector<std::string> prices() const {
        return {textOf(page->m_Prices[0]), textOf(page->m_Prices[1]), textOf(page->m_Prices[2])};
    }
};

TEST_F(BundlePage, TheOpenPageShowsTheCarouselTheDescriptionAndLoadingPrices) {
    ASSERT_NE(page->m_Switch, nullptr);
    open();
    ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
    EXPECT_TRUE(page->m_BackgroundMovie->m_Shown);
    cBundleSwitchComponent& sw = *page->m_Switch;
    // Four bundles were loaded, and "Hidden" is the one left out.
    EXPECT_EQ(sw.m_BundleCount, 3) << "public bundles only";
    ASSERT_NE(sw.GetReferenceIcon(), nullptr);
    EXPECT_EQ(textOf(sw.GetReferenceIcon()->m_Name), "Alpha");
    EXPECT_EQ(textOf(page->m_Description), "About Alpha");
    // With the first bundle in the middle, the slots to its left hold fillers and have no icon in
    // use, so only used icons are checked.
    for (cBundleIcon* icon : sw.m_Icons)
        if (icon->m_InUse) {
            ASSERT_NE(icon->m_Bundle->m_IconTexture.get(), nullptr);
            EXPECT_EQ(icon->m_Texture.GetTexture(), icon->m_Bundle->m_IconTexture.get())
                << "its bundle's picture";
        }
    EXPECT_EQ(prices(), (std::vector<std::string>{"Loading", "Loading", "Loading"}))
        << "no price of the bundle is known";
    EXPECT_FALSE(redLineShown());

    // The carousel's new reference becomes the selection, once, with the selection sound.
    sounds.plays.clear();
    // The options begin with m_FillerCount fillers. After them come Alpha at +0, Beta at +1 and
    // Gamma at +2, so this scrolls two places.
    ASSERT_TRUE(sw.SwitchTo(sw.m_Options[sw.m_FillerCount + 2].m_Bundle.get()));
    // At most 600 steps of a sixtieth, ten seconds of carousel time; the loop normally ends
    // earlier, when the dial comes to rest.
    for (int i = 0; i < 600 && sw.m_State != cDialSwitchBaseComponent::State_Idle; ++i)
        page->Process(1.0f / 60.0f);
    EXPECT_EQ(page->GetHandler().m_SelectedBundle->m_ConfigName, Qo::String(Qo::PureString("Gamma")));
    EXPECT_EQ(textOf(page->m_Description), "About Gamma");
    // The reference passes through Beta on its way to Gamma, and each new reference becomes the
    // selection with one sound.
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_Navigation, KELGUI::SFX_Navigation}))
        << "Beta on the way, then Gamma";

    // Once the prices are known they replace "LOADING" and the red line crosses the full price.
    ShowKnownPrices(page->GetHandler(), "USD%n");
    // The prices were put straight into the handler; this step copies them into the page's texts
    // and shows the line.
    page->Process(0.1f);
    // The tables cost 2.99 + 3.99 = 6.98 apart, the bundle 4.99, and the saving is 6.98 - 4.99 =
    // 1.99. Each number replaces "%n" in the template.
    EXPECT_EQ(prices(), (std::vector<std::string>{"USD6.98", "USD4.99", "USD1.99"}));
    EXPECT_TRUE(redLineShown());

    // The close plays "Root.Anim" clip 1 to its end; activating meanwhile turns it round.
    qotest::ScreenEventRecord events;
    page->Deactivate();
    // One frame is less than the clip needs, so the page is caught in the middle of its close.
    frame();
    ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closing);
    page->Activate(Qo::PureString("Button"));
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Opening);
    framesWhile(cBundleLayer::Layer_Opening);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
    EXPECT_TRUE(events.lines.empty()) << "still the same opening";
    page->Deactivate();
    // Counts the frames of an undisturbed close. More than one shows that the state waits for the
    // clip and does not end on the first step.
    int frames = 0;
    for (; frames < 100 && page->GetLayerState() == cBundleLayer::Layer_Closing; ++frames)
        frame();
    EXPECT_GT(frames, 1) << "the close waits for its clip";
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);
    EXPECT_FALSE(page->m_BackgroundMovie->m_Shown);
    // Goes through all icons, used or not: a picture still held after the close would keep the
    // bundle's texture in use.
    for (cBundleIcon* icon : sw.m_Icons)
        EXPECT_EQ(icon->m_Texture.GetTexture(), nullptr) << "the pictures let go";
}

TEST_F(BundlePage, ARotationWhileOpenTakesThePortraitMovieAndKeepsListAndSelection) {
    open();
    cBundleSwitchComponent& sw = *page->m_Switch;
    // Moves to Beta first. Alpha is the default, so a selection lost in the rotation would go
    // unnoticed if the test stayed there.
    ASSERT_TRUE(sw.SwitchTo(sw.m_Options[sw.m_FillerCount + 1].m_Bundle.get()));
    for (int i = 0; i < 600 && sw.m_State != cDialSwitchBaseComponent::State_Idle; ++i)
        page->Process(1.0f / 60.0f);
    ASSERT_EQ(textOf(page->m_Description), "About Beta");
    EXPECT_EQ(page->m_BackgroundMovie.get(), page->m_LandscapeMovie.get());

    qotest::ScreenEventRecord events;
    // The orientation is set before the page begins to close, and the page is then told of it
    // again through ChangeOrientation once it is ready.
    GUI::gGUI.m_Orientation = 1;
    page->PrepareForOrientationChange();
    framesWhile(cBundleLayer::Layer_ClosingForOrientation);
    ASSERT_TRUE(page->IsReadyForOrientationChange());
    page->ChangeOrientation(1);
    // The rotation has already requested the opening, so this mainly runs the frames; the event
    // check at the end shows that its Activate does not count as a new visit.
    open();
    ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
    EXPECT_EQ(page->m_BackgroundMovie.get(), page->m_PortraitMovie.get());
    EXPECT_TRUE(page->m_PortraitMovie->m_Shown);
    // Both movies share one layout, so a landscape movie left on would look right in the texts and
    // is checked by itself.
    EXPECT_FALSE(page->m_LandscapeMovie->m_Shown);
    EXPECT_EQ(sw.m_BundleCount, 3);
    EXPECT_EQ(nameOf(sw.GetReferenceBundle()), "Beta");
    ASSERT_NE(sw.GetReferenceIcon(), nullptr);
    // Read through the icon, which proves that the icons were bound to the new movie's nodes and
    // filled again.
    EXPECT_EQ(textOf(sw.GetReferenceIcon()->m_Name), "Beta") << "the icons on the portrait movie";
    EXPECT_EQ(textOf(page->m_Description), "About Beta");
    EXPECT_TRUE(events.lines.empty()) << "no second enter event";
}

// Prices arriving while the page waits: the display starts and ends 17 frames later; the skin's
// colours are the page's while it is open and the table's again after.
TEST_F(BundlePage, ThePriceDisplayEndsSeventeenFramesAfterThePricesCameAndTheSkinColoursFollowThePage) {
    write("skin_handlers.cfg", "Colours = { Class = cGUISkinColorChanger\n DefaultColor1 = 0x336699 }\n");
    gGUISkinHandler.Initialize(Qo::PureString(dir.file("skin_handlers.cfg").c_str()));
    // The cast relies on the lookup by class record: the object is found as a cGUISkinColorChanger
    // before it is treated as one.
    auto* colours = static_cast<cGUISkinColorChanger*>(
        gGUISkinHandler.GetHandler(&cGUISkinColorChanger::s_ClassRTI).object);
    ASSERT_NE(colours, nullptr);
    open();
    EXPECT_TRUE(colours->m_Override);
    // The red byte 0xC8 is 200, so the page's colour is 200 / 255, about 0.78. The configured
    // default has 0x33 there, which keeps the two apart.
    EXPECT_FLOAT_EQ(colours->m_Target1[0], 200.0f / 255.0f) << "0xC80000";
    EXPECT_FLOAT_EQ(colours->m_Target2[1], 0.0f);
    cBundleLayerHandler& handler = page->GetHandler();
    ASSERT_EQ(handler.m_PageState, cBundleLayerHandler::Page_WaitingForPrices);
    ShowKnownPrices(handler, "USD%n");
    int frames = 0;
    // Counts whole frames until the state changes by itself. The helper starts the countdown at
    // its full value, so the count is the whole display time.
    for (; frames < 100 && handler.m_PageState == cBundleLayerHandler::Page_ShowingPrices; ++frames)
        frame();
    EXPECT_EQ(frames, 17);
    // The display has ended but the prices are kept: going idle stops the effect and takes neither
    // the texts nor the red line away.
    EXPECT_EQ(handler.m_PageState, cBundleLayerHandler::Page_Idle);
    EXPECT_TRUE(handler.IsRedLineShown()) << "the prices stay shown";

    page->Deactivate();
    framesWhile(cBundleLayer::Layer_Closing);
    EXPECT_FALSE(colours->m_Override);
    // The red byte of 0x336699 is 0x33, which is 51 / 255 or 0.2.
    EXPECT_FLOAT_EQ(colours->m_Target1[0], float(0x33) / 255.0f) << "the default colour again";
    gGUISkinHandler.Shutdown();
}

std::vector<std::string> gBought;
// Records the purchase without completing it, so the bundle stays for sale until the test marks it
// as bought.
void recordPurchase(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    gBought.emplace_back(bundle->m_ConfigName.getText(), size_t(bundle->m_ConfigName.getLength()));
}

TEST_F(BundlePage, TheTableListAndTheBuyAndBackButtonsFollowTheSelection) {
    ASSERT_NE(page->m_Tables, nullptr);
    ASSERT_NE(page->m_BuyButton, nullptr);
    ASSERT_NE(page->m_BackButton, nullptr);
    // The list is global, and this fixture's SetUp does not clear it.
    gBought.clear();
    SetBundlePurchaseStarter(&recordPurchase);
    // Returns a name for each row the list has, used or not, so the expected lists hold three
    // entries and show which rows are empty.
    const auto rows = [&] {
        std::vector<std::string> names;
        for (const auto& row : page->m_TablesData->m_Rows)
            names.push_back(textOf(row->m_Name));
        return names;
    };
    // A press is a touch down, a tap and the lift at one pixel.
    const auto press = [&](int x, int y) {
        GUI::sTouchEventData touch;
        // The touch and the tap carry the same id, so that they count as one finger. The order
        // matters too: down, then tap, then up.
        touch.id = 4;
        touch.x = x;
        touch.y = y;
        touch.type = GUI::TouchType_Down;
        page->OnTouchEvent(touch);
        GUI::sGestureData tap;
        tap.id = 4;
        tap.kind = GUI::Gesture_Tap;
        tap.x = x;
        tap.y = y;
        page->OnGestureEvent(tap);
        touch.type = GUI::TouchType_Up;
        page->OnTouchEvent(touch);
    };
    open();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Harbor Lights", "Comet Run", ""}));
    EXPECT_EQ(textOf(page->m_BuyButton->m_Caption), "Buy");
    // The flag stands for being able to buy; it goes away below once the bundle is bought.
    EXPECT_TRUE(page->m_BuyButton->IsFlagSet(ComponentFlag_NavEnabled));

    cBundleSwitchComponent& sw = *page->m_Switch;
    ASSERT_TRUE(sw.SwitchTo(sw.m_Options[sw.m_FillerCount + 1].m_Bundle.get()));
    for (int i = 0; i < 600 && sw.m_State != cDialSwitchBaseComponent::State_Idle; ++i)
        page->Process(1.0f / 60.0f);
    // Beta names tables 2 and 7. Table 2 moves up to the first row, table 7 is skipped, and the
    // rows that Alpha had filled are emptied.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Comet Run", "", ""}))
        << "a table the list lacks is left out";

    // One unit is 100 pixels and the left edge is x = -1.6, so the button's x of 1 lies at (1 +
    // 1.6) * 100 = 260.
    press(260, 220); // the buy button at (1, -1)
    EXPECT_EQ(gBought, std::vector<std::string>{"Beta"});
    // Bought while the page is open: the button says so and no longer buys.
    page->GetHandler().m_SelectedBundle->m_PurchaseKnown = true;
    page->GetHandler().m_SelectedBundle->m_Purchased = true;
    // The caption and the flag follow the bundle's state on the page's next step, not at the
    // moment the fields change.
    page->Process(0.1f);
    EXPECT_EQ(textOf(page->m_BuyButton->m_Caption), "Bought");
    EXPECT_FALSE(page->m_BuyButton->IsFlagSet(ComponentFlag_NavEnabled));
    // The same place as before; the count of one shows that the disabled button starts no second
    // purchase.
    press(260, 220);
    EXPECT_EQ(gBought.size(), 1u);

    press(40, 220); // the back button at (-1.2, -1)
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closing);
    framesWhile(cBundleLayer::Layer_Closing);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);
}

// The kit page lays the icon slots one unit apart from x = -2 with the reference in the middle;
// the rig's camera shows x from -1.6 to 1.6 over 320 pixels.
TEST_F(BundlePage, ATappedIconScrollsToItsBundleUnlessAScrollToAnotherRuns) {
    // Turns a scene x into a pixel: -1 gives 60, 0 gives 160 and 1 gives 260, all at the height of
    // the icon row. The result tells whether the page used the tap up.
    const auto tapAt = [&](float sceneX) {
        GUI::sGestureData tap = gestureAt(int((sceneX + 1.6f) * 100.0f), 60, GUI::Gesture_Tap);
        page->OnGestureEvent(tap);
        return (tap.flags & GUI::GestureFlag_Consumed) != 0;
    };
    const auto selected = [&] { return nameOf(page->GetHandler().m_SelectedBundle); };
    cBundleSwitchComponent& sw = *page->m_Switch;
    const auto settle = [&] {
        for (int i = 0; i < 600 && sw.m_State != cDialSwitchBaseComponent::State_Idle; ++i)
            page->Process(1.0f / 60.0f);
    };
    EXPECT_TRUE(tapAt(1.0f)) << "closed: swallowed";
    // Used up by the closed page and not passed on: the carousel has not started to move.
    EXPECT_EQ(sw.m_State, cDialSwitchBaseComponent::State_Idle);
    open();
    ASSERT_EQ(selected(), "Alpha");
    // Alpha is first, so the slot to its left belongs to a filler. On the open page a tap that
    // hits nothing is left unconsumed.
    EXPECT_FALSE(tapAt(-1.0f)) << "a filler's slot has no icon";
    EXPECT_TRUE(tapAt(1.0f)) << "Beta's icon";
    // One short step starts the scroll without finishing it, so that the next tap falls in the
    // middle of it.
    page->Process(1.0f / 60.0f);
    ASSERT_NE(sw.m_State, cDialSwitchBaseComponent::State_Idle);
    // The tap is used up but does not turn the scroll round: the selection still ends at Beta.
    EXPECT_TRUE(tapAt(0.0f)) << "Alpha's icon, pressed while the scroll to Beta runs";
    settle();
    EXPECT_EQ(selected(), "Beta");
    // With Beta now in the middle at x = 0, Alpha has moved to x = -1, where the filler was
    // before.
    EXPECT_TRUE(tapAt(-1.0f)) << "Alpha's icon, one slot to the left now";
    settle();
    EXPECT_EQ(selected(), "Alpha");

    // A touch on the carousel reaches its dial (a drag starts there), beside the page's others.
    GUI::sTouchEventData touch;
    touch.id = 3;
    touch.type = GUI::TouchType_Down;
    touch.x = 160;
    touch.y = 60;
    EXPECT_TRUE(page->OnTouchEvent(touch));
    // The dial has taken up touch 3 and can follow it as a drag. This goes beyond the page having
    // reported the touch as handled.
    EXPECT_EQ(sw.m_TouchNode.m_TrackedTouch, 3);
}

} // namespace
} // namespace onlinetest
