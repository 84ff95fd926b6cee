#include "PlatformLib/DynamicRingBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using PlatformLib::RCOReference;
using PlatformLib::WriteBuffer;

namespace {

const int kPage = 65536;
typedef PlatformLib::DynamicRingBuffer<kPage> Ring;

} // namespace

TEST(DynamicRingBuffer, OversizedRequestGetsAStandAloneBuffer) {
    Ring ring;
    RCOReference<WriteBuffer> small = ring.GetBuffer(100, 1);
    RCOReference<WriteBuffer> big = ring.GetBuffer(kPage + 1, 1);
    EXPECT_EQ(big->GetMaxLength(), kPage + 1);
    EXPECT_EQ(big->GetLength(), 0);
    EXPECT_EQ(ring.GetBytesInUse(), 100);
    EXPECT_EQ(ring.GetEntryCount(), 1);
    char* page = ring.GetCurrentPage()->GetData();
    EXPECT_TRUE(big->GetData() < page || big->GetData() >= page + kPage);
}

TEST(DynamicRingBuffer, BuffersAreCarvedOneAfterAnotherFromThePage) {
    Ring ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(100, 1);
    RCOReference<WriteBuffer> b = ring.GetBuffer(50, 1);
    EXPECT_EQ(a->GetData(), ring.GetCurrentPage()->GetData());
    EXPECT_EQ(b->GetData(), a->GetData() + 100);
    EXPECT_EQ(a->GetMaxLength(), 100);
    EXPECT_EQ(a->GetLength(), 0);
    EXPECT_EQ(ring.GetBytesInUse(), 150);

    // Writes land in the page memory.
    a->WriteUInt32(0x11223344);
    EXPECT_EQ((unsigned char)ring.GetCurrentPage()->GetData()[3], 0x44);
}

TEST(DynamicRingBuffer, FullPageRequestOnAPartlyFilledPageStartsANewPage) {
    Ring ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(1, 1);
    auto* first = ring.GetCurrentPage();
    RCOReference<WriteBuffer> b = ring.GetBuffer(kPage, 1);
    EXPECT_NE(ring.GetCurrentPage(), first);
    EXPECT_EQ(b->GetData(), ring.GetCurrentPage()->GetData());
    EXPECT_EQ(b->GetMaxLength(), kPage);
    EXPECT_EQ(ring.GetBytesInUse(), 1 + kPage);

    // The page is full now: the next buffer comes from yet another page.
    auto* second = ring.GetCurrentPage();
    RCOReference<WriteBuffer> c = ring.GetBuffer(1, 1);
    EXPECT_NE(ring.GetCurrentPage(), second);
    EXPECT_EQ(c->GetData(), ring.GetCurrentPage()->GetData());
}

TEST(DynamicRingBuffer, AlignmentRoundsTheOffsetUp) {
    Ring ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(3, 1);
    RCOReference<WriteBuffer> b = ring.GetBuffer(8, 64);
    RCOReference<WriteBuffer> c = ring.GetBuffer(5, 4);
    EXPECT_EQ(uintptr_t(b->GetData()) % 64, 0u);
    EXPECT_EQ(b->GetData(), a->GetData() + 64);
    EXPECT_EQ(uintptr_t(c->GetData()) % 4, 0u);
    EXPECT_EQ(c->GetData(), b->GetData() + 8);
    // The gaps are not counted as bytes in use.
    EXPECT_EQ(ring.GetBytesInUse(), 3 + 8 + 5);

    // A request that fits only without its alignment gap moves to a new page.
    RCOReference<WriteBuffer> fill = ring.GetBuffer(kPage - 77 - 3, 1);
    EXPECT_EQ(ring.GetOffset(), kPage - 3);
    RCOReference<WriteBuffer> d = ring.GetBuffer(2, 8);
    EXPECT_EQ(d->GetData(), ring.GetCurrentPage()->GetData());
}

