/*
 * Checks start-up, language choice, presence, cursor counting, the score, id and host-list texts,
 * the block allocator and a few defaults. AppletSeams installs itself in Seams::current, logs each
 * call it gets and hands out addresses of plain ints as objects, so one comparison of the log
 * covers both order and arguments. The applet keeps its state in globals, so tests that change
 * gApplet or millionMeasureText hold an AppletScope, declared before the seams so that it is
 * destroyed after them. The string table test swaps and restores its global pointer by hand.
 */
#include "ShellRig.h"

#include "App/Applet.h"
#include "App/InitAppObject.h"
#include "App/StringTable.h"

#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"

#include "support/Environment.h"
#include "writers/LstWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Copies getLength() units, so a terminator is neither needed nor looked for.
std::u16string u16(const Qo::PureUcs2& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.getUnits()), size_t(s.getLength()));
}

// A null text is replaced by a literal before the copy. The length is still used as it is, so null
// text has to come with length 0.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

typedef std::vector<std::string> Log;

// The seams the applet reaches, recording; the others stay as they are.
struct AppletSeams : Seams::Platform, Seams::Online, Seams::GameGlue {
    Log log;
    int memory = 1024;
    // Only the address counts: it poses as the game that createGame returns, and initGame compares
    // against it. The same holds for presenceObject.
    int gameObject = 0;
    int presenceObject = 0;
    bool withPresence = true;
    // Member initialisers run before the constructor body, so this copy is taken before the three
    // seams are replaced.
    Seams::All saved = Seams::current;

    AppletSeams() {
        Seams::current.platform = this;
        Seams::current.online = this;
        Seams::current.glue = this;
    }
    // Without this, Seams::current would keep pointers to a destroyed object after the test.
    ~AppletSeams() override { Seams::current = saved; }

    Qo::String deviceUID() override {
        log.push_back("deviceUID");
        return Qo::String("DEVICE-1");
    }
    int totalMemory() override {
        log.push_back("totalMemory");
        return memory;
    }
    cVudavivPresenceHandler* createPresenceHandler() override {
        log.push_back("presenceHandler");
        return withPresence ? reinterpret_cast<cVudavivPresenceHandler*>(&presenceObject) : nullptr;
    }
    void setPresence(cVudavivPresenceHandler& handler, const Qo::PureString& text) override {
        // The handler is really an int, so it is compared by address and not used as an object.
        EXPECT_EQ(static_cast<void*>(&handler), static_cast<void*>(&presenceObject));
        log.push_back("setPresence " + str(text));
    }
    void updateFriendsNode(int table, long long score) override {
        log.push_back("friendsNode " + std::to_string(table) + " " + std::to_string(score));
    }
    cKELGame* createGame() override {
        log.push_back("createGame");
        return reinterpret_cast<cKELGame*>(&gameObject);
    }
    void initGame(cKELGame& game) override {
        // A wrong object gives a different text, so comparing the log also checks which game was
        // passed.
        log.push_back(static_cast<void*>(&game) == static_cast<void*>(&gameObject) ? "initGame"
                                                                                   : "initGame other");
    }
};

// Puts the applet's global state back after a test.
struct AppletScope {
    // Copied when the scope is created, so the scope must be declared before the test changes
    // anything.
    Qo::EmbeddedString<12> game = gApplet.languageCode, second = gApplet.secondLanguageCode;
    Qo::EmbeddedUcs2<3> millions = millionMeasureText;
    ~AppletScope() {
        gApplet.languageCode = game;
        gApplet.secondLanguageCode = second;
        // The pointers and the counter go back to null and zero, not to earlier values. Init may
        // have left pointers into AppletSeams, which is already gone when this runs.
        gApplet.presenceHandler = nullptr;
        gApplet.game = nullptr;
        gApplet.cursorCounter = 0;
        millionMeasureText = millions;
    }
};

// Init runs twice on the same global, and the limit lies between the two sizes: 214 is a limited
// device, 215 is not. Each round starts with "ger" and a counter of 3 to show that Init overwrites
// both.
TEST(Applet, InitRunsInItsOrderAndMarksSmallDevicesLimited) {
    AppletScope scope;
    AppletSeams seams;
    for (int memory : {214, 215}) {
        seams.memory = memory;
        seams.log.clear();
        gApplet.languageCode.set(Qo::PureString("ger"));
        gApplet.cursorCounter = 3;
        gApplet.Init();
        EXPECT_EQ(seams.log, (Log{"deviceUID", "presenceHandler", "totalMemory", "createGame", "initGame"}));
        EXPECT_EQ(str(gApplet.languageCode), "eng");
        EXPECT_EQ(str(gApplet.secondLanguageCode), "eng");
        EXPECT_EQ(str(gApplet.deviceId.getPureString()), "DEVICE-1");
        EXPECT_EQ(gApplet.cursorCounter, 0);
        EXPECT_EQ(gApplet.IsLimitedDevice(), memory == 214) << memory;
        EXPECT_FALSE(gApplet.IsTVDevice());
        EXPECT_TRUE(gApplet.IsTextFromLeftToRight());
    }
}

