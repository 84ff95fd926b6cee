/*
 * Checks the constant objects, which emit their stored value when asked through "get", and the
 * converter that turns a score into text. Objects are loaded from a snippet or made directly,
 * probes are attached to their outputs, a slot is called and the shared event log is compared. The
 * score tests also fill the text tables of a fake host, because the million word and the digit
 * separator are looked up there. The log must be cleared between calls, and the host has to be in
 * place before the engine is made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Constants.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

// The member order matters: the host is built first, then installed, then the engine is made.
// Destruction runs the other way round, so the engine is gone before the host is taken out and
// destroyed.
class ConstantTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }

    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    gltest::TestEngine engine;
};

TEST_F(ConstantTest, DefaultsAndGivenValuesAreEmittedAsNumber) {
    // A trap for the text constant: if it translated its value, "Key" would come out as "Looked
    // up". It must be emitted as it stands, without asking the host.
    host.english["Key"] = u"Looked up";
    gltest::Snippet snippet({"ConstBOOL", "ConstINT", "ConstFLOAT", "ConstSTRING", "IntConst"});
    snippet.Object("b", "ConstBOOL").Object("i", "ConstINT").Object("f", "ConstFLOAT");
    snippet.Object("s", "ConstSTRING").Object("n", "IntConst");
    snippet.Object("gb", "ConstBOOL").Property("gb", "Const", "True");
    snippet.Object("gi", "ConstINT").Property("gi", "Const", "-9");
    snippet.Object("gf", "ConstFLOAT").Property("gf", "Const", "2.5");
    snippet.Object("gs", "ConstSTRING").Text("gs", "Const", "Key");
    snippet.Object("gn", "IntConst").Property("gn", "Number", "42");
    gltest::LoadSnippet(engine, snippet);
    for (const char* key : {"b", "i", "f", "s", "n", "gb", "gi", "gf", "gs", "gn"}) {
        GLTarget* constant = gltest::FindKey(engine, key);
        // The prefix tells the ten constants apart, since all of them use the same output name.
        Watch(engine, constant, {"number"}, std::string(key) + ".");
        Slot(constant, "get");
    }
    EXPECT_EQ(Events(),
              Lines({"b.number false", "i.number 0", "f.number 0", "s.number ", "n.number 0",
                     "gb.number true", "gi.number -9", "gf.number 2.5", "gs.number Key", "gn.number 42"}));
    // The text constant is no display-text key.
    EXPECT_TRUE(host.lookups.empty());
}

TEST_F(ConstantTest, ValuesAreSavedAndLoaded) {
    auto* i = engine.Make<ConstINT>("i");
    auto* s = engine.Make<ConstSTRING>("s");
    auto* b = engine.Make<ConstBOOL>("b");
    i->SetConst(7);
    GLUcs2 text;
    text.Set("kept");
    s->SetConst(text);
    b->SetConst(true);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Every value is overwritten after saving, so the checks below can pass only if the load
    // brings the old ones back.
    i->SetConst(1);
    s->SetConst(GLUcs2());
    b->SetConst(false);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(i->GetConst(), 7);
    EXPECT_EQ(gltest::ToU16(s->GetConst()), u"kept");
    EXPECT_TRUE(b->GetConst());
}

// ---- score texts ------------------------------------------------------------------------

class Point2StringTest : public ConstantTest {
protected:
    // Runs one score through a new converter and returns the emitted text without the probe's
    // prefix. The counter gives each converter its own name, so a test can call this many times on
    // one engine.
    std::string Score(long long points, bool convertMillion = true, bool upperCase = false) {
        auto* p = engine.Make<Point2String>("p" + std::to_string(++made));
        p->SetconvertMillion(convertMillion);
        p->SetupperCase(upperCase);
        Watch(engine, p, {"str"}, "p" + std::to_string(made) + ".");
        ClearEvents();
        Slot(p, "point", points);
        const Lines events = Events();
        // This has to be EXPECT: ASSERT returns without a value and does not compile in a function
        // that returns a string. The check for an empty log below therefore guards the access to
        // the first event.
        EXPECT_EQ(events.size(), 1u);
        const std::string prefix = "p" + std::to_string(made) + ".str ";
        return events.empty() ? "" : events[0].substr(prefix.size());
    }
    int made = 0;
};

TEST_F(Point2StringTest, GroupsDigitsAndNamesWholeMillions) {
    host.english["Million"] = u"Million";
    host.english["Million_s"] = u"Millions";
    engine.SetLocalizedTexts(false);
    // Only a whole, nonzero multiple of a million gets a word: 1 takes "Million", larger counts
    // "Million_s", and the count itself is grouped too. The points are read as unsigned 64-bit, so
    // -1 shows as 2^64 - 1. -1000000 becomes 18446744073708551616, which leaves a remainder of
    // 551616 and so gets no word.
    const struct {
        long long points;
        bool convertMillion;
        const char* text;
    } cases[] = {
        {0, true, "0"},
        {0, false, "0"},
        {7, true, "7"},
        {999, true, "999"},
        {1000, true, "1,000"},
        {1234567, true, "1,234,567"},
        {1000000, true, "1 Million"},
        {2000000, true, "2 Millions"},
        {1500000, true, "1,500,000"},
        {1000000000, true, "1,000 Millions"},
        {3000000, false, "3,000,000"},
        {-1, true, "18,446,744,073,709,551,615"},
        {-1000000, true, "18,446,744,073,708,551,616"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Score(c.points, c.convertMillion), c.text) << c.points << " " << c.convertMillion;
}

TEST_F(Point2StringTest, MillionWordFollowsTheLocalisationSwitches) {
    host.english["Million"] = u"Million";
    host.localized["Million"] = u"Mio.";
    engine.SetLocalizedTexts(true);
    EXPECT_EQ(Score(1000000), "1 Mio.");
    // The localized word needs both switches. With the host's turned off, the English one is used
    // although the engine still asks for localized texts.
    host.localizationEnabled = false;
    EXPECT_EQ(Score(1000000), "1 Million");
    host.localizationEnabled = true;
    engine.SetLocalizedTexts(false);
    EXPECT_EQ(Score(1000000), "1 Million");
    // A key without an entry shows as itself.
    EXPECT_EQ(Score(5000000), "5 Million_s");
}

TEST_F(Point2StringTest, EmptyMillionWordAddsNeitherSpaceNorWord) {
    host.english["Million"] = u"";
    engine.SetLocalizedTexts(false);
    EXPECT_EQ(Score(1000000), "1");
}

TEST_F(Point2StringTest, SeparatorComesFromTheHost) {
    // Both tables get the same separator, so the result does not depend on which language is
    // active.
    host.english["Score_Separator_Char"] = u".";
    host.localized["Score_Separator_Char"] = u".";
    EXPECT_EQ(Score(1234567, false), "1.234.567");
}

TEST_F(Point2StringTest, UpperCaseChangesOnlyAToZ) {
    // The two accented letters are two bytes each in UTF-8. They stay lower case in the upper-case
    // result, while the plain letters around them change.
    host.localized["Million_s"] = gltest::U16FromUtf8("millions d'\xC3\xA9t\xC3\xA9");
    engine.SetLocalizedTexts(true);
    EXPECT_EQ(Score(2000000, true, true), "2 MILLIONS D'\xC3\xA9T\xC3\xA9");
    EXPECT_EQ(Score(2000000, true, false), "2 millions d'\xC3\xA9t\xC3\xA9");
}

} // namespace
