#pragma once

// The program's way to its main menu: the starter waits at least two seconds and for the
// player's profile, the first splash object loads and starts the splash, the second keeps it
// playing while the loader thread builds the default layers and the main menu, then hands
// both to the main-menu flow object. The splash layer plays every clip of its model's
// animation once, in a landscape or a portrait version, and can be skipped clip by clip once
// the main menu is ready (while the server-tuned "LogoSkippable" holds).

#include "GUI/GameGUIQOAnim.h"
#include "GUI/GraphicsLib.h"
#include "KEL_GUI/KELMenuObject.h"

class cGUIMainMenuObject;

// Renders only: the starter's empty screen.
class cGUIStarterMenuObject : public cKELMenuObject {};

class cGUIStarterObject : public GameFlowObject {
public:
    cGUIStarterMenuObject m_MenuObject;
    bool m_Pending = true;
    float m_StartDelay = 2.0f;
    // Frame time spent waiting for the profile after the delay; said once past 10 s.
    float m_ProfileWait = 0.0f;
    bool m_ProfileWaitLogged = false;

    int addTo(Qo::LoadRepository&) override { return 0; }
    void initialize(Qo::UploadRepository&) override {}
    void upload() override {}
    void postInitialize() override {}
    void removeFrom() override;
    void destroy() override {}
    void process(float dt) override;
    void prerender() override {}
    void render() override;
    void onResolutionChanged() override { m_MenuObject.onResolutionChanged(); }
};

class cSplashLayer : public GUI::cGUILayer {
public:
    QO_GUI_LAYER_RTI(cSplashLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    cGraphicsLib* m_Lib = nullptr;
    int m_LandscapeNode = -1, m_PortraitNode = -1;
    int m_LandscapeAnimNode = -1, m_PortraitAnimNode = -1;
    cGraphicsLib::sModelRef m_Landscape, m_Portrait;
    Qo::Fp::Animation* m_LandscapeAnim = nullptr;
    Qo::Fp::Animation* m_PortraitAnim = nullptr;
    cGameGUIQOAnim m_Player;
    int m_ClipIndex = 0;
    bool m_ClipPlaying = false;
    Qo::Fp::Scene* m_Scene = nullptr;
    cGUIManagedModelResource* m_ActiveModel = nullptr;
    int m_Orientation = -1;
    cKELRenderCamera m_RenderCamera;
    bool m_Active = false;
    bool m_ReadyToEnd = false;

    cSplashLayer() : cSplashLayer(Qo::PureString("SplashPlayer")) {}
    explicit cSplashLayer(const Qo::PureString& name);
    ~cSplashLayer() override;

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    // Takes both models from the graphics library (uploaded with it).
    void Upload();
    void RemoveFrom();
    void PostInitialize() override;
    void Activate(unsigned flags);
    void Process(float dt) override;
    bool IsActive() const override { return m_Active; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    bool IsPlaying() const;
    void SetReadyToEnd() { m_ReadyToEnd = true; }

private:
    void StartClip(int index, float time);
    // Stops the current clip when skipping is allowed now.
    void Skip();
    void SetupCamera(int orientation);
};

class cSplashMenuObject : public cKELMenuObject {
public:
    Qo::SharedPointer<GUI::cGUILayer> m_SplashLayer;

    cSplashMenuObject();
    cSplashLayer* Splash() const { return static_cast<cSplashLayer*>(m_SplashLayer.get()); }

    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void render() override;
};

class cGUISplashObjectP1 : public GameFlowObject {
public:
    cSplashMenuObject* m_MenuObject;
    bool m_OwnsMenu = true; // until handed on
    bool m_Started = false;

    cGUISplashObjectP1() : m_MenuObject(new cSplashMenuObject) {}
    ~cGUISplashObjectP1() override;
    cGUISplashObjectP1(const cGUISplashObjectP1&) = delete;
    cGUISplashObjectP1& operator=(const cGUISplashObjectP1&) = delete;

    int addTo(Qo::LoadRepository& repository) override;
    void initialize(Qo::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    // The menu object lives on in the second splash object.
    void destroy() override {}
    void process(float dt) override;
    void prerender() override;
    void render() override;
    void onResolutionChanged() override;
};

class cGUISplashObjectP2 : public GameFlowObject {
public:
    cSplashMenuObject* m_SplashMenu;          // owned
    cGUIMainMenuObject* m_MainMenu;           // owned until handed on
    cKELDefaultLayersHolder* m_DefaultLayers; // the host's; until handed on

    explicit cGUISplashObjectP2(cSplashMenuObject* splash);
    ~cGUISplashObjectP2() override;
    cGUISplashObjectP2(const cGUISplashObjectP2&) = delete;
    cGUISplashObjectP2& operator=(const cGUISplashObjectP2&) = delete;

    // On the loader thread: the default layers and "main_menu.cfg".
    int addTo(Qo::LoadRepository& repository) override;
    void initialize(Qo::UploadRepository&) override {}
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;
    void process(float dt) override;
    void prerender() override;
    void render() override;
    void onResolutionChanged() override;
};
