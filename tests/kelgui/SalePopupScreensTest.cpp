// The sale popups on the product's popup layer, headless at 320 x 240: the table upsell popup
// (style, trailer flag, caption, pictures, presses), the multi-offer popup (panel places by count
// and orientation, button ids, refresh), the special offer and the pack sale, a touch outside the
// panel, buying only a listed table that is neither installed nor a base table, and goldens in
// both orientations with a push record whose pictures are test pictures.

#include "kelgui/support/PopupLayerFixture.h"

#include "App/CatalogueSeams.h"
#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PackFiles.h"
#include "Catalogue/PushNotificationManager.h"
#include "Catalogue/SalePopupScreens.h"
#include "Events/SessionEvents.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Screens/PushPopupScreens.h"
#include "Qo/FileSystem.h"

#include "app/TablesFixture.h"
#include "online/PurchasesStarted.h"
#include "writers/CataloguePackWriter.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace salepopupstest {
namespace {

using namespace qotest;
using PlatformLib::RCOReference;

using qotest::PurchasesStarted;

// The trailers asked for, each with the answer the box had at that moment.
struct TrailerSpy : Seams::Telemetry {
    // Points at the fixture's reference and not at one box, so it follows whichever popup is
    // shown. -99 in the list means that no box was there.
    const RCOReference<cGUIMsgBoxInstance>* box = nullptr;
    std::vector<std::pair<int, int>> trailers;
    void watchTrailer(int contextId) override {
        trailers.emplace_back(contextId, box != nullptr && box->Get() ? (*box)->m_Result : -99);
    }
};

// A 32 x 32 picture of four coloured quarters.
Bytes quarters(std::array<uint8_t, 3> a, std::array<uint8_t, 3> b) {
    // The two quarters where x and y lie on the same side of 16 get the first colour, the other
    // two the second. The pictures are told apart by these colours in the goldens.
    TextureBytes texels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto& c = ((x < 16) == (y < 16)) ? a : b;
            // The colours are given as red, green, blue and written as blue, green, red, the order
            // a TGA file stores.
            texels.insert(texels.end(), {c[2], c[1], c[0], 0xFF});
        }
    return TgaWriter(32, 32, 32).file(texels);
}

// Unlisted gets no catalogue record, so it tests an id that the game does not know. The other four
// differ in one property each.
enum { Listed = 30, Installed = 31, Base = 32, Grouped = 33, Unlisted = 99 };

// A red disc with a white ring, the sale badge's stand-in.
TextureBytes badge() {
    TextureBytes texels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // r is the squared distance from the centre at 15.5, so no root is needed: the ring
            // lies between radius 10 and about 12.2, and the disc ends near 15.5. A corner has 2 *
            // 15.5 * 15.5 = 480.5 and is transparent. Red comes first here, unlike in the TGA
            // pictures.
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f, r = dx * dx + dy * dy;
            const bool ring = r > 100 && r < 150, disc = r < 240;
            texels.insert(texels.end(), {uint8_t(ring ? 255 : 220), uint8_t(ring ? 255 : 40),
                                         uint8_t(ring ? 255 : 40), uint8_t(disc ? 255 : 0)});
        }
    return texels;
}

// SetUp provides a small catalogue, the push records and the pictures. A test calls build() for
// the layer, show() for a popup, and then presses or taps. The popup must be closed and gone
// before the next one is shown. Members are put into globals on the way, so TearDown has to undo
// each of them.
class SalePopups : public PopupLayerFixture {
protected:
    explicit SalePopups(int width = 320, int height = 240) : PopupLayerFixture(width, height) {}

    tablestest::CatalogueStandIn catalogue;
    TrailerSpy trailers;
    Seams::Telemetry* savedTelemetry = nullptr;
    // Holds the popup last shown. The reference outlives the popup's time on the layer, so tests
    // can read m_Result after it has closed.
    RCOReference<cGUIMsgBoxInstance> box;
    Qo::SimpleMemoryFileSystem files;
    // The mounted pack is given a pointer to these bytes, so they are kept as a member for the
    // whole test and not as a local of SetUp.
    Bytes pushPack;

