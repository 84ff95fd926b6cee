// Components bound to movie nodes: the four ways of binding and what a movie change does to
// each; the forwarding touch node gated by the navigation and touch bits; focus by touch and
// by the pad; the class records and their interfaces; the tooltip and dot-matrix defaults.

#include "GUI/GUIBasicComponent.h"

#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qotest {

// A navigable probe: counts SetupNodes and records the calls that reach it.
class cProbeNavComponent : public cBasicNavComponent {
public:
    // The class record this declares is what GetClass returns and what the registry test later
    // creates a probe through.
    QO_RTI_CONCRETE(cProbeNavComponent)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Only the direct parent is added, yet IsInstanceOf later also finds cBasicGUIComponent and
    // GUI::cGUIComponent, because the parent's record carries its own parents.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicNavComponent>(record, p);
    }

    using cBasicNavComponent::cBasicNavComponent;

    // Sets the bit directly, with no node set up. The navigation checks read this bit, so a test
    // has to call Activate before navigation counts as active.
    void Activate() override { m_Flags |= GUI::ComponentFlag_Active; }
    void Deactivate() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void Deactivated() override {}
    void SetupNodes() override { ++setups; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    // The entry is written before the base class runs, so its suffix shows the tracking state as
    // the owner finds it: "free" for the down that is about to be captured, "tracked" for the up
    // that ends it.
    bool OnTouchEvent(GUI::sTouchEventData& e) override {
        calls.push_back("touch " + std::to_string(e.type) + (IsTouchTracked() ? " tracked" : " free"));
        return cBasicNavComponent::OnTouchEvent(e);
    }
    void OnTouchEnter(int id) override {
        calls.push_back("enter " + std::to_string(id));
        cBasicNavComponent::OnTouchEnter(id);
    }
    void OnTouchLeave(int id) override {
        calls.push_back("leave " + std::to_string(id));
        cBasicNavComponent::OnTouchLeave(id);
    }
    void OnGesture(GUI::sGestureData&) override { calls.push_back("gesture"); }
    // Only x decides the hit, so 10 is inside and 200 outside, whatever y is.
    bool CheckTouch(const GUI::sTouchEventData& e) const override { return e.x < 100; }

    // Reads the embedded touch node rather than the component, since the captured touch id is kept
    // there.
    bool IsTouchTracked() const { return m_TouchNode.m_TrackedTouch != GUI::TouchId_None; }

    int setups = 0;
    std::vector<std::string> calls;
};

// The record is a static member, so it needs this definition outside the class; inline lets it
// stand in a header or in several units without a clash. The string is the name under which the
// registry finds it.
inline tClassRTI cProbeNavComponent::s_ClassRTI(Qo::PureString("cProbeNavComponent"),
                                                &cProbeNavComponent::InitClassRTI,
                                                &cProbeNavComponent::CreateObject,
                                                &cProbeNavComponent::DestroyObject);

// A touch-only probe around a plain touch handler.
class cProbeTouchArea : public GUI::cGUITouchInputHandler {
public:
    void OnTouchEnter(int) override {}
    void OnTouchLeave(int) override {}
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return true; }
};

// The template argument is the type of the embedded m_TouchNode, which AddTo registers. This
// component has no navigation part, unlike the probe above.
class cProbeTouchComponent : public tBasicTouchComponent<cProbeTouchArea> {
public:
    using tBasicTouchComponent::tBasicTouchComponent;
    void Activate() override {}
    void Deactivate() override {}
    void Deactivated() override {}
    void SetupNodes() override { ++setups; }
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return true; }
    int setups = 0;
};

} // namespace qotest

namespace {

using namespace qotest;
using Movie = Qo::SharedPointer<cGUIQOMovie>;

class BasicComponent : public MovieFixture {
protected:
    Movie first, second;

