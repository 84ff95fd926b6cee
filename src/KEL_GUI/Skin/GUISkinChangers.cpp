/*
 * Gives the GUI the look of a chosen table: textures that cross-fade inside the materials, two
 * colours that blend, a model kept by a configurable holder class, and a second texture changer
 * that swaps whole sets at once. A skin arrives in three steps that have to run in order:
 * OnStartLoad picks the folder or holder, OnLoad reads the files, OnLoadFinished uploads them.
 * Apart from that, UpdateMaterials collects the materials to change, either from one model or from
 * the whole repository. The collected nodes hold bare material pointers, so the lists must be
 * rebuilt before those materials go away. Process then moves the fades and blends on with every
 * call.
 */
#include "KEL_GUI/Skin/GUISkinChangers.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/KELGUILog.h"

#include "Qo/BitmapLoader.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/Light.h"
#include "Qo/MaterialManager.h"
#include "Qo/Math.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Texture.h"
#include "Qo/Thread.h"

#include <cstring>

QO_RTI_DEFINE(cGUISkinTextureChanger, "cGUISkinTextureChanger");
QO_RTI_DEFINE(cGUISkinColorChanger, "cGUISkinColorChanger");
QO_RTI_DEFINE(cGUISkinModelChanger, "cGUISkinModelChanger");
tAbstractClassRTI cGUISkinModelHolder::s_ClassRTI(Qo::PureString("cGUISkinModelHolder"));

