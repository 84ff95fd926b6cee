#pragma once

// The skin changers "skin_handlers.cfg" can make: the texture changer cross-fades skinnable
// GUI textures to the skin's textures of the same base name, the colour changer tints
// "skinColor1/2" materials and lamp lights, the model changer hands the load to a holder
// class named in the file.

#include "KEL_GUI/Skin/GUISkinHandler.h"

#include <cstdint>

class cGUIQOTexture;

namespace Qo {
class EffectMaterial;
class Texture;
namespace Fp {
class DirectionalLight;
} // namespace Fp
} // namespace Qo

class cGUISkinTextureChanger : public cGUISkinChangerInterface {
public:
    QO_RTI_CONCRETE(cGUISkinTextureChanger)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("FirstTexture", &D::m_FirstTexture));
        record->AddProperty(new tSimpleRTIProperty<D, int>("SecondTexture", &D::m_SecondTexture));
        record->AddProperty(new tSimpleRTIProperty<D, int>("ThirdTexture", &D::m_ThirdTexture));
        record->AddProperty(new tSimpleRTIProperty<D, int>("FirstTextureW", &D::m_FirstTextureW));
        AddSkinChangerInterface<D>(record);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // The references are owned: a slot's reference is released by deleting it.
    struct sMaterialNode {
        Qo::EffectMaterial* m_Material;
        cGUIQOTexture* m_Textures[3];
        uint8_t m_ActiveSlot;
        uint8_t m_DoneMask;
    };
    enum { DoneAll = 7, MaxFolderLength = 1024 };

    cGUISkinTextureChanger() {}
    ~cGUISkinTextureChanger() override;

    void UpdateMaterials(Qo::Fp::Model* model, bool clear) override;
    // The cross-fade: 0.03 of weight per call, whatever dt.
    void Process(float dt) override;
    void OnStartLoad(int skinId, Qo::LoadRepository& repository, Qo::FileSystem* fs) override;
    void OnLoad(Qo::LoadRepository& repository, Qo::FileSystem* fs) override;
    void OnLoadFinished(int skinId) override;
    void OnRefreshSkin(int) override {}

    const Qo::DynamicArray<sMaterialNode>& GetNodes() const { return m_Nodes; }
    const Qo::DynamicArray<Qo::String>& GetNames() const { return m_Names; }
    int GetLoadedCount() const { return m_Loaded.getCount(); }
    Qo::Texture* GetLoadedTexture(int i) const;
    // The weight parameter of a slot of a node's material.
    float GetWeight(const sMaterialNode& node, int slot) const;
    // Binds the loaded skin textures to the nodes from first on and starts their fades.
    void UpdateMaterialNodes(int first);

    int m_FirstTexture = 4;
    int m_SecondTexture = 2;
    int m_ThirdTexture = 3;
    int m_FirstTextureW = 5;

private:
    bool AddMaterial(Qo::EffectMaterial* material);
    void ReleaseInactiveSlots();
    void SetWeight(Qo::EffectMaterial* material, int slot, float weight);
    int TextureParameter(int slot) const;
    void DestroyTextures(Qo::DynamicArray<cGUIQOTexture*>& textures);
    void DropNodes();

    // Base names of the loaded skin textures, ascending; the textures in the same order.
    Qo::DynamicArray<Qo::String> m_Names;
    Qo::DynamicArray<cGUIQOTexture*> m_Loaded;
    Qo::DynamicArray<sMaterialNode> m_Nodes;
    int m_Fading = 0;
    Qo::EmbeddedString<MaxFolderLength> m_SkinFolder;
    Qo::DynamicArray<cGUIQOTexture*> m_Pending;
    Qo::DynamicArray<Qo::String> m_PendingNames;
};

