/*
 * Checks strings held as a pointer and a length: views, an owning string whose block is sized to
 * its text, and strings that write into fixed buffers. Null and empty are separate values, and
 * text need not end in a zero, so the length decides where it stops. The tests also cover number
 * parsing, hashing, file name order and Base64, and several of them count heap allocations to pin
 * when text is copied.
 */
#include "Qo/String.h"

#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using Qo::ConstString;
using Qo::PureString;
using Qo::String;

namespace {

// Shows null as visible text, so that a failed check tells it apart from empty. The length is
// passed because the text may have no terminator.
std::string str(const PureString& s) {
    return s.isNull() ? std::string("<null>") : std::string(s.getText(), s.getLength());
}

} // namespace

TEST(PureString, NullDiffersFromEmptyInEqualityAndOrder) {
    const PureString null;
    // A non-null pointer with length 0 is empty, not null.
    const PureString empty("", 0);
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(null != empty);
    EXPECT_TRUE(null == PureString());
    EXPECT_TRUE(empty == "");
    EXPECT_FALSE(null == "");
    EXPECT_EQ(null.compare(empty), -1);
    EXPECT_EQ(empty.compare(null), 1);
    EXPECT_EQ(null.compare(null), 0);
    EXPECT_TRUE(null < empty);
    // 0x80 is the lowest signed byte, -128, and null still sorts before it.
    EXPECT_EQ(null.compare("\x80"), -1);
}

TEST(PureString, CompareTreatsBytesAsSigned) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // As signed bytes 0x80 is -128, 0x7F is 127 and 0xFF is -1. When one text is a prefix of the
    // other, the shorter comes first. The results are exactly -1, 0 or 1, not just a sign.
    const Case cases[] = {
        {"\xE9t\xE9", "A", -1}, // 0xE9 is negative, before every ASCII character
        {"\x80", "\x7F", -1},   {"\xFF", "\x80", 1}, {"abc", "abd", -1}, {"abc", "ab", 1},
        {"ab", "abc", -1},      {"abc", "abc", 0},   {"", "a", -1},      {"b", "a", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PureString(c.a).compare(c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(PureString(c.a) < PureString(c.b), c.expected < 0) << c.a << " vs " << c.b;
    }
    std::vector<std::string> names = {"Zeta", "\xE9lan", "alpha", "Alpha"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return PureString(a.c_str()) < PureString(b.c_str());
    });
    // 0xE9 counts as -23, so it precedes 'A' (65); 'Z' (90) precedes 'a' (97).
    EXPECT_EQ(names, (std::vector<std::string>{"\xE9lan", "Alpha", "Zeta", "alpha"}));
}

TEST(PureString, CompareIgnoreCaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(PureString("Hello").compareIgnoreCase("hELLO"), 0);
    EXPECT_EQ(PureString("abc").compareIgnoreCase("ABD"), -1);
    // Letters are folded to upper case. Folding to lower case would compare '[' with 'a' (0x61)
    // and give -1.
    EXPECT_EQ(PureString("[").compareIgnoreCase("a"), 1); // '[' (0x5B) after 'A' (0x41)
    // 0xE9 is not folded and stays negative, before any letter.
    EXPECT_EQ(PureString("\xE9").compareIgnoreCase("a"), -1);
    EXPECT_EQ(PureString().compareIgnoreCase(""), -1);
}

