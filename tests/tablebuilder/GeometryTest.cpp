// The builder's shapes: polygons with holes cut into triangles that cover exactly their
// area, and solids whose every triangle faces out of them.

#include "table_builder/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tablebuilder;

// Sums the signed areas of the triangles. The indices from triangulate count through the outline's
// points first and then each hole's in the order given, so the points are joined in that same
// order; any other order would look up the wrong corners.
double coveredArea(const std::vector<V2>& outer, const std::vector<std::vector<V2>>& holes) {
    std::vector<V2> all = outer;
    for (const auto& h : holes)
        all.insert(all.end(), h.begin(), h.end());
    double area = 0;
    for (const auto& t : triangulate(outer, holes, "test")) {
        // The sign is kept: a reversed triangle fails here and also lowers the sum.
        const double a = signedArea({all[t[0]], all[t[1]], all[t[2]]});
        EXPECT_GT(a, 0) << "a triangle wound the wrong way or without area";
        area += a;
    }
    return area;
}

TEST(Triangulate, CoversEveryPolygonExactlyOnceWhateverItsWinding) {
    const double s = 0.03;
    // Four points lie on one line at the back of the arrow head. The area is 0.345 s², about
    // 3.1e-4, so the 1e-12 tolerance below is still strict.
    const std::vector<V2> arrow = {{0, -s / 2},          {s * 0.4, -s * 0.05}, {s * 0.15, -s * 0.05},
                                   {s * 0.15, s / 2},    {-s * 0.15, s / 2},   {-s * 0.15, -s * 0.05},
                                   {-s * 0.4, -s * 0.05}};
    // The corner at (2, 1) points inwards: 12 for the full rectangle less a notch of 4 leaves 8.
    const std::vector<V2> concave = {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};
    const std::vector<V2> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // (1, 0) and (2, 1) sit in the middle of straight sides, where cutting off the corner would
    // give a triangle without area.
    const std::vector<V2> withStraightRuns = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}};
    for (const std::vector<V2>* p : {&arrow, &concave, &square, &withStraightRuns}) {
        EXPECT_NEAR(coveredArea(*p, {}), std::fabs(signedArea(*p)), 1e-12);
        // Reversing flips the sign of the outline's area, but the triangles must still come out
        // positive.
        std::vector<V2> reversed(p->rbegin(), p->rend());
        EXPECT_NEAR(coveredArea(reversed, {}), std::fabs(signedArea(*p)), 1e-12);
    }
}

TEST(Triangulate, LeavesHolesOpen) {
    const std::vector<V2> plate = {{-0.25, -0.5}, {0.25, -0.5}, {0.25, 0.5}, {-0.25, 0.5}};
    const std::vector<V2> a = circle(0.1, -0.2, 0.02, 24), b = circle(-0.1, 0.2, 0.03, 24);
    const std::vector<V2> square = {{-0.05, 0.0}, {0.0, 0.0}, {0.0, 0.05}, {-0.05, 0.05}};
    // The plate is 0.5 by 1 and the square hole 0.05 by 0.05. The round holes are subtracted as
    // the 24-sided polygons they are, not as true circles.
    const double expected = 0.5 - std::fabs(signedArea(a)) - std::fabs(signedArea(b)) - 0.0025;
    EXPECT_NEAR(coveredArea(plate, {a, b, square}), expected, 1e-12);
}

TEST(Triangulate, RefusesAnOutlineThatCrossesItself) {
    // The first and third edges cross at (0.5, 0.5), and the two halves cancel to a signed area of
    // zero.
    const std::vector<V2> bowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    EXPECT_THROW(triangulate(bowTie, {}, "a bow tie"), BuildError);
}

