// The sensor element over a scripted body: signals, listener callbacks, the bag and its
// marker, resets, hot-seat saves and the logic-version gate of the bag refill.

#include "moksensor/SensorFixtures.h"

#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "glcore/support/SaveHarness.h"
#include "physics/PhysicsWorld.h"
#include "support/CountingNew.h"

#include <algorithm>

#include <gtest/gtest.h>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace sensor_test {

using namespace sensortest;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace {

constexpr float frame = 1.0f / 60.0f;

// Sensor "s" with taps on every signal, a running mode "mode" and two interfaces on "s".
Snippet SensorSnippet() {
    Snippet snippet(SensorClasses());
    snippet.Object("s", "HarnessScriptedSensor");
    for (const char* signal : {"entered", "leaved", "nothingInside", "inside", "empty"})
        Tap(snippet, "s", signal, "void");
    for (const char* signal : {"enteredList", "leavedList", "insideList"})
        Tap(snippet, "s", signal, "Qo::s64");
    snippet.Object("mode", "ResourceOwner");
    // Both interfaces belong to "mode", so they work only once that mode is activated, which SetUp
    // does.
    for (const char* key : {"i1", "i2"}) {
        snippet.Object(key, "SensorInterface").Property(key, "Owner", "mode").Property(key, "sensor", "s");
        for (const char* signal : {"entered", "leaved", "empty", "nothingInside"})
            Tap(snippet, key, signal, "void");
        for (const char* signal : {"enteredList", "leavedList", "insideFirst", "bagBits"})
            Tap(snippet, key, signal, "Qo::s64");
    }
    snippet.Object("l1", "HarnessSensorListener").Object("l2", "HarnessSensorListener");
    snippet.Object("l3", "HarnessSensorListener");
    return snippet;
}

class SensorTest : public ::testing::Test {
protected:
    // The logic version is fixed when the engine is built, so a derived fixture has to pass it
    // here. The default of 20 lies above version 11, from which a marked bag is kept.
    explicit SensorTest(int diridVersion = 20) : engine(diridVersion) {}
    void SetUp() override {
        gltest::LoadSnippet(engine, SensorSnippet());
        s = Find<HarnessScriptedSensor>(engine, "s");
        i1 = Find<GLSensorInterface>(engine, "i1");
        i2 = Find<GLSensorInterface>(engine, "i2");
        // Activation may fire signals of its own, so the logs are cleared after it.
        Find<GLResourceOwner>(engine, "mode")->Onactivate();
        ClearLogs();
    }
    void Frame(uint32_t mask) {
        s->scripted.Frame(mask);
        gltest::StepFrame(engine, frame);
    }
    HarnessSensorListener* L(const char* key) { return Find<HarnessSensorListener>(engine, key); }

    TestEngine engine;
    HarnessScriptedSensor* s = nullptr;
    GLSensorInterface* i1 = nullptr;
    GLSensorInterface* i2 = nullptr;
};

TEST_F(SensorTest, EntriesComeBeforeExitsAndEachListenerHearsOneCallbackWithTheWholeMask) {
    s->AddListener(L("l1"));
    s->AddListener(L("l2"));
    ClearLogs();
    // Mask 0b1010 is balls 1 and 3. The void signal fires once for the frame and the list signal
    // once per ball, lowest first, while each listener gets the whole mask in one call: 10.
    Frame(0b1010);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"s_entered.void=0", "s_enteredList.Qo::s64=1",
                                                 "s_enteredList.Qo::s64=3"}));
    EXPECT_EQ(HarnessSensorListener::Log(), (std::vector<std::string>{"l1:E:10", "l2:E:10"}));
    ClearLogs();

    // Ball 1 leaves while ball 5 enters: every entry first; ball 3 stays, so no empty.
    Frame(0b101000);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"s_entered.void=0", "s_enteredList.Qo::s64=5",
                                                 "s_leaved.void=0", "s_leavedList.Qo::s64=1"}));
    EXPECT_EQ(HarnessSensorListener::Log(),
              (std::vector<std::string>{"l1:E:32", "l2:E:32", "l1:L:2", "l2:L:2"}));
    ClearLogs();

    // A frame without change says nothing.
    Frame(0b101000);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(HarnessSensorListener::Log().empty());
}

