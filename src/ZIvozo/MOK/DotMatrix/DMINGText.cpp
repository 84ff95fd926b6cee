/*
 * Keeps the settings of one line of text and paints it through whichever channel arrives at
 * render. Initialize settles the width and the localised message and then takes a snapshot, so
 * Reset returns to that settled state and not to the declared one. Slots change the settings
 * between paints; new text goes through OnsetText, which applies the font's capitals, while the
 * msg property stores its text unchanged.
 */
#include "ZIvozo/MOK/DotMatrix/DMINGText.h"

#include <cstring>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

namespace {

int Low32(long long v) {
    // Drops the upper half without a range check: 0x100000005 gives 5, and the default clip width,
    // the lowest 64-bit value, gives 0.
    return int(unsigned(static_cast<unsigned long long>(v) & 0xFFFFFFFFu));
}

// A whole number, else 0.
int NumberOf(const GLStr& s) {
    if (s.GetLength() == 0 || !s.GetText())
        return 0;
    const Qo::PureString text(s.GetText(), int(s.GetLength()));
    // Layout letters are valid positions too and count as 0 here, while "20" gives 20.
    return text.isS32() ? int(text.asS32()) : 0;
}

} // namespace

GL_IMPLEMENT_TARGET(DMING_Text)

void DMING_Text::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DMING_Text", &DMING_Text::Create, false);
    static GLUcs2PVP msgProvider("");
    desc.AddProperty<&DMING_Text::Setmsg, &DMING_Text::Getmsg>("msg", &msgProvider, 3);
    static GLObjectPVPGLFont fontProvider;
    desc.AddProperty<&DMING_Text::Setfont, &DMING_Text::Getfont>("font", &fontProvider, 3);
    static GLFloatPVP scrollProvider(1.0f);
    desc.AddProperty<&DMING_Text::Setscroll_time, &DMING_Text::Getscroll_time>("scroll_time", &scrollProvider,
                                                                               3);
    static GLStringPVP xProvider("0");
    desc.AddProperty<&DMING_Text::Setx, &DMING_Text::Getx>("x", &xProvider, 3);
    static GLStringPVP yProvider("0");
    desc.AddProperty<&DMING_Text::Sety, &DMING_Text::Gety>("y", &yProvider, 3);
    // A negative width asks for the automatic one, worked out in Initialize and OnsetX.
    static GLInt64PVP clipWidthProvider(-0x7FFFFFFFFFFFFFFFLL - 1);
    desc.AddProperty<&DMING_Text::SetclipWidth, &DMING_Text::GetclipWidth>("clipWidth", &clipWidthProvider,
                                                                           3);
    static GLInt64PVP clipHeightProvider(32);
    desc.AddProperty<&DMING_Text::SetclipHeight, &DMING_Text::GetclipHeight>("clipHeight",
                                                                             &clipHeightProvider, 3);
    static GLBoolPVP blinkProvider(false);
    desc.AddProperty<&DMING_Text::Setblink, &DMING_Text::Getblink>("blink", &blinkProvider, 3);
    static GLInt64PVP limitProvider(0);
    desc.AddProperty<&DMING_Text::SetRightXLimit, &DMING_Text::GetRightXLimit>("RightXLimit", &limitProvider,
                                                                               3);
    desc.AddSlot<&DMING_Text::OnsetText>("setText");
    desc.AddSlot<&DMING_Text::OnsetX>("setX");
    desc.AddSlot<&DMING_Text::OnsetY>("setY");
    desc.AddSlot<&DMING_Text::OnsetBlink>("setBlink");
    desc.AddSlot<&DMING_Text::OnsetRightXLimit>("setRightXLimit");
    desc.AddSlot<&DMING_Text::OnsetScrollTime>("setScrollTime");
    desc.AddSlot<&DMING_Text::Onrender>("render");
    GLTarget::RegisterTarget(&desc);
}

DMING_Text::~DMING_Text() {
    m_msg.Clear();
    m_x.Clear();
    m_y.Clear();
    initialMsg.Clear();
}

void DMING_Text::Localise() {
    // The current text serves as the lookup key and the result replaces it, so the next call looks
    // up the localised text.
    const GLUcs2 text = GLInterface::Get()->GetStringU16(m_msg.GetPureUcs2(), DMHost::UseEnglish(engine));
    OnsetText(text);
}

void DMING_Text::Initialize() {
    // Saved before the width is overwritten, because OnsetX must still know whether it was
    // declared automatic.
    declaredClipWidth = m_clipWidth;
    // The rest of a 128-wide display to the right of x: "20" gives 108, a layout letter the full
    // 128.
    if (declaredClipWidth < 0)
        m_clipWidth = 128 - NumberOf(m_x);
    Localise();
    unsigned char bytes[2048];
    // Taken after the width and message are settled, so that Reset need not work them out again.
    DMINGSnapshot::Take(*this, bytes, int(sizeof(bytes)), initialState);
    initialMsg.Set(m_msg);
}

bool DMING_Text::PostLoad() {
    Localise();
    return false;
}

void DMING_Text::Reset() {
    if (!DMINGSnapshot::Restore(*this, initialState))
        return;
    // Comes after the restore, which would otherwise leave the shortened text in place. If the
    // restore fails, the message stays as it is.
    m_msg.Set(initialMsg);
}

void DMING_Text::OnsetText(const GLUcs2& text) {
    if (!(m_font && m_font->GetAllCaps())) {
        m_msg.Set(text);
        return;
    }
    // Capitals as the font lays them out; built apart, since the argument may be the message.
    Qo::DynamicArray<unsigned short> units;
    units.resize_tight(text.GetLength());
    for (int i = 0; i < text.GetLength(); ++i) {
        unsigned short c = text.GetText()[i];
        // Raises a to z alone; accented letters and other scripts pass unchanged.
        if (c >= 'a' && c <= 'z')
            c = (unsigned short)(c - 'a' + 'A');
        units[i] = c;
    }
    m_msg.Set(units.items, unsigned(text.GetLength()));
}

void DMING_Text::OnsetX(const long long& x) {
    DMING::SetDecimal(m_x, x);
    // An automatic width follows x, so x = 100 leaves 28. A declared width stays as it was.
    if (declaredClipWidth < 0)
        m_clipWidth = 128 - x;
}

void DMING_Text::OnsetY(const long long& y) {
    DMING::SetDecimal(m_y, y);
}

void DMING_Text::OnsetRightXLimit(const long long& v) {
    m_RightXLimit = Low32(v);
}

void DMING_Text::Onrender(DMING* const& channel) {
    if (!channel || m_msg.IsEmpty())
        return;
    // The position goes over as text, so the channel can still read layout letters; the 64-bit
    // sizes are cut to 32 bits.
    channel->TextAt(m_x, m_y, m_msg, m_font, m_blink, Low32(m_clipWidth), Low32(m_clipHeight),
                    Low32(m_RightXLimit), m_scroll_time);
}
