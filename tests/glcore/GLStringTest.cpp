/*
 * Checks the byte string GLStr, the 16-bit string GLUcs2 and the buffer pool beneath them. A
 * string is empty, refers to text it does not hold, or owns a terminated buffer, and the mode
 * tests pin which calls lead to which state. Owned buffers come from GLStringPool, which is tested
 * on two levels: through raw Alloc and Free calls on a local pool, and through strings on the
 * shared pool from GLStringPool::Get(). Tests that read the shared counts compare them with a
 * snapshot taken first, since the totals may include buffers held elsewhere.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLStringPool.h"
#include "glcore/support/FakeGLInterface.h"
#include "support/CountingNew.h"

namespace {

using gltest::ToU16;

// Snapshot of the shared pool's counters. Only differences between two snapshots mean anything, so
// take one before the first string of a test is made.
struct PoolCounts {
    int live;
    int heap;
    static PoolCounts Now() {
        return {GLStringPool::Get()->GetLiveCount(), GLStringPool::Get()->GetHeapCount()};
    }
};

// ---- modes -------------------------------------------------------------------------------

TEST(GLStrModes, NewStringIsEmptyOverTheStaticEmptyText) {
    GLStr s;
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Empty);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetText(), GLStr::Empty());
    EXPECT_EQ(*s.GetText(), '\0');

    GLUcs2 u;
    EXPECT_EQ(u.GetMode(), GLUcs2::Mode_Empty);
    EXPECT_EQ(u.GetText(), GLUcs2::Empty());
}

TEST(GLStrModes, GetBufferOfZeroIsTheStaticEmptyTextAsReferenceAndClearingItFreesNothing) {
    const PoolCounts before = PoolCounts::Now();
    GLStr s;
    EXPECT_EQ(s.GetBuffer(0), GLStr::Empty());
    // A zero-size buffer leaves Reference mode, not Empty, although the text pointer is the same
    // static one in both. Code that asks whether a string is empty has to look at the length, not
    // the mode.
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Reference);
    GLUcs2 u;
    EXPECT_EQ(u.GetBuffer(0), GLUcs2::Empty());
    EXPECT_EQ(u.GetMode(), GLUcs2::Mode_Reference);
    s.Clear();
    u.Clear();
    EXPECT_EQ(PoolCounts::Now().live, before.live);
}

TEST(GLStrModes, SetCopiesIntoAnOwnedTerminatedBuffer) {
    char source[] = "Timer";
    GLStr s;
    s.Set(source, 5);
    // Changing the source after Set shows that the string holds its own copy.
    source[0] = 'X';
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Owned);
    EXPECT_EQ(std::string(s.GetText(), 5), "Timer");
    EXPECT_EQ(s.GetText()[5], '\0');
}

// A non-null pointer with count 0 gives Reference mode, while a null pointer gives Empty mode, as
// the next test shows.
TEST(GLStrModes, SetOfZeroCharsIsTheEmptyReference) {
    GLStr s;
    s.Set("abc", 0);
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Reference);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetText(), GLStr::Empty());
}

TEST(GLStrModes, NullTextsGiveTheEmptyString) {
    GLStr s;
    s.Set("abc");
    // The count of 3 must be ignored when the pointer is null. Setting "abc" first makes sure that
    // an old owned text is dropped too, not just that a new string stays empty.
    s.Set(static_cast<const char*>(nullptr), 3);
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Empty);
    s.Set("abc");
    s.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Empty);

    EXPECT_EQ(GLStr::Ref(nullptr).GetMode(), GLStr::Mode_Empty);
    EXPECT_EQ(GLStr::Ref(nullptr, 4).GetLength(), 0);
    EXPECT_EQ(GLStr::Ref(Qo::PureString()).GetMode(), GLStr::Mode_Empty);
    EXPECT_EQ(GLUcs2::Ref(nullptr, 4).GetMode(), GLUcs2::Mode_Empty);

    GLUcs2 u;
    u.Set("abc");
    u.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(u.GetMode(), GLUcs2::Mode_Empty);
    EXPECT_EQ(u.GetText(), GLUcs2::Empty());
}

TEST(GLStrModes, RefAndAttachReferWithoutCopying) {
    const char* literal = "Stopper";
    GLStr r = GLStr::Ref(literal);
    EXPECT_EQ(r.GetMode(), GLStr::Mode_Reference);
    EXPECT_EQ(r.GetText(), literal);
    EXPECT_EQ(r.GetLength(), 7);
    // With an explicit length a reference can end before the terminator, so GetText() of such a
    // string must be read together with GetLength().
    EXPECT_EQ(GLStr::Ref(literal, 4).GetLength(), 4);

    GLStr a;
    a.Attach(literal + 1, 3);
    EXPECT_EQ(a.GetText(), literal + 1);
    EXPECT_EQ(a.GetMode(), GLStr::Mode_Reference);

    static const unsigned short units[] = {'h', 'i'};
    GLUcs2 u = GLUcs2::Ref(units, 2);
    EXPECT_EQ(u.GetText(), units);
    EXPECT_EQ(u.GetMode(), GLUcs2::Mode_Reference);
}

TEST(GLStrModes, CopyingSharesReferencesCopiesOwnedTextAndKeepsEmpty) {
    const char* literal = "Bumper";
    GLStr reference = GLStr::Ref(literal);
    GLStr owned;
    owned.Set("Bumper");
    GLStr empty;

    GLStr a(reference);
    EXPECT_EQ(a.GetMode(), GLStr::Mode_Reference);
    EXPECT_EQ(a.GetText(), literal);

    GLStr b(owned);
    EXPECT_EQ(b.GetMode(), GLStr::Mode_Owned);
    // Each owner needs its own buffer, because each one gives its buffer back when it is cleared
    // or destroyed.
    EXPECT_NE(b.GetText(), owned.GetText());
    EXPECT_EQ(std::string(b.GetText(), size_t(b.GetLength())), "Bumper");

    GLStr c;
    c.Set("old");
    c = empty;
    EXPECT_EQ(c.GetMode(), GLStr::Mode_Empty);
    EXPECT_EQ(c.GetText(), GLStr::Empty());

    GLUcs2 ou;
    ou.Set("Bumper");
    GLUcs2 cu(ou);
    EXPECT_EQ(cu.GetMode(), GLUcs2::Mode_Owned);
    EXPECT_NE(cu.GetText(), ou.GetText());
    EXPECT_EQ(ToU16(cu), u"Bumper");
}

TEST(GLStrModes, SettingFromItsOwnTextKeepsTheText) {
    GLStr s;
    s.Set(std::string(200, 'q').c_str()); // heap buffer: a use after free would show
    // The source lies in the middle of the string's own buffer, so Set has to copy the 50 chars
    // before it releases the old 201 bytes (200 chars and the terminator).
    s.Set(s.GetText() + 100, 50);
    EXPECT_EQ(std::string(s.GetText(), size_t(s.GetLength())), std::string(50, 'q'));
    s = s;
    EXPECT_EQ(s.GetLength(), 50);

    GLStr owner;
    owner.Set("ownership");
    GLStr alias = GLStr::Ref(owner.GetText() + 3, 5);
    owner = alias; // refers into the buffer it is about to release
    // Assigning a reference normally gives a reference, but this one would point into the released
    // buffer, so the result has to be an owned copy. Five chars from index 3 of "ownership" are
    // "ershi".
    EXPECT_EQ(owner.GetMode(), GLStr::Mode_Owned);
    EXPECT_EQ(std::string(owner.GetText(), 5), "ershi");
}

TEST(GLStrModes, PrintsAsAFormatArgument) {
    GLStr s;
    s.Set("Ramp");
    Qo::String text;
    // The string object itself is passed to %n, not its text pointer, so this also covers how both
    // classes travel through a variable argument list.
    text.format("[%n]", s);
    EXPECT_EQ(std::string(text.getText(), size_t(text.getLength())), "[Ramp]");

    GLUcs2 u;
    u.Set("Ramp");
    Qo::Ucs2 wide;
    wide.format(Qo::PureString("<%n>"), u);
    EXPECT_EQ(ToU16(wide), u"<Ramp>");
}

// ---- conversions -------------------------------------------------------------------------

TEST(GLStrConversions, UnitsAboveAsciiBecomeUtf8AndBack) {
    struct Case {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"a\u00E9\u4E2Dz", "a\xC3\xA9\xE4\xB8\xAD"
                            "z"},
    };
    for (const Case& c : cases) {
        GLStr s;
        s.Set(Qo::PureUcs2(reinterpret_cast<const unsigned short*>(c.units.data()), int(c.units.size())));
        EXPECT_EQ(std::string(s.GetText(), size_t(s.GetLength())), c.utf8);
        EXPECT_EQ(s.GetText()[s.GetLength()], '\0');

        GLUcs2 u;
        u.Set(c.utf8.data(), unsigned(c.utf8.size()));
        EXPECT_EQ(ToU16(u), c.units);
    }
}

TEST(GLStrConversions, BytesStartingNoValidSequenceStandForThemselves) {
    // Invalid bytes are widened one by one to the unit of the same value, so no input is refused
    // and no byte is lost. The literal for the stray continuation byte is split because a hex
    // escape would otherwise take the following 'a' as another digit.
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\xE9", u"\u00E9"},           // a Latin-1 byte alone
        {"caf\xE9!", u"caf\u00E9!"},   // inside ASCII
        {"\xC3", u"\u00C3"},           // a sequence cut by the end
        {"\xE2\x82", u"\u00E2\u0082"}, // a longer one cut by the end
        {"\x80"
         "a",
         u"\u0080a"},                    // a stray continuation byte
        {"\xC0\x80", u"\u00C0\u0080"},   // overlong
        {"\xF0\x9F\x98\x80", u"\uFFFD"}, // above U+FFFF: one replacement unit
    };
    for (const Case& c : cases) {
        GLUcs2 u;
        u.Set(c.bytes.data(), unsigned(c.bytes.size()));
        EXPECT_EQ(ToU16(u), c.units) << gltest::ToU16(u).size();
    }
}

// ---- pool --------------------------------------------------------------------------------

TEST(GLStringPool, SizeClassesAndHeapFollowTheRequest) {
    // The class follows from len + extra in bytes, where extra is the terminator's size. 15 + 1 =
    // 16 still fits class 0, 16 + 1 = 17 moves to class 1, 127 + 1 = 128 is the last pooled size
    // and 128 + 1 = 129 goes to the heap. GLUcs2 passes its length in bytes, so 63 units are 126 +
    // 2 = 128.
    struct Case {
        unsigned len;
        unsigned extra;
        int sizeClass; // -1: heap
    } cases[] = {
        {15, 1, 0},               // GLStr of 15 chars
        {16, 1, 1},               // 16 chars
        {127, 1, 3},              // the longest pooled GLStr
        {128, 1, -1}, {14, 2, 0}, // GLUcs2 of 7 units
        {126, 2, 3},              // 63 units
        {128, 2, -1},
    };
    for (const Case& c : cases) {
        // A new pool for each case starts with empty free lists, so the loop below can expect
        // exactly one entry in the case's own class and none after a heap request.
        GLStringPool pool;
        void* buffer = pool.Alloc(c.len, c.extra);
        EXPECT_EQ(pool.GetLiveCount(), 1);
        EXPECT_EQ(pool.GetHeapCount(), c.sizeClass < 0 ? 1 : 0) << c.len;
        // Free gets the same length and extra as Alloc, as these decide which list the buffer
        // returns to.
        pool.Free(buffer, c.len, c.extra);
        EXPECT_EQ(pool.GetLiveCount(), 0);
        EXPECT_EQ(pool.GetHeapCount(), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pool.GetFreeCount(k), k == c.sizeClass ? 1 : 0) << c.len << " class " << k;
    }
}

TEST(GLStringPool, FreedBufferIsHandedOutAgainAndZeroLengthCostsNothing) {
    GLStringPool pool;
    void* first = pool.Alloc(20, 1);
    pool.Free(first, 20, 1);
    EXPECT_EQ(pool.Alloc(30, 1), first); // same 32-byte class
    void* empty = pool.Alloc(0, 1);
    EXPECT_NE(empty, nullptr);
    // Only the reused buffer is live: the zero-length request returned a usable pointer without
    // being counted, and freeing it must not lower the count either.
    EXPECT_EQ(pool.GetLiveCount(), 1);
    pool.Free(empty, 0, 1);
    EXPECT_EQ(pool.GetLiveCount(), 1);
}

TEST(GLStringPool, StringsCountWhileTheyOwnABuffer) {
    const PoolCounts before = PoolCounts::Now();
    {
        GLStr pooled;
        pooled.Set(std::string(15, 'a').c_str());
        GLStr large;
        large.Set(std::string(128, 'b').c_str());
        GLUcs2 wide;
        wide.Set(std::string(63, 'c').c_str());
        GLStr reference = GLStr::Ref("no buffer");
        // The 15 chars take 16 bytes and the 63 units take 128, both pooled, while 128 chars need
        // 129 bytes and come from the heap. That makes three live buffers, one of them on the
        // heap; the reference adds none.
        EXPECT_EQ(PoolCounts::Now().live, before.live + 3);
        EXPECT_EQ(PoolCounts::Now().heap, before.heap + 1);
    }
    EXPECT_EQ(PoolCounts::Now().live, before.live);
    EXPECT_EQ(PoolCounts::Now().heap, before.heap);
}

TEST(GLStringPool, ShutdownEmptiesTheListsAndCounts) {
    GLStringPool pool;
    void* a = pool.Alloc(10, 1);
    // This buffer of 201 bytes is still held when Shutdown runs, yet both counts must drop to
    // zero.
    void* b = pool.Alloc(200, 1);
    pool.Free(a, 10, 1);
    pool.Shutdown();
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.GetHeapCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(0), 0);
    ::operator delete(b); // heap buffers stay valid and belong to their holder
}

TEST(GLStringPool, ShortStringsStopAllocatingAfterWarmUp) {
    // Every length up to 127 chars and 63 units, all alive at once, then all released.
    std::vector<GLStr> strings(128);
    std::vector<GLUcs2> wide(64);
    auto cycle = [&] {
        // The text has no terminator, so each Set below depends on its explicit count.
        char text[128];
        std::memset(text, 'x', sizeof text);
        for (int n = 0; n < 128; ++n)
            strings[size_t(n)].Set(text, unsigned(n));
        for (int n = 0; n < 64; ++n)
            wide[size_t(n)].Set(text, unsigned(n));
        // Takes one more 128-byte buffer while all the others are in use. It belongs inside the
        // cycle so that the warm-up reaches the same peak as the measured runs.
        GLStr copy(strings[100]);
        for (GLStr& s : strings)
            s.Clear();
        for (GLUcs2& u : wide)
            u.Clear();
    };
    cycle();
    // The counter starts after the first cycle has filled the free lists; from then on every
    // buffer must come from those lists.
    qotest::AllocationCounter counter;
    cycle();
    cycle();
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(GLStringPool, TwoThreadsShareThePool) {
    const PoolCounts before = PoolCounts::Now();
    auto work = [](char fill) {
        for (int i = 0; i < 5000; ++i) {
            char text[200];
            // Lengths run from 0 to 199, so both threads pass through the static empty text, the
            // pooled classes and, from 128 chars on, the heap.
            const int n = i % 200;
            std::memset(text, fill, size_t(n));
            GLStr s;
            s.Set(text, unsigned(n));
            GLUcs2 u;
            u.Set(text, unsigned(n % 100));
            GLStr copy(s);
            // The threads use different fill chars, so a buffer handed to both at once can show up
            // as a wrong last char.
            if (copy.GetLength() != n || (n > 0 && copy.GetText()[n - 1] != fill))
                ADD_FAILURE() << "string damaged at " << i;
        }
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    a.join();
    b.join();
    // Read only after both joins, when the strings of both threads are gone and the counts are
    // still again.
    EXPECT_EQ(PoolCounts::Now().live, before.live);
    EXPECT_EQ(PoolCounts::Now().heap, before.heap);
}

} // namespace
