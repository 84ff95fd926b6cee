#pragma once

// Readers of texture files. The loader is chosen by the file's content, never by its name:
// each registered loader in priority order is asked whether it can read the stream, and the
// first that says yes builds the texture.

#include "Qo/String.h"

namespace Qo {

class InputStream;
class Texture;
class VMemoryAllocator_Raw;

class BitmapLoader {
public:
    // Links in the class-wide list.
    BitmapLoader* previous = nullptr;
    BitmapLoader* next = nullptr;
    ConstString name; // a literal
    int priority;

    struct LoaderList {
        BitmapLoader* head = nullptr;
        BitmapLoader* tail = nullptr;
    };
    // Highest priority first; among equal priorities the later registration first.
    static LoaderList m_loaders;

    // Not yet registered: registration happens from an explicit list (registerLoaders), so
    // that the order never depends on the order of static initialisation.
    BitmapLoader(const ConstString& loaderName, int loaderPriority);
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    virtual ~BitmapLoader();

    // Reads at most the few bytes that identify the format and moves back over them.
    virtual bool canLoad(InputStream& stream) = 0;
    // A new texture with a reference count of 0, or null. The object allocator would hold
    // the texture object, the pixel allocator its pixels; null means the heap.
    virtual Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                 VMemoryAllocator_Raw* pixelAllocator) = 0;
    // Reads the file's pixels into an existing texture. A format that cannot says false.
    virtual bool reloadTexture(InputStream& stream, Texture& texture) {
        (void)stream, (void)texture;
        return false;
    }

    // Inserts the loader before the first one whose priority is lower or equal, else at the
    // tail. Linking a linked loader is a programming error.
    void link();
    void unlink();
    bool isLinked() const { return m_loaders.head == this || previous != nullptr; }

    // Links the loaders in the order given.
    static void registerLoaders(BitmapLoader* const* loaders, int count);
    // The engine's own loaders, from engineBitmapLoaders. Runs on the first texture load
    // unless loaders were registered before.
    static void registerEngineLoaders();
    static void unregisterAll();

    // From the stream's current position with the first loader that accepts it; null when
    // none does or when that one fails. The texture has no name.
    static Texture* sloadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                 VMemoryAllocator_Raw* pixelAllocator);
    // Opens the file on fileSystem_default; a texture that comes out is named after it.
    static Texture* sloadTexture(const PureString& fileName, VMemoryAllocator_Raw* objectAllocator,
                                 VMemoryAllocator_Raw* pixelAllocator);
};

// The engine's loaders in registration order (DDS, the engine's own format, TGA), so that
// the list reads: engine format, TGA, DDS.
extern BitmapLoader* const engineBitmapLoaders[];
extern const int engineBitmapLoaderCount;

} // namespace Qo
