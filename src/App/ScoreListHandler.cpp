/*
 * Keeps undelivered scores as a versioned profile section and works out the super and wizard
 * scores after a game. AddEntry stores the best score per leaderboard, RemoveEntrySafe takes it
 * away as its pending bits are cleared, and Load and Save carry the list through the profile, with
 * the changed flag marking what is not yet saved. The score counter is separate: Init sums the
 * profile's tables with saturating arithmetic and then tries ValidateWizardScore, which needs the
 * friends' board.
 */
#include "App/ScoreListHandler.h"

#include <cstdint>

#include "App/UserProfile.h"
#include "App/UserProfileSeams.h"
#include "Qo/Log.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

using PlatformLib::RCOReference;

namespace {

Qo::Log log_scores(Qo::log, "scorelist", Qo::LogLevel_NOTICE);

// A missing payload counts as length 0, so an entry without one takes the same path through sizing
// and saving.
int payloadLength(const RCOReference<PlatformLib::DataBuffer>& payload) {
    return payload ? payload->GetLength() : 0;
}

} // namespace

// ---- ScoreListHandler ----------------------------------------------------------------------

ScoreListHandler::ScoreListHandler(uint16_t id, uint16_t version)
    : UserProfileSection(id), changed(false), m_version(version) {}

int ScoreListHandler::GetDataSize() const {
    // Three bytes are the version and the entry count. An entry has 21 fixed bytes: 4 for the
    // leaderboard, 8 for the score, 4 for the value, 4 for the pending bits and 1 for the payload
    // length. Two entries, one with a 10-byte payload, give 3 + 31 + 21 = 55. This must stay in
    // step with Save.
    int size = 3;
    for (const sScoreListEntry& entry : m_entries)
        size += 21 + payloadLength(entry.payload);
    return size;
}

void ScoreListHandler::AddEntry(int32_t leaderboardId, int64_t score,
                                const RCOReference<PlatformLib::DataBuffer>& payload, int32_t value) {
    RCOReference<PlatformLib::DataBuffer> kept = payload;
    if (payloadLength(kept) > kMaxPayload) {
        log_scores.log_(Qo::LogLevel_WARNING, "payload of %n bytes for leaderboard %n dropped",
                        payloadLength(kept), leaderboardId);
        kept = nullptr;
    }
    const int i = FindEntry(leaderboardId);
    if (i >= 0) {
        sScoreListEntry& entry = m_entries[i];
        // An equal score changes nothing in the entry, so its payload and delivery progress stay.
        // With 500 stored, 500 is ignored, while 600 replaces score, payload and value together
        // and sets the pending bits anew.
        if (entry.score < score) {
            entry.score = score;
            entry.payload = kept;
            entry.value = value;
            entry.pendingBits = kNewEntryBits;
        }
    } else if (m_entries.getCount() >= kMaxEntries) {
        log_scores.log_(Qo::LogLevel_WARNING, "score for leaderboard %n refused: %n pending already",
                        leaderboardId, int(kMaxEntries));
        return;
    } else {
        sScoreListEntry& entry = m_entries.add();
        entry.leaderboardId = leaderboardId;
        entry.score = score;
        entry.payload = kept;
        entry.value = value;
        entry.pendingBits = kNewEntryBits;
    }
    changed = true;
}

int ScoreListHandler::FindEntry(int32_t leaderboardId) const {
    for (int i = 0; i < m_entries.getCount(); ++i)
        if (m_entries[i].leaderboardId == leaderboardId)
            return i;
    return -1;
}

void ScoreListHandler::RemoveEntrySafe(int32_t leaderboardId, int64_t score, uint32_t bits) {
    const int i = FindEntry(leaderboardId);
    // The stored score may have risen while an older one was being delivered. With 600 stored, a
    // report for 500 must not clear bits, or the 600 would never be sent.
    if (i < 0 || m_entries[i].score > score)
        return;
    // Clears just this consumer's bits: a new entry holds 16, so clearing 16 leaves 0 and removes
    // it, while clearing another bit keeps it in the list.
    m_entries[i].pendingBits &= ~bits;
    if (m_entries[i].pendingBits == 0)
        m_entries.removeAt(i);
    changed = true;
}

