// Screen events: each class reaches the handlers of its own record with its fields, children
// are instances of their parents, the table lookups, the orientation hook and the main menu's
// root-screen events.

#include "KEL_GUI/Events/ScreenEvents.h"
#include "kelgui/support/ScreenEventRecord.h"

#include "App/Applet.h"
#include "App/GameObject.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "GUI/GUI.h"
#include "GUI/GUIHooks.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "gui/support/InputFixtures.h"
#include "gui/support/RTITestClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Table facts the test decides.
class TablesDouble : public cScreenEventTables {
public:
    // UTF-16 units that both lookups hand out. The length is passed explicitly, so no terminating
    // zero is needed.
    std::vector<unsigned short> name;
    int uid = -1;
    bool running = false;
    // Knows context id 7 alone. For another id it returns false and leaves the outputs untouched,
    // so the caller must look at the result before using them.
    bool TableByContextID(int contextId, int& outUid, Qo::Ucs2& outName) override {
        if (contextId != 7)
            return false;
        outUid = uid;
        outName = Qo::PureUcs2(name.data(), int(name.size()));
        return true;
    }
    // Reports nothing until a test sets running. Its context id 8 differs from the 7 known above,
    // so looking that id up fails and the flow id 55 is what remains.
    bool RunningTable(int& contextId, int& flowTableId, Qo::Ucs2& outName) override {
        if (!running)
            return false;
        contextId = 8; // no table-list entry: the flow object's id stands
        flowTableId = 55;
        outName = Qo::PureUcs2(name.data(), int(name.size()));
        return true;
    }
};

// Triggers the events one after another and compares the complete record. The two enter-screen
// children yield one line each, so a child that also reached its parent's handlers would show up
// as an extra line.
TEST(ScreenEvents, EachEventReachesTheHandlersOfItsOwnClassWithItsFields) {
    qotest::initializeRTIOnce();
    // Has to exist before the first trigger, since it collects the lines as the events arrive.
    qotest::ScreenEventRecord record;
    const int savedTable = gActiveTableID;
    // No table facts are installed in this test, so this id resolves to nothing: the lines below
    // show uid -1 and an empty name.
    gActiveTableID = -5;
    {
        cVudavivOnEnterScreenEvent e(Qo::PureString("MainMenu"));
        e.Trigger();
    }
    {
        cVudavivOnEnterScreenWithTableNameEvent e(Qo::PureString("TableScreen"));
        e.Trigger();
    }
    {
        cVudavivOnEnterScreenWithParamEvent e(Qo::PureString("Book"), Qo::PureString("page3"));
        e.Trigger();
    }
    {
        cVudavivPopupScreenActivatedEvent e(Qo::PureString("RateUs"));
        e.Trigger();
    }
    {
        cVudavivPopupScreenActivatedWithParamsEvent e(Qo::PureString("Promo"), Qo::PureString("a=1"));
        e.Trigger();
    }
    // A temporary lives until the end of its full expression, so the event still exists while its
    // handlers run.
    cKELMainMenuRootScreenOpened().Trigger();
    cKELMainMenuRootScreenClosed().Trigger();
    cScreenOrientationChangedEvent(3).Trigger();
    cOpenDashboardMenuEvent().Trigger();
    cVudavivStartOPMenuEvent().Trigger();
    // The id is a global shared with other tests and goes back before the comparison.
    gActiveTableID = savedTable;
    EXPECT_EQ(record.lines,
              (std::vector<std::string>{"cVudavivOnEnterScreenEvent MainMenu",
                                        "cVudavivOnEnterScreenWithTableNameEvent TableScreen uid -1 table ''",
                                        "cVudavivOnEnterScreenWithParamEvent Book page3",
                                        "cVudavivPopupScreenActivatedEvent RateUs",
                                        "cVudavivPopupScreenActivatedWithParamsEvent Promo a=1",
                                        "cKELMainMenuRootScreenOpened", "cKELMainMenuRootScreenClosed",
                                        "cScreenOrientationChangedEvent 3", "cOpenDashboardMenuEvent",
                                        "cVudavivStartOPMenuEvent uid -1 table ''"}));
}

