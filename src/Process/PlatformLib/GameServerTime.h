#pragma once

// A clock that agrees with the game server. Five request and reply exchanges on channel 'D'
// measure the offset between the device's UTC clock and the server's; from then on the time
// is the corrected clock base moved on by the platform's monotonic clock. Named countdown
// timers take their remaining times from the server's time service (two transactions of
// service 1). "GameServerTime.cfg" in the cache folder can switch the clock to the device's
// time or shift it, for testing.

#include "PlatformLib/DateTime.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/GameServerTransaction.h"
#include "PlatformLib/HashMap.h"
#include "PlatformLib/Section.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class GameServerTime;

enum class eTimeSyncStep : int32_t {
    Start = 0,
    SendRequest = 1,
    WaitForReply = 2,
    ProcessReply = 3,
    SyncTimers = 4,
    WaitForTimers = 5,
    Done = 6,
};

// The debug settings of "GameServerTime.cfg" (section type "GameServerTime").
class GameServerTimeSection : public Section {
    PLATFORMLIB_SECTION(GameServerTimeSection, PlatformLib::Section)
public:
    GameServerTimeSection(const Qo::PureString& name, bool reset) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    static bool m_GameServerTimeSectionRegistered;

    PLATFORMLIB_SECTION_FIELD(bool, EnableDebugTime)
    PLATFORMLIB_SECTION_FIELD(bool, UseLocalTime)
    // A span as DateTimeSpan::Parse reads it ("1d", "-2h 30m").
    PLATFORMLIB_SECTION_FIELD(Qo::String, Offset)
};

// A countdown the server keeps; its expiry is on the corrected clock.
class GameServerTimer {
public:
    enum : int32_t { NotRunning = 0, Running = 2, WaitingForServer = 3 };

    // Expiry = now + seconds (to the nearest microsecond); not running at 0 or less.
    void Sync(double seconds, const DateTime& now);
    // Seconds until the expiry while running, else 0.
    double GetRemainingTime(const DateTime& now) const;

    int32_t m_state = NotRunning;
    DateTime m_expiry;
};

class GameServerTime : public Service, public GameServerChannel, public Singleton<GameServerTime> {
public:
    static const int SampleCount = 5;
    // A reply later than this after its request is given up, with the samples so far.
    static constexpr double ReplyWait = 3000.0;
    static const int ReplySize = 9;

    // On the root's connection.
    GameServerTime();
    // On the connection given (none: never connected).
    explicit GameServerTime(GameServerConnection* connection);
    ~GameServerTime() override;

    bool OnWork(double dt) override;
    void OnDataReceived(ReadBuffer& buffer) override;
    virtual void OnGameResumed();

    // The clock's persistent record: the mean offset.
    virtual Qo::PureString GetID() const { return Qo::PureString("GameServerTime"); }
    virtual int GetDataLength() const { return 8; }
    virtual void Save(RCOReference<WriteBuffer> buffer);
    // Taken only while not synced; a record shorter than 8 bytes is ignored.
    virtual void Load(ReadBuffer& buffer);

    // The clock base moved on by the platform clock; adjusted: the device's time when the
    // configuration says so, else shifted by the debug offset once synced.
    DateTime GetUTCTime(bool adjusted) const;
    // The engine time of GetUTCTime, negated while not synced.
    int64_t GetTimeStamp(bool adjusted) const;

    // The timer (made when missing) synced to seconds; the expired event when it is then
    // not running.
    void InitializeTimer(const Qo::PureString& name, double seconds);
    // The same; the event only when the timer was running or waiting before.
    void SyncTimer(const Qo::PureString& name, double seconds);
    const GameServerTimer* FindTimer(const Qo::PureString& name);
    double GetRemainingTime(const Qo::PureString& name);

    // Starts the synchronisation again, unsynced, from the device's clock.
    void Reset();
    void LoadConfig();
    void SendRequest();

    Event<void(const Qo::PureString&)>& GetTimerExpiredEvent() { return m_timerExpired; }

    eTimeSyncStep GetSyncStep() const { return m_step; }
    int GetSampleCount() const { return m_sampleCount; }
    bool IsSynced() const { return m_synced; }
    int64_t GetMeanOffset() const { return m_meanOffset; }
    double GetMeanTurnaround() const { return m_meanTurnaround; }
    bool UsesDeviceTime() const { return m_useDeviceTime; }
    const DateTimeSpan& GetDebugOffset() const { return m_debugOffset; }

    // The device's UTC time now.
    static DateTime DeviceUTCTime();
    // Seconds on the platform clock.
    static double Now();

    // Lets go of the instance (its service ends; a new one comes with the next Get). For
    // tests and tools.
    static void Release();

protected:
    struct Sample {
        double sendTime;
        double receiveTime;
        DateTime serverTime;
    };

    void ProcessSamples();
    void CheckTimers();
    eGameServerConnectionState ConnectionState() const;

    eTimeSyncStep m_step;
    Sample m_samples[SampleCount];
    int m_sampleCount;
    double m_requestTime;
    DateTime m_clockBase;
    double m_clockBaseTime;
    bool m_synced;
    int64_t m_meanOffset;
    double m_meanTurnaround;
    bool m_useDeviceTime;
    DateTimeSpan m_debugOffset;
    HashMap<Qo::String, GameServerTimer> m_timers;
    Event<void(const Qo::PureString&)> m_timerExpired;
    RCOReference<GameServerTransaction> m_allTimers;
    EventHandler<void()> m_resumedHandler;
};

// Every timer's remaining seconds (service 1, operation 1).
class GameServerSyncAllTimersTransaction : public GameServerTransaction {
public:
    GameServerSyncAllTimersTransaction(PPtr<GameServerTransactionManager> manager, PPtr<GameServerTime> time);
    RCOReference<WriteBuffer> CreateRequest() override;
    // A count, then count × {text8 name, float64 seconds}; a cut entry ends the reading with
    // 4, the timers read before it stay.
    void ProcessResult(ReadBuffer& buffer) override;

private:
    PPtr<GameServerTime> m_time;
};

// One timer's remaining seconds (service 1, operation 3).
class GameServerSyncTimerTransaction : public GameServerTransaction {
public:
    GameServerSyncTimerTransaction(PPtr<GameServerTransactionManager> manager, PPtr<GameServerTime> time,
                                   const Qo::PureString& name);
    RCOReference<WriteBuffer> CreateRequest() override;
    // float64 seconds; fewer than 8 bytes: 4.
    void ProcessResult(ReadBuffer& buffer) override;

private:
    PPtr<GameServerTime> m_time;
    Qo::String m_name;
};

} // namespace PlatformLib
