#pragma once

// The base of every menu screen. cOrientedScreenHandler moves the screen's components between
// the landscape and portrait movies. cDelayedActivationScreen holds its screen back until the
// spots it needs in its screen layer are free, sets the layer's title, Home and Back buttons and
// background state for the screen, shows or hides the info panes, lends its buttons to the
// button layer, routes Back and Home, turns keyboard and shortcut input into pad events,
// navigates the pad focus among its components, and offers the helpers through which menus
// start a table, go back to the main menu and drive the running table. SaveTableJob and
// LoadTableJob keep and restore the running table's logic state around the table guide.

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIScreen.h"
#include "KEL_GUI/ButtonLayer.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELAutoNav.h"
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Job.h"

#include "Qo/String.h"

class cKELScreenLayer;
class cTabletScreenLayerHandler;
class cGUIMsgBoxProcess;

class cOrientedScreenHandler : public GUI::cGUIScreenHandler {
public:
    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUIScreenHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // SetupNodes, then every component that follows movie changes gets the screen's movie.
    virtual void OnOrientationChanged(int orientation);
    virtual void SetupNodes() {}
    // The GUI's current orientation.
    virtual int GetOrientation() const;
};

class cDelayedActivationScreen : public cOrientedScreenHandler {
public:
    QO_RTI_CONCRETE(cDelayedActivationScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { TitleKeyLength = 64 };
    // Candidates of one pad move.
    enum { MaxNavigationCandidates = cKELAutoNavCandidates::Capacity };

    cDelayedActivationScreen();
    ~cDelayedActivationScreen() override;

    // ---- screen life cycle ----
    void OnPostInitialize() override;
    void Activate(int flags) override;
    bool OnPreActivate(float dt) override;
    void Deactivate(int flags) override;
    void Deactivated() override;
    void OnOrientationChanged(int orientation) override;
    void SetupNodes() override {}

    // ---- slots of the menu screens ----
    virtual void OnDefaultBack();
    virtual void OnDefaultHome();
    virtual void OnResolutionChanged() {}
    virtual bool OnKeyEvent(GUI::sButtonEventData& event);
    // Passes a keyboard event to the screen layer as the button the menus map it to (the back
    // keys only when asked); keys without a button are not consumed.
    bool PassKeyAsButton(GUI::sButtonEventData& event, bool withBack);
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();
    virtual void OnShortcutButtonEven(int event, int kind);
    virtual GUI::cGUINavigationNode* DoNavigation(GUI::cGUINavigationNode* current,
                                                  const Qo::Vector2_float& direction);
    virtual void AddArtificalNavNodes(cKELAutoNavCandidates& candidates) { (void)candidates; }
    virtual void TriggerActivationEvent();
    // A configuration the screen cannot work with: the screen layer leaves the screen out. Its
    // reason, for the layer's one log line.
    virtual const char* RefusedConfiguration() const { return nullptr; }

    // ---- helpers ----
    void SetTitle(const Qo::PureUcs2& text, int flags);
    void HideTitle(bool always);
    void HideBackButton();
    void HideHomeButton();
    void SetTitleKey(const Qo::String& key);
    Qo::PureString GetTitleKey() const { return m_TitleKey.getPureString(); }
    void SetButtonSetAreaName(const Qo::String& name) { m_ButtonSetAreaName = name; }
    void SetTooltip(int componentId);
    void AddKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler, bool focus);
    void RemoveKeyboardEventHandler(GUI::cGUIFocusableKeyboardEventHandler* handler);
    void ActivateButtonLayer();
    void ActivateButtonLayer(cButtonLayer::cButtonSet* set);
    void DeactivateButtonLayer();
    void ActivateInfoPane();
    void DeactivateInfoPanel();
    void ActivateGroupInfoPane();
    void DeactivateGroupInfoPanel();
    void OnStartLoad();
    void OnLoadEnd();
    bool IsPauseMenu() const;
    // The running table's id, -1 when no table runs.
    int GetPlayTableID() const;
    // False (and "PATCH_REQUIRED" shown) when the application is older than required.
    bool CheckTableVersion(int requiredVersion);
    void ChangeToMainMenu();
    // True when the table's flow object went to the loading screen.
    bool ChangeToGame(int contextId, int gameType, int minimumType, int unused);
    bool NeedExitWarning(int unused, Qo::String& key);
    void OnExitToMainMenu_Yes(cGUIMsgBoxProcess* box);

    // ---- the running table ----
    bool OnResumeGame() { return true; }
    void RestartTable(bool closePauseMenu);
    void RestartTable_(bool closePauseMenu);
    void DeactivatePauseMenu();
    bool NeedRestartWarning(bool& booster);
    void StartOpMenu();
    void StartTableGuide();
    void SetActiveGuidePage(int page);
    void StopTableGuide();
    void SetTableViewport(int x, int y, int width, int height);

