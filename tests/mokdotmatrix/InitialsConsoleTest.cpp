// The initials console: what its slots and the controller's frames make it signal, the table
// mode and nudging it takes, what it paints through a direct-draw channel, an entry that goes
// on after a load, and configurations outside its limits.

#include <algorithm>
#include <climits>

#include "App/Controller.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/DotMatrix/InitialsConsole.h"
#include "ZIvozo/MOK/Nudge.h"
#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/ChannelFixture.h"
#include "support/LogLines.h"

namespace dmtest {
namespace {

// Plays the initials console frame by frame through the controller's state and checks its signals,
// its hold on the table mode and nudging, and the dots it draws. ConsoleRig connects a probe to
// each signal and the channel's render signal to the console; the probes share one log, which
// Signals() returns and empties. A test configures the rig, calls Start, then alternates Step for
// input with Signals, Entry or GetX for the outcome, and Paint runs a display pass. The controller
// node outlives the rigs, so each rig saves it and puts it back.
constexpr unsigned selectBit = 1u;
constexpr unsigned backBit = 2u;
// Further bits move as well: the wrap test goes forward with 0x4000 and 0x20, and backward with
// 0x2000 and 0x80.
constexpr unsigned nextBit = 0x10u;
constexpr unsigned previousBit = 0x40u;

// Three frames of an 8 x 7 cursor box: its corners, its top and bottom half lit, its whole
// border; transparent inside.
std::vector<uint8_t> cursorMovie() {
    std::vector<qotest::DotRows> frames;
    for (int k = 0; k < 3; ++k) {
        // The rows start out transparent ('3'), so the strip stays visible wherever a frame draws
        // nothing.
        qotest::DotRows rows(7, std::string(8, '3'));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool edgeX = x == 0 || x == 7, edgeY = y == 0 || y == 6;
                // Four dots only. The empty-set test relies on this count when it expects Lit() to
                // be 4.
                if (k == 0 && edgeX && edgeY)
                    rows[y][x] = '2';
                // Drawn with '1', which Lit() doesn't count, as it looks for dots of value 2.
                if (k == 1 && edgeY)
                    rows[y][x] = '1';
                if (k == 2 && (edgeX || edgeY))
                    rows[y][x] = '2';
            }
        frames.push_back(rows);
    }
    return qotest::DotMatrixWriter::movie(frames);
}

// A console on a direct-draw channel with the set "ABC#", the suite's font, the cursor movie
// and the table's nudge manager; a probe on each of its signals.
struct ConsoleRig : ChannelRig {
    // Sets up all the parts but leaves the console uninitialised, so that a test can still change
    // its properties before Start or CheckInitialized.
    ConsoleRig() {
        // Copied before Clear zeroes the node, so the destructor restores what was there before
        // the rig.
        savedNode = *controller.firstNode;
        Clear();
        // The log is static and may hold entries of an earlier rig, which would otherwise turn up
        // in this one's first Signals().
        gltest::HarnessProbe::Log().clear();
        // Entered before the engine takes its texts. The console is given only the key, and the
        // tests expect its done text to come out as "OK".
        host.english["INITIALS_DONE"] = u"OK";
        engine.SetLocalizedTexts(false);
        channel = engine.Make<DMING>("d");
        channel->SetpriorityDelta(20);
        channel->CheckInitialized();
        dm->LinkInterface(channel);
        chars = engine.Make<GLStringBase>("chars");
        chars->SetValue(Ucs2("ABC#"));
        selector = Animation("cursor", cursorMovie(), 10.0f);
        // Never handed to the console; it merely lives in the same engine. The tests still expect
        // the console to switch its nudging off.
        nudge = engine.Make<NudgeManager>("nudge");
        console = engine.Make<InitialsConsole>("console");
        console->SetChars(chars);
        console->SetselectableFont(font);
        console->Setselector(selector);
        console->SetinitialDoneTxt(Ucs2("INITIALS_DONE"));
        // The probe's slot must take the signal's argument type, so the two text signals go to the
        // GLUcs2 slot and the others to the void one.
        for (const char* signal : {"initialCrusor", "initial", "activated", "deactivated", "done"})
            Probe(signal, std::string(signal) == "initial" || std::string(signal) == "initialCrusor"
                              ? "GLUcs2"
                              : "void");
        Probe("needTextPos", "Qo::s64");
        // The console draws only when the channel asks it to. Without this connection Paint would
        // leave its strip and cursor out.
        Connect(channel, "render", console, "render");
    }
    ~ConsoleRig() { *controller.firstNode = savedNode; }