TEST(DynamicRingBuffer, HeldBufferBlocksReclaimingEveryNewerOne) {
    Ring ring;
    RCOReference<WriteBuffer> held = ring.GetBuffer(10, 1);
    ring.GetBuffer(20, 1);
    ring.GetBuffer(30, 1);
    ring.CollectGarbage();
    EXPECT_EQ(ring.GetEntryCount(), 3);
    EXPECT_EQ(ring.GetBytesInUse(), 60);

    held = nullptr;
    ring.CollectGarbage();
    EXPECT_EQ(ring.GetEntryCount(), 0);
    EXPECT_EQ(ring.GetBytesInUse(), 0);
}

TEST(DynamicRingBuffer, ReleasedOldestEntriesAreReclaimedUpToTheFirstHeldOne) {
    Ring ring;
    ring.GetBuffer(10, 1);
    RCOReference<WriteBuffer> held = ring.GetBuffer(20, 1);
    ring.GetBuffer(30, 1);
    // GetBuffer collects first: the released first entry goes, the held one stops it.
    RCOReference<WriteBuffer> last = ring.GetBuffer(40, 1);
    EXPECT_EQ(ring.GetEntryCount(), 3);
    EXPECT_EQ(ring.GetBytesInUse(), 20 + 30 + 40);
}

TEST(DynamicRingBuffer, PagesGoBackToTheirPoolOnceTheirEntriesAreReclaimed) {
    auto& pool = PlatformLib::DynamicRingBufferPage<kPage>::GetObjectPool();
    int live = pool.GetLiveCount();
    {
        Ring ring;
        RCOReference<WriteBuffer> a = ring.GetBuffer(kPage, 1);
        RCOReference<WriteBuffer> b = ring.GetBuffer(kPage, 1);
        EXPECT_EQ(pool.GetLiveCount(), live + 2);
        a = nullptr;
        b = nullptr;
        ring.CollectGarbage();
        // The current page stays until it is replaced or the ring is cleared.
        EXPECT_EQ(pool.GetLiveCount(), live + 1);
    }
    EXPECT_EQ(pool.GetLiveCount(), live);
}

TEST(DynamicRingBuffer, ClearLeavesLateHoldersAnEmptyBuffer) {
    Ring ring;
    RCOReference<WriteBuffer> late = ring.GetBuffer(16, 1);
    late->WriteUInt32(7);
    ring.Clear();
    EXPECT_EQ(late->GetData(), nullptr);
    EXPECT_EQ(late->GetLength(), 0);
    EXPECT_EQ(late->GetMaxLength(), 0);
    EXPECT_EQ(ring.GetBytesInUse(), 0);
    EXPECT_EQ(ring.GetEntryCount(), 0);
    EXPECT_EQ(ring.GetCurrentPage(), nullptr);
    // Writing to it still works, into storage of its own.
    late->WriteUInt32(8);
    EXPECT_EQ(late->GetLength(), 4);
}

TEST(DynamicRingBuffer, LockedFormServesTwoThreads) {
    PlatformLib::ThreadSafeDynamicRingBuffer<kPage> ring;
    auto work = [&ring](unsigned char tag, bool* ok) {
        std::vector<RCOReference<WriteBuffer>> mine;
        for (int i = 0; i < 2000; ++i) {
            RCOReference<WriteBuffer> b = ring.GetBuffer(64 + (i % 7) * 100, 8);
            std::vector<char> fill(b->GetMaxLength(), (char)tag);
            b->Write((int)fill.size(), fill.data());
            mine.push_back(b);
            if (mine.size() > 8)
                mine.erase(mine.begin());
            for (auto& held : mine)
                for (int k = 0; k < held->GetLength(); ++k)
                    if ((unsigned char)held->GetData()[k] != tag)
                        *ok = false;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(work, (unsigned char)0xA1, &ok1);
    std::thread t2(work, (unsigned char)0xB2, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    ring.Clear();
    EXPECT_EQ(ring.GetBytesInUse(), 0);
}
