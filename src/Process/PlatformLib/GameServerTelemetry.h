#pragma once

// The telemetry service: the one object through which the program reports to the game
// server and reads the server-tuned parameters. It keeps the registries of parameters, states
// and event types; writes every event record into an open buffer, closes full buffers into
// numbered packets and sends them on channel 'M' one at a time, retrying refused ones; asks
// the server for its configuration and applies it; reports every state and parameter once per
// period; and keeps its whole state across runs ("GameStateCache.dat", per user for the
// values). Everything runs on the main thread; one recursive lock guards the registries, the
// buffers and the send bookkeeping. Telemetry never reports a failure: what does not fit is
// dropped, malformed replies are ignored.

#include "PlatformLib/DateTime.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/GameServerTelemetryStore.h"
#include "PlatformLib/HashMap.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/Reachability.h"
#include "PlatformLib/Section.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"
#include "PlatformLib/TelemetrySink.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class GameServerEvent;
class GameServerEventType;
class GameServerParameterBase;
class GameServerStateBase;

// Where the applied configuration came from.
enum eTitleConfigSource : int {
    TitleConfigSource_None = 0,
    TitleConfigSource_File = 1,
    TitleConfigSource_Server = 2,
};

class GameServerTelemetry : public Service,
                            public GameServerChannel,
                            public TelemetrySink,
                            public Singleton<GameServerTelemetry> {
public:
    // Seconds.
    static constexpr double ConfigRequestInterval = 3600.0;
    static constexpr double LongCheckGap = 10.0;
    static constexpr double LongGapHoldOff = 1.0;
    // A sending that gets no data reply for this long counts as one refusal, so a silent
    // server cannot hold the queue for good.
    static constexpr double ReplyWait = 30.0;
    static constexpr double StopFlushTime = 2.0;
    static const int PauseFlushRounds = 200;
    // A packet refused more often than this is dropped at the next refusal.
    static const int MaxRetries = 15;

    // On the root's connection.
    GameServerTelemetry();
    // On the connection given (none: never online).
    explicit GameServerTelemetry(GameServerConnection* connection);
    ~GameServerTelemetry() override;

    // ---- registries (the sink's registrations) ----
    void RegisterParameter(GameServerParameterBase* parameter) override;
    void RegisterState(GameServerStateBase* state) override;
    void RegisterEventType(GameServerEventType* type) override;

    GameServerParameterBase* GetParameter(const Qo::PureString& name);
    // The parameter only when its type code is the one given (0 int, 1 float, 2 text, 3 bool).
    GameServerParameterBase* GetParameterOfType(const Qo::PureString& name, int type);
    long long GetIntParameterValue(const Qo::PureString& name, long long defaultValue);
    float GetFloatParameterValue(const Qo::PureString& name, float defaultValue);
    bool GetBoolParameterValue(const Qo::PureString& name, bool defaultValue) override;
    Qo::String GetStrParameterValue(const Qo::PureString& name, const Qo::PureString& defaultValue) override;
    GameServerStateBase* GetState(const Qo::PureString& name);
    // A text state that is a collection, else null.
    GameServerStateBase* GetStrCollectionState(const Qo::PureString& name);
    GameServerEventType* GetEventTypeByName(const Qo::PureString& name);

    // ---- reporting ----
    void SendEvent(const GameServerEvent& event) override;
    void CreateEvent(const Qo::PureString& name, const TelemetryEventParameter* parameters,
                     int count) override;
    void SetSystemIdMember(const Qo::PureString& state, int member, const Qo::PureString& text) override;
    void OnParameterChanged(const Qo::PureString& name, GameServerParameterBase* parameter) override;

    // ---- the process ----
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    // ---- channel 'M' ----
    void OnDataReceived(ReadBuffer& buffer) override;
    void SendConfigRequest();
    // The head packet's message length, 0 when nothing went.
    int SendData();
    void CheckSendData(bool force);
    // Closes the open buffer into a packet at the queue's tail (when it holds events and the
    // ring has room).
    void AddEventsToSendQueue();
    // A configuration's bytes (without the reply header) from a file or the server.
    void ProcessConfigData(const RCOReference<DataBuffer>& data, uint64_t hash, eTitleConfigSource source);

    // Makes the user current: the old user's values are kept, the open buffer is closed under
    // the new user, queued packets of user 0 (but the one in flight) take the new user, and
    // the new user's values are read. The work tick follows the connection's user with it.
    void SwitchUser(uint64_t user);

    // ---- life cycle ----
    // Saves, then sends what waits for at most PauseFlushRounds rounds, then saves again.
    void OnGamePaused();
    void Save();
    // The state stream (format byte and state section), as the service saves it.
    virtual Qo::PureString GetID() const { return Qo::PureString("GameServerTelemetry"); }
    virtual int GetDataLength();
    virtual void Save(RCOReference<WriteBuffer> buffer);
    virtual bool Load(ReadBuffer& buffer);

    // The pause flush's wait between rounds (seconds); null restores the real sleep.
    typedef void (*SleepFunction)(void* context, double seconds);
    void SetSleepFunction(SleepFunction sleep, void* context);

    // ---- for the screens, the tests and the tools ----
    Event<void(Serializer&, eTitleConfigSource)>& GetConfigAppliedEvent() { return m_configAppliedEvent; }
    Event<void(const Qo::PureString&, GameServerParameterBase*)>& GetParameterChangedEvent() {
        return m_parameterChangedEvent;
    }
    GameServerTelemetryStore& GetStore() { return m_store; }
    int GetStartStep() const { return m_startStep; }
    int GetConfigGeneration() const { return m_configGeneration; }
    uint64_t GetConfigHash() const { return m_configHash; }
    eTitleConfigSource GetConfigSource() const { return m_configSource; }
    bool IsWaitingForAck() const { return m_waitingForAck; }
    bool IsSavedOnStop() const { return m_savedOnStop; }
    int GetQueueLimitKB() const { return m_queueLimitKB; }
    double GetSendTimeoutSec() const { return m_sendTimeoutSec; }
    int GetPacketSize() const { return m_store.GetPacketSize(); }
    double GetForceStateSendFreqSec() const { return m_forceStateSendFreqSec; }
    double GetResendDelaySec() const { return m_resendDelaySec; }
    int GetQueuedPacketCount();
    int GetOpenEventCount();
    int GetParameterCount() const { return m_parameters.count; }
    int GetStateCount() const { return m_states.count; }

    // Seconds on the platform clock.
    static double Now();
    // Lets go of the instance (its service ends; a new one comes with the next Get). For
    // tests and tools.
    static void Release();

private:
    class ValueLookup : public TelemetryValueLookup {
    public:
        explicit ValueLookup(GameServerTelemetry& owner) : m_owner(owner) {}
        GameServerParameterBase* FindParameterByID(int id) override;
        GameServerStateBase* FindStateByID(int id) override;

    private:
        GameServerTelemetry& m_owner;
    };

    bool IsOnline() const;
    eGameServerConnectionState ConnectionState() const;
    uint64_t ConnectionUserID() const;
    uint16_t ClientNumber() const;
    TelemetryLoadContext LoadContext() const;
    bool HasSomethingToSend();

    void UpdateParameters();
    void OnConnectionStateChanged(eGameServerConnectionState state);
    void OnNetworkTypeChanged(NetworkType oldType, NetworkType newType);

    void ProcessDataAck(ReadBuffer& buffer);
    void ProcessConfig(ReadBuffer& buffer);
    void OnConfigChanged(eTitleConfigSource source);
    void FinishSend(uint32_t groupID);
    // The head packet counts one refusal: its retry count goes up, or past the limit it goes.
    void RefuseHead();

    // True when the user changed.
    bool CheckUserSwitch();
    void UpdateEventGroups();
    void CheckSendStates();
    void SaveParamsAndStates();
    void LoadParamsAndStates();
    void InitializeStates();
    // After a state stream was taken over: the current user's values, the states initialised.
    void OnStateLoaded();
    // The first configuration file that exists, read (null when none does).
    RCOReference<DataBuffer> LoadConfigFile();

    PLock m_lock;
    GameServerTelemetryStore m_store;
    ValueLookup m_lookup;

    // Registration order (for reports and value blocks); the maps find the latest
    // registration of a name or id.
    Qo::DynamicArray<GameServerParameterBase*> m_parameters;
    Qo::DynamicArray<GameServerStateBase*> m_states;
    Qo::DynamicArray<GameServerEventType*> m_eventTypes;
    HashMap<Qo::String, GameServerParameterBase*> m_parametersByName;
    HashMap<int, GameServerParameterBase*> m_parametersByID;
    HashMap<Qo::String, GameServerStateBase*> m_statesByName;
    HashMap<int, GameServerStateBase*> m_statesByID;

    int m_queueLimitKB;
    double m_sendTimeoutSec;
    double m_forceStateSendFreqSec;
    double m_resendDelaySec;

    int m_startStep;
    bool m_stateFileLoaded;
    bool m_parametersAdded;
    RCOReference<DataBuffer> m_pendingConfig;
    int m_configGeneration;
    uint64_t m_configHash;
    eTitleConfigSource m_configSource;
    bool m_waitingForAck;
    bool m_savedOnStop;
    double m_lastAckTime;
    double m_lastConfigRequestTime;
    double m_lastCheckTime;
    double m_lastSendTime;
    double m_sendHoldOff;
    double m_resendCountdown;
    double m_stopFlushStart;
    eGameServerConnectionState m_lastConnectionState;
    Serializer* m_configSections;
    SleepFunction m_sleep;
    void* m_sleepContext;

    Event<void(Serializer&, eTitleConfigSource)> m_configAppliedEvent;
    Event<void(const Qo::PureString&, GameServerParameterBase*)> m_parameterChangedEvent;
    EventHandler<void()> m_pausedHandler;
    EventHandler<void(eGameServerConnectionState)> m_stateHandler;
    EventHandler<void(NetworkType, NetworkType)> m_networkTypeHandler;
};

// The schema's initialisation marker: the game's schema registration sets it after each
// definition; the service's start makes it when missing. Nothing reads it.
class GameServerTelemetryInitChecker : public Singleton<GameServerTelemetryInitChecker> {
public:
    bool m_Initialized = false;
};

// Installs the service as the telemetry sink (made when missing). Called once at program
// start, before the built-in event types register.
GameServerTelemetry* StartTelemetryService();

} // namespace PlatformLib
