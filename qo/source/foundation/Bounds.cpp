#include "Qo/Bounds.h"

#include <algorithm>
#include <cmath>

namespace Qo {

namespace {

float distanceSquared(const Point3_float& a, const Point3_float& b) {
    return (a - b).lengthSquared();
}

Point3_float midpoint(const Point3_float& a, const Point3_float& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

} // namespace

void BoundingSphere_float::calculate(const Point3_float& a, const Point3_float& b, const Point3_float& c,
                                     float tolerance) {
    float k = 1 + tolerance;
    const Point3_float* edges[3][3] = {{&a, &b, &c}, {&c, &a, &b}, {&b, &c, &a}};
    for (auto& edge : edges) {
        Point3_float mid = midpoint(*edge[0], *edge[1]);
        float r2 = distanceSquared(*edge[0], *edge[1]) / 4;
        if (distanceSquared(mid, *edge[2]) <= r2 * k * k) {
            centre = mid;
            radius = std::sqrt(r2) * std::fabs(k);
            return;
        }
    }
    // Circumsphere, in double precision. Reached only when no edge sphere holds the third
    // vertex, which rules out collinear (degenerate) triangles.
    double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    double l1 = (e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) / 2;
    double l2 = (e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]) / 2;
    double d[3] = {l1 * e2[0] - l2 * e1[0], l1 * e2[1] - l2 * e1[1], l1 * e2[2] - l2 * e1[2]};
    double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    double o[3] = {(d[1] * n[2] - d[2] * n[1]) / nn, (d[2] * n[0] - d[0] * n[2]) / nn,
                   (d[0] * n[1] - d[1] * n[0]) / nn};
    centre = Point3_float(float(a.x + o[0]), float(a.y + o[1]), float(a.z + o[2]));
    radius = float(std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]) * k);
}

void Aabb_float::extend(const Tuple3_float& p) {
    if (isEmpty()) {
        minimum = p;
        maximum = p;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        minimum[i] = std::min(minimum[i], p[i]);
        maximum[i] = std::max(maximum[i], p[i]);
    }
}

void BoundingSphere_float::getTransformed(const Matrix_float& m, BoundingSphere_float& out) const {
    float largest = 0;
    for (int r = 0; r < 3; ++r) {
        float l2 = m.getRow3(r).lengthSquared();
        if (l2 > largest)
            largest = l2;
    }
    out.centre = m.transform(centre);
    out.radius = radius * std::sqrt(largest);
}

namespace {

// Segment against the parallelogram a, a + e1, a + e2 (e1 = b - a, e2 = c - a), or against the
// triangle a, b, c when `triangle` (barycentric u + w within 1).
float intersectSegmentVsCorners(const Point3_float& p, const Vector3_float& v, const Point3_float& a,
                                const Point3_float& b, const Point3_float& c, float epsilon, bool triangle) {
    const float miss = 2.0f;
    Vector3_float e1 = b - a, e2 = c - a;
    Vector3_float h = v.cross(e2);
    float det = e1.dot(h);
    // The parallelogram's edges take a little slack, so that a point on an edge is not refused
    // for the rounding of corners computed from a centre.
    const float slack = triangle ? 0.0f : 1e-5f * (det < 0 ? -det : det);
    if (det > epsilon) {
        Vector3_float s = p - a;
        float u = s.dot(h);
        if (u < -slack || u > det + slack)
            return miss;
        Vector3_float q = s.cross(e1);
        float w = v.dot(q);
        if (w < -slack || (triangle ? u + w : w) > det + slack)
            return miss;
        float t = e2.dot(q);
        if (t < 0 || t > det)
            return miss;
        return t / det;
    }
    if (det < -epsilon) {
        Vector3_float s = p - a;
        float u = s.dot(h);
        if (u > slack || u < det - slack)
            return miss;
        Vector3_float q = s.cross(e1);
        float w = v.dot(q);
        if (w > slack || (triangle ? u + w : w) < det - slack)
            return miss;
        float t = e2.dot(q);
        if (t > 0 || t < det)
            return miss;
        return t / det;
    }
    return miss; // parallel to the plane within the tolerance
}

} // namespace

float intersectSegmentVsTriangle(const Point3_float& p, const Vector3_float& v, const Point3_float& a,
                                 const Point3_float& b, const Point3_float& c, float epsilon) {
    return intersectSegmentVsCorners(p, v, a, b, c, epsilon, true);
}

float intersectSegmentVsRectangle(const Point3_float& p, const Vector3_float& v, const Point3_float& a,
                                  const Point3_float& b, const Point3_float& c, float epsilon) {
    // One test over the whole area: split into two triangles, rounding could let both halves
    // refuse a point of their shared diagonal.
    // The corner b with its two edges to a and to c spans the rectangle.
    return intersectSegmentVsCorners(p, v, b, a, c, epsilon, false);
}

} // namespace Qo
