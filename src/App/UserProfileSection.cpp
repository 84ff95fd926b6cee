/*
 * Turns the profile's sections into consecutive records and back. The section table writes them in
 * the order they were added and, on reading, finds the section for a record by its id and gives it
 * a reader bounded to that record. The tables section holds 128 nodes indexed by context id, and a
 * node's used bit, which isn't stored, decides whether the section counts as changed. Size
 * computations and writers must stay in step, because the size goes out ahead of the data.
 */
#include "App/UserProfileSection.h"

#include "App/UserProfileSeams.h"
#include "Qo/Array.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <string.h>

using PlatformLib::RCOReference;

namespace {

// Record header: u16 id and s32 size.
const unsigned kRecordHeader = 6;

struct ByDescendingScore {
    // A negative result puts a first, so the higher score sorts to the front. The scores are
    // compared rather than subtracted, because a 64-bit difference might not fit an int.
    static int compare(const sTableLocalHighScoreEntry& a, const sTableLocalHighScoreEntry& b) {
        if (a.score == b.score)
            return 0;
        return a.score > b.score ? -1 : 1;
    }
    static void swap(sTableLocalHighScoreEntry& a, sTableLocalHighScoreEntry& b) { Qo::swap(a, b); }
};

} // namespace

// ---- UserProfileSection --------------------------------------------------------------------

void UserProfileSection::SaveHeader(DataBufferIOHandler& writer, uint16_t version) const {
    writer.se_write<uint16_t>(m_id);
    // GetDataSize has to equal the bytes written after this field, version included, or
    // ReadRecords would look for the next record in the wrong place.
    writer.se_write<int32_t>(GetDataSize());
    writer.se_write<uint16_t>(version);
}

void UserProfileSection::Refuse(DataBufferIOHandler& reader, int32_t size) {
    // The version's two bytes are already consumed, so a size of 26 leaves 24 to skip. The 64-bit
    // arithmetic keeps a very negative size from wrapping.
    const long long rest = (long long)size - 2;
    if (rest > 0)
        reader.SetPosition(rest >= reader.GetBytesLeft() ? reader.GetSize()
                                                         : reader.GetPosition() + unsigned(rest));
    ResetToDefault();
}

// ---- UserProfileSectionTable ---------------------------------------------------------------

void UserProfileSectionTable::Add(UserProfileSection* section) {
    // The table keeps the pointer, not the object, so a section must outlive it. With 20 already
    // held, a further one is ignored.
    if (m_count < kMaxSections)
        m_sections[m_count++] = section;
}

void UserProfileSectionTable::ResetAll() const {
    for (int i = 0; i < m_count; ++i)
        m_sections[i]->ResetToDefault();
}

int UserProfileSectionTable::GetRecordsSize(bool& changed) const {
    int length = 0;
    changed = false;
    for (int i = 0; i < m_count; ++i) {
        length += m_sections[i]->GetDataSize() + int(kRecordHeader);
        changed = changed || m_sections[i]->IsChanged();
    }
    return length;
}

void UserProfileSectionTable::SaveRecords(DataBufferIOHandler& writer) const {
    for (int i = 0; i < m_count; ++i)
        m_sections[i]->Save(writer);
}

void UserProfileSectionTable::ReadRecords(DataBufferIOHandler& reader) const {
    for (;;) {
        const unsigned left = reader.GetBytesLeft();
        if (left < kRecordHeader)
            return;
        const unsigned start = reader.GetPosition();
        const uint16_t id = reader.se_read<uint16_t>();
        const int32_t size = reader.se_read<int32_t>();
        // At least 6 bytes are left here, so the subtraction can't wrap. With 20 left, a size of
        // 14 passes and 15 ends the loop.
        if (size < 0 || unsigned(size) > left - kRecordHeader)
            return;
        // A record at offset 100 with size 10 gives its section the 14 bytes from 102: the size
        // field and the data. If two sections share an id, the first one added gets the record.
        for (int i = 0; i < m_count; ++i) {
            if (m_sections[i]->GetID() == id) {
                // The section reads its size itself and sees nothing beyond its record.
                DataBufferIOHandler record(reader.GetData() + start + 2, int(4 + size));
                m_sections[i]->Load(record);
                break;
            }
        }
        // The position comes from the header alone, so a Load that reads too little, fails or
        // refuses can't shift the next record. In the example above it starts at 116.
        reader.SetPosition(start + kRecordHeader + unsigned(size));
    }
}

