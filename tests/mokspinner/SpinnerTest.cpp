// The spinner element over a placed body, its turn counter and its angle follower: the
// logic-file vocabulary, sizes and save layout, the body parameters, resets, the detector's
// events over posed frames, the switches and their restore after a load.

#include "mokspinner/SpinnerFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"

using namespace spinnertest;
using gltest::ClassVocabulary;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace {

constexpr float frame = 1.0f / 60.0f;
// Ten of these steps make up one frame of 1/60 s, which is the default step count of Frame()
// below.
constexpr float h = 1.0f / 600.0f;

// ---- vocabulary and registration ----------------------------------------------------------

ClassVocabulary InterfaceBase(const std::string& name) {
    // Both interfaces begin with these properties and slots. The callers append their own members
    // behind them, so the order here is part of what the comparison checks.
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = {{"originalProcessEnabled", "bool", 2},
                         {"processEnabled", "bool", 2},
                         {"Owner", "ResourceOwnerBase", 0},
                         {"AutoOn", "bool", 0},
                         {"AutoOff", "bool", 0},
                         {"Exclusive", "bool", 2}};
    golden.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}};
    return golden;
}

TEST(SpinnerVocabularyTest, TheThreeClassesHaveTheirMembersInOrderWithTheGroupedArrays) {
    ClassVocabulary element;
    element.name = "Spinner";
    // The listed size is what a plain type name gets: "HarnessPlacedSpinner" has eight slots,
    // while a suffix such as X3 asks for another count.
    element.multiSizes = {8};
    element.interfaces = {"GLResource"};
    element.properties = {{"geometry", "GLStr", 2},    {"mass", "float", 2},
                          {"friction0", "float", 2},   {"friction1", "float", 2},
                          {"friction2", "float", 2},   {"MomentOfInertiaInverse", "float", 2},
                          {"CenterOfMass", "float", 2}};
    // The slot number is the outer loop, so the four values of slot 0 come before those of slot 1.
    // With the seven scalars in front and the registration speed behind, this makes 7 + 32 + 1 =
    // 40 properties. The trailing arguments give the array's base name and the index in it.
    for (int k = 0; k < 8; ++k)
        for (const char* base : {"SpringAngle_", "SpringStrength_", "LimitAngle_", "LimitBounce_"})
            element.properties.emplace_back(base + std::to_string(k), "float", 2, 0, 0xFFFFFFFFu, base, k);
    element.properties.emplace_back("contactRegistrationVelocity", "float", 2);
    element.slots = {{"setFriction0", "float"}, {"setFriction1", "float"}, {"setFriction2", "float"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GLSpinner::GetDescStatic(), element));

    ClassVocabulary counter = InterfaceBase("SpinnerInterface");
    counter.properties.emplace_back("LastProcessEnabled", "bool", 3);
    counter.properties.emplace_back("Last", "s64", 3);
    counter.properties.emplace_back("Resource", "Spinner", 2);
    counter.slots.insert(counter.slots.end(),
                         {{"setOn", "void"}, {"setOff", "void"}, {"set", "bool"}, {"getRotation", "void"}});
    counter.signals = {{"rotate", "Qo::s64"}, {"RotationPosition", "float"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SpinnerInterface::GetDescStatic(), counter));

    ClassVocabulary follower = InterfaceBase("SpinnerInterfaceNG");
    follower.multiSizes = {8};
    follower.properties.insert(follower.properties.end(), {{"LastProcessEnabled", "bool", 3},
                                                           {"LastRot", "float", 3},
                                                           {"LastDelta", "float", 3},
                                                           {"MaxDelta", "float", 3},
                                                           {"SummaRotation", "float", 3},
                                                           {"Resource", "Spinner", 2},
                                                           {"autoAngleReport", "bool", 2},
                                                           {"deltaLimit", "float", 2},
                                                           {"stopDeltaLimit", "float", 2}});
    // The switches are grouped by slot as well: SpringEnable_1 follows LimitEnable1_0, not
    // SpringEnable_0.
    for (int k = 0; k < 8; ++k)
        for (const char* base : {"SpringEnable_", "LimitEnable0_", "LimitEnable1_"})
            follower.properties.emplace_back(base + std::to_string(k), "bool", 2, 0, 0xFFFFFFFFu, base, k);
    follower.slots.insert(follower.slots.end(), {{"setOn", "void"},
                                                 {"setOff", "void"},
                                                 {"set", "bool"},
                                                 {"getAngle", "void"},
                                                 {"enableSpring", "Qo::s64"},
                                                 {"disableSpring", "Qo::s64"},
                                                 {"enableLimit0", "Qo::s64"},
                                                 {"disableLimit0", "Qo::s64"},
                                                 {"enableLimit1", "Qo::s64"},
                                                 {"disableLimit1", "Qo::s64"},
                                                 {"lock", "void"},
                                                 {"unlock", "void"},
                                                 {"isLocked", "void"}});
    follower.signals = {{"Angle", "float"},
                        {"RotationStopped", "void"},
                        {"RotationStoppedWithSpeed", "float"},
                        {"RotationStartForward", "void"},
                        {"RotationStartBackward", "void"},
                        {"TurnAround", "void"},
                        {"Contact", "Physics::Contact"},
                        {"Locked", "bool"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SpinnerInterfaceNG::GetDescStatic(), follower));
}

