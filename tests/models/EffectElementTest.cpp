/*
 * Loads models written in memory and checks the emitter and sprite nodes that come out of them.
 * For emitters the yardstick is a bare ParticleEmitter read from the same record and stepped by
 * hand, so the steps a node took at load or reset show as equal or unequal particle bytes. The
 * fixture holds one model at a time, and a test that loads again calls fresh() first. Nodes are
 * found by index, which relies on the emitter being written last and the sprite directly after the
 * root. The final test needs no model: it draws a sprite into a recorded GL context and checks the
 * calls.
 */
#include "Qo/EffectElement.h"
#include "Qo/EffectMaterial.h"
#include "Qo/ForceField.h"
#include "Qo/Frustum.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/ModelMeta.h"
#include "support/MeshTestKinds.h"
#include "support/ModelFixture.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace qotest;
using Qo::Fp::EffectElement_ParticleEmitter;
using Qo::Fp::EffectElement_Sprite3D;
using Qo::Fp::ParticleEmitter;

namespace {

// Particles that live long and leave along +z at speed 1; births are not spread, so the
// state reached depends on the exact steps taken.
EmitterRecord steadyRecord() {
    EmitterRecord r;
    r.capacity = 64;
    // Fills every channel first, so the lines after it only replace the ones that must differ; run
    // later, this loop would wipe them out.
    for (auto& c : r.channels)
        c = linearChannel(1, 1);
    r.channels[ParticleEmitter::emissionRate] = linearChannel(7, 7);
    // A lifetime of 100 outlasts the one-second comparisons, so the particle count there depends
    // on births alone.
    r.channels[ParticleEmitter::lifetimeMin] = linearChannel(100, 100);
    r.channels[ParticleEmitter::lifetimeMax] = linearChannel(100, 100);
    for (int c :
         {ParticleEmitter::accelerationX, ParticleEmitter::accelerationY, ParticleEmitter::accelerationZ})
        r.channels[c] = linearChannel(0, 0);
    r.flags = ParticleEmitter::flagLooping;
    return r;
}

// Equality is bitwise, so a rounding difference in one float already counts as another state. The
// counts are compared first, which keeps memcmp inside the live entries of both arrays.
bool sameParticles(const ParticleEmitter& a, const ParticleEmitter& b) {
    return a.particleCount == b.particleCount && a.phase == b.phase &&
           std::memcmp(a.particles, b.particles, sizeof(Qo::Fp::Particle) * size_t(a.particleCount)) == 0;
}

class EffectElements : public ModelFixture {
protected:
    // Held by pointer so that fresh() can swap in an empty model; references taken from node()
    // before that dangle afterwards.
    std::unique_ptr<Qo::Fp::Model> owned = std::make_unique<Qo::Fp::Model>();
    Qo::Fp::Model& model() { return *owned; }
    void fresh() { owned = std::make_unique<Qo::Fp::Model>(); }
    Qo::ModelMeta plainMeta;

    void SetUp() override {
        ModelFixture::SetUp();
        // bare() reads its records against this meta, so it needs an entry for the record's
        // material index to resolve to.
        plainMeta.add(*new TestMaterial);
    }

