// The "balls" fragment on the demo table: the ball objects and their simulated balls, the
// slow box, the launcher base and the ball manager's queries, registration order, contact
// relay, slots and save mirrors. Probes record the signals.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/DescribeTarget.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace moktest {
namespace {

// The real ball manager, score board and arcade-effect objects; the table's own controller
// unless the test records the rumbles on the double.
struct BallsDoubles : Doubles {
    // Resolve reads this flag while the table is being built, so a test that wants the rumbles
    // recorded has to set it before Start().
    bool recordRumble = false;
    // The base call fills in every double first and the lines after it take some out again.
    // Calling the base last would put the doubles back in place of the table's own objects.
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        if (!recordRumble)
            s.controller = nullptr;
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
    }
};

using qotest::DemoGui;

// Each test calls Start() itself, because the logic version and the tweaks differ between tests
// and have to be fixed before the table is built. After that a test drives the objects directly or
// through Call(), and reads the signals back from the probes' shared log.
class BallsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        // The seam is global but points at a member of this fixture, so TearDown() resets it
        // before the member goes away.
        Seams::current.gui = &gui;
        ClearLog();
    }
    // The runner goes first, while the GUI seam it was started with is still installed. The probe
    // log and the process manager outlive a test, so both are emptied here to keep one test's
    // state out of the next.
    void TearDown() override {
        runner.reset();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        ClearLog();
        qotest::ModelFixture::TearDown();
    }
    // Builds the table from the "physics" and "balls" fragments without a GPU, then looks up the
    // manager, the three balls and their simulated balls. A missing object fails here, so the
    // tests can use the pointers without further checks. It may run again in one test once runner
    // and table have been reset.
    void Start(int diridVersion = 20, const MOKTweaks& tweaks = MOKTweaks()) {
        qotest::DemoTable demo;
        demo.meta.diridVersion = diridVersion;
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(*runner, table, &doubles, 0, tweaks);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        manager = Get<BallManager>("balls");
        for (int i = 0; i < 3; ++i) {
            ball[i] = Get<GLBall>(("ball_" + std::to_string(i)).c_str());
            ASSERT_TRUE(ball[i]);
            sim[i] = ball[i]->GetPhysicsBall();
            ASSERT_TRUE(sim[i]) << i;
        }
        ASSERT_TRUE(manager);
        // Signals sent while the table starts are dropped, so a test's expected log begins with
        // its own first action.
        ClearLog();
    }
    // This uses EXPECT because gtest's ASSERT macros need a function returning void. The null
    // still reaches the caller, which asserts on it where a crash would otherwise follow.
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // Callers pass a value of the type listed for the slot in the descriptor tests: a float for
    // setMass, a bool for physics, a long long for Qo::s64. A void slot gets 0LL as a placeholder.
    // A misspelt slot name becomes a test failure instead of a call that quietly does nothing.
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    // A log line reads probe, dot, signal type, equals sign, value, as in
    // "ball_0_mass.float=0.12". A void signal is logged with the value 0.
    static std::vector<std::string> Log() { return gltest::HarnessProbe::LogLines(); }
    static void ClearLog() { gltest::HarnessProbe::Log().clear(); }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    BallsDoubles doubles;
    // Members are destroyed in reverse order, so the runner goes before the table, and the table
    // before the doubles and the GL interface declared above it.
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    BallManager* manager = nullptr;
    // These are plain lookups that Start() refreshes. The tests that loop over versions depend on
    // that, since they destroy the table between rounds.
    GLBall* ball[3] = {};
    Physics::Ball* sim[3] = {};
};

// ---- descriptors --------------------------------------------------------------------------------

TEST_F(BallsDemoTest, BallSlowBoxAndLauncherBaseListTheirMembersInOrder) {
    Start();
    // The whole text is compared, so a renamed, added or reordered member fails here, and so does
    // a changed type or default. Properties come first, then slots, then signals.
    EXPECT_EQ(DescribeTarget("Ball"), "Captured bool False 3\n"
                                      "ActiveSave bool True 3\n"
                                      "index s64 None 2\n"
                                      "ballMaterialID s64 0 2\n"
                                      "defaultRestitutionCoefficient float 1.000000 2\n"
                                      "gravityMultiplier float 1.000000 2\n"
                                      "defaultSlow SlowBox None 2\n"
                                      "Geometry GLStr None 2\n"
                                      "defaultShadowLevel GLStr \"default_shadow\" 2\n"
                                      "defaultPhysics bool True 2\n"
                                      "Mass float 120.000000 2\n"
                                      "Radius float 0.013500 2\n"
                                      "slot getIndex void\n"
                                      "slot physics bool\n"
                                      "slot getMass void\n"
                                      "slot setMass float\n"
                                      "slot setGravityMultiplier float\n"
                                      "signal Index Qo::s64\n"
                                      "signal mass float\n"
                                      "signal BallContact Physics::Contact\n");
    EXPECT_EQ(DescribeTarget("SlowBox"),
              "v0 float 0.000000 2\nv1 float 0.000000 2\nv2 float 0.000000 2\n"
              "angular_v0 float 0.000000 2\nangular_v1 float 0.000000 2\nangular_v2 float 0.025000 2\n"
              "slot setup Qo::s64\n");
    // The launcher base has properties but neither slots nor signals, so the text ends after
    // ballHouse.
    EXPECT_EQ(DescribeTarget("LauncherBase"), "AutoLaunch bool False 3\n"
                                              "launchReq int 0 3\n"
                                              "LaunchSequenceInitiated int 0 3\n"
                                              "ballHouse Sensor None 2\n");
}

