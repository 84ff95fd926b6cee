/*
 * Gives menu screens their common behaviour: claiming shared spots on the layer, title and bar
 * buttons, background, key and focus routing, and starting or leaving tables. Activate resets the
 * claims, OnPreActivate returns false until each wanted spot is locked, and Deactivated releases
 * them. m_ActivationFlags keeps the flags of the latest Activate or Deactivate call, so a
 * reactivation can be told from a real opening. Table changes go through a flow object handed to
 * the loading screen. The two jobs at the end save and restore the running table's state through a
 * memory buffer.
 */
#include "KEL_GUI/Screens/DelayedActivationScreen.h"

#include "App/GameConfig.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIParamHolder.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/HotSeatMetaGame.h"

tAbstractClassRTI cOrientedScreenHandler::s_ClassRTI(Qo::PureString("cOrientedScreenHandler"));
QO_RTI_DEFINE(cDelayedActivationScreen, "cDelayedActivationScreen");

namespace {

const char* const kInfoPane = "InfoPane";
const char* const kGroupInfoPane = "GroupInfoPane";
const char* const kLoadingScreen = "LoadingScreen";
// Message boxes: questions and notices on priority 1.
enum { kQuestionKind = 4, kNoticeKind = 1, kOnlineKind = 2, kBoxPriority = 1 };

// Also false when no GUI frame is installed. Exit and restart ask this first, so a second press
// during a flow change starts nothing more.
bool FlowChangeRunning() {
    return Seams::current.guiFrame != nullptr && Seams::current.guiFrame->flowChangeRunning();
}

GameFlowObject_Table* RunningTable() {
    return GameFlowObject_Table::m_Instance;
}

GLTable* RunningHost() {
    GameFlowObject_Table* flow = RunningTable();
    return flow != nullptr ? flow->GetTable() : nullptr;
}

// A loaded table is not enough, its gameRunning must be set too. A missing flow, host or play
// table counts as no game.
bool GameInProgress() {
    GLTable* host = RunningHost();
    PlayTable* table = host != nullptr ? host->GetPlayTable() : nullptr;
    return table != nullptr && table->gameRunning;
}

void PlaySound(int field) {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(field));
}

// A screen-navigation node with the geometry of the layer button bound to it.
class cScreenNavAutoNav : public cKELAutoNavInterfaceBase {
public:
    // Holds plain pointers and is made on the stack in DoNavigation, so it must not be kept beyond
    // that call. The button may be null here, in which case the two geometry methods must not be
    // called.
    cScreenNavAutoNav(GUI::cGUINavigationNode* node, cGUIMultiScreenButton* button)
        : m_Node(node), m_Button(button) {}
    GUI::cGUINavigationNode* GetNavNode() override { return m_Node; }
    Qo::Matrix_float GetWorldMatrix() override { return m_Button->m_AutoNav.GetWorldMatrix(); }
    Qo::Vector2_float GetSize() override { return m_Button->m_AutoNav.GetSize(); }

    GUI::cGUINavigationNode* m_Node;
    cGUIMultiScreenButton* m_Button;
};

} // namespace

// ---- oriented handler ------------------------------------------------------------------------

void cOrientedScreenHandler::OnOrientationChanged(int) {
    // The derived screen binds its own nodes to the current movie first; then the components
    // follow.
    SetupNodes();
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
        auto* component =
            dynamic_cast<cBasicGUIComponent*>(m_ComponentGroup->GetComponentByIndex(i, nullptr));
        // A component that answers false is left alone here and keeps its movie until something
        // else changes it.
        if (component != nullptr && component->AutoHandleMovieChange())
            component->SetMovie(m_Screen->m_Movie);
    }
}

int cOrientedScreenHandler::GetOrientation() const {
    return GUI::gGUI.m_Orientation;
}

// ---- base menu screen ------------------------------------------------------------------------

cDelayedActivationScreen::cDelayedActivationScreen() {
    // Both bar nodes stay out of navigation until OnPostInitialize finds that the screen uses
    // them.
    m_HomeNode.m_Enabled = false;
    m_BackNode.m_Enabled = false;
}

// The flag keeps a screen that never registered from touching the dispatcher. It is cleared even
// when the layer handler can no longer be reached.
void cDelayedActivationScreen::RemoveKeyHandler() {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler(); handler != nullptr && m_KeyHandlerAdded)
        handler->m_Dispatcher.RemoveHandler(&m_KeyHandler);
    m_KeyHandlerAdded = false;
}

