/*
 * Keeps a set of pane screens, opens and closes them as one panel and moves between them with a
 * dial. Activate just files a request; Process claims the shared spot from the "Screens" layer,
 * opens the panel and steps the state through opening, shown, switching and closing. UpdatePanes
 * polls the panes and rebuilds the valid list that the dial's options follow. During a switch the
 * dial names the new current pane through SetFocusedPane and ends with OnScrollFinished, while
 * other panes in view wait on m_MovingPanes. Both that list and m_CurrentPane point at screens
 * that m_Panes owns.
 */
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/DialPageHelpers.h"
#include "KEL_GUI/Components/IndicatorComponents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/InfoPane/TableIconComponent.h"
#include "KEL_GUI/KELAutoNav.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Config.h"
#include "Qo/Scene.h"

QO_GUI_LAYER_RTI_DEFINE(cInfoPaneLayer, "cInfoPaneLayer");

// Indexed by the Node_ constants, so the order here must match theirs. The left, main and right
// dummies must stay next to each other, because DummySpace adds 0, 1 or 2 to Node_DummyLeft.
const char* const cInfoPaneLayer::s_NodeNames[NodeCount] = {
    "Root.PaneBox",
    "Root.Anim",
    "Root.PaneBox.TouchArea.Area",
    "Root.PaneBox.LeftTouchArea.Area",
    "Root.PaneBox.RightTouchArea.Area",
    "Root.PaneBox.ContentClipArea",
    "Root.PaneBox.HeaderClipArea",
    "Root.PaneBox.ListBoxClipArea",
    "Root.PaneBox.DummySpaceLeft",
    "Root.PaneBox.DummySpaceMain",
    "Root.PaneBox.DummySpaceRight",
    "Root.PaneBox.Focus",
};

namespace {

enum { kButton = 0, kButtonSet = 1, kTableIcon = 2, kText = 3 };
const uint16_t kRelease = 2;
const float kHitLimit = 1.5f;
// In the same left, main, right order as the dummy nodes, since DummySpace uses one index for
// both.
const char* const kFallbackSpaces[3] = {"dummy_list_left", "dummy_list", "dummy_list_right"};

// Null when the host is of another class; callers then do without keyboard focus.
GUI::cGUIFocusableKeyboardEventDispatcher* FocusableRoot() {
    auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
    return host != nullptr ? &host->m_FocusableDispatcher : nullptr;
}

} // namespace

// Repeated focus calls are reduced to one, so the layer's gain and loss calls stay paired.
// StartActivate also reads m_Focused to decide whether the focus node may stay visible.
void cInfoPaneLayer::cKeyHandler::OnFocused() {
    if (m_Focused)
        return;
    m_Focused = true;
    m_Layer->OnGainKeyboardFocus();
}

void cInfoPaneLayer::cKeyHandler::OnFocusLost() {
    if (!m_Focused)
        return;
    m_Focused = false;
    m_Layer->OnLoseKeyboardFocus();
}

cInfoPaneLayer::cInfoPaneLayer() {
    m_DialSwitchClass = Qo::PureString("cInfoPaneDefaultDialSwitch");
    m_KeyHandler.m_Layer = this;
}

cInfoPaneLayer::~cInfoPaneLayer() {
    // The handler is a member of this object, so the dispatcher must let go of its address before
    // the memory goes.
    RemoveKeyHandler();
    for (int i = 0; i < m_Panes.getCount(); ++i)
        delete m_Panes[i];
    m_Panes.removeAll();
}

// Null covers three cases: an index out of range, a screen without a handler and a handler that is
// not an info pane.
cInfoPane* cInfoPaneLayer::GetPaneHandler(int i) const {
    return i >= 0 && i < m_Panes.getCount() ? dynamic_cast<cInfoPane*>(m_Panes[i]->GetHandler()) : nullptr;
}

cInfoPane* cInfoPaneLayer::GetCurrentPaneHandler() const {
    return m_CurrentPane != nullptr ? dynamic_cast<cInfoPane*>(m_CurrentPane->GetHandler()) : nullptr;
}

// ---- configuration ------------------------------------------------------------------------------

void cInfoPaneLayer::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    // Turns one configuration group into a pane; a value that is not a group is ignored.
    const Qo::Config* group = node.value.getStruct();
    if (group == nullptr)
        return;
    GUI::cGUIScreenHandler* handler = KELCreateScreenHandler(*group, serializer, node.name);
    auto* pane = dynamic_cast<cInfoPane*>(handler);
    if (pane == nullptr) {
        KELGUILogWarning("info pane \"%n\": the pane \"%n\" has no info-pane handler; skipped", GetName(),
                         node.name);
        // No screen has taken the handler yet, so it is freed here. It may also be null, which
        // delete accepts.
        delete handler;
        return;
    }
    // A missing or non-string entry leaves the name empty; AddPane then uses the landscape movie
    // for an empty portrait name.
    Qo::PureString movie, portrait;
    if (const Qo::ConfigValue* m = group->findConfigValue("Movie"); m != nullptr && m->isString())
        movie = m->getString();
    if (const Qo::ConfigValue* m = group->findConfigValue("MovieP"); m != nullptr && m->isString())
        portrait = m->getString();
    AddPane(node.name, movie, portrait, pane);
}

