// Pending scores in the profile (adding, delivering, the record's versions and limits) and the
// super and wizard scores of a finished game.

#include "App/ScoreListHandler.h"
#include "App/UserProfile.h"
#include "App/UserProfileSeams.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "writers/ProfileWriter.h"

#include <gtest/gtest.h>

#include <string>

using PlatformLib::RCOReference;
using qotest::Bytes;

namespace {

// The explicit length, not a terminator, sets the buffer's size, so the text may hold any bytes.
RCOReference<PlatformLib::DataBuffer> payload(const std::string& text) {
    return PlatformLib::DataBuffer::Copy(text.data(), int(text.size()));
}

// A null payload reads as an empty string here, so a test that needs to know there is no buffer at
// all must look at the entry's pointer itself.
std::string payloadOf(const ScoreListHandler::sScoreListEntry& e) {
    return e.payload ? std::string(e.payload->GetData(), size_t(e.payload->GetLength())) : std::string();
}

// Loads one record (the id already consumed, as the profile's record loop hands it over).
bool loadRecord(ScoreListHandler& list, uint16_t version, const Bytes& data) {
    Bytes record = qotest::profileRecord(12, version, data);
    // The first two bytes are stepped over, and the length shrinks by the same two so the reader
    // ends exactly at the record's end. The cut-off cases rely on that end.
    DataBufferIOHandler reader(record.data() + 2, int(record.size() - 2));
    return list.Load(reader);
}

Bytes saved(ScoreListHandler& list) {
    // GetDataSize covers the data alone. The extra 6 bytes are for what Save writes around it, and
    // the position check below fails if the two sizes ever drift apart.
    Bytes out(size_t(list.GetDataSize() + 6));
    DataBufferIOHandler writer(out.data(), int(out.size()));
    list.Save(writer);
    EXPECT_EQ(writer.GetPosition(), out.size());
    return out;
}

TEST(ScoreListTest, BetterScoresReplaceAndRestartDeliveryWorseOnesAreIgnored) {
    ScoreListHandler list(12);
    list.AddEntry(7, 500, payload("five"), 1);
    list.RemoveEntrySafe(7, 400, 32); // a bit it never had: the entry stays
    // Cleared here so that the flag checked below can only come from the next AddEntry.
    list.changed = false;
    list.AddEntry(7, 400, payload("four"), 2);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetEntry(0).score, 500);
    EXPECT_EQ(payloadOf(list.GetEntry(0)), "five");
    EXPECT_EQ(list.GetEntry(0).value, 1);
    // The lower score leaves score, payload and value alone, yet the call still marks the list as
    // changed.
    EXPECT_TRUE(list.IsChanged());

    list.AddEntry(7, 600, payload("six"), 3);
    EXPECT_EQ(list.GetEntry(0).score, 600);
    EXPECT_EQ(payloadOf(list.GetEntry(0)), "six");
    EXPECT_EQ(list.GetEntry(0).value, 3);
    // A replaced entry is pending with bit 16, the same bit a newly added one gets.
    EXPECT_EQ(list.GetEntry(0).pendingBits, 16u);
    EXPECT_EQ(list.FindEntry(7), 0);
    EXPECT_EQ(list.FindEntry(8), -1);

