/*
 * Turns touches, taps and confirm presses into click and focus events for buttons in a GUI movie,
 * and shows their state through clips, textures and colours. SetupNodes binds the optional child
 * nodes by path, Activate shows the button and arms its touch node, Deactivate starts the leaving
 * phase, and Deactivated hides and resets it. The animated buttons run a state machine that Update
 * advances, so clips and delays end only while Update is called. Focus comes through a navigation
 * layout when there is one, else straight from the touch handlers. The last class does similar
 * work on plain scene spaces instead of movie nodes.
 */
#include "KEL_GUI/GUIButtons.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUISFX.h"
#include "Qo/Animation.h"
#include "Qo/Color.h"
#include "Qo/Config.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/Random.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"

#include <cstdio>
#include <cstring>

tAbstractClassRTI cGUIButtonComponent::s_ClassRTI(Qo::PureString("cGUIButtonComponent"));
tAbstractClassRTI cMenuSetBasicComponent::s_ClassRTI(Qo::PureString("cMenuSetBasicComponent"));
QO_RTI_DEFINE(cButtonSetButton, "cButtonSetButton");
tAbstractClassRTI cGUIQOPlaneButton::s_ClassRTI(Qo::PureString("cGUIQOPlaneButton"));
QO_RTI_DEFINE(cPressableGUIButton, "cPressableGUIButton");
QO_RTI_DEFINE(cGUIMultiScreenButton, "cGUIMultiScreenButton");
QO_RTI_DEFINE(cNQRTableIconButton, "cNQRTableIconButton");
QO_RTI_DEFINE(cMETROButtonComponent, "cMETROButtonComponent");
QO_RTI_DEFINE(cMETROBackButton, "cMETROBackButton");
QO_RTI_DEFINE(cSimpleGUIButtonComponent, "cSimpleGUIButtonComponent");

namespace {
// The abstract records name their parents too, so that a class test through them holds.
const bool kAbstractParents = [] {
    // These lines need the records defined at the top: statics of one source file are built in
    // order of definition, so both m_Parents lists exist by now. Of the cBasicNavComponent record
    // only the address is taken, so it doesn't matter whether it has been built yet.
    cGUIButtonComponent::s_ClassRTI.m_Parents.add(&cBasicNavComponent::s_ClassRTI);
    cMenuSetBasicComponent::s_ClassRTI.m_Parents.add(&cGUIButtonComponent::s_ClassRTI);
    return true;
}();
} // namespace

namespace {

// One bit has two uses: it marks a component that is still deactivating, and also a button whose
// clip, delay or press sound is running. Code that tests the bit can't tell the two cases apart.
constexpr uint32_t kBusy = GUI::ComponentFlag_Deactivating;
constexpr uint32_t kEnabled = ComponentFlag_NavEnabled;
// The press sound of the GUI sounds ("gomb_megnyomas").
constexpr int kPressSound = KELGUI::SFX_ButtonPress;

using KELWidgets::ClipIndex;

// The end of a scroll counts as a click too, so a finger that slid a little before lifting still
// presses the button, provided the touch is the one the button tracks.
bool IsClick(const GUI::sGestureData& gesture) {
    return gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd;
}

} // namespace

// ---- cGUIButtonComponent

cGUIButtonComponent::cGUIButtonComponent(GUI::cGUIComponentGroup* group,
                                         const Qo::SharedPointer<cGUIQOMovie>& movie,
                                         const Qo::PureString& nodeName, int id)
    : cBasicNavComponent(group, movie, nodeName, id), m_Layout(this) {
    // The layout reads its parameters through a pointer into this same object. A memberwise copy
    // would go on pointing at the source's m_LayoutParams, so a constructor has to set the pointer
    // itself.
    m_Layout.m_Params = &m_LayoutParams;
}

cGUIButtonComponent::cGUIButtonComponent() : m_Layout(this) {
    m_Layout.m_Params = &m_LayoutParams;
}

bool cGUIButtonComponent::Bind(cGUIQOMovieNodeOwner& owner, const char* path) {
    return KELWidgets::BindBelow(m_NodeOwner, owner, path);
}

void cGUIButtonComponent::SetupNodes() {
    Bind(m_Area, "Area");
}

// Takes only a plain confirm: any bit set in event.flags refuses the event. The result tells the
// caller whether the button used it.
bool cGUIButtonComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.button != GUI::Button_Confirm || event.flags != 0)
        return false;
    GenerateEvent(ButtonEvent_Click);
    return true;
}

// A gesture belongs to this button when no one has consumed it yet and it comes from the touch
// that its touch node follows. OnGesture sets the consumed flag before it raises the click, so a
// second component that makes this test refuses the same gesture.
bool cGUIButtonComponent::IsTrackedGesture(const GUI::sGestureData& gesture) const {
    return (gesture.flags & GUI::GestureFlag_Consumed) == 0 && gesture.id == m_TouchNode.m_TrackedTouch;
}

void cGUIButtonComponent::OnGesture(GUI::sGestureData& gesture) {
    if (!IsClick(gesture) || !IsTrackedGesture(gesture))
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    GenerateEvent(ButtonEvent_Click);
}

