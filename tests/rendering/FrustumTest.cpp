/*
 * Checks projection, culling and matrix loading of the frustum classes against values that can be
 * worked out by hand. Volumes look down negative z, so a near distance of 1 lies at z = -1, and
 * project maps the near plane to depth -1 and the far plane to 1. Point tests answer 0 for outside
 * and 1 for inside; sphere tests add 3 for a sphere that touches or crosses a plane. A volume is
 * set, or finished values are copied into it, before it is asked anything.
 */
#include "Qo/Frustum.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using Qo::Matrix_float;
using Qo::Point3_float;

constexpr float N = 1, F = 100;
// Half of this angle has tangent 1, so with aspect 1 the side planes lie where |x| or |y| equals
// the distance: at z = -10 they are at 10.
constexpr float quarterTurn = 1.5707964f;

// fov is the horizontal angle; the vertical extent is the horizontal one divided by aspect.
PerspectiveFrustum perspective(float fov = quarterTurn, float aspect = 1, float n = N, float f = F) {
    PerspectiveFrustum frustum;
    frustum.set(fov, aspect, n, f);
    return frustum;
}

TEST(PerspectiveFrustums, ProjectMapsNearAndFarToTheDepthEnds) {
    PerspectiveFrustum f = perspective();
    EXPECT_NEAR(f.project({0, 0, -N}).z, -1, 1e-6);
    EXPECT_NEAR(f.project({0, 0, -F}).z, 1, 1e-6);
    EXPECT_NEAR(f.unproject({0, 0, -1}).z, -N, 1e-6);
    // Depth is compressed towards the far plane: near depth 1 an error of 1e-7 moves z by about
    // 5e-4, hence the wider tolerance.
    EXPECT_NEAR(f.unproject({0, 0, 1}).z, -F, 1e-3);
    Point3_float back = f.unproject(f.project({3, -2, -10}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, -2, 1e-4);
    EXPECT_NEAR(back.z, -10, 1e-4);
}

TEST(PerspectiveFrustums, PointTestIncludesTheSidePlanesAndExcludesThePointBeforeTheNearPlane) {
    PerspectiveFrustum f = perspective(); // sx = sy = 1
    EXPECT_EQ(f.bound({10, 0, -10}), 1) << "on the right plane";
    EXPECT_EQ(f.bound({0, -10, -10}), 1) << "on the bottom plane";
    EXPECT_EQ(f.bound({10.01f, 0, -10}), 0);
    EXPECT_EQ(f.bound({0, 0, -N + 0.001f}), 0);
    EXPECT_EQ(f.bound({0, 0, -F - 0.01f}), 0);
    EXPECT_EQ(f.bound({0, 0, -N}), 1);
}

TEST(PerspectiveFrustums, SphereTouchingTheNearPlaneFromTheCameraSide) {
    PerspectiveFrustum f = perspective();
    const float r = 0.25f;
    // The centre is at -0.75 and the sphere reaches exactly to z = -1; touching already counts as
    // crossing.
    EXPECT_EQ(f.boundSphere({0, 0, r - N}, r), 3);
    EXPECT_EQ(f.boundSphere({0, 0, r - N + 0.001f}, r), 0);
    EXPECT_EQ(f.boundSphere({0, 0, -10}, 1), 1);
    EXPECT_EQ(f.boundSphere({0, 0, -F}, 1), 3) << "crosses the far plane";
    EXPECT_EQ(f.boundSphere({20, 0, -10}, 1), 0) << "beyond a side plane";
    EXPECT_EQ(f.boundSphere({10, 0, -10}, 1), 3) << "across a side plane";
}

TEST(PerspectiveFrustums, AZeroMarginEqualsThePerspectiveTests) {
    MarginPerspectiveFrustum margin;
    // With aspect 1.5 the top plane at z = -10 is at 10 / 1.5 = 6.67, between the points 6.6 and
    // 6.7.
    margin.set(quarterTurn, 1.5f, N, F);
    PerspectiveFrustum plain = perspective(quarterTurn, 1.5f);
    const Point3_float points[] = {{0, 0, -N},     {0, 0, -N + 0.001f}, {10, 0, -10},  {10.01f, 0, -10},
                                   {0, 6.6f, -10}, {0, 6.7f, -10},      {0, 0, -F - 1}};
    for (const Point3_float& p : points) {
        EXPECT_EQ(margin.bound(p), plain.bound(p)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(margin.boundSphere(p, 0.5f), plain.boundSphere(p, 0.5f)) << p.x << " " << p.y << " " << p.z;
    }
    // The margin works without another set. The near limit moves from z = -1 to 0, so z = -0.5 is
    // inside and the sphere from -0.1 to 0.9 crosses it.
    margin.margin = 1;
    EXPECT_EQ(margin.bound({0, 0, -N + 0.5f}), 1) << "the margin grows the volume";
    EXPECT_EQ(margin.boundSphere({0, 0, 0.4f}, 0.5f), 3);
}

float distance(Point3_float a, Point3_float b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The sphere around the far rectangle holds a wide shallow volume; a narrow deep one's near
// corners lie outside it, so its sphere passes through all corners.
TEST(PerspectiveFrustums, BoundingSphereOfNarrowDeepAndWideShallowVolumes) {
    Qo::BoundingSphere_float sphere;
    Point3_float corners[8];
    // tan(1.25) is about 3.01, so the far half extents are 9.03 and 6.02 and the radius is 10.85;
    // the near corners are just 4.13 from the centre.
    PerspectiveFrustum wide = perspective(2.5f, 1.5f, 1, 3);
    wide.getBoundingSphere(sphere);
    EXPECT_EQ(sphere.centre, Point3_float(0, 0, -3));
    wide.getCorners(corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(distance(corners[i], sphere.centre), sphere.radius * (1 + 1e-6f)) << i;
    EXPECT_NEAR(distance(corners[7], sphere.centre), sphere.radius, 1e-5);

    // The far half diagonal is 70.8 but the near corners are 999 from the far plane, so the centre
    // moves to about z = -503 with radius 502.
    PerspectiveFrustum narrow = perspective(0.1f, 1, 1, 1000);
    narrow.getBoundingSphere(sphere);
    EXPECT_EQ(sphere.centre.x, 0);
    EXPECT_EQ(sphere.centre.y, 0);
    narrow.getCorners(corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(distance(corners[i], sphere.centre), sphere.radius, sphere.radius * 1e-5f) << i;
}

TEST(PerspectiveFrustums, SetVerticalFovWidensTheHorizontalOneByTheAspect) {
    // The angle 1 is replaced while the aspect 2 stays: tan(45 degrees) * 2 = 2 is the horizontal
    // half tangent, and sx becomes 0.5.
    PerspectiveFrustum f = perspective(1, 2);
    f.setVerticalFov(quarterTurn);
    EXPECT_NEAR(f.horizontalFov(), 2 * std::atan(2.0f), 1e-6);
    EXPECT_NEAR(f.values.sx, 1 / std::tan(std::atan(2.0f)), 1e-6) << "derived values follow";
}

TEST(Frusta, EveryKindLoadsItsGlMatrix) {
    Matrix_float m;
    PerspectiveFrustum p = perspective(quarterTurn, 2, 1, 11);
    p.load_openGl(m);
    EXPECT_NEAR(m.m[0], 1, 1e-6);
    EXPECT_NEAR(m.m[5], 2, 1e-6);
    // -(11 + 1) / (11 - 1) = -1.2, and m[14] is -2 * 11 * 1 / 10 = -2.2. The -1 in m[11] makes w
    // the distance -z.
    EXPECT_NEAR(m.m[10], -1.2f, 1e-6);
    EXPECT_EQ(m.m[11], -1);
    EXPECT_NEAR(m.m[14], -2.2f, 1e-6);
    EXPECT_EQ(m.m[15], 0);

    StereoPerspectiveFrustum stereo;
    stereo.values = p.values;
    // The pair lands in m[8] and m[12]: x gains 0.25 z + 0.5, which after division by -z is a
    // constant -0.25 plus 0.5 over the distance.
    stereo.stereo = {0.25f, 0.5f};
    StereoMarginPerspectiveFrustum stereoMargin;
    stereoMargin.values = p.values;
    stereoMargin.stereo = {0.25f, 0.5f};
    for (const Frustum* f :
         {static_cast<const Frustum*>(&stereo), static_cast<const Frustum*>(&stereoMargin)}) {
        Matrix_float s;
        f->load_openGl(s);
        EXPECT_EQ(s.m[8], 0.25f);
        EXPECT_EQ(s.m[12], 0.5f);
        EXPECT_EQ(s.m[0], m.m[0]);
        EXPECT_EQ(s.m[14], m.m[14]);
    }

    OrthoFrustum ortho;
    ortho.set(-2, 2, -1, 1, 1, 11);
    ortho.load_openGl(m);
    EXPECT_EQ(m.m[0], 0.5f);
    EXPECT_EQ(m.m[5], 1);
    EXPECT_EQ(m.m[10], -0.2f);
    EXPECT_NEAR(m.m[14], -1.2f, 1e-6);
    EXPECT_EQ(m.m[15], 1);
}

// Clip space of a view-space point through a row-vector projection matrix.
float ndcDepth(const Matrix_float& m, Point3_float p) {
    float z = p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14];
    float w = p.x * m.m[3] + p.y * m.m[7] + p.z * m.m[11] + m.m[15];
    return z / w;
}

TEST(Frusta, ObliqueProjectionPutsTheClipPlaneAtTheNearDepth) {
    ObliquePerspectiveFrustum oblique;
    oblique.values.set(quarterTurn, 1, 1, 100);
    // The plane y = -2 seen from above, tilted: 0.2 x + y + 0.1 z + 2 = 0, facing the camera.
    const float a = 0.2f, b = 1, c = 0.1f, d = 2;
    oblique.clipPlane[0] = a, oblique.clipPlane[1] = b, oblique.clipPlane[2] = c, oblique.clipPlane[3] = d;
    Matrix_float m;
    oblique.load_openGl(m);
    // The third point is outside the side planes, since depth -1 must hold on the whole clip
    // plane.
    for (Point3_float p :
         {Point3_float(0, -1.5f, -5), Point3_float(-1, -1, -8), Point3_float(3, -2.5f, -1)}) {
        ASSERT_NEAR(a * p.x + b * p.y + c * p.z + d, 0, 1e-5);
        EXPECT_NEAR(ndcDepth(m, p), -1, 1e-4) << p.x << " " << p.y << " " << p.z;
    }
    // The clip plane passes 0.98 from this centre and would cut the sphere of radius 1.
    EXPECT_EQ(oblique.boundSphere({0, 0, -10}, 1), 1) << "culling ignores the clip plane";
}

TEST(Frusta, OrthoProjectIsTheInverseOfUnproject) {
    OrthoFrustum f;
    f.set(-2, 2, -1, 1, 1, 11);
    EXPECT_EQ(f.project({0, 0, -1}).z, -1);
    EXPECT_EQ(f.project({0, 0, -11}).z, 1);
    EXPECT_EQ(f.unproject({0, 0, -1}).z, -1);
    EXPECT_EQ(f.unproject({0, 0, 1}).z, -11);
    Point3_float p = f.project({2, -1, -6});
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, -1);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(f.bound({2, 1, -11}), 1);
    EXPECT_EQ(f.bound({2, 1, -0.9f}), 0);
    EXPECT_EQ(f.boundSphere({0, 0, -6}, 0.5f), 1);
    EXPECT_EQ(f.boundSphere({2, 0, -6}, 0.5f), 3);
    EXPECT_EQ(f.boundSphere({3, 0, -6}, 0.5f), 0);
}

TEST(FrustaDeathTest, UnsupportedOperationsNameClassAndOperation) {
    ObliquePerspectiveFrustum oblique;
    EXPECT_DEATH(oblique.project({0, 0, -1}), "Fp::ObliquePerspectiveFrustum::project: not supported");
    OrthoFrustum ortho;
    Qo::BoundingSphere_float sphere;
    EXPECT_DEATH(ortho.getBoundingSphere(sphere), "Fp::OrthoFrustum::getBoundingSphere: not supported");
}

} // namespace
