/*
 * Moves a list position step by step, passing it between a touch drag and a motion model. During a
 * drag cAbstractSelector::Process takes the position from the scroller; on release it hands
 * position and speed to cAnimatedSelector, which glides until friction or an end of the list stops
 * it. Report splits the position into an item and a fraction, and their sum is where the next
 * drag, glide or impulse starts. The range has to be set before Process runs: with the initial 0,
 * an unwrapped motion ends on its first step.
 */
#include "GUI/Selectors.h"

#include <cmath>

namespace {
constexpr float kEpsilon = 1e-6f;
constexpr float kImpulseScale = 30.0f;

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}
} // namespace

// ---- cAnimatedSelector ----------------------------------------------------------------------

void cAnimatedSelector::Process(float dt) {
    if (m_Mode == Mode_ToTarget)
        MoveSelection(dt);
    else if (m_Mode == Mode_Glide)
        MoveSelection_Auto(dt);
    else
        return;
    // Rounds to the nearest item. On a ring of 5, position 5.5 rounds to 6, so it becomes item 1
    // at position 0.5; position 0.4 rounds to 0 and becomes item 5 at 5.4.
    m_Selection = int32_t(m_Position + 0.5f);
    if (m_Desc.m_Wrap) {
        // Position and target move together, so the motion goes on without a jump.
        if (m_Selection == 0) {
            m_Selection = m_Range;
            m_Position += float(m_Range);
            m_Target += m_Range;
        } else if (m_Selection > m_Range) {
            m_Selection = 1;
            m_Position -= float(m_Range);
            m_Target -= m_Range;
        }
        return;
    }
    // Without a ring, reaching either end cancels the motion in both modes and puts position,
    // target and selection on the end item.
    int32_t end = 0;
    if (m_Position < 1.0f)
        end = 1;
    else if (m_Position >= float(m_Range))
        end = m_Range;
    else
        return;
    m_Selection = m_Target = end;
    m_Position = float(end);
    m_Speed = 0.0f;
    m_Mode = Mode_Idle;
}

void cAnimatedSelector::MoveSelection(float dt) {
    const float toTarget = float(m_Target) - m_Position;
    const float distance = std::fabs(toTarget);
    auto arrive = [this] {
        m_Selection = m_Target;
        m_Speed = 0.0f;
        m_Position = float(m_Target);
        m_Mode = Mode_Idle;
    };
    if (distance <= kEpsilon) {
        arrive();
        return;
    }
    // At rest there is no heading yet, so the move starts toward the target; otherwise the current
    // heading counts, which may still lead away from it.
    const float dir = std::fabs(m_Speed) < kEpsilon ? Sign(toTarget) : Sign(m_Speed);
    const bool toward = dir == Sign(toTarget);
    const float speed = std::fabs(m_Speed);
    // At 10 items/s with braking 25 this is 100 / 50 = 2 items. With no braking set it is 0, so
    // the move keeps its speed up to the target.
    const float brakingDistance =
        m_Desc.m_Braking > 0.0f ? m_Speed * m_Speed / (2.0f * m_Desc.m_Braking) : 0.0f;
    if (toward && distance > brakingDistance) {
        // Below the cruise speed the move jumps straight to it; acceleration applies only from
        // there up to the maximum.
        if (speed < m_Desc.m_CruiseSpeed) {
            m_Speed = dir * m_Desc.m_CruiseSpeed;
        } else {
            m_Speed += dir * m_Desc.m_Acceleration * dt;
            m_Speed = std::fmin(std::fmax(m_Speed, -m_Desc.m_MaxSpeed), m_Desc.m_MaxSpeed);
        }
    } else if (speed > m_Desc.m_CruiseSpeed) {
        // The constant deceleration that stops within what is left. A frame step never takes the
        // speed past the cruise speed toward the target (or past 0 heading away): a discrete
        // step this close would otherwise reverse the motion and never arrive.
        const float left = toward ? distance : std::fabs(m_Position - float(m_Selection));
        const float least = toward ? m_Desc.m_CruiseSpeed : 0.0f;
        // At speed 10 with 2 items left and dt 0.02, the loss is 100 / 4 * 0.02 = 0.5, giving 9.5.
        const float slowed = left > kEpsilon ? speed - m_Speed * m_Speed / (2.0f * left) * dt : 0.0f;
        m_Speed = dir * std::fmax(slowed, least);
    } else if (!toward) {
        // Slow enough to turn round: the speed drops to 0, and the next step either starts toward
        // the target or, after the short snap below, finds itself there and arrives.
        m_Speed = 0.0f;
        if (distance < 0.2f)
            m_Position = float(m_Target);
    }
    const float step = m_Speed * dt;
    // A step that would reach or pass the target lands on it, so a long frame can't overshoot.
    if (std::fabs(step) >= distance)
        arrive();
    else
        m_Position += step;
}

