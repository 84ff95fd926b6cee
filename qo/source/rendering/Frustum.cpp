/*
 * Describes view volumes in eye space, looking down negative z, so the near and far planes lie at
 * z = -near and z = -far. The orthographic and perspective kinds map points to the cube from -1 to
 * 1 and back, fill matrices for several graphics APIs and test points and spheres against the
 * volume. Those tests give 0 for outside, 1 for inside and, for spheres, 3 when neither is
 * established. The perspective, margin and oblique kinds work from the factors that
 * PerspectiveValues::set derives, so a changed angle or distance has to pass through set.
 */
#include "Qo/Frustum.h"

#include <cmath>

#include "Qo/Fatal.h"

namespace Qo::Fp {

// ---- orthographic ----

void OrthoFrustum::set(float l, float r, float b, float t, float n, float f) {
    left = l, right = r, bottom = b, top = t, near = n, far = f;
}

// Each axis becomes a fraction of the volume, then is stretched to -1..1. With near 1 and far 11,
// z = -6 gives -5 / -10 = 0.5 and so depth 0; -near maps to -1 and -far to 1.
Point3_float OrthoFrustum::project(Point3_float p) const {
    return {((p.x - left) / (right - left) - 0.5f) * 2, ((p.y - bottom) / (top - bottom) - 0.5f) * 2,
            ((p.z + near) / (near - far) - 0.5f) * 2};
}

Point3_float OrthoFrustum::unproject(Point3_float p) const {
    return {left + (right - left) * (0.5f * p.x + 0.5f), bottom + (top - bottom) * (0.5f * p.y + 0.5f),
            (near - far) * (0.5f * p.z + 0.5f) - near};
}

void OrthoFrustum::load_openGl(Matrix_float& m) const {
    m.loadOrtho_openGl(left, right, bottom, top, near, far);
}
void OrthoFrustum::load_d3d(Matrix_float& m) const {
    m.loadOrtho_d3d(left, right, bottom, top, near, far);
}
void OrthoFrustum::load_ctr(Matrix_float& m) const {
    m.loadOrtho_ctr(left, right, bottom, top, near, far);
}
void OrthoFrustum::load_iPhone(Matrix_float& m) const {
    m.loadOrtho_iPhone(left, right, bottom, top, near, far);
}

// Writes the four near corners, then the four far ones, each group running from top left through
// top right and bottom right to bottom left. The array must have room for eight points.
void OrthoFrustum::getCorners(Point3_float* eight) const {
    float depths[2] = {-near, -far};
    for (int plane = 0; plane < 2; ++plane) {
        Point3_float* c = eight + 4 * plane;
        c[0] = {left, top, depths[plane]};
        c[1] = {right, top, depths[plane]};
        c[2] = {right, bottom, depths[plane]};
        c[3] = {left, bottom, depths[plane]};
    }
}

void OrthoFrustum::getBoundingSphere(BoundingSphere_float&) const {
    fatal("Fp::OrthoFrustum::getBoundingSphere: not supported");
}

int OrthoFrustum::bound(const Point3_float& p) const {
    return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top && -far <= p.z && p.z <= -near ? 1 : 0;
}

// Rejects a sphere wholly beyond one plane, then accepts one wholly within all six. A sphere just
// off an edge or corner can pass the first test without touching the volume, and then also yields
// 3.
int OrthoFrustum::boundSphere(const Point3_float& c, float r) const {
    if (c.x + r < left || c.x - r > right || c.y + r < bottom || c.y - r > top || c.z - r > -near ||
        c.z + r < -far)
        return 0;
    if (c.x - r >= left && c.x + r <= right && c.y - r >= bottom && c.y + r <= top && c.z - r >= -far &&
        c.z + r <= -near)
        return 1;
    return 3;
}

void OrthoFrustum::getDepthInterval(float& nearOut, float& farOut) const {
    nearOut = near, farOut = far;
}

// ---- perspective values ----

void PerspectiveValues::set(float f, float a, float n, float fa) {
    fov = f, aspect = a, near = n, far = fa;
    // fov is the full horizontal angle in radians and aspect is width over height. A point lies
    // between the side planes when |sx * x| <= -z, and likewise for sy and y. With 90 degrees and
    // aspect 2, sx is 1 and sy is 2.
    sx = 1.0f / std::tan(fov / 2);
    sy = sx * aspect;
    // These are the lengths of the unnormalised side plane normals, such as (sx, 0, -1).
    // Multiplying a radius by them avoids a division in each plane test.
    nx = std::sqrt(sx * sx + 1);
    ny = std::sqrt(sy * sy + 1);
}

int PerspectiveValues::boundSphere(const Point3_float& c, float r) const {
    float z = c.z;
    if (z > r - near || z < -r - far)
        return 0;
    // With sx = 1, nx = 1.41, z = -10 and r = 1, a centre at x = 12 is outside because -12 <
    // -11.41. At x = 11 the sphere still reaches the plane, and at x = 8 it is clear of it on the
    // inner side.
    if (sx * c.x < z - nx * r || -sx * c.x < z - nx * r || sy * c.y < z - ny * r || -sy * c.y < z - ny * r)
        return 0;
    if (z > -r - near || z < r - far)
        return 3;
    if (sx * c.x >= z + nx * r && -sx * c.x >= z + nx * r && sy * c.y >= z + ny * r &&
        -sy * c.y >= z + ny * r)
        return 1;
    return 3;
}

// ---- perspective ----

void PerspectiveFrustum::setHorizontalFov(float fov) {
    values.set(fov, values.aspect, values.near, values.far);
}

// Converts to the horizontal angle with the present aspect ratio: 90 degrees at aspect 2 becomes
// about 126.9. A later setAspectRatio keeps the horizontal angle and thereby changes the vertical
// one, so set the aspect first.
void PerspectiveFrustum::setVerticalFov(float v) {
    setHorizontalFov(2 * std::atan(std::tan(v / 2) * values.aspect));
}

void PerspectiveFrustum::setAspectRatio(float aspect) {
    values.set(values.fov, aspect, values.near, values.far);
}

// Depth is not linear in z: with near 1 and far 3, z = -2 gives -2 / -4 = 0.5, not 0. The point
// must not have z = 0, which is a divisor here.
Point3_float PerspectiveFrustum::project(Point3_float p) const {
    const PerspectiveValues& v = values;
    float w = -1 / p.z;
    return {w * p.x * v.sx, w * p.y * v.sy,
            ((v.near + v.far) * p.z + 2 * v.far * v.near) / ((v.far - v.near) * p.z)};
}

Point3_float PerspectiveFrustum::unproject(Point3_float p) const {
    const PerspectiveValues& v = values;
    // Recovers the eye distance by inverting the depth formula of project: depth 0.5 with near 1
    // and far 3 gives 6 / 3 = 2. The x and y terms are then scaled by that distance.
    float d = 2 * v.far * v.near / ((v.near - v.far) * p.z + (v.near + v.far));
    return {d * p.x / v.sx, d * p.y / v.sy, -d};
}

void PerspectiveFrustum::load_openGl(Matrix_float& m) const {
    m.loadPerspective_openGl(values.fov, values.aspect, values.near, values.far);
}
void PerspectiveFrustum::load_d3d(Matrix_float& m) const {
    m.loadPerspective_d3d(values.fov, values.aspect, values.near, values.far);
}
void PerspectiveFrustum::load_ctr(Matrix_float& m) const {
    m.loadPerspective_ctr(values.fov, values.aspect, values.near, values.far);
}
void PerspectiveFrustum::load_iPhone(Matrix_float& m) const {
    m.loadPerspective_iPhone(values.fov, values.aspect, values.near, values.far);
}

// Near corners come first, as in the orthographic kind, but each group starts at the bottom left
// and runs through bottom right and top right to top left.
void PerspectiveFrustum::getCorners(Point3_float* eight) const {
    float depths[2] = {values.near, values.far};
    for (int plane = 0; plane < 2; ++plane) {
        float d = depths[plane], x = d / values.sx, y = d / values.sy;
        Point3_float* c = eight + 4 * plane;
        c[0] = {-x, -y, -d};
        c[1] = {x, -y, -d};
        c[2] = {x, y, -d};
        c[3] = {-x, y, -d};
    }
}

void PerspectiveFrustum::getBoundingSphere(BoundingSphere_float& sphere) const {
    float n = values.near, f = values.far;
    // A corner at distance d lies sqrt(k) * d from the view axis. If a sphere centred on the far
    // plane would not cover the near corners, the centre moves to the axis point equally far from
    // near and far corners. With k = 0.25, near 1 and far 3, that is z = -2.5 with squared radius
    // 2.5; with k = 2 the centre stays at z = -3.
    float k = 1 / (values.sx * values.sx) + 1 / (values.sy * values.sy);
    if (k * n * n + (n - f) * (n - f) >= k * f * f) {
        float zc = (k + 1) * (f * f - n * n) / (2 * (n - f));
        sphere.centre = {0, 0, zc};
        sphere.radius = std::sqrt(zc * zc + 2 * f * zc + (k + 1) * f * f);
    } else {
        sphere.centre = {0, 0, -f};
        sphere.radius = std::sqrt(k) * f;
    }
}

int PerspectiveFrustum::bound(const Point3_float& p) const {
    const PerspectiveValues& v = values;
    return -v.far <= p.z && p.z <= -v.near && p.z <= v.sx * p.x && p.z <= -v.sx * p.x && p.z <= v.sy * p.y &&
                   p.z <= -v.sy * p.y
               ? 1
               : 0;
}

int PerspectiveFrustum::boundSphere(const Point3_float& centre, float radius) const {
    return values.boundSphere(centre, radius);
}

void PerspectiveFrustum::getDepthInterval(float& nearOut, float& farOut) const {
    nearOut = values.near, farOut = values.far;
}

// ---- margin ----

int MarginPerspectiveFrustum::bound(const Point3_float& p) const {
    const PerspectiveValues& v = values;
    float m = margin;
    // Moves all six planes outwards by the margin. The side planes need it multiplied by nx or ny
    // because their normals are not of unit length.
    return p.z <= m - v.near && p.z >= -m - v.far && v.sx * p.x >= p.z - v.nx * m &&
                   -v.sx * p.x >= p.z - v.nx * m && v.sy * p.y >= p.z - v.ny * m &&
                   -v.sy * p.y >= p.z - v.ny * m
               ? 1
               : 0;
}

// The margin swells the sphere rather than the volume: 0 needs a gap greater than the margin, and
// 1 needs the margin to spare inside.
int MarginPerspectiveFrustum::boundSphere(const Point3_float& centre, float radius) const {
    return values.boundSphere(centre, radius + margin);
}

// ---- oblique ----

namespace {

float sign(float v) {
    return v > 0 ? 1.0f : v == 0 ? 0.0f : -1.0f;
}

} // namespace

// Rewrites the depth row of a finished perspective matrix so that the near plane coincides with
// clipPlane, given in eye space. The scale s makes depth reach the far limit at the frustum corner
// chosen by the signs of a and b. The x, y and w rows stay as they were.
void ObliquePerspectiveFrustum::loadOblique(Matrix_float& m, float numerator, float c10) const {
    float a = clipPlane[0], b = clipPlane[1], c = clipPlane[2], d = clipPlane[3];
    const float* p = m.m;
    // p aliases the matrix being changed, so s must be complete before the depth row is
    // overwritten.
    float s =
        numerator / ((sign(a) + p[8]) * a / p[0] + (sign(b) + p[9]) * b / p[5] - c + (p[10] + 1) * d / p[14]);
    m.m[2] = a * s;
    m.m[6] = b * s;
    m.m[10] = c * s + c10;
    m.m[14] = d * s;
}

void ObliquePerspectiveFrustum::load_openGl(Matrix_float& m) const {
    m.loadPerspective_openGl(values.fov, values.aspect, values.near, values.far);
    // OpenGL depth runs from -w to w, hence the range of 2, and the 1 subtracts w, which is -z.
    // Direct3D depth starts at 0 and needs 1 and no offset.
    loadOblique(m, 2, 1);
}

void ObliquePerspectiveFrustum::load_d3d(Matrix_float& m) const {
    m.loadPerspective_d3d(values.fov, values.aspect, values.near, values.far);
    loadOblique(m, 1, 0);
}

// clipPlane takes no part here, so a sphere behind it can still count as inside.
int ObliquePerspectiveFrustum::boundSphere(const Point3_float& centre, float radius) const {
    return values.boundSphere(centre, radius);
}

void ObliquePerspectiveFrustum::getDepthInterval(float& nearOut, float& farOut) const {
    nearOut = values.near, farOut = values.far;
}

Point3_float ObliquePerspectiveFrustum::project(Point3_float) const {
    fatal("Fp::ObliquePerspectiveFrustum::project: not supported");
}
Point3_float ObliquePerspectiveFrustum::unproject(Point3_float) const {
    fatal("Fp::ObliquePerspectiveFrustum::unproject: not supported");
}
void ObliquePerspectiveFrustum::load_ctr(Matrix_float&) const {
    fatal("Fp::ObliquePerspectiveFrustum::load_ctr: not supported");
}
void ObliquePerspectiveFrustum::load_iPhone(Matrix_float&) const {
    fatal("Fp::ObliquePerspectiveFrustum::load_iPhone: not supported");
}
void ObliquePerspectiveFrustum::getCorners(Point3_float*) const {
    fatal("Fp::ObliquePerspectiveFrustum::getCorners: not supported");
}
void ObliquePerspectiveFrustum::getBoundingSphere(BoundingSphere_float&) const {
    fatal("Fp::ObliquePerspectiveFrustum::getBoundingSphere: not supported");
}
int ObliquePerspectiveFrustum::bound(const Point3_float&) const {
    fatal("Fp::ObliquePerspectiveFrustum::bound: not supported");
}

} // namespace Qo::Fp
