// Configuration files built on two threads at once through the default loader, as the
// main thread and the loader thread do during a menu flow change.

#include "support/ConfigFixtures.h"
#include "support/RTITestClasses.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qotest;

namespace {

TEST(ConfigThreads, TwoThreadsBuildFilesThroughTheDefaultLoader) {
    initializeRTIOnce();
    ConfigFiles files(
        {{"a.cfg", "Includes = { x = shared.cfg }\nA = { Class = cTestRoot\n Link = S\n Int = N }\n"},
         {"b.cfg", "Includes = { x = shared.cfg }\nB = { Class = cTestLeaf\n Objects = [ S A ] }\n"},
         {"shared.cfg", "N = 4\nS = { Class = cTestMiddle\n Numbers = [1 2 3] }\n"}},
        {});
    ASSERT_EQ(gGUIConfigLoader, nullptr);
    auto build = [&files](const char* name, int rounds, int& built) {
        for (int i = 0; i < rounds; ++i) {
            cConfigSerializer serializer;
            serializer.SetFileSystem(&files.fs);
            serializer.Create(name);
            built += serializer.m_Objects.count;
            deleteRegistered(serializer);
        }
    };
    int builtA = 0, builtB = 0;
    std::thread other([&] { build("b.cfg", 50, builtB); });
    build("a.cfg", 50, builtA);
    other.join();
    EXPECT_EQ(builtA, 100);
    EXPECT_EQ(builtB, 100);
}

} // namespace
