#include "ZIvozo/MOK/OperatorMenu/GUITesters.h"

#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"

namespace {

// A line of at most 255 units built piece by piece; longer input is cut.
class Line {
public:
    Line& Add(const Qo::PureUcs2& text) {
        for (int i = 0; i < text.getLength() && m_Length < capacity; ++i)
            m_Units[m_Length++] = text.getUnits()[i];
        return *this;
    }
    Line& Add(const char* text) {
        for (; *text && m_Length < capacity; ++text)
            m_Units[m_Length++] = (unsigned short)(unsigned char)*text;
        return *this;
    }
    Line& Add(const Qo::PureString& text) {
        for (int i = 0; i < text.getLength() && m_Length < capacity; ++i)
            m_Units[m_Length++] = (unsigned short)(unsigned char)text.getText()[i];
        return *this;
    }
    Line& Number(long long value, int digits) {
        m_Length += OMText::PutNumber(m_Units + m_Length, capacity - m_Length, value, digits);
        return *this;
    }
    Qo::PureUcs2 Get() const { return Qo::PureUcs2(m_Units, m_Length); }

private:
    static constexpr int capacity = 255;
    unsigned short m_Units[capacity + 1];
    int m_Length = 0;
};

// A decimal column for TextAt.
struct Column {
    char text[16];
    int length = 0;
    explicit Column(int value) {
        unsigned short units[16];
        length = OMText::PutNumber(units, 16, value, 1);
        for (int i = 0; i < length; ++i)
            text[i] = char(units[i]);
    }
    Qo::PureString Get() const { return Qo::PureString(text, length); }
};

// Clears the display, draws the page's name on the top row and the tag line on row 12;
// answers the column after the tag line.
int PageHead(GUIDisplay& display, GUIElement& tester, const char* joiner) {
    display.Clear();
    display.TextAt(Qo::PureString("C"), Qo::PureString("0"), tester.GetName(), false, 0.0f);
    Line tag;
    if (tester.parent)
        tag.Add(tester.parent->GetTag());
    tag.Add(joiner).Add(tester.GetTag());
    return display.TextAt(Qo::PureString("0"), Qo::PureString("12"), tag.Get(), false, 0.0f);
}

AllLightController* AllLights(GLEngine* engine) {
    LampHost* host = dynamic_cast<LampHost*>(engine);
    return host ? host->GetAllLightController() : nullptr;
}

} // namespace

GL_IMPLEMENT_TARGET(GUIFlasherTester)

void GUIFlasherTester::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIFlasherTester", &GUIFlasherTester::Create,
                   false);
    desc.AddSlot<&GUIFlasherTester::OnsortFlashers>("sortFlashers");
    desc.AddSignal("activatedFlasherIdx", "Qo::s64", SignalactivatedFlasherIdxIndex());
    desc.AddSignal("leave", "void", SignalleaveIndex());
    GLTarget::RegisterTarget(&desc);
}

void GUIFlasherTester::TakeFocus() {
    GUIParent::TakeFocus();
    AllLightController* all = AllLights(engine);
    if (all) {
        all->ResetAll();
        if (flashers.count == 0) {
            const Qo::DynamicArray<GLLight*>& lamps = all->GetLamps();
            for (int n : all->GetFlasherNumbers())
                if (n >= 0 && n < lamps.count && lamps[n] && !lamps[n]->GetskipTest())
                    flashers.add(lamps[n]);
        }
    }
    cursor = 0;
}

bool GUIFlasherTester::Enter() {
    if (flashers.count == 0)
        return false;
    EmitValue(SignalactivatedFlasherIdxIndex(), (long long)cursor);
    return true;
}

bool GUIFlasherTester::Left() {
    if (flashers.count == 0)
        return false;
    cursor = cursor - 1 < 0 ? flashers.count - 1 : cursor - 1;
    return true;
}

bool GUIFlasherTester::Right() {
    if (flashers.count == 0)
        return false;
    cursor = cursor + 1 >= flashers.count ? 0 : cursor + 1;
    return true;
}

bool GUIFlasherTester::Back() {
    if (AllLightController* all = AllLights(engine))
        all->InitAllCtrl2();
    if (parent)
        parent->FocusBack(this);
    EmitSignal(SignalleaveIndex());
    return true;
}

GLUcs2 GUIFlasherTester::GetTag() {
    Line tag;
    tag.Number(parent ? parent->GetAct() : 0, 2);
    GLUcs2 out;
    out.Set(tag.Get().getUnits(), unsigned(tag.Get().getLength()));
    return out;
}

void GUIFlasherTester::Render(GUIDisplay& display) {
    const int x1 = PageHead(display, *this, "");
    if (cursor < 0 || cursor >= flashers.count || !flashers[cursor])
        return;
    GLLight* lamp = flashers[cursor];
    Line item;
    item.Add("  ").Number(cursor, 3).Add(" ").Add(OMText::LookUpU16(engine, lamp->GetnameForTheOpMenu()));
    display.TextAt(Column(x1).Get(), Qo::PureString("12"), item.Get(), true, 0.0f);
    Line wire;
    wire.Add(OMText::LookUp(engine, GLStr::Ref("wire"))).Add(": ").Add(lamp->Getgeometry().GetPureString());
    display.TextAt(Qo::PureString("R"), Qo::PureString("24"), wire.Get(), false, 0.0f);
}
