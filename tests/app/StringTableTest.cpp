/*
 * Feeds list texts of bracketed keys and braced texts to StringTable and checks the entries that
 * come out, the lookups, and the files opened for each language. LstBuilder makes the source text;
 * loadText passes it straight to load() to test the format, while the fixture's tests write files
 * and go through addFile or createInstance. Results are flattened to standard strings, so a failed
 * comparison prints whole entries. The file tests depend on the language codes in the shared
 * gApplet, so each sets them through a Languages object before it adds a file.
 */
#include "App/StringTable.h"
#include "App/Applet.h"

#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"

#include "support/FakeInputStream.h"
#include "support/FileSystemSupport.h"
#include "writers/LstWriter.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qotest::LstBuilder;

// The length comes from getLength(), so a zero unit inside the text does not end the copy.
std::u16string u16(const Qo::PureUcs2& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.getUnits()), size_t(s.getLength()));
}

// A null text pointer is replaced by "", which is good only for a length of 0: a longer length
// would read past the literal.
std::string key8(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// A vector and not a map, so comparing two of these checks the order of the entries and shows
// duplicates as well.
typedef std::vector<std::pair<std::string, std::u16string>> Entries;

Entries entriesOf(const StringTable& table) {
    Entries out;
    for (int i = 0; i < table.entries.count; ++i)
        out.push_back({key8(table.entries[i].key), u16(table.entries[i].text)});
    return out;
}

// Does not sort: entries stay in the order load() left them, so a test that looks keys up calls
// sort() first.
bool loadText(StringTable& table, const std::string& text) {
    Qo::MemoryInputStream stream(text.data(), int(text.size()));
    return table.load(stream);
}

// The language codes of the applet for one test.
struct Languages {
    // These initialisers run before the constructor's body, so they keep the codes that were set
    // before the test replaces them.
    Qo::EmbeddedString<12> game = gApplet.languageCode, second = gApplet.secondLanguageCode;
    Languages(const char* g, const char* s) {
        gApplet.languageCode.set(Qo::PureString(g));
        gApplet.secondLanguageCode.set(Qo::PureString(s));
    }
    // Puts the codes back even when a failed ASSERT leaves the test early, so the next test does
    // not inherit them.
    ~Languages() {
        gApplet.languageCode = game;
        gApplet.secondLanguageCode = second;
    }
};

// Key and text are collected side by side, and an entry is complete once both are closed, in
// either order. So "[ab{xy}cd]" gives the whole bracket as key and "xy" as text, and "{t}[k]"
// works backwards.
TEST(StringTableFormat, CollectsKeysAndTextsWithTwoIndependentCollectors) {
    const std::string longKey(3000, 'a');
    // Worked values: in the key, C3 A9 is U+00E9 and E2 82 AC is U+20AC, cut to the bytes E9 and
    // AC; in the text, F0 9D 84 9E is U+1D11E, cut to D11E. An invalid byte becomes U+FFFD, which
    // a key keeps as FD. A repeated key keeps its first place, so k stays ahead of j with the text
    // "3".
    const struct {
        const char* what;
        std::string body;
        Entries expected;
    } cases[] = {
        {"plain entries", "[A]{one}\n// comment\n[B] {two}", {{"A", u"one"}, {"B", u"two"}}},
        {"text before key", "{t}[k]", {{"k", u"t"}}},
        {"'{' inside a key starts the text there", "[ab{xy}cd]", {{"ab{xy}cd", u"xy"}}},
        {"'[' in a text starts a key when none came before", "{te[k]xt}", {{"k", u"te[k]xt"}}},
        {"'[' in a text after a key is text", "[a]{b[c]d}", {{"a", u"b[c]d"}}},
        {"CR dropped, LF kept", "[k]{line1\r\nline2}", {{"k", u"line1\nline2"}}},
        {"invalid UTF-8",
         "[k\xFF]{a\xFF"
         "b}",
         {{"k\xFD", u"a\uFFFDb"}}},
        {"code points cut to 8 bits in keys, 16 in texts",
         "[\xC3\xA9\xE2\x82\xAC]{\xF0\x9D\x84\x9E}",
         {{"\xE9\xAC", u"\xD11E"}}},
        {"a repeated key takes the later text", "[k]{1}[j]{2}[k]{3}", {{"k", u"3"}, {"j", u"2"}}},
        {"keys compare exactly", "[k]{1}[K]{2}[k ]{3}", {{"k", u"1"}, {"K", u"2"}, {"k ", u"3"}}},
        {"a key past 2,048 characters is cut there",
         "[" + longKey + "]{t}",
         {{std::string(StringTable::maxEntryLength, 'a'), u"t"}}},
        {"an unfinished entry is dropped", "[k]{1}[j]{2", {{"k", u"1"}}},
    };
    for (const auto& c : cases) {
        StringTable table;
        // No expected list has the key x, so the entry passed along with the header must not be
        // collected.
        EXPECT_TRUE(loadText(table, LstBuilder(true, " rest [x]{y}").raw(c.body).text())) << c.what;
        EXPECT_EQ(entriesOf(table), c.expected) << c.what;
    }
}

TEST(StringTableFormat, AFileWithoutTheHeaderIsRefusedWhole) {
    for (const std::string& text :
         {LstBuilder(false).entry("k", "v").text(), std::string(), std::string("<UTF-8")}) {
        StringTable table;
        EXPECT_FALSE(loadText(table, text));
        EXPECT_EQ(table.entries.count, 0);
    }
}

TEST(StringTableFormat, AReadFailingPartwayLeavesTheTableAsItWas) {
    const std::string text = LstBuilder().entry("A", "new").entry("B", "b").entry("C", "c").text();
    // -1 is the run without a failure. The last value fails just short of the end, so a load that
    // stored entries as it parsed them would already have changed A.
    const long long failAt[] = {-1, 12, (long long)text.size() - 2};
    for (long long at : failAt) {
        StringTable table;
        // The old entry tells a table left alone from one that was emptied or partly overwritten.
        ASSERT_TRUE(loadText(table, LstBuilder().entry("A", "old").text()));
        qotest::FakeInputStream stream(std::vector<uint8_t>(text.begin(), text.end()), 8);
        stream.failAt = at;
        const bool whole = at < 0;
        EXPECT_EQ(table.load(stream), whole) << at;
        EXPECT_EQ(entriesOf(table),
                  whole ? (Entries{{"A", u"new"}, {"B", u"b"}, {"C", u"c"}}) : (Entries{{"A", u"old"}}))
            << at;
    }
}

TEST(StringTableLookup, FindsKeysByteWiseInTheSortedTable) {
    StringTable table;
    EXPECT_EQ(u16(table.getData(Qo::ConstString("A"))), u"NOT_LOCALIZED_YET");
    EXPECT_EQ(table.getIndex(Qo::ConstString("A")), -1);
    ASSERT_TRUE(loadText(table, LstBuilder().entry("B", "b").entry("AB", "ab").entry("A", "a").text()));
    // Loaded as B, AB, A, the keys become A, AB, B, which is why B is found at index 2 below.
    table.sort();
    EXPECT_EQ(entriesOf(table), (Entries{{"A", u"a"}, {"AB", u"ab"}, {"B", u"b"}}));
    EXPECT_EQ(u16(table.getData(Qo::ConstString("AB"))), u"ab");
    EXPECT_EQ(table.getIndex(Qo::ConstString("B")), 2);
    EXPECT_EQ(u16(table.getData(table.getIndex(Qo::ConstString("A")))), u"a");
    EXPECT_EQ(table.getIndex(Qo::ConstString("a")), -1);
    EXPECT_EQ(u16(table.getData(Qo::ConstString("a"))), u"NOT_LOCALIZED_YET");
    table.initialize();
    EXPECT_EQ(u16(table.getData(Qo::ConstString("A"))), u"NOT_LOCALIZED_YET");
}

// Records every name opened.
struct RecordingFileSystem : qotest::CountingFileSystem {
    std::vector<std::string> names;
    // The name is noted before the open is tried, so failed tries are recorded too.
    Qo::InputStream* eopen(Qo::PureString name) override {
        names.push_back(key8(name));
        return CountingFileSystem::eopen(name);
    }
};

class StringTableFiles : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the folder outlives the file system that reads from
    // it.
    qotest::TempDir dir;
    RecordingFileSystem fs;
    qotest::PackageManagerScope scope;

    void SetUp() override {
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath((dir.path() + "/").c_str());
    }
    void write(const std::string& name, const LstBuilder& b) { qotest::writeTreeFile(dir, name, b.text()); }
};