    void SetUp() override {
        PopupLayerFixture::SetUp();
        addTexts({"BUY=Buy", "BUYTABLE=Buy table", "WATCHTRAILER=Watch trailer", "TRAILER=Trailer",
                  "SALE_HEAD=Spring sale", "SALE_TEXT=Three tables at a third off", "CONTINUE=Continue",
                  "PACK_TEXT=Four tables of the harbour pack, with their own music and missions"});
        // The badge the GUI preloads, and the pack pictures of the pack sale's table.
        write("upsell_image_percent_33.qot", qotPlaneFile(22, 32, 32, 1, badge()));
        auto* preloaded = new cGUIQOTexture();
        preloaded->Create(Qo::PureString("upsell_image_percent_33.qot"), true);
        preloaded->Upload(); // the library's post-initialisation is not run here
        lib().m_PreloadedTextures.add(preloaded);
        const Bytes packPicture = quarters({40, 160, 90}, {230, 230, 210});
        const Bytes packTrailer = quarters({120, 60, 170}, {250, 250, 250});
        write("pack_bg.tga", std::string(packPicture.begin(), packPicture.end()));
        write("pack_trailer.tga", std::string(packTrailer.begin(), packTrailer.end()));
        CatalogueSeams::setCatalogue(&catalogue);
        // Goes over every id except Unlisted. Only the Listed table gets a description and pack
        // pictures, as it is the one the pack sale shows.
        for (int id : {int(Listed), int(Installed), int(Base), int(Grouped)}) {
            auto* p = new CatalogueSeams::PreviewTableRecord;
            p->ContextID = p->GUIIndex = id;
            p->BaseTable = id == Base;
            if (id == Listed) {
                p->PackageDesc = Qo::String("PACK_TEXT");
                p->PackBackgroundTexture = Qo::String((dir.path() + "/pack_bg.tga").c_str());
                p->PackTrailerTexture = Qo::String((dir.path() + "/pack_trailer.tga").c_str());
            }
            // All tables share one offer name, so the tests tell purchases apart by table id.
            p->offerIDs.add(tablestest::offer(1, "sku.table"));
            catalogue.records.push_back(p);
        }
        // Has to come after the records are in the catalogue: the lines below look up the table
        // infos made from them.
        gTableInfoHolder.Init();
        table(Installed)->installed = true;
        // A purchase group changes the upsell's buy caption from "Buy table" to "Buy".
        table(Grouped)->purchaseGroupId = 1;
        savedTelemetry = Seams::current.telemetry;
        // The spy reads the box at the moment a trailer is asked for, which shows whether the
        // popup had been closed by then.
        trailers.box = &box;
        Seams::current.telemetry = &trailers;
        userProfile.setDefaultValues();

        // The push data: one record per table, a style-1 and a style-2 one for the upsell.
        CataloguePack pack;
        std::string data = "Data = [\n";
        // Appends one record in the push data's own text form. The extra part goes in before the
        // closing brace, so it can add fields such as the stamp.
        auto record = [&](const char* id, int style, int tableId, const char* picture, const char* trailer,
                          const char* extra = "") {
            data += std::string(" { ID = \"") + id + "\"\n DialogType = " + std::to_string(style) +
                    "\n BackgroundTexture = \"" + picture + "\"\n TrailerTexture = \"" + trailer +
                    "\"\n TableID = " + std::to_string(tableId) + "\n" + extra + " }\n";
        };
        // The two "up" records differ in style and have their pictures swapped, so the picture
        // shown proves which style was chosen. Only the first carries a stamp.
        record("up", 1, Listed, "sea.tga", "sun.tga", " Stamp = 5\n");
        record("up", 2, Listed, "sun.tga", "sea.tga");
        // These ids follow the table numbers and serve the multi-offer popup. There is none for
        // the base table.
        record("o30", 1, Listed, "sea.tga", "sun.tga");
        record("o31", 1, Installed, "sun.tga", "sea.tga");
        record("o33", 1, Grouped, "sun.tga", "sea.tga");
        data += "]\n";
        pack.version("1").config(data);
        pack.binaries["sea.tga"] = quarters({30, 110, 200}, {240, 240, 250});
        pack.binaries["sun.tga"] = quarters({250, 190, 40}, {200, 60, 40});
        pushPack = pack.build();
        CataloguePacks::Mount(files, Qo::PureString("PushNotifData.qop"), pushPack.data(),
                              int(pushPack.size()));
        ASSERT_TRUE(cQPPushNotificationManager::Get()->CreateFromFS(
            files, Qo::PureString("PushNotifData.qop|"), false));
        files.closeCached();
    }
    void TearDown() override {
        // The fixture's reference is dropped before the layer goes, so the popup does not outlive
        // the screens it belongs to.
        box = nullptr;
        PopupLayerFixture::TearDown();
        cQPPushNotificationManager::Forget();
        Seams::current.telemetry = savedTelemetry;
        gTableInfoHolder.Reset();
        // The catalogue is taken away before its records are deleted, so nothing can look them up
        // afterwards. The records were made with new in SetUp and belong to this fixture.
        CatalogueSeams::setCatalogue(nullptr);
        for (auto* r : catalogue.records)
            delete r;
        userProfile.setDefaultValues();
    }

