// Polygon and wire sensors, the diverter and the billboard gadgets on the demo table, with
// real balls stepped at the fixed slice ("physics", "balls", "gates", "gadgets" fragments).

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Physics/Scene.h"
#include "Physics/Sensor.h"
#include "PlatformLib/Process.h"
#include "Qo/BitmapManager.h"
#include "Qo/Space.h"
#include "Table/Bigyo.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Diverter.h"
#include "ZIvozo/MOK/WireSensor.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/CountingNew.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Each test builds a complete table with Start, fetches logic objects by key and drives them with
// placed balls, slot calls or hand-written contacts. It then compares the logic's state with the
// physics body or the drawn node. A frame runs the logic's PreProcess, the physics step and the
// logic's PostProcess, in that order. The later fixtures build on the same start: one adds the
// diverter and its contact probe, one a flap under gravity, one the billboard gadgets. The logs
// declared here are captured where a test expects a message about bad input.
extern Qo::Log log_sensor;
extern Qo::Log log_diverter;

namespace {

using Qo::Point3_float;
using Qo::Vector3_float;

// The real ball manager, so that the balls join the scene.
struct GateDoubles : moktest::OwnControllerDoubles {
    // The base class must run first: it fills in the doubles, and the three services cleared here
    // would otherwise be set again.
    void Resolve(GLTable& table, MOKServices& s) override {
        moktest::OwnControllerDoubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
    }
};

using qotest::DemoGui;

constexpr float dt = 1.0f / 60;
constexpr float ballRadius = 0.0135f;

// A point given in a frame's coordinates (rows 0..2 the axes, the translation last), in world
// space.
Point3_float At(const Qo::Matrix_float& m, const Point3_float& local) {
    // With unturned axes and a translation of (1, 0, 0), the local point (0, 0.0135, 0.005)
    // becomes (1, 0.0135, 0.005).
    const Point3_float t(m.getTranslation());
    return t + m.getRow3(0) * local.x + m.getRow3(1) * local.y + m.getRow3(2) * local.z;
}

// Owns the table and its host and holds plain pointers to the balls and the play table. Those
// pointers belong to the table and are valid only until it is torn down or Start builds another.
class GatesDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        // The host goes first, while the seams and process manager it ran with are still in place.
        runner.reset();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    // A failed ASSERT in here leaves only this function, not the calling test. The version
    // parameter lets a test load the table as an older format.
    void Start(int diridVersion = 20) {
        qotest::DemoTable demo;
        demo.meta.diridVersion = diridVersion;
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "gates", "gadgets"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        // The steps get the table pointer by reference and fill it while the host starts, so it
        // can be checked only after start().
        moktest::InstallGLTableSteps(*runner, table, &doubles);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        table->Reset();
        // A game runs: a stopped one would start on the next frame and reset the table.
        table->GetServices().ballManager->SetRun(true);
        play = table->GetPlayTable();
        for (int i = 0; i < 3; ++i) {
            GLBall* ball = gltest::Find<GLBall>(*table, ("ball_" + std::to_string(i)).c_str());
            ASSERT_TRUE(ball && ball->GetPhysicsBall()) << i;
            sim[i] = ball->GetPhysicsBall();
        }
        // The balls start out of the way, so a test sees only those it places itself.
        Park();
    }
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // Every ball out of play, still, without gravity.
    void Park() {
        for (int i = 0; i < 3; ++i) {
            // The balls are parked a metre apart, so they cannot touch each other either.
            sim[i]->position = Point3_float(5.0f + float(i), 0.5f, 5.0f);
            sim[i]->velocity = Vector3_float();
            sim[i]->gravityFactor = 0;
            sim[i]->active = 0;
        }
    }
    // Gravity stays as Park left it, at 0, so a placed ball keeps its place or flies straight
    // unless the test sets gravityFactor.
    void Place(int i, const Point3_float& at, const Vector3_float& velocity = Vector3_float()) {
        sim[i]->position = at;
        sim[i]->velocity = velocity;
        sim[i]->active = 1;
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            table->PreProcess(dt);
            // PostProcess is told whether the physics really stepped, so the result has to be
            // passed on.
            const bool ran = play->process(dt, 1.0f);
            table->PostProcess(dt, ran);
        }
    }
    // The key must name a wire sensor whose geometry pass found its node: the body is cast and
    // dereferenced unchecked.
    Physics::WireSensor& Wire(const char* key) {
        return *static_cast<Physics::WireSensor*>(Get<GLWireSensor>(key)->body);
    }
    static std::vector<std::string> Log() { return gltest::HarnessProbe::LogLines(); }

    // Members are destroyed in reverse order, so the host and the table go before the doubles, the
    // installed interface and the gui they use.
    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    GateDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    PlayTable* play = nullptr;
    Physics::Ball* sim[3] = {};
};

// ---- polygon sensors ----------------------------------------------------------------------------

