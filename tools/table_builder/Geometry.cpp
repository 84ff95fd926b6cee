/*
 * Turns flat outlines and 3D paths into triangle solids, and holds the vector and polygon
 * arithmetic they rest on. A V2 is a point in the x/z plane, except in a swept profile, where it
 * counts along a frame's side and up; y is the height. The solids pass their faces to Shape::add
 * with a rough outward direction, which settles the winding, and get their caps from triangulate.
 * For a swept shape, a path goes through frames, which gives a position and two cross directions
 * per point, and then through sweep; smoothPath refines a path beforehand, and sparsePath and
 * sparseFrames thin it out. Lengths are in metres, as the chord error in segmentsFor shows.
 */
#include "table_builder/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tablebuilder {

namespace {
constexpr double pi = 3.14159265358979323846;
}

V3 operator+(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V3 operator-(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 operator*(const V3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
double dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const V3& a) {
    return std::sqrt(dot(a, a));
}
// A zero vector comes back as zero instead of being divided by its length, so a caller that needs
// a real direction has to test for it, as frames does for its side vector.
V3 normalised(const V3& a) {
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : V3{0, 0, 0};
}

// ---- Shape ----

void Shape::add(const V3& a, const V3& b, const V3& c, const V3& outward) {
    // The cross product's length is twice the triangle's area, so slivers and triangles with
    // coinciding corners are dropped here and callers need not filter them.
    const V3 n = cross(b - a, c - a);
    if (length(n) < 1e-14)
        return;
    Triangle t;
    // Swapping b and c turns the normal round. Just the sign of the dot product counts, so outward
    // may have any length and need not be perpendicular to the face.
    if (dot(n, outward) < 0) {
        t.p[0] = a, t.p[1] = c, t.p[2] = b;
    } else {
        t.p[0] = a, t.p[1] = b, t.p[2] = c;
    }
    triangles.push_back(t);
}

void Shape::append(const Shape& other) {
    triangles.insert(triangles.end(), other.triangles.begin(), other.triangles.end());
}

// Projects straight down: y plays no part, so a side wall gets the same coordinates at its top and
// bottom. With x0 = 1 and width = 2, a corner at x = 2 gets u = 0.5. Width and depth must not be
// zero. Triangles added afterwards are not mapped, and a later translate leaves the coordinates as
// they are.
void Shape::mapPlanar(double x0, double z0, double width, double depth) {
    for (Triangle& t : triangles)
        for (int i = 0; i < 3; ++i)
            t.uv[i] = {(t.p[i][0] - x0) / width, (t.p[i][2] - z0) / depth};
}

void Shape::translate(const V3& offset) {
    for (Triangle& t : triangles)
        for (V3& p : t.p)
            p = p + offset;
}

// ---- outlines ----

std::vector<V2> circle(double x, double z, double r, int segments) {
    std::vector<V2> out;
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * double(i) / double(segments);
        // The minus sign makes the points run from +x towards -z, which gives a negative
        // signedArea. Code that needs a fixed turn has to reverse the list, as prism and
        // triangulate do.
        out.push_back({x + r * std::cos(a), z - r * std::sin(a)});
    }
    return out;
}

// Goes from 8 up in steps of 4 and stops at 96 even if the error is still larger. For a radius of
// 0.01 the error is about 0.00076 at 8, 0.00034 at 12 and 0.00019 at 16, so the result is 16.
int segmentsFor(double radius) {
    // chord error r (1 - cos(pi / n)) below 0.25 mm
    int n = 8;
    while (n < 96 && radius * (1 - std::cos(pi / n)) > 0.00025)
        n += 4;
    return n;
}

// Shoelace formula, closing the loop from the last point to the first. It is positive when the
// points turn from +x towards +z: (0,0), (1,0), (1,1), (0,1) gives +1. This is the turn called
// counter-clockwise in the rest of the code.
double signedArea(const std::vector<V2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const V2& u = p[i];
        const V2& v = p[(i + 1) % p.size()];
        a += u[0] * v[1] - v[0] * u[1];
    }
    return a / 2;
}

