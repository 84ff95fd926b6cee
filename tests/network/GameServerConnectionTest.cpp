#include "ConnectionFixture.h"
#include "CredentialFile.h"

#include "PlatformLib/SaveFileJob.h"

#include <sys/stat.h>

namespace connectiontest {
namespace {

using qotest::WireBytes;

TEST(GameServerTypesTest, NamesNumbersAndLocations) {
    EXPECT_EQ(str(GetAuthTypeName(GSAT_Orsk)), "Orsk");
    EXPECT_EQ(str(GetAuthTypeName(eGameServerAuthenticationType(15))), "");
    EXPECT_EQ(str(GetAuthTypeName(eGameServerAuthenticationType(-1))), "");
    EXPECT_EQ(MetricSYSIDFromAuthType(GSAT_DeviceID), 17);
    EXPECT_EQ(MetricSYSIDFromAuthType(eGameServerAuthenticationType(20)), 17);
    EXPECT_EQ(MetricSYSIDFromAuthType(GSAT_GameCenter), 2);
    EXPECT_EQ(GetGSPlatform(), 5);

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
        ReadBuffer buffer = ReadBuffer::Attach(reinterpret_cast<const char*>(c.bytes.data()), int(c.bytes.size()));
        GeoLocation location = GeoLocation::Read(buffer);
        EXPECT_EQ(str(location.GetFirst()), c.first);
        EXPECT_EQ(str(location.GetSecond()), c.second);
    }
}

// The requests the client sends, as the server must get them.
WireBytes setTitleBytes(const std::string& language, uint64_t device) {
    return MessageBytes().u8('U').u8(5).text8("VN_IOS").u8(5).u64(device).text8(language);
}

TEST_F(ConnectionTest, TheServerGetsAllSixControlMessagesByteExact) {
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
    tick(0.01);

    const std::string language = str(System::Get()->GetLanguage());
    const uint64_t device = System::Get()->GetDeviceID();
    const ControlServer::Account account = control->Accounts().at("device-1");
    std::vector<WireBytes> expected = {
        setTitleBytes(language, device),
        MessageBytes()
            .u8('U').u8(0).u8(15).text8("Pat").text8("VN_IOS").u8(9).text8("device-1").text8("")
            .text16("{\"Common\":\"device-1\"}").u8(5).u8(1),
        MessageBytes()
            .u8('U').u8(1).u8(15).u16(2020).text8("VN_IOS").text8("B7").u64(account.userId).text8(account.key)
            .text8("Pat").text8("device-1").u64(device).u8(5).text8(language).u8(7).u8(1),
        MessageBytes().u8('U').u8(2),
        MessageBytes().u8('U').u8(6),
        MessageBytes().u8('U').u8(3),
    };
    EXPECT_EQ(language, "fr-CA");
    EXPECT_EQ(server->Packets(0), expected);
}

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

TEST_F(ConnectionTest, DeviceIdRegistersSignsInAndSavesTheCache) {
    startControl();
    control->SetSigninReply(std::string("Pinwheel"), uint8_t(9));
    GameServerConnectionParams p = params(GSAT_DeviceID, "device-1");
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(controlCommands(),
              (std::vector<uint8_t>{ControlServer::SetTitleID, ControlServer::Register, ControlServer::Signin}));
    EXPECT_EQ(log.states, (std::vector<int>{Connecting, SigningIn, SignedIn}));
    EXPECT_EQ(str(connection->GetUserName()), "Pinwheel");
    EXPECT_EQ(connection->GetSigninReplyByte(), 9);
    const ControlServer::Account account = control->Accounts().at("device-1");
    EXPECT_EQ(connection->GetUserID(), account.userId);
    // DeviceID's telemetry number is above 16: nothing recorded.
    EXPECT_TRUE(sink.calls.empty());

    // Saved with the player's data mode, at the encrypted level.
    Qo::EmbeddedString<1024> path = System::Get()->GetExternalCacheFilePath(Qo::PureString("Misc.dat"));
    struct stat info {};
    ASSERT_EQ(stat(std::string(path.getText(), size_t(path.getLength())).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A fresh root loads the file and signs in without registering.
    connection = nullptr;
    GameServer::Reset();
    EXPECT_EQ(GameServerConnection::GetUserInfoCount(), 0);
    connection = GameServer::Get()->GetConnection();
    ASSERT_TRUE(runUntil([&] { return connection->GetState() == eProcessState::Work; }, 10));
    EXPECT_EQ(GameServerConnection::GetUserInfoCount(), 1);
    EXPECT_EQ(str(GameServerConnection::GetLastUserAuthID()), "device-1");
    connection->Connect(p);
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(controlCommands(),
              (std::vector<uint8_t>{ControlServer::SetTitleID, ControlServer::Register, ControlServer::Signin,
                                    ControlServer::SetTitleID, ControlServer::Signin}));
}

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

struct TitleCase {
    WireBytes reply;
    std::string first, second;
    uint32_t value;
    std::string text;
};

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
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
    }
}

TEST_F(ConnectionTest, RegisterRepliesOf0And64SucceedOnlyWithIdAndKey) {
    startControl();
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
    control->Script(ControlServer::Register, WireBytes(MessageBytes().u8(0).u64(556)));
    GameServerConnectionParams q = params(GSAT_DeviceID, "dev-nokey");
    connection->Connect(q);
    ASSERT_TRUE(runUntil([&] { return control->Requests().size() == 5; }, 3000));
    ASSERT_TRUE(runUntil([&] { return !stepIs(GSCS_WaitRegister); }, 100));
    EXPECT_TRUE(stepIs(GSCS_Ready));
    EXPECT_EQ(connection->GetErrorCode(), 4);
    EXPECT_TRUE(stateIs(SigningIn));
    ASSERT_TRUE(reach(SignedIn));
    EXPECT_EQ(controlCommands(), (std::vector<uint8_t>{5, 0, 1, 5, 0, 0, 1}));
}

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
        for (int i = 0; i < 100; ++i)
            tick(0.05);
        EXPECT_TRUE(stateIs(c.end)) << int(c.result);
        EXPECT_EQ(controlCommands(), c.commands) << int(c.result);
        EXPECT_EQ(log.errors, c.errors) << int(c.result);
        if (c.result == 9)
            EXPECT_GE(channeltest::clockSeconds() - refusedAt, 0.5);
        if (c.end == SignedIn && c.result == 66)
            EXPECT_NE(connection->GetUserID(), 900u);
        connection->Disconnect(false);
        ASSERT_TRUE(reachStep(GSCS_Idle));
    }
}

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
    ASSERT_TRUE(runUntil([&] { return !stepIs(GSCS_WaitTitleID); }, 3000));
    EXPECT_TRUE(stepIs(GSCS_Register));
    EXPECT_EQ(connection->GetSigninTimer(), connection->GetSigninDelay());
}

} // namespace
} // namespace connectiontest