TEST_F(GatesDemoTest, PolygonSensorsReportBallsByTheirNodesShape) {
    Start();
    PolySensor* sphere = Get<PolySensor>("poly_sphere");
    PolySensor* box = Get<PolySensor>("poly_box");
    ASSERT_TRUE(sphere->body && box->body);
    // Positions are read from the model's world matrices, so the test follows the table if a node
    // is moved.
    const Point3_float sphereAt = play->tableModel.findSpaceByName(Qo::PureString("poly_sphere"))
                                      ->currentWorldMatrix()
                                      .getTranslation();
    const Point3_float boxAt =
        play->tableModel.findSpaceByName(Qo::PureString("poly_box"))->currentWorldMatrix().getTranslation();
    struct Case {
        const char* what;
        GLSensor* sensor;
        Point3_float at;
        bool inside;
    };
    // The ball rests on the playfield beside the sphere, its centre one radius up.
    auto beside = [&](float distance) {
        // The ball's centre lies one radius above the sphere's, so the wanted centre distance is
        // the long side of a right triangle. For 0.033 m the sideways offset is sqrt(0.033² -
        // 0.0135²), about 0.0301 m.
        const float h = std::sqrt(distance * distance - ballRadius * ballRadius);
        return sphereAt + Vector3_float(h, ballRadius, 0);
    };
    // 0.02 + 0.0135 = 0.0335 m, so the two sphere cases put the centres 0.033 m and 0.034 m apart,
    // half a millimetre to each side of contact.
    const float reach = 0.02f + ballRadius; // the two radii
    // The sensor reacts to the surface, not the volume. In the middle, 0.03 m to the nearest face
    // is more than the ball's 0.0135 m radius, so nothing is reported. At the side, the centre
    // stands 0.053 m out and overlaps the face by half a millimetre.
    const Case cases[] = {
        {"grazing the sphere", sphere, beside(reach - 0.0005f), true},
        {"just beyond the sphere", sphere, beside(reach + 0.0005f), false},
        // The box spans 8 x 6 x 8 cm from its base: its middle is 3 cm from every face.
        {"in the middle of the box", box, boxAt + Vector3_float(0, 0.03f, 0), false},
        {"touching the box's side", box, boxAt + Vector3_float(0.04f + ballRadius - 0.0005f, 0.03f, 0), true},
    };
    for (const Case& c : cases) {
        Park();
        // Frames with no ball near let the sensor forget the last case. Otherwise a ball still
        // inside would not count as entered again.
        Frames(2);
        Place(0, c.at);
        Frames();
        // The result is a mask with one bit per ball, and ball 0 is bit 0.
        EXPECT_EQ(c.sensor->Inside(), c.inside ? 1u : 0u) << c.what;
        EXPECT_EQ(c.sensor->Entered(), c.inside ? 1u : 0u) << c.what;
    }
}

// ---- wire gates ---------------------------------------------------------------------------------

TEST_F(GatesDemoTest, AWireGateReportsAPassingBallAndTurnsItsNodeByTheDeflection) {
    Start();
    GLWireSensor* gate = Get<GLWireSensor>("wire_1");
    Physics::WireSensor& wire = Wire("wire_1");
    EXPECT_EQ(wire.maxStep, 38);
    EXPECT_EQ(wire.insideWhenPushed, 0); // strict
    EXPECT_EQ(Wire("wire_2").insideWhenPushed, 1);
    Qo::Fp::Space* node = play->tableModel.findSpaceByName(Qo::PureString("wire_1"));
    ASSERT_TRUE(node && node->localMatrix);
    // Copied before a ball arrives, as the unturned frame from which the expected rotation is
    // built.
    const Qo::Matrix_float rest = wire.matrix;

    // A ball under the bar, pushing it.
    Place(0, At(wire.worldMatrix, Point3_float(0, ballRadius, 0.005f)));
    Frames();
    EXPECT_EQ(gate->Entered(), 1u);
    const int step = wire.step;
    // Strictly between the ends: the ball lifts the wire but does not push it to its last step.
    EXPECT_GT(step, 0);
    EXPECT_LT(step, 38);
    Qo::Matrix_float turned = rest;
    // The node should be the rest frame turned about its x axis by the step count times the angle
    // of one step. All 16 elements are compared, so a lost translation shows too.
    turned.rotateX_float(float(step) * Physics::wireSensorStepAngle);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(node->localMatrix->m[i], turned.m[i]) << i;
    // Bag and signals follow the sensor base.
    EXPECT_EQ(gate->Bag & 1, 1);

    Park();
    // One frame without a ball is enough to report the exit, clear the bag bit and bring the wire
    // back to step 0.
    Frames();
    EXPECT_EQ(gate->Leaved(), 1u);
    EXPECT_EQ(gate->Bag & 1, 0);
    EXPECT_EQ(wire.step, 0);
}

TEST_F(GatesDemoTest, OneBallIsSeenAlikeStrictOrLenientASecondBallOnlyLenientlyOrWhereItTouches) {
    Start();
    Physics::WireSensor& strict = Wire("wire_1");
    Physics::WireSensor& lenient = Wire("wire_2");
    // Off the middle by 0.015 m, which leaves room for a second ball at +0.015 m. The 0.03 m
    // between them is more than two radii, 0.027 m, so the balls do not touch.
    const Point3_float under(-0.015f, ballRadius, 0.005f);

    // One ball at one place relative to each wire.
    std::vector<int> steps;
    for (Physics::WireSensor* w : {&strict, &lenient}) {
        Park();
        Frames(2);
        Place(0, At(w->worldMatrix, under));
        Frames();
        EXPECT_EQ(w->inside(), 1u);
        EXPECT_EQ(w->entered(), 1u);
        steps.push_back(w->step);
    }
    // With one ball both modes give the same deflection. The cases below reuse this step as their
    // expected value.
    EXPECT_EQ(steps[0], steps[1]);
    ASSERT_GT(steps[0], 0);
    const int step = steps[0];

    // Two balls, the first lifting the wire: a second ball far from it counts only leniently;
    // strictly it counts where it touches the lifted wire.
    Park();
    Frames(2);
    Place(0, At(strict.worldMatrix, under));
    Frames();
    Qo::Fp::Space* node = play->tableModel.findSpaceByName(Qo::PureString("wire_1"));
    // The point must be computed now, while ball 0 holds the wire up, because the node's matrix
    // returns to rest after Park. It lies on wire_1, so only the strict cases can use it.
    const Point3_float onLiftedBar = At(node->currentWorldMatrix(), Point3_float(0.015f, 0.02f, 0));
    struct Case {
        const char* what;
        Physics::WireSensor* wire;
        bool farAway;
        uint32_t inside;
    };
    // Expected masks: 3 is balls 0 and 1 together, 1 is the lifting ball alone.
    const Case cases[] = {
        {"lenient, second ball far away", &lenient, true, 3u},
        {"strict, second ball far away", &strict, true, 1u},
        {"strict, second ball on the lifted wire", &strict, false, 3u},
    };
    for (const Case& c : cases) {
        Park();
        Frames(2);
        Place(0, At(c.wire->worldMatrix, under));
        Place(1, c.farAway ? At(c.wire->worldMatrix, Point3_float(0, ballRadius, 0.3f)) : onLiftedBar);
        Frames();
        EXPECT_EQ(c.wire->inside(), c.inside) << c.what;
        // The second ball never changes the deflection, whether it is counted or not.
        EXPECT_EQ(c.wire->step, step) << c.what;
    }
}

