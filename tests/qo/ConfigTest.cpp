/*
 * Checks the configuration language and the values it produces: which tree a text builds, which
 * message and line an error gives, and how values behave once loaded. Many cases go through load,
 * which parses a text and returns the outcome, the printed tree and the messages as strings, so
 * that a whole structure is compared at once. Two parameter tables hold the grammar cases, one for
 * trees and one for messages. The other tests work on a Config or ConfigValue directly, covering
 * layering, limits, lookups, copying and equality.
 */
#include "Qo/Config.h"
#include "Qo/SharedConstants.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <string>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace config_test {

namespace {

std::string str(const Qo::PureString& s) {
    return s.isNull() ? std::string() : std::string(s.getText(), size_t(s.getLength()));
}

// printConfig and printValue call each other, one level deeper each time, so one of them must be
// declared first.
std::string printValue(const Qo::ConfigValue& v);

// name=value pairs separated by blanks; strings quoted with "\n" shown as \n.
std::string printConfig(const Qo::Config& c) {
    std::string out;
    for (int i = 0; i < c.getCount(); ++i) {
        if (i)
            out += ' ';
        out += str(c.nodes[i].name) + "=" + printValue(c.nodes[i].value);
    }
    return out;
}

std::string printValue(const Qo::ConfigValue& v) {
    switch (v.kind) {
    case Qo::ConfigValue::Kind_String: {
        // Only newlines are escaped. Quotes and backslashes print as they are, so a value of one
        // quote, one backslash and Jk appears as ""\Jk".
        std::string s = "\"";
        for (char ch : str(v.getString()))
            s += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        return s + "\"";
    }
    case Qo::ConfigValue::Kind_Struct:
        return std::string("{").append(printConfig(*v.getStruct())).append("}");
    case Qo::ConfigValue::Kind_Array: {
        std::string s = "[";
        for (int i = 0; i < v.length; ++i)
            s.append(i ? " " : "").append(printValue(v[i]));
        return s + "]";
    }
    // A value of no kind prints as none, which keeps it apart from an empty array, [], and an
    // empty struct, {}.
    default:
        return "none";
    }
}

struct Loaded {
    bool ok;
    std::string tree;
    std::string messages;
};

// Loads on top of whatever config already holds, and prints the tree after a failure too, so a
// test can see what was left. The name f.cfg becomes the prefix of the reports.
Loaded load(Qo::Config& config, const std::string& text) {
    Qo::TextFileMessages messages;
    messages.fileName = "f.cfg";
    const bool ok = config.load(Qo::ConstString(text.data(), int(text.size())), messages);
    return {ok, printConfig(config), str(messages.text)};
}

Loaded load(const std::string& text) {
    Qo::Config config;
    return load(config, text);
}

struct TreeCase {
    const char* text;
    const char* tree;
};

class ConfigTrees : public testing::TestWithParam<TreeCase> {};

// The messages are checked besides the result because a recoverable error is reported while load
// still returns true.
TEST_P(ConfigTrees, ParsesIntoTheExpectedTreeWithoutMessages) {
    const Loaded result = load(GetParam().text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.messages, "");
    EXPECT_EQ(result.tree, GetParam().tree) << "text: " << GetParam().text;
}

// Between structs = merges and := replaces. += turns a single value into an array, and an array on
// the right is appended element by element. -= takes away only the first match: [b a c a] less a
// is [b c a]. Empty braces assigned to a new name give none, yet a.b -= x leaves a as an empty
// struct, because the path to b creates it. In key:=v without blanks the colon belongs to the
// name, so the entry is called key: and the operator is =.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigTrees,
    testing::Values(
        TreeCase{"", ""}, TreeCase{"  \n\t# only a comment", ""},
        TreeCase{"a = 1\nb = \"x y\"", "a=\"1\" b=\"x y\""}, TreeCase{"a = 1 # comment", "a=\"1\""},
        TreeCase{"a = 1\n\n\n  \r\n", "a=\"1\""}, TreeCase{"a = 1 b = 2", "a=\"1\" b=\"2\""},
        TreeCase{"s.t.u = 5", "s={t={u=\"5\"}}"}, TreeCase{"s.t = 1\ns.u = 2", "s={t=\"1\" u=\"2\"}"},
        TreeCase{"list = [a b \"c d\"]", "list=[\"a\" \"b\" \"c d\"]"},
        TreeCase{"list = [a b \"c d\"]\nlist += e", "list=[\"a\" \"b\" \"c d\" \"e\"]"},
        TreeCase{"list = [a b]\nlist += [f g]", "list=[\"a\" \"b\" \"f\" \"g\"]"},
        TreeCase{"list = [b a c a]\nlist -= a", "list=[\"b\" \"c\" \"a\"]"},
        TreeCase{"list = [b c]\nlist -= z", "list=[\"b\" \"c\"]"},
        TreeCase{"x = 1\nx += 2", "x=[\"1\" \"2\"]"}, TreeCase{"y += 3", "y=\"3\""},
        TreeCase{"y += [3 4]", "y=[\"3\" \"4\"]"}, TreeCase{"y = {}\ny += 3", "y=\"3\""},
        TreeCase{"s = {a = 1}\ns += x", "s=[{a=\"1\"} \"x\"]"},
        TreeCase{"arr[2] = z", "arr=[none none \"z\"]"}, TreeCase{"arr = q\narr[1] = z", "arr=[\"q\" \"z\"]"},
        TreeCase{"arr[ # index\n 1 ] = z", "arr=[none \"z\"]"}, TreeCase{"arr[] = z", "arr=[\"z\"]"},
        TreeCase{"n[0].k = v", "n=[{k=\"v\"}]"}, TreeCase{"n = {}\nn.k = v", "n={k=\"v\"}"},
        TreeCase{"cfg = { a = 1 }\ncfg = { b = 2 }", "cfg={a=\"1\" b=\"2\"}"},
        TreeCase{"cfg = { a = 1 }\ncfg := { b = 2 }", "cfg={b=\"2\"}"},
        TreeCase{"cfg = { a = 1 }\ncfg = {}", "cfg={a=\"1\"}"}, TreeCase{"cfg = x\ncfg = {}", "cfg=none"},
        TreeCase{"cfg = x\ncfg = { b = 2 }", "cfg={b=\"2\"}"},
        TreeCase{"cfg = { a = 1 }\ncfg = 7", "cfg=\"7\""}, TreeCase{"e = {}", "e=none"},
        TreeCase{"e = { # nothing\n }", "e=none"}, TreeCase{"e = []", "e=[]"},
        TreeCase{"q = \"a\\x41\\n\"", "q=\"aA\\n\""}, TreeCase{"q = \"\\\"\\\\\\x4a\\x6B\"", "q=\"\"\\Jk\""},
        TreeCase{"q = \"two\nlines\"", "q=\"two\\nlines\""}, TreeCase{"q = \"\"", "q=\"\""},
        TreeCase{"key:=v", "key:=\"v\""}, TreeCase{"p = -+_.:/\\|%*@x", "p=\"-+_.:/\\|%*@x\""},
        TreeCase{"a = [[b c] {d = 1} [] {}]", "a=[[\"b\" \"c\"] {d=\"1\"} [] none]"},
        TreeCase{"s = x\ns -= x", "s=none"}, TreeCase{"s = x\ns -= [x]", "s=none"},
        TreeCase{"s = x\ns -= y", "s=\"x\""}, TreeCase{"s = {a = 1}\ns -= {a = 1}", "s=none"},
        TreeCase{"s = {a = 1}\ns -= {a = 2}", "s={a=\"1\"}"}, TreeCase{"absent -= x", ""},
        TreeCase{"a.b -= x", "a={}"}, TreeCase{"Name = 1\nname = 2", "Name=\"1\" name=\"2\""}));

