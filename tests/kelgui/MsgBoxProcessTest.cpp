// The box processes: callbacks per answer, errors, refused boxes and texts; wait boxes and
// their minimum time, cancel button and parameters; the progress box's threshold.

#include "MsgBoxFixture.h"

#include "KEL_GUI/KELGuiFrame.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

#include <gtest/gtest.h>

namespace {

using msgboxtest::MsgBoxRig;
using msgboxtest::Utf8;
using PlatformLib::eProcessState;
using PlatformLib::RCOReference;

// Runs message-box processes against MsgBoxRig, whose layer records activations and is answered by
// hand instead of being drawn. A test creates a process, ticks the rig until the box is up, sends
// a result with Answer, lets the box leave with Gone, and ticks again so that the process can take
// the result and end. What happened is read from the process's close event and error flag, from
// the rig's log, and from these counters, which the bound callbacks raise. A close event of -1
// means that there is no result yet.
struct Calls {
    int yes = 0, cancel = 0;
    void OnYes(cGUIMsgBoxProcess*) { ++yes; }
    void OnCancel(cGUIWaitMsgBoxProcess*) { ++cancel; }
};

// Either end state will do here; whether the process ended badly is asked separately through
// HasError.
bool Ended(PlatformLib::Process& p) {
    return p.GetState() == eProcessState::Finished || p.GetState() == eProcessState::Stopped;
}

// The second button is registered with an empty callback. That is not the same as having no entry:
// answering 1 ends the process without an error, while an index with no entry, such as 3, is one.
RCOReference<cGUIMsgBoxProcess> Question(Calls& calls) {
    RCOReference<cGUIMsgBoxProcess> p(new cGUIMsgBoxProcess(Qo::PureString("YES"), 0, 1, 0));
    p->AddFunction(Qo::PureString("YES"), 0,
                   cGUIMsgBoxProcess::Callback::create<Calls, &Calls::OnYes>(calls));
    p->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
    return p;
}

TEST(MsgBoxProcess, ConfirmCallsItsCallbackOnceAndBackFinishesWithoutACall) {
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        MsgBoxRig rig;
        Calls calls;
        RCOReference<cGUIMsgBoxProcess> p = Question(calls);
        rig.Ticks(2);
        ASSERT_TRUE(rig.layer->visible);
        // The log holds the looked-up text "Yes", not the key "YES".
        EXPECT_EQ(rig.log.front(), "Boxes activate Yes");
        EXPECT_EQ(p->GetCloseEvent(), -1);
        rig.layer->Answer(answer);
        rig.layer->Gone();
        // More ticks than the end needs, so that a callback run a second time would show as a
        // count of 2.
        rig.Ticks(4);
        EXPECT_EQ(calls.yes, answer == 0 ? 1 : 0);
        EXPECT_TRUE(Ended(*p));
        EXPECT_FALSE(p->HasError());
        EXPECT_EQ(p->GetCloseEvent(), answer);
    }
}

TEST(MsgBoxProcess, AnAnswerWithoutCallbackIsAnErrorARefusedBoxIsNot) {
    struct Case {
        const char* what;
        bool invalidate;
        int answer;
        bool error;
    };
    // Question registers indexes 0 and 1, so 3 finds no entry. Invalidate(false) makes even the
    // registered index 0 fail. The result 6 is a close, which needs no callback and so counts as a
    // normal end.
    for (const Case& c : {Case{"index past the callbacks", false, 3, true},
                          Case{"after Invalidate(false)", true, 0, true}, Case{"closed", false, 6, false}}) {
        SCOPED_TRACE(c.what);
        MsgBoxRig rig;
        Calls calls;
        RCOReference<cGUIMsgBoxProcess> p = Question(calls);
        rig.Ticks(2);
        // Invalidated while the box is already up, so the layer can still answer it and the late
        // answer meets a process that no longer calls back.
        if (c.invalidate)
            p->Invalidate(false);
        rig.layer->Answer(c.answer);
        rig.layer->Gone();
        rig.Ticks(4);
        EXPECT_TRUE(Ended(*p));
        EXPECT_EQ(p->HasError(), c.error);
        if (c.error) {
            EXPECT_EQ(p->GetErrorCode(), -1);
        }
        EXPECT_EQ(calls.yes, 0);
    }
    // A channel that is not working refuses the box: a normal end, no call.
    MsgBoxRig rig;
    Calls calls;
    RCOReference<cGUIMsgBoxProcess> p = Question(calls);
    // Stopped before the first tick, because the process does not open its box until it is ticked.
    // The refusal then reads like a closed box, with close event 6.
    rig.Handler().GetChannel(1)->Stop();
    rig.Ticks(5);
    EXPECT_TRUE(Ended(*p));
    EXPECT_FALSE(p->HasError());
    EXPECT_EQ(p->GetCloseEvent(), 6);
    EXPECT_EQ(calls.yes, 0);
}

