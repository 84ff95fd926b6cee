/*
 * Runs a caption with one selectable option through a small state machine. Activate and Deactivate
 * only choose a clip and set a state; Update then counts the delay down, plays the clip in or out,
 * and moves the option's fade along. Buttons, arrow clicks and wheel steps meet in Step, which
 * hands the target index to SetSelected, where it is wrapped and a fade may start. The base class
 * owns states, flags and alpha, while the subclasses draw, fade and place the option through
 * SetOption, SetOptionAlpha and SetOptionPos. SetOption has to run before SetOptionPos, because
 * the layout uses the measured size of the fitted text.
 */
#include "KEL_GUI/Components/GUIChooser.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Material.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

using namespace KELWidgets;

tAbstractClassRTI cGUIChooserBase::s_ClassRTI(Qo::PureString("cGUIChooserBase"));
QO_RTI_DEFINE(cGUIChooser, "cGUIChooser");
QO_RTI_DEFINE(cMETROChooser, "cMETROChooser");
QO_RTI_DEFINE(cGUITextureChooser, "cGUITextureChooser");
QO_RTI_DEFINE(cMETROTextSwitch, "cMETROTextSwitch");

namespace {

// The abstract class gets its parent link here, during static initialisation. This must stay below
// the definition of s_ClassRTI: dynamic initialisers in one source file run from top to bottom,
// and add() needs a constructed record.
const bool kAbstractParents = [] {
    cGUIChooserBase::s_ClassRTI.m_Parents.add(&cBasicNavComponent::s_ClassRTI);
    return true;
}();

// Set by Deactivate and cleared when the out clip has finished, or at once by Deactivated.
constexpr uint32_t kBusy = GUI::ComponentFlag_Deactivating;
// Space kept between caption and option, in the same units as the text boxes: horizontal in the
// side by side layouts, vertical in the METRO one.
constexpr float kGap = 0.05f;
constexpr float kSmallestSize = 12.0f;

// Case-sensitive, and meant for plain ASCII suffixes, since the characters are compared as single
// code units. For "a.qot" and ".qot" the comparison starts at index 5 - 4 = 1. A text shorter than
// the suffix fails before any indexing.
bool EndsWith(const Qo::PureUcs2& text, const char* suffix) {
    int n = 0;
    while (suffix[n] != 0)
        ++n;
    if (text.getLength() < n)
        return false;
    for (int i = 0; i < n; ++i)
        if (text[text.getLength() - n + i] != (unsigned short)suffix[i])
            return false;
    return true;
}

// Horizontal alignments a caption may have beside its option; others lay out centred.
int CheckedAlignment(int alignment) {
    if (alignment == GUI::cGUITextCreator::eAlign_Center || alignment == GUI::cGUITextCreator::eAlign_Left ||
        alignment == GUI::cGUITextCreator::eAlign_Right)
        return alignment;
    // One flag serves all choosers, so only the first odd alignment of a run is logged; later ones
    // are centred silently.
    static bool logged = false;
    if (!logged) {
        logged = true;
        KELGUILogWarning("chooser: caption alignment %n is not 2, 4 or 5; laid out centred", alignment);
    }
    return GUI::cGUITextCreator::eAlign_Center;
}

// Fits text into the object's box, keeping the box origin at its left edge.
void FitText(cRenderableTextObject* text, const Qo::PureUcs2& value, int vertical, int horizontal, float size,
             float minSize) {
    if (text != nullptr)
        text->SetScaleText(value, vertical, horizontal, size, minSize, 1.0f, true, 0.0f);
}

// The width comes from the object's last layout, so fit the text first and measure afterwards. A
// missing object counts as zero width, which lets the layout sums go on without it.
float TextWidth(const cRenderableTextObject* text) {
    return text != nullptr ? text->m_TextInfo.m_Width : 0.0f;
}

float TextHeight(const cRenderableTextObject* text) {
    return text != nullptr ? text->m_TextInfo.m_Height : 0.0f;
}

} // namespace

// ---- cGUIChooserBase

cGUIChooserBase::cGUIChooserBase(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                                 const Qo::PureString& nodeName, const sDescriptor& descriptor, int id,
                                 float delay)
    : cBasicNavComponent(group, movie, nodeName, id), m_Delay(delay) {
    Init(descriptor);
}

// m_Delay keeps its default of 0 here. That is above kNoDelay, so the in clip is played from the
// first update on instead of being posed at its end.
cGUIChooserBase::cGUIChooserBase() {
    Init(sDescriptor());
}

