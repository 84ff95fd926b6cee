/*
 * Takes a set of GUI layers through the game flow's load, upload, run and teardown steps, and
 * draws the GUI scene through a replaceable set of display operations. Layers are gathered from
 * configuration first; addTo then initializes them, initialize uploads them and postInitialize
 * registers them with the GUI root, while destroy undoes the registration and releases them. The
 * default layers follow the same path under a holder that is no flow object. Both kinds of owner
 * share the one GUI root and its graphics library, so a layer has to be in its owner's list before
 * addTo runs. The render camera at the end stands apart and refits a copy of a scene camera to a
 * display size.
 */
#include "KEL_GUI/KELMenuObject.h"

#include "App/DisplayManager.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/Scene.h"

tAbstractClassRTI cVAVOZILayerInterface::s_ClassRTI(Qo::PureString("cVAVOZILayerInterface"));
tAbstractClassRTI cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI(
    Qo::PureString("cVAVOZIFlaggedRenderableLayerInterface"));
tAbstractClassRTI cVAVOZILayer::s_ClassRTI(Qo::PureString("cVAVOZILayer"));
QO_RTI_DEFINE(cKELMenuRenderableLayerInterface, "cKELMenuRenderableLayerInterface");
QO_RTI_DEFINE(cKELCTRUpperScreenRenderableLayerInterface, "cKELCTRUpperScreenRenderableLayerInterface");
QO_RTI_DEFINE(cKELDRCOnlyRenderableLayerInterface, "cKELDRCOnlyRenderableLayerInterface");
QO_RTI_DEFINE(cVAVOZIDRCOnlyRenderableLayerInterface, "cVAVOZIDRCOnlyRenderableLayerInterface");
tKELMenuObjectClassRTI cKELMenuObject::s_ClassRTI(Qo::PureString("cKELMenuObject"),
                                                  &cKELMenuObject::InitClassRTI,
                                                  &cKELMenuObject::CreateObject,
                                                  &cKELMenuObject::DestroyObject);

// Passes the group on to the object's own virtual SerializeCustom, so a derived menu object can
// treat its groups differently. The cast relies on this record being paired only with
// cKELMenuObject instances.
void tKELMenuObjectClassRTI::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                             cConfigSerializer* serializer) {
    if (object.object != nullptr)
        static_cast<cKELMenuObject*>(object.object)->SerializeCustom(node, serializer);
}

namespace {

// Null both when the GUI has no host and when the host is of another class; callers have to test
// the result.
cVAVOZIParamHolder* gameHost() {
    return dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
}

// The host's path and the name are joined as they are, with no separator put between them: "data/"
// and "layers.cfg" give "data/layers.cfg". Without a host the bare name is the path.
Qo::String configFile(const Qo::PureString& name) {
    Qo::String path;
    if (GUI::gGUI.m_Host != nullptr)
        path = Qo::String(GUI::gGUI.m_Host->GetConfigPath());
    path += name;
    return path;
}

cKELRenderOps displayOps;
cKELRenderOps* installedOps = nullptr;
cKELContextTextures* contextTextures = nullptr;

// Looked up at each call, so a replacement set by SetKELRenderOps takes effect from the next
// operation group on.
cKELRenderOps& ops() {
    return installedOps != nullptr ? *installedOps : displayOps;
}

// The layer's game-layer interface, if its class offers one.
cVAVOZILayerInterface* gameLayerOf(GUI::cGUILayer* layer) {
    // The interface lookup gets the address of the complete object, which dynamic_cast to void*
    // yields; with several base classes the cGUILayer pointer itself may be a different address.
    cClassRTIBase* record = layer->GetClass();
    const cObjectPtr view = record->GetInterface(cObjectPtr(dynamic_cast<void*>(layer), record),
                                                 &cVAVOZILayerInterface::s_ClassRTI);
    return view.IsNull() ? nullptr : static_cast<cVAVOZILayerInterface*>(view.object);
}

} // namespace

cKELRenderOps& GetKELRenderOps() {
    return ops();
}

// Only the pointer is kept and nothing here deletes it, so the object must outlive its
// installation.
void SetKELRenderOps(cKELRenderOps* renderOps) {
    installedOps = renderOps;
}

