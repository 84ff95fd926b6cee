/*
 * Runs a scroll bar whose Update compares the target's IsEnabled with the Shown flag on each
 * active frame and plays the bar in or out when they differ. While shown, control goes one of two
 * ways: with no touch the thumb copies the target's position, and during a drag the touch position
 * sets both thumb and target. Arrow buttons reach the same target through OnClicked, but only
 * while no drag runs. Nodes have to be bound before the touch area is set up, because that step
 * also decides whether the bar is inert, and an inert bar ignores Enable, Disable and
 * SetScrollPos.
 */
#include "GUI/Components/GUIScrollBar.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "Qo/Animation.h"
#include "Qo/TransformableKinds.h"

QO_RTI_DEFINE(cGUIScrollBar, "cGUIScrollBar");
QO_RTI_DEFINE(cGUIAnimatedScrollBar, "cGUIAnimatedScrollBar");

namespace {

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

cGUIQOMovieNode* Child(const cGUIQOMovieNodeOwner& owner, const char* name) {
    return owner.GetNodeByName(Qo::PureString(name));
}

} // namespace

// ---- touch area and button target --------------------------------------------------------------

bool cGUIScrollBarTouchArea::OnTouchEvent(GUI::sTouchEventData& event) {
    // The conversion changes the event in place, so it has to come before the base class evaluates
    // it.
    ConvertToRay(event);
    return cGUITouchArea::OnTouchEvent(event);
}

void cGUIScrollBarTouchArea::OnGesture(GUI::sGestureData& gesture) {
    ConvertToRay(gesture);
    cGUITouchArea::OnGesture(gesture);
}

void cGUIScrollBarTouchArea::AddTo(GUI::cGUITouchHandler* list) {
    // Adding the touch area to a handler list registers the entire bar, so the arrow buttons come
    // along with it.
    if (m_Bar != nullptr)
        m_Bar->AddTo(list);
}

void cGUIScrollBar::cTouchButtonInterface::OnClick(int id) {
    m_Bar->OnClicked(id);
}

bool cGUIScrollBar::cTouchButtonInterface::IsEnabled() const {
    return m_Bar->IsButtonTouchEnabled();
}

// ---- cGUIScrollBar -----------------------------------------------------------------------------

cGUIScrollBar::cGUIScrollBar() {
    // Both helpers call back through these raw pointers, and the button target does so without a
    // null check, so they are set before anything can be registered.
    m_TouchNode.m_Bar = this;
    m_ButtonTarget.m_Bar = this;
}

cGUIScrollBar::~cGUIScrollBar() {
    delete m_NextButton;
    delete m_PrevButton;
}

// The action is a plain function pointer, so the lambdas passed in cannot capture anything. Bars
// without arrow buttons simply skip the calls.
void cGUIScrollBar::ForButtons(void (*action)(cGUIAnimatedTouchButton&)) {
    if (m_NextButton != nullptr)
        action(*m_NextButton);
    if (m_PrevButton != nullptr)
        action(*m_PrevButton);
}

void cGUIScrollBar::SetupNodes() {
    m_Thumb.Set(m_NodeOwner.m_Movie, Child(m_NodeOwner, "Thumb"));
    m_Bar.Set(m_NodeOwner.m_Movie, Child(m_NodeOwner, "Bar"));
    m_Background.Set(m_NodeOwner.m_Movie, Child(m_NodeOwner, "BG"));
    cGUIQOMovieNode* touch = Child(m_NodeOwner, "BarTouch");
    // A movie without a separate "BarTouch" node uses the visible bar itself as the touch surface.
    m_BarTouch.Set(m_NodeOwner.m_Movie, touch != nullptr ? touch : m_Bar.m_Node);
    cGUIQOMovieNode* anim = Child(m_NodeOwner, "Anim");
    // "Anim" is optional. Invalidating it drops a binding from an earlier setup, and the other
    // methods then show and hide the nodes directly.
    if (anim != nullptr)
        m_Anim.Set(m_NodeOwner.m_Movie, anim);
    else
        m_Anim.Invalidate();
}

void cGUIScrollBar::InitTouchArea() {
    // Absolute units matter here: GetTouchPosFromArea divides the touch value by the bar's height,
    // so both have to be in the same measure.
    m_TouchNode.Init(m_NodeOwner.m_Movie, m_BarTouch.m_Node, cGUITouchAreaBase::eFilters(m_GestureFilter),
                     cGUITouchAreaBase::Type_AbsoluteUnits);
    // Worked out anew on each call, so a bar that was inert can become usable with another movie.
    // The check is virtual and also covers the nodes a derived bar needs.
    m_Inert = !HasRequiredNodes();
    if (m_Inert)
        GUILogMovie("scroll bar %n: node Thumb, Bar or PosAnim missing; the bar stays inert",
                    Qo::PureString(m_NodeName));
}

void cGUIScrollBar::PostInitialize() {
    // InitTouchArea reads m_BarTouch and checks the bound nodes, so binding comes first.
    SetupNodes();
    InitTouchArea();
}

