#pragma once

// The entry of a player's initials on the display. While active the console reads the
// controller once per frame (select, back, next and previous character), keeps the table in
// the initials mode with nudging off, and tells the logic what was entered through its
// signals; the logic connects a direct-draw channel's "render" to it, through which it paints
// a strip of selectable characters with a cursor animation, or the blinking done text once
// the entry is complete. It calls no other logic object: the logic routes "initial" and
// "done" to whoever stores the initials.

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Logic/StringVariable.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"

GL_DECLARE_OBJECT_PVP(GLStringBase, GLStringBase)

class InitialsConsole : public GLProcessableTarget<2> {
    GL_DECLARE_TARGET(InitialsConsole)
public:
    GL_SIGNAL_INDEX(needTextPos)
    GL_SIGNAL_INDEX(initial)
    GL_SIGNAL_INDEX(initialCrusor)
    GL_SIGNAL_INDEX(activated)
    GL_SIGNAL_INDEX(deactivated)
    GL_SIGNAL_INDEX(done)

    // The entry's room; "initialLenght" and "setName" are held to it.
    static constexpr int entryMax = 16;
    // The rub-out in the character set, and how the strip shows it.
    static constexpr unsigned short rubOut = 0x23;
    static constexpr unsigned short rubOutShown = 0xAB;
    // The stick counts as moved when it crosses this.
    static constexpr float stickThreshold = 0.9f;
    // Buttons (besides the stick) that move to the next and the previous character.
    static constexpr unsigned nextButtons = 0x4030u;
    static constexpr unsigned previousButtons = 0x20C0u;
    // The initials mode of the table.
    static constexpr int consoleMode = 2;
    // The pitch and the selector width are held to these when used; the device clips the
    // window to the display.
    static constexpr long long charWidthMax = 128;
    static constexpr long long selectorWidthMax = 64;

    ~InitialsConsole() override;

    // Registers the processing and looks the done text up.
    void Initialize() override;
    // An entry saved in progress goes on: initials mode, nudging off, the entry from "Name".
    bool PostLoad() override;
    // Empty, strip at rest on the first character, selector animation re-initialised,
    // processing as registered.
    void Reset() override;
    // One frame of input while active.
    void Process(float) override;

    // ---- slots ----
    void OngetInitial();
    void Onrender(DMING* const& channel);
    void OntextPos(const long long& n);
    void Oncancel();
    void OnsetName(const GLUcs2& text);

    // ---- properties ----
    void SetName(const GLUcs2& v) { m_Name.Set(v); }
    const GLUcs2& GetName() const { return m_Name; }
    void SetPos(const int& v) { m_Pos = v; }
    const int& GetPos() const { return m_Pos; }
    void SetX(const int& v) { m_X = v; }
    const int& GetX() const { return m_X; }
    void SetChars(GLStringBase* const& v) { m_Chars = v; }
    GLStringBase* const* GetChars() const { return &m_Chars; }
    void SetselectableFont(GLFont* const& v) { m_selectableFont = v; }
    GLFont* const* GetselectableFont() const { return &m_selectableFont; }
    void Setselector(DotmatrixAnimation* const& v) { m_selector = v; }
    DotmatrixAnimation* const* Getselector() const { return &m_selector; }
    void Setchar_width(const long long& v) { m_char_width = v; }
    const long long& Getchar_width() const { return m_char_width; }
    void Setselector_width(const long long& v) { m_selector_width = v; }
    const long long& Getselector_width() const { return m_selector_width; }
    void Setselector_Y(const long long& v) { m_selector_Y = v; }
    const long long& Getselector_Y() const { return m_selector_Y; }
    void SetGuide1(const GLUcs2& v) { m_Guide1.Set(v); }
    const GLUcs2& GetGuide1() const { return m_Guide1; }
    void Settimeout(const float& v) { m_timeout = v; }
    const float& Gettimeout() const { return m_timeout; }
    // Held to 0..16 (logged).
    void SetinitialLenght(const long long& v);
    const long long& GetinitialLenght() const { return m_initialLenght; }
    void SetinitialDoneTxt(const GLUcs2& v) { m_initialDoneTxt.Set(v); }
    const GLUcs2& GetinitialDoneTxt() const { return m_initialDoneTxt; }

    // ---- what tests read ----
    int GetEntryLength() const { return entryLength; }
    const unsigned short* GetEntry() const { return entry; }
    const GLUcs2& GetDoneText() const { return doneText; }
    // The characters that can be selected now: the set without its last character while the
    // entry is empty. Empty without a set.
    Qo::PureUcs2 SelectableSet();

private:
    // Both signals for the entry as it stands.
    void DisplayInitial();
    // The entry (and "Name") emptied.
    void ClearEntry();
    // "X" back by one when it stands just past the set (the set lost its last character).
    void PullXIntoSet();
    void DeleteLast();
    void Finish();
    void Off();
    void LookUpDoneText();
    // Initials mode and nudging off, as long as the entry runs.
    void TakeTable();
    void SetTableMode(int mode);
    // The entry from a text, cut to its room (logged when cut).
    void CopyIntoEntry(const Qo::PureUcs2& text);
    void Log(const char* what, long long value);

    GLUcs2 m_Name;
    int m_Pos = 0;
    int m_X = 0;
    GLStringBase* m_Chars = nullptr;
    GLFont* m_selectableFont = nullptr;
    DotmatrixAnimation* m_selector = nullptr;
    long long m_char_width = 8;
    long long m_selector_width = 4;
    long long m_selector_Y = 18;
    GLUcs2 m_Guide1;
    float m_timeout = 45.0f;
    long long m_initialLenght = 3;
    GLUcs2 m_initialDoneTxt;

    unsigned short entry[entryMax] = {};
    int entryLength = 0;
    GLUcs2 doneText;
};
