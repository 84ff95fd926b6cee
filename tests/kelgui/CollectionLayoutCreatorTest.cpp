/*
 * Checks how a table list is laid out in a grid: which column and row count is chosen, and which
 * cell each table gets when packs must stay in one row. Layouts come from fixed landscape and
 * portrait lists or from a search over the given area. Most cases call Create on a list made by
 * tables() and compare the rows that grid() prints. The later tests cover the size limit and
 * reading the settings from a configuration file or an inline object.
 */
#include "KEL_GUI/Components/CollectionLayoutCreator.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/Config.h"

#include "gui/support/ConfigFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Creator = cCollectionLayoutCreator;

std::vector<Creator::sTableInfo> tables(const std::vector<int>& packs) {
    std::vector<Creator::sTableInfo> out;
    for (size_t i = 0; i < packs.size(); ++i) {
        Creator::sTableInfo t;
        // Context ids start at 100 so that they cannot be mistaken for indices: the grid holds
        // positions in this list, and an id in a cell would show at once.
        t.contextId = int(i) + 100;
        t.packId = uint8_t(packs[i]);
        out.push_back(t);
    }
    return out;
}

std::vector<int> singles(int n) {
    return std::vector<int>(size_t(n), 255);
}

// The grid as rows of table indices, e.g. "0 1 2|3 4|".
std::string grid(const Creator& c) {
    std::string out;
    for (int r = 0; r < c.m_GridRows; ++r) {
        for (int i = 0; i < c.m_Grid[r].count; ++i)
            out += (i ? " " : "") + std::to_string(c.m_Grid[r].cells[i]);
        out += "|";
    }
    return out;
}

// Adds to the landscape list only, in the order given. That order matters, because Create tries
// the layouts from the front.
void fixed(Creator& c, std::vector<std::pair<int, int>> landscape) {
    for (auto& xy : landscape) {
        Creator::sLayoutInfo info;
        info.X = static_cast<signed char>(xy.first);
        info.Y = static_cast<signed char>(xy.second);
        c.m_Landscape.add(info);
    }
}

struct Case {
    const char* what;
    std::vector<std::pair<int, int>> layouts; // empty: the searched grid
    bool keepGroups;
    std::vector<int> packs;
    float width, height;
    int columns, rows;
    std::string grid;
};