    void SetUp() override {
        MovieFixture::SetUp();
        // Root, Panel and Button nest, so the tests can address a node as "Root.Panel.Button" and,
        // one level up, as "Root.Panel".
        write("m.cfg", "Root = { Class = cGUIQOGroupNode\n"
                       "  Panel = { Class = cGUIQOGroupNode\n Button = { Class = cGUIQOGroupNode } } }\n");
        // The same file is loaded twice to get two movies with equal paths but separate node
        // objects. Comparing node addresses then tells which movie a component is bound to.
        first = load("m.cfg");
        second = load("m.cfg");
    }
    // Both references are dropped before the base fixture is taken down, so these members keep no
    // movie alive past it.
    void TearDown() override {
        first = Movie();
        second = Movie();
        MovieFixture::TearDown();
    }
    static cGUIQOMovieNode* at(const Movie& m, const char* path) { return m->GetNode(Qo::PureString(path)); }
};

// Each row builds a component in one way, calls PostInitialize and then SetMovie(second). ByName
// shows the full path: the constructor stores the name and binds the first movie's Button, and the
// movie change looks the same name up again and ends on the second movie's Button.
TEST_F(BasicComponent, EachBindingFollowsOrKeepsItsNodeAcrossAMovieChangeAndResolvesAgain) {
    ASSERT_NE(at(first, "Root.Panel.Button"), nullptr);
    ASSERT_NE(at(first, "Root.Panel.Button"), at(second, "Root.Panel.Button"));
    enum Ctor { ByName, ByPointer, GroupId, Default };
    struct Row {
        Ctor ctor;
        bool follows;      // bit 8
        bool nullName;     // bound by pointer
        bool nodeAfter;    // a node bound after the movie change
        bool keepsOldNode; // the node of the first movie stays
    };
    // The follow bit alone does not bring a node: Default has it set but was never given a path,
    // so its node stays null after the change. ByPointer is the only row whose name is null.
    const Row rows[] = {
        {ByName, true, false, true, false},
        {ByPointer, false, true, true, true},
        {GroupId, false, false, false, false},
        {Default, true, false, false, false},
    };
    // Declared outside the loop, so it outlives the row that puts a component into it.
    GUI::cGUIComponentGroup group;
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.ctor));
        cProbeTouchComponent* probe = nullptr;
        // Owns the ByName probe for one pass of the loop, while c only points at it. In the other
        // rows it stays empty, which is how the setup count below picks its source.
        std::unique_ptr<cProbeNavComponent> nav;
        cBasicGUIComponent* c = nullptr;
        switch (row.ctor) {
        case ByName:
            nav =
                std::make_unique<cProbeNavComponent>(nullptr, first, Qo::PureString("Root.Panel.Button"), 7);
            c = nav.get();
            EXPECT_EQ(c->m_NodeOwner.m_Node, at(first, "Root.Panel.Button"));
            EXPECT_EQ(c->GetID(), 7);
            break;
        case ByPointer: {
            // The pointer constructor itself, through a small probe.
            struct cByPointer : cBasicGUIComponent {
                using cBasicGUIComponent::cBasicGUIComponent;
                void Activate() override {}
                void Deactivate() override {}
                void Deactivated() override {}
                void SetupNodes() override { ++setups; }
                int setups = 0;
            };
            // Kept under its own type as well as in c, because the setup counter exists only in
            // the local struct.
            auto* p = new cByPointer(nullptr, first, at(first, "Root.Panel.Button"), 3);
            c = p;
            EXPECT_EQ(c->m_NodeOwner.m_Node, at(first, "Root.Panel.Button"));
            c->PostInitialize();
            c->SetMovie(second);
            // SetupNodes runs for SetMovie too, even though this component keeps its node: one
            // call is not enough to pass here.
            EXPECT_EQ(p->setups, 2);
            EXPECT_FALSE(c->AutoHandleMovieChange());
            EXPECT_TRUE(c->m_NodeName.isNull());
            EXPECT_EQ(c->m_NodeOwner.m_Node, at(first, "Root.Panel.Button"));
            // With the follow bit clear, a component that already has a movie keeps both the movie
            // and the node, so the pair stays consistent.
            EXPECT_EQ(c->m_NodeOwner.m_Movie.get(), first.get());
            delete p;
            // Leaves out the shared checks below, which expect the second movie in m_NodeOwner; a
            // component bound by pointer still holds the first.
            continue;
        }
        case GroupId:
            probe = new cProbeTouchComponent(&group, 4);
            c = probe;
            EXPECT_EQ(c->GetGroup(), &group);
            break;
        case Default:
            probe = new cProbeTouchComponent();
            c = probe;
            EXPECT_EQ(c->GetGroup(), nullptr);
            EXPECT_EQ(c->GetID(), -1);
            EXPECT_TRUE(c->IsFlagSet(GUI::ComponentFlag_AutoActivate));
            break;
        }
        EXPECT_EQ(c->AutoHandleMovieChange(), row.follows);
        EXPECT_EQ(c->m_NodeName.isNull(), row.nullName);
        c->PostInitialize();
        c->SetMovie(second);
        const int setups = nav ? nav->setups : probe->setups;
        EXPECT_EQ(setups, 2);
        // Holds for GroupId as well, although its follow bit is clear: it was built without a
        // movie, so it takes the one it is given.
        EXPECT_EQ(c->m_NodeOwner.m_Movie.get(), second.get());
        if (row.nodeAfter)
            EXPECT_EQ(c->m_NodeOwner.m_Node, at(second, "Root.Panel.Button"));
        else
            EXPECT_EQ(c->m_NodeOwner.m_Node, nullptr);
        // The ByName probe is freed by its unique_ptr and the GroupId probe stays with the group,
        // so only the one built without a group is deleted here.
        if (probe && row.ctor == Default)
            delete probe;
    }
}

