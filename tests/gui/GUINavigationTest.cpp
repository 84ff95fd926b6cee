// Pad focus navigation: revealing the focus on touch and TV hosts, walking links past
// inactive nodes, rings and loops, fallbacks, step sounds, held events, the navigation
// delegate and embedded layouts.

#include "GUI/GUI.h"
#include "support/FileSystemSupport.h"
#include "support/NavigationFixtures.h"
#include "support/RecordingHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qotest::PadButton;
using qotest::TestNavNode;
using Log = std::vector<std::string>;

// Gives a test its own host and GUI scope, plus one log shared by the nodes from Column, so an
// expected list checks the order of calls across nodes as well as the calls themselves. The host
// keeps a separate log, where the step sounds appear. Tests keep the host pointer so they can
// change its answers before building a layout.
struct Nav : ::testing::Test {
    qotest::RecordingHost* host = new qotest::RecordingHost;
    std::unique_ptr<qotest::GUIScope> scope;
    Log log;

    void SetUp() override { scope = std::make_unique<qotest::GUIScope>(host, false); }
    // A vertical column of n nodes "n0".."n(n-1)" linked top to bottom.
    std::vector<std::unique_ptr<TestNavNode>> Column(GUI::cGUINavigationLayout& layout, int n) {
        // The layout links nodes by raw pointer, so each node is allocated separately and keeps
        // its address while the vector grows and is returned. The caller must hold the vector for
        // as long as it uses the layout.
        std::vector<std::unique_ptr<TestNavNode>> nodes;
        for (int i = 0; i < n; ++i)
            nodes.push_back(std::make_unique<TestNavNode>("n" + std::to_string(i), &log));
        // The ends stay open: n = 3 links n0 to n1 and n1 to n2, with nothing above n0 or below
        // n2. With n = 1 no link is made at all.
        for (int i = 0; i + 1 < n; ++i)
            layout.SetVLink(nodes[i].get(), nodes[i + 1].get());
        return nodes;
    }
};

TEST_F(Nav, OnATouchHostTheFirstDirectionPressRevealsTheFocusAndMovesIt) {
    GUI::cGUINavigationLayout layout;
    auto n = Column(layout, 2);
    // The default has to be set before OnActivate, which takes the focus from it.
    layout.m_DefaultNode = n[0].get();
    layout.OnActivate();
    EXPECT_FALSE(layout.IsFocusShown());
    EXPECT_EQ(layout.GetFocusedNode(), n[0].get());
    EXPECT_TRUE(log.empty()); // hidden focus tells nobody

    // Not a direction, so it is offered to the focused node but does not reveal the focus. The
    // node leaves it unconsumed, and the false result hands it back to the caller.
    auto code12 = PadButton(GUI::Button_Pad12);
    EXPECT_FALSE(layout.OnButtonEvent(code12));
    EXPECT_FALSE(layout.IsFocusShown());
    EXPECT_EQ(log, (Log{"n0 button 12"}));

    log.clear();
    auto down = PadButton(GUI::Button_Down);
    EXPECT_TRUE(layout.OnButtonEvent(down));
    EXPECT_TRUE(layout.IsFocusShown());
    // The reveal comes first, then n0 is offered the press (code 4 is Button_Down), and only when
    // n0 declines it does the focus move, with the loss reported before the gain.
    EXPECT_EQ(log, (Log{"n0 focused", "n0 button 4", "n0 lost", "n1 focused"}));
    EXPECT_EQ(layout.GetFocusedNode(), n[1].get());
}

TEST_F(Nav, ATVHostShowsTheFocusFromTheStartAndAfterDeactivation) {
    // Set before the layout is built, because the focus is already expected to show straight after
    // construction.
    host->tvDevice = true;
    GUI::cGUINavigationLayout layout;
    EXPECT_TRUE(layout.IsFocusShown());
    auto n = Column(layout, 1);
    layout.m_DefaultNode = n[0].get();
    layout.OnActivate();
    EXPECT_EQ(log, (Log{"n0 focused", "n0 focused"})); // fallback focus, then activation's
    // Disable hides the focus even on a TV host; OnDeactivate then puts back the starting state,
    // which here is shown.
    layout.Disable();
    EXPECT_FALSE(layout.IsFocusShown());
    layout.OnDeactivate();
    EXPECT_TRUE(layout.IsFocusShown());
}

