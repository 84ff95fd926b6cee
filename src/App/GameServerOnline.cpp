/*
 * Answers the shell's questions about the game server and its tuned parameters from the platform
 * library's own objects. Nothing is cached: each call fetches the connection or telemetry service
 * anew and copes with its absence.
 */
#include "App/GameServerOnline.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/GameServerValues.h"

int GameServerOnline::gameServerState() {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    // No connection object reads as 0, which cKELGame::OnGameDataLoaded treats as not yet
    // connected.
    return connection.Get() ? int(connection->GetConnectionState()) : 0;
}

void GameServerOnline::connectGameServer(const Qo::PureString& address, const Qo::PureString& title,
                                         int client, int type) {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    // A type outside the connection's table is the caller's error: it falls back to TLS 1.2.
    if (type < PlatformLib::CT_Normal || type > PlatformLib::CT_SSL)
        type = PlatformLib::CT_SSL;
    // Without a connection the request is dropped silently, and the caller can only notice through
    // gameServerState. The cast relies on the range check above.
    if (connection.Get())
        connection->Connect(address, title, client, PlatformLib::eConnectionType(type));
}

GameServerOnline& gameServerOnline() {
    // Constructed on the first call, so it does not depend on the initialisation order of globals
    // elsewhere.
    static GameServerOnline instance;
    return instance;
}

// The type tells the caller which one of integer, real and text was written; the other two keep
// their old values. On false no output is touched, the type included.
bool GameServerTelemetrySeam::telemetryParameter(const Qo::PureString& name, int& type, long long& integer,
                                                 float& real, Qo::String& text) {
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Peek();
    PlatformLib::GameServerParameterBase* parameter = telemetry ? telemetry->GetParameter(name) : nullptr;
    if (!parameter)
        return false;
    type = parameter->GetType();
    switch (type) {
    case PlatformLib::GameServerValueType_Int:
        integer = telemetry->GetIntParameterValue(name, 0);
        break;
    case PlatformLib::GameServerValueType_Float:
        real = telemetry->GetFloatParameterValue(name, 0);
        break;
    case PlatformLib::GameServerValueType_Bool:
        // Booleans share the integer output, as 1 or 0.
        integer = telemetry->GetBoolParameterValue(name, false) ? 1 : 0;
        break;
    default:
        // Every type not listed above, strings included, is delivered as text.
        text = parameter->ValueToString();
        break;
    }
    return true;
}

GameServerTelemetrySeam& gameServerTelemetrySeam() {
    static GameServerTelemetrySeam instance;
    return instance;
}