// The hit test runs against the "Area" node alone, not the visible picture. A button whose movie
// lacks that node can't be touched.
bool cGUIButtonComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    if (!m_Area.IsValid())
        return false;
    return m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

// Null when there is no "Area" node or when it isn't a rectangle area. GetWidth and GetHeight turn
// that into 0, so a layout sees such a button as having no size.
const Qo::Fp::Transformable_MaxRectangle* cGUIButtonComponent::GetAutoNavRectangle() const {
    cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area ? area->m_Rectangle : nullptr;
}

float cGUIButtonComponent::GetWidth() const {
    const Qo::Fp::Transformable_MaxRectangle* r = GetAutoNavRectangle();
    return r ? r->width() : 0.0f;
}

float cGUIButtonComponent::GetHeight() const {
    const Qo::Fp::Transformable_MaxRectangle* r = GetAutoNavRectangle();
    return r ? r->height() : 0.0f;
}

// Works only if the button's own node is a model node; for other kinds the call does nothing. The
// parent space and the offset go in first, because the world matrix is validated from them at the
// end.
void cGUIButtonComponent::SetLayoutPosition(Qo::Fp::Space* parent, const Qo::Matrix_float& matrix) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_NodeOwner.m_Node);
    if (model == nullptr)
        return;
    model->m_PosSpace = parent;
    model->SetOffsetMatrix(matrix);
    model->ValidateWorldMatrix();
}

// ---- cButtonSetButton

cButtonSetButton::cButtonSetButton(GUI::cGUIComponentGroup* group,
                                   const Qo::SharedPointer<cGUIQOMovie>& movie,
                                   const Qo::PureString& nodeName, int id, float delay)
    : cGUIButtonComponent(group, movie, nodeName, id), m_Delay(delay) {
    Init();
}

cButtonSetButton::cButtonSetButton() {
    Init();
}

void cButtonSetButton::Init() {
    m_Flags |= ButtonFlag_PressSound;
}

void cButtonSetButton::SetupNodes() {
    cGUIButtonComponent::SetupNodes();
    Bind(m_Anim, "Anim");
    Bind(m_Icon, "Icon");
    Bind(m_Selection, "Selection");
    Bind(m_Tooltip, "Tooltip");
    Bind(m_TooltipAnim, "Tooltip.Anim");
    Bind(m_Data, "Data");
    Bind(m_Caption, "Caption");
    // Hidden until activated, even when its parent shows.
    if (m_NodeOwner.IsValid()) {
        // The keep-own-visibility flag stops a parent that becomes visible from revealing the
        // button, which leaves Activate and Deactivated in charge of showing it.
        m_NodeOwner.Hide();
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    }
}

cGameGUIQOAnim* cButtonSetButton::Anim() const {
    return m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
}

// A negative clip index means the movie has no such clip and is ignored, so callers pass their
// stored indices untested. Looping is switched off because Update takes a cleared m_Playing as the
// end of a transition; a looping clip would keep the button busy.
void cButtonSetButton::PlayClip(int clip, bool reversed) {
    cGameGUIQOAnim* anim = Anim();
    if (anim == nullptr || clip < 0)
        return;
    if (reversed)
        anim->ActivateClipReverted(clip);
    else
        anim->ActivateClip(clip);
    anim->m_Playing = true;
    anim->m_Loop = false;
}

void cButtonSetButton::PlayPressSound() {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(kPressSound));
}

bool cButtonSetButton::PressSoundPlaying() const {
    const cGUISFXInterface& sfx = GetGUISFX();
    return sfx.IsSFXPlaying(sfx.GetSound(kPressSound));
}

void cButtonSetButton::ShowParticles(bool shown) {
    if (m_Particles == nullptr)
        return;
    // The emitter restarts when it is hidden and when it goes from hidden to shown. A request to
    // show particles that are already visible skips the reset, so the running effect doesn't jump.
    if (!shown || !m_Particles->visible)
        if (auto* emitter = dynamic_cast<Qo::Fp::ParticleEmitter*>(m_Particles))
            emitter->reset();
    GUISetSpaceVisibility(m_Particles, shown);
}

void cButtonSetButton::SetText(const Qo::PureUcs2& text) {
    if (m_Caption.IsValid())
        m_Caption.SetScaleText(text, -1.0f, 12.0f);
}

// There are three outcomes: without a data node or a GUI host the base class answers, a data node
// without a "Tooltip" entry gives the empty text, and otherwise the entry's value is the key for
// the host's text lookup.
const Qo::PureUcs2& cButtonSetButton::GetTooltip() {
    const Qo::Config* data = m_Data.IsValid() ? m_Data.AsData() : nullptr;
    if (data == nullptr || GUI::gGUI.m_Host == nullptr)
        return cGUIButtonComponent::GetTooltip();
    const Qo::ConfigValue* key = data->findConfigValue("Tooltip");
    if (key == nullptr)
        return GUI::gGUI.m_Host->GetEmptyText();
    return GUI::gGUI.m_Host->GetText(key->getString());
}

