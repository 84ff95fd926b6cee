/*
 * Tests a repository that uploads resources to several graphics contexts in time-limited slices.
 * For each resource it keeps a mask with one bit per context, which lets a later call resume where
 * the last one stopped and lets removal undo just what was uploaded. Fake resources write their
 * calls to a shared journal, and a fake uptime clock advances by a chosen step at each reading, so
 * the number of uploads that fit a budget is exact. The fixture resets the journal and the clock
 * for each test that uses it.
 */
#include "Qo/UploadRepository.h"
#include "Qo/GraphicsResource.h"
#include "Qo/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_journal;
// The repository only passes contexts on by address, so placeholders stand for real ones
// (which need a GL context).
struct ContextPlaceholders {
    // Nine slots, one more than a repository accepts, for the test that goes over the limit. The
    // 16-byte spacing gives each placeholder its own address, from which contextIndex works out
    // the number. The references must not be used to reach a real context.
    alignas(16) unsigned char bytes[9][16];
    Qo::GraphicsContext& operator[](int i) { return *reinterpret_cast<Qo::GraphicsContext*>(bytes[i]); }
} g_contexts;

int contextIndex(Qo::GraphicsContext& context) {
    return int((reinterpret_cast<unsigned char*>(&context) - g_contexts.bytes[0]) / 16);
}

class FakeResource : public Qo::GraphicsResource {
public:
    std::string name;
    explicit FakeResource(std::string n) : name(std::move(n)) {}
    void upload(Qo::GraphicsContext& context, bool flag) override {
        // "up a1!" means that a was uploaded to context 1 with the flag set.
        g_journal.push_back("up " + name + std::to_string(contextIndex(context)) + (flag ? "!" : ""));
    }
    void removeFrom(Qo::GraphicsContext& context) override {
        g_journal.push_back("off " + name + std::to_string(contextIndex(context)));
    }
};

// An uptime clock that the test drives: each reading advances it by g_step.
int64_t g_now = 0;
// With a step of 0 the clock stands still.
int64_t g_step = 0;
int g_reads = 0;
int64_t fakeUptime() {
    ++g_reads;
    g_now += g_step;
    return g_now;
}

class UploadRepositoryTest : public testing::Test {
protected:
    Qo::UploadRepository repository;
    FakeResource a{"a"}, b{"b"};

    void SetUp() override {
        g_journal.clear();
        g_now = 0;
        g_step = 1;
        g_reads = 0;
        Qo::BigTime::setUptimeSource(fakeUptime);
    }
    void TearDown() override { Qo::BigTime::setUptimeSource(nullptr); }

    // Four uploads are pending, in the order a0, a1, b0, b1: one resource goes to every context
    // before the next resource starts.
    void twoByTwo() {
        repository.addGraphicsContext(g_contexts[0]);
        repository.addGraphicsContext(g_contexts[1]);
        repository.add(a);
        repository.add(b);
    }
};

TEST_F(UploadRepositoryTest, BudgetZeroWithAnAdvancingClockUploadsExactlyOncePerCall) {
    twoByTwo();
    const std::vector<std::string> order = {"up a0", "up a1", "up b0", "up b1"};
    for (size_t i = 0; i < order.size(); ++i) {
        // The time is checked after the upload, so even a budget of 0 achieves one. The fourth
        // call still returns false although nothing is left, because its time ran out; only the
        // fifth finds no work and returns true.
        EXPECT_FALSE(repository.upload(0, false));
        ASSERT_EQ(g_journal.size(), i + 1);
        EXPECT_EQ(g_journal.back(), order[i]);
    }
    EXPECT_TRUE(repository.upload(0, false));
    EXPECT_EQ(g_journal.size(), order.size());
}

TEST_F(UploadRepositoryTest, BudgetZeroWithAStoppedClockStillMakesProgress) {
    twoByTwo();
    g_step = 0;
    // Elapsed time stays 0, and 0 does not exceed a budget of 0, so all four uploads fit into one
    // call.
    EXPECT_TRUE(repository.upload(0, false));
    EXPECT_EQ(g_journal.size(), 4u);
}

TEST_F(UploadRepositoryTest, BudgetIsComparedAfterEachUpload) {
    twoByTwo();
    FakeResource c{"c"};
    repository.add(c);
    // Elapsed time after the k-th upload of a call is k units: a budget of 2 allows three.
    EXPECT_FALSE(repository.upload(2, false));
    EXPECT_EQ(g_journal.size(), 3u);
    EXPECT_FALSE(repository.upload(2, false));
    EXPECT_EQ(g_journal.size(), 6u);
    EXPECT_TRUE(repository.upload(2, false));
    EXPECT_EQ(g_journal.size(), 6u);
}

TEST_F(UploadRepositoryTest, NegativeBudgetUploadsEverythingAndPassesTheFlag) {
    twoByTwo();
    // So large a step would break any limit at the first check; a negative budget skips the
    // checks.
    g_step = 1000000;
    EXPECT_TRUE(repository.upload(-1, true));
    EXPECT_EQ(g_journal, (std::vector<std::string>{"up a0!", "up a1!", "up b0!", "up b1!"}));
    EXPECT_EQ(g_reads, 1); // the start only
    // Bits 0 and 1, for the first and second context: 1 + 2 = 3.
    EXPECT_EQ(repository.servedMasks[0], 3);
    EXPECT_EQ(repository.servedMasks[1], 3);
}

