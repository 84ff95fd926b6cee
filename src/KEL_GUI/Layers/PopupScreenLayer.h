#pragma once

// Popup screens: whole screens shown over everything else as channel-0 message boxes. The layer
// "PopupScreens" is a screen collection with its own scene and camera, drawn only in the pass
// after the post effect; the message-box handler finds it through its handler-interface and
// hands it cGUIPopupScreenMBoxInstance boxes. A box pushed back by a more urgent one keeps its
// screen stack (at most 8 screens) and comes back where it was. While a popup is up the layer
// swallows every key and pad button. cPopupScreenBase is the handler every popup screen
// derives from: in and out clips, the activation event, Back, and Close(result) that answers
// the box.

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"

#include "Qo/Scene.h"
#include "Qo/String.h"

class cGUIPopupScreenLayer;

// What the popup layer publishes to the message-box handler.
class cGUIPopupScreenLayerInterface : public cGUIMsgBoxHandlerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

// A box that a popup screen shows: the screen's name and activation flags, and the screens
// saved when the box was pushed back.
class cGUIPopupScreenMBoxInstance : public cGUIMsgBoxInstance {
public:
    enum { kMaxSavedScreens = 8, kScreenNameLength = 32 };

    cGUIPopupScreenMBoxInstance(const Qo::PureString& screen, int flags);

    Qo::EmbeddedString<kScreenNameLength> m_ScreenName;
    int m_ActivationFlags = 0;
    GUI::cGUIScreen* m_SavedScreens[kMaxSavedScreens] = {};
    int m_SavedScreenCount = 0;
};

class cGUIPopupScreenLayer : public GUI::cGUIScreenCollection {
public:
    QO_GUI_LAYER_RTI(cGUIPopupScreenLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum eState {
        State_Idle = 0,
        State_Active = 1,
        State_OrientationRequested = 2,
        State_WaitingForScreen = 3,
        State_ReadyForOrientation = 4,
    };
    // The screen taken down for an orientation change and re-entered afterwards.
    enum { ReactivationFlags = 255 };
    enum { KeyHandlerPriority = 1, KeyHandlerId = 3 };

    cGUIPopupScreenLayer();
    explicit cGUIPopupScreenLayer(const Qo::PureString& name);
    ~cGUIPopupScreenLayer() override;

    // Every group of the configuration is a popup screen.
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;

    // ---- the message-box side ----
    void ActivateInstance(cGUIMsgBoxInstance* instance);
    // Only the shown box is taken down.
    void DeactivateInstance(cGUIMsgBoxInstance* instance);
    cGUIPopupScreenMBoxInstance* GetShownInstance() const { return m_Shown.Get(); }

    // ---- layer ----
    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    // Drawn only through the flagged pass.
    void Render() override {}
    void RenderFlags(int flags);
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override { m_State = State_OrientationRequested; }
    bool IsReadyForOrientationChange() const override { return m_State == State_ReadyForOrientation; }
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    // ---- collection ----
    void Activate(const Qo::PureString& name, unsigned int flags) override;
    // The top of the stack re-entered with the flags its handler last received.
    void ReActivate();
    // Leaves the current screen and the stack: an orientation change brings the screen back.
    void Deactivated() override;

    // Swallows every key while a popup is up.
    bool OnKeyEvent(GUI::sButtonEventData&) { return true; }

    int GetState() const { return m_State; }
    unsigned int GetActivationFlags() const { return m_ActivationFlags; }
    int GetOrientation() const { return m_Orientation; }
    Qo::SharedPointer<cGUIQOMovie> GetBackgroundMovie() const { return m_BackgroundMovie; }
    Qo::SharedPointer<cGUIQOMovie> GetLandscapeMovie() const {
        return m_LandscapeMovie ? m_LandscapeMovie : m_BackgroundMovie;
    }
    Qo::SharedPointer<cGUIQOMovie> GetPortraitMovie() const {
        return m_PortraitMovie ? m_PortraitMovie : m_BackgroundMovie;
    }
    Qo::Fp::Camera* GetCamera() const { return m_OwnScene.camera; }
    Qo::Fp::Scene& GetOwnScene() { return m_OwnScene; }
    bool SupportsOrientationChange() const { return m_SupportOrientationChange; }

    void SetLandscapeMovieName(const Qo::String& name) { m_LandscapeName = name; }
    void SetPortraitMovieName(const Qo::String& name) { m_PortraitName = name; }
    void SetBackgroundMovieName(const Qo::String& name) { m_BackgroundName = name; }
    void SetCameraName(const Qo::String& name) { m_CameraName = name; }

    bool m_SupportOrientationChange = true;
    bool m_NewCameraSettings = false;

    class cHandlerInterface : public cGUIPopupScreenLayerInterface {
    public:
        cGUIPopupScreenLayer* m_Layer = nullptr;
        void ActivateInstance(cGUIMsgBoxInstance* instance) override { m_Layer->ActivateInstance(instance); }
        void DeactivateInstance(cGUIMsgBoxInstance* instance) override {
            m_Layer->DeactivateInstance(instance);
        }
        bool IsVisible() override { return m_Layer->IsActive(); }
    } m_HandlerInterface;
    class cRenderInterface : public cVAVOZIFlaggedRenderableLayerInterface {
    public:
        cGUIPopupScreenLayer* m_Layer = nullptr;
        void Render(int flags) override { m_Layer->RenderFlags(flags); }
    } m_RenderInterface;
    class cLayerInterface : public cKELScreenLayerInterface {
    public:
        cGUIPopupScreenLayer* m_Layer = nullptr;
        Qo::SharedPointer<cGUIQOMovie> GetBackgroundMovie() override { return m_Layer->GetBackgroundMovie(); }
        Qo::SharedPointer<cGUIQOMovie> GetLandscapeMovie() override { return m_Layer->GetLandscapeMovie(); }
        Qo::SharedPointer<cGUIQOMovie> GetPortraitMovie() override { return m_Layer->GetPortraitMovie(); }
    } m_LayerInterface;

private:
    void Init();
    void SetupBackgroundMovie();
    void SetupCamera();
    void ShowBackground();
    void HideBackground();
    void AddKeyHandler();
    void RemoveKeyHandler();
    // Enters a screen: forward when a popup is already up, else through Activate.
    void Enter(const Qo::PureString& name, unsigned int flags);

    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie, m_PortraitMovie, m_BackgroundMovie;
    Qo::String m_LandscapeName, m_PortraitName, m_BackgroundName, m_CameraName;
    Qo::Fp::Scene m_OwnScene;
    cKELRenderCamera m_RenderCamera;
    int m_Orientation = 0;
    PlatformLib::RCOReference<cGUIPopupScreenMBoxInstance> m_Shown;
    unsigned int m_ActivationFlags = 0;
    bool m_CursorShown = false;
    bool m_KeyHandlerAdded = false;
    bool m_CameraMissingLogged = false;
    bool m_Turning = false;
    GUI::tGUIKeyboardEventHandler<cGUIPopupScreenLayer> m_KeyHandler{this};
    int m_State = State_Idle;
};

template <class D> void cGUIPopupScreenLayer::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<GUI::cGUIScreenCollection>(record, p);
    record->AddInterface(
        new cInterfaceDefinitionBase(cGUIPopupScreenLayerInterface::s_ClassRTI, [](cObjectPtr o) {
            return o.object ? cObjectPtr(static_cast<cGUIPopupScreenLayerInterface*>(
                                             &static_cast<D*>(o.object)->m_HandlerInterface),
                                         &cGUIPopupScreenLayerInterface::s_ClassRTI)
                            : cObjectPtr();
        }));
    record->AddInterface(
        new cInterfaceDefinitionBase(cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI, [](cObjectPtr o) {
            return o.object ? cObjectPtr(static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(
                                             &static_cast<D*>(o.object)->m_RenderInterface),
                                         &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI)
                            : cObjectPtr();
        }));
    record->AddInterface(new cInterfaceDefinitionBase(cKELScreenLayerInterface::s_ClassRTI, [](cObjectPtr o) {
        return o.object ? cObjectPtr(static_cast<cKELScreenLayerInterface*>(
                                         &static_cast<D*>(o.object)->m_LayerInterface),
                                     &cKELScreenLayerInterface::s_ClassRTI)
                        : cObjectPtr();
    }));
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientationChange));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("NewCameraSettings", &D::m_NewCameraSettings));
    using Setter = tManualRTIProperty<D, const Qo::String&, Qo::String>;
    record->AddProperty(new Setter("LandscapeMovie", &D::SetLandscapeMovieName, nullptr));
    record->AddProperty(new Setter("PortraitMovie", &D::SetPortraitMovieName, nullptr));
    record->AddProperty(new Setter("BackgroundMovie", &D::SetBackgroundMovieName, nullptr));
    record->AddProperty(new Setter("Camera", &D::SetCameraName, nullptr));
}

