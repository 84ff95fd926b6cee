// Physics values a logic file can hand the table that would stall a frame, give a body a speed
// that is not a number or divide by zero: each is refused with one logged error (the old value
// kept) or guarded, on the demo table with its physics, balls, spring and cameras. The frames
// of every case raise no division by zero and no invalid operation.

#include "mok/FlipperTiltFixture.h"

#include "Physics/Ball.h"
#include "Physics/GameBall.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "Qo/Space.h"
#include "Table/AnimatedSpring.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/Cameras.h"
#include "ZIvozo/MOK/Spring.h"
#include "demo/DemoTableNames.h"
#include "support/LogLines.h"

#include <cfenv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace moktest {
namespace {

namespace demo = qotest::demo;

// The real camera manager beside the counting ball manager.
struct HostileDoubles : OwnControllerDoubles {
    // The base fills the structure first, so the entries cleared afterwards stay null whatever it
    // put there.
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.cameraManager = nullptr;
        s.nudgeManager = nullptr;
        s.stickBarrier = nullptr;
        s.dotMatrix = nullptr;
        s.lights = nullptr;
    }
};

// One NaN or infinite component is enough to make the whole vector fail.
bool finite(const Qo::Vector3_float& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Runs the demo table without a GPU. A test calls Start with a function that edits the logic, then
// steps frames by hand and reads the physics state through the short accessors. Those accessors
// dereference the table, so they are usable only after Start has returned true.
class HostileLogicValuesDemoTest : public qotest::ModelFixture {
public:
    // Public: the cases below reach the table through the fixture.
    static constexpr float dt = 1.0f / 60;

    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        // The controller node outlives the test, so it is copied before being changed and put back
        // in TearDown; otherwise later tests would inherit the changes.
        savedNode = *controller.firstNode;
        controller.firstNode->clearOutput();
        controller.firstNode->orientation = 1;
    }
    void TearDown() override {
        runner.reset();
        *controller.firstNode = savedNode;
        // The seams hold a pointer to this fixture's gui member, which must not remain there once
        // the fixture is destroyed.
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }
    // The table pointer is passed on while still empty and is filled during the runner's start,
    // hence the check of both below. The shape function must be set before the host is built,
    // since it alters the logic the table is loaded from.
    bool Start(const std::function<void(qotest::DemoLogic&)>& shape) {
        qotest::DemoTable demo;
        demo.logic = qotest::demoLogic({"physics", "balls", "mechanisms", "cameras"});
        demo.logic.shape = shape;
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        if (!runner->start() || !table)
            return false;
        table->GetServices().ballManager->SetRun(true);
        return true;
    }
    // Callers use the result unchecked, so the key has to name an object of type T in the demo
    // logic.
    template <class T> T* Get(const char* key) { return gltest::Find<T>(*table, key); }
    PlayTable& Play() { return *table->GetPlayTable(); }
    Physics::Ball& Ball(int i) { return *Play().physicsScene.balls[i]; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(dt);
    }

    qotest::DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    // Declared ahead of the table and the runner, so it is destroyed after both, which hold
    // pointers to it.
    HostileDoubles doubles;
    Controller::Node savedNode;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
};

