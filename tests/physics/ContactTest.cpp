/*
 * Runs small scenes of balls, meshes and materials and compares the result with closed formulas:
 * rebound heights, speeds on a slope, momentum and sound volumes. Most tests set up a world, step
 * it with scene.frame and read the balls; some call the contact search or a single iteration
 * directly and then prepare the needed state by hand. Sound tests follow a fixed order: preSfx,
 * then the step or hand-set values that choose a sound on the ball, then postSfx, which hands it
 * to the player. A recording player or emitter must outlive the calls that use it.
 */
#include "physics/PhysicsTestKinds.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using Qo::Point3_float;
using Qo::Vector3_float;
using qotest::ballRadius;
using qotest::CollisionTriangle;
using qotest::PhysicsWorld;

// In seconds. A frame is about 13.9 slices long, so a contact is resolved far more finely than the
// frame ends at which the tests look.
constexpr float frameTime = 1 / 60.0f;
constexpr float slice = 0.0012f;
const Vector3_float downward(0, -10, 0);

// A square sloping down toward +x by the angle, through the origin, normals up.
std::vector<CollisionTriangle> slope(float angle, float half = 1) {
    // The height at the edges x = -half and x = +half. For an angle of 0.3 and half = 1 it is
    // 0.309, up on the left and down on the right.
    const float t = std::tan(angle) * half;
    const qotest::Vec3 a{-half, t, -half}, b{half, -t, -half}, c{half, -t, half}, d{-half, t, half};
    return {{a, c, b, 2}, {a, d, c, 2}};
}

// The highest centre height over the frames after the first contact.
float reboundHeight(PhysicsWorld& w, Physics::Ball& b, int frames) {
    // The flag keeps the starting height out of the maximum; without it a dropped ball would
    // report its drop. A ball that never moves upward gives 0.
    bool touched = false;
    float highest = 0;
    for (int i = 0; i < frames; ++i) {
        w.scene.preSfx();
        w.scene.frame(frameTime, slice);
        // An upward velocity serves as the sign of a contact, since gravity alone cannot produce
        // one. Heights are sampled at frame ends, so the true peak can be missed by up to 0.5 x 10
        // x (1/120)^2, about 0.35 mm.
        if (!touched && b.velocity.y > 0)
            touched = true;
        if (touched && b.position.y > highest)
            highest = b.position.y;
    }
    return highest;
}

TEST(Contacts, ADroppedBallReboundsToAboutESquaredOfItsHeightThenRests) {
    for (float e : {0.5f, 0.8f}) {
        PhysicsWorld w;
        w.scene.setGravity(downward);
        w.scene.materials[2].restitution = e;
        w.body(qotest::collisionPlane(0, -1, -1, 1, 1), nullptr, 0.5f);
        const float drop = 0.2f;
        Physics::Ball& b = w.ball(Point3_float(0, ballRadius + drop, 0));
        // Forty frames are 0.67 s. The fall takes 0.2 s and the first rise at most 0.16 s more, so
        // the highest peak falls inside; later bounces are lower and cannot disturb the maximum.
        const float height = reboundHeight(w, b, 40) - ballRadius;
        // Speed scales by e and height with its square: e = 0.8 turns a drop of 0.2 into 0.128,
        // and e = 0.5 into 0.05.
        EXPECT_NEAR(height / drop, e * e, 0.05f * e * e) << e;
        // Ten more seconds, well past the end of the bouncing even for 0.8, so what remains is the
        // resting contact.
        for (int i = 0; i < 600; ++i)
            w.scene.frame(frameTime, slice);
        EXPECT_NEAR(b.position.y, ballRadius, 1e-4f);
        EXPECT_LT(std::fabs(b.velocity.y), 0.02f);
    }
}

