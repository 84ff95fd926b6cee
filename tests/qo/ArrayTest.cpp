/*
 * Checks the contents, capacity, buffer identity and element lifetimes of the array templates.
 * Three instrumented element types stand for the three element kinds: plain elements are handled
 * as bytes, relocatable ones are constructed and destroyed but moved as bytes, and class elements
 * are copied and destroyed when they move. Their shared statistics must be reset before a test
 * counts anything, and arrays must leave scope before the set of live objects is expected to be
 * empty. Allocation counters show when an array touches the heap.
 */
#include "Qo/Array.h"

#include "support/CountingNew.h"
#include "support/LifetimeCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// The tags only make three distinct element types out of one template, so that each can have its
// own ElementTraits kind.
struct PlainTag {};
struct RelocatableTag {};
struct ClassTag {};
} // namespace

using PlainItem = qotest::Lifetime<PlainTag>;
using RelocatableItem = qotest::Lifetime<RelocatableTag>;
using ClassItem = qotest::Lifetime<ClassTag>;

// A type with constructors can still declare itself plain: it is then only ever copied as bytes.
template <> struct Qo::ElementTraits<PlainItem> { static constexpr int kind = Qo::ElementKind_Plain; };
// Like the specialization above, this has to come before anything uses the trait for this type,
// because C++ does not allow a template to be specialized after it has been implicitly
// instantiated.
QO_DECLARE_RELOCATABLE(RelocatableItem);

namespace {

static_assert(Qo::ElementTraits<int>::kind == Qo::ElementKind_Plain);
static_assert(Qo::ElementTraits<int*>::kind == Qo::ElementKind_Plain);
static_assert(Qo::ElementTraits<ClassItem>::kind == Qo::ElementKind_Class);
static_assert(Qo::ElementTraits<RelocatableItem>::kind == Qo::ElementKind_Relocatable);
// An array of arrays can move its inner arrays as bytes even when their elements are of class
// kind, because the inner elements stay where they are on the heap.
static_assert(Qo::ElementTraits<Qo::DynamicArray<ClassItem>>::kind == Qo::ElementKind_Relocatable);

// Needs only getCount and operator[], so the same helper reads growing, fixed, fence and embedded
// arrays.
template <class A> std::vector<int> values(const A& array) {
    std::vector<int> out;
    for (int i = 0; i < array.getCount(); ++i)
        out.push_back(array[i].value);
    return out;
}

std::vector<int> ints(const Qo::StaticArrayBase<int>& array) {
    return std::vector<int>(array.begin(), array.end());
}

TEST(DynamicArrayTest, GrowsByDoublingFromOneAndNeverShrinks) {
    Qo::DynamicArray<int> array;
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.capacity, 0);

    std::vector<int> capacities;
    // Reserved before counting starts, since growth of this vector would otherwise be counted with
    // the array's own allocations. The count is also read before the expected vectors below are
    // built.
    capacities.reserve(9);
    qotest::AllocationCounter allocations;
    for (int i = 0; i < 9; ++i) {
        array.add(i);
        capacities.push_back(array.capacity);
    }
    // Nine adds pass through the capacities 1, 2, 4, 8 and 16, one allocation for each.
    EXPECT_EQ(allocations.allocations(), 5);
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(ints(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    int* buffer = array.items;
    // Shrinking, removing and clearing only lower the count; the buffer is given back by destroy.
    array.resize(2);
    array.removeAt(0);
    array.removeAll();
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 16);
    EXPECT_EQ(array.items, buffer);

    array.destroy();
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.capacity, 0);
}

TEST(DynamicArrayTest, ReserveSetsExactCapacityAndGrowthDoublesFromThere) {
    Qo::DynamicArray<int> array;
    array.reserve(3);
    EXPECT_EQ(array.capacity, 3);
    array.reserve(2);
    EXPECT_EQ(array.capacity, 3);
    // The first three adds fit the reserved space and the fourth doubles it from 3 to 6.
    for (int i = 0; i < 4; ++i)
        array.add(i);
    EXPECT_EQ(array.capacity, 6);

    // Sets the capacity to exactly 11, where doubling from 6 would have given 12. A smaller size
    // lowers the count but keeps the buffer.
    array.resize_tight(11);
    EXPECT_EQ(array.capacity, 11);
    EXPECT_EQ(array.count, 11);
    array.resize_tight(1);
    EXPECT_EQ(array.capacity, 11);
    EXPECT_EQ(array.count, 1);
}