// Shared by both constructors. Both arrows report to m_ArrowTarget, which was built with this
// chooser's own address.
void cGUIChooserBase::Init(const sDescriptor& descriptor) {
    m_NextButton = descriptor.m_NextButton;
    m_PrevButton = descriptor.m_PrevButton;
    m_StepCallback = descriptor.m_StepCallback;
    m_AltNextButton = descriptor.m_ConfirmDoesNotStep ? -1 : int32_t(GUI::Button_Confirm);
    m_NextArrow.SetTarget(&m_ArrowTarget);
    m_PrevArrow.SetTarget(&m_ArrowTarget);
}

bool cGUIChooserBase::Bind(cGUIQOMovieNodeOwner& owner, const char* path) {
    return BindBelow(m_NodeOwner, owner, path);
}

// Drops any earlier selection. -1 means that nobody has chosen yet, and Update turns it into 0
// when the chooser comes in, so an owner's own choice has to be made after this call. SetupNodes
// is virtual and binds the subclass's nodes as well.
void cGUIChooserBase::PostInitialize() {
    m_Selected = -1;
    SetupNodes();
}

void cGUIChooserBase::SetupNodes() {
    if (!Bind(m_Name, "Name"))
        KELGUILogWarning("chooser %n: node Name missing", Qo::PureString(m_NodeName));
    if (!Bind(m_Anim, "Anim"))
        KELGUILogWarning("chooser %n: node Anim missing", Qo::PureString(m_NodeName));
    // Btn and Data may be absent, so they are bound without a warning; uses of m_Btn test IsValid
    // first.
    Bind(m_Btn, "Btn");
    Bind(m_Data, "Data");
    m_HasArrows = false;
    cGUIQOMovieNode* next =
        m_NodeOwner.IsValid() ? m_NodeOwner.FindNodeByName(Qo::PureString("NextButton")) : nullptr;
    cGUIQOMovieNode* prev =
        m_NodeOwner.IsValid() ? m_NodeOwner.FindNodeByName(Qo::PureString("PrevButton")) : nullptr;
    if (next != nullptr) {
        m_HasArrows = true;
        m_NextArrow.SetupNode(m_NodeOwner.m_Movie, next);
        // The arrow carries the same code as the pad button, and OnClicked compares the id it gets
        // with that code to find the direction.
        m_NextArrow.m_ButtonID = m_NextButton;
        m_NextArrow.m_ClickOnRelease = true;
        m_NextArrow.m_Anim.Set(m_NodeOwner.m_Movie,
                               m_NextArrow.m_Node.FindNodeByName(Qo::PureString("Anim")));
        m_PrevArrow.SetupNode(m_NodeOwner.m_Movie, prev);
        m_PrevArrow.m_ButtonID = m_PrevButton;
        m_PrevArrow.m_ClickOnRelease = true;
        if (prev != nullptr)
            m_PrevArrow.m_Anim.Set(m_NodeOwner.m_Movie,
                                   m_PrevArrow.m_Node.FindNodeByName(Qo::PureString("Anim")));
    }
    if (m_NodeOwner.IsValid()) {
        m_NodeOwner.Hide();
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    }
}

cGameGUIQOAnim* cGUIChooserBase::Anim() const {
    return AnimOf(m_Anim);
}

int cGUIChooserBase::ClipIndex(const char* name) const {
    return KELWidgets::ClipIndex(Anim(), name);
}

void cGUIChooserBase::PlayClip(const char* name) {
    KELWidgets::PlayClip(Anim(), ClipIndex(name));
}

cRenderableTextObject* cGUIChooserBase::NameText() const {
    return m_Name.IsValid() ? m_Name.AsText() : nullptr;
}

void cGUIChooserBase::SetCaptionAlpha(float alpha) {
    if (cRenderableTextObject* text = NameText())
        text->SetAlpha(alpha);
}

const Qo::Fp::Transformable_MaxRectangle* cGUIChooserBase::GetAutoNavRectangle() const {
    const cGUIQOTextNode* node = TextNodeOf(m_Name);
    return node ? node->m_Rectangle : nullptr;
}

