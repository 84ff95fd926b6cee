/*
 * Keeps a server-based UTC clock and named countdown timers. OnWork drives a step machine: it
 * sends requests on channel 'D', OnDataReceived stores each reply as a sample, and once enough are
 * gathered ProcessSamples turns them into one offset for the clock. After that a transaction
 * fetches the timers, and it is repeated until it succeeds. Timers that run out on this clock are
 * not declared expired locally; a second kind of transaction asks the server how much time is
 * left, and its answer decides.
 */
#include "PlatformLib/GameServerTime.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/Property.h"
#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"
#include "PlatformLib/Time.h"

#include "Qo/Time.h"

// ---- configuration section ----------------------------------------------------------------

using namespace PlatformLib;

PLATFORMLIB_SECTION_IMPLEMENT(GameServerTimeSection)

void GameServerTimeSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef GameServerTimeSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, Qo::PureString("GameServerTime"), 1, &Create);
    static BoolProperty s_enableDebugTime(desc.NextIndex(), Qo::PureString("EnableDebugTime"),
                                          &S::m_EnableDebugTime, &S::SetEnableDebugTime,
                                          &S::GetEnableDebugTime, false);
    desc.AddProperty(&s_enableDebugTime);
    // The default of true has no effect by itself: LoadConfig looks at this setting only when
    // EnableDebugTime is on.
    static BoolProperty s_useLocalTime(desc.NextIndex(), Qo::PureString("UseLocalTime"), &S::m_UseLocalTime,
                                       &S::SetUseLocalTime, &S::GetUseLocalTime, true);
    desc.AddProperty(&s_useLocalTime);
    static StringProperty2L s_offset(desc.NextIndex(), Qo::PureString("Offset"), &S::m_Offset, &S::SetOffset,
                                     &S::GetOffset);
    desc.AddProperty(&s_offset);
    Section::RegisterSection(&desc);
}

// The initializer registers the section at program start, so that a configuration file can be
// turned into this type by name.
bool GameServerTimeSection::m_GameServerTimeSectionRegistered = GameServerTimeSection::Register();