TEST(DynamicArrayTest, AddArrayAppendsAndGrowsLikeSingleAdds) {
    Qo::DynamicArray<int> array;
    const int more[] = {1, 2, 3, 4, 5};
    // The return value is the index of the first appended element. Five elements in an empty array
    // give capacity 8, the first of 1, 2, 4, 8 that holds them.
    EXPECT_EQ(array.addArray(more, 5), 0);
    EXPECT_EQ(array.capacity, 8);
    Qo::DynamicArray<int> other;
    other.add(9);
    EXPECT_EQ(array.addArray(other), 5);
    EXPECT_EQ(ints(array), (std::vector<int>{1, 2, 3, 4, 5, 9}));
    // Appending the array to itself copies the old contents, even across a reallocation.
    EXPECT_EQ(array.addArray(array), 6);
    EXPECT_EQ(ints(array), (std::vector<int>{1, 2, 3, 4, 5, 9, 1, 2, 3, 4, 5, 9}));
    // Six elements plus six copies need 12 places, so the capacity of 8 doubles to 16 and the
    // source moves during its own append.
    EXPECT_EQ(array.capacity, 16);
}

TEST(DynamicArrayTest, InsertAndRemoveShiftTheTailAndKeepTheCapacity) {
    Qo::DynamicArray<ClassItem> array;
    array.add(1);
    array.add(2);
    array.addAt(1, 7);
    EXPECT_EQ(values(array), (std::vector<int>{1, 7, 2}));
    // An index equal to the count is valid and appends.
    array.addAt(array.count, 8);
    array.addAt(0, 0);
    EXPECT_EQ(values(array), (std::vector<int>{0, 1, 7, 2, 8}));
    const int capacity = array.capacity;
    array.removeAt(0);
    // Indices refer to the array after the previous removal: {0, 1, 7, 2, 8} has become {1, 7, 2,
    // 8}, so index 2 takes out the 2.
    array.removeAt(2);
    EXPECT_EQ(values(array), (std::vector<int>{1, 7, 8}));
    array.remove();
    EXPECT_EQ(values(array), (std::vector<int>{1, 7}));
    EXPECT_EQ(array.capacity, capacity);
}

TEST(DynamicArrayTest, CopyHasExactlyTheSourceCount) {
    Qo::DynamicArray<int> source;
    for (int i = 0; i < 3; ++i)
        source.add(i);
    // Gives the source spare room, so that the copy's capacity of 3 shows that it follows the
    // count and not the capacity.
    source.reserve(8);

    Qo::DynamicArray<int> copy(source);
    EXPECT_EQ(copy.capacity, 3);
    EXPECT_EQ(ints(copy), ints(source));
    EXPECT_TRUE(copy == source);
    copy[1] = 5;
    EXPECT_FALSE(copy == source);

    Qo::DynamicArray<int> assigned;
    assigned.add(42);
    // The base array here is a pointer and a count over elements 1 and 2 of the source. The
    // assignment has to grow the target from one place to two, and the result is exactly that
    // large.
    assigned = Qo::StaticArrayBase<int>(source.items + 1, 2);
    EXPECT_EQ(ints(assigned), (std::vector<int>{1, 2}));
    EXPECT_EQ(assigned.capacity, 2);

    Qo::DynamicArray<int> empty;
    // Assigning an empty array releases the target's buffer instead of keeping it for reuse,
    // unlike removeAll.
    assigned = empty;
    EXPECT_EQ(assigned.items, nullptr);
    EXPECT_EQ(assigned.capacity, 0);
}

// Adding one of the array's own elements, or assigning it to itself or a part of itself,
// must not read freed memory when the buffer moves.
TEST(DynamicArrayTest, OwnElementsCanBeAddedAndAssigned) {
    Qo::DynamicArray<ClassItem> array;
    array.add(1);
    // The array is full with one element, so this add reallocates while its argument lies in the
    // old buffer. The next add does the same, from 2 to 4.
    array.add(array[0]);
    array.add(array[1]);
    // Three elements fit in a capacity of 4, so nothing is reallocated, but opening the gap at 0
    // shifts the very element being inserted. The following insert finds the array full and has to
    // grow as well.
    array.addAt(0, array[2]);
    array.addAt(2, array[3]);
    EXPECT_EQ(values(array), (std::vector<int>{1, 1, 1, 1, 1}));
    array[4].value = 4;
    Qo::DynamicArray<ClassItem>& alias = array;
    array = alias;
    EXPECT_EQ(values(array), (std::vector<int>{1, 1, 1, 1, 4}));
    // The source is the last two elements of the target itself, so they must be copied before the
    // old contents are destroyed or overwritten.
    array = Qo::StaticArrayBase<ClassItem>(array.items + 3, 2);
    EXPECT_EQ(values(array), (std::vector<int>{1, 4}));
}

