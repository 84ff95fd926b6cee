/*
 * Runs four operator menu pages that try out the table's sounds, dot-matrix animations, flashers
 * and lamps. Each page keeps a list and a cursor that Left and Right move through it; Enter plays
 * or fires the current entry, or on the lamp page steps to the next light program. Render draws a
 * common head and the current entry on every frame. TakeFocus puts the cursor back to the start,
 * and Back leaves through LeaveTester, which resets the lamps and hands the focus to the parent.
 * The lists are filled at different moments: samples on each focus, animations in Initialize,
 * flashers on focus while the list is empty, and lamps once in PostInitialize.
 */
#include "ZIvozo/MOK/OperatorMenu/GUITesters.h"

#include "DotMatrix/dotmatrix_movie.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"

GL_DECLARE_OBJECT_PVP(Flash, Flash)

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
        // PutNumber gets only the room that is left, and its result, the count of units written,
        // moves the end of the line on.
        m_Length += OMText::PutNumber(m_Units + m_Length, capacity - m_Length, value, digits);
        return *this;
    }
    // The number right-aligned in width characters, blank-padded.
    Line& Padded(long long value, int width) {
        // The digits go to a buffer of their own first, because the padding depends on how many
        // there are. In width 3, 7 becomes two blanks and "7", while 1234 keeps all four digits:
        // the width is a minimum and never cuts.
        unsigned short digits[32];
        const int n = OMText::PutNumber(digits, 32, value, 1);
        for (int i = n; i < width && m_Length < capacity; ++i)
            m_Units[m_Length++] = ' ';
        for (int i = 0; i < n && m_Length < capacity; ++i)
            m_Units[m_Length++] = digits[i];
        return *this;
    }
    // The units carry no terminator; the length alone marks the end.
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
    // Callers use Column(x).Get() inside a call's argument list. The temporary lives until that
    // whole call is finished, so its characters stay in place while TextAt reads them.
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
    // A tester's own tag is its parent's current item, so the line reads as a path: the parent's
    // tag, the joiner, then for item 3 "03". Without a parent the first part is left out.
    if (tester.parent)
        tag.Add(tester.parent->GetTag());
    tag.Add(joiner).Add(tester.GetTag());
    return display.TextAt(Qo::PureString("0"), Qo::PureString("12"), tag.Get(), false, 0.0f);
}

// The parent's current item in at least two digits.
GLUcs2 TesterTag(GUIParent* parent) {
    Line tag;
    // A missing parent counts as item 0 and gives "00".
    tag.Number(parent ? parent->GetAct() : 0, 2);
    GLUcs2 out;
    out.Set(tag.Get().getUnits(), unsigned(tag.Get().getLength()));
    return out;
}

// Back of every tester: the lamps' own program again, the focus to the parent.
void LeaveTester(GLEngine* engine, GUIElement* tester);

// Steps a cursor over count entries, wrapping at both ends.
int Step(int cursor, int by, int count) {
    // Meant for steps of one: a larger step past an end lands on the first or last entry and does
    // not carry the rest over. With 5 entries, 4 + 1 gives 0 and 0 - 1 gives 4. The count must be
    // above 0, or the result is no valid index, hence the callers' checks for an empty list.
    const int next = cursor + by;
    return next < 0 ? count - 1 : (next >= count ? 0 : next);
}

AllLightController* AllLights(GLEngine* engine) {
    // The cast gives null for a null engine as well as for one that is no LampHost, so callers
    // have just one null result to test.
    LampHost* host = dynamic_cast<LampHost*>(engine);
    return host ? host->GetAllLightController() : nullptr;
}

void LeaveTester(GLEngine* engine, GUIElement* tester) {
    // Without a lamp controller only the reset is skipped; the focus still goes back. It goes
    // through the parent's FocusBack and not straight to the parent, because a folder passes it
    // further up.
    if (AllLightController* all = AllLights(engine))
        all->InitAllCtrl2();
    if (tester->parent)
        tester->parent->FocusBack(tester);
}

