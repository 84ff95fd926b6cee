#pragma once

// Menu objects: the flow-side owners of sets of GUI layers. A menu object creates its layers
// from one GUI configuration file, loads them with the GUI graphics library in the flow
// manager's two phases, registers them with the GUI root, runs the GUI every frame and draws
// the GUI scene and the flagged-renderable layers. The default layers holder owns the layers
// that stay registered for the whole run. cVAVOZILayer is the base of the game's own layers;
// cKELRenderCamera fits a scene camera to the display.

#include "App/GameFlow.h"
#include "GUI/GUILayer.h"

#include "Qo/Array.h"
#include "Qo/Camera.h"
#include "Qo/Color.h"
#include "Qo/SharedPointer.h"

namespace Qo {
class GraphicsContext;
namespace Fp {
class Scene;
class Space;
} // namespace Fp
} // namespace Qo

class cKELMenuObject;

// What a game layer offers its menu object.
class cVAVOZILayerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual ~cVAVOZILayerInterface() {}
    virtual void SetOwner(cKELMenuObject* owner) = 0;
    virtual void SetResolution() = 0;
};

// A layer that draws itself in the menu objects' render pass when its own test on the render
// flags holds.
class cVAVOZIFlaggedRenderableLayerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual ~cVAVOZIFlaggedRenderableLayerInterface() {}
    virtual void Render(int flags) = 0;
};

// The renderable interfaces that configuration creates by name: each is attached to one layer
// and draws it (the layer's Render) whatever the flags; a null layer draws nothing. The four
// differ only by name: this system has one display.
class cKELRenderableLayerInterfaceBase : public cVAVOZIFlaggedRenderableLayerInterface {
public:
    GUI::cGUILayer* m_Layer = nullptr;

    void Attach(GUI::cGUILayer* layer) { m_Layer = layer; }
    void Render(int) override {
        if (m_Layer != nullptr)
            m_Layer->Render();
    }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(
            &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI);
        tChildRTIClass::AddInterfaceOf<cVAVOZIFlaggedRenderableLayerInterface>(record, p);
    }
};
#define QO_KEL_RENDERABLE_INTERFACE(Class)                                                                   \
    class Class : public cKELRenderableLayerInterfaceBase {                                                  \
    public:                                                                                                  \
        QO_RTI_CONCRETE(Class)                                                                               \
        virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }                                      \
    }
QO_KEL_RENDERABLE_INTERFACE(cKELMenuRenderableLayerInterface);
QO_KEL_RENDERABLE_INTERFACE(cKELCTRUpperScreenRenderableLayerInterface);
QO_KEL_RENDERABLE_INTERFACE(cKELDRCOnlyRenderableLayerInterface);
QO_KEL_RENDERABLE_INTERFACE(cVAVOZIDRCOnlyRenderableLayerInterface);
#undef QO_KEL_RENDERABLE_INTERFACE

// The base of the game's layers: the library's layer with an owner and a resolution step.
class cVAVOZILayer : public GUI::cGUILayer, public cVAVOZILayerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    cVAVOZILayer() {}
    explicit cVAVOZILayer(const Qo::PureString& name) : GUI::cGUILayer(name) {}
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetOwner(cKELMenuObject* owner) override = 0;
    void SetResolution() override {}
    void OnResolutionChanged() override { SetResolution(); }

    // Registers the layer's parent and its game-layer interface on the record of D.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUILayer>(record, p);
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cVAVOZILayer::s_ClassRTI);
        tChildRTIClass::AddInterfaceOf<cVAVOZILayerInterface>(record, p);
    }
};

// Display operations of the primary render path: the display manager's unless replaced.
class cKELRenderOps {
public:
    virtual ~cKELRenderOps() {}
    virtual void BindMainFrameBuffer();
    virtual void SetViewport(int x, int y, int width, int height);
    virtual void ClearGlow();
    virtual void ClearDepth();
    // The colour buffer to one colour (opaque).
    virtual void ClearColour(Qo::ColorRgba4u8 colour);
    virtual void PostEffect();
    virtual void RenderScene(Qo::Fp::Scene& scene);
};
// Null: the display manager's again.
void SetKELRenderOps(cKELRenderOps* ops);
// The installed operations (the display manager's by default).
cKELRenderOps& GetKELRenderOps();

