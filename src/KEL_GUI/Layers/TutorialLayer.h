#pragma once

// The how-to-play overlay ("Tutorial"): a picture of a phone holding a table in place of the menu
// screens, with eight message boxes walking through the controls (cTutorialPages). The layer
// owns the movies (landscape, portrait or one background), runs the life cycle around the menu
// screens it replaces and swallows all input below it; the handler binds the movie's hint and
// highlight nodes, places them on the display every frame and brings the menu back at the end.

#include "GUI/GUIComponent.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Layers/TutorialPages.h"

#include "Qo/String.h"

class cTutorialLayer;

class cTutorialLayerHandler : public cTutorialPages {
public:
    enum {
        ScreenNameLength = 32,
        Node_Root = 0,
        Node_BG,
        Node_BGP,
        Node_DummyPlunger,
        Node_DummyLeftFlipper,
        Node_DummyRightFlipper,
        Node_DummyLaunch,
        Node_DummyLeftNudge,
        Node_DummyLeftNudgeP,
        Node_DummyCenterNudge,
        Node_DummyCenterNudgeP,
        Node_DummyRightNudge,
        Node_DummyRightNudgeP,
        Node_DummyDotMatrix,
        Node_DummyCamera,
        Node_DummyPause,
        Node_PlungerAnim,
        Node_FlippersAnim,
        Node_LaunchButtonAnim,
        Node_PauseAnim,
        Node_CameraAnim,
        Node_NudgeAnim,
        NodeCount
    };
    static const char* const s_NodeNames[NodeCount];

    explicit cTutorialLayerHandler(cTutorialLayer* layer) : m_Layer(layer) {}

    // Takes the menu's place: the current "Screens" screen is remembered and closed, the info
    // panes go; the entry event once per run.
    void Activate(const Qo::PureString& parameter);
    // The chosen background with its two pictures; the pages from where they were.
    void StartActivation(int orientation);
    void SetupNodes(const Qo::SharedPointer<cGUIQOMovie>& movie);
    void UpdatePages(float dt);
    // The menu back where it was, or the collection screen.
    void Deactivated();

    cTutorialLayer* m_Layer;
    Qo::SharedPointer<GUI::cGUILayer> m_Screens, m_InfoPane, m_GroupInfoPane;
    Qo::EmbeddedString<ScreenNameLength> m_ScreenName;
    bool m_Started = false;
    cGUIQOMovieNodeOwner m_Nodes[NodeCount];
    cGUIQOTexture m_Textures[2];
    GUI::cGUITouchHandler m_TouchHandler;
    int m_Orientation = 0;

protected:
    cGameGUIQOAnim* GetHighlight(int highlight) override;
    void OnFirstPage() override;
    void OnNudgePage() override;
    void OnFinished() override;

private:
    void PlaceDummies();
};

class cTutorialLayer : public cVAVOZILayer {
public:
    QO_GUI_LAYER_RTI(cTutorialLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p);

    enum eStates {
        State_Idle = 0,
        State_Activating = 1,
        State_Started = 2,
        State_Running = 3,
        State_Closing = 4,
        State_OrientationRequested = 5,
        State_OrientationReady = 6,
    };

    cTutorialLayer();
    ~cTutorialLayer() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    void PreRender() override;
    bool IsActive() const override { return m_State != State_Idle; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return true; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override {
        return m_State == State_Activating || m_State == State_OrientationReady;
    }
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;
    void SetOwner(cKELMenuObject*) override {}

    void Activate(const Qo::PureString& parameter);
    void Deactivate();
    void Deactivated(bool finish);
    // Renders the movie in the primary pass with the 3-D scene (flags 0x80 and 0x4).
    void RenderFlags(int flags);

    void SetLandscapeMovieName(const Qo::String& name) { m_LandscapeName = name; }
    void SetPortraitMovieName(const Qo::String& name) { m_PortraitName = name; }
    void SetBackgroundMovieName(const Qo::String& name) { m_BackgroundName = name; }
    int GetState() const { return m_State; }
    // The scene the movies show in (the GUI's own when none is set before Initialize).
    void SetScene(Qo::Fp::Scene* scene) { m_Scene = scene; }
    Qo::Fp::Camera* GetCamera() const { return m_Camera; }

    bool m_SupportOrientationChange = true;
    Qo::String m_LandscapeName, m_PortraitName, m_BackgroundName;
    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie, m_PortraitMovie, m_BackgroundMovie;
    // The movie in use.
    Qo::SharedPointer<cGUIQOMovie> m_Movie;
    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    Qo::Fp::Scene* m_Scene = nullptr;
    cKELRenderCamera m_RenderCamera;
    Qo::Fp::Camera* m_Camera = nullptr;
    int m_Orientation = 0;
    int m_State = State_Idle;
    cTutorialLayerHandler m_Handler{this};

    class cRenderInterface : public cVAVOZIFlaggedRenderableLayerInterface {
    public:
        cTutorialLayer* m_Layer = nullptr;
        void Render(int flags) override { m_Layer->RenderFlags(flags); }
    } m_RenderInterface;

private:
    void ChooseMovie();
    void ChangeBackgroundOrientation();
    void SetupCamera();
    void ActivateHandler(const Qo::PureString& parameter);
};

template <class D> void cTutorialLayer::InitClass(cClassRTIBase* record, D* p) {
    cVAVOZILayer::InitClass(record, p);
    record->AddInterface(
        new cInterfaceDefinitionBase(cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI, [](cObjectPtr o) {
            return o.object ? cObjectPtr(static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(
                                             &static_cast<D*>(o.object)->m_RenderInterface),
                                         &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI)
                            : cObjectPtr();
        }));
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientationChange));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "LandscapeMovie", &D::SetLandscapeMovieName, nullptr));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "PortraitMovie", &D::SetPortraitMovieName, nullptr));
    record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
        "BackgroundMovie", &D::SetBackgroundMovieName, nullptr));
}
