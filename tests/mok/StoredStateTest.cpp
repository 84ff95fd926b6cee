/*
 * Tests saving a table's game into a byte record and loading it back. A fixture builds a table on
 * service doubles, whose ball manager and nudge manager let a test set what is stored and count
 * what is triggered. Records come from the table's own save, or from a writer that wraps the
 * table's own state in fields a test can edit. Loads are then judged by the return value and by
 * the game they leave: restored, untouched or reset. Two tests use a bare table instead, and the
 * last ones also cover the timed game end and the debug snapshot.
 */
#include "corpus/StoredStateTable.h"
#include "mok/HostFixture.h"
#include "mok/PlayTableDoubles.h"

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/StoredStateServices.h"
#include "ZIvozo/MOK/TableServices/TableDebug.h"
#include "writers/StoredStateWriter.h"

#include <cstring>

namespace moktest {
namespace {

using Bytes = std::vector<uint8_t>;

// The ball manager's stored record: a length byte and that many bytes.
struct StoredBallManager : BallManagerDouble, BallManagerStoredStateService, TweaksLauncherService {
    // The default is stored as the four bytes 3, 1, 2, 3. The length is a single byte, so a test
    // must keep this to at most 255 entries.
    Bytes players = {1, 2, 3};
    // Raw bytes after the record, to make a state as large as a test needs.
    Bytes padding;
    // Returned as the launch sequence state, so a test can choose the launcher case without
    // running a launcher.
    int launchState = 0;
    void GetStoredState(DataBufferIOHandler& out) override {
        out.se_write<uint8_t>(uint8_t(players.size()));
        out.WriteBytes(players.data(), unsigned(players.size()));
        // The length byte does not count the padding and neither reader below consumes it, so it
        // serves to fill a buffer and not to be loaded again.
        if (!padding.empty())
            out.WriteBytes(padding.data(), unsigned(padding.size()));
    }
    // Moves past the record without touching players. The length is checked against the bytes left
    // before the position moves: a length of 4 with 3 bytes left returns false and leaves the
    // position just after the length byte.
    bool SkipStoredState(DataBufferIOHandler& in) override {
        const unsigned n = in.se_read<uint8_t>();
        if (in.HasFailed() || n > in.GetBytesLeft())
            return false;
        in.SetPosition(in.GetPosition() + n);
        return true;
    }
    // Unlike the skip, this replaces players before it knows whether the bytes are there, so a
    // short record returns false with players already overwritten. A length of 0 gives an empty
    // list and succeeds.
    bool SetStoredState(DataBufferIOHandler& in) override {
        const unsigned n = in.se_read<uint8_t>();
        players.assign(n, 0);
        return in.ReadBytes(players.data(), n) == n && !in.HasFailed();
    }
    int GetLaunchSequenceInitiated() override { return launchState; }
    bool GetAutoLaunch() override { return autoLaunch; }
};

// Counts activations instead of keeping a flag, so that a tilt given twice can be told from one
// given once.
struct TiltingNudge : NudgeManagerDouble, TweaksTiltService {
    float tilt = 0, limit = 3;
    int activated = 0;
    float GetTiltLimit() override { return limit; }
    float GetTilt() override { return tilt; }
    void SetTilt(float t) override { tilt = t; }
    void TiltActivated(bool) override { ++activated; }
};

// Hands the table its services. The shared doubles go first and the two assignments follow, so the
// ball manager and nudge manager of this file are the ones the table ends up with. The doubles
// pointer must be set before a table resolves through it.
struct Resolver : MOKServiceResolver {
    Doubles* doubles = nullptr;
    StoredBallManager ballManager;
    TiltingNudge nudge;
    void Resolve(GLTable& table, MOKServices& s) override {
        doubles->Resolve(table, s);
        s.ballManager = &ballManager;
        s.nudgeManager = &nudge;
    }
};

class StoredStateTest : public HostTest {
protected:
    Resolver resolver;
    PlayTableSeams seams;

