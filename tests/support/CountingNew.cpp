/*
 * Counts heap use by replacing the global allocation operators. Each operator new form ends in
 * countedAllocate and each operator delete form in countedFree, which pass the work to malloc,
 * posix_memalign and free. Both update two sets of counters: atomics summed over the program and
 * plain thread-local ones. An AllocationCounter remembers the thread-local values at reset and
 * reports how far they have moved since, so it must be read on the thread that made it.
 */
#include "support/CountingNew.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so they are ready even for static constructors that allocate before main.
// Relaxed order is enough because no other data is published through them.
std::atomic<long long> g_totalAllocations{0};
std::atomic<long long> g_totalDeallocations{0};

// Per thread, so that a counter is not disturbed by other threads' work.
thread_local long long t_allocations = 0;
thread_local long long t_deallocations = 0;
thread_local long long t_bytes = 0;

// An alignment of 0 marks the forms without one and leads to malloc; an over-aligned type, say 64,
// goes to posix_memalign.
void* countedAllocate(std::size_t size, std::size_t alignment, bool mayThrow) {
    // malloc(0) may return null, which would look like a failure here. Such a request therefore
    // adds 1 to the byte count.
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        // After a failure the content of p is not dependable, so it is cleared for the shared
        // check below.
        p = nullptr;
    }
    if (!p) {
        if (mayThrow)
            throw std::bad_alloc();
        return nullptr;
    }
    // Reached only on success, so failed requests change no counter.
    g_totalAllocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    t_bytes += static_cast<long long>(size);
    return p;
}

void countedFree(void* p) {
    // Deleting null is legal and must not count, or deallocations would outnumber allocations.
    if (!p)
        return;
    g_totalDeallocations.fetch_add(1, std::memory_order_relaxed);
    ++t_deallocations;
    // free accepts blocks from both malloc and posix_memalign, so no delete form needs to know the
    // alignment.
    std::free(p);
}

} // namespace

namespace qotest {

long long totalAllocations() {
    return g_totalAllocations.load(std::memory_order_relaxed);
}
long long totalDeallocations() {
    return g_totalDeallocations.load(std::memory_order_relaxed);
}

AllocationCounter::AllocationCounter() {
    reset();
}

void AllocationCounter::reset() {
    m_allocations = t_allocations;
    m_deallocations = t_deallocations;
    m_bytes = t_bytes;
}

long long AllocationCounter::allocations() const {
    return t_allocations - m_allocations;
}
// Counts frees made on this thread, including blocks allocated earlier or elsewhere, so it can
// exceed allocations().
long long AllocationCounter::deallocations() const {
    return t_deallocations - m_deallocations;
}
// Sums requested sizes and never subtracts frees: allocating 10, freeing it and allocating 20
// gives 30.
long long AllocationCounter::bytesAllocated() const {
    return t_bytes - m_bytes;
}

} // namespace qotest

// Every form is replaced, so that no pair mixes this allocator with the sanitizer's.
void* operator new(std::size_t size) {
    return countedAllocate(size, 0, true);
}
void* operator new[](std::size_t size) {
    return countedAllocate(size, 0, true);
}
// These forms are noexcept, so a throw would end the program; false makes a failure return null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size, 0, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size, 0, false);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return countedAllocate(size, std::size_t(a), true);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return countedAllocate(size, std::size_t(a), true);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAllocate(size, std::size_t(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAllocate(size, std::size_t(a), false);
}

void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    countedFree(p);
}
