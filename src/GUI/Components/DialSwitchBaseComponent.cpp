/*
 * Scrolls a row of options that repeats after m_TotalLength, seen through a window m_AreaLength
 * long and centred on m_Position. Update runs a state machine in which drags, flicks, button steps
 * and a linked switch move the position, and the scroller then settles it on an option.
 * DefaultOnDialPositionChanged wraps the position into one period and keeps m_VisibleOptions in
 * step with the window. The linear variant replaces the endless turn with limits on position,
 * target and option index. PostInitialize has to run before Activate, because it finds the area
 * node that Activate binds to touch.
 */
#include "GUI/Components/DialSwitchBaseComponent.h"

#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"

#include <cmath>

tAbstractClassRTI cDialSwitchBaseComponent::s_ClassRTI(Qo::PureString("cDialSwitchBaseComponent"));
tAbstractClassRTI cLinearSwitchBaseComponent::s_ClassRTI(Qo::PureString("cLinearSwitchBaseComponent"));

namespace {

// A scroller closer to its target than this counts as arrived.
const float kArrival = 0.001f;
// FindNearestTarget passes over candidates at this distance or further.
const float kNearestLimit = 1000.0f;
// Overlaps thinner than this at the start of a window do not count, which keeps a neighbour that
// merely touches the edge out of the list.
const float kEdgeMargin = 0.01f;
// Bounds one window build however wide the window is against the period.
const int kMaxInstances = 65536;

// The upper bound is applied last and so wins when the bounds cross: Clamp(4, 5, 3) gives 3. A NaN
// fails the first comparison and becomes lo.
float Clamp(float x, float lo, float hi) {
    const float low = x > lo ? x : lo;
    return low < hi ? low : hi;
}

} // namespace

// ---- the touch area -----------------------------------------------------------------------------

bool cGUIDialSwitchTouchArea::OnTouchEvent(GUI::sTouchEventData& event) {
    ConvertToRay(event);
    // Read before the base class handles the event, so the answer describes the touch as it was on
    // arrival. An event that first turns the touch into a drag still returns false.
    const bool dragging = IsProcessing() && m_Moved;
    cGUITouchArea::OnTouchEvent(event);
    // Taps pass through to what lies on the options until the touch becomes a drag.
    return dragging;
}

void cGUIDialSwitchTouchArea::OnTouchEnter(int touchId) {
    if (m_Dial != nullptr)
        m_Dial->OnTouchEnter(touchId);
    cGUITouchArea::OnTouchEnter(touchId);
}

void cGUIDialSwitchTouchArea::OnGesture(GUI::sGestureData& gesture) {
    ConvertToRay(gesture);
    // The area handles the gesture before the dial does, because the dial compares the gesture's
    // id with the area's tracked touch.
    cGUITouchArea::OnGesture(gesture);
    if (m_Dial != nullptr)
        m_Dial->OnGesture(gesture);
}

// Registration goes through the dial, which adds this area as the handler. Without a dial nothing
// is registered.
void cGUIDialSwitchTouchArea::AddTo(GUI::cGUITouchHandler* list) {
    if (m_Dial != nullptr)
        m_Dial->AddTo(list);
}

// ---- the dial -----------------------------------------------------------------------------------

cDialSwitchBaseComponent::cDialSwitchBaseComponent(GUI::cGUIComponentGroup* group,
                                                   const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                   const Qo::PureString& nodeName, int id)
    : tBasicNavComponent<cGUIDialSwitchTouchArea>(group, movie, nodeName, id) {
    Init();
}

cDialSwitchBaseComponent::cDialSwitchBaseComponent() {
    Init();
}

void cDialSwitchBaseComponent::Init() {
    // The area needs this back pointer to forward touches and gestures, so both constructors set
    // it.
    m_TouchNode.m_Dial = this;
}

void cDialSwitchBaseComponent::PostInitialize() {
    m_State = State_Idle;
    m_Position = 0.0f;
    // Makes the next Activate start at the first option.
    m_FirstActivation = true;
    SetupNodes();
}