TEST(SpinnerVocabularyTest, TheElementAndItsInterfacesRegisterOneAfterAnotherInThatOrder) {
    TestEngine engine; // puts the registrars in their fixed order
    const GLTypeInitializer& types = GLTypeInitializer::Get();
    int element = -1;
    for (int i = 0; i < types.GetCount(); ++i)
        if (types.GetRegistrar(i) == &GLSpinner::GetDescStatic)
            element = i;
    // Without a match element is still -1, and the lookups below would then compare entries 0 and
    // 1 of the registry.
    ASSERT_GE(element, 0);
    EXPECT_EQ(types.GetRegistrar(element + 1), &SpinnerInterface::GetDescStatic);
    EXPECT_EQ(types.GetRegistrar(element + 2), &SpinnerInterfaceNG::GetDescStatic);
    EXPECT_STREQ(types.GetClassName(element), "GLSpinner");
}

// ---- the element ----------------------------------------------------------------------------

TEST(GLSpinnerTest, TheSizeBoundsTheSlotsAppliedAndSavedAndIsClampedToEight) {
    struct Case {
        const char* type;
        int size;
        int appliedSprings; // slots 0 to 4 all carry an angle
    };
    // A count of 0 in a type name means the class's first size, so size 0 comes from Create.
    const Case cases[] = {{"HarnessPlacedSpinnerX3", 3, 3},
                          {"HarnessPlacedSpinnerX12", 8, 5},
                          {"HarnessPlacedSpinner", 8, 5},
                          {"", 0, 0}};
    for (const Case& c : cases) {
        TestEngine engine;
        Snippet snippet({c.type[0] ? c.type : "HarnessPlacedSpinner"});
        snippet.Object("sp", c.type[0] ? c.type : "HarnessPlacedSpinner");
        // The angles run from 0.25 to 1.25, so none is zero and an applied slot can be told from
        // an untouched one by the counting loop.
        for (int i = 0; i < 5; ++i)
            snippet.Property("sp", "SpringAngle_" + std::to_string(i), std::to_string(0.25 * (i + 1)))
                .Property("sp", "SpringStrength_" + std::to_string(i), "40");
        HarnessPlacedSpinner* sp = nullptr;
        if (c.type[0]) {
            gltest::LoadSnippet(engine, snippet);
            sp = Find<HarnessPlacedSpinner>(engine, "sp");
        } else {
            // The empty type name marks the size 0 case, which skips the snippet loader. The angle
            // therefore has to be set by hand, and before InitializeGeometry(), after which the
            // body is expected to exist. Slot 0 already lies beyond the size, so its angle must
            // not show up in the body.
            sp = engine.Make<HarnessPlacedSpinner>("sp", "", 0);
            sp->SetSpringAngle_(0, 0.25f);
            engine.InitializeGeometry();
        }
        ASSERT_NE(sp, nullptr) << c.type;
        EXPECT_EQ(sp->size, c.size) << c.type;
        ASSERT_NE(sp->GetBody(), nullptr) << c.type;
        int applied = 0;
        // The comparison yields 0 or 1, so the sum counts springs that differ from an empty slot
        // in stiffness or target angle.
        for (const Physics::SpinnerSpring& spring : sp->GetBody()->springs)
            applied += spring.stiffness == 40.0f || spring.targetAngle != 0;
        EXPECT_EQ(applied, c.appliedSprings) << c.type;
        // Nothing is enabled by the element itself.
        EXPECT_EQ(sp->GetBody()->flags, 0u) << c.type;
    }
}

TEST(GLSpinnerTest, TheSaveRecordListsTheGroupedSlotsBelowTheSizeOnly) {
    TestEngine engine;
    Snippet snippet({"HarnessPlacedSpinnerX3"});
    snippet.Object("sp", "HarnessPlacedSpinnerX3")
        .Property("sp", "mass", "20")
        .Property("sp", "SpringAngle_1", "0.5")
        .Property("sp", "LimitBounce_2", "0.25")
        .Property("sp", "SpringAngle_4", "1"); // beyond the size: kept, never saved
    gltest::LoadSnippet(engine, snippet);
    auto* sp = Find<HarnessPlacedSpinner>(engine, "sp");
    unsigned char bytes[64] = {};
    DataBufferIOHandler io(bytes, int(sizeof bytes));
    sp->Save(io, gltest::harnessSaveVersion);
    // 20 properties: geometry, mass, three frictions, moment, centre, then slot by slot
    // angle/strength/limit/bounce for slots 0-2, then the registration speed. Bits 1 (mass),
    // 11 (SpringAngle_1) and 18 (LimitBounce_2); floats little-endian.
    const std::vector<unsigned char> golden = {0x02, 0x08, 0x04, 0x00, 0x00, 0xA0, 0x41, 0x00,
                                               0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E};
    // Twenty properties need a bitmap of three bytes, and three changed floats add twelve, fifteen
    // in all. 00 00 A0 41 is 20, 00 00 00 3F is 0.5 and 00 00 80 3E is 0.25. Properties left at
    // their defaults have a clear bit and no bytes.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + io.GetPosition()), golden);

    // Size 0: seven scalars and the speed only, one bitmap byte.
    auto* none = engine.Make<HarnessPlacedSpinner>("none", "", 0);
    // If slot 0 were part of the record, this change would set a bit and add four bytes. The
    // expected length of 1 shows that the size alone decides which slots are listed.
    none->SetSpringAngle_(0, 0.5f);
    DataBufferIOHandler io0(bytes, int(sizeof bytes));
    none->Save(io0, gltest::harnessSaveVersion);
    EXPECT_EQ(io0.GetPosition(), 1u);
    EXPECT_EQ(none->GetSerializableProprtyNum(gltest::harnessSaveVersion), 8);
}

