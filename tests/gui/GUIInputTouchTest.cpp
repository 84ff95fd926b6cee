// The GUI input's touches and gestures: taps, scrolls and flicks frame by frame, primary and
// secondary touches, delivery through the layers and to owners, the touch input handlers
// and the ray conversion.

#include "GUI/GUI.h"
#include "Qo/Camera.h"
#include "Qo/Time.h"
#include "support/InputFixtures.h"

#include <gtest/gtest.h>

namespace {

using qotest::CallLog;
using qotest::RecordingLayer;
using qotest::RecordingTouchHandler;

// The fake clock behind Qo::BigTime. It stands still until a test moves it, however many frames
// run, so gesture time limits do not depend on the speed of the machine.
int64_t uptime = 0;
int64_t readUptime() {
    return uptime;
}
void setUptimeMilliseconds(int64_t ms) {
    // Multiplies before dividing, so that whole-number division does not cut off the fraction of a
    // second: 1001 ms stays 1001 ms instead of becoming one second.
    uptime = ms * Qo::bigTimeUnitsPerSecond / 1000;
}

struct TouchRig {
    qotest::GUIScope scope{new qotest::CountingHost, false};
    qotest::CountingHost& host = static_cast<qotest::CountingHost&>(*scope.host);
    GUI::cGUIInput input;
    GUI::tGUILayerList layers;
    CallLog log;
    RecordingLayer* top;