TEST_F(GatesDemoTest, AWireUnderAMovedTurnedParentDetectsTheBallWhereItIsDrawn) {
    Start();
    Physics::WireSensor& wire = Wire("wire_2");
    const Point3_float under(0, ballRadius, 0.005f);
    Qo::Fp::Space* node = play->tableModel.findSpaceByName(Qo::PureString("wire_2"));
    ASSERT_TRUE(node);
    // The registration kept the drawn (world) frame, which differs from the local one.
    EXPECT_GT((Point3_float(wire.worldMatrix.getTranslation()) - Point3_float(wire.matrix.getTranslation()))
                  .lengthSquared(),
              0.01f * 0.01f);
    // A body registered with the local frame would see the ball here and miss it at the second
    // place.
    Place(0, At(wire.matrix, under)); // where the local frame alone puts the wire
    Frames();
    EXPECT_EQ(wire.inside(), 0u);
    Park();
    Frames(2);
    Place(0, At(wire.worldMatrix, under));
    Frames();
    EXPECT_EQ(wire.inside(), 1u);
}

// ---- bodies that cannot bind, teardown ----------------------------------------------------------

TEST_F(GatesDemoTest, ASensorWhoseNodeIsMissingOrShapelessStaysBodilessAndInert) {
    Start();
    struct Case {
        const char* className;
        const char* node;
    };
    // "guide" is a line strip: no collision shape.
    int n = 0;
    for (const Case& c : {Case{"PolySensor", "no_such_node"}, Case{"PolySensor", "guide"},
                          Case{"WireSensor", "no_such_node"}}) {
        const std::string id = "late_" + std::to_string(n++);
        GLSensor* sensor = nullptr;
        if (std::string(c.className) == "PolySensor") {
            // The object is created after the table has started, so the table's own geometry pass
            // has not seen it. The test runs that step by hand below.
            auto* poly = static_cast<PolySensor*>(PolySensor::Create(table.get(), PolySensor::GetDescStatic(),
                                                                     0, GLStr::Ref(id.c_str()), false));
            poly->Geometry = GLStr::Ref(c.node);
            sensor = poly;
        } else {
            auto* wire = static_cast<GLWireSensor*>(GLWireSensor::Create(
                table.get(), GLWireSensor::GetDescStatic(), 0, GLStr::Ref(id.c_str()), false));
            wire->Geometry = GLStr::Ref(c.node);
            sensor = wire;
        }
        // Taken before the attempt, to show that a failed binding leaves nothing registered in the
        // scene.
        const int sensors = play->sensors.getCount(), wires = play->wireSensors.getCount();
        // Capturing starts just before the geometry step, so the one expected line comes from it.
        qotest::LogLines lines(log_sensor);
        sensor->InitializeGeometry();
        EXPECT_EQ(sensor->body, nullptr) << c.node;
        EXPECT_EQ(play->sensors.getCount(), sensors);
        EXPECT_EQ(play->wireSensors.getCount(), wires);
        ASSERT_EQ(lines.lines.size(), 1u) << c.node;
        EXPECT_NE(lines.lines[0].find(c.node), std::string::npos) << lines.lines[0];
        // A sensor without a body may still be switched on and processed by the logic, so each of
        // these calls has to cope with a null body.
        sensor->EnableProcess();
        sensor->Process(dt);
        sensor->OngetInside();
        // The three masks are joined, so the result is 0 only if each of them is.
        EXPECT_EQ(sensor->Inside() | sensor->Entered() | sensor->Leaved(), 0u);
        sensor->DestroyGeometry();
    }
}

TEST_F(GatesDemoTest, TwoTableLivesAndAnInitialisationFailingAfterTheGeometryPassFreeEveryBody) {
    // The bodies are freed by the geometry teardown; the leak checker at exit sees the rest.
    for (int life = 0; life < 2; ++life) {
        // The second round starts in the same test, so state left behind by the first would
        // disturb it.
        Start();
        EXPECT_NE(Get<GLWireSensor>("wire_2")->body, nullptr);
        runner.reset();
    }
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "gates", "gadgets"});
    runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
    moktest::InstallGLTableSteps(*runner, table, &doubles);
    bool geometryBuilt = false;
    // Replaces the step that InstallGLTableSteps has just set, so it must come after that call. It
    // really initialises the table and then reports failure, which makes start() fail at a point
    // where the bodies already exist.
    runner->steps.initialize = [&] {
        table->Initialize();
        geometryBuilt = gltest::Find<GLDiverter>(*table, "diverter")->body != nullptr;
        return false;
    };
    EXPECT_FALSE(runner->start());
    EXPECT_TRUE(geometryBuilt);
    runner.reset();
    // Taking down the host also releases the table after a failed start.
    EXPECT_EQ(table, nullptr);
}

// ---- saves -------------------------------------------------------------------------

std::vector<unsigned char> SaveRecord(GLTarget* object) {
    // The record must fit in 256 bytes. The filler is not zero, so a byte the save skipped could
    // not pass for a written 0. The buffer is then cut to the length really written.
    std::vector<unsigned char> bytes(256, 0xEE);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    object->Save(io, gltest::harnessSaveVersion);
    bytes.resize(io.GetPosition());
    return bytes;
}

