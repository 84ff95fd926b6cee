// Replicators fan one signal out to 32 outputs; start signals fire when a game starts.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Replicator.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::HarnessSource;
using gltest::TestEngine;

// The probe log is static and outlives the engine of a test, so it is emptied on both sides:
// entries from earlier tests cannot enter a comparison, and none are left for later ones.
class ReplicatorTest : public ::testing::Test {
protected:
    void SetUp() override { HarnessProbe::Log().clear(); }
    void TearDown() override { HarnessProbe::Log().clear(); }

    TestEngine engine;
};

TEST_F(ReplicatorTest, DescriptorsPinTheVocabulary) {
    struct Case {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
    };
    // One row per value type. The type text is used for the input slot and for all outputs, so a
    // replicator passes on the type it receives.
    const Case cases[] = {
        {ReplicatorVOID::GetDescStatic(), "ReplicatorVOID", "void"},
        {ReplicatorBOOL::GetDescStatic(), "ReplicatorBOOL", "bool"},
        {ReplicatorINT::GetDescStatic(), "ReplicatorINT", "Qo::s64"},
        {ReplicatorFLOAT::GetDescStatic(), "ReplicatorFLOAT", "float"},
        {ReplicatorSTRING::GetDescStatic(), "ReplicatorSTRING", "GLUcs2"},
    };
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden;
        golden.name = c.name;
        golden.slots = {{"input", c.type}};
        // Expands to Signal1 through Signal32, all of the same type.
        golden.signals = gltest::MemberArray("Signal", 32, 1, c.type);
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
    // Signal names count from 1 but indexes count from 0.
    EXPECT_EQ(ReplicatorINT::SignalSignalsIndex(), 0);

    gltest::ClassVocabulary start;
    // The slots stay empty: a start signal has no input and is fired from code.
    start.name = "StartSignal";
    start.signals = {{"Start", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*StartSignal::GetDescStatic(), start));
    EXPECT_EQ(StartSignal::SignalStartIndex(), 0);
}

TEST_F(ReplicatorTest, OutputsFireInAscendingOrderWithTheSameValue) {
    auto* replicator = engine.Make<ReplicatorINT>("rep");
    auto* p2 = engine.Make<HarnessProbe>("p2");
    auto* p7 = engine.Make<HarnessProbe>("p7");
    // Connected in the other order, so that only the signal numbers decide.
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal7"), p7, GLStr::Ref("Qo::s64"), 0));
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal2"), p2, GLStr::Ref("Qo::s64"), 1));

    replicator->Oninput(5);

    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p2.Qo::s64=5", "p7.Qo::s64=5"}));
}

TEST_F(ReplicatorTest, LastOutputIsSignal32AndUnconnectedReplicatorDoesNothing) {
    auto* replicator = engine.Make<ReplicatorFLOAT>("rep");
    auto* idle = engine.Make<ReplicatorFLOAT>("idle");
    auto* probe = engine.Make<HarnessProbe>("p");
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal32"), probe, GLStr::Ref("float"), 0));
    // The same probe listens to the first and the last output, so one input must reach it twice.
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal1"), probe, GLStr::Ref("float"), 1));

    // The idle replicator runs first, while the log is still empty, so any entry could only have
    // come from it.
    idle->Oninput(1.0f);
    EXPECT_TRUE(HarnessProbe::Log().empty());
    replicator->Oninput(2.5f);
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p.float=2.5", "p.float=2.5"}));
}

