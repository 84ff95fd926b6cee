#pragma once

// The catalogue's run-time classes for its configuration files: the preview record of a table
// ("cPreviewTableInfo", the table list's record type), the offer-id set ("cOfferIDSet"), the
// date and the tournament record (no file fills tournaments). The records take their keys
// through the class record's custom entries, so that named constants of the file apply.

#include "App/CatalogueSeams.h"
#include "GUI/RTISystem/ClassRTI.h"

#include "Qo/FileSystem.h"
#include "Qo/String.h"

typedef CatalogueSeams::PreviewTableRecord cPreviewTableInfo;
typedef CatalogueSeams::OfferIDSet cOfferIDSet;
typedef CatalogueSeams::OfferID sOfferID;

namespace CatalogueData {

// Longest icon or skin name a pack may give.
enum { kMaxAssetName = 128 };

// A texture or folder name from a pack: not empty, at most 128 bytes, no "..", no leading "/",
// no "\", "|" or NUL.
bool IsSafeAssetName(const Qo::PureString& name);

// The class records; objects of "cPreviewTableInfo" are cPreviewTableInfo, of "cOfferIDSet"
// cOfferIDSet.
cClassRTIBase& PreviewTableInfoClass();
cClassRTIBase& OfferIDSetClass();

// Finishes a record read from a pack: the icons (the repository, else the pack, else the game
// data folder; an icon found nowhere empties the offers), GUIIndex and SkinPath.
void FinishPreviewTable(cPreviewTableInfo& record, Qo::FileSystem* pack, const Qo::PureString& prefix);

// The texture of that name: the repository's, else read from the pack (prefix and name), else from the game
// data folder. Null when the name is refused or nothing reads it.
Qo::SharedPointer<Qo::Texture> LoadCatalogueTexture(const Qo::PureString& name, Qo::FileSystem* pack,
                                                    const Qo::PureString& prefix);

// Appends the offers of an "OfferIDs_<TitleID>" list (structs with "Type" and "ID"; others
// skipped and logged).
void ReadOfferList(Qo::DynamicArray<sOfferID>& offers, const Qo::ConfigValue& list,
                   cConfigSerializer* serializer);

// A signed 32-bit number of a configuration value (decimal, 0x hexadecimal, leading-0 octal).
bool ConfigS32(const Qo::ConfigValue& value, int32_t& out);

} // namespace CatalogueData