TEST(DynamicArrayTest, ResizeConstructsAndDestroysAtTheEnd) {
    ClassItem::stats().reset();
    {
        Qo::DynamicArray<ClassItem> array;
        array.resize(5);
        EXPECT_EQ(ClassItem::stats().defaults, 5);
        const int capacity = array.capacity;
        // Taken as a difference, so that only the shrink from 5 to 2 is measured, which must
        // destroy three elements.
        const int destroyedBefore = ClassItem::stats().destructions;
        array.resize(2);
        EXPECT_EQ(ClassItem::stats().destructions - destroyedBefore, 3);
        EXPECT_EQ(array.capacity, capacity);
        EXPECT_EQ(ClassItem::stats().live.size(), 2u);
    }
    EXPECT_TRUE(ClassItem::stats().live.empty());
    EXPECT_EQ(ClassItem::stats().doubleDestructions, 0);
}

TEST(DynamicArrayTest, MoveTakesTheBuffer) {
    Qo::DynamicArray<int> a;
    a.add(1);
    int* buffer = a.items;
    // The cast does what std::move does. The source must end up without the buffer, or both
    // destructors would free it.
    Qo::DynamicArray<int> b(static_cast<Qo::DynamicArray<int>&&>(a));
    EXPECT_EQ(b.items, buffer);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);
}

TEST(StaticArrayBaseTest, DeleteAllDeletesPointeesAndKeepsThePointers) {
    ClassItem::stats().reset();
    Qo::DynamicArray<ClassItem*> array;
    array.add(new ClassItem(1));
    array.add(nullptr);
    array.add(new ClassItem(2));
    // Deleting a null pointer does nothing, so three entries give two destructions. The entries
    // remain counted although their objects are gone, so they must not be dereferenced or deleted
    // again.
    array.deleteAll();
    EXPECT_EQ(ClassItem::stats().destructions, 2);
    EXPECT_EQ(array.count, 3);
    EXPECT_TRUE(ClassItem::stats().live.empty());
}

TEST(StaticArrayBaseTest, LinearSearchFindsTheFirstEqualElement) {
    Qo::DynamicArray<int> array;
    for (int v : {4, 2, 7, 2})
        array.add(v);
    // The value 2 is stored at indices 1 and 3, and the lower index is returned; a value that is
    // not found gives -1.
    EXPECT_EQ(array.lazyLinearSearch(2), 1);
    EXPECT_EQ(array.lazyLinearSearch(7), 2);
    EXPECT_EQ(array.lazyLinearSearch(5), -1);
}

// ---- element lifetime by kind ----------------------------------------------------------

template <class T> struct Expect;
// The primary template has no definition, so adding an element type to the typed tests without
// stating its expectations fails to compile.
template <> struct Expect<PlainItem> {
    static constexpr bool constructs = false; // copied as bytes, never constructed or destroyed
    static constexpr bool copiesOnMove = false;
};
template <> struct Expect<RelocatableItem> {
    static constexpr bool constructs = true;
    static constexpr bool copiesOnMove = false; // moved as bytes
};
template <> struct Expect<ClassItem> {
    static constexpr bool constructs = true;
    static constexpr bool copiesOnMove = true; // copy-construct in the new place, destroy the old
};

// Runs each typed test with fresh statistics for its element type. TearDown comes after the test
// body has returned, so arrays local to the body are already destroyed when leftovers are looked
// for.
template <class T> class ElementLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { T::stats().reset(); }
    void TearDown() override {
        EXPECT_EQ(T::stats().doubleDestructions, 0);
        EXPECT_TRUE(T::stats().live.empty()) << T::stats().live.size() << " objects never destroyed";
    }
};
using ElementKinds = ::testing::Types<PlainItem, RelocatableItem, ClassItem>;
TYPED_TEST_SUITE(ElementLifetimeTest, ElementKinds);

