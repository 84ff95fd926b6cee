/*
 * Hands out memory blocks under one lock and asks the system for a new one only when the free list
 * is empty. A recycled block is not checked against the requested size, so callers of one pool
 * must keep to one size. Shutdown also zeroes the live count, whatever is still handed out.
 */
#include "PlatformLib/ObjectPool.h"

#include <new>
#include <stdio.h>

#include "Qo/Fatal.h"

namespace PlatformLib {

ObjectPool::ObjectPool(int objectSize, int reserved) : m_objectSize(objectSize), m_liveCount(0) {
    if (reserved > 0)
        m_freeList.reserve(reserved);
}

ObjectPool::~ObjectPool() {
    // Free blocks belong to nobody else; returning them keeps leak checkers quiet at exit.
    ReleaseFreeBlocks();
}

void* ObjectPool::Alloc(int size) {
    if (size < 0)
        Qo::fatal("ObjectPool: negative block size");
    ScopedLock<PLock> guard(m_lock);
    void* block;
    if (m_freeList.count > 0) {
        block = m_freeList.getLast();
        m_freeList.remove();
    } else
        block = ::operator new(size_t(size));
    ++m_liveCount;
    return block;
}

void ObjectPool::Free(void* block) {
    ScopedLock<PLock> guard(m_lock);
    m_freeList.add(block);
    --m_liveCount;
}

void ObjectPool::Shutdown() {
    ScopedLock<PLock> guard(m_lock);
    ReleaseFreeBlocks();
    m_freeList.destroy();
    m_liveCount = 0;
}

// Takes no lock itself: Shutdown calls it with the lock held, the destructor without.
void ObjectPool::ReleaseFreeBlocks() {
    for (int i = 0; i < m_freeList.count; ++i)
        ::operator delete(m_freeList[i]);
    m_freeList.removeAll();
}

void ObjectPoolSizeMismatch(size_t size, int blockSize) {
    fprintf(stderr, "pooled object of %zu bytes in a pool of %d-byte blocks\n", size, blockSize);
    Qo::fatal("ObjectPool: object larger than its pool's blocks");
}

} // namespace PlatformLib
