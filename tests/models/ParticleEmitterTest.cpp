/*
 * Tests the simulation side of ParticleEmitter, from reading its record to stepping, cloning,
 * uploading and joining a scene. Most tests describe an emitter as an EmitterRecord, write it to
 * bytes, load those through the fixture and then call process with a time step and the emitter's
 * matrix. The results are read straight from the public fields. Random behaviour is checked by
 * running a second FastRandom from the same seed, so both the number and the order of draws are
 * part of what is fixed here. Shapes and force fields are also exercised on their own, without an
 * emitter.
 */
#include "Qo/ParticleEmitter.h"
#include "Qo/EffectElement.h"
#include "Qo/ForceField.h"
#include "Qo/Frustum.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/ParticleEmitterShape.h"
#include "Qo/Random.h"
#include "Qo/Scene.h"
#include "support/CountingNew.h"
#include "support/MeshTestKinds.h"
#include "support/ModelFixture.h"
#include "support/ParticleFixtures.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace qotest;
using Qo::Fp::Particle;
using Qo::Fp::ParticleEmitter;

namespace {

constexpr float pi = 3.14159265f;

// Advances the generator by exactly one step. Callers that replay an emitter depend on this, as
// one extra step would shift the values after it.
float draw(Qo::FastRandom& random) {
    return Qo::randomFloat01(random.step());
}

// A record whose particles live long, leave along +z at speed 1 and are not accelerated:
// a rate of `rate` per second over a cycle of `cycle` seconds.
EmitterRecord steadyRecord(float rate, float cycle = 1, int32_t capacity = 64) {
    EmitterRecord r;
    r.cycleDuration = cycle;
    r.capacity = capacity;
    // Sets all channels to a constant 1 first; the lines after it override some of them, so they
    // have to stay below.
    for (auto& c : r.channels)
        c = linearChannel(1, 1);
    r.channels[ParticleEmitter::emissionRate] = linearChannel(rate, rate);
    r.channels[ParticleEmitter::lifetimeMin] = linearChannel(100, 100);
    r.channels[ParticleEmitter::lifetimeMax] = linearChannel(100, 100);
    for (int c :
         {ParticleEmitter::accelerationX, ParticleEmitter::accelerationY, ParticleEmitter::accelerationZ})
        r.channels[c] = linearChannel(0, 0);
    return r;
}

// Returns a copy, because process rewrites the emitter's array in place.
std::vector<Particle> live(const ParticleEmitter& e) {
    return std::vector<Particle>(e.particles, e.particles + e.particleCount);
}

// The counts are compared first, so the byte comparison stays inside both live ranges. It covers
// the entire Particle, including fields a test did not think of.
bool sameParticles(const ParticleEmitter& a, const ParticleEmitter& b) {
    return a.particleCount == b.particleCount &&
           std::memcmp(a.particles, b.particles, sizeof(Particle) * size_t(a.particleCount)) == 0;
}

Qo::Matrix_float translation(float x, float y, float z) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.setTranslation(Qo::Point3_float(x, y, z));
    return m;
}

class ParticleEmitterTest : public ModelFixture {
protected:
    Qo::ModelMeta meta;

    void SetUp() override {
        ModelFixture::SetUp();
        // One material, so index 0 is the only one a record may name.
        meta.add(*new TestMaterial);
    }

    // Loads the record into e; false when the load is refused (the stream is then failed).
    bool load(ParticleEmitter& e, const EmitterRecord& r) { return load(e, writeEmitter(r)); }
    // Taking raw bytes lets a test hand in a record that was cut short.
    bool load(ParticleEmitter& e, const Bytes& bytes) {
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        // Replaces the stream's error handler, as several tests feed it broken records on purpose.
        stream.errorHandler = &Qo::nullInputStreamErrorHandler;
        const bool ok = e.load(stream, meta);
        // The result and the state of the stream must agree, so a refusal shows in both places.
        EXPECT_EQ(ok, !stream.hasFailed());
        return ok;
    }
};

} // namespace

// ---- channels ----

TEST(ParticleParameterTest, KeyedCurveExtrapolatesBeforeKeyZeroAndHoldsPastTheLast) {
    Qo::Fp::ParticleParameter c;
    c.keys.add({0.25f, 1});
    c.keys.add({0.5f, 3});
    c.keys.add({0.75f, 2});
    // Slope (3 - 1) / 0.25 = 8, so at 0 the curve stands at 1 - 8 * 0.25 = -1.
    EXPECT_FLOAT_EQ(c.evaluate(0), -1); // the first segment's slope 8 extends back
    EXPECT_FLOAT_EQ(c.evaluate(0.375f), 2);
    EXPECT_FLOAT_EQ(c.evaluate(0.625f), 2.5f);
    EXPECT_FLOAT_EQ(c.evaluate(1), 2);
    // Integral from 0 to 1: 0 (extended segment) + 0.5 + 0.625 + 0.5 (held value).
    EXPECT_NEAR(c.integrate_(0, 1), 0 + 0.5 + 0.625 + 0.5, 1e-6);
    // The interval spans the key at 0.5 and is summed in two trapezoids: 2.5 * 0.125 + 2.75 *
    // 0.125 = 0.65625.
    EXPECT_NEAR(c.integrate_(0.375f, 0.625f), (2 + 3) / 2.0 * 0.125 + (3 + 2.5) / 2.0 * 0.125, 1e-6);
    // An empty interval gives exactly 0, also in the middle of a segment.
    EXPECT_EQ(c.integrate_(0.4f, 0.4f), 0);
    // Without keys the curve is the straight line from value0 to value1. From 0.5 to 1 its mean is
    // 5, which over half a unit gives 2.5.
    Qo::Fp::ParticleParameter line;
    line.value0 = 2;
    line.value1 = 6;
    EXPECT_FLOAT_EQ(line.evaluate(0.5f), 4);
    EXPECT_FLOAT_EQ(line.integrate(0.5f, 1), 2.5f);
}

TEST(ParticleParameterTest, ARecordWithoutKeysFreesTheOldKeys) {
    Bytes keyed, linear;
    // A channel record starts with its key count. Two keys are followed by time and value pairs; a
    // count of 0 is followed by the two end values instead.
    putU32(keyed, 2);
    for (float v : {0.f, 1.f, 1.f, 5.f})
        putF32(keyed, v);
    putU32(linear, 0);
    putF32(linear, 7);
    putF32(linear, 9);
    Qo::Fp::ParticleParameter c;
    Qo::MemoryInputStream a(keyed.data(), int(keyed.size()));
    ASSERT_TRUE(c.load(a));
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 3);
    Qo::MemoryInputStream b(linear.data(), int(linear.size()));
    ASSERT_TRUE(c.load(b));
    // The keys have to go, because a channel that still held them would keep evaluating the old
    // curve: 3 at the middle instead of 8.
    EXPECT_FALSE(c.isKeyed());
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 8);
}

// ---- the record ----

