/*
 * Checks how a text logic file becomes a live engine, from single characters up to whole scripts.
 * The lower-level tests feed strings straight to the line reader and the tokenizer through two
 * small helpers. The ParseTxt tests build a script with a snippet, a writer or by hand, load it
 * into a fresh engine and look at the objects, property values and connections left behind. Their
 * loads stop after the read phase, so the results come from the reader and not from later
 * initialization. The loader's return value is compared with the number of lines that should have
 * been skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLTextParser.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "writers/LogicTextWriter.h"

namespace {

using gltest::FixtureScalars;
using gltest::Snippet;
using gltest::TestEngine;

// Tokens as "text" or "'text'" for quoted ones.
std::vector<std::string> Tokens(const std::string& line) {
    // Text goes in with its length and each token is copied out by pointer and length, so nothing
    // here relies on a terminating zero. The added single quotes let a case tell quoted text from
    // a bare word with the same letters.
    GLTokenizer tokenizer(Qo::ConstString(line.data(), int(line.size())));
    std::vector<std::string> out;
    for (int i = 0; i < tokenizer.GetCount(); ++i) {
        const GLToken& t = tokenizer[i];
        const std::string text(t.text, size_t(t.length));
        out.push_back(t.quoted ? "'" + text + "'" : text);
    }
    return out;
}

// The too-long flag belongs to the line just read, so it is asked for before the next ReadLine.
// The text is copied out at once because the same line variable is filled again on each pass.
std::vector<std::string> Lines(const std::string& data, std::vector<bool>* tooLong = nullptr) {
    Qo::MemoryInputStream stream(data.data(), int(data.size()));
    GLTextInputStream in(stream);
    std::vector<std::string> out;
    Qo::ConstString line;
    while (in.ReadLine(line)) {
        out.emplace_back(line.getText(), size_t(line.getLength()));
        if (tooLong)
            tooLong->push_back(in.IsLineTooLong());
    }
    return out;
}

TEST(GLTokenizer, SplitsLinesIntoWordsQuotedTextsSeparatorsAndJoinedNumbers) {
    typedef std::vector<std::string> V;
    // A quote opens a quoted text only at the start of a token, so ab"c stays one word, and a
    // missing closing quote takes the rest of the line. Blanks after the last word leave one empty
    // token. A point is normally a separator but joins a number: 1.5e-07 stays whole, while 1.5e
    // has no exponent digits and breaks into "1." and "5e".
    const std::pair<std::string, V> cases[] = {
        {"a b\tc", V{"a", "b", "c"}},
        {"\t  a", V{"a"}},
        {"x = \"a=b\"", V{"x", "=", "'a=b'"}},
        {"x = 'it\"s'", V{"x", "=", "'it\"s'"}},
        {"\"no escapes\\\" here\"", V{"'no escapes\\'", "here\""}},
        {"x = \"runs to the end", V{"x", "=", "'runs to the end'"}},
        {"a,b.c=d[e]f(g)h#i",
         V{"a", ",", "b", ".", "c", "=", "d", "[", "e", "]", "f", "(", "g", ")", "h", "#", "i"}},
        {"ab\"c d", V{"ab\"c", "d"}},
        {"a  ", V{"a", ""}},
        {"   ", V{""}},
        {"", V{}},
        {"x = 1.5", V{"x", "=", "1.5"}},
        {"x = -2.25", V{"x", "=", "-2.25"}},
        {"x = .5", V{"x", "=", ".5"}},
        {"obj.prop", V{"obj", ".", "prop"}},
        {"x = -3.0e38", V{"x", "=", "-3.0e38"}},
        {"x = 1.5e-07", V{"x", "=", "1.5e-07"}},
        {"x = 2.25E+3", V{"x", "=", "2.25E+3"}},
        {"x = .5e3", V{"x", "=", ".5e3"}},
        {"x = 1.e5", V{"x", "=", "1.", "e5"}},
        {"x = 1.5e", V{"x", "=", "1.", "5e"}},
        {"x = 1.5e-", V{"x", "=", "1.", "5e-"}},
        {"obj.e5.x5", V{"obj", ".", "e5", ".", "x5"}},
        {"b1 = O(3, \"Bumpers/Left\", 12)",
         V{"b1", "=", "O", "(", "3", ",", "'Bumpers/Left'", ",", "12", ")"}},
        {"    # comment", V{"#", "comment"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.first), c.second) << c.first;
}

// The first line fills nine tokens, with "c" at index 4. After the second Parse only index 0 is
// valid, so index 4 must read as empty instead of still showing "c". This lets a caller look at a
// missing token without checking the count first.
TEST(GLTokenizer, ReadingPastTheTokensGivesAnEmptyTokenNotOneOfAnEarlierLine) {
    GLTokenizer tokenizer(Qo::ConstString("a . b = c d e f g"));
    tokenizer.Parse(Qo::ConstString("x"));
    ASSERT_EQ(tokenizer.GetCount(), 1);
    EXPECT_EQ(tokenizer[4].length, 0);
    EXPECT_FALSE(tokenizer[4].quoted);
    EXPECT_EQ(tokenizer[-1].length, 0);
}

TEST(GLTextInputStream, DropsCarriageReturnsAndReadsALastLineWithoutLineFeed) {
    // A carriage return vanishes wherever it stands, so "b\rc" reads as "bc", and two line feeds
    // in a row give an empty line.
    EXPECT_EQ(Lines("a\r\nb\rc\n\nlast"), (std::vector<std::string>{"a", "bc", "", "last"}));
    EXPECT_EQ(Lines(""), std::vector<std::string>{});
    EXPECT_EQ(Lines("\n"), std::vector<std::string>{""});
    // Empty input has no line at all, but a lone carriage return counts as one empty line: a
    // character was read even though none was kept.
    EXPECT_EQ(Lines("\r"), std::vector<std::string>{""});
}

TEST(GLTextInputStream, MarksALineLongerThanTheBufferAndReadsTheNextOne) {
    // A line of exactly bufferSize characters still fits and is not marked. One more character,
    // the "y", is dropped and sets the mark; the rest of that line must not turn up as a line of
    // its own, and the mark must be clear again for "next".
    const std::string full(GLTextInputStream::bufferSize, 'x');
    std::vector<bool> tooLong;
    const auto lines = Lines(full + "\n" + full + "y\nnext", &tooLong);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], full);
    EXPECT_EQ(lines[1], full);
    EXPECT_EQ(lines[2], "next");
    EXPECT_EQ(tooLong, (std::vector<bool>{false, true, false}));
}

TEST(GenName, WritesObjectIndicesInBase52LeastSignificantFirst) {
    // The digits are a to z for 0 to 25 and A to Z for 26 to 51. So 52 is 0 + 1*52, written "ab",
    // 2703 is 51 + 51*52, written "ZZ", and 2704 is 52*52, the first name with three letters.
    const std::pair<int, const char*> cases[] = {
        {0, "a"}, {25, "z"}, {26, "A"}, {51, "Z"}, {52, "ab"}, {53, "bb"}, {2703, "ZZ"}, {2704, "aab"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GenName(c.first), c.second) << c.first;
}

// Collects the reader's warnings while it lives.
struct WarningLog : Qo::LogOutput {
    // Adding and removing the output are tied to the object's lifetime, so a test that leaves
    // early through an ASSERT still detaches it and the log keeps no output that is gone.
    WarningLog() : Qo::LogOutput(Qo::LogLevel_WARNING) { log_gltext.addOutput(*this); }
    ~WarningLog() override { log_gltext.removeOutput(*this); }
    void onMessage(const Qo::LogMessage& message) override {
        lines.emplace_back(message.text, size_t(message.length));
    }
    std::vector<std::string> lines;
};

// ---- ParseTxt ------------------------------------------------------------------------------

const std::vector<std::string> types = {"FixtureBare", "FixtureDerived", "HarnessProbe", "FixtureScalars"};

// The first argument of O is an index into the types list above: 3 is FixtureScalars and 2 is
// HarnessProbe. Reordering that list changes what these scripts create.
TEST(ParseTxt, ReadsTheEditorsLinesIntoObjectsPropertiesAndConnections) {
    TestEngine engine;
    Snippet snippet(types);
    snippet.Line("# b1 is the left bumper")
        .Line("b1 = O(3, \"Bumpers/Left\", 12)")
        .Line("t1 = O(2, \"Probes/One\", 0)")
        .Property("b1", "ratio", "1.5")
        .Property("b1", "count", "-25")
        .Text("b1", "name", "a=b")
        .Text("b1", "label", "None")
        .Connect("b1", "changed", "t1", "Qo::s64");
    EXPECT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead), 0);

    EXPECT_EQ(gltest::Text(engine.GetName()), "Table");
    ASSERT_EQ(engine.GetObjectCount(), 2);
    auto* b1 = gltest::Find<FixtureScalars>(engine, "b1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->desc, FixtureScalars::GetDescStatic());
    EXPECT_EQ(gltest::Text(b1->id), "Bumpers/Left");
    EXPECT_EQ(b1->objectIndex, 0);
    // The object already carries this id, yet after the read phase alone the short ID lookup does
    // not find it.
    EXPECT_EQ(engine.FindObjectByShortID(GLStr::Ref("Bumpers/Left")), nullptr);
    EXPECT_EQ(b1->Getratio(), 1.5f);
    EXPECT_EQ(b1->Getcount(), -25);
    EXPECT_EQ(gltest::Text(b1->Getname()), "a=b");
    EXPECT_EQ(gltest::Utf8(b1->Getlabel()), "None");

    // A recorded connection holds indices, not names: objects by their order in the script, b1
    // being 0 and t1 being 1, and signal and slot by their position as the objects themselves look
    // them up.
    ASSERT_EQ(engine.GetConnectionDescs().count, 1);
    const GLConnectionDesc& desc = engine.GetConnectionDescs()[0];
    EXPECT_EQ(desc.sourceObject, 0);
    EXPECT_EQ(int(desc.signal), b1->FindSignal(Qo::PureString("changed")));
    EXPECT_EQ(desc.destinationObject, 1);
    auto* t1 = gltest::Find<gltest::HarnessProbe>(engine, "t1");
    EXPECT_EQ(int(desc.slot), t1->FindSlot(Qo::PureString("Qo::s64")));

    // The probe log is shared by all probes, so it is emptied before the signal is sent. The one
    // entry expected afterwards shows that the connection works right after reading, before any
    // initialization.
    gltest::HarnessProbe::Log().clear();
    b1->EmitValue(FixtureScalars::SignalchangedIndex(), 7ll);
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), (std::vector<std::string>{"Probes/One.Qo::s64=7"}));
}

// The values are compared exactly with the float literals. A token cut at the point or before the
// exponent would give another number, such as -3 instead of -3.0e38.
TEST(ParseTxt, ANumberWithAFractionAndAnExponentKeepsItsExponent) {
    const std::pair<const char*, float> cases[] = {
        {"-3.0e38", -3.0e38f}, {"2.5e-3", 2.5e-3f}, {"-3e+38", -3e38f}, {"1.5", 1.5f}};
    for (const auto& c : cases) {
        TestEngine engine;
        Snippet snippet(types);
        snippet.Line("b1 = O(3, \"Bumpers/Left\", 12)").Property("b1", "ratio", c.first);
        EXPECT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead), 0);
        auto* b1 = gltest::Find<FixtureScalars>(engine, "b1");
        ASSERT_NE(b1, nullptr);
        EXPECT_EQ(b1->Getratio(), c.second) << c.first;
    }
}

TEST(ParseTxt, NamesTheEngineFromQuotedOrBareTextAndSkipsTheFunctionFrame) {
    for (const bool quoted : {true, false}) {
        TestEngine engine;
        qotest::LogicTextWriter writer;
        writer.Types(types).Name("Table", quoted).Object("b1", 0, "x");
        EXPECT_EQ(gltest::LoadScript(engine, writer.Text(), gltest::SnippetStop::AfterRead), 0);
        EXPECT_EQ(gltest::Text(engine.GetName()), "Table");
        EXPECT_EQ(engine.GetObjectCount(), 1);
    }
}

// Only the bare word is special: it gives an empty string for a text property and invalidInt for
// an integer one. The quotes must therefore survive tokenizing as a flag, or the text "None" could
// not be stored.
TEST(ParseTxt, ABareNoneGivesTheInvalidValueAndAQuotedNoneTheText) {
    TestEngine engine;
    Snippet snippet(types);
    snippet.Object("a", "FixtureScalars").Object("b", "FixtureScalars");
    snippet.Property("a", "name", "None").Text("b", "name", "None");
    snippet.Property("a", "count", "None").Property("a", "ratio", "-0.25");
    gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead);
    auto* a = gltest::Find<FixtureScalars>(engine, "a");
    auto* b = gltest::Find<FixtureScalars>(engine, "b");
    EXPECT_EQ(gltest::Text(a->Getname()), "");
    EXPECT_EQ(gltest::Text(b->Getname()), "None");
    EXPECT_EQ(a->Getcount(), GLConstants::invalidInt);
    EXPECT_EQ(a->Getratio(), -0.25f);
}

TEST(ParseTxt, ASecondTypeTableAppendsToTheFirst) {
    TestEngine engine;
    qotest::LogicTextWriter writer;
    // Object s uses index 1, which exists only if the second table is added behind the first. If
    // it replaced the first, index 0 would mean FixtureScalars and index 1 would lie past the end.
    writer.Types({"FixtureBare"}).Types({"FixtureScalars"}).Name("T").Object("s", 1, "s").Object("b", 0, "b");
    gltest::LoadScript(engine, writer.Text(), gltest::SnippetStop::AfterRead);
    ASSERT_EQ(engine.GetObjectCount(), 2);
    EXPECT_EQ(gltest::FindKey(engine, "s")->desc, FixtureScalars::GetDescStatic());
    EXPECT_EQ(gltest::FindKey(engine, "b")->desc, gltest::FixtureBare::GetDescStatic());
}

TEST(ParseTxt, AnUnknownSignalOrSlotIsSkippedSilentlyAndRecordsNothing) {
    TestEngine engine;
    Snippet snippet(types);
    snippet.Object("b1", "FixtureScalars").Object("t1", "HarnessProbe");
    snippet.Connect("b1", "nosuch", "t1", "bool").Connect("b1", "changed", "t1", "nosuch");
    snippet.Connect("b1", "changed", "t1", "Qo::s64");
    // Zero means that neither of the two unknown names counts as a skipped line, unlike the
    // malformed lines further down. Only the third connection leaves a connector and a record.
    EXPECT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead), 0);
    EXPECT_EQ(engine.GetConnectorCount(), 1);
    ASSERT_EQ(engine.GetConnectionDescs().count, 1);
    EXPECT_EQ(int(engine.GetConnectionDescs()[0].signal),
              gltest::FindKey(engine, "b1")->FindSignal(Qo::PureString("changed")));
}

TEST(ParseTxt, ConnectionsAreNotRecordedWhenNotAskedFor) {
    TestEngine engine;
    Snippet snippet(types);
    snippet.Object("b1", "FixtureScalars")
        .Object("t1", "HarnessProbe")
        .Connect("b1", "changed", "t1", "Qo::s64");
    const std::string script = snippet.Script();
    Qo::MemoryInputStream stream(script.data(), int(script.size()));
    // ParseTxt is called directly to pass false as its second argument. The connector is still
    // made; only the list of descriptions stays empty.
    engine.ParseTxt(stream, false);
    EXPECT_EQ(engine.GetConnectorCount(), 1);
    EXPECT_EQ(engine.GetConnectionDescs().count, 0);
}

TEST(ParseTxt, SkipsMalformedLinesOneByOneAndReadsTheRest) {
    // The x characters alone fill the buffer, so the key and quotes push the line over the limit.
    // It must be skipped whole, not stored with a shortened name.
    const std::string tooLong = "b1.name = \"" + std::string(GLTextInputStream::bufferSize, 'x') + "\"";
    const std::vector<std::string> malformed = {
        "b9 = O(3,",                              // too few tokens for an object
        "b9 = O(x, \"bad\", 0)",                  // not a number
        "b9 = O(4, \"beyond\", 0)",               // past the type table
        "b9 = O(-1, \"negative\", 0)",            // a minus is not a type index
        "b9 = O(4294967296, \"wrap\", 0)",        // would wrap to 0
        "b1.count",                               // no value
        "b1.count =",                             // no value
        "zz.count = 3",                           // no object under the key
        "b1.nosuch = 3",                          // no such property
        "b1.connect(\"changed\", zz, \"reset\")", // no destination
        "b1.connect(\"changed\"",                 // too few tokens
        "b1.name = {1500:12.250}",                // braces cut at the point: must be quoted
        tooLong,
    };
    for (const std::string& bad : malformed) {
        TestEngine engine;
        Snippet snippet(types);
        // The line before the bad one holds tokens at every position a bad line lacks.
        snippet.Object("b1", "FixtureScalars").Property("b1", "count", "5");
        // This valid connection from b1 to itself is the single connector expected at the end, so
        // a bad connect line that still connected something would raise the count to 2.
        snippet.Line("b1.connect(\"Else\", b1, \"reset\")");
        snippet.Line(bad);
        snippet.Property("b1", "total", "9").Object("b2", "FixtureBare");
        WarningLog warnings;
        EXPECT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead), 1)
            << bad.substr(0, 40);
        ASSERT_EQ(warnings.lines.size(), 1u) << bad.substr(0, 40);
        // Searching backwards from position 0 makes this a test for the start of the text. The
        // line number counts the whole script, type table included, so adding a type or a line
        // above the bad one changes the 13.
        EXPECT_EQ(warnings.lines[0].rfind("logic file line 13 skipped: ", 0), 0u) << warnings.lines[0];
        EXPECT_EQ(engine.GetObjectCount(), 2) << bad.substr(0, 40);
        auto* b1 = gltest::Find<FixtureScalars>(engine, "b1");
        ASSERT_NE(b1, nullptr);
        EXPECT_EQ(b1->Getcount(), 5) << bad.substr(0, 40);
        EXPECT_EQ(b1->Gettotal(), 9) << bad.substr(0, 40);
        // An empty name shows that neither the overlong text nor the unquoted braces were stored
        // in part.
        EXPECT_EQ(gltest::Text(b1->Getname()), "") << bad.substr(0, 40);
        EXPECT_EQ(engine.GetConnectorCount(), 1);
    }
}

TEST(ParseTxt, BlankAndUnknownLinesAreIgnoredWithoutWarnings) {
    TestEngine engine;
    Snippet snippet(types);
    // None of these takes the form of an object, a property or a connection, so they are passed
    // over and not counted, unlike lines that begin such a form and then fail.
    snippet.Line("").Line("   ").Line("print(bd)").Line("x").Object("b1", "FixtureBare");
    WarningLog warnings;
    EXPECT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead), 0);
    EXPECT_TRUE(warnings.lines.empty());
    EXPECT_EQ(engine.GetObjectCount(), 1);
}

TEST(ParseTxt, WithoutAStreamReadsNothing) {
    TestEngine engine;
    EXPECT_EQ(engine.ParseTxt(nullptr, true), 0);
    EXPECT_EQ(engine.GetObjectCount(), 0);
}

TEST(ParseTxt, AFileWithoutTheClosingTypeLineEndsCleanly) {
    TestEngine engine;
    // The input ends inside the type table. The reader has to stop at the end of the stream
    // instead of waiting for the closing bracket.
    const std::string script = "setupTypeTable(bd, [\n    \"FixtureBare\",\n";
    EXPECT_EQ(gltest::LoadScript(engine, script, gltest::SnippetStop::AfterRead), 0);
    EXPECT_EQ(engine.GetObjectCount(), 0);
}

TEST(ParseTxt, TabsCarriageReturnsAndAMissingLastLineFeedChangeNothing) {
    TestEngine engine;
    // The carriage return inside "count" checks that it is dropped before the line is split;
    // otherwise the property name would not match. Index 0 is FixtureScalars here, as this script
    // brings its own table.
    const std::string script = "setupTypeTable(bd, [\r\n\t\"FixtureScalars\",\r\n])\r\n"
                               "b1\t=\tO(0,\t\"one\",\t0)\r\n"
                               "b1.co\runt = 12";
    EXPECT_EQ(gltest::LoadScript(engine, script, gltest::SnippetStop::AfterRead), 0);
    auto* b1 = gltest::Find<FixtureScalars>(engine, "b1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->Getcount(), 12);
}

TEST(SnippetLoader, RunsTheLifecyclePhasesAndStopsWhereAsked) {
    for (const auto stop : {gltest::SnippetStop::AfterRead, gltest::SnippetStop::BeforeReset,
                            gltest::SnippetStop::AfterReset}) {
        TestEngine engine;
        Snippet snippet(types);
        snippet.Object("b1", "FixtureScalars");
        gltest::LoadSnippet(engine, snippet, stop);
        auto* b1 = gltest::Find<FixtureScalars>(engine, "b1");
        // Both later stops lie after initialization, and going on to the reset must not initialize
        // a second time, so each expects exactly one call.
        const int expected = stop == gltest::SnippetStop::AfterRead ? 0 : 1;
        EXPECT_EQ(b1->preInitializeCalls, expected);
        EXPECT_EQ(b1->postInitializeCalls, expected);
    }
}

} // namespace