    // The shortcut buttons' callback (event kind, kind of the entry's button).
    void ShortcutButtonCallback(int event, int kind) { OnShortcutButtonEven(event, kind); }
    // The screen group's events: tooltips on focus, then OnComponentEvent.
    void MyComponentCallback(int event, int id);
    GUI::cGUINavigationNode* NavigationCallback(GUI::cGUINavigationNode* current,
                                                const Qo::Vector2_float& direction) {
        return DoNavigation(current, direction);
    }

    cKELScreenLayer* GetLayer() const;
    cTabletScreenLayerHandler* GetLayerHandler() const;
    bool IsFullyActive() const;

    // ---- configuration ----
    bool m_LockMenuSpot = true;
    bool m_LockInfoPaneSpot = false;
    // Left open by the design: a screen that does not ask for the screen lock does not take it.
    bool m_LockScreen = false;
    bool m_TableNameToTitle = false;
    bool m_UseBackButton = true;
    bool m_UseHomeButton = true;
    bool m_DisableTooltip = false;
    bool m_UseAutoNav = true;
    bool m_OnlineStateRequired = false;
    bool m_HandleRZT = false;
    bool m_StartBGChangeASAP = false;
    int m_BGState = 0;

    // ---- state ----
    Qo::EmbeddedString<TitleKeyLength> m_TitleKey;
    Qo::String m_ButtonSetAreaName;
    bool m_MenuSpotHeld = false;
    bool m_InfoPaneSpotHeld = false;
    bool m_ScreenLockHeld = false;
    int m_ActivationFlags = 0;
    bool m_ActivationEventSent = false;
    cGUIMultiScreenButton::cScreenNavNode m_HomeNode;
    cGUIMultiScreenButton::cScreenNavNode m_BackNode;
    cButtonLayer::cButtonSet m_ButtonSet;
    cGUIQOMovieNodeOwner m_ButtonSetArea;
    GUI::tGUIFocusableKeyboardEventHandler<cDelayedActivationScreen> m_KeyHandler{this};
    // Keeps the focusable handler's owner interface (OnFocused and OnFocusLost).
    void OnFocused() { OnGainKeyboardFocus(); }
    void OnFocusLost() { OnLoseKeyboardFocus(); }

private:
    void BindButtonSetArea();
    void ApplyTitle();
    void OpenExitQuestion(const Qo::PureString& key);
    bool m_KeyHandlerAdded = false;
};

template <class D> void cDelayedActivationScreen::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cOrientedScreenHandler>(record, p);
    record->AddProperty(new tSimpleRTIProperty<D, bool>("LockMenuSpot", &D::m_LockMenuSpot));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("LockInfoPaneSpot", &D::m_LockInfoPaneSpot));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("LockScreen", &D::m_LockScreen));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("TableNameToTitle", &D::m_TableNameToTitle));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseBackButton", &D::m_UseBackButton));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseHomeButton", &D::m_UseHomeButton));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("DisableTooltip", &D::m_DisableTooltip));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("UseAutoNav", &D::m_UseAutoNav));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("OnlineStateRequired", &D::m_OnlineStateRequired));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("HandleRZT", &D::m_HandleRZT));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("StartBGChangeASAP", &D::m_StartBGChangeASAP));
    record->AddProperty(new tSimpleRTIProperty<D, int>("BGState", &D::m_BGState));
    record->AddProperty(
        new tManualRTIProperty<D, const Qo::String&, Qo::String>("TitleKey", &D::SetTitleKey, nullptr));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "ButtonSetAreaName", &D::SetButtonSetAreaName, nullptr));
}

// Writes the running table's logic state into a new 512 KiB buffer, kept as the result, when
// a game is in progress. A state that does not fit gives no buffer (logged), never a cut one.
class SaveTableJob : public PlatformLib::Job {
public:
    enum { BufferSize = 0x80000 };
    explicit SaveTableJob(const Qo::PureString& name = Qo::PureString("SaveTable"),
                          int capacity = BufferSize);
    void OnRun() override;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> GetBuffer() const { return m_Buffer; }

    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_Buffer;
    int m_Capacity;
};

// Restores the running table's logic state from a buffer SaveTableJob made.
class LoadTableJob : public PlatformLib::Job {
public:
    explicit LoadTableJob(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer,
                          const Qo::PureString& name = Qo::PureString("LoadTable"));
    void OnRun() override;
    // The table took the state.
    bool Restored() const { return m_Restored; }

    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_Buffer;
    bool m_Restored = false;
};
