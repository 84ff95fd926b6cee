/*
 * Reads a text script of timed key and touch events and plays it back frame by frame. parse checks
 * the whole text and fills lines in frame order, or leaves lines empty and reports the first bad
 * line. play then moves m_next forward through lines, passing keys to a callback and keeping
 * touches as the set of fingers now down. rewind returns to the start without parsing again. The
 * order and pairing that parse enforces are what let play work with one forward cursor.
 */
#include "Qo/InputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Qo {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A whole word as a number of the C library's syntax; false for anything else.
bool wordToLong(const PureString& word, long& out) {
    // The zeroed buffer supplies the terminator that the word, a slice of the script, lacks; hence
    // the length must stay below the buffer size.
    char digits[24] = {};
    if (word.getLength() == 0 || word.getLength() >= int(sizeof digits))
        return false;
    std::memcpy(digits, word.getText(), size_t(word.getLength()));
    // strtol would also take leading white space or a plus sign, so the first character is checked
    // here. A lone minus passes this test but fails below, where stop still points at it.
    if (!(digits[0] >= '0' && digits[0] <= '9') && digits[0] != '-')
        return false;
    char* stop = nullptr;
    errno = 0;
    out = std::strtol(digits, &stop, 10);
    return *stop == 0 && errno == 0;
}

bool wordToFloat(const PureString& word, float& out) {
    char digits[32] = {};
    if (word.getLength() == 0 || word.getLength() >= int(sizeof digits))
        return false;
    std::memcpy(digits, word.getText(), size_t(word.getLength()));
    char* stop = nullptr;
    out = std::strtof(digits, &stop);
    // strtof accepts words such as inf and nan and returns infinity on overflow; isfinite turns
    // all of these down.
    return *stop == 0 && std::isfinite(out);
}

int findTouch(const DynamicArray<int>& down, int id) {
    for (int i = 0; i < down.count; ++i)
        if (down[i] == id)
            return i;
    return -1;
}

} // namespace

// Each failure leaves the loop body by break, which skips the ++number, so the reported number is
// that of the bad line itself. Blank lines use continue and are still counted.
bool InputScript::parse(const PureString& text, const KeyName* names, int nameCount, String& error) {
    lines.destroy();
    rewind();
    DynamicArray<int> down; // touch ids down at this point of the script
    const char* p = text.getText();
    const char* end = p + text.getLength();
    long previous = 1;
    const char* problem = nullptr;
    int number = 1;
    for (; p < end && !problem; ++number) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        PureString words[7];
        int count = 0;
        for (const char* q = p; q < lineEnd;) {
            while (q < lineEnd && isSpace(*q))
                ++q;
            const char* start = q;
            while (q < lineEnd && !isSpace(*q))
                ++q;
            if (q > start) {
                // Words past the seventh are counted but not stored, so an overlong line still
                // fails the exact count checks below.
                if (count < 7)
                    words[count] = PureString(start, int(q - start));
                ++count;
            }
        }
        p = lineEnd + 1;
        if (count == 0)
            continue;
        Line line = {};
        if (!wordToLong(words[0], line.frame) || line.frame < 1) {
            problem = "the frame is not a number from 1";
            break;
        }
        // Equal frames are allowed and keep their order in the text; play relies on frames never
        // going down, as it stops at the first later line.
        if (line.frame < previous) {
            problem = "the frame is before the previous line's";
            break;
        }
        previous = line.frame;
        // This test comes before the key names, so a key called touch could not be scripted.
        if (count >= 2 && words[1] == PureString("touch")) {
            line.kind = Kind_Touch;
            // Only the words read next are required here; the exact count is checked after the
            // action, so a wrong action is reported ahead of a missing coordinate.
            if (count < 4) {
                problem = "a touch line is FRAME touch ID down|move|up X Y";
                break;
            }
            long id = 0;
            if (!wordToLong(words[2], id) || id < 0 || id > 0x7FFFFFFF) {
                problem = "the touch id is not a number from 0";
                break;
            }
            line.id = int(id);
            if (words[3] == PureString("down"))
                line.action = Action_Down;
            else if (words[3] == PureString("move"))
                line.action = Action_Move;
            else if (words[3] == PureString("up"))
                line.action = Action_Up;
            else {
                problem = "the touch action is not down, move or up";
                break;
            }
            if (count != 6) {
                problem = "a touch line is FRAME touch ID down|move|up X Y";
                break;
            }
            if (!wordToFloat(words[4], line.x) || !wordToFloat(words[5], line.y) || line.x < 0 ||
                line.x > 1 || line.y < 0 || line.y > 1) {
                problem = "the touch position is not two numbers from 0 to 1";
                break;
            }
            // The down list replays the touches as the script goes, so a second down, or a move or
            // up without a down, is refused at parse time. After an up the same id may go down
            // again.
            const int at = findTouch(down, line.id);
            if (line.action == Action_Down) {
                if (at >= 0) {
                    problem = "the touch is already down";
                    break;
                }
                if (down.count >= maxTouches) {
                    problem = "more than 32 touches down";
                    break;
                }
                down.add(line.id);
            } else if (at < 0) {
                problem = "the touch is not down";
                break;
            } else if (line.action == Action_Up) {
                down.removeAt(at);
            }
        } else {
            line.kind = Kind_Key;
            if (count != 3) {
                problem = "a key line is FRAME KEY down|up";
                break;
            }
            bool known = false;
            for (int i = 0; i < nameCount && !known; ++i) {
                if (words[1] == PureString(names[i].name)) {
                    line.key = names[i].key;
                    known = true;
                }
            }
            if (!known) {
                problem = "unknown key";
                break;
            }
            if (words[2] == PureString("down"))
                line.action = Action_Down;
            else if (words[2] == PureString("up"))
                line.action = Action_Up;
            else {
                problem = "the key action is not down or up";
                break;
            }
        }
        lines.add(line);
    }
    if (problem) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "line %d: %s", number, problem);
        error.set(buffer, int(std::strlen(buffer)));
        lines.destroy();
        return false;
    }
    return true;
}

// Delivers every line not yet played up to and including this frame, so skipped frames are caught
// up: play(3) then play(6) hands out frames 4, 5 and 6 together, in script order. A touch whose
// down and up both fall in one call leaves no entry in touches.
void InputScript::play(long frame, Delegate<void(int, bool)> onKey) {
    while (m_next < lines.count && lines[m_next].frame <= frame) {
        const Line& line = lines[m_next++];
        if (line.kind == Kind_Key) {
            onKey(line.key, line.action == Action_Down);
            continue;
        }
        int at = -1;
        for (int i = 0; i < touches.count; ++i)
            if (touches[i].id == line.id)
                at = i;
        if (line.action == Action_Down) {
            // Ids start at 0, so adding 1 keeps the first field from being zero.
            if (at < 0)
                touches.add(EAGLTouch{uintptr_t(line.id) + 1, line.id, line.x, line.y});
        } else if (at >= 0) {
            touches[at].x = line.x;
            touches[at].y = line.y;
            if (line.action == Action_Up)
                touches.removeAt(at);
        }
    }
}

void InputScript::rewind() {
    m_next = 0;
    touches.destroy();
}

} // namespace Qo
