// Challenges and their tasks on a logic engine: timers, progress, outcomes, the four events,
// the selector; and the guide character's tasks with and without a presenter. The logic of
// each test goes through the text reader and the binary reader alike.

#include "ZIvozo/MOK3/Challenge.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK3/GuideCharacter.h"
#include "demo/DemoLogic.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "mok/ChallengeEvents.h"
#include "mok/HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace moktest {
namespace {

std::string Str(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// The parameter: the logic through the binary reader (else the text reader).
class ChallengeTest : public ::testing::TestWithParam<bool> {
protected:
    // The probe log is static, so lines left by an earlier test would otherwise be counted in this
    // one.
    void SetUp() override { gltest::HarnessProbe::Log().clear(); }
    void Load(const qotest::DemoLogic& logic) {
        LoadInto(*engine, logic);
        // Drops what the listener heard during loading, so the first Take in a test starts with
        // that test's own actions.
        events.Take();
    }
    // A failed ASSERT leaves just this function, not the test that called it. A test that must not
    // go on with missing objects has to check HasFatalFailure itself, as the save tests do.
    void LoadInto(gltest::TestEngine& target, const qotest::DemoLogic& logic) {
        if (GetParam())
            ASSERT_TRUE(gltest::LoadBinary(target, logic.binary()));
        else
            ASSERT_EQ(gltest::LoadScript(target, logic.script()), 0);
    }
    // Reading empties the log, so a test can also call this merely to discard signals it does not
    // want to check.
    std::vector<std::string> Probes() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    template <class T> T* Get(const std::string& key) { return gltest::Find<T>(*engine, key); }
    // Time passes in steps of 0.1 s, so 10.5 gives 105 frames. Rounding keeps a float product just
    // below a whole number from losing a frame.
    void Frames(float seconds) {
        const int n = int(std::lround(seconds * 10));
        for (int i = 0; i < n; ++i)
            gltest::StepFrame(*engine, 0.1f);
    }
    // One challenge with two tasks, a needing 3 steps and b needing 2, so it requires 5. The six
    // task signals go to the same probe slot, so the log tells how many fired but not which.
    static qotest::DemoLogic Basic(const std::string& timeout) {
        qotest::DemoLogic logic;
        logic.object("C1", "Challenge").number("C1", "Timeout", timeout);
        logic.object("a", "ChallengeTask").reference("a", "Parent", "C1").number("a", "Count", "3");
        logic.object("b", "ChallengeTask").reference("b", "Parent", "C1").number("b", "Count", "2");
        logic.object("p", "HarnessProbe");
        for (const char* t : {"a", "b"})
            for (const char* s : {"Activated", "Deactivated", "Completed"})
                logic.connect(t, s, "p", "void");
        return logic;
    }

    // Declared above the engine, so it is built first and destroyed last: it is still registered
    // while the engine is torn down.
    ChallengeEventListener events;
    std::unique_ptr<gltest::TestEngine> engine = std::make_unique<gltest::TestEngine>();
};

// With a Timeout of 0 there is no timer object, neither in the field nor under the key. Activating
// a task sets started but raises none of the four events, and 30 s of frames cannot fail the
// challenge.
TEST_P(ChallengeTest, WithoutATimeoutThereIsNoTimerAndActivationOnlyStarts) {
    Load(Basic("0"));
    auto* c = Get<Challenge>("C1");
    EXPECT_EQ(c->timer, nullptr);
    EXPECT_EQ(gltest::FindKey(*engine, "C1._Timer"), nullptr);
    Get<ChallengeTask>("a")->OnActivate();
    EXPECT_TRUE(c->started);
    Frames(30);
    EXPECT_FALSE(c->failed);
    EXPECT_TRUE(events.Take().empty());
}

// The first activation arms the timer at 10 s. After 4 s the activation of b must find 6 s left; a
// second arming would show 10 again. OnResetChallenge then puts the time back to 10 and the Score
// from 1234 to 0.
TEST_P(ChallengeTest, TheTimerIsArmedOnceAndResetChallengeRestartsItAndClearsTheScore) {
    qotest::DemoLogic logic = Basic("10");
    logic.object("ScoreBoard", "ScoreBoard");
    Load(logic);
    auto* c = Get<Challenge>("C1");
    ASSERT_NE(c->timer, nullptr);
    EXPECT_EQ(gltest::FindKey(*engine, "C1._Timer"), c->timer);
    EXPECT_EQ(Str(c->timer->id), "C1._Timer");
    auto* board = Get<ScoreBoard>("ScoreBoard");
    ASSERT_NE(board, nullptr);
    board->Score = 1234;
    Get<ChallengeTask>("a")->OnActivate();
    EXPECT_NEAR(c->timer->Remaining(), 10.0f, 0.01f);
    Frames(4);
    Get<ChallengeTask>("b")->OnActivate();
    EXPECT_NEAR(c->timer->Remaining(), 6.0f, 0.05f);
    c->OnResetChallenge();
    EXPECT_NEAR(c->timer->Remaining(), 10.0f, 0.05f);
    EXPECT_EQ(board->Score, 0);
    // Half a second beyond the full 10 s, so frame rounding cannot leave the timer just short. The
    // single line expected below also shows that OnResetChallenge raises no "reset" event, unlike
    // Reset.
    Frames(10.5f);
    EXPECT_TRUE(c->failed);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"finished C1 failed"}));
}

