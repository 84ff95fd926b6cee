// The camera manager, its cameras and interfaces and ball tracking on the demo table: the
// device node is the scripted input, probes record the signals, and the play table's camera
// mode and nodes show which view was applied.

#include "mok/FlipperTiltFixture.h"

#include "Physics/Ball.h"
#include "Qo/Space.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/Settings.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallTracking.h"
#include "ZIvozo/MOK/Cameras.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/PIPConfig.h"
#include "demo/DemoTableNames.h"
#include "support/DotBuffer.h"
#include "support/LogLines.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <tuple>

namespace moktest {
namespace {

using Lines = std::vector<std::string>;
namespace demo = qotest::demo;

// The real camera manager; the ball manager is the counting double unless realBalls.
struct CameraDoubles : OwnControllerDoubles {
    bool realBalls = false;
    // Runs the base first and then writes null into the slots that must not keep a double, so
    // nothing the base put there stays. The table then uses its own object: Start() checks that
    // the camera manager service is the real "cameras" object.
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.cameraManager = nullptr;
        s.nudgeManager = nullptr;
        s.stickBarrier = nullptr;
        s.dotMatrix = nullptr;
        s.lights = nullptr;
        // The score board and the effects go back to the table's own objects together with the
        // ball manager, so the three are either all doubled or all real.
        if (realBalls) {
            s.ballManager = nullptr;
            s.scoreBoard = nullptr;
            s.arcadeFX = nullptr;
        }
    }
};

// A test first fills the lists (fragments, extraObjects, extraConnections, extraShape, ng,
// diridVersion) and then calls Start(), which reads them once to build the table. After that it
// drives the table with Frames(), Press() and Call() and reads the results from Trace(), the play
// table and the manager's fields. Lists filled after Start() have no effect on the running table,
// but a second Start() in the same test reads them again.
class CamerasDemoTest : public qotest::ModelFixture {
protected:
    // The tests count time in frames of this length: 30 frames are 0.5 s and 200 frames are about
    // 3.3 s.
    static constexpr float dt = 1.0f / 60;

    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        // The tests overwrite the button and orientation fields of this node, so it is copied here
        // and put back in TearDown. Clearing it and setting orientation 1 gives each test the same
        // starting input.
        savedNode = *controller.firstNode;
        controller.firstNode->clearOutput();
        controller.firstNode->orientation = 1;
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        // The runner is destroyed while the scripted node and the seams are still in place; only
        // then are the globals put back for the next test.
        runner.reset();
        *controller.firstNode = savedNode;
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    // Adds an object that logs one signal. The probe's id is the start of the logged line and the
    // slot is its middle: Probe("cameras", "selected", "GLUcs2") adds the object
    // "cameras_selected", and a selection then logs "cameras.selected.GLUcs2=cam_1". The slot has
    // to fit the signal's argument; signals without one use "void" and log "void=0".
    void Probe(const std::string& key, const std::string& signal, const std::string& slot = "void") {
        const std::string probe = key + "_" + signal;
        extraObjects.push_back({probe, "HarnessProbe", key + "." + signal});
        extraConnections.push_back({key, signal, probe, slot});
    }
    void ProbeManager() {
        for (const char* s : {"disabled", "enabled", "cameraJustPressed", "ps3_specialViewPressed",
                              "ps3_specialViewActivated", "ps3_specialViewDeactivated", "changeNotAllowed",
                              "laying", "standing"})
            Probe("cameras", s);
        Probe("cameras", "default", "Qo::s64");
        Probe("cameras", "selected", "GLUcs2");
    }
    void ProbeInterface(const std::string& key) {
        for (const char* s : {"activated", "notAllowed", "deactivated"})
            Probe(key, s);
    }
    // The mode picks the kind of game: 0 is the ordinary one, -1 is split-screen play and 2 gives
    // a game with two players. The method can be called again in one test once runner and table
    // have been reset.
    void Start(int mode = 0) {
        qotest::DemoTable demo;
        demo.meta.diridVersion = diridVersion;
        demo.logic = qotest::demoLogic(fragments);
        // The lambda adds the objects before the connections that name them, and runs extraShape
        // last so that a test can still change the result. It captures the fixture, which outlives
        // the runner.
        demo.logic.shape = [this](qotest::DemoLogic& composed) {
            for (const auto& [key, className, id] : extraObjects)
                composed.object(key, className, id);
            for (const qotest::DemoLogic::Connection& c : extraConnections)
                composed.connect(c.source, c.signal, c.destination, c.slot);
            // The object keeps its key "cameras" and only its class changes, so the probes and
            // Get<CameraManager>("cameras") work for both managers.
            if (ng)
                composed.retype("cameras", "CameraManagerNG");
            if (extraShape)
                extraShape(composed);
        };
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles, mode);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        manager = Get<CameraManager>("cameras");
        ASSERT_TRUE(manager);
        // Proves that the table really uses the manager under test and not a double, which every
        // later check depends on.
        ASSERT_EQ(table->GetServices().cameraManager, static_cast<CameraManagerService*>(manager));
        table->GetServices().ballManager->SetRun(true);
        // Throws away what was logged while starting, so the first Trace() of a test holds only
        // the signals the test caused itself.
        Trace();
    }
    // A missing object is reported by EXPECT, since a function that returns a value cannot use
    // ASSERT. The test goes on with null, so tests that need a clean stop assert the pointer
    // themselves.
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // T is deduced from the argument, which is why the tests write 2LL for a ball and 0.5f for a
    // smoothing. An unknown slot is a test failure and not a silent no-op.
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    void Call(GLTarget* target, const char* slot) { Call(target, slot, 0LL); }
    // Steps the table directly and not through the runner, so each step has exactly the length dt.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(dt);
    }
    // Holds the view button for the frames, then releases it for one frame.
    void Press(int heldFrames) {
        controller.firstNode->viewHeld = 1;
        Frames(heldFrames);
        // The release needs a frame of its own: the press is signalled in the first held frame,
        // but whether it counted as a short press shows only in the frame that sees the button up.
        // Press(3) therefore runs four frames.
        controller.firstNode->viewHeld = 0;
        Frames(1);
    }
    // Reading also empties the log, so each call returns only what was logged since the one
    // before. Calls whose result is ignored are there to drop lines the next check must not see.
    Lines Trace() {
        Lines lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    PlayTable& Play() { return *table->GetPlayTable(); }
    Qo::Fp::Space* Node(const char* name) { return table->FindSpaceByName(Qo::PureString(name)); }
    // The play table shows the fixed view of the node.
    bool ShowsFixed(const char* name) { return Play().cameraMode == 1 && Play().fixedCamera == Node(name); }
    // The play table shows the single-ball view of a camera, following the ball.
    bool ShowsSingle(const char* bottom, int ball) {
        return Play().cameraMode == 2 && Play().startCamera == Node(bottom) && Play().cameraBall == ball;
    }
    BallManagerDouble& Counts() { return doubles.ballManager; }
    // Reads one value of the "camera" settings group. A missing group or a missing index gives
    // -999, which cannot be mistaken for a stored -1, a value the manager has to cope with.
    long long Stored(int i) {
        PermanentStorageGroup* group = table->GetPermanentStorage()->GetSettings(Qo::PureString("camera"));
        return group && group->values.count > i ? group->values[i].AsInt() : -999;
    }

    TiltDemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    // Declared before table and runner on purpose: members are destroyed in reverse order, so the
    // doubles and the interface above them outlive the table that was given pointers to them.
    CameraDoubles doubles;
    std::vector<std::string> fragments = {"physics", "dmd_messages", "dmd_channels", "scoring",
                                          "balls",   "flippers",     "tilt",         "cameras"};
    std::vector<std::tuple<std::string, std::string, std::string>> extraObjects;
    std::vector<qotest::DemoLogic::Connection> extraConnections;
    std::function<void(qotest::DemoLogic&)> extraShape;
    bool ng = false;
    int diridVersion = 20;
    Controller::Node savedNode;
    std::unique_ptr<GLTable> table;
    // Declared after the table so that it is destroyed first. Tests that start a second table in
    // the same body keep this order by hand: runner.reset(), then table.reset().
    std::unique_ptr<qotest::DemoTableHost> runner;
    CameraManager* manager = nullptr;
};

