/*
 * Shows the current page of a paged view, either as a mark sliding along an area or as a pie
 * segment turned around a circle. Setters called before activation only store their values, and
 * Activate lays the mark out from them. On the bar, SetSelected starts a fade out, a move and a
 * fade in, which Update advances as each clip stops; a scroll takes the mark over through
 * SetPosition until OnScrollFinished releases it. The circle turns at once instead of fading, and
 * swaps its mark for a spinner that runs through start, loop and end clips.
 */
#include "KEL_GUI/Components/IndicatorComponents.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "Qo/Animation.h"

#include <cmath>

tAbstractClassRTI cIndicatorInterface::s_ClassRTI(Qo::PureString("cIndicatorInterface"));
QO_RTI_DEFINE(cIndicatorHandlerComponent, "cIndicatorHandlerComponent");
QO_RTI_DEFINE(cCircleIndicatorHandlerComponent, "cCircleIndicatorHandlerComponent");

using namespace KELWidgets;

namespace {

// The mark's width in pixels is the frame of its size clip at 30 frames per second.
const float kSizeFramesPerUnit = 100.0f / 30.0f;
const float kPi = 3.14159265358979323846f;

// A missing animation counts as stopped, so the state machines in Update still advance when there
// is no clip to wait for.
bool Playing(const cGameGUIQOAnim* anim) {
    return anim != nullptr && anim->m_Playing;
}

void Loop(cGameGUIQOAnim* anim, int clip) {
    if (anim == nullptr || clip >= anim->GetClipCount())
        return;
    // The clip has to be chosen before the flags are set, so that playing and looping apply to it
    // and not to the clip before.
    anim->ActivateClip(clip);
    anim->m_Playing = true;
    anim->m_Loop = true;
}

// Poses a clip at a fraction of its length, not playing.
void PoseAt(cGameGUIQOAnim* anim, int clip, float fraction) {
    if (anim == nullptr || clip >= anim->GetClipCount())
        return;
    anim->ActivateClip(clip);
    anim->m_Playing = false;
    anim->m_Loop = false;
    // The clip's bounds are read after ActivateClip has selected it: a clip from 2 to 4 posed at
    // 0.25 lands on 2.5.
    anim->m_Iterator.setToAndApply(anim->m_ClipStart + fraction * (anim->m_ClipEnd - anim->m_ClipStart));
}

// Takes a time on the animation's own line, not a fraction of a clip as PoseAt does.
void PoseTime(cGameGUIQOAnim* anim, float t) {
    if (anim == nullptr)
        return;
    anim->m_Playing = false;
    anim->m_Iterator.setToAndApply(t);
}

void SetOffset(const cGUIQOMovieNodeOwner& owner, const Qo::Matrix_float& m) {
    cGUIQOModelNode* model = owner.IsValid() ? cGUIQOMovieNode::AsModelNode(owner.m_Node) : nullptr;
    if (model == nullptr)
        return;
    model->SetOffsetMatrix(m);
    // The world matrix was computed with the old offset, so it has to be invalidated after each
    // change.
    model->InvalidateWorldMatrix();
}

float Min(float a, float b) {
    return a < b ? a : b;
}
float Max(float a, float b) {
    return a > b ? a : b;
}

} // namespace

// ---- cIndicatorHandlerComponent ----------------------------------------------------------------

cIndicatorHandlerComponent::cIndicatorHandlerComponent() {}

cIndicatorHandlerComponent::cIndicatorHandlerComponent(GUI::cGUIComponentGroup* group,
                                                       const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                       const Qo::PureString& nodeName, int id)
    : cBasicGUIComponent(group, movie, nodeName, id) {}

void cIndicatorHandlerComponent::PostInitialize() {
    m_State = State_Idle;
    SetupNodes();
    // Shown only from two pages on, whatever the screen does with its parent.
    if (m_NodeOwner.IsValid())
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    ShowComponent(false);
}

void cIndicatorHandlerComponent::SetupNodes() {
    BindBelow(m_NodeOwner, m_Area, "Area");
    BindBelow(m_NodeOwner, m_Mark, "Indicator");
    // Both clip nodes are looked up below the mark, so the mark has to be bound first.
    BindBelow(m_Mark, m_Anim, "Anim");
    BindBelow(m_Mark, m_SizeAnim, "SizeAnim");
}

void cIndicatorHandlerComponent::ShowComponent(bool shown) {
    if (!m_NodeOwner.IsValid())
        return;
    if (shown)
        m_NodeOwner.Show();
    else
        m_NodeOwner.Hide();
}

// Without a rectangle area the width is 0, and the callers then size the mark by m_SizeLimit
// alone.
float cIndicatorHandlerComponent::AreaWidth() const {
    const cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area != nullptr ? area->GetWidth() : 0.0f;
}

void cIndicatorHandlerComponent::PlaceMark(float x) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    // Element 12 is the x translation. It counts from the area's centre, so the left edge lies at
    // minus half the width.
    m.m[12] = x;
    SetOffset(m_Mark, m);
}

