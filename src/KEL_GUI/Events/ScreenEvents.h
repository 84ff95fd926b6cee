#pragma once

// Screen events: small objects that tell the rest of the game what the player is looking at.
// Each class's record owns an event; Trigger() sends the object, paired with its record, to
// the handlers registered there, synchronously and in registration order. A sender builds
// the event on the stack, triggers it and drops it.

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "PlatformLib/Event.h"

#include "Qo/String.h"
#include "Qo/Ucs2.h"

// The record of an event class (one per class, its static s_ClassRTI, registered by name):
// its event is made on first use, so that a record is usable whatever the order of static
// construction, and is never destroyed, so that handlers may still unregister while the
// program's destructors run. Every game-event family of the program uses this one record.
class tEventEmitterRTIClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    PlatformLib::Event<void(cObjectPtr)>& GetEvent();

private:
    PlatformLib::Event<void(cObjectPtr)>* m_Event = nullptr;
};

#define QO_SCREEN_EVENT_RTI(Class)                                                                           \
    static tEventEmitterRTIClass s_ClassRTI;                                                                 \
    static void InitClassRTI(cClassRTIBase* record) {                                                        \
        InitClass(record, static_cast<Class*>(nullptr));                                                     \
    }                                                                                                        \
    static cObjectPtr CreateObject() {                                                                       \
        return cObjectPtr(new Class(), &s_ClassRTI);                                                         \
    }                                                                                                        \
    static void DestroyObject(cObjectPtr& p) {                                                               \
        delete static_cast<Class*>(p.object);                                                                \
        p = cObjectPtr();                                                                                    \
    }                                                                                                        \
    virtual tEventEmitterRTIClass* GetClass() const {                                                        \
        return &s_ClassRTI;                                                                                  \
    }                                                                                                        \
    /* Delivers the event to the handlers of its class's record, at once, in registration order. */          \
    virtual void Trigger() {                                                                                 \
        GetClass()->GetEvent().Trigger(cObjectPtr(this, GetClass()));                                        \
    }                                                                                                        \
    virtual ~Class() {}

// Defines the record of an event class declared with QO_SCREEN_EVENT_RTI, under its class name.
#define QO_SCREEN_EVENT_DEFINE(Class)                                                                        \
    tEventEmitterRTIClass Class::s_ClassRTI(Qo::PureString(#Class), &Class::InitClassRTI,                    \
                                            &Class::CreateObject, &Class::DestroyObject)

// The table facts the events read. By default the table list answers for context ids and no
// table runs; the game's table flow replaces it while a table runs.
class cScreenEventTables {
public:
    virtual ~cScreenEventTables() {}
    // Platform table id and name of the table with that context id; false when none.
    virtual bool TableByContextID(int contextId, int& uid, Qo::Ucs2& name);
    // The running table's context id, the table id its flow object carries and its name;
    // false when no table runs.
    virtual bool RunningTable(int& contextId, int& flowTableId, Qo::Ucs2& name);
};
cScreenEventTables& ScreenEventTables();
// Null: the default again.
void SetScreenEventTables(cScreenEventTables* tables);

// Up to 128 UTF-8 bytes of a table name; a name that does not fit keeps 0 bytes.
struct sTableNameUTF8 {
    enum { Capacity = 128 };
    unsigned char bytes[Capacity] = {};
    int count = 0;
    void Set(const Qo::PureUcs2& name);
    Qo::String GetText() const;
};

class cVudavivOnEnterScreenEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivOnEnterScreenEvent)
    Qo::String m_ScreenName;
    cVudavivOnEnterScreenEvent() {}
    explicit cVudavivOnEnterScreenEvent(const Qo::PureString& screen) : m_ScreenName(screen) {}
    Qo::String GetScreenName() const { return m_ScreenName; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>("ScreenName", nullptr,
                                                                                     &D::GetScreenName));
    }
};

