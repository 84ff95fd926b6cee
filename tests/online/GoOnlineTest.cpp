// The game-server facade and the go-online flow on the loopback server: silent flows on
// internet, the profile kept at every sign-in, resume, the shared connect step, the silent
// retry, the error boxes and their code line, cancelling one flow of two, and a server that
// stays silent.

#include "SigninFixture.h"

#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "PlatformLib/System.h"

#include <gtest/gtest.h>

namespace signintest {
namespace {

struct Outcomes {
    std::vector<bool> done;
    std::vector<int> states;
    void OnDone(bool ok) { done.push_back(ok); }
    void OnState(int state) { states.push_back(state); }
    Qo::Delegate<void(bool)> Done() {
        return Qo::Delegate<void(bool)>::create<Outcomes, &Outcomes::OnDone>(*this);
    }
};

class GoOnlineTest : public SigninTest {
protected:
    PlatformLib::RCOReference<cOGSNetworkStartProcess> flow(bool boxes, Outcomes& outcomes) {
        return new cOGSNetworkStartProcess(!boxes, !boxes, outcomes.Done(), false);
    }
    bool finished(const PlatformLib::RCOReference<cOGSNetworkStartProcess>& p, int maxTicks = 5000) {
        return runUntil([&] { return p->GetState() == eProcessState::Finished; }, maxTicks);
    }
    // The text of the box shown now ("" without one).
    std::string shownBox() const {
        return rig->layer->shown.Get() ? msgboxtest::Utf8(rig->layer->shown->m_Text) : std::string();
    }
    void answerBox(int button) {
        rig->layer->Answer(button);
        rig->layer->Gone();
    }
    void expectFailedSigninBox();
};

TEST_F(GoOnlineTest, TheFacadeGoesOnlineSilentlyWithTheInternetAndKeepsEverySignIn) {
    Outcomes seen;
    setInternet(false);
    start();
    PlatformLib::EventHandler<void(int)> listening(
        gORSKGameServer.m_StateEvent, Qo::Delegate<void(int)>::create<Outcomes, &Outcomes::OnState>(seen));
    for (int i = 0; i < 50; ++i)
        tick(0.1);
    EXPECT_TRUE(control->Requests().empty());

    // Resuming before any sign-in set the root up does nothing.
    PlatformLib::System::Get()->EnterForegroundEvent.Trigger();
    tick(0.01);
    EXPECT_EQ(connection->GetConnectionState(), Disconnected);

    setInternet(true);
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(seen.states.back(), int(SignedIn));
    EXPECT_EQ(userProfile.gameServerSection().GetUserID(), connection->GetUserID());
    EXPECT_EQ(gORSKGameServer.GetUserID(), connection->GetUserID());
    EXPECT_FALSE(shownBox().size());

    // Losing the internet starts nothing.
    const size_t before = control->Requests().size();
    setInternet(false);
    for (int i = 0; i < 20; ++i)
        tick(0.1);
    EXPECT_EQ(control->Requests().size(), before);

    // Every SignedIn writes the credentials again and is raised again; below it, not signed in.
    seen.states.clear();
    for (int state : {0, 1, 2, 3}) {
        gORSKGameServer.OnConnectionStateChanged(PlatformLib::eGameServerConnectionState(state));
        EXPECT_FALSE(gORSKGameServer.IsSignedIn()) << state;
    }
    for (int i = 0; i < 2; ++i) {
        userProfile.gameServerSection().SetUserID(0);
        gORSKGameServer.OnConnectionStateChanged(SignedIn);
        EXPECT_EQ(userProfile.gameServerSection().GetUserID(), connection->GetUserID());
    }
    EXPECT_EQ(seen.states, (std::vector<int>{0, 1, 2, 3, 4, 4}));
    EXPECT_TRUE(gORSKGameServer.IsSignedIn());

    // After a sign-in, resuming reconnects.
    connection->Disconnect(false);
    ASSERT_TRUE(reachStep(GSCS_Idle));
    PlatformLib::System::Get()->EnterForegroundEvent.Trigger();
    EXPECT_EQ(connection->GetConnectionState(), Connecting);
}

TEST_F(GoOnlineTest, FlowsEndAsTheConnectionAndTheirBoxesSay) {
    setInternet(false);
    start();
    // Without internet: error 1, its box, and the facade's record of it.
    Outcomes offline;
    PlatformLib::RCOReference<cOGSNetworkStartProcess> f = flow(true, offline);
    ASSERT_TRUE(runUntil([&] { return shownBox() == "GO_ONLINE"; }, 100));
    answerBox(0);
    ASSERT_TRUE(finished(f));
    EXPECT_EQ(f->GetErrorCode(), 1);
    EXPECT_EQ(offline.done, std::vector<bool>{false});
    gORSKGameServer.Connect();
    ASSERT_TRUE(runUntil([] { return gORSKGameServer.GetLastErrorCode() == 1; }, 100));
    EXPECT_EQ(text(gORSKGameServer.GetLastErrorMsg()), "GO_ONLINE");

    // Two flows in one frame share one connect step and both get through; one refusal is
    // retried without a box.
    setInternet(true);
    control->Script(ControlServer::Register, qotest::MessageBytes().u8(5));
    Outcomes a, b;
    PlatformLib::RCOReference<cOGSNetworkStartProcess> first = flow(false, a), second = flow(false, b);
    tick(0.01);
    ASSERT_TRUE(first->GetConnectStep());
    EXPECT_EQ(first->GetConnectStep(), second->GetConnectStep());
    ASSERT_TRUE(finished(first));
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(a.done, std::vector<bool>{true});
    EXPECT_EQ(b.done, std::vector<bool>{true});
    EXPECT_EQ(shownBox(), "");

    // Signed in already: true at once, no box.
    Outcomes online;
    f = flow(true, online);
    ASSERT_TRUE(finished(f, 5));
    EXPECT_EQ(online.done, std::vector<bool>{true});
    EXPECT_EQ(shownBox(), "");
    EXPECT_EQ(gORSKGameServer.GetLastErrorCode(), 0);
}

TEST_F(GoOnlineTest, TwoRefusedSignInsShowTheErrorWithItsCodeLine) {
    setInternet(true);
    start();
    // The guest's start-up flow signs in; the next sign-ins are refused with 5.
    ASSERT_TRUE(signedIn());
    connection->Disconnect(false);
    ASSERT_TRUE(reachStep(GSCS_Idle));
    for (int i = 0; i < 4; ++i)
        control->Script(ControlServer::Signin, qotest::MessageBytes().u8(5));
    Outcomes refused;
    PlatformLib::RCOReference<cOGSNetworkStartProcess> f = flow(true, refused);
    ASSERT_TRUE(runUntil([&] { return shownBox().rfind("Sign-in failed", 0) == 0; }, 5000));
    EXPECT_EQ(shownBox(), "Sign-in failed\n(0x00030005)");
    // The first refusal was retried without a box.
    EXPECT_GE(controlRequests(ControlServer::Signin).size(), 3u);
    answerBox(0);
    ASSERT_TRUE(finished(f));
    EXPECT_EQ(f->GetErrorCode(), 3);
    EXPECT_EQ(refused.done, std::vector<bool>{false});
    EXPECT_EQ(gORSKGameServer.GetLastErrorCode(), 3);
    EXPECT_EQ(text(gORSKGameServer.GetLastErrorMsg()), "OGS_SIGNIN_ERROR");
}

TEST_F(GoOnlineTest, TheErrorBoxFollowsTheErrorAndTheConnectionCode) {
    struct Case {
        int error, connectionError;
        bool forceRetry;
        const char* text;
        std::vector<std::string> buttons;
    } cases[] = {
        {1, 66, false, "GO_ONLINE", {"MBOK"}},
        {1, 0, true, "GO_ONLINE", {"MBRETRY", "MBCANCEL"}},
        {3, 66, false, "Sign-in failed\n(0x00030042)", {"MBOK"}},
        {3, -66, false, "Sign-in failed\n(0x00030042)", {"MBOK"}},
        {3, int(0x80000000u), false, "Sign-in failed\n(0x00030000)", {"MBOK"}},
        {3, 0, true, "OGS_SIGNIN_ERROR", {"MBRETRY", "MBCANCEL"}},
        {2, 5, false, "NEED_ACCOUNT_SIGN_IN", {"MBRETRY", "MBCANCEL"}},
        {64, 0, false, "NEED_ACCOUNT_SIGN_IN", {"MBRETRY", "MBCANCEL"}},
        {0x12345, 7, false, "Sign-in failed\n(0x23450007)", {"MBOK"}},
    };
    setInternet(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcomes outcomes;
        PlatformLib::RCOReference<cOGSNetworkStartProcess> f = flow(false, outcomes);
        f->SetError(c.error);
        f->SetConnectionError(c.connectionError);
        PlatformLib::PPtr<cGUIMsgBoxProcess> box = f->CreateErrorPopup(2, c.forceRetry, {});
        f->Cancel();
        ASSERT_TRUE(runUntil([&] { return !shownBox().empty(); }, 100));
        // The localised text when the box has a code line, else the key (the rig's table
        // gives "OGS_SIGNIN_ERROR" its text only for the formatted line).
        const std::string shown = shownBox();
        EXPECT_TRUE(shown == c.text ||
                    (std::string(c.text) == "OGS_SIGNIN_ERROR" && shown == "Sign-in failed"))
            << shown;
        std::vector<std::string> buttons;
        const auto* instance = static_cast<const cGUIDefaultMsgBoxInstance*>(rig->layer->shown.Get());
        for (int i = 0; i < instance->m_ButtonCount; ++i)
            buttons.push_back(text(instance->m_Buttons[i].caption));
        EXPECT_EQ(buttons, c.buttons);
        answerBox(1);
        ASSERT_TRUE(runUntil([&] { return box->GetState() == eProcessState::Finished; }, 100));
    }
}

TEST_F(GoOnlineTest, RetryOnTheAccountBoxGoesOnlineAgainFromTheConnectStep) {
    setInternet(true);
    start();
    ASSERT_TRUE(signedIn());
    // Offline now: a flow that started over from its first step would stop at the internet.
    setInternet(false);
    Outcomes outcomes;
    PlatformLib::RCOReference<cOGSNetworkStartProcess> f = flow(true, outcomes);
    f->SetError(64);
    f->PopErrorMsg();
    ASSERT_TRUE(runUntil([&] { return shownBox() == "NEED_ACCOUNT_SIGN_IN"; }, 100));
    answerBox(0);
    ASSERT_TRUE(finished(f));
    EXPECT_EQ(outcomes.done, std::vector<bool>{true});
    EXPECT_FALSE(f->HasError());
}

TEST_F(GoOnlineTest, CancellingOneFlowLeavesTheSharedStepToTheOther) {
    setInternet(true);
    cQPiOSOGSUserProcess::Get();
    gORSKGameServer.Init();
    Outcomes waiting, other;
    // The one with the wait box is cancelled through it; the silent one signs in.
    PlatformLib::RCOReference<cOGSNetworkStartProcess> withBox =
        new cOGSNetworkStartProcess(false, true, waiting.Done(), false);
    PlatformLib::RCOReference<cOGSNetworkStartProcess> silent = flow(false, other);
    ASSERT_TRUE(runUntil([&] { return shownBox() == "PLEASEWAIT"; }, 100));
    EXPECT_FALSE(gORSKGameServer.IsSignedIn());
    answerBox(0);
    ASSERT_TRUE(finished(withBox));
    EXPECT_TRUE(withBox->IsCancelled());
    EXPECT_EQ(waiting.done, std::vector<bool>{false});
    ASSERT_TRUE(finished(silent));
    EXPECT_EQ(other.done, std::vector<bool>{true});
    EXPECT_TRUE(gORSKGameServer.IsSignedIn());
}

// A server that fails the sign-in: one silent retry, then error 3 and its box; nothing hangs
// and the profile keeps no credentials.
void GoOnlineTest::expectFailedSigninBox() {
    Outcomes outcomes;
    PlatformLib::RCOReference<cOGSNetworkStartProcess> f = flow(true, outcomes);
    ASSERT_TRUE(runUntil(
        [&] { return shownBox().rfind("Sign-in failed", 0) == 0 || shownBox() == "OGS_SIGNIN_ERROR"; }, 2000,
        0.1));
    answerBox(0);
    ASSERT_TRUE(finished(f));
    EXPECT_EQ(f->GetErrorCode(), 3);
    EXPECT_EQ(outcomes.done, std::vector<bool>{false});
    EXPECT_EQ(userProfile.gameServerSection().GetUserID(), 0u);
    EXPECT_EQ(logText().find("qorvex"), std::string::npos);
}

TEST_F(GoOnlineTest, AServerSilentInTheSignInEndsInTheBoxWithoutAHang) {
    setInternet(true);
    cQPiOSOGSUserProcess::Get();
    gORSKGameServer.Init();
    for (int i = 0; i < 8; ++i)
        control->Script(ControlServer::Register, std::nullopt);
    expectFailedSigninBox();
}

TEST_F(GoOnlineTest, AServerDroppingMidFrameEndsInTheBoxWithoutAHang) {
    setInternet(true);
    cQPiOSOGSUserProcess::Get();
    gORSKGameServer.Init();
    // Every link is cut inside the server's first record.
    server->CloseAfterWritten(40);
    expectFailedSigninBox();
}

} // namespace
} // namespace signintest
