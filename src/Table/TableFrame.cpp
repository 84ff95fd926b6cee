// The table's frame: pre-processing (camera and tilt smoothing), the frame step with its
// animation, lamps, nudge shake, gravity and physics sub-steps, post-processing, the
// node-to-ball and ball-to-spline attachments, the resume countdown, the operator-menu mode,
// music requests and the reset.

#include "App/Controller.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Table/Table.h"
#include "Table/TableFrameMath.h"
#include "Table/TableLog.h"

#include <cmath>

int32_t frameCounter = 0;

namespace {

// Below these squared lengths a direction is no direction.
constexpr float minDirectionSq = 1e-8f;
// Compared with a plain length in attachToBall, not with a squared one.
constexpr float minAxisLength = 1e-6f;
// Pop-up ageing per second: big pop-ups live 2 s, the others 1.25 s.
constexpr float bigPopupAgeRate = 0.5f;
constexpr float popupAgeRate = 0.8f;

// Falls back to the first fixed slot when no node is linked, so callers always get a node to read.
const Controller::Node& controllerNode() {
    return controller.firstNode ? *controller.firstNode : controller.nodes[0];
}

// The rigid inverse of a world matrix whose rotation is orthonormal.
Qo::Matrix_float rigidInverse(const Qo::Matrix_float& m) {
    // The inverse of an orthonormal rotation is its transpose, so rows and columns are swapped
    // instead of solving the matrix. A scaled matrix would give a wrong result.
    Qo::Matrix_float r = Qo::Matrix_float::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r(row, column) = m(column, row);
    const Qo::Point3_float t = m.getTranslation();
    // The translation is negated and turned by the inverse rotation: (5, 0, 0) without rotation
    // becomes (-5, 0, 0).
    for (int column = 0; column < 3; ++column)
        r(3, column) = -(t.x * r(0, column) + t.y * r(1, column) + t.z * r(2, column));
    return r;
}

} // namespace

// The camera is calculated before the tilt is updated, so a tilt camera works with the smoothed
// tilt of the previous call.
void Table::preProcess(float dt) {
    physicsScene.preSfx();
    // Raising the kept share to the power dt makes the easing independent of the frame rate: two
    // steps of half the length keep as much as one full step. A dt of 0 gives 1, which keeps the
    // old pose.
    const float a = std::pow(TableMath::cameraKeepPerSecond, dt);
    // Starting from the smoothed values means that when calculateCamera returns early, the target
    // equals the current camera and the view stays still.
    Qo::Matrix_float matrix = smoothedCamera;
    float fov = smoothedFov;
    float nearPlane = smoothedNear;
    float farPlane = smoothedFar;
    calculateCamera(matrix, fov, nearPlane, farPlane);
    const Controller::Node& node = controllerNode();
    orientation = node.orientation;

    smoothedFov = TableMath::smooth(smoothedFov, fov, a);
    smoothedNear = TableMath::smooth(smoothedNear, nearPlane, a);
    smoothedFar = TableMath::smooth(smoothedFar, farPlane, a);
    smoothedCamera.loadInterpolated_acute_noscale(matrix, smoothedCamera, a);
    // The matrix is blended onto its own last result every frame, so rounding errors would add up
    // and skew the axes without this.
    smoothedCamera.orthonormalize3x3();

    // The raw acceleration is turned into the axes of the current orientation before smoothing, so
    // deviceTilt has the same meaning however the device is held.
    const Qo::Vector3_float tilt =
        TableMath::deviceTilt(orientation, node.acceleration[0], node.acceleration[1], node.acceleration[2]);
    const float k = std::pow(TableMath::tiltKeepPerSecond, dt);
    deviceTilt.x = TableMath::smooth(deviceTilt.x, tilt.x, k);
    deviceTilt.y = TableMath::smooth(deviceTilt.y, tilt.y, k);
    deviceTilt.z = TableMath::smooth(deviceTilt.z, tilt.z, k);
}

