/*
 * Turns the GUI configuration into nodes for models and animations, loads their files, and lends
 * out model instances and text objects from pools. The calls run PreInit, which names what is
 * needed, then Initialize, which reads files and prepares copies, then Upload, which sends
 * registered resources to the host's context and resolves text materials, then PostInitialize.
 * GetModel and ReleaseModel then move instances between callers and each node's free stack. Nodes
 * are addressed by their position in the array and leave it only in Reset, so an index stays valid
 * until then, while a reference to a node may not outlive the lock.
 */
#include "GUI/GraphicsLib.h"

#include "GUI/GUI.h"
#include "GUI/GUIHooks.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/Animation.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"

#include <new>

Qo::Log& log_guigfx = *new Qo::Log(Qo::log, Qo::PureString("guigfx", 6), Qo::LogLevel_NOTICE);

namespace {

using Guard = PlatformLib::ScopedLock<PlatformLib::PLock>;

// Null while the GUI has no host. Callers then skip the immediate upload or removal, and a
// resource that is registered waits for Upload.
Qo::GraphicsContext* HostContext() {
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetGraphicsContext() : nullptr;
}

// The text of a plain value, the null text for a missing key or a struct or list.
Qo::PureString TextOf(const Qo::Config& element, const char* key) {
    const Qo::ConfigValue* value = element.findConfigValue(Qo::ConstString(key));
    return value && value->isString() ? value->getString() : Qo::PureString();
}

// A required text; logged when missing.
bool RequireText(const Qo::Config& element, const char* list, int index, const char* key,
                 Qo::PureString& out) {
    // The output is overwritten even when the call fails, so a caller must not count on its
    // earlier value.
    out = TextOf(element, key);
    if (!out.isNull() && !out.isEmpty())
        return true;
    GUILogGraphics("preinit: \"%n\" element %n lacks \"%n\"; skipped", list, index, key);
    return false;
}

// A number of an element: absent gives the fallback (or, when required, a logged failure);
// a value that is not a whole signed 32-bit number is a logged failure.
bool ReadS32(const Qo::Config& element, const char* list, int index, const char* key, bool required,
             int32_t& out) {
    const Qo::ConfigValue* value = element.findConfigValue(Qo::ConstString(key));
    if (!value) {
        // The output is left untouched here, so the fallback is whatever the caller put in it:
        // "Num" starts at 1 and stays 1 when absent.
        if (!required)
            return true;
        GUILogGraphics("preinit: \"%n\" element %n lacks \"%n\"; skipped", list, index, key);
        return false;
    }
    // A struct or list becomes the null text and so fails the same number test as a bad string.
    const Qo::PureString text = value->isString() ? value->getString() : Qo::PureString();
    if (text.isNull() || !text.isS32()) {
        GUILogGraphics("preinit: \"%n\" element %n: \"%n\" is not a number; skipped", list, index, key);
        return false;
    }
    out = text.asS32();
    return true;
}

// Model and animation file names are keys of 64 bytes: a longer name is refused rather than
// cut, since a cut name could match another file.
bool FitsNodeName(const Qo::PureString& file) {
    if (file.getLength() <= Qo::EmbeddedString<64>::getCapacity())
        return true;
    GUILogGraphics("file name over 64 bytes refused: %n", file);
    return false;
}

} // namespace

// ---- cGUIManagedModelResource --------------------------------------------------------------

cGUIManagedModelResource::~cGUIManagedModelResource() {
    // Destroy sets the pointer to null, so an instance destroyed by hand before its deletion is
    // not freed twice.
    if (m_Model)
        Destroy();
}

void cGUIManagedModelResource::AddRenderableTo(Qo::Fp::Scene* scene) {
    if (scene && m_Model)
        scene->add(*m_Model);
}

void cGUIManagedModelResource::RemoveRenderableFrom(Qo::Fp::Scene* scene) {
    if (scene && m_Model)
        scene->remove(*m_Model);
}

void cGUIManagedModelResource::Release() {
    // The instance does not know its node, and only the sModelRef carries the index that picks the
    // pool. This call therefore changes nothing but the log.
    GUILogGraphics("a model instance goes back with ReleaseModel, not Release");
}

void cGUIManagedModelResource::Destroy() {
    // The removal has to come before the delete, because OnRemoveFrom still works on the model.
    if (IsUploaded())
        if (Qo::GraphicsContext* context = HostContext())
            RemoveFrom(*context);
    delete m_Model;
    m_Model = nullptr;
}