void cIndicatorHandlerComponent::SizeMark(float width) {
    // The result is a time in seconds: the default limit of 0.34 gives 0.34 * 100 / 30 = 1.133,
    // which is frame 34.
    PoseTime(AnimOf(m_SizeAnim), width * kSizeFramesPerUnit);
}

void cIndicatorHandlerComponent::SetIndicatorPosSize() {
    const int n = m_PageCount;
    if (n < 2)
        return;
    // Besides -1 for no page, this catches a selection left beyond the end after the page count
    // has shrunk.
    if (m_Selected < 0 || m_Selected >= n) {
        m_Mark.Hide();
        return;
    }
    m_Mark.Show();
    const float w = AreaWidth();
    const float segment = w / float(n);
    // Centres the mark in its page's segment: with a width of 3 and three pages, page 0 goes to
    // 0.5 - 1.5 = -1 and page 1 to 0.
    PlaceMark(segment * (float(m_Selected) + 0.5f) - w / 2);
    SizeMark(Max(segment, m_SizeLimit));
}

void cIndicatorHandlerComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    // A fade or scroll cut short by deactivation is dropped here, and the mark goes straight to
    // the stored page.
    m_State = State_Idle;
    ShowComponent(m_PageCount >= 2);
    if (m_PageCount >= 2) {
        SetIndicatorPosSize();
        Loop(AnimOf(m_Anim), Clip_Idle);
    }
}

// The node stays visible after this call; hiding it is left to Deactivated.
void cIndicatorHandlerComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

void cIndicatorHandlerComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    if (m_NodeOwner.IsValid() && m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown)
        ShowComponent(false);
}

void cIndicatorHandlerComponent::SetSize(uint8_t pages) {
    if (!IsFlagSet(GUI::ComponentFlag_Active)) {
        m_PageCount = pages;
        return;
    }
    if (pages == m_PageCount)
        return;
    m_PageCount = pages;
    ShowComponent(pages >= 2);
    // Returns at once for fewer than two pages, when the whole component has just been hidden.
    SetIndicatorPosSize();
}

void cIndicatorHandlerComponent::SetSelected(int8_t page) {
    if (!IsFlagSet(GUI::ComponentFlag_Active)) {
        m_Selected = page;
        return;
    }
    // A scroll owns the mark until it has finished.
    if (m_State == State_Following || page == m_Selected)
        return;
    m_Selected = page;
    if (m_PageCount > 1) {
        // The mark stays on the old page while it disappears. Another change during a fade
        // replaces m_Selected and restarts this clip, so only the latest page is faded in.
        m_State = State_FadingOut;
        m_Mark.Show();
        PlayClip(AnimOf(m_Anim), Clip_Disappear);
    }
}

void cIndicatorHandlerComponent::Update(float) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    switch (m_State) {
    case State_FadingOut:
        if (!Playing(anim)) {
            m_State = State_FadingIn;
            // The mark moves between the two clips, after it has disappeared, so the jump is not
            // seen. With no valid page it is hidden here.
            SetIndicatorPosSize();
            PlayClip(anim, Clip_Appear);
        }
        break;
    case State_FadingIn:
        if (!Playing(anim)) {
            Loop(anim, Clip_Idle);
            m_State = State_Idle;
        }
        break;
    default:
        break;
    }
}

void cIndicatorHandlerComponent::SetPosition(float position, float range) {
    const int n = m_PageCount;
    if (n < 2)
        return;
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    // A fade clip left playing would pass for the idle loop in the m_Playing test further down and
    // keep running.
    if (m_State != State_Following && anim != nullptr)
        anim->m_Playing = false;
    m_State = State_Following;
    m_Mark.Show();
    const float w = AreaWidth();
    // A range of nothing leaves the mark at the start rather than nowhere.
    const float x = range != 0.0f ? w * position / range : 0.0f;
    const float h = Max(w / float(n), m_SizeLimit);
    const float half = h / 2;
    // x is the wanted centre of the mark. Near the start the mark stops flush with the edge and
    // Appear is posed part way: with a width of 3, three pages and x = 0, h is 1, the mark sits at
    // -1 and the clip at 0.5.
    if (x < half) {
        PlaceMark(half - w / 2);
        if (anim != nullptr) {
            PoseAt(anim, Clip_Appear, 1.0f - Min((half - x) / h, 1.0f));
        }
    } else if (x + half > w) {
        // The mirrored case at the far end: x = 3 in the same example puts the mark at 1 and
        // Disappear at 0.5.
        PlaceMark(w / 2 - half);
        if (anim != nullptr)
            PoseAt(anim, Clip_Disappear, Min((x + half - w) / h, 1.0f));
    } else {
        PlaceMark(x - w / 2);
        // PoseAt leaves the animation stopped, so the idle loop starts again after an end pose but
        // is not reset on every scroll step.
        if (anim != nullptr && !anim->m_Playing)
            Loop(anim, Clip_Idle);
    }
    SizeMark(h);
}

