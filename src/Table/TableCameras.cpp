// The table's cameras: the fixed, single-ball and tilt camera modes built from camera nodes
// of the table model, the camera of a frame for the device orientation and viewport, and the
// picture-in-picture camera.

#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Qo/Camera.h"
#include "Table/Table.h"
#include "Table/TableFrameMath.h"

#include <atomic>
#include <cmath>

namespace {

// Only the start of the user string is compared, so more text may follow the marker. A node
// without it takes the table's default clip planes in calculateCamera.
bool usesOwnClipPlanes(const Qo::Fp::Space& node) {
    return Qo::PureString(node.userString).startsWith(Qo::PureString("useOwnClipPlanes"));
}

// The node named name + "_su", or the node itself.
Qo::Fp::Space* landscapeNode(const Qo::Fp::Model& model, const Qo::PureString& name, Qo::Fp::Space* node) {
    Qo::String suName(name);
    suName += Qo::PureString("_su");
    Qo::Fp::Space* su = model.findSpaceByName(suName);
    return su ? su : node;
}

// A display height of zero or less gives 1 instead of a division by zero.
float displayAspect() {
    return displayManager.height > 0 ? float(displayManager.width) / float(displayManager.height) : 1.0f;
}

} // namespace

// Returns false and leaves the three outputs untouched when the node is not a perspective camera,
// so callers set them beforehand.
bool Table::cameraLens(const Qo::Fp::Space& node, float& fov, float& nearPlane, float& farPlane) {
    const auto* camera = dynamic_cast<const Qo::Fp::PerspectiveCamera*>(&node);
    if (!camera)
        return false;
    const Qo::Fp::PerspectiveValues& v = camera->perspective.values;
    // The tangent of the half angle is divided by the aspect, not the angle itself: 90 degrees at
    // aspect 2 gives 2 * atan(0.5), about 53 degrees.
    fov = 2 * std::atan(std::tan(v.fov / 2) / v.aspect);
    nearPlane = v.near;
    farPlane = v.far;
    return true;
}

// Jumps to the calculated camera with no easing. When calculateCamera returns early it writes
// nothing, so the smoothed camera then stays as it was.
void Table::cameraIntoSmoothed() {
    calculateCamera(smoothedCamera, smoothedFov, smoothedNear, smoothedFar);
}

// The node is looked up before any field changes, so an unknown name leaves the previous mode
// whole.
void Table::setFixedCameraMode(const Qo::PureString& name, bool force) {
    Qo::Fp::Space* node = frameNode(name);
    if (!node)
        return;
    cameraMode = 1;
    fixedCamera = node;
    fixedLandscapeCamera = landscapeNode(tableModel, name, node);
    fixedOwnClipPlanes = usesOwnClipPlanes(*fixedCamera);
    fixedLandscapeOwnClipPlanes = usesOwnClipPlanes(*fixedLandscapeCamera);
    // Must follow the assignments above, because the jump reads them through calculateCamera.
    // Without the jump, preProcess eases from the old camera to the new one.
    if (!cameraInitialised || force) {
        cameraIntoSmoothed();
        cameraInitialised = true;
    }
}

