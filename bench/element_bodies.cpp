// A flipper stroke against a resting ball: sub-steps of the physics scene per second.

#include "Physics/ElementBodies.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace {

void FlipperStrokeAgainstARestingBall(benchmark::State& state) {
    constexpr float h = 0.0012f;
    long long subSteps = 0;
    for (auto _ : state) {
        // The world is rebuilt for every pass with the clock stopped, so each stroke starts from
        // the same rest position.
        state.PauseTiming();
        qotest::PhysicsWorld w;
        w.scene.tracing = false;
        // The plane lies one ball radius below zero, so the ball placed at height 0 starts in
        // contact instead of falling first.
        w.body(qotest::collisionPlane(-qotest::ballRadius, -1, -1, 1, 1), nullptr, 0.1f);
        Physics::Arm arm;
        arm.setCollidable(
            w.mesh(qotest::collisionFlipper(0, 0, 0, 0.08f, 0.012f, 0.006f, -0.03f, 0.06f), 0.02f));
        arm.maxAngle = 0.9f;
        arm.acceleration = 4000;
        arm.deceleration = 300;
        arm.maxAngularSpeed = 40;
        arm.inverseMomentOfInertia = 50;
        arm.initialize();
        arm.axis = Qo::Vector3_float(0, 1, 0);
        arm.setInertiaTensorInverse();
        w.scene.add(arm);
        w.scene.setGravity(Qo::Vector3_float(0, -9.8f, 0));
        w.ball(Qo::Point3_float(0.06f, 0, -0.03f));
        // Power comes last, so the whole stroke falls inside the timed frames.
        arm.setPower(1);
        state.ResumeTiming();
        for (int i = 0; i < 30; ++i)
            w.scene.frame(1 / 60.0f, h);
        // A frame of 1/60 s holds about 13.9 steps of 0.0012 s, not a whole number, so the scene's
        // own count is used.
        subSteps += 30 * Physics::Scene::subStepCount(1 / 60.0f, h);
    }
    state.counters["sub-steps/s"] = benchmark::Counter(double(subSteps), benchmark::Counter::kIsRate);
}
BENCHMARK(FlipperStrokeAgainstARestingBall);

} // namespace