void cAnimatedSelector::MoveSelection_Auto(float dt) {
    if (std::fabs(m_Speed) < kEpsilon) {
        m_Selection = m_Target = int32_t(m_Position + 0.5f);
        m_Mode = Mode_Idle;
        return;
    }
    if (std::fabs(m_Speed) > m_Desc.m_GlideStopSpeed) {
        // Exponential decay makes the loss of speed independent of the frame rate: two steps of
        // dt/2 slow the glide as much as one of dt.
        m_Speed *= std::exp(-m_Desc.m_GlideFriction * dt);
        m_Position += m_Speed * dt;
        m_Target = int32_t(std::floor(m_Position));
        return;
    }
    // The last, slow step. Target becomes a whole item but the position keeps its fraction, so a
    // glide may end between two items.
    const float before = m_Position;
    m_Position += m_Speed * dt;
    m_Selection = m_Target = int32_t(std::floor(m_Speed > 0.0f ? m_Position : before));
    m_Speed = 0.0f;
    m_Mode = Mode_Idle;
}

// Ends on a whole item in either case. With snapForward a moving list goes to the next item in its
// heading: from 3.4 to 4 when moving up, to 3 when moving down. Otherwise it takes the current
// m_Selection.
void cAnimatedSelector::Stop(bool snapForward) {
    if (snapForward && std::fabs(m_Speed) > kEpsilon)
        m_Selection = int32_t(m_Position) + (m_Speed > 0.0f ? 1 : 0);
    m_Speed = 0.0f;
    m_Target = m_Selection;
    m_Position = float(m_Selection);
    m_Mode = Mode_Idle;
}

void cAnimatedSelector::SetSelection(float position, float speed) {
    m_Mode = Mode_Glide;
    m_Position = position;
    m_Selection = m_Target = int32_t(position + 0.5f);
    m_Speed = speed;
}

// A move whose selection still fits goes on with a shortened target; only a selection beyond the
// new range ends the motion.
void cAnimatedSelector::SetRange(int range) {
    m_Range = range;
    if (m_Target > range)
        m_Target = range;
    if (m_Selection > range) {
        m_Selection = m_Target = range;
        m_Position = float(range);
        m_Speed = 0.0f;
        m_Mode = Mode_Idle;
    }
}

// ---- cAbstractSelector ----------------------------------------------------------------------

void cAbstractSelector::Init(const sDescriptor& d) {
    m_Selector.Init(d.m_Selector);
    m_Scroller.Init(d.m_Scroller);
    m_Vertical = d.m_Vertical;
    m_Selection = 1;
    m_AnimPosition = 0.0f;
    m_Changed = false;
}

void cAbstractSelector::SetupTouchScroller(int items) {
    if (m_Vertical)
        m_Scroller.SetupItemSize(items, 1);
    else
        m_Scroller.SetupItemSize(1, items);
}

void cAbstractSelector::SetRange(int range) {
    m_Selector.SetRange(range);
    if (m_Vertical)
        m_Scroller.SetRange(1, range);
    else
        m_Scroller.SetRange(range, 1);
    if (m_Selection > range)
        m_Selection = range;
}

// Truncates where cAnimatedSelector rounds: position 3.7 is item 3 with fraction 0.7 here, but
// item 4 there. m_Changed compares with the previous report only.
void cAbstractSelector::Report(float position) {
    const int32_t before = m_Selection;
    m_Selection = int32_t(position);
    m_AnimPosition = position - float(m_Selection);
    m_Changed = m_Selection != before;
}

