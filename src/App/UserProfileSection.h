#pragma once

// The sections of the user profile: the base every section follows, the flags section and the
// tables section with its per-table nodes. Every record is u16 id, s32 size, u16 version (the flags
// section has none), then data; all values little-endian.

#include "PlatformLib/ReferenceCountedObject.h"
#include "Qo/Ucs2.h"

#include <stdint.h>

class DataBuffer;
class DataBufferIOHandler;

class UserProfileSection {
public:
    explicit UserProfileSection(uint16_t id) : m_id(id) {}
    virtual ~UserProfileSection() {}

    // Bytes of the record after its size field (version included).
    virtual int GetDataSize() const = 0;
    virtual bool IsChanged() const = 0;
    // Called with the reader just after the record's id; true when the record was accepted.
    virtual bool Load(DataBufferIOHandler& reader) = 0;
    virtual void Save(DataBufferIOHandler& writer) = 0;
    virtual void ResetToDefault() = 0;

    uint16_t GetID() const { return m_id; }

protected:
    // The id, the size from GetDataSize and the version.
    void SaveHeader(DataBufferIOHandler& writer, uint16_t version) const;
    // Skips the rest of a refused record (its size counts from after the size field, the
    // version already read) and resets the section.
    void Refuse(DataBufferIOHandler& reader, int32_t size);

private:
    uint16_t m_id;
};

// The sections of one file in the order of their records.
class UserProfileSectionTable {
public:
    enum { kMaxSections = 20 };

    UserProfileSectionTable() : m_count(0) {}

    void Add(UserProfileSection* section);
    UserProfileSection* At(int i) const { return i >= 0 && i < m_count ? m_sections[i] : nullptr; }
    int Count() const { return m_count; }
    // Every section's ResetToDefault, in order.
    void ResetAll() const;
    // Σ (GetDataSize() + 6); changed tells whether any section reports a change.
    int GetRecordsSize(bool& changed) const;
    void SaveRecords(DataBufferIOHandler& writer) const;
    // Reads records from the reader's position to its end: a known id goes to its section's
    // Load, any other is skipped by its size. Each record is handed over bounded to its own
    // bytes and the next one starts after them, so the loop always advances. A record whose
    // size is negative or runs past the end, or fewer bytes left than a record header, end it.
    void ReadRecords(DataBufferIOHandler& reader) const;

private:
    UserProfileSection* m_sections[kMaxSections];
    int m_count;
};

// One u32 word of flags (N words in general; the profile uses one).
template <int N> class UserProfileFlagsSection : public UserProfileSection {
public:
    UserProfileFlagsSection(uint16_t id);

    int GetDataSize() const override { return 4 * N; }
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override;

    uint32_t GetFlags(int word = 0) const { return m_flags[word]; }
    void SetFlags(uint32_t flags, int word = 0) { m_flags[word] = flags; }

private:
    uint32_t m_flags[N];
    uint32_t m_snapshot[N];
};

struct sTableLocalHighScoreEntry {
    enum { kMaxName = 3 };
    unsigned short name[kMaxName];
    int nameLength;
    int64_t score;

    Qo::PureUcs2 GetName() const { return Qo::PureUcs2(name, nameLength); }
    // Keeps the first three characters.
    void SetName(const unsigned short* units, int count);
};

class sTableNodeBase {
public:
    enum { kMaxHighScores = 10 };
    // Bit 1: the skin variant chosen for its base table; bit 30: used since loaded (never
    // stored).
    enum : uint32_t { kFlagChosenSkin = 1u << 1, kFlagUsed = 1u << 30 };

    sTableNodeBase();
    ~sTableNodeBase();
    sTableNodeBase(const sTableNodeBase&) = delete;
    sTableNodeBase& operator=(const sTableNodeBase&) = delete;

    void AddLocalHighScore(const Qo::PureUcs2& name, int64_t score);
    // Appends without sorting (legacy files and defaults); ignored when the list is full.
    void AppendLocalHighScore(const unsigned short* name, int nameLength, int64_t score);
    // Only for an empty list: marks the node used and takes the installed table's defaults.
    void SetDefaultLocalHighscores(int contextId);
    void SaveDefault(DataBufferIOHandler& writer) const;
    void LoadDefault(DataBufferIOHandler& reader, int version);
    // Installed skins 1, base node -1, best score 0, flags 0, no saved state, no scores.
    void Reset();
    // The record's size in the tables section.
    int GetRecordSize() const;
    // Sets the node's saved state from the next S bytes of the reader (S read by the caller):
    // copied into the node's buffer when it fits, else into a new one; bytes the reader does
    // not hold leave the node without a state and the reader at its end.
    void ReadSavedState(DataBufferIOHandler& reader, uint32_t length);

    int64_t bestScore;
    uint32_t flags;
    signed char baseNode;
    unsigned char installedSkins;
    PlatformLib::RCOReference<DataBuffer> savedState;
    sTableLocalHighScoreEntry highScores[kMaxHighScores];
    int highScoreCount;
};

class UserProfileTablesSection : public UserProfileSection {
public:
    enum { kNodes = 128 };

    UserProfileTablesSection(uint16_t id, uint16_t version);

    int GetDataSize() const override;
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override;

    // Marks node i used; a skin variant gives (and marks) its base table's node. Null for an
    // index outside the nodes.
    sTableNodeBase* GetNode(int i);
    // Marks node i used and gives it, without redirection.
    sTableNodeBase* GetNodeAlt(int i);
    void SetDefaultLocalHighscores();
    // Installed skins 1, best score 0, marked used; saved states and scores stay.
    void ClearSensitiveData();
    void DestroyNodes();

    uint16_t GetVersion() const { return m_version; }

private:
    uint16_t m_version;
    sTableNodeBase m_nodes[kNodes];
};
