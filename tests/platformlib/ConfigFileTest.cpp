/*
 * Exercises the configuration text format from three sides: reading text into tokens and a node
 * tree, writing entries out as text, and loading from disk, either a plain file or the first entry
 * of a package. Reading tests compare the one-line form that dump builds from the root, so one
 * string states names, kinds, values and order together. Writing tests attach a buffer with
 * SetOutput before adding entries and then compare its bytes. Loading needs the EngineFiles set-up
 * to stay in scope throughout.
 */
#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/DataBuffer.h"

#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace PlatformLib;

namespace {

// A null string becomes <null> and an empty one stays empty, so expected texts can tell the two
// apart.
std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), s.getLength()) : std::string("<null>");
}

// The subtree as text: values as name=value, arrays as name[...], structs as name{...};
// unnamed entries without the name, NULL values as <null>.
std::string dump(const ConfigPosition& position) {
    if (!position.HasNode())
        return "<none>";
    std::string out = position.GetName().isEmpty() ? "" : str(position.GetName());
    switch (position.GetKind()) {
    case ConfigNodeValue:
        return out + "=" + str(position.GetValue());
    case ConfigNodeArray:
        out += "[";
        break;
    default:
        out += "{";
        break;
    }
    bool first = true;
    for (ConfigPosition child = position.GetFirstChild(); child.HasNode(); child = child.GetNextSibling()) {
        // Each dump also checks the upward links: a child reached from this position has to name
        // it as its parent. A wrong link is reported, but the walk goes on.
        EXPECT_EQ(child.GetParent().GetIndex(), position.GetIndex());
        out.append(first ? "" : " ").append(dump(child));
        first = false;
    }
    return out + (position.GetKind() == ConfigNodeArray ? "]" : "}");
}

// Parses the text and keeps it alive as long as the file.
struct Parsed {
    // The reader is attached to the member copy because the argument may be a temporary. The
    // member bytes is declared before file, so it is built first and destroyed last. Callers check
    // ok themselves.
    explicit Parsed(const std::string& text, eConfigFormat format = ConfigFormatDefault) : bytes(text) {
        ReadBuffer reader = ReadBuffer::Attach(bytes.data(), (int)bytes.size());
        ok = file.Parse(reader, format);
    }
    std::vector<std::string> tokens() const {
        std::vector<std::string> out;
        for (int i = 0; i < file.GetTokenCount(); ++i)
            out.push_back(str(file.GetToken(i)));
        return out;
    }
    std::string tree() const { return dump(file.GetRoot()); }

    std::string bytes;
    ConfigFile file;
    bool ok = false;
};

// A sized package manager and a global file system with open-file slots, as the engine's
// start-up leaves them.
struct EngineFiles {
    // The declaration order matters: global is initialised from files and, on destruction, ends
    // before files does. This body runs last, once the global scope is already in place.
    EngineFiles() { files.setNMaxOpenedFiles(8); }
    qotest::PackageManagerScope packages;
    Qo::FileSystem_General files;
    qotest::GlobalFileSystemScope global{files};
};

std::string written(const RCOReference<WriteBuffer>& output) {
    return std::string(output->GetData(), output->GetLength());
}

} // namespace

