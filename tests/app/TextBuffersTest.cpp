/*
 * Checks the pools of reference-counted string blocks and the text classes that share those
 * blocks. The first three tests drive a local holder by hand: a block goes out through Allocate,
 * comes back through Free, and is kept for reuse while the holder is between Init and Release. The
 * fixture's tests work through the global holder, watching block addresses and reference counts to
 * see when a text shares, rewrites or replaces its block. Decoding, formatting and allocation
 * counts follow.
 */
#include "App/TextBuffers.h"

#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace text_buffers_test {

namespace {

std::u16string u16(const Qo::PureUcs2& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.getUnits()), size_t(s.getLength()));
}

Qo::PureUcs2 ucs2(const std::u16string& s) {
    return Qo::PureUcs2(reinterpret_cast<const unsigned short*>(s.data()), int(s.size()));
}

// Adds up every size class, so a zero shows that a block was pooled nowhere, not merely missing
// from the class a test expected.
int pooled(const cStringBufferHolder& holder) {
    int n = 0;
    for (const auto& pool : holder.pools)
        n += pool.count;
    return n;
}

TEST(StringBufferHolder, GivesPowerOfTwoClassesAndExactBlocksAbove4MiB) {
    cStringBufferHolder holder;
    holder.Init();
    // The rows sit on the class edges. Pool i holds blocks of 64 << i bytes, so 65 bytes take a
    // 128-byte block from pool 1, and 4194304 is 64 << 16, the last pooled size.
    const struct {
        int bytes;
        int capacity;
        int pool; // -1: never pooled
    } cases[] = {{1, 64, 0},
                 {64, 64, 0},
                 {65, 128, 1},
                 {4096, 4096, 6},
                 {4194304, 4194304, 16},
                 {4194305, 4194305, -1}};
    for (const auto& c : cases) {
        cStringBuffer* block = holder.Allocate(c.bytes);
        EXPECT_EQ(block->capacity, c.capacity) << c.bytes;
        EXPECT_EQ(block->refCount, 0);
        holder.Free(block);
        if (c.pool >= 0) {
            ASSERT_EQ(holder.pools[c.pool].count, 1) << c.bytes;
            EXPECT_EQ(holder.pools[c.pool][0], block);
            // Empties the pools between rows; otherwise the last row, which expects nothing pooled
            // at all, would still count the blocks of the rows before it.
            holder.Release();
            holder.Init();
        } else {
            EXPECT_EQ(pooled(holder), 0);
        }
    }
}

TEST(StringBufferHolder, TheLastFreedBlockComesBackFirst) {
    cStringBufferHolder holder;
    holder.Init();
    cStringBuffer* a = holder.Allocate(10);
    cStringBuffer* b = holder.Allocate(20);
    holder.Free(a);
    holder.Free(b);
    // Requests of 10, 20, 5 and 64 bytes share the 64-byte class, so the one pool works as a
    // stack: b went in last and comes out first.
    EXPECT_EQ(holder.Allocate(5), b);
    EXPECT_EQ(holder.Allocate(64), a);
    holder.Free(a);
    holder.Free(b);
    // Released at the end of the test: LeakSanitizer sees every block freed.
}

TEST(StringBufferHolder, BlocksReleasedBeforeInitAreFreed) {
    cStringBufferHolder holder;
    holder.Free(holder.Allocate(100));
    EXPECT_EQ(pooled(holder), 0);
    holder.Init();
    holder.Free(holder.Allocate(100));
    EXPECT_EQ(pooled(holder), 1);
    holder.Release();
    EXPECT_EQ(pooled(holder), 0);
    EXPECT_FALSE(holder.pooling);
}

class BufferedText : public ::testing::Test {
protected:
    void SetUp() override { gStringBufferHolder.Init(); }
};

TEST_F(BufferedText, SettingASharedUcs2LeavesItsCopyUnchanged) {
    BufferedUcs2 a(Qo::PureString("hello"));
    BufferedUcs2 copy(a);
    EXPECT_EQ(copy.getBlock(), a.getBlock());
    EXPECT_EQ(a.getBlock()->refCount, 2);
    a.set("xy", 2);
    EXPECT_EQ(u16(copy), u"hello");
    EXPECT_EQ(u16(a), u"xy");
    EXPECT_NE(copy.getBlock(), a.getBlock());
    EXPECT_EQ(copy.getBlock()->refCount, 1);
}