// Binding by pointer changes the node but not the stored name. After the two calls the node is
// Button while the name is still "Root.Panel", so the movie change resolves the name and lands on
// the second movie's Panel, not on its Button.
TEST_F(BasicComponent, SetNodeByNameStoresTheNameAndByPointerKeepsIt) {
    cProbeNavComponent c;
    c.SetNode(first, Qo::PureString("Root.Panel"));
    EXPECT_EQ(c.m_NodeOwner.m_Node, at(first, "Root.Panel"));
    c.SetNode(first, at(first, "Root.Panel.Button"));
    // The string is built from text and length, so the comparison does not count on the name being
    // null-terminated.
    EXPECT_STREQ(std::string(c.m_NodeName.getText(), c.m_NodeName.getLength()).c_str(), "Root.Panel");
    c.SetMovie(second);
    EXPECT_EQ(c.m_NodeOwner.m_Node, at(second, "Root.Panel"));
    // A path that does not resolve clears the binding instead of leaving the previous node in
    // place.
    c.SetNode(first, Qo::PureString("Root.Missing"));
    EXPECT_EQ(c.m_NodeOwner.m_Node, nullptr);
}

// The defaults describe a hit: x = 10 lies below the 100 that the navigable probe's CheckTouch
// accepts. Pass another x to miss it.
GUI::sTouchEventData touch(int type, int id = 1, int x = 10) {
    GUI::sTouchEventData e;
    e.type = type;
    e.id = id;
    e.x = x;
    return e;
}

// The down is offered to the owner first and logged as "touch 0 free"; then the node captures it
// and calls OnTouchEnter, which gives focus. The up arrives as "touch 1 tracked", and OnTouchLeave
// takes the focus away again.
TEST_F(BasicComponent, ATouchIsCapturedFocusesWhileHeldAndTheOwnerRunsFirst) {
    cProbeNavComponent c(nullptr, first, Qo::PureString("Root.Panel.Button"), 1);
    c.Activate();
    GUI::cGUITouchHandler list;
    c.AddTo(&list);
    ASSERT_EQ(list.m_Handlers.getCount(), 1);
    EXPECT_EQ(list.m_Handlers[0], &c.m_TouchNode);
    // The touch node has an activation of its own, separate from the component's Activate above,
    // and the tests that send touches switch on both.
    c.m_TouchNode.Activate();
    auto down = touch(GUI::TouchType_Down);
    EXPECT_TRUE(list.OnTouch(down));
    EXPECT_TRUE(c.IsFocused());
    EXPECT_TRUE(c.IsTouchTracked());
    auto up = touch(GUI::TouchType_Up);
    EXPECT_TRUE(list.OnTouch(up));
    EXPECT_FALSE(c.IsFocused());
    EXPECT_EQ(c.calls, (std::vector<std::string>{"touch 0 free", "enter 1", "touch 1 tracked", "leave 1"}));

    // A secondary touch never reaches a handler without multi-touch.
    c.calls.clear();
    auto second = touch(GUI::TouchType_Down, 2);
    // The id differs from the first touch too, but it is the secondary flag together with
    // HandleMultiTouch being false that keeps the event from the handler.
    second.flags = GUI::TouchFlag_Secondary;
    EXPECT_FALSE(list.OnTouch(second));
    EXPECT_TRUE(c.calls.empty());
    EXPECT_FALSE(c.m_TouchNode.HandleMultiTouch());
}

