/*
 * Drives the clickable widgets of menu screens: they bind named movie nodes, play clips on them
 * and turn pad and touch input into component events. In the two larger buttons Activate and
 * Deactivate choose a clip and an optional delay, and Update steps through delay, clip and idle;
 * Deactivated forces the end state at once. The Active, busy and focused bits of m_Flags link
 * these methods, so the order in which they change decides which clips play and which input
 * counts. The choosers instead use Update to fade the old option out before the new one is shown.
 */
#include "KEL_GUI/Components/MenuButtonComponent.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"

#include <cstring>

using namespace KELWidgets;

QO_RTI_DEFINE(cMenuButtonComponent, "cMenuButtonComponent");
QO_RTI_DEFINE(cMETROMenuButtonComponent, "cMETROMenuButtonComponent");
QO_RTI_DEFINE(cMenuSetButtonComponent, "cMenuSetButtonComponent");
tAbstractClassRTI cMenuSetChooserBaseComponent::s_ClassRTI(Qo::PureString("cMenuSetChooserBaseComponent"));
QO_RTI_DEFINE(cMenuSetSwitchComponent, "cMenuSetSwitchComponent");

namespace {

// The abstract class gets its parent here, during static initialisation. This must stay below the
// definition of s_ClassRTI: objects of one source file are constructed in the order of their
// definitions, so the record exists before the parent is added to it.
const bool kAbstractParents = [] {
    cMenuSetChooserBaseComponent::s_ClassRTI.m_Parents.add(&cMenuSetBasicComponent::s_ClassRTI);
    return true;
}();

// The same bit marks a button on its way in as well as on its way out. cMenuButtonComponent
// refuses presses while it is set.
constexpr uint32_t kBusy = GUI::ComponentFlag_Deactivating;
constexpr uint32_t kEnabled = ComponentFlag_NavEnabled;

// A finger that slid before lifting ends in ScrollEnd rather than Tap, and both count as letting
// go of the button.
bool IsRelease(const GUI::sGestureData& gesture) {
    return gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd;
}

// The menu-set widgets' focus: the flag, and while active the focus clip (0 in, 1 out).
void FocusMenuSetWidget(cMenuSetBasicComponent& widget, const cGUIQOMovieNodeOwner& anim) {
    // A repeated focus call would restart the clip and send the event twice, so it ends here.
    if (widget.IsFocused())
        return;
    widget.m_Flags |= ComponentFlag_Focused;
    if (widget.IsFlagSet(GUI::ComponentFlag_Active)) {
        KELWidgets::PlayClip(AnimOf(anim), 0);
        widget.GenerateEvent(KELGUI::ComponentEvent_Focused);
    }
}

// There is no early return for a widget that was not focused: while Active is set, clip 1 is
// played on each call. Whether a caller clears Active before or after this call therefore decides
// if the clip is seen.
void UnfocusMenuSetWidget(cMenuSetBasicComponent& widget, const cGUIQOMovieNodeOwner& anim) {
    widget.m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (widget.IsFlagSet(GUI::ComponentFlag_Active))
        KELWidgets::PlayClip(AnimOf(anim), 1);
}

// Gives null for a node that was not bound, so callers need one test for both cases.
cRenderableTextObject* TextOf(const cGUIQOMovieNodeOwner& owner) {
    return owner.IsValid() ? owner.AsText() : nullptr;
}

bool MovieShown(const cGUIQOMovieNodeOwner& owner) {
    return owner.m_Movie && owner.m_Movie->m_Shown;
}

} // namespace

// ---- cMenuButtonComponent

