// Key-event dispatchers: priority order, focus moves on the next-focus code, looping rules of
// nested focus chains, removal of the focused handler and forcing a handler.

#include "support/InputFixtures.h"

#include <gtest/gtest.h>

namespace {

using qotest::CallLog;
using qotest::RecordingKeyHandler;

// Flags of 0 stand for a fresh press. Like the touch events, the result goes into a named
// variable, because OnKeyEvent takes a reference that is not const.
GUI::sButtonEventData Key(int code, uint16_t flags = 0) {
    GUI::sButtonEventData e;
    e.button = code;
    e.flags = flags;
    return e;
}

struct PlainHandler : GUI::cGUIKeyboardEventHandler {
    CallLog* log;
    bool consume = false;
    PlainHandler(signed char priority, signed char id, CallLog* l) : log(l) {
        m_Priority = priority;
        m_Id = id;
    }
    bool OnKeyEvent(GUI::sButtonEventData&) override {
        // Logs the priority, not the id. to_string widens the signed char to int, so -1 is logged
        // as "-1" and not as a character.
        log->push_back(std::to_string(m_Priority));
        return consume;
    }
};

TEST(GUIKeyDispatcher, APlainDispatcherOffersByAscendingPriorityUntilOneConsumes) {
    CallLog log;
    PlainHandler five(5, 1, &log), minus(-1, 2, &log), two(2, 3, &log);
    GUI::cGUIKeyboardEventDispatcher d;
    // Added as 5, -1, 2 but offered as -1, 2, 5: the dispatcher sorts by priority, and a negative
    // value comes before the others.
    d.AddHandler(&five, true);
    d.AddHandler(&minus, true);
    d.AddHandler(&two, true);
    auto e = Key(0);
    EXPECT_FALSE(d.OnKeyEvent(e));
    EXPECT_EQ(log, (CallLog{"-1", "2", "5"}));
    log.clear();
    two.consume = true;
    EXPECT_TRUE(d.OnKeyEvent(e));
    EXPECT_EQ(log, (CallLog{"-1", "2"}));
    log.clear();
    // The argument is the id, not the priority: 3 is the id of the handler with priority 2.
    d.RemoveHandler(3);
    d.RemoveHandler(42); // none: nothing
    EXPECT_FALSE(d.OnKeyEvent(e));
    EXPECT_EQ(log, (CallLog{"-1", "5"}));
}

// The log comes first because the handlers take its address. The dispatcher comes last, so it is
// destroyed before the handlers it points to.
struct Chain {
    CallLog log;
    RecordingKeyHandler a{"a", &log}, b{"b", &log}, c{"c", &log};
    GUI::cGUIFocusableKeyboardEventDispatcher d;
};

TEST(GUIKeyDispatcher, TheNextFocusCodeWrapsOnlyWhereEveryDispatcherAboveHoldsOneHandler) {
    {
        Chain k;
        k.d.AddHandler(&k.a);
        k.d.AddHandler(&k.b);
        k.d.AddHandler(&k.c);
        // Starts from the last handler, so that the next step has to wrap. The log is cleared
        // afterwards to drop the focus messages of the setup.
        k.d.ForceHandler(&k.c);
        k.log.clear();
        auto next = Key(GUI::Button_NextFocus);
        EXPECT_TRUE(k.d.OnKeyEvent(next)) << "no parent: wraps to the first";
        EXPECT_EQ(k.d.m_Focused, &k.a);
        // The focused handler is offered the code first (b8), and the focus moves because it does
        // not consume it. The old handler is told before the new one.
        EXPECT_EQ(k.log, (CallLog{"c b8/0", "c lost", "a focused"}));
    }
    {
        Chain k;
        GUI::cGUIFocusableKeyboardEventDispatcher parent;
        RecordingKeyHandler sibling("sibling", &k.log);
        parent.AddHandler(&k.d);
        // The sibling is the second entry that forbids the wrap. The event then comes back
        // unconsumed and the focus stays on the last handler.
        parent.AddHandler(&sibling);
        k.d.AddHandler(&k.a);
        k.d.AddHandler(&k.b);
        k.d.AddHandler(&k.c);
        k.d.ForceHandler(&k.c);
        k.log.clear();
        auto next = Key(GUI::Button_NextFocus);
        EXPECT_FALSE(k.d.OnKeyEvent(next)) << "the parent holds two entries";
        EXPECT_EQ(k.d.m_Focused, &k.c);
        EXPECT_FALSE(parent.IsChildLoopAllowed());
    }
    {
        // one handler under a parent that allows looping: the next one is the focused itself
        Chain k;
        GUI::cGUIFocusableKeyboardEventDispatcher parent;
        parent.AddHandler(&k.d);
        k.d.AddHandler(&k.a);
        EXPECT_TRUE(parent.IsChildLoopAllowed());
        auto next = Key(GUI::Button_NextFocus);
        // Wrapping is allowed here but leads back to the same handler. Nothing moves, so the event
        // counts as not consumed.
        EXPECT_FALSE(k.d.OnKeyEvent(next));
        EXPECT_EQ(k.d.m_Focused, &k.a);
    }
}

TEST(GUIKeyDispatcher, HeldAndConsumedEventsNeverMoveTheFocus) {
    Chain k;
    k.d.AddHandler(&k.a);
    k.d.AddHandler(&k.b);
    auto held = Key(GUI::Button_NextFocus, GUI::ButtonFlag_Held);
    EXPECT_FALSE(k.d.OnKeyEvent(held));
    // The first handler added took the focus by itself, and the held event left it there.
    EXPECT_EQ(k.d.m_Focused, &k.a);
    auto repeat = Key(GUI::Button_NextFocus, GUI::ButtonFlag_Repeat);
    EXPECT_TRUE(k.d.OnKeyEvent(repeat)) << "a repeat is no held event";
    EXPECT_EQ(k.d.m_Focused, &k.b);
    // Now the focused handler consumes the code itself. The result is true as before, but this
    // time because of the handler, and the focus must stay.
    k.b.consumeCode = GUI::Button_NextFocus;
    auto next = Key(GUI::Button_NextFocus);
    EXPECT_TRUE(k.d.OnKeyEvent(next));
    EXPECT_EQ(k.d.m_Focused, &k.b);
    auto other = Key(GUI::Button_Confirm);
    EXPECT_FALSE(k.d.OnKeyEvent(other)) << "only the focused handler is offered other codes";
    GUI::cGUIFocusableKeyboardEventDispatcher empty;
    EXPECT_FALSE(empty.OnKeyEvent(next));
}

TEST(GUIKeyDispatcher, RemovingTheFocusedHandlerMovesTheFocusOnOrLeavesNone) {
    Chain k;
    k.d.AddHandler(&k.a);
    k.d.AddHandler(&k.b);
    k.d.AddHandler(&k.c);
    k.d.ForceHandler(&k.c);
    k.log.clear();
    // The focus moves on before the handler is forgotten: it still hears "lost", and its parent
    // pointer is cleared.
    k.d.RemoveHandler(&k.c);
    EXPECT_EQ(k.d.m_Focused, &k.a) << "wraps to the first";
    EXPECT_EQ(k.c.m_Parent, nullptr);
    EXPECT_EQ(k.log, (CallLog{"c lost", "a focused"}));
    k.d.RemoveHandler(&k.c); // not in the list: nothing
    // This handler is not focused, so removing it leaves the focus alone. That makes the next
    // removal the one of the last handler, with nobody left to take over.
    k.d.RemoveHandler(&k.b);
    k.log.clear();
    k.d.RemoveHandler(&k.a);
    EXPECT_EQ(k.d.m_Focused, nullptr);
    EXPECT_EQ(k.log, (CallLog{"a lost"}));
    EXPECT_TRUE(k.d.m_Handlers.isEmpty());
}

TEST(GUIKeyDispatcher, FocusFollowsNestedDispatchersAndForcedHandlers) {
    CallLog log;
    RecordingKeyHandler x("x", &log), y("y", &log), z("z", &log);
    GUI::cGUIFocusableKeyboardEventDispatcher root, first, second;
    // The root has no parent and has the focus from the start. Its first entry inherits it, the
    // second does not.
    root.AddHandler(&first);
    root.AddHandler(&second);
    EXPECT_TRUE(root.m_HasFocus);
    EXPECT_TRUE(first.m_HasFocus) << "first became root's focused handler";
    EXPECT_FALSE(second.m_HasFocus);
    first.AddHandler(&x);
    // The first handler added becomes the focused one even in a dispatcher without focus, but it
    // is not told. It hears of it when the dispatcher gains the focus.
    second.AddHandler(&y);
    second.AddHandler(&z);
    EXPECT_EQ(log, (CallLog{"x focused"})) << "second has no focus: y is focused silently";
    log.clear();
    // forcing z through an unfocused dispatcher moves the focus up the chain first
    z.SetFocused();
    EXPECT_EQ(root.m_Focused, &second);
    EXPECT_EQ(second.m_Focused, &z);
    // The focus moves in two steps. First it passes from one dispatcher to the other, which takes
    // it from x and gives it to the silently chosen y; then it moves within the second one from y
    // to z.
    EXPECT_EQ(log, (CallLog{"x lost", "y focused", "y lost", "z focused"}));
    EXPECT_EQ(first.m_Focused, nullptr) << "a dispatcher with a parent keeps nothing focused without focus";
}

} // namespace
