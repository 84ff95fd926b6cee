// Server-tuned telemetry parameters: parsing, text forms, the per-user rules against the
// independent vector table, the configuration passes and the persisted form.

#include "TelemetryFixture.h"

#include "PlatformLib/GameServerValues.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace telemetryparametertest {

using namespace PlatformLib;
using namespace telemetrytest;
using qotest::TelemetryValue;

// Takes over the sink, the time stamp and the user number from TelemetryTest and gives these tests
// a suite name of their own. The parse test needs another suite name, because googletest does not
// allow TEST and TEST_F in one suite.
class TelemetryParameter : public TelemetryTest {};

TEST(TelemetryParameterParse, EachTypeReadsItsTexts) {
    struct IntCase {
        const char* text;
        int64_t value;
        bool ok;
    };
    // The base follows the prefix: "0x10" is 16 and "010" is octal 8. A blank in front is
    // accepted, but anything left after the number refuses the whole text, so "12a" is not 12.
    const IntCase ints[] = {{"0x10", 16, true}, {"010", 8, true}, {"12a", 0, false}, {"-7", -7, true},
                            {" 5", 5, true},    {"5 ", 0, false}, {"", 0, false},    {nullptr, 0, false}};
    for (const IntCase& c : ints) {
        // Starting from 99 shows that a refused text writes 0 and does not leave the variable
        // alone.
        int64_t v = 99;
        EXPECT_EQ(GameServerIntParameter::Parse(c.text, v), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(v, c.value) << (c.text ? c.text : "null");
    }
    struct FloatCase {
        const char* text;
        float value;
    };
    // A number followed by other characters gives 0, not the part that could be read: "1.5x" is
    // not 1.5.
    const FloatCase floats[] = {{"1.5", 1.5f}, {"-2e3", -2000.0f}, {"1.5x", 0.0f}, {"abc", 0.0f}};
    for (const FloatCase& c : floats) {
        float v = 99;
        GameServerFloatParameter::Parse(c.text, v);
        EXPECT_EQ(v, c.value) << c.text;
    }
    struct BoolCase {
        const char* text;
        bool before;
        bool after;
    };
    // Known words count in any case, and a number other than 0 is true. An unknown word keeps the
    // value from before, so "maybe" is tried from both; a null text gives false.
    const BoolCase bools[] = {{"yes", false, true},   {"YES", false, true},  {"True", false, true},
                              {"2", false, true},     {"no", true, false},   {"0", true, false},
                              {"fAlSe", true, false}, {"maybe", true, true}, {"maybe", false, false},
                              {nullptr, true, false}};
    for (const BoolCase& c : bools) {
        bool v = c.before;
        GameServerBoolParameter::Parse(c.text, v);
        EXPECT_EQ(v, c.after) << (c.text ? c.text : "null") << " from " << c.before;
    }
    Qo::String s;
    GameServerStrParameter::Parse("any text", s);
    EXPECT_EQ(TStr(s), "any text");
}

TEST_F(TelemetryParameter, TextFormsShowNameDimensionAndACutValue) {
    GameServerIntParameter plain("Count", 1, kTelemetryNoDimension, -3);
    // A parameter without a dimension leaves out the Dim part altogether.
    EXPECT_EQ(TStr(plain.ToString()), "Parameter[Name='Count', Value=-3]");
    GameServerBoolParameter flag("Flag", 2, 7, true);
    EXPECT_EQ(TStr(flag.ToString()), "Parameter[Name='Flag', Dim=7, Value=True]");
    EXPECT_EQ(TStr(flag.ValueToString()), "True");
    GameServerFloatParameter ratio("Ratio", 3, kTelemetryNoDimension, 0.25f);
    EXPECT_EQ(TStr(ratio.ValueToString()), "0.250000");
    const std::string big(2000, 'z');
    GameServerStrParameter text("Text", 4, kTelemetryNoDimension, Qo::String(big.c_str()));
    // The value is cut to 900 characters, so 1,100 of the 2,000 are missing, while the closing
    // bracket is still there.
    EXPECT_EQ(TStr(text.ToString()), "Parameter[Name='Text', Value=" + big.substr(0, 900) + "]");
    // These numbers are not the tags of the persisted form: a string is type 2 here, but its
    // persisted form begins with 04.
    EXPECT_EQ(plain.GetType(), 0);
    EXPECT_EQ(ratio.GetType(), 1);
    EXPECT_EQ(text.GetType(), 2);
    EXPECT_EQ(flag.GetType(), 3);
}

// One parameter of each type named "Rule", evaluated by one server text.
struct RuleCase {
    char type; // I, F, B, S
    const char* text;
    // The default value as text, turned into the parameter's type before the rule is applied.
    const char* before;
    const char* after; // "a|b": either
};

// Builds a new parameter with the default from c.before, applies the rule once and returns the
// value as text. Since the parameter is new each time, generation 1 is never one it has already
// stored. The name is always "Rule", which matters because a drawn value depends on the name and
// the user.
std::string Evaluate(const RuleCase& c) {
    const Qo::PureString name("Rule", 4);
    std::string out;
    switch (c.type) {
    case 'I': {
        int64_t v = 0;
        GameServerIntParameter::Parse(c.before, v);
        GameServerIntParameter p(name, 1, 0, v);
        p.UpdateCache(c.text, 1);
        out = TStr(p.ValueToString());
        break;
    }
    case 'F': {
        float v = 0;
        GameServerFloatParameter::Parse(c.before, v);
        GameServerFloatParameter p(name, 1, 0, v);
        p.UpdateCache(c.text, 1);
        out = TStr(p.ValueToString());
        break;
    }
    case 'B': {
        bool v = false;
        GameServerBoolParameter::Parse(c.before, v);
        GameServerBoolParameter p(name, 1, 0, v);
        p.UpdateCache(c.text, 1);
        out = TStr(p.ValueToString());
        break;
    }
    default: {
        GameServerStrParameter p(name, 1, 0, Qo::String(c.before));
        p.UpdateCache(c.text, 1);
        out = TStr(p.ValueToString());
        break;
    }
    }
    return out;
}

TEST_F(TelemetryParameter, RulesAndTheirEdges) {
    // A range needs exactly three arguments, the last a whole number from 1 to 10000; otherwise
    // the default stays. Quotes around arguments are dropped, and they protect a comma, as in
    // 'x,y'. Bounds that are no numbers still count as a valid rule and read as 0, so the int
    // gives 0, not 42. For bools and strings the expected result is the range's first argument.
    // Empty list entries are skipped, and a list without any keeps the default. A misspelt rule
    // name is plain text.
    const RuleCase cases[] = {
        {'I', "$RandomRange(5,5,3)", "42", "5"},
        {'I', "$RandomRange(1,10)", "42", "42"},
        {'I', "$RandomRange(1,2,3,4)", "42", "42"},
        {'I', "$RandomRange(1,10,x)", "42", "42"},
        {'I', "$RandomRange(1,10,0)", "42", "42"},
        {'I', "$RandomRange(1,10,-3)", "42", "42"},
        {'I', "$RandomRange(1,10,10001)", "42", "42"},
        {'I', "$RandomRange(7,7,10000)", "42", "7"},
        {'I', "$RandomRange(\"3\",\"3\",\"2\")", "42", "3"},
        {'I', "$RandomRange(", "42", "42"},
        {'I', "$RandomRange(x,y,2)", "42", "0"},
        {'I', "$RandomList(4)", "42", "4"},
        {'I', "plain 4", "42", "0"},
        {'F', "1.5x", "2", "0.000000"},
        {'F', "$RandomRange(0.5,0.5,2)", "2", "0.500000"},
        {'B', "$RandomRange(0,1,5)", "true", "False"},
        {'B', "$RandomRange(maybe,1,5)", "true", "True"},
        {'B', "$RandomList(maybe)", "true", "True"},
        {'B', "$RandomList(no)", "true", "False"},
        {'B', "maybe", "true", "True"},
        {'S', "$RandomRange(a,b,2)", "d", "a"},
        {'S', "$RandomList(a)", "d", "a"},
        {'S', "$RandomList('x,y',z)", "d", "x,y|z"},
        {'S', "$RandomList(a,,b)", "d", "a|b"},
        {'S', "$RandomList()", "d", "d"},
        {'S', "$RandomList(,,)", "d", "d"},
        {'S', "$RandomList( a)", "d", " a"},
        {'S', "$RandomLis(a)", "d", "$RandomLis(a)"},
    };
    for (const RuleCase& c : cases) {
        const std::string got = Evaluate(c);
        const std::string expected = c.after;
        // Which list entry is drawn depends on the name and the user, so such a row accepts either
        // one. Exact draws are compared in PerUserValuesEqualTheIndependentTable.
        const size_t bar = expected.find('|');
        if (bar == std::string::npos)
            EXPECT_EQ(got, expected) << c.type << " " << c.text;
        else
            EXPECT_TRUE(got == expected.substr(0, bar) || got == expected.substr(bar + 1))
                << c.text << " " << got;
    }
    // Blanks after the commas read like none.
    EXPECT_EQ(Evaluate({'I', "$RandomRange(1, 10, 3)", "0", ""}),
              Evaluate({'I', "$RandomRange(1,10,3)", "0", ""}));
}

TEST_F(TelemetryParameter, ARangeGivesOneValuePerNameAndUser) {
    // Zero and the largest 32-bit number are the ends of the user number's range.
    for (uint32_t user : {0u, 1u, 0xFFFFFFFFu}) {
        UserNumber() = user;
        // The ids 1 and 2 and the generations 1 and 5 differ on purpose: only the name and the
        // user may decide the value.
        GameServerIntParameter a("Same", 1, 0, 0), b("Same", 2, 0, 0);
        a.UpdateCache("$RandomRange(1,10,1)", 1);
        b.UpdateCache("$RandomRange(1,10,1)", 5);
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_GE(a.Get(), 1);
        EXPECT_LE(a.Get(), 10);
    }
    // Bounds at the ends of the 64-bit range stay within it.
    GameServerIntParameter wide("Wide", 3, 0, 0);
    // As a double this bound rounds up to 2^63, one more than an int64_t can hold, so a draw
    // worked out in doubles must still end within the bounds.
    wide.UpdateCache("$RandomRange(0x7fffffffffffffff,0x7fffffffffffffff,1)", 1);
    EXPECT_EQ(wide.Get(), INT64_MAX);
}

// The first letter of kind selects the check, and expected is read to match: hexadecimal bits for
// F and R, a decimal number for I, and the text itself for other kinds.
struct VectorRow {
    const char* kind;
    const char* name;
    uint32_t user;
    const char* rule;
    const char* expected;
};

// The rows are included inside the braces, so the included file may hold nothing but initialisers
// for VectorRow, separated by commas.
const VectorRow kVectors[] = {
#include "TelemetryVectors.inc"
};

TEST_F(TelemetryParameter, PerUserValuesEqualTheIndependentTable) {
    // Guards against a table that has shrunk, with which the loop would pass after checking
    // little.
    ASSERT_GT(sizeof kVectors / sizeof kVectors[0], 100u);
    for (const VectorRow& row : kVectors) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.name + " " + std::to_string(row.user) + " " +
                     row.rule);
        // The number has to be set before UpdateCache, which evaluates the rule for the current
        // user.
        UserNumber() = row.user;
        const Qo::PureString name(row.name);
        switch (row.kind[0]) {
        case 'F': {
            // This kind tests the generator directly with fixed arguments; the row's rule appears
            // only in the trace.
            const double r = TelemetryPseudoRandom(name, row.user, 0.0, 1.0, 7);
            uint64_t bits;
            // Comparing the bits allows no rounding difference at all. The copy through memcpy
            // reads them without breaking the aliasing rules.
            std::memcpy(&bits, &r, sizeof bits);
            EXPECT_EQ(bits, std::stoull(row.expected, nullptr, 16));
            break;
        }
        case 'I': {
            // The default of -999 makes a rule that was not applied show up as a wrong value, as
            // does "-" for strings.
            GameServerIntParameter p(name, 1, 0, -999);
            p.UpdateCache(row.rule, 1);
            EXPECT_EQ(p.Get(), std::stoll(row.expected));
            break;
        }
        case 'R': {
            GameServerFloatParameter p(name, 1, 0, -999.0f);
            p.UpdateCache(row.rule, 1);
            uint32_t bits;
            const float v = p.Get();
            std::memcpy(&bits, &v, sizeof bits);
            EXPECT_EQ(bits, uint32_t(std::stoul(row.expected, nullptr, 16)));
            break;
        }
        default: {
            GameServerStrParameter p(name, 1, 0, Qo::String("-"));
            p.UpdateCache(row.rule, 1);
            EXPECT_EQ(TStr(p.Get()), row.expected);
            break;
        }
        }
    }
}

