/*
 * Supplies vector, quaternion and matrix arithmetic, plus a half-float decoder. A 4x4 matrix lies
 * row by row in sixteen floats and is applied to row vectors, so translation sits in elements 12
 * to 14 and the left factor of a product acts first. Quaternions and matrices convert through two
 * shared helpers that take the distance between rows, so the 4x4 and 3x4 layouts run the same
 * formulas. Interpolation passes from matrix to quaternion and back, which needs rows of unit
 * length. The projection loaders clear the matrix first and then write just the non-zero elements.
 */
#include "Qo/Math.h"

#include <cstring>

namespace Qo {

const Matrix_float Matrix_float::identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
// Four groups of three floats, the last being the translation, so the ones fall at 0, 4 and 8. The
// 3x4r form below holds three groups of four, which moves them to 0, 5 and 10.
const Matrix3x4c_float Matrix3x4c_float::identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
const Matrix3x4r_float Matrix3x4r_float::identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};

// ---- vectors --------------------------------------------------------------------------------

Vector3_float Vector3_float::getAPerpendicular() const {
    // Drops the component with the smallest magnitude and swaps the other two with one sign
    // changed, which makes the dot product zero. Keeping the two larger ones prevents a nearly
    // null result for a usable input. For (1, 2, 3) the result is (0, 3, -2), and 2 * 3 - 3 * 2 =
    // 0. The result is not normalized, and a null vector gives a null vector.
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax < ay && ax < az)
        return {0, z, -y};
    if (ay < az)
        return {-z, 0, x};
    return {y, -x, 0};
}

// ---- quaternions ----------------------------------------------------------------------------

Vector3_float Quaternion_float::axis(float minLengthSquared) const {
    float l2 = x * x + y * y + z * z;
    // The second test keeps a minimum of zero from letting a null vector part reach the division.
    // A rotation too small to have a clear axis gets the x axis instead.
    if (l2 >= minLengthSquared && l2 > 0) {
        float s = 1.0f / std::sqrt(l2);
        return {x * s, y * s, z * s};
    }
    return {1, 0, 0};
}

// The axis must have unit length, or the quaternion will not have it either. Half the angle is
// stored because the matrix forms use products of two components: half a turn about z gives (0, 0,
// 1, 0).
void Quaternion_float::setRotation(const Vector3_float& a, float angle) {
    float s = std::sin(angle * 0.5f);
    x = a.x * s;
    y = a.y * s;
    z = a.z * s;
    w = std::cos(angle * 0.5f);
}

// Holds for a unit quaternion only; the ones on the diagonal come from replacing the sum of the
// four squares by 1. The fourth row and column are not written, so the caller must set them.
void Quaternion_float::setRotationTo(Matrix_float& m) const {
    m(0, 0) = 1 - 2 * (y * y + z * z);
    m(0, 1) = 2 * (x * y + w * z);
    m(0, 2) = 2 * (x * z - w * y);
    m(1, 0) = 2 * (x * y - w * z);
    m(1, 1) = 1 - 2 * (x * x + z * z);
    m(1, 2) = 2 * (y * z + w * x);
    m(2, 0) = 2 * (x * z + w * y);
    m(2, 1) = 2 * (y * z - w * x);
    m(2, 2) = 1 - 2 * (x * x + y * y);
}