bool cGUIChooserBase::CheckTouch(const GUI::sTouchEventData& event) const {
    return m_Name.IsValid() && m_Name.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

// Keeps the key's own text next to its string table index. GetOptionName prefers the table,
// whereas cMETROChooser and the texture test read the text itself. The selection is left as it is.
void cGUIChooserBase::AddOption(const Qo::PureString& key, int value) {
    sOption option;
    option.m_Text.setAsUtf8(key.getText(), key.getLength());
    option.m_StringIndex = StringIndex(key);
    option.m_Value = value;
    m_Options.add(option);
}

// The table is consulted on each call rather than when the option is added, so a changed table
// shows at the next SetOption. An index of -1, a missing table or an index past its end falls back
// to the stored text; an option index out of range gives an empty text.
Qo::PureUcs2 cGUIChooserBase::GetOptionName(int index) const {
    if (index < 0 || index >= m_Options.getCount())
        return EmptyText();
    const sOption& option = m_Options[index];
    if (option.m_StringIndex < 0 || StringTable::sInstance == nullptr ||
        option.m_StringIndex >= StringTable::sInstance->entries.getCount())
        return option.m_Text;
    return StringTable::sInstance->getData(option.m_StringIndex);
}

// A caption key set by the owner wins over the one in the movie. The class check has to come
// before the cast, because only a static text node has m_TextKey.
Qo::PureUcs2 cGUIChooserBase::GetNameText() const {
    if (m_CaptionKey.getLength() > 0)
        return Text(m_CaptionKey);
    const cGUIQOTextNode* node = TextNodeOf(m_Name);
    if (node != nullptr && node->GetClass()->IsInstanceOf(&cGUIQOStaticTextNode::s_ClassRTI))
        return Text(static_cast<const cGUIQOStaticTextNode*>(node)->m_TextKey);
    return EmptyText();
}

// Returns -1 when nothing valid is selected, so an option whose user value is -1 can't be told
// apart from that.
int cGUIChooserBase::GetSelectedData() const {
    return m_Selected >= 0 && m_Selected < m_Options.getCount() ? m_Options[m_Selected].m_Value : -1;
}

const Qo::PureUcs2& cGUIChooserBase::GetTooltip() {
    // One buffer per thread, shared by all choosers: the returned reference changes its content at
    // the next GetTooltip call on any of them. Copy the text to keep it.
    static thread_local Qo::PureUcs2 tooltip;
    tooltip = TooltipText(m_TooltipKey, m_Data);
    return tooltip;
}

Qo::PureString cGUIChooserBase::GetDMDClip() const {
    return DMDClip(m_Data);
}

void cGUIChooserBase::SetupNameText() {
    if (m_Name.IsValid())
        m_Name.SetScaleText(Cut(GetNameText(), NameCapacity), -1.0f, kSmallestSize);
}

// Wraps to the nearest end rather than by modulo: with five options both -1 and -3 give 4, and 5
// or 7 gives 0. The fade and the event happen only for a real change on an active chooser that is
// past its in clip; otherwise the index is just stored.
void cGUIChooserBase::SetSelected(int index) {
    const int count = m_Options.getCount();
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    const bool shown = m_State == State_Idle || m_State == State_FadeOut || m_State == State_FadeIn;
    if (IsFlagSet(GUI::ComponentFlag_Active) && shown && index != m_Selected) {
        // Still draws the old option, as m_Selected has not changed yet. If a fade was already
        // running, this puts the previous choice back at full alpha, so the new fade starts from a
        // defined picture. The new option is drawn by Update once alpha has reached zero.
        SetOption();
        m_Alpha = m_FullAlpha;
        SetOptionAlpha(m_FullAlpha);
        m_State = State_FadeOut;
        // Stored before the event goes out, so that a listener asking for the selection gets the
        // new one.
        m_Selected = index;
        GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
        return;
    }
    m_Selected = index;
}

void cGUIChooserBase::SetSelectedByData(int value) {
    for (int i = 0; i < m_Options.getCount(); ++i)
        if (m_Options[i].m_Value == value) {
            SetSelected(i);
            return;
        }
}

void cGUIChooserBase::PlayStepSound() {
    PlaySound(KELGUI::SFX_SettingsOnOff);
}

// A step callback may replace the plain addition, for example to skip options. Its result still
// goes through SetSelected, so it may run past either end, and returning the current index changes
// nothing.
void cGUIChooserBase::Step(int step) {
    const int target = m_StepCallback.hasFunction() && !m_StepCallback.isNull()
                           ? m_StepCallback(m_Selected, step, this)
                           : m_Selected + step;
    SetSelected(target);
}

// The flags are compared as whole values, so a combination of flags matches none of the cases. The
// sound belongs to the key press, not to the change: with a single option, next goes from 0 to 1,
// wraps back to 0 and raises no event, yet is heard.
bool cGUIChooserBase::OnButtonEvent(GUI::sButtonEventData& event) {
    const bool next = event.button == m_NextButton || event.button == m_AltNextButton;
    if (event.flags == GUI::ButtonFlag_Held)
        return next; // a held next is swallowed; a held previous goes on
    if (event.flags != GUI::ButtonFlag_Press && event.flags != GUI::ButtonFlag_Repeat)
        return false;
    if (next) {
        PlayStepSound();
        Step(1);
        return true;
    }
    if (event.button == m_PrevButton) {
        PlayStepSound();
        Step(-1);
        return true;
    }
    return false;
}

void cGUIChooserBase::OnClicked(int id) {
    if (id == m_NextButton) {
        PlayStepSound();
        Step(1);
    } else if (id == m_PrevButton) {
        PlayStepSound();
        Step(-1);
    }
}

// The arrows get the event, but the result stays false, so the caller is not told whether an arrow
// used it.
bool cGUIChooserBase::OnTouchEvent(GUI::sTouchEventData& event) {
    ForArrows([&](cGUIAnimatedTouchButton& arrow) {
        if (arrow.m_Active)
            arrow.OnTouchEvent(event);
    });
    return false;
}

void cGUIChooserBase::OnGesture(GUI::sGestureData& gesture) {
    ForArrows([&](cGUIAnimatedTouchButton& arrow) {
        if (arrow.m_Active)
            arrow.OnGesture(gesture);
    });
    // The arrows see the gesture first, and one already marked consumed is left alone. The flag is
    // set before stepping. dy is truncated to a whole number of options and its sign gives the
    // direction: without a callback, dy = -2 at index 1 asks for -1, which wraps to the last
    // option.
    if (gesture.kind == GUI::Gesture_WheelStep && (gesture.flags & GUI::GestureFlag_Consumed) == 0 &&
        m_TouchNode.m_TrackedTouch == GUI::TouchId_Pending) {
        gesture.flags |= GUI::GestureFlag_Consumed;
        Step(int(gesture.dy));
        PlayStepSound();
    }
}

void cGUIChooserBase::OnFocusChange() {
    if (IsFocused())
        m_Name.SetSelectionTextColor(false);
    else
        m_Name.SetDefaultTextColor(false);
}

// While the delay or the in clip is running, only the flag and the event take effect. All clips
// share one player, so "select" would cut the in clip short; Update catches up with clip and
// colour when State_In ends.
void cGUIChooserBase::OnFocused() {
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    if (m_State >= State_Idle && m_State <= State_Out) {
        PlayClip("select");
        OnFocusChange();
    }
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

// Deactivate clears the focus flag itself, so a focus loss reported after it returns here and
// can't replace the out clip with "default".
void cGUIChooserBase::OnFocusLost() {
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (m_State >= State_Idle && m_State <= State_Out) {
        PlayClip("default");
        OnFocusChange();
    }
}

// m_FullAlpha is the level at which fades end. An idle option is dimmed at once, while a running
// fade is left to finish at the new level: fading in, it stops at 0.4 instead of 1.0. When
// inactive, only the level and the flag change, and Update works out the alpha from the flag on
// the next activation.
void cGUIChooserBase::Disable() {
    if (IsFlagSet(GUI::ComponentFlag_Active)) {
        if (m_State == State_Idle) {
            SetOptionAlpha(kDisabledAlpha);
            m_Alpha = kDisabledAlpha;
        }
        SetCaptionAlpha(kDisabledAlpha);
    }
    m_FullAlpha = kDisabledAlpha;
    m_Flags &= ~uint32_t(ComponentFlag_NavEnabled);
}

void cGUIChooserBase::Enable() {
    if (IsFlagSet(GUI::ComponentFlag_Active)) {
        if (m_State == State_Idle) {
            SetOptionAlpha(1.0f);
            m_Alpha = 1.0f;
        }
        SetCaptionAlpha(1.0f);
    }
    m_FullAlpha = 1.0f;
    m_Flags |= ComponentFlag_NavEnabled;
}

// Ends in State_Delay whatever the delay is, so the texts are always set up by Update. With
// m_Delay = 0.3 the node stays hidden until 0.3 has been counted down, with 0 the clip starts at
// the first Update, and with -1 the clip is posed at its end and the node is visible immediately.
void cGUIChooserBase::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_DelayLeft = 0;
    m_State = State_Delay;
    m_Clip = ClipIndex("in");
    if (m_Btn.IsValid())
        m_Btn.Hide();
    cGameGUIQOAnim* anim = Anim();
    if (m_Clip < 0)
        return;
    if (m_Delay > kNoDelay) {
        // Makes the in clip current but holds it still while the delay counts down; Update starts
        // it.
        anim->ActivateClip(m_Clip);
        anim->m_Playing = false;
        m_DelayLeft = m_Delay;
        m_NodeOwner.Hide();
    } else {
        PoseAtEnd(anim, m_Clip);
        m_NodeOwner.Show();
    }
}

// Reuses State_Delay for the wait before the out clip; Update tells the two directions apart by
// the Active flag, which is why that flag is cleared here. The focus flag goes before
// OnFocusChange, so the text returns to its default colour.
void cGUIChooserBase::Deactivate() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_Focused);
    m_Flags |= kBusy;
    OnFocusChange();
    cGameGUIQOAnim* anim = Anim();
    if (anim != nullptr)
        anim->m_Playing = false;
    m_Clip = ClipIndex("out");
    m_State = State_Delay;
    if (m_Clip >= 0) {
        if (m_Delay > kNoDelay) {
            anim->ActivateClip(m_Clip);
            anim->m_Playing = false;
            m_DelayLeft = m_Delay;
        } else {
            PoseAtEnd(anim, m_Clip);
            // The clip already stands at its end, so the delay step, which would show the node and
            // set up the caption again, is skipped.
            m_State = State_Out;
        }
    }
    m_TouchNode.Deactivate();
    ForArrows([](cGUIAnimatedTouchButton& arrow) { arrow.Deactivate(); });
}

