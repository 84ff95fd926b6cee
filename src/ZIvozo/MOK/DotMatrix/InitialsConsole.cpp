/*
 * Turns button and stick input into a short text and paints the strip it is chosen from. The
 * characters are held twice, in entry with entryLength and in m_Name, and the editing steps change
 * both before they signal. m_X names the chosen character while m_Pos shifts the picture, so a
 * move changes m_X at once and asks the logic through needTextPos to run the shift. The selectable
 * set shrinks by one when the entry becomes empty, which can leave m_X just past its end;
 * PullXIntoSet corrects that. An entry starts in OngetInitial or resumes in PostLoad, and
 * finishing and cancelling both go through Off.
 */
#include "ZIvozo/MOK/DotMatrix/InitialsConsole.h"

#include <stdint.h>

#include "App/Controller.h"
#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "ZIvozo/MOK/Nudge.h"

namespace {

// The operator menu's select and back buttons.
constexpr unsigned selectMask = 1u;
constexpr unsigned backMask = 2u;

long long Clamp(long long v, long long low, long long high) {
    return v < low ? low : v > high ? high : v;
}

// Non-negative remainder, for any divisor above 0.
long long Wrap(long long v, long long n) {
    // The % of C++ keeps the sign of the dividend, so n is added before a second %: for v = -1 and
    // n = 5 this is (-1 + 5) % 5 = 4.
    return ((v % n) + n) % n;
}

bool FitsInt(long long v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// A number as the position text the channel's drawing services read.
struct Decimal {
    char text[24];
    int length = 0;

    explicit Decimal(long long value) {
        char digits[24];
        int n = 0;
        // Negated as unsigned, because the lowest long long has no positive counterpart and a
        // signed negation would overflow.
        unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        // The digits come out lowest first and are copied back in reverse: -120 gives 0, 2, 1 and
        // then "-120". The do loop makes 0 yield one digit.
        do {
            digits[n++] = char('0' + int(magnitude % 10u));
            magnitude /= 10u;
        } while (magnitude != 0);
        if (value < 0)
            text[length++] = '-';
        while (n > 0)
            text[length++] = digits[--n];
        text[length] = 0;
    }
    GLStr Ref() const { return GLStr::Ref(text, length); }
};

} // namespace

GL_IMPLEMENT_TARGET(InitialsConsole)

void InitialsConsole::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    using C = InitialsConsole;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "InitialsConsole", &C::Create, false);
    AddProcessMembers<C>(desc);
    // The providers are static so that their addresses stay valid after this function returns.
    static GLUcs2PVP nameProvider("");
    desc.AddProperty<&C::SetName, &C::GetName>("Name", &nameProvider, 3);
    static GLIntPVP posProvider(0);
    desc.AddProperty<&C::SetPos, &C::GetPos>("Pos", &posProvider, 3);
    static GLIntPVP xProvider(0);
    desc.AddProperty<&C::SetX, &C::GetX>("X", &xProvider, 3);
    static GLObjectPVPGLStringBase charsProvider;
    desc.AddProperty<&C::SetChars, &C::GetChars>("Chars", &charsProvider, 2);
    static GLObjectPVPGLFont fontProvider;
    desc.AddProperty<&C::SetselectableFont, &C::GetselectableFont>("selectableFont", &fontProvider, 2);
    static GLObjectPVPDotmatrixAnimation selectorProvider;
    desc.AddProperty<&C::Setselector, &C::Getselector>("selector", &selectorProvider, 2);
    // The default repeats the initial value of the field in the class, here 8; change the two
    // together. The same holds for the widths, row, timeout and length below.
    static GLInt64PVP charWidthProvider(8);
    desc.AddProperty<&C::Setchar_width, &C::Getchar_width>("char_width", &charWidthProvider, 2);
    static GLInt64PVP selectorWidthProvider(4);
    desc.AddProperty<&C::Setselector_width, &C::Getselector_width>("selector_width", &selectorWidthProvider,
                                                                   2);
    static GLInt64PVP selectorYProvider(18);
    desc.AddProperty<&C::Setselector_Y, &C::Getselector_Y>("selector_Y", &selectorYProvider, 2);
    static GLUcs2PVP guideProvider("Enter Initials");
    desc.AddProperty<&C::SetGuide1, &C::GetGuide1>("Guide1", &guideProvider, 2);
    static GLFloatPVP timeoutProvider(45.0f);
    desc.AddProperty<&C::Settimeout, &C::Gettimeout>("timeout", &timeoutProvider, 2);
    static GLInt64PVP lengthProvider(3);
    desc.AddProperty<&C::SetinitialLenght, &C::GetinitialLenght>("initialLenght", &lengthProvider, 2);
    static GLUcs2PVP doneProvider("Save?");
    desc.AddProperty<&C::SetinitialDoneTxt, &C::GetinitialDoneTxt>("initialDoneTxt", &doneProvider, 2);
    desc.AddSlot("getInitial", "void", GLSetter::Make<&C::OngetInitial>());
    desc.AddSlot<&C::Onrender>("render");
    desc.AddSlot<&C::OntextPos>("textPos");
    desc.AddSlot("cancel", "void", GLSetter::Make<&C::Oncancel>());
    desc.AddSlot<&C::OnsetName>("setName");
    desc.AddSignal("needTextPos", "Qo::s64", SignalneedTextPosIndex());
    desc.AddSignal("initial", "GLUcs2", SignalinitialIndex());
    desc.AddSignal("initialCrusor", "GLUcs2", SignalinitialCrusorIndex());
    desc.AddSignal("activated", "void", SignalactivatedIndex());
    desc.AddSignal("deactivated", "void", SignaldeactivatedIndex());
    desc.AddSignal("done", "void", SignaldoneIndex());
    GLTarget::RegisterTarget(&desc);
}

