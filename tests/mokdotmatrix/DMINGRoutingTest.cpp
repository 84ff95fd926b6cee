// Direct-draw channels routed to their painters: a logic file's channel, replicator, text and
// animation painting one frame; the registered vocabulary of the routing members; the
// replicator's order, the case, state case, state diverter and game-mode switch rules on a
// channel pointer; and a minute of painting that allocates nothing once warm.

#include "ZIvozo/MOK/DotMatrix/DMINGRouting.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/MOK/DotMatrix/DMINGAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMINGText.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "mokdotmatrix/ChannelFixture.h"
#include "support/CountingNew.h"

namespace dmtest {

// Logs "id" (or "id!" when the channel differs from the expected one) each time its "render"
// slot fires.
class PaintRecorder : public GLTarget {
    GL_DECLARE_TARGET(PaintRecorder)
public:
    // A wrong channel adds "!" to the entry, so comparing the log with the plain names checks the
    // order and the channel pointer at once.
    void Onrender(DMING* const& channel) {
        Log().push_back(Str(Qo::PureString(id.GetText(), int(id.GetLength()))) +
                        (channel == expected ? "" : "!"));
    }
    // One log serves all recorders, which is what makes the order between them visible. It also
    // outlives each test, so RoutingRig empties it when it is built.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    // RoutingRig sets this to its own channel. It is only compared and never followed, so it does
    // no harm that it still holds the old address once that rig is gone.
    static DMING* expected;
};

DMING* PaintRecorder::expected = nullptr;

GL_IMPLEMENT_TARGET(PaintRecorder)

void PaintRecorder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PaintRecorder", &PaintRecorder::Create, false);
    // The slot takes the channel pointer, whose argument type is named "PDMING" in the
    // vocabularies below.
    desc.AddSlot<&PaintRecorder::Onrender>("render");
    GLTarget::RegisterTarget(&desc);
}