TEST_F(BallsDemoTest, OutletsAndTheExplosionListTheirMembersInOrder) {
    Start();
    // The common base of the outlets declares no members of its own, which gives an empty
    // description.
    EXPECT_EQ(DescribeTarget("BalloutBase"), "");
    EXPECT_EQ(DescribeTarget("Ballout"), "Priority s64 0 2\n"
                                         "signal ballout void\n");
    // The signal here is spelt "Ballout", while the plain outlet above spells it "ballout". The
    // comparison is case-sensitive, so the two must stay different.
    EXPECT_EQ(DescribeTarget("OwnedBallout"), "owner ResourceOwnerBase None 2\n"
                                              "signal Ballout void\n");
    EXPECT_EQ(DescribeTarget("Explosion"), "Geometry GLStr None 2\n"
                                           "MaxZ_distance float 999.000000 2\n"
                                           "Power float 1.000000 2\n"
                                           "Radius float 1.000000 2\n"
                                           "slot explode void\n");
}

TEST_F(BallsDemoTest, BallManagerAppendsToTheExtraBallHandler) {
    Start();
    // Member names are compared exactly as spelt, ActualyCalculatedBallsLeftOnThePlayfiled
    // included. The v14 after ballsContactCalculation is the one version mark in the list; the
    // save test further down loads that property on both sides of the limit.
    EXPECT_EQ(DescribeTarget("BallManager"), "Limit int 0 2\n"
                                             "Reached int 0 2\n"
                                             "ExtraPerBall s64 2 2\n"
                                             "LegalState int 0 3\n"
                                             "DotmatrixVisible bool False 3\n"
                                             "BallCollisionNudgeLimit float 0.000000 3\n"
                                             "BallsLeft int 0 3\n"
                                             "Players int 0 3\n"
                                             "Player int 0 3\n"
                                             "Run bool False 3\n"
                                             "Spec bool False 3\n"
                                             "PlayerChange int 0 3\n"
                                             "ActualyCalculatedBallsLeftOnThePlayfiled int None 3\n"
                                             "BalloutAt int 0 3\n"
                                             "ScoreDisplaySetup ScoreDisplaySetup None 3\n"
                                             "ballsContactCalculation bool False 2 v14\n"
                                             "dotmatrixDefaultPosition int \"TopLeft\" 2\n"
                                             "noBalls s64 3 2\n"
                                             "DMI DMInterface None 2\n"
                                             "replayValue s64 0 2\n"
                                             "DefaultScoreDisplaySetup ScoreDisplaySetup None 2\n"
                                             "slot setExtraPerBall Qo::s64\n"
                                             "slot ballout Qo::s64\n"
                                             "slot startGame Qo::s64\n"
                                             "slot debugBallReset void\n"
                                             "slot balloutFinished void\n"
                                             "slot penaltyFinished void\n"
                                             "slot setBallPerGame Qo::s64\n"
                                             "slot gameOverPrepared void\n"
                                             "slot setBallsContactCalculation bool\n"
                                             "signal extraBall void\n"
                                             "signal shootAgain void\n"
                                             "signal penalty Qo::s64\n"
                                             "signal startBallOutGame void\n"
                                             "signal manualLaunchNeed void\n"
                                             "signal gameOver void\n"
                                             "signal StartStartGameGame void\n"
                                             "signal networkWaitingMessage void\n"
                                             "signal autoLaunchNeed void\n"
                                             "signal hideBall Qo::s64\n"
                                             "signal ballsLeftOnThePlayfield Qo::s64\n"
                                             "signal playerSelected Qo::s64\n"
                                             "signal shutdownSequenceInitiated void\n"
                                             "signal prepareGameOver void\n"
                                             "signal RESET void\n"
                                             "signal PIP_Config_Changed Qo::s64\n");
}

// ---- balls --------------------------------------------------------------------------------------

TEST_F(BallsDemoTest, BallsRegisterInIndexOrderWhateverTheirDeclarationOrder) {
    Start();
    // Ball 1 is declared first but waits for ball 0: the scene holds them by number.
    EXPECT_EQ(ball[2]->index, 2);
    const Physics::Scene& scene = table->GetPlayTable()->physicsScene;
    ASSERT_EQ(scene.balls.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.balls[i], sim[i]) << i;
        // The mask is one bit per ball number: 1, 2 and 4 for balls 0 to 2. Together they give
        // 0x7, the free-ball mask that the capture test starts from.
        EXPECT_EQ(sim[i]->mask, 1u << i);
        EXPECT_EQ(table->GetBall(i), ball[i]);
    }
    // Parameters and the shadow height of "default_shadow".
    EXPECT_FLOAT_EQ(sim[0]->radius, 0.0135f);
    // The Mass property is a thousand times the physics unit: 120 becomes 0.12, whose inverse is
    // 1000 / 120, about 8.33.
    EXPECT_FLOAT_EQ(sim[0]->inverseMass, 1000.0f / 120.0f);
    // This is the inverse of a solid sphere's inertia, 2/5 r^2, without the mass: 0.4 * 0.0135^2
    // is 0.0000729, so the value is about 13717. Changing the mass alone would not alter this
    // expectation.
    EXPECT_FLOAT_EQ(sim[0]->inverseInertia, 1.0f / (0.4f * 0.0135f * 0.0135f));
    Qo::Fp::Space* shadow = table->GetSpaceByName(Qo::PureString(qotest::demo::default_shadow));
    ASSERT_TRUE(shadow);
    // Row 3 of the world matrix holds the translation, so element (3, 1) is the y coordinate of
    // the shadow space.
    EXPECT_FLOAT_EQ(ball[0]->GetDefaultShadowHeight(), shadow->currentWorldMatrix()(3, 1));
    EXPECT_FLOAT_EQ(sim[0]->shadowHeight, shadow->currentWorldMatrix()(3, 1));
}