TEST_F(ParticleEmitterTest, LoadsEveryFieldOfTheRecord) {
    EmitterRecord r = steadyRecord(5);
    // The fields get mostly different values, so two fields read in the wrong order are caught.
    r.prewarmTime = 1.5f;
    r.prewarmStep = 0.1f;
    r.seed = 1234;
    r.cycleDuration = 3;
    r.flags = 0x10000 | 0x100000;
    r.capacity = 40;
    r.shapeTypeId = planeZShapeTypeId;
    r.shapeValues = {2, 3, 0.1f, 0.2f};
    r.channels[ParticleEmitter::alphaOverLife] = keyedChannel({{0, 0}, {0.5f, 1}, {1, 0}});
    r.rotationOffsetMin = -1;
    r.rotationOffsetMax = 2;
    r.frameColumns = 4;
    r.frameRows = 2;
    r.frameCount = 8;
    r.frameRate = 12;
    r.frameLoopStart = 3;
    r.frameCycles = 2;
    r.forceFields = {4, 9};
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    EXPECT_TRUE(Qo::Fp::namesMatch(e.name, Qo::PureString("emitter", 7)));
    EXPECT_EQ(e.prewarmTime, 1.5f);
    EXPECT_EQ(e.prewarmStep, 0.1f);
    EXPECT_EQ(e.seed, 1234u);
    // Loading also seeds the generator, so a fresh emitter starts from its seed without a call to
    // reset.
    EXPECT_EQ(e.random.state, 1234u);
    EXPECT_EQ(e.material(), meta.materials[0].get());
    EXPECT_EQ(e.cycleDuration, 3);
    EXPECT_EQ(e.flags, 0x110000u);
    EXPECT_EQ(e.capacity, 40);
    EXPECT_EQ(e.particleCount, 0);
    // The cast succeeds only if the type id in the record made the matching shape class.
    auto* plane = dynamic_cast<Qo::Fp::ParticleEmitterShape_PlaneZ*>(e.shape);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->values[1], 3);
    EXPECT_EQ(e.channels[ParticleEmitter::emissionRate].value1, 5);
    EXPECT_EQ(e.channels[ParticleEmitter::alphaOverLife].keys.getCount(), 3);
    EXPECT_EQ(e.rotationOffsetMin, -1);
    EXPECT_EQ(e.rotationOffsetMax, 2);
    EXPECT_EQ(e.frameColumns, 4);
    EXPECT_EQ(e.frameRows, 2);
    EXPECT_EQ(e.frameCount, 8);
    EXPECT_EQ(e.frameRate, 12);
    EXPECT_EQ(e.frameLoopStart, 3);
    EXPECT_EQ(e.frameCycles, 2);
    ASSERT_EQ(e.forceFieldIndices.getCount(), 2);
    EXPECT_EQ(e.forceFieldIndices[1], 9u);
    EXPECT_EQ(e.optimizeType, 0);
    EXPECT_TRUE(Qo::Fp::psSinTableInitialized);
    // Loading fills the sine table. Entry i stands for i * 2 pi / 1024, so entry 256 is the
    // quarter turn and holds 1.
    for (int i : {0, 1, 256, 700})
        EXPECT_NEAR(Qo::Fp::psSinTable[i], std::sin(i * 0.0061359233), 1e-6) << i;
}

TEST_F(ParticleEmitterTest, KindBlocksStretchOrCarryCountedMeshes) {
    EmitterRecord stretched = steadyRecord(5);
    stretched.flags = 1u << 25;
    stretched.stretchBase = 0.5f;
    stretched.stretchPerSpeed = 2;
    ParticleEmitter a;
    ASSERT_TRUE(load(a, stretched));
    EXPECT_EQ(a.stretchBase, 0.5f);
    EXPECT_EQ(a.stretchPerSpeed, 2);
    // The offsets stay at 0 for a stretched emitter, whose direction comes from its velocity.
    EXPECT_EQ(a.rotationOffsetMin, 0);
    EXPECT_EQ(a.rotationOffsetMax, 0);

    // Records name meshes by index, so the collection has to be in meta before the emitter is
    // loaded.
    auto* collection =
        static_cast<Qo::Fp::ModelComponentCollection_Mesh*>(meta.addModelComponent(meshCollectionTypeId));
    collection->meshes.add(Qo::SharedPointer<Qo::Fp::Mesh>(new TestMesh));
    collection->meshes.add(Qo::SharedPointer<Qo::Fp::Mesh>(new TestMesh));
    EmitterRecord meshes = steadyRecord(5);
    meshes.flags = 2u << 25;
    meshes.rotationOffsetMin = 0.25f;
    // The same mesh is named twice, and the order differs from the collection's.
    meshes.meshes = {1, 1, 0};
    ParticleEmitter b;
    ASSERT_TRUE(load(b, meshes));
    ASSERT_EQ(b.meshes.getCount(), 3);
    EXPECT_EQ(b.meshes[0].get(), collection->meshes[1].get());
    // One reference is held by the collection and two by the emitter, one for each time the record
    // names the mesh.
    EXPECT_EQ(collection->meshes[1]->getReferenceCount(), 3);
    EXPECT_EQ(b.rotationOffsetMin, 0.25f);
}

TEST_F(ParticleEmitterTest, MalformedRecordsFailTheLoad) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*change)(EmitterRecord&);
    };
    // Each case starts from a record that loads and spoils one aspect of it. Where a check applies
    // only to animated or mesh emitters, the case sets the flags that bring it into play.
    const Case cases[] = {
        {"material index past the table", [](EmitterRecord& r) { r.material = 1; }},
        {"negative material index", [](EmitterRecord& r) { r.material = -1; }},
        {"mesh index without meshes", [](EmitterRecord& r) { r.flags = 2u << 25, r.meshes = {0}; }},
        {"unknown shape", [](EmitterRecord& r) { r.shapeTypeId = 0x2006; }},
        {"no shape", [](EmitterRecord& r) { r.shapeTypeId = 0; }},
        {"negative capacity", [](EmitterRecord& r) { r.capacity = -1; }},
        {"columns not a power of two",
         [](EmitterRecord& r) { r.flags = 1u << 20, r.frameColumns = 3, r.frameCount = 4; }},
        {"no columns", [](EmitterRecord& r) { r.flags = 2u << 20, r.frameColumns = 0; }},
        {"loop start at the frame count",
         [](EmitterRecord& r) {
             // Frames count from 0, so with four frames the last valid loop start is 3.
             r.flags = 1u << 20, r.frameColumns = 2, r.frameCount = 4, r.frameLoopStart = 4;
         }},
        {"key count past the data", [](EmitterRecord& r) { r.channels[3].keyCount = 0x40000000; }},
    };
    for (const Case& c : cases) {
        EmitterRecord r = steadyRecord(5);
        c.change(r);
        ParticleEmitter e;
        EXPECT_FALSE(load(e, r)) << c.what;
    }
    // Every cut of a good record fails.
    EmitterRecord good = steadyRecord(5);
    // A force field entry makes the cuts below fall inside that list as well.
    good.forceFields = {1};
    const Bytes bytes = writeEmitter(good);
    // Tries each proper prefix, from no bytes at all to one byte short.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ParticleEmitter e;
        EXPECT_FALSE(load(e, Bytes(bytes.begin(), bytes.begin() + long(n)))) << n;
    }
    ParticleEmitter e;
    // The control: uncut, the same bytes load, so the failures above come from the cut alone.
    EXPECT_TRUE(load(e, bytes));
}