TEST(PureString, StartsEndsWithAndFirstIndexOf) {
    const PureString s("archive.qop");
    EXPECT_TRUE(s.startsWith("arch"));
    EXPECT_TRUE(s.endsWith(".qop"));
    EXPECT_TRUE(s.startsWith(""));
    // A null argument counts as empty here, and every text ends with the empty text.
    EXPECT_TRUE(s.endsWith(PureString()));
    EXPECT_FALSE(s.startsWith("archive.qop!"));
    EXPECT_FALSE(s.endsWith("qoz"));
    EXPECT_TRUE(PureString().startsWith(""));
    EXPECT_FALSE(PureString().startsWith("a"));
    EXPECT_FALSE(PureString().endsWith("a"));

    EXPECT_EQ(s.firstIndexOf("."), 7);
    EXPECT_EQ(s.firstIndexOf("ve.q"), 5);
    EXPECT_EQ(s.firstIndexOf("x"), -1);
    EXPECT_EQ(s.firstIndexOf(""), 0);
    // A null text contains nothing, not even the empty text, although startsWith accepts that
    // pair.
    EXPECT_EQ(PureString().firstIndexOf(""), -1);
    EXPECT_EQ(PureString("ab").firstIndexOf("abc"), -1);
}

TEST(PureStringParsers, AcceptBaseZeroSyntaxAndRequireFullConsumption) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // A 0x prefix means hexadecimal, a leading 0 octal, anything else decimal. Blanks and a sign
    // may come first, but nothing may be left over: "09" is octal, stops at the 9 and is rejected.
    // Values are cut to 32 bits, so 4294967296 (2^32) becomes 0 and 4294967295, all ones, becomes
    // -1.
    const Case cases[] = {
        {"0x1F", true, 31}, {"0X1f", true, 31},      {"010", true, 8},         {"12", true, 12},
        {" 12", true, 12},  {"\t-7", true, -7},      {"+5", true, 5},          {"12 ", false, 12},
        {"", false, 0},     {"-", false, 0},         {"0x", false, 0},         {"12a", false, 12},
        {"09", false, 0},   {"4294967296", true, 0}, {"4294967295", true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PureString(c.text).isS32(), c.ok) << c.text;
        // The values listed for rejected texts are not checked.
        if (c.ok) {
            EXPECT_EQ(PureString(c.text).asS32(), c.value) << c.text;
        }
    }
    EXPECT_FALSE(PureString().isS32());
}

TEST(PureStringParsers, UnsignedSixtyFourBitAndFloat) {
    // The minus sign is accepted for unsigned values and wraps around: -1 becomes 2^32 - 1.
    EXPECT_EQ(PureString("-1").asU32(), 4294967295u);
    EXPECT_TRUE(PureString("-1").isU32());
    EXPECT_EQ(PureString("0xFFFFFFFF").asU32(), 0xFFFFFFFFu);
    EXPECT_EQ(PureString("0x7fffffffffffffff").asS64(), INT64_MAX);
    EXPECT_EQ(PureString("99999999999999999999").asS64(), INT64_MAX); // saturates
    EXPECT_EQ(PureString("-0x10").asS64(), -16);
    EXPECT_EQ(PureString("18446744073709551615").asU64(), UINT64_MAX);
    EXPECT_TRUE(PureString("077").isU64());
    // Octal: 7 * 8 + 7 = 63.
    EXPECT_EQ(PureString("077").asU64(), 63u);
    EXPECT_FALSE(PureString("1 2").isS64());

    EXPECT_TRUE(PureString("2.5").isFloat());
    EXPECT_FLOAT_EQ(PureString("2.5").asFloat(), 2.5f);
    EXPECT_FLOAT_EQ(PureString(" -1e3").asFloat(), -1000.0f);
    // The suffix is legal in C++ source but is left unread here, so the text is rejected.
    EXPECT_FALSE(PureString("2.5f").isFloat());
    EXPECT_FALSE(PureString("").isFloat());
}

TEST(PureStringParsers, ViewEndingInNulIsParsedWithoutItsTerminator) {
    const char text[] = "42";
    // Length 3 includes the literal's terminator, which must not count as unread text.
    EXPECT_TRUE(PureString(text, 3).isS32());
    EXPECT_EQ(PureString(text, 3).asS32(), 42);
    // Text of the view only, not what follows it in memory.
    EXPECT_EQ(PureString("123456", 3).asS32(), 123);
    // Only a zero at the end is forgiven; here the 2 after it remains unread. The literal is split
    // because "\02" would be one octal escape.
    EXPECT_FALSE(PureString("1\0"
                            "2",
                            3)
                     .isS32());
}