// The first receiver changes the value the input pointed at; the later one still gets the
// input's value, through the same copy as the first.
TEST_F(ReplicatorTest, EveryValuedMemberPassesOneCopyTakenBeforeTheFirstOutput) {
    // These variables are the inputs themselves. The replicators get their addresses, which lets a
    // receiver change an input in the middle of a pass.
    bool b = true;
    long long i = 5;
    float f = 1.5f;
    GLUcs2 s;
    s.Set("before");
    struct Case {
        const char* replicatorClass;
        const char* slot;
        void* source;
        std::string expected;
        std::function<void()> change;
    };
    // The slot column names the probe slot for the type, and change alters the source variable
    // after the first output has fired. ReplicatorVOID is absent because it passes no input value
    // on; it has its own test below.
    const std::vector<Case> cases = {
        {"ReplicatorBOOL", "bool", &b, "true", [&] { b = false; }},
        {"ReplicatorINT", "Qo::s64", &i, "5", [&] { i = 99; }},
        {"ReplicatorFLOAT", "float", &f, "1.5", [&] { f = -4.0f; }},
        {"ReplicatorSTRING", "GLUcs2", &s, "before", [&] { s.Set("after"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replicatorClass);
        HarnessProbe::Log().clear();
        // The class differs from row to row, so the object is made from its registered name and
        // then added to the engine by hand.
        GLTarget* replicator =
            GLTarget::Create(&engine, GLStr::Ref(c.replicatorClass), GLStr::Ref(c.replicatorClass), false);
        ASSERT_NE(replicator, nullptr);
        engine.AddObject(replicator, GLStr::Ref(c.replicatorClass));
        auto* first = engine.Make<HarnessProbe>("first");
        auto* second = engine.Make<HarnessProbe>("second");
        // All rows share one engine, so the connector numbers continue from its current count
        // instead of starting again at 0 and 1.
        ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal1"), first, GLStr::Ref(c.slot),
                                      unsigned(engine.GetConnectorCount())));
        ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal2"), second, GLStr::Ref(c.slot),
                                      unsigned(engine.GetConnectorCount())));
        // Runs while Signal1 is being delivered, so the source has already changed when Signal2
        // fires. With b, for example, the source is false by then, yet the second probe must still
        // log true.
        first->reactions[c.slot] = [&](HarnessProbe&, const void*) { c.change(); };

        // Calling the slot handler with a raw pointer hands over the source's own address, which
        // the pointer checks below compare against.
        replicator->GetSlot(replicator->FindSlot(GLStr::Ref("input"))).handler.Call(c.source);

        const auto& log = HarnessProbe::Log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].value, c.expected);
        EXPECT_EQ(log[1].value, c.expected);
        // A different address from the source proves that a copy was taken; equal addresses in
        // both entries prove that the outputs share that one copy.
        EXPECT_NE(log[0].pointer, c.source);
        EXPECT_EQ(log[0].pointer, log[1].pointer);
    }
}

// The copy follows the mode of its input: owned text is duplicated into a buffer of its own, while
// a reference stays a reference to the same characters.
TEST_F(ReplicatorTest, StringCopyOwnsItsTextWhenTheInputOwnsIt) {
    auto* replicator = engine.Make<ReplicatorSTRING>("rep");
    auto* probe = engine.Make<HarnessProbe>("p");
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal1"), probe, GLStr::Ref("GLUcs2"), 0));
    int mode = -1;
    // Recorded during delivery and afterwards only compared, never read through, because the copy
    // it came from need not exist any more.
    const unsigned short* units = nullptr;
    probe->reactions["GLUcs2"] = [&](HarnessProbe&, const void* p) {
        mode = static_cast<const GLUcs2*>(p)->GetMode();
        units = static_cast<const GLUcs2*>(p)->GetText();
    };

    GLUcs2 owned;
    owned.Set("text");
    replicator->Oninput(owned);
    EXPECT_EQ(mode, int(GLUcs2::Mode_Owned));
    EXPECT_NE(units, owned.GetText());

    // The array has no terminating zero, so the length 2 given to Ref is what bounds the text.
    const unsigned short foreign[] = {'h', 'i'};
    GLUcs2 referring = GLUcs2::Ref(foreign, 2);
    replicator->Oninput(referring);
    EXPECT_EQ(mode, int(GLUcs2::Mode_Reference));
    // The same address means that no characters were copied, so the array has to stay alive for as
    // long as the reference is used.
    EXPECT_EQ(units, foreign);
}

TEST_F(ReplicatorTest, ReceiverReenteringTheReplicatorRunsAFullNestedPassFirst) {
    auto* replicator = engine.Make<ReplicatorINT>("rep");
    auto* p1 = engine.Make<HarnessProbe>("p1");
    auto* p2 = engine.Make<HarnessProbe>("p2");
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal1"), p1, GLStr::Ref("Qo::s64"), 0));
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal2"), p2, GLStr::Ref("Qo::s64"), 1));
    bool reentered = false;
    // The first delivery to p1 starts a second pass from inside the first. The flag is set before
    // the nested call, since that call reaches p1 again and would otherwise recurse without end.
    p1->reactions["Qo::s64"] = [&](HarnessProbe&, const void*) {
        if (reentered)
            return;
        reentered = true;
        replicator->Oninput(6);
    };

    replicator->Oninput(5);

    // The outer pass delivers 5 to p1, and the nested one then delivers 6 to p1 and p2 before the
    // outer pass goes on to p2 with its own 5. A receiver further down the list therefore ends up
    // with the older value.
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"p1.Qo::s64=5", "p1.Qo::s64=6", "p2.Qo::s64=6", "p2.Qo::s64=5"}));
}

