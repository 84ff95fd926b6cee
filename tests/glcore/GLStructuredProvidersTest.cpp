/*
 * Checks the providers that turn structured property values (arrays, maps, score entries,
 * matrices, queued calls, event entries and storage groups) into text and saved bytes and back.
 * The fixture's helpers carry a value through a provider's Parse, ToString, SaveValue and
 * LoadValue, with hex strings standing for the saved bytes. Object references and storage groups
 * are resolved through the fixture's engine, so objects must be added to it before a text or
 * record names them. Providers keep an error flag between calls, which is why tests clear it
 * before a parse whose result they check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"

using namespace gltest;

namespace {

// An engine whose host keeps a permanent storage, as the table host does.
class StorageEngine : public GLEngine {
public:
    StorageEngine() : GLEngine(100, 0, 0) {}
    PermanentStorage* GetPermanentStorage() override { return &storage; }
    PermanentStorage storage;
};

// Stand-in object provider for the callers and events of queued calls and dot-matrix events.
class StandInObjectPVP : public GLPropertyValueProvider<FixtureScalars*> {
public:
    StandInObjectPVP() : GLPropertyValueProvider<FixtureScalars*>(nullptr, nullptr) {}
    using GLPropertyValueProvider<FixtureScalars*>::SaveValue;
    using GLPropertyValueProvider<FixtureScalars*>::LoadValue;
    using GLPropertyValueProvider<FixtureScalars*>::Compare;
    GLStr GetDefinition(int) override { return GLStr::Ref("ObjectSelector(FixtureScalars,True)"); }
    GLStr GetSignature() override { return GLStr::Ref("FixtureScalars"); }
    // Reads the id without a null check, so callers must deal with null first; the entry providers
    // print None or leave that to code above this method.
    GLStr ToStringInternal(GLEngine*, FixtureScalars* const& value) override { return value->id; }
    void SaveValue(DataBufferIOHandler& io, FixtureScalars* const& value, unsigned int) override {
        // Null is saved as index 0xFFFF; an object is saved as its engine index in 16 bits, which
        // ties a record to the order in which objects were added.
        io.se_write<unsigned short>(value ? (unsigned short)value->objectIndex : 0xFFFF);
    }
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, FixtureScalars*& out, unsigned int) override {
        out = static_cast<FixtureScalars*>(engine->GetObject(io.se_read<unsigned short>()));
    }
    // Tells only same from different: two distinct objects give 1 whichever comes first, so this
    // cannot be used for sorting.
    int Compare(FixtureScalars* const& a, FixtureScalars* const& b) override { return a == b ? 0 : 1; }
};

typedef GLArrayPVP<long long, GLInt64PVP> S64ArrayPVP;
// The template takes key and value types, then a provider for each, then the comparison used for
// keys.
typedef GLMapPVP<GLStr, int, GLStringPVP, GLIntPVP, GLDefaultCompare<GLStr>> StrIntMapPVP;
typedef GLFCStackEntryPVPOf<float, GLFloatPVP, FixtureScalars, StandInObjectPVP> FloatCallPVP;
typedef GLDMIEventEntryPVPOf<FixtureScalars, StandInObjectPVP> EventEntryPVP;

// GoogleTest builds a new fixture for each test, so every test has its own engine and its first
// added object is saved with index 0. Static element providers are not renewed this way, and an
// error left in one would reach the next test.
class StructuredProviderTest : public ::testing::Test {
protected:
    // Parse returns an untyped pointer to the value, so it is copied out here with the provider's
    // own ValueType. A null text becomes a PureString without text, which lets tests tell "no
    // text" from "".
    template <class P> typename P::ValueType ParseText(P& provider, const char* text) {
        return *static_cast<const typename P::ValueType*>(
            provider.Parse(&engine, text ? Qo::PureString(text) : Qo::PureString()));
    }
    // Takes the value by copy so that temporaries and nullptr can be passed, although ToString
    // wants an address.
    template <class P> std::string Print(P& provider, typename P::ValueType value) {
        return Text(provider.ToString(&engine, &value));
    }
    // Returns only the bytes up to the handler's position, not the whole zeroed buffer. The 400
    // bytes must cover the largest record saved through here, at present the matrix with 64.
    template <class P> std::string Saved(P& provider, typename P::ValueType value) {
        std::vector<unsigned char> bytes(400, 0);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        provider.SaveValue(io, &value, 38);
        return ToHex(bytes.data(), io.GetPosition());
    }
    // The handler is given exactly the bytes in the hex string, so a short string acts as a cut
    // save. The value starts from the provider's default, and failed, when given, receives the
    // handler's state after the load.
    template <class P>
    typename P::ValueType Loaded(P& provider, const std::string& hex, bool* failed = nullptr) {
        std::vector<unsigned char> bytes = HexBytes(hex);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        typename P::ValueType value = provider.GetDefault();
        provider.LoadValue(&engine, io, &value, 38);
        if (failed)
            *failed = io.HasFailed();
        return value;
    }
    static std::string Text(const GLStr& s) { return std::string(s.GetText(), size_t(s.GetLength())); }

    StorageEngine engine;
};

TEST_F(StructuredProviderTest, ArrayOfS64ParsesPrintsAndSaves) {
    S64ArrayPVP provider;
    EXPECT_EQ(Text(provider.GetDefinition(0)), "s64[]");
    EXPECT_EQ(Text(provider.GetSignature()), "[s64]");
    const Qo::DynamicArray<long long> values = ParseText(provider, "{ 1, 2, 3 }");
    ASSERT_EQ(values.count, 3);
    EXPECT_EQ(Print(provider, values), "{1, 2, 3}");
    // A 16-bit count, 03 00, comes first, then eight little-endian bytes for each element.
    EXPECT_EQ(Saved(provider, values),
              "03 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00");
    const Qo::DynamicArray<long long> empty = ParseText(provider, nullptr);
    // No text at all gives an array without elements, which prints as a pair of braces and saves
    // as a bare zero count.
    EXPECT_EQ(Print(provider, empty), "{}");
    EXPECT_EQ(Saved(provider, empty), "00 00");
    const Qo::DynamicArray<long long> back =
        Loaded(provider, "03 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00");
    EXPECT_EQ(provider.Compare(&back, &values), 0);
}

TEST_F(StructuredProviderTest, ArrayBracesMustStandApartFromElements) {
    S64ArrayPVP provider;
    provider.ClearError();
    // Elements are cut at commas and blanks only, so this text yields "{1" and "2}". Neither is a
    // number, yet both keep their place in the array as the invalid value.
    const Qo::DynamicArray<long long> values = ParseText(provider, "{1, 2}");
    ASSERT_EQ(values.count, 2);
    EXPECT_EQ(values[0], GLConstants::invalidS64);
    EXPECT_EQ(values[1], GLConstants::invalidS64);
    EXPECT_EQ(provider.GetErrorFlag(), 1);
    EXPECT_EQ(Text(provider.GetErrorText()), "Invalid s64 value : {1");
    // The element provider is static and shared by all arrays of this type. Its error has to move
    // to the array provider and be cleared, or the next array would report it again.
    EXPECT_EQ(S64ArrayPVP::m_ElementProvider.GetErrorFlag(), 0);
    provider.ClearError();
    GLFloatArrayPVP floats;
    const Qo::DynamicArray<float> f = ParseText(floats, "{ 1.5, -0.25 }");
    ASSERT_EQ(f.count, 2);
    EXPECT_EQ(f[1], -0.25f);
    EXPECT_EQ(Text(floats.GetSignature()), "[float]");
    EXPECT_EQ(Text(GLIntArrayPVP().GetDefinition(0)), "int[]");
}

TEST_F(StructuredProviderTest, ArraysCompareByLengthThenElements) {
    S64ArrayPVP provider;
    const Qo::DynamicArray<long long> a = ParseText(provider, "{ 1, 2 }");
    const Qo::DynamicArray<long long> b = ParseText(provider, "{ 2, 1 }");
    const Qo::DynamicArray<long long> five = ParseText(provider, "{ 1, 2, 3, 4, 5 }");
    EXPECT_EQ(provider.Compare(&a, &b), 1);
    // The result is the second count minus the first: 5 - 2 = 3, and -3 the other way round. With
    // equal counts the first differing element decides, so { 1, 2 } against { 2, 1 } gives 1
    // because the second is greater. This sign is the reverse of strcmp's.
    EXPECT_EQ(provider.Compare(&a, &five), 3);
    EXPECT_EQ(provider.Compare(&five, &a), -3);
    EXPECT_EQ(provider.Compare(&a, &a), 0);
}

TEST_F(StructuredProviderTest, ArrayCountsFromSavesAreChecked) {
    S64ArrayPVP provider;
    // The count is read as a signed 16-bit number, so ff ff is -1 and ff 7f is 32767, which would
    // need 262136 bytes of elements.
    bool failed = false;
    // Negative count: empty, nothing more read.
    EXPECT_EQ(Loaded(provider, "ff ff 01 02", &failed).count, 0);
    EXPECT_FALSE(failed);
    // 32767 elements claimed, four bytes left: refused before reserving.
    EXPECT_EQ(Loaded(provider, "ff 7f 01 02 03 04", &failed).count, 0);
    EXPECT_TRUE(failed);
    // Two claimed, one cut short: the handler shows it.
    EXPECT_EQ(Loaded(provider, "02 00 01 00 00 00 00 00 00 00 02 00", &failed).count, 2);
    // The array still reports two elements although the second had only two of its eight bytes, so
    // the count alone does not tell a whole load from a cut one.
    EXPECT_TRUE(failed);
}

TEST_F(StructuredProviderTest, MapOfStringsToIntsParsesSavesAndComparesKeysOnly) {
    StrIntMapPVP provider;
    EXPECT_EQ(Text(provider.GetDefinition(0)), "Map<GLStr,int>");
    EXPECT_EQ(Text(provider.GetSignature()), "GLStr->int");
    GLMap<GLStr, int> map = ParseText(provider, "{ a:1, b:2, junk }");
    // An entry without a colon is dropped, which leaves two entries out of three.
    ASSERT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map[map.Find(GLStr::Ref("a"))].value, 1);
    EXPECT_EQ(map[map.Find(GLStr::Ref("b"))].value, 2);
    EXPECT_EQ(Print(provider, map), "{\"a\":1, \"b\":2}");
    GLMap<GLStr, int> changed = map;
    // Only a value changes here, and Compare still reports the maps as equal, so it cannot be used
    // to detect changed values.
    changed[0].value = 99;
    EXPECT_EQ(provider.Compare(&map, &changed), 0);
    const std::string saved = Saved(provider, map);
    // After the count 02 00 each entry has its key as a length byte and chars (01 61 is "a"), then
    // the int in four little-endian bytes.
    EXPECT_EQ(saved, "02 00 01 61 01 00 00 00 01 62 02 00 00 00");
    GLMap<GLStr, int> back = Loaded(provider, saved);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back[back.Find(GLStr::Ref("b"))].value, 2);
    GLMap<GLStr, int> other = ParseText(provider, "{ a:1, c:2 }");
    EXPECT_LT(provider.Compare(&map, &other), 0);
    const GLMap<GLStr, int> none;
    // With different counts the result is the second minus the first, as for arrays: 0 - 2 = -2.
    EXPECT_EQ(provider.Compare(&map, &none), -2);
}

TEST_F(StructuredProviderTest, ScoreboardEntryRoundTripsItsText) {
    GLSEPVP provider;
    const ScoreboardEntry entry{1500, 2.5f};
    EXPECT_EQ(Print(provider, entry), "{1500:2.500}");
    provider.ClearError();
    const ScoreboardEntry back = ParseText(provider, "{1500:2.500}");
    EXPECT_EQ(back.score, 1500);
    EXPECT_EQ(back.value, 2.5f);
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    // The score takes eight bytes (1500 is 0x05dc) and the time four: 2.5f has the bits
    // 0x40200000, stored as 00 00 20 40.
    EXPECT_EQ(Saved(provider, entry), "dc 05 00 00 00 00 00 00 00 00 20 40");
    // A text is taken whole or not at all. "{1:y}" has a good score, but the result must still be
    // zero in both fields.
    for (const char* bad : {"1500:2.5", "{1500}", "{x:1.0}", "{1:y}", static_cast<const char*>(nullptr)}) {
        provider.ClearError();
        const ScoreboardEntry parsed = ParseText(provider, bad);
        EXPECT_EQ(parsed.score, 0) << (bad ? bad : "None");
        EXPECT_EQ(parsed.value, 0.0f);
        EXPECT_EQ(provider.GetErrorFlag(), 1);
    }
    provider.ClearError();
    bool failed = false;
    // Ten bytes hold the full score of 5 but only half of the float, so the score is kept, the
    // time stays zero and the handler reports the failure.
    const ScoreboardEntry shortEntry = Loaded(provider, "05 00 00 00 00 00 00 00 00 00", &failed);
    EXPECT_EQ(shortEntry.score, 5);
    EXPECT_EQ(shortEntry.value, 0.0f);
    EXPECT_TRUE(failed);
    // The smaller score comes first and gives 1, the same direction as the array compare.
    EXPECT_EQ(provider.Compare(ScoreboardEntry{1, 0.0f}, ScoreboardEntry{2, 0.0f}), 1);
}

// The score log's list reads the text it prints (braces inside braces), the same entries as
// its binary form carries; a text of any other shape fails whole.
TEST_F(StructuredProviderTest, TheScoreListReadsTheTextItPrints) {
    GLScoreListPVP provider;
    Qo::DynamicArray<ScoreboardEntry> list;
    list.add(ScoreboardEntry{1500, 12.25f});
    list.add(ScoreboardEntry{250, 20.0f});
    const std::string printed = Print(provider, list);
    EXPECT_EQ(printed, "{{1500:12.250}, {250:20.000}}");
    // The second text has blanks around the entries and writes 20 without decimals; both spellings
    // must give the same list.
    for (const char* text : {printed.c_str(), " { {1500:12.250} ,{250:20}} "}) {
        provider.ClearError();
        const Qo::DynamicArray<ScoreboardEntry> back = ParseText(provider, text);
        EXPECT_EQ(provider.GetErrorFlag(), 0) << text;
        // Saved bytes are compared because the entry provider's Compare looks at the score only
        // and would miss a wrong time.
        EXPECT_EQ(Saved(provider, back), Saved(provider, list)) << text;
    }
    provider.ClearError();
    // "{}" is a valid empty list, whereas "" in the loop below is an error, although both give no
    // entries. Only the error flag separates them.
    EXPECT_EQ(ParseText(provider, "{}").count, 0);
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    // These cover a missing outer brace, a flat entry without the list's braces, a comma with
    // nothing after it, a missing comma, a score that is no number, braces nested too deep, empty
    // entries and an empty text. In none of them may the good entries before the fault survive.
    for (const char* bad : {"{{1500:12.250}", "{1500:12.250}", "{{1500:12.250},}", "{{1500:12.250} {1:1.0}}",
                            "{{x:1.0}}", "{{1:{2}:3}}", "{,}", ""}) {
        provider.ClearError();
        EXPECT_EQ(ParseText(provider, bad).count, 0) << bad;
        EXPECT_EQ(provider.GetErrorFlag(), 1) << bad;
    }
}

TEST_F(StructuredProviderTest, ScoreboardEntryKeepsItsTimeLittleEndianAndComparesAwardsUnsigned) {
    GLSEPVP provider;
    ScoreboardEntry entry{1500, 12.25f};
    EXPECT_EQ(Print(provider, entry), "{1500:12.250}");
    // A swapped handler turns the award around, never the time.
    std::vector<unsigned char> bytes(16, 0);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    io.SetByteOrder(GLConstants::byteOrderReversed);
    provider.SaveValue(io, &entry, 38);
    // The score 0x05dc now ends in 05 dc, its high bytes first. The time 12.25f is 0x41440000 and
    // remains 00 00 44 41, as with the normal order.
    EXPECT_EQ(ToHex(bytes.data(), io.GetPosition()), "00 00 00 00 00 00 05 dc 00 00 44 41");
    DataBufferIOHandler in(bytes.data(), io.GetPosition());
    // A record does not carry its byte order, so the reader has to be set to the same one as the
    // writer.
    in.SetByteOrder(GLConstants::byteOrderReversed);
    ScoreboardEntry back{0, 0.0f};
    provider.LoadValue(&engine, in, &back, 38);
    EXPECT_EQ(back.score, 1500);
    EXPECT_EQ(back.value, 12.25f);
    // A negative award prints unsigned and reads back.
    const ScoreboardEntry negative{-5, 1.0f};
    // -5 printed as an unsigned 64-bit number is 2^64 - 5 = 18446744073709551611.
    EXPECT_EQ(Print(provider, negative), "{18446744073709551611:1.000}");
    provider.ClearError();
    EXPECT_EQ(ParseText(provider, "{18446744073709551611:1.000}").score, -5);
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    // Awards compare as unsigned numbers; the time takes no part.
    EXPECT_EQ(provider.Compare(ScoreboardEntry{5, 1.0f}, negative), 1);
    // Seen as unsigned, -5 is far greater than 5, so it counts as the larger score here.
    EXPECT_EQ(provider.Compare(negative, ScoreboardEntry{5, 1.0f}), -1);
    EXPECT_EQ(provider.Compare(ScoreboardEntry{5, 1.0f}, ScoreboardEntry{5, 9.0f}), 0);
}

TEST_F(StructuredProviderTest, MatrixTextSaveFormAndInvalidValue) {
    GLMatrixPVP provider;
    EXPECT_EQ(Print(provider, Qo::Matrix_float::identity),
              "{{1.000000, 0.000000, 0.000000, 0.000000}, {0.000000, 1.000000, 0.000000, 0.000000}, "
              "{0.000000, 0.000000, 1.000000, 0.000000}, {0.000000, 0.000000, 0.000000, 1.000000}}");
    // The text holds 17 numbers, and the last one must not disturb the 16 that fill the matrix row
    // by row.
    const Qo::Matrix_float parsed = ParseText(
        provider,
        "{ { 1 , 2 , 3 , 4 } , { 5 , 6 , 7 , 8 } , { 9 , 10 , 11 , 12 } , { 13 , 14 , 15 , 16 } , 17 }");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(parsed.m[i], float(i + 1));
    const std::string saved = Saved(provider, parsed);
    // 64 bytes print as two hex digits each with a blank between neighbours: 64 * 3 - 1 = 191
    // chars.
    EXPECT_EQ(saved.size(), size_t(64 * 3 - 1));
    EXPECT_EQ(saved.substr(0, 11), "00 00 80 3f");
    const Qo::Matrix_float back = Loaded(provider, saved);
    EXPECT_EQ(provider.Compare(&back, &parsed), 0);
    const Qo::Matrix_float invalid = ParseText(provider, nullptr);
    unsigned bits;
    // The bits are copied out because a NaN is unequal even to itself, so comparing floats could
    // not confirm the value. Only the first element is NaN; the others are zero.
    std::memcpy(&bits, &invalid.m[0], 4);
    EXPECT_EQ(bits, 0x7FC00000u);
    EXPECT_EQ(invalid.m[5], 0.0f);
    EXPECT_EQ(provider.Compare(&invalid, &invalid), 0);
    Qo::Matrix_float bigger = parsed;
    bigger.m[3] = 100.0f;
    // For matrices a greater first argument gives 1, the reverse of arrays and score entries.
    EXPECT_EQ(provider.Compare(&bigger, &parsed), 1);
    EXPECT_EQ(provider.Compare(&parsed, &bigger), -1);
}

TEST_F(StructuredProviderTest, MatrixTextsOfOtherLengthsAndWordsAreReported) {
    GLMatrixPVP provider;
    // Braces and commas carry no structure: blanks alone give the same matrix.
    const Qo::Matrix_float braced = ParseText(provider, "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}");
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    EXPECT_EQ(provider.Compare(&braced, &Qo::Matrix_float::identity), 0);
    Qo::Matrix_float odd = Qo::Matrix_float::identity;
    odd.m[1] = 0.25f, odd.m[14] = -3.5f;
    // Both changed elements, 0.25 and -3.5, are exact in six decimals, so printing and parsing
    // gives back the same bits. Values with more digits would not have to.
    const Qo::Matrix_float again = ParseText(provider, Print(provider, odd).c_str());
    EXPECT_EQ(provider.Compare(&again, &odd), 0);
    const Qo::Matrix_float blanks = ParseText(provider, "1 0.25 0 0 0 1 0 0 0 0 1 0 0 0 -3.5 1");
    EXPECT_EQ(provider.Compare(&blanks, &odd), 0);
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    // Fewer numbers: the rest from the identity, reported.
    const Qo::Matrix_float few = ParseText(provider, "{2, 3}");
    EXPECT_NE(provider.GetErrorFlag(), 0);
    EXPECT_EQ(few.m[0], 2.0f);
    EXPECT_EQ(few.m[1], 3.0f);
    // Elements 5 and 15 lie on the diagonal, so 1 shows that the gaps were filled from the
    // identity and not with zeros.
    EXPECT_EQ(few.m[5], 1.0f);
    EXPECT_EQ(few.m[15], 1.0f);
    provider.ClearError();
    // More: the first 16 kept, reported.
    const Qo::Matrix_float many = ParseText(provider, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 7 8");
    EXPECT_NE(provider.GetErrorFlag(), 0);
    EXPECT_EQ(provider.Compare(&many, &Qo::Matrix_float::identity), 0);
    provider.ClearError();
    // A word: the invalid value.
    const Qo::Matrix_float word = ParseText(provider, "{1, 0, zero, 0}");
    EXPECT_NE(provider.GetErrorFlag(), 0);
    EXPECT_TRUE(std::isnan(word.m[0]));
    EXPECT_EQ(word.m[1], 0.0f);
    provider.ClearError();
    // NaN pairs compare equal and the walk goes on to the next element.
    Qo::Matrix_float nanA = word, nanB = word;
    nanB.m[2] = 1.0f;
    EXPECT_EQ(provider.Compare(&nanA, &nanA), 0);
    // Element 0 is NaN in both and element 1 is 0 in both, so the walk reaches element 2, where 1
    // against 0 gives 1.
    EXPECT_EQ(provider.Compare(&nanB, &nanA), 1);
    // The save form is the floats' own little-endian bytes whatever the handler's order.
    for (unsigned order : {GLConstants::byteOrderNative, GLConstants::byteOrderReversed}) {
        std::vector<unsigned char> bytes(64, 0);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        io.SetByteOrder(order);
        provider.SaveValue(io, &odd, 38);
        EXPECT_EQ(io.GetPosition(), 64) << order;
        EXPECT_EQ(ToHex(bytes.data(), 4), "00 00 80 3f") << order;
        // 0.25f has the bits 0x3e800000, so its bytes are 00 00 80 3e under both orders.
        EXPECT_EQ(ToHex(bytes.data() + 4, 4), "00 00 80 3e") << order;
        DataBufferIOHandler in(bytes.data(), int(bytes.size()));
        in.SetByteOrder(order);
        Qo::Matrix_float back = provider.GetDefault();
        provider.LoadValue(&engine, in, &back, 38);
        EXPECT_EQ(provider.Compare(&back, &odd), 0) << order;
    }
    // A cut record: what is missing reads as zeros.
    const Qo::Matrix_float cut = Loaded(provider, "00 00 80 3f 00 00 80 3e");
    EXPECT_EQ(cut.m[0], 1.0f);
    EXPECT_EQ(cut.m[1], 0.25f);
    // Zero on the diagonal sets a cut record apart from a short text, which would have left 1 from
    // the identity here.
    EXPECT_EQ(cut.m[5], 0.0f);
    EXPECT_EQ(cut.m[15], 0.0f);
}

TEST_F(StructuredProviderTest, QueuedCallsPrintTheirCallerAndArgumentAndHaveNoText) {
    FloatCallPVP provider;
    FixtureScalars* caller = static_cast<FixtureScalars*>(
        FixtureScalars::Create(&engine, FixtureScalars::GetDescStatic(), 0, GLStr::Ref("caller"), false));
    // The object must be in the engine before the load below, which finds the caller again by its
    // index.
    engine.AddObject(caller, GLStr::Ref("caller"));
    EXPECT_EQ(Print(provider, FCStackEntry<float, FixtureScalars>{nullptr, 1.5f}), "None calls(1.500000)");
    EXPECT_EQ(Print(provider, FCStackEntry<float, FixtureScalars>{caller, 2.0f}), "caller calls(2.000000)");
    const std::string saved = Saved(provider, FCStackEntry<float, FixtureScalars>{caller, 2.0f});
    // The caller's index 00 00 comes first, then 2.0f (0x40000000) as four little-endian bytes.
    // The argument follows the two-byte index without padding.
    EXPECT_EQ(saved, "00 00 00 00 00 40");
    const FCStackEntry<float, FixtureScalars> back = Loaded(provider, saved);
    EXPECT_EQ(back.caller, caller);
    EXPECT_EQ(back.value, 2.0f);
    provider.ClearError();
    // The text has the printed form and names an existing object, yet it is refused: queued calls
    // survive only through their binary form.
    const FCStackEntry<float, FixtureScalars> parsed = ParseText(provider, "caller calls(1)");
    EXPECT_EQ(parsed.caller, nullptr);
    EXPECT_EQ(provider.GetErrorFlag(), 1);
    const FCStackEntry<float, FixtureScalars> a{caller, 1.0f}, b{caller, 7.0f}, none{nullptr, 1.0f};
    // Only the callers are compared; the arguments 1 and 7 make no difference.
    EXPECT_EQ(provider.Compare(&a, &b), 0);
    EXPECT_NE(provider.Compare(&a, &none), 0);
    EXPECT_EQ(Text(provider.GetSignature()), "FCStackEntry");
}

TEST_F(StructuredProviderTest, DotMatrixEventEntries) {
    EventEntryPVP provider;
    FixtureScalars* event = static_cast<FixtureScalars*>(
        FixtureScalars::Create(&engine, FixtureScalars::GetDescStatic(), 0, GLStr::Ref("ev"), false));
    engine.AddObject(event, GLStr::Ref("ev"));
    DMIEventEntryOf<FixtureScalars> entry{event, GLUcs2()};
    entry.data.Set("hi");
    EXPECT_EQ(Print(provider, entry), "{ev,hi}");
    EXPECT_EQ(Print(provider, DMIEventEntryOf<FixtureScalars>{nullptr, GLUcs2()}), "{None,}");
    const std::string saved = Saved(provider, entry);
    // The event's index 00 00 is followed by the text's length 02 and one byte for each ASCII
    // char, although the text is held in 16-bit units.
    EXPECT_EQ(saved, "00 00 02 68 69");
    const DMIEventEntryOf<FixtureScalars> back = Loaded(provider, saved);
    EXPECT_EQ(back.event, event);
    EXPECT_EQ(back.data.GetLength(), 2);
    const DMIEventEntryOf<FixtureScalars> parsed = ParseText(provider, "{ev,hi}");
    // As with queued calls, the printed form does not read back, and the result has no event.
    EXPECT_EQ(parsed.event, nullptr);
    EXPECT_EQ(provider.Compare(&entry, &back), 0);
}

TEST_F(StructuredProviderTest, StorageGroupsParsePrintSaveAndLoadThroughTheEnginesStorage) {
    GLPermanentStorageGroupPVP provider;
    PermanentStorageGroup* group = ParseText(provider, "[settings]{ 1, abc }");
    // The parsed pointer is the storage's own group, looked up by the name in brackets, so the
    // engine owns it and the caller must not delete it.
    ASSERT_EQ(group, engine.storage.GetSettings("settings"));
    ASSERT_EQ(group->values.count, 2);
    EXPECT_EQ(Print(provider, group), "[settings]{1, abc}");
    EXPECT_EQ(Print(provider, nullptr), "None");

    EXPECT_EQ(Saved(provider, nullptr), "00");
    // LoadValue is called directly because Loaded starts from the provider's default and could not
    // show that the old pointer is kept. A single 00 byte is what a null group saves, and it
    // leaves the target untouched.
    PermanentStorageGroup* kept = group;
    std::vector<unsigned char> zero = {0};
    DataBufferIOHandler io(zero.data(), 1);
    provider.LoadValue(&engine, io, &kept, 38);
    EXPECT_EQ(kept, group);
    EXPECT_EQ(io.GetPosition(), 1u);

    group->values.removeAll();
    // The list was just emptied, so it must be grown before element 0 can be written.
    group->Grow(1);
    group->values[0] = BookingValue(7LL);
    const std::string saved = Saved(provider, group);
    // The name comes first as length 08 and the chars of "settings"; the record ends with the
    // integer 7 in eight little-endian bytes.
    EXPECT_EQ(saved, "08 73 65 74 74 69 6e 67 73 00 07 00 00 00 00 00 00 00");
    // The live group is set to 0 after saving, so a 7 found later can only come from the record.
    // Loading writes into the existing group of that name and returns the same pointer.
    group->values[0] = BookingValue(0LL);
    PermanentStorageGroup* loaded = nullptr;
    loaded = Loaded(provider, saved);
    EXPECT_EQ(loaded, group);
    EXPECT_EQ(group->values[0].integer, 7);

    // Without a storage the group cannot be placed.
    GLEngine bare(10, 0, 0);
    provider.ClearError();
    EXPECT_EQ(*static_cast<PermanentStorageGroup* const*>(provider.Parse(&bare, Qo::PureString("[x]{}"))),
              nullptr);
    EXPECT_EQ(provider.GetErrorFlag(), 1);
    provider.ClearError();
    EXPECT_EQ(provider.Compare(&group, &group), 0);
    PermanentStorageGroup* null = nullptr;
    // Null counts as smaller than a group, and a smaller first argument gives 1, in line with
    // arrays.
    EXPECT_EQ(provider.Compare(&null, &group), 1);
    EXPECT_EQ(provider.Compare(&group, &null), -1);
}

TEST_F(StructuredProviderTest, ArraysAndMapsOfObjectReferences) {
    GLTarget* a = FixtureScalars::Create(&engine, FixtureScalars::GetDescStatic(), 0, GLStr::Ref("a"), false);
    GLTarget* b = FixtureScalars::Create(&engine, FixtureScalars::GetDescStatic(), 0, GLStr::Ref("b"), false);
    // The order of these two calls fixes the saved indices: a becomes 0 and b becomes 1.
    engine.AddObject(a, GLStr::Ref("a"));
    engine.AddObject(b, GLStr::Ref("b"));

    GLArrayPVP<GLTarget*, GLObjectPVPGLTarget> targets;
    EXPECT_EQ(Text(targets.GetDefinition(0)), "GLTarget[]");
    EXPECT_EQ(Text(targets.GetSignature()), "[GLTarget]");
    // Names are resolved through the engine, and None stands for a null pointer that still takes
    // its place in the array.
    const Qo::DynamicArray<GLTarget*> list = ParseText(targets, "{ b, None, a }");
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(Print(targets, list), "{b, None, a}");
    const std::string saved = Saved(targets, list);
    // The count 03 00 is followed by one 16-bit index for each element: 01 00 for b, ff ff for
    // None and 00 00 for a.
    EXPECT_EQ(saved, "03 00 01 00 ff ff 00 00");
    const Qo::DynamicArray<GLTarget*> back = Loaded(targets, saved);
    EXPECT_EQ(targets.Compare(&back, &list), 0);

    typedef GLMapPVP<GLTarget*, bool, GLObjectPVPGLTarget, GLBoolPVP> TargetFlags;
    TargetFlags flags;
    EXPECT_EQ(Text(flags.GetDefinition(0)), "Map<GLTarget,bool>");
    EXPECT_EQ(Text(flags.GetSignature()), "GLTarget->bool");
    const GLMap<GLTarget*, bool> map = ParseText(flags, "{ a:True, b:False }");
    ASSERT_EQ(map.GetCount(), 2);
    EXPECT_EQ(Print(flags, map), "{a:True, b:False}");
    const GLMap<GLTarget*, bool> loaded = Loaded(flags, Saved(flags, map));
    ASSERT_EQ(loaded.GetCount(), 2);
    // Entries keep the order of the text through saving and loading, so they can be checked by
    // position.
    EXPECT_EQ(loaded[0].key, a);
    EXPECT_TRUE(loaded[0].value);
    EXPECT_EQ(loaded[1].key, b);

    GLArrayPVP<ScoreboardEntry, GLSEPVP> entries;
    EXPECT_EQ(Text(entries.GetDefinition(0)), "{int,float}[]");
    EXPECT_EQ(Text(entries.GetSignature()), "[{int,float}]");
    GLArrayPVP<BookingValue, GLBookingValuePVP> bookings;
    EXPECT_EQ(Text(bookings.GetDefinition(0)), "BookingValue[]");
    const Qo::DynamicArray<BookingValue> values = ParseText(bookings, "{ 1, x }");
    EXPECT_EQ(Print(bookings, values), "{1, x}");
    EXPECT_EQ(Saved(bookings, values), "02 00 02 01 31 00 02 01 78 00");
    // Elements parse as texts; a brace written against an element stays part of it.
    const Qo::DynamicArray<BookingValue> spaced = ParseText(bookings, "{ 5, 7 }");
    ASSERT_EQ(spaced.count, 2);
    // Even a plain 5 is kept as text, so a parsed booking value differs in type from one built
    // from an integer, although both print alike.
    EXPECT_EQ(spaced[0].type, BookingValue::Type_Str);
    EXPECT_EQ(Print(bookings, spaced), "{5, 7}");
    const Qo::DynamicArray<BookingValue> tight = ParseText(bookings, "{5, 7}");
    // The pieces are "{5" and "7}", which are acceptable as texts. Printing then adds the list's
    // own braces around them, so a tight text gains a pair of braces with each pass.
    EXPECT_EQ(Print(bookings, tight), "{{5, 7}}");
    Qo::DynamicArray<BookingValue> ints;
    ints.add(BookingValue(5LL));
    ints.add(BookingValue(7LL));
    EXPECT_EQ(Print(bookings, ints), "{5, 7}");
    Qo::DynamicArray<BookingValue> three = ints;
    three.add(BookingValue(1LL));
    // The lists agree in their first two elements, and the counts decide: 3 - 2 = 1.
    EXPECT_EQ(bookings.Compare(ints, three), 1);
    EXPECT_EQ(bookings.Compare(three, ints), -1);
    bool failed = false;
    // fe ff is -2, and a negative count gives an empty array here too, as with the s64 array.
    EXPECT_EQ(Loaded(bookings, "fe ff", &failed).count, 0);
}

} // namespace