// Takes over the handler: it is deleted when the pane is refused and otherwise handed to the new
// screen. The index is the place in m_Panes and also the pane's bit in the valid set, so panes
// must not be reordered after this.
void cInfoPaneLayer::AddPane(const Qo::PureString& name, const Qo::PureString& movie,
                             const Qo::PureString& portrait, cInfoPane* handler) {
    if (m_Panes.getCount() >= MaxPanes) {
        KELGUILogWarning("info pane \"%n\": more than %n panes; \"%n\" refused", GetName(),
                         Qo::fs32(MaxPanes), name);
        delete handler;
        return;
    }
    handler->m_Layer = this;
    handler->m_Index = m_Panes.getCount();
    GUI::cGUIScreen* screen = nullptr;
    if (m_SupportOrientationChange)
        screen = new cOrientedScreen(handler, name, movie, portrait.getLength() > 0 ? portrait : movie,
                                     static_cast<GUI::cGUIScreenCollection*>(nullptr), nullptr);
    else
        screen = new GUI::cGUIScreen(handler, name, movie, nullptr);
    m_Panes.add(screen);
}

void cInfoPaneLayer::SetOwner(cKELMenuObject*) {
    if (!m_SetOwnerLogged) {
        m_SetOwnerLogged = true;
        KELGUILogWarning("info pane \"%n\": an owner is not supported; ignored", GetName());
    }
}

// ---- building -----------------------------------------------------------------------------------

GUI::cGUIComponent* cInfoPaneLayer::CreateByClass(const Qo::String& className, const char* path, int id) {
    return KELWidgets::CreateComponentByClass(m_Group, m_Movie, className, Qo::PureString(path), id,
                                              GetName());
}

// Null when the movie lacks the node, which makes the part optional. Initialize casts the result
// statically, so the kind passed must match the type it casts to.
GUI::cGUIComponent* cInfoPaneLayer::CreateIfNode(const char* path, int id, int kind) {
    cGUIQOMovieNodeOwner probe;
    probe.Set(m_Movie, Qo::PureString(path));
    if (!probe.IsValid())
        return nullptr;
    const Qo::PureString node(path);
    switch (kind) {
    case kButton:
        return new cPressableGUIButton(&m_Group, m_Movie, node, id, -0.5f);
    case kButtonSet:
        return new cButtonSetButton(&m_Group, m_Movie, node, id, -0.5f);
    case kTableIcon:
        return new cTableIconComponent(&m_Group, m_Movie, node, id);
    default:
        return new cDynamicTextComponent(&m_Group, m_Movie, node, id);
    }
}

// Loads the movies, then the panes, then builds the layer's own components. The panes are
// initialized even when the layer has no movie, but Activate then refuses to open.
void cInfoPaneLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    if (m_Scene == nullptr)
        if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
            m_Scene = &host->m_Scene;
    // An empty name gives an empty pointer, not an empty movie, so later tests of the pointer tell
    // whether that movie was configured.
    auto make = [&](const Qo::String& name) {
        Qo::SharedPointer<cGUIQOMovie> movie;
        if (name.getLength() > 0) {
            movie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
            movie->Initialize(name, repository, graphics, m_Scene);
        }
        return movie;
    };
    m_LandscapeMovie = make(m_LandscapeName);
    m_PortraitMovie = make(m_PortraitName);
    // Without a movie of its own the layer shares the landscape one, so two members can point at
    // the same object.
    m_Movie = m_MovieName.getLength() > 0 ? make(m_MovieName) : m_LandscapeMovie;
    m_CurrentPane = nullptr;
    for (int i = 0; i < m_Panes.getCount(); ++i)
        m_Panes[i]->Initialize(repository, graphics, m_Scene);
    if (!m_Movie) {
        KELGUILogWarning("info pane \"%n\": no movie", GetName());
        return;
    }
    if (GUI::cGUIComponent* indicator =
            CreateByClass(m_IndicatorClass, "Root.PaneBox.Indicator", Id_Indicator))
        m_Indicator = indicator->GetInterface<cIndicatorInterface>();
    if (m_Indicator != nullptr)
        m_Indicator->SetSizeLimit(m_IndicatorMinSize);
    GUI::cGUIComponent* dial = CreateByClass(m_DialSwitchClass, "Root.PaneBox.TouchArea", Id_Dial);
    // A component of the wrong class stays in the group but does not drive the panes; m_Dial is
    // null then and its uses are guarded.
    m_Dial = dynamic_cast<cInfoPaneDialSwitchBase*>(dial);
    if (dial != nullptr && m_Dial == nullptr)
        KELGUILogWarning("info pane \"%n\": %n is not an info-pane dial", GetName(),
                         static_cast<const Qo::PureString&>(m_DialSwitchClass));
    // The dial builds its options from the layer, so it needs this pointer before the group is
    // started.
    if (m_Dial != nullptr)
        m_Dial->m_Layer = this;
    m_ScrollBar = CreateByClass(m_ScrollBarClass, "Root.PaneBox.ScrollBar", Id_ScrollBar);
    if (auto* bar = dynamic_cast<cGUIScrollBar*>(m_ScrollBar))
        bar->SetPlayAnimOnDeactivate(false);
    m_TableIcon =
        static_cast<cTableIconComponent*>(CreateIfNode("Root.PaneBox.TableIcon", Id_TableIcon, kTableIcon));
    m_Header = static_cast<cDynamicTextComponent*>(CreateIfNode("Root.PaneBox.Header", Id_Header, kText));
    m_PanelName =
        static_cast<cDynamicTextComponent*>(CreateIfNode("Root.PaneBox.PanelName", Id_PanelName, kText));
    m_Components[Id_ArrowLeft] = CreateIfNode("Root.PaneBox.ArrowLeft", Id_ArrowLeft, kButton);
    m_Components[Id_ArrowRight] = CreateIfNode("Root.PaneBox.ArrowRight", Id_ArrowRight, kButton);
    m_Components[Id_Competition] = CreateIfNode("Root.PaneBox.SkillzButton", Id_Competition, kButtonSet);
    m_Components[Id_ArrowUp] = CreateIfNode("Root.PaneBox.ArrowUp", Id_ArrowUp, kButton);
    m_Components[Id_ArrowDown] = CreateIfNode("Root.PaneBox.ArrowDown", Id_ArrowDown, kButton);
    m_Group.Initialize();
    // Runs after the components have been made, since it walks the group to find those that take
    // touches.
    for (int i = 0; i < m_Group.GetComponentCount(); ++i)
        if (GUI::cGUIComponent* c = m_Group.GetComponentByIndex(i, nullptr))
            if (auto* touch = c->GetInterface<GUI::cGUITouchInputHandler>())
                m_TouchHandler.AddEventHandler(touch);
}

