// The GUI test kit itself: the recording host, the hook doubles on the GUI root's orientation
// changes, and the frame runner's input script.

#include "gui/support/FrameRunner.h"
#include "gui/support/RecordingHost.h"

#include "support/TestSupport.h"
#include "writers/LstWriter.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies by the stored length, not up to a terminator, so an empty text gives an empty string.
std::u16string u16(const Qo::PureUcs2& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.getUnits()), size_t(text.getLength()));
}

TEST(RecordingHost, AnswersAsTheKitsDisplayAndReadsTextsFromTheTextPackage) {
    qotest::TempDir dir;
    qotest::PackageWriter package;
    package.add("gui_eng.lst", qotest::LstBuilder().entry("OK", "Fine").entry("NO", "Nope").text());
    ASSERT_TRUE(package.write(dir.file("txt.qop")));
    qotest::GUIScope scope;
    qotest::RecordingHost& host = *scope.host;
    ASSERT_TRUE(host.loadTexts(dir.file("txt.qop")));
    EXPECT_EQ(host.GetDisplayWidth(), 320);
    EXPECT_EQ(host.GetDisplayHeight(), 240);
    EXPECT_EQ(host.GetOrientation(), 0);
    EXPECT_TRUE(host.OSRotateDisplay());
    // The second entry of the list is asked for first, so the answers must come from the keys and
    // not from the order of the calls.
    EXPECT_EQ(u16(host.GetText(Qo::PureString("NO"))), u"Nope");
    EXPECT_EQ(u16(host.GetText(Qo::PureString("OK"))), u"Fine");
    EXPECT_EQ(host.GetEmptyText().getLength(), 0);
    // A negative sound number leaves no line in the log: only "sound 4" and the step sound are
    // expected below.
    host.PlaySFX(-1);
    host.PlaySFX(4);
    host.PlayDefaultStepSFX();
    EXPECT_EQ(host.log, (std::vector<std::string>{"sound 4", "step sound"}));
    EXPECT_FALSE(host.loadTexts(dir.file("missing.qop")));
}

TEST(GUIRoot, AnOrientationChangeIsMadeOnceInTheFrameItIsSeenWhenTheSystemTurnsTheDisplay) {
    qotest::GUIScope scope;
    qotest::HookRecorder hooks;
    EXPECT_TRUE(GUI::gGUI.m_Initialised);
    EXPECT_TRUE(GUI::gGUI.m_FreeTextures);
    // The host's orientation has not changed yet, so this frame takes over the frame time and
    // calls no hook.
    GUI::gGUI.Process(0.25f);
    EXPECT_FLOAT_EQ(GUI::gGUI.m_FrameTime, 0.25f);
    EXPECT_TRUE(hooks.calls.empty());
    scope.host->orientation = 3;
    // Two frames run with the host at orientation 3, yet one hook call and one scale update are
    // expected: the second frame finds the root already at 3.
    GUI::gGUI.Process(0.016f);
    GUI::gGUI.Process(0.016f);
    EXPECT_EQ(GUI::gGUI.m_Orientation, 3);
    EXPECT_FALSE(GUI::gGUI.m_OrientationChanging);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"orientation 3"}));
    EXPECT_EQ(scope.host->log, (std::vector<std::string>{"scale update"}));
}

TEST(GUIRoot, HookDoublesLogEveryHookAndLeaveThemEmpty) {
    {
        qotest::HookRecorder hooks;
        GUI::gGUIHooks.navigationSound();
        GUI::gGUIHooks.skinUpdateMaterials(nullptr);
        GUI::gGUIHooks.backgroundAnimation(nullptr, false);
        // An ASSERT, because the lines below index the three entries.
        ASSERT_EQ(hooks.calls.size(), 3u);
        EXPECT_EQ(hooks.calls[0], "navigation sound");
        EXPECT_EQ(hooks.calls[1], "skin all");
        // Only the last four characters are compared: "stop" comes from the false argument. The
        // entry must have at least four characters, or substr throws.
        EXPECT_EQ(hooks.calls[2].substr(hooks.calls[2].size() - 4), "stop");
    }
    // The recorder went out of scope at the brace above, and its hooks must have gone with it, or
    // later tests would call into a dead object.
    EXPECT_FALSE(GUI::gGUIHooks.navigationSound.hasFunction());
}