// ---- the view button ----------------------------------------------------------------------

TEST_F(CamerasDemoTest, AShortPressAsksForTheNextCameraInTheSingleBallViewOnly) {
    ProbeManager();
    Start();
    Press(3);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0", "cameras.cameraJustPressed.void=0"}));
    // In the multiball view the plain manager answers the same short press with changeNotAllowed.
    // CameraManagerNG differs here and asks for the next multiball camera.
    Call(manager, "forceSetMulticam");
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
    Trace();
    Press(3);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0", "cameras.changeNotAllowed.void=0"}));
}

TEST_F(CamerasDemoTest, HoldingTheButtonStartsTheFreeCameraOnceAndFreezesTheTable) {
    ProbeManager();
    Start();
    NudgeManager* nudge = Get<NudgeManager>("nudge");
    ASSERT_TRUE(nudge);
    controller.firstNode->viewHeld = 1;
    Frames(1);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0"}));
    // The button has now been held for 18 frames without a second signal, and the two frames that
    // follow bring the activation. The limit between a short and a long press thus lies after 18
    // and by 20 held frames.
    Frames(17); // 0.283 s
    EXPECT_TRUE(Trace().empty());
    Frames(2);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewActivated.void=0"}));
    EXPECT_TRUE(Play().freeze);
    EXPECT_TRUE(manager->freeCamera);
    // The display shows only camDMI (the empty message channel here): whatever was on the
    // dots is cleared every frame; without a camDMI the dots are left alone.
    ASSERT_TRUE(manager->camDMI);
    // The dots are filled with 2 so that both outcomes can be told apart: after a clear all 4096
    // dots (128 * 32) are 0, and after a frame that leaves them alone all 4096 are still 2.
    Play().dotMatrixDevice.clearPresentBuffer(2);
    Frames(1);
    const unsigned char* dots = Play().dotMatrixDevice.presentBuffer;
    EXPECT_EQ(std::count(dots, dots + 128 * 32, 0), 128 * 32);
    DMInterfaceBase* channel = manager->camDMI;
    manager->camDMI = nullptr;
    Play().dotMatrixDevice.clearPresentBuffer(2);
    Frames(1);
    EXPECT_EQ(std::count(dots, dots + 128 * 32, 2), 128 * 32);
    // The channel goes back before the remaining frames, so the rest of the hold and the release
    // run under the normal set-up.
    manager->camDMI = channel;
    // The button stays down for eight more frames and nothing is signalled, which shows that the
    // activation fires once per hold and not once per frame.
    Frames(8);
    EXPECT_TRUE(Trace().empty());
    controller.firstNode->viewHeld = 0;
    Frames(1);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewDeactivated.void=0"}));
    EXPECT_FALSE(Play().freeze);
    // Leaving the free camera starts the nudge manager's temporary disable timer. This can be seen
    // on the table's own object because CameraDoubles takes the nudge double out of its slot.
    Timer* lock = nudge->GetTemporaryDisableTimer();
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->IsActive());
}

// In play the direct channel (priority 60) covers the message channel; under the free camera
// the display shows the camera's channel alone, the same frame as the message drawn by itself.
TEST_F(CamerasDemoTest, TheFreeCameraShowsItsChannelAloneOnTheDisplay) {
    fragments.push_back("dmd_direct");
    host.english["DEMO_JACKPOT"] = u"JACKPOT";
    Start();
    // A failed ASSERT inside Start() leaves only Start(), not the test. Without this check the
    // next line could use a table that was never made.
    if (HasFatalFailure())
        return;
    table->SetLocalizedTexts(false);
    auto* messages = Get<DMInterface>("dmd_message_channel");
    auto* direct = Get<DMING>("dmd_direct_channel");
    auto* jackpot = Get<MessageBase>("dmd_jackpot");
    ASSERT_TRUE(messages && direct && jackpot);
    // The test rests on this: the camera's channel is the message channel, so the free camera must
    // show the jackpot message and must leave out the direct channel.
    ASSERT_EQ(manager->camDMI, static_cast<DMInterfaceBase*>(messages));
    messages->AddMsg(jackpot->GetMsg(nullptr, nullptr, GLUcs2()));
    messages->On();
    direct->OnsetOn(0);
    const unsigned char* dots = Play().dotMatrixDevice.presentBuffer;
    const std::vector<std::string> alone =
        qotest::DotBuffer::readFile(std::string(QO_MOK_DOTMATRIX_GOLDENS) + "/demo_jackpot.txt");
    // Guards the two EXPECT_NE checks below. If the golden file could not be read, its empty list
    // would differ from every frame and those checks would pass without proving anything.
    ASSERT_EQ(alone.size(), size_t(qotest::DotBuffer::height));
    Frames(1);
    EXPECT_NE(qotest::DotBuffer::rows(dots), alone) << "the direct channel is on top in play";
    controller.firstNode->viewHeld = 1;
    // Twenty held frames are enough to pass the limit for a long press, so the free camera is on
    // when the display is compared.
    Frames(20);
    ASSERT_TRUE(manager->freeCamera);
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dots, QO_MOK_DOTMATRIX_GOLDENS, "demo_jackpot"));
    Frames(5);
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dots, QO_MOK_DOTMATRIX_GOLDENS, "demo_jackpot"));
    controller.firstNode->viewHeld = 0;
    Frames(2);
    EXPECT_FALSE(manager->freeCamera);
    EXPECT_NE(qotest::DotBuffer::rows(dots), alone) << "the direct channel is back on top";
}

