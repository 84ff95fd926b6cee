/*
 * Pins down the behaviour and inner layout of a hash map that grows by splitting one bucket at a
 * time. Entries sit in numbered slots chained per bucket through next, and removed slots go to a
 * free list for reuse. A new slot that would take the used slots above four fifths of the bucket
 * count triggers a split. Integer keys hash to themselves, so the tests choose their collisions by
 * picking keys with equal low bits. Exact slot numbers, chain orders and capacities are expected,
 * so a change of layout fails here even if lookups still work.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlatformLib/HashMap.h"

using namespace PlatformLib;

namespace {
using IntMap = HashMap<int, int>;
// Ends a chain and is also the position reported for a missing key.
constexpr uint32_t None = IntMap::None;

std::vector<int> Keys(IntMap& map) {
    std::vector<int> keys;
    for (IntMap::Iterator it = map.GetIterator(); it.IsValid(); it.Next())
        keys.push_back(it.GetKey());
    return keys;
}

// Follows a bucket from its head through next. New entries are linked in at the front, so the
// latest key comes first.
std::vector<int> Chain(const IntMap& map, uint32_t bucket) {
    std::vector<int> keys;
    for (uint32_t slot = map.GetBucketHead(bucket); slot != None; slot = map.GetEntry(slot).next)
        keys.push_back(map.GetEntry(slot).key);
    return keys;
}
} // namespace

TEST(HashMap, TwentySixthSlotSplitsTheFirstBucket) {
    IntMap map;
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.GetLevel(), 5);
    // 0, 32, 64, 96 collide in bucket 0 at level 5; at level 6, 32 and 96 belong to bucket 32.
    for (int key : {0, 32, 64, 96})
        map[key] = key + 1;
    EXPECT_EQ(Chain(map, 0), (std::vector<int>{96, 64, 32, 0}));
    // Adds 21 keys to the four above. With 25 slots used, 25 * 5 = 125 is still within 32 * 4 =
    // 128, so no split happens yet.
    for (int key = 1; key <= 21; ++key)
        map[key] = key + 1;
    EXPECT_EQ(map.GetEntriesUsed(), 25u);
    EXPECT_EQ(map.GetBucketCount(), 32u);
    for (int key : {0, 32, 64, 96})
        EXPECT_EQ(map[key], key + 1);

    // 26 * 5 = 130 exceeds 128, so bucket 0 is split into buckets 0 and 32.
    map[22] = 23;
    EXPECT_EQ(map.GetEntriesUsed(), 26u);
    EXPECT_EQ(map.GetBucketCount(), 33u);
    EXPECT_EQ(map.GetLevel(), 6);
    EXPECT_EQ(map.GetMask(), 63u);
    // The index has room for the full next level although only 33 buckets are in use.
    EXPECT_EQ(map.GetIndexCapacity(), 64u);
    // Moved entries go to the front of the new chain one by one; the rest keep their order.
    EXPECT_EQ(Chain(map, 0), (std::vector<int>{64, 0}));
    // The old chain was 96, 64, 32, 0. Walking it moves 96 first and then puts 32 in front of it,
    // which turns the order round.
    EXPECT_EQ(Chain(map, 32), (std::vector<int>{32, 96}));
    for (int key : {0, 32, 64, 96}) {
        int value = 0;
        EXPECT_TRUE(map.Find(key, value));
        EXPECT_EQ(value, key + 1);
    }
    // 33 & 63 gives bucket 33, which does not exist yet, so the lookup has to fall back to 33 & 31
    // = 1. That chain holds key 1 but not 33.
    EXPECT_EQ(map.FindPosition(33), None);
}

TEST(HashMap, RemovedSlotsAreReusedLastFreedFirst) {
    IntMap map;
    for (int key = 0; key < 25; ++key)
        map[key] = key;
    // The slots are noted before the removal, since the keys cannot be found afterwards.
    uint32_t slot5 = map.FindPosition(5);
    uint32_t slot9 = map.FindPosition(9);
    int out = -1;
    EXPECT_TRUE(map.Remove(5, out));
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(map.Remove(9, out));
    EXPECT_FALSE(map.Remove(9, out));
    EXPECT_EQ(map.GetCount(), 23);
    // Counts slots taken so far, freed ones included, so it stays at 25 while the live count drops
    // to 23.
    EXPECT_EQ(map.GetEntriesUsed(), 25u);
    // A freed slot is marked by a bit in its next field.
    EXPECT_NE(map.GetEntry(slot5).next & IntMap::FreeBit, 0u);

    map[100] = 1;
    // Slot 9 was freed last and is handed out first.
    EXPECT_EQ(map.FindPosition(100), slot9);
    map[101] = 1;
    EXPECT_EQ(map.FindPosition(101), slot5);
    EXPECT_EQ(map.GetEntriesUsed(), 25u);
    // Reusing slots leaves the used count alone, so it cannot cause a split.
    EXPECT_EQ(map.GetBucketCount(), 32u);
    // Free list used up: the next key takes a new slot, the 26th, and the table splits.
    map[102] = 1;
    EXPECT_EQ(map.GetEntriesUsed(), 26u);
    EXPECT_EQ(map.GetBucketCount(), 33u);
    EXPECT_EQ(map.GetCount(), 26);
}

TEST(HashMap, IterationVisitsLiveEntriesOnly) {
    IntMap empty;
    EXPECT_FALSE(empty.GetIterator().IsValid());

    IntMap map;
    std::set<int> live;
    for (int key = 0; key < 200; ++key) {
        map[key * 7] = key;
        live.insert(key * 7);
    }
    // Removes 67 of the 200 keys, which leaves gaps the iterator has to skip.
    for (int key = 0; key < 200; key += 3) {
        EXPECT_TRUE(map.Remove(key * 7));
        live.erase(key * 7);
    }
    std::vector<int> seen = Keys(map);
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), live);
    // The set comparison would hide a key visited twice; the sizes reveal it.
    EXPECT_EQ(seen.size(), live.size());
    EXPECT_EQ(map.GetCount(), int(live.size()));
    // Buckets are never merged.
    uint32_t buckets = map.GetBucketCount();
    // Walks the separate set, so the map is not being iterated while it loses entries.
    for (int key : live)
        map.Remove(key);
    EXPECT_FALSE(map.GetIterator().IsValid());
    EXPECT_EQ(map.GetBucketCount(), buckets);
}

TEST(HashMap, GrowsEntriesByHalfAndFindsEveryKeyAcrossSplits) {
    IntMap map;
    std::vector<uint32_t> capacities{map.GetEntryCapacity()};
    for (int key = 0; key < 5000; ++key) {
        map[key * 32] = key; // all collide at level 5
        if (map.GetEntryCapacity() != capacities.back())
            capacities.push_back(map.GetEntryCapacity());
        // The load limit of 80 percent must hold after each insertion. The products are widened to
        // 64 bits so that they cannot overflow.
        ASSERT_LE(uint64_t(map.GetEntriesUsed()) * 5, uint64_t(map.GetBucketCount()) * 4);
    }
    // Each step adds half: 32 + 16 = 48, 48 + 24 = 72, 72 + 36 = 108.
    EXPECT_EQ((std::vector<uint32_t>(capacities.begin(), capacities.begin() + 4)),
              (std::vector<uint32_t>{32, 48, 72, 108}));
    for (int key = 0; key < 5000; ++key) {
        int* value = map.FindValue(key * 32);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, key);
    }
}

TEST(HashMap, CopyKeepsSlotNumbersOrderAndFreeList) {
    HashMap<Qo::String, int> map;
    for (int i = 0; i < 30; ++i)
        map[Qo::String(std::string("k").append(std::to_string(i)).c_str())] = i;
    int out;
    // Two removals put two slots on the free list, which the copy has to take over in the same
    // order.
    map.Remove(Qo::String("k3"), out);
    map.Remove(Qo::String("k17"), out);

    HashMap<Qo::String, int> copy(map);
    using StrMap = HashMap<Qo::String, int>;
    std::vector<std::pair<uint32_t, std::string>> a, b;
    for (StrMap::Iterator it = map.GetIterator(); it.IsValid(); it.Next())
        a.emplace_back(it.GetEntry(), std::string(it.GetKey().getText(), size_t(it.GetKey().getLength())));
    for (StrMap::Iterator it = copy.GetIterator(); it.IsValid(); it.Next())
        b.emplace_back(it.GetEntry(), std::string(it.GetKey().getText(), size_t(it.GetKey().getLength())));
    // Pairs of slot number and key in iteration order, so equal lists mean equal placement and not
    // just equal contents.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 28u);
    EXPECT_EQ(copy.GetEntriesUsed(), map.GetEntriesUsed());
    EXPECT_EQ(copy.GetBucketCount(), map.GetBucketCount());
    copy[Qo::String("new")] = 1;
    map[Qo::String("new")] = 1;
    // Both maps had free slots, so the same position for the new key shows that the free lists
    // agree.
    EXPECT_EQ(copy.FindPosition(Qo::PureString("new")), map.FindPosition(Qo::PureString("new")));
    // Different text addresses show that the copy has its own keys.
    EXPECT_NE(copy.GetEntry(copy.FindPosition("k4")).key.getText(),
              map.GetEntry(map.FindPosition("k4")).key.getText());
}

TEST(HashMap, DefaultHasherRules) {
    EXPECT_EQ(DefaultHasher::Hash(Qo::String("")), 0u);
    EXPECT_EQ(DefaultHasher::Hash(Qo::PureString()), 0u);
    // Known results of the one-at-a-time hash, which fix the function for texts.
    EXPECT_EQ(DefaultHasher::Hash(Qo::ConstString("a")), 0xCA2E9442u);
    EXPECT_EQ(DefaultHasher::Hash(Qo::String("The quick brown fox jumps over the lazy dog")), 0x519E91F5u);

    // 64-bit values and pointers are hashed over their eight bytes, lowest byte first.
    const unsigned char little[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(DefaultHasher::Hash(uint64_t(0x0102030405060708ull)), OneAtATimeHash(little, 8));
    EXPECT_EQ(DefaultHasher::Hash(int64_t(0x0102030405060708ll)), OneAtATimeHash(little, 8));
    // Only the address is hashed; the pointer is never dereferenced.
    int* pointer = reinterpret_cast<int*>(uintptr_t(0x0102030405060708ull));
    EXPECT_EQ(DefaultHasher::Hash(pointer), OneAtATimeHash(little, 8));

    // Integers of up to 32 bits are their own hash, and the collision tests above depend on that.
    EXPECT_EQ(DefaultHasher::Hash(123456789), 123456789u);
    EXPECT_EQ(DefaultHasher::Hash(0xDEADBEEFu), 0xDEADBEEFu);
    EXPECT_EQ(DefaultHasher::Hash(uint16_t(0xBEEF)), 0xBEEFu);
    EXPECT_EQ(DefaultHasher::Hash(int16_t(1234)), 1234u);
}

TEST(HashMap, GoldenIterationOrderOfStringKeys) {
    HashMap<Qo::String, int> map;
    for (int i = 0; i < 40; ++i)
        map[Qo::String(("key" + std::to_string(i)).c_str())] = i;
    // 50 is the smallest count that carries 40 entries: 40 * 5 = 200 = 50 * 4.
    EXPECT_EQ(map.GetBucketCount(), 50u);
    EXPECT_EQ(map.GetLevel(), 6);
    std::vector<std::string> order;
    for (auto it = map.GetIterator(); it.IsValid(); it.Next())
        order.emplace_back(it.GetKey().getText(), size_t(it.GetKey().getLength()));
    // The order results from the hash, the splits and the front insertion together, so a change to
    // one of them can show up here.
    const std::vector<std::string> golden{
        "key25", "key9",  "key33", "key6",  "key20", "key0",  "key3",  "key23", "key12", "key11",
        "key22", "key31", "key15", "key21", "key29", "key5",  "key34", "key24", "key17", "key37",
        "key36", "key30", "key13", "key27", "key14", "key18", "key26", "key35", "key7",  "key38",
        "key8",  "key28", "key16", "key2",  "key19", "key39", "key1",  "key4",  "key10", "key32"};
    EXPECT_EQ(order, golden);
}

TEST(HashMap, DefaultValueUnionAndDeleteAll) {
    IntMap map;
    map.SetDefault(-7);
    // Reading a missing key through operator[] inserts it with the default, so key 1 counts as an
    // entry below.
    EXPECT_EQ(map[1], -7);
    map[2] = 5;
    EXPECT_EQ(map[2], 5);

    IntMap other;
    other[10] = 100;
    other[11] = 110;
    map.Union(other);
    EXPECT_EQ(map.GetCount(), 4);
    EXPECT_EQ(map[10], 100);
    EXPECT_EQ(map[11], 110);

    struct Owned {
        int* deaths;
        ~Owned() { ++*deaths; }
    };
    int deaths = 0;
    HashMap<int, Owned*> owned;
    for (int i = 0; i < 40; ++i)
        owned[i] = new Owned{&deaths};
    owned[40] = nullptr;
    Owned* removed = nullptr;
    owned.Remove(3, removed);
    owned.DeleteAll();
    // 41 entries less the removed one and the null one leave 39 deleted objects. The removed
    // object is deleted only after this check, to keep it out of the count.
    EXPECT_EQ(deaths, 39);
    delete removed;
    EXPECT_EQ(owned.GetCount(), 0);
    // Unlike Remove, DeleteAll takes the map back to its initial 32 buckets.
    EXPECT_EQ(owned.GetBucketCount(), 32u);
    owned[1] = nullptr;
    EXPECT_EQ(owned.GetCount(), 1);
}

TEST(HashMap, DestroyedMapStaysUsable) {
    IntMap map;
    map[1] = 1;
    // Afterwards lookup, iteration and removal simply find nothing, and the next insertion makes
    // the map work again.
    map.Destroy();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.FindPosition(1), None);
    EXPECT_FALSE(map.GetIterator().IsValid());
    int out;
    EXPECT_FALSE(map.Remove(1, out));
    map[2] = 3;
    EXPECT_EQ(map[2], 3);
}

TEST(HashMap, InsertingAKeyHeldByTheMapItselfSurvivesGrowth) {
    HashMap<Qo::String, int> map;
    for (int i = 0; i < 31; ++i)
        map[Qo::String(std::string("k").append(std::to_string(i)).c_str())] = i;
    // With 31 of 32 slots taken, "last" fills the array and the insertion after it must grow it.
    // If the initial capacity changed, the test would miss that moment, hence the check.
    ASSERT_EQ(map.GetEntriesUsed(), map.GetEntryCapacity() - 1);
    map[Qo::String("last")] = 0;
    // The next slot needs a larger entry array; the key comes from the old one.
    const Qo::String& own = map.GetEntry(map.FindPosition("k5")).key;
    // The key refers into the array that growth replaces, so it has to be copied before the old
    // array goes.
    map.InsertElement(own) = 55;
    EXPECT_GT(map.GetEntryCapacity(), 32u);
    int count = 0;
    for (auto it = map.GetIterator(); it.IsValid(); it.Next())
        count += it.GetKey() == Qo::PureString("k5");
    // InsertElement does not look for an existing key, so "k5" is now held twice.
    EXPECT_EQ(count, 2);
}

TEST(HashMap, InitRoundsUpToAPowerOfTwoFromThirtyTwo) {
    struct Case {
        int n;
        uint32_t buckets;
        int level;
    };
    // Below 32 the minimum applies; above it 33 rounds up to 64 and 100 to 128. The level is the
    // power of two: 2 to the 7th is 128.
    for (Case c : {Case{0, 32, 5}, Case{1, 32, 5}, Case{32, 32, 5}, Case{33, 64, 6}, Case{100, 128, 7}}) {
        IntMap map;
        // An entry is added first to show that Init discards what the map held.
        map[1] = 1;
        map.Init(c.n);
        EXPECT_EQ(map.GetBucketCount(), c.buckets) << c.n;
        EXPECT_EQ(map.GetIndexCapacity(), c.buckets);
        EXPECT_EQ(map.GetEntryCapacity(), c.buckets);
        EXPECT_EQ(map.GetLevel(), c.level);
        EXPECT_EQ(map.GetCount(), 0);
        EXPECT_EQ(map.FindPosition(1), None);
    }
}
