/*
 * Runs one info pane's life as a screen and the two dials that slide panes past each other. A pane
 * opens through ActivatePane, is polled by OnActivate until it arrives, and leaves through
 * DeActivatePane and OnDeactivate; m_SlideState records how far it is. When the dial brings a pane
 * in, activation with flags 2 parks it and TouchActivationFinished releases it. The dial turns the
 * layer's panes into equal-width options, activates those in view and reports the nearest one to
 * the layer as the focused pane. Header text, scroll bar and clip areas fall back to the layer
 * when the pane has none of its own.
 */
#include "KEL_GUI/InfoPane/InfoPane.h"

#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/DialPageHelpers.h"
#include "KEL_GUI/Components/IndicatorComponents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/InfoPane/TableIconComponent.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Animation.h"
#include "Qo/Format.h"
#include "Qo/Space.h"

#include <cmath>

tAbstractClassRTI cInfoPane::s_ClassRTI(Qo::PureString("cInfoPane"));
tAbstractClassRTI cInfoPaneDialSwitchBase::s_ClassRTI(Qo::PureString("cInfoPaneDialSwitchBase"));
QO_RTI_DEFINE(cInfoPaneDefaultDialSwitch, "cInfoPaneDefaultDialSwitch");
QO_RTI_DEFINE(cInfoPaneQOADialSwitch, "cInfoPaneQOADialSwitch");

namespace {

// OnActivate leaves the slide alone for a dt of this size or smaller; a dt of exactly 0.01 is
// skipped too.
const float kArrivalStep = 0.01f;

// Gives null both for an unbound owner and for a node that is not a model, so callers need one
// test before they touch the root.
cGUIQOModelNode* ModelOf(const cGUIQOMovieNodeOwner& owner) {
    return owner.IsValid() ? cGUIQOMovieNode::AsModelNode(owner.m_Node) : nullptr;
}

} // namespace

// ---- cInfoPane ----------------------------------------------------------------------------------

GUI::cGUIComponent* cInfoPane::CreateByClass(const Qo::String& className, const char* path, int id) {
    // Null here means "no such component", which is also how the callers read it; a pane without a
    // component group simply gets no indicator or scroll bar.
    if (m_ComponentGroup == nullptr || m_Screen == nullptr)
        return nullptr;
    return KELWidgets::CreateComponentByClass(*m_ComponentGroup, m_Screen->m_Movie, className,
                                              Qo::PureString(path), id, Qo::PureString("info pane"));
}

// Builds the optional parts of the pane. A part that cannot be made leaves its member null, and
// the other methods read that null as "use the layer's" or "do nothing". SetupNodes comes last and
// is virtual, so a subclass finds the components made here when it binds its own nodes.
void cInfoPane::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    if (GUI::cGUIComponent* indicator = CreateByClass(m_IndicatorClass, "Root.Indicator", Id_Indicator))
        m_Indicator = indicator->GetInterface<cIndicatorInterface>();
    m_ScrollBar = CreateByClass(m_ScrollBarClass, "Root.ScrollBar", Id_ScrollBar);
    if (auto* bar = dynamic_cast<cGUIScrollBar*>(m_ScrollBar))
        bar->SetPlayAnimOnDeactivate(false);
    // Without this registration the bar would be drawn but get no touches from the screen's touch
    // handler.
    if (m_ScrollBar != nullptr && m_TouchHandler != nullptr)
        if (auto* touch = m_ScrollBar->GetInterface<GUI::cGUITouchInputHandler>())
            m_TouchHandler->AddEventHandler(touch);
    // Tests whether the movie has the node before a component is made for it. A null m_HeaderLabel
    // therefore means that the movie has no header, and that is what sends the header text to the
    // layer.
    auto exists = [&](const char* path) {
        cGUIQOMovieNodeOwner probe;
        probe.Set(movie, Qo::PureString(path));
        return probe.IsValid();
    };
    if (exists("Root.TableIcon"))
        m_TableIcon =
            new cTableIconComponent(m_ComponentGroup, movie, Qo::PureString("Root.TableIcon"), Id_TableIcon);
    if (exists("Root.Header"))
        m_HeaderLabel = new cSimpleLabelComponent(m_ComponentGroup, movie, Qo::PureString("Root.Header"),
                                                  Id_Header, true);
    if (exists("Root.PaneBox.PanelName"))
        m_PanelNameLabel = new cSimpleLabelComponent(
            m_ComponentGroup, movie, Qo::PureString("Root.PaneBox.PanelName"), Id_PanelName, false);
    SetupNodes();
}

