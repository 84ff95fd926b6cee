/*
 * Checks the string ordering that GLMap uses for GLStr keys, then the map itself. Add appends and
 * marks the entries unsorted, and the next Find sorts them before it searches, so an index is
 * meaningful after a Find and may be stale after a later Add. Further cases cover empty maps,
 * duplicate keys and integer keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLMap.h"

namespace {

int Compare(const char* a, const char* b) {
    return GLDefaultCompare<GLStr>::compare(GLStr::Ref(a), GLStr::Ref(b));
}

TEST(GLDefaultCompare, SignedBytesThenTheShorterFirst) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"Case", "CaseBase", -1}, {"CaseBase", "Case", 1}, {"Timer", "Timer", 0}, {"", "", 0}, {"", "A", -1},
        {"\x80", "A", -1}, // 0x80 and above count as negative
        {"Z", "\xE9", 1},         {"abc", "abd", -1},      {"B", "a", -1},
    };
    // Results are exactly -1, 0 or 1. As signed bytes, 0x80 is -128 and sorts before A at 65,
    // while 0xE9 is -23 and sorts before Z at 90.
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;

    const char* text = "Stopper";
    EXPECT_EQ(GLDefaultCompare<GLStr>::compare(GLStr::Ref(text), GLStr::Ref(text)), 0);
    GLStr owned;
    owned.Set("Stopper");
    EXPECT_EQ(GLDefaultCompare<GLStr>::compare(owned, GLStr::Ref(text)), 0);
}

TEST(GLMap, AddMarksUnsortedAndFindSortsThenHalves) {
    GLMap<GLStr, int> map;
    const char* names[] = {"Timer", "CaseBase", "\xC3\xA9tat", "Case", "Stopper", "ArrayINT", "Switch"};
    for (int i = 0; i < 7; ++i) {
        GLStr name;
        name.Set(names[i]); // owned keys move with their entries
        map.Add(name, i);
        EXPECT_TRUE(map.IsUnsorted());
    }
    EXPECT_EQ(map.Find(GLStr::Ref("Case")), 2); // its place in the sorted entries
    EXPECT_FALSE(map.IsUnsorted());
    std::vector<std::string> order;
    for (int i = 0; i < map.GetCount(); ++i)
        order.emplace_back(map[i].key.GetText(), size_t(map[i].key.GetLength()));
    EXPECT_EQ(order, (std::vector<std::string>{"\xC3\xA9tat", "ArrayINT", "Case", "CaseBase", "Stopper",
                                               "Switch", "Timer"}));
    // Each value must have moved with its key: Timer was added first with 0 and now stands last.
    for (int i = 0; i < 7; ++i) {
        const int at = map.Find(GLStr::Ref(names[i]));
        ASSERT_GE(at, 0) << names[i];
        EXPECT_EQ(map[at].value, i);
    }
    // The misses fall in different places: Cas between ArrayINT and Case, Zzz after Timer, and the
    // empty key before every entry.
    EXPECT_EQ(map.Find(GLStr::Ref("Cas")), -1);
    EXPECT_EQ(map.Find(GLStr::Ref("Zzz")), -1);
    EXPECT_EQ(map.Find(GLStr::Ref("")), -1);

    map.Add(GLStr::Ref("Bumper"), 99);
    EXPECT_TRUE(map.IsUnsorted());
    // Find runs before the indexing, so the entries are sorted by the time its result is used.
    EXPECT_EQ(map[map.Find(GLStr::Ref("Bumper"))].value, 99);
}

TEST(GLMap, EmptyMapFindsNothingAndDuplicatesAreKept) {
    GLMap<GLStr, int> map;
    EXPECT_EQ(map.Find(GLStr::Ref("x")), -1);
    map.Add(GLStr::Ref("twin"), 1);
    map.Add(GLStr::Ref("twin"), 2);
    EXPECT_EQ(map.GetCount(), 2);
    const int at = map.Find(GLStr::Ref("twin"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(map[at].value == 1 || map[at].value == 2);
}

TEST(GLMap, OtherKeysUseTheirOwnOrder) {
    GLMap<int, const char*> map;
    for (int key : {40, -3, 7, 1000, 0})
        map.Add(key, "v");
    // Sorted order is -3, 0, 7, 40, 1000, so the ends are at 0 and 4; 8 would fall between 7 and
    // 40.
    EXPECT_EQ(map.Find(-3), 0);
    EXPECT_EQ(map.Find(1000), 4);
    EXPECT_EQ(map.Find(8), -1);
}

} // namespace