void cInfoPaneLayer::Upload(Qo::UploadRepository& repository) {
    for (int i = 0; i < m_Panes.getCount(); ++i)
        m_Panes[i]->Upload(repository);
}

void cInfoPaneLayer::PostInitialize() {
    m_KeyHandler.m_Priority = 10;
    m_KeyHandler.m_Id = 110;
    // The three pointers may share a movie; the comparisons see to it that a shared one is
    // finished once.
    if (m_SupportOrientationChange) {
        if (m_LandscapeMovie)
            m_LandscapeMovie->PostInitialize();
        if (m_PortraitMovie && m_PortraitMovie.get() != m_LandscapeMovie.get())
            m_PortraitMovie->PostInitialize();
        if (m_Movie && m_Movie.get() != m_LandscapeMovie.get() && m_Movie.get() != m_PortraitMovie.get())
            m_Movie->PostInitialize();
    } else if (m_Movie) {
        m_Movie->PostInitialize();
    }
    m_Group.PostInitialize();
    m_Group.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cInfoPaneLayer, &cInfoPaneLayer::OnComponentEvent>(*this));
    SetupNodes();
    m_AdvanceTimer = kFirstAdvance;
    for (int i = 0; i < m_Panes.getCount(); ++i)
        m_Panes[i]->PostInitialize();
    m_State = State_Idle;
    // Makes the first opening compute the slide offsets, at a point where the movie is shown and
    // its positions can be read.
    m_NodesBound = false;
    m_Orientation = uint8_t(GUI::gGUI.m_Orientation);
    m_PendingState = State_Idle;
    if (m_Panes.getCount() == 0)
        KELGUILogWarning("info pane \"%n\": no panes; the layer never opens", GetName());
}

// Runs again after the movie changes with the orientation, since the old owners point into the
// previous movie. Nodes missing from a movie stay invalid and are tested before use.
void cInfoPaneLayer::SetupNodes() {
    if (!m_Movie)
        return;
    for (int i = 0; i < NodeCount; ++i)
        m_Nodes[i].Set(m_Movie, Qo::PureString(s_NodeNames[i]));
}

// Finds a slide position from the bound node, which can be a model, a space owner or a dummy link.
// If none of these fits, the pane box model is searched for the space by its fallback name. Null
// is possible, and the default dial then sets up no slides.
Qo::Fp::Space* cInfoPaneLayer::DummySpace(int which) const {
    const cGUIQOMovieNodeOwner& node = m_Nodes[Node_DummyLeft + which];
    if (node.IsValid()) {
        if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(node.m_Node))
            return model->m_PosSpace;
        if (auto* owner = dynamic_cast<cGUIQOSpaceOwnerNode*>(node.m_Node))
            return owner->m_Space;
        if (auto* link = dynamic_cast<cGUIDummyLinkNode*>(node.m_Node))
            return link->m_DummySpace;
    }
    const cGUIQOMovieNodeOwner& box = m_Nodes[Node_PaneBox];
    cGUIQOModelNode* model = box.IsValid() ? cGUIQOMovieNode::AsModelNode(box.m_Node) : nullptr;
    return model != nullptr ? model->FindSpaceByName(Qo::PureString(kFallbackSpaces[which])) : nullptr;
}

void cInfoPaneLayer::Destroy() {
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    // These hold bare pointers to the screens deleted below, so they are cleared first.
    m_CurrentPane = nullptr;
    m_ValidPanes.removeAll();
    m_MovingPanes.removeAll();
    // A layer that goes while open must not leave the spot claimed by a dead owner.
    ReleaseSpot();
    m_State = State_Idle;
    RemoveKeyHandler();
    for (int i = 0; i < m_Panes.getCount(); ++i)
        delete m_Panes[i];
    m_Panes.removeAll();
}

// ---- the spot and the keyboard ------------------------------------------------------------------

cKELScreenLayer* cInfoPaneLayer::ScreensLayer() {
    return dynamic_cast<cKELScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qo::PureString("Screens")).get());
}

