#pragma once

// The GUI test kit's frame runner: fixed frame time, an input script applied on its frames
// (the program's "--input" lines: "FRAME KEY down|up" with the program's key names, and
// "FRAME touch ID down|move|up X Y", X and Y 0-1 from the top left), then the engine's
// gamepad and the GUI root stepped; what the frame left is read back from Qo::gamepads.

#include "Qo/Gamepad.h"
#include "Qo/InputScript.h"

#include <string>
#include <vector>

namespace qotest {

// The program's keys as the pad sees them: held keys become its buttons (plunger 0, back 1,
// flippers 13 and 14); nudge and start keys have no button and are only recorded.
class ScriptKeys : public Qo::PadSource {
public:
    enum Key { LeftFlipper, RightFlipper, Plunger, Back, NudgeLeft, NudgeRight, NudgeUp, Start, KeyCount };
    static const Qo::InputScript::KeyName names[];
    static const int nameCount;

    bool held[KeyCount] = {};
    std::vector<std::string> presses; // "plunger down", in order

    void press(int key, bool down);
    void read(uint32_t& buttons, float* analog) override;
};

class FrameRunner {
public:
    float dt = 1.0f / 60.0f;
    long frame = 0; // the last frame run; the first is 1
    Qo::InputScript script;
    ScriptKeys keys;

    FrameRunner();
    ~FrameRunner();
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    // The script's text; false with "line N: ..." in error for a bad line.
    bool load(const std::string& text, std::string& error);
    // One frame: the script's lines of it, the gamepad, then the GUI root when it has a host.
    void step();
    void run(int frames) {
        for (int i = 0; i < frames; ++i)
            step();
    }

    // Read-back of the frame's input.
    const Qo::Gamepad& pad() const { return Qo::gamepads[0]; }
    uint32_t buttons() const { return pad().buttons; }

private:
    Qo::DynamicArray<Qo::EAGLTouch>* m_previousTouches;
    Qo::PadSource* m_previousSource;
};

} // namespace qotest