// The lamp's line on row 12 after the head, and its wire right on row 24.
void LampLines(GUIDisplay& display, GLEngine* engine, int x1, int number, GLLight* lamp) {
    // The lamp is used unchecked here, so callers must rule out null first. The number is the
    // position in the tester's list, not the lamp's number on the table.
    Line item;
    item.Add("  ").Number(number, 3).Add(" ").Add(OMText::LookUpU16(engine, lamp->GetnameForTheOpMenu()));
    display.TextAt(Column(x1).Get(), Qo::PureString("12"), item.Get(), true, 0.0f);
    Line wire;
    wire.Add(OMText::LookUp(engine, GLStr::Ref("wire"))).Add(": ").Add(lamp->Getgeometry().GetPureString());
    display.TextAt(Qo::PureString("R"), Qo::PureString("24"), wire.Get(), false, 0.0f);
}

} // namespace

// ---- sound tester -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUISoundTester)

void GUISoundTester::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUISoundTester", &GUISoundTester::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

void GUISoundTester::TakeFocus() {
    GUIParent::TakeFocus();
    cursor = 0;
    // The list is rebuilt on each focus, so a change of a sample's skipTest shows the next time
    // the page is entered. Physical sounds are left out.
    samples.removeAll();
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("SampleBase"));
    for (GLTarget* object = nullptr; it.GetNext(object);) {
        SampleBase* sample = dynamic_cast<SampleBase*>(object);
        if (sample && !sample->IsPhysicalSound() && !sample->GetskipTest())
            samples.add(sample);
    }
}

bool GUISoundTester::Enter() {
    if (cursor < 0 || cursor >= Len())
        return false;
    SampleBase* sample = samples[cursor];
    // The voice started before is stopped first, so that test sounds do not pile up. This happens
    // even when the new sample has no sound to play.
    if (held) {
        held.stop();
        held.reset();
    }
    // A sample without a loaded sound gives no voice.
    if (sample->GetSfx() >= 0)
        held = sfxManager.play(sample->GetSfx(), sample->Getvol(), 0, false);
    return false;
}

bool GUISoundTester::Left() {
    if (Len() > 0)
        cursor = Step(cursor, -1, Len());
    return false;
}

bool GUISoundTester::Right() {
    if (Len() > 0)
        cursor = Step(cursor, 1, Len());
    return false;
}

bool GUISoundTester::Back() {
    LeaveTester(engine, this);
    return true;
}

GLUcs2 GUISoundTester::GetTag() {
    return TesterTag(parent);
}

void GUISoundTester::Render(GUIDisplay& display) {
    // The column after each piece is returned by the drawing call and becomes the start of the
    // next one, so the order of the calls matters.
    const int x1 = PageHead(display, *this, ",");
    if (cursor < 0 || cursor >= Len())
        return;
    Line number;
    number.Add("  ").Number(cursor, 3);
    const int x2 = display.TextAt(Column(x1).Get(), Qo::PureString("12"), number.Get(), true, 0.0f);
    const GLStr& name = samples[cursor]->id;
    // Splits the id at its first dot, as the full id may be too long for one row: "a.b.c" puts "a"
    // behind the number and "b.c" on row 20 at the right. Without a dot the first part stays empty
    // and the whole id goes to row 20.
    int dot = -1;
    for (int i = 0; i < name.GetLength() && dot < 0; ++i)
        if (name.GetText()[i] == '.')
            dot = i;
    Line head, tail;
    if (dot >= 0) {
        head.Add(Qo::PureString(name.GetText(), dot));
        tail.Add(Qo::PureString(name.GetText() + dot + 1, name.GetLength() - dot - 1));
    } else {
        tail.Add(name.GetPureString());
    }
    display.TextAt(Column(x2).Get(), Qo::PureString("12"), head.Get(), true, 0.0f);
    display.TextAt(Qo::PureString("R"), Qo::PureString("20"), tail.Get(), true, 0.0f);
}

// ---- animation tester ---------------------------------------------------------------------------

int GLDMACompare::compare(DotmatrixAnimation* const& a, DotmatrixAnimation* const& b) {
    // Sorts by the short name that the page shows, not by the full id, so the list reads in order
    // on the display.
    return GUIDotmatrixAnimTester::GetAnimName(a).GetPureString().compare(
        GUIDotmatrixAnimTester::GetAnimName(b).GetPureString());
}

