/*
 * Turns a table's message objects into timed text instances on the dot matrix. Message::GetMsg
 * picks a timer, creates a Msg and hands it font, text, alignment and clip band through
 * MsgBase::Create. The instance aligns itself at its first Display, draws at each one, and End
 * tells when its timer is over. The message object keeps its text and font resolved for the
 * language in use, and GetMessageText resolves them again once the localisation state has changed.
 * Instances are saved with a start time relative to the engine clock, which PostLoad turns back
 * into an absolute one.
 */
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"

#include <cmath>

#include "DotMatrix/dotmatrix_device.h"
#include "Qo/Format.h"
#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

Qo::Log log_dmd(Qo::log, Qo::PureString("dmd", 3), Qo::LogLevel_NOTICE);

namespace {

// An engine-lifetime copy of "<id><suffix>".
GLStr MakeId(GLEngine* engine, const GLStr& id, const char* pattern) {
    // The id takes the place of %n: the id "door" with the pattern "%n_timer" gives "door_timer".
    Qo::EmbeddedString<MessageBase::formattedUnits> text;
    text.format(Qo::PureString(pattern), id);
    return engine->Allocate(text.getText(), unsigned(text.getLength()));
}

// The whole code when it is empty or a position label ("P..."), else its first letter.
void StoreAlignment(GLStr& out, const GLStr& code) {
    // "Center" is stored as "C", while "P-12" stays whole because Align still has to read the
    // number behind the P.
    if (code.IsEmpty() || code.GetText()[0] == 'P')
        out.Set(code.GetText(), unsigned(code.GetLength()));
    else
        out.Set(code.GetText(), 1);
}

// Compares the first letter in either case. The code must not be empty, which Align checks
// beforehand, and lower must be a letter from a to z.
bool Is(const GLStr& code, char lower) {
    const char c = code.GetText()[0];
    return c == lower || c == char(lower - 'a' + 'A');
}

} // namespace

// Reads an optional sign and decimal digits: "-12" gives -12 and "+5" gives 5. An empty rest, a
// lone sign or a foreign character, as in "12x", gives 0 and not the part read so far.
float ParsePositionCode(const Qo::PureString& rest) {
    const char* text = rest.getText();
    const int length = rest.getLength();
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == length)
        return 0.0f;
    long long value = 0;
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0.0f;
        // The bound below is tested after every digit, so value is at most 1000000 when it is
        // multiplied again and cannot overflow. 1000000 itself still passes.
        value = value * 10 + (text[i] - '0');
        // Far beyond any display column: the code is taken as broken.
        if (value > 1000000)
            return 0.0f;
    }
    return float(negative ? -value : value);
}

// ---- DotmatrixMessageClip -------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DotmatrixMessageClip)

void DotmatrixMessageClip::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotmatrixMessageClip",
                   &DotmatrixMessageClip::Create, false);
    // Providers are static because the description keeps their addresses: MessageBase::Reset reads
    // one back through GetProperty.
    static GLInt64PVP offsetProvider(0);
    desc.AddProperty<&DotmatrixMessageClip::SetOffset, &DotmatrixMessageClip::GetOffset>("Offset",
                                                                                         &offsetProvider, 2);
    static GLInt64PVP widthProvider(128);
    desc.AddProperty<&DotmatrixMessageClip::SetWidth, &DotmatrixMessageClip::GetWidth>("Width",
                                                                                       &widthProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

// ---- MessageBase ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MessageBase)

void MessageBase::AddMessageBaseMembers(GLTargetDesc& desc) {
    static GLObjectPVPGLFont fontProvider;
    desc.AddProperty<&MessageBase::Setfont, &MessageBase::Getfont>("font", &fontProvider, 0);
    // Reset finds the language fonts by these names, so a renamed property would silently fall
    // back to the plain font.
    desc.AddProperty<&MessageBase::SetLangFont<0>, &MessageBase::GetLangFont<0>>("font_lang_ENG",
                                                                                 &fontProvider, 0);
    desc.AddProperty<&MessageBase::SetLangFont<1>, &MessageBase::GetLangFont<1>>("font_lang_FR",
                                                                                 &fontProvider, 0);
    desc.AddProperty<&MessageBase::SetLangFont<2>, &MessageBase::GetLangFont<2>>("font_lang_IT",
                                                                                 &fontProvider, 0);
    desc.AddProperty<&MessageBase::SetLangFont<3>, &MessageBase::GetLangFont<3>>("font_lang_GER",
                                                                                 &fontProvider, 0);
    desc.AddProperty<&MessageBase::SetLangFont<4>, &MessageBase::GetLangFont<4>>("font_lang_SPA",
                                                                                 &fontProvider, 0);
    desc.AddProperty<&MessageBase::SetLangFont<5>, &MessageBase::GetLangFont<5>>("font_lang_JAP",
                                                                                 &fontProvider, 0);
    static GLStringPVP msgProvider("");
    desc.AddProperty<&MessageBase::Setmsg, &MessageBase::Getmsg>("msg", &msgProvider, 0);
}

void MessageBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MessageBase", &MessageBase::Create, false);
    AddMessageBaseMembers(desc);
    GLTarget::RegisterTarget(&desc);
}