TEST_F(SensorTest, TheLastBallLeavingGivesEmptyBetweenTheSensorsSignalsAndAfterTheInterfaces) {
    i1->OnsetOn();
    Frame(0b1000);
    ClearLogs();
    Frame(0);
    // The sensor puts empty between leaved and leavedList, the interface puts it last. Scripts may
    // rely on either order, so the full sequence is compared.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"s_leaved.void=0", "s_empty.void=0", "s_leavedList.Qo::s64=3",
                                        "i1_leaved.void=0", "i1_leavedList.Qo::s64=3", "i1_empty.void=0"}));
}

TEST_F(SensorTest, ABallInsideForOneFrameIsEnteredThenLeftInTheNext) {
    s->AddListener(L("l1"));
    ClearLogs();
    // The masks go 0, 4, 0: the first frame has the entry and the second the exit, and both
    // callbacks carry the same mask.
    Frame(0b100);
    Frame(0);
    EXPECT_EQ(HarnessSensorListener::Log(), (std::vector<std::string>{"l1:E:4", "l1:L:4"}));
}

TEST_F(SensorTest, ADetachedListenerStillHearsTheDispatchAndAnAttachedOneOnlyTheNext) {
    HarnessSensorListener* l1 = L("l1");
    HarnessSensorListener* l2 = L("l2");
    HarnessSensorListener* l3 = L("l3");
    s->AddListener(l1);
    s->AddListener(l2);
    // The reaction changes the list in the middle of the dispatch. Listener l2, already removed,
    // is still called for this entry and l3 is not; from the next frame on it is the other way
    // round. The reaction then clears itself so that it runs once.
    l1->reaction = [&](HarnessSensorListener&) {
        s->RemoveListener(l2);
        s->AddListener(l3);
        l1->reaction = nullptr;
    };
    ClearLogs();
    Frame(0b1);
    EXPECT_EQ(HarnessSensorListener::Log(), (std::vector<std::string>{"l1:E:1", "l2:E:1"}));
    ClearLogs();
    Frame(0);
    EXPECT_EQ(HarnessSensorListener::Log(), (std::vector<std::string>{"l1:L:1", "l3:L:1"}));
}

TEST_F(SensorTest, AListenerIsAttachedOnceAndRemovingAStrangerKeepsTheList) {
    EXPECT_TRUE(s->AddListener(L("l1")));
    EXPECT_FALSE(s->AddListener(L("l1")));
    // l2 was never attached. Removing it must neither drop l1 nor switch processing off, as
    // removing the last listener would.
    s->RemoveListener(L("l2"));
    ASSERT_EQ(s->Listeners.count, 1);
    EXPECT_TRUE(s->GetprocessEnabled());
}

TEST_F(SensorTest, FramesWithAStableListenerListDoNotAllocate) {
    // Writing a log line allocates, which would hide what the sensor itself does.
    HarnessSensorListener::Recording() = false;
    // Taps record into strings; this case runs on listeners alone.
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        GLTarget* object = engine.GetObject(i);
        // Overwriting the connections cuts the probes off from the signals.
        for (int k = 0; object && k < object->connectionCount; ++k)
            object->connections[k] = 0xFFFF;
    }
    s->AddListener(L("l1"));
    s->AddListener(L("l2"));
    // Two frames run before the count starts, one with entries and one with an exit, so that
    // storage needed on first use is already there.
    Frame(0b11);
    Frame(0b10);
    qotest::AllocationCounter counter;
    // The masks alternate between 0b110 and 0b101, so each of the 20 frames has an entry, and from
    // the second on an exit too. With the one entry from the frames before the count, l2 reaches
    // 21.
    for (int i = 0; i < 20; ++i)
        Frame(i % 2 ? 0b101 : 0b110);
    EXPECT_EQ(counter.allocations(), 0);
    HarnessSensorListener::Recording() = true;
    EXPECT_EQ(L("l2")->entries, 21);
}

