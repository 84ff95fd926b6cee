#include "App/CatalogueSeams.h"

#include "Qo/Time.h"

namespace CatalogueSeams {

namespace {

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
    return int64_t(NewDate) >= today;
}

const OfferID* OfferIDSet::GetOfferID(int kind) const {
    return firstOfKind(offerIDs, kind);
}

Catalogue& catalogue() {
    return *current();
}

void setCatalogue(Catalogue* seam) {
    static Catalogue empty;
    current() = seam ? seam : &empty;
}

} // namespace CatalogueSeams
