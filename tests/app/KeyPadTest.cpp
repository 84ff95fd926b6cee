// The keyboard as the device's pad: the key script, the buttons and analog values the keys
// hold, the one frame of acceleration a nudge key gives, and the start key.

#include "App/KeyPad.h"

#include "Qo/Gamepad.h"
#include "Qo/GlView.h"
#include "Qo/SharedConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Qo::PureString P(const std::string& s) {
    return Qo::PureString(s.c_str(), int(s.size()));
}

std::string S(const Qo::String& s) {
    // A null text is replaced by "", since a std::string must not be built from a null pointer.
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

TEST(KeyPad, TheScriptPressesItsKeysOnTheirFramesInOrder) {
    KeyPad keys;
    Qo::String error;
    // The text mixes what the parser must accept: a blank first line, a CRLF ending, indentation,
    // a blank line in the middle and no final newline.
    ASSERT_TRUE(keys.parseScript(P("\n3 z down\r\n3 space down\n  5 z up\n\n7 space up"), error)) << S(error);
    keys.playScript(2);
    EXPECT_FALSE(keys.held(KeyPad::LeftFlipper));
    keys.playScript(3);
    EXPECT_TRUE(keys.held(KeyPad::LeftFlipper));
    EXPECT_TRUE(keys.held(KeyPad::Plunger));
    // Plays each line not yet played whose frame is at or before the given one, so the jump from 3
    // to 6 still releases z from frame 5, while space waits for 7.
    keys.playScript(6); // a frame skipped still plays its lines
    EXPECT_FALSE(keys.held(KeyPad::LeftFlipper));
    EXPECT_TRUE(keys.held(KeyPad::Plunger));
    keys.playScript(7);
    EXPECT_FALSE(keys.held(KeyPad::Plunger));
}

TEST(KeyPad, TheScriptsTouchLinesMoveItsFingers) {
    KeyPad keys;
    Qo::String error;
    ASSERT_TRUE(keys.parseScript(
        P("2 touch 1 down 0.25 0.5\n2 space down\n4 touch 1 move 0.75 0.5\n6 touch 1 up 0.75 0.5"), error))
        << S(error);
    // The frames asked for fall between the script's: 3 plays both lines of frame 2, and 5 plays
    // the move of frame 4. The move changes the finger in place, so the count stays 1 until the up
    // on frame 6 removes it.
    keys.playScript(1);
    EXPECT_EQ(keys.scriptTouches().count, 0);
    keys.playScript(3);
    ASSERT_EQ(keys.scriptTouches().count, 1);
    EXPECT_FLOAT_EQ(keys.scriptTouches()[0].x, 0.25f);
    EXPECT_TRUE(keys.held(KeyPad::Plunger));
    keys.playScript(5);
    ASSERT_EQ(keys.scriptTouches().count, 1);
    EXPECT_FLOAT_EQ(keys.scriptTouches()[0].x, 0.75f);
    keys.playScript(6);
    EXPECT_EQ(keys.scriptTouches().count, 0);
}

TEST(KeyPad, ABadScriptLineIsNamedAndNothingIsKept) {
    // In turn: an unknown action, an unknown key, frame 0 (frames count from 1), a frame that is
    // no number, a missing word, a word too many, frames that run backwards, and a negative frame.
    for (const char* text : {"1 z sideways", "1 q down", "0 z down", "x z down", "1 z", "1 z down extra",
                             "5 z down\n4 z up", "-1 z down"}) {
        KeyPad keys;
        Qo::String error;
        EXPECT_FALSE(keys.parseScript(P(text), error)) << text;
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with "line ".
        EXPECT_EQ(S(error).rfind("line ", 0), 0u) << text << ": " << S(error);
    }
    KeyPad keys;
    Qo::String error;
    EXPECT_FALSE(keys.parseScript(P("1 z down\n\n3 z dwn"), error));
    EXPECT_EQ(S(error).rfind("line 3:", 0), 0u) << S(error);
    keys.playScript(5);
    EXPECT_FALSE(keys.held(KeyPad::LeftFlipper));
}

TEST(KeyPad, KeysHoldThePadsButtonsAndFlipperAnalogsOverTheControllersOwn) {
    struct Inner : Qo::PadSource {
        void read(uint32_t& buttons, float* analog) override {
            // ORs its bit in and sets a single analog, so what the keys hold and what the
            // controller holds can both be seen in one read.
            buttons |= 1u << 5;
            analog[17] = 0.5f;
        }
    } inner;
    KeyPad keys;
    keys.inner = &inner;
    keys.press(KeyPad::LeftFlipper, true);
    keys.press(KeyPad::RightFlipper, true);
    keys.press(KeyPad::Plunger, true);
    keys.press(KeyPad::Back, true);
    uint32_t buttons = 0;
    float analog[Qo::Gamepad::kAnalogCount] = {};
    keys.read(buttons, analog);
    // Flipper keys give bits 13 and 14, the plunger bit 0, back bit 1, and the inner source bit 5:
    // 0x6023 in all.
    EXPECT_EQ(buttons, (1u << 13) | (1u << 14) | 1u | (1u << 1) | (1u << 5));
    EXPECT_EQ(analog[13], 1.0f);
    EXPECT_EQ(analog[14], 1.0f);
    EXPECT_EQ(analog[17], 0.5f);
    keys.press(KeyPad::LeftFlipper, false);
    // Each read gets zeroed storage, because a source that only adds to it would leave the old
    // flipper bit and analog standing.
    buttons = 0;
    float cleared[Qo::Gamepad::kAnalogCount] = {};
    keys.read(buttons, cleared);
    EXPECT_EQ(buttons & (1u << 13), 0u);
    EXPECT_EQ(cleared[13], 0.0f);
}

TEST(KeyPad, ANudgeKeyIsOneFrameOfAccelerationAndStartActsOncePerPress) {
    // Static so that the captureless lambda below can reach it.
    static int starts = 0;
    KeyPad keys;
    keys.onStart = [] { ++starts; };
    const float before[3] = {0.1f, 0.2f, -1.0f};
    struct Case {
        KeyPad::Key key;
        int orientation;
        int axis;
        float value;
    };
    const float a = KeyPad::nudgeAcceleration;
    // Each step of orientation turns the left nudge a quarter: +a on axis 1, -a on axis 0, -a on
    // axis 1, +a on axis 0. The up nudge uses axis 2.
    for (const Case& c : {Case{KeyPad::NudgeLeft, 0, 1, a}, Case{KeyPad::NudgeRight, 0, 1, -a},
                          Case{KeyPad::NudgeLeft, 1, 0, -a}, Case{KeyPad::NudgeLeft, 2, 1, -a},
                          Case{KeyPad::NudgeLeft, 3, 0, a}, Case{KeyPad::NudgeUp, 0, 2, a}}) {
        for (int i = 0; i < 3; ++i)
            Qo::eaglAcceleration[i] = before[i];
        keys.press(c.key, true);
        keys.press(c.key, true); // held: no second nudge
        keys.beginFrame(c.orientation);
        // The nudge replaces the reading on its axis and is not added to it: a left nudge at
        // orientation 0 gives a, not 0.2 + a. endFrame then puts the saved readings back.
        EXPECT_EQ(Qo::eaglAcceleration[c.axis], c.value) << c.key << " " << c.orientation;
        keys.endFrame();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Qo::eaglAcceleration[i], before[i]);
        keys.beginFrame(c.orientation); // still held: nothing more
        EXPECT_EQ(Qo::eaglAcceleration[c.axis], before[c.axis]);
        keys.endFrame();
        // The same pad serves all the cases, so the key must be let go or the next press of it
        // would count as still held.
        keys.press(c.key, false);
    }
    // Four calls but two presses: the repeat while held is ignored, and the release arms the key
    // again.
    keys.press(KeyPad::Start, true);
    keys.press(KeyPad::Start, true);
    keys.press(KeyPad::Start, false);
    keys.press(KeyPad::Start, true);
    EXPECT_EQ(starts, 2);
    for (float& v : Qo::eaglAcceleration)
        v = 0;
}