// A path the movie lacks leaves its owner invalid, which GetContentClipArea and GetHeaderClipArea
// use to choose the layer's node instead.
void cInfoPane::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_ContentClipArea.Set(movie, Qo::PureString("Root.ContentClipArea"));
    m_HeaderClipArea.Set(movie, Qo::PureString("Root.HeaderClipArea"));
    m_ListBoxClipArea.Set(movie, Qo::PureString("Root.ListBoxClipArea"));
}

// The layer's orientation wins, so that a pane follows the layer it sits in; the base answer
// serves a pane without a layer.
int cInfoPane::GetOrientation() const {
    return m_Layer != nullptr ? m_Layer->GetOrientation() : cOrientedScreenHandler::GetOrientation();
}

void cInfoPane::Activate(int flags) {
    ActivatePane(flags);
}

void cInfoPane::Deactivate(int flags) {
    DeActivatePane(flags);
}

// Starts the pane and clears m_Arrived, so Activated will run again for this opening. Flags 2 end
// in Slide_Placed, where OnActivate keeps returning false until TouchActivationFinished. Other
// flags put the pane in the centre and settle it at once; the next OnActivate then reports the
// arrival.
void cInfoPane::ActivatePane(int flags) {
    m_SlideState = Slide_In;
    m_Active = true;
    m_Arrived = false;
    // Shown before it is placed: showing a model takes its place from the model's own dummy.
    if (m_Screen != nullptr && m_Screen->m_Movie && !m_Screen->m_Movie->m_Shown)
        m_Screen->m_Movie->Show();
    // The size is the number of configured panes, not of valid ones, because m_Index counts in
    // configuration order. With panes 0, 1 and 2 of which 1 is invalid, pane 2 still selects mark
    // 2 of 3.
    if (m_Indicator != nullptr && m_Layer != nullptr) {
        m_Indicator->SetSize(m_Layer->GetPaneCount());
        m_Indicator->SetSelected(m_Index);
    }
    if (m_HeaderLabel != nullptr)
        m_HeaderLabel->SetText(GetHeaderText());
    cGUIQOModelNode* root = m_Screen != nullptr ? ModelOf(*m_Screen) : nullptr;
    // Hangs the root on the layer's centre position, the frame in which the slide offsets of
    // InitAnimations are expressed. The parent space changes here, so the cached world matrix has
    // to be made again.
    if (!m_UseQOA && root != nullptr) {
        m_Slide.SetTarget(m_Screen->m_Movie, root);
        if (m_Layer != nullptr && m_Layer->GetDummySpaceMain() != nullptr)
            root->m_PosSpace = m_Layer->GetDummySpaceMain();
        root->InvalidateWorldMatrix();
    }
    // Leaves before the seek below: the dial decides where this pane stands, and centring it would
    // make it jump for a frame.
    if (flags == 2) {
        m_SlideState = Slide_Placed;
        return;
    }
    if (!m_UseQOA)
        SeekSlide(0.5f);
    m_SlideState = Slide_Settled;
}

void cInfoPane::SeekSlide(float position) {
    m_Slide.Seek(position);
    // The offset takes effect only with the world matrix made again.
    if (cGUIQOModelNode* root = ModelOf(m_Slide.m_Owner))
        root->InvalidateWorldMatrix();
}

// OnActivate keeps finding a settled pane on later polls, and a finished scroll can be reported
// twice, so the flag limits Activated to one call per ActivatePane.
void cInfoPane::Arrive() {
    if (m_Arrived)
        return;
    m_Arrived = true;
    Activated();
}