    void Probe(const std::string& signal, const char* slot) {
        // Named after the signal, since Signals() prints the probe's object name as the signal's
        // name.
        auto* probe = engine.Make<gltest::HarnessProbe>(signal);
        Connect(console, signal.c_str(), probe, slot);
    }
    void Start() {
        console->CheckInitialized();
        console->OngetInitial();
        // Discards what the start itself signals, so that tests see only the effects of their own
        // input.
        Signals();
    }
    // Zeroes the present and the previous axis value together; a difference between them could
    // pass for a stick movement in the first frame.
    static void Clear() {
        Controller::Node& n = *controller.firstNode;
        n.pressed = 0;
        n.x0 = n.previousX0 = 0.0f;
    }
    // One frame of input: the buttons that went down and the stick's first axis (its value of
    // the frame before kept from the last call).
    void Step(unsigned pressed, float x = 0.0f) {
        Controller::Node& n = *controller.firstNode;
        // Has to come before the new value is written: the console detects a crossing from the
        // pair of old and new.
        n.previousX0 = n.x0;
        n.x0 = x;
        n.pressed = pressed;
        gltest::StepFrame(engine, 1.0f / 60.0f);
        // A press lasts one frame. Left set, it would act again in a frame stepped by other means.
        n.pressed = 0;
    }
    // The signals since the last call, as "signal=value" ("signal" alone without a value).
    std::vector<std::string> Signals() {
        std::vector<std::string> out;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            out.push_back(e.slot == "void" ? e.object : e.object + "=" + e.value);
        gltest::HarnessProbe::Log().clear();
        return out;
    }
    std::string Name() const { return Ascii(console->GetName().GetPureUcs2()); }
    std::string Entry() const { return Ascii(Qo::PureUcs2(console->GetEntry(), console->GetEntryLength())); }
    // The display pass with the channel on.
    void Paint() {
        // Switches the channel on in the first pass only, so repeated calls go on with the same
        // display, as the blink test needs.
        if (!channel->GetRun())
            channel->OnsetOn(0);
        dm->Process();
    }
    // Counts the dots of value 2 over the whole 128 x 32 picture; dots of other values are left
    // out.
    int Lit() const { return int(std::count(device.presentBuffer, device.presentBuffer + 128 * 32, 2)); }

