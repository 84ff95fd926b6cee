/*
 * Picks the next navigation node by scoring rectangles around the focused one. A plain interface
 * searches its candidates in a strict lane first, then anywhere, and returns the winner's node. A
 * group searches from its focused member instead: the best sibling competes with the outer
 * candidates, and the result either moves the inner focus or leaves the group. The artificial
 * group keeps its inner focus in a layout of its own, so Setup and SetNavigationLayout have to run
 * before its members can hold it.
 */
#include "KEL_GUI/KELAutoNav.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

QO_RTI_DEFINE(cKELAutoNavInterfaceBase, "cKELAutoNavInterfaceBase");
tAbstractClassRTI cKELAutoNavInterfaceGroupBase::s_ClassRTI(Qo::PureString("cKELAutoNavInterfaceGroupBase"));
tAbstractClassRTI cKELArtificalAutoNavGroupNode::s_ClassRTI(Qo::PureString("cKELArtificalAutoNavGroupNode"));

bool cKELAutoNavCandidates::Add(cKELAutoNavInterfaceBase* item) {
    if (m_Items.isFull()) {
        // RemoveAll leaves m_Overflowed set, so a list that is emptied and refilled does not warn
        // again.
        if (!m_Overflowed)
            KELGUILogWarning("auto navigation: more than %n candidates; the rest are left out",
                             int(Capacity));
        m_Overflowed = true;
        return false;
    }
    m_Items.add(item);
    return true;
}