// A ball waits for the lower numbers: declared 4 then 3, the first has no simulated ball until
// the second arrives; the scene then holds both by number.
TEST_F(BallsDemoTest, ABallGetsItsSimulatedBallOnlyOnceEveryLowerNumberHasOne) {
    Start();
    const Physics::Scene& scene = table->GetPlayTable()->physicsScene;
    // Adds a ball to the running table but stops before InitializeGeometry(), so the test chooses
    // the order in which the balls arrive. Number and geometry are set beforehand because that
    // call registers the ball under its number.
    auto add = [&](int n) {
        const std::string id = "late_ball_" + std::to_string(n);
        const GLStr key = table->Allocate(id.c_str(), unsigned(id.size()));
        GLBall* b = dynamic_cast<GLBall*>(table->AddObject(GLStr::Ref("Ball"), key, key, false));
        EXPECT_TRUE(b) << n;
        if (b) {
            b->index = n;
            b->SetGeometry(GLStr::Ref(qotest::demo::ballModel));
        }
        return b;
    };
    GLBall* four = add(4);
    GLBall* three = add(3);
    ASSERT_TRUE(four && three);
    // Balls 0 to 2 are simulated and 3 is missing, so ball 4 is known to the table by number but
    // gets no simulated ball, and the scene still holds three.
    four->InitializeGeometry();
    EXPECT_EQ(table->GetBall(4), four);
    EXPECT_EQ(four->GetPhysicsBall(), nullptr);
    EXPECT_EQ(scene.balls.count, 3);
    // Ball 3 closes the gap. Its own initialization also creates the simulated ball that 4 was
    // waiting for, so the count goes from 3 straight to 5.
    three->InitializeGeometry();
    ASSERT_TRUE(three->GetPhysicsBall());
    ASSERT_TRUE(four->GetPhysicsBall());
    ASSERT_EQ(scene.balls.count, 5);
    EXPECT_EQ(scene.balls[3], three->GetPhysicsBall());
    EXPECT_EQ(scene.balls[4], four->GetPhysicsBall());
    EXPECT_EQ(four->GetPhysicsBall()->mask, 1u << 4);
}

TEST_F(BallsDemoTest, MassSlotsUseThePhysicsUnitAndRefuseNonPositiveValues) {
    Start();
    Call(ball[0], "getMass", 0LL);
    // The slot takes the physics unit, unlike the property: 0.2 here corresponds to a Mass of 200.
    Call(ball[0], "setMass", 0.2f);
    Call(ball[0], "getMass", 0LL);
    {
        qotest::LogLines lines(log_table); // the refusal is logged (and its text must stay valid)
        // NaN needs its own case because it compares false with everything, so a bare "value <= 0"
        // test would let it through. Infinity is positive and has to be refused separately as
        // well.
        for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY})
            Call(ball[0], "setMass", bad);
        int refused = 0;
        for (const std::string& line : lines.lines)
            refused += line.find("refused") != std::string::npos;
        // One refusal is expected for each of the four bad values, so a value that was dropped
        // without a log line would show up here.
        EXPECT_EQ(refused, 4);
    }
    Call(ball[0], "getMass", 0LL);
    // The three readings are the starting mass, the mass after setMass, and the mass after the
    // four refused calls, which is still 0.2.
    EXPECT_EQ(Log(), (std::vector<std::string>{"ball_0_mass.float=0.12", "ball_0_mass.float=0.2",
                                               "ball_0_mass.float=0.2"}));
    // The slot changed the simulated ball only; the property keeps the configured 120. The gravity
    // slot below follows the same split.
    EXPECT_FLOAT_EQ(ball[0]->Mass, 120.0f);
    // The direct setters refuse bad values too and leave the old property in place, here for a
    // negative mass and a NaN radius.
    ball[1]->SetMass(-5.0f);
    ball[1]->SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(ball[1]->Mass, 120.0f);
    EXPECT_FLOAT_EQ(ball[1]->Radius, 0.0135f);

    Call(ball[0], "setGravityMultiplier", 0.25f);
    EXPECT_FLOAT_EQ(sim[0]->gravityFactor, 0.25f);
    EXPECT_FLOAT_EQ(ball[0]->gravityMultiplier, 1.0f);
    Call(ball[2], "getIndex", 0LL);
    EXPECT_EQ(Log().back(), "ball_2_index.Qo::s64=2");
}

TEST_F(BallsDemoTest, CapturedBallsLeaveTheFreeSetAndResetRestoresDragAndActivity) {
    Start();
    EXPECT_EQ(table->GetBallMask(), 0x7u);
    EXPECT_EQ(manager->BallsInGame(), 3);
    ball[1]->BallCaptured(true);
    // Capturing ball 1 clears its bit: 0x7 without 0x2 leaves 0x5. The manager's BallsInTable()
    // reports the same set.
    EXPECT_EQ(table->GetBallMask(), 0x5u);
    EXPECT_EQ(manager->BallsInTable(), 0x5u);
    EXPECT_EQ(manager->BallsInGame(), 2);
    sim[2]->active = 0; // free but not simulated: not in play
    EXPECT_EQ(manager->BallsInGame(), 1);
    sim[2]->active = 1;

    // Every component gets a different value, so the checks after Reset() can tell an untouched
    // drag from one that was overwritten.
    sim[0]->angularDrag = Qo::Vector3_float(1, 2, 3);
    sim[0]->linearDrag = Qo::Vector3_float(4, 5, 6);
    Call(ball[0], "physics", false);
    EXPECT_EQ(sim[0]->active, 0);
    // Reset() clears ball 0's linear drag but leaves its angular drag as set, and switches the
    // simulation back on after the "physics" slot turned it off. Ball 1 ends up with a linear drag
    // of 0.5, the figure the "slow" box gives in the slow-box test.
    ball[0]->Reset();
    ball[1]->Reset();
    EXPECT_EQ(sim[0]->linearDrag.x, 0.0f);
    EXPECT_EQ(sim[0]->linearDrag.z, 0.0f);
    EXPECT_EQ(sim[0]->angularDrag.y, 2.0f);
    EXPECT_EQ(sim[0]->active, 1);
    EXPECT_FLOAT_EQ(sim[1]->linearDrag.x, 0.5f);
    // Reset() also released ball 1, so its bit is back in the free set.
    EXPECT_EQ(table->GetBallMask(), 0x7u);
}