namespace {

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, zero when the three are in line.
double cross2(const V2& o, const V2& a, const V2& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Needs a, b, c counter-clockwise; with the other turn an inside point would give negative values.
// The border counts as inside, with a tiny slack for rounding.
bool inTriangle(const V2& p, const V2& a, const V2& b, const V2& c) {
    const double d1 = cross2(a, b, p), d2 = cross2(b, c, p), d3 = cross2(c, a, p);
    return d1 >= -1e-15 && d2 >= -1e-15 && d3 >= -1e-15;
}

// Exact comparison is enough here, because the copies made by bridge are repeated indices of one
// and the same point.
bool same(const V2& a, const V2& b) {
    return a[0] == b[0] && a[1] == b[1];
}

// Whether the segment from `from` towards b leaves the ring's vertex at index i into the
// polygon's inside (the ring turning counter-clockwise).
bool locallyInside(const std::vector<size_t>& ring, size_t i, const V2& b, const std::vector<V2>& pts) {
    const V2& a = pts[ring[i]];
    const V2& prev = pts[ring[(i + ring.size() - 1) % ring.size()]];
    const V2& next = pts[ring[(i + 1) % ring.size()]];
    // At a convex corner the direction has to lie within the wedge between both edges. At a reflex
    // corner, below, it is enough to be on the inner side of one of them.
    if (cross2(prev, a, next) > 0)
        return cross2(a, b, next) <= 0 && cross2(a, prev, b) <= 0;
    return cross2(a, b, prev) > 0 || cross2(a, next, b) > 0;
}

// Splices the hole into the outer ring (both lists of indices into pts) at a vertex of the
// ring that the hole's rightmost vertex sees.
void bridge(std::vector<size_t>& ring, const std::vector<size_t>& hole, const std::vector<V2>& pts,
            const std::string& what) {
    size_t mi = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (pts[hole[i]][0] > pts[hole[mi]][0])
            mi = i;
    // From the rightmost vertex a ray to +x cannot meet its own hole again, so what it hits
    // belongs to the ring.
    const V2 m = pts[hole[mi]];
    // The nearest crossing of the ray to +x with an edge of the ring.
    double best = std::numeric_limits<double>::infinity();
    size_t edge = ring.size();
    for (size_t i = 0; i < ring.size(); ++i) {
        const V2& a = pts[ring[i]];
        const V2& b = pts[ring[(i + 1) % ring.size()]];
        // An edge parallel to the ray has no single crossing and would divide by zero below; its
        // neighbours supply the crossing at their end points.
        if (a[1] == b[1])
            continue;
        // Skips edges with both ends strictly on one side of the ray. An end exactly at the ray's
        // height is kept, so a ray through a vertex is not lost.
        if ((a[1] > m[1]) == (b[1] > m[1]) && a[1] != m[1] && b[1] != m[1])
            continue;
        const double t = (m[1] - a[1]) / (b[1] - a[1]);
        if (t < 0 || t > 1)
            continue;
        const double x = a[0] + t * (b[0] - a[0]);
        if (x >= m[0] && x - m[0] < best) {
            best = x - m[0];
            edge = i;
        }
    }
    // No edge to the right means that the ring does not surround the hole. The lines below use
    // edge as an index, so they rely on fail not returning.
    if (edge == ring.size())
        fail(what, "a hole lies outside the outline");
    const V2 hit = {m[0] + best, m[1]};
    // Starts with the end of the hit edge that lies farther to +x, so that the triangle m, hit,
    // pick extends to the right of m, where the search below looks for blocking vertices.
    size_t pick =
        pts[ring[edge]][0] > pts[ring[(edge + 1) % ring.size()]][0] ? edge : (edge + 1) % ring.size();
    // A vertex of the ring inside the triangle (m, hit, pick) would block the view: take the
    // one of those closest in angle to the ray.
    const V2 p = pts[ring[pick]];
    double bestAngle = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < ring.size(); ++i) {
        const V2& q = pts[ring[i]];
        if (i == pick || same(q, p))
            continue;
        // The corners are ordered by the side on which p lies, because inTriangle expects a
        // counter-clockwise triangle.
        const bool inside = cross2(m, hit, p) >= 0 ? inTriangle(q, m, hit, p) : inTriangle(q, m, p, hit);
        if (!inside || q[0] < m[0])
            continue;
        const double angle = std::atan2(std::fabs(q[1] - m[1]), q[0] - m[0]);
        if (angle < bestAngle) {
            bestAngle = angle;
            pick = i;
        }
    }
    // A vertex that earlier bridges made twice: the copy whose corner opens towards the hole.
    for (size_t i = 0; i < ring.size(); ++i)
        if (same(pts[ring[i]], pts[ring[pick]]) && locallyInside(ring, i, m, pts)) {
            pick = i;
            break;
        }
    // The ring runs up to pick, goes once round the hole from its rightmost vertex back to that
    // same vertex, and resumes at pick. Both ends of the bridge thus appear twice, which makes a
    // seam of no width: a ring of 4 and a hole of 4 give 10 entries.
    std::vector<size_t> merged(ring.begin(), ring.begin() + long(pick) + 1);
    for (size_t k = 0; k <= hole.size(); ++k)
        merged.push_back(hole[(mi + k) % hole.size()]);
    merged.insert(merged.end(), ring.begin() + long(pick), ring.end());
    ring = std::move(merged);
}

// Whether the segments ab and cd cross or overlap (sharing only an end point is allowed).
bool segmentsMeet(const V2& a, const V2& b, const V2& c, const V2& d) {
    // Each pair of values tells on which sides of one segment the other's ends lie. A proper
    // crossing needs strictly opposite signs in both pairs, so a mere touch, where a value is 0,
    // does not count.
    const double d1 = cross2(c, d, a), d2 = cross2(c, d, b), d3 = cross2(a, b, c), d4 = cross2(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Collinear overlap.
    if (d1 == 0 && d2 == 0) {
        // Compares the ranges along the axis in which ab is longer, since an upright segment has
        // no extent in x. Ranges 0 to 2 and 1 to 3 share 1 to 2 and overlap; 0 to 1 and 1 to 2
        // share just the point 1 and do not.
        const int axis = std::fabs(b[0] - a[0]) >= std::fabs(b[1] - a[1]) ? 0 : 1;
        const double lo = std::max(std::min(a[axis], b[axis]), std::min(c[axis], d[axis]));
        const double hi = std::min(std::max(a[axis], b[axis]), std::max(c[axis], d[axis]));
        return hi > lo;
    }
    return false;
}

// Whether the point lies inside the polygon (even-odd rule).
bool insidePolygon(const V2& p, const std::vector<V2>& poly) {
    bool in = false;
    // Counts the edges to the right of the point. Comparing with > on both ends counts a vertex at
    // the point's height for one side alone, and it also rules out level edges, so the division is
    // never by zero.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i][1] > p[1]) != (poly[j][1] > p[1]) &&
            p[0] < (poly[j][0] - poly[i][0]) * (p[1] - poly[i][1]) / (poly[j][1] - poly[i][1]) + poly[i][0])
            in = !in;
    return in;
}

// Whether any two edges of the loops cross (neighbouring edges of one loop may share their
// common point).
bool loopsCross(const std::vector<const std::vector<V2>*>& loops) {
    struct Edge {
        V2 a, b;
        size_t loop, index, count;
    };
    std::vector<Edge> edges;
    for (size_t l = 0; l < loops.size(); ++l)
        for (size_t i = 0; i < loops[l]->size(); ++i)
            edges.push_back(
                {(*loops[l])[i], (*loops[l])[(i + 1) % loops[l]->size()], l, i, loops[l]->size()});
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const Edge &e = edges[i], &f = edges[j];
            // The modulo makes the last and first edges of a loop neighbours too: of 4 edges,
            // index 3 is followed by 0. The test is by position, so edges of different loops are
            // always compared. The cost grows with the square of the number of edges.
            const bool neighbours = e.loop == f.loop && ((e.index + 1) % e.count == f.index ||
                                                         (f.index + 1) % f.count == e.index);
            if (neighbours)
                continue;
            if (segmentsMeet(e.a, e.b, f.a, f.b))
                return true;
        }
    return false;
}

} // namespace

