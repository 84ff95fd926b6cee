#pragma once

// Row-vector convention throughout: a point p transforms as p * M, the rows of a matrix are
// the images of the axes and the translation, and in A * B the transform A applies first.

#include <cmath>
#include <cstdint>

namespace Qo {

class InputStream;
class FastRandom;

// A two-dimensional point (texture coordinates, text positions).
struct Point2_float {
    float x;
    float y;

    bool operator==(const Point2_float& o) const { return x == o.x && y == o.y; }
};

// A two-dimensional direction (pad focus moves).
struct Vector2_float {
    float x;
    float y;

    constexpr Vector2_float() : x(0), y(0) {}
    constexpr Vector2_float(float x_, float y_) : x(x_), y(y_) {}
    bool operator==(const Vector2_float& o) const { return x == o.x && y == o.y; }
};

struct Tuple3_float {
    float x, y, z;

    constexpr Tuple3_float() : x(0), y(0), z(0) {}
    constexpr Tuple3_float(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Tuple3_float& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Tuple3_float& o) const { return !(*this == o); }

    // Three floats x, y, z.
    void read_le(InputStream& stream);
    void read_be(InputStream& stream);
};

struct Vector3_float : Tuple3_float {
    constexpr Vector3_float() {}
    constexpr Vector3_float(float x_, float y_, float z_) : Tuple3_float(x_, y_, z_) {}
    constexpr explicit Vector3_float(const Tuple3_float& t) : Tuple3_float(t) {}

