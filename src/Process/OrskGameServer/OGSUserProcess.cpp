/*
 * Keeps the game-server account in step with the platform's player. Player events and connection
 * changes only set states; the work is done later in OnWork, one state per tick. Guest sign-in
 * acts as soon as there is internet, while linking is held in m_PendingState until the process is
 * idle and signed in. Connect, which the go-online flow also uses, gathers the parameters and
 * starts the connection.
 */
#include "Process/OrskGameServer/OGSUserProcess.h"

#include "App/GameConfig.h"
#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "Network/Net.h"
#include "PlatformLib/GameServer.h"
#include "Process/OrskGameServer/OGSGameCenterLink.h"
#include "Process/OrskGameServer/OGSGuestIdentity.h"
#include "Process/OrskGameServer/ORSKGameServer.h"

#include "Qo/Log.h"
#include "Qo/SharedConstants.h"

PlatformLib::RCOReference<cQPiOSOGSUserProcess> cQPiOSOGSUserProcess::s_Instance;

// Made on first use, which also registers it for player and connection events, so events raised
// before the first call are not seen.
cQPiOSOGSUserProcess* cQPiOSOGSUserProcess::Get() {
    if (!s_Instance.Get())
        s_Instance = new cQPiOSOGSUserProcess;
    return s_Instance.Get();
}

// Both handlers are unregistered first, as their delegates point at the object about to be let go.
void cQPiOSOGSUserProcess::ResetForTests() {
    if (s_Instance.Get()) {
        s_Instance->m_UserHandler.Unregister();
        s_Instance->m_StateHandler.Unregister();
        s_Instance->Unregister();
    }
    s_Instance = nullptr;
}

cQPiOSOGSUserProcess::cQPiOSOGSUserProcess() : Process(Qo::PureString("cQPiOSOGSUserProcess"), true) {
    m_UserHandler.Register(
        net.m_UserEvent,
        Qo::Delegate<void(int)>::create<cQPiOSOGSUserProcess, &cQPiOSOGSUserProcess::OnGameCenterUserEvent>(
            *this));
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    if (connection.Get())
        m_StateHandler.Register(
            connection->GetStateEvent(),
            Qo::Delegate<void(PlatformLib::eGameServerConnectionState)>::create<
                cQPiOSOGSUserProcess, &cQPiOSOGSUserProcess::OnConnectionStateChanged>(*this));
}

cQPiOSOGSUserProcess::~cQPiOSOGSUserProcess() {}

void cQPiOSOGSUserProcess::OnGameCenterUserEvent(int event) {
    switch (event) {
    // Linking needs a signed-in account, so it is just noted here; the idle state picks it up.
    case Net::UserLoggedIn:
        m_PendingState = StateLink;
        break;
    case Net::UserLoggedOut:
        m_State = StateGuestSignin;
        break;
    // The new player starts from the guest account. The link waits in m_PendingState and runs once
    // that sign-in has succeeded.
    case Net::UserChanged:
        m_State = StateGuestSignin;
        m_PendingState = StateLink;
        break;
    default:
        // Nothing raises others; one line tells of the first, the rest are ignored quietly.
        if (!m_UnknownEventLogged && log_signin.isEnabled(Qo::LogLevel_NOTICE)) {
            m_UnknownEventLogged = true;
            log_signin.log_(Qo::LogLevel_NOTICE, "user event %n ignored", event);
        }
        break;
    }
}

void cQPiOSOGSUserProcess::OnConnectionStateChanged(PlatformLib::eGameServerConnectionState state) {
    if (state != PlatformLib::SignedIn)
        return;
    // Makes sure a guest id is stored whichever way the sign-in was made. Going idle then lets a
    // pending link start, and drops a guest sign-in still waiting its turn.
    UserIDKeyChain();
    m_State = StateIdle;
}

bool cQPiOSOGSUserProcess::OnWork(double) {
    switch (m_State) {
    case StateStart:
        UserIDKeyChain();
        m_State = StateIdle;
        break;
    case StateIdle:
        // The pending state is cleared as it is taken, so one event leads to one run.
        if (gORSKGameServer.IsSignedIn() && m_PendingState != StateIdle) {
            m_State = m_PendingState;
            m_PendingState = StateIdle;
        }
        break;
    case StateGuestSignin: {
        // Without internet the sign-in waits here for it.
        if (!net.IsInternet())
            break;
        PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
            PlatformLib::GameServer::Get()->GetConnection();
        // The current session is ended before the guest's parameters are set up.
        if (connection.Get())
            connection->Signout();
        // The id is read before the name, because making a new id also replaces the stored digits.
        // The other way round, a first run would sign in under digits that are overwritten a
        // moment later.
        const Qo::String id = UserIDKeyChain();
        Connect(OGSGuest::GuestName(), PlatformLib::GSAT_DeviceID, id, OGSGuest::SigninPassword());
        // The result is not awaited here; a success arrives through OnConnectionStateChanged.
        m_State = StateIdle;
        break;
    }
    case StateLink:
        m_LinkProcess = new cQPOGSGameCenterProfileLinkSigninProcess;
        WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(m_LinkProcess.Get()),
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskNone,
                       PlatformLib::eSubProcessFinishTask::TaskCancel, PlatformLib::eProcessState::Finished);
        // Set now, so that the link is not started again when this process resumes.
        m_State = StateIdle;
        break;
    default:
        break;
    }
    // The process stays alive to serve later events, so no state ends it.
    return false;
}

Qo::String cQPiOSOGSUserProcess::UserIDKeyChain() {
    return OGSGuest::UserIDKeyChain();
}

// Fills in the parameters shared by guest and player sign-ins; callers differ in name, login type,
// id and secret.
void cQPiOSOGSUserProcess::Connect(const Qo::PureString& userName, int loginType,
                                   const Qo::PureString& authId, const Qo::PureString& secret) {
    PlatformLib::GameServerConnectionParams params;
    params.m_ClientVersion = Qo::Constants::gameServerClientNumber;
    // Without a catalogue the host is left empty.
    params.m_Host = Seams::current.catalogue ? Seams::current.catalogue->gameServerAddress() : Qo::String();
    params.m_TitleID = Qo::String(Qo::Constants::gameServerTitleCode);
    // An appVersion of 0 counts as not set, and the built-in kAppVersion is sent.
    params.m_Build.format("%n",
                          gGameConfig.appVersion ? gGameConfig.appVersion : int(cGameConfig::kAppVersion));
    params.m_UserName = Qo::String(userName);
    params.m_AuthID = Qo::String(authId);
    params.m_AuthSecret = Qo::String(secret);
    params.m_AuthType = loginType;
    params.m_ExtraFlag = false;
    // The profile's stored user id and key go along with either login type.
    const UserProfileGameServerSection& section = userProfile.gameServerSection();
    params.m_UserID = section.GetUserID();
    params.m_UserKey = section.GetUserKey();
    // Setup comes first, so that Connect works with these parameters.
    PlatformLib::GameServer::Get()->Setup(params);
    PlatformLib::GameServer::Get()->Connect();
}