// Handles one of four cases, tested in this order: a playing trophy, a skipped frame, a frozen
// table or too short a step, and the full frame. ran becomes true only in the last, and stopped
// tells the caller that the table is held.
void Table::process(float dt, bool skip, bool& ran, bool& stopped) {
    ran = false;
    if (playingTrophy >= 0) {
        if (!skip) {
            trophyAnimationIterator.forwardToAndApply(trophyAnimationIterator.time + dt);
            // The iterator's time is compared with the playing time, not the raw length: a length
            // of 3 at speed 2 ends at 1.5.
            if (trophyAnimationIterator.time >= trophyAnimation.length / trophyAnimation.speed) {
                if (playingTrophy < trophyNodes.getCount() && trophyNodes[playingTrophy])
                    trophyNodes[playingTrophy]->visible = false,
                    trophyNodes[playingTrophy]->setDirty_(Qo::Fp::Space::dirtyVisibility);
                // Lets playAchievementAnimation accept the next trophy.
                playingTrophy = -1;
            }
        }
        stopped = true;
    } else if (skip) {
        stopped = true;
    } else if (!(dt > Physics::Scene::minFrameTime) || freeze) {
        // Too short a step does no work but does not count as stopped. The negated comparison also
        // sends a dt that is not a number here.
        stopped = freeze;
    } else {
        // Rebuilt in each full frame, so it holds just the players that ended during this step.
        finishedPlayers.removeAll();
        for (int i = 0; i < animationPlayers.getCount(); ++i) {
            AnimationPlayer& player = animationPlayers[i].player;
            // Without the earlier state, a player that has long been idle would be reported as
            // finished in each frame.
            const bool wasPlaying = player.playing;
            player.process(dt);
            if (wasPlaying && !player.playing)
                finishedPlayers.add(&player);
        }
        for (Processable* lamp : lamps)
            lamp->process(dt);
        for (Qo::Fp::Processable* effect : tableModel.processables)
            effect->process(dt);
        for (Qo::Fp::Model* model : ballModels)
            for (Qo::Fp::Processable* effect : model->processables)
                effect->process(dt);

        Qo::Vector3_float offset, velocity;
        // Gives a zero offset and velocity when no nudge is running, so the calls below also bring
        // the table back to rest after one.
        TableMath::nudgeStep(nudgePhase, nudgeAmplitudeX, nudgeAmplitudeZ, dt, offset, velocity);

        // Read after the animation players have run, so a pose they give the node counts in this
        // physics step.
        if (gravityNode)
            physicsScene.setGravity(gravityNode->currentWorldMatrix().getRow3(0));

        // The shake goes to the scene and to the root node before the physics step, so both are
        // displaced by the same offset.
        physicsScene.setAdditionalVelocity(velocity);
        physicsScene.setAdditionalPosition(offset);
        placeRoot(offset);

        // Velocities from the animated bodies, the coarse step, the sub-steps of at most the
        // physics slice and the bodies' poses back.
        physicsScene.frame(dt, physicsSlice);
        ran = true;
        dotMatrixDevice.process(dt);

        // The index advances only when nothing was removed, because after a removal another pop-up
        // may sit at i.
        for (int i = 0; i < scorePopups.getCount();) {
            Score3dNode& popup = scorePopups[i];
            popup.age += (popup.big ? bigPopupAgeRate : popupAgeRate) * dt;
            if (popup.age > 1)
                scorePopups.removeAt(i);
            else
                ++i;
        }
        // Runs after the physics step, so the nodes follow the balls' new positions and
        // velocities.
        for (int i = 0; i < ballAttachmentCount; ++i)
            handleAttachment(ballAttachments[i], dt);
        // freeze was false on entering this branch. Reading it again reports a freeze set during
        // the frame.
        stopped = freeze;
    }
    // Outside the branches, so the displayed values keep moving while the table is held. The step
    // takes no dt, so its pace depends on how often process is called.
    for (int i = 0; i < 4; ++i)
        hudValues[i] = TableMath::hudStep(hudValues[i], hudTargets[i]);
}

void Table::postProcess(bool ran, float dt) {
    // Tied to ran, so these textures stand still whenever the table does.
    if (ran)
        for (Bigyo* bigyo : switchableTextures)
            bigyo->process(dt);
    if (!gameFlow.isChanging())
        physicsScene.postSfx();
}

// Replaces the root's whole local matrix. The offset is therefore absolute and does not add up
// from frame to frame, and a rotation stored there would be lost.
void Table::placeRoot(const Qo::Vector3_float& offset) {
    Qo::Fp::Space* root = tableModel.root;
    if (!root || !root->localMatrix)
        return;
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.setTranslation(offset);
    *root->localMatrix = m;
    root->setDirty_(Qo::Fp::Space::dirtyTransform);
}