// Every triangle's normal points away from the solid's inside point.
void expectOutward(const Shape& s, const V3& inside, const std::string& what) {
    // Without this an empty shape would pass, as the loop would check nothing.
    ASSERT_FALSE(s.triangles.empty()) << what;
    for (const Triangle& t : s.triangles) {
        // Only the sign matters, so the normal keeps its length; a triangle without area gives 0
        // and fails too. The inside point must lie behind the plane of every face, which limits
        // this check to simple solids.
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
    // Only the top face has all three corners at the full height; the sides also reach down to 0.
    for (const Triangle& t : s.triangles)
        if (t.p[0][1] == 0.05 && t.p[1][1] == 0.05 && t.p[2][1] == 0.05)
            area += length(cross(t.p[1] - t.p[0], t.p[2] - t.p[0])) / 2;
    // At the mitre each leg is 0.105 long on the outer side and 0.095 on the inner, so it still
    // averages 0.1 by 0.01.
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

// Fewer samples for drawing: a straight stretch becomes one segment, a bend or a change of banking
// keeps its samples, and no dropped sample's profile lies further than the tolerance from the
// straight blend of the kept ones around it.
TEST(SparseFrames, CollapseStraightStretchesOnly) {
    const std::vector<V2> profile = {{-0.025, 0}, {0.025, 0}, {0.025, 0.02}, {-0.025, 0.02}};
    const double tolerance = 0.00025;
    // The three control points are collinear, each step adding (0, 0.02, -0.2).
    const std::vector<V3> straight = smoothPath({{0, 0, 0}, {0, 0.02, -0.2}, {0, 0.04, -0.4}}, 0.02);
    const std::vector<V3> bent =
        smoothPath({{0, 0, 0}, {0, 0.02, -0.2}, {0.1, 0.02, -0.3}, {0.3, 0.02, -0.3}}, 0.02);
    const struct {
        const char* what;
        std::vector<V3> path;
        std::vector<double> banking;
        // Bounds on the number of kept frames: the even cases must come down to exactly their two
        // ends.
        size_t most, least;
    } cases[] = {
        {"straight", straight, std::vector<double>(straight.size(), 0.0), 2, 2},
        {"banked evenly", straight, std::vector<double>(straight.size(), 0.2), 2, 2},
        {"banking turning", straight, std::vector<double>(straight.size(), 0.0), straight.size(), 3},
        {"bent", bent, std::vector<double>(bent.size(), 0.0), bent.size(), 4},
    };
    // Taken by copy, because the turning case fills in its banking below.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // Banking rises evenly from 0 to 0.3. In radians, a profile corner 32 mm from the path
        // then strays 0.032 * (1 - cos 0.15), about 0.36 mm, from a single straight blend, over
        // the 0.25 mm tolerance, so a middle frame must stay.
        if (std::string(c.what) == "banking turning")
            for (size_t i = 0; i < c.banking.size(); ++i)
                c.banking[i] = 0.3 * double(i) / double(c.banking.size() - 1);
        const std::vector<Frame> all = frames(c.path, c.banking);
        const std::vector<Frame> kept = sparseFrames(all, profile, tolerance);
        EXPECT_LE(kept.size(), c.most);
        EXPECT_GE(kept.size(), c.least);
        EXPECT_EQ(length(kept.front().at - all.front().at), 0);
        EXPECT_EQ(length(kept.back().at - all.back().at), 0);
        // Every sample against the blend of the kept ones on either side of it.
        size_t k = 0;
        for (const Frame& f : all) {
            // Moves on once the sample has passed the next kept frame. The samples run in path
            // order, so k need not go back, and k + 2 keeps kept[k + 1] in range on the last
            // stretch.
            while (k + 2 < kept.size() && dot(f.at - kept[k + 1].at, kept[k + 1].at - kept[k].at) > 0)
                ++k;
            const Frame &a = kept[k], &b = kept[k + 1];
            const double t =
                std::clamp(dot(f.at - a.at, b.at - a.at) / dot(b.at - a.at, b.at - a.at), 0.0, 1.0);
            // Comparing the profile's corners, not just the path's points, makes a difference in
            // banking count as well.
            for (const V2& q : profile) {
                const V3 want = f.at + f.side * q[0] + f.up * q[1];
                const V3 from = a.at + a.side * q[0] + a.up * q[1], to = b.at + b.side * q[0] + b.up * q[1];
                EXPECT_LT(length(from * (1 - t) + to * t - want), 2 * tolerance);
            }
        }
    }
    // A polyline's points alike: a straight run of eleven keeps its ends.
    std::vector<V3> line;
    for (int i = 0; i <= 10; ++i)
        line.push_back({0.01 * i, 0.002 * i, 0});
    EXPECT_EQ(sparsePath(line, tolerance).size(), 2u);
}

} // namespace
