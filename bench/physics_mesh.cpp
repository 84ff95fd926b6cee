// Collision meshes: the per-triangle queries of the contact search and mesh sensors, and
// loading a table-sized mesh.

#include "Physics/Collidable.h"
#include "Qo/InputStream.h"
#include "writers/CollisionMeshWriter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A floor of 20,000 triangles: a 100 x 100 grid of squares, each two triangles.
std::vector<qotest::CollisionTriangle> floorTriangles() {
    std::vector<qotest::CollisionTriangle> out;
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 100; ++k) {
            // The first argument cycles through 0 to 0.004 (i = 1, k = 0 gives 7 % 5 = 2, so
            // 0.002), and squares side by side always get different values. The other four are the
            // square's bounds, each ending where the next begins.
            const auto square =
                qotest::collisionPlane(0.001f * float((i * 7 + k) % 5), float(i) * 0.01f, float(k) * 0.01f,
                                       float(i + 1) * 0.01f, float(k + 1) * 0.01f);
            out.insert(out.end(), square.begin(), square.end());
        }
    return out;
}

// Built and serialised on the first call only, so the loading benchmark times neither step.
const qotest::Bytes& floorStream() {
    static const qotest::Bytes bytes =
        qotest::writeCollisionMesh(qotest::buildCollisionMesh(floorTriangles(), 0.05f));
    return bytes;
}

void BM_MeshLoad20000Triangles(benchmark::State& state) {
    const qotest::Bytes& bytes = floorStream();
    for (auto _ : state) {
        // Each iteration reads from the start into a new mesh, so the time includes constructing
        // and destroying the mesh.
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        Physics::Mesh mesh;
        benchmark::DoNotOptimize(mesh.load(stream));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MeshLoad20000Triangles)->Unit(benchmark::kMillisecond);

// Random triangles and points around them: every region of the closest-point walk.
struct Probes {
    // Triangle i is queried with point i, so both vectors must keep the same length.
    std::vector<Physics::Mesh::Triangle> triangles;
    std::vector<Qo::Point3_float> points;
    Probes() {
        // The fixed seed gives both benchmarks below the same pairs, though each builds its own
        // Probes.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> u(-0.05f, 0.05f);
        for (int i = 0; i < 1024; ++i) {
            Physics::Mesh::Triangle t;
            t.corner = Qo::Point3_float(u(random), u(random), u(random));
            t.e1 = Qo::Vector3_float(u(random), u(random), u(random));
            t.e2 = Qo::Vector3_float(u(random), u(random), u(random));
            // Comes after the corner and both edges are set. BM_TriangleHasContact passes the same
            // 0.0135 to hasContact, so change the two together.
            t.calculate(0.0135f);
            triangles.push_back(t);
            points.emplace_back(u(random), u(random), u(random));
        }
    }
};

void BM_TriangleNearestPoint(benchmark::State& state) {
    static const Probes probes;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(probes.triangles[i].nearestPoint(probes.points[i]));
        // Wraps from 1023 to 0 without a division. The mask works because the number of probes is
        // 1024, a power of two, and has to change with it.
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_TriangleNearestPoint);

void BM_TriangleHasContact(benchmark::State& state) {
    static const Probes probes;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(probes.triangles[i].hasContact(probes.points[i], 0.0135f));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_TriangleHasContact);

} // namespace