// Rows give both tokens and tree because some rules show in only one. A bare NULL and a quoted one
// have the same token and both become a null value, while "" is empty but not null. Quotes do not
// protect a lone brace: a quoted { opens a struct. In 1,2 the comma ends the value of a, so 2
// becomes an entry without a name.
TEST(ConfigFileReader, TokensAndTrees) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> tokens;
        std::string tree;
    } cases[] = {
        {"no spaces", "a=1", {"a", "=", "1"}, "ROOT{a=1}"},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "a=1",
         {"a", "=", "1"},
         "ROOT{a=1}"},
        {"quoted space", "a = \"x y\"\n", {"a", "=", "x y"}, "ROOT{a=x y}"},
        {"comments", "# head\na = 1 # tail\nb = \"#x\"\n", {"a", "=", "1", "b", "=", "#x"}, "ROOT{a=1 b=#x}"},
        {"comment on the last line", "a = 1\n# end", {"a", "=", "1"}, "ROOT{a=1}"},
        {"carriage returns", "a = 1\r\nb = \"2\"\r\n", {"a", "=", "1", "b", "=", "2"}, "ROOT{a=1 b=2}"},
        {"NULL",
         "a = NULL\nb = \"NULL\"\nc = \"\"\n",
         {"a", "=", "NULL", "b", "=", "NULL", "c", "=", ""},
         "ROOT{a=<null> b=<null> c=}"},
        {"other quotes and backslashes",
         "a = 'x \"y\"'\nb = `q\\`\n",
         {"a", "=", "x \"y\"", "b", "=", "q\\"},
         "ROOT{a=x \"y\" b=q\\}"},
        {"unterminated quote", "a = \"x y\nb = 2", {"a", "=", "x y\nb = 2"}, "ROOT{a=x y\nb = 2}"},
        {"commas and tabs separate", "a\t=\t1,2", {"a", "=", "1", "2"}, "ROOT{a=1 =2}"},
        {"colon is ordinary", "key:Type = {\n}\n", {"key:Type", "=", "{", "}"}, "ROOT{key:Type{}}"},
        {"quoted brace is a brace", "a = \"{\"\n}", {"a", "=", "{", "}"}, "ROOT{a{}}"},
        {"array", "list = [\n\t\"a\"\n\t\"b\"\n]\n", {"list", "=", "[", "a", "b", "]"}, "ROOT{list[=a =b]}"},
        {"nested",
         "s = {\n\tt = {\n\t\tv = 1\n\t}\n\tw = 2\n}\nz = 3",
         {"s", "=", "{", "t", "=", "{", "v", "=", "1", "}", "w", "=", "2", "}", "z", "=", "3"},
         "ROOT{s{t{v=1} w=2} z=3}"},
        {"two bytes", "a=", {}, "ROOT{}"},
        {"empty", "", {}, "ROOT{}"},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text);
        // Rows without tokens still expect success and a bare root, even the two bytes of a= that
        // look like the start of an entry.
        EXPECT_TRUE(parsed.ok) << c.name;
        EXPECT_EQ(parsed.tokens(), c.tokens) << c.name;
        EXPECT_EQ(parsed.tree(), c.tree) << c.name;
    }
}

// Neighbouring values of one name are gathered under a new array of that name and keep their own
// names: x = 1, x = 2, y = 3 becomes x[x=1 x=2] y=3. Only a direct run counts, so x, y, x stays
// flat. A run inside an array of the same name gets no second array, and unnamed entries do not
// fold.
TEST(ConfigFileReader, RepeatedNamesFoldIntoAnArray) {
    const struct {
        const char* name;
        std::string text;
        std::string tree;
    } cases[] = {
        {"three of one name", "x = 1\nx = 2\nx = 3\n", "ROOT{x[x=1 x=2 x=3]}"},
        {"another name between", "x = 1\ny = 2\nx = 3\n", "ROOT{x=1 y=2 x=3}"},
        {"run ends at another name", "x = 1\nx = 2\ny = 3\n", "ROOT{x[x=1 x=2] y=3}"},
        {"struct ending in a run, then another struct",
         "a = {\n\tItem = \"1\"\n\tItem = \"2\"\n}\nb = {\n\tc = 3\n}\n",
         "ROOT{a{Item[Item=1 Item=2]} b{c=3}}"},
        {"run ended by a struct", "x = 1\nx = 2\ns = {\n}\n", "ROOT{x[x=1 x=2] s{}}"},
        {"container of the same name", "x = [\n\tx = 1\n\tx = 2\n]\n", "ROOT{x[x=1 x=2]}"},
        {"unnamed entries stay apart", "l = [\n1\n1\n]\n", "ROOT{l[=1 =1]}"},
        {"a struct before a value of its name stays a struct", "x = {\n\ta = 1\n}\nx = 2\n",
         "ROOT{x{a=1} x=2}"},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text);
        EXPECT_EQ(parsed.tree(), c.tree) << c.name;
    }
}