TEST_F(CamerasDemoTest, WithoutTheFreeCameraALongPressActsShort) {
    ProbeManager();
    Start();
    Call(manager, "EnableFreeCam", false);
    // Forty frames are 0.67 s, about twice the hold that starts the free camera. With the free
    // camera switched off the length no longer matters and the release still asks for the next
    // camera.
    Press(40);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0", "cameras.cameraJustPressed.void=0"}));
    // The switch is ignored while the free camera is on.
    Call(manager, "EnableFreeCam", true);
    controller.firstNode->viewHeld = 1;
    Frames(30);
    ASSERT_TRUE(manager->freeCamera);
    Call(manager, "EnableFreeCam", false);
    EXPECT_TRUE(manager->EnableFreeCam);
}

TEST_F(CamerasDemoTest, AnOpenOperatorMenuSilencesTheRelease) {
    ProbeManager();
    Start();
    // The press itself is still signalled with the menu open. On release neither cameraJustPressed
    // nor changeNotAllowed follows, so the press is dropped and not refused.
    Play().operatorMenuMode = 1;
    Press(3);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0"}));
}

TEST_F(CamerasDemoTest, TheOrientationIsReportedWhenItChanges) {
    ProbeManager();
    Start();
    // Five codes, one frame each, give only three signals. The codes fall into laying and
    // standing, and a frame that does not move from one to the other logs nothing.
    for (int code : {0, 2, 1, 3, 0}) {
        controller.firstNode->orientation = code;
        Frames(1);
    }
    EXPECT_EQ(Trace(), (Lines{"cameras.laying.void=0", "cameras.standing.void=0", "cameras.laying.void=0"}));
}

// ---- the timed change ---------------------------------------------------------------------

TEST_F(CamerasDemoTest, ASecondBallChangesTheViewOnlyAfterTheTimeout) {
    Start();
    ASSERT_TRUE(manager->changeTimer);
    // The timer's id is built from the manager's class and id, so its length grows with the
    // manager's id. The test with a 300-character id relies on this.
    EXPECT_EQ(std::string(manager->changeTimer->id.GetText(), size_t(manager->changeTimer->id.GetLength())),
              "CameraManager(cameras).changeTimer");
    Counts().ballsInGame = 1;
    Frames(2);
    // A second ball for less than the timeout keeps the view.
    Counts().ballsInGame = 2;
    // Thirty frames are 0.5 s, which is shorter than the timeout, so the change is pending but not
    // yet made.
    Frames(30);
    EXPECT_EQ(manager->CameraMode, 0);
    Counts().ballsInGame = 1;
    Frames(1);
    EXPECT_FALSE(manager->TimerRunning());
    // A full second passes after the ball count has gone back. If the timer had only been hidden
    // and not cancelled, its alarm could still switch the view here.
    Frames(60);
    EXPECT_EQ(manager->CameraMode, 0);
    // Longer: the multiball view one frame after the alarm.
    Counts().ballsInGame = 2;
    int frames = 0;
    // The limit of 200 frames keeps a timer that never alarms from hanging the test; the ASSERT
    // after the loop then reports it.
    while (!manager->changeTimer->Alarmed && frames < 200) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(manager->changeTimer->Alarmed);
    EXPECT_EQ(manager->CameraMode, 0);
    Frames(1);
    EXPECT_EQ(manager->CameraMode, 1);
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
}

TEST_F(CamerasDemoTest, TheWantedModeFollowsTheBallCountTable) {
    Start();
    struct Row {
        int n, b, wanted;
    };
    // n = b + 1; n = 1 with b = -1; n = b; n > 1; b = -1; n = 0; one ball with another b.
    for (const Row& row : {Row{3, 2, 0}, Row{1, -1, 0}, Row{2, 2, 0}, Row{3, 0, 1}, Row{0, -1, 0},
                           Row{0, 3, 0}, Row{1, 4, 1}}) {
        // Puts the manager into the opposite mode so that every row needs a change and starts the
        // timer; with the wanted mode already set there would be nothing to request. Two balls
        // with balloutAt 2 want mode 0, so the row starts from mode 1; three balls with balloutAt
        // 0 want mode 1, so it starts from 0.
        manager->CameraMode = 1 - row.wanted;
        // Drops the request of the row before, so TimerRunning() below speaks for this row alone.
        manager->CancelTimer();
        Counts().ballsInGame = row.n;
        Counts().balloutAt = row.b;
        // Called directly and without frames, so no alarm can come and the request can be read
        // before it is carried out.
        manager->ProcessBallMoving();
        EXPECT_TRUE(manager->TimerRunning()) << row.n << " " << row.b;
        EXPECT_EQ(manager->requestedMode, row.wanted) << row.n << " " << row.b;
    }
}

TEST_F(CamerasDemoTest, ForcingTheMultiballViewCancelsThePendingChange) {
    Start();
    Counts().ballsInGame = 2;
    Frames(2);
    ASSERT_TRUE(manager->TimerRunning());
    Call(manager, "forceSetMulticam");
    EXPECT_FALSE(manager->TimerRunning());
    EXPECT_EQ(manager->CameraMode, 1);
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
}