TEST(Contacts, OnASlopeTheBallRollsWhenStaticFrictionHoldsAndSlidesOtherwise) {
    const float angle = 0.3f;
    const float g = 10, seconds = 0.5f;
    struct Case {
        float staticFriction, kineticFriction;
        float acceleration; // along the slope
        bool rolls;
    };
    // A rolling solid sphere accelerates at 5/7 g sin, a sliding one at g (sin - k cos). Over half
    // a second from rest that gives about 1.06 for rolling, 1.48 without friction and 1.24 for a
    // kinetic friction of 0.05.
    const float s = std::sin(angle), c = std::cos(angle);
    for (const Case& k : {Case{1.0f, 0.2f, 5.0f / 7 * g * s, true}, Case{0, 0, g * s, false},
                          Case{0, 0.05f, g * (s - 0.05f * c), false}}) {
        PhysicsWorld w;
        w.scene.setGravity(downward);
        w.scene.materials[2].restitution = 0;
        w.scene.materials[2].staticFriction = k.staticFriction;
        w.scene.materials[2].kineticFriction = k.kineticFriction;
        w.body(slope(angle), nullptr, 0.25f);
        // The surface passes through the origin, so a centre straight above it has to be higher
        // than the radius: the distance measured at right angles is the height times the cosine.
        Physics::Ball& b = w.ball(Point3_float(0, ballRadius / c, 0));
        for (int i = 0; i < int(seconds * 60); ++i)
            w.scene.frame(frameTime, slice);
        const float speed = b.velocity.length();
        EXPECT_NEAR(speed, k.acceleration * seconds, 0.04f * k.acceleration * seconds) << k.staticFriction;
        EXPECT_GT(b.velocity.x, 0);
        // Speed of the ball's surface around its centre; it equals the travelling speed when the
        // ball rolls without slipping.
        const float surfaceSpeed = b.angularVelocity.length() * ballRadius;
        if (k.rolls) {
            EXPECT_NEAR(surfaceSpeed, speed, 0.02f * speed);
        } else {
            // Kinetic friction below 2/7 tan(angle) cannot bring the ball to rolling.
            EXPECT_LT(surfaceSpeed, 0.9f * speed);
            // With kinetic friction 0 nothing may turn the ball, and with 0.05 something must.
            EXPECT_EQ(surfaceSpeed < 1e-3f, k.kineticFriction == 0);
        }
    }
}

TEST(Contacts, WithoutSnappingIterationsThereIsNoBounceNoSoundButFrictionAndTheBallStaysOut) {
    PhysicsWorld w;
    // The material below would give a rebound of 0.128 and a sound at the 2 m/s impact, so their
    // absence comes from this setting and not from the material.
    w.scene.nSnappingIterations = 0;
    w.scene.setGravity(downward);
    Physics::MaterialProperties& m = w.scene.materials[2];
    m.restitution = 0.8f;
    m.sfxMinVelocity = 0.1f;
    m.sfxVelocityScale = 1;
    m.contactSfx[0] = 5;
    m.contactSfxCount = 1;
    w.body(qotest::collisionPlane(0, -1, -1, 1, 1), nullptr, 0.5f);
    Physics::Ball& b = w.ball(Point3_float(0, ballRadius + 0.2f, 0), Vector3_float(0.5f, 0, 0));
    float lowest = 1;
    // This first second covers the fall and what would be the rebound. The loop after it watches
    // another second of resting contact for sounds and sinking.
    const float height = reboundHeight(w, b, 60) - ballRadius;
    for (int i = 0; i < 60; ++i) {
        w.scene.preSfx();
        w.scene.frame(frameTime, slice);
        EXPECT_EQ(b.contactSound, -1);
        lowest = std::min(lowest, b.position.y);
    }
    EXPECT_LT(height, 0.002f);
    EXPECT_GT(lowest, ballRadius - 1e-3f);
    EXPECT_GT(b.angularVelocity.length() * ballRadius, 0.1f); // friction set it spinning
    EXPECT_EQ(w.scene.random.state, 0u);                      // no sound was drawn
}

TEST(Contacts, ABodyContactAsNearAsABallContactLosesAndANearerOneWins) {
    // 0.25 is exact in binary and makes a true tie with the ball contact; 0.24 is just nearer. The
    // balls are 0.75 apart with radius 0.5, so the other's surface is 0.25 from the first centre,
    // squared 0.0625.
    for (float y : {0.25f, 0.24f}) {
        PhysicsWorld w;
        Physics::RigidBody& floor =
            w.body(qotest::collisionPlane(0, -1, -1, 1, 1), nullptr, 0.5f, std::optional<float>(0.6f));
        Physics::Ball& a = w.ball(Point3_float(0, y, 0), Vector3_float(1, -1, 0));
        Physics::Ball& other = w.ball(Point3_float(0.75f, y, 0));
        a.radius = other.radius = 0.5f;
        w.scene.makeClean();
        // No frame is run here, so the body is entered in the ball's list by hand before the
        // search is called.
        a.nearBodies.add(&floor);
        Physics::BallContact bc;
        Physics::Contact c;
        w.scene.getDeepestContact(0, bc, c);
        EXPECT_EQ(bc.other, &other) << y;
        EXPECT_FLOAT_EQ(bc.squaredDistance, 0.0625f);
        // At equal distance the ball contact wins and the body contact is left empty. At 0.24 the
        // floor's 0.0576 is below 0.0625.
        if (y == 0.25f) {
            EXPECT_EQ(c.body, nullptr);
        } else {
            EXPECT_EQ(c.body, &floor);
            // The normal points from the ball into the surface, so the velocity (1, -1, 0) along
            // it gives an approach speed of +1.
            EXPECT_NEAR(c.normal.y, -1, 1e-6f);
            EXPECT_NEAR(c.approachSpeed, 1, 1e-6f);
            EXPECT_EQ(c.materialNumber, 2);
        }
    }
}