// The root handed out in this format is the outer brace itself. It has no name, so dump prints
// nothing in front of the {.
TEST(ConfigFileReader, ObjectNotationRootsAtTheOuterBrace) {
    Parsed parsed("{\"a\":\"1\"}", ConfigFormatObject);
    EXPECT_EQ(parsed.tokens(), (std::vector<std::string>{"{", "a", ":", "1", "}"}));
    ConfigPosition root = parsed.file.GetRoot();
    ASSERT_TRUE(root.HasNode());
    EXPECT_EQ(root.GetIndex(), 1);
    EXPECT_EQ(dump(root), "{a=1}");

    Parsed nested("{ \"a\": 1, \"b\": { \"c\": \"x y\" }, \"d\": [1, 2], \",\" }", ConfigFormatObject);
    // The commas leave no trace in the tree, and neither does the last string, a quoted comma: d
    // stays the final entry.
    EXPECT_EQ(dump(nested.file.GetRoot()), "{a=1 b{c=x y} d[=1 =2]}");

    // In the other formats a colon token still names an entry.
    Parsed spaced("a : 1", ConfigFormatDefault);
    EXPECT_EQ(spaced.tree(), "ROOT{a=1}");
}

TEST(ConfigFileReader, SpacesFormatKeepsSpacesInTokens) {
    Parsed parsed("a=hello world\nb = x\n", ConfigFormatSpaces);
    // Spaces beside the equals sign are kept too, so the second line gives a name ending in a
    // space and a value starting with one. Line breaks still separate tokens.
    EXPECT_EQ(parsed.tokens(), (std::vector<std::string>{"a", "=", "hello world", "b ", "=", " x"}));
    Parsed standard("a=hello world\n");
    EXPECT_EQ(standard.tokens(), (std::vector<std::string>{"a", "=", "hello", "world"}));
}

// Unbalanced brackets are tolerated. A closing bracket with nothing open is skipped, a struct
// still open at the end of the text is closed there, and a ] ends a struct as a } would.
TEST(ConfigFileReader, MalformedTexts) {
    const struct {
        const char* name;
        std::string text;
        eConfigFormat format;
        std::string tree;
    } cases[] = {
        {"extra closing brackets", "}}\na = 1\n]\nb = 2", ConfigFormatDefault, "ROOT{a=1 b=2}"},
        {"extra closing after a struct", "s = {\n}\n}\nb = 2", ConfigFormatDefault, "ROOT{s{} b=2}"},
        {"name and = at the end", "a = 1\nb =", ConfigFormatDefault, "ROOT{a=1 b=}"},
        {"unclosed struct", "s = {\na = 1", ConfigFormatDefault, "ROOT{s{a=1}}"},
        {"mismatched brackets", "s = {\na = 1\n]\nb = 2", ConfigFormatDefault, "ROOT{s{a=1} b=2}"},
        {"object notation, nothing but a comment", "# nothing", ConfigFormatObject, "<none>"},
        {"object notation, too short", "{}", ConfigFormatObject, "<none>"},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text, c.format);
        // Success does not promise a root: both object notation rows return true and still have
        // none.
        EXPECT_TRUE(parsed.ok) << c.name;
        EXPECT_EQ(parsed.tree(), c.tree) << c.name;
    }
    // The trailing empty value is not null.
    Parsed trailing("b =");
    EXPECT_FALSE(trailing.file.GetRoot().GetFirstChild().GetValue().isNull());
}

TEST(ConfigFileReader, TextNeedingMoreThan65535NodesIsRefused) {
    std::string fits, tooMany;
    // The lines have no names, so no folding adds nodes. With the root, 65534 values make exactly
    // 65535 nodes, the largest count accepted.
    for (int i = 0; i < 65534; ++i)
        fits += "v\n";
    tooMany = fits + "v\n";
    Parsed largest(fits);
    EXPECT_TRUE(largest.ok);
    EXPECT_EQ(largest.file.GetNodeCount(), 65535);

    Parsed refused(tooMany);
    EXPECT_FALSE(refused.ok);
    // A refused text leaves nothing behind, not even the root or the part read before the limit.
    EXPECT_EQ(refused.file.GetNodeCount(), 0);
    EXPECT_FALSE(refused.file.GetRoot().HasNode());

    // A fold that would pass the limit is refused too.
    std::string folding;
    // The root and these values alone would just fit at 65535. The array that gathers the run is
    // the one node too many.
    for (int i = 0; i < 65534; ++i)
        folding += "x = 1\n";
    Parsed foldRefused(folding);
    EXPECT_FALSE(foldRefused.ok);
}

