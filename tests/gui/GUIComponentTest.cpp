// Components and component groups: the group's life cycle over auto-activate and
// deactivating components, id lookup, single activation and deactivation, event routing and
// the class record's touch-input interface.

#include "GUI/GUIComponent.h"
#include "gui/support/ComponentFixtures.h"
#include "gui/support/RTITestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace qotest;
using Log = std::vector<std::string>;

namespace {

// Collects each event as a (kind, id) pair in the order of arrival, so one comparison checks
// content, order and the absence of extra events.
struct EventSink {
    std::vector<std::pair<int, int>> events;
    void OnEvent(int kind, int id) { events.emplace_back(kind, id); }
    // The delegate refers to this sink and does not copy it, so the sink has to outlive its use by
    // the group. The test declares it before the group, which destroys it after.
    Qo::DelegateBaseVoid2<int, int> delegate() {
        return Qo::DelegateBaseVoid2<int, int>::create<EventSink, &EventSink::OnEvent>(*this);
    }
};

// Adds one more auto-activate component to the group of the component being activated.
void addSibling(cTestComponent& c) {
    new cTestComponent(c.GetGroup(), 99, c.log);
    // Clears the hook so that it adds a sibling once only; another activation of this component
    // would otherwise add a further c99.
    c.onActivate = nullptr;
}

} // namespace

// c1 adds c99 while the group is still walking its components, and the walk must reach the new
// entry too. c2 is skipped for want of the auto-activate bit, and the second Activate logs
// nothing, so the log is just c1 and c99.
TEST(GUIComponentGroup, ActivateTwiceActivatesEachAutoComponentOnceIncludingOneAddedMeanwhile) {
    Log log;
    GUI::cGUIComponentGroup group;
    auto* first = new cTestComponent(&group, 1, &log);
    new cTestComponent(&group, 2, &log, /*autoActivate=*/false);
    first->onActivate = &addSibling;

    group.Activate();
    group.Activate();
    EXPECT_TRUE(group.IsActive());
    EXPECT_EQ(log, (Log{"c1 activate", "c99 activate"}));

    // A cleared auto-activate bit waits for ActivateComponent, which activates only once.
    log.clear();
    group.ActivateComponent(2);
    group.ActivateComponent(2);
    group.ActivateComponent(12345); // unknown id: nothing
    EXPECT_EQ(log, (Log{"c2 activate"}));
}

// With true as the second argument both steps happen inside the call, with no Update in between.
// The later calls cover three silent cases: a component already inactive, the unknown id 8, and
// index 5 in a group of one.
TEST(GUIComponentGroup, DeactivateComponentNowCallsDeactivateThenDeactivatedAndNothingWhenInactive) {
    Log log;
    GUI::cGUIComponentGroup group;
    new cTestComponent(&group, 7, &log);
    group.Activate();
    log.clear();

    group.DeactivateComponent(7, true);
    EXPECT_EQ(log, (Log{"c7 deactivate", "c7 deactivated"}));
    log.clear();
    group.DeactivateComponent(7, true);
    group.DeactivateComponent(8, false);
    group.DeactivateComponentByIndex(5, true);
    EXPECT_TRUE(log.empty());
}

// FindComponent returns a position, not an id: two components share id 4 and the result is 0, the
// earlier one. The second can be reached only by its index.
TEST(GUIComponentGroup, LookupByRepeatedIdFindsTheFirstAndUnknownIdsGiveNull) {
    GUI::cGUIComponentGroup group;
    auto* a = new cTestComponent(&group, 4);
    auto* b = new cTestComponent(&group, 4);
    EXPECT_EQ(group.FindComponent(4), 0);
    EXPECT_EQ(group.GetComponent(4, &cTestComponent::s_ClassRTI), a);
    // A null class record is accepted and the component comes back all the same.
    EXPECT_EQ(group.GetComponentByIndex(1, nullptr), b);
    EXPECT_EQ(group.FindComponent(5), -1);
    EXPECT_EQ(group.GetComponent(5, nullptr), nullptr);
    EXPECT_EQ(group.GetComponentByIndex(2, nullptr), nullptr);
    EXPECT_EQ(group.GetComponentByIndex(-1, nullptr), nullptr);
}

