#pragma once

// What the table list and the game configuration need of the catalogue, which is not built
// yet: a plain record of a table's catalogue description (the catalogue's own class replaces
// it), the downloaded catalogue's records and offer-id sets, and its change event. The
// default catalogue is empty and never changes; tests install their own.

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"

#include "PlatformLib/Event.h"

#include <cstdint>

class cConfigSerializer;
namespace Qo {
class ConfigValue;
} // namespace Qo

namespace CatalogueSeams {

struct OfferID {
    int32_t kind = 0;
    Qo::String id;
};

// The offer kind that is the table's store product.
enum { kOfferKindProduct = 1 };

// One table as the catalogue describes it. Field names are the catalogue's keys.
struct PreviewTableRecord {
    int32_t PLTID = -1;
    int32_t ContextID = -1;
    int32_t GroupID = -1;
    int32_t GUIIndex = -1;
    int32_t GuiCategory = -1;
    Qo::String IconTexture;
    Qo::String IconTextureUnlocked;
    Qo::String PackBackgroundTexture;
    Qo::String PackTrailerTexture;
    Qo::String NameKey;
    Qo::String DescriptionKey;
    Qo::String PackageName;
    Qo::String PackageKey;
    Qo::String FileName;
    Qo::String PackageDesc;
    Qo::String BuyPopupKey;
    int32_t UpdatetoVersion = 0;
    int32_t AllTimeLBID = -1;
    int32_t WeeklyLBID = -1;
    int32_t MultiLBID = -1;
    int32_t ExtraLBID = -1;
    bool FreeTable = false;
    bool ComingSoon = false;
    bool TrailerDisabled = false;
    bool Announced = true;
    float SkinColor1[3] = {140 / 255.0f, 140 / 255.0f, 140 / 255.0f};
    float SkinColor2[3] = {140 / 255.0f, 140 / 255.0f, 140 / 255.0f};
    Qo::String SkinPath;
    bool New = false;     // new whatever the date (records made in code)
    int32_t NewDate = -1; // "New": the last day the table counts as new (days since 0001-01-01), -1 none
    int32_t RequiredAppVersion = 1;
    Qo::String DownloadDisabledKey;
    int32_t DownloadSize = 50;
    uint32_t CRC = 0;
    Qo::String FeaturesKey;
    Qo::String TrailerURL;
    Qo::String DLCServer;
    Qo::String ShortName;
    Qo::String ComingSoonPopupKey;
    bool BaseTable = false;
    bool IsGroup = false;
    int8_t SkinOfTable = -1;

    Qo::SharedPointer<Qo::Texture> icon;
    Qo::SharedPointer<Qo::Texture> iconUnlocked;
    Qo::DynamicArray<OfferID> offerIDs;

    // The first offer of that kind, null when none.
    const OfferID* GetOfferID(int kind) const;
    // The caller keeps the index in range.
    const OfferID* GetOfferIDAt(int index) const { return &offerIDs[index]; }
    // By calendar date only: today (UTC) not after the "New" date.
    bool IsNew() const;
};

struct OfferIDSet {
    int32_t ContextID = -1;
    Qo::DynamicArray<OfferID> offerIDs;

    const OfferID* GetOfferID(int kind) const;
};

// Appends the offers of an "OfferIDs_<TitleID>" list: each struct with a numeric "Type"
// (through the serializer's named constants when there is one) and a text "ID" is one offer;
// other elements are passed over. Returns the structs skipped for a missing or bad key.
int ReadOfferList(Qo::DynamicArray<OfferID>& offers, const Qo::ConfigValue& list,
                  cConfigSerializer* serializer);

class Catalogue {
public:
    virtual ~Catalogue() {}
    // The downloaded catalogue's records, in its order.
    virtual int previewTableCount() { return 0; }
    virtual PreviewTableRecord* previewTable(int index) {
        (void)index;
        return nullptr;
    }
    // The index of the offer-id set for the table, -1 when none.
    virtual int FindOfferIDSet(int contextId) {
        (void)contextId;
        return -1;
    }
    virtual const OfferIDSet* offerIDSet(int index) {
        (void)index;
        return nullptr;
    }
    // Triggered whenever the catalogue changed.
    PlatformLib::Event<void()> changed;
};

Catalogue& catalogue();
// Null puts the empty default back.
void setCatalogue(Catalogue* seam);

} // namespace CatalogueSeams
