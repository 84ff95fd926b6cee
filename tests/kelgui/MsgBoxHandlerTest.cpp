// The message-box handler: queueing by priority, pre-emption, closing, refused and stopped
// channels, IsActive and independent channels, over a recording layer.

#include "MsgBoxFixture.h"

#include "KEL_GUI/KELMenuObject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using msgboxtest::MsgBoxRig;
using PlatformLib::RCOReference;
// The counted reference keeps a box alive after the handler has let it go, so its result and flags
// can still be read. The tests meet -1 for unanswered, 7 for pre-empted and 6 for closed without
// an answer. A lower priority number is more urgent.
typedef RCOReference<cGUIMsgBoxInstance> Box;

TEST(MsgBoxHandler, AnEqualPriorityBoxReplacesTheShownOneWhichReturnsUnansweredAfterwards) {
    MsgBoxRig rig;
    Box a = MsgBoxRig::Box("A", 1), b = MsgBoxRig::Box("B", 1);
    rig.Handler().OpenMsgBox(a, 1);
    EXPECT_TRUE(a->m_Open && a->m_Shown);
    EXPECT_EQ(a->m_Result, -1);
    // B takes its turn from A at once in the queue, but not on the screen: A gets result 7 and is
    // told to leave, and B must wait until the layer is no longer visible.
    rig.Handler().OpenMsgBox(b, 1);
    EXPECT_EQ(a->m_Result, 7);
    EXPECT_TRUE(a->m_Open); // waits pre-empted
    rig.Tick();
    EXPECT_FALSE(b->m_Shown) << "A is still animating out";
    // The recording layer does not hide by itself on deactivation; the test ends the way out here.
    rig.layer->Gone();
    rig.Tick();
    EXPECT_TRUE(b->m_Shown);
    EXPECT_FALSE(a->m_Shown);
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Tick();
    EXPECT_FALSE(b->m_Open);
    EXPECT_EQ(b->m_Result, 0);
    EXPECT_TRUE(a->m_Shown && a->m_Open);
    // Being shown again wipes the 7, so A can be answered as if new.
    EXPECT_EQ(a->m_Result, -1);
    // B is never deactivated in this log, because an answered box leaves on its own.
    EXPECT_EQ(rig.log, (qotest::CallLog{"Boxes activate A", "Boxes deactivate A", "Boxes activate B",
                                        "Boxes answer 0", "Boxes activate A"}));
}

TEST(MsgBoxHandler, PreemptionDependsOnPriorityInterruptibilityAndAnAnswer) {
    struct Case {
        const char* what;
        int shownPriority, shownFlags;
        bool answered;
        int newPriority;
        bool preempted;
    };
    const Case cases[] = {
        {"more urgent newcomer", 10, 0, false, 1, true},
        {"less urgent newcomer only waits", 10, 0, false, 100, false},
        {"not interruptible", 10, 1, false, 1, false},
        {"other flag bits mean nothing", 10, 2, false, 1, true},
        {"answered and animating out", 10, 0, true, 1, false},
    };
    // A new rig for each case keeps boxes and queues from leaking into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoxRig rig;
        Box shown = MsgBoxRig::Box("S", c.shownPriority, c.shownFlags),
            next = MsgBoxRig::Box("N", c.newPriority);
        rig.Handler().OpenMsgBox(shown, 1);
        if (c.answered)
            rig.layer->Answer(2);
        rig.Handler().OpenMsgBox(next, 1);
        EXPECT_EQ(shown->m_Result, c.preempted ? 7 : (c.answered ? 2 : -1));
        EXPECT_TRUE(next->m_Open);
        EXPECT_FALSE(next->m_Shown);
        // After a pre-emption two boxes wait, the newcomer and the one pushed back. Otherwise only
        // the newcomer does.
        EXPECT_EQ(rig.Handler().GetChannel(1)->GetQueueCount(), c.preempted ? 2 : 1);
        // The newcomer waits until the shown box is gone.
        if (c.answered)
            rig.layer->Gone();
        else if (!c.preempted)
            rig.layer->Answer(0), rig.layer->Gone();
        else
            rig.layer->Gone();
        rig.Tick();
        EXPECT_TRUE(next->m_Shown);
    }
}

