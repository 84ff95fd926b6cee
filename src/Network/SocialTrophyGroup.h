#pragma once

// A group of the edition's trophies, as "game_cfg.qop|SocialTrophyList.cfg" declares them: its
// id, its picture and its trophies (achievement id, name, descriptions, picture). Texts longer
// than their fields are cut at a whole UTF-8 character.

#include "GUI/GUIQOTexture.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Texture.h"

#include <cstdint>

class cVudavivSocialTrophyGroup;

// Reads the group's "Trophies" array.
class cVudavivSocialTrophyGroupRTIClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

class cVudavivSocialTrophyGroup {
public:
    enum { kTextLength = 32, kTextureLength = 64 };
    template <int N> struct sText {
        int32_t length = 0;
        char text[N] = {};
        Qo::PureString Get() const { return Qo::PureString(text, length); }
    };
    struct sTrophyEntry {
        int32_t systemId = -1;
        sText<kTextLength> name;
        sText<kTextLength> description;
        sText<kTextLength> unlockedDescription;
        sText<kTextureLength> textureName;
    };

    static cVudavivSocialTrophyGroupRTIClass s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record) {
        InitClass(record, static_cast<cVudavivSocialTrophyGroup*>(nullptr));
    }
    static cObjectPtr CreateObject() { return cObjectPtr(new cVudavivSocialTrophyGroup(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cVudavivSocialTrophyGroup*>(p.object);
        p = cObjectPtr();
    }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("ID", &D::m_ID));
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "TextureName", &D::SetTextureName, nullptr));
    }
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    cVudavivSocialTrophyGroup() {}
    virtual ~cVudavivSocialTrophyGroup() { delete m_Texture; }
    cVudavivSocialTrophyGroup(const cVudavivSocialTrophyGroup&) = delete;
    cVudavivSocialTrophyGroup& operator=(const cVudavivSocialTrophyGroup&) = delete;

    void SetTextureName(const Qo::PureString& name);
    Qo::Texture* GetTexture() const { return m_Texture ? m_Texture->GetTexture() : nullptr; }
    // Appends the trophies of the array; elements that are not structs, and trophies that lack
    // a required key, are skipped. Returns how many texts had to be cut.
    int ReadTrophies(const Qo::ConfigValue& trophies, int& skipped);

    int m_ID = -1;
    cGUIQOTexture* m_Texture = nullptr;
    Qo::DynamicArray<sTrophyEntry> m_Trophies;
    // Texts cut and trophies skipped while reading, for the loader's one log line.
    int m_CutTexts = 0;
    int m_SkippedTrophies = 0;
};