TEST_F(SensorTest, TheFirstListenerFillsTheBagAndTheLastEmptiesIt) {
    // Balls 3 and 5 are inside, but without a listener the sensor does not process and its bag
    // stays 0.
    Frame(0b101000);
    EXPECT_FALSE(s->GetprocessEnabled());
    EXPECT_EQ(s->Bag, 0);
    i1->OnsetOn();
    EXPECT_TRUE(s->GetprocessEnabled());
    // The bag is filled from the balls already inside, not from entries: 0x8000 is the marker and
    // 0b101000 is 0x28, together 0x8028.
    EXPECT_EQ(s->Bag, 0x8000 | 0b101000);
    ClearLogs();
    // Each call hands out the lowest ball in the bag and takes it out: 3, then 5, then nothing is
    // left.
    for (int i = 0; i < 3; ++i)
        s->OngetSafeInsideListFirst();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"s_insideList.Qo::s64=3", "s_insideList.Qo::s64=5",
                                                 "s_nothingInside.void=0"}));
    // A ball taken out and still inside comes back only by leaving and entering again.
    Frame(0b101000);
    EXPECT_EQ(s->Bag, 0x8000);
    Frame(0b100000);
    Frame(0b101000);
    // Ball 3 left and came back, so it is in the bag again. Ball 5 stayed inside throughout and
    // remains taken out.
    EXPECT_EQ(s->Bag, 0x8000 | 0b1000);
    // i1 was the only listener, so processing stops and the marker goes too: the bag is 0, not
    // 0x8000.
    i1->OnsetOff();
    EXPECT_FALSE(s->GetprocessEnabled());
    EXPECT_EQ(s->Bag, 0);
}

TEST_F(SensorTest, OnlyTheMarkerInTheBagIsNothingInsideAndTheBagStays) {
    // The marker shares the bag with the ball bits. It must not be handed out as ball 15, nor be
    // lost when the bag is asked.
    s->Bag = 0x8000;
    ClearLogs();
    s->OngetSafeInsideListFirst();
    EXPECT_EQ(Lines(), std::vector<std::string>{"s_nothingInside.void=0"});
    EXPECT_EQ(s->Bag, 0x8000);
    // Bits above 15 are followed but never handed out.
    s->Bag = 0x18000;
    s->OngetSafeInsideListFirst();
    EXPECT_EQ(s->Bag, 0x18000);
}

TEST_F(SensorTest, BallFifteenNeverMovesTheMarker) {
    i1->OnsetOn();
    // Ball 15 has the same bit as the marker, 0x8000. Its entry adds nothing to the bag, and its
    // exit must not clear the bit, or the bag would look as if it had never been filled.
    Frame(1u << 15);
    EXPECT_EQ(s->Bag, 0x8000);
    Frame(0);
    EXPECT_EQ(s->Bag, 0x8000);
    Frame(0b1);
    Frame(0b1);
    // A second enable at version 11 or later keeps the bag.
    s->EnableProcess();
    EXPECT_EQ(s->Bag, 0x8001);
    // The slots keep the same rule when asked directly for ball 15.
    i1->OnremoveFromBag(15);
    i1->OninsertToBag(15);
    EXPECT_EQ(s->Bag, 0x8001);
}

TEST_F(SensorTest, BagSlotsActOnTheBallNumberModuloThirtyTwo) {
    struct Case {
        long long n;
        uint32_t bit;
    };
    // The number is taken modulo 32 and negatives wrap upwards: 37 - 32 = 5, -1 + 32 = 31, -27 +
    // 32 = 5.
    for (const Case& c : {Case{37, 1u << 5}, Case{-1, 1u << 31}, Case{-27, 1u << 5}, Case{3, 1u << 3}}) {
        s->Bag = 0x8000;
        i1->OninsertToBag(c.n);
        // Compared as unsigned because ball 31 uses the top bit.
        EXPECT_EQ(uint32_t(s->Bag), 0x8000u | c.bit) << c.n;
        i1->OnremoveFromBag(c.n);
        EXPECT_EQ(s->Bag, 0x8000) << c.n;
    }
}

TEST_F(SensorTest, AResetEmptiesListenersAndBag) {
    i1->OnsetOn();
    // A second listener next to the interface, so the reset has to drop both kinds.
    s->AddListener(L("l1"));
    Frame(0b11);
    s->Reset();
    EXPECT_EQ(s->Listeners.count, 0);
    EXPECT_EQ(s->Bag, 0);
    EXPECT_FALSE(s->GetprocessEnabled());
}