cMenuButtonComponent::cMenuButtonComponent(GUI::cGUIComponentGroup* group,
                                           const Qo::SharedPointer<cGUIQOMovie>& movie,
                                           const Qo::PureString& nodeName, int id, float delay,
                                           bool autoActivate)
    : cBasicNavComponent(group, movie, nodeName, id), m_Delay(delay) {
    // The flag is only ever cleared here; with autoActivate true it keeps whatever the base
    // constructor gave it.
    if (!autoActivate)
        m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

bool cMenuButtonComponent::Bind(cGUIQOMovieNodeOwner& owner, const char* path) {
    return BindBelow(m_NodeOwner, owner, path);
}

// Most of the nodes are optional, so a movie may leave them out and the methods test IsValid
// before using them. The button ends up hidden, and Activate or the end of the delay shows it.
void cMenuButtonComponent::SetupNodes() {
    Bind(m_Caption, "Caption");
    Bind(m_CaptionForIcon, "CaptionForIcon");
    Bind(m_Anim, "Anim");
    Bind(m_Btn, "Btn");
    Bind(m_Data, "Data");
    Bind(m_Area, "Area");
    Bind(m_Touch, "Touch");
    Bind(m_Saturation, "Saturation");
    Bind(m_Tooltip, "Tooltip");
    Bind(m_TooltipAnim, "Tooltip.Anim");
    Bind(m_Icon, "Icon");
    // the lit plate of the selected button: shown only with the selection colour
    if (Bind(m_Selection, "Selection")) {
        m_Selection.Hide();
        m_Selection.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    }
    if (Bind(m_Pressed, "Pressed")) {
        m_Pressed.Hide();
        m_Pressed.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    }
    if (m_Btn.IsValid())
        m_Btn.Hide();
    if (m_CaptionForIcon.IsValid())
        m_CaptionForIcon.Hide();
    if (m_NodeOwner.IsValid()) {
        m_NodeOwner.Hide();
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    }
}

// Navigation follows the caption on screen: the icon variant if it is bound and its movie is
// shown, otherwise the plain caption. The result is null when neither gives a text node.
const Qo::Fp::Transformable_MaxRectangle* cMenuButtonComponent::GetAutoNavRectangle() const {
    const cGUIQOTextNode* node =
        m_CaptionForIcon.IsValid() && MovieShown(m_CaptionForIcon) ? TextNodeOf(m_CaptionForIcon) : nullptr;
    if (node == nullptr)
        node = TextNodeOf(m_Caption);
    return node ? node->m_Rectangle : nullptr;
}

void cMenuButtonComponent::PlayClip(const char* name) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    KELWidgets::PlayClip(anim, ClipIndex(anim, name));
}

void cMenuButtonComponent::SetCaptionAlpha(float alpha) {
    if (cRenderableTextObject* text = TextOf(m_Caption))
        text->SetAlpha(alpha);
    if (cRenderableTextObject* text = TextOf(m_CaptionForIcon))
        text->SetAlpha(alpha);
}

// Both captions are recoloured whichever one is visible, so a later SetIcon swap shows the right
// colour. The plate is optional and is handled apart from the text.
void cMenuButtonComponent::SetCaptionColor(bool selected) {
    if (m_Selection.IsValid()) {
        if (selected)
            m_Selection.Show();
        else
            m_Selection.Hide();
    }
    for (cGUIQOMovieNodeOwner* owner : {&m_Caption, &m_CaptionForIcon}) {
        if (TextOf(*owner) == nullptr)
            continue;
        if (selected)
            owner->SetSelectionTextColor(false);
        else
            owner->SetDefaultTextColor(false);
    }
}

void cMenuButtonComponent::ShowPressed(bool pressed) {
    // The pad state is dropped before the test for the plate, so that a button without a "Pressed"
    // node also forgets the held key.
    if (!pressed)
        m_PadHeld = false;
    if (!m_Pressed.IsValid())
        return;
    if (pressed)
        m_Pressed.Show();
    else
        m_Pressed.Hide();
}

void cMenuButtonComponent::PressSound() {
    PlaySound(KELGUI::SFX_ButtonPress);
}

// Writes the "saturation" parameter of the node's first material. It gives up quietly if the node,
// the effect or the parameter is absent, or if the movie is not shown.
void cMenuButtonComponent::SetSaturation(float saturation) {
    if (!m_Saturation.IsValid() || !MovieShown(m_Saturation))
        return;
    auto* effect = dynamic_cast<Qo::EffectMaterial*>(m_Saturation.AsMaterial(0));
    if (effect == nullptr)
        return;
    const int index = effect->findParameterIndexByName(Qo::PureString("saturation"));
    if (index < 0)
        return;
    float current = 0;
    // The parameter is stored as raw words, so the float is copied in and out by its bytes. An
    // equal value returns early and leaves the hash alone.
    std::memcpy(&current, effect->parameters[index].words, sizeof current);
    if (current == saturation)
        return;
    std::memcpy(effect->parameters[index].words, &saturation, sizeof saturation);
    // The parameter was changed directly in memory, so the material has to be told that its hash
    // no longer matches.
    effect->setHashStale();
}

// While inactive this merely stores the key, and Activate looks up the text later. An empty key is
// not looked up by Activate, which leaves the present text in place.
void cMenuButtonComponent::SetCaption(const Qo::PureString& key) {
    m_CaptionKey.set(key);
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    SetCaption(Text(m_CaptionKey), false);
    // The text overload shows the icon caption, which would reveal it before the delay is over, so
    // both captions are hidden again.
    if (m_AnimState == Anim_Delay) {
        if (m_Caption.IsValid())
            m_Caption.Hide();
        if (m_CaptionForIcon.IsValid())
            m_CaptionForIcon.Hide();
    }
}

void cMenuButtonComponent::SetCaption(const Qo::PureUcs2& text, bool clearKey) {
    if (clearKey)
        m_CaptionKey.set(Qo::PureString());
    if (m_Caption.IsValid())
        m_Caption.SetScaleText(text, -1.0f, 12.0f);
    // A bound icon caption takes precedence: both nodes receive the text, but the plain one is
    // hidden so that the text does not appear twice.
    if (m_CaptionForIcon.IsValid()) {
        m_CaptionForIcon.SetScaleText(text, -1.0f, 12.0f);
        if (m_Caption.IsValid())
            m_Caption.Hide();
        m_CaptionForIcon.Show();
    }
}

