// Value arrays: the cursor slots and their signals, indices and cursors outside the items,
// rotations, the float arrays' three empty levels, typed item access with its conversions,
// the host's text for text items, reset, save and the size bound.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;
using Lines = std::vector<std::string>;

// What an unset integer item holds. It is an ordinary long long value, so an item with this number
// counts as no item; zero does not.
constexpr long long emptyInt = LLONG_MIN;

// "item" has to stay first: Make removes the first entry for a class without that signal.
const Lines allSignals = {"item", "noItem", "outOfRange", "underflow", "overflow", "pointer"};

GLUcs2 Text(const char* ascii) {
    GLUcs2 text;
    text.Set(ascii);
    return text;
}

// Each test gets its own engine and host. The event log lives outside the fixture, so it is
// emptied on both sides of a test to keep events from leaking into the next one.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::ClearEvents(); }
    void TearDown() override { gltest::ClearEvents(); }

    // An array made from its logic-file type name, watched on every signal (events of
    // arrays other than "a" carry their key) and initialised.
    template <class A> A* Make(const char* typeName, const char* key = "a") {
        // Takes the size from the digits in typeName, so "ArrayINT4" gives an ArrayINT with four
        // items. A must be the class that the name stands for.
        A* array = gltest::MakeNamed<A>(engine, typeName, key);
        Lines signals = allSignals;
        // A plain ArrayBase lacks "item", and the watch list must name only signals the object
        // has.
        if (array->FindSignal("item") < 0)
            signals.erase(signals.begin());
        gltest::Watch(engine, array, signals, std::string(key) == "a" ? "" : std::string(key) + ".");
        array->CheckInitialized();
        return array;
    }

    // Returns just the events of this one slot call, in the order they were emitted, because the
    // log is emptied first. Tests rely on that order, for example "item" before "pointer" in "get"
    // and the reverse in "pop".
    template <class T> Lines Run(GLTarget* array, const char* slot, const T& value) {
        gltest::ClearEvents();
        gltest::Slot(array, slot, value);
        return gltest::Events();
    }
    Lines Run(GLTarget* array, const char* slot) {
        gltest::ClearEvents();
        gltest::Slot(array, slot);
        return gltest::Events();
    }

    // Reads storage directly through GetItem, which is not bounded by the array's size. Tests pass
    // an n above the size to see that items beyond it were left alone.
    static std::vector<long long> Items(const ArrayINT* a, int n) {
        std::vector<long long> items;
        for (int i = 0; i < n; ++i)
            items.push_back(*a->GetItem(unsigned(i)));
        return items;
    }

    // The order of these members matters. The host is built before it is installed, and
    // destruction runs in reverse, so the engine goes first, while the host is still in place.
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    TestEngine engine;
};

TEST_F(ArrayTest, DescriptorsPinTheVocabulary) {
    // What the three typed arrays share. Each golden list below starts as a copy of this and gets
    // its own entries appended, so inherited slots and signals keep their places.
    gltest::ClassVocabulary base;
    base.name = "ArrayBase";
    base.properties = {{"Pointer", "s64", 2}};
    base.slots = {{"idx", "Qo::s64"},  {"setPointer", "Qo::s64"}, {"get", "void"},          {"pop", "void"},
                  {"shiftUp", "void"}, {"shiftDown", "void"},     {"deleteItem", "Qo::s64"}};
    base.signals = {{"noItem", "void"},
                    {"outOfRange", "void"},
                    {"underflow", "void"},
                    {"overflow", "void"},
                    {"pointer", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ArrayBase::GetDescStatic(), base));

    // One typed array class: its listed sizes, the item type as a property signature ("s64") and
    // as a slot type ("Qo::s64"), and the index of its "item" signal.
    struct Member {
        GLTargetDesc* desc;
        const char* name;
        std::vector<int> sizes;
        const char* signature;
        const char* type;
        int itemIndex;
    };
    const Member members[] = {
        {ArrayINT::GetDescStatic(),
         "ArrayINT",
         {8, 16, 24, 32, 64},
         "s64",
         "Qo::s64",
         ArrayINT::SignalitemIndex()},
        {ArrayFLOAT::GetDescStatic(),
         "ArrayFLOAT",
         {8, 16, 24, 32, 64, 128, 256},
         "float",
         "float",
         ArrayFLOAT::SignalitemIndex()},
        {ArraySTRING::GetDescStatic(),
         "ArraySTRING",
         {8, 16, 24, 32, 64},
         "GLUcs2",
         "GLUcs2",
         ArraySTRING::SignalitemIndex()},
    };
    for (const Member& m : members) {
        // A fresh copy for each class, so that the items and the "set" slot of one do not show up
        // in the next.
        gltest::ClassVocabulary golden = base;
        golden.name = m.name;
        golden.multiSizes = m.sizes;
        // Items are saved from save version 8 on.
        gltest::Append(golden.properties, gltest::PropertyArray("Item", 256, 0, m.signature, 2, 8));
        golden.slots.push_back({"set", m.type});
        golden.signals.push_back({"item", m.type});
        EXPECT_TRUE(gltest::MatchesVocabulary(*m.desc, golden));
        // ArrayBase has five signals, 0 to 4, so the one added by a typed array comes at 5.
        EXPECT_EQ(m.itemIndex, 5) << m.name;
        // Every array is bounded by its storage, whatever sizes it lists.
        EXPECT_EQ(m.desc->GetSizeLimit(), 256) << m.name;
    }
    EXPECT_EQ(ArrayBase::SignalnoItemIndex(), 0);
    EXPECT_EQ(ArrayBase::SignaloutOfRangeIndex(), 1);
    EXPECT_EQ(ArrayBase::SignalunderflowIndex(), 2);
    EXPECT_EQ(ArrayBase::SignaloverflowIndex(), 3);
    EXPECT_EQ(ArrayBase::SignalpointerIndex(), 4);

    // The provider for references to arrays names ArrayBase rather than a typed class.
    GLObjectPVPArrayBase provider;
    EXPECT_EQ(gltest::detail::Text(provider.GetSignature()), "ArrayBase");
    EXPECT_EQ(gltest::detail::Text(provider.GetDefinition(0)), "ObjectSelector(ArrayBase,True)");
}

