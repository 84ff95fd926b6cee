// The bundle page drawn on a kit movie: the carousel of the public bundles, the selection's
// description and price texts ("LOADING" while waiting), the red line once the prices show, and
// a new carousel reference becoming the selection.

#include "CataloguePackLoad.h"

#include "App/Applet.h"
#include "Catalogue/BundleLayer.h"
#include "Catalogue/BundleSwitchComponent.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"

#include "BundleKit.h"
#include "kelgui/support/WidgetRig.h"
#include "support/RecordingTelemetrySink.h"
#include "writers/CataloguePackWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {
namespace {

using namespace qotest;

class BundlePage : public WidgetRig {
protected:
    RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = nullptr;
    Bytes pack;
    cBundleLayer* page = nullptr; // owned by the GUI root

    void SetUp() override {
        WidgetRig::SetUp();
        AddTexts(host->texts, {"LOADING=Loading"});
        gApplet.gameDataPath = "";
        gPTSHandler.Reset();
        previousSink = PlatformLib::SetTelemetrySink(&sink);
        sink.parameters["On"] = "1";
        sink.parameters["Off"] = "0";
        std::string bundles;
        for (const char* name : {"Alpha", "Hidden", "Beta", "Gamma"})
            bundles += std::string(name) + " = { Class = cBundleDefinition\n Public = " +
                       (std::string(name) == "Hidden" ? "Off" : "On") + "\n Name = " + name +
                       "\n Desc = \"About " + name +
                       "\"\n Icon = b.tga\n Tables = [ 1 ]\n SKUs = [ { SKU = s } ] }\n";
        CataloguePack catalogue;
        catalogue.version("1").icon("b.tga").bundles(bundles);
        pack = catalogue.build();
        ASSERT_TRUE(LoadCataloguePack(gPTSHandler, pack, false));

        // The kit page: five icon slots on their anchor spaces, the page's texts and red line.
        for (const auto& [name, bytes] : bundleIconFiles())
            write(name, bytes);
        GuiModelDescription model;
        model.root.children = {guiRectangle("SwitchRect", 3.0f, 1.0f).at(0, 0.6f, -5),
                               guiTextRectangle("DescRect", 3.0f, 0.3f).at(0, 0, -5),
                               guiTextRectangle("FullRect", 1.0f, 0.2f).at(-1, -0.5f, -5),
                               guiTextRectangle("BundleRect", 1.0f, 0.2f).at(0, -0.5f, -5),
                               guiTextRectangle("SaveRect", 1.0f, 0.2f).at(1, -0.5f, -5),
                               guiPlane("LinePlane", 1.0f, 0.02f).at(-1, -0.5f, -5)};
        for (int n = 1; n <= 5; ++n)
            model.root.children.push_back(
                guiDummy("dummy_bundle_icon0" + std::to_string(n)).at(float(n - 3), 0.6f, -5));
        model.materials = {movieMaterial("M")};
        write("page.qom", buildGuiModel(model));
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = ";
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = page.qom\n"
                          "  Bundles = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = SwitchRect } }\n"
                          "  Description = { " +
                          text + "DescRect }\n  OriginalPrice = { Class = cGUIQOGroupNode\n Price = { " +
                          text + "FullRect } }\n  DiscountPrice = { Class = cGUIQOGroupNode\n Price = { " +
                          text + "BundleRect } }\n  YouSave = { Class = cGUIQOGroupNode\n Price = { " + text +
                          "SaveRect } }\n  RedLine = { Class = cGUIQOPlaneNode\n Plane = LinePlane }\n";
        for (int n = 1; n <= 5; ++n)
            cfg += "  Bundle0" + std::to_string(n) +
                   " = { Class = cGUIQOModelNode\n File = bundle_icon.qom\n"
                   "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                   "    Anim = { Class = cGUIQOAnimNode\n File = bundle_icon.qoa }\n"
                   "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                   "    NameBG = { Class = cGUIQOPlaneNode\n Plane = NameBGPlane }\n"
                   "    Name = { " +
                   text + "NameRect }\n    Percent = { " + text + "PercentRect } }\n";
        cfg += "}\n";
        write("page.cfg", cfg);

        page = new cBundleLayer(Qo::PureString("Bundles"));
        page->SetBackgroundMovieName(Qo::String(Qo::PureString("page.cfg")));
        page->SetScene(&scene);
        page->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        page->PostInitialize();
        GUI::gGUI.AddGUILayer(page);
    }
    void TearDown() override {
        if (page != nullptr) {
            page->Deactivate();
            page->Process(0.1f);
            page->Destroy();
            GUI::gGUI.RemoveGUILayer(page);
        }
        PlatformLib::SetTelemetrySink(previousSink);
        gPTSHandler.Reset();
        // The bundles' products left unpriced would be asked for by later tests.
        cStoreSKUInfoHandler::Get().RemoveAll();
        WidgetRig::TearDown();
    }
    void open() {
        page->Activate(Qo::PureString("Button"));
        page->Process(0.1f);
        page->Process(0.1f);
        page->Process(0.1f);
    }
    static std::string textOf(const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        return node != nullptr && node->m_TextObject != nullptr
                   ? utf8(node->m_TextObject->m_Content.GetText())
                   : std::string("<none>");
    }
    bool redLineShown() const {
        auto* plane = dynamic_cast<const cGUIQOPlaneNode*>(page->m_RedLine.m_Node);
        return plane != nullptr && plane->m_PlaneSpace != nullptr && plane->m_PlaneSpace->visible;
    }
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
    EXPECT_EQ(sw.m_BundleCount, 3) << "public bundles only";
    ASSERT_NE(sw.GetReferenceIcon(), nullptr);
    EXPECT_EQ(textOf(sw.GetReferenceIcon()->m_Name), "Alpha");
    EXPECT_EQ(textOf(page->m_Description), "About Alpha");
    EXPECT_EQ(prices(), (std::vector<std::string>{"Loading", "Loading", "Loading"}))
        << "the bundle's table is not in the table list";
    EXPECT_FALSE(redLineShown());

