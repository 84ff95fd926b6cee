// The common logic objects register from two libraries, each file holding its share of the
// three common lists: every class of a share belongs to that list, and once an engine has
// started, the classes are built in the lists' order whichever share was entered first.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLRegistrationOrder.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/LogicControl/GLControlObjects.h"
#include "glcore/support/LogicHarness.h"

namespace {

struct Share {
    const char* what;
    const GLTypeRegistrar* (*registrars)(int&);
    // Index of the shared list it belongs to.
    int list;
};

// Every share of the common lists; a new share file is added here.
const Share shares[] = {
    {"values, first list", &GLCommonObjects1Registrars, 0},
    {"values, second list", &GLCommonObjects2Registrars, 1},
    {"values, third list", &GLCommonObjects3Registrars, 2},
    {"control, first list", &GLControlObjects1Registrars, 0},
    {"control, second list", &GLControlObjects2Registrars, 1},
    {"control, third list", &GLControlObjects3Registrars, 2},
};

bool InList(const GLRegistrationOrder::List& list, const char* className) {
    for (int i = 0; i < list.count; ++i) {
        if (std::string(list.classes[i]) == className)
            return true;
    }
    return false;
}

} // namespace

TEST(CommonRegistrationTest, EveryClassOfAShareBelongsToItsListAndIsBuiltAtItsPlace) {
    int listCount = 0;
    const GLRegistrationOrder::List* lists = GLRegistrationOrder::GetLists(listCount);
    int shared = 0;
    for (const Share& share : shares) {
        int count = 0;
        const GLTypeRegistrar* list = share.registrars(count);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(InList(lists[share.list], list[i].className))
                << share.what << ": " << list[i].className;
            EXPECT_TRUE(*list[i].registered) << list[i].className;
        }
        shared += count;
    }

    gltest::TestEngine engine;
    // The classes of the shared lists come first, by their places in the lists.
    const GLTypeInitializer& initializer = GLTypeInitializer::Get();
    int previous = -1;
    int ranked = 0;
    int common = 0;
    for (int i = 0; i < initializer.GetCount(); ++i) {
        const int rank = GLRegistrationOrder::Rank(initializer.GetClassName(i));
        if (rank < 0)
            continue;
        EXPECT_EQ(ranked, i) << initializer.GetClassName(i) << " follows a class of no shared list";
        EXPECT_GT(rank, previous) << initializer.GetClassName(i);
        previous = rank;
        ++ranked;
        // the later shared lists (function calls, units) come from other libraries
        const char* name = initializer.GetClassName(i);
        if (InList(lists[0], name) || InList(lists[1], name) || InList(lists[2], name))
            ++common;
    }
    EXPECT_EQ(common, shared) << "a share of the common lists is missing from this test's table";
}

TEST(CommonRegistrationTest, ClassesRegisterUnderTheirTypeNames) {
    // The four whose type name is not their class name.
    const std::map<std::string, std::string> typeNames = {{"Point2String", "Point2Str"},
                                                          {"GLStringBase", "StringBase"},
                                                          {"GLString", "String"},
                                                          {"CaseBase", "Case"}};
    gltest::TestEngine engine;
    for (const Share& share : shares) {
        int count = 0;
        const GLTypeRegistrar* list = share.registrars(count);
        for (int i = 0; i < count; ++i) {
            const auto renamed = typeNames.find(list[i].className);
            const std::string expected = renamed == typeNames.end() ? list[i].className : renamed->second;
            const GLTargetDesc* desc = list[i].getDesc();
            ASSERT_NE(desc, nullptr) << list[i].className;
            EXPECT_EQ(std::string(desc->name.GetText(), size_t(desc->name.GetLength())), expected);
            EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref(expected.c_str())), desc) << expected;
        }
    }
}