TEST_F(BallsDemoTest, WithoutTheArcadeBitEveryCollisionThresholdIsAThousand) {
    Start();
    MaterialPhysicsDescriptor* rubber = Get<MaterialPhysicsDescriptor>("mat_rubber");
    ASSERT_TRUE(rubber);
    ASSERT_GE(rubber->materialIndex, 0);
    // The material's index selects the entry in the ball's collision emitters. The check above
    // matters because a negative index would read outside the list.
    const int slot = rubber->materialIndex;
    // The collision entry uses the same emitter as the ball's attached "spark" particle, so the
    // two are compared by identity and not by settings.
    EXPECT_EQ(sim[0]->collisionEmitters[slot].emitter,
              sim[0]->attachedEmitters[sim[0]->particleIndex(Qo::PureString(qotest::demo::spark))].emitter);
    // With bit 0 clear the threshold becomes 1000; setting the bit again brings back the
    // material's own 0.5, so the configured value must survive the switch.
    ball[0]->SetArcadeFXs(0);
    EXPECT_EQ(sim[0]->collisionEmitters[slot].threshold, 1000.0f);
    ball[0]->SetArcadeFXs(1);
    EXPECT_FLOAT_EQ(sim[0]->collisionEmitters[slot].threshold, 0.5f);
}

TEST_F(BallsDemoTest, ABallsRecordComesBackThroughItsPostLoadButNotInTheHotSeatSaveMode) {
    Start();
    // Captured is the first property in the ball's descriptor, as the descriptor test lists it.
    // Reordering that list would make this look at another property.
    GLPropertyDesc& captured = ball[0]->desc->properties[0];
    EXPECT_TRUE(ball[0]->IsPropertySerializable(captured));
    // The ball's own steps around its record, as the engine runs them.
    auto save = [&](GLBall* b) {
        std::vector<unsigned char> area(256);
        // PreSave() has to come before Save(): it copies the simulated ball's active flag into
        // ActiveSave, which is what the record carries.
        b->PreSave();
        DataBufferIOHandler io(area.data(), int(area.size()));
        b->Save(io, gltest::harnessSaveVersion);
        // The area is cut to the bytes actually written, so its size is the length of the record
        // and can be compared with the position after loading.
        area.resize(io.GetPosition());
        return area;
    };
    auto load = [&](GLBall* b, std::vector<unsigned char> bytes) {
        bytes.resize(bytes.size() + 16); // room beyond the record: it must not be read
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        // PostLoad() is left out on purpose, so the test can look at the state between reading the
        // record and applying it.
        b->Load(io, gltest::harnessSaveVersion);
        return io.GetPosition();
    };

    // Captured and out of the physics: both come back, the physics flag and the free-ball set
    // only through PostLoad.
    ball[1]->BallCaptured(true);
    sim[1]->active = 0;
    const std::vector<unsigned char> record = save(ball[1]);
    EXPECT_FALSE(ball[1]->ActiveSave);
    // All three values are turned round before loading. Otherwise the checks would pass even if
    // the load did nothing.
    ball[1]->BallCaptured(false);
    sim[1]->active = 1;
    ball[1]->ActiveSave = true;
    EXPECT_EQ(load(ball[1], record), record.size());
    EXPECT_TRUE(ball[1]->Captured);
    EXPECT_FALSE(ball[1]->ActiveSave);
    // Load() has filled the two properties, but the simulation and the free set still show the old
    // state: active, and all three bits set.
    EXPECT_EQ(sim[1]->active, 1);
    EXPECT_EQ(table->GetBallMask(), 0x7u);
    // PostLoad() carries the properties over: ActiveSave false stops the simulated ball, and
    // Captured true takes bit 1 out, giving 0x5.
    EXPECT_FALSE(ball[1]->PostLoad()); // no PostPostLoad asked for
    EXPECT_EQ(sim[1]->active, 0);
    EXPECT_EQ(table->GetBallMask(), 0x5u);

    // The hot-seat save mode: an empty record, and a load and PostLoad that change nothing.
    ball[1]->BallCaptured(false);
    sim[1]->active = 1;
    table->SetHotseatSaveMode(true);
    EXPECT_FALSE(ball[0]->IsPropertySerializable(captured));
    const std::vector<unsigned char> seat = save(ball[1]);
    EXPECT_TRUE(seat.empty());
    ball[1]->BallCaptured(true);
    // With ActiveSave false, a PostLoad() that did its usual work would switch the simulated ball
    // off. That it is still active below shows the call was skipped.
    ball[1]->ActiveSave = false;
    EXPECT_EQ(load(ball[1], record), 0u); // even a full record is not read
    EXPECT_FALSE(ball[1]->PostLoad());
    EXPECT_TRUE(ball[1]->Captured);
    EXPECT_EQ(sim[1]->active, 1);
    EXPECT_EQ(table->GetBallMask(), 0x5u);
    table->SetHotseatSaveMode(false);
}

// ---- the slow box -------------------------------------------------------------------------------

