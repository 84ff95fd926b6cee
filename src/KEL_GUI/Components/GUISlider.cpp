/*
 * Runs two slider components as per-frame state machines that turn drags, held pad buttons and
 * wheel steps into a value clamped to 0..1. Button handlers only record a held press, which Update
 * turns into steps, while a wheel step changes the value at once. cGUISlider passes through a
 * delay, an intro clip, ready, dragging and an outro; cMenuSetSliderComponent is ready as soon as
 * it is activated. Both share the pad slide record and the mapping from area position to value.
 * Nodes have to be bound before the touch area is initialised, because the area takes its movie
 * and node from the bound "SlideArea".
 */
#include "KEL_GUI/Components/GUISlider.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/TransformableKinds.h"

using namespace KELWidgets;

QO_RTI_DEFINE(cGUISlider, "cGUISlider");
QO_RTI_DEFINE(cMenuSetSliderComponent, "cMenuSetSliderComponent");

namespace {

// Set by Deactivate and kept until Update sees the outro end, or until Deactivated cuts it short.
constexpr uint32_t kBusy = GUI::ComponentFlag_Deactivating;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// Cuts the margin off both ends and stretches the rest to 0..1, so the end values can be reached
// before the very edge. With p 0.25, margin 0.1 and not reversed, q is 0.75 and the result 0.65 /
// 0.8 = 0.8125. The margin has to stay below 0.5 to leave something to divide by.
float SliderValueFromPosition(float p, float margin, bool reversed) {
    const float q = reversed ? p : 1.0f - p;
    if (q < margin)
        return 0.0f;
    if (q > 1.0f - margin)
        return 1.0f;
    return (q - margin) / (1.0f - 2.0f * margin);
}

// The first button fixes the direction, and the other one is ignored until the slide ends. A first
// button that is not the increase button counts as decrease, so callers filter out foreign buttons
// beforehand.
void sSliderPadSlide::OnHeld(int button, int increase, int decrease) {
    if (m_Direction == Direction_None) {
        m_Direction = button == increase ? Direction_Increase : Direction_Decrease;
        m_HeldButton = button;
        m_Held = true;
    } else if (button == m_HeldButton) {
        m_Held = true;
    }
    (void)decrease;
}

// Uses up the held mark, so a slide lives on only if a new held event arrives between two calls.
// The first call without one returns false with delta 0; later idle calls return true, which makes
// the end visible exactly once per slide.
bool sSliderPadSlide::Step(float step, float& delta) {
    delta = 0;
    if (m_Direction == Direction_None)
        return true;
    if (!m_Held) {
        Clear();
        return false;
    }
    delta = m_Direction == Direction_Increase ? step : -step;
    m_Held = false;
    return true;
}

// ---- cGUISliderTouchArea

bool cGUISliderTouchArea::OnTouchEvent(GUI::sTouchEventData& event) {
    ConvertToRay(event);
    return cGUITouchArea::OnTouchEvent(event);
}

void cGUISliderTouchArea::OnTouchEnter(int touchId) {
    cGUITouchArea::OnTouchEnter(touchId);
    if (m_Slider != nullptr)
        m_Slider->OnTouchEnter(touchId);
}

void cGUISliderTouchArea::OnTouchLeave(int touchId) {
    cGUITouchArea::OnTouchLeave(touchId);
    if (m_Slider != nullptr)
        m_Slider->OnTouchLeave(touchId);
}

void cGUISliderTouchArea::OnGesture(GUI::sGestureData& gesture) {
    // Converted first, so that the base area and the slider both receive the gesture with the same
    // ray.
    ConvertToRay(gesture);
    cGUITouchArea::OnGesture(gesture);
    if (m_Slider != nullptr)
        m_Slider->OnGesture(gesture);
}

// ---- cGUISlider

cGUISlider::cGUISlider(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& nodeName, const sDescriptor& descriptor, int id, float delay)
    : tBasicNavComponent<cGUISliderTouchArea>(group, movie, nodeName, id), m_Descriptor(descriptor),
      m_Delay(delay) {
    Init();
}

cGUISlider::cGUISlider() {
    Init();
}

void cGUISlider::Init() {
    m_TouchNode.m_Slider = this;
}

void cGUISlider::SetupNodes() {
    Qo::SharedPointer<cGUIQOMovie> movie = m_NodeOwner.m_Movie;
    // A missing node invalidates its owner instead of leaving an earlier binding in place; later
    // code tests IsValid before using a node.
    auto bind = [&](cGUIQOMovieNodeOwner& owner, const char* path) {
        cGUIQOMovieNode* node =
            m_NodeOwner.IsValid() ? m_NodeOwner.FindNodeByName(Qo::PureString(path)) : nullptr;
        if (node == nullptr)
            owner.Invalidate();
        else
            owner.Set(movie, node);
        return node != nullptr;
    };
    bind(m_Anim, "Anim");
    // Without this node the value cannot be shown, and without "SlideArea" it cannot be dragged,
    // hence the warnings; the other nodes may be absent silently.
    if (!bind(m_ScrollAnim, "ScrollAnim"))
        KELGUILogWarning("slider %n: node ScrollAnim missing", Qo::PureString(m_NodeName));
    bind(m_Caption, "Caption");
    if (!bind(m_SlideArea, "SlideArea"))
        KELGUILogWarning("slider %n: node SlideArea missing", Qo::PureString(m_NodeName));
    bind(m_Data, "Data");
    if (m_NodeOwner.IsValid())
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
}

void cGUISlider::InitTouchArea() {
    Qo::SharedPointer<cGUIQOMovie> movie = m_SlideArea.m_Movie;
    m_TouchNode.Init(movie, m_SlideArea.m_Node, cGUITouchAreaBase::eFilters(m_Descriptor.m_GestureFilter),
                     cGUITouchAreaBase::Type_Absolute);
}

void cGUISlider::PostInitialize() {
    SetupNodes();
    InitTouchArea();
}

void cGUISlider::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    tBasicNavComponent<cGUISliderTouchArea>::SetMovie(movie);
    // The area was initialised with a movie and a node, so it is set up again once the base class
    // has switched movies.
    InitTouchArea();
}

