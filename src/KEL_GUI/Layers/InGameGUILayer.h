#pragma once

// The in-game HUD ("InGameGUI"): the layer over a running table with the touch plunger, the
// Launch button, the competition notification window with its score counter and the camera
// icon. It is also the table logic's on-screen-button host (OSBInterface), registered with the
// logic's interface for as long as the layer exists.

#include "App/Controller.h"
#include "GUI/GUIComponent.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/KELMenuObject.h"
#include "Qo/Ucs2.h"
#include "ZIvozo/MOK/GLTable.h"

class cInGamePlaneButton;
class cSimpleInGamePlunger;
class CameraManager;
class GLCamera;
namespace Seams {
class CompetitionScoreCounter;
}

// The in-game layers' calls to services this system reaches through a seam: the display of
// the ranking system (raised while the HUD shows) and its dashboard orientation.
class cInGameServices {
public:
    virtual ~cInGameServices() {}
    virtual void EnableRZTDisplay() {}
    virtual void DisableRZTDisplay() {}
    virtual void SetDashboardOrientation(int orientation) { (void)orientation; }
};
// Null: the inert default.
void SetInGameServices(cInGameServices* services);
cInGameServices& InGameServices();

class cInGameGUILayer : public cVAVOZILayer, public OSBInterface {
public:
    QO_GUI_LAYER_RTI(cInGameGUILayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
    }
    enum { Window_Closed = 0, Window_Opening = 1, Window_Open = 2, Window_Closing = 3 };
    enum { Notify_None = 0, Notify_Counter = 3 };
    enum { LaunchButtonId = 2, PlungerId = 5, CursorUpdates = 90 };

    cInGameGUILayer();
    ~cInGameGUILayer() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // ---- layer ----
    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_Marker != -1; }
    bool HandleInput() const override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void SetOwner(cKELMenuObject* owner) override { m_Owner = owner; }
    void SetResolution() override;

    // ---- on-screen buttons of the table logic ----
    virtual void SetOSBComponentState(GLEngine* engine, OSBComponent component,
                                      const OSBState& state) override;
    virtual void GetOSBComponentState(GLEngine* engine, OSBComponent component, OSBState& state);

    // ---- the pause menu object's calls ----
    void Activate(int flags);
    void Deactivate(int flags);
    void PreRenderTableGUI();
    void SetNotify(const Qo::PureUcs2& text, int mode);
    void ResetNotify();
    bool IsNotifyWindowRdy() const { return m_WindowState == Window_Closed; }
    bool IsNotifyCounterActive() const { return m_NotifyMode == Notify_Counter; }
    void OnResetTable();

    void EnableNotifyWindow();
    void DisableNotifyWindow(bool keepWindow);
    void RefreshCameraIcon(bool force);
    // The texture name the camera icon takes for a camera state: the table's camera texture
    // whose file ends with the suffix, else the GUI's icon with it, else the default icon.
    static Qo::String CameraIconSuffix(bool locked, bool overridePresent, const Qo::PureString& cameraName);
    // The picture for a suffix: the table's first camera picture ending with it and ".qot", else
    // the GUI's "gui_icon_cam<suffix>.qot", else (or without a suffix) "gui_icon_cam.qot"; null
    // when none of them is there.
    cGUIQOTexture* ChooseCameraTexture(const Qo::PureString& suffix);

    void OnComponentEvent(int, int) {}

    cKELMenuObject* m_Owner = nullptr;
    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    Qo::SharedPointer<GUI::cGUILayer> m_ScreensLayer;
    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    cInGamePlaneButton* m_LaunchButton = nullptr;
    cSimpleInGamePlunger* m_Plunger = nullptr;
    OSBState m_LaunchState;
    bool m_LaunchChanged = false;
    int16_t m_Marker = -1;
    int32_t m_DeviceType = 0;
    int32_t m_Orientation = 0;
    cGameGUIQOAnim m_NotifyAnim;
    Qo::Fp::Space* m_PauseIcon = nullptr;
    bool m_LargeDisplay = false;
    // The table's competition score counter (not owned); null without a table.
    Seams::CompetitionScoreCounter* m_ScoreCounter = nullptr;
    Qo::EmbeddedUcs2<1024> m_NotifyText;
    uint8_t m_NotifyMode = Notify_None;
    bool m_NotifyDisabled = false;
    int32_t m_WindowState = Window_Closed;
    float m_NotifyTime = 0;
    int32_t m_LastCounterValue = 0;
    int32_t m_OperatorMenuMode = -1;
    uint16_t m_CursorCountdown = 0;
    bool m_CursorShown = false;
    int16_t m_LastPointerX = 0, m_LastPointerY = 0;
    uint8_t m_CameraLocked = 0;
    uint8_t m_CameraOverride = 0;
    void* m_Camera = nullptr;
    Qo::DynamicArray<cGUIQOTexture*> m_CameraTextures; // owned
    Qo::DynamicArray<Qo::String> m_CameraTextureNames;
    cGUIQOTexture* m_IconTexture = nullptr; // not owned: a camera texture or a preloaded one
    bool m_ScreensMissingLogged = false;
    cGUIQOMovieNodeOwner m_NotifyTextNode, m_NotifyWindow, m_CompText, m_PlungerHelp, m_TimerAnim,
        m_TimerGlow, m_TimesUp, m_TimesUpAnim, m_RaceOver, m_RaceOverAnim, m_CameraIcon;

private:
    bool ScreensActive();
    void ProcessNotifyTimer(float dt);
    void ProcessNotifyWindow();
    void WriteCounterText(bool force);
    void PlayNotify(int clip);
    void CloseWindowNow();
    bool NotifyStopped() const { return !m_NotifyAnim.IsInitialized() || !m_NotifyAnim.m_Playing; }
};