struct ChangeLog {
    // Both values are copied, so the log does not depend on the references after the call.
    void OnChanged(const int64_t& previous, const int64_t& current) { calls.push_back({previous, current}); }
    std::vector<std::pair<int64_t, int64_t>> calls;
};

TEST_F(TelemetryParameter, ConfigurationPassesChangeOnlyOnNewTextsAndValues) {
    GameServerIntParameter p("Level", 60, kTelemetryNoDimension, 5);
    ChangeLog log;
    // Registered before any change, so this handler hears nothing yet; compare the late one below.
    p.GetValueChangedEvent().RegisterEventHandler(
        Qo::Delegate<void(const int64_t&, const int64_t&)>::create<ChangeLog, &ChangeLog::OnChanged>(log));

    // The text and the generation are stored although the value stays 5, but neither the handler
    // nor the sink hears of it.
    p.UpdateCache("5", 1); // the same value
    EXPECT_EQ(TStr(p.GetConfigText()), "5");
    EXPECT_EQ(p.GetConfigGeneration(), 1);
    p.UpdateCache("05", 2); // octal 5: still the same value
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(sink.records.empty());
    EXPECT_TRUE(sink.parameterChanges.empty());
    EXPECT_FALSE(p.IsChanged());

    // An update is ignored if its generation or its text is the stored one, or if it has no text.
    // Each of these three lines meets one condition, so the 9 is not taken and the generation
    // stays 2, even after passes 3 and 4.
    p.UpdateCache("9", 2);              // the stored generation
    p.UpdateCache("05", 3);             // the stored text
    p.UpdateCache(Qo::PureString(), 4); // no text
    EXPECT_EQ(p.Get(), 5);
    EXPECT_EQ(p.GetConfigGeneration(), 2);

    // Now the text and the generation are both new and the value differs, so the handler, the sink
    // and the record each report the change once.
    p.UpdateCache("9", 5);
    EXPECT_EQ(p.Get(), 9);
    EXPECT_TRUE(p.IsChanged());
    EXPECT_EQ(log.calls, (std::vector<std::pair<int64_t, int64_t>>{{5, 9}}));
    ASSERT_EQ(sink.parameterChanges.size(), 1u);
    EXPECT_EQ(sink.parameterChanges[0].name, "Level");
    EXPECT_EQ(sink.parameterChanges[0].parameter, &p);
    const auto records = Decoded();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(sink.records[0].type, "ParamChanged");
    // The record carries the parameter's id, the previous value and the new one.
    EXPECT_EQ(records[0].values, (std::vector<TelemetryValue>{TelemetryValue::Int(60), TelemetryValue::Int(5),
                                                              TelemetryValue::Int(9)}));

    // A handler that comes after a change hears of it at once.
    ChangeLog late;
    p.GetValueChangedEvent().RegisterEventHandler(
        Qo::Delegate<void(const int64_t&, const int64_t&)>::create<ChangeLog, &ChangeLog::OnChanged>(late));
    EXPECT_EQ(late.calls, (std::vector<std::pair<int64_t, int64_t>>{{5, 9}}));
    // Both logs are destroyed before the parameter, so their handlers are taken out first.
    p.GetValueChangedEvent().UnregisterEventHandler(&log);
    p.GetValueChangedEvent().UnregisterEventHandler(&late);
}

