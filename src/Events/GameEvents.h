#pragma once

// The common and advertising game events. Code that has something to report builds one on
// its stack and calls Trigger(): every handler registered on the class's record runs at once,
// on the same thread, in registration order. Classes that nothing in the program raises are
// still registered by name, so that configuration or script can create them and a listener
// can subscribe to them by name.

#include "KEL_GUI/Events/ScreenEvents.h"

#include "Qo/String.h"

// An event class without data.
#define QO_PLAIN_GAME_EVENT(Class)                                                                           \
    class Class {                                                                                            \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        template <class D> static void InitClass(cClassRTIBase*, D*) {}                                      \
    };

// The profile was loaded, or a profile save finished.
class cProfileChangedLiteEvent {
public:
    QO_SCREEN_EVENT_RTI(cProfileChangedLiteEvent)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
    // Copies the profile's settings into the account states (needs no data of the event).
    static void SyncProfile2MetricStates();
};

// The table list changed (after its re-sort and its own change event).
class cTablesChangedEvent {
public:
    QO_SCREEN_EVENT_RTI(cTablesChangedEvent)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
    // Reports each non-group table's startability by table id and counts the startable ones
    // that are not base tables.
    static void SyncTables2MetricStates();
};

// Start-up has finished.
QO_PLAIN_GAME_EVENT(cStartupFinishedEvent)

class cAvatarUnlockedEvent {
public:
    QO_SCREEN_EVENT_RTI(cAvatarUnlockedEvent)
    int ID = -1;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("ID", &D::ID));
    }
};

QO_PLAIN_GAME_EVENT(cGoogleAccountChooserEvent)

// ---- advertising ----

QO_PLAIN_GAME_EVENT(cVideoAdFinishedEvent)
QO_PLAIN_GAME_EVENT(cOfferDisplayedEvent)
QO_PLAIN_GAME_EVENT(cAdSkippedEvent)

// A cross-promotion banner was clicked: its id and link.
class cBannerClickedEvent {
public:
    QO_SCREEN_EVENT_RTI(cBannerClickedEvent)
    Qo::String m_BannerID;
    Qo::String m_URL;
    cBannerClickedEvent() {}
    cBannerClickedEvent(const Qo::PureString& id, const Qo::PureString& url) : m_BannerID(id), m_URL(url) {}
    Qo::String GetBannerID() const { return m_BannerID; }
    Qo::String GetURL() const { return m_URL; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("URL", nullptr, &D::GetURL));
    }
};

// A cross-promotion banner was shown: its id.
class cBannerShowedUpEvent {
public:
    QO_SCREEN_EVENT_RTI(cBannerShowedUpEvent)
    Qo::String m_BannerID;
    cBannerShowedUpEvent() {}
    explicit cBannerShowedUpEvent(const Qo::PureString& id) : m_BannerID(id) {}
    Qo::String GetBannerID() const { return m_BannerID; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("BannerID", nullptr, &D::GetBannerID));
    }
};

class cAdAvailabilityEvent {
public:
    QO_SCREEN_EVENT_RTI(cAdAvailabilityEvent)
    Qo::String m_Providers;
    Qo::String GetProviders() const { return m_Providers; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Providers", nullptr, &D::GetProviders));
    }
};
QO_PLAIN_GAME_EVENT(cAdStartedEvent)
QO_PLAIN_GAME_EVENT(cAdFinishedEvent)
QO_PLAIN_GAME_EVENT(cBuyInScreenResponse)
QO_PLAIN_GAME_EVENT(cKiipStartEvent)
QO_PLAIN_GAME_EVENT(cKiipRewardEvent)
QO_PLAIN_GAME_EVENT(cDeepLinkRewardEvent)
QO_PLAIN_GAME_EVENT(cEggProgressEvent)
