/*
 * Draws a vertical scroll bar whose thumb shows how much of the target's content is in view and
 * where. Activate, and SetTarget on an active bar, choose between Enable and Disable by the
 * target's state. Enable shows the thumb, activates touch input and takes the position from the
 * target; later moves come through SetScrollPos, which drops tiny changes before calling
 * SetPosition. GetTouchPosFromArea works the other way, turning a touch into a scroll fraction
 * with the thumb length SetPosition last stored.
 */
#include "KEL_GUI/Components/METROScrollBarComponent.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "Qo/Animation.h"

#include <cmath>

QO_RTI_DEFINE(cMETROScrollBarComponent, "cMETROScrollBarComponent");

using namespace KELWidgets;

namespace {

// The indicator's length in pixels is the frame of its size clip at 30 frames per second.
const float kSizeFramesPerUnit = 100.0f / 30.0f;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

void cMETROScrollBarComponent::SetupNodes() {
    BindBelow(m_NodeOwner, m_Bar, "Area");
    BindBelow(m_NodeOwner, m_BarTouch, "Area");
    BindBelow(m_NodeOwner, m_Thumb, "Indicator");
    BindBelow(m_Thumb, m_Anim, "Anim");
    BindBelow(m_Thumb, m_SizeAnim, "SizeAnim");
    m_Background.Invalidate();
}

float cMETROScrollBarComponent::AreaHeight() const {
    const cGUIQORectangleAreaNode* area = m_Bar.IsValid() ? m_Bar.AsArea() : nullptr;
    return area != nullptr ? area->GetHeight() : 0.0f;
}

void cMETROScrollBarComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_DragState = Drag_Idle;
    if (m_Inert)
        return;
    if (cGameGUIQOAnim* anim = AnimOf(m_Anim)) {
        // A hide clip still running turns into the show clip from its mirrored point.
        anim->InvertClip(2, 0);
        // Update waits for this animation to stop before it clears the Deactivating flag, so the
        // clip must not loop.
        anim->m_Loop = false;
    }
    if (m_Target != nullptr && m_Target->IsEnabled())
        Enable(true);
    else
        Disable(true);
}

void cMETROScrollBarComponent::Enable(bool) {
    if (m_Inert)
        return;
    // Disable raises the Deactivating flag as well; Update clears it once no clip is playing.
    m_Flags |= uint32_t(Flag_Shown) | uint32_t(GUI::ComponentFlag_Deactivating);
    m_Thumb.Show();
    m_TouchNode.Activate();
    if (m_Target != nullptr)
        SetPosition(m_Target->GetScrollPos(), 1.0f);
}

void cMETROScrollBarComponent::Disable(bool) {
    if (m_Inert)
        return;
    m_Flags &= ~uint32_t(Flag_Shown);
    m_Flags |= GUI::ComponentFlag_Deactivating;
    m_Thumb.Hide();
    m_TouchNode.Deactivate();
}

void cMETROScrollBarComponent::SetTarget(cScrollableInterface* target) {
    m_Target = target;
    // An inactive bar only keeps the pointer, and Activate reads it later. The target must stay
    // alive until it is replaced or set to null here.
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    if (target == nullptr)
        Disable(false);
    else if (!IsShown() && target->IsEnabled())
        Enable(false);
}

void cMETROScrollBarComponent::SetPosition(float position, float range) {
    if (m_Inert)
        return;
    m_Thumb.Show();
    const float h = AreaHeight();
    const float r = m_Target != nullptr ? m_Target->GetScrollRangeSize() : 0.0f;
    float k = r;
    if (r > 1.0f) {
        // The thumb takes the share of the bar that the view has of the content: a height of 4 and
        // a range size of 4 give a length of 1 before the limits.
        k = h / r;
        k = k < kMaxLength ? k : kMaxLength;
        m_DrawnLength = k > kMinLength ? k : kMinLength;
        if (cGameGUIQOAnim* size = AnimOf(m_SizeAnim)) {
            size->m_Playing = false;
            size->m_Iterator.setToAndApply(m_DrawnLength * kSizeFramesPerUnit);
        }
    } else {
        // The content fits: nothing to show.
        m_Thumb.Hide();
    }
    const float p = range != 0.0f ? position / range : 0.0f;
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    // Element 13 is the y translation, counted from the bar's centre. With h = 4 and k = 1 the
    // thumb's centre runs from 1.5 at p = 0 down to -1.5 at p = 1.
    m.m[13] = h / 2 - (h - k) * p - k / 2;
    if (cGUIQOModelNode* model = m_Thumb.IsValid() ? cGUIQOMovieNode::AsModelNode(m_Thumb.m_Node) : nullptr) {
        model->SetOffsetMatrix(m);
        model->InvalidateWorldMatrix();
    }
}

void cMETROScrollBarComponent::SetScrollPos(float position) {
    // The comparison is with the last position passed on, so slow movement adds up: of steps of
    // 0.0004, the third gets through. The negated test also drops a NaN.
    if (m_Target == nullptr || !(std::fabs(position - m_LastPosition) > 0.001f))
        return;
    m_LastPosition = position;
    SetPosition(position, 1.0f);
}

float cMETROScrollBarComponent::GetTouchPosFromArea() const {
    // The thumb's centre can travel only this far. With a height of 4 and a length of 1 it is 3,
    // so a touch at y = 0 gives 0.5 and y = 1.5 gives 1; touches beyond are clamped.
    const float d = AreaHeight() - m_DrawnLength;
    if (!(d > 0.0f))
        return 0.0f;
    return Clamp01((m_TouchNode.m_Value.y + d / 2) / d);
}

void cMETROScrollBarComponent::Update(float dt) {
    cGUIScrollBar::Update(dt);
    const cGameGUIQOAnim* anim = AnimOf(m_Anim);
    if (anim == nullptr || !anim->m_Playing)
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
}

void cMETROScrollBarComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    // The thumb stays visible until Deactivated hides it, but touches stop at once.
    m_Flags |= GUI::ComponentFlag_Deactivating;
    m_TouchNode.Deactivate();
}

void cMETROScrollBarComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    m_TouchNode.Deactivate();
    m_Thumb.Hide();
}
