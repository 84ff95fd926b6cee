#pragma once

// The per-context records of the bitmap repository's textures, and the repository's list
// of them. A record per repository slot holds the use count on the context, the GL name
// and the buffers of mip levels locked for writing.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/Texture.h"
#include "Qo/Thread.h"

namespace Qo {

class GraphicsContext;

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

// The process-wide table of textures by slot, and the list of bitmap managers that mirror
// it. Here: the slots of textures made at run time; loading by name comes with the
// repository's loader.
class BitmapRepository {
public:
    struct TextureNode {
        char* name; // allocated with new[]; null for none
        int32_t nameLength;
        SharedPointer<Texture> texture; // the repository's reference
    };

    mutable Mutex mutex; // guards the slot table
    DynamicArray<TextureNode> slots;
    BitmapManager* firstManager = nullptr;
    BitmapManager* lastManager = nullptr;

    int nTextures() const;
    bool hasTexture(int slot) const;
    // No range check: callers pass slots the repository gave them.
    Texture* texture(int slot) const;
    // The lowest slot without name and texture, else a new one; with resize every manager
    // is sized to the new slot count. Callers hold the mutex.
    int getFreeTexture(bool resize);
    // Puts a texture made at run time into the lowest free slot, taking a reference to it
    // (releasing what the slot held), and stores the slot in the texture.
    int add(Texture& texture, bool resize);
    // Empties the texture's slot: index -1, the slot's name freed, its reference released
    // (which may destroy the texture). A texture in no slot is a programming error.
    void remove(Texture& texture);
    // Appends the manager and sizes it to nTextures().
    void registerBitmapManager(BitmapManager& manager);
    void unregisterBitmapManager(BitmapManager& manager);
    // Every manager, in list order, to nTextures().
    void updateBitmapManagers();
};

extern BitmapRepository bitmapRepository;

// Box filters that reduce an image by 2^xShift across and 2^yShift down: each output byte
// is the rounded mean of its block's source bytes, channel by channel. Rows are walked with
// the given strides, so both images may be parts of larger ones.
void scaleDown_log_rgb888(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch,
                          unsigned char* dst, int dstPitch, int xShift, int yShift);
void scaleDown_log_rgba8888(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch,
                            unsigned char* dst, int dstPitch, int xShift, int yShift);

} // namespace Qo
