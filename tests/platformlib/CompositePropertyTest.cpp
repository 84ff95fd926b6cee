/*
 * Checks the properties that hold other values: single sections, arrays, fixed-capacity arrays,
 * hash maps and queues. The helpers turn a value into bytes, a hash or configuration text, and
 * turn sections and containers into plain strings that can be compared. The first tests work on
 * unbound properties and pass the value in, which pins exact bytes, sizes, texts and what is left
 * behind after a failure. The last ones fill a whole section and send it through reset, copy,
 * binary and text. Binary containers share one layout, a four-byte count with the high byte first
 * and then the elements, and the count stays out of the hash.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CompositeFixtures.h"
#include "PlatformLib/ConfigFile.h"

using namespace PlatformLib;
using namespace compositetest;
using sectiontest::BytesOf;
using sectiontest::RowSource;

namespace {

using Bytes = std::vector<uint8_t>;

// A null text is read as "", which relies on its length being 0.
std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The bytes are copied into a buffer that the reader holds on to, so callers may pass a temporary
// list.
ReadBuffer ReaderOf(const Bytes& bytes) {
    return ReadBuffer(
        PPtr<DataBuffer>(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
}

// Gives the expected hash for a known run of bytes. Comparing it with a property's hash shows
// exactly which bytes went in, since adding them in one piece or several gives the same result.
uint32_t HashOfBytes(const Bytes& bytes) {
    Hash h;
    h.Add(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return h.GetAsU32();
}

template <class P, class T> Bytes Written(const P& p, const T& value) {
    RCOReference<WriteBuffer> wb(new WriteBuffer(1024));
    p.Write(*wb, value);
    return BytesOf(*wb);
}

template <class P, class T> uint32_t HashOf(const P& p, const T& value) {
    Hash h;
    p.AddToHash(h, value);
    return h.GetAsU32();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

InnerSection Inner(unsigned value, const char* label) {
    InnerSection s;
    s.SetValue(value);
    s.SetLabel(Qo::String(label));
    return s;
}

// An inner section's binary form: version 1, the value (u32 BE), the label and a zero byte.
Bytes InnerBytes(uint8_t version, uint32_t value, const std::string& label) {
    // The shifts put the high byte first: 0x01020304 becomes 1, 2, 3, 4. A version above 1
    // produces data that InnerSection must refuse.
    Bytes b = {version, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    b.insert(b.end(), label.begin(), label.end());
    b.push_back(0);
    return b;
}

std::string Describe(const InnerSection& s) {
    return std::to_string(s.GetValue()) + "/" + Str(s.GetLabel());
}

std::vector<std::string> QueueContents(const InnerQueue& q) {
    // The queue hands out pointers to its own elements, so they are turned into text here, before
    // the queue can change.
    Qo::DynamicArray<const InnerSection*> elements;
    q.GetElements(elements);
    std::vector<std::string> out;
    for (int i = 0; i < elements.count; ++i)
        out.push_back(Describe(*elements[i]));
    return out;
}

template <class K, class V, class F>
std::vector<std::pair<K, std::string>> MapEntries(const HashMap<K, V>& m, F describe) {
    std::vector<std::pair<K, std::string>> out;
    // The iterator is available on a non-const map only; the cast is harmless as the loop just
    // reads. Entries come out in the map's own order, so callers that need a fixed order must sort
    // them.
    auto it = const_cast<HashMap<K, V>&>(m).GetIterator();
    for (; it.IsValid(); it.Next())
        out.emplace_back(it.GetKey(), describe(it.GetValue()));
    return out;
}

// Goes through std::map so that comparisons do not depend on the hash order.
std::map<std::string, std::string> NameEntries(const NameMap& m) {
    std::map<std::string, std::string> out;
    for (auto& e : MapEntries(m, [](const Qo::String& v) { return Str(v); }))
        out[Str(e.first)] = e.second;
    return out;
}

// Every field of a composite section as text, maps in key order.
std::string Describe(const CompositeSection& s) {
    std::ostringstream out;
    // Tag and the byte elements are cast to int, as a stream would print them as characters.
    out << "tag " << int(s.GetTag()) << "\ninner " << Describe(s.GetInner()) << "\ninners";
    for (int i = 0; i < s.GetInners().count; ++i)
        out << ' ' << Describe(s.GetInners()[i]);
    out << "\nbytes";
    for (int i = 0; i < s.GetBytes().count; ++i)
        out << ' ' << int(s.GetBytes()[i]);
    out << "\nints";
    for (int i = 0; i < s.GetIntProperty().count; ++i)
        out << ' ' << s.GetIntProperty()[i];
    out << "\nconst";
    for (int i = 0; i < s.GetConstStrProperty().count; ++i)
        out << " [" << Str(s.GetConstStrProperty()[i]) << ']';
    out << "\nstrs";
    for (int i = 0; i < s.GetStrProperty().count; ++i)
        out << " [" << Str(s.GetStrProperty()[i]) << ']';
    out << "\nnames";
    for (auto& e : NameEntries(s.GetNames()))
        out << ' ' << e.first << '=' << e.second;
    out << "\nnumbers";
    std::map<unsigned, std::string> numbers;
    for (auto& e : MapEntries(s.GetNumbers(), [](unsigned v) { return std::to_string(v); }))
        numbers[e.first] = e.second;
    for (auto& e : numbers)
        out << ' ' << e.first << '=' << e.second;
    out << "\nusers";
    std::map<unsigned long long, std::string> users;
    for (auto& e : MapEntries(s.GetUsers(), [](const InnerSection& v) { return Describe(v); }))
        users[e.first] = e.second;
    for (auto& e : users)
        out << ' ' << e.first << '=' << e.second;
    out << "\npending";
    for (auto& e : QueueContents(s.GetPending()))
        out << ' ' << e;
    return out.str();
}

// A section with something in every field; the queue's head has moved on.
CompositeSection Filled() {
    // The name matters for the text round trip, which looks for "Main" again after loading.
    CompositeSection s("Main");
    s.SetTag(9);
    s.SetInner(Inner(11, "in"));
    InnerArray inners;
    inners.add(Inner(1, "one"));
    inners.add(Inner(2, ""));
    s.SetInners(inners);
    ByteArray bytes;
    bytes.add(-1);
    bytes.add(127);
    s.SetBytes(bytes);
    IntColumns ints;
    // 1 << 40 does not fit in 32 bits, so a value cut short on the way would show. The user key
    // below does the same for map keys.
    for (long long v : {0ll, -5ll, 1ll << 40})
        ints.add(v);
    s.SetIntProperty(ints);
    ConstStrColumns cs;
    cs.add(Qo::ConstString("c0"));
    cs.add(Qo::ConstString("c 1"));
    s.SetConstStrProperty(cs);
    StrColumns strs;
    strs.add(Qo::String("s0"));
    s.SetStrProperty(strs);
    NameMap names;
    names[Qo::String("a")] = Qo::String("b");
    names[Qo::String("key")] = Qo::String("with space");
    s.SetNames(names);
    NumberMap numbers;
    numbers[7u] = 70u;
    numbers[0xFFFFFFFFu] = 1u;
    s.SetNumbers(numbers);
    UserMap users;
    users[1ull << 40] = Inner(3, "user");
    users[2ull] = Inner(4, "other");
    s.SetUsers(users);
    InnerQueue q;
    // "gone" is removed after a second element has joined, which leaves 5, 6 and 7. Code that
    // walked the storage from its start instead of from the head would give itself away.
    q.Push(Inner(99, "gone"));
    q.Push(Inner(5, "first"));
    q.Pop();
    q.Push(Inner(6, "second"));
    q.Push(Inner(7, "third"));
    s.SetPending(q);
    return s;
}

// A parsed configuration text that keeps its bytes.
struct ConfigText {
    // The members are initialized in the order they are declared, so bytes has to stay above
    // reader. Keep the object alive while positions taken from it are in use.
    explicit ConfigText(const std::string& text)
        : bytes(DataBuffer::Copy(text.data(), int(text.size()))), reader(PPtr<DataBuffer>(bytes)) {
        file.Parse(reader, ConfigFormatDefault);
    }
    // The name is the full key, type included where there is one, such as "E:TestInner".
    ConfigPosition Child(const char* name) const { return file.GetRoot().FindChild(name); }

    RCOReference<DataBuffer> bytes;
    ReadBuffer reader;
    ConfigFile file;
};

std::string SavedText(const std::function<void(ConfigFile&)>& save) {
    ConfigFile file;
    RCOReference<WriteBuffer> out(new WriteBuffer(256));
    // The output has to be attached before save runs, since the save writes through the file.
    file.SetOutput(out);
    save(file);
    Bytes b = BytesOf(*out);
    return std::string(b.begin(), b.end());
}

// Inner properties of every composite kind.
const ObjectProperty<InnerSection> pObject;
// These are not bound to a section field and have no name of their own, so each call is given the
// value and, for text, the name.
const ArrayProperty<ObjectProperty<InnerSection>> pInners;
const ArrayProperty<Int8Property> pBytes;
const EmbeddedArrayProperty<Int64Property, 8> pInts;
const EmbeddedArrayProperty<ConstStringProperty2L, 4> pConstStrs;
const EmbeddedArrayProperty<StringProperty2L, 4> pStrs;
const HashMapProperty<StringProperty, StringProperty> pNames;
const HashMapProperty<UInt32LEProperty, UInt32LEProperty> pNumbers;
const HashMapProperty<UInt64LEProperty, ObjectProperty<InnerSection>> pUsers;
const QueueProperty<ObjectProperty<InnerSection>> pPending;

// A composite value has no one-line text form. Its text is only the kind word, and even that word
// is not accepted back by IsEqual.
TEST(CompositeProperty, SignaturesAndTextAreTheKindWordAndNothingParses) {
    struct Case {
        const PropertyBase* p;
        std::string word;
    };
    const std::vector<Case> cases = {
        {&pObject, "Object"},   {&pInners, "Array"},  {&pBytes, "Array"},   {&pInts, "Array"},
        {&pConstStrs, "Array"}, {&pStrs, "Array"},    {&pNames, "HashMap"}, {&pNumbers, "HashMap"},
        {&pUsers, "HashMap"},   {&pPending, "Queue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Str(c.p->GetSignature()), c.word);
        EXPECT_EQ(Str(c.p->ToString(c.p->GetDefaultValue())), c.word);
        EXPECT_FALSE(c.p->IsBasicProperty());
        EXPECT_FALSE(c.p->IsValid(Qo::PureString("1")));
        EXPECT_FALSE(c.p->IsValid(Qo::PureString()));
        EXPECT_FALSE(c.p->IsEqual(c.p->GetDefaultValue(), "Array"));
    }
    // ParseValue has to refuse as well, with "1" for a byte array being the tempting case: it
    // would be a valid element but is not an array.
    InnerSection s;
    EXPECT_FALSE(pObject.ParseValue("x", s));
    ByteArray a;
    EXPECT_FALSE(pBytes.ParseValue("1", a));
    UserMap m;
    EXPECT_FALSE(pUsers.ParseValue("", m));
}

TEST(CompositeArray, EmptyArrayIsFourZeroBytesBothWays) {
    const ByteArray empty;
    EXPECT_EQ(Written(pBytes, empty), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pBytes.GetSize(empty), 4u);
    // Nothing enters the hash, not even the count.
    EXPECT_EQ(HashOf(pBytes, empty), Hash().GetAsU32());

    // Starts with an element, so the read must also clear what was there before.
    ByteArray a;
    a.add(5);
    ReadBuffer rb = ReaderOf({0, 0, 0, 0});
    EXPECT_TRUE(pBytes.Read(rb, a));
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(rb.GetReadPos(), 4);
}

// -2 is the single byte 0xFE. The size is 4 for the count plus 2, while the hash sees the two
// element bytes alone.
TEST(CompositeArray, ElementsFollowTheBigEndianCountAndOnlyTheyAreHashed) {
    ByteArray a;
    a.add(1);
    a.add(-2);
    EXPECT_EQ(Written(pBytes, a), (Bytes{0, 0, 0, 2, 0x01, 0xFE}));
    EXPECT_EQ(pBytes.GetSize(a), 6u);
    EXPECT_EQ(HashOf(pBytes, a), HashOfBytes({0x01, 0xFE}));

    ByteArray back;
    ReadBuffer rb = ReaderOf({0, 0, 0, 2, 0x01, 0xFE});
    ASSERT_TRUE(pBytes.Read(rb, back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], -2);
}

TEST(CompositeArray, SectionsCarryTheirOwnVersionByteAndSumTheirSizesAndHashes) {
    InnerArray a;
    a.add(Inner(7, "x"));
    a.add(Inner(0x01020304, ""));
    // The first section takes 1 + 4 + 1 + 1 = 7 bytes and the second, with no label, 6, which
    // makes 17 with the count. The value 0x01020304 has four different bytes, so a wrong byte
    // order cannot pass.
    const Bytes expected = Concat({{0, 0, 0, 2}, InnerBytes(1, 7, "x"), InnerBytes(1, 0x01020304, "")});
    EXPECT_EQ(Written(pInners, a), expected);
    EXPECT_EQ(pInners.GetSize(a), 4u + a[0].GetDataSize() + a[1].GetDataSize());
    EXPECT_EQ(pInners.GetSize(a), uint32_t(expected.size()));

    // One hash object runs through both sections in turn, so their order matters.
    Hash elements;
    a[0].AddToHash(elements);
    a[1].AddToHash(elements);
    EXPECT_EQ(HashOf(pInners, a), elements.GetAsU32());

    InnerArray back;
    ReadBuffer rb = ReaderOf(expected);
    ASSERT_TRUE(pInners.Read(rb, back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(Describe(back[0]), "7/x");
    EXPECT_EQ(Describe(back[1]), "16909060/");
}

TEST(CompositeArray, ANewerSecondElementFailsTheReadAndLeavesADefaultSecond) {
    const Bytes data = Concat({{0, 0, 0, 2}, InnerBytes(1, 7, "x"), InnerBytes(2, 8, "y")});
    InnerArray a;
    ReadBuffer rb = ReaderOf(data);
    EXPECT_FALSE(pInners.Read(rb, a));
    // The slot is added before its section is read, so the refused version 2 leaves a second
    // element with the default values.
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(Describe(a[0]), "7/x");
    EXPECT_EQ(Describe(a[1]), "5/inner");
}

// Counts that the remaining bytes cannot hold, and counts cut short, for every counted kind.
TEST(CompositeProperty, ImpossibleOrCutCountsFailBeforeAnythingIsAdded) {
    struct Case {
        std::string name;
        Bytes data;
    };
    // An element needs at least one byte, so 4 elements cannot fit into the 3 bytes that follow.
    // Checking this first keeps a count like 0xFFFFFFFF from driving a huge allocation or a long
    // loop.
    const std::vector<Case> cases = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
        {"one more than the bytes", {0, 0, 0, 4, 1, 2, 3}},
        {"cut count", {0, 0, 1}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ByteArray a;
            // The old element must be gone even though the read fails.
            a.add(9);
            ReadBuffer rb = ReaderOf(c.data);
            EXPECT_FALSE(pBytes.Read(rb, a));
            EXPECT_EQ(a.count, 0);
        }
        {
            InnerArray a;
            ReadBuffer rb = ReaderOf(c.data);
            EXPECT_FALSE(pInners.Read(rb, a));
            EXPECT_EQ(a.count, 0);
        }
        {
            NumberMap m;
            ReadBuffer rb = ReaderOf(c.data);
            EXPECT_FALSE(pNumbers.Read(rb, m));
            EXPECT_EQ(m.GetCount(), 0);
        }
        {
            InnerQueue q;
            q.Push(Inner(1, "old"));
            ReadBuffer rb = ReaderOf(c.data);
            EXPECT_FALSE(pPending.Read(rb, q));
            EXPECT_TRUE(q.IsEmpty());
        }
        {
            // A count of 4 is within the capacity of 8, so that case fails here because of the
            // bytes left, not the capacity.
            IntColumns a;
            ReadBuffer rb = ReaderOf(c.data);
            EXPECT_FALSE(pInts.Read(rb, a));
            EXPECT_EQ(a.count, 0);
        }
    }
}

TEST(CompositeArray, TextHoldsOneEntryPerElementAndLoadsInOrder) {
    ByteArray a;
    a.add(-3);
    a.add(4);
    const std::string text = SavedText([&](ConfigFile& f) { pBytes.SaveToConfig(f, "Bytes", a); });
    EXPECT_EQ(text, "Bytes = [\n\t\"-3\"\n\t\"4\"\n]\n");
    ConfigText parsed(text);
    ByteArray back;
    // Loading from text replaces the content, so the 100 must not appear in the result.
    back.add(100);
    ASSERT_TRUE(pBytes.LoadFromConfig(parsed.Child("Bytes"), back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back[0], -3);
    EXPECT_EQ(back[1], 4);

    // No node: empty, true. A bad element: false, the elements before it stay.
    EXPECT_TRUE(pBytes.LoadFromConfig(ConfigPosition(), back));
    EXPECT_EQ(back.count, 0);
    ConfigText bad("Bytes = [ \"1\" \"x\" \"2\" ]");
    EXPECT_FALSE(pBytes.LoadFromConfig(bad.Child("Bytes"), back));
    // The count is 2 and not 1: the slot for "x" was added before its text was refused, and "2"
    // was never reached.
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back[0], 1);
}

// Rows add to what the array already holds, unlike the binary and text loads, which start by
// emptying it. The column names come from the section's own properties, so the name passed in has
// no effect.
TEST(CompositeArray, RowSourceAppendsOneElementPerRow) {
    RowSource rows(
        {{{"Value", "10"}, {"Label", "a"}}, {{"Value", "20"}, {"Label", std::nullopt}}, {{"Value", "30"}}});
    InnerArray a;
    a.add(Inner(1, "kept"));
    ASSERT_TRUE(pInners.LoadFromDataSource(&rows, "ignored", a));
    ASSERT_EQ(a.count, 4);
    EXPECT_EQ(Describe(a[0]), "1/kept");
    EXPECT_EQ(Describe(a[1]), "10/a");
    // A null column and a missing column both leave the label at its default.
    EXPECT_EQ(Describe(a[2]), "20/inner");
    EXPECT_EQ(Describe(a[3]), "30/inner");

    // No rows at all is a success that changes nothing.
    RowSource none(std::vector<RowSource::Row>{});
    EXPECT_TRUE(pInners.LoadFromDataSource(&none, "", a));
    EXPECT_EQ(a.count, 4);

    RowSource bad({{{"Value", "1"}}, {{"Value", "x"}}, {{"Value", "3"}}});
    InnerArray b;
    EXPECT_FALSE(pInners.LoadFromDataSource(&bad, "", b));
    // The second row fails after its element was added, and the third is not read.
    EXPECT_EQ(b.count, 2);
}

TEST(CompositeEmbeddedArray, MoreThanNElementsFailTheReadAndTheLoad) {
    // Builds n eight-byte integers, high byte first, whose values are 0 to n - 1.
    auto intsData = [](uint8_t n) {
        Bytes b = {0, 0, 0, n};
        for (int i = 0; i < n; ++i)
            b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, uint8_t(i)});
        return b;
    };
    IntColumns a;
    ReadBuffer eight = ReaderOf(intsData(8));
    ASSERT_TRUE(pInts.Read(eight, a));
    EXPECT_EQ(a.count, 8);
    EXPECT_EQ(a[7], 7);
    ReadBuffer nine = ReaderOf(intsData(9));
    EXPECT_FALSE(pInts.Read(nine, a));
    // Nine is over the capacity, which the count alone reveals, so nothing is read and the eight
    // old elements are gone.
    EXPECT_EQ(a.count, 0);

    StrColumns s;
    ConfigText four("S = [ \"a\" \"b\" \"c\" \"d\" ]");
    EXPECT_TRUE(pStrs.LoadFromConfig(four.Child("S"), s));
    EXPECT_EQ(s.count, 4);
    ConfigText five("S = [ \"a\" \"b\" \"c\" \"d\" \"e\" ]");
    EXPECT_FALSE(pStrs.LoadFromConfig(five.Child("S"), s));
    // Text has no count up front. The overflow shows at the fifth entry, when four are already in
    // place.
    EXPECT_EQ(s.count, 4);
}

TEST(CompositeEmbeddedArray, StringColumnsUseTheirLengthForm) {
    ConstStrColumns a;
    a.add(Qo::ConstString("ab"));
    a.add(Qo::ConstString(""));
    // The empty string still costs its two length bytes, so the size is 4 + 4 + 2 = 10. The hash
    // skips the lengths and takes just the letters.
    const Bytes bytes = {0, 0, 0, 2, 0, 2, 'a', 'b', 0, 0};
    EXPECT_EQ(Written(pConstStrs, a), bytes);
    EXPECT_EQ(pConstStrs.GetSize(a), 10u);
    EXPECT_EQ(HashOf(pConstStrs, a), HashOfBytes({'a', 'b'}));
    ReadBuffer rb = ReaderOf(bytes);
    ConstStrColumns back;
    ASSERT_TRUE(pConstStrs.Read(rb, back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(Str(back[0]), "ab");
}

TEST(CompositeEmbeddedArray, RowSourceAlwaysGivesNElementsFromNumberedColumns) {
    // Columns are the name plus an index from 0 to 7. IntProperty8 is past the end and plain
    // IntProperty has no index, so neither 99 nor 98 may turn up. "0x10" is read as hexadecimal
    // 16.
    RowSource rows({{{"IntProperty0", "5"},
                     {"IntProperty3", "-7"},
                     {"IntProperty7", "0x10"},
                     {"IntProperty8", "99"},
                     {"IntProperty", "98"},
                     {"StrProperty1", "s1"},
                     {"StrProperty2", std::nullopt}}});
    IntColumns ints;
    // The 42 must vanish: this load replaces the content, where the growing array above appends.
    ints.add(42);
    ASSERT_TRUE(pInts.LoadFromDataSource(&rows, "IntProperty", ints));
    EXPECT_EQ(std::vector<long long>(ints.begin(), ints.end()),
              (std::vector<long long>{5, 0, 0, -7, 0, 0, 0, 16}));

    StrColumns strs;
    ASSERT_TRUE(pStrs.LoadFromDataSource(&rows, "StrProperty", strs));
    // Just one column has a value, yet there are four elements; the null and the missing ones
    // become empty strings.
    ASSERT_EQ(strs.count, 4);
    EXPECT_EQ(Str(strs[1]), "s1");
    EXPECT_EQ(Str(strs[0]), "");

    RowSource bad(std::vector<RowSource::Row>{{{"IntProperty2", "two"}}});
    EXPECT_FALSE(pInts.LoadFromDataSource(&bad, "IntProperty", ints));
    // Columns 0 and 1 are missing and give zeros, then "two" fails in the third slot, which stays.
    EXPECT_EQ(ints.count, 3);
}

TEST(CompositeMap, StringMapWritesCountThenKeyAndValueTexts) {
    NameMap m;
    m[Qo::String("a")] = Qo::String("b");
    // Here the strings end in a zero byte and carry no length. The zeros count towards the size, 4
    // + 2 + 2, but not towards the hash.
    EXPECT_EQ(Written(pNames, m), (Bytes{0, 0, 0, 1, 'a', 0, 'b', 0}));
    EXPECT_EQ(pNames.GetSize(m), 8u);
    EXPECT_EQ(HashOf(pNames, m), HashOfBytes({'a', 'b'}));

    NameMap back;
    ReadBuffer rb = ReaderOf({0, 0, 0, 1, 'a', 0, 'b', 0});
    ASSERT_TRUE(pNames.Read(rb, back));
    EXPECT_EQ(NameEntries(back), (std::map<std::string, std::string>{{"a", "b"}}));
}

TEST(CompositeMap, EntriesAreWrittenAndHashedInTheMapsIterationOrder) {
    NumberMap m;
    for (unsigned k = 0; k < 60; ++k)
        m[k * 2654435761u] = k;
    // The expected order is taken from the map itself, so the test ties the writer to the
    // iteration without fixing any particular hash order.
    const auto order = MapEntries(m, [](unsigned v) { return std::to_string(v); });
    Bytes expected = {0, 0, 0, 60};
    Bytes hashed;
    for (const auto& e : order) {
        const unsigned v = unsigned(std::stoul(e.second));
        for (unsigned x : {e.first, v})
            for (int i = 0; i < 4; ++i) {
                // Low byte first: 59 becomes 59, 0, 0, 0. At 8 bytes an entry the whole is 4 + 60
                // * 8 = 484 bytes.
                expected.push_back(uint8_t(x >> (8 * i)));
                hashed.push_back(uint8_t(x >> (8 * i)));
            }
    }
    EXPECT_EQ(Written(pNumbers, m), expected);
    EXPECT_EQ(pNumbers.GetSize(m), uint32_t(expected.size()));
    EXPECT_EQ(HashOf(pNumbers, m), HashOfBytes(hashed));
}

TEST(CompositeMap, AKeyGivenTwiceKeepsTheLastValue) {
    NameMap m;
    ReadBuffer rb = ReaderOf({0, 0, 0, 2, 'a', 0, 'b', 0, 'a', 0, 'c', 0});
    ASSERT_TRUE(pNames.Read(rb, m));
    // The data announces 2 entries but the map ends with 1, so the count read is not the count to
    // expect afterwards.
    EXPECT_EQ(m.GetCount(), 1);
    EXPECT_EQ(NameEntries(m), (std::map<std::string, std::string>{{"a", "c"}}));

    // The repeated key is separated by another entry and mixes both text forms; the later value
    // still wins.
    ConfigText text(
        "M = [ Item = { Key = \"a\" Value = \"b\" } x = \"y\" Item = { Key = \"a\" Value = \"c\" } ]");
    ASSERT_TRUE(pNames.LoadFromConfig(text.Child("M"), m));
    EXPECT_EQ(NameEntries(m), (std::map<std::string, std::string>{{"a", "c"}, {"x", "y"}}));
}

TEST(CompositeMap, ValueLinesAndItemStructsBothLoad) {
    // A value line uses its name as the key. An Item holds the key and value as children, which is
    // the form a section value needs, with the type in the child's key.
    ConfigText text(
        "Names = [ a = \"b\" Item = { Key = \"c\" Value = \"d\" } Item = { Other = \"e\" Names = \"f\" } ]\n"
        "Users = [ Item = { Key = \"12\" Value:TestInner = { Value = \"3\" Label = \"u\" } } ]\n");
    NameMap names;
    ASSERT_TRUE(pNames.LoadFromConfig(text.Child("Names"), names));
    // The children's names are not checked: the first two are the key and the value.
    EXPECT_EQ(NameEntries(names), (std::map<std::string, std::string>{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
    UserMap users;
    ASSERT_TRUE(pUsers.LoadFromConfig(text.Child("Users"), users));
    ASSERT_EQ(users.GetCount(), 1);
    ASSERT_TRUE(users.FindValue(12ull));
    EXPECT_EQ(Describe(*users.FindValue(12ull)), "3/u");
}

TEST(CompositeMap, BadEntriesFailTheLoad) {
    // In turn: an item without a value, an empty item, a key that is no number, a value that is no
    // number, and a lone minus sign as a value.
    const std::vector<std::string> cases = {
        "M = [ Item = { Key = \"1\" } ]",
        "M = [ Item = { } ]",
        "M = [ x = \"1\" ]",
        "M = [ 1 = \"y\" ]",
        "M = [ Item = { Key = \"1\" Value = \"-\" } ]",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        ConfigText text(c);
        NumberMap m;
        EXPECT_FALSE(pNumbers.LoadFromConfig(text.Child("M"), m));
    }
    // A value line cannot give a section.
    ConfigText users("M = [ 5 = \"x\" ]");
    UserMap u;
    EXPECT_FALSE(pUsers.LoadFromConfig(users.Child("M"), u));

    ConfigText good("M = [ 1 = \"2\" Item = { Key = \"3\" Value = \"4\" } ]");
    NumberMap m;
    ASSERT_TRUE(pNumbers.LoadFromConfig(good.Child("M"), m));
    EXPECT_EQ(m.GetCount(), 2);
    // A missing node counts as an empty map, so it succeeds and clears the two entries.
    EXPECT_TRUE(pNumbers.LoadFromConfig(ConfigPosition(), m));
    EXPECT_EQ(m.GetCount(), 0);
}

// A value line has room for one text, so a map whose values are sections falls back to items. One
// entry per map keeps the expected text free of hash order.
TEST(CompositeMap, TextUsesValueLinesForBasicKindsAndItemsOtherwise) {
    NameMap names;
    names[Qo::String("a")] = Qo::String("b");
    EXPECT_EQ(SavedText([&](ConfigFile& f) { pNames.SaveToConfig(f, "N", names); }),
              "N = [\n\ta = \"b\"\n]\n");
    UserMap users;
    users[5ull] = Inner(6, "x");
    EXPECT_EQ(SavedText([&](ConfigFile& f) { pUsers.SaveToConfig(f, "U", users); }),
              "U = [\n\tItem = {\n\t\tKey = \"5\"\n\t\tValue:TestInner = {\n\t\t\tValue = \"6\"\n"
              "\t\t\tLabel = \"x\"\n\t\t}\n\t}\n]\n");
}

TEST(CompositeQueue, ElementsAreWrittenFromHeadToTail) {
    // The queue is copied out while the temporary section still exists.
    InnerQueue q(Filled().GetPending());
    ASSERT_EQ(QueueContents(q), (std::vector<std::string>{"5/first", "6/second", "7/third"}));
    const Bytes expected = Concat(
        {{0, 0, 0, 3}, InnerBytes(1, 5, "first"), InnerBytes(1, 6, "second"), InnerBytes(1, 7, "third")});
    EXPECT_EQ(Written(pPending, q), expected);
    EXPECT_EQ(pPending.GetSize(q), uint32_t(expected.size()));
    Hash elements;
    Qo::DynamicArray<const InnerSection*> items;
    q.GetElements(items);
    for (int i = 0; i < items.count; ++i)
        items[i]->AddToHash(elements);
    EXPECT_EQ(HashOf(pPending, q), elements.GetAsU32());

    InnerQueue back;
    back.Push(Inner(1, "old"));
    ReadBuffer rb = ReaderOf(expected);
    ASSERT_TRUE(pPending.Read(rb, back));
    // The "old" element is gone, so a binary read replaces the queue's content.
    EXPECT_EQ(QueueContents(back), QueueContents(q));

    // A failing element leaves the sections read before it.
    const Bytes bad = Concat({{0, 0, 0, 2}, InnerBytes(1, 5, "a"), InnerBytes(9, 6, "b")});
    ReadBuffer badReader = ReaderOf(bad);
    EXPECT_FALSE(pPending.Read(badReader, back));
    // The element with version 9 is not kept. The array read differs here: it leaves a default
    // element in the failing place.
    EXPECT_EQ(QueueContents(back), (std::vector<std::string>{"5/a"}));
}

TEST(CompositeQueue, TextLoadFillsSlotsInOrder) {
    // The entries have a type but no name before the colon. Values that are left out take the
    // defaults, 5 and "inner".
    ConfigText text("Q = [ :TestInner = { Value = \"1\" } :TestInner = { Label = \"b\" } ]\n"
                    "Bad = [ :TestInner = { Value = \"1\" } :Other = { } :TestInner = { } ]\n");
    InnerQueue q;
    ASSERT_TRUE(pPending.LoadFromConfig(text.Child("Q"), q));
    EXPECT_EQ(QueueContents(q), (std::vector<std::string>{"1/inner", "5/b"}));
    // The type Other does not match the element type, so the load fails partway through the three
    // entries.
    EXPECT_FALSE(pPending.LoadFromConfig(text.Child("Bad"), q));
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_TRUE(pPending.LoadFromConfig(ConfigPosition(), q));
    EXPECT_TRUE(q.IsEmpty());
}

// The bytes are those of the section alone; the property adds no count or length around them.
TEST(CompositeObject, AnEmbeddedSectionIsWrittenWithItsVersionAndLoadsByItsKey) {
    const InnerSection s = Inner(3, "e");
    EXPECT_EQ(Written(pObject, s), InnerBytes(1, 3, "e"));
    EXPECT_EQ(pObject.GetSize(s), s.GetDataSize());
    Hash direct;
    s.AddToHash(direct);
    EXPECT_EQ(HashOf(pObject, s), direct.GetAsU32());

    ConfigText text("E:TestInner = { Value = \"8\" }\nF:Other = { Value = \"9\" }\n");
    InnerSection loaded;
    ASSERT_TRUE(pObject.LoadFromConfig(text.Child("E:TestInner"), loaded));
    EXPECT_EQ(Describe(loaded), "8/inner");
    // The part of the key before the colon becomes the section's name. The part after it must be
    // the type, which is why "F:Other" is refused.
    EXPECT_EQ(Str(loaded.GetSectionName()), "E");
    EXPECT_FALSE(pObject.LoadFromConfig(text.Child("F:Other"), loaded));

    RowSource rows(std::vector<RowSource::Row>{{{"Value", "4"}, {"Label", "row"}}});
    ASSERT_TRUE(pObject.LoadFromDataSource(&rows, "unused", loaded));
    EXPECT_EQ(Describe(loaded), "4/row");
}

TEST(CompositeSection, ResetGivesEveryCompositeFieldItsEmptyDefault) {
    // Filled changes each field, so one that Reset forgot would show up in the text.
    CompositeSection s = Filled();
    s.Reset();
    EXPECT_EQ(Describe(s), Describe(CompositeSection()));
    EXPECT_EQ(Describe(CompositeSection()),
              "tag 1\ninner 5/inner\ninners\nbytes\nints\nconst\nstrs\nnames\nnumbers\nusers\npending");
}

TEST(CompositeSection, CopiesHoldEveryElement) {
    const CompositeSection s = Filled();
    // Copy construction and assignment are separate paths and are checked one after the other.
    CompositeSection copy(s);
    EXPECT_EQ(Describe(copy), Describe(s));
    CompositeSection assigned;
    assigned = s;
    EXPECT_EQ(Describe(assigned), Describe(s));
}

TEST(CompositeSection, BinaryRoundTripKeepsEveryFieldAndTheHash) {
    const CompositeSection s = Filled();
    // The buffer is created with exactly the size the section reports, and the next checks hold
    // that figure against what was written and read back.
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(s.GetDataSize())));
    ASSERT_TRUE(s.Write(*wb));
    EXPECT_EQ(uint32_t(wb->GetLength()), s.GetDataSize());
    // The braces are needed: with round brackets this line would declare a function.
    ReadBuffer rb{PPtr<WriteBuffer>(wb)};
    CompositeSection back;
    ASSERT_TRUE(back.Read(rb));
    EXPECT_EQ(rb.GetReadPos(), wb->GetLength());
    EXPECT_EQ(Describe(back), Describe(s));
    uint32_t h1 = 0, h2 = 0;
    int i1 = 0, i2 = 0;
    // Maps are hashed in iteration order, so equal hashes also need the rebuilt maps to iterate
    // like the originals. The second output is not compared.
    s.CalcHashInternal(h1, i1);
    back.CalcHashInternal(h2, i2);
    EXPECT_EQ(h1, h2);
}

TEST(CompositeSection, TextRoundTripKeepsEveryField) {
    const CompositeSection s = Filled();
    const std::string text = SavedText([&](ConfigFile& f) { s.SaveToConfig(f, "Main"); });
    // A single section is saved under its field name, while array and queue elements have just the
    // type after a bare colon.
    EXPECT_NE(text.find("\tInner:TestInner = {"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t:TestInner = {"), std::string::npos) << text;

    ConfigText parsed(text);
    // Starts with a different name to show that loading takes the name from the text.
    CompositeSection back("other");
    ASSERT_TRUE(back.LoadFromConfig(parsed.Child("Main:TestComposite")));
    EXPECT_EQ(Describe(back), Describe(s)) << text;
    EXPECT_EQ(Str(back.GetSectionName()), "Main");

    // Through the serializer too, created by type name.
    Serializer serializer;
    const RCOReference<DataBuffer> bytes(DataBuffer::Copy(text.data(), int(text.size())));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    ASSERT_TRUE(serializer.LoadFromConfigMemory(rb));
    // No object is passed in this time: the serializer has to find TestComposite among the
    // registered types and create the section itself.
    RCOReference<CompositeSection> loaded = serializer.GetSection<CompositeSection>("Main");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Describe(*loaded), Describe(s));
}

} // namespace
