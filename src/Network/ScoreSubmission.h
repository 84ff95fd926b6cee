#pragma once

// The end of a game on the online side: the pending scores it queues in the profile, the
// wizard-score trophies it unlocks, and the submission that reports every pending score to the
// player service, one at a time, dropping each that was accepted.

#include "App/FinishSingleGameProcess.h"
#include "App/ScoreListHandler.h"
#include "PlatformLib/Process.h"

#include "Qo/Array.h"

#include <cstdint>

enum : int32_t { kWizardScoreLeaderboard = 978876 };
// The all-time board id of a table that has none: nothing is queued for it or reported to it.
enum : int32_t { kNoLeaderboard = -1 };
// The destination bit of the player service; bit 2 marks an entry that was handled at all.
enum : uint32_t { kDestinationPlayerService = 0x10, kDestinationHandled = 2 };

// Queues the table's entry when the game starts finishing; when it stops, the super-score and
// wizard-score entries, then starts the submission when anything is pending.
class cFinishSingleGameBaseState : public cVudavivFinishSingleGameProcessState {
public:
    cFinishSingleGameBaseState() : cVudavivFinishSingleGameProcessState("cFinishSingleGameBaseState") {}
    void Init(cVudavivFinishSingleGameProcess& process) override;
    void Finish() override;
};

// Unlocks the wizard-score trophies of the first trophy group at 100, 1000 and 5000.
class cCheckVNAchievements : public cVudavivFinishSingleGameProcessState {
public:
    cCheckVNAchievements() : cVudavivFinishSingleGameProcessState("cCheckVNAchievements") {}
    void Finish() override;
};

class cSubmitScoreProcess : public PlatformLib::Process {
public:
    // A new submission, registered and running.
    static PlatformLib::RCOReference<cSubmitScoreProcess> Create();

protected:
    explicit cSubmitScoreProcess(const Qo::PureString& name) : PlatformLib::Process(name, true) {}
};

class cMobileSubmitScoreProcess : public cSubmitScoreProcess {
public:
    cMobileSubmitScoreProcess() : cSubmitScoreProcess(Qo::PureString("cSubmitScoreProcess")) {}
    bool OnWork(double dt) override;
    bool OnStop(double) override { return true; }

    bool IsAllSubProcessFinished() const;
    // The destinations whose report ended without an error.
    uint32_t CheckSubProcesses() const;

private:
    enum { Step_Copy = 0, Step_Next = 1, Step_Wait = 2 };
    int32_t m_Step = Step_Copy;
    int32_t m_LeaderboardId = 0;
    int64_t m_Score = 0;
    int32_t m_Index = 0;
    uint32_t m_ResultBits = 0;
    Qo::DynamicArray<ScoreListHandler::sScoreListEntry> m_Entries;
    Qo::DynamicArray<PlatformLib::RCOReference<PlatformLib::Process>> m_DestinationProcesses;
    Qo::DynamicArray<uint32_t> m_DestinationBits;
};