// ---- UserProfileFlagsSection ---------------------------------------------------------------

template <int N> UserProfileFlagsSection<N>::UserProfileFlagsSection(uint16_t id) : UserProfileSection(id) {
    for (int i = 0; i < N; ++i)
        m_flags[i] = m_snapshot[i] = 0;
}

template <int N> bool UserProfileFlagsSection<N>::IsChanged() const {
    return memcmp(m_flags, m_snapshot, sizeof m_flags) != 0;
}

// This record has no version. A size of zero or less clears the words without reading, and the
// snapshot makes whatever was loaded count as unchanged.
template <int N> bool UserProfileFlagsSection<N>::Load(DataBufferIOHandler& reader) {
    const int32_t size = reader.se_read<int32_t>();
    for (int i = 0; i < N; ++i)
        m_flags[i] = size > 0 ? reader.se_read<uint32_t>() : 0;
    memcpy(m_snapshot, m_flags, sizeof m_flags);
    return true;
}

template <int N> void UserProfileFlagsSection<N>::Save(DataBufferIOHandler& writer) {
    writer.se_write<uint16_t>(GetID());
    writer.se_write<int32_t>(GetDataSize());
    for (int i = 0; i < N; ++i)
        writer.se_write<uint32_t>(m_flags[i]);
    memcpy(m_snapshot, m_flags, sizeof m_flags);
}

// The snapshot stays, so resetting flags that were non-zero when last loaded or saved reports a
// change.
template <int N> void UserProfileFlagsSection<N>::ResetToDefault() {
    for (int i = 0; i < N; ++i)
        m_flags[i] = 0;
}

// The member functions are defined in this file and not in the header, so another N needs its own
// instantiation here to link.
template class UserProfileFlagsSection<1>;

// ---- sTableNodeBase ------------------------------------------------------------------------

void sTableLocalHighScoreEntry::SetName(const unsigned short* units, int count) {
    // Clamps to the range 0 to 3: a count of 5 gives 3, a negative one 0. The units after the name
    // are zeroed below.
    nameLength = count < kMaxName ? (count > 0 ? count : 0) : int(kMaxName);
    for (int i = 0; i < kMaxName; ++i)
        name[i] = i < nameLength ? units[i] : 0;
}

sTableNodeBase::sTableNodeBase() {
    Reset();
}

sTableNodeBase::~sTableNodeBase() {}

void sTableNodeBase::Reset() {
    bestScore = 0;
    flags = 0;
    baseNode = -1;
    installedSkins = 1;
    savedState = nullptr;
    highScoreCount = 0;
    memset(highScores, 0, sizeof highScores);
}

void sTableNodeBase::AppendLocalHighScore(const unsigned short* name, int nameLength, int64_t score) {
    if (highScoreCount >= kMaxHighScores)
        return;
    sTableLocalHighScoreEntry& entry = highScores[highScoreCount++];
    entry.SetName(name, nameLength);
    entry.score = score;
}

// A full list takes a new score only by replacing its last entry, which is the lowest as long as
// the list is in descending order; a tie keeps the older entry. The sort afterwards restores that
// order for the next call.
void sTableNodeBase::AddLocalHighScore(const Qo::PureUcs2& name, int64_t score) {
    if (highScoreCount >= kMaxHighScores) {
        sTableLocalHighScoreEntry& lowest = highScores[kMaxHighScores - 1];
        if (lowest.score >= score)
            return;
        lowest.SetName(name.getUnits(), name.getLength());
        lowest.score = score;
    } else {
        AppendLocalHighScore(name.getUnits(), name.getLength(), score);
    }
    Qo::quickSort(highScores, highScoreCount, ByDescendingScore());
}

