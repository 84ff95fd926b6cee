#pragma once

// The per-context entries of the material repository's slots, and the repository's list
// of them. The materials, their slots and prototype groups come with the material library.

#include <cstdint>

#include "Qo/Array.h"

namespace Qo {

class GraphicsContext;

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

class MaterialRepository {
public:
    int32_t slotCount = 0; // slots in the repository's table
    MaterialManager* firstManager = nullptr;
    MaterialManager* lastManager = nullptr;

    // Appends the manager and sizes it to the slot count.
    void registerMaterialManager(MaterialManager& manager);
    void unregisterMaterialManager(MaterialManager& manager);
    void updateMaterialManagers();
};

extern MaterialRepository materialRepository;

} // namespace Qo