const Qo::Fp::Transformable_MaxRectangle* cGUISlider::GetAutoNavRectangle() const {
    cGUIQORectangleAreaNode* area = m_SlideArea.IsValid() ? m_SlideArea.AsArea() : nullptr;
    return area ? area->m_Rectangle : nullptr;
}

void cGUISlider::SetValue(float value) {
    m_Value = Clamp01(value);
}

// Length over speed is the clip's duration, and the value picks a point in it: length 60 at speed
// 30 with value 0.25 gives time 0.5. A speed of 0 would divide by zero, so the pose is then left
// alone.
void cGUISlider::PoseScrollAnim() {
    cGameGUIQOAnim* anim = AnimOf(m_ScrollAnim);
    if (anim == nullptr || anim->m_Animation->speed == 0)
        return;
    anim->m_Iterator.setToAndApply(m_Value * (anim->m_Animation->length / anim->m_Animation->speed));
}

void cGUISlider::SetValue_(float value) {
    m_Value = Clamp01(value);
    // Posed before the event, so a handler already finds value and picture in step. The event is
    // raised even if clamping left the value unchanged, as when a button is held at 1.
    PoseScrollAnim();
    GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
}

void cGUISlider::SetValueFromArea() {
    SetValue_(SliderValueFromPosition(m_TouchNode.m_Value.x, m_Descriptor.m_Margin, m_Descriptor.m_Reversed));
}

void cGUISlider::PlayAnimClip(const char* name) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    KELWidgets::PlayClip(anim, ClipIndex(anim, name));
}

const Qo::PureUcs2& cGUISlider::GetTooltip() {
    // One buffer per thread serves all sliders: the returned reference shows the new text after
    // the next call on that thread, so a caller that needs it longer has to copy it.
    static thread_local Qo::PureUcs2 tooltip;
    tooltip = TooltipText(m_TooltipKey, m_Data);
    return tooltip;
}

Qo::PureString cGUISlider::GetDMDClip() const {
    return DMDClip(m_Data);
}

// Prepares the intro but does not start it; Update does that once the delay is over. The touch
// area stays off until the intro has finished.
void cGUISlider::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_State = State_Delay;
    if (cRenderableTextObject* caption = m_Caption.IsValid() ? m_Caption.AsText() : nullptr) {
        m_Caption.SetDefaultTextColor(false);
        if (m_CaptionKey.getLength() > 0)
            m_Caption.SetScaleText(Text(m_CaptionKey), -1.0f, 12.0f);
        caption->SetAlpha(IsFlagSet(ComponentFlag_NavEnabled) ? 1.0f : kDisabledAlpha);
    }
    m_DelayLeft = 0;
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    m_InClip = ClipIndex(anim, "in");
    m_Clip = m_InClip;
    if (m_InClip >= 0) {
        // A delay above kNoDelay, 0 included, hides the node and holds the clip paused at its
        // start. A lower one, such as -1, skips the intro by posing its end.
        if (m_Delay > kNoDelay) {
            anim->ActivateClip(m_InClip);
            anim->m_Playing = false;
            m_DelayLeft = m_Delay;
            m_NodeOwner.Hide();
        } else {
            PoseAtEnd(anim, m_InClip);
        }
    }
    m_Slide.Clear();
    m_WheelTimer = -1;
}