// Ends everything at once, whatever state the chooser is in: no out clip is awaited, and the busy
// flag is dropped here.
void cGUIChooserBase::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | kBusy | ComponentFlag_Focused);
    m_State = State_Idle;
    m_TouchNode.InvalidateTouch();
    ForArrows([](cGUIAnimatedTouchButton& arrow) { arrow.InvalidateTouch(); });
    m_NodeOwner.Hide();
}

// The delay and the clips follow time, but the fade moves by a fixed step per call. From 1.0 it
// takes about ten updates down to zero and about ten back up, whatever dt is.
void cGUIChooserBase::Update(float dt) {
    const bool active = IsFlagSet(GUI::ComponentFlag_Active);
    cGameGUIQOAnim* anim = Anim();
    switch (m_State) {
    case State_Delay:
        m_DelayLeft -= dt;
        if (m_DelayLeft > 0)
            break;
        // Show comes first because a hidden node has no text object, so caption and option could
        // not be fitted before it.
        m_NodeOwner.Show();
        SetupNameText();
        if (m_Btn.IsValid())
            m_Btn.Hide();
        // A node shown again may have reset its player: a counted-down clip starts afresh.
        if (anim != nullptr && m_Clip >= 0) {
            if (m_Delay > kNoDelay)
                KELWidgets::PlayClip(anim, m_Clip);
            anim->m_Playing = true;
            anim->m_Loop = false;
        }
        if (active) {
            m_State = State_In;
            // The first option is the default when the owner chose none. With an empty list the
            // index is 0 as well, which is why the drawing code checks it against the option
            // count.
            if (m_Selected < 0)
                m_Selected = 0;
            SetOption();
            SetOptionPos();
            m_FullAlpha = IsFlagSet(ComponentFlag_NavEnabled) ? 1.0f : kDisabledAlpha;
            m_Alpha = m_FullAlpha;
            SetOptionAlpha(m_Alpha);
            SetCaptionAlpha(m_Alpha);
            m_Name.SetDefaultTextColor(false);
        } else {
            m_State = State_Out;
        }
        break;
    case State_In:
        if (Finished(anim)) {
            m_State = State_Idle;
            // Touch input opens only when the in clip is over, so the chooser can't be clicked
            // while it is still moving in.
            m_TouchNode.Activate();
            ForArrows([](cGUIAnimatedTouchButton& arrow) { arrow.Activate(); });
            if (IsFocused()) {
                PlayClip("select");
                OnFocusChange();
            }
        }
        break;
    case State_FadeOut:
        m_Alpha -= kFadeStep;
        if (m_Alpha <= 0) {
            m_Alpha = 0;
            m_State = State_FadeIn;
            // Swaps the content at the moment the old option has become invisible. m_Selected has
            // held the new index since SetSelected.
            SetOption();
        }
        SetOptionAlpha(m_Alpha);
        break;
    case State_FadeIn:
        m_Alpha += kFadeStep;
        if (m_Alpha >= m_FullAlpha) {
            m_Alpha = m_FullAlpha;
            m_State = State_Idle;
        }
        SetOptionAlpha(m_Alpha);
        break;
    case State_Out:
        if (Finished(anim)) {
            m_State = State_Idle;
            m_Flags &= ~kBusy;
        }
        break;
    default:
        break;
    }
    ForArrows([dt](cGUIAnimatedTouchButton& arrow) { arrow.Update(dt); });
}