void cDialSwitchBaseComponent::SetupNodes() {
    // Cleared first, so that a failed lookup leaves no node of an earlier movie behind. Activate
    // skips the touch set-up while the node is invalid.
    m_AreaNode.Invalidate();
    if (m_NodeOwner.IsValid()) {
        cGUIQOMovieNode* area = m_NodeOwner.FindNodeByName(Qo::PureString("Area"));
        if (area != nullptr)
            m_AreaNode.Set(m_NodeOwner.m_Movie, area);
    }
}

// Measures the area along the dial's axis: its width when horizontal, otherwise its height. Gives
// 0 when the node is not a rectangle area, and drags then move nothing.
float cDialSwitchBaseComponent::CurrentAreaLength() const {
    const cGUIQORectangleAreaNode* area = m_AreaNode.AsArea();
    if (area == nullptr)
        return 0.0f;
    return m_Axis == Axis_Horizontal ? area->GetWidth() : area->GetHeight();
}

void cDialSwitchBaseComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_TargetFixed = false;
    m_TargetOption = -1;
    m_AreaLength = CurrentAreaLength();
    m_StepThreshold = 1e-4f;
    // Has to come before the option count and positions are read below.
    InitOptions();
    // Later activations keep the position the dial had. The flag is cleared even when there are no
    // options yet, so options that arrive later do not move the dial to the first one.
    if (m_FirstActivation) {
        m_FirstActivation = false;
        if (GetOptionNum() > 0)
            m_Position = GetOptionInfo(0).x;
    }
    if (m_AreaNode.IsValid()) {
        // A filter of -1 stands for the dial's own axis, whose value is passed on as the touch
        // filter.
        const int filter = m_TouchFilter == -1 ? m_Axis : m_TouchFilter;
        m_TouchNode.Init(m_AreaNode.m_Movie, m_AreaNode.m_Node, cGUITouchAreaBase::eFilters(filter),
                         cGUITouchAreaBase::eTypes(m_TouchValueType));
        m_TouchNode.Activate();
    }
    m_TouchStartPosition = m_Position;
    OnDialPositionChanged();
    m_State = State_Idle;
    // Sent although nothing scrolled, so that whatever follows the end of a scroll also runs for
    // the starting position. The state is already idle by then.
    OnScrollFinished();
}

void cDialSwitchBaseComponent::Update(float dt) {
    switch (m_State) {
    case State_Idle:
        if (!m_Locked && IsDragging())
            StartTouchSwitch();
        break;
    case State_TouchSwitch:
        if (m_TouchNode.IsProcessing()) {
            // The speed is refreshed while the finger is down, so the scroller holds the finger's
            // last speed when FinishTouchSwitch takes over after release.
            UpdateScrollerSpeedFromTouch(dt);
            UpdateDialAnim(m_TouchNode.m_Value);
        } else {
            FinishTouchSwitch();
        }
        break;
    case State_LinkedSwitch:
        OnProcessLinkedSwitch(dt);
        break;
    case State_SwitchAnim:
    case State_FlickSwitch:
    case State_ButtonSwitch: {
        const bool flick = m_State == State_FlickSwitch;
        // A locked dial ignores the finger and lets the animation run on. A resting finger on an
        // unlocked dial skips the scroller update, which keeps the position where it is.
        if (!m_Locked && m_TouchNode.IsProcessing()) {
            // A moving finger catches the dial; a resting one holds it.
            if (m_TouchNode.m_Moved)
                StartTouchSwitch();
        } else if (flick) {
            UpdateFlickSwitch(dt);
        } else {
            UpdateSwitchAnim(dt);
        }
        break;
    }
    // Runs the same animation without looking at the touch area.
    case State_SizeChange:
        UpdateSwitchAnim(dt);
        break;
    default:
        break;
    }
}

// Stops input and clears the flags but leaves the visible options in place. Deactivated does the
// same and also deactivates and drops them.
void cDialSwitchBaseComponent::Deactivate() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | uint32_t(GUI::ComponentFlag_Deactivating) |
                 uint32_t(ComponentFlag_Focused));
    m_TouchNode.Deactivate();
}

void cDialSwitchBaseComponent::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | uint32_t(GUI::ComponentFlag_Deactivating) |
                 uint32_t(ComponentFlag_Focused));
    DeactivateVisibleOptions(true);
    m_VisibleOptions.removeAll();
    m_TouchNode.Deactivate();
}

