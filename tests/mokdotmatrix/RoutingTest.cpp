// Routing members for display signals carry the channel-and-text record unchanged to the
// output their family chooses; the display clearer clears running channels from the top.

#include "ZIvozo/MOK/DotMatrix/DMRouting.h"
#include "mokdotmatrix/ChannelFixture.h"

#include <algorithm>

namespace dmtest {
namespace {

std::vector<std::string>& ProbeLog() {
    // A reference to the probes' shared log, so a test can clear it between cases as well as read
    // it.
    return ChannelProbe::Log();
}

// A state holder whose state the test sets.
class FixedState : public StateHolder {
    GL_DECLARE_TARGET(FixedState)
public:
    int GetState() override { return state; }
    // The same number as a float, for members that compare the state with float limits.
    float GetStateF() override { return float(state); }
    int state = 0;
};

GL_IMPLEMENT_TARGET(FixedState)

void FixedState::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "FixedState", &FixedState::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// A record source ("emitted" of an event), a void source ("eventSkipped" of another) and
// probes named after the outputs they listen to.
struct RoutingRig : ChannelRig {
    RoutingRig() {
        channel = Channel("c", 10);
        // A second event lets a test drive slots that take no arguments without sending a record
        // through the router at the same time.
        source = engine.Make<Event>("src");
        voidSource = engine.Make<Event>("vsrc");
    }
    // The text is converted for each send, while the channel stays the same; Send("d") therefore
    // shows up in a probe's log as "(c,d)".
    void Send(const std::string& data) { source->Fire(Event::SignalemittedIndex(), channel, Ucs2(data)); }
    void Feed(GLTarget* router, const char* slot = "input") { Connect(source, "emitted", router, slot); }
    // The output goes to a probe of the output's name ("Signal3" logs "Signal3.emitted(c,d)").
    void Listen(GLTarget* router, const char* output) {
        Connect(router, output, engine.Make<ChannelProbe>(output), "emitted");
    }
    DMInterface* channel = nullptr;
    Event* source = nullptr;
    Event* voidSource = nullptr;
};

// Signal5 is connected before Signal2, yet the log has Signal2 first: the firing order follows the
// output numbers and not the order of connecting. Outputs without a listener are passed over.
TEST(DisplayRouting, TheReplicatorFiresItsConnectedOutputsInOrderWithOneRecord) {
    RoutingRig rig;
    auto* replicator = rig.engine.Make<ReplicatorDMI_AND_Data_Ref>("rep");
    rig.Feed(replicator);
    rig.Listen(replicator, "Signal5");
    rig.Listen(replicator, "Signal2");
    rig.Send("d");
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"Signal2.emitted(c,d)", "Signal5.emitted(c,d)"}));
}

// The numbers are zero-based while the output and slot names count from one: "case3" selects
// Signal3, and SetCase(7) selects Signal8. The router starts on its first output, so "a" leaves
// through Signal1.
TEST(DisplayRouting, CasesRouteByTheSelectionAndBeyondTheOutputsNowhere) {
    RoutingRig rig;
    auto* routed = rig.engine.Make<CaseDMI_AND_Data_Ref>("case", "", 2);
    rig.Feed(routed);
    for (const char* output : {"Signal1", "Signal3", "Signal8"})
        rig.Listen(routed, output);
    // The router has size 2, yet this slot still moves the selection to the third output, because
    // the numbered slots do not look at the size.
    rig.Connect(rig.voidSource, "eventSkipped", routed, "case3");
    rig.Send("a");
    rig.voidSource->EmitSignal(Event::SignaleventSkippedIndex());
    rig.Send("b");
    // "case" accepts only numbers below the size; the numbered slots select whatever it is.
    routed->Oncase(7);
    rig.Send("c");
    // The setter does not apply the size limit that the "case" slot does, so 7 takes effect and
    // "d" leaves through Signal8.
    routed->SetCase(7);
    rig.Send("d");
    // There is no tenth output, so "e" is dropped and the expected log ends with "d".
    routed->SetCase(9);
    rig.Send("e");
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"Signal1.emitted(c,a)", "Signal3.emitted(c,b)",
                                                    "Signal3.emitted(c,c)", "Signal8.emitted(c,d)"}));
}