// The total goes by counter, not by task: s1 and s2 both count on n with Count 5, so together they
// add 5 and not 10. The task of C2 adds its 4 to C2 alone.
TEST_P(ChallengeTest, RequiredCountsSharedCountersOnce) {
    qotest::DemoLogic logic = Basic("10");
    logic.object("n", "IntNumber");
    logic.object("s1", "ChallengeTask").reference("s1", "Parent", "C1").number("s1", "Count", "5");
    logic.reference("s1", "Counter", "n");
    logic.object("s2", "ChallengeTask").reference("s2", "Parent", "C1").number("s2", "Count", "5");
    logic.reference("s2", "Counter", "n");
    logic.object("C2", "Challenge");
    logic.object("o", "ChallengeTask").reference("o", "Parent", "C2").number("o", "Count", "4");
    logic.object("q", "HarnessProbe")
        .connect("s2", "Completed", "q", "void")
        .connect("n", "Number", "q", "Qo::s64");
    Load(logic);
    EXPECT_EQ(Get<Challenge>("C1")->required, 3 + 2 + 5);
    EXPECT_EQ(Get<Challenge>("C2")->required, 4);
}

// Five steps on s1 bring the shared n to 5, which finishes the challenge and s1. But s2 stays
// active until it gets a step of its own, although its CounterValue already reads 5.
TEST_P(ChallengeTest, TasksSharingACounterCompleteTogetherAndPauseTheTimer) {
    qotest::DemoLogic logic;
    logic.object("C1", "Challenge").number("C1", "Timeout", "10").object("n", "IntNumber");
    for (const char* t : {"s1", "s2"})
        logic.object(t, "ChallengeTask")
            .reference(t, "Parent", "C1")
            .number(t, "Count", "5")
            .reference(t, "Counter", "n");
    logic.object("q", "HarnessProbe")
        .connect("s2", "Completed", "q", "void")
        .connect("s1", "Completed", "q", "void");
    Load(logic);
    auto* c = Get<Challenge>("C1");
    auto* s1 = Get<ChallengeTask>("s1");
    auto* s2 = Get<ChallengeTask>("s2");
    EXPECT_EQ(c->required, 5);
    s1->OnActivate();
    s2->OnActivate();
    Frames(2);
    for (int i = 0; i < 5; ++i)
        s1->OnProgress();
    EXPECT_EQ(c->progress, 5);
    EXPECT_EQ(Get<IntNumber>("n")->GetNumber(), 5);
    EXPECT_EQ(s2->CounterValue(), 5);
    EXPECT_FALSE(s1->active);
    EXPECT_TRUE(s2->active);
    // Finishing pauses the timer: 2 of 10 s have passed, so 8 stay on it, and the 20 s of frames
    // below cannot turn the success into a failure.
    EXPECT_TRUE(c->timer->IsPaused());
    EXPECT_NEAR(c->timer->Remaining(), 8.0f, 0.05f);
    std::vector<std::string> e = events.Take();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e.back(), "finished C1 ok");
    EXPECT_EQ(Probes().size(), 1u); // s1's "Completed"; the number's signals stay quiet
    Frames(20);
    EXPECT_FALSE(c->failed);
    s2->OnProgress();
    EXPECT_FALSE(s2->active);
    EXPECT_EQ(Probes().size(), 1u);
    // Reset zeroes the shared counter too.
    s1->Reset();
    EXPECT_EQ(Get<IntNumber>("n")->GetNumber(), 0);
}