InitialsConsole::~InitialsConsole() {
    m_Name.Clear();
    m_Guide1.Clear();
    m_initialDoneTxt.Clear();
    doneText.Clear();
}

void InitialsConsole::Log(const char* message, long long value) {
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, Qo::PureString(message), id.GetPureString(), value);
}

void InitialsConsole::SetinitialLenght(const long long& v) {
    // A length of 0 is allowed and makes even an empty entry complete, so the done text is painted
    // at once and moves are ignored.
    m_initialLenght = Clamp(v, 0, entryMax);
    if (m_initialLenght != v)
        Log("Table logic: %n: \"initialLenght\" %n held to 0 to 16", v);
}

// ---- the entry ------------------------------------------------------------------------------

Qo::PureUcs2 InitialsConsole::SelectableSet() {
    if (!m_Chars)
        return Qo::PureUcs2(GLUcs2::Empty(), 0);
    const GLUcs2& set = m_Chars->Get();
    int n = set.GetLength();
    // With the set "ABC#" an empty entry offers "ABC", and the first character taken brings "#"
    // back. The last character is dropped whatever it is, so the rub-out belongs at the end of the
    // set.
    if (entryLength == 0 && n > 0)
        --n;
    return Qo::PureUcs2(set.GetText(), n);
}

// Cuts to the room of 16, not to m_initialLenght, so a longer name than the wanted length can
// stand here; it then counts as complete.
void InitialsConsole::CopyIntoEntry(const Qo::PureUcs2& text) {
    int n = text.getLength();
    if (n > entryMax) {
        Log("Table logic: %n: a name of %n characters cut to 16", n);
        n = entryMax;
    }
    for (int i = 0; i < n; ++i)
        entry[i] = text.getUnits()[i];
    entryLength = n;
    m_Name.Set(entry, unsigned(entryLength));
}

void InitialsConsole::ClearEntry() {
    // The old units stay in entry; entryLength alone says how many of them count.
    entryLength = 0;
    m_Name.Clear();
}

void InitialsConsole::PullXIntoSet() {
    // An empty set has no place to pull to.
    const int n = SelectableSet().getLength();
    // With a set of four and m_X = 3, emptying the entry leaves three characters and m_X becomes
    // 2. Left at 3 it would wrap to 0 and the strip would jump to the first character.
    if (n > 0 && m_X == n)
        m_X -= 1;
}

void InitialsConsole::DisplayInitial() {
    // The entry padded to its full length ("Q -"), and the entry with the cursor mark ("Q_").
    unsigned short shown[entryMax + 1];
    unsigned short cursor[entryMax + 1];
    const int nameLength = m_Name.GetLength();
    int shownLength = 0;
    int cursorLength = 0;
    for (int i = 0; i < nameLength && i < entryMax; ++i)
        shown[shownLength++] = m_Name.GetText()[i];
    // A complete entry skips this block, so initialCrusor then carries an empty text. Otherwise
    // nameLength is at most 15, and the mark still fits the arrays.
    if (nameLength < m_initialLenght) {
        for (int i = 0; i < shownLength; ++i)
            cursor[cursorLength++] = shown[i];
        cursor[cursorLength++] = '_';
        // The next place is shown as a space and the remaining ones as dashes: with a length of 3,
        // "QR" becomes "QR " without a dash.
        shown[shownLength++] = ' ';
        while (shownLength < m_initialLenght)
            shown[shownLength++] = '-';
    }
    GLUcs2 cursorText;
    cursorText.Set(cursor, unsigned(cursorLength));
    GLUcs2 shownText;
    shownText.Set(shown, unsigned(shownLength));
    EmitValue(SignalinitialCrusorIndex(), cursorText);
    EmitValue(SignalinitialIndex(), shownText);
}