void cAbstractSelector::Process(float dt) {
    m_Scroller.Process(dt);
    const bool dragging = m_Scroller.m_DragState != 0;
    if (dragging && m_Mode != Mode_Dragging) {
        m_Mode = Mode_Dragging;
        // The drag continues from where the list stands.
        const float here = float(m_Selection) + m_AnimPosition;
        if (m_Vertical)
            m_Scroller.SetScrollPosition(1.0f, here);
        else
            m_Scroller.SetScrollPosition(here, 1.0f);
    }
    switch (m_Mode) {
    case Mode_IdleLike:
    case Mode_Animating:
        m_Selector.Process(dt);
        Report(m_Selector.m_Position);
        if (m_Selector.m_Mode == cAnimatedSelector::Mode_Idle)
            m_Mode = Mode_Idle;
        break;
    case Mode_Dragging:
        Report(m_Vertical ? m_Scroller.m_ScrollY : m_Scroller.m_ScrollX);
        if (m_Scroller.m_DragState == 0) {
            // The speed is read before the last deltas are cleared. A release without speed still
            // enters the glide, which goes idle on the next Process.
            const float speed = m_Vertical ? m_Scroller.GetYScrollSpeed() : m_Scroller.GetXScrollSpeed();
            m_Selector.SetSelection(float(m_Selection) + m_AnimPosition, speed);
            m_Scroller.m_LastDeltaX = m_Scroller.m_LastDeltaY = 0.0f;
            m_Mode = Mode_Animating;
        }
        break;
    default:
        // Clears the change left by the last moving step; IsProcessing stays true until this has
        // run.
        m_Changed = false;
        break;
    }
}

// Without snap, the item and fraction last reported stay as they are, even though the inner
// selector settles on a whole item.
void cAbstractSelector::Stop(bool snap) {
    if (m_Mode == Mode_Idle)
        return;
    if (m_Mode == Mode_Dragging) {
        m_Scroller.Reset();
        if (snap)
            Report(m_Vertical ? m_Scroller.m_ScrollY : m_Scroller.m_ScrollX);
    } else {
        m_Selector.Stop(snap);
        if (snap)
            Report(m_Selector.m_Position);
    }
    m_Mode = Mode_Idle;
}

void cAbstractSelector::ForceStop() {
    Stop(false);
    m_Changed = false;
}

void cAbstractSelector::Lock() {
    Stop(true);
    m_Selector.Lock();
    m_Scroller.Lock();
}

void cAbstractSelector::Unlock() {
    m_Selector.Unlock();
    m_Scroller.Unlock();
}

// Adds to the speed already there, so repeated impulses build up. The descriptor's maximum speed
// limits only moves to a target, not this glide.
void cAbstractSelector::Impulse(float speedChange) {
    m_Mode = Mode_Animating;
    m_Selector.SetSelection(float(m_Selection) + m_AnimPosition, m_Selector.m_Speed + speedChange);
}

void cAbstractSelector::OnGesture(GUI::sGestureData& gesture) {
    m_Scroller.OnGesture(gesture);
    // Kind 8 is a wheel-like scroll some hosts send; a captured one pushes the list.
    constexpr int32_t kScrollGesture = 8;
    if ((gesture.flags & GUI::GestureFlag_Consumed) != 0 || gesture.kind != kScrollGesture ||
        gesture.id != m_Scroller.m_TouchArea.m_TrackedTouch)
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    // During a drag the gesture is consumed but pushes nothing, as the scroller then owns the
    // position. A positive dy moves toward lower items.
    if (m_Mode != Mode_Dragging)
        Impulse(-kImpulseScale * m_Selector.m_Desc.m_ButtonImpulse * gesture.dy);
}

void cAbstractSelector::ScrollToNext() {
    if (m_Mode == Mode_Dragging || !m_TouchOver)
        return;
    Impulse(kImpulseScale * m_Selector.m_Desc.m_ButtonImpulse);
}

void cAbstractSelector::ScrollToPrev() {
    if (m_Mode == Mode_Dragging || !m_TouchOver)
        return;
    Impulse(-kImpulseScale * m_Selector.m_Desc.m_ButtonImpulse);
}