// Follows a and b through one run. The stages build on the counts and the time left by the ones
// before, so the order of the calls matters.
TEST_P(ChallengeTest, StepsCountOnlyOnActiveTasks) {
    qotest::DemoLogic logic = Basic("10");
    logic.number("b", "BonusTime", "2");
    Load(logic);
    auto* c = Get<Challenge>("C1");
    auto* a = Get<ChallengeTask>("a");
    auto* b = Get<ChallengeTask>("b");
    a->OnProgress();
    a->OnAddProgress(2);
    EXPECT_EQ(a->CounterInternal, 0);
    EXPECT_TRUE(events.Take().empty());

    a->OnActivate();
    b->OnActivate();
    // Discards the two "Activated" signals, so the next check sees what completion sends.
    Probes();
    Frames(3);
    b->OnProgress(); // 7 s left, +2
    EXPECT_NEAR(c->timer->Remaining(), 9.0f, 0.05f);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"progress C1 1", "bonus C1 20"}));

    a->OnAddProgress(3); // Count 3 at once, progress only +1
    EXPECT_EQ(a->CounterInternal, 3);
    EXPECT_EQ(c->progress, 2);
    EXPECT_FALSE(a->active);
    // Completion sends a single signal, though a's Activated, Deactivated and Completed are all
    // connected to p: finishing does not also announce a deactivation.
    EXPECT_EQ(Probes(), (std::vector<std::string>{"p.void=0"}));
    // Completing does not switch processing off on the spot. After one frame the task may still be
    // queued or have processing off; after the second it must have left the queue.
    EXPECT_TRUE(a->GetprocessEnabled());
    gltest::StepFrame(*engine, 0.1f);
    EXPECT_TRUE(a->IsQueued() || !a->GetprocessEnabled());
    gltest::StepFrame(*engine, 0.1f);
    EXPECT_FALSE(a->IsQueued());

    // Neither the time penalty nor the task reset changes the remaining time or b's count of 1.
    const float left = c->timer->Remaining();
    c->OnTimePenalty();
    b->OnResetTask();
    EXPECT_NEAR(c->timer->Remaining(), left, 1e-4f);
    EXPECT_EQ(b->CounterInternal, 1);

    // Deactivating by hand sends one signal and leaves the timer running, whereas finishing the
    // challenge pauses it. The second call finds b inactive and stays silent.
    b->OnDeactivate();
    EXPECT_EQ(Probes(), (std::vector<std::string>{"p.void=0"}));
    EXPECT_FALSE(c->timer->IsPaused());
    b->OnDeactivate();
    EXPECT_TRUE(Probes().empty());
}

// OnFailed reports the failure at once but does not stop the timer, so the challenge reports it
// again when its 10 s run out. A listener must be ready for the same outcome twice.
TEST_P(ChallengeTest, FailedKeepsTheTimerRunningAndResetReturnsToIdle) {
    Load(Basic("10"));
    auto* c = Get<Challenge>("C1");
    auto* a = Get<ChallengeTask>("a");
    a->OnActivate();
    a->OnProgress();
    events.Take();
    c->OnFailed();
    EXPECT_TRUE(c->failed);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"finished C1 failed"}));
    Frames(10.5f);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"finished C1 failed"}));

    a->OnActivate(); // still active: nothing
    // Reset clears the outcome, the started flag and the progress but keeps required at 5, the sum
    // of the task counts. The one event below also shows that activating the still active a raised
    // nothing.
    c->Reset();
    EXPECT_FALSE(c->failed);
    EXPECT_FALSE(c->started);
    EXPECT_EQ(c->progress, 0);
    EXPECT_EQ(c->required, 5);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"reset C1"}));
    a->Reset();
    EXPECT_EQ(a->CounterInternal, 0);
    EXPECT_FALSE(a->active);
}

// The 12 s of frames go past the 10 s limit, so a timer that survived Reset would add a "finished
// C1 failed" line.
TEST_P(ChallengeTest, AResetStopsARunningTimer) {
    Load(Basic("10"));
    auto* c = Get<Challenge>("C1");
    Get<ChallengeTask>("a")->OnActivate();
    c->Reset();
    Frames(12);
    EXPECT_FALSE(c->failed);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"reset C1"}));
}

// Count is 1, so a single counted step would complete the task. Without a Parent the activation
// itself has no effect: active stays false, the step is not counted and no "Activated" is sent.
TEST_P(ChallengeTest, ATaskWithoutAParentDoesNothing) {
    qotest::DemoLogic logic;
    logic.object("t", "ChallengeTask").number("t", "Count", "1").object("p", "HarnessProbe");
    logic.connect("t", "Activated", "p", "void");
    Load(logic);
    auto* t = Get<ChallengeTask>("t");
    t->OnActivate();
    t->OnProgress();
    EXPECT_FALSE(t->active);
    EXPECT_EQ(t->CounterInternal, 0);
    EXPECT_TRUE(Probes().empty());
}