// Cuts holes open into one ring, then clips ears from it. The indices returned count the outer
// points first and then the holes' points in the order given, whatever way the loops were wound;
// wall relies on this. The triangles turn counter-clockwise in the x/z plane. Bad outlines end in
// fail, with what naming the shape.
std::vector<std::array<size_t, 3>> triangulate(const std::vector<V2>& outer,
                                               const std::vector<std::vector<V2>>& holes,
                                               const std::string& what) {
    std::vector<const std::vector<V2>*> loops = {&outer};
    for (const std::vector<V2>& h : holes)
        loops.push_back(&h);
    if (outer.size() < 3 || loopsCross(loops))
        fail(what, "the outline crosses itself (or a hole crosses it): it cannot be filled");
    // Testing one point per hole is enough because loopsCross has already ruled out crossing
    // edges. This check therefore has to come after it.
    for (size_t h = 0; h < holes.size(); ++h) {
        if (holes[h].size() < 3 || !insidePolygon(holes[h][0], outer))
            fail(what, "a hole lies outside the outline");
        for (size_t k = 0; k < holes.size(); ++k)
            if (k != h && insidePolygon(holes[h][0], holes[k]))
                fail(what, "a hole lies inside another hole");
    }
    std::vector<V2> pts(outer);
    std::vector<size_t> ring;
    for (size_t i = 0; i < outer.size(); ++i)
        ring.push_back(i);
    // Reverses the indices and not the points, so the numbering that callers see stays that of
    // their own list.
    if (signedArea(outer) < 0)
        std::reverse(ring.begin(), ring.end());
    // Holes wound against the outline, the rightmost first.
    std::vector<std::vector<size_t>> holeRings;
    for (const std::vector<V2>& h : holes) {
        std::vector<size_t> idx;
        for (size_t i = 0; i < h.size(); ++i) {
            idx.push_back(pts.size());
            pts.push_back(h[i]);
        }
        // With the hole turning the other way, the filled area lies to the left of the hole's
        // edges as it does for the outline's, and the merged ring keeps one consistent turn.
        if (signedArea(h) > 0)
            std::reverse(idx.begin(), idx.end());
        holeRings.push_back(idx);
    }
    auto maxX = [&](const std::vector<size_t>& r) {
        double x = -std::numeric_limits<double>::infinity();
        for (size_t i : r)
            x = std::max(x, pts[i][0]);
        return x;
    };
    // A hole's ray goes to +x and may meet another hole first. That one must already be part of
    // the ring, or the bridge would run straight across it.
    std::sort(holeRings.begin(), holeRings.end(),
              [&](const std::vector<size_t>& a, const std::vector<size_t>& b) { return maxX(a) > maxX(b); });
    for (const std::vector<size_t>& h : holeRings)
        bridge(ring, h, pts, what);

    std::vector<std::array<size_t, 3>> out;
    std::vector<size_t> v = ring;
    size_t guard = 0;
    while (v.size() > 3) {
        // Each pass removes one vertex and starts again from the front. The square 0, 1, 2, 3
        // first loses corner 0 as triangle 3, 0, 1, and the remaining 1, 2, 3 is added after the
        // loop.
        bool clipped = false;
        for (size_t i = 0; i < v.size() && !clipped; ++i) {
            const size_t ia = v[(i + v.size() - 1) % v.size()], ib = v[i], ic = v[(i + 1) % v.size()];
            const V2 &a = pts[ia], &b = pts[ib], &c = pts[ic];
            const double turn = cross2(a, b, c);
            if (turn <= 1e-18) {
                // The dot product tells a straight run from a spike that doubles back. A spike,
                // such as the seam of a bridge, has to stay until clipping opens it, because
                // dropping its tip would lose the connection.
                if (std::fabs(turn) <= 1e-18 && !same(a, c) &&
                    (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]) >= 0) {
                    // a straight run: drop the middle point
                    v.erase(v.begin() + long(i));
                    clipped = true;
                }
                continue;
            }
            // Only a reflex corner of the ring can lie inside a convex one's triangle.
            bool ear = true;
            for (size_t j = 0; j < v.size() && ear; ++j) {
                const V2& q = pts[v[j]];
                // Bridge ends occur twice in the ring, so a copy of a corner is skipped by its
                // coordinates as well as by its index; otherwise it would lie on the triangle's
                // border and block the ear.
                if (v[j] == ia || v[j] == ib || v[j] == ic || same(q, a) || same(q, b) || same(q, c))
                    continue;
                const V2& qp = pts[v[(j + v.size() - 1) % v.size()]];
                const V2& qn = pts[v[(j + 1) % v.size()]];
                // A point in line with its neighbours gives 0 and is still tested.
                if (cross2(qp, q, qn) > 0)
                    continue;
                if (inTriangle(q, a, b, c))
                    ear = false;
            }
            if (!ear)
                continue;
            out.push_back({ia, ib, ic});
            v.erase(v.begin() + long(i));
            clipped = true;
        }
        // A whole round without a removal means that no ear is left, and without this stop the
        // loop would never end.
        if (!clipped || ++guard > 100000)
            fail(what, "the outline crosses itself (or a hole crosses it): it cannot be filled");
    }
    // The last three may lie in line after the clipping, and then they add nothing.
    if (v.size() == 3 && cross2(pts[v[0]], pts[v[1]], pts[v[2]]) > 1e-18)
        out.push_back({v[0], v[1], v[2]});
    return out;
}