// ---- cGUIChooser

void cGUIChooser::SetupNodes() {
    cGUIChooserBase::SetupNodes();
    Bind(m_Option, "Option");
    Bind(m_TopText, "TopText");
}

void cGUIChooser::OnFocusChange() {
    cGUIChooserBase::OnFocusChange();
    if (IsFocused())
        m_Option.SetSelectionTextColor(false);
    else
        m_Option.SetDefaultTextColor(false);
}

// The option gets half of the caption's width, so a caption box of 4.0 gives 2.0. Without a
// caption rectangle the box width is doubled and halved again, which leaves it unchanged.
void cGUIChooser::SetOption() {
    cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr;
    const cGUIQOTextNode* node = TextNodeOf(m_Option);
    const cGUIQOTextNode* name = TextNodeOf(m_Name);
    if (option == nullptr || node == nullptr)
        return;
    const float area = name != nullptr && name->m_Rectangle != nullptr ? name->m_Rectangle->width()
                                                                       : option->m_BoxWidth * 2.0f;
    option->m_BoxWidth = area / 2.0f;
    FitText(option, GetOptionName(m_Selected), GUI::cGUITextCreator::eAlign_Center,
            GUI::cGUITextCreator::eAlign_Left, node->m_FontSize, kSmallestSize);
}

