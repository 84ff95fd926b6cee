/*
 * Tests the 16-bit string classes, their formatting, the UTF-8 helpers and reading UTF-8 lines.
 * The way 8-bit input is treated depends on the entry point: it may be decoded strictly and
 * refused as a whole, cut to 16 bits, widened byte by byte with its sign, or replaced by U+FFFD.
 * Null and empty strings are separate states that some operations treat alike. The expected values
 * are written as lists of units, so that the tests compare exact contents.
 */
#include "Qo/Ucs2.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned short> Units;

// Null and empty both become an empty list here, so tests that care about the difference have to
// ask isNull.
Units units(const Qo::PureUcs2& s) {
    return s.getUnits() ? Units(s.getUnits(), s.getUnits() + s.getLength()) : Units();
}
Units units(const std::u16string& s) {
    return Units(s.begin(), s.end());
}
// Takes numbers, so bytes above 0x7F need no escapes and a zero byte would not end the string.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}
std::string text(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

} // namespace

TEST(Ucs2Set, FromUtf8Table) {
    // Three bytes combine 4 + 6 + 6 bits: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. In the
    // same way ED A0 80 gives 0xD800, which is accepted although it is half of a surrogate pair.
    struct Case {
        std::string utf8;
        bool ok;
        Units expected;
    } cases[] = {
        {"A", true, {0x41}},
        {bytes({0xC3, 0xA9}), true, {0xE9}},
        {bytes({0xE2, 0x82, 0xAC}), true, {0x20AC}},
        {bytes({0xED, 0xA0, 0x80}), true, {0xD800}}, // surrogates pass
        {"", true, {}},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), false, {}}, // above U+FFFF
        {bytes({0xC0, 0x80}), false, {}},             // overlong
        {bytes({0x80}), false, {}},                   // lone continuation
        {bytes({0xE2, 0x82}), false, {}},             // cut off
        {bytes({'a', 0xC3, 'b'}), false, {}},         // bad continuation
        {bytes({0xF8, 0x80, 0x80, 0x80, 0x80}), false, {}},
    };
    for (const auto& c : cases) {
        Qo::Ucs2 s;
        // The old text shows that set either succeeds completely or leaves the string as it was,
        // even when valid characters came before the bad one.
        ASSERT_TRUE(s.set("old", 3));
        EXPECT_EQ(s.set(c.utf8.data(), int(c.utf8.size())), c.ok) << c.utf8;
        EXPECT_EQ(units(s), c.ok ? c.expected : units(u"old")) << c.utf8;
    }
    Qo::Ucs2 s;
    ASSERT_TRUE(s.set("x", 1));
    // The cast selects the 8-bit overload. A null pointer with length 0 is a valid call that makes
    // the string null and drops the old text.
    EXPECT_TRUE(s.set(static_cast<const char*>(nullptr), 0));
    EXPECT_TRUE(s.isNull());
}

TEST(Ucs2Set, CopiesKeepNullAndEmptyApart) {
    Qo::Ucs2 null;
    Qo::Ucs2 copy(null);
    EXPECT_TRUE(copy.isNull());
    Qo::Ucs2 empty;
    empty.allocate(0);
    EXPECT_FALSE(empty.isNull());
    // Equality tells null from empty while compare does not, so a compare result of 0 does not
    // imply that == holds.
    EXPECT_NE(Qo::PureUcs2(empty), Qo::PureUcs2(null));
    EXPECT_EQ(empty.compare(null), 0) << "for ordering a null view is an empty one";
    Qo::Ucs2 moved(std::move(empty));
    EXPECT_FALSE(moved.isNull());
}

TEST(Ucs2Compare, UnitsCompareUnsigned) {
    // As a signed 16-bit value 0xFF00 would be -256 and sort before 0x41; the order has to follow
    // the unsigned values. When one text is the start of the other, the shorter comes first.
    const unsigned short high[] = {0xFF00}, low[] = {0x41}, lowLonger[] = {0x41, 0x42};
    Qo::PureUcs2 a(high, 1), b(low, 1), c(lowLonger, 2);
    EXPECT_EQ(a.compare(b), 1);
    EXPECT_EQ(b.compare(a), -1);
    EXPECT_EQ(b.compare(c), -1);
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(a > c);
    EXPECT_EQ(b.compare(Qo::PureUcs2(low, 1)), 0);
}

