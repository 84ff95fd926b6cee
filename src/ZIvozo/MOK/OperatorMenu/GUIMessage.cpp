/*
 * Shows timed messages and yes/no questions on the operator menu's display, each borrowing the
 * menu's focus. TakeFocus remembers the element that held the focus; Render and the key methods
 * then work on this node until one of them gives the focus back and fires a signal. A message ends
 * from Render once its maximum time is over, or from a key through Check once its minimum time is
 * over. A question ends through End, reached from Enter or Back. Texts are kept as keys and looked
 * up again on every frame.
 */
#include "ZIvozo/MOK/OperatorMenu/GUIMessage.h"

#include <initializer_list>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"

// ---- GUIMessage ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIMessage)

void GUIMessage::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIMessage", &GUIMessage::Create, false);
    // The descriptor is handed the providers' addresses, so they are static and outlive this call.
    // Their values equal the member initialisers in the header; change both together.
    static GLStringPVP lineProvider("");
    static GLBoolPVP blinkProvider(false);
    static const char* const lines[lineCountMax] = {"Line1", "Line2", "Line3", "Line4"};
    static const char* const blinks[lineCountMax] = {"blink_line_1", "blink_line_2", "blink_line_3",
                                                     "blink_line_4"};
    for (int i = 0; i < lineCountMax; ++i) {
        // SetLine and GetLine use this index unchecked, so it must stay below lineCountMax.
        // "Line3" is bound to index 2 and so to m_Line[2].
        const unsigned short index = (unsigned short)i;
        desc.AddProperty(lines[i], GLSetter::Make<&GUIMessage::SetLine>(index),
                         GLGetter::Make<&GUIMessage::GetLine>(index), &lineProvider, 0);
        desc.AddProperty(blinks[i], GLSetter::Make<&GUIMessage::SetBlink>(index),
                         GLGetter::Make<&GUIMessage::GetBlink>(index), &blinkProvider, 0);
    }
    static GLFloatPVP minTimeProvider(0.0f);
    desc.AddProperty<&GUIMessage::SetMinTime, &GUIMessage::GetMinTime>("MinTime", &minTimeProvider, 0);
    static GLFloatPVP maxTimeProvider(2.0f);
    desc.AddProperty<&GUIMessage::SetMaxTime, &GUIMessage::GetMaxTime>("MaxTime", &maxTimeProvider, 0);
    desc.AddSignal("done", "void", SignaldoneIndex());
    desc.AddSignal("cancel", "void", SignalcancelIndex());
    GLTarget::RegisterTarget(&desc);
}

GUIMessage::~GUIMessage() {
    for (GLStr& line : m_Line)
        line.Clear();
}

void GUIMessage::Initialize() {
    GUIElement::Initialize();
    for (const GLStr& line : m_Line)
        GLInterface::Get()->RegisterString(line);
}

// Without an engine both the current time and startTime are 0, so the result is 0.
float GUIMessage::Elapsed() const {
    return (engine ? engine->GetTime() : 0.0f) - startTime;
}

void GUIMessage::TakeFocus() {
    OperatorMenu* menu = GetMenu();
    // Read first: once this node is the focus, the earlier holder can no longer be learned from
    // the menu.
    savedFocus = menu ? menu->focus : nullptr;
    startTime = engine ? engine->GetTime() : 0.0f;
    GUIParent::TakeFocus();
    lineCount = 0;
    for (const GLStr& line : m_Line)
        if (!line.IsEmpty())
            ++lineCount;
}

bool GUIMessage::Check() {
    // The comparison is strict: with a MinTime of 0, a key at the very time of TakeFocus is still
    // refused.
    if (!(Elapsed() > m_MinTime))
        return false;
    // The focus goes back before the signal fires, so a handler that moves the focus elsewhere has
    // the last word.
    SetMenuFocus(savedFocus);
    EmitSignal(SignalcancelIndex());
    return true;
}

