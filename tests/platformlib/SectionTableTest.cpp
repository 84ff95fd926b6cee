/*
 * Checks that the game-server data sections are listed, queued and registered consistently. The
 * expected names are kept here as text and compared with the table macro, while kDataSections is
 * followed through the start-up table into the registry, which the first GetRegistry() call fills.
 * Small hand-made tables show how FindSectionTableMismatch and RegisterSectionTable treat wrong
 * rows. DataBlockSection enters the registry by another way, through GetDescStatic(). Tests in one
 * process share the registry and the start-up table, so what one test builds stays there for the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformLib/GameServerDataSections.h"
#include "PlatformLib/GameServerSections.h"

using namespace PlatformLib;

namespace sectiontabletest {

// A data block without Register() ("TestDataBlock"): it joins the registry when its
// descriptor is first built.
class DataBlockSection : public Section {
    PLATFORMLIB_SECTION(DataBlockSection, Section)
public:
    DataBlockSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
};

// No Register() call goes with this class, so asking for its descriptor is what triggers the
// set-up below and makes the name TestDataBlock known.
PLATFORMLIB_SECTION_IMPLEMENT(DataBlockSection)
void DataBlockSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestDataBlock", 1, &Create);
    Section::RegisterSection(&desc);
}

} // namespace sectiontabletest

using sectiontabletest::DataBlockSection;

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

// A null text pointer must not reach the std::string constructor, so it is replaced by "".
std::string SectionStr(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

TEST(GameServerSectionTable, ListsTheClassesInOrderUnderTheirTypeNames) {
    // Rows as text, so that a table written with other classes or names is caught.
#define ROW(Class, TypeName) {#Class, TypeName},
    // The # operator turns each class name into text, so the pairs compare by value, with order
    // and length included.
    const std::vector<std::pair<std::string, std::string>> table = {
        PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(ROW)};
#undef ROW
    EXPECT_EQ(table, kExpectedTable);
    // A row added to the macro has to be added to the expected list and matched by the count, or
    // this test fails.
    EXPECT_EQ(PLATFORMLIB_GAME_SERVER_DATA_SECTION_COUNT, int(kExpectedTable.size()));
}

// Where each row's function sits in the start-up table; -1 when it is not there.
int QueuePosition(STypeInitializer::RegisterFunction f) {
    const STypeInitializer* table = STypeInitializer::Get();
    for (int i = 0; i < table->GetCount(); ++i) {
        // Compares function addresses, so a row is found by its getDesc function and not by its
        // type name.
        if (table->GetFunction(i) == f)
            return i;
    }
    return -1;
}

TEST(GameServerSectionTable, ClassesAreQueuedTogetherInTableOrderAndBuiltByTheFirstLookUp) {
    ASSERT_EQ(kDataSectionCount, 25);
    // The rows sit side by side in the start-up table, so the first registry request sets
    // them up in table order whatever order the linker gave the program's units.
    const int first = QueuePosition(kDataSections[0].getDesc);
    // Stops when row 0 is not queued. With first at -1 the loop below would accept that, since -1
    // + 0 equals the -1 returned for a function that is not there.
    ASSERT_GE(first, 0);
    // If row 0 sits at position 4, row 3 must sit at 7; a gap, a swap or a foreign entry in
    // between breaks the equality.
    for (int i = 0; i < kDataSectionCount; ++i)
        EXPECT_EQ(QueuePosition(kDataSections[i].getDesc), first + i) << kDataSections[i].typeName;

    // Must come before the HasRun() check, because asking for the registry is what runs the
    // start-up table.
    SectionRegistry* registry = Section::GetRegistry();
    EXPECT_TRUE(STypeInitializer::Get()->HasRun());
    for (int i = 0; i < kDataSectionCount; ++i)
        EXPECT_TRUE(registry->Get(kDataSections[i].typeName)) << kDataSections[i].typeName;

// Pastes the class name into a member name: ScorePoolSection is checked through
// ScorePoolSection::m_ScorePoolSectionRegistered.
#define FLAG(Class, TypeName) EXPECT_TRUE(Class::m_##Class##Registered) << #Class;
    PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(FLAG)
#undef FLAG

    // Every class whose array holds another comes after that element class.
    const std::vector<std::pair<std::string, std::string>> holders = {
        {"ScoreboardListRequest", "ScoreboardFilter"},
        {"ScoreboardResultList", "ScoreboardResult"},
        {"ScoreboardGetAllScoreResponse", "ScoreEntry"},
        {"MatchupStartResponse", "MatchupOpponent"},
        {"MatchupFinishResponse", "MatchupDetails"},
        {"ScorePoolList", "ScorePool"},
        {"NewsFeedData", "NewsFeedEvent"},
    };
    // Turns a type name into its row number, or -1 when no row has that name. ScoreboardFilter
    // gives 0 and ScoreboardListRequest gives 1.
    auto row = [](const std::string& typeName) {
        for (int i = 0; i < kDataSectionCount; ++i) {
            if (typeName == kDataSections[i].typeName)
                return i;
        }
        return -1;
    };
    for (const auto& [holder, element] : holders) {
        // Needed beside the order check: an element that is not in the table gives -1, which is
        // less than any valid holder row and would pass the next line.
        EXPECT_GE(row(element), 0) << element;
        EXPECT_LT(row(element), row(holder)) << holder;
    }
}

TEST(GameServerSectionTable, EveryClassIsCreatableByItsTypeNameOnly) {
    // -1 means that no row disagrees with its descriptor.
    EXPECT_EQ(FindSectionTableMismatch(kDataSections, kDataSectionCount), -1);
    SectionRegistry* registry = Section::GetRegistry();
    for (int i = 0; i < kDataSectionCount; ++i) {
        // Taken from the expected list and not from kDataSections, so the lookups below do not
        // depend on the names under test. Both lists must have the same length for this index to
        // be valid.
        const std::string typeName = kExpectedTable[size_t(i)].second;
        SCOPED_TRACE(typeName);
        SectionDesc* desc = kDataSections[i].getDesc();
        // Compares pointers: the registry must hold the very descriptor that the row's function
        // returns, not an equal one.
        EXPECT_EQ(registry->Get(Qo::PureString(typeName.c_str())), desc);
        EXPECT_EQ(desc->version, 1);
        EXPECT_TRUE(*desc->setupFlag);
        RCOReference<Section> s = Section::Create(Qo::PureString(typeName.c_str()), "one", true, nullptr);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetDesc(), desc);
        EXPECT_EQ(SectionStr(s->GetSectionName()), "one");
        // The class name, with or without the word Section, names no type.
        const std::string className = kExpectedTable[size_t(i)].first;
        EXPECT_FALSE(Section::Create(Qo::PureString(className.c_str()), "one", true, nullptr));
    }
    // The news feed registers under its data name only.
    EXPECT_EQ(registry->Get("NewsFeedData"), NewsFeedSection::GetDescStatic());
    // The temporary reference lasts until the end of the full expression, so the section still
    // exists while dynamic_cast looks at it. An empty reference would give null and fail the
    // check.
    EXPECT_TRUE(dynamic_cast<NewsFeedSection*>(Section::Create("NewsFeedData", "n", true, nullptr).Get()));
    EXPECT_FALSE(Section::Create("NewsFeed", "n", true, nullptr));
    EXPECT_FALSE(Section::Create("NewsFeedSection", "n", true, nullptr));
    EXPECT_FALSE(Section::Create("ScoreboardFilterSection", "n", true, nullptr));
    RCOReference<Section> filter = Section::Create("ScoreboardFilter", "f", true, nullptr);
    // Guards the static_cast below, which makes no check of its own.
    ASSERT_TRUE(dynamic_cast<ScoreboardFilterSection*>(filter.Get()));
    // No property ID has been set, so this is the value that creation with reset gives the field.
    EXPECT_EQ(static_cast<ScoreboardFilterSection*>(filter.Get())->GetPropertyID(), ScoreboardProperty_Type);
}

TEST(GameServerSectionTable, MismatchReportsTheFirstRowWhoseDescriptorHasAnotherName) {
    // Row 0 carries the right name. Row 1 says NewsFeed where the class registers as NewsFeedData,
    // and row 2 says Other where the class registers as ScorePool.
    const SectionTableEntry rows[] = {
        PLATFORMLIB_SECTION_TABLE_ROW(ScoreEntrySection, "ScoreEntry"),
        PLATFORMLIB_SECTION_TABLE_ROW(NewsFeedSection, "NewsFeed"),
        PLATFORMLIB_SECTION_TABLE_ROW(ScorePoolSection, "Other"),
    };
    // Rows 1 and 2 both disagree; the result is the index of the first, 1.
    EXPECT_EQ(FindSectionTableMismatch(rows, 3), 1);
    // With a count of 1 just the correct row 0 is looked at, so the wrong rows behind it do not
    // matter.
    EXPECT_EQ(FindSectionTableMismatch(rows, 1), -1);
}

TEST(GameServerSectionTable, ATableWithAMissingFunctionAddsNothing) {
    const SectionTableEntry rows[] = {
        PLATFORMLIB_SECTION_TABLE_ROW(ScoreEntrySection, "ScoreEntry"),
        {"Nothing", nullptr},
    };
    // Taken before the calls, since the start-up table already holds entries from program start
    // and just the difference tells whether something was added.
    const int before = STypeInitializer::Get()->GetCount();
    // Row 0 is valid, yet it must not be queued either: the null function in row 1 makes the whole
    // table fail, and the unchanged count below shows it.
    EXPECT_FALSE(RegisterSectionTable(rows, 2));
    EXPECT_FALSE(RegisterSectionTable(nullptr, 1));
    // An empty table counts as success, in contrast to the null table above, which claims one row.
    EXPECT_TRUE(RegisterSectionTable(rows, 0));
    EXPECT_EQ(STypeInitializer::Get()->GetCount(), before);
}

TEST(SectionRegistration, AClassWithoutRegisterJoinsWhenItsDescriptorIsFirstBuilt) {
    SectionRegistry* registry = Section::GetRegistry();
    // Holds only until the descriptor of DataBlockSection is first built in this process, so no
    // earlier test may create such a section or call its GetDescStatic().
    EXPECT_EQ(registry->Get("TestDataBlock"), nullptr);
    EXPECT_FALSE(Section::Create("TestDataBlock", "b", true, nullptr));

    // Building the descriptor runs SetupSectionDesc, whose RegisterSection call adds the name; the
    // same lookup and creation that failed above now succeed.
    SectionDesc* desc = DataBlockSection::GetDescStatic();
    EXPECT_EQ(registry->Get("TestDataBlock"), desc);
    RCOReference<Section> s = Section::Create("TestDataBlock", "b", true, nullptr);
    ASSERT_TRUE(s);
    EXPECT_TRUE(dynamic_cast<DataBlockSection*>(s.Get()));
}

} // namespace
