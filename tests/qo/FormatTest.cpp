/*
 * Checks the exact text that the Qo formatters, the template engine and the string classes'
 * format() produce. Values are printed into a recording stream, which gives back the joined text,
 * the separate writes or the 16-bit units, and these are compared with literal expectations, often
 * through a table of cases. Other tests bracket calls with an allocation counter to pin down when
 * formatting may touch the heap. The helpers in the unnamed namespace take the three routes into
 * the code: a template with parameters, a formatter's own print(), and a lone value sent through
 * "%n".
 */
#include "Qo/Format.h"
#include "Qo/OutputStream.h"

#include "support/CountingNew.h"
#include "support/RecordingOutputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace format_test {

using Qo::FormatParameter;
using Qo::PureString;

namespace {

// Copies by length rather than up to a NUL, so a wrong length shows up in the comparison.
std::string str(const PureString& s) {
    return std::string(s.getText(), s.getLength());
}

// The array behind the initializer list, and temporaries in it, last until the end of the caller's
// full expression, so printing must finish before this returns, as it does.
std::string printed(const char* templ, std::initializer_list<FormatParameter> parameters) {
    qotest::RecordingOutputStream out;
    Qo::print(out, templ, int(parameters.size()), parameters.begin());
    return out.text();
}

template <class T> std::string printed(const T& record) {
    qotest::RecordingOutputStream out;
    record.print(out);
    return out.text();
}

// Taking the value by reference keeps T an array type for char arrays, so their bound still
// reaches FormatParameter instead of decaying to a pointer.
template <class T> std::string printedValue(const T& value) {
    return printed("%n", {value});
}

} // namespace

