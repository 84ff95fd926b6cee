/*
 * Pins down the results of the hex, tokenizing, prefix, replacement and byte-order helpers and of
 * the checks on file names and relative paths. Tables of inputs drive the parsing, tokenizing and
 * name checks, and a failing row prints its input. Text goes to the library through view as a
 * pointer and a length, and tokenize copies the resulting pieces into std::string so that they
 * compare by content. The byte-order values hold on a little-endian host.
 */
#include "PlatformLib/Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wraps the string's own characters, so the string must outlive the result and Replace can write
// through it. Passing the length keeps embedded zero bytes.
Qo::PureString view(const std::string& s) {
    return Qo::PureString(s.data(), (int)s.size());
}

std::vector<std::string> tokenize(const std::string& text, const char* separators, char quote) {
    Qo::DynamicArray<Qo::PureString> out;
    out.add(Qo::PureString("stale")); // emptied first
    PlatformLib::Tokenize(view(text), Qo::PureString(separators), quote, out);
    std::vector<std::string> pieces;
    for (int i = 0; i < out.count; ++i)
        pieces.emplace_back(out.items[i].getText(), out.items[i].getLength());
    return pieces;
}

} // namespace

TEST(Utils, ParseHexFoldsEveryCharacter) {
    struct Case {
        const char* text;
        uint64_t expected;
    };
    // A character that is no hex digit is not rejected: it counts as its code minus '0', kept to
    // one byte. So 'g' gives 103 - 48 = 55, '-' gives 45 - 48 = -3, which is 253, and 'X' gives 88
    // - 48 = 40.
    const Case cases[] = {
        {"0x1F", 31},
        {"1f", 31},
        {"0x", 0},
        {"", 0},
        {"g", 55},
        {"-", 253},
        {"0", 0},
        {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFULL},
        {"1FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFULL}, // modulo 2^64
        {"0X1F", 40 * 256 + 1 * 16 + 15},             // only a lower-case prefix is skipped
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformLib::ParseHex(Qo::PureString(c.text)), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(PlatformLib::ParseHexChr('A'), 10);
    EXPECT_EQ(PlatformLib::ParseHexChr('f'), 15);
    EXPECT_EQ(PlatformLib::ParseHexChr('9'), 9);
    EXPECT_EQ(PlatformLib::ParseHexChr('-'), 253);
}

TEST(Utils, TokenizeSplitsOutsideQuotesAndDropsEmptyPieces) {
    struct Case {
        std::string text;
        const char* separators;
        std::vector<std::string> expected;
    };
    // Each character of the separator string splits on its own. In the first row the comma and the
    // space after a leave an empty piece between them, which is dropped, while the quotes protect
    // the ", " inside b, c and are then stripped.
    const Case cases[] = {
        {"a, \"b, c\",,d", ", ", {"a", "b, c", "d"}},
        {"", ",", {}},
        {";;", ";", {}},
        {";a;", ";", {"a"}},
        {"one two", " ", {"one", "two"}},
        {"\"\"", ",", {""}},               // a quoted empty piece is narrowed to nothing
        {"x\"y,z\"w", ",", {"x\"y,z\"w"}}, // quotes inside a piece stay
        {"\"open, never closed", ",", {"\"open, never closed"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokenize(c.text, c.separators, '"'), c.expected) << c.text;
}

TEST(Utils, StrLeftReplaceAndByteOrder) {
    Qo::PureString abc("abc");
    EXPECT_EQ(PlatformLib::StrLeft(abc, 5), abc);
    EXPECT_EQ(PlatformLib::StrLeft(abc, 2), Qo::PureString("ab"));
    // The result points at the source's characters instead of a copy, so it lives no longer than
    // they do.
    EXPECT_EQ(PlatformLib::StrLeft(abc, 2).getText(), abc.getText());
    EXPECT_EQ(PlatformLib::StrLeft(abc, -1).getLength(), 0);

    std::string text = "a.b.c";
    EXPECT_EQ(PlatformLib::Replace(view(text), '.', '/'), 2);
    EXPECT_EQ(text, "a/b/c");
    EXPECT_EQ(PlatformLib::Replace(view(text), '#', '!'), 0);
    EXPECT_EQ(text, "a/b/c");

    // Swapping the two bytes turns 0x1234 into 0x3412 on a little-endian host; a big-endian one
    // would return the value unchanged.
    EXPECT_EQ(PlatformLib::ToNBOUI16(0x1234), 0x3412);
    EXPECT_EQ(PlatformLib::ToNBOI16(0x0102), 0x0201);
    EXPECT_EQ(PlatformLib::ToNBOUI32(0x01020304u), 0x04030201u);
    EXPECT_EQ(PlatformLib::FromNBOI32(PlatformLib::ToNBOI32(-2)), -2);
    EXPECT_EQ(PlatformLib::ToNBOUI64(0x0102030405060708ULL), 0x0807060504030201ULL);
    EXPECT_EQ(PlatformLib::FromNBOI64(PlatformLib::ToNBOI64(-5)), -5);
    EXPECT_EQ(PlatformLib::ToNBOF32(1.5f), 1.5f);
    EXPECT_EQ(PlatformLib::FromNBOF64(2.5), 2.5);
    EXPECT_EQ(PlatformLib::ToLEUI32(0x01020304u), 0x01020304u);
    EXPECT_EQ(PlatformLib::FromLEUI64(7), 7u);
}

TEST(Utils, FileNamesFromOutsideDataAreChecked) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Two adjacent dots refuse a name even in the middle, as in a..b, but one leading dot is
    // accepted. The longest accepted name has 255 characters.
    const Case cases[] = {
        {"save.dat", true},
        {"a..b", false},
        {"..", false},
        {".", false},
        {"", false},
        {"dir/file", false},
        {"/abs", false},
        {std::string("a\0b", 3), false},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {".hidden", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformLib::IsSafeFileName(view(c.name)), c.safe) << c.name;
    EXPECT_FALSE(PlatformLib::IsSafeFileName(Qo::PureString()));

    struct PathCase {
        std::string path;
        bool safe;
    };
    // Here ".." counts only as a whole component: a..b/c passes, although a..b fails as a file
    // name.
    const PathCase paths[] = {
        {"x.dat", true},   {"saves/x.dat", true}, {"a..b/c", true},       {"../x", false},
        {"a/../x", false}, {"a/..", false},       {"/etc/passwd", false}, {std::string("x\0y", 3), false},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(PlatformLib::IsSafeRelativePath(view(c.path)), c.safe) << c.path;
}