namespace PlatformLib {

namespace {

const char TimeLetter = 'D';
const char* const ConfigFileName = "GameServerTime.cfg";

// Rounds to whole microseconds, the unit of a span: 1.5 seconds become 1,500,000.
DateTimeSpan SecondsSpan(double seconds) {
    return DateTimeSpan(DateTimeSpan::_Round(seconds * double(DateTimeSpan::kMicrosecondsPerSecond)));
}

} // namespace

// ---- timers -------------------------------------------------------------------------------

void GameServerTimer::Sync(double seconds, const DateTime& now) {
    // NaN counts as expired, like any value that is not above 0.
    if (!(seconds > 0)) {
        m_expiry = now;
        m_state = NotRunning;
        return;
    }
    // The end is stored as a point in time, so the remaining time follows from the clock alone and
    // nothing has to count down. Use the same clock for now here and in GetRemainingTime.
    m_expiry = now + SecondsSpan(seconds);
    m_state = Running;
}

double GameServerTimer::GetRemainingTime(const DateTime& now) const {
    // A timer waiting for the server also gives 0, so 0 alone does not mean that the expiry is
    // confirmed.
    if (m_state != Running)
        return 0;
    if (int64_t(now.ToExactQoTime()) >= int64_t(m_expiry.ToExactQoTime()))
        return 0;
    return (m_expiry - now).GetSeconds();
}

// ---- the clock ----------------------------------------------------------------------------

GameServerTime::GameServerTime() : GameServerTime(GameServer::Get()->GetConnection().Get()) {}

// Until the first exchange is done the clock runs on the device's own time, with m_synced false to
// mark it as unconfirmed.
GameServerTime::GameServerTime(GameServerConnection* connection)
    : Service(Qo::PureString("GameServerTime"), true),
      GameServerChannel(connection, TimeLetter, Qo::String("GameServerTime")), m_step(eTimeSyncStep::Start),
      m_sampleCount(0), m_requestTime(0), m_clockBase(DeviceUTCTime()), m_clockBaseTime(Now()),
      m_synced(false), m_meanOffset(0), m_meanTurnaround(0), m_useDeviceTime(false) {
    m_timers.Init(32);
    m_resumedHandler.Register(
        System::Get()->EnterForegroundEvent,
        Qo::Delegate<void()>::create<GameServerTime, &GameServerTime::OnGameResumed>(*this));
}

GameServerTime::~GameServerTime() {
    // Without this the foreground event would keep a delegate to a destroyed object.
    m_resumedHandler.Unregister();
}

DateTime GameServerTime::DeviceUTCTime() {
    Qo::BigTime now;
    now.setToUtcTime();
    DateTime date;
    date.FromExactQoTime(now);
    return date;
}

// Seconds since the start time, taken from uptime and not from the wall clock, so a change of the
// device's date does not disturb measured spans. The inner division is in whole numbers, so the
// result moves in thousandths: 33,554 units give 2, hence 0.002.
double GameServerTime::Now() {
    Qo::BigTime now;
    now.setToUptime();
    return double((now.value - Time::GetStartTime().value) / 16777) / 1000.0;
}

// Having no connection counts as Disconnected; Release leaves the service in that state.
eGameServerConnectionState GameServerTime::ConnectionState() const {
    return m_connection ? m_connection->GetConnectionState() : Disconnected;
}

// The time is a base point plus the uptime passed since: a base of 12:00:00 taken at Now() = 10
// gives 12:00:05 at Now() = 15. For the adjusted time, the device clock setting wins over
// everything else, and the debug offset is added only once the clock is synced.
DateTime GameServerTime::GetUTCTime(bool adjusted) const {
    if (adjusted && m_useDeviceTime)
        return DeviceUTCTime();
    DateTime time = m_clockBase + SecondsSpan(Now() - m_clockBaseTime);
    if (adjusted && m_synced)
        time += m_debugOffset;
    return time;
}

int64_t GameServerTime::GetTimeStamp(bool adjusted) const {
    const int64_t stamp = int64_t(GetUTCTime(adjusted).ToExactQoTime());
    // The sign carries the sync state: a negative stamp has the right size but comes from a clock
    // not yet confirmed by the server. Take the absolute value before comparing times.
    return m_synced ? stamp : -stamp;
}

// Starts the exchange over from device time. The timers, the mean offset and the debug settings
// are left alone, so running timers keep their stored end.
void GameServerTime::Reset() {
    m_step = eTimeSyncStep::Start;
    m_sampleCount = 0;
    m_clockBase = DeviceUTCTime();
    m_clockBaseTime = Now();
    m_synced = false;
}

void GameServerTime::OnGameResumed() {
    // After a stay in the background the clock is measured again; until that is done, time stamps
    // are negative once more.
    Reset();
}

// Runs at each Start step, hence before each sample, so an edited file takes effect at the next
// exchange. Without a readable file or a matching section the settings stay as they are; a section
// with EnableDebugTime off sets them back.
void GameServerTime::LoadConfig() {
    const Qo::EmbeddedString<1024> path =
        System::Get()->GetExternalCacheFilePath(Qo::PureString(ConfigFileName));
    if (path.getLength() <= 0)
        return;
    Serializer serializer;
    if (!serializer.LoadFromConfigFile(path))
        return;
    RCOReference<Section> found = serializer.GetSection(Qo::PureString("GameServerTime"));
    // A section of that name but another type is no setting of ours.
    if (!found.Get() || found->GetDesc() != GameServerTimeSection::GetDescStatic())
        return;
    // The cast relies on the descriptor comparison above, since the lookup went by name alone.
    const GameServerTimeSection* section = static_cast<const GameServerTimeSection*>(found.Get());
    if (section->GetEnableDebugTime()) {
        m_useDeviceTime = section->GetUseLocalTime();
        m_debugOffset.Parse(section->GetOffset());
    } else {
        m_useDeviceTime = false;
        m_debugOffset = DateTimeSpan();
    }
}

void GameServerTime::SendRequest() {
    // Set even if no buffer is to be had. OnWork then waits as if a request were out, and
    // ReplyWait brings it back to Start for another try.
    m_requestTime = Now();
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(1);
    if (!buffer.Get())
        return;
    buffer->WriteUInt8(0);
    Send(buffer);
}

void GameServerTime::OnDataReceived(ReadBuffer& buffer) {
    // Takes one reply per request. A reply that arrives after the wait was given up, or a second
    // one to the same request, finds another step and is dropped.
    if (m_step != eTimeSyncStep::WaitForReply || buffer.GetRemaining() < ReplySize ||
        m_sampleCount >= SampleCount)
        return;
    Sample& sample = m_samples[m_sampleCount];
    // Nine bytes in fixed order: two for the year, one each for month, day, hour, minute and
    // second, and two for the last field.
    const unsigned short year = buffer.ReadUInt16();
    const unsigned char month = buffer.ReadUInt8();
    const unsigned char day = buffer.ReadUInt8();
    const unsigned char hour = buffer.ReadUInt8();
    const unsigned char minute = buffer.ReadUInt8();
    const unsigned char second = buffer.ReadUInt8();
    const uint32_t microseconds = buffer.ReadUInt16();
    sample.serverTime.SetMicroseconds(year, month, day, hour, minute, second, microseconds);
    sample.sendTime = m_requestTime;
    sample.receiveTime = Now();
    ++m_sampleCount;
    // Only marks the sample as there; the work on it is left to the next OnWork.
    m_step = eTimeSyncStep::ProcessReply;
}

// Needs at least one sample, as it divides by their number; OnWork calls it only with the full
// set. It moves all samples to one common moment, averages their distance from the device clock
// and shifts the clock by that mean.
void GameServerTime::ProcessSamples() {
    const double now = Now();
    // The base time and the base are taken together, because GetUTCTime adds the uptime since the
    // one to the other.
    m_clockBaseTime = now;
    m_clockBase = DeviceUTCTime();
    int64_t offsetSum = 0;
    double turnaroundSum = 0;
    for (int i = 0; i < m_sampleCount; ++i) {
        const Sample& sample = m_samples[i];
        const double turnaround = sample.receiveTime - sample.sendTime;
        turnaroundSum += turnaround;
        // Assumes the server read its clock halfway through the round trip. Sent at 99.0, received
        // at 99.2 and looked at when now is 100.0, the server time is 1.0 - 0.1 = 0.9 seconds old,
        // and that much is added.
        const DateTime serverNow = sample.serverTime + SecondsSpan(now - sample.sendTime - turnaround / 2);
        offsetSum += (serverNow - m_clockBase).GetMicroseconds();
    }
    // Integer division: the mean goes toward zero.
    m_meanOffset = offsetSum / m_sampleCount;
    m_meanTurnaround = turnaroundSum / m_sampleCount;
    // The mean was measured against this same m_clockBase, so adding it turns device time into
    // server time.
    m_clockBase += DateTimeSpan(m_meanOffset);
    m_synced = true;
    m_sampleCount = 0;
    // The offset is kept in microseconds and reported in seconds: 2,500,000 becomes 2.5.
    const TelemetryEventParameter parameters[2] = {
        TelemetryEventParameter::MakeFloat(double(float(double(m_meanOffset) / 1e6))),
        TelemetryEventParameter::MakeFloat(double(float(m_meanTurnaround))),
    };
    GetTelemetrySink().CreateEvent(Qo::PureString("TimeSync"), parameters, 2);
}

// Does at most a step or two per call and does not block; what is not ready is looked at again on
// the next call.
bool GameServerTime::OnWork(double) {
    const eGameServerConnectionState state = ConnectionState();
    switch (m_step) {
    case eTimeSyncStep::Start:
        if (state != Connected && state != SignedIn)
            break;
        LoadConfig();
        SendRequest();
        m_step = eTimeSyncStep::WaitForReply;
        break;
    case eTimeSyncStep::SendRequest:
        SendRequest();
        m_step = eTimeSyncStep::WaitForReply;
        break;
    case eTimeSyncStep::WaitForReply:
        // A lost connection or a late reply discards the samples gathered so far, so that one mean
        // is not made from different attempts.
        if (state < Connected || Now() - m_requestTime > ReplyWait) {
            m_sampleCount = 0;
            m_step = eTimeSyncStep::Start;
        }
        break;
    case eTimeSyncStep::ProcessReply:
        // With samples still lacking, it goes back to Start while keeping the count. Each further
        // request thus passes the connection check again.
        if (m_sampleCount < SampleCount) {
            m_step = eTimeSyncStep::Start;
            break;
        }
        ProcessSamples();
        m_step = eTimeSyncStep::SyncTimers;
        [[fallthrough]];
    case eTimeSyncStep::SyncTimers: {
        // Without the GameServer object there is no transaction manager. The step stays as it is,
        // and the next call tries again.
        GameServer* root = GameServer::Peek();
        if (!root)
            break;
        m_allTimers = new GameServerSyncAllTimersTransaction(root->GetTransactionManager(), this);
        m_step = eTimeSyncStep::WaitForTimers;
        // The outcome is read here, not taken over: the service keeps no error.
        WaitForProcess(RCOReference<Process>(m_allTimers.Get()), eSubProcessFinishTask::TaskNone,
                       eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                       eProcessState::Finished);
        break;
    }
    case eTimeSyncStep::WaitForTimers:
        ClearError();
        if (m_allTimers.Get() && m_allTimers->GetState() != eProcessState::Finished)
            break;
        // After a failure only the timer request is repeated; the synced clock is kept.
        if (!m_allTimers.Get() || m_allTimers->HasError()) {
            m_allTimers = nullptr;
            m_step = eTimeSyncStep::SyncTimers;
            break;
        }
        m_allTimers = nullptr;
        m_step = eTimeSyncStep::Done;
        break;
    case eTimeSyncStep::Done:
        break;
    }
    // Reached in each step, so timers also run out while the clock is being measured or the
    // connection is down.
    CheckTimers();
    return false;
}

void GameServerTime::CheckTimers() {
    GameServer* root = GameServer::Peek();
    const DateTime now = GetUTCTime(true);
    for (auto it = m_timers.GetIterator(); it.IsValid(); it.Next()) {
        GameServerTimer& timer = it.GetValue();
        if (timer.m_state != GameServerTimer::Running || timer.GetRemainingTime(now) > 0)
            continue;
        // Set before the request is made, so the next pass skips this timer and does not send a
        // second request. SyncTimer takes it out of this state when the answer comes.
        timer.m_state = GameServerTimer::WaitingForServer;
        if (root)
            // Registered with the process manager, it runs by itself.
            new GameServerSyncTimerTransaction(root->GetTransactionManager(), this, it.GetKey());
    }
}

// Used for the full list from the server. An expired timer is reported even if it was not running
// before, so listeners learn of it after a fresh start; SyncTimer reports only the change.
void GameServerTime::InitializeTimer(const Qo::PureString& name, double seconds) {
    GameServerTimer& timer = m_timers[Qo::String(name.getText(), name.getLength())];
    timer.Sync(seconds, GetUTCTime(true));
    if (timer.m_state == GameServerTimer::NotRunning)
        m_timerExpired.Trigger(name);
}

void GameServerTime::SyncTimer(const Qo::PureString& name, double seconds) {
    GameServerTimer& timer = m_timers[Qo::String(name.getText(), name.getLength())];
    // Has to be read before Sync overwrites it. A timer that was already NotRunning and is given 0
    // again raises no second event.
    const int32_t before = timer.m_state;
    timer.Sync(seconds, GetUTCTime(true));
    if (before != GameServerTimer::NotRunning && timer.m_state == GameServerTimer::NotRunning)
        m_timerExpired.Trigger(name);
}

const GameServerTimer* GameServerTime::FindTimer(const Qo::PureString& name) {
    return m_timers.FindValue(name);
}

double GameServerTime::GetRemainingTime(const Qo::PureString& name) {
    const GameServerTimer* timer = FindTimer(name);
    // An unknown name gives 0, just like an expired timer; FindTimer tells the two apart.
    return timer ? timer->GetRemainingTime(GetUTCTime(true)) : 0;
}

void GameServerTime::Save(RCOReference<WriteBuffer> buffer) {
    if (buffer.Get())
        buffer->WriteInt64(m_meanOffset);
}

void GameServerTime::Load(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < GetDataLength())
        return;
    // Read before the check, so the buffer moves past the value even when it is not used.
    const int64_t offset = buffer.ReadInt64();
    // An offset measured in this run counts for more than a saved one.
    if (m_synced)
        return;
    m_meanOffset = offset;
    // Improves the clock until the first exchange, but m_synced stays false, so stamps remain
    // negative.
    m_clockBase += DateTimeSpan(offset);
}

