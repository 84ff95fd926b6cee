/*
 * Turns the platform's network-type numbers into the connection type that telemetry reports: a
 * change is looked up in a fixed table and, when a row matches, stored in one state shared by the
 * whole process.
 */
#include "PlatformLib/GameServerConnectionType.h"

namespace PlatformLib {

GameServerConnectionTypeState& GameServerTelemetryDefaultStates::StateConnectionType() {
    static GameServerConnectionTypeState state("ConnectionType", 1, "Global", kTelemetryNoDimension, 1,
                                               999999, GSConnectionType_None);
    return state;
}

bool ConnectionTypeOfNetworkType(int networkType, eGSConnectionType& type) {
    static const struct {
        int network;
        eGSConnectionType connection;
    } table[] = {
        {0, GSConnectionType_None},
        {1, GSConnectionType_Wired},
        {2, GSConnectionType_Wifi},
        {3, GSConnectionType_2G},
        {4, GSConnectionType_3G},
        {5, GSConnectionType_4G},
        {255, GSConnectionType_MobileUnknown},
    };
    for (const auto& row : table) {
        if (row.network == networkType) {
            type = row.connection;
            return true;
        }
    }
    // The output is untouched on this path, so a caller may read it only after a true result.
    return false;
}

void OnNetworkTypeChanged(int oldType, int newType) {
    (void)oldType;
    eGSConnectionType type;
    if (!ConnectionTypeOfNetworkType(newType, type)) {
        // One flag serves all unknown types: once 7 has been logged, a later 9 returns silently,
        // and the state keeps its previous value.
        static bool logged = false;
        if (!logged) {
            logged = true;
            log_telemetry.log_(Qo::LogLevel_WARNING, "network type %n has no connection type", newType);
        }
        return;
    }
    GameServerTelemetryDefaultStates::StateConnectionType().Set(type);
}

} // namespace PlatformLib