// Moves the button to a new look by starting the matching clip and then storing the state. Asking
// for the current state does nothing, so a clip isn't restarted. The busy bit is set at once,
// ahead of the next Update, which then decides whether it stays.
void cButtonSetButton::SetFocusState(int target) {
    if (target == m_State)
        return;
    m_Flags |= kBusy;
    if (target == State_Held || target == State_Pressed) {
        // Only a selected button shows the hit: the first press selects it.
        if (m_State != State_Selected) {
            // The nested call has State_Selected as its target, so it can't recurse further. From
            // State_Idle, a request for State_Held therefore ends in State_Selected with the
            // select clip playing, and the hit clip needs a second request.
            SetFocusState(State_Selected);
            return;
        }
        PlayClip(m_HitClip);
        ChangeState(target);
        return;
    }
    if (target == State_Selected) {
        // Coming back from a hit, the hit clip runs backwards so that the button eases out of its
        // pressed pose. From other states the select clip plays instead.
        if (m_State == State_Held || m_State == State_Pressed)
            PlayClip(m_HitClip, true);
        else
            PlayClip(m_SelectClip);
        if (m_Selection.IsValid())
            m_Selection.Show();
        if (m_Particles != nullptr && !m_Particles->visible)
            ShowParticles(true);
        ChangeState(State_Selected);
        return;
    }
    if (target == State_Idle) {
        PlayClip(m_DefaultClip);
        if (m_Selection.IsValid())
            m_Selection.Hide();
        ShowParticles(false);
        ChangeState(State_Idle);
        return;
    }
    ChangeState(target);
}

// A second call while active returns early, so the delay and the running clips are not restarted.
// The clip indices are looked up again on every activation, and a missing clip leaves a negative
// index that PlayClip skips.
void cButtonSetButton::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    // The countdown must be filled before OnActivate at the end, which compares it with
    // kInClipDelayLimit to choose the entry path.
    m_DelayLeft = m_Delay;
    m_NodeOwner.Show();
    if (m_Selection.IsValid())
        m_Selection.Hide();
    cGameGUIQOAnim* anim = Anim();
    m_HitClip = ClipIndex(anim, "hit");
    m_DefaultClip = ClipIndex(anim, "default");
    m_SelectClip = ClipIndex(anim, "select");
    // The resting look: the end of "default", else of "hit".
    const int rest = m_DefaultClip >= 0 ? m_DefaultClip : m_HitClip;
    if (anim != nullptr && rest >= 0) {
        anim->ActivateClip(rest);
        anim->m_Playing = false;
        // Playback is off, so the pose has to be applied by hand: the iterator jumps to the end of
        // the clip and the button appears at rest without animating into it.
        anim->m_Iterator.setToAndApply(anim->m_ClipEnd);
    }
    // Cleared before the search so that a pointer from an earlier activation can't survive when
    // the button's node is not a model.
    m_Particles = nullptr;
    if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_NodeOwner.m_Node)) {
        m_Particles = model->FindSpaceByName(Qo::PureString("gui_particle_menu_select"));
        ShowParticles(false);
    }
    m_TouchNode.Activate();
    m_TooltipState = Tooltip_Hidden;
    m_Flags |= GUI::ComponentFlag_Active | kEnabled;
    OnActivate();
}

// Chooses how the button enters. With an "in" clip and a short enough delay, the clip is loaded
// but held still, and State_Delay starts it when the time is up. Otherwise State_InOut is entered
// directly, and Update leaves it as soon as no clip is playing.
void cButtonSetButton::OnActivate() {
    cGameGUIQOAnim* anim = Anim();
    const int in = ClipIndex(anim, "in");
    if (m_UseInOutAnims && in >= 0 && m_DelayLeft < kInClipDelayLimit) {
        anim->ActivateClip(in);
        anim->m_Playing = false;
        ChangeState(State_Delay);
    } else {
        ChangeState(State_InOut);
    }
}

// Starts the leaving phase; the node stays visible until Deactivated. Focus is dropped before
// OnDeactivate because OnFocusLost may change the state, and the state set by OnDeactivate has to
// be the last one.
void cButtonSetButton::Deactivate() {
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    OnFocusLost();
    FinishTooltip();
    m_TouchNode.Deactivate();
    m_Flags |= kBusy;
    if (cGameGUIQOAnim* anim = Anim())
        anim->m_Playing = false;
    OnDeactivate();
}

void cButtonSetButton::OnDeactivate() {
    cGameGUIQOAnim* anim = Anim();
    const int out = ClipIndex(anim, "out");
    // A countdown of exactly -1 suppresses the "out" clip. A delay that simply ran out doesn't
    // normally land there: 0.01 left minus a step of 0.016 gives about -0.006, so the clip still
    // plays.
    if (m_UseInOutAnims && out >= 0 && m_DelayLeft != -1.0f) {
        PlayClip(out);
        m_DelayLeft = m_Delay;
        ChangeState(State_Delay);
    } else {
        ChangeState(State_InOut);
    }
}

// Puts the button back to a neutral state for its next activation: a click still waiting for its
// sound is dropped, and a disabled button becomes enabled again. Node changes are made only while
// the movie is shown.
void cButtonSetButton::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | kBusy | ComponentFlag_Focused | ButtonFlag_ClickPending);
    m_Flags |= kEnabled;
    m_TouchNode.InvalidateTouch();
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown) {
        if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
            icon->SetDefaultTexture(true);
        m_NodeOwner.Hide();
        if (cGameGUIQOAnim* anim = Anim())
            anim->m_Iterator.setToAndApply(0.0f);
    }
}