TEST_F(StringTableFiles, TriesTheGameLanguageTheSecondOneAndEnglish) {
    // Only the English file exists, so each case goes on trying names until it reaches this one.
    write("gui_eng.lst", LstBuilder().entry("HELLO", "Hello"));
    const struct {
        const char* game;
        const char* second;
        std::vector<std::string> tried;
    } cases[] = {
        {"ger", "eng", {"gui_ger.lst", "gui_eng.lst"}},
        {"eng", "eng", {"gui_eng.lst"}},
        {"ger", "fr", {"gui_ger.lst", "gui_fr.lst", "gui_eng.lst"}},
    };
    for (const auto& c : cases) {
        Languages languages(c.game, c.second);
        StringTable table;
        // The file system is shared by the cases, so names left from the one before would spoil
        // the comparison.
        fs.names.clear();
        table.addFile(&fs, Qo::ConstString("gui"), true);
        EXPECT_EQ(fs.names, c.tried) << c.game << " " << c.second;
        EXPECT_EQ(u16(table.getData(Qo::ConstString("HELLO"))), u"Hello");
    }
}

// No file is written, so every open fails and the full list of tries shows: one for each language
// code, without the extra English try that ger with fr gets.
TEST_F(StringTableFiles, EnglishTriesTheSameNameTwiceAndNoThird) {
    Languages languages("eng", "eng");
    StringTable table;
    table.addFile(&fs, Qo::ConstString("gui"), true);
    EXPECT_EQ(fs.names, (std::vector<std::string>{"gui_eng.lst", "gui_eng.lst"}));
}