    // Builds the table under test. The doubles pointer is set before the table receives the
    // resolver, and the logic file is written before Initialize. A test that needs other tweaks
    // changes them before calling this, because they are passed to the constructor.
    GLTable& Make() {
        resolver.doubles = &doubles;
        WriteLogic("game/GL/1", HostSnippet());
        table = std::make_unique<GLTable>(&info, 0, tweaks, 20, 2, 1, &resolver);
        table->Initialize();
        return *table;
    }
    // Saves into a roomy buffer, 65536 bytes by default, then trims it to the position the handler
    // reached. Without the trim, unused bytes at the end would count as part of the record and a
    // cut record could not be made by shortening it.
    Bytes Store(bool hash, size_t room = 1 << 16) {
        Bytes b(room);
        DataBufferIOHandler h(b.data(), int(b.size()));
        EXPECT_TRUE(table->GetStoredState(h, hash));
        b.resize(h.GetPosition());
        return b;
    }
    // Takes the record by value, so the caller's copy stays as it was and can be compared or used
    // again. The handler gets the exact size, which makes a record cut short run out of bytes.
    bool Restore(Bytes b, bool hash) {
        DataBufferIOHandler h(b.data(), int(b.size()));
        return table->SetStoredState(h, hash);
    }
    // The table state of a stored record written without hash.
    Bytes TableStateOf(const Bytes& record) {
        // The length sits at byte 5 as four bytes and the state starts at byte 9: a length of 100
        // means bytes 9 to 108. It is copied out because byte 5 is not aligned for a 32-bit read.
        uint32_t n = 0;
        std::memcpy(&n, record.data() + 5, 4);
        return Bytes(record.begin() + 9, record.begin() + 9 + n);
    }
    // A hand-built record around this table's own table state.
    qotest::StoredStateWriter Writer() {
        // Needs a table from Make, since it saves one to get a state that this table accepts. The
        // ball manager part is a lone zero length byte, which the double reads as no players.
        qotest::StoredStateWriter w;
        w.tableState = TableStateOf(Store(false));
        w.ballManager = {0};
        return w;
    }
    // The table's own layout hash for a version, into a hand-built record.
    void OwnHash(qotest::StoredStateWriter& w, unsigned version) {
        // The handler writes straight into the writer's 32 hash bytes. The version matters: the
        // caller passes the same one it gives the record.
        DataBufferIOHandler h(w.hash, 32);
        table->GetSaveGameHash(version).Write(h);
    }
    // Something of the running game that a refusal must leave alone.
    void MarkGame() {
        // The time and button 3 are set to values a reset table does not have, so the checks can
        // tell an untouched game from a reset one.
        table->SetTime(12.5f);
        table->SetOSBState(3, true, true, 9, GLStr::Ref("tex"), GLStr::Ref("off"));
    }
    void ExpectGameUntouched() {
        EXPECT_FLOAT_EQ(table->GetTime(), 12.5f);
        EXPECT_TRUE(table->GetOSBState(3).state);
        EXPECT_EQ(table->GetOSBState(3).position, 9);
    }
};

// Saves, changes what was saved, loads and saves again, once without and once with the hash. Equal
// bytes also cover the stored fields that have no check of their own below.
TEST_F(StoredStateTest, ARecordRestoresTheTableAndReSavesToEqualBytes) {
    Make();
    for (bool hash : {false, true}) {
        table->GameBegin();
        table->SetTime(42.0f);
        table->SetOSBState(2, true, false, 17, GLStr::Ref("button"), GLStr::Ref("grey"));
        table->GetTweaks().extraPerBall = 3;
        table->GetPlayTable()->score = 5000;
        resolver.ballManager.players = {9, 8, 7, 6};
        const Bytes first = Store(hash);
        ASSERT_EQ(first.size() > 32, true);

        // Every value changed here differs from the saved one, so a load that skipped a field
        // would be noticed. The game type is set to 3 because the load is expected to bring it
        // back to 0.
        table->SetOSBState(2, false, false, 0, GLStr(), GLStr());
        table->GetTweaks().extraPerBall = 0;
        resolver.ballManager.players = {};
        gameType = 3;
        ASSERT_TRUE(Restore(first, hash)) << hash;
        EXPECT_EQ(Store(hash), first);
        EXPECT_EQ(table->GetOSBState(2).position, 17);
        EXPECT_EQ(std::string(table->GetOSBState(2).texture.GetText()), "button");
        EXPECT_EQ(table->GetTweaks().extraPerBall, 3);
        EXPECT_EQ(resolver.ballManager.players, (Bytes{9, 8, 7, 6}));
        EXPECT_FLOAT_EQ(table->GetTime(), 42.0f);
        EXPECT_TRUE(table->IsStarted());
        EXPECT_EQ(table->GetPlayTable()->countdown, PlayTable::resumeFrames);
        EXPECT_EQ(gameType, 0);
    }
}

// The handler covers 40 bytes, too few for a record with its hash, and the save must report that
// instead of passing off a partial record as complete.
TEST_F(StoredStateTest, AFieldThatDoesNotFitFailsTheSave) {
    Make();
    Bytes b(40);
    DataBufferIOHandler h(b.data(), int(b.size()));
    EXPECT_FALSE(table->GetStoredState(h, true));
}

TEST_F(StoredStateTest, RefusedRecordsLeaveTheGameUntouched) {
    Make();
    const qotest::StoredStateWriter base = Writer();
    struct Case {
        const char* what;
        std::function<void(qotest::StoredStateWriter&)> edit;
        // Passed to the load as its own argument, apart from the record's withHash. That lets one
        // case carry a wrong hash and still be accepted because the load was not asked to check
        // it.
        bool hashFlag;
        bool accepted;
    } cases[] = {
        {"good", [](auto&) {}, false, true},
        {"hash mismatch from 36", [](auto& w) { w.withHash = true, w.version = 36, w.hash[0] = 1; }, true,
         false},
        {"hash mismatch below 36", [](auto& w) { w.withHash = true, w.version = 35, w.hash[0] = 1; }, true,
         false},
        {"own hash below 36", [this](auto& w) { w.withHash = true, w.version = 35, OwnHash(w, 35); }, true,
         true},
        {"hash mismatch at the current version",
         [](auto& w) { w.withHash = true, w.version = 38, w.hash[0] = 1; }, true, false},
        {"hash unchecked without the flag", [](auto& w) { w.version = 38, w.hash[0] = 1; }, false, true},
        {"another graphics version", [](auto& w) { w.gfx = 2; }, false, false},
        {"version 39", [](auto& w) { w.version = 39; }, false, false},
        {"table state longer than the record",
         [](auto& w) { w.overrideLength = true, w.lengthOverride = 1u << 30; }, false, false},
        {"multiplayer flag 2", [](auto& w) { w.multiplayer = 2; }, false, false},
        {"five players", [](auto& w) { w.players = 5; }, false, false},
    };
    // The game is marked again in every round because an accepted case replaces it. Each case
    // edits a fresh copy of the base record, so one edit cannot cause the refusal of the next.
    for (const Case& c : cases) {
        qotest::StoredStateWriter w = base;
        c.edit(w);
        MarkGame();
        EXPECT_EQ(Restore(w.build(), c.hashFlag), c.accepted) << c.what;
        if (!c.accepted)
            ExpectGameUntouched();
    }
}

// Counterpart of the refused records: these failures come once loading has begun to replace the
// game. The old game is then gone, and what must remain is a reset table that has not started, not
// a half-loaded one.
TEST_F(StoredStateTest, ALaterFailureLeavesAResetTable) {
    Make();
    qotest::StoredStateWriter w = Writer();
    Bytes cut = w.build();
    cut.resize(cut.size() - 2); // the game-begin time breaks off
    MarkGame();
    EXPECT_FALSE(Restore(cut, false));
    EXPECT_FLOAT_EQ(table->GetTime(), 0.0f);
    EXPECT_FALSE(table->GetOSBState(3).state);
    EXPECT_FALSE(table->IsStarted());

    // A table state the table refuses.
    w = Writer();
    // Only the table state is shortened here. The marks are set anew, because the first failure
    // already reset them and a time of 0 would prove nothing.
    w.tableState.resize(3);
    MarkGame();
    EXPECT_FALSE(Restore(w.build(), false));
    EXPECT_FLOAT_EQ(table->GetTime(), 0.0f);
}

TEST_F(StoredStateTest, ButtonsFollowTheRecordsVersion) {
    Make();
    qotest::StoredStateWriter w = Writer();
    for (int i = 0; i < 7; ++i)
        w.buttons[size_t(i)] = {true, true, uint8_t(i + 1), "t" + std::to_string(i), ""};
    // Fills all seven buttons with position 40, which no record entry uses (they hold 1 to 7), so
    // a button the load failed to touch stands out.
    auto allSet = [&]() {
        for (int i = 0; i < 7; ++i)
            table->SetOSBState(i, true, true, 40, GLStr::Ref("x"), GLStr::Ref("y"));
    };

    // Version 16: five entries, no count; 5 and 6 reset.
    w.version = 16;
    allSet();
    ASSERT_TRUE(Restore(w.build(), false));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table->GetOSBState(i).position, i + 1) << i;
    for (int i = 5; i < 7; ++i) {
        EXPECT_FALSE(table->GetOSBState(i).state) << i;
        EXPECT_EQ(table->GetOSBState(i).position, 0) << i;
    }