    Controller::Node savedNode;
    DMING* channel = nullptr;
    GLStringBase* chars = nullptr;
    DotmatrixAnimation* selector = nullptr;
    NudgeManager* nudge = nullptr;
    InitialsConsole* console = nullptr;
};

using Signals = std::vector<std::string>;

// Pins the members' names, types and relative order. Properties and slots may have others between
// them, since each index need only exceed the one before. Signals must follow one another without
// a gap from index 0.
TEST(InitialsConsole, RegistersItsMembersInTheirOrderWithTheirTypes) {
    ConsoleRig rig;
    InitialsConsole* c = rig.console;
    EXPECT_EQ(Str(c->desc->name), "InitialsConsole");
    struct Member {
        const char* name;
        const char* type;
        // Compared for properties only; the slot and signal tables fill it with 0.
        int flags;
    };
    const Member properties[] = {
        {"originalProcessEnabled", "bool", 3},
        {"processEnabled", "bool", 2},
        {"Name", "GLUcs2", 3},
        {"Pos", "int", 3},
        {"X", "int", 3},
        {"Chars", "StringBase", 2},
        {"selectableFont", "Font", 2},
        {"selector", "DotmatrixAnimation", 2},
        {"char_width", "s64", 2},
        {"selector_width", "s64", 2},
        {"selector_Y", "s64", 2},
        {"Guide1", "GLUcs2", 2},
        {"timeout", "float", 2},
        {"initialLenght", "s64", 2},
        {"initialDoneTxt", "GLUcs2", 2},
    };
    // One below the first valid index, so a member at index 0 passes the comparison.
    int previous = -1;
    for (const Member& m : properties) {
        const int index = c->FindProperty(Qo::PureString(m.name));
        ASSERT_GT(index, previous) << m.name;
        previous = index;
        EXPECT_EQ(c->GetProperty(index)->flags, m.flags) << m.name;
        EXPECT_EQ(Str(c->GetProperty(index)->signature), m.type) << m.name;
    }
    EXPECT_EQ(Str(c->GetProperty(c->FindProperty(Qo::PureString("Chars")))->provider->GetDefinition(0)),
              "ObjectSelector(StringBase,True)");
    EXPECT_EQ(Ascii(c->GetGuide1().GetPureUcs2()), "Enter Initials");
    EXPECT_EQ(Ascii(c->GetinitialDoneTxt().GetPureUcs2()), "INITIALS_DONE");
    EXPECT_EQ(c->Gettimeout(), 45.0f);
    EXPECT_EQ(c->Getselector_Y(), 18);

    const Member slots[] = {{"enableProcess", "void", 0}, {"disableProcess", "void", 0},
                            {"getInitial", "void", 0},    {"render", "PDMING", 0},
                            {"textPos", "Qo::s64", 0},    {"cancel", "void", 0},
                            {"setName", "GLUcs2", 0}};
    previous = -1;
    for (const Member& m : slots) {
        const int index = c->FindSlot(Qo::PureString(m.name));
        ASSERT_GT(index, previous) << m.name;
        previous = index;
        EXPECT_EQ(Str(c->GetSlot(index).argumentType), m.type) << m.name;
    }
    const Member signals[] = {{"needTextPos", "Qo::s64", 0},  {"initial", "GLUcs2", 0},
                              {"initialCrusor", "GLUcs2", 0}, {"activated", "void", 0},
                              {"deactivated", "void", 0},     {"done", "void", 0}};
    previous = -1;
    for (const Member& m : signals) {
        const int index = c->FindSignal(Qo::PureString(m.name));
        ASSERT_EQ(index, previous + 1) << m.name;
        previous = index;
        EXPECT_EQ(Str(c->GetSignal(index).argumentType), m.type) << m.name;
    }
}

// The start holds X to the set in force. With '#' left out, "ABC" has places 0 to 2, so a preset 3
// becomes 2 while 1 and 0 stay.
TEST(InitialsConsole, StartingShowsAnEmptyEntryAndTakesTheTable) {
    struct Case {
        int x;
        int expected;
    };
    // The set loses its last character ('#') while the entry is empty.
    for (const Case& c : {Case{1, 1}, Case{3, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.x);
        ConsoleRig rig;
        rig.console->CheckInitialized();
        rig.console->SetX(c.x);
        rig.console->OngetInitial();
        // "initial" shows a blank for the place being entered and a dash for each place after it.
        // With three places and nothing entered that is " --"; one letter later it is "A -".
        EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=_", "initial= --", "activated"}));
        EXPECT_EQ(rig.console->GetX(), c.expected);
        EXPECT_FALSE(rig.nudge->GetEnableNudge());
        // Mode 2 lasts as long as the entry does; the tests of its end expect 0 again.
        EXPECT_EQ(rig.engine.operatorMenuMode, 2);
        EXPECT_TRUE(rig.console->GetprocessEnabled());
        EXPECT_TRUE(rig.selector->movie->playing);
    }
}

TEST(InitialsConsole, ThreeSelectsCompleteTheEntryAndAFourthFinishesIt) {
    ConsoleRig rig;
    rig.Start();
    // X starts at 0, so this takes 'A'. Each move to the next place then makes the following
    // select take 'B' and 'C'.
    rig.Step(selectBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=A_", "initial=A -"}));
    rig.Step(nextBit);
    // Drops the needTextPos of the move, so the next comparison sees the select alone.
    rig.Signals();
    rig.Step(selectBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=AB_", "initial=AB "}));
    rig.Step(nextBit);
    rig.Signals();
    rig.Step(selectBit);
    // With no place left there is no cursor mark, so initialCrusor is empty.
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=", "initial=ABC"}));
    EXPECT_EQ(rig.Name(), "ABC");
    // A complete entry isn't finished yet: the table mode stays until one more select confirms it.
    EXPECT_EQ(rig.engine.operatorMenuMode, 2);

    rig.Step(selectBit);
    // "done" comes first, then the final text once more, and "deactivated" last.
    EXPECT_EQ(rig.Signals(), (Signals{"done", "initial=ABC", "deactivated"}));
    EXPECT_EQ(rig.engine.operatorMenuMode, 0);
    EXPECT_FALSE(rig.console->GetprocessEnabled());
    EXPECT_FALSE(rig.nudge->GetEnableNudge()) << "nudging is the logic's to switch on again";
    rig.Step(selectBit);
    EXPECT_TRUE(rig.Signals().empty()) << "stopped";
}

TEST(InitialsConsole, BackOnAnEmptyEntryFinishesWithNoInitials) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(backBit);
    // With nothing to delete, back ends the entry. The empty text is signalled twice, once before
    // "done" and once after it.
    EXPECT_EQ(rig.Signals(), (Signals{"initial=", "done", "initial=", "deactivated"}));
    EXPECT_EQ(rig.engine.operatorMenuMode, 0);
}

TEST(InitialsConsole, CancelStopsWithoutDoneAndLeavesNudgingOff) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(selectBit);
    // With "A" entered the set is "ABC#", so place 3 is valid until the cancel empties the entry.
    rig.console->SetX(3);
    rig.Signals();
    rig.console->Oncancel();
    EXPECT_EQ(rig.Signals(), (Signals{"initial=", "deactivated"}));
    EXPECT_EQ(rig.Entry(), "");
    EXPECT_EQ(rig.console->GetX(), 2) << "the emptied entry's set lacks the last place";
    EXPECT_EQ(rig.engine.operatorMenuMode, 0);
    EXPECT_FALSE(rig.nudge->GetEnableNudge());
    EXPECT_FALSE(rig.console->GetprocessEnabled());
}

TEST(InitialsConsole, TheRubOutDeletesTheLastLetterAndBackDoesToo) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(selectBit);
    rig.Step(selectBit);
    rig.Signals();
    // Two selects at place 0 have entered "AA". Going back from place 0 wraps to place 3, the '#'.
    rig.Step(previousBit);
    EXPECT_EQ(rig.console->GetX(), 3);
    // Selecting '#' adds no character but takes the last one off: "AA" becomes "A", and X stays on
    // '#' so that another select deletes again.
    rig.Step(selectBit);
    EXPECT_EQ(rig.Signals(), (Signals{"needTextPos=8", "initialCrusor=A_", "initial=A -"}));
    EXPECT_EQ(rig.console->GetX(), 3);
    rig.Step(selectBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=_", "initial= --"}));
    EXPECT_EQ(rig.console->GetX(), 2) << "the rub-out left the set with the entry";
    // X was pulled to place 2 of "ABC", so this enters 'C', which the back button then removes.
    rig.Step(selectBit);
    rig.Step(backBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=C_", "initial=C -", "initialCrusor=_", "initial= --"}));
    EXPECT_EQ(rig.console->GetprocessEnabled(), true);
}

TEST(InitialsConsole, MovesWrapAroundTheSetAndAskForTheStripToScroll) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(selectBit); // "A": the set is "ABC#"
    rig.console->SetX(3);
    rig.Signals();
    // Forward from the last place, 3, wraps to 0, and the next step backward from 0 wraps to 3.
    rig.Step(0x4000u);
    EXPECT_EQ(rig.console->GetX(), 0);
    rig.Step(0x2000u);
    EXPECT_EQ(rig.console->GetX(), 3);
    rig.Step(0x20u);
    rig.Step(0x80u);
    // A step forward asks for -8 and one backward for 8, the width of one character, and a wrap
    // asks for no more than that. With char_width at 5 the next move asks for -5.
    EXPECT_EQ(rig.Signals(), (Signals{"needTextPos=-8", "needTextPos=8", "needTextPos=-8", "needTextPos=8"}));
    rig.console->Setchar_width(5);
    rig.Step(nextBit);
    EXPECT_EQ(rig.Signals(), (Signals{"needTextPos=-5"}));
}

TEST(InitialsConsole, TheStickCountsOncePerCrossing) {
    ConsoleRig rig;
    rig.Start();
    // A move counts when the axis passes 0.9 in either direction and not again while it stays
    // beyond. The mark itself isn't past it: 0.5 to 0.9 does nothing, 0.9 to 0.91 moves, and -0.9
    // to -0.92 likewise.
    const float frames[] = {0.95f, 0.97f, 1.0f, 0.5f, 0.9f, 0.91f, -0.95f, -1.0f, -0.9f, -0.92f};
    std::vector<int> xs;
    for (float x : frames) {
        rig.Step(0, x);
        xs.push_back(rig.console->GetX());
    }
    // Set "ABC" (the entry is empty): right, held, held, back, at the mark, right; left,
    // held, at the mark, left.
    EXPECT_EQ(xs, (std::vector<int>{1, 1, 1, 1, 1, 2, 1, 1, 1, 0}));
}

TEST(InitialsConsole, NoMoveOnceCompleteAndSelectBackMoveActInOneFrameInThatOrder) {
    ConsoleRig rig;
    rig.Start();
    // Fills all three places, after which neither the buttons nor the stick may change X or signal
    // anything.
    rig.console->OnsetName(Ucs2("XYZ"));
    rig.Signals();
    rig.Step(nextBit, 1.0f);
    rig.Step(previousBit, -1.0f);
    EXPECT_TRUE(rig.Signals().empty());
    EXPECT_EQ(rig.console->GetX(), 0);

    rig.console->OnsetName(Ucs2("X"));
    rig.console->SetX(1);
    rig.Signals();
    // Select adds 'B' to give "XB", back removes it again, and the move takes X from 1 to 2. With
    // back before select the 'X' would be gone and "B" left.
    rig.Step(selectBit | backBit | nextBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=XB_", "initial=XB ", "initialCrusor=X_", "initial=X -",
                                      "needTextPos=-8"}));
    EXPECT_EQ(rig.Entry(), "X");
    EXPECT_EQ(rig.console->GetX(), 2);

