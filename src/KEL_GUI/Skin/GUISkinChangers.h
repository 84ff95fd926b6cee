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