void InitialsConsole::DeleteLast() {
    if (entryLength == 0)
        return;
    // The length must drop before the calls below, since DisplayInitial reads the new m_Name and
    // PullXIntoSet measures the set by entryLength.
    --entryLength;
    m_Name.Set(entry, unsigned(entryLength));
    DisplayInitial();
    PullXIntoSet();
}

void InitialsConsole::Finish() {
    // The done signal goes out while the table is still in the initials mode and processing is on;
    // Off ends both afterwards.
    EmitSignal(SignaldoneIndex());
    Off();
}

void InitialsConsole::Off() {
    // Sends the text without the padding of DisplayInitial, from a copy that stays the same if a
    // listener changes "Name" meanwhile. m_Name itself is kept until the next entry clears it.
    const GLUcs2 name(m_Name);
    EmitValue(SignalinitialIndex(), name);
    DisableProcess();
    SetTableMode(0);
    EmitSignal(SignaldeactivatedIndex());
}

// ---- the table ------------------------------------------------------------------------------

void InitialsConsole::SetTableMode(int mode) {
    if (DotMatrixHost* host = DotMatrixHost::Of(engine))
        host->SetOperatorMenuMode(mode);
}

void InitialsConsole::TakeTable() {
    // Nudging stays off when the entry ends: the logic switches it on again.
    GLTarget* nudge = engine ? engine->GetSingleton(GLStr::Ref("NudgeManager"), false) : nullptr;
    // The class is checked before the static_cast, which does no check of its own.
    if (nudge && GLTarget::IsInstanceOf(nudge->desc, Qo::PureString("NudgeManager")))
        static_cast<NudgeManager*>(nudge)->SetEnableNudge(false);
    SetTableMode(consoleMode);
}

void InitialsConsole::LookUpDoneText() {
    // Called again in PostLoad because the property may have changed since Initialize. Setting
    // initialDoneTxt alone does not renew doneText.
    doneText = GLInterface::Get()->GetStringU16(m_initialDoneTxt.GetPureUcs2(), DMHost::UseEnglish(engine));
}

// ---- lifecycle ------------------------------------------------------------------------------

void InitialsConsole::Initialize() {
    RegisterProcessable();
    LookUpDoneText();
}

bool InitialsConsole::PostLoad() {
    // A stored length is read into the field past its setter: hold it to the entry's room.
    SetinitialLenght(m_initialLenght);
    // The saved characters become the entry again, so the next one continues it.
    const GLUcs2 saved(m_Name);
    CopyIntoEntry(saved.GetPureUcs2());
    // Processing still enabled marks an entry that was under way; its signals are sent again so
    // that the logic shows the same state.
    if (GetprocessEnabled()) {
        TakeTable();
        DisplayInitial();
    }
    LookUpDoneText();
    return false;
}

void InitialsConsole::Reset() {
    ClearEntry();
    m_Pos = 0;
    m_X = 0;
    if (m_selector)
        m_selector->ReInit();
    ResetProcess();
}

// ---- slots ----------------------------------------------------------------------------------

void InitialsConsole::OngetInitial() {
    ClearEntry();
    // m_X is otherwise kept, so a new entry begins on the character where the last one stopped.
    PullXIntoSet();
    DisplayInitial();
    EnableProcess();
    if (m_selector && m_selector->movie) {
        m_selector->movie->reset();
        m_selector->movie->playForward(0);
    }
    EmitSignal(SignalactivatedIndex());
    TakeTable();
}

void InitialsConsole::Oncancel() {
    // Cleared before Off, so that listeners receive an empty initial; unlike Finish, this sends no
    // done signal.
    ClearEntry();
    PullXIntoSet();
    Off();
}

void InitialsConsole::OnsetName(const GLUcs2& text) {
    // Copied first: the argument may be "Name" itself.
    const GLUcs2 given(text);
    CopyIntoEntry(given.GetPureUcs2());
    DisplayInitial();
    // Needed when the given text is empty, since the set then loses its last character.
    PullXIntoSet();
}

void InitialsConsole::OntextPos(const long long& n) {
    // Keeps the low 32 bits, so -1 stays -1 and a value beyond the int range wraps.
    m_Pos = int(unsigned(static_cast<unsigned long long>(n) & 0xFFFFFFFFu));
}

