/*
 * Checks a timer that runs on the engine's clock: when it fires, how pausing and cancelling change
 * it, whom it calls and what a save keeps. The rig builds an engine with one timer, wires probes
 * to its signals, and a test then arms the timer and moves the clock by whole frames or by single
 * passes of the timers queue. What happened is read from two static logs, one for signal probes
 * and one for callbacks. The logs outlive a test, so starting a rig clears them, and reading the
 * signals empties both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/Timer.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/CountingNew.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace timer_test {

// A timer callback for the tests: logs "<id>" into the shared event log when called and runs
// its reaction inside the call.
class TimerTestCallback : public GLTarget, public GLAlarmable {
    GL_DECLARE_TARGET(TimerTestCallback)
public:
    GL_INTERFACE_CAST(TimerTestCallback, GLAlarmable)
    void Alarmed(Timer* timer) override;
    // May stay empty, in which case the call is only logged. A reaction gets the firing timer and
    // may change its list or arm it again in the middle of a firing.
    std::function<void(Timer*)> reaction;
    // One log for all callbacks, kept in a function-local static so that it exists before its
    // first use. The alarm probe of the rig writes here too.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    // Shared by all callbacks and left as the last test set it, so a test that turns it on must
    // turn it off again, or later tests find their callback names missing from the log.
    static bool silent;
};

bool TimerTestCallback::silent = false;

GL_IMPLEMENT_TARGET(TimerTestCallback)

void TimerTestCallback::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TimerTestCallback", &TimerTestCallback::Create,
                   false);
    desc.AddInterface<GLAlarmable>("GLAlarmable", &TimerTestCallback::GLAlarmableInterfaceCastFunction);
    GLTarget::RegisterTarget(&desc);
}

void TimerTestCallback::Alarmed(Timer* timer) {
    // Logged before the reaction runs, so entries stand in the order in which the calls began,
    // even when a reaction sets off further calls.
    if (!silent)
        Log().push_back(gltest::IdOf(this));
    if (reaction)
        reaction(timer);
}

namespace {

const GLTypeRegistrar timerTestTypes[] = {GL_TYPE_REGISTRAR(TimerTestCallback)};
GL_REGISTER_TYPES(timerTestTypes);

using gltest::HarnessProbe;
using gltest::TestEngine;
typedef std::vector<std::string> Lines;

// A quarter has an exact binary form, so clocks such as 1.25 or 3.25 carry no rounding error and
// can be compared with EXPECT_EQ.
constexpr float frame = 0.25f;

// A timer whose four signals reach probes named after them; "alarm" also lands in the
// callbacks' log, so the order of signal and callbacks shows.
struct TimerRig {
    TimerRig() {
        timer = engine.Make<Timer>("t");
        // Each probe takes the signal's name as its object id. That id is what Signals() returns
        // and what the lookup of the alarm probe below relies on.
        for (const char* signal : {"alarm", "beforeAlarm", "pausedAlarm", "afterAlarm"}) {
            auto* probe = engine.Make<HarnessProbe>(signal);
            GLTarget::Connect(timer, GLStr::Ref(signal), probe, GLStr::Ref("void"),
                              unsigned(engine.GetConnectorCount()));
        }
        // This entry is written whatever TimerTestCallback::silent says, because the flag is
        // tested only inside Alarmed.
        static_cast<HarnessProbe*>(engine.FindObjectByShortID(GLStr::Ref("alarm")))->reactions["void"] =
            [](HarnessProbe&, const void*) { TimerTestCallback::Log().push_back("alarm"); };
    }
    // Tests make their extra callbacks and timers before this call, so that those go through the
    // same start-up as the rig's timer. The clear comes last to drop entries from earlier tests
    // and from the start-up itself.
    void Start() {
        engine.PreInitialize();
        engine.Initialize();
        engine.PostInitialize();
        engine.Reset();
        Clear();
    }
    static void Clear() {
        HarnessProbe::Log().clear();
        TimerTestCallback::Log().clear();
    }
    // Signal probes that fired since the last clear.
    static Lines Signals() {
        // The clear also empties the callbacks' log, so a test that needs that log has to read it
        // before asking for the signals.
        Lines out;
        for (const gltest::ProbeEntry& e : HarnessProbe::Log())
            out.push_back(e.object);
        Clear();
        return out;
    }
    void Step(float dt = frame) { gltest::StepFrame(engine, dt); }
    // One pass of the timers queue at the given clock, as in a frame whose clock it is.
    void PassAt(float clock) {
        // The clock is set, not advanced, so passes can repeat a clock value or jump far ahead.
        // The frame length handed to the queue stays 0.25 whatever the jump.
        engine.SetTime(clock);
        engine.ProcessQueue(GLConstants::queueTimers, frame);
    }
    TimerTestCallback* Callback(const std::string& id) { return engine.Make<TimerTestCallback>(id); }
    // Goes through the setAlarmDelta slot, so the seconds count from the engine's clock at the
    // call. Set the clock first, then arm.
    void Arm(float seconds) { timer->OnsetAlarmDelta(seconds); }

    // Both members are initialised before the constructor body uses them. The engine makes the
    // timer, and the rig only keeps a plain pointer to it, which is of use as long as the engine
    // lives.
    TestEngine engine;
    Timer* timer = nullptr;
};

TEST(Timer, DescriptorPinsTheLogicFileVocabulary) {
    gltest::ClassVocabulary golden;
    // Logic files address the timer by these strings, so renaming a property, slot or signal, or
    // changing its type, has to fail here.
    golden.name = "Timer";
    golden.properties = {{"originalProcessEnabled", "bool", 3},
                         {"processEnabled", "bool", 2},
                         {"Remaining", "float", 2},
                         {"PauseSave", "float", 2},
                         {"Alarmed", "bool", 2},
                         {"skipHotseat", "bool", 2},
                         {"Callbacks", "[GLTarget]", 2}};
    golden.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}, {"pause", "void"},
                    {"cont", "void"},          {"cancel", "void"},         {"alarmStatus", "void"},
                    {"setAlarmDelta", "float"}};
    golden.signals = {
        {"alarm", "void"}, {"beforeAlarm", "void"}, {"pausedAlarm", "void"}, {"afterAlarm", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Timer::GetDescStatic(), golden));
    EXPECT_TRUE(Timer::GetDescStatic()->noTypeManager);
}

TEST(Timer, ZeroDelayFiresInTheNextFrameNeverInTheArmingOne) {
    TimerRig rig;
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Arm(0.0f);
    // The deadline is set a hair past the clock: about 1.00001 for a clock of 1.0. Floats near 1
    // are about 1.2e-7 apart, so the difference is not exactly 1e-5 and needs a tolerance.
    EXPECT_NEAR(rig.timer->Remaining(), 1e-5f, 1e-6f);
    // alarmStatus answers with a signal that tells the state: beforeAlarm while running,
    // pausedAlarm while paused, afterAlarm once fired or idle. It does not change the timer.
    rig.timer->OnalarmStatus();
    EXPECT_EQ(TimerRig::Signals(), Lines{"beforeAlarm"});

    // The arming frame's own pass, at the same clock.
    rig.PassAt(1.0f);
    EXPECT_TRUE(TimerRig::Signals().empty());
    EXPECT_FALSE(rig.timer->Alarmed);

    // The clock moves to about 1.0167, past 1.00001, so the timer fires. It stays active with
    // Alarmed set until its next pass, which gives others a frame in which to see the alarm.
    rig.Step(1.0f / 60.0f);
    EXPECT_EQ(TimerRig::Signals(), Lines{"alarm"});
    EXPECT_TRUE(rig.timer->Alarmed);
    EXPECT_EQ(rig.timer->Remaining(), 0.0f);
    EXPECT_TRUE(rig.timer->IsActive());
    rig.timer->OnalarmStatus();
    EXPECT_EQ(TimerRig::Signals(), Lines{"afterAlarm"});

    // The pass after a firing sends nothing. It clears Alarmed and makes the timer inactive.
    rig.Step(1.0f / 60.0f);
    EXPECT_TRUE(TimerRig::Signals().empty());
    EXPECT_FALSE(rig.timer->Alarmed);
    EXPECT_FALSE(rig.timer->IsActive());
    // The queue lets it go in its next pass.
    rig.Step(1.0f / 60.0f);
    EXPECT_EQ(rig.engine.GetProcessableQueue(GLConstants::queueTimers)->GetCount(), 0);
}

// Delays armed at clock 1.0; the passes run at the listed clocks; the firing pass is named by
// its index, -1 for none.
TEST(Timer, FiresInTheFirstPassStrictlyPastItsDeadline) {
    struct Case {
        const char* name;
        float delay;
        std::vector<float> passes;
        int firesAt;
    };
    // With a delay of 0.5 the deadline is 1.5: the pass at 1.25 is early, 1.5 is only equal, and
    // 1.75 fires, which is index 2. A delay of -3 gives -2, already past at clock 1.0, so even the
    // arming clock fires it. A NaN deadline is never less than a clock, so that timer waits for
    // ever.
    const Case cases[] = {
        {"deadline equal to the clock", 0.5f, {1.25f, 1.5f, 1.75f}, 2},
        {"negative delay", -3.0f, {1.0f, 1.25f}, 0},
        {"zero delay", 0.0f, {1.0f, 1.0f, 1.25f}, 2},
        {"not a number", std::nanf(""), {1.25f, 100.0f, 1e30f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(c.delay);
        int fired = -1;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            rig.PassAt(c.passes[i]);
            // Signals() stands first in the condition so that it runs, and clears the logs, on
            // every pass. Only the first firing is kept.
            if (!TimerRig::Signals().empty() && fired < 0)
                fired = int(i);
        }
        EXPECT_EQ(fired, c.firesAt);
        // Not firing must mean still waiting. Without this check a timer that had dropped its
        // alarm would pass as well.
        if (c.firesAt < 0) {
            EXPECT_TRUE(rig.timer->IsActive());
        }
    }
}

TEST(Timer, PauseContinueAndEnableFollowTheStateTable) {
    {
        SCOPED_TRACE("pause on an idle timer stays unpaused; cont unpaused does nothing");
        TimerRig rig;
        rig.Start();
        rig.timer->Onpause();
        EXPECT_FALSE(rig.timer->IsPaused());
        // -1 is the value for "not paused". Zero cannot serve, since a timer paused in its firing
        // pass keeps exactly 0 seconds.
        EXPECT_EQ(rig.timer->PauseSave, -1.0f);
        rig.timer->Oncont();
        EXPECT_FALSE(rig.timer->IsActive());
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        rig.timer->Oncont();
        // The deadline is still 1 + 2 = 3, so cont did not arm the timer anew.
        EXPECT_EQ(rig.timer->GetAlarmTime(), 3.0f);
        EXPECT_TRUE(rig.timer->IsActive());
    }
    {
        SCOPED_TRACE("pause twice keeps the first kept seconds");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        rig.engine.SetTime(1.5f);
        rig.timer->Onpause();
        rig.engine.SetTime(2.5f);
        rig.timer->Onpause();
        // The deadline is 3.0, so the first pause at 1.5 keeps 1.5 seconds. Had the second pause
        // at 2.5 counted again, it would have left 0.5.
        EXPECT_EQ(rig.timer->Remaining(), 1.5f);
        rig.timer->OnalarmStatus();
        EXPECT_EQ(TimerRig::Signals(), Lines{"pausedAlarm"});
        rig.PassAt(10.0f);
        EXPECT_TRUE(TimerRig::Signals().empty());
        rig.timer->Oncont();
        // The pass above left the clock at 10, and cont adds the kept 1.5 seconds to it. Time
        // spent paused therefore does not count.
        EXPECT_EQ(rig.timer->GetAlarmTime(), 11.5f);
    }
    {
        SCOPED_TRACE("pause in the firing pass keeps 0 and cont fires again next frame");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        // The deadline is 1.4, so the step to 1.25 is early and the step to 1.5 fires.
        rig.Arm(0.4f);
        rig.Step();
        rig.Step();
        EXPECT_EQ(TimerRig::Signals(), Lines{"alarm"});
        rig.timer->Onpause();
        EXPECT_EQ(rig.timer->PauseSave, 0.0f);
        EXPECT_TRUE(rig.timer->Alarmed);
        rig.Step();
        EXPECT_TRUE(TimerRig::Signals().empty());
        rig.timer->Oncont();
        EXPECT_FALSE(rig.timer->Alarmed);
        // Resuming with 0 seconds behaves like arming with a zero delay: the deadline lies just
        // past the clock, and the timer fires a second time in the next frame.
        EXPECT_NEAR(rig.timer->Remaining(), 1e-5f, 1e-6f);
        rig.Step();
        EXPECT_EQ(TimerRig::Signals(), Lines{"alarm"});
    }
    {
        SCOPED_TRACE("enableProcess keeps the deadline and the pause value");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        rig.timer->OndisableProcess();
        // An inactive timer reports 0 seconds left although its deadline is kept. Enabling it
        // again at the same clock brings back 3.0 - 1.0 = 2.0.
        EXPECT_EQ(rig.timer->Remaining(), 0.0f);
        rig.timer->OnenableProcess();
        EXPECT_EQ(rig.timer->GetAlarmTime(), 3.0f);
        EXPECT_EQ(rig.timer->Remaining(), 2.0f);
        rig.timer->Onpause();
        // Enabling is no substitute for cont: the timer stays paused with its 2 seconds.
        rig.timer->OnenableProcess();
        EXPECT_EQ(rig.timer->PauseSave, 2.0f);
        EXPECT_TRUE(rig.timer->IsPaused());
    }
    {
        SCOPED_TRACE("cancel makes any timer idle without a signal");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        rig.timer->Onpause();
        rig.timer->Oncancel();
        EXPECT_FALSE(rig.timer->IsPaused());
        EXPECT_FALSE(rig.timer->IsActive());
        EXPECT_EQ(rig.timer->Remaining(), 0.0f);
        rig.timer->OnalarmStatus();
        EXPECT_EQ(TimerRig::Signals(), Lines{"afterAlarm"});
    }
}

TEST(Timer, MulRemainingTimeStretchesOnlyARunningTimerBeforeItsDeadline) {
    // Armed for 2 s at clock 1.0 (unless idle); "deadline reached" moves the clock to 3.0.
    enum Prep { Running, Paused, Idle, Due };
    struct Case {
        const char* name;
        Prep prep;
        float factor;
        float remaining;
    };
    // The factor says how much of the remaining time to add: 2 + 2 * 1 = 4 and 2 + 2 * 0.5 = 3. A
    // factor that is zero, negative or NaN changes nothing, so the call can never bring an alarm
    // forward.
    const Case cases[] = {
        {"factor 1 doubles", Running, 1.0f, 4.0f},
        {"factor 0.5 adds half", Running, 0.5f, 3.0f},
        {"factor 0", Running, 0.0f, 2.0f},
        {"negative factor", Running, -1.0f, 2.0f},
        {"not a number", Running, std::nanf(""), 2.0f},
        {"paused", Paused, 1.0f, 2.0f},
        {"idle", Idle, 1.0f, 0.0f},
        {"deadline reached", Due, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        if (c.prep != Idle)
            rig.Arm(2.0f);
        if (c.prep == Due)
            rig.engine.SetTime(3.0f);
        if (c.prep == Paused)
            rig.timer->Onpause();
        // Taken after the preparation, so that the comparison below shows only what
        // MulRemainingTime did.
        const float deadline = rig.timer->GetAlarmTime();
        rig.timer->MulRemainingTime(c.factor);
        EXPECT_EQ(rig.timer->Remaining(), c.remaining);
        // Picks the cases that must not be stretched, where the deadline itself has to be
        // untouched as well. The idle case is checked through its remaining time only.
        if (c.remaining == 2.0f || c.prep == Due) {
            EXPECT_EQ(rig.timer->GetAlarmTime(), deadline);
        }
    }
}

TEST(Timer, AlarmRunsBeforeTheCallbacksWhichRunInListOrder) {
    TimerRig rig;
    auto* a = rig.Callback("a");
    auto* b = rig.Callback("b");
    auto* plain = rig.engine.Make<HarnessProbe>("plain");
    rig.Start();
    rig.timer->Callbacks.add(a);
    rig.timer->Callbacks.add(plain);
    rig.timer->Callbacks.add(b);
    // The same target may be listed more than once and is then called once for each entry.
    rig.timer->Callbacks.add(a);
    rig.Arm(0.0f);
    rig.Step();
    // The probe has no alarm interface and is skipped.
    EXPECT_EQ(TimerTestCallback::Log(), (Lines{"alarm", "a", "b", "a"}));

    // The argument may be an element of the list itself.
    rig.timer->RemoveFromCallbacks(rig.timer->Callbacks[0]);
    EXPECT_EQ(gltest::Ids(std::vector<GLTarget*>(rig.timer->Callbacks.items,
                                                 rig.timer->Callbacks.items + rig.timer->Callbacks.count)),
              (Lines{"plain", "b"}));
}

TEST(Timer, CallbacksMayChangeTheListOrReArmTheTimerWhileItFires) {
    {
        SCOPED_TRACE("a callback removing itself is still called in this firing only");
        TimerRig rig;
        auto* a = rig.Callback("a");
        auto* b = rig.Callback("b");
        rig.Start();
        a->reaction = [a](Timer* t) {
            GLTarget* self = a;
            t->RemoveFromCallbacks(self);
        };
        b->reaction = [a](Timer* t) {
            GLTarget* other = a;
            t->RemoveFromCallbacks(other);
        };
        // b runs first and takes a out of the list, yet a is still called, because the firing
        // works on a copy of the list. Then a removes itself though it is already gone, which must
        // do no harm.
        rig.timer->Callbacks.add(b);
        rig.timer->Callbacks.add(a);
        rig.Arm(0.0f);
        rig.Step();
        EXPECT_EQ(TimerTestCallback::Log(), (Lines{"alarm", "b", "a"}));
        TimerRig::Clear();
        // Lets the fired timer become inactive before it is armed again. In the second firing only
        // b is left.
        rig.Step();
        rig.Arm(0.0f);
        rig.Step();
        EXPECT_EQ(TimerTestCallback::Log(), (Lines{"alarm", "b"}));
    }
    {
        SCOPED_TRACE("a callback re-arming the timer makes the next pass wait");
        TimerRig rig;
        auto* a = rig.Callback("a");
        rig.Start();
        int firings = 0;
        a->reaction = [&firings](Timer* t) {
            // Arms again only on the first firing, which happens at clock 1.25. The new deadline
            // is 1.85.
            if (++firings == 1)
                t->OnsetAlarmDelta(0.6f);
        };
        rig.timer->Callbacks.add(a);
        rig.engine.SetTime(1.0f);
        rig.Arm(0.0f);
        rig.Step();
        // Arming inside the callback clears Alarmed, so the next pass treats the timer as running
        // and does not switch it off.
        EXPECT_FALSE(rig.timer->Alarmed);
        rig.Step(); // 1.5
        rig.Step(); // 1.75
        EXPECT_EQ(firings, 1);
        EXPECT_TRUE(rig.timer->IsActive());
        rig.Step(); // 2.0 > 1.85
        EXPECT_EQ(firings, 2);
    }
}

TEST(Timer, ATimerArmedByAnotherTimersAlarmFiresInTheSameQueuePass) {
    TimerRig rig;
    auto* second = rig.engine.Make<Timer>("second");
    auto* hook = rig.Callback("hook");
    auto* late = rig.Callback("late");
    rig.Start();
    // A negative delay puts the deadline behind the clock at once. A zero delay would make the
    // second timer wait for a later clock.
    hook->reaction = [second](Timer*) { second->OnsetAlarmDelta(-1.0f); };
    rig.timer->Callbacks.add(hook);
    second->Callbacks.add(late);
    rig.Arm(0.0f);
    rig.engine.AdvanceTime(frame);
    // The queue is run directly and once, so the entry from late proves that a timer added during
    // a pass is still reached by that pass.
    rig.engine.ProcessQueue(GLConstants::queueTimers, frame);
    EXPECT_EQ(TimerTestCallback::Log(), (Lines{"alarm", "hook", "late"}));
}

TEST(Timer, ALogicFileTimerWithProcessingOnFiresInTheFirstFrameAfterEveryReset) {
    TestEngine engine;
    gltest::Snippet snippet({"Timer", "HarnessProbe"});
    snippet.Object("t", "Timer").Property("t", "processEnabled", "True");
    snippet.Object("p", "HarnessProbe").Connect("t", "alarm", "p", "void");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* timer = gltest::Find<Timer>(engine, "t");
    // The setting from the logic file is kept here apart from the live processEnabled, which goes
    // off after the firing. It lets every reset start the timer again.
    EXPECT_TRUE(timer->GetoriginalProcessEnabled());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HarnessProbe::Log().clear();
        gltest::StepFrame(engine, 1.0f / 60.0f);
        EXPECT_EQ(HarnessProbe::Log().size(), 1u);
        gltest::StepFrame(engine, 1.0f / 60.0f);
        EXPECT_FALSE(timer->IsActive());
        engine.Reset();
        EXPECT_FALSE(timer->IsPaused());
    }
}

TEST(Timer, NeverCountsAsPausedBetweenInitialisationAndItsFirstReset) {
    TestEngine engine;
    auto* timer = engine.Make<Timer>("t");
    // The providers' defaults, as a logic file's set-up writes them.
    EXPECT_EQ(timer->PauseSave, 0.0f);
    // The default of 0 would read as "paused with no seconds left", so initialisation has to put
    // the timer in the unpaused state. Otherwise the cont below would start it.
    engine.Initialize();
    EXPECT_FALSE(timer->IsPaused());
    EXPECT_FALSE(timer->IsActive());
    timer->Oncont();
    EXPECT_FALSE(timer->IsActive());
}

TEST(Timer, SaveAndLoadKeepTheSecondsLeft) {
    {
        SCOPED_TRACE("inactive: Remaining is -FLT_MAX and the timer stays inactive");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        const auto bytes = gltest::SaveEngine(rig.engine);
        // Marks an inactive timer in the record, apart from any seconds that a running timer could
        // have left.
        EXPECT_EQ(rig.timer->RemainingSave, -FLT_MAX);
        rig.engine.Reset();
        ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
        EXPECT_FALSE(rig.timer->IsActive());
        rig.Step();
        EXPECT_TRUE(TimerRig::Signals().empty());
    }
    {
        SCOPED_TRACE("paused: cont after the load resumes the kept seconds");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        rig.engine.SetTime(1.5f);
        rig.timer->Onpause();
        const auto bytes = gltest::SaveEngine(rig.engine);
        // The reset wipes the live state, so whatever is found after the load must have come from
        // the bytes. The other blocks do the same.
        rig.engine.Reset();
        ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
        EXPECT_EQ(rig.engine.GetTime(), 1.5f);
        EXPECT_TRUE(rig.timer->IsPaused());
        EXPECT_FALSE(rig.timer->IsActive());
        rig.timer->Oncont();
        // The load brings back clock 1.5 along with the kept 1.5 seconds, which gives the original
        // deadline of 3.0.
        EXPECT_EQ(rig.timer->GetAlarmTime(), 3.0f);
    }
    {
        SCOPED_TRACE("running: fires at the same clock as without the save");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        rig.Step();
        rig.Step(); // 1.5
        const auto bytes = gltest::SaveEngine(rig.engine);
        EXPECT_EQ(rig.timer->RemainingSave, 1.5f);
        rig.engine.Reset();
        ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
        EXPECT_TRUE(rig.timer->IsActive());
        std::vector<float> fired;
        // The record holds 1.5 seconds at clock 1.5, so the deadline is 3.0 again. The step to 3.0
        // is only equal and 3.25 fires. The eighth step reaches 3.5 and would reveal a second
        // firing.
        for (int i = 0; i < 8; ++i) {
            rig.Step();
            if (!TimerRig::Signals().empty())
                fired.push_back(rig.engine.GetTime());
        }
        EXPECT_EQ(fired, std::vector<float>{3.25f});
    }
    {
        SCOPED_TRACE("a record restored and stored again gives the same bytes, even when the clock "
                     "swallows its seconds left");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1000.0f);
        rig.Arm(2.0f);
        auto bytes = gltest::SaveEngine(rig.engine);
        // 1000 + 1e-6 is 1000 in floats: the deadline alone cannot give the seconds back.
        const float saved = 2.0f, tiny = 1e-6f;
        // Finds the seconds left by their byte pattern, so 2.0 must not occur earlier in the
        // record, or another field would be patched. Overwriting four bytes in place keeps the
        // length of the record.
        auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const unsigned char*>(&saved),
                              reinterpret_cast<const unsigned char*>(&saved) + 4);
        ASSERT_NE(at, bytes.end());
        std::memcpy(&*at, &tiny, 4);
        rig.engine.Reset();
        ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
        // Holds only if the timer keeps the loaded seconds themselves: deadline minus clock would
        // give 0, not 1e-6.
        EXPECT_EQ(gltest::SaveEngine(rig.engine), bytes);
    }
    {
        SCOPED_TRACE("a running timer whose record says its pause seconds are NaN stays running "
                     "through a store and a restore");
        TimerRig rig;
        rig.Start();
        rig.engine.SetTime(1.0f);
        rig.Arm(2.0f);
        auto bytes = gltest::SaveEngine(rig.engine);
        const float notPaused = -1.0f, nan = std::nanf("");
        // Looks for the "not paused" value of -1. As above, the first match has to be the timer's
        // own field.
        auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const unsigned char*>(&notPaused),
                              reinterpret_cast<const unsigned char*>(&notPaused) + 4);
        ASSERT_NE(at, bytes.end());
        std::memcpy(&*at, &nan, 4);
        rig.engine.Reset();
        ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
        const auto stored = gltest::SaveEngine(rig.engine);
        rig.engine.Reset();
        ASSERT_TRUE(gltest::LoadEngine(rig.engine, stored));
        EXPECT_FALSE(rig.timer->IsPaused());
        EXPECT_TRUE(rig.timer->IsActive());
        // Compares bytes, not floats, because a NaN does not equal itself.
        EXPECT_EQ(gltest::SaveEngine(rig.engine), stored);
    }
}

TEST(Timer, HotseatSaveModeSkipsATimerMarkedSkipHotseat) {
    TimerRig rig;
    rig.timer->skipHotseat = true;
    rig.Start();
    // Takes both the engine flag and the timer's own skipHotseat to leave the timer out of the
    // record.
    rig.engine.userFlags.insert("HotseatSaveMode");
    rig.engine.SetTime(1.0f);
    const auto idle = gltest::SaveEngine(rig.engine);
    // The clock stays at 1.0, so the timer's state is the only thing that differs between the two
    // records.
    rig.Arm(2.0f);
    rig.timer->Onpause();
    const auto paused = gltest::SaveEngine(rig.engine);
    // Nothing of the timer is written.
    EXPECT_EQ(idle, paused);

    // Nothing is read either; the deadline comes from the last Remaining.
    rig.timer->Oncont();
    rig.timer->RemainingSave = 0.75f;
    auto other = paused;
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, other));
    EXPECT_TRUE(rig.timer->IsActive());
    EXPECT_FALSE(rig.timer->IsPaused());
    EXPECT_EQ(rig.timer->GetAlarmTime(), 1.75f);
    EXPECT_TRUE(rig.timer->skipHotseat);

    // Without the flag the timer is saved again.
    rig.engine.userFlags.clear();
    EXPECT_NE(gltest::SaveEngine(rig.engine), paused);
}

TEST(Timer, FiringWithStableCallbacksAllocatesNothing) {
    TimerRig rig;
    auto* a = rig.Callback("a");
    auto* b = rig.Callback("b");
    rig.Start();
    rig.timer->Callbacks.add(a);
    rig.timer->Callbacks.add(b);
    // Keeps the callbacks from building id strings for the log, which could allocate and be
    // counted against the timer.
    TimerTestCallback::silent = true;
    // The first firing sizes the working copy.
    rig.Arm(0.0f);
    rig.Step();
    rig.Step();
    // The alarm probe still adds an entry to both logs at each firing. Room for 64 keeps the
    // vectors from growing during the five counted rounds.
    HarnessProbe::Log().reserve(64);
    TimerTestCallback::Log().reserve(64);
    qotest::AllocationCounter counter;
    // Each round takes two passes: the first fires, and the second makes the timer inactive, so
    // that the next round arms it from idle.
    for (int i = 0; i < 5; ++i) {
        rig.Arm(0.0f);
        rig.engine.AdvanceTime(frame);
        rig.engine.ProcessQueue(GLConstants::queueTimers, frame);
        rig.engine.AdvanceTime(frame);
        rig.engine.ProcessQueue(GLConstants::queueTimers, frame);
    }
    // Read before the check, so that nothing gtest allocates is counted.
    const long long allocations = counter.allocations();
    TimerTestCallback::silent = false;
    EXPECT_EQ(allocations, 0);
}

} // namespace

} // namespace timer_test
