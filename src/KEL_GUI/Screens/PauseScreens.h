#pragma once

// The screens of a running table's pause collection. cPauseScreen builds its main buttons in code
// from its "GameType" (split screen, online multiplayer, single play and hot seat) plus the
// shortcut buttons its movie has; cScriptedPauseScreen is a scripted menu screen that offers
// the same pause actions to its script; cSkinOnlyScreen shows only the table's skin with
// rotating tips (the table does not count as paused under it). Back resumes, Home leaves the
// table; after Home nothing else is taken until the next update.

#include "KEL_GUI/Screens/MenuScreen.h"

class cDynamicTextComponent;
class cGUIAreaLayoutComponent;
class cGUIMsgBoxProcess;

namespace PauseScreens {

// "HTP_" and the running table's short name with a-z upper-cased: the table's rule-sheet keys.
Qo::EmbeddedString<64> RuleSheetPrefix(int contextId);
// Fills the layer's "TableGuide" book for the running table; true when it has a page.
bool FillRuleSheet(cDelayedActivationScreen& screen);

} // namespace PauseScreens

class cPauseScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cPauseScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("GameType", &D::m_GameType));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseLayout", &D::m_UseLayout));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UsePortraitLayout", &D::m_UsePortraitLayout));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Padding", &D::m_Padding));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("HAlign", &D::m_HAlign));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_Resume = 0,
        Id_Restart = 1,
        Id_RuleSheet = 2,
        Id_Statistics = 3,
        Id_OpMenu = 4,
        Id_Home = 5,
        Id_AvatarChooser = 6,
        Id_Area = 7,
        Id_Home2 = 8,
        Id_Options = 9,
        Id_Trophy = 10,
        Id_Leaderboards = 11,
        Id_DashBoard = 12,
        Id_Help = 13,
        Id_Feedback = 14,
        Id_Store = 15,
    };
    static constexpr float kDelayStep = 0.05f;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void OnPreRender() override;
    void OnComponentEvent(int kind, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnDefaultBack() override;
    void OnDefaultHome() override;

    void Restart();
    void RuleSheet();
    void OpMenu();
    void OnRestartTable(cGUIMsgBoxProcess* box);
    void OnStartOpMenu(cGUIMsgBoxProcess* box);

    bool IsLeaving() const { return m_Leaving; }
    // The show delay the component was created with; -1 when it was not created.
    float GetDelay(int id) const;

    // ---- configuration ----
    int m_GameType = 0;
    bool m_UseLayout = true;
    bool m_UsePortraitLayout = false;
    signed char m_Padding = 0;
    signed char m_HAlign = 1;

    // ---- state ----
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_AnimPanel;
    cGUIQOMovieNodeOwner m_ClipArea;
    cGUIAreaLayoutComponent* m_Area = nullptr;
    Qo::DynamicArray<GUI::cGUIComponent*> m_MainButtons;
    float m_Delays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool m_Leaving = false;
};

class cScriptedPauseScreen : public cMenuScreen {
public:
    QO_RTI_CONCRETE(cScriptedPauseScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseLayout", &D::m_UseLayout));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UsePortraitLayout", &D::m_UsePortraitLayout));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Padding", &D::m_Padding));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("HAlign", &D::m_HAlign));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsMultiplayLike>("IsMultiplayLike"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsOnlineMultiplay>("IsOnlineMultiplay"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnResume>("OnResume"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnRestart>("OnRestart"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnRuleSheet>("OnRuleSheet"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnStatistics>("OnStatistics"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnStartOpMenu>("OnStartOpMenu"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OnExitToMainMenu>("OnExitToMainMenu"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_Area = 10,
        Id_Options = 11,
        Id_Trophy = 12,
        Id_Leaderboards = 13,
        Id_DashBoard = 14,
        Id_Help = 15,
    };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void Activate(int flags) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int kind, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnDefaultBack() override;
    void OnDefaultHome() override;

    // ---- script functions ----
    bool IsMultiplayLike();
    bool IsOnlineMultiplay();
    void OnResume(int);
    void OnRestart();
    void OnRuleSheet();
    void OnStatistics(int);
    void OnStartOpMenu();
    void OnExitToMainMenu();

    void OnRestartTable(cGUIMsgBoxProcess* box);
    void OnStartOpMenuYes(cGUIMsgBoxProcess* box);
    bool IsLeaving() const { return m_Leaving; }

    bool m_UseLayout = false;
    bool m_UsePortraitLayout = false;
    signed char m_Padding = 0;
    signed char m_HAlign = 1;
    cGUIAreaLayoutComponent* m_Area = nullptr;
    bool m_Leaving = false;
};

// Leads scripts' menu operations to a cScriptedPauseScreen.
class cPauseMenuScreenInterface : public tGUIMenuInterface<cScriptedPauseScreen> {
public:
    QO_RTI_CONCRETE(cPauseMenuScreenInterface)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    static cObjectPtr ScreenCast(cObjectPtr p);
    using tGUIMenuInterface<cScriptedPauseScreen>::tGUIMenuInterface;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

template <class D> void cPauseMenuScreenInterface::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cGUIMenuInterface>(record, p);
    record->AddInterface(new cInterfaceDefinitionBase(cScriptedPauseScreen::s_ClassRTI, &ScreenCast));
}

class cSkinOnlyScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cSkinOnlyScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Id_LowerTip = 0, Id_UpperTip = 1, TipCount = 5, TipUpdates = 480 };
    static const char* const kTipKeys[TipCount];
    // The upper tip's box width is narrowed to this share before wrapping.
    static constexpr float kWrapShare = 0.8f;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;

    void ShowNextTip();
    const char* GetTipKey(int position) const { return kTipKeys[m_Order[position]]; }
    int GetNextTip() const { return m_Next; }
    cDynamicTextComponent* GetUpperTip() const { return m_UpperTip; }
    cDynamicTextComponent* GetLowerTip() const { return m_LowerTip; }

private:
    cDynamicTextComponent* m_UpperTip = nullptr;
    cDynamicTextComponent* m_LowerTip = nullptr;
    int m_Order[TipCount] = {0, 1, 2, 3, 4};
    int m_Next = 0;
    int m_Countdown = 0;
};
