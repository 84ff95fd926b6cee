#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CompositeFixtures.h"
#include "PlatformLib/ConfigFile.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace enum_property_test {

using namespace PlatformLib;
using namespace compositetest;
using sectiontest::BytesOf;

namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

ReadBuffer ReaderOf(const Bytes& bytes) {
    return ReadBuffer(
        PPtr<DataBuffer>(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
}

// What a test sees of one enumeration, through its property kind and its classes.
struct EnumView {
    std::string signature;
    std::vector<std::string> valueList;
    std::vector<int> values;
    std::function<std::string(int)> toString;
    // The parsed value and the result; the field starts at 3.
    std::function<std::pair<bool, int>(const std::string&)> parse;
    std::function<bool(int)> holderIsValid;
};

template <class K> EnumView ViewOf() {
    typedef typename K::EnumType E;
    static const EnumProperty<K> property;
    EnumView view;
    view.signature = Str(property.GetSignature());
    Qo::DynamicArray<Qo::String> list;
    list.add(Qo::String("left over"));
    property.GetValueList(list);
    for (int i = 0; i < list.count; ++i)
        view.valueList.push_back(Str(list[i]));
    const EnumDescriptor<E>& descriptor = K::GetDescriptorStatic();
    for (int i = 0; i < descriptor.values.count; ++i)
        view.values.push_back(int(descriptor.values[i]));
    view.toString = [](int v) { return Str(property.ToString(E(v))); };
    view.parse = [](const std::string& text) {
        E v = E(3);
        const bool ok = property.ParseValue(Qo::PureString(text.data(), int(text.size())), v);
        return std::make_pair(ok, int(v));
    };
    view.holderIsValid = [](int v) { return K(E(v)).IsValid(); };
    return view;
}

struct EnumCase {
    EnumView (*view)();
    std::string signature;
    std::vector<std::pair<int, std::string>> table;
    std::vector<int> invalid;
};

const std::vector<EnumCase> kEnumCases = {
    {&ViewOf<EnumScoreboardProperty>,
     "Enum<ScoreboardProperty>",
     {{0, "Name"},          {1, "Owner"},         {4, "Type"},          {6, "ResetInterval"},
      {7, "ResetDate"},     {8, "ValidFrom"},     {9, "ValidTo"},       {10, "Priority"},
      {11, "IntProperty0"}, {12, "IntProperty1"}, {13, "IntProperty2"}, {14, "IntProperty3"},
      {15, "IntProperty4"}, {16, "IntProperty5"}, {17, "IntProperty6"}, {18, "IntProperty7"},
      {19, "StrProperty0"}, {20, "StrProperty1"}, {21, "StrProperty2"}, {22, "StrProperty3"},
      {23, "Size"}},
     {2, 3, 5, 24, 255}},
    {&ViewOf<EnumScoreboardFilterOperator>,
     "Enum<ScoreboardFilterOperator>",
     {{0, "Equal"},
      {1, "NotEqual"},
      {2, "Greater"},
      {3, "GreaterOrEqual"},
      {4, "Smaller"},
      {5, "SmallerOrEqual"}},
     {6, -1}},
    {&ViewOf<EnumScoreboardVisibility>, "Enum<ScoreboardVisibility>", {{0, "Public"}, {1, "Friends"}}, {2}},
    {&ViewOf<EnumScoreboardType>,
     "Enum<ScoreboardType>",
     {{1, "Highest"}, {0, "Latest"}, {2, "Cumulative"}},
     {3}},
    {&ViewOf<EnumScoreboardResetType>,
     "Enum<ScoreboardResetType>",
     {{0, "Permanent"}, {1, "Periodic"}, {2, "Tournament"}, {3, "Matchup"}},
     {4}},
    {&ViewOf<EnumScoreboardStatusFilter>,
     "Enum<ScoreboardStatusFilter>",
     {{1, "Finished"},
      {2, "Active"},
      {3, "FinishedOrActive"},
      {4, "Upcoming"},
      {6, "ActiveOrUpcoming"},
      {7, "All"}},
     {0, 5, 8}},
    {&ViewOf<EnumMatchupDifficulty>,
     "Enum<MatchupDifficulty>",
     {{0, "Easy"}, {1, "Normal"}, {2, "Hard"}},
     {3}},
    {&ViewOf<EnumConnectionType>,
     "Enum<ConnectionType>",
     {{0, "None"}, {1, "2G"}, {2, "3G"}, {3, "4G"}, {4, "Wifi"}, {5, "Wired"}, {6, "MobileUnknown"}},
     {7}},
};

TEST(EnumProperty, EveryTableHasItsValuesNamesOrderAndSignature) {
    for (const EnumCase& c : kEnumCases) {
        SCOPED_TRACE(c.signature);
        const EnumView view = c.view();
        EXPECT_EQ(view.signature, c.signature);
        std::vector<std::string> names;
        std::vector<int> values;
        for (const auto& entry : c.table) {
            values.push_back(entry.first);
            names.push_back(entry.second);
        }
        // The value list replaces what the list held.
        EXPECT_EQ(view.valueList, names);
        EXPECT_EQ(view.values, values);
        for (const auto& entry : c.table) {
            EXPECT_EQ(view.toString(entry.first), entry.second);
            EXPECT_EQ(view.parse(entry.second), std::make_pair(true, entry.first));
            EXPECT_TRUE(view.holderIsValid(entry.first));
        }
        for (int v : c.invalid) {
            EXPECT_EQ(view.toString(v), "") << v;
            EXPECT_FALSE(view.holderIsValid(v)) << v;
        }
    }
}

TEST(EnumProperty, ScoreboardTypeListsHighestFirstAndPrintsZeroAsLatest) {
    const EnumView view = ViewOf<EnumScoreboardType>();
    EXPECT_EQ(view.valueList, (std::vector<std::string>{"Highest", "Latest", "Cumulative"}));
    EXPECT_EQ(view.toString(0), "Latest");
}

TEST(EnumProperty, NamesAreCaseSensitiveAndAFailedParseLeavesZero) {
    struct Case {
        EnumView (*view)();
        std::string text;
        bool ok;
        int value;
    };
    const std::vector<Case> cases = {
        {&ViewOf<EnumScoreboardFilterOperator>, "equal", false, 0},
        {&ViewOf<EnumScoreboardFilterOperator>, "Equal", true, 0},
        {&ViewOf<EnumScoreboardFilterOperator>, "Greater", true, 2},
        {&ViewOf<EnumScoreboardFilterOperator>, "GREATER", false, 0},
        {&ViewOf<EnumScoreboardFilterOperator>, "", false, 0},
        {&ViewOf<EnumScoreboardFilterOperator>, "2", false, 0},
        {&ViewOf<EnumConnectionType>, "2G", true, 1},
        {&ViewOf<EnumConnectionType>, "3G", true, 2},
        {&ViewOf<EnumConnectionType>, "4G", true, 3},
        {&ViewOf<EnumConnectionType>, "2g", false, 0},
        {&ViewOf<EnumConnectionType>, "Wifi ", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.view().parse(c.text), std::make_pair(c.ok, c.value));
    }
}

TEST(EnumProperty, TextOfANullNodeAndIsValidOfTextFollowTheTable) {
    const EnumProperty<EnumMatchupDifficulty> p;
    EXPECT_TRUE(p.IsBasicProperty());
    EXPECT_TRUE(p.IsValid(Qo::PureString("Hard")));
    EXPECT_FALSE(p.IsValid(Qo::PureString("hard")));
    EXPECT_FALSE(p.IsValid(Qo::PureString()));
    const eMatchupDifficulty hard = MatchupDifficulty_Hard;
    EXPECT_TRUE(p.IsEqual(&hard, "Hard"));
    EXPECT_FALSE(p.IsEqual(&hard, "Normal"));
    EXPECT_FALSE(p.IsEqual(&hard, "hard"));
    EXPECT_TRUE(p.IsValid(static_cast<const void*>(&hard)));
    const eMatchupDifficulty unknown = eMatchupDifficulty(9);
    EXPECT_FALSE(p.IsValid(static_cast<const void*>(&unknown)));
}

TEST(EnumProperty, BinaryFormIsOneByte) {
    const EnumProperty<EnumMatchupDifficulty> p;
    RCOReference<WriteBuffer> wb(new WriteBuffer(16));
    p.Write(*wb, MatchupDifficulty_Hard);
    EXPECT_EQ(BytesOf(*wb), Bytes{0x02});
    EXPECT_EQ(p.GetSize(MatchupDifficulty_Hard), 1u);
    // Only the low 8 bits of a value outside the table reach the byte.
    wb = RCOReference<WriteBuffer>(new WriteBuffer(16));
    p.Write(*wb, eMatchupDifficulty(0x102));
    EXPECT_EQ(BytesOf(*wb), Bytes{0x02});
}

TEST(EnumProperty, ReadStoresTheByteAndFailsOnAValueOutsideTheTable) {
    const EnumProperty<EnumScoreboardProperty> p;
    struct Case {
        Bytes bytes;
        bool ok;
        int value;
        int position;
    };
    const std::vector<Case> cases = {
        {{0x04}, true, ScoreboardProperty_Type, 1},
        {{0x05}, false, 5, 1},
        {{0x02}, false, 2, 1},
        {{0x17, 0xAA}, true, ScoreboardProperty_Size, 1},
        {{0xFF}, false, 255, 1},
        // Nothing left: the field keeps its value and the position stays.
        {{}, false, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ReadBuffer rb = ReaderOf(c.bytes);
        eScoreboardProperty v = ScoreboardProperty_ValidTo;
        EXPECT_EQ(p.Read(rb, v), c.ok);
        EXPECT_EQ(int(v), c.value);
        EXPECT_EQ(rb.GetReadPos(), c.position);
        if (c.value == ScoreboardProperty_Type) {
            EXPECT_EQ(Str(p.ToString(v)), "Type");
        }
    }
}

TEST(EnumProperty, HashTakesTheValueAsFourLittleEndianBytes) {
    EnumSection s;
    s.SetDifficulty(MatchupDifficulty_Hard);
    s.SetConnection(GSConnectionType_MobileUnknown);
    Hash expected;
    const char bytes[] = {2, 0, 0, 0, 6, 0, 0, 0};
    expected.Add(bytes, 8);
    Hash actual;
    s.AddToHash(actual);
    EXPECT_EQ(actual.GetAsU32(), expected.GetAsU32());

    RCOReference<WriteBuffer> wb(new WriteBuffer(16));
    ASSERT_TRUE(s.Write(*wb));
    EXPECT_EQ(BytesOf(*wb), (Bytes{0x01, 0x02, 0x06}));
    EXPECT_EQ(s.GetDataSize(), 3u);
}

TEST(EnumProperty, ASectionReadFailsOnAnUnknownByteAndKeepsIt) {
    EnumSection s;
    ReadBuffer rb = ReaderOf({0x01, 0x00, 0x09});
    EXPECT_FALSE(s.Read(rb));
    EXPECT_EQ(s.GetDifficulty(), MatchupDifficulty_Easy);
    EXPECT_EQ(int(s.GetConnection()), 9);

    ReadBuffer good = ReaderOf({0x01, 0x02, 0x03});
    EXPECT_TRUE(s.Read(good));
    EXPECT_EQ(s.GetDifficulty(), MatchupDifficulty_Hard);
    EXPECT_EQ(s.GetConnection(), GSConnectionType_4G);
}

// A parsed configuration text that keeps its bytes.
struct ConfigText {
    explicit ConfigText(const std::string& text)
        : bytes(DataBuffer::Copy(text.data(), int(text.size()))), reader(PPtr<DataBuffer>(bytes)) {
        file.Parse(reader, ConfigFormatDefault);
    }
    RCOReference<DataBuffer> bytes;
    ReadBuffer reader;
    ConfigFile file;
};

std::string SavedText(const EnumSection& s) {
    ConfigFile file;
    RCOReference<WriteBuffer> out(new WriteBuffer(256));
    file.SetOutput(out);
    s.SaveToConfig(file, "E");
    Bytes b = BytesOf(*out);
    return std::string(b.begin(), b.end());
}

TEST(EnumProperty, ConfigTextHoldsNamesAndAValueOutsideTheTableDoesNotLoadBack) {
    EnumSection s;
    s.SetDifficulty(MatchupDifficulty_Easy);
    s.SetConnection(GSConnectionType_3G);
    const std::string text = SavedText(s);
    EXPECT_EQ(text, "E:TestEnums = {\n\tDifficulty = \"Easy\"\n\tConnection = \"3G\"\n}\n");
    ConfigText parsed(text);
    EnumSection loaded;
    ASSERT_TRUE(loaded.LoadFromConfig(parsed.file.GetRoot().GetFirstChild()));
    EXPECT_EQ(loaded.GetDifficulty(), MatchupDifficulty_Easy);
    EXPECT_EQ(loaded.GetConnection(), GSConnectionType_3G);

    s.SetDifficulty(eMatchupDifficulty(7));
    const std::string bad = SavedText(s);
    EXPECT_NE(bad.find("Difficulty = \"\""), std::string::npos) << bad;
    ConfigText badParsed(bad);
    EnumSection again;
    EXPECT_FALSE(again.LoadFromConfig(badParsed.file.GetRoot().GetFirstChild()));
    EXPECT_EQ(again.GetDifficulty(), MatchupDifficulty_Easy);
}

TEST(EnumProperty, RowSourceColumnsParseByNameAndNullTakesTheDefault) {
    const EnumProperty<EnumMatchupDifficulty> p;
    struct Case {
        std::optional<std::string> cell;
        bool ok;
        int value;
    };
    const std::vector<Case> cases = {
        {"Hard", true, MatchupDifficulty_Hard},
        {std::nullopt, true, MatchupDifficulty_Easy},
        {"HARD", false, 0},
    };
    for (const Case& c : cases) {
        sectiontest::RowSource rows({{{"D", c.cell}}});
        eMatchupDifficulty v = MatchupDifficulty_Normal;
        EXPECT_EQ(p.LoadFromDataSource(&rows, "D", v), c.ok);
        EXPECT_EQ(int(v), c.value);
    }
}

TEST(EnumProperty, ResetSetsTheDeclaredDefaults) {
    EnumSection s("x", false);
    s.SetDifficulty(MatchupDifficulty_Hard);
    s.Reset();
    EXPECT_EQ(s.GetDifficulty(), MatchupDifficulty_Normal);
    EXPECT_EQ(s.GetConnection(), GSConnectionType_Wifi);
}

} // namespace

} // namespace enum_property_test