namespace {

// ---- a logic file's direct drawing ----------------------------------------------------------

class DirectDrawing : public DisplayTest {
protected:
    // The movie goes into the fixture's files before a snippet is loaded, because the "band"
    // object finds it by its filename.
    DirectDrawing() {
        // A half-bright band over the right quarter, transparent elsewhere.
        files["band.dmm"] = bandMovie(96, 127, '1', 4);
    }
    // Describes a channel "d" that feeds a replicator, which passes the channel to the animation
    // on Signal1 and to the text on Signal2. The text is placed at the right and bottom, where it
    // meets the band, so the order of the two shows in the picture.
    gltest::Snippet DirectSnippet() {
        gltest::Snippet s =
            MakeSnippet({"DMING", "ReplicatorDMING_Interface", "DMING_Text", "DMING_Animation"});
        s.Object("font", "Font").Text("font", "font_file", "font.dmf").Property("font", "space1", "1");
        s.Object("band", "DotmatrixAnimation").Text("band", "filename", "band.dmm");
        // Run is set to True here so that the test can show it is dropped on loading.
        s.Object("d", "DMING").Property("d", "priorityDelta", "20").Property("d", "Run", "True");
        s.Object("r", "ReplicatorDMING_Interface");
        s.Object("a", "DMING_Animation").Property("a", "anim", "band");
        s.Object("t", "DMING_Text")
            .Property("t", "font", "font")
            .Text("t", "msg", "DIRECT")
            .Text("t", "x", "R")
            .Text("t", "y", "D");
        s.Connect("d", "render", "r", "input");
        s.Connect("r", "Signal1", "a", "render");
        s.Connect("r", "Signal2", "t", "render");
        return s;
    }
};

TEST_F(DirectDrawing, ALogicFilesPaintersDrawLaterOutputsOverEarlier) {
    gltest::Snippet s = DirectSnippet();
    ASSERT_NO_FATAL_FAILURE(Load(s));
    DMING* d = Find<DMING>("d");
    ASSERT_NE(d, nullptr);
    dm->LinkInterface(d);
    EXPECT_FALSE(d->GetRun()) << "the logic file's Run does not survive Initialize";
    d->OnsetOn(0);
    dm->Process();
    EXPECT_TRUE(Frame("direct_text_over_band"));

    // A lower message channel under it: hidden while the channel stops the pass, drawn after
    // it (under its painters) when it does not.
    DMInterface* low = engine.Make<DMInterface>("low");
    low->SetpriorityDelta(10);
    low->SetstopProcess(false);
    low->CheckInitialized();
    dm->LinkInterface(low);
    // The painter and the lower channel share this movie, so it is rewound before the lower
    // channel plays it.
    Find<DotmatrixAnimation>("band")->movie->reset();
    low->Play(Find<DotmatrixAnimation>("band"));
    low->On();
    // With the direct channel off, the next pass shows the lower channel by itself. That picture
    // is the base for the comparison at the end.
    d->OnsetOff(0);
    dm->Process();
    // The dots are copied because the following passes draw into the same buffer.
    const std::vector<unsigned char> lowAlone(device.presentBuffer, device.presentBuffer + 128 * 32);
    d->OnsetOn(0);
    // Without its animation the painter draws no band of its own, so a band seen from here on can
    // only come from the lower channel.
    Find<DMING_Animation>("a")->Setanim(nullptr);
    dm->Process();
    EXPECT_TRUE(Frame("direct_text_only")) << "stopProcess keeps the lower channel out";
    d->OnsetStopProcess(false);
    dm->Process();
    for (int i = 0; i < 128 * 32; ++i) {
        // A dot that equals the picture of the lower channel alone says nothing and is passed
        // over. One that differs has to belong to the text, whose dots have the value 2, while the
        // band's have 1.
        if (device.presentBuffer[i] != lowAlone[i]) {
            EXPECT_EQ(device.presentBuffer[i], 2) << "only the text's dots differ, at " << i;
        }
    }
    // Index 100 is row 0, column 100, which lies inside the band's columns 96 to 127.
    EXPECT_EQ(device.presentBuffer[100], 1) << "the lower channel's band shows";
}

// ---- vocabulary -------------------------------------------------------------------------------

TEST(DirectRouting, TheMembersRegisterTheirVocabulary) {
    using gltest::Append;
    using gltest::ClassVocabulary;
    using gltest::MemberArray;
    using gltest::PropertyArray;

    // MemberArray takes a base name, a count, the first number and the argument type, so this call
    // stands for Signal1 to Signal16.
    ClassVocabulary replicator;
    replicator.name = "ReplicatorDMING_Interface";
    replicator.slots = {{"input", "PDMING"}};
    replicator.signals = MemberArray("Signal", 16, 1, "PDMING");
    EXPECT_TRUE(gltest::MatchesVocabulary(*ReplicatorDMING_Interface::GetDescStatic(), replicator));

    // The sizes go up to 32, but there are eight numbered slots and eight signals whatever the
    // size. The routing test below shows what that means for a selection of 8 or more.
    ClassVocabulary caseMember;
    caseMember.name = "CaseDMING";
    caseMember.multiSizes = {2, 4, 8, 16, 24, 32};
    caseMember.properties = {{"Case", "int", 2}, {"SkipHotseat", "bool", 2}};
    caseMember.slots = {{"case", "Qo::s64"}, {"input", "PDMING"}};
    Append(caseMember.slots, MemberArray("case", 8, 1, "void"));
    caseMember.signals = MemberArray("Signal", 8, 1, "PDMING");
    EXPECT_TRUE(gltest::MatchesVocabulary(*CaseDMING::GetDescStatic(), caseMember));

    ClassVocabulary stateCase;
    stateCase.name = "StateCaseDMING";
    stateCase.properties = {
        {"StateHolder", "StateHolder", 2}, {"RangeCheck", "bool", 2}, {"onlyWarningInRangeCheck", "bool", 2}};
    stateCase.slots = {{"input", "PDMING"}};
    stateCase.signals = {{"outOfRange", "void"}};
    // These signals count from 0, unlike those of the other routing members, so state 0 belongs to
    // Signal0.
    Append(stateCase.signals, MemberArray("Signal", 8, 0, "PDMING"));
    EXPECT_TRUE(gltest::MatchesVocabulary(*StateCaseDMING::GetDescStatic(), stateCase));

    ClassVocabulary diverter;
    diverter.name = "StateDiverterDMING";
    diverter.properties = {{"StateHolder", "StateHolder", 0}};
    // The names run from limit_1 to limit_32, while the setter used further down counts from 0:
    // Setlimit_(0, ...) sets limit_1.
    Append(diverter.properties, PropertyArray("limit_", 32, 1, "float", 0));
    diverter.slots = {{"input", "PDMING"}};
    diverter.signals = {{"Else", "PDMING"}};
    Append(diverter.signals, MemberArray("Signal", 32, 1, "PDMING"));
    EXPECT_TRUE(gltest::MatchesVocabulary(*StateDiverterDMING::GetDescStatic(), diverter));

    ClassVocabulary modeSwitch;
    modeSwitch.name = "GameModeSwitchDMING";
    modeSwitch.properties = {{"resource_owner", "ResourceOwnerBase", 2}};
    modeSwitch.slots = {{"input", "PDMING"}};
    modeSwitch.signals = {{"running", "PDMING"}, {"notRunning", "PDMING"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GameModeSwitchDMING::GetDescStatic(), modeSwitch));

    ClassVocabulary painter;
    painter.name = "DMING_Animation";
    painter.properties = {{"anim", "DotmatrixAnimation", 3}, {"x", "GLStr", 3}, {"y", "GLStr", 3}};
    painter.slots = {
        {"setX", "Qo::s64"}, {"setY", "Qo::s64"}, {"play", "void"}, {"stop", "void"}, {"render", "PDMING"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*DMING_Animation::GetDescStatic(), painter));

    ClassVocabulary controller;
    controller.name = "DotmatrixAnimationManualController";
    controller.properties = {{"anim", "DotmatrixAnimation", 3}};
    controller.slots = {{"play", "void"},
                        {"stop", "void"},
                        {"isRolls", "void"},
                        {"getNumFrames", "void"},
                        {"getCurrFrameIdx", "void"},
                        {"playAt", "Qo::s64"},
                        {"Reset", "void"},
                        {"lockCurrentFrame_onCurrentDMI", "void"},
                        {"lockFrame_onCurrentDMI", "Qo::s64"},
                        {"unLockCurrentFrame_onCurrentDMI", "void"}};
    controller.signals = {{"rolls", "bool"}, {"numFrames", "Qo::s64"}, {"curFrameIdx", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*DotmatrixAnimationManualController::GetDescStatic(), controller));
}

// ---- routing rules ----------------------------------------------------------------------------

struct RoutingRig : ChannelRig {
    // Empties the shared log and names the channel that recorders should receive. The channel is
    // neither linked nor switched on here, since most tests hand it straight to Oninput.
    RoutingRig() {
        PaintRecorder::Log().clear();
        channel = engine.Make<DMING>("d");
        channel->CheckInitialized();
        PaintRecorder::expected = channel;
    }
    // An object of the logic-file type name (its size from the name), not initialised.
    template <class T> T* Named(const char* typeName, const char* key) {
        // The object is made from its type name because the size is part of that name:
        // "StateCaseDMING4" has size 4. T must be the class behind the name, as the cast at the
        // end does not check it.
        GLTarget* object = GLTarget::Create(&engine, GLStr::Ref(typeName), GLStr::Ref(key), false);
        EXPECT_NE(object, nullptr) << typeName;
        engine.AddObject(object, GLStr::Ref(key));
        return static_cast<T*>(object);
    }
    // A recorder named after the signal, on each signal.
    void Record(GLTarget* source, const std::vector<std::string>& signals) {
        // Since each recorder carries its signal's name, the log reads as the list of signals that
        // fired. A second source with the same signal names needs recorders named another way.
        for (const std::string& signal : signals)
            Connect(source, signal.c_str(), engine.Make<PaintRecorder>(signal), "render");
    }
    std::vector<std::string> Take() {
        // Copies the log and then empties it, so each check sees only what fired since the one
        // before.
        std::vector<std::string> log = PaintRecorder::Log();
        PaintRecorder::Log().clear();
        return log;
    }
    DMING* channel = nullptr;
};

// Numbered("Signal", 1, 3) gives Signal1, Signal2 and Signal3; the state cases start from 0
// instead.
std::vector<std::string> Numbered(const char* base, int first, int count) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k)
        names.push_back(base + std::to_string(first + k));
    return names;
}

