/*
 * Builds the operator menu's tree and moves the focus through it. A node joins the tree when a
 * Focus naming its parent reaches its "parent" slot; a menu then sends out a Focus naming itself,
 * so the tree grows from the top down. The OperatorMenu singleton holds the one focused node, and
 * Enter, Left, Right and Back change it or the parent's selected index. Item folders pass the
 * focus on to a child instead of taking it, so their pages are browsed directly.
 */
#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"

namespace {

constexpr int tagCapacity = 256;

// "<head>  <number>" with the number in at least two digits.
GLUcs2 TagText(const Qo::PureUcs2& head, int number) {
    unsigned short units[tagCapacity];
    int n = head.getLength();
    // Keeps 24 units free for the two spaces and the number; the longest int takes 11 characters.
    // A longer head is cut at 232 units. Head "S" and number 3 give "S  03".
    if (n > tagCapacity - 24)
        n = tagCapacity - 24;
    for (int i = 0; i < n; ++i)
        units[i] = head.getUnits()[i];
    units[n++] = ' ';
    units[n++] = ' ';
    n += OMText::PutNumber(units + n, tagCapacity - n, number, 2);
    GLUcs2 out;
    out.Set(units, unsigned(n));
    return out;
}

// A decimal column or row for TextAt.
struct Decimal {
    char text[16];
    int length;
    // TextAt takes positions as text, so the digits are narrowed to plain chars. The 16 places are
    // enough for any int with its sign.
    explicit Decimal(int value) {
        unsigned short units[16];
        length = OMText::PutNumber(units, 16, value, 1);
        for (int i = 0; i < length; ++i)
            text[i] = char(units[i]);
    }
    // Points into this object, which therefore has to outlive the use; a temporary lasts until the
    // TextAt call it is written in has returned.
    Qo::PureString Get() const { return Qo::PureString(text, length); }
};

// Folder hand-offs call each other directly: a cyclic tree from a logic file stops at the
// signal nesting bound like a loop of connections does.
class HandOff {
public:
    // Without an engine there is no nesting to count, so entry is granted.
    explicit HandOff(GLEngine* engine) : m_Engine(engine), m_Entered(!engine || engine->EnterDelivery()) {}
    ~HandOff() {
        // Only a granted entry is given back; leaving after a refused one would unbalance the
        // engine's count.
        if (m_Engine && m_Entered)
            m_Engine->LeaveDelivery();
    }
    bool Entered() const { return m_Entered; }

private:
    GLEngine* m_Engine;
    bool m_Entered;
};

} // namespace

// ---- GUIParent -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIParent)

void GUIParent::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GUIParent", &GUIParent::Create, false);
    desc.AddSlot<&GUIParent::OnsetFocus>("setFocus");
    desc.AddSignal("focused", "void", SignalfocusedIndex());
    desc.AddSignal("idle", "void", SignalidleIndex());
    desc.AddSignal("Childs", GLArgumentType<Focus>::Name(), SignalChildsIndex());
    GLTarget::RegisterTarget(&desc);
}

GUIParent::~GUIParent() {
    children.destroy();
    tagText.Clear();
}

void GUIParent::SetTag() {
    tagText.Clear();
}

GLUcs2 GUIParent::GetTag() {
    return tagText;
}

// The focus is moved before "focused" is sent, so receivers already find this node as the menu's
// focus.
void GUIParent::TakeFocus() {
    SetMenuFocus(this);
    EmitSignal(SignalfocusedIndex());
}

bool GUIParent::Enter() {
    TakeFocus();
    return true;
}

// Called when a child gives the focus back. Unlike TakeFocus it sends no "focused" signal, so
// logic can tell a fresh entry from a return.
void GUIParent::FocusBack(GUIParent*) {
    SetMenuFocus(this);
}

OperatorMenu* GUIParent::GetMenu() {
    if (!engine)
        return nullptr;
    return dynamic_cast<OperatorMenu*>(engine->GetSingleton(GLStr::Ref("OperatorMenu"), false));
}

// Without an operator menu the request is dropped silently.
void GUIParent::SetMenuFocus(GUIParent* node) {
    if (OperatorMenu* menu = GetMenu())
        menu->focus = node;
}

