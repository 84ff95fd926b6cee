// The button over a stand-in pad and a toy without animation: vocabulary, a press with and
// without coming back by itself, ignored contacts, switching under a stopped or paused owner,
// the lamp states through the button lamp handler and missing pieces.

#include <gtest/gtest.h>

#include "Physics/Ball.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "mokelements/ElementFixtures.h"

using namespace elementtest;
using gltest::ClassVocabulary;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace {

constexpr float frame = 1.0f / 60.0f;

TEST(ButtonVocabularyTest, TheButtonHasItsMembersInOrder) {
    ClassVocabulary button;
    button.name = "Button";
    button.properties = {{"LastProcessEnabled", "bool", 3},
                         {"originalProcessEnabled", "bool", 3},
                         {"processEnabled", "bool", 2},
                         {"On", "bool", 3},
                         {"LampState", "int", 3},
                         {"HitEnabled", "bool", 3},
                         {"Owner", "ResourceOwnerBase", 0},
                         {"Collider", "Collider", 0},
                         {"Mechanics", "MechanicsBaseBase", 0},
                         {"AutoOut", "bool", 2},
                         {"onLamp", "bool", 2},
                         {"blinkLamp", "bool", 2},
                         {"Lamps", "LampListBase", 2},
                         {"AutoOn", "bool", 2},
                         {"AutoOff", "bool", 2}};
    button.slots = {{"setOn", "void"},         {"setOff", "void"},         {"set", "bool"},
                    {"enableProcess", "void"}, {"disableProcess", "void"}, {"hitCheck", "bool"}};
    button.signals = {{"pressed", "void"},
                      {"mechanicsSate", "Qo::s64"},
                      {"stateChangeStart", "Qo::s64"},
                      {"contact", "Physics::Contact"}};
    // The comparison reads the static class descriptor, so it needs neither an engine nor a
    // button.
    EXPECT_TRUE(gltest::MatchesVocabulary(*Button::GetDescStatic(), button));
}

// Builds the same scene under the same ids each time, which lets the save test load one engine's
// state into another. The three plain signals go to probes; "contact" needs its own tap because
// its argument is a struct, logged by approach speed.
Snippet ButtonSnippet() {
    Snippet snippet({"HarnessButton", "HarnessToy", "ResourceOwner", "HarnessProbe", "HarnessContactTap",
                     "GlobalLampOnOffHandler", "LampListBase", "Collider"});
    snippet.Object("toy", "HarnessToy", "", 2);
    snippet.Object("pad", "Collider");
    snippet.Object("mode", "ResourceOwner");
    snippet.Object("lamps", "LampListBase");
    snippet.Object("handler", "GlobalLampOnOffHandler");
    snippet.Object("bt", "HarnessButton")
        .Property("bt", "Owner", "mode")
        .Property("bt", "Collider", "pad")
        .Property("bt", "Mechanics", "toy")
        .Property("bt", "Lamps", "lamps");
    Tap(snippet, "bt", "pressed", "void");
    Tap(snippet, "bt", "mechanicsSate", "Qo::s64");
    Tap(snippet, "bt", "stateChangeStart", "Qo::s64");
    snippet.Object("bt_contact", "HarnessContactTap")
        .Connect("bt", "contact", "bt_contact", "Physics::Contact");
    return snippet;
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        gltest::LoadSnippet(engine, ButtonSnippet());
        bt = Find<HarnessButton>(engine, "bt");
        toy = Find<HarnessToy>(engine, "toy");
        mode = Find<GLResourceOwner>(engine, "mode");
        ASSERT_TRUE(bt->Complete());
        // The probe log is static and outlives each engine, so lines from an earlier test or from
        // loading have to go.
        ClearLogs();
    }
    // The pad's hits last one frame, as the scene's contact list does.
    void Frame() {
        // The step comes first so that the button sees the contacts added before it; clearing
        // first would lose them.
        gltest::StepFrame(engine, frame);
        bt->pad.contacts.removeAll();
    }
    // Brings the button to its ready state: on, blinking, with the toy at rest. The owner has to
    // be active first, because under an inactive one OnsetOn merely records the wish. Arrive then
    // ends the move into state 0, since contacts are ignored while the toy moves.
    void Arm() {
        mode->Onactivate();
        bt->OnsetOn();
        toy->Arrive();
        ClearLogs();
    }
    // Four contacts from two balls, which the button reports as two: ball 0 with 3 and ball 1 with
    // 0.5, in the order in which the balls first appeared.
    void Hit() {
        AddContact(bt->pad, &balls[0], 1.0f);
        AddContact(bt->pad, &balls[1], 0.5f);
        AddContact(bt->pad, &balls[0], 3.0f); // faster: takes ball 0's entry
        AddContact(bt->pad, &balls[1], 0.5f); // not faster: ignored
    }

    TestEngine engine;
    // These three point into the engine's objects and are valid only while it holds them.
    HarnessButton* bt = nullptr;
    HarnessToy* toy = nullptr;
    GLResourceOwner* mode = nullptr;
    // Contacts store the address of their ball, so the balls are members and outlive the call to
    // Hit.
    Physics::Ball balls[2];
};

