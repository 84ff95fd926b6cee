#pragma once

// The message-box layer: the shown box's states (in, shown, out) played by the movie's window
// and backdrop clips, the window's text and buttons laid out from the box, answering by pad
// button, keyboard key, button tap or a tap outside the window, the re-layout when the box's
// content changes, the landscape and portrait movies, and the input it swallows while a box is
// up. It draws its own scene in the render pass after the post effect. The handler finds it
// through the default handler-interface the layer publishes. Missing clips end the in and out
// phases on the next frame; missing text, button or area nodes are skipped.

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUILayer.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxButton.h"
#include "Qo/Camera.h"
#include "Qo/Scene.h"

class cGUIMsgBoxLayer : public GUI::cGUILayer {
public:
    QO_GUI_LAYER_RTI(cGUIMsgBoxLayer)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p);

    enum eState { State_Idle = 0, State_In = 1, State_Shown = 2, State_Out = 3 };
    // Keyboard keys the layer takes, as the GUI numbers them.
    enum { kKeyLeft = 0, kKeyRight = 1, kKeyUp = 2, kKeyDown = 3, kKeyConfirm = 5, kKeyBack = 6 };

    class cHandlerInterface : public cGUIDefaultMsgBoxHandlerInterface {
    public:
        cGUIMsgBoxLayer* m_Layer = nullptr;
        void ActivateInstance(cGUIMsgBoxInstance* instance) override { m_Layer->ActivateInstance(instance); }
        void DeactivateInstance(cGUIMsgBoxInstance* instance) override {
            m_Layer->DeactivateInstance(instance);
        }
        bool IsVisible() override { return m_Layer->IsActive(); }
    };

    // Draws the layer in the passes after the post effect.
    class cRenderInterface : public cVAVOZIFlaggedRenderableLayerInterface {
    public:
        cGUIMsgBoxLayer* m_Layer = nullptr;
        void Render(int flags) override { m_Layer->RenderPass(flags); }
    };

    cGUIMsgBoxLayer();
    explicit cGUIMsgBoxLayer(const Qo::PureString& name);
    ~cGUIMsgBoxLayer() override;

    void ActivateInstance(cGUIMsgBoxInstance* instance);
    // Only the shown box is taken down.
    void DeactivateInstance(cGUIMsgBoxInstance* instance);
    // The first button record with this code answers.
    void OnClicked(int code);
    // The GUI's key numbering in the event's button; flags 0 a press, others are ignored.
    // Taken while the box is shown (from the root key dispatcher while a box is up).
    bool OnKeyEvent(GUI::sButtonEventData& event);

    // Hides the cursor a shown box had shown, drops the movies and the button textures.
    void Destroy() override;
    // Creates the configured movies (or "msgbox_screen.cfg") and the button textures.
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override;
    void Process(float dt) override;
    // Advances the shown movie by the GUI's frame time.
    void PreRender() override;
    // Clears the depth and draws the scene when the pass is the one after the post effect.
    void RenderPass(int flags);
    bool IsActive() const override { return m_State != State_Idle; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override;
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int orientation) override;
    void OnResolutionChanged() override;

    eState GetState() const { return m_State; }
    cGUIDefaultMsgBoxInstance* GetShownInstance() const { return m_Shown.Get(); }
    // How often the shown box was laid out (first time included).
    int GetLayoutCount() const { return m_LayoutCount; }
    cHandlerInterface& GetHandlerInterface() { return m_Interface; }
    cRenderInterface& GetRenderInterface() { return m_RenderInterface; }
    const Qo::SharedPointer<cGUIQOMovie>& GetMovie() const { return m_Current; }
    bool IsPortraitMovie() const { return m_Current.get() != nullptr && m_Current.get() == m_Portrait.get(); }
    cGUIMsgBoxButton& GetButton(int i) { return m_Buttons[i]; }
    GUI::cGUINavigationLayout& GetNavigationLayout() { return m_Navigation; }
    // The texture a button of code 0 (A) or 1 (B) is handed; null for other codes or when not
    // loaded. Its file name, after the confirm/back swap.
    cGUIQOTexture* GetButtonTexture(int code);
    Qo::PureString GetButtonTextureName(int code) const;
    // The camera the layer draws and hit-tests with; null before a box was shown.
    Qo::Fp::Camera* GetCamera() const { return m_Camera; }

    // The message and window node paths the layer binds.
    void SetupMsgBoxText(const Qo::PureString& textNode, bool first);
    void SetupMsgBoxButtons(bool first);

    // Configuration.
    bool m_SupportOrientationChange = true;
    bool m_AnimateOrientationChange = false;
    bool m_NewCameraSettings = false;
    bool m_FakeOrientationChange = true;
    bool m_AllowNavigation = false;
    Qo::EmbeddedString<64> m_CameraName;
    Qo::EmbeddedString<64> m_LandscapeName;
    Qo::EmbeddedString<64> m_PortraitName;
    Qo::EmbeddedString<64> m_MovieName;
    Qo::EmbeddedString<64> m_TextureNameA;
    Qo::EmbeddedString<64> m_TextureNameB;
    void SetCamera(const Qo::PureString& v) { m_CameraName.set(v); }
    void SetLandscapeMovie(const Qo::PureString& v) { m_LandscapeName.set(v); }
    void SetPortraitMovie(const Qo::PureString& v) { m_PortraitName.set(v); }
    void SetMovie(const Qo::PureString& v) { m_MovieName.set(v); }
    void SetButtonTextureA(const Qo::PureString& v) { m_TextureNameA.set(v); }
    void SetButtonTextureB(const Qo::PureString& v) { m_TextureNameB.set(v); }

