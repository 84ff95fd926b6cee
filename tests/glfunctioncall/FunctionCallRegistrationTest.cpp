// The function-call list is complete and is built at its place among the shared lists,
// ahead of every class of no shared list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLRegistrationOrder.h"
#include "ZIvozo/Common/FunctionCall/FunctionCall.h"
#include "glcore/support/LogicHarness.h"

TEST(FunctionCallRegistrationTest, TheWholeListIsRegisteredAndBuiltInTheSharedOrder) {
    int listCount = 0;
    const GLRegistrationOrder::List* lists = GLRegistrationOrder::GetLists(listCount);
    ASSERT_GE(listCount, 4); // the function calls are the fourth list; unit lists follow
    int count = 0;
    const GLTypeRegistrar* registrars = GLFunctionCallRegistrars(count);
    std::vector<std::string> registered;
    for (int i = 0; i < count; ++i)
        registered.push_back(registrars[i].className);
    EXPECT_EQ(registered, std::vector<std::string>(lists[3].classes, lists[3].classes + lists[3].count));

    gltest::TestEngine engine;
    const GLTypeInitializer& initializer = GLTypeInitializer::Get();
    // Only classes of the shared lists (those of the first three, when their libraries are in
    // the program) come before the function calls.
    ASSERT_GT(count, 0);
    int first = 0;
    while (first < initializer.GetCount() && initializer.GetRegistrar(first) != registrars[0].getDesc)
        ++first;
    ASSERT_LE(first + count, initializer.GetCount());
    for (int i = 0; i < first; ++i)
        EXPECT_GE(GLRegistrationOrder::Rank(initializer.GetClassName(i)), 0)
            << initializer.GetClassName(i) << " of no shared list is built before the function calls";
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(initializer.GetRegistrar(first + i), registrars[i].getDesc) << registrars[i].className;
}