// ---- storage ------------------------------------------------------------------------------

TEST_F(CamerasDemoTest, TheChosenCameraIsStoredAndAnnouncedNextTime) {
    Probe("cameras", "default", "Qo::s64");
    Probe("cameras", "selected", "GLUcs2");
    Start();
    Call(Get<GLTarget>("cam_1"), "activate");
    EXPECT_EQ(Trace(), (Lines{"cameras.selected.GLUcs2=cam_1"}));
    EXPECT_TRUE(ShowsSingle(demo::cam_start_su, 0));
    EXPECT_EQ(Stored(0), 1);
    manager->Select(2);
    EXPECT_EQ(Stored(0), 2);
    // The choice has to be committed before the table goes away, since the second table knows of
    // it only through the permanent storage.
    table->CommitPermanent();
    runner.reset();
    table.reset();
    Start();
    EXPECT_EQ(manager->Actual, 2);
    // The fixture's Start() has already emptied the log, so the manager's own Start() is called
    // once more to see the announcement.
    manager->Start();
    EXPECT_EQ(Trace(), (Lines{"cameras.default.Qo::s64=2"}));
}

TEST_F(CamerasDemoTest, AStoredMinusOneGivesCameraZero) {
    Start();
    // The value is written behind the manager's back and Reset() reads it again. A stored -1 is
    // not used as an index but becomes camera 0.
    manager->StoreValue(0, -1);
    manager->Reset();
    EXPECT_EQ(manager->Actual, 0);
    EXPECT_TRUE(ShowsSingle(demo::cam_start, 0));
}

TEST_F(CamerasDemoTest, ALockingHoldStoresASelectionButMovesNothing) {
    Probe("cameras", "selected", "GLUcs2");
    ProbeInterface("fixed_view");
    Start();
    Call(Get<GLTarget>("fixed_view"), "activate");
    EXPECT_EQ(Trace(), (Lines{"fixed_view.activated.void=0"}));
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
    EXPECT_TRUE(manager->IsCameraChangeDisabled());
    // During a locking hold the selection is written to the storage, but it is neither signalled
    // nor shown.
    Call(Get<GLTarget>("cam_1"), "activate");
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Stored(0), 1);
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
}

// ---- split screen -------------------------------------------------------------------------

TEST_F(CamerasDemoTest, SplitScreenPlayAlwaysShowsTheSplitScreenCamera) {
    ProbeManager();
    Start(-1);
    EXPECT_TRUE(ShowsFixed(demo::cam_split));
    EXPECT_TRUE(manager->IsCameraChangeDisabled());
    // The chosen single-ball camera stays the active one for the manager even though the screen
    // shows the split-screen node.
    EXPECT_EQ(manager->GetActiveGLCamera(), manager->CameraAt(manager->Actual));
    // Clearing the pointer first makes the next check prove that the node was applied again and
    // was not merely left over. Other tests use the same trick before a load or a split-screen
    // change.
    Play().fixedCamera = nullptr;
    Call(Get<GLTarget>("cam_1"), "activate");
    EXPECT_TRUE(ShowsFixed(demo::cam_split));
    Trace();
    // The table does not call Process: the view button does nothing.
    Press(3);
    EXPECT_TRUE(Trace().empty());
}

// ---- loading ------------------------------------------------------------------------------

TEST_F(CamerasDemoTest, APlainLoadJumpsToTheViewAndAHotSeatRestoreGlides) {
    Start();
    Frames(2);
    Call(manager, "forceSetMulticam");
    const Qo::Matrix_float before = Play().smoothedCamera;
    // A hot-seat restore glides: the smoothed camera is left where it is.
    table->SetHotseatSaveMode(true);
    // The saved matrix is written back after the mode switch, so the bytewise comparison below
    // covers only what PostLoad() does.
    Play().smoothedCamera = before;
    manager->PostLoad();
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
    EXPECT_EQ(std::memcmp(&Play().smoothedCamera, &before, sizeof before), 0);
    // A plain load jumps.
    table->SetHotseatSaveMode(false);
    // Starts from the identity so that a jump shows up: after the plain load the smoothed camera
    // must hold something else.
    Play().smoothedCamera = Qo::Matrix_float::identity;
    manager->PostLoad();
    EXPECT_NE(std::memcmp(&Play().smoothedCamera, &Qo::Matrix_float::identity, sizeof before), 0);
}

TEST_F(CamerasDemoTest, ALoadReappliesAHold) {
    ProbeInterface("fixed_view");
    Start();
    Call(Get<GLTarget>("fixed_view"), "activate");
    Call(Get<GLTarget>("cam_1"), "activate");
    Play().fixedCamera = nullptr;
    Trace();
    manager->PostLoad();
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
    EXPECT_EQ(*manager->GetActiveCamera(), Get<CameraInterface>("fixed_view"));
    // The hold is applied again without a second activated signal, so logic connected to that
    // signal does not run twice because of a load.
    EXPECT_TRUE(Trace().empty());
}

// ---- interfaces ---------------------------------------------------------------------------

