/*
 * Checks how a ring of 64 KiB pages hands out write buffers and takes their space back, first on
 * rings local to a test and then through the one TCPBuffer of the process. The reference a test
 * holds keeps a buffer's bytes in use. Dropping it frees nothing by itself: the ring reclaims from
 * its oldest entry onward, at a later request or in CollectGarbage. The last two tests share the
 * TCPBuffer, so the second starts from whatever the first left in it.
 */
#include "PlatformLib/DynamicRingBuffer.h"
#include "PlatformLib/TCPBuffer.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using PlatformLib::RCOReference;
using PlatformLib::WriteBuffer;

namespace {

const int kPage = 65536;
typedef PlatformLib::DynamicRingBuffer<kPage> Ring;

} // namespace

TEST(RingBuffer, AlignedRequestsFollowEachOtherInThePage) {
    struct Case {
        int size;
        int offsets[3];
    };
    // Each start is rounded up to a multiple of 4: with size 101 the first buffer ends at 101 and
    // the second starts at 104, ends at 205, and the third starts at 208.
    const Case cases[] = {{100, {0, 100, 200}}, {101, {0, 104, 208}}, {1, {0, 4, 8}}, {4, {0, 4, 8}}};
    for (const Case& c : cases) {
        Ring ring;
        RCOReference<WriteBuffer> held[3];
        for (int i = 0; i < 3; ++i) {
            held[i] = ring.GetBuffer(c.size, 4);
            EXPECT_EQ(held[i]->GetData() - ring.GetCurrentPage()->GetData(), c.offsets[i])
                << c.size << " #" << i;
            EXPECT_EQ(held[i]->GetMaxLength(), c.size);
            EXPECT_EQ(held[i]->GetLength(), 0);
        }
        // The padding is not counted: three buffers of 101 make 303, though the last one ends at
        // offset 309.
        EXPECT_EQ(ring.GetBytesInUse(), 3 * c.size);
    }
}

TEST(RingBuffer, AWholePageRequestTakesANewPageAndALargerOneStandsAlone) {
    Ring ring;
    RCOReference<WriteBuffer> first = ring.GetBuffer(100, 4);
    auto* firstPage = ring.GetCurrentPage();
    RCOReference<WriteBuffer> whole = ring.GetBuffer(kPage, 4);
    EXPECT_NE(ring.GetCurrentPage(), firstPage);
    EXPECT_EQ(whole->GetData(), ring.GetCurrentPage()->GetData());
    EXPECT_EQ(ring.GetBytesInUse(), 100 + kPage);

    RCOReference<WriteBuffer> alone = ring.GetBuffer(kPage + 1, 4);
    EXPECT_EQ(alone->GetMaxLength(), kPage + 1);
    // The oversized buffer adds neither bytes nor an entry to the ring; the two entries are the
    // first buffer and the whole page.
    EXPECT_EQ(ring.GetBytesInUse(), 100 + kPage);
    EXPECT_EQ(ring.GetEntryCount(), 2);
}

TEST(RingBuffer, SpaceComesBackOnlyInHandOutOrder) {
    Ring ring;
    RCOReference<WriteBuffer> a = ring.GetBuffer(10, 4);
    RCOReference<WriteBuffer> b = ring.GetBuffer(20, 4);
    RCOReference<WriteBuffer> c = ring.GetBuffer(30, 4);
    b = nullptr;
    ring.CollectGarbage();
    // The oldest buffer is still held, so the 20 bytes released behind it stay counted: 10 + 20 +
    // 30.
    EXPECT_EQ(ring.GetBytesInUse(), 60);
    EXPECT_EQ(ring.GetEntryCount(), 3);

    a = nullptr;
    // Reclaimed at the next request: the first two go, the held third stops the walk.
    RCOReference<WriteBuffer> d = ring.GetBuffer(40, 4);
    EXPECT_EQ(ring.GetBytesInUse(), 30 + 40);
    EXPECT_EQ(ring.GetEntryCount(), 2);
}

TEST(RingBuffer, TheOneTCPBufferIsClearedAtShutdown) {
    PlatformLib::TCPBuffer* tcp = PlatformLib::TCPBuffer::Get();
    EXPECT_EQ(PlatformLib::TCPBuffer::Get(), tcp);
    bool registered = false;
    PlatformLib::ShutdownHandler& handler = PlatformLib::ShutdownHandler::Get();
    for (int i = 0; i < handler.GetCount(); ++i)
        registered = registered || handler.GetAt(i) == tcp;
    EXPECT_TRUE(registered);

    RCOReference<WriteBuffer> held = tcp->GetBuffer(64, 4);
    held->WriteUInt32(0x01020304);
    EXPECT_EQ(uintptr_t(held->GetData()) % 4, 0u);
    // At least, not exactly: the ring is shared by the process and may hold earlier buffers too.
    EXPECT_GE(tcp->GetRing().GetBytesInUse(), 64);

    tcp->Shutdown_AtExit();
    // A buffer still held across the shutdown is emptied, so its holder finds null and zero
    // lengths and not a pointer into a page that is gone.
    EXPECT_EQ(held->GetData(), nullptr);
    EXPECT_EQ(held->GetLength(), 0);
    EXPECT_EQ(held->GetMaxLength(), 0);
    EXPECT_EQ(tcp->GetRing().GetBytesInUse(), 0);
    EXPECT_EQ(tcp->GetRing().GetCurrentPage(), nullptr);
}

TEST(RingBuffer, InSteadyStateBuffersUpTo64KiBAllocateNothing) {
    PlatformLib::TCPBuffer* tcp = PlatformLib::TCPBuffer::Get();
    // A channel's pattern: a few buffers held at a time, of every size up to a page.
    auto cycle = [tcp] {
        std::array<RCOReference<WriteBuffer>, 4> held;
        const int sizes[] = {1, 3, 100, 1000, 4096, 16000, 40000, 65535, kPage};
        for (int round = 0; round < 40; ++round)
            for (int size : sizes) {
                RCOReference<WriteBuffer>& slot = held[size_t(round + size) % held.size()];
                // The new buffer is obtained before the slot lets go of its old one, so the old
                // bytes are still in use during the request.
                slot = tcp->GetBuffer(size, 4);
                slot->WriteUInt8(uint8_t(round));
            }
    };
    // The first cycle lets the ring grow to the pages this pattern needs; only the second,
    // identical one is counted.
    cycle();
    qotest::AllocationCounter counter;
    cycle();
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(counter.deallocations(), 0);
}