// The step still counts, but there is no timer to extend, so the 2 s are dropped and no "bonus"
// line follows the progress.
TEST_P(ChallengeTest, BonusTimeWithoutATimerIsSkipped) {
    qotest::DemoLogic logic = Basic("0");
    logic.number("a", "BonusTime", "2");
    Load(logic);
    auto* a = Get<ChallengeTask>("a");
    a->OnActivate();
    a->OnProgress();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"progress C1 1"}));
}

TEST_P(ChallengeTest, TheSelectorAnswersNone) {
    qotest::DemoLogic logic;
    logic.object("sel", "ChallengeSelectorInterface").object("p", "HarnessProbe");
    logic.connect("sel", "ChallengeID", "p", "Qo::s64");
    Load(logic);
    // The slot answers through the ChallengeID signal, with -1 for no challenge.
    Get<ChallengeSelectorInterface>("sel")->OnGet();
    EXPECT_EQ(Probes(), (std::vector<std::string>{"p.Qo::s64=-1"}));
}

// googletest builds test names from this, so the results must be unique within a suite and hold
// letters, digits or underscores.
std::string ReaderName(const ::testing::TestParamInfo<bool>& p) {
    return p.param ? "Binary" : "Text";
}
// A fixture derived from ChallengeTest is a suite of its own and needs its own instantiation for
// its tests to run, hence the same line for GuideTaskTest and ChallengeSaveTest.
INSTANTIATE_TEST_SUITE_P(BothReaders, ChallengeTest, ::testing::Values(false, true), ReaderName);

// ---- guide character --------------------------------------------------------------------------

class RecordingPresenter : public GuideCharacterInterface {
public:
    std::vector<std::string> calls;
    void Show(GuideCharacterTask* task) override { calls.push_back("Show " + Str(task->id)); }
    void Hide() override { calls.push_back("Hide"); }
    void CloseMsgBubble() override { calls.push_back("CloseMsgBubble"); }
    void HideArrow() override { calls.push_back("HideArrow"); }
};

class GuideTaskTest : public ChallengeTest {
protected:
    // The pointer is static and outlives the fixture, while a presenter lives on the stack of one
    // test. Clearing it keeps the next test from calling into a destroyed presenter.
    void TearDown() override { GuideCharacterTask::m_Interface = nullptr; }
};

// Enum texts are matched by case: "NudgeLeft" parses to 4, "nudgeLeft" becomes invalidCloseEvent.
// The invalid value survives loading and turns into 0 when the task is shown, even with no
// presenter.
TEST_P(GuideTaskTest, PropertiesParseAndTheInvalidCloseEventBecomesDefaultOnShow) {
    qotest::DemoLogic logic;
    logic.object("g", "GuideCharacterTask").text("g", "MsgBubbleCloseEvent", "NudgeLeft");
    // ButtonTextKey is numbered from 1 in the logic but from 0 in memory, so ButtonTextKey2 lands
    // in element 1. ContinueTask names h before h is declared, and the reference still resolves.
    logic.text("g", "ButtonTextKey2", "second").reference("g", "ContinueTask", "h");
    logic.object("h", "GuideCharacterTask").text("h", "MsgBubbleCloseEvent", "nudgeLeft");
    Load(logic);
    auto* g = Get<GuideCharacterTask>("g");
    auto* h = Get<GuideCharacterTask>("h");
    EXPECT_EQ(g->MsgBubbleCloseEvent, 4);
    EXPECT_EQ(Str(g->ButtonTextKey[1]), "second");
    EXPECT_EQ(g->ContinueTask, h);
    EXPECT_EQ(g->AnimationID, -1);
    EXPECT_EQ(h->MsgBubbleCloseEvent, GuideCharacterTask::invalidCloseEvent);
    // The names run from 1 to 3, so 0 and 4 must not be found, which a negative index reports.
    EXPECT_LT(g->FindProperty(Qo::PureString("ButtonTextKey0")), 0);
    EXPECT_LT(g->FindProperty(Qo::PureString("ButtonTextKey4")), 0);
    h->SlotHandlerShow(); // no presenter: only the normalisation
    EXPECT_EQ(h->MsgBubbleCloseEvent, 0);
    h->SlotHandlerHide();
    h->SlotHandlerCloseMsgBubble();
    h->SlotHandlerHideArrow();
}

