#pragma once

// Components bound to one node of a GUI movie, and the templates that make such a component
// touchable (tBasicTouchComponent) or touchable and pad-navigable (tBasicNavComponent). The
// forwarding touch node hands every touch call back to its owning component, gated by the
// owner's navigation and touch bits.

#include "GUI/GUIComponent.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUITouchInputHandler.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

// cGUIComponent::m_Flags bits of the bound components.
enum : uint32_t {
    ComponentFlag_Focused = 0x10,      // has the pad focus (or a finger rests on it)
    ComponentFlag_NavEnabled = 0x20,   // can take the pad focus
    ComponentFlag_TouchEnabled = 0x40, // touches are forwarded to the component
};

class cBasicGUIComponent : public GUI::cGUIComponent {
public:
    static tAbstractClassRTI s_ClassRTI;

    // Bound by dotted path; follows movie changes.
    cBasicGUIComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& nodeName, int id);
    // Bound to the node itself (null name): keeps it across movie changes.
    cBasicGUIComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       cGUIQOMovieNode* node, int id);
    // Unbound, empty name.
    cBasicGUIComponent(GUI::cGUIComponentGroup* group, int id);
    // Made by class name: unbound, empty name, follows movie changes.
    cBasicGUIComponent();

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override { SetupNodes(); }

    virtual bool AutoHandleMovieChange() const { return IsFlagSet(GUI::ComponentFlag_FollowsMovie); }
    // Rebinds by name (a pointer binding keeps its node), then resolves the child nodes again.
    virtual void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie);
    virtual void SetNode(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node);
    virtual void SetNode(const Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& nodeName);
    // The derived class resolves and caches its child nodes.
    virtual void SetupNodes() = 0;
    virtual const Qo::PureUcs2& GetTooltip();
    virtual Qo::PureString GetDMDClip() const { return Qo::PureString(); }

    // Appends the component base to a descendant's parents.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUIComponent>(record, p);
    }

    cGUIQOMovieNodeOwner m_NodeOwner;
    Qo::String m_NodeName;
};

// Forwards the touch calls of a touch handler to its owner while the owner has both its
// navigation and touch bits.
template <class Owner, bool MultiTouch> class tBasicTouchNode : public GUI::cGUITouchInputHandler {
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override {
        if (!Forwarding())
            return false;
        const bool owner = m_Owner->OnTouchEvent(event);
        const bool base = GUI::cGUITouchInputHandler::OnTouchEvent(event);
        return owner || base;
    }
    void OnTouchEnter(int touchId) override {
        if (Forwarding())
            m_Owner->OnTouchEnter(touchId);
    }
    void OnTouchLeave(int touchId) override {
        if (Forwarding())
            m_Owner->OnTouchLeave(touchId);
    }
    void OnGesture(GUI::sGestureData& gesture) override {
        if (Forwarding())
            m_Owner->OnGesture(gesture);
    }
    bool CheckTouch(const GUI::sTouchEventData& event) const override { return m_Owner->CheckTouch(event); }
    bool HandleMultiTouch() const override { return MultiTouch; }
    void AddTo(GUI::cGUITouchHandler* list) override { m_Owner->AddTo(list); }

    Owner* m_Owner = nullptr; // set by the concrete component's constructor

private:
    bool Forwarding() const {
        const uint32_t both = ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
        return m_Owner != nullptr && (m_Owner->m_Flags & both) == both;
    }
};

template <class T> class tBasicNavComponent : public cBasicGUIComponent {
public:
    // The pad-navigation face of the component: every call goes to the component.
    class cNavNode : public GUI::cGUINavigationNode {
    public:
        bool IsNavigationActive() const override { return m_Component->IsNavigationActive(); }
        bool IsFocused() const override { return m_Component->IsFocused(); }
        bool OnButtonEvent(GUI::sButtonEventData& event) override {
            return m_Component->OnButtonEvent(event);
        }
        void OnFocused() override { m_Component->OnFocused(); }
        void OnFocusLost() override { m_Component->OnFocusLost(); }

        tBasicNavComponent* m_Component = nullptr;
    };

    tBasicNavComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& nodeName, int id)
        : cBasicGUIComponent(group, movie, nodeName, id) {
        Init();
    }
    tBasicNavComponent() { Init(); }

    virtual bool IsNavigationActive() const {
        const uint32_t both = uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_NavEnabled;
        return (m_Flags & both) == both;
    }
    virtual bool OnButtonEvent(GUI::sButtonEventData& event) = 0;
    virtual void OnFocused() { m_Flags |= ComponentFlag_Focused; }
    virtual void OnFocusLost() { m_Flags &= ~uint32_t(ComponentFlag_Focused); }
    virtual bool IsFocused() const { return IsFlagSet(ComponentFlag_Focused); }
    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnTouchEnter(int) { OnFocused(); }
    virtual void OnTouchLeave(int) { OnFocusLost(); }
    virtual void OnGesture(GUI::sGestureData& gesture) = 0;
    virtual bool CheckTouch(const GUI::sTouchEventData& event) const = 0;

    cNavNode m_NavNode;
    T m_TouchNode;

private:
    void Init() {
        m_NavNode.m_Component = this;
        m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
    }
};

template <class T> class tBasicTouchComponent : public cBasicGUIComponent {
public:
    tBasicTouchComponent() { m_Flags |= ComponentFlag_Focused; }
    tBasicTouchComponent(GUI::cGUIComponentGroup* group, int id) : cBasicGUIComponent(group, id) {
        m_Flags |= ComponentFlag_Focused;
    }

    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnTouchEnter(int) {}
    virtual void OnTouchLeave(int) {}
    virtual void OnGesture(GUI::sGestureData& gesture) = 0;
    virtual bool CheckTouch(const GUI::sTouchEventData& event) const = 0;
    virtual void AddTo(GUI::cGUITouchHandler* list) { list->AddEventHandler(&m_TouchNode); }

    T m_TouchNode;
};

class cBasicNavComponent : public tBasicNavComponent<tBasicTouchNode<cBasicNavComponent, false>> {
public:
    static tAbstractClassRTI s_ClassRTI;

    typedef tBasicNavComponent<tBasicTouchNode<cBasicNavComponent, false>> tBase;

    cBasicNavComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& nodeName, int id)
        : tBase(group, movie, nodeName, id) {
        m_TouchNode.m_Owner = this;
    }
    cBasicNavComponent() { m_TouchNode.m_Owner = this; }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    virtual void AddTo(GUI::cGUITouchHandler* list) { list->AddEventHandler(&m_TouchNode); }

    // Parents, and the touch-handler and navigation-node interfaces answered by the embedded
    // objects.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cBasicGUIComponent::s_ClassRTI);
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&GUI::cGUIComponent::s_ClassRTI);
        GUI::cGUIComponent::InitClass(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI, &TouchCast<D>));
        record->AddInterface(new cInterfaceDefinitionBase(GUI::cGUINavigationNode::s_ClassRTI, &NavCast<D>));
    }

private:
    template <class D> static cObjectPtr TouchCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUITouchInputHandler* node = &static_cast<D*>(p.object)->m_TouchNode;
        return cObjectPtr(node, &GUI::cGUITouchInputHandler::s_ClassRTI);
    }
    template <class D> static cObjectPtr NavCast(cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        GUI::cGUINavigationNode* node = &static_cast<D*>(p.object)->m_NavNode;
        return cObjectPtr(node, &GUI::cGUINavigationNode::s_ClassRTI);
    }
};