TEST_F(ParticleEmitterTest, CapacityIsClampedToTheQuadIndexBuffer) {
    EmitterRecord r = steadyRecord(5);
    r.capacity = 1 << 30;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    // Sprites are drawn with 16-bit indices and four vertices each: 16384 * 4 = 65536, the most
    // such an index can address.
    EXPECT_EQ(e.capacity, 16384);
}

// ---- the step ----

TEST_F(ParticleEmitterTest, HalfAParticlePerStepEmitsOneEverySecondStep) {
    ParticleEmitter e;
    // Ten per second over steps of 0.05 s is half a particle per step. The fraction is carried in
    // emissionRemainder, so a particle appears on each second step.
    EmitterRecord r = steadyRecord(10, 2);
    r.flags = ParticleEmitter::flagLooping;
    ASSERT_TRUE(load(e, r));
    const Qo::Matrix_float m = Qo::Matrix_float::identity;
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i) {
        e.process(0.05f, m);
        counts.push_back(e.particleCount);
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    // The tolerance covers the rounding of the repeated halves.
    EXPECT_NEAR(e.emissionRemainder, 0, 1e-4);
    e.process(0.05f, m);
    EXPECT_NEAR(e.emissionRemainder, 0.5, 1e-4);
}

TEST_F(ParticleEmitterTest, AStepBeyondTheCycleCountsAsOneCycle) {
    ParticleEmitter e;
    ASSERT_TRUE(load(e, steadyRecord(3, 1)));
    e.process(5, Qo::Matrix_float::identity);
    // One cycle at rate 3 makes 3 due, where the full five seconds would make 15. Count and
    // remainder are added so that it does not matter how rounding splits them.
    EXPECT_EQ(e.particleCount + e.emissionRemainder, 3);
    // Without looping the phase stops at exactly 1.
    EXPECT_EQ(e.phase, 1);
}

TEST_F(ParticleEmitterTest, ALoopingEmitterCrossingItsEndIntegratesTailAndHead) {
    ParticleEmitter e;
    EmitterRecord r = steadyRecord(0, 1);
    // The rate climbs from 0 to 20, so it is 18 at phase 0.9 and 2 at phase 0.1. The tail gives
    // 1.9 and the head 0.1; integrating past the end without wrapping would give far more than 2.
    r.channels[ParticleEmitter::emissionRate] = linearChannel(0, 20);
    r.flags = ParticleEmitter::flagLooping;
    ASSERT_TRUE(load(e, r));
    e.phase = 0.9f;
    e.process(0.2f, Qo::Matrix_float::identity);
    // 0.1 at a mean rate of 19, then 0.1 at a mean of 1.
    EXPECT_NEAR(e.particleCount + e.emissionRemainder, 2.0, 1e-4);
    EXPECT_EQ(e.loopCount, 1);
    EXPECT_NEAR(e.phase, 0.1, 1e-6);
}

TEST_F(ParticleEmitterTest, AParticleDeadAtBirthStillUsesItsTwoDraws) {
    ParticleEmitter e;
    EmitterRecord r = steadyRecord(3.5f, 1);
    // With a lifetime of zero a particle is discarded at once, but the draws for its birth time
    // and lifetime have been made by then.
    r.channels[ParticleEmitter::lifetimeMin] = linearChannel(0, 0);
    r.channels[ParticleEmitter::lifetimeMax] = linearChannel(0, 0);
    ASSERT_TRUE(load(e, r));
    e.process(1, Qo::Matrix_float::identity);
    EXPECT_EQ(e.particleCount, 0);
    Qo::FastRandom expected(r.seed);
    // 3.5 due makes three births of two draws each. A different count here would change each later
    // particle of the same seed.
    for (int i = 0; i < 6; ++i)
        expected.step();
    EXPECT_EQ(e.random.state, expected.state);
}

TEST_F(ParticleEmitterTest, AFullArrayDropsTheRestOfTheStepForGood) {
    ParticleEmitter e;
    // Fifty per second with room for two, so the first step of 0.1 s asks for five.
    EmitterRecord r = steadyRecord(50, 1, 2);
    r.flags = ParticleEmitter::flagLooping;
    ASSERT_TRUE(load(e, r));
    const Qo::Matrix_float m = translation(1, 0, 0);
    e.previousMatrix = Qo::Matrix_float::identity;
    e.process(0.1f, m); // five due, two made
    EXPECT_EQ(e.particleCount, 2);
    // Less than one is left over, so the three that found no room are not carried as a backlog.
    EXPECT_LT(e.emissionRemainder, 1);
    EXPECT_NEAR(e.phase, 0.1, 1e-6);
    e.particleCount = 0; // room again: the dropped ones are not made up
    // 50 * 0.02 = 1 is due in this step, and exactly one appears although both slots are free.
    e.process(0.02f, m);
    EXPECT_EQ(e.particleCount, 1);
}

TEST_F(ParticleEmitterTest, ANonLoopingEmitterAtItsEndLeavesItsParticlesAlone) {
    ParticleEmitter e;
    ASSERT_TRUE(load(e, steadyRecord(20, 1)));
    // Eleven steps where ten should do, because ten rounded additions of 0.1 may end just short of
    // the cycle.
    for (int i = 0; i < 11; ++i)
        e.process(0.1f, Qo::Matrix_float::identity);
    ASSERT_EQ(e.phase, 1);
    ASSERT_GT(e.particleCount, 0);
    const std::vector<Particle> before = live(e);
    const uint32_t state = e.random.state;
    // The matrix is moved far away to show that a finished emitter neither moves nor ages what it
    // has, though these particles would live for 100 seconds.
    e.process(0.1f, translation(5, 5, 5));
    ASSERT_EQ(e.particleCount, int(before.size()));
    EXPECT_EQ(std::memcmp(e.particles, before.data(), before.size() * sizeof(Particle)), 0);
    EXPECT_EQ(e.random.state, state);
}

TEST_F(ParticleEmitterTest, WithEmissionOffAndNothingAliveTheClockStillLoops) {
    ParticleEmitter e;
    EmitterRecord r = steadyRecord(20, 1);
    r.flags = ParticleEmitter::flagLooping | ParticleEmitter::flagEmissionOff;
    ASSERT_TRUE(load(e, r));
    // Seven steps of 0.3 are 2.1 cycles: two wraps and a phase of 0.1, with no particle ever made.
    for (int i = 0; i < 7; ++i)
        e.process(0.3f, Qo::Matrix_float::identity);
    EXPECT_EQ(e.loopCount, 2);
    EXPECT_NEAR(e.phase, 0.1, 1e-5);
    EXPECT_EQ(e.particleCount, 0);
    e.animatableSet(0, 0.5f);
    EXPECT_EQ(e.flags & ParticleEmitter::flagEmissionOff, 0u);
    // A value above one half switches emission off, so 0.5 itself still leaves it on.
    e.animatableSet(0, 0.51f);
    EXPECT_NE(e.flags & ParticleEmitter::flagEmissionOff, 0u);
}

