// The vari-target and its interface over a placed body stepped by its own physics: vocabulary,
// the body parameters, the hit, lock, peek and unlock reports, the slots and their owner,
// reset and missing pieces.

#include <gtest/gtest.h>

#include "ZIvozo/Common/Core/GLResource.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "mokelements/ElementFixtures.h"

using namespace elementtest;
using gltest::ClassVocabulary;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace {

// Each test loads a small table in which an interface element watches one target node, moves the
// node's body directly, and reads back the interface's fields and the text lines its tapped
// signals leave in a log. Frame drives everything: the body takes its sub-steps first, then the
// engine steps, so the interface sees the body's new position. Nothing is processed until the
// owner is activated and the on slot is called, which is why most tests open with that pair. The
// log is shared by the whole fixture, so a test clears it before the stretch it wants to judge.
constexpr float frame = 1.0f / 60.0f;
// Ten of these sub-steps make one frame: 10 / 600 = 1 / 60 s. The loops that call process count to
// ten for that reason, so changing either constant means changing the count too.
constexpr float h = 1.0f / 600.0f;

// Works on the static descriptors alone, so no engine or table is loaded here.
TEST(VariTargetVocabularyTest, TheTargetAndItsInterfaceHaveTheirMembersInOrder) {
    ClassVocabulary target;
    target.name = "VariTarget";
    target.interfaces = {"GLResource"};
    target.properties = {{"geometry", "GLStr", 2},    {"strength", "float", 2},  {"massInverse", "float", 2},
                         {"maxDistance", "float", 2}, {"friction0", "float", 2}, {"friction1", "float", 2},
                         {"friction2", "float", 2},   {"velocity", "float", 2},  {"lockTime", "float", 2}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GLVariTarget::GetDescStatic(), target));

    ClassVocabulary face;
    face.name = "VariTargetInterface";
    face.properties = {{"originalProcessEnabled", "bool", 2},
                       {"processEnabled", "bool", 2},
                       {"Owner", "ResourceOwnerBase", 0},
                       {"AutoOn", "bool", 0},
                       {"AutoOff", "bool", 0},
                       {"LastProcessEnabled", "bool", 3},
                       {"Locked", "bool", 3},
                       {"Hitted", "bool", 3},
                       {"Resource", "VariTarget", 2}};
    face.slots = {{"enableProcess", "void"}, {"disableProcess", "void"},
                  {"setOn", "void"},         {"setOff", "void"},
                  {"set", "bool"},           {"unlock", "void"},
                  {"setStrength", "float"},  {"setLockTime", "float"}};
    face.signals = {{"posUpTo0", "float"},
                    {"peek", "float"},
                    {"targetLocked", "void"},
                    {"targetUnlocked", "void"},
                    {"hit", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*VariTargetInterface::GetDescStatic(), face));
}

// Builds the table for the fixture and again for the fresh engine in the save test, which needs
// both to have the same objects. The mass is left out on purpose of the property list, so its
// default shows up in the body.
Snippet TargetSnippet() {
    Snippet snippet({"HarnessPlacedVariTarget", "VariTargetInterface", "ResourceOwner", "HarnessProbe"});
    snippet.Object("vt", "HarnessPlacedVariTarget")
        .Text("vt", "geometry", "vari_target")
        .Property("vt", "strength", "50.0")
        .Property("vt", "maxDistance", "0.5")
        .Property("vt", "friction1", "4.0")
        .Property("vt", "velocity", "0.25")
        .Property("vt", "lockTime", "0.2");
    snippet.Object("mode", "ResourceOwner");
    snippet.Object("vti", "VariTargetInterface")
        .Property("vti", "Owner", "mode")
        .Property("vti", "Resource", "vt");
    for (const char* signal : {"posUpTo0", "peek"})
        Tap(snippet, "vti", signal, "float");
    for (const char* signal : {"targetLocked", "targetUnlocked", "hit"})
        Tap(snippet, "vti", signal, "void");
    return snippet;
}