void cDialSwitchBaseComponent::AddTo(GUI::cGUITouchHandler* list) {
    if (list != nullptr)
        list->AddEventHandler(&m_TouchNode);
}

void cDialSwitchBaseComponent::StartTouchSwitch() {
    m_TouchSwitch = true;
    m_State = State_TouchSwitch;
    // The touch value is applied relative to this position, so a dial caught in mid-animation
    // continues from where it was caught.
    m_TouchStartPosition = m_Position;
    if (m_LinkedSwitch != nullptr)
        m_LinkedSwitch->StartLinkedSwitch();
    OnScrollStarted();
    UpdateDialAnim(m_TouchNode.m_Value);
}

void cDialSwitchBaseComponent::UpdateDialAnim(const Qo::Point2_float& touchValue) {
    const float c = m_Axis == Axis_Horizontal ? touchValue.x : touchValue.y;
    // The touch value is a share of the area length, and the minus sign makes the content follow
    // the finger. From a start of 100 with an area of 400, a value of 0.25 gives 100 - 0.25 * 400
    // = 0. Computing from the start position each time keeps a wrap of m_Position from adding up
    // over the drag.
    m_Position = m_TouchStartPosition - c * CurrentAreaLength();
    OnDialPositionChanged();
}

void cDialSwitchBaseComponent::UpdateScrollerSpeedFromTouch(float dt) {
    // A frame without time gives no speed; keep the last one.
    if (!(dt > 0.0f))
        return;
    const float d = m_Axis == Axis_Horizontal ? m_TouchNode.m_Delta.x : m_TouchNode.m_Delta.y;
    // Same sign as in UpdateDialAnim. A delta of 0.05 over an area of 400 in 0.02 seconds gives a
    // speed of -1000.
    m_Scroller.m_Speed = -(d * m_AreaLength / dt);
}

// Aims the scroller at the nearest option and leaves its speed alone. With no option in reach the
// target is the position itself.
void cDialSwitchBaseComponent::AimAtNearest() {
    float target = m_Position;
    FindNearestTarget(target);
    m_Scroller.m_Pos = m_Position;
    m_Scroller.m_Target = target;
}

void cDialSwitchBaseComponent::FinishTouchSwitch() {
    AimAtNearest();
    // UpdateSwitchAnim comes here on each step while the target is not fixed, so the aim follows
    // the moving dial. This test keeps the start hook from running again each time, and keeps the
    // button state, which Next and Prev need for stepping.
    if (m_State != State_SwitchAnim && m_State != State_ButtonSwitch) {
        m_State = State_SwitchAnim;
        OnSwitchAnimStart();
    }
}

// Returns an index into m_VisibleOptions, not an option index, or -1 with target untouched. On
// equal distances the earlier candidate wins.
int cDialSwitchBaseComponent::FindNearestTarget(float& target) const {
    float best = kNearestLimit;
    int found = -1;
    float winner = target;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const float c = m_VisibleOptions[i].m_Position;
        // An option is also tried one period to either side, so the dial takes the short way
        // across the seam. With a period of 300 and the position at 299, an option at 20 offers
        // 320, which is 21 away and beats one at 250, which is 49 away. The winner may therefore
        // lie outside the period.
        const float candidates[3] = {c, c - m_TotalLength, c + m_TotalLength};
        for (float candidate : candidates) {
            const float d = std::fabs(candidate - m_Position);
            if (d < best) {
                best = d;
                found = i;
                winner = candidate;
            }
        }
    }
    if (found >= 0)
        target = winner;
    return found;
}

void cDialSwitchBaseComponent::UpdateSwitchAnim(float dt) {
    m_Scroller.Update(dt);
    m_Position = m_Scroller.m_Pos;
    OnDialPositionChanged();
    // The call above may wrap the position, but WrapPosition shifts the scroller's position and
    // target by the same amount, so their distance still holds.
    if (std::fabs(m_Scroller.m_Pos - m_Scroller.m_Target) < kArrival) {
        if (m_LinkedSwitch != nullptr)
            m_LinkedSwitch->LinkedSwitchFinished();
        // Tested before the state becomes idle, since the state is what tells a size change from
        // the other animations.
        if (m_State == State_SizeChange)
            OnSizeChangeFinished(true);
        m_State = State_Idle;
        OnScrollFinished();
        // Cleared after OnScrollFinished, which can therefore still tell that a touch started the
        // movement.
        m_TouchSwitch = false;
    } else if (!m_TargetFixed) {
        FinishTouchSwitch();
    }
}