TEST_F(TelemetryParameter, TheCachedConfigurationRecordsNothingAndLateHandlersHearNothing) {
    GameServerStrParameter p("Url", 61, kTelemetryNoDimension, Qo::String("default"));
    struct Log {
        void OnChanged(const Qo::String& previous, const Qo::String& current) {
            calls.push_back(TStr(previous) + ">" + TStr(current));
        }
        std::vector<std::string> calls;
    } log;
    p.GetValueChangedEvent().RegisterEventHandler(
        Qo::Delegate<void(const Qo::String&, const Qo::String&)>::create<Log, &Log::OnChanged>(log));
    p.InitializeCache("cached", 0);
    EXPECT_EQ(TStr(p.Get()), "cached");
    // The handler is called with the cached value on both sides and never sees "default". The
    // value therefore does not count as changed, which is why the late handler is not called on
    // registering.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"cached>cached"}));
    // The sink is still told of the parameter once; only the record is left out.
    EXPECT_EQ(sink.parameterChanges.size(), 1u);
    EXPECT_TRUE(sink.records.empty());
    EXPECT_FALSE(p.IsChanged());

    Log late;
    p.GetValueChangedEvent().RegisterEventHandler(
        Qo::Delegate<void(const Qo::String&, const Qo::String&)>::create<Log, &Log::OnChanged>(late));
    EXPECT_TRUE(late.calls.empty());
    p.GetValueChangedEvent().UnregisterEventHandler(&log);
    p.GetValueChangedEvent().UnregisterEventHandler(&late);
}

