#pragma once

// The game's one connection to the game server: a process that owns a TCP channel, brings the
// link up (title, registration when needed, sign-in), keeps it alive, notices a dead link and
// reconnects with a randomised back-off. Every message is a channel byte and a payload; the
// connection hands each received message to the first channel registered for its byte.
//
// A per-device cache of credentials (user id and key per authentication id), saved as
// "Misc.dat", lets a returning user sign in without registering again.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/GameServerTypes.h"
#include "PlatformLib/HashMap.h"
#include "PlatformLib/Job.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/TCPChannel.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class GameServerConnection;
class GameServerSetTitleIDProcess;
class GameServerRegisterProcess;
class GameServerSigninProcess;
class LoadFileFromCacheJob;
class SaveFileToCacheJob;

enum eGameServerConnectionState : int32_t {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    SigningIn = 3,
    SignedIn = 4,
};
extern const char* const ConnectionStateNames[5];

enum eGameServerConnectionStep : int32_t {
    GSCS_Idle = 0,
    GSCS_Connect = 1,
    GSCS_SetTitleID = 2,
    GSCS_WaitTitleID = 3,
    GSCS_Ready = 4,
    GSCS_Register = 5,
    GSCS_WaitRegister = 6,
    GSCS_Signin = 7,
    GSCS_WaitSignin = 8,
    GSCS_SignedIn = 9,
    GSCS_Disconnect = 10,
    GSCS_WaitDisconnect = 11,
};

// The owner of one channel byte on a connection.
class GameServerChannel {
public:
    GameServerChannel(GameServerConnection* connection, char channel, const Qo::String& name);
    virtual ~GameServerChannel();

    // Called with the read position just behind the channel byte.
    virtual void OnDataReceived(ReadBuffer& buffer) = 0;

    RCOReference<WriteBuffer> CreateSendBuffer(int size);
    // The connection's code (4 without a channel).
    int Send(RCOReference<WriteBuffer> buffer);

    char GetChannel() const { return m_channel; }
    const Qo::String& GetChannelName() const { return m_channelName; }
    GameServerConnection* GetConnection() const { return m_connection; }

protected:
    char m_channel;
    Qo::String m_channelName;
    GameServerConnection* m_connection;

    friend class GameServerConnection;
};

struct GameServerConnectionParams {
    int m_ConnectionType = 3;
    int m_ClientVersion = -1;
    Qo::String m_Host;
    Qo::String m_TitleID;
    Qo::String m_Build = Qo::String("Alpha");
    Qo::String m_UserName;
    Qo::String m_AuthID;
    Qo::String m_AuthSecret;
    Qo::String m_AuthData;
    int m_AuthType = 0;
    eGameServerAuthenticationType m_AccountType = GSAT_Orsk;
    bool m_ExtraFlag = false;
    uint64_t m_UserID = 0;
    Qo::String m_UserKey;
};

struct GameServerUserInfo {
    uint64_t m_UserID = 0;
    Qo::String m_UserKey;
};

class GameServerConnection : public Process {
public:
    // Seconds of the liveness check and the back-off.
    static constexpr double KeepAliveAfter = 10.0;
    static constexpr double DropAfter = 31.0;
    static constexpr double FirstDelay = 0.5;
    static constexpr double GrowthLimit = 60.0;
    static const int CacheVersion = 2;

    GameServerConnection();
    ~GameServerConnection() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    void Connect(const Qo::PureString& host, const Qo::PureString& titleId, int clientVersion,
                 eConnectionType type);
    void Connect(GameServerConnectionParams& params);
    void Disconnect(bool reconnect);
    void Signout();
    bool CheckConnection();
    bool IsNetOK() const;

    RCOReference<WriteBuffer> CreateSendBuffer(char channel, int size);
    // The TCP channel's code; 4 without a channel. A refused send stops the channel.
    int Send(RCOReference<WriteBuffer> buffer);
    bool IsSending();
    void SendKeepAliveMsg();
    void SendDisconnectMsg();
    void SendSignoutMsg();

    void HandleReceivedData(PPtr<TCPChannelBase> channel, ReadBuffer& buffer);
    void UnregisterChannel(GameServerChannel* channel);
    void RegisterChannel(GameServerChannel* channel);
    void ClearUserData();

