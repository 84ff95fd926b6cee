// The game configuration: its defaults, the properties read from "game_cfg.qop|Config.cfg",
// the preview tables and their offer ids after catalogue changes.

#include "TablesFixture.h"

#include "Qo/Config.h"

#include "support/LogLines.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace game_config_test {

using namespace tablestest;
using tablestest::str;

namespace {

// Puts small packages into the test's own directory under the relative paths that Init reads. The
// entry name given to the writer is the part after the bar in "game_cfg.qop|Config.cfg".
struct GameConfigTest : TablesTest {
    void writeConfig(const std::string& text) {
        qotest::writeTreeFile(dir, "game_cfg.qop", qotest::PackageWriter().add("Config.cfg", text).build());
    }
    void writePreviews(const std::string& text) {
        qotest::writeTreeFile(dir, "preview/Tables.qop",
                              qotest::PackageWriter().add("PreviewTables.cfg", text).build());
    }
    // Reads the list anew at each call, so it is called again after a catalogue change. The order
    // is kept, and i must be a valid index into PreviewTables.
    std::vector<std::string> offerIds(int i) {
        std::vector<std::string> ids;
        const auto& offers = gGameConfig.PreviewTables[i]->offerIDs;
        for (int j = 0; j < offers.count; ++j)
            ids.push_back(str(offers[j].id));
        return ids;
    }
};

} // namespace

TEST_F(GameConfigTest, WithoutFilesTheDefaultsStand) {
    gGameConfig.Init();
    EXPECT_EQ(gGameConfig.appVersion, 68);
    // The flag tells that Init has run, not that a file was found.
    EXPECT_TRUE(gGameConfig.loaded);
    EXPECT_EQ(gGameConfig.MinDisplayWidth, 1024);
    EXPECT_EQ(gGameConfig.MinDisplayHeight, 768);
    EXPECT_EQ(gGameConfig.FacebookAppID, UINT64_MAX);
    EXPECT_TRUE(gGameConfig.StrServerIP.isEmpty()) << "no built-in server address";
    EXPECT_TRUE(gGameConfig.BOSSCode.isEmpty());
    EXPECT_EQ(gGameConfig.PreviewTables.count, 0);
}

TEST_F(GameConfigTest, PropertiesAreReadByNameAndCutToFit) {
    // The access key is split into two literals because a hex escape swallows every hex digit
    // after it: "b", "c" and the letters up to "f" would otherwise join \xA4.
    writeConfig("TitleName = \"Caf\xC3\xA9 Pinball\"\n"
                "FacebookAppID = 123\n"
                "TitleID = T1\n"
                "USVersion = 1\n"
                "BOSSCode = ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
                "AccessKey = \"\xC3\xA4"
                "bcdefghijkl\"\n"
                "StrServerIP = pts.example.test\n"
                "ServerPort = 0x50\n"
                "MinDisplayWidth = 800\n"
                "OldGameServerPort = 4000000000\n"
                "GameID = lots\n"
                "FeedbackMail = mail@example.test\n"
                "Unknown = 5\n"
                "AgeRating = { Nested = 1 }\n");
    gGameConfig.Init();
    EXPECT_EQ(utf8(gGameConfig.TitleName), "Caf\xC3\xA9 Pinball");
    EXPECT_EQ(gGameConfig.FacebookAppID, 123u);
    EXPECT_TRUE(gGameConfig.USVersion);
    ASSERT_EQ(gGameConfig.BOSSCode.getLength(), 20) << "19 bytes and the zero";
    // The length counts the closing zero, so the expected string has to carry it too. Of the 26
    // letters, A to S remain.
    EXPECT_EQ(str(gGameConfig.BOSSCode), std::string("ABCDEFGHIJKLMNOPQRS") + '\0');
    ASSERT_EQ(gGameConfig.AccessKey.getLength(), 10) << "9 characters and the zero";
    // The cut counts characters, not UTF-8 bytes: the first letter takes two bytes in the file but
    // one element here. Of the 12 characters, the first and "bcdefghi" stay, which puts 'i' at
    // index 8.
    EXPECT_EQ(gGameConfig.AccessKey[0], 0xE4);
    EXPECT_EQ(gGameConfig.AccessKey[8], 'i');
    EXPECT_EQ(gGameConfig.AccessKey[9], 0);
    EXPECT_EQ(str(gGameConfig.StrServerIP), "pts.example.test");
    // The 0x prefix is understood: 0x50 is 80.
    EXPECT_EQ(gGameConfig.ServerPort, 80);
    EXPECT_EQ(gGameConfig.MinDisplayWidth, 800);
    // Not named in the file, so the default stays although its sister property was changed.
    EXPECT_EQ(gGameConfig.MinDisplayHeight, 768);
    // Above 2147483647, the largest signed 32-bit value, so this number must be read as unsigned.
    EXPECT_EQ(gGameConfig.OldGameServerPort, 4000000000u);
    EXPECT_EQ(gGameConfig.GameID, 0) << "a bad number gives 0";
    EXPECT_EQ(gGameConfig.AgeRating, 0) << "a group where a number belongs is ignored";
    EXPECT_EQ(str(gGameConfig.FeedbackMail), "mail@example.test");
}

