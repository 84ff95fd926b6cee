// Menu sets built from configuration text: placement on position dummies (alignment, overflow,
// orientation, inactive options, missing components, names, delays), default focus, going back,
// event routing, refresh, target resolution of the handlers, ownership, and no allocation while
// a menu is activated.

#include "kelgui/support/MenuSetRig.h"

#include "GUI/RTISystem/RTILog.h"
#include "KEL_GUI/KELGUILog.h"
#include "support/CountingNew.h"
#include "support/LogLines.h"

// The configuration texts below name their classes by these strings, so a string that differs from
// its use in a text would leave that entry unresolved. The log and its switch are static: options
// of different menus and sets write into one shared list, in the order they are called.
QO_RTI_DEFINE(cTestMenuComponent, "cTestMenuComponent");
QO_RTI_DEFINE(cTestOtherMenuComponent, "cTestOtherMenuComponent");
QO_RTI_MENU_DEFINE(cTestMenuOption, tGUIMenuOptionClassRTI, "cTestMenuOption");
QO_RTI_DEFINE(cTestMenuTarget, "cTestMenuTarget");
QO_RTI_DEFINE(cTestMenuInterface, "cTestMenuInterface");
bool cTestMenuOption::s_Recording = true;
std::vector<std::string> cTestMenuOption::s_Log;

namespace {

using namespace qotest;

// An option group of the test class.
std::string option(const std::string& name, int size = 2, const std::string& extra = "") {
    // The extra text goes in last, on a line of its own, so a test can add further keys such as
    // "Active = 0" or a whole EventHandlers list to the option.
    return "{ Class = cTestMenuOption\n Name = " + name + "\n Size = " + std::to_string(size) + "\n" + extra +
           " }";
}
// The extra text lands beside Options, at the level of the menu itself, which is where
// OverflowAllowed and DefaultSelected belong.
std::string menuList(const std::vector<std::string>& options, const std::string& extra = "") {
    std::string text = "{ Class = cGUIMenuList\n" + extra + "\n Options = [ ";
    for (const std::string& o : options)
        text += o + "\n";
    return text + "] }";
}

class MenuSet : public MenuSetRig {};

TEST_F(MenuSet, PlacementFollowsAlignmentOverflowAndOrientation) {
    // An entry of placed reads "component:dummy", so "1:D03" means that component 1 of the pool
    // was put on dummy D03.
    struct Case {
        const char* what;
        std::string header;
        std::vector<std::string> options;
        std::string menuExtra;
        int orientation;
        std::vector<std::string> placed;
    };
    // The expected starts fit FirstDummy + (DummyNum + 1 - total size) / 2, with the division
    // truncated towards zero. Two options of size 2 give 1 + (6 - 4) / 2 = 2; three of size 3 give
    // 1 + (6 - 9) / 2 = 0, where rounding down would give -1. In portrait DummyNumP takes the
    // place of DummyNum: 1 + (2 - 2) / 2 = 1.
    const std::string centred = "FirstDummy = 1\n DummyNum = 5\n DummyNumP = 1\n AlignCenter = 1\n";
    const Case cases[] = {
        {"three of size 2 fill six positions",
         centred,
         {option("a"), option("b"), option("c")},
         "",
         0,
         {"0:D01", "1:D03", "2:D05"}},
        {"two of size 2 start one later", centred, {option("a"), option("b")}, "", 0, {"0:D02", "1:D04"}},
        {"an excess of 3 moves the start back by 1 (truncated)",
         centred,
         {option("a", 3), option("b", 3), option("c", 3)},
         "",
         0,
         {"0:D00", "1:D03", "2:D06"}},
        {"overflow keeps the leading options that fit",
         centred,
         {option("a"), option("b"), option("c"), option("d")},
         "OverflowAllowed = 1",
         0,
         {"0:D01", "1:D03", "2:D05"}},
        {"orientation 2 is landscape too", centred, {option("a")}, "", 2, {"0:D03"}},
        {"orientation 1 uses the portrait count", centred, {option("a")}, "", 1, {"0:D01"}},
        {"orientation 3 uses the portrait count", centred, {option("a")}, "", 3, {"0:D01"}},
        {"without centring the start is the first dummy",
         "FirstDummy = 4\n DummyNum = 5\n",
         {option("a", 1), option("b", 1)},
         "",
         0,
         {"0:D04", "1:D05"}},
        {"an inactive option takes no place",
         centred,
         {option("a"), option("x", 2, "Active = 0"), option("b")},
         "",
         0,
         {"0:D02", "1:D04"}},
    };
    // Each case gets its own menu set, so placed starts empty, while the component pool is created
    // once and shared by the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMenuSet fresh;
        cConfigSerializer s;
        Qo::Config cfg;
        // A text that does not parse ends the whole test here, because the placements of a set
        // that was never filled would say nothing about the rules.
        ASSERT_TRUE(loadText(cfg, "Set = { Class = cGUIMenuSet\n DummyNameFormat = D%n\n" + c.header +
                                      " Menu = [ " + menuList(c.options, c.menuExtra) + " ] }\n"));
        s.SerializeRoot(cfg, cObjectPtr(&fresh, &cGUIMenuSet::s_ClassRTI));
        // The serializer was given the address of a local object. Its lists are emptied once
        // loading is done, so it holds no entries when it is destroyed, which happens before fresh
        // is destroyed because it was declared later.
        s.m_Objects.removeAll();
        s.m_CreatedObjects.removeAll();
        if (components.count == 0)
            pool(6);
        fresh.SetInterface(&menu);
        fresh.ActivateMenu(0, c.orientation, components);
        EXPECT_EQ(fresh.placed, c.placed);
    }
}

