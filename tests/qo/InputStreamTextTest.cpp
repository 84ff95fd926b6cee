/*
 * Feeds small byte tables through memory streams and checks how Qo::InputStream turns them into
 * characters, lines and strings with a length in front. The tests look at the state left behind as
 * well as the result: position, failed flag and the string passed in. Running out of data is a
 * plain false for read_utf8 and read_1l, while fread_4ln marks the stream as failed and calls its
 * error handler.
 */
#include "Qo/InputStream.h"
#include "support/FakeInputStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace input_stream_text_test {

using qotest::CountingErrorHandler;

namespace {

// A null string comes out as "" here, so null and empty look alike; tests that care also ask
// isNull().
std::string text(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

} // namespace

TEST(InputStreamUtf8, ReadUtf8Table) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<int> chars; // one entry per successful call; the next call fails
        // Includes what the failing call itself consumed: {0xE2, 0x82} yields no character and
        // still ends at 2.
        long long consumedAtFalse;
    };
    // A malformed sequence is a successful call that yields -1, and reading goes on behind it. In
    // {0xC3, 'x', 'y'} the 'x' is taken as the missing continuation and lost, so the next call
    // gives 'y'. A valid one: 0xE2 0x82 0xAC carries 2, 2 and 0x2C, making 0x2000 + 0x80 + 0x2C =
    // 0x20AC.
    const Case cases[] = {
        {{'A'}, {'A'}, 1},
        {{0xC3, 0xA9}, {0xE9}, 2},
        {{0xE2, 0x82, 0xAC}, {0x20AC}, 3},
        {{0xF0, 0x9F, 0x98, 0x80}, {0x1F600}, 4},
        {{0xF4, 0x8F, 0xBF, 0xBF}, {0x10FFFF}, 4},
        {{0xED, 0xA0, 0x80}, {0xD800}, 3},   // surrogates are accepted
        {{0xC0, 0x80, 'x'}, {-1, 'x'}, 3},   // overlong NUL: both bytes consumed
        {{0xE0, 0x9F, 0xBF}, {-1}, 3},       // overlong three-byte form
        {{0xF0, 0x8F, 0xBF, 0xBF}, {-1}, 4}, // overlong four-byte form
        {{0xF4, 0x90, 0x80, 0x80}, {-1}, 4}, // above U+10FFFF
        {{0x80, 'x'}, {-1, 'x'}, 2},         // lone continuation: one byte
        {{0xF8, 'x'}, {-1, 'x'}, 2},         // 11111xxx lead
        {{0xC3, 'x', 'y'}, {-1, 'y'}, 3},    // missing continuation consumes the offender
        {{0xE2, 0x82}, {}, 2},               // truncated at the end: false
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        Qo::MemoryInputStream s(c.bytes.data(), int(c.bytes.size()));
        std::vector<int> got;
        int ch;
        while (s.read_utf8(ch))
            got.push_back(ch);
        EXPECT_EQ(got, c.chars) << "case with " << c.bytes.size() << " bytes, first "
                                << (c.bytes.empty() ? 0 : c.bytes[0]);
        EXPECT_EQ(s.position(), c.consumedAtFalse);
        EXPECT_FALSE(s.hasFailed());
    }
}

TEST(InputStreamLines, ReadLineTableForBothStringForms) {
    struct Case {
        std::string data;
        int maxLength;
        std::vector<std::string> lines; // then false
    };
    // '\r' is dropped wherever it stands, and characters beyond maxLength are consumed but not
    // stored: "abcd\r\nnext" with 3 gives "abc", then "nex". Data without a final '\n' is still a
    // line if something was stored, so "\r" alone gives false.
    const Case cases[] = {
        {"abcdef\nxy", 3, {"abc", "xy"}},
        {"\r\n", 10, {""}},
        {"\r", 10, {}},
        {"", 10, {}},
        {"a\r\rb\r\nc\n\n", 10, {"ab", "c", ""}},
        {"abc\n", 3, {"abc"}},
        {"abcd\r\nnext", 3, {"abc", "nex"}},
        {"one\ntwo", 0, {""}}, // nothing stored before the end of data: false
    };
    for (const Case& c : cases) {
        {
            Qo::MemoryInputStream s(c.data.data(), int(c.data.size()));
            char storage[256];
            Qo::StaticString line(storage);
            std::vector<std::string> got;
            while (s.readLine(line, c.maxLength))
                got.push_back(text(line));
            EXPECT_EQ(got, c.lines) << "StaticString over \"" << c.data << "\"";
            // The failing call empties a StaticString, whereas the String form below keeps its
            // text.
            EXPECT_EQ(line.getLength(), 0);
        }
        {
            Qo::MemoryInputStream s(c.data.data(), int(c.data.size()));
            // Equals no expected line, so a first read that fails and still writes would show.
            Qo::String line("unchanged");
            std::vector<std::string> got;
            while (s.readLine(line, c.maxLength))
                got.push_back(text(line));
            EXPECT_EQ(got, c.lines) << "String over \"" << c.data << "\"";
            EXPECT_EQ(text(line), got.empty() ? "unchanged" : got.back())
                << "a failed read leaves the string";
        }
    }
}

