// Installed tables: the scan of the three folders, table.cfg and its bad input.

#include "TablesFixture.h"

#include "App/UserProfileSeams.h"

#include "Qo/InputStream.h"

#include "support/LogLines.h"

#include <set>

using namespace tablestest;

namespace {

// Starts from a default-constructed TableInfo, so a key missing from the text shows its default in
// the result. No folder or package is needed.
TableInfo parse(const std::string& text) {
    Qo::MemoryInputStream stream(text.data(), int(text.size()));
    TableInfo info;
    parseTableCfg(stream, info);
    return info;
}

// Reads fsTableInfo, the scan's own list, in the order the scan filled it, and not the published
// tableInfo.
std::vector<std::string> roots() {
    std::vector<std::string> out;
    for (int i = 0; i < fsTableInfo.count; ++i)
        out.push_back(str(fsTableInfo[i].rootPath));
    return out;
}

} // namespace

TEST_F(TablesTest, ScanListsFolderAndPackageTablesOnceEachAndRaisesTheStamp) {
    install("Folder", qotest::tableCfg(1));
    install("Packed.qop", qotest::tableCfg(2));
    install("Library/Late.qop", qotest::tableCfg(3));
    // Neither of the next two has a table.cfg: a folder with some other file, and a valid package
    // holding just other.txt. Five things lie in the folders and three get listed.
    qotest::writeTreeFile(dir, "NoMeta/readme.txt", std::string("x"));
    qotest::writeTreeFile(dir, "Empty.qop", qotest::PackageWriter().add("other.txt", "x").build());

    // The stamp is a global counter, so the test compares differences and does not rely on its
    // starting value.
    const int stamp = tableInfoStamp;
    refreshFsTableInfo();
    EXPECT_EQ(tableInfoStamp, stamp + 1);
    ASSERT_EQ(tableInfo.count, 3);
    std::vector<std::string> r = roots();
    // Sorting stops before the third entry, so the comparison below still proves that the library
    // folder comes after the game folder.
    std::sort(r.begin(), r.begin() + 2); // the order of one folder is the file system's
    EXPECT_EQ(r, (std::vector<std::string>{"./Folder/", "./Packed.qop|", platform.library + "/Late.qop|"}));
    const TableInfo& packed = *published(2);
    EXPECT_EQ(str(packed.metaPath), "./Packed.qop|meta/");
    EXPECT_EQ(str(packed.soundPath), "./Packed.qop|sfx/");
    EXPECT_EQ(str(packed.graphicsPath), "./Packed.qop|gfx/");
    EXPECT_EQ(str(packed.skinPath), "./Packed.qop|meta/skin/");
    // The three bytes are the UTF-8 form of U+F000, a private use character that serves as the
    // icon in the text.
    EXPECT_EQ(utf8(packed.nameWithLeadingIcon), "\xEF\x80\x80 Table 2");
    EXPECT_EQ(utf8(packed.nameWithTrailingIcon), "Table 2 \xEF\x80\x80");

    // Scanning one folder directly leaves the stamp alone: it stood at stamp + 1 before this call,
    // and the full refresh below brings it to stamp + 2. That refresh raises it although the
    // tables are the same.
    processDir(Qo::PureString("."));
    EXPECT_EQ(fsTableInfo.count, 3) << "a second scan adds neither the package nor the folder";
    refreshFsTableInfo();
    EXPECT_EQ(tableInfoStamp, stamp + 2);
    EXPECT_EQ(tableInfo.count, 3);
}

TEST_F(TablesTest, FirstFoundContextIdWinsInFolderOrder) {
    // Three tables share context id 7 and differ by name, so the name tells which copy was kept.
    // The lowest-ranking folder is filled first, to show that the order of installation does not
    // decide.
    install("Library/Caches/Seven.qop", qotest::tableCfg(7, "caches"));
    install("Library/Seven.qop", qotest::tableCfg(7, "library"));
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.count, 1);
    EXPECT_EQ(utf8(tableInfo[0].name), "library");

    // The game folder outranks both others, and an unpacked folder competes with packages on equal
    // terms.
    install("Seven", qotest::tableCfg(7, "game folder"));
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.count, 1);
    EXPECT_EQ(utf8(tableInfo[0].name), "game folder");
}