class VariTargetTest : public ::testing::Test {
protected:
    // The owner is found but not activated, so each test starts with processing off. Clearing the
    // log last drops anything written while loading.
    void SetUp() override {
        gltest::LoadSnippet(engine, TargetSnippet());
        vt = Find<HarnessPlacedVariTarget>(engine, "vt");
        vti = Find<VariTargetInterface>(engine, "vti");
        mode = Find<GLResourceOwner>(engine, "mode");
        body = vt->GetBody();
        ASSERT_NE(body, nullptr);
        ClearLogs();
    }
    // A push as the contact resolver gives it: the lock starts and the speed grows outward.
    void Push(float speed, float approachSpeed) {
        // A timer of zero or more means a running hold; -1 is the idle value that the tests look
        // for after an unlock or a reset.
        body->holdTimer = body->holdTime;
        body->velocity += speed;
        Physics::Contact& contact = body->contacts.add();
        // Assigning a default contact first leaves body and approachSpeed as the sole fields that
        // differ from the defaults.
        contact = Physics::Contact();
        contact.body = body;
        contact.approachSpeed = approachSpeed;
        // The scene reports a contact only when it is faster than the threshold.
        if (!(approachSpeed > body->contactReportThreshold))
            body->contacts.removeAll();
    }
    // One table frame: the body's sub-steps, then the logic's queues; the hits last one frame.
    void Frame() {
        for (int i = 0; i < 10; ++i)
            body->process(h);
        // Contacts must still be in the list during this step, since that is when the interface
        // can turn them into a hit. Emptying the list afterwards keeps one push from counting
        // again in the next frame.
        gltest::StepFrame(engine, frame);
        body->contacts.removeAll();
    }
    // Leaves out the per-frame travel lines and cuts the rest at the first dot, so events compare
    // by name without their values. rfind with position 0 is a prefix test.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.rfind("vti_posUpTo0", 0) != 0)
                out.push_back(line.substr(0, line.find('.')));
        return out;
    }
    // Each comparison adds 0 or 1, giving the number of travel lines since the log was last
    // cleared.
    int TravelReports() {
        int n = 0;
        for (const std::string& line : Lines())
            n += line.rfind("vti_posUpTo0", 0) == 0;
        return n;
    }

    // The pointers below refer to objects found through this engine; the fixture never deletes
    // them.
    TestEngine engine;
    HarnessPlacedVariTarget* vt = nullptr;
    VariTargetInterface* vti = nullptr;
    GLResourceOwner* mode = nullptr;
    Physics::VariTarget* body = nullptr;
};

// friction1 lands in damping[1], and velocity becomes the contact report threshold rather than a
// speed of the body. The inverse mass of 2 is the default, as the snippet sets none.
TEST_F(VariTargetTest, TheBodyTakesTheParametersAndStartsAtRestUnlocked) {
    EXPECT_EQ(body->stiffness, 50.0f);
    EXPECT_EQ(body->inverseMass, 2.0f);
    EXPECT_EQ(body->maxTravel, 0.5f);
    EXPECT_EQ(body->damping[1], 4.0f);
    EXPECT_EQ(body->contactReportThreshold, 0.25f);
    EXPECT_EQ(body->holdTime, 0.2f);
    EXPECT_EQ(body->position, 0.0f);
    EXPECT_EQ(body->holdTimer, -1.0f);
    EXPECT_FALSE(vti->processEnabled);
}

