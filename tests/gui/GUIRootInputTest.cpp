// The frame's input through the GUI root on the kit's frame runner: a scripted tap, flick and
// key reach the active layer frame by frame, at the kit host's 320 x 240.

#include "GUI/GUI.h"
#include "Qo/Time.h"
#include "gui/support/FrameRunner.h"
#include "support/InputFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qotest::CallLog;

// A constant clock keeps real elapsed time out of the expected lines.
int64_t fixedUptime() {
    return 0;
}

TEST(GUIRootInput, AScriptedTapFlickAndKeyReachTheActiveLayerFrameByFrame) {
    Qo::BigTime::setUptimeSource(&fixedUptime);
    qotest::GUIScope scope;
    CallLog log;
    auto* layer = new qotest::RecordingLayer("L", 0, &log);
    GUI::gGUI.AddGUILayer(layer);
    qotest::FrameRunner runner;
    std::string error;
    ASSERT_TRUE(runner.load("2 touch 1 down 0.5 0.5\n"
                            "4 touch 1 up 0.5 0.5\n"
                            "6 touch 2 down 0.25 0.5\n"
                            "7 touch 2 move 0.75 0.5\n"
                            "8 touch 2 up 0.75 0.5\n"
                            "9 enter down\n"
                            "11 enter up\n",
                            error))
        << error;
    // Keyed by the runner's own frame number. The Process line is dropped, so a frame without
    // input, such as 5, has no entry.
    std::map<long, CallLog> frames;
    for (int i = 0; i < 12; ++i) {
        log.clear();
        runner.step();
        for (const std::string& line : log)
            if (line != "L Process")
                frames[runner.frame].push_back(line);
    }
    // Script positions are fractions of the screen: 0.25 of 320 is 80 and 0.5 of 240 is 120.
    // Frames 3 and 10 have no script line; the layer still hears of the touch or key being down.
    // The release in frame 8 logs 80,120, where the touch began, and not 240,120. Releasing the
    // key in frame 11 logs nothing.
    const std::map<long, CallLog> expected = {
        {2, {"L t0 id1 160,120", "L g0 id1 f0"}},
        {3, {"L t2 id1 160,120"}},
        {4, {"L g1 id1 f4", "L t1 id1 160,120"}},
        {6, {"L t0 id2 80,120", "L g0 id2 f0"}},
        {7, {"L t2 id2 240,120", "L g3 id2 f0", "L g2 id2 f0"}},
        {8, {"L g6 id2 f4", "L t1 id2 80,120"}},
        {9, {"L b0/0"}},
        {10, {"L b0/2"}},
    };
    EXPECT_EQ(frames, expected);
    // The time source is global, so it is reset for the tests that follow.
    Qo::BigTime::setUptimeSource(nullptr);
}

} // namespace