TEST_F(SensorTest, HotSeatSavesLeaveTheBagWithTheTable) {
    // Processing is switched on directly, without a listener, so the bag is in use when it is
    // saved.
    s->SetoriginalProcessEnabled(true);
    s->EnableProcess();
    s->Bag = 0x8008;
    // The flag marks a hot-seat save. Two saves are made from the same state, one with it and one
    // without, so the flag is their one difference.
    engine.userFlags.insert("HotseatSaveMode");
    const std::vector<unsigned char> hotSeat = gltest::SaveEngine(engine);
    engine.userFlags.clear();
    const std::vector<unsigned char> whole = gltest::SaveEngine(engine);
    // The bag now differs from both saves: after loading, 0x8002 means it was left alone and
    // 0x8008 means it was restored.
    s->Bag = 0x8002;
    // The flag is set for the load just as it was for the save, and cleared again before the whole
    // save is loaded.
    engine.userFlags.insert("HotseatSaveMode");
    ASSERT_TRUE(gltest::LoadEngine(engine, hotSeat));
    EXPECT_EQ(s->Bag, 0x8002);
    engine.userFlags.clear();
    ASSERT_TRUE(gltest::LoadEngine(engine, whole));
    EXPECT_EQ(s->Bag, 0x8008);
}

// A second enable and a load keep a marked bag from version 11 on; older logic refills it.
struct RefillCase {
    // The logic version to run, and the bag it must show after a second enable or a load when ball
    // 3 is inside but already taken out.
    int version;
    int32_t afterEnable;
};

class SensorRefillTest : public SensorTest, public ::testing::WithParamInterface<RefillCase> {
protected:
    // The parameter is known before the fixture is built, so the version can go straight to the
    // engine's constructor.
    SensorRefillTest() : SensorTest(GetParam().version) {}
};

TEST_P(SensorRefillTest, ASecondEnableAndALoadFollowTheVersionGate) {
    i1->OnsetOn();
    Frame(0b1000);
    // Ball 3 is taken out of the bag while still inside, leaving the marker alone. This is the
    // state in which keeping and refilling differ: 0x8000 when kept, 0x8008 when filled again from
    // the inside mask.
    s->OngetSafeInsideListFirst();
    EXPECT_EQ(s->Bag, 0x8000);
    s->EnableProcess();
    EXPECT_EQ(s->Bag, GetParam().afterEnable);

    // Older logic has just refilled the bag, so it is put back to the marker. The load then starts
    // from the same state as the enable did.
    s->Bag = 0x8000;
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_TRUE(s->GetprocessEnabled());
    EXPECT_EQ(s->Bag, GetParam().afterEnable);
}

// The two versions on either side of the gate, taken from the constant, so the cases move along if
// it changes.
INSTANTIATE_TEST_SUITE_P(Versions, SensorRefillTest,
                         ::testing::Values(RefillCase{GLConstants::sensorBagKept.firstVersionWith - 1,
                                                      0x8008},
                                           RefillCase{GLConstants::sensorBagKept.firstVersionWith, 0x8000}));

TEST(SensorWithoutBody, ReadsEveryMaskAsZeroAndAnswersNothingInside) {
    TestEngine engine;
    Snippet snippet(SensorClasses());
    // A plain "Sensor" has no scripted body. Processing is on from the start, so the frame below
    // does run over the missing body.
    snippet.Object("plain", "Sensor").Property("plain", "processEnabled", "True");
    Tap(snippet, "plain", "nothingInside", "void");
    gltest::LoadSnippet(engine, snippet);
    GLSensor* plain = Find<GLSensor>(engine, "plain");
    EXPECT_TRUE(plain->GetprocessEnabled());
    gltest::StepFrame(engine, frame);
    ClearLogs();
    plain->OngetInside();
    plain->OngetInsideList();
    plain->OngetInsideListFirst();
    plain->OngetSafeInsideListFirst();
    // nothingInside is the only signal tapped, so four lines mean that each of the four questions
    // was answered once.
    EXPECT_EQ(Lines().size(), 4u);
    // Filling from an empty mask leaves just the marker.
    EXPECT_EQ(plain->Bag, 0x8000);
}

} // namespace

// ---- over the real physics scene --------------------------------------------------------