TEST_F(VariTargetTest, AHitLocksAtTheFarthestPointPeeksOnceAndUnlocksInTheNextFrame) {
    mode->Onactivate();
    vti->OnsetOn();
    ASSERT_TRUE(vti->processEnabled);
    Frame();
    EXPECT_TRUE(Lines().empty()); // at rest: no travel reports

    // 1.0 is above the 0.25 threshold, so the contact stays in the list and a hit can follow.
    Push(2.0f, 1.0f);
    std::vector<std::string> events;
    float peek = -1, farthest = 0;
    int lockFrame = -1, unlockFrame = -1;
    // Stops at the unlock report, or after 120 frames (two seconds) so that a missing report fails
    // the checks below instead of looping forever.
    for (int f = 0; f < 120 && unlockFrame < 0; ++f) {
        ClearLogs();
        Frame();
        // Sampled once per frame after the sub-steps, the same moment at which the interface sees
        // the position, so the two maxima can be compared.
        farthest = std::max(farthest, body->position);
        for (const std::string& line : Lines()) {
            if (line.rfind("vti_peek", 0) == 0)
                peek = std::stof(line.substr(line.find('=') + 1));
        }
        for (const std::string& e : Events()) {
            events.push_back(e);
            if (e == "vti_targetLocked")
                lockFrame = f;
            if (e == "vti_targetUnlocked")
                unlockFrame = f;
        }
        if (body->position > 0)
            EXPECT_EQ(TravelReports(), 1) << f;
    }
    const std::vector<std::string> expected = {"vti_hit", "vti_targetLocked", "vti_peek",
                                               "vti_targetUnlocked"};
    EXPECT_EQ(events, expected);
    // The unlock report comes one frame after the lock and does not wait for the hold time, which
    // at 0.2 s would be 12 frames.
    EXPECT_EQ(unlockFrame, lockFrame + 1);
    EXPECT_GT(peek, 0.0f);
    EXPECT_NEAR(peek, farthest, 1e-5f); // the probe's text rounds

    // Back to rest: the travel reports stop.
    for (int f = 0; f < 200; ++f)
        Frame();
    // The way back gives travel reports of its own, so the log is emptied before the one frame
    // that must stay silent.
    ClearLogs();
    Frame();
    EXPECT_EQ(body->position, 0.0f);
    EXPECT_TRUE(Lines().empty());
}

// The comparison is strict: 0.25 > 0.25 is false, so Push empties the contact list. The speed was
// already added by then, so the target moves although no hit is reported.
TEST_F(VariTargetTest, ASlowContactPushesWithoutAHit) {
    mode->Onactivate();
    vti->OnsetOn();
    Push(1.0f, 0.25f); // not faster than "velocity"
    Frame();
    EXPECT_GT(body->position, 0.0f);
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_FALSE(vti->Hitted);
}

TEST_F(VariTargetTest, UnlockLetsTheTargetSpringBackAndEndsTheReport) {
    mode->Onactivate();
    vti->OnsetOn();
    // Sixty frames last one second, so a five second hold is sure to be running still when the
    // lock is seen.
    body->holdTime = 5.0f;
    Push(2.0f, 1.0f);
    for (int f = 0; f < 60 && !vti->Locked; ++f)
        Frame();
    ASSERT_TRUE(vti->Locked);
    ASSERT_GE(body->holdTimer, 0.0f);
    const float held = body->position;
    // Cleared before the slot, so the log covers both the call and the frame after it, and the
    // unlock must appear exactly once in the two together.
    ClearLogs();
    vti->Onunlock();
    EXPECT_EQ(body->holdTimer, -1.0f);
    EXPECT_FALSE(vti->Hitted);
    Frame();
    EXPECT_LT(body->position, held);
    EXPECT_EQ(Events(), std::vector<std::string>{"vti_targetUnlocked"});
}

TEST_F(VariTargetTest, SlotsChangeTheBodyOnlyAndOnlyWhileTheOwnerRuns) {
    // The owner is not active yet: strength and lock time are dropped, while the on request is
    // kept in LastProcessEnabled without taking effect.
    vti->OnsetStrength(7.0f);
    vti->OnsetLockTime(3.0f);
    vti->OnsetOn();
    EXPECT_EQ(body->stiffness, 50.0f);
    EXPECT_EQ(body->holdTime, 0.2f);
    EXPECT_FALSE(vti->processEnabled);
    EXPECT_TRUE(vti->LastProcessEnabled);

    mode->Onactivate();
    vti->OnsetStrength(7.0f);
    vti->OnsetLockTime(3.0f);
    EXPECT_EQ(body->stiffness, 7.0f);
    EXPECT_EQ(body->holdTime, 3.0f);
    // The slots write to the body; the node keeps its loaded values of 50 and 0.2.
    EXPECT_EQ(vt->strength, 50.0f);
    EXPECT_EQ(vt->lockTime, 0.2f);

    vti->OnsetOn();
    // Pausing switches processing off but keeps the request, and Continue uses it to switch
    // processing on again without another slot call.
    mode->Pause(false);
    EXPECT_FALSE(vti->processEnabled);
    EXPECT_TRUE(vti->LastProcessEnabled);
    mode->Continue();
    EXPECT_TRUE(vti->processEnabled);
}