// Switches between icon with its own caption and plain caption. A movie without an "Icon" node
// keeps its captions as they are; one without "CaptionForIcon" shows the plain caption in both
// cases.
void cMenuButtonComponent::SetIcon(bool on) {
    if (!m_Icon.IsValid())
        return;
    if (on) {
        if (m_CaptionForIcon.IsValid()) {
            if (m_Caption.IsValid())
                m_Caption.Hide();
            m_CaptionForIcon.Show();
        } else if (m_Caption.IsValid()) {
            m_Caption.Show();
        }
        m_Icon.Show();
    } else {
        if (m_Caption.IsValid())
            m_Caption.Show();
        if (m_CaptionForIcon.IsValid())
            m_CaptionForIcon.Hide();
        m_Icon.Hide();
    }
}

// Sets the look for the current enabled state, then prepares the "in" clip without running it.
// Touch stays off until Update sees the clip finished. A second call while active does nothing, so
// the clip is not restarted.
void cMenuButtonComponent::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags |= GUI::ComponentFlag_Active;
    if (m_CaptionKey.getLength() > 0)
        SetCaption(Text(m_CaptionKey), false);
    m_NodeOwner.Show();
    m_TooltipState = Tooltip_Hidden;
    if (m_Tooltip.IsValid())
        m_Tooltip.Hide();
    const bool enabled = IsFlagSet(kEnabled);
    SetCaptionAlpha(enabled ? 1.0f : kMenuWidgetDisabledAlpha);
    SetCaptionColor(false);
    ShowPressed(false);
    SetSaturation(enabled ? 1.0f : 0.0f);
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    // The index is kept because Update starts this clip when the delay runs out; Deactivate stores
    // "out" in the same field.
    m_Clip = ClipIndex(anim, "in");
    if (anim != nullptr && m_Clip >= 0) {
        anim->ActivateClip(m_Clip);
        anim->m_Playing = false;
    }
    // A delay of 0 still takes this branch, since 0 is above -0.5: the node is hidden and the
    // first Update with a positive dt starts the clip.
    if (HasDelay()) {
        m_AnimState = Anim_Delay;
        m_DelayLeft = m_Delay;
        m_NodeOwner.Hide();
    } else {
        m_AnimState = Anim_Playing;
        if (anim != nullptr && m_Clip >= 0)
            anim->m_Iterator.setToAndApply(anim->m_ClipStart);
        m_NodeOwner.Show();
    }
    m_Flags |= kBusy;
}

// Runs the delay and the clip for both directions; m_Clip tells which clip and the Active flag
// tells which way the button is going. The pad release and the tooltip are handled afterwards in
// whatever state the animation is.
void cMenuButtonComponent::Update(float dt) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    switch (m_AnimState) {
    case Anim_Delay:
        m_Flags |= kBusy;
        // With a delay of 0.1 and frames of 0.04 the remainder goes 0.06, 0.02, and the third
        // frame starts the clip because 0.04 is greater than 0.02. Time left over from that frame
        // is not passed to the clip.
        if (dt > m_DelayLeft) {
            m_NodeOwner.Show();
            // Shown again, the node may have reset its player: the clip starts afresh.
            KELWidgets::PlayClip(AnimOf(m_Anim), m_Clip);
            m_AnimState = Anim_Playing;
        } else {
            m_DelayLeft -= dt;
        }
        break;
    case Anim_Playing:
        if (Finished(anim)) {
            m_NodeOwner.InvalidateWorldMatrix();
            m_Flags &= ~kBusy;
            m_AnimState = Anim_Idle;
            // Active is still set after "in" but already cleared after "out", so touch is switched
            // on for an arriving button and not for a leaving one.
            if (IsFlagSet(GUI::ComponentFlag_Active)) {
                m_TouchNode.Activate();
                // Focus that came during the delay or the clip set just the flag and sent its
                // event; the selected look is caught up here.
                if (IsFocused()) {
                    PlayClip("select");
                    SetCaptionColor(true);
                }
            }
        }
        break;
    default:
        m_Flags &= ~kBusy;
        break;
    }
    // The pad sends a held event every frame while Enter stays down: a frame without one is
    // the release.
    if (m_PadHeld && !m_PadHeldSeen)
        ShowPressed(false);
    // Cleared after the test, so that a held event has to arrive again before the next Update or
    // the button is released.
    m_PadHeldSeen = false;
    if (m_Tooltip.IsValid())
        UpdateTooltip(dt);
}