TEST(MsgBoxHandler, ClosingAPreemptedBoxStillAnimatingOutEndsItForGood) {
    MsgBoxRig rig;
    Box a = MsgBoxRig::Box("A", 10), b = MsgBoxRig::Box("B", 1);
    rig.Handler().OpenMsgBox(a, 1);
    rig.Handler().OpenMsgBox(b, 1);
    ASSERT_EQ(a->m_Result, 7);
    // A has lost its turn but would come back after B. Closing it now changes 7 to 6 and takes it
    // out of the queue, which leaves B alone there.
    rig.Handler().CloseMsgBox(a);
    EXPECT_EQ(a->m_Result, 6);
    EXPECT_FALSE(a->m_Open);
    EXPECT_EQ(rig.Handler().GetChannel(1)->GetQueueCount(), 1);
    rig.layer->Gone();
    rig.Tick();
    rig.layer->Answer(0);
    rig.layer->Gone();
    // The extra ticks give A every chance to return; the single activation in the log shows that
    // it did not.
    rig.Ticks(3);
    EXPECT_FALSE(rig.Handler().IsActive());
    EXPECT_EQ(a->m_Result, 6);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Boxes activate A"), 1);

    // Closing a box on no channel only changes its flag and result.
    Box loose = MsgBoxRig::Box("L", 1);
    loose->m_Result = 7;
    loose->m_Open = true;
    rig.Handler().CloseMsgBox(loose);
    EXPECT_FALSE(loose->m_Open);
    EXPECT_EQ(loose->m_Result, 6);
}

TEST(MsgBoxHandler, RefusedStoppedAndUnknownChannelsCloseEveryBoxWithSix) {
    MsgBoxRig rig;
    // Not working yet: fresh channels before their first tick.
    rig.Handler().Reset();
    Box early = MsgBoxRig::Box("E", 1);
    rig.Handler().OpenMsgBox(early, 1);
    EXPECT_EQ(early->m_Result, 6);
    EXPECT_FALSE(early->m_Open);
    EXPECT_FALSE(early->m_Shown);
    rig.Ticks(2);

    Box outside = MsgBoxRig::Box("O", 1);
    // Numbers past the last channel and below zero are both refused, with the same result as a
    // channel that does not work.
    rig.Handler().OpenMsgBox(outside, 5);
    rig.Handler().OpenMsgBox(outside, -1);
    EXPECT_EQ(outside->m_Result, 6);
    EXPECT_FALSE(outside->m_Open);

    // A stopped channel is gone for good: the shown box, the one it pushed back and the one that
    // waits all end with 6, and a box opened afterwards is refused.
    Box pushed = MsgBoxRig::Box("P", 5), shown = MsgBoxRig::Box("S", 1), waiting = MsgBoxRig::Box("W", 10);
    // P is shown first, then S (1 against 5) pushes it back. Once the layer is free, S is shown
    // and W, with 10, only waits. P and W make the queue count of 2.
    rig.Handler().OpenMsgBox(pushed, 1);
    rig.Handler().OpenMsgBox(shown, 1);
    rig.layer->Gone();
    rig.Tick();
    rig.Handler().OpenMsgBox(waiting, 1);
    ASSERT_TRUE(shown->m_Shown);
    ASSERT_EQ(pushed->m_Result, 7);
    ASSERT_EQ(rig.Handler().GetChannel(1)->GetQueueCount(), 2);
    rig.Handler().GetChannel(1)->Stop();
    // Stopping is carried out by the ticks that follow, not by the call itself.
    rig.Ticks(3);
    for (const Box& box : {pushed, shown, waiting}) {
        SCOPED_TRACE(qotest::Utf8(box->m_Text));
        EXPECT_EQ(box->m_Result, 6);
        EXPECT_FALSE(box->m_Open);
        EXPECT_FALSE(box->m_Shown);
    }
    EXPECT_EQ(rig.Handler().GetChannel(1)->GetQueueCount(), 0);
    EXPECT_FALSE(rig.Handler().IsActive());
    Box late = MsgBoxRig::Box("L", 1);
    rig.Handler().OpenMsgBox(late, 1);
    EXPECT_EQ(late->m_Result, 6);
    EXPECT_FALSE(late->m_Open);

    // Channels replaced (a reset between tests) let their boxes go the same way.
    Box left = MsgBoxRig::Box("Q", 1), behind = MsgBoxRig::Box("R", 10);
    rig.Handler().OpenMsgBox(left, 2);
    rig.Handler().OpenMsgBox(behind, 2);
    ASSERT_TRUE(left->m_Shown && behind->m_Open);
    // Here no tick is needed: both the shown and the waiting box are ended before Reset returns.
    rig.Handler().Reset();
    for (const Box& box : {left, behind}) {
        EXPECT_EQ(box->m_Result, 6);
        EXPECT_FALSE(box->m_Open);
        EXPECT_FALSE(box->m_Shown);
    }
}

