/*
 * Checks sorting and binary searching over arrays of ints and of keyed entries. Functors supply
 * the order through compare and, for sorting, the exchange through swap. The sort tests compare
 * with std::sort or pin the exact order of equal keys, while the search tests pin the index
 * returned for duplicates, absent keys, empty arrays and subranges. The searches rely on the array
 * already being sorted in the functor's order.
 */
#include "Qo/Array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry {
    int key;
    char tag;
};

// Orders entries by key only, so that entries with one key are "equal"; counts the calls.
struct ByKey {
    int compares = 0;
    int swaps = 0;
    int compare(const Entry& a, const Entry& b) {
        ++compares;
        return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
    }
    // Lets a search look for a bare int among entries; the key comes first, so a negative result
    // means it belongs before the element.
    int compare(int key, const Entry& e) {
        ++compares;
        return key < e.key ? -1 : (key > e.key ? 1 : 0);
    }
    void swap(Entry& a, Entry& b) {
        ++swaps;
        Qo::swap(a, b);
    }
};

struct Descending {
    // Only the sign matters, and swapping the operands reverses the order. The difference cannot
    // overflow here because the inputs lie between -500 and 999.
    int compare(int a, int b) const { return b - a; }
    void swap(int& a, int& b) const { Qo::swap(a, b); }
};

Qo::DynamicArray<int> makeArray(const std::vector<int>& v) {
    Qo::DynamicArray<int> a;
    for (int x : v)
        a.add(x);
    return a;
}

std::vector<int> toVector(const Qo::StaticArrayBase<int>& a) {
    return std::vector<int>(a.begin(), a.end());
}

std::vector<std::vector<int>> sortInputs() {
    std::vector<std::vector<int>> inputs;
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    // 7, 8 and 9 straddle the length at which the sort changes its method; 0 and 1 have nothing to
    // exchange.
    for (int n : {0, 1, 2, 3, 7, 8, 9, 16, 33, 100, 1000}) {
        std::vector<int> ascending(n), shuffled(n), few(n), equal(n, 5), organ(n);
        for (int i = 0; i < n; ++i) {
            ascending[i] = i;
            shuffled[i] = static_cast<int>(random() % 1000) - 500;
            few[i] = static_cast<int>(random() % 3);
            // Rises and then falls: n = 8 gives 0 1 2 3 4 3 2 1.
            organ[i] = i < n / 2 ? i : n - i;
        }
        std::vector<int> descending(ascending.rbegin(), ascending.rend());
        for (auto* v : {&ascending, &descending, &shuffled, &few, &equal, &organ})
            inputs.push_back(*v);
    }
    return inputs;
}

TEST(QuickSortTest, SortsAscendingInBothRegimes) {
    for (const auto& input : sortInputs()) {
        Qo::DynamicArray<int> array = makeArray(input);
        array.quickSort();
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(toVector(array), expected) << "n = " << input.size();
    }
}

TEST(QuickSortTest, UsesTheFunctorsOrderAndSwap) {
    for (const auto& input : sortInputs()) {
        std::vector<int> data = input;
        Qo::quickSort(data.data(), static_cast<int>(data.size()), Descending());
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        EXPECT_EQ(data, expected) << "n = " << input.size();
    }

    std::vector<Entry> entries;
    // The keys run through 0 to 10 and repeat, so fifty entries contain many equal keys.
    for (int i = 0; i < 50; ++i)
        entries.push_back({(i * 37) % 11, static_cast<char>('a' + i % 26)});
    Qo::DynamicArray<Entry> array;
    array.addArray(entries.data(), static_cast<int>(entries.size()));
    ByKey functor;
    array.quickSort(functor);
    // The count is read from the caller's functor, so the sort must use that very object and not a
    // copy, and must exchange elements through its swap.
    EXPECT_GT(functor.swaps, 0);
    for (int i = 1; i < array.count; ++i)
        EXPECT_LE(array[i - 1].key, array[i].key);
}