namespace {

bool IsHorizontalAxis(const Qo::Vector2_float& direction) {
    return std::fabs(direction.x) > 0.5f;
}

float Component(const Qo::Vector2_float& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

} // namespace

// The flags suppress wrapping, hence the negation: while they are false a search may wrap on
// either axis.
bool cKELAutoNavInterfaceBase::OuterWrapAllowed(const Qo::Vector2_float& direction) const {
    return !(IsHorizontalAxis(direction) ? m_OuterSearchHorizontal : m_OuterSearchVertical);
}

cKELAutoNavInterfaceBase* cKELAutoNavInterfaceBase::DoNavigation(const cKELAutoNavCandidates& candidates,
                                                                 const Qo::Vector2_float& direction,
                                                                 bool strictLane, bool allowWrap) {
    // The display in GUI units (one unit is a hundred pixels).
    Qo::Vector2_float display{0.0f, 0.0f};
    if (GUI::gGUI.m_Host) {
        display.x = float(GUI::gGUI.m_Host->GetDisplayWidth()) * 0.01f;
        display.y = float(GUI::gGUI.m_Host->GetDisplayHeight()) * 0.01f;
    }
    // The larger component picks the axis; equal ones pick the vertical.
    const int major = std::fabs(direction.x) > std::fabs(direction.y) ? 0 : 1;
    const int cross = 1 - major;
    const float extentMajor = Component(display, major);
    const float extentCross = Component(display, cross);

    const Qo::Matrix_float originMatrix = GetWorldMatrix();
    const Qo::Vector2_float originSize = GetSize();
    // Dividing by 2.1 instead of 2 keeps the half sizes a little under the real ones: a width of
    // 4.2 at scale 1 gives 2.0, not 2.1.
    const Qo::Vector2_float originHalf{originSize.x * originMatrix(0, 0) / 2.1f,
                                       originSize.y * originMatrix(1, 1) / 2.1f};
    const Qo::Vector2_float originPos{originMatrix.getTranslation().x, originMatrix.getTranslation().y};
    const float dirMajor = Component(direction, major);

    // Starts far below ordinary scores: a display of 1920 by 1080 pixels is 19.2 by 10.8 units and
    // gives -516.
    float bestScore = -10.0f * (display.x + 3.0f * display.y);
    float bestCross = extentCross;
    cKELAutoNavInterfaceBase* best = nullptr;
    for (int i = 0; i < candidates.GetCount(); ++i) {
        cKELAutoNavInterfaceBase* candidate = candidates[i];
        const Qo::Matrix_float matrix = candidate->GetWorldMatrix();
        const Qo::Vector2_float size = candidate->GetSize();
        const Qo::Vector2_float half{size.x * matrix(0, 0) / 2.1f, size.y * matrix(1, 1) / 2.1f};
        const Qo::Vector2_float d{matrix.getTranslation().x - originPos.x,
                                  matrix.getTranslation().y - originPos.y};
        const float dMajor = Component(d, major);
        const float dCross = std::fabs(Component(d, cross));

        const float forward = dMajor * dirMajor;
        // Candidates behind count only when wrapping. One level with the origin on this axis lies
        // in neither direction, which also drops the origin itself if it is in the list.
        if ((forward < 0.0f && !allowWrap) || std::fabs(forward) < 0.0001f)
            continue;
        // The candidate's centre has to lie beyond the origin's own half extent along the axis.
        if (std::fabs(dMajor) < Component(originHalf, major))
            continue;
        // The clear distance across the direction, 0 when the spans overlap. Half sizes of 1 and
        // 0.5 with centres 2 apart leave 0.5, which costs 1.75 points and fails the strict lane.
        float gap = dCross - Component(originHalf, cross) - Component(half, cross);
        if (gap < 0.0f)
            gap = 0.0f;
        if (strictLane && gap > 0.05f)
            continue;
        // A candidate behind is reached by wrapping and scores best when farthest back.
        const float factor = forward > 0.0f ? 1.0f : -2.0f;
        // With an extent of 19.2 and no gap, a candidate 3 units ahead scores 16.2, one 15 behind
        // -8.4 and one 8 behind -22.4.
        const float score = factor * (extentMajor - std::fabs(dMajor)) - 3.5f * gap;
        // Scores less than 0.1 apart count as equal, and the smaller sideways offset decides; if
        // that is equal too, the later candidate wins.
        const bool nearTie = std::fabs(bestScore - score) < 0.1f;
        if (dCross > bestCross && nearTie)
            continue;
        if (nearTie || score > bestScore) {
            best = candidate;
            bestScore = score;
            bestCross = dCross;
        }
    }
    return best;
}

GUI::cGUINavigationNode* cKELAutoNavInterfaceBase::DoNavigation(const cKELAutoNavCandidates& candidates,
                                                                const Qo::Vector2_float& direction) {
    const bool allowWrap = OuterWrapAllowed(direction);
    // Wrapping is already part of the strict pass, so a widget reached by wrapping within the lane
    // is preferred to one ahead but off to the side.
    cKELAutoNavInterfaceBase* best = DoNavigation(candidates, direction, true, allowWrap);
    if (!best)
        best = DoNavigation(candidates, direction, false, allowWrap);
    if (!best)
        return nullptr;
    if (best->IsGroup()) {
        // Entering a group from outside: its inner focus is the member the origin would pick.
        cKELAutoNavCandidates members;
        best->GetSubNodes(members, true);
        if (members.GetCount() > 0)
            best->SetFocused(DoNavigation(members, direction));
    }
    // For a group this is the group's node, not the member's; the member is recorded only as its
    // inner focus.
    return best->GetNavNode();
}

GUI::cGUINavigationNode* cKELAutoNavInterfaceGroupBase::DoNavigation(const cKELAutoNavCandidates& candidates,
                                                                     const Qo::Vector2_float& direction) {
    cKELAutoNavInterfaceBase* focused = GetFocused(direction);
    if (!focused)
        return cKELAutoNavInterfaceBase::DoNavigation(candidates, direction);

    // Both searches start from the focused member. The first finds one sibling, in the strict lane
    // only; the second scores it against the outer candidates from the same place.
    cKELAutoNavCandidates siblings;
    GetSubNodes(siblings, false);
    const bool horizontal = IsHorizontalAxis(direction);
    const bool outerWrap = OuterWrapAllowed(direction);
    // Wrapping inside the group needs both the outer and the inner flag of the axis to be clear.
    const bool innerWrap = outerWrap && !(horizontal ? m_InnerSearchHorizontal : m_InnerSearchVertical);
    cKELAutoNavInterfaceBase* sibling = focused->DoNavigation(siblings, direction, true, innerWrap);

    cKELAutoNavCandidates merged;
    // The sibling goes in first, so a full list of outer candidates cannot push it out.
    if (sibling)
        merged.Add(sibling);
    for (int i = 0; i < candidates.GetCount(); ++i)
        merged.Add(candidates[i]);
    cKELAutoNavInterfaceBase* result = focused->DoNavigation(merged, direction, true, outerWrap);
    if (!result)
        result = focused->DoNavigation(merged, direction, false, outerWrap);
    // Nothing can be reached from the member, so the search is repeated from the group's whole
    // rectangle.
    if (!result)
        return cKELAutoNavInterfaceBase::DoNavigation(candidates, direction);
    // result is not null here, so a missing sibling cannot match.
    if (result == sibling) {
        // Moving inside the group: the outer focus stays on the group.
        SetFocused(sibling->GetNavNode());
        return GetNavNode();
    }
    return result->GetNavNode();
}

void cKELArtificalAutoNavGroupNode::Setup(GUI::cGUINavigationLayout* innerLayout,
                                          GUI::cGUINavigationNode* navNode,
                                          Qo::Fp::Transformable_MaxRectangle* rectangle,
                                          const Qo::DynamicArray<cKELAutoNavInterfaceBase*>& members) {
    // The pointer to the old node is about to be overwritten. The new node joins no layout here;
    // SetNavigationLayout does that.
    if (m_NavNode)
        m_NavNode->m_Layout = nullptr;
    m_InnerLayout = innerLayout;
    m_NavNode = navNode;
    m_Rectangle = rectangle;
    m_Members = members;
}

void cKELArtificalAutoNavGroupNode::SetNavigationLayout(GUI::cGUINavigationLayout* layout) {
    if (m_NavNode)
        m_NavNode->m_Layout = layout;
    // The argument reaches only the group's own node; members go to the inner layout whatever is
    // passed.
    for (int i = 0; i < m_Members.getCount(); ++i)
        m_Members[i]->SetNavigationLayout(m_InnerLayout);
}

void cKELArtificalAutoNavGroupNode::GetSubNodes(cKELAutoNavCandidates& list, bool all) {
    GUI::cGUINavigationNode* innerFocus = m_InnerLayout ? m_InnerLayout->GetFocusedNode() : nullptr;
    // With all false the focused member is left out, since it is the origin of the search; without
    // an inner focus every member is listed.
    for (int i = 0; i < m_Members.getCount(); ++i)
        if (all || !innerFocus || m_Members[i]->GetNavNode() != innerFocus)
            list.Add(m_Members[i]);
}

void cKELArtificalAutoNavGroupNode::SetFocused(GUI::cGUINavigationNode* node) {
    if (!m_InnerLayout || m_InnerLayout->GetFocusedNode() == node)
        return;
    m_InnerLayout->SetFocused(node);
}

cKELAutoNavInterfaceBase* cKELArtificalAutoNavGroupNode::GetFocused(const Qo::Vector2_float&) {
    GUI::cGUINavigationNode* innerFocus = m_InnerLayout ? m_InnerLayout->GetFocusedNode() : nullptr;
    if (!innerFocus)
        return nullptr;
    // A focused node that belongs to no member counts as no inner focus, and the group then
    // navigates as a single rectangle.
    for (int i = 0; i < m_Members.getCount(); ++i)
        if (m_Members[i]->GetNavNode() == innerFocus)
            return m_Members[i];
    return nullptr;
}

Qo::Matrix_float KELAutoNavWorldMatrix(const Qo::Fp::Transformable_MaxRectangle& rectangle) {
    return rectangle.currentWorldMatrix();
}

Qo::Vector2_float KELAutoNavSize(const Qo::Fp::Transformable_MaxRectangle& rectangle) {
    return Qo::Vector2_float{rectangle.width(), rectangle.height()};
}

Qo::Matrix_float cKELArtificalAutoNavGroupNode::GetWorldMatrix() {
    return m_Rectangle ? KELAutoNavWorldMatrix(*m_Rectangle) : Qo::Matrix_float::identity;
}

Qo::Vector2_float cKELArtificalAutoNavGroupNode::GetSize() {
    return m_Rectangle ? KELAutoNavSize(*m_Rectangle) : Qo::Vector2_float{0.0f, 0.0f};
}