// A floor of squares of the given edge over [0, 0.1] x [0, 0.1], with a post in its middle.
std::vector<CollisionTriangle> tiledFloor(float edge, float height = 0) {
    std::vector<CollisionTriangle> out;
    // The half rounds to the nearest count, as the division in float may fall just short of a
    // whole number: 14 squares a side for the coarse floor and 50 for the fine one.
    const int n = int(0.1f / edge + 0.5f);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const auto square = qotest::collisionPlane(height, edge * float(i), edge * float(k),
                                                       edge * float(i + 1), edge * float(k + 1));
            out.insert(out.end(), square.begin(), square.end());
        }
    // The post always starts at 0, whatever the floor height, so a raised floor keeps its triangle
    // count and the post stays where it was.
    const auto post = qotest::collisionBox({0.045f, 0, 0.045f}, {0.055f, 0.03f, 0.055f});
    out.insert(out.end(), post.begin(), post.end());
    return out;
}

// The body contact of the ball found over the whole grid cell, as the search made it before
// it kept lists.
Physics::Contact wholeCellContact(Physics::Ball& ball, Physics::RigidBody& body) {
    Physics::Contact c;
    c.ball = &ball;
    // The search looks for something nearer than this, so starting at the squared radius rules out
    // triangles the ball does not touch.
    c.squaredDistance = ball.radius * ball.radius;
    const Vector3_float q = ball.position - body.translation();
    // Dot products with the body's columns undo its rotation, after the translation was taken off;
    // the grid lookup works in the mesh's own space.
    const Point3_float l(q.dot(body.column(0)), q.dot(body.column(1)), q.dot(body.column(2)));
    if (const uint16_t* run = body.mesh->cellAt(l))
        body.getContact(c, l, run);
    // Normalised once at the end, and only if something was found, because the normal has no
    // meaning without a body.
    if (c.body)
        c.normal = c.normal.getNormalized();
    return c;
}

TEST(Contacts, TheBallsKeptTriangleListsFindTheContactOfTheWholeCellBitForBit) {
    // Triangles of 7 mm (lists), of 2 mm (more near the ball than a list holds), and the
    // 7 mm floor reloaded 1 mm higher into the same mesh while the ball keeps its lists.
    for (float edge : {0.1f / 14, 0.002f}) {
        PhysicsWorld w;
        Physics::RigidBody& floor = w.body(tiledFloor(edge), nullptr, 0.5f);
        Physics::Ball& ball = w.ball(Point3_float(0.01f, ballRadius, 0.01f));
        w.scene.makeClean();
        ball.nearBodies.add(&floor);
        // The same ball walks the same path twice, so the second pass starts with lists kept from
        // the end of the first.
        for (int pass = 0; pass < 2; ++pass) {
            int touching = 0;
            // A walk in steps of 0.7 mm across the floor and against the post, bobbing up and down.
            for (int k = 0; k < 120; ++k) {
                const float t = float(k) * 0.0007f;
                // The height swings between 2.5 mm deep and 0.5 mm clear of the floor, so touching
                // and missing alternate, while x and z end inside the post's footprint.
                ball.position = Point3_float(
                    0.01f + t * 0.5f, ballRadius - 0.001f + 0.0015f * std::sin(float(k)), 0.01f + t * 0.45f);
                ball.velocity = Vector3_float(0.3f, -0.2f, 0.3f);
                // Taken at the same position as the search that follows. The comparisons below are
                // exact on purpose: a kept list must lead to the same triangle and the same
                // arithmetic, not merely a close answer.
                const Physics::Contact expected = wholeCellContact(ball, floor);
                Physics::BallContact bc;
                Physics::Contact c;
                w.scene.getDeepestContact(0, bc, c);
                ASSERT_EQ(c.body, expected.body) << edge << " " << k;
                if (!c.body)
                    continue;
                ++touching;
                for (int a = 0; a < 3; ++a) {
                    ASSERT_EQ(c.point[a], expected.point[a]) << edge << " " << k;
                    ASSERT_EQ(c.normal[a], expected.normal[a]) << edge << " " << k;
                }
                ASSERT_EQ(c.squaredDistance, expected.squaredDistance) << edge << " " << k;
            }
            // Guards against an empty test, since steps without a contact skip the comparisons.
            EXPECT_GT(touching, 60) << edge;
            if (edge > 0.005f && pass == 0) {
                const qotest::Bytes bytes =
                    qotest::writeCollisionMesh(qotest::buildCollisionMesh(tiledFloor(edge, 0.001f), 0.5f));
                Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
                // The mesh object stays the same while its triangles change, so lists recognised
                // by the mesh's address alone would go stale and fail the second pass.
                ASSERT_TRUE(w.meshes.back().load(in));
            }
        }
    }
}

