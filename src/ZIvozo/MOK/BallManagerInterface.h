#pragma once

// The table logic's windows onto the ball manager: BallManagerInterface (queries answered by
// firing their signal during the slot call, the ball saver, extra balls and launch calls)
// and Ranking (the players ordered by score, handed out one place at a time).

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/ScoreDisplaySetup.h"

class BallManager;
class BallSaverBase;
class LauncherBase;

class BallManagerInterface : public GLTarget, public BallManagerClient {
    GL_DECLARE_TARGET(BallManagerInterface)
public:
    GL_SIGNAL_INDEX(extraballAvailable)
    GL_SIGNAL_INDEX(totalExtraBalls)
    GL_SIGNAL_INDEX(lockedExtraBalls)
    GL_SIGNAL_INDEX(availableExtraBalls)
    GL_SIGNAL_INDEX(NumberOfPlayers)
    GL_SIGNAL_INDEX(ActualPlayer)
    GL_SIGNAL_INDEX(PlayerScore)
    GL_SIGNAL_INDEX(ballsLeft)
    GL_SIGNAL_INDEX(ballsLeftOnThePlayfield)
    GL_SIGNAL_INDEX(ballSaverStatus)
    GL_SIGNAL_INDEX(ballSaver_Once)
    GL_SIGNAL_INDEX(ballSaver_remainingTime)
    GL_SIGNAL_INDEX(extraBallAccepted)
    GL_SIGNAL_INDEX(extraBallDenied)
    GL_SIGNAL_INDEX(lastPlayer)
    GL_SIGNAL_INDEX(MultiplayerGame)
    GL_SIGNAL_INDEX(remainingBalls)
    GL_SIGNAL_INDEX(HotSeatGame)

    // The ball manager again from the host, and one log line per missing ball manager,
    // launcher or ball saver: slots that need them then do nothing.
    void Initialize() override;
    void SetBallManager(BallManager* manager) override { m_BallManager = manager; }
    BallManager* GetBallManager() const { return m_BallManager; }

    // ---- slots ----
    void OngetBallSaverStatus();
    void OngetBallSaver_Once();
    void OngetBallSaver_remainingTime();
    void OnstartBallSaver(const float& seconds);
    void OnstartBallSaverOnce();
    void OnstartBallSaverOnceAtTime(const float& seconds);
    void OnsaveBallOff();
    void OnextraBallReached();
    void OnlauncANewBall();
    void OnlauncANewBall_manual();
    void OngetNumberOfPlayers();
    void OngetBallsLeftOnThePlayfield();
    void OngetActualPlayer();
    void OngetPlayerScore(const long long& player);
    void OngetAllPlayersScore();
    void OngetExtraballAvailable();
    void OnsetBallsNumberOfBallout(const long long& n);
    void OnisLastPlayer();
    void OnisMultiplayerGame();
    void OngetRemainingBalls();
    void OnsetDotMatrixVisible(const bool& visible);
    void OnisHotSeatGame();

private:
    LauncherBase* Launcher() const;
    BallSaverBase* Saver() const;
    // The host's multiplayer mode kind: 0 single or hot seat, 1 online, -1 split screen.
    int ModeKind() const;
    void FireLauncherPosition(int position);

    BallManager* m_BallManager = nullptr;
};

class Ranking : public GLTarget {
    GL_DECLARE_TARGET(Ranking)
public:
    GL_SIGNAL_INDEX(place)
    GL_SIGNAL_INDEX(player1_score)
    GL_SIGNAL_INDEX(player2_score)
    GL_SIGNAL_INDEX(player3_score)
    GL_SIGNAL_INDEX(player4_score)

    // Collects the players' scores and orders them, lowest first.
    void Reset() override;

    // ---- slots ----
    void Onreset() { Reset(); }
    void OngetNext();

    void SetPlaceCounter(const int& v) { PlaceCounter = v; }
    const int& GetPlaceCounter() const { return PlaceCounter; }
    void SetPlayers(const Qo::DynamicArray<long long>& v) { Players = v; }
    const Qo::DynamicArray<long long>& GetPlayers() const { return Players; }
    void SetScores(const Qo::DynamicArray<long long>& v) { Scores = v; }
    const Qo::DynamicArray<long long>& GetScores() const { return Scores; }

    // ---- fields, in this order ----
    int PlaceCounter = 0;
    Qo::DynamicArray<long long> Players;
    Qo::DynamicArray<long long> Scores;

private:
    BallManager* m_BallManager = nullptr;
};