TEST_F(HostileLogicValuesDemoTest, EachValueIsRefusedOrGuardedAndTheFramesStayFinite) {
    using Self = HostileLogicValuesDemoTest;
    struct Case {
        const char* what;
        std::function<void(qotest::DemoLogic&)> shape; // the logic file's value
        std::function<void(Self&)> play;               // what the frames run with
        // Null means that no line containing "refused" may appear at all.
        const char* refusal;                           // in the one error line, or none
        std::function<void(Self&)> check;
    };
    const Case cases[] = {
        {"a physics slice of 1e-9",
         [](qotest::DemoLogic& l) { l.number("table_physics", "PhysicsSlice", "1e-9"); }, [](Self&) {},
         "PhysicsSlice",
         [](Self& t) {
             // The table keeps its slice, and no slice accepted runs a frame past 64 sub-steps.
             EXPECT_EQ(t.Play().physicsSlice, 0.0012f);
             // Splitting 0.025 s into 64 gives steps of about 0.0004 s, whereas a slice of 1e-9
             // would call for 25 million of them.
             EXPECT_EQ(Physics::Scene::subStepCount(0.025f, minPhysicsSlice), 64);
         }},
        {"a negative spring acceleration",
         [](qotest::DemoLogic& l) { l.number("spring_1", "accleration", "-16"); },
         [](Self& t) {
             GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
             // The frame between the two targets lets the spring leave its rest position; setting
             // both at once would leave it nothing to fall from.
             spring->OnsetTargetPosition(1.0f);
             t.Frames(1);
             spring->OnsetTargetPosition(0.0f);
         },
         "acceleration -16",
         [](Self& t) {
             const Physics::AnimatedSpring* body = t.Get<GLAnimatedSpring>("spring_1")->GetBody();
             // Returns from this lambda only; the loop still goes on to the log checks and the
             // next case.
             ASSERT_NE(body, nullptr);
             EXPECT_EQ(body->acceleration, 16.0f);
             EXPECT_EQ(t.Get<GLAnimatedSpring>("spring_1")->acceleration, 16.0f);
             // It fell as the default spring falls and came to rest at its target.
             EXPECT_EQ(body->position, 0.0f);
             EXPECT_TRUE(std::isfinite(body->velocity));
             EXPECT_TRUE(finite(body->linearVelocity));
         }},
        {"zero gravity", [](qotest::DemoLogic&) {},
         [](Self& t) {
             // Gravity is removed in both places, the table's node and the scene's own vector.
             t.Play().gravityNode = nullptr;
             t.Play().physicsScene.setGravity(Qo::Vector3_float(0, 0, 0));
             // A ball just over the playfield, moving onto it.
             Physics::Ball& b = t.Ball(0);
             b.active = 1;
             // The previous position moves along, so the jump is not taken for travel. The gap of
             // 0.001 at a downward speed of 1 closes in about 0.001 s, well within the first frame
             // of 1/60 s.
             b.position = b.previousPosition = Qo::Point3_float(0, b.radius + 0.001f, 0);
             b.velocity = Qo::Vector3_float(0.2f, -1, 0);
         },
         nullptr,
         [](Self& t) {
             const Physics::Ball& b = t.Ball(0);
             EXPECT_TRUE(finite(b.velocity));
             // Without gravity nothing pulls the ball down again, so the upward speed from the
             // bounce is still there after all 40 frames.
             EXPECT_GT(b.velocity.y, 0); // bounced off the playfield
             EXPECT_GE(b.position.y, 0);
         }},
        {"a single-ball camera whose start and end lie at one height",
         [](qotest::DemoLogic& l) { l.text("cam_0", "topLimitDummy", demo::cam_p0); },
         [](Self& t) {
             Physics::Ball& b = t.Ball(0);
             b.active = 1;
             b.position = b.previousPosition = t.Play().startPoint;
             gltest::CallSlot(t.Get<GLTarget>("cam_0"), "activate", 0LL);
         },
         nullptr,
         [](Self& t) {
             // Confirms that the activate slot took effect; in another mode the loop below would
             // exercise a different camera calculation.
             ASSERT_EQ(t.Play().cameraMode, 2);
             EXPECT_EQ(t.Play().startPoint.z, t.Play().endPoint.z);
             Qo::Matrix_float matrix = Qo::Matrix_float::identity;
             float fov = 0, nearPlane = 0, farPlane = 0;
             // Places the ball on either side of the shared limit point and exactly on it,
             // covering both signs and the zero distance. These direct calls come after the
             // floating-point flags were read, so only the finite checks judge them.
             for (float z : {-0.1f, 0.0f, 0.1f}) {
                 t.Ball(0).position.z = t.Play().startPoint.z + z;
                 t.Play().calculateCamera(matrix, fov, nearPlane, farPlane);
                 for (float m : matrix.m)
                     EXPECT_TRUE(std::isfinite(m)) << z;
                 EXPECT_TRUE(std::isfinite(fov)) << z;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened before Start because a value from the logic file can be refused while the table
        // loads. Both logs are captured, as the refusal may come from the physics or from the
        // table.
        qotest::LogLines physicsLines(Physics::log_physics), tableLines(log_table);
        ASSERT_TRUE(Start(c.shape)) << runner->error();
        c.play(*this);
        // The flags are sticky: once raised they stay until cleared. Clearing here drops whatever
        // loading and the play step raised, and a single bad frame among the 40 still shows at the
        // end.
        std::feclearexcept(FE_DIVBYZERO | FE_INVALID);
        Frames(40);
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
        EXPECT_FALSE(std::fetestexcept(FE_INVALID));
        c.check(*this);
        std::vector<std::string> errors;
        for (const std::vector<std::string>* lines : {&physicsLines.lines, &tableLines.lines})
            for (const std::string& line : *lines)
                if (line.find("refused") != std::string::npos)
                    errors.push_back(line);
        if (c.refusal) {
            // Exactly one line, so a refusal repeated every frame fails too. It also has to be an
            // ASSERT, since the next line reads the first element.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
        } else {
            // The message is evaluated only when the expectation fails, and then the list has a
            // first element.
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
        // Each case starts from a fresh table; the runner goes before the table, matching the
        // order in which the fixture's members are destroyed.
        runner.reset();
        table.reset();
    }
}

TEST_F(HostileLogicValuesDemoTest, TheSpringsSlotRefusesANegativeAccelerationAndKeepsItsOwn) {
    ASSERT_TRUE(Start([](qotest::DemoLogic&) {}));
    GLAnimatedSpring* spring = Get<GLAnimatedSpring>("spring_1");
    // Opened after Start, so lines logged during loading do not enter the count.
    qotest::LogLines lines(log_table);
    // NaN compares false with everything, so a test for "less than zero" alone would let it
    // through; infinity is likewise not negative. CallSlot must return true even for these values:
    // it does not tell whether the value was accepted.
    for (float bad : {-5.0f, std::nanf(""), INFINITY})
        ASSERT_TRUE(gltest::CallSlot(spring, "setAcceleration", bad));
    EXPECT_EQ(lines.lines.size(), 3u);
    EXPECT_EQ(spring->GetBody()->acceleration, 16.0f);
    ASSERT_TRUE(gltest::CallSlot(spring, "setAcceleration", 8.0f));
    EXPECT_EQ(spring->GetBody()->acceleration, 8.0f);
    // Still three: the accepted value of 8 logs nothing, so the earlier lines came from the three
    // refusals.
    EXPECT_EQ(lines.lines.size(), 3u);
}

} // namespace
} // namespace moktest