// All three routers read the same holder and hang on one replicator, so one Send shows how each
// family reads the same state. The log order is fixed by the replicator's outputs: state case,
// diverter, switch.
TEST(DisplayRouting, StateDrivenMembersRouteByTheirHolder) {
    RoutingRig rig;
    auto* holder = rig.engine.Make<FixedState>("holder");
    auto* stateCase = rig.engine.Make<StateCaseDMI_AND_Data_Ref>("stateCase", "", 8);
    stateCase->SetStateHolder(holder);
    auto* diverter = rig.engine.Make<StateDiverterDMI_AND_Data_Ref>("diverter", "", 4);
    diverter->SetStateHolder(holder);
    // Limit index 1 belongs to Signal2. State 2 matches this limit, while 0 and 9 match none and
    // go to "Else".
    diverter->Setlimit_(1, 2.0f);
    auto* stateSwitch = rig.engine.Make<StateSwitchDMI_AND_Data_Ref>("switch", "", 4);
    stateSwitch->SetStateHolder(holder);
    // The switch works by thresholds, with limit index 0 belonging to Signal1 and index 2 to
    // Signal3. State 2 has passed 1.0 but not 4.0 and takes Signal1, 9 has passed both and takes
    // Signal3, and 0 has passed neither and takes "Else".
    stateSwitch->Setlimit_(0, 1.0f);
    stateSwitch->Setlimit_(2, 4.0f);
    auto* replicator = rig.engine.Make<ReplicatorDMI_AND_Data_Ref>("rep");
    rig.Feed(replicator);
    rig.Connect(replicator, "Signal1", stateCase, "input");
    rig.Connect(replicator, "Signal2", diverter, "input");
    rig.Connect(replicator, "Signal3", stateSwitch, "input");
    // The state case's outputs count from zero, unlike those of the other two routers, so state 2
    // leaves through the output of the same number.
    rig.Connect(stateCase, "Signal0", rig.engine.Make<ChannelProbe>("case0"), "emitted");
    rig.Connect(stateCase, "Signal2", rig.engine.Make<ChannelProbe>("case2"), "emitted");
    rig.Connect(stateCase, "Signal7", rig.engine.Make<ChannelProbe>("case7"), "emitted");
    // This output fires without the record, so it is wired to the probe's argument-free slot and
    // logs "caseOut.finished" with no channel or text.
    rig.Connect(stateCase, "outOfRange", rig.engine.Make<ChannelProbe>("caseOut"), "finished");
    rig.Connect(diverter, "Signal2", rig.engine.Make<ChannelProbe>("div2"), "emitted");
    rig.Connect(diverter, "Else", rig.engine.Make<ChannelProbe>("divElse"), "emitted");
    rig.Connect(stateSwitch, "Signal1", rig.engine.Make<ChannelProbe>("sw1"), "emitted");
    rig.Connect(stateSwitch, "Signal3", rig.engine.Make<ChannelProbe>("sw3"), "emitted");
    rig.Connect(stateSwitch, "Else", rig.engine.Make<ChannelProbe>("swElse"), "emitted");
    // State 9 is beyond the state case's eight outputs. Without the range check it falls back to
    // the last one, Signal7; with the check it fires outOfRange instead. The other two routers
    // have no such switch, so their log lines are the same in both rows.
    const struct {
        int state;
        bool rangeCheck;
        std::vector<std::string> log;
    } cases[] = {
        {2, false, {"case2.emitted(c,d)", "div2.emitted(c,d)", "sw1.emitted(c,d)"}},
        {0, false, {"case0.emitted(c,d)", "divElse.emitted(c,d)", "swElse.emitted(c,d)"}},
        {9, false, {"case7.emitted(c,d)", "divElse.emitted(c,d)", "sw3.emitted(c,d)"}},
        {9, true, {"caseOut.finished", "divElse.emitted(c,d)", "sw3.emitted(c,d)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // One rig serves all the rows, so the lines of the previous row have to go before the
        // exact comparison.
        ProbeLog().clear();
        holder->state = c.state;
        stateCase->SetRangeCheck(c.rangeCheck);
        rig.Send("d");
        EXPECT_EQ(ProbeLog(), c.log);
    }
}

// The replicator feeds six members in turn, but the log holds four lines: the reporter without a
// box and the mode switch without an owner swallow the record silently, and the test fails if
// either of them logs anything.
TEST(DisplayRouting, ReportersShareABoxCastsDropTheRecordAndModeSwitchesAskTheOwner) {
    RoutingRig rig;
    auto* box = rig.engine.Make<ReportBoxDMI_AND_Data_Ref>("box");
    rig.Connect(box, "Report", rig.engine.Make<ChannelProbe>("report"), "emitted");
    auto* first = rig.engine.Make<ReporterDMI_AND_Data_Ref>("first");
    auto* second = rig.engine.Make<ReporterDMI_AND_Data_Ref>("second");
    auto* boxless = rig.engine.Make<ReporterDMI_AND_Data_Ref>("boxless");
    // Both reporters hand their record to the same box, so its one Report output fires twice for a
    // single Send.
    first->SetReportBox(box);
    second->SetReportBox(box);
    auto* cast = rig.engine.Make<Cast_DMI_AND_Data_Ref_VOID>("cast");
    // The cast passes on the event without its record, so its output fits the argument-free slot
    // and the log shows no "(c,d)".
    rig.Connect(cast, "signal", rig.engine.Make<ChannelProbe>("cast"), "finished");
    auto* modeSwitch = rig.engine.Make<GameModeSwitchDMI_AND_Data_Ref>("mode");
    auto* ownerless = rig.engine.Make<GameModeSwitchDMI_AND_Data_Ref>("ownerless");
    // The mode comes from the owner; with the fixture's owner the record leaves through "running".
    modeSwitch->Setresource_owner(rig.engine.Make<FakeResourceOwner>("owner"));
    rig.Connect(modeSwitch, "running", rig.engine.Make<ChannelProbe>("running"), "emitted");
    rig.Connect(ownerless, "running", rig.engine.Make<ChannelProbe>("never"), "emitted");
    auto* replicator = rig.engine.Make<ReplicatorDMI_AND_Data_Ref>("rep");
    rig.Feed(replicator);
    rig.Connect(replicator, "Signal1", first, "report");
    rig.Connect(replicator, "Signal2", second, "report");
    rig.Connect(replicator, "Signal3", boxless, "report");
    rig.Connect(replicator, "Signal4", cast, "cast");
    rig.Connect(replicator, "Signal5", modeSwitch, "input");
    rig.Connect(replicator, "Signal6", ownerless, "input");
    rig.Send("d");
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"report.emitted(c,d)", "report.emitted(c,d)",
                                                    "cast.finished", "running.emitted(c,d)"}));
}

