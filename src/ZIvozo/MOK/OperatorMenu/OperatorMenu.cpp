/*
 * Runs the operator menu frame by frame: one key action goes to the focused element, the element
 * draws through a GUIDisplay made for that frame, and the idle count decides when it is told to
 * idle. Two pointers carry the state. Without a focus, Process closes the menu; without an active
 * table, keys are ignored and Process answers false. Activate must come first, since it sets the
 * table, and Onend clears both. The idle ticks also drive blinking and scrolling, so a key press
 * restarts all three.
 */
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"

#include <cmath>
#include <cstdint>

#include "App/Controller.h"
#include "DotMatrix/dotmatrix_device.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

// Start value of both coordinates in TextAt, kept when a position is neither a number nor a known
// code. The column is then raised to 0, but the row stays out of range and the line is not drawn.
constexpr float mostNegative = -3.40282346638528859812e+38f;
// A stick counts only in the frame in which it crosses this limit, so holding it over gives one
// step and not one per frame.
constexpr float stickThreshold = 0.9f;
constexpr int displayWidth = 128;
constexpr int displayHeight = 32;
// A frame step never counts more ticks than this; the rest of a longer step is dropped.
constexpr int maxTicksPerFrame = 1 << 16;

// trunc(v) as a 32-bit number; false for a value not finite or beyond 32 bits.
bool ToInt(float v, int& out) {
    // The limits are exact floats (2 to the 31st). The upper one is excluded and the lower one
    // allowed, as in a 32-bit int; converting anything outside would be undefined behaviour.
    if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f)
        return false;
    out = int(v);
    return true;
}

// trunc(v), saturating at the 32-bit limits (NaN gives the largest column).
int Saturate(float v) {
    // Negated on purpose: every comparison with NaN is false, so NaN leaves here and never reaches
    // the cast.
    if (!(v < 2147483648.0f))
        return 0x7FFFFFFF;
    if (v < -2147483648.0f)
        return -0x7FFFFFFF - 1;
    return int(v);
}

// Matches a single letter in either case against a or b, which must be given in upper case; b = 0
// means there is no second choice.
bool IsCode(const Qo::PureString& text, char a, char b = 0) {
    if (text.getLength() != 1)
        return false;
    char c = text.getText()[0];
    if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    return c == a || (b && c == b);
}

// A number when the whole text reads as one.
bool ReadNumber(const Qo::PureString& text, float& out) {
    // On failure out keeps its value, which lets TextAt set a default beforehand.
    if (text.getLength() <= 0 || !text.isFloat())
        return false;
    out = text.asFloat();
    return true;
}

bool IsA(GLTarget* object, const char* className) {
    return object && GLTarget::IsInstanceOf(object->desc, Qo::PureString(className));
}

} // namespace

// ---- texts ---------------------------------------------------------------------------------------

GLUcs2 OMText::LookUp(GLEngine* engine, const GLStr& key) {
    if (key.IsEmpty())
        return GLUcs2();
    return GLInterface::Get()->GetString(key, DMHost::UseEnglish(engine));
}

GLUcs2 OMText::LookUpU16(GLEngine* engine, const GLUcs2& key) {
    if (key.IsEmpty())
        return GLUcs2();
    return GLInterface::Get()->GetStringU16(key, DMHost::UseEnglish(engine));
}

int OMText::PutNumber(unsigned short* out, int capacity, long long value, int minDigits) {
    char digits[24];
    int count = 0;
    // Negated as unsigned, because the smallest 64-bit value has no positive counterpart in a
    // signed type.
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Digits are stored lowest first, so padding zeros go at the end and come out in front. The
    // sign is not counted: -5 with minDigits 2 gives "-05".
    while (count < minDigits && count < int(sizeof digits))
        digits[count++] = '0';
    int n = 0;
    if (value < 0 && n < capacity)
        out[n++] = '-';
    // A buffer that is too small loses the last digits without notice; the result is the number of
    // units written.
    while (count > 0 && n < capacity)
        out[n++] = (unsigned short)digits[--count];
    return n;
}