TEST(DirectRouting, TheReplicatorFiresAllSixteenInOrderWithTheSameChannel) {
    RoutingRig rig;
    auto* r = rig.Named<ReplicatorDMING_Interface>("ReplicatorDMING_Interface", "r");
    // Connected in reverse, so that only the output order can give the logged order.
    std::vector<std::string> outputs = Numbered("Signal", 1, 16);
    rig.Record(r, std::vector<std::string>(outputs.rbegin(), outputs.rend()));
    r->Oninput(rig.channel);
    // Equality covers the order, the count of sixteen and, as no entry ends in "!", the channel
    // too.
    EXPECT_EQ(rig.Take(), outputs);
}

TEST(DirectRouting, CasesSelectBySlotAndRouteNowhereFromEight) {
    RoutingRig rig;
    auto* c = rig.Named<CaseDMING>("CaseDMING", "c");
    EXPECT_EQ(c->size, 2u) << "a plain name gets the first size";
    rig.Record(c, Numbered("Signal", 1, 8));
    // Nothing has been selected yet, so case 0 applies and fires Signal1.
    c->Oninput(rig.channel);
    EXPECT_EQ(rig.Take(), std::vector<std::string>{"Signal1"});
    struct Step {
        const char* slot;
        long long argument;
        int expectedCase;
    };
    // The steps run on one object, so each starts from the case the last one left. With size 2,
    // "case" takes 0 and 1 and ignores 2 and -1, which leaves case 1 in place. The numbered slots
    // go past the size: "case5" selects 4 and "case8" selects 7.
    const Step steps[] = {
        {"case", 1, 1}, {"case", 2, 1}, {"case", -1, 1}, {"case5", 0, 4}, {"case", 0, 0}, {"case8", 0, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.slot) + " " + std::to_string(s.argument));
        const int slot = c->FindSlot(Qo::PureString(s.slot));
        ASSERT_GE(slot, 0);
        // The handler takes the address of the argument. The numbered slots have no argument, so
        // the 0 in their rows plays no part.
        c->GetSlot(slot).handler.Call(&s.argument);
        EXPECT_EQ(*c->GetCase(), s.expectedCase);
        c->Oninput(rig.channel);
        // Cases count from 0 and signals from 1, so case 4 fires Signal5.
        EXPECT_EQ(rig.Take(), std::vector<std::string>{"Signal" + std::to_string(s.expectedCase + 1)});
    }
    // SetCase stores a value without the size check of the "case" slot, so the routing itself has
    // to cope with numbers that have no output, -1 included.
    for (int selection : {8, 9, 31, -1}) {
        c->SetCase(selection);
        c->Oninput(rig.channel);
        EXPECT_TRUE(rig.Take().empty()) << selection;
    }
    c->SetCase(5);
    rig.ResetEngine();
    EXPECT_EQ(*c->GetCase(), 0);
}

