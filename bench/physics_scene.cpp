// The physics scene stepping a generated table of about 20,000 triangles (a tessellated
// playfield under tilted gravity, walls and posts) with 1 and 6 balls kept moving: a drained
// ball is relaunched from the top at the speed cap. Measured at the default slice (1/60 s
// frames of 14 sub-steps) and at 1 ms steps, beside the same scene in a peer library (CCD
// spheres over a triangle-mesh shape). A run that loses a ball reports an error, not a time.

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Qo/InputStream.h"
#include "writers/CollisionMeshWriter.h"

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr float width = 0.5f, length = 1.0f;
constexpr float radius = 0.0135f;
constexpr float tilt = 0.1134f; // 6.5 degrees
constexpr float restitution = 0.5f, friction = 0.3f;
constexpr float drainZ = 0.95f;
const float gravityY = -9.8f * std::cos(tilt), gravityZ = 9.8f * std::sin(tilt);

// A 70 x 140 tessellated playfield, four walls and a field of posts.
std::vector<qotest::CollisionTriangle> tableTriangles() {
    std::vector<qotest::CollisionTriangle> out;
    const int nx = 70, nz = 140;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const auto square = qotest::collisionPlane(0, width * float(i) / nx, length * float(k) / nz,
                                                       width * float(i + 1) / nx, length * float(k + 1) / nz);
            out.insert(out.end(), square.begin(), square.end());
        }
    auto add = [&](const std::vector<qotest::CollisionTriangle>& t) {
        out.insert(out.end(), t.begin(), t.end());
    };
    add(qotest::collisionBox({-0.02f, 0, -0.02f}, {0, 0.05f, length + 0.02f}));
    add(qotest::collisionBox({width, 0, -0.02f}, {width + 0.02f, 0.05f, length + 0.02f}));
    add(qotest::collisionBox({0, 0, -0.02f}, {width, 0.05f, 0}));
    add(qotest::collisionBox({0, 0, length}, {width, 0.05f, length + 0.02f}));
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 6; ++k) {
            const float x = 0.06f + 0.09f * float(i) + (k % 2 ? 0.045f : 0), z = 0.15f + 0.12f * float(k);
            add(qotest::collisionBox({x - 0.006f, 0, z - 0.006f}, {x + 0.006f, 0.04f, z + 0.006f}));
        }
    return out;
}

const std::vector<qotest::CollisionTriangle>& table() {
    static const std::vector<qotest::CollisionTriangle> triangles = tableTriangles();
    return triangles;
}

// Built once: the writer checks its grid, which takes a while at this size.
const qotest::Bytes& tableStream() {
    static const qotest::Bytes bytes = qotest::writeCollisionMesh(qotest::buildCollisionMesh(table(), 0.05f));
    return bytes;
}

// The launch of ball i for its n-th time: from the top, at the cap, a spread of directions.
void launch(int i, int n, float* position, float* velocity) {
    const float angle = 0.6f * std::sin(float(i * 7 + n * 3));
    position[0] = 0.05f + 0.07f * float(i);
    position[1] = radius;
    position[2] = 0.03f;
    velocity[0] = 4 * std::sin(angle);
    velocity[1] = 0;
    velocity[2] = 4 * std::cos(angle);
}

bool lost(float x, float y, float z) {
    return !(x > -0.01f && x < width + 0.01f && y > -0.01f && y < 0.2f && z > -0.01f && z < length + 0.01f);
}

struct OwnScene {
    Physics::Scene scene;
    Physics::Mesh mesh;
    Physics::RigidBody body;
    std::deque<Physics::Ball> balls;
    std::vector<int> launches;

    explicit OwnScene(int n) {
        const qotest::Bytes& bytes = tableStream();
        Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
        mesh.load(in);
        body.setCollidable(mesh);
        scene.materials[2].restitution = restitution;
        scene.materials[2].staticFriction = friction;
        scene.materials[2].kineticFriction = friction;
        scene.nSnappingIterations = scene.nBluntIterations = scene.nSeparationIterations = 3;
        scene.setGravity(Qo::Vector3_float(0, gravityY, gravityZ));
        scene.add(body);
        for (int i = 0; i < n; ++i) {
            Physics::Ball& b = balls.emplace_back();
            b.radius = radius;
            b.inverseInertia = 1 / (0.4f * radius * radius);
            b.inverseMass = 1 / 0.08f;
            scene.add(b);
            launches.push_back(0);
            relaunch(i);
        }
    }
    void relaunch(int i) {
        Physics::Ball& b = balls[size_t(i)];
        launch(i, launches[size_t(i)]++, &b.position.x, &b.velocity.x);
        b.angularVelocity = Qo::Vector3_float();
    }
    // False when a ball left the table.
    bool step(float dt, float slice) {
        scene.frame(dt, slice);
        for (int i = 0; i < int(balls.size()); ++i) {
            const Physics::Ball& b = balls[size_t(i)];
            if (lost(b.position.x, b.position.y, b.position.z))
                return false;
            if (b.position.z > drainZ)
                relaunch(i);
        }
        return true;
    }
};

