#pragma once

// The per-context records of the bitmap repository's textures, and the repository's list
// of them. A record per repository slot holds the use count on the context, the GL name,
// the buffers of mip levels locked for writing and the GL object's anisotropy.

#include <cstdint>
#include <thread>

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/Texture.h"
#include "Qo/Thread.h"

namespace Qo {

class GraphicsContext;
class LoadEvents;

class BitmapManager {
public:
    struct Record {
        int32_t useCount;
        uint32_t name; // GL texture (a frame buffer's depth entry: its renderbuffer)
        void* lockBuffers[16];
        // The GL object's MaxAnisotropy: the one it was made with and the one it holds now
        // (0: the GL default, which is 1).
        int16_t ownMaxAnisotropy;
        int16_t maxAnisotropy;
        // Made to minify through its mip levels; and whether it is bound now with a plain
        // linear minification instead (a surface drawn at least at the texture's size).
        bool mipmapped;
        bool levelsSkipped;
    };

    BitmapManager* previous = nullptr;
    BitmapManager* next = nullptr;
    GraphicsContext* context;
    DynamicArray<Record> records;
    // The thread that made the manager. It uses the records without a lock, so only it
    // resizes them: a resize asked on another thread (a texture added by a loader) is left
    // for the owner's next lookup.
    std::thread::id owner;

    // Registers with the bitmap repository, which sizes the table.
    explicit BitmapManager(GraphicsContext& context);
    ~BitmapManager();
    BitmapManager(const BitmapManager&) = delete;
    BitmapManager& operator=(const BitmapManager&) = delete;

    // Grows to n zeroed records; a smaller n only lowers the count (records stay allocated).
    // Does nothing on a thread other than the owner.
    void setNBitmaps(int n);
    // The record of a repository slot, the records first grown to the repository's count when
    // the slot lies beyond them; null for a slot the repository does not have. Owner only.
    Record* find(int slot);
    void allBitmapsDeleted() { records.count = 0; }
};

// The process-wide table of textures by slot, and the list of bitmap managers that mirror
// it. Slot 0 holds the missing texture once initialize() ran. A slot is free (no name, no
// texture), named (waiting for loadTextures_), loaded from its file, or added at run time.
class BitmapRepository {
public:
    struct TextureNode {
        char* name; // allocated with new[]; null for none
        int32_t nameLength;
        SharedPointer<Texture> texture; // the repository's reference
    };

    Texture* missingTexture = nullptr; // "MissingTexture", 16x16 RGBA8888 without pixels
    // Slots at the start that lookups, loading, cleanup and sizeInMainMemory skip.
    int32_t reservedCount = 0;
    mutable Mutex mutex; // guards the slot table; never held while a file is read
    // Null: the heap. Nothing sets them.
    VMemoryAllocator_Raw* objectAllocator = nullptr;
    VMemoryAllocator_Raw* pixelAllocator = nullptr;
    DynamicArray<TextureNode> slots;
    BitmapManager* firstManager = nullptr;
    BitmapManager* lastManager = nullptr;
    DynamicArray<String> searchPaths; // directory prefixes; nothing adds one

    BitmapRepository() {}
    ~BitmapRepository();
    BitmapRepository(const BitmapRepository&) = delete;
    BitmapRepository& operator=(const BitmapRepository&) = delete;

    // Slot 0 with the missing texture; lookups start after it.
    void initialize();
    // Managers emptied, every slot released, the tables freed.
    void shutdown();

    // The slot that holds or will hold the texture of that name: a slot whose texture or
    // name matches, else a new named slot.
    int addTexture(const PureString& name, bool resize);
    // The form of materials that name a texture by path and by plain name: the plain name is
    // looked for under the search paths only when the path does not exist.
    int addTexture(const PureString& name, const PureString& shortName, bool resize);
    // The name under the search paths only. Not found there: reported to the default file
    // system's error handler, and the answer is slot 0, the missing texture.
    int addTexture_searchPath(const PureString& name, bool resize);
    // The first slot after the reserved ones whose texture or name equals the name, else -1.
    int findTexture(const PureString& name) const;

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
    // Bytes of pixels the textures after the reserved slots hold in main memory.
    int sizeInMainMemory() const;
    // Frees every texture after the reserved slots that only the repository references, and
    // its slot. Main thread.
    void cleanup();
    // Reads every named slot that has no texture yet, by directory, extension and name, then
    // lets the materials fetch their textures again. A texture that does not load leaves the
    // missing texture in its slot (the name stays) and makes the result false, whether or not
    // substitute is asked for. Once events ask to cancel, the remaining slots get an empty
    // texture and no events. Files are read outside the mutex.
    bool loadTextures_(LoadEvents* events, bool substitute);

    // Appends the manager and sizes it to nTextures().
    void registerBitmapManager(BitmapManager& manager);
    void unregisterBitmapManager(BitmapManager& manager);
    // Every manager, in list order, to nTextures().
    void updateBitmapManagers();

private:
    int findTextureLocked(const PureString& name) const;
    int addNamedSlot(const PureString& name, bool resize);
    // A slot for the name under the first search path that has it (looked up, else the first
    // whose file exists); -1 when none does.
    int addTextureUnderSearchPaths(const PureString& name, bool resize);
    void store(int slot, Texture* texture);
    void releaseSlots();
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

// Moved as bytes when the table grows: copying would touch the reference counts of every
// texture, which the main thread may be changing while a loader thread adds one.
QO_DECLARE_RELOCATABLE(Qo::BitmapRepository::TextureNode)