// Four outputs exist but two have listeners, and two sends must reach each of these once. Signal2
// and Signal4's other neighbour Signal3 use up no turn, otherwise a send could vanish and the log
// would be too short.
TEST(DisplayRouting, TheRandomSwitchFiresEachConnectedOutputOncePerCycle) {
    RoutingRig rig;
    auto* random = rig.engine.Make<CircularRandomSwitchDMI_AND_DataRef>("random", "", 4);
    rig.Feed(random);
    rig.Listen(random, "Signal1");
    rig.Listen(random, "Signal4");
    // Called once the outputs are connected and before the first record arrives.
    random->CheckInitialized();
    rig.Send("a");
    rig.Send("b");
    ASSERT_EQ(ProbeLog().size(), 2u);
    // The first seven characters are the probe's name: "Signal1.emitted(c,a)" becomes "Signal1".
    // Cutting off the rest removes the texts "a" and "b", which depend on the order of the draw.
    std::vector<std::string> outputs = {ProbeLog()[0].substr(0, 7), ProbeLog()[1].substr(0, 7)};
    // The order within a cycle is random, so the names are sorted before they are compared.
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"Signal1", "Signal4"}));
}

// Sizes come from the type name: a case without one gets its first size, a state switch
// takes "StateSwitchX<n>DMI_AND_Data_Ref".
TEST(DisplayRouting, TypeNamesGiveTheSizes) {
    ChannelRig rig;
    GLTypeInitializer::Get().InitializeTypes();
    // The number may end the type name, as in X16, or stand inside it, as in StateSwitchX5; in
    // both forms the class found is the one without the number. A state case without a number gets
    // size 0, whereas the case and the random switch get 2.
    const struct {
        const char* typeName;
        const char* className;
        int size;
    } cases[] = {
        {"CaseDMI_AND_Data_Ref", "CaseDMI_AND_Data_Ref", 2},
        {"CaseDMI_AND_Data_RefX16", "CaseDMI_AND_Data_Ref", 16},
        {"StateSwitchX5DMI_AND_Data_Ref", "StateSwitchDMI_AND_Data_Ref", 5},
        {"CircularRandomSwitchDMI_AND_DataRef", "CircularRandomSwitchDMI_AND_DataRef", 2},
        {"StateCaseDMI_AND_Data_Ref", "StateCaseDMI_AND_Data_Ref", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        GLTarget* made = GLTarget::Create(&rig.engine, GLStr::Ref(c.typeName), GLStr::Ref("sized"), false);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made->desc->name.GetText(), size_t(made->desc->name.GetLength())), c.className);
        EXPECT_EQ(int(made->size), c.size);
    }
}