// A negative phase means no nudge is running. A second nudge during the first is dropped, which
// keeps the offset from jumping back to the start.
void Table::nudge(float x, float z) {
    if (nudgePhase >= 0)
        return;
    nudgePhase = 0;
    nudgeAmplitudeX = x;
    nudgeAmplitudeZ = z;
}

// ---- attachments ----------------------------------------------------------------------------

void Table::logMissingOnce(const char* what, const Qo::PureString& name) {
    // handleAttachment can ask for the same missing ball every frame, so a name is logged once.
    // Only the name is compared: a missing node and a missing spline of the same name share one
    // entry.
    for (const Qo::String& logged : loggedMissing)
        if (Qo::PureString(logged) == name)
            return;
    loggedMissing.add(Qo::String(name));
    log_table.log_(Qo::LogLevel_ERROR, "The table has no %n %n", Qo::PureString(what), name);
}

// Callers must handle null, the result for an unknown name.
Qo::Fp::Space* Table::frameNode(const Qo::PureString& name) {
    Qo::Fp::Space* node = tableModel.findSpaceByName(name);
    if (!node)
        logMissingOnce("node", name);
    return node;
}

Physics::Ball* Table::frameBall(int index) {
    if (index >= 0 && index < physicsScene.balls.getCount())
        return physicsScene.balls[index];
    // The index is written out as text so that it can serve as the name in the log list: a missing
    // ball 7 is logged as "ball 7".
    Qo::EmbeddedString<64> name;
    name.format(Qo::PureString("%n"), index);
    logMissingOnce("ball", Qo::PureString(name.getText(), name.getLength()));
    return nullptr;
}

void Table::attachToBall(int ball, const Qo::PureString& nodeName, AttachMode mode, float smoothing) {
    // The list has a fixed size, and further attachments are ignored without a log entry.
    if (ballAttachmentCount >= maxBallAttachments)
        return;
    Qo::Fp::Space* node = frameNode(nodeName);
    if (!node || !frameBall(ball))
        return;
    BallAttachNode& attachment = ballAttachments[ballAttachmentCount++];
    attachment.mode = mode;
    attachment.ball = ball;
    attachment.node = node;
    // Starting from the node's own third axis lets the look modes ease away from its present aim.
    // An axis of nearly no length cannot be normalised, so x is used instead.
    const Qo::Vector3_float axis = node->currentWorldMatrix().getRow3(2);
    attachment.direction = axis.length() < minAxisLength ? Qo::Vector3_float(1, 0, 0) : axis.getNormalized();
    attachment.smoothing = smoothing;
    // With a dt of 0, attachmentKeep returns 1 for ordinary smoothing, so the node holds its place
    // or aim. Smoothing below 1e-5 returns 0, so the node snaps to the ball at once.
    handleAttachment(attachment, 0);
}

// Closes the gaps in place and keeps the order. Every match goes, which matters because
// attachToBall does not refuse duplicates.
void Table::detachFromBall(int ball, const Qo::PureString& nodeName) {
    int kept = 0;
    for (int i = 0; i < ballAttachmentCount; ++i) {
        const BallAttachNode& a = ballAttachments[i];
        // The node can be read without a test, because attachToBall stores no entry with a null
        // node.
        if (a.ball == ball && a.node->name == nodeName)
            continue;
        ballAttachments[kept++] = a;
    }
    ballAttachmentCount = kept;
}

void Table::detachFromAllBall(const Qo::PureString& nodeName) {
    int kept = 0;
    for (int i = 0; i < ballAttachmentCount; ++i) {
        const BallAttachNode& a = ballAttachments[i];
        if (a.node->name == nodeName)
            continue;
        ballAttachments[kept++] = a;
    }
    ballAttachmentCount = kept;
}