namespace {

// The rotation-and-scale form into a 3x3 block whose rows are `stride` floats apart.
void writeRotationAndScale(const Quaternion_float& q, float* r, int stride) {
    // Without assuming unit length, every entry is a product of two components, so a quaternion of
    // length 2 yields a rotation whose rows have length 4. The scale is therefore uniform and
    // equals the squared length.
    float x = q.x, y = q.y, z = q.z, w = q.w;
    r[0] = x * x - y * y - z * z + w * w;
    r[1] = 2 * (x * y + w * z);
    r[2] = 2 * (x * z - w * y);
    r[stride] = 2 * (x * y - w * z);
    r[stride + 1] = y * y - x * x - z * z + w * w;
    r[stride + 2] = 2 * (y * z + w * x);
    r[2 * stride] = 2 * (x * z + w * y);
    r[2 * stride + 1] = 2 * (y * z - w * x);
    r[2 * stride + 2] = z * z - x * x - y * y + w * w;
}

// Matrix to quaternion from a 3x3 block whose rows are `stride` floats apart.
void readRotation(const float* r, int stride, Quaternion_float& out) {
    auto e = [&](int i, int j) { return r[i * stride + j]; };
    float trace = e(0, 0) + e(1, 1) + e(2, 2);
    // For unit rows the trace plus one is 4 * w * w, so root is twice w and the differences across
    // the diagonal, each 4 * w times a component, give x, y and z. A positive trace keeps the
    // divisor above 1.
    if (trace > 0) {
        float root = std::sqrt(trace + 1);
        out.w = root / 2;
        float s = 0.5f / root;
        out.x = (e(1, 2) - e(2, 1)) * s;
        out.y = (e(2, 0) - e(0, 2)) * s;
        out.z = (e(0, 1) - e(1, 0)) * s;
        return;
    }
    // With w small, dividing by it would lose precision, so the largest diagonal entry picks the
    // largest of x, y and z as divisor instead. j and k follow i cyclically, which keeps the signs
    // right: i = 2 gives j = 0 and k = 1.
    int i = e(1, 1) > e(0, 0) ? 1 : 0;
    if (e(2, 2) > e(i, i))
        i = 2;
    int j = (i + 1) % 3;
    int k = (j + 1) % 3;
    float root = std::sqrt(e(i, i) - e(j, j) - e(k, k) + 1);
    float q[3];
    q[i] = root / 2;
    float s = 0.5f / root;
    out.w = (e(j, k) - e(k, j)) * s;
    q[j] = (e(j, i) + e(i, j)) * s;
    q[k] = (e(k, i) + e(i, k)) * s;
    out.x = q[0];
    out.y = q[1];
    out.z = q[2];
}

} // namespace

void Quaternion_float::setRotationAndScaleTo(Matrix_float& m) const {
    writeRotationAndScale(*this, m.m, 4);
}

Quaternion_float Quaternion_float::getSlerp_acute(const Quaternion_float& other, float t) const {
    float d = dot(other);
    float wa = 1 - t;
    // A quaternion and its negative are the same rotation. A negative dot product means the long
    // way round, so the second weight changes sign; it stays correct below because sine is odd.
    float wb = d >= 0 ? t : -t;
    float ad = std::fabs(d);
    // Near-parallel quaternions keep the linear weights, since the sine of the angle between them
    // would approach zero as a divisor. The sum is not normalized afterwards.
    if (ad < 0.99999f) {
        float theta = std::acos(ad);
        float sinTheta = std::sin(theta);
        wa = std::sin(theta * (1 - t)) / sinTheta;
        wb = std::sin(theta * wb) / sinTheta;
    }
    return *this * wa + other * wb;
}

// ---- 4x4 matrices ---------------------------------------------------------------------------

bool Matrix_float::operator==(const Matrix_float& o) const {
    // Exact comparison without tolerance: matrices that differ by rounding are unequal, and so is
    // one holding a NaN, even to itself.
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

// The fourth column is ignored and there is no division by w, so this suits affine matrices, not
// the perspective ones below.
Point3_float Matrix_float::transform(const Point3_float& p) const {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Directions leave out the translation row, which is the one difference from the point version.
Vector3_float Matrix_float::transform(const Vector3_float& v) const {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// Gram-Schmidt in row order: row 0 keeps its direction, row 1 loses its part along row 0, and row
// 2 its parts along both. The rows must be linearly independent, otherwise nothing is left to
// normalize.
void Matrix_float::orthonormalize3x3() {
    Vector3_float r0 = getRow3(0).getNormalized();
    Vector3_float r1 = getRow3(1);
    r1 = (r1 - r0 * r0.dot(r1)).getNormalized();
    Vector3_float r2 = getRow3(2);
    r2 = (r2 - r0 * r0.dot(r2) - r1 * r1.dot(r2)).getNormalized();
    setRow3(0, r0);
    setRow3(1, r1);
    setRow3(2, r2);
}

void Matrix_float::removeScale() {
    for (int r = 0; r < 3; ++r)
        setRow3(r, getRow3(r).getNormalized());
}

// Sets the row lengths rather than multiplying them, so a former scale is replaced. The division
// needs rows that are not null.
void Matrix_float::setScale(float sx, float sy, float sz) {
    float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r) {
        Vector3_float row = getRow3(r);
        setRow3(r, row * (s[r] / row.length()));
    }
}

// Multiplies the rotation from the left, so it acts before what the matrix already does, and the
// translation row stays as it is. Both old values are saved first because each new one needs the
// pair.
void Matrix_float::rotateX_float(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 4; ++k) {
        float r1 = m[4 + k], r2 = m[8 + k];
        m[4 + k] = c * r1 + s * r2;
        m[8 + k] = c * r2 - s * r1;
    }
}

void Matrix_float::rotateY_float(float angle) {
    // Ry rows (c, 0, -s), (0, 1, 0), (s, 0, c).
    float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 4; ++k) {
        float r0 = m[k], r2 = m[8 + k];
        m[k] = c * r0 - s * r2;
        m[8 + k] = s * r0 + c * r2;
    }
}