class cGUISkinColorChanger : public cGUISkinChangerInterface {
public:
    QO_RTI_CONCRETE(cGUISkinColorChanger)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, int>("DefaultColor1", &D::SetDefaultColor1, nullptr));
        record->AddProperty(new tManualRTIProperty<D, int>("DefaultColor2", &D::SetDefaultColor2, nullptr));
        AddSkinChangerInterface<D>(record);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    struct MaterialNode {
        Qo::EffectMaterial* m_Material;
        int m_Color1;
        int m_Color2;
    };
    struct LightNode {
        Qo::Fp::DirectionalLight* m_Light;
    };

    void Initialize() override;
    void UpdateMaterials(Qo::Fp::Model* model, bool clear) override;
    void Process(float dt) override;
    void OnStartLoad(int skinId, Qo::LoadRepository&, Qo::FileSystem*) override { TakeTableColors(skinId); }
    void OnLoad(Qo::LoadRepository&, Qo::FileSystem*) override {}
    void OnLoadFinished(int) override {}
    void OnRefreshSkin(int skinId) override { TakeTableColors(skinId); }

    // Holds both target colours (0xRRGGBB) until m_Override is cleared and a refresh runs.
    void SetSkinColors(int colour1, int colour2);
    void SetDefaultColor1(int colour) { FromRGB(colour, m_Default1); }
    void SetDefaultColor2(int colour) { FromRGB(colour, m_Default2); }

    const Qo::DynamicArray<MaterialNode>& GetMaterialNodes() const { return m_MaterialNodes; }
    const Qo::DynamicArray<LightNode>& GetLightNodes() const { return m_LightNodes; }

    Qo::DynamicArray<MaterialNode> m_MaterialNodes;
    Qo::DynamicArray<LightNode> m_LightNodes;
    float m_Target1[3] = {1, 1, 1};
    float m_Target2[3] = {1, 1, 1};
    float m_Current1[3] = {1, 1, 1};
    float m_Current2[3] = {1, 1, 1};
    float m_Default1[3] = {1, 1, 1};
    float m_Default2[3] = {1, 1, 1};
    // Set by SetSkinColors; the store's bundle layer clears it itself.
    bool m_Override = false;

private:
    static void FromRGB(int colour, float* out);
    void AddMaterial(Qo::EffectMaterial* material);
    void TakeTableColors(int skinId);
};

// Receives a skin's load calls for the model changer; no class of this system implements it.
class cGUISkinModelHolder : public Qo::SharedObject {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    virtual ~cGUISkinModelHolder() {}
    virtual void OnStartLoad(int skinId, Qo::LoadRepository& repository, Qo::FileSystem* fs) = 0;
    virtual void OnLoad(Qo::LoadRepository& repository, Qo::FileSystem* fs) = 0;
    virtual void OnLoadFinished(int skinId) = 0;
    virtual void OnRefreshSkin(int skinId) = 0;
};

class cGUISkinModelChanger : public cGUISkinChangerInterface {
public:
    QO_RTI_CONCRETE(cGUISkinModelChanger)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Holder", &D::SetHolder, &D::GetHolder));
        AddSkinChangerInterface<D>(record);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void UpdateMaterials(Qo::Fp::Model*, bool) override {}
    void Process(float) override {}
    void OnStartLoad(int skinId, Qo::LoadRepository& repository, Qo::FileSystem* fs) override;
    void OnLoad(Qo::LoadRepository& repository, Qo::FileSystem* fs) override;
    void OnLoadFinished(int skinId) override;
    void OnRefreshSkin(int skinId) override;

    // An unknown class name leaves no class.
    void SetHolder(const Qo::String& name);
    Qo::String GetHolder() const;

    Qo::SharedPointer<cGUISkinModelHolder> m_Holder;
    cClassRTIBase* m_HolderClass = nullptr;
};

// ---- the menu skin layer's changer -------------------------------------------------------------

class cTabletJDTextureChanger;

// The textures of one loaded skin for the menu skin layer's model, by material definition.
class cTabletJDSkinTextureSet : public Qo::SharedObject {
public:
    struct sTextureSetEntry {
        int32_t m_Definition = -1;
        cGUIQOTexture* m_Texture = nullptr; // owned
    };