namespace {

// One weight step of the cross-fade per Process.
constexpr float kFadeStep = 0.03f;

// Without a GUI frame behind the seam no flow change can be running, so the answer is false.
bool flowChanging() {
    return Seams::current.guiFrame && Seams::current.guiFrame->flowChangeRunning();
}

// Parameters store raw 32-bit words. Copying the bytes reads one as a float without breaking the
// aliasing rules that a pointer cast would violate.
float readFloat(const Qo::EffectMaterial::Parameter& parameter, int word) {
    float value;
    std::memcpy(&value, &parameter.words[word], sizeof value);
    return value;
}

// Writes the float; true when it changed.
bool writeFloat(Qo::EffectMaterial::Parameter& parameter, int word, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Compares bits and not float values, so 0.0 and -0.0 count as different while an identical
    // NaN counts as unchanged.
    if (parameter.words[word] == bits)
        return false;
    parameter.words[word] = bits;
    return true;
}

// The name cut after the last '/', then after the last '\', then after the last '|'.
Qo::PureString baseName(const Qo::PureString& name) {
    Qo::PureString rest = name;
    // Each separator is searched in what the one before it left: "a/b\c|d.qot" becomes
    // "b\c|d.qot", then "c|d.qot", then "d.qot". A name that ends in a separator leaves an empty
    // string.
    for (char separator : {'/', '\\', '|'}) {
        for (int i = rest.getLength() - 1; i >= 0; --i)
            if (rest[i] == separator) {
                rest = rest.subString(i + 1, rest.getLength() - i - 1);
                break;
            }
    }
    return rest;
}

// The binary search of a base name among the sorted names; -1 when absent.
int findName(const Qo::DynamicArray<Qo::String>& names, const Qo::PureString& name) {
    // The names must be sorted by the same compare that is used here, otherwise existing names are
    // missed. With an empty list high starts at -1, the loop is skipped and the result is -1.
    int low = 0, high = names.getCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = Qo::PureString(names[middle]).compare(name);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// The base name of a texture's repository slot; false when it has none.
bool textureBaseName(const Qo::Texture* texture, Qo::EmbeddedString<256>& out) {
    if (texture == nullptr || texture->repositoryIndex < 0)
        return false;
    // Held until the name is copied into out, because the slot and the characters it points to
    // belong to the repository and may change once the lock is gone.
    Qo::MutexLock lock(Qo::bitmapRepository.mutex);
    if (texture->repositoryIndex >= Qo::bitmapRepository.slots.getCount())
        return false;
    const Qo::BitmapRepository::TextureNode& slot = Qo::bitmapRepository.slots[texture->repositoryIndex];
    if (slot.name == nullptr)
        return false;
    const Qo::PureString base = baseName(Qo::PureString(slot.name, slot.nameLength));
    // A name that does not fit is refused instead of cut, since a shortened name could match the
    // wrong skin file.
    if (base.getLength() > out.getCapacity())
        return false;
    out.set(base);
    return true;
}

// A counted handle on a texture the GUI already has; uploads it.
cGUIQOTexture* referenceTo(Qo::Texture* texture) {
    // The caller owns the new handle and gives it back through release(). A null texture still
    // yields a handle, with index -1 and no texture in it, so callers get a valid pointer in
    // either case.
    cGUIQOTexture* reference = new cGUIQOTexture;
    reference->m_Texture = texture;
    reference->m_RepositoryIndex = texture ? texture->repositoryIndex : -1;
    reference->Upload();
    return reference;
}

// Takes the pointer by reference and clears it, so a second release of the same slot deletes null,
// which does nothing.
void release(cGUIQOTexture*& reference) {
    delete reference;
    reference = nullptr;
}

// Orders by the compare that findName searches with; the two have to stay in step.
struct ByText {
    static int compare(const Qo::String& a, const Qo::String& b) { return Qo::PureString(a).compare(b); }
    static void swap(Qo::String& a, Qo::String& b) { Qo::swap(a, b); }
};

// Every effect material of the repository, in slot order; copied under its mutex so that no
// other lock is taken while it is held.
void repositoryMaterials(Qo::DynamicArray<Qo::EffectMaterial*>& out) {
    Qo::MutexLock lock(Qo::materialRepository.mutex);
    for (int i = 0; i < Qo::materialRepository.entries.getCount(); ++i)
        if (auto* effect =
                dynamic_cast<Qo::EffectMaterial*>(Qo::materialRepository.entries[i].material.get()))
            out.add(effect);
}

// The model's effect materials, in surface order, each once.
void modelMaterials(Qo::Fp::Model& model, Qo::DynamicArray<Qo::EffectMaterial*>& out) {
    for (int i = 0; i < model.renderableSurfaces.getCount(); ++i) {
        Qo::Fp::RenderableSurface* surface = model.renderableSurfaces[i];
        auto* effect = surface ? dynamic_cast<Qo::EffectMaterial*>(surface->material()) : nullptr;
        if (effect == nullptr)
            continue;
        bool seen = false;
        for (int k = 0; k < out.getCount() && !seen; ++k)
            seen = out[k] == effect;
        if (!seen)
            out.add(effect);
    }
}

// A skin file name from a listing: no path parts, no parent steps, no NUL.
bool plainEntry(const Qo::PureString& entry) {
    for (int i = 0; i < entry.getLength(); ++i) {
        const char c = entry[i];
        if (c == '/' || c == '\\' || c == '|' || c == '\0')
            return false;
        // Two dots in a row are refused anywhere, not just as a path step: "lamp..qot" fails while
        // "lamp.v2.qot" passes. An empty name passes as well.
        if (c == '.' && i + 1 < entry.getLength() && entry[i + 1] == '.')
            return false;
    }
    return true;
}

// A skin texture read at once through the load's file system (the skin folder may lie inside
// a table's package), in a repository slot of its own; null, logged, when it does not load.
cGUIQOTexture* loadSkinTexture(Qo::FileSystem& fs, const Qo::PureString& path) {
    Qo::InputStream* stream = fs.eopen(path);
    Qo::Texture* texture = stream ? Qo::BitmapLoader::sloadTexture(*stream, nullptr, nullptr) : nullptr;
    // Closed before the result is checked, so the stream is given back on success and on failure.
    // A file that cannot be opened ends in the same warning as one that cannot be decoded.
    if (stream)
        fs.close(*stream);
    if (texture == nullptr) {
        KELGUILogWarning("skin: cannot load the texture %n", path);
        return nullptr;
    }
    Qo::SharedPointer<Qo::Texture> hold(texture); // freed here if the handle does not take it
    texture->name = Qo::String(path);
    cGUIQOTexture* handle = new cGUIQOTexture;
    handle->m_RepositoryIndex = Qo::bitmapRepository.add(*texture, true);
    handle->m_Texture = texture;
    return handle;
}

} // namespace

// ---- cGUISkinTextureChanger -------------------------------------------------------------------

cGUISkinTextureChanger::~cGUISkinTextureChanger() {
    // The nodes hold handles of their own, made by referenceTo, even for textures that are also in
    // m_Loaded. Each handle therefore has one owner, and deleting all three groups frees none of
    // them twice.
    DropNodes();
    DestroyTextures(m_Loaded);
    DestroyTextures(m_Pending);
}

int cGUISkinTextureChanger::TextureParameter(int slot) const {
    // The three texture parameters are configured one by one and may lie anywhere, whereas the
    // three weights follow each other from m_FirstTextureW on.
    return slot == 0 ? m_FirstTexture : slot == 1 ? m_SecondTexture : m_ThirdTexture;
}

Qo::Texture* cGUISkinTextureChanger::GetLoadedTexture(int i) const {
    return i >= 0 && i < m_Loaded.getCount() ? m_Loaded[i]->GetTexture() : nullptr;
}

float cGUISkinTextureChanger::GetWeight(const sMaterialNode& node, int slot) const {
    return readFloat(node.m_Material->parameters[m_FirstTextureW + slot], 0);
}

void cGUISkinTextureChanger::SetWeight(Qo::EffectMaterial* material, int slot, float weight) {
    // The hash is marked stale only when the bits changed, so writing a settled weight again does
    // not invalidate it.
    if (writeFloat(material->parameters[m_FirstTextureW + slot], 0, weight))
        material->setHashStale();
}

void cGUISkinTextureChanger::DestroyTextures(Qo::DynamicArray<cGUIQOTexture*>& textures) {
    for (int i = 0; i < textures.getCount(); ++i)
        delete textures[i];
    textures.removeAll();
}

// Releases the texture handles only. The materials are not owned and keep whatever textures and
// weights they were last given.
void cGUISkinTextureChanger::DropNodes() {
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        for (cGUIQOTexture*& reference : m_Nodes[i].m_Textures)
            release(reference);
    m_Nodes.removeAll();
}

bool cGUISkinTextureChanger::AddMaterial(Qo::EffectMaterial* material) {
    if (material == nullptr)
        return false;
    const int count = material->parameters.getCount();
    // The indices come from the configuration: a material they do not fit is not skinnable.
    const int indices[] = {m_FirstTexture, m_SecondTexture, m_ThirdTexture, m_FirstTextureW,
                           m_FirstTextureW + 2};
    // The middle weight needs no test of its own: when the first and the third are in range, so is
    // the one between them.
    for (int index : indices)
        if (index < 0 || index >= count)
            return false;
    // An index in range may still hit an unrelated parameter, so the name of the third weight
    // confirms that the material has the expected layout.
    if (count < 8 || material->parameters[m_FirstTextureW + 2].name != Qo::PureString("tw3"))
        return false;
    Qo::Texture* texture = material->parameters[m_FirstTexture].texture.get();
    if (texture == nullptr)
        return false;
    // A second node for the same material would move its weights twice per step, and adding it
    // again would also reset a fade that is under way.
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        if (m_Nodes[i].m_Material == material)
            return false;
    // The unused slots get the material's own texture and weight 0, so the look stays the same
    // until a skin puts something else into them.
    material->setParameterValue(m_SecondTexture, texture);
    material->setParameterValue(m_ThirdTexture, texture);
    SetWeight(material, 0, 1);
    SetWeight(material, 1, 0);
    SetWeight(material, 2, 0);
    // The handle in slot 0 remembers the original texture for the node's whole life; the skin
    // lookup by name and the return to the unskinned look both depend on it.
    sMaterialNode node{material, {referenceTo(texture), nullptr, nullptr}, 0, 0};
    m_Nodes.add(node);
    return true;
}

void cGUISkinTextureChanger::UpdateMaterials(Qo::Fp::Model* model, bool clear) {
    if (!gGUISkinHandler.IsGuiSkinChangePrepared())
        return;
    Qo::DynamicArray<Qo::EffectMaterial*> materials;
    if (model) {
        // Nodes added for the model start at this index. With ten nodes known and two new ones
        // only nodes 10 and 11 are set up, and the fades of the others go on undisturbed.
        const int first = m_Nodes.getCount();
        modelMaterials(*model, materials);
        for (int i = 0; i < materials.getCount(); ++i)
            AddMaterial(materials[i]);
        if (m_Nodes.getCount() > first)
            UpdateMaterialNodes(first);
        return;
    }
    // This writes through the old nodes' material pointers, so clear may only be passed while
    // those materials still exist. Without it the pointers are forgotten and not followed.
    if (clear)
        for (int i = 0; i < m_Nodes.getCount(); ++i) {
            m_Nodes[i].m_Material->setParameterValue(m_SecondTexture, nullptr);
            m_Nodes[i].m_Material->setParameterValue(m_ThirdTexture, nullptr);
        }
    // Must come before the materials are added again, because AddMaterial refuses those that still
    // have a node.
    DropNodes();
    repositoryMaterials(materials);
    for (int i = 0; i < materials.getCount(); ++i)
        AddMaterial(materials[i]);
    UpdateMaterialNodes(0);
}

void cGUISkinTextureChanger::UpdateMaterialNodes(int first) {
    // With no skin textures loaded every node fades back to its own texture in slot 0. Clearing
    // the done mask is what makes Process pick the node up again.
    if (m_Loaded.getCount() == 0) {
        for (int i = first; i < m_Nodes.getCount(); ++i) {
            m_Nodes[i].m_ActiveSlot = 0;
            m_Nodes[i].m_DoneMask = 0;
        }
        m_Fading = 1;
        return;
    }
    for (int i = first; i < m_Nodes.getCount(); ++i) {
        sMaterialNode& node = m_Nodes[i];
        Qo::EffectMaterial* material = node.m_Material;
        // Slot 0 is the default, so a material for which the new skin has no file returns to its
        // own texture.
        node.m_ActiveSlot = 0;
        Qo::Texture* own = material->parameters[m_FirstTexture].texture.get();
        if (own == nullptr)
            continue;
        node.m_DoneMask = 0;
        Qo::EmbeddedString<256> name;
        // The lookup uses the original texture from the node's first handle, whatever is on show
        // now. A texture named "gui/menu/button.qot" is thus replaced by the skin file
        // "button.qot".
        const int found = node.m_Textures[0] && textureBaseName(node.m_Textures[0]->GetTexture(), name)
                              ? findName(m_Names, name)
                              : -1;
        if (found < 0)
            continue;
        Qo::Texture* skin = m_Loaded[found]->GetTexture();
        // When a slot already has the wanted texture, that slot becomes active with its present
        // weight. Going back to a skin that is still fading out then continues smoothly instead of
        // starting from 0.
        if (skin == own) {
            node.m_ActiveSlot = 0;
        } else if (skin == material->parameters[m_SecondTexture].texture.get()) {
            node.m_ActiveSlot = 1;
        } else if (skin == material->parameters[m_ThirdTexture].texture.get()) {
            node.m_ActiveSlot = 2;
        } else {
            // The less visible slot takes the new texture; a tie gives slot 1.
            const int slot = GetWeight(node, 2) >= GetWeight(node, 1) ? 1 : 2;
            // With weight 0.2 in slot 1 and 0.8 in slot 2 the new texture goes into slot 1, and
            // slot 2 fades out from 0.8. The weight is set to 0 right after, or the new picture
            // would show at once with the old slot's strength.
            material->setParameterValue(TextureParameter(slot), skin);
            SetWeight(material, slot, 0);
            // The old handle has to go before the pointer is overwritten, or it would leak.
            release(node.m_Textures[slot]);
            node.m_Textures[slot] = referenceTo(skin);
            node.m_ActiveSlot = uint8_t(slot);
        }
    }
    m_Fading = 1;
}

// The time argument is ignored: a fade takes a fixed number of calls. From 0 the weight is about
// 0.99 after 33 steps, and the 34th passes 1 and is clamped, so its length in seconds follows the
// frame rate.
void cGUISkinTextureChanger::Process(float) {
    if (!m_Fading)
        return;
    // Cleared first and set again by any node that is not finished, so the flag ends as 0 only
    // when the whole list is through.
    m_Fading = 0;
    const bool prepared = gGUISkinHandler.IsGuiSkinChangePrepared();
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        sMaterialNode& node = m_Nodes[i];
        if (node.m_DoneMask == DoneAll)
            continue;
        Qo::EffectMaterial* material = node.m_Material;
        const int active = node.m_ActiveSlot;
        // The mask has one bit per slot, set when that slot has reached its end weight. The active
        // slot rises to 1 while the others fall to 0, and a slot that is done is not touched
        // again.
        if (!(node.m_DoneMask & (1 << active))) {
            float weight = GetWeight(node, active) + kFadeStep;
            if (weight > 1) {
                weight = 1;
                node.m_DoneMask |= uint8_t(1 << active);
            }
            SetWeight(material, active, weight);
        }
        for (int slot = 0; slot < 3; ++slot) {
            if (slot == active || (node.m_DoneMask & (1 << slot)))
                continue;
            float weight = GetWeight(node, slot) - kFadeStep;
            if (weight < 0) {
                weight = 0;
                node.m_DoneMask |= uint8_t(1 << slot);
            }
            SetWeight(material, slot, weight);
        }
        if (node.m_DoneMask != DoneAll) {
            m_Fading = 1;
            continue;
        }
        // Once a node is finished, its inactive slots get the original texture back, so the
        // material no longer holds on to the previous skin. Slot 0 is left out because the
        // original stays there anyway.
        Qo::Texture* own = node.m_Textures[0] ? node.m_Textures[0]->GetTexture() : nullptr;
        for (int slot = 1; slot < 3; ++slot) {
            if (slot == active)
                continue;
            material->setParameterValue(TextureParameter(slot), own);
            SetWeight(material, slot, 0);
            // While no skin change is prepared the handles stay; ReleaseInactiveSlots lets them go
            // when a later load starts or finishes.
            if (prepared)
                release(node.m_Textures[slot]);
        }
    }
    // The cleanup waits for the last node, since until then materials may still show old textures.
    // The early return above makes it run at most once per fade.
    if (!m_Fading && !flowChanging())
        Qo::bitmapRepository.cleanup();
}