void Matrix_float::rotateZ_float(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 4; ++k) {
        float r0 = m[k], r1 = m[4 + k];
        m[k] = c * r0 + s * r1;
        m[4 + k] = c * r1 - s * r0;
    }
}

// The axis must have unit length. The new rows are collected aside because each depends on three
// old ones; twelve floats are copied back, so the translation row is untouched.
void Matrix_float::rotate_float(const Vector3_float& a, float angle) {
    Quaternion_float q;
    q.setRotation(a, angle);
    Matrix_float r = identity;
    q.setRotationTo(r);
    float rows[12];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            rows[4 * i + k] = r(i, 0) * m[k] + r(i, 1) * m[4 + k] + r(i, 2) * m[8 + k];
    std::memcpy(m, rows, sizeof(rows));
}

void Matrix_float::setRotationTo(Quaternion_float& q) const {
    readRotation(m, 4, q);
}

// Builds the placement of the camera in the world, not the inverse that a view transform needs:
// the origin maps to eye and the z axis to dir. dir must have unit length, as it is stored
// unchanged, and must not be parallel to up, or the cross product vanishes.
void Matrix_float::loadCamera(const Point3_float& eye, const Vector3_float& dir, const Vector3_float& up) {
    Vector3_float r0 = up.cross(dir).getNormalized();
    Vector3_float r1 = dir.cross(r0);
    *this = identity;
    setRow3(0, r0);
    setRow3(1, r1);
    setRow3(2, dir);
    setTranslation(eye);
}

namespace {

void clear(Matrix_float& m) {
    for (float& v : m.m)
        v = 0;
}

} // namespace

// The view looks along negative z, as w becomes -z. fov spans the x direction in radians and
// aspect is width over height: a quarter turn with aspect 2 gives 1 for x and 2 for y. After
// division by w, depth runs from -1 at near to 1 at far.
void Matrix_float::loadPerspective_openGl(float fov, float aspect, float near, float far) {
    float g = 1.0f / std::tan(fov / 2);
    clear(*this);
    m[0] = g;
    m[5] = g * aspect;
    m[10] = (far + near) / (near - far);
    m[11] = -1;
    m[14] = 2 * far * near / (near - far);
}

// Differs from the OpenGL form in depth alone, which here runs from 0 at near to 1 at far.
void Matrix_float::loadPerspective_d3d(float fov, float aspect, float near, float far) {
    float g = 1.0f / std::tan(fov / 2);
    clear(*this);
    m[0] = g;
    m[5] = g * aspect;
    m[10] = far / (near - far);
    m[11] = -1;
    m[14] = far * near / (near - far);
}

// The scales sit off the diagonal, so view x lands in clip y and view y in clip x, a quarter turn
// of the picture. Depth runs from 0 at near to -1 at far.
void Matrix_float::loadPerspective_ctr(float fov, float aspect, float near, float far) {
    float g = 1.0f / std::tan(fov / 2);
    clear(*this);
    m[1] = -g;
    m[4] = g * aspect;
    m[10] = far / (far - near);
    m[11] = -1;
    m[14] = far * near / (far - near);
}