void sTableNodeBase::SetDefaultLocalHighscores(int contextId) {
    if (highScoreCount != 0)
        return;
    // Set before the lookup, so an empty node counts as used even when no installed table has this
    // context id.
    flags |= kFlagUsed;
    ProfileSeams::DefaultHighScores defaults;
    if (!ProfileSeams::tableList().findDefaultHighScores(contextId, defaults))
        return;
    const int count = defaults.count < kMaxHighScores ? defaults.count : int(kMaxHighScores);
    for (int i = 0; i < count; ++i) {
        Qo::Ucs2 name;
        // A name that is not UTF-8 is kept empty rather than garbled.
        name.set(defaults.names[i].getText(), defaults.names[i].getLength());
        AppendLocalHighScore(name.getUnits(), name.getLength(), defaults.scores[i]);
    }
}

int sTableNodeBase::GetRecordSize() const {
    const int state = savedState ? int(savedState->GetSize()) : 0;
    // The 16 is best score 8, flags 2, skins 1, state length 4 and score count 1. Each score takes
    // 8 plus three 2-byte name units, so ten scores without a state make 156.
    return 16 + state + 14 * highScoreCount;
}

void sTableNodeBase::SaveDefault(DataBufferIOHandler& writer) const {
    writer.se_write<int64_t>(bestScore);
    // The mask drops bit 30, so the used mark never reaches the file.
    writer.se_write<uint16_t>(uint16_t(flags & 0xFFFF));
    writer.se_write<uint8_t>(installedSkins);
    const unsigned state = savedState ? savedState->GetSize() : 0;
    writer.se_write<uint32_t>(state);
    if (state > 0)
        writer.WriteBytes(savedState->GetData(), state);
    writer.se_write<uint8_t>(uint8_t(highScoreCount));
    for (int i = 0; i < highScoreCount; ++i) {
        writer.se_write<int64_t>(highScores[i].score);
        for (int c = 0; c < sTableLocalHighScoreEntry::kMaxName; ++c)
            writer.se_write<uint16_t>(c < highScores[i].nameLength ? highScores[i].name[c] : 0);
    }
}

void sTableNodeBase::ReadSavedState(DataBufferIOHandler& reader, uint32_t length) {
    if (length == 0) {
        if (savedState)
            savedState->SetFilled(false);
        return;
    }
    if (length > reader.GetBytesLeft()) {
        // The state would run past its record: nothing after it can be trusted either.
        savedState = nullptr;
        reader.SetPosition(reader.GetSize());
        reader.SetFailed();
        return;
    }
    if (!savedState || savedState->GetSize() < length)
        savedState = RCOReference<DataBuffer>(new DataBuffer(length));
    reader.ReadBytes(savedState->GetData(), length);
    savedState->SetFilled(true);
}

void sTableNodeBase::LoadDefault(DataBufferIOHandler& reader, int version) {
    bestScore = reader.se_read<int64_t>();
    // Replaces all 32 bits with the stored 16, which clears the used mark.
    flags = reader.se_read<uint16_t>();
    if (version >= 2)
        installedSkins = reader.se_read<uint8_t>();
    ReadSavedState(reader, reader.se_read<uint32_t>());
    highScoreCount = 0;
    // Read as signed, so a byte of 128 or more becomes negative and yields no entries.
    const int count = reader.se_read<int8_t>();
    // Every stored entry is consumed; the list keeps the first ten.
    for (int i = 0; i < count; ++i) {
        const int64_t score = reader.se_read<int64_t>();
        unsigned short name[sTableLocalHighScoreEntry::kMaxName];
        int length = 0;
        for (int c = 0; c < sTableLocalHighScoreEntry::kMaxName; ++c) {
            name[c] = reader.se_read<uint16_t>();
            // The length stops at the first zero unit: A, 0, B gives 1, because at c = 2 the
            // length is still 1.
            if (name[c] != 0 && length == c)
                ++length;
        }
        AppendLocalHighScore(name, length, score);
    }
}

