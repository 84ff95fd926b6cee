// A ball at the speed cap must never end a sub-step beyond a surface, at the default slice.

#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;
using qotest::ballRadius;
using qotest::PhysicsWorld;

constexpr float slice = 0.0012f;
// At this speed a full slice moves the ball 4 * 0.0012 = 0.0048, about a third of its radius.
constexpr float capSpeed = 4;
constexpr float pi = 3.14159265f;
// With this slice these give 14, 28 and 21 sub-steps a frame.
const float frameLengths[] = {1 / 60.0f, 1 / 30.0f, 0.025f};
const float approachAngles[] = {0, 0.5f, 1.0f, 1.3f}; // from the wall's normal, radians
const float startPhases[] = {0, 0.25f, 0.5f, 0.75f};  // of a sub-step's travel

TEST(Tunnelling, ABallAtTheSpeedCapNeverEndsASubStepBeyondAThinWall) {
    for (float thickness : {0.0f, 0.001f})
        for (float dt : frameLengths)
            for (float angle : approachAngles)
                for (float phase : startPhases) {
                    PhysicsWorld w;
                    // Along x, standing from y -0.05 to 0.05, centred on z = 0.
                    w.body(qotest::collisionThinWall(-1, 0, 1, 0, -0.05f, 0.1f, thickness), nullptr, 0.1f);
                    // The phase shifts the start by part of one sub-step's travel, from 0.05 to
                    // 0.0536, so the ball meets the wall at different points within a sub-step.
                    const float start = 0.05f + phase * capSpeed * slice;
                    // The world has no gravity unless a test sets it, so the ball flies straight
                    // at y = 0, the middle of the wall's height.
                    Physics::Ball& b =
                        w.ball(Point3_float(-start * std::sin(angle), 0, start),
                               Vector3_float(capSpeed * std::sin(angle), 0, -capSpeed * std::cos(angle)));
                    // Begins beyond any start position, so the first sub-step replaces it.
                    float nearest = 1;
                    w.scene.afterSubStep = [&] { nearest = std::min(nearest, b.position.z); };
                    w.scene.tracing = false;
                    // About 0.2 s. Even at 1.3 rad the ball nears the wall at 4 * cos(1.3), about
                    // 1.07, and covers more than the 0.0536 it needs.
                    for (int i = 0; i < int(0.2f / dt); ++i)
                        w.scene.frame(dt, slice);
                    // Measures the ball's centre against the wall's near face: the ball may
                    // overlap the wall, but its centre may not reach it.
                    ASSERT_GT(nearest, thickness / 2) << "thickness " << thickness << " dt " << dt
                                                      << " angle " << angle << " phase " << phase;
                }
}

// Whether a point lies inside the flipper collisionFlipper builds at the origin along +x:
// length 0.08, radius 0.012 at the pivot and 0.006 at the tip, within its height.
bool insideFlipper(const Point3_float& l) {
    if (std::fabs(l.y) > 0.03f)
        return false;
    const float length = 0.08f;
    // Finds the nearest point on the centre line, held to its ends so that both ends are round,
    // and compares the distance with the radius there. At x = 0.04, t is 0.5 and the radius 0.009,
    // so z = 0.008 is inside and z = 0.01 is not.
    float t = l.x / length;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const float radius = 0.012f + (0.006f - 0.012f) * t;
    return std::hypot(l.x - t * length, l.z) < radius;
}

TEST(Tunnelling, AFlipperSwungByItsNodeNeverEndsASubStepAroundTheBall) {
    int touched = 0, cases = 0;
    for (int framesPerSwing : {1, 2})
        for (float dt : frameLengths)
            for (float angle : approachAngles)
                for (float phase : startPhases)
                    for (float along : {0.035f, 0.07f}) {
                        PhysicsWorld w;
                        w.scene.tracing = false;
                        Qo::Fp::Transformable& node = w.node();
                        Physics::RigidBody& flipper =
                            w.body(qotest::collisionFlipper(0, 0, 0, 0.08f, 0.012f, 0.006f, -0.03f, 0.06f),
                                   &node, 0.02f);
                        // Keeps the flipper's contacts, without which met could not be told.
                        flipper.contactReportThreshold = 0;
                        // The flipper swings +x toward -z; the ball waits in its path, 0.6 rad on,
                        // moving toward the flipper.
                        const float at = 0.6f + phase * 0.05f;
                        // A turn about y takes +x toward -z, so this point lies on the flipper's
                        // centre line once it has swung by the angle at.
                        const Point3_float p(along * std::cos(at), 0, -along * std::sin(at));
                        const Vector3_float toward(std::sin(at), 0, std::cos(at)); // -d/d(angle)
                        const Vector3_float sideways(std::cos(at), 0, -std::sin(at));
                        // The two directions are perpendicular unit vectors, so the speed is
                        // capSpeed at every angle. Early phases slant toward the tip, late ones
                        // toward the pivot.
                        const Vector3_float v = (toward * std::cos(angle) +
                                                 sideways * std::sin(angle) * (phase < 0.5f ? 1 : -1)) *
                                                capSpeed;
                        Physics::Ball& b = w.ball(p, v);
                        bool inside = false, met = false;
                        w.scene.afterSubStep = [&] {
                            // Dotting with the flipper's columns undoes its rotation, giving the
                            // ball in the frame insideFlipper expects. The pose is read at each
                            // sub-step because the flipper moves during the frame.
                            const Vector3_float q = b.position - flipper.translation();
                            const Point3_float l(q.dot(flipper.column(0)), q.dot(flipper.column(1)),
                                                 q.dot(flipper.column(2)));
                            // Stays true once set, so a ball that passes through and comes out
                            // again is still caught.
                            inside = inside || insideFlipper(l);
                        };
                        for (int i = 0; i < 6; ++i) {
                            // The angle in radians after this frame: 1 at once, or 0.5 and then 1.
                            // It then holds still for the remaining frames.
                            const float swing = std::min(1.0f, float(i + 1) / float(framesPerSwing));
                            // Starts from identity each time, since swing is the whole angle and
                            // not a step to add.
                            Matrix_float m = Matrix_float::identity;
                            m.rotateY_float(swing);
                            node.local = m;
                            node.setDirty_(Qo::Fp::Space::dirtyTransform);
                            w.scene.frame(dt, slice);
                            // Read after every frame, because a meeting may show in one frame's
                            // contacts and be gone by the next.
                            met = met || !flipper.contacts.isEmpty();
                        }
                        ++cases;
                        touched += met ? 1 : 0;
                        ASSERT_FALSE(inside) << "frames " << framesPerSwing << " dt " << dt << " angle "
                                             << angle << " phase " << phase << " along " << along;
                    }
    // Without this the test would pass even if the balls all missed. More than 144 of the 192
    // cases must touch.
    EXPECT_GT(touched, cases * 3 / 4); // the flipper did meet the balls
}

} // namespace