// Mirrors Activate: the "out" clip is loaded but paused, and Update starts it after the same
// delay. With the active flag already cleared, Update then heads for State_Finishing instead of
// State_Ready.
void cGUISlider::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    const int out = ClipIndex(anim, "out");
    if (out >= 0) {
        anim->m_Playing = false;
        anim->ActivateClip(out);
        m_Clip = out;
        m_DelayLeft = m_Delay;
        m_State = State_Delay;
    } else {
        // Nothing to delay without an "out" clip; Update only waits for whatever "Anim" is still
        // playing.
        m_State = State_Anim;
    }
    m_TouchNode.Deactivate();
    m_Flags |= kBusy;
}

// Ends at once from whichever state, without an outro, and drops the focus as well.
void cGUISlider::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | kBusy | ComponentFlag_Focused);
    m_State = State_Off;
    m_TouchNode.Deactivate();
    m_NodeOwner.Hide();
}

void cGUISlider::Disable() {
    // An inactive slider needs no change here, since Activate picks the caption's alpha from the
    // enabled flag.
    if (IsFlagSet(GUI::ComponentFlag_Active))
        if (cRenderableTextObject* caption = m_Caption.IsValid() ? m_Caption.AsText() : nullptr)
            caption->SetAlpha(kDisabledAlpha);
    m_Flags &= ~uint32_t(ComponentFlag_NavEnabled);
    m_TouchNode.Deactivate();
}

void cGUISlider::Enable() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        if (cRenderableTextObject* caption = m_Caption.IsValid() ? m_Caption.AsText() : nullptr)
            caption->SetAlpha(1.0f);
    m_Flags |= ComponentFlag_NavEnabled;
    // A slider still appearing activates its area when it is ready.
    if (IsFlagSet(GUI::ComponentFlag_Active) && m_State >= State_Ready && !m_TouchNode.m_Active)
        m_TouchNode.Activate();
}

void cGUISlider::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    // While the slider is still appearing only the flag is kept, because "select" would replace
    // the intro clip; Update plays it on reaching State_Ready.
    if (m_State == State_Ready) {
        PlayAnimClip("select");
        m_Caption.SetSelectionTextColor(false);
    }
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

void cGUISlider::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    m_Caption.SetDefaultTextColor(false);
    PlayAnimClip("default");
}

// Both slide buttons are reported as handled in every state, so they do not fall through to other
// handlers while the slider is appearing or being dragged.
bool cGUISlider::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.button != m_Descriptor.m_IncreaseButton && event.button != m_Descriptor.m_DecreaseButton)
        return false;
    if (m_State == State_Ready && event.flags == GUI::ButtonFlag_Held) {
        // A pad slide replaces a pending wheel slide, so that one finished event covers both.
        if (m_Slide.m_Direction == sSliderPadSlide::Direction_None)
            m_WheelTimer = -1;
        m_Slide.OnHeld(event.button, m_Descriptor.m_IncreaseButton, m_Descriptor.m_DecreaseButton);
    }
    return true;
}

void cGUISlider::OnGesture(GUI::sGestureData& gesture) {
    // The pad has priority: wheel steps are dropped while a button slide runs.
    if (m_State != State_Ready || m_Slide.m_Direction != sSliderPadSlide::Direction_None)
        return;
    if (gesture.kind != GUI::Gesture_WheelStep || (gesture.flags & GUI::GestureFlag_Consumed) != 0 ||
        m_TouchNode.m_TrackedTouch != GUI::TouchId_Pending)
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    // With the default step of 0.01 and a dy of 1 the value moves by 0.03. Restarting the timer on
    // each step joins a quick series of steps into one slide with one finished event.
    SetValue_(m_Value + m_Descriptor.m_Step * kWheelFactor * gesture.dy);
    m_WheelTimer = kWheelTime;
}

