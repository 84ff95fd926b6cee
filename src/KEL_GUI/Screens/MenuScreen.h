#pragma once

// The scripted menu screen: a menu screen whose content is a configured menu set. It makes
// generic menu buttons, choosers and sliders for the "Root.Buttons.*0n" nodes of its movie, lets
// the menu set place options on them, and offers options and scripts a fixed set of actions
// (navigation, books, tutorial, starting a game, the store, legal pages). What those actions
// need of subsystems not built here goes through the seam cMenuScreenServices.

#include "KEL_GUI/MenuSets/GUIMenuSet.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "PlatformLib/Process.h"
#include "Qo/Delegate.h"

class cMenuScreen;
class cBookScreenOpenParams;

// The actions of the menu screen that reach later subsystems (sign-in, online configuration,
// tutorial layer and process, store, telemetry, the system's address opener).
// Offline defaults: no sign-in, tutorial off, nothing opened or bought; each logs what it
// dropped.
class cMenuScreenServices {
public:
    virtual ~cMenuScreenServices() {}
    // Asks for a sign-in when needed; true when the player may go on.
    virtual bool ForceSignInIfNeeded();
    virtual bool IsTutorialEnabledOnline() { return false; }
    virtual bool IsTVDevice() { return false; }
    // The tutorial offer before a game; calls startGame when done (at once by default). The
    // process, when there is one, is the caller's to cancel: the screen cancels it when it goes.
    virtual PlatformLib::RCOReference<PlatformLib::Process>
    StartTutorialProcess(const Qo::Delegate<void()>& startGame);
    // The "Tutorial" layer with "Button".
    virtual void ActivateTutorialLayer();
    virtual void StartBuyTable(int tableId, bool flag, bool update, bool fromMenu);
    virtual void StartDeleteTable(int tableId);
    virtual void FeedbackMail();
    // The selected table's trailer (its event first, then the trailer or the coming-soon box).
    virtual void WatchTrailer();
    // The table's features text in a list box with "CONTINUE" when it has one; then, in every
    // case, the view-table-features event through the telemetry seam.
    virtual void ShowTableFeatures(int tableId);
    virtual bool IsInternet() { return false; }
    enum eLegalPage { Legal_Eula = 0, Legal_PrivacyPolicy = 1, Legal_CodeOfConduct = 2 };
    // The catalogue's address of a legal page; empty while the catalogue has none.
    virtual Qo::PureString GetLegalAddress(int page) {
        (void)page;
        return Qo::PureString();
    }
    // The built-in EULA view.
    virtual void OpenEulaView();
};

cMenuScreenServices& GetMenuScreenServices();
void SetMenuScreenServices(cMenuScreenServices* services);

// A book to open: the help book or the running table's guide.
class cBookScreenOpenParams {
public:
    QO_RTI_CONCRETE(cBookScreenOpenParams)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, bool>("TableGuide", &D::m_TableGuide));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("HAlign", &D::m_HAlign));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("VAlign", &D::m_VAlign));
        record->AddProperty(new tFixedTextRTIProperty<D, 32>("Prefix", &D::m_Prefix));
        record->AddProperty(new tFixedTextRTIProperty<D, 32>("Title", &D::m_Title));
    }
    virtual ~cBookScreenOpenParams() {}
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    bool m_TableGuide = false;
    signed char m_HAlign = 4;
    signed char m_VAlign = 1;
    Qo::EmbeddedString<32> m_Prefix;
    Qo::EmbeddedString<32> m_Title;
};

// The menu interface of a screen class S: every operation goes to the screen.
template <class S> class tGUIMenuInterface : public cGUIMenuInterface {
public:
    explicit tGUIMenuInterface(S* screen = nullptr) : m_Screen(screen) {}
    void SetDefaultFocused(GUI::cGUIComponent* component) override { m_Screen->SetDefaultFocused(component); }
    bool CheckOnline(cGUIMenuOption* option) override { return m_Screen->CheckOnline(option); }
    bool CheckTable() override { return m_Screen->CheckTable(); }
    void NavToScreen(const Qo::PureString& name, int flags) override { m_Screen->NavToScreen(name, flags); }
    void NavBack(int) override { m_Screen->OnDefaultBack(); }
    void StartPurchase(int flag) override { m_Screen->StartPurchase(flag); }
    void StartGame(int players) override { m_Screen->StartGame(players); }
    void OpenEula() override { m_Screen->OpenEula(); }
    void OpenPrivacyPolicy() override { m_Screen->OpenPrivacyPolicy(); }
    void OpenCodeOfConduct() override { m_Screen->OpenCodeOfConduct(); }
    void RestorePurchases() override {}

    S* m_Screen;
};