TEST(FrameRunner, AppliesKeyAndTouchLinesOnTheirFrames) {
    qotest::GUIScope scope;
    qotest::FrameRunner runner;
    std::string error;
    // Frames count from 1, and several lines may share one, applied in script order. The blank
    // second line and the carriage return on the "4 space up" line must not upset the reader.
    ASSERT_TRUE(runner.load("2 space down\n"
                            "\n"
                            "2 touch 7 down 0.25 0.5\n"
                            "3 touch 7 move 0.5 0.75\n"
                            "3 touch 9 down 1 0\n"
                            "4 space up\r\n"
                            "4 touch 7 up 0.5 0.75\n"
                            "5 lshift down\n",
                            error))
        << error;
    // Frame 1 has no script line, so the pad is still empty after it.
    runner.step();
    EXPECT_EQ(runner.buttons(), 0u);
    EXPECT_EQ(runner.pad().touchCount, 0);
    runner.step();
    EXPECT_EQ(runner.buttons(), 1u);
    ASSERT_EQ(runner.pad().touchCount, 1);
    EXPECT_EQ(runner.pad().touches[0].id, 7);
    EXPECT_FLOAT_EQ(runner.pad().touches[0].x, 0.25f);
    EXPECT_FLOAT_EQ(runner.pad().touches[0].y, 0.5f);
    // Frame 3 moves touch 7 and then puts touch 9 down: 7 keeps slot 0 and 9 goes behind it.
    runner.step();
    ASSERT_EQ(runner.pad().touchCount, 2);
    EXPECT_FLOAT_EQ(runner.pad().touches[0].x, 0.5f);
    EXPECT_EQ(runner.pad().touches[1].id, 9);
    // Touch 7 goes up, so touch 9 moves from slot 1 to slot 0: the list has no gaps, and a slot
    // number does not identify a finger from frame to frame.
    runner.step();
    EXPECT_EQ(runner.buttons(), 0u);
    ASSERT_EQ(runner.pad().touchCount, 1);
    EXPECT_EQ(runner.pad().touches[0].id, 9);
    runner.step();
    // Space sets bit 0 and the left shift key bit 13; space was let go in frame 4, so bit 13
    // stands alone.
    EXPECT_EQ(runner.buttons(), 1u << 13);
    EXPECT_EQ(runner.keys.presses,
              (std::vector<std::string>{"plunger down", "plunger up", "left flipper down"}));
    EXPECT_EQ(runner.frame, 5);
    EXPECT_FLOAT_EQ(GUI::gGUI.m_FrameTime, runner.dt);
}

TEST(FrameRunner, NamesTheBadLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"1 space down\nx space down\n", "line 2: the frame is not a number from 1"},
        {"0 space down\n", "line 1: the frame is not a number from 1"},
        {"3 space down\n2 space up\n", "line 2: the frame is before the previous line's"},
        {"1 jump down\n", "line 1: unknown key"},
        {"1 space held\n", "line 1: the key action is not down or up"},
        {"1 space down now\n", "line 1: a key line is FRAME KEY down|up"},
        {"\n\n1 touch 1 tap 0 0\n", "line 3: the touch action is not down, move or up"},
        {"1 touch 1 down 0.5\n", "line 1: a touch line is FRAME touch ID down|move|up X Y"},
        {"1 touch 1 down 0.5 1.5\n", "line 1: the touch position is not two numbers from 0 to 1"},
        {"1 touch -1 down 0 0\n", "line 1: the touch id is not a number from 0"},
        {"1 touch 1 move 0 0\n", "line 1: the touch is not down"},
        {"1 touch 1 down 0 0\n2 touch 1 down 0 0\n", "line 2: the touch is already down"},
        {"1 touch 1 down 0 0\n2 touch 1 up 0 0\n3 touch 1 up 0 0\n", "line 3: the touch is not down"},
    };
    for (const Case& c : cases) {
        // A new runner for each case, so that touches left down by one script cannot change the
        // error of the next.
        qotest::FrameRunner runner;
        std::string error;
        EXPECT_FALSE(runner.load(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        // A refused script leaves nothing behind, not even the good lines ahead of the bad one,
        // such as "1 space down" in the first case.
        EXPECT_EQ(runner.script.lines.count, 0);
    }
    std::string many;
    for (int i = 0; i < 33; ++i)
        many += "1 touch " + std::to_string(i) + " down 0 0\n";
    qotest::FrameRunner runner;
    std::string error;
    EXPECT_FALSE(runner.load(many, error));
    EXPECT_EQ(error, "line 33: more than 32 touches down");
}

} // namespace
