/*
 * Exercises an allocator that cuts rounded pieces out of 65536-byte blocks, first through raw
 * requests and their statistics, then through the text helpers that copy into the same blocks. The
 * tests that check exact counters each make their own allocator, so the counts start at zero. The
 * global allocator, the shutdown registry and the cleanup list are shared by the whole process, so
 * tests on them compare with a count taken beforehand or search for an entry. The engine is
 * checked as an allocator in its own right.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLStringPool.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"
#include "glcore/support/FakeGLInterface.h"

namespace {

using gltest::ToU16;

// A multiple of 16, so a request of kBlock - 16 leaves room for exactly one more rounded piece.
constexpr unsigned kBlock = 65536;

// Alignment checks need a modulo, which pointers do not support, so the address is turned into an
// integer.
uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST(GLBlockAllocator, SmallAllocationsAreSixteenBytesApartAndAligned) {
    GLBlockAllocator allocator(kBlock, true, false);
    char* a = static_cast<char*>(allocator.AllocateMemory(1));
    char* b = static_cast<char*>(allocator.AllocateMemory(1));
    // A request of 1 is rounded up to 16. The subtraction only means something inside one block,
    // which the block count below confirms.
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(Address(a) % 16, 0u);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
}

TEST(GLBlockAllocator, StatisticsCountAllocationsBlocksRequestsAndRounding) {
    GLBlockAllocator allocator(kBlock, true, false);
    allocator.AllocateMemory(1);
    allocator.AllocateMemory(16);
    allocator.AllocateMemory(20);
    EXPECT_EQ(allocator.GetAllocationCount(), 3u);
    EXPECT_EQ(allocator.GetBlockBytes(), kBlock);
    EXPECT_EQ(allocator.GetRequestedBytes(), 37u);
    // The requests round up to 16, 16 and 32, so the waste is 15, 0 and 12. Requested plus
    // rounding, 37 + 27, equals the 64 bytes used as long as everything sits in one block.
    EXPECT_EQ(allocator.GetRoundingBytes(), 15u + 0u + 12u);
    EXPECT_EQ(allocator.GetUsed(), 16u + 16u + 32u);
}

TEST(GLBlockAllocator, AFullBlockRequestTakesAWholeNewBlock) {
    GLBlockAllocator allocator(kBlock, true, false);
    allocator.AllocateMemory(1);
    char* whole = static_cast<char*>(allocator.AllocateMemory(kBlock));
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    // Used bytes describe the current block only: the 16 bytes taken from the first block no
    // longer count once the second one becomes current.
    EXPECT_EQ(allocator.GetUsed(), kBlock);
    std::memset(whole, 0x5A, kBlock); // all of it is usable
    // The second block is full to its last byte, so even one byte opens a third and the used count
    // restarts at 16.
    allocator.AllocateMemory(1);
    EXPECT_EQ(allocator.GetBlockCount(), 3);
    EXPECT_EQ(allocator.GetUsed(), 16u);
}

TEST(GLBlockAllocator, LastAllocationMayEndExactlyAtTheBlockEnd) {
    GLBlockAllocator allocator(kBlock, true, false);
    char* first = static_cast<char*>(allocator.AllocateMemory(kBlock - 16));
    // 65520 bytes are taken already and 65520 + 16 is exactly 65536, so the test for room must
    // accept a piece that ends on the block boundary.
    char* last = static_cast<char*>(allocator.AllocateMemory(9)); // rounds to 16, ends at the end
    EXPECT_EQ(last, first + kBlock - 16);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    allocator.AllocateMemory(1);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
}

TEST(GLBlockAllocator, RequestAboveTheBlockSizeGetsABlockOfItsOwn) {
    GLBlockAllocator allocator(kBlock, true, false);
    char* small = static_cast<char*>(allocator.AllocateMemory(10));
    char* big = static_cast<char*>(allocator.AllocateMemory(100000));
    std::memset(big, 0x11, 100000);
    EXPECT_EQ(Address(big) % 16, 0u);
    // 100000 is already a multiple of 16, so the extra block adds exactly that many bytes and the
    // total is 165536.
    EXPECT_EQ(allocator.GetBlockBytes(), kBlock + 100000u);
    // The current block keeps serving small requests.
    char* after = static_cast<char*>(allocator.AllocateMemory(10));
    // The first 10 bytes rounded to 16, so this address is only possible if the oversized block
    // did not become current. A request of exactly kBlock behaves differently and does replace the
    // current block.
    EXPECT_EQ(after, small + 16);
}

TEST(GLBlockAllocator, DeleteAllRestartsStatisticsAndOpensANewBlockNext) {
    GLBlockAllocator allocator(kBlock, true, false);
    allocator.AllocateMemory(100);
    allocator.AllocateMemory(kBlock);
    // Pointers handed out before this call are dead afterwards. No block is kept for reuse, so the
    // next request has to open one, and its counters read 1 instead of carrying on from 2.
    allocator.DeleteAll();
    EXPECT_EQ(allocator.GetBlockCount(), 0);
    EXPECT_EQ(allocator.GetUsed(), 0u);
    EXPECT_EQ(allocator.GetAllocationCount(), 0u);
    EXPECT_EQ(allocator.GetBlockBytes(), 0u);
    EXPECT_EQ(allocator.GetRequestedBytes(), 0u);
    EXPECT_EQ(allocator.GetRoundingBytes(), 0u);
    allocator.AllocateMemory(1);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    EXPECT_EQ(allocator.GetBlockBytes(), kBlock);
    EXPECT_EQ(allocator.GetAllocationCount(), 1u);
}

TEST(GLBlockAllocator, AllocateCopiesTextAndRefersToTheTerminatedCopy) {
    GLBlockAllocator allocator(kBlock, true, false);
    char source[] = "LampHandlerX8";
    GLStr copy = allocator.Allocate(source, 13);
    // Changing the source after the call proves that the result does not point into the caller's
    // buffer.
    source[0] = 'x';
    EXPECT_EQ(copy.GetMode(), GLStr::Mode_Reference);
    EXPECT_EQ(std::string(copy.GetText(), 13), "LampHandlerX8");
    EXPECT_EQ(copy.GetText()[13], '\0');
    // 13 characters plus the terminator that the allocator appends.
    EXPECT_EQ(allocator.GetRequestedBytes(), 14u);

    // A null source still reserves space and yields a reference of the full length. Nothing is
    // checked about its characters, so the caller has to fill them in.
    GLStr reserved = allocator.Allocate(nullptr, 5);
    EXPECT_EQ(reserved.GetMode(), GLStr::Mode_Reference);
    EXPECT_EQ(reserved.GetLength(), 5);
    EXPECT_EQ(allocator.GetAllocationCount(), 2u);
}

TEST(GLBlockAllocator, AllocateUcs2CopiesUnitsAndNullOnlyReserves) {
    GLBlockAllocator allocator(kBlock, true, false);
    const unsigned short units[] = {'a', 0x4E2D, 'z'};
    GLUcs2 copy = allocator.AllocateUcs2(units, 3);
    EXPECT_EQ(copy.GetMode(), GLUcs2::Mode_Reference);
    EXPECT_EQ(ToU16(copy), u"a\u4E2Dz");
    EXPECT_EQ(copy.GetText()[3], 0);

    // Unlike the null source in Allocate, this gives an empty string, yet the space is still
    // counted: (3 + 1) * 2 = 8 bytes for the first text and (4 + 1) * 2 = 10 here. The cast is
    // needed to choose between the overloads.
    GLUcs2 none = allocator.AllocateUcs2(static_cast<const unsigned short*>(nullptr), 4);
    EXPECT_EQ(none.GetMode(), GLUcs2::Mode_Empty);
    EXPECT_EQ(allocator.GetRequestedBytes(), 8u + 10u);
}

TEST(GLBlockAllocator, AllocateUcs2FromBytesDecodesUtf8AndKeepsStrayBytes) {
    // A lone E9 is not valid UTF-8 and is kept as the unit 00E9, the same result as the proper
    // sequence C3 A9. The three bytes of the euro sign become one unit, so 9 bytes give 7 units.
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\xE9", u"\u00E9"},
        {"\xC3\xA9", u"\u00E9"},
        {"Score \xE2\x82\xAC", u"Score \u20AC"},
        {"", u""},
    };
    GLBlockAllocator allocator(kBlock, true, false);
    for (const Case& c : cases) {
        GLUcs2 text = allocator.AllocateUcs2(c.bytes.data(), unsigned(c.bytes.size()));
        EXPECT_EQ(ToU16(text), c.units);
        // The terminator sits after the decoded units, not after the byte count. This also
        // requires the empty text to have a readable zero.
        EXPECT_EQ(text.GetText()[text.GetLength()], 0);
    }
    EXPECT_EQ(allocator.AllocateUcs2(static_cast<const char*>(nullptr), 3).GetMode(), GLUcs2::Mode_Empty);
}

TEST(GLBlockAllocator, GlobalAllocatorIsOneTerminatingAllocatorOf64KiBBlocks) {
    GLBlockAllocator& global = GLBlockAllocator::GetGlobalAllocator();
    EXPECT_EQ(&global, &GLBlockAllocator::GetGlobalAllocator());
    EXPECT_EQ(global.GetBlockSize(), kBlock);
    EXPECT_TRUE(global.GetTerminate());
}

TEST(GLBlockAllocator, AllocatorsJoinTheShutdownRegistryWhileTheyLive) {
    ZIvozo::ShutdownHandler& handler = ZIvozo::ShutdownHandler::Get();
    // Other allocators may be registered already, so the checks are relative. A new entry goes to
    // the end, which makes its index equal to the old count.
    const int before = handler.GetCount();
    {
        GLBlockAllocator allocator(kBlock, true, false);
        ASSERT_EQ(handler.GetCount(), before + 1);
        EXPECT_EQ(handler.GetAt(before), &allocator);
    }
    // The destructor must take the entry out, or the registry would keep a pointer to a dead stack
    // object.
    EXPECT_EQ(handler.GetCount(), before);
}

TEST(GLEngine, StartsAsA64KiBTerminatingAllocatorWithItsVersionsAndLocalizedTexts) {
    GLEngine engine(10000, 16, 2);
    EXPECT_EQ(engine.GetBlockSize(), kBlock);
    EXPECT_TRUE(engine.GetTerminate());
    EXPECT_EQ(engine.GetObjectCapacity(), 10000);
    EXPECT_EQ(engine.GetDiridVersion(), 16);
    EXPECT_EQ(engine.GetDebugVersion(), 2);
    EXPECT_EQ(engine.GetSaveVersion(), 0xFFFFFFFFu);
    EXPECT_TRUE(engine.GetLocalizedTexts());
    // The engine is itself an allocator, so the name lives in the engine's own blocks and is valid
    // only as long as they are.
    engine.SetName(engine.Allocate("table_logic", 11));
    EXPECT_EQ(std::string(engine.GetName().GetText(), 11), "table_logic");
}

TEST(GLGlobalMemoryHolders, TheStringPoolRegistersItsCleanup) {
    EXPECT_TRUE(GLStringPool::m_GMHRegistered);
    GLGlobalMemoryHolderManager* manager = GLGlobalMemoryHolderManager::Get();
    // The position in the list depends on what else registered first, so the test searches for the
    // function.
    bool found = false;
    for (int i = 0; i < manager->GetCount(); ++i)
        found |= manager->GetFunction(i) == &GLStringPool::CleanupGlobalMemory;
    EXPECT_TRUE(found);
}

void NoCleanup() {}

TEST(GLGlobalMemoryHoldersDeathTest, ASixtyFifthCleanupFunctionIsAProgrammingError) {
    // The statement runs in a child process, so the filled list never reaches the other tests. It
    // tops the list up to 64 from whatever is registered already, and the one after that must
    // abort with the expected message.
    EXPECT_DEATH(
        {
            GLGlobalMemoryHolderManager* manager = GLGlobalMemoryHolderManager::Get();
            while (manager->GetCount() < 64)
                manager->Register(&NoCleanup);
            manager->Register(&NoCleanup);
        },
        "64 cleanup functions");
}

} // namespace

TEST(GLBlockAllocator, TheTableLogicSharesThePlatformRegistryAndItsExitCallRunsShutdown) {
    PlatformLib::ShutdownHandler& handler = PlatformLib::ShutdownHandler::Get();
    const int before = handler.GetCount();
    GLBlockAllocator allocator(kBlock, true, false);
    ASSERT_EQ(handler.GetCount(), before + 1);
    PlatformLib::Shutdownable* entry = handler.GetAt(before);
    // The cast matters because a base class pointer may differ in address from the object itself.
    EXPECT_EQ(entry, static_cast<PlatformLib::Shutdownable*>(&allocator));
    ASSERT_NE(allocator.AllocateMemory(64), nullptr);
    ASSERT_EQ(allocator.GetBlockCount(), 1);
    // Called through the interface, as the registry would do it. The blocks go while the object
    // lives on, so its destructor later runs on an allocator that is already empty.
    entry->Shutdown_AtExit();
    EXPECT_EQ(allocator.GetBlockCount(), 0);
}