// The prefix selects the base, so 010 is octal 8, and leading spaces are skipped. A trailing space
// or other foreign unit makes the whole result 0. 4294967297 is 2^32 + 1, of which the low 32
// bits, 1, remain.
TEST(Ucs2Numbers, AsS32AndAsFloat) {
    struct Case {
        std::u16string s;
        int value;
    } cases[] = {
        {u"", 0},           {u"0x10", 16}, {u"010", 8},     {u" -12", -12},
        {u"4294967297", 1}, {u"12 ", 0},   {u"1\u20AC", 0}, {u"abc", 0}, // outside the contract: 0
    };
    for (const auto& c : cases) {
        Units u = units(c.s);
        EXPECT_EQ(Qo::PureUcs2(u.data(), int(u.size())).asS32(), c.value);
    }
    Units f = units(u"1.5");
    EXPECT_EQ(Qo::PureUcs2(f.data(), 3).asFloat(), 1.5f);
    Units g = units(u"1.5x");
    EXPECT_EQ(Qo::PureUcs2(g.data(), 4).asFloat(), 0.0f);
    // The digits start after 600 spaces, so a conversion that looked only at a short leading part
    // would return 0.
    std::u16string longNumber = std::u16string(600, u' ') + u"77";
    Units l = units(longNumber);
    EXPECT_EQ(Qo::PureUcs2(l.data(), int(l.size())).asS32(), 77);
}

TEST(EmbeddedUcs2, SetAsUtf8TruncatesAndKeepsLow16Bits) {
    Qo::EmbeddedUcs2<3> e;
    e.setAsUtf8("abcd", 4);
    EXPECT_EQ(units(e), units(u"abc"));
    std::string emoji = bytes({0xF0, 0x9F, 0x98, 0x80});
    e.setAsUtf8(emoji.data(), 4);
    // U+1F600 loses its upper bits and becomes 0xF600, whereas Ucs2::set refuses the same bytes.
    EXPECT_EQ(units(e), (Units{0xF600}));
    e.setAsUtf8("abc", 0);
    EXPECT_EQ(e.getLength(), 0);
    std::string cut = bytes({'a', 0xE2, 0x82});
    e.setAsUtf8(cut.data(), 3);
    EXPECT_EQ(units(e), units(u"a")) << "a character cut off by the end is not read past it";

    // This constructor widens instead of decoding: with a signed char, 0xE9 is -23, which is
    // 0xFFE9 in 16 bits.
    Qo::EmbeddedUcs2<4> widened("a\xE9");
    EXPECT_EQ(units(widened), (Units{0x61, 0xFFE9}));
    Qo::EmbeddedUcs2<2> capped("abc");
    EXPECT_EQ(capped.getLength(), 2);
}

TEST(Ucs2Format, EightBitTemplatesAreWidenedWithSignInStaticUcs2AndDecodedInUcs2) {
    // A final 0xE9 announces two more bytes that do not follow, so the template is not valid
    // UTF-8, though it can still be widened.
    const std::string templ = bytes({'%', 'n', '=', 0xE9});
    unsigned short storage[16];
    Qo::StaticUcs2 st(storage, 16);
    st.format(Qo::PureString(templ.data(), int(templ.size())), 7);
    EXPECT_EQ(units(st), (Units{'7', '=', 0xFFE9}));

    Qo::Ucs2 s;
    ASSERT_TRUE(s.set("old", 3));
    s.format(Qo::PureString(templ.data(), int(templ.size())), 7);
    // Unlike set, a failed format does not keep the old text: the result is empty but not null.
    EXPECT_EQ(s.getLength(), 0);
    EXPECT_FALSE(s.isNull());

    const std::string utf8 = bytes({'%', 'n', 0xE2, 0x82, 0xAC});
    s.format(Qo::PureString(utf8.data(), int(utf8.size())), 5);
    EXPECT_EQ(units(s), (Units{'5', 0x20AC}));
}