TEST_F(CamerasDemoTest, AFixedInterfaceHoldsAndGivesBackTheView) {
    // The manager and both interfaces log into one list, so the expected lines also fix the order
    // between objects: when open_view takes over, fixed_view.deactivated comes before
    // open_view.activated.
    ProbeManager();
    ProbeInterface("fixed_view");
    ProbeInterface("open_view");
    Start();
    auto* fixed = Get<GLTarget>("fixed_view");
    auto* open = Get<SimpleFixedCameraInterface>("open_view");
    // The platform default reads as False on this system; the split camera is copied.
    EXPECT_EQ(Get<SimpleFixedCameraInterface>("fixed_view")->SplitScreenCamera.GetLength(),
              int(std::strlen(demo::cam_fixed)));
    // idle -> holding.
    Call(fixed, "activate");
    EXPECT_EQ(Trace(), (Lines{"fixed_view.activated.void=0", "cameras.disabled.void=0"}));
    // holding: a short press may not change the camera.
    Press(2);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0", "cameras.changeNotAllowed.void=0"}));
    // holding -> another interface's activate.
    Call(open, "activate");
    EXPECT_EQ(Trace(), (Lines{"fixed_view.deactivated.void=0", "open_view.activated.void=0",
                              "cameras.disabled.void=0"}));
    // False: the view button asks as usual and a selection ends the hold.
    Press(2);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0", "cameras.cameraJustPressed.void=0"}));
    Call(Get<GLTarget>("cam_1"), "activate");
    EXPECT_EQ(Trace(), (Lines{"cameras.selected.GLUcs2=cam_1", "open_view.deactivated.void=0"}));
    EXPECT_TRUE(ShowsSingle(demo::cam_start_su, 0));
    // holding -> restore with True: deactivated, enabled, then the manager's view.
    Call(fixed, "activate");
    Trace();
    Call(fixed, "restore");
    EXPECT_EQ(Trace(), (Lines{"fixed_view.deactivated.void=0", "cameras.enabled.void=0"}));
    EXPECT_TRUE(ShowsSingle(demo::cam_start_su, 0));
    Press(2);
    EXPECT_EQ(Trace(), (Lines{"cameras.ps3_specialViewPressed.void=0", "cameras.cameraJustPressed.void=0"}));
    // holding -> restore with False: deactivated from the update.
    Call(open, "activate");
    Trace();
    // Unlike the restore of fixed_view above, this one logs no cameras.enabled line.
    Call(open, "restore");
    EXPECT_EQ(Trace(), (Lines{"open_view.deactivated.void=0"}));
    // holding -> a reset of the logic.
    Call(fixed, "activate");
    Trace();
    manager->Reset();
    Lines reset = Trace();
    // Checked first because the next lines index the list. Only the first two lines are fixed; a
    // reset may log more after them.
    ASSERT_GE(reset.size(), 2u);
    EXPECT_EQ(reset[0], "fixed_view.deactivated.void=0");
    EXPECT_EQ(reset[1], "cameras.enabled.void=0");
}

TEST_F(CamerasDemoTest, ActivatingInMultiballIsAllowedOnlyWhileAReturnIsPending) {
    ProbeInterface("fixed_view");
    Start();
    auto* fixed = Get<GLTarget>("fixed_view");
    Counts().ballsInGame = 2;
    // Waits for the timed change to multiball, with a limit so that a change that never comes
    // fails at the ASSERT below and does not loop for ever.
    for (int i = 0; i < 200 && manager->CameraMode != 1; ++i)
        Frames(1);
    ASSERT_EQ(manager->CameraMode, 1);
    Trace();
    Call(fixed, "activate");
    EXPECT_EQ(Trace(), (Lines{"fixed_view.notAllowed.void=0"}));
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
    // One ball again: the timed return to the single-ball view is pending.
    Counts().ballsInGame = 1;
    // Two frames are enough to start the return timer and far too few for it to alarm, so the
    // manager is still in mode 1 with mode 0 requested.
    Frames(2);
    ASSERT_TRUE(manager->TimerRunning());
    ASSERT_EQ(manager->requestedMode, 0);
    Call(fixed, "activate");
    EXPECT_EQ(Trace(), (Lines{"fixed_view.activated.void=0"}));
    // The activation carries out the pending return at once and cancels the timer, so no later
    // alarm is left to change the view under the hold.
    EXPECT_EQ(manager->CameraMode, 0);
    EXPECT_FALSE(manager->TimerRunning());
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
}

TEST_F(CamerasDemoTest, TheDirectCamerasReachTheTable) {
    Start();
    // The ball-camera interface is idle in multiball.
    Call(manager, "forceSetMulticam");
    Call(Get<GLTarget>("ball_view"), "activate");
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
    // The mode is set directly to get out of multiball without waiting for the timer. The view
    // itself is not touched, so the next check still sees a real change from Camera_01.
    manager->CameraMode = 0;
    Call(Get<GLTarget>("ball_view"), "activate");
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
    Call(Get<GLTarget>("debug_cam"), "activate");
    EXPECT_TRUE(ShowsFixed(demo::Camera_01));
    Call(Get<GLTarget>("sixaxis_cam"), "activate");
    EXPECT_EQ(Play().cameraMode, 3);
    Call(Get<GLTarget>("pip_cam"), "Activate");
    EXPECT_NE(Play().pipOn, 0);
    EXPECT_EQ(Play().pipCamera, Node(demo::cam_pip));
    Call(Get<GLTarget>("pip_cam"), "PIPOff");
    EXPECT_EQ(Play().pipOn, 0);
}

TEST_F(CamerasDemoTest, CameraSignalsAndSplitScreenRequests) {
    Probe("cam_multi", "multiBallCamera");
    Probe("cam_0", "singleBallCamera");
    Probe("cameras", "splitScreenMode", "bool");
    Start();
    Call(Get<GLTarget>("cam_multi"), "getMultiballCamera");
    Call(Get<GLTarget>("cam_0"), "getMultiballCamera");
    // The probe on splitScreenMode adds no line to the trace below, because this game was started
    // in mode 0 and not in split screen.
    Call(manager, "getSplitScreenMode");
    EXPECT_EQ(Trace(), (Lines{"cam_multi.multiBallCamera.void=0", "cam_0.singleBallCamera.void=0"}));
    EXPECT_TRUE(Get<BallTrackingCamera>("cam_multi")->IsMultiBallAsked());
    // A hold is re-applied on a split-screen change, the manager's view otherwise.
    Call(Get<GLTarget>("fixed_view"), "activate");
    Play().fixedCamera = nullptr;
    manager->OnSplitScreenModeChanged();
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
}

