// The builder's shapes: polygons with holes cut into triangles that cover exactly their
// area, and solids whose every triangle faces out of them.

#include "table_builder/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tablebuilder;

double coveredArea(const std::vector<V2>& outer, const std::vector<std::vector<V2>>& holes) {
    std::vector<V2> all = outer;
    for (const auto& h : holes)
        all.insert(all.end(), h.begin(), h.end());
    double area = 0;
    for (const auto& t : triangulate(outer, holes, "test")) {
        const double a = signedArea({all[t[0]], all[t[1]], all[t[2]]});
        EXPECT_GT(a, 0) << "a triangle wound the wrong way or without area";
        area += a;
    }
    return area;
}

TEST(Triangulate, CoversEveryPolygonExactlyOnceWhateverItsWinding) {
    const double s = 0.03;
    const std::vector<V2> arrow = {{0, -s / 2},          {s * 0.4, -s * 0.05}, {s * 0.15, -s * 0.05},
                                   {s * 0.15, s / 2},    {-s * 0.15, s / 2},   {-s * 0.15, -s * 0.05},
                                   {-s * 0.4, -s * 0.05}};
    const std::vector<V2> concave = {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};
    const std::vector<V2> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const std::vector<V2> withStraightRuns = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}};
    for (const std::vector<V2>* p : {&arrow, &concave, &square, &withStraightRuns}) {
        EXPECT_NEAR(coveredArea(*p, {}), std::fabs(signedArea(*p)), 1e-12);
        std::vector<V2> reversed(p->rbegin(), p->rend());
        EXPECT_NEAR(coveredArea(reversed, {}), std::fabs(signedArea(*p)), 1e-12);
    }
}

TEST(Triangulate, LeavesHolesOpen) {
    const std::vector<V2> plate = {{-0.25, -0.5}, {0.25, -0.5}, {0.25, 0.5}, {-0.25, 0.5}};
    const std::vector<V2> a = circle(0.1, -0.2, 0.02, 24), b = circle(-0.1, 0.2, 0.03, 24);
    const std::vector<V2> square = {{-0.05, 0.0}, {0.0, 0.0}, {0.0, 0.05}, {-0.05, 0.05}};
    const double expected = 0.5 - std::fabs(signedArea(a)) - std::fabs(signedArea(b)) - 0.0025;
    EXPECT_NEAR(coveredArea(plate, {a, b, square}), expected, 1e-12);
}

TEST(Triangulate, RefusesAnOutlineThatCrossesItself) {
    const std::vector<V2> bowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    EXPECT_THROW(triangulate(bowTie, {}, "a bow tie"), BuildError);
}

// Every triangle's normal points away from the solid's inside point.
void expectOutward(const Shape& s, const V3& inside, const std::string& what) {
    ASSERT_FALSE(s.triangles.empty()) << what;
    for (const Triangle& t : s.triangles) {
        const V3 n = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        const V3 c = (t.p[0] + t.p[1] + t.p[2]) * (1.0 / 3);
        EXPECT_GT(dot(n, c - inside), 0) << what;
    }
}

TEST(Solids, FaceOutwards) {
    expectOutward(prism(circle(0, 0, 0.02, 16), 0, 0.03), {0, 0.015, 0}, "a cylinder");
    expectOutward(prism(batOutline(0.5, 0.07, 0.012, 0.006), 0, 0.03), {0.01, 0.015, 0.005}, "a bat");
    expectOutward(tube({{0, 0.02, 0}, {0, 0.02, -0.1}}, 0.003, 8), {0, 0.02, -0.05}, "a straight tube");
    expectOutward(wall({{-0.1, 0}, {0.1, 0}}, false, 0.01, 0, 0.05), {0, 0.025, 0}, "a wall");
}

TEST(Solids, AWallKeepsItsThicknessAroundCorners) {
    // An L of two 10 cm legs, 1 cm thick: the mitred corner keeps both faces 5 mm off the line.
    const Shape s = wall({{0, 0}, {0.1, 0}, {0.1, 0.1}}, false, 0.01, 0, 0.05);
    double area = 0;
    for (const Triangle& t : s.triangles)
        if (t.p[0][1] == 0.05 && t.p[1][1] == 0.05 && t.p[2][1] == 0.05)
            area += length(cross(t.p[1] - t.p[0], t.p[2] - t.p[0])) / 2;
    EXPECT_NEAR(area, 0.2 * 0.01, 1e-9);
}

TEST(SmoothPath, GoesThroughEveryControlPoint) {
    const std::vector<V3> controls = {{0, 0, 0}, {0, 0.03, -0.2}, {0.05, 0.06, -0.35}};
    const std::vector<V3> path = smoothPath(controls, 0.01);
    for (const V3& c : controls) {
        bool found = false;
        for (const V3& p : path)
            found = found || length(p - c) < 1e-12;
        EXPECT_TRUE(found);
    }
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_LT(length(path[i] - path[i - 1]), 0.015);
}

} // namespace