GLUcs2 Sec2Time(GLEngine*, float seconds) {
    // Rounded as a whole first, so that 59.5 s reads 00:01:00 rather than 00:00:60.
    long long s = 0;
    const double rounded = std::floor(double(seconds) + 0.5);
    if (std::isfinite(rounded) && rounded >= 0.0 && rounded < 9223372036854775808.0)
        s = (long long)rounded;
    const long long days = s / 86400;
    // Example: 90061 s gives 1 day, 25 - 24 = 1 hour, 1501 - 1500 = 1 minute and 90061 - 90060 = 1
    // second, shown as 01:01:01 after the day part.
    const long long hours = s / 3600 - 24 * days;
    const long long minutes = s / 60 - 60 * (s / 3600);
    const long long secs = s - 60 * (s / 60);
    unsigned short units[96];
    int n = 0;
    if (s >= 86400) {
        n += OMText::PutNumber(units + n, 96 - n, days, 1);
        units[n++] = ' ';
        const GLUcs2 day = GLInterface::Get()->GetString(Qo::PureString("day"), false);
        // Stopping the word at 60 units keeps room in the 96 for the space and the eight units of
        // the time.
        for (int i = 0; i < day.GetLength() && n < 60; ++i)
            units[n++] = day.GetText()[i];
        units[n++] = ' ';
    }
    n += OMText::PutNumber(units + n, 96 - n, hours, 2);
    units[n++] = ':';
    n += OMText::PutNumber(units + n, 96 - n, minutes, 2);
    units[n++] = ':';
    n += OMText::PutNumber(units + n, 96 - n, secs, 2);
    GLUcs2 out;
    out.Set(units, unsigned(n));
    return out;
}

// ---- GUIDisplay ----------------------------------------------------------------------------------

DotMatrix* GUIDisplay::GetDotMatrix() const {
    return menu ? DMHost::GetDotMatrix(menu->engine) : nullptr;
}

DotMatrixDevice* GUIDisplay::GetDevice() const {
    DotMatrix* dm = GetDotMatrix();
    return dm ? dm->GetDevice() : nullptr;
}

void GUIDisplay::Clear() {
    if (DotMatrixDevice* device = GetDevice())
        device->clearPresentBuffer(0);
}

int GUIDisplay::TextAt(const Qo::PureString& hpos, const Qo::PureString& vpos, const Qo::PureUcs2& text,
                       bool blink, float minX) {
    // Upper case for a to z only, as the C locale's toupper does.
    unsigned short units[GLFont::workingUnits];
    int length = text.getLength();
    if (length > GLFont::workingUnits)
        length = GLFont::workingUnits;
    // Works on a local copy, so the caller's text is unchanged; units beyond the font's working
    // size are cut off.
    for (int i = 0; i < length; ++i) {
        const unsigned short c = text.getUnits()[i];
        units[i] = c >= 'a' && c <= 'z' ? (unsigned short)(c - 'a' + 'A') : c;
    }
    const GLDotMatrixTextRef laidOut =
        DotMatrix::Text(menu ? menu->Getfont() : nullptr, GLUcs2::Ref(units, unsigned(length)));
    const float w = float(laidOut->width);
    const float h = float(laidOut->height);

    float x = mostNegative;
    ReadNumber(hpos, x);
    if (IsCode(hpos, 'L')) {
        x = 0.0f;
    } else if (IsCode(hpos, 'R')) {
        // 126 leaves the two columns that the width test below adds, so right-aligned text just
        // fits: w = 40 gives x = 86, and 86 + 40 + 2 = 128 does not scroll. A minX of 0 means no
        // left limit; another one can push the text right until it has to scroll.
        x = 126.0f - w;
        if (minX != 0.0f && minX > x)
            x = minX;
    } else if (IsCode(hpos, 'C')) {
        x = (126.0f - w) / 2.0f;
        if (minX != 0.0f && minX > x)
            x = minX;
    }
    if (x < 0.0f)
        x = 0.0f;

    float y = mostNegative;
    ReadNumber(vpos, y);
    if (IsCode(vpos, 'U', 'T'))
        y = 0.0f;
    else if (IsCode(vpos, 'D', 'B'))
        y = float(displayHeight) - h;
    else if (IsCode(vpos, 'C'))
        y = (float(displayHeight) - h) / 2.0f;

    DotMatrixDevice* device = GetDevice();
    int column = 0, row = 0;
    // A position beyond 32 bits suppresses the drawing only; the column after the text is still
    // answered.
    const bool placeable = ToInt(x + 0.5f, column) && ToInt(y + 0.5f, row);
    // Example with x = 0 and w = 150: over is -24. At tick 0 the sine is 1 and the shift 0; at
    // tick 120 it is -1 and the shift 24, which brings the end into view. The factor 1.2 with the
    // clamp makes the rests at both ends. Only the start column moves, while the column and width
    // passed for the visible part stay fixed. Scrolling text does not blink.
    if (x + w + 2.0f > float(displayWidth)) {
        // Too wide: slides left until its end shows, rests, slides back, every 240 ticks.
        const float over = float(displayWidth) - x - (w + 2.0f);
        const int ticks = menu ? menu->idleTicks : 0;
        const float phase = float(ticks) / 240.0f + 0.25f;
        float k = 1.2f * std::sin(2.0f * 3.14159265358979323846f * phase);
        k = k < -1.0f ? -1.0f : (k > 1.0f ? 1.0f : k);
        const float shift = std::trunc(over * (k - 1.0f) / 2.0f + 0.5f);
        int start = 0;
        if (device && placeable && ToInt(x - shift + 0.5f, start) && column < displayWidth)
            device->drawText(*laidOut.Get(), start, row, column, row, displayWidth - column, int(h));
    } else if (!(blink && menu && !blinkOn)) {
        if (device && placeable && column < displayWidth)
            device->drawText(*laidOut.Get(), column, row, column, row, displayWidth - column, int(h));
    }
    // Answered in the dark half of a blink too, so whatever is placed after the text does not
    // jump.
    return Saturate(x + w + 3.0f + 0.5f);
}

