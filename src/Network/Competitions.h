#pragma once

// The scores worth beating during a game on the running table: the player's own best on the
// table, friends' bests on its all-time board, and the player's own and friends' super scores
// turned into table scores. The list is rebuilt every frame from the profile and the friends'
// boards; the handler picks the target to show and notices each passed target once per game.
// Score arithmetic saturates at the 64-bit limits, so outside board values cannot overflow.

#include "App/ShellSeams.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/OnlineID.h"

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class TableInfo;

class CompetitionHandler : public Seams::CompetitionHandler {
public:
    enum eKind {
        OWN_ALLTIME = 0,
        OWN_WEEKLY = 1,
        OWN_SUPERSCORE = 2,
        OWN_TOURNAMENT = 3,
        OPPONENT_ALLTIME = 4,
        OPPONENT_WEEKLY = 5,
        OPPONENT_SUPERSCORE = 6,
        OPPONENT_TOURNAMENT = 7,
        OPPONENT_LOCAL = 8
    };
    enum : int32_t { kSuperScoreLeaderboard = 978836 };

    class Competition : public Seams::Competition {
    public:
        int64_t shownValue = 0;
        int32_t position = 0;
        Qo::EmbeddedUcs2<32> name;
        PlatformLib::OnlineID player;

        // Ascending by target, then kind, then name (shorter first on an equal prefix).
        static int compare(const Competition& a, const Competition& b);

        // The notice lines and the counter's two lines from the kind's "CH_" texts.
        Qo::Ucs2 GetDescTop(bool beaten, long long score) override;
        Qo::Ucs2 GetDescBottom(bool beaten, long long score) override;
        Qo::Ucs2 GetProgressText(long long score) const override;
        // The text key of a kind ("CH_" prefix name "_" line, prefix "", "CONG_" or "ATTEMPT_");
        // empty for an unknown kind.
        static Qo::EmbeddedString<48> TextKey(const char* prefix, int kind, int line);
    };

    CompetitionHandler();
    ~CompetitionHandler() override;

    void PostInitialize() override;
    void OnUserEvent(int kind);
    void Reset(bool clearInvalidation) override;
    void setTableInfo(TableInfo* info) override { m_Table = info; }
    void Update(long long score) override;
    Seams::Competition* competitionAt(int index) override;
    Seams::Competition* FindCompetition(long long score) override;
    Seams::Competition* FindBeatenCompetition(long long score) override;

    int GetCount() const { return m_Competitions.getCount(); }
    const Competition& Get(int i) const { return m_Competitions[i]; }
    int64_t GetBestSuperScore() const { return m_BestSuperScore; }
    int64_t GetBestTableScore() const { return m_BestTableScore; }

private:
    Competition& Add(int kind, int64_t target, int64_t shown, int32_t position);

    Qo::DynamicArray<Competition> m_Competitions;
    PlatformLib::OnlineID m_BeatenPlayer;
    PlatformLib::OnlineID m_User;
    int64_t m_BestSuperScore = -1;
    int64_t m_BestTableScore = -1;
    TableInfo* m_Table = nullptr;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
};

// Ten statistics slots of a game's competitions; reset at each new game, otherwise unused.
class cCompetitionStat {
public:
    struct Slot {
        Qo::Ucs2 text;
        int64_t value = 0;
        bool first = false;
        bool second = false;
    };
    Slot slots[10];

    virtual ~cCompetitionStat() {}
    void Reset();
};

// Follows the shown competition while the score climbs and keeps the HUD's two-line progress
// text, remade only when the score moves.
class CompetitionScoreCounter : public Seams::CompetitionScoreCounter {
public:
    void Reset() override;
    void resetStatistics() override { m_Statistics.Reset(); }
    void Update(const Seams::Competition& competition, long long score) override;
    bool IsActive() const override { return m_Active; }
    Qo::PureUcs2 GetProgressText() const override { return m_ProgressText.getPureUcs2(); }
    int GetUpdateCount() const override { return m_UpdateCount; }

    int GetKind() const { return m_Kind; }

private:
    void Follow(const Seams::Competition& competition);

    int64_t m_Target = -1;
    int64_t m_LastScore = -1;
    bool m_Active = false;
    uint8_t m_Kind = 255;
    PlatformLib::OnlineID m_Competitor;
    Qo::EmbeddedUcs2<1024> m_ProgressText;
    int32_t m_UpdateCount = 0;
    cCompetitionStat m_Statistics;
};