void ScoreListHandler::Clear() {
    m_entries.removeAll();
    changed = true;
}

bool ScoreListHandler::Load(DataBufferIOHandler& reader) {
    const int32_t size = reader.se_read<int32_t>();
    const uint16_t version = reader.se_read<uint16_t>();
    if (version < 1 || version > 4) {
        // An unknown version leaves the pending scores as they are.
        const long long rest = (long long)size - 2;
        if (rest > 0)
            reader.SetPosition(rest >= reader.GetBytesLeft() ? reader.GetSize()
                                                             : reader.GetPosition() + unsigned(rest));
        return false;
    }
    m_entries.removeAll();
    // The count is a signed byte, so a negative one runs no loop and leaves the list empty.
    const int count = reader.se_read<int8_t>();
    for (int i = 0; i < count; ++i) {
        sScoreListEntry& entry = m_entries.add();
        entry.leaderboardId = reader.se_read<int32_t>();
        entry.score = reader.se_read<int64_t>();
        // Later versions added fields: version 1 has only leaderboard and score, 2 adds the
        // payload, 3 the value and 4 the pending bits. The order of reading must match that of
        // Save.
        if (version >= 3)
            entry.value = reader.se_read<int32_t>();
        if (version >= 4)
            entry.pendingBits = reader.se_read<uint32_t>();
        // An entry cut off by the record's end is no score to deliver.
        if (reader.HasFailed()) {
            m_entries.remove();
            break;
        }
        if (version >= 2) {
            // The length is a single byte, at most 255, so it cannot exceed the buffer of
            // kMaxPayload bytes.
            const unsigned length = reader.se_read<uint8_t>();
            if (length > 0) {
                char bytes[kMaxPayload];
                const unsigned got = reader.ReadBytes(bytes, length);
                // A payload cut short is kept with the bytes that were there.
                if (got > 0)
                    entry.payload = PlatformLib::DataBuffer::Copy(bytes, int(got));
            }
        }
    }
    changed = false;
    return true;
}

void ScoreListHandler::Save(DataBufferIOHandler& writer) {
    SaveHeader(writer, m_version);
    // The narrowing here and for the payload length loses nothing, because AddEntry holds the list
    // to 127 entries and payloads to 255 bytes. Up to 127 the unsigned byte written also equals
    // the signed one Load reads.
    writer.se_write<uint8_t>(uint8_t(m_entries.getCount()));
    for (const sScoreListEntry& entry : m_entries) {
        writer.se_write<int32_t>(entry.leaderboardId);
        writer.se_write<int64_t>(entry.score);
        writer.se_write<int32_t>(entry.value);
        writer.se_write<uint32_t>(entry.pendingBits);
        const int length = payloadLength(entry.payload);
        writer.se_write<uint8_t>(uint8_t(length));
        if (length > 0)
            writer.WriteBytes(entry.payload->GetData(), unsigned(length));
    }
    changed = false;
}

// ---- score arithmetic ------------------------------------------------------------------------

namespace ScoreMath {

int64_t Add(int64_t a, int64_t b) {
    int64_t out;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return __builtin_add_overflow(a, b, &out) ? (b > 0 ? INT64_MAX : INT64_MIN) : out;
}

int64_t Sub(int64_t a, int64_t b) {
    int64_t out;
    // Subtracting a negative number can only overflow upwards, and subtracting a positive one only
    // downwards.
    return __builtin_sub_overflow(a, b, &out) ? (b < 0 ? INT64_MAX : INT64_MIN) : out;
}

int64_t Mul(int64_t a, int64_t b) {
    int64_t out;
    // Neither factor is zero when a product overflows, so differing signs mean the lower limit and
    // equal signs the upper.
    return __builtin_mul_overflow(a, b, &out) ? ((a < 0) != (b < 0) ? INT64_MIN : INT64_MAX) : out;
}

} // namespace ScoreMath

// ---- cVudavivScoreCounter ------------------------------------------------------------------