TEST_F(ParticleEmitterTest, ADeadParticlesSlotTakesTheLastOneWhichIsAgedInTurn) {
    ParticleEmitter e;
    EmitterRecord r = steadyRecord(0, 1);
    // Emission is off so that the three particles placed by hand are the only ones in play.
    r.flags = ParticleEmitter::flagEmissionOff;
    ASSERT_TRUE(load(e, r));
    const float ages[3] = {0.99f, 0.5f, 0.98f};
    // The size serves as a label, showing later which particle ended up in slot 0.
    for (int i = 0; i < 3; ++i) {
        e.particles[i].age = ages[i];
        e.particles[i].lifetime = 1;
        e.particles[i].size = float(i);
    }
    e.particleCount = 3;
    // Slot 0 passes its lifetime at 1.04 and takes particle 2, which dies at 1.03; the slot then
    // takes particle 1, which reaches 0.55. Moving on after the first swap would leave particle 2
    // alive and not aged.
    e.process(0.05f, Qo::Matrix_float::identity);
    ASSERT_EQ(e.particleCount, 1);
    EXPECT_EQ(e.particles[0].size, 1);
    EXPECT_FLOAT_EQ(e.particles[0].age, 0.55f); // aged once
}

// ---- determinism ----

TEST_F(ParticleEmitterTest, ResetsLoadsAndClonesReplayTheSameParticles) {
    EmitterRecord r = steadyRecord(30, 1);
    r.flags = ParticleEmitter::flagLooping | 0x40006;
    r.shapeTypeId = sphereShapeTypeId;
    r.shapeValues = {1, 2, 0, 1};
    // Short, varied lifetimes make particles die during the run, so the replay also covers slots
    // being refilled.
    r.channels[ParticleEmitter::lifetimeMin] = linearChannel(0.2f, 0.3f);
    r.channels[ParticleEmitter::lifetimeMax] = linearChannel(0.5f, 0.6f);
    r.channels[ParticleEmitter::sizeMax] = linearChannel(2, 3);
    r.channels[ParticleEmitter::accelerationY] = linearChannel(-1, -2);
    ParticleEmitter a, b;
    ASSERT_TRUE(load(a, r));
    ASSERT_TRUE(load(b, r));
    // Each run begins again at position 0, so two runs pass the same matrices as long as both
    // start from the same emitter state.
    auto run = [](ParticleEmitter& e, int steps) {
        for (int i = 0; i < steps; ++i)
            e.process(0.04f, translation(float(i), 0, 0));
    };
    run(a, 10);
    run(b, 10);
    ASSERT_GT(a.particleCount, 0);
    EXPECT_TRUE(sameParticles(a, b));
    const std::vector<Particle> first = live(a);
    // reset has to restore the seed and the clock and drop the live particles, or the second run
    // would part from the first.
    a.reset();
    run(a, 10);
    EXPECT_EQ(a.particleCount, int(first.size()));
    EXPECT_EQ(std::memcmp(a.particles, first.data(), first.size() * sizeof(Particle)), 0);

    ParticleEmitter fresh;
    ASSERT_TRUE(load(fresh, r));
    // At 30 per second a step of 0.01 makes at most one particle, so the count cannot jump past 7.
    // The clone is thus taken in mid-cycle, with particles alive.
    while (fresh.particleCount < 7)
        fresh.process(0.01f, Qo::Matrix_float::identity);
    ASSERT_EQ(fresh.particleCount, 7);
    ParticleEmitter clone;
    fresh.cloneInto(false, clone);
    // The clone continues from the current state of the generator and not from the seed; otherwise
    // its next births would differ.
    EXPECT_EQ(clone.random.state, fresh.random.state);
    EXPECT_EQ(clone.material(), fresh.material());
    run(fresh, 5);
    run(clone, 5);
    EXPECT_TRUE(sameParticles(fresh, clone));
}

TEST_F(ParticleEmitterTest, AGoldenTraceFixesTheDrawOrder) {
    // Minimum and maximum channels differ and change over the cycle, so a draw that is swapped,
    // left out or taken at the wrong moment alters a checked field.
    EmitterRecord r = steadyRecord(50, 1);
    r.seed = 777;
    r.flags = 0x40006; // both mirror flags and the rotation sign
    r.shapeValues = {0.2f, 0.9f};
    r.channels[ParticleEmitter::lifetimeMin] = linearChannel(2, 3);
    r.channels[ParticleEmitter::lifetimeMax] = linearChannel(4, 6);
    r.channels[ParticleEmitter::speedMin] = linearChannel(1, 2);
    r.channels[ParticleEmitter::speedMax] = linearChannel(3, 5);
    r.channels[ParticleEmitter::sizeMin] = linearChannel(0.5f, 1);
    r.channels[ParticleEmitter::sizeMax] = linearChannel(2, 4);
    r.channels[ParticleEmitter::rotationMin] = linearChannel(-1, 0);
    r.channels[ParticleEmitter::rotationMax] = linearChannel(1, 2);
    r.channels[ParticleEmitter::speedOverLife] = linearChannel(0.5f, 0.25f);
    r.rotationOffsetMin = 0.1f;
    r.rotationOffsetMax = 0.7f;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    const Qo::Matrix_float m = translation(1, 2, 3);
    const float dt = 0.05f;
    e.process(dt, m);
    ASSERT_EQ(e.particleCount, 2); // 2.5 due

    // Has the same form as the emitter's interpolation. The fields are compared exactly, so the
    // arithmetic below must keep its order too.
    auto line = [](float v0, float v1, float t) { return v0 + (v1 - v0) * t; };
    Qo::FastRandom g(777);
    // The step as a fraction of the cycle, which lasts one second here.
    const float h = dt / 1;
    for (int k = 0; k < 2; ++k) {
        const Particle& p = e.particles[k];
        // The first draw places the birth inside the step; the channels are then read at that
        // moment and not at the step's end.
        const float t = draw(g) * h;
        const float at = 0 + t;
        const float lmin = line(2, 3, at);
        const float lifetime = lmin + draw(g) * (line(4, 6, at) - lmin);
        // Seconds from the birth to the end of the step, so a particle is already partly aged when
        // it first appears.
        const float life = 1 * (h - t);
        Qo::Vector3_float direction;
        // The shape draws twice, between the lifetime and the speed.
        direction.setToRandom_unit_z(g, 0.2f, 0.9f);
        direction = m.transform(direction);
        const float smin = line(1, 2, at);
        Qo::Vector3_float velocity = direction * (smin + draw(g) * (line(3, 5, at) - smin));
        // This draw is used as raw bits and not as a number: bits 13 and 14 become the two flip
        // bits, and bit 30 the sign of the rotation.
        const uint32_t state = g.step();
        const float age = life / lifetime;
        const float zmin = line(0.5f, 1, at);
        const float size = (zmin + draw(g) * (line(2, 4, at) - zmin)) * 1;
        const float rmin = line(-1, 0, at);
        float rotation = rmin + draw(g) * (line(1, 2, at) - rmin);
        if (state & 0x40000000u)
            rotation = -rotation;
        const float offset = 0.1f + draw(g) * (0.7f - 0.1f);
        Qo::Point3_float position = m.getTranslation();
        // A newborn is carried along for the rest of its step, scaled by the speed channel at its
        // new age.
        position += velocity * (line(0.5f, 0.25f, age) * life);
        SCOPED_TRACE(k);
        EXPECT_EQ(p.lifetime, lifetime);
        EXPECT_EQ(p.age, age);
        EXPECT_EQ(p.flipBits, (state >> 12) & 6);
        EXPECT_EQ(p.velocity, velocity);
        EXPECT_EQ(p.position, position);
        EXPECT_EQ(p.size, size);
        EXPECT_EQ(p.rotation, rotation);
        EXPECT_EQ(p.rotationOffset, offset);
        EXPECT_EQ(p.keyIndex, 0u);
    }
    // Equal final states prove that no further draw was made, not even for the half particle left
    // over.
    EXPECT_EQ(e.random.state, g.state);
}