TEST_P(GuideTaskTest, APresenterReceivesEachSlotAndNoSignalIsEverFired) {
    // With and without a presenter, over frames and a reset: the task's signals stay silent.
    for (const bool withPresenter : {true, false}) {
        SCOPED_TRACE(withPresenter);
        RecordingPresenter presenter;
        // Set before the engine is replaced. In the second round the first presenter is already
        // destroyed, so the pointer has to be null by the time the first round's engine is torn
        // down on the next line.
        GuideCharacterTask::m_Interface = withPresenter ? &presenter : nullptr;
        engine = std::make_unique<gltest::TestEngine>();
        qotest::DemoLogic logic;
        logic.object("g", "GuideCharacterTask").object("p", "HarnessProbe");
        for (const char* signal : {"Shown", "Hidden", "MsgBubbleClosed", "MsgBubble_Button1",
                                   "MsgBubble_Button2", "MsgBubble_Button3", "ArrowClicked"})
            logic.connect("g", signal, "p", "void");
        Load(logic);
        auto* g = Get<GuideCharacterTask>("g");
        g->SlotHandlerShow();
        g->SlotHandlerHide();
        g->SlotHandlerCloseMsgBubble();
        g->SlotHandlerHideArrow();
        Frames(1.0f);
        // The reset must not reach the presenter either: the expected calls are still the four
        // made by the slots above.
        engine->Reset();
        EXPECT_EQ(presenter.calls,
                  withPresenter ? (std::vector<std::string>{"Show g", "Hide", "CloseMsgBubble", "HideArrow"})
                                : std::vector<std::string>{});
        EXPECT_TRUE(Probes().empty());
    }
}