TEST(MsgBoxProcess, TextsAndButtons) {
    MsgBoxRig rig;
    // A key without an entry in the string table is shown as it stands.
    RCOReference<cGUIMsgBoxProcess> literal(new cGUIMsgBoxProcess(Qo::PureString("No such key"), 7, 1, 0));
    Calls calls;
    // All three indexes get a working callback, so the error for index 2 below can come from
    // nothing but the refused button.
    for (int i = 0; i < 3; ++i)
        literal->AddFunction(Qo::PureString("YES"), i,
                             cGUIMsgBoxProcess::Callback::create<Calls, &Calls::OnYes>(calls));
    rig.Ticks(2);
    EXPECT_EQ(Utf8(literal->GetInstance()->m_Text), "No such key");
    EXPECT_EQ(literal->GetInstance()->m_Kind, 7u);
    EXPECT_EQ(literal->GetInstance()->m_ButtonCount, 2) << "a third button is refused";
    // Its callback was refused with it: answering with index 2 has no callback.
    rig.layer->Answer(2);
    rig.layer->Gone();
    rig.Ticks(3);
    EXPECT_TRUE(literal->HasError());

    cGUIDefaultMsgBoxInstance box;
    // 80 characters are cut to the 64 a caption holds. The instance is used alone here, as the
    // limit is its own and needs no process.
    const std::string longKey(80, 'K');
    box.AddButton(0, Qo::PureString(longKey.c_str()), 0);
    EXPECT_EQ(box.m_Buttons[0].caption.getLength(), 64);
}

// The minimum is in seconds and the priority is narrowed to int8_t, so it must lie within -128 to
// 127.
RCOReference<cGUIWaitMsgBoxProcess> Wait(float minimum, int priority = 10) {
    return RCOReference<cGUIWaitMsgBoxProcess>(
        new cGUIWaitMsgBoxProcess(Qo::PureString("Please wait"), minimum, 0, int8_t(priority), 0));
}

// With a minimum of 1 s and steps of 0.125 s, a box invalidated at 0.25 s is still open at 1.0 and
// closes on the next tick, at 1.125. Invalidated at 2.0, when the minimum is long over, it closes
// one tick later, at 2.125.
TEST(MsgBoxWait, TheMinimumTimeHoldsAnInvalidatedBox) {
    struct Case {
        double invalidateAt;
        double closesAt;
    };
    for (const Case& c : {Case{0.25, 1.125}, Case{2.0, 2.125}}) {
        SCOPED_TRACE(c.invalidateAt);
        MsgBoxRig rig;
        rig.dt = 0.125; // exact in binary: "past 1 s" is not blurred by rounding
        RCOReference<cGUIWaitMsgBoxProcess> p = Wait(1.0f);
        rig.Tick(); // opens the box
        double t = 0;
        double closed = -1;
        // Forty ticks are 5 s. A box that never closes leaves closed at -1 and fails the
        // comparison instead of looping for ever.
        for (int i = 0; i < 40 && closed < 0; ++i) {
            if (std::abs(t - c.invalidateAt) < 1e-6)
                p->Invalidate(false);
            rig.Tick();
            t += rig.dt;
            if (!p->GetInstance()->m_Open)
                closed = t;
        }
        EXPECT_NEAR(closed, c.closesAt, 1e-6);
        EXPECT_EQ(p->GetCloseEvent(), 6);
    }
}

TEST(MsgBoxWait, TimeRunsWhileQueuedButNotWhilePreempted) {
    MsgBoxRig rig;
    // Queued behind a box that cannot be interrupted: the time runs.
    RCOReference<cGUIMsgBoxInstance> blocker = MsgBoxRig::Box("Blocker", 1, 1);
    rig.Handler().OpenMsgBox(blocker, 1);
    RCOReference<cGUIWaitMsgBoxProcess> p = Wait(1.0f);
    // The bound below asks that more than 0.4 s of the 1 s minimum has passed while the box was
    // still waiting its turn.
    rig.Ticks(6);
    EXPECT_FALSE(p->GetInstance()->m_Shown);
    const float queued = p->GetRemainingTime();
    EXPECT_LT(queued, 0.6f);
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Tick();
    ASSERT_TRUE(p->GetInstance()->m_Shown);
    // Pre-empted by a notice: the time stands still.
    RCOReference<cGUIMsgBoxInstance> notice = MsgBoxRig::Box("Notice", 1);
    rig.Handler().OpenMsgBox(notice, 1);
    // Read after the notice has taken the channel, so that the ticks that follow are all spent
    // pre-empted.
    const float before = p->GetRemainingTime();
    rig.Ticks(5);
    EXPECT_FLOAT_EQ(p->GetRemainingTime(), before);
}