    // Completed by the select, the frame's move is refused.
    rig.Step(selectBit);
    // The first select gave "XC" and this one completes "XCC", so the move in the same frame comes
    // too late and X stays at 2.
    rig.Step(selectBit | nextBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=XC_", "initial=XC ", "initialCrusor=", "initial=XCC"}));
    EXPECT_EQ(rig.console->GetX(), 2);
}

TEST(InitialsConsole, TheStripShowsTheSetAroundTheSelectedCharacterWithTheCursorOverIt) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(selectBit); // "A": the rub-out is on the strip, shown as '«' three dots left
    rig.Paint();
    EXPECT_TRUE(rig.Frame("initials_strip"));
    // The cursor's corners at k·d − d/2 = 28, row 18; nothing beyond the 72-dot window.
    EXPECT_EQ(rig.Dot(28, 18), 2);
    // The box is 8 x 7, so its far corner lies at 28 + 7 = 35 and 18 + 6 = 24.
    EXPECT_EQ(rig.Dot(35, 24), 2);
    for (int x = 72; x < 128; ++x)
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(rig.Dot(x, y), 0) << x << "," << y;

    // A quarter of a second covers 2.5 frames, which leaves the movie on its third frame, the
    // whole border.
    rig.device.process(0.25f); // the cursor movie at 10 frames a second: frame 2
    rig.Paint();
    EXPECT_TRUE(rig.Frame("initials_cursor"));
}