// Turns the picture a quarter the opposite way to the ctr form, and keeps the OpenGL depth range.
void Matrix_float::loadPerspective_iPhone(float fov, float aspect, float near, float far) {
    float g = 1.0f / std::tan(fov / 2);
    clear(*this);
    m[1] = g;
    m[4] = -g * aspect;
    m[10] = (far + near) / (near - far);
    m[11] = -1;
    m[14] = 2 * far * near / (near - far);
}

// Maps left and right to -1 and 1, bottom and top likewise, and z from -near to -far onto -1 to 1.
// w stays 1, and opposite bounds must differ because their differences are divisors.
void Matrix_float::loadOrtho_openGl(float left, float right, float bottom, float top, float near, float far) {
    clear(*this);
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (far - near);
    m[12] = -(left + right) / (right - left);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = -(near + far) / (far - near);
    m[15] = 1;
}

void Matrix_float::loadOrtho_d3d(float left, float right, float bottom, float top, float near, float far) {
    clear(*this);
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    // Together with element 14 this puts z = -near at 0 and z = -far at 1.
    m[10] = -1 / (far - near);
    m[12] = -(left + right) / (right - left);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = near / (near - far);
    m[15] = 1;
}

void Matrix_float::loadOrtho_ctr(float left, float right, float bottom, float top, float near, float far) {
    clear(*this);
    m[1] = 2 / (left - right);
    m[4] = 2 / (top - bottom);
    m[10] = 1 / (far - near);
    m[12] = (left + right) / (left - right);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = near / (far - near);
    m[15] = 1;
}

void Matrix_float::loadOrtho_iPhone(float left, float right, float bottom, float top, float near, float far) {
    clear(*this);
    m[1] = 2 / (right - left);
    m[4] = 2 / (bottom - top);
    m[10] = -2 / (far - near);
    m[12] = -(left + right) / (right - left);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = -(near + far) / (far - near);
    m[15] = 1;
}

