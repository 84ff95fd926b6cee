// The GUI input's pad: press, held and auto-repeat frames, sticks, the face-button switch,
// the order of a frame's events and their way through the layers.

#include "GUI/GUI.h"
#include "support/InputFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qotest::CallLog;
using qotest::RecordingLayer;

// One input over the shared pad 0, with its host installed in the GUI root for the test.
struct PadRig {
    // The scope comes first because host is a reference into it. As members are destroyed in
    // reverse order, it also outlives the input and the layers.
    qotest::GUIScope scope{new qotest::CountingHost, false};
    qotest::CountingHost& host = static_cast<qotest::CountingHost&>(*scope.host);
    GUI::cGUIInput input;
    GUI::tGUILayerList layers;
    CallLog log;
    // Borrowed pointer: the layer list takes the object over through the SharedPointer in the
    // constructor, so it must not be used once the list has dropped the layer.
    RecordingLayer* top;

    PadRig() {
        // The pad is a global shared by the tests, so it is reset on the way in and again in the
        // destructor. Otherwise a button left down by one test would count as held in the next.
        Qo::gamepads[0] = Qo::Gamepad();
        top = new RecordingLayer("top", 0, &log);
        layers.add(Qo::SharedPointer<GUI::cGUILayer>(top));
    }
    ~PadRig() { Qo::gamepads[0] = Qo::Gamepad(); }
    // One frame with the pad as set; the events it sent.
    CallLog Frame(float dt) {
        // Clearing first limits the log to this frame's events. The return is a copy, so a caller
        // can keep it across later frames.
        log.clear();
        input.Update(dt, 0, layers);
        return log;
    }
};

// The frames (1-based) in which a button pressed in frame 1 and held repeats, from the rule:
// the first repeat at or after 0.5 s after the press, then after 0.3, 0.18, 0.108 and 0.08 s.
std::vector<int> ExpectedRepeats(float dt, int frames) {
    std::vector<int> out;
    // The clock starts at dt, not 0, because the press frame has already taken one step. The wait
    // of 0.5 s therefore counts from the end of frame 1.
    float clock = dt;
    float interval = 0.5f;
    float next = clock + interval;
    for (int frame = 2; frame <= frames; ++frame) {
        clock += dt;
        if (clock >= next) {
            // Each gap is 0.6 times the one before: 0.5, 0.3, 0.18, 0.108. The next would be
            // 0.0648 and is raised to the floor of 0.08.
            interval = std::fmax(interval * 0.6f, 0.08f);
            // The next time is counted from the frame that fired, not from the time that was due,
            // so lateness adds up. At dt 0.0625 the repeat due at 0.8625 fires at 0.875, and the
            // one after it is due at 1.055.
            next = clock + interval;
            out.push_back(frame);
        }
    }
    return out;
}

TEST(GUIInputPad, PressHeldAndRepeatFramesFollowTheShrinkingGaps) {
    for (float dt : {1.0f / 60.0f, 0.0625f, 0.05f}) {
        PadRig rig;
        rig.input.Initialize();
        // About three seconds of frames, 48 of them at dt 0.0625. That is long enough for the gaps
        // to shrink to the floor, which the check for at least six repeats makes sure of.
        const int frames = int(3.0f / dt);
        const std::vector<int> repeats = ExpectedRepeats(dt, frames);
        // from the rule, independent of dt: 0.5 s, then gaps of 0.3, 0.18, 0.108, 0.08
        ASSERT_GE(repeats.size(), 6u);
        Qo::gamepads[0].buttons = GUI::PadBit_Face2;
        EXPECT_EQ(rig.Frame(dt), (CallLog{"top b2/0"})) << dt;
        std::vector<int> seen;
        for (int frame = 2; frame <= frames; ++frame) {
            const CallLog events = rig.Frame(dt);
            // A repeat does not replace the held event: such a frame carries both, the repeat (1)
            // before the held one (2). The other frames after the press carry the held event
            // alone.
            if (events == CallLog{"top b2/1", "top b2/2"})
                seen.push_back(frame);
            else
                EXPECT_EQ(events, (CallLog{"top b2/2"})) << "frame " << frame << " dt " << dt;
        }
        EXPECT_EQ(seen, repeats) << dt;
        // the first repeat at or after 0.5 s after the press frame
        EXPECT_GE(float(repeats[0] - 1) * dt + 1e-5f, 0.5f);
        // Frame n lies n - 1 steps after the press. At dt 0.0625 the first repeat is frame 9, 8
        // steps or 0.5 s after it, while frame 8 is at 0.4375 s and still too early.
        EXPECT_LT(float(repeats[0] - 2) * dt, 0.5f);
        Qo::gamepads[0].buttons = 0;
        EXPECT_TRUE(rig.Frame(dt).empty()) << "a release sends nothing";
        EXPECT_TRUE(rig.Frame(dt).empty());
    }
}

