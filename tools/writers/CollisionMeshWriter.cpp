/*
 * Turns triangles into a collision mesh stream with a lookup grid, and that stream into bytes.
 * buildCollisionMesh fills the public fields in order: the grid box, a triangle list per cell,
 * then the shared index list and the offsets; it ends by looking points up in its own result.
 * writeCollisionMesh stores the fields as they stand, so a caller can change them between the two
 * calls. Building and lookup share cellCoordinate, which keeps both on the same rounding. The
 * shape builders supply triangles, three of the four through prism, and the last two functions
 * assemble model nodes.
 */
#include "writers/CollisionMeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace qotest {

namespace {

// Highest byte first: 0x01020304 goes out as 01 02 03 04.
void putBeU32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}
// Stores the bit pattern, not a converted number: 1.0f goes out as 3F 80 00 00.
void putBeF32(Bytes& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putBeU32(out, bits);
}

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The reader's index along one axis: the float product, truncated.
float cellCoordinate(float v, float origin, float cellSize) {
    // The reciprocal is rounded before the multiplication, so a plain division could differ in the
    // last bit and put a point on a cell border into the neighbouring cell.
    return (v - origin) * (1.0f / cellSize);
}

// A convex prism over the floor outline (x, z pairs, in order), from y0 to y1, with every
// triangle turned away from the centre.
std::vector<CollisionTriangle> prism(const std::vector<std::array<float, 2>>& outline, float y0, float y1,
                                     uint8_t material) {
    std::vector<CollisionTriangle> out;
    // The mean of the outline's corners at half height lies inside a convex prism, which lets add
    // tell outside from inside.
    Vec3 centre = {0, (y0 + y1) / 2, 0};
    for (auto& p : outline) {
        centre[0] += p[0] / float(outline.size());
        centre[2] += p[1] / float(outline.size());
    }
    // The normal of a, b, c must point away from the centre; a negative dot product means it
    // points inwards, and swapping b and c reverses it. Corners can therefore be passed in either
    // winding.
    auto add = [&](Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 n = cross(sub(b, a), sub(c, a));
        const Vec3 mid = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        if (dot(n, sub(mid, centre)) < 0)
            std::swap(b, c);
        out.push_back({a, b, c, material});
    };
    const size_t k = outline.size();
    for (size_t i = 0; i < k; ++i) {
        const auto& p = outline[i];
        const auto& q = outline[(i + 1) % k];
        add({p[0], y0, p[1]}, {q[0], y0, q[1]}, {q[0], y1, q[1]});
        add({p[0], y0, p[1]}, {q[0], y1, q[1]}, {p[0], y1, p[1]});
        // Both caps are fans from corner 0 and skip the two edges that touch it. A box (k = 4)
        // gets 8 side and 4 cap triangles.
        if (i >= 1 && i + 1 < k) {
            add({outline[0][0], y0, outline[0][1]}, {p[0], y0, p[1]}, {q[0], y0, q[1]});
            add({outline[0][0], y1, outline[0][1]}, {p[0], y1, p[1]}, {q[0], y1, q[1]});
        }
    }
    return out;
}

} // namespace

Bytes writeCollisionMesh(const CollisionMeshStream& m) {
    Bytes out;
    // An override changes only the stored number; the whole vector is still written, so the two
    // can disagree.
    putBeU32(out, uint32_t(m.triangleCount.value_or(int32_t(m.triangles.size()))));
    for (const CollisionTriangle& t : m.triangles) {
        // A record holds p0 and the two edges leaving it, not three positions: p0 = (1, 0, 0) with
        // p1 = (3, 0, 0) stores (2, 0, 0) for p1. With the material byte it takes 37 bytes.
        const Vec3 e1 = sub(t.p1, t.p0), e2 = sub(t.p2, t.p0);
        for (const Vec3* v : {&t.p0, &e1, &e2})
            for (float f : *v)
                putBeF32(out, f);
        out.push_back(t.material);
    }
    // The sign exists only in the bytes: cellSize stays positive in both forms, because the lookup
    // computes with it directly.
    putBeF32(out, m.negativeForm ? -m.cellSize : m.cellSize);
    if (m.negativeForm) {
        putBeU32(out, m.flags);
        if (m.flags & 1) {
            putBeF32(out, m.margin);
            putBeU32(out, m.reserved);
        }
    }
    for (int32_t g : m.gridSize)
        putBeU32(out, uint32_t(g));
    for (float f : m.gridOrigin)
        putF32(out, f); // little-endian
    putBeU32(out, uint32_t(m.listLength.value_or(int32_t(m.indexList.size()))));
    for (uint16_t v : m.indexList) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    for (int32_t o : m.offsets)
        putBeU32(out, uint32_t(o));
    return out;
}