// Nodes in the middle of a fade keep their handles because the old texture is still visible. The
// loop starts at 1 because the handle in slot 0 is needed for the name lookup.
void cGUISkinTextureChanger::ReleaseInactiveSlots() {
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        sMaterialNode& node = m_Nodes[i];
        if (node.m_DoneMask != DoneAll)
            continue;
        for (int slot = 1; slot < 3; ++slot)
            if (slot != node.m_ActiveSlot)
                release(node.m_Textures[slot]);
    }
}

void cGUISkinTextureChanger::OnStartLoad(int skinId, Qo::LoadRepository&, Qo::FileSystem*) {
    // Emptied first, so an unknown table or a folder name that is too long leaves no folder.
    // OnLoad then reads nothing, and OnLoadFinished fades the GUI back to its own textures.
    m_SkinFolder.setLength(0);
    const int index = findTableInfoByContextId(skinId);
    if (index >= 0) {
        const Qo::PureString folder = tableInfo[index].skinPath;
        if (folder.getLength() > MaxFolderLength)
            KELGUILogWarning("skin: the skin folder of table %n is too long; no skin textures", skinId);
        else
            m_SkinFolder.set(folder);
    }
    ReleaseInactiveSlots();
}

void cGUISkinTextureChanger::OnLoad(Qo::LoadRepository&, Qo::FileSystem* fs) {
    if (m_SkinFolder.getLength() == 0 || fs == nullptr)
        return;
    Qo::DynamicArray<Qo::String> entries;
    // If the listing fails, entries it may already have added are dropped, so no half list is
    // loaded.
    if (fs->getFileList(m_SkinFolder, entries, 1) != 0)
        entries.removeAll();
    // The names are stored in this order and findName searches them by halving, so the sort is
    // needed for the lookup and not just for a steady load order.
    Qo::quickSort(entries.getItems(), entries.getCount(), ByText());
    for (int i = 0; i < entries.getCount(); ++i) {
        Qo::PureString entry = entries[i];
        if (!entry.endsWith(Qo::PureString(".qot")))
            continue;
        // At most one leading backslash and then one leading slash are removed: "\/a.qot" becomes
        // "a.qot", while "//a.qot" keeps a slash and is refused below.
        if (entry.getLength() > 0 && entry[0] == '\\')
            entry = entry.subString(1, entry.getLength() - 1);
        if (entry.getLength() > 0 && entry[0] == '/')
            entry = entry.subString(1, entry.getLength() - 1);
        if (!plainEntry(entry)) {
            KELGUILogWarning("skin: the entry \"%n\" of %n is no plain file name; skipped", entry,
                             m_SkinFolder.getPureString());
            continue;
        }
        // Folder and entry are joined without a separator, so the configured skin folder has to
        // end with one.
        Qo::String path = m_SkinFolder.getPureString();
        path += entry;
        cGUIQOTexture* texture = loadSkinTexture(*fs, path);
        if (texture == nullptr)
            continue;
        // Textures and names are parallel arrays, in which a name's index finds its texture. A
        // file that fails to load is therefore added to neither.
        m_Pending.add(texture);
        m_PendingNames.add(Qo::String(entry));
    }
}