TEST(GUIInputPad, RepeatGapsAreExactOnABinaryFrameTime) {
    // dt = 1/16 s: the press in frame 1 at 0.0625; repeats at 0.5625 (+0.5), 0.875 (>= 0.8625),
    // 1.0625 (>= 1.055), 1.1875 (>= 1.1705), 1.3125 (>= 1.2675), then every 0.08 s on the grid.
    PadRig rig;
    rig.input.Initialize();
    Qo::gamepads[0].buttons = GUI::PadBit_Face0;
    rig.Frame(0.0625f);
    std::vector<int> seen;
    // Two events in a frame mean repeat plus held, so the size alone marks a repeat. As 1/16 has
    // an exact binary form, the clock gathers no rounding error and the frame numbers can be
    // written out.
    for (int frame = 2; frame <= 24; ++frame)
        if (rig.Frame(0.0625f).size() == 2)
            seen.push_back(frame);
    // The last step shows the grid at work: after frame 21 at 1.3125 the next repeat is due at
    // 1.3925. Frame 22 is at 1.375, too early, so frame 23 at 1.4375 sends it.
    EXPECT_EQ(seen, (std::vector<int>{9, 14, 17, 19, 21, 23}));
}

TEST(GUIInputPad, AFramesEventsGoOutInTableRowOrder) {
    PadRig rig;
    rig.input.Initialize();
    // The bits are combined out of order on purpose: the expected order follows neither this
    // expression nor the code numbers, as 7 comes before 4 and 14 before 11.
    Qo::gamepads[0].buttons = GUI::PadBit_11 | GUI::PadBit_Right | GUI::PadBit_Up | GUI::PadBit_Face1 |
                              GUI::PadBit_14 | GUI::PadBit_Down | GUI::PadBit_Left | GUI::PadBit_Face3 |
                              GUI::PadBit_12 | GUI::PadBit_15 | GUI::PadBit_Face0 | GUI::PadBit_Face2;
    EXPECT_EQ(rig.Frame(0.01f),
              (CallLog{"top b0/0", "top b1/0", "top b2/0", "top b3/0", "top b7/0", "top b4/0", "top b6/0",
                       "top b5/0", "top b14/0", "top b15/0", "top b12/0", "top b11/0"}));
}

TEST(GUIInputPad, TheFaceButtonSwitchSwapsCodesZeroAndOne) {
    PadRig rig;
    // Set before Initialize, so the test holds whether the switch is read there or in each frame.
    rig.host.xoSwitch = true;
    rig.input.Initialize();
    Qo::gamepads[0].buttons = GUI::PadBit_Face0;
    EXPECT_EQ(rig.Frame(0.01f), (CallLog{"top b1/0"}));
    // This lets go of Face0 and presses Face1 in the same frame. A release sends nothing, so one
    // event is left.
    Qo::gamepads[0].buttons = GUI::PadBit_Face1;
    EXPECT_EQ(rig.Frame(0.01f), (CallLog{"top b0/0"}));
}