    static Qo::SharedPointer<cTableInfoBase> table(int id) {
        return gTableInfoHolder.FindTableInfoPtrByContextID(id);
    }
    // Matches the id and the style together, as "up" exists in both styles. Returns null when no
    // record fits.
    static sUpsellData* record(const char* id, int style) {
        for (sUpsellData* r : cQPPushNotificationManager::Get()->m_Records)
            if (r->ID == Qo::PureString(id) && r->DialogType == style)
                return r;
        return nullptr;
    }
    void show(cGUIMsgBoxInstance* instance) {
        // Takes the reference before the popup is opened, so a freshly made instance is held by
        // the test from the start.
        box = instance;
        open(instance);
        untilActive();
    }
    template <class T> T* screen(const char* name) const { return handlerOf<T>(name); }
    static bool active(const cButtonSetButton* button) {
        return button != nullptr && button->IsFlagSet(GUI::ComponentFlag_Active);
    }
    static cGUIQOTexture* textureOf(const cGUIQOMovieNodeOwner& node) {
        // AsPlane() is not a const method, which is the only reason for the cast. A node that is
        // no plane gives null.
        const cGUIQOPlaneNode* plane = const_cast<cGUIQOMovieNodeOwner&>(node).AsPlane();
        return plane != nullptr ? plane->m_CustomTexture : nullptr;
    }
    void press(GUI::cGUIScreenHandler* handler, int id) {
        // Sends the pressed event straight to the handler, so a test can press a button without
        // knowing its place on the screen.
        handler->OnComponentEvent(KELGUI::ComponentEvent_Pressed, id);
    }
    // Turns the layer upright (or back) and waits for the screen to come in again.
    void turn(int orientation) {
        layer->PrepareForOrientationChange();
        // The popup first has to leave the screen, which takes a few frames. The new orientation
        // is set only once the layer says it is ready.
        for (int i = 0; i < 10 && !layer->IsReadyForOrientationChange(); ++i)
            frame();
        ASSERT_TRUE(layer->IsReadyForOrientationChange());
        // The global value and the layer's own have to change together, as each is set on its own.
        GUI::gGUI.m_Orientation = orientation;
        layer->ChangeOrientation(orientation);
        untilActive();
    }
    // Process ticks until the purchases started have ended (this rig has no store: each ends with
    // its own box, answered here).
    void settle() {
        // A fixed number of ticks, each answering the box that is up, so that several boxes in a
        // row are cleared as well.
        for (int i = 0; i < 10; ++i) {
            rig->Tick();
            if (rig->layer->shown.Get())
                rig->layer->Answer(0);
        }
    }
    // Each popup drawn with the test pictures, in the orientation (0 landscape, 1 upright).
    void expectGoldens(int orientation) {
        build();
        // No popup is up yet, so the layer can change at once, without the waiting that turn()
        // does.
        if (orientation != 0) {
            GUI::gGUI.m_Orientation = orientation;
            layer->ChangeOrientation(orientation);
        }
        const std::string suffix = orientation == 0 ? "_landscape" : "_portrait";
        // Holds functions and not popups, so each instance is made only when its turn comes and is
        // released before the next.
        const std::pair<const char*, std::function<cGUIMsgBoxInstance*()>> popups[] = {
            {"popup_upsell",
             [] { return new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("up"), 1, false); }},
            {"popup_multi",
             [] {
                 // The array has four places; the empty strings fill those without an offer.
                 return new cMultiPushNotifUpsellMsgBoxInstance(Qo::EmbeddedArray<Qo::String, 4>{
                     Qo::String("o30"), Qo::String("o33"), Qo::String(), Qo::String()});
             }},
            {"popup_offer",
             [] {
                 return new cPushNotifSpecialOfferMsgBoxInstance(
                     Qo::PureString("up"), 1, Qo::PureString("SALE_HEAD"), Qo::PureString("SALE_TEXT"));
             }},
            {"popup_packsale", [] { return new cPackSaleMsgBoxInstance(Listed); }},
        };
        for (const auto& [name, make] : popups) {
            SCOPED_TRACE(name);
            show(make());
            draw();
            // The golden's name is the popup's name and the orientation, for example
            // popup_multi_portrait.
            ExpectImage(name + suffix);
            cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
            untilGone();
        }
        if (orientation != 0) {
            show(new cMultiPushNotifUpsellMsgBoxInstance(Qo::EmbeddedArray<Qo::String, 4>{
                Qo::String("o30"), Qo::String("o33"), Qo::String(), Qo::String()}));
            auto* multi = screen<cMultiPushNotifUpsellScreen>("MultiPushNotifUpsellScreen");
            // Upright, two offers take the places 1 and 5; in landscape the same two take 2 and 4.
            EXPECT_TRUE(multi->m_Panels[1].m_Shown && multi->m_Panels[5].m_Shown);
            cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
            untilGone();
        }
    }
    // The ids of the screen's buttons, in the order made.
    std::vector<int> buttonIds() const {
        std::vector<int> ids;
        for (int i = 0; i < current()->m_ComponentGroup.GetComponentCount(); ++i)
            ids.push_back(current()->m_ComponentGroup.GetComponentByIndex(i, nullptr)->GetID());
        // The order matters to the callers: it shows how the screen numbered its buttons while it
        // was being built.
        return ids;
    }
};

