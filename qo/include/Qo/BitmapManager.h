#pragma once

// The per-context records of the bitmap repository's textures, and the repository's list
// of them. A record per repository slot holds the use count on the context, the GL name
// and the buffers of mip levels locked for writing.

#include <cstdint>

#include "Qo/Array.h"

namespace Qo {

class GraphicsContext;
class Texture;

class BitmapManager {
public:
    struct Record {
        int32_t useCount;
        uint32_t name; // GL texture (a frame buffer's depth entry: its renderbuffer)
        void* lockBuffers[16];
    };

    BitmapManager* previous = nullptr;
    BitmapManager* next = nullptr;
    GraphicsContext* context;
    DynamicArray<Record> records;

    // Registers with the bitmap repository, which sizes the table.
    explicit BitmapManager(GraphicsContext& context);
    ~BitmapManager();
    BitmapManager(const BitmapManager&) = delete;
    BitmapManager& operator=(const BitmapManager&) = delete;

    // Grows to n zeroed records; a smaller n only lowers the count (records stay allocated).
    void setNBitmaps(int n);
    void allBitmapsDeleted() { records.count = 0; }
};

// The process-wide table of textures by slot. Here: the slots' count and the list of
// bitmap managers that mirror them; loading and adding textures come with the repository.
class BitmapRepository {
public:
    struct TextureNode {
        char* name;
        int32_t nameLength;
        Texture* texture;
    };

    DynamicArray<TextureNode> slots;
    BitmapManager* firstManager = nullptr;
    BitmapManager* lastManager = nullptr;

    int nTextures() const { return slots.getCount(); }
    // Appends the manager and sizes it to nTextures().
    void registerBitmapManager(BitmapManager& manager);
    void unregisterBitmapManager(BitmapManager& manager);
    // Every manager, in list order, to nTextures().
    void updateBitmapManagers();
};

extern BitmapRepository bitmapRepository;

} // namespace Qo