TEST_F(BallsDemoTest, SlowBoxDragSlowsAMovingBallToRestWithoutReversing) {
    Start();
    Call(Get<SlowBox>("slow"), "setup", 0LL);
    EXPECT_FLOAT_EQ(sim[0]->linearDrag.x, 0.5f);
    EXPECT_FLOAT_EQ(sim[0]->angularDrag.z, 0.025f);
    // Gravity is off and the other two balls are inactive, so the drag is the one thing that
    // changes ball 0's speed.
    sim[0]->gravityFactor = 0;
    sim[0]->velocity = Qo::Vector3_float(1, 0, 0);
    sim[1]->active = 0;
    sim[2]->active = 0;
    // The scene's integration pass applies the drag after each sub-step.
    auto advance = [&](int steps) {
        for (int i = 0; i < steps; ++i)
            table->GetPlayTable()->physicsScene.process4(0.001f);
    };
    // The drag takes off a fixed amount per second, not a share of the speed: 1000 steps of 0.001
    // make one second, and 1 - 0.5 * 1 leaves 0.5. A proportional drag would leave about 0.61.
    advance(1000);
    EXPECT_NEAR(sim[0]->velocity.x, 0.5f, 0.01f);
    advance(1000);
    EXPECT_NEAR(sim[0]->velocity.x, 0.0f, 0.01f);
    // Another half second at the same rate would bring the speed to -0.25, so the drag has to stop
    // at zero and not pass it.
    advance(500);
    EXPECT_GE(sim[0]->velocity.x, 0.0f);
    EXPECT_EQ(sim[0]->velocity.x, 0.0f);
    // A number outside the list does nothing, a huge one included (it must not wrap onto ball 0).
    Get<SlowBox>("slow")->v0 = 0.9f;
    // Cut to 32 bits, 1 << 32 and 1 << 40 would become 0, and (1 << 40) + 1 would become 1, which
    // is why ball 1 is checked too. The new v0 of 0.9 makes a wrong write differ from the 0.5 both
    // balls already have.
    for (long long n : {7LL, -1LL, 1LL << 32, 1LL << 40, (1LL << 40) + 1}) {
        Call(Get<SlowBox>("slow"), "setup", n);
        EXPECT_FLOAT_EQ(sim[0]->linearDrag.x, 0.5f) << n;
        EXPECT_FLOAT_EQ(sim[1]->linearDrag.x, 0.5f) << n;
    }
}

// ---- the ball manager ---------------------------------------------------------------------------

TEST_F(BallsDemoTest, IsActiveNeedsARunningGameOneSecondAndAMovingBall) {
    Start();
    manager->SetRun(true);
    for (Physics::Ball* b : sim)
        b->velocity = Qo::Vector3_float();
    // Ball 1 is already moving here, so the time is the sole condition that fails. The limit
    // itself counts: 1.0 is enough, 0.99 is not.
    table->SetTime(0.99f);
    sim[1]->velocity = Qo::Vector3_float(1, 0, 0);
    EXPECT_FALSE(manager->IsActive());
    table->SetTime(1.0f);
    EXPECT_TRUE(manager->IsActive());
    sim[1]->velocity = Qo::Vector3_float();
    EXPECT_FALSE(manager->IsActive());
    sim[1]->velocity = Qo::Vector3_float(0.02f, 0, 0); // |v|^2 = 0.0004
    EXPECT_TRUE(manager->IsActive());
    // The ball still moves and the time still suffices, so the false below comes from the run flag
    // alone.
    manager->SetRun(false);
    EXPECT_FALSE(manager->IsActive());
}

TEST_F(BallsDemoTest, BallsLeftCountsAServedRequestOnceAndStaysFixedUntilTheNextFrame) {
    Start();
    LauncherBase* launcher = Get<LauncherBase>("launcher");
    ASSERT_EQ(manager->GetLauncher(), launcher);
    // Three balls in play plus two requests make 5. At sequence state 2 the request being served
    // already has its ball on the playfield, so it is taken off once: 3 + 2 - 1 = 4.
    launcher->launchReq = 2;
    launcher->LaunchSequenceInitiated = 1;
    EXPECT_EQ(manager->GetBallsLeftOnThePlayfield(), 5);
    launcher->LaunchSequenceInitiated = 2;
    EXPECT_EQ(manager->GetBallsLeftOnThePlayfield(), 4);
    // Any value other than notFixed is returned as it stands, without counting. Process() puts
    // notFixed back, so the next query counts again and returns 4.
    manager->ActualyCalculatedBallsLeftOnThePlayfiled = 1;
    EXPECT_EQ(manager->GetBallsLeftOnThePlayfield(), 1);
    manager->Process(1.0f / 60);
    EXPECT_EQ(manager->ActualyCalculatedBallsLeftOnThePlayfiled, BallManager::notFixed);
    EXPECT_EQ(manager->GetBallsLeftOnThePlayfield(), 4);
    manager->IncLaunchReq();
    manager->IncLaunchReq();
    manager->IncLaunchReq();
    manager->IncLaunchReq();
    // Four increments on top of 2 would make 6; the request count stops at 5.
    EXPECT_EQ(launcher->launchReq, 5);
}

TEST_F(BallsDemoTest, PlayerScoresComeFromTheBoardForTheCurrentPlayerAndStoredOtherwise) {
    Start();
    ScoreBoard* board = dynamic_cast<ScoreBoard*>(table->GetSingleton(GLStr::Ref("ScoreBoard"), false));
    ASSERT_TRUE(board);
    EXPECT_EQ(manager->GetMaxScore(), 0); // no players
    manager->Players = 2;
    manager->Player = 1;
    // Player 1 is the current one, so the stored 50 is ignored in favour of the board's 300.
    // Player 0 keeps the stored 700, and index 4, beyond the two players, gives 0.
    manager->SetStoredScore(0, 700);
    manager->SetStoredScore(1, 50);
    board->Score = 300;
    EXPECT_EQ(manager->GetPlayerScore(0), 700);
    EXPECT_EQ(manager->GetPlayerScore(1), 300);
    EXPECT_EQ(manager->GetPlayerScore(4), 0);
    EXPECT_EQ(manager->GetMaxScore(), 700);
    manager->SetStoredScore(0, uint64_t(-1)); // compared unsigned
    // The largest unsigned value beats 300 and reads as -1 in the signed result. A signed
    // comparison would have picked 300 instead.
    EXPECT_EQ(manager->GetMaxScore(), -1);
}

