#pragma once

// The operator menu's element tree. Every node is a table-logic object made and wired by the
// logic file: a parent fires "Childs" with a Focus naming itself and each child's "parent"
// slot records it and joins the parent's children. Exactly one node holds the menu's focus;
// it receives the actions (Enter, Left, Right, Back; true when accepted) and draws the whole
// display every frame.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"

class GUIDisplay;
class GUIElement;
class GUIParent;
class OperatorMenu;

// The value that wires a parent to its children. One word: nothing reads a second one, and a
// value of one word is what every other signal of the logic carries.
struct Focus {
    GUIParent* parent = nullptr;
};

template <> struct GLArgumentType<Focus> {
    static const char* Name() { return "Focus"; }
};

class GUIParent : public GLTarget {
    GL_DECLARE_TARGET(GUIParent)
public:
    GL_SIGNAL_INDEX(focused)
    GL_SIGNAL_INDEX(idle)
    GL_SIGNAL_INDEX(Childs)

    ~GUIParent() override;
    void PreInitialize() override { SetTag(); }

    virtual void SetTag();
    virtual GLUcs2 GetTag();
    virtual void TakeFocus();
    virtual bool Enter();
    virtual bool Left() { return false; }
    virtual bool Right() { return false; }
    virtual bool Back() { return false; }
    virtual void Render(GUIDisplay& display) { (void)display; }
    virtual void Idle() {}
    virtual void AddChild(GUIElement* element) { children.add(element); }
    // The node becomes the focus again: no "focused", no change of selection.
    virtual void FocusBack(GUIParent* child);
    virtual int GetAct() { return 0; }
    virtual void Onparent(const Focus& focus) { (void)focus; }

    void OnsetFocus() { TakeFocus(); }
    // The engine's first "OperatorMenu"; null when the table has none.
    OperatorMenu* GetMenu();
    // Makes the node the menu's focus (nothing without a menu).
    void SetMenuFocus(GUIParent* node);
    // The parent a Focus carries when it is one of this engine's nodes; null otherwise, so a
    // value of another type routed to "parent" by a logic file is never followed.
    GUIParent* CheckedParent(const Focus& focus);

    GLUcs2 tagText;
    Qo::DynamicArray<GUIElement*> children;
};

class GUIElement : public GUIParent {
    GL_DECLARE_TARGET(GUIElement)
public:
    ~GUIElement() override { m_EntryName.Clear(); }

    void Initialize() override;
    GLUcs2 GetTag() override;
    void Onparent(const Focus& focus) override;

    void SlotHandlerparent(const Focus& focus) { Onparent(focus); }
    // The looked-up name text (empty for an empty key).
    GLUcs2 GetName();

    void SetEntryName(const GLStr& v) { m_EntryName.Set(v); }
    const GLStr& GetEntryName() const { return m_EntryName; }

    GUIParent* parent = nullptr;

protected:
    // Records the parent (when it is a node of this engine) and joins its children.
    void JoinParent(const Focus& focus);

private:
    GLStr m_EntryName;
};

class GUIEntry : public GUIElement {
    GL_DECLARE_TARGET(GUIEntry)
public:
    GL_SIGNAL_INDEX(activated)

    GLUcs2 GetTag() override;
    // Fires "activated"; the entry never holds the focus.
    void TakeFocus() override { EmitSignal(SignalactivatedIndex()); }
};

class GUIMenu : public GUIElement {
    GL_DECLARE_TARGET(GUIMenu)
public:
    ~GUIMenu() override { m_tag.Clear(); }

    void SetTag() override;
    GLUcs2 GetTag() override { return tagText; }
    void TakeFocus() override;
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    int GetAct() override { return act; }
    void Onparent(const Focus& focus) override;
    void Render(GUIDisplay& display) override;

    void Settag(const GLStr& v) { m_tag.Set(v); }
    const GLStr& Gettag() const { return m_tag; }
    void Setdefault(const long long& v) { m_default = v; }
    const long long& Getdefault() const { return m_default; }

    int act = 0;

protected:
    // The selection one step back or on, wrapping; it stays inside the children.
    void StepBack();
    void StepOn();

private:
    GLStr m_tag;
    long long m_default = GLConstants::invalidS64;
};

class GUIItemFolder : public GUIMenu {
    GL_DECLARE_TARGET(GUIItemFolder)
public:
    // The current item takes the focus, then the folder fires "focused".
    void TakeFocus() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    // A child going back skips the folder.
    void FocusBack(GUIParent* child) override;
};

class GUIFolderElement : public GUIElement {
    GL_DECLARE_TARGET(GUIFolderElement)
public:
    bool Enter() override { return true; }
    bool Left() override { return parent ? parent->Left() : false; }
    bool Right() override { return parent ? parent->Right() : false; }
    bool Back() override;
    void Render(GUIDisplay& display) override;
};