struct MessageCase {
    const char* text;
    bool ok;
    const char* messages;
};

class ConfigMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(ConfigMessages, ReportsTheErrorWithItsLine) {
    const Loaded result = load(GetParam().text);
    EXPECT_EQ(result.ok, GetParam().ok) << "text: " << GetParam().text;
    EXPECT_EQ(result.messages, GetParam().messages) << "text: " << GetParam().text;
    // Entries parsed before the error must be gone as well, as in the first case, where a = 1 was
    // complete.
    if (!result.ok) {
        EXPECT_EQ(result.tree, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigMessages,
    testing::Values(MessageCase{"a = 1\nb = \"abc\ndef", false, "f.cfg:3: \" expected\n"},
                    MessageCase{"a = \"\\q\"", false, "f.cfg:1: unknown escape sequence\n"},
                    MessageCase{"a = \"\\", false, "f.cfg:1: character expected after '\\'\n"},
                    MessageCase{"a = \"\\x4\"", false, "f.cfg:1: bad hex escape sequence\n"},
                    MessageCase{"a = \"\\x4", false, "f.cfg:1: bad hex escape sequence\n"},
                    MessageCase{"a = \"\\xg0\"", false, "f.cfg:1: bad hex escape sequence\n"},
                    MessageCase{"k = s\nk.x = 1", false, "f.cfg:2: k is not a struct\n"},
                    MessageCase{"k = [a]\nk[0].x = 1", false, "f.cfg:2: k is not a struct\n"},
                    MessageCase{"}", false, "f.cfg:1: syntax error\n"},
                    MessageCase{"# one\n# two\n  }", false, "f.cfg:3: syntax error\n"},
                    MessageCase{"s = { a = 1", false, "f.cfg:1: '}' expected\n"},
                    MessageCase{"s = {\n a = 1\n\n\n", false, "f.cfg:2: '}' expected\n"},
                    MessageCase{"s = { ] }", false, "f.cfg:1: '}' expected\n"},
                    MessageCase{"a = [b c", false, "f.cfg:1: ']' expected\n"},
                    MessageCase{"a = [b = c]", false, "f.cfg:1: ']' expected\n"},
                    MessageCase{"a =", false, "f.cfg:1: value expected\n"},
                    MessageCase{"a = =", false, "f.cfg:1: value expected\n"},
                    MessageCase{"a[x] = 1", false, "f.cfg:1: syntax error\n"},
                    MessageCase{"a[1 = 1", false, "f.cfg:1: syntax error\n"},
                    MessageCase{"a[65536] = 1", false, "f.cfg:1: syntax error\n"},
                    MessageCase{"a. b = 1", false, "f.cfg:1: syntax error\n"},
                    MessageCase{"a = b=c", false, "f.cfg:1: syntax error\n"},
                    MessageCase{"a b = 1", true, "f.cfg:1: '=' or ':=' or '+=' or '-=' expected\n"},
                    MessageCase{"a\n\nb = 1", true, "f.cfg:3: '=' or ':=' or '+=' or '-=' expected\n"},
                    MessageCase{"x = 1\na", true, "f.cfg:2: '=' or ':=' or '+=' or '-=' expected\n"},
                    MessageCase{"s = { a }", true, "f.cfg:1: '=' or ':=' or '+=' or '-=' expected\n"},
                    MessageCase{"a ]", false,
                                "f.cfg:1: '=' or ':=' or '+=' or '-=' expected\nf.cfg:1: syntax error\n"}));

// Nothing is stored for a; parsing goes on at b, which becomes the name of the next entry.
TEST(Config, ParsingResumesAfterAMissingOperator) {
    const Loaded result = load("a b = 1\nc = 2");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tree, "b=\"1\" c=\"2\"");
}

// A failure empties the whole Config, so entries from the earlier, successful load are lost too.
TEST(Config, AFailedLoadEmptiesWhatWasLoadedBefore) {
    Qo::Config config;
    ASSERT_TRUE(load(config, "a = 1\ns = { t = 2 }").ok);
    const Loaded result = load(config, "b = 2\nc = \"open");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(config.getCount(), 0);
}

// The second text works on what the first left. The := changes a in place, so a stays first
// although it is set last, and only the new name b goes to the end.
TEST(Config, TwoTextsLayerIntoOne) {
    Qo::Config config;
    ASSERT_TRUE(load(config, "a = 1\nlist = [x]\ns = { p = 1 }").ok);
    const Loaded result = load(config, "b = 2\nlist += y\ns = { q = 2 }\na := 3");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.tree, "a=\"3\" list=[\"x\" \"y\"] s={p=\"1\" q=\"2\"} b=\"2\"");
}

