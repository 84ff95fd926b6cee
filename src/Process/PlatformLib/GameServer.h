#pragma once

// The root of the game-server client: the connection parameters, the one connection and the
// dispatcher of server events (channel 'E').

#include "PlatformLib/GameServerConfig.h"
#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/GameServerTransaction.h"
#include "PlatformLib/Singleton.h"

namespace PlatformLib {

// Hands each server event to the listeners of its type (a listener's channel byte is the
// type it wants), in list order, all reading on from one position.
class GameServerEventManager : public ReferenceCountedObject, public GameServerChannel {
public:
    explicit GameServerEventManager(GameServerConnection* connection);

    void OnDataReceived(ReadBuffer& buffer) override;

    void AddListener(GameServerChannel* listener) { m_listeners.add(listener); }
    void RemoveListener(GameServerChannel* listener);

private:
    Qo::DynamicArray<GameServerChannel*> m_listeners;
};

class GameServer : public Singleton<GameServer> {
public:
    GameServer();
    ~GameServer() override;

    void Setup(GameServerConnectionParams& params);
    // Connects with the stored parameters once set up; before that nothing.
    void Connect();
    bool IsSetUp() const { return m_setUp; }

    RCOReference<GameServerConnection> GetConnection() const { return m_connection; }
    PPtr<GameServerEventManager> GetEventManager() const {
        return PPtr<GameServerEventManager>(m_eventManager.Get());
    }
    const GameServerConnectionParams& GetParams() const { return m_params; }
    // What every transaction is made with.
    PPtr<GameServerTransactionManager> GetTransactionManager() const {
        return PPtr<GameServerTransactionManager>(m_transactionManager.Get());
    }
    RCOReference<GameServerConfig> GetConfig() const { return m_config; }

    // Deletes the root (its connection leaves with it) and empties the credential cache. For
    // tests and tools.
    static void Reset();

private:
    bool m_setUp;
    GameServerConnectionParams m_params;
    RCOReference<GameServerConnection> m_connection;
    RCOReference<GameServerEventManager> m_eventManager;
    RCOReference<GameServerTransactionManager> m_transactionManager;
    RCOReference<GameServerConfig> m_config;
};

} // namespace PlatformLib