void cButtonSetButton::Enable() {
    if (IsFlagSet(kEnabled))
        return;
    if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        icon->SetDefaultTexture(false);
    m_Flags |= kEnabled;
}

// Advances the state machine once per frame. The busy bit first follows the animation, then the
// state may overrule it. State_Selected falls to the default case, so a selected button refuses
// confirm presses until its clip has ended.
void cButtonSetButton::Update(float dt) {
    cGameGUIQOAnim* anim = Anim();
    // Sampled before the switch on purpose. When State_Delay starts the animation in this call,
    // State_InOut first looks at it in the next one.
    const bool playing = anim != nullptr && anim->m_Playing;
    if (playing)
        m_Flags |= kBusy;
    else
        m_Flags &= ~kBusy;

    switch (m_State) {
    case State_Idle:
    case State_Held:
    case State_Pressed:
        // These states accept input even while their clip still runs, so a quick confirm press
        // isn't lost to the hit or default clip.
        m_Flags &= ~kBusy;
        break;
    case State_Delay:
        m_Flags |= kBusy;
        m_DelayLeft -= dt;
        // The time must fall below zero, so a delay of 0 ends at the first Update with a positive
        // dt and lasts through one with dt equal to 0.
        if (m_DelayLeft < 0) {
            if (anim != nullptr)
                anim->m_Playing = true;
            ChangeState(State_InOut);
        }
        break;
    case State_InOut:
        m_Flags |= kBusy;
        // Focus that arrived during the entry only set a flag, and this is where it takes effect.
        // The busy bit stays set for this call, and the next Update clears it if the button went
        // to State_Idle or State_Held.
        if (!playing) {
            if (IsFocused())
                SetFocusState(IsTouchTracked() ? State_Held : State_Selected);
            else
                ChangeState(State_Idle);
        }
        break;
    case State_WaitSound:
        m_Flags |= kBusy;
        if (!IsFlagSet(ButtonFlag_ClickPending) || !PressSoundPlaying()) {
            // The flag goes with the click it announced, so no later focus loss repeats it.
            const bool pending = IsFlagSet(ButtonFlag_ClickPending);
            m_Flags &= ~uint32_t(ButtonFlag_ClickPending);
            if (pending)
                GenerateEvent(ButtonEvent_Click);
            ChangeState(State_Idle);
        }
        break;
    default:
        break;
    }
    if (m_Tooltip.IsValid())
        UpdateTooltip(dt);
}

// Refuses input while inactive or busy, which also prevents a second press while the first one's
// sound is still awaited. The event counts as handled even when the click itself is put off until
// that sound ends.
bool cButtonSetButton::OnButtonEvent(GUI::sButtonEventData& event) {
    if (!IsFlagSet(GUI::ComponentFlag_Active) || IsFlagSet(kBusy))
        return false;
    if (event.button != GUI::Button_Confirm || event.flags != 0)
        return false;
    if (IsFlagSet(ButtonFlag_PressSound)) {
        PlayPressSound();
        SetFocusState(State_Pressed);
        if (WaitForPressSound) {
            // The press look comes first because SetFocusState stores its own state;
            // State_WaitSound then replaces it. From there Update raises the click once the sound
            // has stopped.
            ChangeState(State_WaitSound);
            m_Flags |= ButtonFlag_ClickPending;
            return true;
        }
    } else {
        SetFocusState(State_Pressed);
    }
    GenerateEvent(ButtonEvent_Click);
    return true;
}

void cButtonSetButton::OnGesture(GUI::sGestureData& gesture) {
    if (!IsClick(gesture) || !IsTrackedGesture(gesture))
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    if (m_NavNode.m_Layout == nullptr)
        OnFocusLost();
    // With a tooltip showing, the tap ends here: it has been consumed but raises neither sound nor
    // click, so a long touch that read the tooltip doesn't press the button.
    if (m_TooltipState >= Tooltip_Showing)
        return;
    if (IsFlagSet(ButtonFlag_PressSound)) {
        PlayPressSound();
        if (WaitForPressSound) {
            m_Flags |= ButtonFlag_ClickPending;
            return;
        }
    }
    GenerateEvent(ButtonEvent_Click);
}

void cButtonSetButton::OnFocused() {
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    // During the entry or exit phase only the flag changes, because a new clip here would cut off
    // the one that is running. Update picks the proper state when State_InOut ends.
    if (m_State != State_Delay && m_State != State_InOut)
        SetFocusState(IsTouchTracked() && m_HitClip >= 0 ? State_Held : State_Selected);
    GenerateEvent(ButtonEvent_Focused);
}