TEST(Config, IndexesGrowArraysOnlyAsFarAsTheBudgetAllows) {
    const int jump = Qo::Constants::configMaxIndexJump;
    Qo::Config config;
    // The array starts empty, so an index equal to jump is the furthest one accepted, and it gives
    // jump + 1 elements because indexes start at 0.
    ASSERT_TRUE(load(config, "a[" + std::to_string(jump) + "] = z").ok);
    EXPECT_EQ(config["a"].getCount(), jump + 1);
    EXPECT_EQ(str(config["a"][jump].getString()), "z");
    EXPECT_TRUE(config["a"][jump - 1].isNone());
    // Further jumps start from the current count.
    ASSERT_TRUE(load(config, "a[" + std::to_string(2 * jump) + "] = y").ok);
    EXPECT_EQ(config["a"].getCount(), 2 * jump + 1);

    const Loaded far = load("a[" + std::to_string(jump + 1) + "] = z");
    EXPECT_FALSE(far.ok);
    EXPECT_EQ(far.messages, "f.cfg:1: syntax error\n");
    EXPECT_FALSE(load("a[65535] = z").ok);

    // Each line creates 1,001 elements: four fit the budget of a text this short, the
    // fifth does not.
    std::string lines;
    for (int i = 0; i < 5; ++i)
        lines += "a" + std::to_string(i) + "[1000]=v\n";
    const Loaded fifth = load(lines);
    EXPECT_FALSE(fifth.ok);
    EXPECT_EQ(fifth.messages, "f.cfg:5: syntax error\n");

    // Four kilobytes of such lines from outside stay within a few megabytes.
    std::string hostile;
    for (int i = 0; hostile.size() < 4000; ++i)
        hostile += "a" + std::to_string(i) + "[" + std::to_string(jump) + "]=v\n";
    // Created after the text is built, to keep the building out of the count. The bound is 4 *
    // 2^20 = 4194304 bytes.
    qotest::AllocationCounter counter;
    EXPECT_FALSE(load(hostile).ok);
    EXPECT_LT(counter.bytesAllocated(), 4 << 20);
}