// The dispatcher and the bar buttons were given addresses of members of this object, so those
// links have to be cut before the members are gone.
cDelayedActivationScreen::~cDelayedActivationScreen() {
    RemoveKeyHandler();
    if (cGUIMultiScreenButton* button = m_HomeNode.m_Button)
        button->ClearScreenNavNode();
    if (cGUIMultiScreenButton* button = m_BackNode.m_Button)
        button->ClearScreenNavNode();
}

// Null when the screen sits in another kind of collection. GetLayerHandler passes that null on, so
// users of either one test the result.
cKELScreenLayer* cDelayedActivationScreen::GetLayer() const {
    return dynamic_cast<cKELScreenLayer*>(m_Collection);
}

cTabletScreenLayerHandler* cDelayedActivationScreen::GetLayerHandler() const {
    cKELScreenLayer* layer = GetLayer();
    return layer != nullptr ? dynamic_cast<cTabletScreenLayerHandler*>(layer->GetHandler()) : nullptr;
}

// Keyboard focus and shortcut buttons ask this, so they do nothing while the screen is in any
// state but State_Active.
bool cDelayedActivationScreen::IsFullyActive() const {
    return m_Screen != nullptr && m_Screen->GetState() == GUI::cGUIScreen::State_Active;
}

bool cDelayedActivationScreen::IsPauseMenu() const {
    cKELScreenLayer* layer = GetLayer();
    return layer != nullptr && layer->IsPauseMenu();
}

void cDelayedActivationScreen::SetTitleKey(const Qo::String& key) {
    m_TitleKey.set(key);
}

// Without an area name the node stays unbound, and ActivateButtonLayer then passes null for the
// area.
void cDelayedActivationScreen::BindButtonSetArea() {
    if (m_Screen == nullptr || m_ButtonSetAreaName.getLength() == 0)
        return;
    m_ButtonSetArea.Set(m_Screen->m_Movie, m_ButtonSetAreaName);
}

// Connects component events, navigation and shortcut buttons to this screen, so the component
// group must already be filled. A derived screen that wants its own default node has to set it
// after this call, as the bar buttons claim it here.
void cDelayedActivationScreen::OnPostInitialize() {
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<cDelayedActivationScreen,
                                                    &cDelayedActivationScreen::MyComponentCallback>(*this));
    if (m_NavigationLayout != nullptr) {
        // With automatic navigation the layout gets a delegate on this screen, and each component
        // that offers the auto-navigation interface is told which layout it belongs to.
        if (m_UseAutoNav) {
            m_NavigationLayout->SetNavigationDelegate(
                GUI::cGUINavigationLayout::tNavigationDelegate::create<
                    cDelayedActivationScreen, &cDelayedActivationScreen::NavigationCallback>(*this));
            for (int i = 0; m_ComponentGroup != nullptr && i < m_ComponentGroup->GetComponentCount(); ++i) {
                GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i, nullptr);
                if (auto* nav = component->GetInterface<cKELAutoNavInterfaceBase>())
                    nav->SetNavigationLayout(m_NavigationLayout);
            }
        }
        if (m_UseHomeButton) {
            m_HomeNode.m_Enabled = true;
            m_HomeNode.m_Layout = m_NavigationLayout;
            m_NavigationLayout->m_DefaultNode = &m_HomeNode;
        }
        // Back wins the first place when both are used.
        if (m_UseBackButton) {
            m_BackNode.m_Enabled = true;
            m_BackNode.m_Layout = m_NavigationLayout;
            m_NavigationLayout->m_DefaultNode = &m_BackNode;
        }
    }
    m_ButtonSet.m_Callback =
        Qo::DelegateBaseVoid2<int, int>::create<cDelayedActivationScreen,
                                                &cDelayedActivationScreen::ShortcutButtonCallback>(*this);
    BindButtonSetArea();
    m_ActivationEventSent = false;
    m_KeyHandler.m_Priority = 0;
    m_KeyHandler.m_Id = 0;
    m_KeyHandler.m_Owner = this;
    SetupNodes();
}

// The area node belongs to the movie, so it is bound again once the base class has moved the
// screen's nodes and components over.
void cDelayedActivationScreen::OnOrientationChanged(int orientation) {
    cOrientedScreenHandler::OnOrientationChanged(orientation);
    BindButtonSetArea();
}