TEST(Applet, PresenceGoesToTheHandlerOnlyWhenThereIsOne) {
    AppletScope scope;
    AppletSeams seams;
    gApplet.Init();
    gApplet.SetPresence(Qo::PureString("in menu"));
    // The second Init gets a null handler, so the presence set after it must leave no trace: the
    // log still ends with initGame.
    seams.withPresence = false;
    gApplet.Init();
    gApplet.SetPresence(Qo::PureString("ignored"));
    EXPECT_EQ(seams.log.back(), "initGame");
    EXPECT_EQ(std::count(seams.log.begin(), seams.log.end(), "setPresence in menu"), 1);
}

// The near misses matter: "en" is only the start of a listed code and "engl" runs past one, so a
// prefix comparison would fail here.
TEST(Applet, IsEFIGSComparesTheWholeCode) {
    AppletScope scope;
    const struct {
        const char* code;
        bool efigs;
    } cases[] = {{"eng", true},  {"us_en", true}, {"fr", true},    {"us_fr", true},
                 {"ita", true},  {"ger", true},   {"spa", true},   {"us_spa", true},
                 {"jap", false}, {"en", false},   {"engl", false}, {"", false}};
    for (const auto& c : cases) {
        gApplet.languageCode.set(Qo::PureString(c.code));
        EXPECT_EQ(gApplet.IsEFIGS(), c.efigs) << c.code;
    }
}

TEST(Applet, TheCursorCounterNeverGoesBelowZero) {
    AppletScope scope;
    for (int start : {0, 1}) {
        gApplet.cursorCounter = start;
        gApplet.HideCursor();
        EXPECT_EQ(gApplet.cursorCounter, 0);
    }
    // Two shows and one hide leave 1, so the calls are counted and do not just switch a flag.
    gApplet.ShowCursor();
    gApplet.ShowCursor();
    gApplet.HideCursor();
    EXPECT_EQ(gApplet.cursorCounter, 1);
}

// The longest score tested takes 25 units, 19 digits and 6 commas, so 64 are plenty. With the
// default limit no tested score is shortened, not even the one equal to INT64_MAX.
std::u16string scoreText(long long score, long long millionsFrom = INT64_MAX) {
    unsigned short units[64];
    Qo::StaticUcs2 out(units, 64);
    getScoreString(score, out, millionsFrom);
    return u16(out);
}

TEST(AppletTexts, ScoresAndIdsAreGroupedAndMillionsShortened) {
    AppletScope scope;
    EXPECT_EQ(scoreText(0), u"0");
    EXPECT_EQ(scoreText(999), u"999");
    EXPECT_EQ(scoreText(1000), u"1,000");
    EXPECT_EQ(scoreText(1000005), u"1,000,005");
    EXPECT_EQ(scoreText(9223372036854775807LL), u"9,223,372,036,854,775,807");
    EXPECT_EQ(scoreText(-5000), u"-5000"); // below 1000: plain
    // From the limit on, the score is divided by a million and then grouped: 120000000 gives 120
    // and the suffix, and 2500000000000 gives 2,500,000 and the suffix.
    EXPECT_EQ(scoreText(120000000, 100000000), u"120M");
    EXPECT_EQ(scoreText(99999999, 100000000), u"99,999,999");
    EXPECT_EQ(scoreText(2500000000000LL, 100000000), u"2,500,000M");
    // The suffix is read from the global on each call, so the change shows in the next text.
    millionMeasureText = Qo::EmbeddedUcs2<3>("Mil");
    EXPECT_EQ(scoreText(120000000, 100000000), u"120Mil");

    // Ids are split from the right into groups of four, so the first hyphen appears at five
    // digits: 10000 gives 1-0000. The buffer is reused, so each call must replace the earlier
    // text.
    unsigned short units[64];
    Qo::StaticUcs2 out(units, 64);
    const struct {
        unsigned long long id;
        std::u16string text;
    } ids[] = {{123456789, u"1-2345-6789"}, {10000, u"1-0000"}, {9999, u"9999"}, {0, u"0"}};
    for (const auto& c : ids) {
        getUserIDString(c.id, out);
        EXPECT_EQ(u16(out), c.text) << c.id;
    }
    // A short buffer keeps what fits.
    Qo::StaticUcs2 shortOut(units, 3);
    getUserIDString(123456789, shortOut);
    EXPECT_EQ(u16(shortOut), u"1-2");
}

