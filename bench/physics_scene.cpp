// The physics scene stepping the generated post-field table of 20,008 triangles (a tessellated
// playfield under tilted gravity, walls and posts) with 1 and 6 balls kept moving: a ball that
// reaches the bottom is launched again from the top at the speed cap. Measured at the default
// slice (1/60 s frames of 14 sub-steps) and at 1 ms steps, side by side with the same scene in
// a peer library in the same run: the same mesh (a triangle-mesh shape), the same ceiling, the
// same speed cap (the peer's ball speed is capped before each step, as the project's ball
// update does), the peer's continuous collision on and its internal-edge correction on the
// mesh, so that its balls roll over the playfield's seams instead of being thrown off them.
//
// Each iteration runs one frame (or one 1 ms step) of the project, then the same of the peer;
// the CPU time of each is taken with the thread's CPU clock. Counters: "project_us" and
// "peer_us" per frame or step, "ratio" = peer / project (above 1 the project is faster). A run
// in which either side loses a ball reports an error, not a time.

#include "support/PostFieldTable.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace pf = qotest::postfield;

// Every contact the peer's mesh makes goes through its internal-edge correction.
bool adjustInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* a, int partA, int indexA,
                         const btCollisionObjectWrapper* b, int partB, int indexB) {
    if (a->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(point, a, b, partA, indexA);
    else
        btAdjustInternalEdgeContacts(point, b, a, partB, indexB);
    return true;
}

struct PeerScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<float> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray mesh;
    std::unique_ptr<btBvhTriangleMeshShape> tableShape;
    btTriangleInfoMap edges;
    std::unique_ptr<btRigidBody> tableBody;
    btSphereShape sphere{pf::radius};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> balls;
    std::vector<int> launches;

    explicit PeerScene(int n) {
        // Shared corners are one vertex, so that the peer's edge correction finds neighbours.
        std::map<std::array<float, 3>, int> index;
        for (const qotest::CollisionTriangle& t : pf::table())
            for (const qotest::Vec3* p : {&t.p0, &t.p1, &t.p2}) {
                auto found = index.emplace(*p, int(vertices.size() / 3));
                if (found.second)
                    vertices.insert(vertices.end(), p->begin(), p->end());
                indices.push_back(found.first->second);
            }
        btIndexedMesh part;
        part.m_numTriangles = int(indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(vertices.size() / 3);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_vertexType = PHY_FLOAT;
        mesh.addIndexedMesh(part, PHY_INTEGER);
        tableShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        // The correction's default thresholds suit metre-sized triangles: with them it takes the
        // playfield's 7 mm triangles for slivers and leaves their seams uncorrected.
        edges.m_equalVertexThreshold = 1e-12f;
        edges.m_zeroAreaThreshold = 1e-12f;
        btGenerateInternalEdgeInfo(tableShape.get(), &edges);
        gContactAddedCallback = adjustInternalEdges;
        tableBody = std::make_unique<btRigidBody>(0, nullptr, tableShape.get());
        tableBody->setRestitution(pf::restitution);
        tableBody->setFriction(pf::friction);
        tableBody->setCollisionFlags(tableBody->getCollisionFlags() |
                                     btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        world.addRigidBody(tableBody.get());
        world.setGravity(btVector3(0, pf::gravityY, pf::gravityZ));
        btVector3 inertia;
        sphere.calculateLocalInertia(0.08f, inertia);
        for (int i = 0; i < n; ++i) {
            states.push_back(std::make_unique<btDefaultMotionState>());
            auto b = std::make_unique<btRigidBody>(0.08f, states.back().get(), &sphere, inertia);
            b->setRestitution(pf::restitution);
            b->setFriction(pf::friction);
            b->setCcdMotionThreshold(pf::radius * 0.5f);
            b->setCcdSweptSphereRadius(pf::radius * 0.9f);
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b.get());
            balls.push_back(std::move(b));
            launches.push_back(0);
            relaunch(i);
        }
    }
    ~PeerScene() {
        for (auto& b : balls)
            world.removeRigidBody(b.get());
        world.removeRigidBody(tableBody.get());
        gContactAddedCallback = nullptr;
    }
    void relaunch(int i) {
        float p[3], v[3];
        pf::launch(i, launches[size_t(i)]++, p, v);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(p[0], p[1], p[2]));
        balls[size_t(i)]->setWorldTransform(t);
        balls[size_t(i)]->setLinearVelocity(btVector3(v[0], v[1], v[2]));
        balls[size_t(i)]->setAngularVelocity(btVector3(0, 0, 0));
    }
    // One step of h; false when a ball left the table.
    bool step(float h) {
        for (auto& b : balls) {
            const btVector3 v = b->getLinearVelocity();
            if (v.length2() > pf::speedCap * pf::speedCap)
                b->setLinearVelocity(v * (pf::speedCap / v.length()));
        }
        world.stepSimulation(h, 0);
        for (int i = 0; i < int(balls.size()); ++i) {
            const btVector3& p = balls[size_t(i)]->getWorldTransform().getOrigin();
            if (pf::lost(p.x(), p.y(), p.z()))
                return false;
            if (p.z() > pf::drainZ)
                relaunch(i);
        }
        return true;
    }
};

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Arguments: balls, 0 for 1/60 s frames at the default slice or 1 for 1 ms steps.
void SideBySide(benchmark::State& state) {
    const int ballCount = int(state.range(0));
    const bool millisecond = state.range(1) != 0;
    const float dt = millisecond ? 0.001f : 1 / 60.0f;
    const int steps = millisecond ? 1 : 14;
    const float slice = dt / float(steps);
    pf::Scene own(ballCount);
    PeerScene peer(ballCount);
    auto ownFrame = [&] { return own.step(dt, slice); };
    auto peerFrame = [&] {
        for (int k = 0; k < steps; ++k)
            if (!peer.step(slice))
                return false;
        return true;
    };
    // A second of warm-up, so that the balls are spread over the table.
    for (int i = 0; i < int(1 / dt); ++i)
        if (!ownFrame() || !peerFrame()) {
            state.SkipWithError("a ball left the table during the warm-up");
            return;
        }
    double ownTime = 0, peerTime = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        const bool ownKept = ownFrame();
        const double t1 = threadSeconds();
        const bool peerKept = peerFrame();
        const double t2 = threadSeconds();
        ownTime += t1 - t0;
        peerTime += t2 - t1;
        if (!ownKept || !peerKept) {
            state.SkipWithError(ownKept ? "a peer ball left the table" : "a ball left the table");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["project_us"] = ownTime / n * 1e6;
    state.counters["peer_us"] = peerTime / n * 1e6;
    state.counters["ratio"] = peerTime / ownTime;
}
BENCHMARK(SideBySide)
    ->ArgNames({"balls", "ms_steps"})
    ->Args({1, 0})
    ->Args({6, 0})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
