#include "App/GameServerOnline.h"

#include "PlatformLib/GameServer.h"

int GameServerOnline::gameServerState() {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    return connection.Get() ? int(connection->GetConnectionState()) : 0;
}

void GameServerOnline::connectGameServer(const Qo::PureString& address, const Qo::PureString& title,
                                         int client, int type) {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    // A type outside the connection's table is the caller's error: it falls back to TLS 1.2.
    if (type < PlatformLib::CT_Normal || type > PlatformLib::CT_SSL)
        type = PlatformLib::CT_SSL;
    if (connection.Get())
        connection->Connect(address, title, client, PlatformLib::eConnectionType(type));
}

GameServerOnline& gameServerOnline() {
    static GameServerOnline instance;
    return instance;
}
