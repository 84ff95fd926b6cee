#pragma once

// The Table with the game around it: one table frame with pause and resume, the game's score
// and legal state, game begin and end with their telemetry, achievements, the
// not-factory-settings and invalidation notices, and its own fields of the table state. The
// logic host creates and owns one; the host reaches back through PlayTableOwner.

#include "Qo/String.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/OnlineConfigValue.h"

#include <cstdint>

class GLTarget;

// What the played table asks of its owner (the logic host).
class PlayTableOwner {
public:
    virtual ~PlayTableOwner() {}
    // The highest player score.
    virtual int64_t GetScore() = 0;
    // The game runs and a ball moves.
    virtual bool IsActive() = 0;
    // The engine time and the game-begin time (negative: no game begun), in seconds.
    virtual float GetTableTime() { return 0.0f; }
    virtual float GetGameBeginTimeOfTable() { return -1.0f; }
    virtual void OpenOperatorMenu() {}
};

// The store's side of the table's extra-ball offer; the game layer makes one per played table.
class PlayTableBuyIn {
public:
    virtual ~PlayTableBuyIn() {}
    virtual void OnGameStarted(int gameType, bool flag) = 0;
};

class PlayTable : public Table {
public:
    // Set by the game layer; null: no offer.
    static PlayTableBuyIn* (*buyInFactory)();

    static constexpr int resumeFrames = 192;

    explicit PlayTable(TableInfo* info);
    ~PlayTable() override;

    // One table frame; true when the physics ran.
    bool process(float dt, float timeScale);
    bool isCameraViewChangeOk();
    void initialize(bool multiplayer);
    void reset(bool hard) override;
    void restart() override;
    void shutdown();
    void gameBegin_(bool newGame);
    void gameEnd(long long score, long long bestOneMinute, long long scoreSpeed, int legalState);
    void endHotseatGame(int players, uint64_t score1, uint64_t score2, uint64_t score3, uint64_t score4);
    void invalidateGame(int legalState);
    void onPyTableRestart() { gameRunning = false; }
    void onPlayerChange(int player) { (void)player; }
    bool isMultiplayGameStarted() const { return true; }
    // The hot-seat interface's penalty; 0 without one.
    int multiplayPenalty() const { return hotSeatInterface ? hotSeatInterface->multiplayPenalty() : 0; }
    // Hands the score to the hot-seat interface when there is one.
    void setScore(uint64_t value) {
        if (hotSeatInterface)
            hotSeatInterface->setScore((long long)value);
    }
    void setNBalls(int n) { ballsPerGame = n; }
    void updateBookings(PlayTableOwner* owner) { (void)owner; }
    void ActivateFactorySettingsWarningWindow();
    // Empties the local high-score list of the table's profile node and puts its default
    // high scores back.
    void ResetLocalHighScore();

    // ---- the game around the table (PlayTableGame.cpp) ----
    void achievementEarned(int index);
    void FactorySettingsReset();
    void SetCompetitionInfo();
    void generateMetricEventForGameEnd(long long score, long long playTime, long long scoreSpeed);
    static void calculateMetricValue(long long value, long long low, long long step,
                                     Qo::EmbeddedString<128>& out);
    OnlineConfigValue GetOnlineConfigValue(const Qo::PureString& name);
    void SendMetricEvent(const Qo::PureString& name, const Qo::PureString& value);
    // Only a "MetricEventNG" object sends.
    void SendMetricEvent(GLTarget* object);
    bool loadState(Qo::InputStream& stream, int version) override;
    void saveState(Qo::OutputStream& stream) override;
    // The fields this appends to the table state.
    static constexpr int stateFieldBytes = 1 + 8 + 4 + 4 + 1;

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
    // How often the not-factory-settings notice was raised.
    int factoryWarnings = 0;
    // The table's achievements and the ones earned in this game (bit i: achievement i).
    int achievementCount = 0;
    uint32_t earnedAchievements = 0;
    // The not-factory-settings question while it shows; 0 none.
    int factoryQuestion = 0;
    // Owned; told of every game begin and loaded state.
    PlayTableBuyIn* buyIn = nullptr;

private:
    // The controller's input node of this table (the first for the primary table).
    int inputNodeIndex() const { return primary ? 0 : 1; }
    void stepHudLayout();
    bool pauseMenuHolds();
    void pollFactoryQuestion();
    // The competition handler and score counter start over.
    void resetCompetition();
    // Shows the localised texts of two keys as a notice.
    void showLocalizedNotice(const char* topKey, const char* bottomKey);
    // The competition's progress: the counter follows the score, a reached target is cleared.
    void updateCompetitionProgress();
};