TEST_F(GatesDemoTest, AWireSensorSavesItsGeometryAPolygonSensorNever) {
    Start();
    GLWireSensor* wire = Get<GLWireSensor>("wire_1");
    PolySensor* poly = Get<PolySensor>("poly_box");
    const std::vector<unsigned char> wireBytes = SaveRecord(wire);
    const std::vector<unsigned char> polyBytes = SaveRecord(poly);
    const std::string wireText(wireBytes.begin(), wireBytes.end());
    EXPECT_NE(wireText.find("wire_1"), std::string::npos);
    const std::string polyText(polyBytes.begin(), polyBytes.end());
    EXPECT_EQ(polyText.find("poly_box"), std::string::npos);
    // Bitmap (processing flags and Bag differ from their defaults), the flags, Bag.
    EXPECT_EQ(polyBytes, std::vector<unsigned char>({0x07, 1, 1, 0x00, 0x80, 0, 0}));
    // Two bitmap bytes: the same three, Geometry and the points off their defaults (not p1_X,
    // not mok2_mode); then the values, Geometry as a length and its text.
    const std::vector<unsigned char> head = {0xE7, 0x7D, 1,   1,   0x00, 0x80, 0,  0,
                                             6,    'w',  'i', 'r', 'e',  '_',  '1'};
    // 15 bytes of head and eight 4-byte values make 47 bytes. Only the head is compared byte by
    // byte.
    ASSERT_EQ(wireBytes.size(), head.size() + 8 * 4);
    EXPECT_EQ(std::vector<unsigned char>(wireBytes.begin(), wireBytes.begin() + long(head.size())), head);
}

// ---- diverter ----------------------------------------------------------------------------------

struct Hit {
    const Physics::Ball* ball;
    float speed;
    float x; // tells equal speeds apart
    // Exact float equality is right here, since the speeds and positions are copied through and
    // never computed.
    bool operator==(const Hit& o) const { return ball == o.ball && speed == o.speed && x == o.x; }
};

Physics::Ball* FakeBall(int n) {
    // The addresses are 16 bytes apart from 0x1000, so FakeBall(2) is 0x1020: distinct and not
    // null. They serve only as identities and must never be dereferenced, so no physics step may
    // run while they are in the contact list.
    return reinterpret_cast<Physics::Ball*>(uintptr_t(0x1000 + 16 * n));
}

class DiverterDemoTest : public GatesDemoTest {
protected:
    void StartDiverter(int diridVersion = 20) {
        Start(diridVersion);
        mode = Get<GLResourceOwner>("gate_mode");
        diverter = Get<GLDiverter>("diverter");
        face = Get<DiverterInterface>("diverter_if");
        probe = Get<gltest::HarnessProbe>("diverter_contact");
        ASSERT_TRUE(diverter->body);
        // The signal passes a pointer to the contact. The fields a test compares are copied out
        // during the call, so nothing depends on the contact living longer.
        probe->reactions["void"] = [this](gltest::HarnessProbe&, const void* value) {
            const Physics::Contact& c = *static_cast<const Physics::Contact*>(value);
            hits.push_back({c.ball, c.approachSpeed, c.point.x});
        };
    }
    void Write(const std::vector<Hit>& contacts) {
        // The list is replaced and not extended, so each case starts from its own contacts.
        diverter->body->contacts.removeAll();
        for (const Hit& h : contacts) {
            Physics::Contact c;
            c.ball = const_cast<Physics::Ball*>(h.ball);
            c.body = diverter->body;
            c.approachSpeed = h.speed;
            c.point = Point3_float(h.x, 0, 0);
            diverter->body->contacts.add(c);
        }
    }
    // The logic's queues without a physics step, which would empty the list.
    void Queues() { table->PostProcess(dt, true); }
    // Three pairs, side 0 before side 1: the diverter's state, the interface's wish and the body's
    // lock. Side 0 is lockBelow and side 1 lockAbove, so with side 0 blocked the result is true,
    // false, true, false, true, false.
    std::vector<bool> Flags() const {
        return {diverter->State0,
                diverter->State1,
                face->Blocked0,
                face->Blocked1,
                diverter->body->lockBelow != 0,
                diverter->body->lockAbove != 0};
    }

    GLResourceOwner* mode = nullptr;
    GLDiverter* diverter = nullptr;
    DiverterInterface* face = nullptr;
    gltest::HarnessProbe* probe = nullptr;
    std::vector<Hit> hits;
};

TEST_F(DiverterDemoTest, TheBodyTakesTheDiverterTuning) {
    StartDiverter();
    const Physics::Diverter& body = *diverter->body;
    EXPECT_FLOAT_EQ(body.mass, 0.01f);
    // The inverse is stored: 200000 is a moment of inertia of 0.000005.
    EXPECT_FLOAT_EQ(body.inverseMomentOfInertia, 200000.0f);
    EXPECT_FLOAT_EQ(body.centreOfMassOffset, 0.005f);
    EXPECT_FLOAT_EQ(body.friction[0], 0.0f);
    EXPECT_FLOAT_EQ(body.friction[1], 3.0f);
    EXPECT_FLOAT_EQ(body.friction[2], 0.1f);
    EXPECT_FLOAT_EQ(body.contactReportThreshold, 0.0f);
    EXPECT_EQ(body.node, play->tableModel.findSpaceByName(Qo::PureString("diverter_1")));
}