// Returns true once the pane has arrived. A pane in Slide_Settled arrives on the first poll; one
// in Slide_Placed or Slide_Leaving gets false. In Slide_In the slide has to stop playing first.
bool cInfoPane::OnActivate(float dt) {
    if (m_UseQOA || m_SlideState != Slide_In) {
        if (m_SlideState == Slide_Settled && m_Active) {
            Arrive();
            return true;
        }
        return false;
    }
    if (dt > kArrivalStep)
        m_Slide.Update(dt);
    if (m_Slide.m_Playing)
        return false;
    m_SlideState = Slide_Settled;
    Arrive();
    return true;
}

// Ends the wait begun by flags 2. An animated-dial pane arrives right here. The other kind is
// centred with its slide stopped and goes back to Slide_In, so its arrival comes from a later
// OnActivate.
void cInfoPane::TouchActivationFinished() {
    if (m_UseQOA) {
        m_SlideState = Slide_Settled;
        Arrive();
        return;
    }
    m_SlideState = Slide_In;
    m_Slide.Stop();
    SeekSlide(0.5f);
}

void cInfoPane::DeActivatePane(int) {
    m_SlideState = Slide_Leaving;
    m_Active = false;
}

// Returns true on the poll that completes the leaving and false otherwise, also when
// DeActivatePane was not called. A pane with UseQOA has no slide of its own to wait for and
// finishes on the first poll.
bool cInfoPane::OnDeactivate(float dt) {
    if (m_SlideState != Slide_Leaving)
        return false;
    if (!m_UseQOA) {
        m_Slide.Update(dt);
        if (m_Slide.m_Playing)
            return false;
    }
    m_SlideState = Slide_Settled;
    // Done after the slide has ended, so the components stay active while the pane is still moving
    // out.
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->Deactivate();
    return true;
}

// Ends the pane at once from whatever state it is in, without playing the slide.
void cInfoPane::Deactivated() {
    m_Active = false;
    m_SlideState = Slide_Settled;
}

// Takes the layer's scroll bar away from the previous pane's content. An override that wants this
// bar must call SetScrollbarTarget after this base method, or its target is cleared again.
void cInfoPane::Activated() {
    if (m_Layer != nullptr)
        m_Layer->HideScrollbar();
}

void cInfoPane::OnFocused() {
    if (m_HeaderLabel == nullptr && m_Layer != nullptr)
        m_Layer->SetHeaderText(GetHeaderText(), false);
}

void cInfoPane::SetHeaderText(const Qo::PureUcs2& text) {
    if (m_HeaderLabel == nullptr) {
        if (m_Layer != nullptr)
            m_Layer->SetHeaderText(text, false);
        return;
    }
    // The label reads GetHeaderText, so a subclass must update the value behind it before calling.
    // An inactive label is skipped; ActivatePane fills it at the next opening.
    if (m_HeaderLabel->IsFlagSet(GUI::ComponentFlag_Active))
        m_HeaderLabel->SetText(GetHeaderText());
}

void cInfoPane::SetPanelNameText(const Qo::PureUcs2& text) {
    if (m_PanelNameLabel == nullptr) {
        if (m_Layer != nullptr)
            m_Layer->SetPanelNameText(text, false);
        return;
    }
    // ActivatePane refreshes the header label but not this one, so the panel name reaches it
    // through this call while it is active.
    if (m_PanelNameLabel->IsFlagSet(GUI::ComponentFlag_Active))
        m_PanelNameLabel->SetText(GetPanelNameText());
}

// Null detaches the current target. A bar component of another class fails the cast and the call
// does nothing.
void cInfoPane::SetScrollbarTarget(cGUIScrollBar::cScrollableInterface* target) {
    GUI::cGUIComponent* bar = m_ScrollBar;
    if (bar == nullptr && m_Layer != nullptr)
        bar = m_Layer->m_ScrollBar;
    if (auto* scrollBar = dynamic_cast<cGUIScrollBar*>(bar))
        scrollBar->SetTarget(target);
}

