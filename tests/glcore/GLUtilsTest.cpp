/*
 * Exercises the score formatter, the bit, rounding, string and path helpers, and the profiler.
 * Point2Str takes its suffix and separator texts from the installed host interface, so those tests
 * fill the tables of a FakeGLInterface first and then compare the returned text or the lookups the
 * fake recorded. The numeric helpers need no host and run over tables of cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "PlatformLib/ShellServices.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "glcore/support/FakeGLInterface.h"

namespace {

using gltest::FakeGLInterface;
using gltest::ScopedGLInterface;
using gltest::ToU16;

class Point2StrTest : public ::testing::Test {
protected:
    // The two tables hold different words for the same keys, so the printed suffix shows which
    // language was used.
    Point2StrTest() {
        host.localized["Million"] = u"Mio.";
        host.localized["Million_s"] = u"Mios.";
        host.english["Million"] = u"Million";
        host.english["Million_s"] = u"Millions";
    }

    // Declaration order matters: the next member binds to this host, so the host has to be built
    // before it and destroyed after it.
    FakeGLInterface host;
    ScopedGLInterface installed{host};
    GLEngine engine{100, 20, 0};
};

// The suffix appears only when the score divides evenly by a million: 2,500,000 keeps its digits,
// while 1,000,000,000,000 becomes 1,000,000 with the plural suffix. Zero also divides evenly but
// stays a plain 0.
TEST_F(Point2StrTest, GroupsDigitsAndNamesWholeMillions) {
    struct Case {
        unsigned long long points;
        bool millions;
        std::u16string text;
    } cases[] = {
        {0, false, u"0"},
        {0, true, u"0"},
        {7, false, u"7"},
        {999, true, u"999"},
        {1000, false, u"1,000"},
        {1234567, false, u"1,234,567"},
        {1000000, false, u"1,000,000"},
        {1000000, true, u"1 Mio."},
        {3000000, true, u"3 Mios."},
        {2500000, true, u"2,500,000"},
        {1000000000000ull, true, u"1,000,000 Mios."},
        {18446744073709551615ull, false, u"18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToU16(Point2Str(&engine, c.points, c.millions)), c.text) << c.points << " " << c.millions;
}

// Localized text needs both the engine flag and the host setting; either one being off makes the
// lookup ask for English.
TEST_F(Point2StrTest, AskForEnglishUnlessTheEngineFollowsTheLocalizationSetting) {
    struct Case {
        bool engineLocalized;
        bool localizationEnabled;
        bool englishOnly;
        std::u16string text;
    } cases[] = {
        {true, true, false, u"3 Mios."},
        {true, false, true, u"3 Millions"},
        {false, true, true, u"3 Millions"},
        {false, false, true, u"3 Millions"},
    };
    for (const Case& c : cases) {
        engine.SetLocalizedTexts(c.engineLocalized);
        host.localizationEnabled = c.localizationEnabled;
        // The host outlives the loop pass, so old lookups would spoil the count of one expected
        // below.
        host.lookups.clear();
        EXPECT_EQ(ToU16(Point2Str(&engine, 3000000, true)), c.text);
        ASSERT_EQ(host.LookupCount("Million_s"), 1);
        for (const auto& lookup : host.lookups) {
            if (lookup.first == "Million_s") {
                EXPECT_EQ(lookup.second, c.englishOnly) << c.engineLocalized << c.localizationEnabled;
            }
        }
    }
    // Without an engine the lookup asks for English, and the suffix is the first text requested,
    // hence index 0.
    host.lookups.clear();
    Point2Str(nullptr, 1000000, true);
    ASSERT_EQ(host.LookupCount("Million"), 1);
    EXPECT_EQ(host.lookups[0], std::make_pair(std::string("Million"), true));
}

// A separator is used only if it is exactly one UTF-16 unit long, which a no-break space is. Empty
// and two-unit texts give the comma.
TEST(Point2StrSeparator, OneCharacterTextIsTakenLongerFallsBackToComma) {
    struct Case {
        std::u16string separator;
        std::u16string text;
    } cases[] = {
        {u".", u"1.234.567"},
        {u"\u00A0", u"1\u00A0234\u00A0567"},
        {u"::", u"1,234,567"},
        {u"", u"1,234,567"},
    };
    for (const Case& c : cases) {
        FakeGLInterface host;
        host.localized["Score_Separator_Char"] = c.separator;
        ScopedGLInterface installed(host);
        EXPECT_EQ(ToU16(Point2Str(nullptr, 1234567, false)), c.text);
    }
}

// The number comes to 18,446,744,073,709 millions, which is 18 characters with its commas. The
// 300-unit suffix must be cut so that the result fits 127 units with the digits intact.
TEST_F(Point2StrTest, StaysWithin127UnitsWithALongSuffix) {
    host.localized["Million_s"] = std::u16string(300, u'M');
    const GLUcs2 text = Point2Str(&engine, 18446744073709000000ull, true);
    EXPECT_LE(text.GetLength(), 127);
    EXPECT_EQ(ToU16(text).substr(0, 18), u"18,446,744,073,709");
}

// Bits count from the lowest, so 0x50 (binary 1010000) has first bit 4 and two bits set. The sign
// bit counts like the others, and a zero mask gives -1.
TEST(GLBits, FirstBitAndBitCount) {
    struct Case {
        int mask;
        int first;
        int count;
    } cases[] = {
        {0, -1, 0},  {1, 0, 1},           {0x00000050, 4, 2}, {int(0x80000000u), 31, 1},
        {-1, 0, 32}, {0x7FFFFFFF, 0, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFirstBit(c.mask), c.first) << std::hex << c.mask;
        EXPECT_EQ(GetBitNum(c.mask), c.count) << std::hex << c.mask;
    }
}

TEST(GLNumbers, RoundGoesHalfAwayFromZeroAndClampsToIntLimits) {
    struct Case {
        float value;
        int rounded;
    } cases[] = {
        {2.5f, 3},
        {-2.5f, -3},
        {-0.5f, -1},
        {0.49f, 0},
        {-0.49f, 0},
        {0.0f, 0},
        {1.5f, 2},
        {1e20f, std::numeric_limits<int>::max()},
        {-1e20f, std::numeric_limits<int>::min()},
        {2147483648.0f, std::numeric_limits<int>::max()},
        {-2147483648.0f, std::numeric_limits<int>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
    // This value is one past 2^53 in magnitude, which a double cannot hold, so a detour through
    // floating point would change it.
    EXPECT_EQ(Round(-9007199254740993LL), -9007199254740993LL);
}

TEST(GLNumbers, StrLenAndIsNumeric) {
    EXPECT_EQ(StrLen("Timer"), 5);
    EXPECT_EQ(StrLen(""), 0);
    EXPECT_EQ(StrLen(nullptr), 0);
    // The counter is an int because a signed char could never reach 128 to end the loop.
    for (int c = -128; c < 128; ++c)
        EXPECT_EQ(IsNumeric(char(c)), c >= '0' && c <= '9') << c;
}

TEST(GLRootDir, IsTheDocumentFolderWithAFinalSlash) {
    setDocumentPath(Qo::PureString("/tmp/glcore-docs"));
    const GLStr root = GetRootDir();
    EXPECT_EQ(std::string(root.GetText(), size_t(root.GetLength())), "/tmp/glcore-docs/");
    // The path is set through a free function and would otherwise carry over into later tests.
    setDocumentPath(Qo::PureString(""));
}

TEST(GLProfiler, BracketsWithTheHostTimeAndRecordsNothingElse) {
    FakeGLInterface host;
    ScopedGLInterface installed(host);
    // The clock is set before Start because Start takes its time from the host.
    host.clock = 12.5f;
    GLProfiler profiler;
    profiler.Start("Initializing types", true);
    EXPECT_TRUE(profiler.IsRunning());
    EXPECT_EQ(profiler.GetStartTime(), 12.5f);
    EXPECT_EQ(std::string(profiler.GetName().GetText()), "Initializing types");
    profiler.Stop("Types", 500);
    EXPECT_FALSE(profiler.IsRunning());
}

} // namespace