void cGUIScrollBar::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cBasicGUIComponent::SetMovie(movie);
    // The touch area and the inert state depend on the movie, so both are renewed once the base
    // class has taken the new one.
    InitTouchArea();
}

void cGUIScrollBar::AddTo(GUI::cGUITouchHandler* list) {
    if (list == nullptr)
        return;
    // The touch area is added directly as an event handler. Calling its AddTo here would come
    // straight back to this method and never end.
    list->AddEventHandler(&m_TouchNode);
    if (m_NextButton != nullptr)
        list->AddEventHandler(m_NextButton);
    if (m_PrevButton != nullptr)
        list->AddEventHandler(m_PrevButton);
}

void cGUIScrollBar::SetPlayAnimOnDeactivate(bool on) {
    m_Flags = on ? (m_Flags | Flag_PlayAnimOnDeactivate) : (m_Flags & ~uint32_t(Flag_PlayAnimOnDeactivate));
}

void cGUIScrollBar::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_DragState = Drag_Idle;
    if (m_Inert)
        return;
    ForButtons([](cGUIAnimatedTouchButton& b) { b.m_Node.Show(); });
    // The first state is set instantly: a bar with nothing to scroll starts at the end of its hide
    // clip instead of visibly playing out.
    if (m_Target != nullptr && m_Target->IsEnabled())
        Enable(true);
    else
        Disable(true);
}

void cGUIScrollBar::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
    ForButtons([](cGUIAnimatedTouchButton& b) { b.Deactivate(); });
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    // The hide clip plays only when asked for. The Deactivating flag then stays set until Update
    // sees the clip stop.
    if (anim != nullptr && IsFlagSet(Flag_PlayAnimOnDeactivate)) {
        anim->ActivateClip(1);
        anim->m_Playing = true;
        ForButtons([](cGUIAnimatedTouchButton& b) { b.m_Node.Hide(); });
        m_Flags |= GUI::ComponentFlag_Deactivating;
    } else {
        // Nothing plays out: a show clip's mark must not keep the screen waiting.
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
    }
}

void cGUIScrollBar::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    m_TouchNode.Deactivate();
    ForButtons([](cGUIAnimatedTouchButton& b) { b.Deactivate(); });
}

void cGUIScrollBar::Enable(bool) {
    if (m_Inert)
        return;
    m_Flags |= Flag_Shown;
    m_TouchNode.Activate();
    ForButtons([](cGUIAnimatedTouchButton& b) { b.Activate(); });
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (anim != nullptr) {
        // An instant enable restarts the show clip like an animated one.
        anim->ActivateClip(0);
        anim->m_Playing = true;
        ForButtons([](cGUIAnimatedTouchButton& b) { b.m_Node.Show(); });
        m_Flags |= GUI::ComponentFlag_Deactivating;
    } else {
        m_Thumb.Show();
        m_Background.Show();
    }
    // The thumb is placed at once, so the bar does not appear with the position of an earlier
    // target or scroll state.
    if (m_Target != nullptr)
        SetScrollPos(m_Target->GetScrollPos());
}

void cGUIScrollBar::Disable(bool instant) {
    if (m_Inert)
        return;
    m_Flags &= ~uint32_t(Flag_Shown);
    m_TouchNode.Deactivate();
    ForButtons([](cGUIAnimatedTouchButton& b) { b.Deactivate(); });
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (anim != nullptr) {
        // An instant disable jumps to the last pose of the hide clip and stops there; otherwise
        // the animation is left to run from the show clip to the hide clip.
        if (instant) {
            anim->ActivateClip(1);
            anim->m_Iterator.setToAndApply(anim->m_ClipEnd);
            anim->m_Playing = false;
        } else {
            anim->InvertClip(0, 1);
        }
        ForButtons([](cGUIAnimatedTouchButton& b) { b.m_Node.Hide(); });
        m_Flags |= GUI::ComponentFlag_Deactivating;
    } else {
        m_Thumb.Hide();
        m_Background.Hide();
    }
}

void cGUIScrollBar::Update(float) {
    // An inactive bar no longer looks at its target. It only waits for the animation to stop and
    // then clears the Deactivating flag; without an animation that happens on the first update.
    if (!IsFlagSet(GUI::ComponentFlag_Active)) {
        cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
        if (anim == nullptr || !anim->m_Playing)
            m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
        return;
    }
    if (m_Inert)
        return;
    if (m_Target != nullptr) {
        // The target is polled, not notified: when its content grows or shrinks past what can be
        // scrolled, the bar follows on the next update.
        const bool enabled = m_Target->IsEnabled();
        if (enabled && !IsShown())
            Enable(false);
        else if (!enabled && IsShown())
            Disable(false);
    } else if (IsShown()) {
        // Enable can be called without a target, so a shown bar that has none is hidden here.
        Disable(false);
    }
    if (!IsShown() || m_Target == nullptr)
        return;
    if (m_DragState == Drag_Idle) {
        if (!m_TouchNode.IsProcessing()) {
            // The thumb follows the target.
            SetScrollPos(m_Target->GetScrollPos());
            return;
        }
        // There is no return here, so the first frame of a touch already moves the thumb and the
        // target.
        m_DragState = Drag_Dragging;
    } else if (!m_TouchNode.IsProcessing()) {
        // The release frame writes nothing. The target keeps the last dragged position, and the
        // thumb follows it again from the next update.
        m_DragState = Drag_Idle;
        return;
    }
    // Absolute: the thumb jumps to the finger.
    const float p = 1.0f - GetTouchPosFromArea();
    // The thumb is set from the finger and not read back from the target, so it moves smoothly
    // even if the target rounds the position to whole steps.
    SetScrollPos(p);
    m_Target->SetScrollPos(p);
}

