/*
 * Tests how a table works out its view from a fixed node, from a ball's position or from the
 * device's tilt, and how the separate pip camera is set up. A set-up call looks its nodes up by
 * name and selects the mode; calculateCamera then derives matrix, field of view and clip planes
 * from the current ball, orientation or tilt. Tests call the set-up first, change an input and
 * compare with the nodes' world matrices and lenses.
 */
#include "App/DisplayManager.h"
#include "Table/TableFrameMath.h"

#include "FrameTableFixture.h"

namespace {

using namespace frametest;

class TableCameras : public FrameTable {
protected:
    void expectMatrixNear(const Qo::Matrix_float& a, const Qo::Matrix_float& b) {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << i;
    }
    Qo::Matrix_float world(const char* name) { return node(name).currentWorldMatrix(); }
    // The vertical field of view of the node's own lens, before screenFov fits it to the screen.
    float lensFov(const char* name) {
        float fov = 0, n = 0, f = 0;
        EXPECT_TRUE(Table::cameraLens(node(name), fov, n, f));
        return fov;
    }
    // The ball has to exist before the set-up, which otherwise leaves the mode at 0. A failing
    // ASSERT leaves this helper alone; the calling test goes on.
    void singleBall(float x, float z) {
        addBall(x, 0, z);
        table->setSingleBallCameraMode(0, Qo::PureString("cam_centre"), Qo::PureString("cam_p0"),
                                       Qo::PureString("cam_p1"), Qo::PureString("cam_start"),
                                       Qo::PureString("cam_end"), true);
        ASSERT_EQ(table->cameraMode, 2);
    }
};

TEST_F(TableCameras, FixedCameraUsesTheLandscapeNodeSideways) {
    table->setFixedCameraMode(Qo::PureString("camera"), true);
    EXPECT_TRUE(table->cameraInitialised);
    expectMatrixNear(table->smoothedCamera, world("camera"));
    // 60 degrees in portrait become 2 atan(0.5625 tan 30) = 36.0 degrees.
    EXPECT_NEAR(table->smoothedFov / degree, 35.98f, 0.01f);
    EXPECT_FLOAT_EQ(table->smoothedNear, 0.1f);
    EXPECT_FLOAT_EQ(table->smoothedFar, 10);

    // Orientations 1 and 3 are the two sideways ones, and both use the "_su" node.
    for (int orientation : {1, 3}) {
        controller.nodes[0].orientation = orientation;
        Qo::Matrix_float m;
        float fov = 0, n = 0, f = 0;
        table->calculateCamera(m, fov, n, f);
        expectMatrixNear(m, world("camera_su"));
        EXPECT_FLOAT_EQ(fov, TableMath::screenFov(lensFov("camera_su"), orientation, false));
        // A custom viewport takes the portrait formula.
        guiFrame.custom = true;
        table->calculateCamera(m, fov, n, f);
        EXPECT_FLOAT_EQ(fov, TableMath::screenFov(lensFov("camera_su"), 0, false));
        guiFrame.custom = false;
    }
    // Without a "_su" node the same node serves both.
    table->setFixedCameraMode(Qo::PureString("cam_start"), true);
    EXPECT_EQ(table->fixedLandscapeCamera, table->fixedCamera);
    // A name the model lacks changes nothing.
    table->setFixedCameraMode(Qo::PureString("no_such_camera"), true);
    EXPECT_EQ(table->fixedCamera, &node("cam_start"));
}

TEST_F(TableCameras, NoModelSetUpKeepsThePreviousCamera) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    // Recognisable values in all four outputs: with no mode set, calculateCamera has to leave them
    // as the caller passed them.
    m.m[12] = 7;
    float fov = 1, n = 2, f = 3;
    table->calculateCamera(m, fov, n, f);
    EXPECT_EQ(m.m[12], 7);
    EXPECT_EQ(fov, 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f, 3);
}

TEST_F(TableCameras, SingleBallCameraAtTheStartHalfWayAndPastTheEnd) {
    singleBall(0.3f, 0);
    expectMatrixNear(table->smoothedCamera, world("cam_start"));
    EXPECT_FLOAT_EQ(table->smoothedFov, TableMath::screenFov(lensFov("cam_start"), 0, false));
    // cam_end asks for its own planes: the pair uses the nodes' planes.
    EXPECT_FLOAT_EQ(table->smoothedNear, 0.1f);

    Qo::Matrix_float m;
    float fov = 0, n = 0, f = 0;
    // Progress runs from cam_p0 at z 0 to cam_p1 at z -1, so -0.5 is half way, and -3 further down
    // is held at the end instead of running on.
    balls[0]->position.z = -0.5f;
    table->calculateCamera(m, fov, n, f);
    Qo::Matrix_float half;
    half.loadInterpolated_acute_noscale(world("cam_start"), world("cam_end"), 0.5f);
    expectMatrixNear(m, half);
    EXPECT_FLOAT_EQ(fov, TableMath::screenFov((lensFov("cam_start") + lensFov("cam_end")) / 2, 0, false));
    // The planes are blended as well: near (0.1 + 0.5) / 2 and far (10 + 30) / 2.
    EXPECT_FLOAT_EQ(n, 0.3f);
    EXPECT_FLOAT_EQ(f, 20);

    balls[0]->position.z = -3;
    table->calculateCamera(m, fov, n, f);
    expectMatrixNear(m, world("cam_end"));
    EXPECT_FLOAT_EQ(n, 0.5f);
    EXPECT_FLOAT_EQ(f, 30);
}