TEST_F(VariTargetTest, AStateSavedMidLockLoadsIntoAFreshTableAndReportsTheSame) {
    mode->Onactivate();
    vti->OnsetOn();
    body->holdTime = 5.0f;
    Push(2.0f, 1.0f);
    for (int f = 0; f < 60 && !vti->Locked; ++f)
        Frame();
    ASSERT_TRUE(vti->Locked);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);

    // The fresh engine needs the same objects before the saved bytes can be laid over them, hence
    // the same snippet first.
    TestEngine fresh;
    gltest::LoadSnippet(fresh, TargetSnippet());
    ASSERT_TRUE(gltest::LoadEngine(fresh, bytes, false));
    EXPECT_EQ(gltest::DumpEngine(fresh), gltest::DumpEngine(engine));
    auto* loaded = Find<VariTargetInterface>(fresh, "vti");
    EXPECT_TRUE(loaded->Locked);
    EXPECT_TRUE(loaded->processEnabled);
    // The physics scene carries the body's motion; here both bodies are put in the same place.
    Physics::VariTarget* other = Find<HarnessPlacedVariTarget>(fresh, "vt")->GetBody();
    other->position = body->position;
    other->velocity = body->velocity;
    other->holdTimer = body->holdTimer;
    ClearLogs();
    Frame();
    const std::vector<std::string> original = Lines();
    // Both engines' taps write to one log, so the first run's lines are copied out and the log
    // emptied before the second run. Frame steps the fixture's engine alone, so its steps are
    // written out here for the other.
    ClearLogs();
    for (int i = 0; i < 10; ++i)
        other->process(h);
    gltest::StepFrame(fresh, frame);
    EXPECT_EQ(Lines(), original);
    EXPECT_EQ(Events(), std::vector<std::string>{"vti_targetUnlocked"});
}

TEST_F(VariTargetTest, ResetEndsTheLockAndLeavesProcessingOff) {
    mode->Onactivate();
    vti->OnsetOn();
    Push(2.0f, 1.0f);
    for (int f = 0; f < 5; ++f)
        Frame();
    // Set by hand so that the check does not depend on five frames reaching the lock. Five frames
    // are about 0.083 s, less than the 0.2 s hold, so the timer's -1 must come from the reset.
    vti->Locked = true;
    engine.Reset();
    EXPECT_EQ(body->holdTimer, -1.0f);
    EXPECT_FALSE(vti->Locked);
    EXPECT_FALSE(vti->processEnabled);
}

// One interface has a resource whose body is null but no owner, the other has neither. The on
// request is still remembered in both, yet processing stays off.
TEST(VariTargetMissingPiecesTest, WithoutNodeOwnerOrResourceTheSlotsAndFramesDoNothing) {
    TestEngine engine;
    Snippet snippet({"HarnessPlacedVariTarget", "VariTargetInterface"});
    snippet.Object("vt", "HarnessPlacedVariTarget").Text("vt", "geometry", "missing");
    snippet.Object("lonely", "VariTargetInterface").Property("lonely", "Resource", "vt");
    snippet.Object("bare", "VariTargetInterface");
    gltest::LoadSnippet(engine, snippet);
    EXPECT_EQ(Find<HarnessPlacedVariTarget>(engine, "vt")->GetBody(), nullptr);
    for (const char* key : {"lonely", "bare"}) {
        auto* face = Find<VariTargetInterface>(engine, key);
        face->OnsetOn();
        face->Onunlock();
        face->OnsetStrength(1.0f);
        face->Process(frame);
        EXPECT_FALSE(face->processEnabled) << key;
        EXPECT_TRUE(face->LastProcessEnabled) << key;
    }
}

} // namespace
