// The "ball_fx" fragment on the demo table: the ball-pair collision values and sounds, the
// shadow box, the vapour trail, the speed keeper, the ball meters and the contact converters.
// Probes record the signals.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "Physics/Ball.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/MOK/BallEffects.h"
#include "ZIvozo/MOK/BallManager.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <sstream>

namespace moktest {
namespace {

using FxDoubles = OwnGameDoubles;

using qotest::DemoGui;

// The tests start a demo table with the physics, balls and ball_fx logic, call the slots of its
// objects by name, and read the outcome from the physics balls, the ball-pair table or the log
// that the probes write. Start has to run before the ball, sim and scene pointers are used, and it
// ends by clearing that log, which is shared by the whole program. The sound manager, the user
// profile and the seams are global too, so the fixture sets them up and puts them back. The last
// test works without a table and compares save layouts and bytes of two bare engines.
std::string FloatText(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// Copies by pointer and length, so the result does not depend on a terminating zero.
std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Properties ("name signature default flags"), then slots and signals, then the class's
// version range when it is limited.
std::string Describe(const char* className) {
    // An unregistered name gives "missing", which matches no golden, so the comparison fails
    // instead of reading a null descriptor.
    GLTargetDesc* desc = nullptr;
    int count = 0;
    if (!GLTarget::FindType(GLStr::Ref(className), desc, count) || !desc)
        return "missing";
    std::ostringstream out;
    for (int i = 0; i < desc->properties.count; ++i) {
        GLPropertyDesc& p = desc->properties[i];
        // The provider prints its own default, so the goldens show its format: 0.9 appears as
        // 0.900000 and an unset string as None.
        out << Text(p.name) << " " << Text(p.provider->GetSignature()) << " "
            << Text(p.provider->ToString(nullptr, const_cast<void*>(p.provider->GetDefaultValue()))) << " "
            << p.flags << "\n";
    }
    for (int i = 0; i < desc->slots.count; ++i)
        out << "slot " << Text(desc->slots[i].name) << " " << Text(desc->slots[i].argumentType) << "\n";
    for (int i = 0; i < desc->signals.count; ++i)
        out << "signal " << Text(desc->signals[i].name) << " " << Text(desc->signals[i].argumentType) << "\n";
    if (desc->versionFrom != 0)
        out << "from " << desc->versionFrom << "\n";
    return out.str();
}

class BallEffectsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        // The trail setting belongs to the global profile and some tests change it, so its value
        // is kept here and put back in TearDown.
        trailWas = userProfile.ballTrailEnabled();
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        sfxManager.addSearchPath("demo.qop|"); // what the table flow adds while the table loads
        ClearLog();
    }
    void TearDown() override {
        // The runner's steps refer to the table and the doubles, so it goes first, while both
        // still exist and before the sound manager and seams are taken down.
        runner.reset();
        sfxManager.removeSearchPath("demo.qop|");
        sfxManager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        userProfile.setBallTrailEnabled(trailWas);
        ClearLog();
        qotest::ModelFixture::TearDown();
    }
    // The default version lies above the limit of 13 at which ball contacts start to carry their
    // speed. A test that needs the older behaviour passes a lower one.
    void Start(int diridVersion = 20) {
        qotest::DemoTable demo;
        demo.meta.diridVersion = diridVersion;
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "ball_fx"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        // The steps take the table pointer by reference and it is filled in while the runner
        // starts, so they must be installed before start is called.
        moktest::InstallGLTableSteps(*runner, table, &doubles, 0, MOKTweaks());
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        // A game runs: a stopped one would start on the next frame and reset the table.
        if (table->GetServices().ballManager)
            table->GetServices().ballManager->SetRun(true);
        scene = &table->GetPlayTable()->physicsScene;
        for (int i = 0; i < 3; ++i) {
            // Keeps both sides of each ball: ball[i] is the logic object named ball_i, and sim[i]
            // is the physics ball behind it, where most effects can be read.
            ball[i] = Get<GLBall>(("ball_" + std::to_string(i)).c_str());
            ASSERT_TRUE(ball[i]);
            sim[i] = ball[i]->GetPhysicsBall();
            ASSERT_TRUE(sim[i]) << i;
        }
        // Signals fired while the table started are dropped, so a test sees only what it causes
        // itself.
        ClearLog();
    }
    // A missing object is reported with its key but does not end the test, and the caller gets
    // null.
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // The value's type has to match the slot's argument type, which is why ball numbers and
    // materials are written with LL for the Qo::s64 slots. A refused call is reported as a
    // failure.
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    void CallVoid(GLTarget* target, const char* slot) { Call(target, slot, 0LL); }
    static std::vector<std::string> Log() { return gltest::HarnessProbe::LogLines(); }
    static void ClearLog() { gltest::HarnessProbe::Log().clear(); }
    // Gives -1 when the sample is missing, so tests assert that the number is at least 0 before
    // comparing with it.
    int32_t SoundOf(const char* key) {
        SampleBase* sample = Get<SampleBase>(key);
        return sample ? sample->GetSfx() : -1;
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    // Refers to host, so host has to be declared before it and is destroyed after it.
    gltest::ScopedGLInterface installed{host};
    FxDoubles doubles;
    std::unique_ptr<GLTable> table;
    // Declared after table and doubles, so it is destroyed before them even when TearDown has not
    // reset it.
    std::unique_ptr<qotest::DemoTableHost> runner;
    // This pointer and the two arrays below are borrowed from the running table. They are valid
    // until the table goes and are filled again by each Start.
    Physics::Scene* scene = nullptr;
    GLBall* ball[3] = {};
    Physics::Ball* sim[3] = {};
    bool trailWas = true;
};

TEST_F(BallEffectsDemoTest, DescriptorsListTheirMembersInOrder) {
    Start();
    // These are the registered class names, which logic files use, and they need not match the C++
    // ones: the class VapourTrail is registered as VapourTail. The order of the lines is checked
    // as well as their text.
    const std::pair<const char*, const char*> goldens[] = {
        {"BallCollisionParameters", "material_0 s64 0 2\n"
                                    "material_1 s64 0 2\n"
                                    "RestitutionCoefficient float 0.900000 2\n"
                                    "SfxMinVelocity float 0.050000 2\n"
                                    "SfxMaxVelocity float 2.000000 2\n"
                                    "SfxMinVolume float 0.050000 2\n"
                                    "collisionSfx SampleBase None 2\n"
                                    "slot setMaterial_0 Qo::s64\n"
                                    "slot setMaterial_1 Qo::s64\n"
                                    "slot setRestitutionCoefficient float\n"
                                    "slot setSfxMinVelocity float\n"
                                    "slot setSfxMaxVelocity float\n"
                                    "slot setSfxMinVolume float\n"
                                    "slot setcollisionSfx PSampleBase\n"},
        {"VapourTail", "States int 0 3\n"
                       "fxname GLStr None 2\n"
                       "thresholdVelocity float 1.000000 2\n"
                       "slot applyToBall Qo::s64\n"
                       "slot removeFromBall Qo::s64\n"},
        {"ShadowBox", "geometry GLStr None 2\n"
                      "slot setShadowLevel Qo::s64\n"
                      "slot resetShadowLevel Qo::s64\n"},
        {"WackySpeedKeeper", "originalProcessEnabled bool False 3\n"
                             "processEnabled bool False 2\n"
                             "Balls [s64] {} 3\n"
                             "min_speed float 0.200000 2\n"
                             "speed float 0.300000 2\n"
                             "max_speed float 5.000000 2\n"
                             "smooth_change float 0.000000 2\n"
                             "slot enableProcess void\n"
                             "slot disableProcess void\n"
                             "slot attach Qo::s64\n"
                             "slot detach Qo::s64\n"},
        {"BallInformator", "slot getSpeed Qo::s64\n"
                           "signal ballSpeed float\n"},
        {"DirectionalSpeed", "geometry GLStr None 2\n"
                             "slot getSpeed Qo::s64\n"
                             "signal speed float\n"},
        {"DistanceMeter", "geometry GLStr None 2\n"
                          "slot getDistance Qo::s64\n"
                          "slot getDistanceSquared Qo::s64\n"
                          "signal distance float\n"
                          "signal distanceSquared float\n"},
        {"Cast_Contact_VOID", "slot cast Physics::Contact\n"
                              "signal signal void\n"},
        {"Cast_Contact_INT", "slot cast Physics::Contact\n"
                             "signal signal Qo::s64\n"},
        {"Cast_Contact_FLOAT", "slot cast Physics::Contact\n"
                               "signal signal float\n"},
        {"Cast_Contact_STRING", "slot cast Physics::Contact\n"
                                "signal signal GLStr\n"},
        {"Contact2BallIdx", "slot contact Physics::Contact\n"
                            "signal ballIdx Qo::s64\n"},
        {"Contact2Velocity", "slot contact Physics::Contact\n"
                             "signal velocity float\n"},
        {"Contact2Depth", "slot contact Physics::Contact\n"
                          "signal depth float\n"},
    };
    for (const auto& [name, golden] : goldens)
        EXPECT_EQ(Describe(name), golden) << name;
    // The replicator registers 32 signals numbered from 1, whatever its size, and no property at
    // all. Its golden is built in a loop and ends with the version line.
    std::string replicator = "slot input Physics::Contact\n";
    for (int i = 1; i <= 32; ++i)
        replicator += "signal Signal" + std::to_string(i) + " Physics::Contact\n";
    EXPECT_EQ(Describe("ReplicatorContact"), replicator + "from 7\n");
}

// ---- ball pairs ---------------------------------------------------------------------------------

TEST_F(BallEffectsDemoTest, PairsTakeTheirValuesAndOneCopyOfTheSoundInEachOrder) {
    Start();
    const int32_t bump = SoundOf("fx_bump"), low = SoundOf("fx_bump_low");
    ASSERT_GE(bump, 0);
    ASSERT_GE(low, 0);
    // A pair (a, b) fills entries 4 * b + a and 4 * a + b of the 4 by 4 table. For materials 1 and
    // 2 these are 4 * 2 + 1 = 9 and 4 * 1 + 2 = 6, and both must hold the same values.
    for (int entry : {9, 6}) {
        const Physics::BallPairProperties& pair = scene->ballPairs[entry];
        EXPECT_FLOAT_EQ(pair.restitution, 0.5f) << entry;
        EXPECT_FLOAT_EQ(pair.sfxMinVelocity, 0.05f) << entry;
        EXPECT_FLOAT_EQ(pair.sfxMaxVelocity, 2.0f) << entry;
        EXPECT_FLOAT_EQ(pair.sfxMinVolume, 0.05f) << entry;
        ASSERT_EQ(pair.collisionSfxCount, 1) << entry;
        EXPECT_EQ(pair.collisionSfx[0], bump) << entry;
    }
    // For materials 0 and 0 both orders fall on entry 0, and the sound must still be there once,
    // not twice.
    EXPECT_FLOAT_EQ(scene->ballPairs[0].restitution, 0.75f);
    ASSERT_EQ(scene->ballPairs[0].collisionSfxCount, 1);
    EXPECT_EQ(scene->ballPairs[0].collisionSfx[0], low);
    // Without a sample the values are written and no sound is added.
    EXPECT_FLOAT_EQ(scene->ballPairs[15].restitution, 0.25f);
    EXPECT_EQ(scene->ballPairs[15].collisionSfxCount, 0);
    // A pair no object names keeps the scene's values, silent.
    EXPECT_FLOAT_EQ(scene->ballPairs[5].restitution, 0.9f);
    EXPECT_EQ(scene->ballPairs[5].collisionSfxCount, 0);

    auto* pair = Get<BallCollisionParameters>("pair_12");
    // A setter writes the pair's values again, so without a check for duplicates the repeated
    // calls would add the same sound each time.
    for (int i = 0; i < 3; ++i)
        Call(pair, "setSfxMaxVelocity", 1.5f);
    EXPECT_EQ(scene->ballPairs[9].collisionSfxCount, 1);
    EXPECT_EQ(scene->ballPairs[6].collisionSfxCount, 1);
    EXPECT_FLOAT_EQ(scene->ballPairs[6].sfxMaxVelocity, 1.5f);
}

TEST_F(BallEffectsDemoTest, AChangedPairLeavesTheOldPairItsValuesAndSound) {
    Start();
    const int32_t bump = SoundOf("fx_bump");
    auto* pair = Get<BallCollisionParameters>("pair_12");
    Call(pair, "setMaterial_0", 0LL); // now (0, 2): entries 8 and 2
    Call(pair, "setRestitutionCoefficient", 0.4f);
    Call(pair, "setMaterial_1", 3LL); // now (0, 3): entries 12 and 3
    Call(pair, "setRestitutionCoefficient", 0.3f);
    // Moving the object to another pair does not undo the earlier one: entries 8 and 2 keep 0.4
    // although the object has since been set to 0.3 for materials 0 and 3.
    for (int entry : {8, 2}) {
        EXPECT_FLOAT_EQ(scene->ballPairs[entry].restitution, 0.4f) << entry;
        ASSERT_EQ(scene->ballPairs[entry].collisionSfxCount, 1) << entry;
        EXPECT_EQ(scene->ballPairs[entry].collisionSfx[0], bump) << entry;
    }
    for (int entry : {12, 3}) {
        EXPECT_FLOAT_EQ(scene->ballPairs[entry].restitution, 0.3f) << entry;
        ASSERT_EQ(scene->ballPairs[entry].collisionSfxCount, 1) << entry;
        EXPECT_EQ(scene->ballPairs[entry].collisionSfx[0], bump) << entry;
    }
    EXPECT_EQ(scene->ballPairs[9].collisionSfxCount, 1); // the first pair keeps its sound too
}

TEST_F(BallEffectsDemoTest, RefusedPairsWriteNothing) {
    Start();
    // A copy of all 16 entries, so that a write to a wrong entry is noticed too.
    Physics::BallPairProperties saved[16];
    for (int i = 0; i < 16; ++i)
        saved[i] = scene->ballPairs[i];
    auto* pair = Get<BallCollisionParameters>("pair_00");
    qotest::LogLines lines(log_table);
    // Counts the captured lines that hold both the message and this object's key, so messages
    // about other objects do not add to it.
    auto count = [&](const char* text) {
        int n = 0;
        for (const std::string& line : lines.lines)
            n += line.find(text) != std::string::npos && line.find("pair_00") != std::string::npos;
        return n;
    };
    // One past the range, one below it, and a value whose low 32 bits are 0. Cut to 32 bits, the
    // last would pass as material 0, so the range must be checked on the full number.
    for (long long material : {4LL, -1LL, 1LL << 40}) {
        Call(pair, "setMaterial_1", material);
        // While the material is out of range, the other setters must not write to the table
        // either.
        Call(pair, "setRestitutionCoefficient", 0.1f);
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(scene->ballPairs[i].restitution, saved[i].restitution) << i;
        EXPECT_EQ(scene->ballPairs[i].collisionSfxCount, saved[i].collisionSfxCount) << i;
    }

    // The six setter calls above all meet the bad material, and the object reports it a single
    // time.
    EXPECT_EQ(count("ball material outside 0 to 3"), 1); // once per object

    // A full entry: the 17th sound goes to neither order of the pair; the values still go.
    Call(pair, "setMaterial_1", 2LL); // (0, 2): entries 8 and 2, with the object's sound
    EXPECT_EQ(scene->ballPairs[8].collisionSfxCount, 1);
    // Adds the sounds 201 to 215 to the one already there, which fills both orders of the pair to
    // 16.
    for (int i = 1; i < 16; ++i)
        ASSERT_TRUE(scene->addBallSfx(0, 2, 200 + i));
    EXPECT_FALSE(scene->addBallSfx(0, 2, 999));
    // Material 4 is refused by the scene itself as well, whatever room there is.
    EXPECT_FALSE(scene->addBallSfx(4, 0, 999));
    Call(pair, "setSfxMinVolume", 0.2f);
    const int32_t bump = 77; // a sound of its own: both samples name one file
    // The new number differs from the 16 stored ones, so it cannot be taken for a duplicate and
    // really needs a free place.
    Get<SampleBase>("fx_bump")->SetSfx(bump);
    Call(pair, "setcollisionSfx", Get<SampleBase>("fx_bump"));
    for (int entry : {8, 2}) {
        EXPECT_FLOAT_EQ(scene->ballPairs[entry].sfxMinVolume, 0.2f) << entry;
        ASSERT_EQ(scene->ballPairs[entry].collisionSfxCount, 16) << entry;
        for (int i = 0; i < 16; ++i)
            EXPECT_NE(scene->ballPairs[entry].collisionSfx[i], bump) << entry;
    }
    EXPECT_GE(count("sounds are full"), 1);
    // Entry 2 now claims a free place while entry 8 is full. The sound goes into both orders or
    // into neither, so the count must stay at 15.
    scene->ballPairs[2].collisionSfxCount = 15; // room in one order only: still refused
    EXPECT_FALSE(scene->addBallSfx(2, 0, 999));
    EXPECT_EQ(scene->ballPairs[2].collisionSfxCount, 15);
    EXPECT_EQ(scene->ballPairs[8].collisionSfxCount, 16);
}

// ---- shadow and trail ---------------------------------------------------------------------------

TEST_F(BallEffectsDemoTest, ShadowBoxMovesAndRestoresTheShadow) {
    Start();
    auto* box = Get<ShadowBox>("shadow_box");
    Qo::Fp::Space* node = table->GetSpaceByName(Qo::PureString("shadow_level"));
    ASSERT_TRUE(node);
    // Row 3 of the matrix holds the translation and column 1 is y, so this is the node's height in
    // the world.
    const float level = node->currentWorldMatrix()(3, 1);
    const float standard = ball[1]->GetDefaultShadowHeight();
    // If the two heights were equal, the checks below could not tell a moved shadow from a
    // restored one.
    ASSERT_NE(level, standard);
    Call(box, "setShadowLevel", 1LL);
    EXPECT_FLOAT_EQ(sim[1]->shadowHeight, level);
    // Resetting the ball also puts its standard shadow height back, without a call to the box.
    ball[1]->Reset();
    EXPECT_FLOAT_EQ(sim[1]->shadowHeight, standard);
    Call(box, "setShadowLevel", 1LL);
    Call(box, "resetShadowLevel", 1LL);
    EXPECT_FLOAT_EQ(sim[1]->shadowHeight, standard);
    // A ball without default shadow level keeps its height.
    ball[1]->SetdefaultShadowLevel(GLStr());
    Call(box, "setShadowLevel", 1LL);
    Call(box, "resetShadowLevel", 1LL);
    EXPECT_FLOAT_EQ(sim[1]->shadowHeight, level);
}

// The three node users pointed at a node the model lacks: each look-up names it in the log,
// and then their slots change nothing and fire nothing.
TEST_F(BallEffectsDemoTest, ANodeUserWhoseNodeIsMissingSaysSoAndStaysInert) {
    Start();
    auto* box = Get<ShadowBox>("shadow_box");
    auto* directional = Get<DirectionalSpeed>("directional");
    auto* meter = Get<DistanceMeter>("meter");
    const float height = sim[1]->shadowHeight;
    {
        // The capture lasts only for this block, so the count of three covers the look-ups and not
        // the slot calls after them.
        qotest::LogLines lines(Qo::log_scene);
        // Setting the name does not look the node up. The box and the meter do that in
        // InitializeGeometry, the directional speed in PostInitialize, so each has to be called
        // again for the new name to take effect.
        box->Setgeometry(GLStr::Ref("no_such_node"));
        box->InitializeGeometry();
        directional->Setgeometry(GLStr::Ref("no_such_node"));
        directional->PostInitialize();
        meter->Setgeometry(GLStr::Ref("no_such_node"));
        meter->InitializeGeometry();
        ASSERT_EQ(lines.lines.size(), 3u);
        for (const std::string& line : lines.lines)
            EXPECT_NE(line.find("no_such_node"), std::string::npos) << line;
    }
    ClearLog();
    Call(box, "setShadowLevel", 1LL);
    Call(directional, "getSpeed", 1LL);
    Call(meter, "getDistance", 1LL);
    Call(meter, "getDistanceSquared", 1LL);
    EXPECT_EQ(sim[1]->shadowHeight, height);
    EXPECT_TRUE(Log().empty());
}

TEST_F(BallEffectsDemoTest, TrailFollowsTheStatesAndTheUsersSetting) {
    // Set before the table starts, so that the trail is first applied while the user has it
    // switched off.
    userProfile.setBallTrailEnabled(false);
    Start();
    auto* trail = Get<VapourTrail>("vapour");
    const int emitter = sim[0]->particleIndex(Qo::PureString("trail"));
    // The index must not be 0, because emitter 0 is the fallback for an unknown name and is tested
    // apart further down.
    ASSERT_GT(emitter, 0);
    Call(trail, "applyToBall", 0LL);
    // States keeps one bit per ball, so ball 0 gives 1. The bit is recorded even while the user's
    // setting holds the emitter at trailOff, which is how the trail can appear later without
    // another call.
    EXPECT_EQ(trail->States, 1);
    EXPECT_FLOAT_EQ(sim[0]->attachedEmitters[emitter].threshold, VapourTrail::trailOff);
    userProfile.setBallTrailEnabled(true);
    // A game runs: a stopped one would start on the next frame and reset the table.
    Get<BallManager>("balls")->SetRun(true);
    table->ProcessCoreGL(1.0f / 60); // the logic's next frame
    // The frame applied the new setting to ball 0, whose bit was set, with the object's own
    // threshold. Ball 1 has no bit and stays off.
    EXPECT_FLOAT_EQ(sim[0]->attachedEmitters[emitter].threshold, 0.7f);
    EXPECT_FLOAT_EQ(sim[1]->attachedEmitters[emitter].threshold, VapourTrail::trailOff);
    Call(trail, "removeFromBall", 0LL);
    EXPECT_EQ(trail->States, 0);
    EXPECT_FLOAT_EQ(sim[0]->attachedEmitters[emitter].threshold, VapourTrail::trailOff);

    // An emitter name the ball lacks drives its first emitter.
    trail->fxname.Set("no_such_emitter");
    Call(trail, "applyToBall", 2LL);
    EXPECT_FLOAT_EQ(sim[2]->attachedEmitters[0].threshold, 0.7f);

    trail->fxname.Set("trail");
    // Ball 2 still has its bit from the call above, so two bits are set when Reset has to clear
    // them.
    Call(trail, "applyToBall", 1LL);
    trail->Reset();
    EXPECT_EQ(trail->States, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(sim[i]->attachedEmitters[emitter].threshold, VapourTrail::trailOff) << i;
}

TEST_F(BallEffectsDemoTest, TrailStatesComeBackWithASave) {
    userProfile.setBallTrailEnabled(true);
    Start();
    auto* trail = Get<VapourTrail>("vapour");
    const int emitter = sim[1]->particleIndex(Qo::PureString("trail"));
    Call(trail, "applyToBall", 1LL);
    // Saved while ball 1 has its trail. The Reset that follows clears the state, so what is found
    // after the load can only come from the save.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    trail->Reset();
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    // The thresholds belong to the physics balls, so they are read only after the table has been
    // given its arcade effect flags again.
    table->SetArcadeFXs(unsigned(table->GetPlayTable()->arcadeFxFlags()));
    // Bit 1 stands for ball 1, and the bit of ball 0 stays clear.
    EXPECT_EQ(trail->States, 0b10);
    EXPECT_FLOAT_EQ(sim[1]->attachedEmitters[emitter].threshold, 0.7f);
    EXPECT_FLOAT_EQ(sim[0]->attachedEmitters[emitter].threshold, VapourTrail::trailOff);
}

// ---- speed keeper and meters --------------------------------------------------------------------

TEST_F(BallEffectsDemoTest, KeeperPullsBallsOutsideTheBandTowardTheSetSpeed) {
    Start();
    auto* keeper = Get<WackySpeedKeeper>("keeper");
    keeper->Reset();
    // Attaching a ball is enough to switch processing on, with no call to enableProcess.
    Call(keeper, "attach", 0LL);
    EXPECT_TRUE(keeper->GetprocessEnabled());
    struct Case {
        Qo::Vector3_float before;
        Qo::Vector3_float after;
    };
    // About 0.212 for each of x and y, so that the vector (d, d, 0) has the set speed 0.3 as its
    // length.
    const float d = 0.3f / std::sqrt(2.0f);
    const Case cases[] = {
        {{0, 0, 0}, {d, d, 0}},         // at rest: along the diagonal
        {{0, 0.1f, 0}, {0, 0.3f, 0}},   // too slow: own direction
        {{0.2f, 0, 0}, {0.2f, 0, 0}},   // the edge counts as inside
        {{0, 0, 3.0f}, {0, 0, 3.0f}},   // inside
        {{-6.0f, 0, 0}, {-0.3f, 0, 0}}, // too fast
    };
    // The band runs from 0.2 to 5. A speed of 0.1 is raised to 0.3 and one of 6 is cut to 0.3,
    // each in its own direction, while 0.2 and 3 are left alone. A resting ball has no direction,
    // so it gets a fixed one.
    for (const Case& c : cases) {
        sim[0]->velocity = c.before;
        keeper->Process(1.0f / 60);
        EXPECT_NEAR(sim[0]->velocity.x, c.after.x, 1e-6f) << c.before.x << " " << c.before.y;
        EXPECT_NEAR(sim[0]->velocity.y, c.after.y, 1e-6f);
        EXPECT_NEAR(sim[0]->velocity.z, c.after.z, 1e-6f);
    }

    keeper->smooth_change = 0.5f;
    keeper->Reset();
    Call(keeper, "attach", 0LL);
    sim[0]->velocity = Qo::Vector3_float(0.05f, 0, 0);
    // With 0.5 each call goes half of the way to 0.3: 0.05 becomes 0.175, then 0.2375. That is
    // above the lower limit of 0.2, so the third call changes nothing and the set speed itself is
    // not reached.
    for (float expected : {0.175f, 0.2375f, 0.2375f}) {
        keeper->Process(1.0f / 60);
        EXPECT_NEAR(sim[0]->velocity.x, expected, 1e-6f);
    }
}

TEST_F(BallEffectsDemoTest, KeeperListDecidesProcessing) {
    Start();
    auto* keeper = Get<WackySpeedKeeper>("keeper");
    Call(keeper, "attach", 2LL);
    // A ball that is already listed is not added again, so one detach is enough to empty the list.
    Call(keeper, "attach", 2LL);
    EXPECT_EQ(keeper->Balls.count, 1);
    Call(keeper, "detach", 2LL);
    EXPECT_EQ(keeper->Balls.count, 0);
    // Detaching the last ball switches processing off. Further down one of two balls remains, and
    // processing stays on.
    EXPECT_FALSE(keeper->GetprocessEnabled());

    Call(keeper, "attach", 1LL);
    Call(keeper, "attach", 2LL);
    Call(keeper, "detach", 1LL);
    ASSERT_EQ(keeper->Balls.count, 1);
    EXPECT_EQ(keeper->Balls[0], 2);
    EXPECT_TRUE(keeper->GetprocessEnabled());

    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    keeper->Reset();
    EXPECT_EQ(keeper->Balls.count, 0);
    EXPECT_FALSE(keeper->GetprocessEnabled());
    // With an empty list enabling has no effect, so processing is never on without a ball to work
    // on.
    CallVoid(keeper, "enableProcess");
    EXPECT_FALSE(keeper->GetprocessEnabled());
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    ASSERT_EQ(keeper->Balls.count, 1);
    EXPECT_TRUE(keeper->GetprocessEnabled());
    // Disabling also empties the list, so the balls would have to be attached again afterwards.
    CallVoid(keeper, "disableProcess");
    EXPECT_EQ(keeper->Balls.count, 0);
    EXPECT_FALSE(keeper->GetprocessEnabled());
}

TEST_F(BallEffectsDemoTest, MetersAnswerInsideTheCall) {
    Start();
    Qo::Fp::Space* node = table->GetSpaceByName(Qo::PureString("ball_start"));
    ASSERT_TRUE(node);
    const Qo::Matrix_float& m = node->currentWorldMatrix();
    // The ball is placed (1, 2, 2) away from the node, which makes the distance the root of 1 + 4
    // + 4, so 3, and its square 9.
    sim[1]->position = Qo::Point3_float(m(3, 0) + 1, m(3, 1) + 2, m(3, 2) + 2);
    // The directional meter gives a signed share of this velocity, -0.5, while the informator
    // gives its full length.
    sim[1]->velocity = Qo::Vector3_float(-0.5f, 0, 0.2f);
    Call(Get<GLTarget>("directional"), "getSpeed", 1LL);
    Call(Get<GLTarget>("meter"), "getDistance", 1LL);
    Call(Get<GLTarget>("meter"), "getDistanceSquared", 1LL);
    Call(Get<GLTarget>("informator"), "getSpeed", 1LL);
    // The log is read without running a frame in between, so each signal must have fired during
    // its slot call, in the order of the calls.
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "fx_directional.float=-0.5");
    EXPECT_EQ(log[1], "fx_distance.float=3");
    EXPECT_EQ(log[2], "fx_distance2.float=9");
    // The root of 0.29, about 0.538516. FloatText prints with the stream's default precision,
    // which the probe's text has to match.
    EXPECT_EQ(log[3], "fx_speed.float=" + FloatText(std::sqrt(0.25f + 0.04f)));
}

// ---- contact converters -------------------------------------------------------------------------

TEST_F(BallEffectsDemoTest, ConvertersFireOneValuePerContact) {
    Start();
    // A ball that does not belong to the table, for the look-ups below that must find no number.
    Physics::Ball stranger;
    Physics::Contact contact;
    contact.ball = sim[1];
    contact.approachSpeed = 1.25f;
    // The contact carries the distance squared, here from 0.01. With the radius 0.0135 set below,
    // the depth is 0.0135 - 0.01 = 0.0035.
    contact.squaredDistance = 0.01f * 0.01f;
    sim[1]->radius = 0.0135f;
    // The two kinds of converter name their slot differently, so the first letter of the key picks
    // it: "contact" for to_idx, "cast" for cast_int. Both answer with the ball's number.
    for (const char* key : {"to_idx", "cast_int"})
        Call(Get<GLTarget>(key), key[0] == 't' ? "contact" : "cast", contact);
    Call(Get<GLTarget>("to_velocity"), "contact", contact);
    Call(Get<GLTarget>("cast_float"), "cast", contact);
    Call(Get<GLTarget>("cast_string"), "cast", contact);
    Call(Get<GLTarget>("cast_void"), "cast", contact);
    EXPECT_EQ(Log(), (std::vector<std::string>{"fx_idx.Qo::s64=1", "fx_int.Qo::s64=1",
                                               "fx_velocity.float=1.25", "fx_float.float=1.25",
                                               "fx_string.GLStr=v: 1.250000", "fx_void.void=0"}));
    ClearLog();
    Call(Get<GLTarget>("to_depth"), "contact", contact);
    // The distance now equals the radius, so the ball just touches and the depth is 0.
    contact.squaredDistance = 0.0135f * 0.0135f;
    Call(Get<GLTarget>("to_depth"), "contact", contact);
    const std::vector<std::string> depths = Log();
    ASSERT_EQ(depths.size(), 2u);
    // The depth comes from a root and a subtraction and then passes through text, so it is parsed
    // back and compared with a tolerance.
    EXPECT_NEAR(std::stof(depths[0].substr(depths[0].find('=') + 1)), 0.0035f, 1e-6f);
    EXPECT_EQ(depths[1], "fx_depth.float=0");

    ClearLog();
    contact.ball = &stranger;
    Call(Get<GLTarget>("to_idx"), "contact", contact);
    Call(Get<GLTarget>("cast_int"), "cast", contact);
    contact.ball = nullptr;
    Call(Get<GLTarget>("to_idx"), "contact", contact);
    Call(Get<GLTarget>("to_depth"), "contact", contact); // no ball, no depth
    // Four calls give three lines: an unknown ball and a null one both give the number -1, while
    // the depth converter stays silent without a ball.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"fx_idx.Qo::s64=-1", "fx_int.Qo::s64=-1", "fx_idx.Qo::s64=-1"}));
}

TEST_F(BallEffectsDemoTest, ReplicatorCopiesOntoItsFirstSignals) {
    Start();
    auto* copies = Get<GLTarget>("copies");
    // The class has 32 signals, but only the first three fire for this object, so one input gives
    // three log lines.
    EXPECT_EQ(copies->size, 3);
    const void* seen = nullptr;
    Physics::Contact contact;
    contact.ball = sim[0];
    contact.approachSpeed = 0.5f;
    // Keeps the address of the contact that the first probe receives. It is only compared later
    // and not read, since what it points to need not outlive the signal.
    gltest::Find<gltest::HarnessProbe>(*table, "fx_copy_1")->reactions["Physics::Contact"] =
        [&](gltest::HarnessProbe&, const void* p) { seen = p; };
    Call(copies, "input", contact);
    // This replicator must add no line to the log checked below.
    Call(Get<GLTarget>("no_copies"), "input", contact);
    EXPECT_EQ(Log(), (std::vector<std::string>{"fx_copy_1.Physics::Contact=ball v=0.5 d2=0",
                                               "fx_idx.Qo::s64=0", "fx_velocity.float=0.5"}));
    ASSERT_TRUE(seen);
    EXPECT_NE(seen, static_cast<const void*>(&contact)); // a copy, not the caller's contact
}

// Ball 2's real "BallContact" through the relay: the other ball's number and the speed, which
// logic files before version 13 get as 0.
TEST_F(BallEffectsDemoTest, BallContactsReachTheConverters) {
    // One version on each side of 13. Each round builds a whole table of its own.
    for (int version : {20, 12}) {
        Start(version);
        auto* manager = Get<BallManager>("balls");
        manager->ballsContactCalculation = true;
        // The entry is stored with ball 2 and names ball 1 as the other one, so the number 1 in
        // the log shows that the converters are given the other ball.
        Physics::BallContact entry;
        entry.other = sim[1];
        entry.approachSpeed = 0.8f;
        entry.squaredDistance = 0.0001f;
        sim[2]->ballContacts.add(entry);
        manager->RelayBallContacts();
        // The entry points at another ball of this table, so the list is emptied before the table
        // goes.
        sim[2]->ballContacts.removeAll();
        const std::vector<std::string> log = Log();
        ASSERT_EQ(log.size(), 3u) << version;
        // Finding the text at position 0 means the line starts with it. The rest of the line is
        // left out because the speed in it depends on the version.
        EXPECT_EQ(log[0].rfind("fx_copy_1.Physics::Contact=ball", 0), 0u) << log[0];
        EXPECT_EQ(log[1], "fx_idx.Qo::s64=1");
        EXPECT_EQ(log[2], version >= 13 ? "fx_velocity.float=0.8" : "fx_velocity.float=0") << version;
        // The runner goes before the table it refers to, and both go before the next round calls
        // Start again.
        runner.reset();
        table.reset();
        ClearLog();
    }
}

TEST_F(BallEffectsDemoTest, BallNumbersOutsideTheListDoNothing) {
    userProfile.setBallTrailEnabled(true);
    Start();
    float shadows[3], trails[3];
    Qo::Vector3_float speeds[3];
    for (int i = 0; i < 3; ++i) {
        // At rest a ball is below the keeper's lower limit and would be pushed, so a ball attached
        // by mistake would show a changed velocity.
        sim[i]->velocity = Qo::Vector3_float(0, 0, 0);
        shadows[i] = sim[i]->shadowHeight;
        trails[i] = sim[i]->attachedEmitters[1].threshold;
        speeds[i] = sim[i]->velocity;
    }
    auto* trail = Get<VapourTrail>("vapour");
    auto* keeper = Get<WackySpeedKeeper>("keeper");
    const int statesBefore = trail->States;
    // Below the list, past the bits of a 32-bit state word, a value whose low 32 bits are 0 and
    // could pass for ball 0, and the first number after the table's three balls.
    for (long long n : {-1LL, 32LL, 1LL << 40, 3LL}) {
        Call(Get<GLTarget>("shadow_box"), "setShadowLevel", n);
        Call(Get<GLTarget>("shadow_box"), "resetShadowLevel", n);
        Call(Get<GLTarget>("vapour"), "applyToBall", n);
        Call(Get<GLTarget>("vapour"), "removeFromBall", n);
        Call(Get<GLTarget>("informator"), "getSpeed", n);
        Call(Get<GLTarget>("directional"), "getSpeed", n);
        Call(Get<GLTarget>("meter"), "getDistance", n);
        Call(Get<GLTarget>("meter"), "getDistanceSquared", n);
        Call(keeper, "attach", n);
        // Runs between attach and detach, so that a number wrongly taken into the list would be
        // used here.
        keeper->Process(1.0f / 60);
        Call(keeper, "detach", n);
    }
    // The meters must stay silent for such numbers and not answer with a speed or distance of 0.
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(trail->States, statesBefore);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(sim[i]->shadowHeight, shadows[i]) << i;
        EXPECT_FLOAT_EQ(sim[i]->attachedEmitters[1].threshold, trails[i]) << i;
        EXPECT_FLOAT_EQ(sim[i]->velocity.x, speeds[i].x) << i;
    }
}

} // namespace
} // namespace moktest

namespace moktest {
namespace {

// The replicator's class starts at save version 7: an older save layout has nothing of it.
TEST(ReplicatorContactSaves, AVersion6LayoutHoldsNothingOfTheReplicator) {
    // Two engines that differ only in the replicator, so a difference in hash or bytes can come
    // only from it.
    gltest::TestEngine empty, withReplicator;
    withReplicator.Make<ReplicatorContact>("copies", "", 3);
    for (unsigned version : {6u, 7u}) {
        const int compared =
            GLHash::Compare(empty.GetSaveGameHash(version), withReplicator.GetSaveGameHash(version));
        // A comparison result of 0 means equal layouts. That is expected for version 6 and must no
        // longer hold for version 7.
        EXPECT_EQ(compared == 0, version < ReplicatorContact::firstVersion) << version;
        // The saved bytes themselves: the replicator keeps no property, so at either version it
        // adds nothing to the record; from 7 it is in the layout only ("NextObject").
        EXPECT_EQ(gltest::SaveEngine(withReplicator, 0, 1 << 16, version),
                  gltest::SaveEngine(empty, 0, 1 << 16, version))
            << version;
    }
}

} // namespace
} // namespace moktest
