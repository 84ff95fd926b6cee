// The table page on the screen-layer rig: the menu of the table's state from the first
// activation on, an update appearing while the page is shown, a base table's page about its
// active skin, the scripted page's record, and what leaving the page clears.

#include "KEL_GUI/Screens/TableScreen.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RTISystem/RTILog.h"

#include "demo/DemoTable.h"
#include "demo/DemoTableHost.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Opens table pages on a small screen layer with a generated movie and menus. The table holder and
// the active table and group choice are globals, so they are reset both before and after each
// test.
class TablePage : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        // A skip in the base SetUp does not stop this function by itself, so it has to return
        // here.
        if (IsSkipped())
            return;
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        gGroupSelected = false;
        write("m.cfg",
              "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  Picture = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  Buttons = { Class = cGUIQOGroupNode\n"
              "    Menu01 = { Class = cGUIQOGroupNode }\n Menu02 = { Class = cGUIQOGroupNode } } }\n");
    }
    void TearDown() override {
        // The layer goes first, so its pages are gone before the tables they show are removed.
        dropLayer();
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        gGroupSelected = false;
        ScreenLayerRig::TearDown();
    }

    // The returned pointer is not owned by the caller: the holder keeps the entry, so it is valid
    // until the holder is reset.
    cTableInfoBase* table(int id, const char* shortName = "T") {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        previews.back()->ContextID = id;
        entry->preview = previews.back().get();
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.contextId = id;
        entry->record.shortName = Qo::String(Qo::PureString(shortName));
        gTableInfoHolder.entries.add(entry);
        return entry.get();
    }
    // An update of the table becomes available.
    void update(int id) {
        // The lookup result is used unchecked, so the table must have been added before.
        gTableInfoHolder.FindTableInfoPtrByContextID(id)->preview->UpdatetoVersion = 5;
        gTableInfoHolder.changed.Trigger();
    }

    // Menu 0 has one option, menu 1 two.
    void create(const char* handlerClass) {
        const std::string option = "{ Class = cGUIMenuButton\n Command = 4 }";
        // Main is where the tests start and where going back ends, and SkinSelectorScreen is the
        // target of the skin button. Both orientations of the table page use the one movie.
        createPlain(screenGroup("Main") + screenGroup("SkinSelectorScreen") +
                    " TableScreen = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = " + handlerClass +
                    "\n   MenuSet = { Class = cGUIMenuSet\n DummyNum = 9\n Menu = [ "
                    "{ Class = cGUIMenuList\n Options = [ " +
                    option + " ] } { Class = cGUIMenuList\n Options = [ " + option + option +
                    " ] } ] } } }\n");
        start("Main");
    }
    void open() {
        forward("TableScreen");
        frames(30);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(current(), "TableScreen");
    }
    void settle() {
        // The limit of 60 frames ends the wait for a switch that never completes, and the caller's
        // next check then fails.
        for (int i = 0; i < 60 && page()->m_MenuSwitchPending; ++i)
            frames(1);
    }
    cTableScreen* page() { return handler<cTableScreen>("TableScreen"); }
    int menu() { return page()->m_MenuSet->GetCurrentMenu(); }

    // The entries point at these previews. Holding them by unique_ptr keeps their addresses fixed
    // while the vector grows.
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
};

TEST_F(TablePage, TheFirstActivationShowsTheMenuOfTheTablesState) {
    table(5);
    table(6)->preview->UpdatetoVersion = 2;
    create("cTableScreen");
    // The table with an update comes first, so the second opening finds menu 1 still set from
    // before and must show menu 0 at once.
    for (int id : {6, 5}) {
        gActiveTableID = id;
        open();
        EXPECT_FALSE(page()->m_MenuSwitchPending) << id;
        // Table 6 has an update version of 2 and reports state 1; table 5 has none and reports 0.
        EXPECT_EQ(page()->GetTableState(), id == 6 ? 1 : 0);
        EXPECT_EQ(menu(), id == 6 ? 1 : 0) << "shown at once, not deferred";
        layer->NavBack(1, 0, 0);
        frames(30);
    }
}