// From idle this starts a movement at button speed. During a button movement with a known option
// it asks for the following one, and in other states it does nothing.
void cDialSwitchBaseComponent::Next() {
    if (m_State == State_ButtonSwitch && m_TargetOption >= 0)
        StepButtonSwitch(m_TargetOption + 1);
    else if (m_State == State_Idle)
        StartButtonSwitch(m_ButtonSwitchSpeed);
}

void cDialSwitchBaseComponent::Prev() {
    if (m_State == State_ButtonSwitch && m_TargetOption >= 0)
        StepButtonSwitch(m_TargetOption - 1);
    else if (m_State == State_Idle)
        StartButtonSwitch(-m_ButtonSwitchSpeed);
}

void cDialSwitchBaseComponent::StartButtonSwitch(float speed) {
    float target = m_Position;
    const int nearest = FindNearestTarget(target);
    m_TargetOption = nearest >= 0 ? m_VisibleOptions[nearest].m_OptionIndex : -1;
    // Target and position start out equal, so the speed alone sets the dial moving. While the
    // target is not fixed, UpdateSwitchAnim then picks the nearest option again on each step.
    m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
    m_Scroller.m_Speed = speed;
    m_State = State_ButtonSwitch;
    OnScrollStarted();
    OnSwitchAnimStart();
}

void cDialSwitchBaseComponent::StepButtonSwitch(int optionIndex) {
    // A request made while the scroller is further than this from its target is dropped, not
    // queued. Right after StartButtonSwitch the distance is 0, so a step is accepted.
    if (std::fabs(m_Scroller.m_Target - m_Scroller.m_Pos) > m_StepThreshold)
        return;
    const int n = GetOptionNum();
    if (m_TargetOption < 0 || m_TargetOption >= n)
        return;
    // The base is the offset of the current target from its option's own position. Stepping past
    // either end moves it by one period, so the dial keeps its direction. With options at 50, 150
    // and 250, a period of 300 and a target of 250, the step after the last option gives 0 + 300 +
    // 50 = 350, not a run back to 50.
    float base = m_Scroller.m_Target - GetOptionInfo(m_TargetOption).x;
    if (optionIndex < 0) {
        m_TargetOption = n - 1;
        base -= m_TotalLength;
    } else if (optionIndex < n) {
        m_TargetOption = optionIndex;
    } else {
        m_TargetOption = 0;
        base += m_TotalLength;
    }
    m_Scroller.m_Target = base + GetOptionInfo(m_TargetOption).x;
    m_TargetFixed = true;
}

void cDialSwitchBaseComponent::OnGesture(GUI::sGestureData& gesture) {
    // Reacts just to the touch that the area is tracking, and leaves gestures that something else
    // has consumed.
    if ((gesture.flags & GUI::GestureFlag_Consumed) != 0 || gesture.id != m_TouchNode.m_TrackedTouch)
        return;
    switch (gesture.kind) {
    case GUI::Gesture_HorizontalFlickEnd:
        if (m_Axis != Axis_Vertical)
            OnFlick(gesture);
        break;
    case GUI::Gesture_VerticalFlickEnd:
        if (m_Axis != Axis_Horizontal)
            OnFlick(gesture);
        break;
    case 8:
        // A vertical snap from an input source that reports it.
        if (m_Axis == Axis_Vertical) {
            gesture.flags |= GUI::GestureFlag_Consumed;
            float target = m_Position;
            const int nearest = FindNearestTarget(target);
            m_TargetOption = nearest >= 0 ? m_VisibleOptions[nearest].m_OptionIndex : -1;
            m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
            // The sign of dy gives the direction and its size scales the speed, up from twice the
            // button speed at a dy of 1.
            m_Scroller.m_Speed = 2.0f * m_ButtonSwitchSpeed * gesture.dy;
            m_State = State_ButtonSwitch;
            OnScrollStarted();
            OnSwitchAnimStart();
        }
        break;
    default:
        break;
    }
}