// Does nothing unless the button has focus, so repeated calls raise one event. The flag is cleared
// before the event, and a listener that asks already finds the button unfocused.
void cButtonSetButton::OnFocusLost() {
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (m_State != State_Delay && m_State != State_InOut)
        SetFocusState(State_Idle);
    GenerateEvent(ButtonEvent_FocusLost);
    // Has to follow the change to State_Idle, which would otherwise overwrite the wait. The button
    // already looks idle while the delayed click waits for the sound.
    if (WaitForPressSound && IsFlagSet(ButtonFlag_ClickPending) && PressSoundPlaying())
        ChangeState(State_WaitSound);
}

// With a layout, the focus request goes through it so that the previous button can lose focus. If
// the layout isn't showing focus, OnFocused is called here as well; should the button already be
// focused, that call returns at once.
void cButtonSetButton::OnTouchEnter(int) {
    if (GUI::cGUINavigationLayout* layout = m_NavNode.m_Layout) {
        layout->SetFocused(&m_NavNode);
        if (!layout->IsFocusShown())
            OnFocused();
    } else {
        OnFocused();
    }
    if (m_Tooltip.IsValid())
        StartTooltip();
}

void cButtonSetButton::OnTouchLeave(int touchId) {
    // The pending touch id doesn't take focus away, though the tooltip still closes below.
    if (touchId != GUI::TouchId_Pending) {
        GUI::cGUINavigationLayout* layout = m_NavNode.m_Layout;
        // Depends on the order of the state enum: values below State_Held are resting looks and
        // may lose focus. A held or pressed button only goes back to State_Selected and keeps its
        // focus.
        if (m_State < State_Held) {
            if (layout == nullptr || !layout->IsFocusShown())
                OnFocusLost();
        } else if (m_State == State_Held || m_State == State_Pressed) {
            SetFocusState(State_Selected);
        }
    }
    if (m_Tooltip.IsValid())
        FinishTooltip();
}

void cButtonSetButton::StartTooltip() {
    KELWidgets::TooltipMachine::Start(m_TooltipState, m_TooltipTimer, KELWidgets::AnimOf(m_TooltipAnim));
}

void cButtonSetButton::UpdateTooltip(float dt) {
    KELWidgets::TooltipMachine::Update(m_TooltipState, m_TooltipTimer, dt, m_Tooltip, m_TooltipAnim);
}

void cButtonSetButton::FinishTooltip() {
    KELWidgets::TooltipMachine::Finish(m_TooltipState, KELWidgets::AnimOf(m_TooltipAnim));
}

// ---- cPressableGUIButton

void cPressableGUIButton::OnGesture(GUI::sGestureData& gesture) {
    // Clicks when the finger goes down instead of on the tap, and m_Pressed keeps further start
    // gestures from clicking again. The base handler isn't called, so the tap that follows adds no
    // click of its own.
    if (!m_Pressed && gesture.kind == GUI::Gesture_Start && gesture.id == m_TouchNode.m_TrackedTouch) {
        m_RepeatLeft = kFirstRepeat;
        m_RepeatInterval = kFirstRepeat;
        m_PressTouch = gesture.id;
        m_Pressed = true;
        GenerateEvent(ButtonEvent_Click);
    }
}

// Repeats the click while the finger stays down. The countdown pauses, without being reset, while
// the button is inactive, entering or leaving.
void cPressableGUIButton::Update(float dt) {
    cButtonSetButton::Update(dt);
    if (!m_Pressed || !IsFlagSet(GUI::ComponentFlag_Active) || m_State == State_Delay ||
        m_State == State_InOut)
        return;
    m_RepeatLeft -= dt;
    if (m_RepeatLeft <= 0) {
        GenerateEvent(ButtonEvent_Click);
        // The old interval is used before it is scaled, so the first two waits both last
        // kFirstRepeat, the third kFirstRepeat * kRepeatFactor, and so on until kFastestRepeat
        // holds as the lower limit. Time past zero is dropped, and one Update raises at most one
        // repeat, so a long frame causes no burst.
        m_RepeatLeft = m_RepeatInterval;
        m_RepeatInterval = m_RepeatInterval * kRepeatFactor > kFastestRepeat
                               ? m_RepeatInterval * kRepeatFactor
                               : kFastestRepeat;
    }
}

void cPressableGUIButton::OnTouchLeave(int touchId) {
    // Another finger that leaves the button doesn't stop the repeat; only the touch that began the
    // press does.
    if (touchId == m_PressTouch)
        m_Pressed = false;
    cButtonSetButton::OnTouchLeave(touchId);
}

void cPressableGUIButton::Deactivated() {
    m_TouchNode.InvalidateTouch();
    m_Pressed = false;
    m_PressTouch = GUI::TouchId_None;
    cButtonSetButton::Deactivated();
}

// ---- cGUIMultiScreenButton

void cGUIMultiScreenButton::SetScreenNavNode(cScreenNavNode* node) {
    ClearScreenNavNode();
    m_ScreenNode = node;
    if (node != nullptr)
        node->m_Button = this;
    OnFocusLost();
}

void cGUIMultiScreenButton::ClearScreenNavNode() {
    // The node may have been given to another button since: if B took over A's node, the node
    // points to B, and clearing A must leave that link alone.
    if (m_ScreenNode != nullptr && m_ScreenNode->m_Button == this)
        m_ScreenNode->m_Button = nullptr;
    m_ScreenNode = nullptr;
}