// Acts on the pane's own icon and does not fall back to the layer's, unlike the texts and the
// scroll bar.
void cInfoPane::SetTableIcon(int tableId) {
    if (m_TableIcon != nullptr)
        m_TableIcon->SetTableID(tableId);
}

void cInfoPane::SetTableIcon(const Qo::SharedPointer<Qo::Texture>& texture) {
    if (m_TableIcon != nullptr)
        m_TableIcon->SetTexture(texture);
}

// The result is not null but may be an invalid owner when neither the pane nor the layer has the
// node, so callers still have to test IsValid.
cGUIQOMovieNodeOwner* cInfoPane::GetContentClipArea() {
    if (m_ContentClipArea.IsValid() || m_Layer == nullptr)
        return &m_ContentClipArea;
    return &m_Layer->m_Nodes[cInfoPaneLayer::Node_ContentClipArea];
}

cGUIQOMovieNodeOwner* cInfoPane::GetHeaderClipArea() {
    if (m_HeaderClipArea.IsValid() || m_Layer == nullptr)
        return &m_HeaderClipArea;
    return &m_Layer->m_Nodes[cInfoPaneLayer::Node_HeaderClipArea];
}

// ---- the dial base ------------------------------------------------------------------------------

cInfoPaneDialSwitchBase::cInfoPaneDialSwitchBase() {
    m_Axis = Axis_Horizontal;
    m_ButtonSwitchSpeed = 25.0f;
    m_Scroller.m_MaxSpeed = 40.0f;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
}

// Lays the options end to end. With a width of 10 and panes 0 and 2 valid, the centres are 5 and
// 15, the total length is 20, m_OptionSet is binary 101 and the step threshold is 15. An option
// index is thus not a pane index: option 1 is pane 2 here.
void cInfoPaneDialSwitchBase::InitOptions() {
    m_Options.removeAll();
    m_TotalLength = 0.0f;
    m_OptionSet = 0;
    const float width = CurrentAreaLength();
    if (m_Layer != nullptr)
        for (int i = 0; i < m_Layer->GetPaneCount() && i < cInfoPaneLayer::MaxPanes; ++i) {
            GUI::cGUIScreen* screen = m_Layer->GetPane(i);
            cInfoPane* pane = m_Layer->GetPaneHandler(i);
            // The current pane keeps its option even without valid data, because it is on screen
            // and the dial must have a place to leave from.
            if (pane == nullptr || (!pane->IsDataValid() && screen != m_Layer->GetCurrentPane()))
                continue;
            sOption& option = m_Options.add();
            option.m_Size = width;
            option.m_Centre = m_TotalLength + width * 0.5f;
            option.m_Screen = screen;
            option.m_Pane = pane;
            m_TotalLength += width;
            m_OptionSet |= 1u << i;
        }
    m_StepThreshold = 1.5f * width;
}

Qo::Point2_float cInfoPaneDialSwitchBase::GetOptionInfo(int index) const {
    if (index < 0 || index >= m_Options.getCount())
        return Qo::Point2_float{0.0f, 0.0f};
    return Qo::Point2_float{m_Options[index].m_Centre, m_Options[index].m_Size};
}

// Shifts the option's centre by the offset, so a centre of 5 with an offset of 20 stands at 25.
// The screen is then activated with 2, which leaves its placing to the dial.
void cInfoPaneDialSwitchBase::SetupVisibleOption(sVisibleOption& option, float offset) {
    const Qo::Point2_float info = GetOptionInfo(option.m_OptionIndex);
    option.m_Position = info.x + offset;
    option.m_Size = info.y;
    if (option.m_OptionIndex < 0 || option.m_OptionIndex >= m_Options.getCount())
        return;
    GUI::cGUIScreen* screen = m_Options[option.m_OptionIndex].m_Screen;
    screen->Activate(2);
    // The layer updates and draws its current pane separately; on the moving list as well it would
    // be handled twice in a frame.
    if (m_Layer != nullptr && screen != m_Layer->GetCurrentPane())
        m_Layer->AddToActivePanes(screen);
}