// Focus is taken away before the "out" clip is chosen, because OnFocusLost may start "default" and
// would otherwise replace it. With a delay the button stays as it is until Update plays "out";
// without one it is hidden at once.
void cMenuButtonComponent::Deactivate() {
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    OnFocusLost();
    m_TouchNode.Deactivate();
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    m_Clip = ClipIndex(anim, "out");
    if (anim != nullptr && m_Clip >= 0) {
        anim->ActivateClip(m_Clip);
        anim->m_Playing = false;
    }
    if (HasDelay()) {
        m_AnimState = Anim_Delay;
        m_DelayLeft = m_Delay;
    } else {
        m_AnimState = Anim_Playing;
        m_NodeOwner.Hide();
    }
    m_Flags |= kBusy;
}

// Ends everything at once, whether or not Deactivate ran first. Focus is cleared as a flag,
// without the "default" clip that OnFocusLost could start.
void cMenuButtonComponent::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | kBusy | ComponentFlag_Focused);
    ShowPressed(false);
    m_TouchNode.Deactivate();
    // The material goes back to full colour, so the grey of a disabled button does not stay behind
    // in it. This comes before Hide because the write needs a shown movie.
    if (MovieShown(m_NodeOwner))
        SetSaturation(1.0f);
    m_NodeOwner.Hide();
}

// While inactive just the flag changes; Activate reads it to choose alpha and saturation.
void cMenuButtonComponent::Enable() {
    m_Flags |= kEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active)) {
        SetCaptionAlpha(1.0f);
        SetSaturation(1.0f);
    }
}

void cMenuButtonComponent::Disable() {
    m_Flags &= ~kEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active)) {
        SetCaptionAlpha(kMenuWidgetDisabledAlpha);
        SetSaturation(0.0f);
    }
}

// Clips are played in the idle state alone, so focus cannot cut off a running "in" clip. The event
// is sent in any state, but once per gain of focus.
void cMenuButtonComponent::OnFocused() {
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    if (m_AnimState == Anim_Idle) {
        PlayClip("select");
        SetCaptionColor(true);
    }
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

void cMenuButtonComponent::OnFocusLost() {
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (m_AnimState == Anim_Idle) {
        PlayClip("default");
        SetCaptionColor(false);
    }
}

bool cMenuButtonComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    // Noted ahead of the checks below, so that a key still down counts as held even in a frame
    // where the event itself is turned away as busy.
    if (event.button == GUI::Button_Confirm && (event.flags & GUI::ButtonFlag_Held) != 0 && m_PadHeld)
        m_PadHeldSeen = true;
    if (!IsFlagSet(GUI::ComponentFlag_Active) || IsFlagSet(kBusy) || event.button != GUI::Button_Confirm)
        return false;
    // The comparison is exact: a held event, or a press with a further flag, does not press again.
    // Such Confirm events still return true below and so count as handled.
    if (event.flags == GUI::ButtonFlag_Press) {
        ShowPressed(true);
        // Both flags are set together; if m_PadHeldSeen stayed false, the next Update would take
        // the press for released.
        m_PadHeld = true;
        m_PadHeldSeen = true;
        PressSound();
        GenerateEvent(KELGUI::ComponentEvent_Pressed);
    }
    return true;
}

void cMenuButtonComponent::OnGesture(GUI::sGestureData& gesture) {
    // The release must belong to the touch that this button is tracking and must not have been
    // taken by another receiver.
    if (!IsRelease(gesture) || (gesture.flags & GUI::GestureFlag_Consumed) != 0 ||
        gesture.id != m_TouchNode.m_TrackedTouch)
        return;
    // Once the tooltip has begun to appear, lifting the finger ends the reading and is not a
    // press. Hidden and Waiting still let a short touch through.
    if (m_TooltipState != Tooltip_Hidden && m_TooltipState != Tooltip_Waiting)
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    PressSound();
    GenerateEvent(KELGUI::ComponentEvent_Pressed);
}

// A separate "Touch" node, where the movie has one, replaces "Area" as the region to hit. With
// neither bound the button cannot be touched.
bool cMenuButtonComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    const cGUIQOMovieNodeOwner& target = m_Touch.IsValid() ? m_Touch : m_Area;
    return target.IsValid() && target.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

// A touch gives focus as well as the pressed look, and starts the tooltip's wait. OnTouchLeave
// undoes all three.
void cMenuButtonComponent::OnTouchEnter(int) {
    OnFocused();
    ShowPressed(true);
    if (m_Tooltip.IsValid())
        StartTooltip();
}

void cMenuButtonComponent::OnTouchLeave(int) {
    ShowPressed(false);
    OnFocusLost();
    if (m_Tooltip.IsValid())
        FinishTooltip();
}

