#pragma once

// The online seam's game-server answers, given by the root's connection: its state, and
// connecting it. An empty address leaves the connection idle (offline answers).

#include "App/ShellSeams.h"

class GameServerOnline : public Seams::Online {
public:
    int gameServerState() override;
    void connectGameServer(const Qo::PureString& address, const Qo::PureString& title, int client,
                           int type) override;
};

// The program's one instance.
GameServerOnline& gameServerOnline();

// The telemetry seam's server-tuned parameters, read from the telemetry service (none while
// the service is not running). The service saves and flushes by itself when the game pauses.
class GameServerTelemetrySeam : public Seams::Telemetry {
public:
    bool telemetryParameter(const Qo::PureString& name, int& type, long long& integer, float& real,
                            Qo::String& text) override;
};

GameServerTelemetrySeam& gameServerTelemetrySeam();