cVudavivScoreCounter::cVudavivScoreCounter()
    : tableId(-1), previousBest(0), gameScore(-1), superScore(0), superScoreShown(0),
      previousSuperScoreShown(0), ownLeaderboardValue(0), otherTablesTotal(0), pendingValue(0),
      extraForNewTotal(0), extraForPreviousTotal(0), multiplier(0), friendsTotal(0), wizardScore(0),
      validated(false), initialised(false), installedSkins(0), newBest(0), mode(0) {}

// Expects a newly constructed counter, because otherTablesTotal is added to and not reset here.
void cVudavivScoreCounter::Init(int table, int64_t score, int gameMode) {
    tableId = table;
    const int base = ProfileSeams::tableList().baseTableOf(table);
    // For a table that has a base table, the base is the one left out of the sum below, since the
    // game's own share is counted from this table's node.
    const int leftOut = base >= 0 ? base : table;
    sTableNodeBase* node = userProfile.tableNode(table);
    mode = gameMode > 0 ? gameMode : 0;
    pendingValue = -1;
    gameScore = score;
    // Must be read before the node's best score is overwritten, or the previous super score would
    // equal the new one. Only mode 0 records a new best; negative modes count as 0.
    previousBest = node ? node->bestScore : 0;
    if (node && previousBest < score && mode == 0) {
        newBest = 1;
        node->bestScore = score;
    }
    installedSkins = node ? (signed char)node->installedSkins : 0;
    ProfileSeams::FriendsLeaderboard::Board board;
    ownLeaderboardValue = 0;
    if (ProfileSeams::friendsLeaderboard().fetch(kSuperScoreLeaderboard, board))
        for (int i = 0; i < board.count && i < ProfileSeams::FriendsLeaderboard::kMaxEntries; ++i)
            if (board.own[i])
                ownLeaderboardValue = board.values[i];
    multiplier = installedSkins;
    for (int i = 0; i < userProfile.nTableNodes(); ++i) {
        if (i == leftOut)
            continue;
        const sTableNodeBase* other = userProfile.tableNodeAlt(i);
        // Nodes that belong to a base table are passed over, as are tables without a score. What
        // remains adds its best score times its installed skins.
        if (other->baseNode == -1 && other->bestScore != 0) {
            multiplier = (signed char)(multiplier + other->installedSkins);
            otherTablesTotal = ScoreMath::Add(
                otherTablesTotal, ScoreMath::Mul(int64_t(other->installedSkins), other->bestScore));
        }
    }
    const int64_t best = node ? node->bestScore : 0;
    using namespace ScoreMath;
    previousSuperScoreShown =
        Add(Add(Mul(previousBest, installedSkins), otherTablesTotal), extraForPreviousTotal) /
        cVudavivSuperScore::kScale;
    // With a best of 3000000, 2 skins and 5000000 from the other tables this is 11000000, shown as
    // 11. If the previous best was 2000000, the previous value shown is 9.
    superScore = Add(Add(Mul(best, installedSkins), otherTablesTotal), extraForNewTotal);
    superScoreShown = superScore / cVudavivSuperScore::kScale;
    initialised = true;
    // Has to follow both super scores, which already count the best once per skin. Afterwards
    // otherTablesTotal holds all but one share of the best: 5000000 + 3000000 = 8000000 in the
    // same example.
    if (installedSkins > 1)
        otherTablesTotal = Add(otherTablesTotal, Mul(best, installedSkins - 1));
    ValidateWizardScore();
}

void cVudavivScoreCounter::ValidateWizardScore() {
    ProfileSeams::FriendsLeaderboard::Board board;
    if (!ProfileSeams::friendsLeaderboard().fetch(kSuperScoreLeaderboard, board))
        return;
    // The player's own row is left out because superScoreShown stands for it below. The sum adds
    // to what friendsTotal already holds, so it relies on one successful pass per counter.
    for (int i = 0; i < board.count && i < ProfileSeams::FriendsLeaderboard::kMaxEntries; ++i)
        if (!board.own[i])
            friendsTotal = ScoreMath::Add(friendsTotal, board.values[i]);
    validated = true;
    // Friends at 20 and 30, an own score shown as 11 and a multiplier of 4 give (50 + 11) * 4 =
    // 244.
    wizardScore = ScoreMath::Mul(ScoreMath::Add(friendsTotal, superScoreShown), multiplier);
}