// The start-up configuration's "FocusShownFromStart" shows the focus from the start as a TV
// host does, while the host stays a non-TV one (its other TV behaviour is untouched); a "0" or
// no entry leaves the focus hidden until the first press.
TEST(NavStartUp, TheStartUpSettingShowsTheFocusFromTheStartWithoutATVHost) {
    qotest::sizeDefaultFileSystem();
    const struct {
        const char* line;
        bool shown;
    } cases[] = {{"FocusShownFromStart = 1\n", true}, {"FocusShownFromStart = 0\n", false}, {"", false}};
    // Each case has its own directory, host and scope, so a setting read in one case cannot carry
    // over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        qotest::TempDir dir;
        qotest::writeTreeFile(dir, "init.cfg", c.line);
        auto* host = new qotest::RecordingHost;
        // The file name must be in place before the scope is created, since the setting is checked
        // right after that.
        host->initCfgName = dir.file("init.cfg");
        qotest::GUIScope scope(host, true);
        EXPECT_EQ(GUI::gGUI.m_FocusShownFromStart, c.shown);
        EXPECT_FALSE(host->IsRunningOnTVDevice());
        Log log;
        TestNavNode a("a", &log), b("b", &log);
        GUI::cGUINavigationLayout layout;
        layout.SetVLink(&a, &b);
        layout.m_DefaultNode = &a;
        layout.OnActivate();
        EXPECT_EQ(layout.IsFocusShown(), c.shown);
        EXPECT_EQ(a.IsFocused(), c.shown) << "the default element is drawn focused at once";
        // the first arrow moves the focus either way
        auto down = PadButton(GUI::Button_Down);
        EXPECT_TRUE(layout.OnButtonEvent(down));
        EXPECT_EQ(layout.GetFocusedNode(), &b);
        EXPECT_TRUE(b.IsFocused());
        layout.OnDeactivate();
        // Deactivation returns to the configured start: in the last two cases the arrow press had
        // revealed the focus, and it is hidden again here.
        EXPECT_EQ(layout.IsFocusShown(), c.shown);
    }
}

TEST_F(Nav, EightInactiveNodesAreSkippedButANinthStopsTheMove) {
    for (int inactive : {8, 9}) {
        log.clear();
        host->log.clear();
        GUI::cGUINavigationLayout layout;
        layout.Enable();
        // Two extra nodes give an active one at each end. With 8 inactive there are 10 nodes and
        // the move goes from n0 to n9; with 9 there are 11, and n10 is out of reach, so the focus
        // stays on n0.
        auto n = Column(layout, inactive + 2);
        for (int i = 1; i <= inactive; ++i)
            n[i]->active = false;
        layout.SetFocused(n[0].get());
        auto down = PadButton(GUI::Button_Down);
        const bool moved = layout.OnButtonEvent(down);
        EXPECT_EQ(moved, inactive == 8) << inactive;
        EXPECT_EQ(layout.GetFocusedNode(), moved ? n.back().get() : n[0].get()) << inactive;
    }
}

TEST_F(Nav, LinksBackToTheFocusedNodeConsumeWithoutAMoveAndChainsRing) {
    GUI::cGUINavigationLayout layout;
    layout.Enable();
    TestNavNode a("a", &log), b("b", &log), c("c", &log);
    // Unlike Column, a chain closes on itself: below c comes a again, and above a comes c.
    layout.SetVChain(&a, &b, &c);
    EXPECT_EQ(c.GetDown(), &a);
    EXPECT_EQ(a.GetUp(), &c);
    EXPECT_EQ(a.m_Layout, &layout);
    layout.SetFocused(&a);
    auto up = PadButton(GUI::Button_Up);
    EXPECT_TRUE(layout.OnButtonEvent(up));
    EXPECT_EQ(layout.GetFocusedNode(), &c);

    // Only c is active among the others: the walk from c comes back to c.
    a.active = false;
    b.active = false;
    // The move to c left lines in both logs; they are cleared so that the checks below see this
    // press alone.
    log.clear();
    host->log.clear();
    auto down = PadButton(GUI::Button_Down);
    EXPECT_TRUE(layout.OnButtonEvent(down));
    EXPECT_EQ(layout.GetFocusedNode(), &c);
    // The walk passes a and b and ends at c. The press is consumed, yet c gets no lost or focused
    // call and the host plays no step sound, since nothing moved.
    EXPECT_EQ(log, (Log{"c button 4"}));
    EXPECT_TRUE(host->log.empty());

    // A missing link is no move, and the event goes back to the caller.
    TestNavNode lone("lone", &log);
    layout.SetFocused(&lone);
    auto right = PadButton(GUI::Button_Right);
    EXPECT_FALSE(layout.OnButtonEvent(right));
}