TEST(Config, NestingIsBoundedForStructsArraysAndPaths) {
    const int limit = Qo::Constants::configMaxDepth;
    // The argument is the number of structs inside one another: braces(2) gives a = { b = { b = x
    // } }.
    auto braces = [](int n) {
        std::string s = "a = ";
        for (int i = 0; i < n; ++i)
            s += "{ b = ";
        s += "x";
        for (int i = 0; i < n; ++i)
            s += " }";
        return s;
    };
    auto brackets = [](int n) { return "a = " + std::string(size_t(n), '[') + std::string(size_t(n), ']'); };
    // Here the argument counts the dots: path(2) is a.a.a = x, which needs two nested structs.
    auto path = [](int n) {
        std::string s = "a";
        for (int i = 0; i < n; ++i)
            s += ".a";
        return s + " = x";
    };
    EXPECT_TRUE(load(braces(limit)).ok);
    EXPECT_TRUE(load(brackets(limit)).ok);
    EXPECT_TRUE(load(path(limit)).ok);
    EXPECT_EQ(load(braces(limit + 1)).messages, "f.cfg:1: syntax error\n");
    EXPECT_EQ(load(brackets(limit + 1)).messages, "f.cfg:1: syntax error\n");
    EXPECT_EQ(load(path(limit + 1)).messages, "f.cfg:1: syntax error\n");
    // Thousands of levels: rejected without exhausting the stack.
    EXPECT_FALSE(load(brackets(100000)).ok);
    EXPECT_FALSE(load(braces(100000)).ok);
}