void InitialsConsole::Process(float) {
    const Controller::Node* node = controller.firstNode;
    if (!node)
        return;
    const unsigned pressed = node->pressed;
    const Qo::PureUcs2 set = SelectableSet();
    const long long n = set.getLength();

    // Select. Without a set there is nothing to select, and nothing to finish with either.
    if ((pressed & selectMask) && n > 0) {
        const unsigned short selected = set.getUnits()[Wrap(m_X, n)];
        // Tested before completeness, so a rub-out under the cursor shortens a full entry instead
        // of finishing it.
        if (selected == rubOut) {
            // With a length of 3, the third select completes the entry and a further one, in a
            // later frame, finishes it.
            DeleteLast();
        } else if (entryLength >= m_initialLenght) {
            Finish();
            return;
        } else {
            entry[entryLength++] = selected;
            m_Name.Set(entry, unsigned(entryLength));
            DisplayInitial();
        }
    }

    // Back.
    if (pressed & backMask) {
        // Back on an empty entry leaves the console with an empty text, and done is sent as well.
        if (entryLength == 0) {
            EmitValue(SignalinitialIndex(), GLUcs2());
            Finish();
            return;
        }
        DeleteLast();
    }

    // Moves, against the set as it stands after select and back; none once complete.
    const Qo::PureUcs2 now = SelectableSet();
    const long long count = now.getLength();
    if (count <= 0 || entryLength >= m_initialLenght)
        return;
    const float x = node->x0;
    const float xPrevious = node->previousX0;
    // The negated pitch wraps like the logic's own arithmetic.
    const long long pitch = m_char_width;
    const long long negated = static_cast<long long>(0ull - static_cast<unsigned long long>(pitch));
    // The stick must cross the threshold between two frames, so holding it over gives one step.
    // With four characters, m_X = 3 goes to 4 and wraps to 0.
    if ((xPrevious <= stickThreshold && x > stickThreshold) || (pressed & nextButtons)) {
        long long next = Wrap(m_X, count) + 1;
        if (next >= count)
            next = 0;
        m_X = int(next);
        // With a pitch of 8 this sends -8. If textPos returns -8, the strip is drawn where it
        // stood before the move, and bringing it to 0 slides the new character to the centre.
        EmitValue(SignalneedTextPosIndex(), negated);
    }
    if ((xPrevious >= -stickThreshold && x < -stickThreshold) || (pressed & previousButtons)) {
        long long previous = Wrap(m_X, count) - 1;
        if (previous < 0)
            previous = count - 1;
        m_X = int(previous);
        EmitValue(SignalneedTextPosIndex(), pitch);
    }
}

// ---- painting -------------------------------------------------------------------------------

void InitialsConsole::Onrender(DMING* const& channel) {
    if (!channel)
        return;
    const long long k = Clamp(m_selector_width, 0, selectorWidthMax);
    const long long d = Clamp(m_char_width, 0, charWidthMax);
    const long long row = m_selector_Y;
    // A row beyond the int range is off the display.
    if (!FitsInt(row))
        return;
    // With k = 4 and d = 8 the window is 9 * 8 = 72 wide and the chosen character starts at column
    // 32. The clamps above keep this product at 16512 or less, so it fits an int.
    const long long window = (2 * k + 1) * d;
    const Decimal rowText(row);

    if (m_Name.GetLength() >= m_initialLenght) {
        channel->TextAt(GLStr::Ref("C"), rowText.Ref(), doneText, m_selectableFont, true, int(window),
                        DotMatrixDevice::height, 0, 1.0f);
        return;
    }

    const Qo::PureUcs2 set = SelectableSet();
    const long long n = set.getLength();
    if (n > 0) {
        // Two more characters than the window holds are drawn on each side, so a shifted strip
        // shows no gap at its edges; the clip cuts them off. A short set repeats through Wrap.
        for (long long i = -(k + 2); i <= k + 2; ++i) {
            unsigned short ch = set.getUnits()[Wrap(Wrap(m_X, n) + i, n)];
            long long column = i * d + k * d - m_Pos;
            if (ch == rubOut) {
                // Changes the drawn copy alone; the set keeps the rub-out that Process compares
                // with.
                ch = rubOutShown;
                column -= 3;
            }
            if (!FitsInt(column))
                continue;
            const Decimal columnText(column);
            channel->DrawTextXYClip(columnText.Ref(), rowText.Ref(), GLUcs2::Ref(&ch, 1), m_selectableFont, 0,
                                    0, int(window), DotMatrixDevice::height);
        }
    }
    // Drawn after the characters, and also when the set is empty. Half a pitch left of the chosen
    // character: 32 - 4 = 28 with the default widths.
    if (m_selector)
        channel->DrawAnimXY(m_selector, int(k * d - d / 2), int(row));
}
