#pragma once

// The game's screen collection: one screen at a time with a navigation stack, over a background
// movie the layer owns (landscape and portrait ones with orientation support), with a layer
// handler that owns the title, Home and Back components. It runs the orientation-change
// handshake, fits its scene's camera to the display, shows the mouse cursor while active and
// keeps three spot locks (menu area, info-pane area, whole screen) that decide which menu
// screen may occupy them.

#include "GUI/GUIComponent.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"

#include "Qo/Color.h"
#include "Qo/String.h"

class cKELScreenLayer;
class cKELScreenLayerHandler;

// What a screen layer offers its screens and menu object; the plain interface answers false,
// null and empty movies.
class cKELScreenLayerInterface : public cVAVOZILayerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    void SetOwner(cKELMenuObject*) override {}
    void SetResolution() override {}
    virtual bool IsMainScreenLayer() { return false; }
    virtual Qo::Fp::Space* Get3DCameraSpace() { return nullptr; }
    virtual Qo::SharedPointer<cGUIQOMovie> GetBackgroundMovie() { return Qo::SharedPointer<cGUIQOMovie>(); }
    virtual Qo::SharedPointer<cGUIQOMovie> GetLandscapeMovie() { return Qo::SharedPointer<cGUIQOMovie>(); }
    virtual Qo::SharedPointer<cGUIQOMovie> GetPortraitMovie() { return Qo::SharedPointer<cGUIQOMovie>(); }
    // The colour the menu's frame starts from (its "ClearColour", 0xRRGGBB); false when none.
    virtual bool GetClearColour(Qo::ColorRgba4u8&) { return false; }
};

class cKELScreenLayer : public GUI::cGUIScreenCollection {
public:
    QO_GUI_LAYER_RTI(cKELScreenLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);

    enum eOrientationStates {
        Orientation_Normal = 0,
        Orientation_Requested = 1,
        Orientation_Waiting = 2,
        Orientation_Ready = 3,
    };
    // The same screen coming back after an orientation change.
    enum { ReactivationFlags = 255 };
    enum { KeyHandlerPriority = 5, KeyHandlerId = 20 };

    cKELScreenLayer();
    explicit cKELScreenLayer(const Qo::PureString& name);
    ~cKELScreenLayer() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Every sub-group of the layer's configuration is a screen, created by the handler.
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;

    // ---- layer ----
    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void PostInitialize() override;
    void Process(float dt) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override { m_OrientationState = Orientation_Requested; }
    bool IsReadyForOrientationChange() const override { return m_OrientationState == Orientation_Ready; }
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    // ---- collection ----
    void Activate(const Qo::PureString& name, unsigned int flags) override;
    void ActivateLastScreenStack(const Qo::PureString& name, unsigned int flags) override;
    // Screens, components and handler told at once; the current screen and the stack stay, so
    // that the same screen comes back after an orientation change.
    void Deactivated() override;
    // The primary pass (0x80 with 0x4) and the secondary one (0x100 with 0x8), each when the
    // layer draws there.
    void RenderFlags(int flags);

    // ---- spot locks: taken when free, true again for the holder; freed only by the holder ----
    bool LockRightMenuSpot(void* owner) { return Lock(m_MenuSpotOwner, owner); }
    bool LockInfoPaneSpot(void* owner) { return Lock(m_InfoPaneSpotOwner, owner); }
    bool LockScreen(void* owner) { return Lock(m_ScreenLockOwner, owner); }
    void UnlockRightMenuSpot(void* owner) { Unlock(m_MenuSpotOwner, owner); }
    void UnlockInfoPaneSpot(void* owner) { Unlock(m_InfoPaneSpotOwner, owner); }
    void UnlockScreen(void* owner) { Unlock(m_ScreenLockOwner, owner); }

    // The system back key reaches the layer's own button handling; every other key is not
    // consumed.
    bool OnKeyEvent(GUI::sButtonEventData& event);
    void OnFocused() {}
    void OnFocusLost() {}

    void SetOwner(cKELMenuObject* owner);
    Qo::SharedPointer<cGUIQOMovie> GetLandscapeMovie() const {
        return m_LandscapeMovie ? m_LandscapeMovie : m_BackgroundMovie;
    }
    Qo::SharedPointer<cGUIQOMovie> GetPortraitMovie() const {
        return m_PortraitMovie ? m_PortraitMovie : m_BackgroundMovie;
    }
    Qo::SharedPointer<cGUIQOMovie> GetBackgroundMovie() const { return m_BackgroundMovie; }
    Qo::Fp::Space* Get3DCameraSpace() const { return m_3DCameraSpace; }
    cKELScreenLayerHandler* GetHandler() const { return m_Handler; }
    // Binds the handler to this layer (configuration: "Handler"); the layer owns it.
    void SetHandler(cKELScreenLayerHandler* handler);
    cKELScreenLayerHandler* GetHandlerProperty() const { return m_Handler; }
    void SetNavigationInterface(GUI::cGUIScreenCollectionNavigationInterface* navigator);
    GUI::cGUIScreenCollectionNavigationInterface* GetNavigationInterface() const { return GetNavigator(); }
    void SetLandscapeMovieName(const Qo::String& name) { m_LandscapeName = name; }
    void SetPortraitMovieName(const Qo::String& name) { m_PortraitName = name; }
    void SetBackgroundMovieName(const Qo::String& name) { m_BackgroundName = name; }
    void SetCameraName(const Qo::String& name) { m_CameraName = name; }
    bool IsPauseMenu() const { return m_PauseMenu; }
    bool SupportsOrientationChange() const { return m_SupportOrientationChange; }
    int GetOrientationState() const { return m_OrientationState; }
    unsigned int GetActivationFlags() const { return m_ActivationFlags; }
    // The camera the layer installed in its scene; null when none.
    Qo::Fp::Camera* GetSceneCamera() const;