// Below 8 elements: selection sort that picks the first of equal smallest elements and
// swaps it into place, which is not stable.
TEST(QuickSortTest, SmallRangesUseSelectionSortAndAreNotStable) {
    Qo::DynamicArray<Entry> array;
    for (Entry e : {Entry{2, 'a'}, Entry{1, 'b'}, Entry{2, 'c'}, Entry{1, 'd'}})
        array.add(e);
    array.quickSort(ByKey());
    std::string tags;
    for (const Entry& e : array)
        tags += e.tag;
    // 2a 1b 2c 1d becomes 1b 2a 2c 1d, then 1b 1d 2c 2a; c is already the first of the remaining
    // 2s and stays, which leaves a behind c.
    EXPECT_EQ(tags, "bdca");
}

// Eight elements: median-of-three pivot, sentinel partition, then selection sort of the
// two sides. The order of equal keys is part of the result that replays depend on.
TEST(QuickSortTest, PartitionStepsGiveAFixedOrderOfEqualKeys) {
    Qo::DynamicArray<Entry> array;
    // Two characters per entry, the key digit and then the tag: entry i sits at 2i and 2i + 1.
    const char* input = "3a1b3c2d1e3f2g1h";
    for (int i = 0; i < 8; ++i)
        array.add(Entry{input[2 * i] - '0', input[2 * i + 1]});
    array.quickSort(ByKey());
    std::string tags;
    for (const Entry& e : array)
        tags += e.tag;
    // Keys 1, 2 and 3 own the tags beh, gd and fca. A stable sort would give behdgacf, so a change
    // to the pivot choice or the partition can fail here although the keys are still sorted.
    EXPECT_EQ(tags, "behgdfca");
}

TEST(QuickSortTest, SortsOnlyTheInclusiveRange) {
    Qo::DynamicArray<int> array = makeArray({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2});
    // Both bounds are included: indices 1 to 9 hold 8 down to 0, and the items at 0, 10 and 11
    // must stay put.
    array.quickSort(1, 9, Qo::DefaultFunctor());
    EXPECT_EQ(toVector(array), (std::vector<int>{9, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -2}));
}

TEST(DefaultFunctorTest, ComparesWithTheTypesOwnOperators) {
    EXPECT_EQ(Qo::DefaultFunctor::compare(1, 1), 0);
    EXPECT_EQ(Qo::DefaultFunctor::compare(1, 2), -1);
    EXPECT_EQ(Qo::DefaultFunctor::compare(3, 2), 1);
    // The explicit type turns the literals into strings; otherwise their array or pointer type
    // would be compared.
    EXPECT_EQ(Qo::DefaultFunctor::compare<std::string>("b", "a"), 1);
}

TEST(LazyBinarySearchTest, FindsPresentKeysAndReportsAbsentOnes) {
    Qo::DynamicArray<int> empty;
    EXPECT_EQ(empty.lazyBinarySearch(3), -1);

    Qo::DynamicArray<int> array = makeArray({1, 3, 5});
    EXPECT_EQ(array.lazyBinarySearch(3), 1);
    EXPECT_EQ(array.lazyBinarySearch(4), -1);
    EXPECT_EQ(array.lazyBinarySearch(0), -1);
    EXPECT_EQ(array.lazyBinarySearch(6), -1);
    EXPECT_EQ(array.lazyBinarySearch(1, Qo::DefaultFunctor()), 0);
    EXPECT_EQ(array.binarySearch(5), 2);
    // restricted to [1, 2]
    EXPECT_EQ(array.lazyBinarySearch(1, 1, 2, Qo::DefaultFunctor()), -1);
    // The upper bound is included, and the result is an index into the whole array, not an offset
    // from the lower bound.
    EXPECT_EQ(array.lazyBinarySearch_nf(5, 1, 2), 2);
}