// Text outside the six words is false too, so 2 and yes do not count as true, and onn shows that
// the whole word is compared, not its beginning. A none value and an array are also false.
TEST(ConfigValue, BoolAcceptsItsSixWordsInAnyCase) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"1", true},    {"true", true}, {"TRUE", true},   {"On", true},
                 {"on", true},   {"0", false},   {"false", false}, {"Off", false},
                 {"yes", false}, {"", false},    {"onn", false},   {"2", false}};
    for (const auto& c : cases) {
        Qo::ConfigValue v;
        v.setString(c.text);
        EXPECT_EQ(bool(v), c.value) << c.text;
    }
    Qo::ConfigValue none;
    EXPECT_FALSE(bool(none));
    Qo::ConfigValue array;
    array.setArray();
    array.append(Qo::ConfigValue());
    EXPECT_FALSE(bool(array));
}

// Element 0 of a string or struct is the value itself, not a copy, as the address comparisons
// show. A caller can therefore loop from 0 to getCount() without asking for the kind; a none value
// counts 0 and such a loop skips it.
TEST(ConfigValue, ElementViewTreatsASingleValueAsAOneElementArray) {
    Qo::Config config;
    ASSERT_TRUE(load(config, "s = x\nt = { a = 1 }\nl = [p q]\ne = {}").ok);
    const Qo::Config& c = config;
    EXPECT_EQ(c["s"].getCount(), 1);
    EXPECT_EQ(&c["s"][0], &c["s"]);
    EXPECT_EQ(c["t"].getCount(), 1);
    EXPECT_EQ(&c["t"][0], &c["t"]);
    EXPECT_EQ(c["l"].getCount(), 2);
    EXPECT_EQ(str(c["l"][1].getString()), "q");
    EXPECT_EQ(c["e"].getCount(), 0);
    // Outside the view: a none value, never a read past the end.
    EXPECT_TRUE(c["l"][2].isNone());
    EXPECT_TRUE(c["l"][-1].isNone());
    EXPECT_TRUE(c["s"][1].isNone());
}

// Using index 3 of an empty array makes four elements. A string does not grow: index 0 is the
// string itself, and what is written to index 2 lands outside it, so the value stays x.
TEST(ConfigValue, NonConstIndexGrowsAnArrayWithNoneElements) {
    Qo::ConfigValue v;
    v.setArray();
    v[3].setString("d");
    EXPECT_EQ(printValue(v), "[none none none \"d\"]");
    Qo::ConfigValue s;
    s.setString("x");
    EXPECT_EQ(&s[0], &s);
    s[2].setString("lost");
    EXPECT_EQ(printValue(s), "\"x\"");
}

// Entry order counts for structs: the same two pairs the other way round are not equal. An empty
// string also differs from none, so a value set to "" is not taken for one never set.
TEST(ConfigValue, EqualityComparesKindsAndContentsInOrder) {
    Qo::Config a, b, c;
    ASSERT_TRUE(load(a, "v = [x {k = 1} [y]]").ok);
    ASSERT_TRUE(load(b, "v = [x {k = 1} [y]]").ok);
    ASSERT_TRUE(load(c, "v = [x {k = 2} [y]]").ok);
    EXPECT_TRUE(a["v"] == b["v"]);
    EXPECT_FALSE(a["v"] == c["v"]);
    Qo::Config d, e;
    ASSERT_TRUE(load(d, "s = { a = 1 b = 2 }").ok);
    ASSERT_TRUE(load(e, "s = { b = 2 a = 1 }").ok);
    EXPECT_FALSE(d["s"] == e["s"]);
    Qo::ConfigValue empty, none;
    empty.setString("");
    EXPECT_FALSE(empty == none);
    EXPECT_TRUE(none == Qo::ConfigValue());
}

