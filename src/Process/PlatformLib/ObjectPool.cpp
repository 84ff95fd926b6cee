#include "PlatformLib/ObjectPool.h"

#include <new>
#include <stdio.h>

#include "Qo/Fatal.h"

namespace PlatformLib {

ObjectPool::ObjectPool(int objectSize, int reserved)
    : m_freeList(nullptr), m_freeCount(0), m_freeCapacity(0), m_objectSize(objectSize), m_liveCount(0)
{
    if (reserved > 0) {
        m_freeList = new void*[reserved];
        m_freeCapacity = reserved;
    }
}

ObjectPool::~ObjectPool()
{
    // Free blocks belong to nobody else; returning them keeps leak checkers quiet at exit.
    ReleaseFreeBlocks();
    delete[] m_freeList;
}

void* ObjectPool::Alloc(int size)
{
    if (size < 0)
        Qo::fatal("ObjectPool: negative block size");
    ScopedLock<PLock> guard(m_lock);
    void* block;
    if (m_freeCount > 0)
        block = m_freeList[--m_freeCount];
    else
        block = ::operator new(size_t(size));
    ++m_liveCount;
    return block;
}

void ObjectPool::Free(void* block)
{
    ScopedLock<PLock> guard(m_lock);
    if (m_freeCount == m_freeCapacity) {
        int capacity = m_freeCapacity ? m_freeCapacity * 2 : 1;
        void** list = new void*[capacity];
        for (int i = 0; i < m_freeCount; ++i)
            list[i] = m_freeList[i];
        delete[] m_freeList;
        m_freeList = list;
        m_freeCapacity = capacity;
    }
    m_freeList[m_freeCount++] = block;
    --m_liveCount;
}

void ObjectPool::Shutdown()
{
    ScopedLock<PLock> guard(m_lock);
    ReleaseFreeBlocks();
    delete[] m_freeList;
    m_freeList = nullptr;
    m_freeCapacity = 0;
    m_liveCount = 0;
}

void ObjectPool::ReleaseFreeBlocks()
{
    for (int i = 0; i < m_freeCount; ++i)
        ::operator delete(m_freeList[i]);
    m_freeCount = 0;
}

void ObjectPoolSizeMismatch(size_t size, int blockSize)
{
    fprintf(stderr, "pooled object of %zu bytes in a pool of %d-byte blocks\n", size, blockSize);
    Qo::fatal("ObjectPool: object larger than its pool's blocks");
}

} // namespace PlatformLib
