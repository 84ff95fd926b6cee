/*
 * Builds collision mesh streams in memory, loads them through Mesh::load and checks what was
 * derived: planes, spheres, radii, the grid and its index runs. One holder keeps the bytes, stream
 * and mesh of a load together, so a test can ask both what was built and how far the reader got.
 * Other tests call the triangle geometry directly and compare it with a reference written here,
 * check the sphere shape, or damage a good stream one rule at a time. Expected radii rest on a
 * ball radius of 0.0135, which stands in when a stream gives no margin.
 */
#include "Physics/Collidable.h"

#include "Qo/InputStream.h"
#include "support/CountingNew.h"
#include "support/RecordingOutputStream.h"
#include "writers/CollisionMeshWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace collision_mesh_test {

namespace {

using Physics::Mesh;
using Qo::Point3_float;
using qotest::Bytes;
using qotest::CollisionMeshStream;
using qotest::CollisionTriangle;

// Members are initialised in declaration order, and that order matters: the stream is made from
// this object's own copy of the bytes, and ok comes last because its initialiser runs the load and
// needs both stream and mesh ready.
struct Loaded {
    Bytes bytes;
    Qo::MemoryInputStream stream;
    Mesh mesh;
    bool ok;
    explicit Loaded(const Bytes& b)
        : bytes(b), stream(bytes.data(), int(bytes.size())), ok(mesh.load(stream)) {}
    // True when the reader stopped exactly at the end. Combined with ok, it catches a field that
    // was skipped or read twice although the values checked still look right.
    bool consumed() const { return stream.position() == (long long)bytes.size(); }
};

// Long and flat on purpose: the longest edge, 0.2, is the diameter of the bounding sphere, so its
// centre is (0.1, 0, 0) with radius 0.1, not the mean of the corners.
const CollisionTriangle sliver = {{0, 0, 0}, {0.2f, 0, 0}, {0.1f, 0.01f, 0}, 2};

void expectNear(const Qo::Tuple3_float& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(CollisionMesh, PositiveCellSizeReadsNoFlagsAndUsesTheBallRadiusAsMargin) {
    Loaded l(qotest::writeCollisionMesh(qotest::buildCollisionMesh({sliver})));
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(l.consumed());
    const Mesh::Triangle& t = l.mesh.triangles[0];
    expectNear(t.sphereCentre, 0.1f, 0, 0);
    // 0.1165 is the sphere's own 0.1 plus the margin 0.0135 plus a further 0.003. With an explicit
    // margin of 0.02 the same sum gives 0.123.
    EXPECT_NEAR(t.sphereRadiusSq, 0.1165f * 0.1165f, 1e-6f);
    expectNear(t.normal, 0, 0, 1);
    EXPECT_NEAR(l.mesh.boundingRadius, 0.2f, 1e-6f);
    // The bounding radius reaches the corner farthest from the origin, 0.2. The contact radius
    // adds one margin (0.2135) and the wide radius two ball radii (0.227).
    EXPECT_NEAR(l.mesh.contactRadiusSq, 0.2135f * 0.2135f, 1e-6f);
    EXPECT_NEAR(l.mesh.wideRadiusSq, 0.227f * 0.227f, 1e-6f);
    EXPECT_FLOAT_EQ(l.mesh.cellSize, 0.05f);
    EXPECT_FLOAT_EQ(l.mesh.inverseCellSize, 20.0f);
}

TEST(CollisionMesh, NegativeCellSizeReadsFlagsAndWithBitZeroAMarginAndAnIgnoredWord) {
    // The third argument selects the negative form with a margin. The sign marks the form and is
    // dropped on loading, so the cell size still comes out as +0.05.
    CollisionMeshStream withMargin = qotest::buildCollisionMesh({sliver}, 0.05f, 0.02f);
    Loaded a(qotest::writeCollisionMesh(withMargin));
    ASSERT_TRUE(a.ok);
    EXPECT_TRUE(a.consumed());
    EXPECT_FLOAT_EQ(a.mesh.cellSize, 0.05f);
    EXPECT_NEAR(a.mesh.contactRadiusSq, 0.22f * 0.22f, 1e-6f);
    EXPECT_NEAR(a.mesh.triangles[0].sphereRadiusSq, 0.123f * 0.123f, 1e-6f);

    CollisionMeshStream noMargin = withMargin;
    // The cell size stays negative, so the flags are still read, but with bit 0 clear neither the
    // margin nor the word after it may be consumed. The contact radius falls back to 0.2 + 0.0135.
    noMargin.flags = 0;
    Loaded b(qotest::writeCollisionMesh(noMargin));
    ASSERT_TRUE(b.ok);
    EXPECT_TRUE(b.consumed());
    EXPECT_NEAR(b.mesh.contactRadiusSq, 0.2135f * 0.2135f, 1e-6f);
}

TEST(CollisionMesh, GridOriginIsLittleEndianAmidTheBigEndianFields) {
    CollisionMeshStream m;
    m.gridSize = {2, 3, 4};
    m.gridOrigin = {1.5f, -2, 3};
    // One offset per cell, 2 x 3 x 4 = 24. All are 0 although the index list is empty; they stay
    // valid because the loader appends zeros, and a 0 there reads as an empty run.
    m.offsets.assign(24, 0);
    m.cellSize = 0.5f;
    Loaded l(qotest::writeCollisionMesh(m));
    ASSERT_TRUE(l.ok);
    expectNear(l.mesh.gridOrigin, 1.5f, -2, 3);
    // Origin plus size times cell size on each axis: 1.5 + 2 x 0.5 = 2.5, -2 + 3 x 0.5 = -0.5 and
    // 3 + 4 x 0.5 = 5. A wrong byte order in the origin would show here too.
    expectNear(l.mesh.gridMax, 2.5f, -0.5f, 5);
    EXPECT_EQ(l.mesh.gridSize[2], 4);
    EXPECT_EQ(l.mesh.cells.getCount(), 24);
}

TEST(CollisionMesh, IndexRunsBecomeCountsAndZeroBasedIndicesWithFourZerosAppended) {
    CollisionMeshStream m;
    m.triangles.assign(7, sliver);
    m.gridSize = {3, 1, 1};
    // In the stream a run is a series of one-based triangle numbers closed by a 0. The three runs
    // are {3, 7}, an empty one and {2}, starting at offsets 0, 3 and 4.
    m.indexList = {3, 7, 0, 0, 2, 0};
    m.offsets = {0, 3, 4};
    Loaded l(qotest::writeCollisionMesh(m));
    ASSERT_TRUE(l.ok);
    const std::vector<uint16_t> list(l.mesh.indexList.begin(), l.mesh.indexList.end());
    // The rewrite fits in place, since the count takes the slot gained by dropping the closing 0:
    // 3, 7, 0 becomes 2, 2, 6. Run starts therefore do not move and the offsets stay usable.
    EXPECT_EQ(list, (std::vector<uint16_t>{2, 2, 6, 0, 1, 1, 0, 0, 0, 0}));
    auto run = [&](int c) {
        // A cell points at its count, with that many indices following it.
        const uint16_t* r = l.mesh.cells[c];
        return std::vector<uint16_t>(r + 1, r + 1 + r[0]);
    };
    EXPECT_EQ(run(0), (std::vector<uint16_t>{2, 6}));
    EXPECT_EQ(run(1), std::vector<uint16_t>{});
    EXPECT_EQ(run(2), std::vector<uint16_t>{1});
}

// The closest point of a triangle by the textbook region walk, in double precision.
Point3_float referenceNearest(const Point3_float& p, const Point3_float& a, const Point3_float& b,
                              const Point3_float& c) {
    using V = std::array<double, 3>;
    auto sub = [](V x, V y) { return V{x[0] - y[0], x[1] - y[1], x[2] - y[2]}; };
    auto dot = [](V x, V y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    auto at = [](V o, V x, double s, V y, double t) {
        return Point3_float(float(o[0] + s * x[0] + t * y[0]), float(o[1] + s * x[1] + t * y[1]),
                            float(o[2] + s * x[2] + t * y[2]));
    };
    const V P{p.x, p.y, p.z}, A{a.x, a.y, a.z}, B{b.x, b.y, b.z}, C{c.x, c.y, c.z};
    const V ab = sub(B, A), ac = sub(C, A), ap = sub(P, A);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // A corner is nearest when the point lies behind both edges leaving it. Corners and edges are
    // tried before the face, so the division at the end is reached only for a projection inside
    // the triangle.
    if (d1 <= 0 && d2 <= 0)
        return a;
    const V bp = sub(P, B);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    // vc, vb and va are unscaled weights of the corners c, b and a; one that is not positive puts
    // the point outside the opposite edge. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p =
    // (0.5,-1,0), d1 = 0.5, d3 = -0.5 and vc = -1, so the answer lies 0.5 / (0.5 + 0.5) = half way
    // along ab.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(A, ab, d1 / (d1 - d3), ac, 0);
    const V cp = sub(P, C);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(A, ab, 0, ac, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(B, sub(C, B), w, ab, 0);
    }
    // The sum is the squared length of the cross product of ab and ac, so it is zero for a
    // triangle without area. The caller skips such triangles first.
    const double denom = 1 / (va + vb + vc);
    return at(A, ab, vb * denom, ac, vc * denom);
}

TEST(CollisionMesh, NearestPointMatchesABruteForceReferenceInEveryRegion) {
    std::mt19937 random(63);
    std::uniform_real_distribution<float> u(-1, 1);
    int regions[6] = {};
    for (int i = 0; i < 4000; ++i) {
        Mesh::Triangle t;
        t.corner = Point3_float(u(random), u(random), u(random));
        t.e1 = Qo::Vector3_float(u(random), u(random), u(random));
        t.e2 = Qo::Vector3_float(u(random), u(random), u(random));
        t.calculate(0.0135f);
        if (!t.takesPart())
            continue;
        const Point3_float p(2 * u(random), 2 * u(random), 2 * u(random));
        const Qo::Vector3_float q = p - t.corner;
        const float s = q.dot(t.uRow), tt = q.dot(t.vRow);
        // Sorts the point by its coordinates along e1 and e2, to prove later that no region went
        // untested. For s = 1.5 and tt = -0.2 the sum is 1.3, so the index is 3 + 1 = 4, reported
        // as region 5.
        ++regions[(s + tt <= 1 ? 0 : 3) + (s < 0 ? 2 : tt < 0 ? 1 : 0)];
        const Point3_float got = t.nearestPoint(p);
        const Point3_float want = referenceNearest(p, t.corner, t.corner + t.e1, t.corner + t.e2);
        // Distances agree (the nearest point is unique, so the points do as well).
        ASSERT_NEAR((got - p).length(), (want - p).length(), 2e-5f) << "case " << i;
        // Looser than the distance check because distance is flat around its minimum: a small slip
        // of the point along the face hardly changes the distance.
        ASSERT_NEAR((got - want).length(), 0, 2e-3f) << "case " << i;
    }
    for (int r = 0; r < 6; ++r)
        EXPECT_GT(regions[r], 0) << "region " << r + 1;
}

TEST(CollisionMesh, HasContactTestsThePlaneTheSphereThenTheNearestPoint) {
    Mesh::Triangle t;
    t.corner = Point3_float(0, 0, 0);
    t.e1 = Qo::Vector3_float(1, 0, 0);
    t.e2 = Qo::Vector3_float(0, 1, 0);
    t.calculate(0.0135f);
    EXPECT_TRUE(t.hasContact(Point3_float(0.3f, 0.3f, 0.01f), 0.0135f));
    EXPECT_FALSE(t.hasContact(Point3_float(0.3f, 0.3f, 0.02f), 0.0135f));   // plane
    // This point lies in the plane and so passes the plane test; its nearest point is (0.5, 0.5,
    // 0), about 0.42 away, far beyond the radius.
    EXPECT_FALSE(t.hasContact(Point3_float(0.8f, 0.8f, 0.0f), 0.0135f));    // beyond the hypotenuse
    EXPECT_TRUE(t.hasContact(Point3_float(1.005f, 0, 0.005f), 0.0135f));    // round the corner
    EXPECT_FALSE(t.hasContact(Point3_float(std::nanf(""), 0, 0), 0.0135f)); // never for a NaN
}

TEST(CollisionMesh, ATriangleWithoutAreaTakesPartInNoContactAndGivesNoNaN) {
    // Three ways to have no area: corners on one line, all corners equal, and two corners equal.
    // Each would lead to a division by zero if the plane or the coordinates were worked out
    // without a check.
    for (const CollisionTriangle& c :
         {CollisionTriangle{{0, 0, 0}, {0.1f, 0.1f, 0.1f}, {0.3f, 0.3f, 0.3f}, 2},
          CollisionTriangle{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 2},
          CollisionTriangle{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, 2}}) {
        Loaded l(qotest::writeCollisionMesh(qotest::buildCollisionMesh({c})));
        ASSERT_TRUE(l.ok);
        const Mesh::Triangle& t = l.mesh.triangles[0];
        EXPECT_FALSE(t.takesPart());
        for (const Point3_float& p :
             {Point3_float(c.p0[0], c.p0[1], c.p0[2]), Point3_float(0.2f, 0.2f, 0.2f)}) {
            EXPECT_FALSE(t.hasContact(p, 0.0135f));
            const Point3_float n = t.nearestPoint(p);
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        }
    }
}

TEST(CollisionMesh, GridLookupFindsTheCellRunAndNothingOutsideTheGrid) {
    const auto box = qotest::collisionBox({0, 0, 0}, {0.3f, 0.1f, 0.2f});
    const CollisionMeshStream m = qotest::buildCollisionMesh(box);
    Loaded l(qotest::writeCollisionMesh(m));
    ASSERT_TRUE(l.ok);
    const Point3_float inside(0.01f, 0.05f, 0.1f);
    const uint16_t* run = l.mesh.cellAt(inside);
    ASSERT_NE(run, nullptr);
    const std::vector<int> want =
        qotest::collisionCellTriangles(m, qotest::collisionCellOf(m, {0.01f, 0.05f, 0.1f}));
    EXPECT_EQ(std::vector<int>(run + 1, run + 1 + run[0]), want);
    const float inf = std::numeric_limits<float>::infinity();
    // The first point is less than a cell below the grid, where truncation toward zero could land
    // it in cell 0. NaN, the infinities and 1e30 have to be rejected before a conversion to int,
    // which is undefined for them in C++.
    for (const Point3_float& p :
         {Point3_float(-0.02f, 0.05f, 0.1f), Point3_float(0.01f, l.mesh.gridMax.y + 0.001f, 0.1f),
          Point3_float(std::nanf(""), 0.05f, 0.1f), Point3_float(0.01f, inf, 0.1f),
          Point3_float(0.01f, 0.05f, -inf), Point3_float(1e30f, 0.05f, 0.1f),
          Point3_float(-1e30f, 0.05f, 0.1f)})
        EXPECT_EQ(l.mesh.cellAt(p), nullptr) << p.x << " " << p.y << " " << p.z;
}

TEST(CollisionMesh, BuildersGiveMeshesWhoseCellsFindEveryNearbyTriangle) {
    // The writer checks its grid itself; the reader must agree with it cell for cell.
    for (const auto& shape : {qotest::collisionPlane(0, -0.5f, -0.5f, 0.5f, 0.5f),
                              qotest::collisionBox({0, 0, 0}, {0.3f, 0.1f, 0.2f}),
                              qotest::collisionThinWall(0, 0, 0.4f, 0.3f, 0, 0.05f, 0.005f),
                              qotest::collisionFlipper(0.1f, 0.2f, 0.4f, 0.08f, 0.012f, 0.006f, 0, 0.03f)}) {
        const CollisionMeshStream m = qotest::buildCollisionMesh(shape, 0.03f);
        Loaded l(qotest::writeCollisionMesh(m));
        ASSERT_TRUE(l.ok);
        for (int c = 0; c < l.mesh.cells.getCount(); ++c) {
            const uint16_t* run = l.mesh.cells[c];
            // The order of the indices counts as well as the set, since whole vectors are
            // compared.
            EXPECT_EQ(std::vector<int>(run + 1, run + 1 + run[0]), qotest::collisionCellTriangles(m, c));
        }
        for (const Mesh::Triangle& t : l.mesh.triangles)
            EXPECT_TRUE(t.takesPart());
    }
}

TEST(CollisionMesh, MaterialsDecideWhatTheShapeTakesPartIn) {
    auto meshOf = [](std::vector<uint8_t> materials) {
        std::vector<CollisionTriangle> tris;
        for (uint8_t m : materials)
            tris.push_back({sliver.p0, sliver.p1, sliver.p2, m});
        return qotest::writeCollisionMesh(qotest::buildCollisionMesh(tris));
    };
    struct Case {
        std::vector<uint8_t> materials;
        bool noPhysicsOrSensor, solid;
    };
    // The two queries are not opposites: materials {5, 1} satisfy both and an empty mesh satisfies
    // neither. Materials 0 and 1 fall on one side, 2, 3 and 5 on the other.
    for (const Case& c : {Case{{0}, true, false}, Case{{1}, true, false}, Case{{2, 3}, false, true},
                          Case{{5, 1}, true, true}, Case{{}, false, false}}) {
        Loaded l(meshOf(c.materials));
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.mesh.hasNoPhysicsOrSensorMaterial(), c.noPhysicsOrSensor);
        EXPECT_EQ(l.mesh.hasSolidMaterial(), c.solid);
        EXPECT_FALSE(l.mesh.isSphere());
    }
}

TEST(CollisionSphere, BoundsUseTheBallRadiusAndAreRecomputedByLoadState) {
    Physics::Sphere s;
    ASSERT_TRUE(s.set(0.02f, 1));
    EXPECT_TRUE(s.isSphere());
    EXPECT_TRUE(s.hasNoPhysicsOrSensorMaterial());
    EXPECT_FALSE(s.hasSolidMaterial());
    EXPECT_NEAR(s.contactRadiusSq, 0.0335f * 0.0335f, 1e-7f);
    EXPECT_NEAR(s.wideRadiusSq, 0.047f * 0.047f, 1e-7f);

    Physics::Sphere other;
    // Given another radius and material beforehand, so stale bounds would be noticed after the
    // load.
    ASSERT_TRUE(other.set(0.5f, 7));
    qotest::RecordingOutputStream out;
    s.saveState(out);
    const std::string bytes = out.text();
    // Four bytes hold the radius alone. The material is not part of the state, which is why the
    // loaded sphere keeps its 7 and still counts as solid.
    ASSERT_EQ(bytes.size(), 4u);
    Qo::MemoryInputStream in(bytes.data(), 4);
    other.loadState(in);
    EXPECT_FLOAT_EQ(other.radius, 0.02f);
    EXPECT_FLOAT_EQ(other.boundingRadius, 0.02f);
    EXPECT_NEAR(other.contactRadiusSq, 0.0335f * 0.0335f, 1e-7f);
    EXPECT_NEAR(other.wideRadiusSq, 0.047f * 0.047f, 1e-7f);
    EXPECT_TRUE(other.hasSolidMaterial());

    // Materials run from 0 to 31. A refused call leaves the material as it was.
    EXPECT_FALSE(other.set(0.1f, 32));
    EXPECT_FALSE(other.set(0.1f, -1));
    EXPECT_EQ(other.material, 7);
}

// ---- malformed streams ----

CollisionMeshStream threeCells() {
    // A valid base of seven triangles and three cells, with runs at offsets 0, 3 and 4. It has to
    // stay loadable, or the failures below would prove nothing.
    CollisionMeshStream m;
    m.triangles.assign(7, sliver);
    m.gridSize = {3, 1, 1};
    m.indexList = {3, 7, 0, 0, 2, 0};
    m.offsets = {0, 3, 4};
    return m;
}

TEST(CollisionMesh, MalformedStreamsFailCleanlyWithNothingBuilt) {
    struct Case {
        const char* what;
        void (*edit)(CollisionMeshStream&);
    };
    const Case cases[] = {
        {"negative triangle count", [](CollisionMeshStream& m) { m.triangleCount = -1; }},
        {"triangle count past the bytes", [](CollisionMeshStream& m) { m.triangleCount = 0x7FFFFFFF; }},
        {"cell size 0", [](CollisionMeshStream& m) { m.cellSize = 0; }},
        {"cell size -0", [](CollisionMeshStream& m) { m.cellSize = -0.0f; }},
        {"cell size NaN", [](CollisionMeshStream& m) { m.cellSize = std::nanf(""); }},
        {"cell size infinite",
         [](CollisionMeshStream& m) { m.cellSize = std::numeric_limits<float>::infinity(); }},
        {"margin NaN",
         [](CollisionMeshStream& m) {
             // The margin is only in the stream when the cell size is negative and bit 0 of the
             // flags is set, so both are needed for the NaN to be read.
             m.negativeForm = true;
             m.flags = 1;
             m.margin = std::nanf("");
         }},
        {"negative grid size",
         [](CollisionMeshStream& m) {
             // The product is +3 and matches the three offsets, so a check of the product alone
             // would let this through; each axis has to be checked.
             m.gridSize = {-3, -1, 1};
         }},
        {"grid past the bytes",
         [](CollisionMeshStream& m) {
             m.gridSize = {3, 1000, 1000};
         }},
        {"grid product overflow",
         [](CollisionMeshStream& m) {
             // The product is 2 to the power 48, which wraps to 0 in 32 bits and would then look
             // like an empty grid.
             m.gridSize = {0x10000, 0x10000, 0x10000};
         }},
        {"negative list length", [](CollisionMeshStream& m) { m.listLength = -1; }},
        {"list length past the bytes", [](CollisionMeshStream& m) { m.listLength = 0x40000000; }},
        {"offset past L + 3", [](CollisionMeshStream& m) { m.offsets[1] = 10; }},
        {"negative offset", [](CollisionMeshStream& m) { m.offsets[1] = -1; }},
        {"offset inside a run", [](CollisionMeshStream& m) { m.offsets[1] = 1; }},
        {"offset at a run's end reads past the list", [](CollisionMeshStream& m) { m.offsets[2] = 5; }},
        {"run without its 0",
         [](CollisionMeshStream& m) {
             m.indexList = {3, 7, 0, 0, 2};
         }},
        {"index above N", [](CollisionMeshStream& m) { m.indexList = {3, 8, 0, 0, 2, 0}; }},
        {"material 32", [](CollisionMeshStream& m) { m.triangles[3].material = 32; }},
    };
    for (const Case& c : cases) {
        CollisionMeshStream m = threeCells();
        c.edit(m);
        const Bytes bytes = qotest::writeCollisionMesh(m);
        // Started after the stream is written, so the writer's own allocations are not charged to
        // the load.
        qotest::AllocationCounter counter;
        Loaded l(bytes);
        EXPECT_FALSE(l.ok) << c.what;
        EXPECT_TRUE(l.stream.hasFailed()) << c.what;
        EXPECT_EQ(l.mesh.triangleCount, 0) << c.what;
        EXPECT_EQ(l.mesh.triangles.items, nullptr) << c.what;
        EXPECT_EQ(l.mesh.indexList.items, nullptr) << c.what;
        EXPECT_EQ(l.mesh.cells.items, nullptr) << c.what;
        EXPECT_EQ(l.mesh.boundingRadius, 0) << c.what;
        // Nothing allocated out of proportion to the bytes (a triangle record of 37 bytes
        // becomes one of 136; the copy of the stream is counted too).
        EXPECT_LE(counter.bytesAllocated(), 8 * (long long)bytes.size() + 1024) << c.what;
    }
    // Every prefix of a good stream is a cut stream.
    const Bytes good = qotest::writeCollisionMesh(threeCells());
    ASSERT_TRUE(Loaded(good).ok);
    // The full length is left out because it loads; length 0, an empty stream, is included.
    for (size_t n = 0; n < good.size(); ++n) {
        Loaded l(Bytes(good.begin(), good.begin() + long(n)));
        EXPECT_FALSE(l.ok) << n;
        EXPECT_EQ(l.mesh.triangles.items, nullptr) << n;
    }
}

TEST(CollisionMesh, LoadingAgainReplacesTheMesh) {
    Loaded l(qotest::writeCollisionMesh(threeCells()));
    ASSERT_TRUE(l.ok);
    const Bytes plane =
        qotest::writeCollisionMesh(qotest::buildCollisionMesh(qotest::collisionPlane(0, 0, 0, 1, 1)));
    // The same mesh goes from seven triangles to two, so nothing of the first load may be left in
    // the count.
    Qo::MemoryInputStream again(plane.data(), int(plane.size()));
    ASSERT_TRUE(l.mesh.load(again));
    EXPECT_EQ(l.mesh.triangleCount, 2);
}

} // namespace

} // namespace collision_mesh_test