TEST_F(TelemetryParameter, PersistedFormsRoundTrip) {
    GameServerIntParameter i("I", 1, 0, 0);
    i.UpdateCache("0x10", 1);
    GameServerFloatParameter f("F", 2, 0, 0);
    f.UpdateCache("-1.25", 1);
    GameServerBoolParameter b("B", 3, 0, false);
    b.UpdateCache("yes", 1);
    GameServerStrParameter s("S", 4, 0, Qo::String());
    s.UpdateCache("$RandomList(only)", 1);
    // A tag byte, the value with its high byte first, then a two-byte length and the configuration
    // text. The text is kept as the server sent it: 30783130 is "0x10", not "16".
    EXPECT_EQ(THex(TPersisted(i)), "000000000000000010"
                                   "0004"
                                   "30783130");
    // bfa00000 is -1.25 as a 32-bit float.
    EXPECT_EQ(THex(TPersisted(f)), "01bfa00000"
                                   "0005"
                                   "2d312e3235");
    EXPECT_EQ(THex(TPersisted(b)), "0301"
                                   "0003"
                                   "796573");
    // The value "only" has a two-byte length of its own, and 0x11 is 17, the length of
    // "$RandomList(only)". Both the drawn value and the rule are stored.
    EXPECT_EQ(THex(TPersisted(s)),
              "040004"
              "6f6e6c79"
              "0011" +
                  THex(Bytes(s.GetConfigText().getText(), s.GetConfigText().getText() + 17)));

    GameServerIntParameter i2("I", 1, 0, 0);
    GameServerFloatParameter f2("F", 2, 0, 0);
    GameServerBoolParameter b2("B", 3, 0, false);
    GameServerStrParameter s2("S", 4, 0, Qo::String());
    const Bytes bi = TPersisted(i), bf = TPersisted(f), bb = TPersisted(b), bs = TPersisted(s);
    ReadBuffer ri = TReaderOf(bi), rf = TReaderOf(bf), rbb = TReaderOf(bb), rs = TReaderOf(bs);
    // The version passed to Read must match the writer's layout; 11 expects the two-byte text
    // length.
    ASSERT_TRUE(i2.Read(ri, 11));
    ASSERT_TRUE(f2.Read(rf, 11));
    ASSERT_TRUE(b2.Read(rbb, 11));
    ASSERT_TRUE(s2.Read(rs, 11));
    EXPECT_EQ(i2.Get(), 16);
    EXPECT_EQ(f2.Get(), -1.25f);
    EXPECT_TRUE(b2.Get());
    EXPECT_EQ(TStr(s2.Get()), "only");
    EXPECT_EQ(TStr(s2.GetConfigText()), "$RandomList(only)");
    // A restored parameter has generation -1, so it does not claim a pass it has not seen.
    EXPECT_EQ(i2.GetConfigGeneration(), -1);
    EXPECT_TRUE(sink.records.size() == 4u); // the four updates above, none from reading
    // The restored text is not evaluated again.
    s2.UpdateCache("$RandomList(only)", 7);
    // Generation 7 is new, but the restored text equals the one offered, so the update is skipped
    // before it stores the generation.
    EXPECT_EQ(s2.GetConfigGeneration(), -1);
}

