#include <gtest/gtest.h>

#include "ZIvozo/Common/FunctionCall/FunctionCall.h"

TEST(FunctionCallVocabularyTest, RegistrationListHoldsSixtyTwoClasses) {
    int count = 0;
    GLFunctionCallRegistrars(count);
    EXPECT_EQ(count, 62);
}
