// Processing queues: insertion, the walk with objects enabled and disabled during it,
// compaction, ResetProcess and the post-load re-queueing, the process members of a
// processed class and the table's frame order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glcore/support/LogicHarness.h"

namespace {

using gltest::HarnessTicker;
using Lines = std::vector<std::string>;

GLStr R(const char* text) {
    return GLStr::Ref(text);
}

class GLProcessableTest : public ::testing::Test {
protected:
    // HarnessTicker::Log() is one list shared by all tickers, so it is emptied on both sides of a
    // test and no test reads another's entries.
    void SetUp() override { HarnessTicker::Log().clear(); }
    void TearDown() override { HarnessTicker::Log().clear(); }

    // With enable false the object exists but has not asked to be processed, which lets a test
    // choose the moment or the way it enters the queue.
    HarnessTicker* Ticker(const char* id, bool enable = true) {
        auto* t = engine.Make<HarnessTicker>(id);
        if (enable)
            t->EnableProcess();
        return t;
    }
    ProcessableQueue* Queue() { return engine.GetProcessableQueue(GLConstants::queueElements); }
    // The queue's ids and, for each entry, whether its position equals its index.
    Lines Contents() {
        Lines ids;
        for (int i = 0; i < Queue()->GetCount(); ++i) {
            GLProcessableBase* p = Queue()->Get(i);
            // A wrong stored position marks the id: an entry at index 2 that still holds position
            // 3 gives "d!" and fails a comparison with "d". Each check of Contents() thus covers
            // positions as well as order.
            ids.push_back(gltest::IdOf(p->GetProcessableTarget()) + (p->GetQueuePosition() == i ? "" : "!"));
        }
        return ids;
    }
    // The log is cleared first, so the result holds the ids of this one walk in the order they
    // ran. A walk can also compact the queue, so Contents() may differ before and after it.
    Lines Walk() {
        HarnessTicker::Log().clear();
        engine.ProcessQueue(GLConstants::queueElements, 0.5f);
        return HarnessTicker::Log();
    }