MessageBase::~MessageBase() {
    currentText.Clear();
    m_msg.Clear();
}

// Made at the first request and then reused, so that the engine allocates one id for each message
// object and not one for each instance shown.
const GLStr& MessageBase::MsgId() {
    if (m_MsgId.IsEmpty())
        m_MsgId = MakeId(engine, id, "%n_msg");
    return m_MsgId;
}

const GLStr& MessageBase::TimerId() {
    if (m_TimerId.IsEmpty())
        m_TimerId = MakeId(engine, id, "%n_timer");
    return m_TimerId;
}

void MessageBase::Initialize() {
    // The text key is registered before Reset asks the interface for its string.
    GLInterface::Get()->RegisterString(m_msg);
    Reset();
    // Named once, at initialisation: its instances lay out nothing and only keep their time.
    if (!currentFont && log_dmd.isEnabled(Qo::LogLevel_WARNING))
        log_dmd.log_(Qo::LogLevel_WARNING, "message %n has no font: its messages show nothing", id);
}

// Rebuilds everything derived from properties and language: currentFont, currentText,
// hasPlaceholder and localisationSeen. It may be called repeatedly, since each of them is set
// afresh.
void MessageBase::Reset() {
    // The font of the language: the property "font_<code>" when the class has one and it
    // is set, else font.
    const GLUcs2 language = DMHost::GetDMLanguage(engine);
    // The code is appended as it stands: "lang_FR" would find the property "font_lang_FR", and a
    // code without such a property leaves m_font in place.
    Qo::EmbeddedString<formattedUnits> name;
    name.format(Qo::PureString("font_%n"), language);
    currentFont = m_font;
    const int index = FindProperty(Qo::PureString(name.getText(), name.getLength()));
    if (index >= 0) {
        // Only font references qualify: a code could name another property.
        GLPropertyValueProviderBase* provider = GetProperty(index)->provider;
        // The cast alone reads nothing. The pointer is followed only at the end of the condition,
        // after the signature has proved that the property holds a font.
        GLFont* const* value = static_cast<GLFont* const*>(GetPropertyPointer(index));
        if (provider && provider->GetSignature() == "Font" && value && *value)
            currentFont = *value;
    }

    // The text, every "$" turned into the one placeholder; the copy stops at a zero unit and
    // at the bound, never leaving half a placeholder.
    const GLUcs2 text = GLInterface::Get()->GetString(m_msg, DMHost::UseEnglish(engine));
    // "Ball $" becomes "Ball %n", one unit longer than its source. The bound therefore applies to
    // the converted length, and a "$" with only one unit left ends the copy.
    unsigned short converted[convertedUnits];
    int length = 0;
    hasPlaceholder = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned short c = text.GetText()[i];
        if (c == 0)
            break;
        if (c == '$') {
            if (length + 2 > convertedUnits)
                break;
            converted[length++] = '%';
            converted[length++] = 'n';
            hasPlaceholder = true;
            continue;
        }
        if (length + 1 > convertedUnits)
            break;
        converted[length++] = c;
    }
    currentText.Set(converted, unsigned(length));
    // Remembers the state this text belongs to; GetMessageText compares against it to notice a
    // switch.
    localisationSeen = DMHost::IsLocalized(engine);
}