TEST(InitialsConsole, TheStripSlidesAsTheLogicMovesItsPosition) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(selectBit);
    rig.Step(nextBit);
    // The pitch of 8 signalled here is the distance of the slide, so the -4 given below lies half
    // way.
    ASSERT_EQ(rig.Signals().back(), "needTextPos=-8");
    // The logic answers with the signalled offset and moves it back to 0: half way there.
    rig.console->OntextPos(-4);
    rig.Paint();
    EXPECT_TRUE(rig.Frame("initials_strip_half"));
    // The slot takes 64 bits but Pos is an int: 0x100000000 - 4 has the low half 0xFFFFFFFC, which
    // is -4 when signed.
    rig.console->OntextPos(0x100000000LL - 4);
    EXPECT_EQ(rig.console->GetPos(), -4) << "the low 32 bits";
}

TEST(InitialsConsole, TheCompleteEntryBlinksItsDoneTextInTheWindow) {
    ConsoleRig rig;
    rig.Start();
    EXPECT_EQ(Ascii(rig.console->GetDoneText().GetPureUcs2()), "OK");
    rig.console->OnsetName(Ucs2("ABC"));
    std::vector<int> lit;
    // The blink counts display passes, not time. The vector starts at 0, so pass 10 is lit[9] and
    // pass 20, hidden again, is lit[19].
    for (int pass = 1; pass <= 20; ++pass) {
        rig.Paint();
        lit.push_back(rig.Lit());
        // Compared right after the first pass that shows the text, while its picture is still in
        // the buffer.
        if (pass == 10)
            EXPECT_TRUE(rig.Frame("initials_done"));
    }
    EXPECT_EQ(lit[0], 0) << "hidden in passes 1 to 9";
    EXPECT_EQ(lit[8], 0);
    EXPECT_GT(lit[9], 0) << "shown in passes 10 to 19";
    EXPECT_EQ(lit[18], lit[9]);
    EXPECT_EQ(lit[19], 0);
}

