#pragma once

#include <stddef.h>

#include "PlatformLib/PLock.h"
#include "PlatformLib/ShutdownHandler.h"
#include "Qo/Array.h"

namespace PlatformLib {

// Recycles fixed-size blocks: a freed block goes onto a free list and the next Alloc takes
// the block freed last. Blocks go back to the system only in Shutdown (and when a pool
// object is destroyed). Alloc and Free are locked: pooled objects are created and released
// on several threads.
class ObjectPool : public Shutdownable {
public:
    ObjectPool(int objectSize, int reserved);
    ~ObjectPool() override;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    void* Alloc(int size);
    void Free(void* block);
    void Shutdown();
    void Shutdown_AtExit() override { Shutdown(); }

    int GetObjectSize() const { return m_objectSize; }
    // Blocks handed out and not yet freed.
    int GetLiveCount() const { return m_liveCount; }
    int GetFreeCount() const { return m_freeList.count; }

private:
    void ReleaseFreeBlocks();

    PLock m_lock;
    Qo::DynamicArray<void*> m_freeList;
    int m_objectSize;
    int m_liveCount;
};

// Gives T one pool for all its objects; `new T` and `delete` go through it.
template <class T> class PooledObject {
public:
    // Never destroyed: pooled objects held by other statics are released during exit, in
    // whatever order the program's and its libraries' statics go.
    static ObjectPool& GetObjectPool() {
        static ObjectPool* pool = new ObjectPool(int(sizeof(T)), 16);
        return *pool;
    }

    static void* operator new(size_t size) {
        ObjectPool& pool = GetObjectPool();
        CheckSize(pool, size);
        return pool.Alloc(pool.GetObjectSize());
    }

    static void operator delete(void* block) {
        if (block)
            GetObjectPool().Free(block);
    }

    // Construction in place stays possible.
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    static void CleanupGlobalMemory() { GetObjectPool().Shutdown(); }

private:
    static void CheckSize(ObjectPool& pool, size_t size);
};

// A derived class larger than T cannot live in T's blocks.
void ObjectPoolSizeMismatch(size_t size, int blockSize);

template <class T> void PooledObject<T>::CheckSize(ObjectPool& pool, size_t size) {
    if (size > size_t(pool.GetObjectSize()))
        ObjectPoolSizeMismatch(size, pool.GetObjectSize());
}

} // namespace PlatformLib