    // The delivery of an older, lower score leaves the better one pending.
    list.RemoveEntrySafe(7, 500, 16);
    // The delivered 500 is below the stored 600, so bit 16 stays set. Only the call with 600
    // clears it, and with no bit left the entry goes.
    EXPECT_EQ(list.GetCount(), 1);
    list.RemoveEntrySafe(7, 600, 16);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ScoreListTest, EntryGoesWithTheLastConsumersBit) {
    ScoreListHandler list(12);
    // The entry is loaded rather than added because it needs two bits, 16 | 32 = 48, while
    // AddEntry sets only 16 in these tests.
    ASSERT_TRUE(loadRecord(list, 4, qotest::ProfileScoreList{{{7, 100, 0, 16 | 32, {}}}}.data()));
    list.RemoveEntrySafe(7, 100, 16);
    ASSERT_EQ(list.GetCount(), 1);
    // 48 without 16 leaves 32, which is not zero, so the entry stays until the second call clears
    // that too.
    EXPECT_EQ(list.GetEntry(0).pendingBits, 32u);
    list.RemoveEntrySafe(7, 100, 32);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ScoreListTest, RecordVersionsLoadTheirFields) {
    const qotest::ProfileScoreList stored{{{7, 500, 9, 48, Bytes{'a', 'b'}}, {8, -3, 10, 16, {}}}};
    // What the first stored entry must load as. Version 2 brings the payload, version 3 the value
    // and version 4 the bits. A field the version lacks gets its default: the lowest 32-bit
    // integer for the value, 16 for the bits, no payload.
    struct Case {
        uint16_t version;
        int32_t value;
        uint32_t bits;
        std::string payload;
    } cases[] = {
        {1, int32_t(0x80000000u), 16, ""},
        {2, int32_t(0x80000000u), 16, "ab"},
        {3, 9, 16, "ab"},
        {4, 9, 48, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ScoreListHandler list(12);
        // Set beforehand so the check after loading shows that Load itself clears the flag.
        list.changed = true;
        ASSERT_TRUE(loadRecord(list, c.version, stored.data(c.version)));
        EXPECT_FALSE(list.IsChanged());
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetEntry(0).leaderboardId, 7);
        EXPECT_EQ(list.GetEntry(0).score, 500);
        EXPECT_EQ(list.GetEntry(0).value, c.value);
        EXPECT_EQ(list.GetEntry(0).pendingBits, c.bits);
        EXPECT_EQ(payloadOf(list.GetEntry(0)), c.payload);
        EXPECT_EQ(list.GetEntry(1).score, -3);
        // A stored payload of length zero loads as a null pointer, not as an empty buffer.
        EXPECT_FALSE(list.GetEntry(1).payload);
    }
}

TEST(ScoreListTest, BadRecordsKeepOrEmptyTheListButNeverInventEntries) {
    const qotest::ProfileScoreList one{{{7, 500, 9, 16, Bytes{'x'}}}};
    ScoreListHandler list(12);
    // The same list goes through all the steps below, so each count also shows what happened to
    // the entries left by the step before.
    ASSERT_TRUE(loadRecord(list, 4, one.data()));

    // An unknown version is skipped and the list kept.
    EXPECT_FALSE(loadRecord(list, 5, qotest::ProfileScoreList().data()));
    // The version 5 record holds an empty list. Had it been read, the count would be 0, not 1.
    EXPECT_EQ(list.GetCount(), 1);

    // A count byte of 0x80 or more reads as negative: no entries.
    qotest::ProfileScoreList negative = one;
    // As a signed byte 0x80 is -128. The load still succeeds, and the earlier entry is gone
    // although the record's own entry bytes follow the count.
    negative.count = 0x80;
    ASSERT_TRUE(loadRecord(list, 4, negative.data()));
    EXPECT_EQ(list.GetCount(), 0);

    // A count above the entries stored: the entry cut by the record's end is not added.
    qotest::ProfileScoreList more = one;
    more.count = 3;
    ASSERT_TRUE(loadRecord(list, 4, more.data()));
    EXPECT_EQ(list.GetCount(), 1);

    // A payload that runs past the end keeps the bytes that are there.
    Bytes cut = qotest::ProfileScoreList{{{7, 500, 9, 16, Bytes{'a', 'b', 'c'}}}}.data();
    // Drops the 'c' while the stored length still says 3, so the payload is the part that meets
    // the record's end.
    cut.pop_back();
    ASSERT_TRUE(loadRecord(list, 4, cut));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(payloadOf(list.GetEntry(0)), "ab");
}

TEST(ScoreListTest, SavedRecordMatchesTheWriterAndStaysWithinItsLimits) {
    ScoreListHandler list(12);
    list.AddEntry(7, 500, payload("pay"), 9);
    list.AddEntry(8, 600, nullptr, int32_t(0x80000000u));
    // A payload the record cannot hold is dropped; the score stays.
    list.AddEntry(9, 700, payload(std::string(256, 'p')), 1);
    // 3 bytes come first, then 21 for each entry plus its payload: 24 with "pay", 21 and 21, 69 in
    // all. The 256-byte payload adds nothing.
    EXPECT_EQ(list.GetDataSize(), 3 + 21 + 3 + 21 + 21);
    const qotest::ProfileScoreList expected{
        {{7, 500, 9, 16, Bytes{'p', 'a', 'y'}}, {8, 600, int32_t(0x80000000u), 16, {}}, {9, 700, 1, 16, {}}}};
    EXPECT_EQ(saved(list), qotest::profileRecord(12, 4, expected.data()));
    EXPECT_FALSE(list.IsChanged());

    // Three boards are already in, so ids 10 to 133 fill the list to 127, the highest count a
    // signed byte can hold. The loop ends only because each new id adds an entry.
    for (int id = 10; list.GetCount() < ScoreListHandler::kMaxEntries; ++id)
        list.AddEntry(id, 1, nullptr, 0);
    list.changed = false;
    list.AddEntry(1000, 1, nullptr, 0);
    EXPECT_EQ(list.GetCount(), 127);
    EXPECT_EQ(list.FindEntry(1000), -1);
    // A new board refused by a full list leaves the flag alone, unlike a lower score for a board
    // already listed.
    EXPECT_FALSE(list.IsChanged());
    // An existing board still takes a better score.
    list.AddEntry(7, 501, nullptr, 0);
    EXPECT_EQ(list.GetEntry(0).score, 501);

    ScoreListHandler back(12);
    const Bytes record = saved(list);
    // The reader takes a non-const pointer, hence the cast. The offset of 2 skips the id as in
    // loadRecord.
    DataBufferIOHandler reader(const_cast<uint8_t*>(record.data()) + 2, int(record.size() - 2));
    ASSERT_TRUE(back.Load(reader));
    EXPECT_EQ(back.GetCount(), 127);
}

