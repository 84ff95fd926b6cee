/*
 * Supplies the screen events with their class records and with the table facts they carry. Table
 * lookups go through one replaceable source, which is either the installed cScreenEventTables or a
 * built-in default that reads gTableInfoHolder. Events with a table name store it as UTF-8 when
 * constructed, while their name and id getters ask the source again on each call, so the two can
 * differ if the table changes in between.
 */
#include "KEL_GUI/Events/ScreenEvents.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"

PlatformLib::Event<void(cObjectPtr)>& tEventEmitterRTIClass::GetEvent() {
    // Never destroyed: handlers may unregister from it while the program's destructors run.
    if (m_Event == nullptr)
        m_Event = new PlatformLib::Event<void(cObjectPtr)>;
    return *m_Event;
}

QO_SCREEN_EVENT_DEFINE(cVudavivOnEnterScreenEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivOnEnterScreenWithTableNameEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivOnEnterScreenWithParamEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivPopupScreenActivatedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivPopupScreenActivatedWithParamsEvent);
QO_SCREEN_EVENT_DEFINE(cKELMainMenuRootScreenOpened);
QO_SCREEN_EVENT_DEFINE(cKELMainMenuRootScreenClosed);
QO_SCREEN_EVENT_DEFINE(cScreenOrientationChangedEvent);
QO_SCREEN_EVENT_DEFINE(cOpenDashboardMenuEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivStartOPMenuEvent);

namespace {
cScreenEventTables defaultTables;
// Not owned: only the pointer is stored, so an installed object must stay alive until another one
// or null replaces it.
cScreenEventTables* installedTables = nullptr;
} // namespace

cScreenEventTables& ScreenEventTables() {
    return installedTables != nullptr ? *installedTables : defaultTables;
}

void SetScreenEventTables(cScreenEventTables* tables) {
    installedTables = tables;
}

// On failure uid and name are left untouched, so callers preset them or test the result.
bool cScreenEventTables::TableByContextID(int contextId, int& uid, Qo::Ucs2& name) {
    const Qo::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    if (info.isNull())
        return false;
    uid = info->GetPLTID();
    name = info->GetName();
    return true;
}

bool cScreenEventTables::RunningTable(int&, int&, Qo::Ucs2&) {
    return false;
}

void sTableNameUTF8::Set(const Qo::PureUcs2& name) {
    // Cleared first, so that setting an empty name on a reused object drops the earlier text.
    count = 0;
    if (name.getLength() == 0)
        return;
    const int written = Qo::Utf8Util::encode(name.getUnits(), name.getLength(), bytes, Capacity);
    // A name that does not fit keeps no text rather than a negative count.
    count = written > 0 ? written : 0;
}

Qo::String sTableNameUTF8::GetText() const {
    // The length comes from count alone, with no terminator needed; bytes left over from a longer
    // name are not read.
    return Qo::String(Qo::PureString(reinterpret_cast<const char*>(bytes), count));
}

namespace {

bool activeTable(int& uid, Qo::Ucs2& name) {
    uid = -1;
    return ScreenEventTables().TableByContextID(gActiveTableID, uid, name);
}

} // namespace

cVudavivOnEnterScreenWithTableNameEvent::cVudavivOnEnterScreenWithTableNameEvent() {
    int uid = -1;
    Qo::Ucs2 name;
    if (activeTable(uid, name))
        m_TableName.Set(name);
}

cVudavivOnEnterScreenWithTableNameEvent::cVudavivOnEnterScreenWithTableNameEvent(const Qo::PureString& screen)
    : cVudavivOnEnterScreenEvent(screen) {
    int uid = -1;
    Qo::Ucs2 name;
    if (activeTable(uid, name))
        m_TableName.Set(name);
}

// Returns the full name, without the 128-byte limit that applies to the stored UTF-8 copy.
Qo::Ucs2 cVudavivOnEnterScreenWithTableNameEvent::GetActiveTableName() const {
    int uid = -1;
    Qo::Ucs2 name;
    if (!activeTable(uid, name))
        return Qo::Ucs2();
    return name;
}

int cVudavivOnEnterScreenWithTableNameEvent::GetActiveTableUID() const {
    int uid = -1;
    Qo::Ucs2 name;
    return activeTable(uid, name) ? uid : -1;
}

namespace {

bool runningTable(int& uid, Qo::Ucs2& name) {
    uid = -1;
    // One reference serves both lookups, so the context id and the uid found for it come from the
    // same source.
    cScreenEventTables& tables = ScreenEventTables();
    int contextId = -1;
    int flowTableId = -1;
    if (!tables.RunningTable(contextId, flowTableId, name))
        return false;
    // A separate name keeps the list's answer from overwriting the one the running table reported.
    Qo::Ucs2 infoName;
    int infoUid = -1;
    // The list's id takes precedence over the flow's. With context id 5 and flow id 12, a list
    // entry of uid 40 gives 40, and no entry gives 12.
    if (tables.TableByContextID(contextId, infoUid, infoName))
        uid = infoUid;
    else
        uid = flowTableId;
    return true;
}

} // namespace

cVudavivStartOPMenuEvent::cVudavivStartOPMenuEvent() {
    int uid = -1;
    Qo::Ucs2 name;
    if (runningTable(uid, name))
        m_TableName.Set(name);
}

Qo::Ucs2 cVudavivStartOPMenuEvent::GetActiveTableName() const {
    int uid = -1;
    Qo::Ucs2 name;
    if (!runningTable(uid, name))
        return Qo::Ucs2();
    return name;
}

int cVudavivStartOPMenuEvent::GetTableUID() const {
    int uid = -1;
    Qo::Ucs2 name;
    return runningTable(uid, name) ? uid : -1;
}
