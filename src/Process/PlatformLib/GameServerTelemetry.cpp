/*
 * Buffers game events, sends them to the game server as packets and applies the configuration the
 * server returns. An event goes into the store's open buffer; AddEventsToSendQueue closes that
 * buffer into a hashed packet, SendData sends the head of the queue, and the reply reaches
 * FinishSend or RefuseHead through OnDataReceived. One packet at a time waits for its reply. The
 * store, the registries and the send state are shared under m_lock, which has to be re-entrant
 * because the locked methods call each other. OnStart climbs the m_startStep ladder that OnStop
 * later descends.
 */
#include "PlatformLib/GameServerTelemetry.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/GameServerConnectionType.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerTelemetryMessages.h"
#include "PlatformLib/GameServerTime.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/Online.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/System.h"
#include "PlatformLib/Utils.h"

#include <unistd.h>

namespace PlatformLib {

namespace {

// LoadConfigFile tries these three in the order given, and ProcessConfigData writes the first
// after a configuration has been applied.
const char* const kConfigCacheName = "SystemConfigCache.dat";
const char* const kOldConfigCacheName = "TelemetryConfigCache.qop";
const char* const kDefaultConfigName = "SystemConfig.dat";
// OnConfigChanged looks its section up by this name and also checks the type, so a section of
// another type under the same name changes nothing.
const char* const kClientSectionName = "TelemetryClient";

// Tuning defaults.
const int kDefaultQueueLimitKB = 1024;
const double kDefaultSendTimeoutSec = 30;
// One day, in seconds.
const double kDefaultForceStateSendFreqSec = 86400;
const double kDefaultResendDelaySec = 5;
// A packet size the server may tune within: room for a record header, and no buffer that
// outgrows the ring's pages many times over.
const int kMinPacketSize = 256;
const int kMaxPacketSize = 1 << 20;

// Goes through microseconds so that fractions survive: 0.25 seconds becomes 250000.
DateTimeSpan SecondsSpan(double seconds) {
    return DateTimeSpan(DateTimeSpan::_Round(seconds * double(DateTimeSpan::kMicrosecondsPerSecond)));
}

// A float parameter as whole seconds: 0.5 added, truncated toward zero; values past the 32-bit
// range are held at its ends, NaN is 0.
double RoundedSeconds(float value) {
    // NaN is the one value that does not equal itself; it has to leave here because it would pass
    // both range checks below and reach the cast.
    if (!(value == value))
        return 0;
    // For example 2.5 becomes 3.0 and gives 3, while -2.5 becomes -2.0 and gives -2, and -3.7
    // becomes -3.2 and gives -3.
    const double rounded = double(value) + 0.5;
    // The limits are tested before the cast because converting a double outside the range of int
    // is undefined behaviour.
    if (rounded >= 2147483647.0)
        return 2147483647.0;
    if (rounded <= -2147483648.0)
        return -2147483648.0;
    return double(int(rounded));
}

// Rounds to whole milliseconds: the 0.01 seconds of OnGamePaused become 10.5, cut to 10. The
// context argument is there to match the replaceable sleep function and is not used.
void RealSleep(void*, double seconds) {
    PSleep(int(seconds * 1000.0 + 0.5));
}

// The server's clock when there is one, else the device's.
DateTime ServerNow() {
    if (const GameServerTime* time = GameServerTime::Peek())
        return time->GetUTCTime(false);
    return GameServerTime::DeviceUTCTime();
}

// A configuration file of the cache folder or the game data; null when it cannot be read.
RCOReference<DataBuffer> ReadFile(const Qo::PureString& path, eFileSecurityLevel level, bool deleteAfter) {
    if (path.getLength() <= 0 || FileInfo(path).kind == 0)
        return RCOReference<DataBuffer>();
    return LoadFileJob::LoadData(path, level, deleteAfter, nullptr);
}

} // namespace

// ---- construction ----------------------------------------------------------------------

GameServerTelemetry::GameServerTelemetry() : GameServerTelemetry(GameServer::Get()->GetConnection().Get()) {}

// A null connection is accepted: the service then counts as Disconnected, with user and client
// number 0, and still collects events. The last reply and the last configuration request are
// stamped with the present time, so the send timeout and the request interval run from
// construction instead of having already expired.
GameServerTelemetry::GameServerTelemetry(GameServerConnection* connection)
    : Service(Qo::PureString("GameServerTelemetry"), true),
      GameServerChannel(connection, kTelemetryChannel, Qo::String("GameServerTelemetry")), m_lookup(*this),
      m_queueLimitKB(kDefaultQueueLimitKB), m_sendTimeoutSec(kDefaultSendTimeoutSec),
      m_forceStateSendFreqSec(kDefaultForceStateSendFreqSec), m_resendDelaySec(kDefaultResendDelaySec),
      m_startStep(0), m_stateFileLoaded(false), m_parametersAdded(false), m_configGeneration(0),
      m_configHash(0), m_configSource(TitleConfigSource_None), m_waitingForAck(false), m_savedOnStop(false),
      m_lastAckTime(Now()), m_lastConfigRequestTime(Now()), m_lastCheckTime(0), m_lastSendTime(0),
      m_sendHoldOff(0), m_resendCountdown(0), m_stopFlushStart(0),
      m_lastConnectionState(connection ? connection->GetConnectionState() : Disconnected),
      m_configSections(new Serializer()), m_sleep(&RealSleep), m_sleepContext(nullptr) {
    m_parametersByName.Init(32);
    m_parametersByID.Init(32);
    m_statesByName.Init(32);
    m_statesByID.Init(32);
    if (connection) {
        // The connection is ours to keep running.
        AddChild(connection);
        m_stateHandler.Register(
            connection->GetStateEvent(),
            Qo::Delegate<void(eGameServerConnectionState)>::create<
                GameServerTelemetry, &GameServerTelemetry::OnConnectionStateChanged>(*this));
    }
    m_pausedHandler.Register(
        System::Get()->EnterBackgroundEvent,
        Qo::Delegate<void()>::create<GameServerTelemetry, &GameServerTelemetry::OnGamePaused>(*this));
    // Registered once: a second registration would set the connection type twice per change.
    m_networkTypeHandler.Register(
        Online::Get()->GetNetworkTypeChangedEvent(),
        Qo::Delegate<void(NetworkType, NetworkType)>::create<GameServerTelemetry,
                                                             &GameServerTelemetry::OnNetworkTypeChanged>(
            *this));
    // A setting whose parameter is not registered keeps its default from the initialiser list;
    // parameters registered afterwards are picked up through m_parametersAdded.
    UpdateParameters();
}

// The handlers go first so that no event can call into an object whose members are being torn
// down.
GameServerTelemetry::~GameServerTelemetry() {
    m_pausedHandler.Unregister();
    m_stateHandler.Unregister();
    m_networkTypeHandler.Unregister();
    // The sink is global and may have been replaced since, so it is cleared just when it still
    // points at this object.
    if (&GetTelemetrySink() == this)
        SetTelemetrySink(nullptr);
    delete m_configSections;
}

// Detaches the service in a fixed order and does nothing when there is none. The local pointer
// carries the object through the steps after Forget.
void GameServerTelemetry::Release() {
    GameServerTelemetry* telemetry = Peek();
    if (!telemetry)
        return;
    Forget();
    if (&GetTelemetrySink() == telemetry)
        SetTelemetrySink(nullptr);
    // Both calls need the connection pointer, so they come before it is cleared. Once it is null,
    // ConnectionState reports Disconnected and nothing more is sent.
    if (telemetry->m_connection) {
        telemetry->m_connection->UnregisterChannel(telemetry);
        telemetry->RemoveChild(telemetry->m_connection);
    }
    telemetry->m_connection = nullptr;
    telemetry->m_stateHandler.Unregister();
    telemetry->m_pausedHandler.Unregister();
    telemetry->m_networkTypeHandler.Unregister();
    telemetry->CancelWait();
    telemetry->Unregister();
    telemetry->Shutdown_AtExit();
}

GameServerTelemetry* StartTelemetryService() {
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    SetTelemetrySink(telemetry);
    return telemetry;
}

double GameServerTelemetry::Now() {
    return GameServerTime::Now();
}

// A null function restores the real sleep and also drops the context, which belonged to the
// replaced function.
void GameServerTelemetry::SetSleepFunction(SleepFunction sleep, void* context) {
    m_sleep = sleep ? sleep : &RealSleep;
    m_sleepContext = sleep ? context : nullptr;
}

eGameServerConnectionState GameServerTelemetry::ConnectionState() const {
    return m_connection ? m_connection->GetConnectionState() : Disconnected;
}

// SigningIn does not count as online, so packets are held back while a sign-in is under way.
bool GameServerTelemetry::IsOnline() const {
    const eGameServerConnectionState state = ConnectionState();
    return state == Connected || state == SignedIn;
}

uint64_t GameServerTelemetry::ConnectionUserID() const {
    return m_connection ? m_connection->GetUserID() : 0;
}

// 0 stands for a number not yet known; a packet queued with it is completed in SendData. The
// version is cut to its low 16 bits.
uint16_t GameServerTelemetry::ClientNumber() const {
    return m_connection ? uint16_t(m_connection->GetClientVersion()) : 0;
}

TelemetryLoadContext GameServerTelemetry::LoadContext() const {
    TelemetryLoadContext context;
    context.connectionUserID = ConnectionUserID();
    context.clientNumber = ClientNumber();
    context.connectionType = GameServerTelemetryDefaultStates::StateConnectionType().Get();
    return context;
}

// Events sit in the open buffer until it is closed into a packet, so both places have to be
// checked.
bool GameServerTelemetry::HasSomethingToSend() {
    ScopedLock<PLock> lock(m_lock);
    return m_store.GetState().GetEventNum() > 0 || !m_store.GetState().m_SendQueue.IsEmpty();
}

int GameServerTelemetry::GetQueuedPacketCount() {
    ScopedLock<PLock> lock(m_lock);
    return m_store.GetState().m_SendQueue.GetCount();
}

int GameServerTelemetry::GetOpenEventCount() {
    ScopedLock<PLock> lock(m_lock);
    return m_store.GetState().GetEventNum();
}

// ---- registries ------------------------------------------------------------------------

void GameServerTelemetry::RegisterParameter(GameServerParameterBase* parameter) {
    // The registries keep plain pointers and nothing here removes one, so a registered object has
    // to live as long as the service uses it. A second parameter with the same name or ID takes
    // over the map entry, while the list keeps both.
    ScopedLock<PLock> lock(m_lock);
    m_parameters.add(parameter);
    m_parametersByName[parameter->GetName()] = parameter;
    m_parametersByID[parameter->GetID()] = parameter;
    // A tuning parameter takes effect at the next tick: the parameter registers from its base
    // constructor, before its value can be read.
    m_parametersAdded = true;
}

void GameServerTelemetry::RegisterState(GameServerStateBase* state) {
    ScopedLock<PLock> lock(m_lock);
    m_states.add(state);
    m_statesByName[state->GetName()] = state;
    m_statesByID[state->GetID()] = state;
}

void GameServerTelemetry::RegisterEventType(GameServerEventType* type) {
    ScopedLock<PLock> lock(m_lock);
    m_eventTypes.add(type);
    // The type's counter starts at 0; SendEvent gives out the current value as the sequence number
    // and then raises it.
    m_store.GetState().m_EventIDMap[(unsigned int)type->GetID()] = 0;
}

GameServerParameterBase* GameServerTelemetry::GetParameter(const Qo::PureString& name) {
    ScopedLock<PLock> lock(m_lock);
    GameServerParameterBase** found = m_parametersByName.FindValue(name);
    return found ? *found : nullptr;
}

// A parameter of another type is treated like an unknown name, which lets the typed getters fall
// back to their default instead of misreading a value.
GameServerParameterBase* GameServerTelemetry::GetParameterOfType(const Qo::PureString& name, int type) {
    GameServerParameterBase* parameter = GetParameter(name);
    return parameter && parameter->GetType() == type ? parameter : nullptr;
}

long long GameServerTelemetry::GetIntParameterValue(const Qo::PureString& name, long long defaultValue) {
    auto* p = dynamic_cast<GameServerParameter<int64_t>*>(GetParameterOfType(name, GameServerValueType_Int));
    return p ? p->Get() : defaultValue;
}

float GameServerTelemetry::GetFloatParameterValue(const Qo::PureString& name, float defaultValue) {
    auto* p = dynamic_cast<GameServerParameter<float>*>(GetParameterOfType(name, GameServerValueType_Float));
    return p ? p->Get() : defaultValue;
}

bool GameServerTelemetry::GetBoolParameterValue(const Qo::PureString& name, bool defaultValue) {
    auto* p = dynamic_cast<GameServerParameter<bool>*>(GetParameterOfType(name, GameServerValueType_Bool));
    return p ? p->Get() : defaultValue;
}

Qo::String GameServerTelemetry::GetStrParameterValue(const Qo::PureString& name,
                                                     const Qo::PureString& defaultValue) {
    auto* p =
        dynamic_cast<GameServerParameter<Qo::String>*>(GetParameterOfType(name, GameServerValueType_Str));
    return p ? p->Get() : Qo::String(defaultValue);
}

GameServerStateBase* GameServerTelemetry::GetState(const Qo::PureString& name) {
    ScopedLock<PLock> lock(m_lock);
    GameServerStateBase** found = m_statesByName.FindValue(name);
    return found ? *found : nullptr;
}

GameServerStateBase* GameServerTelemetry::GetStrCollectionState(const Qo::PureString& name) {
    GameServerStateBase* state = GetState(name);
    return state && state->GetType() == GameServerValueType_Str && state->IsCollection() ? state : nullptr;
}

// A linear search in order of registration, so the first of two types with the same name is found,
// whereas the parameter and state maps return the latest.
GameServerEventType* GameServerTelemetry::GetEventTypeByName(const Qo::PureString& name) {
    ScopedLock<PLock> lock(m_lock);
    for (int i = 0; i < m_eventTypes.count; ++i)
        if (m_eventTypes[i]->GetName() == name)
            return m_eventTypes[i];
    return nullptr;
}

// Takes no lock itself: LoadParamsAndStates holds m_lock while the value block is read through
// this lookup.
GameServerParameterBase* GameServerTelemetry::ValueLookup::FindParameterByID(int id) {
    GameServerParameterBase** found = m_owner.m_parametersByID.FindValue(id);
    return found ? *found : nullptr;
}

GameServerStateBase* GameServerTelemetry::ValueLookup::FindStateByID(int id) {
    GameServerStateBase** found = m_owner.m_statesByID.FindValue(id);
    return found ? *found : nullptr;
}

// Copies the tuning parameters into the members the send code reads. A setting changes just when a
// parameter of that name and of the expected type is registered; otherwise its earlier value
// stays.
void GameServerTelemetry::UpdateParameters() {
    ScopedLock<PLock> lock(m_lock);
    const Qo::PureString queueLimit("SQ_max_queue_size_kb"), sendTimeout("SQ_send_timeout_sec"),
        packetSize("SQ_packet_size_b"), forceFreq("Force_state_send_freq_sec"),
        resendDelay("Resend_delay_sec");
    // Integers are taken as 32 bits; floats rounded half up toward zero, as whole seconds.
    if (GetParameterOfType(queueLimit, GameServerValueType_Int)) {
        const int kb = int(GetIntParameterValue(queueLimit, kDefaultQueueLimitKB));
        // A limit of 0 stops new packets from being queued, since the bytes in use are never below
        // it.
        m_queueLimitKB = kb < 0 ? 0 : kb;
    }
    if (GetParameterOfType(sendTimeout, GameServerValueType_Float))
        m_sendTimeoutSec = RoundedSeconds(GetFloatParameterValue(sendTimeout, 0));
    if (GetParameterOfType(packetSize, GameServerValueType_Int)) {
        int size = int(GetIntParameterValue(packetSize, kTelemetryDefaultPacketSize));
        // 100 becomes 256 and 5000000 becomes 1048576. AddEventsToSendQueue opens its next buffer
        // with the size set here.
        size = size < kMinPacketSize ? kMinPacketSize : (size > kMaxPacketSize ? kMaxPacketSize : size);
        m_store.SetPacketSize(size);
    }
    // A value that rounds to 0 or less, such as 0.4, switches the forced send in CheckSendStates
    // off.
    if (GetParameterOfType(forceFreq, GameServerValueType_Float))
        m_forceStateSendFreqSec = RoundedSeconds(GetFloatParameterValue(forceFreq, 0));
    if (GetParameterOfType(resendDelay, GameServerValueType_Float))
        m_resendDelaySec = RoundedSeconds(GetFloatParameterValue(resendDelay, 0));
}

// ---- events ----------------------------------------------------------------------------

void GameServerTelemetry::SendEvent(const GameServerEvent& event) {
    ScopedLock<PLock> lock(m_lock);
    TelemetryStateSection& state = m_store.GetState();
    const uint32_t size = event.GetDataSize();
    WriteBuffer* buffer = &m_store.GetEventBuffer();
    // With 40 bytes left and an event of 60, the open buffer is closed into a packet and the event
    // goes into the fresh one.
    if (uint32_t(buffer->GetMaxLength() - buffer->GetLength()) < size) {
        AddEventsToSendQueue();
        // The buffer has to be fetched again: the old one now belongs to a queued packet whose
        // hash is already set, and writing to it would break that hash.
        buffer = &m_store.GetEventBuffer();
    }
    // Too large for a packet, or the queue is full and no new buffer was opened: dropped.
    if (uint32_t(buffer->GetMaxLength() - buffer->GetLength()) < size)
        return;
    // Counted after the size check, so a dropped event uses up neither a sequence number nor an
    // event ID. The first event of a type carries 0.
    unsigned int& count = state.m_EventIDMap[(unsigned int)event.GetEventType().GetID()];
    const uint32_t sequence = count;
    ++count;
    event.Write(sequence, *buffer);
    state.SetEventNum((unsigned short)(state.GetEventNum() + 1));
    // This number runs across all event types and packets; AddEventsToSendQueue turns it into the
    // next packet's count of earlier events.
    state.SetNextEventID(state.GetNextEventID() + 1);
}

// Builds an event from loosely typed parameters. An unknown event name is ignored, parameters
// beyond kMaxParams are cut off, and a negative count or a null array gives an event without
// parameters.
void GameServerTelemetry::CreateEvent(const Qo::PureString& name, const TelemetryEventParameter* parameters,
                                      int count) {
    GameServerEventType* type = GetEventTypeByName(name);
    if (!type)
        return;
    if (count > GameServerEvent::kMaxParams)
        count = GameServerEvent::kMaxParams;
    if (count < 0 || !parameters)
        count = 0;
    // The converted numbers stay in arrays that outlive the loop, so a parameter may refer to its
    // slot until the event has been built.
    float floats[GameServerEvent::kMaxParams];
    int64_t integers[GameServerEvent::kMaxParams];
    GSEParam params[GameServerEvent::kMaxParams];
    for (int i = 0; i < count; ++i) {
        const TelemetryEventParameter& p = parameters[i];
        if (p.kind == TelemetryEventParameter::Text)
            params[i] = GSEParam(p.text);
        else if (p.kind == TelemetryEventParameter::Float) {
            floats[i] = float(p.number);
            params[i] = GSEParam(floats[i]);
        } else {
            integers[i] = p.integer;
            params[i] = GSEParam(integers[i]);
        }
    }
    // Constructing the event records it.
    GameServerEvent event(*type, params, count);
}

// Takes effect just when the state is a collection of strings and the member is a string state; in
// other cases the text is ignored.
void GameServerTelemetry::SetSystemIdMember(const Qo::PureString& state, int member,
                                            const Qo::PureString& text) {
    ScopedLock<PLock> lock(m_lock);
    GameServerStateBase* collection = GetStrCollectionState(state);
    if (!collection)
        return;
    if (auto* element = dynamic_cast<GameServerState<Qo::String>*>(collection->GetStateBase(member)))
        element->Set(Qo::String(text));
}

void GameServerTelemetry::OnParameterChanged(const Qo::PureString& name, GameServerParameterBase* parameter) {
    m_parameterChangedEvent.Trigger(name, parameter);
}

// ---- the send queue --------------------------------------------------------------------

void GameServerTelemetry::AddEventsToSendQueue() {
    // Closes the open buffer into a packet at the end of the queue. If there are no events or the
    // ring is at its limit, the open buffer stays as it is; in the second case SendEvent drops
    // whatever no longer fits.
    ScopedLock<PLock> lock(m_lock);
    TelemetryStateSection& state = m_store.GetState();
    if (state.GetEventNum() == 0)
        return;
    // Space that can be reclaimed is collected first, so that it does not count against the limit.
    m_store.GetRecordRing().CollectGarbage();
    // The limit is in kilobytes: the default of 1024 gives 1048576 bytes. The product is taken in
    // 64 bits because a large limit would overflow 32.
    if (m_store.GetRecordRing().GetBytesInUse() >= int64_t(m_queueLimitKB) * 1024)
        return;
    TelemetryDataSectionClient& packet = state.m_SendQueue.Push();
    packet.Reset();
    packet.SetGroupID(state.GetNextGroupID());
    packet.SetRetryCount(0);
    // May be 0 when nobody is signed in; UpdateEventGroups or SendData fills the user in later.
    packet.SetUserID(m_store.GetCurrentUserID());
    packet.SetTelemetryVersion(ClientNumber());
    packet.SetConnectionType(GameServerTelemetryDefaultStates::StateConnectionType().Get());
    packet.SetPreviousEvents(state.GetPreviousEvents());
    packet.SetEventNum(state.GetEventNum());
    // The packet shares the buffer and does not copy it, which is why a new one must be opened
    // below before another event is written.
    packet.SetData(RCOReference<DataBuffer>(state.GetEventBuffer().Get()));
    // The hash covers the fields set above, so it has to come after the last of them.
    packet.SetSectionHash();
    state.SetNextGroupID(state.GetNextGroupID() + 1);
    // If 7 events went before and this packet holds 3, it says 7 and 3, and the next packet starts
    // from 10.
    state.SetPreviousEvents(state.GetNextEventID());
    state.SetEventBuffer(m_store.NewBuffer(m_store.GetPacketSize()));
    state.SetEventNum(0);
}

// Sends the head of the queue, closing the open buffer first if nothing is queued. The packet
// stays queued until its reply arrives; the result is 0 when nothing was sent.
int GameServerTelemetry::SendData() {
    ScopedLock<PLock> lock(m_lock);
    tTelemetrySendQueue& queue = m_store.GetState().m_SendQueue;
    if (queue.IsEmpty())
        AddEventsToSendQueue();
    // Still null when there were no events to close or the ring was at its limit.
    TelemetryDataSectionClient* head = queue.Head();
    if (!head)
        return 0;
    // A packet without events is discarded unsent; the packet behind it waits for the next call.
    if (head->GetEventNum() == 0) {
        queue.PopNoLock();
        return 0;
    }
    bool changed = false;
    // The packet may have been queued before sign-in or before the client version was known, so
    // missing values are filled in now.
    if (head->GetUserID() == 0 && m_store.GetCurrentUserID() != 0) {
        head->SetUserID(m_store.GetCurrentUserID());
        changed = true;
    }
    if (head->GetTelemetryVersion() == 0 && ClientNumber() != 0) {
        head->SetTelemetryVersion(ClientNumber());
        changed = true;
    }
    // The receiver checks the hash over the fields as sent.
    if (changed)
        head->SetSectionHash();
    const int size = TelemetryDataPacketSize(*head);
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(size);
    // On failure the packet stays at the head and no wait begins, so a later check tries again.
    if (!buffer.Get() || !WriteTelemetryDataPacket(*buffer, *head))
        return 0;
    Send(buffer);
    m_resendCountdown = m_resendDelaySec;
    // Holds back further sends until a valid reply arrives, the link goes down or OnWork gives up
    // waiting.
    m_waitingForAck = true;
    m_lastSendTime = Now();
    return 1 + size;
}

void GameServerTelemetry::CheckSendData(bool force) {
    ScopedLock<PLock> lock(m_lock);
    const double now = Now();
    const double dt = now - m_lastCheckTime;
    m_lastCheckTime = now;
    // Runs down on each call, including those that return early below, so time spent offline
    // counts towards the resend delay.
    m_resendCountdown -= dt;
    if (!IsOnline() || !m_connection || m_connection->IsSending() || m_waitingForAck || !HasSomethingToSend())
        return;
    // A forced call still has to pass the checks above, but skips the hold-off, the batching
    // timeout and the resend delay.
    if (force) {
        SendData();
        return;
    }
    // A long gap (the application was suspended) lets the link settle first.
    if (dt > LongCheckGap) {
        m_sendHoldOff = LongGapHoldOff;
        return;
    }
    // Reduced just in calls that get this far, so the settling time does not pass while the link
    // is down or a reply is awaited.
    m_sendHoldOff -= dt;
    tTelemetrySendQueue& queue = m_store.GetState().m_SendQueue;
    // Events in the open buffer are gathered until the last reply is longer ago than the send
    // timeout, 30 seconds by default. A packet already queued does not wait for this.
    if (queue.IsEmpty() && now - m_lastAckTime <= m_sendTimeoutSec)
        return;
    if (m_sendHoldOff >= 0)
        return;
    TelemetryDataSectionClient* head = queue.Head();
    // Without a head, SendData closes the open buffer. A packet refused fewer than two times goes
    // out again at once; from the second refusal on it waits for the resend delay, 5 seconds by
    // default, counted from its last send.
    if (!head || head->GetRetryCount() < 2 || m_resendCountdown <= 0)
        SendData();
}

void GameServerTelemetry::FinishSend(uint32_t groupID) {
    ScopedLock<PLock> lock(m_lock);
    tTelemetrySendQueue& queue = m_store.GetState().m_SendQueue;
    TelemetryDataSectionClient* head = queue.Head();
    // A late reply about another packet must not remove the current head, so the group IDs have to
    // match.
    if (!head || head->GetGroupID() != groupID)
        return;
    queue.PopNoLock();
    // Reclaims space after the packet is gone, which gives AddEventsToSendQueue room under its
    // limit.
    m_store.GetRecordRing().CollectGarbage();
}

void GameServerTelemetry::RefuseHead() {
    ScopedLock<PLock> lock(m_lock);
    TelemetryDataSectionClient* head = m_store.GetState().m_SendQueue.Head();
    if (!head)
        return;
    // The count holds earlier refusals and is tested before it is raised, so the packet is dropped
    // at refusal number MaxRetries + 2, which is the number the log prints.
    if (head->GetRetryCount() > MaxRetries) {
        log_telemetry.log_(Qo::LogLevel_WARNING, "packet %n dropped after %n refusals", head->GetGroupID(),
                           int(head->GetRetryCount()) + 1);
        FinishSend(head->GetGroupID());
        return;
    }
    head->SetRetryCount((unsigned char)(head->GetRetryCount() + 1));
    // The raised count has changed the packet, so its hash is set anew before the next send.
    head->SetSectionHash();
}

void GameServerTelemetry::ProcessDataAck(ReadBuffer& buffer) {
    ScopedLock<PLock> lock(m_lock);
    const TelemetryDataReply reply = ReadTelemetryDataReply(buffer);
    // An unreadable reply leaves the wait in place; the timeout in OnWork then counts as a
    // refusal.
    if (!reply.valid)
        return;
    m_waitingForAck = false;
    m_lastAckTime = Now();
    if (!reply.accepted)
        RefuseHead();
    else if (reply.hasGroupID)
        FinishSend(reply.groupID);
}

// ---- configuration ---------------------------------------------------------------------

void GameServerTelemetry::SendConfigRequest() {
    ScopedLock<PLock> lock(m_lock);
    // Stamped before the buffer is created, so a failed attempt also waits for the next interval
    // and is not repeated each tick.
    m_lastConfigRequestTime = Now();
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(kTelemetryConfigRequestSize);
    if (!buffer.Get())
        return;
    // A hash of 0 is sent until a configuration has taken effect. After that the real hash goes
    // out, and the reply may be Unchanged instead of the full text.
    WriteTelemetryConfigRequest(*buffer, m_store.GetCurrentUserID(),
                                m_configSource != TitleConfigSource_None ? m_configHash : 0);
    Send(buffer);
}

void GameServerTelemetry::ProcessConfig(ReadBuffer& buffer) {
    ScopedLock<PLock> lock(m_lock);
    const TelemetryConfigReply reply = ReadTelemetryConfigReply(buffer, m_store.GetCurrentUserID());
    if (reply.kind == TelemetryConfigReply::Unchanged) {
        // The configuration in use may have come from a file; the server has now confirmed it, so
        // it counts as the server's.
        m_configSource = TitleConfigSource_Server;
        return;
    }
    if (reply.kind != TelemetryConfigReply::Full) {
        log_telemetry.log_(Qo::LogLevel_INFO, "configuration reply of %n bytes ignored", buffer.GetLength());
        return;
    }
    ProcessConfigData(reply.data, reply.hash, TitleConfigSource_Server);
}

void GameServerTelemetry::ProcessConfigData(const RCOReference<DataBuffer>& data, uint64_t hash,
                                            eTitleConfigSource source) {
    ScopedLock<PLock> lock(m_lock);
    // Unpacked before anything is replaced, so that data which cannot be unpacked leaves the
    // current configuration and its hash in place.
    RCOReference<DataBuffer> content = TelemetryConfigContent(data);
    if (!content.Get()) {
        log_telemetry.log_(Qo::LogLevel_WARNING, "packed configuration of %n bytes does not unpack",
                           data.Get() ? data->GetLength() : 0);
        return;
    }
    m_configHash = hash;
    delete m_configSections;
    m_configSections = new Serializer();
    ReadBuffer text{PPtr<DataBuffer>(content)};
    m_configSections->LoadFromConfigMemory(text);
    OnConfigChanged(source);
    // The older cache goes; what was applied is the cache from now on.
    const Qo::EmbeddedString<1024> old =
        System::Get()->GetExternalCacheFilePath(Qo::PureString(kOldConfigCacheName));
    if (old.getLength() > 0) {
        // unlink needs a zero-terminated path, hence the copy.
        const Qo::StringZeroTerminator<1024> path(old);
        ::unlink(path.get());
    }
    SaveFileToCacheJob save(Qo::PureString(kConfigCacheName), content, SecurityEncrypted);
    // Called directly, so the file is written within this call and while m_lock is held.
    save.OnRun();
}

void GameServerTelemetry::OnConfigChanged(eTitleConfigSource source) {
    ScopedLock<PLock> lock(m_lock);
    RCOReference<Section> found = m_configSections->GetSection(Qo::PureString(kClientSectionName));
    // The descriptor check is what makes the static_cast below valid. On a mismatch neither the
    // source nor a parameter changes.
    if (!found.Get() || found->GetDesc() != TelemetryClientSection::GetDescStatic())
        return;
    const TelemetryClientSection* client = static_cast<const TelemetryClientSection*>(found.Get());
    m_configSource = source;
    // The system parameters win over the game parameters of the same key.
    tTelemetryConfigMap values(client->GetGameParameters());
    tTelemetryConfigMap& system = const_cast<tTelemetryConfigMap&>(client->GetSystemParameters());
    for (auto it = system.GetIterator(); it.IsValid(); it.Next())
        values[it.GetKey()] = it.GetValue();
    for (int i = 0; i < m_parameters.count; ++i) {
        GameServerParameterBase* parameter = m_parameters[i];
        const Qo::String* text = nullptr;
        // A parameter named Price with the dimension EU looks for "Price:EU" first; if that is
        // absent or empty, the plain "Price" is used.
        if (parameter->HasDimension()) {
            Qo::EmbeddedString<256> key;
            key.format("%n:%n", parameter->GetName(), parameter->GetDimension());
            text = values.FindValue(key.getPureString());
            if (text && text->getLength() == 0)
                text = nullptr;
        }
        if (!text)
            text = values.FindValue(parameter->GetName());
        // A parameter found in neither map is still called, with an empty value.
        const Qo::PureString value = text ? Qo::PureString(*text) : Qo::PureString();
        if (source == TitleConfigSource_File)
            parameter->InitializeCache(value, m_configGeneration);
        else
            parameter->UpdateCache(value, m_configGeneration);
    }
    // Raised after the loop so that all parameters of one pass receive the same generation number.
    ++m_configGeneration;
    // Listeners run with m_lock held and before the tuning members are refreshed from the new
    // values.
    m_configAppliedEvent.Trigger(*m_configSections, source);
    UpdateParameters();
}

RCOReference<DataBuffer> GameServerTelemetry::LoadConfigFile() {
    System* system = System::Get();
    // The cache stays; the older cache goes once read; the game data's default is never
    // deleted (it ships with the game).
    RCOReference<DataBuffer> bytes = ReadFile(
        system->GetExternalCacheFilePath(Qo::PureString(kConfigCacheName)), SecurityEncrypted, false);
    if (!bytes.Get())
        bytes = ReadFile(system->GetExternalCacheFilePath(Qo::PureString(kOldConfigCacheName)), SecurityNone,
                         true);
    if (!bytes.Get())
        bytes = ReadFile(system->GetGameDataFilePath(Qo::PureString(kDefaultConfigName)), SecurityEncrypted,
                         false);
    return bytes;
}

void GameServerTelemetry::OnConnectionStateChanged(eGameServerConnectionState state) {
    const eGameServerConnectionState previous = m_lastConnectionState;
    m_lastConnectionState = state;
    // Relies on the order of the enumeration: the states up to Connecting are the ones without a
    // usable link.
    if (state <= Connecting) {
        // The link went: a reply will not come, and no refusal is counted for it.
        ScopedLock<PLock> lock(m_lock);
        m_waitingForAck = false;
        return;
    }
    if (state == SignedIn) {
        // The request names the user who signed in.
        CheckUserSwitch();
        SendConfigRequest();
    } else if (state == Connected && previous != Connecting && previous != SigningIn) {
        SendConfigRequest();
    }
}

void GameServerTelemetry::OnNetworkTypeChanged(NetworkType oldType, NetworkType newType) {
    // The namespace has to be written out: the bare name would find this method instead of the
    // free function.
    PlatformLib::OnNetworkTypeChanged(int(oldType), int(newType));
}

void GameServerTelemetry::OnDataReceived(ReadBuffer& buffer) {
    ScopedLock<PLock> lock(m_lock);
    if (buffer.GetRemaining() < 1)
        return;
    // The first byte selects the handler, which reads on from the byte after it. Empty messages
    // and unknown commands are ignored.
    const uint8_t command = buffer.ReadUInt8();
    if (command == TelemetryServerCommand_Data)
        ProcessDataAck(buffer);
    else if (command == TelemetryServerCommand_Config)
        ProcessConfig(buffer);
}

// ---- users and values ------------------------------------------------------------------

bool GameServerTelemetry::CheckUserSwitch() {
    ScopedLock<PLock> lock(m_lock);
    // User 0 is compared like any other, so losing the signed-in user is also a switch.
    const uint64_t user = ConnectionUserID();
    if (m_store.GetCurrentUserID() == user)
        return false;
    SwitchUser(user);
    return true;
}

void GameServerTelemetry::SwitchUser(uint64_t user) {
    ScopedLock<PLock> lock(m_lock);
    // Has to run before SelectUser, because the values are written into whichever user is current.
    SaveParamsAndStates();
    m_store.SelectUser(user);
    // The open buffer's events go out under the new user.
    AddEventsToSendQueue();
    UpdateEventGroups();
    // Comes last, so the parameters and states end up with the new user's values.
    LoadParamsAndStates();
}

void GameServerTelemetry::UpdateEventGroups() {
    ScopedLock<PLock> lock(m_lock);
    const uint64_t user = m_store.GetCurrentUserID();
    if (user == 0)
        return;
    tTelemetrySendQueue& queue = m_store.GetState().m_SendQueue;
    // The packet in flight keeps the user it was sent with.
    for (int i = m_waitingForAck ? 1 : 0; i < queue.GetCount(); ++i) {
        TelemetryDataSectionClient* packet = queue.ElementAt(i);
        if (packet->GetUserID() != 0)
            continue;
        packet->SetUserID(user);
        packet->SetSectionHash();
    }
}

void GameServerTelemetry::SaveParamsAndStates() {
    ScopedLock<PLock> lock(m_lock);
    TelemetryUserStateSection& user = m_store.GetCurrentUser();
    // This fills just the user's section in memory; Save writes the file. The version is stored
    // beside the data because the reader needs it to interpret the block.
    user.SetParameterAndStateData(WriteTelemetryValueBlock(m_parameters, m_states));
    user.SetParameterAndStateDataVersion(kTelemetryDataVersion);
}

void GameServerTelemetry::LoadParamsAndStates() {
    ScopedLock<PLock> lock(m_lock);
    TelemetryUserStateSection& user = m_store.GetCurrentUser();
    ReadTelemetryValueBlock(user.GetParameterAndStateData().Get(), user.GetParameterAndStateDataVersion(),
                            m_lookup);
}

void GameServerTelemetry::InitializeStates() {
    ScopedLock<PLock> lock(m_lock);
    for (int i = 0; i < m_states.count; ++i)
        m_states[i]->OnInitialized();
}

void GameServerTelemetry::OnStateLoaded() {
    LoadParamsAndStates();
    InitializeStates();
}

void GameServerTelemetry::CheckSendStates() {
    ScopedLock<PLock> lock(m_lock);
    if (!IsOnline() || !(m_forceStateSendFreqSec > 0))
        return;
    TelemetryUserStateSection& user = m_store.GetCurrentUser();
    const DateTime now = ServerNow();
    // The last time is kept per user, so after a switch the interval is measured from that user's
    // own last forced send.
    const DateTime due = user.GetLastForcedStateTime() + SecondsSpan(m_forceStateSendFreqSec);
    if (int64_t(now.ToExactQoTime()) < int64_t(due.ToExactQoTime()))
        return;
    user.SetLastForcedStateTime(now);
    for (int i = 0; i < m_states.count; ++i)
        m_states[i]->CreateTelemetryEvent();
    for (int i = 0; i < m_parameters.count; ++i)
        m_parameters[i]->CreateTelemetryEvent();
}

// ---- the state stream ------------------------------------------------------------------

void GameServerTelemetry::Save() {
    // After the last save in OnStop, later calls leave the file alone.
    if (m_savedOnStop)
        return;
    ScopedLock<PLock> lock(m_lock);
    // The live values have to be copied into the user's section first, or the file would hold
    // those of the previous save.
    SaveParamsAndStates();
    if (!m_store.SaveFile())
        log_telemetry.log_(Qo::LogLevel_WARNING, "\"%n\" could not be saved",
                           Qo::PureString(GameServerTelemetryStore::StateFileName()));
}

// Returns with m_lock held, so that the size stays true until the stream is written. Each call
// must be followed by Save with a buffer, which releases the lock.
int GameServerTelemetry::GetDataLength() {
    m_lock.Lock(true);
    return int(m_store.GetStreamSize());
}

void GameServerTelemetry::Save(RCOReference<WriteBuffer> buffer) {
    if (buffer.Get())
        m_store.SaveToStream(*buffer);
    // Releases the lock taken in GetDataLength, also when the buffer is null, so a caller without
    // a buffer still has to call this.
    m_lock.Unlock();
}

bool GameServerTelemetry::Load(ReadBuffer& buffer) {
    ScopedLock<PLock> lock(m_lock);
    if (!m_store.LoadFromStream(buffer, LoadContext()))
        return false;
    OnStateLoaded();
    return true;
}

// ---- the process -----------------------------------------------------------------------

bool GameServerTelemetry::OnStart(double) {
    // One step per call, except that step 0 runs straight into step 1; true is returned once step
    // 4 is reached.
    switch (m_startStep) {
    case 0:
        GameServerTelemetryInitChecker::Get();
        GameServerTelemetryDefaultStates::StateConnectionType();
        m_startStep = 1;
        [[fallthrough]];
    case 1: {
        ScopedLock<PLock> lock(m_lock);
        // Read whole at once: the file is small and nothing else runs before it is in.
        m_stateFileLoaded = m_store.LoadStartupFile(LoadContext());
        if (m_stateFileLoaded)
            OnStateLoaded();
        m_startStep = 2;
        return false;
    }
    case 2:
        // A loaded state has the user's values; only a first run takes a configuration file.
        if (!m_stateFileLoaded)
            m_pendingConfig = LoadConfigFile();
        m_startStep = 3;
        return false;
    case 3: {
        ScopedLock<PLock> lock(m_lock);
        // Moved into a local so that the member does not keep the file's bytes after this step.
        RCOReference<DataBuffer> config = m_pendingConfig;
        m_pendingConfig = nullptr;
        // A file of 12 bytes or fewer holds no configuration.
        if (config.Get() && config->GetLength() > 12)
            ProcessConfigData(config, TelemetryConfigHash(config->GetData(), config->GetLength()),
                              TitleConfigSource_File);
        // Without a state file this run starts from nothing: its changes count from now.
        if (!m_stateFileLoaded)
            InitializeStates();
        m_startStep = 4;
        return true;
    }
    default:
        return true;
    }
}

bool GameServerTelemetry::OnWork(double) {
    if (m_parametersAdded) {
        // Cleared before the update, so a parameter registered in the meantime sets it again for
        // the next tick.
        m_parametersAdded = false;
        UpdateParameters();
    }
    // Done before anything is sent, so that packets and requests of this tick carry the current
    // user.
    const bool userChanged = CheckUserSwitch();
    {
        ScopedLock<PLock> lock(m_lock);
        // No data reply for too long counts as a refusal.
        if (m_waitingForAck && Now() - m_lastSendTime > ReplyWait) {
            // With the wait ended, CheckSendData below may send the packet again in this same
            // tick.
            m_waitingForAck = false;
            RefuseHead();
        }
    }
    CheckSendStates();
    CheckSendData(false);
    if (IsOnline()) {
        if (userChanged || Now() - m_lastConfigRequestTime > ConfigRequestInterval)
            SendConfigRequest();
    }
    if (ConnectionState() <= Connecting) {
        ScopedLock<PLock> lock(m_lock);
        m_waitingForAck = false;
    }
    return false;
}

bool GameServerTelemetry::OnStop(double) {
    switch (m_startStep) {
    case 4:
        // Saved before the flush begins, so unsent packets are on disk if the process ends during
        // it.
        Save();
        m_startStep = 3;
        m_stopFlushStart = Now();
        [[fallthrough]];
    case 3:
        // Stays in this step, one forced send per call, until nothing is left, the link is down or
        // StopFlushTime has passed.
        if (ConnectionState() >= Connected && HasSomethingToSend() &&
            Now() - m_stopFlushStart < StopFlushTime) {
            CheckSendData(true);
            return false;
        }
        m_startStep = 2;
        return false;
    case 2:
        // Saved again so that packets acknowledged during the flush are no longer in the file and
        // are not sent again at the next start.
        Save();
        m_savedOnStop = true;
        m_startStep = 1;
        return false;
    // Reached after the last save, or when start-up had not got past step 1 and there is nothing
    // to save. The reset lets OnStart begin from the first step.
    default:
        m_startStep = 0;
        return true;
    }
}

void GameServerTelemetry::OnGamePaused() {
    // Saved first, because the application may be ended at any time once it is in the background.
    Save();
    if (!HasSomethingToSend() || ConnectionState() < Connected)
        return;
    for (int round = 0; round < PauseFlushRounds && HasSomethingToSend(); ++round) {
        CheckSendData(true);
        // The other processes need their turn here: without it no reply could come in during the
        // loop, and the wait for the first packet would block the rest.
        gProcessManager.Update();
        m_sleep(m_sleepContext, 0.01);
    }
    // Replaces the earlier file with the queue as it stands after the flush.
    Save();
}

} // namespace PlatformLib
