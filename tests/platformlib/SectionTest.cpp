/*
 * Checks the byte layout, version handling, hashing, loading and creation of sections against
 * values written out by hand. Layout tests fill a fixture section, turn it into bytes with
 * Written, compare those with a literal list and read them back through ReaderOf. The registry,
 * the start-up table behind it and the static descriptors are shared by the whole process, so the
 * first descriptor built under a type name matters to later look-ups. The run-order test therefore
 * fills a table of its own and reports through globals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SectionFixtures.h"

using namespace PlatformLib;
using namespace sectiontest;

namespace {

using Bytes = std::vector<uint8_t>;

// Callers pass temporary vectors that are gone before the first read, so the reader has to work on
// a copy of the bytes.
ReadBuffer ReaderOf(const Bytes& bytes) {
    return ReadBuffer(
        PPtr<DataBuffer>(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
}

// The check is EXPECT and not ASSERT because ASSERT returns without a value and compiles only in
// void functions. After a failed write the function still returns whatever the buffer holds, and
// the caller's comparison runs too.
Bytes Written(const Section& s, int capacity = 4096) {
    RCOReference<WriteBuffer> wb(new WriteBuffer(capacity));
    EXPECT_TRUE(s.Write(*wb));
    return BytesOf(*wb);
}

// The length is taken from the string and not searched for, so a terminator wrongly counted in it
// would make a comparison with a literal fail.
std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Runs the expected bytes through the same Hash class. The hash tests thus fix which bytes a
// section feeds in and in what order, not the algorithm. Whatever separate adds the section makes
// must give the same result as this single one.
uint32_t HashOf(const Bytes& bytes) {
    Hash h;
    h.Add(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return h.GetAsU32();
}

} // namespace

TEST(SectionBinary, VersionedSectionWithoutPropertiesIsOneByte) {
    EmptySection s;
    EXPECT_EQ(s.GetDataSize(), 1u);
    Bytes bytes = Written(s);
    EXPECT_EQ(bytes, Bytes({1}));

    ReadBuffer rb = ReaderOf(bytes);
    EXPECT_TRUE(s.Read(rb));
    EXPECT_EQ(rb.GetReadPos(), 1);
    // At the end of the data a read fails, even with nothing to read.
    EXPECT_FALSE(s.Read(rb));
    ReadBuffer empty = ReaderOf({});
    UnversionedSection u;
    EXPECT_FALSE(u.Read(empty));
}

TEST(SectionBinary, NewerVersionIsRefusedAtOnce) {
    VersionedSection s;
    s.m_Always = 77;
    // Version 2 is one above the 1 that this section writes. Eight more bytes follow, enough for
    // two 4-byte properties, so the refusal can't come from a shortage. Position 1 afterwards
    // means only the version byte was consumed.
    ReadBuffer rb = ReaderOf({2, 0, 0, 0, 9, 0, 0, 0, 9});
    EXPECT_FALSE(s.Read(rb));
    EXPECT_EQ(rb.GetReadPos(), 1);
    EXPECT_EQ(s.m_Always, 77u);
    EXPECT_EQ(s.upgrades, 0);
}

TEST(SectionBinary, VersionRangesSelectTheProperties) {
    VersionedSection s;
    s.m_Always = 0x01020304;
    s.m_OldOnly = 0xAAAAAAAA;
    // 1 version byte + 4 for Always + 4 for NewOnly = 9. The integers go out high byte first, so
    // 0x01020304 becomes 1, 2, 3, 4. The 0xAA pattern would stand out if OldOnly slipped in.
    s.m_NewOnly = 0x05060708;
    // Version 1: Always and NewOnly; the dropped OldOnly is never written.
    EXPECT_EQ(s.GetDataSize(), 9u);
    EXPECT_EQ(Written(s), Bytes({1, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Version-0 data holds Always and OldOnly only.
    VersionedSection old;
    ReadBuffer rb = ReaderOf({0, 0, 0, 0, 9, 0, 0, 0, 10});
    ASSERT_TRUE(old.Read(rb));
    EXPECT_EQ(old.m_Always, 9u);
    EXPECT_EQ(old.m_OldOnly, 10u);
    EXPECT_EQ(old.m_NewOnly, 3u); // the default, untouched
    // The version found in the data is handed on, so an upgrade can tell old data from new.
    EXPECT_EQ(old.upgradedFrom, 0);
    EXPECT_EQ(rb.GetRemaining(), 0);

    VersionedSection current;
    ReadBuffer rb1 = ReaderOf(Written(s));
    ASSERT_TRUE(current.Read(rb1));
    EXPECT_EQ(current.m_Always, 0x01020304u);
    // The default 2 and not 0xAAAAAAAA: the value set in s never reached the bytes.
    EXPECT_EQ(current.m_OldOnly, 2u);
    EXPECT_EQ(current.m_NewOnly, 0x05060708u);
    // The upgrade step also runs for data of the current version, so it must cope with having
    // nothing to convert.
    EXPECT_EQ(current.upgradedFrom, 1);
}

TEST(SectionBinary, UnversionedSectionHasNoVersionByte) {
    UnversionedSection s;
    s.m_Value = 0x42;
    EXPECT_EQ(Written(s), Bytes({0x42}));
    UnversionedSection back;
    ReadBuffer rb = ReaderOf({0x43});
    ASSERT_TRUE(back.Read(rb));
    EXPECT_EQ(back.m_Value, 0x43);
    // Without a version byte the value stays apart from a real version 0, which would read as 0.
    EXPECT_EQ(back.upgradedFrom, -1);
}

TEST(SectionBinary, FailingOptionalPropertyEndsTheReadSuccessfully) {
    OptionalSection s;
    s.m_Last = 99;
    // First is complete, Maybe has two of its four bytes.
    ReadBuffer rb = ReaderOf({1, 0, 0, 0, 5, 0, 0});
    EXPECT_TRUE(s.Read(rb));
    EXPECT_EQ(s.m_First, 5u);
    EXPECT_EQ(s.m_Last, 99u);
    EXPECT_EQ(s.upgrades, 1);
    // 1 version byte + 4 for First = 5. The two stray bytes of Maybe are left unconsumed, Last
    // keeps its 99, and Upgrade still runs once.
    EXPECT_EQ(rb.GetReadPos(), 5);

    // The same shortage in a required property fails, and Upgrade does not run.
    OptionalSection t;
    ReadBuffer rb2 = ReaderOf({1, 0, 0});
    EXPECT_FALSE(t.Read(rb2));
    EXPECT_EQ(t.upgrades, 0);
    // Now the optional Maybe is complete (6) and the required Last has two of its four bytes. The
    // tolerance belongs to the property that runs short, not to everything after it. First and
    // Maybe keep the values read before the failure, so a failed read can leave a section half
    // filled.
    ReadBuffer rb3 = ReaderOf({1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0});
    EXPECT_FALSE(t.Read(rb3));
    EXPECT_EQ(t.m_First, 5u);
    EXPECT_EQ(t.m_Maybe, 6u);
    EXPECT_EQ(t.upgrades, 0);
}

TEST(SectionBinary, WriteRefusesTooLittleRoomWithoutWriting) {
    VersionedSection s;
    RCOReference<WriteBuffer> wb(new WriteBuffer(12));
    wb->WriteUInt32(0xDEADBEEF); // 8 bytes of room left, the section needs 9
    EXPECT_FALSE(s.Write(*wb));
    EXPECT_EQ(wb->GetWritePos(), 4);
    EXPECT_EQ(wb->GetLength(), 4);
    // Stepping back one byte leaves 12 - 3 = 9 bytes, exactly what the section needs, so an exact
    // fit must pass. The write starts over the last byte of the earlier integer.
    wb->SetWritePos(3);
    EXPECT_TRUE(s.Write(*wb));
    EXPECT_EQ(wb->GetWritePos(), 12);
}

TEST(SectionBinary, EveryKindRoundTripsInDeclarationOrder) {
    AllKindsSection s;
    s.m_U8 = 1;
    s.m_U16 = 2;
    s.m_U32 = 3;
    s.m_U64 = 4;
    s.m_U16LE = 5;
    s.m_U32LE = 6;
    s.m_U64LE = 7;
    s.m_I8 = -1;
    s.m_I32 = -2;
    s.m_I64 = -3;
    s.m_F32 = 2.5f;
    s.m_Flag = false;
    s.m_CS1 = Qo::ConstString("c1");
    s.m_CS2 = Qo::ConstString("c22");
    s.m_Str = "s";
    s.m_Str2 = "s2";
    s.m_When = DateTime(2020, 2, 29, 23, 59, 58, 999);
    s.m_Data = DataBuffer::Copy("\x01\x02", 2);
    s.m_Buffer = WriteBuffer::Copy("xyz", 3);

    const Bytes bytes = Written(s);
    ASSERT_EQ(bytes.size(), size_t(s.GetDataSize()));
    // The layout is the declaration order back to back: version, U8, U16 (BE), U32 (BE) ...
    const Bytes head = {1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,   4,
                        5, 0, 6, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);

    // Passing false skips the reset to defaults, so a value that matches below came from the
    // bytes.
    AllKindsSection back(Qo::PureString(), false);
    ReadBuffer rb = ReaderOf(bytes);
    ASSERT_TRUE(back.Read(rb));
    EXPECT_EQ(rb.GetRemaining(), 0);
    // Writing the copy again compares all written fields at once, including those not checked
    // singly below.
    EXPECT_EQ(Written(back), bytes);
    EXPECT_EQ(back.m_F32, 2.5f);
    EXPECT_EQ(Str(back.m_CS2), "c22");
    EXPECT_EQ(Str(back.m_Str2), "s2");
    EXPECT_EQ(back.m_When, s.m_When);
    ASSERT_TRUE(back.m_Data);
    EXPECT_EQ(back.m_Data->GetLength(), 2);
    ASSERT_TRUE(back.m_Buffer);
    EXPECT_EQ(back.m_Buffer->GetLength(), 3);
}

TEST(SectionBinary, StaticBlobRoundTripsNullEmptyAndBytes) {
    struct Case {
        const char* label;
        RCOReference<DataBuffer> blob;
        Bytes bytes;
    };
    // The blob is a 4-byte big-endian length followed by its bytes. Length -1 (four 0xFF) stands
    // for null and 0 for empty, so the two stay distinct after a round trip. The 9 at the end is
    // m_After and shows that reading went on at the right place.
    const Case cases[] = {
        {"null", RCOReference<DataBuffer>(), {1, 0xFF, 0xFF, 0xFF, 0xFF, 9}},
        {"empty", DataBuffer::Copy("", 0), {1, 0, 0, 0, 0, 9}},
        {"bytes", DataBuffer::Copy("ab", 2), {1, 0, 0, 0, 2, 'a', 'b', 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StaticBlobSection s;
        s.m_Blob = c.blob;
        s.m_After = 9;
        const Bytes bytes = Written(s);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(bytes.size(), size_t(s.GetDataSize()));

        StaticBlobSection back;
        // The old blob makes the null case meaningful: reading null has to clear the field, not
        // merely leave it alone.
        back.m_Blob = DataBuffer::Copy("stale", 5);
        ReadBuffer rb = ReaderOf(bytes);
        ASSERT_TRUE(back.Read(rb));
        EXPECT_EQ(rb.GetRemaining(), 0);
        EXPECT_EQ(back.m_After, 9);
        // Has to be ASSERT, since the next lines dereference back.m_Blob whenever c.blob is set.
        ASSERT_EQ(bool(back.m_Blob), bool(c.blob));
        if (c.blob) {
            EXPECT_EQ(std::string(back.m_Blob->GetData(), size_t(back.m_Blob->GetLength())),
                      std::string(c.blob->GetData(), size_t(c.blob->GetLength())));
        }
        EXPECT_EQ(Written(back), bytes);
    }

    // Only -1 marks null: another negative length fails the section read.
    StaticBlobSection bad;
    // 0xFFFFFFFE is -2 as a signed 32-bit length.
    ReadBuffer rb = ReaderOf({1, 0xFF, 0xFF, 0xFF, 0xFE, 9});
    EXPECT_FALSE(bad.Read(rb));
}

TEST(SectionBinary, ResetAndConstructionGoThroughTheSetters) {
    VersionedSection s;
    EXPECT_EQ(s.setterCalls, 1);
    EXPECT_EQ(s.m_Always, 1u);
    EXPECT_EQ(s.m_OldOnly, 2u);
    EXPECT_EQ(s.m_NewOnly, 3u);
    // Assigning the field directly bypasses the setter, so the second call counted below can only
    // come from Reset.
    s.m_Always = 50;
    s.Reset();
    EXPECT_EQ(s.setterCalls, 2);
    EXPECT_EQ(s.m_Always, 1u);

    VersionedSection unreset("Named", false);
    EXPECT_EQ(unreset.setterCalls, 0);
    EXPECT_EQ(Str(unreset.GetSectionName()), "Named");
}

TEST(SectionDescriptor, DerivedClassListsParentPropertiesFirst) {
    SectionDesc* parent = VersionedSection::GetDescStatic();
    SectionDesc* derived = DerivedSection::GetDescStatic();
    ASSERT_EQ(parent->properties.count, 3);
    ASSERT_EQ(derived->properties.count, 4);
    EXPECT_EQ(Str(derived->name), "TestDerived");
    EXPECT_EQ(Str(parent->name), "TestVersioned");
    // Compares the entries themselves and not their names: the derived list reuses the parent's
    // properties. Its own property follows at index 3, the parent's count.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(derived->properties[i], parent->properties[i]);
    EXPECT_EQ(Str(derived->properties[3]->GetName()), "Extra");
    EXPECT_EQ(derived->properties[3]->GetIndex(), 3);

    DerivedSection d;
    EXPECT_EQ(d.GetDesc(), derived);
    EXPECT_EQ(Str(d.m_Extra), "extra");
    EXPECT_EQ(d.m_Always, 1u);
    d.m_Always = 0x0A0B0C0D;
    d.m_Extra = "e";
    // Version, Always, NewOnly with its default 3, then the string with its closing zero: 1 + 4 +
    // 4 + 2 = 11 bytes. Parent properties come first in the data as well.
    EXPECT_EQ(Written(d), Bytes({1, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 3, 'e', 0}));

    // The result is the index in the full list, so NewOnly is 2 even though OldOnly before it is
    // no longer written. Names match by exact case, and -1 means not found.
    EXPECT_EQ(d.FindProperty("Extra"), 3);
    EXPECT_EQ(d.FindProperty("NewOnly"), 2);
    EXPECT_EQ(d.FindProperty("extra"), -1);
    EXPECT_EQ(d.FindProperty("Missing"), -1);
}

TEST(SectionDescriptor, CopiesStartWithoutReferences) {
    RCOReference<Section> held = Section::Create("TestVersioned", "Held", true, nullptr);
    ASSERT_TRUE(held);
    static_cast<VersionedSection*>(held.Get())->m_Always = 12;
    EXPECT_EQ(held->GetRefCount(), 1);
    // The copy lives on the stack and no reference holds it. Had it taken over the count of 1, it
    // would claim an owner it doesn't have. The fields, name and descriptor do come along.
    VersionedSection copy(*static_cast<VersionedSection*>(held.Get()));
    EXPECT_EQ(copy.GetRefCount(), 0);
    EXPECT_EQ(copy.m_Always, 12u);
    EXPECT_EQ(Str(copy.GetSectionName()), "Held");
    EXPECT_EQ(copy.GetDesc(), VersionedSection::GetDescStatic());
    std::vector<VersionedSection> many(3, copy);
    EXPECT_EQ(many[2].GetRefCount(), 0);
}

namespace {

// Stands in for a caller's memory source. An attempt is counted before the failure switch is
// looked at, so a refused allocation raises the counter too. Free pairs ::operator delete with the
// ::operator new used above it.
struct CountingAllocator : SerializerMemoryAllocator {
    void* Allocate(size_t size) override {
        ++allocations;
        return failing ? nullptr : ::operator new(size);
    }
    void Free(void* memory) override {
        ++frees;
        ::operator delete(memory);
    }
    int allocations = 0;
    int frees = 0;
    bool failing = false;
};

} // namespace

TEST(SectionRegistryTest, CreatesRegisteredTypesByName) {
    RCOReference<Section> s = Section::Create("TestAllKinds", "Main", true, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(Str(s->GetSectionName()), "Main");
    EXPECT_EQ(s->GetDesc(), AllKindsSection::GetDescStatic());
    // 7 is the default, present because the third argument asks for a reset.
    EXPECT_EQ(static_cast<AllKindsSection*>(s.Get())->m_U8, 7);

    EXPECT_FALSE(Section::Create("NoSuchType", "Main", true, nullptr));
    EXPECT_FALSE(Section::Create("", "Main", true, nullptr));
    EXPECT_EQ(Section::GetRegistry()->Get("NoSuchType"), nullptr);

    CountingAllocator allocator;
    {
        // The inner scope drops the last reference before frees is checked. The allocator is
        // declared outside it because it must outlive the section whose memory it takes back.
        RCOReference<Section> placed = Section::Create("TestVersioned", "P", false, &allocator);
        ASSERT_TRUE(placed);
        EXPECT_EQ(allocator.allocations, 1);
    }
    EXPECT_EQ(allocator.frees, 1);
    allocator.failing = true;
    // A null from the allocator ends in an empty reference, the same result as for an unknown type
    // name.
    EXPECT_FALSE(Section::Create("TestVersioned", "P", false, &allocator));
}

TEST(SectionRegistryTest, ParseNameCutsAtTheFirstColon) {
    struct Case {
        const char* key;
        const char* name;
        const char* type;
    };
    const Case cases[] = {{"a:b:c", "a", "b:c"}, {"abc", "abc", ""}, {":T", "", "T"}, {"n:", "n", ""}};
    for (const Case& c : cases) {
        // Both outputs start as "old", so a case with an empty name or type passes only if
        // ParseName overwrites them.
        Qo::String name("old"), type("old");
        Section::ParseName(c.key, name, type);
        EXPECT_EQ(Str(name), c.name) << c.key;
        EXPECT_EQ(Str(type), c.type) << c.key;
    }
}

TEST(SectionRegistryTest, StartUpTableRunsOnceOnTheFirstLookUp) {
    // This look-up has to come before the HasRun check, as asking for the registry is what runs
    // the table. If an earlier test already did so, the counts below still hold.
    SectionRegistry* registry = Section::GetRegistry();
    EXPECT_TRUE(STypeInitializer::Get()->HasRun());
    EXPECT_EQ(RegisteredSection::setups, 1);
    EXPECT_EQ(registry->Get("TestRegistered"), RegisteredSection::GetDescStatic());
    EXPECT_EQ(Section::GetRegistry(), registry);
    RegisteredSection::GetDescStatic();
    EXPECT_EQ(RegisteredSection::setups, 1);
    // Classes without a start-up entry enter the registry when first built.
    EmptySection::GetDescStatic();
    EXPECT_EQ(registry->Get("TestEmpty"), EmptySection::GetDescStatic());
}

namespace {

// Table functions take no arguments, so they report through this global. Each N gives a separate
// function, which makes the order visible.
std::vector<int> g_runOrder;
template <int N> SectionDesc* Recorder() {
    g_runOrder.push_back(N);
    return nullptr;
}

// Must point to the table under test before it runs, because Nested calls back into it.
STypeInitializer* g_nested = nullptr;
SectionDesc* Nested() {
    g_runOrder.push_back(-1);
    g_nested->RunPending(); // returns at once: the outer run goes on in order
    return nullptr;
}

} // namespace

TEST(SectionRegistryTest, TableHoldsAtMost512EntriesAndRunsEachOnce) {
    g_runOrder.clear();
    auto table = std::make_unique<STypeInitializer>();
    g_nested = table.get();
    EXPECT_TRUE(table->Add(&Recorder<0>));
    EXPECT_TRUE(table->Add(&Nested));
    EXPECT_TRUE(table->Add(&Recorder<2>));
    // Entries 3 to 511 are 509 more, which makes 512 with the first three. The same function is
    // accepted repeatedly, so the table doesn't merge duplicates.
    for (int i = 3; i < STypeInitializer::kMaxFunctions; ++i)
        EXPECT_TRUE(table->Add(&Recorder<3>));
    EXPECT_EQ(table->GetCount(), 512);
    EXPECT_FALSE(table->Add(&Recorder<4>));
    EXPECT_EQ(table->GetCount(), 512);

    EXPECT_FALSE(table->HasRun());
    table->RunPending();
    EXPECT_TRUE(table->HasRun());
    // One record per entry: had the nested call run the remaining functions as well, some would
    // show up twice.
    ASSERT_EQ(g_runOrder.size(), 512u);
    EXPECT_EQ(g_runOrder[0], 0);
    EXPECT_EQ(g_runOrder[1], -1);
    EXPECT_EQ(g_runOrder[2], 2);
    table->RunPending();
    EXPECT_EQ(g_runOrder.size(), 512u);
}

TEST(SectionRegistryTest, SecondClassUnderOneTypeNameIsRefused) {
    // The order of these two lines decides the outcome: the descriptor built first keeps the name,
    // and Create goes on using it.
    SectionDesc* first = DuplicateFirstSection::GetDescStatic();
    SectionDesc* second = DuplicateSecondSection::GetDescStatic();
    EXPECT_NE(first, second);
    EXPECT_EQ(Section::GetRegistry()->Get("TestDuplicate"), first);
    EXPECT_FALSE(Section::RegisterSection(second));
    EXPECT_TRUE(Section::RegisterSection(first)); // the same descriptor again is no conflict
    // The refused class still works on its own.
    DuplicateSecondSection s;
    EXPECT_EQ(Written(s), Bytes({1}));
    RCOReference<Section> made = Section::Create("TestDuplicate", "x", true, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetDesc(), first);
}

TEST(SectionHash, HashPropertyIsTheLastUInt32NamedHashInAnyCase) {
    HashSection s;
    s.m_Value = 0x11223344;
    s.m_LowerHash = 5;
    s.m_UpperHash = 6;
    s.m_Label = "ab";

    uint32_t hash = 0;
    int index = 0;
    s.CalcHashInternal(hash, index);
    // Counted from 0 the order is Value, LowerHash, UpperHash, Label, so 2 is the later of the two
    // candidates.
    EXPECT_EQ(index, 2);
    // Value (4 bytes little-endian) and Label; neither hash candidate.
    EXPECT_EQ(hash, HashOf({0x44, 0x33, 0x22, 0x11, 'a', 'b'}));

    // Changing the candidate that was not chosen must not alter the hash either, so both are left
    // out of it.
    s.m_LowerHash = 500;
    uint32_t again = 0;
    s.CalcHashInternal(again, index);
    EXPECT_EQ(again, hash);

    const int setsBefore = s.hashSets; // construction reset it through the setter once
    s.SetSectionHash();
    EXPECT_EQ(s.hashSets, setsBefore + 1);
    EXPECT_EQ(s.m_UpperHash, hash);
    EXPECT_EQ(s.m_LowerHash, 500u);

    // AddToHash covers every property, the hash properties included.
    Hash all;
    s.AddToHash(all);
    // 500 is 0x01F4, hence F4, 01, 0, 0. Hashing takes integers low byte first, whereas the binary
    // form writes a plain U32 high byte first. The loop below splits the stored hash the same way,
    // and Label adds its characters without a terminator.
    Bytes expected = {0x44, 0x33, 0x22, 0x11, 0xF4, 0x01, 0, 0};
    for (int i = 0; i < 4; ++i)
        expected.push_back(uint8_t(hash >> (8 * i)));
    expected.push_back('a');
    expected.push_back('b');
    EXPECT_EQ(all.GetAsU32(), HashOf(expected));
}

TEST(SectionHash, HashOfAnotherSignatureIsHashedLikeAnyProperty) {
    StringHashSection s;
    s.m_Value = 1;
    s.m_Hash = "zz";
    uint32_t hash = 0;
    int index = 0;
    s.CalcHashInternal(hash, index);
    // -1 means no property can receive the hash. The string therefore counts as ordinary content,
    // and SetSectionHash leaves it as it was.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(hash, HashOf({1, 0, 0, 0, 'z', 'z'}));
    s.SetSectionHash();
    EXPECT_EQ(Str(s.m_Hash), "zz");

    // Nothing to hash gives the hash of nothing added: 0.
    EmptySection e;
    // hash still carries the previous section's value, so the call has to overwrite it and not add
    // to it.
    e.CalcHashInternal(hash, index);
    EXPECT_EQ(hash, 0u);
}

TEST(SectionDataSource, LoadsEachPropertyFromItsColumn) {
    VersionedSection s;
    s.m_Always = 70;
    RowSource none({});
    // A source without rows counts as success and leaves the fields alone.
    EXPECT_TRUE(s.LoadFromDataSource(&none));
    EXPECT_EQ(s.m_Always, 70u);

    // "0x20" is read as hexadecimal, 32. OldOnly is loaded although version 1 no longer writes it:
    // version ranges don't limit loading.
    RowSource rows(
        {{{"Always", std::string("0x20")}, {"OldOnly", std::nullopt}, {"NewOnly", std::string("9")}}});
    s.m_OldOnly = 44;
    EXPECT_TRUE(s.LoadFromDataSource(&rows));
    EXPECT_EQ(s.m_Always, 32u);
    EXPECT_EQ(s.m_OldOnly, 2u); // a null column gives the default
    EXPECT_EQ(s.m_NewOnly, 9u);

    RowSource bad(
        {{{"Always", std::string("5")}, {"OldOnly", std::string("x")}, {"NewOnly", std::string("6")}}});
    // Columns are applied in property order with no rollback: Always is already 5 when "x" fails
    // to parse, and NewOnly keeps the 9 of the load before.
    EXPECT_FALSE(s.LoadFromDataSource(&bad));
    EXPECT_EQ(s.m_Always, 5u);
    EXPECT_EQ(s.m_NewOnly, 9u); // not reached

    EXPECT_FALSE(s.LoadFromDataSource(nullptr));
}