// Position mode moves the node, the other modes only turn it. The target is worked out in world
// space and then brought into the parent's space, because the node is placed through its local
// matrix.
void Table::handleAttachment(BallAttachNode& attachment, float dt) {
    Physics::Ball* ball = frameBall(attachment.ball);
    Qo::Fp::Space* node = attachment.node;
    if (!ball || !node->localMatrix)
        return;
    // k is the share of the old state that is kept: 0 follows the ball directly, 1 does not move.
    const float k = TableMath::attachmentKeep(attachment.smoothing, dt);
    const Qo::Matrix_float& world = node->currentWorldMatrix();
    const Qo::Matrix_float parentWorld =
        node->parent ? node->parent->currentWorldMatrix() : Qo::Matrix_float::identity;

    if (attachment.mode == AttachMode_Position) {
        const Qo::Point3_float p = world.getTranslation();
        const Qo::Vector3_float target(k * p.x + (1 - k) * ball->position.x,
                                       k * p.y + (1 - k) * ball->position.y,
                                       k * p.z + (1 - k) * ball->position.z);
        const Qo::Vector3_float d = target - Qo::Vector3_float(parentWorld.getTranslation());
        // Dotting with the parent's rows undoes its rotation, which holds only while those rows
        // are orthonormal. With an unrotated parent at x = 10, a target at x = 12 gives a local x
        // of 2.
        const Qo::Vector3_float local(d.dot(parentWorld.getRow3(0)), d.dot(parentWorld.getRow3(1)),
                                      d.dot(parentWorld.getRow3(2)));
        node->localMatrix->setTranslation(local);
        node->setDirty_(Qo::Fp::Space::dirtyTransform);
        return;
    }

    Qo::Vector3_float wanted;
    if (attachment.mode == AttachMode_Velocity) {
        wanted = ball->velocity;
    } else {
        wanted = Qo::Vector3_float(ball->position) - Qo::Vector3_float(world.getTranslation());
        // Dropping the height keeps the node level, so it turns about the vertical axis only.
        if (attachment.mode == AttachMode_LookAtXZ)
            wanted.y = 0;
    }
    const float wantedSq = wanted.dot(wanted);
    // A resting ball, or one at the node's own place, gives no direction, so the last aim is kept
    // and a division by zero avoided.
    if (wantedSq <= minDirectionSq)
        return;
    // Both parts have unit length before weighting, so neither the ball's speed nor its distance
    // changes how fast the node turns.
    const Qo::Vector3_float u = attachment.direction * k + wanted * ((1 - k) / std::sqrt(wantedSq));
    const float uSq = u.dot(u);
    // Opposite directions can cancel out at k near 0.5. The stored direction is cleared, so the
    // next call starts from the wanted direction alone.
    if (uSq <= minDirectionSq) {
        attachment.direction = Qo::Vector3_float(0, 0, 0);
        return;
    }
    attachment.direction = u * (1 / std::sqrt(uSq));
    Qo::Matrix_float look;
    look.loadCamera(Qo::Point3_float(), attachment.direction, Qo::Vector3_float(0, 1, 0));
    const Qo::Matrix_float inverse = rigidInverse(parentWorld);
    Qo::Matrix_float local;
    Qo::multiply(&local, &inverse, &look);
    // Only the three rotation rows are replaced, so the node keeps its local position.
    for (int row = 0; row < 3; ++row)
        node->localMatrix->setRow3(row, local.getRow3(row));
    node->setDirty_(Qo::Fp::Space::dirtyTransform);
}

void Table::attachBallToSpline(int ball, const Qo::PureString& name) {
    Physics::Ball* target = frameBall(ball);
    if (!target)
        return;
    // The first spline with the name is taken, and the ball stays as it was if there is none.
    for (Physics::BallSpline* spline : ballSplines)
        if (spline->name == name) {
            target->setSpline(spline);
            return;
        }
    logMissingOnce("ball spline", name);
}

void Table::detachBallFromSpline(int ball) {
    if (Physics::Ball* target = frameBall(ball))
        target->setSpline(nullptr);
}

// ---- countdown, operator menu, music, hot seat ----------------------------------------------

void Table::setDelayedPauseValue(int value, float fraction) {
    // -1 stands for no countdown, so clearing it again leaves the counter node alone.
    if (resumeCountdown == -1 && value == -1)
        return;
    resumeCountdown = value;
    // Maps 0 to 1 onto 0.01 to 0.51, so a fraction of 0 still gives a value above zero.
    countdownFraction = fraction * 0.5f + 0.01f;
    Qo::Fp::Space* counter = gui.rectangleCounter;
    if (!counter)
        return;
    // Values 1 to 3 are also the index of the picture shown. Any other value puts picture 0 back
    // and hides the counter.
    if (value >= 1 && value <= 3) {
        counter->visible = true;
        if (counterPictures[value])
            counterPictures[value]->setPlane(*counter, 0);
    } else {
        if (counterPictures[0])
            counterPictures[0]->setPlane(*counter, 0);
        counter->visible = false;
    }
    counter->setDirty_(Qo::Fp::Space::dirtyVisibility);
}

