/*
 * Drives delayers, which hold a value given to "input" and send it through "output" once their
 * timeout has passed, and checks when and whether it comes out. DelayerRig has an engine with one
 * DelayerINT and records outputs with their clock; GameModeRig adds two resource owners, one of
 * which can pause the delayer's own. A test typically sets options, calls Start() or StartModes(),
 * puts the clock at 1.0, then feeds inputs and steps quarter-second frames. An output comes on the
 * first frame later than its deadline: an input at 1.0 with timeout 2 gives 3.25, not 3.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/LogicControl/Delayer.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace delayer_test {

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// A quarter is exact in binary, so clocks summed from it can be compared for equality with written
// values such as 4.75.
constexpr float frame = 0.25f;

// One output: the clock at which it came and its value.
typedef std::pair<float, long long> Output;
typedef std::vector<Output> Outputs;

// A DelayerINT "D1" whose "output" reaches a probe that records the clock and value.
struct DelayerRig {
    DelayerRig() {
        d = engine.Make<DelayerINT>("D1");
        out = engine.Make<HarnessProbe>("out");
        GLTarget::Connect(d, GLStr::Ref("output"), out, GLStr::Ref("Qo::s64"),
                          unsigned(engine.GetConnectorCount()));
        // The reaction keeps the rig's own address, so a rig must not be copied or moved. A test
        // that replaces this reaction has to record the outputs itself.
        out->reactions["Qo::s64"] = [this](HarnessProbe&, const void* v) {
            outputs.emplace_back(engine.GetTime(), *static_cast<const long long*>(v));
        };
    }
    // The timeout a test sets before this call is the one that a later engine reset restores.
    void Start() {
        engine.PreInitialize();
        engine.Initialize();
        engine.PostInitialize();
        engine.Reset();
        HarnessProbe::Log().clear();
    }
    void Input(long long v) { d->Oninput(v); }
    void Step() { gltest::StepFrame(engine, frame); }
    // Steps while the clock is below the time.
    void RunTo(float clock) {
        while (engine.GetTime() < clock)
            Step();
    }

    TestEngine engine;
    DelayerINT* d = nullptr;
    HarnessProbe* out = nullptr;
    Outputs outputs;
};

gltest::ClassVocabulary DelayerBaseVocabulary() {
    gltest::ClassVocabulary golden;
    golden.name = "DelayerBase";
    golden.properties = {{"originalProcessEnabled", "bool", 3},
                         {"processEnabled", "bool", 2},
                         {"AutoOn", "bool", 2},
                         {"AutoOff", "bool", 2},
                         {"timeout", "float", 2},
                         {"send_out_if_a_new_input_comming", "bool", 0},
                         {"new_input_ignored", "bool", 0},
                         {"Owner", "ResourceOwnerBase", 0},
                         {"PauseMode", "int", 0},
                         {"skipHotseat", "bool", 0},
                         {"DEBUG_godMode_scale", "float", 0}};
    golden.slots = {{"enableProcess", "void"},
                    {"disableProcess", "void"},
                    {"getRemainingTime", "void"},
                    {"setTimeout", "float"},
                    {"cancel", "void"},
                    {"force", "void"},
                    {"ultraForce", "void"},
                    {"pause", "void"},
                    {"cont", "void"},
                    {"multiplyRemainingTime", "float"}};
    golden.signals = {{"remainingTime", "float"}};
    golden.interfaces = {"GLResource", "GLAlarmable"};
    return golden;
}

TEST(Delayer, DescriptorsPinTheLogicFileVocabulary) {
    struct Case {
        const GLTargetDesc* desc;
        const char* name;
        const char* type;
        const char* property;
    };
    const Case cases[] = {
        {DelayerVOID::GetDescStatic(), "DelayerVOID", "void", nullptr},
        {DelayerINT::GetDescStatic(), "DelayerINT", "Qo::s64", "s64"},
        {DelayerFLOAT::GetDescStatic(), "DelayerFLOAT", "float", "float"},
    };
    EXPECT_TRUE(gltest::MatchesVocabulary(*DelayerBase::GetDescStatic(), DelayerBaseVocabulary()));
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden = DelayerBaseVocabulary();
        golden.name = c.name;
        if (c.property)
            golden.properties.emplace_back("Data", c.property, 2);
        golden.slots.emplace_back("input", c.type);
        golden.signals.emplace_back("output", c.type);
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
}

TEST(Delayer, InputRulesDecideWhatComesOut) {
    struct Case {
        const char* name;
        float timeout;
        bool sendOut;
        bool ignore;
        std::vector<Output> inputs;
        Outputs expected;
    };
    // Two inputs come at 1.0 and 2.5. Replacing moves the deadline from 3.0 to 4.5 and so the
    // output to 4.75; sending out first releases the 5 during the second input, at 2.5; ignoring
    // keeps the deadline of 3.0. A timeout of 0 still waits for the next frame.
    const Case cases[] = {
        {"one input", 2.0f, false, false, {{1.0f, 7}}, {{3.25f, 7}}},
        {"a new input replaces and restarts", 2.0f, false, false, {{1.0f, 5}, {2.5f, 9}}, {{4.75f, 9}}},
        {"send out first", 2.0f, true, false, {{1.0f, 5}, {2.5f, 9}}, {{2.5f, 5}, {4.75f, 9}}},
        {"new input ignored", 2.0f, false, true, {{1.0f, 5}, {2.5f, 9}}, {{3.25f, 5}}},
        {"ignoring wins over sending out", 2.0f, true, true, {{1.0f, 5}, {2.5f, 9}}, {{3.25f, 5}}},
        {"negative timeout drops", -1.0f, false, false, {{1.0f, 5}, {2.5f, 9}}, {}},
        {"zero timeout: next frame", 0.0f, false, false, {{1.0f, 7}}, {{1.25f, 7}}},
        {"not a number: stays pending", std::nanf(""), false, false, {{1.0f, 7}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DelayerRig rig;
        rig.d->timeout = c.timeout;
        rig.d->send_out_if_a_new_input_comming = c.sendOut;
        rig.d->new_input_ignored = c.ignore;
        rig.Start();
        rig.engine.SetTime(1.0f);
        for (const Output& input : c.inputs) {
            rig.RunTo(input.first);
            rig.Input(input.second);
        }
        rig.RunTo(8.0f);
        EXPECT_EQ(rig.outputs, c.expected);
        // Sending or dropping a value clears it and returns the state to 0. No comparison with a
        // NaN deadline is true, so there the 7 is still pending at 8.0.
        if (!std::isnan(c.timeout)) {
            EXPECT_EQ(rig.d->Data, 0);
            EXPECT_EQ(rig.d->GetState(), 0);
        } else {
            EXPECT_EQ(rig.d->Data, 7);
            EXPECT_EQ(rig.d->GetState(), 1);
        }
    }
}

TEST(Delayer, AnOutputHandlerMayFeedTheNextInput) {
    DelayerRig rig;
    rig.d->timeout = 1.0f;
    // The inputs at 1.0, 2.25 and 3.5 each wait one second and then for the next frame. The
    // delayer must let go of the old value before it sends, or clearing it afterwards would wipe
    // the one that the handler has just stored.
    rig.out->reactions["Qo::s64"] = [&rig](HarnessProbe&, const void* v) {
        const long long value = *static_cast<const long long*>(v);
        rig.outputs.emplace_back(rig.engine.GetTime(), value);
        if (value < 3)
            rig.Input(value + 1);
    };
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Input(1);
    rig.RunTo(8.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{2.25f, 1}, {3.5f, 2}, {4.75f, 3}}));
}

TEST(Delayer, ItsTimerIsAnEngineObjectNamedAfterIt) {
    DelayerRig rig;
    rig.d->skipHotseat = true;
    rig.Start();
    // The delayer keeps its timer as a separate engine object, whose id is built from its own. The
    // timer takes over skipHotseat, so that both are left out of the same saves.
    Timer* timer = rig.d->GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(rig.engine.FindObjectByShortID(GLStr::Ref("D1._Timer")), timer);
    EXPECT_TRUE(timer->id == "D1._Timer");
    EXPECT_TRUE(timer->skipHotseat);
    // Reset with the engine like any other object.
    EXPECT_NE(rig.engine.GetResetList().count, 0);
    bool listed = false;
    for (int i = 0; i < rig.engine.GetResetList().count; ++i)
        listed = listed || rig.engine.GetResetList()[i] == (unsigned short)timer->objectIndex;
    EXPECT_TRUE(listed);
}

TEST(Delayer, ResetDropsThePendingValueAndRestoresTheTimeout) {
    DelayerRig rig;
    rig.d->timeout = 2.0f;
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    rig.d->OnsetTimeout(0.5f);
    // The running delay keeps its deadline.
    rig.RunTo(3.5f);
    EXPECT_EQ(rig.outputs, (Outputs{{3.25f, 7}}));
    // Given at 3.5 with the timeout now 0.5, the 8 would come out at 4.25. Running on to 5.0 with
    // still one output therefore shows that the reset dropped it.
    rig.Input(8);
    rig.engine.Reset();
    EXPECT_EQ(rig.d->timeout, 2.0f);
    EXPECT_EQ(rig.d->Data, 0);
    EXPECT_EQ(rig.d->GetState(), 0);
    rig.RunTo(5.0f);
    EXPECT_EQ(rig.outputs.size(), 1u);
}

TEST(Delayer, ForceCancelAndRemainingTime) {
    DelayerRig rig;
    rig.d->timeout = 2.0f;
    // In the default mode a pause would drop the value; in this one it is kept together with the
    // seconds left.
    rig.d->PauseMode = DelayerBase::PauseMode_Pause;
    auto* remaining = rig.engine.Make<HarnessProbe>("remaining");
    std::vector<float> left;
    GLTarget::Connect(rig.d, GLStr::Ref("remainingTime"), remaining, GLStr::Ref("float"),
                      unsigned(rig.engine.GetConnectorCount()));
    remaining->reactions["float"] = [&left](HarnessProbe&, const void* v) {
        left.push_back(*static_cast<const float*>(v));
    };
    rig.Start();
    rig.engine.SetTime(1.0f);

    // With nothing pending, both forces do nothing, while the question for the remaining time is
    // still answered, with 0.
    rig.d->Onforce();
    rig.d->OnultraForce();
    rig.d->OngetRemainingTime();
    EXPECT_TRUE(rig.outputs.empty());

    // The deadline is 3.0, so 1.5 seconds are left at 1.5. The pause freezes them, and the answer
    // at 2.0 is the same. State 2 means paused with a value kept: force leaves that value alone,
    // while ultraForce sends it at once.
    rig.Input(7);
    rig.RunTo(1.5f);
    rig.d->OngetRemainingTime();
    rig.d->Onpause();
    EXPECT_EQ(rig.d->GetState(), 2);
    rig.d->Onforce();
    EXPECT_TRUE(rig.outputs.empty());
    rig.RunTo(2.0f);
    rig.d->OngetRemainingTime();
    rig.d->OnultraForce();
    EXPECT_EQ(rig.outputs, (Outputs{{2.0f, 7}}));
    EXPECT_EQ(rig.d->GetState(), 0);
    rig.d->OngetRemainingTime();
    EXPECT_EQ(left, (std::vector<float>{0.0f, 1.5f, 1.5f, 0.0f}));

    // A running delay can be forced: the 8 goes out at 2.0 without waiting for its timeout. The 9
    // is cancelled, so no third output follows.
    rig.Input(8);
    rig.d->Onforce();
    rig.Input(9);
    rig.d->Oncancel();
    rig.RunTo(6.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{2.0f, 7}, {2.0f, 8}}));
}

TEST(Delayer, AnInputWhilePausedReplacesTheKeptValueWithTheFullTimeout) {
    DelayerRig rig;
    rig.d->timeout = 2.0f;
    rig.d->PauseMode = DelayerBase::PauseMode_Pause;
    rig.d->new_input_ignored = true;
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    rig.RunTo(1.5f);
    rig.d->Onpause();
    // Ignoring new inputs covers only a running delay; a paused one takes the 9 in place of the 7.
    // The full two seconds start at 1.5, before "cont" is called, so the deadline is 3.5 and the
    // output comes at 3.75.
    rig.Input(9);
    EXPECT_EQ(rig.d->GetState(), 1);
    rig.d->Oncont();
    rig.RunTo(5.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{3.75f, 9}}));
}

TEST(Delayer, MultiplyRemainingTimeStretchesThePendingDelay) {
    DelayerRig rig;
    rig.d->timeout = 1.0f;
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    // One second is left, and a factor of 1 moves the deadline from 2.0 to 3.0: the product is
    // added to the remaining time. Without the call the output would come at 2.25.
    rig.d->OnmultiplyRemainingTime(1.0f);
    rig.RunTo(5.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{3.25f, 7}}));
}

TEST(Delayer, DisableProcessDuringADelayLeavesTheValueUnsent) {
    DelayerRig rig;
    rig.d->timeout = 1.0f;
    auto* alarm = rig.engine.Make<HarnessProbe>("alarm");
    rig.Start();
    // This second probe listens to the timer itself. It shows that the alarm still goes off at
    // 2.25 although the delayer no longer answers it.
    GLTarget::Connect(rig.d->GetTimer(), GLStr::Ref("alarm"), alarm, GLStr::Ref("void"),
                      unsigned(rig.engine.GetConnectorCount()));
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    rig.d->OndisableProcess();
    rig.RunTo(2.25f);
    EXPECT_EQ(HarnessProbe::LogLines(), std::vector<std::string>{"alarm.void=0"});
    rig.Step();
    EXPECT_TRUE(rig.outputs.empty());
    EXPECT_EQ(rig.d->Data, 7);
    // The 7 is stored but no longer pending, so neither force sends it. A new input replaces it
    // and starts a normal delay again: given at 2.5, it comes out at 3.75.
    rig.d->Onforce();
    rig.d->OnultraForce();
    EXPECT_TRUE(rig.outputs.empty());
    EXPECT_EQ(rig.d->GetState(), 0);
    rig.Input(9);
    rig.RunTo(4.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{3.75f, 9}}));
}

// A delayer owned by "low", which "high" pauses while it runs.
struct GameModeRig : DelayerRig {
    GameModeRig() {
        low = engine.Make<GLResourceOwner>("low");
        high = engine.Make<GLResourceOwner>("high");
        low->priority = 1;
        high->priority = 2;
        d->Owner = low;
        d->timeout = 2.0f;
    }
    // After RegisterPause, "low" is paused while "high" runs. "low" itself must be activated,
    // because a delayer drops inputs while its owner is not running.
    void StartModes() {
        Start();
        high->RegisterPause(low);
        low->Onactivate();
    }
    void PauseLow() { high->Onactivate(); }
    void ContinueLow() { high->Ondeactivate(); }

    GLResourceOwner* low = nullptr;
    GLResourceOwner* high = nullptr;
};

TEST(Delayer, TheOwningGameModePausesAndContinuesItByPauseMode) {
    // Input 7 at 1.0, "low" paused at 2.5 and continued at 4.0.
    struct Case {
        const char* name;
        int mode;
        int stateWhilePaused;
        Outputs expected;
    };
    // The deadline is 3.0, so half a second is left at the pause. Pause adds it to 4.0, which
    // makes 4.5 and an output at 4.75; Restart adds the full 2 seconds, which makes 6.0 and 6.25.
    // Force has sent the value at 2.5 and has nothing to continue.
    const Case cases[] = {
        {"Cancel (default) drops the value", -1, 0, {}},
        {"Pause resumes the kept seconds", DelayerBase::PauseMode_Pause, 2, {{4.75f, 7}}},
        {"Restart starts the full timeout again", DelayerBase::PauseMode_Restart, 2, {{6.25f, 7}}},
        {"Force sends on pause", DelayerBase::PauseMode_Force, 0, {{2.5f, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameModeRig rig;
        // A mode of -1 leaves the property untouched, so the first row tests the default itself.
        if (c.mode >= 0)
            rig.d->PauseMode = c.mode;
        rig.StartModes();
        rig.engine.SetTime(1.0f);
        rig.Input(7);
        EXPECT_EQ(rig.d->GetState(), 1);
        rig.RunTo(2.5f);
        rig.PauseLow();
        ASSERT_FALSE(rig.low->IsRunning());
        EXPECT_EQ(rig.d->GetState(), c.stateWhilePaused);
        rig.RunTo(4.0f);
        rig.ContinueLow();
        ASSERT_TRUE(rig.low->IsRunning());
        rig.RunTo(8.0f);
        EXPECT_EQ(rig.outputs, c.expected);
    }
}

TEST(Delayer, AValuePendingWhenItsGameModeEndsStaysStoredAndUnsent) {
    // Ending the mode takes the delayer off its timer, as "disableProcess" does; whatever the
    // pause mode, the value is neither sent nor cleared.
    for (const int mode : {int(DelayerBase::PauseMode_Cancel), int(DelayerBase::PauseMode_Force)}) {
        SCOPED_TRACE(mode);
        GameModeRig rig;
        rig.d->PauseMode = mode;
        rig.StartModes();
        rig.engine.SetTime(1.0f);
        rig.Input(7);
        rig.RunTo(2.0f);
        // Ending a mode is not a pause: under Force a pause would send the value at once, but here
        // nothing goes out, and the old deadline of 3.0 passes without effect.
        rig.low->Ondeactivate();
        ASSERT_FALSE(rig.low->IsActivated());
        rig.RunTo(8.0f);
        EXPECT_TRUE(rig.outputs.empty());
        EXPECT_EQ(rig.d->Data, 7);
        EXPECT_EQ(rig.d->GetState(), 0);
        // The mode's next run: a new input replaces the stored value.
        rig.low->Onactivate();
        rig.Input(9);
        rig.RunTo(12.0f);
        EXPECT_EQ(rig.outputs, (Outputs{{10.25f, 9}}));
    }
}

TEST(Delayer, AnOwnerThatIsNotRunningDropsInputs) {
    GameModeRig rig;
    // Start() alone leaves "low" inactive, so the 7 is dropped, and the 8 is dropped because "low"
    // is paused. Only the 9, given at 5.0 to a running owner, comes out, at 7.25.
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    EXPECT_EQ(rig.d->GetState(), 0);
    rig.low->Onactivate();
    rig.high->RegisterPause(rig.low);
    rig.PauseLow();
    rig.Input(8);
    rig.RunTo(5.0f);
    EXPECT_TRUE(rig.outputs.empty());
    rig.ContinueLow();
    rig.Input(9);
    rig.RunTo(8.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{7.25f, 9}}));
}

TEST(Delayer, UltraForceSendsTheValueKeptWhileTheOwnerIsPaused) {
    GameModeRig rig;
    rig.d->PauseMode = DelayerBase::PauseMode_Pause;
    rig.StartModes();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    rig.RunTo(1.5f);
    rig.PauseLow();
    // This works without a running owner. Sending also clears the kept value, so continuing the
    // owner finds nothing to resume.
    rig.d->OnultraForce();
    EXPECT_EQ(rig.outputs, (Outputs{{1.5f, 7}}));
    rig.ContinueLow();
    rig.RunTo(6.0f);
    EXPECT_EQ(rig.outputs.size(), 1u);
}

TEST(Delayer, AutoOnAndAutoOffOfTheOwnerLeaveItAlone) {
    GameModeRig rig;
    rig.d->AutoOn = true;
    rig.d->AutoOff = true;
    rig.d->PauseMode = DelayerBase::PauseMode_Pause;
    rig.StartModes();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    // Switching the users on and off again finds no "setOn" or "setOff" slot.
    rig.low->AutoOn();
    rig.low->AutoOff();
    EXPECT_EQ(rig.d->GetState(), 1);
    EXPECT_EQ(rig.d->Data, 7);
    rig.RunTo(4.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{3.25f, 7}}));
}

TEST(Delayer, APendingDelaySurvivesASaveAndLoad) {
    DelayerRig rig;
    rig.d->timeout = 2.0f;
    rig.Start();
    rig.engine.SetTime(1.0f);
    rig.Input(7);
    rig.RunTo(2.0f);
    // One second is left at the time of the save. The reset then wipes the running delay, so the
    // value, the state and the deadline have to come from the loaded bytes, and the output still
    // comes at 3.25.
    const auto bytes = gltest::SaveEngine(rig.engine);
    rig.engine.Reset();
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    EXPECT_EQ(rig.d->Data, 7);
    EXPECT_EQ(rig.d->GetState(), 1);
    rig.RunTo(5.0f);
    EXPECT_EQ(rig.outputs, (Outputs{{3.25f, 7}}));
}

TEST(Delayer, HotseatSaveModeSkipsTheDelayerAndItsTimer) {
    DelayerRig rig;
    rig.d->skipHotseat = true;
    rig.Start();
    rig.engine.userFlags.insert("HotseatSaveMode");
    rig.engine.SetTime(1.0f);
    // With the flag set, the bytes must be the same whether or not a value is pending. That needs
    // both objects left out, since the delayer holds the value and its timer the deadline. Once
    // the flag is gone, the pending value shows.
    const auto idle = gltest::SaveEngine(rig.engine);
    rig.Input(7);
    EXPECT_EQ(gltest::SaveEngine(rig.engine), idle);
    rig.engine.userFlags.clear();
    EXPECT_NE(gltest::SaveEngine(rig.engine), idle);
}

TEST(Delayer, TypedDelayersCarryTheirValues) {
    TestEngine engine;
    gltest::Snippet snippet({"DelayerVOID", "DelayerFLOAT", "DelayerBase", "HarnessProbe"});
    snippet.Object("v", "DelayerVOID")
        .Property("v", "timeout", "0.5")
        .Property("v", "PauseMode", "\"Pause\"");
    snippet.Object("f", "DelayerFLOAT").Property("f", "timeout", "0.5");
    snippet.Object("b", "DelayerBase").Property("b", "timeout", "0.5");
    snippet.Object("p", "HarnessProbe");
    snippet.Connect("v", "output", "p", "void").Connect("f", "output", "p", "float");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* v = gltest::Find<DelayerVOID>(engine, "v");
    auto* f = gltest::Find<DelayerFLOAT>(engine, "f");
    auto* b = gltest::Find<DelayerBase>(engine, "b");
    EXPECT_EQ(v->PauseMode, DelayerBase::PauseMode_Pause);
    HarnessProbe::Log().clear();
    v->SlotHandlerinput();
    f->Oninput(2.5f);
    // The bare base keeps nothing and sends nothing, without hanging.
    b->HandleInput(nullptr);
    EXPECT_EQ(b->GetState(), 1);
    // The timeout of 0.5 is reached exactly after two quarter-second frames, so the third is the
    // first one past the deadline.
    for (int i = 0; i < 3; ++i)
        gltest::StepFrame(engine, frame);
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p.void=0", "p.float=2.5"}));
    EXPECT_EQ(f->Data, 0.0f);
    EXPECT_EQ(b->GetState(), 0);
}

} // namespace

} // namespace delayer_test
