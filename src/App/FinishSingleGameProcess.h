#pragma once

// The end-of-game process of one single game: it owns the score counter of the game (the
// table's previous best, the super score, the wizard score) that the result screen shows,
// and the record kind of the game. The result screen waits for it to reach Finished before it
// shows anything that depends on it. Without the online services the counter is made from the
// local profile and the process is finished at once.

#include "App/ScoreListHandler.h"
#include "PlatformLib/Process.h"

class cVudavivFinishSingleGameProcess : public PlatformLib::Process {
public:
    enum eRecordKind { Record_None = 0, Record_AllTime = 1, Record_Weekly = 2, Record_Tournament = 3 };

    // The counter is initialised from the profile (which it updates with a new best) here.
    cVudavivFinishSingleGameProcess(int contextId, long long score, int mode, bool flag);

    const cVudavivScoreCounter& GetScoreCounter() const { return m_Counter; }
    cVudavivScoreCounter& GetScoreCounter() { return m_Counter; }
    int32_t GetRecordKind() const { return m_RecordKind; }
    bool IsFinished() const { return GetState() == PlatformLib::eProcessState::Finished; }

    // The offline form: no steps to run.
    void FinishNow() { SetState(PlatformLib::eProcessState::Finished); }

    cVudavivScoreCounter m_Counter;
    int32_t m_RecordKind = Record_None;
    bool m_Flag = false;

protected:
    // For doubles whose counter is set by hand: nothing is read from the profile.
    explicit cVudavivFinishSingleGameProcess(bool flag);
};