// The page shows the picture the table's package carries; a table without one leaves the
// plane's own picture.
TEST_F(TablePage, ThePageShowsTheTablesPictureFromItsPackage) {
    DemoTable demo;
    demo.loadingPicture = true;
    DemoTableHost withPicture(demo, DemoTableHost::Gpu::None);
    ASSERT_TRUE(withPicture.scan()) << withPicture.error();
    gTableInfoHolder.AddDataSource(*withPicture.info());
    // A second table whose root path leads to no package, so it has no picture to show.
    table(77)->record.rootPath = Qo::String(Qo::PureString("nowhere/"));
    create("cTableScreen");
    // Returns the texture that replaces the plane's own picture, or null when the plane shows its
    // own.
    const auto picture = [&]() -> const cGUIQOTexture* {
        auto* plane = dynamic_cast<cGUIQOPlaneNode*>(
            page()->m_Screen->m_Movie->GetNode(Qo::PureString("Root.Picture")));
        return plane != nullptr ? plane->m_CustomTexture : nullptr;
    };
    gActiveTableID = withPicture.info()->contextId;
    open();
    ASSERT_NE(picture(), nullptr);
    EXPECT_NE(picture()->GetTexture(), nullptr);
    // The page is left and opened again, so the second activation must also remove the picture set
    // for the first table.
    layer->NavBack(1, 0, 0);
    frames(30);
    gActiveTableID = 77;
    open();
    EXPECT_EQ(picture(), nullptr) << "no picture in its package: the plane's own";
}

TEST_F(TablePage, AnUpdateWhileShownSwitchesToMenuOneAfterTheOutAnimations) {
    table(5);
    gActiveTableID = 5;
    create("cTableScreen");
    open();
    ASSERT_EQ(menu(), 0);
    // A list change that alters nothing about table 5 must not start a menu switch.
    gTableInfoHolder.changed.Trigger();
    EXPECT_FALSE(page()->m_MenuSwitchPending) << "the same state";
    update(5);
    EXPECT_EQ(page()->GetTableState(), 1);
    EXPECT_TRUE(page()->m_MenuSwitchPending);
    // The state changes at once, but the old menu stays until its components have finished, which
    // is why the pending flag is checked separately.
    EXPECT_EQ(menu(), 0) << "not before the components are idle";
    settle();
    EXPECT_EQ(menu(), 1);
}

TEST_F(TablePage, ABaseTableWithAnActiveSkinMakesThePageAboutTheSkin) {
    cTableInfoBase* base = table(30, "BASE");
    base->record.baseTable = true;
    cTableInfoBase* skin = table(31, "SKIN");
    skin->baseEntry = base;
    base->skins.add(skin);
    // The page is opened with the base's ID 30, yet its table ID becomes that of the active skin,
    // 31.
    base->activeSkin = 31;
    addText("BASE_SELECT_SKIN=Pick a look");
    host->texts.sort();
    gActiveTableID = 30;
    create("cTableScreen");
    open();
    EXPECT_EQ(page()->GetTableId(), 31);
    EXPECT_TRUE(page()->IsSkinnedTable(Qo::PureString("")));
    // The key is put together from the base's short name, BASE, and not from the skin's, although
    // the page is about the skin.
    EXPECT_EQ(RecordingScreenServices::text(page()->GetCaptionKey()), "BASE_SELECT_SKIN");
    EXPECT_EQ(Utf8(page()->GetSkinSelectorCaption(Qo::PureString(""))), "Pick a look");
    EXPECT_EQ(menu(), 0);
    page()->NavToSkinSelection(0);
    frames(30);
    EXPECT_EQ(current(), "SkinSelectorScreen");
}

