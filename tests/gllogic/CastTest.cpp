/*
 * Checks the converters, the casts between VOID, BOOL, INT, FLOAT and STRING, and the formatters
 * that turn numbers into text. The object tests call a slot by name and read what probes on the
 * signals logged, while the CastFormat tests call the formatters directly. A string cast looks its
 * text up in the fake host, localized or English, at the moment of the cast, and a number cast
 * then uses the result as its format. Conversions from float to integer clamp to the signed 32-bit
 * range and turn NaN into 0. Texts are cut at castTextCapacity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/Casts.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

// The integer signals carry 64-bit values, but float inputs are clamped to these 32-bit limits:
// 3e9 would fit in 64 bits and still gives 2147483647.
constexpr long long kS32Max = 2147483647;
constexpr long long kS32Min = -2147483648ll;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::u16string U16(const std::string& utf8) {
    return gltest::U16FromUtf8(utf8);
}

// n is the count of 16-bit units the formatter returned. The text is taken by that length and not
// up to a terminator.
std::string Utf8(const unsigned short* units, int n) {
    GLStr text;
    text.Set(Qo::PureUcs2(units, n));
    return std::string(text.GetText(), size_t(text.GetLength()));
}

// Runs the integer formatter on a UTF-8 format and returns UTF-8. The converted format is kept in
// a local so that its units stay alive during the call. The default version 20 fills in all
// conversions of a format; versions below 8 fill in the first one.
std::string FormatInt(const std::string& format, long long value, int version = 20) {
    const std::u16string f = U16(format);
    unsigned short out[castTextCapacity];
    const int n = GLCastFormat::FormatInt(
        Qo::PureUcs2(reinterpret_cast<const unsigned short*>(f.data()), int(f.size())), value, version, out);
    return Utf8(out, n);
}

std::string FormatFloat(const std::string& format, float value, int version = 20) {
    const std::u16string f = U16(format);
    unsigned short out[castTextCapacity];
    const int n = GLCastFormat::FormatFloat(
        Qo::PureUcs2(reinterpret_cast<const unsigned short*>(f.data()), int(f.size())), value, version, out);
    return Utf8(out, n);
}

class CastTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }

    // The one value the "signal" probe received, as text.
    std::vector<std::string> Values() {
        std::vector<std::string> values;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            values.push_back(e.value);
        return values;
    }

    // The order of these three members matters. The host is built and installed before the engine,
    // and destruction runs in reverse, so the engine is gone before the host is removed.
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    gltest::TestEngine engine;
};

// ---- converters ------------------------------------------------------------------------

TEST_F(CastTest, Void2BoolAndBool2Void) {
    auto* v2b = engine.Make<VOID2BOOL>("v2b");
    auto* b2v = engine.Make<BOOL2VOID>("b2v");
    Watch(engine, v2b, {"out"});
    Watch(engine, b2v, {"true", "false"});
    Slot(v2b, "true");
    Slot(v2b, "false");
    EXPECT_EQ(Events(), Lines({"out true", "out false"}));
    // Any non-zero byte is true.
    for (unsigned char byte : {0x00, 0x01, 0x02, 0x80, 0xFF}) {
        ClearEvents();
        // The slot gets a raw byte and not a bool, since converting to bool first would turn 0x02,
        // 0x80 and 0xFF into 1 and hide the case under test.
        Slot(b2v, "boolean", byte);
        EXPECT_EQ(Events(), Lines({byte ? "true" : "false"})) << int(byte);
    }
}

TEST_F(CastTest, Float2IntTruncatesAndAddsAHalfForEverySign) {
    auto* c = engine.Make<FLOAT2INT>("c");
    Watch(engine, c, {"trunc", "round"});
    // round adds 0.5 and then cuts the fraction, for negative numbers as well: -2.5 becomes -2.0
    // and gives -2, and -2.7 becomes -2.2 and gives -2. Cast_FLOAT_INT below rounds differently
    // and gives -3 for -2.5.
    const struct {
        float input;
        long long trunc;
        long long round;
    } cases[] = {
        {2.5f, 2, 3},
        {-2.5f, -2, -2},
        {-2.7f, -2, -2},
        {-0.4f, 0, 0},
        {2.7f, 2, 3},
        {3e9f, kS32Max, kS32Max},
        {-3e9f, kS32Min, kS32Min},
        {kNaN, 0, 0},
        {std::numeric_limits<float>::infinity(), kS32Max, kS32Max},
    };
    for (const auto& t : cases) {
        ClearEvents();
        Slot(c, "input", t.input);
        EXPECT_EQ(Events(), Lines({"trunc " + std::to_string(t.trunc), "round " + std::to_string(t.round)}))
            << t.input;
    }
}

// ---- number casts and casts to VOID -------------------------------------------------------

TEST_F(CastTest, FloatToIntRoundsHalvesAwayFromZeroInFloat) {
    auto* c = engine.Make<Cast_FLOAT_INT>("c");
    Watch(engine, c, {"signal"});
    // Here the half takes the sign of the input: -2.5 - 0.5 is -3 and -0.4 - 0.5 is -0.9, which is
    // cut to 0. The sum is formed in float, so 0.49999997f + 0.5f rounds up to exactly 1.0f and
    // gives 1, where double arithmetic would give 0.
    const struct {
        float input;
        long long output;
    } cases[] = {
        {-0.5f, -1}, {0.49999997f, 1}, {-2.5f, -3},     {2.5f, 3},        {-0.0f, 0},
        {-0.4f, 0},  {kNaN, 0},        {3e9f, kS32Max}, {-3e9f, kS32Min},
    };
    for (const auto& t : cases) {
        ClearEvents();
        Slot(c, "cast", t.input);
        EXPECT_EQ(Values(), Lines({std::to_string(t.output)})) << t.input;
    }
}

TEST_F(CastTest, IntToFloatTakesTheNearestFloat) {
    auto* c = engine.Make<Cast_INT_FLOAT>("c");
    Watch(engine, c, {"signal"});
    // The floats are read through a reaction and compared as numbers, so the text form in the log
    // cannot hide a difference. 16777217 is 2^24 + 1, which a float cannot hold, and becomes
    // 16777216.
    std::vector<float> received;
    gltest::Find<gltest::HarnessProbe>(engine, "signal")->reactions["float"] = [&](gltest::HarnessProbe&,
                                                                                   const void* value) {
        received.push_back(*static_cast<const float*>(value));
    };
    Slot(c, "cast", 16777217ll);
    Slot(c, "cast", -3ll);
    Slot(c, "cast", std::numeric_limits<long long>::min());
    EXPECT_EQ(received, std::vector<float>({16777216.0f, -3.0f, -9223372036854775808.0f}));
}

TEST_F(CastTest, CastsToVoidDropTheValue) {
    auto* b = engine.Make<Cast_BOOL_VOID>("b");
    auto* i = engine.Make<Cast_INT_VOID>("i");
    auto* f = engine.Make<Cast_FLOAT_VOID>("f");
    auto* s = engine.Make<Cast_STRING_VOID>("s");
    Watch(engine, b, {"signal"}, "b.");
    Watch(engine, i, {"signal"}, "i.");
    Watch(engine, f, {"signal"}, "f.");
    Watch(engine, s, {"signal"}, "s.");
    Slot(b, "cast", true);
    Slot(i, "cast", 5ll);
    Slot(f, "cast", kNaN);
    GLUcs2 text;
    text.Set("x");
    Slot(s, "cast", text);
    EXPECT_EQ(Events(), Lines({"b.signal", "i.signal", "f.signal", "s.signal"}));
}

// ---- casts from VOID ----------------------------------------------------------------------

TEST_F(CastTest, VoidCastsEmitTheirData) {
    gltest::Snippet snippet({"Cast_VOID_BOOL", "Cast_VOID_INT", "Cast_VOID_FLOAT"});
    snippet.Object("b", "Cast_VOID_BOOL").Property("b", "data", "True");
    snippet.Object("i", "Cast_VOID_INT").Property("i", "data", "-12");
    snippet.Object("f", "Cast_VOID_FLOAT").Property("f", "data", "0.5");
    gltest::LoadSnippet(engine, snippet);
    for (const char* key : {"b", "i", "f"}) {
        GLTarget* cast = gltest::FindKey(engine, key);
        Watch(engine, cast, {"signal"}, std::string(key) + ".");
        // Casting twice shows that the stored data is not used up by the first cast.
        Slot(cast, "cast");
        Slot(cast, "cast");
    }
    EXPECT_EQ(Events(), Lines({"b.signal true", "b.signal true", "i.signal -12", "i.signal -12",
                               "f.signal 0.5", "f.signal 0.5"}));
}

// Without "data", tables of logic version 6 or lower get 0; later ones the unset value.
TEST_F(CastTest, VoidCastsWithoutDataByLogicVersion) {
    // 6 and 7 are the two sides of the boundary. The unset value is the lowest 64-bit integer for
    // INT and the lowest finite float for FLOAT; BOOL gives false on both sides.
    for (int version : {6, 7}) {
        ClearEvents();
        gltest::TestEngine table(version);
        gltest::Snippet snippet({"Cast_VOID_BOOL", "Cast_VOID_INT", "Cast_VOID_FLOAT"});
        snippet.Object("b", "Cast_VOID_BOOL").Object("i", "Cast_VOID_INT").Object("f", "Cast_VOID_FLOAT");
        gltest::LoadSnippet(table, snippet);
        auto* i = gltest::Find<Cast_VOID_INT>(table, "i");
        auto* f = gltest::Find<Cast_VOID_FLOAT>(table, "f");
        Watch(table, gltest::FindKey(table, "b"), {"signal"}, "b.");
        Watch(table, i, {"signal"}, "i.");
        Slot(gltest::FindKey(table, "b"), "cast");
        Slot(i, "cast");
        if (version == 6) {
            EXPECT_EQ(Events(), Lines({"b.signal false", "i.signal 0"}));
            // The float is read from the object and not from the log, which avoids comparing a
            // very long number as text.
            EXPECT_EQ(f->Getdata(), 0.0f);
        } else {
            EXPECT_EQ(Events(), Lines({"b.signal false", "i.signal -9223372036854775808"}));
            EXPECT_EQ(f->Getdata(), -std::numeric_limits<float>::max());
        }
    }
}

TEST_F(CastTest, NumberDataIsNotSavedAndSurvivesALoadWhileTextsAreSaved) {
    gltest::Snippet snippet({"Cast_VOID_BOOL", "Cast_VOID_INT", "Cast_VOID_FLOAT", "Cast_VOID_STRING",
                             "Cast_INT_STRING", "Cast_FLOAT_STRING"});
    snippet.Object("b", "Cast_VOID_BOOL").Property("b", "data", "True");
    snippet.Object("i", "Cast_VOID_INT").Property("i", "data", "5");
    snippet.Object("f", "Cast_VOID_FLOAT").Property("f", "data", "1.5");
    snippet.Object("s", "Cast_VOID_STRING").Text("s", "data", "Key");
    snippet.Object("is", "Cast_INT_STRING").Text("is", "formating", "%5d");
    snippet.Object("fs", "Cast_FLOAT_STRING").Text("fs", "formating", "%0.1f");
    gltest::LoadSnippet(engine, snippet);
    auto* b = gltest::Find<Cast_VOID_BOOL>(engine, "b");
    auto* i = gltest::Find<Cast_VOID_INT>(engine, "i");
    auto* f = gltest::Find<Cast_VOID_FLOAT>(engine, "f");
    auto* s = gltest::Find<Cast_VOID_STRING>(engine, "s");
    auto* is = gltest::Find<Cast_INT_STRING>(engine, "is");
    auto* fs = gltest::Find<Cast_FLOAT_STRING>(engine, "fs");

    unsigned char area[64] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    b->Save(io, gltest::harnessSaveVersion);
    i->Save(io, gltest::harnessSaveVersion);
    f->Save(io, gltest::harnessSaveVersion);
    s->Save(io, gltest::harnessSaveVersion);
    is->Save(io, gltest::harnessSaveVersion);
    fs->Save(io, gltest::harnessSaveVersion);
    // Nothing of the number casts; the texts; the format list's index 1.
    EXPECT_EQ(gltest::ToHex(area, io.GetPosition()), "01 03 4b 65 79 01 03 25 35 64 01 01");

    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    GLUcs2 other;
    other.Set("other");
    // Just the three saved properties are changed, so the load has something to restore. The
    // number casts keep their data from the logic file, because a load has nothing to put in its
    // place.
    s->Setdata(other);
    is->Setformating(other);
    fs->Setformating(FloatFormatList::GetValue(2));
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_TRUE(b->Getdata());
    EXPECT_EQ(i->Getdata(), 5);
    EXPECT_EQ(f->Getdata(), 1.5f);
    EXPECT_EQ(gltest::ToU16(s->Getdata()), u"Key");
    EXPECT_EQ(gltest::ToU16(is->Getformating()), u"%5d");
    EXPECT_EQ(gltest::ToU16(fs->Getformating()), u"%0.1f");
}

// ---- display texts -----------------------------------------------------------------------

TEST_F(CastTest, VoidStringEmitsTheDisplayTextOfItsKey) {
    host.english["Key"] = u"English";
    host.localized["Key"] = U16("Lokal\xC3\xA9");
    gltest::Snippet snippet({"Cast_VOID_STRING"});
    snippet.Object("s", "Cast_VOID_STRING").Text("s", "data", "Key");
    snippet.Object("plain", "Cast_VOID_STRING").Text("plain", "data", "No entry");
    gltest::LoadSnippet(engine, snippet);
    GLTarget* s = gltest::FindKey(engine, "s");
    GLTarget* plain = gltest::FindKey(engine, "plain");
    Watch(engine, s, {"signal"}, "s.");
    Watch(engine, plain, {"signal"}, "plain.");
    // The localized text needs both the engine's flag and the host's setting. With either one off,
    // the host is asked for the English text.
    const struct {
        bool engineFlag;
        bool hostEnabled;
        const char* text;
        bool englishAsked;
    } cases[] = {
        {true, true, "Lokal\xC3\xA9", false},
        {false, true, "English", true},
        {true, false, "English", true},
    };
    for (const auto& c : cases) {
        ClearEvents();
        host.lookups.clear();
        engine.SetLocalizedTexts(c.engineFlag);
        host.localizationEnabled = c.hostEnabled;
        Slot(s, "cast");
        Slot(plain, "cast");
        EXPECT_EQ(Events(), Lines({std::string("s.signal ") + c.text, "plain.signal No entry"}));
        // One lookup per cast, s before plain. "No entry" is in neither table, so its key comes
        // back as the text.
        ASSERT_EQ(host.lookups.size(), 2u);
        EXPECT_EQ(host.lookups[0], std::make_pair(std::string("Key"), c.englishAsked));
    }
}

TEST_F(CastTest, InitializeRegistersTheTextsWithTheHost) {
    gltest::Snippet snippet({"Cast_VOID_STRING", "Cast_INT_STRING", "Cast_FLOAT_STRING"});
    snippet.Object("s", "Cast_VOID_STRING").Text("s", "data", "Key");
    snippet.Object("is", "Cast_INT_STRING").Text("is", "formating", "Ball %d");
    snippet.Object("fs", "Cast_FLOAT_STRING");
    gltest::LoadSnippet(engine, snippet);
    // The texts arrive in the order of the objects. The last object sets no format, so its default
    // "%0.2f" is registered.
    EXPECT_EQ(host.registeredStringsU16, std::vector<std::u16string>({u"Key", u"Ball %d", u"%0.2f"}));
}

TEST_F(CastTest, StringCastsFormatTheLookedUpText) {
    // The English text has a second %d that the key does not have. The result "Ball 2 of 2" shows
    // that the looked-up text is formatted and not the key, and that both places are filled.
    host.english["Ball %d"] = u"Ball %d of %d";
    host.localized["Ball %d"] = u"Kugel %d";
    gltest::Snippet snippet({"Cast_INT_STRING", "Cast_FLOAT_STRING"});
    snippet.Object("is", "Cast_INT_STRING").Text("is", "formating", "Ball %d");
    snippet.Object("default", "Cast_INT_STRING");
    snippet.Object("fs", "Cast_FLOAT_STRING");
    gltest::LoadSnippet(engine, snippet);
    GLTarget* is = gltest::FindKey(engine, "is");
    GLTarget* byDefault = gltest::FindKey(engine, "default");
    GLTarget* fs = gltest::FindKey(engine, "fs");
    Watch(engine, is, {"signal"}, "is.");
    Watch(engine, byDefault, {"signal"}, "default.");
    Watch(engine, fs, {"signal"}, "fs.");
    engine.SetLocalizedTexts(false);
    Slot(is, "cast", 2ll);
    // The default integer format pads to a width of three: the log shows the separating space, two
    // spaces of padding and the 7.
    Slot(byDefault, "cast", 7ll);
    Slot(fs, "cast", 3.14159f);
    // The float nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    Slot(fs, "cast", 1.005f);
    engine.SetLocalizedTexts(true);
    Slot(is, "cast", 2ll);
    EXPECT_EQ(Events(), Lines({"is.signal Ball 2 of 2", "default.signal   7", "fs.signal 3.14",
                               "fs.signal 1.00", "is.signal Kugel 2"}));
}

TEST_F(CastTest, FloatFormatIsOneOfTheListsLabels) {
    gltest::Snippet snippet({"Cast_FLOAT_STRING"});
    snippet.Object("one", "Cast_FLOAT_STRING").Text("one", "formating", "%0.1f");
    snippet.Object("zero", "Cast_FLOAT_STRING").Text("zero", "formating", "%0.0f");
    snippet.Object("bad", "Cast_FLOAT_STRING").Text("bad", "formating", "%0.3f");
    gltest::LoadSnippet(engine, snippet);
    for (const char* key : {"one", "zero", "bad"}) {
        GLTarget* cast = gltest::FindKey(engine, key);
        Watch(engine, cast, {"signal"}, std::string(key) + ".");
        Slot(cast, "cast", 2.5f);
    }
    // A refused label leaves the empty format.
    EXPECT_EQ(Events(), Lines({"one.signal 2.5", "zero.signal 2", "bad.signal "}));

    // The provider hangs on the class descriptor, not on an object, so its error state is shared.
    // ClearError at the end keeps the error from reaching later tests that parse this property.
    GLPropertyValueProviderBase* provider = Cast_FLOAT_STRING::GetDescStatic()->properties[0].provider;
    provider->Parse(&engine, Qo::PureString("%0.3f"));
    EXPECT_EQ(provider->GetErrorFlag(), 1);
    EXPECT_EQ(std::string(provider->GetErrorText().GetText(), size_t(provider->GetErrorText().GetLength())),
              "Invalid enum value : %0.3f\nEnum definition:\nStringListProvider([\"%0.2f\", \"%0.1f\", "
              "\"%0.0f\"])");
    provider->ClearError();
}

TEST_F(CastTest, SavedFormatIndexBeyondTheListGivesTheEmptyText) {
    auto* fs = engine.Make<Cast_FLOAT_STRING>("fs");
    Watch(engine, fs, {"signal"});
    // The second byte is the place in the list of three labels. 02 is the last one, "%0.0f", and
    // prints 2.5 as 2; 03 and ff lie beyond it and have to replace that format with the empty one.
    for (const char* record : {"01 02", "01 03", "01 ff"}) {
        ClearEvents();
        std::vector<unsigned char> bytes = gltest::HexBytes(record);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        fs->Load(io, gltest::harnessSaveVersion);
        Slot(fs, "cast", 2.5f);
        EXPECT_EQ(Events(), Lines({std::string(record) == "01 02" ? "signal 2" : "signal "})) << record;
    }
}

// ---- the integer format ------------------------------------------------------------------

TEST(CastFormat, IntegerFormats) {
    // The character that ends a conversion is consumed whatever it is, and the value is printed in
    // decimal: "%x" gives 255, and "%ld" ends at the l and leaves "5d". A format that stops after
    // a flag or width still prints the value, so "%5" gives "    7", while a lone "%" stays text.
    // "%%" is a literal sign and does not count as the first conversion, which is why version 7
    // turns "%%d %d %d" into "%d 3 %d".
    const struct {
        const char* format;
        long long value;
        int version;
        const char* text;
    } cases[] = {
        {"%3d", 7, 20, "  7"},
        {"%03d", 7, 20, "007"},
        {"%-3d|", 7, 20, "7  |"},
        {"%x", 255, 20, "255"},
        {"%ld", 5, 20, "5d"},
        {"100%%", 5, 20, "100%"},
        {"%", 5, 20, "%"},
        {"%5", 7, 20, "    7"},
        {"%-", 7, 20, "7"},
        {"word", 7, 20, "word"},
        {"", 7, 20, ""},
        {"%d of %d", 3, 7, "3 of %d"},
        {"%d of %d", 3, 8, "3 of 3"},
        {"%%d %d %d", 3, 7, "%d 3 %d"},
        {"%d", -5, 20, "-5"},
        {"%d", std::numeric_limits<long long>::min(), 20, "-9223372036854775808"},
        {"%1d", 12345, 20, "12345"},
        {"a%d%", 1, 20, "a1%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatInt(c.format, c.value, c.version), c.text)
            << c.format << " " << c.value << " v" << c.version;
}

TEST(CastFormat, IntegerWidthsSaturateAndTheTextStopsAtItsCapacity) {
    // The width has more digits than a 64-bit number can hold. It has to saturate, not wrap round
    // to something small, and the text is then cut so that the 7 is the last unit and the "|" is
    // lost.
    const std::string right = FormatInt("%99999999999999999999d|", 7);
    EXPECT_EQ(right, std::string(castTextCapacity - 1, ' ') + "7");
    const std::string left = FormatInt("%-1025d|", 7);
    EXPECT_EQ(left, "7" + std::string(castTextCapacity - 1, ' '));
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += "%d,";
    // 600 times "42," would need 1800 units; the text is cut at the capacity instead. Version 8
    // matters here, since version 7 would fill in just the first conversion.
    EXPECT_EQ(FormatInt(many, 42, 8).size(), size_t(castTextCapacity));
    EXPECT_EQ(FormatInt(std::string(3000, 'x'), 1).size(), size_t(castTextCapacity));
}

// ---- the float format ----------------------------------------------------------------------

TEST(CastFormat, FloatFormats) {
    // Exact halves go to the even digit: 2.25 prints as 2.2, 2.5 as 2 and 9.75 as 9.8. With
    // several flags, "-" wins over "0" and "+" over the space, so "%-+ #010.2f" gives "+3.14"
    // padded on the right to ten characters. As with integers, the second conversion is filled in
    // from version 8 on.
    const struct {
        const char* format;
        float value;
        int version;
        const char* text;
    } cases[] = {
        {"%0.2f", 3.14159f, 20, "3.14"},
        {"%0.2f", 1.005f, 20, "1.00"},
        {"%0.1f", 2.25f, 20, "2.2"},
        {"%0.0f", 2.5f, 20, "2"},
        {"%.3f", 3.14159f, 20, "3.142"},
        {"%5.2e", 3.14159f, 20, "3.14e+00"},
        {"%g", 0.5f, 20, "0.5"},
        {"%8.2f|", -1.5f, 20, "   -1.50|"},
        {"%-+ #010.2f|", 3.14159f, 20, "+3.14     |"},
        {"% 06.1f", 2.5f, 20, " 002.5"},
        {"Score: %0.1f pts", 9.75f, 20, "Score: 9.8 pts"},
        {"100%%", 1.0f, 20, "100%"},
        {"%", 1.0f, 20, "%"},
        {"%0.2f and %0.1f", 3.14159f, 7, "3.14 and %0.1f"},
        {"%0.2f and %0.1f", 3.14159f, 8, "3.14 and 3.1"},
        {"word", 1.0f, 20, "word"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value, c.version), c.text)
            << c.format << " " << c.value << " v" << c.version;
}

// A table's text never reaches the C library's formatter unless it is one plain float
// conversion: everything else is copied as text.
TEST(CastFormat, HostileFloatFormatsAreCopiedAsText) {
    // The list covers other conversion letters, capital forms, length modifiers, widths given by
    // argument and numbers of three digits. "%0.2" has no letter at all; the integer formatter
    // would accept such an ending, this one does not.
    for (const char* format :
         {"%s",  "%n",   "%p",    "%d",      "%x",   "%c",    "%0.2", "%0.2F", "%0.2E", "%0.2lf",
          "%*f", "%.*f", "%123f", "%1.123f", "%1$f", "%0.2a", "%Lf",  "%hhn",  "%'f",   "%I64f"})
        EXPECT_EQ(FormatFloat(format, 1.0f), format) << format;
    // A failed conversion is text; the scan goes on after its "%".
    EXPECT_EQ(FormatFloat("%s: %0.1f", 2.5f), "%s: 2.5");
    // Non-ASCII units never pass for the conversion letter or a flag.
    const std::u16string wide = u"%0.2\u0166";
    // The last unit, U+0166, has 0x66 as its low byte, which is the letter f. A check that cut the
    // unit to one byte would take the text for "%0.2f".
    unsigned short out[castTextCapacity];
    const int n = GLCastFormat::FormatFloat(
        Qo::PureUcs2(reinterpret_cast<const unsigned short*>(wide.data()), int(wide.size())), 1.0f, 20, out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out), size_t(n)), wide);
}

TEST(CastFormat, FloatOutputIsBounded) {
    // The widest accepted conversion of the largest float stays inside the 128-byte print.
    const std::string one = FormatFloat("%99.99f", std::numeric_limits<float>::max());
    // The largest float has 39 digits before the point, so with 99 decimals the full text would
    // need 139 characters. The print is cut to 127, which leaves one byte for the terminator.
    EXPECT_LE(one.size(), 127u);
    EXPECT_EQ(one.substr(0, 3), "340");
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "%99.99f";
    // Twenty such conversions exceed the capacity together, so the total is bounded as well as the
    // single print.
    EXPECT_EQ(FormatFloat(many, std::numeric_limits<float>::max(), 8).size(), size_t(castTextCapacity));
    EXPECT_EQ(FormatFloat("%f %e", kNaN, 8), "nan nan");
}

TEST_F(CastTest, CastOutputStopsAtItsCapacity) {
    // Both long texts come from the host's table and not from the logic file, so the limit has to
    // hold after the lookup. The 5000 units are cut at the capacity, and the width of 2000 leaves
    // the 7 followed by spaces, without the "|".
    std::u16string longText(5000, u'y');
    host.english["long"] = longText;
    host.english["wide"] = u"%-2000d|";
    gltest::Snippet snippet({"Cast_VOID_STRING", "Cast_INT_STRING"});
    snippet.Object("s", "Cast_VOID_STRING").Text("s", "data", "long");
    snippet.Object("is", "Cast_INT_STRING").Text("is", "formating", "wide");
    gltest::LoadSnippet(engine, snippet);
    engine.SetLocalizedTexts(false);
    GLTarget* s = gltest::FindKey(engine, "s");
    GLTarget* is = gltest::FindKey(engine, "is");
    Watch(engine, s, {"signal"}, "s.");
    Watch(engine, is, {"signal"}, "is.");
    Slot(s, "cast");
    Slot(is, "cast", 7ll);
    EXPECT_EQ(Events(), Lines({"s.signal " + std::string(castTextCapacity, 'y'),
                               "is.signal 7" + std::string(castTextCapacity - 1, ' ')}));
}

} // namespace