TEST(SuperScoreTest, PublicValuesAreMillionthsTruncatedTowardZero) {
    cVudavivSuperScore s(5);
    // The constructor takes the public value, so 5 is held as 5,000,000.
    EXPECT_EQ(s.GetNativeValue(), 5000000);
    s.SetNativeValue(-2999999);
    // -2,999,999 / 1,000,000 gives -2, where rounding down would give -3.
    EXPECT_EQ(s.GetPublicValue(), -2);
    EXPECT_EQ(s.GetScoreboardValue(), -2);
    s.SetNativeValue(2999999);
    EXPECT_EQ(s.GetPublicValue(), 2);
}

// ---- Score counter ----------------------------------------------------------------------------

class ScriptedLeaderboard : public ProfileSeams::FriendsLeaderboard {
public:
    bool available = false;
    Board board;
    // Returning false stands for data that has not arrived. A request for another id gets the same
    // answer, so a wrong id shows up as a score that is never validated.
    bool fetch(int id, Board& out) override {
        if (!available || id != 978836)
            return false;
        out = board;
        return true;
    }
};

class SkinTables : public ProfileSeams::TableList {
public:
    // Context 20 is the one skin, with table 2 as its base; -1 means there is no base table.
    int baseTableOf(int contextId) override { return contextId == 20 ? 2 : -1; }
};

class ScoreCounterTest : public ::testing::Test {
protected:
    // The seams and the profile are global. The seams point at members of this fixture, so
    // TearDown must clear them before the fixture goes, and the tables are reset at both ends to
    // keep scores from leaking between tests.
    void SetUp() override {
        ProfileSeams::setFriendsLeaderboard(&leaderboard);
        ProfileSeams::setTableList(&tables);
        userProfile.tablesSection().ResetToDefault();
    }
    void TearDown() override {
        ProfileSeams::setFriendsLeaderboard(nullptr);
        ProfileSeams::setTableList(nullptr);
        userProfile.tablesSection().ResetToDefault();
    }
    sTableNodeBase& node(int i) { return *userProfile.tableNodeAlt(i); }

    ScriptedLeaderboard leaderboard;
    SkinTables tables;
};

TEST_F(ScoreCounterTest, BestScoreTimesSkinsAloneMakesTheSuperScore) {
    // 2,500,000 times 2 skins is 5,000,000, shown as 5. The game's 100 does not beat the best, so
    // the shown value before and after is the same.
    node(2).bestScore = 2500000;
    node(2).installedSkins = 2;
    cVudavivScoreCounter counter;
    counter.Init(2, 100, 0);
    EXPECT_TRUE(counter.initialised);
    EXPECT_EQ(counter.previousBest, 2500000);
    EXPECT_EQ(counter.newBest, 0);
    EXPECT_EQ(counter.superScore, 5000000);
    EXPECT_EQ(counter.superScoreShown, 5);
    EXPECT_EQ(counter.previousSuperScoreShown, 5);
    EXPECT_EQ(counter.multiplier, 2);
    // The leaderboard is unavailable here, so Init leaves the wizard score unvalidated.
    EXPECT_EQ(counter.pendingValue, -1);
    EXPECT_FALSE(counter.validated);
}