GL_IMPLEMENT_TARGET(GUIDotmatrixAnimTester)

void GUIDotmatrixAnimTester::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIDotmatrixAnimTester",
                   &GUIDotmatrixAnimTester::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GLStr GUIDotmatrixAnimTester::GetAnimName(DotmatrixAnimation* animation) {
    if (!animation)
        return GLStr();
    // Takes the part after the last dot, or the part before that when the last one is "Animation":
    // "x.intro" and "x.intro.Animation" both give "intro". An id without a dot gives an empty
    // name, and so does "intro.Animation", where no second dot is found.
    const char* text = animation->id.GetText();
    int end = animation->id.GetLength();
    int dot = end - 1;
    while (dot >= 0 && text[dot] != '.')
        --dot;
    if (dot < 0)
        return GLStr();
    if (!(Qo::PureString(text + dot + 1, end - dot - 1) == Qo::PureString("Animation")))
        return GLStr::Ref(text + dot + 1, end - dot - 1);
    end = dot;
    dot = end - 1;
    while (dot >= 0 && text[dot] != '.')
        --dot;
    if (dot < 0)
        return GLStr();
    return GLStr::Ref(text + dot + 1, end - dot - 1);
}

void GUIDotmatrixAnimTester::Initialize() {
    GUIElement::Initialize();
    animations.removeAll();
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("DotmatrixAnimation"));
    for (GLTarget* object = nullptr; it.GetNext(object);) {
        DotmatrixAnimation* animation = dynamic_cast<DotmatrixAnimation*>(object);
        if (!animation)
            continue;
        // In front of the first entry that does not sort below it.
        int low = 0, high = animations.count;
        // Entries before low sort below the new one, and entries from high on do not; the loop
        // ends when the two meet. Among a, c, c a new c goes to index 1, in front of its equals.
        // The search relies on the list being sorted already, which inserting at this place
        // preserves.
        while (low < high) {
            const int mid = (low + high) / 2;
            if (GLDMACompare::compare(animations[mid], animation) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        animations.addAt(low, animation);
    }
}

void GUIDotmatrixAnimTester::TakeFocus() {
    GUIParent::TakeFocus();
    cursor = 0;
    playing = 0;
    soundPlayed = false;
}

bool GUIDotmatrixAnimTester::Enter() {
    // Enter toggles: while an animation runs it only stops it, and the next Enter starts it again
    // from the beginning.
    if (playing) {
        playing = 0;
        return true;
    }
    if (cursor < 0 || cursor >= animations.count)
        return false;
    playing = 1;
    Play();
    return false;
}

bool GUIDotmatrixAnimTester::Left() {
    if (animations.count == 0)
        return false;
    cursor = Step(cursor, -1, animations.count);
    // Moving on stops the running animation, so the next frame shows the text page of the new
    // entry.
    playing = 0;
    return true;
}

bool GUIDotmatrixAnimTester::Right() {
    if (animations.count == 0)
        return false;
    cursor = Step(cursor, 1, animations.count);
    playing = 0;
    return true;
}

bool GUIDotmatrixAnimTester::Back() {
    LeaveTester(engine, this);
    return true;
}

GLUcs2 GUIDotmatrixAnimTester::GetTag() {
    return TesterTag(parent);
}

void GUIDotmatrixAnimTester::Play() {
    soundPlayed = false;
    if (cursor < 0 || cursor >= animations.count)
        return;
    DotmatrixAnimation* animation = animations[cursor];
    // The animation is set up anew before its movie is started at frame 0. An animation without a
    // movie skips the start, and Render then counts its frame as 0.
    animation->ReInit();
    if (animation->movie)
        animation->movie->playForward(0);
}

void GUIDotmatrixAnimTester::Render(GUIDisplay& display) {
    if (!playing || cursor < 0 || cursor >= animations.count) {
        DrawTxt(display);
        return;
    }
    DotmatrixAnimation* animation = animations[cursor];
    // An animation with top set is drawn over the text page. Either branch clears the display
    // first, as DrawTxt does so through PageHead.
    if (animation->Gettop())
        DrawTxt(display);
    else
        display.Clear();
    // A false result ends the playing, but the rest of this frame still runs, so a sound due on
    // the last frame is not lost.
    if (!display.DisaplyAnim(animation))
        playing = 0;
    SampleBase* sound = *animation->Getsound();
    // soundPlayed keeps the sound to one start per run, since the frame stays at or past the delay
    // from then on. With a delay of 5 and frames 4, 7 and 8 shown, it starts at 7 and not again at
    // 8.
    if (!soundPlayed && sound) {
        const int frame = animation->movie ? animation->movie->frameToShow() : 0;
        // A long frame can step over the sound's frame: it starts once the frame passes it.
        if (frame >= animation->Getsound_delay_idx()) {
            sound->Play();
            soundPlayed = true;
        }
    }
}

void GUIDotmatrixAnimTester::DrawTxt(GUIDisplay& display) {
    const int x1 = PageHead(display, *this, "");
    if (cursor < 0 || cursor >= animations.count)
        return;
    DotmatrixAnimation* animation = animations[cursor];
    Line item;
    item.Add("  ").Number(cursor, 3).Add(" ").Add(GetAnimName(animation).GetPureString());
    display.TextAt(Column(x1).Get(), Qo::PureString("12"), item.Get(), true, 0.0f);
    Line info;
    info.Add(OMText::LookUp(engine, GLStr::Ref("fps")))
        .Add(":")
        .Padded((long long)(animation->Getfps() + 0.5f), 3)
        .Add("/")
        .Padded(animation->frameCount, 3)
        .Add(" ")
        .Add(OMText::LookUp(engine, GLStr::Ref("snd")))
        .Add(":");
    // Getsound gives the address of the sound pointer, hence the extra dereference; a null sound
    // shows as "-".
    if (SampleBase* sound = *animation->Getsound())
        info.Add(sound->id.GetPureString()).Add(" d:").Number(animation->Getsound_delay_idx(), 1);
    else
        info.Add("-");
    display.TextAt(Qo::PureString("L"), Qo::PureString("24"), info.Get(), false, 0.0f);
}

// ---- flasher tester -----------------------------------------------------------------------------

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
        // Filled only while empty, so the order and content of the list last from one visit to the
        // next. If nothing was found, the next focus tries again.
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
    // The value sent is the position in the filtered list, not the lamp number. With flashers 3, 7
    // and 9, of which 7 is skipped, a cursor of 1 stands for lamp 9.
    EmitValue(SignalactivatedFlasherIdxIndex(), (long long)cursor);
    return true;
}