const Qo::PureUcs2& cMenuButtonComponent::GetTooltip() {
    // The returned reference points to one string per thread, shared by the buttons on it. The
    // next call overwrites it, so a caller that needs the text longer must copy it.
    static thread_local Qo::PureUcs2 tooltip;
    // A key set by SetTooltip wins over the movie's "Tooltip" data entry. With neither, the string
    // table's notLocalized text is used if there is a table.
    if (m_TooltipKey.getLength() > 0)
        tooltip = Text(m_TooltipKey);
    else if (m_Data.IsValid())
        tooltip = Text(DataEntry(m_Data, "Tooltip"));
    else if (StringTable::sInstance != nullptr)
        tooltip = StringTable::sInstance->notLocalized;
    else
        tooltip = Text(Qo::PureString());
    return tooltip;
}

Qo::PureString cMenuButtonComponent::GetDMDClip() const {
    return DMDClip(m_Data);
}

// The state and the timer live in the button, while the steps between states are made by
// TooltipMachine.
void cMenuButtonComponent::StartTooltip() {
    KELWidgets::TooltipMachine::Start(m_TooltipState, m_TooltipTimer, KELWidgets::AnimOf(m_TooltipAnim));
}

void cMenuButtonComponent::UpdateTooltip(float dt) {
    KELWidgets::TooltipMachine::Update(m_TooltipState, m_TooltipTimer, dt, m_Tooltip, m_TooltipAnim);
}

void cMenuButtonComponent::FinishTooltip() {
    KELWidgets::TooltipMachine::Finish(m_TooltipState, KELWidgets::AnimOf(m_TooltipAnim));
}

// ---- cMETROMenuButtonComponent

bool cMETROMenuButtonComponent::Bind(cGUIQOMovieNodeOwner& owner, const char* path) {
    return BindBelow(m_NodeOwner, owner, path);
}

void cMETROMenuButtonComponent::SetupNodes() {
    Bind(m_Caption, "Caption");
    Bind(m_Area, "Area");
    Bind(m_Anim, "Anim");
    Bind(m_Icon, "Icon");
    if (m_NodeOwner.IsValid())
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
}

const Qo::Fp::Transformable_MaxRectangle* cMETROMenuButtonComponent::GetAutoNavRectangle() const {
    cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area ? area->m_Rectangle : nullptr;
}

// Loads the texture but does not put it on the icon; the next Activate does that. An empty name
// just drops the old texture.
void cMETROMenuButtonComponent::SetIconTexture(const Qo::PureString& name) {
    m_IconTexture.Destroy();
    if (name.getLength() > 0)
        m_IconTexture.Create(name, true);
}

void cMETROMenuButtonComponent::PlayClip(const char* name) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    KELWidgets::PlayClip(anim, ClipIndex(anim, name));
}

void cMETROMenuButtonComponent::SetCaptionAlpha(float alpha) {
    if (cRenderableTextObject* text = TextOf(m_Caption))
        text->SetAlpha(alpha);
}

// Unlike cMenuButtonComponent this has no test for being active already, so each call starts the
// entrance again.
void cMETROMenuButtonComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    SetCaptionAlpha(IsFlagSet(kEnabled) ? 1.0f : kMenuWidgetDisabledAlpha);
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    const int in = ClipIndex(anim, "in");
    if (m_Delay > kMenuWidgetNoDelay) {
        if (in >= 0) {
            anim->ActivateClip(in);
            anim->m_Playing = false;
        }
        m_DelayLeft = m_Delay;
        m_State = State_Delay;
        m_NodeOwner.Hide();
    } else {
        // Without a delay the "in" clip is not played but posed at its end. State_In is still
        // entered, because Update does the finishing work there, such as switching touch on.
        PoseAtEnd(anim, in);
        m_DelayLeft = 0;
        m_State = State_In;
        m_NodeOwner.Show();
    }
    // The texture is applied only if it has finished loading by now; nothing in Update tries again
    // later.
    if (m_IconTexture.GetTexture() != nullptr && m_IconTexture.IsLoaded())
        if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
            m_IconTexture.SetPlane(icon->m_PlaneSpace, 0);
}

void cMETROMenuButtonComponent::Update(float dt) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    switch (m_State) {
    case State_Delay:
        m_Flags |= kBusy;
        m_DelayLeft -= dt;
        if (m_DelayLeft <= 0) {
            m_NodeOwner.Show();
            // The player is fetched again after Show, since showing the node may have changed it.
            anim = AnimOf(m_Anim);
            KELWidgets::PlayClip(anim, ClipIndex(anim, "in"));
            m_State = State_In;
        }
        break;
    case State_In:
        if (Finished(anim)) {
            m_NodeOwner.InvalidateWorldMatrix();
            m_Flags &= ~kBusy;
            // Being below -0.5, the value -1 tells Deactivate that the entrance is complete and
            // the "out" clip may play.
            m_DelayLeft = -1.0f;
            if (IsFlagSet(GUI::ComponentFlag_Active)) {
                m_TouchNode.Activate();
                if (IsFocused())
                    PlayClip("select");
            } else {
                // Reached when Deactivated cleared Active during the entrance, as it leaves
                // m_State unchanged.
                m_NodeOwner.Hide();
            }
            m_State = State_Idle;
        }
        break;
    case State_Out:
        if (Finished(anim)) {
            m_Flags &= ~kBusy;
            m_NodeOwner.Hide();
            m_State = State_OutDone;
        }
        break;
    case State_OutDelay:
        // Waits for what was left of the entrance delay and then hides the node without a clip.
        // With 0 left, the first Update with a positive dt ends it.
        if (m_DelayLeft < dt) {
            m_Flags &= ~kBusy;
            m_NodeOwner.Hide();
            m_State = State_OutDelayDone;
        } else {
            m_DelayLeft -= dt;
        }
        break;
    default:
        m_Flags &= ~kBusy;
        break;
    }
}