TEST(ScreenEvents, AChildIsAnInstanceOfItsParentAndReadsTheScreenName) {
    qotest::initializeRTIOnce();
    cClassRTIBase* child = &cVudavivOnEnterScreenWithParamEvent::s_ClassRTI;
    EXPECT_TRUE(child->IsInstanceOf(&cVudavivOnEnterScreenEvent::s_ClassRTI));
    EXPECT_TRUE(cVudavivOnEnterScreenWithTableNameEvent::s_ClassRTI.IsInstanceOf(
        &cVudavivOnEnterScreenEvent::s_ClassRTI));
    // The relation runs one way: a parent is no instance of its child.
    EXPECT_FALSE(cVudavivOnEnterScreenEvent::s_ClassRTI.IsInstanceOf(child));
    cVudavivOnEnterScreenWithParamEvent event(Qo::PureString("Book"), Qo::PureString("p"));
    // ScreenName is declared by the parent, yet it is found through the child's record, next to
    // the child's own Param.
    cRTIProperty* name = child->GetProperty(Qo::PureString("ScreenName"));
    ASSERT_NE(name, nullptr);
    // The cast is unchecked: it relies on ScreenName being a string property. The object pointer
    // below pairs the event's address with the class record that describes it.
    auto* typed = static_cast<tRTIPropertyBase<Qo::String>*>(name);
    EXPECT_EQ(qotest::ScreenEventText(typed->GetProperty(cObjectPtr(&event, child))), "Book");
    EXPECT_NE(child->GetProperty(Qo::PureString("Param")), nullptr);
    // Created by class name through the registry.
    cClassRTIBase* byName = cClassRTIRegistry::GetInstance()->GetClass(
        Qo::PureString("cVudavivPopupScreenActivatedWithParamsEvent"));
    // A fatal check, because the following lines create an object through this pointer.
    ASSERT_EQ(byName, &cVudavivPopupScreenActivatedWithParamsEvent::s_ClassRTI);
    cObjectPtr made = byName->CreateObject();
    EXPECT_FALSE(made.IsNull());
    // The object is handed back to the same class record that created it.
    byName->DestroyObject(made);
}

TEST(ScreenEvents, TableNamesAndIdsComeFromTheTablesAndAnOverlongNameKeepsNoBytes) {
    TablesDouble tables;
    // The event code keeps using this local object until the call with nullptr at the end. Only
    // non-fatal expectations lie between, so that call is reached.
    SetScreenEventTables(&tables);
    const int savedTable = gActiveTableID;
    gActiveTableID = 7;
    tables.uid = 1234;
    tables.name = {'D', 'e', 'm', 'o', 0xE9};
    {
        cVudavivOnEnterScreenWithTableNameEvent e(Qo::PureString("TableScreen"));
        EXPECT_EQ(e.GetActiveTableUID(), 1234);
        // Four ASCII letters take one byte each and 0xE9 takes two: 4 + 2 = 6 bytes for the 5
        // units checked next.
        EXPECT_EQ(e.m_TableName.count, 6) << "UTF-8 bytes";
        EXPECT_EQ(e.GetActiveTableName().getLength(), 5);
        EXPECT_EQ(qotest::ScreenEventText(e.GetActiveTableNameUTF8()), "Demo\xC3\xA9");
    }
    tables.name.assign(64, 0x4E2D); // three UTF-8 bytes each: 192 bytes
    {
        cVudavivOnEnterScreenWithTableNameEvent e(Qo::PureString("TableScreen"));
        // The name is dropped whole rather than cut, which could split a three-byte character.
        EXPECT_EQ(e.m_TableName.count, 0) << "does not fit: no bytes";
    }
    tables.name = {'O', 'p'};
    {
        cVudavivStartOPMenuEvent e;
        // This event asks for the running table, not the selected one: id 7 is still selected with
        // uid 1234, yet the result is -1.
        EXPECT_EQ(e.GetTableUID(), -1) << "no table runs";
        EXPECT_EQ(e.m_TableName.count, 0);
        EXPECT_EQ(e.GetActiveTableName().getLength(), 0);
    }
    tables.running = true;
    {
        cVudavivStartOPMenuEvent e;
        // The running table reports context id 8, the lookup of 8 fails, and so 55 is used instead
        // of a uid.
        EXPECT_EQ(e.GetTableUID(), 55) << "no table information: the flow object's id";
        EXPECT_EQ(qotest::ScreenEventText(e.GetActiveTableNameUTF8()), "Op");
    }
    gActiveTableID = savedTable;
    SetScreenEventTables(nullptr);
}

