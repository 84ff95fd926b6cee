#pragma once

#include <cstdint>

#include "PlatformLib/OnlineID.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "PlatformLib/UserNameString.h"

namespace PlatformLib {

// One ranked line of a scoreboard page.
struct ScoreboardEntry {
    OnlineID user;
    int32_t rank = 0;
    int64_t score = 0;
    tVudavivUtf8UserNameString<24> name;
};

// One page of one leaderboard as a score source delivered it, shared by counted pointers
// between the process that fills it and whoever shows or copies it.
class ScoreboardCache : public ReferenceCountedObject {
public:
    static constexpr int kMaxEntries = 128;

    ScoreboardCache() : m_count(0), m_size(0) {}
    ScoreboardCache(int size, int count) : m_count(0), m_size(0) { Create(size, count); }

    // Makes count empty entries (clamped to 0 … kMaxEntries) on a board of size entries.
    void Create(int size, int count);
    void Clear();
    // Entry i gets rank i + 1 in the present order.
    void ReAssignRanks();
    // Ignored unless index < count (a negative index wraps far above it). name is
    // NUL-terminated UTF-8 or null (an empty name); it is cut to the entry's 24 bytes.
    void SetEntry(unsigned index, const OnlineID& user, int rank, const char* name, int64_t score);

    int GetCount() const { return m_count; }
    int GetSize() const { return m_size; }
    const ScoreboardEntry& GetEntry(int index) const { return m_entries[index]; }
    ScoreboardEntry& GetEntry(int index) { return m_entries[index]; }

private:
    ScoreboardEntry m_entries[kMaxEntries];
    int32_t m_count;
    int32_t m_size;
};

using ScoreboardCacheRef = RCOReference<ScoreboardCache>;

} // namespace PlatformLib