TEST_F(ParticleEmitterTest, MeshParticlesDrawTheirAxisLast) {
    auto* collection =
        static_cast<Qo::Fp::ModelComponentCollection_Mesh*>(meta.addModelComponent(meshCollectionTypeId));
    collection->meshes.add(Qo::SharedPointer<Qo::Fp::Mesh>(new TestMesh));
    // 1.5 due gives one particle, so the final state of the generator belongs to it alone.
    EmitterRecord r = steadyRecord(1.5f, 1);
    r.flags = 2u << 25;
    r.meshes = {0};
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    e.process(1, Qo::Matrix_float::identity);
    ASSERT_EQ(e.particleCount, 1);
    Qo::FastRandom g(r.seed);
    for (int i = 0; i < 2 + 2 + 5; ++i) // birth, lifetime, shape, speed, state, size, rotation, offset
        g.step();
    Qo::Vector3_float axis;
    // The axis comes last, so for a given seed the fields drawn before it match those of a sprite
    // particle.
    axis.setToRandom_unit(g);
    EXPECT_EQ(e.particles[0].axis[0], axis.x);
    EXPECT_EQ(e.particles[0].axis[2], axis.z);
    EXPECT_EQ(e.random.state, g.state);
}

TEST_F(ParticleEmitterTest, KeyedLifeChannelsKeepTheirSegmentInEachParticle) {
    EmitterRecord r = steadyRecord(1, 1);
    r.channels[ParticleEmitter::lifetimeMin] = linearChannel(1, 1);
    r.channels[ParticleEmitter::lifetimeMax] = linearChannel(1, 1);
    r.channels[ParticleEmitter::alphaOverLife] = keyedChannel({{0, 0}, {0.25f, 1}, {0.5f, 1}, {1, 0}});
    r.channels[ParticleEmitter::heightOverLife] = keyedChannel({{0, 0}, {0.75f, 1}, {1, 0}});
    r.flags = ParticleEmitter::flagEmissionOff;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    // With a lifetime of 1 the age equals the seconds passed, so it can be read against the key
    // times directly.
    e.particles[0].lifetime = 1;
    e.particles[0].age = 0;
    e.particleCount = 1;
    e.process(0.3f, Qo::Matrix_float::identity);
    // At age 0.3 alpha lies between its keys at 0.25 and 0.5, segment 1, while height is still in
    // segment 0.
    EXPECT_EQ(e.particles[0].keyIndex, 1u);
    e.process(0.5f, Qo::Matrix_float::identity);
    // At age 0.8 alpha is in segment 2 and height in segment 1. Alpha uses the lowest byte and
    // height the third, so neither disturbs the other.
    EXPECT_EQ(e.particles[0].keyIndex, 2u | (1u << 16));
}

TEST_F(ParticleEmitterTest, SpreadBirthsEndExactlyAtTheEmitterMatrix) {
    EmitterRecord r = steadyRecord(40, 1);
    r.flags = ParticleEmitter::flagSpreadBirths;
    // No speed over life keeps each particle at its birthplace, which makes the position a direct
    // reading of the spread.
    r.channels[ParticleEmitter::speedOverLife] = linearChannel(0, 0);
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    e.process(0.05f, translation(0, 0, 0)); // two at the origin
    ASSERT_EQ(e.particleCount, 2);
    Qo::Matrix_float c = translation(4, 8, 0);
    c.rotateZ_float(pi / 2);
    // The four births lie at 1/4, 2/4, 3/4 and 4/4 of the way, so particle 2 is at (1, 2),
    // particle 4 at x = 3, and particle 5 must hit the end without rounding.
    e.process(0.1f, c); // four more, spread from the origin to c
    ASSERT_EQ(e.particleCount, 6);
    EXPECT_EQ(e.particles[5].position, c.getTranslation());
    EXPECT_NEAR(e.particles[2].position.x, 1, 1e-6);
    EXPECT_NEAR(e.particles[2].position.y, 2, 1e-6);
    EXPECT_NEAR(e.particles[4].position.x, 3, 1e-6);

    // A mirrored world frame turns a stretched particle's v mirror, spread or not.
    for (uint32_t spread : {0u, ParticleEmitter::flagSpreadBirths}) {
        EmitterRecord s = steadyRecord(40, 1);
        s.flags = (1u << 25) | spread;
        ParticleEmitter m;
        ASSERT_TRUE(load(m, s));
        Qo::Matrix_float mirror = Qo::Matrix_float::identity;
        // One negative entry mirrors the frame and scales that axis by 2.
        mirror(0, 0) = -2;
        m.process(0.05f, mirror);
        m.process(0.1f, mirror);
        ASSERT_EQ(m.particleCount, 6);
        for (const Particle& p : live(m)) {
            // No random mirroring is asked for here, so bit 4, the v mirror, can only come from
            // the frame.
            EXPECT_EQ(p.flipBits, 4u);
            EXPECT_NEAR(p.size, 2, 1e-6); // the scale of the birth frame
        }
    }
}

TEST_F(ParticleEmitterTest, TextureFramesWrapAndRunawayFramesStop) {
    EmitterRecord r = steadyRecord(0, 1);
    r.flags = ParticleEmitter::flagEmissionOff | (1u << 20);
    r.frameColumns = 4;
    r.frameCount = 8;
    r.frameRate = 10;
    r.frameLoopStart = 5;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    e.particleCount = 2;
    e.particles[0] = Particle{};
    // The long lifetime keeps both particles alive through the step.
    e.particles[0].lifetime = 1000;
    e.particles[0].frame = 7;
    e.particles[1] = e.particles[0];
    // Taking the loop length away from infinity leaves infinity, so wrapping by repeated
    // subtraction would never end. Such a frame has to go straight to the loop start.
    e.particles[1].frame = std::numeric_limits<float>::infinity();
    e.process(0.1f, Qo::Matrix_float::identity);
    // Ten frames per second over 0.1 s takes 7 to 8, the frame count; the loop covers frames 5 to
    // 7, so 3 is taken off.
    EXPECT_FLOAT_EQ(e.particles[0].frame, 5); // 8 wraps back to 5
    EXPECT_EQ(e.particles[1].frame, 5);
}

// ---- shapes ----