void cGUIManagedModelResource::OnUpload(Qo::GraphicsContext& context) {
    if (!m_Model)
        return;
    const bool freeMemory = GUI::gGUI.m_FreeTextures;
    // The master is uploaded with false even when m_FreeTextures is set, because CloneModel goes
    // on copying from it after the upload. Copies are not cloned again and follow the setting.
    m_Model->upload(context, freeMemory && !m_Master);
    m_Model->uploadTextures(context, freeMemory);
}

void cGUIManagedModelResource::OnRemoveFrom(Qo::GraphicsContext& context) {
    if (!m_Model)
        return;
    m_Model->removeFrom(context);
    m_Model->removeTexturesFrom(context);
}

// ---- cGraphicsLib: construction and configuration ----------------------------------------

cGraphicsLib::~cGraphicsLib() {
    Reset();
}

void cGraphicsLib::Reset() {
    for (cGUIQOTexture* texture : m_PreloadedTextures)
        delete texture; // unregisters itself
    m_PreloadedTextures.destroy();
    m_PendingTextureUploads.destroy();
    Guard guard(m_Lock);
    // Text objects are unlinked from the managed list before they are deleted, or the list would
    // keep a pointer to freed memory. Objects lent out at this moment are deleted too, so callers
    // must drop theirs first.
    for (cRenderableTextObject* object : m_TextObjects) {
        if (object->GetHandler())
            m_ManagedResources.Remove(object);
        delete object;
    }
    m_TextObjects.destroy();
    for (sModelNode& node : m_ModelNodes) {
        // the instances own their models, the master's included
        for (cGUIManagedModelResource* instance : node.m_Instances) {
            if (instance->GetHandler())
                m_ManagedResources.Remove(instance);
            delete instance;
        }
        // The free stack holds a subset of the pointers just deleted, so it is emptied without
        // deleting anything. References from GetModel that are still held are dead from here on.
        node.m_Instances.destroy();
        node.m_FreeInstances.destroy();
    }
    m_ModelNodes.destroy();
    for (sAnimationNode& node : m_AnimationNodes)
        delete node.m_Animation;
    m_AnimationNodes.destroy();
    // what is still registered (instances held outside the pools) stays alive, unlinked
    while (cGUIManagedGraphicsResource* resource = m_ManagedResources.GetFirst())
        m_ManagedResources.Remove(resource);
    m_TextMaterials.destroy();
    // fonts are only ever added: an empty store is a new one
    m_FontStorage.~cGUIFontStorage();
    // The storage is a member, so it is destroyed and built again in place. Nothing may come
    // between the two steps, since the library's own destructor destroys the member once more.
    new (&m_FontStorage) GUI::cGUIFontStorage();
    m_GFxPath.setLength(0);
    // PostInitialize will upload the textures that the next PreInit creates.
    m_PreloadedTexturesUploaded = false;
}

// Models are read before the material library on purpose. A material's file that is also listed in
// "Models" then finds that node, with its copy flags and pool size; in the other order it would
// make a default node first, and name lookups, which return the first match, would use that one.
void cGraphicsLib::PreInit(const Qo::PureString& gfxPath, Qo::Config& cfg) {
    m_GFxPath.set(gfxPath);
    // With an empty configuration only the path is stored, and the font storage is not initialised
    // here.
    if (cfg.getCount() == 0)
        return;
    ReadModels(cfg[Qo::ConstString("Models")]);
    ReadMaterialLib(cfg[Qo::ConstString("MaterialLib")]);
    ReadAnimations(cfg[Qo::ConstString("Animations")]);
    ReadFonts(cfg[Qo::ConstString("Fonts")]);
    ReadTextures(cfg[Qo::ConstString("Textures")]);
    m_PreloadedTexturesUploaded = false;
}

void cGraphicsLib::ReadModels(const Qo::ConfigValue& list) {
    for (int i = 0; i < list.getCount(); ++i)
        CreateModelNode(list[i]);
}