TEST_F(BufferedText, AnUnsharedUcs2WithRoomIsRewrittenInItsOwnBlock) {
    BufferedUcs2 a(Qo::PureString("abcdef"));
    cStringBuffer* block = a.getBlock();
    // The block has one owner and already held six units, so two fit without a new one. Setting
    // null with length 0 gives the block up altogether.
    a.set("de", 2);
    EXPECT_EQ(a.getBlock(), block);
    EXPECT_EQ(u16(a), u"de");
    a.set(nullptr, 0);
    EXPECT_EQ(a.getBlock(), nullptr);
    EXPECT_EQ(a.getLength(), 0);
}

TEST_F(BufferedText, BufferedStringSetAlwaysTakesANewBlock) {
    BufferedString s(Qo::PureString("ab"));
    cStringBuffer* first = s.getBlock();
    s.set("cd", 2);
    EXPECT_NE(s.getBlock(), first);
    EXPECT_EQ(std::string(s.getText(), 2), "cd");
    BufferedString copy = s;
    s.setNull();
    EXPECT_EQ(std::string(copy.getText(), 2), "cd");
    EXPECT_EQ(BufferedString(Qo::PureString()).getBlock(), nullptr);
}

// Malformed input becomes one U+FFFD per bad sequence, so the two bytes of a cut-off three-byte
// character give a single unit. U+1D11E does not fit in 16 bits and is kept as 0xD11E.
TEST_F(BufferedText, Utf8IsCountedAndDecodedAlikeWithinTheGivenBytes) {
    const struct {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"a\xC3\xA9", u"a\u00E9"},
        {"\xE2\x82", u"\uFFFD"}, // cut short at the end of the bytes
        {"\xFF"
         "A",
         u"\uFFFDA"},                    // a byte that starts nothing
        {"\xC0\xAF", u"\uFFFD"},         // overlong
        {"\xF0\x9D\x84\x9E", u"\xD11E"}, // above U+FFFF: the low 16 bits
    };
    for (const auto& c : cases) {
        // The bytes in a block of exactly their size: AddressSanitizer catches a read past it.
        char* exact = new char[c.bytes.size()];
        std::memcpy(exact, c.bytes.data(), c.bytes.size());
        BufferedUcs2 text;
        text.set(exact, int(c.bytes.size()));
        EXPECT_EQ(u16(text), c.units) << c.bytes;
        delete[] exact;
    }
}

TEST_F(BufferedText, FormatsWith8BitAndUcs2PatternsAndTwoFourOrFiveParameters) {
    const std::u16string a = u"a", b = u"\u00E9", c = u"c", d = u"d", e = u"e";
    BufferedUcs2 text;
    text.format(Qo::PureString("%n-%n"), ucs2(a), ucs2(b));
    EXPECT_EQ(u16(text), u"a-\u00E9");
    text.format(Qo::PureString("\xC3\xA9%n%n%n%n"), ucs2(a), ucs2(b), ucs2(c), ucs2(d));
    EXPECT_EQ(u16(text), u"\u00E9a\u00E9cd");
    const std::u16string pattern = u"%n%n%n%n%n!";
    text.format(ucs2(pattern), ucs2(a), ucs2(b), ucs2(c), ucs2(d), ucs2(e));
    EXPECT_EQ(u16(text), u"a\u00E9cde!");
    const std::u16string two = u"[%n|%n]";
    text.format(ucs2(two), ucs2(e), ucs2(a));
    EXPECT_EQ(u16(text), u"[e|a]");
    // The pattern has five places but only four parameters are given: the fifth %n leaves no text
    // behind.
    text.format(ucs2(pattern), ucs2(a), ucs2(b), ucs2(c), ucs2(d));
    EXPECT_EQ(u16(text), u"a\u00E9cd!");
}

TEST_F(BufferedText, ARepeatedFormatAllocatesNothingOnceThePoolsAreWarm) {
    const std::u16string name = u"Player", score = u"1,000";
    BufferedUcs2 text;
    // This first call fills the pools and is left out of the count. The string views passed in the
    // loop are built inside it, so they may not allocate either.
    text.format(Qo::PureString("%n scored %n"), ucs2(name), ucs2(score));
    qotest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
        text.format(Qo::PureString("%n scored %n"), ucs2(name), ucs2(score));
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(u16(text), u"Player scored 1,000");
}

} // namespace

} // namespace text_buffers_test