// The reference names an existing object of the wrong class. Loading goes through and leaves
// ContinueTask null, so code that follows it has to allow for null.
TEST_P(GuideTaskTest, ContinueTaskTakesOnlyGuideTasks) {
    qotest::DemoLogic logic;
    logic.object("C1", "Challenge");
    logic.object("g", "GuideCharacterTask").reference("g", "ContinueTask", "C1");
    Load(logic);
    EXPECT_EQ(Get<GuideCharacterTask>("g")->ContinueTask, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothReaders, GuideTaskTest, ::testing::Values(false, true), ReaderName);

TEST(ChallengeVocabularyTest, ClassVersionsAndSavedFlags) {
    EXPECT_EQ(ChallengeSelectorInterface::GetDescStatic()->versionFrom, 20u);
    EXPECT_EQ(Challenge::GetDescStatic()->versionFrom, 20u);
    EXPECT_EQ(ChallengeTask::GetDescStatic()->versionFrom, 20u);
    EXPECT_EQ(GuideCharacterTaskBase::GetDescStatic()->versionFrom, 32u);
    EXPECT_EQ(GuideCharacterTask::GetDescStatic()->versionFrom, 20u);
}

// The six classes' vocabularies as their documented tables give them.
TEST(ChallengeVocabularyTest, DescriptorsMatchTheDocumentedVocabularies) {
    gltest::ClassVocabulary selector;
    selector.name = "ChallengeSelectorInterface";
    selector.versionFrom = 20;
    selector.slots = {{"Get", "void"}};
    selector.signals = {{"ChallengeID", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ChallengeSelectorInterface::GetDescStatic(), selector));

    gltest::ClassVocabulary challenge;
    challenge.name = "Challenge";
    challenge.versionFrom = 20;
    // The third value holds the property's flags, and bit 2 marks it as saved. Timeout has 3,
    // which includes that bit, and ChallengeID has 0, so a saved challenge carries Timeout alone.
    challenge.properties = {{"ChallengeID", "s64", 0}, {"Timeout", "float", 3}};
    challenge.slots = {{"ResetChallenge", "void"}, {"TimePenalty", "void"}, {"Failed", "void"}};
    challenge.interfaces = {"GLAlarmable"};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Challenge::GetDescStatic(), challenge));

    gltest::ClassVocabulary task;
    task.name = "ChallengeTask";
    task.versionFrom = 20;
    // A fourth value, as in GroupID's 21, is the first version that has the property.
    task.properties = {{"originalProcessEnabled", "bool", 3},
                       {"processEnabled", "bool", 2},
                       {"CounterInternal", "s64", 3},
                       {"GroupID", "s64", 2, 21},
                       {"Geometry", "GLStr", 2},
                       {"ModelName", "GLStr", 2},
                       {"LoopAnimationName", "GLStr", 2},
                       {"ProgressAnimationName", "GLStr", 2},
                       {"Parent", "Challenge", 2},
                       {"Count", "s64", 3},
                       {"Counter", "IntNumber", 2},
                       {"BonusTime", "float", 3}};
    task.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}, {"Activate", "void"},
                  {"Deactivate", "void"},    {"Progress", "void"},       {"AddProgress", "Qo::s64"},
                  {"ResetTask", "void"}};
    task.signals = {{"Activated", "void"}, {"Deactivated", "void"}, {"Completed", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ChallengeTask::GetDescStatic(), task));

    gltest::ClassVocabulary base;
    base.name = "GuideCharacterTaskBase";
    base.versionFrom = 32;
    EXPECT_TRUE(gltest::MatchesVocabulary(*GuideCharacterTaskBase::GetDescStatic(), base));

    gltest::ClassVocabulary guide;
    guide.name = "GuideCharacterTask";
    guide.versionFrom = 20;
    guide.properties = {{"LocationID", "GLStr", 2},
                        {"MsgTextKey", "GLStr", 2},
                        {"AnimationID", "s64", 2},
                        {"MsgBubbleCloseEvent", "int", 0},
                        {"ArrowID", "GLStr", 2, 29}};
    // Expands to ButtonTextKey1 to ButtonTextKey3: three entries numbered from 1, with flags 0, so
    // the button texts stay out of a save.
    gltest::Append(guide.properties, gltest::PropertyArray("ButtonTextKey", 3, 1, "GLStr", 0));
    guide.properties.emplace_back("ContinueTask", "GuideCharacterTaskBase", 0);
    guide.slots = {{"Show", "void"}, {"Hide", "void"}, {"CloseMsgBubble", "void"}, {"HideArrow", "void"}};
    guide.signals = {{"Shown", "void"},
                     {"Hidden", "void"},
                     {"MsgBubbleClosed", "void"},
                     {"MsgBubble_Button1", "void"},
                     {"MsgBubble_Button2", "void"},
                     {"MsgBubble_Button3", "void"},
                     {"ArrowClicked", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GuideCharacterTask::GetDescStatic(), guide));

    // The guide's voice adds nothing to the callout voice's vocabulary but its name and versions.
    std::vector<std::string> voice = gltest::VocabularyLines(*GuideCharacterVoiceOver::GetDescStatic());
    std::vector<std::string> callout = gltest::VocabularyLines(*VoiceOver::GetDescStatic());
    // With voice not empty and the sizes equal, voice[0] exists and begin() + 1 is valid in both
    // vectors below.
    ASSERT_FALSE(voice.empty());
    ASSERT_EQ(voice.size(), callout.size());
    // The first line carries the name and the version, which are expected to differ, so it is
    // checked by content; from the second line on the two must be equal.
    EXPECT_NE(voice[0].find("\"GuideCharacterVoiceOver\""), std::string::npos) << voice[0];
    EXPECT_NE(voice[0].find("29"), std::string::npos) << voice[0];
    EXPECT_EQ(std::vector<std::string>(voice.begin() + 1, voice.end()),
              std::vector<std::string>(callout.begin() + 1, callout.end()));
}

} // namespace
} // namespace moktest

