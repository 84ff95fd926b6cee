// The stopwatch: readings against the engine clock, the Paused override, reset and load.

#include <gtest/gtest.h>

#include <vector>

#include "ZIvozo/Common/LogicControl/Stopper.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// Moves an engine clock by hand and reads a stopwatch through its slots, collecting what it
// signals. The fixture connects the "time" signal to a probe before the engine is initialised; the
// probe's reaction appends each value to readings. Tests then follow one pattern: ClockTo sets the
// time, Start marks the beginning and Read asks for a reading and returns the newest one. A reset,
// a save or a load between these steps shows which state survives.
class StopperTest : public ::testing::Test {
protected:
    void SetUp() override {
        HarnessProbe::Log().clear();
        stopper = engine.Make<Stopper>("watch");
        probe = engine.Make<HarnessProbe>("p");
        EXPECT_TRUE(GLTarget::Connect(stopper, GLStr::Ref("time"), probe, GLStr::Ref("float"), 0));
        probe->reactions["float"] = [this](HarnessProbe&, const void* p) {
            readings.push_back(*static_cast<const float*>(p));
        };
        engine.Initialize();
        engine.PostInitialize();
    }
    void TearDown() override { HarnessProbe::Log().clear(); }

    // Moves the clock to the time through the frame stepper.
    void ClockTo(float time) { gltest::StepFrame(engine, time - engine.GetTime()); }
    void Start() { stopper->GetSlot(stopper->FindSlot(GLStr::Ref("start"))).handler.Call(&zero); }
    // Calls the "getTime" slot and relies on the signal arriving before the call returns. An empty
    // list fails the expectation without ending the function, so -1.0f is returned in that case to
    // keep back() off an empty vector.
    float Read() {
        stopper->GetSlot(stopper->FindSlot(GLStr::Ref("getTime"))).handler.Call(&zero);
        EXPECT_FALSE(readings.empty());
        return readings.empty() ? -1.0f : readings.back();
    }

    TestEngine engine;
    Stopper* stopper = nullptr;
    HarnessProbe* probe = nullptr;
    std::vector<float> readings;
    const long long zero = 0;
};

TEST_F(StopperTest, DescriptorPinsTheVocabulary) {
    gltest::ClassVocabulary golden;
    golden.name = "Stopper";
    golden.properties = {{"Paused", "float", 2}};
    golden.slots = {{"start", "void"}, {"getTime", "void"}};
    golden.signals = {{"time", "float"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Stopper::GetDescStatic(), golden));
}

TEST_F(StopperTest, ReadingsFollowPausedStartAndClock) {
    struct Case {
        const char* what;
        float paused;
        float startAt; // negative: no start
        float readAt;
        float expected;
    };
    // A Paused value above 0 wins over the clock, started or not; 0 and -1 leave the measurement
    // in force, as in 7.5 - 5 = 2.5. In the last row a start at clock 0 counts as none, so the
    // reading at 4 is 0 and not 4.
    const Case cases[] = {
        {"before any start", 0.0f, -1.0f, 4.0f, 0.0f},
        {"measured", 0.0f, 5.0f, 7.5f, 2.5f},
        {"paused replaces the measurement", 3.0f, 5.0f, 7.5f, 3.0f},
        {"paused without a start", 3.0f, -1.0f, 9.0f, 3.0f},
        {"negative paused is not used", -1.0f, 5.0f, 7.5f, 2.5f},
        {"a start at clock 0 is no start", 0.0f, 0.0f, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes first because it clears the previous row's start and would also drop a
        // Paused value set before it.
        engine.Reset();
        stopper->SetPaused(c.paused);
        if (c.startAt >= 0.0f) {
            ClockTo(c.startAt);
            Start();
        }
        ClockTo(c.readAt);
        EXPECT_EQ(Read(), c.expected);
    }
}

TEST_F(StopperTest, GetTimeNeverStopsAndStartRestarts) {
    ClockTo(5.0f);
    Start();
    ClockTo(6.0f);
    EXPECT_EQ(Read(), 1.0f);
    EXPECT_EQ(Read(), 1.0f);
    ClockTo(6.5f);
    // A new start replaces the old one: the next reading is 7.5 - 6.5 = 1, where the first start
    // would give 2.5.
    Start();
    ClockTo(7.5f);
    EXPECT_EQ(Read(), 1.0f);
    EXPECT_EQ(readings.size(), 3u);
}

TEST(Stopper, APausedValueFromTheLogicFileSurvivesTheResetsAndStartsItPaused) {
    TestEngine engine;
    gltest::Snippet snippet({"Stopper"});
    snippet.Object("watch", "Stopper").Property("watch", "Paused", "3.0");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* stopper = gltest::Find<Stopper>(engine, "watch");
    ASSERT_NE(stopper, nullptr);
    // The value applies at once, without a start: a stopwatch given Paused 3.0 in the file reads
    // 3.0.
    EXPECT_EQ(stopper->GetReading(), 3.0f);
    // A load may change it; the next reset brings the file's value back.
    stopper->SetPaused(0.0f);
    engine.Reset();
    EXPECT_EQ(stopper->GetPaused(), 3.0f);
}

TEST_F(StopperTest, ResetDropsARunTimePausedAndTheStart) {
    ClockTo(5.0f);
    Start();
    stopper->SetPaused(3.0f);
    engine.Reset();
    EXPECT_EQ(stopper->GetPaused(), 0.0f);
    // If the run-time Paused had survived the reset, this reading would be 3.0.
    ClockTo(2.0f);
    EXPECT_EQ(Read(), 0.0f);
}

TEST_F(StopperTest, SaveHoldsPausedOnly) {
    std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Hash slot, clock, then the stopper's bitmap (Paused at its default) and the probe's
    // empty record.
    ASSERT_EQ(bytes.size(), 32u + 4u + 1u);
    EXPECT_EQ(bytes.back(), 0x00);

    stopper->SetPaused(3.0f);
    bytes = gltest::SaveEngine(engine);
    ASSERT_EQ(bytes.size(), 32u + 4u + 1u + 4u);
    // The first 36 bytes are skipped. 01 is the bitmap with the Paused bit set, and 00 00 40 40 is
    // 3.0f with its low byte first.
    EXPECT_EQ(gltest::ToHex(std::vector<unsigned char>(bytes.begin() + 36, bytes.end())), "01 00 00 40 40");

    stopper->SetPaused(0.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(stopper->GetPaused(), 3.0f);
}

TEST_F(StopperTest, StartLaterThanTheLoadedClockReadsZero) {
    ClockTo(2.0f);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    ClockTo(10.0f);
    Start();
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    ASSERT_EQ(engine.GetTime(), 2.0f);
    // The start is remembered across the load and measured against the loaded clock.
    EXPECT_EQ(stopper->GetStartTime(), 10.0f);
    // The start at 10 lies ahead of the loaded clock of 2, and the reading is 0, not -8. Once the
    // clock passes the start, measuring resumes: 12.5 - 10 = 2.5.
    EXPECT_EQ(Read(), 0.0f);
    ClockTo(12.5f);
    EXPECT_EQ(Read(), 2.5f);
}

} // namespace