void SetKELContextTextures(cKELContextTextures* textures) {
    contextTextures = textures;
}

void cKELRenderOps::BindMainFrameBuffer() {
    // as the other operations, nothing without a display (the table's viewport is also asked outside a frame)
    if (displayManager.graphicsContext != nullptr)
        displayManager.setMainFrameBuffer();
}

void cKELRenderOps::SetViewport(int x, int y, int width, int height) {
    if (displayManager.graphics != nullptr)
        displayManager.graphics->setViewport(x, y, width, height);
}

void cKELRenderOps::ClearGlow() {
    displayManager.postEffect.glowAmount = 0.0f;
}

void cKELRenderOps::ClearDepth() {
    if (displayManager.graphics != nullptr)
        displayManager.graphics->clear(2);
}

void cKELRenderOps::ClearColour(Qo::ColorRgba4u8 colour) {
    if (displayManager.graphics == nullptr)
        return;
    // The clear colour is state that stays on the graphics object, so it is set back to zero after
    // use; otherwise later colour clears would inherit this one.
    displayManager.graphics->setClearColor(colour);
    displayManager.graphics->clear(1);
    displayManager.graphics->setClearColor(Qo::ColorRgba4u8{0, 0, 0, 0});
}

void cKELRenderOps::PostEffect() {
    displayManager.calculatePostEffect();
}

void cKELRenderOps::RenderScene(Qo::Fp::Scene& scene) {
    if (displayManager.graphics != nullptr)
        scene.render(*displayManager.graphics, Qo::RenderFlags());
}

// ---- menu object ---------------------------------------------------------------------------

cKELMenuObject::cKELMenuObject() {
    // The scene belongs to the host and is only borrowed. With no matching host m_Scene stays
    // null, and the scene update and scene drawing are skipped.
    if (cVAVOZIParamHolder* host = gameHost())
        m_Scene = &host->m_Scene;
}

cKELMenuObject::~cKELMenuObject() {}

void cKELMenuObject::CreateFrom(const Qo::PureString& name) {
    GUI::cGUILayer::CreateLayersFrom(configFile(name), m_Layers);
}

// The list's shared pointer takes the layer over, so the caller must not delete it. A null layer
// is ignored.
void cKELMenuObject::AddGUILayer(GUI::cGUILayer* layer) {
    if (layer != nullptr)
        m_Layers.add(Qo::SharedPointer<GUI::cGUILayer>(layer));
}

void cKELMenuObject::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    // Plain values are passed over silently; only a group can describe a layer.
    if (serializer == nullptr || !node.value.isStruct())
        return;
    // Only layer classes: another class named here would be taken for a layer.
    cRTIRequirement layersOnly;
    layersOnly.record = &GUI::cGUILayer::s_ClassRTI;
    const cObjectPtr object = serializer->CreateObject(node, layersOnly);
    if (object.IsNull()) {
        KELGUILogWarning("menu object: the group %n makes no layer; skipped", Qo::PureString(node.name));
        return;
    }
    GUI::cGUILayer* layer = GUI::cGUILayer::FromObject(object);
    if (layer == nullptr) {
        KELGUILogWarning("menu object: the group %n is not a layer; skipped", Qo::PureString(node.name));
        return;
    }
    AddGUILayer(layer);
}

int cKELMenuObject::addTo(Qo::LoadRepository& repository) {
    // Every owner is set before the first layer is initialized, so a layer's Initialize can
    // already rely on its owner.
    for (int i = 0; i < m_Layers.count; ++i)
        if (cVAVOZILayerInterface* game = gameLayerOf(m_Layers[i].get()))
            game->SetOwner(this);
    for (int i = 0; i < m_Layers.count; ++i)
        m_Layers[i]->Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    GUI::gGUI.m_GraphicsLib.Initialize(false);
    return 0;
}

void cKELMenuObject::initialize(Qo::UploadRepository& repository) {
    for (int i = 0; i < m_Layers.count; ++i)
        m_Layers[i]->Upload(repository);
    GUI::gGUI.m_GraphicsLib.Upload(repository);
}