void GameServerTime::Release() {
    GameServerTime* time = Peek();
    if (!time)
        return;
    Forget();
    // Off channel 'D' now, so that a new instance takes its packets.
    if (time->m_connection)
        time->m_connection->UnregisterChannel(time);
    time->m_connection = nullptr;
    // Held by the service itself and the manager; both let go here, and a transaction it
    // waits for (which holds it in turn) is let go.
    time->CancelWait();
    time->m_allTimers = nullptr;
    time->Unregister();
    time->Shutdown_AtExit();
}

// ---- timer transactions -------------------------------------------------------------------

GameServerSyncAllTimersTransaction::GameServerSyncAllTimersTransaction(
    PPtr<GameServerTransactionManager> manager, PPtr<GameServerTime> time)
    : GameServerTransaction(manager, TimeLetter, Qo::PureString("GameServerSyncAllTimers"), 0, true, true),
      m_time(time) {}

RCOReference<WriteBuffer> GameServerSyncAllTimersTransaction::CreateRequest() {
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, TimeLetter, 2);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(1);
    buffer->WriteUInt8(1);
    return buffer;
}

// Reads a count byte, then per timer a length byte, the name and an 8-byte number of seconds; a
// 5-letter name takes 14 bytes. A count of 0 is a good reply. Timers ahead of a broken entry are
// already applied when the error is set, and the request OnWork then repeats sets them again.
void GameServerSyncAllTimersTransaction::ProcessResult(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 1) {
        SetError(GSTransaction_BadReply);
        return;
    }
    const int count = buffer.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        if (buffer.GetRemaining() < 1) {
            SetError(GSTransaction_BadReply);
            return;
        }
        const int length = buffer.ReadUInt8();
        if (buffer.GetRemaining() < length + 8) {
            SetError(GSTransaction_BadReply);
            return;
        }
        // Large enough for the 255 characters a length byte can state. The text gets no closing
        // zero, so the length has to go with it.
        char name[256];
        buffer.Read(length, name);
        const double seconds = buffer.ReadFloat64();
        if (m_time.Get())
            m_time->InitializeTimer(Qo::PureString(name, length), seconds);
    }
}