    bool m_SupportOrientationChange = false;
    GUI::tGUIFocusableKeyboardEventHandler<cKELScreenLayer> m_KeyHandler{this};
    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie, m_PortraitMovie, m_BackgroundMovie;
    GUI::cGUIComponentGroup m_ComponentGroup;
    GUI::cGUITouchHandler m_TouchHandler;
    void* m_MenuSpotOwner = nullptr;
    void* m_InfoPaneSpotOwner = nullptr;
    void* m_ScreenLockOwner = nullptr;
    cKELScreenLayerHandler* m_Handler = nullptr; // owned
    bool m_RenderToPrimary = false;
    bool m_RenderToSecondary = false;
    bool m_PauseMenu = false;
    // 0xRRGGBB, or -1: the frame is not cleared to a colour. A backdrop whose widest flat colour
    // is this one leaves that colour's planes hidden: a clear fills a software rasteriser's
    // screen far faster than planes do.
    int m_ClearColour = -1;
    uint8_t m_OrientationState = Orientation_Normal;
    int8_t m_Orientation = 0;
    bool m_CursorShown = false;
    bool m_NewCameraSettings = false;
    unsigned int m_ActivationFlags = 0;
    Qo::String m_CameraName;
    cKELRenderCamera m_RenderCamera;
    Qo::Fp::Space* m_3DCameraSpace = nullptr;
    Qo::String m_LandscapeName, m_PortraitName, m_BackgroundName;

    // The embedded interfaces the class record hands out.
    class cLayerInterface : public cKELScreenLayerInterface {
    public:
        cKELScreenLayer* m_Layer = nullptr;
        void SetOwner(cKELMenuObject* owner) override { m_Layer->SetOwner(owner); }
        void SetResolution() override;
        bool IsMainScreenLayer() override { return true; }
        Qo::Fp::Space* Get3DCameraSpace() override { return m_Layer->Get3DCameraSpace(); }
        Qo::SharedPointer<cGUIQOMovie> GetBackgroundMovie() override { return m_Layer->GetBackgroundMovie(); }
        Qo::SharedPointer<cGUIQOMovie> GetLandscapeMovie() override { return m_Layer->GetLandscapeMovie(); }
        Qo::SharedPointer<cGUIQOMovie> GetPortraitMovie() override { return m_Layer->GetPortraitMovie(); }
        bool GetClearColour(Qo::ColorRgba4u8& colour) override;
    } m_LayerInterface;
    class cRenderInterface : public cVAVOZIFlaggedRenderableLayerInterface {
    public:
        cKELScreenLayer* m_Layer = nullptr;
        void Render(int flags) override { m_Layer->RenderFlags(flags); }
    } m_RenderInterface;

private:
    static bool Lock(void*& spot, void* owner);
    static void Unlock(void*& spot, void* owner);
    void Init();
    void PreActivate(unsigned int flags);
    void SetupBackgroundMovie();
    void SetupCamera();
    void ChangeBackgroundOrientation();
    void ShowCursorOnce();
    void HideCursorOnce();
    void ShowBackground();
    void HideBackground();
    void ClearSceneCamera();
    bool m_CameraMissingLogged = false;
};

template <class D> void cKELScreenLayer::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<GUI::cGUIScreenCollection>(record, p);
    record->AddInterface(new cInterfaceDefinitionBase(cKELScreenLayerInterface::s_ClassRTI, [](cObjectPtr o) {
        return o.object ? cObjectPtr(static_cast<cKELScreenLayerInterface*>(
                                         &static_cast<D*>(o.object)->m_LayerInterface),
                                     &cKELScreenLayerInterface::s_ClassRTI)
                        : cObjectPtr();
    }));
    record->AddInterface(new cInterfaceDefinitionBase(cVAVOZILayerInterface::s_ClassRTI, [](cObjectPtr o) {
        return o.object ? cObjectPtr(static_cast<cVAVOZILayerInterface*>(
                                         &static_cast<D*>(o.object)->m_LayerInterface),
                                     &cVAVOZILayerInterface::s_ClassRTI)
                        : cObjectPtr();
    }));
    record->AddInterface(
        new cInterfaceDefinitionBase(cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI, [](cObjectPtr o) {
            return o.object ? cObjectPtr(static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(
                                             &static_cast<D*>(o.object)->m_RenderInterface),
                                         &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI)
                            : cObjectPtr();
        }));
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientationChange));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("PauseMenu", &D::m_PauseMenu));
    record->AddProperty(new tSimpleRTIProperty<D, int>("ClearColour", &D::m_ClearColour));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("NewCameraSettings", &D::m_NewCameraSettings));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("RenderToPrimary", &D::m_RenderToPrimary));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("RenderToSecondary", &D::m_RenderToSecondary));
    record->AddProperty(new tManualObjPtrRTIProperty<D, cKELScreenLayerHandler>("Handler", &D::SetHandler,
                                                                                &D::GetHandlerProperty));
    record->AddProperty(new tManualObjPtrRTIProperty<D, GUI::cGUIScreenCollectionNavigationInterface>(
        "NavigationInterface", &D::SetNavigationInterface, &D::GetNavigationInterface));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "LandscapeMovie", &D::SetLandscapeMovieName, nullptr));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "PortraitMovie", &D::SetPortraitMovieName, nullptr));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "BackgroundMovie", &D::SetBackgroundMovieName, nullptr));
    record->AddProperty(
        new tManualRTIProperty<D, const Qo::String&, Qo::String>("Camera", &D::SetCameraName, nullptr));
}