TEST(InitialsConsole, AnEntrySavedInProgressGoesOnAfterALoad) {
    std::vector<unsigned char> bytes;
    {
        // The inner block ends this rig before the next one is built, so the saved bytes alone
        // carry the entry over.
        ConsoleRig rig;
        rig.Start();
        rig.Step(selectBit);
        rig.Step(nextBit);
        // Switched on again here: the console must switch it off itself after the load.
        rig.nudge->SetEnableNudge(true);
        bytes = gltest::SaveEngine(rig.engine);
    }
    ConsoleRig rig;
    // Only initialised, never asked for initials. The table mode and the entry found below can
    // therefore come only from the load.
    rig.console->CheckInitialized();
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    EXPECT_EQ(rig.engine.operatorMenuMode, 2);
    EXPECT_FALSE(rig.nudge->GetEnableNudge());
    EXPECT_EQ(rig.Entry(), "A");
    // The load repeats the two texts so that the display can be filled again, but sends no second
    // "activated".
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=A_", "initial=A -"}));
    EXPECT_EQ(Ascii(rig.console->GetDoneText().GetPureUcs2()), "OK");
    // The move to place 1 was saved too, so this select takes 'B'.
    rig.Step(selectBit);
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=AB_", "initial=AB "})) << "continued, not restarted";

    // A console saved while inactive leaves the table alone.
    ConsoleRig idle;
    idle.console->CheckInitialized();
    const std::vector<unsigned char> quiet = gltest::SaveEngine(idle.engine);
    ConsoleRig other;
    other.console->CheckInitialized();
    ASSERT_TRUE(gltest::LoadEngine(other.engine, quiet));
    EXPECT_EQ(other.engine.operatorMenuMode, 0);
    EXPECT_TRUE(other.nudge->GetEnableNudge());
    EXPECT_TRUE(other.Signals().empty());
}