void GUIMessage::Render(GUIDisplay& display) {
    // Centres the filled lines, 8 rows each, within 32 rows: one line starts at row 12, three
    // start at 4 and go on at 12 and 20. Rows follow the line's index, so the filled lines are
    // expected to come first.
    const int top = (32 - 8 * lineCount) / 2;
    display.Clear();
    for (int i = 0; i < lineCountMax; ++i) {
        unsigned short units[16];
        const int n = OMText::PutNumber(units, 16, top + 8 * i, 1);
        char row[16];
        for (int k = 0; k < n; ++k)
            row[k] = char(units[k]);
        display.TextAt(Qo::PureString("C"), Qo::PureString(row, n), OMText::LookUp(engine, m_Line[i]),
                       m_Blink[i], 0.0f);
    }
    // Checked after drawing, so the message is still shown on the frame that ends it. The time
    // limit is tested nowhere else: a message that is not rendered does not time out.
    if (Elapsed() > m_MaxTime) {
        SetMenuFocus(savedFocus);
        EmitSignal(SignaldoneIndex());
    }
}

// ---- GUIQuestion ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIQuestion)

void GUIQuestion::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIQuestion", &GUIQuestion::Create, false);
    static GLUcs2PVP textProvider("");
    desc.AddProperty<&GUIQuestion::SetLine1, &GUIQuestion::GetLine1>("Line1", &textProvider, 0);
    desc.AddProperty<&GUIQuestion::SetLine2, &GUIQuestion::GetLine2>("Line2", &textProvider, 0);
    desc.AddProperty<&GUIQuestion::SetTrueTxt, &GUIQuestion::GetTrueTxt>("TrueTxt", &textProvider, 0);
    desc.AddProperty<&GUIQuestion::SetFalseTxt, &GUIQuestion::GetFalseTxt>("FalseTxt", &textProvider, 0);
    static GLBoolPVP defaultProvider(true);
    desc.AddProperty<&GUIQuestion::SetDefault, &GUIQuestion::GetDefault>("Default", &defaultProvider, 0);
    desc.AddSignal("True", "void", SignalTrueIndex());
    desc.AddSignal("False", "void", SignalFalseIndex());
    GLTarget::RegisterTarget(&desc);
}

GUIQuestion::~GUIQuestion() {
    m_Line1.Clear();
    m_Line2.Clear();
    m_TrueTxt.Clear();
    m_FalseTxt.Clear();
}

void GUIQuestion::Initialize() {
    GUIElement::Initialize();
    // The list holds pointers, because a list of the strings themselves would copy each one.
    for (const GLUcs2* key : {&m_Line1, &m_Line2, &m_TrueTxt, &m_FalseTxt})
        GLInterface::Get()->RegisterStringU16(*key);
}

void GUIQuestion::TakeFocus() {
    OperatorMenu* menu = GetMenu();
    savedFocus = menu ? menu->focus : nullptr;
    GUIParent::TakeFocus();
    answer = m_Default;
}

void GUIQuestion::End() {
    SetMenuFocus(savedFocus);
    // As in GUIMessage, the signal comes last, so its handler can already choose a new focus.
    EmitSignal(answer ? SignalTrueIndex() : SignalFalseIndex());
}

bool GUIQuestion::Enter() {
    End();
    return true;
}

bool GUIQuestion::Left() {
    // The old answer doubles as the result: from yes, the first Left gives true and a second one
    // false.
    const bool was = answer;
    answer = false;
    return was;
}

bool GUIQuestion::Right() {
    const bool was = answer;
    answer = true;
    return !was;
}

bool GUIQuestion::Back() {
    // Overrides whatever Left or Right selected: with a default of yes, Back always fires "False".
    answer = !m_Default;
    End();
    return true;
}

void GUIQuestion::Render(GUIDisplay& display) {
    display.Clear();
    const Qo::PureString zero("0");
    display.TextAt(zero, zero, OMText::LookUpU16(engine, m_Line1), false, 0.0f);
    display.TextAt(zero, Qo::PureString("8"), OMText::LookUpU16(engine, m_Line2), false, 0.0f);
    const Qo::PureString answers("22");
    // The selected answer is the one that blinks; the two flags are opposites, so exactly one
    // does.
    display.TextAt(Qo::PureString("64"), answers, OMText::LookUpU16(engine, m_TrueTxt), answer, 0.0f);
    display.TextAt(Qo::PureString("4"), answers, OMText::LookUpU16(engine, m_FalseTxt), !answer, 0.0f);
}