// ---- solids ----

Shape prism(const std::vector<V2>& outline, double y0, double y1) {
    // Expects y0 below y1: the cap at y1 is made to face up and the one at y0 to face down.
    Shape s;
    std::vector<V2> o = outline;
    if (signedArea(o) < 0)
        std::reverse(o.begin(), o.end());
    for (size_t i = 0; i < o.size(); ++i) {
        const V2& a = o[i];
        const V2& b = o[(i + 1) % o.size()];
        // The right-hand side of an edge, which is outside once the outline turns
        // counter-clockwise, hence the reversal above. The edge from (0,0) to (1,0) of a square at
        // z >= 0 gives (0, 0, -1), away from the square.
        const V3 out = {b[1] - a[1], 0, -(b[0] - a[0])};
        const V3 a0 = {a[0], y0, a[1]}, b0 = {b[0], y0, b[1]}, a1 = {a[0], y1, a[1]}, b1 = {b[0], y1, b[1]};
        s.add(a0, b0, b1, out);
        s.add(a0, b1, a1, out);
    }
    for (const auto& t : triangulate(o, {}, "an outline")) {
        s.add({o[t[0]][0], y1, o[t[0]][1]}, {o[t[1]][0], y1, o[t[1]][1]}, {o[t[2]][0], y1, o[t[2]][1]},
              {0, 1, 0});
        s.add({o[t[0]][0], y0, o[t[0]][1]}, {o[t[1]][0], y0, o[t[1]][1]}, {o[t[2]][0], y0, o[t[2]][1]},
              {0, -1, 0});
    }
    return s;
}

