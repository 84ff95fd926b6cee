// The demo table driven frame by frame: its cameras, and its state saved in play, loaded into
// a fresh demo table and played on in step.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"

#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "Physics/Ball.h"
#include "Qo/Camera.h"
#include "Table/Lights.h"
#include "Table/Table.h"
#include "Table/TableFrameMath.h"

#include "support/ModelFixture.h"
#include "support/RecordingOutputStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;
namespace names = qotest::demo;
using Bytes = std::vector<uint8_t>;

// A table whose restart() does nothing, so a call to it while frames run leaves the state under
// test as it was.
class TestTable : public Table {
public:
    using Table::Table;
    void restart() override {}
};

using qotest::DemoGui;

// Knows a single wave. The two lookups undo each other: "music.ogg" gives 0 and 0 gives
// "music.ogg"; other names give -1 and other numbers an empty string.
class DemoSound : public Seams::Sound {
public:
    int findWave(const Qo::PureString& name) override { return name == Qo::PureString("music.ogg") ? 0 : -1; }
    Qo::String waveName(int sfx) override { return sfx == 0 ? Qo::String("music.ogg") : Qo::String(); }
};

Qo::PureString text(const char* s) {
    return Qo::PureString(s);
}

// One demo table with what a game registers: a toy player, a flashing lamp, the blink movie
// and a ball; play() starts them all.
struct DemoPlay {
    DemoGui gui;
    DemoSound sound;
    std::unique_ptr<TestTable> table;
    // Null until host.start() runs the create step. toy and movie belong to the table, so they
    // must not be used after the teardown.
    AnimationPlayer* toy = nullptr;
    DotMatrixMovie* movie = nullptr;
    Light1 lamp;
    SimpleLightController flasher;
    Physics::Ball ball;
    // Last, so that it goes first: its teardown ends the table while the lamp, the flasher and the
    // ball the table holds are still there.
    DemoTableHost host{DemoTable(), DemoTableHost::Gpu::None};

    // Only installs the seams and the host's steps; the table is built when host.start() runs
    // them. The steps capture this, so a DemoPlay must stay where it was constructed.
    DemoPlay() {
        Seams::current.gui = &gui;
        Seams::current.sound = &sound;
        host.steps.create = [this](TableInfo& info) {
            table = std::make_unique<TestTable>(&info);
            // The host gets a plain pointer; ownership stays with the unique_ptr here until the
            // teardown resets it.
            host.table = table.get();
            table->addToLoadRepository(text("table.qom"), text("score.qom"));
            toy = &table->addAnimationPlayer(text("toy"));
            movie = table->dotMatrixDevice.createMovie(text("blink.dmm"), 2);
            return true;
        };
        host.steps.initialize = [this] {
            // The lamp is registered under its node's name before table->initialize(), and a false
            // result reports the failure to the host.
            if (!table->add(text(names::lamp_shoot), lamp))
                return false;
            lamp.riseRate = 8;
            lamp.fallRate = 8;
            flasher.lights.add(&lamp);
            flasher.initialize();
            table->lamps.add(&flasher);
            if (!table->initialize())
                return false;
            ball.inverseMass = 1;
            // Both positions are set alike, so the ball starts without any movement between steps
            // until play() gives it a velocity.
            ball.position = ball.previousPosition = Qo::Point3_float(0.2f, 0.0135f, 0.3f);
            table->physicsScene.add(ball);
            table->setFixedCameraMode(text(names::camera), true);
            return true;
        };
        // The flasher is a member here and not the table's, so it is taken off the lamp list
        // before the table is destroyed. The check covers a start that failed before a table was
        // made.
        host.steps.teardown = [this] {
            if (table)
                table->lamps.removeAll();
            table.reset();
        };
    }

    void play() {
        ball.velocity = Qo::Vector3_float(-0.4f, 0, -1.2f);
        toy->playClip(0);
        flasher.setFlashing(0, 0.05f, 0.05f, -1, true, 0, false);
        movie->playForward(0);
        table->changeMusic(0);
        // A failing ASSERT leaves play() only and not the calling test, so this step comes after
        // the ones that cannot fail here.
        ASSERT_TRUE(table->setPipCamera(text(names::cam_pip)));
    }
    Bytes save() {
        RecordingOutputStream out;
        table->saveState(out);
        // The state is binary: copying by the string's range keeps zero bytes, and the vectors
        // then compare by length and content.
        const std::string s = out.text();
        return Bytes(s.begin(), s.end());
    }
};

class DemoTableFrames : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // The controller is global. Its orientation is put to 0 before and after each test,
        // because the camera test changes it.
        controller.nodes[0].orientation = 0;
    }
    void TearDown() override {
        controller.nodes[0].orientation = 0;
        ModelFixture::TearDown();
    }
    static Qo::Matrix_float world(Table& t, const char* name) {
        return t.tableModel.findSpaceByName(text(name))->currentWorldMatrix();
    }
    static void expectNear(const Qo::Matrix_float& a, const Qo::Matrix_float& b) {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << i;
    }
};