TEST(ConfigFileReader, ParseStartsAtTheReadPosition) {
    std::string text = "skip=0\na=1";
    ReadBuffer reader = ReadBuffer::Attach(text.data(), (int)text.size());
    // The first line and its line break fill bytes 0 to 6, so 7 is the a of the second line.
    reader.SetReadPos(7);
    ConfigFile file;
    ASSERT_TRUE(file.Parse(reader, ConfigFormatDefault));
    EXPECT_EQ(dump(file.GetRoot()), "ROOT{a=1}");
    // Parse reads from the position but does not move it.
    EXPECT_EQ(reader.GetReadPos(), 7);
    EXPECT_EQ(str(file.GetRoot().FindChild("a").GetValue()), "1");
    EXPECT_FALSE(file.GetRoot().FindChild("b").HasNode());
    // A position without a node reads as an empty, unlinked value.
    ConfigPosition none = file.GetRoot().FindChild("b");
    EXPECT_TRUE(none.GetName().isNull());
    EXPECT_FALSE(none.GetFirstChild().HasNode());
    EXPECT_FALSE(none.GetNextSibling().HasNode());
}

TEST(ConfigFileWriter, StructWithANullValueIsWrittenExactly) {
    ConfigFile file;
    RCOReference<WriteBuffer> output(new WriteBuffer());
    // Set before the first entry: adding a value without an output marks the write as failed, as
    // the detached file further down shows.
    file.SetOutput(output);
    file.AddStruct("key");
    file.AddValue("name", Qo::PureString());
    file.EndStruct();
    EXPECT_EQ(written(output), "key = {\n\tname = NULL\n}\n");
    EXPECT_FALSE(file.HasWriteFailed());
}

TEST(ConfigFileWriter, NestedTreeIsWrittenWithTabsAndReadsBackEqual) {
    ConfigFile file;
    RCOReference<WriteBuffer> output(new WriteBuffer());
    file.SetOutput(output);
    file.AddStruct("game:Settings");
    file.AddValue("volume", "0.5");
    file.AddValue("title", "Space Ride");
    file.AddValue("empty", "");
    file.AddArray("tables");
    // A null name leaves out both the name and the equals sign, which gives the bare entries of an
    // array.
    file.AddValue(Qo::PureString(), "first");
    file.AddStruct(Qo::PureString());
    file.AddValue("score", "100");
    file.EndStruct();
    file.EndArray();
    // The text decides the quote sign: double quotes normally, single quotes if it holds a double
    // one, backquotes if it holds both.
    file.AddValue("quote", "say \"hi\"");
    file.AddValue("both", "it's \"x\"");
    file.EndStruct();
    EXPECT_FALSE(file.HasWriteFailed());
    const std::string expected = "game:Settings = {\n"
                                 "\tvolume = \"0.5\"\n"
                                 "\ttitle = \"Space Ride\"\n"
                                 "\tempty = \"\"\n"
                                 "\ttables = [\n"
                                 "\t\t\"first\"\n"
                                 "\t\t{\n"
                                 "\t\t\tscore = \"100\"\n"
                                 "\t\t}\n"
                                 "\t]\n"
                                 "\tquote = 'say \"hi\"'\n"
                                 "\tboth = `it's \"x\"`\n"
                                 "}\n";
    EXPECT_EQ(written(output), expected);

    Parsed parsed(written(output));
    EXPECT_EQ(parsed.tree(),
              "ROOT{game:Settings{volume=0.5 title=Space Ride empty= tables[=first {score=100}] "
              "quote=say \"hi\" both=it's \"x\"}}");
}

TEST(ConfigFileWriter, ValueHoldingEveryQuoteCannotBeWritten) {
    ConfigFile file;
    RCOReference<WriteBuffer> output(new WriteBuffer());
    file.SetOutput(output);
    file.AddValue("a", "1");
    // With all three quote signs in the text, none is left to enclose it. The entry is dropped
    // whole, name included, and the line for a stays intact.
    file.AddValue("bad", "\"'`");
    EXPECT_TRUE(file.HasWriteFailed());
    EXPECT_EQ(written(output), "a = \"1\"\n");

    ConfigFile detached;
    detached.AddValue("a", "1");
    EXPECT_TRUE(detached.HasWriteFailed());
}

