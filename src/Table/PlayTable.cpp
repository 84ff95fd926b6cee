/*
 * Steps a table during play: each step refreshes the score and HUD word, then a message box, the
 * pause menu, a pause request or normal play decides whether and how Table::process is called.
 * countdown ties these branches together: a message box or the pause menu sets it to resumeFrames,
 * it runs down afterwards, and -1 means none is running. Effect sounds follow the outcome, and the
 * remaining methods set up, reset or invalidate the state around a game.
 */
#include "Table/PlayTable.h"

#include "App/Controller.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "PlatformLib/PLock.h"

namespace {

// The profile's HUD word is shared by the two tables of split-screen play, which run on two
// threads: it is read, stepped and stored under this lock.
PlatformLib::PLock& hudLayoutLock() {
    static PlatformLib::PLock lock;
    return lock;
}

constexpr int countdownDigitFrames = 64;

} // namespace

// Must be set before a table is constructed, as the constructor calls it once; while it is null,
// tables get no buy-in.
PlayTableBuyIn* (*PlayTable::buyInFactory)() = nullptr;

PlayTable::PlayTable(TableInfo* info) : Table(info) {
    achievementCount = TableInfo::kAchievements;
    buyIn = buyInFactory ? buyInFactory() : nullptr;
}

PlayTable::~PlayTable() {
    delete buyIn;
}

bool PlayTable::pauseMenuHolds() {
    return Seams::current.guiFrame->tablePaused();
}

bool PlayTable::isCameraViewChangeOk() {
    return !pauseMenuHolds() && countdown < 0;
}

void PlayTable::stepHudLayout() {
    Controller::Node& node = controller.nodes[inputNodeIndex()];
    const int layoutStep = node.layoutX;
    const int sizeStep = node.layoutY;
    if (layoutStep == 0 && sizeStep == 0)
        return;
    // The steps are consumed before the checks, so a press made during a pause or countdown is
    // dropped instead of taking effect later.
    node.layoutX = 0;
    node.layoutY = 0;
    if (pauseMenuHolds() || countdown >= 0 || operatorMenuMode != 0)
        return;
    PlatformLib::ScopedLock<PlatformLib::PLock> hold(hudLayoutLock());
    // Bits 0-2 hold the layout (0 to 4) and bits 3-4 the size (0 to 3); the other bits are kept.
    // Stepping the layout by 1 from 0x1C (layout 4, size 3) wraps it to 0 and stores 0x18.
    uint32_t word = uint32_t(userProfile.tableHudLayout());
    int layout = int(word & 7) + layoutStep;
    int size = int((word >> 3) & 3) + sizeStep;
    if (layout > 4)
        layout = 0;
    else if (layout < 0)
        layout = 4;
    if (size > 3)
        size = 0;
    else if (size < 0)
        size = 3;
    word = (word & ~uint32_t(0x1F)) | uint32_t(layout) | (uint32_t(size) << 3);
    userProfile.setTableHudLayout(int(word));
    hudLayoutWord = word;
}