TEST(InitialsConsole, ResetEmptiesTheEntryAndStopsTheConsole) {
    ConsoleRig rig;
    rig.Start();
    rig.Step(selectBit);
    rig.Step(nextBit);
    // Gives Pos a value for the reset to undo, as the steps above did for the entry and for X.
    rig.console->OntextPos(-8);
    rig.console->Reset();
    EXPECT_EQ(rig.Name(), "");
    EXPECT_EQ(rig.Entry(), "");
    EXPECT_EQ(rig.console->GetX(), 0);
    EXPECT_EQ(rig.console->GetPos(), 0);
    EXPECT_FALSE(rig.console->GetprocessEnabled());
}

TEST(InitialsConsole, LengthAndNameAreHeldToTheSixteenCharacterRoom) {
    ConsoleRig rig;
    // Collects the table log's lines, to show that a corrected value is reported and not changed
    // silently.
    qotest::LogLines lines(log_table);
    rig.console->SetinitialLenght(20);
    EXPECT_EQ(rig.console->GetinitialLenght(), 16);
    rig.console->SetinitialLenght(-3);
    EXPECT_EQ(rig.console->GetinitialLenght(), 0);
    // One line for each value out of range, the 20 and the -3.
    EXPECT_EQ(lines.lines.size(), 2u);
    // The limit itself is allowed and adds no line, so the next one comes from the name that is
    // too long.
    rig.console->SetinitialLenght(16);
    rig.Start();
    rig.console->OnsetName(Ucs2(std::string(20, 'Q')));
    EXPECT_EQ(rig.Entry(), std::string(16, 'Q'));
    EXPECT_EQ(rig.Signals(), (Signals{"initialCrusor=", "initial=" + std::string(16, 'Q')}));
    ASSERT_EQ(lines.lines.size(), 3u);
    // The line must carry the object's name, so that a reader of the log can find the console
    // concerned.
    EXPECT_NE(lines.lines[2].find("console"), std::string::npos) << lines.lines[2];
    rig.Step(selectBit);
    EXPECT_EQ(rig.Signals(), (Signals{"done", "initial=" + std::string(16, 'Q'), "deactivated"}));

    // A stored game is read into the field past its setter: the load holds it to the room.
    std::vector<unsigned char> bytes;
    {
        ConsoleRig saved;
        saved.Start();
        // The setter would hold 40 to 16 at once. The getter returns a reference to the field, so
        // the cast puts the value in unchecked, as a stored game could.
        const_cast<long long&>(saved.console->GetinitialLenght()) = 40;
        bytes = gltest::SaveEngine(saved.engine);
    }
    ConsoleRig loaded;
    loaded.console->CheckInitialized();
    ASSERT_TRUE(gltest::LoadEngine(loaded.engine, bytes));
    EXPECT_EQ(loaded.console->GetinitialLenght(), 16);
    // The correction comes before the texts are signalled: one blank and 15 dashes make 16 places,
    // not 40.
    EXPECT_EQ(loaded.Signals(), (Signals{"initialCrusor=_", "initial= " + std::string(15, '-')}));

    // No room at all: every entry is complete at once.
    ConsoleRig none;
    none.console->SetinitialLenght(0);
    none.Start();
    // With length 0 the entry counts as complete from the start, so the first select already
    // confirms it.
    none.Step(selectBit);
    EXPECT_EQ(none.Signals(), (Signals{"done", "initial=", "deactivated"}));
}

