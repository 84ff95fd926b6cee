/*
 * Moves the pad focus through a graph of linked nodes. OnButtonEvent offers an event to the
 * focused node and then turns directions into DoNavigation, which picks a candidate;
 * SetFocusedComponent_ makes the change and tells the old and the new node. While m_FocusShown is
 * false the layout still tracks a focused node, but changes of focus are silent.
 * CheckFocusedObject repairs the focus when it is empty or its node has become inactive, and runs
 * on activation, enabling and explicit focusing.
 */
#include "GUI/GUINavigationLayout.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"

namespace GUI {

tAbstractClassRTI cGUINavigationNode::s_ClassRTI(Qo::PureString("cGUINavigationNode"));

namespace {

// A TV device, or a product that asks for it, shows the focus before the first press.
bool FocusShownFromStart() {
    // Without a host the device counts as no TV; OnActivate asks again, so a layout built before
    // the host is set still gets the right answer.
    return gGUI.m_FocusShownFromStart || (gGUI.m_Host != nullptr && gGUI.m_Host->IsRunningOnTVDevice());
}

// The directions handed to the navigation delegate.
const Qo::Vector2_float kDown(0.0f, -1.0f);
const Qo::Vector2_float kUp(0.0f, 1.0f);
const Qo::Vector2_float kRight(1.0f, 0.0f);
const Qo::Vector2_float kLeft(-1.0f, 0.0f);

// A chain of inactive nodes longer than this ends a move: a broken graph cannot spin.
const int kMaxCandidates = 9;

} // namespace

// True means the layout was asked, not that this node has the focus: an inactive node is passed
// over at once by CheckFocusedObject.
bool cGUINavigationNode::SetFocused() {
    if (m_Layout == nullptr)
        return false;
    m_Layout->SetFocused(this);
    return true;
}

cGUINavigationLayout::cGUINavigationLayout() : m_FocusShown(FocusShownFromStart()) {}

void cGUINavigationLayout::SetFocusedComponent_(cGUINavigationNode* node) {
    if (m_FocusedNode != nullptr && m_FocusShown)
        m_FocusedNode->OnFocusLost();
    m_FocusedNode = node;
    if (node != nullptr && m_FocusShown)
        node->OnFocused();
}

void cGUINavigationLayout::SetFocused(cGUINavigationNode* node) {
    // Repeats the notifications unless the node is both the layout's focus and focused by its own
    // account, so a node that lost its focused state is told again.
    if (!(node == m_FocusedNode && (node == nullptr || node->IsFocused())))
        SetFocusedComponent_(node);
    CheckFocusedObject(m_DefaultNode, false);
}

void cGUINavigationLayout::CheckFocusedObject(cGUINavigationNode* fallback, bool) {
    if (m_FocusedNode == nullptr)
        SetFocusedComponent_(fallback);
    if (m_FocusedNode != nullptr) {
        if (m_FocusedNode->IsNavigationActive())
            return;
        // The first direction that succeeds wins, in the order down, up, right, left. These are
        // ordinary moves, so they use the delegate if there is one and play the step sound.
        if (DoNavigation(&cGUINavigationNode::GetDown, kDown) ||
            DoNavigation(&cGUINavigationNode::GetUp, kUp) ||
            DoNavigation(&cGUINavigationNode::GetRight, kRight) ||
            DoNavigation(&cGUINavigationNode::GetLeft, kLeft))
            return;
    }
    if (fallback != nullptr && fallback->IsNavigationActive()) {
        SetFocusedComponent_(fallback);
        return;
    }
    if (m_FocusedNode != nullptr && m_FocusShown)
        m_FocusedNode->OnFocusLost();
    m_FocusedNode = nullptr;
}

bool cGUINavigationLayout::DoNavigation(tLinkGetter getter, const Qo::Vector2_float& direction) {
    if (m_FocusedNode == nullptr)
        return false;
    cGUINavigationNode* candidate = nullptr;
    if (!m_NavigationDelegate.isNull()) {
        // The delegate's choice is taken without asking IsNavigationActive; only link following
        // skips inactive nodes.
        candidate = m_NavigationDelegate(m_FocusedNode, direction);
    } else {
        candidate = (m_FocusedNode->*getter)();
        int examined = 1;
        while (candidate != nullptr && !candidate->IsNavigationActive() && candidate != m_FocusedNode) {
            // The variable examined is the ordinal of the current candidate: an active ninth node
            // is still accepted, an inactive ninth one ends the move.
            if (examined == kMaxCandidates)
                return false;
            candidate = (candidate->*getter)();
            ++examined;
        }
    }
    if (candidate == nullptr)
        return false;
    // Coming back to the starting node, as in a ring whose other nodes are inactive, counts as
    // handled, with no sound and no notifications.
    if (candidate == m_FocusedNode)
        return true;
    if (gGUI.m_Host != nullptr) {
        if (candidate->m_StepSound == -1)
            gGUI.m_Host->PlayDefaultStepSFX();
        else
            gGUI.m_Host->PlaySFX(candidate->m_StepSound);
    }
    SetFocusedComponent_(candidate);
    return true;
}

bool cGUINavigationLayout::OnButtonEvent(sButtonEventData& event) {
    // The press that reveals the focus is not used up: it goes on to the focused node and can also
    // move the focus.
    if (!m_FocusShown && event.button != Button_Pad12) {
        if (m_FocusedNode != nullptr)
            m_FocusedNode->OnFocused();
        m_FocusShown = true;
    }
    if (m_FocusedNode != nullptr && m_FocusedNode->OnButtonEvent(event))
        return true;
    // Held events reach the focused node above but do not move this layout's focus.
    if (event.flags & ButtonFlag_Held)
        return false;
    switch (event.button) {
    case Button_Down:
        return DoNavigation(&cGUINavigationNode::GetDown, kDown);
    case Button_Right:
        return DoNavigation(&cGUINavigationNode::GetRight, kRight);
    case Button_Left:
        return DoNavigation(&cGUINavigationNode::GetLeft, kLeft);
    case Button_Up:
        return DoNavigation(&cGUINavigationNode::GetUp, kUp);
    default:
        return false;
    }
}

void cGUINavigationLayout::OnActivate() {
    m_FocusShown = FocusShownFromStart();
    CheckFocusedObject(m_DefaultNode, false);
    // If the check has just moved the focus here, the node has already had OnFocused, so nodes
    // must accept that call twice in a row. Enable and OnFocused can do the same.
    if (m_FocusedNode != nullptr && m_FocusShown)
        m_FocusedNode->OnFocused();
}

void cGUINavigationLayout::OnDeactivate() {
    // The focused node is kept and not told; the next OnActivate starts from it again.
    m_FocusShown = FocusShownFromStart();
}

void cGUINavigationLayout::Enable() {
    if (m_FocusShown)
        return;
    m_FocusShown = true;
    CheckFocusedObject(m_DefaultNode, false);
    if (m_FocusedNode != nullptr)
        m_FocusedNode->OnFocused();
}

void cGUINavigationLayout::Disable() {
    if (!m_FocusShown)
        return;
    // Only the display is switched off: m_FocusedNode stays, so Enable can return to the same node
    // if it is still active.
    m_FocusShown = false;
    if (m_FocusedNode != nullptr)
        m_FocusedNode->OnFocusLost();
}

void cGUINavigationLayout::OnFocused() {
    if (!m_FocusShown)
        return;
    CheckFocusedObject(m_DefaultNode, false);
    if (m_FocusedNode != nullptr)
        m_FocusedNode->OnFocused();
}

void cGUINavigationLayout::OnFocusLost() {
    if (m_FocusShown && m_FocusedNode != nullptr)
        m_FocusedNode->OnFocusLost();
}

void cGUINavigationLayout::SetVLink(cGUINavigationNode* a, cGUINavigationNode* b) {
    a->m_Down = b;
    b->m_Up = a;
    a->m_Layout = this;
    b->m_Layout = this;
}

void cGUINavigationLayout::SetHLink(cGUINavigationNode* a, cGUINavigationNode* b) {
    a->m_Right = b;
    b->m_Left = a;
    a->m_Layout = this;
    b->m_Layout = this;
}

// One-sided: a and c keep their own links, so this gives b its ways out but no way in.
void cGUINavigationLayout::SetVPath(cGUINavigationNode* a, cGUINavigationNode* b, cGUINavigationNode* c) {
    b->m_Up = a;
    b->m_Down = c;
}

void cGUINavigationLayout::SetVChain(cGUINavigationNode* a, cGUINavigationNode* b, cGUINavigationNode* c) {
    SetVLink(a, b);
    SetVLink(b, c);
    // Closes the ring: down from c leads to a, and up from a leads to c.
    SetVLink(c, a);
}

void cGUIEmbeddedNavigationLayout::OnFocused() {
    m_Focused = true;
    // Runs even while the inner focus is hidden, so an inner node is already chosen when it gets
    // shown.
    m_InnerLayout.CheckFocusedObject(m_InnerLayout.m_DefaultNode, false);
    if (m_InnerLayout.m_FocusedNode != nullptr && m_InnerLayout.m_FocusShown)
        m_InnerLayout.m_FocusedNode->OnFocused();
}

void cGUIEmbeddedNavigationLayout::OnFocusLost() {
    m_Focused = false;
    // Not tied to m_FocusShown, so an inner node can get OnFocusLost again after Disable has sent
    // it.
    if (m_InnerLayout.m_FocusedNode != nullptr)
        m_InnerLayout.m_FocusedNode->OnFocusLost();
}

void cGUIEmbeddedNavigationLayout::OnDeactivate() {
    m_InnerLayout.OnDeactivate();
    m_Focused = false;
}

} // namespace GUI
