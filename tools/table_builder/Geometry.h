#pragma once

// The shapes a table's layout is made of, as triangles in a node's space (metres; x across
// the playfield, y up, z towards the player). Every triangle is wound so that its normal,
// (p1 - p0) x (p2 - p0), faces out of the solid (or up, for the playfield's plate); the same
// triangles become the node's render surface (flat-shaded) and its collision mesh.

#include "table_builder/Params.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tablebuilder {

using V3 = std::array<double, 3>;
using V2 = std::array<double, 2>;

V3 operator+(const V3& a, const V3& b);
V3 operator-(const V3& a, const V3& b);
V3 operator*(const V3& a, double s);
double dot(const V3& a, const V3& b);
V3 cross(const V3& a, const V3& b);
double length(const V3& a);
V3 normalised(const V3& a);

struct Triangle {
    V3 p[3];
    V2 uv[3] = {{0, 0}, {0, 0}, {0, 0}};
};

class Shape {
public:
    std::vector<Triangle> triangles;

    // Adds the triangle wound so that its normal points along `outward` (a zero vector keeps
    // the given order). Degenerate triangles are dropped.
    void add(const V3& a, const V3& b, const V3& c, const V3& outward = {0, 0, 0});
    void append(const Shape& other);
    // Texture coordinates from x and z: (x - x0) / width, (z - z0) / depth.
    void mapPlanar(double x0, double z0, double width, double depth);
    // Every point moved by the offset.
    void translate(const V3& offset);
};

// Points on the circle of radius r about (x, z), counter-clockwise seen from above (from +x
// towards -z), `segments` of them.
std::vector<V2> circle(double x, double z, double r, int segments);
// The number of segments a circle of that radius needs for a chord error under 0.25 mm
// (at least 8).
int segmentsFor(double radius);

// A solid standing on y0 up to y1 over the outline (any simple polygon, either winding):
// walls, top and bottom.
Shape prism(const std::vector<V2>& outline, double y0, double y1);
// The polyline offset by half the thickness to both sides (mitred joins), as a solid from
// y0 to y1. A closed polyline gives a ring.
Shape wall(const std::vector<V2>& points, bool closed, double thickness, double y0, double y1);
// A round bar of radius r along the path (points in the node's space), capped at both ends.
Shape tube(const std::vector<V3>& path, double r, int sides);
// A flipper bat lying on y0, height h: the pivot at the origin, the bat along the angle
// (radians from +x towards +z), rounded with the two radii.
std::vector<V2> batOutline(double angle, double length, double baseRadius, double tipRadius);

// The triangles of a simple polygon with holes (outer and holes in any winding), as index
// triples into the points of outer followed by those of every hole. Throws BuildError
// (naming `what`) when the polygon cannot be cut into triangles.
std::vector<std::array<size_t, 3>>
triangulate(const std::vector<V2>& outer, const std::vector<std::vector<V2>>& holes, const std::string& what);
double signedArea(const std::vector<V2>& polygon);

// A frame along a swept path: the point, its side and up directions.
struct Frame {
    V3 at, side, up;
};
// Points of a smooth curve through the control points (centripetal Catmull-Rom), with about
// `step` metres between them; every control point is kept.
std::vector<V3> smoothPath(const std::vector<V3>& controls, double step);
// Frames along the path: side is horizontal (to the right of the direction of travel seen
// from above), turned about the path by the banking (radians, one value per path point).
std::vector<Frame> frames(const std::vector<V3>& path, const std::vector<double>& banking);
// The closed profile (side, up offsets, counter-clockwise) swept along the frames and capped.
Shape sweep(const std::vector<V2>& profile, const std::vector<Frame>& along);

// Fewer samples for drawing: of the frames along a path, those that keep every point of the
// profile within `tolerance` of where all of them put it, so that straight, evenly banked
// stretches become one segment. The first and the last are always kept.
std::vector<Frame> sparseFrames(const std::vector<Frame>& along, const std::vector<V2>& profile,
                                double tolerance);
// The same for a polyline's points.
std::vector<V3> sparsePath(const std::vector<V3>& path, double tolerance);

// Whether two convex polygons overlap by more than `tolerance` (separating axes).
bool convexOverlap(const std::vector<V2>& a, const std::vector<V2>& b, double tolerance);
std::vector<V2> convexHull(std::vector<V2> points);

} // namespace tablebuilder