// Only prepares the claims; the locking is done in OnPreActivate. A spot the screen does not need
// counts as held from the start: with m_LockMenuSpot false, m_MenuSpotHeld begins as true and the
// layer is never asked for it.
void cDelayedActivationScreen::Activate(int flags) {
    m_ActivationFlags = flags;
    m_MenuSpotHeld = !m_LockMenuSpot;
    m_InfoPaneSpotHeld = !m_LockInfoPaneSpot;
    m_ScreenLockHeld = false;
    if (cTabletScreenLayerHandler* handler = GetLayerHandler()) {
        handler->HideTitle(m_TitleKey.getLength() == 0);
        handler->HideTooltip(false);
        // Unused buttons go away at once, while the used ones are shown in OnPreActivate, when the
        // spots are held.
        if (!m_UseBackButton)
            handler->HideBackButton();
        if (!m_UseHomeButton)
            handler->HideHomeButton();
    }
    // Both panes are sent away now, before OnPreActivate asks for the spot they take up.
    if (m_LockInfoPaneSpot) {
        GetScreenServices().DeactivateInfoPane(Qo::PureString(kGroupInfoPane));
        GetScreenServices().DeactivateInfoPane(Qo::PureString(kInfoPane));
    }
    // The background changes either here or in OnPreActivate, as m_StartBGChangeASAP decides, and
    // in neither place on a reactivation.
    if (m_StartBGChangeASAP && flags != cKELScreenLayer::ReactivationFlags)
        if (cTabletScreenLayerHandler* handler = GetLayerHandler())
            handler->ChangeBGState(unsigned(m_BGState));
}

// A title key of the screen wins. Otherwise the active table names the title, if the screen wants
// that and gActiveTableID is not -1. When neither applies, no title is set.
void cDelayedActivationScreen::ApplyTitle() {
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    if (handler == nullptr || GUI::gGUI.m_Host == nullptr)
        return;
    if (m_TitleKey.getLength() > 0) {
        handler->SetTitle(GUI::gGUI.m_Host->GetText(m_TitleKey.getPureString()), 0);
        return;
    }
    if (!m_TableNameToTitle || gActiveTableID == -1)
        return;
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    if (entry.get() == nullptr)
        return;
    // A base table with an active skin is titled as that skin; without one the base entry stays in
    // use.
    if (entry->IsBaseTable())
        if (Qo::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin(); skin.get() != nullptr)
            entry = skin;
    // Startable entries and those in purchase group 255 show their own name; the others show the
    // text of their package, whose key comes from a different getter for base tables than for the
    // rest.
    if (entry->IsStartable() || entry->purchaseGroupId == 255) {
        const Qo::Ucs2 name = entry->GetName();
        handler->SetTitle(name, 0);
        return;
    }
    const Qo::PureString key = entry->IsBaseTable() ? entry->GetPackageName() : entry->GetPackageKey();
    handler->SetTitle(GUI::gGUI.m_Host->GetText(key), 0);
}

// Returns false while a lock is missing, so that it can be tried again. The menu and info pane
// spots are kept once obtained and not requested twice, but a wanted screen lock is requested on
// each call, so LockScreen has to accept a repeat from the same screen. Everything after the test
// runs only with all claims held.
bool cDelayedActivationScreen::OnPreActivate(float) {
    cKELScreenLayer* layer = GetLayer();
    if (layer != nullptr) {
        if (!m_MenuSpotHeld)
            m_MenuSpotHeld = layer->LockRightMenuSpot(this);
        if (!m_InfoPaneSpotHeld)
            m_InfoPaneSpotHeld = layer->LockInfoPaneSpot(this);
        m_ScreenLockHeld = !m_LockScreen || layer->LockScreen(this);
    } else {
        // Outside a cKELScreenLayer there is nobody to share the spots with, so they count as held
        // and activation goes ahead.
        m_MenuSpotHeld = m_InfoPaneSpotHeld = m_ScreenLockHeld = true;
    }
    if (!m_MenuSpotHeld || !m_InfoPaneSpotHeld || !m_ScreenLockHeld)
        return false;
    // A screen that does not claim the pane's spot brings a pane up instead, the group pane while
    // a group is selected.
    if (!m_LockInfoPaneSpot)
        GetScreenServices().ActivateInfoPane(Qo::PureString(gGroupSelected ? kGroupInfoPane : kInfoPane));
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    if (!m_StartBGChangeASAP && m_ActivationFlags != cKELScreenLayer::ReactivationFlags && handler != nullptr)
        handler->ChangeBGState(unsigned(m_BGState));
    ApplyTitle();
    if (handler != nullptr) {
        if (m_UseHomeButton)
            handler->ShowHomeButton(&m_HomeNode);
        if (m_UseBackButton)
            handler->ShowBackButton(&m_BackNode);
    }
    // Reached only with all three claims held. Deactivated uses the same three flags to decide
    // whether to turn the display on again, which keeps the two calls paired.
    if (!m_HandleRZT)
        Seams::current.online->disableRztDisplay();
    // The enter event is sent once per opening. Deactivated clears the flag except under
    // ReactivationFlags, so a screen that goes down and comes back for a reactivation does not
    // count as a new visit.
    if (!m_ActivationEventSent) {
        TriggerActivationEvent();
        m_ActivationEventSent = true;
    }
    if (handler != nullptr) {
        // Removing first means the handler is not registered twice if this runs again without a
        // Deactivated in between.
        handler->m_Dispatcher.RemoveHandler(&m_KeyHandler);
        handler->m_Dispatcher.AddHandler(&m_KeyHandler);
        m_KeyHandlerAdded = true;
        m_KeyHandler.SetFocused();
    }
    return true;
}