TEST_F(ButtonTest, AHitPressesTheButtonWhichStaysDownLitUntilSwitchedOnAgain) {
    Arm();
    EXPECT_TRUE(bt->On);
    // 2 is the state LampBlink leaves and 1 the one LampOn leaves.
    EXPECT_EQ(bt->LampState, 2);
    Hit();
    Frame();
    // The press takes two frames. The first reports the contacts and the start towards state 1;
    // "pressed" follows in the next, after the toy's state has been reported.
    const std::vector<std::string> hitFrame = {"bt_contact.contact=3", "bt_contact.contact=0.5",
                                               "bt_stateChangeStart.Qo::s64=1"};
    EXPECT_EQ(Lines(), hitFrame);
    ClearLogs();
    Frame();
    const std::vector<std::string> nextFrame = {"bt_mechanicsSate.Qo::s64=1", "bt_pressed.void=0"};
    EXPECT_EQ(Lines(), nextFrame);
    EXPECT_FALSE(bt->On);
    EXPECT_EQ(bt->LampState, 1);
    EXPECT_FALSE(bt->processEnabled);

    // With the toy at rest again, a moving toy cannot be the reason why the next hit is ignored.
    // What blocks it is the button being off.
    toy->Arrive();
    ClearLogs();
    Hit();
    Frame();
    EXPECT_TRUE(Lines().empty());
    bt->OnsetOn();
    // Switching on again sends the toy back to state 0.
    EXPECT_EQ(toy->entered.back(), 0);
    EXPECT_TRUE(bt->processEnabled);
}

TEST_F(ButtonTest, AStateSavedMidPressLoadsIntoAFreshTableAndFinishesThePressAlike) {
    Arm();
    Hit();
    Frame();
    // The save falls between the hit frame and the frame that fires "pressed", so the loaded
    // button has to finish a press it never saw begin.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    TestEngine fresh;
    gltest::LoadSnippet(fresh, ButtonSnippet());
    ASSERT_TRUE(gltest::LoadEngine(fresh, bytes, false));
    EXPECT_EQ(gltest::DumpEngine(fresh), gltest::DumpEngine(engine));

    ClearLogs();
    Frame();
    const std::vector<std::string> original = Lines();
    // Both engines write to the same log under the same ids. Clearing it between the two runs
    // keeps their lines apart and makes them directly comparable.
    ClearLogs();
    // Frame would step the fixture's own engine, so the fresh one is stepped directly.
    gltest::StepFrame(fresh, frame);
    EXPECT_EQ(Lines(), original);
    EXPECT_EQ(Find<Button>(fresh, "bt")->LampState, bt->LampState);
}

TEST_F(ButtonTest, AutoOutComesBackToReadyAndBlinksAgain) {
    bt->AutoOut = true;
    Arm();
    Hit();
    Frame();
    ClearLogs();
    Frame();
    // The way back starts in the same frame that reports state 1, and before "pressed" is fired.
    const std::vector<std::string> next = {"bt_mechanicsSate.Qo::s64=1", "bt_stateChangeStart.Qo::s64=0",
                                           "bt_pressed.void=0"};
    EXPECT_EQ(Lines(), next);
    ClearLogs();
    // Two more frames report state 0 and nothing else: coming back fires no second "pressed".
    Frame();
    Frame();
    const std::vector<std::string> back = {"bt_mechanicsSate.Qo::s64=0", "bt_mechanicsSate.Qo::s64=0"};
    EXPECT_EQ(Lines(), back);
    EXPECT_TRUE(bt->On);
    EXPECT_EQ(bt->LampState, 2);
    EXPECT_TRUE(bt->processEnabled);
}

