/*
 * Drives a real client connection against a scripted loopback server and a hand-advanced clock,
 * then compares what the server received, the states the client reported and the timers it holds.
 * A test starts the server, hands parameters to the connection and ticks until a state or internal
 * step is reached; control replies can be scripted beforehand to force refusals or short messages.
 * The later tests exercise the credential cache, which is static state shared by connections, so
 * it has to be reset wherever a test needs an empty one. Server, control object and connection
 * come from the fixture.
 */
#include "ConnectionFixture.h"
#include "CredentialFile.h"

#include "PlatformLib/SaveFileJob.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace connectiontest {
namespace {

using qotest::WireBytes;

// Numbers outside the known range must not index past the tables: names fall back to an empty
// text, and the metric number falls back to 17, the same value GSAT_DeviceID gives. That shared 17
// matters later, because sign-in telemetry is recorded for numbers up to 16 only.
TEST(GameServerTypesTest, NamesNumbersAndLocations) {
    EXPECT_EQ(str(GetAuthTypeName(GSAT_Orsk)), "Orsk");
    EXPECT_EQ(str(GetAuthTypeName(eGameServerAuthenticationType(15))), "");
    EXPECT_EQ(str(GetAuthTypeName(eGameServerAuthenticationType(-1))), "");
    EXPECT_EQ(MetricSYSIDFromAuthType(GSAT_DeviceID), 17);
    EXPECT_EQ(MetricSYSIDFromAuthType(eGameServerAuthenticationType(20)), 17);
    EXPECT_EQ(MetricSYSIDFromAuthType(GSAT_GameCenter), 2);
    EXPECT_EQ(GetGSPlatform(), 5);

    // A location holds two texts, and "-" is what each getter returns when its text was absent
    // from the message. The expected values therefore distinguish a missing field from an empty
    // one.
    struct Case {
        WireBytes bytes;
        std::string first, second;
    } cases[] = {
        {{}, "-", "-"},
        {MessageBytes().text8("EU"), "EU", "-"},
        {MessageBytes().text8("EU").text8("Lakeside"), "EU", "Lakeside"},
        // Texts over their fields are cut; the rest of each is skipped.
        {MessageBytes().text8("EUROPE").text8(std::string(70, 'x')), "EURO", std::string(64, 'x')},
        // A text8 whose length runs past the end keeps what is there.
        {{9, 'A', 'B'}, "AB", "-"},
    };
    for (const Case& c : cases) {
        // Whatever the length bytes claim, the reader is bounded by the size given here. For the
        // bytes 9, A, B the prefix asks for nine characters but two remain, so the first text
        // becomes "AB" and the second, with nothing left to read, stays "-".
        ReadBuffer buffer =
            ReadBuffer::Attach(reinterpret_cast<const char*>(c.bytes.data()), int(c.bytes.size()));
        GeoLocation location = GeoLocation::Read(buffer);
        EXPECT_EQ(str(location.GetFirst()), c.first);
        EXPECT_EQ(str(location.GetSecond()), c.second);
    }
}

// The requests the client sends, as the server must get them.
WireBytes setTitleBytes(const std::string& language, uint64_t device) {
    return MessageBytes().u8('U').u8(5).text8("VN_IOS").u8(5).u64(device).text8(language);
}

// Walks one connection through its whole life so that each control message is produced once, in
// the order title, register, sign-in, keep-alive, sign-out, disconnect. Any change to field order,
// width or text prefix shows up here as a byte difference, which makes this the test to consult
// before touching a message layout.
TEST_F(ConnectionTest, TheServerGetsAllSixControlMessagesByteExact) {
    // The server sends no idle packets here, so the long tick below leaves the link silent, yet at
    // 10.5 s it is still well short of the 31 s after which the client would drop it.
    startControl(false);
    GameServerConnectionParams p = params(GSAT_DeviceID, "device-1");
    p.m_Build = Qo::String("B7");
    p.m_ExtraFlag = true;
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    tick(10.5); // silent for more than 10 s: a keep-alive
    tick(0.01);
    connection->Signout();
    tick(0.01);
    connection->Stop();
    ASSERT_TRUE(runUntil([&] { return connection->GetState() == eProcessState::Finished; }, 500));
    // One more tick after the process has finished gives the disconnect message, the last frame, a
    // chance to arrive before the packets are compared.
    tick(0.01);

    const std::string language = str(System::Get()->GetLanguage());
    const uint64_t device = System::Get()->GetDeviceID();
    // The user id and key are made up by the server during registration, so the expected sign-in
    // message can be built only after the run, from the account the server stored under this auth
    // id.
    const ControlServer::Account account = control->Accounts().at("device-1");
    // The auth data in the register message was not set by the test: the client derives it from
    // the auth id, giving {"Common":"device-1"}. The trailing 1 in both the register and sign-in
    // messages goes with the extra flag set above. Keep-alive, sign-out and disconnect are bare
    // commands 2, 6 and 3 with no body.
    std::vector<WireBytes> expected = {
        setTitleBytes(language, device),
        MessageBytes()
            .u8('U')
            .u8(0)
            .u8(15)
            .text8("Pat")
            .text8("VN_IOS")
            .u8(9)
            .text8("device-1")
            .text8("")
            .text16("{\"Common\":\"device-1\"}")
            .u8(5)
            .u8(1),
        MessageBytes()
            .u8('U')
            .u8(1)
            .u8(15)
            .u16(2020)
            .text8("VN_IOS")
            .text8("B7")
            .u64(account.userId)
            .text8(account.key)
            .text8("Pat")
            .text8("device-1")
            .u64(device)
            .u8(5)
            .text8(language)
            .u8(7)
            .u8(1),
        MessageBytes().u8('U').u8(2),
        MessageBytes().u8('U').u8(6),
        MessageBytes().u8('U').u8(3),
    };
    EXPECT_EQ(language, "fr-CA");
    EXPECT_EQ(server->Packets(0), expected);
}

// Without usable credentials the connection must rest in Connected. The 50 ticks cover 2.5 s,
// several times the initial 0.5 s back-off, so a sign-in that was merely delayed would still
// appear in the command list.
TEST_F(ConnectionTest, NoCredentialsEndConnected) {
    startControl();
    connectPlain();
    ASSERT_TRUE(reach(Connected));
    for (int i = 0; i < 50; ++i)
        tick(0.05);
    EXPECT_TRUE(stateIs(Connected));
    EXPECT_EQ(controlCommands(), std::vector<uint8_t>{ControlServer::SetTitleID});
    EXPECT_EQ(log.states, (std::vector<int>{Connecting, Connected}));
    EXPECT_EQ(str(connection->GetLocation().GetFirst()), "EU");
    EXPECT_EQ(connection->GetTitleValue(), 3u);
    EXPECT_EQ(str(connection->GetTitleText()), "welcome");
}

// Covers both halves of the credential cache: a first sign-in has to register and writes the
// obtained id and key to disk, and a later start reads them back and skips registration. The
// command list across both runs is 5, 0, 1 and then 5, 1.
TEST_F(ConnectionTest, DeviceIdRegistersSignsInAndSavesTheCache) {
    startControl();
    control->SetSigninReply(std::string("Pinwheel"), uint8_t(9));
    GameServerConnectionParams p = params(GSAT_DeviceID, "device-1");
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(controlCommands(), (std::vector<uint8_t>{ControlServer::SetTitleID, ControlServer::Register,
                                                       ControlServer::Signin}));
    EXPECT_EQ(log.states, (std::vector<int>{Connecting, SigningIn, SignedIn}));
    EXPECT_EQ(str(connection->GetUserName()), "Pinwheel");
    EXPECT_EQ(connection->GetSigninReplyByte(), 9);
    const ControlServer::Account account = control->Accounts().at("device-1");
    EXPECT_EQ(connection->GetUserID(), account.userId);
    // DeviceID's telemetry number is above 16: nothing recorded.
    EXPECT_TRUE(sink.calls.empty());

    // Saved with the player's data mode, at the encrypted level.
    Qo::EmbeddedString<1024> path = System::Get()->GetExternalCacheFilePath(Qo::PureString("Misc.dat"));
    // The path text is copied with its explicit length into a std::string, which supplies the
    // terminator stat needs. The file must be readable and writable by its owner alone, as it
    // holds sign-in keys.
    struct stat info {};
    ASSERT_EQ(stat(std::string(path.getText(), size_t(path.getLength())).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A fresh root loads the file and signs in without registering.
    connection = nullptr;
    GameServer::Reset();
    // The cache is static, so this check proves that the reset emptied it. Without that, the entry
    // found further down could be a leftover in memory rather than one read from the file.
    EXPECT_EQ(GameServerConnection::GetUserInfoCount(), 0);
    connection = GameServer::Get()->GetConnection();
    // Connecting has to wait until the process reaches its Work state, because the cache file is
    // loaded during start-up. The last used auth id comes back from the file too, not just the
    // entry.
    ASSERT_TRUE(runUntil([&] { return connection->GetState() == eProcessState::Work; }, 10));
    EXPECT_EQ(GameServerConnection::GetUserInfoCount(), 1);
    EXPECT_EQ(str(GameServerConnection::GetLastUserAuthID()), "device-1");
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(controlCommands(),
              (std::vector<uint8_t>{ControlServer::SetTitleID, ControlServer::Register, ControlServer::Signin,
                                    ControlServer::SetTitleID, ControlServer::Signin}));
}

// The boundary is the telemetry number, not the provider as such: GSAT_GameCenter maps to 2 and
// yields one record tagged SYSID2, while GSAT_DeviceID maps to 17 and yields none. Both cases run
// over the same link, since signing out returns to Connected and the next Connect call can sign in
// from there.
TEST_F(ConnectionTest, OnlyProvidersNumberedUpTo16AreRecordedAtSignIn) {
    startControl();
    struct Case {
        int authType;
        std::vector<RecordingSink::Call> calls;
    } cases[] = {
        {GSAT_GameCenter, {{"SYSID2", 2, "G:1"}}},
        {GSAT_DeviceID, {}},
    };
    for (const Case& c : cases) {
        sink.calls.clear();
        GameServerConnectionParams p = params(c.authType, "G:1");
        connection->Connect(p);
        ASSERT_TRUE(reach(SignedIn));
        EXPECT_EQ(sink.calls, c.calls) << c.authType;
        connection->Signout();
        ASSERT_TRUE(reach(Connected));
    }
}

// One scripted title reply and what the getters must return after it. Fields the reply doesn't
// reach keep their defaults: "-" for the location texts, 0 for the value and an empty text.
struct TitleCase {
    WireBytes reply;
    std::string first, second;
    uint32_t value;
    std::string text;
};

// Replies may end after any group of fields, and a short one is still a success as long as its
// result byte is 0. In the third case the final byte 1 is a text length with no character behind
// it, so the text comes out empty while the value 7 before it is kept.
TEST_F(ConnectionTest, TitleRepliesAreReadByTheFieldsTheyHold) {
    startControl();
    const TitleCase cases[] = {
        {MessageBytes().u8(0), "-", "-", 0, ""},
        {MessageBytes().u8(0).text8("EU").text8("Lakeside"), "EU", "Lakeside", 0, ""},
        {MessageBytes().u8(0).text8("EU").text8("Lakeside").u32(7).u8(1), "EU", "Lakeside", 7, ""},
        // Server texts over their fields are cut, the rest skipped.
        {MessageBytes().u8(0).text8("EUROPE").text8(std::string(70, 'x')).u32(9).text8(std::string(200, 'w')),
         "EURO", std::string(64, 'x'), 9, std::string(128, 'w')},
    };
    for (const TitleCase& c : cases) {
        control->Script(ControlServer::SetTitleID, c.reply);
        connectPlain();
        ASSERT_TRUE(reach(Connected));
        EXPECT_EQ(str(connection->GetLocation().GetFirst()), c.first);
        EXPECT_EQ(str(connection->GetLocation().GetSecond()), c.second);
        EXPECT_EQ(connection->GetTitleValue(), c.value);
        EXPECT_EQ(str(connection->GetTitleText()), c.text);
        // The title is requested once per link, so each case has to take the link down and wait
        // for Idle before the next scripted reply can be used. Passing false keeps the client from
        // reconnecting by itself in between.
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
    }
}

// Success depends on what the reply carries and not on the result code alone: both 0 and 64 need a
// user id and a key. A scripted reply is used once, after which the server answers normally, and
// that is how the second registration succeeds.
TEST_F(ConnectionTest, RegisterRepliesOf0And64SucceedOnlyWithIdAndKey) {
    startControl();
    // The account must exist on the server beforehand, because the sign-in that follows presents
    // id 555 and key k555 taken from the scripted reply.
    control->AddAccount("known", {555, "k555"});
    // 64 with id and key is a success like 0.
    control->Script(ControlServer::Register, WireBytes(MessageBytes().u8(64).u64(555).text8("k555")));
    GameServerConnectionParams p = params(GSAT_DeviceID, "dev-64");
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(connection->GetUserID(), 555u);
    connection->Disconnect(false);
    ASSERT_TRUE(reachStep(GSCS_Idle));

    // Accepted without the key: error 4, back to Ready, registered again after the back-off.
    GameServerConnection::ResetUserInfoCache();
    // This reply accepts the registration and gives id 556 but stops before the key, so there is
    // nothing to sign in with. The cache was emptied first to make sure the client has to register
    // at all.
    control->Script(ControlServer::Register, WireBytes(MessageBytes().u8(0).u64(556)));
    GameServerConnectionParams q = params(GSAT_DeviceID, "dev-nokey");
    connection->Connect(q);
    // Five requests are title, register and sign-in from the first link plus title and register
    // from the second. The server has seen the registration at that point, but the client may not
    // have handled the answer, hence the second wait for the step to change.
    ASSERT_TRUE(runUntil([&] { return control->Requests().size() == 5; }, 3000));
    ASSERT_TRUE(runUntil([&] { return !stepIs(GSCS_WaitRegister); }, 100));
    EXPECT_TRUE(stepIs(GSCS_Ready));
    EXPECT_EQ(connection->GetErrorCode(), 4);
    // The reported state stays SigningIn although the internal step fell back to Ready: a retry is
    // pending, so observers aren't told that signing in was abandoned.
    EXPECT_TRUE(stateIs(SigningIn));
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(controlCommands(), (std::vector<uint8_t>{5, 0, 1, 5, 0, 0, 1}));
}

// A sign-in reply can carry a name, a byte, both or neither, and the count of bytes left decides
// which. After the result 0, a single 7 is taken as the reply byte; read as a text it would be a
// length of seven with nothing behind it, and the sent name "Pat" would be lost.
TEST_F(ConnectionTest, SigninRepliesKeepTheSentNameWithoutOne) {
    startControl();
    struct Case {
        WireBytes reply;
        std::string name;
        int byte;
    } cases[] = {
        {MessageBytes().u8(0), "Pat", 0},
        // Two bytes: the second is the reply byte, not a name.
        {MessageBytes().u8(0).u8(7), "Pat", 7},
        {MessageBytes().u8(0).text8("Quill").u8(3), "Quill", 3},
    };
    for (const Case& c : cases) {
        control->Script(ControlServer::Signin, c.reply);
        GameServerConnectionParams p = params(GSAT_DeviceID, "dev-1");
        connection->Connect(p);
        ASSERT_TRUE(reach(SignedIn));
        EXPECT_EQ(str(connection->GetUserName()), c.name);
        EXPECT_EQ(connection->GetSigninReplyByte(), c.byte);
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
    }
}

// Each case starts with an id and key in the parameters, so the client goes straight from the
// title (5) to sign-in (1). What follows depends on the result: 0 then 1 for a new registration, 1
// alone for a plain retry, nothing when there is no auth id to register.
TEST_F(ConnectionTest, SigninResultsDecideBetweenRegisteringAgainAndRetrying) {
    startControl();
    struct Case {
        uint8_t result;
        bool withAuthId;
        std::vector<uint8_t> commands;
        eGameServerConnectionState end;
        std::vector<int> errors;
    } cases[] = {
        // 66 forgets the stored id and key, then registers; 67 registers again.
        {66, true, {5, 1, 0, 1}, SignedIn, {}},
        {67, true, {5, 1, 0, 1}, SignedIn, {}},
        // 66 with nothing to register with ends Connected.
        {66, false, {5, 1}, Connected, {}},
        // Any other code is reported and retried after the back-off.
        {9, true, {5, 1, 1}, SignedIn, {9}},
    };
    for (const Case& c : cases) {
        // A new control object per case gives an empty request list, so the commands can be
        // compared from the start. The account 900 has to be added again, since it lived in the
        // previous object.
        control = std::make_unique<ControlServer>(*server);
        control->AddAccount("dev-1", {900, "k900"});
        control->Script(ControlServer::Signin, WireBytes(MessageBytes().u8(c.result)));
        log.errors.clear();
        GameServerConnectionParams p = params(GSAT_DeviceID, c.withAuthId ? "dev-1" : "");
        p.m_UserID = 900;
        p.m_UserKey = Qo::String("k900");
        connection->Connect(p);
        ASSERT_TRUE(runUntil([&] { return control->Requests().size() == c.commands.size(); }, 3000));
        double refusedAt = channeltest::clockSeconds();
        ASSERT_TRUE(reach(c.end));
        // These 100 ticks add 5 s after the end state is reached. They catch a client that would
        // go on sending, for instance one that kept trying to sign in after 66 without an auth id.
        for (int i = 0; i < 100; ++i)
            tick(0.05);
        EXPECT_TRUE(stateIs(c.end)) << int(c.result);
        EXPECT_EQ(controlCommands(), c.commands) << int(c.result);
        EXPECT_EQ(log.errors, c.errors) << int(c.result);
        if (c.result == 9) {
            EXPECT_GE(channeltest::clockSeconds() - refusedAt, 0.5);
        }
        if (c.end == SignedIn && c.result == 66) {
            // After 66 the old id 900 must be gone: the registration that followed produced
            // another account, and its id replaces the refused one.
            EXPECT_NE(connection->GetUserID(), 900u);
        }
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
    }
}

// The time is taken when the first request reaches the server, which is slightly before the client
// learns of the refusal. The gap measured is thus at least the back-off, and the check can be a
// plain lower bound of 0.5 s.
TEST_F(ConnectionTest, ARefusedTitleIsRetriedAfterTheBackoff) {
    startControl();
    control->Script(ControlServer::SetTitleID, WireBytes(MessageBytes().u8(3)));
    connectPlain();
    ASSERT_TRUE(runUntil([&] { return control->Requests().size() == 1; }, 3000));
    double refusedAt = channeltest::clockSeconds();
    ASSERT_TRUE(runUntil([&] { return control->Requests().size() == 2; }, 3000));
    EXPECT_GE(channeltest::clockSeconds() - refusedAt, 0.5);
    ASSERT_TRUE(reach(Connected));
    EXPECT_EQ(controlCommands(), (std::vector<uint8_t>{5, 5}));
}

TEST_F(ConnectionTest, TheFirstSigninStartsInTheTickTheTitleIsAccepted) {
    startControl();
    GameServerConnectionParams p = params(GSAT_DeviceID, "dev-1");
    connection->Connect(p);
    ASSERT_TRUE(reachStep(GSCS_WaitTitleID));
    // The loop looks at the step after each tick, so finding Register right after WaitTitleID
    // means that the client passed through Ready within a single tick. Were the start left to the
    // next tick, Ready would be seen here.
    ASSERT_TRUE(runUntil([&] { return !stepIs(GSCS_WaitTitleID); }, 3000));
    EXPECT_TRUE(stepIs(GSCS_Register));
    // The timer still equals the full delay: it is loaded when the attempt starts, and no time has
    // been taken off it yet.
    EXPECT_EQ(connection->GetSigninTimer(), connection->GetSigninDelay());
}

size_t countCommand(const std::vector<uint8_t>& commands, uint8_t command) {
    return size_t(std::count(commands.begin(), commands.end(), command));
}

// Two separate clocks are checked: silence from the client triggers a keep-alive after 10 s, and
// silence from the server drops the link after 31 s. Sending keep-alives doesn't extend the second
// one, as only received packets count.
TEST_F(ConnectionTest, KeepAliveAfter10SilentSecondsAndDropAfter31WithoutPackets) {
    startControl(false); // no idle packets from the server
    connectPlain();
    ASSERT_TRUE(reach(Connected));
    const double start = channeltest::clockSeconds();
    // Advances to a time measured from the moment Connected was seen, so the checkpoints don't
    // accumulate rounding. A checkpoint can be overshot by up to one tick of 0.1 s, which is why
    // the limits below leave some margin.
    auto at = [&](double seconds) {
        while (channeltest::clockSeconds() - start < seconds)
            tick(0.1);
    };
    at(9.8);
    EXPECT_EQ(countCommand(controlCommands(), ControlServer::KeepAlive), 0u);
    at(10.5);
    EXPECT_EQ(countCommand(controlCommands(), ControlServer::KeepAlive), 1u);
    // A packet of one byte counts as traffic: the 31 s run from it.
    at(20);
    server->SendPacket(0, qotest::idlePacket);
    // At 45 s the link is past 31 s in total but only 25 s from the packet sent at 20, so it must
    // be up. The limit then falls at 20 + 31 = 51 s, just before the next checkpoint at 51.5.
    at(45);
    EXPECT_TRUE(stateIs(Connected));
    EXPECT_EQ(server->ConnectionCount(), 1u);
    at(51.5);
    EXPECT_TRUE(stateIs(Disconnected));
    // The link had reached Ready: the first reconnect waits 0.5 s.
    const double droppedAt = channeltest::clockSeconds();
    ASSERT_TRUE(reach(Connecting, 200, 0.01));
    EXPECT_NEAR(channeltest::clockSeconds() - droppedAt, 0.5, 0.05);
    ASSERT_TRUE(reach(Connected));
    EXPECT_EQ(server->ConnectionCount(), 2u);
}

// A hundred ticks of 1 s is more than three times the 31 s limit, so the link survives on the idle
// packets alone. The packet for the unknown letter Z must neither close the link nor create a
// channel for itself, hence the fixed channel count.
TEST_F(ConnectionTest, IdlePacketsKeepTheLinkAndUnknownChannelsAreDropped) {
    startControl(true);
    connectPlain();
    ASSERT_TRUE(reach(Connected));
    server->SendPacket(0, {'Z', 1, 2, 3});
    for (int i = 0; i < 100; ++i)
        tick(1.0);
    EXPECT_TRUE(stateIs(Connected));
    EXPECT_EQ(server->ConnectionCount(), 1u);
    EXPECT_EQ(connection->GetChannelCount(), 2); // the root's transactions and server events
}

// A server whose certificate names another host: every attempt fails in the handshake.
TEST_F(ConnectionTest, ABadCertificateGetsNoCredentialsAndRetriesOnlyAtBackoffTimes) {
    startControl(true, &qotest::TestCertificates::get().wrongHost);
    // An entry is placed in the cache first so that the end of the test can show that repeated
    // handshake failures neither change nor remove stored credentials.
    GameServerConnection::SetUserInfo(Qo::PureString("dev-1"), 42, Qo::PureString("k42"));
    struct Attempt {
        double at;
        double delay;
    };
    std::vector<Attempt> attempts;
    // Notes the time and the delay in force whenever an attempt begins. The delay seen at one
    // attempt is the wait that precedes the next, which is why the checks below pair the gap
    // between two attempts with the delay of the earlier one.
    struct Recorder {
        void OnState(eGameServerConnectionState state) {
            if (state == Connecting)
                attempts->push_back({channeltest::clockSeconds(), connection->GetReconnectDelay()});
        }
        std::vector<Attempt>* attempts;
        GameServerConnection* connection;
    } recorder{&attempts, connection.Get()};
    connection->GetStateEvent().RegisterEventHandler(
        Qo::Delegate<void(eGameServerConnectionState)>::create<Recorder, &Recorder::OnState>(recorder));
    GameServerConnectionParams p = params(GSAT_DeviceID, "dev-1");
    connection->Connect(p);
    // The run must be long enough for the delay to pass 60 s. At its fastest growth it goes 0.5,
    // 1, 2 and so on up to 32 and 64, whose sum is 127.5 s; slower growth needs more attempts, and
    // 400 s leaves room for that.
    while (channeltest::clockSeconds() < 400)
        tick(0.05);
    // The handler refers to a local object, so it has to be removed before that object goes out of
    // scope; the background event and the teardown could otherwise call into it.
    connection->GetStateEvent().UnregisterEventHandler(&recorder);

    ASSERT_GE(attempts.size(), 6u);
    for (size_t i = 1; i < attempts.size(); ++i) {
        // Each attempt waits at least the delay drawn for it.
        EXPECT_GE(attempts[i].at - attempts[i - 1].at, attempts[i - 1].delay) << i;
        const double last = attempts[i - 1].delay, next = attempts[i].delay;
        // Below 60 the next delay lies between the last one and its double, and from 60 on it
        // stays put. The largest possible value is therefore just under 120: a delay of 59 may
        // grow to 118, after which it no longer changes.
        if (last < 60) {
            EXPECT_GE(next, last) << i;
            EXPECT_LE(next, 2 * last) << i;
        } else {
            EXPECT_EQ(next, last) << i;
        }
        EXPECT_LT(next, 120) << i;
    }
    EXPECT_GE(attempts.back().delay, 60);
    // No application packet may arrive on any connection the server accepted, since the client has
    // to stop at the certificate check before it sends a title or credentials.
    for (size_t i = 0; i < server->ConnectionCount(); ++i)
        EXPECT_TRUE(server->Packets(i).empty());
    EXPECT_TRUE(log.states.size() >= 2 && log.states[1] == Disconnected);
    uint64_t id = 0;
    Qo::String key;
    ASSERT_TRUE(GameServerConnection::GetUserInfo(Qo::PureString("dev-1"), id, key));
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(str(key), "k42");

    // The game pausing puts the back-off back to its start.
    System::Get()->EnterBackgroundEvent.Trigger();
    EXPECT_EQ(connection->GetReconnectDelay(), 0.5);
    EXPECT_EQ(connection->GetReconnectTimer(), 0.5);
    EXPECT_EQ(connection->GetSigninDelay(), 0.5);
    // Unlike the reconnect timer, which is loaded with the starting delay, the sign-in timer is
    // cleared, leaving no wait before the next sign-in.
    EXPECT_EQ(connection->GetSigninTimer(), 0.0);
}

// Losing the link is not a judgement on the credentials. Whether the peer closes or just goes
// quiet, the client must free its channel, arm the reconnect timer and leave the stored entry
// alone.
TEST_F(ConnectionTest, LinkFaultsDisconnectAndKeepTheCache) {
    struct Case {
        const char* name;
        std::function<void(qotest::LoopbackGameServer&, ControlServer&)> fault;
        // The fault strikes once the link is up (Connected), else while the title waits.
        bool whenConnected;
    } cases[] = {
        {"closed mid-frame",
         [](qotest::LoopbackGameServer& s, ControlServer&) {
             // The four length bytes announce a frame of 40 bytes, but two follow before the
             // close. The client is left holding an incomplete frame, which must end in a normal
             // disconnect and not in a wait for the rest.
             s.SendApplication(0, {0, 0, 0, 40, 'U', 0});
             s.Close(0);
         },
         true},
        // The title's reply never comes (the handshake does).
        {"title reply held past 31 s",
         [](qotest::LoopbackGameServer&, ControlServer& control) {
             control.Script(ControlServer::SetTitleID, std::nullopt);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServerConnection::SetUserInfo(Qo::PureString("keep"), 7, Qo::PureString("k7"));
        startControl(false);
        // This fault has to be in place before connecting, because the client asks for the title
        // as soon as the link is up and the normal answer would go out at once.
        if (!c.whenConnected)
            c.fault(*server, *control);
        connectPlain();
        if (c.whenConnected) {
            ASSERT_TRUE(reach(Connected));
            c.fault(*server, *control);
        }
        const double linkUp = channeltest::clockSeconds();
        ASSERT_TRUE(reach(Disconnected, 4000, 0.05));
        if (!c.whenConnected) {
            EXPECT_GT(channeltest::clockSeconds() - linkUp, 31.0);
        }
        ASSERT_TRUE(reachStep(GSCS_Idle));
        EXPECT_EQ(connection->GetTCPChannel(), nullptr);
        EXPECT_GT(connection->GetReconnectTimer(), 0);
        uint64_t id = 0;
        Qo::String key;
        EXPECT_TRUE(GameServerConnection::GetUserInfo(Qo::PureString("keep"), id, key));
        connection->Disconnect(false);
        server->Stop();
        server.reset();
        // Lets the client run on after the server object is gone, before the next case starts a
        // new one.
        for (int i = 0; i < 5; ++i)
            tick(0.01);
    }
}

// For 10 s without a network the server must see no attempt at all, and the state stays
// Disconnected. The wish to connect is remembered: once the network is back the link comes up
// without another Connect call.
TEST_F(ConnectionTest, WithoutANetworkNoChannelIsOpened) {
    startControl();
    setNetwork(NetworkType_NotReachable);
    connectPlain();
    for (int i = 0; i < 200; ++i)
        tick(0.05);
    EXPECT_EQ(server->ConnectionCount(), 0u);
    EXPECT_TRUE(stateIs(Disconnected));
    setNetwork(NetworkType_Local);
    ASSERT_TRUE(reach(Connected));
}

TEST_F(ConnectionTest, AnEmptyHostStaysIdle) {
    // The credentials given afterwards are usable, so the missing host is the one thing that holds
    // the client back. No state event may fire either, as nothing was attempted.
    connection->Connect(Qo::PureString(""), Qo::PureString("VN_IOS"), 2020, CT_SSL);
    GameServerConnectionParams p;
    p.m_AuthID = Qo::String("dev-1");
    p.m_AuthType = GSAT_DeviceID;
    connection->Connect(p);
    for (int i = 0; i < 100; ++i)
        tick(0.05);
    EXPECT_TRUE(stepIs(GSCS_Idle));
    EXPECT_TRUE(stateIs(Disconnected));
    EXPECT_EQ(connection->GetTCPChannel(), nullptr);
    EXPECT_TRUE(log.states.empty());
}

// Calls made at the wrong moment must be ignored without side effects, and this test makes them in
// Idle, while the title is awaited, in Ready and on the way down. The single connection counted
// near the end shows that none of them opened a second link.
TEST_F(ConnectionTest, OperationsOutsideTheirStepsChangeNothing) {
    startControl(false);
    // In Idle: Disconnect and Signout do nothing.
    connection->Disconnect(true);
    connection->Signout();
    EXPECT_TRUE(stepIs(GSCS_Idle));
    EXPECT_FALSE(connection->GetReconnectWanted());
    // Connecting: no disconnect message on the way down.
    connectPlain();
    ASSERT_TRUE(reachStep(GSCS_WaitTitleID));
    // A Connect call with another host during link setup must not redirect the attempt under way,
    // so the host still reads as the server's own address.
    connection->Connect(Qo::PureString("other:1"), Qo::PureString("X"), 1, CT_Normal);
    EXPECT_EQ(str(connection->GetHost()), server->Address());
    ASSERT_TRUE(reach(Connected));
    connection->Signout();
    EXPECT_TRUE(stepIs(GSCS_Ready));

    // Ready without credentials: the parameters are copied, step and state stay.
    GameServerConnectionParams p = params(0, "anon");
    p.m_UserName = Qo::String("Newname");
    connection->Connect(p);
    EXPECT_TRUE(stepIs(GSCS_Ready));
    EXPECT_TRUE(stateIs(Connected));
    EXPECT_EQ(str(connection->GetUserName()), "Newname");
    EXPECT_EQ(str(connection->GetAuthData()), "{\"Common\":\"anon\"}");
    for (int i = 0; i < 20; ++i)
        tick(0.05);
    EXPECT_TRUE(stateIs(Connected)); // type 0, no secret, nothing stored: not usable

    // With credentials: Connecting for one tick, then SigningIn.
    GameServerConnectionParams q = params(GSAT_DeviceID, "dev-1");
    // Auth data supplied by the caller is used as it is; the {"Common":...} text is built only
    // when none was given, as with "anon" above.
    q.m_AuthData = Qo::String("{\"own\":1}");
    log.states.clear();
    connection->Connect(q);
    EXPECT_EQ(str(connection->GetAuthData()), "{\"own\":1}");
    EXPECT_TRUE(stateIs(Connecting));
    tick(0.01);
    EXPECT_TRUE(stateIs(SigningIn));
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(log.states, (std::vector<int>{Connecting, SigningIn, SignedIn}));

    // Disconnect sends no disconnect message; a second one on the way down changes nothing;
    // Disconnect(false) stays Idle.
    connection->Disconnect(false);
    // A request to reconnect can't override the earlier decision to stay down. It is tried twice,
    // first right after the call and then in WaitDisconnect, as the two moments are different
    // steps.
    connection->Disconnect(true);
    EXPECT_FALSE(connection->GetReconnectWanted());
    tick(0.01);
    EXPECT_TRUE(stepIs(GSCS_WaitDisconnect));
    connection->Disconnect(true);
    EXPECT_FALSE(connection->GetReconnectWanted());
    ASSERT_TRUE(reachStep(GSCS_Idle));
    // Ten seconds is far beyond the starting back-off of 0.5 s, so a reconnect that was wrongly
    // left pending would have shown up as a second connection.
    for (int i = 0; i < 100; ++i)
        tick(0.1);
    EXPECT_TRUE(stepIs(GSCS_Idle));
    EXPECT_EQ(server->ConnectionCount(), 1u);
    EXPECT_EQ(countCommand(controlCommands(), ControlServer::Disconnect), 0u);

    // A stop while Connecting sends none either; one from Connected on does.
    connectPlain();
    ASSERT_TRUE(reach(Connecting));
    connection->Stop();
    ASSERT_TRUE(runUntil([&] { return connection->GetState() == eProcessState::Finished; }, 500));
    for (int i = 0; i < 5; ++i)
        tick(0.01);
    EXPECT_EQ(countCommand(controlCommands(), ControlServer::Disconnect), 0u);
}

// The root object refuses to connect until it has been given parameters, then passes them to its
// connection. The second half checks the event path: a packet on channel E is handed to the
// listeners whose type equals its second byte, in the order they were added.
TEST_F(ConnectionTest, TheRootConnectsOnlyOnceSetUpAndDispatchesServerEvents) {
    startControl();
    GameServer& root = *GameServer::Get();
    root.Connect();
    tick(0.01);
    EXPECT_TRUE(stepIs(GSCS_Idle));
    EXPECT_FALSE(root.IsSetUp());
    GameServerConnectionParams p = params(GSAT_DeviceID, "dev-1");
    root.Setup(p);
    EXPECT_TRUE(root.IsSetUp());
    root.Connect();
    EXPECT_TRUE(stateIs(Connecting));
    ASSERT_TRUE(reach(SignedIn));

    // Records how many bytes are left on entry and then consumes one, which makes a shared read
    // position visible. For the event with payload 1, 2 the first listener sees 2 bytes and the
    // second sees 1; the length check is there for the event without payload, where both see 0.
    struct Listener : GameServerChannel {
        explicit Listener(char type) : GameServerChannel(nullptr, type, Qo::String("listener")) {}
        void OnDataReceived(ReadBuffer& buffer) override {
            remaining.push_back(buffer.GetRemaining());
            if (buffer.GetRemaining() > 0)
                buffer.ReadUInt8();
        }
        std::vector<int> remaining;
    } first(7), second(7), other(8);
    root.GetEventManager()->AddListener(&first);
    root.GetEventManager()->AddListener(&other);
    root.GetEventManager()->AddListener(&second);
    server->SendPacket(0, {'E', 7});
    server->SendPacket(0, {'E', 7, 1, 2});
    for (int i = 0; i < 20; ++i)
        tick(0.01);
    // Each sees the packet as the one before left it.
    EXPECT_EQ(first.remaining, (std::vector<int>{0, 2}));
    EXPECT_EQ(second.remaining, (std::vector<int>{0, 1}));
    EXPECT_TRUE(other.remaining.empty());
    // The listeners are local objects registered by address, so they must be taken out before the
    // function returns and destroys them.
    root.GetEventManager()->RemoveListener(&first);
    root.GetEventManager()->RemoveListener(&second);
    root.GetEventManager()->RemoveListener(&other);
}

// Both values are one byte over their limit: 65 against 64 for the title id, 256 against 255 for
// the key. Truncation is acceptable for incoming display texts but not for values that identify
// us, so the message is withheld entirely. The long title stops everything, while the long key
// still lets the title request through.
TEST_F(ConnectionTest, OurValuesOverTheirFieldsEndTheRequestWithNothingSent) {
    startControl();
    struct Case {
        const char* name;
        std::string title, key;
        std::vector<uint8_t> commands;
        std::vector<int> errors;
    } cases[] = {
        {"title id over 64 bytes", std::string(65, 't'), "", {}, {}},
        // A cut key would be a wrong one: the sign-in is refused with 5.
        {"key over 255 bytes", "VN_IOS", std::string(256, 'k'), {5}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control = std::make_unique<ControlServer>(*server);
        log.errors.clear();
        GameServerConnectionParams p = params(GSAT_DeviceID, "dev-1");
        p.m_TitleID = Qo::String(c.title.c_str());
        // With an id present the client skips registration and goes directly to sign-in, where the
        // long key is used. An id of 0 goes with the empty key of the title case.
        p.m_UserID = c.key.empty() ? 0 : 5;
        p.m_UserKey = Qo::String(c.key.c_str());
        connection->Connect(p);
        for (int i = 0; i < 100; ++i)
            tick(0.01);
        EXPECT_EQ(controlCommands(), c.commands);
        EXPECT_EQ(log.errors, c.errors);
        EXPECT_FALSE(stateIs(SignedIn));
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
    }
}

// Send reports failure to its caller instead of hiding it, and a refused send also costs the link.
// The test brings this about with a server that stops reading, so the bytes pile up until the
// channel gives up.
TEST_F(ConnectionTest, SendReturnsTheChannelsCodeAndARefusedSendEndsTheLink) {
    // Without a channel nothing is dropped silently: the caller gets 4.
    EXPECT_EQ(connection->CreateSendBuffer('T', 4).Get(), nullptr);
    EXPECT_EQ(connection->Send(RCOReference<WriteBuffer>()), TransportClosed);

    // Plain TCP and TLS (whose layer takes the bytes and leaves the full buffer to the channel).
    for (int type : {0, 3}) {
        SCOPED_TRACE(type);
        qotest::LoopbackServerOptions options;
        options.type = type;
        options.echo = false;
        options.smallReceiveBuffer = true;
        startServer(std::move(options));
        control = std::make_unique<ControlServer>(*server);
        connection->Connect(Qo::PureString(server->Address().c_str()), Qo::PureString("VN_IOS"), 2020,
                            eConnectionType(type));
        ASSERT_TRUE(reach(Connected));
        server->Stall();
        int code = 0;
        // Sending goes on until a code other than 0 comes back. The limit of 2000 buffers of 60000
        // bytes, 120 MB in total, keeps the loop finite if the refusal never comes. No tick runs
        // in between, so the failure must come from Send itself.
        for (int i = 0; code == 0 && i < 2000; ++i) {
            RCOReference<WriteBuffer> buffer = connection->CreateSendBuffer('T', 60000);
            ASSERT_NE(buffer.Get(), nullptr);
            std::vector<char> zeros(60000);
            buffer->Write(int(zeros.size()), zeros.data());
            code = connection->Send(buffer);
        }
        EXPECT_EQ(code, TransportClosed);
        // The stopped channel fails the liveness check: the link is rebuilt at the back-off.
        ASSERT_TRUE(reach(Disconnected));
        // The server has to read again before the client retries, or the new connection could not
        // complete its handshake and title exchange.
        server->Resume();
        ASSERT_TRUE(reach(Connected));
        EXPECT_GE(server->ConnectionCount(), 2u);
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
        server->Stop();
        server.reset();
    }
}

// ---- the credential cache file ----------------------------------------------------------------

class CredentialCacheTest : public ::testing::Test {
protected:
    // The cache is static and outlives each test, so it is emptied on both sides: before, against
    // entries left by connection tests, and after, so that none leak into them.
    void SetUp() override { GameServerConnection::ResetUserInfoCache(); }
    void TearDown() override { GameServerConnection::ResetUserInfoCache(); }

    static void load(const std::vector<uint8_t>& bytes) {
        ReadBuffer buffer =
            ReadBuffer::Attach(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        GameServerConnection::LoadUserInfoCache(buffer);
    }
    static std::vector<uint8_t> save() {
        RCOReference<WriteBuffer> buffer = GameServerConnection::SaveUserInfoCache();
        const char* data = buffer->GetData();
        return std::vector<uint8_t>(data, data + buffer->GetLength());
    }
    // True only when the entry exists and both its id and its key match. A damaged entry stored
    // with a wrong id or a shortened key therefore counts as absent.
    static bool has(const std::string& authId, uint64_t id, const std::string& key) {
        uint64_t storedId = 0;
        Qo::String storedKey;
        return GameServerConnection::GetUserInfo(Qo::PureString(authId.c_str()), storedId, storedKey) &&
               storedId == id && str(storedKey) == key;
    }
};

// The first byte is the file version and the second the number of entries. Saving again after a
// load must give the same bytes, so both the entry order and the last id have to survive the trip.
// Version 1 has no last id, which then reads as empty.
TEST_F(CredentialCacheTest, Version2RoundTripsAndVersion1KeepsEntriesButNotTheLastId) {
    GameServerConnection::SetUserInfo(Qo::PureString("a"), 1, Qo::PureString("ka"));
    GameServerConnection::SetUserInfo(Qo::PureString("b"), 2, Qo::PureString("kb"));
    std::vector<uint8_t> saved = save();
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(saved[1], 2);
    GameServerConnection::ResetUserInfoCache();
    load(saved);
    EXPECT_TRUE(has("a", 1, "ka"));
    EXPECT_TRUE(has("b", 2, "kb"));
    EXPECT_EQ(str(GameServerConnection::GetLastUserAuthID()), "b");
    EXPECT_EQ(save(), saved);

    GameServerConnection::ResetUserInfoCache();
    load(qotest::credentialFile(1, {{"a", 1, "ka"}}, ""));
    EXPECT_TRUE(has("a", 1, "ka"));
    EXPECT_EQ(str(GameServerConnection::GetLastUserAuthID()), "");
}

TEST_F(CredentialCacheTest, ACutOrShortFileKeepsWhatCameBefore) {
    // With one-byte text lengths and eight-byte user ids, the header takes 2 bytes and the first
    // entry 2 + 8 + 3, so the second starts at offset 15. Its id runs to 18 and its user id to 26,
    // which puts the cuts at 16 and 20 inside those two fields. Dropping 5 bytes removes the
    // 3-byte last id and two characters of the key.
    const std::vector<uint8_t> whole = qotest::credentialFile(2, {{"a", 1, "ka"}, {"bb", 2, "kbb"}}, "bb");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool a, b;
    } cases[] = {
        {"whole", whole, true, true},
        {"cut in the second id", std::vector<uint8_t>(whole.begin(), whole.begin() + 16), true, false},
        {"cut in the second user id", std::vector<uint8_t>(whole.begin(), whole.begin() + 20), true, false},
        {"cut in the second key", std::vector<uint8_t>(whole.begin(), whole.end() - 5), true, false},
        {"count beyond the entries", qotest::credentialFile(1, {{"a", 1, "ka"}}, "", 9), true, false},
        {"one byte", {2}, false, false},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServerConnection::ResetUserInfoCache();
        // Loading adds to the cache and doesn't replace it, so an entry set beforehand must
        // survive even an empty file.
        GameServerConnection::SetUserInfo(Qo::PureString("before"), 9, Qo::PureString("k9"));
        load(c.bytes);
        EXPECT_TRUE(has("before", 9, "k9"));
        EXPECT_EQ(has("a", 1, "ka"), c.a);
        EXPECT_EQ(has("bb", 2, "kbb"), c.b);
        // The count shows that a half-read entry isn't stored at all, which the lookups alone
        // could not tell from one stored with a shortened key.
        EXPECT_EQ(GameServerConnection::GetUserInfoCount(), 1 + int(c.a) + int(c.b));
    }
}

// The entry count is a single byte, so a file holds at most 255 entries while memory may hold
// more. When some must be left out, the entry of the last used id has to be kept, or the next
// start would name an id whose key is gone.
TEST_F(CredentialCacheTest, Over255IdsTheFileHolds255WithTheLastIdsEntry) {
    for (int i = 0; i < 300; ++i)
        GameServerConnection::SetUserInfo(Qo::PureString(("id" + std::to_string(i)).c_str()), uint64_t(i + 1),
                                          Qo::PureString("k"));
    // The last id set is one the iteration order would otherwise leave out somewhere.
    GameServerConnection::SetUserInfo(Qo::PureString("id150"), 151, Qo::PureString("k"));
    std::vector<uint8_t> saved = save();
    EXPECT_EQ(saved[1], 255);
    GameServerConnection::ResetUserInfoCache();
    load(saved);
    EXPECT_EQ(GameServerConnection::GetUserInfoCount(), 255);
    EXPECT_EQ(str(GameServerConnection::GetLastUserAuthID()), "id150");
    EXPECT_TRUE(has("id150", 151, "k"));
}

TEST_F(ConnectionTest, TheConnectionLoadsTheCacheFileAtItsStart) {
    // Written as a version-1 file at the encrypted level, as the save job writes it.
    std::vector<uint8_t> content = qotest::credentialFile(1, {{"old", 31, "k31"}}, "");
    RCOReference<DataBuffer> data(
        WriteBuffer::Copy(reinterpret_cast<const char*>(content.data()), int(content.size())).Get());
    Qo::EmbeddedString<1024> path = System::Get()->GetExternalCacheFilePath(Qo::PureString("Misc.dat"));
    // The folder has to exist before the file is written, as no connection has saved anything in
    // this test yet.
    ASSERT_TRUE(Linux::MakeFolders(str(System::Get()->GetDocumentPath()).c_str()));
    // Starts as an error so that the check after the save passes only if the call really reported
    // success.
    eFileErrorCodes error = FileErrorAccess;
    SaveFileJob::SaveData(Qo::PureString(path.getText(), path.getLength()), data, SecurityEncrypted, &error);
    ASSERT_EQ(error, FileErrorNone);
    // The connection from the fixture started before the file existed, so it is released and the
    // root rebuilt; the load happens while the new connection starts up, before it reaches Work.
    connection = nullptr;
    GameServer::Reset();
    connection = GameServer::Get()->GetConnection();
    ASSERT_TRUE(runUntil([&] { return connection->GetState() == eProcessState::Work; }, 10));
    uint64_t id = 0;
    Qo::String key;
    EXPECT_TRUE(GameServerConnection::GetUserInfo(Qo::PureString("old"), id, key));
    EXPECT_EQ(id, 31u);
}

} // namespace
} // namespace connectiontest
