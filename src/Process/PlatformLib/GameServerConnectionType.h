#pragma once

// The kind of network telemetry was collected over: the state "ConnectionType" and how the
// platform's network-type changes become connection types.

#include "PlatformLib/GameServerEnums.h"
#include "PlatformLib/GameServerValues.h"

namespace PlatformLib {

typedef GameServerEnumState<eGSConnectionType> GameServerConnectionTypeState;

struct GameServerTelemetryDefaultStates {
    // "ConnectionType": id 1, group "Global", no dimension, 1 and 999999, None at first;
    // made (and registered) on the first call.
    static GameServerConnectionTypeState& StateConnectionType();
};

// The connection type of a platform network type (0 None, 1 Wired, 2 Wifi, 3 2G, 4 3G,
// 5 4G, 255 MobileUnknown); false for any other type.
bool ConnectionTypeOfNetworkType(int networkType, eGSConnectionType& type);

// Handler of the platform's network-type change: sets the state to the new type's connection
// type. A type outside the table changes nothing (logged once).
void OnNetworkTypeChanged(int oldType, int newType);

} // namespace PlatformLib