bool GUIDisplay::DisaplyAnim(DotmatrixAnimation* animation) {
    DotMatrixMovie* movie = animation ? animation->movie : nullptr;
    if (!movie)
        return false;
    DotMatrixDevice* device = GetDevice();
    // A negative frame means nothing to show; the answer still comes from the movie's playing
    // flag, with or without a device.
    const int frame = movie->frameToShow();
    if (device && frame >= 0)
        device->drawImage(&movie->frames[frame], 0, 0, 0, 0, displayWidth, displayHeight);
    return movie->playing;
}

// ---- OperatorMenu --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(OperatorMenu)

void OperatorMenu::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIParent::GetDescStatic(), registered, "OperatorMenu", &OperatorMenu::Create, false);
    const int saved = GLConstants::propertyFlagSerializable;
    // The providers are static because AddProperty receives their addresses, which must outlive
    // this call. The 240 repeats the initial value of m_IdleCount; change both together.
    static GLInt64PVP idleCountProvider(240);
    desc.AddProperty<&OperatorMenu::SetIdleCount, &OperatorMenu::GetIdleCount>("IdleCount",
                                                                               &idleCountProvider, saved);
    static GLObjectPVPGLFont fontProvider;
    desc.AddProperty<&OperatorMenu::Setfont, &OperatorMenu::GetfontRef>("font", &fontProvider, saved);
    static GLObjectPVPSampleBase sampleProvider;
    desc.AddProperty<&OperatorMenu::Setsnd_enter, &OperatorMenu::Getsnd_enter>("snd_enter", &sampleProvider,
                                                                               saved);
    desc.AddProperty<&OperatorMenu::Setsnd_back, &OperatorMenu::Getsnd_back>("snd_back", &sampleProvider,
                                                                             saved);
    desc.AddProperty<&OperatorMenu::Setsnd_nav_left, &OperatorMenu::Getsnd_nav_left>("snd_nav_left",
                                                                                     &sampleProvider, saved);
    desc.AddProperty<&OperatorMenu::Setsnd_nav_right, &OperatorMenu::Getsnd_nav_right>(
        "snd_nav_right", &sampleProvider, saved);
    desc.AddProperty<&OperatorMenu::Setsnd_failed, &OperatorMenu::Getsnd_failed>("snd_failed",
                                                                                 &sampleProvider, saved);
    desc.AddProperty<&OperatorMenu::Setsnd_save, &OperatorMenu::Getsnd_save>("snd_save", &sampleProvider,
                                                                             saved);
    desc.AddSlot<&OperatorMenu::Onend>("end");
    desc.AddSlot<&OperatorMenu::OnDMD_OperatorMenuMode>("DMD_OperatorMenuMode");
    AddDMDPlacementSlots<OperatorMenu>(desc);
    desc.AddSignal("needAnExit", "void", SignalneedAnExitIndex());
    GLTarget::RegisterTarget(&desc);
}

void OperatorMenu::Initialize() {
    settingsHandler = engine ? engine->GetSingleton(GLStr::Ref("SettingsHandler"), false) : nullptr;
    activeTable = nullptr;
    // The elements clear their parent when they initialise: every one of them is
    // initialised before the tree is built, whatever the order of creation.
    if (engine) {
        GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("GUIElement"));
        for (GLTarget* object = nullptr; it.GetNext(object);)
            object->CheckInitialized();
    }
    // Announces this menu as parent to whatever is connected to the Childs signal. It has to
    // follow the loop above, or an element initialised later would clear the parent again.
    Focus mine;
    mine.parent = this;
    EmitValue(SignalChildsIndex(), mine);
    forceFactory = false;
    idleTicks = 0;
}

// The table is set before the first child takes the focus, so code run by TakeFocus already finds
// the menu open. If the engine is not a GLTable, the menu stays closed.
void OperatorMenu::Activate() {
    activeTable = dynamic_cast<GLTable*>(engine);
    forceFactory = false;
    if (children.count > 0)
        children[0]->TakeFocus();
}

void OperatorMenu::Play(SampleBase* sample) {
    if (sample)
        sample->Play();
}