// The list may hold other classes in between, so it is first filtered down to the names of
// interest. Comparing the filtered list proves their relative order and that each is listed once.
TEST_F(ArrayTest, SecondCommonListHoldsTheArraysBetweenTheStartSignalAndTheStateArrays) {
    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects2Registrars(count);
    const Lines order = {"StartSignal", "ArrayBase",   "ArrayINT",
                         "ArrayFLOAT",  "ArraySTRING", "StateArrayBase"};
    Lines listed;
    for (int i = 0; i < count; ++i)
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    EXPECT_EQ(listed, order);
    for (int i = 0; i + 1 < count; ++i) {
        // The filter would hide a class placed between these two, so their being direct neighbours
        // is checked separately.
        if (std::string(list[i].className) == "StartSignal") {
            EXPECT_EQ(std::string(list[i + 1].className), "ArrayBase");
        }
    }
}

TEST_F(ArrayTest, SizesComeFromTheTypeNameAndAreBoundedByTheStorage) {
    struct Row {
        const char* typeName;
        int size;
    };
    // No digits give size 8. Digits give that size even if it is not among the listed ones, such
    // as 4, and anything above 256 is cut to 256. ArrayBase has no items and size 0.
    const Row rows[] = {
        {"ArrayINT", 8},        {"ArrayFLOAT", 8},        {"ArraySTRING", 8},
        {"ArrayINT4", 4},       {"ArrayINT128", 128},     {"ArrayINT300", 256},
        {"ArrayFLOAT256", 256}, {"ArraySTRING1000", 256}, {"ArrayBase", 0},
    };
    int n = 0;
    for (const Row& r : rows) {
        // The counter gives each object its own key: s0, s1 and so on.
        GLTarget* a = gltest::MakeNamed(engine, r.typeName, ("s" + std::to_string(n++)).c_str());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->size, r.size) << r.typeName;
    }

    // An integer array beyond its listed sizes uses all its items: the last one included.
    auto* big = Make<ArrayINT>("ArrayINT128", "big");
    gltest::Slot(big, "setPointer", 127LL);
    // The value is stored at the cursor, 127, before the cursor moves on. 128 is the size, so the
    // cursor wraps to 0 and "overflow" follows the new position.
    EXPECT_EQ(Run(big, "set", 9LL), (Lines{"big.pointer 0", "big.overflow"}));
    EXPECT_EQ(*big->GetItem(127), 9);
    EXPECT_EQ(Run(big, "idx", 127LL), (Lines{"big.item 9"}));
    // The first index past the end. The storage has room for it, yet the size decides.
    EXPECT_EQ(Run(big, "idx", 128LL), (Lines{"big.outOfRange"}));
}