TEST_F(StringTableFiles, AHeaderlessFileIsSkippedForTheNextName) {
    write("gui_ger.lst", LstBuilder(false).entry("HELLO", "Hallo"));
    write("gui_eng.lst", LstBuilder().entry("HELLO", "Hello"));
    Languages languages("ger", "eng");
    StringTable table;
    table.addFile(&fs, Qo::ConstString("gui"), true);
    EXPECT_EQ(entriesOf(table), (Entries{{"HELLO", u"Hello"}}));
    // The refused German file must be closed as well as the English one that was read.
    EXPECT_EQ(fs.closes, 2);
}

TEST_F(StringTableFiles, NoFileKeepsTheTableAndStillSorts) {
    Languages languages("ger", "eng");
    // addFile_enghack takes no file system, so its opens reach the recording one only through this
    // global.
    qotest::GlobalFileSystemScope global(fs);
    StringTable table;
    ASSERT_TRUE(loadText(table, LstBuilder().entry("B", "b").entry("A", "a").text()));
    table.addFile(&fs, Qo::ConstString("missing"), true);
    EXPECT_EQ(entriesOf(table), (Entries{{"A", u"a"}, {"B", u"b"}}));
    table.addFile_enghack(Qo::ConstString("missing"), true);
    EXPECT_EQ(entriesOf(table), (Entries{{"A", u"a"}, {"B", u"b"}}));
    EXPECT_EQ(fs.names.back(), "missing_eng.lst");
}

TEST_F(StringTableFiles, LaterFilesOverrideAndEachFamilyNameIsRememberedOnce) {
    write("common_eng.lst", LstBuilder().entry("A", "common").entry("C", "c"));
    write("table_eng.lst", LstBuilder().entry("A", "table").entry("B", "b"));
    Languages languages("eng", "eng");
    qotest::GlobalFileSystemScope global(fs);
    StringTable table;
    table.addFile(Qo::ConstString("common"), false);
    table.addFile(Qo::ConstString("table"), true);
    // A goes from "common" to "table" and back to "common": a name already remembered is still
    // read again and overrides, but is not added to loadedNames a second time.
    table.addFile(Qo::ConstString("common"), true);
    EXPECT_EQ(entriesOf(table), (Entries{{"A", u"common"}, {"B", u"b"}, {"C", u"c"}}));
    ASSERT_EQ(table.loadedNames.count, 2);
    EXPECT_EQ(key8(table.loadedNames[0]), "common");
    EXPECT_EQ(key8(table.loadedNames[1]), "table");
}

TEST_F(StringTableFiles, TheGuiTableLoadsFromTheTextPackage) {
    qotest::PackageWriter package;
    package.add("gui_eng.lst", LstBuilder().entry("HELLO", "Hello").entry("BYE", "Bye").text());
    package.add("gui_ger.lst", LstBuilder().entry("HELLO", "Hallo").text());
    // No loose list file is written, so the texts below can come only from this package.
    ASSERT_TRUE(package.write(dir.file("txt.qop")));
    Languages languages("ger", "eng");
    qotest::GlobalFileSystemScope global(fs);
    StringTable::createInstance();
    ASSERT_NE(StringTable::sInstance, nullptr);
    EXPECT_EQ(u16(StringTable::sInstance->getData(Qo::ConstString("HELLO"))), u"Hallo");
    // Only the first file that opens is read.
    EXPECT_EQ(u16(StringTable::sInstance->getData(Qo::ConstString("BYE"))), u"NOT_LOCALIZED_YET");
    // The instance is global, so the pointer is cleared after the delete to keep later tests from
    // reaching a freed table.
    delete StringTable::sInstance;
    StringTable::sInstance = nullptr;
}

} // namespace
