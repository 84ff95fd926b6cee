/*
 * Exercises integer and float numbers that are held between a minimum and a maximum. The tests
 * arrange a number with direct setters or a logic-file snippet, drive it through slots called by
 * name, and compare either its state or the texts that watched signals put in an event log. That
 * log is not tied to an engine, so it is cleared before each test and between steps whose events
 * must be told apart. Later tests cover random draws, reset, and what saving and loading carry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/RangedNumbers.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace ranged_number_test {

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

const Lines kSignals = {"old", "setted", "changed", "overflow", "underflow"};

class RangedNumberTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }

    // Watching starts last, so nothing done while setting up the number can reach the event log.
    IntRangedNumber* MakeInt(long long value, long long min, long long max) {
        auto* n = engine.Make<IntRangedNumber>("n");
        n->SetNumber(value);
        n->SetMin(min);
        n->SetMax(max);
        Watch(engine, n, kSignals);
        return n;
    }

    gltest::TestEngine engine;
};

TEST_F(RangedNumberTest, SetsBeyondALimitTakeTheLimitAndReportIt) {
    auto* n = MakeInt(5, 0, 10);
    Slot(n, "set", 15ll);
    EXPECT_EQ(Events(), Lines({"old 5", "setted 10", "changed 10", "overflow"}));
    ClearEvents();
    // The value already stands at 10 and 20 is cut to 10, so nothing changes and only the limit
    // signal is sent.
    Slot(n, "set", 20ll);
    EXPECT_EQ(Events(), Lines({"overflow"}));
    ClearEvents();
    Slot(n, "set", -3ll);
    EXPECT_EQ(Events(), Lines({"old 10", "setted 0", "changed 0", "underflow"}));
    ClearEvents();
    // 0 - 1 = -1 is cut back to 0, which is the current value, so again only the limit signal
    // comes.
    Slot(n, "dec1");
    EXPECT_EQ(Events(), Lines({"underflow"}));
    ClearEvents();
    Slot(n, "set", 10ll);
    ClearEvents();
    Slot(n, "inc1");
    EXPECT_EQ(Events(), Lines({"overflow"}));
    ClearEvents();
    Slot(n, "sub", 4ll);
    EXPECT_EQ(Events(), Lines({"old 10", "setted 6", "changed 6"}));
    ClearEvents();
    // These slots jump to the limits themselves: 6 to 0, then 0 to 10. Landing exactly on a limit
    // is not crossing it, so neither overflow nor underflow is expected.
    Slot(n, "setMin");
    Slot(n, "setMax");
    EXPECT_EQ(Events(), Lines({"old 6", "setted 0", "changed 0", "old 0", "setted 10", "changed 10"}));
    ClearEvents();
    // Division by zero sets nothing, so it reports no limit either.
    Slot(n, "div", 0ll);
    Slot(n, "mod", 0ll);
    EXPECT_EQ(Events(), Lines());
}

TEST_F(RangedNumberTest, MovingALimitCarriesTheOtherLimitAndTheValue) {
    // Every row starts from value 5 in the range 0 to 10; min, max and events are what must hold
    // after the call. A limit moved past its opposite drags that one along: a maximum of -4 pulls
    // the minimum from 0 to -4, and the value then drops from 5 to -4 with an overflow. Rows that
    // leave 5 inside the range expect no events.
    const struct {
        const char* slot;
        long long argument;
        long long min, max;
        Lines events;
    } cases[] = {
        {"setMaxValue", 3, 0, 3, {"old 5", "setted 3", "changed 3", "overflow"}},
        {"setMinValue", 12, 12, 12, {"old 5", "setted 12", "changed 12", "underflow"}},
        {"setMaxValue", -4, -4, -4, {"old 5", "setted -4", "changed -4", "overflow"}},
        {"setMinValue", -20, -20, 10, {}},
        {"setMaxValue", 7, 0, 7, {}},
        {"setMinValue", 5, 5, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + std::to_string(c.argument));
        ClearEvents();
        // A new engine for each row keeps limits moved by one case out of the next.
        gltest::TestEngine local;
        auto* n = local.Make<IntRangedNumber>("n");
        n->SetNumber(5);
        // The minimum is not set here; the rows that expect 0 rely on it as the default.
        n->SetMax(10);
        Watch(local, n, kSignals);
        Slot(n, c.slot, c.argument);
        EXPECT_EQ(n->GetMin(), c.min);
        EXPECT_EQ(n->GetMax(), c.max);
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(RangedNumberTest, CrossedLimitsFromALogicFileEndAfterOneSignal) {
    gltest::Snippet snippet({"IntRangedNumber", "FloatRangedNumber"});
    // With Min 10 above Max 0, every integer breaks at least one limit. A value must be corrected
    // once and not bounced between the two.
    snippet.Object("n", "IntRangedNumber").Property("n", "Min", "10").Property("n", "Max", "0");
    snippet.Object("f", "FloatRangedNumber").Property("f", "Number", "0.5");
    snippet.Property("f", "Min", "1.5").Property("f", "Max", "-1.5");
    gltest::LoadSnippet(engine, snippet);
    auto* n = gltest::Find<IntRangedNumber>(engine, "n");
    auto* f = gltest::Find<FloatRangedNumber>(engine, "f");
    Watch(engine, n, kSignals, "n.");
    Watch(engine, f, kSignals, "f.");
    // 5 is both above 0 and below 10. The overflow shows that the maximum is decided first, and
    // the resulting 0 is not checked against the minimum again. The snippet gives n no Number, and
    // this first set reports no old value.
    Slot(n, "set", 5ll);
    EXPECT_EQ(Events(), Lines({"n.setted 0", "n.changed 0", "n.overflow"}));
    ClearEvents();
    // -3 is not above the maximum 0, so the minimum applies and the value becomes 10.
    Slot(n, "set", -3ll);
    EXPECT_EQ(Events(), Lines({"n.old 0", "n.setted 10", "n.changed 10", "n.underflow"}));
    ClearEvents();
    // The drawn value is not known, so only the pattern is checked: one limit signal in all, and
    // it comes last, after any value signals.
    for (int i = 0; i < 20; ++i) {
        ClearEvents();
        Slot(n, "setRandom");
        const Lines events = Events();
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(events.back() == "n.overflow" || events.back() == "n.underflow");
        int limitSignals = 0;
        for (const std::string& e : events)
            limitSignals += e == "n.overflow" || e == "n.underflow";
        EXPECT_EQ(limitSignals, 1);
    }
    ClearEvents();
    Slot(f, "set", 0.0f);
    EXPECT_EQ(Events(), Lines({"f.old 0.5", "f.setted -1.5", "f.changed -1.5", "f.overflow"}));
}

// Ordered comparisons with NaN are false, so a NaN is neither above the maximum nor below the
// minimum and gets stored. The next ordinary value is limited as usual: 2 becomes 1.
TEST_F(RangedNumberTest, FloatNaNPassesTheLimitsUnchanged) {
    auto* f = engine.Make<FloatRangedNumber>("f");
    f->SetNumber(0.5f);
    f->SetMax(1.0f);
    Watch(engine, f, kSignals);
    Slot(f, "set", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Events(), Lines({"old 0.5", "setted nan", "changed nan"}));
    ClearEvents();
    Slot(f, "set", 2.0f);
    EXPECT_EQ(Events(), Lines({"old nan", "setted 1", "changed 1", "overflow"}));
}

TEST_F(RangedNumberTest, SeededRandomValuesCoverTheRangeEvenlyAndReplay) {
    // Each call seeds an engine of its own, so two calls with the same seed share no state and can
    // be compared as a replay.
    auto draws = [](uint32_t seed, int count) {
        gltest::TestEngine local;
        gltest::SeedRandom(seed, &local);
        auto* n = local.Make<IntRangedNumber>("n");
        n->SetMin(1);
        n->SetMax(6);
        std::vector<long long> values;
        for (int i = 0; i < count; ++i) {
            Slot(n, "setRandom");
            values.push_back(n->GetNumber());
        }
        return values;
    };
    const std::vector<long long> values = draws(1234, 6000);
    std::map<long long, int> counts;
    for (long long v : values)
        ++counts[v];
    ASSERT_EQ(counts.size(), 6u);
    for (const auto& [value, count] : counts) {
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 6);
        // 1000 expected; five standard deviations either way.
        EXPECT_NEAR(count, 1000, 150) << value;
    }
    EXPECT_EQ(draws(1234, 6000), values);
    EXPECT_NE(draws(99, 50), draws(1234, 50));
}

TEST_F(RangedNumberTest, RandomValuesStayWithinTheLimits) {
    gltest::SeedRandom(7, &engine);
    auto* whole = engine.Make<IntRangedNumber>("whole");
    // The full range holds 2^64 values, a count that does not fit in 64 bits. Seeing both signs
    // within 200 draws shows that the span did not collapse to one side.
    whole->SetMin(std::numeric_limits<long long>::min());
    whole->SetMax(std::numeric_limits<long long>::max());
    auto* f = engine.Make<FloatRangedNumber>("f");
    f->SetMin(-2.0f);
    f->SetMax(3.0f);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        Slot(whole, "setRandom");
        negative = negative || whole->GetNumber() < 0;
        positive = positive || whole->GetNumber() > 0;
        Slot(f, "setRandom");
        EXPECT_GE(f->GetNumber(), -2.0f);
        // The float maximum is exclusive, whereas integer draws can reach theirs, as the range 1
        // to 6 shows above.
        EXPECT_LT(f->GetNumber(), 3.0f);
    }
    EXPECT_TRUE(negative && positive);
    // A range of one value must still work: the draw gives 4 even though the number starts at 0,
    // outside the range.
    auto* single = MakeInt(0, 4, 4);
    Slot(single, "setRandom");
    EXPECT_EQ(single->GetNumber(), 4);
}

TEST_F(RangedNumberTest, DifferentRandomNeverRepeatsTheValue) {
    gltest::SeedRandom(42, &engine);
    auto* n = MakeInt(1, 1, 2);
    for (int i = 0; i < 50; ++i) {
        // Going back to 1 each time leaves 2 as the only different value in the range.
        n->SetNumber(1);
        Slot(n, "setDifferentRandom");
        ASSERT_EQ(n->GetNumber(), 2);
    }
    auto* f = engine.Make<FloatRangedNumber>("f");
    f->SetMax(1.0f);
    f->SetNumber(0.0f);
    for (int i = 0; i < 50; ++i) {
        const float before = f->GetNumber();
        Slot(f, "setDifferentRandom");
        ASSERT_NE(f->GetNumber(), before);
    }
    ClearEvents();
    // The only value in the range is the current one, so there is nothing different to draw and
    // the slot must return without a signal.
    n->SetMin(3);
    n->SetMax(3);
    n->SetNumber(3);
    Slot(n, "setDifferentRandom");
    EXPECT_EQ(Events(), Lines());
    // -0.0 and 0.0 compare equal, so this is a range without width. The value 5 stays, though it
    // lies outside the range.
    f->SetMin(-0.0f);
    f->SetMax(0.0f);
    f->SetNumber(5.0f);
    Slot(f, "setDifferentRandom");
    EXPECT_EQ(f->GetNumber(), 5.0f);
}

TEST_F(RangedNumberTest, ResetRestoresValueAndLimitsWithoutClampingOrSignals) {
    gltest::Snippet snippet({"IntRangedNumber"});
    // Number 50 lies above Max 10 on purpose: loading stores it as it is, and the reset must bring
    // back 50 and not 10.
    snippet.Object("n", "IntRangedNumber").Property("n", "Number", "50").Property("n", "Max", "10");
    gltest::LoadSnippet(engine, snippet);
    auto* n = gltest::Find<IntRangedNumber>(engine, "n");
    EXPECT_EQ(n->GetNumber(), 50);
    Watch(engine, n, kSignals);
    // This moves the maximum, the minimum and the value to -4, so the reset has all three to
    // restore.
    Slot(n, "setMaxValue", -4ll);
    Slot(n, "set", 8ll);
    ClearEvents();
    engine.Reset();
    EXPECT_EQ(n->GetNumber(), 50);
    EXPECT_EQ(n->GetMin(), 0);
    EXPECT_EQ(n->GetMax(), 10);
    EXPECT_EQ(Events(), Lines());
}

// Returns just the bytes the object itself writes, as hex; the length comes from the handler's
// position after saving.
std::string SavedRecord(GLTarget* object) {
    unsigned char area[256] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    object->Save(io, gltest::harnessSaveVersion);
    return gltest::ToHex(area, io.GetPosition());
}

TEST_F(RangedNumberTest, SaveAndLoadCarryTheValueAndBothLimits) {
    auto* n = MakeInt(5, 0, 10);
    // After the leading byte come the value 5 and the maximum 10, eight bytes each with the low
    // byte first. The minimum of 0 takes up no bytes.
    EXPECT_EQ(SavedRecord(n), "09 05 00 00 00 00 00 00 00 0a 00 00 00 00 00 00 00");
    auto* f = engine.Make<FloatRangedNumber>("f");
    f->SetMin(-1.0f);
    EXPECT_EQ(SavedRecord(f), "04 00 00 80 bf");
    n->SetMin(-2);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Raises the minimum, the maximum and the value to 20, so the load has to undo each of them.
    Slot(n, "setMinValue", 20ll);
    f->SetMin(0.0f);
    f->SetMax(4.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(n->GetNumber(), 5);
    EXPECT_EQ(n->GetMin(), -2);
    EXPECT_EQ(n->GetMax(), 10);
    EXPECT_EQ(f->GetMin(), -1.0f);
    // The maximum was 0 when saved and the record above has no bytes for it, so loading must put 0
    // back and not keep the 4.
    EXPECT_EQ(f->GetMax(), 0.0f);
}

TEST_F(RangedNumberTest, HotseatRestoreKeepsTheLimitsOfASharedNumber) {
    auto* shared = MakeInt(5, 0, 10);
    // The two numbers differ in this flag: the shared one sits out the hotseat save and load, the
    // other takes part.
    shared->SetskipHotseat(true);
    auto* own = engine.Make<IntRangedNumber>("own");
    own->SetNumber(5);
    own->SetMax(10);
    engine.userFlags.insert("HotseatSaveMode");
    const std::vector<unsigned char> player1 = gltest::SaveEngine(engine);
    // Both numbers go to value 3 and maximum 3 after the save. Loading must return only "own" to 5
    // and 10; the shared number keeps its value together with its limits.
    Slot(shared, "setMaxValue", 3ll);
    Slot(own, "setMaxValue", 3ll);
    ASSERT_TRUE(gltest::LoadEngine(engine, player1));
    EXPECT_EQ(shared->GetNumber(), 3);
    EXPECT_EQ(shared->GetMax(), 3);
    EXPECT_EQ(own->GetNumber(), 5);
    EXPECT_EQ(own->GetMax(), 10);
}

} // namespace

} // namespace ranged_number_test