// "set" and "get" work at the cursor and then move it up, while "pop" moves it down first and then
// works at the new place.
TEST_F(ArrayTest, CursorWalksSetsAndPopsLikeAStack) {
    auto* a = Make<ArrayINT>("ArrayINT");
    ASSERT_EQ(a->size, 8);
    EXPECT_EQ(*a->GetPointer(), 0);
    EXPECT_EQ(Items(a, 8), std::vector<long long>(8, emptyInt));

    // An empty item does not stop "get": it reports "noItem" and the cursor still moves on.
    EXPECT_EQ(Run(a, "get"), (Lines{"noItem", "pointer 1"}));
    gltest::Slot(a, "setPointer", 0LL);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Run(a, "set", 5LL), (Lines{"pointer " + std::to_string(k + 1)}));
    // The eighth "set" fills item 7 and brings the cursor back to 0. The position is reported
    // before the overflow.
    EXPECT_EQ(Run(a, "set", 5LL), (Lines{"pointer 0", "overflow"}));
    EXPECT_EQ(Items(a, 8), std::vector<long long>(8, 5));

    // Repeated "get" walks the items in order, wrapping at N.
    a->SetItem(7, 70);
    gltest::Slot(a, "setPointer", 7LL);
    EXPECT_EQ(Run(a, "get"), (Lines{"item 70", "pointer 0", "overflow"}));
    EXPECT_EQ(Run(a, "get"), (Lines{"item 5", "pointer 1"}));

    // Push and pop: the top lies below the cursor.
    auto* s = Make<ArrayINT>("ArrayINT", "s");
    gltest::ClearEvents();
    EXPECT_EQ(Run(s, "set", 5LL), (Lines{"s.pointer 1"}));
    // The cursor goes from 1 to 0, then item 0 is emitted and emptied. A "pop" therefore undoes
    // the preceding "set".
    EXPECT_EQ(Run(s, "pop"), (Lines{"s.pointer 0", "s.item 5"}));
    EXPECT_EQ(*s->GetItem(0), emptyInt);
    EXPECT_EQ(*s->GetPointer(), 0);
}

