#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

TEST(AllocationCounterTest, CountsAllocationsMadeWhileItLives) {
    auto before = std::make_unique<int>(1);
    qotest::AllocationCounter counter;
    EXPECT_EQ(counter.allocations(), 0);
    {
        auto a = std::make_unique<int>(2);
        auto b = std::make_unique<int[]>(16);
    }
    EXPECT_EQ(counter.allocations(), 2);
    EXPECT_EQ(counter.deallocations(), 2);
    EXPECT_GE(counter.bytesAllocated(), static_cast<long long>(sizeof(int) * 17));
    before.reset();
    EXPECT_EQ(counter.deallocations(), 3);
    counter.reset();
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(AllocationCounterTest, IgnoresOtherThreadsButTotalsSeeThem) {
    qotest::AllocationCounter counter;
    const long long totalBefore = qotest::totalAllocations();
    // Through a volatile pointer: an optimiser may otherwise drop a new that is deleted at once.
    std::thread worker([] {
        int* volatile allocated = new int(3);
        delete allocated;
    });
    worker.join();
    // std::thread itself allocates its state on this thread.
    const long long mine = counter.allocations();
    EXPECT_GE(qotest::totalAllocations() - totalBefore, mine + 1);
}