void cInfoPaneLayer::ReleaseSpot() {
    if (cKELScreenLayer* screens = ScreensLayer())
        screens->UnlockInfoPaneSpot(this);
}

void cInfoPaneLayer::RemoveKeyHandler() {
    if (GUI::cGUIFocusableKeyboardEventDispatcher* focusable = FocusableRoot())
        focusable->RemoveHandler(&m_KeyHandler);
}

// ---- requests -----------------------------------------------------------------------------------

void cInfoPaneLayer::Activate(int) {
    if (m_Panes.getCount() == 0 || !m_Movie)
        return;
    if (m_State == State_Idle || m_State == State_Closing)
        m_State = State_Requested;
}

void cInfoPaneLayer::PlayClose() {
    // While the opening clip is still running it is inverted, so the panel turns back from where
    // it is. Otherwise the "out" clip starts.
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Nodes[Node_Anim])) {
        if (anim->m_Playing)
            anim->InvertClip(anim->m_Clip);
        else
            KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "out"));
    }
}

void cInfoPaneLayer::Deactivate(int) {
    // Also cancels a reopening that PrepareForOrientationChange has planned; without this the
    // panel would come back after the user closed it.
    m_PendingState = State_Idle;
    if (m_State == State_Idle || m_State == State_Closing)
        return;
    // Nothing is shown yet at this point, so the request is dropped without an animation. The spot
    // may already be claimed while an orientation change delays the opening, hence the release.
    if (m_State == State_Requested) {
        ReleaseSpot();
        m_State = State_Idle;
        return;
    }
    m_AdvanceTimer = kFirstAdvance;
    // Closing in the middle of a switch: the other panes are cut off at once and the current one
    // starts leaving. With no pane moving, the current one stays active during the closing
    // animation and Deactivated ends it.
    if (m_MovingPanes.getCount() > 0) {
        for (int i = 0; i < m_MovingPanes.getCount(); ++i)
            if (m_MovingPanes[i] != m_CurrentPane)
                m_MovingPanes[i]->Deactivated();
        m_MovingPanes.removeAll();
        if (m_CurrentPane != nullptr)
            m_CurrentPane->Deactivate(1);
    }
    PlayClose();
    m_Group.Deactivate();
    m_State = State_Closing;
}

// The hard end of the panel, reached from Process when the closing animation is over. It gives the
// spot back, so another claimant can open after it.
void cInfoPaneLayer::Deactivated() {
    if (m_State == State_Idle)
        return;
    if (m_CurrentPane != nullptr && m_CurrentPane->IsActive())
        m_CurrentPane->Deactivated();
    m_Group.Deactivated();
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    ReleaseSpot();
    if (m_Focusable)
        RemoveKeyHandler();
    m_State = State_Idle;
}

// ---- opening ------------------------------------------------------------------------------------

void cInfoPaneLayer::OnOrientationChanged() {
    SetupNodes();
    for (int i = 0; i < m_Group.GetComponentCount(); ++i) {
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_Group.GetComponentByIndex(i, nullptr));
        if (component != nullptr && component->AutoHandleMovieChange())
            component->SetMovie(m_Movie);
    }
    m_NodesBound = false;
}

// Opens the panel in a fixed order: choose the movie, show it, poll the panes, pick the current
// one, prepare the dial, start the components, then activate the pane. Later steps need the
// earlier ones, for example the slide offsets need a shown movie and the dial needs a current
// pane.
void cInfoPaneLayer::StartActivate() {
    if (m_Focusable)
        if (GUI::cGUIFocusableKeyboardEventDispatcher* focusable = FocusableRoot()) {
            // Removing first keeps the handler from being registered twice when the panel reopens.
            focusable->RemoveHandler(&m_KeyHandler);
            focusable->AddHandler(&m_KeyHandler);
        }
    if (m_SupportOrientationChange) {
        m_Orientation = uint8_t(GUI::gGUI.m_Orientation & 3);
        // Orientations 1 and 3 take the portrait movie, 0 and 2 the landscape one. If the wanted
        // movie was not configured, the present one stays.
        const Qo::SharedPointer<cGUIQOMovie>& wanted =
            (m_Orientation == 1 || m_Orientation == 3) ? m_PortraitMovie : m_LandscapeMovie;
        if (wanted && wanted.get() != m_Movie.get()) {
            if (m_Movie && m_Movie->m_Shown)
                m_Movie->Hide();
            m_Movie = wanted;
            OnOrientationChanged();
        }
    }
    if (m_Movie && !m_Movie->m_Shown)
        m_Movie->Show();
    // Fills m_ValidPanes before it is read below. The state is still State_Requested, so this poll
    // neither runs the advance timer nor starts a switch.
    UpdatePanes(0.0f);
    // A current pane from an earlier opening is kept. Otherwise the first valid pane is taken, or
    // pane 0 if none is valid; m_Panes is not empty, because Activate refuses an empty layer.
    if (m_CurrentPane == nullptr)
        m_CurrentPane = m_ValidPanes.getCount() > 0 ? m_ValidPanes[0] : m_Panes[0];
    // An empty set differs from that of a dial with options, so this rebuilds them for the present
    // panes and width and puts the dial on the current pane.
    if (m_Dial != nullptr)
        m_Dial->CheckOptions(0);
    if (m_Indicator != nullptr) {
        m_Indicator->SetSize(m_Panes.getCount());
        if (cInfoPane* pane = GetCurrentPaneHandler())
            m_Indicator->SetSelected(pane->m_Index);
    }
    m_Group.Activate();
    if (!m_NodesBound && m_Dial != nullptr) {
        m_NodesBound = true;
        m_Dial->InitAnimations(m_Nodes[Node_PaneBox]);
    }
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Nodes[Node_Anim]))
        KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "in"));
    // A step of zero time applies the first frame of the clip just started, so the pane is
    // activated against the panel's opening pose.
    if (m_Movie)
        m_Movie->Process(0.0f);
    // The 1, unlike the 2 used by the dial, lets the pane settle in the centre without waiting for
    // the end of a scroll.
    m_CurrentPane->Activate(1);
    if (cInfoPane* pane = GetCurrentPaneHandler())
        pane->OnFocused();
    if (!m_KeyHandler.m_Focused && m_Nodes[Node_Focus].IsValid())
        m_Nodes[Node_Focus].Hide();
    if (GUI::cGUIComponent* button = m_Components[Id_Competition])
        button->Deactivated();
}