TEST_F(GameConfigTest, AMalformedFileLeavesTheDefaultsAndSaysSo) {
    // A good property comes before the broken group on purpose. It must not be applied either: the
    // file counts as a whole or not at all.
    writeConfig("FacebookAppID = 123\nBroken = { unclosed\n");
    writePreviews("A = { ContextID = 1 ");
    LogOpen open(log_gameconfig);
    qotest::LogLines lines(log_gameconfig);
    gGameConfig.Init();
    EXPECT_EQ(gGameConfig.FacebookAppID, UINT64_MAX);
    EXPECT_TRUE(gGameConfig.loaded);
    EXPECT_EQ(gGameConfig.PreviewTables.count, 0);
    // One line for each of the two broken files.
    EXPECT_EQ(lines.lines.size(), 2u);

    // A package cut short cannot be read at all.
    std::vector<uint8_t> whole = qotest::PackageWriter().add("Config.cfg", "GameID = 4\n").build();
    // Only the first ten bytes are written, so this time the package itself fails, not the text in
    // it.
    qotest::writeTreeFile(dir, "game_cfg.qop", std::vector<uint8_t>(whole.begin(), whole.begin() + 10));
    // Puts the configuration back to its construction state, so that nothing of the first Init can
    // satisfy the checks below.
    gGameConfig.Reset();
    lines.lines.clear();
    gGameConfig.Init();
    EXPECT_EQ(gGameConfig.GameID, 0);
    // The version is set by Init itself and does not depend on a readable file.
    EXPECT_EQ(gGameConfig.appVersion, 68);
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_NE(lines.lines[0].find("game_cfg.qop|Config.cfg cannot be read"), std::string::npos)
        << lines.lines[0];
}

TEST_F(GameConfigTest, PreviewTablesInFileOrderFollowTheCataloguesOfferSets) {
    writeConfig("TitleID = T1\n");
    writePreviews("First = { Class = cPreviewTableInfo\n ContextID = 12\n GuiCategory = 2\n Announced = 0\n"
                  "  SkinColor1 = 0xFF8000\n SkinPath = skins/first\n"
                  "  OfferIDs_T1 = [ { Type = 1\n ID = own.first } { Type = 2 } ]\n"
                  "  OfferIDs_T2 = [ { Type = 1\n ID = other.title } ] }\n"
                  "Second = { ContextID = 7\n GUIIndex = 3\n IsGroup = 1\n GuiCategory = 40 }\n"
                  "Ignored = text\n"
                  "Templates = { T = { ContextID = 99 } }\n");
    // Has to be set before Init, which puts it in front of the relative SkinPath.
    gApplet.gameDataPath = "data/";
    gGameConfig.Init();
    // Only the two groups that describe tables count; the plain text entry and the Templates group
    // are passed over.
    ASSERT_EQ(gGameConfig.PreviewTables.count, 2);
    const CatalogueSeams::PreviewTableRecord& first = *gGameConfig.PreviewTables[0];
    EXPECT_EQ(first.ContextID, 12);
    EXPECT_EQ(first.GUIIndex, 12) << "-1 becomes the context id";
    EXPECT_FALSE(first.Announced);
    // Index 1 is green: 0x80 is 128, and 128 / 255 = 0.502.
    EXPECT_NEAR(first.SkinColor1[1], 0.502f, 0.001f);
    EXPECT_EQ(str(first.SkinPath), "data/skins/first");
    // The file gives this entry ContextID 7, which the 40 replaces. The first entry also has a
    // category, 2, but is no group and keeps its 12.
    EXPECT_EQ(gGameConfig.PreviewTables[1]->ContextID, 40) << "a group takes its category as context id";
    // The file lists own.first for the title in use, yet the list is empty: offers are taken from
    // the catalogue's sets.
    EXPECT_EQ(offerIds(0), std::vector<std::string>{}) << "until the catalogue has a set, no offers";

    // The first set matches the second table by its context id 40. The other has 99, which belongs
    // to no preview table, so its offer must not appear anywhere.
    catalogue.sets.resize(2);
    catalogue.sets[0].ContextID = 40;
    catalogue.sets[0].offerIDs.add(offer(1, "group.sku"));
    catalogue.sets[0].offerIDs.add(offer(3, "group.extra"));
    catalogue.sets[1].ContextID = 99;
    catalogue.sets[1].offerIDs.add(offer(1, "unrelated"));
    // Editing the sets alone is not enough; the offer lists are checked only after the change is
    // announced.
    catalogue.change();
    EXPECT_EQ(offerIds(0), std::vector<std::string>{});
    EXPECT_EQ(offerIds(1), (std::vector<std::string>{"group.sku", "group.extra"}));

    // Moving the set from 40 to 12 tests both directions: the first table gains the offers, and
    // the second must lose them instead of keeping old ones.
    catalogue.sets[0].ContextID = 12;
    catalogue.change();
    EXPECT_EQ(offerIds(0), (std::vector<std::string>{"group.sku", "group.extra"}));
    EXPECT_EQ(offerIds(1), std::vector<std::string>{});
    gApplet.gameDataPath = "";
}

TEST_F(GameConfigTest, ThePropertyTableSetsTheConstructionDefaults) {
    Qo::Config config;
    Qo::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qo::ConstString("FacebookAppID = 5\nMinDisplayHeight = 10\nBOSSCode = X\n"
                                            "CompanyID = C\nUSVersion = 1\n"),
                            messages));
    // Applied directly, without Init, which is why appVersion is 0 at the end and not 68.
    gGameConfig.SetFromConfig(config);
    // Makes sure that the file's value really arrived; without this the check after Reset would
    // prove nothing.
    ASSERT_EQ(gGameConfig.MinDisplayHeight, 10);
    gGameConfig.Reset();
    EXPECT_EQ(gGameConfig.FacebookAppID, UINT64_MAX);
    EXPECT_EQ(gGameConfig.MinDisplayHeight, 768);
    EXPECT_TRUE(gGameConfig.BOSSCode.isEmpty());
    EXPECT_TRUE(gGameConfig.CompanyID.isEmpty());
    EXPECT_FALSE(gGameConfig.USVersion);
    EXPECT_EQ(gGameConfig.appVersion, 0);
}

} // namespace game_config_test