// A layout is passed over when the tables fill it completely, unless it is the last: eight tables
// skip 4x2 for 5x2, and ten skip 5x2 for 6x3. In the 4x3 pack case row 1 has two cells left for a
// pack of three, so the pack starts row 2 and table 5 takes the third cell of row 1.
TEST(CollectionLayoutCreator, ChoosesTheGridAndPlacesTablesByTheRules) {
    const Case cases[] = {
        {"4x2 would be full, so 5x2",
         {{4, 2}, {5, 2}, {6, 3}},
         true,
         singles(8),
         4,
         2,
         5,
         2,
         "0 1 2 3 4|5 6 7|"},
        {"ten tables take 6x3",
         {{4, 2}, {5, 2}, {6, 3}},
         true,
         singles(10),
         4,
         2,
         6,
         3,
         "0 1 2 3 4 5|6 7 8 9||"},
        {"a pack that misses the end of row 1 starts row 2; row 1 takes later tables",
         {{4, 3}},
         true,
         {255, 255, 7, 7, 7, 255},
         4,
         3,
         4,
         3,
         "0 1 5|2 3 4||"},
        {"a pack wider than the columns moves on to the next layout",
         {{2, 4}, {3, 3}},
         true,
         {7, 7, 7, 255},
         4,
         4,
         3,
         3,
         "0 1 2|3||"},
        {"pack 255 never groups", {{2, 3}}, true, singles(5), 1, 1, 2, 3, "0 1|2 3|4|"},
        {"without KeepGroupsInLine a pack wraps", {{2, 3}}, false, {7, 7, 7}, 1, 1, 2, 3, "0 1|2||"},
        {"no layout fits: the last stays, partly filled",
         {{2, 1}, {2, 2}},
         true,
         singles(6),
         1,
         1,
         2,
         2,
         "0 1|2 3|"},
        {"a full last layout is kept", {{2, 1}, {2, 2}}, true, singles(4), 1, 1, 2, 2, "0 1|2 3|"},
        {"no tables: the first layout, empty", {{2, 2}}, true, {}, 1, 1, 2, 2, "||"},
        {"no layouts: 0x0", {}, true, singles(3), 1, 1, 0, 0, ""},
        {"searched: ten tables in a square area give 4x4",
         {},
         true,
         singles(10),
         4,
         4,
         4,
         4,
         "0 1 2 3|4 5 6 7|8 9||"},
        {"searched: a wide area takes the widest grid of the largest icons",
         {},
         true,
         singles(6),
         8,
         2,
         12,
         3,
         "0 1 2 3 4 5|||"},
        {"searched: a pack of 4 skips the 3-column grids", {}, true, {7, 7, 7, 7}, 3, 3, 4, 4, "0 1 2 3||||"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Creator c;
        c.m_KeepGroupsInLine = k.keepGroups;
        // An empty layout list alone does not ask for the search, since one case wants 0x0 from
        // it. The word "searched" in the description switches it on, so rewording a description
        // can change what its case tests.
        if (k.layouts.empty() && std::string(k.what).find("searched") != std::string::npos)
            c.m_UseDynamicMatrix = true;
        fixed(c, k.layouts);
        const auto list = tables(k.packs);
        // Orientation 0 reads the landscape list, the one fixed() fills.
        c.Create(list.data(), int(list.size()), 0, k.width, k.height);
        EXPECT_EQ(c.m_Columns, k.columns);
        EXPECT_EQ(c.m_Rows, k.rows);
        EXPECT_EQ(grid(c), k.grid);
    }
}

TEST(CollectionLayoutCreator, PortraitOrientationsUseThePortraitList) {
    Creator c;
    fixed(c, {{5, 2}});
    Creator::sLayoutInfo portrait;
    portrait.X = 2;
    portrait.Y = 5;
    c.m_Portrait.add(portrait);
    const auto list = tables(singles(3));
    // The two lists differ in columns, 2 against 5, so the column count tells which was read.
    // Orientations 1 and 3 are the portrait ones.
    for (int orientation : {1, 3}) {
        c.Create(list.data(), 3, orientation, 1, 1);
        EXPECT_EQ(c.m_Columns, 2);
    }
    for (int orientation : {0, 2}) {
        c.Create(list.data(), 3, orientation, 1, 1);
        EXPECT_EQ(c.m_Columns, 5);
    }
}

TEST(CollectionLayoutCreator, AddTableStartsAgainAtTheFirstRow) {
    Creator c;
    // The sizes are set by hand to test AddTable without Create choosing a layout first.
    c.m_Columns = 3;
    c.m_Rows = 2;
    c.m_GridRows = 2;
    const auto list = tables({255, 7, 7, 7, 255});
    // AddTable moves this index past everything it placed: 0 to 1 for the single, then 1 to 4 for
    // the whole pack of three.
    int index = 0;
    ASSERT_TRUE(c.AddTable(index, list.data(), 5));
    ASSERT_TRUE(c.AddTable(index, list.data(), 5)); // the pack goes to row 2
    EXPECT_EQ(index, 4);
    ASSERT_TRUE(c.AddTable(index, list.data(), 5)); // the single goes back to row 1
    EXPECT_EQ(grid(c), "0 4|1 2 3|");
    // An index equal to the count means that no table is left, and the call reports it by
    // returning false.
    int past = 5;
    EXPECT_FALSE(c.AddTable(past, list.data(), 5));
}

TEST(CollectionLayoutCreator, MaxSizeComesFromTheLastLayoutsOrTheKey) {
    Creator c;
    EXPECT_EQ(c.GetMaxSize(), 0);
    fixed(c, {{2, 2}, {6, 3}});
    EXPECT_EQ(c.GetMaxSize(), 18);
    Creator::sLayoutInfo portrait;
    portrait.X = 4;
    portrait.Y = 5;
    c.m_Portrait.add(portrait);
    // The larger of the two lists' last layouts counts: 4 x 5 = 20 beats 6 x 3 = 18.
    EXPECT_EQ(c.GetMaxSize(), 20);
    c.m_UseDynamicMatrix = true;
    // With the searched grid the lists no longer matter. The limit is 64 until one is set, and a
    // set value is held between 0 and 64.
    EXPECT_EQ(c.GetMaxSize(), 64);
    for (auto [set, expected] : std::vector<std::pair<int, int>>{{30, 30}, {-4, 0}, {500, 64}}) {
        c.SetMaxSize(set);
        EXPECT_EQ(c.GetMaxSize(), expected);
    }
}

// Configurations from texts by name; a missing name is a missing file.
class TextLoader : public cGUIDefaultConfigLoader {
public:
    std::map<std::string, std::string> texts;
    int released = 0;
    // On Result_Loaded the caller holds the configuration until it hands it back to ReleaseConfig.
    // The other two results leave out null, so there is nothing to release.
    int TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem*) override {
        out = nullptr;
        auto it = texts.find(std::string(name.getText(), size_t(name.getLength())));
        if (it == texts.end())
            return Result_Missing;
        out = new Qo::Config();
        if (!qotest::loadText(*out, it->second)) {
            delete out;
            out = nullptr;
            return Result_Messages;
        }
        return Result_Loaded;
    }
    void ReleaseConfig(Qo::Config& config) override {
        ++released;
        delete &config;
    }
};

