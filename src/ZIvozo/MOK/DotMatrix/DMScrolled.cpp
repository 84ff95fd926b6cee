/*
 * Turns a message template into ticker instances and places each one by the clock rather than by
 * stepping it. GetMsg on the template makes and fills an instance, whose Display then aligns it
 * once and derives its column from the elapsed share of the run time. Two texts take part: the
 * shown one sets the distance travelled, the other one only the duration. A new instance needs
 * Create before Display, because Create fixes the start time and run time that Display and End
 * read.
 */
#include "ZIvozo/MOK/DotMatrix/DMScrolled.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"

namespace {

// The number's value as a display coordinate; the fallback without a number.
int ClipValue(IntNumber* number, int fallback) {
    if (!number)
        return fallback;
    const long long v = number->GetNumber();
    // Clamps both ways before narrowing, so 5000000000 becomes 2147483647 instead of wrapping. The
    // lower bound is -2147483647, one above the smallest int.
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : int(v));
}

} // namespace

// ---- ScrolledMessage ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ScrolledMessage)

void ScrolledMessage::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MessageBase::GetDescStatic(), registered, "ScrolledMessage", &ScrolledMessage::Create,
                   false);
    desc.AddSlot<&ScrolledMessage::OnsetSpeed>("setSpeed");
    static GLInt64PVP yOffsetProvider(0);
    desc.AddProperty<&ScrolledMessage::Sety_offset, &ScrolledMessage::Gety_offset>("y_offset",
                                                                                   &yOffsetProvider, 0);
    static GLFloatPVP speedProvider(2.0f);
    desc.AddProperty<&ScrolledMessage::Setspeed, &ScrolledMessage::Getspeed>("speed", &speedProvider, 2);
    static GLObjectPVPIntNumber clipProvider;
    desc.AddProperty<&ScrolledMessage::SetClip<0>, &ScrolledMessage::GetClip<0>>("clip_X", &clipProvider, 0);
    desc.AddProperty<&ScrolledMessage::SetClip<1>, &ScrolledMessage::GetClip<1>>("clip_Y", &clipProvider, 0);
    desc.AddProperty<&ScrolledMessage::SetClip<2>, &ScrolledMessage::GetClip<2>>("clip_Width", &clipProvider,
                                                                                 0);
    desc.AddProperty<&ScrolledMessage::SetClip<3>, &ScrolledMessage::GetClip<3>>("clip_Height", &clipProvider,
                                                                                 0);
    GLTarget::RegisterTarget(&desc);
}

void ScrolledMessage::Initialize() {
    // Keeps the configured speed so that Reset can undo what the setSpeed slot changed.
    initialSpeed = m_speed;
    MessageBase::Initialize();
}

void ScrolledMessage::Reset() {
    MessageBase::Reset();
    m_speed = initialSpeed;
}

GLPtr<MsgBase> ScrolledMessage::GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const GLUcs2& argument) {
    GLPtr<MsgBase> message;
    const GLUcs2 text = GetMessageText(argument);
    GLTarget* made = GLTarget::Create(engine, GLStr::Ref("ScrolledMsg"), MsgId(), true);
    // A failed creation gives an empty pointer, so callers must be ready for one.
    if (!made)
        return message;
    ScrolledMsg* scrolled = static_cast<ScrolledMsg*>(made);
    message.Set(scrolled);
    // The mask keeps the low 32 bits: an offset of -5 passes as 0xFFFFFFFB and comes back as int
    // -5, while values outside the int range wrap.
    scrolled->Create(currentFont, text, m_speed, currentText, int(unsigned(m_y_offset & 0xFFFFFFFF)),
                     m_clip[0], m_clip[1], m_clip[2], m_clip[3]);
    // The key is this template's ID, by which PostLoad finds the template again.
    scrolled->SetKey(id);
    scrolled->SetReplaceOnly(false);
    return message;
}

// ---- ScrolledMsg ----------------------------------------------------------------------------

GL_IMPLEMENT_POOLED_TARGET(ScrolledMsg)