TEST_F(ScoreCounterTest, NewBestRaisesTheNodeAndOtherTablesAddUp) {
    node(2).bestScore = 1000000;
    node(5).bestScore = 3500000;
    node(5).installedSkins = 1;
    node(6).bestScore = 7000000;
    node(6).baseNode = 5;  // a skin node: counted through its base
    node(20).baseNode = 2; // a skin variant of table 2
    cVudavivScoreCounter counter;
    counter.Init(2, 4000000, 0);
    EXPECT_EQ(counter.newBest, 1);
    EXPECT_EQ(node(2).bestScore, 4000000);
    EXPECT_EQ(counter.multiplier, 1 + 1);
    // Table 6's 7,000,000 stays out because its base is 5. The sum is 7,500,000, shown as 7; with
    // the old best of 1,000,000 it was 4,500,000, shown as 4.
    EXPECT_EQ(counter.superScore, 4000000 + 3500000);
    EXPECT_EQ(counter.superScoreShown, 7);
    EXPECT_EQ(counter.previousSuperScoreShown, 4);

    // A skin's game counts against its base table's best score.
    cVudavivScoreCounter skin;
    skin.Init(20, 4500000, 0);
    // The previous best is the 4,000,000 the first counter wrote to node 2, so the order of the
    // two Init calls matters.
    EXPECT_EQ(skin.previousBest, 4000000);
    EXPECT_EQ(skin.newBest, 1);
    EXPECT_EQ(node(2).bestScore, 4500000);
    EXPECT_EQ(node(20).bestScore, 0);
    EXPECT_EQ(skin.multiplier, 1 + 1);
    EXPECT_EQ(skin.superScore, 4500000 + 3500000);

    // A game in another mode never raises the best score.
    cVudavivScoreCounter other;
    // 9,999,999 would beat table 5's 3,500,000, so only the mode keeps the best from rising.
    other.Init(5, 9999999, 3);
    EXPECT_EQ(other.mode, 3);
    EXPECT_EQ(other.newBest, 0);
    EXPECT_EQ(node(5).bestScore, 3500000);
}

TEST_F(ScoreCounterTest, HugeBestsAndBoardValuesSaturateInsteadOfWrapping) {
    // Half the maximum times 3 already exceeds 64 bits, as does table 5's maximum times 2, so the
    // products must saturate as well as their sum.
    node(2).bestScore = INT64_MAX / 2;
    node(2).installedSkins = 3;
    node(5).bestScore = INT64_MAX;
    node(5).installedSkins = 2;
    leaderboard.available = true;
    leaderboard.board.count = 2;
    // Neither value is marked as the player's own, so both go into the friends' total and overflow
    // it before the multiplier is applied.
    leaderboard.board.values[0] = INT64_MAX;
    leaderboard.board.values[1] = INT64_MAX;
    cVudavivScoreCounter counter;
    counter.Init(2, 0, 0);
    EXPECT_EQ(counter.superScore, INT64_MAX);
    EXPECT_EQ(counter.superScoreShown, INT64_MAX / cVudavivSuperScore::kScale);
    EXPECT_EQ(counter.friendsTotal, INT64_MAX);
    EXPECT_EQ(counter.wizardScore, INT64_MAX);
}

TEST_F(ScoreCounterTest, WizardScoreWaitsForTheLeaderboardData) {
    node(2).bestScore = 3000000;
    node(2).installedSkins = 1;
    cVudavivScoreCounter counter;
    counter.Init(2, 0, -4);
    // A negative mode is taken as 0.
    EXPECT_EQ(counter.mode, 0);
    EXPECT_FALSE(counter.validated);
    EXPECT_EQ(counter.wizardScore, 0);
    EXPECT_EQ(counter.ownLeaderboardValue, 0);

    leaderboard.available = true;
    leaderboard.board.count = 3;
    leaderboard.board.values[0] = 10;
    leaderboard.board.values[1] = 3; // the player's own entry
    leaderboard.board.own[1] = true;
    leaderboard.board.values[2] = 20;
    // The same counter asks again now that the board is there. The friends' total is 10 + 20 = 30
    // without the player's own 3, which is added once before the multiplier: 33.
    counter.ValidateWizardScore();
    EXPECT_TRUE(counter.validated);
    EXPECT_EQ(counter.friendsTotal, 30);
    EXPECT_EQ(counter.wizardScore, (30 + 3) * 1);

    cVudavivScoreCounter direct;
    // With the data already there, Init validates by itself and no separate call is needed.
    direct.Init(2, 0, 0);
    EXPECT_TRUE(direct.validated);
    EXPECT_EQ(direct.ownLeaderboardValue, 3);
}

} // namespace