    explicit cTabletJDSkinTextureSet(cTabletJDTextureChanger* changer) : m_Changer(changer) {}
    ~cTabletJDSkinTextureSet();
    cTabletJDSkinTextureSet(const cTabletJDSkinTextureSet&) = delete;
    cTabletJDSkinTextureSet& operator=(const cTabletJDSkinTextureSet&) = delete;

    // The changer's ApplyTextureSet with this set.
    void Apply();
    // The texture of a definition; null when the set has none.
    Qo::Texture* Find(int definition) const;

    Qo::DynamicArray<sTextureSetEntry> m_Entries;
    cTabletJDTextureChanger* m_Changer;
    bool m_Applied = false;
};

// Its configuration's "Materials" array is read by the class record.
class cTabletJDTextureChangerRTIClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

// Maps named materials of the menu skin layer's model to texture files of the selected table's
// skin folder, one texture set per loaded skin.
class cTabletJDTextureChanger : public cGUISkinChangerInterface {
public:
    static cTabletJDTextureChangerRTIClass s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record) {
        InitClass(record, static_cast<cTabletJDTextureChanger*>(nullptr));
    }
    static cObjectPtr CreateObject() { return cObjectPtr(new cTabletJDTextureChanger(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cTabletJDTextureChanger*>(p.object);
        p = cObjectPtr();
    }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        AddSkinChangerInterface<D>(record);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { NameLength = 64, MaxFolderLength = 1024 };
    struct sMaterialDef {
        Qo::EmbeddedString<NameLength> m_Material;
        Qo::EmbeddedString<NameLength> m_Texture;
    };
    struct sMaterialNode {
        Qo::EffectMaterial* m_Material = nullptr;
        int16_t m_Sampler = -1;
        int16_t m_Definition = -1;
        cGUIQOTexture* m_Default = nullptr; // owned reference
    };

    cTabletJDTextureChanger() {}
    ~cTabletJDTextureChanger() override;

    // "Materials" groups with "Material" and "Texture"; others are skipped (a name over 64
    // characters or a missing key logged).
    void ReadMaterials(const Qo::ConfigValue& materials);

    void UpdateMaterials(Qo::Fp::Model* model, bool clear) override;
    void Process(float) override {}
    void OnStartLoad(int skinId, Qo::LoadRepository& repository, Qo::FileSystem* fs) override;
    void OnLoad(Qo::LoadRepository& repository, Qo::FileSystem* fs) override;
    void OnLoadFinished(int skinId) override;
    void OnRefreshSkin(int) override {}

    // Nothing for the set already applied; otherwise the previous set's textures are freed first.
    void ApplyTextureSet(const Qo::SharedPointer<cTabletJDSkinTextureSet>& set);
    void SetDefaultTextures();
    void UpdateTextures(int first);
    void UpdateMaterialTexture(const sMaterialNode& node, Qo::Texture* texture);
    void UpdateMaterialsFrom(Qo::Fp::Model& model);

    const Qo::DynamicArray<sMaterialDef>& GetDefinitions() const { return m_Definitions; }
    const Qo::DynamicArray<sMaterialNode>& GetNodes() const { return m_Nodes; }
    const Qo::SharedPointer<cTabletJDSkinTextureSet>& GetLoadedSet() const { return m_LoadedSet; }
    const Qo::SharedPointer<cTabletJDSkinTextureSet>& GetAppliedSet() const { return m_AppliedSet; }

private:
    bool Register(Qo::EffectMaterial* material);
    void ReleaseAppliedSet();
    void DropNodes();

    Qo::DynamicArray<sMaterialNode> m_Nodes;
    Qo::DynamicArray<sMaterialDef> m_Definitions;
    Qo::SharedPointer<cTabletJDSkinTextureSet> m_AppliedSet, m_LoadedSet;
    Qo::EmbeddedString<MaxFolderLength> m_SkinFolder;
};