TEST_F(DiverterDemoTest, EachBallIsReportedOnceWithItsHardestContactInFirstMetOrder) {
    StartDiverter();
    mode->Onactivate();
    face->OnsetOn();
    // Reporting happens in the interface's processing, so without this the cases below would see
    // no signal at all.
    ASSERT_TRUE(face->processEnabled);
    Physics::Ball* a = FakeBall(0);
    Physics::Ball* b = FakeBall(1);
    struct Case {
        const char* what;
        std::vector<Hit> contacts, reported;
    };
    std::vector<Hit> many, firstMany;
    // Three balls more than the limit. firstMany keeps those up to the limit, as the expected
    // report.
    for (int n = 0; n < DiverterInterface::maxReportedBalls + 3; ++n) {
        many.push_back({FakeBall(n), 1.0f, float(n)});
        if (n < DiverterInterface::maxReportedBalls)
            firstMany.push_back(many.back());
    }
    many.push_back({FakeBall(2), 5.0f, 99.0f}); // a known ball's harder hit still counts
    // The harder hit takes over the entry in place: ball 2 stays third in the report, now with
    // speed 5.
    firstMany[2] = many.back();
    // In the first case a is met first and its 1 is beaten by 3, while b keeps 2 over the later 1.
    // So a comes out first with x 2, then b with x 1.
    const Case cases[] = {
        {"hardest per ball, first-met order",
         {{a, 1, 0}, {b, 2, 1}, {a, 3, 2}, {b, 1, 3}},
         {{a, 3, 2}, {b, 2, 1}}},
        {"equal speeds keep the earlier", {{b, 2, 0}, {a, 1, 1}, {b, 2, 2}}, {{b, 2, 0}, {a, 1, 1}}},
        {"nothing", {}, {}},
        {"past 128 balls the rest are dropped", many, firstMany},
    };
    for (const Case& c : cases) {
        hits.clear();
        Write(c.contacts);
        Queues();
        // The vectors are compared in order, so a right set of hits in the wrong order fails.
        EXPECT_EQ(hits, c.reported) << c.what;
    }
    // Off: the body keeps its list, nothing is reported.
    face->OnsetOff();
    hits.clear();
    Write({{a, 1, 0}});
    Queues();
    EXPECT_TRUE(hits.empty());
}

TEST_F(DiverterDemoTest, ReportingAllocatesNothing) {
    StartDiverter();
    mode->Onactivate();
    face->OnsetOn();
    // 200 contacts on 150 balls reach both special paths: more balls than the limit, and repeated
    // ones. Contact 150 is ball 0 again, at speed 150 % 7 = 3 against its first 0, so it also
    // replaces an entry.
    std::vector<Hit> contacts;
    for (int n = 0; n < 200; ++n)
        contacts.push_back({FakeBall(n % 150), float(n % 7), float(n)});
    Write(contacts);
    // The probe records into a log; without a receiver only the selection runs.
    GLConnector* connection = face->GetConnection(unsigned(DiverterInterface::SignalcontactIndex()));
    GLTarget* receiver = connection->target;
    connection->target = nullptr;
    long long allocations = 0;
    {
        // The counter lives only around Process, so the vectors and lookups of the test itself are
        // not counted.
        qotest::AllocationCounter counter;
        face->Process(dt);
        allocations = counter.allocations();
    }
    // The receiver is put back before the check, so the table is whole again for its teardown.
    connection->target = receiver;
    EXPECT_EQ(allocations, 0);
}

TEST_F(DiverterDemoTest, SideSlotsNeedARunningOwnerResetOpensAndContinueRestores) {
    StartDiverter();
    using F = std::vector<bool>;
    // Owner idle: nothing changes.
    face->Onside0_Block();
    EXPECT_EQ(Flags(), F({false, false, false, false, false, false}));
    mode->Onactivate();
    face->Onside0_Block();
    // One block reaches all three layers at once: state, wish and lock of side 0.
    EXPECT_EQ(Flags(), F({true, false, true, false, true, false}));
    face->Onside1_Block();
    face->Onside0_Open();
    EXPECT_EQ(Flags(), F({false, true, false, true, false, true}));

    // Another mode opens side 1 while this one is paused; continuing blocks it again.
    mode->Pause(false);
    face->Onside1_Open(); // paused: ignored
    EXPECT_EQ(Flags(), F({false, true, false, true, false, true}));
    // This goes past the interface: the diverter's state and the lock open while the interface
    // still remembers side 1 as blocked. Continue restores the side from that memory.
    diverter->SetSide(1, false);
    mode->Continue();
    EXPECT_EQ(Flags(), F({false, true, false, true, false, true}));

    face->Onside0_Block();
    // Both sides are blocked at this point, so the reset has to open each of them.
    face->Reset();
    EXPECT_EQ(Flags(), F({false, false, false, false, false, false}));
}

TEST_F(DiverterDemoTest, AfterALoadTheBodyFollowsTheSavedStates) {
    StartDiverter();
    mode->Onactivate();
    face->Onside1_Block();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Both sides are turned to the opposite of the save, so that a load which restores the states
    // but not the body's locks would fail.
    face->Onside1_Open();
    face->Onside0_Block();
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_FALSE(diverter->State0);
    EXPECT_TRUE(diverter->State1);
    EXPECT_EQ(diverter->body->lockBelow, 0);
    EXPECT_EQ(diverter->body->lockAbove, 1);
}

// A flap with real balls rolling at it, the table's gravity set through its gravity node.
class FlapDemoTest : public DiverterDemoTest {
protected:
    void StartFlap() {
        StartDiverter();
        Qo::Fp::Space* g = play->tableModel.findSpaceByName(Qo::PureString("gravity"));
        ASSERT_TRUE(g && g->localMatrix);
        // The node's x axis is the gravity: 9.81 m/s^2 on a table sloped by 6.5 degrees.
        g->localMatrix->m[0] = 0;
        // -9.81 * cos(6.5°) = -9.7469 presses onto the table and 9.81 * sin(6.5°) = 1.1105 pulls
        // along +z, which is down the table.
        g->localMatrix->m[1] = -9.746939f;
        g->localMatrix->m[2] = 1.1105233f;
        // Lets the table take over the changed node before a test depends on it.
        Frames();
        flap = diverter->body;
    }
    void Settle() {
        // Both the angle and the swing must be cleared, or the motion from the last case would
        // carry into the next one.
        flap->setAngle(0);
        flap->angularVelocity = Vector3_float();
    }
    Physics::Diverter* flap = nullptr;
};

