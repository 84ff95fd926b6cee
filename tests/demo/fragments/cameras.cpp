// The demo table's cameras: the camera manager (its free-camera display is the message
// channel of "dmd_channels" when that fragment is there), two ball-following cameras and one
// meant for multiball, a fixed-view interface holding "cam_fixed" (changes locked), one that
// allows changes, a ball-camera interface, the debug, sixaxis and picture-in-picture cameras
// and a ball tracker moving "cam_dummy".

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void camera(DemoLogic& logic, const std::string& key, const char* index, const char* bottom, const char* top,
            bool multiball) {
    logic.object(key, "BallTrackingCamera")
        .text(key, "cameraName", key)
        .number(key, "index", index)
        .text(key, "centerDummy", demo::cam_centre)
        .text(key, "bottomLimitDummy", demo::cam_p0)
        .text(key, "topLimitDummy", demo::cam_p1)
        .text(key, "bottomCamera", bottom)
        .text(key, "topCamera", top)
        .number(key, "MultiballCamera", multiball ? "1" : "0");
}

} // namespace

void demoFragment_cameras(DemoLogic& logic) {
    logic.object("cameras", "CameraManager")
        .text("cameras", "FixedCamera", demo::Camera_01)
        .text("cameras", "SplitScreenFixedCamera", demo::cam_split);
    if (logic.has("dmd_message_channel"))
        logic.reference("cameras", "camDMI", "dmd_message_channel");
    camera(logic, "cam_0", "0", demo::cam_start, demo::cam_end, false);
    camera(logic, "cam_1", "1", demo::cam_start_su, demo::cam_end, false);
    camera(logic, "cam_multi", "2", demo::cam_start, demo::cam_fixed, true);

    logic.object("fixed_view", "SimpleFixedCameraInterface")
        .text("fixed_view", "Camera", demo::cam_fixed)
        .text("fixed_view", "disableChange", "True");
    logic.object("open_view", "SimpleFixedCameraInterface")
        .text("open_view", "Camera", demo::cam_fixed)
        .text("open_view", "SplitScreenCamera", demo::cam_split)
        .text("open_view", "disableChange", "False")
        .number("open_view", "immediately", "1");
    logic.object("ball_view", "BallCameraInterface").text("ball_view", "Camera", demo::cam_fixed);
    logic.object("debug_cam", "DebugCamera").text("debug_cam", "Camera", demo::Camera_01);
    logic.object("sixaxis_cam", "SixaxisCamera")
        .text("sixaxis_cam", "centerDummy", demo::cam_centre)
        .text("sixaxis_cam", "bottomLimitDummy", demo::cam_p0)
        .text("sixaxis_cam", "topLimitDummy", demo::cam_p1)
        .text("sixaxis_cam", "bottomCamera", demo::cam_start)
        .text("sixaxis_cam", "topCamera", demo::cam_end);
    logic.object("pip_cam", "PIP_Camera").text("pip_cam", "Camera", demo::cam_pip);
    logic.object("tracker", "BallTracking").text("tracker", "dummy", demo::cam_dummy);
}

// The same set with the multiball camera manager.
void demoFragment_cameras_ng(DemoLogic& logic) {
    if (!logic.has("cameras"))
        demoFragment_cameras(logic);
    logic.retype("cameras", "CameraManagerNG");
}

} // namespace qotest