TEST(ConfigFileLoad, PlainFileAndFailures) {
    EngineFiles engine;
    qotest::TempDir dir;
    std::string path = dir.file("GameServerTime.cfg");
    {
        // The inner block closes the stream, so the text is on disk before the load opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "time:GameServerTime = {\n\toffset = \"12\"\n}\n";
    }
    ConfigFile file;
    ASSERT_TRUE(file.LoadFromFile(Qo::PureString(path.c_str()), ConfigFormatDefault));
    EXPECT_EQ(dump(file.GetRoot()), "ROOT{time:GameServerTime{offset=12}}");

    ConfigFile missing;
    EXPECT_FALSE(missing.LoadFromFile(Qo::PureString(dir.file("missing.cfg").c_str()), ConfigFormatDefault));
    EXPECT_FALSE(missing.GetRoot().HasNode());
    EXPECT_FALSE(missing.LoadFromFile(Qo::PureString(dir.path().c_str()), ConfigFormatDefault));
    EXPECT_FALSE(missing.LoadFromFile(Qo::PureString(), ConfigFormatDefault));
}

TEST(ConfigFileLoad, PackageFileGivesItsFirstEntry) {
    EngineFiles engine;
    qotest::TempDir dir;
    const std::string first = "a = \"from the package\"\nb = {\n\tc = NULL\n}\n";
    qotest::PackageWriter package(3);
    package.add("first.cfg", first);
    package.add("second.cfg", std::string("z = 1\n"));
    std::string path = dir.file("config.qop");
    ASSERT_TRUE(package.write(path));

    ConfigFile file;
    // The call is the same as for a plain file: the package is recognised without a hint from the
    // caller. Only the entry added first is parsed, so z must not appear.
    ASSERT_TRUE(file.LoadFromFile(Qo::PureString(path.c_str()), ConfigFormatDefault));
    EXPECT_EQ(dump(file.GetRoot()), "ROOT{a=from the package b{c=<null>}}");

    // A package cut short cannot give its entry.
    qotest::Bytes bytes = package.build();
    std::string cut = dir.file("cut.qop");
    {
        std::ofstream out(cut, std::ios::binary);
        out.write((const char*)bytes.data(), 40);
    }
    ConfigFile shortFile;
    EXPECT_FALSE(shortFile.LoadFromFile(Qo::PureString(cut.c_str()), ConfigFormatDefault));
    EXPECT_FALSE(shortFile.GetRoot().HasNode());
}

TEST(ReadBufferUnQOP, ReadsANamedOrTheFirstEntryWithoutMovingTheReadPosition) {
    qotest::PackageManagerScope packages;
    qotest::PackageWriter package(3);
    package.add("one.txt", std::string("first entry"));
    package.add("dir/two.txt", std::string("second"));
    const qotest::Bytes packed = qotest::repetitiveBytes(5000, 3);
    package.addCompressed("packed.bin", packed, 1);
    qotest::Bytes bytes = package.build();
    // Two bytes in front move the package away from offset 0, so entries are found only if their
    // places are counted from the read position.
    bytes.insert(bytes.begin(), {'x', 'y'});
    ReadBuffer reader = ReadBuffer::Attach((const char*)bytes.data(), (int)bytes.size());
    reader.SetReadPos(2);
    EXPECT_TRUE(reader.IsQOP());

    // A null name asks for the first entry, and -1 is accepted in place of a package length.
    RCOReference<DataBuffer> first = reader.UnQOP(Qo::PureString(), -1);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(first->GetData(), first->GetLength()), "first entry");
    RCOReference<DataBuffer> second = reader.UnQOP("dir/two.txt", (int)bytes.size() - 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::string(second->GetData(), second->GetLength()), "second");
    RCOReference<DataBuffer> unpacked = reader.UnQOP("packed.bin", -1);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(qotest::Bytes(unpacked->GetData(), unpacked->GetData() + unpacked->GetLength()), packed);
    EXPECT_EQ(reader.GetReadPos(), 2);

    EXPECT_FALSE(reader.UnQOP("missing.txt", -1));
    // The whole size is two more than what lies behind the read position, so this length reaches
    // past the data. The next call errs the other way, with 30 bytes being too few.
    EXPECT_FALSE(reader.UnQOP(Qo::PureString(), (int)bytes.size()));
    EXPECT_FALSE(reader.UnQOP(Qo::PureString(), 30));
    std::string notAPackage = "plain text, not a package at all";
    EXPECT_FALSE(ReadBuffer::Attach(notAPackage.data(), (int)notAPackage.size()).UnQOP(Qo::PureString(), -1));
}
