// The GUI configuration cache: one parse per name, counted readers, closing, and the loader
// thread sharing it with the main thread.

#include "KEL_GUI/VAVOZIConfigLoader.h"

#include "Qo/Config.h"
#include "gui/support/ConfigFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// Checks that a cache of parsed configurations hands one object to all readers of a name, counts
// them and drops entries only when asked. Four tests build this rig anew, load through Load and
// read the cache back with GetCount, GetRefCount and FindCFG; the threaded test uses its own cache
// on real files. A successful cached load adds a reader, ReleaseConfig takes one away, and
// CloseCached does the actual removal.
struct CacheRig {
    // "a.cfg" and "A.cfg" differ only in case, and "broken.cfg" leaves its brace open so that its
    // parse fails. Declared before the cache, the files are destroyed after it.
    qotest::ConfigFiles files{{{"a.cfg", "X = 1\n"},
                               {"b.cfg", "Y = 2\n"},
                               {"c.cfg", "Z = 3\n"},
                               {"A.cfg", "X = 9\n"},
                               {"broken.cfg", "X = {\n"}},
                              {}};
    cVAVOZIConfigLoader cache;

    Qo::Config* Load(const char* name, int* code = nullptr) {
        Qo::Config* config = nullptr;
        // The tests expect 0 for success, 1 for a missing file and 2 for one that does not parse.
        const int result = cache.TryLoadConfig(Qo::PureString(name), config, &files.fs);
        if (code)
            *code = result;
        return config;
    }
};

TEST(ConfigCache, ANameLoadedTwiceIsOneObjectCountedTwiceAndFreedOnlyOnceReleased) {
    CacheRig rig;
    Qo::Config* first = rig.Load("a.cfg");
    Qo::Config* second = rig.Load("a.cfg");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(rig.cache.GetCount(), 1);
    EXPECT_EQ(rig.cache.GetRefCount(0), 2);

    rig.cache.ReleaseConfig(*first);
    // With false only entries without readers go; one of the two readers is left, so "a.cfg" stays
    // at index 0.
    rig.cache.CloseCached(false);
    EXPECT_EQ(rig.cache.FindCFG(Qo::PureString("a.cfg")), 0) << "still read by one";
    rig.cache.ReleaseConfig(*second);
    EXPECT_EQ(rig.cache.GetRefCount(0), 0) << "released, still cached";
    rig.cache.CloseCached(false);
    EXPECT_EQ(rig.cache.GetCount(), 0);
}

TEST(ConfigCache, ClosingUnreadEntriesKeepsTheReadOnesInOrder) {
    CacheRig rig;
    Qo::Config* a = rig.Load("a.cfg");
    rig.Load("b.cfg");
    Qo::Config* c = rig.Load("c.cfg");
    rig.cache.ReleaseConfig(*a);
    rig.cache.ReleaseConfig(*c);
    rig.cache.CloseCached(false);
    // With "a.cfg" and "c.cfg" gone, "b.cfg" moves from index 1 to 0.
    ASSERT_EQ(rig.cache.GetCount(), 1);
    EXPECT_EQ(rig.cache.FindCFG(Qo::PureString("b.cfg")), 0);
    // With true the entry goes although its reader never released it.
    rig.cache.CloseCached(true);
    EXPECT_EQ(rig.cache.GetCount(), 0);
}

TEST(ConfigCache, NamesAreCaseSensitiveAndFailuresAreNotCached) {
    CacheRig rig;
    Qo::Config* lower = rig.Load("a.cfg");
    Qo::Config* upper = rig.Load("A.cfg");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(rig.cache.GetCount(), 2);

    int code = -1;
    EXPECT_EQ(rig.Load("missing.cfg", &code), nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(rig.Load("broken.cfg", &code), nullptr);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(rig.cache.GetCount(), 2);
    EXPECT_EQ(rig.cache.FindCFG(Qo::PureString("missing.cfg")), -1);
}

TEST(ConfigCache, ReleasingAConfigurationItDoesNotHoldChangesNothing) {
    CacheRig rig;
    rig.Load("a.cfg");
    Qo::Config stranger;
    rig.cache.ReleaseConfig(stranger);
    EXPECT_EQ(rig.cache.GetRefCount(0), 1);
    // The uncached load is the caller's own.
    Qo::Config* own = rig.cache.LoadConfig(Qo::PureString("a.cfg"), &rig.files.fs);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(rig.cache.GetCount(), 1);
    delete own;
}

TEST(ConfigCache, LoaderThreadsAndTheMainThreadShareEachNameOnce) {
    qotest::sizeDefaultFileSystem();
    qotest::TempDir dir;
    const char* names[] = {"a.cfg", "b.cfg", "c.cfg", "d.cfg"};
    for (const char* name : names)
        qotest::writeTreeFile(dir, name, std::string("V = ") + name + "\n");
    cVAVOZIConfigLoader cache;
    // One list per thread, so the cache is the only thing the threads contend for.
    std::vector<Qo::Config*> seen[3];
    auto reader = [&](int index) {
        for (int round = 0; round < 20; ++round)
            for (const char* name : names) {
                const std::string path = dir.file(name);
                Qo::Config* config = nullptr;
                if (cache.TryLoadConfig(Qo::PureString(path.c_str()), config, nullptr) == 0)
                    seen[index].push_back(config);
            }
    };
    std::thread first(reader, 0), second(reader, 1);
    reader(2);
    first.join();
    second.join();
    std::set<Qo::Config*> distinct;
    for (auto& list : seen) {
        // 20 rounds over 4 names give 80 successful loads per thread.
        EXPECT_EQ(list.size(), 80u);
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), 4u) << "each name parsed once";
    ASSERT_EQ(cache.GetCount(), 4);
    // Nothing is released, so each name ends with 3 threads times 20 rounds, 60 readers.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cache.GetRefCount(i), 60);
}

} // namespace