namespace {

// Goes through the stream as a model file would, type id first and then the shape's floats. The
// bytes are gone when this returns, so the shape has to hold its own copy of the values.
std::unique_ptr<Qo::Fp::ParticleEmitterShape> shapeOf(uint32_t typeId, std::vector<float> values) {
    Bytes bytes;
    putU32(bytes, typeId);
    for (float v : values)
        putF32(bytes, v);
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    std::unique_ptr<Qo::Fp::ParticleEmitterShape> shape(Qo::Fp::ParticleEmitterShape::create(stream));
    EXPECT_FALSE(stream.hasFailed());
    return shape;
}

// Counts the steps a shape took by moving a second generator from the same seed until the states
// meet. The comparison comes before the step, so 0 means no draw; -1 means no match within 15
// steps.
int drawsOf(const Qo::Fp::ParticleEmitterShape& shape, uint32_t seed) {
    Qo::FastRandom random(seed), copy(seed);
    Qo::Point3_float p;
    Qo::Vector3_float d;
    shape.emit(random, p, d);
    for (int n = 0; n < 16; ++n, copy.step())
        if (copy.state == random.state)
            return n;
    return -1;
}

} // namespace

TEST_F(ParticleEmitterTest, EachShapeTakesItsNumberOfDraws) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<float> values;
        int draws;
    };
    // The negative radii switch both cylinder caps off, which leaves the side. A height of 0
    // leaves no side area, so that case lands on a cap.
    const Case cases[] = {
        {"omni", omniZShapeTypeId, {0, 1}, 2},
        {"plane", planeZShapeTypeId, {1, 1, 0, 1}, 4},
        {"disk jet", diskJetZShapeTypeId, {1, 1, 0, 1}, 3},
        {"cylinder side", cylinderShapeTypeId, {-1, -1, 1, 0, 1}, 5},
        {"cylinder cap", cylinderShapeTypeId, {1, 1, 0, 0, 1}, 4},
        {"sphere", sphereShapeTypeId, {1, 2, 0, 1}, 5},
    };
    for (const Case& c : cases)
        for (uint32_t seed : {1u, 99u, 12345u})
            EXPECT_EQ(drawsOf(*shapeOf(c.type, c.values), seed), c.draws) << c.what;
}

TEST_F(ParticleEmitterTest, ShapesPlaceParticlesWhereTheirFormulasSay) {
    Qo::FastRandom random(5);
    Qo::Point3_float p;
    Qo::Vector3_float d;
    // An angle range of zero leaves one direction, the shape's z axis, which the matrix turns into
    // its third row.
    auto omni = shapeOf(omniZShapeTypeId, {0, 0});
    Qo::Matrix_float turned = translation(1, 2, 3);
    turned.rotateX_float(pi / 2);
    omni->emit(random, turned, p, d);
    EXPECT_EQ(p, Qo::Point3_float(1, 2, 3));
    const Qo::Vector3_float z = turned.getRow3(2);
    EXPECT_NEAR(d.x, z.x, 1e-6);
    EXPECT_NEAR(d.y, z.y, 1e-6);
    EXPECT_NEAR(d.z, z.z, 1e-6);

    auto sphereOfDirections = shapeOf(omniZShapeTypeId, {0, pi});
    auto plane = shapeOf(planeZShapeTypeId, {2, 4, 0, 0});
    // Inner and outer radius are equal, so the distance from the centre must be 2 for each sample.
    auto ball = shapeOf(sphereShapeTypeId, {2, 2, 0, 0.5f});
    // The first value is the bottom cap's, the second the top cap's and the third the height; -1
    // takes the bottom cap away.
    auto sideAndTop = shapeOf(cylinderShapeTypeId, {-1, 1, 2, 0, 1.2f});
    auto sideOnly = shapeOf(cylinderShapeTypeId, {-1, -1, 2, 0, 1.2f});
    auto bothCaps = shapeOf(cylinderShapeTypeId, {1, 1, 0.5f, 0, 1.2f});
    // Started at the opposite ends, so the first samples replace both.
    float lowZ = 1, highZ = -1;
    int top = 0, bottom = 0;
    for (int i = 0; i < 2000; ++i) {
        sphereOfDirections->emit(random, p, d);
        lowZ = std::min(lowZ, d.z);
        highZ = std::max(highZ, d.z);
        plane->emit(random, p, d);
        ASSERT_TRUE(p.x >= -1 && p.x < 1 && p.y >= -2 && p.y < 2 && p.z == 0);
        ball->emit(random, p, d);
        ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 2, 1e-5);
        sideAndTop->emit(random, p, d);
        // The side lies at radius 1, so a point clearly inside that radius can only be on a cap.
        // Cap points near the rim are passed over.
        if (p.x * p.x + p.y * p.y < 0.99f) {
            ASSERT_EQ(p.z, 2) << "only the top cap is inside";
            ++top;
        }
        sideOnly->emit(random, p, d);
        ASSERT_NEAR(p.x * p.x + p.y * p.y, 1, 1e-5);
        bothCaps->emit(random, p, d);
        if (p.x * p.x + p.y * p.y < 0.99f) {
            // The bottom cap sends its particles down and the top cap up.
            if (p.z == 0) {
                ASSERT_LE(d.z, 0);
                ++bottom;
            } else {
                ASSERT_EQ(p.z, 0.5f);
                ASSERT_GE(d.z, 0);
            }
        }
    }
    EXPECT_LT(lowZ, -0.99f);
    EXPECT_GT(highZ, 0.99f);
    // Without a hit on each cap the checks inside the loop would have passed without testing
    // anything.
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
}

TEST_F(ParticleEmitterTest, ADiskJetAtItsCentreLeavesAlongZ) {
    // The seed whose first draw is 0: state * 1664525 + 1013904223 == 0.
    uint32_t inverse = 1664525u;
    // Newton's step for the inverse modulo 2^32. An odd number is its own inverse modulo 8, so the
    // start has three correct bits, and each round doubles them: 6, 12, 24, 48. The fifth round
    // changes nothing more.
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - 1664525u * inverse;
    // Solves state * a + c = 0 for the state, which is -c times the inverse of a; unsigned
    // wrap-around does the modulo.
    Qo::FastRandom random((0u - 1013904223u) * inverse);
    auto disk = shapeOf(diskJetZShapeTypeId, {3, 2, 0.5f, 1.5f});
    Qo::Point3_float p;
    Qo::Vector3_float d;
    disk->emit(random, p, d);
    EXPECT_EQ(p, Qo::Point3_float(0, 0, 0));
    // At the centre there is no outward direction to lean towards, so the jet goes straight up in
    // spite of its angle range.
    EXPECT_EQ(d, Qo::Vector3_float(0, 0, 1));
}

TEST_F(ParticleEmitterTest, AFrameScaledByTwoDoublesOffsetsAndDirections) {
    auto plane = shapeOf(planeZShapeTypeId, {2, 4, 0.3f, 0.6f});
    Qo::Matrix_float scaled = translation(1, 1, 1);
    scaled.setScale(2, 2, 2);
    // Equal seeds make both frames place the same random point, so any difference comes from the
    // scale.
    Qo::FastRandom a(31), b(31);
    Qo::Point3_float p, q;
    Qo::Vector3_float d, e;
    plane->emit(a, translation(1, 1, 1), p, d);
    plane->emit(b, scaled, q, e);
    EXPECT_NEAR(q.x - 1, 2 * (p.x - 1), 1e-5);
    EXPECT_NEAR(q.y - 1, 2 * (p.y - 1), 1e-5);
    EXPECT_NEAR(e.length(), 2 * d.length(), 1e-5);
    plane->scaleSize(3);
    // scaleSize changes the stored extents themselves: 4 * 3 = 12.
    EXPECT_EQ(static_cast<Qo::Fp::ParticleEmitterShape_PlaneZ&>(*plane).values[1], 12);
}