void cMETROMenuButtonComponent::Deactivate() {
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_TouchNode.Deactivate();
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_Focused);
    m_Flags |= kBusy;
    // After a finished entrance m_DelayLeft is -1, so "out" is played below. Before that it is
    // normally near or above 0, as in the 0 set by Activate without a delay, and the button leaves
    // through State_OutDelay.
    if (m_DelayLeft >= kMenuWidgetNoDelay) {
        m_State = State_OutDelay;
        return;
    }
    PlayClip("out");
    m_State = State_Out;
}

void cMETROMenuButtonComponent::Deactivated() {
    m_TouchNode.Deactivate();
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | kBusy | ComponentFlag_Focused);
    // The default texture is put back while the node is still visible, so this has to come before
    // Hide.
    if (m_NodeOwner.IsVisible())
        if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
            icon->SetDefaultTexture(true);
    m_NodeOwner.Hide();
}

void cMETROMenuButtonComponent::Enable() {
    m_Flags |= kEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        SetCaptionAlpha(1.0f);
}

void cMETROMenuButtonComponent::Disable() {
    m_Flags &= ~kEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        SetCaptionAlpha(kMenuWidgetDisabledAlpha);
}

// In a navigation layout the focus is moved through the layout, so that it knows which node holds
// it. A button outside any layout takes the focus itself.
void cMETROMenuButtonComponent::OnTouchEnter(int touchId) {
    GUI::cGUINavigationLayout* layout = m_NavNode.m_Layout;
    if (layout == nullptr) {
        OnFocused();
        return;
    }
    // Tested before SetFocused, which may focus this button and so silence the sound.
    if (touchId == GUI::TouchId_Pending && !IsFocused())
        PlaySound(KELGUI::SFX_Navigation);
    layout->SetFocused(&m_NavNode);
}

// Inside a layout the button keeps its focus when the finger leaves; the layout decides where it
// goes next.
void cMETROMenuButtonComponent::OnTouchLeave(int) {
    if (m_NavNode.m_Layout == nullptr)
        OnFocusLost();
}

bool cMETROMenuButtonComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.button != GUI::Button_Confirm)
        return false;
    if (event.flags == GUI::ButtonFlag_Press) {
        PlaySound(KELGUI::SFX_ButtonPress);
        // The pad value 65534, which is -2 in 16 bits, becomes -1, the same value a touch press
        // stores. It is set before the event so that listeners can read which device pressed.
        m_PressDevice = event.pad == uint16_t(-2) ? -1 : int(event.pad);
        GenerateEvent(KELGUI::ComponentEvent_Pressed);
    }
    return true;
}

void cMETROMenuButtonComponent::OnGesture(GUI::sGestureData& gesture) {
    if (!IsRelease(gesture) || (gesture.flags & GUI::GestureFlag_Consumed) != 0 ||
        gesture.id != m_TouchNode.m_TrackedTouch)
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    PlaySound(KELGUI::SFX_ButtonPress);
    m_PressDevice = -1;
    GenerateEvent(KELGUI::ComponentEvent_Pressed);
}

bool cMETROMenuButtonComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    return m_Area.IsValid() && m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

// The event is sent on each call, even if the button was focused already. The clip waits while the
// state is Delay or In; Update then plays "select" when the entrance ends.
void cMETROMenuButtonComponent::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    if (m_NodeOwner.IsVisible() && m_State >= State_Idle)
        PlayClip("select");
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

void cMETROMenuButtonComponent::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (m_NodeOwner.IsVisible() && m_State >= State_Idle)
        PlayClip("default");
}

// ---- cMenuSetButtonComponent

void cMenuSetButtonComponent::SetupNodes() {
    cMenuSetBasicComponent::SetupNodes();
    Bind(m_Anim, "Anim");
}

// The widget is usable at once, as there is no entrance clip. Clip 1 is set to its start and left
// stopped, which needs a player with at least two clips.
void cMenuSetButtonComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    if (cGameGUIQOAnim* anim = AnimOf(m_Anim))
        if (anim->GetClipCount() > 1) {
            anim->ActivateClip(1);
            anim->m_Playing = false;
            anim->m_Iterator.setToAndApply(anim->m_ClipStart);
        }
    m_TouchNode.Activate();
}

