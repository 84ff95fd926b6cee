/*
 * Hands out string buffers and takes them back for reuse. The sum of len and extra picks a size
 * class, and Free works the class out again from the same two numbers, because a buffer carries no
 * record of its size. Pooled buffers return to the free list of their class, where the next Alloc
 * looks first; larger ones go through operator new and delete.
 */
#include "ZIvozo/Common/Core/GLStringPool.h"

#include <new>

namespace {

// Handed out for zero-length requests; big enough for a zero char or unit.
alignas(16) char s_EmptyBuffer[16];

} // namespace

bool GLStringPool::m_GMHRegistered =
    GLGlobalMemoryHolderManager::Get()->Register(&GLStringPool::CleanupGlobalMemory);

GLStringPool* GLStringPool::Get() {
    // Never deleted: strings in statics may give their buffers back during exit.
    static GLStringPool* pool = new GLStringPool;
    return pool;
}

GLStringPool::GLStringPool()
    : m_Allocator(GLConstants::blockSize, true, false), m_LiveCount(0), m_HeapCount(0) {}

GLStringPool::~GLStringPool() {
    Shutdown();
}

// Finds the first class that fits, which is the smallest only while the table ascends: 17 bytes
// give class 1, of 32 bytes.
int GLStringPool::GetSizeClass(unsigned n) {
    for (int i = 0; i < GLConstants::poolSizeClassCount; ++i)
        if (n <= unsigned(GLConstants::poolSizeClasses[i]))
            return i;
    return -1;
}

void* GLStringPool::Alloc(unsigned len, unsigned extra) {
    if (len == 0)
        return s_EmptyBuffer;
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    // Summed in 64 bits, so a len near the unsigned limit cannot wrap round into a small class.
    const unsigned long long n = (unsigned long long)len + extra;
    ++m_LiveCount;
    const int sizeClass = n <= unsigned(GLConstants::poolLargestClass) ? GetSizeClass(unsigned(n)) : -1;
    if (sizeClass >= 0) {
        Qo::DynamicArray<void*>& list = m_FreeLists[sizeClass];
        if (list.count > 0) {
            void* buffer = list.getLast();
            list.remove();
            return buffer;
        }
        return m_Allocator.AllocateMemory(unsigned(GLConstants::poolSizeClasses[sizeClass]));
    }
    ++m_HeapCount;
    return ::operator new(size_t(n));
}

void GLStringPool::Free(void* buffer, unsigned len, unsigned extra) {
    if (!buffer || len == 0)
        return;
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    --m_LiveCount;
    const unsigned long long n = (unsigned long long)len + extra;
    const int sizeClass = n <= unsigned(GLConstants::poolLargestClass) ? GetSizeClass(unsigned(n)) : -1;
    if (sizeClass >= 0) {
        m_FreeLists[sizeClass].add(buffer);
        return;
    }
    ::operator delete(buffer);
    --m_HeapCount;
}

void GLStringPool::Shutdown() {
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(m_Lock);
    // The lists point into the allocator's blocks, so they must be emptied along with them.
    for (int i = 0; i < GLConstants::poolSizeClassCount; ++i)
        m_FreeLists[i].destroy();
    m_Allocator.DeleteAll();
    m_LiveCount = 0;
    m_HeapCount = 0;
}

void GLStringPool::CleanupGlobalMemory() {
    GLStringPool* pool = Get();
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(pool->m_Lock);
    pool->Shutdown();
}