TEST(GLSpinnerTest, TheBodyTakesTheParametersAndOnlyDefinedSlots) {
    TestEngine engine;
    Snippet snippet({"HarnessPlacedSpinner"});
    snippet.Object("sp", "HarnessPlacedSpinner")
        .Property("sp", "LimitAngle_0", "0.7")
        .Property("sp", "LimitBounce_0", "0.5")
        .Property("sp", "LimitAngle_1", "-1.7014117e38")
        .Property("sp", "LimitBounce_1", "0.5")
        .Property("sp", "LimitAngle_2", "-1.7e38")
        .Property("sp", "contactRegistrationVelocity", "0.5");
    gltest::LoadSnippet(engine, snippet);
    auto* sp = Find<HarnessPlacedSpinner>(engine, "sp");
    Physics::Spinner* body = sp->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, 0.01f); // 10 / 1000
    EXPECT_EQ(body->inverseMomentOfInertia, 20000.0f);
    EXPECT_EQ(body->centreOfMassOffset, 0.005f);
    EXPECT_EQ(body->friction[0], 1.5f);
    EXPECT_EQ(body->friction[1], 0.0f);
    EXPECT_EQ(body->friction[2], 0.015f);
    EXPECT_EQ(body->contactReportThreshold, 0.5f);
    EXPECT_EQ(body->limits[0].angle, 0.7f);
    EXPECT_EQ(body->limits[0].bounce, 0.5f);
    // The body holds the sine and cosine along with the angle, so code that changes a limit's
    // angle has to renew these two as well.
    EXPECT_EQ(body->limits[0].sine, std::sin(0.7f));
    EXPECT_EQ(body->limits[0].cosine, std::cos(0.7f));
    // At the unset bound nothing is written; just above it the slot counts as defined.
    EXPECT_EQ(body->limits[1].bounce, 0.0f);
    EXPECT_EQ(body->limits[2].angle, -1.7e38f);

    // The slot writes the property and the live body together, unlike the plain setter further
    // down. A friction change during play has to come through here to be felt by the vane.
    sp->OnsetFriction1(0.4f);
    EXPECT_EQ(sp->friction1, 0.4f);
    EXPECT_EQ(body->friction[1], 0.4f);
    // A plain property change does not reach the body.
    sp->Setfriction2(3.0f);
    EXPECT_EQ(body->friction[2], 0.015f);
}

TEST(GLSpinnerTest, ResetStopsTheVaneAndClearsSlotsButKeepsLockAndCounter) {
    TestEngine engine;
    Snippet snippet({"HarnessPlacedSpinner"});
    snippet.Object("sp", "HarnessPlacedSpinner");
    gltest::LoadSnippet(engine, snippet);
    Physics::Spinner* body = Find<HarnessPlacedSpinner>(engine, "sp")->GetBody();
    body->angularVelocity = Qo::Vector3_float(12, 0, 0);
    // Sets the low 25 bits and the top bit, so the slot switches, the lock and one unrelated bit
    // are on together. The value expected after the reset shows that the slot bits are masked out
    // and the word is not simply zeroed. The demo table's full reset goes further: there the lock
    // and the turn counter are cleared too.
    body->flags = 0x01FFFFFFu | 0x80000000u;
    body->revolutions = 9;
    engine.Reset();
    EXPECT_EQ(body->angularVelocity, Qo::Vector3_float());
    EXPECT_EQ(body->flags, Physics::Spinner::lockedBit | 0x80000000u);
    EXPECT_EQ(body->revolutions, 9);
}