TEST(GUIInputPad, SticksPastPointEightActAsDirectionButtons) {
    struct Case {
        int axis;
        float value;
        int code; // -1: nothing
    };
    // Exactly 0.8 in either direction gives nothing, so the limit itself is excluded. The two
    // vertical axes number their codes in opposite order: positive is 7 against 4 on the left
    // stick, but 30 against 31 on the right.
    const Case cases[] = {
        {Qo::Gamepad::AnalogLeftStickY, 0.8f, -1},    {Qo::Gamepad::AnalogLeftStickY, 0.81f, 7},
        {Qo::Gamepad::AnalogLeftStickY, -0.81f, 4},   {Qo::Gamepad::AnalogLeftStickX, -0.8f, -1},
        {Qo::Gamepad::AnalogLeftStickX, -0.81f, 6},   {Qo::Gamepad::AnalogLeftStickX, 0.81f, 5},
        {Qo::Gamepad::AnalogRightStickX, -0.81f, 28}, {Qo::Gamepad::AnalogRightStickX, 0.81f, 29},
        {Qo::Gamepad::AnalogRightStickY, 0.81f, 30},  {Qo::Gamepad::AnalogRightStickY, -0.81f, 31},
        {Qo::Gamepad::AnalogRightStickY, 0.8f, -1},
    };
    for (const Case& c : cases) {
        PadRig rig;
        rig.input.Initialize();
        Qo::gamepads[0].analog[c.axis] = c.value;
        const std::string press = "top b" + std::to_string(c.code) + "/0";
        const std::string held = "top b" + std::to_string(c.code) + "/2";
        const std::string repeat = "top b" + std::to_string(c.code) + "/1";
        const CallLog none;
        EXPECT_EQ(rig.Frame(0.1f), c.code < 0 ? none : CallLog{press}) << c.axis << " " << c.value;
        EXPECT_EQ(rig.Frame(0.1f), c.code < 0 ? none : CallLog{held});
        // Frames 3 to 5 pass unchecked. The frame after them is the sixth, five steps of 0.1 s
        // after the press, where the first repeat is due.
        for (int i = 0; i < 3; ++i)
            rig.Frame(0.1f);
        const CallLog both{repeat, held};
        EXPECT_EQ(rig.Frame(0.1f), c.code < 0 ? none : both) << "0.5 s after the press";
    }
}

TEST(GUIInputPad, TheEnginesTopFourBitsAreNotButtons) {
    PadRig rig;
    rig.input.Initialize();
    // This sets bits 28 to 31, the same numbers as the right stick's codes in the test above.
    // Those codes must come from the analog values, not from the raw mask.
    Qo::gamepads[0].buttons = 0xF0000000u;
    EXPECT_TRUE(rig.Frame(0.01f).empty());
}

TEST(GUIInputPad, ButtonsGoTopDownToTheFirstConsumerSkippingLayersWithoutInput) {
    PadRig rig;
    // Drops the rig's own layer so that the expected logs hold just the four added here. rig.top
    // is not used from here on.
    rig.layers.removeAll();
    auto* low = new RecordingLayer("low", 0, &rig.log);
    auto* middle = new RecordingLayer("middle", 1, &rig.log);
    auto* deaf = new RecordingLayer("deaf", 2, &rig.log);
    auto* high = new RecordingLayer("high", 3, &rig.log);
    for (RecordingLayer* l : {low, middle, deaf, high})
        rig.layers.add(Qo::SharedPointer<GUI::cGUILayer>(l));
    deaf->handleInput = false;
    middle->consumeButtons = true;
    rig.input.Initialize();
    Qo::gamepads[0].buttons = GUI::PadBit_Face0;
    EXPECT_EQ(rig.Frame(0.01f), (CallLog{"high b0/0", "middle b0/0"}));
    middle->consumeButtons = false;
    // The low layer gets a held event for a press it never saw. Consuming applies to one event in
    // one frame and is not remembered for the button.
    EXPECT_EQ(rig.Frame(0.01f), (CallLog{"high b0/2", "middle b0/2", "low b0/2"}));
}

TEST(GUIInputPad, InitializeStartsOverAndAsksForTheKeyRootOnce) {
    PadRig rig;
    rig.input.Initialize();
    Qo::gamepads[0].buttons = GUI::PadBit_Face0;
    rig.Frame(0.01f);
    // The pad still has Face0 down here. Without the reset the next frame would report it as held
    // (2) instead of as a new press (0).
    rig.input.Initialize();
    EXPECT_EQ(rig.Frame(0.01f), (CallLog{"top b0/0"})) << "the button state was zeroed";
    EXPECT_EQ(rig.host.keyRootQueries, 1);
    EXPECT_EQ(rig.input.m_PadSelector, -1);
    rig.input.SetControllerDeviceIndex(0);
    EXPECT_EQ(rig.input.m_PadSelector, 0);
    // Index 0 was accepted just before, while 3 puts the selector back to -1, the value it has
    // after Initialize.
    rig.input.SetControllerDeviceIndex(3);
    EXPECT_EQ(rig.input.m_PadSelector, -1);
}

} // namespace