void cInfoPaneDialSwitchBase::DeactivateVisibleOption(int visibleIndex) {
    if (visibleIndex < 0 || visibleIndex >= m_VisibleOptions.getCount())
        return;
    const int index = m_VisibleOptions[visibleIndex].m_OptionIndex;
    if (index < 0 || index >= m_Options.getCount())
        return;
    GUI::cGUIScreen* screen = m_Options[index].m_Screen;
    screen->Deactivate(2);
    // Nothing is left to play for a pane that has moved out of view, so one still active after
    // Deactivate is ended on the spot.
    if (screen->IsActive())
        screen->Deactivated();
    if (m_Layer != nullptr)
        m_Layer->RemoveFromActivePanes(screen);
}

void cInfoPaneDialSwitchBase::DeactivateVisibleOptions(bool) {
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        DeactivateVisibleOption(i);
}

void cInfoPaneDialSwitchBase::OnScrollStarted() {
    m_UserSwitch = true;
    m_TargetFixed = false;
    if (m_Layer != nullptr)
        m_Layer->OnScrollStarted(true);
}

void cInfoPaneDialSwitchBase::OnScrollFinished() {
    m_TargetFixed = false;
    // Goes first because the layer deactivates the moving panes here, and the filter below relies
    // on IsActive to drop them.
    if (m_Layer != nullptr)
        m_Layer->OnScrollFinished();
    // Options whose screens went away (deactivated on leaving the window) leave the list.
    Qo::DynamicArray<sVisibleOption> kept;
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const int index = m_VisibleOptions[i].m_OptionIndex;
        if (index >= 0 && index < m_Options.getCount() && m_Options[index].m_Screen->IsActive())
            kept.add(m_VisibleOptions[i]);
    }
    m_VisibleOptions = kept;
}

// Compares pane bits, so unchanged panes cost nothing in a frame. A set of 0 asks for a rebuild
// whenever the last build held at least one pane.
void cInfoPaneDialSwitchBase::CheckOptions(uint32_t set) {
    if (set == m_OptionSet)
        return;
    // The visible options hold indexes into m_Options, so they must be shut down and cleared
    // before that list is rebuilt. This can deactivate the current pane too; the forced update
    // below ends in the layer's OnScrollFinished, which activates it again.
    DeactivateVisibleOptions(false);
    m_VisibleOptions.removeAll();
    InitOptions();
    if (m_Layer != nullptr && m_Layer->GetCurrentPane() != nullptr)
        UpdateDialPos_Silent(m_Layer->GetCurrentPane(), true);
}

// Moves the dial without scrolling. A screen that has no option leaves the dial where it is.
void cInfoPaneDialSwitchBase::UpdateDialPos_Silent(GUI::cGUIScreen* screen, bool force) {
    int found = -1;
    for (int i = 0; i < m_Options.getCount() && found < 0; ++i)
        if (m_Options[i].m_Screen == screen)
            found = i;
    if (found < 0)
        return;
    m_Position = m_Options[found].m_Centre;
    // Position and target are made equal, or the scroller would travel from its old place.
    m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
    if (IsFlagSet(GUI::ComponentFlag_Active) && (force || m_State != State_Idle)) {
        // Set to idle before the callbacks: the layer's OnScrollFinished calls this method again
        // without force, and the idle state is what stops the recursion.
        m_State = State_Idle;
        OnDialPositionChanged();
        OnScrollFinished();
    }
}