namespace {

// The offsets of the polyline's points by d to its left (seen from above, along its
// direction, in the x/z plane's own turn), mitred.
std::vector<V2> offsetLine(const std::vector<V2>& p, bool closed, double d) {
    // Neighbouring points must differ, because normalOf divides by their distance, and an open
    // line needs at least two points.
    std::vector<V2> out;
    const size_t n = p.size();
    auto normalOf = [&](size_t i, size_t j) {
        const double dx = p[j][0] - p[i][0], dz = p[j][1] - p[i][1];
        const double l = std::sqrt(dx * dx + dz * dz);
        return V2{-dz / l, dx / l};
    };
    for (size_t i = 0; i < n; ++i) {
        // The ends of an open line have one segment, whose normal is used twice, so the ends are
        // cut square.
        const bool first = i == 0 && !closed, last = i + 1 == n && !closed;
        V2 n1 = first ? normalOf(0, 1) : normalOf((i + n - 1) % n, i);
        V2 n2 = last ? normalOf(n - 2, n - 1) : normalOf(i, (i + 1) % n);
        V2 m = {n1[0] + n2[0], n1[1] + n2[1]};
        const double ml = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        if (ml < 1e-9) {
            m = n2;
        } else {
            m = {m[0] / ml, m[1] / ml};
        }
        // Moving along the bisector by d alone would make the wall thinner at corners, so the step
        // is divided by the cosine of half the turn: about 1.41 d at a right angle. The floor of
        // 0.25 limits the spike at a sharp corner to 4 d.
        double scale = 1 / std::max(0.25, m[0] * n1[0] + m[1] * n1[1]);
        out.push_back({p[i][0] + m[0] * d * scale, p[i][1] + m[1] * d * scale});
    }
    return out;
}

} // namespace