void ScrolledMsg::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MsgBase::GetDescStatic(), registered, "ScrolledMsg", &ScrolledMsg::Create, false);
    static GLObjectPVPIntNumber clipProvider;
    desc.AddProperty<&ScrolledMsg::SetClip<0>, &ScrolledMsg::GetClip<0>>("Clip_X", &clipProvider, 3);
    desc.AddProperty<&ScrolledMsg::SetClip<1>, &ScrolledMsg::GetClip<1>>("Clip_Y", &clipProvider, 3);
    desc.AddProperty<&ScrolledMsg::SetClip<2>, &ScrolledMsg::GetClip<2>>("Clip_Width", &clipProvider, 3);
    desc.AddProperty<&ScrolledMsg::SetClip<3>, &ScrolledMsg::GetClip<3>>("Clip_Height", &clipProvider, 3);
    static GLFloatPVP speedProvider(0.0f);
    desc.AddProperty<&ScrolledMsg::SetSpeed, &ScrolledMsg::GetSpeed>("Speed", &speedProvider, 2);
    static GLFloatPVP fullTimeProvider(0.0f);
    desc.AddProperty<&ScrolledMsg::SetFullTime, &ScrolledMsg::GetFullTime>("FullTime", &fullTimeProvider, 2);
    static GLUcs2PVP engProvider;
    desc.AddProperty<&ScrolledMsg::SetEngMsg, &ScrolledMsg::GetEngMsg>("EngMsg", &engProvider, 2);
    static GLBoolPVP endProvider(false);
    desc.AddProperty<&ScrolledMsg::SetEnd, &ScrolledMsg::GetEnd>("End", &endProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

void ScrolledMsg::Create(GLFont* font, const GLUcs2& text, float speed, const GLUcs2& engText, int yOffset,
                         IntNumber* clipX, IntNumber* clipY, IntNumber* clipWidth, IntNumber* clipHeight) {
    m_Clip[0] = clipX;
    m_Clip[1] = clipY;
    m_Clip[2] = clipWidth;
    m_Clip[3] = clipHeight;
    SetFont(font);
    SetTxt(text);
    m_Speed = speed;
    // Forces the next Display to call Align, as the old position belongs to the previous text.
    m_PosValid = false;
    m_End = false;
    m_EngMsg.Set(engText);
    YOffset = yOffset;
    // The font and m_EngMsg must be set by now, since Update measures EngWidth from them and the
    // run time below depends on it. With EngWidth 112 and speed 2 that is (112 + 128) / 2 / 60 = 2
    // seconds.
    Update();
    m_StartTime = engine->GetTime();
    // A negative speed is minus the run time; speed 0 never ends (an infinite run time).
    m_FullTime = m_Speed < 0.0f ? -m_Speed : (EngWidth + 128.0f) / m_Speed / 60.0f;
}

void ScrolledMsg::Update() {
    MsgBase::Update();
    // Only the width is kept; the laid-out text goes back to its pool when this handle is
    // destroyed.
    GLDotMatrixTextRef english = DotMatrix::Text(*GetFont(), m_EngMsg);
    EngWidth = english.Get() ? float(english->width) : 0.0f;
}

bool ScrolledMsg::PostLoad() {
    MsgBase::PostLoad();
    GLTarget* key = engine->FindObjectByShortID(GetKey());
    YOffset = 0;
    // The ID may name nothing or another kind of object, so the type is checked before the cast.
    if (key && GLTarget::IsInstanceOf(key->desc, Qo::PureString("ScrolledMessage")))
        YOffset = int(unsigned(static_cast<ScrolledMessage*>(key)->Gety_offset() & 0xFFFFFFFF));
    return false;
}

void ScrolledMsg::Align(DotMatrix* dm) {
    m_PosX = float(DisplayWidth(dm));
    // Centres the text vertically, then shifts it: height 32, text height 10 and offset 3 give row
    // 14.
    m_PosY = (float(DisplayHeight(dm)) - m_Height) * 0.5f + float(YOffset);
    m_PosValid = true;
}

bool ScrolledMsg::End() {
    const float now = engine->GetTime();
    // A start time below the bound counts as not ended, whatever the clock says. The comparison is
    // strict, so the instance is still running at exactly its full time.
    return !(m_StartTime < -1.7014117e38f) && now - m_StartTime > m_FullTime;
}

void ScrolledMsg::Display(DotMatrix* dm) {
    const float now = engine->GetTime();
    if (!m_PosValid)
        Align(dm);
    if (End())
        return;
    // The clip numbers are read on every draw, so a change to one moves the window of a ticker
    // already running. Those not set give 0, 0, 128 and 32.
    const int clipX = ClipValue(m_Clip[0], 0);
    const int clipY = ClipValue(m_Clip[1], 0);
    const int clipWidth = ClipValue(m_Clip[2], 128);
    const int clipHeight = ClipValue(m_Clip[3], 32);
    // The share of the run still to go, from 1 at the start to 0 at the end, held in that range so
    // that the text never leaves its path.
    float f = 1.0f - (now - m_StartTime) / m_FullTime;
    if (f > 1.0f)
        f = 1.0f;
    if (f < 0.0f)
        f = 0.0f;
    // At f = 1 the text starts just past the right edge, at f = 0 it has just left on the left.
    // With display width 128 and text width 72, f = 0.5 gives 200 * 0.5 - 72 = 28.
    const float x = (float(DisplayWidth(dm)) + TextWidth) * f - TextWidth;
    DrawText(dm, Round(x), Round(m_PosY), clipX, clipY, clipWidth, clipHeight);
}
