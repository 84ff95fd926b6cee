/*
 * Fills and empties a fixed array of scoreboard rows of which the first m_count are live; Create
 * sets that count, and SetEntry then writes rows by index.
 */
#include "PlatformLib/ScoreboardCache.h"

namespace PlatformLib {

void ScoreboardCache::Create(int size, int count) {
    Clear();
    m_size = size < 0 ? 0 : size;
    if (count < 0)
        count = 0;
    if (count > kMaxEntries)
        count = kMaxEntries;
    for (int i = 0; i < count; ++i)
        m_entries[i] = ScoreboardEntry();
    m_count = count;
}

void ScoreboardCache::Clear() {
    // Only the user text is emptied here; rank, score and name keep their old values until Create
    // resets the slot.
    for (int i = 0; i < m_count; ++i)
        m_entries[i].user.text.clear();
    m_count = 0;
    m_size = 0;
}

void ScoreboardCache::ReAssignRanks() {
    for (int i = 0; i < m_count; ++i)
        m_entries[i].rank = i + 1;
}

void ScoreboardCache::SetEntry(unsigned index, const OnlineID& user, int rank, const char* name,
                               int64_t score) {
    if (index >= unsigned(m_count))
        return;
    ScoreboardEntry& entry = m_entries[index];
    entry.user = user;
    entry.rank = rank;
    entry.score = score;
    entry.name.Set(Qo::PureString(name));
}

} // namespace PlatformLib
