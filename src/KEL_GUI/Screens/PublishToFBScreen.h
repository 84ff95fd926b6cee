#pragma once

// The publish-score screen ("PublishToFBScreen"): composes a short story of a result for a social
// network from the story the single result screen found, shows it with the player's own message,
// lets the player edit the message with the on-screen keyboard and starts the publishing. The
// network's preparing and publishing processes come through the leaderboards seam; in this system
// there are none, so the story names the player by the online name and Publish returns to idle.

#include "App/TextEntryDialog.h"
#include "GUI/GUITouchButton.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxButton.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/ResultStoryReceiver.h"
#include "PlatformLib/Process.h"

#include "Qo/Delegate.h"
#include "Qo/Ucs2.h"

class cSimpleLabelComponent;
class cVudavivPrepareFBPublishProcess;

class cPublishToFBScreen : public cDelayedActivationScreen, public cResultStoryReceiver {
public:
    QO_RTI_CONCRETE(cPublishToFBScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum eState {
        State_None = 0,
        State_Preparing = 1,
        State_Idle = 2,
        State_Editing = 3,
        State_Publishing = 4
    };
    enum eKind { Story_General = 0, Story_Best = 1, Story_FriendsFirst = 2, Story_SuperScore = 3 };
    enum eCode { Code_Publish = 0, Code_Cancel = 1, Code_Edit = 3 };
    enum { Buttons = 3, Id_Message = 0, Id_Story = 1, MaxPlayerName = 256 };

    struct sStory {
        int32_t kind = Story_General;
        int32_t contextId = -1;
        int64_t value = 0;
    };

    cPublishToFBScreen();
    ~cPublishToFBScreen() override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnComponentEvent(int, int) override {}

    // The single result screen's story and what to run once it is published.
    void SetStory(int32_t kind, int32_t table, int64_t value, const Qo::Delegate<void()>& finished) override;

    void CreateStoryText();
    void SetupPreview();
    void OnClicked(int code);

    // The story variant: the shared fast random state stepped until the low bits (13 for best
    // scores, 12 for the friends' stories) are at most 5120 or 2048; 1..6 or 1..3.
    static int DrawVariant(int kind);
    // The string-table key of the story ("BEST_SCORE_POST03").
    static Qo::String StoryKey(int kind, int variant);

    // ---- state ----
    Qo::Ucs2 m_Message;
    Qo::Ucs2 m_PreviewStory;
    Qo::Ucs2 m_PostedStory;
    bool m_NamePrepared = false;
    Qo::EmbeddedUcs2<MaxPlayerName> m_PlayerName;
    cGUIMsgBoxButton m_Buttons[Buttons];
    uint8_t m_State = State_None;
    PlatformLib::PPtr<cVudavivPrepareFBPublishProcess> m_PrepareProcess;
    PlatformLib::PPtr<cVudavivOSKDialogProcess> m_KeyboardProcess;
    PlatformLib::PPtr<PlatformLib::Process> m_PublishProcess;
    cGUIQOMovieNodeOwner m_Anim;
    sStory m_Story;
    Qo::Delegate<void()> m_FinishCallback;
    tSimpleGUITouchButtonTarget<cPublishToFBScreen> m_ClickTarget{this};
    cSimpleLabelComponent* m_MessageLabel = nullptr;
    cSimpleLabelComponent* m_StoryLabel = nullptr;
    int m_DeactivationFlags = 0;
    // What the message label shows.
    Qo::Ucs2 m_MessageShown;

private:
    // Cancels the keyboard dialog (it takes its field down) and leaves the editing state.
    void StopEditing();
    void SetPlayerName(const Qo::PureUcs2& name);
    void ShowMessage(const Qo::PureUcs2& message);
};
