#pragma once

// Receiving push notifications: the payload (a JSON object whose "aps" dictionary carries the
// alert, the command line "p" and the id "i"), the command line turned into one queue operation
// of the push-notification manager, and the registration's token. This platform has no
// remote-notification service: a stand-in takes payload files from a drop folder (and one
// given at launch), and registration never completes (the token stays empty).
//
// Tokens and payloads are outside data: neither is ever logged (a payload's log line names only
// its command and field count).

#include "Qo/Array.h"
#include "Qo/String.h"

// What the manager offers the receipt: the queue operations and the started flag.
class cPushNotificationQueue {
public:
    virtual ~cPushNotificationQueue() {}
    virtual void TableReleased(const Qo::String& id, int tableId, int dialogType, const Qo::String& textKey,
                               const Qo::String& upsellId) = 0;
    virtual void OpenURL(const Qo::String& id, const Qo::String& textKey, const Qo::String& upsellId) = 0;
    virtual void Inform(const Qo::String& id, const Qo::String& textKey) = 0;
    virtual void MultiTableReleased(const Qo::String& id, const Qo::String& textKey,
                                    const Qo::EmbeddedArray<Qo::String, 4>& offerIds) = 0;
    virtual void ShowBundle(const Qo::String& id, const Qo::String& param) = 0;
    virtual void StartSkillzGame(const Qo::String& id) = 0;
    virtual void TexturedInform(const Qo::String& id, const Qo::String& upsellId, int dialogType) = 0;
    virtual void SetStartWithNotification(bool started) = 0;
};

enum { kMaxPushPayloadBytes = 4096 };

// The fields of a payload's "aps" dictionary that matter; hasAps false when it has none.
struct sPushPayload {
    bool hasAps = false;
    Qo::String alert;
    Qo::String command; // "p"
    Qo::String id;      // "i"
    bool hasId = false;
};

// False when the bytes are over 4 KiB or no JSON object of flat values (one nested "aps"
// object allowed).
bool ReadPushPayload(const char* bytes, int n, sPushPayload& out);

// What the stand-in does in place of the system's badge and local notifications: it counts.
struct sPushSystemRecord {
    int badgeResets = 0;
    int localNotificationCancels = 0;
};

// Clears the badge and the local notifications whatever the payload (null: none), then queues
// the payload's command when it fits, followed by SetStartWithNotification(started). True when
// something was queued.
bool ProcessPushNotification(const sPushPayload* payload, bool started, cPushNotificationQueue& queue,
                             sPushSystemRecord& system);

// The registration's outcome as the platform reports it.
class cPushRegistration {
public:
    // Stores the token as lowercase hexadecimal, no blanks; an empty token raises the
    // token-failure event "REGISTER_SUCCESS_BUT_NO_TOKEN".
    void OnRegistered(const unsigned char* token, int n);
    // Raises the token-failure event with the description, or "NO_ERROR_MESSAGE" without one.
    void OnRegisterFailed(const Qo::PureString* description);
    Qo::String GetDeviceToken() const { return m_DeviceToken; }

private:
    Qo::String m_DeviceToken;
};

// The platform's receiving side: payload files (at most 4 KiB) dropped into a folder, each taken
// once on the main thread and deleted, and a payload the program was launched with.
class cPushStandIn {
public:
    explicit cPushStandIn(cPushNotificationQueue& queue) : m_Queue(queue) {}
    // "<data folder>/push"; empty when there is no data folder.
    static Qo::String DefaultDropFolder();
    void SetDropFolder(const Qo::PureString& folder) { m_Folder.set(folder); }
    const Qo::String& DropFolder() const { return m_Folder; }
    // Goes to the queue at the next Poll, as the notification that started the program.
    void SetLaunchPayload(const sPushPayload& payload);
    // The launch payload first, then the dropped files in name order.
    void Poll();

    sPushSystemRecord m_System;
    cPushRegistration m_Registration;

private:
    cPushNotificationQueue& m_Queue;
    Qo::String m_Folder;
    sPushPayload m_Launch;
    bool m_HasLaunch = false;
};

// Reads a payload file for `--push`; false (with the reason in error) when it cannot be read,
// is over 4 KiB or is no payload.
bool LoadPushPayloadFile(const Qo::PureString& path, sPushPayload& out, Qo::String& error);
