/*
 * Keeps one global pointer to the collection services, with a static default object behind it.
 */
#include "KEL_GUI/Components/CollectionServices.h"

namespace {
cCollectionServices offline;
cCollectionServices* installed = nullptr;
} // namespace

cCollectionServices& GetCollectionServices() {
    return installed ? *installed : offline;
}

void SetCollectionServices(cCollectionServices* services) {
    installed = services;
}
