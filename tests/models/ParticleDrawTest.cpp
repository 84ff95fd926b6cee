/*
 * Checks how a ParticleEmitter turns its particles into sprite vertices and GL calls. ParticleDraw
 * places particles by hand and reads the quads back through fill(); SpriteDrawing builds on it
 * with a recorded GL context and follows one render call at a time. FillRoutines instead loads
 * written records, steps them, and compares the routine chosen at load with the general one on the
 * same particles. An emitter needs a material and an upload to the context before render does
 * anything, and it is removed from that context before the context goes away.
 */
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/MultiStreamStaticMesh.h"
#include "Qo/ParticleEmitter.h"
#include "support/MeshTestKinds.h"
#include "support/ModelFixture.h"
#include "support/MultiStreamFixtures.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace qotest;
using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;
using Qo::Fp::Particle;
using Qo::Fp::ParticleEmitter;

namespace {

// Moves a particle kind into its field in the emitter flags. In these tests kind 0 gives rotating
// quads, 1 and 3 stretched ones, and 2 meshes.
constexpr uint32_t kindBits(uint32_t kind) {
    return kind << ParticleEmitter::kindShift;
}

// Mirrors the bytes the emitter writes per corner: position at offset 0, texture coordinates at
// 12, colour at 20. The attribute pointers expected further down use the same offsets with a
// stride of 36.
struct Vertex {
    float x, y, z, u, v, r, g, b, a;
    Point3_float position() const { return {x, y, z}; }
};
// The fill writes straight into an array of this struct, so padding would shift each corner after
// the first.
static_assert(sizeof(Vertex) == 36, "a sprite vertex is nine floats");

// Emitters whose particles the test places by hand: every channel linear 1 -> 1.
class ParticleDraw : public ModelFixture {
protected:
    ParticleEmitter e;

    void SetUp() override {
        ModelFixture::SetUp();
        for (auto& c : e.channels)
            c.value0 = c.value1 = 1;
        e.capacity = 8;
        // The array must hold as many particles as capacity says, since add() writes to the next
        // slot without checking for room.
        e.particles = new Particle[8]();
    }

    // Takes the next slot and raises the live count; a test may hold at most eight. The slot is
    // reset first, so a test that sets particleCount back to 0 does not inherit velocity or flip
    // bits from the earlier particle.
    Particle& add(Point3_float position = {1, 2, 3}) {
        Particle& p = e.particles[e.particleCount++];
        p = Particle();
        p.position = position;
        p.size = 1;
        p.lifetime = 1;
        return p;
    }