TEST_F(Nav, AnInactiveDefaultIsNeverFocusedAndWithNothingActiveNothingIs) {
    GUI::cGUINavigationLayout layout;
    layout.Enable();
    auto n = Column(layout, 2);
    n[0]->active = false;
    layout.m_DefaultNode = n[0].get();
    // The default n0 is inactive, so the check settles on n1, the only active node.
    layout.CheckFocusedObject(false);
    EXPECT_EQ(layout.GetFocusedNode(), n[1].get());
    EXPECT_TRUE(n[1]->focused);
    EXPECT_FALSE(n[0]->focused);

    // Deactivating a node does not clear its focus in this test; the next CheckFocusedObject does,
    // and with no candidate left the focused node becomes null.
    n[1]->active = false;
    layout.CheckFocusedObject(false);
    EXPECT_EQ(layout.GetFocusedNode(), nullptr);
    EXPECT_FALSE(n[0]->focused);
    EXPECT_FALSE(n[1]->focused);

    // A stray active node with no links falls back to an active default.
    n[0]->active = true;
    TestNavNode stray("stray", &log);
    stray.active = false;
    layout.SetFocused(&stray);
    EXPECT_EQ(layout.GetFocusedNode(), n[0].get());
}

TEST_F(Nav, StepSoundMinusOnePlaysTheDefaultOtherwiseThatSound) {
    GUI::cGUINavigationLayout layout;
    layout.Enable();
    auto n = Column(layout, 3);
    // The sound belongs to the node being entered: n0 to n1 plays the default because n1 keeps its
    // initial value, and n1 to n2 plays sound 7.
    n[2]->m_StepSound = 7;
    layout.SetFocused(n[0].get());
    auto down = PadButton(GUI::Button_Down);
    layout.OnButtonEvent(down);
    layout.OnButtonEvent(down);
    EXPECT_EQ(host->log, (std::vector<std::string>{"step sound", "sound 7"}));
}

TEST_F(Nav, HeldEventsNeverMoveButRepeatsDoAndTheFocusedNodeMayConsumeFirst) {
    GUI::cGUINavigationLayout layout;
    layout.Enable();
    auto n = Column(layout, 3);
    layout.SetFocused(n[0].get());
    auto held = PadButton(GUI::Button_Down, GUI::ButtonFlag_Held);
    EXPECT_FALSE(layout.OnButtonEvent(held));
    EXPECT_EQ(layout.GetFocusedNode(), n[0].get());
    auto repeat = PadButton(GUI::Button_Down, GUI::ButtonFlag_Repeat);
    EXPECT_TRUE(layout.OnButtonEvent(repeat));
    EXPECT_EQ(layout.GetFocusedNode(), n[1].get());
    // From here n1 takes Down itself, so the next press returns true while the focus stays put. A
    // true result means consumed, not moved.
    n[1]->consumes = {GUI::Button_Down};
    auto down = PadButton(GUI::Button_Down);
    EXPECT_TRUE(layout.OnButtonEvent(down));
    EXPECT_EQ(layout.GetFocusedNode(), n[1].get());
    auto confirm = PadButton(GUI::Button_Confirm);
    EXPECT_FALSE(layout.OnButtonEvent(confirm));
}

// Answers with a fixed target whatever node is focused, and records each direction it is asked
// about.
struct Picker {
    GUI::cGUINavigationNode* target = nullptr;
    std::vector<std::pair<float, float>> asked;
    GUI::cGUINavigationNode* Pick(GUI::cGUINavigationNode*, const Qo::Vector2_float& direction) {
        asked.push_back({direction.x, direction.y});
        return target;
    }
};