// ---- ball against ball ----

struct Pair {
    // The pointers below lead into this world, so a copied Pair would still refer to the balls of
    // the original.
    PhysicsWorld w;
    Physics::Ball* a;
    Physics::Ball* b;
    Pair(float massA, float massB, Vector3_float va, Vector3_float vb, int materialA = 0, int materialB = 0) {
        a = &w.ball(Point3_float(0, 0, 0), va, massA);
        // The balls overlap by 1 mm along x, so they touch from the first sub-step. a is ball 0
        // and b is ball 1, which decides the order of the material pair.
        b = &w.ball(Point3_float(2 * ballRadius - 0.001f, 0, 0), vb, massB);
        a->material = materialA;
        b->material = materialB;
    }
};

TEST(BallContacts, MomentumIsConservedForUnequalMassesAndTheRelativeSpeedScaledByRestitution) {
    Pair p(0.08f, 0.16f, Vector3_float(2, 0, 0), Vector3_float(-1, 0, 0));
    // Here 0.16 - 0.16 = 0, so the common centre is at rest and each ball simply turns back at 0.9
    // times its speed: a goes from 2 to -1.8. The 0.9 is the pair's default restitution.
    const float before = 0.08f * 2 + 0.16f * -1;
    p.w.scene.frame(frameTime, slice);
    EXPECT_NEAR(0.08f * p.a->velocity.x + 0.16f * p.b->velocity.x, before, 1e-6f);
    EXPECT_NEAR(p.a->velocity.x - p.b->velocity.x, -0.9f * 3, 1e-5f);
    EXPECT_NEAR(p.a->velocity.x, -1.8f, 1e-5f);
}

TEST(BallContacts, ThePairRecordIsTheLowerBallsMaterialPlusFourTimesTheOthers) {
    struct Case {
        int materialA, materialB;
        float relativeAfter;
    };
    // Swapping the materials picks record 6 in place of 9. The closing speed of 2 then ends as 0,
    // where record 9 sends the balls apart at -2.
    for (const Case& c : {Case{1, 2, -2}, Case{2, 1, 0}}) {
        Pair p(0.08f, 0.08f, Vector3_float(1, 0, 0), Vector3_float(-1, 0, 0), c.materialA, c.materialB);
        p.w.scene.ballPairs[9].restitution = 1; // 1 + 4 x 2
        p.w.scene.ballPairs[6].restitution = 0; // 2 + 4 x 1
        p.w.scene.frame(frameTime, slice);
        EXPECT_NEAR(p.a->velocity.x - p.b->velocity.x, c.relativeAfter, 1e-5f) << c.materialA;
    }
}

TEST(BallContacts, RecedingPairsAreIgnored) {
    Pair p(0.08f, 0.08f, Vector3_float(-1, 0, 0), Vector3_float(1, 0, 0)); // overlapping, apart
    // Prepares the scene for a direct call of the search, as no frame is run.
    p.w.scene.makeClean();
    Physics::BallContact bc;
    Physics::Contact c;
    p.w.scene.getDeepestContact(0, bc, c);
    EXPECT_EQ(bc.other, nullptr);
    p.a->velocity = Vector3_float(1, 0, 0); // now approaching
    p.b->velocity = Vector3_float(-1, 0, 0);
    p.w.scene.getDeepestContact(0, bc, c);
    EXPECT_EQ(bc.other, p.b);
    // bc still holds the second ball from the call before, so the null below also shows that the
    // search clears its results. Reporting a pair from one side keeps it from being resolved
    // twice.
    p.w.scene.getDeepestContact(1, bc, c); // found from the lower index only
    EXPECT_EQ(bc.other, nullptr);
}

