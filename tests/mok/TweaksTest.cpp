/*
 * Checks how MOKTweaks answers gameplay queries and how its record survives saving, loading and
 * older save versions. The helpers Save and Load run one object through a DataBufferIOHandler over
 * a byte vector, so the tests can compare whole records as bytes. The query tests need no record.
 * The record tests start from hand-written golden bytes or from StoredStateWriter, which lays the
 * fields out for a chosen version. The last test covers the game end event, which copies share
 * with their original.
 */
#include "ZIvozo/MOK/Tweaks.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "writers/StoredStateWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The vector starts at the full room and is trimmed to the handler's position, so its final size
// is the number of bytes written. A room below the record's 23 bytes shows the cut.
Bytes Save(const MOKTweaks& t, size_t room = 64) {
    Bytes b(room);
    DataBufferIOHandler h(b.data(), int(b.size()));
    t.Save(h);
    b.resize(h.GetPosition());
    return b;
}

// Takes the bytes by value, so the handler works on a private buffer and the caller's golden
// record stays unchanged. The version is passed separately because the record itself doesn't hold
// it.
void Load(MOKTweaks& t, Bytes b, int version) {
    DataBufferIOHandler h(b.data(), int(b.size()));
    t.Load(h, version);
}

TEST(Tweaks, DefaultsChangeNothing) {
    MOKTweaks t;
    for (float x : {0.0f, 2.5f, -1.0f}) {
        EXPECT_EQ(t.ballSave.GetLength(x), x);
    }
    EXPECT_TRUE(t.ballSave.ShouldTurnOffAfterSave(true));
    EXPECT_FALSE(t.ballSave.ShouldTurnOffAfterSave(false));
    EXPECT_EQ(t.ballNumber.GetBallNum(3), 3);
    EXPECT_EQ(t.GetExtraPerBall(2), 2);
    EXPECT_TRUE(t.highScoresEnabled);
    EXPECT_FALSE(t.hasActiveBooster());
    // No table bound: the special game end never acts.
    t.Process();
    EXPECT_FALSE(t.specialEndReached);
}

TEST(Tweaks, OverridesByMode) {
    MOKTweaks t;
    t.ballSave.mode = 2;
    // Mode 2 ignores the given length and answers the largest finite float, so even a length of 0
    // becomes practically endless.
    EXPECT_EQ(t.ballSave.GetLength(0.0f), 3.4028235e38f);
    EXPECT_FALSE(t.ballSave.ShouldTurnOffAfterSave(true));
    t.ballSave.mode = 1;
    t.ballSave.factor = 0.5f;
    EXPECT_EQ(t.ballSave.GetLength(10.0f), 5.0f);
    EXPECT_TRUE(t.ballSave.ShouldTurnOffAfterSave(true));
    // Mode 1 adds its value, 3 + 2 = 5; mode 2 below answers its value whatever the table asks
    // for, so 3 becomes 1.
    t.ballNumber = {1, 2};
    EXPECT_EQ(t.ballNumber.GetBallNum(3), 5);
    t.ballNumber = {2, 1};
    EXPECT_EQ(t.ballNumber.GetBallNum(3), 1);
    t.extraPerBall = 2;
    EXPECT_EQ(t.GetExtraPerBall(1), 3);
    // extraPerBall is still 2 here, yet the answer is 0 and not 3: the ban wins over the bonus.
    t.noExtraBalls = true;
    EXPECT_EQ(t.GetExtraPerBall(1), 0);
}