TEST_F(BallsDemoTest, ContactsAreRelayedWithTheOtherBallAndTheSpeedFromVersionThirteen) {
    // The two versions sit on either side of the limit: the approach speed is passed on from 13,
    // and stays 0 in 12.
    for (int version : {13, 12}) {
        Start(version);
        manager->SetRun(true);
        manager->ballsContactCalculation = true;
        std::vector<Physics::Contact> got;
        gltest::HarnessProbe* probe = Get<gltest::HarnessProbe>("ball_0_contact");
        // The reaction gets a bare pointer to the signal's argument, so it copies the contact for
        // the checks that run after the relay has returned.
        probe->reactions["void"] = [&](gltest::HarnessProbe&, const void* p) {
            got.push_back(*static_cast<const Physics::Contact*>(p));
        };
        Physics::BallContact entry;
        entry.other = sim[1];
        entry.normal = Qo::Vector3_float(1, 0, 0);
        entry.squaredDistance = 0.0001f;
        entry.approachSpeed = 0.7f;
        // The contact goes straight into ball 0's list and the relay is called directly, so this
        // test needs no simulated collision.
        sim[0]->ballContacts.add(entry);
        manager->RelayBallContacts();
        ASSERT_EQ(got.size(), 1u) << version;
        EXPECT_EQ(got[0].ball, sim[1]);
        EXPECT_EQ(got[0].normal.x, 1.0f);
        EXPECT_EQ(got[0].squaredDistance, 0.0001f);
        EXPECT_EQ(got[0].approachSpeed, version == 13 ? 0.7f : 0.0f);
        EXPECT_EQ(got[0].body, nullptr);
        // The table goes before the local list that the probe's reaction refers to, and the next
        // round starts from an empty fixture.
        runner.reset();
        table.reset();
    }
}

TEST_F(BallsDemoTest, TheRelaySwitchCountsFromLogicVersionFour) {
    for (int version : {4, 3}) {
        Start(version);
        manager->SetRun(true);
        int relayed = 0;
        Get<gltest::HarnessProbe>("ball_0_contact")->reactions["void"] = [&](gltest::HarnessProbe&,
                                                                             const void*) { ++relayed; };
        Physics::BallContact entry;
        entry.other = sim[1];
        // Emptying ball 0's list first leaves exactly one contact to relay, so the counter can
        // only be 0 or 1.
        table->GetPlayTable()->physicsScene.balls[0]->ballContacts.removeAll();
        sim[0]->ballContacts.add(entry);
        manager->Process(0); // switch off
        // The switch is at its default, off. Version 4 obeys it and relays nothing, while version
        // 3 ignores it and relays the one contact.
        EXPECT_EQ(relayed, version == 4 ? 0 : 1) << version;
        runner.reset();
        table.reset();
    }
}

// Two balls meet head-on in free space, far from every body: the scene records the meeting in
// both balls' lists and the ball manager relays each list to its own ball.
TEST_F(BallsDemoTest, TwoCollidingBallsEachRelayTheOtherBall) {
    for (int version : {13, 12}) {
        Start(version);
        manager->SetRun(true);
        manager->ballsContactCalculation = true;
        std::vector<Physics::Contact> got[2];
        for (int i = 0; i < 2; ++i)
            Get<gltest::HarnessProbe>(("ball_" + std::to_string(i) + "_contact").c_str())->reactions["void"] =
                [&got, i](gltest::HarnessProbe&, const void* p) {
                    got[i].push_back(*static_cast<const Physics::Contact*>(p));
                };
        const float r = sim[0]->radius;
        // Without gravity, drag and spin the balls keep their course until they meet. Ball 2 stays
        // 10 units away along z and takes no part.
        for (int i = 0; i < 3; ++i) {
            sim[i]->gravityFactor = 0;
            sim[i]->linearDrag = sim[i]->angularDrag = Qo::Vector3_float();
            sim[i]->angularVelocity = Qo::Vector3_float();
            sim[i]->position = Qo::Point3_float(10, 10, 10 + 5.0f * float(i));
        }
        sim[0]->velocity = Qo::Vector3_float(1, 0, 0);
        // The surfaces start 0.005 apart and close at a speed of 2, so they meet after 0.0025 s,
        // well within the single frame of 1/60 s run below.
        sim[1]->position = Qo::Point3_float(10 + 2 * r + 0.005f, 10, 10);
        sim[1]->velocity = Qo::Vector3_float(-1, 0, 0);
        sim[2]->velocity = Qo::Vector3_float();
        Physics::Scene& scene = table->GetPlayTable()->physicsScene;
        scene.frame(1.0f / 60, table->GetPlayTable()->physicsSlice);
        EXPECT_LT(sim[0]->velocity.x, 0.0f) << "the balls bounced";
        manager->Process(0);

        ASSERT_EQ(got[0].size(), 1u) << version;
        ASSERT_EQ(got[1].size(), 1u) << version;
        for (int i = 0; i < 2; ++i) {
            const Physics::Contact& c = got[i][0];
            // For two balls 1 - i is the other one: ball 0 has to report ball 1 and the reverse.
            EXPECT_EQ(c.ball, sim[1 - i]) << i;
            EXPECT_EQ(c.body, nullptr);
            // The scene records the searching ball's normal (toward ball 1) in both lists.
            EXPECT_NEAR(c.normal.x, 1.0f, 1e-6f);
            EXPECT_NEAR(c.normal.y, 0.0f, 1e-6f);
            EXPECT_NEAR(c.normal.z, 0.0f, 1e-6f);
            // (distance - radius)^2 of an overlap: the depth r - sqrt is above 0.
            EXPECT_GT(c.squaredDistance, 0.0f);
            EXPECT_LT(c.squaredDistance, r * r);
            // The approach speed is the closing speed of both balls, 1 + 1 = 2, and not that of
            // one ball.
            EXPECT_NEAR(c.approachSpeed, version == 13 ? 2.0f : 0.0f, 1e-4f);
        }
        runner.reset();
        table.reset();
    }
}

