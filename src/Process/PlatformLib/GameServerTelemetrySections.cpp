#include "PlatformLib/GameServerTelemetrySections.h"

#include "Qo/Time.h"

using namespace PlatformLib;

namespace {

// The default forced-report time: the UTC time the user class is set up, once per run.
DateTime SetupTime() {
    Qo::BigTime now;
    now.setToUtcTime();
    DateTime date;
    date.FromQoTime(now);
    return date;
}

typedef HashMapProperty<StringProperty, StringProperty> ConfigMapProperty;
typedef HashMapProperty<UInt32LEProperty, UInt32LEProperty> EventIDMapProperty;
typedef HashMapProperty<UInt64LEProperty, ObjectProperty<TelemetryUserStateSection>> UsersProperty;
typedef QueuePropertyBase<ObjectProperty<TelemetryDataSectionClient>, NoLock> SendQueueProperty;

} // namespace

// In a SetupSectionDesc whose class is S: the field Name as a property of kind Kind, built
// once, appended to the descriptor; further arguments are the default and the versions.
#define TELEMETRY_PROPERTY(Kind, Name, ...)                                                                  \
    static Kind s_##Name(desc.NextIndex(), #Name, &S::m_##Name, &S::Set##Name, &S::Get##Name,                \
                         ##__VA_ARGS__);                                                                     \
    desc.AddProperty(&s_##Name);

#define TELEMETRY_BEGIN(Class, TypeName)                                                                     \
    PLATFORMLIB_SECTION_IMPLEMENT(Class)                                                                     \
    void Class::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {                                       \
        typedef Class S;                                                                                     \
        desc.Begin(*ParentSection::GetDescStatic(), setupFlag, TypeName, 1, &Create);

#define TELEMETRY_END                                                                                        \
    Section::RegisterSection(&desc);                                                                         \
    }

TELEMETRY_BEGIN(TelemetryClientSection, "TelemetryClient")
TELEMETRY_PROPERTY(ConfigMapProperty, SystemParameters)
TELEMETRY_PROPERTY(ConfigMapProperty, GameParameters)
TELEMETRY_END

TELEMETRY_BEGIN(TelemetryDataSectionBase, "TelemetryDataBase")
TELEMETRY_PROPERTY(UInt32LEProperty, Hash)
TELEMETRY_PROPERTY(UInt32LEProperty, GroupID)
TELEMETRY_PROPERTY(UInt8Property, RetryCount)
TELEMETRY_PROPERTY(UInt64LEProperty, UserID)
TELEMETRY_PROPERTY(UInt16LEProperty, TelemetryVersion)
TELEMETRY_PROPERTY(EnumProperty<EnumConnectionType>, ConnectionType, GSConnectionType_None)
TELEMETRY_PROPERTY(UInt32LEProperty, PreviousEvents)
TELEMETRY_PROPERTY(UInt16LEProperty, EventNum)
TELEMETRY_END

TELEMETRY_BEGIN(TelemetryDataSectionServer, "TelemetryDataServer")
TELEMETRY_PROPERTY(StaticDataProperty, Data)
TELEMETRY_END

TELEMETRY_BEGIN(TelemetryDataSectionClient, "TelemetryDataClient")
TELEMETRY_PROPERTY(DataProperty, Data)
TELEMETRY_END

TELEMETRY_BEGIN(TelemetryValueSection, "TelemetryValue")
TELEMETRY_PROPERTY(UInt32LEProperty, ID)
TELEMETRY_PROPERTY(DataProperty, Data)
TELEMETRY_END

TELEMETRY_BEGIN(TelemetryUserStateSection, "TelemetryUserState")
const DateTime setupTime = SetupTime();
TELEMETRY_PROPERTY(UInt64LEProperty, UserID)
TELEMETRY_PROPERTY(DateTimeProperty, LastForcedStateTime, setupTime)
TELEMETRY_PROPERTY(UInt8Property, ParameterAndStateDataVersion, kTelemetryDataVersion)
TELEMETRY_PROPERTY(DataProperty, ParameterAndStateData)
TELEMETRY_END

TELEMETRY_BEGIN(TelemetryStateSection, "TelemetryState")
TELEMETRY_PROPERTY(UInt64LEProperty, LastValidUserID)
TELEMETRY_PROPERTY(UInt32LEProperty, PreviousEvents)
TELEMETRY_PROPERTY(UInt32LEProperty, NextEventID)
TELEMETRY_PROPERTY(UInt32LEProperty, NextGroupID)
// Stored by version-0 sections only: the counters restart with every run.
TELEMETRY_PROPERTY(EventIDMapProperty, EventIDMap, tTelemetryEventIDMap(), 0, 0)
TELEMETRY_PROPERTY(UsersProperty, Users)
TELEMETRY_PROPERTY(WriteBufferProperty, EventBuffer)
TELEMETRY_PROPERTY(UInt16LEProperty, EventNum)
TELEMETRY_PROPERTY(SendQueueProperty, SendQueue)
TELEMETRY_END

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
const int kTelemetrySectionCount = int(sizeof(kTelemetrySections) / sizeof(kTelemetrySections[0]));

[[maybe_unused]] static const bool s_telemetrySectionsRegistered =
    RegisterSectionTable(kTelemetrySections, kTelemetrySectionCount);

} // namespace PlatformLib
