/*
 * Prepares spheres and triangle meshes for contact tests and answers those tests for single
 * triangles. Mesh::load reads the triangles and a grid of cells, checks each count and offset
 * before using it, and then derives the bounds and per-triangle values that nearestPoint and
 * hasContact work with. cellAt leads from a mesh-local point to the list of triangles to test
 * there. A failed load leaves the mesh empty, and an empty mesh answers each lookup with null.
 */
#include "Physics/Collidable.h"

#include "Qo/Bounds.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/SharedConstants.h"

#include <cmath>

namespace Physics {

namespace {

using Qo::Point3_float;
using Qo::Vector3_float;

constexpr float defaultMargin = Qo::Constants::Physics::ballRadius;
// Edges closer to parallel than this (sine squared of their angle) span no area at float
// precision: such a triangle takes part in no contact.
constexpr float flatSineSq = 1e-10f;
// The engine's three-point bounding sphere grows its radius by this fraction.
constexpr float sphereTolerance = 0.03f;
// Bytes of one triangle record: nine floats and the material byte.
constexpr int triangleBytes = 37;

bool isFinite(const Qo::Tuple3_float& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A dot product with the result gives the fraction along the edge: (4, 0, 0) becomes (0.25, 0, 0),
// and a point at x = 2 gives 0.5. An edge without length gives zero, so its fractions are 0 and
// nothing is divided by zero.
Vector3_float scaledBy(const Vector3_float& e) {
    const float l2 = e.lengthSquared();
    return l2 > 0 && std::isfinite(l2) ? e * (1.0f / l2) : Vector3_float();
}

float clampAbove(float x) {
    return x < 1 ? x : 1;
}

float clamp01(float x) {
    return x < 0 ? 0 : clampAbove(x);
}

} // namespace

bool isMaterialNumber(int32_t material) {
    // Material numbers index tables without a further check, as applySpline_ does with its
    // spline's, so they have to pass here first.
    return material >= 0 && material < Qo::Constants::Physics::materialCount;
}

void Collidable::setBounds(float radius, float margin) {
    boundingRadius = radius;
    // Squared, so distances can be compared without a root. Radius 3 with margin 1 gives 16 here
    // and 25 for the wide bound.
    contactRadiusSq = (radius + margin) * (radius + margin);
    wideRadiusSq = (radius + 2 * margin) * (radius + 2 * margin);
}

// ---- sphere ----------------------------------------------------------------------------------

bool Sphere::set(float r, int32_t m) {
    if (!isMaterialNumber(m))
        return false;
    radius = r;
    material = m;
    setBounds(r, defaultMargin);
    return true;
}

void Sphere::loadState(Qo::InputStream& stream) {
    radius = stream.fread_float();
    // The bounds are derived and not in the record, so they must follow the loaded radius. The
    // material is not in it either and keeps its value.
    setBounds(radius, defaultMargin);
}

void Sphere::saveState(Qo::OutputStream& stream) const {
    stream.writeSafe(&radius, 4);
}

// ---- triangles -------------------------------------------------------------------------------

void Mesh::Triangle::calculate(float margin) {
    const float a = e1.dot(e1), b = e2.dot(e2), c = e1.dot(e2);
    const Vector3_float n = e1.cross(e2);
    const float d = a * b - c * c;
    e1Scaled = scaledBy(e1);
    e2Scaled = scaledBy(e2);
    e3Scaled = scaledBy(e1 - e2);
    // The squared cross product is a * b times the squared sine, so this test does not depend on
    // the triangle's size. Its negated form also sends a NaN to the flat case.
    const bool flat = !(n.lengthSquared() > flatSineSq * a * b) || !(d > 0) || !isFinite(corner);
    if (!flat) {
        // These rows give a point's coordinates along the two edges by dot products. For e1 = (2,
        // 0, 0) and e2 = (0, 4, 0) they are (0.5, 0, 0) and (0, 0.25, 0), so the offset (1, 2, 5)
        // yields s = t = 0.5 and its height drops out.
        uRow = (e1 * b - e2 * c) * (1.0f / d);
        vRow = (e2 * a - e1 * c) * (1.0f / d);
        normal = n.getNormalized();
        planeDistance = normal.dot(Vector3_float(corner));
        Qo::BoundingSphere_float sphere;
        sphere.calculate(corner, corner + e1, corner + e2, sphereTolerance);
        sphereCentre = sphere.centre;
        sphereRadiusSq = (sphere.radius + margin) * (sphere.radius + margin);
        if (isFinite(uRow) && isFinite(vRow) && isFinite(normal) && isFinite(sphereCentre) &&
            std::isfinite(sphereRadiusSq))
            return;
    }
    // No area: the nearest point is P0 (s = t = 0) and the sphere test never passes.
    uRow = vRow = normal = Vector3_float();
    planeDistance = 0;
    sphereCentre = corner;
    // A zero normal and plane distance would pass the plane test in hasContact; it is this -1 that
    // turns the triangle away, as no squared distance is below it.
    sphereRadiusSq = -1;
}

Point3_float Mesh::Triangle::nearestPoint(const Point3_float& p) const {
    const Vector3_float q = p - corner;
    const float s = q.dot(uRow), t = q.dot(vRow);
    // The signs of s, t and 1 - s - t tell which side of each edge the point's projection lies on.
    // All three non-negative means inside; otherwise the answer is on an edge or a corner, found
    // from the fraction along that edge.
    if (s + t <= 1) {
        if (s >= 0) {
            if (t >= 0)
                return corner + e1 * s + e2 * t;
            const float a = q.dot(e1Scaled);
            return a < 0 ? corner : corner + e1 * clampAbove(a);
        }
        if (t < 0) {
            // Beyond the corner on both sides the nearest point can still lie on an edge if the
            // corner is obtuse, but never on both edges, so trying e1 first is enough.
            const float a = q.dot(e1Scaled);
            if (a >= 0)
                return corner + e1 * clampAbove(a);
        }
        const float b = q.dot(e2Scaled);
        return b < 0 ? corner : corner + e2 * clampAbove(b);
    }
    if (s >= 0) {
        if (t >= 0) {
            // c runs from P2 at 0 to P1 at 1 along the third edge.
            const float c = (q - e2).dot(e3Scaled);
            if (c < 0)
                return corner + e2;
            if (c > 1)
                return corner + e1;
            return corner + e2 + (e1 - e2) * c;
        }
        // Beyond P1 two edges compete: c counts from P1 toward P2 here, and when it is not
        // positive the edge e1 holds the nearest point. The last case does the same around P2.
        const float c = (e1 - q).dot(e3Scaled);
        if (c > 0)
            return c > 1 ? corner + e2 : corner + e1 + (e2 - e1) * c;
        return corner + e1 * clamp01(q.dot(e1Scaled));
    }
    const float c = (q - e2).dot(e3Scaled);
    if (c > 0)
        return c > 1 ? corner + e1 : corner + e2 + (e1 - e2) * c;
    return corner + e2 * clamp01(q.dot(e2Scaled));
}

bool Mesh::Triangle::hasContact(const Point3_float& p, float r) const {
    // Written so that a NaN anywhere answers false.
    const float d = planeDistance - normal.dot(Vector3_float(p));
    if (!(d <= r && d >= -r))
        return false;
    // The sphere was grown by the margin given to calculate, so r must not exceed that margin, or
    // touching points could be turned away here.
    if (!((p - sphereCentre).lengthSquared() <= sphereRadiusSq))
        return false;
    return (nearestPoint(p) - p).lengthSquared() <= r * r;
}

// ---- mesh ------------------------------------------------------------------------------------

void Mesh::clear() {
    static uint32_t revisions = 0;
    // Each clear, and so each load, takes a new number from a counter shared by all meshes; the
    // atomic step keeps numbers distinct when several threads load.
    revision = __atomic_add_fetch(&revisions, 1, __ATOMIC_RELAXED);
    triangles.free();
    indexList.free();
    cells.free();
    triangleCount = 0;
    cellSize = inverseCellSize = 0;
    gridSize[0] = gridSize[1] = gridSize[2] = 0;
    gridOrigin = gridMax = Point3_float();
    boundingRadius = contactRadiusSq = wideRadiusSq = 0;
}

bool Mesh::load(Qo::InputStream& stream) {
    clear();
    auto fail = [&] {
        if (!stream.hasFailed())
            stream.reportCorrupt();
        clear();
        return false;
    };
    const int32_t n = stream.fread_be_s32();
    // Tested before allocating, so a false count cannot ask for more memory than the stream backs:
    // 3 triangles need 111 bytes.
    if (stream.hasFailed() || n < 0 || !stream.holdsItems((unsigned long long)n, triangleBytes))
        return fail();
    triangles.allocate(n);
    triangleCount = n;
    float radiusSq = 0;
    for (Triangle& tri : triangles) {
        Qo::Tuple3_float* fields[3] = {&tri.corner, &tri.e1, &tri.e2};
        for (Qo::Tuple3_float* f : fields)
            f->read_be(stream);
        tri.material = stream.fread_u8();
        const float r2[3] = {Vector3_float(tri.corner).lengthSquared(),
                             Vector3_float(tri.corner + tri.e1).lengthSquared(),
                             Vector3_float(tri.corner + tri.e2).lengthSquared()};
        for (float r : r2)
            if (r > radiusSq)
                radiusSq = r;
        if (!isMaterialNumber(tri.material))
            return fail();
    }
    float size = stream.fread_be_float();
    float margin = defaultMargin;
    // A negative size marks a longer header: -8 means cells of 8 with a flags word after it, whose
    // lowest bit announces a margin of the mesh's own.
    if (size < 0) {
        size = -size;
        const uint32_t flags = stream.fread_be_u32();
        if (flags & 1) {
            margin = stream.fread_be_float();
            stream.fread_be_u32(); // reserved
        }
    }
    if (stream.hasFailed() || !(size > 0) || !std::isfinite(size) || !std::isfinite(1.0f / size) ||
        !(margin >= 0) || !std::isfinite(margin))
        return fail();
    unsigned long long cellCount = 1;
    for (int32_t& g : gridSize) {
        g = stream.fread_be_s32();
        if (g < 0)
            return fail();
        cellCount *= (unsigned long long)g;
        // Checked after each factor, so the product stays below 2^62 and cannot wrap. An axis of 0
        // is allowed and leaves a grid without cells.
        if (cellCount > 0x7FFFFFFFull)
            return fail();
    }
    // Unlike the fields around it, the origin is read little-endian.
    gridOrigin.read_le(stream);
    const int32_t listLength = stream.fread_be_s32();
    // The list and the offsets must all be there before anything is allocated for them.
    if (stream.hasFailed() || listLength < 0 ||
        !stream.holdsItems(2ull * (unsigned long long)listLength + 4ull * cellCount, 1))
        return fail();
    indexList.allocate(listLength + 4);
    for (int i = 0; i < listLength; ++i)
        indexList[i] = stream.fread_be_u16();
    // The four zeros after the list read as runs of count 0, so a cell offset may point at them
    // for an empty cell.
    for (int i = listLength; i < listLength + 4; ++i)
        indexList[i] = 0;
    // Each run of 1-based indices ended by a 0 becomes its count and the 0-based indices.
    Qo::Array<uint8_t> runStart(listLength + 4);
    for (int i = 0; i < listLength + 4; ++i)
        runStart[i] = i >= listLength;
    for (int start = 0; start < listLength;) {
        int end = start;
        while (end < listLength && indexList[end] != 0) {
            if (indexList[end] > n)
                return fail();
            ++end;
        }
        if (end == listLength || end - start > 0xFFFF)
            return fail(); // a run without its 0, or longer than a count can say
        // Copied from the back, so no index is overwritten before it has moved: 3 7 0 becomes 2 2
        // 6, the count and then the two indices.
        for (int k = end; k > start; --k)
            indexList[k] = uint16_t(indexList[k - 1] - 1);
        indexList[start] = uint16_t(end - start);
        runStart[start] = 1;
        start = end + 1;
    }
    cells.allocate(int(cellCount));
    for (const uint16_t*& cell : cells) {
        const int32_t offset = stream.fread_be_s32();
        // Only the start of a run is accepted, since elsewhere a triangle index would be taken for
        // a count. For the list 3 7 0 5 0 the valid offsets are 0, 3 and 5 to 8.
        if (stream.hasFailed() || offset < 0 || offset > listLength + 3 || !runStart[offset])
            return fail();
        // Cells point into indexList, which therefore must not be reallocated while they are in
        // use.
        cell = indexList.items + offset;
    }
    if (stream.hasFailed())
        return fail();
    setBounds(std::sqrt(radiusSq), margin);
    // A second pass is needed because the margin comes after the triangles in the stream.
    for (Triangle& tri : triangles)
        tri.calculate(margin);
    cellSize = size;
    inverseCellSize = 1.0f / size;
    for (int a = 0; a < 3; ++a)
        gridMax[a] = gridOrigin[a] + float(gridSize[a]) * size;
    return true;
}

const uint16_t* Mesh::cellAt(const Point3_float& l) const {
    int index[3];
    for (int a = 0; a < 3; ++a) {
        // Compared as floats first: a NaN, an infinity or a huge value never reaches the
        // conversion to an integer.
        const float f = (l[a] - gridOrigin[a]) * inverseCellSize;
        if (!(f >= 0) || !(f < float(gridSize[a])))
            return nullptr;
        index[a] = int(f);
        if (index[a] >= gridSize[a])
            return nullptr;
    }
    // x runs fastest, then y, then z: in a 4 by 3 by 2 grid, cell (1, 2, 1) is 1 + 4 * (2 + 3 * 1)
    // = 21. The result points at the count, followed by that many triangle indices.
    return cells[index[0] + gridSize[0] * (index[1] + gridSize[1] * index[2])];
}

bool Mesh::hasNoPhysicsOrSensorMaterial() const {
    for (const Triangle& tri : triangles)
        if (tri.material < 2)
            return true;
    return false;
}

bool Mesh::hasSolidMaterial() const {
    for (const Triangle& tri : triangles)
        if (tri.material > 1)
            return true;
    return false;
}

} // namespace Physics
