#pragma once

// The test programs replace the global operator new and delete (forwarding to malloc and
// free, which keeps AddressSanitizer's checks) and count every allocation, so that tests
// can state which calls allocate and how often.

namespace qotest {

// Allocations and deallocations through operator new/delete since the program started,
// summed over all threads.
long long totalAllocations();
long long totalDeallocations();

// Counts the allocations made on the constructing thread while the object lives. Counters
// nest: an inner one does not hide anything from an outer one.
//
//     qotest::AllocationCounter counter;
//     format(...);
//     EXPECT_EQ(counter.allocations(), 0);
class AllocationCounter {
public:
    AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long long allocations() const;
    long long deallocations() const;
    long long bytesAllocated() const;
    // Starts counting afresh.
    void reset();

private:
    long long m_allocations;
    long long m_deallocations;
    long long m_bytes;
};

} // namespace qotest
