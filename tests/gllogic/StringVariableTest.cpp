/*
 * Drives a GLString through its named slots and checks both the text it holds and the ordered log
 * of signals it emits. The fixture connects one probe to each watched signal; Hold sets a starting
 * text and empties the log, Slot sends an input, and Events reads the log back as "signal value"
 * lines. Some tests change the string from inside a listener while getAllChars is still running.
 * The last two work without the fixture, because they need control over loading, reset and saving.
 * The log is shared between engines, so it must be cleared before the step being measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/StringVariable.h"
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

// Watch names each probe after its signal, which is how the tests below find the one called
// "char".
const Lines kStringSignals = {"String", "setted", "changed", "length", "char", "outOfRange"};

GLUcs2 Text(const char* utf8) {
    GLUcs2 text;
    text.Set(utf8);
    return text;
}

// The length is passed on explicitly, so the result does not depend on a terminating zero.
std::string Utf8(const GLUcs2& text) {
    GLStr utf8;
    utf8.Set(text.GetPureUcs2());
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

class StringVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEvents();
        s = engine.Make<GLString>("s");
        Watch(engine, s, kStringSignals);
    }
    // Clears the log after setting the text, so the signals of the setup do not mix with those of
    // the slot under test.
    void Hold(const char* text) {
        s->SetValue(Text(text));
        ClearEvents();
    }

    gltest::TestEngine engine;
    GLString* s = nullptr;
};

// "setted" comes with each call and carries the whole resulting text, not the argument: adding
// "cd" to "ab" reports "abcd". "changed" follows only if the text differs, so adding "" to "ab"
// gives "setted ab" alone. An empty text leaves just the separating space after the signal name.
TEST_F(StringVariableTest, SetReportsChangeOnlyForANewText) {
    const struct {
        const char* before;
        const char* slot;
        const char* argument;
        Lines events;
    } cases[] = {
        {"ab", "set", "ab", {"setted ab"}},
        {"ab", "set", "abc", {"setted abc", "changed abc"}},
        {"ab", "set", "", {"setted ", "changed "}},
        {"ab", "add", "", {"setted ab"}},
        {"ab", "add", "cd", {"setted abcd", "changed abcd"}},
        {"", "add", "x", {"setted x", "changed x"}},
    };
    for (const auto& c : cases) {
        Hold(c.before);
        Slot(s, c.slot, Text(c.argument));
        EXPECT_EQ(Events(), c.events) << c.before << " " << c.slot << " " << c.argument;
    }
}

TEST_F(StringVariableTest, SetKeepsItsOwnCopyOfTheText) {
    {
        // The source text is destroyed at the end of this block, before the string is read again;
        // a string that kept only the reference would then point to dead memory.
        GLUcs2 temporary = Text("temporary");
        Slot(s, "set", GLUcs2::Ref(temporary.GetText(), unsigned(temporary.GetLength())));
    }
    EXPECT_EQ(Utf8(s->Get()), "temporary");
    // Its own text as the argument, and appending itself.
    Slot(s, "set", s->GetValue());
    // Here the source is the string's own text, which has to stay readable while the string grows
    // to hold it twice.
    Slot(s, "add", s->GetValue());
    EXPECT_EQ(Utf8(s->Get()), "temporarytemporary");
}

// Valid indices run from 0 to length - 1. The two large indices are plus and minus 2^32: cut down
// to 32 bits they would become 0 and wrongly answer "a", so the range check has to use all 64
// bits.
TEST_F(StringVariableTest, GetCharAnswersTheCharacterOrOutOfRange) {
    const struct {
        const char* text;
        long long index;
        Lines events;
    } cases[] = {
        {"ab", 0, {"char a"}},
        {"ab", 1, {"char b"}},
        {"ab", -1, {"outOfRange"}},
        {"ab", 2, {"outOfRange"}},
        {"", 0, {"outOfRange"}},
        {"ab", -4294967296ll, {"outOfRange"}},
        {"ab", 4294967296ll, {"outOfRange"}},
    };
    for (const auto& c : cases) {
        Hold(c.text);
        Slot(s, "getChar", c.index);
        EXPECT_EQ(Events(), c.events) << c.text << " " << c.index;
    }
}

TEST_F(StringVariableTest, GetAllCharsEmitsEachCharacterInTurn) {
    Hold("abc");
    Slot(s, "getAllChars");
    EXPECT_EQ(Events(), Lines({"char a", "char b", "char c"}));
    Hold("");
    // An empty string gives no event at all, not even "outOfRange" as getChar would.
    Slot(s, "getAllChars");
    EXPECT_EQ(Events(), Lines());
}

// The length is checked again on each step, so appended characters are visited too. "a" triggers
// adding X, "b" triggers adding Y, and the loop then goes on through both. The signals of each add
// appear between two characters because they are emitted while the listener runs.
TEST_F(StringVariableTest, GetAllCharsRunsOnOverTextAppendedByAListener) {
    Hold("ab");
    int appended = 0;
    gltest::Find<gltest::HarnessProbe>(engine, "char")->reactions["GLUcs2"] = [&](gltest::HarnessProbe&,
                                                                                  const void*) {
        // Without a cap each character would append another one and the loop would not end.
        if (appended < 2) {
            ++appended;
            s->Onadd(Text(appended == 1 ? "X" : "Y"));
        }
    };
    Slot(s, "getAllChars");
    EXPECT_EQ(Events(), Lines({"char a", "setted abX", "changed abX", "char b", "setted abXY", "changed abXY",
                               "char X", "char Y"}));
}

TEST_F(StringVariableTest, GetCharsTextStaysValidWhileAListenerShortensTheString) {
    Hold("abc");
    std::vector<std::string> seen;
    gltest::Find<gltest::HarnessProbe>(engine, "char")->reactions["GLUcs2"] = [&](gltest::HarnessProbe&,
                                                                                  const void* value) {
        // The string is emptied before the value is read: the emitted character must therefore not
        // depend on the string's current buffer.
        s->Onset(Text(""));
        seen.push_back(Utf8(*static_cast<const GLUcs2*>(value)));
    };
    Slot(s, "getAllChars");
    // The loop ends once the text is gone.
    EXPECT_EQ(seen, std::vector<std::string>({"a"}));
}

TEST_F(StringVariableTest, GetLengthAndGetEmitTheText) {
    Hold("");
    Slot(s, "getLength");
    // The accented letter takes two bytes in UTF-8 but is one character, so the length is 5 for 6
    // bytes.
    Hold("h\xC3\xA9llo");
    Slot(s, "getLength");
    Slot(s, "get");
    EXPECT_EQ(Events(), Lines({"length 5", "String h\xC3\xA9llo"}));
}

TEST(StringVariable, ResetEmptiesStringButNotStringBaseAndEmitsNothing) {
    ClearEvents();
    gltest::TestEngine engine;
    gltest::Snippet snippet({"String", "StringBase"});
    snippet.Object("s", "String").Text("s", "Value", "hello");
    snippet.Object("b", "StringBase").Text("b", "Value", "base");
    // Loading stops before the reset, so that the loaded text can be checked first and the reset
    // can be run separately.
    gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::BeforeReset);
    auto* s = gltest::Find<GLString>(engine, "s");
    auto* b = gltest::Find<GLStringBase>(engine, "b");
    Watch(engine, s, kStringSignals);
    EXPECT_EQ(Utf8(s->Get()), "hello");
    // The two classes differ here: GLString drops the loaded text, while GLStringBase keeps
    // "base".
    engine.Reset();
    EXPECT_EQ(Utf8(s->Get()), "");
    EXPECT_EQ(Utf8(b->Get()), "base");
    EXPECT_EQ(Events(), Lines());
    // Get is virtual: a string read through its base.
    s->Onset(Text("x"));
    EXPECT_EQ(Utf8(static_cast<GLStringBase*>(s)->Get()), "x");
}

TEST(StringVariable, TextIsSavedAndLoadedAsItsProperty) {
    ClearEvents();
    gltest::TestEngine engine;
    auto* s = engine.Make<GLString>("s");
    s->Onset(Text("saved \xE2\x82\xAC"));
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    s->Onset(Text("other"));
    // The probes are connected after both Onset calls, so that only signals caused by loading
    // could reach the log.
    Watch(engine, s, kStringSignals);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(Utf8(s->Get()), "saved \xE2\x82\xAC");
    // Loading sets the property: nothing is emitted.
    EXPECT_EQ(Events(), Lines());
}

} // namespace