void cGUIMultiScreenButton::OnTouchEnter(int) {
    GUI::cGUINavigationLayout* layout = m_ScreenNode ? m_ScreenNode->m_Layout : nullptr;
    if (layout != nullptr) {
        layout->SetFocused(m_ScreenNode);
        if (!layout->IsFocusShown())
            OnFocused();
    } else {
        OnFocused();
    }
    if (m_Tooltip.IsValid())
        StartTooltip();
}

// The touch id is ignored, so a pending touch also ends the focus here. A layout that shows focus
// keeps it on the button after the finger has gone.
void cGUIMultiScreenButton::OnTouchLeave(int) {
    GUI::cGUINavigationLayout* layout = m_ScreenNode ? m_ScreenNode->m_Layout : nullptr;
    if (layout == nullptr || !layout->IsFocusShown())
        OnFocusLost();
    if (m_Tooltip.IsValid())
        FinishTooltip();
}

// ---- cNQRTableIconButton

void cNQRTableIconButton::SetupNodes() {
    cButtonSetButton::SetupNodes();
    Bind(m_LogoFader, "AnimLogoFader.Anim");
    Bind(m_AnimStore, "AnimStore");
    Bind(m_PlaneTop, "PlaneTop");
    Bind(m_PlaneMid, "PlaneMid");
    Bind(m_PlaneBottom, "PlaneBottom");
    Bind(m_Eggs, "Eggs");
    Bind(m_UpdateIcon, "UpdateIcon");
    Bind(m_AdIcon, "AdIcon");
    Bind(m_IconFocus, "IconFocus");
    Bind(m_CaptionTop, "CaptionTop");
    Bind(m_CaptionMid, "CaptionMid");
    Bind(m_CaptionBottom, "CaptionBottom");
    Bind(m_FlashAnim, "FlashAnim");
    Bind(m_AnimLoop, "AnimLoop");
    char path[32];
    // Node names count from 1, so n = 0 to 2 gives "Eggs.EggOpen1" to "Eggs.EggOpen3" and the same
    // for the close nodes. The longest path needs 15 bytes with its terminator, which fits the
    // buffer.
    for (int n = 0; n < 3; ++n) {
        std::snprintf(path, sizeof path, "Eggs.EggOpen%d", n + 1);
        Bind(m_EggOpen[n], path);
        std::snprintf(path, sizeof path, "Eggs.EggClose%d", n + 1);
        Bind(m_EggClose[n], path);
    }
}

void cNQRTableIconButton::PlayFader(const char* clip) {
    cGameGUIQOAnim* fader = m_LogoFader.IsValid() ? m_LogoFader.AsAnim() : nullptr;
    KELWidgets::PlayClip(fader, ClipIndex(fader, clip));
}

void cNQRTableIconButton::OnActivate() {
    for (cGUIQOMovieNodeOwner* owner : {&m_PlaneTop, &m_PlaneMid, &m_PlaneBottom, &m_Eggs})
        if (owner->IsValid())
            owner->Hide();
    cGameGUIQOAnim* fader = m_LogoFader.IsValid() ? m_LogoFader.AsAnim() : nullptr;
    const int off = ClipIndex(fader, "off");
    if (off >= 0) {
        // The fader is parked on "off" without playing. ChangeState starts it together with the
        // button's own clip when the delay is over.
        fader->ActivateClip(off);
        fader->m_Playing = false;
    }
    cButtonSetButton::OnActivate();
}

void cNQRTableIconButton::Update(float dt) {
    cButtonSetButton::Update(dt);
    cGameGUIQOAnim* fader = m_LogoFader.IsValid() ? m_LogoFader.AsAnim() : nullptr;
    // Must come after the base Update, which rewrites the busy bit from the button's own
    // animation. It keeps confirm presses out until the logo fade is done as well.
    if (fader != nullptr && fader->m_Playing)
        m_Flags |= kBusy;
    cGameGUIQOAnim* store = m_AnimStore.IsValid() ? m_AnimStore.AsAnim() : nullptr;
    // Picks a new random clip whenever the last one has finished. The test for at least one clip
    // matters: with none, the count minus one would turn into 4294967295 as an unsigned number.
    if (store != nullptr && !store->m_Playing && store->GetClipCount() > 0) {
        store->ActivateClip(int(Qo::random.getU32(uint32_t(store->GetClipCount() - 1))));
        store->m_Playing = true;
        store->m_Loop = false;
    }
}

void cNQRTableIconButton::OnDeactivate() {
    cButtonSetButton::OnDeactivate();
    PlayFader("on");
}

void cNQRTableIconButton::Deactivated() {
    cButtonSetButton::Deactivated();
    cGameGUIQOAnim* fader = m_LogoFader.IsValid() ? m_LogoFader.AsAnim() : nullptr;
    const int on = ClipIndex(fader, "on");
    if (on >= 0 && m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown) {
        fader->ActivateClip(on);
        fader->m_Playing = false;
        // Jumps to the last frame of "on", so the faded look is complete even if the clip was cut
        // short.
        fader->m_Iterator.setToAndApply(fader->m_ClipEnd);
    }
}