TEST_F(UploadRepositoryTest, EmptyOrContextlessRepositoriesAreDone) {
    EXPECT_TRUE(repository.upload(0, false));
    EXPECT_TRUE(repository.removeFrom(0));
    repository.add(a);
    // There is a resource but no context to serve, so nothing is pending and the mask stays 0.
    EXPECT_TRUE(repository.upload(0, false));
    EXPECT_TRUE(repository.removeFrom(0));
    EXPECT_TRUE(g_journal.empty());
    EXPECT_EQ(repository.servedMasks[0], 0);
}

TEST_F(UploadRepositoryTest, RemoveFromWithoutLimitClearsEveryBit) {
    twoByTwo();
    // Elapsed time is 1 after a0, which is within the budget, and 2 after a1, which ends the call.
    repository.upload(1, false); // a on both contexts only
    g_journal.clear();
    // Only set bits lead to a call, so b, which was never uploaded, is left alone.
    EXPECT_TRUE(repository.removeFrom(-1));
    EXPECT_EQ(g_journal, (std::vector<std::string>{"off a0", "off a1"}));
    EXPECT_EQ(repository.servedMasks[0], 0);
    EXPECT_EQ(repository.servedMasks[1], 0);
    g_journal.clear();
    EXPECT_TRUE(repository.removeFrom(-1));
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(UploadRepositoryTest, RemoveFromKeepsToItsBudget) {
    twoByTwo();
    repository.upload(-1, false);
    g_journal.clear();
    EXPECT_FALSE(repository.removeFrom(0));
    EXPECT_EQ(g_journal, (std::vector<std::string>{"off a0"}));
    // Bit 0 was cleared right after its removal: 3 becomes 2, and a later call would continue with
    // context 1.
    EXPECT_EQ(repository.servedMasks[0], 2);
}

// add does not look for duplicates; every entry has a mask of its own and is served by itself.
TEST_F(UploadRepositoryTest, AResourceListedTwiceIsUploadedTwice) {
    repository.addGraphicsContext(g_contexts[0]);
    repository.add(a);
    repository.add(a);
    EXPECT_TRUE(repository.upload(-1, false));
    EXPECT_EQ(g_journal, (std::vector<std::string>{"up a0", "up a0"}));
}

TEST_F(UploadRepositoryTest, SwapExchangesContextsResourcesAndMasks) {
    twoByTwo();
    repository.upload(-1, false);
    Qo::UploadRepository other;
    other.addGraphicsContext(g_contexts[5]);
    FakeResource c{"c"};
    other.add(c);
    // The masks must move along with their resources. Otherwise c would look uploaded, or a and b
    // would be uploaded again by the last step.
    repository.swap(other);

    EXPECT_EQ(repository.graphicsContextCount, 1);
    EXPECT_EQ(repository.graphicsContexts[0], &g_contexts[5]);
    ASSERT_EQ(repository.resources.count, 1);
    EXPECT_EQ(repository.servedMasks[0], 0);
    EXPECT_EQ(other.graphicsContextCount, 2);
    ASSERT_EQ(other.resources.count, 2);
    EXPECT_EQ(other.servedMasks[1], 3);

    g_journal.clear();
    EXPECT_TRUE(repository.upload(-1, false));
    EXPECT_TRUE(other.upload(-1, false));
    EXPECT_EQ(g_journal, (std::vector<std::string>{"up c5"}));
}

TEST_F(UploadRepositoryTest, EmptyingKeepsTheCapacityAndContexts) {
    twoByTwo();
    const int capacity = repository.resources.capacity;
    repository.removeAll();
    EXPECT_EQ(repository.resources.count, 0);
    // The masks run parallel to the resources by index, so both lists have to be emptied together.
    EXPECT_EQ(repository.servedMasks.count, 0);
    EXPECT_EQ(repository.resources.capacity, capacity);
    EXPECT_EQ(repository.graphicsContextCount, 2);
    repository.removeAllGraphicsContexts();
    EXPECT_EQ(repository.graphicsContextCount, 0);
}

TEST_F(UploadRepositoryTest, EightContextsFitAndANinthIsAProgrammingError) {
    for (int j = 0; j < 8; ++j)
        repository.addGraphicsContext(g_contexts[j]);
    repository.add(a);
    EXPECT_TRUE(repository.upload(-1, false));
    EXPECT_EQ(g_journal.size(), 8u);
    // Eight contexts use up the bits of the mask; a ninth would have none.
    EXPECT_EQ(repository.servedMasks[0], 0xFF);
    EXPECT_DEATH(repository.addGraphicsContext(g_contexts[8]), "graphics contexts");
}

TEST(UploadRepositoryClock, UsesTheMonotonicUptimeByDefault) {
    Qo::UploadRepository repository;
    FakeResource a{"a"};
    repository.addGraphicsContext(g_contexts[0]);
    repository.add(a);
    // Needed by hand, since this test runs without the fixture in order to keep the real clock.
    g_journal.clear();
    // A budget of a second is plenty for one upload on the real clock.
    EXPECT_TRUE(repository.upload(Qo::SmallTime(1 << 24), false));
    EXPECT_EQ(g_journal.size(), 1u);
}

} // namespace