// Only keeps the flags. The locks and the key handler stay until Deactivated, which reads these
// flags.
void cDelayedActivationScreen::Deactivate(int flags) {
    m_ActivationFlags = flags;
}

// The unlocks are made whatever was obtained, so a screen closed while still waiting also gives
// back a spot it had already locked.
void cDelayedActivationScreen::Deactivated() {
    if (cKELScreenLayer* layer = GetLayer()) {
        layer->UnlockRightMenuSpot(this);
        layer->UnlockInfoPaneSpot(this);
        layer->UnlockScreen(this);
    }
    // A screen that never got past its spots did not take the display down.
    const bool shown = m_MenuSpotHeld && m_InfoPaneSpotHeld && m_ScreenLockHeld;
    // Cleared only now because the value above is worked out from these flags.
    m_MenuSpotHeld = m_InfoPaneSpotHeld = m_ScreenLockHeld = false;
    if (!m_HandleRZT && shown)
        Seams::current.online->enableRztDisplay();
    if (m_ActivationFlags != cKELScreenLayer::ReactivationFlags)
        m_ActivationEventSent = false;
    if (cTabletScreenLayerHandler* handler = GetLayerHandler(); handler != nullptr && m_KeyHandlerAdded)
        handler->m_Dispatcher.RemoveHandler(&m_KeyHandler);
    m_KeyHandlerAdded = false;
}

// Receives the events of the component group, as connected in OnPostInitialize. Event 1 updates
// the tooltip first; it still goes on to the derived screen's OnComponentEvent like the others.
void cDelayedActivationScreen::MyComponentCallback(int event, int id) {
    if (event == 1 && !m_DisableTooltip)
        SetTooltip(id);
    OnComponentEvent(event, id);
}

void cDelayedActivationScreen::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivOnEnterScreenEvent event(m_Screen->GetName());
    event.Trigger();
}

// ---- title, tooltip, buttons, panes -------------------------------------------------------------

void cDelayedActivationScreen::SetTitle(const Qo::PureUcs2& text, int flags) {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->SetTitle(text, flags);
}

void cDelayedActivationScreen::HideTitle(bool always) {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->HideTitle(always || m_TitleKey.getLength() == 0);
}

void cDelayedActivationScreen::HideBackButton() {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->HideBackButton();
}

void cDelayedActivationScreen::HideHomeButton() {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->HideHomeButton();
}

// An unknown id, or a component that is not a cBasicGUIComponent, hides the tooltip, so the text
// of the previous component does not stay up.
void cDelayedActivationScreen::SetTooltip(int componentId) {
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    if (handler == nullptr)
        return;
    GUI::cGUIComponent* component =
        m_ComponentGroup != nullptr ? m_ComponentGroup->GetComponent(componentId, nullptr) : nullptr;
    if (auto* basic = dynamic_cast<cBasicGUIComponent*>(component))
        handler->SetTooltip(basic->GetTooltip());
    else
        handler->HideTooltip(false);
}

// The dispatcher is given the pointer itself, so the caller has to call RemoveKeyboardEventHandler
// before the handler is destroyed. With focus false it is registered but not focused.
void cDelayedActivationScreen::AddKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler,
                                                       bool focus) {
    cTabletScreenLayerHandler* layerHandler = GetLayerHandler();
    if (layerHandler == nullptr || handler == nullptr)
        return;
    layerHandler->m_Dispatcher.AddHandler(handler);
    if (focus)
        handler->SetFocused();
}

void cDelayedActivationScreen::RemoveKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler) {
    if (cTabletScreenLayerHandler* layerHandler = GetLayerHandler())
        layerHandler->m_Dispatcher.RemoveHandler(handler);
}

void cDelayedActivationScreen::ActivateButtonLayer() {
    ActivateButtonLayer(&m_ButtonSet);
}

// The button layer is a GUI layer of its own, found by name, and a screen works without it. The
// set is exchanged before the layer is activated, so it comes up with this screen's buttons.
void cDelayedActivationScreen::ActivateButtonLayer(cButtonLayer::cButtonSet* set) {
    Qo::SharedPointer<GUI::cGUILayer> found = GUI::gGUI.GetGUILayerByName(Qo::PureString("ButtonLayer"));
    auto* layer = dynamic_cast<cButtonLayer*>(found.get());
    if (layer == nullptr)
        return;
    layer->ChangeButtons(set, m_ButtonSetArea.IsValid() ? &m_ButtonSetArea : nullptr);
    layer->Activate(0);
}

