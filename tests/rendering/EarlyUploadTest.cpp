// The load events of a flow change: the loader's wait for main memory and the main thread's
// early uploads of finished textures.

#include "FlowFixtures.h"

#include "Qo/LoadEvents_Uploader.h"

#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// Slots 1 to 7 hold recording textures "t1" to "t7" with 16 bytes of pixels each.
class EarlyUploadTest : public testing::Test {
protected:
    // Declared before the other members and so destroyed last, because the recording textures
    // write to it.
    qotest::Journal journal;
    qotest::RepositoryScope scope;
    Qo::LoadEvents_Uploader events;
    std::vector<qotest::RecordingTexture*> textures;

    void SetUp() override {
        for (int i = 1; i <= 7; ++i) {
            auto* t = new qotest::RecordingTexture(journal, "t" + std::to_string(i));
            t->createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1);
            // The tests rely on slot i holding textures[i - 1], so a repository that already had
            // entries must stop the setup here.
            ASSERT_EQ(Qo::bitmapRepository.add(*t, false), i);
            textures.push_back(t);
        }
    }
};

TEST_F(EarlyUploadTest, WithTheDefaultLimitNothingWaitsAndNothingIsKept) {
    // This value is the largest 32-bit signed integer and works as "no limit": finished slots are
    // not even collected, so the upload below has nothing to do.
    EXPECT_EQ(events.mainMemoryLimit, 2147483647);
    EXPECT_EQ(events.pollInterval, 24576);
    events.onTextureLoadBegin(3);
    events.onTextureLoadFinished(3);
    EXPECT_TRUE(events.finished.isEmpty());
    qotest::RecordedContext r;
    Qo::GraphicsContext* contexts[] = {&r.context};
    events.uploadTextures(Qo::StaticArrayBase<Qo::GraphicsContext*>(contexts, 1));
    EXPECT_EQ(journal.lines(), Lines{});
    EXPECT_TRUE(events.uploaded.isEmpty());
}

TEST_F(EarlyUploadTest, ACancelledLoaderDoesNotWaitForMemory) {
    // The seven textures hold 112 bytes, far above this limit, so it is the cancel request that
    // lets the call return.
    events.mainMemoryLimit = 1;
    events.pollInterval = 2147483647; // about two minutes: a sleep would stall the test
    events.requestCancel();
    events.onTextureLoadBegin(1);
    SUCCEED();
}

TEST_F(EarlyUploadTest, TheLoaderWaitsUntilTheMainThreadHasFreedEnough) {
    events.mainMemoryLimit = 7 * 16; // the total now: not below it
    // About a millisecond, so the loader notices the freed memory soon.
    events.pollInterval = int32_t(Qo::bigTimeUnitsPerSecond / 1000);
    std::atomic<bool> returned{false};
    std::thread loader([&] {
        events.onTextureLoadBegin(1);
        returned = true;
    });
    // Gives the loader time for many polls. If its thread starts late, the check below still
    // passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned);
    {
        // Freeing 16 of 112 bytes leaves 96, which is below the limit. The inner block releases
        // the mutex before join(), because a loader waiting for the mutex could otherwise never
        // finish.
        Qo::MutexLock lock(events.mainMemoryMutex);
        textures[0]->freeFromMainMemory();
    }
    loader.join();
    EXPECT_TRUE(returned);
}

TEST_F(EarlyUploadTest, FinishedTexturesGoUpNewestFirstOncePerContextAndLeaveMainMemory) {
    // Any limit below the default makes the events collect finished slots, and 1 MiB is high
    // enough that memory is not short.
    events.mainMemoryLimit = 1 << 20;
    for (int slot : {3, 5, 7})
        events.onTextureLoadFinished(slot);
    // The second arguments, 200 and 300, appear after "@" in the journal and tell the two contexts
    // apart.
    qotest::RecordedContext a("", 200), b("", 300);
    Qo::GraphicsContext* contexts[] = {&a.context, &b.context};
    events.uploadTextures(Qo::StaticArrayBase<Qo::GraphicsContext*>(contexts, 2));
    EXPECT_EQ(journal.lines(),
              (Lines{"t7 up @200", "t7 up @300", "t5 up @200", "t5 up @300", "t3 up @200", "t3 up @300"}));
    // A slot is listed once per context, so three textures and two contexts give six entries.
    EXPECT_EQ(std::vector<int>(events.uploaded.begin(), events.uploaded.end()),
              (std::vector<int>{7, 7, 5, 5, 3, 3}));
    EXPECT_TRUE(events.finished.isEmpty());
    for (int slot = 1; slot <= 7; ++slot)
        EXPECT_EQ(textures[size_t(slot - 1)]->pixels == nullptr, slot == 3 || slot == 5 || slot == 7) << slot;

    // Leaves a finished slot and a cancel request behind, so that initialize() has both to clear
    // before the next use.
    events.onTextureLoadFinished(1);
    events.requestCancel();
    events.initialize();
    EXPECT_TRUE(events.finished.isEmpty());
    EXPECT_FALSE(events.isCancelRequested());
}

} // namespace
