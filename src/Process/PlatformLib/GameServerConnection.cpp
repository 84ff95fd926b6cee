/*
 * Keeps one framed TCP link to the game server alive and signs a user in over it. OnWork advances
 * m_step from connecting through the title request and, given credentials, registration and
 * sign-in, while m_state is the coarser value listeners are told about. A broken or silent link
 * goes through Disconnect back to idle, where a growing delay paces the next attempt. Incoming
 * messages are routed by their first byte to a registered channel, and outgoing ones get that byte
 * in front. Credentials that signed in are kept in a static cache under its own lock and saved to
 * a file.
 */
#include "PlatformLib/GameServerConnection.h"

#include "PlatformLib/GameServerControl.h"
#include "PlatformLib/Online.h"
#include "PlatformLib/Random64.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"
#include "PlatformLib/Time.h"

namespace PlatformLib {

const char* const ConnectionStateNames[5] = {"Disconnected", "Connecting", "Connected", "SigningIn",
                                             "SignedIn"};

HashMap<Qo::String, GameServerUserInfo> GameServerConnection::m_UserInfoCache;
Qo::String GameServerConnection::m_LastUserAuthID;
PLock GameServerConnection::m_UserInfoCacheLock;

namespace {

const char* const CacheFileName = "Misc.dat";

// Each is sent as the single payload byte after the channel byte 'U'.
enum : uint8_t {
    MsgKeepAlive = 2,
    MsgDisconnect = 3,
    MsgSignout = 6,
};

// The sign-in results the connection acts on.
enum {
    SigninVoidCredentials = 66,
    SigninRegisterAgain = 67,
};

// Telemetry keeps provider ids up to this number.
const int LastRecordedSystemId = 16;
// A cache file holds at most this many entries (its count is one byte).
const int MaxCacheEntries = 255;

bool DeviceHasNetwork() {
    return Online::Get()->GetNetworkType() != NetworkType_NotReachable;
}

// Unlocks on leaving the scope, which LoadUserInfoCache relies on with its returns in the middle
// of the data.
class CacheLock {
public:
    explicit CacheLock(PLock& lock) : m_lock(lock) { m_lock.Lock(true); }
    ~CacheLock() { m_lock.Unlock(); }

private:
    PLock& m_lock;
};

// A text8 that the bytes left hold whole; false for a cut one.
bool ReadWholeText8(ReadBuffer& buffer, Qo::String& text) {
    if (buffer.GetRemaining() < 1)
        return false;
    int length = buffer.ReadUInt8();
    // Checked before reading: a length byte of 10 with 4 bytes left gives false, and text stays as
    // it was.
    if (buffer.GetRemaining() < length)
        return false;
    // A one-byte length is at most 255, so this holds the longest text.
    char bytes[256];
    if (length > 0)
        buffer.Read(length, bytes);
    text = Qo::String(bytes, length);
    return true;
}

} // namespace

// ---- channel ---------------------------------------------------------------------------------

GameServerChannel::GameServerChannel(GameServerConnection* connection, char channel, const Qo::String& name)
    : m_channel(channel), m_channelName(name), m_connection(connection) {
    // The connection keeps a plain pointer to the channel. The destructor takes it out again,
    // unless the connection went first and set m_connection to null.
    if (m_connection)
        m_connection->RegisterChannel(this);
}

GameServerChannel::~GameServerChannel() {
    if (m_connection)
        m_connection->UnregisterChannel(this);
}

RCOReference<WriteBuffer> GameServerChannel::CreateSendBuffer(int size) {
    if (!m_connection)
        return RCOReference<WriteBuffer>();
    return m_connection->CreateSendBuffer(m_channel, size);
}

int GameServerChannel::Send(RCOReference<WriteBuffer> buffer) {
    if (!m_connection)
        return TransportClosed;
    return m_connection->Send(buffer);
}

// ---- connection ------------------------------------------------------------------------------

GameServerConnection::GameServerConnection()
    : Process(Qo::PureString("GameServerConnection"), true), m_step(GSCS_Idle), m_state(Disconnected),
      m_connectionType(CT_SSL), m_clientVersion(0), m_titleId("UNKNOWN"), m_userId(0), m_authType(0),
      m_accountType(GSAT_Orsk), m_extraFlag(false), m_signinReplyByte(0), m_titleValue(0),
      m_reconnectWanted(false), m_lastSendTime(0), m_lastReceiveTime(Now()), m_reconnectDelay(FirstDelay),
      m_reconnectTimer(0), m_signinDelay(FirstDelay), m_signinTimer(0), m_startStep(0), m_stopStep(0) {}

GameServerConnection::~GameServerConnection() {
    // Channels may outlive the connection. With the pointer cleared, their Send returns
    // TransportClosed and their destructors no longer reach for it.
    for (int i = 0; i < m_channels.count; ++i)
        m_channels[i]->m_connection = nullptr;
    m_channels.removeAll();
    m_pausedHandler.Unregister();
    if (m_tcpChannel.Get()) {
        // Removed before Cancel, so the channel cannot call back into an object that is being
        // destroyed.
        m_tcpChannel->m_receiveDelegate = DefaultTCPChannel::ReceiveDelegate();
        m_tcpChannel->Cancel();
    }
}

// Time since the start time in the unit of KeepAliveAfter and DropAfter: a difference of 16777000
// becomes 1000 and is returned as 1.0. It is based on uptime, so setting the wall clock does not
// disturb the timeouts.
double GameServerConnection::Now() {
    Qo::BigTime now;
    now.setToUptime();
    return double((now.value - Time::GetStartTime().value) / 16777) / 1000.0;
}

// Takes two passes: the first starts the cache load and returns false, the next reads the result.
// A load without a result is no error, and the start succeeds with the cache as it is. m_startStep
// stays at 2, so a later start does not load again.
bool GameServerConnection::OnStart(double) {
    if (m_startStep == 0) {
        m_startStep = 1;
        m_loadJob = new LoadFileFromCacheJob(Qo::PureString(CacheFileName), SecurityEncrypted, false);
        WaitForJob(RCOReference<Job>(m_loadJob.Get()), eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone);
        return false;
    }
    if (m_loadJob.Get() && m_loadJob->GetResult().Get()) {
        ReadBuffer buffer{PPtr<DataBuffer>(m_loadJob->GetResult().Get())};
        LoadUserInfoCache(buffer);
    }
    m_loadJob = nullptr;
    m_startStep = 2;
    return true;
}

// Returns false from each step, so the process ends through stop or cancel and not by itself. A
// step that starts a control process also sets the following step, and the pass after the wait
// collects the result there.
bool GameServerConnection::OnWork(double dt) {
    switch (m_step) {
    case GSCS_Idle:
        ClearError();
        if (ShouldReconnect(dt))
            m_step = GSCS_Connect;
        break;
    case GSCS_Connect:
        StepConnect();
        break;
    case GSCS_SetTitleID:
        // A failed check has already moved m_step to GSCS_Disconnect, so it must not be
        // overwritten here.
        if (!CheckConnection())
            break;
        // The title request shares the sign-in timer, so repeated failures are spaced by the same
        // growing delay.
        if (ShouldSignin(dt)) {
            m_setTitleIdProcess = new GameServerSetTitleIDProcess(this, m_titleId);
            WaitForProcess(RCOReference<Process>(m_setTitleIdProcess.Get()), eSubProcessFinishTask::TaskNone,
                           eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                           eProcessState::Finished);
            m_step = GSCS_WaitTitleID;
        }
        break;
    case GSCS_WaitTitleID: {
        RCOReference<GameServerSetTitleIDProcess> done(m_setTitleIdProcess);
        m_setTitleIdProcess = nullptr;
        if (!done.Get() || done->HasError() || done->IsCancelled()) {
            m_step = GSCS_SetTitleID;
            break;
        }
        m_location = done->GetLocation();
        m_titleValue = done->GetTitleValue();
        m_titleText = done->GetTitleText();
        // This sets the sign-in timer to 0, so the StepReady call below can choose the sign-in
        // step within the same pass.
        ResetBackoff();
        m_step = GSCS_Ready;
        StepReady(dt);
        break;
    }
    case GSCS_Ready:
        StepReady(dt);
        break;
    case GSCS_Register:
        // Sign-in result 66 leads here with id and key emptied. An auth id of type 0 without a
        // secret cannot register then and goes back to ready.
        if (!HasUsableCredentials()) {
            m_step = GSCS_Ready;
            break;
        }
        SetConnectionState(SigningIn);
        m_registerProcess = new GameServerRegisterProcess(this, m_titleId, m_userName,
                                                          eGameServerAuthenticationType(m_authType), m_authId,
                                                          m_authSecret, m_authData, m_extraFlag);
        WaitForProcess(RCOReference<Process>(m_registerProcess.Get()), eSubProcessFinishTask::TaskNone,
                       eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                       eProcessState::Finished);
        m_step = GSCS_WaitRegister;
        break;
    case GSCS_WaitRegister: {
        RCOReference<GameServerRegisterProcess> done(m_registerProcess);
        m_registerProcess = nullptr;
        if (done.Get() && !done->HasError() && !done->IsCancelled()) {
            // The new id and key go straight into sign-in. After a failure StepReady waits for the
            // sign-in timer before the next attempt.
            m_userId = done->GetUserID();
            m_userKey = done->GetUserKey();
            m_step = GSCS_Signin;
        } else {
            m_step = GSCS_Ready;
        }
        break;
    }
    case GSCS_Signin:
        SetConnectionState(SigningIn);
        m_signinProcess =
            new GameServerSigninProcess(this, m_titleId, m_build, m_userId, m_userKey, m_userName, m_authId,
                                        m_clientVersion, m_accountType, m_extraFlag);
        WaitForProcess(RCOReference<Process>(m_signinProcess.Get()), eSubProcessFinishTask::TaskNone,
                       eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                       eProcessState::Finished);
        m_step = GSCS_WaitSignin;
        break;
    case GSCS_WaitSignin: {
        RCOReference<GameServerSigninProcess> done(m_signinProcess);
        m_signinProcess = nullptr;
        // A process that is gone or was cancelled is treated as a lost link. Code 0 means signed
        // in.
        int code = !done.Get()           ? GSControl_LinkLost
                   : done->IsCancelled() ? GSControl_LinkLost
                                         : done->GetErrorCode();
        if (code == 0) {
            m_userName = done->GetUserName();
            m_signinReplyByte = done->GetReplyByte();
            // Stores the credentials before the state event, so listeners told of SignedIn find
            // them in the cache.
            UpdateUserAuthID();
            m_signinDelay = FirstDelay;
            m_signinTimer = FirstDelay;
            SetConnectionState(SignedIn);
            m_step = GSCS_SignedIn;
        } else if (code == SigninVoidCredentials || code == SigninRegisterAgain) {
            // Result 66 drops id and key while 67 keeps them, and both register anew when there is
            // an auth id. Without one, 66 leaves no credentials and StepReady settles at
            // Connected.
            if (code == SigninVoidCredentials) {
                m_userId = 0;
                m_userKey = Qo::String();
            }
            m_step = m_authId.isEmpty() ? GSCS_Ready : GSCS_Register;
        } else {
            m_signinErrorEvent.Trigger(code);
            m_step = GSCS_Ready;
        }
        break;
    }
    case GSCS_SignedIn:
        // The result is not needed: on failure Disconnect has already changed the step.
        CheckConnection();
        break;
    case GSCS_Disconnect:
        DropControlProcesses();
        // Set before the wait, so the pass after the channel has stopped goes on with the cleanup.
        m_step = GSCS_WaitDisconnect;
        if (m_tcpChannel.Get())
            StopProcessAndWait(RCOReference<Process>(m_tcpChannel.Get()));
        break;
    case GSCS_WaitDisconnect:
        DropTCPChannel(false);
        // Uses the delay reached so far, so repeated failures wait longer until StepReady or a
        // title reply resets it.
        m_reconnectTimer = m_reconnectDelay;
        SetConnectionState(Disconnected);
        m_step = GSCS_Idle;
        break;
    }
    return false;
}

void GameServerConnection::StepConnect() {
    // Without network the attempt ends as an ordinary disconnect with a reconnect wanted, and
    // ShouldReconnect then holds it in idle until the network is back.
    if (!DeviceHasNetwork()) {
        Disconnect(true);
        return;
    }
    m_reconnectWanted = true;
    // Without this, a link opened after a long pause would seem silent for longer than DropAfter
    // and be dropped at its first check.
    m_lastReceiveTime = Now();
    // A new link has sent nothing yet: no keep-alive before the title.
    m_lastSendTime = m_lastReceiveTime;
    SetConnectionState(Connecting);
    DropTCPChannel(true);
    m_tcpChannel = new DefaultTCPChannel(m_host, m_connectionType, PT_Framed);
    // Set before AddChild, so the handler is in place when the channel begins to run.
    m_tcpChannel->m_receiveDelegate =
        DefaultTCPChannel::ReceiveDelegate::create<GameServerConnection,
                                                   &GameServerConnection::HandleReceivedData>(*this);
    AddChild(m_tcpChannel.Get());
    m_step = GSCS_SetTitleID;
    WaitForProcessStartup(RCOReference<Process>(m_tcpChannel.Get()), eSubProcessFinishTask::TaskNone,
                          eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone);
}

void GameServerConnection::StepReady(double dt) {
    if (!CheckConnection())
        return;
    // A link that got this far counts as working, so the next reconnect starts from the short
    // delay again.
    m_reconnectDelay = FirstDelay;
    m_reconnectTimer = FirstDelay;
    if (!HasUsableCredentials()) {
        SetConnectionState(Connected);
        return;
    }
    SetConnectionState(SigningIn);
    // A known user id signs in directly; otherwise registration has to obtain one first.
    if (ShouldSignin(dt))
        m_step = m_userId != 0 ? GSCS_Signin : GSCS_Register;
}

bool GameServerConnection::OnCancel(double dt) {
    return OnStop(dt);
}

// Each stage raises m_stopStep before it waits and returns false, so the next call goes on with
// the following stage instead of repeating one. At the end it returns to 0, ready for another
// stop.
bool GameServerConnection::OnStop(double) {
    if (m_stopStep == 0) {
        // Has to come before the state change, because SendDisconnectMsg sends nothing once the
        // state is below Connected.
        SendDisconnectMsg();
        CancelProcess(m_setTitleIdProcess);
        m_step = GSCS_Idle;
        SetConnectionState(Disconnected);
        m_stopStep = 1;
    }
    if (m_stopStep == 1) {
        m_stopStep = 2;
        RCOReference<Process> p(m_registerProcess.Get());
        m_registerProcess = nullptr;
        if (StopProcessAndWait(p))
            return false;
    }
    if (m_stopStep == 2) {
        m_stopStep = 3;
        RCOReference<Process> p(m_signinProcess.Get());
        m_signinProcess = nullptr;
        if (StopProcessAndWait(p))
            return false;
    }
    if (m_stopStep == 3) {
        m_stopStep = 4;
        if (m_tcpChannel.Get() && StopProcessAndWait(RCOReference<Process>(m_tcpChannel.Get())))
            return false;
    }
    DropTCPChannel(false);
    m_pausedHandler.Unregister();
    m_stopStep = 0;
    return true;
}

// Accepted only when idle, and signs in with the id and key of the last user in the cache. If
// there is none, ClearUserData has left the credentials empty and the link rests at Connected.
void GameServerConnection::Connect(const Qo::PureString& host, const Qo::PureString& titleId,
                                   int clientVersion, eConnectionType type) {
    if (m_step != GSCS_Idle)
        return;
    ClearUserData();
    GetUserInfo(GetLastUserAuthID(), m_userId, m_userKey);
    m_connectionType = type;
    m_host = host;
    m_titleId = titleId;
    m_clientVersion = clientVersion;
    // Without an address there is nothing to reach: the connection stays offline.
    if (m_host.isEmpty())
        return;
    m_step = GSCS_Connect;
    SetConnectionState(Connecting);
    RegisterPausedHandler();
}

// Accepted up to GSCS_Ready, because the later steps already work with the stored values. Idle
// starts a connection, and ready with usable credentials goes to sign-in or registration without
// waiting for the timer. In the steps between, the values are only stored and StepReady picks them
// up.
void GameServerConnection::Connect(GameServerConnectionParams& params) {
    if (m_step > GSCS_Ready)
        return;
    m_connectionType = eConnectionType(params.m_ConnectionType);
    m_clientVersion = params.m_ClientVersion;
    m_host = params.m_Host;
    m_titleId = params.m_TitleID;
    m_build = params.m_Build;
    m_userId = params.m_UserID;
    m_userKey = params.m_UserKey;
    m_userName = params.m_UserName;
    m_authType = params.m_AuthType;
    m_authId = params.m_AuthID;
    m_authSecret = params.m_AuthSecret;
    m_accountType = params.m_AccountType;
    m_extraFlag = params.m_ExtraFlag;
    // An auth id of abc gives the default text {"Common":"abc"}.
    if (params.m_AuthData.isEmpty()) {
        m_authData = Qo::String("{\"Common\":\"");
        m_authData += m_authId;
        m_authData += Qo::PureString("\"}");
    } else {
        m_authData = params.m_AuthData;
    }
    RegisterPausedHandler();
    // Either part missing makes the pair useless for sign-in, so both are looked up by auth id.
    if (m_userId == 0 || m_userKey.isEmpty())
        GetUserInfo(m_authId, m_userId, m_userKey);
    if (m_step == GSCS_Idle) {
        if (m_host.isEmpty())
            return;
        m_step = GSCS_Connect;
        SetConnectionState(Connecting);
    } else if (m_step == GSCS_Ready && HasUsableCredentials()) {
        m_step = m_userId != 0 ? GSCS_Signin : GSCS_Register;
        SetConnectionState(Connecting);
    }
}

void GameServerConnection::Disconnect(bool reconnect) {
    if (m_step == GSCS_Idle || m_step == GSCS_Disconnect || m_step == GSCS_WaitDisconnect)
        return;
    // The process may be waiting for a title, register or sign-in process. Without this the
    // disconnect step would not run until that wait ended.
    CancelWait();
    SetConnectionState(Disconnected);
    m_step = GSCS_Disconnect;
    // With false, ShouldReconnect keeps the connection in idle until Connect is called.
    m_reconnectWanted = reconnect;
}

void GameServerConnection::Signout() {
    if (m_step != GSCS_SignedIn)
        return;
    // The message goes first because it needs a state of at least Connected. Clearing the user
    // data then keeps StepReady from signing the same user in again. The cache entry stays.
    SendSignoutMsg();
    ClearUserData();
    SetConnectionState(Connected);
    m_step = GSCS_Ready;
}

bool GameServerConnection::IsNetOK() const {
    return m_tcpChannel.Get() && m_tcpChannel->GetState() == eProcessState::Work && DeviceHasNetwork();
}

bool GameServerConnection::CheckConnection() {
    if (!IsNetOK()) {
        Disconnect(true);
        return false;
    }
    double now = Now();
    // Send renews m_lastSendTime, so a quiet link gets one message per interval and not one per
    // pass.
    if (now - m_lastSendTime > KeepAliveAfter)
        SendKeepAliveMsg();
    // Received data of whatever kind counts as a sign of life. This catches a link that is dead
    // although its channel still reports the working state.
    if (now - m_lastReceiveTime > DropAfter) {
        Disconnect(true);
        return false;
    }
    return true;
}

// There are two ways in: a user id with its key, or an auth id to register with. Auth type 0 needs
// a secret as well, the other types do not.
bool GameServerConnection::HasUsableCredentials() const {
    return (m_userId != 0 && !m_userKey.isEmpty()) ||
           (!m_authId.isEmpty() && (m_authType != 0 || !m_authSecret.isEmpty()));
}

// The timer stands still while no reconnect is wanted or the network is missing. Once it has run
// out, the delay grows by a random factor from 1 to 2: a delay of 4 below GrowthLimit with factor
// 1.5 makes the next wait 6. The random part also keeps clients that were dropped together from
// all returning at once.
bool GameServerConnection::ShouldReconnect(double dt) {
    if (!m_reconnectWanted || m_host.isEmpty() || !DeviceHasNetwork())
        return false;
    if (m_reconnectTimer > 0) {
        m_reconnectTimer -= dt;
        return false;
    }
    if (m_reconnectDelay < GrowthLimit)
        m_reconnectDelay *= DefaultRandom::Get()->GetFloat32(1, 2);
    m_reconnectTimer = m_reconnectDelay;
    return true;
}

bool GameServerConnection::ShouldSignin(double dt) {
    if (!IsNetOK())
        return false;
    if (m_signinTimer > 0) {
        m_signinTimer -= dt;
        return false;
    }
    // The limit is tested before multiplying, so the delay can end up above GrowthLimit, by less
    // than double, and then stays there.
    if (m_signinDelay < GrowthLimit)
        m_signinDelay *= DefaultRandom::Get()->GetFloat32(1, 2);
    m_signinTimer = m_signinDelay;
    return true;
}

void GameServerConnection::ResetBackoff() {
    m_reconnectDelay = FirstDelay;
    m_reconnectTimer = FirstDelay;
    m_signinDelay = FirstDelay;
    m_signinTimer = 0;
}

// Entering the background discards grown delays, so attempts after it start with short waits
// again.
void GameServerConnection::OnGamePaused() {
    ResetBackoff();
}

void GameServerConnection::RegisterPausedHandler() {
    // The delegate holds this object's address, which is why both OnStop and the destructor
    // unregister it.
    m_pausedHandler.Register(
        System::Get()->EnterBackgroundEvent,
        Qo::Delegate<void()>::create<GameServerConnection, &GameServerConnection::OnGamePaused>(*this));
}

void GameServerConnection::SetConnectionState(eGameServerConnectionState state) {
    if (m_state == state)
        return;
    // Stored before the event, so a listener that asks for the state gets the new one.
    m_state = state;
    m_stateEvent.Trigger(state);
}

void GameServerConnection::UpdateUserAuthID() {
    int systemId = MetricSYSIDFromAuthType(eGameServerAuthenticationType(m_authType));
    // Types with a higher number are left out of telemetry, but their credentials are still cached
    // below.
    if (systemId <= LastRecordedSystemId)
        GetTelemetrySink().SetSystemIdMember(Qo::PureString("SYSID2"), systemId, m_authId);
    SetUserInfo(m_authId, m_userId, m_userKey);
    // The bytes are a copy made under the cache lock, so later cache changes do not touch them.
    // Nothing here waits for the save job.
    RCOReference<WriteBuffer> cache = SaveUserInfoCache();
    m_saveJob = new SaveFileToCacheJob(Qo::PureString(CacheFileName), RCOReference<DataBuffer>(cache.Get()),
                                       SecurityEncrypted);
    m_saveJob->Start(Qo::PureString());
}

void GameServerConnection::DropTCPChannel(bool cancel) {
    if (!m_tcpChannel.Get())
        return;
    // The local reference keeps the channel alive through its removal, while the cleared member
    // already makes Send and HandleReceivedData treat the link as gone.
    RCOReference<DefaultTCPChannel> channel(m_tcpChannel);
    m_tcpChannel = nullptr;
    channel->m_receiveDelegate = DefaultTCPChannel::ReceiveDelegate();
    RemoveChild(channel.Get());
    if (cancel)
        channel->Cancel();
}

void GameServerConnection::DropControlProcesses() {
    CancelProcess(m_setTitleIdProcess);
    CancelProcess(m_registerProcess);
    CancelProcess(m_signinProcess);
}

// The size covers the payload only, and one byte is added for the channel. A keep-alive asks for 1
// and fills two bytes: 'U' and 2.
RCOReference<WriteBuffer> GameServerConnection::CreateSendBuffer(char channel, int size) {
    if (!m_tcpChannel.Get())
        return RCOReference<WriteBuffer>();
    RCOReference<WriteBuffer> buffer = m_tcpChannel->CreateSendBuffer(size + 1);
    if (buffer.Get())
        buffer->WriteUInt8(uint8_t(channel));
    return buffer;
}

int GameServerConnection::Send(RCOReference<WriteBuffer> buffer) {
    m_lastSendTime = Now();
    if (!m_tcpChannel.Get() || !buffer.Get())
        return TransportClosed;
    int code = m_tcpChannel->Send(buffer);
    // Under TLS the layer takes the bytes and the channel records a full buffer below it as its
    // own failure: the caller gets that code too.
    if (code == TransportOK && m_tcpChannel->HasError())
        code = m_tcpChannel->GetErrorCode();
    return code;
}

bool GameServerConnection::IsSending() {
    return m_tcpChannel.Get() && m_tcpChannel->IsSending();
}

void GameServerConnection::SendKeepAliveMsg() {
    RCOReference<WriteBuffer> buffer = CreateSendBuffer('U', 1);
    if (!buffer.Get())
        return;
    buffer->WriteUInt8(MsgKeepAlive);
    Send(buffer);
}

void GameServerConnection::SendDisconnectMsg() {
    // The comparison relies on the enum order, in which Disconnected and Connecting come before
    // Connected.
    if (!m_tcpChannel.Get() || m_state < Connected)
        return;
    RCOReference<WriteBuffer> buffer = CreateSendBuffer('U', 1);
    if (!buffer.Get())
        return;
    buffer->WriteUInt8(MsgDisconnect);
    Send(buffer);
}

void GameServerConnection::SendSignoutMsg() {
    if (!m_tcpChannel.Get() || m_state < Connected)
        return;
    RCOReference<WriteBuffer> buffer = CreateSendBuffer('U', 1);
    if (!buffer.Get())
        return;
    buffer->WriteUInt8(MsgSignout);
    Send(buffer);
}

void GameServerConnection::HandleReceivedData(PPtr<TCPChannelBase> channel, ReadBuffer& buffer) {
    // Data from a replaced channel is ignored, so it cannot renew the receive time of the new
    // link.
    if (channel.Get() != static_cast<TCPChannelBase*>(m_tcpChannel.Get()))
        return;
    m_lastReceiveTime = Now();
    // A message needs its channel byte and at least one byte after it. A shorter one has still
    // renewed the receive time.
    if (buffer.GetRemaining() < 2)
        return;
    char byte = char(buffer.ReadUInt8());
    for (int i = 0; i < m_channels.count; ++i) {
        if (m_channels[i]->m_channel == byte) {
            // The handler reads on after the channel byte. Returning at once keeps the loop away
            // from changes the handler may make to m_channels.
            m_channels[i]->OnDataReceived(buffer);
            return;
        }
    }
}

void GameServerConnection::RegisterChannel(GameServerChannel* channel) {
    m_channels.add(channel);
}

void GameServerConnection::UnregisterChannel(GameServerChannel* channel) {
    for (int i = 0; i < m_channels.count; ++i) {
        if (m_channels[i]->m_channel == channel->m_channel) {
            m_channels.removeAt(i);
            return;
        }
    }
}

// Leaves the auth type, the account type and the credential cache as they are. Without id and auth
// id, HasUsableCredentials is false.
void GameServerConnection::ClearUserData() {
    m_userId = 0;
    m_userKey = Qo::String();
    m_userName = Qo::String();
    m_authId = Qo::String();
    m_authSecret = Qo::String();
    m_authData = Qo::String();
}

// ---- credential cache ------------------------------------------------------------------------

bool GameServerConnection::GetUserInfo(const Qo::PureString& authId, uint64_t& userId, Qo::String& userKey) {
    CacheLock lock(m_UserInfoCacheLock);
    GameServerUserInfo info;
    // On a miss both outputs keep their values, and both Connect methods rely on that.
    if (!m_UserInfoCache.Find(Qo::String(authId), info))
        return false;
    userId = info.m_UserID;
    userKey = info.m_UserKey;
    return true;
}

void GameServerConnection::SetUserInfo(const Qo::PureString& authId, uint64_t userId,
                                       const Qo::PureString& userKey) {
    CacheLock lock(m_UserInfoCacheLock);
    // The last id and its entry change under one lock, so a save finds the entry of the last id.
    m_LastUserAuthID = authId;
    GameServerUserInfo& info = m_UserInfoCache[Qo::String(authId)];
    info.m_UserID = userId;
    info.m_UserKey = userKey;
}

Qo::String GameServerConnection::GetLastUserAuthID() {
    CacheLock lock(m_UserInfoCacheLock);
    return m_LastUserAuthID;
}

int GameServerConnection::GetUserInfoCount() {
    CacheLock lock(m_UserInfoCacheLock);
    return m_UserInfoCache.GetCount();
}

void GameServerConnection::ResetUserInfoCache() {
    CacheLock lock(m_UserInfoCacheLock);
    // Only the memory is emptied; the saved file stays until a sign-in writes it again.
    m_UserInfoCache.Init(32);
    m_LastUserAuthID = Qo::String();
}

// Measures in a first pass and writes in a second, both under one lock. With id "ab" and key "xyz"
// as the only entry and "ab" as the last id, the size is 2 + 1 + 2 around the entries and 1 + 2 +
// 8 + 1 + 3 for the entry, 20 bytes in all.
RCOReference<WriteBuffer> GameServerConnection::SaveUserInfoCache() {
    CacheLock lock(m_UserInfoCacheLock);
    GameServerUserInfo lastInfo;
    bool lastPresent = m_UserInfoCache.Find(m_LastUserAuthID, lastInfo);
    // Past 255 entries the last id's stays and the others are cut to fit.
    const int othersAllowed = lastPresent ? MaxCacheEntries - 1 : MaxCacheEntries;
    // Of 300 entries that include the last id's, 254 others and that one are kept, which makes
    // 255.
    auto kept = [&](const Qo::String& key, int& others) {
        if (lastPresent && key == m_LastUserAuthID)
            return true;
        if (others >= othersAllowed)
            return false;
        ++others;
        return true;
    };
    // A text has a one-byte length in front, so at most 255 bytes of it count toward the size.
    auto cut = [](const Qo::PureString& text) { return text.getLength() < 255 ? text.getLength() : 255; };
    int size = 2 + 1 + cut(m_LastUserAuthID);
    int count = 0;
    int others = 0;
    for (auto it = m_UserInfoCache.GetIterator(); it.IsValid(); it.Next()) {
        if (!kept(it.GetKey(), others))
            continue;
        size += 1 + cut(it.GetKey()) + 8 + 1 + cut(it.GetValue().m_UserKey);
        ++count;
    }
    RCOReference<WriteBuffer> buffer(new WriteBuffer(size));
    buffer->WriteUInt8(uint8_t(CacheVersion));
    buffer->WriteUInt8(uint8_t(count));
    // Starts again from 0 so that the second pass keeps exactly the entries the first one measured
    // and counted.
    others = 0;
    for (auto it = m_UserInfoCache.GetIterator(); it.IsValid(); it.Next()) {
        if (!kept(it.GetKey(), others))
            continue;
        buffer->WriteQoString1L(it.GetKey());
        buffer->WriteUInt64(it.GetValue().m_UserID);
        buffer->WriteQoString1L(it.GetValue().m_UserKey);
    }
    buffer->WriteQoString1L(m_LastUserAuthID);
    return buffer;
}

// Adds the entries to what the cache already holds, replacing equal ids. Data that is cut short
// ends the load, but the entries read before the cut stay.
void GameServerConnection::LoadUserInfoCache(ReadBuffer& buffer) {
    CacheLock lock(m_UserInfoCacheLock);
    if (buffer.GetRemaining() < 2)
        return;
    int version = buffer.ReadUInt8();
    int count = buffer.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        Qo::String authId;
        if (!ReadWholeText8(buffer, authId))
            return;
        // The user id takes 8 bytes and the key at least its length byte.
        if (buffer.GetRemaining() < 9)
            return;
        GameServerUserInfo info;
        info.m_UserID = buffer.ReadUInt64();
        if (!ReadWholeText8(buffer, info.m_UserKey))
            return;
        m_UserInfoCache[authId] = info;
    }
    // Lower versions are read without a last id, and m_LastUserAuthID keeps its value.
    if (version >= 2) {
        Qo::String last;
        if (ReadWholeText8(buffer, last))
            m_LastUserAuthID = last;
    }
}

} // namespace PlatformLib