TEST(BallContacts, ListsKeepEachBallsFastestTouchWithTheNormalNotReversed) {
    Pair p(0.08f, 0.08f, Vector3_float(), Vector3_float());
    p.w.scene.ballPairs[0].restitution = 0;
    p.w.scene.makeClean();
    // The fastest touch comes in the middle, so neither keeping the first nor keeping the last
    // would pass.
    for (float speed : {1.0f, 3.0f, 2.0f}) {
        p.a->velocity = Vector3_float(speed, 0, 0);
        p.b->velocity = Vector3_float();
        // Both positions go back to the overlapping start, so each round meets the same contact
        // and differs in speed alone. The contact lists are left to build up across the rounds.
        p.a->position = p.a->previousPosition = Point3_float(0, 0, 0);
        p.b->position = p.b->previousPosition = Point3_float(2 * ballRadius - 0.001f, 0, 0);
        p.a->iterating = p.b->iterating = 1;
        ASSERT_TRUE(p.w.scene.doIteration(0.001f, 1));
    }
    ASSERT_EQ(p.a->ballContacts.getCount(), 1);
    ASSERT_EQ(p.b->ballContacts.getCount(), 1);
    const Physics::BallContact& ca = p.a->ballContacts[0];
    const Physics::BallContact& cb = p.b->ballContacts[0];
    EXPECT_EQ(ca.other, p.b);
    EXPECT_EQ(cb.other, p.a);
    EXPECT_FLOAT_EQ(ca.approachSpeed, 3);
    EXPECT_FLOAT_EQ(cb.approachSpeed, 3);
    EXPECT_NEAR(ca.normal.x, 1, 1e-6f);
    // Both entries carry the normal from a toward b; code reading b's list must not expect it to
    // point away from b.
    EXPECT_EQ(cb.normal, ca.normal);
}

TEST(BallContacts, CollisionParticlesAdvanceATenthOfASecondWhateverTheSubStep) {
    for (float h : {0.0012f, 0.01f}) {
        Pair p(0.08f, 0.08f, Vector3_float(1, 0, 0), Vector3_float(-1, 0, 0), 0, 3);
        qotest::RecordingEmitter emitter;
        emitter.frozen = true;
        // The emitter is chosen by the other ball's material, here 3, and belongs to the first
        // ball.
        p.a->ballCollisionEmitters[3].emitter = &emitter;
        // Frame time and slice are equal, so there is one sub-step and one emission.
        p.w.scene.frame(h, h);
        ASSERT_EQ(emitter.emissions.size(), 1u) << h;
        EXPECT_FLOAT_EQ(emitter.emissions[0].seconds, 0.1f);
        // A frozen emitter is released for the emission and frozen again afterwards.
        EXPECT_TRUE(emitter.emissions[0].unfrozen);
        EXPECT_TRUE(emitter.frozen);
        // Placed at the contact point, looking along the relative velocity (+x).
        const Qo::Matrix_float& m = emitter.emissions[0].placement;
        EXPECT_NEAR(m.getRow3(2).x, 1, 1e-5f);
    }
}

// ---- sounds ----

