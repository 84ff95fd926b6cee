/*
 * Finds a table's offers, decides whether it still counts as new, reads offer lists from
 * configuration values, and holds the one catalogue that callers reach through catalogue(). Both
 * record types search their offers through the same helper.
 */
#include "App/CatalogueSeams.h"

#include "GUI/RTISystem/ConfigSerializer.h"

#include "Qo/Config.h"
#include "Qo/Time.h"

namespace CatalogueSeams {

namespace {

// With duplicates of a kind the first one wins. The pointer leads into the array, so it must not
// be kept across changes to it.
const OfferID* firstOfKind(const Qo::DynamicArray<OfferID>& offers, int kind) {
    for (int i = 0; i < offers.count; ++i)
        if (offers[i].kind == kind)
            return &offers[i];
    return nullptr;
}

// Function-local so that objects built during static initialisation can use them.
Catalogue*& current() {
    static Catalogue empty;
    static Catalogue* seam = &empty;
    return seam;
}

} // namespace

const OfferID* PreviewTableRecord::GetOfferID(int kind) const {
    return firstOfKind(offerIDs, kind);
}

bool PreviewTableRecord::IsNew() const {
    if (New)
        return true;
    if (NewDate < 0)
        return false;
    Qo::BigTime now;
    now.setToUtcTime();
    const int64_t today = int64_t(now) / Qo::bigTimeUnitsPerSecond / 86400;
    // The "New" day itself still counts: with NewDate 100 the table is new on day 100 and no
    // longer on day 101.
    return int64_t(NewDate) >= today;
}

const OfferID* OfferIDSet::GetOfferID(int kind) const {
    return firstOfKind(offerIDs, kind);
}

// Appends without clearing or checking for duplicates. A list of a full offer, a plain text and a
// struct without "ID" adds one entry and returns 1.
int ReadOfferList(Qo::DynamicArray<OfferID>& offers, const Qo::ConfigValue& list,
                  cConfigSerializer* serializer) {
    if (list.isStruct() || list.isString())
        return 0; // only a list holds offers
    int skipped = 0;
    for (int i = 0; i < list.getCount(); ++i) {
        const Qo::Config* offer = list[i].getStruct();
        if (offer == nullptr)
            continue;
        const Qo::ConfigValue* kind = offer->findConfigValue(Qo::ConstString("Type"));
        const Qo::ConfigValue* id = offer->findConfigValue(Qo::ConstString("ID"));
        // Resolved before the checks below, so a named constant has to yield the text of a whole
        // number.
        if (kind != nullptr && serializer != nullptr)
            kind = &serializer->GetValue(*kind);
        if (kind == nullptr || id == nullptr || !id->isString() || !kind->isString() ||
            !kind->getString().isS32()) {
            ++skipped;
            continue;
        }
        OfferID& entry = offers.add();
        entry.kind = kind->getString().asS32();
        entry.id = id->getString();
    }
    return skipped;
}

Catalogue& catalogue() {
    return *current();
}

// Subscriptions to changed belong to the catalogue object and do not move to the new one.
void setCatalogue(Catalogue* seam) {
    static Catalogue empty;
    current() = seam ? seam : &empty;
}

} // namespace CatalogueSeams
