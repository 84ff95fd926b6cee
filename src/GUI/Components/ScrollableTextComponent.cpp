/*
 * Lays out a text, measures how far it overflows its box, and moves it between offset 0 and that
 * overflow. SetText decides whether scrolling is possible at all; Update then runs a state machine
 * in which a touch drags the text, held buttons drive a smooth scroller, and the release of either
 * leads into a glide that ends in the idle state. All routes move the text through SetTextOffset,
 * and the offset is read back from the text object itself, so drags and button scrolls start from
 * where the text really is.
 */
#include "GUI/Components/ScrollableTextComponent.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

QO_RTI_DEFINE(cScrollableTextComponent, "cScrollableTextComponent");

namespace {

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

// ---- the touch area -----------------------------------------------------------------------------

void cScrollableTextTouchArea::OnTouchEnter(int touchId) {
    if (m_Component != nullptr)
        m_Component->OnTouchEnter(touchId);
}

void cScrollableTextTouchArea::OnGesture(GUI::sGestureData& gesture) {
    cGUITouchArea::OnGesture(gesture);
    if (m_Component != nullptr)
        m_Component->OnGesture(gesture);
}

// ---- the component ------------------------------------------------------------------------------

cScrollableTextComponent::cScrollableTextComponent(GUI::cGUIComponentGroup* group,
                                                   const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                   const Qo::PureString& nodeName,
                                                   const sDescriptor& descriptor, int id)
    : tBasicNavComponent<cScrollableTextTouchArea>(group, movie, nodeName, id), m_Descriptor(descriptor) {
    Init();
}

cScrollableTextComponent::cScrollableTextComponent() {
    Init();
}

// Both constructors come through here, because the touch area and the scroll-bar target need their
// way back to this component before events reach them.
void cScrollableTextComponent::Init() {
    m_TouchNode.m_Component = this;
    m_ScrollBarTarget.m_Owner = this;
}

cObjectPtr cScrollableTextComponent::TouchCast(cObjectPtr p) {
    if (p.object == nullptr)
        return cObjectPtr();
    // The conversion to the interface pointer happens here, with the concrete type known, so the
    // returned address is that of the touch area and not of the component.
    GUI::cGUITouchInputHandler* area = &static_cast<cScrollableTextComponent*>(p.object)->m_TouchNode;
    return cObjectPtr(area, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

// Relative units matter later: the scroll code multiplies touch values by the area's height to get
// text units. Without a valid scroll area the touch area is left as it was.
void cScrollableTextComponent::InitTouchArea() {
    if (m_ScrollArea.IsValid())
        m_TouchNode.Init(m_ScrollArea.m_Movie, m_ScrollArea.m_Node, cGUITouchAreaBase::Filter_Vertical,
                         cGUITouchAreaBase::Type_Relative);
}

void cScrollableTextComponent::PostInitialize() {
    m_Scrollable = false;
    m_Glide.m_Acceleration = 15.0f;
    m_Glide.m_Deceleration = 30.0f;
    m_ScrollLimit = 0.0f;
    SetupNodes();
    // SetupNodes sets up the touch area only when it looks up the areas itself; this call also
    // covers areas handed in from outside.
    InitTouchArea();
}

void cScrollableTextComponent::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cBasicGUIComponent::SetMovie(movie);
    // The touch area was set up with the scroll area's movie and node, so it is set up again after
    // the base class has taken the new movie.
    InitTouchArea();
}

void cScrollableTextComponent::SetupNodes() {
    m_Text.Invalidate();
    if (!m_NodeOwner.IsValid())
        return;
    if (cGUIQOMovieNode* text = m_NodeOwner.FindNodeByName(Qo::PureString("Text")))
        m_Text.Set(m_NodeOwner.m_Movie, text);
    // External areas were given through Init and are not children to be found by name, so they
    // must survive a new node setup.
    if (!m_Descriptor.m_ExternalAreas) {
        m_ClipArea.Invalidate();
        m_ScrollArea.Invalidate();
        if (cGUIQOMovieNode* clip = m_NodeOwner.FindNodeByName(Qo::PureString("ClipArea")))
            m_ClipArea.Set(m_NodeOwner.m_Movie, clip);
        if (cGUIQOMovieNode* scroll = m_NodeOwner.FindNodeByName(Qo::PureString("ScrollArea")))
            m_ScrollArea.Set(m_NodeOwner.m_Movie, scroll);
        InitTouchArea();
    }
}

void cScrollableTextComponent::Init(cGUIQOMovieNodeOwner& clipArea, cGUIQOMovieNodeOwner& scrollArea) {
    m_ClipArea.Set(clipArea.m_Movie, clipArea.m_Node);
    m_ScrollArea.Set(scrollArea.m_Movie, scrollArea.m_Node);
    InitTouchArea();
}

void cScrollableTextComponent::AddTo(GUI::cGUITouchHandler* list) {
    if (list != nullptr)
        list->AddEventHandler(&m_TouchNode);
}

float cScrollableTextComponent::BoxHeight() const {
    const cRenderableTextObject* text = m_Text.AsText();
    return text != nullptr ? text->m_BoxHeight : 0.0f;
}

void cScrollableTextComponent::SetText(const Qo::PureString& key, int horizontal, int vertical) {
    if (GUI::gGUI.m_Host == nullptr)
        return;
    SetText(GUI::gGUI.m_Host->GetText(key), horizontal, vertical);
}

void cScrollableTextComponent::SetText(const Qo::PureUcs2& text, int horizontal, int vertical) {
    // A drag, button scroll or glide still running belongs to the old text's offsets and limit, so
    // it is dropped first.
    m_State = State_Idle;
    m_ButtonDirection = Direction_None;
    cGUIQOTextNode* node = dynamic_cast<cGUIQOTextNode*>(m_Text.m_Node);
    cRenderableTextObject* object = m_Text.AsText();
    if (node == nullptr || object == nullptr)
        return;
    if (horizontal == 0)
        horizontal = node->m_HAlign;
    if (vertical == 0)
        vertical = node->m_VAlign;
    // Longer texts are cut to MaxTextLength units, which is also the size of the upper-case buffer
    // below.
    Qo::PureUcs2 used(text.getUnits(), text.getLength() < MaxTextLength ? text.getLength() : MaxTextLength);
    // Declared outside the branch because the upper-cased text is built from these units and is
    // used until the end of the layout.
    unsigned short buffer[MaxTextLength];
    Qo::StaticUcs2 upper(buffer, MaxTextLength);
    if (node->m_ToUpperCase) {
        GUI::cGUITextCreator::MakeUpper(used, upper);
        used = Qo::PureUcs2(upper.getUnits(), upper.getLength());
    }
    const float boxWidth = object->m_BoxWidth;
    const float boxHeight = object->m_BoxHeight;
    bool laidOut = false;
    GUI::cGUITextCreator::sTextInfo info = {};
    if (GUI::cGUIBasicFont* font = node->GetFont()) {
        info = GUI::gGUI.m_TextCreator.GetTextInfo(
            used, *font, int(node->m_FontSize), boxWidth, boxHeight, GUI::cGUITextCreator::eAlign(vertical),
            GUI::cGUITextCreator::eAlign(horizontal), 1.0f, true, float(node->m_LineSpacing), false);
        laidOut = true;
    }
    // The margin of 0.05 keeps rounding in the measured height from making a fitting text
    // scrollable. In a box of height 100, a text of 100.04 stays fixed, while one of 130 scrolls
    // with an overflow of 30. Without a font nothing is measured and the text counts as fitting.
    if (laidOut && info.m_Height > boxHeight + 0.05f) {
        m_Scrollable = true;
        // Offset 0 has to show the first line, so an overflowing text ignores the requested
        // vertical alignment.
        vertical = GUI::cGUITextCreator::eAlign_Top;
        m_Overflow = info.m_Height - boxHeight;
    } else {
        m_Scrollable = false;
        m_Overflow = 0.0f;
    }
    m_ScrollLimit = m_Overflow;
    object->SetText(used, vertical, horizontal, 1.0f, true, 0.0f);
    SetTextOffset(0.0f);
    if (auto* clip = dynamic_cast<cGUIQOClipAreaNode*>(m_ClipArea.m_Node)) {
        clip->OnWorldMatrixChanged();
        m_Text.SetWorldBorder(m_ClipArea, 0);
    }
}

void cScrollableTextComponent::SetTextOffset(float offset) {
    cRenderableTextObject* object = m_Text.AsText();
    cGUIQOTextNode* node = dynamic_cast<cGUIQOTextNode*>(m_Text.m_Node);
    if (object == nullptr || node == nullptr || node->m_Rectangle == nullptr)
        return;
    // The text object stores the offset from half the box height: with a box of 100, offset 30 is
    // stored as 80, and GetTextOffset turns 80 back into 30. Both methods must use the same base.
    object->m_TextOffset.y = BoxHeight() * 0.5f + offset;
    // The node's matrix has to be current before it is handed to the text object, and the clip
    // border is set again after the move.
    node->ValidateWorldMatrix();
    object->SetWorldMatrix(node->m_Rectangle->currentWorldMatrix());
    if (m_ClipArea.IsValid())
        m_Text.SetWorldBorder(m_ClipArea, 0);
}

float cScrollableTextComponent::GetTextOffset() const {
    const cRenderableTextObject* object = m_Text.AsText();
    return object != nullptr ? object->m_TextOffset.y - BoxHeight() * 0.5f : 0.0f;
}

void cScrollableTextComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_TouchNode.Activate();
    m_ButtonDirection = Direction_None;
    m_ScrollingButton = -1;
    m_State = State_Idle;
    // Position and target start at the present offset, so activating the component does not make
    // the text jump.
    m_Glide.m_Pos = m_Glide.m_Target = GetTextOffset();
    m_Glide.m_Speed = 0.0f;
}

void cScrollableTextComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
}

