#pragma once

// Ticker messages: a ScrolledMessage template makes ScrolledMsg instances that run once
// across the display from right to left and end when the text has left it. Their run time
// follows from the speed and the width of the template's text.

#include "ZIvozo/MOK/DotMatrix/DMMessage.h"

class IntNumber;

class ScrolledMessage : public MessageBase {
    GL_DECLARE_TARGET(ScrolledMessage)
public:
    void Initialize() override;
    void Reset() override;
    GLPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip,
                          const GLUcs2& argument) override;
    // Until the next reset or load.
    void OnsetSpeed(const long long& speed) { m_speed = float(speed); }

    void Sety_offset(const long long& v) { m_y_offset = v; }
    const long long& Gety_offset() const { return m_y_offset; }
    void Setspeed(const float& v) { m_speed = v; }
    const float& Getspeed() const { return m_speed; }
    template <int I> void SetClip(IntNumber* const& v) { m_clip[I] = v; }
    template <int I> IntNumber* const* GetClip() const { return &m_clip[I]; }

    float initialSpeed = 2.0f;

private:
    long long m_y_offset = 0;
    float m_speed = 2.0f;
    IntNumber* m_clip[4] = {};
};

class ScrolledMsg : public MsgBase, public PlatformLib::PooledObject<ScrolledMsg> {
    GL_DECLARE_TARGET(ScrolledMsg)
    GL_POOLED_TARGET_OPERATORS(ScrolledMsg)
public:
    ~ScrolledMsg() override { m_EngMsg.Clear(); }

    void Create(GLFont* font, const GLUcs2& text, float speed, const GLUcs2& engText, int yOffset,
                IntNumber* clipX, IntNumber* clipY, IntNumber* clipWidth, IntNumber* clipHeight);

    void Display(DotMatrix* dm) override;
    bool End() override;
    void Align(DotMatrix* dm) override;
    void Update() override;
    // The row offset is not saved: a loaded instance takes it from the template its Key
    // names, 0 without one.
    bool PostLoad() override;

    template <int I> void SetClip(IntNumber* const& v) { m_Clip[I] = v; }
    template <int I> IntNumber* const* GetClip() const { return &m_Clip[I]; }
    void SetSpeed(const float& v) { m_Speed = v; }
    const float& GetSpeed() const { return m_Speed; }
    void SetFullTime(const float& v) { m_FullTime = v; }
    const float& GetFullTime() const { return m_FullTime; }
    void SetEngMsg(const GLUcs2& v) { m_EngMsg.Set(v); }
    const GLUcs2& GetEngMsg() const { return m_EngMsg; }
    void SetEnd(const bool& v) { m_End = v; }
    const bool& GetEnd() const { return m_End; }

    float EngWidth = 0.0f;
    int YOffset = 0;

private:
    IntNumber* m_Clip[4] = {};
    float m_Speed = 0.0f;
    float m_FullTime = 0.0f;
    GLUcs2 m_EngMsg;
    bool m_End = false;
};
