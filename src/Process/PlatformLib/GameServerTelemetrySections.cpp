/*
 * Binds the fields declared in the header to property types and defaults, so that generic section
 * code can read and write the telemetry data. The packet sections share a header section, and the
 * state section nests others: its Users map holds user-state sections and its SendQueue holds
 * client packets. The property lines stand in the order of the header's fields. One table at the
 * end lists the classes, and a static initializer hands it over for registration at program start.
 */
#include "PlatformLib/GameServerTelemetrySections.h"

using namespace PlatformLib;

namespace {

typedef HashMapProperty<StringProperty, StringProperty> ConfigMapProperty;
typedef HashMapProperty<UInt32LEProperty, UInt32LEProperty> EventIDMapProperty;
// The values are whole sections, so a user's entry is stored with its own properties inside the
// state section, keyed by user id.
typedef HashMapProperty<UInt64LEProperty, ObjectProperty<TelemetryUserStateSection>> UsersProperty;
// Element type and NoLock repeat those of tTelemetrySendQueue, the field type this property
// serves; change the two together.
typedef QueuePropertyBase<ObjectProperty<TelemetryDataSectionClient>, NoLock> SendQueueProperty;

} // namespace

PLATFORMLIB_SECTION_BEGIN(TelemetryClientSection, "TelemetryClient")
PLATFORMLIB_SECTION_PROPERTY(ConfigMapProperty, SystemParameters)
PLATFORMLIB_SECTION_PROPERTY(ConfigMapProperty, GameParameters)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(TelemetryDataSectionBase, "TelemetryDataBase")
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, Hash)
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, GroupID)
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, RetryCount)
PLATFORMLIB_SECTION_PROPERTY(UInt64LEProperty, UserID)
PLATFORMLIB_SECTION_PROPERTY(UInt16LEProperty, TelemetryVersion)
PLATFORMLIB_SECTION_PROPERTY(EnumProperty<EnumConnectionType>, ConnectionType, GSConnectionType_None)
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, PreviousEvents)
PLATFORMLIB_SECTION_PROPERTY(UInt16LEProperty, EventNum)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(TelemetryDataSectionServer, "TelemetryDataServer")
PLATFORMLIB_SECTION_PROPERTY(StaticDataProperty, Data)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(TelemetryDataSectionClient, "TelemetryDataClient")
PLATFORMLIB_SECTION_PROPERTY(DataProperty, Data)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(TelemetryValueSection, "TelemetryValue")
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, ID)
PLATFORMLIB_SECTION_PROPERTY(DataProperty, Data)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(TelemetryUserStateSection, "TelemetryUserState")
const DateTime setupTime = DateTime::UtcNow();
// setupTime is read once while the section is set up, not per object: two users added hours apart
// in one run start with the same LastForcedStateTime.
PLATFORMLIB_SECTION_PROPERTY(UInt64LEProperty, UserID)
PLATFORMLIB_SECTION_PROPERTY(DateTimeProperty, LastForcedStateTime, setupTime)
PLATFORMLIB_SECTION_PROPERTY(UInt8Property, ParameterAndStateDataVersion, kTelemetryDataVersion)
PLATFORMLIB_SECTION_PROPERTY(DataProperty, ParameterAndStateData)
PLATFORMLIB_SECTION_END

PLATFORMLIB_SECTION_BEGIN(TelemetryStateSection, "TelemetryState")
PLATFORMLIB_SECTION_PROPERTY(UInt64LEProperty, LastValidUserID)
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, PreviousEvents)
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, NextEventID)
PLATFORMLIB_SECTION_PROPERTY(UInt32LEProperty, NextGroupID)
// Stored by version-0 sections only: the counters restart with every run.
PLATFORMLIB_SECTION_PROPERTY(EventIDMapProperty, EventIDMap, tTelemetryEventIDMap(), 0, 0)
PLATFORMLIB_SECTION_PROPERTY(UsersProperty, Users)
PLATFORMLIB_SECTION_PROPERTY(WriteBufferProperty, EventBuffer)
PLATFORMLIB_SECTION_PROPERTY(UInt16LEProperty, EventNum)
PLATFORMLIB_SECTION_PROPERTY(SendQueueProperty, SendQueue)
PLATFORMLIB_SECTION_END

namespace PlatformLib {

// Registration order is part of the format's contract: explicit here, pinned by a test.
const SectionTableEntry kTelemetrySections[] = {
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryClientSection, "TelemetryClient"),
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryDataSectionBase, "TelemetryDataBase"),
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryDataSectionServer, "TelemetryDataServer"),
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryDataSectionClient, "TelemetryDataClient"),
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryValueSection, "TelemetryValue"),
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryUserStateSection, "TelemetryUserState"),
    PLATFORMLIB_SECTION_TABLE_ROW(TelemetryStateSection, "TelemetryState"),
};
// Taken from the array, so a new row is counted by itself. Other files see the table as an array
// without a bound and need this count to walk it.
const int kTelemetrySectionCount = int(sizeof(kTelemetrySections) / sizeof(kTelemetrySections[0]));

// The flag exists for its initializer, which does the registration. Keep it below the table and
// the count, since initializers in one source file run from top to bottom.
[[maybe_unused]] static const bool s_telemetrySectionsRegistered =
    RegisterSectionTable(kTelemetrySections, kTelemetrySectionCount);

} // namespace PlatformLib