TEST_F(CamerasDemoTest, BadCameraIndicesAndALongIdAreLoggedAndTheRestWorks) {
    // The timer's id contains the manager's id, so 300 characters are too many for it and the
    // second manager is left without a timer.
    const std::string longId(300, 'c');
    extraObjects.push_back({"cam_far", "BallTrackingCamera", "cam_far"});
    extraObjects.push_back({"cameras_2", "CameraManager", longId});
    // Created before Start() because messages are logged while the table is being built.
    qotest::LogLines lines(log_table);
    Start();
    // The far camera keeps out of the table; the second manager is not driven and has no timer.
    auto* far = Get<GLCamera>("cam_far");
    EXPECT_EQ(far->index, GLConstants::invalidS64);
    // The bound itself is the first index that does not fit. The far camera is left out and the
    // count stays 3, for the cameras 0, 1 and 2; one less is the last index that fits and
    // stretches the table to its full size.
    far->index = GLConstants::maxCameraIndex;
    manager->InitializeCameras(true);
    EXPECT_EQ(manager->cameras.count, 3);
    far->index = GLConstants::maxCameraIndex - 1;
    manager->InitializeCameras(true);
    EXPECT_EQ(manager->cameras.count, GLConstants::maxCameraIndex);
    auto* second = Get<CameraManager>("cameras_2");
    EXPECT_EQ(second->changeTimer, nullptr);
    int logged = 0;
    // A line counts once even if it matched several texts, so the sum of 3 stands for three
    // separate log lines.
    for (const std::string& line : lines.lines)
        logged += line.find("second camera manager") != std::string::npos ||
                  line.find("change timer's id does not fit") != std::string::npos ||
                  line.find("camera table's bound") != std::string::npos;
    EXPECT_EQ(logged, 3);
    // Without a timer the second manager changes nothing by time; a selection still works.
    Counts().ballsInGame = 2;
    second->ProcessBallMoving();
    EXPECT_EQ(second->requestedMode, 1);
    EXPECT_EQ(second->CameraMode, 0);
    // An index beyond the table selects nothing on screen.
    Play().cameraMode = 0;
    manager->Select(300);
    EXPECT_EQ(Play().cameraMode, 0);
    EXPECT_EQ(manager->GetActiveGLCamera(), nullptr);
}

TEST_F(CamerasDemoTest, TheSplitScreenNodeCanBeSetAtRunTime) {
    ng = true;
    Start();
    GLUcs2 node;
    node.Set(demo::cam_fixed, unsigned(std::strlen(demo::cam_fixed)));
    // The node is shown at once, although this game was not started in split screen.
    Call(manager, "setSplitScreenFxdCamera_ULRTRAHACK", node);
    EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
}

// ---- the ball choice ----------------------------------------------------------------------

TEST_F(CamerasDemoTest, TheViewFollowsTheHighestMovingFreeBall) {
    Start();
    ASSERT_GE(table->GetBallSlotCount(), 3);
    Physics::Ball* bodies[3] = {};
    for (int i = 0; i < 3; ++i) {
        bodies[i] = table->GetBall(i)->GetPhysicsBall();
        ASSERT_TRUE(bodies[i]) << i;
        bodies[i]->active = 1;
        bodies[i]->velocity = Qo::Vector3_float{0, 0, 0};
    }
    // One ball with balloutAt 0 is the case n = b + 1, the only row of the ball count table in
    // which the tracked ball is chosen anew.
    Counts().ballsInGame = 1;
    Counts().balloutAt = 0;
    // Balls 1 and 2 move equally fast, at a squared speed of 0.1 * 0.1 = 0.01, on different axes.
    // Ball 2 wins by its higher index, and neither axis nor sign matters.
    bodies[1]->velocity = Qo::Vector3_float{0.1f, 0, 0};
    bodies[2]->velocity = Qo::Vector3_float{0, 0, -0.1f};
    manager->ProcessBallMoving();
    EXPECT_EQ(manager->trackedBall, 2);
    EXPECT_EQ(Play().cameraBall, 2);
    // A captured ball is never chosen.
    auto* third = dynamic_cast<GLBall*>(table->GetBall(2));
    ASSERT_TRUE(third);
    third->Captured = true;
    manager->ProcessBallMoving();
    EXPECT_EQ(manager->trackedBall, 1);
    third->Captured = false;
    // Below a squared speed of 0.0004 a ball counts as resting; without a candidate the
    // choice stays.
    bodies[2]->velocity = Qo::Vector3_float{0.0199f, 0, 0};
    manager->ProcessBallMoving();
    EXPECT_EQ(manager->trackedBall, 1);
    // Now ball 0 rests, ball 1 is inactive and ball 2 is too slow. No candidate is left and the
    // last choice stays, even though that ball is no longer active.
    bodies[1]->active = 0;
    manager->ProcessBallMoving();
    EXPECT_EQ(manager->trackedBall, 1);
    // Only in the first row of the table.
    bodies[2]->velocity = Qo::Vector3_float{0.5f, 0, 0};
    // Two balls with balloutAt 2 are the case n = b. Ball 2 is now clearly moving, yet the tracked
    // ball does not change.
    Counts().ballsInGame = 2;
    Counts().balloutAt = 2;
    manager->ProcessBallMoving();
    EXPECT_EQ(manager->trackedBall, 1);
}

// ---- the multiball camera manager --------------------------------------------------------

TEST_F(CamerasDemoTest, MultiballCamerasAreFixedViewsFromLogicVersionThree) {
    for (int version : {3, 2}) {
        ng = true;
        diridVersion = version;
        Start();
        Call(manager, "forceSetMulticam");
        manager->Select(2);
        // The cast is valid because ng makes Start() build the object as a CameraManagerNG. In
        // multiball, Select() sets its separate index ActualMulti.
        auto* ngManager = static_cast<CameraManagerNG*>(manager);
        EXPECT_EQ(ngManager->ActualMulti, 2) << version;
        if (version == 3)
            EXPECT_TRUE(ShowsFixed(demo::cam_fixed));
        else
            EXPECT_TRUE(ShowsSingle(demo::cam_start, manager->trackedBall));
        runner.reset();
        table.reset();
    }
}

