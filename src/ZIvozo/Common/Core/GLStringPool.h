#pragma once

// Buffers of owned table-logic strings. Requests up to 128 bytes are served from four size
// classes (16, 32, 64, 128 bytes) carved from 64 KiB blocks and recycled through free lists,
// so short strings stop touching the heap once the lists are warm; longer requests go to the
// heap. Strings are made on the loader thread and the main thread, so every operation is
// locked.

#include "PlatformLib/PLock.h"
#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLShutdownHandler.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

class GLStringPool : public ZIvozo::Shutdownable {
public:
    // The process-wide pool, created on first use and never deleted.
    static GLStringPool* Get();

    GLStringPool();
    ~GLStringPool() override;
    GLStringPool(const GLStringPool&) = delete;
    GLStringPool& operator=(const GLStringPool&) = delete;

    // A buffer of len + extra bytes; the static empty buffer for len 0.
    void* Alloc(unsigned len, unsigned extra);
    // Takes the same len and extra as the Alloc that made the buffer.
    void Free(void* buffer, unsigned len, unsigned extra);

    // Frees the free lists and every pooled block; heap buffers in use stay valid, pooled
    // buffers in use become invalid.
    void Shutdown() override;
    static void CleanupGlobalMemory();
    static bool m_GMHRegistered;

    // Pooled and heap buffers handed out and not yet freed.
    int GetLiveCount() const { return m_LiveCount; }
    int GetHeapCount() const { return m_HeapCount; }
    int GetFreeCount(int sizeClass) const { return m_FreeLists[sizeClass].count; }
    // The size class (0 to 3) that serves n bytes, -1 above the largest.
    static int GetSizeClass(unsigned n);

private:
    PlatformLib::PLock m_Lock;
    GLBlockAllocator m_Allocator;
    Qo::DynamicArray<void*> m_FreeLists[GLConstants::poolSizeClassCount];
    int m_LiveCount;
    int m_HeapCount;
};