// ---- force fields ----

namespace {

// Changes just the three diagonal entries, so the translation stays zero.
Qo::Matrix_float scaling(float s) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    for (int i = 0; i < 3; ++i)
        m(i, i) = s;
    return m;
}

} // namespace

TEST_F(ParticleEmitterTest, AConstantFieldTurnsAndScalesWithItsNode) {
    Qo::Fp::ForceField_Constant field;
    field.vector = Qo::Vector3_float(0, -9.81f, 0);
    field.local = scaling(2);
    // local is written directly, so the node has to be told that what it derived from the old
    // matrix no longer holds.
    field.dirtyFlags = Qo::Fp::Space::dirtyAll;
    EmitterRecord r = steadyRecord(0, 1);
    // Looping matters for the second step: this one ends the one-second cycle, and an emitter that
    // did not loop would then leave its particles alone.
    r.flags = ParticleEmitter::flagEmissionOff | ParticleEmitter::flagLooping;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    e.forceFields.add(&field);
    e.particles[0].lifetime = 100;
    e.particleCount = 1;
    e.process(1, Qo::Matrix_float::identity);
    // The node's scale of 2 doubles the field: -9.81 * 2 over one second from rest.
    EXPECT_NEAR(e.particles[0].velocity.y, -19.62f, 1e-4);
    EXPECT_EQ(e.particles[0].velocity.x, 0);

    // In a local emitter turned a quarter about z, world x is the emitter's -y.
    field.vector = Qo::Vector3_float(1, 0, 0);
    field.local = Qo::Matrix_float::identity;
    field.dirtyFlags = Qo::Fp::Space::dirtyAll;
    // The particles of a local emitter live in its own space, so the field's world vector has to
    // be turned into that space first.
    e.flags |= ParticleEmitter::flagLocal;
    e.particles[0].velocity = Qo::Vector3_float(0, 0, 0);
    Qo::Matrix_float turned = Qo::Matrix_float::identity;
    turned.rotateZ_float(pi / 2);
    e.process(1, turned);
    EXPECT_NEAR(e.particles[0].velocity.x, 0, 1e-6);
    EXPECT_NEAR(e.particles[0].velocity.y, -1, 1e-6);
}

TEST_F(ParticleEmitterTest, AnExponentialFieldWithoutDecayPullsAlikeAndSkipsItsOrigin) {
    Qo::Fp::ForceField_PointExponentialDecay field;
    field.strength = 3;
    // With decay 0 the exponential factor is 1 at any distance, so the particle 50 units away is
    // pulled as hard as the near one.
    field.decay = 0;
    field.local = translation(1, 0, 0);
    field.dirtyFlags = Qo::Fp::Space::dirtyAll;
    Particle particles[3] = {};
    particles[0].position = Qo::Point3_float(2, 0, 0);
    particles[1].position = Qo::Point3_float(1, 0, 0);
    particles[2].position = Qo::Point3_float(1, -50, 0);
    field.affect(particles, 3);
    EXPECT_FLOAT_EQ(particles[0].force.x, -3);
    // A particle exactly on the field has no direction to be pulled in; its force must stay zero
    // and not become NaN.
    EXPECT_EQ(particles[1].force, Qo::Vector3_float(0, 0, 0));
    EXPECT_FLOAT_EQ(particles[2].force.y, 3);
    field.decay = 1;
    Particle near = {};
    near.position = Qo::Point3_float(0, 0, 0); // world (1, 0, 1) through the emitter below
    field.affect(translation(1, 0, 1), Qo::Matrix_float::identity, near);
    // The particle is 1 away from the field along z, so the pull is 3 * e^-1 back towards it.
    EXPECT_FLOAT_EQ(near.force.z, -3 * std::exp(-1.0f));
}

TEST_F(ParticleEmitterTest, ForceFieldNodesReadTheirRecords) {
    Qo::ModelMeta nodes;
    // A field's record starts with the fields of its Transformable base, followed by its own
    // floats.
    auto read = [&](const Bytes& own) {
        Bytes bytes = writeTransformableFields({});
        bytes.insert(bytes.end(), own.begin(), own.end());
        return bytes;
    };
    const Bytes constant = read(writeFloats({1, 2, 3}));
    Qo::MemoryInputStream a(constant.data(), int(constant.size()));
    Qo::Fp::ForceField_Constant c(a, nodes);
    EXPECT_EQ(c.vector, Qo::Vector3_float(1, 2, 3));
    const Bytes exponential = read(writeFloats({4, 0.5f}));
    Qo::MemoryInputStream b(exponential.data(), int(exponential.size()));
    Qo::Fp::ForceField_PointExponentialDecay x(b, nodes);
    EXPECT_EQ(x.strength, 4);
    EXPECT_EQ(x.decay, 0.5f);
    EXPECT_FALSE(a.hasFailed() || b.hasFailed());
    // clone returns a new node that the caller owns.
    std::unique_ptr<Qo::Fp::Space> copy(c.clone(0, nodes, nodes));
    EXPECT_EQ(dynamic_cast<Qo::Fp::ForceField_Constant&>(*copy).vector, c.vector);

    // Node indices resolve to fields only.
    nodes.addSpace(c);
    nodes.addSpace(x);
    ParticleEmitter e;
    e.forceFieldIndices.add(1);
    e.forceFieldIndices.add(0);
    ASSERT_TRUE(e.resolveForceFields(nodes));
    // The resolved list keeps the order of the index list, so index 1, named first, comes first.
    EXPECT_EQ(e.forceFields[0], &x);
    // Two nodes exist, so index 2 is past the end and the call has to report failure.
    e.forceFieldIndices.add(2);
    EXPECT_FALSE(e.resolveForceFields(nodes));
}

// ---- GPU and scene ----

TEST_F(ParticleEmitterTest, UploadMakesTwoStreamBuffersPerContextOnce) {
    RecordedContext rc;
    EmitterRecord r = steadyRecord(5);
    // Below the initial particle room, so each buffer gets the whole capacity: 10 * 144 = 1440
    // bytes.
    r.capacity = 10;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    rc.gl.clear();
    e.upload(rc.context, false);
    ASSERT_EQ(rc.gl.count("glGenBuffers"), 1);
    const std::vector<GlCall> data = rc.gl.named("glBufferData");
    ASSERT_EQ(data.size(), 2u);
    for (const GlCall& call : data)
        EXPECT_EQ(call, GlCall("glBufferData", {GL_ARRAY_BUFFER, 1440, 0, GL_STREAM_DRAW}));
    // Word 1 counts the uploads, words 2 and 3 are the buffer names, and words 4 and 5 their sizes
    // in bytes.
    const uint32_t* words = rc.context.meshSurfaceNodes[e.repositorySlot].words;
    EXPECT_EQ(words[1], 1u);
    EXPECT_NE(words[2], 0u);
    EXPECT_NE(words[3], words[2]);
    EXPECT_EQ(words[4], 1440u);
    EXPECT_EQ(words[5], 1440u);
    rc.gl.clear();
    // A repeated upload to the same context just raises the count, so two removals are needed
    // before the buffers go.
    e.upload(rc.context, false);
    EXPECT_EQ(rc.gl.count("glGenBuffers"), 0);
    e.removeFrom(rc.context);
    EXPECT_EQ(rc.gl.count("glDeleteBuffers"), 0);
    e.removeFrom(rc.context);
    EXPECT_EQ(rc.gl.count("glDeleteBuffers"), 1);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0u);
}