void cGUIChooser::SetOptionAlpha(float alpha) {
    if (cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr)
        option->SetAlpha(alpha);
}

// Places caption and option as one block, with offsets measured from the middle of the caption's
// rectangle. With A = 4, n = 1.5 and o = 1 the total is 2.55; centred, free is 0.725, the caption
// starts at -1.275 and the option at 0.275, ending at 1.275.
void cGUIChooser::SetOptionPos() {
    cRenderableTextObject* caption = NameText();
    cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr;
    const cGUIQOTextNode* name = TextNodeOf(m_Name);
    if (caption == nullptr || option == nullptr || name == nullptr || name->m_Rectangle == nullptr)
        return;
    const float A = name->m_Rectangle->width();
    const Qo::PureUcs2 text = Cut(GetNameText(), NameCapacity);
    caption->m_BoxWidth = A;
    // The caption is fitted to the left whatever its node says; the node's horizontal alignment is
    // applied below, to the block as a whole.
    FitText(caption, text, name->m_VAlign, GUI::cGUITextCreator::eAlign_Left, name->m_FontSize, 6.0f);
    float n = TextWidth(caption);
    const float o = TextWidth(option);
    if (A < n + o + kGap) {
        // Only the caption gives way when both don't fit. The 0.1 covers kGap and leaves the same
        // again as slack: with A = 4 and o = 1 the caption is refitted into 2.9, so the block
        // takes at most 3.95.
        caption->m_BoxWidth = A - o - 0.1f;
        FitText(caption, text, name->m_VAlign, GUI::cGUITextCreator::eAlign_Left, name->m_FontSize, 6.0f);
        n = TextWidth(caption);
    }
    const float total = n + o + kGap;
    float free = 0;
    switch (CheckedAlignment(name->m_HAlign)) {
    case GUI::cGUITextCreator::eAlign_Right:
        free = A - total;
        break;
    case GUI::cGUITextCreator::eAlign_Left:
        free = 0;
        break;
    default:
        free = (A - total) / 2.0f;
        break;
    }
    float captionX = free - A / 2.0f;
    float optionX = captionX + n + kGap;
    // Mirrored screens swap the two inside the same block. In the example above the option starts
    // at -1.275 and the caption at -0.225, and the block still ends at 1.275.
    if (GUI::gGUI.m_Host != nullptr && GUI::gGUI.m_Host->IsMirrored()) {
        optionX = captionX;
        captionX = optionX + o + kGap;
    }
    caption->m_TextOffset.x = captionX;
    option->m_TextOffset.x = optionX;
    // Both texts take the caption's matrix, so that their offsets count from the same origin.
    const Qo::Matrix_float world = name->m_Rectangle->currentWorldMatrix();
    caption->SetWorldMatrix(world);
    option->SetWorldMatrix(world);
}