// Each bit is cleared on its own with the other still set, which shows that forwarding needs both.
// CheckTouch still asks the owner, so 10 hits and 200 misses in either case.
TEST_F(BasicComponent, ClearingTheTouchOrNavigationBitSilencesForwardingButNotTheHitTest) {
    for (uint32_t cleared : {uint32_t(ComponentFlag_TouchEnabled), uint32_t(ComponentFlag_NavEnabled)}) {
        cProbeNavComponent c;
        c.Activate();
        c.m_TouchNode.Activate();
        c.m_Flags &= ~cleared;
        auto down = touch(GUI::TouchType_Down);
        EXPECT_FALSE(c.m_TouchNode.OnTouchEvent(down));
        EXPECT_FALSE(c.IsTouchTracked());
        // Called on the node directly, not through a handler list, so that the node's own gate is
        // what stops the calls.
        c.m_TouchNode.OnTouchEnter(1);
        c.m_TouchNode.OnTouchLeave(1);
        GUI::sGestureData g;
        c.m_TouchNode.OnGesture(g);
        EXPECT_TRUE(c.calls.empty());
        EXPECT_FALSE(c.IsFocused());
        EXPECT_TRUE(c.m_TouchNode.CheckTouch(touch(GUI::TouchType_Down, 1, 10)));
        EXPECT_FALSE(c.m_TouchNode.CheckTouch(touch(GUI::TouchType_Down, 1, 200)));
        // With both bits again, the gesture goes through.
        c.m_Flags |= cleared;
        // The log held nothing before this call, so a single "gesture" entry also proves that the
        // earlier gesture was dropped and not stored.
        c.m_TouchNode.OnGesture(g);
        EXPECT_EQ(c.calls, std::vector<std::string>{"gesture"});
    }
}

// Both bits are needed: the navigation bit is set from the start but the node is inactive until
// Activate, and clearing the bit ends it again while the component stays active.
TEST_F(BasicComponent, NavigationNeedsActiveAndTheNavigationBitAndTheNodeForwardsFocus) {
    cProbeNavComponent c;
    EXPECT_TRUE(c.IsFlagSet(ComponentFlag_NavEnabled));
    EXPECT_TRUE(c.IsFlagSet(ComponentFlag_TouchEnabled));
    EXPECT_FALSE(c.m_NavNode.IsNavigationActive());
    c.Activate();
    EXPECT_TRUE(c.m_NavNode.IsNavigationActive());
    c.m_Flags &= ~uint32_t(ComponentFlag_NavEnabled);
    EXPECT_FALSE(c.IsNavigationActive());
    EXPECT_EQ(c.m_NavNode.m_StepSound, -1);
    // The navigation bit is still cleared here, so this also shows that focus is forwarded
    // regardless of it, unlike touches.
    c.m_NavNode.OnFocused();
    EXPECT_TRUE(c.m_NavNode.IsFocused());
    c.m_NavNode.OnFocusLost();
    EXPECT_FALSE(c.IsFlagSet(ComponentFlag_Focused));
}