void cDelayedActivationScreen::DeactivateButtonLayer() {
    Qo::SharedPointer<GUI::cGUILayer> found = GUI::gGUI.GetGUILayerByName(Qo::PureString("ButtonLayer"));
    if (auto* layer = dynamic_cast<cButtonLayer*>(found.get()))
        layer->Deactivate(0);
}

void cDelayedActivationScreen::ActivateInfoPane() {
    GetScreenServices().ActivateInfoPane(Qo::PureString(kInfoPane));
}

void cDelayedActivationScreen::DeactivateInfoPanel() {
    GetScreenServices().DeactivateInfoPane(Qo::PureString(kInfoPane));
}

void cDelayedActivationScreen::ActivateGroupInfoPane() {
    GetScreenServices().ActivateInfoPane(Qo::PureString(kGroupInfoPane));
}

void cDelayedActivationScreen::DeactivateGroupInfoPanel() {
    GetScreenServices().DeactivateInfoPane(Qo::PureString(kGroupInfoPane));
}

void cDelayedActivationScreen::OnStartLoad() {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->OnStartLoad();
}

void cDelayedActivationScreen::OnLoadEnd() {
    if (cTabletScreenLayerHandler* handler = GetLayerHandler())
        handler->OnLoadEnd();
}

// ---- input ---------------------------------------------------------------------------------

bool cDelayedActivationScreen::OnKeyEvent(GUI::sButtonEventData& event) {
    // Passing true lets keys 6 and 7 through as well.
    return PassKeyAsButton(event, true);
}

// Translates a key number into a button code and sends the layer a changed copy, so the caller's
// event stays as it was and the copy keeps its other fields. Key 2 becomes code 7 and key 5
// becomes code 0. A number without a case, such as 4, returns false and never reaches the layer.
bool cDelayedActivationScreen::PassKeyAsButton(GUI::sButtonEventData& event, bool withBack) {
    int code;
    switch (event.button) {
    case 0:
        code = 6;
        break;
    case 1:
        code = 5;
        break;
    case 2:
        code = 7;
        break;
    case 3:
        code = 4;
        break;
    case 5:
        code = 0;
        break;
    // Both keys give code 1. With withBack false they are refused, which leaves them free for the
    // caller's own use.
    case 6:
    case 7:
        if (!withBack)
            return false;
        code = 1;
        break;
    default:
        return false;
    }
    cKELScreenLayer* layer = GetLayer();
    if (layer == nullptr)
        return false;
    GUI::sButtonEventData mapped = event;
    mapped.button = code;
    return layer->OnButtonEvent(mapped);
}

// Gaining focus reaches the layout only on a fully active screen, while losing it is passed on in
// any state, so the layout does not keep a focus it no longer has.
void cDelayedActivationScreen::OnGainKeyboardFocus() {
    if (IsFullyActive() && m_NavigationLayout != nullptr)
        m_NavigationLayout->OnFocused();
}

void cDelayedActivationScreen::OnLoseKeyboardFocus() {
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->OnFocusLost();
}

// Replays a shortcut button as a button press through the layer, so both kinds of input take the
// same path. Only event 0 counts.
void cDelayedActivationScreen::OnShortcutButtonEven(int event, int kind) {
    if (event != 0 || kind < 0 || kind > 3 || !IsFullyActive())
        return;
    // The last two are crossed: kind 2 sends code 3 and kind 3 sends code 2. The range test above
    // keeps the index inside the four entries.
    static const int codes[4] = {0, 1, 3, 2};
    cKELScreenLayer* layer = GetLayer();
    if (layer == nullptr)
        return;
    GUI::sButtonEventData press;
    press.flags = GUI::ButtonFlag_Press;
    press.button = codes[kind];
    layer->OnButtonEvent(press);
}

