#pragma once

// The screen shown while the game changes between the menus and a table. It takes the next flow
// object, shows the table's picture and rotating tips, asks for the table's GUI skin and requests
// the flow change once nothing else changes and the skin is prepared. It swallows all input. A
// change to a table that fails leaves the screen up: it says so in a box and goes back to the
// collection.

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/ScreenServices.h"

class cDynamicTextComponent;
class cBlinkingLabelComponent;

class cLoadingScreen : public cDelayedActivationScreen, public cLoadingScreenInterface {
public:
    QO_RTI_CONCRETE(cLoadingScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tSimpleDynamicArrayRTIProperty<D, Qo::String>("Tips", &D::m_Tips));
        record->AddProperty(new tSimpleRTIProperty<D, Qo::String>("Picture", &D::m_Picture));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Id_Tip = 0, Id_Loading = 3, MaxTips = 64, TipUpdates = 480 };

    cLoadingScreen();
    ~cLoadingScreen() override;

    // Replaces a pending object not yet changed to (that one is destroyed).
    void SetGFObject(GameFlowObject* object) override;

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void TriggerActivationEvent() override;
    bool OnButtonEvent(GUI::sButtonEventData&) override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData&) override { return true; }
    void OnLoadCompleted() {}
    bool CanFinishLoading() const { return true; }

    void SetNextTip();

    GameFlowObject* GetPendingObject() const { return m_Pending; }
    int GetTipCount() const { return m_TipCount; }
    const uint8_t* GetTipOrder() const { return m_TipOrder; }
    cVudavivTableLoadedEvent& GetLoadedEvent() { return m_LoadedEvent; }
    // The table's picture while shown; null otherwise.
    cGUIQOTexture* GetPicture() const { return m_Texture; }

    // ---- configuration ----
    Qo::DynamicArray<Qo::String> m_Tips;
    Qo::String m_Picture;

private:
    void BindNodes();
    bool AnimsDone() const;
    void PlayAnims(const char* clip);
    void LoadPicture();
    // After the change was asked for: while it runs, nothing; once it has ended with this screen
    // still here (a success replaces the flow object this screen belongs to), the failure box,
    // and once that is answered, the collection.
    void FollowChange();

    cGUIQOMovieNodeOwner m_Panel;
    cGUIQOMovieNodeOwner m_Logo;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_AnimPanel;
    cGUIQOMovieNodeOwner m_LoadingBG;
    cGUIQOMovieNodeOwner m_LoadingTextBG;
    cGUIQOMovieNodeOwner m_InfoBar;
    cGUIQOTexture* m_Texture = nullptr; // owned
    cDynamicTextComponent* m_Tip = nullptr;
    uint8_t m_TipOrder[MaxTips] = {};
    int m_TipCount = 0;
    int m_NextTip = 0;
    int m_Countdown = 0;
    cVudavivTableLoadedEvent m_LoadedEvent;
    GameFlowObject* m_Pending = nullptr; // owned until handed to the flow change
    bool m_PendingWasTable = false;
    bool m_ChangeRequested = false;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_FailureBox;
};
