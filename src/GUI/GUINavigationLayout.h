#pragma once

// Pad focus: navigation nodes joined by up, down, left and right links, and the layout (one
// per screen) that knows which node has the focus and moves it along the links. The focus
// stays invisible on touch devices until the first pad press; a screen may replace link
// following by a delegate that picks the next node itself. An embedded layout is a node with
// a layout of its own, so that a panel can be one stop of the screen's navigation.

#include "GUI/GUIEvents.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Delegate.h"
#include "Qo/Math.h"

#include <cstdint>

namespace GUI {

class cGUINavigationLayout;

class cGUINavigationNode {
public:
    static tAbstractClassRTI s_ClassRTI;

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUINavigationNode() {}
    // Can take the focus now.
    virtual bool IsNavigationActive() const = 0;
    virtual bool IsFocused() const = 0;
    virtual bool OnButtonEvent(sButtonEventData& event) = 0;
    virtual void OnFocused() = 0;
    virtual void OnFocusLost() = 0;

    cGUINavigationNode* GetUp() const { return m_Up; }
    cGUINavigationNode* GetDown() const { return m_Down; }
    cGUINavigationNode* GetLeft() const { return m_Left; }
    cGUINavigationNode* GetRight() const { return m_Right; }
    // Asks the linking layout to focus this node; false when no layout links it.
    bool SetFocused();

    // Neighbours (not owned; null = none), the layout that linked the node, and the GUI sound
    // played when the focus moves onto it (-1: the host's default step sound).
    cGUINavigationNode* m_Up = nullptr;
    cGUINavigationNode* m_Down = nullptr;
    cGUINavigationNode* m_Left = nullptr;
    cGUINavigationNode* m_Right = nullptr;
    cGUINavigationLayout* m_Layout = nullptr;
    int32_t m_StepSound = -1;
};

class cGUINavigationLayout {
public:
    typedef cGUINavigationNode* (cGUINavigationNode::*tLinkGetter)() const;
    typedef Qo::DelegateBase2<cGUINavigationNode*, cGUINavigationNode*, const Qo::Vector2_float&>
        tNavigationDelegate;

    // Focus is shown from the start on TV devices and where the start-up configuration asks
    // for it (cGUI::m_FocusShownFromStart); elsewhere from the first pad press.
    cGUINavigationLayout();

    void OnActivate();
    void OnDeactivate();
    // Show and hide the focus.
    void Enable();
    void Disable();
    // The screen gained or lost the keyboard focus.
    void OnFocused();
    void OnFocusLost();
    // A pad event: the focused node first, then directions move the focus. The first press
    // other than code 12 also reveals a hidden focus.
    bool OnButtonEvent(sButtonEventData& event);
    void SetFocused(cGUINavigationNode* node);
    // Moves the focus off a node that can no longer take it: to a neighbour, else to the
    // fallback when it can take it, else to nothing.
    void CheckFocusedObject(cGUINavigationNode* fallback, bool flag);
    void CheckFocusedObject(bool flag) { CheckFocusedObject(m_DefaultNode, flag); }
    // Moves the focus along one link (or by the delegate); false when there is nowhere to go.
    bool DoNavigation(tLinkGetter getter, const Qo::Vector2_float& direction);
    void SetFocusedComponent_(cGUINavigationNode* node);

    // a.down = b, b.up = a; both linked to this layout.
    void SetVLink(cGUINavigationNode* a, cGUINavigationNode* b);
    // a.right = b, b.left = a; both linked to this layout.
    void SetHLink(cGUINavigationNode* a, cGUINavigationNode* b);
    // b.up = a, b.down = c; the layouts are left alone.
    void SetVPath(cGUINavigationNode* a, cGUINavigationNode* b, cGUINavigationNode* c);
    // A vertical ring a, b, c.
    void SetVChain(cGUINavigationNode* a, cGUINavigationNode* b, cGUINavigationNode* c);

    cGUINavigationNode* GetFocusedNode() const { return m_FocusedNode; }
    bool IsFocusShown() const { return m_FocusShown; }
    void SetNavigationDelegate(const tNavigationDelegate& d) { m_NavigationDelegate = d; }

    // Set by the owner; the focus falls back to it.
    cGUINavigationNode* m_DefaultNode = nullptr;
    cGUINavigationNode* m_FocusedNode = nullptr;
    tNavigationDelegate m_NavigationDelegate;
    bool m_FocusShown = false;
};

// A node holding a layout of its own: navigable while its inner focus is shown (its owner
// enables or disables the inner layout), and pad events go on to the inner layout.
class cGUIEmbeddedNavigationLayout : public cGUINavigationNode {
public:
    cGUIEmbeddedNavigationLayout() {}

    bool IsNavigationActive() const override { return m_InnerLayout.m_FocusShown; }
    bool IsFocused() const override { return m_Focused; }
    bool OnButtonEvent(sButtonEventData& event) override { return m_InnerLayout.OnButtonEvent(event); }
    void OnFocused() override;
    void OnFocusLost() override;
    virtual void OnActivate() { m_InnerLayout.OnActivate(); }
    virtual void OnDeactivate();

    cGUINavigationLayout m_InnerLayout;
    bool m_Focused = false;
};

} // namespace GUI