void cGUISkinTextureChanger::OnLoadFinished(int) {
    Qo::bitmapRepository.updateBitmapManagers();
    Qo::materialRepository.updateMaterialManagers();
    // After the swap the pending arrays hold the previous skin, which is deleted below. Textures
    // that are still fading out survive that, because the nodes have handles of their own.
    Qo::swap(m_Pending, m_Loaded);
    Qo::swap(m_PendingNames, m_Names);
    for (int i = 0; i < m_Loaded.getCount(); ++i)
        m_Loaded[i]->Upload();
    DestroyTextures(m_Pending);
    m_PendingNames.removeAll();
    ReleaseInactiveSlots();
    // Comes last, because it reads the swapped names and textures to choose each node's target.
    UpdateMaterialNodes(0);
}

// ---- cGUISkinColorChanger ---------------------------------------------------------------------

void cGUISkinColorChanger::FromRGB(int colour, float* out) {
    // Reads the colour as 0xRRGGBB and ignores the top byte: 0xFF8000 gives 1.0, about 0.502 and
    // 0.0.
    out[0] = float((colour >> 16) & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float(colour & 0xFF) / 255.0f;
}

// Current and target colours are set together, so the defaults appear without a blend. This also
// ends an override made by SetSkinColors.
void cGUISkinColorChanger::Initialize() {
    for (int c = 0; c < 3; ++c) {
        m_Current1[c] = m_Target1[c] = m_Default1[c];
        m_Current2[c] = m_Target2[c] = m_Default2[c];
    }
    m_Override = false;
}

void cGUISkinColorChanger::SetSkinColors(int colour1, int colour2) {
    // From here on TakeTableColors changes nothing, until Initialize clears the flag.
    m_Override = true;
    FromRGB(colour1, m_Target1);
    FromRGB(colour2, m_Target2);
}

void cGUISkinColorChanger::TakeTableColors(int skinId) {
    if (m_Override)
        return;
    // The entry is held until the copy is done, because the colour pointers are obtained from it.
    // An unknown table falls back to the default colours.
    const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(skinId);
    const float* colour1 = entry ? entry->GetSkinColor1() : m_Default1;
    const float* colour2 = entry ? entry->GetSkinColor2() : m_Default2;
    for (int c = 0; c < 3; ++c) {
        m_Target1[c] = colour1[c];
        m_Target2[c] = colour2[c];
    }
}

void cGUISkinColorChanger::AddMaterial(Qo::EffectMaterial* material) {
    if (material == nullptr)
        return;
    const Qo::PureString name = material->name;
    if (name == Qo::PureString("gui_table_icon_back"))
        return;
    if (name.startsWith(Qo::PureString("gui_skin_lamp")))
        for (int i = 0; i < material->parameters.getCount(); ++i) {
            const Qo::EffectMaterial::Parameter& parameter = material->parameters[i];
            // A lamp is coloured through the light node behind this kind of parameter, so the node
            // is recorded as well as any skin colour parameters the material has.
            if (parameter.kind != Qo::EffectMaterial::Kind_ScaledLightColour)
                continue;
            auto* light = dynamic_cast<Qo::Fp::DirectionalLight*>(parameter.node);
            if (light == nullptr)
                continue;
            // Several parameters can share one light. A lamp material without skin colours gets no
            // material node, so a later model update passes it here again and must not add its
            // light twice.
            bool known = false;
            for (int k = 0; k < m_LightNodes.getCount() && !known; ++k)
                known = m_LightNodes[k].m_Light == light;
            if (!known)
                m_LightNodes.add(LightNode{light});
        }
    const int colour1 = material->findParameterIndexByName(Qo::PureString("skinColor1"));
    const int colour2 = material->findParameterIndexByName(Qo::PureString("skinColor2"));
    // One of the two colours is enough; the missing one keeps its negative index, which
    // writeColour skips.
    if (colour1 < 0 && colour2 < 0)
        return;
    m_MaterialNodes.add(MaterialNode{material, colour1, colour2});
}

void cGUISkinColorChanger::UpdateMaterials(Qo::Fp::Model* model, bool) {
    Qo::DynamicArray<Qo::EffectMaterial*> materials;
    if (model) {
        modelMaterials(*model, materials);
        for (int i = 0; i < materials.getCount(); ++i) {
            bool known = false;
            for (int k = 0; k < m_MaterialNodes.getCount() && !known; ++k)
                known = m_MaterialNodes[k].m_Material == materials[i];
            if (!known)
                AddMaterial(materials[i]);
        }
        return;
    }
    // Both lists are rebuilt together, so neither keeps pointers to materials or lights from
    // before.
    m_MaterialNodes.removeAll();
    m_LightNodes.removeAll();
    repositoryMaterials(materials);
    for (int i = 0; i < materials.getCount(); ++i)
        AddMaterial(materials[i]);
}

namespace {

// Moves the colour towards the target so that its largest difference shrinks by dt.
void blend(float* current, const float* target, float dt) {
    float largest = 0;
    for (int c = 0; c < 3; ++c) {
        const float d = target[c] > current[c] ? target[c] - current[c] : current[c] - target[c];
        if (d > largest)
            largest = d;
    }
    // Ends the blend when the colours nearly match and keeps the division below away from zero.
    if (largest < 0.001f)
        return;
    // Scaling by the largest difference makes all channels arrive together: from (0, 0, 0) to (1,
    // 0.5, 0) with dt 0.1 the steps are 0.1, 0.05 and 0.
    for (int c = 0; c < 3; ++c) {
        const float difference = target[c] - current[c];
        const float step = difference * dt / largest;
        // When dt exceeds the largest difference the step would overshoot, so the target itself is
        // taken: with 0.05 left and dt 0.1 the step would be twice the distance.
        const bool passes = difference >= 0 ? step >= difference : step <= difference;
        current[c] = passes ? target[c] : current[c] + step;
    }
}

void writeColour(Qo::EffectMaterial* material, int index, const float* colour) {
    if (index < 0 || index >= material->parameters.getCount())
        return;
    Qo::EffectMaterial::Parameter& parameter = material->parameters[index];
    for (int c = 0; c < 3; ++c)
        writeFloat(parameter, c, colour[c]);
    material->setHashStale();
}

} // namespace

void cGUISkinColorChanger::Process(float dt) {
    blend(m_Current1, m_Target1, dt);
    blend(m_Current2, m_Target2, dt);
    // Written on every call, even after the blend has settled, so materials added later also
    // receive the present colours.
    for (int i = 0; i < m_MaterialNodes.getCount(); ++i) {
        writeColour(m_MaterialNodes[i].m_Material, m_MaterialNodes[i].m_Color1, m_Current1);
        writeColour(m_MaterialNodes[i].m_Material, m_MaterialNodes[i].m_Color2, m_Current2);
    }
    // The lamps follow the second skin colour only.
    const Qo::Point3_float colour2(m_Current2[0], m_Current2[1], m_Current2[2]);
    for (int i = 0; i < m_LightNodes.getCount(); ++i)
        m_LightNodes[i].m_Light->animatableSet(Qo::Fp::DirectionalLight::colourTarget, colour2);
}

// ---- cGUISkinModelChanger ---------------------------------------------------------------------

void cGUISkinModelChanger::SetHolder(const Qo::String& name) {
    m_HolderClass = cClassRTIRegistry::GetInstance()->GetClass(name);
}

Qo::String cGUISkinModelChanger::GetHolder() const {
    return m_HolderClass ? Qo::String(m_HolderClass->GetName()) : Qo::String();
}

void cGUISkinModelChanger::OnStartLoad(int skinId, Qo::LoadRepository& repository, Qo::FileSystem* fs) {
    // The previous holder is dropped before any check, so when this skin brings no model the later
    // steps find no holder and do nothing.
    m_Holder = Qo::SharedPointer<cGUISkinModelHolder>();
    if (skinId == -1 || m_HolderClass == nullptr)
        return;
    const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(skinId);
    if (!entry || entry->GetSkinPath().isEmpty())
        return;
    cObjectPtr object = m_HolderClass->CreateObject();
    cObjectPtr face = object.GetInterface(&cGUISkinModelHolder::s_ClassRTI);
    if (face.IsNull()) {
        KELGUILogWarning("skin: class \"%n\" is no skin model holder", m_HolderClass->GetName());
        // Without the holder interface no shared pointer takes the object over, so it has to be
        // deleted here.
        object.Delete();
        return;
    }
    // The shared pointer keeps the holder between the load steps; OnLoad, OnLoadFinished and
    // OnRefreshSkin all go to this same object.
    m_Holder = Qo::SharedPointer<cGUISkinModelHolder>(static_cast<cGUISkinModelHolder*>(face.object));
    m_Holder->OnStartLoad(skinId, repository, fs);
}

void cGUISkinModelChanger::OnLoad(Qo::LoadRepository& repository, Qo::FileSystem* fs) {
    if (m_Holder)
        m_Holder->OnLoad(repository, fs);
}

void cGUISkinModelChanger::OnLoadFinished(int skinId) {
    if (m_Holder)
        m_Holder->OnLoadFinished(skinId);
}

void cGUISkinModelChanger::OnRefreshSkin(int skinId) {
    if (m_Holder)
        m_Holder->OnRefreshSkin(skinId);
}

// ---- cTabletJDTextureChanger --------------------------------------------------------------------

cTabletJDTextureChangerRTIClass cTabletJDTextureChanger::s_ClassRTI(Qo::PureString("cTabletJDTextureChanger"),
                                                                    &cTabletJDTextureChanger::InitClassRTI,
                                                                    &cTabletJDTextureChanger::CreateObject,
                                                                    &cTabletJDTextureChanger::DestroyObject);

void cTabletJDTextureChangerRTIClass::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                                      cConfigSerializer*) {
    if (object.object == nullptr || node.name != Qo::PureString("Materials"))
        return;
    static_cast<cTabletJDTextureChanger*>(object.object)->ReadMaterials(node.value);
}

