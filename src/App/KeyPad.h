#pragma once

// The keyboard as the device's game pad: keys held in a key table (filled by SDL key events
// or by an input script) become the pad's buttons and analog values, the nudge keys one
// frame of device acceleration, and the start key a call of the start handler. A script's
// arrow, Enter, Backspace and Escape keys also reach the menus as the window's keys do (the
// pad's key buttons: arrows the d-pad, Enter selects, Backspace and Escape go back, Escape
// also pauses a table).

#include "Qo/Array.h"
#include "Qo/Gamepad.h"
#include "Qo/InputScript.h"
#include "Qo/String.h"

class KeyPad : public Qo::PadSource {
public:
    enum Key {
        LeftFlipper,
        RightFlipper,
        Plunger,
        Back,
        NudgeLeft,
        NudgeRight,
        NudgeUp,
        Start,
        Enter,  // the plunger, and the menus' select
        Down,   // only the menus' d-pad
        Escape, // only the menus' back and the table's pause
        Home,   // the face button the GUI takes for Home
        KeyCount
    };
    // The pad's buttons the keys press.
    enum {
        PlungerButton = 0,
        BackButton = 1,
        HomeButton = 3,
        LeftFlipperButton = 13,
        RightFlipperButton = 14
    };
    // The acceleration of a nudge key's frame, in g: its high-pass part stays above every
    // sensitivity's threshold of the motion nudge.
    static constexpr float nudgeAcceleration = 5.0f;

    // The pad part of a game controller the keys add to (may be null; not owned).
    Qo::PadSource* inner = nullptr;
    // Called on the start key's press.
    void (*onStart)() = nullptr;

    // A key goes down or up; the nudge and start keys act once per press.
    void press(Key key, bool down);
    // The script's lines of that frame, in order (frames count from 1).
    void playScript(long frame);
    // Before the frame: a pressed nudge key's acceleration for this frame only, into the
    // device's sample (orientation as the pad holds it); after the frame the sample is put
    // back.
    void beginFrame(int orientation);
    void endFrame();

    void read(uint32_t& buttons, float* analog) override;
    bool isGameController() const override { return inner && inner->isGameController(); }

    bool held(Key key) const { return m_held[key]; }

    // The key named in a script ("lshift", "z", "rshift", "m", "space", "enter", "backspace",
    // "left", "right", "up", "down", "escape", "s", "home"); false for another name.
    static bool keyNamed(const Qo::PureString& name, Key& key);
    // Reads "frame key down|up" and "frame touch ID down|move|up X Y" lines (blank lines
    // skipped; frames from 1, not decreasing). False with "line N: ..." in error for a bad line.
    bool parseScript(const Qo::PureString& text, Qo::String& error);
    // The script's fingers down, published as the view's touches while a script plays.
    Qo::DynamicArray<Qo::EAGLTouch>& scriptTouches() { return m_script.touches; }

private:
    void pressScripted(int key, bool down);
    // The menus' key bits of the keys held (Qo::Constants::GuiKeys).
    uint32_t guiKeyBits() const;
    bool m_held[KeyCount] = {};
    int m_nudges = 0; // bit per nudge key pressed since the last frame
    bool m_nudging = false;
    float m_saved[3] = {0, 0, 0};
    Qo::InputScript m_script;
};