// One int carries two kinds of limit: positive values are scores, negative ones are times in
// seconds, so -300 gives the five-minute text.
TEST(AppletTexts, HostListSettingsGiveTheirGuiTexts) {
    const std::vector<std::pair<int, std::string>> limits = {
        {1000000, "MPHOSTLIST_SL_1M"},   {5000000, "MPHOSTLIST_SL_5M"},   {10000000, "MPHOSTLIST_SL_10M"},
        {25000000, "MPHOSTLIST_SL_25M"}, {50000000, "MPHOSTLIST_SL_50M"}, {100000000, "MPHOSTLIST_SL_100M"},
        {-60, "MPHOSTLIST_TL_1MIN"},     {-300, "MPHOSTLIST_TL_5MIN"},    {-600, "MPHOSTLIST_TL_10MIN"}};
    const std::vector<std::pair<int, std::string>> penalties = {
        {0, "MPHOSTLIST_P_0"},   {5, "MPHOSTLIST_P_5"},   {10, "MPHOSTLIST_P_10"},
        {25, "MPHOSTLIST_P_25"}, {50, "MPHOSTLIST_P_50"}, {100, "MPHOSTLIST_P_100"}};
    // Each text is "text " plus its own key, so a wrong lookup shows which key was used.
    qotest::LstBuilder lst;
    for (const auto& list : {limits, penalties})
        for (const auto& [value, key] : list)
            lst.entry(key, "text " + key);
    // The table is local, so the global pointer must be put back before the test ends. The load is
    // asserted before the pointer changes, so a failed load leaves the global alone.
    StringTable* saved = StringTable::sInstance;
    StringTable table;
    Qo::MemoryInputStream stream(lst.text().data(), int(lst.text().size()));
    ASSERT_TRUE(table.load(stream));
    table.sort();
    StringTable::sInstance = &table;
    auto text = [](const std::string& key) {
        const std::string t = "text " + key;
        return std::u16string(t.begin(), t.end());
    };
    for (const auto& [value, key] : limits)
        EXPECT_EQ(u16(getScoreLimitString(value)), text(key)) << value;
    for (const auto& [value, key] : penalties)
        EXPECT_EQ(u16(getPenaltyString(value)), text(key)) << value;
    // Values that are not listed give an empty text and not that of a neighbour.
    for (int other : {2000000, -120, 0, 1})
        EXPECT_TRUE(getScoreLimitString(other).isEmpty()) << other;
    for (int other : {1, -5, 1000000})
        EXPECT_TRUE(getPenaltyString(other).isEmpty()) << other;
    StringTable::sInstance = saved;

    EXPECT_TRUE(isSuperscoreLB(978836));
    EXPECT_FALSE(isSuperscoreLB(978835));
    EXPECT_FALSE(isSuperscoreLB(0));
}

