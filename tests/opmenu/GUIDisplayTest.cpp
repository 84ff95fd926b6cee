// Text placement of the menu's drawing surface on the demo table's menu font (3 x 5 glyphs
// advancing 4 columns, blanks 3), and the duration texts of the audits.

#include "opmenu/OpMenuFixture.h"

#include <cmath>
#include <limits>

namespace omtest {
namespace {

// Widens char by char, which is right for ASCII only; the accented text below is therefore a u""
// literal.
std::u16string U(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}
Qo::PureUcs2 P(const std::u16string& text) {
    return Qo::PureUcs2(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()));
}
Qo::PureString S(const char* text) {
    return Qo::PureString(text);
}
// Glyph rows start 2 below a line's top (7 high). 30 letters and 2 blanks: 126 dots; 31 letters and a blank:
// 127.
const std::u16string wide126 =
    U(std::string(10, 'A') + " " + std::string(10, 'A') + " " + std::string(10, 'A'));
// One dot wider than the text above. 126 still counts as fitting, 127 scrolls.
const std::u16string wide127 = U(std::string(15, 'A') + " " + std::string(16, 'A'));

class GUIDisplayTest : public OpMenuTest {
protected:
    void SetUp() override {
        OpMenuTest::SetUp();
        Start();
    }
    // Draws one text on a cleared buffer with a fresh display record and returns TextAt's answer,
    // which in these tests is start column + text width + 3: "AB" at column 7 gives 7 + 8 + 3 =
    // 18. The menu's idleTicks carry over between calls, so scrolling tests set them first.
    int Draw(const char* h, const char* v, const std::u16string& text, bool blink = false,
             bool blinkOn = true, float minX = 0.0f) {
        Device().clearPresentBuffer(0);
        GUIDisplay display = Display(blinkOn);
        return display.TextAt(S(h), S(v), P(text), blink, minX);
    }
    // Scans row by row, so the first hit is the topmost. Only the value 2 counts as lit, and -1
    // means that nothing was drawn.
    int FirstLitRow() {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x)
                if (Device().presentBuffer[y * 128 + x] == 2)
                    return y;
        return -1;
    }
};

TEST_F(GUIDisplayTest, ATextThatFitsIsPlacedByCodeOrNumber) {
    // The right edge for R is column 126, so 126 dots start at 126 - 126 = 0 and the answer is 0 +
    // 126 + 3 = 129.
    EXPECT_EQ(Draw("R", "0", wide126), 129);
    EXPECT_EQ(FirstLitColumn(), 0) << "126 dots at R start at column 0";
    const struct {
        const char* h;
        const char* v;
        int column; // returned
        int firstColumn;
        int firstRow;
    } cases[] = {
        {"L", "T", 11, 0, 0},     {"l", "u", 11, 0, 0},   {"R", "B", 129, 118, 25},
        {"r", "d", 129, 118, 25}, {"C", "C", 70, 59, 13}, {"c", "c", 70, 59, 13},
        {"7", "3", 18, 7, 3},     {"X", "10", 11, 0, 10}, {"-5", "10", 11, 0, 10},
    };
    // "AB" is 8 dots wide: R starts at 126 - 8 = 118 and C at (126 - 8) / 2 = 59. A number as the
    // row is the first lit row itself, and a column that is no number or is negative becomes 0.
    for (const auto& c : cases) {
        EXPECT_EQ(Draw(c.h, c.v, U("AB")), c.column) << c.h << " " << c.v;
        EXPECT_EQ(FirstLitColumn(), c.firstColumn) << c.h << " " << c.v;
        EXPECT_EQ(FirstLitRow(), c.firstRow) << c.h << " " << c.v;
    }
    // minX holds right-aligned and centred text off the left part.
    EXPECT_EQ(Draw("R", "0", U("AB"), false, true, 120.0f), 131);
    // Without minX the text would start at 118; the limit moves it to 120 and the answer to 120 +
    // 8 + 3 = 131.
    EXPECT_EQ(FirstLitColumn(), 120);
}