void cGUISlider::Update(float dt) {
    const bool active = IsFlagSet(GUI::ComponentFlag_Active);
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    switch (m_State) {
    case State_Delay:
        // The remaining delay has to be smaller than the frame: 0.05 at 0.02 per frame counts
        // 0.03, 0.01 and starts on the third call.
        if (dt > m_DelayLeft) {
            m_NodeOwner.Show();
            // A node shown again may have reset its player: a counted-down clip starts afresh.
            if (anim != nullptr && m_Clip >= 0) {
                if (m_Delay > kNoDelay)
                    KELWidgets::PlayClip(anim, m_Clip);
                anim->m_Playing = true;
                anim->m_Loop = false;
            }
            PoseScrollAnim();
            m_State = active ? State_Anim : State_Finishing;
        } else {
            m_DelayLeft -= dt;
        }
        break;
    case State_Anim:
        // Only here does an appearing slider begin to accept touches, and a focus gained during
        // the intro gets its look now. If Deactivate came in between, the slider goes on to finish
        // instead.
        if (Finished(anim)) {
            if (active) {
                m_State = State_Ready;
                if (IsFlagSet(ComponentFlag_NavEnabled))
                    m_TouchNode.Activate();
                if (IsFocused()) {
                    PlayAnimClip("select");
                    m_Caption.SetSelectionTextColor(false);
                }
            } else {
                m_State = State_Finishing;
            }
        }
        break;
    case State_Ready: {
        float delta = 0;
        // False means the button was let go since the last frame; true with a direction set means
        // one more step is due.
        if (!m_Slide.Step(m_Descriptor.m_Step, delta))
            GenerateEvent(GUI::ComponentEvent_SlideFinished);
        else if (m_Slide.m_Direction != sSliderPadSlide::Direction_None)
            SetValue_(m_Value + delta);
        // A drag takes over from pad and wheel. Both are cleared without a finished event of their
        // own, as the end of the drag raises it.
        if (m_TouchNode.IsProcessing()) {
            m_Slide.Clear();
            m_WheelTimer = -1;
            m_State = State_Dragging;
            SetValueFromArea();
        } else {
            // Repeated each idle frame, because SetValue changes the value without posing it.
            PoseScrollAnim();
        }
        if (m_WheelTimer >= 0) {
            const float frame = GUI::gGUI.m_FrameTime;
            m_WheelTimer -= frame;
            // Fires about a frame before the timer would run out: at 0.1 per frame, 0.3 drops to
            // 0.2 and then 0.1, which is below 0.11, so the event comes on the second frame.
            if (m_WheelTimer < frame + 0.01f) {
                m_WheelTimer = -1;
                GenerateEvent(GUI::ComponentEvent_SlideFinished);
            }
        }
        break;
    }
    case State_Dragging:
        if (m_TouchNode.IsProcessing()) {
            SetValueFromArea();
        } else {
            // The value of the last processing frame stands; the position is not read again after
            // release.
            GenerateEvent(GUI::ComponentEvent_SlideFinished);
            m_State = State_Ready;
        }
        break;
    case State_Finishing:
        if (Finished(anim)) {
            // The busy flag falls only after the outro, so code waiting on it sees the whole clip.
            m_Flags &= ~kBusy;
            m_State = State_Off;
        }
        break;
    default:
        break;
    }
}

// ---- cMenuSetSliderComponent

cMenuSetSliderComponent::cMenuSetSliderComponent(GUI::cGUIComponentGroup* group,
                                                 const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                 const Qo::PureString& nodeName, int id)
    : cMenuSetBasicComponent(group, movie, nodeName, id) {
    Init();
}

void cMenuSetSliderComponent::SetupNodes() {
    cMenuSetBasicComponent::SetupNodes();
    Bind(m_Caption, "Caption");
    Bind(m_SlideArea, "SlideArea");
    Bind(m_SlideBar, "SlideBar");
    Bind(m_Thumb, "Thumb");
    Bind(m_Selection, "Selection");
    Bind(m_Anim, "Anim");
}

void cMenuSetSliderComponent::InitTouchArea() {
    Qo::SharedPointer<cGUIQOMovie> movie = m_SlideArea.m_Movie;
    m_SlideTouch.Init(movie, m_SlideArea.m_Node, cGUITouchAreaBase::eFilters(m_GestureFilter),
                      cGUITouchAreaBase::Type_Absolute);
}

void cMenuSetSliderComponent::PostInitialize() {
    SetupNodes();
    InitTouchArea();
}

void cMenuSetSliderComponent::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cMenuSetBasicComponent::SetMovie(movie);
    InitTouchArea();
}