void cGraphicsLib::CreateModelNode(const Qo::ConfigValue& value) {
    const Qo::Config* element = value.getStruct();
    if (!element)
        return; // other elements are skipped
    // Used for log messages only. It is the index the node would get, not the position in the
    // list: after one good and one skipped element, the third element reports 1.
    const int index = GetModelNodeCount();
    Qo::PureString file;
    int32_t copyFlags = 0, copyMaterial = 0, noReload = 0, num = 1;
    // The chain stops at the first failure, so a bad element logs one reason, and no node is made
    // before every value has passed.
    if (!RequireText(*element, "Models", index, "File", file) ||
        !ReadS32(*element, "Models", index, "CopyFlags", true, copyFlags) ||
        !ReadS32(*element, "Models", index, "CopyMaterial", true, copyMaterial) ||
        !ReadS32(*element, "Models", index, "NoReload", true, noReload) ||
        !ReadS32(*element, "Models", index, "Num", false, num) || !FitsNodeName(file))
        return;
    // The count is kept in a uint8_t, where 256 would wrap to 0. The master counts as one
    // instance, so 3 means two copies, while 0 and 1 both mean none.
    if (num < 0 || num > 255) {
        GUILogGraphics("preinit: \"Models\" %n: \"Num\" %n clamped to 0..255", file, num);
        num = num < 0 ? 0 : 255;
    }
    AppendModelNode(file, copyFlags, copyMaterial != 0, num);
}

void cGraphicsLib::CreateModelNode(const Qo::PureString& file, int copyFlags, bool copyMaterial, bool) {
    Guard guard(m_Lock);
    // A known file keeps the flags and pool size it was first given; the arguments of later calls
    // have no effect on it.
    for (const sModelNode& node : m_ModelNodes)
        if (node.m_FileName.getPureString() == file)
            return;
    if (FitsNodeName(file))
        AppendModelNode(file, copyFlags, copyMaterial, 1);
}

// Adds a node without looking for the same name; callers that want one node per file search first.
// Some of them already hold the lock, so this relies on a lock that the same thread can take
// again.
int cGraphicsLib::AppendModelNode(const Qo::PureString& file, int copyFlags, bool copyMaterial,
                                  int instances) {
    auto* master = new Qo::Fp::Model();
    auto* resource = new cGUIManagedModelResource(master, true);
    Guard guard(m_Lock);
    sModelNode& node = m_ModelNodes.add();
    node.m_FileName.set(file);
    node.m_Index = m_ModelNodes.getCount() - 1;
    node.m_Model = master;
    node.m_CopyFlags = copyFlags;
    node.m_CopyMaterial = copyMaterial;
    node.m_Loaded = false;
    node.m_InstancesToPrepare = uint8_t(instances);
    // The master is itself a lendable instance and goes in first, so it lies at the bottom of the
    // stack under the prepared copies.
    node.m_FreeInstances.add(resource);
    node.m_Instances.add(resource);
    m_ManagedResources.Add(resource);
    return node.m_Index;
}

// The lock is held across the search and the append. If it were let go in between, two threads
// could each miss the file and add a node for it. The result is -1 when the name is too long to be
// a key.
int cGraphicsLib::FindModelNode(const Qo::PureString& file) {
    Guard guard(m_Lock);
    for (const sModelNode& node : m_ModelNodes)
        if (node.m_FileName.getPureString() == file)
            return node.m_Index;
    if (!FitsNodeName(file))
        return -1;
    return AppendModelNode(file, 1, false, 1);
}

void cGraphicsLib::ReadMaterialLib(const Qo::ConfigValue& list) {
    for (int i = 0; i < list.getCount(); ++i) {
        // a skipped element keeps its index, so later text materials keep theirs
        sTextMaterial entry;
        const Qo::Config* element = list[i].getStruct();
        Qo::PureString file, name;
        if (!element) {
            GUILogGraphics("preinit: \"MaterialLib\" element %n is not a struct; kept unresolved", i);
        } else if (RequireText(*element, "MaterialLib", i, "File", file) &&
                   RequireText(*element, "MaterialLib", i, "TextMaterial", name)) {
            if (name.getLength() > Qo::EmbeddedString<64>::getCapacity()) {
                GUILogGraphics("preinit: text material name over 64 bytes refused: %n", name);
            } else {
                CreateModelNode(file, 1, false, false);
                // CreateModelNode returns no index, so the node is looked up by name. A file name
                // that is too long gives -1 here, and Upload then passes over the entry.
                entry.m_ModelNodeIndex = FindModelNode(file);
                entry.m_MaterialName.set(name);
                // only a plain value that is a whole number counts
                const Qo::PureString priority = TextOf(*element, "RenderP");
                // A missing or malformed priority is not logged and becomes -1, which leaves the
                // material's own priority in place. An explicit -1 means the same.
                entry.m_RenderPriority = !priority.isNull() && priority.isS32() ? priority.asS32() : -1;
            }
        }
        m_TextMaterials.add(entry);
    }
}