namespace {

// Cofactors of a 4x4 matrix: c[4 * r + k] is the cofactor of entry (r, k).
void cofactors(const float* a, float* c) {
    // The s values are the 2x2 minors of rows 0 and 1, the c values those of rows 2 and 3. Each
    // 3x3 minor is built from three of them, so no product pair is computed twice.
    float s0 = a[0] * a[5] - a[4] * a[1];
    float s1 = a[0] * a[6] - a[4] * a[2];
    float s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2];
    float s4 = a[1] * a[7] - a[5] * a[3];
    float s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11];
    float c4 = a[9] * a[15] - a[13] * a[11];
    float c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11];
    float c1 = a[8] * a[14] - a[12] * a[10];
    float c0 = a[8] * a[13] - a[12] * a[9];
    // Entry (r, k) of the adjugate is the cofactor of (k, r).
    float adj[16];
    adj[0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
    adj[1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
    adj[2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
    adj[3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;
    adj[4] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
    adj[5] = a[0] * c5 - a[2] * c2 + a[3] * c1;
    adj[6] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
    adj[7] = a[8] * s5 - a[10] * s2 + a[11] * s1;
    adj[8] = a[4] * c4 - a[5] * c2 + a[7] * c0;
    adj[9] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
    adj[10] = a[12] * s4 - a[13] * s2 + a[15] * s0;
    adj[11] = -a[8] * s4 + a[9] * s2 - a[11] * s0;
    adj[12] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
    adj[13] = a[0] * c3 - a[1] * c1 + a[2] * c0;
    adj[14] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
    adj[15] = a[8] * s3 - a[9] * s1 + a[10] * s0;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            c[4 * r + k] = adj[4 * k + r];
}

} // namespace

float Matrix_float::getDeterminant() const {
    float c[16];
    cofactors(m, c);
    return m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[3] * c[3];
}

// Transposes the cofactors back and divides by the determinant, which must not be zero. The
// cofactors and the determinant are complete before the first write, so out may be this matrix.
void Matrix_float::getInverse(Matrix_float& out) const {
    float c[16];
    cofactors(m, c);
    float det = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[3] * c[3];
    float inv = 1.0f / det;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            out.m[4 * r + k] = c[4 * k + r] * inv;
}

// The inverse transpose would be the cofactors divided by the determinant. Multiplying instead
// differs by the determinant squared, a positive factor, so normals keep their direction, even
// under mirroring, but not their length.
void Matrix_float::getNormalMatrix(Matrix_float& out) const {
    float c[16];
    cofactors(m, c);
    float det = m[0] * c[0] + m[1] * c[1] + m[2] * c[2] + m[3] * c[3];
    for (int i = 0; i < 16; ++i)
        out.m[i] = c[i] * det;
}

// Mirrors in the plane where n.p + d = 0, with n of unit length. For n = (0, 1, 0) and d = -2, the
// plane y = 2, element 5 is -1 and element 13 is 4, so y = 5 goes to -1.
void Matrix_float::loadReflection(const Vector3_float& n, float d) {
    float nv[3] = {n.x, n.y, n.z};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            m[4 * r + k] = (r == k ? 1.0f : 0.0f) - 2 * nv[r] * nv[k];
        m[4 * r + 3] = 0;
    }
    m[12] = -2 * d * n.x;
    m[13] = -2 * d * n.y;
    m[14] = -2 * d * n.z;
    m[15] = 1;
}

void Matrix_float::loadInterpolated_acute_noscale(const Matrix_float& a, const Matrix_float& b, float t) {
    Quaternion_float qa, qb;
    a.setRotationTo(qa);
    b.setRotationTo(qb);
    Quaternion_float q = qa.getSlerp_acute(qb, t);
    // The translations are fetched before the first write to this matrix, so it may also be a or
    // b.
    Point3_float ta = a.getTranslation(), tb = b.getTranslation();
    q.setRotationTo(*this);
    m[3] = m[7] = m[11] = 0;
    m[12] = ta.x * (1 - t) + tb.x * t;
    m[13] = ta.y * (1 - t) + tb.y * t;
    m[14] = ta.z * (1 - t) + tb.z * t;
    m[15] = 1;
}

// Quaternions carry no scale here, so the row lengths are interpolated separately and put back at
// the end. Lengths 1 and 3 at t = 0.5 give 2. The scale is stripped from copies, leaving the
// inputs intact.
void Matrix_float::loadInterpolated_acute(const Matrix_float& a, const Matrix_float& b, float t) {
    float lengths[3];
    for (int r = 0; r < 3; ++r)
        lengths[r] = a.getRow3(r).length() * (1 - t) + b.getRow3(r).length() * t;
    Matrix_float ua = a, ub = b;
    ua.removeScale();
    ub.removeScale();
    loadInterpolated_acute_noscale(ua, ub, t);
    for (int r = 0; r < 3; ++r)
        setRow3(r, getRow3(r) * lengths[r]);
}

// Computes b times a, so with row vectors b acts first and a second. The local result lets out be
// the same matrix as a or b.
void multiply(Matrix_float* out, const Matrix_float* a, const Matrix_float* b) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            r[4 * i + k] = b->m[4 * i] * a->m[k] + b->m[4 * i + 1] * a->m[4 + k] +
                           b->m[4 * i + 2] * a->m[8 + k] + b->m[4 * i + 3] * a->m[12 + k];
    std::memcpy(out->m, r, sizeof(r));
}

// ---- 3x4 matrices ---------------------------------------------------------------------------

void Matrix3x4c_float::getOrthogonalInverse(Matrix3x4c_float& out) const {
    // Valid for a pure rotation with translation, where transposing inverts the 3x3 part. The new
    // translation is the old one, negated and projected on each row; scaled rows would give a
    // wrong inverse.
    float r[12];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            r[3 * i + k] = p[3 * k + i];
    for (int i = 0; i < 3; ++i)
        r[9 + i] = -(p[9] * p[3 * i] + p[10] * p[3 * i + 1] + p[11] * p[3 * i + 2]);
    std::memcpy(out.p, r, sizeof(r));
}

