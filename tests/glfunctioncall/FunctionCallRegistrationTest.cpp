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
    ASSERT_GE(initializer.GetCount(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(initializer.GetRegistrar(i), registrars[i].getDesc) << registrars[i].className;
}