// The blink keeps alpha between 0.5 and 1.0: 0.5 at time 0, 1.0 near 1.57 and 0.5 again near 3.14.
// The time stands still while the text is off, so the blink resumes where it stopped. Show
// precedes AsText because a hidden node yields no text object.
void cGUIChooser::Update(float dt) {
    cGUIChooserBase::Update(dt);
    if (!m_TopText.IsValid())
        return;
    if (m_TopTextVisible) {
        m_TopTextTime += dt;
        m_TopText.Show();
        const float s = std::fabs(std::sin(m_TopTextTime));
        if (cRenderableTextObject* top = m_TopText.AsText())
            top->SetAlpha(0.5f + 0.5f * (s < 1.0f ? s : 1.0f));
    } else {
        m_TopText.Hide();
    }
}

// ---- cMETROChooser

void cMETROChooser::SetupNodes() {
    cGUIChooserBase::SetupNodes();
    Bind(m_Option, "Option");
}

// Draws the option's stored text without a string table lookup, so a key given to AddOption
// appears as written. The box height is 0.66 of the caption's, for example 0.99 for a height of
// 1.5.
void cMETROChooser::SetOption() {
    cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr;
    const cGUIQOTextNode* node = TextNodeOf(m_Option);
    const cGUIQOTextNode* name = TextNodeOf(m_Name);
    if (option == nullptr || node == nullptr)
        return;
    if (name != nullptr && name->m_Rectangle != nullptr)
        option->m_BoxHeight = 0.66f * name->m_Rectangle->height();
    const Qo::PureUcs2 text = m_Selected >= 0 && m_Selected < m_Options.getCount()
                                  ? Qo::PureUcs2(m_Options[m_Selected].m_Text)
                                  : Qo::PureUcs2();
    FitText(option, text, GUI::cGUITextCreator::eAlign_Top, GUI::cGUITextCreator::eAlign_Left,
            node->m_FontSize, kSmallestSize);
}

void cMETROChooser::SetOptionAlpha(float alpha) {
    if (cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr)
        option->SetAlpha(alpha);
}

// The vertical counterpart of the side by side layout. With H = 1, c = 0.5 and o = 0.3 both fit:
// the caption's offset is 0.5 and the option's is 0.5 - 0.5 - 0.05 = -0.05. With c = 0.8 they
// don't, and the caption is refitted into 1 - 0.3 - 0.1 = 0.6.
void cMETROChooser::SetOptionPos() {
    cRenderableTextObject* caption = NameText();
    cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr;
    const cGUIQOTextNode* name = TextNodeOf(m_Name);
    if (caption == nullptr || option == nullptr || name == nullptr || name->m_Rectangle == nullptr)
        return;
    const float H = name->m_Rectangle->height();
    const Qo::PureUcs2 text = Cut(GetNameText(), NameCapacity);
    caption->m_BoxHeight = H;
    m_Name.SetScaleText(text, -1.0f, kSmallestSize);
    float c = TextHeight(caption);
    const float o = TextHeight(option);
    if (H < c + o + kGap) {
        caption->m_BoxHeight = H - o - 0.1f;
        m_Name.SetScaleText(text, -1.0f, kSmallestSize);
        c = TextHeight(caption);
    }
    caption->m_TextOffset.y = H / 2.0f;
    option->m_TextOffset.y = H / 2.0f - c - kGap;
    const Qo::Matrix_float world = name->m_Rectangle->currentWorldMatrix();
    caption->SetWorldMatrix(world);
    option->SetWorldMatrix(world);
}

// ---- cGUITextureChooser

void cGUITextureChooser::SetupNodes() {
    cGUIChooserBase::SetupNodes();
    Bind(m_Option, "Option");
}

void cGUITextureChooser::Activate() {
    cGUIChooserBase::Activate();
    cGUIQOPlaneNode* plane = m_Btn.IsValid() ? m_Btn.AsPlane() : nullptr;
    m_PlaneMaterial = plane != nullptr ? plane->GetMaterial(0) : nullptr;
}

void cGUITextureChooser::Deactivated() {
    cGUIChooserBase::Deactivated();
    m_PlaneMaterial = nullptr;
}

// Looks at the stored text, not the translated name, so a file name works as an option without a
// string table entry.
bool cGUITextureChooser::ShowsTexture() const {
    return m_Selected >= 0 && m_Selected < m_Options.getCount() &&
           EndsWith(m_Options[m_Selected].m_Text, ".qot");
}