void cDialSwitchBaseComponent::OnFlick(GUI::sGestureData& gesture) {
    // Ends a running flick by aiming at the nearest option. In other states the gesture stays
    // unconsumed for other handlers.
    if (gesture.id == m_TouchNode.m_TrackedTouch && m_State == State_FlickSwitch) {
        FinishTouchSwitch();
        gesture.flags |= GUI::GestureFlag_Consumed;
    }
}

// Brings the position into 0 to L, both ends included, and moves the scroller along with it.
// Returns false, changing nothing, when there is no option or the period is not a positive finite
// number.
bool cDialSwitchBaseComponent::WrapPosition() {
    const float L = m_TotalLength;
    if (!(L > 0.0f) || !std::isfinite(L) || GetOptionNum() <= 0)
        return false;
    if (!std::isfinite(m_Position)) {
        // Nothing to keep of a lost position: back to the first option.
        m_Position = GetOptionInfo(0).x;
        m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
        m_Scroller.m_Speed = 0.0f;
    }
    if (m_Position < -L || m_Position > 2.0f * L) {
        // Far out: drop the whole periods in one step rather than one by one, keeping the
        // scroller where it stands against the position.
        float reduced = std::fmod(m_Position, L);
        if (reduced < 0.0f)
            reduced += L;
        m_Scroller.m_Pos = reduced + (m_Scroller.m_Pos - m_Position);
        m_Scroller.m_Target = reduced + (m_Scroller.m_Target - m_Position);
        m_Position = reduced;
    }
    // The position is at most one period out here, so one turn is normally enough. The limit of
    // four keeps the loops finite whatever the rounding.
    for (int i = 0; i < 4 && m_Position < 0.0f; ++i) {
        m_Position += L;
        m_Scroller.m_Pos += L;
        m_Scroller.m_Target += L;
    }
    for (int i = 0; i < 4 && m_Position > L; ++i) {
        m_Position -= L;
        m_Scroller.m_Pos -= L;
        m_Scroller.m_Target -= L;
    }
    // Rounding of a far reduction may leave a hair outside.
    m_Position = Clamp(m_Position, 0.0f, L);
    return true;
}

void cDialSwitchBaseComponent::DefaultOnDialPositionChanged() {
    if (!WrapPosition()) {
        // No options or no period: nothing to show.
        if (m_VisibleOptions.getCount() > 0) {
            DeactivateVisibleOptions(false);
            m_VisibleOptions.removeAll();
        }
        return;
    }
    const float P = m_Position;
    const float L = m_TotalLength;
    const float A = m_AreaLength;
    // The window starts half an area before the position and is moved up a period when that is
    // negative. With L = 300, A = 200 and P = 50 it runs from 250 to 450, so visible options may
    // lie beyond L.
    float W = P - A * 0.5f;
    if (W < 0.0f)
        W += L;
    const float windowEnd = W + A;

    int first = -1, last = -1;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const sVisibleOption& o = m_VisibleOptions[i];
        const float start = o.m_Position - o.m_Size * 0.5f;
        const float end = o.m_Position + o.m_Size * 0.5f;
        // Stopping here relies on the list being in ascending order, which the merging below
        // preserves.
        if (start > windowEnd)
            break;
        if (end > W) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Nothing shown overlaps the window, as after a jump or a wrap, so the whole list is rebuilt.
    // The old options are deactivated first because AddOptionsTo empties the list.
    if (first < 0) {
        DeactivateVisibleOptions(false);
        AddOptionsTo(m_VisibleOptions, W, A);
    } else {
        RemoveVisibleOptions(0, first);
        // Removing the front shifts the remaining indices. Of five options with first 1 and last
        // 3, one leaves the front, last becomes 2, and one leaves the back.
        last -= first;
        RemoveVisibleOptions(last + 1, m_VisibleOptions.getCount() - last - 1);
        const sVisibleOption& front = m_VisibleOptions[0];
        const float frontStart = front.m_Position - front.m_Size * 0.5f;
        // Fills the gap before the first kept option. The new ones are placed ahead of the kept
        // ones to hold the ascending order.
        if (frontStart > W) {
            AddOptionsTo(m_ScratchOptions, W, frontStart - W);
            Qo::DynamicArray<sVisibleOption> merged;
            for (int i = 0; i < m_ScratchOptions.getCount(); ++i)
                merged.add(m_ScratchOptions[i]);
            for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
                merged.add(m_VisibleOptions[i]);
            m_VisibleOptions = merged;
        }
        // Read after the merge, which may have replaced the array.
        const sVisibleOption& back = m_VisibleOptions[m_VisibleOptions.getCount() - 1];
        const float backEnd = back.m_Position + back.m_Size * 0.5f;
        if (backEnd < windowEnd) {
            // The range starts where the back option ends, so AddOptionsTo skips that option
            // instead of adding it twice.
            AddOptionsTo(m_ScratchOptions, backEnd, windowEnd - backEnd);
            for (int i = 0; i < m_ScratchOptions.getCount(); ++i)
                m_VisibleOptions.add(m_ScratchOptions[i]);
        }
        m_ScratchOptions.removeAll();
    }
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        UpdateVisibleOption(m_VisibleOptions[i], m_VisibleOptions[i].m_Position - W - A * 0.5f, P);
}