int collisionCellOf(const CollisionMeshStream& m, const Vec3& p) {
    int index[3];
    for (int a = 0; a < 3; ++a) {
        const float f = cellCoordinate(p[size_t(a)], m.gridOrigin[size_t(a)], m.cellSize);
        // The negated comparisons also refuse NaN. The test must precede the truncation, which
        // would turn -0.5 into cell 0.
        if (!(f >= 0) || !(f < float(m.gridSize[size_t(a)])))
            return -1;
        index[a] = int(f);
    }
    // x runs fastest, then y, then z: in a 4 x 3 x 2 grid, index (1, 2, 1) is cell 1 + 4 * (2 + 3
    // * 1) = 21.
    return index[0] + m.gridSize[0] * (index[1] + m.gridSize[1] * index[2]);
}

std::vector<int> collisionCellTriangles(const CollisionMeshStream& m, int cell) {
    std::vector<int> out;
    // A run stops at its 0 or at the end of the list, so an empty cell, whose offset equals the
    // list length, yields nothing. The cell must be valid: callers have to filter out the -1 of
    // collisionCellOf first.
    for (size_t i = size_t(m.offsets[size_t(cell)]); i < m.indexList.size() && m.indexList[i] != 0; ++i)
        out.push_back(m.indexList[i] - 1);
    return out;
}

CollisionMeshStream buildCollisionMesh(const std::vector<CollisionTriangle>& triangles, float cellSize,
                                       std::optional<float> margin) {
    CollisionMeshStream m;
    m.triangles = triangles;
    m.cellSize = cellSize;
    if (margin) {
        m.negativeForm = true;
        m.flags = 1;
        m.margin = *margin;
    }
    // The grid is padded even when no margin is stored; the fallback equals the default of the
    // margin field.
    const float b = margin.value_or(0.0135f);
    // Starting from a real vertex keeps the point (0, 0, 0) out of the box. Without triangles the
    // box stays there and only the padding gives it size.
    Vec3 lo = {0, 0, 0}, hi = {0, 0, 0};
    if (!triangles.empty())
        lo = hi = triangles[0].p0;
    for (const CollisionTriangle& t : triangles)
        for (const Vec3* v : {&t.p0, &t.p1, &t.p2})
            for (size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], (*v)[a]);
                hi[a] = std::max(hi[a], (*v)[a]);
            }
    for (size_t a = 0; a < 3; ++a) {
        m.gridOrigin[a] = lo[a] - b;
        // Truncation gives the index of the last cell, so the count is one more. Vertices from 0
        // to 0.1 with padding 0.0135 and cells of 0.05 span 0.127, or 2.54 cells: index 2, 3
        // cells.
        m.gridSize[a] = int32_t(cellCoordinate(hi[a] + b, m.gridOrigin[a], cellSize)) + 1;
    }
    const int nx = m.gridSize[0], ny = m.gridSize[1], nz = m.gridSize[2];
    std::vector<std::vector<uint16_t>> lists(size_t(nx * ny * nz));
    for (size_t i = 0; i < triangles.size(); ++i) {
        const CollisionTriangle& t = triangles[i];
        int first[3], last[3];
        for (size_t a = 0; a < 3; ++a) {
            // Growing the triangle's box by b has the same effect as growing every cell. Only
            // boxes are compared, so a cell may list a triangle that passes it by.
            const float tmin = std::min({t.p0[a], t.p1[a], t.p2[a]}) - b;
            const float tmax = std::max({t.p0[a], t.p1[a], t.p2[a]}) + b;
            first[a] = std::max(0, int(cellCoordinate(tmin, m.gridOrigin[a], cellSize)));
            last[a] = std::min(m.gridSize[a] - 1, int(cellCoordinate(tmax, m.gridOrigin[a], cellSize)));
        }
        // Triangles come in ascending order, so cells holding the same ones get equal lists, which
        // the merging below needs. Numbers start at 1 because 0 ends a run, and 16 bits hold them
        // up to 65535.
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x)
                    lists[size_t(x + nx * (y + ny * z))].push_back(uint16_t(i + 1));
    }
    // Maps each list to the offset of its first copy. Cells with {1, 2}, {1, 2} and {} give the
    // index list 1, 2, 0 and the offsets 0, 0, 3.
    std::map<std::vector<uint16_t>, int32_t> written;
    std::vector<size_t> emptyCells;
    for (size_t c = 0; c < lists.size(); ++c) {
        if (lists[c].empty()) {
            emptyCells.push_back(c);
            m.offsets.push_back(0);
            continue;
        }
        auto found = written.find(lists[c]);
        if (found == written.end()) {
            found = written.emplace(lists[c], int32_t(m.indexList.size())).first;
            m.indexList.insert(m.indexList.end(), lists[c].begin(), lists[c].end());
            m.indexList.push_back(0);
        }
        m.offsets.push_back(found->second);
    }
    // Done last because the final list length is known only now; the zeros pushed above merely
    // kept the offsets in cell order.
    for (size_t c : emptyCells)
        m.offsets[c] = int32_t(m.indexList.size());

    // Self-check: points on each triangle moved by just under the margin find it.
    const float reach = b * 0.99f;
    // At the full margin, rounding could push a point at the edge of the box out of the grid. Each
    // triangle gets 36 lookups: 4 points, 3 axes, 3 signs.
    for (size_t i = 0; i < triangles.size(); ++i) {
        const CollisionTriangle& t = triangles[i];
        const Vec3 centroid = {(t.p0[0] + t.p1[0] + t.p2[0]) / 3, (t.p0[1] + t.p1[1] + t.p2[1]) / 3,
                               (t.p0[2] + t.p1[2] + t.p2[2]) / 3};
        for (const Vec3& base : {t.p0, t.p1, t.p2, centroid})
            for (int a = 0; a < 3; ++a)
                for (float sign : {-1.0f, 0.0f, 1.0f}) {
                    Vec3 p = base;
                    p[size_t(a)] += sign * reach;
                    // The cell's run is searched where it lies: a large mesh makes millions of
                    // these lookups.
                    const int cell = collisionCellOf(m, p);
                    bool listed = false;
                    for (size_t k = cell < 0 ? m.indexList.size() : size_t(m.offsets[size_t(cell)]);
                         !listed && k < m.indexList.size() && m.indexList[k] != 0; ++k)
                        listed = m.indexList[k] == i + 1;
                    if (!listed)
                        throw std::logic_error("collision mesh writer: a point near a triangle misses it");
                }
    }
    return m;
}