void cGUITextureChooser::SetOption() {
    cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr;
    cGUIQOPlaneNode* plane = m_Btn.IsValid() ? m_Btn.AsPlane() : nullptr;
    if (ShowsTexture()) {
        const Qo::PureUcs2 text = m_Options[m_Selected].m_Text;
        char name[65];
        int n = 0;
        // The texture name is plain 8-bit text: characters from 128 up become '_', and the copy
        // stops at 64 so that the terminator fits into the 65th place.
        for (; n < text.getLength() && n < 64; ++n)
            name[n] = char(text[n] < 128 ? text[n] : '_');
        name[n] = 0;
        // The previous texture is released before the next one is created, so the chooser holds
        // one at a time.
        m_Texture.Destroy();
        m_Texture.Create(Qo::PureString(name, n), true);
        m_Btn.Show();
        if (plane != nullptr && m_Texture.GetTexture() != nullptr)
            m_Texture.SetPlane(plane->m_PlaneSpace, 0);
        // Empties the text so that a former option's words don't stay beside the picture.
        if (option != nullptr)
            option->SetScaleText(Qo::PureUcs2(), GUI::cGUITextCreator::eAlign_Center,
                                 GUI::cGUITextCreator::eAlign_Left, -1.0f, kSmallestSize, 1.0f, true, 0.0f);
        return;
    }
    // Takes the plane off the chooser's own texture before hiding it. m_Texture itself is kept
    // until the next texture option or the destructor.
    if (plane != nullptr)
        plane->SetDefaultTexture(true);
    if (m_Btn.IsValid())
        m_Btn.Hide();
    const cGUIQOTextNode* node = TextNodeOf(m_Option);
    if (option != nullptr && node != nullptr)
        FitText(option, GetOptionName(m_Selected), GUI::cGUITextCreator::eAlign_Center,
                GUI::cGUITextCreator::eAlign_Left, node->m_FontSize, kSmallestSize);
}

// Pictures don't fade. The fade states still run for them, and the picture is exchanged in one go
// when m_Alpha reaches zero.
void cGUITextureChooser::SetOptionAlpha(float alpha) {
    if (ShowsTexture())
        return;
    if (cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr)
        option->SetAlpha(alpha);
}

void cGUITextureChooser::SetOptionPos() {
    cRenderableTextObject* caption = NameText();
    cRenderableTextObject* option = m_Option.IsValid() ? m_Option.AsText() : nullptr;
    const cGUIQOTextNode* name = TextNodeOf(m_Name);
    if (caption == nullptr || name == nullptr || name->m_Rectangle == nullptr)
        return;
    const float A = name->m_Rectangle->width();
    const float n = TextWidth(caption);
    const Qo::Matrix_float world = name->m_Rectangle->currentWorldMatrix();
    if (ShowsTexture()) {
        // Centres caption and icon together, with no gap between them. With A = 4 and n = 1.36 the
        // caption starts at (4 - 1.36 - 0.64) / 2 - 2 = -1.0; the icon's centre is at -1.0 + 1.36
        // + 0.32 = 0.68, so it ends at 1.0.
        const float captionX = ((A - n) - kIconWidth) / 2.0f - A / 2.0f;
        caption->m_TextOffset.x = captionX;
        caption->SetWorldMatrix(world);
        cGUIQOPlaneNode* plane = m_Btn.IsValid() ? m_Btn.AsPlane() : nullptr;
        if (plane != nullptr) {
            Qo::Matrix_float at = world;
            // A plane has no text offset, so it is moved through its matrix instead: row 0 is the
            // caption's own x axis in world space, which keeps the icon in line when the caption
            // is rotated or scaled. Elements 12 to 14 hold the translation.
            const Qo::Vector3_float right = world.getRow3(0) * (captionX + n + kIconWidth / 2.0f);
            at.m[12] += right.x;
            at.m[13] += right.y;
            at.m[14] += right.z;
            m_Btn.SetWorldMatrix(at);
        }
        return;
    }
    const float o = TextWidth(option);
    const float captionX = (A - (n + o + kGap)) / 2.0f - A / 2.0f;
    caption->m_TextOffset.x = captionX;
    caption->SetWorldMatrix(world);
    if (option != nullptr) {
        option->m_TextOffset.x = captionX + n + kGap;
        option->SetWorldMatrix(world);
    }
}