bool PlayTable::process(float dt, float timeScale) {
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    if (factoryWarningPending)
        ActivateFactorySettingsWarningWindow();
    pollFactoryQuestion();
    if (gameRunning && owner)
        score = uint64_t(owner->GetScore());
    if (gameType == 0 && !gameOver && (frameCounter & 63) == 0 && userProfile.competitionNotifyEnabled()) {
        if (competitionHandler)
            competitionHandler->Update((long long)score);
        SetCompetitionInfo();
    }

    {
        // Read again each step because the other table may have changed it; the braces release the
        // lock before stepHudLayout takes it again.
        PlatformLib::ScopedLock<PlatformLib::PLock> hold(hudLayoutLock());
        hudLayoutWord = uint32_t(userProfile.tableHudLayout());
    }
    stepHudLayout();

    bool messageBox = gui.messageBoxActive();
    if (!twoTableGame && gameOver)
        messageBox = false;
    // Cleared on every step, so a request that meets a message box or an open pause menu is
    // dropped.
    const bool request = pauseRequest;
    pauseRequest = false;
    const float scaled = dt * timeScale;

    bool ran = false;
    bool stopped = true;
    bool shown = false;
    const bool held = pauseMenuHolds();
    Controller::Node& node = controller.nodes[inputNodeIndex()];
    if (messageBox) {
        if (!messageBoxSeen)
            countdown = resumeFrames;
        messageBoxSeen = true;
        Table::process(scaled, true, ran, stopped);
        controller.zeroVibration();
    } else {
        messageBoxSeen = false;
        if (held) {
            countdown = resumeFrames;
            Table::process(scaled, true, ran, stopped);
            controller.zeroVibration();
        } else if (request || (node.pressed & Controller::kPauseBit) != 0) {
            // Table::process is not called in this branch, so ran stays false and stopped stays
            // true, which pauses the effect sounds below.
            if (primary && !gui.pauseMenuActive())
                gui.openPauseScreen();
            controller.zeroVibration();
        } else {
            if (countdown >= 0) {
                if (owner && !owner->IsActive())
                    countdown = -1;
                // The skip press of this table's own node ends the countdown at once.
                if (node.flipper13Pressed || node.flipper14Pressed) {
                    node.flipper13Pressed = 0;
                    node.flipper14Pressed = 0;
                    countdown = -1;
                }
                shown = countdown >= 0;
            }
            Table::process(scaled, countdown >= 0, ran, stopped);
        }
    }

    // The count stands still while a box or the pause menu is up, so the resume countdown starts
    // only once it has gone.
    if (!messageBox && !held)
        --countdown;
    if (countdown < 0) {
        countdown = -1;
        setDelayedPauseValue(-1, 1.0f);
    } else if (shown) {
        // Passes the digit and the fraction of it still to run: countdown 100 gives digit 2 and
        // 36/63, countdown 63 gives digit 1 and 1.0.
        setDelayedPauseValue(countdown / countdownDigitFrames + 1,
                             float(countdown % countdownDigitFrames) / float(countdownDigitFrames - 1));
    } else {
        setDelayedPauseValue(-1, 1.0f);
    }

    // effectSoundsPaused remembers the last choice, so the sound calls are made only when stopped
    // changes.
    if (effectSoundsPaused && !stopped) {
        Seams::current.sound->resumeAllByType(0);
        Seams::current.sound->resumeAllByType(1);
        effectSoundsPaused = false;
    } else if (!effectSoundsPaused && stopped) {
        Seams::current.sound->pauseAllByType(0);
        Seams::current.sound->pauseAllByType(1);
        effectSoundsPaused = true;
    }
    return ran;
}

void PlayTable::initialize(bool multiplayer) {
    (void)multiplayer;
    Table::initialize();
    if (competitionHandler)
        competitionHandler->setTableInfo(tableInfo);
    gameOver = false;
    invalidationNoticePending = false;
    gameRunning = false;
}

void PlayTable::resetCompetition() {
    if (competitionHandler)
        competitionHandler->Reset(true);
    if (competitionScoreCounter)
        competitionScoreCounter->Reset();
}

void PlayTable::reset(bool hard) {
    resetCompetition();
    Seams::current.guiFrame->resetNotify();
    gameRunning = false;
    controller.zeroVibration();
    Table::reset(hard);
}

// Unlike reset, this clears gameOver and does not call Table::reset or touch gameRunning.
void PlayTable::restart() {
    factoryWarningPending = false;
    resetCompetition();
    Seams::current.guiFrame->resetNotify();
    gameOver = false;
    controller.zeroVibration();
}

void PlayTable::shutdown() {
    Table::shutdown();
    userProfile.forceWrite(true);
    controller.zeroVibration();
}

// A negative invalidatedLegalState means the game still counts, so the notice is raised by the
// first invalidation; a later one just replaces the stored state and clears the competition values
// again.
void PlayTable::invalidateGame(int legalState) {
    if (invalidatedLegalState < 0)
        invalidationNoticePending = true;
    invalidatedLegalState = legalState;
    if (competitionHandler) {
        competitionHandler->currentIndex = -1;
        competitionHandler->legalState = legalState;
    }
    if (competitionScoreCounter)
        competitionScoreCounter->Reset();
}