class cVudavivOnEnterScreenWithTableNameEvent : public cVudavivOnEnterScreenEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivOnEnterScreenWithTableNameEvent)
    sTableNameUTF8 m_TableName;
    cVudavivOnEnterScreenWithTableNameEvent();
    explicit cVudavivOnEnterScreenWithTableNameEvent(const Qo::PureString& screen);
    // The name of the table gActiveTableID names, looked up now; empty when none.
    Qo::Ucs2 GetActiveTableName() const;
    Qo::String GetActiveTableNameUTF8() const { return m_TableName.GetText(); }
    // Its platform table id; -1 when none.
    int GetActiveTableUID() const;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivOnEnterScreenEvent>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "ActiveTableNameUTF8", nullptr, &D::GetActiveTableNameUTF8));
    }
};

// One table load, from the loading screen's activation to its end; sent once by Finished.
// Its record registers with the download events (DownloadEvents.cpp).
class cVudavivTableLoadedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivTableLoadedEvent)
    float m_Seconds = 0.0f;
    bool m_Running = false;
    bool m_Flag = false;
    void Start(bool flag) {
        m_Flag = flag;
        m_Seconds = 0.0f;
        m_Running = true;
    }
    void Advance(float dt) {
        if (m_Running)
            m_Seconds += dt;
    }
    // Sends the measured time once; nothing when no measurement runs.
    void Finished() {
        if (!m_Running)
            return;
        m_Running = false;
        Trigger();
    }
    float GetSeconds() const { return m_Seconds; }
    float GetElapsedTimeInSeconds() const { return m_Seconds; }
    // The table selected in the collection; -1 when none.
    int GetTableUID() const;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cVudavivOnEnterScreenWithParamEvent : public cVudavivOnEnterScreenEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivOnEnterScreenWithParamEvent)
    Qo::String m_Param;
    cVudavivOnEnterScreenWithParamEvent() {}
    cVudavivOnEnterScreenWithParamEvent(const Qo::PureString& screen, const Qo::PureString& param)
        : cVudavivOnEnterScreenEvent(screen), m_Param(param) {}
    Qo::String GetParam() const { return m_Param; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cVudavivOnEnterScreenEvent>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Param", nullptr, &D::GetParam));
    }
};

class cVudavivPopupScreenActivatedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivPopupScreenActivatedEvent)
    Qo::String m_ScreenName;
    cVudavivPopupScreenActivatedEvent() {}
    explicit cVudavivPopupScreenActivatedEvent(const Qo::PureString& screen) : m_ScreenName(screen) {}
    Qo::String GetScreenName() const { return m_ScreenName; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>("ScreenName", nullptr,
                                                                                     &D::GetScreenName));
    }
};

class cVudavivPopupScreenActivatedWithParamsEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivPopupScreenActivatedWithParamsEvent)
    Qo::String m_ScreenName;
    Qo::String m_Params;
    cVudavivPopupScreenActivatedWithParamsEvent() {}
    cVudavivPopupScreenActivatedWithParamsEvent(const Qo::PureString& screen, const Qo::PureString& params)
        : m_ScreenName(screen), m_Params(params) {}
    Qo::String GetScreenName() const { return m_ScreenName; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>("ScreenName", nullptr,
                                                                                     &D::GetScreenName));
    }
};

class cKELMainMenuRootScreenOpened {
public:
    QO_SCREEN_EVENT_RTI(cKELMainMenuRootScreenOpened)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cKELMainMenuRootScreenClosed {
public:
    QO_SCREEN_EVENT_RTI(cKELMainMenuRootScreenClosed)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cScreenOrientationChangedEvent {
public:
    QO_SCREEN_EVENT_RTI(cScreenOrientationChangedEvent)
    int m_Orientation = 0;
    cScreenOrientationChangedEvent() {}
    explicit cScreenOrientationChangedEvent(int orientation) : m_Orientation(orientation) {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cOpenDashboardMenuEvent {
public:
    QO_SCREEN_EVENT_RTI(cOpenDashboardMenuEvent)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cVudavivStartOPMenuEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivStartOPMenuEvent)
    sTableNameUTF8 m_TableName;
    // Construct only while a table runs; without one the name is empty and the id -1.
    cVudavivStartOPMenuEvent();
    Qo::Ucs2 GetActiveTableName() const;
    Qo::String GetActiveTableNameUTF8() const { return m_TableName.GetText(); }
    int GetTableUID() const;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "ActiveTableNameUTF8", nullptr, &D::GetActiveTableNameUTF8));
    }
};