TEST(CollectionLayoutCreatorFile, InitializeReadsTheListsResetsTheFlagsAndKeepsMaxSize) {
    TextLoader loader;
    qotest::LoaderScope scope(loader);
    // The text entry, the X of 16 and the Y of 0 are there to be rejected. Neither flag has a key,
    // so both must fall back to their defaults.
    loader.texts["clc.cfg"] =
        "Landscape = [ { X = 4\n Y = 2 } \"text\" { X = 16\n Y = 2 } { X = 6\n Y = 3 } ]\n"
        "Portrait = [ { X = 2\n Y = 0 } { X = 3\n Y = 5 } ]\n";
    Creator c;
    // Both flags start opposite to their defaults; otherwise the reset by Initialize could not be
    // seen.
    c.m_UseDynamicMatrix = true;
    c.m_KeepGroupsInLine = false;
    c.SetMaxSize(20);
    c.Initialize(Qo::PureString("clc.cfg"));
    EXPECT_FALSE(c.m_UseDynamicMatrix);
    EXPECT_TRUE(c.m_KeepGroupsInLine);
    EXPECT_EQ(c.m_MaxSize, 20);
    EXPECT_EQ(loader.released, 1);
    // Layouts outside 1-15 and entries that are no groups are left out.
    ASSERT_EQ(c.m_Landscape.count, 2);
    EXPECT_EQ(c.m_Landscape[1].X, 6);
    ASSERT_EQ(c.m_Portrait.count, 1);
    EXPECT_EQ(c.m_Portrait[0].Y, 5);
    // With the search off, the stored limit of 20 is not used: 6 x 3 = 18 from landscape beats 3 x
    // 5 = 15 from portrait.
    EXPECT_EQ(c.GetMaxSize(), 18);

    c.Initialize(Qo::PureString("missing.cfg"));
    // A file that cannot be found still empties the lists of the earlier load, so no old layouts
    // remain in use.
    EXPECT_EQ(c.m_Landscape.count, 0);
    EXPECT_EQ(c.GetMaxSize(), 0);
}

TEST(CollectionLayoutCreatorFile, TheInlineObjectTakesItsKeysAndLists) {
    Qo::Config config;
    ASSERT_TRUE(qotest::loadText(
        config, "CLC = { Class = cCollectionLayoutCreator\n UseDynamicMatrix = 1\n"
                " KeepGroupsInLine = 0\n MaxSize = 30\n"
                " Landscape = [ { X = 3\n Y = 2 } ]\n Portrait = [ { X = 2\n Y = 3 } ] }\n"));
    // The registry has to be ready before Create, which turns the Class name in the text into an
    // object.
    cClassRTIRegistry::GetInstance()->Initialize();
    cConfigSerializer serializer;
    serializer.Create(config);
    ASSERT_EQ(serializer.m_CreatedObjects.count, 1);
    const cObjectPtr object = serializer.m_CreatedObjects[0];
    // The type is confirmed before the static_cast below, which makes no check of its own.
    ASSERT_TRUE(object.IsInstanceOf(&Creator::s_ClassRTI));
    auto* c = static_cast<Creator*>(object.object);
    EXPECT_TRUE(c->m_UseDynamicMatrix);
    EXPECT_FALSE(c->m_KeepGroupsInLine);
    EXPECT_EQ(c->GetMaxSize(), 30);
    EXPECT_EQ(c->m_Landscape.count, 1);
    EXPECT_EQ(c->m_Portrait.count, 1);
    qotest::deleteRegistered(serializer);
}

} // namespace