TEST_F(FlapDemoTest, BallsPassAnOpenSideAndBounceOffABlockedOne) {
    StartFlap();
    constexpr float flapZ = -0.1f;
    struct Case {
        bool block0, block1;
        float speed; // along z: down the table turns the flap below (side 0), up the table above
        bool passes;
    };
    // All four combinations of blocked sides, each with a ball from both directions. A ball should
    // be stopped only by the side it would push the flap into.
    const Case cases[] = {
        {false, false, 0.8f, true}, {false, false, -1.2f, true}, {true, false, 0.8f, false},
        {true, false, -1.2f, true}, {false, true, 0.8f, true},   {false, true, -1.2f, false},
        {true, true, 0.8f, false},  {true, true, -1.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block0 << c.block1 << " speed " << c.speed);
        Park();
        Settle();
        diverter->SetSide(0, c.block0);
        diverter->SetSide(1, c.block1);
        // The side the ball starts on: -1 is up the table. A ball with speed 0.8 therefore starts
        // at z = -0.1 - 0.04 = -0.14 and rolls towards +z.
        const float side = c.speed > 0 ? -1.0f : 1.0f;
        // Park switched gravity off, so it has to be switched on again in each case.
        sim[0]->gravityFactor = 1;
        Place(0, Point3_float(0.1f, ballRadius, flapZ + side * 0.04f), Vector3_float(0, 0, c.speed));
        float beyond = -1, back = -1, lowest = 0, highest = 0;
        // 25 frames are about 0.42 s, in which a ball at 0.8 m/s covers some 0.33 m, far more than
        // the 0.04 m to the flap.
        for (int i = 0; i < 25; ++i) {
            Frames();
            // Multiplying by the side makes both directions alike: beyond is negative before the
            // flap and positive past it, and back is the speed towards the starting side.
            beyond = std::max(beyond, -side * (sim[0]->position.z - flapZ));
            back = std::max(back, side * sim[0]->velocity.z);
            // The extremes are kept over all frames, because the flap may have swung back by the
            // last one.
            lowest = std::min(lowest, flap->angle());
            highest = std::max(highest, flap->angle());
        }
        if (c.passes) {
            // 0.03 m is more than the ball's diameter of 0.027 m, so the whole ball is past the
            // flap's line.
            EXPECT_GT(beyond, 0.03f) << "the ball is through";
            EXPECT_GT(c.speed > 0 ? -lowest : highest, 0.5f) << "the flap swung open its way";
        } else {
            EXPECT_LT(beyond, 0.0f) << "the ball stays on its side";
            EXPECT_GT(back, 0.1f) << "and rebounds";
            // The flap stops at rest where it would cross into the blocked side.
            EXPECT_GE(lowest, -Physics::Diverter::lockWindow);
            EXPECT_LE(highest, Physics::Diverter::lockWindow);
        }
    }
}

TEST_F(FlapDemoTest, BlockingTheSideAFlapStandsOpenOnStopsOnlyItsNextCrossing) {
    StartFlap();
    Park();
    Settle();
    // The flap already stands open on side 0 when that side is blocked, so the block comes too
    // late to keep it shut.
    flap->setAngle(-0.5f);
    diverter->SetSide(0, true);
    Frames();
    EXPECT_LT(flap->angle(), -0.3f) << "not snapped shut";
    bool crossedUp = false;
    // 120 frames are 2 s, time for the flap to swing back through rest, rise on the other side and
    // return.
    for (int i = 0; i < 120; ++i) {
        Frames();
        crossedUp = crossedUp || flap->angle() > 0.1f;
    }
    EXPECT_TRUE(crossedUp) << "it swings back through rest freely";
    // Coming from the open side 1, it meets the lock at angle 0 and stays there.
    EXPECT_NEAR(flap->angle(), 0.0f, 1e-4f) << "and stops at its next crossing into the blocked side";
    EXPECT_NEAR(flap->signedSpeed(), 0.0f, 1e-3f);
}

// ---- billboard gadgets ----------------------------------------------------------------------------

class GadgetsDemoTest : public GatesDemoTest {
protected:
    void StartGadgets(int diridVersion = 20) {
        Start(diridVersion);
        manager = Get<BigyoManager>("screens");
        a = Get<GLBigyo>("gadget_a");
        b = Get<GLBigyo>("gadget_b");
        sign = Get<GLBigyo>("sign");
        ASSERT_TRUE(manager->bigyo);
        // Borrowed from the manager, so it has to be fetched again after each Start.
        set = manager->bigyo;
    }
    Bigyo::Node& Part(int geometry, int part) { return set->geometries[geometry]->nodes[part]; }
    // A copy, so the whole state list can be compared with one expectation.
    std::vector<int> States() const { return {manager->BigyoStates.begin(), manager->BigyoStates.end()}; }

    BigyoManager* manager = nullptr;
    GLBigyo *a = nullptr, *b = nullptr, *sign = nullptr;
    Bigyo* set = nullptr;
};