TYPED_TEST(ElementLifetimeTest, GrowthMovesEveryElementOnce) {
    using T = TypeParam;
    auto& stats = T::stats();
    {
        const T source(7);
        // Taken after the source object exists, so that its own construction is not counted as the
        // array's.
        const int base = stats.constructions();
        Qo::DynamicArray<T> array;
        for (int i = 0; i < 5; ++i)
            array.add(source).value = i;
        // growth 1 -> 2 -> 4 -> 8 moved 1 + 2 + 4 elements
        const int moved = Expect<T>::copiesOnMove ? 7 : 0;
        const int added = Expect<T>::constructs ? 5 : 0;
        // A class element gives 5 + 7 = 12 constructions and 7 destructions, a relocatable one 5
        // and 0, a plain one none at all. A temporary made inside add would break these numbers.
        EXPECT_EQ(stats.constructions() - base, added + moved);
        EXPECT_EQ(stats.destructions, moved);
        EXPECT_EQ(values(array), (std::vector<int>{0, 1, 2, 3, 4}));

        // Forgets earlier destructions, so that the first recorded value belongs to removeAt. It
        // must be 1, the removed element; closing the gap may destroy others after it.
        stats.destroyedValues.clear();
        array.removeAt(1);
        EXPECT_EQ(values(array), (std::vector<int>{0, 2, 3, 4}));
        if (Expect<T>::constructs) {
            ASSERT_FALSE(stats.destroyedValues.empty());
            EXPECT_EQ(stats.destroyedValues.front(), 1);
        } else {
            EXPECT_TRUE(stats.destroyedValues.empty());
        }

        // Closing the gap may already have destroyed moved elements, so only the four that remain
        // are counted from here.
        const int destroyedBefore = stats.destructions;
        array.destroy();
        EXPECT_EQ(stats.destructions - destroyedBefore, Expect<T>::constructs ? 4 : 0);
    }
}

TYPED_TEST(ElementLifetimeTest, InsertCopyAndAssignKeepOneLiveObjectPerElement) {
    using T = TypeParam;
    auto& stats = T::stats();
    {
        Qo::DynamicArray<T> array;
        for (int i = 0; i < 6; ++i)
            array.add(T(i));
        // From 0 to 5 this gives {0, 1, 9, 2, 3, 4, 5}, and removing index 5 takes out the 4. The
        // copy then gets 8 in front and is assigned back, and removeArray(2) drops the last two
        // elements, 3 and 5.
        array.addAt(2, T(9));
        array.removeAt(5);
        Qo::DynamicArray<T> copy(array);
        copy.addAt(0, T(8));
        array = copy;
        array.removeArray(2);
        EXPECT_EQ(values(array), (std::vector<int>{8, 0, 1, 9, 2}));
        EXPECT_EQ(values(copy), (std::vector<int>{8, 0, 1, 9, 2, 3, 5}));
        if (Expect<T>::constructs) {
            // The temporaries passed to the adds are gone by now, so the live objects are exactly
            // the elements: 5 + 7 = 12.
            EXPECT_EQ(static_cast<int>(stats.live.size()), array.count + copy.count);
        }
    }
}

TYPED_TEST(ElementLifetimeTest, FixedAndEmbeddedArraysDestroyWhatTheyHold) {
    using T = TypeParam;
    {
        // A fixed array has all its elements from the start, so they can be written by index,
        // while the fence arrays below hold only what was added.
        Qo::Array<T> fixed(3);
        fixed[2].value = 5;
        Qo::Array<T> fixedCopy(fixed);
        // Asks for a size other than the current 3, so the copied elements have to be given up
        // without leaking or being destroyed twice.
        fixedCopy.allocate(2);

        Qo::FenceArray<T> fence(4);
        fence.add(T(1));
        fence.add(T(2));
        Qo::FenceArray<T> fenceCopy(fence);
        EXPECT_EQ(values(fenceCopy), (std::vector<int>{1, 2}));

        Qo::EmbeddedFenceArray<T, 4> embedded;
        embedded.add(T(1));
        embedded.add(T(2));
        Qo::EmbeddedFenceArray<T, 4> embeddedCopy;
        embeddedCopy.add(T(3));
        // The target already holds an element, which must be destroyed or overwritten and not left
        // live beside the two new ones.
        embeddedCopy = embedded;
        EXPECT_EQ(values(embeddedCopy), (std::vector<int>{1, 2}));
        embedded.removeAll();
        EXPECT_EQ(embedded.count, 0);
    }
    // Stands after the block, once the arrays are gone, and before TearDown, which would report
    // the remaining plain objects as leaks.
    if (!Expect<T>::constructs) {
        // Plain elements of fixed arrays are default-constructed by the type's own
        // constructor when it has one, but never destroyed: clear the record.
        T::stats().live.clear();
    }
}