// Each source is destroyed before its copy is printed, so storage shared between them would show.
// In copy = copy[1] the right side lives inside the left, so its contents must be taken before the
// old array is released.
TEST(ConfigValue, CopiesAreDeepAndSelfContainedAssignmentIsSafe) {
    Qo::Config config;
    ASSERT_TRUE(load(config, "v = [x {k = [1 2]}]").ok);
    Qo::ConfigValue copy = config["v"];
    config.destroy();
    EXPECT_EQ(printValue(copy), "[\"x\" {k=[\"1\" \"2\"]}]");
    // Assigning a value its own element.
    copy = copy[1];
    EXPECT_EQ(printValue(copy), "{k=[\"1\" \"2\"]}");
    Qo::Config other;
    other["w"] = copy;
    Qo::Config duplicate(other);
    other.destroy();
    EXPECT_EQ(printConfig(duplicate), "w={k=[\"1\" \"2\"]}");
}

TEST(ConfigValue, OperatorsParseTheirValueFromText) {
    Qo::TextFileMessages messages;
    messages.fileName = "v";
    int line = 1;
    Qo::ConfigValue v;
    Qo::ConstString text("\n[a b] rest");
    ASSERT_TRUE(v.set(text, line, messages));
    EXPECT_EQ(str(text), " rest");
    EXPECT_EQ(line, 2);
    Qo::ConstString more("c");
    ASSERT_TRUE(v.add(more, line, messages));
    Qo::ConstString less("a");
    ASSERT_TRUE(v.remove(less, line, messages));
    EXPECT_EQ(printValue(v), "[\"b\" \"c\"]");
    Qo::ConstString merge("{ k = 1 }");
    ASSERT_TRUE(v.update(merge, line, messages));
    // An array is no struct to merge into, so update replaces it.
    EXPECT_EQ(printValue(v), "{k=\"1\"}");
    Qo::ConstString bad("\"open");
    EXPECT_FALSE(v.set(bad, line, messages));
    EXPECT_EQ(str(messages.text), "v:2: \" expected\n");
}

TEST(Config, LookupsAndTypedReaders) {
    Qo::Config config;
    ASSERT_TRUE(load(config, "n = 42\nf = 2.5\ns = { t = { u = 7 } }\nl = [1 2]").ok);
    const Qo::Config& c = config;

    // The -1 gives way to 42, which then survives a missing name and an array. A caller can thus
    // put its default in the variable before the call.
    int i = -1;
    c.getl("n", i);
    EXPECT_EQ(i, 42);
    c.getl("missing", i);
    EXPECT_EQ(i, 42);
    c.getl("l", i); // not a string: unchanged
    EXPECT_EQ(i, 42);
    float f = 0;
    c.getl("f", f);
    EXPECT_EQ(f, 2.5f);

    ASSERT_NE(c.findConfigValue("s.t.u"), nullptr);
    EXPECT_EQ(str(c.findConfigValue("s.t.u")->getString()), "7");
    EXPECT_EQ(c.findConfigValue("s.t.v"), nullptr);
    // n holds a string, so the path cannot go on through it, and the search gives null just as for
    // an unknown name.
    EXPECT_EQ(c.findConfigValue("n.x"), nullptr);
    EXPECT_EQ(c.findConfigValue("nope"), nullptr);
    EXPECT_TRUE(c["nope"].isNone());
    EXPECT_EQ(config.getCount(), 4); // const lookups never add

    // The non-const lookup creates the entry it does not find, so the count of 4 has to be checked
    // before it.
    EXPECT_TRUE(config["fresh"].isNone());
    EXPECT_EQ(config.getCount(), 5);

    Qo::Config& sub = config.subConfig("s");
    EXPECT_EQ(&sub, config["s"].getStruct());
    // A missing name becomes a new struct inside the tree, so writing through the reference shows
    // up in config.
    Qo::Config& made = config.subConfig("made");
    made["k"].setString("v");
    EXPECT_EQ(printValue(config["made"]), "{k=\"v\"}");
    // For a name that holds a string the returned Config is not part of the tree: the string
    // survives, and what was written there is gone at the next call.
    Qo::Config& notStruct = config.subConfig("n");
    EXPECT_EQ(notStruct.getCount(), 0);
    notStruct["ignored"].setString("x");
    EXPECT_EQ(str(config["n"].getString()), "42");
    EXPECT_EQ(config.subConfig("n").getCount(), 0);
}

} // namespace

} // namespace config_test