// Turns frame time into whole ticks of 1/60 s and carries the rest over: 0.04 s from an empty
// remainder gives 2 ticks and leaves about 0.0067 s. Negative, zero and non-finite steps add
// nothing.
void OperatorMenu::CountTicks(float dt) {
    if (std::isfinite(dt) && dt > 0.0f)
        tickRemainder += dt;
    int counted = 0;
    while (tickRemainder > tick && counted < maxTicksPerFrame) {
        tickRemainder -= tick;
        // Added as unsigned, since overflow of a signed int would be undefined.
        idleTicks = int(unsigned(idleTicks) + 1u);
        ++counted;
    }
    if (tickRemainder > tick)
        tickRemainder = 0.0f;
}

bool OperatorMenu::Process(float dt) {
    if (!focus) {
        activeTable = nullptr;
        return false;
    }
    if (activeTable) {
        const Controller::Node* node = controller.firstNode;
        const unsigned pressed = node ? node->pressed : 0u;
        const float x = node ? node->x0 : 0.0f;
        const float xPrev = node ? node->previousX0 : 0.0f;
        Action action = None;
        // One action per frame, the first match winning: Enter, Left, Right, then Back.
        if (pressed & enterMask)
            action = ActionEnter;
        else if ((pressed & 0xC0u) || (x < -stickThreshold && xPrev >= -stickThreshold))
            action = ActionLeft;
        else if ((pressed & 0x30u) || (x > stickThreshold && xPrev <= stickThreshold))
            action = ActionRight;
        else if (pressed & backMask)
            action = ActionBack;
        if (action != None) {
            // Reset before the handler runs, so the page is drawn this frame with its blinking
            // text visible and its scrolling text at the beginning.
            idleTicks = 0;
            bool accepted = false;
            SampleBase* sound = nullptr;
            switch (action) {
            case ActionEnter:
                accepted = focus->Enter();
                sound = m_snd_enter;
                break;
            case ActionLeft:
                accepted = focus->Left();
                sound = m_snd_nav_left;
                break;
            case ActionRight:
                accepted = focus->Right();
                sound = m_snd_nav_right;
                break;
            default:
                accepted = focus->Back();
                sound = m_snd_back;
                break;
            }
            // The element's answer picks the sound: the action's own when accepted, the failure
            // sound when refused.
            Play(accepted ? sound : m_snd_failed);
        }
    }
    // Tested again because the handler may have ended the menu through Onend, which clears the
    // focus.
    if (focus) {
        CountTicks(dt);
        GUIDisplay display;
        display.menu = this;
        // Ticks 0 to 21 are lit, 22 to 43 dark, and so on.
        display.blinkOn = (idleTicks / blinkTicks) % 2 == 0;
        focus->Render(display);
    }
    // Strictly greater: with a count of 240, Idle first comes at tick 241, about four seconds
    // after the last key. The count is not reset here, so Idle is called each frame until
    // something else resets it or removes the focus.
    if (focus && (long long)idleTicks > m_IdleCount)
        focus->Idle();
    // Read last, so a menu closed by the key, the drawing or Idle is reported in the same frame.
    return activeTable != nullptr;
}

// One setting that differs decides the answer. FreeSetting objects are skipped, and without an
// engine the answer is true.
bool OperatorMenu::IsFactorySettings() {
    if (!engine)
        return true;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Setting"));
    for (GLTarget* object = nullptr; it.GetNext(object);) {
        if (IsA(object, "FreeSetting"))
            continue;
        FactorySettingQuery* query = dynamic_cast<FactorySettingQuery*>(object);
        if (query && !query->IsFactorySetting())
            return false;
    }
    return true;
}

void OperatorMenu::ResetBookings() {
    // The audits live with the settings handler; without one there is nothing to reset.
    if (SettingsHandlerService* handler = dynamic_cast<SettingsHandlerService*>(settingsHandler))
        handler->ResetBookings();
}

// Back from the top of the tree ends here. The root only emits the signal and stays open; Onend
// does the closing.
void OperatorMenu::FocusBack(GUIParent*) {
    EmitSignal(SignalneedAnExitIndex());
}

// The table pointer is needed for Reset and may be cleared only after it. With the focus gone as
// well, the next Process answers false at once.
void OperatorMenu::Onend() {
    focus = nullptr;
    if (activeTable)
        activeTable->Reset();
    activeTable = nullptr;
}

// Forwarded only while a table is active, like the size and position below; a value that arrives
// while the menu is closed is dropped, not kept for later.
void OperatorMenu::OnDMD_OperatorMenuMode(const bool& on) {
    if (activeTable)
        activeTable->SetOperatorMenuMode(on ? 1 : 0);
}

void OperatorMenu::SetSize(int size) {
    if (activeTable)
        activeTable->SetOperatorMenuSize(size);
}

void OperatorMenu::SetPosition(int position) {
    if (activeTable)
        activeTable->SetOperatorMenuPosition(position);
}