// The pointer comes in through a signal, so it is only compared with the objects the engine lists
// as "GUIParent" and not followed before a match is found. A pointer to a node that is not listed
// gives null, and the element stays without a parent.
GUIParent* GUIParent::CheckedParent(const Focus& focus) {
    if (!focus.parent || !engine)
        return nullptr;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("GUIParent"));
    for (GLTarget* object = nullptr; it.GetNext(object);)
        if (static_cast<GUIParent*>(object) == focus.parent)
            return focus.parent;
    return nullptr;
}

// ---- GUIElement ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIElement)

void GUIElement::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIParent::GetDescStatic(), registered, "GUIElement", &GUIElement::Create, false);
    static GLStringPVP entryNameProvider("");
    desc.AddProperty<&GUIElement::SetEntryName, &GUIElement::GetEntryName>("EntryName", &entryNameProvider,
                                                                           0);
    desc.AddSlot<&GUIElement::SlotHandlerparent>("parent");
    GLTarget::RegisterTarget(&desc);
}

void GUIElement::Initialize() {
    // Initializing detaches the element, so its "parent" slot has to be signalled afterwards for
    // it to appear in the tree.
    parent = nullptr;
    GLInterface::Get()->RegisterString(m_EntryName);
}

GLUcs2 GUIElement::GetTag() {
    if (!parent)
        return GLUcs2();
    const GLUcs2 head = parent->GetTag();
    // The parent builds its own tag the same way, so the tag grows by one number per level. The
    // number is the parent's selection, not this element's own place, and fits only the selected
    // child.
    return TagText(head, parent->GetAct());
}

void GUIElement::Onparent(const Focus& focus) {
    JoinParent(focus);
}

void GUIElement::JoinParent(const Focus& focus) {
    parent = CheckedParent(focus);
    if (parent)
        parent->AddChild(this);
}

GLUcs2 GUIElement::GetName() {
    return OMText::LookUp(engine, m_EntryName);
}

// ---- GUIEntry ------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIEntry)

void GUIEntry::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIEntry", &GUIEntry::Create, false);
    desc.AddSignal("activated", "void", SignalactivatedIndex());
    GLTarget::RegisterTarget(&desc);
}

GLUcs2 GUIEntry::GetTag() {
    if (!parent)
        return GLUcs2();
    // Leaves out the parent's tag, since Render draws the menu's own tag just before the child's:
    // with index 4 the result is two spaces and "04".
    return TagText(Qo::PureUcs2(GLUcs2::Empty(), 0), parent->GetAct());
}

// ---- GUIMenu -------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIMenu)

void GUIMenu::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIMenu", &GUIMenu::Create, false);
    static GLStringPVP tagProvider("");
    desc.AddProperty<&GUIMenu::Settag, &GUIMenu::Gettag>("tag", &tagProvider,
                                                         GLConstants::propertyFlagSerializable);
    static GLInt64PVP defaultProvider(GLConstants::invalidS64);
    desc.AddProperty<&GUIMenu::Setdefault, &GUIMenu::Getdefault>("default", &defaultProvider,
                                                                 GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

void GUIMenu::SetTag() {
    tagText.Clear();
    if (engine)
        tagText = engine->AllocateUcs2(m_tag.GetText(), unsigned(m_tag.GetLength()));
}

// The default selection is applied after "focused" has been sent, and again on each fresh entry. A
// return through FocusBack does not come here and keeps the selection.
void GUIMenu::TakeFocus() {
    GUIParent::TakeFocus();
    if (m_default < 0 || children.count == 0)
        return;
    // Compared as 32-bit numbers; a default whose low half is negative keeps the selection.
    const int wanted = int(uint32_t(uint64_t(m_default)));
    if (wanted < 0)
        return;
    // A default past the end selects the last child: 7 with five children gives 4. Only the low
    // half counts, so 4294967298 selects index 2.
    act = wanted < children.count - 1 ? wanted : children.count - 1;
}

bool GUIMenu::Enter() {
    if (children.count == 0)
        return false;
    // A selection that no longer fits the list falls back to the first child instead of reading
    // outside it.
    if (act < 0 || act >= children.count)
        act = 0;
    children[act]->TakeFocus();
    return true;
}

void GUIMenu::StepBack() {
    // Wraps from the first child to the last: with three children, 0 goes to 2. An empty list
    // gives -1 here, which the next test turns into 0.
    act = act <= 0 ? children.count - 1 : act - 1;
    if (act < 0 || act >= children.count)
        act = 0;
}

void GUIMenu::StepOn() {
    ++act;
    if (act >= children.count || act < 0)
        act = 0;
}

bool GUIMenu::Left() {
    StepBack();
    return true;
}

bool GUIMenu::Right() {
    StepOn();
    return true;
}

bool GUIMenu::Back() {
    if (!parent)
        return false;
    parent->FocusBack(this);
    return true;
}

// Joins the parent before announcing itself, so this menu is already in place when its children
// attach in answer to "Childs". The announcement goes out even if the given parent was refused.
void GUIMenu::Onparent(const Focus& focus) {
    act = 0;
    JoinParent(focus);
    Focus mine;
    mine.parent = this;
    EmitValue(SignalChildsIndex(), mine);
}

void GUIMenu::Render(GUIDisplay& display) {
    display.Clear();
    const Qo::PureString zero("0");
    const Qo::PureString row("10");
    display.TextAt(zero, zero, GetName(), false, 0.0f);
    const int c1 = display.TextAt(zero, row, GetTag(), false, 0.0f);
    // An empty menu or a selection out of range shows just the name and tag drawn so far.
    if (children.count <= 0 || act < 0 || act >= children.count)
        return;
    GUIElement* child = children[act];
    // Each text starts at the column returned for the one before it, so the three drawing calls
    // must stay in this order.
    const int c2 = display.TextAt(Decimal(c1).Get(), row, child->GetTag(), true, 0.0f);
    // Far right columns saturate; the name then starts off the display.
    const int nameColumn = c2 > 0x7FFFFFFF - 4 ? 0x7FFFFFFF : c2 + 4;
    display.TextAt(Decimal(nameColumn).Get(), row, child->GetName(), true, 0.0f);
}

// ---- GUIItemFolder -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIItemFolder)

void GUIItemFolder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIMenu::GetDescStatic(), registered, "GUIItemFolder", &GUIItemFolder::Create, false);
    GLTarget::RegisterTarget(&desc);
}