// ---- per frame ----------------------------------------------------------------------------------

void cInfoPaneLayer::UpdatePanes(float dt) {
    cInfoPane* current = GetCurrentPaneHandler();
    if (gActiveTableID != m_ShownTable) {
        m_ShownTable = gActiveTableID;
        // A pane with an icon override manages the icon itself, so a table change must not
        // overwrite it.
        if (current == nullptr || !current->HasIconOverride())
            SetTableIcon(m_ShownTable);
    }
    m_ValidPanes.removeAll();
    const bool online = GetScreenServices().IsUserOnline();
    const int tableIndex = gTableInfoHolder.FindTableInfoByContextID(gActiveTableID);
    uint32_t set = 0;
    for (int i = 0; i < m_Panes.getCount(); ++i) {
        cInfoPane* pane = GetPaneHandler(i);
        if (pane == nullptr)
            continue;
        // ProcessPane comes before IsDataValid, because it is the pane's chance to bring its state
        // up to date for this table.
        pane->ProcessPane(online, gActiveTableID, tableIndex);
        if (pane->IsDataValid()) {
            m_ValidPanes.add(m_Panes[i]);
            set |= 1u << i;
        }
    }
    // InitOptions gives the current pane an option even when it is invalid, and this set has to
    // match. With panes 0 and 2 valid and pane 1 current, both sides come to binary 111; without
    // this bit the dial would be rebuilt in every frame.
    if (current != nullptr)
        set |= 1u << current->m_Index;
    if (m_Movie && m_Movie->m_Shown && m_Dial != nullptr && m_Dial->IsFlagSet(GUI::ComponentFlag_Active))
        m_Dial->CheckOptions(set);
    // Moves off a pane whose data has gone. Switch ignores the call before the panel is shown or
    // when no pane is valid, so the pane can stay current for a while.
    if (current != nullptr && !current->IsDataValid())
        OnNextPane(false);
    if (m_State == State_Shown) {
        if (m_Indicator != nullptr && current != nullptr)
            m_Indicator->SetLoading(current->IsLoading());
        // Counts down only while the panel rests on a pane. An automatic change does not refill
        // the timer, so it stays at or below zero until user input or Deactivate sets it again.
        if (m_AdvanceTimer > 0.0f) {
            m_AdvanceTimer -= dt;
            if (m_AdvanceTimer <= 0.0f)
                OnNextPane(false);
        }
    }
}

// Updates the panes first, then advances the state, then polls the panes. The dial belongs to
// m_Group, so its update can change the current pane and the moving list before the loop below
// walks that list.
void cInfoPaneLayer::Process(float dt) {
    if (m_State == State_Idle)
        return;
    if (m_State >= State_Opening) {
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        // Panes that have become inactive are neither updated nor kept, which is how a finished
        // pane leaves the list.
        Qo::DynamicArray<GUI::cGUIScreen*> kept;
        for (int i = 0; i < m_MovingPanes.getCount(); ++i)
            if (m_MovingPanes[i]->IsActive()) {
                m_MovingPanes[i]->Update(dt);
                kept.add(m_MovingPanes[i]);
            }
        m_MovingPanes = kept;
        if (m_CurrentPane != nullptr) {
            if (m_CurrentPane->IsActive())
                m_CurrentPane->Update(dt);
        }
    }
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Nodes[Node_Anim]);
    switch (m_State) {
    case State_Requested: {
        cKELScreenLayer* screens = ScreensLayer();
        // Tried again in each frame until it succeeds. The lock is asked for first, so the layer
        // can hold the spot while an orientation change still keeps it from opening.
        if ((screens == nullptr || screens->LockInfoPaneSpot(this)) && !GUI::gGUI.m_OrientationChanging) {
            // Set before StartActivate so that its poll sees no table change; the icon is set
            // explicitly once the current pane is known.
            m_ShownTable = gActiveTableID;
            StartActivate();
            cInfoPane* pane = GetCurrentPaneHandler();
            if (pane == nullptr || !pane->HasIconOverride())
                SetTableIcon(m_ShownTable);
            m_State = State_Opening;
        }
        break;
    }
    case State_Opening:
        // The pane hangs on a position inside the panel that the opening clip moves, so its cached
        // world matrix is out of date in each frame of the clip.
        if (m_CurrentPane != nullptr)
            if (cGUIQOModelNode* root = cGUIQOMovieNode::AsModelNode(m_CurrentPane->m_Node))
                root->InvalidateWorldMatrix();
        if (KELWidgets::Finished(anim))
            m_State = State_Shown;
        break;
    case State_Switching:
        // Lets the indicator follow the dial between two marks during the scroll; a selected index
        // could only jump.
        if (m_Indicator != nullptr && m_Dial != nullptr)
            m_Indicator->SetPosition(m_Dial->m_Position, m_Dial->m_TotalLength);
        break;
    case State_Closing:
        if (KELWidgets::Finished(anim)) {
            // Deactivated resets the state to idle, so the follow-up state is read before it and
            // stored after it. A pending request reopens the panel in this way after an
            // orientation change.
            const uint8_t pending = m_PendingState;
            Deactivated();
            m_State = pending;
            m_PendingState = State_Idle;
            return;
        }
        break;
    default:
        break;
    }
    UpdatePanes(dt);
}