TEST_F(BasicComponent, TheRecordsInterfacesAreTheEmbeddedNodesAndTheAbstractRecordsCreateNothing) {
    cProbeNavComponent c;
    // The interfaces resolve to members of the component, not to base classes, so the expected
    // addresses are those of the embedded nodes.
    EXPECT_EQ(c.GetInterface<GUI::cGUITouchInputHandler>(), &c.m_TouchNode);
    EXPECT_EQ(c.GetInterface<GUI::cGUINavigationNode>(), &c.m_NavNode);
    const cObjectPtr self(&c, &cProbeNavComponent::s_ClassRTI);
    EXPECT_TRUE(self.IsInstanceOf(&cBasicNavComponent::s_ClassRTI));
    EXPECT_TRUE(self.IsInstanceOf(&cBasicGUIComponent::s_ClassRTI));
    EXPECT_TRUE(self.IsInstanceOf(&GUI::cGUIComponent::s_ClassRTI));
    auto* registry = cClassRTIRegistry::GetInstance();
    for (const char* name : {"cBasicGUIComponent", "cBasicNavComponent"}) {
        cClassRTIBase* record = registry->GetClass(Qo::PureString(name));
        ASSERT_NE(record, nullptr) << name;
        EXPECT_TRUE(record->IsAbstract()) << name;
        EXPECT_TRUE(record->m_Properties.isEmpty()) << name;
    }
    // The registry route takes no arguments, so the result must match a default-built probe: its
    // touch node points back to the new object and it follows movie changes.
    cObjectPtr made = registry->GetClass(Qo::PureString("cProbeNavComponent"))->CreateObject();
    ASSERT_FALSE(made.IsNull());
    auto* probe = static_cast<cProbeNavComponent*>(made.object);
    EXPECT_EQ(probe->m_TouchNode.m_Owner, probe);
    EXPECT_TRUE(probe->AutoHandleMovieChange());
    // The object came from the record's CreateObject, so it is given back through the cObjectPtr
    // instead of a plain delete.
    made.Delete();
}

TEST_F(BasicComponent, TooltipIsTheHostsEmptyTextAndTheDotMatrixClipANullName) {
    cProbeNavComponent c;
    // Addresses are compared, not contents: the component has to return the host's own text
    // object, not an equal copy.
    EXPECT_EQ(&c.GetTooltip(), &host->GetEmptyText());
    EXPECT_TRUE(c.GetDMDClip().isNull());
    EXPECT_EQ(c.GetDMDClip().getLength(), 0);
}

// This kind counts as focused from construction, without any touch or pad input, whereas the
// navigable component gains the bit only through OnFocused or a touch.
TEST_F(BasicComponent, ATouchComponentSetsTheFocusedBitAndRegistersItsArea) {
    cProbeTouchComponent c;
    EXPECT_TRUE(c.IsFlagSet(ComponentFlag_Focused));
    EXPECT_FALSE(c.IsFlagSet(ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled));
    GUI::cGUITouchHandler list;
    c.AddTo(&list);
    ASSERT_EQ(list.m_Handlers.getCount(), 1);
    EXPECT_EQ(list.m_Handlers[0], &c.m_TouchNode);
}

} // namespace

namespace {

// The link puts a above b. Focus starts on a, GetDown leads to b, and the layout tells the nodes,
// which forward to their components: a loses its bit and b gains it. Both components are activated
// first because navigation counts only active nodes.
TEST_F(BasicComponent, AFocusLayoutMovingOntoAndOffTheComponentSetsAndClearsItsFocusBit) {
    cProbeNavComponent a, b;
    a.Activate();
    b.Activate();
    GUI::cGUINavigationLayout layout;
    layout.SetVLink(&a.m_NavNode, &b.m_NavNode);
    layout.Enable();
    layout.SetFocused(&a.m_NavNode);
    EXPECT_TRUE(a.IsFlagSet(ComponentFlag_Focused));
    EXPECT_FALSE(b.IsFlagSet(ComponentFlag_Focused));
    EXPECT_TRUE(layout.DoNavigation(&GUI::cGUINavigationNode::GetDown, Qo::Vector2_float(0, 1)));
    EXPECT_FALSE(a.IsFlagSet(ComponentFlag_Focused));
    EXPECT_TRUE(b.IsFlagSet(ComponentFlag_Focused));
    EXPECT_EQ(layout.GetFocusedNode(), &b.m_NavNode);
}

} // namespace