TEST_F(TablesTest, SkinPackageBringsItsBaseDescriptionUnlessTheBaseIsListed) {
    qotest::TableFiles skin;
    // One package carries two descriptions: its own for table 9 and, under meta/base/, one for
    // table 5 that it is a skin of.
    skin.cfg = qotest::tableCfg(9, "skin").set("skinOfTable", "5").text();
    skin.baseCfg = qotest::tableCfg(5, "base").set("baseTable", "1").text();
    install("Library/Skin.qop", skin);
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.count, 2);
    const TableInfo& base = *published(5);
    EXPECT_TRUE(base.baseTable);
    // The base record has its own meta folder but shares the skin's package as its root, as the
    // next check shows.
    EXPECT_EQ(str(base.metaPath), platform.library + "/Skin.qop|meta/base/");
    EXPECT_EQ(str(base.rootPath), platform.library + "/Skin.qop|");

    // A real installation of table 5 takes the place of the copy inside the skin package. The
    // count stays at 2: skin 9 and one record for base 5.
    install("Base.qop", qotest::tableCfg(5, "installed base"));
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.count, 2);
    EXPECT_EQ(utf8(published(5)->name), "installed base");
}

TEST_F(TablesTest, IconsComeFromTheRepositoryAndAMissingIconStillLists) {
    install("WithIcon.qop", qotest::tableCfg(1));
    // The last argument leaves the icon file out of the package.
    install("NoIcon.qop", qotest::tableCfg(2), false);
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.count, 2);
    const TableInfo& with = *published(1);
    ASSERT_FALSE(with.icon.isNull());
    EXPECT_EQ(with.icon.get(), with.iconUnlocked.get()) << "one file, one texture";
    // findTexture gives an index, or -1 for a path the repository does not hold, so 0 is a valid
    // hit.
    EXPECT_GE(Qo::bitmapRepository.findTexture(Qo::PureString("./WithIcon.qop|meta/icon.qot")), 0);
    const TableInfo& without = *published(2);
    EXPECT_TRUE(without.icon.isNull());
    // iconsLoaded says that loading was done, not that an icon was found; a table without an icon
    // file has it set as well.
    EXPECT_TRUE(without.iconsLoaded);
}

TEST_F(TablesTest, BrokenPackagesAreNotListedAndSaySo) {
    std::vector<uint8_t> whole = qotest::tablePackage([] {
        qotest::TableFiles f;
        f.cfg = qotest::tableCfg(4).text();
        return f;
    }());
    // The first third of a valid package: it begins correctly but its end is missing. Noise.qop
    // below is wrong from the first byte.
    qotest::writeTreeFile(dir, "Cut.qop",
                          std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 3));
    qotest::writeTreeFile(dir, "Noise.qop", std::string("not a package at all"));
    install("Good.qop", qotest::tableCfg(1));
    // The log is opened and the collector created before the scan, since the messages counted
    // below are written while it runs.
    LogOpen open(log_tables);
    qotest::LogLines lines(log_tables);
    refreshFsTableInfo();
    ASSERT_EQ(tableInfo.count, 1);
    EXPECT_EQ(tableInfo[0].contextId, 1);
    int said = 0;
    for (const std::string& l : lines.lines)
        said += l.find("cannot be read") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 2) << ::testing::PrintToString(lines.lines);
    // Both are kept by name for whoever asks for one of them, once a scan.
    std::set<std::string> unreadable;
    for (const Qo::String& package : unreadableTablePackages)
        unreadable.insert(str(package));
    EXPECT_EQ(unreadable, (std::set<std::string>{"./Cut.qop", "./Noise.qop"}));
    // The broken packages are still there, yet the list stays at 2: a new scan does not add their
    // names a second time.
    refreshFsTableInfo();
    EXPECT_EQ(unreadableTablePackages.count, 2);
}

TEST_F(TablesTest, DataPathIsGameWhenItExistsElseGameMobil) {
    install("WithGame", qotest::tableCfg(1));
    // Writing this file is what creates the game folder of table 1. Table 2 gets none, so its
    // platform path falls back to game_mobil.
    qotest::writeTreeFile(dir, "WithGame/game/logic.txt", std::string("x"));
    install("Mobile", qotest::tableCfg(2));
    refreshFsTableInfo();
    EXPECT_EQ(str(published(1)->gameDataPathPlatform()), "./WithGame/game");
    EXPECT_EQ(str(published(2)->gameDataPathPlatform()), "./Mobile/game_mobil");
    // The common path names the game folder without regard to whether it exists.
    EXPECT_EQ(str(published(2)->gameDataPathCommon()), "./Mobile/game");
}

TEST_F(TablesTest, ProfileTakesDefaultHighScoresFromThePublishedTables) {
    // Setting highScore twice yields two lines in table.cfg, not a replaced value; the count of 2
    // below depends on it.
    install("T", qotest::tableCfg(3).set("highScore", "ABC:1500000").set("highScore", "DEF:900"));
    refreshFsTableInfo();
    ProfileSeams::DefaultHighScores scores;
    ASSERT_TRUE(ProfileSeams::tableList().findDefaultHighScores(3, scores));
    ASSERT_EQ(scores.count, 2);
    EXPECT_EQ(str(scores.names[0]), "ABC");
    EXPECT_EQ(scores.scores[0], 1500000);
    // No table 4 is published, so the lookup reports failure by its return value.
    EXPECT_FALSE(ProfileSeams::tableList().findDefaultHighScores(4, scores));
}

