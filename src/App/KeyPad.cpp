#include "App/KeyPad.h"

#include <cstdlib>
#include <cstring>

#include "Qo/GlView.h"

namespace {

struct KeyName {
    const char* name;
    KeyPad::Key key;
};

const KeyName keyNames[] = {
    {"lshift", KeyPad::LeftFlipper}, {"z", KeyPad::LeftFlipper},  {"rshift", KeyPad::RightFlipper},
    {"m", KeyPad::RightFlipper},     {"space", KeyPad::Plunger},  {"enter", KeyPad::Plunger},
    {"backspace", KeyPad::Back},     {"left", KeyPad::NudgeLeft}, {"right", KeyPad::NudgeRight},
    {"up", KeyPad::NudgeUp},         {"s", KeyPad::Start},
};

bool isNudge(KeyPad::Key key) {
    return key == KeyPad::NudgeLeft || key == KeyPad::NudgeRight || key == KeyPad::NudgeUp;
}

} // namespace

bool KeyPad::keyNamed(const Qo::PureString& name, Key& key) {
    for (const KeyName& entry : keyNames) {
        if (name == Qo::PureString(entry.name)) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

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

void KeyPad::playScript(long frame) {
    while (m_next < m_script.count && m_script[m_next].frame <= frame) {
        press(m_script[m_next].key, m_script[m_next].down);
        ++m_next;
    }
}

void KeyPad::beginFrame(int orientation) {
    if (m_nudges == 0)
        return;
    for (int i = 0; i < 3; ++i)
        m_saved[i] = Qo::eaglAcceleration[i];
    // The controller reads the sample turned by the orientation: sideways is the first or
    // second axis, signed, so that a left nudge is the same push on the table in each.
    float side = 0;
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
    if (m_held[Plunger])
        buttons |= 1u << PlungerButton;
    if (m_held[Back])
        buttons |= 1u << BackButton;
}

bool KeyPad::parseScript(const Qo::PureString& text, Qo::String& error) {
    m_script.destroy();
    m_next = 0;
    const char* p = text.getText();
    const char* end = p + text.getLength();
    long previous = 1;
    for (int number = 1; p < end; ++number) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        // Up to three words; a fourth is an error.
        Qo::PureString words[4];
        int count = 0;
        for (const char* q = p; q < lineEnd;) {
            while (q < lineEnd && (*q == ' ' || *q == '\t' || *q == '\r'))
                ++q;
            const char* start = q;
            while (q < lineEnd && *q != ' ' && *q != '\t' && *q != '\r')
                ++q;
            if (q > start && count < 4)
                words[count++] = Qo::PureString(start, int(q - start));
        }
        p = lineEnd + 1;
        if (count == 0)
            continue;
        ScriptLine line;
        bool ok = count == 3;
        if (ok) {
            char digits[16] = {};
            ok = words[0].getLength() < 12;
            if (ok) {
                std::memcpy(digits, words[0].getText(), size_t(words[0].getLength()));
                char* stop = nullptr;
                line.frame = std::strtol(digits, &stop, 10);
                ok = *stop == 0 && digits[0] >= '0' && digits[0] <= '9' && line.frame >= previous;
            }
        }
        ok = ok && keyNamed(words[1], line.key);
        ok = ok && (words[2] == Qo::PureString("down") || words[2] == Qo::PureString("up"));
        if (!ok) {
            error.format("line %n: not \"frame key down|up\" with a known key and frames from 1 in order",
                         number);
            m_script.destroy();
            return false;
        }
        line.down = words[2] == Qo::PureString("down");
        previous = line.frame;
        m_script.add(line);
    }
    return true;
}