protected:
    // Whether a touch (its ray set) meets "Root.Window.Area"; without that node every touch
    // counts as inside, so nothing is dismissed unseen.
    virtual bool TouchInsideWindow(const GUI::sTouchEventData& event) const;

private:
    void SetupMsgBox(bool first);
    void HideMsgBox();
    void Answer(int index, int soundField);
    // Binds the buttons and the layer's nodes in the current movie.
    void SetupNodes();
    // Takes the movie of the orientation; true when the current one changed.
    bool ChooseMovie(int orientation);
    void SetRenderCamera(int orientation);
    Qo::SharedPointer<cGUIQOMovie> MakeMovie(const Qo::PureString& name, Qo::LoadRepository& repository,
                                             cGraphicsLib* graphics);
    bool MovieShown() const;

    cHandlerInterface m_Interface;
    cRenderInterface m_RenderInterface;
    Qo::SharedPointer<cGUIQOMovie> m_Landscape;
    Qo::SharedPointer<cGUIQOMovie> m_Portrait;
    Qo::SharedPointer<cGUIQOMovie> m_Current;
    Qo::Fp::Scene m_Scene;
    cKELRenderCamera m_RenderCamera;
    // Used when the movie has no camera of that name: the GUI's 4:3 view looking down -z.
    Qo::Fp::OrthoCamera m_DefaultCamera;
    Qo::Fp::Camera* m_Camera = nullptr;
    GUI::cGUINavigationLayout m_Navigation;
    GUI::cGUITouchHandler m_TouchHandler;
    tSimpleGUITouchButtonTarget<cGUIMsgBoxLayer> m_ClickTarget{this};
    cGUIMsgBoxButton m_Buttons[cGUIDefaultMsgBoxInstance::kMaxButtons];
    cGUIQOTexture m_TextureA;
    cGUIQOTexture m_TextureB;
    bool m_TextureALoaded = false;
    bool m_TextureBLoaded = false;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_BlacknessAnim;
    cGUIQOMovieNodeOwner m_ButtonLine;
    cGUIQOMovieNodeOwner m_Msg;
    cGUIQOMovieNodeOwner m_Window;
    cGUIQOMovieNodeOwner m_Area;
    GUI::tGUIKeyboardEventHandler<cGUIMsgBoxLayer> m_KeyHandler{this};
    PlatformLib::RCOReference<cGUIDefaultMsgBoxInstance> m_Shown;
    eState m_State = State_Idle;
    int32_t m_LaidOutRevision = -1;
    int m_LayoutCount = 0;
};

template <class D> void cGUIMsgBoxLayer::InitClass(cClassRTIBase* record, D* p) {
    tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientationChange));
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("AnimateOrientationChange", &D::m_AnimateOrientationChange));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("NewCameraSettings", &D::m_NewCameraSettings));
    record->AddProperty(
        new tSimpleRTIProperty<D, bool>("FakeOrientationChange", &D::m_FakeOrientationChange));
    record->AddProperty(new tSimpleRTIProperty<D, bool>("AllowNavigation", &D::m_AllowNavigation));
    using Setter = tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>;
    record->AddProperty(new Setter("Camera", &D::SetCamera, nullptr));
    record->AddProperty(new Setter("LandscapeMovie", &D::SetLandscapeMovie, nullptr));
    record->AddProperty(new Setter("PortraitMovie", &D::SetPortraitMovie, nullptr));
    record->AddProperty(new Setter("Movie", &D::SetMovie, nullptr));
    record->AddProperty(new Setter("ButtonTextureA", &D::SetButtonTextureA, nullptr));
    record->AddProperty(new Setter("ButtonTextureB", &D::SetButtonTextureB, nullptr));
    struct Cast {
        static cObjectPtr ToInterface(cObjectPtr object) {
            if (object.object == nullptr)
                return cObjectPtr();
            return cObjectPtr(static_cast<cGUIDefaultMsgBoxHandlerInterface*>(
                                  &static_cast<D*>(object.object)->GetHandlerInterface()),
                              &cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI);
        }
    };
    record->AddInterface(
        new cInterfaceDefinitionBase(cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI, &Cast::ToInterface));
    struct RenderCast {
        static cObjectPtr ToInterface(cObjectPtr object) {
            if (object.object == nullptr)
                return cObjectPtr();
            return cObjectPtr(static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(
                                  &static_cast<D*>(object.object)->GetRenderInterface()),
                              &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI);
        }
    };
    record->AddInterface(new cInterfaceDefinitionBase(cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI,
                                                      &RenderCast::ToInterface));
}