TEST(ScreenEvents, AnOrientationChangeTriggersItsEventOnceBeforeTheLayersChange) {
    qotest::initializeRTIOnce();
    qotest::GUIScope scope(new qotest::RecordingHost, false);
    InstallKELGUIHooks();
    qotest::CallLog log;
    auto* layer = new qotest::RecordingLayer("L", 0, &log);
    layer->ready = true;
    GUI::gGUI.AddGUILayer(layer);
    qotest::ScreenEventRecord record;
    // Writes into the same log as the layer, so the order of the event and the layer's call can be
    // read from one list.
    struct Orientations {
        qotest::CallLog* log;
        PlatformLib::EventHandler<void(cObjectPtr)> handler;
        void On(cObjectPtr) { log->push_back("event"); }
    } orientations{&log, {}};
    orientations.handler.Register(
        cScreenOrientationChangedEvent::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<Orientations, &Orientations::On>(orientations));
    scope.host->orientation = 1;
    // One change but three frames: a second trigger in a later frame would add another entry.
    for (int frame = 0; frame < 3; ++frame)
        GUI::gGUI.Process(0.016f);
    std::vector<std::string> order;
    for (const std::string& line : log)
        if (line == "event" || line.rfind("L ChangeOrientation", 0) == 0)
            order.push_back(line);
    EXPECT_EQ(order, (std::vector<std::string>{"event", "L ChangeOrientation 1"}));
    EXPECT_EQ(record.lines, (std::vector<std::string>{"cScreenOrientationChangedEvent 1"}));
}

TEST(ScreenEvents, TheNavigationHookPlaysTheStepSound) {
    class SoundDouble : public cGUISFXInterface {
    public:
        std::vector<int> plays;
        void PlaySFX(int sound) override { plays.push_back(sound); }
        bool IsSFXPlaying(int) const override { return false; }
        void StartMenuMusic() override {}
        void CheckMenuMusic() override {}
        void StopMenuMusic() override {}
        void LoadMenuMusicIfNotLoaded() override {}
        // The offset tells a looked-up sound from a raw field number: the expected 102 means field
        // 2 was looked up and its result played.
        int GetSound(int field) const override { return 100 + field; }
    } sounds;
    SetGUISFX(&sounds);
    InstallKELGUIHooks();
    GUI::gGUIHooks.navigationSound();
    // Hooks and sound interface are global and the double is local, so both are cleared before the
    // test ends.
    GUI::gGUIHooks.Reset();
    SetGUISFX(nullptr);
    EXPECT_EQ(sounds.plays, std::vector<int>{102});
}

// The catalogue's pop-ups flag, as the game object sets it.
class PopupsCatalogue : public Seams::Catalogue {
public:
    // The values in the order they were set, so both a missing and an extra call would show.
    std::vector<bool> allowed;
    void setPushPopupsAllowed(bool value) override { allowed.push_back(value); }
};

TEST(ScreenEvents, TheMainMenuRootScreenEventsSetAndClearThePushPopupsThroughTheGameObject) {
    // The whole set is copied so that the two replaced seams can go back together afterwards.
    Seams::All saved = Seams::current;
    PopupsCatalogue catalogue;
    Seams::current.catalogue = &catalogue;
    Seams::current.guiFrame = &kelGuiFrame;
    cKELGame game;
    game.Init();
    cKELMainMenuRootScreenOpened().Trigger();
    cKELMainMenuRootScreenClosed().Trigger();
    // An empty delegate cuts the link to the local game object. The opened event that follows
    // therefore adds no third value.
    kelGuiFrame.onMainMenuRootScreen(Qo::Delegate<void(bool)>());
    cKELMainMenuRootScreenOpened().Trigger();
    Seams::current = saved;
    EXPECT_EQ(catalogue.allowed, (std::vector<bool>{true, false}));
}

} // namespace
