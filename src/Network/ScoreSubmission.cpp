/*
 * Turns a finished single game into pending score entries in the user profile, then works through
 * that list entry by entry. The finish process carries two states: one queues scores and starts
 * the submission, the other unlocks wizard-score achievements. The profile's score list links the
 * halves, since the submission takes what it reports from there and not from the finish process.
 * Each entry passes through a destination process, whose outcome becomes bits handed back to the
 * list.
 */
#include "Network/ScoreSubmission.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/SocialSeams.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "Network/GameCenterProcesses.h"
#include "Network/OnlineSeams.h"

#include "Qo/Log.h"

extern Qo::Log log_playerservice;

namespace {

// Unlocks an achievement unless the player holds it already.
void unlockIfNot(int32_t id) {
    if (!Seams::current.online->isAchievementUnlocked(id))
        Seams::current.online->setAchievementUnlocked(id);
}

} // namespace

PlatformLib::RCOReference<cVudavivFinishSingleGameProcess>
cVudavivFinishSingleGameProcess::Create(int contextId, long long score, int legalState, bool flag) {
    PlatformLib::RCOReference<cVudavivFinishSingleGameProcess> process =
        new cVudavivFinishSingleGameProcess(contextId, score, legalState, flag);
    // This state goes in ahead of the achievement state because its Finish validates the wizard
    // score, and the achievement state does nothing while that score is unvalidated.
    process->AddState(new cFinishSingleGameBaseState);
    process->AddState(new cCheckVNAchievements);
    process->Register();
    return process;
}

void cFinishSingleGameBaseState::Init(cVudavivFinishSingleGameProcess& process) {
    cVudavivFinishSingleGameProcessState::Init(process);
    if (m_Counter->mode != 0)
        return;
    Qo::SharedPointer<cTableInfoBase> table =
        gTableInfoHolder.FindTableInfoPtrByContextID(m_Counter->tableId);
    if (!table)
        return;
    // A table without a board of its own has nowhere for its score to go.
    if (table->allTimeLeaderboardId == kNoLeaderboard) {
        log_playerservice.log_(Qo::LogLevel_WARNING,
                               "table %n has no all-time leaderboard: its score of %n is not queued",
                               m_Counter->tableId, m_Counter->gameScore);
        return;
    }
    // Only this entry carries the process's payload; the super-score and wizard-score entries are
    // queued with a null one.
    userProfile.scoreList().AddEntry(table->allTimeLeaderboardId, m_Counter->gameScore, process.GetPayload(),
                                     ScoreListHandler::kNoValue);
}

void cFinishSingleGameBaseState::Finish() {
    cVudavivScoreCounter& counter = *m_Counter;
    // Validation may leave the flag false, so it is tested again below before the wizard score is
    // queued.
    if (!counter.validated)
        counter.ValidateWizardScore();
    ScoreListHandler& list = userProfile.scoreList();
    if (counter.mode == 0) {
        if (counter.initialised) {
            // Integer division drops the fraction, so a super score one short of kScale gives 0
            // and is not queued.
            const int64_t shown = counter.superScore / cVudavivSuperScore::kScale;
            if (shown >= 1)
                list.AddEntry(cVudavivScoreCounter::kSuperScoreLeaderboard, shown, nullptr,
                              ScoreListHandler::kNoValue);
        }
        if (counter.validated && counter.wizardScore >= 1)
            list.AddEntry(kWizardScoreLeaderboard, counter.wizardScore, nullptr, ScoreListHandler::kNoValue);
    }
    // The count covers the whole list, so entries left from earlier games start a submission even
    // if this game queued nothing.
    if (list.GetCount() > 0)
        m_Process->SetSubmitScoreProcess(cSubmitScoreProcess::Create());
}

void cCheckVNAchievements::Finish() {
    const cVudavivScoreCounter& counter = *m_Counter;
    if (counter.mode != 0 || !counter.validated)
        return;
    Seams::Online& online = *Seams::current.online;
    if (online.socialTrophyGroupCount() < 1 || counter.wizardScore < 100)
        return;
    const SocialTrophyGroup* group = online.socialTrophyGroup(0);
    if (!group)
        return;
    // The group may hold fewer than three entries, so each index is checked: a score of 5000 with
    // two entries unlocks just those two, and 1200 with three entries also unlocks the first two.
    const int n = group->entries.getCount();
    if (n >= 1)
        unlockIfNot(group->entries[0].achievementId);
    if (counter.wizardScore >= 1000 && n >= 2)
        unlockIfNot(group->entries[1].achievementId);
    if (counter.wizardScore >= 5000 && n >= 3)
        unlockIfNot(group->entries[2].achievementId);
}