void cScrollableTextComponent::Deactivated() {
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | uint32_t(ComponentFlag_Focused));
    m_TouchNode.Deactivate();
}

// Accepts held events only. The first one picks the direction and the button; after that just this
// button keeps the scroll alive, and the other one is refused until the scroll has ended. A drag
// takes precedence over buttons.
bool cScrollableTextComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.flags != GUI::ButtonFlag_Held || !m_Scrollable || m_State == State_TouchDrag)
        return false;
    if (m_State == State_ButtonScroll) {
        if (event.button != m_ScrollingButton)
            return false;
        m_ButtonHeld = true;
        return true;
    }
    if (event.button == m_Descriptor.m_PrevButton)
        m_ButtonDirection = Direction_Start;
    else if (event.button == m_Descriptor.m_NextButton)
        m_ButtonDirection = Direction_End;
    else
        return false;
    m_State = State_ButtonScroll;
    m_ScrollingButton = event.button;
    m_ButtonHeld = true;
    // A drag or the scroll bar may have moved the text without the scroller, so its position is
    // taken from the text again.
    m_Glide.m_Pos = GetTextOffset();
    m_Glide.m_MaxSpeed = m_Descriptor.m_ScrollSpeed;
    return true;
}

void cScrollableTextComponent::BeginDrag() {
    m_DragOffset = GetTextOffset();
    // Starting from the current touch value makes the first drag step zero, so the text does not
    // jump to the finger.
    m_LastTouchY = m_TouchNode.m_Value.y;
    m_State = State_TouchDrag;
    UpdateTouchScroll();
}