TEST(FormatEngine, PlaceholdersPositionsAndPercent) {
    struct Case {
        const char* templ;
        std::string expected;
    };
    // An explicit position also moves the running one: in "%2 %n" the %n takes the third
    // parameter, giving "b c". A percent sign right after the number closes the placeholder and is
    // swallowed, so "%1%n%n" reads as %1%, a literal n, then %n for the second parameter: "anb".
    const Case cases[] = {
        {"%n and %n", "a and b"},
        {"%2% %1", "b a"},
        {"%2 %n", "b c"},
        {"100%%", "100%"},
        {"%2 items", "b items"},
        {"%3%%1%", "ca"},
        {"%n%n%n", "abc"},
        {"no placeholders", "no placeholders"},
        {"", ""},
        {"%1%n%n", "anb"},
        {"%%n", "%n"},
        {"[%n]", "[a]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(c.templ, {'a', 'b', 'c'}), c.expected) << c.templ;
    EXPECT_EQ(printed("%n and %n", {7, "x"}), "7 and x");
}

TEST(FormatEngine, TemplatesFromDataCannotReachMissingParameters) {
    struct Case {
        const char* templ;
        std::string expected;
    };
    // A placeholder with no matching parameter prints nothing while the text around it stays, so
    // three %n with two parameters leave "a b " with its trailing space. Positions start at 1,
    // which makes %0% empty, and a number too large for 32 bits must not wrap round to a valid
    // position. A percent sign that starts no placeholder is kept as text.
    const Case cases[] = {
        {"%n %n %n", "a b "}, {"%3", ""},   {"%0%", ""}, {"%99999999999 x", " x"},
        {"50%", "50%"},       {"%x", "%x"}, {"%", "%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(c.templ, {'a', 'b'}), c.expected) << c.templ;
}

TEST(FormatEngine, LiteralTextGoesOutInOneWritePerRun) {
    qotest::RecordingOutputStream out;
    const int value = 42; // a parameter array must not outlive the values it points at
    const FormatParameter p[] = {value};
    Qo::print(out, "value=%n;", 1, p);
    EXPECT_EQ(out.writes, (std::vector<std::string>{"value=", "42", ";"}));
    qotest::RecordingOutputStream plain;
    // Without a parameter list the text is not parsed as a template, so %n comes out unchanged.
    Qo::print(plain, PureString("as is %n"));
    EXPECT_EQ(plain.writes, (std::vector<std::string>{"as is %n"}));
}

TEST(IntegerFormatters, WidthAlignmentAndRadix) {
    struct Case {
        std::string got;
        std::string expected;
    };
    // The arguments are value, width, alignment and radix. Alignment 1 fills with spaces in front,
    // 2 with zeros in front and 0 with spaces behind; the zeros go before the sign, so -5 in width
    // 4 is "00-5". Width is a minimum and never cuts digits. Negative hex is a sign plus the
    // magnitude, which for INT32_MIN is 80000000, a value that does not fit in int32_t.
    const Case cases[] = {
        {printed(Qo::fs32(-5, 4, 1)), "  -5"},
        {printed(Qo::fs32(-5, 4, 2)), "00-5"},
        {printed(Qo::fs32(-5, 4, 0)), "-5  "},
        {printed(Qo::fs32(-5, 4, 7)), "-5  "}, // unknown alignment fills after
        {printed(Qo::fs32(12345, 2, 1)), "12345"},
        {printed(Qo::fs32(7, 40, 0)), "7" + std::string(39, ' ')},
        {printed(Qo::fs32(0)), "0"},
        {printed(Qo::fs32(42, 0)), "42"},
        {printed(Qo::fs32(-31, -1, 0, 16)), "-1f"},
        {printed(Qo::fs32(255, -1, 0, 8)), "ff"}, // any radix but 10 is 16
        {printed(Qo::fs32(INT32_MIN)), "-2147483648"},
        {printed(Qo::fs32(INT32_MIN, -1, 0, 16)), "-80000000"},
        {printed(Qo::fu32(0xFFFFFFFFu, -1, 0, 16)), "ffffffff"},
        {printed(Qo::fu32(5, -1, 0, 2)), "101"},
        {printed(Qo::fu32(5, -1, 0, 7)), "101"}, // any other radix is 2
        {printed(Qo::fu32(0x80000000u, -1, 0, 2)), "1" + std::string(31, '0')},
        {printed(Qo::fu32(4294967295u)), "4294967295"},
        {printed(Qo::fu32(9, 3, 2)), "009"},
        {printed(Qo::fs64(INT64_MIN)), "-9223372036854775808"},
        {printed(Qo::fs64(-255, 6, 2, 16)), "000-ff"},
        {printed(Qo::fs64(1234567890123LL, 15, 1)), "  1234567890123"},
        {printed(Qo::fu64(UINT64_MAX)), "18446744073709551615"},
        {printed(Qo::fu64(UINT64_MAX, -1, 0, 2)), "ffffffffffffffff"}, // 10, else 16
        {printed(Qo::fu64(0xABCull, 5, 2, 16)), "00abc"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(IntegerFormatters, FinishedTextGoesOutInOneWrite) {
    qotest::RecordingOutputStream out;
    Qo::fs32(-5, 10, 1).print(out);
    ASSERT_EQ(out.writes.size(), 1u);
    EXPECT_EQ(out.writes[0], "        -5");
}

TEST(IntegerFormatters, WorkBufferIsOnTheStackUpTo1024Bytes) {
    // Created ahead of both counters, so its own storage stays out of the counts; 4096 bytes hold
    // everything printed below.
    Qo::FixedArrayOutputStream out(4096);
    {
        qotest::AllocationCounter counter;
        Qo::fs32(1, 1024, 1).print(out);
        Qo::fu64(2, 1000, 2).print(out);
        EXPECT_EQ(counter.allocations(), 0);
    }
    {
        qotest::AllocationCounter counter;
        // One byte past the limit: the work buffer moves to the heap and is already freed when
        // print() returns.
        Qo::fs32(3, 1025, 0).print(out);
        EXPECT_EQ(counter.allocations(), 1);
        EXPECT_EQ(counter.deallocations(), 1);
    }
    // The sum, 3049, shows that each padded number was written at its full width.
    EXPECT_EQ(out.position(), 1024 + 1000 + 1025);
}

TEST(OtherFormatters, PointerBoolCharFloatAndString) {
    struct Case {
        std::string got;
        std::string expected;
    };
    // The float spec is given without the leading percent sign, and leaving it out gives six
    // decimals. A string longer than its width is not truncated.
    const Case cases[] = {
        {printed(Qo::fpointer(nullptr)), "0x0000000000000000"},
        {printed(Qo::fpointer(reinterpret_cast<const void*>(uintptr_t(0xABCDEF)))), "0x0000000000abcdef"},
        {printed(Qo::fbool(true)), "true"},
        {printed(Qo::fbool(false)), "false"},
        {printed(Qo::fchar('%')), "%"},
        {printed(Qo::ffloat(3.14159f, ".2f")), "3.14"},
        {printed(Qo::ffloat(1.5f)), "1.500000"},
        {printed(Qo::ffloat(-2.0f, "8.3e")), "-2.000e+00"},
        {printed(Qo::ffloat(0.25f, Qo::ConstString("g"))), "0.25"},
        {printed(Qo::ffloat(1e30f, ".0f")), "1000000015047466219876688855040"},
        {printed(Qo::fstring("ab", 2, 5, 0)), "ab   "},
        {printed(Qo::fstring("ab", 2, 5, 1)), "   ab"},
        {printed(Qo::fstring("abcdef", 6, 3, 1)), "abcdef"},
        {printed(Qo::fstring(PureString("xy"), -1, 1)), "xy"},
        {printed(Qo::fstring(PureString("xy"), 3, 2)), "xy "}, // strings know alignments 0 and 1
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(OtherFormatters, MarkerNaNPrintsSpecNaNWhateverTheFormat) {
    // All exponent bits set with a mantissa of 1 is a NaN whose quiet bit is clear. The pattern is
    // copied in with memcpy because no float literal can express it.
    uint32_t bits = 0x7F800001u;
    float marker;
    std::memcpy(&marker, &bits, sizeof(marker));
    EXPECT_EQ(printed(Qo::ffloat(marker, ".2f")), "specNaN");
    EXPECT_EQ(printedValue(marker), "specNaN");
    bits = 0x7FC00000u; // an ordinary NaN goes through printf
    std::memcpy(&marker, &bits, sizeof(marker));
    EXPECT_EQ(printed(Qo::ffloat(marker, ".2f")), "nan");
}

// Each statement runs in a child process that must die with "ffloat" in its error output. Building
// the formatter is enough to trigger this, as print() is never called. Refused are conversions for
// other types, an eleven-digit width and a spec carrying its own percent sign.
TEST(OtherFormattersDeathTest, FloatSpecMustBeOneFloatConversion) {
    EXPECT_DEATH(Qo::ffloat(1.0f, "s"), "ffloat");
    EXPECT_DEATH(Qo::ffloat(1.0f, "n"), "ffloat");
    EXPECT_DEATH(Qo::ffloat(1.0f, "12345678901f"), "ffloat");
    EXPECT_DEATH(Qo::ffloat(1.0f, "%f"), "ffloat");
}

TEST(PrintObject, EachTypePrintsAsItsFormatter) {
    const char text[8] = "ab\0cd";
    const char* cText = "plain";
    const char* nullText = nullptr;
    int value = 5;
    const int* pointer = nullptr;
    Qo::EmbeddedString<16> embedded("emb");
    Qo::String owned("own");
    struct Case {
        std::string got;
        std::string expected;
    };
    // Only plain char prints as a character; signed and unsigned char print as numbers. A null
    // const char* prints nothing, whereas a null pointer to int prints as an address of zeros.
    const Case cases[] = {
        {printedValue(true), "true"},
        {printedValue(false), "false"},
        {printedValue('c'), "c"},
        {printedValue(static_cast<signed char>(-3)), "-3"},
        {printedValue(static_cast<unsigned char>(200)), "200"},
        {printedValue(static_cast<short>(-300)), "-300"},
        {printedValue(static_cast<unsigned short>(65535)), "65535"},
        {printedValue(-7), "-7"},
        {printedValue(4000000000u), "4000000000"},
        {printedValue(-5000000000LL), "-5000000000"},
        {printedValue(int64_t(-1)), "-1"},
        {printedValue(18000000000000000000ull), "18000000000000000000"},
        {printedValue(static_cast<unsigned long>(12)), "12"},
        {printedValue(0.5f), "0.500000"},
        {printedValue(text), "ab"}, // up to the first NUL
        {printedValue(cText), "plain"},
        {printedValue(nullText), ""},
        {printedValue("literal"), "literal"},
        {printedValue(pointer), "0x0000000000000000"},
        {printedValue(&value).substr(0, 2), "0x"},
        {printedValue(PureString("view")), "view"},
        {printedValue(Qo::ConstString("const")), "const"},
        {printedValue(owned), "own"},
        {printedValue(embedded), "emb"},
        {printedValue(Qo::fs32(3, 3, 2)), "003"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
    // The address differs from run to run, so only its shape is checked: "0x" plus 16 digits.
    EXPECT_EQ(printedValue(&value).size(), 18u);
}

TEST(PrintObject, CharArrayWithoutNulStopsAtItsEnd) {
    // There is no terminator here, so the end can only come from the array's bound.
    const char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(printedValue(full), "abc");
}

TEST(Ucs2Printing, EachByteBecomesOneSignExtendedUnit) {
    qotest::RecordingOutputStream out;
    Qo::fs32(-12, 4, 1).printUcs2(out);
    Qo::fchar('\xE9').printUcs2(out);
    Qo::fstring("A\x80", 2).printUcs2(out);
    // Byte 0xE9 is -23 as a signed char and widens to 0xFFE9, not 0x00E9; 0x80 becomes 0xFF80 in
    // the same way.
    EXPECT_EQ(out.units(), (std::vector<unsigned short>{' ', '-', '1', '2', 0xFFE9, 'A', 0xFF80}));

    qotest::RecordingOutputStream target;
    Qo::BufferedOutputStream buffered(&target, 64, false);
    Qo::fu32(255, -1, 0, 16).printUcs2(buffered);
    const char* empty = "";
    // PrintObject takes the address of the object, so for a C string that is the address of the
    // pointer variable. Empty text must add no unit between "ff" and "0.5".
    Qo::PrintObject<const char*>::printUcs2(buffered, &empty);
    Qo::ffloat(0.5f, ".1f").printUcs2(buffered);
    // The target is compared only after the flush, because the buffer may still be holding units.
    buffered.flush();
    EXPECT_EQ(target.units(), (std::vector<unsigned short>{'f', 'f', '0', '.', '5'}));

    qotest::RecordingOutputStream objects;
    const char* text = "\xE9t\xE9";
    Qo::PrintObject<const char*>::printUcs2(objects, &text);
    Qo::String s("ok");
    Qo::PrintObject<Qo::String>::printUcs2(objects, &s);
    EXPECT_EQ(objects.units(), (std::vector<unsigned short>{0xFFE9, 't', 0xFFE9, 'o', 'k'}));
}

TEST(StringFormat, ReplacesTheContentsAndMayUseItsOwnText) {
    Qo::String s("old");
    s.format("%n|%n", 1, "two");
    EXPECT_EQ(str(s), "1|two");
    // The string is both destination and parameter, so its old text has to stay readable until the
    // new text is complete.
    s.format("<%n>", s);
    EXPECT_EQ(str(s), "<1|two>");
    // The template holds no placeholder, so the extra parameter 0 is ignored.
    s.format(s, 0); // the template is the string itself
    EXPECT_EQ(str(s), "<1|two>");
    s.format("%n%n%n", 'a', 'b', 'c');
    EXPECT_EQ(str(s), "abc");
    s.format("%n", "");
    // An empty result still counts as a value: length 0, but not null.
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.getLength(), 0);
}

TEST(StringFormat, AllocatesOnlyTheResultUpTo1024Bytes) {
    Qo::String s;
    {
        qotest::AllocationCounter counter;
        s.format("%n: %n", Qo::fs32(-1, 1000, 1), 3.5f);
        EXPECT_EQ(counter.allocations(), 1);
        // 1000 padded characters, ": " and "3.500000" make 1010, so the single block is exactly as
        // long as the text. The padding ends at index 998, where "-1" begins.
        EXPECT_EQ(counter.bytesAllocated(), 1010);
    }
    EXPECT_EQ(s.getLength(), 1010);
    EXPECT_EQ(str(s).substr(998), "-1: 3.500000");

    std::string big(3000, 'q');
    {
        qotest::AllocationCounter counter;
        s.format("[%n]", PureString(big.c_str()));
        // The result is 3002 characters, past the 1024 limit, so working storage is allocated
        // besides the result. Only a lower bound is checked, which leaves the growth steps free to
        // change.
        EXPECT_GT(counter.allocations(), 1);
    }
    EXPECT_EQ(str(s), "[" + big + "]");
}

TEST(EmbeddedFormat, AllocatesNothing) {
    Qo::EmbeddedString<64> s;
    qotest::AllocationCounter counter;
    s.format("%n/%n/%n/%n/%n/%n", 1, -2, 3u, 'x', "y", Qo::fu32(255, -1, 0, 16));
    // Read before str() is called, since building a std::string may allocate.
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(str(s), "1/-2/3/x/y/ff");
}

} // namespace format_test
