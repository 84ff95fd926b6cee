#pragma once

// The view volumes of the cameras, in view space: the camera looks along -z, near and far
// are positive distances, normalised device coordinates run from -1 to 1 (depth -1 at the
// near plane, 1 at the far plane). Matrices are row-vector ones.
//
// Bound codes: bound gives 1 inside, 0 outside; boundSphere 0 outside, 1 inside, 3 partly
// inside. Operations a kind does not support stop the program (a programming error).

#include <cstdint>

#include "Qo/Bounds.h"
#include "Qo/Math.h"

namespace Qo::Fp {

class Frustum {
public:
    virtual ~Frustum() {}
    virtual Point3_float project(Point3_float p) const = 0;
    virtual Point3_float unproject(Point3_float p) const = 0;
    virtual void load_openGl(Matrix_float& m) const = 0;
    virtual void load_d3d(Matrix_float& m) const = 0;
    virtual void load_ctr(Matrix_float& m) const = 0;
    virtual void load_iPhone(Matrix_float& m) const = 0;
    // Near plane first, then far.
    virtual void getCorners(Point3_float* eight) const = 0;
    virtual void getBoundingSphere(BoundingSphere_float& sphere) const = 0;
    virtual int bound(const Point3_float& p) const = 0;
    virtual int boundSphere(const Point3_float& centre, float radius) const = 0;
    virtual void getDepthInterval(float& nearOut, float& farOut) const = 0;
};

class OrthoFrustum : public Frustum {
public:
    float left = -1, right = 1, bottom = -1, top = 1, near = 1, far = 10;

    void set(float left, float right, float bottom, float top, float near, float far);

    // Depth is the inverse of unproject: z = -near gives -1, z = -far gives 1, as the GL
    // matrix does.
    Point3_float project(Point3_float p) const override;
    Point3_float unproject(Point3_float p) const override;
    void load_openGl(Matrix_float& m) const override;
    void load_d3d(Matrix_float& m) const override;
    void load_ctr(Matrix_float& m) const override;
    void load_iPhone(Matrix_float& m) const override;
    void getCorners(Point3_float* eight) const override;
    // Not supported.
    void getBoundingSphere(BoundingSphere_float& sphere) const override;
    int bound(const Point3_float& p) const override;
    int boundSphere(const Point3_float& centre, float radius) const override;
    void getDepthInterval(float& nearOut, float& farOut) const override;
};

// The perspective values and the sphere test on them, shared by the perspective kinds and
// the oblique frustum (which is no perspective frustum but carries the same values).
struct PerspectiveValues {
    float fov = 1.5707964f; // horizontal, whole angle, radians
    float aspect = 1;       // width / height
    float near = 1, far = 100;
    float sx = 1, sy = 1;  // 1 / tan(fov / 2), sx * aspect
    float nx = 1.4142135f; // sqrt(sx^2 + 1)
    float ny = 1.4142135f;

    void set(float fov, float aspect, float near, float far);
    int boundSphere(const Point3_float& centre, float radius) const;
};

class PerspectiveFrustum : public Frustum {
public:
    PerspectiveValues values;

    void set(float fov, float aspect, float near, float far) { values.set(fov, aspect, near, far); }
    void setHorizontalFov(float fov);
    float horizontalFov() const { return values.fov; }
    // fov = 2 atan(tan(v / 2) * aspect).
    void setVerticalFov(float v);
    void setAspectRatio(float aspect);

    Point3_float project(Point3_float p) const override;
    Point3_float unproject(Point3_float p) const override;
    void load_openGl(Matrix_float& m) const override;
    void load_d3d(Matrix_float& m) const override;
    void load_ctr(Matrix_float& m) const override;
    void load_iPhone(Matrix_float& m) const override;
    void getCorners(Point3_float* eight) const override;
    void getBoundingSphere(BoundingSphere_float& sphere) const override;
    int bound(const Point3_float& p) const override;
    int boundSphere(const Point3_float& centre, float radius) const override;
    void getDepthInterval(float& nearOut, float& farOut) const override;
};

// The perspective volume grown by a margin for the tests.
class MarginPerspectiveFrustum : public PerspectiveFrustum {
public:
    float margin = 0;

    int bound(const Point3_float& p) const override;
    int boundSphere(const Point3_float& centre, float radius) const override;
};

// The stereo loaders put the skew into m[8] and the shift into m[12] of the perspective
// matrix.
struct StereoValues {
    float horizontalSkew = 0;
    float horizontalShift = 0;

    void apply(Matrix_float& m) const {
        m.m[8] = horizontalSkew;
        m.m[12] = horizontalShift;
    }
};

// A perspective kind whose loaders add the stereo values to its matrix.
template <class Base> class StereoFrustum : public Base {
public:
    StereoValues stereo;

    void load_openGl(Matrix_float& m) const override {
        Base::load_openGl(m);
        stereo.apply(m);
    }
    void load_d3d(Matrix_float& m) const override {
        Base::load_d3d(m);
        stereo.apply(m);
    }
    void load_ctr(Matrix_float& m) const override {
        Base::load_ctr(m);
        stereo.apply(m);
    }
    void load_iPhone(Matrix_float& m) const override {
        Base::load_iPhone(m);
        stereo.apply(m);
    }
};

class StereoPerspectiveFrustum : public StereoFrustum<PerspectiveFrustum> {};

class StereoMarginPerspectiveFrustum : public StereoFrustum<MarginPerspectiveFrustum> {};

// A perspective volume whose near plane is replaced by a clip plane (a, b, c, d) in view
// space in the projection matrix; culling ignores the clip plane.
class ObliquePerspectiveFrustum : public Frustum {
public:
    uint32_t word = 0; // its camera's
    PerspectiveValues values;
    float clipPlane[4] = {0, 0, 1, 0};

    // Not supported: project, unproject, load_ctr, load_iPhone, getCorners, getBoundingSphere
    // and bound.
    Point3_float project(Point3_float p) const override;
    Point3_float unproject(Point3_float p) const override;
    void load_openGl(Matrix_float& m) const override;
    void load_d3d(Matrix_float& m) const override;
    void load_ctr(Matrix_float& m) const override;
    void load_iPhone(Matrix_float& m) const override;
    void getCorners(Point3_float* eight) const override;
    void getBoundingSphere(BoundingSphere_float& sphere) const override;
    int bound(const Point3_float& p) const override;
    int boundSphere(const Point3_float& centre, float radius) const override;
    void getDepthInterval(float& nearOut, float& farOut) const override;

private:
    void loadOblique(Matrix_float& m, float numerator, float c10) const;
};

} // namespace Qo::Fp