TEST(Ucs2Format, TemplateRulesAndParameterKinds) {
    Units t1 = units(u"%n and %n");
    // A number picks a parameter, and a percent sign right after it is swallowed: %2% gives "b",
    // %1 gives "a". A doubled percent sign prints one, and a lone one at the end prints itself.
    Units t2 = units(u"%2% %1 100%% %");
    // Three cases in one: a parameter that exists, number 5 which was not passed, and the unknown
    // letter x, which is copied together with its percent sign.
    Units t3 = units(u"[%n|%5|%x]");
    Units name = units(u"Zo\u00EB\u20AC");
    Qo::Ucs2 nameStr;
    nameStr.set(name.data(), int(name.size()));

    Qo::Ucs2 s;
    // The 8-bit parameter is widened with its sign, not decoded, so its 0xE9 arrives as 0xFFE9.
    s.format(Qo::PureUcs2(t1.data(), int(t1.size())), -3, "x\xE9");
    EXPECT_EQ(units(s), (Units{'-', '3', ' ', 'a', 'n', 'd', ' ', 'x', 0xFFE9}));
    s.format(Qo::PureUcs2(t2.data(), int(t2.size())), "a", "b");
    EXPECT_EQ(units(s), units(u"b a 100% %"));
    s.format(Qo::PureUcs2(t3.data(), int(t3.size())), nameStr);
    EXPECT_EQ(units(s), units(u"[Zo\u00EB\u20AC||%x]"))
        << "UCS-2 parameters pass unchanged; missing ones print nothing";
    // fs32 fills 5 with zeros to three digits, and fstring puts two spaces before "ab" to reach
    // width 4.
    s.format(Qo::PureUcs2(t1.data(), int(t1.size())), Qo::fs32(5, 3, 2), Qo::fstring("ab", 2, 4, 1));
    EXPECT_EQ(units(s), units(u"005 and   ab"));

    // the template may be the string's own text
    Qo::Ucs2 self;
    Units t4 = units(u"<%n>");
    self.set(t4.data(), int(t4.size()));
    // The template points into the text that is being replaced, so the result has to be complete
    // before the old text is given up.
    self.format(self, 1);
    EXPECT_EQ(units(self), units(u"<1>"));
}

TEST(Ucs2Format, LongResultsGrowPast1024Bytes) {
    std::u16string big(900, u'\u00E9');
    Units b = units(big);
    Qo::Ucs2 param;
    param.set(b.data(), int(b.size()));
    Units t = units(u"%n%n");
    Qo::Ucs2 s;
    s.format(Qo::PureUcs2(t.data(), int(t.size())), param, param);
    // 2 * 900 units are 3600 bytes.
    EXPECT_EQ(s.getLength(), 1800);
    EXPECT_EQ(s[1799], 0xE9);
}

