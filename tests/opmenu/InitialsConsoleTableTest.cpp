// The initials console on the demo table: the table's initials mode and its nudge manager,
// initials typed by controller frames through the table's own frame, the strip painted by
// the table's display pass, and the table's reset stopping an entry.

#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/InitialsConsole.h"
#include "ZIvozo/MOK/Nudge.h"
#include "opmenu/OpMenuFixture.h"

#include <algorithm>

namespace omtest {
namespace {

class InitialsConsoleTable : public OpMenuTest {
protected:
    // The display's fonts and blink animation, a direct-draw channel painting the console
    // with the menu font and the blink animation as its cursor, the set "ABC#", a nudge
    // manager, and probes on what the console tells the logic.
    void StartConsole() {
        fragments = {"physics", "dmd_messages"};
        Start([](qotest::DemoLogic& logic) {
            logic.object("ic_nudge", "NudgeManager");
            logic.object("ic_channel", "DMING").number("ic_channel", "priorityDelta", "70");
            logic.object("ic_chars", "StringBase").text("ic_chars", "Value", "ABC#");
            logic.object("ic_console", "InitialsConsole")
                .reference("ic_console", "Chars", "ic_chars")
                .reference("ic_console", "selectableFont", "dmd_menu_font")
                .reference("ic_console", "selector", "dmd_blink");
            logic.connect("ic_channel", "render", "ic_console", "render");
            for (const char* signal : {"initial", "done", "deactivated"}) {
                const std::string probe = std::string("ic_") + signal;
                logic.object(probe, "HarnessProbe", std::string("console.") + signal);
                logic.connect("ic_console", signal, probe,
                              std::string(signal) == "initial" ? "GLUcs2" : "void");
            }
        });
    }
    InitialsConsole& Console() { return *Find<InitialsConsole>("ic_console"); }
    NudgeManager& Nudge() { return *Find<NudgeManager>("ic_nudge"); }
    int Mode() { return table->GetPlayTable()->operatorMenuMode; }
    // The probe lines since the last call, with their values.
    std::vector<std::string> Told() {
        std::vector<std::string> out;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            out.push_back(e.slot == "GLUcs2" ? e.object + "=" + e.value : e.object);
        gltest::HarnessProbe::Log().clear();
        return out;
    }
    int LitInWindow() {
        int lit = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 72; ++x)
                lit += Device().presentBuffer[y * 128 + x] != 0;
        return lit;
    }
};

TEST_F(InitialsConsoleTable, InitialsTypedByControllerFramesReachTheLogicAndGiveTheTableBack) {
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    ASSERT_EQ(Mode(), 0);
    ASSERT_TRUE(Nudge().GetEnableNudge());
    Find<DMING>("ic_channel")->OnsetOn(0);
    Console().OngetInitial();
    EXPECT_EQ(Mode(), 2);
    EXPECT_FALSE(Nudge().GetEnableNudge());
    EXPECT_EQ(Told(), (std::vector<std::string>{"console.initial= --"}));

    Frame();
    EXPECT_GT(LitInWindow(), 0) << "the table's display pass paints the strip";
    for (unsigned pressed : {1u, 0x10u, 1u, 0x10u, 1u})
        Frame(pressed);
    EXPECT_EQ(Told(), (std::vector<std::string>{"console.initial=A -", "console.initial=AB ",
                                                "console.initial=ABC"}));
    EXPECT_EQ(Mode(), 2);
    Frame(1u);
    EXPECT_EQ(Told(),
              (std::vector<std::string>{"console.done", "console.initial=ABC", "console.deactivated"}));
    EXPECT_EQ(Mode(), 0);
    EXPECT_FALSE(Nudge().GetEnableNudge()) << "the logic switches nudging on again";
}

TEST_F(InitialsConsoleTable, TheTablesResetStopsAnEntry) {
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    Console().OngetInitial();
    Frame(1u);
    table->Reset();
    EXPECT_EQ(Mode(), 0);
    EXPECT_FALSE(Console().GetprocessEnabled());
    EXPECT_EQ(Console().GetEntryLength(), 0);
    Told();
    Frame(1u);
    EXPECT_TRUE(Told().empty());
}

} // namespace
} // namespace omtest