void cNQRTableIconButton::ChangeState(int state) {
    // The old state is still in m_State only until the base call below, so the move from delay to
    // clip has to be recognised first.
    if (state == State_InOut && m_State == State_Delay)
        if (cGameGUIQOAnim* fader = m_LogoFader.IsValid() ? m_LogoFader.AsAnim() : nullptr)
            fader->m_Playing = true;
    cButtonSetButton::ChangeState(state);
}

// ---- cMETROButtonComponent

void cMETROButtonComponent::SetupNodes() {
    cGUIButtonComponent::SetupNodes();
    Bind(m_Selection, "Selection");
    Bind(m_Caption, "Caption");
    Bind(m_Icon, "Icon");
}

// Splits a colour packed as 0xRRGGBB into three floats from 0 to 1 and ignores the top byte. For
// example, 0xFF8000 gives 1.0, about 0.502 and 0.0. The icon takes it only if its first material
// is an effect with a "color" parameter.
void cMETROButtonComponent::SetColor(uint32_t colour) {
    m_Color = colour;
    const float rgb[3] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                          float(colour & 0xFF) / 255.0f};
    if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        if (auto* effect = dynamic_cast<Qo::EffectMaterial*>(icon->GetMaterial(0))) {
            const int index = effect->findParameterIndexByName(Qo::PureString("color"));
            if (index >= 0) {
                std::memcpy(effect->parameters[index].words, rgb, sizeof rgb);
                // The bytes were written straight into the parameter, so the effect must be told
                // that a hash taken from its old contents no longer holds.
                effect->setHashStale();
            }
        }
    if (cRenderableTextObject* text = m_Caption.IsValid() ? m_Caption.AsText() : nullptr)
        text->SetColor(Qo::ColorRgb3f{rgb[0], rgb[1], rgb[2]});
}

void cMETROButtonComponent::ClickSound() {
    if (IsFlagSet(ButtonFlag_PressSound)) {
        cGUISFXInterface& sfx = GetGUISFX();
        sfx.PlaySFX(sfx.GetSound(kPressSound));
    }
}

void cMETROButtonComponent::Activate() {
    m_NodeOwner.Show();
    SetColor(kWhite);
    m_TouchNode.Activate();
    m_Flags |= GUI::ComponentFlag_Active;
    if (m_Selection.IsValid()) {
        if (IsFocused())
            m_Selection.Show();
        else
            m_Selection.Hide();
    }
}

void cMETROButtonComponent::Enable() {
    m_Flags |= kEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        SetColor(kWhite);
}

void cMETROButtonComponent::Disable() {
    m_Flags &= ~kEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        SetColor(kDisabled);
}

void cMETROButtonComponent::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    // While the movie isn't shown only the flag is kept; Activate reads it later and shows the
    // selection then.
    if (m_Selection.IsValid() && m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown)
        m_Selection.Show();
    GenerateEvent(ButtonEvent_Focused);
}

void cMETROButtonComponent::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (m_Selection.IsValid())
        m_Selection.Hide();
}

bool cMETROButtonComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.button != GUI::Button_Confirm || event.flags != 0)
        return false;
    ClickSound();
    GenerateEvent(ButtonEvent_Click);
    return true;
}

void cMETROButtonComponent::OnGesture(GUI::sGestureData& gesture) {
    if (!IsClick(gesture) || !IsTrackedGesture(gesture))
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    if (m_NavNode.m_Layout == nullptr)
        OnFocusLost();
    ClickSound();
    GenerateEvent(ButtonEvent_Click);
}

void cMETROButtonComponent::OnTouchEnter(int touchId) {
    GUI::cGUINavigationLayout* layout = m_NavNode.m_Layout;
    if (layout == nullptr) {
        OnFocused();
        return;
    }
    // The navigation sound is for a pending touch that moves onto a button without focus. The test
    // must precede SetFocused, which can change that focus. Without a layout no sound is played.
    if (touchId == GUI::TouchId_Pending && !IsFocused()) {
        cGUISFXInterface& sfx = GetGUISFX();
        sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_Navigation));
    }
    layout->SetFocused(&m_NavNode);
    if (!layout->IsFocusShown())
        OnFocused();
}

void cMETROButtonComponent::OnTouchLeave(int) {
    GUI::cGUINavigationLayout* layout = m_NavNode.m_Layout;
    if (layout == nullptr || !layout->IsFocusShown())
        OnFocusLost();
}

void cMETROButtonComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    OnFocusLost();
    m_TouchNode.Deactivate();
}

void cMETROButtonComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | kBusy);
    m_TouchNode.InvalidateTouch();
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown) {
        SetColor(kWhite);
        m_NodeOwner.Hide();
    }
}

void cMETROBackButton::SetupNodes() {
    // Skips the direct parent's version on purpose of structure: only the area and icon are bound,
    // so the selection and caption stay unbound and the inherited methods pass over them through
    // their IsValid tests.
    cGUIButtonComponent::SetupNodes();
    Bind(m_Icon, "Icon");
}

// Shows focus by swapping the icon's texture, and OnFocusLost swaps it back.
void cMETROBackButton::OnFocused() {
    cMETROButtonComponent::OnFocused();
    if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        icon->SetDefaultTexture(false);
}