bool MessageBase::PostLoad() {
    // Font and text in resolved form are not properties, so they have to be derived again after a
    // load.
    Reset();
    return false;
}

GLUcs2 MessageBase::GetMessageText(const GLUcs2& argument) {
    if (DMHost::IsLocalized(engine) != localisationSeen)
        Reset();
    GLUcs2 result;
    // Text without a "$" bypasses the formatter, so a literal percent sign, as in "50%", is shown
    // unchanged.
    if (!hasPlaceholder) {
        result.Set(currentText);
        return result;
    }
    // The checked formatter: a second placeholder or a numbered one prints nothing.
    static Qo::EmbeddedUcs2<formattedUnits> formatted;
    // One static buffer serves all message objects; the next text with a placeholder overwrites
    // it.
    formatted.format(currentText.GetPureUcs2(), argument);
    result.Set(formatted.getUnits(), unsigned(formatted.getLength()));
    return result;
}

// The base kind has no instance to offer. Message overrides this; the empty pointer means there is
// nothing to add to a channel.
GLPtr<MsgBase> MessageBase::GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const GLUcs2&) {
    return GLPtr<MsgBase>();
}

// ---- Message --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Message)

void Message::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MessageBase::GetDescStatic(), registered, "Message", &Message::Create, false);
    static HPosPVP horizontalProvider(HPosList::GetValue(0));
    desc.AddProperty<&Message::Sethorizontal, &Message::Gethorizontal>("horizontal", &horizontalProvider, 0);
    static VPosPVP verticalProvider(VPosList::GetValue(0));
    desc.AddProperty<&Message::Setvertical, &Message::Getvertical>("vertical", &verticalProvider, 0);
    // The default of -1 means no time of its own: GetMsg then follows the animation, or uses a
    // length of 1 when there is none.
    static GLFloatPVP timeProvider(-1.0f);
    desc.AddProperty<&Message::Settime, &Message::Gettime>("time", &timeProvider, 0);
    static GLBoolPVP replaceProvider(false);
    desc.AddProperty<&Message::SetReplaceOnly, &Message::GetReplaceOnly>("ReplaceOnly", &replaceProvider, 0);
    GLTarget::RegisterTarget(&desc);
}

Message::~Message() {
    m_vertical.Clear();
    m_horizontal.Clear();
}

// Chooses how long the instance lives. With an animation, a negative time gives a VideoTimer bound
// to it. Otherwise any time but 0 gives a SimpleTimer, so 2.5 lasts 2.5 and -1 without an
// animation lasts 1. Time 0 gives an EndlessTimer, with or without an animation. If the timer
// cannot be created, the message goes on without one and its End stays false.
GLPtr<MsgBase> Message::GetMsg(DotmatrixAnimation* animation, DotmatrixMessageClip* clip,
                               const GLUcs2& argument) {
    GLPtr<TimerBase> timer;
    // Written as a negation so that a NaN time counts as negative and follows the animation too.
    if (animation && !(m_time >= 0.0f)) {
        GLTarget* made = GLTarget::Create(engine, GLStr::Ref("VideoTimer"), TimerId(), true);
        if (made) {
            static_cast<VideoTimer*>(made)->SetAnim(animation);
            timer.Set(static_cast<TimerBase*>(made));
        }
    } else if (m_time != 0.0f) {
        GLTarget* made = GLTarget::Create(engine, GLStr::Ref("SimpleTimer"), TimerId(), true);
        if (made) {
            SimpleTimer* simple = static_cast<SimpleTimer*>(made);
            simple->SetStart(engine->GetTime());
            simple->SetLength(m_time > 0.0f ? m_time : 1.0f);
            timer.Set(simple);
        }
    } else {
        GLTarget* made = GLTarget::Create(engine, GLStr::Ref("EndlessTimer"), TimerId(), true);
        if (made)
            timer.Set(static_cast<TimerBase*>(made));
    }

    GLPtr<MsgBase> message;
    GLTarget* made = GLTarget::Create(engine, GLStr::Ref("Msg"), MsgId(), true);
    if (!made)
        return message;
    message.Set(static_cast<MsgBase*>(made));
    // StoreAlignment would shorten this name to "d", which Align does not know horizontally, and
    // the text would land at the left. The property itself is rewritten, so later calls find
    // "Center" already there.
    if (m_horizontal == "dotMatrixCenter")
        m_horizontal = GLStr::Ref("Center");
    // The timer has to be complete by now, because Create reads its length for the swing period.
    message->Create(currentFont, GetMessageText(argument), timer, m_horizontal, m_vertical, clip);
    // The key is the message object's id, so a new instance of the same object replaces its
    // predecessor in the channel.
    message->SetKey(id);
    message->SetReplaceOnly(m_ReplaceOnly);
    return message;
}