// The interface class whose table leads options with target class cMenuScreen to the screen.
class cMenuScreenInterface : public tGUIMenuInterface<cMenuScreen> {
public:
    QO_RTI_CONCRETE(cMenuScreenInterface)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    static cObjectPtr ScreenCast(cObjectPtr p);
    using tGUIMenuInterface<cMenuScreen>::tGUIMenuInterface;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

// The screen's menu set: one made in place belongs to the screen, a referenced one to its run.
template <class D> class tMenuSetRTIProperty : public tObjPtrRTIProperty<D, cGUIMenuSet> {
public:
    using tObjPtrRTIProperty<D, cGUIMenuSet>::tObjPtrRTIProperty;
    void SerializeFrom(cObjectPtr owner, const Qo::ConfigNode& node, cConfigSerializer* serializer) override {
        D* screen = static_cast<D*>(owner.object);
        cGUIMenuSet* before = screen->m_MenuSet;
        tObjPtrRTIProperty<D, cGUIMenuSet>::SerializeFrom(owner, node, serializer);
        if (screen->m_MenuSet != before) {
            if (screen->m_MenuSetOwned)
                delete before;
            screen->m_MenuSetOwned = true;
        }
    }
    void SetObjPtrProperty(cObjectPtr owner, cObjectPtr target) const override {
        D* screen = static_cast<D*>(owner.object);
        if (screen->m_MenuSetOwned)
            delete screen->m_MenuSet;
        screen->m_MenuSetOwned = false;
        tObjPtrRTIProperty<D, cGUIMenuSet>::SetObjPtrProperty(owner, target);
    }
};

class cMenuScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cMenuScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tMenuSetRTIProperty<D>("MenuSet", &D::m_MenuSet));
        record->AddProperty(
            new tSimpleRTIProperty<D, bool>("ForceDefaultFocused", &D::m_ForceDefaultFocused));
        record->AddProperty(new tComplexRTIProperty<D>("CustomInterface", &D::m_CustomInterfaceName));
        // the script functions, in this order
        record->AddProperty(NewRTIFunctionProperty<D, &D::ScriptNavToScreen>("NavToScreen"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::NavToBookScreen>(
            "NavToBookScreen", &cBookScreenOpenParams::s_ClassRTI));
        record->AddProperty(
            NewRTIFunctionProperty<D, &D::NavToLegalResourcesScreen>("NavToLegalResourcesScreen"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsTutorialEnabled>("IsTutorialEnabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsLegalScreenEnabled>("IsLegalScreenEnabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::NavToTutorialScreen>("NavToTutorialScreen"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::NavToHTPScreen>("NavToHTPScreen"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::NavToControlScreen>("NavToControlScreen"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsCommSettingsEnabled>("IsCommSettingsEnabled"));
        record->AddProperty(
            NewRTIFunctionProperty<D, &D::NavToCommSettingsScreen>("NavToCommSettingsScreen"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::FeedbackMail>("FeedbackMail"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::TableFeatures>("TableFeatures"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::WatchTrailer>("WatchTrailer"));
        record->AddProperty(
            NewRTIFunctionProperty<D, static_cast<void (cMenuScreen::*)(int)>(&cMenuScreen::StartGame)>(
                "StartGame"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::StartPurchase>("StartPurchase"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::UpdateTable>("UpdateTable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OpenPrivacyPolicy>("OpenPrivacyPolicy"));
        record->AddProperty(new tManualRTIProperty<D, int>("ForceSide", &D::SetForceSide, &D::GetForceSide));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsSideChangeDisabled>("IsSideChangeDisabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::StartSingleGame>("StartSingleGame"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::DeleteTable>("DeleteTable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::StartOfflineGame>("StartOfflineGame"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::StartLocalMultiGame>("StartLocalMultiGame"));
    }

    static constexpr float kComponentDelayStep = 0.05f;

    cMenuScreen();
    ~cMenuScreen() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void Deactivated() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int kind, int id) override;

    // Deferred until the components have played out.
    void ActivateMenu(int index);
    void SetDefaultFocused(GUI::cGUIComponent* component);
    bool CheckOnline(cGUIMenuOption* option);
    bool CheckTable();
    void NavToScreen(const Qo::PureString& name, int flags);
    void StartPurchase(int flag);
    // Play: refused while a start is under way (see m_GameStart).
    void StartGame(int players);
    // The tutorial offer's end: the game is handed to the loading screen.
    void StartGame();
    bool IsGameStarting() const { return m_GameStart != GameStart_Idle; }
    void NavToBookScreen(cObjectPtr params);
    // Fills the book screen of that name in this screen's layer; false when it has no page (or
    // there is no such book screen).
    bool FillBook(const Qo::PureString& screen, const Qo::PureString& path, const Qo::PureString& prefix,
                  const Qo::PureString& title, int hAlign, int vAlign);
    void NavToHTPScreen();
    void NavToTutorialScreen();
    bool IsTutorialEnabled();
    void FeedbackMail();
    void TableFeatures(int);
    void DeleteTable();
    void OpenEula();
    void OpenPrivacyPolicy();
    void OpenCodeOfConduct();
    void RestorePurchases() {}

    // Script functions without an operation of their own.
    void ScriptNavToScreen(const Qo::PureString& name, int flags) { NavToScreen(name, flags); }
    void NavToLegalResourcesScreen() { NavToScreen(Qo::PureString("LegalResourcesScreen"), 0); }
    bool IsLegalScreenEnabled();
    void NavToControlScreen() { NavToScreen(Qo::PureString("ControlsScreen"), 0); }
    bool IsCommSettingsEnabled() { return true; }
    void NavToCommSettingsScreen() { NavToScreen(Qo::PureString("CommunicationsSettingsScreen"), 0); }
    void WatchTrailer(int);
    void UpdateTable(int);
    void SetForceSide(int) {}
    int GetForceSide() const { return 0; }
    bool IsSideChangeDisabled(const Qo::PureString&) { return IsPauseMenu(); }
    void StartSingleGame() { StartGame(0); }
    void StartOfflineGame() { StartGame(0); }
    void StartLocalMultiGame(int players) { StartGame(players); }

    const Qo::DynamicArray<GUI::cGUIComponent*>& GetMenuComponents() const { return m_MenuComponents; }

    cGUIMenuSet* m_MenuSet = nullptr;
    bool m_MenuSetOwned = false;
    bool m_ForceDefaultFocused = false;
    Qo::String m_CustomInterfaceName;
    Qo::DynamicArray<GUI::cGUIComponent*> m_MenuComponents;
    cGUIQOMovieNodeOwner m_Anim;
    bool m_InActivation = false;
    cMenuScreenInterface m_MenuInterface{this};
    cObjectPtr m_CustomInterface;
    int32_t m_PendingMenu = -1;
    bool m_MenuSwitchPending = false;
    int32_t m_LocalPlayers = 0;

private:
    // A Play pressed again before the first one ended would start a second offer and a second
    // game; so a start is busy from the press until the offer has handed the game over and the
    // screen has gone, or until the hand-over failed. The offer refers to this screen: it goes
    // with it.
    enum eGameStart { GameStart_Idle, GameStart_Offer, GameStart_HandedOver };
    eGameStart m_GameStart = GameStart_Idle;
    PlatformLib::RCOReference<PlatformLib::Process> m_TutorialProcess;
};

template <class D> void cMenuScreenInterface::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cGUIMenuInterface>(record, p);
    record->AddInterface(new cInterfaceDefinitionBase(cMenuScreen::s_ClassRTI, &ScreenCast));
}
