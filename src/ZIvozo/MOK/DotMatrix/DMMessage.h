#pragma once

// Messages of the dot-matrix display. A template of the logic file (MessageBase and its
// kinds) knows the string key, the fonts per language, the placement and the duration; it
// makes message instances (MsgBase, pooled as Msg) that carry the finished text, their timer
// and their position, and draw themselves into the display's buffer.

#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/MOK/DotMatrix/DMPooled.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/DotMatrix/DMTimers.h"

class DotMatrix;
class DotmatrixAnimation;
class MsgBase;

// The display objects' log.
extern Qo::Log log_dmd;

// A band of display columns that confines a message.
class DotmatrixMessageClip : public GLTarget {
    GL_DECLARE_TARGET(DotmatrixMessageClip)
public:
    void SetOffset(const long long& v) { m_Offset = v; }
    const long long& GetOffset() const { return m_Offset; }
    void SetWidth(const long long& v) { m_Width = v; }
    const long long& GetWidth() const { return m_Width; }

private:
    long long m_Offset = 0;
    long long m_Width = 128;
};

class MessageBase : public GLTarget {
    GL_DECLARE_TARGET(MessageBase)
public:
    // Bounds of the converted text and of a formatted text, in UCS-2 units.
    static constexpr int convertedUnits = 1023;
    static constexpr int formattedUnits = 2048;

    ~MessageBase() override;

    // Registers the key, then resets.
    void Initialize() override;
    // Chooses the font for the language and looks the text up.
    void Reset() override;
    bool PostLoad() override;

    // The text of a new instance: the looked-up text with the argument in place of its "$".
    GLUcs2 GetMessageText(const GLUcs2& argument);
    // A new instance; none from a plain template.
    virtual GLPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip,
                                  const GLUcs2& argument);

    void Setfont(GLFont* const& v) { m_font = v; }
    GLFont* const* Getfont() const { return &m_font; }
    template <int L> void SetLangFont(GLFont* const& v) { m_langFonts[L] = v; }
    template <int L> GLFont* const* GetLangFont() const { return &m_langFonts[L]; }
    void Setmsg(const GLStr& v) { m_msg.Set(v); }
    const GLStr& Getmsg() const { return m_msg; }

    GLFont* currentFont = nullptr;
    GLUcs2 currentText;
    bool hasPlaceholder = false;
    bool localisationSeen = false;

    static void AddMessageBaseMembers(GLTargetDesc& desc);

protected:
    // "<id>_msg" and "<id>_timer", made once in the engine's memory.
    const GLStr& MsgId();
    const GLStr& TimerId();

private:
    GLFont* m_font = nullptr;
    GLFont* m_langFonts[6] = {};
    GLStr m_msg;
    GLStr m_MsgId;
    GLStr m_TimerId;
};

class Message : public MessageBase {
    GL_DECLARE_TARGET(Message)
public:
    ~Message() override;

    GLPtr<MsgBase> GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip,
                          const GLUcs2& argument) override;

    void Sethorizontal(const GLStr& v) { m_horizontal.Set(v); }
    const GLStr& Gethorizontal() const { return m_horizontal; }
    void Setvertical(const GLStr& v) { m_vertical.Set(v); }
    const GLStr& Getvertical() const { return m_vertical; }
    void Settime(const float& v) { m_time = v; }
    const float& Gettime() const { return m_time; }
    void SetReplaceOnly(const bool& v) { m_ReplaceOnly = v; }
    const bool& GetReplaceOnly() const { return m_ReplaceOnly; }

private:
    GLStr m_horizontal;
    GLStr m_vertical;
    float m_time = -1.0f;
    bool m_ReplaceOnly = false;
};

class MsgBase : public GLTarget {
    GL_DECLARE_TARGET(MsgBase)
public:
    static constexpr float maxSwingPeriod = 5.0f;

    ~MsgBase() override;

    // Takes the creation number.
    void Initialize() override { GetCreationNumber(); }

    virtual void Display(DotMatrix* dm);
    virtual bool End();
    virtual void Align(DotMatrix* dm);
    virtual void Update();