void Matrix3x4c_float::rotateX(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 3; ++k) {
        float r1 = p[3 + k], r2 = p[6 + k];
        p[3 + k] = c * r1 + s * r2;
        p[6 + k] = c * r2 - s * r1;
    }
}

void Matrix3x4c_float::set3x3(const Quaternion_float& q) {
    writeRotationAndScale(q, p, 3);
}

void Matrix3x4c_float::get3x3(Quaternion_float& q) const {
    readRotation(p, 3, q);
}

Point3_float Matrix3x4c_float::transform(const Point3_float& v) const {
    return {v.x * p[0] + v.y * p[3] + v.z * p[6] + p[9], v.x * p[1] + v.y * p[4] + v.z * p[7] + p[10],
            v.x * p[2] + v.y * p[5] + v.z * p[8] + p[11]};
}

// ---- Euler angles ---------------------------------------------------------------------------

namespace {

struct Rot3 {
    float r[9];
};

Rot3 axisRotation(char axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 'x':
        return {{1, 0, 0, 0, c, s, 0, -s, c}};
    case 'y':
        return {{c, 0, -s, 0, 1, 0, s, 0, c}};
    default:
        return {{c, s, 0, -s, c, 0, 0, 0, 1}};
    }
}

Rot3 product(const Rot3& a, const Rot3& b) {
    Rot3 o;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            o.r[3 * i + k] = a.r[3 * i] * b.r[k] + a.r[3 * i + 1] * b.r[3 + k] + a.r[3 * i + 2] * b.r[6 + k];
    return o;
}

// The first letter is the rotation applied first, about fixed axes: "xyz" turns by a about x, then
// b about y, then c about z. Starting from the identity clears the translation.
void loadEuler(Matrix_float& m, const char* order, float a, float b, float c) {
    Rot3 r =
        product(product(axisRotation(order[0], a), axisRotation(order[1], b)), axisRotation(order[2], c));
    m = Matrix_float::identity;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            m(i, k) = r.r[3 * i + k];
}

} // namespace

void loadRotateXyx(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "xyx", a, b, c);
}
void loadRotateXyz(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "xyz", a, b, c);
}
void loadRotateXzx(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "xzx", a, b, c);
}
void loadRotateXzy(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "xzy", a, b, c);
}
void loadRotateYxy(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "yxy", a, b, c);
}
void loadRotateYxz(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "yxz", a, b, c);
}
void loadRotateYzx(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "yzx", a, b, c);
}
void loadRotateYzy(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "yzy", a, b, c);
}
void loadRotateZxy(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "zxy", a, b, c);
}
void loadRotateZxz(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "zxz", a, b, c);
}
void loadRotateZyx(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "zyx", a, b, c);
}
void loadRotateZyz(Matrix_float& m, float a, float b, float c) {
    loadEuler(m, "zyz", a, b, c);
}

// Alphabetical by axis letters, so index 1 is xyz and index 10 is zyx. An index selects an order
// by position, which makes the sequence part of the contract.
const LoadRotateFunction loadRotate_Matrix_float[12] = {
    loadRotateXyx, loadRotateXyz, loadRotateXzx, loadRotateXzy, loadRotateYxy, loadRotateYxz,
    loadRotateYzx, loadRotateYzy, loadRotateZxy, loadRotateZxz, loadRotateZyx, loadRotateZyz};

// ---- half floats ----------------------------------------------------------------------------

float halfToFloat(unsigned short h) {
    uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t e = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (e == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // A subnormal half is a normal float, so the mantissa is shifted until its leading one
            // reaches bit 10, lowering the exponent each time. 0x0001 takes ten shifts and ends at
            // 103, which is 2 to the power -24.
            uint32_t exponent = 113;
            while (!(mantissa & 0x400)) {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | exponent << 23 | (mantissa & 0x3FF) << 13;
        }
    } else if (e == 31) {
        // Infinity has a zero mantissa and stays infinity; a NaN keeps its payload bits.
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        // 112 is the difference of the exponent biases, 127 - 15: 0x3C00 has exponent 15, becomes
        // 127 and reads as 1.0.
        bits = sign | (e + 112) << 23 | mantissa << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace Qo