TEST_F(SalePopups, TheUpsellPopupShowsItsRecordAsStyleOneAndBuysOnlyATableForSale) {
    build();
    for (const bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        // Style 7 is passed to show that a value out of range becomes 1, so the popup shows the
        // pictures of the style-1 record below. The portrait round turns the open popup, which
        // must keep its buttons and pictures.
        RCOReference<cPushNotifUpsellMsgBoxInstance> upsell(
            new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("up"), 7, false));
        EXPECT_EQ(upsell->m_Style, 1) << "a dialog type outside 1..3";
        EXPECT_EQ(upsell->m_ActivationFlags, 128);
        show(upsell.Get());
        if (portrait)
            turn(1);
        auto* up = screen<cPushNotifUpsellScreen>("PushNotifUpsellScreen");
        ASSERT_NE(up, nullptr);
        EXPECT_TRUE(active(up->m_Buy));
        EXPECT_TRUE(active(up->m_Trailer));
        ASSERT_NE(up->m_BtnTrailer, nullptr) << "the product's movie has the node";
        EXPECT_FALSE(active(up->m_BtnTrailer));
        EXPECT_EQ(textOf("Root.Panel.Buttons.Buy.Caption"), "Buy table");
        EXPECT_EQ(textureOf(up->m_Icon), &record("up", 1)->BackgroundTexture);
        EXPECT_EQ(textureOf(up->m_TrailerIcon), &record("up", 1)->TrailerTexture);
        cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
        untilGone();
        if (portrait) {
            // The popup is gone here, so the orientation is put back directly and the rest of the
            // test runs in landscape.
            GUI::gGUI.m_Orientation = 0;
            layer->ChangeOrientation(0);
        }
    }

    // A table of a purchase group is bought with "BUY".
    show(new cPushNotifUpsellMsgBoxInstance(Grouped, Qo::PureString("up"), 2, false));
    EXPECT_EQ(textOf("Root.Panel.Buttons.Buy.Caption"), "Buy");
    // This popup asks for style 2, which has the pictures the other way round, so the icon must be
    // the second record's.
    EXPECT_EQ(textureOf(screen<cPushNotifUpsellScreen>("PushNotifUpsellScreen")->m_Icon),
              &record("up", 2)->BackgroundTexture);
    cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
    untilGone();

    // Buy closes the popup; only a listed table not installed and not a base table is bought.
    for (const auto& [tableId, bought] : {std::pair{int(Listed), true}, std::pair{int(Installed), false},
                                          std::pair{int(Base), false}, std::pair{int(Unlisted), false}}) {
        SCOPED_TRACE(tableId);
        // Made anew for each table, so a purchase started for one id cannot be taken for
        // another's.
        PurchasesStarted purchases;
        show(new cPushNotifUpsellMsgBoxInstance(tableId, Qo::PureString("up"), 1, false));
        press(screen<cPushNotifUpsellScreen>("PushNotifUpsellScreen"), cPushNotifUpsellScreen::BuyId);
        // The popup closes with 0 even when nothing is bought, so the result alone does not tell
        // whether a purchase was started.
        EXPECT_EQ(box->m_Result, 0);
        untilGone();
        settle();
        EXPECT_EQ(purchases.tables, bought ? std::vector<int>{tableId} : std::vector<int>{});
    }
}

