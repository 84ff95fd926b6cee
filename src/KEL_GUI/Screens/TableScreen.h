#pragma once

// The table page: a scripted menu screen about the active table (or, for a base table, its
// active skin). cTableScreen shows the menu of the table's state (0 installed, 1 an update is
// available) and follows the state while shown; cScriptedTableScreen always shows menu 0 and
// gives its scripts the table's properties, re-activating the menu whenever they change.

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "PlatformLib/Event.h"

class cTableScreen;
class cScriptedTableScreen;

class cTableScreenMenuInterface : public tGUIMenuInterface<cTableScreen> {
public:
    QO_RTI_CONCRETE(cTableScreenMenuInterface)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    static cObjectPtr ScreenCast(cObjectPtr p);
    using tGUIMenuInterface<cTableScreen>::tGUIMenuInterface;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cScriptedTableScreenMenuInterface : public tGUIMenuInterface<cScriptedTableScreen> {
public:
    QO_RTI_CONCRETE(cScriptedTableScreenMenuInterface)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    static cObjectPtr ScreenCast(cObjectPtr p);
    using tGUIMenuInterface<cScriptedTableScreen>::tGUIMenuInterface;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

class cTableScreen : public cMenuScreen {
public:
    QO_RTI_CONCRETE(cTableScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMenuScreen>(record, p);
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsSkinnedTable>("IsSkinnedTable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::GetSkinSelectorCaption>("GetSkinSelectorCaption"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::NavToSkinSelection>("NavToSkinSelection"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { KeyLength = 64 };
    enum eState { State_None = -1, State_Installed = 0, State_Update = 1 };

    cTableScreen();
    ~cTableScreen() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void Activate(int flags) override;
    void StartActivation() override;
    void Deactivate(int flags) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void TriggerActivationEvent() override;

    // True when the state changed.
    virtual bool CheckTableState();
    virtual void OnTableStateChanged();

    bool IsSkinnedTable(const Qo::PureString&) { return m_Skinned; }
    Qo::PureUcs2 GetSkinSelectorCaption(const Qo::PureString&);
    void NavToSkinSelection(int) { NavToScreen(Qo::PureString("SkinSelectorScreen"), 0); }

    int GetTableState() const { return m_TableState; }
    int GetTableId() const { return m_TableId; }
    Qo::PureString GetCaptionKey() const { return m_CaptionKey.getPureString(); }

protected:
    // The menu of that index: at once during the activation, else once the components are idle.
    void ShowMenu(int index);
    // The interface the screen's menu set talks to.
    virtual cGUIMenuInterface* TableInterface() { return &m_TableInterface; }

    int32_t m_TableState = State_None;
    int32_t m_TableId = -1;
    bool m_Skinned = false;
    Qo::EmbeddedString<KeyLength> m_CaptionKey;
    Qo::EmbeddedString<KeyLength> m_TooltipKey;

private:
    void OnTableListChanged();
    // The table's page picture ("meta/loading.qot" of its package) on "Root.Picture", when the
    // movie has one; else the plane's own picture.
    void ShowPicture();
    // The table's best scores (the profile's, else the table's own defaults) on
    // "Root.Scores.NameN"/"Root.Scores.ScoreN", N = 1 to ScoreRows, when the movie has them;
    // rows past the list stay empty.
    void ShowHighScores();

    enum { ScoreRows = 3 };
    cTableScreenMenuInterface m_TableInterface{this};
    PlatformLib::EventHandler<void()> m_TableListHandler;
    cGUIQOMovieNodeOwner m_Picture;
    cGUIQOTexture* m_PictureTexture = nullptr; // owned
    cGUIQOMovieNodeOwner m_ScoreNames[ScoreRows];
    cGUIQOMovieNodeOwner m_ScoreValues[ScoreRows];
};

class cScriptedTableScreen : public cTableScreen {
public:
    QO_RTI_CONCRETE(cScriptedTableScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTableScreen>(record, p);
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsPackage>("IsPackage"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsStartable>("IsStartable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsUpdateAvailable>("IsUpdateAvailable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsTrailerDisabled>("IsTrailerDisabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsSkinned>("IsSkinned"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::CheckTableVersionScript>("CheckTableVersion"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::GetSkinSelectKey>("GetSkinSelectKey"));
        record->AddProperty(
            NewRTIFunctionProperty<D, &D::GetSkinSelectTooltipKey>("GetSkinSelectTooltipKey"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::OpenTeamManagement>("OpenTeamManagement"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsSkillzAvailable>("IsSkillzAvailable"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::IsDeleteTableEnabled>("IsDeleteTableEnabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::StartSkillzGame>("StartSkillzGame"));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    struct sTableState {
        int32_t type = 0;
        bool isPackage = false;
        bool isStartable = false;
        bool updateAvailable = false;
        bool trailerDisabled = false;
        bool isSkinned = false;
        bool operator==(const sTableState& o) const {
            return type == o.type && isPackage == o.isPackage && isStartable == o.isStartable &&
                   updateAvailable == o.updateAvailable && trailerDisabled == o.trailerDisabled &&
                   isSkinned == o.isSkinned;
        }
    };

    bool CheckTableState() override;
    void OnTableStateChanged() override;

    bool IsPackage() { return m_Record.isPackage; }
    bool IsStartable() { return m_Record.isStartable; }
    bool IsUpdateAvailable() { return m_Record.updateAvailable; }
    bool IsTrailerDisabled() { return m_Record.trailerDisabled; }
    bool IsSkinned() { return m_Record.isSkinned; }
    bool CheckTableVersionScript();
    Qo::PureString GetSkinSelectKey() { return m_CaptionKey.getPureString(); }
    Qo::PureString GetSkinSelectTooltipKey() { return m_TooltipKey.getPureString(); }
    void OpenTeamManagement() {}
    bool IsSkillzAvailable() { return false; }
    bool IsDeleteTableEnabled() { return true; }
    void StartSkillzGame();

    const sTableState& GetRecord() const { return m_Record; }

protected:
    cGUIMenuInterface* TableInterface() override { return &m_ScriptedInterface; }

private:
    sTableState m_Record;
    bool m_HasRecord = false;
    cScriptedTableScreenMenuInterface m_ScriptedInterface{this};
};

template <class D> void cTableScreenMenuInterface::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cGUIMenuInterface>(record, p);
    // the screen class stands for its bases too (cMenuScreen targets resolve through it)
    record->AddInterface(new cInterfaceDefinitionBase(cTableScreen::s_ClassRTI, &ScreenCast));
}

template <class D> void cScriptedTableScreenMenuInterface::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<cGUIMenuInterface>(record, p);
    record->AddInterface(new cInterfaceDefinitionBase(cScriptedTableScreen::s_ClassRTI, &ScreenCast));
}