TEST_F(ArrayTest, SetPointerKeepsTheTruncatingRemainderAndReportsTheWrap) {
    auto* a = Make<ArrayINT>("ArrayINT");
    struct Row {
        long long value;
        long long pointer;
        Lines events;
    };
    // The cursor becomes value % 8 with the sign of the value kept: 10 gives 2, -11 gives -3,
    // LLONG_MAX gives 7. A value of 8 or more adds "overflow" and a negative one "underflow", even
    // when the remainder is 0, as for 8 and -8. So a cursor may be negative after this slot.
    const Row rows[] = {
        {3, 3, {"pointer 3"}},
        {10, 2, {"pointer 2", "overflow"}},
        {8, 0, {"pointer 0", "overflow"}},
        {-1, -1, {"pointer -1", "underflow"}},
        {-8, 0, {"pointer 0", "underflow"}},
        {-11, -3, {"pointer -3", "underflow"}},
        {LLONG_MIN, 0, {"pointer 0", "underflow"}},
        {LLONG_MAX, 7, {"pointer 7", "overflow"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(Run(a, "setPointer", r.value), r.events);
        EXPECT_EQ(*a->GetPointer(), r.pointer);
    }
}

TEST_F(ArrayTest, IdxAndDeleteItemWorkByIndexWithoutMovingTheCursor) {
    auto* a = Make<ArrayINT>("ArrayINT");
    // Zero is a real item and must be emitted, unlike the empty marker.
    a->SetItem(0, 0);
    a->SetItem(7, -4);
    a->SetItem(8, 99); // beyond N: never reached
    gltest::Slot(a, "setPointer", 5LL);
    struct Row {
        long long index;
        Lines events;
    };
    const Row rows[] = {
        {0, {"item 0"}},
        {7, {"item -4"}},
        {3, {"noItem"}},
        {8, {"outOfRange"}},
        {-1, {"outOfRange"}},
        {LLONG_MIN, {"outOfRange"}},
        {LLONG_MAX, {"outOfRange"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(Run(a, "idx", r.index), r.events);
    }
    EXPECT_EQ(*a->GetPointer(), 5);

    // The stored item itself is emitted.
    Run(a, "idx", 7LL);
    ASSERT_EQ(HarnessProbe::Log().size(), 1u);
    // Compares addresses, not values: the signal's argument points into the array's storage, so no
    // copy is made for it.
    EXPECT_EQ(HarnessProbe::Log()[0].pointer, a->GetItem(7));

    EXPECT_TRUE(Run(a, "deleteItem", 7LL).empty());
    EXPECT_EQ(*a->GetItem(7), emptyInt);
    // Unlike "idx", "deleteItem" is silent about a bad index. 8 and 255 lie within the storage but
    // beyond the size, and item 8 keeps its 99.
    for (long long bad : {8LL, -1LL, 255LL, LLONG_MIN})
        EXPECT_TRUE(Run(a, "deleteItem", bad).empty());
    EXPECT_EQ(*a->GetItem(8), 99);
    EXPECT_EQ(*a->GetItem(0), 0);
    EXPECT_EQ(*a->GetPointer(), 5);
}

// The array has size 4, but eight items are filled, so that touching an item past the size would
// show.
TEST_F(ArrayTest, CursorOutsideTheItemsTouchesNoItem) {
    auto* a = Make<ArrayINT>("ArrayINT4");
    for (unsigned k = 0; k < 8; ++k)
        a->SetItem(k, 10 + k);

    // "pop" at 0 leaves the cursor at -1; from there every cursor slot reports it.
    EXPECT_EQ(Run(a, "pop"), (Lines{"pointer -1", "underflow", "outOfRange"}));
    // Nothing is stored at -1, but the cursor still moves up to 0, where the next "set" would work
    // again.
    EXPECT_EQ(Run(a, "set", 77LL), (Lines{"outOfRange", "pointer 0"}));
    EXPECT_EQ(Items(a, 8), (std::vector<long long>{10, 11, 12, 13, 14, 15, 16, 17}));
    // -2 % 4 is -2, so the cursor stays negative. "get" then moves it to -1, which is still below
    // zero and so reports "underflow" again.
    gltest::Slot(a, "setPointer", -2LL);
    EXPECT_EQ(Run(a, "get"), (Lines{"outOfRange", "pointer -1", "underflow"}));
    EXPECT_EQ(Run(a, "pop"), (Lines{"pointer -2", "underflow", "outOfRange"}));

    // A cursor from a save may lie anywhere; the items beyond N stay out of reach.
    for (long long cursor : {4LL, 200LL, 255LL, 256LL, LLONG_MAX}) {
        SCOPED_TRACE(cursor);
        // The cursor is placed anew before each slot because the slots move it even when they find
        // no item. SetPointer stores the value as it is, without the remainder that the
        // "setPointer" slot applies.
        a->SetPointer(cursor);
        EXPECT_EQ(Run(a, "set", 77LL).front(), "outOfRange");
        a->SetPointer(cursor);
        EXPECT_EQ(Run(a, "get").front(), "outOfRange");
    }
    a->SetPointer(5);
    // "pop" wraps before it reads: 5 - 1 is 4, and 4 % 4 is 0, so item 0 is popped although the
    // cursor was outside.
    EXPECT_EQ(Run(a, "pop"), (Lines{"pointer 0", "overflow", "item 10"}));
    a->SetPointer(LLONG_MIN);
    // Going down from the lowest value is expected to arrive at the highest: LLONG_MAX % 4 is 3,
    // hence item 3 and "overflow".
    EXPECT_EQ(Run(a, "pop"), (Lines{"pointer 3", "overflow", "item 13"}));
    // Items 0 and 3 were emptied by the two pops. No 77 appears anywhere, so none of the sets out
    // of range stored its value.
    EXPECT_EQ(Items(a, 8), (std::vector<long long>{emptyInt, 11, 12, emptyInt, 14, 15, 16, 17}));
}

TEST_F(ArrayTest, ShiftsRotateTheFirstNItemsSilently) {
    auto* a = Make<ArrayINT>("ArrayINT4");
    const std::vector<long long> start = {1, 2, 3, emptyInt};
    for (unsigned k = 0; k < 4; ++k)
        a->SetItem(k, start[k]);
    // Just past the size of 4. It must keep its 50 through all the shifts.
    a->SetItem(4, 50);
    gltest::Slot(a, "setPointer", 2LL);

    EXPECT_TRUE(Run(a, "shiftUp").empty());
    // "shiftUp" moves each item one index higher and brings the last one round to index 0. Empty
    // items move like the others, and "shiftDown" is the exact inverse.
    EXPECT_EQ(Items(a, 5), (std::vector<long long>{emptyInt, 1, 2, 3, 50}));
    EXPECT_EQ(Run(a, "shiftDown"), Lines{});
    EXPECT_EQ(Items(a, 5), (std::vector<long long>{1, 2, 3, emptyInt, 50}));
    gltest::Slot(a, "shiftDown");
    EXPECT_EQ(Items(a, 5), (std::vector<long long>{2, 3, emptyInt, 1, 50}));
    EXPECT_EQ(*a->GetPointer(), 2);

    // Text items move with their own texts, owned or referred.
    auto* s = Make<ArraySTRING>("ArraySTRING3", "s");
    GLUcs2 owned;
    owned.Set("a fairly long owned text that needs a pooled buffer");
    s->SetItem(0, owned);
    s->SetItem(1, Text("b"));
    // From long, b, empty the first shift gives empty, long, b and the second gives b, empty,
    // long. The long text thus goes through each of the three places, and "shiftDown" brings it
    // back to index 1.
    gltest::Slot(s, "shiftUp");
    gltest::Slot(s, "shiftUp");
    EXPECT_EQ(gltest::ToU16(*s->GetItem(2)), u"a fairly long owned text that needs a pooled buffer");
    EXPECT_EQ(gltest::ToU16(*s->GetItem(0)), u"b");
    EXPECT_TRUE(s->GetItem(1)->IsEmpty());
    gltest::Slot(s, "shiftDown");
    EXPECT_EQ(gltest::ToU16(*s->GetItem(1)), u"a fairly long owned text that needs a pooled buffer");
}

// What counts as an empty float depends on the slot. "idx" takes just the lowest float, "get" also
// -3.0e38, and "pop" everything from half the lowest float down.
TEST_F(ArrayTest, FloatSlotsEachHaveTheirEmptyLevel) {
    auto* a = Make<ArrayFLOAT>("ArrayFLOAT");
    gltest::Slot(a, "set", -3.0e38f);
    EXPECT_EQ(*a->GetItem(0), -3.0e38f);
    gltest::Slot(a, "setPointer", 0LL);

    EXPECT_EQ(Run(a, "idx", 0LL), (Lines{"item -3e+38"}));
    EXPECT_EQ(Run(a, "get"), (Lines{"noItem", "pointer 1"}));
    EXPECT_EQ(Run(a, "pop"), (Lines{"pointer 0", "noItem"}));
    // A "pop" that reports "noItem" leaves the stored value as it was.
    EXPECT_EQ(*a->GetItem(0), -3.0e38f);

    // Exactly half the lowest float: empty for "pop" only; the lowest float for all three.
    const float half = -FLT_MAX / 2;
    struct Row {
        float item;
        bool idxEmpty;
        bool getEmpty;
        bool popEmpty;
    };
    // The value next to half, one step towards zero, pins the limit of "pop" exactly. NAN is an
    // item for all three, as comparisons with it are false.
    const Row rows[] = {
        {-FLT_MAX, true, true, true}, {-3.0e38f, false, true, true},
        {half, false, false, true},   {std::nextafter(half, 0.0f), false, false, false},
        {0.0f, false, false, false},  {NAN, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        a->SetItem(1, r.item);
        EXPECT_EQ(Run(a, "idx", 1LL).front() == "noItem", r.idxEmpty);
        a->SetPointer(1);
        EXPECT_EQ(Run(a, "get").front() == "noItem", r.getEmpty);
        // "pop" steps down before reading, so 2 makes it work on item 1. It reports the position
        // first, which is why the item event is taken at index 1 and not at the front.
        a->SetPointer(2);
        EXPECT_EQ(Run(a, "pop")[1] == "noItem", r.popEmpty);
    }
}

TEST_F(ArrayTest, ItemAccessConvertsBetweenTheTypes) {
    auto* ints = Make<ArrayINT>("ArrayINT", "ints");
    auto* floats = Make<ArrayFLOAT>("ArrayFLOAT", "floats");
    auto* texts = Make<ArraySTRING>("ArraySTRING", "texts");

    // float -> integer: plus one half, toward zero, saturating.
    struct FloatRow {
        float value;
        long long stored;
    };
    // Adding one half and cutting off gives 2.5 -> 3 and 2.4 -> 2, but -2.7 -> -2.2 -> -2 and -1.5
    // -> -1, so negative values are not rounded to the nearest. -FLT_MAX saturates at LLONG_MIN,
    // which is the empty integer, so an empty float becomes an empty integer.
    const FloatRow floatRows[] = {
        {2.5f, 3},   {2.4f, 2},          {-2.7f, -2},          {-0.4f, 0},
        {-1.5f, -1}, {1e30f, LLONG_MAX}, {-FLT_MAX, emptyInt}, {INFINITY, LLONG_MAX},
        {NAN, 0},
    };
    for (const FloatRow& r : floatRows) {
        SCOPED_TRACE(r.value);
        ints->SetItemAsFloat(0, r.value);
        EXPECT_EQ(*ints->GetItem(0), r.stored);
        // The same conversion has to apply when an integer array is written and when a float array
        // is read.
        floats->SetItemAsFloat(0, r.value);
        EXPECT_EQ(floats->GetItemAsInt(0), r.stored);
    }

    ints->SetItemAsInt(1, -7);
    EXPECT_EQ(ints->GetItemAsInt(1), -7);
    EXPECT_EQ(ints->GetItemAsFloat(1), -7.0f);
    EXPECT_EQ(gltest::ToU16(ints->GetItemAsStr(1)), u"-7");
    // The empty item is not treated specially.
    EXPECT_EQ(ints->GetItemAsFloat(2), -9.223372e18f);
    EXPECT_EQ(gltest::ToU16(ints->GetItemAsStr(2)), u"-9223372036854775808");
    ints->SetItemAsStr(3, Text("0x10"));
    EXPECT_EQ(*ints->GetItem(3), 16);
    // Text that is not a number stores 0, which is an item, and does not empty the place.
    ints->SetItemAsStr(3, Text("ten"));
    EXPECT_EQ(*ints->GetItem(3), 0);

    // 2 to the power 24 plus 1 is the first whole number a float cannot hold, so it is stored as
    // 16777216.
    floats->SetItemAsInt(1, 16777217);
    EXPECT_EQ(*floats->GetItem(1), 16777216.0f);
    EXPECT_EQ(gltest::ToU16(floats->GetItemAsStr(1)), u"16777216.000000");
    floats->SetItemAsStr(2, Text("-2.25"));
    EXPECT_EQ(floats->GetItemAsFloat(2), -2.25f);

    texts->SetItemAsInt(0, 7);
    EXPECT_EQ(gltest::ToU16(*texts->GetItem(0)), u"7");
    texts->SetItemAsFloat(1, 1.5f);
    EXPECT_EQ(gltest::ToU16(*texts->GetItem(1)), u"1.500000");
    // Text arrays keep the text as given and convert on reading, so "0x10" stays as it is and
    // reads as 16.
    texts->SetItemAsStr(2, Text("0x10"));
    EXPECT_EQ(texts->GetItemAsInt(2), 16);
    EXPECT_EQ(texts->GetItemAsFloat(1), 1.5f);
    texts->SetItemAsStr(3, Text("Bonus_Key"));
    EXPECT_EQ(texts->GetItemAsInt(3), 0);
    EXPECT_EQ(texts->GetItemAsFloat(3), 0.0f);
    EXPECT_EQ(gltest::ToU16(texts->GetItemAsStr(3)), u"Bonus_Key");
    // Typed access works on the stored key. The host is asked for no text in any of the calls
    // above.
    EXPECT_TRUE(host.lookups.empty());

    // Access outside 0 ... N - 1 changes nothing and reads as the empty item.
    ints->SetItemAsInt(8, 5);
    ints->SetItemAsFloat(200, 5.0f);
    ints->SetItemAsStr(256, Text("5"));
    ints->SetItemAsInt(0xFFFFFFFFu, 5);
    EXPECT_EQ(*ints->GetItem(8), emptyInt);
    EXPECT_EQ(*ints->GetItem(200), emptyInt);
    // Puts a real value past the size through the unbounded setter. Reading the empty item
    // afterwards shows that the typed getter refuses the index and did not just find an unset
    // item.
    ints->SetItem(9, 9);
    EXPECT_EQ(ints->GetItemAsInt(9), emptyInt);
    EXPECT_EQ(ints->GetItemAsInt(0xFFFFFFFFu), emptyInt);
    floats->SetItem(9, 9.0f);
    EXPECT_EQ(floats->GetItemAsFloat(9), -FLT_MAX);
    floats->SetItemAsFloat(9, 1.0f);
    EXPECT_EQ(*floats->GetItem(9), 9.0f);
    texts->SetItem(9, Text("12"));
    // The empty item of a text array is an empty text, which reads as 0 and not as the empty
    // integer.
    EXPECT_EQ(texts->GetItemAsInt(9), 0);
    EXPECT_TRUE(texts->GetItemAsStr(9).IsEmpty());
    texts->SetItemAsInt(9, 1);
    EXPECT_EQ(gltest::ToU16(*texts->GetItem(9)), u"12");

    // A plain ArrayBase has no items.
    auto* bare = Make<ArrayBase>("ArrayBase", "bare");
    // With size 0 the slots say nothing at all, not even "outOfRange". "setPointer" has to stop
    // before taking a remainder, since a division by zero would follow.
    for (const char* slot : {"get", "pop", "shiftUp", "shiftDown"})
        EXPECT_TRUE(Run(bare, slot).empty()) << slot;
    EXPECT_TRUE(Run(bare, "idx", 0LL).empty());
    EXPECT_TRUE(Run(bare, "setPointer", 3LL).empty());
    bare->SetItemAsInt(0, 1);
    EXPECT_EQ(bare->GetItemAsInt(0), emptyInt);
    EXPECT_EQ(bare->GetItemAsFloat(0), -FLT_MAX);
    EXPECT_TRUE(bare->GetItemAsStr(0).IsEmpty());
}

TEST_F(ArrayTest, PrintedTextsTakeNoEngineMemory) {
    auto* ints = Make<ArrayINT>("ArrayINT", "ints");
    auto* floats = Make<ArrayFLOAT>("ArrayFLOAT", "floats");
    auto* texts = Make<ArraySTRING>("ArraySTRING", "texts");
    ints->SetItem(0, 123456789);
    // Taken after the arrays exist, so that only the loop below is measured.
    const unsigned allocations = engine.GetAllocationCount();
    const unsigned used = engine.GetUsed();
    for (int k = 0; k < 1000; ++k) {
        EXPECT_FALSE(ints->GetItemAsStr(0).IsEmpty());
        // Item 0 was not set, so this prints the lowest float in full, with 39 digits before the
        // point: the longest text a finite float can give.
        EXPECT_FALSE(floats->GetItemAsStr(0).IsEmpty());
        texts->SetItemAsInt(0, k);
        texts->SetItemAsFloat(1, float(k));
    }
    EXPECT_EQ(engine.GetAllocationCount(), allocations);
    EXPECT_EQ(engine.GetUsed(), used);
    // The last round wrote 999, so the stored text is the latest one and not one left from an
    // earlier round.
    EXPECT_EQ(gltest::ToU16(*texts->GetItem(0)), u"999");
}

TEST_F(ArrayTest, TextItemsAreKeysEmittedAsTheHostsText) {
    host.localized["Bonus_Key"] = u"Prime";
    host.english["Bonus_Key"] = u"Bonus";
    // Item5 lies beyond the size of 4 on purpose, and its key must not be among those announced to
    // the host.
    gltest::Snippet snippet({"ArraySTRING4", "HarnessProbe"});
    snippet.Object("s", "ArraySTRING4")
        .Object("p", "HarnessProbe")
        .Text("s", "Item0", "Bonus_Key")
        .Text("s", "Item5", "Beyond_Size")
        .Connect("s", "item", "p", "GLUcs2");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* s = gltest::Find<ArraySTRING>(engine, "s");

    // Initialize announced the keys of items 0 ... N - 1.
    EXPECT_EQ(host.registeredStringsU16, (std::vector<std::u16string>{u"Bonus_Key", u"", u"", u""}));

    struct Row {
        bool engineLocalized;
        bool hostEnabled;
        const char* text;
    };
    // The localized text needs both switches on; with either one off the English text is emitted.
    const Row rows[] = {
        {true, true, "p.GLUcs2=Prime"},
        {true, false, "p.GLUcs2=Bonus"},
        {false, true, "p.GLUcs2=Bonus"},
    };
    for (const Row& r : rows) {
        engine.SetLocalizedTexts(r.engineLocalized);
        host.localizationEnabled = r.hostEnabled;
        gltest::ClearEvents();
        gltest::Slot(s, "idx", 0LL);
        EXPECT_EQ(HarnessProbe::LogLines(), (Lines{r.text}));
    }
    // Reading the item gives the key whatever the switches say: only the signal carries the host's
    // text, and the stored item is not replaced by it.
    EXPECT_EQ(gltest::ToU16(s->GetItemAsStr(0)), u"Bonus_Key");
    EXPECT_EQ(gltest::ToU16(*s->GetItem(0)), u"Bonus_Key");

    // "get" and "pop" emit the text too; "pop" then empties the key.
    engine.SetLocalizedTexts(true);
    host.localizationEnabled = true;
    gltest::ClearEvents();
    // "idx" left the cursor at 0, so "get" emits item 0 and moves to 1, and "pop" returns to 0 and
    // emits the same item again.
    gltest::Slot(s, "get");
    gltest::Slot(s, "pop");
    EXPECT_EQ(HarnessProbe::LogLines(), (Lines{"p.GLUcs2=Prime", "p.GLUcs2=Prime"}));
    EXPECT_TRUE(s->GetItem(0)->IsEmpty());
}

TEST_F(ArrayTest, ResetRestoresTheLogicFilesItemsAlsoAfterALoad) {
    gltest::Snippet snippet({"ArrayINT4", "ArraySTRING"});
    snippet.Object("a", "ArrayINT4")
        .Object("s", "ArraySTRING")
        .Property("a", "Item1", "7")
        .Property("a", "Item3", "None")
        .Property("a", "Pointer", "3")
        .Text("s", "Item2", "Key");
    // Stops short of the reset that a full load ends with, so the state seen here comes from
    // Initialize alone.
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::BeforeReset), 0);
    auto* a = gltest::Find<ArrayINT>(engine, "a");
    auto* s = gltest::Find<ArraySTRING>(engine, "s");
    // The file's "Pointer" is dropped by Initialize.
    EXPECT_EQ(*a->GetPointer(), 0);
    // "None" in the file gives an empty item, the same as an item the file does not mention.
    const std::vector<long long> fromFile = {emptyInt, 7, emptyInt, emptyInt};
    EXPECT_EQ(Items(a, 4), fromFile);

    // Two sets write items 0 and 1 and leave the cursor at 2, then item 1 is deleted. The save
    // therefore holds 1 and three empty items, which differs from the file's items in both
    // directions.
    gltest::Slot(a, "set", 1LL);
    gltest::Slot(a, "set", 2LL);
    gltest::Slot(a, "deleteItem", 1LL);
    // Moves "Key" from item 2 to item 3, so the save has it in a place where the file has nothing.
    gltest::Slot(s, "shiftUp");
    s->SetItemAsInt(0, 5);
    const std::vector<unsigned char> saved = gltest::SaveEngine(engine);

    engine.Reset();
    EXPECT_EQ(Items(a, 4), fromFile);
    EXPECT_EQ(*a->GetPointer(), 0);
    EXPECT_EQ(gltest::ToU16(*s->GetItem(2)), u"Key");
    EXPECT_TRUE(s->GetItem(3)->IsEmpty());

    ASSERT_TRUE(gltest::LoadEngine(engine, saved));
    // Item 1 held 7 from the reset just before. It must come out empty, so the load has to clear
    // what the save does not contain.
    EXPECT_EQ(Items(a, 4), (std::vector<long long>{1, emptyInt, emptyInt, emptyInt}));
    EXPECT_EQ(*a->GetPointer(), 2);
    EXPECT_EQ(gltest::ToU16(*s->GetItem(3)), u"Key");
    EXPECT_EQ(gltest::ToU16(*s->GetItem(0)), u"5");

    // The items to restore are still those of the logic file: loading a save must not replace them
    // with the loaded ones.
    engine.Reset();
    EXPECT_EQ(Items(a, 4), fromFile);
    EXPECT_EQ(*a->GetPointer(), 0);
    EXPECT_EQ(gltest::ToU16(*s->GetItem(2)), u"Key");
    EXPECT_TRUE(s->GetItem(0)->IsEmpty());
}

TEST_F(ArrayTest, SaveWritesOnlyTheSetItemsBelowTheSizeAndACursorOtherThanZero) {
    auto* a = Make<ArrayINT>("ArrayINT4");
    // Four items and the cursor make 5. Before save version 8 items were not saved, so version 7
    // counts the cursor alone.
    EXPECT_EQ(a->GetSerializableProprtyNum(gltest::harnessSaveVersion), 5);
    EXPECT_EQ(a->GetSerializableProprtyNum(7), 1);
    // The size with no item set and the cursor at 0, the base for the differences below.
    const size_t bare = gltest::SaveEngine(engine).size();

    a->SetItem(1, 11);
    a->SetItem(3, 33);
    a->SetItem(4, 44); // beyond N: not saved
    const size_t twoItems = gltest::SaveEngine(engine).size();
    // Each set item adds exactly its own eight bytes, and the 44 past the size adds nothing.
    EXPECT_EQ(twoItems, bare + 2 * sizeof(long long));
    a->SetPointer(2);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // The cursor adds its eight bytes only now that it is not 0.
    EXPECT_EQ(bytes.size(), twoItems + sizeof(long long));

    // Spoils the state before loading. Item 0 has to be emptied by the load, while item 4, past
    // the size, has to keep its 1.
    a->SetItem(0, 1);
    a->SetItem(1, 1);
    a->SetItem(4, 1);
    a->SetPointer(0);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(Items(a, 5), (std::vector<long long>{emptyInt, 11, emptyInt, 33, 1}));
    EXPECT_EQ(*a->GetPointer(), 2);

    // A loaded cursor outside the items is reported, not followed.
    a->SetPointer(1000);
    const std::vector<unsigned char> far = gltest::SaveEngine(engine);
    a->SetPointer(0);
    ASSERT_TRUE(gltest::LoadEngine(engine, far));
    EXPECT_EQ(*a->GetPointer(), 1000);
    EXPECT_EQ(Run(a, "get").front(), "outOfRange");
}

} // namespace
