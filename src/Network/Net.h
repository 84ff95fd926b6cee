#pragma once

#include <cstdint>

#include "PlatformLib/Event.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/ScoreboardCache.h"

#include "Qo/Delegate.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

// A finished score query as its process announces it.
struct sLBDataInfo {
    int32_t leaderboardId = 0;
    uint8_t sourceKind = 0; // 0 overall, 2 friends
    uint8_t idCount = 0;
    int32_t one = 1;
    int32_t size = 0;
    const PlatformLib::OnlineID* ids = nullptr;
    void* reserved = nullptr;
    int32_t reserved2 = 0;
};

// The game's record of its online situation: the connection as last polled, the signed-in
// player and their display name, and the events that tell the social features of changes.
// Main thread only.
class Net {
public:
    enum eUserEvents { UserLoggedIn = 1, UserLoggedOut = 2, UserChanged = 3 };
    enum eNetEvent { InternetChanged = 1 };

    void Init();
    // Copies the application's connection flag; a change fires the net event.
    void Update();
    // The application's connection flag now (not the copy).
    bool IsInternet() const;
    bool IsUserOnline() const { return m_Internet && m_UserID.id != -1; }

    bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done);
    bool ForceThirdpartySignIn(const Qo::Delegate<void(bool)>& done, bool askFirst);

    void SetUserOnlineName(const Qo::PureUcs2& name);
    Qo::PureUcs2 GetUserOnlineName() const { return m_OnlineName; }

    // id is the player id text in its short form; alias NUL-terminated UTF-8.
    void OnUserLoggedIn(const Qo::String& id, const char* alias);
    void OnUserLoggedOut(const Qo::String& id);

    // Tests only: back to the start values (the handlers stay with their owners).
    void ResetForTests();

    PlatformLib::OnlineID m_UserID;
    PlatformLib::OnlineID m_LastUserID;
    PlatformLib::Event<void(int)> m_UserEvent;
    PlatformLib::Event<void(int)> m_NetEvent;
    PlatformLib::Event<void(void*, const sLBDataInfo&, PlatformLib::ScoreboardCache*)> m_LBDataEvent;
    PlatformLib::Event<void(const Qo::PureUcs2&)> m_OnlineNameEvent;
    Qo::Ucs2 m_OnlineName;
    bool m_Internet = false;
};

extern Net net;
