#pragma once

// The telemetry service's sections: its configuration as the server or a file gives it, the
// packets it queues and sends on channel 'M', one user's stored values and its whole
// persistent state. Each is a section of version 1; the state file holds a format byte and
// the state section (GameServerTelemetryStore.h).
//
// The seven classes are set up and registered from one table in code, in the order below;
// tests pin that order.

#include "PlatformLib/CompositeProperty.h"
#include "PlatformLib/DateTime.h"
#include "PlatformLib/GameServerEnums.h"
#include "PlatformLib/Property.h"
#include "PlatformLib/Queue.h"
#include "PlatformLib/Section.h"
#include "PlatformLib/SectionTable.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

// The section table of the telemetry classes, in registration order.
extern const SectionTableEntry kTelemetrySections[];
extern const int kTelemetrySectionCount;

// The data version of a value block written by this program.
const unsigned char kTelemetryDataVersion = 12;

#define PLATFORMLIB_TELEMETRY_SECTION_(Class, Parent)                                                        \
    PLATFORMLIB_SECTION(Class, Parent)                                                                       \
public:                                                                                                      \
    Class(const Qo::PureString& name, bool reset) : Parent(name, false) {                                    \
        SetupInstance(GetDescStatic(), reset);                                                               \
    }                                                                                                        \
    Class() : Parent(Qo::PureString(), false) {                                                              \
        SetupInstance(GetDescStatic(), true);                                                                \
    }

typedef HashMap<Qo::String, Qo::String> tTelemetryConfigMap;

// "TelemetryClient": parameter names (or "name:dimension" keys) to value texts.
class TelemetryClientSection : public Section {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryClientSection, Section)
    PLATFORMLIB_SECTION_FIELD(tTelemetryConfigMap, SystemParameters)
    PLATFORMLIB_SECTION_FIELD(tTelemetryConfigMap, GameParameters)
};

// "TelemetryDataBase": the header of a packet. The hash covers every other property.
class TelemetryDataSectionBase : public Section {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryDataSectionBase, Section)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Hash)
    PLATFORMLIB_SECTION_FIELD(unsigned int, GroupID)
    PLATFORMLIB_SECTION_FIELD(unsigned char, RetryCount)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, UserID)
    PLATFORMLIB_SECTION_FIELD(unsigned short, TelemetryVersion)
    PLATFORMLIB_SECTION_FIELD(eGSConnectionType, ConnectionType)
    PLATFORMLIB_SECTION_FIELD(unsigned int, PreviousEvents)
    PLATFORMLIB_SECTION_FIELD(unsigned short, EventNum)
};

// "TelemetryDataServer": the receiving side of a packet; its data is a view into the bytes
// read.
class TelemetryDataSectionServer : public TelemetryDataSectionBase {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryDataSectionServer, TelemetryDataSectionBase)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Data)
};

// "TelemetryDataClient": a packet the client queues and sends; its data is the records.
class TelemetryDataSectionClient : public TelemetryDataSectionBase {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryDataSectionClient, TelemetryDataSectionBase)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Data)
};

// "TelemetryValue": registered; the client does not use it.
class TelemetryValueSection : public Section {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryValueSection, Section)
    PLATFORMLIB_SECTION_FIELD(unsigned int, ID)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Data)
};

// "TelemetryUserState": one game-server user's stored values. The forced-report time
// defaults to the UTC time the class was set up in this run.
class TelemetryUserStateSection : public Section {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryUserStateSection, Section)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, UserID)
    PLATFORMLIB_SECTION_FIELD(DateTime, LastForcedStateTime)
    PLATFORMLIB_SECTION_FIELD(unsigned char, ParameterAndStateDataVersion)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, ParameterAndStateData)
};

typedef HashMap<unsigned int, unsigned int> tTelemetryEventIDMap;
typedef HashMap<unsigned long long, TelemetryUserStateSection> tTelemetryUsers;
typedef CopyableQueue<TelemetryDataSectionClient, NoLock> tTelemetrySendQueue;

// "TelemetryState": the service's whole persistent state. EventIDMap is read from stored
// version-0 sections only and never written, so the per-type counters restart each run.
class TelemetryStateSection : public Section {
    PLATFORMLIB_TELEMETRY_SECTION_(TelemetryStateSection, Section)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, LastValidUserID)
    PLATFORMLIB_SECTION_FIELD(unsigned int, PreviousEvents)
    PLATFORMLIB_SECTION_FIELD(unsigned int, NextEventID)
    PLATFORMLIB_SECTION_FIELD(unsigned int, NextGroupID)
    PLATFORMLIB_SECTION_FIELD(tTelemetryEventIDMap, EventIDMap)
    PLATFORMLIB_SECTION_FIELD(tTelemetryUsers, Users)
    PLATFORMLIB_SECTION_FIELD(RCOReference<WriteBuffer>, EventBuffer)
    PLATFORMLIB_SECTION_FIELD(unsigned short, EventNum)
    PLATFORMLIB_SECTION_FIELD(tTelemetrySendQueue, SendQueue)
};

} // namespace PlatformLib