// ---- table.cfg -------------------------------------------------------------------------------

TEST(TableCfg, DefaultsAndTheKeysOfARecord) {
    const TableInfo d = parse("");
    EXPECT_EQ(str(d.shortName), "TABLE");
    EXPECT_EQ(d.contextId, -1);
    EXPECT_EQ(d.appVersion, 1);
    EXPECT_EQ(d.diridVersion, 1u);
    EXPECT_EQ(d.skinOfTable, -1);
    // Slot 14 is the last one: the numbers run from 00 to 14, and 15 is refused in the bounds test
    // below.
    EXPECT_EQ(d.systemAchievements[14], -1);
    EXPECT_EQ(d.skinColor1[1], 1.0f);

    // One record with a byte order mark, an empty line, repeated keys, an unknown key and numbers
    // in decimal, hex and octal. The empty line and the unknown key do not stop the lines after
    // them from being read.
    const TableInfo t = parse("\xEF\xBB\xBFname=Space  \n"
                              "shortName=SPC\n"
                              "\n"
                              "contextId=0x1F\n"
                              "PITid=010\n"
                              "demoOfferId=18446744073709551615\n"
                              "guiIndex=4\n"
                              "leaderboardId_weekly=99\n"
                              "hideForMirror=glass\n"
                              "hideForMirror=rail\n"
                              "systemachievement03=12\n"
                              "achievementNFriends14=77\n"
                              "skinColor1=0xFF8000\n"
                              "skinOfTable=261\n"
                              "baseTable=2\n"
                              "version=3\n"
                              "diridVersion=4\n"
                              "highScore=ABC:1500000\n"
                              "highScore=NOCOLON\n"
                              "plunger=soft:1.5:2:3:4.25\n"
                              "unknownKey=1\n");
    EXPECT_EQ(utf8(t.name), "Space  ") << "values are not trimmed; the BOM goes";
    // packName and description are not in the text, so both take over the name, trailing spaces
    // included.
    EXPECT_EQ(utf8(t.packName), "Space  ");
    EXPECT_EQ(utf8(t.description), "Space  ");
    EXPECT_EQ(str(t.shortName), "SPC");
    // 0x1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(t.contextId, 31);
    EXPECT_EQ(t.platformTableId, 8) << "a leading 0 is octal";
    EXPECT_EQ(t.demoOfferId, UINT64_MAX);
    EXPECT_EQ(t.guiIndex, 4);
    ASSERT_EQ(t.hideForMirror.count, 2);
    EXPECT_EQ(str(t.hideForMirror[1]), "rail");
    EXPECT_EQ(t.systemAchievements[3], 12);
    EXPECT_EQ(t.systemAchievements[2], -1);
    EXPECT_EQ(t.friendsAchievements[14], 77);
    // The colour is read as 0xRRGGBB and scaled by 255: FF gives 1.0, 80 gives 128 / 255 = 0.502
    // and 00 gives 0.
    EXPECT_FLOAT_EQ(t.skinColor1[0], 1.0f);
    EXPECT_NEAR(t.skinColor1[1], 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(t.skinColor1[2], 0.0f);
    // 261 is 256 + 5, so 5 remains.
    EXPECT_EQ(t.skinOfTable, 5) << "the low 8 bits";
    // The text says 2: a value other than 1 also counts as true.
    EXPECT_TRUE(t.baseTable);
    EXPECT_EQ(t.version, 3);
    EXPECT_EQ(t.diridVersion, 4u);
    // The line NOCOLON has no score part and is dropped, so it takes up no slot.
    ASSERT_EQ(t.highScoreCount, 1);
    EXPECT_EQ(str(t.highScores[0].name), "ABC");
    EXPECT_EQ(t.highScores[0].score, 1500000);
    ASSERT_EQ(t.plungerCount, 1);
    EXPECT_EQ(str(t.plungers[0].name), "soft");
    EXPECT_FLOAT_EQ(t.plungers[0].values[0], 1.5f);
    EXPECT_FLOAT_EQ(t.plungers[0].values[3], 4.25f);
}

TEST(TableCfg, DescriptionTakesTheGameLanguageElseTheFirstSecondLanguageElseTheName) {
    struct Case {
        const char* language;
        std::string text;
        const char* expected;
    };
    // The second language is eng throughout. A line in the game language wins even after eng
    // lines, and the last such line counts, hence B. Among eng lines the first one counts. Italian
    // matches neither language, and a key without an equals sign is no entry, so both of those
    // fall back to the name.
    const Case cases[] = {
        {"ger", "description_ger=Tisch\ndescription_eng=Table\n", "Tisch"},
        {"spa", "description_ger=Tisch\ndescription_eng=Table\n", "Table"},
        {"spa", "description_ita=Tavolo\n", "Name"},
        {"ger", "description_eng=First\ndescription_eng=Second\ndescription_ger=Tisch\n", "Tisch"},
        {"spa", "description_eng=First\ndescription_eng=Second\n", "First"},
        {"ger", "description_ger=A\ndescription_ger=B\n", "B"},
        {"ger", "description_gerTisch\n", "Name"},
    };
    gApplet.secondLanguageCode.set(Qo::PureString("eng"));
    for (const Case& c : cases) {
        // The language must be set before parsing, because the choice is made while the lines are
        // read.
        gApplet.languageCode.set(Qo::PureString(c.language));
        EXPECT_EQ(utf8(parse("name=Name\n" + c.text).description), c.expected)
            << c.language << ": " << c.text;
    }
    // gApplet is shared by the tests of this program, so the loop's last language is not left
    // behind.
    gApplet.languageCode.set(Qo::PureString("eng"));
}

TEST(TableCfg, OutsideDataIsBoundedAndBadNumbersGiveZero) {
    // Achievement keys need two digits within range: 15 and 99 are too high, 3 has one digit, AB
    // is no number, and the last has neither a second digit nor a value. None of them may write to
    // a slot.
    std::string text =
        "systemachievement15=1\nsystemachievement3=2\nsystemachievementAB=3\nsystemachievement1\n"
        "achievementNFriends99=4\ncontextId=\nguiIndex=12abc\nversion=seven\n";
    // Twelve of each kind, more than either array holds, so the surplus must be dropped and not
    // written past the end.
    for (int i = 0; i < 12; ++i)
        text += "highScore=H" + std::to_string(i) + ":" + std::to_string(i) + "\nplunger=P:1:2:3:4\n";
    text += "highScore=\xC3\x84\xC3\x84\xC3\x84:5\n";                      // 6 bytes
    text += "plunger=" + std::string(127, 'x') + "\xE2\x82\xAC:1\n";       // 130 bytes
    text += "name=" + std::string(3000, 'n') + "\n" + "shortName=after\n"; // a long line is cut
    const TableInfo t = parse(text);
    for (int i = 0; i < TableInfo::kAchievements; ++i) {
        EXPECT_EQ(t.systemAchievements[i], -1) << i;
        EXPECT_EQ(t.friendsAchievements[i], -1) << i;
    }
    EXPECT_EQ(t.contextId, 0);
    // The text 12abc gives 0 and not 12: trailing characters spoil the whole number. An empty
    // value and a word give 0 too.
    EXPECT_EQ(t.guiIndex, 0);
    EXPECT_EQ(t.version, 0);
    EXPECT_EQ(t.highScoreCount, TableInfo::kMaxHighScores);
    // The records that came first are kept, so slot 9 still holds H9 and not a later one.
    EXPECT_EQ(str(t.highScores[9].name), "H9");
    EXPECT_EQ(t.plungerCount, TableInfo::kMaxPlungers);
    // A line is cut at 1024 bytes, and "name=" uses 5 of them, which leaves 1019. The rest of the
    // long line is skipped, so shortName on the next line is still read correctly.
    EXPECT_EQ(t.name.getLength(), 1024 - 5);
    EXPECT_EQ(str(t.shortName), "after");

    // Parsed on its own because the lists above were already full when the long names came. Here
    // each name gets a slot and shows where it is cut.
    const TableInfo cut = parse("highScore=\xC3\x84\xC3\x84\xC3\x84:5\nplunger=" + std::string(127, 'x') +
                                "\xE2\x82\xAC:1\nhighScore=ABCDEFG:1\n");
    ASSERT_EQ(cut.highScoreCount, 2);
    // Names are cut to 4 bytes without splitting a character: three two-byte letters become two,
    // and ABCDEFG becomes ABCD. The score after the colon is still read from the uncut text.
    EXPECT_EQ(str(cut.highScores[0].name), "\xC3\x84\xC3\x84");
    EXPECT_EQ(cut.highScores[0].score, 5);
    EXPECT_EQ(str(cut.highScores[1].name), "ABCD");
    ASSERT_EQ(cut.plungerCount, 1);
    // The three bytes of the euro sign do not fit after 127 letters, so the whole character is
    // dropped and no broken UTF-8 remains.
    EXPECT_EQ(str(cut.plungers[0].name), std::string(127, 'x'));
}