Shape wall(const std::vector<V2>& points, bool closed, double thickness, double y0, double y1) {
    const std::vector<V2> left = offsetLine(points, closed, thickness / 2);
    const std::vector<V2> right = offsetLine(points, closed, -thickness / 2);
    if (!closed) {
        // Going out along the left side and back along the right makes one closed outline; its
        // turn does not matter because prism corrects it.
        std::vector<V2> outline = left;
        outline.insert(outline.end(), right.rbegin(), right.rend());
        return prism(outline, y0, y1);
    }
    Shape s;
    // Which side is the outer one depends on the direction in which the points run, so the larger
    // area decides.
    const std::vector<V2>& outer = std::fabs(signedArea(left)) > std::fabs(signedArea(right)) ? left : right;
    const std::vector<V2>& inner = &outer == &left ? right : left;
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t j = (i + 1) % points.size();
        for (const std::vector<V2>* loop : {&outer, &inner}) {
            const V2 &a = (*loop)[i], &b = (*loop)[j];
            const V2 mid = {(points[i][0] + points[j][0]) / 2, (points[i][1] + points[j][1]) / 2};
            const V2 lm = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
            // Points from the middle of the centre line's edge to that of the offset edge. This
            // leads out of the material for both loops: away from the ring on the outer one, into
            // the opening on the inner one.
            const V3 out = {lm[0] - mid[0], 0, lm[1] - mid[1]};
            const V3 a0 = {a[0], y0, a[1]}, b0 = {b[0], y0, b[1]}, a1 = {a[0], y1, a[1]},
                     b1 = {b[0], y1, b[1]};
            s.add(a0, b0, b1, out);
            s.add(a0, b1, a1, out);
        }
    }
    // Joined in the order in which triangulate numbers its points, outer before inner, so that its
    // indices fit this list directly.
    std::vector<V2> all = outer;
    all.insert(all.end(), inner.begin(), inner.end());
    for (const auto& t : triangulate(outer, {inner}, "a closed wall")) {
        s.add({all[t[0]][0], y1, all[t[0]][1]}, {all[t[1]][0], y1, all[t[1]][1]},
              {all[t[2]][0], y1, all[t[2]][1]}, {0, 1, 0});
        s.add({all[t[0]][0], y0, all[t[0]][1]}, {all[t[1]][0], y0, all[t[1]][1]},
              {all[t[2]][0], y0, all[t[2]][1]}, {0, -1, 0});
    }
    return s;
}

Shape tube(const std::vector<V3>& path, double r, int sides) {
    std::vector<V2> profile;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * pi * double(i) / double(sides);
        profile.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return sweep(profile, frames(path, std::vector<double>(path.size(), 0.0)));
}

// Two half circles, r0 round the origin and r1 at distance l in the direction of the angle, joined
// by straight sides from the end of one arc to the start of the other. For r0 = 0.01, segmentsFor
// gives 16, so there are 8 steps and 18 points. The smaller arc gets as many steps as the other.
std::vector<V2> batOutline(double angle, double l, double r0, double r1) {
    const double dx = std::cos(angle), dz = std::sin(angle);
    std::vector<V2> outline;
    const int steps = std::max(6, segmentsFor(r0) / 2);
    for (int i = 0; i <= steps; ++i) {
        const double a = angle + pi / 2 + pi * double(i) / steps;
        outline.push_back({r0 * std::cos(a), r0 * std::sin(a)});
    }
    for (int i = 0; i <= steps; ++i) {
        const double a = angle - pi / 2 + pi * double(i) / steps;
        outline.push_back({dx * l + r1 * std::cos(a), dz * l + r1 * std::sin(a)});
    }
    return outline;
}

// ---- swept shapes ----

std::vector<V3> smoothPath(const std::vector<V3>& c, double step) {
    // Two points or fewer have no bend to round and come back as they are, without points in
    // between.
    if (c.size() < 3)
        return c;
    std::vector<V3> out;
    // The square root of the distance makes this a centripetal Catmull-Rom curve, which passes
    // through the given points without loops or cusps within a piece. The lower limit keeps the
    // divisions below from being by zero where points coincide.
    auto knot = [](const V3& a, const V3& b) { return std::max(1e-6, std::sqrt(length(b - a))); };
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        // The first and last pieces lack an outer neighbour, so one is mirrored: points at 0 and 1
        // give -1.
        const V3 p0 = i == 0 ? c[0] * 2.0 - c[1] : c[i - 1];
        const V3 p1 = c[i], p2 = c[i + 1];
        const V3 p3 = i + 2 < c.size() ? c[i + 2] : c[i + 1] * 2.0 - c[i];
        const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
        // Step must be positive. A piece of 0.05 with a step of 0.02 gets 3 parts, equal in the
        // curve's parameter and so not exactly equal in length.
        const int n = std::max(1, int(std::ceil(length(p2 - p1) / step)));
        for (int k = 0; k < n; ++k) {
            const double t = t1 + (t2 - t1) * double(k) / double(n);
            const V3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
            const V3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
            const V3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
            const V3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
            const V3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
            // The first sample of a piece is the given point itself, free of rounding. The piece's
            // end is left to the next piece, and the very last point is added after the loop, so
            // that none appears twice.
            out.push_back(k == 0 ? p1 : b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1)));
        }
    }
    out.push_back(c.back());
    return out;
}