void cGraphicsLib::ReadAnimations(const Qo::ConfigValue& list) {
    for (int i = 0; i < list.getCount(); ++i)
        CreateAnimNode(list[i]);
}

void cGraphicsLib::CreateAnimNode(const Qo::ConfigValue& value) {
    const Qo::Config* element = value.getStruct();
    if (!element)
        return;
    Qo::PureString file;
    if (RequireText(*element, "Animations", GetAnimNodeCount(), "File", file))
        CreateAnimNode(file);
}

// There is no search for an existing node here, so a file listed twice gets two nodes and
// FindAnimNode returns the first.
void cGraphicsLib::CreateAnimNode(const Qo::PureString& file) {
    if (FitsNodeName(file))
        AppendAnimNode(file);
}

int cGraphicsLib::AppendAnimNode(const Qo::PureString& file) {
    auto* animation = new Qo::Fp::Animation();
    Guard guard(m_Lock);
    sAnimationNode& node = m_AnimationNodes.add();
    node.m_FileName.set(file);
    node.m_Index = m_AnimationNodes.getCount() - 1;
    node.m_Animation = animation;
    node.m_Loaded = false;
    return node.m_Index;
}

int cGraphicsLib::FindAnimNode(const Qo::PureString& file) {
    // As for models, one lock covers both search and append, so concurrent callers naming the same
    // file share one node.
    Guard guard(m_Lock);
    for (const sAnimationNode& node : m_AnimationNodes)
        if (node.m_FileName.getPureString() == file)
            return node.m_Index;
    if (!FitsNodeName(file))
        return -1;
    return AppendAnimNode(file);
}

void cGraphicsLib::ReadFonts(const Qo::ConfigValue& list) {
    m_FontStorage.Initialize();
    m_FontStorage.CreateFontsFrom(list);
}

void cGraphicsLib::ReadTextures(const Qo::ConfigValue& list) {
    for (int i = 0; i < list.getCount(); ++i) {
        const Qo::ConfigValue& value = list[i];
        // A skipped element leaves no gap to account for, since preloaded textures are looked up
        // by name and not by position.
        if (!value.isString()) {
            GUILogGraphics("preinit: \"Textures\" element %n is not a file name; skipped", i);
            continue;
        }
        auto* texture = new cGUIQOTexture();
        texture->Create(value.getString(), true);
        m_PreloadedTextures.add(texture);
    }
}

// ---- loading ------------------------------------------------------------------------------

void cGraphicsLib::Initialize(bool) {
    // What to load is taken under the lock; the files are read and the copies made outside
    // it, and only the nodes queued here are marked loaded (others may be named meanwhile).
    Qo::DynamicArray<int> models, animations;
    {
        Guard guard(m_Lock);
        // The repository is filled afresh, so a file queued by an earlier call is not read again.
        m_LoadRepository.removeAll();
        Qo::String name;
        for (sModelNode& node : m_ModelNodes) {
            if (node.m_Loaded)
                continue;
            // Path and file name are joined as they are. No separator is inserted, so a non-empty
            // path must end with its own.
            name = m_GFxPath.getPureString();
            name += node.m_FileName.getPureString();
            m_LoadRepository.add(name, *node.m_Model);
            // Indices are kept, not references, because another thread may append nodes during
            // loading and move the array.
            models.add(node.m_Index);
        }
        for (sAnimationNode& node : m_AnimationNodes) {
            if (node.m_Loaded)
                continue;
            name = m_GFxPath.getPureString();
            name += node.m_FileName.getPureString();
            m_LoadRepository.add(name, *node.m_Animation);
            animations.add(node.m_Index);
        }
    }
    // A failure is only logged. The nodes queued above are still filled and marked loaded below,
    // so a later call does not try those files again.
    if (!m_LoadRepository.load_(nullptr, false))
        GUILogGraphics("some GUI models or animations did not load");
    for (int index : models) {
        for (;;) {
            {
                Guard guard(m_Lock);
                sModelNode& node = m_ModelNodes[index];
                // The count is read again in each round because the main thread may take instances
                // meanwhile. With 3 to prepare and the master already there, two rounds add copies
                // and the third marks the node loaded; an instance taken in between costs one more
                // round.
                if (node.m_FreeInstances.getCount() >= node.m_InstancesToPrepare) {
                    node.m_Loaded = true;
                    break;
                }
            }
            // Nothing is uploaded here, as this may be the loader thread. CloneModel registers the
            // copy, and the main thread's next Upload picks it up.
            sModelRef copy = CloneModel(index, false);
            Guard guard(m_Lock);
            m_ModelNodes[index].m_FreeInstances.add(copy.m_Instance);
        }
    }
    Guard guard(m_Lock);
    // Animations have no pool to fill, so loading alone completes them.
    for (int index : animations)
        m_AnimationNodes[index].m_Loaded = true;
    m_LoadRepository.removeAll();
}