    // The carousel's new reference becomes the selection, once, with the selection sound.
    sounds.plays.clear();
    ASSERT_TRUE(sw.SwitchTo(sw.m_Options[sw.m_FillerCount + 2].m_Bundle.get()));
    for (int i = 0; i < 600 && sw.m_State != cDialSwitchBaseComponent::State_Idle; ++i)
        page->Process(1.0f / 60.0f);
    EXPECT_EQ(page->GetHandler().m_SelectedBundle->m_ConfigName, Qo::String(Qo::PureString("Gamma")));
    EXPECT_EQ(textOf(page->m_Description), "About Gamma");
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_Navigation, KELGUI::SFX_Navigation}))
        << "Beta on the way, then Gamma";

    // Once the prices are known they replace "LOADING" and the red line crosses the full price.
    cBundleLayerHandler& handler = page->GetHandler();
    handler.m_Prices.Reset(2, 1);
    handler.m_Prices.SetTablePrice(0, 299);
    handler.m_Prices.SetTablePrice(1, 399);
    handler.m_Prices.SetProductPrice(0, 499);
    handler.m_Prices.OfferTemplate(Qo::EmbeddedUcs2<8>("USD%n"));
    handler.m_PricesShown = true;
    handler.m_PageState = cBundleLayerHandler::Page_ShowingPrices;
    handler.m_PriceDisplayFrames = cBundleLayerHandler::kPriceDisplayFrames;
    page->Process(0.1f);
    EXPECT_EQ(prices(), (std::vector<std::string>{"USD6.98", "USD4.99", "USD1.99"}));
    EXPECT_TRUE(redLineShown());

    page->Deactivate();
    page->Process(0.1f);
    EXPECT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);
    EXPECT_FALSE(page->m_BackgroundMovie->m_Shown);
}

} // namespace
} // namespace onlinetest