void GUIItemFolder::TakeFocus() {
    // Entering a child that is itself an item folder comes back to this method, so a folder
    // reached again through its own children would recurse without end but for this guard.
    HandOff handOff(engine);
    if (!handOff.Entered())
        return;
    Enter();
    // Sent after the child has taken the focus, and also when the folder is empty.
    EmitSignal(SignalfocusedIndex());
}

bool GUIItemFolder::Left() {
    // The step is taken before the guard, so a refused hand-off still changes the selection but
    // leaves the focus where it was and returns false.
    StepBack();
    HandOff handOff(engine);
    return handOff.Entered() && Enter();
}

bool GUIItemFolder::Right() {
    StepOn();
    HandOff handOff(engine);
    return handOff.Entered() && Enter();
}

bool GUIItemFolder::Back() {
    if (!parent)
        return false;
    parent->FocusBack(this);
    return true;
}

// A page leaving the folder goes straight to the folder's own parent, because the folder does not
// hold the focus itself. The guard stops folders that are each other's parents.
void GUIItemFolder::FocusBack(GUIParent*) {
    HandOff handOff(engine);
    if (handOff.Entered())
        Back();
}

// ---- GUIFolderElement ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GUIFolderElement)

void GUIFolderElement::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIFolderElement", &GUIFolderElement::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

bool GUIFolderElement::Back() {
    if (!parent)
        return false;
    parent->FocusBack(this);
    return true;
}

void GUIFolderElement::Render(GUIDisplay& display) {
    display.Clear();
    if (!parent)
        return;
    constexpr int capacity = 512;
    unsigned short units[capacity];
    // Shown counting from one, so index 2 of 12 children starts the line with "3-12 : ". The sum
    // is made in 64 bits, so even the largest index cannot overflow.
    int n = OMText::PutNumber(units, capacity, (long long)parent->GetAct() + 1, 1);
    units[n++] = '-';
    n += OMText::PutNumber(units + n, capacity - n, parent->children.count, 1);
    static const char separator[] = " : ";
    for (int i = 0; separator[i]; ++i)
        units[n++] = (unsigned short)separator[i];
    const GLUcs2 name = GetName();
    // Only the name can be long enough to reach the capacity; it is cut there.
    for (int i = 0; i < name.GetLength() && n < capacity; ++i)
        units[n++] = name.GetText()[i];
    const Qo::PureString zero("0");
    display.TextAt(zero, zero, Qo::PureUcs2(units, n), false, 0.0f);
}
