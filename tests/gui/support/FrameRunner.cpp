/*
 * Drives the gamepad and GUI from a script at a fixed frame time. Script lines change the held
 * keys, the pad reads those keys as buttons and analog values, and the GUI is then processed. A
 * runner puts its own touches and key source into the engine's globals while it lives.
 */
#include "gui/support/FrameRunner.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/GlView.h"

namespace qotest {

// The program's key names.
const Qo::InputScript::KeyName ScriptKeys::names[] = {
    {"lshift", LeftFlipper}, {"z", LeftFlipper},  {"rshift", RightFlipper},
    {"m", RightFlipper},     {"space", Plunger},  {"enter", Plunger},
    {"backspace", Back},     {"left", NudgeLeft}, {"right", NudgeRight},
    {"up", NudgeUp},         {"s", Start},
};
const int ScriptKeys::nameCount = int(sizeof names / sizeof names[0]);

namespace {
// Indexed by ScriptKeys::Key, so the order must match that enum.
const char* const keyWords[] = {"left flipper", "right flipper", "plunger",  "back",
                                "nudge left",   "nudge right",   "nudge up", "start"};
}

void ScriptKeys::press(int key, bool down) {
    if (key < 0 || key >= KeyCount)
        return;
    held[key] = down;
    presses.push_back(std::string(keyWords[key]) + (down ? " down" : " up"));
}

// Bits are added to what the caller passes in. A held flipper sets its button and also its analog
// value at full travel.
void ScriptKeys::read(uint32_t& buttons, float* analog) {
    if (held[LeftFlipper]) {
        buttons |= 1u << 13;
        analog[Qo::Gamepad::AnalogLeftFlipper] = 1.0f;
    }
    if (held[RightFlipper]) {
        buttons |= 1u << 14;
        analog[Qo::Gamepad::AnalogRightFlipper] = 1.0f;
    }
    if (held[Plunger])
        buttons |= 1u << 0;
    if (held[Back])
        buttons |= 1u << 1;
}

FrameRunner::FrameRunner() : m_previousTouches(Qo::eaglTouches), m_previousSource(Qo::gamepads[0].padSource) {
    Qo::eaglTouches = &script.touches;
    Qo::gamepads[0].padSource = &keys;
}

// Puts back what the constructor found, so nested runners must end in reverse order of creation.
FrameRunner::~FrameRunner() {
    Qo::eaglTouches = m_previousTouches;
    Qo::gamepads[0].padSource = m_previousSource;
}

// The frame count restarts at 0 even when parsing fails.
bool FrameRunner::load(const std::string& text, std::string& error) {
    Qo::String message;
    const bool ok = script.parse(Qo::PureString(text.data(), int(text.size())), ScriptKeys::names,
                                 ScriptKeys::nameCount, message);
    error = ok ? std::string() : std::string(message.getText(), size_t(message.getLength()));
    frame = 0;
    return ok;
}

// The count rises first, so the first step plays the lines of frame 1. The script must play before
// processAll, or a key would reach the pad one frame late.
void FrameRunner::step() {
    ++frame;
    script.play(frame, Qo::Delegate<void(int, bool)>::create<ScriptKeys, &ScriptKeys::press>(keys));
    const int orientation = GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetOrientation() : 0;
    Qo::Gamepad::processAll(dt, orientation);
    if (GUI::gGUI.m_Host)
        GUI::gGUI.Process(dt);
}

} // namespace qotest
