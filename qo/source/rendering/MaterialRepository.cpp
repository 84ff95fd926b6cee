/*
 * Gives materials their slots and groups equal ones under a shared prototype index. A material
 * must have a slot from add before setPrototypeIndexOn can place it in the hash table, whose
 * chains link slots through Entry::next. cleanup frees the slots of materials nobody else holds,
 * and add fills them again. The public operations here lock the mutex that guards slots and
 * chains.
 */
#include "Qo/Fatal.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

namespace {

// Registered at static initialisation; the engine's shut-down runs the exit table.
struct RegisterShutdown {
    RegisterShutdown() { addAtExit(wrapper_shutdown<MaterialRepository>, &materialRepository, 1100); }
} registerShutdown;

} // namespace

MaterialRepository::MaterialRepository() {
    for (int32_t& head : buckets)
        head = -1;
}

MaterialRepository::~MaterialRepository() {}

void MaterialRepository::add(Material& material, bool tell) {
    MutexLock lock(mutex);
    int freeSlot = -1;
    for (int i = 0; i < entries.getCount(); ++i) {
        if (entries[i].material.get() == &material)
            return;
        // The search goes on after a free slot is found, since the material may still turn up in a
        // later one.
        if (entries[i].material.isNull())
            freeSlot = i;
    }
    if (freeSlot >= 0) {
        material.repositoryIndex = freeSlot;
        entries[freeSlot].material = &material;
        // Reusing a slot leaves the count unchanged, so the managers need no word of it. After
        // appending with tell false, the caller has to update them.
        return;
    }
    material.repositoryIndex = entries.getCount();
    entries.add(Entry{SharedPointer<Material>(&material), -1});
    if (tell)
        tellManagers();
}

void MaterialRepository::setPrototypeIndexOn(Material& material, const MaterialPrototype& prototype) {
    if (material.repositoryIndex < 0)
        fatal("MaterialRepository::setPrototypeIndexOn: the material has no slot");
    MutexLock lock(mutex);
    const uint32_t hash = prototype.hash(material);
    int32_t* link = &buckets[hash % bucketCount];
    // A chain holds one material per prototype; a match copies its index and is not linked itself.
    // Hashes are compared first because a bucket also holds different hashes with the same
    // remainder.
    while (*link != -1) {
        const Material& other = *entries[*link].material;
        if (prototype.hash(other) == hash && prototype.equals(other, material)) {
            material.prototypeIndex = other.prototypeIndex;
            return;
        }
        link = &entries[*link].next;
    }
    material.prototypeIndex = prototypeCount++;
    *link = material.repositoryIndex;
    entries[material.repositoryIndex].next = -1;
}

void MaterialRepository::cleanup() {
    MutexLock lock(mutex);
    bool released = false;
    for (Entry& entry : entries) {
        // A count of 1 means the repository's own reference is the last. Slots are emptied, not
        // closed up, so the indices held by other materials stay valid.
        if (!entry.material.isNull() && entry.material->getReferenceCount() == 1) {
            entry.material = nullptr;
            released = true;
        }
    }
    if (!released)
        return;
    // Emptied entries must leave their chains, because setPrototypeIndexOn follows each chained
    // entry's material without a null check. Working on the link itself treats bucket heads and
    // inner entries alike, and after a removal the same link is tested again.
    for (int32_t& head : buckets) {
        int32_t* link = &head;
        while (*link != -1) {
            Entry& entry = entries[*link];
            if (entry.material.isNull())
                *link = entry.next;
            else
                link = &entry.next;
        }
    }
}

void MaterialRepository::resolveBitmapReferences() {
    MutexLock lock(mutex);
    for (Entry& entry : entries)
        if (!entry.material.isNull())
            entry.material->resolveBitmapReferences();
}

void MaterialRepository::shutdown() {
    MutexLock lock(mutex);
    entries.destroy();
    // The chains hold indices into entries, so they must be emptied along with it.
    for (int32_t& head : buckets)
        head = -1;
}

} // namespace Qo
