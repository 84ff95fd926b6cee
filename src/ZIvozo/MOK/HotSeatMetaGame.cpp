/*
 * Answers the shared table's questions about a hot-seat game by reading the ball manager and the
 * table on demand, with zeros or -1 when either is missing; the table is picked up once loading
 * has finished.
 */
#include "ZIvozo/MOK/HotSeatMetaGame.h"

#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/GLTable.h"

int cHotSeatMetaGameInterface::currentPlayer() const {
    BallManager* manager = BallManager::Of(table);
    return manager ? manager->GetPlayer() : -1;
}

cVudavivMetaGameInterface* cHotSeatMetaGame::CreateInterface() {
    if (!interface)
        interface = new cHotSeatMetaGameInterface(m_FlowTable ? *m_FlowTable : nullptr);
    return interface;
}

void cHotSeatMetaGame::OnLoadingFinished() {
    loaded = true;
    table = m_FlowTable ? *m_FlowTable : nullptr;
    Restart();
}

int cHotSeatMetaGame::GetMemberNum() {
    return table ? table->GetPlayerCount() : 0;
}

long long cHotSeatMetaGame::GetScoreOf(int player) {
    BallManagerService* manager = table ? table->GetServices().ballManager : nullptr;
    // The sign is checked before the cast: -1, the answer without a ball manager, would otherwise
    // become a huge unsigned index.
    return manager && player >= 0 ? (long long)manager->GetPlayerScore(unsigned(player)) : 0;
}

long long cHotSeatMetaGame::GetLeaderScore() {
    return table ? (long long)table->GetScore() : 0;
}

void cHotSeatMetaGame::PostProcess(float dt, bool paused) {
    (void)dt, (void)paused;
    const int64_t score = table ? table->GetScore() : 0;
    leaderScore = score != 0 ? score : 1;
}