TEST(InputStreamLines, StringFormHoldsLinesPast1024Characters) {
    std::string longLine(3000, 'q');
    // The odd character makes a lost or shifted block visible, which 3000 equal ones would hide.
    longLine[1500] = 'r';
    std::string data = longLine + "\nend";
    Qo::MemoryInputStream s(data.data(), int(data.size()));
    Qo::String line;
    ASSERT_TRUE(s.readLine(line, 2000));
    EXPECT_EQ(text(line), longLine.substr(0, 2000));
    // The 1000 characters over the limit were skipped by the first call, so this one starts behind
    // the '\n'.
    ASSERT_TRUE(s.readLine(line, 2000));
    EXPECT_EQ(text(line), "end");
    EXPECT_FALSE(s.readLine(line, 2000));

    Qo::MemoryInputStream t(data.data(), int(data.size()));
    ASSERT_TRUE(t.readLine(line, 1024));
    EXPECT_EQ(line.getLength(), 1024);
}

TEST(InputStreamLines, EmptyLineGivesTheEmptyNotTheNullString) {
    Qo::MemoryInputStream s("\n", 1);
    Qo::String line;
    ASSERT_TRUE(s.readLine(line, 10));
    EXPECT_FALSE(line.isNull());
    EXPECT_EQ(line.getLength(), 0);
}

TEST(InputStreamStrings, Read1lReadsTheLengthThenTheText) {
    const uint8_t data[] = {3, 'a', 'b', 'c', 0, 5, 'x', 'y'};
    Qo::MemoryInputStream s(data, sizeof(data));
    // 255 is the largest length one byte can announce.
    char storage[255];
    Qo::StaticString str(storage);
    ASSERT_TRUE(s.read_1l(str));
    EXPECT_EQ(text(str), "abc");
    ASSERT_TRUE(s.read_1l(str));
    EXPECT_EQ(str.getLength(), 0);
    EXPECT_FALSE(s.read_1l(str)) << "5 announced, 2 there";
    EXPECT_EQ(str.getLength(), 5) << "the length is set first";
    EXPECT_FALSE(s.read_1l(str));
    EXPECT_FALSE(s.hasFailed());
}

TEST(InputStreamStrings, Fread4lnTable) {
    struct Case {
        std::vector<uint8_t> data;
        bool isNull;
        std::string textValue;
        bool fails;
        long long positionAfter;
    };
    // The length is four bytes, lowest first, so {3, 0, 0, 0} is 3. A refused length leaves the
    // position at 4: the text bytes are not consumed, and the old string is replaced by null.
    const Case cases[] = {
        {{3, 0, 0, 0, 'a', 'b', 'c', 'z'}, false, "abc", false, 7},
        {{0, 0, 0, 0, 'z'}, false, "", false, 4},
        {{0xFF, 0xFF, 0xFF, 0xFF, 'z'}, true, "", false, 4},     // -1: null, 4 bytes only
        {{0xFE, 0xFF, 0xFF, 0xFF, 'z'}, true, "", true, 4},      // -2: a failed read
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}, true, "", true, 4}, // far beyond the data
        {{4, 0, 0, 0, 'a', 'b', 'c'}, true, "", true, 4},        // one byte beyond
        {{4, 0}, true, "", true, 2},                             // the length itself is cut
    };
    for (const Case& c : cases) {
        Qo::MemoryInputStream s(c.data.data(), int(c.data.size()));
        CountingErrorHandler handler;
        s.errorHandler = &handler;
        Qo::String str("old");
        s.fread_4ln(str);
        EXPECT_EQ(str.isNull(), c.isNull) << c.textValue;
        EXPECT_EQ(text(str), c.textValue);
        EXPECT_EQ(s.hasFailed(), c.fails);
        EXPECT_EQ(handler.count, c.fails ? 1 : 0);
        EXPECT_EQ(s.position(), c.positionAfter);
    }
}

TEST(InputStreamStrings, Fread4lnChecksTheLengthAgainstTheAreaEnd) {
    std::vector<uint8_t> data = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    qotest::FakeInputStream s(data, 64);
    // Leaves 4 bytes after the length field. The announced 5 would fit the data, which holds 6
    // there, so the refusal can come from the area end alone.
    s.areaEnd = 8;
    Qo::String str("old");
    s.fread_4ln(str);
    EXPECT_TRUE(str.isNull());
    EXPECT_TRUE(s.hasFailed());
}

} // namespace input_stream_text_test