TEST(Ucs2Format, StaticAndEmbeddedStopAtTheirCapacity) {
    unsigned short storage[4];
    Qo::StaticUcs2 st(storage, 4);
    st.format("%n", "abcdefg");
    EXPECT_EQ(units(st), units(u"abcd"));
    // The full result would be "12-34"; what exceeds the three units is dropped without an error.
    Qo::EmbeddedUcs2<3> e;
    e.format("%n-%n", 12, 34);
    EXPECT_EQ(units(e), units(u"12-"));
    Units t = units(u"%n%n%n%n%n%n");
    Qo::EmbeddedUcs2<16> six;
    six.format(Qo::PureUcs2(t.data(), int(t.size())), 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(units(six), units(u"123456"));
}

// Width counts characters and only pads: two characters in width 4 get two spaces, in front for
// alignment 1 and behind for 0. Width 1 does not shorten the text, and -1 asks for no padding.
TEST(Fucs2, EightBitPrintStarsNonAsciiAndHonoursWidth) {
    const unsigned short h[] = {0x48, 0x20AC};
    struct Case {
        int width;
        int alignment;
        const char* expected;
    } cases[] = {
        {-1, 0, "H*"},
        {4, 1, "  H*"},
        {4, 0, "H*  "},
        {1, 1, "H*"},
    };
    for (auto c : cases) {
        Qo::String s;
        s.format("%n", Qo::fucs2(h, 2, c.width, c.alignment));
        EXPECT_EQ(text(s), c.expected);
    }
    // The non-ASCII unit lies deep inside a long text and must still become one star without
    // shifting what follows.
    std::u16string big(300, u'x');
    big[200] = u'\u00E9';
    Units b = units(big);
    Qo::Ucs2 u;
    u.set(b.data(), int(b.size()));
    Qo::String s;
    s.format("%n", u); // UCS-2 strings print through fucs2 in 8-bit text
    std::string expected(300, 'x');
    expected[200] = '*';
    EXPECT_EQ(text(s), expected);
}

TEST(Fucs2, Ucs2OutputWritesUnitsUnchangedIncludingIntoABufferedStream) {
    const unsigned short h[] = {0x48, 0x20AC, 0xFFFF};
    Qo::CompoundArrayOutputStream target;
    // The buffer holds 4 bytes. The first unit takes 2 of them, so the next two units, 4 bytes
    // together, no longer fit and take the other path. Both parts must reach the target in order.
    Qo::BufferedOutputStream buffered(&target, 4, false);
    Qo::fucs2(h, 1).printUcs2(buffered); // fits the buffer
    EXPECT_EQ(buffered.used, 2);
    Qo::fucs2(h + 1, 2).printUcs2(buffered); // does not fit: through write
    buffered.flush();
    Units got(size_t(target.array.getCount()) / 2);
    target.array.copyTo(reinterpret_cast<char*>(got.data()));
    EXPECT_EQ(got, (Units{0x48, 0x20AC, 0xFFFF}));
    buffered.release();
}

TEST(Utf8Util, EncodeAndSize) {
    const unsigned short u[] = {0x41, 0x00E9, 0x20AC};
    // One, two and three bytes for the three units.
    EXPECT_EQ(Qo::Utf8Util::encodedSize(u, 3), 6);
    unsigned char out[8] = {};
    EXPECT_EQ(Qo::Utf8Util::encode(u, 3, out, 8), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    // The first two units use 3 of the 5 bytes; the third needs 3 more and only 2 are left. The
    // result is then -1 and not a partial count.
    unsigned char small[5] = {};
    EXPECT_EQ(Qo::Utf8Util::encode(u, 3, small, 5), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 3), bytes({0x41, 0xC3, 0xA9}))
        << "bytes written stay";
    const unsigned short pair[] = {0xD83D, 0xDE00};
    // Two times 3 bytes. Combined into one character the pair would take 4.
    EXPECT_EQ(Qo::Utf8Util::encodedSize(pair, 2), 6) << "each surrogate on its own";
}

TEST(Utf8Util, DecodersAndAdvance) {
    std::string s = bytes({'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    const char* p = s.data();
    std::vector<int> got;
    // This form takes no end pointer and trusts the lead byte, so the text has to be well formed;
    // the table below uses the bounded form.
    while (p < s.data() + s.size())
        got.push_back(Qo::Utf8Util::getAndAdvance(p));
    EXPECT_EQ(got, (std::vector<int>{'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(Qo::Utf8Util::advance(s.data(), 4), s.data() + 10);

    // A sequence of the right shape but with a forbidden value is consumed whole: F4 90 80 80 is
    // 0x110000, beyond the last code point, and C1 BF is an overlong 0x7F. A cut or broken
    // sequence consumes one byte, so decoding can resume at the next. Nonempty input always moves
    // the pointer.
    struct Case {
        std::string in;
        int value;
        int consumed;
    } cases[] = {
        {"", -1, 0},
        {"a", 'a', 1},
        {bytes({0xC3, 0xA9}), 0xE9, 2},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), 0x10FFFF, 4},
        {bytes({0xF4, 0x90, 0x80, 0x80}), -1, 4},
        {bytes({0xC1, 0xBF}), -1, 2},
        {bytes({0x80}), -1, 1},
        {bytes({0xC3}), -1, 1},
        {bytes({0xE2, 0x28, 0xA1}), -1, 1},
        {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), -1, 1},
    };
    for (const auto& c : cases) {
        const char* q = c.in.data();
        EXPECT_EQ(Qo::Utf8Util::getAndAdvance(q, c.in.data() + c.in.size()), c.value) << c.in;
        EXPECT_EQ(q - c.in.data(), c.consumed) << c.in;
    }
}

TEST(ReadLineUtf8, StoresReplacementForMalformedAndAboveFfff) {
    // A carriage return before the newline is dropped, and each bad sequence gives one U+FFFD.
    // With a limit of 2, the rest of the line is read and discarded, so the next line starts at
    // 'x'. A character cut off by the end of the data vanishes. A lone newline is an empty line,
    // while a lone carriage return gives no line.
    struct Case {
        std::string data;
        int maxCount;
        std::vector<Units> lines;
    } cases[] = {
        {bytes({'a', 0xC3, 0xA9, '\r', '\n', 'b'}), 10, {{'a', 0xE9}, {'b'}}},
        {bytes({0xC0, 0x80, 0xF0, 0x9F, 0x98, 0x80, '\n'}), 10, {{0xFFFD, 0xFFFD}}},
        {bytes({'a', 'b', 'c', 0xE2, 0x82, 0xAC, '\n', 'x'}), 2, {{'a', 'b'}, {'x'}}},
        {bytes({'a', 0xE2, 0x82}), 10, {{'a'}}},
        {bytes({'\r'}), 10, {}},
        {bytes({'\n'}), 10, {{}}},
    };
    for (const auto& c : cases) {
        Qo::MemoryInputStream in(c.data.data(), int(c.data.size()));
        Qo::Ucs2 line;
        std::vector<Units> got;
        while (in.readLine_utf8(line, c.maxCount))
            got.push_back(units(line));
        EXPECT_EQ(got, c.lines);
    }
    std::string longLine(1500, 'z');
    Qo::MemoryInputStream in(longLine.data(), int(longLine.size()));
    Qo::Ucs2 line;
    // The limit of 2000 is above the length, so the 1500 units must come back uncut.
    ASSERT_TRUE(in.readLine_utf8(line, 2000));
    EXPECT_EQ(line.getLength(), 1500);
}