void cMenuSetButtonComponent::Deactivate() {
    // Called while Active is still set, so that the focus-out clip is played; after the next line
    // it would be skipped.
    OnFocusLost();
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
}

void cMenuSetButtonComponent::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_Focused);
    m_TouchNode.Deactivate();
}

void cMenuSetButtonComponent::OnFocused() {
    FocusMenuSetWidget(*this, m_Anim);
}

void cMenuSetButtonComponent::OnFocusLost() {
    UnfocusMenuSetWidget(*this, m_Anim);
}

bool cMenuSetButtonComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    // Anything but an exact Confirm press is reported as unhandled, including the held repeats.
    if (event.button != GUI::Button_Confirm || event.flags != GUI::ButtonFlag_Press)
        return false;
    PlaySound(m_PressSound);
    GenerateEvent(KELGUI::ComponentEvent_Pressed);
    return true;
}

void cMenuSetButtonComponent::OnGesture(GUI::sGestureData& gesture) {
    if (!IsRelease(gesture) || !IsTrackedGesture(gesture))
        return;
    gesture.flags |= GUI::GestureFlag_Consumed;
    PlaySound(m_PressSound);
    GenerateEvent(KELGUI::ComponentEvent_Pressed);
}

// ---- cMenuSetChooserBaseComponent

cMenuSetChooserBaseComponent::cMenuSetChooserBaseComponent(GUI::cGUIComponentGroup* group,
                                                           const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                           const Qo::PureString& nodeName, int id)
    : cMenuSetBasicComponent(group, movie, nodeName, id) {}

cMenuSetChooserBaseComponent::cMenuSetChooserBaseComponent() {}

// A touch button that was never created is null, and deleting null does nothing.
cMenuSetChooserBaseComponent::~cMenuSetChooserBaseComponent() {
    delete m_PrevTouch;
    delete m_NextTouch;
}

void cMenuSetChooserBaseComponent::PostInitialize() {
    // -1 stands for no choice yet. Activate turns it into 0, unless SetSelected has stored an
    // index before.
    m_Selected = -1;
    SetupNodes();
}

void cMenuSetChooserBaseComponent::SetupNodes() {
    cMenuSetBasicComponent::SetupNodes();
    Bind(m_Name, "Name");
    Bind(m_Anim, "Anim");
}

void cMenuSetChooserBaseComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    // The alpha of the "Name" text becomes the upper end of the fade, so a text set up half
    // transparent does not fade in to full strength. Without that node the limit is 1.
    const cGUIQOTextNode* name = TextNodeOf(m_Name);
    m_FullAlpha = name != nullptr ? name->m_Alpha : 1.0f;
    m_Alpha = m_FullAlpha;
    if (m_Selected == -1)
        m_Selected = 0;
    SetOptionPos();
    SetOption();
    SetOptionAlpha(m_Alpha);
    PoseAtEnd(AnimOf(m_Anim), 1);
    m_TouchNode.Activate();
    ForTouchButtons([](cGUIAnimatedTouchButton& b) { b.Activate(); });
}

// The step is per call and does not depend on dt, so the fade lasts a number of frames. With a
// full alpha of 0.5 it goes 0.3, 0.1, 0 and then 0.2, 0.4, 0.5: three updates each way.
void cMenuSetChooserBaseComponent::Update(float dt) {
    if (m_Fade == Fade_Out) {
        m_Alpha -= kFadeStep;
        if (m_Alpha <= 0) {
            m_Alpha = 0;
            m_Fade = Fade_In;
            // The content changes at alpha 0, where the swap is not seen. m_Selected has held the
            // new index since SetSelected.
            SetOption();
            SetOptionAlpha(0);
        } else {
            SetOptionAlpha(m_Alpha);
        }
    } else if (m_Fade == Fade_In) {
        m_Alpha += kFadeStep;
        if (m_Alpha >= m_FullAlpha) {
            m_Alpha = m_FullAlpha;
            m_Fade = Fade_None;
        }
        SetOptionAlpha(m_Alpha);
    }
    ForTouchButtons([dt](cGUIAnimatedTouchButton& b) { b.Update(dt); });
}

// Indices wrap around at both ends: with two entries, 2 becomes 0 and -1 becomes 1. While
// inactive, or if the index is unchanged, it is stored without a fade or an event.
void cMenuSetChooserBaseComponent::SetSelected(int index) {
    const int count = m_Entries.getCount();
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    if (IsFlagSet(GUI::ComponentFlag_Active) && index != m_Selected) {
        // Called before m_Selected changes, so it shows the old choice at full alpha. A fade still
        // running from an earlier step is thereby cut short and a new one begins cleanly.
        SetOption();
        SetOptionAlpha(m_FullAlpha);
        m_Alpha = m_FullAlpha;
        m_Fade = Fade_Out;
        m_Selected = index;
        // Sent after the new index is stored, so a listener calling GetSelected gets the new value
        // although the screen still shows the old one.
        GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
        return;
    }
    m_Selected = index;
}