namespace moktest {
namespace {

// What each class writes into a save at version 38, byte for byte, and what loading it does.
class ChallengeSaveTest : public ChallengeTest {
protected:
    // Gives the saved properties non-default values, so that they appear in the record.
    // ChallengeID, MsgBubbleCloseEvent, ButtonTextKey1 and ContinueTask are set too and must stay
    // out of it. C1 and n come first, because the record stores references by object index, here 0
    // and 1.
    static qotest::DemoLogic Saved() {
        qotest::DemoLogic logic;
        logic.object("C1", "Challenge").number("C1", "Timeout", "10").number("C1", "ChallengeID", "5");
        logic.object("n", "IntNumber");
        logic.object("t", "ChallengeTask")
            .reference("t", "Parent", "C1")
            .reference("t", "Counter", "n")
            .number("t", "processEnabled", "True") // the original value follows it at start
            .number("t", "CounterInternal", "2")
            .number("t", "GroupID", "4")
            .text("t", "Geometry", "g")
            .text("t", "ModelName", "m")
            .text("t", "LoopAnimationName", "l")
            .text("t", "ProgressAnimationName", "p")
            .number("t", "Count", "3")
            .number("t", "BonusTime", "1.5");
        logic.object("g1", "GuideCharacterTask")
            .text("g1", "LocationID", "loc")
            .text("g1", "MsgTextKey", "k")
            .number("g1", "AnimationID", "7")
            .text("g1", "MsgBubbleCloseEvent", "Launch")
            .text("g1", "ArrowID", "a")
            .text("g1", "ButtonTextKey1", "b")
            .reference("g1", "ContinueTask", "g1");
        return logic;
    }
    // Saves one object straight into a zeroed buffer and returns the bytes written as hex, high
    // digit first, so the text reads in byte order. The longest record used here, the task at
    // version 38, takes 44 of the 256 bytes.
    std::string Record(const std::string& key, unsigned version) {
        GLTarget* object = gltest::Find<GLTarget>(*engine, key);
        std::vector<unsigned char> bytes(256, 0);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        object->Save(io, version);
        std::string hex;
        for (unsigned i = 0; i < io.GetPosition(); ++i) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[bytes[i] >> 4];
            hex += digits[bytes[i] & 15];
        }
        return hex;
    }
};

TEST_P(ChallengeSaveTest, RecordsAtVersion38HoldTheSavedPropertiesOnly) {
    Load(Saved());
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* key;
        unsigned version;
        int saved;
    };
    // The task's twelve properties all carry flag 2 (GroupID from 21); the challenge saves
    // Timeout only; the guide task four (ArrowID from 29).
    const Case counts[] = {{"C1", 38, 1}, {"t", 38, 12}, {"t", 20, 11}, {"g1", 38, 4},
                           {"g1", 29, 4}, {"g1", 28, 3}, {"C1", 19, 0}, {"g1", 19, 0}};
    // Version 19 gives 0 because both classes start at 20.
    for (const Case& c : counts)
        EXPECT_EQ(gltest::Find<GLTarget>(*engine, c.key)->GetSerializableProprtyNum(c.version), c.saved)
            << c.key << " " << c.version;
    // Bitmap, then each non-default value: floats 4 bytes, numbers 8, texts a length byte and
    // the bytes, references the object's index in 2, little-endian.
    EXPECT_EQ(Record("C1", 38), "01"
                                "00002041"); // Timeout 10
    // Twelve saved properties need twelve bits: 0x0fff, stored low byte first as ff0f. BonusTime
    // 1.5 is the float 0x3fc00000, which ends the record as 0000c03f.
    EXPECT_EQ(Record("t", 38), "ff0f"
                               "01"               // originalProcessEnabled
                               "01"               // processEnabled
                               "0200000000000000" // CounterInternal
                               "0400000000000000" // GroupID
                               "0167"             // Geometry "g"
                               "016d"             // ModelName "m"
                               "016c"             // LoopAnimationName "l"
                               "0170"             // ProgressAnimationName "p"
                               "0000"             // Parent C1 (object 0)
                               "0300000000000000" // Count
                               "0100"             // Counter n (object 1)
                               "0000c03f");       // BonusTime 1.5
    // The bitmap has bits for saved properties, not for declared ones: MsgBubbleCloseEvent sits
    // between AnimationID and ArrowID but takes none, so four values give 0f.
    EXPECT_EQ(Record("g1", 38), "0f"
                                "036c6f63"         // LocationID "loc"
                                "016b"             // MsgTextKey "k"
                                "0700000000000000" // AnimationID
                                "0161");           // ArrowID "a"
    // At version 28 ArrowID does not exist yet, so three bits remain (07) and its value drops off
    // the end.
    EXPECT_EQ(Record("g1", 28), "07036c6f63016b0700000000000000");
}

// Runtime fields such as active, started, failed and progress are not part of the save, so a load
// leaves them as they are in the engine that receives it.
TEST_P(ChallengeSaveTest, ALoadKeepsRuntimeStateOnTheSameTableAndStartsFreshElsewhere) {
    Load(Saved());
    ASSERT_FALSE(HasFatalFailure());
    auto* challenge = Get<Challenge>("C1");
    auto* task = Get<ChallengeTask>("t");
    task->OnActivate();
    task->OnProgress();
    ASSERT_TRUE(challenge->started);
    ASSERT_TRUE(task->active);
    const int progress = challenge->progress;
    // Taken while the task is active and the challenge has not failed. The next calls change both,
    // so a load that restored them would be noticed.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*engine);

    // Same table, changed since: the runtime fields keep what they had before the load.
    task->OnDeactivate();
    challenge->OnFailed();
    ASSERT_TRUE(gltest::LoadEngine(*engine, bytes));
    EXPECT_FALSE(task->active);
    EXPECT_TRUE(challenge->failed);
    EXPECT_EQ(challenge->progress, progress);

    // A fresh table: the values its own Initialize gave, with the saved properties loaded.
    auto fresh = std::make_unique<gltest::TestEngine>();
    LoadInto(*fresh, Saved());
    ASSERT_FALSE(HasFatalFailure());
    auto* freshChallenge = gltest::Find<Challenge>(*fresh, "C1");
    auto* freshTask = gltest::Find<ChallengeTask>(*fresh, "t");
    // Differs from the saved 3, so the last check shows that the load wrote the property; the
    // logic alone would already have given 3.
    freshTask->Count = 9;
    ASSERT_TRUE(gltest::LoadEngine(*fresh, bytes));
    EXPECT_FALSE(freshChallenge->started);
    EXPECT_FALSE(freshChallenge->failed);
    EXPECT_EQ(freshChallenge->progress, 0);
    EXPECT_FALSE(freshTask->active);
    EXPECT_EQ(freshTask->Count, 3);
}