    gltest::TestEngine engine;
};

TEST_F(GLProcessableTest, EnablingTwiceLeavesOneEntry) {
    HarnessTicker* a = Ticker("a");
    a->EnableProcess();
    EXPECT_EQ(Contents(), (Lines{"a"}));
    EXPECT_TRUE(a->IsQueued());
    EXPECT_TRUE(a->GetprocessEnabled());
    EXPECT_EQ(Walk(), (Lines{"a"}));
}

TEST_F(GLProcessableTest, DisabledAndReEnabledInOneWalkKeepsItsPlace) {
    HarnessTicker* a = Ticker("a");
    Ticker("b");
    HarnessTicker* c = Ticker("c");
    // c is disabled and enabled again before its turn. It must run once, at its old place, and not
    // be queued a second time at the end.
    a->action = [c](HarnessTicker&, float) {
        c->DisableProcess();
        c->EnableProcess();
    };
    EXPECT_EQ(Walk(), (Lines{"a", "b", "c"}));
    EXPECT_EQ(Contents(), (Lines{"a", "b", "c"}));

    // Disabled after its turn and enabled again in the same walk: still one entry, in place.
    a->action = nullptr;
    c->action = [a](HarnessTicker&, float) {
        a->DisableProcess();
        a->EnableProcess();
    };
    EXPECT_EQ(Walk(), (Lines{"a", "b", "c"}));
    EXPECT_EQ(Contents(), (Lines{"a", "b", "c"}));
}

TEST_F(GLProcessableTest, AnObjectEnabledDuringAWalkRunsLaterInTheSameWalk) {
    HarnessTicker* a = Ticker("a");
    Ticker("b");
    HarnessTicker* d = Ticker("d", false);
    // d goes in behind b while a is being processed, so the running walk still has to reach it.
    a->action = [d](HarnessTicker&, float) { d->EnableProcess(); };
    EXPECT_EQ(Walk(), (Lines{"a", "b", "d"}));
    EXPECT_EQ(Contents(), (Lines{"a", "b", "d"}));
}

TEST_F(GLProcessableTest, DisablingTheCurrentObjectRemovesItAfterTheWalk) {
    Ticker("a");
    HarnessTicker* b = Ticker("b");
    Ticker("c");
    Ticker("d");
    b->action = [](HarnessTicker& self, float) { self.DisableProcess(); };
    // b switches itself off during its own turn, so this walk has already logged it.
    EXPECT_EQ(Walk(), (Lines{"a", "b", "c", "d"}));
    // Removed in the next walk's compaction; the rest close up with positions = indices.
    EXPECT_EQ(Walk(), (Lines{"a", "c", "d"}));
    EXPECT_EQ(Contents(), (Lines{"a", "c", "d"}));
    // -1 is the position of an object that is in no queue.
    EXPECT_EQ(b->GetQueuePosition(), -1);
    EXPECT_FALSE(b->IsQueued());
    // Enabled again: to the end of the queue.
    b->EnableProcess();
    EXPECT_EQ(Contents(), (Lines{"a", "c", "d", "b"}));
}

TEST_F(GLProcessableTest, AnObjectDisabledBeforeItsTurnIsSkippedAndRemoved) {
    HarnessTicker* a = Ticker("a");
    Ticker("b");
    HarnessTicker* c = Ticker("c");
    Ticker("d");
    a->action = [c](HarnessTicker&, float) { c->DisableProcess(); };
    // Unlike an object that disables itself, c is switched off ahead of its turn, so this same
    // walk skips it and closes the gap. d moves from index 3 to 2 and its stored position must
    // follow, or Contents() would show "d!".
    EXPECT_EQ(Walk(), (Lines{"a", "b", "d"}));
    EXPECT_EQ(Contents(), (Lines{"a", "b", "d"}));
    EXPECT_EQ(c->GetQueuePosition(), -1);
}

TEST_F(GLProcessableTest, ResetProcessRestoresTheOriginalState) {
    HarnessTicker* on = Ticker("on", false);
    HarnessTicker* off = Ticker("off", false);
    // Only the flag is set here, before Initialize() takes it over as the original state that
    // ResetProcess() returns to.
    on->SetprocessEnabled(true);
    engine.Initialize();
    EXPECT_TRUE(on->GetoriginalProcessEnabled());
    EXPECT_FALSE(off->GetoriginalProcessEnabled());
    EXPECT_EQ(engine.GetPostLoadCallbacks().count, 2);

    off->EnableProcess();
    off->ResetProcess();
    on->ResetProcess();
    EXPECT_TRUE(on->IsQueued());
    EXPECT_FALSE(off->IsQueued());
    EXPECT_FALSE(off->GetprocessEnabled());
    // The walk comes before Contents() because a disabled object may keep its entry until a walk
    // compacts the queue.
    EXPECT_EQ(Walk(), (Lines{"on"}));
    EXPECT_EQ(Contents(), (Lines{"on"}));
}

TEST_F(GLProcessableTest, ResetProcessIsNotReEnteredFromTheClassesEnableProcess) {
    HarnessTicker* t = Ticker("t", false);
    t->SetoriginalProcessEnabled(true);
    int depth = 0;
    t->onEnable = [&depth](HarnessTicker& self) {
        // ResetProcess() calls EnableProcess(), whose hook calls ResetProcess() again. With the
        // guard the hook runs once; without it the limit ends the recursion at depth 4, so the
        // test fails on its checks and not on a stack overflow.
        if (++depth < 4)
            self.ResetProcess();
    };
    t->ResetProcess();
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(t->enableCalls, 1);
    EXPECT_EQ(t->m_ResetGuard, 0);
    EXPECT_TRUE(t->IsQueued());
    EXPECT_EQ(Contents(), (Lines{"t"}));
}

TEST_F(GLProcessableTest, PostLoadCallbacksReQueueTheLoadedStateThroughTheClassOperations) {
    HarnessTicker* a = Ticker("a", false);
    HarnessTicker* b = Ticker("b", false);
    HarnessTicker* c = Ticker("c", false);
    engine.Initialize();
    c->EnableProcess();
    a->EnableProcess();
    EXPECT_EQ(Contents(), (Lines{"c", "a"}));

    // As a load leaves them: queues emptied, processEnabled as saved.
    engine.ClearProcessableQueues();
    EXPECT_EQ(Queue()->GetCount(), 0);
    EXPECT_EQ(a->GetQueuePosition(), -1);
    a->SetprocessEnabled(true);
    b->SetprocessEnabled(true);
    c->SetprocessEnabled(false);
    // a was already enabled once above, so only the difference from this count shows what the
    // callbacks did.
    const int aEnables = a->enableCalls;
    // The callbacks are run by hand here. They go in the order a, b, c, so the queue becomes a, b
    // although it was c, a before.
    Qo::DynamicArray<Qo::Delegate<void()>>& callbacks = engine.GetPostLoadCallbacks();
    for (int i = 0; i < callbacks.count; ++i)
        callbacks[i]();
    // Re-queued in registration order, each enable a real change for the class.
    EXPECT_EQ(Contents(), (Lines{"a", "b"}));
    EXPECT_EQ(a->enableCalls - aEnables, 1);
    EXPECT_TRUE(b->IsQueued());
    EXPECT_FALSE(c->IsQueued());
    EXPECT_FALSE(c->GetprocessEnabled());
    EXPECT_EQ(Walk(), (Lines{"a", "b"}));
}

TEST_F(GLProcessableTest, ProcessedClassesCarryTheirPropertiesAndSlots) {
    HarnessTicker* t = Ticker("t", false);
    const GLTargetDesc* desc = t->desc;
    const int original = t->FindProperty(R("originalProcessEnabled"));
    const int enabled = t->FindProperty(R("processEnabled"));
    // The indices are checked with ASSERT because they subscript the property table below.
    ASSERT_GE(original, 0);
    ASSERT_GE(enabled, 0);
    EXPECT_EQ(desc->properties[original].flags, 3);
    EXPECT_EQ(desc->properties[enabled].flags, 2);

    auto* source = engine.Make<gltest::HarnessSource>("src");
    auto* other = engine.Make<gltest::HarnessSource>("other");
    ASSERT_TRUE(GLTarget::Connect(source, R("outVoid"), t, R("enableProcess"), 0));
    ASSERT_TRUE(GLTarget::Connect(other, R("outVoid"), t, R("disableProcess"), 1));
    source->FireVoid();
    EXPECT_TRUE(t->GetprocessEnabled());
    EXPECT_EQ(Contents(), (Lines{"t"}));
    other->FireVoid();
    EXPECT_FALSE(t->GetprocessEnabled());
    // The walk shows that nothing runs any more and also drops the disabled entry, so the queue is
    // empty afterwards.
    EXPECT_EQ(Walk(), Lines{});
    EXPECT_EQ(Contents(), Lines{});
}

TEST_F(GLProcessableTest, AFrameAdvancesBothClocksRunsTheTableQueuesInOrderThenTheHooks) {
    const int queues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int q : queues) {
        std::string id = "q";
        id += std::to_string(q);
        auto* t = engine.Make<HarnessTicker>(id);
        // The queue number must be set before EnableProcess(), which inserts the object into that
        // queue.
        t->queue = q;
        t->EnableProcess();
    }
    EXPECT_EQ(engine.GetProcessableQueueCount(), 9);
    std::vector<float> hookTimes;
    // The hook holds hookTimes by reference while the engine belongs to the fixture and outlives
    // it, so no frame may be stepped after this body ends.
    engine.endOfFrameHooks.push_back([&](gltest::TestEngine& e, float) {
        hookTimes.push_back(e.GetTime());
        HarnessTicker::Log().push_back("hook");
    });
    engine.SetTime(1.0f);
    gltest::StepFrame(engine, 0.25f);
    // Nine queues are filled but seven run in a frame: q1 and q8 stay out of the log.
    EXPECT_EQ(HarnessTicker::Log(), (Lines{"q5", "q7", "q6", "q4", "q0", "q2", "q3", "hook"}));
    // SetTime() moved only the first clock, so 1.0 + 0.25 gives 1.25 here while the total time is
    // just the step. These values are exact in binary, which allows a plain comparison.
    EXPECT_EQ(engine.GetTime(), 1.25f);
    EXPECT_EQ(engine.GetTotalTime(), 0.25f);
    EXPECT_EQ(hookTimes, (std::vector<float>{1.25f}));
}

} // namespace