    // Count 0: all seven reset.
    w.version = 38;
    w.buttonCount = 0;
    allSet();
    ASSERT_TRUE(Restore(w.build(), false));
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(table->GetOSBState(i).enabled) << i;

    // Entries past seven are read and dropped; the fields after them stay in step.
    w.buttonCount = -1;
    // A load that stopped after seven entries would take the bytes of the eighth for the next
    // field, and the 6 set below would not come back.
    w.buttons.resize(9);
    w.tweaks.extraPerBall = 6;
    ASSERT_TRUE(Restore(w.build(), false));
    EXPECT_EQ(table->GetTweaks().extraPerBall, 6);
}

TEST_F(StoredStateTest, StatisticsAndGameBeginFollowTheVersion) {
    Make();
    qotest::StoredStateWriter w = Writer();
    w.statistics.clear();
    // Built field by field as 8 + 4 + 4 + 1 + 8 = 25 bytes; the order and widths must match what
    // the statistics reader expects.
    qotest::StoredStateWriter::le<uint64_t>(w.statistics, 700);
    qotest::StoredStateWriter::le<float>(w.statistics, 3.0f);
    qotest::StoredStateWriter::le<uint32_t>(w.statistics, 1);
    qotest::StoredStateWriter::le<uint8_t>(w.statistics, 1);
    qotest::StoredStateWriter::le<uint64_t>(w.statistics, 700);
    w.gameBegin = 4.0f;

    w.version = 23;
    ASSERT_TRUE(Restore(w.build(), false));
    EXPECT_EQ(table->GetStatistics().GetTotal(), 700u);
    EXPECT_FLOAT_EQ(table->GetGameBeginTime(), 4.0f);

    // Loaded right after version 23 on the same table, so a total of 0 shows that the earlier 700
    // is cleared, not merely left unread.
    w.version = 22;
    ASSERT_TRUE(Restore(w.build(), false));
    EXPECT_EQ(table->GetStatistics().GetTotal(), 0u);
    EXPECT_EQ(table->GetStatistics().GetCount(), 0);

    // The time of 4 from the previous load must not survive either: below version 18 the
    // game-begin time becomes negative. Version 18 is the first tested that takes it from the
    // record.
    w.version = 17;
    ASSERT_TRUE(Restore(w.build(), false));
    EXPECT_LT(table->GetGameBeginTime(), 0.0f);
    w.version = 18;
    ASSERT_TRUE(Restore(w.build(), false));
    EXPECT_FLOAT_EQ(table->GetGameBeginTime(), 4.0f);
}

TEST_F(StoredStateTest, TheSpecialGameEndTiltsOnceAfterItsTime) {
    // Set before Make, which passes the tweaks to the table. The 60 is the number of seconds after
    // the game begins.
    tweaks.specialGameEnd = {2, 60};
    Make();
    table->GameBegin();
    // The threshold counts from here and not from time zero: 59.9 seconds later nothing happens,
    // at 60.0 the tilt comes. The second Process call after that must not tilt again.
    const float begin = table->GetGameBeginTime();
    table->SetTime(begin + 59.9f);
    table->GetTweaks().Process();
    EXPECT_EQ(resolver.nudge.activated, 0);
    table->SetTime(begin + 60.0f);
    table->GetTweaks().Process();
    table->GetTweaks().Process();
    EXPECT_EQ(resolver.nudge.activated, 1);
    EXPECT_TRUE(table->GetTweaks().specialEndTilted);
    EXPECT_FLOAT_EQ(resolver.nudge.tilt, 3.0f);

    // In launcher state 2 without automatic launch the event fires instead, every frame the
    // condition holds.
    struct Counter {
        int fired = 0;
        void On() { ++fired; }
    } counter;
    // Declared after the counter, so it is destroyed before the object it calls.
    PlatformLib::EventHandler<void()> handler(table->GetTweaks().gameEndEvent,
                                              Qo::Delegate<void()>::create<Counter, &Counter::On>(counter));
    // The time still stands at 60 seconds after the begin, so the condition holds at once. Two
    // Process calls give two events, while the activation count keeps the 1 from the first half.
    table->GetTweaks().Reset();
    resolver.ballManager.launchState = 2;
    resolver.ballManager.autoLaunch = false;
    table->GetTweaks().Process();
    table->GetTweaks().Process();
    EXPECT_EQ(counter.fired, 2);
    EXPECT_EQ(resolver.nudge.activated, 1);
}

TEST_F(StoredStateTest, ThresholdZeroActsBeforeAnyGame) {
    // Neither GameBegin nor SetTime is called, so a threshold of 0 has to be met by a table that
    // has not started.
    tweaks.specialGameEnd = {2, 0};
    Make();
    table->GetTweaks().Process();
    EXPECT_EQ(resolver.nudge.activated, 1);
}

// The fuzz target's table (product code only, no logic, no model) takes its own records.
TEST_F(StoredStateTest, ATableWithoutLogicOrModelRestoresItsOwnRecord) {
    qotest::StoredStateTable host;
    GLTable& bare = host.table;
    bare.GameBegin();
    bare.SetTime(bare.GetGameBeginTime() + 3.0f);
    bare.SetOSBState(0, true, true, 5, GLStr::Ref("a"), GLStr::Ref("b"));
    // The second round saves the table that the first round restored, so a load that damaged the
    // game would also show there.
    for (bool hash : {false, true}) {
        Bytes b(1 << 16);
        DataBufferIOHandler out(b.data(), int(b.size()));
        ASSERT_TRUE(bare.GetStoredState(out, hash));
        b.resize(out.GetPosition());
        DataBufferIOHandler in(b.data(), int(b.size()));
        ASSERT_TRUE(bare.SetStoredState(in, hash)) << hash;
        EXPECT_EQ(bare.GetOSBState(0).position, 5);
        Bytes again(1 << 16);
        DataBufferIOHandler out2(again.data(), int(again.size()));
        ASSERT_TRUE(bare.GetStoredState(out2, hash));
        again.resize(out2.GetPosition());
        EXPECT_EQ(again, b);
    }
    // Drops the saved state held under this host's context, so that it does not outlast the test.
    userProfile.tableNodeAlt(qotest::StoredStateTable::contextId)->savedState =
        PlatformLib::RCOReference<DataBuffer>();
}

// The fuzz table makes its own ball manager, so a record's players' block reaches its reader:
// a hand-built hot-seat block resumes the second player's turn, a bad one refuses the record.
TEST_F(StoredStateTest, ATableWithoutLogicReadsAHandBuiltPlayersBlock) {
    qotest::StoredStateTable host;
    GLTable& bare = host.table;
    // The real ball manager, not the double, because its own reader of the players' block is under
    // test. It is checked for null since the whole test works through it.
    auto* manager = dynamic_cast<BallManager*>(bare.GetSingleton(GLStr::Ref("BallManager"), false));
    ASSERT_NE(manager, nullptr);
    // The table's own record in the second player's turn gives the states; the writer builds
    // the block around them with the first player's score.
    manager->Players = 2;
    // Players are numbered from 0, so 1 is the second player's turn.
    manager->Player = 1;
    Bytes own(1 << 16);
    DataBufferIOHandler out(own.data(), int(own.size()));
    ASSERT_TRUE(bare.GetStoredState(out, false));
    own.resize(out.GetPosition());
    // Cleared after the save, so that the 2 and 1 expected after the load can come only from the
    // record.
    manager->Players = 0;
    manager->Player = 0;
    uint32_t length = 0;
    std::memcpy(&length, own.data() + 5, 4);
    qotest::StoredStateWriter two;
    two.tableState.assign(own.begin() + 9, own.begin() + 9 + length);
    two.withPlayerBlock = true;
    two.playerBlock = qotest::StoredStateWriter::playerBlockOf(own);
    ASSERT_EQ(two.playerBlock.count, 2);
    ASSERT_GT(two.playerBlock.slots[1].state.size(), 0u) << "the current player's state is stored";
    // Put into the slot of the player whose turn it is not, to show that waiting players' slots
    // are read too.
    two.playerBlock.slots[0].score = 300;
    Bytes record = two.build();
    DataBufferIOHandler in(record.data(), int(record.size()));
    ASSERT_TRUE(bare.SetStoredState(in, false));
    EXPECT_EQ(manager->Players, 2);
    EXPECT_EQ(manager->Player, 1);
    EXPECT_EQ(manager->GetStoredScore(0), 300u);
    EXPECT_EQ(manager->GetPlayerScore(0), 300);

    struct Case {
        const char* what;
        void (*edit)(qotest::StoredStateWriter::PlayerBlock&);
    } cases[] = {
        {"five players", [](qotest::StoredStateWriter::PlayerBlock& b) { b.count = 5; }},
        {"current not below the count",
         [](qotest::StoredStateWriter::PlayerBlock& b) { b.count = 1, b.current = 1; }},
        {"a state past the record's end",
         [](qotest::StoredStateWriter::PlayerBlock& b) { b.slots[3].length = 1 << 16; }},
    };
    // Starts from the accepted record each time, so the single edit is the reason for the refusal.
    // With a count of 1, a current player of 1 is already out of range. The 2 and 1 left by the
    // good load must stay.
    for (const Case& c : cases) {
        qotest::StoredStateWriter w = two;
        c.edit(w.playerBlock);
        Bytes bad = w.build();
        DataBufferIOHandler refused(bad.data(), int(bad.size()));
        EXPECT_FALSE(bare.SetStoredState(refused, false)) << c.what;
        EXPECT_EQ(manager->Players, 2) << c.what;
        EXPECT_EQ(manager->Player, 1) << c.what;
    }
    userProfile.tableNodeAlt(qotest::StoredStateTable::contextId)->savedState =
        PlatformLib::RCOReference<DataBuffer>();
}

// The debug interface's snapshot keeps the previous one when the state does not fit its
// megabyte, and restores only what the table accepts.
TEST_F(StoredStateTest, DebugSnapshotBeyondItsBufferKeepsThePreviousOne) {
    Make();
    auto* debug = dynamic_cast<TableDebugInterface*>(
        GLTarget::Create(table.get(), GLStr::Ref("TableDebugInterface"), GLStr::Ref("dbg"), true));
    ASSERT_NE(debug, nullptr);
    debug->OndebugSave();
    // Kept as a pointer and compared by identity further down: a replaced snapshot would be
    // another buffer.
    DataBuffer* first = debug->GetSnapshot();
    ASSERT_NE(first, nullptr);
    // The padding alone is as large as the whole snapshot buffer, so the state cannot fit,
    // whatever the other fields take.
    resolver.ballManager.padding.assign(TableDebugInterface::snapshotSize, 7);
    debug->OndebugSave();
    EXPECT_EQ(debug->GetSnapshot(), first);
    resolver.ballManager.padding.clear();
    // Differs from the snapshot's 1, 2, 3, so the load has something visible to bring back.
    resolver.ballManager.players = {9};
    debug->OndebugLoad();
    EXPECT_EQ(resolver.ballManager.players, (Bytes{1, 2, 3}));
    // Made after the logic file, so the table's teardown does not run its destructor.
    debug->~TableDebugInterface();
}

} // namespace
} // namespace moktest