float cGUIScrollBar::BarHeight() const {
    const cGUIQORectangleAreaNode* area =
        m_Bar.m_Node != nullptr && m_Bar.m_Node->m_TypeCode == cGUIQOMovieNode::Type_RectangleArea
            ? static_cast<const cGUIQORectangleAreaNode*>(m_Bar.m_Node)
            : nullptr;
    return area != nullptr ? area->GetHeight() : 0.0f;
}

float cGUIScrollBar::GetTouchPosFromArea() const {
    const float h = BarHeight();
    // A missing or flat bar gives 0 here instead of a division by zero.
    if (h <= 0.0f)
        return 0.0f;
    // The touch value is measured from the middle of the bar. With a height of 4, y = 1 gives (1 +
    // 2) / 4 = 0.75 from the bottom, which Update turns into scroll position 0.25.
    return Clamp01((m_TouchNode.m_Value.y + h / 2) / h);
}

void cGUIScrollBar::SetScrollPos(float position) {
    if (m_Inert)
        return;
    const float p = Clamp01(position);
    // The type code is checked before the cast, since the node named "Bar" may be of another kind;
    // the thumb then stays where it is.
    const cGUIQORectangleAreaNode* area =
        m_Bar.m_Node != nullptr && m_Bar.m_Node->m_TypeCode == cGUIQOMovieNode::Type_RectangleArea
            ? static_cast<const cGUIQORectangleAreaNode*>(m_Bar.m_Node)
            : nullptr;
    if (area == nullptr || area->m_Rectangle == nullptr)
        return;
    const float h = area->GetHeight();
    Qo::Matrix_float world = area->m_Rectangle->currentWorldMatrix();
    // Row 1 is the bar's up axis in world space, so the offset follows its rotation and scale.
    // With height 4 and position 0.25 the factor is 2 - 1 = 1, one unit above the bar's origin;
    // positions 0 and 1 give 2 and -2.
    const Qo::Vector3_float up = world.getRow3(1) * (h / 2 - p * h);
    world.m[12] += up.x;
    world.m[13] += up.y;
    world.m[14] += up.z;
    m_Thumb.SetWorldMatrix(world);
}

void cGUIScrollBar::SetTarget(cScrollableInterface* target) {
    m_Target = target;
    if (target == nullptr && IsShown())
        Disable(false);
    // A shown bar jumps to the new target's position right away. Whether it stays shown is decided
    // by the next Update.
    if (IsShown() && m_Target != nullptr)
        SetScrollPos(m_Target->GetScrollPos());
}

void cGUIScrollBar::OnClicked(int id) {
    // Clicks are dropped during a drag, because the next Update would overwrite the step with the
    // finger's position.
    if (m_Target == nullptr || !m_Target->IsEnabled() || m_DragState != Drag_Idle)
        return;
    if (id != 0) {
        m_Target->OnPrev();
        if (m_PrevButton != nullptr)
            m_PrevButton->Flash();
    } else {
        m_Target->OnNext();
        if (m_NextButton != nullptr)
            m_NextButton->Flash();
    }
}

bool cGUIScrollBar::IsButtonTouchEnabled() const {
    // The same conditions as in OnClicked, so a button is not offered when its click would be
    // ignored.
    return m_DragState == Drag_Idle && m_Target != nullptr && m_Target->IsEnabled();
}

// ---- cGUIAnimatedScrollBar ---------------------------------------------------------------------

void cGUIAnimatedScrollBar::SetupNodes() {
    cGUIScrollBar::SetupNodes();
    // Bound after the base nodes and before InitTouchArea, whose check for required nodes includes
    // this one.
    m_PosAnim.Set(m_NodeOwner.m_Movie, Child(m_NodeOwner, "PosAnim"));
}

void cGUIAnimatedScrollBar::SetScrollPos(float position) {
    if (m_Inert)
        return;
    const float p = Clamp01(position);
    cGameGUIQOAnim* anim = m_PosAnim.AsAnim();
    if (anim == nullptr || !anim->IsInitialized())
        return;
    // Length over speed is the playing time of the animation. A length of 60 at speed 30 lasts 2,
    // so position 0.25 poses it at 0.5.
    anim->m_Iterator.setToAndApply(p * (anim->m_Animation->length / anim->m_Animation->speed));
    // The pose moves the thumb without going through SetWorldMatrix, so its world matrix is
    // invalidated here.
    m_Thumb.InvalidateWorldMatrix();
}
