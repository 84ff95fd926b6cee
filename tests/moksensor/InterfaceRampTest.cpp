// Sensor interfaces under real game modes, the ramp's timing and switching, the ball-mask
// splitter, and the save round trip of everything a sensor unit keeps.

#include "moksensor/SensorFixtures.h"

#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "glcore/support/SaveHarness.h"

#include <gtest/gtest.h>

using namespace sensortest;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;
using Texts = std::vector<std::string>;

namespace {

// Step length in seconds that Frame() and the save test hand to StepFrame.
constexpr float frame = 1.0f / 60.0f;

// Mode "a" (priority 1) with interface "i" (OffLeaved, AutoOff) and ramp "r" (head h, tail
// t, off o); mode "b" (priority 10) with the exclusive interface "ib" on the same sensor.
Snippet UnitSnippet() {
    Snippet snippet(SensorClasses());
    // Scripted sensors let a test dictate which balls are inside as a bit mask, so no geometry is
    // involved.
    for (const char* key : {"s", "h", "t", "o"})
        snippet.Object(key, "HarnessScriptedSensor");
    snippet.Object("a", "ResourceOwner").Property("a", "priority", "1");
    snippet.Object("b", "ResourceOwner").Property("b", "priority", "10");
    snippet.Object("i", "SensorInterface")
        .Property("i", "Owner", "a")
        .Property("i", "sensor", "s")
        .Property("i", "OffLeaved", "True")
        .Property("i", "AutoOff", "True");
    snippet.Object("ib", "SensorInterface")
        .Property("ib", "Owner", "b")
        .Property("ib", "sensor", "s")
        .Property("ib", "Exclusive", "True");
    // A tapped signal shows up in Lines() as object_signal.type=value, in the order it was
    // emitted. Void signals carry no payload and read as 0, for example i_entered.void=0.
    for (const char* signal : {"entered", "leaved", "empty", "nothingInside"})
        Tap(snippet, "i", signal, "void");
    for (const char* signal : {"enteredList", "leavedList", "insideFirst", "bagBits"})
        Tap(snippet, "i", signal, "Qo::s64");
    snippet.Object("r", "Ramp")
        .Property("r", "Owner", "a")
        .Property("r", "head", "h")
        .Property("r", "tail", "t")
        .Property("r", "off", "o")
        .Property("r", "threshold", "3.0");
    Tap(snippet, "r", "hit", "void");
    Tap(snippet, "r", "hitWithBall", "Qo::s64");
    snippet.Object("bits", "Bits2Balls");
    for (const char* signal : {"balls", "first", "count"})
        Tap(snippet, "bits", signal, "Qo::s64");
    Tap(snippet, "bits", "empty", "void");
    return snippet;
}

// Loads the unit into an engine and resolves the nodes by their snippet names. Nothing is active
// after SetUp, so a test that needs mode "a" running has to activate it first.
class UnitTest : public ::testing::Test {
protected:
    // The version is fixed at construction because SetUp loads the snippet into an engine that
    // already exists; RampGateTest passes its own value here.
    explicit UnitTest(int diridVersion = 20) : engine(diridVersion) {}
    void SetUp() override {
        gltest::LoadSnippet(engine, UnitSnippet());
        s = Find<HarnessScriptedSensor>(engine, "s");
        h = Find<HarnessScriptedSensor>(engine, "h");
        t = Find<HarnessScriptedSensor>(engine, "t");
        o = Find<HarnessScriptedSensor>(engine, "o");
        a = Find<GLResourceOwner>(engine, "a");
        b = Find<GLResourceOwner>(engine, "b");
        i = Find<GLSensorInterface>(engine, "i");
        r = Find<Ramp>(engine, "r");
        // Whatever loading emitted must not count towards a test's expected lines.
        ClearLogs();
    }
    // Bit n of the mask stands for ball n. The mask has to be set before the step, since listeners
    // hear of it through the sensor while the engine runs.
    void Frame(HarnessScriptedSensor* sensor, uint32_t mask) {
        sensor->scripted.Frame(mask);
        gltest::StepFrame(engine, frame);
    }
    // The sensor reports the balls to the ramp at the engine time given.
    void At(float time, HarnessScriptedSensor* sensor, uint32_t balls) {
        // The time comes first because the ramp stamps the entry with it: a head pass at 20.0 is
        // later found as exactly 20.0 in EnteredTimes.
        engine.SetTime(time);
        r->EnteredCB(sensor, balls);
    }

