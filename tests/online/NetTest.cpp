// The online state: the user events of sign-ins and sign-outs, the connection as the
// application's network status reports it (scripted through its reachability probe), and the
// sign-in on demand with its message boxes.

#include "Network/Net.h"
#include "App/Application.h"
#include "App/MainQueue.h"
#include "App/UserProfile.h"
#include "SwitchedProbe.h"

#include "kelgui/MsgBoxFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Probe = onlinetest::SwitchedProbe;

struct Recorder {
    std::vector<int> user, netEvents;
    std::vector<bool> done;
    void OnUser(int v) { user.push_back(v); }
    void OnNet(int v) { netEvents.push_back(v); }
    void OnDone(bool ok) { done.push_back(ok); }
    Qo::Delegate<void(bool)> Done() {
        return Qo::Delegate<void(bool)>::create<Recorder, &Recorder::OnDone>(*this);
    }
};

std::string Utf8(const Qo::PureUcs2& name) {
    std::string out;
    for (int i = 0; i < name.getLength(); ++i)
        out += name[i] < 0x80 ? char(name[i]) : '?';
    return out;
}

class NetTest : public ::testing::Test {
protected:
    NetTest() : app(probe) {
        previous = appDelegate;
        appDelegate = &app;
        net.ResetForTests();
        rig.addTexts({"GO_ONLINE", "SIGNIN_GAMECENTER", "MBOK"});
    }
    ~NetTest() override {
        appDelegate = previous;
        net.ResetForTests();
    }
    // The status thread's test, handed to the main thread as the program does.
    void Connect(bool up) {
        probe.up = up;
        app.networkStatus.testInternetConnection();
        mainQueue.drain();
    }

    msgboxtest::MsgBoxRig rig;
    Probe probe;
    AppDelegate app;
    AppDelegate* previous;
    Recorder record;
    PlatformLib::EventHandler<void(int)> userHandler{
        net.m_UserEvent, Qo::Delegate<void(int)>::create<Recorder, &Recorder::OnUser>(record)};
    PlatformLib::EventHandler<void(int)> netHandler{
        net.m_NetEvent, Qo::Delegate<void(int)>::create<Recorder, &Recorder::OnNet>(record)};
};

TEST_F(NetTest, ReturningAndNewPlayersRaiseTheirEventsAndANewOneEmptiesTheProfile) {
    const Qo::String first("123456"), second("654321");
    net.OnUserLoggedOut(first);
    net.OnUserLoggedIn(first, "Ada");
    net.OnUserLoggedOut(first);
    net.OnUserLoggedIn(first, "Ada");
    EXPECT_EQ(record.user, (std::vector<int>{2, 3, 1, 2, 1}));
    EXPECT_EQ(net.m_UserID, PlatformLib::OnlineID(Qo::PureString("123456")));
    EXPECT_EQ(Utf8(net.GetUserOnlineName()), "Ada");

    // The first player's pending score and game-server credentials go when the second signs in.
    userProfile.scoreList().AddEntry(7, 500, PlatformLib::RCOReference<PlatformLib::DataBuffer>(),
                                     ScoreListHandler::kNoValue);
    ASSERT_GT(userProfile.scoreList().GetCount(), 0);
    userProfile.gameServerSection().SetUserID(77);
    ASSERT_TRUE(userProfile.gameServerSection().SetUserKey(Qo::PureString("key")));
    record.user.clear();
    net.OnUserLoggedOut(first);
    net.OnUserLoggedIn(second, "Bea");
    EXPECT_EQ(record.user, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(userProfile.scoreList().GetCount(), 0);
    EXPECT_EQ(userProfile.gameServerSection().GetUserID(), 0u);
    EXPECT_TRUE(userProfile.gameServerSection().GetUserKey().isEmpty());

    // An alias that is not UTF-8 keeps the name; an empty one empties it.
    net.OnUserLoggedIn(second, "\xFF\xFE");
    EXPECT_EQ(Utf8(net.GetUserOnlineName()), "Bea");
    net.OnUserLoggedIn(second, "");
    EXPECT_EQ(net.GetUserOnlineName().getLength(), 0);
}

TEST_F(NetTest, TheConnectionIsCopiedOnUpdateAndTheSignedInPlayerFollowsIt) {
    net.OnUserLoggedIn(Qo::String("123456"), "Ada");
    EXPECT_FALSE(net.IsUserOnline()) << "offline until Update sees the connection";
    Connect(true);
    EXPECT_TRUE(net.IsInternet());
    EXPECT_FALSE(net.IsUserOnline()) << "not copied yet";
    net.Update();
    net.Update();
    EXPECT_TRUE(net.IsUserOnline());
    Connect(false);
    net.Update();
    EXPECT_FALSE(net.IsUserOnline());
    EXPECT_NE(net.m_UserID.id, -1) << "the player stays recorded";
    Connect(true);
    net.Update();
    EXPECT_TRUE(net.IsUserOnline());
    EXPECT_EQ(record.netEvents, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(record.user, (std::vector<int>{3, 1})) << "no user event from the connection";
}

TEST_F(NetTest, SignInOnDemandAnswersAtOnceOrShowsTheBoxThatFits) {
    // Signed in and online: true, no box, no delegate call.
    net.OnUserLoggedIn(Qo::String("123456"), "Ada");
    Connect(true);
    net.Update();
    EXPECT_TRUE(net.ForceSignInIfNeeded(record.Done()));
    rig.Ticks(3);
    EXPECT_EQ(rig.layer->shown.Get(), nullptr);

    // No connection, with a player recorded: the "GO_ONLINE" box, false, the delegate never
    // called.
    Connect(false);
    net.Update();
    EXPECT_FALSE(net.ForceSignInIfNeeded(record.Done()));
    rig.Ticks(3);
    ASSERT_NE(rig.layer->shown.Get(), nullptr);
    EXPECT_EQ(Utf8(rig.layer->shown->m_Text), "GO_ONLINE");
    EXPECT_EQ(rig.layer->shown->m_Kind, 2u);
    EXPECT_EQ(rig.layer->shown->m_Priority, 1);
    auto* box = static_cast<cGUIDefaultMsgBoxInstance*>(rig.layer->shown.Get());
    ASSERT_EQ(box->m_ButtonCount, 1);
    EXPECT_EQ(std::string(box->m_Buttons[0].caption.getText(), size_t(box->m_Buttons[0].caption.getLength())),
              "MBOK");
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(3);

    // A connection Update has not copied: the sign-in message, then the delegate hears false.
    Connect(true);
    EXPECT_FALSE(net.ForceSignInIfNeeded(record.Done()));
    rig.Ticks(3);
    ASSERT_NE(rig.layer->shown.Get(), nullptr);
    EXPECT_EQ(Utf8(rig.layer->shown->m_Text), "SIGNIN_GAMECENTER");
    EXPECT_TRUE(record.done.empty());
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(4);
    EXPECT_EQ(record.done, std::vector<bool>{false});
}

TEST_F(NetTest, ACancelledSignInNeverCallsItsDelegate) {
    Connect(true);
    EXPECT_FALSE(net.ForceSignInIfNeeded(record.Done()));
    rig.Ticks(3);
    ASSERT_NE(rig.layer->shown.Get(), nullptr);
    PlatformLib::gProcessManager.Reset();
    rig.Ticks(3);
    EXPECT_TRUE(record.done.empty());
}

} // namespace
