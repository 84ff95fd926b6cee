#pragma once

// The end-of-game screen of a one-player game ("ResultScreen"): the score, the record message,
// the super score and wizard score counted up line by line by the result sequencer, the friends'
// leaderboard excerpt whose player row can slide to its new place, and Restart, Leaderboards,
// Home, publish and promotion buttons. It waits for the end-of-game process before showing
// anything that depends on it, and asks for a rating after the 10th, 30th, 50th and 70th game.
// Activation flags 128 mean a new result; any other activation restores the shown one.

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/ResultEventHandler.h"
#include "KEL_GUI/Screens/ResultServices.h"
#include "KEL_GUI/Screens/ResultStoryReceiver.h"
#include "KEL_GUI/Screens/SingleResultLBDesc.h"
#include "PlatformLib/ReferenceCountedObject.h"

class TableInfo;
class cGUIListBox;
class cGUIMsgBoxProcess;
class cVudavivFinishSingleGameProcess;

// What the game object hands the result screen of a finished game.
class cSingleResultScreenInterface {
public:
    virtual ~cSingleResultScreenInterface() {}
    virtual void OnGameEnd(cVudavivFinishSingleGameProcess* process, TableInfo* info) = 0;
};

class cSingleResultScreen : public cDelayedActivationScreen, public cSingleResultScreenInterface {
public:
    QO_RTI_CONCRETE(cSingleResultScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("ShowTop", &D::m_ShowTop));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum {
        Id_Score = 0,
        Id_DisabledMsg = 1,
        Id_TableName = 2,
        Id_TableTopScore = 3,
        Id_SumScore = 4,
        Id_OtherTables = 5,
        Id_OtherTablesScore = 6,
        Id_SuperScore = 7,
        Id_SuperScoreScore = 8,
        Id_SuperScore2 = 9,
        Id_SuperScore2Score = 10,
        Id_FriendsSuperScore = 11,
        Id_FriendsSuperScoreScore = 12,
        Id_OwnedTables = 13,
        Id_OwnedTablesScore = 14,
        Id_WizardScore = 15,
        Id_WizardScoreScore = 16,
        Id_ListBoxTitle = 17,
        Id_ListBox = 18,
        Id_SuperScoreBoxText = 19,
        Id_DisabledWizardScore = 20,
        Id_DisabledLB = 21,
        Id_Restart = 22,
        Id_Leaderboards = 23,
        Id_Facebook = 24,
        Id_Home = 25,
        Id_Area = 28,
        Id_CrossPromotion = 29,
    };
    // Activation flags of a new result.
    enum { NewResultFlags = 128 };
    // The rate-us counter: boxes at these games; "MBOK" sets it to RatedCounter, "NEVER" to
    // NeverCounter, which the count leaves alone from then on.
    enum { RatedCounter = 100, NeverCounter = 99, LastRequest = 70 };
    enum { SuperScoreLeaderboard = KELGUI::SuperScoreLeaderboard };

    struct sStoryBlock {
        int32_t m_Kind = -1;
        int32_t m_Table = -1;
        int64_t m_Value = 0;
    };

    cSingleResultScreen();
    ~cSingleResultScreen() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void OnComponentEvent(int event, int id) override;

    void OnGameEnd(cVudavivFinishSingleGameProcess* process, TableInfo* info) override;

    void OnRateOK(cGUIMsgBoxProcess* box);
    void OnRateLater(cGUIMsgBoxProcess* box);
    void OnRateNever(cGUIMsgBoxProcess* box);
    void SigninCB_Leaderboard(bool ok);
    void SigninCB_Facebook(bool ok);
    void OnFBPublishFinished() { m_Story.m_Kind = -1; }
    void OnPTSEvent() { UpdatePromotionButton(); }
    void UpdatePromotionButton();
    void Restart();

    // New first place on a leaderboard for (new, old).
    static bool IsNewFirstPlace(int leaderboardId, long long newValue, long long oldValue);

    cResultEventHandler& GetEvents() { return m_Events; }
    SingleResultLBDesc* GetExcerpt() const { return m_Excerpt.get(); }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    cVudavivFinishSingleGameProcess* GetProcess() const { return m_Process.Get(); }
    bool EventsReady() const { return m_EventsReady != 0; }
    const sStoryBlock& GetStory() const { return m_Story; }
    int GetGestureTouch() const { return m_GestureTouch; }

    // ---- configuration ----
    int m_ShowTop = 2;

private:
    void SetRecordMessage();
    void SetButtons();
    void SetupEvents();
    void SetupLB();
    void SetLBTexts();
    void SetWizardMessage();
    void SetFacebookStoryboard();
    void RequestRating();
    // A rating answer's event with this game's score and the best before it.
    template <class Event> void RaiseRating();
    void ClearLabel(int id);
    void SetLabelKey(int id, const char* key, bool highlight);
    void SkipAll();
    void Sound(int field);
    void NavForward(const char* name);
    long long BestScoreNow() const;

    sStoryBlock m_Story;
    int32_t m_EventsReady = 0;
    Qo::SharedPointer<SingleResultLBDesc> m_Excerpt;
    cGUIListBox* m_ListBox = nullptr;
    cGUIQOMovieNodeOwner m_Icon;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOTexture m_IconTexture;
    cGUIQOTexture m_PromotionTexture;
    Qo::SharedPointer<cCrossPromotionBase> m_Promotion;
    int32_t m_GestureTouch = -1;
    cButtonLayer::cButtonSet m_SecondButtonSet;
    cResultEventHandler m_Events;
    PlatformLib::RCOReference<cVudavivFinishSingleGameProcess> m_Process;
    TableInfo* m_TableInfo = nullptr;
    int m_DeactivateFlags = 0;
    bool m_CatalogueRegistered = false;
};