TEST(DirectRouting, StateCasesRouteByTheHoldersStateOrReportOutOfRange) {
    struct Row {
        const char* type;
        long long state;
        bool rangeCheck;
        std::vector<std::string> expected;
    };
    // Without a range check, a state past the size goes to the last output within it: state 9 with
    // size 4 fires Signal3, and a plain name behaves as size 1. With the check on, such a state
    // fires outOfRange instead. Size 16 accepts states 8 and 15, but no output exists for them, so
    // nothing fires.
    const Row rows[] = {
        {"StateCaseDMING", 0, false, {"Signal0"}},
        {"StateCaseDMING", 5, false, {"Signal0"}},
        {"StateCaseDMING", 0, true, {"Signal0"}},
        {"StateCaseDMING", 1, true, {"outOfRange"}},
        {"StateCaseDMING", -3, true, {"outOfRange"}},
        {"StateCaseDMING4", 2, false, {"Signal2"}},
        {"StateCaseDMING4", 9, false, {"Signal3"}},
        {"StateCaseDMING4", 9, true, {"outOfRange"}},
        {"StateCaseDMING16", 7, false, {"Signal7"}},
        // Eight outputs whatever the size.
        {"StateCaseDMING16", 8, false, {}},
        {"StateCaseDMING16", 15, true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + std::to_string(r.state) + (r.rangeCheck ? " checked" : ""));
        // Each row gets its own rig, which also empties the recorders' log.
        RoutingRig rig;
        auto* c = rig.Named<StateCaseDMING>(r.type, "c");
        IntNumber* holder = rig.engine.Make<IntNumber>("holder");
        holder->SetNumber(r.state);
        c->SetStateHolder(holder);
        c->SetRangeCheck(r.rangeCheck);
        rig.Record(c, Numbered("Signal", 0, 8));
        auto* probe = rig.engine.Make<gltest::HarnessProbe>("probe");
        rig.Connect(c, "outOfRange", probe, "void");
        // The probe's log outlives the rig, so an outOfRange from an earlier row would otherwise
        // count for this one.
        gltest::HarnessProbe::Log().clear();
        c->Oninput(rig.channel);
        std::vector<std::string> got = rig.Take();
        // The report is added to the routed signals, so a row that fired both would give two
        // entries and fail.
        if (!gltest::HarnessProbe::Log().empty())
            got.push_back("outOfRange");
        EXPECT_EQ(got, r.expected);
    }
}