// ---- UserProfileTablesSection --------------------------------------------------------------

UserProfileTablesSection::UserProfileTablesSection(uint16_t id, uint16_t version)
    : UserProfileSection(id), m_version(version) {}

int UserProfileTablesSection::GetDataSize() const {
    // The 2 is the version. With 128 nodes that have neither states nor scores, the size is 2 +
    // 128 * 16 = 2050.
    int size = 2;
    for (const sTableNodeBase& node : m_nodes)
        size += node.GetRecordSize();
    return size;
}

bool UserProfileTablesSection::IsChanged() const {
    for (const sTableNodeBase& node : m_nodes)
        if (node.flags & sTableNodeBase::kFlagUsed)
            return true;
    return false;
}

bool UserProfileTablesSection::Load(DataBufferIOHandler& reader) {
    const int32_t size = reader.se_read<int32_t>();
    const uint16_t version = reader.se_read<uint16_t>();
    if (version != 3 && version != 1 && version != 2) {
        Refuse(reader, size);
        return false;
    }
    // The whole record at once, so a short or long one never shifts the records after it.
    long long rest = (long long)size - 2;
    if (rest < 0)
        rest = 0;
    if (rest > reader.GetBytesLeft())
        rest = reader.GetBytesLeft();
    DataBufferIOHandler nodes(reader.GetData() + reader.GetPosition(), int(rest));
    reader.SetPosition(reader.GetPosition() + unsigned(rest));
    // Versions 1 and 2 hold 64 nodes, so reading them leaves nodes 64 to 127 as they were.
    const int count = version == 3 ? int(kNodes) : kNodes / 2;
    for (int i = 0; i < count; ++i)
        m_nodes[i].LoadDefault(nodes, version);
    // Fills only nodes whose list is still empty and marks those used, so a freshly loaded section
    // can already report a change.
    SetDefaultLocalHighscores();
    return true;
}

void UserProfileTablesSection::Save(DataBufferIOHandler& writer) {
    SaveHeader(writer, m_version);
    for (const sTableNodeBase& node : m_nodes)
        node.SaveDefault(writer);
}

void UserProfileTablesSection::ResetToDefault() {
    for (sTableNodeBase& node : m_nodes)
        node.Reset();
}

// Follows one step only: the base node's own baseNode isn't examined. A base index outside the
// nodes falls back to node i.
sTableNodeBase* UserProfileTablesSection::GetNode(int i) {
    sTableNodeBase* node = GetNodeAlt(i);
    if (node && node->baseNode != -1) {
        sTableNodeBase* base = GetNodeAlt(node->baseNode);
        if (base)
            return base;
    }
    return node;
}

sTableNodeBase* UserProfileTablesSection::GetNodeAlt(int i) {
    if (i < 0 || i >= kNodes)
        return nullptr;
    m_nodes[i].flags |= sTableNodeBase::kFlagUsed;
    return &m_nodes[i];
}

void UserProfileTablesSection::SetDefaultLocalHighscores() {
    for (int i = 0; i < kNodes; ++i)
        m_nodes[i].SetDefaultLocalHighscores(i);
}

void UserProfileTablesSection::ClearSensitiveData() {
    for (sTableNodeBase& node : m_nodes) {
        node.installedSkins = 1;
        node.bestScore = 0;
        // The mark makes IsChanged true, so the cleared values count as a change.
        node.flags |= sTableNodeBase::kFlagUsed;
    }
}

void UserProfileTablesSection::DestroyNodes() {
    for (sTableNodeBase& node : m_nodes)
        node.savedState = nullptr;
}