// c1 asks for two frames to animate out and c2 for none. After Deactivate the group is no longer
// active but must keep updating for c1's sake, while c2 drops out of the updates at once.
TEST(GUIComponentGroup, StaysProcessingWhileAComponentAnimatesOutAndIdlesAtTheFirstUpdateWithoutOne) {
    Log log;
    GUI::cGUIComponentGroup group;
    new cTestComponent(&group, 1, &log, true, /*deactivateFrames=*/2);
    new cTestComponent(&group, 2, &log, true, 0);
    group.Activate();
    group.Update(0.1f);
    group.Deactivate();
    EXPECT_FALSE(group.IsActive());
    EXPECT_TRUE(group.IsProcessing());

    log.clear();
    group.Update(0.1f); // c1 still animating: c2 is done and no longer updated
    EXPECT_EQ(log, (Log{"c1 update"}));
    EXPECT_TRUE(group.IsProcessing());
    group.Update(0.1f); // c1 finishes within this update, the group still notes it as processing
    EXPECT_FALSE(group.IsProcessing());
    log.clear();
    group.Update(0.1f); // idle: nothing is updated
    EXPECT_TRUE(log.empty());
}

// Both components finish inside Deactivate, yet the group still reports processing until an Update
// looks at them. A step of 0.0f is enough, so it is the call that counts and not the time passed.
TEST(GUIComponentGroup, ComponentsDoneWithinDeactivateLeaveTheGroupIdleAtTheNextUpdate) {
    Log log;
    GUI::cGUIComponentGroup group;
    new cTestComponent(&group, 1, &log);
    new cTestComponent(&group, 2, &log);
    group.Activate();
    group.Deactivate();
    EXPECT_TRUE(group.IsProcessing());
    group.Deactivate(); // not active any more: nothing
    // Counts the entries, because the second Deactivate must not reach the component again.
    EXPECT_EQ(std::count(log.begin(), log.end(), "c1 deactivate"), 1);
    group.Update(0.0f);
    EXPECT_FALSE(group.IsProcessing());

    // Deactivated reaches every component whatever its state.
    log.clear();
    group.Deactivated();
    EXPECT_EQ(log, (Log{"c1 deactivated", "c2 deactivated"}));
}

// Four events are sent and two arrive. The clicks sent before there was a group or a receiver are
// lost, not queued, so the sink starts with FocusLost (2) and then holds GameFirst (1001), both
// with id 31.
TEST(GUIComponentGroup, EventsOfAComponentAddedLaterReachTheReceiverAndAreDroppedWithoutOne) {
    EventSink sink;
    GUI::cGUIComponentGroup group;
    cTestComponent* loose = new cTestComponent(nullptr, 31);
    EXPECT_EQ(loose->GetGroup(), nullptr);
    loose->GenerateEvent(GUI::ComponentEvent_Clicked); // in no group: dropped
    group.AddComponent(loose);
    EXPECT_EQ(loose->GetGroup(), &group);

    loose->GenerateEvent(GUI::ComponentEvent_Clicked); // no receiver yet: dropped
    group.SetEventReceiver(sink.delegate());
    loose->GenerateEvent(GUI::ComponentEvent_FocusLost);
    loose->GenerateEvent(GUI::ComponentEvent_GameFirst);
    EXPECT_EQ(sink.events, (std::vector<std::pair<int, int>>{{2, 31}, {1001, 31}}));
}

TEST(GUIComponentGroup, DefaultConstructedComponentHasNoGroupIdMinusOneAndAutoActivates) {
    cTestComponent c;
    EXPECT_EQ(c.GetGroup(), nullptr);
    EXPECT_EQ(c.GetID(), -1);
    // The whole flag word is compared, so any other bit set by default would fail here as well.
    EXPECT_EQ(c.m_Flags, uint32_t(GUI::ComponentFlag_AutoActivate));
}

TEST(GUIComponent, TouchInputInterfaceComesFromTheClassRecord) {
    // The class records have to be initialised before GetInterface and IsInstanceOf can use the
    // parents and interfaces they hold.
    initializeRTIOnce();
    GUI::cGUIComponentGroup group;
    auto* plain = new cTestComponent(&group, 1);
    auto* touchable = new cTestTouchComponent(&group, 2);
    EXPECT_EQ(plain->GetInterface<GUI::cGUITouchInputHandler>(), nullptr);
    // The cast gives the address of the touch-handler base, which may differ from the start of the
    // object; GetInterface has to make the same adjustment.
    EXPECT_EQ(touchable->GetInterface<GUI::cGUITouchInputHandler>(),
              static_cast<GUI::cGUITouchInputHandler*>(touchable));
    EXPECT_TRUE(cTestTouchComponent::s_ClassRTI.IsInstanceOf(&GUI::cGUIComponent::s_ClassRTI));
}