// Without centring the first position is FirstDummy, and each option moves the next one on by its
// size: 3, then 3 + 9 = 12, 12 + 2 = 14 and 14 + 2 = 16. The position is written with two digits,
// hence Pos03.
TEST_F(MenuSet, NamesDelaysAndComponentsOfTheRightClass) {
    build("FirstDummy = 3\n DummyNum = 9\n DummyNameFormat = Pos%n\n"
          "Menu = [ " +
          menuList({option("a", 9), option("other", 2, "Component = cTestOtherMenuComponent"), option("b", 2),
                    option("c", 2, "Delay = 0.3"), option("d", 2, "Component = cTestOtherMenuComponent")}) +
          " ]");
    // Three components of the ordinary class come first, as 0 to 2, and the single one of the
    // other class is component 3.
    pool(3, 1);
    activate(0);
    // "other" finds the only other-class component; "d" finds none and keeps the position
    EXPECT_EQ(set.placed, (std::vector<std::string>{"0:Pos03", "3:Pos12", "1:Pos14", "2:Pos16"}));
    // An entry reads "name@component delay". Without a Delay key the delay grows by 0.05 per
    // option, so c, the fourth, would get 0.15; its own 0.3 replaces that value and is not added
    // to it.
    EXPECT_EQ(cTestMenuOption::s_Log,
              (std::vector<std::string>{"a@0 0.000000", "other@3 0.050000", "b@1 0.100000", "c@2 0.300000"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(components[i]->IsFlagSet(GUI::ComponentFlag_Active)) << i;
    // a component of a derived class carries options of its base class too
    EXPECT_TRUE(set.m_Menus[0]->m_Options[0]->CheckComponent(components[3]));
    EXPECT_FALSE(set.m_Menus[0]->m_Options[1]->CheckComponent(components[0]));
    // An option that found no component keeps the id -1, which is how it can be told from a placed
    // one.
    EXPECT_EQ(set.m_Menus[0]->m_Options[4]->m_ComponentId, -1);
}

TEST_F(MenuSet, DefaultFocusCountsActiveOptionsAndFallsBackToThePool) {
    // The three menus cover the three outcomes of DefaultSelected: it picks a placed option, it
    // picks an option without a component, and it lies beyond both the options and the pool.
    build("DummyNum = 9\n DummyNameFormat = D%n\n Menu = [ " +
          menuList({option("x", 2, "Active = 0"), option("a"), option("b")}, "DefaultSelected = 1") +
          menuList({option("a"), option("d", 2, "Component = cTestOtherMenuComponent")},
                   "DefaultSelected = 1") +
          menuList({option("a")}, "DefaultSelected = 7") + " ]");
    pool(3);
    activate(0);
    EXPECT_EQ(menu.m_Focused, components[1]) << "the second active option, b, is on component 1";
    activate(1);
    EXPECT_EQ(menu.m_Focused, components[1]) << "d is not placed: component 1 of the pool";
    // The earlier activations left component 1 focused. Without this reset the next check would
    // see that old value instead of what menu 2 does.
    menu.m_Focused = nullptr;
    activate(2);
    EXPECT_EQ(menu.m_Focused, nullptr) << "past the pool: no default focus";
}

// With a single menu, -1 and 1 are the nearest indices on either side of the valid range. Both
// lead to NavBack, and the current menu index stays at 0.
TEST_F(MenuSet, AnIndexOutsideTheMenusGoesBack) {
    build("DummyNum = 5\n Menu = [ " + menuList({option("a")}) + " ]");
    pool(2);
    activate(0);
    ASSERT_TRUE(components[0]->IsFlagSet(GUI::ComponentFlag_Active));
    activate(-1);
    activate(1);
    EXPECT_EQ(menu.m_Calls, (std::vector<std::string>{"NavBack 0", "NavBack 0"}));
    EXPECT_FALSE(components[0]->IsFlagSet(GUI::ComponentFlag_Active)) << "the pool is deactivated first";
    EXPECT_EQ(set.GetCurrentMenu(), 0);
}

TEST_F(MenuSet, EventsAndRefreshReachOnlyOptionsPlacedByTheCurrentMenu) {
    const std::string handler = "EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler\n Event = 1\n"
                                " Target = cTestMenuInterface\n Function = Record } ]";
    // The inactive x carries the same handler as its neighbours. It takes no component, so b, the
    // third option, sits on component 1.
    build("DummyNum = 9\n Menu = [ " +
          menuList(
              {option("a", 2, handler), option("x", 2, "Active = 0\n" + handler), option("b", 2, handler)}) +
          menuList({option("c", 2, handler)}) + " ]");
    pool(2);
    // These two calls come before the first activation on purpose: the set has its menus by then,
    // but none of them is current.
    set.OnEvent(0, 1);
    set.Refresh();
    EXPECT_TRUE(menu.m_Calls.empty()) << "no current menu yet";
    activate(0);
    // Activation writes to the same log, so it is emptied here to leave just the refresh entries
    // for the check below.
    cTestMenuOption::s_Log.clear();
    set.OnEvent(1, 1);
    // Event 0 has no handler on b, and component 5 does not exist in a pool of two, so neither
    // this call nor the next adds a record.
    set.OnEvent(1, 0);
    set.OnEvent(5, 1);
    set.Refresh();
    // The number passed on is the component's, not the option's index: b is option 2 but records
    // 1.
    EXPECT_EQ(menu.m_Calls, std::vector<std::string>{"Record 1"});
    EXPECT_EQ(cTestMenuOption::s_Log, (std::vector<std::string>{"refresh a", "refresh b"}));
    activate(1);
    menu.m_Calls.clear();
    // Component 1 carried b in menu 0, while menu 1 places just c, on component 0. The option b
    // still exists, yet it must stay silent now.
    set.OnEvent(1, 1);
    set.OnEvent(0, 1);
    EXPECT_EQ(menu.m_Calls, std::vector<std::string>{"Record 0"}) << "menu 0's options no longer answer";
}

TEST_F(MenuSet, HandlersCallIntFloatAndObjectFunctionsOfTheirTargets) {
    auto handler = [](const std::string& cls, const std::string& target, const std::string& function,
                      const std::string& extra = "") {
        return "{ Class = " + cls + "\n Event = 0\n Target = " + target + "\n Function = " + function + "\n" +
               extra + " }";
    };
    // All seven handlers sit on the same option and event, so one OnEvent runs through the whole
    // list, and a handler that cannot resolve its call must not stop the ones after it. The last
    // entry is written by hand because the helper above always adds a Target line.
    const std::string handlers =
        "EventHandlers = [ " + handler("cSimpleFunctionMenuEventHandler", "cTestMenuInterface", "Record") +
        handler("cSimpleFunctionMenuEventHandler", "cTestMenuTarget", "Took") +
        handler("cParamOwnerMenuEventHandler", "cTestMenuInterface", "RecordObject",
                "Param = { Class = cTestMenuTarget\n Value = 12 }") +
        handler("cSimpleFunctionMenuEventHandler", "cTestMenuInterface", "Missing") +
        handler("cSimpleFunctionMenuEventHandler", "cGUIMenuList", "Record") +
        handler("cSimpleFunctionMenuEventHandler", "cTestMenuInterface", "RecordFloat") +
        "{ Class = cSimpleFunctionMenuEventHandler\n Event = 0\n Function = Record } ]";
    // The plain option a takes component 0, which puts b on component 1. The recorded 1 therefore
    // cannot be mistaken for the event number, which is 0.
    build("DummyNum = 9\n Menu = [ " + menuList({option("a"), option("b", 2, handlers)}) + " ]");
    pool(2);
    activate(0);
    set.OnEvent(1, 0);
    // the target is the interface, or its interface-table view; a missing function, a class the
    // interface does not offer, another signature and no target call nothing
    EXPECT_EQ(menu.m_Calls, (std::vector<std::string>{"Record 1", "RecordObject 12"}));
    EXPECT_EQ(menu.m_Target.m_Calls, std::vector<std::string>{"target 1"});

    cGUIMenuOption* b = set.m_Menus[0]->m_Options[1];
    // Index 2 is the third entry of the list above, so this lookup depends on the order in which
    // the handlers are written there.
    auto* param = dynamic_cast<cParamOwnerMenuEventHandler*>(b->m_EventHandlers[2]);
    ASSERT_NE(param, nullptr);
    EXPECT_TRUE(param->m_Param.IsInstanceOf(&cTestMenuTarget::s_ClassRTI));
}

TEST_F(MenuSet, OptionEntriesThatAreNoKeysGoToTheOptionAndLongTextsAreRefused) {
    LogLines lines(log_rti);
    // The name format has 35 characters and the caption 65. Both are refused whole rather than cut
    // short, so the fields stay empty.
    build("DummyNum = 9\n DummyNameFormat = D_123456789012345678901234567890_%n\n Menu = [ " +
          menuList({option(
              "a", 2, "Extra = 1\n Caption = " + std::string(65, 'c') + "\n Component = cNoSuchClass")}) +
          " ]");
    EXPECT_EQ(cTestMenuOption::s_Log, std::vector<std::string>{"custom Extra"});
    cGUIMenuOption* a = set.m_Menus[0]->m_Options[0];
    EXPECT_EQ(a->m_Caption.getLength(), 0);
    // The unknown class name leaves the option with its default component class instead of none.
    EXPECT_EQ(a->m_Component, &cTestMenuComponent::s_ClassRTI);
    EXPECT_EQ(set.m_DummyNameFormat.getLength(), 0);
    // Three refused entries, three lines: the name format, the caption and the component class.
    EXPECT_EQ(lines.lines.size(), 3u);
}

TEST_F(MenuSet, ActivatingAMenuOf32OptionsAllocatesNothing) {
    std::vector<std::string> options;
    for (int i = 0; i < 40; ++i)
        options.push_back(option("o", 1));
    build("DummyNum = 40\n DummyNameFormat = Dummy%n\n Menu = [ " + menuList(options) + " ]");
    pool(40);
    // Recording builds strings, which would be counted as allocations of the activation itself.
    cTestMenuOption::s_Recording = false;
    // A first activation runs before the counter exists, so work that is done just once does not
    // count. The two counted ones repeat it in landscape and then in portrait.
    activate(0);
    AllocationCounter counter;
    activate(0);
    activate(0, 1);
    EXPECT_EQ(counter.allocations(), 0);
    // The switch is static and would otherwise stay off for tests that run later in the same
    // process.
    cTestMenuOption::s_Recording = true;
    int placed = 0;
    for (GUI::cGUIComponent* c : components)
        placed += c->IsFlagSet(GUI::ComponentFlag_Active) ? 1 : 0;
    EXPECT_EQ(placed, 32) << "over 32 active options: the first 32";
}

} // namespace