TEST_F(GadgetsDemoTest, GadgetsRegisterTheirGeometriesAndFrameNames) {
    StartGadgets();
    // The index is the order in which the gadgets registered with the manager. It also selects the
    // entry in BigyoStates.
    EXPECT_EQ(a->geometryIndex, 0);
    EXPECT_EQ(b->geometryIndex, 1);
    EXPECT_EQ(sign->geometryIndex, 2);
    ASSERT_EQ(set->geometries.getCount(), 3);
    EXPECT_EQ(set->geometries[0]->name, Qo::String("screen"));
    EXPECT_EQ(set->geometries[2]->name, Qo::String("sign"));
    EXPECT_EQ(set->geometries[0]->nodes.getCount(), 4);
    EXPECT_EQ(set->geometries[2]->nodes.getCount(), 2);
    EXPECT_EQ(set->geometries[0]->backgrounds.getCount(), 3);
    EXPECT_EQ(set->geometries[0]->foregrounds.getCount(), 5);
    EXPECT_EQ(set->geometries[1]->backgrounds.getCount(), 0);
    EXPECT_FLOAT_EQ(set->geometries[0]->backgroundFrameTime, 0.1f);
    // Each frame's slot is the texture named by the stem and the four-digit frame number.
    const std::string directory(play->getDirectory().getText(), play->getDirectory().getLength());
    auto slotOf = [&](const std::string& name) {
        return Qo::bitmapRepository.findTexture(Qo::PureString((directory + name).c_str()));
    };
    struct Frames {
        const Qo::DynamicArray<Bigyo::TextureHandle>& frames;
        const char* stem;
    };
    for (const Frames& f : {Frames{set->geometries[0]->backgrounds, "gadgets/bg_"},
                            Frames{set->geometries[0]->foregrounds, "gadgets/fg_"},
                            Frames{set->geometries[2]->foregrounds, "gadgets/fg_"}})
        for (int i = 0; i < f.frames.getCount(); ++i) {
            char name[32];
            // Frame 2 of the backgrounds, for example, is "gadgets/bg_0002.qot".
            std::snprintf(name, sizeof name, "%s%04d.qot", f.stem, i);
            // Checked apart from the equality below, which two failed lookups with the same
            // negative result could also meet.
            EXPECT_GE(f.frames[i].slot, 0) << name;
            EXPECT_EQ(f.frames[i].slot, slotOf(name)) << name;
        }
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    // The logic marks "nothing visible" with INT32_MIN, while the geometry set uses -1.
    EXPECT_EQ(manager->VisibleObj, INT32_MIN);
    EXPECT_EQ(set->visibleGeometry, -1);
}

TEST_F(GadgetsDemoTest, PlayClampsThePartShowsTheGadgetAndKeepsTheOthersFrames) {
    StartGadgets();
    a->Onplay(7);
    a->Onplay(-2);
    // With four parts, 7 is clamped to part 3 and -2 to part 0. Each started part sets its bit,
    // giving 0b1001.
    EXPECT_EQ(States(), std::vector<int>({0b1001, 0, 0}));
    EXPECT_TRUE(Part(0, 3).running);
    EXPECT_TRUE(Part(0, 0).running);
    EXPECT_EQ(set->visibleGeometry, 0);
    set->process(0.1f);
    set->process(0.1f);
    EXPECT_EQ(Part(0, 0).frame, 2);
    // Starting a part of b also makes b the visible gadget, so a is hidden from here on.
    b->Onplay(1);
    EXPECT_EQ(manager->VisibleObj, 1);
    EXPECT_EQ(set->visibleGeometry, 1);
    set->process(0.1f);
    EXPECT_EQ(Part(0, 0).frame, 2); // hidden: not animated, kept
    a->OnsetVisible();
    EXPECT_EQ(set->visibleGeometry, 0);
    // OnsetVisible only changes what is shown. The started parts of both gadgets stay as they
    // were.
    EXPECT_EQ(States(), std::vector<int>({0b1001, 0b10, 0}));
}