    // A model: root, then the extra nodes, then the emitter node "fx" last.
    bool load(const EmitterRecord& r, std::vector<ModelNode> before = {}) {
        ModelWriter w;
        w.materials = {testMaterialRecord("a"), testMaterialRecord("b")};
        TransformableFields fields;
        fields.space.name = "fx";
        // The emitter goes in after the caller's nodes, so these take indices from 1 upwards (the
        // root is 0) and node() can rely on the last place.
        before.push_back(transformableNode(emitterNodeTypeId, fields, writeEmitter(r)));
        w.root = transformable("root", nullptr, std::move(before));
        return loadModel(model(), w.build());
    }
    EffectElement_ParticleEmitter& node() {
        // The cast is to a reference: a last node of another kind throws std::bad_cast instead of
        // handing a null to the test.
        return dynamic_cast<EffectElement_ParticleEmitter&>(*model().nodes[model().nodes.getCount() - 1]);
    }
    // A bare emitter loaded from the record, with the warm-up left out.
    std::unique_ptr<ParticleEmitter> bare(EmitterRecord r) {
        // The record is a by-value copy, so the caller keeps its own prewarmTime and can still
        // load a warmed-up node from it.
        r.prewarmTime = 0;
        const Bytes bytes = writeEmitter(r);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        auto e = std::make_unique<ParticleEmitter>();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(e->load(stream, plainMeta));
        return e;
    }
    // Steps at the identity matrix, which matches a node whose own and parent transforms are left
    // at their defaults.
    void stepAll(ParticleEmitter& e, std::initializer_list<float> steps) {
        for (float dt : steps)
            e.process(dt, Qo::Matrix_float::identity);
    }
};

// Each case names a prewarm step and the exact sequence of steps it must turn into for one second
// of warm-up. A step of 0.25 divides evenly into four, 0.3 leaves a remainder, and 0 or a negative
// step takes the whole second at once.
TEST_F(EffectElements, WarmUpTakesTheRecordsStepsAtLoadAndAtEveryReset) {
    struct Case {
        float step;
        std::initializer_list<float> steps;
    };
    // The last step is what is left of the second: 1 - (0.3 + 0.3 + 0.3) in floats.
    const float left = 1.0f - ((0.3f + 0.3f) + 0.3f);
    // The remainder is close to 0.1 but need not be the same float as 0.1f. It is therefore summed
    // in stepping order and passed on as computed, since the particles are compared byte by byte.
    EXPECT_NEAR(left, 0.1f, 1e-6f);
    for (const Case& c : {Case{0.25f, {0.25f, 0.25f, 0.25f, 0.25f}}, Case{0.3f, {0.3f, 0.3f, 0.3f, left}},
                          Case{0, {1.0f}}, Case{-1, {1.0f}}}) {
        EmitterRecord r = steadyRecord();
        r.prewarmTime = 1;
        r.prewarmStep = c.step;
        ASSERT_TRUE(load(r)) << c.step;
        auto expected = bare(r);
        stepAll(*expected, c.steps);
        // Without this guard two emitters that never gave birth would compare equal and prove
        // nothing.
        ASSERT_GT(expected->particleCount, 0);
        EXPECT_TRUE(sameParticles(*node().emitter(), *expected)) << c.step;

        // Moves the emitter past its warmed-up state, so that the comparison after reset() cannot
        // pass by nothing having changed.
        node().process(0.5f);
        node().reset();
        EXPECT_TRUE(sameParticles(*node().emitter(), *expected)) << "reset warms up again, step " << c.step;
        fresh();
    }
    // The steps matter: one step of the whole second reaches another state.
    EmitterRecord r = steadyRecord();
    // Counterpart to the loop above: if both ways of stepping gave the same bytes, the equalities
    // there would not show which steps were taken.
    auto quarters = bare(r), whole = bare(r);
    stepAll(*quarters, {0.25f, 0.25f, 0.25f, 0.25f});
    stepAll(*whole, {1.0f});
    EXPECT_FALSE(sameParticles(*quarters, *whole));
}

TEST_F(EffectElements, NoWarmUpWithoutTimeAndAHugeStepCountIsBounded) {
    EmitterRecord r = steadyRecord();
    ASSERT_TRUE(load(r));
    EXPECT_EQ(node().emitter()->particleCount, 0);
    EXPECT_EQ(node().emitter()->phase, 0);
    fresh();
    // Taken literally this is 1000 / 1e-9, about 1e12 steps; the load only ends in reasonable time
    // if the number of steps is limited.
    r.prewarmTime = 1000;
    r.prewarmStep = 1e-9f;
    ASSERT_TRUE(load(r)) << "finishes";
    EXPECT_GT(node().emitter()->particleCount, 0);
}

TEST_F(EffectElements, LoadWarmUpFeelsTheForceFieldsAndStepsAtTheWorldMatrix) {
    EmitterRecord r = steadyRecord();
    r.prewarmTime = 1;
    r.prewarmStep = 0.5f;
    // Force fields are named by node index. The constant field is the only node passed in front of
    // the emitter, so it lands at index 1.
    r.forceFields = {1};
    ASSERT_TRUE(load(r, {transformableNode(constantFieldTypeId, {}, writeFloats({0, 5, 0}))}));
    ParticleEmitter& e = *node().emitter();
    ASSERT_EQ(e.forceFields.getCount(), 1);
    // Both sides are compared as Space pointers, because a field's base subobjects may lie at
    // different addresses.
    EXPECT_EQ(static_cast<Qo::Fp::Space*>(e.forceFields[0]), model().nodes[1]);
    auto unforced = bare(steadyRecord());
    stepAll(*unforced, {0.5f, 0.5f});
    // The field changes how particles move, not how many are born, so the counts must agree while
    // the bytes differ.
    ASSERT_EQ(e.particleCount, unforced->particleCount);
    EXPECT_FALSE(sameParticles(e, *unforced)) << "the field pushed the warm-up's particles";
    EXPECT_TRUE(std::find(model().processables.begin(), model().processables.end(),
                          static_cast<Qo::Fp::Processable*>(&node())) != model().processables.end());
    EXPECT_EQ(Qo::Fp::asEmitterNode(node()), static_cast<Qo::Fp::EmitterNode*>(&node()));
}

TEST_F(EffectElements, ABadForceFieldReferenceOrRecordFailsTheLoad) {
    EmitterRecord r = steadyRecord();
    // This model has just the root at 0 and the emitter at 1, so 7 points past the nodes.
    r.forceFields = {7};
    EXPECT_FALSE(load(r)) << "out of range";
    fresh();
    r.forceFields = {0};
    EXPECT_FALSE(load(r)) << "the root is no force field";
    fresh();
    // Starts from a sound record again, so that the bad material index is the only reason left for
    // the load to fail.
    r = steadyRecord();
    r.material = 5;
    EXPECT_FALSE(load(r)) << "material outside the table";
}

// Walks through three flag values: 0 shares the emitter, 4 gives the clone its own emitter with
// the material taken from the target meta, and all bits set copies the material too.
TEST_F(EffectElements, ClonesShareOrOwnTheirEmitterByFlags) {
    EmitterRecord r = steadyRecord();
    ASSERT_TRUE(load(r));
    EffectElement_ParticleEmitter& source = node();
    Qo::ModelMeta from, to;
    model().getModelMeta(from);
    auto* first = new TestMaterial;
    auto* second = new TestMaterial;
    // The order of adding decides the mapping: the source's material index is looked up here, and
    // the test expects first, the entry at position 0.
    to.add(*first);
    to.add(*second);

    std::unique_ptr<Qo::Fp::Space> shared(source.clone(0, from, to));
    auto& sharedNode = dynamic_cast<EffectElement_ParticleEmitter&>(*shared);
    EXPECT_EQ(sharedNode.emitter(), source.emitter());
    sharedNode.process(0.5f);
    EXPECT_GT(source.emitter()->particleCount, 0) << "stepping the clone moves the source's particles";

    std::unique_ptr<Qo::Fp::Space> own(source.clone(4, from, to));
    ParticleEmitter& ownEmitter = *dynamic_cast<EffectElement_ParticleEmitter&>(*own).emitter();
    EXPECT_NE(&ownEmitter, source.emitter());
    EXPECT_EQ(ownEmitter.material(), first) << "the target's material at the source's index";
    // Taken after the shared clone has already stepped the source, so the check compares with this
    // count and not with zero.
    const int before = source.emitter()->particleCount;
    dynamic_cast<EffectElement_ParticleEmitter&>(*own).process(0.5f);
    EXPECT_EQ(source.emitter()->particleCount, before);

    std::unique_ptr<Qo::Fp::Space> deep(source.clone(0xFFFFFFFFu, from, to));
    ParticleEmitter& deepEmitter = *dynamic_cast<EffectElement_ParticleEmitter&>(*deep).emitter();
    EXPECT_NE(deepEmitter.material(), source.emitter()->material());
    EXPECT_NE(deepEmitter.material(), first);
    // A copied material needs a place in a material table; an index of 0 or more shows that it was
    // given one.
    EXPECT_GE(deepEmitter.material()->repositoryIndex, 0);
}

TEST_F(EffectElements, SetFrozenStopsEmissionAndRestartStartsAfresh) {
    ASSERT_TRUE(load(steadyRecord()));
    EffectElement_ParticleEmitter& n = node();
    n.setFrozen(true);
    EXPECT_TRUE(n.emitter()->flags & ParticleEmitter::flagEmissionOff);
    // While the emission-off flag is set, emit() must leave the emitter idle; the same call after
    // unfreezing is the one that starts it.
    n.emit(0.5f, Qo::Matrix_float::identity);
    EXPECT_FALSE(n.isEmitting());
    n.setFrozen(false);
    n.emit(0.5f, Qo::Matrix_float::identity);
    EXPECT_TRUE(n.isEmitting());
    n.restart();
    EXPECT_FALSE(n.isEmitting());
}

// ---- sprites ----

TEST_F(EffectElements, SpriteReadsItsRecordAndClonesKeepMaterialAndSize) {
    ModelWriter w;
    w.materials = {testMaterialRecord("a"), testMaterialRecord("b")};
    // The record holds material index 1, width 2 and height 3, hence material "b" in the checks
    // that follow.
    w.root = transformable("root", nullptr, {transformableNode(spriteNodeTypeId, {}, writeSprite(1, 2, 3))});
    ASSERT_TRUE(loadModel(model(), w.build()));
    auto& s = dynamic_cast<EffectElement_Sprite3D&>(*model().nodes[1]);
    EXPECT_EQ(s.renderable.get(), &s.sprite);
    EXPECT_EQ(s.sprite.material()->name, Qo::PureString("b"));
    EXPECT_EQ(s.sprite.width, 2);
    EXPECT_EQ(s.sprite.height, 3);
    EXPECT_EQ(s.sprite.bound(Qo::Fp::OrthoFrustum(), Qo::Matrix_float::identity), 3);
    // Starts out non-null to show that a sprite clears it. The segment runs through the node's
    // origin, yet the result is 2, a value beyond the 0 to 1 range of a real hit.
    const Qo::Fp::RenderableSurface* hit = &s.sprite;
    EXPECT_EQ(s.sprite.intersectSegmentMin(s, {0, 0, 0}, {0, 0, 1}, hit), 2);
    EXPECT_EQ(hit, nullptr);

    Qo::ModelMeta from, to;
    model().getModelMeta(from);
    // The target meta is empty, and still each flag combination keeps the source's material
    // object: unlike an emitter, a sprite neither remaps nor clones it.
    for (unsigned flags : {0u, 2u, 4u, 0xFFFFFFFFu}) {
        std::unique_ptr<Qo::Fp::Space> copy(s.clone(flags, from, to));
        auto& c = dynamic_cast<EffectElement_Sprite3D&>(*copy);
        // The renderable must point at the sprite embedded in the clone; a pointer copied from the
        // source would dangle once the source is gone.
        EXPECT_EQ(c.renderable.get(), &c.sprite);
        EXPECT_EQ(c.sprite.material(), s.sprite.material()) << flags;
        EXPECT_EQ(c.sprite.width, 2);
        EXPECT_EQ(c.sprite.height, 3);
    }
}

TEST_F(EffectElements, MalformedSpriteRecordsFailTheLoad) {
    // With two materials, 2 is the first index past the table and -1 lies below it; the third
    // record stops after five bytes, before the sizes are complete.
    for (const Bytes& own : {writeSprite(2, 1, 1), writeSprite(-1, 1, 1), Bytes{1, 0, 0, 0, 0}}) {
        ModelWriter w;
        w.materials = {testMaterialRecord("a"), testMaterialRecord("b")};
        w.root = transformable("root", nullptr, {transformableNode(spriteNodeTypeId, {}, own)});
        Qo::Fp::Model m;
        EXPECT_FALSE(loadModel(m, w.build())) << own.size();
    }
}

TEST_F(EffectElements, TheAbstractBaseCannotBeLoaded) {
    ModelWriter w;
    w.root = transformable("root", nullptr, {transformableNode(0x4000, {})});
    EXPECT_FALSE(loadModel(model(), w.build()));
}

TEST_F(EffectElements, SpriteDrawsAFourVertexStripFromAClientArrayAfterSettingThePass) {
    RecordedContext rc;
    Qo::Graphics graphics(rc.context);
    std::vector<std::string> log;
    Qo::SharedPointer<LoggingMaterial> material{new LoggingMaterial(log, "m")};
    Qo::Fp::Sprite3D sprite;
    // The sprite is a local object, so the reference taken here is given back explicitly at the
    // end of the test.
    sprite.addOwnerReference();
    sprite.setMaterial(*material);
    sprite.width = 2;
    sprite.height = 4;
    auto& p = material->parameters;
    // The slots run opposite to the order in memory, so mixing up slot number and attribute order
    // would show in the expected rows.
    p.attributes[Qo::PassParameters_::Attribute_Tex0] = 2;
    p.attributes[Qo::PassParameters_::Attribute_Normal] = 1;
    p.attributes[Qo::PassParameters_::Attribute_Pos] = 0;
    // Room for three 4x4 matrices in a row, 16 floats each, all set to identity.
    float matrices[48] = {};
    for (int k = 0; k < 3; ++k)
        std::memcpy(matrices + 16 * k, Qo::Matrix_float::identity.m, sizeof(float) * 16);
    // Drops what was recorded during setup, so that the counts below cover render() alone.
    rc.gl.clear();
    sprite.render(graphics, &p, matrices, 0x10000);
    const auto pointers = rc.gl.named("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 3u);
    // The array's address differs from run to run, so the first pointer serves as the base and
    // only distances from it are checked.
    const double base = pointers[0].args[5];
    // Each row is slot, component count, type, normalised flag and stride. A vertex is 2 + 3 + 3
    // floats, so 8 * 4 = 32 bytes; the normal starts after 2 floats at 8, the position after 5 at
    // 20.
    const double expected[3][5] = {{2, 2, GL_FLOAT, 0, 32}, {1, 3, GL_FLOAT, 0, 32}, {0, 3, GL_FLOAT, 0, 32}};
    const double offsets[3] = {0, 8, 20};
    for (int a = 0; a < 3; ++a) {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(pointers[size_t(a)].args[size_t(k)], expected[a][k]) << a << " " << k;
        EXPECT_EQ(pointers[size_t(a)].args[5] - base, offsets[a]) << a;
    }
    EXPECT_NE(base, 0) << "a client-side array";
    const auto draws = rc.gl.named("glDrawArrays");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], GlCall("glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4}));
    EXPECT_EQ(log.back(), "m setPass 0x10000");
    EXPECT_EQ(rc.gl.calls.back().name, "glDrawArrays") << "the pass is set before the draw";
    sprite.dropOwnerReference();
}

} // namespace