void cKELMenuObject::upload() {
    // Unlike the library and the table info, the run-time textures need a graphics context, so
    // their step is skipped when there is none.
    if (contextTextures != nullptr && displayManager.graphicsContext != nullptr)
        contextTextures->OnUpload(*displayManager.graphicsContext);
    GUI::gGUI.m_GraphicsLib.Upload();
    gTableInfoHolder.OnUpload();
}

void cKELMenuObject::postInitialize() {
    GUI::gGUI.m_GraphicsLib.PostInitialize();
    for (int i = 0; i < m_Layers.count; ++i) {
        // A layer is finished before it is registered, so the GUI root never gets one that is only
        // half set up.
        m_Layers[i]->PostInitialize();
        GUI::gGUI.AddGUILayer(m_Layers[i].get());
    }
    // Closed only after the last layer's PostInitialize, so the layers can still use the cache
    // until then. With another kind of loader, or none, the cast gives null and nothing happens.
    if (auto* cache = dynamic_cast<cVAVOZIConfigLoader*>(gGUIConfigLoader))
        cache->CloseCached(false);
}

// The layers themselves are untouched here; they stay registered until destroy.
void cKELMenuObject::removeFrom() {
    GUI::gGUI.m_GraphicsLib.RemoveFrom();
    if (contextTextures != nullptr && displayManager.graphicsContext != nullptr)
        contextTextures->OnRemoveFrom(*displayManager.graphicsContext);
    gTableInfoHolder.OnRemoveFrom();
}

void cKELMenuObject::destroy() {
    for (int i = 0; i < m_Layers.count; ++i) {
        // Unregistered before Destroy, so the root does not hold a layer that is already torn
        // down. The list is emptied afterwards, which makes a second destroy do nothing.
        GUI::gGUI.RemoveGUILayer(m_Layers[i].get());
        m_Layers[i]->Destroy();
    }
    m_Layers.removeAll();
}

void cKELMenuObject::process(float dt) {
    GUI::gGUI.Process(dt);
}

void cKELMenuObject::prerender() {
    GUI::gGUI.PreRender();
    // Updated after the GUI's pre-render, so changes made to the scene there reach this frame's
    // drawing.
    if (m_Scene != nullptr && displayManager.graphicsContext != nullptr)
        m_Scene->updateOn(*displayManager.graphicsContext);
}

void cKELMenuObject::onResolutionChanged() {
    GUI::gGUI.OnResolutionChanged();
}

void cKELMenuObject::PreparePrimaryRender(int flags) {
    cKELRenderOps& o = ops();
    // Prepared means the caller has already set up the target, and the depth flag is tested apart
    // from it. Flags of 0 bind, set the viewport and reset the glow but keep the depth; Prepared
    // with ClearDepth clears the depth alone.
    if ((flags & KELGUI::RenderFlag_Prepared) == 0) {
        o.BindMainFrameBuffer();
        o.SetViewport(0, 0, displayManager.width, displayManager.height);
        o.ClearGlow();
    }
    if ((flags & KELGUI::RenderFlag_ClearDepth) != 0)
        o.ClearDepth();
}

void cKELMenuObject::RenderSceneToPrimary() {
    if (m_Scene != nullptr)
        ops().RenderScene(*m_Scene);
}

// Needs the same Prepared bit as the matching PreparePrimaryRender, so that whoever set up the
// target also decides on the post effect.
void cKELMenuObject::FinishPrimaryRender(int flags) {
    if ((flags & KELGUI::RenderFlag_Prepared) == 0)
        ops().PostEffect();
}

void cKELMenuObject::RenderFlaggedRenderables(int flags) {
    GUI::gGUI.RenderSpecific<cVAVOZIFlaggedRenderableLayerInterface>(flags);
}

// ---- default layers --------------------------------------------------------------------------

int cKELDefaultLayersHolder::addTo(Qo::LoadRepository& repository) {
    const Qo::String file = configFile(Qo::PureString("layers.cfg"));
    // A missing file is no error: the holder simply has no layers, and the remaining steps run
    // over an empty list.
    if (Qo::fileSystem != nullptr && Qo::fileSystem->exists(file))
        GUI::cGUILayer::CreateLayersFrom(file, m_Layers);
    for (int i = 0; i < m_Layers.count; ++i)
        m_Layers[i]->Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    GUI::gGUI.m_GraphicsLib.Initialize(false);
    return 0;
}