struct PeerScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btTriangleMesh triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tableShape;
    std::unique_ptr<btRigidBody> tableBody;
    btSphereShape sphere{radius};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> balls;
    std::vector<int> launches;

    explicit PeerScene(int n) {
        for (const qotest::CollisionTriangle& t : table())
            triangles.addTriangle(btVector3(t.p0[0], t.p0[1], t.p0[2]), btVector3(t.p1[0], t.p1[1], t.p1[2]),
                                  btVector3(t.p2[0], t.p2[1], t.p2[2]));
        tableShape = std::make_unique<btBvhTriangleMeshShape>(&triangles, true);
        tableBody = std::make_unique<btRigidBody>(0, nullptr, tableShape.get());
        tableBody->setRestitution(restitution);
        tableBody->setFriction(friction);
        world.addRigidBody(tableBody.get());
        world.setGravity(btVector3(0, gravityY, gravityZ));
        btVector3 inertia;
        sphere.calculateLocalInertia(0.08f, inertia);
        for (int i = 0; i < n; ++i) {
            states.push_back(std::make_unique<btDefaultMotionState>());
            auto b = std::make_unique<btRigidBody>(0.08f, states.back().get(), &sphere, inertia);
            b->setRestitution(restitution);
            b->setFriction(friction);
            b->setCcdMotionThreshold(radius * 0.5f);
            b->setCcdSweptSphereRadius(radius * 0.9f);
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b.get());
            balls.push_back(std::move(b));
            launches.push_back(0);
            relaunch(i);
        }
    }
    void relaunch(int i) {
        float p[3], v[3];
        launch(i, launches[size_t(i)]++, p, v);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(p[0], p[1], p[2]));
        balls[size_t(i)]->setWorldTransform(t);
        balls[size_t(i)]->setLinearVelocity(btVector3(v[0], v[1], v[2]));
        balls[size_t(i)]->setAngularVelocity(btVector3(0, 0, 0));
    }
    bool step(float h) {
        world.stepSimulation(h, 0);
        for (int i = 0; i < int(balls.size()); ++i) {
            const btVector3& p = balls[size_t(i)]->getWorldTransform().getOrigin();
            if (lost(p.x(), p.y(), p.z()))
                return false;
            if (p.z() > drainZ)
                relaunch(i);
        }
        return true;
    }
};

void report(benchmark::State& state, int64_t steps) {
    state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["s/step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: balls, 0 for 1/60 s frames at the default slice or 1 for 1 ms steps.
void BM_SceneSteps(benchmark::State& state) {
    OwnScene s(int(state.range(0)));
    const bool millisecond = state.range(1) != 0;
    const float dt = millisecond ? 0.001f : 1 / 60.0f;
    const float slice = millisecond ? 0.001f : 1 / 60.0f / 14;
    const int64_t stepsPerCall = millisecond ? 1 : 14;
    for (int i = 0; i < 60; ++i)
        s.step(dt, slice);
    int64_t steps = 0;
    for (auto _ : state) {
        if (!s.step(dt, slice)) {
            state.SkipWithError("a ball left the table");
            break;
        }
        steps += stepsPerCall;
    }
    report(state, steps);
}
BENCHMARK(BM_SceneSteps)
    ->Args({1, 0})
    ->Args({6, 0})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_PeerSteps(benchmark::State& state) {
    PeerScene s(int(state.range(0)));
    const bool millisecond = state.range(1) != 0;
    const float h = millisecond ? 0.001f : 1 / 60.0f / 14;
    for (int i = 0; i < 840; ++i)
        s.step(h);
    int64_t steps = 0;
    for (auto _ : state) {
        if (!s.step(h)) {
            state.SkipWithError("a ball left the table");
            break;
        }
        ++steps;
    }
    report(state, steps);
}
BENCHMARK(BM_PeerSteps)
    ->Args({1, 0})
    ->Args({6, 0})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