TEST_F(TableCameras, SingleBallCameraFollowsTheBallOutsideItsBand) {
    // Start x 0.2, centre x 0.3: the band is [0.2, 0.4].
    singleBall(0.3f, 0);
    const float x0 = world("cam_start").m[12];
    // The shift is how far the ball is outside the band: 0.1 lies 0.1 below 0.2, 0.45 lies 0.05
    // above 0.4, and 0.3 is inside.
    struct Case {
        float ballX, shift;
    } cases[] = {{0.1f, -0.1f}, {0.45f, 0.05f}, {0.3f, 0}};
    for (const Case& c : cases) {
        balls[0]->position.x = c.ballX;
        Qo::Matrix_float m;
        float fov = 0, n = 0, f = 0;
        table->calculateCamera(m, fov, n, f);
        EXPECT_NEAR(m.m[12] - x0, c.shift, 1e-6f) << c.ballX;
    }
}

TEST_F(TableCameras, SingleBallSetUpNeedsItsBallAndNodes) {
    table->setSingleBallCameraMode(0, Qo::PureString("cam_centre"), Qo::PureString("cam_p0"),
                                   Qo::PureString("cam_p1"), Qo::PureString("cam_start"),
                                   Qo::PureString("cam_end"), true);
    EXPECT_EQ(table->cameraMode, 0); // no ball 0
    // With the ball there, the missing node is the one reason left to refuse. A refused set-up
    // changes neither the mode nor cameraInitialised.
    addBall(0, 0, 0);
    table->setSingleBallCameraMode(0, Qo::PureString("cam_centre"), Qo::PureString("missing"),
                                   Qo::PureString("cam_p1"), Qo::PureString("cam_start"),
                                   Qo::PureString("cam_end"), true);
    EXPECT_EQ(table->cameraMode, 0);
    EXPECT_FALSE(table->cameraInitialised);
}

TEST_F(TableCameras, TiltCameraRightAfterItsSetUpIsCentred) {
    table->deviceTilt = Qo::Vector3_float(0.3f, 0.4f, 0.8f);
    table->setSixaxisCameraMode(Qo::PureString("cam_centre"), Qo::PureString("cam_p0"),
                                Qo::PureString("cam_p1"), Qo::PureString("cam_start"),
                                Qo::PureString("cam_end"));
    ASSERT_EQ(table->cameraMode, 3);
    // The tilt held at set-up becomes the neutral position, so the view starts centred however the
    // device is held.
    EXPECT_EQ(table->referenceTilt, table->deviceTilt);
    Qo::Matrix_float m;
    float fov = 0, n = 0, f = 0;
    table->calculateCamera(m, fov, n, f);
    Qo::Matrix_float half;
    half.loadInterpolated_acute_noscale(world("cam_start"), world("cam_end"), 0.5f);
    expectMatrixNear(m, half); // t 0.5 and no sideways shift
}

TEST_F(TableCameras, PipCameraTakesTheTablePlanesAndTheDisplayAspect) {
    displayManager.width = 320;
    displayManager.height = 240;
    // Near 0.25 and far 40 differ from the node's own 1 and 2, so a match below shows that they
    // came from the table's camera.
    table->tableCamera.perspective.set(1, 1, 0.25f, 40);
    const float vertical = lensFov("cam_pip");
    EXPECT_TRUE(table->setPipCamera(Qo::PureString("cam_pip")));
    EXPECT_EQ(table->pipOn, 1);
    EXPECT_EQ(table->pipCamera, &node("cam_pip"));
    const auto& v = static_cast<Qo::Fp::PerspectiveCamera&>(node("cam_pip")).perspective.values;
    EXPECT_FLOAT_EQ(v.near, 0.25f);
    EXPECT_FLOAT_EQ(v.far, 40);
    EXPECT_FLOAT_EQ(v.aspect, 320.0f / 240);
    // The aspect went from 0.75 to 1.33 and the vertical angle stayed, so the stored horizontal
    // angle has to be recomputed.
    EXPECT_NEAR(lensFov("cam_pip"), vertical, 1e-6f);
    // Switching off clears the flag but keeps the node selected.
    table->setPipOff();
    EXPECT_EQ(table->pipOn, 0);
    EXPECT_EQ(table->pipCamera, &node("cam_pip"));
    EXPECT_FALSE(table->setPipCamera(Qo::PureString("cam_nowhere")));
    EXPECT_EQ(table->pipOn, 0);
    // pipMode follows the layout word: it gives 2 although pipOn is 0.
    table->hudLayoutWord = 0x2000;
    EXPECT_EQ(table->pipMode(), 2);
    // The display manager is global, so its size is put back for the tests that follow.
    displayManager.width = displayManager.height = 0;
}

} // namespace