// LANGUAGE is a colon-separated list tried from the front, and LANG comes after it. "pt_BR:de"
// skips the unknown pt and gives ger, "fr_CA" wins over a German LANG, and when nothing is known
// the result is eng.
TEST(AppleLanguage, TheFirstPreferredLanguageWithAKnownPrefixWins) {
    const struct {
        const char* language;
        const char* lang;
        const char* code;
    } cases[] = {
        {"pt_BR:de", nullptr, "ger"}, {"en_GB:fr", nullptr, "eng"},    {"pt:nl", "C", "eng"},
        {nullptr, nullptr, "eng"},    {"pt", "de_DE.UTF-8", "ger"},    {"fr_CA", "de_DE", "fr"},
        {"C:ja_JP", nullptr, "jap"},  {"", "it_IT.UTF-8@euro", "ita"}, {"es", nullptr, "spa"},
    };
    for (const auto& c : cases) {
        qotest::Environment env;
        env.set("LANGUAGE", c.language);
        env.set("LANG", c.lang);
        EXPECT_STREQ(appleLanguage(), c.code)
            << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(AppleLanguage, ApplyLanguageSettingsSwitchesJapaneseLineBreakingAndItalianMillions) {
    AppletScope scope;
    const struct {
        const char* language;
        Log calls;
        std::u16string millions;
    } cases[] = {
        {"ja", {"language jap", "japaneseLineBreaking", "stringTables", "languageState jap"}, u"M"},
        {"it", {"language ita", "stringTables", "languageState ita"}, u"Mil"},
    };
    for (const auto& c : cases) {
        shelltest::Rig rig;
        qotest::Environment env;
        env.set("LANGUAGE", c.language);
        env.set("LANG", nullptr);
        // Set back for each case, so the M expected for Japanese is not left over from elsewhere.
        millionMeasureText = Qo::EmbeddedUcs2<3>("M");
        LinuxInitAppObject object;
        // Setting the step directly runs the language step without the start-up steps before it.
        object.step = InitAppObject::Step_ApplyLanguageSettings;
        object.process(0.01f);
        EXPECT_EQ(rig.log, c.calls) << c.language;
        EXPECT_EQ(u16(millionMeasureText), c.millions) << c.language;
    }
}

// A piece of 16385 bytes goes to the list of large pieces and opens no block, while the 16384-byte
// pieces further down still go into a block.
TEST(BlockObstack, AlignsPiecesAndOpensLinkedBlocks) {
    BlockObstackAllocator allocator;
    void* large = allocator.allocate(16385);
    ASSERT_EQ(allocator.largePieces.count, 1);
    EXPECT_EQ(allocator.largePieces[0], large);
    EXPECT_EQ(allocator.firstBlock, nullptr);

    char* one = static_cast<char*>(allocator.allocate(1));
    ASSERT_NE(allocator.firstBlock, nullptr);
    EXPECT_EQ(one, allocator.firstBlock + BlockObstackAllocator::linkSize);
    char* three = static_cast<char*>(allocator.allocate(3));
    EXPECT_EQ(three - allocator.firstBlock, 12); // 9 rounded up to 4
    // used counts from the start of the block, link included: the piece of 3 ends at 15, this one
    // starts at 16 and ends at 116.
    char* hundred = static_cast<char*>(allocator.allocate(100));
    EXPECT_EQ(hundred - allocator.firstBlock, 16); // 15 rounded up to 16
    EXPECT_EQ(allocator.used, 116);
    std::memset(hundred, 0xAB, 100);

    // Fill the block to 16 bytes short of its end: 16 more fit, 17 open a new block.
    while (allocator.used + 16384 <= 262144 - 16)
        allocator.allocate(16384);
    // Sixteen-byte pieces keep used on a multiple of 16, so the loop stops exactly at 262128 and
    // the next 16 bytes fill the block to its last byte.
    while (allocator.used < 262144 - 16)
        allocator.allocate(16);
    EXPECT_EQ(allocator.used, 262144 - 16);
    EXPECT_EQ(allocator.currentBlock, allocator.firstBlock);
    allocator.allocate(16);
    EXPECT_EQ(allocator.currentBlock, allocator.firstBlock);
    char* next = static_cast<char*>(allocator.allocate(1));
    ASSERT_NE(allocator.currentBlock, allocator.firstBlock);
    EXPECT_EQ(next, allocator.currentBlock + BlockObstackAllocator::linkSize);
    // A block begins with the pointer to the next one, which is why its first piece starts
    // linkSize bytes in. With a link of 8, one byte brings used to 9.
    EXPECT_EQ(*reinterpret_cast<char**>(allocator.firstBlock), allocator.currentBlock);
    EXPECT_EQ(allocator.used, 9);
    allocator.free(next); // nothing comes back before destroy
    EXPECT_EQ(allocator.used, 9);

    allocator.destroy(); // LeakSanitizer checks that every block and piece went
    EXPECT_EQ(allocator.firstBlock, nullptr);
    EXPECT_EQ(allocator.currentBlock, nullptr);
    EXPECT_EQ(allocator.used, 0);
    EXPECT_EQ(allocator.largePieces.count, 0);
    // After destroy the allocator can be used again and opens a new first block.
    char* again = static_cast<char*>(allocator.allocate(8));
    EXPECT_EQ(again, allocator.firstBlock + BlockObstackAllocator::linkSize);
    allocator.allocate(20000);
    EXPECT_EQ(allocator.largePieces.count, 1);
}

// The score does not fit in 32 bits, so narrowing it on the way to the seam would change the
// logged text.
TEST(LocalScores, ReadZeroAndPassTheTableAndScoreToTheFriendsLeaderboard) {
    AppletSeams seams;
    EXPECT_EQ(gLocalScores.GetLocalScore(7), 0);
    gLocalScores.SetLocalScore(7, 123456789012LL);
    EXPECT_EQ(seams.log, Log{"friendsNode 7 123456789012"});
}

TEST(Processable, StateHooksDoNothingByDefault) {
    struct Only : Processable {
        float total = 0;
        void process(float dt) override { total += dt; }
    } object;
    const char bytes[4] = {1, 2, 3, 4};
    Qo::MemoryInputStream in(bytes, 4);
    object.loadState(in);
    char first = 0;
    // The first byte is still there to read, so loadState consumed nothing.
    EXPECT_TRUE(in.read_char(first));
    EXPECT_EQ(first, 1);
    Qo::CompoundArrayOutputStream out;
    object.saveState(out);
    EXPECT_EQ(out.position(), 0);
}

} // namespace