TEST(DirectRouting, StateDivertersAndModeSwitchesChooseTheirOutput) {
    RoutingRig rig;
    auto* unsized = rig.Named<StateDiverterDMING>("StateDiverterDMING", "plain");
    auto* sized = rig.Named<StateDiverterDMING>("StateDiverterDMING3", "sized");
    FloatNumber* state = rig.engine.Make<FloatNumber>("state");
    // State 2 equals the second and the third limit, and the later of the two wins, giving
    // Signal3. State 7 is above the last limit and goes to Else.
    state->SetNumber(2.0f);
    for (StateDiverterDMING* diverter : {unsized, sized}) {
        diverter->SetStateHolder(state);
        diverter->Setlimit_(0, 1.0f);
        diverter->Setlimit_(1, 2.0f);
        diverter->Setlimit_(2, 2.0f);
    }
    rig.Record(unsized, {"Else"});
    unsized->Oninput(rig.channel);
    EXPECT_EQ(rig.Take(), std::vector<std::string>{"Else"}) << "no size: every input goes to Else";
    std::vector<std::string> outputs = Numbered("Signal", 1, 3);
    outputs.push_back("Else");
    // The prefix keeps these recorders apart from the "Else" recorder already made for the unsized
    // diverter.
    for (const std::string& name : outputs)
        rig.Connect(sized, name.c_str(), rig.engine.Make<PaintRecorder>("sized" + name), "render");
    sized->Oninput(rig.channel);
    EXPECT_EQ(rig.Take(), std::vector<std::string>{"sizedSignal3"});
    state->SetNumber(7.0f);
    sized->Oninput(rig.channel);
    EXPECT_EQ(rig.Take(), std::vector<std::string>{"sizedElse"});

    auto* mode = rig.Named<GameModeSwitchDMING>("GameModeSwitchDMING", "mode");
    rig.Record(mode, {"running", "notRunning"});
    mode->Oninput(rig.channel);
    EXPECT_TRUE(rig.Take().empty()) << "no owner, no output";
    auto* owner = rig.engine.Make<FakeResourceOwner>("owner");
    // The fake owner counts as running as soon as it is set, while the plain GLResourceOwner
    // below, though initialised, does not.
    mode->Setresource_owner(owner);
    mode->Oninput(rig.channel);
    EXPECT_EQ(rig.Take(), std::vector<std::string>{"running"});
    auto* idle = rig.engine.Make<GLResourceOwner>("idle");
    idle->CheckInitialized();
    mode->Setresource_owner(idle);
    mode->Oninput(rig.channel);
    EXPECT_EQ(rig.Take(), std::vector<std::string>{"notRunning"});
}

