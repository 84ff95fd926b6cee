#pragma once

// The game's one view of the game-server client: whether the player is signed in, their user
// id, and the connection's state changes as an event of its own. At SignedIn it keeps the user
// id and key in the profile (the key in the keychain) so that the next start signs in as the
// same user; it starts the silent go-online flow when the internet is up, and reconnects on
// resume. Main thread only.

#include "PlatformLib/Event.h"
#include "PlatformLib/GameServerConnection.h"

#include "Qo/String.h"

#include <cstdint>

class cORSKGameServer {
public:
    virtual ~cORSKGameServer();

    void Init();
    void Destroy();
    bool IsSignedIn() const { return m_ConnectionState > PlatformLib::SigningIn; }
    // The connection's user id (a cached one too), 0 without one.
    uint64_t GetUserID() const;
    // Starts a silent go-online flow (no boxes, no completion).
    void Connect();
    void SetLastErrorMsg(const Qo::PureString& key);
    void SetLastErrorCode(int code) { m_LastErrorCode = code; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    const Qo::String& GetLastErrorMsg() const { return m_LastErrorMsg; }
    int GetConnectionState() const { return m_ConnectionState; }

    void OnNetEvent(int event);
    void OnUserEvent(int event);
    void OnAppResumed();
    void OnConnectionStateChanged(PlatformLib::eGameServerConnectionState state);

    // Raised with the new connection state after every change.
    PlatformLib::Event<void(int)> m_StateEvent;

    // Tests only: handlers off, start values back.
    void ResetForTests();

private:
    int m_ConnectionState = 0;
    int m_LastErrorCode = 0;
    Qo::String m_LastErrorMsg;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void()> m_ResumeHandler;
    PlatformLib::EventHandler<void(PlatformLib::eGameServerConnectionState)> m_StateHandler;
};

extern cORSKGameServer gORSKGameServer;