bool GUIFlasherTester::Left() {
    if (flashers.count == 0)
        return false;
    cursor = Step(cursor, -1, flashers.count);
    return true;
}

bool GUIFlasherTester::Right() {
    if (flashers.count == 0)
        return false;
    cursor = Step(cursor, 1, flashers.count);
    return true;
}

bool GUIFlasherTester::Back() {
    LeaveTester(engine, this);
    // Fires after the lamps are reset and the focus is back, so a handler finds the page already
    // left.
    EmitSignal(SignalleaveIndex());
    return true;
}

GLUcs2 GUIFlasherTester::GetTag() {
    return TesterTag(parent);
}

void GUIFlasherTester::Render(GUIDisplay& display) {
    const int x1 = PageHead(display, *this, "");
    if (cursor < 0 || cursor >= flashers.count || !flashers[cursor])
        return;
    LampLines(display, engine, x1, cursor, flashers[cursor]);
}

// ---- light tester -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUILightTester)

void GUILightTester::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GUILightTester C;
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUILightTester", &C::Create, false);
    static GLBoolPVP flasherProvider(false);
    static GLObjectPVPFlash programProvider;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::Setflasher, &C::Getflasher>("flasher", &flasherProvider, saved);
    desc.AddProperty<&C::Setprg<0>, &C::Getprg<0>>("prg0", &programProvider, saved);
    desc.AddProperty<&C::Setprg<1>, &C::Getprg<1>>("prg1", &programProvider, saved);
    desc.AddProperty<&C::Setprg<2>, &C::Getprg<2>>("prg2", &programProvider, saved);
    desc.AddSignal("leave", "void", SignalleaveIndex());
    desc.AddSignal("apply_prg", "Qo::s64", Signalapply_prgIndex());
    desc.AddSignal("selected_light", "Qo::s64", Signalselected_lightIndex());
    GLTarget::RegisterTarget(&desc);
}