TEST(MsgBoxHandler, IsActiveFromShowUntilInvisibleWithNoNextBoxAndChannelsAreIndependent) {
    MsgBoxRig rig;
    EXPECT_FALSE(rig.Handler().IsActive());
    Box popup = MsgBoxRig::Box("P", 1), a = MsgBoxRig::Box("A", 1), b = MsgBoxRig::Box("B", 5);
    rig.Handler().OpenMsgBox(popup, 0);
    rig.Handler().OpenMsgBox(a, 1);
    EXPECT_TRUE(popup->m_Shown);
    EXPECT_TRUE(a->m_Shown) << "a box on channel 1 does not wait for channel 0";
    // The layer remembers one box, by now A, and ignores the deactivation of any other, so closing
    // P leaves A standing.
    rig.Handler().CloseMsgBox(popup);
    rig.Handler().OpenMsgBox(b, 1);
    rig.layer->Answer(0);
    rig.Tick();
    EXPECT_TRUE(rig.Handler().IsActive()) << "still animating out";
    // The tick after this both drops A and shows B, so IsActive has no gap between the two boxes.
    rig.layer->Gone();
    rig.Tick();
    EXPECT_TRUE(rig.Handler().IsActive()) << "the next box";
    rig.layer->Answer(1);
    rig.layer->Gone();
    rig.Tick();
    EXPECT_FALSE(rig.Handler().IsActive());
    EXPECT_EQ(b->m_Result, 1);
}

TEST(MsgBoxHandler, ABoxNoLayerCanShowEndsWithSixOnTheNextTickAndTheQueueMovesOn) {
    MsgBoxRig rig;
    Box orphan = MsgBoxRig::Box("X", 1), next = MsgBoxRig::Box("N", 5);
    // The box asks for a handler interface that the recording layer does not publish, so no layer
    // can be found for it.
    orphan->m_HandlerInterfaceClass = &cVAVOZILayerInterface::s_ClassRTI;
    rig.Handler().OpenMsgBox(orphan, 2);
    rig.Handler().OpenMsgBox(next, 2);
    // The channel counts as active while it holds the box, even though nothing is on the screen.
    EXPECT_TRUE(rig.Handler().IsActive());
    rig.Tick();
    EXPECT_EQ(orphan->m_Result, 6);
    EXPECT_FALSE(orphan->m_Open);
    EXPECT_TRUE(next->m_Shown);
    // The orphan never reached the layer, and the same tick that ended it showed the next box.
    EXPECT_EQ(rig.log, (qotest::CallLog{"Boxes activate N"}));
}

} // namespace