void cScrollableTextComponent::EndButtonScroll() {
    m_ButtonDirection = Direction_None;
    m_ScrollingButton = -1;
    m_ButtonHeld = false;
    m_State = State_Gliding;
    m_Glide.m_MaxSpeed = 0.0f;
    // The sign of the remaining speed picks the end to glide toward; the speed limit of 0 set
    // above makes the scroller brake on the way.
    m_Glide.m_Target = m_Glide.m_Speed > 0.0f ? m_ScrollLimit : 0.0f;
}

// A touch takes over from every other state, and a text that fits its box is never moved from
// here.
void cScrollableTextComponent::Update(float dt) {
    if (!m_Scrollable)
        return;
    const bool touching = m_TouchNode.IsProcessing();
    switch (m_State) {
    case State_Idle:
        if (touching)
            BeginDrag();
        break;
    case State_TouchDrag:
        if (touching) {
            UpdateTouchScroll();
        } else {
            FinishTouchScroll();
            // The glide takes its first step in the frame of the release, so the text does not
            // stand still for a frame.
            UpdateScroll(dt);
        }
        break;
    case State_ButtonScroll:
        if (!touching) {
            UpdateButtonScroll(dt);
        } else {
            EndButtonScroll();
            BeginDrag();
        }
        break;
    case State_Gliding:
        if (!touching)
            UpdateScroll(dt);
        else
            BeginDrag();
        break;
    default:
        break;
    }
}