// Focus changes at any speed; minSpeed limits the sound alone. A screen that is already current
// makes no sound, and the sign of the speed chooses between the two page-turn sounds.
void cInfoPaneDialSwitchBase::FocusAndSound(GUI::cGUIScreen* screen, float minSpeed) {
    if (m_Layer == nullptr || !m_Layer->SetFocusedPane(screen))
        return;
    const float speed = m_Scroller.m_Speed;
    if (minSpeed > 0.0f && !(std::fabs(speed) > minSpeed))
        return;
    if (m_State == State_ButtonSwitch || m_UserSwitch) {
        KELWidgets::PlaySound(speed < 0.0f ? KELGUI::SFX_PageTurn : KELGUI::SFX_PageTurnR);
        // Cleared after a sound, so one user scroll across several panes sounds once, while a
        // button switch sounds at each change.
        m_UserSwitch = false;
    }
}

// ---- the default dial ---------------------------------------------------------------------------

void cInfoPaneDefaultDialSwitch::UpdateVisibleOption(const sVisibleOption& option, float offset,
                                                     float position) {
    if (option.m_OptionIndex < 0 || option.m_OptionIndex >= m_Options.getCount() || !(option.m_Size > 0.0f))
        return;
    const sOption& o = m_Options[option.m_OptionIndex];
    // Turns the distance from the dial's centre into a slide position. With a size of 10, an
    // offset of 10 gives 10 / -20 + 0.5 = 0, an offset of 0 gives 0.5 and an offset of -10 gives
    // 1.
    if (!o.m_Pane->UsesQOA())
        o.m_Pane->SeekSlide(offset / (option.m_Size * -2.0f) + 0.5f);
    // The dial wraps around, so a distance of a whole turn or more is reduced by one turn. With a
    // total of 30, position 1 and an option at 35 are 34 apart, which becomes 4 and lies within
    // half of a width of 10.
    float distance = std::fabs(position - option.m_Position);
    if (distance >= m_TotalLength)
        distance -= m_TotalLength;
    if (distance < option.m_Size * 0.5f)
        FocusAndSound(o.m_Screen, kSoundSpeed);
}

// Gives each sliding pane its offsets to the right and left positions, measured from the centre
// that ActivatePane hangs it on. The offsets are computed once from the current world matrices, so
// new positions need a new call.
void cInfoPaneDefaultDialSwitch::InitAnimations(const cGUIQOMovieNodeOwner&) {
    if (m_Layer == nullptr)
        return;
    Qo::Fp::Space* centre = m_Layer->GetDummySpaceMain();
    Qo::Fp::Space* right = m_Layer->GetDummySpaceRight();
    Qo::Fp::Space* left = m_Layer->GetDummySpaceLeft();
    if (centre == nullptr || right == nullptr || left == nullptr) {
        KELGUILogWarning("info pane \"%n\": no left, centre or right position; the panes do not slide",
                         m_Layer->GetName());
        return;
    }
    Qo::Matrix_float inverse, toRight, toLeft;
    centre->currentWorldMatrix().getInverse(inverse);
    // The offset applies in the centre's frame: offset x centre = the other position.
    Qo::multiply(&toRight, &inverse, &right->currentWorldMatrix());
    Qo::multiply(&toLeft, &inverse, &left->currentWorldMatrix());
    for (int i = 0; i < m_Layer->GetPaneCount(); ++i)
        if (cInfoPane* pane = m_Layer->GetPaneHandler(i); pane != nullptr && !pane->UsesQOA())
            pane->m_Slide.Init(toRight, toLeft);
}

// ---- the animated dial --------------------------------------------------------------------------

cInfoPaneQOADialSwitch::cInfoPaneQOADialSwitch() {}

void cInfoPaneQOADialSwitch::SetupNodes() {
    cInfoPaneDialSwitchBase::SetupNodes();
    KELWidgets::BindBelow(m_NodeOwner, m_Anim, "Anim");
}

void cInfoPaneQOADialSwitch::UpdateDialAnim(const Qo::Point2_float& touchValue) {
    // The pages turn against the finger: a drag moves the dial the other way.
    cInfoPaneDialSwitchBase::UpdateDialAnim(Qo::Point2_float{-touchValue.x, -touchValue.y});
}