TEST_F(DemoTableFrames, CamerasOfTheDemoNodes) {
    DemoPlay demo;
    ASSERT_TRUE(demo.host.start()) << demo.host.error();
    Table& t = *demo.table;
    // The initialise step chose this camera in fixed mode, so the smoothed camera already stands
    // there before the test asks for a frame.
    expectNear(t.smoothedCamera, world(t, names::camera));
    // The fixed mode still names the "camera" node; orientation 1 alone makes calculateCamera()
    // take camera_su.
    controller.nodes[0].orientation = 1;
    Qo::Matrix_float m;
    float fov = 0, n = 0, f = 0;
    t.calculateCamera(m, fov, n, f);
    expectNear(m, world(t, names::camera_su));

    // The single-ball camera past its end takes cam_end and cam_end's own planes.
    controller.nodes[0].orientation = 0;
    t.setSingleBallCameraMode(0, text(names::cam_centre), text(names::cam_p0), text(names::cam_p1),
                              text(names::cam_start), text(names::cam_end), true);
    ASSERT_EQ(t.cameraMode, 2);
    demo.ball.position = Qo::Point3_float(0, 0.0135f, -0.45f);
    t.calculateCamera(m, fov, n, f);
    float endFov = 0, endNear = 0, endFar = 0;
    ASSERT_TRUE(
        Table::cameraLens(*t.tableModel.findSpaceByName(text(names::cam_end)), endFov, endNear, endFar));
    EXPECT_FLOAT_EQ(n, endNear);
    EXPECT_FLOAT_EQ(f, endFar);
    // The planes are passed on as they are, but the node's field of view goes through screenFov()
    // first, here for orientation 0.
    EXPECT_FLOAT_EQ(fov, TableMath::screenFov(endFov, 0, false));

    // Easily recognised planes on the table camera: setPipCamera() must carry 0.07 and 9 over to
    // the node's own camera.
    t.tableCamera.perspective.set(1, 1, 0.07f, 9);
    ASSERT_TRUE(t.setPipCamera(text(names::cam_pip)));
    const auto& pip =
        static_cast<Qo::Fp::PerspectiveCamera*>(t.tableModel.findSpaceByName(text(names::cam_pip)))
            ->perspective.values;
    EXPECT_FLOAT_EQ(pip.near, 0.07f);
    EXPECT_FLOAT_EQ(pip.far, 9);
}

TEST_F(DemoTableFrames, NudgeMovesTheDrawnTableButNotTheApron) {
    DemoPlay demo;
    ASSERT_TRUE(demo.host.start()) << demo.host.error();
    Table& t = *demo.table;
    const Qo::Point3_float apron = world(t, names::nonnudge_apron).getTranslation();
    t.nudge(0.01f, 0.02f);
    demo.host.frame();
    const Qo::Vector3_float offset = t.physicsScene.additionalPosition;
    EXPECT_GT(offset.z, 0);
    // Compared exactly: the root takes the physics offset itself as its translation, not a value
    // worked out again.
    EXPECT_EQ(Qo::Vector3_float(t.tableModel.root->currentWorldMatrix().getTranslation()), offset);
    EXPECT_EQ(world(t, names::nonnudge_apron).getTranslation(), apron);
    // Eight more frames see the nudge through. The phase is then back at -1 and the offset is
    // exactly zero, not just small.
    demo.host.frames(8);
    EXPECT_EQ(t.nudgePhase, -1);
    EXPECT_EQ(t.physicsScene.additionalPosition, Qo::Vector3_float(0, 0, 0));
    EXPECT_EQ(t.tableModel.root->currentWorldMatrix().getTranslation(), Qo::Point3_float(0, 0, 0));
}

TEST_F(DemoTableFrames, SavedInPlayLoadsIntoAFreshTableAndPlaysOnInStep) {
    // Declared outside the block because the first demo must be gone before the second is built:
    // both put their own gui and sound into Seams::current.
    Bytes saved, later;
    {
        DemoPlay first;
        ASSERT_TRUE(first.host.start()) << first.host.error();
        first.play();
        first.host.frames(20);
        EXPECT_TRUE(first.toy->playing);
        EXPECT_TRUE(first.movie->playing);
        saved = first.save();
        first.host.frames(30);
        later = first.save();
        // Makes sure that 30 frames change the state; otherwise the last comparison would hold
        // even for a table that stood still.
        EXPECT_NE(later, saved);
    }
    DemoPlay second;
    ASSERT_TRUE(second.host.start()) << second.host.error();
    Qo::MemoryInputStream in(saved.data(), int(saved.size()));
    ASSERT_TRUE(second.table->loadState(in, 38));
    // play() is not called on the second demo, so whatever runs here was started by the loaded
    // state.
    EXPECT_TRUE(second.toy->playing);
    EXPECT_TRUE(second.movie->playing);
    EXPECT_EQ(second.table->requestedMusic, 0);
    EXPECT_EQ(second.table->pipOn, 1);
    // Saving straight after loading must give the same bytes, which shows that the load dropped
    // nothing that saveState() writes.
    EXPECT_EQ(second.save(), saved);
    // The same 30 frames the first table ran between its two saves, so both stand 50 frames after
    // play().
    second.host.frames(30);
    EXPECT_EQ(second.save(), later);
}

} // namespace
