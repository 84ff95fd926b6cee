#pragma once

#include "Qo/Math.h"

namespace Qo {

class InputStream;

// A negative radius marks a sphere that bounds nothing.
struct BoundingSphere_float {
    Point3_float centre;
    float radius;

    constexpr BoundingSphere_float() : centre(), radius(-1) {}
    constexpr BoundingSphere_float(const Point3_float& c, float r) : centre(c), radius(r) {}

    // A sphere around the triangle: the first edge-midpoint sphere (grown by the tolerance)
    // that holds the third vertex, else the circumsphere.
    void calculate(const Point3_float& a, const Point3_float& b, const Point3_float& c, float tolerance);
    // The centre transformed with the translation; the radius grown by the largest axis scale.
    void getTransformed(const Matrix_float& m, BoundingSphere_float& out) const;

    // Centre then radius.
    void read_le(InputStream& stream);
    void read_be(InputStream& stream);
};

// The calculators a node tree feeds when one sphere is built around it: in one pass, or in
// two (every node's pass 1, then every node's pass 2). No node kind adds anything to them.
class BoundingSphereCalculator_Fast_float {};
class BoundingSphereCalculator_Simple_float {};

struct Aabb_float {
    Tuple3_float minimum;
    Tuple3_float maximum;

    // Seen as a centre and half-extents, a box is empty while its x half-extent is negative;
    // the empty box has centre 0 and half-extents -1.
    float halfExtentX() const { return (maximum.x - minimum.x) * 0.5f; }
    bool isEmpty() const { return maximum.x < minimum.x; }
    void setEmpty() {
        minimum = Tuple3_float(1, 1, 1);
        maximum = Tuple3_float(-1, -1, -1);
    }
    // An empty box becomes the point; otherwise each axis grows to hold it.
    void extend(const Tuple3_float& p);

    void read_le(InputStream& stream);
};

// The fraction t in [0, 1] along p -> p + v at which the segment meets the triangle (both
// sides, edges included), or 2.0 for a miss. epsilon is compared with the determinant.
float intersectSegmentVsTriangle(const Point3_float& p, const Vector3_float& v, const Point3_float& a,
                                 const Point3_float& b, const Point3_float& c, float epsilon);
// The same for the rectangle (any parallelogram) with consecutive corners a, b, c (the fourth is
// a + c - b), edges included.
float intersectSegmentVsRectangle(const Point3_float& p, const Vector3_float& v, const Point3_float& a,
                                  const Point3_float& b, const Point3_float& c, float epsilon);

} // namespace Qo