    // Takes the camera first and the model last, the reverse of the order in which
    // fillSpriteVertexBuffer receives them.
    std::vector<Vertex> fill(const Matrix_float& camera = Matrix_float::identity, int orientation = 0,
                             const Matrix_float& model = Matrix_float::identity) {
        // The spare vertex keeps data() pointing at real storage when no particle is alive; it is
        // dropped again before the return.
        std::vector<Vertex> out(size_t(4 * e.particleCount) + 1);
        const int n = e.fillSpriteVertexBuffer(out.data(), model, camera, orientation);
        // The result counts indices, not vertices: a quad is two triangles, so one particle gives
        // 6 although 4 corners are written.
        EXPECT_EQ(n, 6 * e.particleCount);
        out.pop_back();
        return out;
    }
};

// Repeats the emitter's lookup instead of calling std::sin, because the corners are compared
// exactly. A full turn is 1024 entries, so the factor is 1024 / 2 pi and the mask wraps further
// turns: 0.75 * 162.97 = 122.2, entry 122.
float tableSin(float angle) {
    return Qo::Fp::psSinTable[int(angle * 162.97466f) & 1023];
}
// Cosine is the sine a quarter turn ahead, 256 of 1024 entries. The mask comes after the addition,
// so entry 900 becomes 1156 and wraps to 132.
float tableCos(float angle) {
    return Qo::Fp::psSinTable[(int(angle * 162.97466f) + 256) & 1023];
}

TEST_F(ParticleDraw, RotatingCornersComeFromTheTableSineAndTheChannels) {
    e.channels[ParticleEmitter::heightOverLife].value0 = e.channels[ParticleEmitter::heightOverLife].value1 =
        1.5f;
    // Red falls from 1 to 0.5 and alpha rises from 0.25 to 1, so at age 0.5 they must come out as
    // 0.75 and 0.625, while the untouched green and blue stay 1.
    e.channels[ParticleEmitter::redOverLife].value1 = 0.5f;
    e.channels[ParticleEmitter::alphaOverLife].value0 = 0.25f;
    // Has to follow the channel edits, since the routine is chosen from what the channels hold at
    // that moment.
    e.setOptimizeType();
    Particle& p = add();
    p.size = 2;
    p.age = 0.5f;
    p.rotation = 0.5f;
    p.rotationOffset = 0.25f; // angle 0.75
    const std::vector<Vertex> v = fill();
    ASSERT_EQ(v.size(), 4u);
    const float s = tableSin(0.75f), c = tableCos(0.75f);
    // Pins the helper itself: should its index arithmetic drift, this fails before the corner
    // checks become misleading.
    EXPECT_EQ(s, Qo::Fp::psSinTable[122]);
    // R = (0.5, 0, 0), Up = (0, 0.5, 0); w = 2, h = 3.
    const Vector3_float u((0.5f * c - 0.0f * s) * 2, (0.0f * c - 0.5f * s) * 2, 0);
    // The corners are tested for equality without a tolerance, so the expected value keeps the
    // full form of the rotation, zero terms included. Regrouping the products could change the
    // last bit.
    const Vector3_float vv((0.0f * c + 0.5f * s) * 3, (0.5f * c + 0.0f * s) * 3, 0);
    const Point3_float pos(1, 2, 3);
    // Corner order is left top, left bottom, right top, right bottom, where U runs to the right
    // and V upwards. The texture coordinates below follow the same order, with v growing
    // downwards.
    const Point3_float corners[4] = {pos - u + vv, pos - u - vv, pos + u + vv, pos + u - vv};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].position(), corners[k]) << k;
        EXPECT_EQ(v[k].u, uv[k][0]) << k;
        EXPECT_EQ(v[k].v, uv[k][1]) << k;
        EXPECT_EQ(v[k].r, 1 + (0.5f - 1) * 0.5f);
        EXPECT_EQ(v[k].g, 1);
        EXPECT_EQ(v[k].b, 1);
        EXPECT_EQ(v[k].a, 0.25f + (1 - 0.25f) * 0.5f);
    }
}

TEST_F(ParticleDraw, DisplayOrientationTurnsTheQuadsAQuarterTurnPerStep) {
    Particle& p = add({4, -1, 2});
    p.rotation = 1;
    p.rotationOffset = 0.3f;
    p.size = 2;
    Matrix_float camera = Matrix_float::identity;
    // A turned and shifted camera tells its axes apart from the world's. The expected offsets
    // further down use rows 0 and 1 alone, so the translation must not reach the quad.
    camera.rotateY_float(0.4f);
    camera.setTranslation(Point3_float(5, 6, 7));
    const std::vector<Vertex> turned[4] = {fill(camera, 0), fill(camera, 1), fill(camera, 2),
                                           fill(camera, 3)};
    for (int k = 0; k < 4; ++k) {
        // Half a turn about the particle: every corner mirrored through P.
        const Vector3_float a = turned[0][k].position() - p.position;
        // Subtracting the particle position leaves pure offsets, which orientation 2 must negate
        // whatever angle the particle itself has.
        const Vector3_float b = turned[2][k].position() - p.position;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(b[i], -a[i], 1e-5f) << k << " " << i;
    }
    // Orientation 1: R' = Up, U' = -R, so corner 0 (-U + V) of a quad with angle 0 lies
    // at P - Up w - R h.
    p.rotation = 0;
    p.rotationOffset = 0;
    const std::vector<Vertex> q1 = fill(camera, 1);
    const std::vector<Vertex> q3 = fill(camera, 3);
    // Half rows, because size 2 times a half axis puts a corner one unit from the centre on either
    // side, for a quad two units wide.
    const Vector3_float r = camera.getRow3(0) * 0.5f, up = camera.getRow3(1) * 0.5f;
    const Vector3_float expected1 = -(up * 2) + (-r) * 2;
    // Orientation 3 is the opposite quarter turn: U becomes -Up and V becomes R, so -U + V gives
    // Up * 2 + R * 2.
    const Vector3_float expected3 = -(-up * 2) + r * 2;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(q1[0].position()[i] - p.position[i], expected1[i], 1e-5f) << i;
        EXPECT_NEAR(q3[0].position()[i] - p.position[i], expected3[i], 1e-5f) << i;
    }
}

