/*
 * Checks how the property classes turn a value of each kind into bytes, hash input, text,
 * configuration entries and column values, and back again. The helpers build a reader over literal
 * bytes, collect what a property writes and wrap configuration text, so that a test can state its
 * expectation as plain bytes or strings. The field-less property objects in the unnamed namespace
 * are shared by the tests, which keep the values themselves in local storage and pass pointers to
 * it. The first test runs a table over the kinds; the later ones take up parsing, views, null
 * markers, damaged headers and column sources, where the kinds differ from one another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PlatformLib/ConfigFile.h"
#include "Qo/SharedConstants.h"
#include "SectionFixtures.h"

using namespace PlatformLib;
using namespace sectiontest;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the length from the string and not from a terminator, so embedded zero bytes would
// survive. A null text is mapped to "" because constructing a std::string from a null pointer is
// undefined; this relies on a null string reporting length 0.
std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Callers pass temporaries such as ReaderOf({7}), which die at the end of the statement, so the
// reader has to work on a buffer of its own.
ReadBuffer ReaderOf(const Bytes& bytes) {
    return ReadBuffer(
        PPtr<DataBuffer>(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
}

// Feeds the bytes to a fresh hash in one piece. Tests state the bytes a property should add, and
// the comparison covers just the 32-bit result.
uint32_t HashOf(const Bytes& bytes) {
    Hash h;
    h.Add(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return h.GetAsU32();
}

// The value travels as an untyped pointer, so it must point to the type that the property handles;
// the compiler can't check this. 256 is just a starting size: one test writes 65,537 bytes through
// here.
Bytes WrittenBy(const PropertyBase& p, const void* value) {
    RCOReference<WriteBuffer> wb(new WriteBuffer(256));
    p.Write(*wb, value);
    return BytesOf(*wb);
}

// Takes the whole length of the buffer, regardless of a write position. For a WriteBuffer of
// length 3 at position 2 it returns three bytes.
Bytes BytesOfBuffer(const DataBuffer& b) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b.GetData());
    return Bytes(p, p + b.GetLength());
}

// A parsed configuration text that keeps its bytes.
struct ConfigText {
    // Parses at once, so Child can be called right after construction. ParseValue isn't involved
    // here; the text goes through the configuration reader with its quotes and escapes.
    explicit ConfigText(const std::string& text)
        : bytes(DataBuffer::Copy(text.data(), int(text.size()))), reader(PPtr<DataBuffer>(bytes)) {
        file.Parse(reader, ConfigFormatDefault);
    }
    ConfigPosition Child(const char* name) const { return file.GetRoot().FindChild(name); }

    // The order of these members matters: reader is initialised from bytes, and members are
    // destroyed in reverse, so the file goes first and the bytes last.
    RCOReference<DataBuffer> bytes;
    ReadBuffer reader;
    ConfigFile file;
};

// Sets the output before it runs the callback, because the callback saves straight into the file;
// the text is then collected from the same buffer.
std::string SavedText(const std::function<void(ConfigFile&)>& save) {
    ConfigFile file;
    RCOReference<WriteBuffer> out(new WriteBuffer(256));
    file.SetOutput(out);
    save(file);
    Bytes b = BytesOf(*out);
    return std::string(b.begin(), b.end());
}

// Inner (field-less) properties of every kind, with values and scratch storage.
UInt8Property pU8;
UInt16Property pU16;
UInt32Property pU32;
UInt64Property pU64;
UInt16LEProperty pU16LE;
UInt32LEProperty pU32LE;
UInt64LEProperty pU64LE;
Int8Property pI8;
Int32Property pI32;
Int64Property pI64;
Float32Property pF32;
BoolProperty pBool;
ConstStringProperty1L pCS1;
ConstStringProperty2L pCS2;
StringProperty pStr;
StringProperty2L pStr2;
DateTimeProperty pDate;
DataProperty pData;
StaticDataProperty pStatic;
WriteBufferProperty pWB;

} // namespace

// Runs each kind through the untyped PropertyBase interface. Every value has a scratch partner
// that starts out different or empty, so a read that did nothing would show up when the scratch is
// written again.
TEST(PropertyKinds, EveryKindHasItsBytesSizeHashSignatureAndText) {
    unsigned char u8 = 0xAB, u8b = 0;
    unsigned short u16 = 0x1234, u16b = 0;
    unsigned int u32 = 0x01020304, u32b = 0;
    unsigned long long u64 = 0x0102030405060708ull, u64b = 0;
    signed char i8 = -2, i8b = 0;
    int i32 = -2, i32b = 0;
    long long i64 = -2, i64b = 0;
    float f32 = 1.0f, f32b = 0;
    bool flag = true, flagb = false;
    Qo::ConstString cs1("ab"), cs1b;
    Qo::ConstString cs2("", 0), cs2b;
    Qo::String str("ab"), strb;
    Qo::String str2("ab"), str2b;
    DateTime when(2014, 3, 7, 9, 5, 2, 45), whenb;
    RCOReference<DataBuffer> data = DataBuffer::Copy("\x01\x02\x03", 3), datab;
    // nullStaticb starts with a real buffer so that reading the null marker has to clear it; a
    // scratch that was null from the start couldn't show that.
    RCOReference<DataBuffer> nullData, nullDatab, nullStaticb = DataBuffer::Copy("x", 1);
    RCOReference<WriteBuffer> wbuf(new WriteBuffer(16)), wbufb;
    wbuf->Write(2, "\x09\x08");
    RCOReference<WriteBuffer> nullWb, nullWbb;

    // 2014-03-07 09:05:02 is day 735,298 after 0001-01-01; 45 ms are 754,975 units (rounded up).
    const uint64_t t = (735298ull * 86400 + 9 * 3600 + 5 * 60 + 2) * (1ull << 24) + 754975;
    // The wire form has the most significant byte first, while the hash takes the value least
    // significant byte first, so the same eight bytes are needed in both orders.
    Bytes tBE, tLE;
    for (int i = 7; i >= 0; --i)
        tBE.push_back(uint8_t(t >> (8 * i)));
    tLE.assign(tBE.rbegin(), tBE.rend());

    // The property is held by reference and value and scratch by pointer, so the rows must not
    // outlive the locals above. The hash member lists the bytes that go into the hash, not the
    // resulting hash value.
    struct Row {
        const char* label;
        const PropertyBase& p;
        const void* value;
        void* scratch;
        Bytes bytes;
        Bytes hash;
        const char* signature;
        const char* text;
        bool failsCut; // a read of fewer bytes fails without moving
    };
    // Plain and LE kinds share signature, text and hash and differ only in their written bytes:
    // 0x1234 is written as 12 34 or 34 12, but hashed as 34 12 both times. Length prefixes and
    // terminators stay out of the hash, so "ab" adds the same two bytes in all its string forms. A
    // null blob adds a single zero byte. A WriteBuffer is written as capacity, length and
    // position, then its data: 16, 2, 2, 09 08.
    const Row rows[] = {
        {"UInt8", pU8, &u8, &u8b, {0xAB}, {0xAB}, "UInt8", "171", true},
        {"UInt16", pU16, &u16, &u16b, {0x12, 0x34}, {0x34, 0x12}, "UInt16", "4660", true},
        {"UInt32", pU32, &u32, &u32b, {1, 2, 3, 4}, {4, 3, 2, 1}, "UInt32", "16909060", true},
        {"UInt64",
         pU64,
         &u64,
         &u64b,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {8, 7, 6, 5, 4, 3, 2, 1},
         "UInt64",
         "72623859790382856",
         true},
        {"UInt16LE", pU16LE, &u16, &u16b, {0x34, 0x12}, {0x34, 0x12}, "UInt16", "4660", true},
        {"UInt32LE", pU32LE, &u32, &u32b, {4, 3, 2, 1}, {4, 3, 2, 1}, "UInt32", "16909060", true},
        {"UInt64LE",
         pU64LE,
         &u64,
         &u64b,
         {8, 7, 6, 5, 4, 3, 2, 1},
         {8, 7, 6, 5, 4, 3, 2, 1},
         "UInt64",
         "72623859790382856",
         true},
        {"Int8", pI8, &i8, &i8b, {0xFE}, {0xFE}, "Int8", "-2", true},
        {"Int32", pI32, &i32, &i32b, {0xFF, 0xFF, 0xFF, 0xFE}, {0xFE, 0xFF, 0xFF, 0xFF}, "Int32", "-2", true},
        {"Int64",
         pI64,
         &i64,
         &i64b,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "Int64",
         "-2",
         true},
        {"Float32",
         pF32,
         &f32,
         &f32b,
         {0x00, 0x00, 0x80, 0x3F},
         {0x00, 0x00, 0x80, 0x3F},
         "Float32",
         "1.000000",
         true},
        {"Bool", pBool, &flag, &flagb, {1}, {1}, "Bool", "true", true},
        {"ConstString1L", pCS1, &cs1, &cs1b, {2, 'a', 'b'}, {'a', 'b'}, "ConstString", "ab", true},
        {"ConstString2L empty", pCS2, &cs2, &cs2b, {0, 0}, {}, "ConstString", "", true},
        {"String", pStr, &str, &strb, {'a', 'b', 0}, {'a', 'b'}, "String", "ab", false},
        {"String2L", pStr2, &str2, &str2b, {0, 2, 'a', 'b'}, {'a', 'b'}, "String", "ab", true},
        {"DateTime", pDate, &when, &whenb, tBE, tLE, "DateTime", "2014.03.07 09:05:02.045", true},
        {"Data", pData, &data, &datab, {0, 0, 0, 3, 1, 2, 3}, {1, 2, 3}, "DataBuffer", "AQID", false},
        {"Data null",
         pData,
         &nullData,
         &nullDatab,
         {0xFF, 0xFF, 0xFF, 0xFF},
         {0},
         "DataBuffer",
         "NULL",
         false},
        {"StaticData", pStatic, &data, &datab, {0, 0, 0, 3, 1, 2, 3}, {1, 2, 3}, "DataBuffer", "AQID", false},
        {"StaticData null",
         pStatic,
         &nullData,
         &nullStaticb,
         {0xFF, 0xFF, 0xFF, 0xFF},
         {0},
         "DataBuffer",
         "NULL",
         false},
        {"WriteBuffer",
         pWB,
         &wbuf,
         &wbufb,
         {0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 2, 9, 8},
         {9, 8},
         "WriteBuffer",
         "CQg=",
         false},
        {"WriteBuffer null",
         pWB,
         &nullWb,
         &nullWbb,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         {0},
         "WriteBuffer",
         "NULL",
         false},
    };

    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const Bytes written = WrittenBy(r.p, r.value);
        EXPECT_EQ(written, r.bytes);
        // The size is asked for separately from writing, so the two have to agree, prefixes and
        // terminators included.
        EXPECT_EQ(r.p.GetSize(r.value), uint32_t(r.bytes.size()));
        Hash h;
        r.p.AddToHash(h, r.value);
        EXPECT_EQ(h.GetAsU32(), HashOf(r.hash));
        EXPECT_EQ(Str(r.p.GetSignature()), r.signature);
        EXPECT_EQ(Str(r.p.ToString(r.value)), r.text);

        // The binary form reads back into a value that writes the same bytes.
        ReadBuffer rb = ReaderOf(r.bytes);
        // Stops the test on failure, since the checks below would otherwise work on a scratch
        // value that was not read.
        ASSERT_TRUE(r.p.Read(rb, r.scratch));
        EXPECT_EQ(rb.GetReadPos(), int(r.bytes.size()));
        // Comparing the rewritten bytes avoids a typed comparison, which a loop over void pointers
        // can't make.
        EXPECT_EQ(WrittenBy(r.p, r.scratch), r.bytes);

        // Fixed-width kinds and counted texts fail a short read without moving.
        if (r.failsCut) {
            // Tries every proper prefix, from no bytes to one short. For {2, 'a', 'b'} that covers
            // a missing length, a length without text and a text cut after 'a'.
            for (size_t n = 0; n < r.bytes.size(); ++n) {
                ReadBuffer shortRb = ReaderOf(Bytes(r.bytes.begin(), r.bytes.begin() + n));
                EXPECT_FALSE(r.p.Read(shortRb, r.scratch)) << n;
                EXPECT_EQ(shortRb.GetReadPos(), 0);
            }
        }
    }
    // Comes after the short reads, so it also shows that those failures left the date unchanged.
    EXPECT_EQ(whenb, when);
    ASSERT_TRUE(wbufb);
    // The capacity of 16 has to come from the stored header, because the data itself is only two
    // bytes long.
    EXPECT_EQ(wbufb->GetMaxLength(), 16);
    EXPECT_EQ(wbufb->GetWritePos(), 2);
    EXPECT_FALSE(nullDatab);
    EXPECT_FALSE(nullStaticb);
    EXPECT_FALSE(nullWbb);
}

// Out-of-range numbers succeed and wrap to the width of the type: 300 - 256 gives 44, 200 - 256
// gives -56, and -129 + 256 gives 127. A 0x prefix selects hexadecimal and a leading 0 octal, so
// "010" is 8. Empty text and trailing characters fail.
TEST(PropertyKinds, NumbersParseKeepingTheLowBits) {
    unsigned char u8 = 0;
    unsigned int u32 = 0;
    unsigned long long u64 = 0;
    signed char i8 = 0;
    int i32 = 0;
    long long i64 = 0;
    float f32 = 0;
    // The quotes let an empty text arrive as a value of its own. The configuration is gone when
    // the lambda returns, which is fine for numbers because they are stored by value.
    auto parse = [](const PropertyBase& p, void* storage, const char* text) {
        // The text form goes through LoadFromConfig of a one-entry text.
        ConfigText config(std::string("v = \"") + text + "\"\n");
        return p.LoadFromConfig(config.Child("v"), storage);
    };
    struct Row {
        const PropertyBase& p;
        void* storage;
        const char* text;
        bool ok;
        // Null in the rows that fail; the loop reads it only when ok is set, as comparing a
        // std::string with a null pointer is undefined.
        const char* printed;
    };
    const Row rows[] = {
        {pU8, &u8, "300", true, "44"},
        {pU8, &u8, "0x10", true, "16"},
        {pU8, &u8, "-1", true, "255"},
        {pU32, &u32, "-1", true, "4294967295"},
        {pU32, &u32, "4294967296", true, "0"},
        {pU32, &u32, "010", true, "8"},
        {pU32, &u32, "12abc", false, nullptr},
        {pU32, &u32, "", false, nullptr},
        {pU64, &u64, "18446744073709551615", true, "18446744073709551615"},
        {pI8, &i8, "-129", true, "127"},
        {pI8, &i8, "200", true, "-56"},
        {pI32, &i32, "-2147483649", true, "2147483647"},
        {pI64, &i64, "-5", true, "-5"},
        {pF32, &f32, "1.5", true, "1.500000"},
        {pF32, &f32, "abc", false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(Str(r.p.GetSignature())) + " " + r.text);
        EXPECT_EQ(parse(r.p, r.storage, r.text), r.ok);
        // IsValid and loading have to agree on what counts as a number, wrapped values included.
        EXPECT_EQ(r.p.IsValid(Qo::PureString(r.text)), r.ok);
        if (r.ok) {
            EXPECT_EQ(Str(r.p.ToString(r.storage)), r.printed);
            EXPECT_TRUE(r.p.IsEqual(r.storage, Qo::PureString(r.printed)));
        }
    }
    u32 = 171;
    // The comparison is between numbers and not texts: 0xAB is 171. Text that doesn't parse counts
    // as unequal.
    EXPECT_TRUE(pU32.IsEqual(&u32, Qo::PureString("0xAB")));
    EXPECT_FALSE(pU32.IsEqual(&u32, Qo::PureString("170")));
    EXPECT_FALSE(pU32.IsEqual(&u32, Qo::PureString("x")));
    EXPECT_TRUE(pU32.IsBasicProperty());
    // The word NULL in configuration text is a null value: numbers fail on it.
    ConfigText nullText("v = NULL\n");
    EXPECT_FALSE(pU32.LoadFromConfig(nullText.Child("v"), &u32));
    EXPECT_FALSE(pF32.ParseValue(Qo::PureString(), f32));
}

// Parsing a Bool succeeds for each text tried here, even for words it doesn't know, which become
// false. Both loops preset the opposite value, so the result must come from the parse.
TEST(PropertyKinds, BoolParsesTrueWordsAndNonZeroNumbers) {
    for (const char* text : {"TRUE", "True", "true", "tRuE", "1", "-5", "0x10"}) {
        bool b = false;
        EXPECT_TRUE(pBool.ParseValue(Qo::PureString(text), b));
        EXPECT_TRUE(b) << text;
    }
    for (const char* text : {"yes", "0", "", "truex", "tru", "false"}) {
        bool b = true;
        EXPECT_TRUE(pBool.ParseValue(Qo::PureString(text), b));
        EXPECT_FALSE(b) << text;
    }
    bool b = true;
    // A null string gives false and success here, whereas the Float32 property fails on it.
    EXPECT_TRUE(pBool.ParseValue(Qo::PureString(), b));
    EXPECT_FALSE(b);

    // A non-zero byte reads as true but is written back as 1, so the bytes of a Bool can change on
    // a round trip.
    ReadBuffer rb = ReaderOf({7});
    EXPECT_TRUE(pBool.Read(rb, b));
    EXPECT_TRUE(b);
    EXPECT_EQ(WrittenBy(pBool, &b), Bytes({1}));

    Qo::DynamicArray<Qo::String> list;
    // The old entry shows that the list is replaced rather than extended: two entries remain, not
    // three. A kind without a value list leaves the list as it was.
    list.add(Qo::String("stale"));
    pBool.GetValueList(list);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(Str(list[0]), "True");
    EXPECT_EQ(Str(list[1]), "False");
    Qo::DynamicArray<Qo::String> untouched;
    untouched.add(Qo::String("kept"));
    pU8.GetValueList(untouched);
    EXPECT_EQ(untouched.count, 1);
}

TEST(PropertyKinds, StringsReadViewsOrCopiesAndSizesMatchWhatIsWritten) {
    // A constant string read from a buffer is a view into it.
    Bytes bytes = {0, 3, 'x', 'y', 'z'};
    RCOReference<DataBuffer> source = DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), 5);
    ReadBuffer rb{PPtr<DataBuffer>(source)};
    Qo::ConstString view;
    ASSERT_TRUE(pCS2.Read(rb, view));
    // The text starts two bytes in, behind its length field. The view owns nothing, so source has
    // to stay alive as long as it is used.
    EXPECT_EQ(view.getText(), source->GetData() + 2);
    EXPECT_EQ(view.getLength(), 3);
    EXPECT_TRUE(pCS2.IsValid(view));
    // A null string is invalid, which is not the same as an empty one.
    EXPECT_FALSE(pCS2.IsValid(Qo::ConstString()));
    EXPECT_TRUE(pCS2.IsEqual(&view, Qo::PureString("xyz")));
    EXPECT_FALSE(pCS2.IsEqual(&view, Qo::PureString("xy")));

    // Owned strings copy.
    ReadBuffer rb2 = ReaderOf({'h', 'i', 0});
    Qo::String owned;
    ASSERT_TRUE(pStr.Read(rb2, owned));
    EXPECT_EQ(Str(owned), "hi");
    EXPECT_FALSE(pStr.IsValid(Qo::String()));
    // At the end of the data the string readers give what they give, and succeed.
    EXPECT_TRUE(pStr.Read(rb2, owned));
    EXPECT_TRUE(owned.isNull());

    // Texts too long for their length field are written cut; the size says so.
    std::string longText(300, 'q');
    Qo::ConstString longView(longText.data(), 300);
    // One length byte can count up to 255, so 300 characters take 1 + 255 = 256 bytes. With two
    // length bytes, 70,000 characters are cut to 65,535 and take 65,537 bytes.
    EXPECT_EQ(pCS1.GetSize(longView), 256u);
    EXPECT_EQ(WrittenBy(pCS1, &longView).size(), 256u);
    std::string huge(70000, 'w');
    Qo::String hugeString(huge.data(), int(huge.size()));
    EXPECT_EQ(pStr2.GetSize(hugeString), 65537u);
    EXPECT_EQ(WrittenBy(pStr2, &hugeString).size(), 65537u);
}

TEST(PropertyKinds, DataBlobsHandleNullAndShortData) {
    RCOReference<DataBuffer> v;
    // Reading -1, the null marker both write, gives null and succeeds.
    for (const DataProperty* p :
         {static_cast<const DataProperty*>(&pData), static_cast<const DataProperty*>(&pStatic)}) {
        v = DataBuffer::Copy("x", 1);
        // The extra 0xEE must stay unread: position 4 shows that only the length field was
        // consumed.
        ReadBuffer minusOne = ReaderOf({0xFF, 0xFF, 0xFF, 0xFF, 0xEE});
        EXPECT_TRUE(p->Read(minusOne, v));
        EXPECT_FALSE(v);
        EXPECT_EQ(minusOne.GetReadPos(), 4);
    }
    // Other negative lengths: DataProperty reads null, StaticDataProperty fails without moving.
    for (const Bytes& negative : {Bytes{0xFF, 0xFF, 0xFF, 0xFE}, Bytes{0x80, 0, 0, 0}}) {
        v = DataBuffer::Copy("x", 1);
        ReadBuffer rb = ReaderOf(negative);
        EXPECT_TRUE(pData.Read(rb, v));
        EXPECT_FALSE(v);
        v = DataBuffer::Copy("x", 1);
        ReadBuffer rb2 = ReaderOf(negative);
        EXPECT_FALSE(pStatic.Read(rb2, v));
        EXPECT_EQ(rb2.GetReadPos(), 0);
        ASSERT_TRUE(v);
    }

    // A length beyond the data fails both, without moving.
    for (const DataProperty* p :
         {static_cast<const DataProperty*>(&pData), static_cast<const DataProperty*>(&pStatic)}) {
        // The length claims five bytes where three follow. Position 0 means that even the length
        // field, which was read successfully, is given back.
        ReadBuffer shortRb = ReaderOf({0, 0, 0, 5, 1, 2, 3});
        EXPECT_FALSE(p->Read(shortRb, v));
        EXPECT_EQ(shortRb.GetReadPos(), 0);
        ReadBuffer three = ReaderOf({0, 0, 0});
        EXPECT_FALSE(p->Read(three, v));
    }

    // StaticDataProperty attaches to the read buffer's bytes; DataProperty copies.
    Bytes bytes = {0, 0, 0, 2, 7, 8, 0xEE};
    RCOReference<DataBuffer> source = DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), 7);
    ReadBuffer rb{PPtr<DataBuffer>(source)};
    ASSERT_TRUE(pStatic.Read(rb, v));
    // The data begins after the four-byte length. Sharing the address avoids a copy, but ties the
    // result to the memory of the read buffer.
    EXPECT_EQ(v->GetData(), source->GetData() + 4);
    EXPECT_EQ(v->GetLength(), 2);
    EXPECT_EQ(rb.GetReadPos(), 6);
    // Rewinds so that the copying kind reads the same entry as the attaching one.
    rb.SetReadPos(0);
    ASSERT_TRUE(pData.Read(rb, v));
    EXPECT_NE(v->GetData(), source->GetData() + 4);
    EXPECT_EQ(BytesOfBuffer(*v), Bytes({7, 8}));

    // Text: empty buffer is "", long data is Base64 in lines of 76.
    RCOReference<DataBuffer> empty = DataBuffer::Copy("", 0);
    // An empty buffer prints as "" while a null one prints as "NULL", so the two can be told apart
    // in text.
    EXPECT_EQ(Str(pData.ToString(empty)), "");
    std::string blob(100, '\x5A');
    RCOReference<DataBuffer> big = DataBuffer::Copy(blob.data(), 100);
    std::string text = Str(pData.ToString(big));
    ASSERT_GT(text.size(), 76u);
    // 100 bytes make 34 groups of four characters, 136 in all, so one line break falls after
    // character 76.
    EXPECT_EQ(text.substr(76, 2), "\r\n");
    EXPECT_FALSE(pData.IsValid(RCOReference<DataBuffer>()));
    EXPECT_TRUE(pData.IsValid(big));
    // Blobs have no text value to parse.
    EXPECT_FALSE(pData.IsValid(Qo::PureString("AQID")));
}

TEST(PropertyKinds, DataBlobsInConfigurationText) {
    ConfigText config("a = \"<NULL>\"\nb = \"<NULL> \"\nc = \"AQID\"\nd = \"A\"\ne = \"\"\n");
    RCOReference<DataBuffer> v = DataBuffer::Copy("x", 1);
    EXPECT_TRUE(pData.LoadFromConfig(config.Child("a"), &v));
    EXPECT_FALSE(v);
    // Six characters and a space are no longer the null marker: they are Base64 text.
    ASSERT_TRUE(pData.LoadFromConfig(config.Child("b"), &v));
    ASSERT_TRUE(v);
    // Characters outside the Base64 alphabet are skipped, which leaves "NULL". Its values 13, 20,
    // 11, 11 form the 24 bits 00110101 01000010 11001011, or 35 42 CB.
    EXPECT_EQ(BytesOfBuffer(*v), Bytes({0x35, 0x42, 0xCB}));
    ASSERT_TRUE(pData.LoadFromConfig(config.Child("c"), &v));
    EXPECT_EQ(BytesOfBuffer(*v), Bytes({1, 2, 3}));
    // Text that does not decode fails the load.
    EXPECT_FALSE(pData.LoadFromConfig(config.Child("d"), &v));
    // Empty text yields a buffer of length 0, not null; null needs the marker.
    ASSERT_TRUE(pData.LoadFromConfig(config.Child("e"), &v));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetLength(), 0);

    RCOReference<DataBuffer> null;
    EXPECT_EQ(SavedText([&](ConfigFile& f) { pData.SaveToConfig(f, "n", &null); }), "n = \"<NULL>\"\n");
    RCOReference<DataBuffer> three = DataBuffer::Copy("\x01\x02\x03", 3);
    EXPECT_EQ(SavedText([&](ConfigFile& f) { pData.SaveToConfig(f, "n", &three); }), "n = \"AQID\"\n");

    RCOReference<WriteBuffer> w;
    ASSERT_TRUE(pWB.LoadFromConfig(config.Child("c"), &w));
    ASSERT_TRUE(w);
    EXPECT_EQ(BytesOfBuffer(*w), Bytes({1, 2, 3}));
    // Loading from text leaves the position at the end of the data, with no room to spare: three
    // bytes give capacity 3 and position 3.
    EXPECT_EQ(w->GetMaxLength(), 3);
    EXPECT_EQ(w->GetWritePos(), 3);
    EXPECT_TRUE(pWB.LoadFromConfig(config.Child("a"), &w));
    EXPECT_FALSE(w);
    EXPECT_EQ(SavedText([&](ConfigFile& f) { pWB.SaveToConfig(f, "w", &w); }), "w = \"<NULL>\"\n");
}

TEST(PropertyKinds, WriteBufferReadChecksItsHeader) {
    RCOReference<WriteBuffer> v;
    // 8 to 11 bytes are too few for the header.
    for (int n = 8; n <= 11; ++n) {
        ReadBuffer rb = ReaderOf(Bytes(size_t(n), 0));
        EXPECT_FALSE(pWB.Read(rb, v)) << n;
        EXPECT_EQ(rb.GetReadPos(), 0);
    }
    struct Case {
        const char* label;
        Bytes bytes;
        bool ok;
    };
    // The three header fields are big-endian: capacity, length, position. A position may lie past
    // the length as long as it doesn't pass the capacity, so 4 is accepted with capacity 4 and
    // length 1, and 5 is not. A negative capacity means null and succeeds.
    const Case cases[] = {
        {"negative capacity is null", {0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"negative length with a capacity", {0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, false},
        {"position beyond capacity and length", {0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 5, 9}, false},
        {"negative position", {0, 0, 0, 4, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 9}, false},
        {"length beyond the data", {0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 9}, false},
        {"capacity above the limit", {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"position at capacity", {0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 4, 9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ReadBuffer rb = ReaderOf(c.bytes);
        EXPECT_EQ(pWB.Read(rb, v), c.ok);
        if (!c.ok) {
            EXPECT_EQ(rb.GetReadPos(), 0);
        }
    }
    // A stored capacity below the length grows to the length.
    ReadBuffer grow = ReaderOf({0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 4, 5, 6});
    ASSERT_TRUE(pWB.Read(grow, v));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetMaxLength(), 3);
    EXPECT_EQ(v->GetLength(), 3);
    EXPECT_EQ(v->GetWritePos(), 2);
    EXPECT_EQ(BytesOfBuffer(*v), Bytes({4, 5, 6}));
    EXPECT_GT(Qo::Constants::sectionDataLimit, 0);
}

// The text is read by fixed character positions and turned into a time before comparing, so one
// second or a fraction of a second is enough to make it unequal.
TEST(PropertyKinds, DateTimeComparesEngineTimesOfTextInItsPattern) {
    DateTime stored(2014, 3, 7, 9, 5, 2, 0);
    EXPECT_TRUE(pDate.IsEqual(&stored, Qo::PureString("2014.03.07 09:05:02")));
    EXPECT_FALSE(pDate.IsEqual(&stored, Qo::PureString("2014.03.07 09:05:03")));
    // Not in the pattern: unpadded fields shift the positions into non-numbers.
    EXPECT_FALSE(pDate.IsEqual(&stored, Qo::PureString("2014-3-7 9:05:02")));
    EXPECT_FALSE(pDate.IsEqual(&stored, Qo::PureString("")));
    // Milliseconds are not part of the pattern: a stored fraction makes them differ.
    DateTime withMs(2014, 3, 7, 9, 5, 2, 45);
    EXPECT_FALSE(pDate.IsEqual(&withMs, Qo::PureString("2014.03.07 09:05:02")));
    EXPECT_FALSE(pDate.IsBasicProperty());
    EXPECT_TRUE(pDate.IsValid(stored));
}

TEST(PropertyKinds, RowSourceColumnsFeedEveryKind) {
    // One row with four columns; std::nullopt stands for a database null, which is distinct from
    // an empty text.
    RowSource rows({{{"n", std::string("0x21")},
                     {"bad", std::string("z")},
                     {"text", std::string("abc")},
                     {"null", std::nullopt}}});
    unsigned int u = 5;
    EXPECT_TRUE(pU32.LoadFromDataSource(&rows, "n", &u));
    EXPECT_EQ(u, 33u);
    EXPECT_FALSE(pU32.LoadFromDataSource(&rows, "bad", &u));
    // A null column succeeds and overwrites the 33 read before, unlike the word NULL in
    // configuration text, on which the same property fails.
    EXPECT_TRUE(pU32.LoadFromDataSource(&rows, "null", &u));
    EXPECT_EQ(u, 0u); // the property's default
    EXPECT_FALSE(pU32.LoadFromDataSource(nullptr, "n", &u));

    Qo::String s;
    EXPECT_TRUE(pStr.LoadFromDataSource(&rows, "text", &s));
    EXPECT_EQ(Str(s), "abc");

    RCOReference<DataBuffer> d;
    EXPECT_TRUE(pData.LoadFromDataSource(&rows, "text", &d));
    ASSERT_TRUE(d);
    // Column data is taken as raw bytes, where configuration text would be decoded as Base64.
    EXPECT_EQ(BytesOfBuffer(*d), Bytes({'a', 'b', 'c'}));
    EXPECT_TRUE(pData.LoadFromDataSource(&rows, "null", &d));
    EXPECT_FALSE(d);

    RCOReference<WriteBuffer> w;
    EXPECT_TRUE(pWB.LoadFromDataSource(&rows, "text", &w));
    ASSERT_TRUE(w);
    EXPECT_EQ(BytesOfBuffer(*w), Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(w->GetWritePos(), 3);
}