    explicit TouchRig(int height = 768) {
        Qo::gamepads[0] = Qo::Gamepad();
        // The display size and the clock are set before Initialize at the end of the constructor.
        // The size turns touch fractions into pixels, and the height also decides the gesture
        // thresholds.
        host.width = 1024;
        host.height = height;
        setUptimeMilliseconds(0);
        Qo::BigTime::setUptimeSource(&readUptime);
        top = AddLayer("top", 0);
        input.Initialize();
    }
    ~TouchRig() {
        // Unhooks the fake source, so that no later test runs on a clock that stands still.
        Qo::BigTime::setUptimeSource(nullptr);
        Qo::gamepads[0] = Qo::Gamepad();
    }
    // The list owns the new layer. The returned pointer is for changing its switches during the
    // test and is valid as long as the list keeps the layer.
    RecordingLayer* AddLayer(const char* name, short priority) {
        auto* layer = new RecordingLayer(name, priority, &log);
        layers.add(Qo::SharedPointer<GUI::cGUILayer>(layer));
        return layer;
    }
    // Sets the engine's touch list: (id, x, y) triples.
    struct T {
        int id;
        // Fractions of the display, not pixels: 0.5, 0.5 on the default 1024 by 768 display is
        // logged as 512,384.
        float x, y;
    };
    // The list is the complete set of fingers down in this frame, so leaving out an id lifts that
    // touch and an empty list lifts them all. dt does not move the uptime clock; only
    // setUptimeMilliseconds does.
    CallLog Frame(std::initializer_list<T> touches, float dt = 1.0f / 60.0f) {
        Qo::Gamepad& pad = Qo::gamepads[0];
        pad.touchCount = 0;
        for (const T& t : touches)
            pad.touches[pad.touchCount++] = Qo::Gamepad::Touch{t.id, 2, t.x, t.y, 1.0f};
        log.clear();
        input.Update(dt, 0, layers);
        return log;
    }
    // Only the gesture lines of a frame.
    CallLog Gestures(std::initializer_list<T> touches) {
        CallLog out;
        // Gesture lines are found by a space followed by g. The space matters, because the layer
        // name "high" has a g of its own and its touch lines would match without it.
        for (const std::string& line : Frame(touches))
            if (line.find(" g") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST(GUIInputGestures, ATouchLiftedWithinTheStartThresholdIsATapAndGoesUpWhereItWentDown) {
    TouchRig rig;
    EXPECT_EQ(rig.Frame({{5, 0.5f, 0.5f}}), (CallLog{"top t0 id5 512,384", "top g0 id5 f0"}));
    // The move of 0.0009 is below the scroll start of 0.001, so the gesture stays a possible tap.
    // The pixel is cut, not rounded: 0.5009 * 1024 is 512.9 and is logged as 512.
    EXPECT_EQ(rig.Frame({{5, 0.5009f, 0.5f}}), (CallLog{"top t2 id5 512,384"}));
    // On the way down the touch event comes before its gesture; on the way up the gesture ends
    // first. Both lists must be empty after this frame, or the lifted touch would live on in the
    // next.
    EXPECT_EQ(rig.Frame({}), (CallLog{"top g1 id5 f4", "top t1 id5 512,384"}));
    EXPECT_TRUE(rig.input.m_TouchHandler.m_Touches.isEmpty());
    EXPECT_TRUE(rig.input.m_TouchHandler.m_Gestures.isEmpty());
}

TEST(GUIInputGestures, AScrollReportsStillThenItsDirectionAndMovesAndEndsWithNine) {
    TouchRig rig;
    rig.Frame({{1, 0.5f, 0.5f}});
    // past the scroll start, short of the flick start: the first report is "still"
    EXPECT_EQ(rig.Gestures({{1, 0.503f, 0.5f}}), (CallLog{"top g10 id1 f0"}));
    // The step from 0.503 to 0.506 is over the scroll threshold of 0.001, so the direction (3) is
    // reported and then the move (2).
    EXPECT_EQ(rig.Gestures({{1, 0.506f, 0.5f}}), (CallLog{"top g3 id1 f0", "top g2 id1 f0"}));
    // The touch is now 0.009 from where it went down, more than the flick start of 0.007. It stays
    // a scroll all the same, as its end with 9 shows.
    EXPECT_EQ(rig.Gestures({{1, 0.509f, 0.5f}}), (CallLog{"top g3 id1 f0", "top g2 id1 f0"}));
    EXPECT_EQ(rig.Gestures({{1, 0.509f, 0.5f}}), (CallLog{"top g10 id1 f0"}));
    // the up event is at the down position, also after the touch moved
    EXPECT_EQ(rig.Frame({}), (CallLog{"top g9 id1 f4", "top t1 id1 512,384"}));
}

TEST(GUIInputGestures, AVerticalScrollKeepsItsAxis) {
    TouchRig rig;
    rig.Frame({{1, 0.5f, 0.5f}});
    rig.Frame({{1, 0.5f, 0.503f}});
    // Kind 4 is the vertical counterpart of the horizontal 3. This report fixes the axis for the
    // rest of the gesture.
    EXPECT_EQ(rig.Gestures({{1, 0.5f, 0.506f}}), (CallLog{"top g4 id1 f0", "top g2 id1 f0"}));
    // sideways now, but the axis stays vertical: no direction report, only the move
    EXPECT_EQ(rig.Gestures({{1, 0.51f, 0.506f}}), (CallLog{"top g2 id1 f0"}));
}

TEST(GUIInputGestures, AFlickDecidesItsDirectionAndEndsWithItsKind) {
    TouchRig rig;
    rig.Frame({{1, 0.5f, 0.5f}});
    // A jump of 0.02 in one frame passes the flick start of 0.007 at once, so no "still" report
    // comes first as it does for a scroll.
    EXPECT_EQ(rig.Gestures({{1, 0.52f, 0.5f}}), (CallLog{"top g3 id1 f0", "top g2 id1 f0"}));
    // The stored kind differs from the reported ones: the gesture holds 6 while its events go out
    // as 3 and 2. The stored 6 shows up in the log when the touch lifts.
    EXPECT_EQ(rig.input.m_TouchHandler.m_Gestures[0].kind, 6);
    EXPECT_EQ(rig.Gestures({{1, 0.54f, 0.5f}}), (CallLog{"top g3 id1 f0", "top g2 id1 f0"}));
    EXPECT_EQ(rig.Gestures({}), (CallLog{"top g6 id1 f4"}));

    // The same with a vertical move of 0.03, which ends with 7 instead of 6.
    rig.Frame({{2, 0.5f, 0.5f}});
    rig.Frame({{2, 0.5f, 0.53f}});
    EXPECT_EQ(rig.Gestures({}), (CallLog{"top g7 id2 f4"}));
}

TEST(GUIInputGestures, AFlickPastOneSecondTurnsIntoAScrollKeepingItsAxis) {
    TouchRig rig;
    rig.Frame({{1, 0.5f, 0.5f}});
    rig.Frame({{1, 0.52f, 0.5f}});
    // The touch began at 0 ms, so this is the first millisecond past the limit of one second.
    // Moving the clock is enough; the frame count plays no part.
    setUptimeMilliseconds(1001);
    EXPECT_EQ(rig.Gestures({{1, 0.54f, 0.5f}}), (CallLog{"top g3 id1 f0", "top g2 id1 f0"}));
    EXPECT_EQ(rig.input.m_TouchHandler.m_Gestures[0].state, 2);
    // The stored kind goes from 6 to 3, so the axis survives the change. The end is then reported
    // as 9, as for a scroll, and no longer as 6.
    EXPECT_EQ(rig.input.m_TouchHandler.m_Gestures[0].kind, 3);
    EXPECT_EQ(rig.Gestures({}), (CallLog{"top g9 id1 f4"}));
}

TEST(GUIInputGestures, AnUndecidedFlickStandingStillIsDecidedHorizontal) {
    TouchRig rig;
    rig.Frame({{1, 0.5f, 0.5f}});
    // diagonal: neither axis wins by the factor 2
    EXPECT_EQ(rig.Gestures({{1, 0.51f, 0.51f}}), (CallLog{"top g2 id1 f0"}));
    // Both axes moved by 0.01, a ratio of 1 where 2 is needed. The flick has started but holds the
    // undecided kind 5, so just the move is reported, without a direction.
    EXPECT_EQ(rig.input.m_TouchHandler.m_Gestures[0].kind, 5);
    // The same position again: with no movement to compare, the direction falls to horizontal. The
    // move is reported too, although the touch stood still.
    EXPECT_EQ(rig.Gestures({{1, 0.51f, 0.51f}}), (CallLog{"top g3 id1 f0", "top g2 id1 f0"}));
    EXPECT_EQ(rig.input.m_TouchHandler.m_Gestures[0].kind, 6);
    EXPECT_EQ(rig.Gestures({}), (CallLog{"top g6 id1 f4"}));
}

TEST(GUIInputGestures, AConsumedDirectionReportHoldsBackTheMove) {
    TouchRig rig;
    RecordingLayer* high = rig.AddLayer("high", 1);
    // The layer consumes kind 3 and nothing else. Without it the same step sends a 3 and then a 2,
    // as in the scroll test above; here the 2 is missing for both layers.
    high->consumeGestureKind = 3;
    rig.Frame({{1, 0.5f, 0.5f}});
    rig.Frame({{1, 0.503f, 0.5f}});
    // every input-handling layer gets the gesture, the lower one with the consumed mark
    EXPECT_EQ(rig.Gestures({{1, 0.506f, 0.5f}}), (CallLog{"high g3 id1 f0", "top g3 id1 f2"}));
}

TEST(GUIInputGestures, ThresholdsScaleWithTheDisplayHeight) {
    struct Case {
        int height;
        float scrollStart, scroll, flickStart, flick;
    };
    // A height of 1536 gives the same values as 768, so the thresholds do not shrink on a larger
    // display. At 640 all four are three times as large.
    for (const Case& c :
         {Case{768, 0.001f, 0.001f, 0.007f, 0.001f}, Case{1536, 0.001f, 0.001f, 0.007f, 0.001f},
          Case{640, 0.003f, 0.003f, 0.021f, 0.003f}}) {
        TouchRig rig(c.height);
        // The thresholds are globals, not members of the input, so each pass has to build its rig
        // for its own height before reading them.
        EXPECT_FLOAT_EQ(GUI::gScrollStartTreshold, c.scrollStart) << c.height;
        EXPECT_FLOAT_EQ(GUI::gScrollTreshold, c.scroll) << c.height;
        EXPECT_FLOAT_EQ(GUI::gFlickStartTreshold, c.flickStart) << c.height;
        EXPECT_FLOAT_EQ(GUI::gFlickTreshold, c.flick) << c.height;
        // a move of 0.002 scrolls at full size and is still a tap at 640
        rig.Frame({{1, 0.5f, 0.5f}});
        rig.Frame({{1, 0.502f, 0.5f}});
        // The move of 0.002 lies between the two scroll starts, 0.001 and 0.003, and below both
        // flick starts. The end is therefore a scroll (9) or a tap (1), but not a flick.
        EXPECT_EQ(rig.Gestures({}), (CallLog{c.height == 640 ? "top g1 id1 f4" : "top g9 id1 f4"}));
    }
}

TEST(GUIInputDelivery, TouchesBeginningTogetherAreBothPrimaryALaterOneIsSecondary) {
    TouchRig rig;
    rig.top->logGestures = false;
    // Positions are cut to whole pixels: 0.1 * 768 is 76.8 and gives 76, and 0.2 * 1024 is 204.8
    // and gives 204.
    EXPECT_EQ(rig.Frame({{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}),
              (CallLog{"top t0 id1 102,76", "top t0 id2 204,153"}));
    // The s marks a secondary touch. It is settled when the touch goes down and then kept: touches
    // 3 and 4 still carry it in the last frame below, where no primary touch was left.
    EXPECT_EQ(rig.Frame({{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}, {3, 0.3f, 0.3f}}),
              (CallLog{"top t2 id1 102,76", "top t2 id2 204,153", "top t0 id3 307,230 s"}));
    // primary or not is decided before the frame's lifted touches go: still secondary
    EXPECT_EQ(
        rig.Frame({{3, 0.3f, 0.3f}, {4, 0.4f, 0.4f}}),
        (CallLog{"top t2 id3 307,230 s", "top t0 id4 409,307 s", "top t1 id1 102,76", "top t1 id2 204,153"}));
    // with no primary touch left, a new touch is primary again
    EXPECT_EQ(rig.Frame({{3, 0.3f, 0.3f}, {4, 0.4f, 0.4f}, {5, 0.5f, 0.5f}}),
              (CallLog{"top t2 id3 307,230 s", "top t2 id4 409,307 s", "top t0 id5 512,384"}));
}

TEST(GUIInputDelivery, ThirtyTwoHeldTouchesAllocateNothingAfterTheirFirstFrame) {
    TouchRig rig;
    rig.top->logGestures = rig.top->logTouches = false;
    // Fills the pad directly, because Frame takes a list written out in the source. The offset
    // moves all 32 touches together, which keeps their gestures busy as well.
    auto frame = [&](float offset) {
        Qo::Gamepad& pad = Qo::gamepads[0];
        pad.touchCount = 32;
        for (int i = 0; i < 32; ++i)
            pad.touches[i] = Qo::Gamepad::Touch{100 + i, 2, 0.01f * float(i) + offset, 0.5f, 1.0f};
        rig.input.Update(1.0f / 60.0f, 0, rig.layers);
    };
    frame(0);
    // The storage addresses after the first frame. A list that grew or was rebuilt would normally
    // move its items, so equal addresses at the end stand for no new allocation.
    const auto* touches = rig.input.m_TouchHandler.m_Touches.getItems();
    const auto* gestures = rig.input.m_TouchHandler.m_Gestures.getItems();
    for (int i = 1; i < 20; ++i)
        frame(0.002f * float(i));
    // Lifts all touches and then puts 32 down again. Emptying the lists must keep their storage,
    // or this second filling would allocate.
    Qo::gamepads[0].touchCount = 0;
    rig.input.Update(1.0f / 60.0f, 0, rig.layers);
    frame(0);
    EXPECT_EQ(rig.input.m_TouchHandler.m_Touches.getItems(), touches);
    EXPECT_EQ(rig.input.m_TouchHandler.m_Gestures.getItems(), gestures);
    EXPECT_EQ(rig.input.m_TouchHandler.m_Touches.getCount(), 32);
}

TEST(GUIInputDelivery, TouchesStopAtTheFirstConsumerGesturesReachEveryInputHandlingLayer) {
    TouchRig rig;
    RecordingLayer* deaf = rig.AddLayer("deaf", 1);
    RecordingLayer* high = rig.AddLayer("high", 2);
    deaf->handleInput = false;
    high->consumeTouches = true;
    // The consumer keeps the touch from the top layer, but the gesture made from that touch still
    // arrives there, and without a consumed mark (f0).
    EXPECT_EQ(rig.Frame({{1, 0.5f, 0.5f}}),
              (CallLog{"high t0 id1 512,384", "high g0 id1 f0", "top g0 id1 f0"}));
    // The top layer now sees the touch go up although it never saw it go down, since consuming is
    // decided anew for each event.
    high->consumeTouches = false;
    EXPECT_EQ(rig.Frame({}),
              (CallLog{"high g1 id1 f4", "top g1 id1 f4", "high t1 id1 512,384", "top t1 id1 512,384"}));
}

TEST(GUIInputDelivery, AnOwnedTouchAndItsGestureReachOnlyTheOwnerEndIncluded) {
    TouchRig rig;
    // Declared after the rig because both write to its log. They are destroyed before it.
    RecordingTouchHandler owner("owner", &rig.log), other("other", &rig.log);
    owner.Activate();
    // The touch has to exist before it can be owned, so its down event still goes to the layers.
    // Ownership takes effect from the next frame.
    rig.Frame({{7, 0.5f, 0.5f}});
    EXPECT_FALSE(rig.input.SetTouchInputOwner(8, &owner)) << "no such touch";
    EXPECT_TRUE(rig.input.SetTouchInputOwner(7, &owner));
    EXPECT_FALSE(rig.input.SetTouchInputOwner(7, &other)) << "already owned";
    // The handler captures the touch on a move here, as it never got the down event; hence "enter"
    // after t2. The jump of 0.1 also makes the gesture a flick, which ends with 6 below.
    EXPECT_EQ(rig.Frame({{7, 0.6f, 0.5f}}),
              (CallLog{"owner t2 id7 614,384", "owner enter 7", "owner g3 id7 f0", "owner g2 id7 f0"}));
    EXPECT_EQ(rig.Frame({}), (CallLog{"owner g6 id7 f4", "owner t1 id7 512,384", "owner leave 7"}));

    // released ownership: the layers see the touch again
    rig.Frame({{9, 0.5f, 0.5f}});
    EXPECT_TRUE(rig.input.SetTouchInputOwner(9, &owner));
    // Ownership is given up by handler, not by touch id. Touch 9 is then free, which is why the
    // other handler can take it at the end.
    rig.input.RemoveTouchInputOwner(&owner);
    EXPECT_EQ(rig.Frame({{9, 0.5f, 0.5f}}), (CallLog{"top t2 id9 512,384"}));
    EXPECT_TRUE(rig.input.SetTouchInputOwner(9, &other));
}

// ---- touch input handlers ----

GUI::sTouchEventData TouchEvent(int type, int id, uint16_t flags = 0) {
    // The position is left at its default, which the handler logs below show as 0,0. The events
    // are kept in named variables because the handlers take them by reference and may change them.
    GUI::sTouchEventData e;
    e.type = type;
    e.id = id;
    e.flags = flags;
    return e;
}

TEST(GUITouchInputHandler, CapturesFollowsAndLetsGoOfATouch) {
    CallLog log;
    RecordingTouchHandler h("h", &log);
    h.Activate();
    // With hit off the event is still logged, but the touch is not captured, so the first t0 in
    // the log has no "enter" after it.
    h.hit = false;
    auto down = TouchEvent(GUI::TouchType_Down, 3);
    EXPECT_FALSE(h.OnTouchEvent(down));
    h.hit = true;
    EXPECT_TRUE(h.OnTouchEvent(down));
    EXPECT_TRUE(h.IsTouchOver(3));
    // An id of -1 asks whether any touch is over, here and again after the release.
    EXPECT_TRUE(h.IsTouchOver(-1));
    auto foreign = TouchEvent(GUI::TouchType_Move, 4);
    EXPECT_FALSE(h.OnTouchEvent(foreign)) << "another touch while one is tracked";
    auto foreignUp = TouchEvent(GUI::TouchType_Up, 4);
    EXPECT_FALSE(h.OnTouchEvent(foreignUp)) << "up only for the tracked id";
    // A touch must be confirmed between two updates to stay tracked. The first update finds the
    // mark left by the capture and uses it up; the second finds none and drops the touch, which
    // logs "leave".
    h.Update(0.01f);
    EXPECT_EQ(h.m_TrackedTouch, 3) << "it was over since the last update";
    h.Update(0.01f);
    EXPECT_EQ(h.m_TrackedTouch, -1) << "not over since the last update: it left";
    EXPECT_TRUE(h.OnTouchEvent(down));
    auto up = TouchEvent(GUI::TouchType_Up, 3);
    EXPECT_TRUE(h.OnTouchEvent(up));
    EXPECT_FALSE(h.IsTouchOver(-1));
    EXPECT_EQ(log, (CallLog{"h t0 id3 0,0", "h t0 id3 0,0", "h enter 3", "h t2 id4 0,0", "h t1 id4 0,0",
                            "h leave 3", "h t0 id3 0,0", "h enter 3", "h t1 id3 0,0", "h leave 3"}));
}

TEST(GUITouchInputHandler, APendingTouchLeavesBeforeACapture) {
    CallLog log;
    RecordingTouchHandler h("h", &log);
    h.Activate();
    // Puts the handler into the pending state directly. Its id is logged as -2, and it leaves
    // before touch 6 enters, so enter and leave stay paired.
    h.m_TrackedTouch = GUI::TouchId_Pending;
    auto move = TouchEvent(GUI::TouchType_Move, 6);
    EXPECT_TRUE(h.OnTouchEvent(move));
    EXPECT_EQ(log, (CallLog{"h t2 id6 0,0", "h leave -2", "h enter 6"}));
    // type 3 checks a tracked touch
    auto check = TouchEvent(GUI::TouchType_Check, 6);
    // Clears the mark by hand, so that the check event alone can have set it again.
    h.m_Over = false;
    EXPECT_TRUE(h.OnTouchEvent(check));
    EXPECT_TRUE(h.m_Over);
}

TEST(GUITouchHandlerList, SecondaryTouchesAndConsumedGesturesReachOnlyMultiTouchHandlers) {
    CallLog log;
    RecordingTouchHandler single("single", &log), multi("multi", &log), later("later", &log),
        off("off", &log);
    // Neither of the first two handlers hits, so neither captures the touch and it can travel on
    // to the last one. The handler called off is never activated and stays silent although it is
    // first in the list.
    single.hit = false;
    multi.multiTouch = true;
    multi.hit = false;
    single.consumeGestures = true;
    GUI::cGUITouchHandler list;
    for (RecordingTouchHandler* h : {&off, &single, &multi, &later})
        h->AddTo(&list);
    for (RecordingTouchHandler* h : {&single, &multi, &later})
        h->Activate();
    // A secondary touch is offered to the multi-touch handler alone. That one does not hit, so the
    // list reports the touch as not handled.
    auto secondary = TouchEvent(GUI::TouchType_Down, 2, GUI::TouchFlag_Secondary);
    EXPECT_FALSE(list.OnTouch(secondary));
    EXPECT_EQ(log, (CallLog{"multi t0 id2 0,0 s"}));
    log.clear();
    auto primary = TouchEvent(GUI::TouchType_Down, 1);
    EXPECT_TRUE(list.OnTouch(primary));
    EXPECT_EQ(log, (CallLog{"single t0 id1 0,0", "multi t0 id1 0,0", "later t0 id1 0,0", "later enter 1"}));
    log.clear();
    GUI::sGestureData g;
    g.id = 1;
    // The first handler consumes the gesture, which sets flag 2. The multi-touch handler still
    // gets it, with that mark.
    list.OnGesture(g);
    EXPECT_EQ(log, (CallLog{"single g0 id1 f0", "multi g0 id1 f2"})) << "later skips the consumed gesture";
}

TEST(GUIInputRays, ConvertTouchToMapsTheCentreToZeroAndTheTopLeftPixelToMinusOnePlusOne) {
    Qo::Fp::OrthoCamera camera; // frustum -1..1, near 1, far 10, at the origin
    GUI::sTouchEventData centre;
    // Half of 320 by 240, so both axes map to 0. The near plane is at z -1 and the far plane at
    // -10, which makes the direction -9 long on z.
    centre.x = 160;
    centre.y = 120;
    GUI::cGUIInput::ConvertTouchTo(centre, camera, 320, 240);
    EXPECT_EQ(centre.flags, GUI::TouchFlag_Ray);
    EXPECT_FLOAT_EQ(centre.rayOrigin.x, 0);
    EXPECT_FLOAT_EQ(centre.rayOrigin.y, 0);
    EXPECT_FLOAT_EQ(centre.rayDirection.z, -9) << "far point minus near point";

    GUI::sGestureData corner;
    // The position stays at its default of 0,0, the top left pixel. Pixel y grows downwards and
    // camera y upwards, so x gives -1 but y gives +1. The camera is orthographic, so the ray does
    // not lean sideways even at the corner.
    GUI::cGUIInput::ConvertTouchTo(corner, camera, 320, 240);
    EXPECT_EQ(corner.flags, unsigned(GUI::GestureFlag_Ray));
    EXPECT_FLOAT_EQ(corner.rayOrigin.x, -1);
    EXPECT_FLOAT_EQ(corner.rayOrigin.y, 1);
    EXPECT_FLOAT_EQ(corner.rayDirection.x, 0);
}

} // namespace
