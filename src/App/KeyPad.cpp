/*
 * Merges keyboard state into the pad and the device's motion sample. Key changes enter through
 * press, directly or from a script by way of pressScripted, and leave a table of held keys and a
 * mask of pending nudges. read lays the held keys over the inner pad's values, while beginFrame
 * and endFrame bracket a frame, swapping the shared acceleration sample and putting it back, so
 * they belong in pairs around the code that reads the sample.
 */
#include "App/KeyPad.h"

#include "Qo/GlView.h"
#include "Qo/SharedConstants.h"

namespace {

const Qo::InputScript::KeyName keyNames[] = {
    {"lshift", KeyPad::LeftFlipper},
    {"z", KeyPad::LeftFlipper},
    {"rshift", KeyPad::RightFlipper},
    {"m", KeyPad::RightFlipper},
    {"space", KeyPad::Plunger},
    {"enter", KeyPad::Enter},
    {"backspace", KeyPad::Back},
    {"left", KeyPad::NudgeLeft},
    {"right", KeyPad::NudgeRight},
    {"up", KeyPad::NudgeUp},
    {"down", KeyPad::Down},
    {"escape", KeyPad::Escape},
    {"s", KeyPad::Start},
    {"home", KeyPad::Home},
};

bool isNudge(KeyPad::Key key) {
    return key == KeyPad::NudgeLeft || key == KeyPad::NudgeRight || key == KeyPad::NudgeUp;
}

} // namespace

bool KeyPad::keyNamed(const Qo::PureString& name, Key& key) {
    for (const Qo::InputScript::KeyName& entry : keyNames) {
        if (name == Qo::PureString(entry.name)) {
            key = Key(entry.key);
            return true;
        }
    }
    return false;
}

// Only a change from up to down counts as a press, so a repeated down event for a held key does
// not nudge or start again. A release leaves the pending nudge bit set, so a tap shorter than a
// frame still nudges.
void KeyPad::press(Key key, bool down) {
    const bool pressed = down && !m_held[key];
    m_held[key] = down;
    if (!pressed)
        return;
    if (isNudge(key))
        m_nudges |= 1 << key;
    else if (key == Start && onStart)
        onStart();
}

void KeyPad::pressScripted(int key, bool down) {
    // Taken before press updates the held table; afterwards the key would already look held and no
    // pulse would be sent.
    const bool pressed = down && !m_held[key];
    press(Key(key), down);
    // As the window's Escape: one pulse of the start button per press.
    if (pressed && key == Escape)
        Qo::gamepads[0].pulseButtons |= Qo::Constants::GuiKeys::escapeStart;
    // Assigned rather than or-ed, so that a released key's bit disappears.
    Qo::gamepads[0].keyButtons = guiKeyBits();
}

uint32_t KeyPad::guiKeyBits() const {
    namespace keys = Qo::Constants::GuiKeys;
    const struct {
        Key key;
        uint32_t bits;
    } map[] = {{NudgeUp, keys::up},       {Down, keys::down},   {NudgeLeft, keys::left},
               {NudgeRight, keys::right}, {Enter, keys::enter}, {Back, keys::backspace},
               {Escape, keys::escape}};
    uint32_t bits = 0;
    for (const auto& m : map)
        if (m_held[m.key])
            bits |= m.bits;
    return bits;
}

void KeyPad::playScript(long frame) {
    m_script.play(frame, Qo::Delegate<void(int, bool)>::create<KeyPad, &KeyPad::pressScripted>(*this));
}

void KeyPad::beginFrame(int orientation) {
    if (m_nudges == 0)
        return;
    for (int i = 0; i < 3; ++i)
        m_saved[i] = Qo::eaglAcceleration[i];
    // The controller reads the sample turned by the orientation: sideways is the first or
    // second axis, signed, so that a left nudge is the same push on the table in each.
    float side = 0;
    // Left and right together cancel to zero, yet the axis is still overwritten. A left nudge
    // alone gives side 5, which is written as -5 to the first axis in orientation 1 and as 5 in
    // orientation 3.
    if (m_nudges & 1 << NudgeLeft)
        side += nudgeAcceleration;
    if (m_nudges & 1 << NudgeRight)
        side -= nudgeAcceleration;
    switch (orientation) {
    case 1:
        Qo::eaglAcceleration[0] = -side;
        break;
    case 2:
        Qo::eaglAcceleration[1] = -side;
        break;
    case 3:
        Qo::eaglAcceleration[0] = side;
        break;
    default:
        Qo::eaglAcceleration[1] = side;
        break;
    }
    if (m_nudges & 1 << NudgeUp)
        Qo::eaglAcceleration[2] = nudgeAcceleration;
    // Clearing the mask limits a key that stays held to one frame; m_nudging tells endFrame that
    // m_saved holds a sample to restore.
    m_nudges = 0;
    m_nudging = true;
}

void KeyPad::endFrame() {
    if (!m_nudging)
        return;
    for (int i = 0; i < 3; ++i)
        Qo::eaglAcceleration[i] = m_saved[i];
    m_nudging = false;
}

void KeyPad::read(uint32_t& buttons, float* analog) {
    if (inner)
        inner->read(buttons, analog);
    if (m_held[LeftFlipper]) {
        buttons |= 1u << LeftFlipperButton;
        analog[Qo::Gamepad::AnalogLeftFlipper] = 1.0f;
    }
    if (m_held[RightFlipper]) {
        buttons |= 1u << RightFlipperButton;
        analog[Qo::Gamepad::AnalogRightFlipper] = 1.0f;
    }
    // Two keys share this button, so it stays down until both are released.
    if (m_held[Plunger] || m_held[Enter])
        buttons |= 1u << PlungerButton;
    if (m_held[Back])
        buttons |= 1u << BackButton;
    if (m_held[Home])
        buttons |= 1u << HomeButton;
}

bool KeyPad::parseScript(const Qo::PureString& text, Qo::String& error) {
    m_script.rewind();
    return m_script.parse(text, keyNames, int(sizeof keyNames / sizeof keyNames[0]), error);
}