// The set owns its texture handles, so they live as long as something holds the set.
cTabletJDSkinTextureSet::~cTabletJDSkinTextureSet() {
    for (int i = 0; i < m_Entries.getCount(); ++i)
        delete m_Entries[i].m_Texture;
}

void cTabletJDSkinTextureSet::Apply() {
    // Makes a shared pointer from the bare object, which relies on the count being kept in the set
    // itself. A set without a changer ignores the call.
    if (m_Changer != nullptr)
        m_Changer->ApplyTextureSet(Qo::SharedPointer<cTabletJDSkinTextureSet>(this));
}

// Null means that the skin has no file for this definition; UpdateTextures then uses the
// material's default texture.
Qo::Texture* cTabletJDSkinTextureSet::Find(int definition) const {
    for (int i = 0; i < m_Entries.getCount(); ++i)
        if (m_Entries[i].m_Definition == definition)
            return m_Entries[i].m_Texture->GetTexture();
    return nullptr;
}

cTabletJDTextureChanger::~cTabletJDTextureChanger() {
    DropNodes();
}

void cTabletJDTextureChanger::ReadMaterials(const Qo::ConfigValue& materials) {
    for (int i = 0; i < materials.getCount(); ++i) {
        const Qo::Config* group = materials[i].getStruct();
        if (group == nullptr)
            continue;
        const Qo::ConfigValue* material = group->findConfigValue("Material");
        const Qo::ConfigValue* texture = group->findConfigValue("Texture");
        if (material == nullptr || texture == nullptr || !material->isString() || !texture->isString()) {
            KELGUILogWarning("menu skin: material entry %n lacks \"Material\" or \"Texture\"; skipped", i);
            continue;
        }
        // Names that are too long are skipped and not cut, as a cut name could match another
        // material or file.
        if (material->getString().getLength() > NameLength || texture->getString().getLength() > NameLength) {
            KELGUILogWarning("menu skin: material entry %n has a name over %n characters; skipped", i,
                             int(NameLength));
            continue;
        }
        sMaterialDef definition;
        definition.m_Material.set(material->getString());
        definition.m_Texture.set(texture->getString());
        // A definition's position serves as its id: nodes and set entries both store it, so
        // definitions must not be reordered or removed while either exists.
        m_Definitions.add(definition);
    }
}