TEST_F(GUIDisplayTest, HiddenBlinkingTextStillAnswersItsEndAndUnreadableRowsDrawNothing) {
    // In the dark half of the blink nothing is painted, yet the end is the same, so whatever is
    // placed after the text does not jump.
    EXPECT_EQ(Draw("L", "0", U("AB"), true, false), 11);
    EXPECT_EQ(FirstLitColumn(), -1);
    EXPECT_EQ(Draw("L", "0", U("AB"), true, true), 11);
    EXPECT_EQ(FirstLitColumn(), 0);
    // "X" was accepted as a column above, but as a row it draws nothing. The answer depends on the
    // column alone and stays 11.
    for (const char* v : {"X", "", "nan", "1e30"}) {
        EXPECT_EQ(Draw("L", v, U("AB")), 11) << v;
        EXPECT_EQ(FirstLitColumn(), -1) << v;
    }
    // A column that is not a number or is far too large must not overflow the int answer, so it
    // stops at the largest int.
    EXPECT_EQ(Draw("nan", "0", U("AB")), std::numeric_limits<int>::max()) << "saturated";
    EXPECT_EQ(FirstLitColumn(), -1);
    EXPECT_EQ(Draw("1e30", "0", U("AB")), std::numeric_limits<int>::max());
    EXPECT_EQ(FirstLitColumn(), -1);
}

TEST_F(GUIDisplayTest, TextWiderThanTheDisplayScrollsWithTheIdleTicksWhateverItsCode) {
    for (const char* h : {"L", "C", "R", "0"}) {
        // The scroll position follows idleTicks; at 0 the text stands at its start, whichever code
        // asked for it.
        Menu().idleTicks = 0;
        EXPECT_EQ(Draw(h, "0", wide127, true, false), 130) << h;
        EXPECT_EQ(FirstLitColumn(), 0) << h << ": scrolling ignores blinking";
    }
    // 40 characters of 4 columns make 160 dots, too wide for the 128 columns.
    const std::u16string long40 = U("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    Menu().idleTicks = 0;
    Draw("L", "0", long40);
    EXPECT_TRUE(Page("scroll_tick_0"));
    Menu().idleTicks = 120;
    Draw("L", "0", long40);
    EXPECT_TRUE(Page("scroll_tick_120")) << "the end shows";
    // One round takes 240 ticks here: the end shows at 120, and at 240 the picture equals the one
    // at 0.
    Menu().idleTicks = 240;
    Draw("L", "0", long40);
    EXPECT_TRUE(Page("scroll_tick_0")) << "back at the start";
}

TEST_F(GUIDisplayTest, OnlyAToZAreUpperCased) {
    // The font lays out upper case only; "é" is no letter of it and keeps its width.
    EXPECT_EQ(Draw("L", "0", U("ab")), Draw("L", "0", U("AB")));
    EXPECT_TRUE(Page("text_ab"));
    Draw("L", "0", U("AB"));
    EXPECT_TRUE(Page("text_ab"));
    const std::u16string accented = u"\u00e9";
    // 0 + 4 + 3: the character advances 4 columns like a letter, not 3 like a blank, though
    // nothing is lit.
    EXPECT_EQ(Draw("L", "0", accented), 7);
    EXPECT_EQ(FirstLitColumn(), -1) << "no glyph for it: the font's lowest, the blank";
}

// Rounding comes before the split into fields, so a carry runs through: 59.5 becomes 60 and gives
// 00:01:00, and 86399.5 becomes 86400 and gives a full day. Rounding the seconds field alone would
// show 60. Negative, NaN and huge times give zero.
TEST_F(GUIDisplayTest, DurationsRoundTheWholeTimeFirst) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "00:00:00"},           {3725.2f, "01:02:05"},        {59.5f, "00:01:00"},
        {86400.0f, "1 Tag 00:00:00"}, {86399.5f, "1 Tag 00:00:00"}, {90061.0f, "1 Tag 01:01:01"},
        {std::nanf(""), "00:00:00"},  {1e30f, "00:00:00"},          {-5.0f, "00:00:00"},
    };
    for (const auto& c : cases) {
        const GLUcs2 text = Sec2Time(table.get(), c.seconds);
        EXPECT_EQ(gltest::ToU16(text), U(c.text)) << c.seconds;
    }
}

} // namespace
} // namespace omtest