void cInfoPaneLayer::PreRender() {
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Process(GUI::gGUI.m_FrameTime);
    // While the panel's clip plays, the panes are carried along with it, and their matrices must
    // be made again after the movie has taken its step above.
    const bool animating = !KELWidgets::Finished(KELWidgets::AnimOf(m_Nodes[Node_Anim]));
    auto prepare = [&](GUI::cGUIScreen* screen) {
        if (animating && screen->IsMovieShown())
            if (cGUIQOModelNode* root = cGUIQOMovieNode::AsModelNode(screen->m_Node))
                root->InvalidateWorldMatrix();
        screen->PreRender();
    };
    for (int i = 0; i < m_MovingPanes.getCount(); ++i)
        prepare(m_MovingPanes[i]);
    if (m_CurrentPane != nullptr)
        prepare(m_CurrentPane);
}

// The current pane is drawn after the moving ones.
void cInfoPaneLayer::Render() {
    for (int i = 0; i < m_MovingPanes.getCount(); ++i)
        m_MovingPanes[i]->Render();
    if (m_CurrentPane != nullptr)
        m_CurrentPane->Render();
}

// ---- switching ----------------------------------------------------------------------------------

void cInfoPaneLayer::OnNextPane(bool user) {
    Switch(user, true);
}

void cInfoPaneLayer::OnPrevPane(bool user) {
    Switch(user, false);
}

// In State_Shown the first call changes the state to switching, which the second test accepts, so
// one press both starts the scroll and steps the dial. A press during a scroll skips the start and
// steps the dial further.
void cInfoPaneLayer::Switch(bool user, bool next) {
    if (m_ValidPanes.getCount() == 0)
        return;
    if (m_State == State_Shown)
        OnScrollStarted(user);
    if ((m_State == State_Shown || m_State == State_Switching) && m_Dial != nullptr) {
        if (next)
            m_Dial->Next();
        else
            m_Dial->Prev();
    }
}

// A user's switch restarts the advance timer; an automatic one leaves it alone. The scroll bar is
// released because its target belongs to the pane now on the move.
void cInfoPaneLayer::OnScrollStarted(bool user) {
    HideScrollbar();
    m_SwitchFlag = user;
    if (user)
        m_AdvanceTimer = kAdvance;
    m_State = State_Switching;
    // Hands the current pane over to the dial. This also clears its arrival, so Activated runs
    // again if the scroll ends on the same pane.
    if (m_CurrentPane != nullptr)
        m_CurrentPane->Activate(2);
}

// Returns true on a real change, which the dial uses to decide on the page-turn sound.
bool cInfoPaneLayer::SetFocusedPane(GUI::cGUIScreen* screen) {
    if (screen == m_CurrentPane)
        return false;
    if (m_CurrentPane != nullptr) {
        // The old pane is still sliding out. On the moving list it goes on being updated and drawn
        // until the scroll ends.
        AddToActivePanes(m_CurrentPane);
        if (cInfoPane* old = GetCurrentPaneHandler())
            old->OnFocusLost();
    }
    // Assigned before the next handler lookup, because GetCurrentPaneHandler reads this member;
    // before this line it gives the old pane and after it the new one.
    m_CurrentPane = screen;
    if (screen != nullptr) {
        RemoveFromActivePanes(screen);
        cInfoPane* pane = GetCurrentPaneHandler();
        if (pane != nullptr) {
            pane->OnFocused();
            // During a scroll the indicator follows the dial's position, and selecting a mark here
            // would interfere with that.
            if (m_State != State_Switching && m_Indicator != nullptr) {
                m_Indicator->SetSelected(pane->m_Index);
                m_Indicator->SetLoading(pane->IsLoading());
            }
        }
    } else {
        SetHeaderText(KELWidgets::EmptyText(), false);
        if (m_State != State_Switching && m_Indicator != nullptr) {
            m_Indicator->SetSelected(-1);
            m_Indicator->SetLoading(false);
        }
    }
    return true;
}