// Gathers the colours, page spaces and colour materials before the base activation, so they are
// ready for whatever panes it brings into view.
void cInfoPaneQOADialSwitch::Activate() {
    if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
        m_Colors = host->m_Colors;
    cGUIQOMovieNode* holder = m_NodeOwner.IsValid() ? m_NodeOwner.m_Node : nullptr;
    // The dial may be bound to a node that is not a model, such as a touch area; its parent is
    // then tried as the model with the page spaces.
    if (holder != nullptr && cGUIQOMovieNode::AsModelNode(holder) == nullptr)
        holder = holder->GetParent();
    KELWidgets::CollectPageNodes(cGUIQOMovieNode::AsModelNode(holder), m_NodeOwner, false, m_Spaces,
                                 m_Materials);
    cInfoPaneDialSwitchBase::Activate();
}

void cInfoPaneQOADialSwitch::SetColors(int first) {
    const int options = m_Options.getCount();
    if (m_Colors.getCount() == 0 && m_Materials.getCount() > 0 && !m_NoColorsLogged) {
        m_NoColorsLogged = true;
        KELGUILogWarning("info pane dial: no GUI colours; the colour materials stay as they are");
    }
    // The count is the smaller of colours and options: with 5 colours and 3 options the colours
    // repeat after the third.
    KELWidgets::SetColourMaterials(m_Materials, m_Colors,
                                   m_Colors.getCount() < options ? m_Colors.getCount() : options, first);
}

// The slot in the visible list picks both the page space and the priority, for example -20 for
// slot 2. A pane beyond the last space is hidden, as it has no place to sit.
void cInfoPaneQOADialSwitch::Place(GUI::cGUIScreen* screen, int space) {
    if (space >= m_Spaces.getCount()) {
        if (ModelOf(*screen) != nullptr)
            screen->Hide();
        return;
    }
    KELWidgets::PlaceOnSpace(*screen, m_Spaces[space], -10 * space);
}

void cInfoPaneQOADialSwitch::UpdateVisibleOption(const sVisibleOption& option, float, float) {
    if (option.m_OptionIndex < 0 || option.m_OptionIndex >= m_Options.getCount() || !(option.m_Size > 0.0f))
        return;
    // The signed distance, reduced by one turn when it exceeds the dial's length. With a size of
    // 10, a dial at 12 and an option at 15, t is 3 and the page animation is posed at 0.3.
    float t = option.m_Position - m_Position;
    if (t > m_TotalLength)
        t -= m_TotalLength;
    else if (t < -m_TotalLength)
        t += m_TotalLength;
    // The dial has one page animation for all its panes, so an option farther than half a width
    // must not pose it; the nearest one does.
    if (std::fabs(t) > option.m_Size * 0.5f)
        return;
    FocusAndSound(m_Options[option.m_OptionIndex].m_Screen, 0.0f);
    KELWidgets::PosePageAnim(KELWidgets::AnimOf(m_Anim), t / option.m_Size);
    // Places the whole visible list, not just this option, since a pane's page depends on its slot
    // in that list.
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const int index = m_VisibleOptions[i].m_OptionIndex;
        if (index >= 0 && index < m_Options.getCount())
            Place(m_Options[index].m_Screen, i);
    }
    if (m_VisibleOptions.getCount() > 0)
        SetColors(m_VisibleOptions[0].m_OptionIndex);
}

void cInfoPaneQOADialSwitch::OnScrollFinished() {
    // Rewinds the page animation to its start, where the current pane sits on the first page
    // space. Left at its last pose, it would hold that space out of place.
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        anim->m_Playing = false;
        anim->m_Iterator.setToAndApply(0.0f);
    }
    GUI::cGUIScreen* current = m_Layer != nullptr ? m_Layer->GetCurrentPane() : nullptr;
    if (current != nullptr) {
        current->RestoreRenderPriority();
        if (m_Spaces.getCount() > 0)
            KELWidgets::PlaceOnSpace(*current, m_Spaces[0], 0);
        if (cInfoPane* pane = m_Layer->GetCurrentPaneHandler())
            SetColors(pane->m_Index);
    }
    cInfoPaneDialSwitchBase::OnScrollFinished();
}