// Makes one copy of a node's master and registers it for upload and for final deletion, but does
// not put it on the free stack. Initialize adds it there, while GetModel hands it straight to its
// caller.
cGraphicsLib::sModelRef cGraphicsLib::CloneModel(int index, bool upload) {
    Qo::Fp::Model* master;
    int copyFlags;
    bool copyMaterial;
    {
        // The node's settings are taken out under the lock because the array may move once it is
        // released. The master stays valid without the lock, since only Reset frees it; Reset must
        // therefore not overlap a clone.
        Guard guard(m_Lock);
        const sModelNode& node = m_ModelNodes[index];
        master = node.m_Model;
        copyFlags = node.m_CopyFlags;
        copyMaterial = node.m_CopyMaterial;
    }
    auto* copy = new Qo::Fp::Model();
    master->copyTo(*copy, unsigned(copyFlags), copyMaterial);
    // A copy with its own materials needs the material managers brought up to date before it is
    // uploaded. Without an upload this can wait, because Upload does it first.
    if (copyMaterial && upload)
        Qo::materialRepository.updateMaterialManagers();
    auto* resource = new cGUIManagedModelResource(copy, false);
    if (upload)
        if (Qo::GraphicsContext* context = HostContext())
            resource->Upload(*context);
    Guard guard(m_Lock);
    // Registered even if already uploaded, so that Reset can unlink it. Without a host context it
    // stays pending until the next Upload.
    m_ManagedResources.Add(resource);
    m_ModelNodes[index].m_Instances.add(resource);
    return sModelRef{index, resource};
}

// ---- uploads ------------------------------------------------------------------------------

void cGraphicsLib::Upload() {
    // The repositories are updated before any resource uploads, so models find the managers
    // current.
    Qo::bitmapRepository.updateBitmapManagers();
    Qo::materialRepository.updateMaterialManagers();
    Qo::GraphicsContext* context = HostContext();
    Guard guard(m_Lock);
    if (context)
        m_ManagedResources.Upload(*context);
    m_FontStorage.Upload();
    for (sTextMaterial& entry : m_TextMaterials) {
        // Entries already resolved keep their pointer, and a negative index marks an element that
        // was refused during reading.
        if (entry.m_Material || entry.m_ModelNodeIndex < 0)
            continue;
        const sModelNode& node = m_ModelNodes[entry.m_ModelNodeIndex];
        // The loader may still be at work on this node, so the entry is left for a later Upload.
        if (!node.m_Loaded)
            continue;
        // The material is found in the master, which lives until Reset, so the stored pointer does
        // not depend on any lent copy.
        entry.m_Material = node.m_Model->findMaterialByName(entry.m_MaterialName.getPureString());
        if (!entry.m_Material) {
            if (!entry.m_Logged)
                GUILogGraphics("text material %n not found in %n", entry.m_MaterialName.getPureString(),
                               node.m_FileName.getPureString());
            // The name is looked up again on every later Upload, but the message is not repeated.
            entry.m_Logged = true;
            continue;
        }
        if (entry.m_RenderPriority != -1)
            entry.m_Material->priority = uint32_t(entry.m_RenderPriority);
    }
}

void cGraphicsLib::Upload(Qo::UploadRepository& repository) {
    // Held for the whole loop, so no texture can be added to or taken off the list under this lock
    // while it is walked.
    Guard guard(m_Lock);
    for (cGUIQOTexture* texture : m_PendingTextureUploads)
        texture->Upload(repository);
    m_PendingTextureUploads.removeAll();
}

void cGraphicsLib::PostInitialize() {
    // The flag makes repeated calls cheap: textures go up once per PreInit, while the skin hook
    // runs every time.
    if (!m_PreloadedTexturesUploaded) {
        for (cGUIQOTexture* texture : m_PreloadedTextures)
            texture->Upload();
        m_PreloadedTexturesUploaded = true;
    }
    GUI::gGUIHooks.skinUpdateMaterials(nullptr);
}

// ---- pools ----------------------------------------------------------------------------------