// A script's menu keys reach the menus as the window's do: the arrows as the d-pad, Enter as the
// select (and the plunger), Backspace and Escape as back, Escape once more as the pause pulse.
TEST(KeyPad, TheScriptsMenuKeysAreThePadsKeyButtons) {
    namespace gui = Qo::Constants::GuiKeys;
    struct Case {
        const char* key;
        uint32_t bits;
        uint32_t buttons; // the pad's own buttons the key holds
    };
    // Enter and backspace act on both sides, as a menu bit and as a pad button; arrows and escape
    // give menu bits only, and space, z and home pad buttons only.
    for (const Case& c : {Case{"left", gui::left, 0}, Case{"right", gui::right, 0}, Case{"up", gui::up, 0},
                          Case{"down", gui::down, 0}, Case{"enter", gui::enter, 1u},
                          Case{"backspace", gui::backspace, 1u << 1}, Case{"escape", gui::escape, 0},
                          Case{"space", 0, 1u}, Case{"z", 0, 1u << 13}, Case{"home", 0, 1u << 3}}) {
        // The gamepads are global and outlive each KeyPad, so the pulse that escape leaves behind
        // is cleared here before the next case.
        Qo::gamepads[0].keyButtons = 0;
        Qo::gamepads[0].pulseButtons = 0;
        KeyPad keys;
        Qo::String error;
        ASSERT_TRUE(keys.parseScript(P(std::string("1 ") + c.key + " down\n2 " + c.key + " up"), error))
            << S(error);
        keys.playScript(1);
        EXPECT_EQ(Qo::gamepads[0].keyButtons, c.bits) << c.key;
        uint32_t buttons = 0;
        float analog[Qo::Gamepad::kAnalogCount] = {};
        keys.read(buttons, analog);
        EXPECT_EQ(buttons, c.buttons) << c.key;
        EXPECT_EQ(Qo::gamepads[0].pulseButtons, std::string(c.key) == "escape" ? gui::escapeStart : 0u)
            << c.key;
        keys.playScript(2);
        EXPECT_EQ(Qo::gamepads[0].keyButtons, 0u) << c.key;
    }
    Qo::gamepads[0].pulseButtons = 0;
}

} // namespace