// Settles the panel on the current pane. The order matters: the current pane leaves the moving
// list, the rest are ended, and then the current one is told that its wait is over.
void cInfoPaneLayer::OnScrollFinished() {
    m_State = State_Shown;
    // Must precede the loop below, which would otherwise shut down the pane that stays.
    RemoveFromActivePanes(m_CurrentPane);
    for (int i = 0; i < m_MovingPanes.getCount(); ++i) {
        m_MovingPanes[i]->Deactivate(2);
        if (m_MovingPanes[i]->IsActive())
            m_MovingPanes[i]->Deactivated();
    }
    m_MovingPanes.removeAll();
    cInfoPane* pane = GetCurrentPaneHandler();
    // A rebuild of the dial's options can have ended the current pane along with the others; it is
    // started again with 2 so that TouchActivationFinished can complete it.
    if (m_CurrentPane != nullptr && !m_CurrentPane->IsActive())
        m_CurrentPane->Activate(2);
    if (pane == nullptr || !pane->HasIconOverride())
        SetTableIcon(m_ShownTable);
    if (pane != nullptr)
        pane->TouchActivationFinished();
    if (m_Dial != nullptr) {
        // If the dial is still marked as moving, this brings it to rest and enters this method
        // once more. The dial is idle by then, so the second pass ends here, and the pane's
        // arrival flag prevents a second Activated call.
        m_Dial->UpdateDialPos_Silent(m_CurrentPane, false);
        if (m_Indicator != nullptr) {
            m_Indicator->SetPosition(m_Dial->m_Position, m_Dial->m_TotalLength);
            m_Indicator->SetLoading(pane != nullptr && pane->IsLoading());
            m_Indicator->OnScrollFinished();
        }
    }
}

// A screen is listed at most once; a second entry would be updated and drawn twice in a frame.
void cInfoPaneLayer::AddToActivePanes(GUI::cGUIScreen* screen) {
    if (screen == nullptr)
        return;
    for (int i = 0; i < m_MovingPanes.getCount(); ++i)
        if (m_MovingPanes[i] == screen)
            return;
    m_MovingPanes.add(screen);
}

void cInfoPaneLayer::RemoveFromActivePanes(GUI::cGUIScreen* screen) {
    Qo::DynamicArray<GUI::cGUIScreen*> kept;
    for (int i = 0; i < m_MovingPanes.getCount(); ++i)
        if (m_MovingPanes[i] != screen)
            kept.add(m_MovingPanes[i]);
    m_MovingPanes = kept;
}

// ---- texts, icon, scroll bar, navigation ----------------------------------------------------------

void cInfoPaneLayer::SetHeaderText(const Qo::PureUcs2& text, bool force) {
    SetText(m_Header, text, force);
}

void cInfoPaneLayer::SetPanelNameText(const Qo::PureUcs2& text, bool force) {
    SetText(m_PanelName, text, force);
}

void cInfoPaneLayer::SetText(cDynamicTextComponent* component, const Qo::PureUcs2& text, bool force) {
    if (component == nullptr)
        return;
    if (force)
        component->ForceText(text);
    else
        component->SetText(text);
}

void cInfoPaneLayer::SetTableIcon(int tableId) {
    if (m_TableIcon != nullptr)
        m_TableIcon->SetTableID(tableId);
}

void cInfoPaneLayer::SetTableIcon(const Qo::SharedPointer<Qo::Texture>& texture) {
    if (m_TableIcon != nullptr)
        m_TableIcon->SetTexture(texture);
}

// Detaches the bar from its content by setting a null target; the component itself stays in place.
void cInfoPaneLayer::HideScrollbar() {
    if (auto* bar = dynamic_cast<cGUIScrollBar*>(m_ScrollBar))
        bar->SetTarget(nullptr);
}

// Offers nothing during opening, switching and closing, so navigation cannot select something that
// is still moving.
void cInfoPaneLayer::GetActiveExternalNavNodes(cKELAutoNavCandidates& list) {
    if (m_State != State_Shown)
        return;
    for (int id : {Id_ArrowLeft, Id_ArrowRight, Id_ArrowUp, Id_ArrowDown})
        if (GUI::cGUIComponent* c = m_Components[id])
            if (auto* nav = c->GetInterface<cKELAutoNavInterfaceBase>())
                nav->AddTo(list);
    if (cInfoPane* pane = GetCurrentPaneHandler())
        pane->GetActiveExternalNavNodes(list);
}

// ---- input --------------------------------------------------------------------------------------

bool cInfoPaneLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    const bool release = (event.flags & kRelease) != 0;
    switch (event.button) {
    case 28:
    case 29:
        // The switch happens on the press; the matching release is reported as not handled.
        if (release)
            return false;
        if (event.button == 28)
            OnPrevPane(true);
        else
            OnNextPane(true);
        return true;
    case 30:
    case 31:
        if (m_CurrentPane != nullptr && m_State == State_Shown) {
            // Rewrites the code in the caller's event, 30 to 7 and 31 to 4, so the pane receives
            // the codes it handles itself. The event counts as handled even when the panel is not
            // at rest and the pane gets nothing.
            event.button = event.button == 30 ? 7 : 4;
            m_CurrentPane->OnButtonEvent(event);
            m_AdvanceTimer = kAdvance;
        }
        return true;
    default:
        return false;
    }
}

