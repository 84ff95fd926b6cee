/*
 * Tests the providers that convert single property values between memory and their outside forms:
 * text through Parse and ToString, the save form through SaveValue and LoadValue, and the binary
 * form read through GLStreamReader. The fixture owns the engine that the calls receive, and its
 * helpers wrap the untyped provider interface so that a test can state a value and the expected
 * text or hex bytes. Each type has a reserved invalid value that stands for None, and many cases
 * probe its edges. The last tests cover Compare and the stream reader itself on truncated input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"

using namespace gltest;

namespace {

// Google Test builds a new fixture for each test, so each one has its own engine. Parsed GLStr
// values can refer to text in that engine's blocks and must not outlive it.
class ScalarProviderTest : public ::testing::Test {
protected:
    ScalarProviderTest() : engine(100, 0, 0) {}

    // Parse returns an untyped pointer; the cast is valid only for the provider's own ValueType.
    // The value is copied out at once, so the test does not hold on to the pointer.
    template <class P> typename P::ValueType ParseText(P& provider, const char* text) {
        return *static_cast<const typename P::ValueType*>(provider.Parse(&engine, Qo::PureString(text)));
    }
    // The value is taken by copy to give the untyped interface an address it can use, even for
    // literals and temporaries.
    template <class P> std::string Print(P& provider, typename P::ValueType value) {
        return gltest::Text(provider.ToString(&engine, &value));
    }
    // The bytes SaveValue writes into an area of n bytes.
    template <class P>
    std::string Saved(P& provider, typename P::ValueType value, int n = 300,
                      unsigned byteOrder = GLConstants::byteOrderNative) {
        // The default of 300 leaves room for the longest text form, one length byte plus 255
        // bytes. A small n exercises the case where the value does not fit.
        std::vector<unsigned char> bytes(size_t(n), 0);
        DataBufferIOHandler io(bytes.data(), n);
        // Has to be set before SaveValue, since it decides how the bytes are laid out as they are
        // written.
        io.SetByteOrder(byteOrder);
        provider.SaveValue(io, &value, 0);
        // Only bytes up to the handler's position are shown, so a write that was refused appears
        // as an empty string and not as zeros.
        return ToHex(bytes.data(), io.GetPosition());
    }

    GLEngine engine;
};

// Builds text from raw 16-bit units without any UTF-8 decoding, which lets tests use units such as
// 0xFFFF directly.
GLUcs2 Units(std::initializer_list<unsigned short> units) {
    GLUcs2 text;
    const std::vector<unsigned short> v(units);
    text.Set(v.data(), unsigned(v.size()));
    return text;
}

// Copies the bits, because reading an unsigned through a float pointer would break the aliasing
// rules. It reaches exact neighbours of a limit that a decimal literal would express poorly.
float FromBits(unsigned bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

// ---- identities --------------------------------------------------------------------------

TEST(ScalarProviderIdentityTest, DefinitionsSignaturesDefaultsAndInvalidValues) {
    GLVoidPVP v;
    GLBoolPVP b;
    GLIntPVP i;
    GLInt64PVP l;
    GLFloatPVP f;
    GLUcs2PVP u;
    GLStringPVP s;
    struct Case {
        GLPropertyValueProviderBase* provider;
        const char* definition;
        const char* signature;
    };
    // The definition alone does not identify a provider: int and s64 share "int", and both text
    // types share "str". The signature tells them apart.
    for (const Case& c : {Case{&v, "None", "void"}, Case{&b, "BoolProvider()", "bool"},
                          Case{&i, "int", "int"}, Case{&l, "int", "s64"}, Case{&f, "float", "float"},
                          Case{&u, "str", "GLUcs2"}, Case{&s, "str", "GLStr"}}) {
        EXPECT_EQ(gltest::Text(c.provider->GetDefinition(0)), c.definition);
        EXPECT_EQ(gltest::Text(c.provider->GetSignature()), c.signature);
        EXPECT_EQ(gltest::Text(c.provider->GetAdditionalDependency()), "");
        EXPECT_FALSE(c.provider->IsObject());
        EXPECT_EQ(c.provider->GetErrorFlag(), 0);
    }
    // These values are reserved: the same numbers are printed as None and returned for text that
    // cannot be parsed, so they cannot be told apart from a missing value.
    EXPECT_EQ(i.GetInvalid(), std::numeric_limits<int>::min());
    EXPECT_EQ(l.GetInvalid(), std::numeric_limits<long long>::min());
    EXPECT_EQ(f.GetInvalid(), -std::numeric_limits<float>::max());
    EXPECT_EQ(i.GetDefault(), 0);
    EXPECT_EQ(f.GetDefault(), 0.0f);
    // An empty GLStr default equals the invalid value.
    EXPECT_EQ(s.Compare(s.GetDefaultValue(), s.GetInvalidValue()), 0);
    // Passes no engine, so printing the empty default has to work without one.
    EXPECT_EQ(gltest::Text(s.ToString(nullptr, const_cast<void*>(s.GetDefaultValue()))), "None");
}

// The selectors name an editor choice in their definition, yet the sample selector still has the
// plain GLStr signature, so its value type is not visible from the definition alone.
TEST(ScalarProviderIdentityTest, SelectorProvidersDifferOnlyInDefinitionAndDependency) {
    GLClipSelectorPVPAnimation clip;
    GLGeometryPVPTable table;
    GLSamplePVP sample;
    EXPECT_EQ(gltest::Text(clip.GetDefinition(0)), "ClipSelector(\"Animation\")");
    EXPECT_EQ(gltest::Text(clip.GetAdditionalDependency()), "Animation");
    EXPECT_EQ(gltest::Text(table.GetDefinition(0)), "GeometrySelector(\"table.qom\")");
    EXPECT_EQ(gltest::Text(sample.GetDefinition(0)), "SoundSampleSelector()");
    EXPECT_EQ(gltest::Text(sample.GetSignature()), "GLStr");
}

// ---- texts -------------------------------------------------------------------------------

TEST_F(ScalarProviderTest, BoolTextIsAPrefixOfTrueOrExactlyOne) {
    // Case is ignored and the text must be no longer than the word: "TR" matches the start of
    // "true", "trueX" runs past it and "rue" does not start at its beginning. The empty text
    // counts as a prefix too and therefore gives true.
    GLBoolPVP provider;
    struct Case {
        const char* text;
        bool value;
    };
    for (const Case& c : {Case{"t", true}, Case{"TR", true}, Case{"tRuE", true}, Case{"True", true},
                          Case{"1", true}, Case{"", true}, Case{"trueX", false}, Case{"yes", false},
                          Case{"0", false}, Case{"false", false}, Case{"11", false}, Case{"rue", false}}) {
        EXPECT_EQ(ParseText(provider, c.text), c.value) << '"' << c.text << '"';
    }
    // A string without text is not the same as an empty one: this gives false, while "" above
    // gives true.
    EXPECT_FALSE(*static_cast<const bool*>(provider.Parse(&engine, Qo::PureString()))); // bare None
    EXPECT_EQ(Print(provider, true), "True");
    EXPECT_EQ(Print(provider, false), "False");
}

TEST_F(ScalarProviderTest, IntTextIsAWholeLiteralInAnyBase) {
    // The base follows the prefix, as in C literals: 0x10 is 16 and 010 is octal 8. Too large
    // numbers wrap to their low 32 bits without an error: 4294967297 is 2^32 + 1 and gives 1, and
    // 2147483648 lands on the minimum, which is also the invalid value, with the error flag still
    // 0.
    GLIntPVP provider;
    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c : {Case{"0x10", 16}, Case{"0X1f", 31}, Case{"010", 8}, Case{"-5", -5}, Case{"+7", 7},
                          Case{"  42", 42}, Case{"0", 0}, Case{"-0x10", -16}, Case{"2147483647", 2147483647},
                          Case{"2147483648", std::numeric_limits<int>::min()}, Case{"4294967297", 1},
                          Case{"99999999999999999999999", int(0xF67FFFFFu)}}) {
        EXPECT_EQ(ParseText(provider, c.text), c.value) << c.text;
        EXPECT_EQ(provider.GetErrorFlag(), 0) << c.text;
    }
    EXPECT_EQ(*static_cast<const int*>(provider.Parse(&engine, Qo::PureString())),
              std::numeric_limits<int>::min());
    // The minimum is the only one of these that reads as None; its neighbour -2147483647 is still
    // an ordinary number.
    EXPECT_EQ(Print(provider, std::numeric_limits<int>::min()), "None");
    EXPECT_EQ(Print(provider, -2147483647), "-2147483647");
    EXPECT_EQ(Print(provider, 120), "120");
}

TEST_F(ScalarProviderTest, MalformedNumbersGiveTheInvalidValueAndAnError) {
    GLIntPVP ints;
    GLInt64PVP longs;
    GLFloatPVP floats;
    // The whole text has to be used up. "08" fails because 8 is no octal digit, "0x" has no digits
    // at all, and "1 " fails on the trailing space although leading spaces are accepted.
    for (const char* text : {"", "12a", "0x", "08", "1 ", "--1", " ", "0x1g"}) {
        // Cleared before each text, so a flag of 1 can only come from the text being tested.
        ints.ClearError();
        EXPECT_EQ(ParseText(ints, text), ints.GetInvalid()) << '"' << text << '"';
        EXPECT_EQ(ints.GetErrorFlag(), 1) << text;
        EXPECT_EQ(gltest::Text(ints.GetErrorText()), std::string("Invalid int value : ") + text);
        longs.ClearError();
        EXPECT_EQ(ParseText(longs, text), longs.GetInvalid()) << text;
        EXPECT_EQ(longs.GetErrorFlag(), 1) << text;
    }
    for (const char* text : {"", "1.5x", "abc", "1e", "0.5 "}) {
        floats.ClearError();
        EXPECT_EQ(ParseText(floats, text), floats.GetInvalid()) << '"' << text << '"';
        EXPECT_EQ(floats.GetErrorFlag(), 1) << text;
    }
    // Still holds the message of the last text in the loop, including its trailing space;
    // reordering that list changes the expected string.
    EXPECT_EQ(gltest::Text(floats.GetErrorText()), "Invalid float value : 0.5 ");
}

TEST_F(ScalarProviderTest, Int64TextsAndTheNoneOfItsMinimum) {
    GLInt64PVP provider;
    // The minimum is taken by None, so the lowest value that prints as a number is one above it.
    EXPECT_EQ(Print(provider, std::numeric_limits<long long>::min()), "None");
    EXPECT_EQ(Print(provider, -9223372036854775807LL), "-9223372036854775807");
    EXPECT_EQ(Print(provider, 9223372036854775807LL), "9223372036854775807");
    EXPECT_EQ(ParseText(provider, "-9223372036854775807"), -9223372036854775807LL);
    EXPECT_EQ(ParseText(provider, "0x7fffffffffffffff"), 9223372036854775807LL);
    EXPECT_EQ(ParseText(provider, "18446744073709551617"), 1); // low 64 bits
    EXPECT_EQ(ParseText(provider, "010"), 8);
}

TEST_F(ScalarProviderTest, FloatTextsFixedWithSixDigitsAndNoneBelowTheThreshold) {
    GLFloatPVP provider;
    struct Case {
        float value;
        const char* text;
    };
    // None covers a range and not just the exact invalid value: -3.0e38 already prints as None.
    // 0xFEFFFFFF is the float next above -2^127 and still prints in full, so the cut-off lies
    // between those two. With six fixed digits, 1.0e-7 prints as zero and is lost when the text is
    // parsed back.
    for (const Case& c :
         {Case{-3.0e38f, "None"}, Case{-std::numeric_limits<float>::max(), "None"},
          Case{-std::numeric_limits<float>::infinity(), "None"},
          Case{FromBits(0xFEFFFFFFu), "-170141173319264429905852091742258462720.000000"},
          Case{-1.0e38f, "-99999996802856924650656260769173209088.000000"}, Case{0.5f, "0.500000"},
          Case{-12.0f, "-12.000000"}, Case{0.0f, "0.000000"}, Case{1.0e-7f, "0.000000"}}) {
        EXPECT_EQ(Print(provider, c.value), c.text);
    }
    struct ParseCase {
        const char* text;
        float value;
    };
    // Hexadecimal floats are accepted as well: 0x1p-1 is 1 times 2 to the power of -1, so 0.5.
    for (const ParseCase& c :
         {ParseCase{"0.5", 0.5f}, ParseCase{" -2.5e2", -250.0f}, ParseCase{"1E3", 1000.0f},
          ParseCase{"0x1p-1", 0.5f}, ParseCase{".25", 0.25f}, ParseCase{"+3", 3.0f}}) {
        EXPECT_EQ(ParseText(provider, c.text), c.value) << c.text;
    }
    // Infinities and NaN parse without an error in any of these spellings, although negative
    // infinity prints as None and so does not survive a round trip.
    EXPECT_EQ(ParseText(provider, "inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseText(provider, "-Infinity"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ParseText(provider, "NaN")));
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    EXPECT_EQ(*static_cast<const float*>(provider.Parse(&engine, Qo::PureString())), provider.GetInvalid());
}

// Quotes are put around the text but inner quotes are not escaped, so a"b prints with three quote
// characters. A reader therefore has to strip the outer pair and cannot search for the next quote.
TEST_F(ScalarProviderTest, TextsPrintQuotedUnescapedAndEmptyAsNone) {
    GLStringPVP strings;
    GLUcs2PVP units;
    EXPECT_EQ(Print(strings, GLStr()), "None");
    EXPECT_EQ(Print(strings, GLStr::Ref("")), "None");
    EXPECT_EQ(Print(strings, GLStr::Ref("a\"b")), "\"a\"b\"");
    EXPECT_EQ(Print(units, GLUcs2()), "None");
    EXPECT_EQ(Print(units, Units({'a', '"', 0xE9})), "\"a\"\xC3\xA9\"");
}

TEST_F(ScalarProviderTest, PrintedTextsParseBackAfterTheQuotes) {
    GLUcs2PVP units;
    // UTF-8 is decoded; ASCII maps one to one.
    const GLUcs2 parsed = ParseText(units, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Utf8(parsed), "\xC3\xA9t\xC3\xA9");
    ASSERT_EQ(parsed.GetLength(), 3);
    EXPECT_EQ(parsed.GetText()[0], 0xE9);
    const std::string printed = Print(units, parsed);
    // Parse expects the bare contents, so the first and last byte are cut off. The printed text
    // has 7 bytes, two quotes around 5 bytes of UTF-8, and those 5 bytes decode to 3 units.
    EXPECT_EQ(ParseText(units, printed.substr(1, printed.size() - 2).c_str()).GetLength(), 3);
    EXPECT_TRUE(ParseText(units, "").IsEmpty());

    GLStringPVP strings;
    const GLStr text = ParseText(strings, "abc");
    EXPECT_EQ(gltest::Text(text), "abc");
    EXPECT_EQ(text.GetMode(), GLStr::Mode_Reference); // in the engine's blocks
    EXPECT_TRUE(ParseText(strings, nullptr).IsEmpty());
}

TEST_F(ScalarProviderTest, ValueTextsStopAtTheBound) {
    GLStringPVP provider;
    const std::string longText(5000, 'x');
    const std::string printed = Print(provider, GLStr::Ref(longText.c_str()));
    // The bound includes both quotes, so the contents are cut to maxValueText - 2 characters and
    // the closing quote is kept.
    EXPECT_EQ(printed.size(), size_t(GLConstants::maxValueText));
    EXPECT_EQ(printed.front(), '"');
    EXPECT_EQ(printed.back(), '"');
}

TEST_F(ScalarProviderTest, UnicodeDefaultsDecodeUtf8) {
    GLUcs2PVP provider("\xC3\xA9!");
    ASSERT_EQ(provider.GetDefault().GetLength(), 2);
    EXPECT_EQ(provider.GetDefault().GetText()[0], 0xE9);
    // The cast picks the overload for char text; a bare nullptr would not say which one is meant.
    // A null default becomes the empty text.
    provider.SetDefaultValue(static_cast<const char*>(nullptr));
    EXPECT_TRUE(provider.GetDefault().IsEmpty());
    // The Units temporary is gone after this statement, so the check below holds only if the
    // provider keeps its own copy of the units.
    provider.SetDefaultValue(Qo::PureUcs2(Units({0x263A}).GetText(), 1));
    EXPECT_EQ(provider.GetDefault().GetText()[0], 0x263A);

    GLStringPVP strings("const");
    EXPECT_EQ(gltest::Text(strings.GetDefault()), "const");
}

TEST_F(ScalarProviderTest, VoidPrintsNoneAndComparesEqual) {
    GLVoidPVP provider;
    EXPECT_EQ(Print(provider, GLVoid()), "None");
    // A void value adds no bytes to a saved area, so it leaves the position of whatever follows
    // unchanged.
    EXPECT_EQ(Saved(provider, GLVoid()), "");
    GLVoid a, b;
    EXPECT_EQ(provider.Compare(&a, &b), 0);
}

// ---- save forms --------------------------------------------------------------------------

TEST_F(ScalarProviderTest, SaveFormsOfTheNumbers) {
    GLBoolPVP bools;
    GLIntPVP ints;
    GLInt64PVP longs;
    GLFloatPVP floats;
    EXPECT_EQ(Saved(bools, true), "01");
    EXPECT_EQ(Saved(bools, false), "00");
    // With no room the write is dropped and the position stays at 0.
    EXPECT_EQ(Saved(bools, true, 0), "");
    // The native order shown is little-endian, with the low byte first; reversed puts the 05 last.
    // The s64 form follows the same rule across eight bytes.
    EXPECT_EQ(Saved(ints, 5), "05 00 00 00");
    EXPECT_EQ(Saved(ints, 5, 300, GLConstants::byteOrderReversed), "00 00 00 05");
    EXPECT_EQ(Saved(longs, -2), "fe ff ff ff ff ff ff ff");
    EXPECT_EQ(Saved(longs, 1, 300, GLConstants::byteOrderReversed), "00 00 00 00 00 00 00 01");
    EXPECT_EQ(Saved(floats, 0.5f), "00 00 00 3f");
    // Floats are never swapped.
    EXPECT_EQ(Saved(floats, 0.5f, 300, GLConstants::byteOrderReversed), "00 00 00 3f");
}

// A float is written whole or not at all: with three bytes of room the buffer and the position
// stay untouched. Loading from three bytes overwrites the old 1.0 with 0 instead of leaving it,
// and marks the handler as failed.
TEST_F(ScalarProviderTest, FloatIntoThreeBytesWritesNothingAndFromThreeLoadsZero) {
    GLFloatPVP provider;
    unsigned char bytes[3] = {0x11, 0x22, 0x33};
    DataBufferIOHandler out(bytes, 3);
    float value = 1.0f;
    provider.SaveValue(out, &value, 0);
    EXPECT_EQ(out.GetPosition(), 0u);
    EXPECT_EQ(ToHex(bytes, 3), "11 22 33");

    DataBufferIOHandler in(bytes, 3);
    provider.LoadValue(&engine, in, &value, 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(in.GetPosition(), 0u);
    EXPECT_TRUE(in.HasFailed());
}

TEST_F(ScalarProviderTest, NumbersLoadBackAndGiveZeroWhenShort) {
    GLBoolPVP bools;
    GLIntPVP ints;
    GLInt64PVP longs;
    // One byte for the bool, where any nonzero value such as 02 reads as true, then FB FF FF FF
    // for -5. That leaves 7 of the 12 bytes, one too few for the s64.
    unsigned char bytes[] = {0x02, 0xFB, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0};
    DataBufferIOHandler in(bytes, int(sizeof(bytes)));
    bool b = false;
    int i = 1;
    long long l = 1;
    bools.LoadValue(&engine, in, &b, 0);
    ints.LoadValue(&engine, in, &i, 0);
    longs.LoadValue(&engine, in, &l, 0); // only 7 bytes left
    EXPECT_TRUE(b);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(in.GetPosition(), 5u);
    // Reads 01 00 00 00 from position 5, which shows that the short s64 load used up no bytes and
    // that its failure does not block later loads from the same handler.
    EXPECT_EQ(ints.LoadValue(&engine, in, 0), 1); // typed form returns the value
    // An area of no bytes still sets the result: b was true from the first load and has to become
    // false.
    DataBufferIOHandler empty(bytes, 0);
    bools.LoadValue(&engine, empty, &b, 0);
    EXPECT_FALSE(b);
}

TEST_F(ScalarProviderTest, UnicodeTextSavesAsUtf8AndLoadsBack) {
    GLUcs2PVP provider;
    EXPECT_EQ(Saved(provider, Units({0xE9})), "02 c3 a9");
    // The length byte counts UTF-8 bytes, not units: 'A' takes one and 0x20AC takes three, so two
    // units are saved with length 4.
    EXPECT_EQ(Saved(provider, Units({'A', 0x20AC})), "04 41 e2 82 ac");
    EXPECT_EQ(Saved(provider, GLUcs2()), "00");

    unsigned char bytes[] = {0x02, 0xC3, 0xA9};
    DataBufferIOHandler in(bytes, 3);
    // Starts with other contents to show that loading replaces the text and does not append to it.
    GLUcs2 loaded = Units({'x'});
    provider.LoadValue(&engine, in, &loaded, 0);
    ASSERT_EQ(loaded.GetLength(), 1);
    EXPECT_EQ(loaded.GetText()[0], 0xE9);
}

TEST_F(ScalarProviderTest, LongTextsAreSavedCutAtACharacterAndTheNextValueStillLoads) {
    // 150 two-byte characters (300 bytes): cut at 254. 300 ASCII bytes: cut at 255.
    std::string accented;
    for (int i = 0; i < 150; ++i)
        accented += "\xC3\xA9";
    const std::string ascii(300, 'a');
    // The cast gives both list entries the same pointer type, which the braced list needs for its
    // element type to be deduced.
    for (const std::string* text : {static_cast<const std::string*>(&accented), &ascii}) {
        GLStringPVP strings;
        GLUcs2PVP units;
        GLIntPVP ints;
        // Form 0 saves through GLStr and form 1 through GLUcs2; both have to be cut at the same
        // byte.
        for (int form = 0; form < 2; ++form) {
            std::vector<unsigned char> bytes(600, 0);
            DataBufferIOHandler out(bytes.data(), 600);
            GLStr asStr = GLStr::Ref(text->c_str());
            GLUcs2 asUcs2;
            asUcs2.Set(text->c_str());
            // Saved directly behind the text, so a length byte that disagrees with the bytes
            // written would make this number load wrongly.
            int next = 0x01020304;
            if (form == 0)
                strings.SaveValue(out, &asStr, 0);
            else
                units.SaveValue(out, &asUcs2, 0);
            ints.SaveValue(out, &next, 0);
            // A length byte holds at most 255. For the accented text that would split the 128th
            // two-byte character, so the cut falls after 127 of them, at 254 bytes. With the
            // length byte and the int, the position ends at 259 or 260.
            const int expectedLength = text == &accented ? 254 : 255;
            EXPECT_EQ(bytes[0], expectedLength);
            EXPECT_EQ(out.GetPosition(), unsigned(1 + expectedLength + 4));

            // The area ends exactly where saving stopped, so reading even one byte too many would
            // set the failed state checked below.
            DataBufferIOHandler in(bytes.data(), int(out.GetPosition()));
            int loadedNext = 0;
            if (form == 0) {
                GLStr loaded;
                strings.LoadValue(&engine, in, &loaded, 0);
                EXPECT_EQ(gltest::Text(loaded), text->substr(0, size_t(expectedLength)));
            } else {
                GLUcs2 loaded;
                units.LoadValue(&engine, in, &loaded, 0);
                EXPECT_EQ(Utf8(loaded), text->substr(0, size_t(expectedLength)));
            }
            ints.LoadValue(&engine, in, &loadedNext, 0);
            EXPECT_EQ(loadedNext, 0x01020304);
            EXPECT_FALSE(in.HasFailed());
        }
    }
}

TEST_F(ScalarProviderTest, StringSaveFormIsTheBytesWithALengthByte) {
    GLStringPVP provider;
    // No terminator is stored; the length byte alone says where the text ends.
    EXPECT_EQ(Saved(provider, GLStr::Ref("ab")), "02 61 62");
    unsigned char bytes[] = {0x03, 'x', 'y', 'z'};
    DataBufferIOHandler in(bytes, 4);
    GLStr loaded;
    provider.LoadValue(&engine, in, &loaded, 0);
    EXPECT_EQ(gltest::Text(loaded), "xyz");
}

// ---- comparisons -------------------------------------------------------------------------

TEST_F(ScalarProviderTest, CompareConventions) {
    GLBoolPVP bools;
    GLIntPVP ints;
    GLInt64PVP longs;
    GLFloatPVP floats;
    struct IntCase {
        int a, b, result;
    };
    // The result is the second value minus the first, so it is positive when the first is smaller:
    // 1 and 3 give 2. The subtraction wraps at 32 bits: 1 minus the minimum is 2147483649, which
    // becomes -2147483647.
    for (const IntCase& c : {IntCase{1, 3, 2}, IntCase{3, 1, -2}, IntCase{5, 5, 0},
                             IntCase{std::numeric_limits<int>::min(), 1, -2147483647},
                             IntCase{1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}}) {
        EXPECT_EQ(ints.Compare(&c.a, &c.b), c.result) << c.a << " " << c.b;
    }
    const bool f = false, t = true;
    // Bools, s64 and floats keep the same direction as ints but give only 1, 0 or -1.
    EXPECT_EQ(bools.Compare(&f, &t), 1);
    EXPECT_EQ(bools.Compare(&t, &f), -1);
    EXPECT_EQ(bools.Compare(&t, &t), 0);
    const long long small = -1, big = 9;
    EXPECT_EQ(longs.Compare(&small, &big), 1);
    EXPECT_EQ(longs.Compare(&big, &small), -1);
    EXPECT_EQ(longs.Compare(&big, &big), 0);
    struct FloatCase {
        float a, b;
        int result;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A comparison with NaN gives 0, so 0 does not prove that two floats are equal.
    for (const FloatCase& c : {FloatCase{1.0f, 2.0f, 1}, FloatCase{2.0f, 1.0f, -1}, FloatCase{0.0f, -0.0f, 0},
                               FloatCase{nan, 1.0f, 0}, FloatCase{1.0f, nan, 0}}) {
        EXPECT_EQ(floats.Compare(&c.a, &c.b), c.result) << c.a << " " << c.b;
    }
}

// Texts run the opposite way to the numbers: a negative result means that the first one sorts
// earlier. Code that sorts mixed property types cannot treat the sign alike for both.
TEST_F(ScalarProviderTest, TextComparisonsAreLexicographicWithShorterFirst) {
    GLUcs2PVP units;
    GLStringPVP strings;
    struct UnitCase {
        GLUcs2 a, b;
        int result;
    };
    const UnitCase unitCases[] = {
        {Units({'a'}), Units({'a', 'b'}), -1}, {Units({'a', 'b'}), Units({'a'}), 1},
        {Units({0xFFFF}), Units({'A'}), 1}, // units compare unsigned
        {Units({'x'}), Units({'x'}), 0},       {GLUcs2(), GLUcs2(), 0},
    };
    for (const UnitCase& c : unitCases)
        EXPECT_EQ(units.Compare(&c.a, &c.b), c.result);

    struct StrCase {
        const char* a;
        const char* b;
        int result;
    };
    // The byte 0x80 sorts before "A", so GLStr bytes compare as signed values, -128 against 65,
    // unlike the unsigned units above.
    for (const StrCase& c : {StrCase{"a", "ab", -1}, StrCase{"b", "a", 1}, StrCase{"\x80", "A", -1},
                             StrCase{"same", "same", 0}, StrCase{"", "", 0}}) {
        GLStr a;
        a.Set(c.a);
        GLStr b;
        b.Set(c.b);
        EXPECT_EQ(strings.Compare(&a, &b), c.result) << c.a << " " << c.b;
    }
}

// ---- binary logic-file forms -------------------------------------------------------------

namespace {

struct BinaryInput {
    explicit BinaryInput(const std::string& hex)
        : bytes(HexBytes(hex)), stream(bytes.data(), int(bytes.size())) {}
    // Has to stay declared before stream: members are initialised in declaration order, and stream
    // is built from the data and size of this vector. It also owns the memory that the stream
    // reads.
    std::vector<unsigned char> bytes;
    Qo::MemoryInputStream stream;
};

} // namespace

TEST_F(ScalarProviderTest, BinaryFormsOfTheNumbers) {
    GLBoolPVP bools;
    GLIntPVP ints;
    GLInt64PVP longs;
    GLFloatPVP floats;
    // In order: two bools, eight bytes of s64, four bytes of float and a four-byte integer. The
    // int in the middle of the test has no bytes here.
    BinaryInput input("02 00 fe ff ff ff ff ff ff ff 00 00 c0 3f 07 00 00 00");
    GLStreamReader reader(input.stream);
    bool b = false;
    bools.Parse(&engine, reader, &b);
    EXPECT_TRUE(b);
    bools.Parse(&engine, reader, &b);
    EXPECT_FALSE(b);
    int i = 0;
    // The position stays at 2 after this call. If it took four bytes, the s64 and everything
    // behind it would be read from the wrong place.
    ints.Parse(&engine, reader, &i); // reads nothing
    EXPECT_EQ(i, ints.GetInvalid());
    EXPECT_EQ(input.stream.position(), 2);
    long long l = 0;
    longs.Parse(&engine, reader, &l);
    EXPECT_EQ(l, -2);
    float f = 0;
    floats.Parse(&engine, reader, &f);
    EXPECT_EQ(f, 1.5f);
    unsigned u = 0;
    // Passing an unsigned by reference instead of an int pointer selects the overload that does
    // read the stream.
    ints.Parse(&engine, reader, u); // the separate four-byte form
    EXPECT_EQ(u, 7u);
    EXPECT_FALSE(reader.HasFailed());
}

TEST_F(ScalarProviderTest, BinaryTextsWithNullAndLongestLengths) {
    GLStringPVP strings;
    // The length byte ff marks a null text and has no contents, which leaves fe, or 254, as the
    // longest length. The second part holds wide text, whose length counts 16-bit units: 02 is
    // followed by four bytes, low byte first, and a last ff is null again.
    std::string hex = "ff fe";
    for (int k = 0; k < 254; ++k)
        hex += " 61";
    hex += " 02 41 00 e9 00 ff";
    BinaryInput input(hex);
    GLStreamReader reader(input.stream);
    // Filled beforehand to show that a null text clears the old value.
    GLStr s = GLStr::Ref("old");
    strings.Parse(&engine, reader, &s);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(input.stream.position(), 1);
    strings.Parse(&engine, reader, &s);
    EXPECT_EQ(gltest::Text(s), std::string(254, 'a'));
    EXPECT_EQ(s.GetMode(), GLStr::Mode_Reference); // in the engine's blocks

    GLUcs2PVP units;
    GLUcs2 u;
    units.Parse(&engine, reader, &u);
    ASSERT_EQ(u.GetLength(), 2);
    EXPECT_EQ(u.GetText()[1], 0xE9);
    units.Parse(&engine, reader, &u);
    EXPECT_TRUE(u.IsEmpty());
    EXPECT_FALSE(reader.HasFailed());
}

TEST(GLStreamReaderTest, ShortReadsGiveZerosAndStayFailed) {
    BinaryInput input("01 02 03");
    GLStreamReader reader(input.stream);
    unsigned short first = 0;
    EXPECT_TRUE(reader.Read(first));
    EXPECT_EQ(first, 0x0201);
    unsigned int value = 0xFFFFFFFF;
    EXPECT_FALSE(reader.Read(value));
    EXPECT_TRUE(reader.HasFailed());
    // Failure is permanent for this reader: after the four-byte read finds too little data, even a
    // one-byte read gives 0 and not the 03 that was left over.
    EXPECT_EQ(reader.Read<unsigned char>(), 0);
    EXPECT_TRUE(reader.ReadStr().IsEmpty());
}

TEST(GLStreamReaderTest, StringsCutShortByTheEndAreEmpty) {
    // The first two announce more than follows: 05 with two bytes, and 03 with two bytes where
    // wide text would need six. The last lacks even the length byte. A partial text is never
    // returned.
    for (const char* hex : {"05 61 62", "03 41 00", ""}) {
        BinaryInput a(hex);
        GLStreamReader reader(a.stream);
        EXPECT_TRUE(reader.ReadStr().IsEmpty()) << hex;
        // Needs an input of its own, because the first reader has already moved its stream.
        BinaryInput b(hex);
        GLStreamReader unitsReader(b.stream);
        EXPECT_TRUE(unitsReader.ReadUcs2().IsEmpty()) << hex;
    }
    // Two narrow characters followed by one wide unit, read in turn from the same stream, so the
    // first read has to stop exactly at its length.
    BinaryInput ok("02 68 69 01 41 00");
    GLStreamReader reader(ok.stream);
    EXPECT_EQ(gltest::Text(reader.ReadStr()), "hi");
    const GLUcs2 units = reader.ReadUcs2();
    ASSERT_EQ(units.GetLength(), 1);
    EXPECT_EQ(units.GetText()[0], 'A');
}