TEST(GLSpinnerTest, AMissingNodeLeavesTheElementAndItsInterfacesInert) {
    TestEngine engine;
    Snippet snippet(
        {"HarnessPlacedSpinner", "SpinnerInterface", "SpinnerInterfaceNG", "ResourceOwner", "HarnessProbe"});
    // With this geometry AddBody() returns false, so the spinner exists as a logic object but has
    // no body. Both interfaces still have a valid Resource whose GetBody() is null.
    snippet.Object("sp", "HarnessPlacedSpinner").Text("sp", "geometry", "missing");
    snippet.Object("mode", "ResourceOwner");
    snippet.Object("si", "SpinnerInterface").Property("si", "Owner", "mode").Property("si", "Resource", "sp");
    snippet.Object("ng", "SpinnerInterfaceNG")
        .Property("ng", "Owner", "mode")
        .Property("ng", "Resource", "sp");
    snippet.Object("lonely", "SpinnerInterfaceNG"); // neither Resource nor Owner
    Tap(snippet, "ng", "Locked", "bool");
    Tap(snippet, "si", "RotationPosition", "float");
    gltest::LoadSnippet(engine, snippet);
    ClearLogs();
    auto* sp = Find<HarnessPlacedSpinner>(engine, "sp");
    EXPECT_EQ(sp->GetBody(), nullptr);
    // With no body to write to, the slot still has to store the property.
    sp->OnsetFriction0(2.0f);
    EXPECT_EQ(sp->friction0, 2.0f);
    // The owner is started so that the switches below take the path that would write to the body;
    // with a stopped owner the null body would not be put to the test.
    Find<GLResourceOwner>(engine, "mode")->Onactivate();
    auto* ng = Find<SpinnerInterfaceNG>(engine, "ng");
    auto* lonely = Find<SpinnerInterfaceNG>(engine, "lonely");
    ng->OnsetOn();
    ng->OnenableSpring(2);
    ng->Onlock();
    ng->OnisLocked();
    lonely->OnenableLimit1(4);
    lonely->OnsetOn();
    Find<SpinnerInterface>(engine, "si")->OnsetOn();
    Find<SpinnerInterface>(engine, "si")->OngetRotation();
    gltest::StepFrame(engine, frame);
    // Neither isLocked nor getRotation answers without a body, although both signals are tapped.
    EXPECT_TRUE(Lines().empty());
    // The switch is remembered as a property even though there was no flag word to put it in.
    EXPECT_TRUE(ng->SpringEnable_[2]);
    EXPECT_TRUE(lonely->LimitEnable1_[4]);
    // No owner counts as not running.
    EXPECT_TRUE(lonely->LastProcessEnabled);
    EXPECT_FALSE(lonely->processEnabled);
}

// ---- the interfaces over one spinner ----------------------------------------------------------

// Spinner "sp" (a spring at 0.5 rad, a limit at 1 rad), a mode, a turn counter "si" and an
// angle follower "ng" with taps on every signal and a contact probe.
Snippet SpinnerSnippet(const std::string& followerType = "HarnessScaledSpinnerNG") {
    Snippet snippet(SpinnerClasses());
    snippet.Object("sp", "HarnessPlacedSpinner")
        .Property("sp", "SpringAngle_0", "0.5")
        .Property("sp", "SpringStrength_0", "400")
        .Property("sp", "LimitAngle_1", "1")
        .Property("sp", "LimitBounce_1", "0.5");
    snippet.Object("mode", "ResourceOwner");
    snippet.Object("si", "SpinnerInterface").Property("si", "Owner", "mode").Property("si", "Resource", "sp");
    // Tap() joins source and signal, so this probe logs under "si_rotate", the name RotateSum()
    // looks for.
    Tap(snippet, "si", "rotate", "Qo::s64");
    Tap(snippet, "si", "RotationPosition", "float");
    snippet.Object("ng", followerType).Property("ng", "Owner", "mode").Property("ng", "Resource", "sp");
    for (const char* signal :
         {"RotationStopped", "RotationStartForward", "RotationStartBackward", "TurnAround"})
        Tap(snippet, "ng", signal, "void");
    for (const char* signal : {"Angle", "RotationStoppedWithSpeed"})
        Tap(snippet, "ng", signal, "float");
    Tap(snippet, "ng", "Locked", "bool");
    // Contacts carry a record instead of a plain value, so they go to the contact probe, which
    // also keeps the address.
    snippet.Object("contacts", "HarnessContactProbe")
        .Connect("ng", "Contact", "contacts", "Physics::Contact");
    return snippet;
}

// Loads the snippet above into a new engine for each test and looks up the objects that the tests
// drive. The pointers refer to objects found in that engine and are not freed here. The owner
// "mode" is left stopped, so a test that needs processing has to activate it before switching an
// interface on.
class SpinnerInterfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gltest::LoadSnippet(engine, SpinnerSnippet());
        sp = Find<HarnessPlacedSpinner>(engine, "sp");
        body = sp->GetBody();
        si = Find<SpinnerInterface>(engine, "si");
        ng = Find<HarnessScaledSpinnerNG>(engine, "ng");
        mode = Find<GLResourceOwner>(engine, "mode");
        ASSERT_NE(body, nullptr);
        // Drops whatever loading may have logged, so a test can compare the whole log with its
        // expected lines.
        ClearLogs();
    }
    // One table frame: the body's physics steps, then the logic's queues.
    void Frame(int steps = 10) {
        // The physics comes first because the interfaces compare the vane's counter and rotation
        // with the values of the previous frame. Frame(0) runs the logic alone and so cannot add a
        // turn.
        for (int i = 0; i < steps; ++i)
            body->process(h);
        gltest::StepFrame(engine, frame);
    }
    // Adds up the turns reported since the log was last cleared. A frame may report several turns
    // in one signal, so the values are summed and the entries not counted.
    long long RotateSum() {
        long long sum = 0;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            if (e.object == "si_rotate")
                sum += std::stoll(e.value);
        return sum;
    }

    TestEngine engine;
    HarnessPlacedSpinner* sp = nullptr;
    Physics::Spinner* body = nullptr;
    SpinnerInterface* si = nullptr;
    HarnessScaledSpinnerNG* ng = nullptr;
    GLResourceOwner* mode = nullptr;
};

