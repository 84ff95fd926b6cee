/*
 * Turns parsed config into a trophy group: the class record passes the "Trophies" array to
 * ReadTrophies, which checks each element and appends the usable ones with their texts cut to
 * size. Nodes with another name, or whose value is no array, are ignored here. The counts of cut
 * texts and skipped trophies add up in the group.
 */
#include "Network/SocialTrophyGroup.h"

#include "Qo/Config.h"

namespace {

// Copies at most N bytes, ending at a whole UTF-8 character; true when the text was cut.
template <int N> bool copyCut(const Qo::PureString& text, cVudavivSocialTrophyGroup::sText<N>& out) {
    int length = text.getLength();
    const bool cut = length > N;
    if (cut) {
        // With N = 32 and a two-byte character at bytes 31 and 32, byte 32 is a continuation byte,
        // so length drops to 31 and the character is left out whole. Reading text[length] stays in
        // range because the text is longer than N.
        length = N;
        // Back to the start of the character that straddles the end.
        while (length > 0 && (static_cast<unsigned char>(text.getText()[length]) & 0xC0) == 0x80)
            --length;
    }
    for (int i = 0; i < length; ++i)
        out.text[i] = text.getText()[i];
    // No terminator is written, so a text that fills all N bytes can be read only by its length,
    // as Get does.
    out.length = length;
    return cut;
}

// A value of another type counts as missing: a number under "Name" gets the trophy skipped.
const Qo::ConfigValue* stringOf(const Qo::Config& trophy, const char* key) {
    const Qo::ConfigValue* value = trophy.findConfigValue(key);
    return value && value->isString() ? value : nullptr;
}

} // namespace

cVudavivSocialTrophyGroupRTIClass cVudavivSocialTrophyGroup::s_ClassRTI(
    Qo::PureString("cVudavivSocialTrophyGroup"), &cVudavivSocialTrophyGroup::InitClassRTI,
    &cVudavivSocialTrophyGroup::CreateObject, &cVudavivSocialTrophyGroup::DestroyObject);

void cVudavivSocialTrophyGroupRTIClass::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                                        cConfigSerializer*) {
    if (object.object == nullptr || node.name != Qo::PureString("Trophies") || !node.value.isArray())
        return;
    cVudavivSocialTrophyGroup* group = static_cast<cVudavivSocialTrophyGroup*>(object.object);
    group->m_CutTexts += group->ReadTrophies(node.value, group->m_SkippedTrophies);
}

void cVudavivSocialTrophyGroup::SetTextureName(const Qo::PureString& name) {
    // The group owns its texture: the old one goes before it is replaced, the last one in the
    // destructor.
    delete m_Texture;
    m_Texture = new cGUIQOTexture;
    m_Texture->Create(name, true);
}

int cVudavivSocialTrophyGroup::ReadTrophies(const Qo::ConfigValue& trophies, int& skipped) {
    int cut = 0;
    for (int i = 0; i < trophies.getCount(); ++i) {
        const Qo::Config* trophy = trophies[i].getStruct();
        // Passed over without being counted in skipped, unlike a structure with a missing key.
        if (trophy == nullptr)
            continue;
        const Qo::ConfigValue* id = stringOf(*trophy, "SystemID");
        const Qo::ConfigValue* name = stringOf(*trophy, "Name");
        const Qo::ConfigValue* desc = stringOf(*trophy, "Desc");
        const Qo::ConfigValue* texture = stringOf(*trophy, "Texture");
        const Qo::ConfigValue* unlocked = stringOf(*trophy, "UnlockedDesc");
        int systemId = -1;
        if (!id || !name || !desc || !texture || !RTIConvertText(id->getString(), systemId)) {
            ++skipped;
            continue;
        }
        // Added only after all the checks, so a skipped trophy leaves no half-filled entry.
        sTrophyEntry& entry = m_Trophies.add();
        entry.systemId = systemId;
        cut += copyCut(name->getString(), entry.name);
        cut += copyCut(desc->getString(), entry.description);
        // UnlockedDesc is optional. When Desc stands in for it, a Desc of 40 ASCII bytes is cut
        // twice and adds 2 to the count.
        cut += copyCut((unlocked ? unlocked : desc)->getString(), entry.unlockedDescription);
        cut += copyCut(texture->getString(), entry.textureName);
    }
    return cut;
}