TEST(ContactSounds, AStaticContactPicksASoundByVolumeAndPostSfxPlaysItAsAnEffect) {
    // Declared before the world so that it is destroyed after it.
    qotest::RecordingSoundPlayer player; // outlives the balls that hold its voices
    PhysicsWorld w;
    w.scene.sounds = &player;
    w.scene.setGravity(downward);
    Physics::MaterialProperties& m = w.scene.materials[2];
    m.sfxMinVelocity = 0.5f;
    m.sfxVelocityScale = 1 / 1.5f;
    m.sfxMinVolume = 0.1f;
    m.contactSfx[0] = 11;
    m.contactSfx[1] = 12;
    m.contactSfxCount = 2;
    w.body(qotest::collisionPlane(0, -1, -1, 1, 1), nullptr, 0.5f);
    Physics::Ball& b = w.ball(Point3_float(0, ballRadius + 0.001f, 0), Vector3_float(0, -1.5f, 0));
    w.scene.preSfx();
    w.scene.frame(frameTime, slice);
    ASSERT_NE(b.contactSound, -1);
    EXPECT_TRUE(b.contactSound == 11 || b.contactSound == 12);
    // The speed above the minimum, scaled, plus the minimum volume: (1.5 - 0.5) / 1.5 + 0.1 =
    // 0.767. The tolerance covers the little speed gravity adds over the 1 mm fall.
    EXPECT_NEAR(b.contactSoundVolume, (1.5f - 0.5f) / 1.5f + 0.1f, 0.02f);
    EXPECT_NEAR(b.contactSoundPosition.y, 0, 1e-6f);
    EXPECT_NEAR(b.maxImpactSpeed, 1.5f, 0.02f);
    w.scene.postSfx();
    ASSERT_EQ(player.calls.size(), 1u);
    EXPECT_EQ(player.calls[0].sound, b.contactSound);
    EXPECT_FLOAT_EQ(player.calls[0].volume, b.contactSoundVolume);
    EXPECT_EQ(player.calls[0].type, 1);
    EXPECT_FALSE(player.calls[0].flag);
}

TEST(ContactSounds, WithThreeBusyVoicesTheQuietestEarliestSlotIsReplacedEvenByAQuieterSound) {
    qotest::RecordingSoundPlayer player; // outlives the balls that hold its voices
    PhysicsWorld w;
    w.scene.sounds = &player;
    Physics::Ball& b = w.ball(Point3_float());
    // The first three volumes fill slots 0 to 2. The fourth finds no free slot and must push one
    // out; slots 1 and 2 tie at 0.2, so the lower one goes, although the newcomer is quieter still
    // at 0.1.
    for (float volume : {0.5f, 0.2f, 0.2f, 0.1f}) {
        w.scene.preSfx();
        // Set after preSfx and before postSfx, the place a contact in a frame would have set it.
        b.contactSound = 3;
        b.contactSoundVolume = volume;
        w.scene.postSfx();
    }
    ASSERT_EQ(player.voices.size(), 4u);
    EXPECT_EQ(b.contactVoices[0].get(), &player.voices[0]);
    EXPECT_EQ(b.contactVoices[1].get(), &player.voices[3]); // 0.2 at slot 1 went first
    EXPECT_EQ(b.contactVoices[2].get(), &player.voices[2]);
    EXPECT_EQ(player.voices[1].stops, 1);
    EXPECT_EQ(player.voices[1].stopped, 1);
    // Replacing a voice both stops it and gives up the ball's reference; a voice that is kept
    // holds one.
    EXPECT_EQ(player.voices[1].referenceCount, 0);
    EXPECT_EQ(player.voices[3].referenceCount, 1);
    EXPECT_FLOAT_EQ(b.contactVoiceVolumes[1], 0.1f);
    // A voice that finished is let go, and its slot is the first free one.
    player.voices[0].playing = false;
    w.scene.preSfx();
    b.contactSound = 4;
    b.contactSoundVolume = 0.9f;
    w.scene.postSfx();
    EXPECT_EQ(player.voices[0].referenceCount, 0);
    EXPECT_EQ(b.contactVoices[0].get(), &player.voices[4]);
}