void cTabletJDTextureChanger::DropNodes() {
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        release(m_Nodes[i].m_Default);
    m_Nodes.removeAll();
}

bool cTabletJDTextureChanger::Register(Qo::EffectMaterial* material) {
    if (material == nullptr)
        return false;
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        if (m_Nodes[i].m_Material == material)
            return false;
    const Qo::PureString name(material->name);
    // The first definition that has the material's name wins, provided the material has a
    // "textureSampler" parameter; without one the material gets no node.
    for (int d = 0; d < m_Definitions.getCount(); ++d) {
        if (m_Definitions[d].m_Material.getPureString() != name)
            continue;
        const int sampler = material->findParameterIndexByName(Qo::PureString("textureSampler"));
        if (sampler < 0)
            continue;
        sMaterialNode node;
        node.m_Material = material;
        node.m_Sampler = int16_t(sampler);
        node.m_Definition = int16_t(d);
        // Keeps the original texture alive while a skin texture takes its place. The handle exists
        // even when the material has no texture, so m_Default can be used without a null test.
        node.m_Default = referenceTo(material->parameters[sampler].texture.get());
        m_Nodes.add(node);
        return true;
    }
    return false;
}

void cTabletJDTextureChanger::UpdateMaterialsFrom(Qo::Fp::Model& model) {
    Qo::DynamicArray<Qo::EffectMaterial*> materials;
    modelMaterials(model, materials);
    for (int i = 0; i < materials.getCount(); ++i)
        Register(materials[i]);
}