// ---- the display clearer -------------------------------------------------------------------

struct ClearerRig : ChannelRig {
    // The top channel lets the walk go on because it is see-through, while middle and low are
    // opaque. The three priorities are distinct, so the order of the walk is not in doubt.
    ClearerRig() {
        clearer = engine.Make<DotMatrixClearer>("clearer");
        high = Running("high", 50, true, false);
        middle = Running("middle", 40, true, true);
        low = Running("low", 30, true, true);
    }
    DMInterface* Running(const std::string& name, int priority, bool clearable, bool opaque) {
        DMInterface* channel = Channel(name, priority);
        channel->SetuserClearAllowed(clearable);
        channel->SetstopProcess(opaque);
        channel->On();
        return channel;
    }
    // Which of high, middle, low still run, as "1" or "0" each.
    std::string Runs() const {
        return std::string(high->GetRun() ? "1" : "0") + (middle->GetRun() ? "1" : "0") +
               (low->GetRun() ? "1" : "0");
    }
    DotMatrixClearer* clearer = nullptr;
    DMInterface* high = nullptr;
    DMInterface* middle = nullptr;
    DMInterface* low = nullptr;
};

TEST(DisplayClearer, TheWalkClearsFromTheTopDownToTheFirstOpaqueOrUnclearableChannel) {
    // With everything clearable the walk clears high, goes on, clears middle and stops there
    // because middle is opaque, which leaves "001". An unclearable middle gives "011" with or
    // without the ignore flag: the flag passes over the missing permission, but an opaque channel
    // still ends the walk.
    const struct {
        const char* name;
        bool middleClearable;
        bool ignoreUnclearable;
        const char* runs;
    } cases[] = {
        {"all clearable", true, false, "001"},
        {"middle not clearable", false, false, "011"},
        {"middle not clearable, skipped", false, true, "011"},
        {"all clearable, ignoring", true, true, "001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing switches channels off, so each row needs a fresh rig with all three running.
        ClearerRig rig;
        rig.middle->SetuserClearAllowed(c.middleClearable);
        rig.clearer->Setignore_unclearable_background_interfaces(c.ignoreUnclearable);
        ASSERT_EQ(rig.Runs(), "111");
        rig.clearer->SlotHandlerclear(0);
        EXPECT_EQ(rig.Runs(), c.runs);
    }
    // Skipping lets the walk pass an unclearable see-through channel.
    ClearerRig rig;
    // Here the unclearable channel is the see-through one on top. It keeps running, the walk
    // reaches middle, clears it and stops at it, so low stays on: "101".
    rig.high->SetuserClearAllowed(false);
    rig.clearer->Setignore_unclearable_background_interfaces(true);
    rig.clearer->SlotHandlerclear(0);
    EXPECT_EQ(rig.Runs(), "101");
}

// Clearing happens when the second arm comes up while the first is still up, whichever arm that
// is. A down event must be remembered: in the first sequence arm 1 is down when arm 2 comes up
// again, so nothing is cleared; the second sequence shows the same with the arms exchanged.
TEST(DisplayClearer, BothArmsUpClearInEitherOrder) {
    // Each step, then whether the top channel was cleared by it (it is switched on again).
    const struct {
        std::vector<std::pair<const char*, bool>> steps;
    } sequences[] = {
        {{{"arm_1_up", false},
          {"arm_2_up", true},
          {"clear", true},
          {"arm_1_down", false},
          {"arm_2_up", false}}},
        {{{"arm_2_up", false}, {"arm_1_up", true}, {"arm_2_down", false}, {"arm_1_up", false}}},
    };
    for (const auto& sequence : sequences) {
        ClearerRig rig;
        GLTarget* button = rig.engine.Make<Event>("button");
        for (const auto& step : sequence.steps) {
            SCOPED_TRACE(step.first);
            // The expectations rely on each connection replacing the button's last one. If the two
            // up slots were still attached at the "arm_1_down" step, they would clear the channel
            // there.
            rig.Connect(button, "eventSkipped", rig.clearer, step.first);
            button->EmitSignal(Event::SignaleventSkippedIndex());
            EXPECT_EQ(!rig.high->GetRun(), step.second);
            // Without this, a channel cleared in one step would still look cleared in the next.
            // Middle and low are left as they are, since the check looks at the top channel alone.
            rig.high->On();
        }
    }
}

} // namespace
} // namespace dmtest
