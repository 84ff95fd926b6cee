/*
 * Keeps the per-context tables as long as the repositories they mirror. A manager links itself
 * into its repository's list when built and unlinks when destroyed; when a repository grows, it
 * walks that list and has each manager add zeroed records. A slot number therefore means the same
 * item in the repository and in each context's table.
 */
#include "../foundation/IntrusiveList.h"
#include "Qo/BitmapManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/SimpleMeshSurfaceRepository.h"
#include "Qo/Texture.h"

#include <cstring>

namespace Qo {

BitmapRepository bitmapRepository;
MaterialRepository materialRepository;
SimpleMeshSurfaceRepository simpleMeshSurfaceRepository;

namespace {

// Appends zeroed items until the array holds n.
template <class T> void growZeroed(DynamicArray<T>& array, int n) {
    while (array.getCount() < n)
        std::memset(static_cast<void*>(&array.add()), 0, sizeof(T));
}

} // namespace

BitmapManager::BitmapManager(GraphicsContext& ctx) : context(&ctx), owner(std::this_thread::get_id()) {
    bitmapRepository.registerBitmapManager(*this);
}

BitmapManager::~BitmapManager() {
    bitmapRepository.unregisterBitmapManager(*this);
}

// Only the thread that built the manager may resize it; calls from other threads return without
// effect, and find catches up later on the owning thread.
void BitmapManager::setNBitmaps(int n) {
    if (std::this_thread::get_id() != owner)
        return;
    if (n <= records.getCount())
        records.count = n;
    else
        growZeroed(records, n);
}

// Grows the table on demand for slots added since the last update. The result is null for a
// negative or unknown slot, and it points into records, so it should not be kept across a resize.
BitmapManager::Record* BitmapManager::find(int slot) {
    if (slot >= records.getCount())
        setNBitmaps(bitmapRepository.nTextures());
    return slot >= 0 && slot < records.getCount() ? &records[slot] : nullptr;
}

void BitmapRepository::registerBitmapManager(BitmapManager& manager) {
    Private::pushBack(firstManager, lastManager, manager);
    manager.setNBitmaps(nTextures());
}

void BitmapRepository::unregisterBitmapManager(BitmapManager& manager) {
    Private::unlinkNode(firstManager, lastManager, manager);
}

void BitmapRepository::updateBitmapManagers() {
    for (BitmapManager* m = firstManager; m; m = m->next)
        m->setNBitmaps(nTextures());
}

MaterialManager::MaterialManager(GraphicsContext& ctx) : context(ctx) {
    materialRepository.registerMaterialManager(*this);
}

MaterialManager::~MaterialManager() {
    materialRepository.unregisterMaterialManager(*this);
}

void MaterialManager::setNMaterials(int n) {
    growZeroed(entries, n);
}

void MaterialRepository::registerMaterialManager(MaterialManager& manager) {
    // Linking and sizing share one lock, so a material added at the same moment is either counted
    // here or announced to the new manager.
    MutexLock lock(mutex);
    Private::pushBack(firstManager, lastManager, manager);
    manager.setNMaterials(getSlotCount());
}

void MaterialRepository::unregisterMaterialManager(MaterialManager& manager) {
    MutexLock lock(mutex);
    Private::unlinkNode(firstManager, lastManager, manager);
}

void MaterialRepository::updateMaterialManagers() {
    MutexLock lock(mutex);
    tellManagers();
}

// Takes no lock itself; the caller must hold mutex.
void MaterialRepository::tellManagers() {
    for (MaterialManager* m = firstManager; m; m = m->next)
        m->setNMaterials(getSlotCount());
}

void SimpleMeshSurfaceRepository::registerContext(GraphicsContext& context) {
    Private::pushBack(firstContext, lastContext, context);
    context.updateManagers();
}

void SimpleMeshSurfaceRepository::unregisterContext(GraphicsContext& context) {
    Private::unlinkNode(firstContext, lastContext, context);
}

int SimpleMeshSurfaceRepository::addLocked(SimpleMeshSurfaceManager& surface) {
    MutexLock lock(mutex);
    return add(&surface);
}

void SimpleMeshSurfaceRepository::removeLocked(int slot) {
    MutexLock lock(mutex);
    remove(slot);
}

int SimpleMeshSurfaceRepository::getCountLocked() {
    MutexLock lock(mutex);
    return getCount();
}

void GraphicsContext::updateManagers() {
    growZeroed(meshSurfaceNodes, simpleMeshSurfaceRepository.getCountLocked());
}

} // namespace Qo