    TestEngine engine;
    HarnessScriptedSensor *s = nullptr, *h = nullptr, *t = nullptr, *o = nullptr;
    GLResourceOwner *a = nullptr, *b = nullptr;
    GLSensorInterface* i = nullptr;
    Ramp* r = nullptr;
};

TEST_F(UnitTest, SwitchingOnReportsTheBallsInsideAtOnceAndOffReportsThemLeft) {
    // Balls 1 and 4 are inside before the interface listens, so the lines below can come only from
    // switching on. The plain signal appears once, ahead of one list line per ball in ascending
    // order.
    Frame(s, 0b10010);
    a->Onactivate();
    ClearLogs();
    i->OnsetOn();
    EXPECT_EQ(Lines(), (Texts{"i_entered.void=0", "i_enteredList.Qo::s64=1", "i_enteredList.Qo::s64=4"}));
    ClearLogs();
    // A repeated setOn changes no state and therefore reports nothing again.
    i->OnsetOn();
    EXPECT_TRUE(Lines().empty());
    i->OnsetOff();
    // The balls are still inside: no empty.
    EXPECT_EQ(Lines(), (Texts{"i_leaved.void=0", "i_leavedList.Qo::s64=1", "i_leavedList.Qo::s64=4"}));
    EXPECT_FALSE(s->HasListener(i));
}

TEST_F(UnitTest, SetOnWhilePausedOnlyRemembersItAndContinueAttaches) {
    Frame(s, 0b100);
    a->Onactivate();
    b->Onactivate();
    ASSERT_TRUE(a->IsPaused());
    ClearLogs();
    i->OnsetOn();
    EXPECT_TRUE(Lines().empty());
    // While paused, State stays false and SavedState holds the wish; continuing turns it into
    // State, attaches the listener and reports ball 2, which was inside the whole time.
    EXPECT_FALSE(i->State);
    EXPECT_TRUE(i->SavedState);
    EXPECT_FALSE(s->HasListener(i));
    b->Ondeactivate();
    EXPECT_TRUE(s->HasListener(i));
    EXPECT_TRUE(i->State);
    EXPECT_EQ(Lines(), (Texts{"i_entered.void=0", "i_enteredList.Qo::s64=2"}));
}

TEST_F(UnitTest, DeactivationWithAutoOffEmitsNothingAndDetaches) {
    Frame(s, 0b100);
    a->Onactivate();
    i->OnsetOn();
    ClearLogs();
    // Ball 2 is still inside and OffLeaved is set, yet no leaved follows, unlike an explicit
    // setOff. SavedState is cleared too, whereas a pause keeps it.
    a->Ondeactivate();
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(i->State);
    EXPECT_FALSE(i->SavedState);
    EXPECT_FALSE(s->HasListener(i));
    // A callback reaching an interface whose mode does not run says nothing.
    i->EnteredCB(s, 0b1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UnitTest, BagSlotsWorkWhateverTheStateAndNeverShowTheMarker) {
    // Balls 3 and 5 plus the marker bit 0x8000. The bag reads as 8 + 32 = 40 because the marker is
    // masked out of the signal, though it stays in the field.
    s->Bag = 0x8000 | 0b101000;
    i->OngetBagBits();
    // Off: the ball is taken out silently.
    i->OngetSafeInsideFirst();
    EXPECT_EQ(Lines(), (Texts{"i_bagBits.Qo::s64=40"}));
    EXPECT_EQ(s->Bag, 0x8000 | 0b100000);
    a->Onactivate();
    i->OnsetOn();
    ClearLogs();
    // Ball 3 went silently while the interface was off, so ball 5 is the first one left; the
    // second call finds no ball and says nothingInside.
    i->OngetSafeInsideFirst();
    i->OngetSafeInsideFirst();
    i->OngetBagBits();
    EXPECT_EQ(Lines(), (Texts{"i_insideFirst.Qo::s64=5", "i_nothingInside.void=0", "i_bagBits.Qo::s64=0"}));
}

TEST_F(UnitTest, RampHitsOnlyWithinTheThreshold) {
    a->Onactivate();
    r->OnsetOn();
    At(10.0f, h, 0b1);
    // 12.5 - 10.0 = 2.5 lies under the threshold of 3.0. The later pair gives exactly 3.0, and
    // these values are exact in float, so that check really sits on the boundary.
    At(12.5f, t, 0b1);
    EXPECT_EQ(Lines(), (Texts{"r_hit.void=0", "r_hitWithBall.Qo::s64=0"}));
    ClearLogs();
    // Exactly the threshold is no hit, and the entry stays.
    At(20.0f, h, 0b1);
    At(23.0f, t, 0b1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(r->EnteredTimes[0], 20.0f);
    // No head pass, no hit; head then off cancels.
    At(30.0f, t, 0b10);
    At(31.0f, h, 0b10);
    At(31.5f, o, 0b10);
    At(32.0f, t, 0b10);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(UnitTest, RampReportsBallsOfOneTailStepInOrderAndGrowsItsTimes) {
    a->Onactivate();
    r->OnsetOn();
    // Balls 0 and 2 in one mask: each gets its own hit and hitWithBall pair before the next ball
    // is handled.
    At(1.0f, h, 0b101);
    At(2.0f, t, 0b101);
    EXPECT_EQ(Lines(),
              (Texts{"r_hit.void=0", "r_hitWithBall.Qo::s64=0", "r_hit.void=0", "r_hitWithBall.Qo::s64=2"}));
    r->Reset();
    // Emptying the table makes ball 5 grow it from nothing to six entries.
    r->EnteredTimes.removeAll();
    At(3.0f, h, 1u << 5);
    ASSERT_EQ(r->EnteredTimes.count, 6);
    for (int n = 0; n < 5; ++n)
        EXPECT_LE(r->EnteredTimes[n], -1.7014117e38f) << n;
    EXPECT_EQ(r->EnteredTimes[5], 3.0f);
}

TEST_F(UnitTest, RampThroughItsSensorsListensOnlyWhileTheOwnerRuns) {
    a->Onactivate();
    r->OnsetOn();
    EXPECT_TRUE(h->HasListener(r) && t->HasListener(r) && o->HasListener(r));
    // Here the balls travel through the sensors instead of At(), which proves the attachment as
    // well as the timing.
    Frame(h, 0b1);
    Frame(t, 0b1);
    EXPECT_EQ(Lines(), (Texts{"r_hit.void=0", "r_hitWithBall.Qo::s64=0"}));
    ClearLogs();
    b->Onactivate();
    ASSERT_TRUE(a->IsPaused());
    // Paused is not running: balls change nothing.
    r->EnteredCB(h, 0b100);
    EXPECT_TRUE(r->EnteredTimes.count < 3);
    b->Ondeactivate();
    EXPECT_TRUE(h->HasListener(r));
    a->Ondeactivate();
    r->EnteredCB(h, 0b100);
    EXPECT_TRUE(r->EnteredTimes.count < 3);
    EXPECT_TRUE(Lines().empty());
}

// setOn with the owner stopped switches old tables only; Deallocate leaves the sensor from
// version 2 on.
struct RampGateCase {
    int version;
    bool stateAfterSetOn;
    bool listensAfterDeallocate;
};

class RampGateTest : public UnitTest, public ::testing::WithParamInterface<RampGateCase> {
protected:
    RampGateTest() : UnitTest(GetParam().version) {}
};

TEST_P(RampGateTest, VersionGatesOnBothSides) {
    // The owner is still stopped at this point, which is what the first gate looks at.
    r->OnsetOn();
    EXPECT_EQ(r->State, GetParam().stateAfterSetOn);
    a->Onactivate();
    // Set is called directly because setOn may have left the ramp off, and the second half needs
    // it attached in every row.
    r->Set(true);
    ASSERT_TRUE(h->HasListener(r));
    r->Deallocate(GLInterfaceCast<GLResource>(h));
    EXPECT_EQ(h->HasListener(r), GetParam().listensAfterDeallocate);
}

// Two rows straddle each gate, so a shift by one version in either constant fails. The third row
// already expects the sensor to be left, since the Deallocate gate comes at an earlier version
// than the setOn gate.
INSTANTIATE_TEST_SUITE_P(
    Versions, RampGateTest,
    ::testing::Values(RampGateCase{GLConstants::rampLeavesDeallocatedSensor.firstVersionWith - 1, true, true},
                      RampGateCase{GLConstants::rampLeavesDeallocatedSensor.firstVersionWith, true, false},
                      RampGateCase{GLConstants::rampSwitchNeedsRunningOwner.firstVersionWith - 1, true,
                                   false},
                      RampGateCase{GLConstants::rampSwitchNeedsRunningOwner.firstVersionWith, false, false}));

TEST_F(UnitTest, Bits2BallsSplitsTheLowThirtyTwoBits) {
    struct Case {
        long long value;
        Texts expected;
    };
    // 0x24 is bits 2 and 5: first follows the lowest ball directly, and count closes the list. Bit
    // 40 lies above the range and behaves like 0. The negative value has bits 31 to 63 set, but
    // only bit 31 counts, giving a count of 1.
    const Case cases[] = {
        {0x24,
         {"bits_balls.Qo::s64=2", "bits_first.Qo::s64=2", "bits_balls.Qo::s64=5", "bits_count.Qo::s64=2"}},
        {0, {"bits_count.Qo::s64=0", "bits_empty.void=0"}},
        {1ll << 40, {"bits_count.Qo::s64=0", "bits_empty.void=0"}},
        {-1ll << 31, {"bits_balls.Qo::s64=31", "bits_first.Qo::s64=31", "bits_count.Qo::s64=1"}},
    };
    Bits2Balls* bits = Find<Bits2Balls>(engine, "bits");
    for (const Case& c : cases) {
        ClearLogs();
        bits->Onbits(c.value);
        EXPECT_EQ(Lines(), c.expected) << c.value;
    }
}

TEST_F(UnitTest, ListenersKeepRampsAndDropStrangersAndRepeats) {
    a->Onactivate();
    r->OnsetOn();
    i->OnsetOn();
    // The null and the second r are dropped while the order of the rest is kept, leaving r and
    // then i.
    Qo::DynamicArray<GLSensorInterfaceBase*> loaded;
    loaded.add(r);
    loaded.add(nullptr);
    loaded.add(r);
    loaded.add(i);
    s->SetListeners(loaded);
    ASSERT_EQ(s->Listeners.count, 2);
    EXPECT_EQ(s->Listeners[0], r);
    EXPECT_EQ(s->Listeners[1], i);
    loaded.destroy();
    // The provider takes every listener class under the interface's signature.
    GLSensorListenerPVP provider;
    EXPECT_TRUE(provider.Accepts(r->desc));
    EXPECT_TRUE(provider.Accepts(i->desc));
    EXPECT_FALSE(provider.Accepts(s->desc));
    // The text is built from pointer and length, so the comparison does not rely on a terminating
    // zero.
    EXPECT_EQ(std::string(provider.GetSignature().GetText(), size_t(provider.GetSignature().GetLength())),
              "SensorInterface");
}

// Bag, listeners with a ramp among them, interface states and ramp times come back equal,
// in both byte orders, and the ramp still hits after the load.
TEST_F(UnitTest, SaveRoundTripKeepsTheUnitAndTheRampStillHits) {
    a->Onactivate();
    r->OnsetOn();
    i->OnsetOn();
    // Ball 0 has passed the head but not the tail, so the save is taken with a hit still pending.
    Frame(h, 0b1);
    Frame(s, 0b110);
    s->OngetSafeInsideListFirst();
    ASSERT_EQ(h->Listeners.count, 1);
    for (unsigned order : {0u, 1u}) {
        const std::string before = gltest::DumpEngine(engine);
        const std::vector<unsigned char> bytes = gltest::SaveEngine(engine, order);
        // The fresh engine has the same nodes in their initial state, so a matching dump has to
        // come from the saved bytes.
        TestEngine fresh;
        gltest::LoadSnippet(fresh, UnitSnippet());
        ASSERT_TRUE(gltest::LoadEngine(fresh, bytes)) << order;
        EXPECT_EQ(gltest::DumpEngine(fresh), before) << order;
        Ramp* loadedRamp = Find<Ramp>(fresh, "r");
        HarnessScriptedSensor* tail = Find<HarnessScriptedSensor>(fresh, "t");
        ASSERT_TRUE(tail->HasListener(loadedRamp));
        // Lines() is not tied to one engine, so output from loading has to go before the hit is
        // checked.
        ClearLogs();
        // Only the tail is scripted here. The hit depends on the restored head time, the ramp's
        // state and its listener entry, as neither setOn nor activate is called on the fresh
        // engine.
        tail->scripted.Frame(0b1);
        gltest::StepFrame(fresh, frame);
        EXPECT_EQ(Lines(), (Texts{"r_hit.void=0", "r_hitWithBall.Qo::s64=0"})) << order;
    }
}

} // namespace