// ---- fixed, embedded and compound arrays ----------------------------------------------

TEST(ArrayTest, AllocateSetsTheCountAndResetsClassElementsInPlace) {
    Qo::Array<ClassItem> array;
    array.allocate(3);
    EXPECT_EQ(array.count, 3);
    array[1].value = 5;
    ClassItem* buffer = array.items;
    // The same size keeps the buffer but returns class elements to their default value, here from
    // 5 to 0. Plain elements keep their old contents, as the 4 and 6 below show, so a caller must
    // not rely on allocate to clear them.
    array.allocate(3);
    EXPECT_EQ(array.items, buffer);
    EXPECT_EQ(values(array), (std::vector<int>{0, 0, 0}));

    Qo::Array<int> plain;
    plain.allocate(2);
    plain[0] = 4;
    plain[1] = 6;
    plain.allocate(2);
    EXPECT_EQ(ints(plain), (std::vector<int>{4, 6}));

    Qo::Array<int> copy;
    copy.allocate(2);
    int* copyBuffer = copy.items;
    // Equal counts let the assignment write into the existing buffer, so pointers into the target
    // stay valid.
    copy = plain;
    EXPECT_EQ(copy.items, copyBuffer);
    EXPECT_EQ(ints(copy), (std::vector<int>{4, 6}));

    array.free();
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.count, 0);
}

TEST(FenceArrayTest, CapacityIsFixedByAllocate) {
    Qo::FenceArray<char> fence;
    fence.allocate(3);
    EXPECT_EQ(fence.capacity, 3);
    EXPECT_EQ(fence.count, 0);
    fence.add('a');
    fence.addArray("bc", 2);
    EXPECT_TRUE(fence.isFull());
    EXPECT_EQ(std::string(fence.items, fence.count), "abc");
    // Allocating again drops the three elements and starts empty with the new capacity; nothing is
    // carried over.
    fence.allocate(5);
    EXPECT_EQ(fence.capacity, 5);
    EXPECT_EQ(fence.count, 0);
}

TEST(FenceArrayDeathTest, AddingBeyondTheCapacityStops) {
    Qo::FenceArray<int> fence(1);
    fence.add(1);
    // The statement runs in a child process that must end with "full" in its error output, so the
    // array in this process is unchanged afterwards.
    EXPECT_DEATH(fence.add(2), "full");
    Qo::EmbeddedFenceArray<int, 2> embedded;
    embedded.add(1);
    embedded.add(2);
    EXPECT_DEATH(embedded.add(3), "full");
}

// Tells whether an address lies in the half-open range from object to object + size. The
// comparison uses integers because ordering pointers to unrelated objects with < has no specified
// result.
bool inside(const void* p, const void* object, std::size_t size) {
    auto a = reinterpret_cast<std::uintptr_t>(p);
    auto o = reinterpret_cast<std::uintptr_t>(object);
    return a >= o && a < o + size;
}

TEST(EmbeddedArrayTest, HoldsExactlyNElementsInsideTheObject) {
    // The size leaves no room for a count or a pointer beside the elements: N is known only from
    // the type.
    static_assert(sizeof(Qo::EmbeddedArray<int, 4>) == 4 * sizeof(int));
    {
        qotest::AllocationCounter allocations;
        Qo::EmbeddedArray<std::string, 3> strings;
        EXPECT_EQ(allocations.allocations(), 0);
        EXPECT_TRUE(inside(&strings[2], &strings, sizeof(strings)));
    }
    ClassItem::stats().reset();
    {
        Qo::EmbeddedArray<ClassItem, 3> array;
        EXPECT_EQ(array.getCount(), 3);
        EXPECT_EQ(ClassItem::stats().defaults, 3);
        EXPECT_TRUE(inside(&array[2], &array, sizeof(array)));
        for (int i = 0; i < 3; ++i)
            array[i].value = i + 1;
        Qo::EmbeddedArray<ClassItem, 3> other;
        // The other array still holds its default zeros against 1, 2, 3; equality depends on the
        // elements, not on the addresses.
        EXPECT_FALSE(array == other);
        for (int i = 0; i < 3; ++i)
            other[i].value = i + 1;
        EXPECT_TRUE(array == other);
        ClassItem::stats().destroyedValues.clear();
    }
    // 'other' goes first, then 'array'; each destroys its elements from the last to the first.
    EXPECT_EQ(ClassItem::stats().destroyedValues, (std::vector<int>{3, 2, 1, 3, 2, 1}));
    EXPECT_TRUE(ClassItem::stats().live.empty());
}