TEST_F(ParticleEmitterTest, BoundsSayWhetherParticlesLive) {
    ParticleEmitter e;
    ASSERT_TRUE(load(e, steadyRecord(40)));
    Qo::Fp::Transformable node;
    Qo::Fp::OrthoFrustum frustum;
    Qo::Matrix_float model;
    // 0 tells the caller that there is nothing to draw while no particle is alive.
    EXPECT_EQ(e.bound(frustum, Qo::Matrix_float::identity), 0);
    e.process(0.1f, Qo::Matrix_float::identity);
    ASSERT_GT(e.particleCount, 0);
    EXPECT_EQ(e.bound(frustum, Qo::Matrix_float::identity), 3);
    Qo::BoundingSphere_float sphere;
    e.getBoundingSphere(node, sphere);
    // The radius is far larger than any ordinary scene, so the sphere does not depend on where the
    // particles are.
    EXPECT_EQ(sphere.radius, 1e15f);
    EXPECT_EQ(e.getModelMatrix(node, model), 0u);
    EXPECT_EQ(model, Qo::Matrix_float::identity);
    EXPECT_EQ(e.animatableCategory(), 0x202000u);
}

TEST_F(ParticleEmitterTest, AStepOfAFullEmitterAllocatesNothing) {
    FullEmitter full;
    ASSERT_EQ(full.emitter.particleCount, 16384);
    // Created after the emitter, so the allocations of the setup are not counted.
    AllocationCounter counter;
    for (int i = 0; i < 3; ++i)
        full.emitter.process(0.01f, translation(float(i), 0, 0));
    // Changes the flags on the running emitter so that the local and the spread paths are covered
    // too.
    full.emitter.flags |= ParticleEmitter::flagLocal | ParticleEmitter::flagSpreadBirths;
    full.emitter.process(0.01f, Qo::Matrix_float::identity);
    EXPECT_EQ(full.emitter.particleCount, 16384);
    EXPECT_EQ(counter.allocations(), 0);
}

TEST_F(ParticleEmitterTest, AModelOfAThousandLargestEmittersLoadsWithinSixtyFourMebibytes) {
    // Each record asks for 16,384 particles; a load that reserved them would take 1.2 GiB.
    const Bytes file = crowdedEmitterModel(1000, 16384);
    EXPECT_LT(file.size(), 512u << 10);
    AllocationCounter counter;
    {
        Qo::Fp::Model model;
        ASSERT_TRUE(loadModel(model, file));
        // A thousand emitter nodes and one more; the first emitter is node 1.
        ASSERT_EQ(model.nodes.getCount(), 1001);
        auto& emitter = dynamic_cast<Qo::Fp::EffectElement_ParticleEmitter&>(*model.nodes[1]);
        ASSERT_NE(emitter.emitter(), nullptr);
        EXPECT_EQ(emitter.emitter()->capacity, 16384);
        // The capacity is kept as a limit, while the array starts at the small initial room. This
        // is what keeps the load within its bound.
        EXPECT_EQ(emitter.emitter()->particleRoom, ParticleEmitter::initialParticleRoom);
    }
    EXPECT_LT(counter.bytesAllocated(), 64ll << 20);
}

TEST_F(ParticleEmitterTest, TheArrayAndTheVertexBuffersGrowWithTheLiveParticlesUpToTheCapacity) {
    RecordedContext rc{"GL_OES_mapbuffer"};
    Qo::Graphics graphics{rc.context};
    EmitterRecord r = steadyRecord(400);
    r.capacity = 200;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    EXPECT_EQ(e.particleRoom, 64);
    rc.gl.clear();
    e.upload(rc.context, false);
    for (const GlCall& call : rc.gl.named("glBufferData"))
        EXPECT_EQ(call, GlCall("glBufferData", {GL_ARRAY_BUFFER, 64 * 144, 0, GL_STREAM_DRAW}));

    // The same particles as an emitter whose array held the whole capacity from the start.
    ParticleEmitter whole;
    ASSERT_TRUE(load(whole, r));
    // The array is replaced by hand, so particleRoom has to change with it; a stale value would
    // make the emitter grow again.
    delete[] whole.particles;
    whole.particles = new Particle[200]();
    whole.particleRoom = 200;
    // 400 per second for 0.25 s is about 100 particles, more than the first 64 slots, so one
    // doubling to 128 takes place within the step.
    for (ParticleEmitter* x : {&e, &whole})
        x->process(0.25f, Qo::Matrix_float::identity);
    ASSERT_GT(e.particleCount, 64);
    ASSERT_LE(e.particleCount, 128);
    EXPECT_EQ(e.particleRoom, 128);
    // Growing has to carry over the particles made earlier in the same step and must not disturb
    // the draws.
    EXPECT_TRUE(sameParticles(e, whole));

    // A draw of more particles than the buffer holds grows the buffer it fills, once.
    Qo::SharedPointer<TestMaterial> material(new TestMaterial);
    e.setMaterial(*material);
    Qo::PassParameters_ parameters;
    float matrices[48] = {};
    rc.gl.clear();
    e.render(graphics, &parameters, matrices, 0);
    const std::vector<GlCall> grown = rc.gl.named("glBufferData");
    // Just the buffer this draw fills is enlarged; the other keeps its 64 particles until its own
    // turn.
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0], GlCall("glBufferData", {GL_ARRAY_BUFFER, 128 * 144, 0, GL_STREAM_DRAW}));
    EXPECT_EQ(rc.gl.count("glDrawElements"), 1);

    for (ParticleEmitter* x : {&e, &whole})
        x->process(1, Qo::Matrix_float::identity);
    EXPECT_EQ(e.particleCount, 200);
    // The rest of the cycle makes about 300 more due, so the count stops at 200. The room stops
    // there as well, where another doubling would have given 256.
    EXPECT_EQ(e.particleRoom, 200);
    EXPECT_TRUE(sameParticles(e, whole));
    e.removeFrom(rc.context);
}

TEST_F(ParticleEmitterTest, AnEmitterWithoutRoomNeverEntersTheScene) {
    EmitterRecord r = steadyRecord(40);
    r.capacity = 0;
    ParticleEmitter e;
    ASSERT_TRUE(load(e, r));
    // Twenty particles fall due without a single slot, so the step has to drop them and write
    // nothing.
    e.process(0.5f, Qo::Matrix_float::identity);
    EXPECT_EQ(e.particleCount, 0);
    Qo::Fp::Scene scene;
    Qo::Fp::Transformable node;
    e.addTo(node, scene);
    // addTo leaves the scene as it was, since an emitter with no capacity can never have anything
    // to draw.
    EXPECT_EQ(scene.renderables.getCount(), 0);
}
