#pragma once

// Paged ring buffers: many small write buffers carved out of fixed-size pages. Pages are
// reclaimed in allocation order once every buffer handed out before them is released.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/ObjectPool.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/Queue.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Fatal.h"

#include <stdint.h>

namespace PlatformLib {

// One page of memory behind the handed-out buffers. The memory lies inside the pooled
// object, so a page taken from the pool again costs no allocation; it starts on a 4096-byte
// boundary so that aligned requests never need a gap at the start of a fresh page.
template <int PageSize>
class DynamicRingBufferPage : public ReferenceCountedObject,
                              public PooledObject<DynamicRingBufferPage<PageSize>> {
public:
    using PooledObject<DynamicRingBufferPage<PageSize>>::operator new;
    using PooledObject<DynamicRingBufferPage<PageSize>>::operator delete;

    static const int MemoryAlignment = 4096;

    DynamicRingBufferPage() {
        uintptr_t start = uintptr_t(m_storage);
        m_memory = m_storage + (MemoryAlignment - start % MemoryAlignment) % MemoryAlignment;
        m_buffer.AttachTo(m_memory, PageSize);
    }
    ~DynamicRingBufferPage() override { m_buffer.Detach(); }

    WriteBuffer& GetBuffer() { return m_buffer; }
    char* GetData() { return m_memory; }

private:
    char* m_memory;
    WriteBuffer m_buffer;
    char m_storage[PageSize + MemoryAlignment];
};

// One handed-out buffer and the page its memory lies in.
template <int PageSize> struct RBufferEntry {
    RCOReference<DynamicRingBufferPage<PageSize>> page;
    RCOReference<WriteBuffer> buffer;
};

// The ring itself, without a lock.
template <int PageSize> class DynamicRingBufferBase {
public:
    typedef DynamicRingBufferPage<PageSize> Page;
    typedef RBufferEntry<PageSize> Entry;

    DynamicRingBufferBase() : m_bytesInUse(0), m_entries(16), m_offset(0) {}
    virtual ~DynamicRingBufferBase() { Clear(); }
    DynamicRingBufferBase(const DynamicRingBufferBase&) = delete;
    DynamicRingBufferBase& operator=(const DynamicRingBufferBase&) = delete;

    // A buffer with room for size bytes whose start is a multiple of alignment (at least 1).
    // Requests larger than a page get a stand-alone buffer that the ring does not track.
    RCOReference<WriteBuffer> GetBuffer(int size, int alignment) {
        if (size < 0 || alignment < 1)
            Qo::fatal("DynamicRingBuffer::GetBuffer: negative size or alignment below 1");
        CollectGarbage();
        if (size > PageSize)
            return RCOReference<WriteBuffer>(new WriteBuffer(size));

        int64_t offset = -1;
        if (m_currentPage) {
            offset = AlignedOffset(m_currentPage->GetData(), m_offset, alignment);
            if (int64_t(PageSize) - offset < size)
                offset = -1;
        }
        if (offset < 0) {
            Page* page = new Page();
            offset = AlignedOffset(page->GetData(), 0, alignment);
            // Only an alignment above the page's own can leave too little room.
            if (int64_t(PageSize) - offset < size) {
                RCOReference<Page> drop(page);
                return RCOReference<WriteBuffer>(new WriteBuffer(size));
            }
            m_currentPage = page;
        }

        Entry& entry = m_entries.Push();
        entry.page = m_currentPage;
        entry.buffer = WriteBuffer::Attach(m_currentPage->GetData() + offset, size);
        int capacity = entry.buffer->GetMaxLength();
        m_offset = int(offset) + capacity;
        m_bytesInUse += capacity;
        return entry.buffer;
    }

    // Reclaims the oldest entries whose buffers nobody else holds, stopping at the first
    // one still held.
    void CollectGarbage() {
        Entry oldest;
        while (m_entries.Peek(oldest)) {
            // One reference is the queue's, one is ours. Holders may release on other
            // threads, so the count is read under the object's lock: a reference taken
            // and dropped again reports it.
            oldest.buffer->AddRef();
            if (oldest.buffer->RemoveRef() > 2)
                break;
            m_bytesInUse -= oldest.buffer->GetMaxLength();
            oldest.buffer = nullptr;
            oldest.page = nullptr;
            m_entries.Pop();
        }
    }

    // Forgets every entry; buffers still held elsewhere become empty.
    void Clear() {
        Entry entry;
        while (m_entries.Pop(entry)) {
            entry.buffer->Detach();
            entry.buffer = nullptr;
            entry.page = nullptr;
        }
        m_currentPage = nullptr;
        m_offset = 0;
        m_bytesInUse = 0;
    }

    int64_t GetBytesInUse() const { return m_bytesInUse; }
    int GetEntryCount() const { return m_entries.GetCount(); }
    Page* GetCurrentPage() const { return m_currentPage.Get(); }
    int GetOffset() const { return m_offset; }

private:
    static int64_t AlignedOffset(const char* data, int offset, int alignment) {
        uint64_t address = uint64_t(uintptr_t(data)) + uint64_t(offset);
        uint64_t remainder = address % uint64_t(alignment);
        return int64_t(offset) + (remainder ? int64_t(uint64_t(alignment) - remainder) : 0);
    }

    int64_t m_bytesInUse;
    QueueBase<Entry, NoLock> m_entries;
    RCOReference<Page> m_currentPage;
    int m_offset;
};

// The same with GetBuffer and Clear serialised by a lock; buffers may be released on any
// thread.
template <class Lock, int PageSize> class DynamicRingBufferBaseLock : public DynamicRingBufferBase<PageSize> {
public:
    ~DynamicRingBufferBaseLock() override { Clear(); }

    RCOReference<WriteBuffer> GetBuffer(int size, int alignment) {
        ScopedLock<Lock> guard(m_lock);
        return DynamicRingBufferBase<PageSize>::GetBuffer(size, alignment);
    }

    void Clear() {
        ScopedLock<Lock> guard(m_lock);
        DynamicRingBufferBase<PageSize>::Clear();
    }

private:
    Lock m_lock;
};

// The unlocked ring for one thread (telemetry keeps one).
template <int PageSize> class DynamicRingBuffer : public DynamicRingBufferBaseLock<NoLock, PageSize> {};

// The locked ring shared by every TCP channel (TCPBuffer).
template <int PageSize>
class ThreadSafeDynamicRingBuffer : public DynamicRingBufferBaseLock<PLock, PageSize> {};

} // namespace PlatformLib