// Starts from the bar's world matrix, so the thumb takes over its orientation, and shifts it along
// the bar's own x axis.
void cMenuSetSliderComponent::UpdateThumbPosition() {
    // Noted before the checks below, so a missing bar or thumb does not make Update retry every
    // frame.
    m_DrawnValue = m_Value;
    cGUIQORectangleAreaNode* bar = m_SlideBar.IsValid() ? m_SlideBar.AsArea() : nullptr;
    if (bar == nullptr || bar->m_Rectangle == nullptr || !m_Thumb.IsValid())
        return;
    const float w = bar->GetWidth();
    Qo::Matrix_float world = bar->m_Rectangle->currentWorldMatrix();
    // The offset counts from the bar's centre: at width 200, value 0.25 gives 50 - 100 = -50, and
    // 0.5 gives 0.
    const Qo::Vector3_float along = world.getRow3(0) * (m_Value * w - w / 2.0f);
    world.m[12] += along.x;
    world.m[13] += along.y;
    world.m[14] += along.z;
    m_Thumb.SetWorldMatrix(world);
}

void cMenuSetSliderComponent::SetValue(float value) {
    m_Value = Clamp01(value);
}

void cMenuSetSliderComponent::SetValue_(float value) {
    m_Value = Clamp01(value);
    UpdateThumbPosition();
    GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
}

void cMenuSetSliderComponent::SetValueFromArea() {
    // Passing true makes the value grow with the position: with no margin, 0.25 along the area
    // gives 0.25.
    SetValue_(SliderValueFromPosition(m_SlideTouch.m_Value.x, m_Margin, true));
}

// There is no intro to wait for, so both touch areas go live immediately and the thumb is placed
// before the first Update.
void cMenuSetSliderComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_State = State_Ready;
    if (cRenderableTextObject* caption = m_Caption.IsValid() ? m_Caption.AsText() : nullptr) {
        m_Caption.SetDefaultTextColor(false);
        caption->SetAlpha(1.0f);
    }
    m_TouchNode.Activate();
    m_SlideTouch.Activate();
    UpdateThumbPosition();
    m_Slide.Clear();
}

void cMenuSetSliderComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
    m_SlideTouch.Deactivate();
    m_State = State_Inactive;
}

void cMenuSetSliderComponent::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_Focused);
    m_TouchNode.Deactivate();
    m_SlideTouch.Deactivate();
    m_State = State_Inactive;
}

void cMenuSetSliderComponent::Update(float dt) {
    // Updated ahead of the state checks, so that IsProcessing below reflects this frame.
    if (m_SlideTouch.m_Active)
        m_SlideTouch.Update(dt);
    if (m_State == State_Ready) {
        float delta = 0;
        if (!m_Slide.Step(m_Step, delta))
            GenerateEvent(GUI::ComponentEvent_SlideFinished);
        else if (m_Slide.m_Direction != sSliderPadSlide::Direction_None)
            SetValue_(m_Value + delta);
        if (m_SlideTouch.IsProcessing()) {
            m_State = State_Dragging;
            m_Slide.Clear();
            // SetValue_ also moves the thumb; the other branch catches values set from outside
            // through SetValue, which leaves m_DrawnValue behind.
            SetValueFromArea();
        } else if (m_Value != m_DrawnValue) {
            UpdateThumbPosition();
        }
    } else if (m_State == State_Dragging) {
        if (m_SlideTouch.IsProcessing()) {
            SetValueFromArea();
        } else {
            GenerateEvent(GUI::ComponentEvent_SlideFinished);
            m_State = State_Ready;
        }
    }
}

bool cMenuSetSliderComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    if (m_State != State_Ready || event.flags != GUI::ButtonFlag_Held)
        return false;
    // A running slide listens to its starting button alone, so it can go on even if the owner
    // changes the button assignment meanwhile. Unlike in cGUISlider, events that are not used are
    // left to others.
    if (m_Slide.m_Direction != sSliderPadSlide::Direction_None) {
        if (event.button != m_Slide.m_HeldButton)
            return false;
    } else if (event.button != m_IncreaseButton && event.button != m_DecreaseButton) {
        return false;
    }
    m_Slide.OnHeld(event.button, m_IncreaseButton, m_DecreaseButton);
    return true;
}

void cMenuSetSliderComponent::OnFocused() {
    // A repeated call must neither restart the clip nor raise the event again.
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    // Clips are addressed by index here: 0 on gaining focus, 1 on losing it.
    KELWidgets::PlayClip(AnimOf(m_Anim), 0);
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

void cMenuSetSliderComponent::OnFocusLost() {
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    KELWidgets::PlayClip(AnimOf(m_Anim), 1);
}

bool cMenuSetSliderComponent::OnTouchEvent(GUI::sTouchEventData& event) {
    return m_SlideTouch.m_Active && m_SlideTouch.OnTouchEvent(event);
}

void cMenuSetSliderComponent::OnGesture(GUI::sGestureData& gesture) {
    if (m_SlideTouch.m_Active)
        m_SlideTouch.OnGesture(gesture);
}