TEST(EmbeddedFenceArrayTest, HoldsUpToNElementsInsideTheObjectWithACount) {
    {
        qotest::AllocationCounter allocations;
        Qo::EmbeddedFenceArray<int, 4> ints;
        ints.add(1);
        ints.add(2);
        EXPECT_EQ(allocations.allocations(), 0);
        EXPECT_EQ(ints.count, 2);
        // Only two elements exist, but the address of the fourth slot must already lie inside the
        // object. It is computed and not read.
        EXPECT_TRUE(inside(ints.getItems() + 3, &ints, sizeof(ints)));
    }
    ClassItem::stats().reset();
    {
        Qo::EmbeddedFenceArray<ClassItem, 4> array;
        EXPECT_EQ(ClassItem::stats().constructions(), 0); // slots stay raw
        array.add(ClassItem(1));
        array.add(ClassItem(2));
        EXPECT_EQ(array.count, 2);
        EXPECT_TRUE(inside(array.getItems() + 3, &array, sizeof(array)));
        EXPECT_EQ(values(array), (std::vector<int>{1, 2}));
    }
    EXPECT_TRUE(ClassItem::stats().live.empty());
    EXPECT_EQ(ClassItem::stats().doubleDestructions, 0);
}

using TextArray = Qo::CompoundArray<Qo::EmbeddedFenceArray<char, 1024>, Qo::DynamicArray<char>>;

TEST(CompoundArrayTest, FirstKilobyteStaysInsideTheRestGoesToTheHeap) {
    std::string text;
    for (int i = 0; i < 1100; ++i)
        text.push_back(static_cast<char>('a' + i % 26));

    TextArray array;
    {
        // The text was built before this counter and the counter ends before the heap part is
        // used, so it sees only the two appends that fill the embedded part exactly: 1000 + 24 =
        // 1024.
        qotest::AllocationCounter allocations;
        array.addArray(text.data(), 1000);
        array.addArray(text.data() + 1000, 24);
        EXPECT_EQ(allocations.allocations(), 0);
    }
    EXPECT_EQ(array.embedded.count, 1024);
    EXPECT_EQ(array.dynamic.count, 0);

    array.addArray(text.data() + 1024, 76);
    EXPECT_EQ(array.embedded.count, 1024);
    EXPECT_EQ(array.dynamic.count, 76);
    EXPECT_EQ(array.getCount(), 1100);

    // Sized first, since copyTo gets only a pointer and writes getCount() characters there, the
    // embedded part followed by the heap part.
    std::string copied(array.getCount(), '\0');
    array.copyTo(copied.data());
    EXPECT_EQ(copied, text);
    // Index 1099 lies past the 1024 embedded characters, so it reads place 1099 - 1024 = 75 of the
    // heap part.
    EXPECT_EQ(array[1099], text[1099]);

    TextArray straddling;
    straddling.addArray(text.data(), 1000);
    // A single append is split when it crosses the limit: 24 characters fill the embedded part and
    // the other 76 go to the heap.
    straddling.addArray(text.data() + 1000, 100);
    EXPECT_EQ(straddling.embedded.count, 1024);
    EXPECT_EQ(straddling.dynamic.count, 76);
}

TEST(SwapTest, ExchangesThroughACopy) {
    ClassItem a(1), b(2);
    Qo::swap(a, b);
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(b.value, 1);
    // Swaps the pair a second time, which restores the values from before the first swap.
    Qo::DefaultFunctor::swap(a, b);
    EXPECT_EQ(a.value, 1);
}

} // namespace