std::vector<Frame> frames(const std::vector<V3>& path, const std::vector<double>& banking) {
    std::vector<Frame> out;
    const V3 up = {0, 1, 0};
    for (size_t i = 0; i < path.size(); ++i) {
        // The direction is taken between both neighbours, which halves the turn at a corner; at
        // the ends it is that of the single segment.
        const V3 a = path[i == 0 ? 0 : i - 1], b = path[i + 1 < path.size() ? i + 1 : i];
        const V3 t = normalised(b - a);
        V3 side = cross(t, up);
        // A vertical direction has no horizontal side of its own, so x is taken. Each frame is
        // built from the fixed up vector and not from the one before, so no twist builds up along
        // the path.
        if (length(side) < 1e-6)
            side = {1, 0, 0};
        side = normalised(side);
        V3 u = normalised(cross(side, t));
        // Points beyond the end of the banking list count as level. Travelling to +x, side is +z,
        // and a positive bank (in radians) raises that side: a quarter turn makes it point up.
        const double bank = i < banking.size() ? banking[i] : 0.0;
        const V3 s2 = side * std::cos(bank) + u * std::sin(bank);
        const V3 u2 = u * std::cos(bank) - side * std::sin(bank);
        out.push_back({path[i], s2, u2});
    }
    return out;
}

Shape sweep(const std::vector<V2>& profileIn, const std::vector<Frame>& along) {
    Shape s;
    std::vector<V2> profile = profileIn;
    // The counter-clockwise turn is what makes n below point outwards.
    if (signedArea(profile) < 0)
        std::reverse(profile.begin(), profile.end());
    auto at = [&](size_t f, const V2& q) { return along[f].at + along[f].side * q[0] + along[f].up * q[1]; };
    for (size_t f = 0; f + 1 < along.size(); ++f)
        for (size_t i = 0; i < profile.size(); ++i) {
            const V2& a = profile[i];
            const V2& b = profile[(i + 1) % profile.size()];
            const V2 n = {b[1] - a[1], -(b[0] - a[0])};
            // The frame at the start of the segment is enough for the direction, since add uses
            // just its sign.
            const Frame& mid = along[f];
            const V3 out = mid.side * n[0] + mid.up * n[1];
            const V3 a0 = at(f, a), b0 = at(f, b), a1 = at(f + 1, a), b1 = at(f + 1, b);
            s.add(a0, b0, b1, out);
            s.add(a0, b1, a1, out);
        }
    // Fewer than two frames give an empty shape, as the loop above then does nothing and the caps
    // have no direction to face.
    if (along.size() >= 2) {
        const auto tris = triangulate(profile, {}, "a swept profile");
        const V3 t0 = along[1].at - along[0].at;
        const V3 t1 = along.back().at - along[along.size() - 2].at;
        for (const auto& t : tris) {
            s.add(at(0, profile[t[0]]), at(0, profile[t[1]]), at(0, profile[t[2]]), t0 * -1.0);
            const size_t e = along.size() - 1;
            s.add(at(e, profile[t[0]]), at(e, profile[t[1]]), at(e, profile[t[2]]), t1);
        }
    }
    return s;
}