// Gathers what can take the focus, sets aside the element that owns the current node as self, and
// lets self choose among the rest by direction. The sources are the screen's artificial nodes, the
// group's components, the bar buttons and the info pane. When nothing matches the current node the
// result is null.
GUI::cGUINavigationNode* cDelayedActivationScreen::DoNavigation(GUI::cGUINavigationNode* current,
                                                                const Qo::Vector2_float& direction) {
    cKELAutoNavCandidates candidates;
    cKELAutoNavInterfaceBase* self = nullptr;
    cKELAutoNavCandidates artificial;
    AddArtificalNavNodes(artificial);
    for (int i = 0; i < artificial.GetCount(); ++i) {
        if (artificial[i]->GetNavNode() == current)
            self = artificial[i];
        else
            candidates.Add(artificial[i]);
    }
    for (int i = 0; m_ComponentGroup != nullptr && i < m_ComponentGroup->GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i, nullptr);
        auto* nav = component->GetInterface<cKELAutoNavInterfaceBase>();
        if (nav == nullptr)
            continue;
        // The starting component is accepted even when it is not active; only targets need the
        // active flag. The null test stops a component without a node from matching when there is
        // no current node.
        if (nav->GetNavNode() == current && current != nullptr)
            self = nav;
        else if (component->IsFlagSet(GUI::ComponentFlag_Active))
            nav->AddTo(candidates);
    }
    cTabletScreenLayerHandler* handler = GetLayerHandler();
    cGUIMultiScreenButton* back =
        handler != nullptr ? handler->Button(cTabletScreenLayerHandler::BackId) : nullptr;
    cGUIMultiScreenButton* home =
        handler != nullptr ? handler->Button(cTabletScreenLayerHandler::HomeId) : nullptr;
    // Built even when a button is missing, because the lambda tests the button before it lets an
    // adapter into self or the candidates.
    cScreenNavAutoNav backNav(&m_BackNode, back);
    cScreenNavAutoNav homeNav(&m_HomeNode, home);
    auto layerButton = [&](bool used, cGUIMultiScreenButton* button, cScreenNavAutoNav& nav,
                           cGUIMultiScreenButton::cScreenNavNode& node) {
        if (!used || button == nullptr)
            return;
        // A focused bar button becomes the starting point even if the layout still names another
        // node as current, and it replaces a self found earlier.
        if (button->IsFocused() || &node == current)
            self = &nav;
        else if (node.m_Enabled && button->IsNavigationActive())
            candidates.Add(&nav);
    };
    layerButton(m_UseBackButton, back, backNav, m_BackNode);
    layerButton(m_UseHomeButton, home, homeNav, m_HomeNode);
    // Added after the start has been settled, so pane nodes can be targets but never the starting
    // point here.
    GetScreenServices().AddInfoPaneNavNodes(candidates);
    return self != nullptr ? self->DoNavigation(candidates, direction) : nullptr;
}

// ---- Back and Home ---------------------------------------------------------------------------

void cDelayedActivationScreen::OnDefaultBack() {
    cKELScreenLayer* layer = GetLayer();
    // With fewer than two screens on the stack there is nothing to return to, so neither the
    // navigation nor the sound happens.
    if (layer == nullptr || layer->m_Stack.getCount() < 2)
        return;
    layer->NavBack(1, 0, 0);
    PlaySound(KELGUI::SFX_Failed);
}

// CONTINUE calls back into this screen, so the screen has to exist when the answer comes. MBCANCEL
// has an empty callback and leaves everything as it is.
void cDelayedActivationScreen::OpenExitQuestion(const Qo::PureString& key) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(key, kQuestionKind, kBoxPriority, 0));
    box->AddFunction(
        Qo::PureString("CONTINUE"), 0,
        cGUIMsgBoxProcess::Callback::create<cDelayedActivationScreen,
                                            &cDelayedActivationScreen::OnExitToMainMenu_Yes>(*this));
    box->AddFunction(Qo::PureString("MBCANCEL"), 1, cGUIMsgBoxProcess::Callback());
}

// Outside the pause menu, Home goes back to the layer's entry point. Inside it, Home leaves the
// table: game types 1 and -1 ask a fixed question, other types ask only when NeedExitWarning finds
// something to lose, and otherwise the exit starts at once.
void cDelayedActivationScreen::OnDefaultHome() {
    if (!IsPauseMenu()) {
        cKELScreenLayer* layer = GetLayer();
        if (layer == nullptr || layer->m_Stack.getCount() < 2)
            return;
        layer->NavBackToEntryPoint(0, 0);
        PlaySound(KELGUI::SFX_Home);
        return;
    }
    GameFlowObject_Table* flow = RunningTable();
    if (flow != nullptr && (flow->GetGameType() == 1 || flow->GetGameType() == -1)) {
        OpenExitQuestion(Qo::PureString("REALLYWANTEXITTOMAINMENU"));
        return;
    }
    Qo::String key;
    if (flow != nullptr && NeedExitWarning(0, key)) {
        OpenExitQuestion(key);
        return;
    }
    // Null will do because the method ignores its box argument; the direct exit and the confirmed
    // one share this path.
    OnExitToMainMenu_Yes(nullptr);
}