void cMenuSetChooserBaseComponent::Step(int step) {
    PlaySound(KELGUI::SFX_SettingsOnOff);
    SetSelected(m_Selected + step);
}

// Confirm steps forwards like the next button, and held repeats are ignored. It returns false even
// after a step, so the caller sees the event as unhandled.
bool cMenuSetChooserBaseComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    if ((event.flags & GUI::ButtonFlag_Held) != 0)
        return false;
    if (event.button == GUI::Button_Confirm || event.button == m_NextButton)
        Step(1);
    else if (event.button == m_PrevButton)
        Step(-1);
    return false;
}

void cMenuSetChooserBaseComponent::OnClicked(int id) {
    if (id == m_NextButton)
        Step(1);
    else if (id == m_PrevButton)
        Step(-1);
}

bool cMenuSetChooserBaseComponent::OnTouchEvent(GUI::sTouchEventData& event) {
    bool taken = false;
    // The button is called before taken is looked at; the other way round, a first button that
    // took the event would keep the second from receiving it.
    ForTouchButtons([&](cGUIAnimatedTouchButton& b) { taken = b.OnTouchEvent(event) || taken; });
    return taken;
}

void cMenuSetChooserBaseComponent::OnGesture(GUI::sGestureData& gesture) {
    ForTouchButtons([&](cGUIAnimatedTouchButton& b) { b.OnGesture(gesture); });
}

// Widens the touch region by the two step buttons, which may lie outside the widget's own area.
bool cMenuSetChooserBaseComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    if (cMenuSetBasicComponent::CheckTouch(event))
        return true;
    return (m_PrevTouch != nullptr && m_PrevTouch->CheckTouch(event)) ||
           (m_NextTouch != nullptr && m_NextTouch->CheckTouch(event));
}

void cMenuSetChooserBaseComponent::OnFocused() {
    FocusMenuSetWidget(*this, m_Anim);
}

void cMenuSetChooserBaseComponent::OnFocusLost() {
    UnfocusMenuSetWidget(*this, m_Anim);
}

void cMenuSetChooserBaseComponent::Deactivate() {
    // Active is cleared before OnFocusLost here, so the focus flag goes but the focus-out clip is
    // not played.
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_Fade = Fade_None;
    OnFocusLost();
    m_TouchNode.Deactivate();
    ForTouchButtons([](cGUIAnimatedTouchButton& b) { b.Deactivate(); });
}

void cMenuSetChooserBaseComponent::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_Focused);
    m_Fade = Fade_None;
    m_TouchNode.Deactivate();
    ForTouchButtons([](cGUIAnimatedTouchButton& b) { b.Deactivate(); });
}

// ---- cMenuSetSwitchComponent

cMenuSetSwitchComponent::cMenuSetSwitchComponent(GUI::cGUIComponentGroup* group,
                                                 const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                 const Qo::PureString& nodeName, int id)
    : cMenuSetChooserBaseComponent(group, movie, nodeName, id) {
    AddEntries();
}

cMenuSetSwitchComponent::cMenuSetSwitchComponent() {
    AddEntries();
}

void cMenuSetSwitchComponent::AddEntries() {
    AddEntry(Qo::PureString("off"));
    AddEntry(Qo::PureString("on"));
}

void cMenuSetSwitchComponent::SetupNodes() {
    cMenuSetChooserBaseComponent::SetupNodes();
    Bind(m_PrevButtonNode, "PrevButton");
    Bind(m_NextButtonNode, "NextButton");
}

namespace {

// Does nothing if the node is no model or has no space of that name, and changes the visibility
// only if it differs.
void SetLight(const cGUIQOMovieNodeOwner& owner, const char* space, bool visible) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(owner.m_Node);
    Qo::Fp::Space* light = model ? model->FindSpaceByName(Qo::PureString(space)) : nullptr;
    if (light != nullptr && light->visible != visible)
        GUISetSpaceVisibility(light, visible);
}

} // namespace

// Index 0 lights the previous side and any other index the next side, with the on and off spaces
// of each side kept opposite. Activate replaces -1 by 0 before calling this, so an unset switch
// shows as off.
void cMenuSetSwitchComponent::SetOption() {
    const bool first = m_Selected == 0;
    SetLight(m_PrevButtonNode, "gui_choser_on", first);
    SetLight(m_PrevButtonNode, "gui_choser_off", !first);
    SetLight(m_NextButtonNode, "gui_choser_off", first);
    SetLight(m_NextButtonNode, "gui_choser_on", !first);
}