namespace {

// The indices of the samples to keep: from each kept one, the farthest next one such that every
// sample between lies within the tolerance of the straight blend (by distance along the first
// point) of the two. points[i]: the points of sample i.
std::vector<size_t> keptSamples(const std::vector<std::vector<V3>>& points, double tolerance) {
    const size_t n = points.size();
    std::vector<double> along(n, 0.0);
    // Measured along the first point of each sample, which therefore has to be the one that
    // follows the path; sparseFrames puts the frame's centre there.
    for (size_t i = 1; i < n; ++i)
        along[i] = along[i - 1] + length(points[i][0] - points[i - 1][0]);
    auto fits = [&](size_t a, size_t b) {
        const double span = along[b] - along[a];
        for (size_t j = a + 1; j < b; ++j) {
            const double t = span > 0 ? (along[j] - along[a]) / span : 0;
            for (size_t k = 0; k < points[j].size(); ++k)
                if (length(points[a][k] * (1 - t) + points[b][k] * t - points[j][k]) > tolerance)
                    return false;
        }
        return true;
    };
    std::vector<size_t> kept;
    if (n == 0)
        return kept;
    kept.push_back(0);
    size_t a = 0;
    while (a + 1 < n) {
        size_t b = a + 1;
        // Stops at the first sample that does not fit, without looking farther. The next sample
        // always fits, as nothing lies between, so the loop advances and the last sample is always
        // kept. Five samples in a straight, even line leave 0 and 4.
        while (b + 1 < n && fits(a, b + 1))
            ++b;
        kept.push_back(b);
        a = b;
    }
    return kept;
}

} // namespace

std::vector<Frame> sparseFrames(const std::vector<Frame>& along, const std::vector<V2>& profile,
                                double tolerance) {
    std::vector<std::vector<V3>> points;
    for (const Frame& f : along) {
        // Following the profile's points as well as the centre keeps frames where just the banking
        // changes: on a straight path the centres alone would fit and the twist would be lost.
        std::vector<V3> q = {f.at};
        for (const V2& p : profile)
            q.push_back(f.at + f.side * p[0] + f.up * p[1]);
        points.push_back(std::move(q));
    }
    std::vector<Frame> out;
    for (size_t i : keptSamples(points, tolerance))
        out.push_back(along[i]);
    return out;
}

std::vector<V3> sparsePath(const std::vector<V3>& path, double tolerance) {
    std::vector<std::vector<V3>> points;
    for (const V3& p : path)
        points.push_back({p});
    std::vector<V3> out;
    for (size_t i : keptSamples(points, tolerance))
        out.push_back(path[i]);
    return out;
}

// ---- overlap ----

bool convexOverlap(const std::vector<V2>& a, const std::vector<V2>& b, double tolerance) {
    // Separating axis test: two convex outlines are apart exactly when their shadows on the normal
    // of some edge are apart. Both must be convex, but either turn will do.
    for (const std::vector<V2>* poly : {&a, &b})
        for (size_t i = 0; i < poly->size(); ++i) {
            const V2& p = (*poly)[i];
            const V2& q = (*poly)[(i + 1) % poly->size()];
            const double nx = -(q[1] - p[1]), nz = q[0] - p[0];
            const double l = std::sqrt(nx * nx + nz * nz);
            if (l < 1e-12)
                continue;
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            int k = 0;
            for (const std::vector<V2>* s : {&a, &b}) {
                for (const V2& v : *s) {
                    // Dividing by the normal's length makes the shadows real distances, so that
                    // tolerance is a length too.
                    const double d = (v[0] * nx + v[1] * nz) / l;
                    lo[k] = std::min(lo[k], d);
                    hi[k] = std::max(hi[k], d);
                }
                ++k;
            }
            // An overlap no deeper than the tolerance counts as apart, so with 0 outlines that
            // merely touch do not overlap. Shadows 0 to 1 and 0.9 to 1.9 share 0.1, which is apart
            // for a tolerance of 0.2 but not for 0.05.
            if (std::min(hi[0], hi[1]) - std::max(lo[0], lo[1]) <= tolerance)
                return false;
        }
    return true;
}

std::vector<V2> convexHull(std::vector<V2> p) {
    // The chains below need the points in order of the first coordinate, then the second.
    // Duplicates must go before the count, so that fewer than three distinct points are returned
    // as they are.
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3)
        return p;
    std::vector<V2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Takes back points that do not turn left, including those in line, so the hull has
        // corners only and runs counter-clockwise.
        while (k >= 2 && cross2(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The limit t keeps the way back from removing points of the first chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross2(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The way back ends at the starting point, which is already the first entry.
    h.resize(k - 1);
    return h;
}

} // namespace tablebuilder