// "ballsContactCalculation" is in the save from version 14; the mirrors carry the host's legal
// state, dot-matrix switch and nudge limit through a real save and load.
TEST_F(BallsDemoTest, ASaveCarriesTheRelaySwitchFromVersionFourteenAndTheHostMirrors) {
    Start();
    for (unsigned version : {14u, 13u}) {
        manager->ballsContactCalculation = true;
        table->SetLegalState(2);
        table->SetBallCollisionNudgeLimit(0.75f);
        table->GetPlayTable()->dotMatrixVisible = false;
        const std::vector<unsigned char> bytes = gltest::SaveEngine(*table, 0, 1 << 20, version);
        // Everything saved is set to its opposite before loading, so a matching value afterwards
        // must have come from the save.
        manager->ballsContactCalculation = false;
        table->SetLegalState(0);
        table->SetBallCollisionNudgeLimit(0);
        table->GetPlayTable()->dotMatrixVisible = true;
        ASSERT_TRUE(gltest::LoadEngine(*table, bytes, true, 0, version)) << version;
        // A version 13 save has no entry for the switch, so the false set just before the load
        // remains. The three host values below have no such limit and come back in both rounds.
        EXPECT_EQ(manager->ballsContactCalculation, version >= 14) << version;
        EXPECT_EQ(table->GetLegalState(), 2) << version;
        EXPECT_EQ(table->GetBallCollisionNudgeLimit(), 0.75f) << version;
        EXPECT_FALSE(table->GetPlayTable()->dotMatrixVisible) << version;
    }
}

TEST_F(BallsDemoTest, SlotsSetTheBallNumberHideEveryBallAndResetRestoresTheRelaySwitch) {
    MOKTweaks tweaks;
    // In mode 1 the tweak's value is added to the number the slot receives, so setBallPerGame with
    // 3 gives 3 + 2 = 5 balls.
    tweaks.ballNumber.mode = 1;
    tweaks.ballNumber.value = 2;
    Start(20, tweaks);
    Call(manager, "setBallPerGame", 3LL);
    EXPECT_EQ(manager->noBalls, 5);
    Call(manager, "debugBallReset", 0LL);
    EXPECT_EQ(Log(), (std::vector<std::string>{"hide.Qo::s64=0", "hide.Qo::s64=1", "hide.Qo::s64=2"}));
    Call(manager, "setBallsContactCalculation", true);
    EXPECT_TRUE(manager->ballsContactCalculation);
    // The slot changed the switch only for the time being; Reset() returns it to off, the value it
    // started with.
    manager->Reset();
    EXPECT_FALSE(manager->ballsContactCalculation);
}

TEST_F(BallsDemoTest, SaveMirrorsCarryTheHostValuesBack) {
    Start();
    table->SetLegalState(2);
    table->SetBallCollisionNudgeLimit(0.75f);
    table->GetPlayTable()->dotMatrixVisible = false;
    // PreSave() copies the host's values into the manager's properties, and PostLoad() writes them
    // back to the host. The host is changed in between, so the final checks can only pass through
    // the stored copies.
    manager->PreSave();
    EXPECT_EQ(manager->LegalState, 2);
    EXPECT_FALSE(manager->DotmatrixVisible);
    EXPECT_EQ(manager->BallCollisionNudgeLimit, 0.75f);
    table->SetLegalState(0);
    table->SetBallCollisionNudgeLimit(0);
    table->GetPlayTable()->dotMatrixVisible = true;
    EXPECT_FALSE(manager->PostLoad());
    EXPECT_EQ(table->GetLegalState(), 2);
    EXPECT_EQ(table->GetBallCollisionNudgeLimit(), 0.75f);
    EXPECT_FALSE(table->GetPlayTable()->dotMatrixVisible);
}

// ---- outlets and the explosion ------------------------------------------------------------------

TEST_F(BallsDemoTest, OutletsAreSortedOnceByPriorityAndOwnedOnesFireOnlyWhileTheirModeIsActive) {
    Start();
    std::vector<std::string> order;
    for (BalloutBase* outlet : manager->GetOutlets())
        order.push_back(gltest::IdOf(outlet));
    // The order runs from the highest priority down. It includes outlets that do not fire, such as
    // out_orphan, whose priority of -1 puts it near the end.
    EXPECT_EQ(order, (std::vector<std::string>{"out_10", "out_mode_a", "out_5", "out_mode_b", "out_wrap",
                                               "out_base", "out_orphan", "out_neg"}));
    EXPECT_EQ(Get<OwnedBallout>("out_orphan")->GetBPriority(), -1);

    manager->TriggerOutlets();
    // No mode is active yet, so the owned outlets stay silent although they are in the list. The
    // plain ones fire in list order.
    EXPECT_EQ(Log(), (std::vector<std::string>{"out_10_fired.void=0", "out_5_fired.void=0",
                                               "out_wrap_fired.void=0", "out_neg_fired.void=0"}));
    ClearLog();
    GLResourceOwnerBase* modeB = Get<GLResourceOwnerBase>("mode_b");
    modeB->priority = 100; // sorted once: the place stays
    // The mode is switched on through its flag alone. Its outlet now fires between out_5 and
    // out_wrap; a fresh sort with the priority of 100 would have put it first.
    dynamic_cast<GLResourceOwner*>(modeB)->Activated = true;
    manager->TriggerOutlets();
    EXPECT_EQ(Log(), (std::vector<std::string>{"out_10_fired.void=0", "out_5_fired.void=0",
                                               "out_mode_b_fired.void=0", "out_wrap_fired.void=0",
                                               "out_neg_fired.void=0"}));
    EXPECT_TRUE(Get<Ballout>("out_5")->IsConnected());

    // Both modes active: each mode's outlet fires at its own place, the stopped one not.
    ClearLog();
    dynamic_cast<GLResourceOwner*>(Get<GLResourceOwnerBase>("mode_a"))->Activated = true;
    manager->TriggerOutlets();
    EXPECT_EQ(Log(), (std::vector<std::string>{"out_10_fired.void=0", "out_mode_a_fired.void=0",
                                               "out_5_fired.void=0", "out_mode_b_fired.void=0",
                                               "out_wrap_fired.void=0", "out_neg_fired.void=0"}));
    ClearLog();
    // Ownership is checked at each trigger, not when the list is built, so switching mode B off
    // silences its outlet at once and leaves mode A's alone.
    dynamic_cast<GLResourceOwner*>(modeB)->Activated = false;
    manager->TriggerOutlets();
    EXPECT_EQ(Log(), (std::vector<std::string>{"out_10_fired.void=0", "out_mode_a_fired.void=0",
                                               "out_5_fired.void=0", "out_wrap_fired.void=0",
                                               "out_neg_fired.void=0"}));
}

