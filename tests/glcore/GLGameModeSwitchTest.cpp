/*
 * Checks how switches, multi-switches and pausers react to the state of resource owners. Most
 * tests describe the objects in a snippet, load it into an engine, activate some owners, send an
 * input and compare the log. Signals are connected to HarnessSignalTap objects, which write the
 * signal's name and value to the shared resource log. Other objects write to that log too, so it
 * is cleared after the set-up and before the input. The mode rules are also checked directly, with
 * an owner whose answers are scripted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLGameModeSwitch.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/ResourceFixtures.h"
#include "glcore/support/SnippetLoader.h"

using namespace gltest;

namespace {

// prefix + n, built by appending (g++ 12 at -O3 misreports literal + to_string).
std::string Numbered(const char* prefix, int n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

typedef std::vector<std::string> Lines;

// Reading also empties the log, so each call returns only what was written since the previous one.
Lines Take() {
    Lines lines = ResourceLog();
    ResourceLog().clear();
    return lines;
}

// Holds each class name that the snippets in this file use. A size is part of the name, so another
// size of the same class needs an entry of its own.
const std::vector<std::string> switchClasses = {
    "ResourceOwner", "FakeResourceOwner", "HarnessResource", "HarnessResourceUser", "HarnessSignalTap",
    "GameModeSwitchVOID", "GameModeSwitchINT", "GameModeSwitchFLOAT", "GameModeSwitchSTRING",
    "GameModeSwitchNG_VOID", "GameModeSwitchNG_INT", "GameModeSwitchNG_FLOAT", "GameModeSwitchNG_STRING",
    "Pauser",
    // Sizes go with the class name.
    "GameModeMultiSwitchINT3", "GameModeMultiSwitchVOID0", "GameModeMultiSwitchVOID40", "PauserX2",
    "PauserX20"};

// Owners in every state a switch tells apart: "run" (running, priority 10), "wait" (activated
// while "run" holds their shared bumper), "idle", "fake" (a FakeResourceOwner), and "none"
// for a switch without owner.
Snippet OwnerSnippet() {
    // Returned unloaded, so that a test can add its switches and connections before it loads
    // everything in one go. The states described above come about only when ActivateOwners runs
    // after loading.
    Snippet snippet(switchClasses);
    snippet.Object("run", "ResourceOwner").Property("run", "priority", "10");
    snippet.Object("wait", "ResourceOwner").Property("wait", "priority", "5");
    snippet.Object("idle", "ResourceOwner").Object("fake", "FakeResourceOwner");
    snippet.Object("bumper", "HarnessResource");
    // irun and iwait claim the same bumper for different owners. Priority 10 beats 5, so "wait" is
    // activated but does not run.
    snippet.Object("irun", "HarnessResourceUser")
        .Property("irun", "Owner", "run")
        .Property("irun", "Resource1", "bumper");
    snippet.Object("iwait", "HarnessResourceUser")
        .Property("iwait", "Owner", "wait")
        .Property("iwait", "Resource1", "bumper");
    return snippet;
}

// "idle" is left out on purpose: it stands for an owner that was never activated. The log is
// cleared at the end so that lines from the activation cannot be taken for switch output.
void ActivateOwners(GLEngine& engine) {
    Find<GLResourceOwner>(engine, "run")->Onactivate();
    Find<GLResourceOwner>(engine, "wait")->Onactivate();
    ResourceLog().clear();
}

// One switch wired to one owner, with the signal that is expected to fire. The owner "none" leaves
// the property unset.
struct SwitchCase {
    const char* switchClass;
    const char* owner;
    // "" when nothing fires.
    const char* fired;
};

TEST(GLGameModeSwitchTest, SwitchesRouteTheUnchangedValueByTheOwnersState) {
    // The two families differ in two states. With a paused owner the plain switch reports
    // notRunning and the NG one paused. With the fake owner, which says it is running but not
    // activated, the plain switch fires running and the NG one notRunning.
    const SwitchCase cases[] = {
        {"GameModeSwitchINT", "wait", "notRunning"},
        {"GameModeSwitchNG_INT", "wait", "paused"},
        {"GameModeSwitchINT", "idle", "notRunning"},
        {"GameModeSwitchNG_INT", "idle", "notRunning"},
        {"GameModeSwitchINT", "run", "running"},
        {"GameModeSwitchNG_INT", "run", "running"},
        {"GameModeSwitchVOID", "fake", "running"},
        {"GameModeSwitchNG_VOID", "fake", "notRunning"},
        {"GameModeSwitchFLOAT", "wait", "notRunning"},
        {"GameModeSwitchNG_FLOAT", "wait", "paused"},
        {"GameModeSwitchSTRING", "run", "running"},
        {"GameModeSwitchNG_STRING", "idle", "notRunning"},
        {"GameModeSwitchINT", "none", ""},
        {"GameModeSwitchNG_VOID", "none", ""},
    };
    TestEngine engine;
    Snippet snippet = OwnerSnippet();
    int n = 0;
    for (const SwitchCase& c : cases) {
        // The key comes from the position in the table: "s0", "s1" and so on. The second loop
        // starts again at 0 and builds the same keys, so both loops have to walk the table in the
        // same order.
        const std::string key = Numbered("s", n++);
        const std::string type = c.switchClass;
        // The value type is read from the class name and picks the tap's slot. INT is the
        // remaining case and uses the 64-bit slot.
        const std::string slot = type.find("VOID") != std::string::npos     ? "void"
                                 : type.find("FLOAT") != std::string::npos  ? "float"
                                 : type.find("STRING") != std::string::npos ? "ucs2"
                                                                            : "s64";
        snippet.Object(key, c.switchClass);
        if (std::string(c.owner) != "none")
            snippet.Property(key, "resource_owner", c.owner);
        for (const char* signal : {"running", "paused", "notRunning"}) {
            // Only the NG classes have a paused signal to connect.
            if (std::string(signal) == "paused" && type.find("NG_") == std::string::npos)
                continue;
            const std::string tap = key + "_" + signal;
            // The signal's name is the tap's id, so the log line shows which output fired, for
            // instance "paused=42".
            snippet.Object(tap, "HarnessSignalTap", signal).Connect(key, signal, tap, slot);
        }
    }
    ASSERT_EQ(LoadSnippet(engine, snippet), 0);
    ActivateOwners(engine);
    // Without this state the "wait" rows would not test a paused owner at all, so the test stops
    // here if the priorities did not take effect.
    ASSERT_TRUE(Find<GLResourceOwner>(engine, "wait")->IsPausedAndActivated());

    n = 0;
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.switchClass) + " with " + c.owner);
        const std::string key = Numbered("s", n++);
        const std::string type = c.switchClass;
        GLTarget* object = FindKey(engine, key);
        ASSERT_NE(object, nullptr);
        const void* sent = nullptr;
        std::string value;
        // The input handler takes an untyped pointer, so each variable must have exactly the type
        // the slot expects: a 64-bit integer, a float or a GLUcs2.
        const long long integer = 42;
        const float real = 1.5f;
        const GLUcs2 text = engine.AllocateUcs2("ab", 2);
        if (type.find("VOID") != std::string::npos) {
            // A void input carries no value: sent stays null, the expected line has no "=" part
            // and the pointer check below is skipped.
            object->GetSlot(object->FindSlot("input")).handler.Call(nullptr);
        } else if (type.find("FLOAT") != std::string::npos) {
            object->GetSlot(object->FindSlot("input")).handler.Call(&real);
            sent = &real;
            // std::to_string prints six decimals, so the expected line ends in "=1.500000".
            value = "=" + std::to_string(real);
        } else if (type.find("STRING") != std::string::npos) {
            object->GetSlot(object->FindSlot("input")).handler.Call(&text);
            sent = &text;
            value = "=ab";
        } else {
            object->GetSlot(object->FindSlot("input")).handler.Call(&integer);
            sent = &integer;
            value = "=42";
        }
        const Lines fired = Take();
        if (std::string(c.fired).empty()) {
            EXPECT_EQ(fired, Lines{});
            continue;
        }
        // Comparing the whole log also proves that the switch's other connected signals stayed
        // silent.
        EXPECT_EQ(fired, Lines{c.fired + value});
        HarnessSignalTap* tap = Find<HarnessSignalTap>(engine, key + "_" + c.fired);
        if (sent) {
            // The switch has to pass on the pointer it received. A copy with the same value would
            // produce the same log line but fail here.
            EXPECT_EQ(tap->lastPointer, sent) << "the value's own address";
        }
    }
    ResourceLog().clear();
}

// ---- multi-switches --------------------------------------------------------------------------

struct MultiCase {
    // These four tell which owners are activated before the input arrives. They share no resource,
    // so an activated owner is also running.
    bool x;
    bool y;
    bool z;
    bool w;
    Lines fired;
};

TEST(GLGameModeMultiSwitchTest, RulesFireInOrderAStopRuleEndsAndElseFiresOnlyWhenNoneMatched) {
    // Rules (x, RUN_next), (y, RUN_stop), (z, RUN_next); rule 4 (w) lies beyond the size.
    const MultiCase cases[] = {
        {true, true, true, false, {"Signal1=7", "Signal2=7"}},
        {false, false, true, false, {"Signal3=7"}},
        {true, false, true, false, {"Signal1=7", "Signal3=7"}},
        {false, false, false, false, {"Else=7"}},
        {false, false, false, true, {"Else=7"}},
    };
    // A new engine for each case keeps the activations of one case out of the next.
    for (const MultiCase& c : cases) {
        TestEngine engine;
        Snippet snippet(switchClasses);
        for (const char* owner : {"x", "y", "z", "w"})
            snippet.Object(owner, "ResourceOwner");
        snippet.Object("m", "GameModeMultiSwitchINT3");
        snippet.Property("m", "resourceOwner_1", "x").Text("m", "mode_1", "RUN_next");
        snippet.Property("m", "resourceOwner_2", "y").Text("m", "mode_2", "RUN_stop");
        snippet.Property("m", "resourceOwner_3", "z").Text("m", "mode_3", "RUN_next");
        // This rule is complete and its tap is connected, but the switch has size 3. With only w
        // running the input therefore goes to Else.
        snippet.Property("m", "resourceOwner_4", "w").Text("m", "mode_4", "RUN_next");
        for (int i = 1; i <= 4; ++i) {
            const std::string tap = Numbered("t", i);
            snippet.Object(tap, "HarnessSignalTap", Numbered("Signal", i))
                .Connect("m", Numbered("Signal", i), tap, "s64");
        }
        snippet.Object("telse", "HarnessSignalTap", "Else").Connect("m", "Else", "telse", "s64");
        ASSERT_EQ(LoadSnippet(engine, snippet), 0);
        auto* m = Find<GameModeMultiSwitchINT>(engine, "m");
        ASSERT_EQ(m->size, 3);
        // The property names count from 1 and the array from 0, so mode_[1] holds mode_2, and
        // RUN_stop is index 1 in the mode list.
        ASSERT_EQ(m->mode_[1], 1);
        const bool running[] = {c.x, c.y, c.z, c.w};
        const char* keys[] = {"x", "y", "z", "w"};
        for (int i = 0; i < 4; ++i) {
            if (running[i])
                Find<GLResourceOwner>(engine, keys[i])->Onactivate();
        }
        ResourceLog().clear();
        // In the first case rule 1 matches and fires, rule 2 matches, fires and stops, and rule 3
        // is not reached although z runs. In the third case rule 2 does not match, so its stop has
        // no effect and rule 3 still fires.
        m->Oninput(7);
        EXPECT_EQ(Take(), c.fired) << c.x << c.y << c.z << c.w;
    }
}

TEST(GLGameModeMultiSwitchTest, SizeZeroSendsEverythingToElseAndOversizeIsClamped) {
    TestEngine engine;
    Snippet snippet(switchClasses);
    snippet.Object("x", "ResourceOwner").Object("m0", "GameModeMultiSwitchVOID0");
    // The first owner is set and will be running, but with size 0 no rule is looked at, so the
    // input falls through to Else.
    snippet.Property("m0", "resourceOwner_1", "x");
    snippet.Object("big", "GameModeMultiSwitchVOID40").Object("px", "PauserX20");
    snippet.Object("telse", "HarnessSignalTap", "Else").Connect("m0", "Else", "telse", "void");
    ASSERT_EQ(LoadSnippet(engine, snippet), 0);
    Find<GLResourceOwner>(engine, "x")->Onactivate();
    ResourceLog().clear();
    Find<GameModeMultiSwitchVOID>(engine, "m0")->Oninput();
    EXPECT_EQ(Take(), Lines{"Else"});
    // The name asks for 40 and the object gets 32; the pauser below asks for 20 and gets 16. The
    // limit depends on the class, and an oversized name still loads without an error.
    EXPECT_EQ(Find<GLTarget>(engine, "big")->size, 32);
    EXPECT_EQ(Find<GLTarget>(engine, "px")->size, 16);
}

TEST(GLGameModeMultiSwitchTest, ModeTextMustBeOneOfTheTwelveLabels) {
    GLTargetDesc* desc = GameModeMultiSwitchBase::GetDescStatic();
    TestEngine engine;
    GLPropertyDesc* mode = nullptr;
    for (int i = 0; i < desc->properties.count; ++i) {
        // The property is found by name, not by a fixed position, so adding properties to the
        // class does not break the test. If the name is gone, the null check below ends it.
        if (desc->properties[i].name == "mode_1")
            mode = &desc->properties[i];
    }
    ASSERT_NE(mode, nullptr);
    const char* labels[] = {"RUN_next",      "RUN_stop",      "NOT_run_next",       "NOT_run_stop",
                            "PAUSED_next",   "PAUSED_stop",   "NOT_PAUSED_next",    "NOT_PAUSED_stop",
                            "ACTIVAED_next", "ACTIVAED_stop", "NOT_ACTIVATED_next", "NOT_ACTIVATED_stop"};
    for (int i = 0; i < 12; ++i) {
        const void* value = mode->provider->Parse(&engine, Qo::PureString(labels[i]));
        // Parse returns an untyped pointer. The cast fits because a mode's value is an int, its
        // index in the list.
        EXPECT_EQ(*static_cast<const int*>(value), i) << labels[i];
        EXPECT_EQ(mode->provider->GetErrorFlag(), 0);
    }
    // This text differs from a listed label by one letter, which is enough: there is no tolerant
    // matching.
    const void* value = mode->provider->Parse(&engine, Qo::PureString("ACTIVATED_next"));
    EXPECT_EQ(*static_cast<const int*>(value), GLConstants::invalidInt);
    EXPECT_EQ(mode->provider->GetErrorFlag(), 1);
    EXPECT_EQ(Text(mode->provider->GetErrorText()),
              "Invalid enum value : ACTIVATED_next\nEnum definition:\nStringListProvider([\"RUN_next\", "
              "\"RUN_stop\", \"NOT_run_next\", \"NOT_run_stop\", \"PAUSED_next\", \"PAUSED_stop\", "
              "\"NOT_PAUSED_next\", \"NOT_PAUSED_stop\", \"ACTIVAED_next\", \"ACTIVAED_stop\", "
              "\"NOT_ACTIVATED_next\", \"NOT_ACTIVATED_stop\"])");
    // The provider belongs to the static class description and outlives this test, so a flag left
    // standing would be seen by whoever uses the property next.
    mode->provider->ClearError();
}

// An owner whose answers are fixed and whose queries are counted in order.
class ScriptedOwner : public GLResourceOwnerBase {
public:
    // The three answers are independent of each other, so a test can also set up combinations that
    // a real owner might not reach.
    bool running = false;
    bool pausedAndActivated = false;
    bool activated = false;
    // Each query adds its letter: R for IsRunning, P for IsPausedAndActivated, A for IsActivated.
    // The string thus shows both how many queries were made and their order.
    std::string asked;
    bool IsRunning() override {
        asked += "R";
        return running;
    }
    bool IsPausedAndActivated() override {
        asked += "P";
        return pausedAndActivated;
    }
    bool IsActivated() override {
        asked += "A";
        return activated;
    }
};

TEST(GLGameModeMultiSwitchTest, ControlRunAnswersEachModeFromTheThreeQueries) {
    struct State {
        const char* name;
        bool running;
        bool paused;
        bool activated;
        // Matches for modes 0 to 11.
        const char* matches;
    };
    // Modes come in pairs that differ only in next or stop. GetControlRun answers just whether the
    // rule matches, so both halves of a pair have the same digit. For "idle" the NOT modes match:
    // 2 and 3, 6 and 7, 10 and 11.
    const State states[] = {
        {"idle", false, false, false, "001100110011"},
        {"running", true, false, true, "110000111100"},
        {"paused", false, true, true, "001111001100"},
        // A FakeResourceOwner's answers.
        {"fake", true, false, false, "110000110011"},
    };
    for (const State& s : states) {
        ScriptedOwner owner;
        owner.running = s.running;
        owner.pausedAndActivated = s.paused;
        owner.activated = s.activated;
        for (unsigned mode = 0; mode < 12; ++mode) {
            // Cleared for each mode, so that the string compared below covers a single call.
            owner.asked.clear();
            EXPECT_EQ(GameModeMultiSwitchModeList::GetControlRun(mode, &owner), s.matches[mode] == '1')
                << s.name << " mode " << mode;
            // All three queries are made for each mode and in this order, even where one answer
            // would decide. An owner whose queries have side effects would notice a change here.
            EXPECT_EQ(owner.asked, "RPA");
        }
        // 12 is the first value past the list, and the other two have the top bit set, as a
        // negative mode has after conversion to unsigned. All of them have to count as no match.
        for (unsigned mode : {12u, 0x80000000u, 0xFFFFFFFFu})
            EXPECT_FALSE(GameModeMultiSwitchModeList::GetControlRun(mode, &owner))
                << s.name << " mode " << mode;
    }
    // Mode 0 without an owner is no match, and the null pointer must not be followed.
    EXPECT_FALSE(GameModeMultiSwitchModeList::GetControlRun(0, nullptr));
}

TEST(GLGameModeMultiSwitchTest, FakeOwnerMatchesRunNotPausedAndNotActivatedModes) {
    TestEngine engine;
    FakeResourceOwner* fake = engine.Make<FakeResourceOwner>("fake");
    // The same pattern as the "fake" row of the scripted test, this time answered by the real
    // FakeResourceOwner, so the two tables have to change together.
    const bool expected[] = {true, true, false, false, false, false, true, true, false, false, true, true};
    for (unsigned mode = 0; mode < 12; ++mode)
        EXPECT_EQ(GameModeMultiSwitchModeList::GetControlRun(mode, fake), expected[mode]) << mode;
}

// ---- pausers ---------------------------------------------------------------------------------

TEST(GLPauserTest, PausersRegisterTheirOwnersWhateverPrioritiesAndSkipUnsetEntries) {
    TestEngine engine;
    Snippet snippet(switchClasses);
    snippet.Object("game", "ResourceOwner").Property("game", "priority", "1");
    snippet.Object("p1", "ResourceOwner").Property("p1", "priority", "3");
    snippet.Object("p2", "ResourceOwner").Property("p2", "priority", "7");
    snippet.Object("single", "ResourceOwner").Object("fake", "FakeResourceOwner");
    // "Pauser" has one entry named Pause, while the sized class numbers its entries. Size 2 covers
    // Pause2 but not Pause3, and the entry in front of Pause2 stays unset and is skipped.
    snippet.Object("px", "PauserX2").Property("px", "Game", "game").Property("px", "Pause2", "p2");
    snippet.Property("px", "Pause3", "p1");
    snippet.Object("pa", "Pauser").Property("pa", "Game", "single").Property("pa", "Pause", "game");
    // Both remaining pausers name p1, but one has the fake owner as its Game and the other has no
    // Game at all, so neither may register anything.
    snippet.Object("pf", "Pauser").Property("pf", "Game", "fake").Property("pf", "Pause", "p1");
    snippet.Object("pn", "Pauser").Property("pn", "Pause", "p1");
    ASSERT_EQ(LoadSnippet(engine, snippet), 0);
    auto* game = Find<GLResourceOwner>(engine, "game");
    auto* p1 = Find<GLResourceOwner>(engine, "p1");
    auto* p2 = Find<GLResourceOwner>(engine, "p2");
    auto* single = Find<GLResourceOwner>(engine, "single");

    // pausing lists the owners that this one pauses; pausers is the opposite direction, seen from
    // the paused owner.
    ASSERT_EQ(game->pausing.count, 1);
    EXPECT_EQ(game->pausing[0], p2);
    EXPECT_EQ(p1->pausers.count, 0) << "Pause3 lies beyond the size; the fake owner registers nothing";
    ASSERT_EQ(single->pausing.count, 1);
    EXPECT_EQ(single->pausing[0], game);

    // The registered relation pauses a higher-priority owner.
    p2->Onactivate();
    // game has priority 1 and p2 has 7, and p2 was activated first. Priority alone would not stop
    // p2; the entry in game's pausing list does, and only while game is active.
    game->Onactivate();
    EXPECT_TRUE(p2->IsPausedAndActivated());
    game->Ondeactivate();
    EXPECT_TRUE(p2->IsRunning());
    // The activations above may have written to the shared log, so it is emptied for the tests
    // that follow.
    ResourceLog().clear();
}

} // namespace
