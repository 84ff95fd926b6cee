#pragma once

// The Table with the game around it: one table frame with pause and resume, the game's score
// and legal state, game begin and end. The logic host creates and owns one; the host reaches
// back through PlayTableOwner. This holds the operations the host calls; the pause screens,
// notices, telemetry and competition features come with the played table's own work.

#include "Table/Table.h"

#include <cstdint>

// What the played table asks of its owner (the logic host).
class PlayTableOwner {
public:
    virtual ~PlayTableOwner() {}
    // The highest player score.
    virtual int64_t GetScore() = 0;
    // The game runs and a ball moves.
    virtual bool IsActive() = 0;
};

class PlayTable : public Table {
public:
    static constexpr int resumeFrames = 192;

    explicit PlayTable(TableInfo* info);
    ~PlayTable() override;

    // One table frame; true when the physics ran.
    bool process(float dt, float timeScale);
    bool isCameraViewChangeOk() const { return !paused && countdown < 0; }
    void initialize(bool multiplayer);
    void reset(bool hard) override;
    void restart() override;
    void shutdown();
    void gameBegin_(bool newGame);
    void gameEnd(long long score, long long bestOneMinute, long long scoreSpeed, int legalState);
    void endHotseatGame(int players, uint64_t score1, uint64_t score2, uint64_t score3, uint64_t score4);
    void invalidateGame(int legalState);
    void onPyTableRestart() { gameRunning = false; }
    bool isMultiplayGameStarted() const { return true; }
    int multiplayPenalty() const { return 0; }
    void setScore(uint64_t value) { (void)value; }
    void setNBalls(int n) { ballsPerGame = n; }
    void updateBookings(PlayTableOwner* owner) { (void)owner; }
    void ActivateFactorySettingsWarningWindow();

    // ---- fields, in order ----
    bool primary = true;
    bool gameOver = false;
    int ballsPerGame = 0;
    PlayTableOwner* owner = nullptr;
    // Frames left of the resume countdown; -1 none.
    int countdown = -1;
    bool effectSoundsPaused = false;
    // -1: the game is legal; otherwise the legal state that invalidated it.
    int invalidatedLegalState = -1;
    bool invalidationNoticePending = false;
    bool factoryWarningAllowed = true;
    bool factoryWarningPending = false;
    bool pauseRequest = false;
    bool messageBoxSeen = false;
    // The game's score and whether a game runs.
    uint64_t score = 0;
    bool gameRunning = false;
    // The pause menu holds the table (no pause menu yet: set by its caller).
    bool paused = false;
    // How often the not-factory-settings notice was raised.
    int factoryWarnings = 0;
};
