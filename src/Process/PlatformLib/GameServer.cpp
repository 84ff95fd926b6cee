/*
 * Owns a connection with the transaction manager, event manager and config around it, and routes
 * each incoming event by its leading type byte. The connection is created first because both
 * managers are constructed on it, and it is released last. Connect does nothing until Setup has
 * stored the parameters.
 */
#include "PlatformLib/GameServer.h"

namespace PlatformLib {

GameServerEventManager::GameServerEventManager(GameServerConnection* connection)
    : GameServerChannel(connection, 'E', Qo::String("GameServerEventManager")) {}

void GameServerEventManager::OnDataReceived(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 1)
        return;
    // Reading the type consumes it: in a 5-byte message a matching listener starts with 4 bytes
    // remaining.
    char type = char(buffer.ReadUInt8());
    // Every match gets the same buffer, so a second listener on one channel starts where the first
    // stopped reading.
    for (int i = 0; i < m_listeners.count; ++i)
        if (m_listeners[i]->GetChannel() == type)
            m_listeners[i]->OnDataReceived(buffer);
}

// Removes one entry per call; an unknown pointer changes nothing.
void GameServerEventManager::RemoveListener(GameServerChannel* listener) {
    for (int i = 0; i < m_listeners.count; ++i) {
        if (m_listeners[i] == listener) {
            m_listeners.removeAt(i);
            return;
        }
    }
}

GameServer::GameServer() : m_setUp(false) {
    m_connection = new GameServerConnection();
    m_transactionManager = new GameServerTransactionManager(m_connection.Get());
    m_eventManager = new GameServerEventManager(m_connection.Get());
    m_config = new GameServerConfig();
}

GameServer::~GameServer() {
    if (m_config.Get()) {
        // The service leaves for good: out of the manager, its self-reference dropped.
        m_config->Unregister();
        m_config->Shutdown_AtExit();
    }
    m_config = nullptr;
    m_eventManager = nullptr;
    if (m_transactionManager.Get()) {
        m_transactionManager->Clear();
        m_transactionManager->Cancel();
        m_transactionManager->Unregister();
    }
    m_transactionManager = nullptr;
    if (m_connection.Get()) {
        // The connection leaves the manager so that it goes now, with its link.
        m_connection->Cancel();
        m_connection->Unregister();
    }
    m_connection = nullptr;
}

// A later call replaces the stored parameters but does not itself reconnect.
void GameServer::Setup(GameServerConnectionParams& params) {
    m_params = params;
    m_setUp = true;
}

void GameServer::Connect() {
    if (m_setUp && m_connection.Get())
        m_connection->Connect(m_params);
}

void GameServer::Reset() {
    Singleton<GameServer>::ResetInstance();
    GameServerConnection::ResetUserInfoCache();
}

} // namespace PlatformLib