// The handler of every popup screen.
class cPopupScreenBase : public cOrientedScreenHandler {
public:
    QO_RTI_CONCRETE(cPopupScreenBase)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cOrientedScreenHandler>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseAutoNav", &D::m_UseAutoNav));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("BackEnabled", &D::m_BackEnabled));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void OnPostInitialize() override;
    void Activate(int flags) override;
    bool OnPreActivate(float dt) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void SetupNodes() override;

    virtual void OnResolutionChanged() {}
    virtual bool OnKeyEvent(GUI::sButtonEventData&) { return false; }
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();
    virtual void OnDefaultBack();
    virtual void TriggerActivationEvent();

    // Answers the shown box and takes the popup down; logged and ignored without a shown box.
    void Close(int result);
    GUI::cGUINavigationNode* DoNavigation(GUI::cGUINavigationNode* node, const Qo::Vector2_float& direction);
    cGUIPopupScreenLayer* GetPopupLayer() const;
    bool IsFullyActive() const;
    int GetActivationFlags() const { return m_ActivationFlags; }
    int GetDeactivationFlags() const { return m_DeactivationFlags; }

    void OnFocused() { OnGainKeyboardFocus(); }
    void OnFocusLost() { OnLoseKeyboardFocus(); }

    bool m_UseAutoNav = true;
    bool m_BackEnabled = false;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_DarkenAnim;
    GUI::tGUIFocusableKeyboardEventHandler<cPopupScreenBase> m_KeyHandler{this};
    int m_ActivationFlags = 0;
    int m_DeactivationFlags = -1;
    bool m_ActivationEventSent = false;

protected:
    void ComponentEventCallback(int kind, int id) { OnComponentEvent(kind, id); }
};
