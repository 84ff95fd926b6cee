#pragma once

// The end-of-game process of one single game: it owns the score counter of the game (the
// table's previous best, the super score, the wizard score) that the result screen shows,
// and the record kind of the game. The result screen waits for it to reach Finished before it
// shows anything that depends on it. Without the online services the counter is made from the
// local profile and the process is finished at once; the online services give it states (the
// pending scores, the game-end achievements) that run one per tick and finish when it stops.

#include "App/ScoreListHandler.h"
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Process.h"

class cVudavivFinishSingleGameProcess;

// One stretch of the end of a game. The process owns its states, so the process pointer a
// state keeps never outlives it.
class cVudavivFinishSingleGameProcessState {
public:
    explicit cVudavivFinishSingleGameProcessState(const char* name) : m_Name(name) {}
    virtual ~cVudavivFinishSingleGameProcessState() {}
    virtual void Init(cVudavivFinishSingleGameProcess& process);
    // True once the state is done.
    virtual bool Process(float dt) {
        (void)dt;
        return true;
    }
    virtual void Finish() {}

    const char* GetName() const { return m_Name; }

protected:
    const char* m_Name;
    cVudavivScoreCounter* m_Counter = nullptr;
    cVudavivFinishSingleGameProcess* m_Process = nullptr;
};

class cVudavivFinishSingleGameProcess : public PlatformLib::Process {
public:
    enum eRecordKind { Record_None = 0, Record_AllTime = 1, Record_Weekly = 2, Record_Tournament = 3 };
    enum { kMaxStates = 16 };

    // The counter is initialised from the profile (which it updates with a new best) here.
    cVudavivFinishSingleGameProcess(int contextId, long long score, int mode, bool flag);
    ~cVudavivFinishSingleGameProcess() override;

    // The online form, registered and running with its states (made by the online library).
    static PlatformLib::RCOReference<cVudavivFinishSingleGameProcess> Create(int contextId, long long score,
                                                                             int legalState, bool flag);

    const cVudavivScoreCounter& GetScoreCounter() const { return m_Counter; }
    cVudavivScoreCounter& GetScoreCounter() { return m_Counter; }
    int32_t GetRecordKind() const { return m_RecordKind; }
    bool IsFinished() const { return GetState() == PlatformLib::eProcessState::Finished; }

    // The offline form: no steps to run.
    void FinishNow() { SetState(PlatformLib::eProcessState::Finished); }

    // Takes the state; more than the fixed room is a programming error.
    void AddState(cVudavivFinishSingleGameProcessState* state);
    int GetStateCount() const { return m_StateCount; }
    void DestroyStates();
    // Keeps the submission alive at least as long as this process.
    void SetSubmitScoreProcess(const PlatformLib::RCOReference<PlatformLib::Process>& process) {
        m_SubmitProcess = process;
    }
    PlatformLib::Process* GetSubmitScoreProcess() const { return m_SubmitProcess.Get(); }
    const PlatformLib::RCOReference<PlatformLib::DataBuffer>& GetPayload() const { return m_Payload; }

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    cVudavivScoreCounter m_Counter;
    int32_t m_RecordKind = Record_None;
    bool m_Flag = false;

protected:
    // For doubles whose counter is set by hand: nothing is read from the profile.
    explicit cVudavivFinishSingleGameProcess(bool flag);

private:
    cVudavivFinishSingleGameProcessState* m_States[kMaxStates] = {};
    int32_t m_StateCount = 0;
    int32_t m_CurrentState = 0;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_Payload;
    PlatformLib::RCOReference<PlatformLib::Process> m_SubmitProcess;
};