TEST_F(ParticleDraw, FlipBitsPickTheMirrorVariantAndAMirroredLocalStretchedEmitterCancelsV) {
    e.stretchBase = 1;
    Particle& p = add();
    // Bits 2 and 4 mirror u and v. With both set, corner 0 moves from (0, 0) to (1, 1).
    p.flipBits = 6;
    p.velocity = Vector3_float(1, 0, 0);
    std::vector<Vertex> v = fill(); // rotating, world space
    const float both[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(v[k].u == both[k][0] && v[k].v == both[k][1]) << k;
    // Assigning the whole word also clears the earlier flags. For a local emitter the model matrix
    // is applied at draw time, so this is where its mirroring has to be noticed.
    e.flags = kindBits(1) | ParticleEmitter::flagLocal;
    Matrix_float mirrored = Matrix_float::identity;
    // One negated row flips the handedness of the frame. That cancels the particle's own v bit, so
    // 6 acts like 2 and just u stays mirrored: corner 0 gets (1, 0).
    mirrored.setRow3(0, Vector3_float(-2, 0, 0)); // scaled and mirrored
    v = fill(Matrix_float::identity, 0, mirrored);
    const float mirrorU[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(v[k].u == mirrorU[k][0] && v[k].v == mirrorU[k][1]) << k;
    // Kind 3 (also stretched) keeps the variant.
    e.flags = kindBits(3) | ParticleEmitter::flagLocal;
    v = fill(Matrix_float::identity, 0, mirrored);
    EXPECT_TRUE(v[0].u == 1 && v[0].v == 1);
}

TEST_F(ParticleDraw, TextureAnimationPicksTheCellOfTheFrame) {
    e.flags = 1u << ParticleEmitter::animationModeShift;
    e.frameColumns = 4;
    e.frameRows = 2;
    e.frameCount = 8;
    e.setOptimizeType();
    // A texture-animated emitter falls back to the general routine, although its channels are
    // constant.
    EXPECT_EQ(e.optimizeType, 0);
    // The fraction is cut off, so 5.7 shows frame 5. With four columns that is column 1, row 1: u
    // from 0.25 to 0.5 and v from 0.5 to 1.
    add().frame = 5.7f;
    const std::vector<Vertex> v = fill();
    const float uv[4][2] = {{0.25f, 0.5f}, {0.25f, 1}, {0.5f, 0.5f}, {0.5f, 1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(v[k].u == uv[k][0] && v[k].v == uv[k][1]) << k << ": " << v[k].u << ", " << v[k].v;
}

TEST_F(ParticleDraw, StretchedQuadsRunAlongTheVelocity) {
    e.flags = kindBits(1);
    e.stretchBase = 0.5f;
    e.stretchPerSpeed = 0;
    // For a stretched quad the width channel multiplies the length along the velocity, and the
    // height channel gives the extent across it.
    e.channels[ParticleEmitter::widthOverLife].value0 = e.channels[ParticleEmitter::widthOverLife].value1 = 3;
    e.channels[ParticleEmitter::heightOverLife].value0 = e.channels[ParticleEmitter::heightOverLife].value1 =
        0.2f;
    // With no stretch per speed the length must stay 3 * 0.5 = 1.5 at each of these speeds; just
    // the direction of the velocity counts.
    for (float speed : {0.5f, 1.0f, 40.0f}) {
        e.particleCount = 0;
        add().velocity = Vector3_float(speed, 0, 0);
        const std::vector<Vertex> v = fill();
        // Corners 0 and 2 differ along the velocity, corners 0 and 1 across it.
        const Vector3_float along = v[2].position() - v[0].position();
        const Vector3_float across = v[0].position() - v[1].position();
        EXPECT_NEAR(along.x, 3 * 0.5f, 1e-5f) << speed;
        EXPECT_NEAR(along.y, 0, 1e-6f);
        EXPECT_NEAR(across.length(), 0.2f, 1e-6f);
        EXPECT_NEAR(across.y, -0.2f, 1e-6f) << "across the velocity in the screen plane";
    }
    // With stretch per speed the length grows with the speed.
    e.stretchPerSpeed = 2;
    e.particleCount = 0;
    add().velocity = Vector3_float(0, 4, 0);
    std::vector<Vertex> v = fill();
    // Length is width * (stretchPerSpeed * speed + stretchBase), here 3 * (2 * 4 + 0.5) = 25.5,
    // and it now lies on y as the velocity does.
    EXPECT_NEAR((v[2].position() - v[0].position()).y, 3 * (2 * 4 + 0.5f), 1e-4f);
    // No speed, or a velocity along the camera's third axis: a point at P, still counted.
    e.particleCount = 0;
    add();
    // Seen along the third axis this velocity has no extent on the screen, so there is no
    // direction to stretch in. The quad must collapse instead of dividing by a zero length.
    add({0, 0, 1}).velocity = Vector3_float(0, 0, 2);
    v = fill();
    // Collapsed quads keep their four vertices, so the quads after them stay in step with the
    // index buffer.
    ASSERT_EQ(v.size(), 8u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(v[size_t(k)].position(), e.particles[k / 4].position) << k;
}

TEST_F(ParticleDraw, NoLiveParticleFillsNothing) {
    // A single vertex stands in for the buffer; the marker in x would show a stray write.
    Vertex untouched{};
    untouched.x = 7;
    EXPECT_EQ(e.fillSpriteVertexBuffer(&untouched, Matrix_float::identity, Matrix_float::identity, 0), 0);
    EXPECT_EQ(untouched.x, 7);
}

// ---- the specialised fill routines ----

struct ChannelSetup {
    // One row of the table: which channels carry keys, the particle kind, and the routine number
    // load must pick. Colour is linear when neither constantColour nor keyedColour is set.
    const char* what;
    uint32_t kind;
    bool keyedAlpha, keyedWidth, keyedHeight, constantColour, keyedColour, keyedRotation, keyedSpeed,
        animated;
    int routine;
};

class FillRoutines : public ModelFixture {
protected:
    Qo::ModelMeta meta;
    void SetUp() override {
        ModelFixture::SetUp();
        // Records name their material by index into this table, and load refuses an index outside
        // it.
        meta.add(*new TestMaterial);
    }
};

TEST_F(FillRoutines, EveryRoutineWritesTheGeneralRoutinesBits) {
    // Routine 0 is the general one. The rows pair near misses: keys on both width and height
    // select 2, on width alone 0; keyed rotation of a stretched sprite still selects 6, while
    // keyed speed sends it back to 0.
    const ChannelSetup setups[] = {
        {"constant colour, all linear", 0, false, false, false, true, false, false, false, false, 1},
        {"keyed size", 0, false, true, true, true, false, false, false, false, 2},
        {"keyed width only", 0, false, true, false, true, false, false, false, false, 0},
        {"keyed alpha", 0, true, false, false, true, false, false, false, false, 3},
        {"stretched, keyed alpha", 1, true, false, false, true, false, false, false, false, 4},
        {"keyed alpha, linear colour", 0, true, false, false, false, false, false, false, false, 5},
        {"stretched, keyed alpha, linear colour", 3, true, false, false, false, false, false, false, false,
         6},
        {"stretched, keyed rotation", 1, true, false, false, true, false, true, false, false, 6},
        {"stretched, keyed speed", 1, true, false, false, true, false, false, true, false, 0},
        {"keyed colour", 0, true, false, false, false, true, false, false, false, 0},
        {"keyed rotation", 0, false, false, false, true, false, true, false, false, 0},
        {"linear colour, linear alpha", 0, false, false, false, false, false, false, false, false, 0},
        {"texture animation", 0, false, false, false, true, false, false, false, true, 0},
        {"mesh particles", 2, true, false, false, true, false, false, false, false, 0},
    };
    Matrix_float camera = Matrix_float::identity;
    camera.rotateX_float(0.7f);
    camera.rotateY_float(-0.3f);
    // The keys at 0.3 and 0.35 lie close together, so one large step can cross more than one
    // segment. A particle with lifetime 1 and age 0.1 passes both in the step of 0.4.
    const EmitterChannel keyed = keyedChannel({{0, 0.2f}, {0.3f, 1.5f}, {0.35f, 0.9f}, {0.8f, 2}, {1, 0.1f}});
    for (const ChannelSetup& s : setups) {
        EmitterRecord r;
        r.capacity = 200;
        r.flags = ParticleEmitter::flagLooping | kindBits(s.kind) | (s.animated ? 0x200000u : 0) | 0x40006;
        r.shapeTypeId = sphereShapeTypeId;
        r.shapeValues = {1, 2, 0, 0.5f};
        r.stretchBase = 0.3f;
        r.stretchPerSpeed = 0.7f;
        r.frameColumns = 2;
        r.frameRows = 2;
        r.frameCount = 4;
        r.frameCycles = 3;
        for (auto& c : r.channels)
            c = linearChannel(0.5f, 1.25f);
        // The steps below add up to 0.9 seconds, so up to 360 particles fall due against a
        // capacity of 200. That leaves a large live set even though the shortest lives end after
        // 0.5 seconds.
        r.channels[ParticleEmitter::emissionRate] = linearChannel(400, 400);
        r.channels[ParticleEmitter::lifetimeMin] = linearChannel(0.5f, 0.5f);
        r.channels[ParticleEmitter::lifetimeMax] = linearChannel(2, 2);
        r.channels[ParticleEmitter::rotationMax] = linearChannel(5, 5);
        for (int c :
             {ParticleEmitter::redOverLife, ParticleEmitter::greenOverLife, ParticleEmitter::blueOverLife})
            r.channels[c] = s.constantColour ? linearChannel(0.75f, 0.75f) : linearChannel(0.1f, 0.9f);
        const std::pair<bool, int> keyedOnes[] = {{s.keyedAlpha, ParticleEmitter::alphaOverLife},
                                                  {s.keyedWidth, ParticleEmitter::widthOverLife},
                                                  {s.keyedHeight, ParticleEmitter::heightOverLife},
                                                  {s.keyedColour, ParticleEmitter::greenOverLife},
                                                  {s.keyedRotation, ParticleEmitter::rotationOverLife},
                                                  {s.keyedSpeed, ParticleEmitter::speedOverLife}};
        // Runs after the linear defaults and the colour setup, because it overwrites them: a keyed
        // green replaces the linear green set just above.
        for (const auto& [on, channel] : keyedOnes)
            if (on)
                r.channels[size_t(channel)] = keyed;
        const Bytes bytes = writeEmitter(r);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ParticleEmitter e;
        ASSERT_TRUE(e.load(stream, meta)) << s.what;
        EXPECT_EQ(e.optimizeType, s.routine) << s.what;
        // Steps of several sizes, so that the key segments move on and particles die.
        for (float dt : {0.05f, 0.13f, 0.4f, 0.02f, 0.3f})
            e.process(dt, Matrix_float::identity);
        ASSERT_GT(e.particleCount, 50) << s.what;
        // Mesh particles have no sprite vertices; for them the choice of routine and the stepping
        // are what is checked.
        if (s.kind == 2)
            continue;
        // 36 floats per particle: four corners of nine floats.
        std::vector<float> chosen(size_t(e.particleCount) * 36), general(chosen.size());
        ASSERT_EQ(e.fillSpriteVertexBuffer(chosen.data(), Matrix_float::identity, camera, 1),
                  6 * e.particleCount);
        // Forces the general routine onto the very same particles, which makes its output the
        // reference for the chosen one.
        e.optimizeType = 0;
        e.fillSpriteVertexBuffer(general.data(), Matrix_float::identity, camera, 1);
        // A byte comparison is stricter than comparing floats: even 0 and -0 count as different.
        EXPECT_EQ(std::memcmp(chosen.data(), general.data(), chosen.size() * sizeof(float)), 0) << s.what;
        // A key segment that does not fit the age is searched instead.
        e.optimizeType = s.routine;
        // keyIndex packs one segment number per byte. Flipping the two low bits makes each of the
        // three low bytes wrong, for example 1 becomes 2, yet keeps them within 0 to 3, the
        // segments of a curve with five keys.
        for (int i = 0; i < e.particleCount; ++i)
            e.particles[i].keyIndex ^= 0x030303;
        e.fillSpriteVertexBuffer(chosen.data(), Matrix_float::identity, camera, 1);
        EXPECT_EQ(std::memcmp(chosen.data(), general.data(), chosen.size() * sizeof(float)), 0) << s.what;
    }
}

// ---- drawing ----

class SpriteDrawing : public ParticleDraw {
protected:
    // Listing the extension makes the emitter map its buffers. The member order matters: graphics
    // is built from rc.context, and material from log.
    RecordedContext rc{"GL_OES_mapbuffer"};
    Qo::Graphics graphics{rc.context};
    std::vector<std::string> log;
    Qo::SharedPointer<LoggingMaterial> material{new LoggingMaterial(log, "m")};
    // Three 4 x 4 matrices in a row, 16 floats each; setPass gets a pointer to the first.
    float matrices[48];

    void SetUp() override {
        ParticleDraw::SetUp();
        e.setMaterial(*material);
        auto& p = material->parameters;
        // The three locations differ and are not consecutive, so an attribute bound to the wrong
        // slot shows up in the recorded calls.
        p.attributes[Qo::PassParameters_::Attribute_Pos] = 0;
        p.attributes[Qo::PassParameters_::Attribute_Tex0] = 3;
        p.attributes[Qo::PassParameters_::Attribute_Color] = 5;
        for (int k = 0; k < 3; ++k)
            std::memcpy(matrices + 16 * k, Matrix_float::identity.m, sizeof(float) * 16);
        e.upload(rc.context, false);
    }
    void TearDown() override {
        // Balances the upload in SetUp while rc still exists.
        e.removeFrom(rc.context);
        ParticleDraw::TearDown();
    }
    // Words 2 and 3 of the emitter's repository node hold the names of its two vertex buffers.
    // They are valid only between upload and removeFrom.
    GLuint buffer(int which) const { return rc.context.meshSurfaceNodes[e.repositorySlot].words[2 + which]; }
    void render() {
        // Both logs start empty, so a test sees the calls of its latest draw and nothing from the
        // upload.
        rc.gl.clear();
        log.clear();
        e.render(graphics, &material->parameters, matrices, 0x30002);
    }
};

TEST_F(SpriteDrawing, OneMapOneFillAndOneIndexedDraw) {
    add();
    add({0, 0, 0});
    add({-1, 0, 0});
    render();
    std::vector<GlCall> expected = {
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(buffer(0))}),
        GlCall("glMapBufferOES", {GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES}),
        GlCall("glUnmapBufferOES", {GL_ARRAY_BUFFER}),
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}),
        GlCall("glBindBuffer", {GL_ARRAY_BUFFER, double(buffer(0))}),
        GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, double(rc.context.quadIndexBuffer)}),
        GlCall("glVertexAttribPointer", {0, 3, GL_FLOAT, GL_FALSE, 36, 0}),
        GlCall("glVertexAttribPointer", {3, 2, GL_FLOAT, GL_FALSE, 36, 12}),
        GlCall("glVertexAttribPointer", {5, 4, GL_FLOAT, GL_FALSE, 36, 20}),
    };
    std::vector<GlCall> calls = rc.gl.calls;
    // The loop below indexes calls by position, so a short recording has to stop the test here.
    ASSERT_GE(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << i << ": " << calls[i];
    EXPECT_EQ(rc.context.vertexAttribMask, (1u << 0) | (1u << 3) | (1u << 5));
    // Three particles of six indices each make 18.
    EXPECT_EQ(calls.back(), GlCall("glDrawElements", {GL_TRIANGLES, 18, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(rc.gl.count("glDrawElements"), 1);
    EXPECT_EQ(log, std::vector<std::string>{"m setPass 0x30002"});
    // The mapped block holds what the fill writes.
    std::vector<unsigned char> filled(e.capacity * 144);
    e.fillSpriteVertexBuffer(filled.data(), Matrix_float::identity, graphics.cameraWorld, 0);
    const GlCall unmap = rc.gl.named("glUnmapBufferOES")[0];
    ASSERT_EQ(unmap.bytes.size(), filled.size());
    // Just the three live particles are compared; the fill leaves the rest of the mapped block
    // unwritten.
    EXPECT_EQ(std::memcmp(unmap.bytes.data(), filled.data(), 3 * 144), 0);
}

TEST_F(SpriteDrawing, ConsecutiveDrawsFillTheTwoBuffersInTurn) {
    add();
    std::vector<double> mapped;
    for (int draw = 0; draw < 3; ++draw) {
        render();
        // The first bind of a draw selects the buffer about to be filled. Alternating two buffers
        // keeps a new fill away from the one the previous draw may still be reading.
        mapped.push_back(rc.gl.named("glBindBuffer")[0].args[1]);
    }
    EXPECT_EQ(mapped, (std::vector<double>{double(buffer(0)), double(buffer(1)), double(buffer(0))}));
    EXPECT_NE(buffer(0), buffer(1));
}

TEST_F(SpriteDrawing, NoLiveParticleNoMaterialOrNoBufferMeansNoGlCall) {
    render();
    EXPECT_TRUE(rc.gl.calls.empty());
    add();
    // Built by hand so that one precondition can be missing at a time: first the material, then,
    // once that is set, the upload.
    ParticleEmitter other;
    other.capacity = e.capacity;
    other.particles = new Particle[size_t(e.capacity)];
    other.particles[0] = e.particles[0];
    other.particleCount = 1;
    rc.gl.clear();
    other.render(graphics, &material->parameters, matrices, 0); // no material
    other.setMaterial(*material);
    other.render(graphics, &material->parameters, matrices, 0); // never uploaded here
    EXPECT_TRUE(rc.gl.calls.empty());
}

TEST_F(SpriteDrawing, WithoutTheMappingExtensionTheSameBytesGoUpWithSubData) {
    add();
    add({0, 1, 0}).flipBits = 2;
    render();
    // Copied out because this recording is the reference for the second context.
    const std::vector<unsigned char> mapped = rc.gl.named("glUnmapBufferOES")[0].bytes;
    e.removeFrom(rc.context);

    RecordedContext plain; // no extensions listed
    Qo::Graphics plainGraphics(plain.context);
    e.upload(plain.context, false);
    plain.gl.clear();
    e.render(plainGraphics, &material->parameters, matrices, 0);
    EXPECT_EQ(plain.gl.count("glMapBufferOES"), 0);
    const std::vector<GlCall> sent = plain.gl.named("glBufferSubData");
    ASSERT_EQ(sent.size(), 1u);
    // The upload covers the two live particles, 288 bytes, and not the capacity.
    EXPECT_EQ(sent[0].args, (std::vector<double>{GL_ARRAY_BUFFER, 0, 2 * 144}));
    ASSERT_EQ(sent[0].bytes.size(), 2u * 144);
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), mapped.data(), 2 * 144), 0);
    EXPECT_EQ(plain.gl.count("glDrawElements"), 1);
    e.removeFrom(plain.context);
    e.upload(rc.context, false); // for TearDown
}