// The per-context step of the textures the game makes at run time (the online side's avatar
// cache installs it): a menu object's upload and removeFrom hand it the current graphics
// context. Does nothing unless one is installed.
class cKELContextTextures {
public:
    virtual ~cKELContextTextures() {}
    virtual void OnUpload(Qo::GraphicsContext& context) = 0;
    virtual void OnRemoveFrom(Qo::GraphicsContext& context) = 0;
};
// Null: none.
void SetKELContextTextures(cKELContextTextures* textures);

// The menu object's class record: entries of its configuration that name no property (its
// groups) go to the object's SerializeCustom.
class tKELMenuObjectClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

class cKELMenuObject : public GameFlowObject {
public:
    static tKELMenuObjectClassRTI s_ClassRTI;
    static void InitClassRTI(cClassRTIBase*) {}
    static cObjectPtr CreateObject() { return cObjectPtr(new cKELMenuObject(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cKELMenuObject*>(p.object);
        p = cObjectPtr();
    }
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> m_Layers;
    Qo::Fp::Scene* m_Scene = nullptr;

    cKELMenuObject();
    ~cKELMenuObject() override;

    // Config path + name, every layer of it appended.
    void CreateFrom(const Qo::PureString& name);
    void AddGUILayer(GUI::cGUILayer* layer);
    // A group inside the menu object's own configuration becomes a layer.
    virtual void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer);

    int addTo(Qo::LoadRepository& repository) override;
    void initialize(Qo::UploadRepository& repository) override;
    void upload() override;
    void postInitialize() override;
    void removeFrom() override;
    void destroy() override;
    void process(float dt) override;
    void prerender() override;
    void render() override {}
    void onResolutionChanged() override;
    // The menu's 3-D camera space: the main-menu and pause-menu objects answer their main
    // screen layer's; the base has none.
    virtual Qo::Fp::Space* Get3DCameraSpace() { return nullptr; }

    void PreparePrimaryRender(int flags);
    void RenderSceneToPrimary();
    void FinishPrimaryRender(int flags);
    // No secondary display here.
    void PrepareSecondaryRender(int) {}
    void RenderSceneToSecondary() {}
    void FinishSecondaryRender(int) {}
    void RenderFlaggedRenderables(int flags);
};

// The layers registered for the whole run ("%nlayers.cfg").
class cKELDefaultLayersHolder {
public:
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> m_Layers;
    bool m_Posted = false;

    cKELDefaultLayersHolder() {}
    virtual ~cKELDefaultLayersHolder() {}
    cKELDefaultLayersHolder(const cKELDefaultLayersHolder&) = delete;
    cKELDefaultLayersHolder& operator=(const cKELDefaultLayersHolder&) = delete;

    int addTo(Qo::LoadRepository& repository);
    void initialize(Qo::UploadRepository& repository);
    void postInitialize();
    void destroy();
    // The first layer whose class is (or derives from) the record; null when none.
    Qo::SharedPointer<GUI::cGUILayer> FindLayer(const cClassRTIBase* record) const;
    template <class T> Qo::SharedPointer<GUI::cGUILayer> FindLayer() const {
        return FindLayer(&T::s_ClassRTI);
    }
};

// Fits a copy of a scene camera to the display.
class cKELRenderCamera {
public:
    Qo::Fp::OrthoCamera m_Ortho;
    Qo::Fp::PerspectiveCamera m_Perspective;

    // The filled member (orthographic or perspective after the source's kind); null, logged,
    // for any other kind. The orientation-support flag changes nothing.
    Qo::Fp::Camera* Setup(Qo::Fp::Camera* source, bool orientationSupport, bool fit, int orientation);
    // The same for a given display size (Setup uses the display manager's).
    Qo::Fp::Camera* Setup(Qo::Fp::Camera* source, bool fit, int orientation, int width, int height);
};