TEST_F(SalePopups, AnUpsellWithTheStartTipsStampCountsAsOneShowingThroughATurn) {
    // A reference into the global configuration, so the values set below are seen by the popup.
    // The copy next to it puts the old ones back at the end.
    PTSHandler::sStartTip& tip = gPTSHandler.m_Config.StartTip;
    const PTSHandler::sStartTip saved = tip;
    tip.Stamp = 5;
    tip.Quanty = 3;
    build();
    show(new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("up"), 1, false));
    // Each turn brings the popup's screen in again, so a count taken at every activation would
    // give 3 showings and not 1.
    turn(1);
    turn(0);
    // The profile keeps both numbers in one value: the stamp 5 in the low 32 bits and the number
    // of showings, 1, in the high ones.
    EXPECT_EQ(userProfile.aaSection().values.startTip, (uint64_t(1) << 32) | 5u) << "one showing of stamp 5";
    cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
    untilGone();
    // A record of another stamp does not count.
    show(new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("o30"), 1, false));
    EXPECT_EQ(userProfile.aaSection().values.startTip, (uint64_t(1) << 32) | 5u);
    cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
    untilGone();
    tip = saved;
}

TEST_F(SalePopups, TheTrailerFlagShowsBtnTrailerAndATrailerPressClosesFirst) {
    build();
    // Without the flag the popup stays open while the trailer plays.
    show(new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("up"), 1, false));
    auto* up = screen<cPushNotifUpsellScreen>("PushNotifUpsellScreen");
    press(up, cPushNotifUpsellScreen::TrailerId);
    // The recorded result is the one at the time of the call, so it proves that the popup was
    // still open when the trailer was asked for.
    EXPECT_EQ(trailers.trailers,
              (std::vector<std::pair<int, int>>{{Listed, cGUIMsgBoxInstance::kResultNone}}));
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone);
    cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
    untilGone();

    // With the flag set both trailer buttons have to behave alike: the popup gets its result 0
    // first and the trailer is asked for after that.
    for (const int id : {int(cPushNotifUpsellScreen::TrailerId), int(cPushNotifUpsellScreen::BtnTrailerId)}) {
        SCOPED_TRACE(id);
        trailers.trailers.clear();
        show(new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("up"), 1, true));
        EXPECT_FALSE(active(up->m_Buy));
        EXPECT_TRUE(active(up->m_BtnTrailer));
        // The handler fetched from the first popup is used again: the popups share the layer's
        // screen, and only the box instance changes.
        press(up, id);
        EXPECT_EQ(trailers.trailers, (std::vector<std::pair<int, int>>{{Listed, 0}})) << "closed first";
        untilGone();
    }
}

TEST_F(SalePopups, ATouchEndingOutsideThePanelAreaClosesWithZero) {
    build();
    show(new cPushNotifUpsellMsgBoxInstance(Listed, Qo::PureString("up"), 1, false));
    draw();
    tap(100, 150); // on the panel beside the picture
    // One more frame, so that a popup closing a little late would be noticed here.
    frame();
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone);
    tap(4, 4);
    EXPECT_EQ(box->m_Result, 0);
    untilGone();

    // The multi-offer popup: a touch on a shown panel stays, one beside every panel closes.
    show(new cMultiPushNotifUpsellMsgBoxInstance(
        Qo::EmbeddedArray<Qo::String, 4>{Qo::String("o30"), Qo::String("o33"), Qo::String(), Qo::String()}));
    draw();
    // Two offers in landscape take the places 2 and 4. Place 3 lies between them at x = 160, the
    // middle of the 320 wide frame, and is empty.
    tap(120, 120); // panel place 2 (of 0..6) in the row
    frame();
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone);
    tap(160, 120); // place 3: no offer there
    EXPECT_EQ(box->m_Result, 0);
    untilGone();
}