TEST(MsgBoxWait, TheCancelButtonAndAResultlessCloseBothCancel) {
    for (int result : {0, -1}) {
        SCOPED_TRACE(result);
        MsgBoxRig rig;
        Calls calls;
        RCOReference<cGUIWaitMsgBoxProcess> p = Wait(1.0f);
        rig.Ticks(2);
        // Taken once the box is up, so the rise by one belongs to SetCancelable alone; adding the
        // button to an open box has to mark it as changed.
        const int revision = p->GetInstance()->m_Revision;
        p->SetCancelable(Qo::PureString("GUI_NO"),
                         cGUIWaitMsgBoxProcess::Callback::create<Calls, &Calls::OnCancel>(calls));
        EXPECT_EQ(p->GetInstance()->m_ButtonCount, 1);
        EXPECT_EQ(p->GetInstance()->m_Buttons[0].code, 1);
        EXPECT_EQ(p->GetInstance()->m_Revision, revision + 1);
        // The cancel button stands at index 0 although its code is 1, and the answer goes by
        // index.
        if (result == 0) {
            rig.layer->Answer(0);
            rig.layer->Gone();
        } else {
            // A box that went without any result.
            p->GetInstance()->m_Open = false;
        }
        rig.Ticks(4);
        EXPECT_EQ(calls.cancel, 1);
        EXPECT_TRUE(p->IsCancelled());
        // The callback runs and the process counts as cancelled either way, but closing without a
        // result is also an error.
        EXPECT_EQ(p->HasError(), result == -1);
    }
}

TEST(MsgBoxWait, ParametersFillThreePlaceholdersAndProgressShowsItsChangesOnly) {
    MsgBoxRig rig;
    RCOReference<cGUIWaitMsgBoxProcess> p(new cGUIWaitMsgBoxProcess(Qo::PureString("WAIT"), 0, 0, 10, 0));
    // Parameters fill the placeholders in the order they are added, numbers and texts alike; the
    // fourth finds no place and is dropped.
    p->AddParam(1);
    p->AddParam(Qo::PureString("two"));
    p->AddParam(3);
    p->AddParam(4);
    rig.Ticks(2);
    EXPECT_EQ(Utf8(p->GetInstance()->m_Text), "Wait 1 two 3 ");

    RCOReference<cGUIProgressWaitMsgBox> progress(
        new cGUIProgressWaitMsgBox(Qo::PureString("LOADING"), 0, 100, 0));
    rig.Ticks(2);
    cGUIDefaultMsgBoxInstance* box = progress->GetInstance();
    const int revision = box->m_Revision;
    // The revision rises when the shown progress changes enough: 0.5 counts, 0.505 is too small a
    // step from it, and 0.52 counts again and is displayed as 52%.
    progress->SetProgressState(0.5f);
    EXPECT_EQ(box->m_Revision, revision + 1);
    progress->SetProgressState(0.505f);
    EXPECT_EQ(box->m_Revision, revision + 1);
    progress->SetProgressState(0.52f);
    EXPECT_EQ(box->m_Revision, revision + 2);
    Qo::Ucs2 shown;
    box->GetDisplayText(shown);
    EXPECT_EQ(Utf8(shown), "Loading 52%");
}

TEST(MsgBoxProcess, TheStartUpsQuestionsAndNoticesAreRealBoxes) {
    MsgBoxRig rig;
    const int question =
        kelGuiFrame.showQuestion(Qo::PureString("YES"), Qo::PureString("YES"), Qo::PureString("GUI_NO"));
    EXPECT_EQ(kelGuiFrame.questionCloseEvent(question), -1) << "not opened yet";
    rig.Tick();
    EXPECT_TRUE(kelGuiFrame.messageBoxActive());
    kelGuiFrame.showMessageBox(Qo::PureString("COMING_SOON_MESSAGE"), Qo::PureString("MBOK"));
    rig.Tick();
    // The notice of equal priority pushes the question back: still open for its caller.
    EXPECT_EQ(kelGuiFrame.questionCloseEvent(question), -1);
    // The question leaves without an answer, which lets the notice come up on the next tick. Once
    // the notice is answered, the question is activated a second time and takes its own answer, 1.
    rig.layer->Gone();
    rig.Tick();
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Tick();
    rig.layer->Answer(1);
    rig.layer->Gone();
    rig.Tick();
    EXPECT_EQ(kelGuiFrame.questionCloseEvent(question), 1);
    EXPECT_FALSE(kelGuiFrame.messageBoxActive());
    EXPECT_EQ(kelGuiFrame.questionCloseEvent(question + 1), 6) << "an unknown handle";
    // The pushed-back question logs a deactivation and no answer, then a second activation.
    EXPECT_EQ(rig.log, (qotest::CallLog{"Boxes activate Yes", "Boxes deactivate Yes",
                                        "Boxes activate COMING_SOON_MESSAGE", "Boxes answer 0",
                                        "Boxes activate Yes", "Boxes answer 1"}));
}

} // namespace