cGraphicsLib::sModelRef cGraphicsLib::GetModel(int index) {
    {
        Guard guard(m_Lock);
        // A failed FindModelNode gives -1, which ends here as an empty reference with a null
        // instance.
        if (index < 0 || index >= m_ModelNodes.getCount())
            return sModelRef();
        sModelNode& node = m_ModelNodes[index];
        if (!node.m_FreeInstances.isEmpty()) {
            // The newest entry goes first, so prepared copies are lent before the master below
            // them.
            cGUIManagedModelResource* instance = node.m_FreeInstances.getLast();
            node.m_FreeInstances.remove();
            return sModelRef{index, instance};
        }
    }
    // The pool is empty, so a copy is made outside the lock, which lets other threads go on during
    // the copying. It is uploaded at once because the caller is about to show it, and the pool
    // grows by it when it comes back.
    sModelRef copy = CloneModel(index, true);
    GUI::gGUIHooks.skinUpdateMaterials(copy.m_Instance->m_Model);
    return copy;
}

// Each reference must come back exactly once, as a second return would put the same instance on
// the stack twice and lend it to two callers. The instance is not taken out of its scene here, so
// do that first.
void cGraphicsLib::ReleaseModel(const sModelRef& ref) {
    Guard guard(m_Lock);
    if (!ref.m_Instance || ref.m_NodeIndex < 0 || ref.m_NodeIndex >= m_ModelNodes.getCount())
        return;
    m_ModelNodes[ref.m_NodeIndex].m_FreeInstances.add(ref.m_Instance);
}

// The animation remains the library's and is shared by all who ask for it. The pointer is valid
// even before the file has been read.
Qo::Fp::Animation* cGraphicsLib::GetAnimation(int index) const {
    Guard guard(m_Lock);
    if (index < 0 || index >= m_AnimationNodes.getCount())
        return nullptr;
    return m_AnimationNodes[index].m_Animation;
}

cRenderableTextObject* cGraphicsLib::GetTextObject(int textMaterial, bool flag) {
    Guard guard(m_Lock);
    // Reuse needs the same material and flag, so the pool ends up with as many objects of each
    // kind as were ever in use together.
    for (cRenderableTextObject* object : m_TextObjects)
        if (!object->m_InUse && object->IsInstanceOf(textMaterial, flag)) {
            object->m_InUse = true;
            return object;
        }
    auto* object = new cRenderableTextObject(textMaterial, flag);
    // A new object is only registered here and is uploaded by the next Upload.
    m_ManagedResources.Add(object);
    m_TextObjects.add(object);
    object->m_InUse = true;
    return object;
}

void cGraphicsLib::ReleaseTextObject(cRenderableTextObject* object) {
    Guard guard(m_Lock);
    // The object stays registered and in the pool, so the next matching request gets it without
    // creating another.
    object->m_InUse = false;
}

cGUIQOTexture* cGraphicsLib::GetPreloadedTextureByName(const Qo::PureString& name) const {
    // The match is against the name held by the texture itself, not the text from the
    // configuration, and entries without a texture are passed over. No lock is taken: here the
    // list changes only in ReadTextures and Reset.
    for (cGUIQOTexture* texture : m_PreloadedTextures)
        if (texture->GetTexture() && Qo::PureString(texture->GetTexture()->name) == name)
            return texture;
    return nullptr;
}

void cGraphicsLib::AddManagedResource(cGUIManagedGraphicsResource* resource) {
    Guard guard(m_Lock);
    m_ManagedResources.Add(resource);
}

void cGraphicsLib::RemoveManagedResource(cGUIManagedGraphicsResource* resource) {
    Guard guard(m_Lock);
    // Reset may have unlinked the resource already, or it may belong to another handler; removing
    // it from this list would then be wrong.
    if (resource->GetHandler() == &m_ManagedResources)
        m_ManagedResources.Remove(resource);
}

int cGraphicsLib::GetModelNodeCount() const {
    Guard guard(m_Lock);
    return m_ModelNodes.getCount();
}

int cGraphicsLib::GetAnimNodeCount() const {
    Guard guard(m_Lock);
    return m_AnimationNodes.getCount();
}

int cGraphicsLib::GetFreeInstanceCount(int index) const {
    Guard guard(m_Lock);
    return index >= 0 && index < m_ModelNodes.getCount() ? m_ModelNodes[index].m_FreeInstances.getCount() : 0;
}

// False for an index out of range as well as for a node still waiting to be loaded.
bool cGraphicsLib::IsModelNodeLoaded(int index) const {
    Guard guard(m_Lock);
    return index >= 0 && index < m_ModelNodes.getCount() && m_ModelNodes[index].m_Loaded;
}
