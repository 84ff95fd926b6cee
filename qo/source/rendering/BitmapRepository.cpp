/*
 * Keeps a table of textures addressed by slot number. A slot is free (no name, no texture),
 * waiting (a name only) or filled, and slot 0 holds the missing texture that takes the place of
 * images that fail to load. The addTexture calls find or reserve a slot by name; loadTextures_
 * later reads the files of the waiting slots and then has the material references resolved. One
 * mutex guards the slots and is let go while files are looked up or read. The scaleDown_log
 * functions at the end stand apart: they shrink pixel blocks by powers of two.
 */
#include "Qo/BitmapLoader.h"
#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/FileSystem.h"
#include "Qo/Loadable.h"
#include "Qo/MaterialManager.h"
#include "Qo/Texture.h"
#include "Qo/TypeRegistry.h"

#include <climits>
#include <cstring>

namespace Qo {

namespace {

// The constructor of the static object below enters initialize and shutdown in the start and exit
// lists, so nothing in this code calls them directly.
struct RegisterStartAndExit {
    RegisterStartAndExit() {
        addAtStart(wrapper_initialize<BitmapRepository>, &bitmapRepository, 200);
        addAtExit(wrapper_shutdown<BitmapRepository>, &bitmapRepository, 1000);
    }
} registerStartAndExit;

// Equal lengths, and both null or both the same bytes.
bool sameName(const char* text, int length, const PureString& wanted) {
    // Lengths are compared first, so neither text needs a terminating 0. A null text and a
    // non-null one of length 0 do not match.
    if (length != wanted.getLength())
        return false;
    if (!text || !wanted.getText())
        return !text && !wanted.getText();
    return std::memcmp(text, wanted.getText(), size_t(length)) == 0;
}

// No separator goes between the parts, so the prefix has to bring its own: "textures/" and
// "wood.tga" give "textures/wood.tga".
String joined(const PureString& prefix, const PureString& name) {
    String path(prefix);
    path += name;
    return path;
}

// A named slot waiting for its file, with a copy of the name taken under the mutex.
struct PendingSlot {
    int slot;
    String name;
};

// Directory, then extension, then name.
struct PendingOrder {
    static int compare(const PendingSlot& a, const PendingSlot& b) {
        return directoryExtensionFilenameCompare(a.name, b.name);
    }
    // Slot and name move together; a name parted from its slot would put its image into another
    // slot.
    static void swap(PendingSlot& a, PendingSlot& b) {
        Qo::swap(a.slot, b.slot);
        Qo::swap(a.name, b.name);
    }
};

} // namespace

BitmapRepository::~BitmapRepository() {
    releaseSlots();
}

void BitmapRepository::initialize() {
    MutexLock lock(mutex);
    // The table must be empty, because the missing texture has to land in slot 0, the index
    // written into it below.
    if (slots.getCount() != 0)
        fatal("BitmapRepository::initialize on a table in use");
    PlaneTexture* missing = new PlaneTexture;
    missing->name = "MissingTexture";
    missing->width = 16;
    missing->height = 16;
    missing->nMipmaps = 1;
    missing->format = PixelFormat_RGBA8888;
    missing->repositoryIndex = 0;
    slots.add(TextureNode{nullptr, 0, missing});
    missingTexture = missing;
    // Lookup, loading, cleanup and the size sum start at this index and so pass over slot 0.
    reservedCount = 1;
}

void BitmapRepository::shutdown() {
    // The managers are told while the slots are still filled and before the mutex is taken.
    for (BitmapManager* m = firstManager; m; m = m->next)
        m->allBitmapsDeleted();
    MutexLock lock(mutex);
    releaseSlots();
    slots.destroy();
    searchPaths.destroy();
    missingTexture = nullptr;
    // Slot 0 is gone with the rest: a later initialize starts the table again.
    reservedCount = 0;
}

// Frees the names and drops the texture references but leaves the slot count as it is. It takes no
// lock itself: shutdown calls it with the mutex held, the destructor without.
void BitmapRepository::releaseSlots() {
    for (TextureNode& node : slots) {
        delete[] node.name;
        node.name = nullptr;
        node.nameLength = 0;
        node.texture = nullptr;
    }
}

// Linear search; the caller holds the mutex. A slot matches by its texture's own name or by the
// name it was reserved under, so a slot whose file failed to load is still found by its file name,
// although it holds the missing texture.
int BitmapRepository::findTextureLocked(const PureString& name) const {
    for (int i = reservedCount; i < slots.getCount(); ++i) {
        const TextureNode& node = slots[i];
        // A free slot holds nothing that could match.
        if (!node.name && node.texture.isNull())
            continue;
        if (!node.texture.isNull() &&
            sameName(node.texture->name.getText(), node.texture->name.getLength(), name))
            return i;
        if (sameName(node.name, node.nameLength, name))
            return i;
    }
    return -1;
}

int BitmapRepository::findTexture(const PureString& name) const {
    MutexLock lock(mutex);
    return findTextureLocked(name);
}

// Reserves a waiting slot with its own copy of the name, which remove, cleanup or releaseSlots
// frees. The caller holds the mutex.
int BitmapRepository::addNamedSlot(const PureString& name, bool resize) {
    const int slot = getFreeTexture(resize);
    // Taken only after getFreeTexture, which may grow the array and move its nodes.
    TextureNode& node = slots[slot];
    node.nameLength = name.getLength();
    node.name = new char[size_t(name.getLength()) + 1];
    if (name.getLength() > 0)
        std::memcpy(node.name, name.getText(), size_t(name.getLength()));
    node.name[name.getLength()] = 0;
    node.texture = nullptr;
    return slot;
}

// Search and reservation share one lock, so two threads asking for the same name get the same
// slot.
int BitmapRepository::addTexture(const PureString& name, bool resize) {
    MutexLock lock(mutex);
    const int found = findTextureLocked(name);
    return found >= 0 ? found : addNamedSlot(name, resize);
}

// A name already in the table wins. Otherwise the full name is reserved when there are no search
// paths or eexists gives 0; in the remaining case the short name is tried behind each search path
// and, failing that, reserved as it stands.
int BitmapRepository::addTexture(const PureString& name, const PureString& shortName, bool resize) {
    const int found = findTexture(name);
    if (found >= 0)
        return found;
    if (searchPaths.getCount() == 0 || fileSystem_default.eexists(name) == 0)
        return addTexture(name, resize);
    const int slot = addTextureUnderSearchPaths(shortName, resize);
    return slot >= 0 ? slot : addTexture(shortName, resize);
}

int BitmapRepository::addTexture_searchPath(const PureString& name, bool resize) {
    const int slot = addTextureUnderSearchPaths(name, resize);
    if (slot >= 0)
        return slot;
    if (fileSystem_default.errorHandler)
        fileSystem_default.errorHandler->onError();
    // Callers expect a usable slot: the missing texture's.
    return 0;
}

// Returns -1 when no search path leads to a slot or a file. Known slots go before files: with
// paths "a/" and "b/", a slot named "b/x" is returned even if a file "a/x" exists. The caller must
// not hold the mutex.
int BitmapRepository::addTextureUnderSearchPaths(const PureString& name, bool resize) {
    {
        MutexLock lock(mutex);
        for (const String& prefix : searchPaths) {
            const int slot = findTextureLocked(joined(prefix, name));
            if (slot >= 0)
                return slot;
        }
    }
    // Existence is asked outside the mutex, which guards the slots only.
    for (const String& prefix : searchPaths) {
        const String path = joined(prefix, name);
        // addTexture searches again under the mutex, as another thread may have reserved the path
        // since the first pass.
        if (fileSystem_default.exists(path))
            return addTexture(path, resize);
    }
    return -1;
}

int BitmapRepository::nTextures() const {
    MutexLock lock(mutex);
    return slots.getCount();
}

bool BitmapRepository::hasTexture(int slot) const {
    MutexLock lock(mutex);
    return !slots[slot].texture.isNull();
}

// The slot must be in range. The lock ends with the call, so the pointer stays good only while
// something still holds a reference to the texture.
Texture* BitmapRepository::texture(int slot) const {
    MutexLock lock(mutex);
    return slots[slot].texture.get();
}

// Reuses the lowest free slot before growing the table; resize matters only when it grows. The
// slot still counts as free on return, so the caller must fill it under the same lock.
int BitmapRepository::getFreeTexture(bool resize) {
    for (int i = 0; i < slots.getCount(); ++i)
        if (!slots[i].name && slots[i].texture.isNull())
            return i;
    slots.add(TextureNode{nullptr, 0, nullptr});
    if (resize)
        updateBitmapManagers();
    return slots.getCount() - 1;
}

int BitmapRepository::add(Texture& texture, bool resize) {
    MutexLock lock(mutex);
    const int slot = getFreeTexture(resize);
    texture.repositoryIndex = slot;
    slots[slot].texture = &texture;
    return slot;
}

void BitmapRepository::remove(Texture& texture) {
    MutexLock lock(mutex);
    const int slot = texture.repositoryIndex;
    // The index stored in the texture must lead back to that texture, otherwise another texture's
    // slot would be emptied.
    if (slot < 0 || slot >= slots.getCount() || slots[slot].texture != &texture)
        fatal("BitmapRepository::remove of a texture that holds no slot");
    // Written before the node lets go of its reference, which may be the last one.
    texture.repositoryIndex = -1;
    TextureNode& node = slots[slot];
    delete[] node.name;
    node.name = nullptr;
    node.nameLength = 0;
    node.texture = nullptr;
}

int BitmapRepository::sizeInMainMemory() const {
    MutexLock lock(mutex);
    // Summed in 64 bits and capped at INT_MAX, so large totals do not wrap to negative values.
    int64_t total = 0;
    for (int i = reservedCount; i < slots.getCount(); ++i)
        if (!slots[i].texture.isNull())
            total += slots[i].texture->sizeInMainMemory();
    return total > INT_MAX ? INT_MAX : int(total);
}

// Drops textures that only their slot still refers to. The name goes too, which makes the slot
// free for reuse; asking for the same name later reserves a slot and loads the file again.
void BitmapRepository::cleanup() {
    MutexLock lock(mutex);
    for (int i = reservedCount; i < slots.getCount(); ++i) {
        TextureNode& node = slots[i];
        if (node.texture.isNull() || node.texture->getReferenceCount() != 1)
            continue;
        delete[] node.name;
        node.name = nullptr;
        node.nameLength = 0;
        node.texture->repositoryIndex = -1;
        node.texture = nullptr; // the last reference: the texture is destroyed
    }
}

void BitmapRepository::store(int slot, Texture* texture) {
    MutexLock lock(mutex);
    slots[slot].texture = texture;
}

bool BitmapRepository::loadTextures_(LoadEvents* events, bool substitute) {
    // A failed load always gets the missing texture: a named slot left empty would be
    // retried by every later call.
    (void)substitute;
    DynamicArray<PendingSlot> pending;
    {
        MutexLock lock(mutex);
        for (int i = reservedCount; i < slots.getCount(); ++i)
            if (slots[i].name && slots[i].texture.isNull())
                pending.add(PendingSlot{i, String(PureString(slots[i].name, slots[i].nameLength))});
    }
    // The list is a private copy, so sorting and loading need no lock.
    quickSort(pending.items, pending.count, PendingOrder());

    bool allLoaded = true;
    bool cancelled = false;
    for (const PendingSlot& entry : pending) {
        if (events) {
            // Once seen, a cancel request holds for all remaining entries. They get empty textures
            // and no begin or finished event, and do not turn the result to false.
            cancelled = cancelled || events->isCancelRequested();
            if (cancelled) {
                // Counts as loaded, so that no later call reads the file.
                PlaneTexture* empty = new PlaneTexture;
                empty->repositoryIndex = entry.slot;
                store(entry.slot, empty);
                continue;
            }
            events->onTextureLoadBegin(entry.slot);
        }
        Texture* loaded = BitmapLoader::sloadTexture(entry.name, objectAllocator, pixelAllocator);
        if (loaded) {
            loaded->repositoryIndex = entry.slot;
            store(entry.slot, loaded);
        } else {
            allLoaded = false;
            // The texture is now shared by slot 0 and this slot, so its count is above 1 and
            // cleanup leaves the slot alone.
            if (missingTexture)
                store(entry.slot, missingTexture); // it keeps index 0
        }
        if (events)
            events->onTextureLoadFinished(entry.slot);
    }
    materialRepository.resolveBitmapReferences();
    return allLoaded;
}

namespace {

// Averages blocks of 2^xShift by 2^yShift texels, channel by channel. Pitches are in bytes.
// Columns and rows that do not fill a block are dropped: a width of 5 with xShift 1 gives 2.
template <int Channels>
void scaleDown(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch, unsigned char* dst,
               int dstPitch, int xShift, int yShift) {
    const int outWidth = srcWidth >> xShift;
    const int outHeight = srcHeight >> yShift;
    const int shift = xShift + yShift;
    // Half the divisor, so the shift rounds to nearest: 10, 11, 12 and 14 sum to 47, and (47 + 2)
    // >> 2 is 12, where 47 >> 2 would be 11. Without any shift there is nothing to round.
    const unsigned rounding = shift > 0 ? 1u << (shift - 1) : 0;
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
            for (int c = 0; c < Channels; ++c) {
                unsigned sum = 0;
                for (int sy = 0; sy < 1 << yShift; ++sy) {
                    const unsigned char* row = src + ptrdiff_t((y << yShift) + sy) * srcPitch;
                    for (int sx = 0; sx < 1 << xShift; ++sx)
                        sum += row[((x << xShift) + sx) * Channels + c];
                }
                dst[ptrdiff_t(y) * dstPitch + x * Channels + c] = (unsigned char)((sum + rounding) >> shift);
            }
}

} // namespace

void scaleDown_log_rgb888(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch,
                          unsigned char* dst, int dstPitch, int xShift, int yShift) {
    scaleDown<3>(src, srcWidth, srcHeight, srcPitch, dst, dstPitch, xShift, yShift);
}

void scaleDown_log_rgba8888(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch,
                            unsigned char* dst, int dstPitch, int xShift, int yShift) {
    scaleDown<4>(src, srcWidth, srcHeight, srcPitch, dst, dstPitch, xShift, yShift);
}

} // namespace Qo