TEST(ContactSounds, TheRollingVoiceRestartsOnlyForAnotherSoundFadesInAndTheDecayBridgesGaps) {
    qotest::RecordingSoundPlayer player; // outlives the balls that hold its voices
    PhysicsWorld w;
    w.scene.sounds = &player;
    Physics::Ball& b = w.ball(Point3_float(0.1f, 0.2f, 0.3f));
    // Plays one frame's worth of rolling without any contact: the values a rolling contact would
    // leave are written between the two sound calls.
    auto roll = [&](int32_t sound, float volume, float pitch) {
        w.scene.preSfx();
        b.rollingSound = sound;
        b.rollingVolume = volume;
        b.rollingPitch = pitch;
        w.scene.postSfx();
    };
    roll(7, 0.4f, -0.1f);
    ASSERT_EQ(player.calls.size(), 1u);
    EXPECT_EQ(player.calls[0].volume, 0); // starts silent
    EXPECT_EQ(player.voices[0].position, b.position);
    EXPECT_FLOAT_EQ(player.voices[0].targetVolume, 0.4f);
    EXPECT_FLOAT_EQ(player.voices[0].volumeRate, 25);
    EXPECT_FLOAT_EQ(player.voices[0].pitch, -0.1f);
    roll(7, 0.6f, -0.2f);
    // The same sound again starts nothing new; the running voice just receives the new target
    // volume and pitch.
    EXPECT_EQ(player.calls.size(), 1u);
    EXPECT_FLOAT_EQ(player.voices[0].targetVolume, 0.6f);
    roll(8, 0.3f, 0);
    ASSERT_EQ(player.calls.size(), 2u);
    EXPECT_EQ(player.voices[0].stopped, 1);
    EXPECT_EQ(b.rollingVoice.get(), &player.voices[1]);
    // No rolling contact: the counter keeps the voice for its sub-steps, then it stops.
    b.rollingDecay = 2;
    // No rolling sound is set in these rounds. Each round takes one off the counter: from 2 to 1
    // the voice stays, from 1 to 0 it is stopped and let go.
    w.scene.preSfx();
    w.scene.processA();
    w.scene.postSfx();
    EXPECT_EQ(b.rollingDecay, 1);
    EXPECT_EQ(b.rollingVoice.get(), &player.voices[1]);
    w.scene.preSfx();
    w.scene.processA();
    w.scene.postSfx();
    EXPECT_EQ(b.rollingDecay, 0);
    EXPECT_EQ(b.rollingVoice.get(), nullptr);
    EXPECT_EQ(player.voices[1].stopped, 1);
    EXPECT_EQ(player.voices[1].referenceCount, 0);
}

TEST(Solver, MulSInvSolvesASymmetricSystemAndGivesZeroForASingularOne) {
    // The symmetric matrix is packed as its upper half, row by row: xx, xy, xz, yy, yz, zz. The
    // right side is built from a known x, here (3, -4.75, 3.5), so the solver has to give x back.
    const float s[6] = {4, 1, 2, 3, 0.5f, 5};
    const Vector3_float x(1, -2, 0.5f);
    const Vector3_float v(s[0] * x.x + s[1] * x.y + s[2] * x.z, s[1] * x.x + s[3] * x.y + s[4] * x.z,
                          s[2] * x.x + s[4] * x.y + s[5] * x.z);
    Vector3_float out;
    Physics::mulSInv(out, s, v);
    EXPECT_NEAR(out.x, 1, 1e-5f);
    EXPECT_NEAR(out.y, -2, 1e-5f);
    EXPECT_NEAR(out.z, 0.5f, 1e-5f);
    const float singular[6] = {1, 1, 1, 1, 1, 1};
    // out still holds the previous solution, so the zero has to be written and not merely left
    // alone.
    Physics::mulSInv(out, singular, Vector3_float(1, 2, 3));
    EXPECT_EQ(out, Vector3_float());
}

} // namespace