TEST_F(SpinnerInterfacesTest, RotateReportsEveryTurnEitherWayAndNoneMadeWhilePaused) {
    mode->Onactivate();
    si->OnsetOn();
    for (float speed : {60.0f, -60.0f}) {
        body->angularVelocity = Qo::Vector3_float(speed, 0, 0);
        for (int i = 0; i < 30; ++i)
            Frame();
    }
    // At 60 rad/s a vane without friction makes about 4.8 turns in 30 frames, or half a second.
    // Asking for more than 4 over both directions leaves room for friction. The counter rises
    // whichever way the vane turns, so it can equal the sum of positive reports.
    EXPECT_GT(body->revolutions, 4);
    EXPECT_EQ(RotateSum(), body->revolutions);
    // This reads every log entry as a number, which works because the follower is not switched on
    // here and nobody asks for the rotation. Enabling another tapped signal in this test would
    // need a filter as in RotateSum().
    for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
        EXPECT_GT(std::stoll(e.value), 0) << e.object;

    // Pausing the owner stops the counter but leaves a note in LastProcessEnabled, from which
    // Continue() knows to switch it on again.
    mode->Pause(false);
    EXPECT_TRUE(si->LastProcessEnabled);
    const int before = body->revolutions;
    body->angularVelocity = Qo::Vector3_float(60, 0, 0);
    for (int i = 0; i < 20; ++i)
        Frame();
    ASSERT_GT(body->revolutions, before);
    mode->Continue();
    const long long reported = RotateSum();
    // With the vane stopped and no physics step, the next logic frame could report only turns left
    // over from the pause. The sum must stay put and Last must already match the counter, so those
    // turns are skipped and not delivered late.
    body->angularVelocity = Qo::Vector3_float();
    Frame(0);
    EXPECT_EQ(RotateSum(), reported);
    EXPECT_EQ(si->Last, body->revolutions);
}

TEST_F(SpinnerInterfacesTest, SwitchingOnWhileTheOwnerIsStoppedStartsAtContinue) {
    mode->Onactivate();
    mode->Pause(false);
    si->OnsetOn();
    // The request is only noted while the owner is paused; processing itself begins with
    // Continue().
    EXPECT_FALSE(si->processEnabled);
    EXPECT_TRUE(si->LastProcessEnabled);
    mode->Continue();
    EXPECT_TRUE(si->processEnabled);
}

TEST_F(SpinnerInterfacesTest, TheCounterDifferenceUsesTheLowThirtyTwoBitsOfLast) {
    struct Case {
        long long last;
        int32_t counter;
        std::vector<std::string> lines;
    };
    // In the first case the low 32 bits of Last are 5, and 7 - 5 = 2. Equal values send nothing.
    // In the last case 2147483647 - (-1) exceeds the 32-bit range and wraps to -2147483648, which
    // is then widened to 64 bits with its sign.
    const Case cases[] = {
        {(1LL << 32) + 5, 7, {"si_rotate.Qo::s64=2"}},
        {7, 7, {}},
        {-1, 2147483647, {"si_rotate.Qo::s64=-2147483648"}}, // wraps, emitted as s64
    };
    mode->Onactivate();
    si->OnsetOn();
    for (const Case& c : cases) {
        ClearLogs();
        // Last and the counter are written directly after switching on, so one logic frame makes
        // exactly the comparison wanted, with no physics involved.
        si->Last = c.last;
        body->revolutions = c.counter;
        gltest::StepFrame(engine, frame);
        EXPECT_EQ(Lines(), c.lines) << c.last;
        EXPECT_EQ(si->Last, c.lines.empty() ? c.last : c.counter) << c.last;
    }
}

// The owner is not activated and the counter not switched on, and no frame is stepped: the slot
// answers at once from the body's pose.
TEST_F(SpinnerInterfacesTest, GetRotationReadsTheVaneWhateverTheSwitches) {
    for (float r : {0.0f, 0.5f}) {
        Pose(*body, r);
        si->OngetRotation();
    }
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"si_RotationPosition.float=0", "si_RotationPosition.float=0.5"}));
}

// ---- the angle follower's detector over posed frames -------------------------------------------

