#include "App/GameServerOnline.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/Process.h"

#include <gtest/gtest.h>

namespace gameserveronlinetest {

struct GameServerOnlineTest : ::testing::Test {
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
    EXPECT_EQ(online.gameServerState(), int(PlatformLib::Connecting));
    EXPECT_EQ(connection().GetConnectionStep(), PlatformLib::GSCS_Connect);
    EXPECT_EQ(connection().GetClientVersion(), 2020);
    EXPECT_EQ(std::string(connection().GetTitleID().getText(), size_t(connection().GetTitleID().getLength())),
              "VN_IOS");
}

} // namespace gameserveronlinetest