TEST(InitialsConsole, AnEmptySetDrawsNoStripAndIgnoresSelectAndMoves) {
    // "#" counts as empty too, since the last character is left out of the set while nothing is
    // entered.
    for (const char* set : {"", "#"}) {
        SCOPED_TRACE(set);
        ConsoleRig rig;
        rig.chars->SetValue(Ucs2(set));
        rig.Start();
        rig.Step(selectBit | nextBit);
        rig.Step(previousBit, -1.0f);
        EXPECT_TRUE(rig.Signals().empty());
        EXPECT_EQ(rig.console->GetX(), 0);
        // Keeps the cursor on its first frame, whose four corners are then the only lit dots.
        rig.selector->movie->stop();
        rig.Paint();
        // The cursor alone (its first frame), no character.
        EXPECT_EQ(rig.Lit(), 4);
        // Back needs no character set, so the player can still leave the entry.
        rig.Step(backBit);
        EXPECT_EQ(rig.Signals(), (Signals{"initial=", "done", "initial=", "deactivated"}));
    }
}

TEST(InitialsConsole, OddConfigurationsNeitherCrashNorOverflow) {
    const long long big = LLONG_MAX, small = LLONG_MIN;
    // Each case changes one property of an otherwise working rig, so a failure points to that
    // property.
    struct Case {
        const char* name;
        std::function<void(ConsoleRig&)> configure;
    };
    const Case cases[] = {
        {"no set", [](ConsoleRig& r) { r.console->SetChars(nullptr); }},
        {"no font", [](ConsoleRig& r) { r.console->SetselectableFont(nullptr); }},
        {"no selector", [](ConsoleRig& r) { r.console->Setselector(nullptr); }},
        {"X smallest", [](ConsoleRig& r) { r.console->SetX(INT_MIN); }},
        {"X largest", [](ConsoleRig& r) { r.console->SetX(INT_MAX); }},
        {"X beyond the set", [](ConsoleRig& r) { r.console->SetX(1001); }},
        {"Pos smallest", [](ConsoleRig& r) { r.console->SetPos(INT_MIN); }},
        {"Pos largest", [](ConsoleRig& r) { r.console->SetPos(INT_MAX); }},
        {"pitch smallest", [=](ConsoleRig& r) { r.console->Setchar_width(small); }},
        {"pitch largest", [=](ConsoleRig& r) { r.console->Setchar_width(big); }},
        {"pitch 0", [](ConsoleRig& r) { r.console->Setchar_width(0); }},
        {"width smallest", [=](ConsoleRig& r) { r.console->Setselector_width(small); }},
        {"width largest", [=](ConsoleRig& r) { r.console->Setselector_width(big); }},
        {"row smallest", [=](ConsoleRig& r) { r.console->Setselector_Y(small); }},
        {"row largest", [=](ConsoleRig& r) { r.console->Setselector_Y(big); }},
        {"one character", [](ConsoleRig& r) { r.chars->SetValue(Ucs2("A")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRig rig;
        c.configure(rig);
        // Comes after the change, so the start has to cope with the odd value as well as the
        // frames that follow.
        rig.Start();
        // Mixes moves in both directions, selects and a back, so the entry grows and shrinks under
        // each configuration.
        const unsigned frames[] = {nextBit,   previousBit, selectBit, 0x4000u,
                                   selectBit, 0x2000u,     backBit,   selectBit};
        for (unsigned pressed : frames) {
            rig.Step(pressed, pressed == nextBit ? 1.0f : 0.0f);
            rig.Paint();
            // Shifts the strip between two passes, so each frame is drawn at the position it had
            // and at -4.
            rig.console->OntextPos(-4);
            rig.Paint();
            // No case changes the length, so the default of three characters is the bound
            // throughout.
            ASSERT_LE(rig.console->GetEntryLength(), 3);
        }
        // A complete entry is drawn as the done text and not as the strip, so the last pass is
        // made with one.
        rig.console->OnsetName(Ucs2("ABC"));
        rig.Paint();
    }
}

} // namespace
} // namespace dmtest