struct DetectorCase {
    const char* what;
    std::vector<float> rotations; // the vane's rotation before each processed frame
    // Scales the follower's thresholds through TimeScale(). With a start limit of 0.01, a step of
    // 0.005 is creep at scale 1, but at 0.1 the limit is 0.001 and a step of 0.002 is already a
    // start.
    float scale;
    bool autoAngle;
    std::vector<std::string> lines;
};

// Builds the expected text from a float computed as the detector does, so that 0.05f - 0.02f need
// not be spelled out by hand.
std::string Float(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

TEST_F(SpinnerInterfacesTest, TheDetectorTurnsPosedFramesIntoEvents) {
    const std::string fwd = "ng_RotationStartForward.void=0";
    const std::string back = "ng_RotationStartBackward.void=0";
    const std::string turn = "ng_TurnAround.void=0";
    const std::string stopped = "ng_RotationStopped.void=0";
    // Rotation is a fraction of a turn, and a step is taken the short way round: from 0 to 0.98
    // counts as -0.02, a start backwards. In "1.1 turns" the step from 0.8 to 0.0 is +0.2, so the
    // run adds up to 1.1 and passes one full turn. Going to 0.6 and back sums to 0, hence no
    // TurnAround, and the reversal is no new start. The speed sent with a stop is the largest step
    // of the run, here 0.03, not the last one.
    const DetectorCase cases[] = {
        {"creep below the start", {0.005f, 0.01f, 0.015f}, 1, true, {}},
        {"a start forwards", {0.02f}, 1, false, {fwd}},
        {"a start backwards", {0.98f}, 1, false, {back}},
        {"1.1 turns", {0.2f, 0.4f, 0.6f, 0.8f, 0.0f, 0.1f}, 1, false, {fwd, turn}},
        {"up to 0.6 and back", {0.2f, 0.4f, 0.6f, 0.4f, 0.2f, 0.0f}, 1, false, {fwd}},
        {"a stop",
         {0.02f, 0.05f, 0.05f, 0.05f},
         1,
         false,
         {fwd, stopped, "ng_RotationStoppedWithSpeed.float=" + Float(0.05f - 0.02f)}},
        {"a tenth of the thresholds",
         {0.002f, 0.002f},
         0.1f,
         false,
         {fwd, stopped, "ng_RotationStoppedWithSpeed.float=0.002"}},
        {"the angle in moving frames after the start",
         {0.005f, 0.02f, 0.04f},
         1,
         true,
         {fwd, "ng_Angle.float=0.02", "ng_Angle.float=0.04"}},
    };
    mode->Onactivate();
    for (const DetectorCase& c : cases) {
        ng->scale = c.scale;
        ng->SetautoAngleReport(c.autoAngle);
        // The vane must be at rest before setOn, which takes the current rotation as its starting
        // point. The creep case ends at 0.015; measured from there, the next case's 0.02 would be
        // a step of 0.005 and no start.
        Pose(*body, 0);
        ng->OnsetOn();
        ClearLogs();
        for (float r : c.rotations) {
            Pose(*body, r);
            gltest::StepFrame(engine, frame);
        }
        EXPECT_EQ(Lines(), c.lines) << c.what;
        // Switching off ends the run, so the next case begins with a new setOn and carries over no
        // sum or speed.
        ng->OnsetOff();
    }
}

TEST_F(SpinnerInterfacesTest, TheFirstStartSetsTheRunValuesAndCreepMovesLastRot) {
    mode->Onactivate();
    ng->OnsetOn();
    // A step of 0.005 is below the start limit. LastRot follows it all the same, so slow creep
    // does not pile up into a false start later.
    Pose(*body, 0.005f);
    gltest::StepFrame(engine, frame);
    EXPECT_EQ(ng->LastRot, body->rotation());
    EXPECT_EQ(ng->LastDelta, 0.0f);
    // The rotation is read back from the body because it is derived from the pose and may differ
    // from 0.005 in the last bits, while the checks below compare exactly.
    const float r0 = body->rotation();
    Pose(*body, 0.025f);
    gltest::StepFrame(engine, frame);
    const float d = body->rotation() - r0;
    EXPECT_EQ(ng->MaxDelta, d);
    // The first moving frame enters LastDelta with a quarter of its weight, so a step of 0.02
    // leaves 0.005, while MaxDelta takes the full step.
    EXPECT_EQ(ng->LastDelta, d / 4.0f);
    EXPECT_NEAR(d, 0.02f, 1e-6f);
    // A stop keeps MaxDelta for the stop event and silences the next still frame.
    gltest::StepFrame(engine, frame);
    gltest::StepFrame(engine, frame);
    const std::vector<std::string> lines = Lines();
    // The vane stays still for two frames but the stop is reported once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ng_RotationStopped.void=0"), 1);
    EXPECT_EQ(ng->MaxDelta, d);
}

TEST_F(SpinnerInterfacesTest, ContactsComeFirstInListOrderPointingAtTheBodysRecords) {
    Physics::Ball balls[2];
    mode->Onactivate();
    ng->OnsetOn();
    AddContact(*body, balls[0], 1.5f);
    AddContact(*body, balls[1], 0.75f);
    // A step of 0.03 is over the start limit, so this one frame yields both contacts and a start,
    // and their order can be compared.
    Pose(*body, 0.03f);
    gltest::StepFrame(engine, frame);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"contacts.contact=1.5", "contacts.contact=0.75",
                                                 "ng_RotationStartForward.void=0"}));
    auto* probe = Find<HarnessContactProbe>(engine, "contacts");
    ASSERT_EQ(probe->seen.size(), 2u);
    // The signal passes the body's own record and not a copy. A receiver that keeps the address
    // depends on the body's list staying unchanged.
    EXPECT_EQ(probe->seen[0], &body->contacts[0]);
    EXPECT_EQ(probe->seen[1]->ball, &balls[1]);
}