// Releases the mark without moving it or changing m_Selected; from here on SetSelected is accepted
// again.
void cIndicatorHandlerComponent::OnScrollFinished() {
    m_State = State_Idle;
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    if (anim != nullptr && !anim->m_Playing)
        Loop(anim, Clip_Idle);
}

// ---- cCircleIndicatorHandlerComponent ----------------------------------------------------------

cCircleIndicatorHandlerComponent::cCircleIndicatorHandlerComponent() {}

cCircleIndicatorHandlerComponent::cCircleIndicatorHandlerComponent(
    GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
    const Qo::PureString& nodeName, int id)
    : cBasicGUIComponent(group, movie, nodeName, id) {}

void cCircleIndicatorHandlerComponent::SetupNodes() {
    BindBelow(m_NodeOwner, m_Mark, "Indicator");
    BindBelow(m_Mark, m_MarkAnim, "Anim");
    BindBelow(m_NodeOwner, m_LoadingNode, "Loading");
    BindBelow(m_LoadingNode, m_LoadingAnim, "Anim");
}

void cCircleIndicatorHandlerComponent::Rotate(float degrees) {
    m_Angle = degrees;
    // Starting from identity makes the angle absolute, so repeated calls do not add up.
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.rotateZ_float(degrees * kPi / 180.0f);
    SetOffset(m_Mark, m);
}

void cCircleIndicatorHandlerComponent::SetIndicatorPosSize() {
    // Activate also comes here after a loading phase cut short by deactivation, so a leftover
    // spinner has to go first.
    m_LoadingNode.Hide();
    const int n = m_PageCount;
    if (n < 2 || m_Selected < 0 || m_Selected >= n) {
        m_Mark.Hide();
        return;
    }
    m_Mark.Show();
    cGameGUIQOAnim* anim = AnimOf(m_MarkAnim);
    // Length over speed is the animation's running time, and the pose at 1/n of it gives the
    // segment one page's share, a quarter for four pages. A speed of 0 would divide by zero.
    if (anim != nullptr && anim->m_Animation->speed != 0.0f)
        PoseTime(anim, anim->m_Animation->length / anim->m_Animation->speed / float(n));
    // Page 0 is not turned; page 1 of 4 is turned by -90 degrees.
    Rotate(-(float(m_Selected) * 360.0f / float(n)));
}

void cCircleIndicatorHandlerComponent::SetLoading(bool on) {
    // Stored even while inactive, so that Activate can start the spinner later.
    m_Loading = on;
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    cGameGUIQOAnim* anim = AnimOf(m_LoadingAnim);
    // Switching on during the end clip begins again with the start clip. Repeating the same call
    // changes nothing, as the states already entered are not accepted here.
    if (on && (m_State == State_Idle || m_State == State_LoadingEnds)) {
        m_Mark.Hide();
        m_LoadingNode.Show();
        PlayClip(anim, Clip_Start);
        m_State = State_LoadingStarts;
    } else if (!on && (m_State == State_LoadingStarts || m_State == State_LoadingLoops)) {
        PlayClip(anim, Clip_End);
        m_State = State_LoadingEnds;
    }
}

void cCircleIndicatorHandlerComponent::Update(float) {
    cGameGUIQOAnim* anim = AnimOf(m_LoadingAnim);
    if (m_State == State_LoadingStarts && !Playing(anim)) {
        Loop(anim, Clip_Loop);
        m_State = State_LoadingLoops;
    } else if (m_State == State_LoadingEnds && !Playing(anim)) {
        m_LoadingNode.Hide();
        m_State = State_Idle;
        // The setters only stored their values during loading, so the mark is laid out again from
        // the latest count and selection.
        SetIndicatorPosSize();
    }
}

void cCircleIndicatorHandlerComponent::SetSize(uint8_t pages) {
    if (!Placing()) {
        m_PageCount = pages;
        return;
    }
    if (pages == m_PageCount)
        return;
    m_PageCount = pages;
    SetIndicatorPosSize();
}

void cCircleIndicatorHandlerComponent::SetSelected(int8_t page) {
    if (!Placing()) {
        m_Selected = page;
        return;
    }
    if (page == m_Selected)
        return;
    m_Selected = page;
    SetIndicatorPosSize();
}

void cCircleIndicatorHandlerComponent::SetPosition(float position, float range) {
    if (!IsFlagSet(GUI::ComponentFlag_Active) || m_State != State_Idle || range == 0.0f)
        return;
    // Matches the turn of SetIndicatorPosSize: position 1 in a range of 4 gives -90 degrees, the
    // place of page 1 of 4. m_Selected stays as it is.
    Rotate(-(position / range * 360.0f));
}

void cCircleIndicatorHandlerComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    // SetLoading checks both the active flag and the idle state, so both must be set before it is
    // called.
    m_State = State_Idle;
    if (m_Loading)
        SetLoading(true);
    else
        SetIndicatorPosSize();
}

void cCircleIndicatorHandlerComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

void cCircleIndicatorHandlerComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}