TEST_F(SalePopups, MultiOfferPanelsFollowTheCountAndTheOrientation) {
    struct Places {
        int offers;
        std::vector<int> landscape, portrait;
    };
    // Gives the number of offers and the places they take among the seven panels. Only two and
    // three offers are laid out differently when upright.
    for (const Places& p : {Places{1, {3}, {3}}, Places{2, {2, 4}, {1, 5}}, Places{3, {0, 3, 6}, {0, 2, 5}},
                            Places{4, {0, 2, 4, 6}, {0, 2, 4, 6}}})
        for (const bool portrait : {false, true}) {
            const int* places = cMultiPushNotifUpsellScreen::PanelsFor(p.offers, portrait);
            ASSERT_NE(places, nullptr);
            EXPECT_EQ(std::vector<int>(places, places + p.offers), portrait ? p.portrait : p.landscape);
        }
    // Outside 1 to 4 offers there is no layout, so callers have to expect null.
    EXPECT_EQ(cMultiPushNotifUpsellScreen::PanelsFor(0, false), nullptr);
    EXPECT_EQ(cMultiPushNotifUpsellScreen::PanelsFor(5, true), nullptr);

    build();
    // Every panel makes its buy button and then its trailer button: panel i has the ids i and i +
    // 8. All seven panels have them, shown or not.
    const std::vector<int> ids{0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14};
    // An installed table's offer and an id without a record are left out: two offers.
    const Qo::EmbeddedArray<Qo::String, 4> offers{Qo::String("o30"), Qo::String("o31"), Qo::String("none"),
                                                  Qo::String("o33")};
    show(new cMultiPushNotifUpsellMsgBoxInstance(offers));
    EXPECT_EQ(buttonIds(), ids);
    auto* multi = screen<cMultiPushNotifUpsellScreen>("MultiPushNotifUpsellScreen");
    auto shownPlaces = [&] {
        std::vector<std::pair<int, int>> shown; // place, table
        for (int i = 0; i < cMultiPushNotifUpsellScreen::kPanels; ++i) {
            const cMultiPushNotifPanel& panel = multi->m_Panels[i];
            // Hidden panels are checked too: their buttons must be inactive, or a press could
            // reach an offer that is not there.
            EXPECT_EQ(active(panel.m_Buy), panel.m_Shown) << i;
            EXPECT_EQ(active(panel.m_Trailer), panel.m_Shown) << i;
            if (panel.m_Shown)
                shown.emplace_back(i, panel.m_TableID);
        }
        return shown;
    };
    // The two offers left keep their order and move up, so the second panel shows the fourth entry
    // of the array.
    EXPECT_EQ(shownPlaces(), (std::vector<std::pair<int, int>>{{2, Listed}, {4, Grouped}}));
    EXPECT_EQ(textureOf(multi->m_Panels[2].m_Icon), &record("o30", 1)->BackgroundTexture);
    EXPECT_EQ(textureOf(multi->m_Panels[4].m_TrailerIcon), &record("o33", 1)->TrailerTexture);
    turn(1);
    // The same tables in other places, so from here on the button ids belong to different panels
    // than before the turn.
    EXPECT_EQ(shownPlaces(), (std::vector<std::pair<int, int>>{{1, Listed}, {5, Grouped}}));

    // Buy leaves the popup open; the trailer button plays the panel's table.
    {
        PurchasesStarted purchases;
        // Id 1 is the buy button of panel 1, which after the turn shows the Listed table.
        press(multi, 1);
        settle();
        EXPECT_EQ(purchases.tables, std::vector<int>{Listed});
        // 5 + 8 = 13 is the trailer button of panel 5, the Grouped table.
        press(multi, 5 + 8);
        EXPECT_EQ(trailers.trailers.size(), 1u);
        EXPECT_EQ(trailers.trailers.at(0).first, int(Grouped));
        EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone);
    }
    // Once both tables are installed the next refresh closes the popup.
    table(Listed)->installed = true;
    // The popup works out its offers again whenever the tables change. It stays while one offer is
    // left and closes with 0 when none is.
    gTableInfoHolder.changed.Trigger();
    EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone) << "one offer left";
    table(Grouped)->installed = true;
    gTableInfoHolder.changed.Trigger();
    EXPECT_EQ(box->m_Result, 0);
    untilGone();
    // Set back before build() further down, so that the new layer is made in landscape.
    GUI::gGUI.m_Orientation = 0;

    // A screen built again numbers its buttons from 0 and 8 again.
    layer->Destroy();
    GUI::gGUI.RemoveGUILayer(layer);
    build();
    // With one table for sale again the popup has an offer to show. The Grouped table stays
    // installed, which does not change the button ids.
    table(Listed)->installed = false;
    show(new cMultiPushNotifUpsellMsgBoxInstance(offers));
    EXPECT_EQ(buttonIds(), ids);
    cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
    untilGone();
}