    eGameServerConnectionState GetConnectionState() const { return m_state; }
    eGameServerConnectionStep GetConnectionStep() const { return m_step; }
    uint64_t GetUserID() const { return m_userId; }
    const Qo::String& GetUserKey() const { return m_userKey; }
    const Qo::String& GetUserName() const { return m_userName; }
    // The name the server took for the player.
    void SetUserName(const Qo::PureString& name) {
        m_userName = Qo::String(name.getText(), name.getLength());
    }
    int GetAuthType() const { return m_authType; }
    const Qo::String& GetAuthID() const { return m_authId; }
    const Qo::String& GetAuthData() const { return m_authData; }
    const Qo::String& GetHost() const { return m_host; }
    const Qo::String& GetTitleID() const { return m_titleId; }
    const Qo::String& GetBuild() const { return m_build; }
    int GetClientVersion() const { return m_clientVersion; }
    const GeoLocation& GetLocation() const { return m_location; }
    uint32_t GetTitleValue() const { return m_titleValue; }
    const Qo::String& GetTitleText() const { return m_titleText; }
    int GetSigninReplyByte() const { return m_signinReplyByte; }
    bool GetReconnectWanted() const { return m_reconnectWanted; }
    double GetReconnectDelay() const { return m_reconnectDelay; }
    double GetReconnectTimer() const { return m_reconnectTimer; }
    double GetSigninDelay() const { return m_signinDelay; }
    double GetSigninTimer() const { return m_signinTimer; }
    DefaultTCPChannel* GetTCPChannel() const { return m_tcpChannel.Get(); }
    int GetChannelCount() const { return m_channels.count; }

    Event<void(eGameServerConnectionState)>& GetStateEvent() { return m_stateEvent; }
    Event<void(int)>& GetSigninErrorEvent() { return m_signinErrorEvent; }

    // The credential cache, shared by every connection of the process.
    static bool GetUserInfo(const Qo::PureString& authId, uint64_t& userId, Qo::String& userKey);
    static void SetUserInfo(const Qo::PureString& authId, uint64_t userId, const Qo::PureString& userKey);
    // At most 255 entries: past that, the last id's entry and the first others.
    static RCOReference<WriteBuffer> SaveUserInfoCache();
    static void LoadUserInfoCache(ReadBuffer& buffer);
    static Qo::String GetLastUserAuthID();
    static int GetUserInfoCount();
    // Empties the cache and the last id. For tests and tools.
    static void ResetUserInfoCache();

    // The game-paused handler: the four back-off values back to their start.
    void OnGamePaused();

private:
    void SetConnectionState(eGameServerConnectionState state);
    bool HasUsableCredentials() const;
    bool ShouldReconnect(double dt);
    bool ShouldSignin(double dt);
    void ResetBackoff();
    void UpdateUserAuthID();
    void DropTCPChannel(bool cancel);
    void DropControlProcesses();
    void StepConnect();
    void StepReady(double dt);
    void RegisterPausedHandler();
    static double Now();

    eGameServerConnectionStep m_step;
    eGameServerConnectionState m_state;
    Event<void(eGameServerConnectionState)> m_stateEvent;
    Event<void(int)> m_signinErrorEvent;
    EventHandler<void()> m_pausedHandler;
    Qo::String m_host;
    eConnectionType m_connectionType;
    int m_clientVersion;
    Qo::String m_titleId;
    Qo::String m_build;
    uint64_t m_userId;
    Qo::String m_userKey;
    Qo::String m_userName;
    int m_authType;
    Qo::String m_authId;
    Qo::String m_authSecret;
    Qo::String m_authData;
    eGameServerAuthenticationType m_accountType;
    bool m_extraFlag;
    int m_signinReplyByte;
    GeoLocation m_location;
    uint32_t m_titleValue;
    Qo::String m_titleText;
    bool m_reconnectWanted;
    double m_lastSendTime;
    double m_lastReceiveTime;
    double m_reconnectDelay;
    double m_reconnectTimer;
    double m_signinDelay;
    double m_signinTimer;
    int m_startStep;
    // The stop's progress: 0 the message and state, 1 to 3 the waits, 4 done.
    int m_stopStep;
    RCOReference<DefaultTCPChannel> m_tcpChannel;
    RCOReference<GameServerSetTitleIDProcess> m_setTitleIdProcess;
    RCOReference<GameServerRegisterProcess> m_registerProcess;
    RCOReference<GameServerSigninProcess> m_signinProcess;
    Qo::DynamicArray<GameServerChannel*> m_channels;
    RCOReference<LoadFileFromCacheJob> m_loadJob;
    RCOReference<SaveFileToCacheJob> m_saveJob;

    static HashMap<Qo::String, GameServerUserInfo> m_UserInfoCache;
    static Qo::String m_LastUserAuthID;
    static PLock m_UserInfoCacheLock;
};

} // namespace PlatformLib