void cScrollableTextComponent::UpdateTouchScroll() {
    const float y = m_TouchNode.m_Value.y;
    const float height = m_ScrollArea.AsArea() != nullptr ? m_TouchNode.GetAreaHeight() : 0.0f;
    // With an area height of 200 and an offset of 10, a finger moving from 0.50 to 0.55 adds 10
    // and gives 20.
    float d = m_DragOffset + height * (y - m_LastTouchY);
    m_LastTouchY = y;
    d = Clamp(d, 0.0f, m_ScrollLimit);
    // The clamped value is kept, so movement past a limit is not saved up and the text follows at
    // once when the finger turns back.
    m_DragOffset = d;
    SetTextOffset(d);
}

void cScrollableTextComponent::FinishTouchScroll() {
    const float height = m_ScrollArea.AsArea() != nullptr ? m_TouchNode.GetAreaHeight() : 0.0f;
    // The last touch movement becomes the start speed: height 200 and a delta of 0.02 give 132. A
    // negative speed glides toward the start, a positive one toward the end.
    m_Glide.m_Speed = height * m_TouchNode.m_Delta.y * 33.0f;
    m_Glide.m_Pos = m_DragOffset;
    m_State = State_Gliding;
    m_Glide.m_MaxSpeed = 0.0f;
    m_Glide.m_Target = m_Glide.m_Speed > 0.0f ? m_ScrollLimit : 0.0f;
}

void cScrollableTextComponent::UpdateScroll(float dt) {
    m_Glide.Update(dt);
    // Reaching either limit stops the movement dead; there is no bounce.
    if (m_Glide.m_Pos < 0.0f || m_Glide.m_Pos > m_ScrollLimit) {
        m_Glide.m_Pos = Clamp(m_Glide.m_Pos, 0.0f, m_ScrollLimit);
        m_Glide.m_Speed = 0.0f;
    }
    // A glide ends near its target or once its speed has met the limit. Since glides run with a
    // limit of 0, the second case means that the text has come to rest.
    if (std::fabs(m_Glide.m_Pos - m_Glide.m_Target) < 0.001f ||
        std::fabs(m_Glide.m_Speed - m_Glide.m_MaxSpeed) < 0.001f)
        m_State = State_Idle;
    SetTextOffset(m_Glide.m_Pos);
}

void cScrollableTextComponent::UpdateButtonScroll(float dt) {
    if (m_ButtonDirection == Direction_None)
        return;
    // The flag is used up here each frame and has to be set again by the next held event. A frame
    // without one therefore counts as the release, and no separate release event is needed.
    if (m_ButtonHeld) {
        m_Glide.m_Target = m_ButtonDirection == Direction_End ? m_ScrollLimit : 0.0f;
        m_ButtonHeld = false;
    } else {
        EndButtonScroll();
    }
    m_Glide.Update(dt);
    SetTextOffset(m_Glide.m_Pos);
}

bool cScrollableTextComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    return m_ScrollArea.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cScrollableTextComponent::OnFocused() {
    // Repeated touches on a focused text must not raise the focus event again.
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    GenerateEvent(GUI::ComponentEvent_FocusGained);
}

void cScrollableTextComponent::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
}

// The position is a fraction of the overflow: 0.25 with an overflow of 40 gives offset 10.
void cScrollableTextComponent::SetScrollPos(float pos) {
    SetTextOffset(Clamp(pos, 0.0f, 1.0f) * m_Overflow);
}

float cScrollableTextComponent::ScrollBar_GetScrollPos() const {
    if (!m_Scrollable)
        return 0.5f;
    return m_Overflow > 0.0f ? Clamp(GetTextOffset() / m_Overflow, 0.0f, 1.0f) : 0.0f;
}

float cScrollableTextComponent::GetScrollRangeSize() const {
    const float box = BoxHeight();
    // Written as a negated comparison so that a box height that is not a number is caught along
    // with zero and negative ones.
    if (!m_Scrollable || !(box > 0.0f))
        return 0.0f;
    // The result is the whole text in box heights: a box of 100 with an overflow of 50 gives 1.5.
    return (box + m_Overflow) / box;
}

void cScrollableTextComponent::ScrollBar_OnNext() {
    m_Glide.m_Pos += 0.4f;
    // The zero time step is there for the clamping and for placing the text.
    UpdateScroll(0.0f);
}

void cScrollableTextComponent::ScrollBar_OnPrev() {
    m_Glide.m_Pos -= 0.4f;
    UpdateScroll(0.0f);
}