// Shared set-up of modes 2 and 3. The caller sets cameraMode first, because the jump at the end
// calculates a camera for that mode.
bool Table::fillSingleBallCamera(const Qo::PureString& centre, const Qo::PureString& start,
                                 const Qo::PureString& end, const Qo::PureString& startCameraName,
                                 const Qo::PureString& endCameraName, bool force) {
    Qo::Fp::Space* centreNode = frameNode(centre);
    Qo::Fp::Space* startNode = frameNode(start);
    Qo::Fp::Space* endNode = frameNode(end);
    Qo::Fp::Space* first = frameNode(startCameraName);
    Qo::Fp::Space* second = frameNode(endCameraName);
    // All five lookups are made before this test, so each missing name is logged and a failed call
    // changes none of the camera points or nodes.
    if (!centreNode || !startNode || !endNode || !first || !second)
        return false;
    // The three positions are read once here, while the camera nodes are kept as pointers and
    // their matrices are read anew for each calculation.
    centreX = centreNode->currentWorldMatrix().getTranslation().x;
    startPoint = startNode->currentWorldMatrix().getTranslation();
    endPoint = endNode->currentWorldMatrix().getTranslation();
    startCamera = first;
    endCamera = second;
    startLandscapeCamera = landscapeNode(tableModel, startCameraName, first);
    endLandscapeCamera = landscapeNode(tableModel, endCameraName, second);
    // One marked camera is enough for the pair: the planes of both are then used, even those of
    // the unmarked one.
    pairOwnClipPlanes = usesOwnClipPlanes(*startCamera) || usesOwnClipPlanes(*endCamera);
    landscapePairOwnClipPlanes =
        usesOwnClipPlanes(*startLandscapeCamera) || usesOwnClipPlanes(*endLandscapeCamera);
    if (!cameraInitialised || force) {
        cameraIntoSmoothed();
        cameraInitialised = true;
    }
    return true;
}

void Table::setSingleBallCameraMode(int ball, const Qo::PureString& centre, const Qo::PureString& start,
                                    const Qo::PureString& end, const Qo::PureString& startCameraName,
                                    const Qo::PureString& endCameraName, bool force) {
    if (!frameBall(ball))
        return;
    const int32_t oldMode = cameraMode;
    const int32_t oldBall = cameraBall;
    cameraMode = 2;
    cameraBall = ball;
    // Mode and ball are already set for the jump inside this call, so a failure has to put both
    // back.
    if (!fillSingleBallCamera(centre, start, end, startCameraName, endCameraName, force)) {
        cameraMode = oldMode;
        cameraBall = oldBall;
    }
}

void Table::setSixaxisCameraMode(const Qo::PureString& centre, const Qo::PureString& start,
                                 const Qo::PureString& end, const Qo::PureString& startCameraName,
                                 const Qo::PureString& endCameraName) {
    const int32_t oldMode = cameraMode;
    cameraMode = 3;
    if (!fillSingleBallCamera(centre, start, end, startCameraName, endCameraName, false)) {
        cameraMode = oldMode;
        return;
    }
    // The present tilt becomes the neutral one. While the device is held like this, the cross
    // products in tiltPosition and tiltShift are 0, which gives the midpoint between both cameras
    // and no sideways shift.
    referenceTilt = deviceTilt;
}