void Table::playAchievementAnimation(int trophy) {
    // A trophy requested while another is playing is dropped, not queued.
    if (playingTrophy >= 0 || trophy < 0 || trophy >= trophyNodes.getCount())
        return;
    for (Qo::Fp::Space* node : trophyNodes) {
        if (node && node->visible) {
            node->visible = false;
            node->setDirty_(Qo::Fp::Space::dirtyVisibility);
        }
    }
    if (Qo::Fp::Space* node = trophyNodes[trophy]) {
        node->visible = true;
        node->setDirty_(Qo::Fp::Space::dirtyVisibility);
    }
    playingTrophy = trophy;
    // Rewinds and applies the first pose, so the trophy does not appear in the end pose of the
    // last run. process moves it on from here.
    trophyAnimationIterator.setToAndApply(0);
    Seams::current.guiFrame->playSfx(Qo::PureString("trophy"));
}

void Table::setCompetitionNotify(const Qo::PureUcs2& first, const Qo::PureUcs2& second) {
    Qo::Ucs2 text;
    // Room for both texts and the line break between them: lengths 2 and 3 need 6 units.
    unsigned short* units = text.allocate(first.getLength() + 1 + second.getLength());
    for (int i = 0; i < first.getLength(); ++i)
        *units++ = first[i];
    *units++ = '\n';
    for (int i = 0; i < second.getLength(); ++i)
        *units++ = second[i];
    Seams::current.guiFrame->setNotify(text);
}

void Table::setOperatorMenuMode(int mode, bool force) {
    if (mode == operatorMenuMode && !force)
        return;
    // Stored even when the pause menu is not ready and the layer cannot be switched. A later call
    // with the same mode then needs force to reach the layer.
    operatorMenuMode = mode;
    Seams::GuiFrame& frame = *Seams::current.guiFrame;
    if (frame.pauseMenuReady())
        frame.setOperatorMenuLayer(mode == 1 || mode == 2);
}

void Table::changeMusic(int music) {
    // Only records the request, and a later one replaces it. The frame number is stored beside it.
    requestedMusic = music;
    musicRequestFrame = frameCounter;
}

int Table::multiPlayerIndex(int player) const {
    // -1 also stands for a hot seat that is absent or not valid, so callers must test the result
    // before using it as an index.
    if (!hotSeatInterface || !hotSeatInterface->isValid())
        return -1;
    return hotSeatInterface->colourIndex(player);
}

// ---- reset ----------------------------------------------------------------------------------

void Table::resetEffects() {
    // Covers the same two groups that process advances: the effects of the table model and those
    // of each ball model.
    for (Qo::Fp::Processable* effect : tableModel.processables)
        effect->reset();
    for (Qo::Fp::Model* model : ballModels)
        for (Qo::Fp::Processable* effect : model->processables)
            effect->reset();
}

void Table::preReset(bool players) {
    if (players)
        for (int i = 0; i < animationPlayers.getCount(); ++i)
            animationPlayers[i].player.reset();
    AnimationPlayer::resetTimeStamps();
    resetEffects();
    // The shake is taken out of the scene and the root before the physics reset, so the bodies are
    // put back from undisplaced nodes.
    physicsScene.setAdditionalVelocity(Qo::Vector3_float(0, 0, 0));
    physicsScene.setAdditionalPosition(Qo::Vector3_float(0, 0, 0));
    placeRoot(Qo::Vector3_float(0, 0, 0));
    physicsScene.reset(true);
    physicsScene.updateRigidBodiesAccordingToTransformables();
    physicsScene.actualize();
    scorePopups.removeAll();
}

void Table::reset(bool players) {
    cameraIntoSmoothed();
    // Ends a running nudge. Otherwise the next full frame would carry on its phase and displace
    // the table again.
    nudgePhase = -1;
    preReset(players);
    Seams::current.guiFrame->onResetTable();
    Seams::current.sound->killAllByType(0);
    Seams::current.sound->killAllByType(1);
}
