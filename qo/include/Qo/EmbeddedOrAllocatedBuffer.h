#pragma once

// Scratch storage: inside the object when up to N bytes are needed, else on the heap.
// The storage is raw (elements are not constructed) and allocate() does not keep contents.

#include "Qo/Array.h"

namespace Qo {

template <class T, int N = 16384, class A = DefaultMemoryAllocator> class EmbeddedOrAllocatedBuffer {
public:
    static_assert(N >= 4 && N >= static_cast<int>(sizeof(T)), "embedded part too small");
    static_assert(std::is_trivially_destructible_v<T>, "raw storage only");

    EmbeddedOrAllocatedBuffer() : m_buffer(reinterpret_cast<T*>(m_embedded)) {}
    explicit EmbeddedOrAllocatedBuffer(int count) : m_buffer(reinterpret_cast<T*>(m_embedded)) {
        allocate(count);
    }
    EmbeddedOrAllocatedBuffer(const EmbeddedOrAllocatedBuffer&) = delete;
    EmbeddedOrAllocatedBuffer& operator=(const EmbeddedOrAllocatedBuffer&) = delete;
    ~EmbeddedOrAllocatedBuffer() { release(); }

    // Room for count elements; a heap buffer that is large enough is kept.
    T* allocate(int count) {
        if (count < 0 || static_cast<std::size_t>(count) > SIZE_MAX / sizeof(T) ||
            static_cast<std::size_t>(count) * sizeof(T) > static_cast<std::size_t>(INT_MAX))
            fatal("EmbeddedOrAllocatedBuffer size out of range");
        const int bytes = static_cast<int>(static_cast<std::size_t>(count) * sizeof(T));
        if (bytes <= N) {
            release();
            return m_buffer;
        }
        if (isAllocated() && heapBytes() >= bytes)
            return m_buffer;
        release();
        m_buffer = detail::allocateElements<T, A>(count);
        std::memcpy(m_embedded, &bytes, sizeof(bytes));
        return m_buffer;
    }

    T* getBuffer() const { return m_buffer; }
    bool isAllocated() const { return m_buffer != reinterpret_cast<const T*>(m_embedded); }
    // Elements the current buffer holds.
    int getCapacity() const { return (isAllocated() ? heapBytes() : N) / static_cast<int>(sizeof(T)); }

private:
    int heapBytes() const {
        int bytes;
        std::memcpy(&bytes, m_embedded, sizeof(bytes));
        return bytes;
    }
    void release() {
        if (isAllocated()) {
            detail::freeElements<T, A>(m_buffer);
            m_buffer = reinterpret_cast<T*>(m_embedded);
        }
    }

    alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) unsigned char m_embedded[N];
    T* m_buffer;
};

} // namespace Qo