GameServerSyncTimerTransaction::GameServerSyncTimerTransaction(PPtr<GameServerTransactionManager> manager,
                                                               PPtr<GameServerTime> time,
                                                               const Qo::PureString& name)
    : GameServerTransaction(manager, TimeLetter, Qo::PureString("GameServerSyncTimer"), 0, true, true),
      m_time(time), m_name(name.getText(), name.getLength()) {}

RCOReference<WriteBuffer> GameServerSyncTimerTransaction::CreateRequest() {
    // The name is sent behind a single length byte, hence the limit of 255. The buffer holds two
    // leading bytes, the length byte and the text: 8 bytes for a 5-letter name.
    const int length = m_name.getLength() > 255 ? 255 : m_name.getLength();
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, TimeLetter, 3 + length);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(1);
    buffer->WriteUInt8(3);
    buffer->WriteQoString1L(m_name);
    return buffer;
}

void GameServerSyncTimerTransaction::ProcessResult(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 8) {
        SetError(GSTransaction_BadReply);
        return;
    }
    // The server's answer settles the matter: more than 0 seconds sets the timer running again
    // with a new end, and 0 or less ends it and raises the expiry event.
    const double seconds = buffer.ReadFloat64();
    if (m_time.Get())
        m_time->SyncTimer(m_name, seconds);
}

} // namespace PlatformLib
