#include "Table/PlayTable.h"

#include "App/Controller.h"
#include "App/UserProfile.h"

PlayTable::PlayTable(TableInfo* info) : Table(info) {}

PlayTable::~PlayTable() {}

bool PlayTable::process(float dt, float timeScale) {
    if (gameRunning && owner)
        score = uint64_t(owner->GetScore());
    const float scaled = dt * timeScale;
    const bool pause = pauseRequest;
    pauseRequest = false;
    bool ran = false;
    bool stopped = false;
    if (paused) {
        countdown = resumeFrames;
        Table::process(scaled, true, ran, stopped);
        controller.zeroVibration();
    } else if (pause) {
        controller.zeroVibration();
        return false;
    } else {
        if (countdown >= 0 && owner && !owner->IsActive())
            countdown = -1;
        Table::process(scaled, countdown >= 0, ran, stopped);
    }
    if (!paused && countdown >= 0)
        --countdown;
    return ran;
}

void PlayTable::initialize(bool multiplayer) {
    (void)multiplayer;
    Table::initialize();
    gameOver = false;
    invalidationNoticePending = false;
    gameRunning = false;
}

void PlayTable::reset(bool hard) {
    gameRunning = false;
    controller.zeroVibration();
    Table::reset(hard);
}

void PlayTable::restart() {
    factoryWarningPending = false;
    gameOver = false;
    controller.zeroVibration();
}

void PlayTable::shutdown() {
    Table::shutdown();
    userProfile.forceWrite(true);
    controller.zeroVibration();
}

void PlayTable::gameBegin_(bool newGame) {
    if (!twoTableGame && newGame) {
        score = 0;
        ballsPerGame = 0;
        invalidatedLegalState = -1;
        invalidationNoticePending = false;
    }
    gameRunning = true;
}

void PlayTable::gameEnd(long long, long long, long long, int) {
    gameRunning = false;
    gameOver = true;
}

void PlayTable::endHotseatGame(int, uint64_t, uint64_t, uint64_t, uint64_t) {
    gameRunning = false;
    gameOver = true;
}

void PlayTable::invalidateGame(int legalState) {
    if (invalidatedLegalState < 0)
        invalidationNoticePending = true;
    invalidatedLegalState = legalState;
}

void PlayTable::ActivateFactorySettingsWarningWindow() {
    if (!factoryWarningAllowed)
        return;
    factoryWarningAllowed = false;
    factoryWarningPending = false;
    ++factoryWarnings;
}
