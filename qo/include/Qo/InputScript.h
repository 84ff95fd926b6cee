#pragma once

// A scripted input: lines "FRAME KEY down|up" (key names from the caller's table) and
// "FRAME touch ID down|move|up X Y" (X and Y 0-1 from the left and top edges), applied on
// their frame. Touches go to a finger list that the caller publishes as the view's touches
// (eaglTouches), so the gamepad takes them like a screen's.

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/GlView.h"
#include "Qo/String.h"

namespace Qo {

class InputScript {
public:
    struct KeyName {
        const char* name;
        int key;
    };
    enum Kind { Kind_Key, Kind_Touch };
    enum Action { Action_Down, Action_Move, Action_Up };
    struct Line {
        long frame;
        Kind kind;
        Action action;
        int key; // Kind_Key
        int id;  // Kind_Touch
        float x, y;
    };
    // Fingers down at once.
    static constexpr int maxTouches = 32;

    DynamicArray<Line> lines;
    // The fingers down, in the order of first contact.
    DynamicArray<EAGLTouch> touches;

    // Blank lines are skipped; frames count from 1 and never decrease. A touch goes down
    // once, moves and lifts only while down. False, with "line N: ..." in error and no
    // lines kept, for a bad line.
    bool parse(const PureString& text, const KeyName* names, int nameCount, String& error);
    // Applies the lines of every frame up to this one, in order: touches to the list, keys
    // through onKey(key, down).
    void play(long frame, Delegate<void(int, bool)> onKey);
    // Back to the first line, no finger down.
    void rewind();

private:
    int m_next = 0;
};

} // namespace Qo
