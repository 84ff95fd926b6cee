/*
 * Keeps one global list of image loaders, sorted by priority, and picks a loader for a stream.
 * Loading by file name opens the file and passes the stream on; the stream overload makes sure
 * loaders are registered, then asks each in list order whether it can load. The registration
 * functions change the list under registrationMutex, but the search walks it without the lock, so
 * loaders must not come or go during a load.
 */
#include "Qo/BitmapLoader.h"

#include "Qo/BitmapLoaders.h"
#include "Qo/Fatal.h"
#include "Qo/FileSystem.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"
#include "Qo/Thread.h"

namespace Qo {

// Registration order; equal priorities end up in the reverse of it: DDS, the engine's
// format, TGA.
BitmapLoader* const engineBitmapLoaders[] = {&bitmapLoader_dds, &bitmapLoader_qo, &bitmapLoader_tga};
const int engineBitmapLoaderCount = 3;

BitmapLoader::LoaderList BitmapLoader::m_loaders;

namespace {

Mutex registrationMutex;
bool registered = false; // set by any registration, under registrationMutex

void ensureRegistered() {
    MutexLock lock(registrationMutex);
    // A program that registers its own loaders before the first load gets only those, unless it
    // also calls registerEngineLoaders.
    if (!registered)
        BitmapLoader::registerEngineLoaders();
}

} // namespace

BitmapLoader::BitmapLoader(const ConstString& loaderName, int loaderPriority)
    : name(loaderName), priority(loaderPriority) {}

BitmapLoader::~BitmapLoader() {
    if (isLinked())
        unlink();
}

void BitmapLoader::link() {
    if (isLinked())
        fatal("BitmapLoader registered twice");
    BitmapLoader* before = m_loaders.head;
    // Stops at the first loader of equal or lower priority, so the newest goes ahead of its
    // equals: adding a 3 to 5, 3, 1 puts it right after the 5. With none found it goes to the
    // tail.
    while (before && before->priority > priority)
        before = before->next;
    next = before;
    previous = before ? before->previous : m_loaders.tail;
    if (previous)
        previous->next = this;
    else
        m_loaders.head = this;
    if (before)
        before->previous = this;
    else
        m_loaders.tail = this;
}

void BitmapLoader::unlink() {
    if (previous)
        previous->next = next;
    else if (m_loaders.head == this)
        m_loaders.head = next;
    if (next)
        next->previous = previous;
    else if (m_loaders.tail == this)
        m_loaders.tail = previous;
    previous = nullptr;
    next = nullptr;
}

void BitmapLoader::registerLoaders(BitmapLoader* const* loaders, int count) {
    MutexLock lock(registrationMutex);
    for (int i = 0; i < count; ++i)
        loaders[i]->link();
    registered = true;
}

void BitmapLoader::registerEngineLoaders() {
    registerLoaders(engineBitmapLoaders, engineBitmapLoaderCount);
}

// Leaves registered as it is: once it is set, later loads find an empty list and return null until
// loaders are registered again.
void BitmapLoader::unregisterAll() {
    MutexLock lock(registrationMutex);
    while (m_loaders.head)
        m_loaders.head->unlink();
}

Texture* BitmapLoader::sloadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                    VMemoryAllocator_Raw* pixelAllocator) {
    ensureRegistered();
    for (BitmapLoader* loader = m_loaders.head; loader; loader = loader->next) {
        // The first loader that accepts decides, even when it then fails.
        if (loader->canLoad(stream))
            return loader->loadTexture(stream, objectAllocator, pixelAllocator);
    }
    return nullptr;
}

Texture* BitmapLoader::sloadTexture(const PureString& fileName, VMemoryAllocator_Raw* objectAllocator,
                                    VMemoryAllocator_Raw* pixelAllocator) {
    if (log_bitmap.isEnabled(LogLevel_INFO))
        log_bitmap.log_(LogLevel_INFO, "Load texture: %n", fileName);
    InputStream* stream = fileSystem_default.eopen(fileName);
    if (!stream)
        return nullptr;
    Texture* texture = sloadTexture(*stream, objectAllocator, pixelAllocator);
    // Closed before the result is tested, so that a failed load closes the file too.
    fileSystem_default.close(*stream);
    if (!texture)
        return nullptr;
    if (log_bitmap.isEnabled(LogLevel_INFO))
        log_bitmap.log_(LogLevel_INFO, "Texture loaded: %n", fileName);
    texture->name = fileName;
    return texture;
}

} // namespace Qo
