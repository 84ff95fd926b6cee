/*
 * Drives a table frame by frame and checks what a frame advances, what holds it back and what a
 * reset restores. Most tests go through frame(), which passes the time step and skip flag to the
 * table's process and receives two flags, ran and stopped; the physics is compared with a separate
 * scene stepped the same way. Freeze, a playing trophy, skip and a vanishing time step hold the
 * table, while the HUD values keep easing. Further tests call the table directly for attachments,
 * the countdown, the operator menu, lens smoothing and music requests. State carries over between
 * frames within a test, so the sequence of steps matters.
 */
#include "Physics/Scene.h"
#include "Table/TableFrameMath.h"

#include "FrameTableFixture.h"
#include "TableFixtures.h"

#include <string>

namespace {

using namespace frametest;

class CountingLamp : public Processable {
public:
    int calls = 0;
    void process(float) override { ++calls; }
};

// Records the scene's frame steps.
class TracingScene : public Physics::Scene {
public:
    std::vector<std::string> trace;
    // Holds ten entries per sub-step, from process0 to process9, as processA takes no time.
    std::vector<float> steps;
    // The overrides record first and then call the base, so the physics still runs as usual.
    void coarseProcess(float dt) override {
        trace.push_back("coarse");
        Scene::coarseProcess(dt);
    }
// The argument is pasted into the method name and turned into text: QO_TRACE_STEP(3) overrides
// process3 and records "process3".
#define QO_TRACE_STEP(n)                                                                                     \
    void process##n(float h) override {                                                                      \
        trace.push_back("process" #n);                                                                       \
        steps.push_back(h);                                                                                  \
        Scene::process##n(h);                                                                                \
    }
    QO_TRACE_STEP(0)
    QO_TRACE_STEP(1)
    QO_TRACE_STEP(2)
    QO_TRACE_STEP(3)
    QO_TRACE_STEP(4)
    QO_TRACE_STEP(5)
    QO_TRACE_STEP(6)
    QO_TRACE_STEP(7)
    QO_TRACE_STEP(8)
    QO_TRACE_STEP(9)
#undef QO_TRACE_STEP
    void processA() override {
        trace.push_back("processA");
        Scene::processA();
    }
};

class TableFrame : public FrameTable {
protected:
    // ran starts as true, so the first held frame passes its check only if process writes the
    // flag.
    bool ran = true, stopped = false;
    void frame(float dt, bool skip = false) { table->process(dt, skip, ran, stopped); }
    // A trophy animation of 0.1 s on the table model, shown on "cam_pip".
    void setUpTrophy() {
        // The key at 0.1 s moves the node to x = 1, and the length matches it, so three frames of
        // 0.04 s run past the end.
        qotest::AnimationWriter w;
        w.length = 0.1f;
        w.speed = 1;
        w.nodes.push_back({0x200000, "toy_arm", 0,
                           qotest::floatKeysRecord(qotest::channel::translationRotation,
                                                   {{0, 0, 0, 0, 0, 0, 0, 1}, {0.1f, 1, 0, 0, 0, 0, 0, 1}})});
        const qotest::Bytes bytes = w.build();
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(table->trophyAnimation.loadableLoad(Qo::PureString("trophy.qoa"), stream, nullptr));
        // The order matters: the instance joins the animation to the model, the iterator is set up
        // on that instance, and time 0 can be applied after that.
        table->tableModel.createAnimationInstance(table->trophyAnimation, table->trophyAnimationInstance);
        table->trophyAnimationIterator.initialize(table->trophyAnimationInstance);
        table->trophyAnimationIterator.setToAndApply(0);
        // The node shown for trophy 0; the table hides it when the animation ends.
        table->trophyNodes.add(&node("cam_pip"));
    }
    Table::Score3dNode popup(bool big) {
        Table::Score3dNode p;
        p.big = big;
        return p;
    }
};

TEST(TableSubSteps, FrameTimeIsCutIntoEqualSubStepsOfTheElevenSteps) {
    struct Case {
        float dt;
        int n;
        float h;
    } cases[] = {{0.0012f, 1, 0.0012f}, {0.00121f, 2, 0.000605f}};
    for (const Case& c : cases) {
        TracingScene scene;
        // The slice is the longest sub-step allowed. 0.0012 fits once, while 0.00121 needs two
        // sub-steps of 0.000605.
        scene.frame(c.dt, 0.0012f);
        // One coarse step plus eleven per sub-step makes 12 or 23 entries. The assertion stops the
        // test before the loops index past a shorter trace.
        ASSERT_EQ(scene.trace.size(), size_t(1 + 11 * c.n)) << c.dt;
        EXPECT_EQ(scene.trace[0], "coarse");
        const char* order[11] = {"process0", "process1", "process2", "process3", "process4", "process5",
                                 "process6", "process7", "process8", "process9", "processA"};
        for (int s = 0; s < c.n; ++s)
            for (int i = 0; i < 11; ++i)
                EXPECT_EQ(scene.trace[size_t(1 + 11 * s + i)], order[i]);
        for (float h : scene.steps)
            EXPECT_FLOAT_EQ(h, c.h);
    }
}

TEST_F(TableFrame, StepsThePhysicsLikeTheSceneFrame) {
    Physics::Ball& ball = addBall(0, 0.1f, 0);
    ball.inverseMass = 1;
    ball.velocity = Qo::Vector3_float(0.5f, 0, -1);
    // The twin gets the same gravity, mass, position and velocity, so any difference must come
    // from how the table steps its scene.
    Physics::Scene twin;
    Physics::Ball other;
    other.inverseMass = 1;
    other.position = other.previousPosition = ball.position;
    other.velocity = ball.velocity;
    twin.setGravity(table->physicsScene.gravity);
    ASSERT_TRUE(twin.add(other));
    // The steps run on from one another without a reset, so a deviation in an early frame also
    // shows in the later ones.
    for (float dt : {0.0012f, 0.00121f, 1.0f / 60}) {
        frame(dt);
        twin.frame(dt, table->physicsSlice);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(stopped);
        // Compared exactly: both scenes must do the same arithmetic in the same order, not merely
        // come close.
        EXPECT_EQ(ball.position, other.position) << dt;
        EXPECT_EQ(ball.velocity, other.velocity) << dt;
    }
}

TEST_F(TableFrame, HeldFramesAdvanceNothingButTheHud) {
    CountingLamp lamp;
    table->lamps.add(&lamp);
    table->scorePopups.add(popup(false));
    Physics::Ball& ball = addBall(0, 0.1f, 0);
    ball.inverseMass = 1;
    ball.velocity = Qo::Vector3_float(1, 0, 0);
    table->hudTargets[0] = 1;
    table->hudTargets[2] = 0.5f;
    setUpTrophy();

    struct Case {
        float dt;
        // The cases hold the table by a vanishing time step, skip, freeze, freeze with no time,
        // and a trophy. The first one does not report stopped, the other four do.
        bool skip, freeze, trophy, stopped;
    } cases[] = {{1e-31f, false, false, false, false},
                 {0.016f, true, false, false, true},
                 {0.016f, false, true, false, true},
                 {0, false, true, false, true},
                 {0.016f, false, false, true, true}};
    float hud = -1;
    for (const Case& c : cases) {
        table->freeze = c.freeze;
        // Trophy 0 is playing; -1 means none.
        table->playingTrophy = c.trophy ? 0 : -1;
        const Qo::Point3_float before = ball.position;
        frame(c.dt, c.skip);
        EXPECT_FALSE(ran);
        EXPECT_EQ(stopped, c.stopped);
        EXPECT_EQ(lamp.calls, 0);
        EXPECT_EQ(table->scorePopups[0].age, 0);
        EXPECT_EQ(ball.position, before);
        // The expected value is eased alongside the table's, once per held frame: 0.1, 0.19, 0.271
        // and so on, up to 0.40951 after five. The HUD therefore moves even when the time step is
        // zero.
        hud = TableMath::hudStep(hud, 1);
        EXPECT_FLOAT_EQ(table->hudValues[0], hud);
    }
    EXPECT_EQ(table->hudValues[1], -1); // no target
    table->freeze = false;
    table->playingTrophy = -1;
    // With the holds lifted, the same lamp and popup advance, which shows that they were connected
    // during the held frames.
    frame(0.016f);
    EXPECT_TRUE(ran);
    EXPECT_EQ(lamp.calls, 1);
    EXPECT_GT(table->scorePopups[0].age, 0);
    // The lamp is a local and the table outlives this test body, so its pointer must leave the
    // list first.
    table->lamps.removeAll();
}

TEST_F(TableFrame, TrophyHoldsTheTableUntilItsAnimationEnds) {
    setUpTrophy();
    table->playingTrophy = 0;

    frame(0.04f, true); // skip: the trophy's time stands
    EXPECT_EQ(table->trophyAnimationIterator.time, 0);
    frame(0.04f);
    EXPECT_FLOAT_EQ(table->trophyAnimationIterator.time, 0.04f);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(ran);
    frame(0.04f);
    EXPECT_EQ(table->playingTrophy, 0);
    // The time reaches 0.12 s, past the length of 0.1 s. This frame ends the trophy and hides its
    // node but still counts as stopped; the table runs again from the next one.
    frame(0.04f);
    EXPECT_EQ(table->playingTrophy, -1);
    EXPECT_FALSE(node("cam_pip").visible);
    EXPECT_TRUE(stopped);
    frame(0.04f);
    EXPECT_TRUE(ran);
}

TEST_F(TableFrame, NudgeShakesTheRootAndTheScene) {
    Qo::Fp::Space& apron = node("nonnudge_apron");
    apron.unlinkFromParent(); // as initialisation detaches "nonnudge_" nodes
    const Qo::Point3_float apronAt = apron.currentWorldMatrix().getTranslation();
    table->nudge(0.01f, -0.02f);
    // No frame has passed yet, so the refusal shows that nudge itself marks the shake as running.
    table->nudge(0.5f, 0.5f); // a running shake is not restarted
    EXPECT_EQ(table->nudgeAmplitudeX, 0.01f);
    frame(0.016f);
    table->nudge(0.5f, 0.5f);
    EXPECT_EQ(table->nudgeAmplitudeX, 0.01f);
    const Qo::Vector3_float offset = table->physicsScene.additionalPosition;
    // The offset takes the signs of the amplitudes, positive in x and negative in z.
    EXPECT_GT(offset.x, 0);
    EXPECT_LT(offset.z, 0);
    // The root node and the physics scene must get the same offset, or the picture and the
    // collisions would drift apart.
    EXPECT_EQ(Qo::Vector3_float(worldPosition("table_root")), offset);
    EXPECT_GT(table->physicsScene.additionalVelocity.x, 0);
    // The apron has no parent any more, so moving the root leaves it in place.
    EXPECT_EQ(apron.currentWorldMatrix().getTranslation(), apronAt);
    // Starts at 1 for the frame already run above. 0.12566 s / 0.016 s is 7.85, so the eighth
    // frame ends the shake.
    int frames = 1;
    while (table->nudgePhase >= 0 && frames < 100) {
        frame(0.016f);
        ++frames;
    }
    EXPECT_EQ(frames, 8); // 2 pi / 50 s at 16 ms
    EXPECT_EQ(table->physicsScene.additionalPosition, Qo::Vector3_float(0, 0, 0));
    EXPECT_EQ(table->physicsScene.additionalVelocity, Qo::Vector3_float(0, 0, 0));
    EXPECT_EQ(worldPosition("table_root"), Qo::Point3_float(0, 0, 0));
    // Idle again: a new nudge starts.
    table->nudge(0.5f, 0.5f);
    EXPECT_EQ(table->nudgeAmplitudeX, 0.5f);
}

TEST_F(TableFrame, GravityFollowsTheGravityNodesAxis) {
    table->gravityNode = &node("gravity");
    frame(0.016f);
    EXPECT_EQ(table->physicsScene.gravity, Qo::Vector3_float(0, -9.5f, 1.5f));
    Qo::Matrix_float& local = *node("gravity").localMatrix;
    // Doubling the row doubles the gravity, so the axis is used with its length and not
    // normalised.
    local.setRow3(0, local.getRow3(0) * 2);
    // The row was written straight into the local matrix, so the node has to be marked dirty for
    // the change to reach its world matrix.
    node("gravity").setDirty_(Qo::Fp::Space::dirtyTransform);
    frame(0.016f);
    EXPECT_EQ(table->physicsScene.gravity, Qo::Vector3_float(0, -19, 3));
}

// Attachments are tested without gravity, so that a ball stays where a test puts it and the
// expected positions follow from the smoothing alone. The base set-up must run first, because the
// table is used right after it.
class TableAttachments : public TableFrame {
protected:
    void SetUp() override {
        TableFrame::SetUp();
        table->physicsScene.setGravity(Qo::Vector3_float(0, 0, 0));
    }
    Qo::PureString arm = Qo::PureString("toy_arm");
    Qo::Vector3_float facing() { return node("toy_arm").currentWorldMatrix().getRow3(2); }
};

TEST_F(TableAttachments, PositionFollowsTheBallBySmoothing) {
    Physics::Ball& ball = addBall(0.1f, 0.2f, 0.3f);
    // Smoothing 0 keeps nothing of the old position, and attaching handles the node at once, so it
    // sits on the ball before any frame runs.
    table->attachToBall(0, arm, Table::AttachMode_Position, 0);
    Qo::Point3_float p = worldPosition("toy_arm");
    EXPECT_NEAR(p.x, 0.1f, 1e-6f);
    EXPECT_NEAR(p.y, 0.2f, 1e-6f);
    EXPECT_NEAR(p.z, 0.3f, 1e-6f);

    // Attaching again would add a second entry, so the old one goes before the smoothing is
    // changed.
    table->detachFromAllBall(arm);
    // Both positions are set, so the jump leaves no difference between the previous and the
    // current one.
    ball.position = ball.previousPosition = Qo::Point3_float(0.5f, 0.2f, 0.3f);
    table->attachToBall(0, arm, Table::AttachMode_Position, 0.5f);
    EXPECT_NEAR(worldPosition("toy_arm").x, 0.1f, 1e-6f); // handled at dt 0: stays
    frame(0.05f);                                         // k = 0.5: half way
    EXPECT_NEAR(worldPosition("toy_arm").x, 0.3f, 1e-5f);
    // Half of the remaining way again: 0.5 x 0.3 + 0.5 x 0.5 = 0.4.
    frame(0.05f);
    EXPECT_NEAR(worldPosition("toy_arm").x, 0.4f, 1e-5f);
}

TEST_F(TableAttachments, HorizontalLookAtIgnoresHeight) {
    const Qo::Point3_float at = worldPosition("toy_arm");
    // One unit along x at the node's own height, so the expected facing is (1, 0, 0).
    Physics::Ball& ball = addBall(at.x + 1, at.y, at.z);
    table->attachToBall(0, arm, Table::AttachMode_LookAtXZ, 0);
    const Qo::Vector3_float level = facing();
    EXPECT_NEAR(level.x, 1, 1e-5f);
    // Raised by 5, the ball keeps the same horizontal direction, so the facing must not change.
    ball.position = ball.previousPosition = Qo::Point3_float(at.x + 1, at.y + 5, at.z);
    frame(0.016f);
    EXPECT_NEAR(facing().x, level.x, 1e-5f);
    EXPECT_NEAR(facing().y, level.y, 1e-5f);
    EXPECT_NEAR(facing().z, level.z, 1e-5f);
    // Straight above: no horizontal direction, the facing stays.
    ball.position = ball.previousPosition = Qo::Point3_float(at.x, at.y + 2, at.z);
    frame(0.016f);
    EXPECT_NEAR(facing().x, level.x, 1e-5f);
    EXPECT_NEAR(facing().z, level.z, 1e-5f);
    // Look-at does take the height.
    table->detachFromBall(0, arm);
    // The ball is still 2 straight above, the very position the horizontal mode could not use, and
    // now the node faces up.
    table->attachToBall(0, arm, Table::AttachMode_LookAt, 0);
    EXPECT_NEAR(facing().y, 1, 1e-5f);
}

TEST_F(TableAttachments, DetachRemovesEveryDuplicateAndTheListIsBounded) {
    addBall(0, 0, 0);
    addBall(1, 0, 0);
    table->attachToBall(0, arm, Table::AttachMode_Velocity, 0);
    table->attachToBall(1, arm, Table::AttachMode_Velocity, 0);
    table->attachToBall(0, arm, Table::AttachMode_Velocity, 0);
    table->attachToBall(0, Qo::PureString("cam_pip"), Table::AttachMode_Position, 0);
    // The list holds ball 0 arm, ball 1 arm, ball 0 arm, ball 0 cam_pip. The first and third go,
    // and the other two keep their order.
    table->detachFromBall(0, arm);
    ASSERT_EQ(table->ballAttachmentCount, 2);
    EXPECT_EQ(table->ballAttachments[0].ball, 1);
    EXPECT_EQ(table->ballAttachments[1].node, &node("cam_pip"));
    for (int i = 0; i < 20; ++i)
        table->attachToBall(1, arm, Table::AttachMode_Velocity, 0);
    // Attaching to a full list is ignored, so repeated calls stop at the limit.
    EXPECT_EQ(table->ballAttachmentCount, Table::maxBallAttachments);
    // Unknown nodes and balls attach nothing.
    table->detachFromAllBall(arm);
    table->attachToBall(0, Qo::PureString("no_node"), Table::AttachMode_Position, 0);
    table->attachToBall(7, arm, Table::AttachMode_Position, 0);
    // What remains is the cam_pip entry: the arm was released from both balls, there is no such
    // node, and ball 7 does not exist.
    EXPECT_EQ(table->ballAttachmentCount, 1);
}

TEST_F(TableAttachments, BallBindsToTheSplineOfThatName) {
    Physics::Ball& ball = addBall(0, 0, 0);
    auto* spline = new Physics::BallSpline; // the table frees its splines
    spline->node = &node("ramp_wire");
    spline->name = Qo::PureString("ramp_wire");
    table->ballSplines.add(spline);
    // The spline is looked up by its name, and the ball then points to the table's own object.
    table->attachBallToSpline(0, Qo::PureString("ramp_wire"));
    EXPECT_EQ(ball.spline, spline);
    table->detachBallFromSpline(0);
    EXPECT_EQ(ball.spline, nullptr);
    // The ball is already free here, and an unknown name leaves it so.
    table->attachBallToSpline(0, Qo::PureString("no_wire"));
    EXPECT_EQ(ball.spline, nullptr);
}

TEST_F(TableFrame, PopupsLiveTwoSecondsBigAndOneAndAQuarterOtherwise) {
    table->scorePopups.add(popup(false));
    table->scorePopups.add(popup(true));
    // The big popup stands between two small ones, so removing both in the same frame must neither
    // skip an entry nor drop the middle one.
    table->scorePopups.add(popup(false));
    for (int i = 0; i < 24; ++i)
        frame(0.05f);
    // 24 x 0.05 s = 1.2 s, just short of 1.25 s. Two more frames make 1.3 s, which leaves room for
    // rounding in the summed age.
    EXPECT_EQ(table->scorePopups.getCount(), 3);
    frame(0.05f);
    frame(0.05f);
    ASSERT_EQ(table->scorePopups.getCount(), 1);
    EXPECT_TRUE(table->scorePopups[0].big);
    for (int i = 0; i < 13; ++i)
        frame(0.05f);
    // The big popup is now 39 x 0.05 s = 1.95 s old; two more frames take it to 2.05 s.
    EXPECT_EQ(table->scorePopups.getCount(), 1);
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(table->scorePopups.getCount(), 0);
}

class RecordingTexture : public Seams::GuiTexture {
public:
    // Points to a list owned by the test, so each picture can record its calls separately.
    std::vector<Qo::Fp::Space*>* planes;
    explicit RecordingTexture(std::vector<Qo::Fp::Space*>& p) : planes(&p) {}
    void setPlane(Qo::Fp::Space& node, int) override { planes->push_back(&node); }
};

TEST_F(TableFrame, ResumeCountdownShowsItsPicture) {
    std::vector<Qo::Fp::Space*> planes[4];
    for (int i = 0; i < 4; ++i) {
        // The table's own texture is freed before its slot is taken over, as nothing else would
        // hold it afterwards.
        delete table->counterPictures[i];
        table->counterPictures[i] = new RecordingTexture(planes[i]);
    }
    Qo::Fp::Space& counter = node("cam_pip");
    table->gui.rectangleCounter = &counter;
    table->setDelayedPauseValue(-1, 1); // the first -1 applies
    EXPECT_EQ(table->resumeCountdown, -1);
    // Both expected fractions fit half the argument plus 0.01: 1 gives 0.51 and 0.5 gives 0.26.
    EXPECT_FLOAT_EQ(table->countdownFraction, 0.51f);
    EXPECT_FALSE(counter.visible);
    // -1 hides the rectangle yet still sets a plane, using picture 0.
    EXPECT_EQ(planes[0].size(), 1u);
    // Had this call applied, the fraction would have become 0.11.
    table->setDelayedPauseValue(-1, 0.2f); // -1 after -1: nothing
    EXPECT_FLOAT_EQ(table->countdownFraction, 0.51f);
    table->setDelayedPauseValue(2, 0.5f);
    EXPECT_FLOAT_EQ(table->countdownFraction, 0.26f);
    EXPECT_TRUE(counter.visible);
    ASSERT_EQ(planes[2].size(), 1u);
    EXPECT_EQ(planes[2][0], &counter);
    // After a 2 the -1 is a change again, so it applies and picture 0 is set a second time.
    table->setDelayedPauseValue(-1, 1);
    EXPECT_FALSE(counter.visible);
    EXPECT_EQ(planes[0].size(), 2u);
}

TEST_F(TableFrame, OperatorMenuLayerFollowsTheModeOnChangesOrWhenForced) {
    struct Step {
        int mode;
        bool force;
        // The whole list of layer calls so far, not those of one step: modes 1 and 2 switch the
        // layer on, 3 and 0 switch it off, and repeating a mode adds a call only when forced.
        std::vector<bool> calls;
    } steps[] = {{1, false, {true}},
                 {1, false, {true}},
                 {1, true, {true, true}},
                 {2, false, {true, true, true}},
                 {3, false, {true, true, true, false}},
                 {0, false, {true, true, true, false, false}}};
    for (const Step& s : steps) {
        table->setOperatorMenuMode(s.mode, s.force);
        EXPECT_EQ(table->operatorMenuMode, s.mode);
        EXPECT_EQ(guiFrame.layerCalls, s.calls) << s.mode;
    }
    // While the GUI frame is not ready the mode is stored, but even a forced call leaves the layer
    // alone, so the count stays at 5.
    guiFrame.ready = false;
    table->setOperatorMenuMode(1, true);
    EXPECT_EQ(table->operatorMenuMode, 1);
    EXPECT_EQ(guiFrame.layerCalls.size(), 5u);
}

TEST_F(TableFrame, ResetRestoresTheStartingState) {
    table->setFixedCameraMode(Qo::PureString("camera"), true);
    // The fixed camera's lens angle is read before it is disturbed, as reset must bring this value
    // back.
    const float fov = table->smoothedFov;
    table->smoothedFov = 2;
    AnimationPlayer::gtimeStamp = 12;
    table->scorePopups.add(popup(true));
    table->nudge(0.01f, 0.01f);
    // One frame is run so that the nudge has moved the root and the scene; otherwise the zero
    // checks below would prove nothing.
    frame(0.016f);
    table->reset(true);
    EXPECT_EQ(AnimationPlayer::gtimeStamp, 0);
    EXPECT_EQ(table->scorePopups.getCount(), 0);
    EXPECT_EQ(table->nudgePhase, -1);
    EXPECT_EQ(table->physicsScene.additionalPosition, Qo::Vector3_float(0, 0, 0));
    EXPECT_EQ(worldPosition("table_root"), Qo::Point3_float(0, 0, 0));
    EXPECT_EQ(sound.killed, (std::vector<int>{0, 1}));
    EXPECT_EQ(guiFrame.resets, 1);
    EXPECT_EQ(table->smoothedFov, fov);
}

TEST_F(TableFrame, PreProcessSmoothsTheLensAndTheTilt) {
    table->setFixedCameraMode(Qo::PureString("camera"), true);
    const float dt = 0.1f;
    // Shares of the old value kept after 0.1 s: about 0.606 for the lens and 0.741 for the tilt.
    // Raising to the power dt makes the smoothing independent of the frame rate.
    const float a = std::pow(0.00671845f, dt);
    const float k = std::pow(0.05f, dt);
    for (int orientation = 0; orientation < 4; ++orientation) {
        controller.nodes[0].orientation = orientation;
        controller.nodes[0].acceleration[0] = 0.1f;
        controller.nodes[0].acceleration[1] = 0.2f;
        controller.nodes[0].acceleration[2] = 0.9f;
        Qo::Matrix_float m;
        float fov = 0, n = 0, f = 0;
        // Yields the targets that preProcess eases towards. The orientation must be set first, as
        // it can change the lens angle.
        table->calculateCamera(m, fov, n, f);
        table->smoothedFov = 1;
        table->smoothedNear = 1;
        table->smoothedFar = 100;
        // From a zero tilt, one step leaves the share 1 - k of the turned reading, so z becomes
        // about 0.259 x 0.9 = 0.233.
        table->deviceTilt = Qo::Vector3_float(0, 0, 0);
        table->preProcess(dt);
        EXPECT_FLOAT_EQ(table->smoothedFov, a * 1 + (1 - a) * fov);
        EXPECT_FLOAT_EQ(table->smoothedNear, a * 1 + (1 - a) * n);
        EXPECT_FLOAT_EQ(table->smoothedFar, a * 100 + (1 - a) * f);
        const Qo::Vector3_float mapped = TableMath::deviceTilt(orientation, 0.1f, 0.2f, 0.9f);
        EXPECT_FLOAT_EQ(table->deviceTilt.x, (1 - k) * mapped.x) << orientation;
        EXPECT_FLOAT_EQ(table->deviceTilt.y, (1 - k) * mapped.y) << orientation;
        EXPECT_FLOAT_EQ(table->deviceTilt.z, (1 - k) * 0.9f);
    }
}

TEST_F(TableFrame, MusicRequestsAndTheHotSeatIndex) {
    table->changeMusic(3);
    EXPECT_EQ(table->requestedMusic, 3);
    // The request is stored together with the number of the frame in which it was made.
    EXPECT_EQ(table->musicRequestFrame, frameCounter);
    EXPECT_EQ(table->multiPlayerIndex(0), -1);
}

} // namespace