TEST(LazyBinarySearchTest, ReturnsOneOfSeveralEqualKeys) {
    Qo::DynamicArray<int> array = makeArray({1, 2, 2, 2, 2, 3, 4});
    const int found = array.lazyBinarySearch(2);
    // The 2s occupy indices 1 to 4. Which of them is returned is left open, so callers that need
    // the first one must use binarySearchFirst.
    ASSERT_GE(found, 1);
    EXPECT_LE(found, 4);
    EXPECT_EQ(array.binarySearch(4), 6);
}

TEST(BinarySearchFirstTest, FindsTheFirstOfEqualKeys) {
    struct Case {
        std::vector<int> items;
        int key;
        int expected;
    };
    // Runs of equal items show that stopping at a hit is not enough: five 2s must give 0 even
    // though the middle one matches too.
    const Case cases[] = {
        {{1, 2, 2, 3}, 2, 1},
        {{3}, 1, -1},
        {{3}, 3, 0},
        {{}, 3, -1},
        {{2, 2, 2, 2, 2}, 2, 0},
        {{1, 1, 2, 2, 2, 2, 3}, 2, 2},
        {{1, 1, 2, 2, 2, 2, 3}, 1, 0},
        {{1, 1, 2, 2, 2, 2, 3}, 3, 6},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 9},
    };
    for (const Case& c : cases) {
        Qo::DynamicArray<int> array = makeArray(c.items);
        EXPECT_EQ(array.binarySearchFirst(c.key), c.expected) << "key " << c.key;
    }
}

TEST(BinarySearchFirstTest, AbsentKeyGivesMinusOneOrANeighbour) {
    Qo::DynamicArray<int> array = makeArray({1, 3, 5, 7});
    for (int key : {0, 2, 4, 6, 8}) {
        const int r = array.binarySearchFirst(key);
        // A result of 0 or more does not prove that the key is present, so a caller has to compare
        // the item found. The items are 2 apart, so a neighbour differs from the absent key by
        // exactly 1.
        if (r >= 0) {
            EXPECT_LT(r, array.count);
            EXPECT_NE(array[r], key);
            EXPECT_LE(std::abs(array[r] - key), 1) << "key " << key;
        }
    }
}

TEST(BinarySearchFirstTest, ComparesKeysOfAnotherTypeWithTheFunctor) {
    Qo::DynamicArray<Entry> array;
    for (Entry e : {Entry{1, 'a'}, Entry{4, 'b'}, Entry{4, 'c'}, Entry{4, 'd'}, Entry{9, 'e'}})
        array.add(e);
    ByKey functor;
    const int first = array.binarySearchFirst(4, functor);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(array[first].tag, 'b');
    EXPECT_EQ(array.lazyLinearSearch(9, functor), 4);
}

TEST(NearestGreaterOrEqualTest, GivesTheMatchOrTheInsertionPosition) {
    Qo::DynamicArray<int> array = makeArray({1, 3, 5});
    // Key 6 is above every item and gives 3, the item count, so the result can lie one past the
    // end and needs a check before it is used as an index.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}};
    for (auto [key, expected] : cases)
        EXPECT_EQ(array.binarySearch_nearestGreaterOrEqual(key), expected) << "key " << key;

    Qo::DynamicArray<int> empty;
    EXPECT_EQ(empty.binarySearch_nearestGreaterOrEqual(7), 0);

    Qo::DynamicArray<int> equal = makeArray({2, 2, 2, 2});
    // Among equal items the exact position is left open, so only the value found there is checked.
    EXPECT_EQ(equal[equal.binarySearch_nearestGreaterOrEqual(2)], 2);
    EXPECT_EQ(equal.binarySearch_nearestGreaterOrEqual(1), 0);
    EXPECT_EQ(equal.binarySearch_nearestGreaterOrEqual(3), 4);
    // restricted to [1, 2] of {1, 3, 5}: 6 goes after index 2
    EXPECT_EQ(array.binarySearch_nearestGreaterOrEqual(6, 1, 2, Qo::DefaultFunctor()), 3);
}

} // namespace