TEST_F(Nav, ADelegateReplacesTheLinksAndGetsTheDirectionVectors) {
    GUI::cGUINavigationLayout layout;
    layout.Enable();
    auto n = Column(layout, 2);
    TestNavNode far("far", &log);
    Picker picker;
    picker.target = &far;
    // The delegate is bound to this picker object, so changing its target later affects the next
    // press without setting the delegate again.
    layout.SetNavigationDelegate(
        GUI::cGUINavigationLayout::tNavigationDelegate::create<Picker, &Picker::Pick>(picker));
    layout.SetFocused(n[0].get());
    // n0 has a link only downwards, so the other directions succeed through the delegate alone.
    // After the first press far already holds the focus, and being given far again still counts as
    // consumed.
    for (int code : {GUI::Button_Down, GUI::Button_Up, GUI::Button_Right, GUI::Button_Left}) {
        auto e = PadButton(code);
        EXPECT_TRUE(layout.OnButtonEvent(e));
    }
    EXPECT_EQ(layout.GetFocusedNode(), &far);
    // The y axis points up: Down is (0, -1) and Up is (0, 1).
    EXPECT_EQ(picker.asked,
              (std::vector<std::pair<float, float>>{{0.f, -1.f}, {0.f, 1.f}, {1.f, 0.f}, {-1.f, 0.f}}));
    picker.target = nullptr;
    auto down = PadButton(GUI::Button_Down);
    EXPECT_FALSE(layout.OnButtonEvent(down));
}

TEST_F(Nav, AnEmbeddedLayoutIsNavigableOnlyWhileItsInnerFocusShows) {
    GUI::cGUINavigationLayout outer;
    outer.Enable();
    TestNavNode top("top", &log), inner0("i0", &log), inner1("i1", &log);
    GUI::cGUIEmbeddedNavigationLayout panel;
    // The panel is an ordinary node of the outer layout and also holds a layout of its own, with
    // separate links, default and focus.
    outer.SetVLink(&top, &panel);
    panel.m_InnerLayout.SetHLink(&inner0, &inner1);
    panel.m_InnerLayout.m_DefaultNode = &inner0;
    outer.SetFocused(&top);

    auto down = PadButton(GUI::Button_Down);
    EXPECT_FALSE(outer.OnButtonEvent(down)); // inner focus hidden: not a stop
    EXPECT_EQ(outer.GetFocusedNode(), &top);

    // Showing the inner focus turns the panel into a stop, so the same press that failed above now
    // succeeds and also focuses the inner default.
    panel.m_InnerLayout.Enable();
    log.clear();
    EXPECT_TRUE(outer.OnButtonEvent(down));
    EXPECT_EQ(outer.GetFocusedNode(), &panel);
    EXPECT_TRUE(panel.IsFocused());
    EXPECT_EQ(panel.m_InnerLayout.GetFocusedNode(), &inner0);

    // Pad events go on to the inner layout.
    auto right = PadButton(GUI::Button_Right);
    EXPECT_TRUE(outer.OnButtonEvent(right));
    EXPECT_EQ(panel.m_InnerLayout.GetFocusedNode(), &inner1);

    // The inner nodes are linked only sideways, so the inner layout has no move for Up and the
    // outer one uses it to leave the panel. Leaving also takes the focus from inner1.
    auto up = PadButton(GUI::Button_Up);
    EXPECT_TRUE(outer.OnButtonEvent(up));
    EXPECT_EQ(outer.GetFocusedNode(), &top);
    EXPECT_FALSE(panel.IsFocused());
    EXPECT_FALSE(inner1.focused);

    // On this non-TV host deactivation hides the inner focus, which makes the panel unreachable
    // again.
    panel.OnDeactivate();
    EXPECT_FALSE(panel.IsNavigationActive());
}

TEST_F(Nav, NodesAskTheirLayoutForFocus) {
    GUI::cGUINavigationLayout layout;
    layout.Enable();
    TestNavNode a("a", &log), b("b", &log), unlinked("u", &log);
    layout.SetHLink(&a, &b);
    // Linking a node also gives it its layout, and SetFocused goes through that. The unlinked node
    // has none, so its request returns false.
    EXPECT_TRUE(b.SetFocused());
    EXPECT_EQ(layout.GetFocusedNode(), &b);
    EXPECT_FALSE(unlinked.SetFocused());
    // SetVPath rewires b only and leaves the layouts alone.
    GUI::cGUINavigationLayout other;
    // The middle argument is the one rewired: its up becomes a and its down becomes b.
    other.SetVPath(&a, &unlinked, &b);
    EXPECT_EQ(unlinked.GetUp(), &a);
    EXPECT_EQ(unlinked.GetDown(), &b);
    EXPECT_EQ(unlinked.m_Layout, nullptr);
    EXPECT_EQ(a.m_Layout, &layout);
}

} // namespace