TEST_F(ReplicatorTest, VoidOutputsGetAFreshZeroedSixtyFourBitValue) {
    auto* replicator = engine.Make<ReplicatorVOID>("rep");
    auto* probe = engine.Make<HarnessProbe>("p");
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal1"), probe, GLStr::Ref("void"), 0));
    ASSERT_TRUE(GLTarget::Connect(replicator, GLStr::Ref("Signal32"), probe, GLStr::Ref("void"), 1));
    std::vector<long long> seen;
    // The probe reads the argument as a 64-bit integer and then overwrites it, so a value shared
    // between the outputs would show up in the second entry.
    probe->reactions["void"] = [&](HarnessProbe&, const void* p) {
        long long* value = static_cast<long long*>(const_cast<void*>(p));
        seen.push_back(*value);
        // A receiver that scribbles on it does not reach the next output.
        *value = 0x7777777777777777LL;
    };

    // A nonzero argument makes the difference visible: the outputs must see 0, not 42.
    const long long argument = 42;
    replicator->SlotHandlerinput(argument);

    EXPECT_EQ(seen, (std::vector<long long>{0, 0}));
}

TEST_F(ReplicatorTest, LogicFileWiresOutputsByName) {
    gltest::Snippet snippet({"HarnessSource", "ReplicatorINT", "HarnessProbe"});
    snippet.Object("src", "HarnessSource")
        .Object("rep", "ReplicatorINT")
        .Object("a", "HarnessProbe")
        .Object("b", "HarnessProbe")
        .Connect("src", "outS64", "rep", "input")
        .Connect("rep", "Signal3", "a", "Qo::s64")
        .Connect("rep", "Signal1", "b", "Qo::s64");
    // The lookup below relies on the snippet having loaded, so a nonzero result stops the test
    // here.
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);

    gltest::Find<HarnessSource>(engine, "src")->FireS64(-8);

    // The probe on Signal1 comes first although the file connects Signal3 before it: the signal
    // number decides, not the order of the connections.
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"b.Qo::s64=-8", "a.Qo::s64=-8"}));
}

// ---- start signals -------------------------------------------------------------------------

// What the ball manager does when a game starts.
void StartGame(GLEngine& engine) {
    // Walks the objects filed under the class name StartSignal; the static_cast in the loop
    // depends on that.
    GLMultiMapIterator<int, GLTarget*> it = engine.GetTypeManager().GetIterator(GLStr::Ref("StartSignal"));
    GLTarget* object = nullptr;
    while (it.GetNext(object))
        static_cast<StartSignal*>(object)->Start();
}

TEST_F(ReplicatorTest, GameStartFiresEveryStartSignalInCreationOrder) {
    gltest::Snippet snippet({"StartSignal", "HarnessProbe", "ReplicatorVOID"});
    // The names run against the order: "late" is created before "early", and "idle" sits between
    // them with no connection, so it must be passed over without breaking the walk.
    snippet.Object("late", "StartSignal")
        .Object("p", "HarnessProbe")
        .Object("idle", "StartSignal")
        .Object("rep", "ReplicatorVOID")
        .Object("early", "StartSignal")
        .Object("q", "HarnessProbe")
        .Connect("late", "Start", "p", "void")
        .Connect("early", "Start", "q", "void");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);

    StartGame(engine);

    // The probe prints the zeroed value of a void signal as 0. p comes before q because "late" was
    // created first.
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p.void=0", "q.void=0"}));
    HarnessProbe::Log().clear();
    // Start signals are not used up by firing; a second game start gives two entries again.
    StartGame(engine);
    EXPECT_EQ(HarnessProbe::Log().size(), 2u);
}

TEST_F(ReplicatorTest, UnconnectedStartSignalDoesNothing) {
    auto* start = engine.Make<StartSignal>("s");
    start->Start();
    EXPECT_TRUE(HarnessProbe::Log().empty());
}

// Registered in the second common list, in that list's final order.
TEST(ReplicatorRegistration, SecondCommonListHoldsThemAfterTheVariableInterfaces) {
    int count = 0;
    // The call also fills in count, which bounds the loop over the list below.
    const GLTypeRegistrar* list = GLCommonObjects2Registrars(count);
    const std::vector<std::string> order = {"VariableInterface", "ReplicatorVOID",  "ReplicatorBOOL",
                                            "ReplicatorINT",     "ReplicatorFLOAT", "ReplicatorSTRING",
                                            "StartSignal"};
    // The outer loop follows the registration list, so the names are collected in registered
    // order. A class that is missing, registered twice or out of place makes the comparison fail,
    // while other classes in between are ignored.
    std::vector<std::string> listed;
    for (int i = 0; i < count; ++i)
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    EXPECT_EQ(listed, order);
}

} // namespace