// The pane has the first choice in any state, so it can keep keys 5 and 6 for itself. What it
// leaves changes the pane, or goes to the screen as a button, once the panel is at rest.
bool cInfoPaneLayer::OnKeyEvent(GUI::sButtonEventData& event) {
    if (cInfoPane* pane = GetCurrentPaneHandler(); pane != nullptr && pane->OnKeyEvent(event))
        return true;
    if (m_State != State_Shown)
        return false;
    if (event.button == 5) {
        OnNextPane(true);
        return true;
    }
    if (event.button == 6) {
        OnPrevPane(true);
        return true;
    }
    return m_CurrentPane != nullptr && m_CurrentPane->OnButtonEvent(event);
}

void cInfoPaneLayer::OnGainKeyboardFocus() {
    if (cInfoPane* pane = GetCurrentPaneHandler())
        pane->OnGainKeyboardFocus();
    if (m_Nodes[Node_Focus].IsValid())
        m_Nodes[Node_Focus].Show();
}

void cInfoPaneLayer::OnLoseKeyboardFocus() {
    if (cInfoPane* pane = GetCurrentPaneHandler())
        pane->OnLoseKeyboardFocus();
    if (m_Nodes[Node_Focus].IsValid())
        m_Nodes[Node_Focus].Hide();
}

bool cInfoPaneLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    // With a single pane there is nothing to switch to, and touches pass through the layer
    // unhandled.
    if (m_Panes.getCount() < 2 || m_State < State_Opening)
        return false;
    // Converts the event in place for the scene's active camera, which must happen before the pane
    // and the components test it.
    if (m_Scene != nullptr && m_Scene->activeCameraIndex >= 0 && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *m_Scene->cameras[m_Scene->activeCameraIndex],
                                       GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    // Both results are taken before they are combined; joined directly with ||, a touch used by
    // the pane would keep the layer's components from seeing it.
    const bool pane = m_CurrentPane != nullptr && m_CurrentPane->OnTouchEvent(event);
    const bool layer = m_TouchHandler.OnTouch(event);
    return pane || layer;
}

void cInfoPaneLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (m_Scene != nullptr && m_Scene->activeCameraIndex >= 0 && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(gesture, *m_Scene->cameras[m_Scene->activeCameraIndex],
                                       GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    // A hit needs a visible area and an intersection value below the limit; a missing node or one
    // that is not an area does not hit.
    auto hits = [&](const cGUIQOMovieNodeOwner& owner) {
        const cGUIQORectangleAreaNode* area = owner.IsValid() ? owner.AsArea() : nullptr;
        return area != nullptr && owner.IsVisible() &&
               area->IntersectSegmentMin(gesture.rayOrigin, gesture.rayDirection) < kHitLimit;
    };
    // The side areas go first and end the gesture, so neither the components nor the pane sees a
    // tap that changes panes. They are tested in any state, but Switch acts on them only while the
    // panel is shown or switching.
    if (hits(m_Nodes[Node_LeftTouchArea])) {
        OnPrevPane(true);
        return;
    }
    if (hits(m_Nodes[Node_RightTouchArea])) {
        OnNextPane(true);
        return;
    }
    if (m_State < State_Opening)
        return;
    // The gesture may arrive already consumed. Comparing before and after restarts the advance
    // timer only when this layer or its pane used it.
    const bool before = (gesture.flags & GUI::GestureFlag_Consumed) != 0;
    m_TouchHandler.OnGesture(gesture);
    if (m_CurrentPane != nullptr)
        m_CurrentPane->OnGestureEvent(gesture);
    if (!before && (gesture.flags & GUI::GestureFlag_Consumed) != 0)
        m_AdvanceTimer = kAdvance;
}

void cInfoPaneLayer::OnComponentEvent(int kind, int id) {
    // Only events of kind 0 from the left and right arrows change the pane; other components pass
    // without effect here.
    if (kind != 0)
        return;
    if (id == Id_ArrowRight)
        OnNextPane(true);
    else if (id == Id_ArrowLeft)
        OnPrevPane(true);
}

// ---- orientation --------------------------------------------------------------------------------

void cInfoPaneLayer::PrepareForOrientationChange() {
    if (m_State == State_Requested) {
        ReleaseSpot();
        return;
    }
    if (m_State == State_Idle || (m_State == State_Closing && m_PendingState != State_Requested))
        return;
    for (int i = 0; i < m_MovingPanes.getCount(); ++i)
        if (m_MovingPanes[i] != m_CurrentPane)
            m_MovingPanes[i]->Deactivated();
    m_MovingPanes.removeAll();
    PlayClose();
    m_Group.Deactivate();
    m_State = State_Closing;
    m_PendingState = State_Requested;
}

// The immediate form of the above: everything is ended and hidden without an animation. The next
// opening registers the key handler again.
void cInfoPaneLayer::BeReadyForOrientationChangeNow() {
    RemoveKeyHandler();
    m_Group.Deactivated();
    if (m_CurrentPane != nullptr && m_CurrentPane->IsActive())
        m_CurrentPane->Deactivated();
    for (int i = 0; i < m_MovingPanes.getCount(); ++i)
        m_MovingPanes[i]->Deactivated();
    m_MovingPanes.removeAll();
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    // Worked out before the state is overwritten. A panel that was closing for good becomes idle,
    // and one that was open or due to reopen becomes a request, which Process then opens with the
    // movie for the new orientation.
    const bool closing = m_State == State_Closing && m_PendingState != State_Requested;
    m_State = closing || m_State == State_Idle ? State_Idle : State_Requested;
    m_PendingState = State_Idle;
}
