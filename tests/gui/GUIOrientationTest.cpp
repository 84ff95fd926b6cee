// The GUI root's display-orientation changes through the layers: at once when the system
// turns the display, after the layers are ready or a second has passed otherwise, one hook
// call per change, and a change seen during another waiting for it.

#include "GUI/GUI.h"
#include "support/InputFixtures.h"

#include <gtest/gtest.h>

namespace {

using qotest::CallLog;
using qotest::RecordingLayer;

struct OrientationRig {
    qotest::LoggingHost* host = new qotest::LoggingHost;
    qotest::GUIScope scope{host, true};
    CallLog log;
    RecordingLayer* layer;

    explicit OrientationRig(bool osRotate) {
        host->osRotateDisplay = osRotate;
        host->shared = &log;
        host->InstallHook();
        layer = new RecordingLayer("L", 0, &log);
        layer->logButtons = layer->logGestures = layer->logTouches = false;
        GUI::gGUI.AddGUILayer(layer);
        GUI::gGUI.Process(0.25f);
        log.clear();
    }
    CallLog Frame(float dt = 0.25f) {
        log.clear();
        GUI::gGUI.Process(dt);
        return log;
    }
};

TEST(GUIOrientation, WhenTheSystemTurnsTheDisplayTheWholeChangeIsOneFrame) {
    OrientationRig rig(true);
    rig.host->orientation = 1;
    EXPECT_EQ(rig.Frame(), (CallLog{"L Prepare", "L Process", "L IsReady", "L BeReadyNow", "hook 1",
                                    "L ChangeOrientation 1", "host scale"}));
    EXPECT_EQ(GUI::gGUI.m_Orientation, 1);
    EXPECT_FALSE(GUI::gGUI.m_OrientationChanging);
    EXPECT_EQ(rig.Frame(), (CallLog{"L Process"})) << "one hook call per change";
}

TEST(GUIOrientation, LayersThatNeverGetReadyAreForcedOnceTheFrameTimesReachASecond) {
    OrientationRig rig(false);
    rig.host->orientation = 2;
    EXPECT_EQ(rig.Frame(), (CallLog{"L Prepare", "L Process", "L IsReady"}));
    EXPECT_TRUE(GUI::gGUI.m_OrientationChanging);
    EXPECT_EQ(GUI::gGUI.m_Orientation, 0) << "the old code while changing";
    EXPECT_EQ(rig.Frame(), (CallLog{"L Process", "L IsReady"}));
    EXPECT_EQ(rig.Frame(), (CallLog{"L Process", "L IsReady"}));
    // 1.0 s of frame times: forced ready and changed
    EXPECT_EQ(rig.Frame(), (CallLog{"L Process", "L IsReady", "L BeReadyNow", "hook 2",
                                    "L ChangeOrientation 2", "host scale"}));
    EXPECT_EQ(GUI::gGUI.m_Orientation, 2);
}

TEST(GUIOrientation, ReadyLayersAreChangedAtOnce) {
    OrientationRig rig(false);
    rig.layer->ready = true;
    rig.host->orientation = 3;
    EXPECT_EQ(rig.Frame(), (CallLog{"L Prepare", "L Process", "L IsReady", "hook 3", "L ChangeOrientation 3",
                                    "host scale"}));
}

TEST(GUIOrientation, AChangeSeenDuringAnotherWaitsAndTheHostsCodeOfTheMomentIsApplied) {
    OrientationRig rig(false);
    rig.host->orientation = 1;
    rig.Frame();
    rig.host->orientation = 2;
    EXPECT_EQ(rig.Frame(), (CallLog{"L Process", "L IsReady"})) << "no second Prepare";
    rig.layer->ready = true;
    EXPECT_EQ(rig.Frame(),
              (CallLog{"L Process", "L IsReady", "hook 2", "L ChangeOrientation 2", "host scale"}));
    EXPECT_EQ(rig.Frame(), (CallLog{"L Process"}));
    // back to a code seen before is a change like any other
    rig.host->orientation = 1;
    EXPECT_EQ(rig.Frame(), (CallLog{"L Prepare", "L Process", "L IsReady", "hook 1", "L ChangeOrientation 1",
                                    "host scale"}));
}

} // namespace
