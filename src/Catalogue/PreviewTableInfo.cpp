/*
 * Turns configuration entries into preview records and offer-id sets, then completes the preview
 * records with textures and paths. The two class records at the end of the unnamed namespace hand
 * each key to a reader function, which treats a few keys itself; for preview records the rest go
 * to a general property setter. FinishPreviewTable has to run after all keys of a record are read,
 * because it relies on the final ContextID, icon names and SkinPath. Names taken from a pack are
 * checked before they become part of a path.
 */
#include "Catalogue/PreviewTableInfo.h"

#include "App/Applet.h"
#include "App/GameConfig.h"
#include "App/TableInfo.h"
#include "Catalogue/CatalogueClass.h"
#include "Catalogue/CatalogueLog.h"
#include "GUI/RTISystem/ConfigSerializer.h"

#include "Qo/BitmapManager.h"
#include "Qo/Config.h"

namespace CatalogueData {

bool IsSafeAssetName(const Qo::PureString& name) {
    const int length = name.getLength();
    if (length <= 0 || length > kMaxAssetName || name[0] == '/')
        return false;
    for (int i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '\0' || c == '\\' || c == '|')
            return false;
        // Two dots in a row are refused anywhere, not just as a folder: "../a" fails at i = 0 and
        // "a..b" at i = 1, while "a.b" passes. The length test keeps name[i + 1] inside the name.
        if (c == '.' && i + 1 < length && name[i + 1] == '.')
            return false;
    }
    return true;
}

bool ConfigS32(const Qo::ConfigValue& value, int32_t& out) {
    if (!value.isString() || !value.getString().isS32())
        return false;
    // out is written only on success, so a caller keeps its earlier value when the text is no
    // number.
    out = value.getString().asS32();
    return true;
}

namespace {

const Qo::ConfigValue& resolved(const Qo::ConfigValue& value, cConfigSerializer* serializer) {
    return serializer ? serializer->GetValue(value) : value;
}

bool isOfferList(const Qo::PureString& name) {
    // The title's own id is part of the key, so with the TitleID "A1" only "OfferIDs_A1" matches
    // and a list for another title is not taken as offers.
    Qo::String key;
    key.format(Qo::PureString("OfferIDs_%n"), Qo::PureString(gGameConfig.TitleID));
    return name == Qo::PureString(key);
}

// A "New" date: a group with "Year", "Month" and "Day"; days since 0001-01-01, or -1.
int32_t readDate(const Qo::ConfigValue& value, cConfigSerializer* serializer) {
    const Qo::Config* group = value.getStruct();
    if (group == nullptr)
        return -1;
    // All three parts must be present and numeric; one bad part makes the whole date -1.
    int32_t part[3] = {0, 0, 0};
    const char* const keys[3] = {"Year", "Month", "Day"};
    for (int i = 0; i < 3; ++i) {
        const Qo::ConfigValue* v = group->findConfigValue(Qo::ConstString(keys[i]));
        if (v == nullptr || !ConfigS32(resolved(*v, serializer), part[i]))
            return -1;
    }
    if (part[0] < 1 || part[0] > 32767 || part[1] < 1 || part[1] > 12 || part[2] < 1 || part[2] > 31)
        return -1;
    return Qo::daysSinceEpoch(part[0], part[1], part[2]);
}

void readPreviewEntry(cPreviewTableInfo& record, const Qo::PureString& key, const Qo::ConfigValue& value,
                      cConfigSerializer* serializer) {
    int32_t number = 0;
    if (key == "GuiCategory") {
        if (ConfigS32(value, number)) {
            // The context of a group is its category in the top byte: category 3 gives 0x03000000.
            // Shifting as unsigned avoids signed overflow for categories of 128 and more.
            record.GuiCategory = number;
            if (record.IsGroup)
                record.ContextID = int32_t(uint32_t(number) << 24);
        }
    } else if (key == "IsGroup") {
        if (ConfigS32(value, number)) {
            // Same derivation as under "GuiCategory", since the two keys may come in either order;
            // whichever is read second sets ContextID. A category of -1 means none was read yet.
            record.IsGroup = number != 0;
            if (record.IsGroup && record.GuiCategory != -1)
                record.ContextID = int32_t(uint32_t(record.GuiCategory) << 24);
        }
    } else if (key == "CRC") {
        if (value.isString() && value.getString().isU32())
            record.CRC = value.getString().asU32();
    } else if (key == "New") {
        record.NewDate = readDate(value, serializer);
    } else if (isOfferList(key)) {
        CatalogueData::ReadOfferList(record.offerIDs, value, serializer);
    } else {
        setPreviewTableProperty(record, key, value);
    }
}

void readOfferSetEntry(cOfferIDSet& set, const Qo::PureString& key, const Qo::ConfigValue& value,
                       cConfigSerializer* serializer) {
    int32_t number = 0;
    if (key == "ContextID") {
        if (ConfigS32(value, number))
            set.ContextID = number;
    } else if (isOfferList(key)) {
        CatalogueData::ReadOfferList(set.offerIDs, value, serializer);
    }
}

tCatalogueClass<cPreviewTableInfo> previewClass("cPreviewTableInfo", &readPreviewEntry);
tCatalogueClass<cOfferIDSet> offerSetClass("cOfferIDSet", &readOfferSetEntry);

} // namespace