// The key can be filled in even when the result is false, so callers must go by the return value.
// An active booster asks for the warning by itself, whatever the state of the game.
bool cDelayedActivationScreen::NeedExitWarning(int, Qo::String& key) {
    GameFlowObject_Table* flow = RunningTable();
    if (flow == nullptr)
        return false;
    if (GetScreenServices().HasActiveBooster()) {
        key = Qo::PureString("EXITGAME_PROGRESSLOST_W_BOOSTER");
        return true;
    }
    key = Qo::PureString("EXITGAME_PROGRESSLOST");
    GLTable* host = flow->GetTable();
    // A game that still counts as running but is already over needs no question, unless the guide
    // state asks for one.
    const bool unfinished = GameInProgress() && host != nullptr && !host->IsGameOver();
    return unfinished || flow->GetGuideState();
}

// The answer to the box can come well after the press on Home, so a running flow change is looked
// for here and not when the question opens.
void cDelayedActivationScreen::OnExitToMainMenu_Yes(cGUIMsgBoxProcess*) {
    if (FlowChangeRunning())
        return;
    ChangeToMainMenu();
    PlaySound(KELGUI::SFX_Home);
}

namespace {

// Hands the flow object to the layer's "LoadingScreen" and navigates there (true); without such
// a screen the object is dropped (logged).
bool HandToLoadingScreen(cKELScreenLayer* layer, GameFlowObject* object) {
    // The object belongs to this function from the call on, whatever the result: it goes to the
    // loading screen or is deleted. Callers must not touch it afterwards.
    GUI::cGUIScreen* screen =
        layer != nullptr ? layer->GetScreenByName(Qo::PureString(kLoadingScreen)) : nullptr;
    auto* loading =
        screen != nullptr ? dynamic_cast<cLoadingScreenInterface*>(screen->GetHandler()) : nullptr;
    if (loading == nullptr) {
        KELGUILogWarning("screens: no \"%n\" to hand the flow change to; nothing started",
                         Qo::PureString(kLoadingScreen));
        delete object;
        return false;
    }
    // Set before navigating, so the loading screen already has its object when it comes up.
    loading->SetGFObject(object);
    layer->NavForward(Qo::PureString(kLoadingScreen), 0, 0);
    return true;
}

} // namespace

// Without a running table the menu is in this same layer, and navigating to its entry point is
// enough. With one, a whole flow change through the loading screen is needed.
void cDelayedActivationScreen::ChangeToMainMenu() {
    cKELScreenLayer* layer = GetLayer();
    if (RunningTable() == nullptr) {
        if (layer != nullptr)
            layer->NavToEntryPoint(Qo::PureString("CollectionScreen"), 0, 0);
        return;
    }
    GameFlowObject* menu = GetScreenServices().CreateMainMenuFlowObject();
    if (menu == nullptr) {
        KELGUILogWarning("screens: no main-menu flow object to leave the table for");
        return;
    }
    HandToLoadingScreen(layer, menu);
    GetScreenServices().TriggerExitSession();
}

// A table that needs exactly the app's version passes; only a higher requirement opens the notice
// and refuses the start.
bool cDelayedActivationScreen::CheckTableVersion(int requiredVersion) {
    if (cGameConfig::kAppVersion >= requiredVersion)
        return true;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("PATCH_REQUIRED"), kNoticeKind, kBoxPriority, 0));
    box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
    return false;
}

// False means that nothing was started and no flow object is left behind: the first refusals come
// before one is created, and the later ones delete it. The group selection is cleared in any case.
bool cDelayedActivationScreen::ChangeToGame(int contextId, int gameType, int minimumType, int) {
    gGroupSelected = false;
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    if (entry.get() == nullptr)
        return false;
    const TableInfo* info = entry->GetTableInfo(minimumType);
    if (info == nullptr)
        return false;
    if (!CheckTableVersion(info->appVersion))
        return false;
    auto* flow = new GameFlowObject_Table;
    // The flow works from a copy, so setMetaInfo can't alter the catalogue's entry.
    TableInfo start = *info;
    if (!flow->setMetaInfo(start, gameType, Qo::PureString("table.qom"), Qo::PureString("score.qom"))) {
        delete flow;
        return false;
    }
    // Game type 2 gets a hot-seat meta game, types 1 and -1 do not. It is attached only after
    // setMetaInfo has succeeded, and it is built on the flow's own table slot.
    if (gameType > 1)
        flow->setMetaGame(new cHotSeatMetaGame(flow->GetTableSlot()));
    return HandToLoadingScreen(GetLayer(), flow);
}

// Gives -1 without a running table, the same value that ApplyTitle takes as no table.
int cDelayedActivationScreen::GetPlayTableID() const {
    GameFlowObject_Table* flow = RunningTable();
    return flow != nullptr ? flow->GetTableInfo().contextId : -1;
}

// ---- the running table ------------------------------------------------------------------------