TEST_F(BallsDemoTest, ExplosionPushesNearBallsAwayFromItsCentre) {
    // This has to precede Start(), or the table would use its own controller and the double would
    // record nothing.
    doubles.recordRumble = true;
    Start();
    std::vector<std::pair<float, float>>& rumbles = doubles.controller.left;
    Explosion* boom = Get<Explosion>("boom");
    Qo::Fp::Space* node = table->GetSpaceByName(Qo::PureString(qotest::demo::explosion_centre));
    ASSERT_TRUE(node);
    const Qo::Matrix_float& w = node->currentWorldMatrix();
    // The translation is in row 3 of the matrix, so these three elements are the explosion's
    // centre in world space.
    const Qo::Point3_float c(w(3, 0), w(3, 1), w(3, 2));
    for (Physics::Ball* b : sim) {
        b->position = Qo::Point3_float(c.x + 5, c.y, c.z);
        b->velocity = Qo::Vector3_float();
    }
    // Out of reach (5 away) and at the centre: nothing, no rumble.
    sim[1]->position = c;
    rumbles.clear();
    Call(boom, "explode", 0LL);
    for (Physics::Ball* b : sim)
        EXPECT_EQ(b->velocity.x, 0.0f);
    EXPECT_TRUE(rumbles.empty());

    // Two balls pushed: two rumbles.
    sim[0]->position = Qo::Point3_float(c.x + 0.25f, c.y, c.z);
    sim[2]->position = Qo::Point3_float(c.x - 0.25f, c.y, c.z);
    Call(boom, "explode", 0LL);
    // The push weakens with distance: 0.75 at a distance of 0.25 agrees with Power * (1 - distance
    // / Radius) when both are 1. Ball 2 sits on the other side and gets the same speed with the
    // opposite sign.
    EXPECT_NEAR(sim[0]->velocity.x, 0.75f, 1e-5f);
    // Ball 1 is still exactly at the centre, where there is no direction to push it in.
    EXPECT_EQ(sim[1]->velocity.x, 0.0f);
    EXPECT_NEAR(sim[2]->velocity.x, -0.75f, 1e-5f);
    EXPECT_EQ(rumbles, (std::vector<std::pair<float, float>>{{0.1f, 1.0f}, {0.1f, 1.0f}}));

    boom->MaxZ_distance = 0.1f;
    sim[0]->velocity = Qo::Vector3_float();
    // The ball is about 0.21 from the centre, nearer than the 0.25 that was pushed above, but its
    // z offset of 0.2 exceeds the limit of 0.1. The z limit alone therefore keeps it at rest.
    sim[0]->position = Qo::Point3_float(c.x + 0.05f, c.y, c.z + 0.2f);
    sim[2]->position = Qo::Point3_float(c.x + 5, c.y, c.z);
    rumbles.clear();
    Call(boom, "explode", 0LL);
    EXPECT_EQ(sim[0]->velocity.x, 0.0f);
    EXPECT_TRUE(rumbles.empty());
}

// The hub is one object for the whole process, so handlers stay registered beyond a test unless
// they are removed.
TEST(TelemetryHandlerTest, OneHubCallsItsHandlersInOrder) {
    TelemetryHandler& hub = TelemetryHandler::Get();
    EXPECT_EQ(&hub, &TelemetryHandler::Get());
    std::vector<std::string> calls;
    // The handlers capture nothing and reach the list through the user pointer given at
    // registration. The same pointer later tells RemoveHandlers() which entries to drop.
    hub.AddBallOutHandler([](void* u) { static_cast<std::vector<std::string>*>(u)->push_back("out1"); },
                          &calls);
    hub.AddBallOutHandler([](void* u) { static_cast<std::vector<std::string>*>(u)->push_back("out2"); },
                          &calls);
    hub.AddBallSearchHandler(
        [](void* u, const Qo::Vector3_float& p) {
            static_cast<std::vector<std::string>*>(u)->push_back("search " + std::to_string(int(p.x)));
        },
        &calls);
    hub.TriggerBallOut();
    hub.TriggerBallSearch(Qo::Vector3_float(3, 0, 0));
    // The list is local while the hub lives on, so the handlers must go before the test returns.
    // The extra trigger afterwards shows that they are gone: no third "out" entry appears.
    hub.RemoveHandlers(&calls);
    hub.TriggerBallOut();
    EXPECT_EQ(calls, (std::vector<std::string>{"out1", "out2", "search 3"}));
}

} // namespace
} // namespace moktest