// The four outputs are written only at the end, so every early return leaves the caller's values
// alone. preProcess relies on this by passing in copies of the smoothed values.
void Table::calculateCamera(Qo::Matrix_float& matrix, float& fov, float& nearPlane, float& farPlane) {
    float aspect = displayAspect();
    bool custom = false;
    Seams::current.guiFrame->tableViewportInfo(aspect, custom);
    // Also reached on the loader thread while the main thread stores the pad's orientation.
    Controller::Node& input = controller.firstNode ? *controller.firstNode : controller.nodes[0];
    orientation = std::atomic_ref<int>(input.orientation).load(std::memory_order_relaxed);
    const bool landscape = TableMath::isLandscape(orientation);
    // Only the four orientations have cameras; mode 0 has none set up yet.
    if (!landscape && !TableMath::isPortrait(orientation))
        return;

    float lensFov = 0, lensNear = defaultClipPlanes[0], lensFar = defaultClipPlanes[1];
    Qo::Matrix_float pose;
    if (cameraMode == 1) {
        Qo::Fp::Space* node = landscape ? fixedLandscapeCamera : fixedCamera;
        if (!node)
            return;
        // cameraLens reports the node's planes whether marked or not, so they go to temporaries
        // and replace the defaults only when the flag is set.
        float n = 0, f = 0;
        cameraLens(*node, lensFov, n, f);
        if (landscape ? fixedLandscapeOwnClipPlanes : fixedOwnClipPlanes)
            lensNear = n, lensFar = f;
        pose = node->currentWorldMatrix();
    } else if (cameraMode == 2 || cameraMode == 3) {
        Physics::Ball* ball = nullptr;
        float t;
        if (cameraMode == 2) {
            ball = frameBall(cameraBall);
            if (!ball)
                return;
            // The ball's z sets the place between the cameras: with start 0 and end 10, a ball at
            // 2.5 gives 0.25.
            t = TableMath::singleBallPosition(ball->position.z, startPoint.z, endPoint.z);
        } else {
            t = TableMath::tiltPosition(referenceTilt, deviceTilt);
        }
        Qo::Fp::Space* first = landscape ? startLandscapeCamera : startCamera;
        Qo::Fp::Space* second = landscape ? endLandscapeCamera : endCamera;
        if (!first || !second)
            return;
        const bool own = landscape ? landscapePairOwnClipPlanes : pairOwnClipPlanes;
        float fov0 = 0, near0 = 0, far0 = 0, fov1 = 0, near1 = 0, far1 = 0;
        cameraLens(*first, fov0, near0, far0);
        cameraLens(*second, fov1, near1, far1);
        // The x of the start and end points bounds the sideways motion. Mode 2 uses the blended
        // value b as the edge beyond which the camera follows the ball, mode 3 as the size of the
        // shift.
        const float s0 = startPoint.x, s1 = endPoint.x;
        float b;
        // Outside 0 to 1 the nearer camera is used unchanged, so pose and lens are not
        // extrapolated.
        if (t < 0) {
            pose = first->currentWorldMatrix();
            lensFov = fov0;
            b = s0;
            if (own)
                lensNear = near0, lensFar = far0;
        } else if (t > 1) {
            pose = second->currentWorldMatrix();
            lensFov = fov1;
            b = s1;
            if (own)
                lensNear = near1, lensFar = far1;
        } else {
            const Qo::Matrix_float from = first->currentWorldMatrix();
            const Qo::Matrix_float to = second->currentWorldMatrix();
            pose.loadInterpolated_acute_noscale(from, to, t);
            b = s0 + t * (s1 - s0);
            // Pose, b, lens and planes share the same t: at 0.25, angles of 0.8 and 1.2 give 0.9.
            lensFov = fov0 + t * (fov1 - fov0);
            if (own) {
                lensNear = near0 + t * (near1 - near0);
                lensFar = far0 + t * (far1 - far0);
            }
        }
        // m[12] is the x of the translation, so the camera slides sideways after the blend and
        // keeps its rotation.
        if (cameraMode == 2)
            pose.m[12] += TableMath::singleBallShift(ball->position.x, b, centreX);
        else
            pose.m[12] += TableMath::tiltShift(referenceTilt, deviceTilt, b);
    } else {
        // No camera set up: the previous one stays.
        return;
    }
    matrix = pose;
    // Converted after the blend, which therefore works on the angles of the camera nodes
    // themselves.
    fov = TableMath::screenFov(lensFov, orientation, custom);
    nearPlane = lensNear;
    farPlane = lensFar;
}

bool Table::setPipCamera(const Qo::PureString& name) {
    Qo::Fp::Space* node = frameNode(name);
    if (!node)
        return false;
    pipOn = 1;
    pipCamera = node;
    // A node that is not a perspective camera still becomes the picture-in-picture camera, with
    // nothing adjusted.
    if (auto* camera = dynamic_cast<Qo::Fp::PerspectiveCamera*>(node)) {
        camera->setAspectRatio_keepVertical(displayAspect());
        const Qo::Fp::PerspectiveValues& v = camera->perspective.values;
        const Qo::Fp::PerspectiveValues& table = tableCamera.perspective.values;
        // Keeps the angle and the aspect just fitted to the display, but takes the clip planes of
        // the table camera.
        camera->perspective.set(v.fov, v.aspect, table.near, table.far);
    }
    return true;
}