INSTANTIATE_TEST_SUITE_P(BothReaders, ChallengeSaveTest, ::testing::Values(false, true), ReaderName);

class ChallengeAssetsTest : public HostTest {};

// The players are made during the load request, and just when a challenge is selected, so the same
// call runs twice: first with none, then with challenge 3.
TEST_F(ChallengeAssetsTest, ArrowAssetsAreAskedForOnlyForASelectedChallengeAndOnlyWithSafeNames) {
    gltest::Snippet s({"ChallengeTask"}, "T1");
    s.Object("plain", "ChallengeTask")
        .Text("plain", "ModelName", "arrow")
        .Text("plain", "LoopAnimationName", "loop.qoa");
    // Two kinds of name that are refused: one that climbs to the parent folder and one of 129
    // characters. Neither makes a player, even with a challenge selected.
    s.Object("bad", "ChallengeTask").Text("bad", "LoopAnimationName", "../up.qoa");
    s.Text("bad", "ProgressAnimationName", std::string(129, 'x'));
    WriteLogic("game/GL/1", s);
    Build();
    table->GLEngine::AddToLoadRepository(Qo::PureString(), Qo::PureString());
    auto* plain = gltest::Find<ChallengeTask>(*table, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->loopPlayer, nullptr); // no challenge selected

    table->TestSetSelectedChallenge(3);
    table->GLEngine::AddToLoadRepository(Qo::PureString(), Qo::PureString());
    EXPECT_NE(plain->loopPlayer, nullptr);
    EXPECT_NE(plain->progressPlayer, nullptr);
    auto* bad = gltest::Find<ChallengeTask>(*table, "bad");
    EXPECT_EQ(bad->loopPlayer, nullptr);
    EXPECT_EQ(bad->progressPlayer, nullptr);
}

TEST_F(ChallengeAssetsTest, ArrowAssetNamesGainTheirExtensionOnlyWhenMissing) {
    gltest::Snippet s({"ChallengeTask"}, "T1");
    s.Object("bare", "ChallengeTask")
        .Text("bare", "ModelName", "arrowbare")
        .Text("bare", "LoopAnimationName", "loopdone.qoa")
        .Text("bare", "ProgressAnimationName", "stepbare");
    s.Object("full", "ChallengeTask").Text("full", "ModelName", "xfull.qom");
    WriteLogic("game/GL/1", s);
    Build();
    table->TestSetSelectedChallenge(1);
    Qo::LoadRepository* repository = table->GetPlayTable()->loadRepository;
    ASSERT_NE(repository, nullptr);
    // Empties the queue first, so that pending holds just what the call below asks for.
    repository->removeAll();
    table->GLEngine::AddToLoadRepository(Qo::PureString(), Qo::PureString());
    std::vector<std::string> names;
    for (Qo::Loadable* loadable : repository->pending) {
        const std::string name(loadable->name.getText(), size_t(loadable->name.getLength()));
        // Keeps the part after the last slash. With no slash find_last_of gives npos, and npos + 1
        // wraps to 0, so the whole name is kept.
        names.push_back(name.substr(name.find_last_of('/') + 1));
    }
    auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    // A bare name gains .qom for a model and .qoa for an animation; a name that already has it
    // stays as it is. The two false rows catch an extension added twice.
    const std::pair<const char*, bool> cases[] = {
        {"arrowbare.qom", true}, {"xfull.qom", true},         {"xfull.qom.qom", false},
        {"loopdone.qoa", true},  {"loopdone.qoa.qoa", false}, {"stepbare.qoa", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has(c.first), c.second) << c.first;
    repository->removeAll();
}

} // namespace
} // namespace moktest