TEST(PureStringParsers, LongTextIsParsed) {
    // The number begins at offset 600, so a parser that cut its copy to a short fixed size would
    // see only blanks.
    std::string text(600, ' ');
    text += "-77";
    EXPECT_TRUE(PureString(text.c_str()).isS32());
    EXPECT_EQ(PureString(text.c_str()).asS32(), -77);
}

TEST(PureStringParsers, ShortTextAllocatesNothing) {
    const PureString s("0x1234");
    // Counting starts after the view is built, so it covers the parsing calls alone.
    qotest::AllocationCounter counter;
    EXPECT_EQ(s.asS32(), 0x1234);
    EXPECT_TRUE(s.isU64());
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(PureStringParsers, ChopS32TakesTheNumberAtTheFront) {
    struct Case {
        const char* text;
        int32_t value;
        const char* rest;
    };
    // Leading blanks are consumed with the number, and the rest starts right behind its last
    // digit. Without a number the result is 0 and the rest is the whole text, so a caller can tell
    // "abc" from a real 0 only by looking at the rest.
    const Case cases[] = {
        {"12,13", 12, ",13"}, {"  -0x10 rest", -16, " rest"}, {"017]", 15, "]"}, {"7", 7, ""},
        {"abc", 0, "abc"},
    };
    for (const Case& c : cases) {
        ConstString rest;
        EXPECT_EQ(PureString(c.text).chopS32(rest), c.value) << c.text;
        EXPECT_EQ(str(rest), c.rest) << c.text;
    }
    // Only the number is copied out of a long view.
    std::string text = "5" + std::string(5000, ';');
    ConstString rest;
    qotest::AllocationCounter counter;
    EXPECT_EQ(PureString(text.c_str()).chopS32(rest), 5);
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(rest.getLength(), 5000);
}

TEST(ConstString, RemoveLeadingWhiteSpaceNewlinesAndComments) {
    ConstString s(" \t# comment\n\n  key");
    // Newlines are added to the caller's counter. Here one ends the comment and one is the blank
    // line, which makes 2.
    int line = 0;
    s.removeLeading_wsnlhc(line);
    EXPECT_EQ(str(s), "key");
    EXPECT_EQ(line, 2);

    ConstString only("# only a comment");
    line = 0;
    only.removeLeading_wsnlhc(line);
    EXPECT_EQ(only.getLength(), 0);
    // This comment ends with the text and not with a newline, so no line is counted.
    EXPECT_EQ(line, 0);

    ConstString crlf("\r\n#x\r\n\tvalue # not a comment here");
    // Starting at 10 shows that the counter is added to, not reset. Each "\r\n" counts once, and a
    // '#' behind the first real text is kept.
    line = 10;
    crlf.removeLeading_wsnlhc(line);
    EXPECT_EQ(str(crlf), "value # not a comment here");
    EXPECT_EQ(line, 12);
}

TEST(String, NullAndEmptyConstruction) {
    // The cast selects the const char* constructor.
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(String(PureString()).isNull());
    EXPECT_TRUE(String().isNull());
    const String empty("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.getLength(), 0);
    // Copying must not turn a zero length into null.
    const String copy(empty);
    EXPECT_FALSE(copy.isNull());
    EXPECT_TRUE(String(String()).isNull());
}

TEST(String, EveryChangeAllocatesExactly) {
    String s("abc");
    {
        qotest::AllocationCounter counter;
        s += PureString("de");
        EXPECT_EQ(counter.allocations(), 1);
        // 3 + 2 = 5 bytes, with no spare room and no terminator, so getText() must be used
        // together with getLength(). The old block is freed once the new one is filled.
        EXPECT_EQ(counter.bytesAllocated(), 5);
        EXPECT_EQ(counter.deallocations(), 1);
    }
    EXPECT_EQ(str(s), "abcde");
    {
        qotest::AllocationCounter counter;
        s += "";
        EXPECT_EQ(counter.allocations(), 0);
    }
    s += 'f';
    EXPECT_EQ(str(s), "abcdef");

    String null;
    // Appending nothing leaves null as null; the first real character turns it into text.
    null += "";
    EXPECT_TRUE(null.isNull());
    null += "x";
    EXPECT_EQ(str(null), "x");

    s.set("xyz", 2);
    EXPECT_EQ(str(s), "xy");
    // The source lies inside the block being replaced, so it must be copied before that block is
    // freed.
    s.set(s.getText() + 1, 1); // from its own text
    EXPECT_EQ(str(s), "y");
    s.set(nullptr);
    EXPECT_TRUE(s.isNull());
}

TEST(String, CopyAssignAndMove) {
    String a("hello");
    String b;
    b = a;
    EXPECT_EQ(str(b), "hello");
    // A copy has a block of its own, while the move below leaves its source null.
    EXPECT_NE(a.getText(), b.getText());
    String c(std::move(a));
    EXPECT_EQ(str(c), "hello");
    EXPECT_TRUE(a.isNull());
    b = PureString("view");
    EXPECT_EQ(str(b), "view");
    b = static_cast<const char*>(nullptr);
    EXPECT_TRUE(b.isNull());
}

TEST(String, IsRelocatableInArrays) {
    // Pins at compile time how arrays treat this type; the adds below make the array grow, so text
    // lost or damaged while elements move would show in the first or last item.
    static_assert(Qo::ElementTraits<String>::kind == Qo::ElementKind_Relocatable);
    Qo::DynamicArray<String> array;
    for (int i = 0; i < 20; ++i)
        array.add(PureString("item"));
    array.add("last");
    EXPECT_EQ(array.getCount(), 21);
    EXPECT_EQ(str(array[0]), "item");
    EXPECT_EQ(str(array[20]), "last");
}

TEST(StaticString, FormatsIntoTheOwnersBuffer) {
    char buffer[32];
    // The string writes into the caller's array, which must outlive it.
    Qo::StaticString s(buffer);
    // %n takes the next argument whatever its type, unlike printf's %n. Each call replaces the
    // earlier text.
    s.format("%n-%n", 12, "ab");
    EXPECT_EQ(str(s), "12-ab");
    EXPECT_EQ(s.getText(), buffer);
    s.format("[%n]", 'x');
    EXPECT_EQ(str(s), "[x]");
}

TEST(EmbeddedString, HoldsTextInsideAndStopsAtItsCapacity) {
    Qo::EmbeddedString<8> s("abc");
    EXPECT_EQ(str(s), "abc");
    // All eight places hold text; none is reserved for a terminator.
    s.format("%n%n%n%n%n%n%n%n", 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(str(s), "12345678");
    // "123456 and more" is cut after eight characters.
    s.format("%n and more", 123456);
    EXPECT_EQ(str(s), "123456 a");
    Qo::EmbeddedString<8> longer("0123456789");
    EXPECT_EQ(str(longer), "01234567");
}

TEST(StringZeroTerminator, CopiesOnlyWhenNeeded) {
    const char withNul[] = "abc";
    // Length 4 includes the terminator, so the original pointer can be returned.
    Qo::StringZeroTerminator<256> same(PureString(withNul, 4));
    EXPECT_EQ(same.get(), withNul);

    // The view is followed by 'd' and not by a zero, so a terminated copy is needed.
    Qo::StringZeroTerminator<256> copy(PureString("abcdef", 3));
    EXPECT_STREQ(copy.get(), "abc");

    // Braces are needed, since parentheses would declare a function. A null view yields an empty C
    // string, not a null pointer.
    Qo::StringZeroTerminator<256> null{PureString()};
    EXPECT_STREQ(null.get(), "");

    // 255 characters and a terminator fill the 256 bytes exactly; 256 characters need the heap.
    const std::string fits(255, 'x');
    const std::string big(256, 'y');
    // Results are stored here and checked after the counter is gone, so that gtest's own
    // allocations cannot disturb the counts.
    long long insideAllocations, heapAllocations, deallocations;
    bool insideOk, heapOk;
    {
        qotest::AllocationCounter counter;
        {
            Qo::StringZeroTerminator<256> inside(PureString(fits.data(), 255));
            insideAllocations = counter.allocations();
            insideOk = std::strlen(inside.get()) == 255 && std::memcmp(inside.get(), fits.data(), 255) == 0;
            Qo::StringZeroTerminator<256> heap(PureString(big.data(), 256));
            heapAllocations = counter.allocations() - insideAllocations;
            heapOk = std::strlen(heap.get()) == 256 && std::memcmp(heap.get(), big.data(), 256) == 0;
        }
        // Read after the inner scope has destroyed both objects, so the release of the heap copy
        // is included.
        deallocations = counter.deallocations();
    }
    EXPECT_EQ(insideAllocations, 0);
    EXPECT_EQ(heapAllocations, 1);
    EXPECT_EQ(deallocations, 1);
    EXPECT_TRUE(insideOk);
    EXPECT_TRUE(heapOk);
}

TEST(Hashes, HashcodeFastFollowsItsMixingSteps) {
    // Reference written out from the mixing rule.
    auto reference = [](const std::string& s) {
        uint32_t h = 0x7F45A324u;
        // Bytes enter the hash as 0 to 255, unlike the signed bytes of compare; the last sample
        // text would expose sign extension.
        for (unsigned char c : s) {
            h += c;
            h ^= h << 13;
            h += h >> 2;
        }
        // The length and the closing steps are applied to empty text too.
        h += uint32_t(s.size());
        h ^= h << 3;
        h += h >> 7;
        h ^= h << 2;
        h += h >> 17;
        h ^= h << 23;
        return h + (h >> 4);
    };
    for (const char* s : {"", "a", "Table.cfg", "\xE9\xFF\x80"})
        EXPECT_EQ(PureString(s).hashcode_fast(), reference(s)) << s;
    // Each byte is mixed in before the next is added, so the order of characters matters.
    EXPECT_NE(PureString("ab").hashcode_fast(), PureString("ba").hashcode_fast());
    EXPECT_EQ(Qo::hashcode_fast("Table.cfg", 9), PureString("Table.cfg").hashcode_fast());
}

TEST(FileNames, DirectoryThenExtensionThenName) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // "a/z.png" precedes "a/b.tga" because png sorts before tga, and the names are not reached.
    // Only the part after the last dot is the extension: "b.tar.gz" and "a.zip.gz" tie on gz, so
    // the names decide. A path without a directory comes first.
    const Case cases[] = {
        {"a/z.png", "a/b.tga", -1}, // extension first
        {"a/z.png", "b/a.png", -1}, // directory first
        {"a/b.png", "a/c.png", -1},      {"a/c.png", "a/b.png", 1},     {"a/b.png", "a/b.png", 0},
        {"x.png", "a/x.png", -1},        {"a\\z.png", "a/z.png", 1}, // separators are kept in the rests
        {"a/b.tar.gz", "a/a.zip.gz", 1}, {"dir/noext", "dir/noext", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qo::directoryExtensionFilenameCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Exchanging the arguments must negate the result, or sorting with this order would be
        // inconsistent.
        EXPECT_EQ(Qo::directoryExtensionFilenameCompare(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(Qo::directoryExtensionFilenameCompare(ConstString(), "a"), -1);
}

TEST(Base64, EncodesWithPaddingAndLineBreaks) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Three bytes become four digits; one byte left over gives two digits and "==", two give three
    // digits and "=". FF FE splits into 63, 63 and 56, which are '/', '/' and '4'.
    const Case cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"abcd", "YWJjZA=="}, {"\xFF\xFE", "//4="}};
    for (const Case& c : cases)
        EXPECT_EQ(str(Qo::getBase64Encoded(c.in, int(strlen(c.in)), 76)), c.out) << c.in;
    // No input gives null, not an empty string.
    EXPECT_TRUE(Qo::getBase64Encoded("", 0, 76).isNull());

    // 57 bytes are 19 groups of three, or 76 digits: one full line, with no break after it.
    std::string in(57, 'x');
    std::string out = str(Qo::getBase64Encoded(in.data(), 57, 76));
    EXPECT_EQ(out.size(), 76u);
    EXPECT_EQ(out.find('\r'), std::string::npos);

    in.push_back('y');
    out = str(Qo::getBase64Encoded(in.data(), 58, 76));
    // The 58th byte opens a second line: 76 digits, the 2-byte break and 4 more.
    ASSERT_EQ(out.size(), 76u + 2 + 4);
    EXPECT_EQ(out.substr(76, 2), "\r\n");
    EXPECT_EQ(out.substr(78), "eQ==");

    std::string twoBreaks = str(Qo::getBase64Encoded(std::string(115, 'z').data(), 115, 76));
    // 115 bytes give 39 groups, or 156 digits, and two breaks of 2 bytes. The second break starts
    // at 76 + 2 + 76 = 154.
    EXPECT_EQ(twoBreaks.size(), 156u + 4);
    EXPECT_EQ(twoBreaks.substr(76, 2), "\r\n");
    EXPECT_EQ(twoBreaks.substr(154, 2), "\r\n");
}

TEST(Base64, DecodesSkippingForeignBytesAndStopsAtPadding) {
    struct Case {
        const char* in;
        int length;
        std::string out;
    };
    // Missing padding is accepted, and whatever follows the first '=' is ignored. A single digit
    // left over carries only 6 bits, too few for a byte, so "Y" and "YWJjZ" give -1.
    const Case cases[] = {
        {"YWJj", 3, "abc"}, {"YWI=", 2, "ab"}, {"YQ==", 1, "a"},        {"YW\r\nJj", 3, "abc"},
        {"YWI", 2, "ab"},   {"", 0, ""},       {"YQ==garbage", 1, "a"}, {"//4=", 2, "\xFF\xFE"},
        {"Y", -1, ""},      {"YWJjZ", -1, ""},
    };
    for (const Case& c : cases) {
        // The length call needs no output buffer and agrees with the decoder, so a caller can use
        // it to size the buffer.
        EXPECT_EQ(Qo::getBase64DecodedLength(c.in), c.length) << c.in;
        char out[16] = {};
        EXPECT_EQ(Qo::getBase64Decoded(out, c.in), c.length) << c.in;
        if (c.length >= 0) {
            EXPECT_EQ(std::string(out, c.length), c.out) << c.in;
        } else {
            // Even the valid start of "YWJjZ" is not written, so bad text must be detected before
            // the first byte is stored.
            EXPECT_EQ(out[0], 0) << "invalid text writes nothing: " << c.in;
        }
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    // 256 bytes give 344 digits, so the text has four line breaks that the decoder must skip.
    const String encoded = Qo::getBase64Encoded(all.data(), int(all.size()), 76);
    const int n = Qo::getBase64DecodedLength(encoded);
    ASSERT_EQ(n, 256);
    // The buffer has exactly the reported size; the decoded data includes a zero byte, so its
    // length cannot come from a terminator.
    std::string back(size_t(n), '\0');
    EXPECT_EQ(Qo::getBase64Decoded(back.data(), encoded), 256);
    EXPECT_EQ(back, all);
}
