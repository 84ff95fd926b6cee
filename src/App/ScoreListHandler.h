#pragma once

// Pending scores of finished games, one entry per leaderboard, kept in the user profile until
// every consumer has delivered them; the fixed-point super score; and the counter of the
// cross-table super score and wizard score.

#include "App/UserProfileSection.h"
#include "PlatformLib/DataBuffer.h"
#include "Qo/Array.h"

#include <stdint.h>

class ScoreListHandler : public UserProfileSection {
public:
    enum : int32_t { kNoValue = int32_t(0x80000000u) };
    enum : uint32_t { kNewEntryBits = 16 };
    // What one record can hold: a signed count byte and a payload length byte.
    enum { kMaxEntries = 127, kMaxPayload = 255 };

    struct sScoreListEntry {
        int32_t leaderboardId = 0;
        int64_t score = 0;
        PlatformLib::RCOReference<PlatformLib::DataBuffer> payload;
        int32_t value = kNoValue;
        uint32_t pendingBits = kNewEntryBits;
    };

    ScoreListHandler(uint16_t id, uint16_t version = 4);

    int GetDataSize() const override;
    bool IsChanged() const override { return changed; }
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override { Clear(); }

    // Keeps the better score per leaderboard; a better one starts its delivery again. A new
    // leaderboard beyond the record's capacity is refused and a payload the record cannot
    // hold is dropped (the score is kept); both are logged.
    void AddEntry(int32_t leaderboardId, int64_t score,
                  const PlatformLib::RCOReference<PlatformLib::DataBuffer>& payload, int32_t value);
    int FindEntry(int32_t leaderboardId) const;
    // A consumer delivered the score: its bits go; the entry goes with the last of them. A
    // better score stored since keeps the entry untouched.
    void RemoveEntrySafe(int32_t leaderboardId, int64_t score, uint32_t bits);
    void Clear();

    int GetCount() const { return m_entries.getCount(); }
    const sScoreListEntry& GetEntry(int i) const { return m_entries[i]; }

    bool changed;

private:
    Qo::DynamicArray<sScoreListEntry> m_entries;
    uint16_t m_version;
};

// Score arithmetic on profile and board values, which come from outside: it saturates at the
// 64-bit limits instead of wrapping around.
namespace ScoreMath {
int64_t Add(int64_t a, int64_t b);
int64_t Sub(int64_t a, int64_t b);
int64_t Mul(int64_t a, int64_t b);
} // namespace ScoreMath

// A score in millionths: the public and scoreboard values are the native value / 1000000.
class cVudavivSuperScore {
public:
    enum : int64_t { kScale = 1000000 };

    cVudavivSuperScore() : m_native(0) {}
    explicit cVudavivSuperScore(int64_t publicValue) : m_native(publicValue * kScale) {}

    int64_t GetNativeValue() const { return m_native; }
    void SetNativeValue(int64_t value) { m_native = value; }
    int64_t GetPublicValue() const { return m_native / kScale; }
    void SetPublicValue(int64_t value) { m_native = value * kScale; }
    int64_t GetScoreboardValue() const { return m_native / kScale; }

private:
    int64_t m_native;
};

// The super score over every table of the profile and the wizard score against the friends
// of the super-score leaderboard, for the game just finished.
class cVudavivScoreCounter {
public:
    enum { kSuperScoreLeaderboard = 978836 };

    cVudavivScoreCounter();

    void Init(int tableId, int64_t score, int mode);
    // Completes the wizard score once the leaderboard data is there; until then nothing
    // changes and a later call may complete it.
    void ValidateWizardScore();

    int tableId;
    int64_t previousBest;
    int64_t gameScore;
    int64_t superScore;
    int64_t superScoreShown;
    int64_t previousSuperScoreShown;
    int64_t ownLeaderboardValue;
    int64_t otherTablesTotal;
    int64_t pendingValue;
    int64_t extraForNewTotal;
    int64_t extraForPreviousTotal;
    signed char multiplier;
    int64_t friendsTotal;
    int64_t wizardScore;
    bool validated;
    bool initialised;
    signed char installedSkins;
    int32_t newBest;
    int32_t mode;
};