// ---- MsgBase --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MsgBase)

void MsgBase::AddMsgBaseMembers(GLTargetDesc& desc) {
    // These properties are the state an instance saves. TextRef and TextWidth are not among them;
    // Update derives both from Font and Txt.
    static GLStringPVP keyProvider("");
    desc.AddProperty<&MsgBase::SetKey, &MsgBase::GetKey>("Key", &keyProvider, 2);
    static GLObjectPVPGLFont fontProvider;
    desc.AddProperty<&MsgBase::SetFont, &MsgBase::GetFont>("Font", &fontProvider, 2);
    static GLUcs2PVP txtProvider;
    desc.AddProperty<&MsgBase::SetTxt, &MsgBase::GetTxt>("Txt", &txtProvider, 2);
    static GLDynObjectPVPTimerBase timerProvider;
    desc.AddProperty<&MsgBase::SetTimer, &MsgBase::GetTimer>("Timer", &timerProvider, 2);
    static GLStringPVP horizontalProvider("");
    desc.AddProperty<&MsgBase::SetHorizontal, &MsgBase::GetHorizontal>("Horizontal", &horizontalProvider, 2);
    static GLStringPVP verticalProvider("");
    desc.AddProperty<&MsgBase::SetVertical, &MsgBase::GetVertical>("Vertical", &verticalProvider, 2);
    static GLFloatPVP startProvider(-3.4028235e38f);
    desc.AddProperty<&MsgBase::SetStartTime, &MsgBase::GetStartTime>("StartTime", &startProvider, 2);
    static GLFloatPVP zeroProvider(0.0f);
    static GLFloatPVP fullWidthProvider(128.0f);
    static GLBoolPVP falseProvider(false);
    desc.AddProperty<&MsgBase::SetPosX, &MsgBase::GetPosX>("PosX", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetPosY, &MsgBase::GetPosY>("PosY", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetPosValid, &MsgBase::GetPosValid>("PosValid", &falseProvider, 2);
    desc.AddProperty<&MsgBase::SetClipOffset, &MsgBase::GetClipOffset>("ClipOffset", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetClipWidth, &MsgBase::GetClipWidth>("ClipWidth", &fullWidthProvider, 2);
    desc.AddProperty<&MsgBase::SetClipLast, &MsgBase::GetClipLast>("ClipLast", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetLength, &MsgBase::GetLength>("Length", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetWidth, &MsgBase::GetWidth>("Width", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetHeight, &MsgBase::GetHeight>("Height", &zeroProvider, 2);
    desc.AddProperty<&MsgBase::SetFirst, &MsgBase::GetFirst>("First", &falseProvider, 2);
    desc.AddProperty<&MsgBase::SetReplaceOnly, &MsgBase::GetReplaceOnly>("ReplaceOnly", &falseProvider, 2);
}

void MsgBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MsgBase", &MsgBase::Create, false);
    AddMsgBaseMembers(desc);
    GLTarget::RegisterTarget(&desc);
}

MsgBase::~MsgBase() {
    TextRef.Set(nullptr);
    m_Vertical.Clear();
    m_Horizontal.Clear();
    m_Timer.Set(nullptr);
    m_Txt.Clear();
    m_Key.Clear();
}

// Fills a new instance and starts its clock. The position is only marked invalid here, since
// aligning needs the display, which arrives with Display. Without a clip the band keeps its
// present offset and width, 0 and 128 by the property defaults.
void MsgBase::Create(GLFont* font, const GLUcs2& text, const GLPtr<TimerBase>& timer, const GLStr& horizontal,
                     const GLStr& vertical, DotmatrixMessageClip* clip) {
    m_Font = font;
    m_Txt.Set(text);
    m_Timer = timer;
    StoreAlignment(m_Horizontal, horizontal);
    StoreAlignment(m_Vertical, vertical);
    m_StartTime = engine->GetTime();
    m_PosValid = false;
    Update();
    if (clip) {
        m_ClipOffset = float(clip->GetOffset());
        m_ClipWidth = float(clip->GetWidth());
    }
    // The column just past the band: offset 32 and width 64 give 96. Align and Display measure
    // right edges against it.
    m_ClipLast = m_ClipOffset + m_ClipWidth;
    // This length is only the period of the swing; End asks the timer itself. Without a timer it
    // is 0 and a wide text rests at the left. The cap keeps a long-lived message from crawling.
    const float length = m_Timer.Get() ? m_Timer->Length() : 0.0f;
    m_Length = length > maxSwingPeriod ? maxSwingPeriod : length;
}

// An unchanged text returns early and keeps its layout. A new one is aligned again at the next
// Display, but the start time stays, so a swing in progress does not begin anew.
void MsgBase::SetText(const GLUcs2& text) {
    if (text.GetPureUcs2() == m_Txt.GetPureUcs2())
        return;
    m_Txt.Set(text);
    m_PosValid = false;
    Update();
}

// Fetches the rendered text and its measures, all 0 when there is none. It leaves m_PosValid
// alone: SetText and Create clear it themselves, while PostLoad keeps the saved position.
void MsgBase::Update() {
    TextRef = DotMatrix::Text(m_Font, m_Txt);
    GLDotMatrixText* text = TextRef.Get();
    m_Height = text ? float(text->height) : 0.0f;
    TextWidth = text ? float(text->width) : 0.0f;
    // Only this width is capped; TextWidth keeps the full extent, which the fit test and the swing
    // need.
    m_Width = TextWidth < 128.0f ? TextWidth : 128.0f;
}

// Without a display the device's own dimensions serve, so Align can still compute a position.
int MsgBase::DisplayWidth(DotMatrix* dm) {
    return dm ? dm->GetWidth() : DotMatrixDevice::width;
}

int MsgBase::DisplayHeight(DotMatrix* dm) {
    return dm ? dm->GetHeight() : DotMatrixDevice::height;
}

// Computes the position from the stored codes; an unknown letter leaves 0. For a height of 10 on
// 32 rows, "d" gives row 22 and "c" row 11. The vertical result is not clamped, so "P-4" puts the
// text's top rows outside the display.
void MsgBase::Align(DotMatrix* dm) {
    m_PosX = 0.0f;
    m_PosY = 0.0f;
    const float displayHeight = float(DisplayHeight(dm));
    if (!m_Vertical.IsEmpty()) {
        if (Is(m_Vertical, 'u'))
            m_PosY = 0.0f;
        else if (Is(m_Vertical, 'd'))
            m_PosY = displayHeight - m_Height;
        else if (Is(m_Vertical, 'c'))
            m_PosY = (displayHeight - m_Height) * 0.5f;
        else if (Is(m_Vertical, 'p'))
            m_PosY = ParsePositionCode(Qo::PureString(m_Vertical.GetText() + 1, m_Vertical.GetLength() - 1));
    }
    if (!m_Horizontal.IsEmpty()) {
        // For a text 40 wide in the band 0 to 128, "l" gives 1, "r" 87, "w" 88 and "c" 44. A "P"
        // column counts from the display's left edge, not from the band's.
        if (Is(m_Horizontal, 'l'))
            m_PosX = m_ClipOffset + 1.0f;
        else if (Is(m_Horizontal, 'r'))
            m_PosX = m_ClipLast - 1.0f - m_Width;
        else if (Is(m_Horizontal, 'w'))
            m_PosX = m_ClipLast - TextWidth;
        else if (Is(m_Horizontal, 'c'))
            m_PosX = m_ClipOffset + (m_ClipWidth - TextWidth) * 0.5f;
        else if (Is(m_Horizontal, 'p'))
            m_PosX =
                ParsePositionCode(Qo::PureString(m_Horizontal.GetText() + 1, m_Horizontal.GetLength() - 1));
    }
    // A centred text wider than its band comes out left of it: 200 columns in 128 give -36, which
    // becomes 0.
    if (m_PosX < m_ClipOffset)
        m_PosX = m_ClipOffset;
    m_PosValid = true;
}

// Draws nothing without a display, a device or a rendered text, so callers need not check.
void MsgBase::DrawText(DotMatrix* dm, int x, int y, int clipX, int clipY, int clipWidth, int clipHeight) {
    DotMatrixDevice* device = dm ? dm->GetDevice() : nullptr;
    if (device && TextRef.Get())
        device->drawText(*TextRef.Get(), x, y, clipX, clipY, clipWidth, clipHeight);
}

void MsgBase::Display(DotMatrix* dm) {
    if (!m_PosValid)
        Align(dm);
    // The test takes the right edge from the aligned position, not the width alone: 40 columns at
    // "P100" end at 140, beyond 128, and swing as well.
    if (TextWidth + m_PosX <= m_ClipLast) {
        DrawText(dm, Round(m_PosX), Round(m_PosY), Round(m_ClipOffset), 0, Round(m_ClipWidth), 32);
        return;
    }
    // Too wide for its band: the text swings from its first column at the band's left to
    // its last column at the band's right, resting a moment at each end. Without a period
    // it rests at the left.
    const float t = engine->GetTime() - m_StartTime;
    float c = 1.0f;
    if (m_Length > 0.0f) {
        const float pi = 3.14159265358979f;
        // The phase of pi/2 starts the wave at its peak, so the text begins at the left, reaches
        // the right after half a period and is back at its end. The factor 1.2 overshoots, and the
        // clamps below turn the overshoot into the rests, each about 19 percent of the period.
        c = 1.2f * std::sin(2.0f * pi * t / m_Length + pi * 0.5f);
        if (c > 1.0f)
            c = 1.0f;
        if (c < -1.0f)
            c = -1.0f;
    }
    // For 200 columns in the band 0 to 128 the travel is 74: c = 1 gives x = 1, and c = -1 gives x
    // = -73, where the text ends at column 127. The 2 in the travel and the final 1 leave a column
    // free at either side.
    const float x = m_ClipOffset + (TextWidth - m_ClipWidth + 2.0f) * (c - 1.0f) * 0.5f + 1.0f;
    DrawText(dm, Round(x), Round(m_PosY), Round(m_ClipOffset), Round(m_PosY), Round(m_ClipWidth),
             Round(m_Height));
}

// Without a timer a message does not end by itself; it stays until something else removes it.
bool MsgBase::End() {
    return m_Timer.Get() && m_Timer->After();
}

// Writes the start time relative to now, because the engine clock may stand elsewhere at loading.
// Started at 100 and saved at 130, it is stored as -30; loaded at 5, PostLoad makes it -25, and 30
// have again elapsed.
void MsgBase::Save(DataBufferIOHandler& io, unsigned version) {
    const float start = m_StartTime;
    m_StartTime = start - engine->GetTime();
    GLTarget::Save(io, version);
    // The live message goes on after saving. Putting the kept value back, rather than adding the
    // time again, avoids a rounding error.
    m_StartTime = start;
}

// Makes the start time absolute again, the counterpart of Save, and fetches the rendered text,
// without which Display would draw nothing.
bool MsgBase::PostLoad() {
    m_StartTime += engine->GetTime();
    Update();
    return false;
}

// ---- Msg ------------------------------------------------------------------------------------

GL_IMPLEMENT_POOLED_TARGET(Msg)

void Msg::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Adds no properties to those of MsgBase. Message::GetMsg creates instances by the name "Msg",
    // so the two spellings must agree.
    desc.SetupFrom(*MsgBase::GetDescStatic(), registered, "Msg", &Msg::Create, false);
    GLTarget::RegisterTarget(&desc);
}