void cDialSwitchBaseComponent::RemoveVisibleOptions(int first, int count) {
    if (count <= 0)
        return;
    // Deactivation goes by index and so has to finish before the list is rebuilt.
    for (int i = first; i < first + count; ++i)
        DeactivateVisibleOption(i);
    Qo::DynamicArray<sVisibleOption> kept;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        if (i < first || i >= first + count)
            kept.add(m_VisibleOptions[i]);
    m_VisibleOptions = kept;
}

// Replaces the list with the option instances that overlap the range, in ascending order. Options
// must be sorted by position, since the first one starting at or past the end finishes the search.
void cDialSwitchBaseComponent::AddOptionsTo(Qo::DynamicArray<sVisibleOption>& list, float start,
                                            float length) {
    list.removeAll();
    const int n = GetOptionNum();
    const float L = m_TotalLength;
    if (n <= 0 || !(L > 0.0f) || !std::isfinite(L) || !std::isfinite(start) || !std::isfinite(length))
        return;
    const float end = start + length;
    // The window may begin periods after the first: start in the period that holds it.
    int period = start >= L ? int(std::fmin(std::floor(start / L), 1e9f)) : 0;
    const bool firstPeriodMargins = period == 0;
    for (bool firstPass = true; list.getCount() < kMaxInstances; firstPass = false, ++period) {
        const float offset = float(period) * L;
        const float margin = firstPass && firstPeriodMargins ? kEdgeMargin : 0.0f;
        for (int j = 0; j < n; ++j) {
            const Qo::Point2_float info = GetOptionInfo(j);
            // With options of size 100 at 50, 150 and 250, a period of 300 and a range of 250 to
            // 450, the first two end too early. Those at 250, 350 and 450 are added, and the one
            // at 550 starts at 500 and ends the search.
            const float centre = offset + info.x;
            // Instances ending before the window are not part of it, in any period.
            if (centre + info.y * 0.5f - kEdgeMargin <= start)
                continue;
            if (!(centre - info.y * 0.5f + margin < end))
                return;
            AddVisibleOptionTo(list, j, 0.0f, period, 0.0f);
            if (list.getCount() >= kMaxInstances)
                return;
        }
    }
}

void cDialSwitchBaseComponent::AddVisibleOptionTo(Qo::DynamicArray<sVisibleOption>& list, int optionIndex,
                                                  float, int period, float) {
    sVisibleOption option;
    option.m_OptionIndex = optionIndex;
    list.add(option);
    // Set up in place, on the list's own element, with the start of its period: period 2 of length
    // 300 passes 600.
    SetupVisibleOption(list[list.getCount() - 1], float(period) * m_TotalLength);
}

void cDialSwitchBaseComponent::AddVisibleOption(int optionIndex, float extraOffset, int period,
                                                float position) {
    AddVisibleOptionTo(m_VisibleOptions, optionIndex, 0.0f, period, 0.0f);
    UpdateVisibleOption(m_VisibleOptions[m_VisibleOptions.getCount() - 1],
                        float(period) * m_TotalLength + extraOffset, position);
}

