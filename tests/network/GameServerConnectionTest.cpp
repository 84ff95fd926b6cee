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

} // namespace
} // namespace connectiontest
