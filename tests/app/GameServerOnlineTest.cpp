/*
 * Checks what the program reads from the platform's game server through two thin seams.
 * GameServerOnline hands a connect request to the root's connection, and the test compares the
 * state number it reports with that connection's own step. GameServerTelemetrySeam looks a
 * parameter up by name and answers with a type code and a value in the integer, real or text slot.
 * Both rest on process-wide objects, so the fixture resets the root around each test, and the
 * telemetry test starts and releases its service itself.
 */
#include "App/GameServerOnline.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/Process.h"

#include <gtest/gtest.h>

namespace gameserveronlinetest {

struct GameServerOnlineTest : ::testing::Test {
    // The root is static and outlives a test, so it is reset before as well as after: a connection
    // left over from elsewhere would break the idle check.
    void SetUp() override { PlatformLib::GameServer::Reset(); }
    void TearDown() override {
        PlatformLib::GameServer::Reset();
        PlatformLib::gProcessManager.Reset();
    }
    PlatformLib::GameServerConnection& connection() {
        return *PlatformLib::GameServer::Get()->GetConnection();
    }
    GameServerOnline online;
};

TEST_F(GameServerOnlineTest, AnswersFromTheRootsConnection) {
    // No address (the catalogue's default): idle and offline.
    online.connectGameServer(Qo::PureString(""), Qo::PureString("VN_IOS"), 2020, 3);
    EXPECT_EQ(online.gameServerState(), 0);
    EXPECT_EQ(connection().GetConnectionStep(), PlatformLib::GSCS_Idle);

    online.connectGameServer(Qo::PureString("127.0.0.1:9"), Qo::PureString("VN_IOS"), 2020, 3);
    // Two enumerations meet here: the seam reports a connection state, while the connection itself
    // reports its step.
    EXPECT_EQ(online.gameServerState(), int(PlatformLib::Connecting));
    EXPECT_EQ(connection().GetConnectionStep(), PlatformLib::GSCS_Connect);
    EXPECT_EQ(connection().GetClientVersion(), 2020);
    EXPECT_EQ(std::string(connection().GetTitleID().getText(), size_t(connection().GetTitleID().getLength())),
              "VN_IOS");
}

TEST_F(GameServerOnlineTest, TheTelemetrySeamAnswersFromTheServiceParameters) {
    GameServerTelemetrySeam seam;
    // Starts outside the codes 0 to 3 expected below, so a type left unwritten would show.
    int type = -1;
    long long integer = 0;
    float real = 0;
    Qo::String text;
    // No service: no parameter.
    PlatformLib::GameServerTelemetry::Release();
    EXPECT_FALSE(seam.telemetryParameter(Qo::PureString("BannerID"), type, integer, real, text));

    PlatformLib::StartTelemetryService();
    // Constructing a parameter while the service runs is enough for the seam to find it by name.
    PlatformLib::GameServerParameter<int64_t> banner(Qo::PureString("BannerID"), 9301,
                                                     PlatformLib::kTelemetryNoDimension, 12);
    PlatformLib::GameServerParameter<float> timer(Qo::PureString("PlungerHelperAppaerTimer"), 9302,
                                                  PlatformLib::kTelemetryNoDimension, 2.5f);
    PlatformLib::GameServerParameter<bool> popups(Qo::PureString("StartingPopups"), 9303,
                                                  PlatformLib::kTelemetryNoDimension, true);
    PlatformLib::GameServerParameter<Qo::String> url(Qo::PureString("Game_config_url"), 9304,
                                                     PlatformLib::kTelemetryNoDimension, Qo::String("cfg"));
    ASSERT_TRUE(seam.telemetryParameter(Qo::PureString("BannerID"), type, integer, real, text));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(integer, 12);
    ASSERT_TRUE(
        seam.telemetryParameter(Qo::PureString("PlungerHelperAppaerTimer"), type, integer, real, text));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(real, 2.5f);
    ASSERT_TRUE(seam.telemetryParameter(Qo::PureString("StartingPopups"), type, integer, real, text));
    // A bool shares the integer slot, true arriving as 1; type 3 tells it from the 64-bit
    // integer's 0.
    EXPECT_EQ(type, 3);
    EXPECT_EQ(integer, 1);
    ASSERT_TRUE(seam.telemetryParameter(Qo::PureString("Game_config_url"), type, integer, real, text));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(std::string(text.getText(), size_t(text.getLength())), "cfg");
    EXPECT_FALSE(seam.telemetryParameter(Qo::PureString("Unknown"), type, integer, real, text));
    PlatformLib::GameServerTelemetry::Release();
}

} // namespace gameserveronlinetest