void cDelayedActivationScreen::RestartTable(bool closePauseMenu) {
    if (FlowChangeRunning())
        return;
    RestartTable_(closePauseMenu);
}

// Does the work without looking for a running flow change, so a direct caller has to do that
// itself. The boosters are reset before the restart, and the pause menu is closed on request even
// when there is no table.
void cDelayedActivationScreen::RestartTable_(bool closePauseMenu) {
    if (GameFlowObject_Table* flow = RunningTable()) {
        flow->ResetBoosters();
        flow->Restart();
    }
    if (closePauseMenu)
        DeactivatePauseMenu();
}

void cDelayedActivationScreen::DeactivatePauseMenu() {
    GetScreenServices().ClosePauseMenu();
}

// booster is written only when one is active, so the caller has to set it to false beforehand.
bool cDelayedActivationScreen::NeedRestartWarning(bool& booster) {
    if (RunningTable() == nullptr)
        return false;
    if (GetScreenServices().HasActiveBooster()) {
        booster = true;
        return true;
    }
    return GameInProgress();
}

void cDelayedActivationScreen::StartOpMenu() {
    GLTable* host = RunningHost();
    if (host == nullptr)
        return;
    cVudavivStartOPMenuEvent event;
    event.Trigger();
    host->OpenOperatorMenu();
    DeactivatePauseMenu();
}

// StopTableGuide is the counterpart and has to follow; until then the table's own GUI stays hidden
// and the table stays shown under the menu.
void cDelayedActivationScreen::StartTableGuide() {
    GLTable* host = RunningHost();
    if (host == nullptr)
        return;
    host->HowToPlayStart();
    if (PlayTable* table = host->GetPlayTable())
        table->HideTableGUI();
    GetScreenServices().ShowTableUnderMenu(true);
}

void cDelayedActivationScreen::SetActiveGuidePage(int page) {
    if (GLTable* host = RunningHost())
        host->HowToPlayPage(page);
}

void cDelayedActivationScreen::StopTableGuide() {
    GLTable* host = RunningHost();
    if (host == nullptr)
        return;
    host->HowToPlayFinish();
    if (PlayTable* table = host->GetPlayTable())
        table->ShowTableGUI();
    // Undoes a viewport set through SetTableViewport before the table goes back to its normal
    // display.
    GetScreenServices().ResetTableViewport();
    GetScreenServices().ShowTableUnderMenu(false);
}

void cDelayedActivationScreen::SetTableViewport(int x, int y, int width, int height) {
    GetScreenServices().SetTableViewport(x, y, width, height);
}

// ---- jobs --------------------------------------------------------------------------------------

SaveTableJob::SaveTableJob(const Qo::PureString& name, int capacity)
    : PlatformLib::Job(name, CompletionDelegate()), m_Capacity(capacity) {}

void SaveTableJob::OnRun() {
    // Cleared first, so a null buffer after the run means that nothing was saved: no table, no
    // game in progress, or a state that could not be written whole.
    m_Buffer = nullptr;
    GLTable* host = RunningHost();
    if (host == nullptr || !GameInProgress())
        return;
    // The state is written straight into this memory, so the capacity given to the constructor is
    // the limit.
    PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer(new PlatformLib::DataBuffer(m_Capacity, true));
    DataBufferIOHandler out(reinterpret_cast<unsigned char*>(buffer->GetData()), buffer->GetLength());
    const bool written = host->GetStoredState(out, false);
    if (!written || out.HasFailed()) {
        // A cut state would restore a broken table: none at all makes the guide restart it.
        KELGUILogWarning("table guide: the table's state does not fit %n bytes; not saved", m_Capacity);
        return;
    }
    // Cut down to the bytes really written, so that LoadTableJob reads no further than the state:
    // with a capacity of 1000 and 640 bytes written, the length becomes 640.
    buffer->SetLength(int(out.GetPosition()));
    // Handed out only after the checks, so a failed save never exposes a partial buffer.
    m_Buffer = buffer;
}

// Holds a counted reference, so the buffer stays alive even when the save job that filled it is
// gone.
LoadTableJob::LoadTableJob(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer,
                           const Qo::PureString& name)
    : PlatformLib::Job(name, CompletionDelegate()), m_Buffer(buffer) {}

// m_Restored is written only when the table was really asked to take the state; without a table or
// a buffer it keeps its earlier value. Unlike the save, this does not require a game in progress.
void LoadTableJob::OnRun() {
    GLTable* host = RunningHost();
    if (host == nullptr || !m_Buffer)
        return;
    DataBufferIOHandler in(reinterpret_cast<unsigned char*>(m_Buffer->GetData()), m_Buffer->GetLength());
    m_Restored = host->SetStoredState(in, false);
}
