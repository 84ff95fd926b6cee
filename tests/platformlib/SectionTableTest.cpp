#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformLib/GameServerDataSections.h"
#include "StandInSections.h"

using namespace PlatformLib;

namespace {

// Class and type name of every game-server data section, in registration order.
const std::vector<std::pair<std::string, std::string>> kExpectedTable = {
    {"ScoreboardFilterSection", "ScoreboardFilter"},
    {"ScoreboardListRequestSection", "ScoreboardListRequest"},
    {"ScoreboardResultSection", "ScoreboardResult"},
    {"ScoreboardResultListSection", "ScoreboardResultList"},
    {"ScoreboardCreateRequestSection", "ScoreboardCreateRequest"},
    {"ScoreboardCreateResponseSection", "ScoreboardCreateResponse"},
    {"ScoreEntrySection", "ScoreEntry"},
    {"ScoreboardGetAllScoreResponseSection", "ScoreboardGetAllScoreResponse"},
    {"MatchupGetUserInfoRequestSection", "MatchupGetUserInfoRequest"},
    {"MatchupGetUserInfoResponseSection", "MatchupGetUserInfoResponse"},
    {"MatchupStartRequestSection", "MatchupStartRequest"},
    {"MatchupOpponentSection", "MatchupOpponent"},
    {"MatchupStartResponseSection", "MatchupStartResponse"},
    {"MatchupFinishRequestSection", "MatchupFinishRequest"},
    {"MatchupDetailsSection", "MatchupDetails"},
    {"MatchupFinishResponseSection", "MatchupFinishResponse"},
    {"MatchupGetActiveScorePoolListRequestSection", "MatchupGetActiveScorePoolListRequest"},
    {"MatchupGetScorePoolListRequestSection", "MatchupGetScorePoolListRequest"},
    {"MatchupSeasonInfoRequestSection", "MatchupSeasonInfoRequest"},
    {"MatchupSeasonInfoResponseSection", "MatchupSeasonInfoResponse"},
    {"ScorePoolSection", "ScorePool"},
    {"ScorePoolListSection", "ScorePoolList"},
    {"CreateNewsFeedEventSection", "CreateNewsFeedEvent"},
    {"NewsFeedEventSection", "NewsFeedEvent"},
    {"NewsFeedSection", "NewsFeedData"},
};

std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

TEST(GameServerSectionTable, ListsTheClassesInOrderUnderTheirTypeNames) {
    // Rows as text, so that a table written with other classes or names is caught.
#define ROW(Class, TypeName) {#Class, TypeName},
    const std::vector<std::pair<std::string, std::string>> table = {
        PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(ROW)};
#undef ROW
    EXPECT_EQ(table, kExpectedTable);
    EXPECT_EQ(PLATFORMLIB_GAME_SERVER_DATA_SECTION_COUNT, int(kExpectedTable.size()));
}

TEST(GameServerSectionTable, StandInsAreSetUpInTableOrderNotInTheOrderTheirUnitsDefineThem) {
    Section::GetRegistry();
    std::vector<std::string> expected;
    for (const auto& row : kExpectedTable)
        expected.push_back(row.second);
    std::vector<std::string> log = standin::SetupLog();
    // The data block without Register() is set up only when a test asks for it.
    std::erase(log, std::string("TestDataBlock"));
    EXPECT_EQ(log, expected);
}

TEST(GameServerSectionTable, EveryStandInIsCreatableByItsTypeName) {
    ASSERT_EQ(standin::kSectionTableCount, 25);
    EXPECT_EQ(FindSectionTableMismatch(standin::kSectionTable, standin::kSectionTableCount), -1);
    SectionRegistry* registry = Section::GetRegistry();
    for (int i = 0; i < standin::kSectionTableCount; ++i) {
        const std::string typeName = kExpectedTable[size_t(i)].second;
        SCOPED_TRACE(typeName);
        SectionDesc* desc = standin::kSectionTable[i].getDesc();
        EXPECT_EQ(registry->Get(Qo::PureString(typeName.c_str())), desc);
        EXPECT_EQ(desc->version, 1);
        RCOReference<Section> s = Section::Create(Qo::PureString(typeName.c_str()), "one", true, nullptr);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetDesc(), desc);
        EXPECT_EQ(Str(s->GetSectionName()), "one");
    }
    // The news feed registers under its data name only.
    EXPECT_EQ(registry->Get("NewsFeed"), nullptr);
    EXPECT_EQ(registry->Get("NewsFeedData"), standin::NewsFeedSection::GetDescStatic());
    EXPECT_TRUE(
        dynamic_cast<standin::NewsFeedSection*>(Section::Create("NewsFeedData", "n", true, nullptr).Get()));
}

TEST(GameServerSectionTable, MismatchReportsTheFirstRowWhoseDescriptorHasAnotherName) {
    const SectionTableEntry rows[] = {
        PLATFORMLIB_SECTION_TABLE_ROW(standin::ScoreEntrySection, "ScoreEntry"),
        PLATFORMLIB_SECTION_TABLE_ROW(standin::NewsFeedSection, "NewsFeed"),
        PLATFORMLIB_SECTION_TABLE_ROW(standin::ScorePoolSection, "Other"),
    };
    EXPECT_EQ(FindSectionTableMismatch(rows, 3), 1);
    EXPECT_EQ(FindSectionTableMismatch(rows, 1), -1);
}

TEST(GameServerSectionTable, ATableWithAMissingFunctionAddsNothing) {
    const SectionTableEntry rows[] = {
        PLATFORMLIB_SECTION_TABLE_ROW(standin::ScoreEntrySection, "ScoreEntry"),
        {"Nothing", nullptr},
    };
    const int before = STypeInitializer::Get()->GetCount();
    EXPECT_FALSE(RegisterSectionTable(rows, 2));
    EXPECT_FALSE(RegisterSectionTable(nullptr, 1));
    EXPECT_TRUE(RegisterSectionTable(rows, 0));
    EXPECT_EQ(STypeInitializer::Get()->GetCount(), before);
}

TEST(SectionRegistration, AClassWithoutRegisterJoinsWhenItsDescriptorIsFirstBuilt) {
    SectionRegistry* registry = Section::GetRegistry();
    EXPECT_EQ(registry->Get("TestDataBlock"), nullptr);
    EXPECT_FALSE(Section::Create("TestDataBlock", "b", true, nullptr));

    SectionDesc* desc = standin::DataBlockSection::GetDescStatic();
    EXPECT_EQ(registry->Get("TestDataBlock"), desc);
    RCOReference<Section> s = Section::Create("TestDataBlock", "b", true, nullptr);
    ASSERT_TRUE(s);
    EXPECT_TRUE(dynamic_cast<standin::DataBlockSection*>(s.Get()));
}

} // namespace