// Places this dial relative to its option as another dial stands to its own, scaled by the option
// sizes. For an option at 150 of size 100, a reference option at 60 of size 40 and a reference
// position of 70, the result is 150 + 100 * 10 / 40 = 175, a quarter of an option past the centre
// in both. A reference size of 0 is refused because it is the divisor.
void cDialSwitchBaseComponent::UpdateDialPosToReference(int optionIndex, float referencePosition,
                                                        const Qo::Point2_float& referenceOption) {
    if (optionIndex < 0 || optionIndex >= GetOptionNum() || referenceOption.y == 0.0f)
        return;
    const Qo::Point2_float info = GetOptionInfo(optionIndex);
    m_Position = info.x - info.y * (referenceOption.x - referencePosition) / referenceOption.y;
}

// ---- the linear switch --------------------------------------------------------------------------

void cLinearSwitchBaseComponent::UpdateDialAnim(const Qo::Point2_float& touchValue) {
    const float c = m_Axis == Axis_Horizontal ? touchValue.x : touchValue.y;
    // Unlike the endless dial, a drag stops at the limits.
    m_Position = Clamp(m_TouchStartPosition - c * CurrentAreaLength(), m_MinPosition, m_MaxPosition);
    OnDialPositionChanged();
}

void cLinearSwitchBaseComponent::FinishTouchSwitch() {
    cDialSwitchBaseComponent::FinishTouchSwitch();
    // The nearest search also offers positions a period away, which a linear row does not have, so
    // the target is brought back within its limits.
    m_Scroller.m_Target = Clamp(m_Scroller.m_Target, m_MinTarget, m_MaxTarget);
}

void cLinearSwitchBaseComponent::StartButtonSwitch(float speed) {
    OnSwitchAnimStart();
    float target = m_Position;
    const int nearest = FindNearestTarget(target);
    m_TargetOption = nearest >= 0 ? m_VisibleOptions[nearest].m_OptionIndex : -1;
    m_Scroller.m_Pos = m_Position;
    // The nearest option becomes the target at once, within the limits, instead of the current
    // position.
    m_Scroller.m_Target = Clamp(target, m_MinTarget, m_MaxTarget);
    m_Scroller.m_Speed = speed;
    m_State = State_ButtonSwitch;
}

void cLinearSwitchBaseComponent::StepButtonSwitch(int optionIndex) {
    if (std::fabs(m_Scroller.m_Target - m_Scroller.m_Pos) > m_StepThreshold)
        return;
    // Steps past either end stay on the last allowed option instead of wrapping round: with a
    // highest index of 4, a request for 5 gives 4.
    int k = optionIndex > m_MinOptionIndex ? optionIndex : m_MinOptionIndex;
    k = k < m_MaxOptionIndex ? k : m_MaxOptionIndex;
    if (k < 0 || k >= GetOptionNum())
        return;
    m_TargetOption = k;
    m_Scroller.m_Target = Clamp(GetOptionInfo(k).x, m_MinTarget, m_MaxTarget);
    m_TargetFixed = true;
}

void cLinearSwitchBaseComponent::UpdateSwitchAnim(float dt) {
    m_Scroller.Update(dt);
    // An overshoot of up to 0.1 is left to the scroller; a larger one is put back on the limit and
    // loses its speed. With a maximum of 250, a position of 250.05 stays and 250.3 becomes 250.
    if (m_Scroller.m_Pos < m_MinPosition - 0.1f) {
        m_Scroller.m_Pos = m_MinPosition;
        m_Scroller.m_Speed = 0.0f;
    } else if (m_Scroller.m_Pos > m_MaxPosition + 0.1f) {
        m_Scroller.m_Pos = m_MaxPosition;
        m_Scroller.m_Speed = 0.0f;
    }
    m_Position = m_Scroller.m_Pos;
    OnDialPositionChanged();
    if (std::fabs(m_Scroller.m_Pos - m_Scroller.m_Target) < kArrival) {
        // Removes the remaining difference, so the finishing callbacks see the exact target
        // position.
        m_Position = m_Scroller.m_Target;
        if (m_LinkedSwitch != nullptr)
            m_LinkedSwitch->LinkedSwitchFinished();
        if (m_State == State_SizeChange)
            OnSizeChangeFinished(true);
        m_State = State_Idle;
        OnScrollFinished();
        m_TouchSwitch = false;
    } else if (!m_TargetFixed) {
        FinishTouchSwitch();
    }
}