cClassRTIBase& PreviewTableInfoClass() {
    return previewClass;
}
cClassRTIBase& OfferIDSetClass() {
    return offerSetClass;
}

void ReadOfferList(Qo::DynamicArray<sOfferID>& offers, const Qo::ConfigValue& list,
                   cConfigSerializer* serializer) {
    if (CatalogueSeams::ReadOfferList(offers, list, serializer) > 0)
        CatalogueLogWarning("catalogue: an offer without a numeric \"Type\" or an \"ID\" is skipped");
}

Qo::SharedPointer<Qo::Texture> LoadCatalogueTexture(const Qo::PureString& name, Qo::FileSystem* pack,
                                                    const Qo::PureString& prefix) {
    if (!IsSafeAssetName(name)) {
        CatalogueLogWarning("catalogue: the texture name \"%n\" is refused", name);
        return Qo::SharedPointer<Qo::Texture>();
    }
    // A texture already in the repository wins over a picture of the same name in the pack. A slot
    // can exist without a texture, hence the second test.
    const int slot = Qo::bitmapRepository.findTexture(name);
    if (slot >= 0 && Qo::bitmapRepository.texture(slot))
        return Qo::SharedPointer<Qo::Texture>(Qo::bitmapRepository.texture(slot));
    Qo::String inPack(prefix);
    inPack += name;
    // Once a stream opens, its result is final: a pack picture that yields no texture does not
    // fall back to the game data folder.
    if (pack != nullptr && pack->exists(inPack)) {
        if (Qo::InputStream* stream = pack->open(inPack))
            return loadTextureStream(name, *stream, pack);
    }
    Qo::String path(gApplet.gameDataPath);
    path += name;
    Qo::FileSystem* fs = &Qo::fileSystem_default;
    if (fs->exists(path)) {
        if (Qo::InputStream* stream = fs->open(path))
            return loadTextureStream(name, *stream, fs);
    }
    CatalogueLogWarning("catalogue: the texture %n is nowhere", name);
    return Qo::SharedPointer<Qo::Texture>();
}

void FinishPreviewTable(cPreviewTableInfo& record, Qo::FileSystem* pack, const Qo::PureString& prefix) {
    // Offers survive only with a loaded icon; both an empty name and a failed load clear them.
    record.icon = nullptr;
    if (record.IconTexture.isEmpty())
        record.offerIDs.removeAll();
    else {
        record.icon = LoadCatalogueTexture(record.IconTexture, pack, prefix);
        if (!record.icon)
            record.offerIDs.removeAll();
    }
    // -1 stands for not given; the record then takes its ContextID as index.
    if (record.GUIIndex == -1)
        record.GUIIndex = record.ContextID;
    if (!record.SkinPath.isEmpty() && !IsSafeAssetName(record.SkinPath)) {
        CatalogueLogWarning("catalogue: the skin path \"%n\" is refused", Qo::PureString(record.SkinPath));
        record.SkinPath = Qo::String();
    } else {
        // An empty SkinPath becomes the game data folder itself, whereas a refused one stays
        // empty. The folder is put in front of whatever is there, so a record must be finished
        // only once.
        Qo::String path(gApplet.gameDataPath);
        path += record.SkinPath;
        record.SkinPath = path;
    }
    // Optional: a missing unlocked icon leaves the offers alone.
    record.iconUnlocked = nullptr;
    if (!record.IconTextureUnlocked.isEmpty())
        record.iconUnlocked = LoadCatalogueTexture(record.IconTextureUnlocked, pack, prefix);
}

} // namespace CatalogueData
