#pragma once

// The sign-in of the application: one process for the whole run. It signs in as the device's
// guest when asked (the player service signed out or changed players, or a go-online flow
// needs a sign-in) and, once signed in after a player service sign-in, links that player to
// the account. Main thread only.

#include "PlatformLib/Event.h"
#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/Process.h"

#include "Qo/String.h"

class cQPOGSGameCenterProfileLinkSigninProcess;

class cQPiOSOGSUserProcess : public PlatformLib::Process {
public:
    enum { StateStart = 0, StateIdle = 1, StateGuestSignin = 3, StateLink = 5 };

    // The one instance, made (and registered) at the first call.
    static cQPiOSOGSUserProcess* Get();
    static cQPiOSOGSUserProcess* Peek() { return s_Instance.Get(); }

    cQPiOSOGSUserProcess();
    ~cQPiOSOGSUserProcess() override;

    bool OnWork(double dt) override;
    void OnGameCenterUserEvent(int event);
    void OnConnectionStateChanged(PlatformLib::eGameServerConnectionState state);

    // The guest id of the keychain (made there when missing or malformed).
    static Qo::String UserIDKeyChain();
    // Fills the connection parameters the way every sign-in of the game does (the catalogue's
    // address, the title, client version and build, the profile's user id and key) and
    // connects.
    static void Connect(const Qo::PureString& userName, int loginType, const Qo::PureString& authId,
                        const Qo::PureString& secret);

    int GetUserState() const { return m_State; }
    int GetPendingState() const { return m_PendingState; }

    // Tests only: the instance goes (its handlers with it); the next Get makes a new one.
    static void ResetForTests();

private:
    static PlatformLib::RCOReference<cQPiOSOGSUserProcess> s_Instance;

    int m_State = StateStart;
    int m_PendingState = StateIdle;
    PlatformLib::PPtr<cQPOGSGameCenterProfileLinkSigninProcess> m_LinkProcess;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(PlatformLib::eGameServerConnectionState)> m_StateHandler;
    bool m_UnknownEventLogged = false;
};