TEST_F(ButtonTest, ContactsAreIgnoredWithoutHitCheckOrWhileTheToyMoves) {
    Arm();
    // Frame empties the pad after this first half, so the second half starts without leftover
    // contacts.
    bt->OnhitCheck(false);
    Hit();
    Frame();
    EXPECT_TRUE(Lines().empty());
    bt->OnhitCheck(true);
    toy->processEnabled = true; // moving
    Hit();
    // Called directly so that only the contact handling runs and nothing else in a frame can add a
    // line to the log.
    bt->Contacted();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ButtonTest, SwitchingAndPausingFollowTheOwner) {
    // The owner is not active yet: the wish is kept in LastProcessEnabled, but the toy is not
    // asked to enter any state.
    bt->OnsetOn();
    EXPECT_TRUE(bt->LastProcessEnabled);
    EXPECT_TRUE(toy->entered.empty());

    struct Case {
        int restingState;
        bool moving;
        bool expectedWish;
    };
    // The wish kept by a pause is false only for a toy resting in state 1, that is, a button
    // already pressed. A toy in state 1 that is still moving keeps the wish true.
    const Case cases[] = {{0, false, true}, {1, false, false}, {1, true, true}};
    mode->Onactivate();
    for (const Case& c : cases) {
        toy->state = c.restingState;
        toy->processEnabled = c.moving;
        bt->Pause(false);
        EXPECT_EQ(bt->LastProcessEnabled, c.expectedWish) << c.restingState << c.moving;
        EXPECT_EQ(bt->LampState, 0);
        EXPECT_FALSE(bt->processEnabled);
    }

    ClearLogs();
    toy->processEnabled = false;
    // Set by hand because the pauses above left 0, which would make the check after the next pause
    // pass without proving anything.
    bt->LampState = 2;
    // Unlike Pause(false), this also sends the toy into state 1 and announces the move.
    bt->Pause(true);
    EXPECT_EQ(toy->entered.back(), 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"bt_stateChangeStart.Qo::s64=1"});
    EXPECT_EQ(bt->LampState, 0);
    bt->Continue(); // a pause resting in 1: switched off
    EXPECT_FALSE(bt->On);
    EXPECT_EQ(bt->LampState, 1);
}

TEST_F(ButtonTest, LampStatesKeepWhatTheLogicAskedAndReleaseOnce) {
    struct Case {
        bool onLamp;
        bool blinkLamp;
    };
    // The lamp state records what was asked for, whatever the two flags say, so both settings must
    // give the same numbers.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        bt->onLamp = c.onLamp;
        bt->blinkLamp = c.blinkLamp;
        bt->LampState = 0;
        bt->LampBlink();
        EXPECT_EQ(bt->LampState, 2);
        bt->LampOn();
        EXPECT_EQ(bt->LampState, 1);
    }
    // Releasing the lamps marks the state with -1, and a second release leaves that mark alone. An
    // engine reset brings back 0 and turns HitEnabled on.
    bt->Deallocate(nullptr);
    EXPECT_EQ(bt->LampState, -1);
    bt->LampState = -1;
    bt->Deallocate(nullptr);
    EXPECT_EQ(bt->LampState, -1);
    engine.Reset();
    EXPECT_EQ(bt->LampState, 0);
    EXPECT_TRUE(bt->HitEnabled);
}

TEST(ButtonMissingPiecesTest, WithoutCollidersHandlerOrOwnerNothingHappens) {
    TestEngine engine;
    Snippet snippet({"HarnessButton", "HarnessToy", "ResourceOwner", "LampListBase", "Collider"});
    snippet.Object("toy", "HarnessToy", "", 2);
    snippet.Object("lamps", "LampListBase");
    snippet.Object("pad", "Collider");
    snippet.Object("alone", "HarnessButton")
        .Property("alone", "Collider", "pad")
        .Property("alone", "Mechanics", "toy")
        .Property("alone", "Lamps", "lamps");
    gltest::LoadSnippet(engine, snippet);
    auto* alone = Find<HarnessButton>(engine, "alone");
    // No owner: never running. No handler: the lamp state stays 0.
    alone->OnsetOn();
    // The wish is remembered even though no owner can ever act on it.
    EXPECT_TRUE(alone->LastProcessEnabled);
    // With a handler these calls would leave 1 and then -1, as in the lamp test above.
    alone->LampOn();
    alone->Deallocate(nullptr);
    EXPECT_EQ(alone->LampState, 0);
}

} // namespace
