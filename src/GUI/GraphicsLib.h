#pragma once

// The one store of GUI drawing resources, a member of the GUI root: the models GUI movies
// show (each with a pool of ready copies), the GUI animations, the named text materials, the
// pool of renderable text objects, the GUI fonts, the preloaded textures and the list of
// managed graphics resources that upload themselves to the host's graphics context.
//
// The flow manager's loader thread names further files and runs Initialize while the main
// thread takes and returns pooled objects, so one lock guards the node arrays, the free
// stacks, the text pool, the pending textures and the managed list; files are read and
// models copied outside it.

#include <cstdint>

#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUIManagedGraphicsResource.h"
#include "PlatformLib/PLock.h"
#include "Qo/Array.h"
#include "Qo/Loadable.h"
#include "Qo/Log.h"
#include "Qo/String.h"

namespace Qo {
class Config;
class ConfigValue;
class Material;
class UploadRepository;
namespace Fp {
class Animation;
class Model;
} // namespace Fp
} // namespace Qo

class cGUIQOTexture;
class cRenderableTextObject;

// The "guigfx" log: configuration errors and files the graphics library cannot use. Never
// destroyed: a log destroyed after the root log at exit would unlink from a dead root.
extern Qo::Log& log_guigfx;

template <class... P> void GUILogGraphics(const char* pattern, const P&... parameters) {
    if (log_guigfx.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_guigfx.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}

// A model instance of the graphics library: the master loaded from the file, or a copy.
class cGUIManagedModelResource : public cGUIManagedGraphicsResource {
public:
    Qo::Fp::Model* m_Model; // owned
    bool m_Master;

    cGUIManagedModelResource(Qo::Fp::Model* model, bool master) : m_Model(model), m_Master(master) {}
    ~cGUIManagedModelResource() override;

    void AddRenderableTo(Qo::Fp::Scene* scene) override;
    void RemoveRenderableFrom(Qo::Fp::Scene* scene) override;
    // Instances go back to their pool with cGraphicsLib::ReleaseModel.
    void Release() override;
    // Removes the model from the host's context when uploaded, then frees it.
    void Destroy();

protected:
    void OnUpload(Qo::GraphicsContext& context) override;
    void OnRemoveFrom(Qo::GraphicsContext& context) override;
};

class cGraphicsLib {
public:
    struct sModelNode {
        Qo::EmbeddedString<64> m_FileName; // relative to the GFx path; the node's key
        int32_t m_Index = -1;
        Qo::Fp::Model* m_Model = nullptr; // the master, owned
        int32_t m_CopyFlags = 1;
        bool m_CopyMaterial = false;
        bool m_Loaded = false;
        uint8_t m_InstancesToPrepare = 1;
        // A stack: the master's own resource first, last in first out.
        Qo::DynamicArray<cGUIManagedModelResource*> m_FreeInstances;
        // Every instance made for the node, the master first: the library frees them all.
        Qo::DynamicArray<cGUIManagedModelResource*> m_Instances;
    };
    struct sAnimationNode {
        Qo::EmbeddedString<64> m_FileName;
        int32_t m_Index = -1;
        Qo::Fp::Animation* m_Animation = nullptr; // owned, shared by every anim node of the file
        bool m_Loaded = false;
    };
    struct sTextMaterial {
        int32_t m_ModelNodeIndex = -1; // -1: the element was skipped and never resolves
        int32_t m_RenderPriority = -1; // -1 keeps the material's own
        Qo::EmbeddedString<64> m_MaterialName;
        Qo::Material* m_Material = nullptr; // resolved by the first Upload after loading
        bool m_Logged = false;              // a name the model lacks is logged once
    };
    struct sModelRef {
        int32_t m_NodeIndex = -1;
        cGUIManagedModelResource* m_Instance = nullptr;
    };

    Qo::DynamicArray<sModelNode> m_ModelNodes;
    Qo::DynamicArray<sAnimationNode> m_AnimationNodes;
    Qo::DynamicArray<cRenderableTextObject*> m_TextObjects; // owned
    Qo::EmbeddedString<256> m_GFxPath;
    Qo::DynamicArray<sTextMaterial> m_TextMaterials;
    Qo::LoadRepository m_LoadRepository;                  // used only inside Initialize
    Qo::DynamicArray<cGUIQOTexture*> m_PreloadedTextures; // owned
    bool m_PreloadedTexturesUploaded = false;
    GUI::cGUIFontStorage m_FontStorage;
    cGUIManagedGraphicsResourceHandler m_ManagedResources;
    // Default textures of movie planes, queued as the planes initialise; Upload(UploadRepository&)
    // hands them on and empties the list.
    Qo::DynamicArray<cGUIQOTexture*> m_PendingTextureUploads;

    cGraphicsLib() {}
    cGraphicsLib(const cGraphicsLib&) = delete;
    cGraphicsLib& operator=(const cGraphicsLib&) = delete;
    ~cGraphicsLib();
    // Frees every node, instance, text object and preloaded texture: empty as constructed.
    void Reset();

    // Stores the GFx path and reads "Models", "MaterialLib", "Animations", "Fonts" and
    // "Textures" from the pre-initialisation configuration.
    void PreInit(const Qo::PureString& gfxPath, Qo::Config& cfg);

    void CreateModelNode(const Qo::ConfigValue& element);
    void CreateModelNode(const Qo::PureString& file, int copyFlags, bool copyMaterial, bool);
    // The first node of that exact file name, created (copy flags 1, no material copy) when
    // there is none.
    int FindModelNode(const Qo::PureString& file);
    void CreateAnimNode(const Qo::ConfigValue& element);
    void CreateAnimNode(const Qo::PureString& file);
    int FindAnimNode(const Qo::PureString& file);

    // Reads every model and animation file named since the last call into main memory and
    // fills the new nodes' pools with copies that are not uploaded yet. May run on the flow
    // manager's loader thread.
    void Initialize(bool);
    // Main thread: uploads every pending managed resource and the fonts, and resolves the
    // text materials.
    void Upload();
    void Upload(Qo::UploadRepository& repository);
    // The pending list under the library's lock; a texture that goes away leaves it first.
    void AddPendingTextureUpload(cGUIQOTexture* texture);
    void RemovePendingTextureUpload(cGUIQOTexture* texture);
    void RemoveFrom() {}
    // Texts are laid out again when next drawn; counted so that callers can be checked.
    void ManualRestoreTexts() { ++m_ManualRestoreCount; }
    int m_ManualRestoreCount = 0;
    // The first time, uploads the preloaded textures; every time, has the skin refresh the
    // materials of all models.
    void PostInitialize();

    sModelRef GetModel(int node);
    void ReleaseModel(const sModelRef& ref);
    Qo::Fp::Animation* GetAnimation(int node) const;
    cRenderableTextObject* GetTextObject(int textMaterial, bool flag);
    // A text object back in the pool (its Release calls this).
    void ReleaseTextObject(cRenderableTextObject* object);
    cGUIQOTexture* GetPreloadedTextureByName(const Qo::PureString& name) const;

    // The managed-resource list under the library's lock.
    void AddManagedResource(cGUIManagedGraphicsResource* resource);
    void RemoveManagedResource(cGUIManagedGraphicsResource* resource);

    int GetModelNodeCount() const;
    int GetAnimNodeCount() const;
    int GetFreeInstanceCount(int node) const;
    bool IsModelNodeLoaded(int node) const;

    PlatformLib::PLock& GetLock() const { return m_Lock; }

private:
    sModelRef CloneModel(int node, bool upload);
    int AppendModelNode(const Qo::PureString& file, int copyFlags, bool copyMaterial, int instances);
    int AppendAnimNode(const Qo::PureString& file);
    void ReadModels(const Qo::ConfigValue& list);
    void ReadMaterialLib(const Qo::ConfigValue& list);
    void ReadAnimations(const Qo::ConfigValue& list);
    void ReadFonts(const Qo::ConfigValue& list);
    void ReadTextures(const Qo::ConfigValue& list);

    mutable PlatformLib::PLock m_Lock;
};

QO_DECLARE_RELOCATABLE(cGraphicsLib::sModelNode)
QO_DECLARE_RELOCATABLE(cGraphicsLib::sAnimationNode)
