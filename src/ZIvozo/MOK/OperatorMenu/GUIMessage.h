#pragma once

// Two elements that hold the menu's focus for a moment and then give it back to whichever
// element held it before: a message of up to four centred lines that ends by itself or on a
// key, and a yes/no question that fires its answer.

#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class GUIMessage : public GUIElement {
    GL_DECLARE_TARGET(GUIMessage)
public:
    static constexpr int lineCountMax = 4;
    GL_SIGNAL_INDEX(done)
    GL_SIGNAL_INDEX(cancel)

    ~GUIMessage() override;

    void Initialize() override;
    void TakeFocus() override;
    bool Enter() override { return Check(); }
    bool Left() override { return Check(); }
    bool Right() override { return Check(); }
    bool Back() override { return Check(); }
    void Render(GUIDisplay& display) override;
    // After "MinTime": the focus goes back and "cancel" fires (accepted); before: refused.
    bool Check();

    void SetLine(unsigned index, const GLStr& v) { m_Line[index].Set(v); }
    const GLStr& GetLine(unsigned index) const { return m_Line[index]; }
    void SetBlink(unsigned index, const bool& v) { m_Blink[index] = v; }
    const bool& GetBlink(unsigned index) const { return m_Blink[index]; }
    void SetMinTime(const float& v) { m_MinTime = v; }
    const float& GetMinTime() const { return m_MinTime; }
    void SetMaxTime(const float& v) { m_MaxTime = v; }
    const float& GetMaxTime() const { return m_MaxTime; }

    GUIParent* savedFocus = nullptr;
    float startTime = 0.0f;
    int lineCount = 0;

private:
    float Elapsed() const;

    GLStr m_Line[lineCountMax];
    bool m_Blink[lineCountMax] = {};
    float m_MinTime = 0.0f;
    float m_MaxTime = 2.0f;
};

class GUIQuestion : public GUIElement {
    GL_DECLARE_TARGET(GUIQuestion)
public:
    GL_SIGNAL_INDEX(True)
    GL_SIGNAL_INDEX(False)

    ~GUIQuestion() override;

    void Initialize() override;
    void TakeFocus() override;
    bool Enter() override;
    // No is on the left: Left selects it, Right the yes answer; selecting the one already
    // selected is refused.
    bool Left() override;
    bool Right() override;
    // Answers against the default.
    bool Back() override;
    void Render(GUIDisplay& display) override;
    // The focus goes back, then "True" or "False" fires.
    void End();

    void SetLine1(const GLUcs2& v) { m_Line1 = v; }
    const GLUcs2& GetLine1() const { return m_Line1; }
    void SetLine2(const GLUcs2& v) { m_Line2 = v; }
    const GLUcs2& GetLine2() const { return m_Line2; }
    void SetTrueTxt(const GLUcs2& v) { m_TrueTxt = v; }
    const GLUcs2& GetTrueTxt() const { return m_TrueTxt; }
    void SetFalseTxt(const GLUcs2& v) { m_FalseTxt = v; }
    const GLUcs2& GetFalseTxt() const { return m_FalseTxt; }
    void SetDefault(const bool& v) { m_Default = v; }
    const bool& GetDefault() const { return m_Default; }

    GUIParent* savedFocus = nullptr;
    bool answer = true;

private:
    GLUcs2 m_Line1;
    GLUcs2 m_Line2;
    GLUcs2 m_TrueTxt;
    GLUcs2 m_FalseTxt;
    bool m_Default = true;
};