void GUILightTester::PostInitialize() {
    GUIElement::PostInitialize();
    AllLightController* all = AllLights(engine);
    // m_Listed keeps a second call from adding every lamp twice. It is set only once a controller
    // is there, so a call without one leaves the listing to a later call.
    if (m_Listed || !all)
        return;
    m_Listed = true;
    const Qo::DynamicArray<GLLight*>& lampsOfTable = all->GetLamps();
    // Unlike the flasher page, this list stores numbers and not pointers, because Apply hands the
    // number to the program. The flasher flag picks the source and must be set before this point.
    for (int n : flasher ? all->GetFlasherNumbers() : all->GetLampNumbers())
        if (n >= 0 && n < lampsOfTable.count && lampsOfTable[n] && !lampsOfTable[n]->GetskipTest())
            lamps.add(n);
}

void GUILightTester::TakeFocus() {
    GUIParent::TakeFocus();
    if (AllLightController* all = AllLights(engine))
        all->ResetAll();
    lampCursor = 0;
    // Sent even when the list is empty; the value is the cursor position, here always 0.
    EmitValue(Signalselected_lightIndex(), 0LL);
    programCursor = 0;
    programs.removeAll();
    // Empty program slots are closed up, so programCursor counts only the filled ones. With prg0
    // and prg2 set, cursor 1 means prg2, and "apply_prg" carries 1.
    for (Flash* program : prg)
        if (program)
            programs.add(program);
    Apply();
}

void GUILightTester::Apply() {
    AllLightController* all = AllLights(engine);
    if (!all || lampCursor < 0 || lampCursor >= lamps.count || programCursor < 0 ||
        programCursor >= programs.count)
        return;
    // The lamps are set back before each start, the same call that LeaveTester makes, so that the
    // previous trial does not carry over.
    all->InitAllCtrl2();
    EmitValue(Signalapply_prgIndex(), (long long)programCursor);
    Flash* program = programs[programCursor];
    // One program object serves every lamp in turn, so its lamp number must be set before Apply
    // starts it.
    program->Setidx(lamps[lampCursor]);
    program->Apply(all->GetBaseController(), true);
}

bool GUILightTester::Enter() {
    if (programs.count == 0 || lamps.count == 0)
        return false;
    // With a single program the step wraps to the same one, and Enter simply starts it again.
    programCursor = Step(programCursor, 1, programs.count);
    Apply();
    return true;
}

bool GUILightTester::Left() {
    if (programs.count == 0 || lamps.count == 0)
        return false;
    lampCursor = Step(lampCursor, -1, lamps.count);
    // The new lamp is announced before Apply, so a listener gets "selected_light" first and
    // "apply_prg" after it. The chosen program stays the same while moving between lamps.
    EmitValue(Signalselected_lightIndex(), (long long)lampCursor);
    Apply();
    return true;
}

bool GUILightTester::Right() {
    if (programs.count == 0 || lamps.count == 0)
        return false;
    lampCursor = Step(lampCursor, 1, lamps.count);
    EmitValue(Signalselected_lightIndex(), (long long)lampCursor);
    Apply();
    return true;
}

bool GUILightTester::Back() {
    LeaveTester(engine, this);
    EmitSignal(SignalleaveIndex());
    return true;
}

GLUcs2 GUILightTester::GetTag() {
    return TesterTag(parent);
}

void GUILightTester::Render(GUIDisplay& display) {
    const int x1 = PageHead(display, *this, "");
    AllLightController* all = AllLights(engine);
    if (!all || lampCursor < 0 || lampCursor >= lamps.count)
        return;
    // The stored number is checked against the lamp array again on each frame, since LampLines
    // needs a valid lamp. The display shows the list position, lampCursor, and not this number.
    const int n = lamps[lampCursor];
    if (n < 0 || n >= all->GetLamps().count || !all->GetLamps()[n])
        return;
    LampLines(display, engine, x1, lampCursor, all->GetLamps()[n]);
}
