#pragma once

// Meta games: an optional game above one table game that several players share. The table
// flow object owns the meta game and drives it through its life cycle; the played table
// holds the meta game's interface and tells it about scores and game ends. The hot-seat game
// is the only one: 2 to 4 players take turns on one device.

#include "Qo/Ucs2.h"
#include "Table/Table.h"

#include <cstdint>

class GLTable;

// What the played table holds of a meta game; it answers the table's own questions through
// the meta game's operations.
class cVudavivMetaGameInterface : public Table::HotSeatInterface {
public:
    virtual bool IsValid() const = 0;
    virtual bool IsMe(int player) const = 0;
    virtual void SetScore(long long score) = 0;
    virtual int GetMyColor() const = 0;
    virtual int GetPlayerColor(int player) const = 0;
    virtual void OnGameStarted() {}
    virtual void OnSingleGameEnd(bool legal, long long score, long long bestOneMinute, long long scoreSpeed) {
        (void)legal, (void)score, (void)bestOneMinute, (void)scoreSpeed;
    }

    // ---- the played table's view ----
    bool isValid() const override { return IsValid(); }
    int colourIndex(int player) const override { return player < 0 ? GetMyColor() : GetPlayerColor(player); }
    void setScore(long long score) override { SetScore(score); }
    void onGameStarted() override { OnGameStarted(); }
    void onSingleGameEnd(bool legal, long long score, long long bestOneMinute,
                         long long scoreSpeed) override {
        OnSingleGameEnd(legal, score, bestOneMinute, scoreSpeed);
    }
};

class cVudavivMetaGame {
public:
    virtual ~cVudavivMetaGame() {}
    // The interface the played table holds; the table owns and deletes it.
    virtual cVudavivMetaGameInterface* CreateInterface() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsMultiplay() { return true; }
    virtual bool IsMultiplayLike() = 0;
    virtual void OnLoadingFinished() = 0;
    virtual void OnTableVisible() = 0;
    virtual void Restart() = 0;
    virtual uint32_t GetPlayersPresenceMask() = 0;
    virtual int GetMemberNum() = 0;
    virtual int GetColorOf(int player) = 0;
    virtual long long GetScoreOf(int player) = 0;
    // Only a multiplay-like meta game is asked for names; others answer an empty one.
    virtual Qo::Ucs2 GetNameOf(int player) {
        (void)player;
        return Qo::Ucs2();
    }
    virtual long long GetLeaderScore() = 0;
    virtual float GetElapsedTime() = 0;
    virtual float GetTimeLeft() = 0;
    // The goal (a score limit; negative for a time game) and the penalty the info layer
    // shows; none by default.
    virtual long long GetLimit() { return 0; }
    virtual int GetPenalty() { return 0; }
    virtual void OnGameStarted() {}
    virtual void OnInitGameMode() {}
    virtual void PostProcess(float dt, bool paused) = 0;
};

class cHotSeatMetaGameInterface : public cVudavivMetaGameInterface {
public:
    explicit cHotSeatMetaGameInterface(GLTable* host) : table(host) {}

    bool IsValid() const override { return true; }
    // The ball manager's current player (-1 without a ball manager).
    bool IsMe(int player) const override { return currentPlayer() == player; }
    void SetScore(long long score) override { (void)score; }
    int GetMyColor() const override { return currentPlayer(); }
    int GetPlayerColor(int player) const override { return player; }
    int multiplayPenalty() const override { return penalty; }

    int penalty = 0;
    GLTable* table = nullptr;

private:
    int currentPlayer() const;
};

class cHotSeatMetaGame : public cVudavivMetaGame {
public:
    // The table that the flow object builds; the interface is bound to it.
    explicit cHotSeatMetaGame(GLTable* const* flowTable) : m_FlowTable(flowTable) {}

    cVudavivMetaGameInterface* CreateInterface() override;
    bool IsValid() override { return true; }
    bool IsMultiplayLike() override { return false; }
    void OnLoadingFinished() override;
    void OnTableVisible() override {}
    void Restart() override {}
    uint32_t GetPlayersPresenceMask() override { return (1u << GetMemberNum()) - 1; }
    int GetMemberNum() override;
    int GetColorOf(int player) override { return player; }
    long long GetScoreOf(int player) override;
    long long GetLeaderScore() override;
    float GetElapsedTime() override { return 0.0f; }
    float GetTimeLeft() override { return 1.0f; }
    // The leader score: the table's highest, at least 1.
    void PostProcess(float dt, bool paused) override;

    int64_t leaderScore = 0;
    bool loaded = false;
    cHotSeatMetaGameInterface* interface = nullptr; // owned by the played table
    GLTable* table = nullptr;

private:
    GLTable* const* m_FlowTable;
};