    // StartTime is written relative to the engine time; the shown instance keeps its own.
    void Save(DataBufferIOHandler& io, unsigned version) override;
    // StartTime absolute again, the text laid out again.
    bool PostLoad() override;

    void Create(GLFont* font, const GLUcs2& text, const GLPtr<TimerBase>& timer, const GLStr& horizontal,
                const GLStr& vertical, DotmatrixMessageClip* clip);
    // A different text is laid out again and aligned at the next Display.
    void SetText(const GLUcs2& text);

    void SetKey(const GLStr& v) { m_Key.Set(v); }
    const GLStr& GetKey() const { return m_Key; }
    void SetFont(GLFont* const& v) { m_Font = v; }
    GLFont* const* GetFont() const { return &m_Font; }
    void SetTxt(const GLUcs2& v) { m_Txt.Set(v); }
    const GLUcs2& GetTxt() const { return m_Txt; }
    void SetTimer(const GLPtr<TimerBase>& v) { m_Timer = v; }
    const GLPtr<TimerBase>& GetTimer() const { return m_Timer; }
    void SetHorizontal(const GLStr& v) { m_Horizontal.Set(v); }
    const GLStr& GetHorizontal() const { return m_Horizontal; }
    void SetVertical(const GLStr& v) { m_Vertical.Set(v); }
    const GLStr& GetVertical() const { return m_Vertical; }

#define GL_MSG_FIELD(Type, Name, Default)                                                                    \
    void Set##Name(const Type& v) {                                                                          \
        m_##Name = v;                                                                                        \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return m_##Name;                                                                                     \
    }                                                                                                        \
    Type m_##Name = Default;
    GL_MSG_FIELD(float, StartTime, -3.4028235e38f)
    GL_MSG_FIELD(float, PosX, 0.0f)
    GL_MSG_FIELD(float, PosY, 0.0f)
    GL_MSG_FIELD(bool, PosValid, false)
    GL_MSG_FIELD(float, ClipOffset, 0.0f)
    GL_MSG_FIELD(float, ClipWidth, 128.0f)
    GL_MSG_FIELD(float, ClipLast, 0.0f)
    GL_MSG_FIELD(float, Length, 0.0f)
    GL_MSG_FIELD(float, Width, 0.0f)
    GL_MSG_FIELD(float, Height, 0.0f)
    GL_MSG_FIELD(bool, First, false)
    GL_MSG_FIELD(bool, ReplaceOnly, false)
#undef GL_MSG_FIELD

    GLDotMatrixTextRef TextRef;
    float TextWidth = 0.0f;

    // The instance's number among the engine's run-time objects, given on first request: a
    // display channel orders the instances it keeps by it.
    unsigned long long GetCreationNumber() {
        if (m_CreationNumber == 0 && engine)
            m_CreationNumber = engine->NextCreationNumber();
        return m_CreationNumber;
    }

    static void AddMsgBaseMembers(GLTargetDesc& desc);

protected:
    // The display's size, 128 x 32 without a device.
    static int DisplayWidth(DotMatrix* dm);
    static int DisplayHeight(DotMatrix* dm);
    void DrawText(DotMatrix* dm, int x, int y, int clipX, int clipY, int clipWidth, int clipHeight);

private:
    GLStr m_Key;
    GLFont* m_Font = nullptr;
    GLUcs2 m_Txt;
    GLPtr<TimerBase> m_Timer;
    GLStr m_Horizontal;
    GLStr m_Vertical;
    unsigned long long m_CreationNumber = 0;
};

class Msg : public MsgBase, public PlatformLib::PooledObject<Msg> {
    GL_DECLARE_TARGET(Msg)
    GL_POOLED_TARGET_OPERATORS(Msg)
};

// The column or row of a position code's rest ("P12": "12"): a whole decimal number with an
// optional sign; anything else, or a number beyond the display's reach, is 0.
float ParsePositionCode(const Qo::PureString& rest);

GL_DECLARE_OBJECT_PVP(MessageBase, MessageBase)
GL_DECLARE_OBJECT_PVP(DotmatrixMessageClip, DotmatrixMessageClip)
GL_DECLARE_DYN_OBJECT_PVP(MsgBase)
