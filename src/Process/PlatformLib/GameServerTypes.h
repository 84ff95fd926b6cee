#pragma once

// The small types the game-server client shares: the identity providers with their names and
// telemetry numbers, the platform byte, and a two-text location.

#include "PlatformLib/DataBuffer.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

enum eGameServerAuthenticationType : int32_t {
    GSAT_Google = 0,
    GSAT_GameCenter = 1,
    GSAT_Facebook = 2,
    GSAT_Xbox = 3,
    GSAT_Steam = 4,
    GSAT_Swarm = 5,
    GSAT_Debug = 6,
    GSAT_Orsk = 7,
    GSAT_Amazon = 8,
    GSAT_DeviceID = 9,
    GSAT_GooglePlayGames = 10,
    GSAT_FacebookPerPlatf = 11,
    GSAT_Free = 12,
    GSAT_PS4 = 13,
    GSAT_Oculus = 14,
    GSAT_Count = 15,
};

extern const char* const AuthTypeNames[GSAT_Count];
extern const int MetricSYSIDs[GSAT_Count];

// The provider's name; empty outside the table.
Qo::PureString GetAuthTypeName(eGameServerAuthenticationType type);
// The provider's telemetry number; 17 outside the table.
int MetricSYSIDFromAuthType(eGameServerAuthenticationType type);
// The platform byte of the control messages.
int GetGSPlatform();

// Two texts in fixed fields: at most 4 and 64 bytes (longer ones are cut).
class GeoLocation {
public:
    static const int FirstCapacity = 4;
    static const int SecondCapacity = 64;

    GeoLocation();
    GeoLocation(const Qo::PureString& first, const Qo::PureString& second);

    // "-" and "-", then a text8 for each field while a byte remains.
    static GeoLocation Read(ReadBuffer& buffer);

    Qo::PureString GetFirst() const { return Qo::PureString(m_first, int(m_firstLength)); }
    Qo::PureString GetSecond() const { return Qo::PureString(m_second, int(m_secondLength)); }

private:
    uint32_t m_firstLength;
    char m_first[FirstCapacity];
    uint32_t m_secondLength;
    char m_second[SecondCapacity];
};

} // namespace PlatformLib
