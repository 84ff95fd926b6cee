#pragma once

// The root of a table's operator menu ("OperatorMenu"): it keeps the focus, turns the
// controller's buttons and stick into one action per frame while the menu is open, plays the
// menu sounds, counts idle ticks and hands the focused element a drawing surface
// (GUIDisplay) that places text by position codes, scrolls what does not fit and draws
// animation frames. The table opens it (Activate), runs it in place of the controller
// interfaces and closes it through "end".

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/DMDPlacementSlots.h"
#include "ZIvozo/MOK/MOKServices.h"
#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class DotMatrix;
class DotMatrixDevice;
class DotmatrixAnimation;
class GLFont;
class GLTable;
class SampleBase;

// What the factory check asks of a setting; settings implement it, a setting without it
// counts as factory.
class FactorySettingQuery {
public:
    virtual ~FactorySettingQuery() {}
    virtual bool IsFactorySetting() = 0;
};

// The drawing surface of one frame, built on the stack by OperatorMenu::Process.
class GUIDisplay {
public:
    OperatorMenu* menu = nullptr;
    // True while idleTicks / 22 is even.
    bool blinkOn = true;

    // Draws one line at a position given by codes ("L", "C", "R"; "U"/"T", "C", "D"/"B") or
    // numbers, scrolling text wider than the display, and answers the column after it (with
    // a gap of 3), also when nothing was drawn.
    int TextAt(const Qo::PureString& hpos, const Qo::PureString& vpos, const Qo::PureUcs2& text, bool blink,
               float minX);
    // The animation's current movie frame over the whole display; answers whether its movie
    // still plays.
    bool DisaplyAnim(DotmatrixAnimation* animation);
    // Every dot to 0.
    void Clear();
    // The table's display and device (null when the table has none).
    DotMatrix* GetDotMatrix() const;
    DotMatrixDevice* GetDevice() const;
};

class OperatorMenu : public GUIParent, public OperatorMenuService {
    GL_DECLARE_TARGET(OperatorMenu)
public:
    GL_SIGNAL_INDEX(needAnExit)

    static constexpr float tick = 1.0f / 60.0f;
    static constexpr int blinkTicks = 22;

    void Initialize() override;

    // ---- the host's side ----
    bool IsPageShown() override { return activeTable != nullptr; }
    bool IsOpen() override { return activeTable != nullptr; }
    // One frame while open; answers whether the menu is still open.
    bool Process(float dt) override;
    void Activate() override;
    void Close() override { activeTable = nullptr; }
    void ClearCurrentEntry() override { focus = nullptr; }
    void SetForceFactory() override { forceFactory = true; }
    bool IsFactorySettings() override;
    void SetButtonCodes(unsigned select, unsigned back) override {
        enterMask = select;
        backMask = back;
    }

    // Resets the audits through the settings handler.
    void ResetBookings();
    void FocusBack(GUIParent* child) override;
    GLFont* Getfont() const { return m_font; }

    // ---- slots ----
    void Onend();
    void OnDMD_OperatorMenuMode(const bool& on);
    GL_DMD_PLACEMENT_SLOTS

    // ---- properties ----
    void SetIdleCount(const long long& v) { m_IdleCount = v; }
    const long long& GetIdleCount() const { return m_IdleCount; }
    void Setfont(GLFont* const& v) { m_font = v; }
    GLFont* const* GetfontRef() const { return &m_font; }
    void Setsnd_enter(SampleBase* const& v) { m_snd_enter = v; }
    SampleBase* const* Getsnd_enter() const { return &m_snd_enter; }
    void Setsnd_back(SampleBase* const& v) { m_snd_back = v; }
    SampleBase* const* Getsnd_back() const { return &m_snd_back; }
    void Setsnd_nav_left(SampleBase* const& v) { m_snd_nav_left = v; }
    SampleBase* const* Getsnd_nav_left() const { return &m_snd_nav_left; }
    void Setsnd_nav_right(SampleBase* const& v) { m_snd_nav_right = v; }
    SampleBase* const* Getsnd_nav_right() const { return &m_snd_nav_right; }
    void Setsnd_failed(SampleBase* const& v) { m_snd_failed = v; }
    SampleBase* const* Getsnd_failed() const { return &m_snd_failed; }
    void Setsnd_save(SampleBase* const& v) { m_snd_save = v; }
    SampleBase* const* Getsnd_save() const { return &m_snd_save; }

    // ---- fields ----
    GUIParent* focus = nullptr;
    bool forceFactory = false;
    int idleTicks = 0;
    unsigned enterMask = 1;
    unsigned backMask = 2;
    GLTable* activeTable = nullptr;
    GLTarget* settingsHandler = nullptr;
    float tickRemainder = 0.0f;

private:
    enum Action { None, ActionEnter, ActionLeft, ActionRight, ActionBack };
    void SetSize(int size);
    void SetPosition(int position);
    static void Play(SampleBase* sample);
    void CountTicks(float dt);

    long long m_IdleCount = 240;
    GLFont* m_font = nullptr;
    SampleBase* m_snd_enter = nullptr;
    SampleBase* m_snd_back = nullptr;
    SampleBase* m_snd_nav_left = nullptr;
    SampleBase* m_snd_nav_right = nullptr;
    SampleBase* m_snd_failed = nullptr;
    SampleBase* m_snd_save = nullptr;
};

// A duration as "hh:mm:ss", or "d <day> hh:mm:ss" from one day on. The whole duration is
// rounded to seconds first; a value that is not finite, negative or beyond 64 bits gives
// 00:00:00. The engine is not used.
GLUcs2 Sec2Time(GLEngine* engine, float seconds);

namespace OMText {
// The display text of a key: English unless the table's display localisation and the host's
// localisation are both on. An empty key gives the empty text.
GLUcs2 LookUp(GLEngine* engine, const GLStr& key);
GLUcs2 LookUpU16(GLEngine* engine, const GLUcs2& key);
// A number of at least two digits, zero-padded ("07", "123", "-05").
int PutNumber(unsigned short* out, int capacity, long long value, int minDigits);
} // namespace OMText
