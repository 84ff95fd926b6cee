/*
 * Checks in a child process that fatal prints its reason and dies.
 */
#include "Qo/Fatal.h"

#include <gtest/gtest.h>

TEST(FatalDeathTest, PrintsReasonAndAborts) {
    EXPECT_DEATH(Qo::fatal("broken invariant"), "fatal: broken invariant");
}