// ---- a minute of painting ---------------------------------------------------------------------

TEST(DirectRouting, AMinuteOfPaintingAllocatesNothingOnceWarm) {
    RoutingRig rig;
    // Unlike the other routing tests, this one paints through real display passes, so the channel
    // has to be linked.
    rig.dm->LinkInterface(rig.channel);
    auto* r = rig.Named<ReplicatorDMING_Interface>("ReplicatorDMING_Interface", "r");
    rig.Connect(rig.channel, "render", r, "input");
    DotmatrixAnimation* band = rig.Animation("band", bandMovie(0, 20, '1', 30), 30.0f);
    auto* a = rig.engine.Make<DMING_Animation>("a");
    a->Setanim(band);
    a->CheckInitialized();
    rig.Connect(r, "Signal1", a, "render");
    // Sixty letters overrun the 128 dots as soon as a letter takes three, which brings the
    // scrolling of wide text into the measured loop.
    const std::string wide(60, 'W');
    const std::vector<std::vector<std::string>> lines = {
        {"SCORE", "R", "U"}, {"BLINKING", "C", "D"}, {wide, "0", "10"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* t = rig.engine.Make<DMING_Text>("t" + std::to_string(i));
        t->Setfont(rig.font);
        t->Setmsg(Ucs2(lines[i][0]));
        t->Setx(GLStr::Ref(lines[i][1].c_str()));
        t->Sety(GLStr::Ref(lines[i][2].c_str()));
        // Only the second text blinks, so the loop covers a steady, a blinking and a wide text
        // together.
        t->Setblink(i == 1);
        t->CheckInitialized();
        // Signal1 belongs to the animation, so text i goes on Signal i + 2 and is drawn over the
        // band.
        rig.Connect(r, ("Signal" + std::to_string(i + 2)).c_str(), t, "render");
    }
    rig.channel->OnsetOn(0);
    a->Onplay(0);
    const float dt = 1.0f / 60;
    float t = 0;
    // One step of a sixtieth of a second moves both clocks before painting: the engine time, which
    // scrolling text follows, and the device time, which moves the movie.
    auto frame = [&] {
        t += dt;
        rig.engine.SetTime(t);
        rig.device.process(dt);
        // The movie stops at its end, so it is started again to keep a moving animation in the
        // loop for the whole minute.
        if (!band->movie->playing)
            a->Onplay(0);
        rig.dm->Process();
    };
    // Two seconds of frames let whatever is set up on first use allocate before counting starts.
    for (int i = 0; i < 120; ++i)
        frame();
    // The counter is made after the warm-up, so earlier allocations stay out of its total.
    qotest::AllocationCounter counter;
    for (int i = 0; i < 60 * 60; ++i)
        frame();
    EXPECT_EQ(counter.allocations(), 0);
    // Warm-up and minute together make 120 + 3600 = 3720 passes. The check rules out a count of
    // zero allocations that came from not painting at all.
    EXPECT_GT(rig.channel->GetPaintCount(), 3600);
}

} // namespace
} // namespace dmtest