TEST_F(CamerasDemoTest, TheMultiballManagerAnnouncesBothChoicesAndReportsItsViews) {
    ng = true;
    Probe("cameras", "default", "Qo::s64");
    Probe("cameras", "defaultMulti", "Qo::s64");
    Probe("cameras", "singleCameraSelected", "Qo::s64");
    Probe("cameras", "multiCameraSelected", "Qo::s64");
    Probe("cameras", "cameraJustPressedMultiball");
    Probe("cameras", "changeNotAllowed");
    Start();
    auto* ngManager = static_cast<CameraManagerNG*>(manager);
    manager->Select(1);
    Trace();
    manager->Start();
    EXPECT_EQ(Trace(), (Lines{"cameras.defaultMulti.Qo::s64=" + std::to_string(ngManager->ActualMulti),
                              "cameras.default.Qo::s64=1"}));
    // The index is set silently and shown by the next update.
    const long long stored = Stored(0);
    // Three things are kept apart here: the slot changes the index, but not the signal log, the
    // stored value or the view, which is still that of camera 1. Only updateCamera shows camera 0
    // and signals it.
    Call(manager, "setDefaulSingleCameraIndex", 0LL);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Stored(0), stored);
    EXPECT_TRUE(ShowsSingle(demo::cam_start_su, manager->trackedBall));
    Call(manager, "updateCamera", false);
    EXPECT_TRUE(ShowsSingle(demo::cam_start, manager->trackedBall));
    EXPECT_EQ(Trace(), (Lines{"cameras.singleCameraSelected.Qo::s64=0"}));
    // In multiball a short press asks for the next multiball camera.
    Call(manager, "forceSetMulticam");
    Trace();
    Press(2);
    EXPECT_EQ(Trace(), (Lines{"cameras.cameraJustPressedMultiball.void=0"}));
    // After a rebuild from the asked cameras (none) no view is applied; the signals fire.
    Call(manager, "reInitializeCameras");
    EXPECT_EQ(manager->cameras.count, 0);
    Play().cameraMode = 0;
    Call(manager, "updateCamera", true);
    EXPECT_EQ(Play().cameraMode, 0);
    EXPECT_EQ(Trace(),
              (Lines{"cameras.multiCameraSelected.Qo::s64=" + std::to_string(ngManager->ActualMulti)}));
}

TEST_F(CamerasDemoTest, AHotSeatGameKeepsTheStoredChoicesOnlyInTheMultiballManager) {
    for (bool multi : {true, false}) {
        ng = multi;
        Start(2);
        ASSERT_EQ(table->GetPlayerCount(), 2);
        const long long before = Stored(0);
        // Picks an index that differs from the stored one, so a write to the storage would be
        // noticed: a stored 1 gives 0, any other value gives 1.
        const unsigned choice = before == 1 ? 0u : 1u;
        manager->Select(choice);
        EXPECT_EQ(manager->Actual, (long long)choice);
        // The choice takes effect for both managers, but only the plain one writes it to the
        // storage in a game with two players.
        EXPECT_EQ(Stored(0), multi ? before : (long long)choice) << multi;
        runner.reset();
        table.reset();
    }
}

// ---- ball tracking ------------------------------------------------------------------------

struct Attached {
    int mode, ball;
    float smoothing;
    bool operator==(const Attached& o) const {
        // Exact comparison of the smoothing is fine here: 0, 0.25, 0.5 and 0.75 have exact float
        // values.
        return mode == o.mode && ball == o.ball && smoothing == o.smoothing;
    }
};

// Lets the test framework print readable values when two lists differ.
std::ostream& operator<<(std::ostream& out, const Attached& a) {
    return out << "{" << a.mode << "," << a.ball << "," << a.smoothing << "}";
}

class BallTrackingDemoTest : public CamerasDemoTest {
protected:
    // Copies the play table's attachments in their order and checks on the way that each belongs
    // to the tracker's dummy. It therefore suits only tests in which nothing else is attached.
    std::vector<Attached> Attachments() {
        std::vector<Attached> list;
        for (int i = 0; i < Play().ballAttachmentCount; ++i) {
            const Table::BallAttachNode& a = Play().ballAttachments[i];
            EXPECT_EQ(a.node, Node(demo::cam_dummy));
            list.push_back({a.mode, a.ball, a.smoothing});
        }
        return list;
    }
};

TEST_F(BallTrackingDemoTest, AvoidingReattachIgnoresARepeatAndOneDetachEndsBoth) {
    Start();
    auto* tracker = Get<BallTracking>("tracker");
    // The smoothing is set before the attachment and is used by it. It belongs to the position
    // only, so the orientation entry below still has 0.
    Call(tracker, "setSmoothPosition", 0.5f);
    Call(tracker, "attachPositionToBall", 2LL);
    Call(tracker, "attachOrientationToBall_velocity", 2LL);
    EXPECT_EQ(Attachments(), (std::vector<Attached>{{0, 2, 0.5f}, {1, 2, 0.0f}}));
    Call(tracker, "attachPositionToBall", 2LL);
    EXPECT_EQ(Attachments().size(), 2u);
    // Without avoid_reattach the position is attached again; the table's detach ends both,
    // the orientation's fields still name the ball.
    tracker->avoid_reattach = false;
    // Attaching again first detaches the node, and that removes the orientation entry too, so one
    // entry is left where there were two.
    Call(tracker, "attachPositionToBall", 2LL);
    EXPECT_EQ(Attachments(), (std::vector<Attached>{{0, 2, 0.5f}}));
    EXPECT_EQ(tracker->AttachedBallOrientation, 2);
    // The tracker numbers its modes differently from the table: velocity is 3 here and 1 in the
    // table's list, look-at is 1 here and 2 there, horizontal look-at is 2 here and 3 there.
    EXPECT_EQ(tracker->OrientationAttachMode, 3);
}

TEST_F(BallTrackingDemoTest, ANewOrientationSmoothingKeepsTheMode) {
    Start();
    auto* tracker = Get<BallTracking>("tracker");
    // With no ball attached the new value is only remembered. Once a ball is attached, as below, a
    // change reaches the table's entry at once and keeps ball and mode.
    Call(tracker, "setSmoothOrientation", 0.25f);
    EXPECT_TRUE(Attachments().empty());
    Call(tracker, "attachOrientationToBall_lookAt", 1LL);
    Call(tracker, "setSmoothOrientation", 0.75f);
    EXPECT_EQ(Attachments(), (std::vector<Attached>{{2, 1, 0.75f}}));
    EXPECT_EQ(tracker->OrientationAttachMode, 1);
    Call(tracker, "attachOrientationToBall_horizontalLookAt", 0LL);
    EXPECT_EQ(Attachments(), (std::vector<Attached>{{3, 0, 0.75f}}));
    EXPECT_EQ(tracker->OrientationAttachMode, 2);
}