TEST(Tweaks, CurrentRecordIsTheTwentyThreeByteGolden) {
    MOKTweaks t;
    t.forceFactorySettings = true;
    t.ballSave = {2, 1.5f};
    t.ballNumber = {1, 300}; // only the low byte survives
    t.noExtraBalls = true;
    t.instantBallout = false;
    t.extraPerBall = 4;
    t.highScoresEnabled = false;
    t.specialEndReached = true;
    t.specialEndTilted = false;
    t.specialGameEnd = {2, 0x0102030405060708LL};
    // Bytes follow the order of the assignments above, low byte first: 1.5f is 0x3FC00000 and so
    // reads 00 00 C0 3F, and 300 keeps 300 - 256 = 44.
    const Bytes golden = {1, 2, 0x00, 0x00, 0xC0, 0x3F, 1,    44,   1,    0,    4,   0,
                          1, 0, 2,    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(Save(t), golden);
    EXPECT_EQ(golden.size(), size_t(MOKTweaks::recordSize));

    MOKTweaks back;
    Load(back, golden, 38);
    // Saving the loaded object again compares every stored byte, including fields that have no
    // check of their own below.
    EXPECT_EQ(Save(back), golden);
    EXPECT_EQ(back.ballNumber.value, 44);
    EXPECT_FALSE(back.highScoresEnabled);
    EXPECT_EQ(back.specialGameEnd.threshold, 0x0102030405060708LL);

    // A record that does not fit is cut, never overrun.
    EXPECT_EQ(Save(t, 10).size(), 10u);
}

TEST(Tweaks, OlderRecordsReadTheirOwnFields) {
    qotest::StoredStateWriter w;
    w.tweaks.forceFactory = 1;
    w.tweaks.ballSaveMode = 1;
    w.tweaks.ballSaveFactor = 2.0f;
    w.tweaks.ballNumberMode = 2;
    w.tweaks.ballNumberValue = 3;
    w.tweaks.extraPerBall = 1;
    w.tweaks.noExtraBalls = 1;
    w.tweaks.highScores = 0;
    w.tweaks.endMode = 1;

    // Version 21: the fields from 22 and 34 keep their values.
    w.version = 21;
    MOKTweaks t;
    // These presets differ from the writer's values where both are set (noExtraBalls, highScores,
    // the end mode), so a field read by mistake would show.
    t.noExtraBalls = false;
    t.instantBallout = true;
    t.highScoresEnabled = true;
    t.specialEndTilted = true;
    t.specialGameEnd = {2, 60};
    Load(t, w.tweaksBytes(), 21);
    EXPECT_TRUE(t.forceFactorySettings);
    EXPECT_EQ(t.ballNumber.mode, 2);
    EXPECT_EQ(t.ballNumber.value, 3);
    EXPECT_EQ(t.extraPerBall, 1);
    EXPECT_FALSE(t.noExtraBalls);
    EXPECT_TRUE(t.instantBallout);
    EXPECT_TRUE(t.highScoresEnabled);
    EXPECT_TRUE(t.specialEndTilted);
    EXPECT_EQ(t.specialGameEnd.mode, 2);
    EXPECT_EQ(t.specialGameEnd.threshold, 60);

    // Version 18: the legacy record sets both override modes to 1; a zero factor makes every
    // ball save zero long.
    w.version = 18;
    w.tweaks.legacyBalls = 2;
    w.tweaks.ballSaveFactor = 0.0f;
    w.tweaks.extraPerBall = 3;
    MOKTweaks legacy;
    // Both flags start true, so the false results prove that the legacy load clears them.
    legacy.forceFactorySettings = true;
    legacy.instantBallout = true;
    Load(legacy, w.tweaksBytes(), 18);
    EXPECT_FALSE(legacy.forceFactorySettings);
    EXPECT_FALSE(legacy.instantBallout);
    EXPECT_EQ(legacy.ballNumber.GetBallNum(3), 5);
    EXPECT_EQ(legacy.ballSave.GetLength(10.0f), 0.0f);
    EXPECT_EQ(legacy.extraPerBall, 3);

    // Below 16 nothing is read; a cut record reads zeros.
    MOKTweaks old;
    old.extraPerBall = 9;
    Load(old, Bytes{5, 5, 5}, 15);
    EXPECT_EQ(old.extraPerBall, 9);
    MOKTweaks cut;
    cut.specialGameEnd.threshold = 77;
    // The two bytes fill the flag and the ball save mode; the remaining fields are overwritten
    // with zero, so the threshold doesn't keep its 77.
    Load(cut, Bytes{1, 2}, 38);
    EXPECT_TRUE(cut.forceFactorySettings);
    EXPECT_EQ(cut.ballSave.mode, 2);
    EXPECT_EQ(cut.ballSave.factor, 0.0f);
    EXPECT_EQ(cut.specialGameEnd.threshold, 0);
}

TEST(Tweaks, VersionGatesSplitWhereTheRecordsChange) {
    using namespace GLConstants;
    struct Case {
        const SaveVersionGate& gate;
        int first;
    } cases[] = {{tweaksLegacyRecord, 16},   {tableSaveStateButtonCount, 17}, {tableSaveStateGameBegin, 18},
                 {tweaksRecord, 20},         {tweaksSpecialGameEnd, 22},      {tableSaveStateStatistics, 23},
                 {tweaksBalloutSwitches, 34}};
    // Testing both sides of the boundary pins the exact version: tweaksRecord must refuse 19 and
    // accept 20.
    for (const Case& c : cases) {
        EXPECT_FALSE(savedWith(c.first - 1, c.gate)) << c.gate.fields;
        EXPECT_TRUE(savedWith(c.first, c.gate)) << c.gate.fields;
    }
}

struct Counter {
    int fired = 0;
    void On() { ++fired; }
};

TEST(Tweaks, ACopysEventReachesHandlersOfTheOriginal) {
    MOKTweaks original;
    Counter counter;
    // Only the original gets a handler, and before the copies are made. The copy and the object
    // assigned from it trigger once each, giving 2. The counter is declared first, so it outlives
    // the handler that points to it.
    PlatformLib::EventHandler<void()> handler(original.gameEndEvent,
                                              Qo::Delegate<void()>::create<Counter, &Counter::On>(counter));
    MOKTweaks copy(original);
    MOKTweaks assigned;
    assigned = copy;
    copy.gameEndEvent.Trigger();
    assigned.gameEndEvent.Trigger();
    EXPECT_EQ(counter.fired, 2);
}

} // namespace