void cKELDefaultLayersHolder::initialize(Qo::UploadRepository& repository) {
    for (int i = 0; i < m_Layers.count; ++i)
        m_Layers[i]->Upload(repository);
    GUI::gGUI.m_GraphicsLib.Upload(repository);
}

void cKELDefaultLayersHolder::postInitialize() {
    GUI::gGUI.m_GraphicsLib.PostInitialize();
    for (int i = 0; i < m_Layers.count; ++i) {
        m_Layers[i]->PostInitialize();
        GUI::gGUI.AddGUILayer(m_Layers[i].get());
    }
    // True only between postInitialize and destroy, that is, while the layers are registered.
    m_Posted = true;
}

void cKELDefaultLayersHolder::destroy() {
    for (int i = 0; i < m_Layers.count; ++i) {
        GUI::gGUI.RemoveGUILayer(m_Layers[i].get());
        m_Layers[i]->Destroy();
    }
    m_Layers.removeAll();
    m_Posted = false;
}

// List order decides when several layers match. The returned shared pointer keeps its layer alive
// even after destroy has emptied the list.
Qo::SharedPointer<GUI::cGUILayer> cKELDefaultLayersHolder::FindLayer(const cClassRTIBase* record) const {
    for (int i = 0; i < m_Layers.count; ++i)
        if (m_Layers[i]->GetClass()->IsInstanceOf(record))
            return m_Layers[i];
    return Qo::SharedPointer<GUI::cGUILayer>();
}

// ---- render camera ---------------------------------------------------------------------------

Qo::Fp::Camera* cKELRenderCamera::Setup(Qo::Fp::Camera* source, bool orientationSupport, bool fit,
                                        int orientation) {
    (void)orientationSupport;
    return Setup(source, fit, orientation, displayManager.width, displayManager.height);
}

// The result points into this object: it is valid as long as the object lives, and the next Setup
// of the same camera kind overwrites it. The source camera is left unchanged.
Qo::Fp::Camera* cKELRenderCamera::Setup(Qo::Fp::Camera* source, bool fit, int orientation, int width,
                                        int height) {
    if (source == nullptr)
        return nullptr;
    // A height of 0 would divide by zero, so the aspect falls back to 1.
    const float aspect = height != 0 ? float(width) / float(height) : 1.0f;
    const bool landscape = KELGUI::IsLandscape(orientation);
    if (auto* ortho = dynamic_cast<Qo::Fp::OrthoCamera*>(source)) {
        m_Ortho.set(ortho->orthoFrustum);
        m_Ortho.setWorldMatrix(ortho->currentWorldMatrix());
        // Landscape without fit and portrait with fit keep the vertical extent; the other two
        // combinations keep the horizontal one.
        if (landscape != fit)
            m_Ortho.setAspectRatio_keepVertical(aspect);
        else
            m_Ortho.setAspectRatio_keepHorizontal(aspect);
        return &m_Ortho;
    }
    if (auto* perspective = dynamic_cast<Qo::Fp::PerspectiveCamera*>(source)) {
        m_Perspective.set(perspective->perspective);
        m_Perspective.setWorldMatrix(perspective->currentWorldMatrix());
        // Without fit, landscape keeps the horizontal extent, the reverse of the orthographic
        // case.
        bool keepHorizontal = landscape;
        // With fit the orientation is ignored and the aspects are compared, so the source's view
        // is widened rather than cut. For a source aspect of 1.78, a 1024x768 display (1.33) keeps
        // the horizontal extent and gains height, while a 2560x1080 one (2.37) keeps the vertical
        // extent and gains width.
        if (fit)
            keepHorizontal = aspect < perspective->perspective.values.aspect;
        if (keepHorizontal)
            m_Perspective.setAspectRatio_keepHorizontal(aspect);
        else
            m_Perspective.setAspectRatio_keepVertical(aspect);
        return &m_Perspective;
    }
    KELGUILogWarning("render camera: only orthographic and perspective cameras can be set up");
    return nullptr;
}