TEST_F(GadgetsDemoTest, FramesLoopFromOneAnUnloopedPartHoldsItsEndUntilReSet) {
    StartGadgets();
    // Looped, 5 foregrounds at 10 per second; 3 backgrounds at 10 per second.
    a->Onplay(0);
    std::vector<int> frames, backgrounds;
    for (int i = 0; i < 7; ++i) {
        // Recorded before the step, so the first entry is the frame shown right after play.
        frames.push_back(Part(0, 0).frame);
        backgrounds.push_back(set->geometries[0]->backgroundFrame);
        set->process(0.1f);
    }
    // After frame 4 the foreground returns to 1 and not to 0, so frame 0 is shown just once. The
    // background loop does include its frame 0.
    EXPECT_EQ(frames, std::vector<int>({0, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(backgrounds, std::vector<int>({0, 1, 2, 0, 1, 2, 0}));

    // Unlooped, 2 frames: holds the last, a second play does not restart it, ReSet does.
    b->Onplay(0);
    set->process(0.1f);
    set->process(0.1f);
    EXPECT_EQ(Part(1, 0).frame, 1);
    EXPECT_FALSE(Part(1, 0).running);
    // The part's bit is still set from the first play, so this call finds it started and leaves
    // its frame alone.
    b->Onplay(0);
    set->process(0.1f);
    EXPECT_EQ(Part(1, 0).frame, 1);
    b->OnReSet();
    EXPECT_EQ(Part(1, 0).frame, 0);
    EXPECT_FALSE(Part(1, 0).running);
    // Clearing the bit is what allows a later play to start the part again.
    EXPECT_EQ(States()[1], 0);

    // One frame stays on frame 0, looped or not.
    sign->Onplay(1);
    set->process(0.1f);
    set->process(0.1f);
    EXPECT_EQ(Part(2, 1).frame, 0);
}

TEST_F(GadgetsDemoTest, ResetHidesEverythingAndClearsTheStartedParts) {
    StartGadgets();
    a->Onplay(1);
    sign->Onplay(0);
    // The reset reaches every gadget: a has a hidden running part and sign is the one shown.
    manager->Reset();
    EXPECT_EQ(set->visibleGeometry, -1);
    EXPECT_EQ(manager->VisibleObj, INT32_MIN);
    EXPECT_EQ(States(), std::vector<int>({0, 0, 0}));
    EXPECT_FALSE(Part(0, 1).running);
}

TEST_F(GadgetsDemoTest, ALoadReplaysTheStartedPartsAndShowsTheSavedGeometryFromVersion12) {
    struct Case {
        int dirid;
        int visible; // after the load
    };
    // From version 12 the saved visible gadget, sign at index 2, is shown. Before it, replaying
    // the started parts decides: b at index 1 is the last gadget with any, so it stays visible.
    for (const Case& c : {Case{12, 2}, Case{11, 1}}) {
        StartGadgets(c.dirid);
        a->Onplay(1);
        b->Onplay(0);
        b->Onplay(2);
        sign->OnsetVisible();
        set->process(0.1f); // the sign animates; the others stay where they are
        const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
        // The table is moved away from the save, and part 3 of a is started, which the save does
        // not contain. The load has to stop it again.
        manager->Reset();
        a->Onplay(3);
        set->process(0.1f);
        ASSERT_TRUE(gltest::LoadEngine(*table, bytes)) << c.dirid;
        EXPECT_EQ(States(), std::vector<int>({0b10, 0b101, 0})) << c.dirid;
        for (const auto& [g, p] : {std::pair<int, int>{0, 1}, {1, 0}, {1, 2}}) {
            EXPECT_TRUE(Part(g, p).running) << c.dirid << " " << g << p;
            // The replay starts the parts from the beginning.
            EXPECT_EQ(Part(g, p).frame, 0) << c.dirid << " " << g << p;
        }
        EXPECT_FALSE(Part(0, 3).running) << c.dirid;
        EXPECT_EQ(manager->VisibleObj, c.visible) << c.dirid;
        EXPECT_EQ(set->visibleGeometry, c.visible) << c.dirid;
        // The host and then the table are released, so the next round loads its own version into a
        // fresh table.
        runner.reset();
        table.reset();
    }
}

TEST_F(GadgetsDemoTest, LoadedStatesOfAnotherShapeGiveDefinedResults) {
    StartGadgets();
    struct Case {
        const char* what;
        std::vector<int> loaded;
        int visible;
        std::vector<int> states;
        int shown;
    };
    // A short list is padded with 0 and a long one cut to the three gadgets. A visible index of 7
    // has no geometry, so nothing is shown.
    const Case cases[] = {
        {"shorter states", {0b1}, 0, {0b1, 0, 0}, 0},
        {"longer states", {0, 0b10, 0, 0b1111}, 1, {0, 0b10, 0}, 1},
        {"visible past the gadgets", {0b1, 0, 0}, 7, {0b1, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        // The manager is filled by hand the way a load would leave it, and PostLoad then has to
        // bring it into shape.
        manager->BigyoStates.removeAll();
        for (int v : c.loaded)
            manager->BigyoStates.add(v);
        manager->VisibleObj = c.visible;
        EXPECT_FALSE(manager->PostLoad());
        EXPECT_EQ(States(), c.states) << c.what;
        EXPECT_EQ(set->visibleGeometry, c.shown) << c.what;
    }
}

TEST(Gadgets, BadCountsStemsAndAMissingManagerGiveDefinedResults) {
    gltest::TestEngine engine;
    gltest::Snippet snippet({"BigyoManager", "Bigyo"});
    snippet.Object("screens", "BigyoManager").Text("screens", "geometry_base", "screen");
    // An empty count means that the property is not set at all, as the loop below shows.
    const std::pair<const char*, const char*> parts[] = {
        {"parts_0", "0"}, {"parts_33", "33"}, {"parts_unset", ""}};
    for (const auto& [key, count] : parts) {
        snippet.Object(key, "Bigyo").Property(key, "bigyoManager", "screens");
        if (*count)
            snippet.Property(key, "Foreground_NumOfParts", count);
    }
    snippet.Object("huge", "Bigyo")
        .Property("huge", "bigyoManager", "screens")
        .Property("huge", "Foreground_NumOfParts", "1")
        .Text("huge", "Foreground_base", "gadgets/fg_")
        .Property("huge", "Foreground_frames", "1000000000000")
        .Text("huge", "Background_base", "../secret_")
        .Property("huge", "Background_frames", "2");
    // Without a bigyoManager the gadget has nothing to register with, so its geometry index stays
    // -1.
    snippet.Object("orphan", "Bigyo").Property("orphan", "Foreground_NumOfParts", "2");
    // The capture must start before the load, since the messages come while the objects are
    // initialised.
    qotest::LogLines lines(log_diverter);
    EXPECT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* manager = gltest::Find<BigyoManager>(engine, "screens");
    auto gadget = [&](const char* key) { return gltest::Find<GLBigyo>(engine, key); };
    ASSERT_TRUE(manager && manager->bigyo);
    EXPECT_EQ(gadget("parts_0")->partCount, 0);
    // Clamped to 32, the number of bits in the int that records the started parts.
    EXPECT_EQ(gadget("parts_33")->partCount, 32);
    EXPECT_EQ(gadget("parts_unset")->partCount, 0);
    EXPECT_EQ(manager->bigyo->geometries[1]->nodes.getCount(), 32);
    EXPECT_EQ(gadget("orphan")->geometryIndex, -1);
    auto logged = [&](const std::string& what) {
        int n = 0;
        for (const std::string& line : lines.lines)
            n += line.find(what) != std::string::npos;
        return n;
    };
    // The counts 0, 33 and the unset one are each reported. The 1 of huge and the 2 of orphan are
    // in range.
    EXPECT_EQ(logged("part count outside 1..32"), 3);
    // 9999 is the largest number that the four digits of a frame name can hold.
    EXPECT_EQ(logged("9999 used"), 1);
    EXPECT_EQ(logged("frame name refused"), 1);
    EXPECT_EQ(logged("orphan: no bigyoManager"), 1);

    // No parts: play only shows the gadget. 33 parts: the highest bit is part 31.
    gadget("parts_0")->Onplay(5);
    EXPECT_EQ(manager->VisibleObj, 0);
    EXPECT_EQ(manager->BigyoStates[0], 0);
    gadget("parts_33")->Onplay(40);
    // Part 40 is clamped to 31, whose bit is the sign bit of the int. The cast avoids comparing a
    // negative value with the unsigned constant.
    EXPECT_EQ(uint32_t(manager->BigyoStates[1]), 0x80000000u);
    // All three slots must do nothing on a gadget without a manager. The checks below show that
    // the manager's visible gadget and list are unchanged.
    gadget("orphan")->Onplay(1);
    gadget("orphan")->OnReSet();
    gadget("orphan")->OnsetVisible();
    EXPECT_EQ(manager->VisibleObj, 1);
    // One entry each for parts_0, parts_33, parts_unset and huge. orphan adds none.
    EXPECT_EQ(manager->BigyoStates.count, 4);
}

} // namespace
