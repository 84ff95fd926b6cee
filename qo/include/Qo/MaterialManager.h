#pragma once

// The process-wide material repository, which gives every material in use its slot and
// groups materials into prototype groups, and the per-context material managers, which
// keep one entry per repository slot.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/Thread.h"

namespace Qo {

class EffectMaterial;
class GraphicsContext;
class Material;

class MaterialManager {
public:
    struct Entry {
        int32_t useCount;
        void* data; // the material kind's per-context objects; null while useCount is 0
    };

    MaterialManager* previous = nullptr;
    MaterialManager* next = nullptr;
    GraphicsContext& context;
    DynamicArray<Entry> entries;

    // Registers with the material repository, which sizes it.
    explicit MaterialManager(GraphicsContext& ctx);
    ~MaterialManager();
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    // Appends zeroed entries up to n; never shrinks.
    void setNMaterials(int n);
};

// How a material kind tells which materials may share compiled programs: a hash of the
// prototype and a full comparison, asked only on equal hashes.
struct MaterialPrototype {
    uint32_t (*hash)(const Material& material);
    bool (*equals)(const Material& a, const Material& b);
};

// Slots are never compacted: a freed slot is reused by a later add. The mutex guards the
// slots, the buckets and the manager list (a main-thread caller may add while a loader
// thread adds a model's materials); reference counts are the materials' own, unguarded.
class MaterialRepository {
public:
    static constexpr int bucketCount = 512;

    struct Entry {
        SharedPointer<Material> material; // one reference; null for a free slot
        int32_t next;                     // next slot of the same prototype bucket, -1 ends
    };

    DynamicArray<Entry> entries;
    MaterialManager* firstManager = nullptr;
    MaterialManager* lastManager = nullptr;
    int32_t prototypeCount = 0; // the next prototype group number; never reused
    int32_t buckets[bucketCount];
    Mutex mutex;

    MaterialRepository();
    ~MaterialRepository();
    MaterialRepository(const MaterialRepository&) = delete;
    MaterialRepository& operator=(const MaterialRepository&) = delete;

    int getSlotCount() const { return entries.getCount(); }

    // Registers the material once: a material already in a slot changes nothing. Otherwise
    // it takes the highest free slot, else a new one; only a new slot with tellManagers
    // grows the managers at once.
    void add(Material& material, bool tellManagers);
    // Gives a material that has a slot its prototype group: the group of the first
    // prototype-equal material in its bucket, else a new group, and then its slot ends the
    // bucket's chain.
    void setPrototypeIndexOn(Material& material, const MaterialPrototype& prototype);
    // The same with the effect material's prototype hash and prototypeEquals.
    void setPrototypeIndexOn(EffectMaterial& material);
    // Frees every material that only the repository still references.
    void cleanup();
    // resolveBitmapReferences() of every material, in slot order.
    void resolveBitmapReferences();

    // Appends the manager and sizes it to the slot count.
    void registerMaterialManager(MaterialManager& manager);
    void unregisterMaterialManager(MaterialManager& manager);
    void updateMaterialManagers();

    // Drops every material reference and frees the table.
    void shutdown();

private:
    void tellManagers();
};

extern MaterialRepository materialRepository;

} // namespace Qo

QO_DECLARE_RELOCATABLE(Qo::MaterialRepository::Entry)
