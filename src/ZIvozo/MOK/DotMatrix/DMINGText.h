#pragma once

// One line of text painted through a direct-draw channel: the message (a string-table key or
// plain text, localised when the object starts and after a load), its font, its position as
// layout letters or numbers, its window, blinking and the scroll period of a text wider than
// its window. Layout, blinking and scrolling are the channel's TextAt.

#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"

class DMING_Text : public GLTarget {
    GL_DECLARE_TARGET(DMING_Text)
public:
    ~DMING_Text() override;

    // Automatic width, localised message, snapshot.
    void Initialize() override;
    // Localises the message again.
    bool PostLoad() override;
    // Every property as at the end of Initialize, the message as it was localised then.
    void Reset() override;

    void OnsetText(const GLUcs2& text);
    void OnsetX(const long long& x);
    void OnsetY(const long long& y);
    void OnsetBlink(const bool& v) { m_blink = v; }
    void OnsetRightXLimit(const long long& v);
    void OnsetScrollTime(const float& v) { m_scroll_time = v; }
    void Onrender(DMING* const& channel);

    void Setmsg(const GLUcs2& v) { m_msg.Set(v); }
    const GLUcs2& Getmsg() const { return m_msg; }
    void Setfont(GLFont* const& v) { m_font = v; }
    GLFont* const* Getfont() const { return &m_font; }
    void Setscroll_time(const float& v) { m_scroll_time = v; }
    const float& Getscroll_time() const { return m_scroll_time; }
    void Setx(const GLStr& v) { m_x.Set(v); }
    const GLStr& Getx() const { return m_x; }
    void Sety(const GLStr& v) { m_y.Set(v); }
    const GLStr& Gety() const { return m_y; }
    void SetclipWidth(const long long& v) { m_clipWidth = v; }
    const long long& GetclipWidth() const { return m_clipWidth; }
    void SetclipHeight(const long long& v) { m_clipHeight = v; }
    const long long& GetclipHeight() const { return m_clipHeight; }
    void Setblink(const bool& v) { m_blink = v; }
    const bool& Getblink() const { return m_blink; }
    void SetRightXLimit(const long long& v) { m_RightXLimit = v; }
    const long long& GetRightXLimit() const { return m_RightXLimit; }

    long long GetDeclaredClipWidth() const { return declaredClipWidth; }

private:
    void Localise();

    GLUcs2 m_msg;
    GLFont* m_font = nullptr;
    float m_scroll_time = 1.0f;
    GLStr m_x;
    GLStr m_y;
    long long m_clipWidth = -0x7FFFFFFFFFFFFFFFLL - 1;
    long long m_clipHeight = 32;
    bool m_blink = false;
    long long m_RightXLimit = 0;

    long long declaredClipWidth = 0;
    PlatformLib::RCOReference<DataBuffer> initialState;
    // The saved form cuts texts at 255 bytes: the message is kept whole beside the snapshot.
    GLUcs2 initialMsg;
};
