/*
 * Turns an identity provider value into its name and telemetry number through two tables in enum
 * order, and builds pairs of short texts kept in fixed fields. Both lookups check the range first,
 * so a provider value cast from a received byte cannot index outside a table.
 */
#include "PlatformLib/GameServerTypes.h"

#include "Qo/SharedConstants.h"

#include <cstring>

namespace PlatformLib {

const char* const AuthTypeNames[GSAT_Count] = {
    "Google",   "GameCenter",      "Facebook",         "Xbox", "Steam", "Swarm",  "Debug", "Orsk", "Amazon",
    "DeviceID", "GooglePlayGames", "FacebookPerPlatf", "Free", "PS4",   "Oculus",
};

// Runs parallel to AuthTypeNames. The numbers repeat, 3 for both Facebook entries and 17 for
// DeviceID and Free, so they cannot be mapped back to a provider.
const int MetricSYSIDs[GSAT_Count] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 17, 1, 3, 17, 15, 14};

Qo::PureString GetAuthTypeName(eGameServerAuthenticationType type) {
    if (int(type) < 0 || int(type) >= GSAT_Count)
        return Qo::PureString("");
    return Qo::PureString(AuthTypeNames[type]);
}

int MetricSYSIDFromAuthType(eGameServerAuthenticationType type) {
    if (int(type) < 0 || int(type) >= GSAT_Count)
        return 17;
    return MetricSYSIDs[type];
}

int GetGSPlatform() {
    return Qo::Constants::gameServerPlatform;
}

namespace {
// Returns the number of bytes stored, which the caller must keep because no terminator is written:
// "Texas" into 4 bytes stores "Texa" and returns 4.
uint32_t CopyCut(char* field, int capacity, const Qo::PureString& text) {
    int n = text.getLength() < capacity ? text.getLength() : capacity;
    if (n > 0)
        std::memcpy(field, text.getText(), size_t(n));
    return uint32_t(n < 0 ? 0 : n);
}
} // namespace

GeoLocation::GeoLocation() : GeoLocation(Qo::PureString("-"), Qo::PureString("-")) {}

GeoLocation::GeoLocation(const Qo::PureString& first, const Qo::PureString& second) {
    m_firstLength = CopyCut(m_first, FirstCapacity, first);
    m_secondLength = CopyCut(m_second, SecondCapacity, second);
}

// A text that is present but empty replaces the "-" with length 0; only a missing one keeps it.
GeoLocation GeoLocation::Read(ReadBuffer& buffer) {
    GeoLocation location;
    if (buffer.GetRemaining() >= 1)
        location.m_firstLength = CopyCut(location.m_first, FirstCapacity, buffer.ReadQoString1L());
    if (buffer.GetRemaining() >= 1)
        location.m_secondLength = CopyCut(location.m_second, SecondCapacity, buffer.ReadQoString1L());
    return location;
}

} // namespace PlatformLib