PlatformLib::RCOReference<cSubmitScoreProcess> cSubmitScoreProcess::Create() {
    return new cMobileSubmitScoreProcess;
}

// True for an empty list as well, which lets an entry without destinations move on.
bool cMobileSubmitScoreProcess::IsAllSubProcessFinished() const {
    for (int i = 0; i < m_DestinationProcesses.getCount(); ++i)
        if (m_DestinationProcesses[i]->GetState() != PlatformLib::eProcessState::Finished)
            return false;
    return true;
}

uint32_t cMobileSubmitScoreProcess::CheckSubProcesses() const {
    uint32_t bits = 0;
    // Both arrays are filled in pairs, so index i names the same destination in each.
    for (int i = 0; i < m_DestinationProcesses.getCount(); ++i)
        if (!m_DestinationProcesses[i]->HasError())
            bits |= m_DestinationBits[i];
    return bits;
}

// Returns true once nothing is left to report and false while entries remain.
bool cMobileSubmitScoreProcess::OnWork(double) {
    ScoreListHandler& list = userProfile.scoreList();
    if (m_Step == Step_Copy) {
        if (list.GetCount() == 0)
            return true;
        // Working on a copy keeps m_Index valid while entries are removed from the profile's list;
        // scores queued after this point wait for another submission.
        m_Entries.removeAll();
        for (int i = 0; i < list.GetCount(); ++i)
            m_Entries.add(list.GetEntry(i));
        m_Index = 0;
        m_Step = Step_Next;
    }
    if (m_Step == Step_Next) {
        if (m_Index >= m_Entries.getCount())
            return true;
        m_DestinationBits.removeAll();
        m_DestinationProcesses.removeAll();
        m_ResultBits = 0;
        const ScoreListHandler::sScoreListEntry& entry = m_Entries[m_Index];
        m_LeaderboardId = entry.leaderboardId;
        m_Score = entry.score;
        if (entry.leaderboardId == kNoLeaderboard) {
            // Queued by an earlier build for a table without a board: no destination can ever
            // take it, so it is dropped rather than kept pending for good.
            log_playerservice.log_(Qo::LogLevel_WARNING,
                                   "a pending score of %n names no leaderboard: dropped", entry.score);
            // With no processes started, the wait step passes on the next call. Pending bits of
            // 0x10 give 0x12 here, so every pending destination counts as done.
            m_ResultBits = kDestinationHandled | entry.pendingBits;
            m_Step = Step_Wait;
            return false;
        }
        // The player's own line among the friends shows the score at once.
        gLocalScores.SetLocalScore(entry.leaderboardId, entry.score);
        if (entry.pendingBits & kDestinationPlayerService) {
            m_DestinationProcesses.add(new cAppleSubmitScoreProcess(entry));
            m_DestinationBits.add(kDestinationPlayerService);
        }
        m_ResultBits |= kDestinationHandled;
        m_Step = Step_Wait;
        return false;
    }
    if (!IsAllSubProcessFinished())
        return false;
    // For an entry pending on 0x10, a report without error gives 0x12, while a failed one leaves
    // just 2.
    m_ResultBits |= CheckSubProcesses();
    if (m_ResultBits != 0) {
        list.RemoveEntrySafe(m_LeaderboardId, m_Score, m_ResultBits);
        // Writing after each entry keeps the progress made if the run stops before the next one.
        userProfile.write();
    }
    // The index advances whatever the outcome, so a failed report is not repeated within this run.
    ++m_Index;
    m_Step = Step_Next;
    return false;
}

PlatformLib::PPtr<PlatformLib::Process>
GameOnlineSeam::createFinishSingleGameProcess(int contextId, long long score, int legalState, bool flag) {
    return PlatformLib::PPtr<PlatformLib::Process>(
        cVudavivFinishSingleGameProcess::Create(contextId, score, legalState, flag).Get());
}