// Remembers the world matrix of each pass it sets.
class MatrixMaterial : public LoggingMaterial {
public:
    using LoggingMaterial::LoggingMaterial;
    // Mutable because setPass is const in the base class.
    mutable std::vector<Matrix_float> worlds;
    void setPass(Qo::Graphics& g, Qo::PassParameters_* p, const float* m, unsigned flags) const override {
        Matrix_float world;
        // The first 16 floats are the world matrix. It is copied since the caller may reuse the
        // array for the next particle.
        std::memcpy(world.m, m, sizeof world.m);
        worlds.push_back(world);
        LoggingMaterial::setPass(g, p, m, flags);
    }
};

TEST_F(ParticleDraw, MeshParticlesDrawTheFirstMeshOncePerVisibleParticle) {
    RecordedContext rc;
    Qo::Graphics graphics(rc.context);
    ScriptedFrustum frustum;
    frustum.answers[2] = 0; // the particle of size 2 is outside
    graphics.frustum = &frustum;
    std::vector<std::string> log;
    Qo::SharedPointer<MatrixMaterial> material{new MatrixMaterial(log, "m")};
    material->parameters.attributes[Qo::PassParameters_::Attribute_Pos] = 0;
    Qo::ModelMeta meta;
    meta.add(*material);
    auto mesh = readMesh<Qo::MultiStreamStaticMesh>(staticMeshRecord({0, 0, 0, 1}, {squareSurface()}), meta);
    ASSERT_TRUE(mesh);
    // release() hands the mesh over from the unique pointer, so the shared pointer is its single
    // owner.
    e.meshes.add(Qo::SharedPointer<Qo::Fp::Mesh>(mesh.release()));
    e.flags = kindBits(2);
    e.setMaterial(*material);
    e.upload(rc.context, false);
    const float sizes[3] = {1, 2, 3};
    for (float size : sizes) {
        // The position repeats the size in x, which lets a recorded matrix be matched to its
        // particle by translation alone.
        Particle& p = add({size, 0, -size});
        p.size = size;
        p.axis[0] = 0;
        p.axis[1] = 0;
        p.axis[2] = 1;
        p.rotation = 1;
        p.rotationOffset = 0.5f; // with the channel below, a quarter turn about z
    }
    // The angle is rotation * channel + offset: 1 * 1.0707963 + 0.5 = 1.5707963, a quarter turn.
    e.channels[ParticleEmitter::rotationOverLife].value0 =
        e.channels[ParticleEmitter::rotationOverLife].value1 = 1.0707963f;
    rc.gl.clear();
    log.clear();
    // All zeros: had the caller's matrices reached setPass, the size and translation checks below
    // would fail.
    const float ignored[48] = {};
    e.render(graphics, &material->parameters, ignored, 0x5);
    EXPECT_EQ(rc.gl.count("glDrawElements"), 2);
    ASSERT_EQ(material->worlds.size(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"m setPass 0x30005", "m setPass 0x30005"}));
    for (int i = 0; i < 2; ++i) {
        // The particle of size 2 is culled, so the two recorded matrices belong to sizes 1 and 3,
        // in array order.
        const float s = i == 0 ? 1 : 3;
        const Matrix_float& w = material->worlds[size_t(i)];
        // A quarter turn about z, scaled by the size, at the particle.
        EXPECT_NEAR(w(0, 0), 0, 1e-5f);
        // The absolute value leaves the sense of the turn open; what is tested is that the axes
        // swap and carry the scale.
        EXPECT_NEAR(std::fabs(w(0, 1)), s, 1e-5f);
        EXPECT_NEAR(std::fabs(w(1, 0)), s, 1e-5f);
        EXPECT_NEAR(w(2, 2), s, 1e-5f);
        EXPECT_EQ(w.getTranslation(), Point3_float(s, 0, -s));
    }
    e.removeFrom(rc.context);
}

} // namespace
