#include "App/CatalogueSeams.h"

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