TEST_F(SalePopups, TheSpecialOfferShowsItsKeysAndTheThirdOffBadgeAndIgnoresPresses) {
    EXPECT_STREQ(cPushNotifSpecialOfferScreen::BadgeName(), "upsell_image_percent_33.qot");
    build();
    // Landscape has to come first: the upright round leaves the orientation changed, and it is put
    // back only after the loop.
    for (const bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        show(new cPushNotifSpecialOfferMsgBoxInstance(Qo::PureString("up"), 0, Qo::PureString("SALE_HEAD"),
                                                      Qo::PureString("SALE_TEXT")));
        if (portrait)
            turn(1);
        auto* offer = screen<cPushNotifSpecialOfferScreen>("PushNotifSpecialOfferScreen");
        EXPECT_EQ(textOf("Root.Panel.Header"), "Spring sale");
        EXPECT_EQ(textOf("Root.Panel.Text"), "Three tables at a third off");
        EXPECT_EQ(textureOf(offer->m_Icon), &record("up", 1)->BackgroundTexture) << "style 0 is 1";
        EXPECT_TRUE(active(offer->m_Buy));
        {
            PurchasesStarted purchases;
            // The button is active, yet pressing it starts no purchase and leaves the popup open,
            // so the test has to close it itself.
            press(offer, cPushNotifSpecialOfferScreen::BuyId);
            EXPECT_TRUE(purchases.tables.empty());
        }
        EXPECT_EQ(box->m_Result, cGUIMsgBoxInstance::kResultNone);
        cGUIMsgBoxHandler::Get()->CloseMsgBox(box.Get());
        untilGone();
    }
    GUI::gGUI.m_Orientation = 0;
}

TEST_F(SalePopups, ThePackSaleBuysAndClosesButStaysOpenForTheTrailer) {
    build();
    show(new cPackSaleMsgBoxInstance(Listed));
    auto* pack = screen<cPackSaleScreen>("PackSaleScreen");
    EXPECT_TRUE(active(pack->m_Buy));
    // The trailer comes first, because the buy press below closes the popup.
    press(pack, cPackSaleScreen::TrailerId);
    EXPECT_EQ(trailers.trailers,
              (std::vector<std::pair<int, int>>{{Listed, cGUIMsgBoxInstance::kResultNone}}));
    // Made after the trailer press and kept through settle(), so it also covers a purchase that
    // starts in the ticks after the popup has closed.
    PurchasesStarted purchases;
    press(pack, cPackSaleScreen::BuyId);
    EXPECT_EQ(box->m_Result, 0);
    untilGone();
    settle();
    EXPECT_EQ(purchases.tables, std::vector<int>{Listed});
}

// The frame size is fixed when the fixture is built, so the upright goldens need a class of their
// own and cannot just turn the 320 x 240 frame.
class SalePopupsUpright : public SalePopups {
protected:
    // The largest upright frame a GL test may draw.
    SalePopupsUpright() : SalePopups(180, 240) {}
};

TEST_F(SalePopups, LandscapeGoldens) {
    expectGoldens(0);
}

TEST_F(SalePopupsUpright, PortraitGoldensAndTheUprightPanelPlaces) {
    // In this orientation the helper also checks the panel places of two offers, after its four
    // pictures.
    expectGoldens(1);
}

} // namespace
} // namespace salepopupstest