    Vector3_float operator+(const Vector3_float& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3_float operator-(const Vector3_float& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3_float operator-() const { return {-x, -y, -z}; }
    Vector3_float operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3_float& operator+=(const Vector3_float& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3_float& operator-=(const Vector3_float& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3_float& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    float dot(const Vector3_float& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3_float cross(const Vector3_float& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    Vector3_float getNormalized() const { return *this * (1.0f / length()); }
    void normalize() { *this = getNormalized(); }

    // The cross product with the axis of the smallest component (not normalised).
    Vector3_float getAPerpendicular() const;

    // Uniform on the unit sphere, from two steps of the generator.
    void setToRandom_unit(FastRandom& random);
    // Uniform on the band between the polar angles angleA and angleB (from +z).
    void setToRandom_unit_z(FastRandom& random, float angleA, float angleB);
};

struct Point3_float : Tuple3_float {
    constexpr Point3_float() {}
    constexpr Point3_float(float x_, float y_, float z_) : Tuple3_float(x_, y_, z_) {}
    constexpr explicit Point3_float(const Tuple3_float& t) : Tuple3_float(t) {}

    Vector3_float operator-(const Point3_float& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point3_float operator+(const Vector3_float& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Point3_float operator-(const Vector3_float& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Point3_float& operator+=(const Vector3_float& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
};

// Scale factors along x, y and z.
struct Scale3_float : Tuple3_float {
    constexpr Scale3_float() : Tuple3_float(1, 1, 1) {}
    constexpr Scale3_float(float x_, float y_, float z_) : Tuple3_float(x_, y_, z_) {}
};

inline Vector3_float operator*(float s, const Vector3_float& v) {
    return v * s;
}

struct Plane {
    Vector3_float normal;
    float d;

    constexpr Plane() : normal(), d(0) {}
    constexpr Plane(const Vector3_float& n, float d_) : normal(n), d(d_) {}
    // Signed distance for a unit normal: normal . p + d.
    float distance(const Point3_float& p) const {
        return normal.x * p.x + normal.y * p.y + normal.z * p.z + d;
    }
};

struct Matrix_float;

struct Quaternion_float {
    float x, y, z, w;

    constexpr Quaternion_float() : x(0), y(0), z(0), w(1) {}
    constexpr Quaternion_float(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    Quaternion_float operator+(const Quaternion_float& o) const {
        return {x + o.x, y + o.y, z + o.z, w + o.w};
    }
    Quaternion_float operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Quaternion_float operator-() const { return {-x, -y, -z, -w}; }
    float dot(const Quaternion_float& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    // The normalised vector part, or (1, 0, 0) when it is shorter than the threshold.
    Vector3_float axis(float minLengthSquared) const;
    void setRotation(const Vector3_float& axis, float angle);
    // Writes the rotation of a unit quaternion into m's 3x3 part; the rest stays.
    void setRotationTo(Matrix_float& m) const;
    // The same without assuming unit length: a rotation scaled by the squared norm.
    void setRotationAndScaleTo(Matrix_float& m) const;
    // Shortest-arc spherical interpolation, not renormalised.
    Quaternion_float getSlerp_acute(const Quaternion_float& other, float t) const;
};

struct Matrix_float {
    float m[16]; // by rows: m[4 * row + column]

    static const Matrix_float identity;

    float& operator()(int row, int column) { return m[4 * row + column]; }
    float operator()(int row, int column) const { return m[4 * row + column]; }
    bool operator==(const Matrix_float& o) const;

    void loadIdentity() { *this = identity; }
    Vector3_float getRow3(int r) const { return {m[4 * r], m[4 * r + 1], m[4 * r + 2]}; }
    void setRow3(int r, const Tuple3_float& v) {
        m[4 * r] = v.x;
        m[4 * r + 1] = v.y;
        m[4 * r + 2] = v.z;
    }
    Point3_float getTranslation() const { return {m[12], m[13], m[14]}; }
    void setTranslation(const Tuple3_float& t) {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }

    // p * M with the translation.
    Point3_float transform(const Point3_float& p) const;
    // v * M without the translation.
    Vector3_float transform(const Vector3_float& v) const;

    void orthonormalize3x3();
    void removeScale();
    void setScale(float sx, float sy, float sz);
    // Pre-multiply by Rx or Rz: rotate in the matrix's own frame.
    void rotateX_float(float angle);
    void rotateY_float(float angle);
    void rotateZ_float(float angle);
    void rotate_float(const Vector3_float& axis, float angle);
    void setRotationTo(Quaternion_float& q) const;

    void loadCamera(const Point3_float& eye, const Vector3_float& dir, const Vector3_float& up);

    void loadPerspective_openGl(float fov, float aspect, float near, float far);
    void loadPerspective_d3d(float fov, float aspect, float near, float far);
    void loadPerspective_ctr(float fov, float aspect, float near, float far);
    void loadPerspective_iPhone(float fov, float aspect, float near, float far);
    void loadOrtho_openGl(float left, float right, float bottom, float top, float near, float far);
    void loadOrtho_d3d(float left, float right, float bottom, float top, float near, float far);
    void loadOrtho_ctr(float left, float right, float bottom, float top, float near, float far);
    void loadOrtho_iPhone(float left, float right, float bottom, float top, float near, float far);

    float getDeterminant() const;
    // No test for a zero determinant: a singular matrix gives infinities or NaNs.
    void getInverse(Matrix_float& out) const;
    // The cofactor matrix times the determinant (det^2 times the inverse transposed).
    void getNormalMatrix(Matrix_float& out) const;
    void loadReflection(const Vector3_float& n, float d);
    void loadInterpolated_acute_noscale(const Matrix_float& a, const Matrix_float& b, float t);
    void loadInterpolated_acute(const Matrix_float& a, const Matrix_float& b, float t);

    void read_le(InputStream& stream);
    void read_be(InputStream& stream);
};

// out = b * a: b applies first. out may alias a or b.
void multiply(Matrix_float* out, const Matrix_float* a, const Matrix_float* b);

// Rigid 3x4: p[0..8] the rotation by rows, p[9..11] the translation.
struct Matrix3x4c_float {
    float p[12];

    static const Matrix3x4c_float identity;

    void getOrthogonalInverse(Matrix3x4c_float& out) const;
    void rotateX(float angle);
    void set3x3(const Quaternion_float& q);
    void get3x3(Quaternion_float& q) const;
    Point3_float transform(const Point3_float& v) const;
};

struct Matrix3x4r_float {
    float p[12]; // three rows of four

    static const Matrix3x4r_float identity;
};

// Euler-angle rotations: each writes the product of its three axis rotations into the 3x3
// part, zeros the fourth column and the translation and sets m33 = 1.
void loadRotateXyx(Matrix_float& m, float a, float b, float c);
void loadRotateXyz(Matrix_float& m, float a, float b, float c);
void loadRotateXzx(Matrix_float& m, float a, float b, float c);
void loadRotateXzy(Matrix_float& m, float a, float b, float c);
void loadRotateYxy(Matrix_float& m, float a, float b, float c);
void loadRotateYxz(Matrix_float& m, float a, float b, float c);
void loadRotateYzx(Matrix_float& m, float a, float b, float c);
void loadRotateYzy(Matrix_float& m, float a, float b, float c);
void loadRotateZxy(Matrix_float& m, float a, float b, float c);
void loadRotateZxz(Matrix_float& m, float a, float b, float c);
void loadRotateZyx(Matrix_float& m, float a, float b, float c);
void loadRotateZyz(Matrix_float& m, float a, float b, float c);

// Indexed by the Euler-order code stored in animation files (0 to 11).
using LoadRotateFunction = void (*)(Matrix_float&, float, float, float);
extern const LoadRotateFunction loadRotate_Matrix_float[12];

// IEEE 754 half precision to single precision, exact.
float halfToFloat(unsigned short h);

} // namespace Qo