// Two balls of materials 1 and 2 meeting head-on: the pair's restitution, and its sound at
// min(minimum volume + (v - minimum velocity) / (maximum - minimum velocity), 1) at ball B.
TEST(BallPairSounds, TheVolumeRisesFromTheMinimumAndTheSoundPlaysAtTheSecondBall) {
    struct Case {
        float approach;
        bool sounds;
        float volume;
    };
    const Case cases[] = {
        {0.05f, false, 0},                            // at the minimum velocity: silent
        {1.0f, true, 0.05f + (1.0f - 0.05f) / 1.95f}, // on the slope
        // Volume 1 comes at "about 1.90": exactly at 0.05 + 0.95 * 1.95 = 1.9025.
        {1.90f, true, 0.05f + (1.90f - 0.05f) / 1.95f},
        {1.9025f, true, 1.0f},
        {2.0f, true, 1.0f}, // clipped
        {3.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        qotest::RecordingSoundPlayer player; // outlives the balls that hold its voices
        // The approach speed is split evenly between the balls, so their difference is exactly the
        // case's value, including the 0.05 that has to stay silent.
        Pair p(0.08f, 0.08f, Vector3_float(c.approach / 2, 0, 0), Vector3_float(-c.approach / 2, 0, 0), 1, 2);
        p.w.scene.sounds = &player;
        // Both orders of the materials 1 and 2 get the same record, 1 + 4 x 2 and 2 + 4 x 1.
        for (int entry : {9, 6}) {
            Physics::BallPairProperties& pair = p.w.scene.ballPairs[entry];
            pair.restitution = 0.5f;
            pair.sfxMinVelocity = 0.05f;
            pair.sfxMaxVelocity = 2.0f;
            pair.sfxMinVolume = 0.05f;
        }
        ASSERT_TRUE(p.w.scene.addBallSfx(1, 2, 5));
        p.w.scene.preSfx();
        p.w.scene.frame(frameTime, slice);
        // Checked before the silent case leaves the loop, as restitution applies whether or not
        // the meeting is heard.
        EXPECT_NEAR(p.a->velocity.x - p.b->velocity.x, -0.5f * c.approach, 1e-4f) << c.approach;
        if (!c.sounds) {
            EXPECT_EQ(p.a->contactSound, -1);
            EXPECT_EQ(p.b->contactSound, -1);
            continue;
        }
        // One meeting gives one sound, stored on the second ball; storing it on both would play it
        // twice.
        EXPECT_EQ(p.a->contactSound, -1) << c.approach;
        ASSERT_EQ(p.b->contactSound, 5) << c.approach;
        EXPECT_NEAR(p.b->contactSoundVolume, c.volume, 1e-4f) << c.approach;
        const Point3_float at = p.b->contactSoundPosition;
        p.w.scene.postSfx();
        ASSERT_EQ(player.calls.size(), 1u);
        EXPECT_EQ(player.calls[0].sound, 5);
        EXPECT_NEAR(player.calls[0].volume, c.volume, 1e-4f);
        EXPECT_EQ(player.voices[0].position, at);
        EXPECT_GT(at.x, ballRadius); // B's side
    }
}

// A pair voiced with several sounds: each meeting draws one from the scene's own generator, so
// a seed gives the same sound again and different seeds reach every sound of the pair.
TEST(BallPairSounds, ThePairsSoundIsDrawnFromTheScenesSeededGenerator) {
    const int sounds[] = {5, 6, 7};
    std::set<int> heard;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        int first = -1;
        for (int run = 0; run < 2; ++run) {
            Pair p(0.08f, 0.08f, Vector3_float(0.5f, 0, 0), Vector3_float(-0.5f, 0, 0), 1, 2);
            for (int sound : sounds)
                ASSERT_TRUE(p.w.scene.addBallSfx(1, 2, sound));
            p.w.scene.random.state = seed;
            // A copy taken before the step, so the test can repeat the draw without disturbing the
            // scene. It holds only while the sound is the first number the frame draws.
            Qo::FastRandom expected = p.w.scene.random;
            p.w.scene.preSfx();
            p.w.scene.frame(frameTime, slice);
            const int got = p.b->contactSound;
            ASSERT_NE(got, -1) << seed;
            // The argument is the highest index, not the count: 2 for three sounds.
            EXPECT_EQ(got, sounds[expected.getU16(2)]) << seed;
            if (run == 0)
                first = got;
            else
                EXPECT_EQ(got, first) << seed;
            heard.insert(got);
        }
    }
    // Fails if a sound is out of reach, for instance when the last index is never drawn.
    EXPECT_EQ(heard, std::set<int>(std::begin(sounds), std::end(sounds)));
}

namespace {

// Works for points and vectors alike; NaN and infinity both fail.
template <class V> bool allFinite(const V& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// A centre exactly on a face (or two centres at one point) gives no direction to push along;
// the scene must still stay finite and the ball end up on the face's front.
TEST(Contacts, ACentreOnAFaceIsPushedOutOnItsFrontAndNothingTurnsNaN) {
    PhysicsWorld w;
    // Gravity runs along the face, so it cannot move a centre off it. A height above 0 at the end
    // can then come only from the contacts.
    w.scene.setGravity(Vector3_float(10, 0, 0));
    w.body(qotest::collisionPlane(0, -1, -1, 1, 1), nullptr, 0.5f);
    Physics::Ball& a = w.ball(Point3_float(0, 0, 0));
    Physics::Ball& b = w.ball(Point3_float(0, 0, 0));
    // A third ball at the same point, so the pairs among the balls have no direction either,
    // besides the contact with the face.
    w.ball(Point3_float(0, 0, 0));
    for (int i = 0; i < 120; ++i) {
        w.scene.preSfx();
        w.scene.frame(frameTime, slice);
        ASSERT_TRUE(allFinite(a.position) && allFinite(a.velocity) && allFinite(b.position) &&
                    allFinite(b.velocity))
            << "frame " << i;
    }
    EXPECT_GT(a.position.y, 0.0f);
    EXPECT_GT(b.position.y, 0.0f);
}