namespace {

// One ball through a sphere sensor the size of the outlane's, at the game's slice: the
// frame in which it entered and the frame in which it left, and no frame with both.
struct RealCase {
    // Length of a frame in seconds; longer frames put more sub-steps between two looks at the
    // sensor.
    float frameTime;
    float speed;
    // The ball stands aside and is put inside the sensor for a single sub-step.
    bool blip;
};

class RealSceneTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealSceneTest, ABallRollingThroughGivesOneEntryAndLaterOneExit) {
    TestEngine engine;
    Snippet snippet(SensorClasses());
    snippet.Object("outlane", "HarnessScriptedSensor").Property("outlane", "processEnabled", "True");
    for (const char* signal : {"entered", "leaved"})
        Tap(snippet, "outlane", signal, "void");
    for (const char* signal : {"enteredList", "leavedList"})
        Tap(snippet, "outlane", signal, "Qo::s64");
    gltest::LoadSnippet(engine, snippet);
    qotest::PhysicsWorld world;
    // Without gravity the ball keeps its course along x. At speed 0.5 it reaches the sensor at 0.2
    // after roughly 0.4 seconds, well within the 120 frames.
    world.scene.gravity = Qo::Vector3_float();
    Physics::Sensor& physics = world.sphereSensor(Qo::Point3_float(0.2f, 0, 0), 0.01f);
    // Aside: just beyond the sensor's reach (0.01 + the ball's radius).
    const Qo::Point3_float aside(GetParam().blip ? 0.23f : 0.0f, 0, 0);
    Physics::Ball& ball = world.ball(aside, Qo::Vector3_float(GetParam().speed, 0, 0));
    int subStep = 0;
    if (GetParam().blip) {
        // The callback places the ball in the sensor after sub-step 3 and back aside after
        // sub-step 4, so one sub-step finds it inside. A frame of 1/60 holds about 13 slices of
        // 0.0012, so both moves fall into the first frame.
        world.scene.afterSubStep = [&] {
            ++subStep;
            const Qo::Point3_float at = subStep == 3 ? Qo::Point3_float(0.2f, 0, 0) : aside;
            // The previous position is set too, so the jump does not read as a movement from one
            // place to the other.
            if (subStep == 3 || subStep == 4)
                ball.position = ball.previousPosition = at;
        };
    }
    HarnessScriptedSensor* outlane = Find<HarnessScriptedSensor>(engine, "outlane");
    // The real physics sensor takes the place of the scripted body, whose masks are not used here.
    outlane->body = &physics;
    ClearLogs();
    int enteredFrame = -1, leftFrame = -1;
    for (int f = 0; f < 120; ++f) {
        // The physics runs first, so the engine step that follows reads the masks of this same
        // frame.
        world.scene.frame(GetParam().frameTime, 0.0012f);
        gltest::StepFrame(engine, GetParam().frameTime);
        const std::vector<std::string> lines = Lines();
        const bool in = std::find(lines.begin(), lines.end(), "outlane_entered.void=0") != lines.end();
        const bool out = std::find(lines.begin(), lines.end(), "outlane_leaved.void=0") != lines.end();
        // A ball that comes and goes within one frame must still be reported in two, or scripts
        // would get both signals at once.
        EXPECT_FALSE(in && out) << f;
        if (in) {
            // A second entry would find the frame number already set, so this also checks that
            // there is just one.
            EXPECT_EQ(enteredFrame, -1);
            EXPECT_EQ(lines,
                      (std::vector<std::string>{"outlane_entered.void=0", "outlane_enteredList.Qo::s64=0"}));
            enteredFrame = f;
        }
        if (out) {
            EXPECT_EQ(leftFrame, -1);
            EXPECT_EQ(lines,
                      (std::vector<std::string>{"outlane_leaved.void=0", "outlane_leavedList.Qo::s64=0"}));
            leftFrame = f;
        }
        // Cleared each time round, so the lines belong to one frame.
        ClearLogs();
    }
    // Stops here if the ball was never seen; with both numbers still at -1 the comparisons below
    // would mislead.
    ASSERT_GE(enteredFrame, 0);
    EXPECT_GT(leftFrame, enteredFrame);
    // Inside for a single sub-step: entered in that frame, left in the next.
    if (GetParam().blip) {
        EXPECT_EQ(leftFrame, enteredFrame + 1);
    }
}

// The rolling ball and the single sub-step visit, each at 60 and at 30 frames per second.
INSTANTIATE_TEST_SUITE_P(Frames, RealSceneTest,
                         ::testing::Values(RealCase{1.0f / 60.0f, 0.5f, false},
                                           RealCase{1.0f / 30.0f, 0.5f, false},
                                           RealCase{1.0f / 60.0f, 0.0f, true},
                                           RealCase{1.0f / 30.0f, 0.0f, true}));

} // namespace

} // namespace sensor_test