void cMETROBackButton::OnFocusLost() {
    cMETROButtonComponent::OnFocusLost();
    if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        icon->SetOriginalTexture(false);
}

// ---- cSimpleGUIButtonComponent

void cSimpleGUIButtonComponent::SetupNodes() {
    cGUIButtonComponent::SetupNodes();
    Bind(m_Selection, "Selection");
    Bind(m_ButtonText, "ButtonText");
    Bind(m_Text, "Text");
    Bind(m_FocusAnim, "FocusAnim");
}

void cSimpleGUIButtonComponent::PlayFocusClip(const char* name) {
    cGameGUIQOAnim* anim = m_FocusAnim.IsValid() ? m_FocusAnim.AsAnim() : nullptr;
    KELWidgets::PlayClip(anim, ClipIndex(anim, name));
}

void cSimpleGUIButtonComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_TouchNode.Activate();
    m_NodeOwner.Show();
    // Focus may have been given before activation, so the selection follows the stored flag
    // instead of starting hidden.
    if (m_Selection.IsValid()) {
        if (IsFocused())
            m_Selection.Show();
        else
            m_Selection.Hide();
    }
}

void cSimpleGUIButtonComponent::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    if (m_Selection.IsValid())
        m_Selection.Show();
    PlayFocusClip("select");
}

void cSimpleGUIButtonComponent::OnFocusLost() {
    if (m_Selection.IsValid())
        m_Selection.Hide();
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    PlayFocusClip("default");
}

// Leaves the focus flag and selection as they are; Deactivated clears the flag and hides the node.
void cSimpleGUIButtonComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
}

void cSimpleGUIButtonComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | ComponentFlag_Focused);
    m_TouchNode.InvalidateTouch();
    if (m_NodeOwner.IsVisible())
        m_NodeOwner.Hide();
}

// ---- cGUIQOPlaneButton

cGUIQOPlaneButton::cGUIQOPlaneButton(GUI::cGUIComponentGroup* group, int id)
    : tBasicTouchComponent<cGUIQOSpaceTouchButton>(group, id) {
    Init();
}

cGUIQOPlaneButton::cGUIQOPlaneButton() {
    Init();
}

void cGUIQOPlaneButton::Init() {
    // The touch target holds a raw pointer back to this button and is a member of it, so neither
    // may be used after the button is gone.
    m_Target.m_Owner = this;
    m_TouchNode.SetTarget(&m_Target);
}

// Has to run before a custom texture is applied, because it keeps whatever texture the icon
// carries now as the default to restore later. Both pictures stay hidden until Activate. A null
// space is allowed for the icon and the selected icon, which are then skipped.
void cGUIQOPlaneButton::BindToSpace(Qo::Fp::Space* icon, Qo::Fp::Space* selectedIcon,
                                    Qo::Fp::Space* touchRectangle) {
    m_IconSpace = icon;
    m_SelectedSpace = selectedIcon;
    m_RectangleSpace = touchRectangle;
    m_TouchNode.m_Space = touchRectangle;
    ShowIcon(false);
    ShowSelected(false);
    if (icon != nullptr)
        m_DefaultTexture.CreateRef(icon, 0);
}

void cGUIQOPlaneButton::ShowIcon(bool shown) {
    if (m_IconSpace != nullptr)
        GUISetSpaceVisibility(m_IconSpace, shown);
}

void cGUIQOPlaneButton::ShowSelected(bool shown) {
    if (m_SelectedSpace != nullptr)
        GUISetSpaceVisibility(m_SelectedSpace, shown);
}

void cGUIQOPlaneButton::RestoreDefaultTexture() {
    if (m_IconSpace != nullptr && m_DefaultTexture.GetTexture() != nullptr)
        m_DefaultTexture.SetPlane(m_IconSpace, 0);
}

void cGUIQOPlaneButton::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_TouchNode.Activate();
    ShowIcon(true);
    ShowSelected(false);
    // Deactivated puts the default texture back, so the custom one has to be set again on every
    // activation. If it isn't loaded, the icon keeps its default look.
    if (m_HasCustomTexture && m_IconSpace != nullptr && m_CustomTexture.IsLoaded())
        m_CustomTexture.SetPlane(m_IconSpace, 0);
}

void cGUIQOPlaneButton::Deactivate() {
    ShowIcon(false);
    ShowSelected(false);
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

void cGUIQOPlaneButton::Deactivated() {
    RestoreDefaultTexture();
    ShowIcon(false);
    ShowSelected(false);
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

// May be called at any time: an inactive button only stores the texture, and Activate applies it
// later.
void cGUIQOPlaneButton::ChangeTexture(const cGUIQOTexture& texture) {
    // The default goes back on the plane first, so that the icon no longer uses the old custom
    // texture when it is destroyed on the next line.
    RestoreDefaultTexture();
    m_CustomTexture.Destroy();
    m_CustomTexture.Create(texture);
    m_HasCustomTexture = true;
    if (IsFlagSet(GUI::ComponentFlag_Active) && m_IconSpace != nullptr && m_CustomTexture.IsLoaded())
        m_CustomTexture.SetPlane(m_IconSpace, 0);
}