TEST_F(TablePage, TheScriptedPageReactivatesMenuZeroOnlyWhenItsRecordChanges) {
    table(5);
    gActiveTableID = 5;
    create("cScriptedTableScreen");
    open();
    // The same handler is read through both types: the scripted functions here, the menu and the
    // pending flag through page().
    auto* scripted = handler<cScriptedTableScreen>("TableScreen");
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(menu(), 0);
    EXPECT_TRUE(scripted->IsStartable());
    EXPECT_FALSE(scripted->IsUpdateAvailable());
    EXPECT_EQ(scripted->GetRecord().type, cTableInfoBase::kInstalled);
    EXPECT_FALSE(scripted->IsSkillzAvailable());
    EXPECT_TRUE(scripted->IsDeleteTableEnabled());

    // Nothing in the table has changed, so the new record equals the old one and menu 0 is left
    // alone.
    gTableInfoHolder.changed.Trigger();
    EXPECT_FALSE(page()->m_MenuSwitchPending) << "an equal record";
    update(5);
    EXPECT_TRUE(page()->m_MenuSwitchPending);
    EXPECT_TRUE(scripted->IsUpdateAvailable());
    settle();
    // Where the plain page would now show menu 1, the scripted page comes back to menu 0, so the
    // pending flag above is the only sign of the switch.
    EXPECT_EQ(menu(), 0);
}

TEST_F(TablePage, LeavingClearsTheGroupChoiceAndAPageWithoutATableGoesBack) {
    table(5);
    gActiveTableID = 5;
    create("cTableScreen");
    open();
    // Set by hand to stand for a group choice that leaving the page has to clear.
    gGroupSelected = true;
    layer->NavBack(1, 0, 0);
    frames(30);
    EXPECT_EQ(current(), "Main");
    EXPECT_FALSE(gGroupSelected);

    // No table 77 was added, so the page opens without one and reports state -1.
    gActiveTableID = 77;
    forward("TableScreen");
    // Two frames are enough to activate the page but not to leave it. The open() helper would run
    // 30 and expect the page to be still there.
    frames(2);
    EXPECT_EQ(page()->GetTableState(), -1);
    frames(60);
    EXPECT_EQ(current(), "Main") << "no table: back once the components are idle";
}

// A script as a quoted configuration text.
std::string Quoted(const std::string& script) {
    std::string quoted = "\"";
    for (char c : script) {
        // Quotes and backslashes inside the script are escaped, so IsSkinnedTable("") is written
        // as IsSkinnedTable(\"\") and does not end the configuration text early.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

TEST_F(TablePage, ScriptsReachThePagesFunctionsButTheCaptionTextFailsLogged) {
    // A base table without any skins already counts as skinned, so the first option's condition
    // gives false and the second one's true.
    cTableInfoBase* base = table(30, "BASE");
    base->record.baseTable = true;
    gActiveTableID = 30;
    const std::string hidden =
        "{ Class = cScriptedGUIMenuButton\n Target = cTableScreen\n Caption = A\n IsActive = " +
        Quoted("return !Interface.IsSkinnedTable(\"\")") + " }";
    // The refresh script calls the caption function only to provoke the failure; it does nothing
    // with the result.
    const std::string shown =
        "{ Class = cScriptedGUIMenuButton\n Target = cTableScreen\n Caption = B\n IsActive = " +
        Quoted("return Interface.IsSkinnedTable(\"\")") +
        "\n OnRefresh = " + Quoted("Interface.GetSkinSelectorCaption(\"\")") + " }";
    createPlain(screenGroup("Main") +
                " TableScreen = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = "
                "cTableScreen\n   MenuSet = { Class = cGUIMenuSet\n DummyNum = 9\n Menu = [ "
                "{ Class = cGUIMenuList\n Options = [ " +
                hidden + shown + " ] } ] } } }\n");
    start("Main");
    // The log is collected from before the page opens, because that is when the option scripts
    // run.
    LogLines lines(log_squirrel);
    open();
    EXPECT_EQ(page()->m_MenuSet->m_Menus[0]->m_Options[0]->m_ComponentId, -1) << "a skinned table";
    // The inactive option gets no component and keeps -1, so the second option takes the first
    // place, 0.
    EXPECT_EQ(page()->m_MenuSet->m_Menus[0]->m_Options[1]->m_ComponentId, 0);
    // This has to be an assertion that stops the test, since the next line reads the first
    // element.
    ASSERT_EQ(lines.lines.size(), 1u) << "a script cannot take a UCS-2 text";
    EXPECT_NE(lines.lines[0].find("native function failed"), std::string::npos) << lines.lines[0];
}

} // namespace