TEST_F(BallTrackingDemoTest, AttachmentsSurviveSaveAndLoadAndResetRestoresTheDummy) {
    Start();
    auto* tracker = Get<BallTracking>("tracker");
    Qo::Fp::Space* dummy = Node(demo::cam_dummy);
    ASSERT_TRUE(dummy && dummy->localMatrix);
    const Qo::Matrix_float initial = *dummy->localMatrix;
    EXPECT_EQ(std::memcmp(&tracker->Matrix, &initial, sizeof initial), 0);
    Call(tracker, "attachPositionToBall", 2LL);
    Call(tracker, "attachOrientationToBall_velocity", 2LL);
    std::vector<unsigned char> bytes(4096, 0);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    tracker->Save(out, GLConstants::saveVersion);
    ASSERT_FALSE(out.HasFailed());
    // Everything is detached between saving and loading, so the entries found afterwards can come
    // only from the saved bytes.
    Call(tracker, "detach_all");
    EXPECT_TRUE(Attachments().empty());
    tracker->PreLoad();
    // The reader gets only the bytes that were written and not the whole buffer, so the zeros
    // after them are not part of the input.
    DataBufferIOHandler in(bytes.data(), out.GetPosition());
    tracker->Load(in, GLConstants::saveVersion);
    tracker->PostLoad();
    EXPECT_EQ(Attachments(), (std::vector<Attached>{{0, 2, 0.0f}, {1, 2, 0.0f}}));
    // A reset detaches and writes the initial matrix back.
    *dummy->localMatrix = Qo::Matrix_float::identity;
    tracker->Reset();
    EXPECT_TRUE(Attachments().empty());
    EXPECT_EQ(tracker->AttachedBallPosition, -1);
    EXPECT_EQ(std::memcmp(dummy->localMatrix, &initial, sizeof initial), 0);
}

TEST_F(BallTrackingDemoTest, TheMatrixIsSavedFromSaveVersionFour) {
    Start();
    auto* tracker = Get<BallTracking>("tracker");
    const int index = tracker->FindProperty(Qo::PureString("Matrix"));
    ASSERT_GE(index, 0);
    const GLPropertyDesc& matrix = *tracker->GetProperty(index);
    // The limit is checked from both sides and in two places, in the tracker's property test and
    // in the shared version helper, which have to agree: version 3 has no matrix, version 4 has
    // one.
    EXPECT_FALSE(tracker->IsPropertySerializable(matrix, 3));
    EXPECT_TRUE(tracker->IsPropertySerializable(matrix, 4));
    EXPECT_FALSE(GLConstants::savedWith(3, GLConstants::ballTrackingMatrix));
    EXPECT_TRUE(GLConstants::savedWith(4, GLConstants::ballTrackingMatrix));
}

TEST_F(BallTrackingDemoTest, AMissingDummyKeepsTheIdentityAndResetWritesNothing) {
    extraShape = [](qotest::DemoLogic& logic) {
        logic.object("lost", "BallTracking").text("lost", "dummy", "no_such_dummy");
    };
    qotest::LogLines lines(log_table);
    Start();
    auto* lost = Get<BallTracking>("lost");
    EXPECT_EQ(std::memcmp(&lost->Matrix, &Qo::Matrix_float::identity, sizeof lost->Matrix), 0);
    int logged = 0;
    for (const std::string& line : lines.lines)
        logged += line.find("no dummy node") != std::string::npos;
    EXPECT_GE(logged, 1);
    // The attachment is recorded; the table ignores a node it lacks.
    Call(lost, "attachPositionToBall", 1LL);
    // The tracker's fields tell what was asked for, not what the table does, so code that needs
    // the real state has to look at the table's list.
    EXPECT_EQ(lost->AttachedBallPosition, 1);
    EXPECT_TRUE(Attachments().empty());
    lost->Reset();
    EXPECT_EQ(lost->AttachedBallPosition, -1);
}

// The table follows at most sixteen attachments; the tracker records a ball the scene lacks
// and an attachment the full table refuses all the same, and its dummy stays where it is.
TEST_F(BallTrackingDemoTest, AnAttachmentTheTableCannotTakeIsRecordedAndIgnored) {
    Start();
    if (HasFatalFailure())
        return;
    auto* tracker = Get<BallTracking>("tracker");
    Qo::Fp::Space* dummy = Node(demo::cam_dummy);
    ASSERT_TRUE(dummy && dummy->localMatrix);
    const Qo::Matrix_float rest = *dummy->localMatrix;
    Call(tracker, "attachPositionToBall", 7LL);
    EXPECT_EQ(tracker->AttachedBallPosition, 7);
    EXPECT_EQ(tracker->PositionAttachMode, 1);
    EXPECT_TRUE(Attachments().empty());
    Call(tracker, "detach_all");
    EXPECT_EQ(tracker->AttachedBallPosition, -1);

    // Fills the list with entries for another node, cam_centre, so that an entry for the dummy
    // would stand out. Attaching the same node again adds an entry each time and does not replace
    // the old one.
    for (int i = 0; i < Table::maxBallAttachments; ++i)
        Play().attachToBall(0, Qo::PureString(demo::cam_centre), Table::AttachMode_Position, 0);
    ASSERT_EQ(Play().ballAttachmentCount, Table::maxBallAttachments);
    Call(tracker, "attachPositionToBall", 1LL);
    Call(tracker, "attachOrientationToBall_velocity", 1LL);
    EXPECT_EQ(tracker->AttachedBallPosition, 1);
    EXPECT_EQ(tracker->AttachedBallOrientation, 1);
    EXPECT_EQ(Play().ballAttachmentCount, Table::maxBallAttachments);
    for (int i = 0; i < Play().ballAttachmentCount; ++i)
        EXPECT_NE(Play().ballAttachments[i].node, dummy);
    // The frames give the table the chance to move attached nodes; the dummy must still match its
    // resting matrix byte for byte.
    Frames(3);
    EXPECT_EQ(std::memcmp(dummy->localMatrix, &rest, sizeof rest), 0);
}

TEST(CameraRegistrationTest, TheCameraUnitRegistersItsClassesInOrder) {
    int count = 0;
    const GLTypeRegistrar* list = GLCameraUnitRegistrars(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i].className);
    // The whole list is compared, so a class that is added, removed or moved in the registration
    // has to be changed here too.
    EXPECT_EQ(names, (Lines{"GLCamera", "CameraInterface", "CameraManager", "CameraManagerNG",
                            "BallTrackingCamera", "SixaxisCamera", "BallCameraInterface", "DebugCamera",
                            "SimpleFixedCameraInterface", "PIP_Camera", "BallTracking", "PIPConfig"}));
}

} // namespace
} // namespace moktest