void cTabletJDTextureChanger::UpdateMaterials(Qo::Fp::Model* model, bool) {
    if (model != nullptr) {
        const int first = m_Nodes.getCount();
        UpdateMaterialsFrom(*model);
        if (m_Nodes.getCount() > first)
            UpdateTextures(first);
        return;
    }
    // The originals have to be back in the materials before they are registered again, or Register
    // would record the applied skin's textures as the defaults.
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        UpdateMaterialTexture(m_Nodes[i], m_Nodes[i].m_Default->GetTexture());
    DropNodes();
    Qo::DynamicArray<Qo::EffectMaterial*> materials;
    repositoryMaterials(materials);
    for (int i = 0; i < materials.getCount(); ++i)
        Register(materials[i]);
    UpdateTextures(0);
}

void cTabletJDTextureChanger::UpdateMaterialTexture(const sMaterialNode& node, Qo::Texture* texture) {
    node.m_Material->setParameterValue(node.m_Sampler, texture);
}

// Brings the nodes from the given index on in line with the applied set, so materials registered
// while a skin is showing take it over at once.
void cTabletJDTextureChanger::UpdateTextures(int first) {
    for (int i = first; i < m_Nodes.getCount(); ++i) {
        Qo::Texture* texture = m_AppliedSet ? m_AppliedSet->Find(m_Nodes[i].m_Definition) : nullptr;
        UpdateMaterialTexture(m_Nodes[i], texture != nullptr ? texture : m_Nodes[i].m_Default->GetTexture());
    }
}