TEST_F(TelemetryParameter, ReadTakesTheConfigurationTextByVersion) {
    struct Case {
        int version;
        Bytes bytes;
        const char* text;
        bool ok;
    };
    // Tag 0 for an int, then 12 in eight bytes.
    const Bytes value = {0, 0, 0, 0, 0, 0, 0, 0, 12};
    auto with = [&](Bytes tail) {
        Bytes b = value;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Version 9 has no configuration text, so the text of the value, "12", takes its place.
    // Version 10 has a one-byte length, 11 and 12 a two-byte one. The last four rows break off in
    // the text, in its length, in the value and before the tag.
    const Case cases[] = {
        {9, value, "12", true},
        {10, with({2, 'a', 'b'}), "ab", true},
        {11, with({0, 2, 'a', 'b'}), "ab", true},
        {12, with({0, 0}), "", true},
        {10, with({3, 'a'}), "old", false},
        {11, with({0}), "old", false},
        {11, {0, 0, 0}, "old", false},
        {11, {}, "old", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        GameServerIntParameter p("V", 1, 0, 3);
        p.InitializeCache("old", 0);
        // InitializeCache reports to the sink as well, so the list is emptied to count what Read
        // reports.
        sink.parameterChanges.clear();
        ReadBuffer rb = TReaderOf(c.bytes);
        EXPECT_EQ(p.Read(rb, c.version), c.ok);
        EXPECT_EQ(TStr(p.GetConfigText()), c.text);
        // Where the text breaks off, the 12 in front of it was complete and still must not be
        // taken. A failed read also leaves the text "old" and reports nothing.
        EXPECT_EQ(p.Get(), c.ok ? 12 : 0);
        EXPECT_EQ(sink.parameterChanges.size(), c.ok ? 1u : 0u);
    }
}

} // namespace telemetryparametertest
