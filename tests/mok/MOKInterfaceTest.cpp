/*
 * Checks how MOKInterface turns text keys into display strings and how it answers questions about
 * language and control method. The tests run against global state: two string tables, the applet's
 * language code and the controller. The fixture fills both tables from in-memory lists before each
 * test, then empties them and puts the language code back afterwards, so a test may refill a table
 * or switch language freely.
 */
#include <gtest/gtest.h>

#include "App/Applet.h"
#include "App/Controller.h"
#include "App/StringTable.h"
#include "Qo/InputStream.h"
#include "ZIvozo/MOK/MOK.h"
#include "writers/LstWriter.h"

#include <string>

namespace {

std::u16string Text(const GLUcs2& t) {
    return std::u16string(reinterpret_cast<const char16_t*>(t.GetText()), size_t(t.GetLength()));
}

// A failed load returns from this helper only, leaving the table unsorted while the calling test
// carries on.
void Fill(StringTable& table, const qotest::LstBuilder& lst) {
    table.initialize();
    Qo::MemoryInputStream stream(lst.text().data(), int(lst.text().size()));
    ASSERT_TRUE(table.load(stream));
    table.sort();
}

class MOKInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        language = gApplet.languageCode;
        // "Both" has a different text in each table and "EngOnly" exists in one, so the answer
        // itself shows which table served it.
        Fill(tableStringTable, qotest::LstBuilder().entry("Both", "Beides"));
        Fill(tableStringTable_eng, qotest::LstBuilder()
                                       .entry("Both", "Both")
                                       .entry("EngOnly", "English only")
                                       .entry("Long", "found"));
    }
    void TearDown() override {
        tableStringTable.initialize();
        tableStringTable_eng.initialize();
        gApplet.languageCode = language;
    }
    Qo::EmbeddedString<12> language;
    MOKInterface host;
};

TEST_F(MOKInterfaceTest, KeysResolveThroughTheLanguageThenEnglishThenTheKey) {
    EXPECT_EQ(Text(host.GetString(Qo::PureString("Both"), false)), u"Beides");
    EXPECT_EQ(Text(host.GetString(Qo::PureString("Both"), true)), u"Both");
    EXPECT_EQ(Text(host.GetString(Qo::PureString("EngOnly"), false)), u"English only");
    EXPECT_EQ(Text(host.GetString(Qo::PureString("Unknown"), false)), u"Unknown");
    EXPECT_EQ(Text(host.GetEngString(Qo::PureString("Unknown"))), u"Unknown");
    EXPECT_EQ(host.GetString(Qo::PureString(""), false).GetLength(), 0);
    EXPECT_EQ(host.GetEngString(Qo::PureString("")).GetLength(), 0);
    const char16_t both[] = u"Both";
    // The 4 counts UTF-16 units without the terminator.
    EXPECT_EQ(Text(host.GetStringU16(Qo::PureUcs2(reinterpret_cast<const unsigned short*>(both), 4), false)),
              u"Beides");
    EXPECT_EQ(host.GetStringU16(Qo::PureUcs2(nullptr, 0), true).GetLength(), 0);
}

TEST_F(MOKInterfaceTest, UcsKeysAreCutAtTheUtf8LimitEvenInsideACharacter) {
    // 1,023 ASCII bytes and one two-byte character: the lookup key ends with half of it.
    std::u16string key(1023, u'a');
    // U+00E9 takes two bytes in UTF-8, so the key comes to 1,025 bytes, one more than the limit.
    key += u'\u00e9';
    const GLUcs2 answer = host.GetEngStringU16(
        Qo::PureUcs2(reinterpret_cast<const unsigned short*>(key.data()), int(key.size())));
    // No table holds this key, so the answer is the cut key itself. Only its length bound and
    // first character are checked, not what becomes of the half character.
    EXPECT_LE(answer.GetLength(), MOKInterface::maxKeyBytes);
    EXPECT_EQ(answer.GetText()[0], u'a');

    // A key that is found only when cut: 1,024 bytes of "Long" padding never match, but a key
    // whose first 1,024 bytes form a found key does.
    std::string found(MOKInterface::maxKeyBytes, 'x');
    // The stored key is exactly at the limit; the four extra characters of "tail" must be dropped
    // for the lookup to match.
    Fill(tableStringTable_eng, qotest::LstBuilder().entry(found, "cut"));
    std::u16string longer(found.begin(), found.end());
    longer += u"tail";
    EXPECT_EQ(Text(host.GetEngStringU16(
                  Qo::PureUcs2(reinterpret_cast<const unsigned short*>(longer.data()), int(longer.size())))),
              u"cut");
}

TEST_F(MOKInterfaceTest, LocalizationFollowsTheEfigsLanguagesAndTheControlMethodTheController) {
    for (const char* code : {"eng", "ger", "us_spa"}) {
        gApplet.languageCode.set(Qo::PureString(code));
        EXPECT_TRUE(host.IsLocalizationEnabled()) << code;
    }
    for (const char* code : {"jpn", "rus"}) {
        gApplet.languageCode.set(Qo::PureString(code));
        EXPECT_FALSE(host.IsLocalizationEnabled()) << code;
    }
    EXPECT_TRUE(host.IsFreeViewEnabled());
    controller.controlMethod = 2;
    EXPECT_EQ(host.GetControlMethod(), 2);
    // The fixture does not restore the controller, so the test sets this back itself.
    controller.controlMethod = 0;
}

} // namespace
