/*
 * Turns network, resume and connection events into sign-in attempts and keeps the outcome. Init
 * registers the handlers and Destroy drops them; in between, OnNetEvent and OnAppResumed start
 * connecting, and the connection reports back to OnConnectionStateChanged. That method stores the
 * state, saves the user at SignedIn and then raises m_StateEvent for its listeners.
 */
#include "Process/OrskGameServer/ORSKGameServer.h"

#include "App/UserProfile.h"
#include "Network/Net.h"
#include "PlatformLib/GameServer.h"
#include "PlatformLib/System.h"
#include "Process/OrskGameServer/OGSNetworkStartProcess.h"

cORSKGameServer gORSKGameServer;

cORSKGameServer::~cORSKGameServer() {}

void cORSKGameServer::Init() {
    m_ConnectionState = 0;
    m_LastErrorCode = 0;
    m_NetHandler.Register(
        net.m_NetEvent,
        Qo::Delegate<void(int)>::create<cORSKGameServer, &cORSKGameServer::OnNetEvent>(*this));
    // OnNetEvent reacts only to a change, so a network that is already up has to be handled here.
    if (net.IsInternet())
        Connect();
    m_UserHandler.Register(
        net.m_UserEvent,
        Qo::Delegate<void(int)>::create<cORSKGameServer, &cORSKGameServer::OnUserEvent>(*this));
    m_ResumeHandler.Register(
        PlatformLib::System::Get()->EnterForegroundEvent,
        Qo::Delegate<void()>::create<cORSKGameServer, &cORSKGameServer::OnAppResumed>(*this));
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    if (connection.Get())
        m_StateHandler.Register(connection->GetStateEvent(),
                                Qo::Delegate<void(PlatformLib::eGameServerConnectionState)>::create<
                                    cORSKGameServer, &cORSKGameServer::OnConnectionStateChanged>(*this));
}

void cORSKGameServer::Destroy() {
    m_NetHandler.Unregister();
    m_UserHandler.Unregister();
    m_StateHandler.Unregister();
    m_ResumeHandler.Unregister();
}

uint64_t cORSKGameServer::GetUserID() const {
    PlatformLib::GameServer* root = PlatformLib::GameServer::Peek();
    // A null root gives an empty reference, so both missing cases end in 0.
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        root ? root->GetConnection() : PlatformLib::RCOReference<PlatformLib::GameServerConnection>();
    return connection.Get() ? connection->GetUserID() : 0;
}

void cORSKGameServer::Connect() {
    // The flow registers itself and lives until it is done.
    new cOGSNetworkStartProcess(true, true, Qo::Delegate<void(bool)>(), false);
}

void cORSKGameServer::SetLastErrorMsg(const Qo::PureString& key) {
    m_LastErrorMsg = key.getLength() > 0 ? Qo::String(key) : Qo::String();
}

void cORSKGameServer::OnNetEvent(int event) {
    // The current state is tested too, so a change that leaves the internet down starts no flow.
    if (event == Net::InternetChanged && net.IsInternet())
        Connect();
}

void cORSKGameServer::OnUserEvent(int) {}

void cORSKGameServer::OnAppResumed() {
    PlatformLib::GameServer* root = PlatformLib::GameServer::Peek();
    // Works on the existing client directly instead of starting another cOGSNetworkStartProcess; a
    // client not yet set up is left alone.
    if (root && root->IsSetUp())
        root->Connect();
}

void cORSKGameServer::OnConnectionStateChanged(PlatformLib::eGameServerConnectionState state) {
    // Stored before m_StateEvent is raised, so listeners that ask IsSignedIn or GetConnectionState
    // get the new state.
    m_ConnectionState = int(state);
    if (state == PlatformLib::SignedIn) {
        // Only SignedIn clears the last error; in other states it stays readable.
        m_LastErrorCode = 0;
        m_LastErrorMsg = Qo::String();
        UserProfileGameServerSection& section = userProfile.gameServerSection();
        PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
            PlatformLib::GameServer::Get()->GetConnection();
        if (connection.Get()) {
            section.SetUserID(connection->GetUserID());
            section.SetUserKey(connection->GetUserKey());
        }
        userProfile.write();
    }
    m_StateEvent.Trigger(m_ConnectionState);
}

// Listeners registered on m_StateEvent stay registered.
void cORSKGameServer::ResetForTests() {
    Destroy();
    m_ConnectionState = 0;
    m_LastErrorCode = 0;
    m_LastErrorMsg = Qo::String();
}