void cTabletJDTextureChanger::OnStartLoad(int skinId, Qo::LoadRepository&, Qo::FileSystem*) {
    // Only the set being loaded is dropped; the applied one stays, so the present skin remains
    // visible during the load.
    m_LoadedSet = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    m_SkinFolder.setLength(0);
    const int index = findTableInfoByContextId(skinId);
    if (index < 0)
        return;
    const Qo::PureString folder = tableInfo[index].skinPath;
    if (folder.getLength() > MaxFolderLength)
        KELGUILogWarning("menu skin: the skin folder of table %n is too long; no skin textures", skinId);
    else
        m_SkinFolder.set(folder);
}

void cTabletJDTextureChanger::OnLoad(Qo::LoadRepository&, Qo::FileSystem* fs) {
    if (m_SkinFolder.getLength() == 0 || fs == nullptr)
        return;
    // The set is filled locally and stored in m_LoadedSet at the end. It may stay empty when the
    // folder has none of the configured files, in which case applying it shows the defaults.
    Qo::SharedPointer<cTabletJDSkinTextureSet> set(new cTabletJDSkinTextureSet(this));
    for (int d = 0; d < m_Definitions.getCount(); ++d) {
        const Qo::PureString file = m_Definitions[d].m_Texture.getPureString();
        if (!plainEntry(file))
            continue;
        Qo::String path = m_SkinFolder.getPureString();
        path += file;
        if (fs->eexists(path) != 0) // 0: the file is there
            continue;
        auto* texture = new cGUIQOTexture;
        texture->Create(path, true);
        // A texture that cannot be created gets no entry, so Find never meets an entry without a
        // texture and the material falls back to its default.
        if (texture->GetTexture() == nullptr) {
            delete texture;
            continue;
        }
        cTabletJDSkinTextureSet::sTextureSetEntry entry;
        entry.m_Definition = d;
        entry.m_Texture = texture;
        set->m_Entries.add(entry);
    }
    m_LoadedSet = set;
}

void cTabletJDTextureChanger::OnLoadFinished(int) {
    Qo::bitmapRepository.updateBitmapManagers();
    Qo::materialRepository.updateMaterialManagers();
    // Loading ends with the upload and leaves the materials as they are; the new look appears when
    // the set is passed to ApplyTextureSet.
    if (!m_LoadedSet)
        return;
    for (int i = 0; i < m_LoadedSet->m_Entries.getCount(); ++i)
        m_LoadedSet->m_Entries[i].m_Texture->Upload();
}

void cTabletJDTextureChanger::ReleaseAppliedSet() {
    if (!m_AppliedSet)
        return;
    m_AppliedSet->m_Applied = false;
    // The defaults go back into the materials before the cleanup below, because a texture that a
    // material still uses would not be freed.
    m_AppliedSet = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        UpdateMaterialTexture(m_Nodes[i], m_Nodes[i].m_Default->GetTexture());
    // The previous skin's textures go once nothing holds them.
    Qo::materialRepository.cleanup();
    Qo::bitmapRepository.updateBitmapManagers();
    Qo::bitmapRepository.cleanup();
}

void cTabletJDTextureChanger::ApplyTextureSet(const Qo::SharedPointer<cTabletJDSkinTextureSet>& set) {
    // Also covers null against null, so asking for no set while none is applied does nothing.
    if (set.get() == m_AppliedSet.get())
        return;
    // A counted copy keeps the new set alive during the release and cleanup, whatever the caller's
    // reference belongs to.
    Qo::SharedPointer<cTabletJDSkinTextureSet> keep(set);
    ReleaseAppliedSet();
    m_AppliedSet = keep;
    // Follows the assignment because it reads m_AppliedSet; for a null set it writes the defaults.
    UpdateTextures(0);
    if (m_AppliedSet)
        m_AppliedSet->m_Applied = true;
}

void cTabletJDTextureChanger::SetDefaultTextures() {
    ReleaseAppliedSet();
    // ReleaseAppliedSet returns early when no set is applied, so this call makes sure that the
    // defaults are written in that case too.
    UpdateTextures(0);
}