std::vector<CollisionTriangle> collisionPlane(float y, float x0, float z0, float x1, float z1,
                                              uint8_t material) {
    // Both triangles face up when x1 > x0 and z1 > z0; reversing just one of the pairs turns them
    // down.
    return {{{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, material},
            {{x1, y, z0}, {x0, y, z1}, {x1, y, z1}, material}};
}

std::vector<CollisionTriangle> collisionBox(const Vec3& mn, const Vec3& mx, uint8_t material) {
    return prism({{mn[0], mn[2]}, {mx[0], mn[2]}, {mx[0], mx[2]}, {mn[0], mx[2]}}, mn[1], mx[1], material);
}

std::vector<CollisionTriangle> collisionThinWall(float x0, float z0, float x1, float z1, float y0, float h,
                                                 float t, uint8_t material) {
    // The end points must differ, since their distance is a divisor. A wall from (0, 0) to (2, 0)
    // with t = 0.2 is offset by 0.1 along z to either side.
    const float dx = x1 - x0, dz = z1 - z0, l = std::sqrt(dx * dx + dz * dz);
    const float nx = -dz / l * t / 2, nz = dx / l * t / 2;
    return prism({{x0 + nx, z0 + nz}, {x1 + nx, z1 + nz}, {x1 - nx, z1 - nz}, {x0 - nx, z0 - nz}}, y0, y0 + h,
                 material);
}

std::vector<CollisionTriangle> collisionFlipper(float x, float z, float angle, float l, float baseRadius,
                                                float tipRadius, float y0, float h, uint8_t material) {
    // Half circles around the pivot and the tip, joined by their tangents: a convex outline.
    const float pi = 3.14159265f;
    const float dx = std::cos(angle), dz = std::sin(angle);
    std::vector<std::array<float, 2>> outline;
    const int steps = 6;
    // Seven points, 30 degrees apart, run round the back of the pivot. The arc ends on the side
    // where the tip's arc begins, so the outline goes round once without crossing itself.
    for (int i = 0; i <= steps; ++i) {
        const float a = angle + pi / 2 + pi * float(i) / steps;
        outline.push_back({x + baseRadius * std::cos(a), z + baseRadius * std::sin(a)});
    }
    for (int i = 0; i <= steps; ++i) {
        const float a = angle - pi / 2 + pi * float(i) / steps;
        outline.push_back({x + dx * l + tipRadius * std::cos(a), z + dz * l + tipRadius * std::sin(a)});
    }
    return prism(outline, y0, y0 + h, material);
}

ModelNode emitterNode(const std::string& name, std::vector<ModelNode> children) {
    TransformableFields fields;
    fields.space.name = name;
    // Emits nothing on its own: the model's material 0, no emission rate.
    return transformableNode(particleEmitterTypeId, fields, writeEmitter(EmitterRecord()),
                             std::move(children));
}

ModelNode ballModelRoot(std::vector<ModelNode> extra, bool withBall, bool withShadow, bool withCentre) {
    std::vector<ModelNode> children;
    if (withBall)
        children.push_back(transformable("ball"));
    if (withShadow)
        children.push_back(transformable("shadow"));
    if (withCentre)
        children.push_back(transformable("center"));
    // The extra nodes follow the named ones, so their child index depends on the flags: the first
    // is child 3 when all are set.
    for (ModelNode& node : extra)
        children.push_back(std::move(node));
    return transformable("ballRoot", nullptr, std::move(children));
}

} // namespace qotest