// ---- the follower's switches ----------------------------------------------------------------

TEST_F(SpinnerInterfacesTest, WithTheOwnerStoppedSwitchesSetPropertiesOnlyAndLockDoesNothing) {
    // The owner has not been activated in this test, so the switch reaches SpringEnable_ and stops
    // there. The lock has no property to be kept in and is simply lost, while isLocked still
    // answers from the body.
    ng->OnenableSpring(3);
    ng->Onlock();
    ng->OnisLocked();
    EXPECT_TRUE(ng->SpringEnable_[3]);
    EXPECT_EQ(body->flags, 0u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ng_Locked.bool=false"}));
    // The next set with true writes the switches whatever the owner does.
    ng->OnsetOn();
    // The spring enabled earlier now reaches the body, although the follower itself is not
    // processing.
    EXPECT_EQ(body->flags, Physics::Spinner::springBit(3));
    EXPECT_FALSE(ng->processEnabled);
}

TEST(SpinnerNGSwitchTest, SetRewritesAllEightSlotsKeepingTheLockAndBadIndicesChangeNothing) {
    Snippet snippet({"SpinnerInterfaceNGX3", "HarnessPlacedSpinner", "ResourceOwner"});
    TestEngine small;
    snippet.Object("sp", "HarnessPlacedSpinner").Object("mode", "ResourceOwner");
    snippet.Object("ng", "SpinnerInterfaceNGX3")
        .Property("ng", "Owner", "mode")
        .Property("ng", "Resource", "sp");
    gltest::LoadSnippet(small, snippet);
    auto* ng3 = Find<SpinnerInterfaceNG>(small, "ng");
    Physics::Spinner* b = Find<GLSpinner>(small, "sp")->GetBody();
    EXPECT_EQ(ng3->size, 3);
    // Slots above the size still switch (the owner is stopped: properties only).
    ng3->OnenableSpring(6);
    ng3->OnenableLimit1(7);
    EXPECT_EQ(b->flags, 0u);
    Find<GLResourceOwner>(small, "mode")->Onactivate();
    ng3->Onlock();
    // Bits 8 to 15 play the part of slots that were turned on without the follower's switches.
    // setOn has to clear them, since it rebuilds the slot bits from the properties, and has to
    // keep the lock and the top bit. Spring 6 and limit 7 appear although the size is 3, because
    // this rewrite covers eight slots whatever the size.
    b->flags |= 0x0000FF00u | 0x80000000u;
    ng3->OnsetOn();
    EXPECT_EQ(b->flags, Physics::Spinner::lockedBit | 0x80000000u | Physics::Spinner::springBit(6) |
                            Physics::Spinner::limitFromBelowBit(7));
    const uint32_t before = b->flags;
    // Valid slots are 0 to 7. The last value reduces to 9 in its low 32 bits, so it is out of
    // range too.
    for (long long n : {8LL, -1LL, (1LL << 32) + 9})
        ng3->OnenableLimit0(n);
    EXPECT_EQ(b->flags, before);
    // Only the low 32 bits count: 2^32 + 2 is slot 2.
    ng3->OnenableLimit0((1LL << 32) + 2);
    EXPECT_TRUE(ng3->LimitEnable0_[2]);
    EXPECT_EQ(b->flags, before | Physics::Spinner::limitFromAboveBit(2));
    ng3->Onunlock();
    EXPECT_EQ(b->flags & Physics::Spinner::lockedBit, 0u);
}

TEST_F(SpinnerInterfacesTest, EnabledSlotsActOnTheTurningVane) {
    mode->Onactivate();
    ng->OnsetOn();
    // The limit holds a vane pushed up at it, bounced back.
    ng->OnenableLimit1(1);
    // Pose() wants a fraction of a turn, so 0.9 rad is divided by a full circle. At 20 rad/s ten
    // steps would carry a free vane 0.33 rad, well past the limit at 1 rad.
    Pose(*body, 0.9f / 6.28318531f);
    body->angularVelocity = Qo::Vector3_float(20, 0, 0);
    for (int i = 0; i < 10; ++i)
        body->process(h);
    // The vane has to end at least 1e-4 rad inside the limit; the 2e-6 allows for float rounding.
    // The negative speed shows the bounce.
    EXPECT_LE(body->angle(), 1.0f - 1e-4f + 2e-6f);
    EXPECT_LT(body->signedSpeed(), 0);
    // The limit is taken out again so that the spring part below depends on the spring alone.
    ng->OndisableLimit1(1);

    // The spring pulls a resting vane to its angle (friction and gravity aside).
    body->centreOfMassOffset = 0;
    body->angularVelocity = Qo::Vector3_float();
    Pose(*body, 0);
    ng->OnenableSpring(0);
    // 6000 steps are ten seconds, time for the swing around 0.5 rad to die down to within 0.01.
    for (int i = 0; i < 6000; ++i)
        body->process(h);
    EXPECT_NEAR(body->angle(), 0.5f, 0.01f);

    // A locked vane stays where it is.
    ng->Onlock();
    const float at = body->angle();
    // The spring is still enabled and the vane is given speed as well, so the exact comparison
    // below shows that the lock overrides both.
    body->angularVelocity = Qo::Vector3_float(20, 0, 0);
    for (int i = 0; i < 100; ++i)
        body->process(h);
    EXPECT_EQ(body->angle(), at);
    ng->OnisLocked();
    EXPECT_EQ(Lines().back(), "ng_Locked.bool=true");
}

// ---- the follower's life cycle ----------------------------------------------------------------

TEST_F(SpinnerInterfacesTest, ResetRestoresTheLogicFileValuesWithProcessingOff) {
    mode->Onactivate();
    ng->OnsetOn();
    ng->OnenableSpring(5);
    ng->SetdeltaLimit(0.3f);
    ng->SetautoAngleReport(true);
    Pose(*body, 0.2f);
    gltest::StepFrame(engine, frame);
    // The reset returns to the values the snippet gave, or to the class defaults where it gave
    // none: deltaLimit goes back to 0.01, while Resource, which the snippet did set, still points
    // to the spinner.
    engine.Reset();
    EXPECT_FALSE(ng->SpringEnable_[5]);
    EXPECT_EQ(ng->deltaLimit, 0.01f);
    EXPECT_FALSE(ng->autoAngleReport);
    EXPECT_EQ(ng->Resource, sp);
    EXPECT_FALSE(ng->processEnabled);
}

TEST(SpinnerNGLoadTest, AHotSeatRestoreReappliesTheSwitchesBelowTheSizeWhileTheOwnerRuns) {
    struct Case {
        const char* type;
        int size; // -1: the type's
        bool ownerRuns;
        uint32_t flags;
    };
    const uint32_t spring1 = Physics::Spinner::springBit(1);
    const uint32_t limit2 = Physics::Spinner::limitFromAboveBit(2);
    const uint32_t limit5 = Physics::Spinner::limitFromBelowBit(5);
    // The same switches, spring 1, limit 2 and limit 5, are set in each case. With size 3 slot 5
    // is left out, with size 0 nothing is reapplied, and with a paused owner the flags stay clear.
    // This differs from setOn, which writes slots above the size too.
    const Case cases[] = {
        {"SpinnerInterfaceNG", -1, true, spring1 | limit2 | limit5},
        {"SpinnerInterfaceNGX3", -1, true, spring1 | limit2},
        {"SpinnerInterfaceNG", 0, true, 0},
        {"SpinnerInterfaceNG", -1, false, 0},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        // The flag is set before the snippet is loaded and stays set through both the save and the
        // load.
        engine.userFlags.insert("HotseatSaveMode");
        Snippet snippet({"HarnessPlacedSpinner", "ResourceOwner", c.type});
        snippet.Object("sp", "HarnessPlacedSpinner").Object("mode", "ResourceOwner");
        snippet.Object("ng", c.type).Property("ng", "Owner", "mode").Property("ng", "Resource", "sp");
        gltest::LoadSnippet(engine, snippet);
        auto* ng = Find<SpinnerInterfaceNG>(engine, "ng");
        // The size is changed on the loaded object because a count of 0 in the type name would
        // give the class's first size instead.
        if (c.size >= 0)
            ng->size = (unsigned short)c.size;
        Physics::Spinner* b = Find<GLSpinner>(engine, "sp")->GetBody();
        auto* mode = Find<GLResourceOwner>(engine, "mode");
        mode->Onactivate();
        ng->OnsetOn();
        ng->OnenableSpring(1);
        ng->OnenableLimit0(2);
        ng->OnenableLimit1(5);
        // Continue() follows only in the cases with a running owner, so the saved state differs in
        // whether the owner runs at load time.
        mode->Pause(false); // LastProcessEnabled := true
        if (c.ownerRuns)
            mode->Continue();
        const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
        // Wipes what the switches wrote before the save. Bits found after the load must then come
        // from the restore itself.
        b->flags = 0;
        ASSERT_TRUE(gltest::LoadEngine(engine, bytes)) << c.type;
        EXPECT_EQ(ng->postPostLoadOrder, 42) << c.type;
        EXPECT_EQ(b->flags, c.flags) << c.type << " size " << c.size << " runs " << c.ownerRuns;
    }
}

} // namespace
