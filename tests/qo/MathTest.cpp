/*
 * Compares the engine's rotations, matrices, quaternions, half floats and projections with values
 * worked out by hand or by a second calculation. Points are row vectors multiplied from the left:
 * the rows of a matrix are the images of the axes, entries 12 to 14 hold the translation, and the
 * left factor of a product applies first. Small 3x3 helpers provide independent rotations, and
 * expectMatrixNear compares all 16 entries. The tests share no state, so they may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "Qo/Math.h"

namespace {

using M3 = std::array<float, 9>;

// Row 1 is the image of y, (0, c, s), so a positive angle turns y towards z: at 90 degrees (0, 1,
// 0) becomes (0, 0, 1).
M3 rx(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, c, s, 0, -s, c};
}
// The signs sit the other way round than in rx and rz: a positive angle turns z towards x, and
// therefore x towards -z.
M3 ry(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 1, 0, s, 0, c};
}
// Row 0 is (c, s, 0), so a positive angle turns x towards y.
M3 rz(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c, s, 0, -s, c, 0, 0, 0, 1};
}

// Plain row by column product. With row vectors the result applies a first and b second. The
// braces on o matter, since the loop adds to entries that must start at zero.
M3 mul(const M3& a, const M3& b) {
    M3 o{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                o[3 * i + k] += a[3 * i + j] * b[3 * j + k];
    return o;
}

// The array reference accepts exactly 16 floats, so a short table does not compile. A tolerance of
// 0 demands equal values. Failures name the row and column, for example entry 12 as m30.
void expectMatrixNear(const Qo::Matrix_float& m, const float (&expected)[16], float tolerance,
                      const char* what = "") {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], tolerance) << what << " entry m" << i / 4 << i % 4;
}

// The position in the table is part of what is tested: loadRotate_Matrix_float is indexed by
// number, so reordering its entries would pick other axes. Each entry is checked both as a pointer
// and by the matrix it produces.
TEST(EulerTable, EveryEntryIsTheProductOfItsAxisRotations) {
    struct Entry {
        Qo::LoadRotateFunction function;
        M3 (*first)(float);
        M3 (*second)(float);
        M3 (*third)(float);
    } table[12] = {
        {Qo::loadRotateXyx, rx, ry, rx}, {Qo::loadRotateXyz, rx, ry, rz}, {Qo::loadRotateXzx, rx, rz, rx},
        {Qo::loadRotateXzy, rx, rz, ry}, {Qo::loadRotateYxy, ry, rx, ry}, {Qo::loadRotateYxz, ry, rx, rz},
        {Qo::loadRotateYzx, ry, rz, rx}, {Qo::loadRotateYzy, ry, rz, ry}, {Qo::loadRotateZxy, rz, rx, ry},
        {Qo::loadRotateZxz, rz, rx, rz}, {Qo::loadRotateZyx, rz, ry, rx}, {Qo::loadRotateZyz, rz, ry, rz},
    };
    // Three different angles, one of them negative, so that swapped arguments, axes or signs
    // change the result.
    const float a = 0.3f, b = -1.1f, c = 2.0f;
    for (int index = 0; index < 12; ++index) {
        EXPECT_EQ(Qo::loadRotate_Matrix_float[index], table[index].function) << index;
        M3 expected = mul(mul(table[index].first(a), table[index].second(b)), table[index].third(c));
        Qo::Matrix_float m;
        for (float& v : m.m)
            v = 99; // everything must be overwritten
        Qo::loadRotate_Matrix_float[index](m, a, b, c);
        // The 3x3 product goes into the upper left, and the remaining row and column are those of
        // the identity.
        float full[16] = {expected[0], expected[1], expected[2], 0, expected[3], expected[4], expected[5], 0,
                          expected[6], expected[7], expected[8], 0, 0,           0,           0,           1};
        expectMatrixNear(m, full, 1e-6f, std::to_string(index).c_str());
    }
}

TEST(EulerTable, FirstRotationAppliesFirstToAPoint) {
    // Rz(90) then Rx(90): x -> y -> z.
    Qo::Matrix_float m;
    Qo::loadRotateZxy(m, float(M_PI / 2), float(M_PI / 2), 0);
    // In the opposite order Rx would leave the x axis alone and Rz would then give (0, 1, 0), so
    // the expected z shows which rotation came first.
    Qo::Point3_float p = m.transform(Qo::Point3_float(1, 0, 0));
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 0, 1e-6f);
    EXPECT_NEAR(p.z, 1, 1e-6f);
}

TEST(Matrix, RotateXyzWithOneAngleEqualsRotateX) {
    // loadRotateXyz writes the whole matrix, so euler may start unset, while rotateX_float changes
    // the matrix it finds and needs the identity.
    Qo::Matrix_float euler, rotated = Qo::Matrix_float::identity;
    Qo::loadRotateXyz(euler, 0.7f, 0, 0);
    rotated.rotateX_float(0.7f);
    expectMatrixNear(euler, rotated.m, 1e-7f);
}

TEST(Matrix, LoadCameraAlongZIsIdentityWithTranslation) {
    Qo::Matrix_float m;
    m.loadCamera(Qo::Point3_float(1, 2, 3), Qo::Vector3_float(0, 0, 1), Qo::Vector3_float(0, 1, 0));
    // The direction lands in row 2, the up vector in row 1, and the position unnegated in row 3.
    // The matrix therefore places the camera in the world; it is not the inverse that would bring
    // world points into view.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    expectMatrixNear(m, expected, 0);
}

TEST(Quaternion, QuarterTurnAboutZTurnsXIntoY) {
    Qo::Quaternion_float q;
    q.setRotation(Qo::Vector3_float(0, 0, 1), float(M_PI / 2));
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.m[12] = 5; // the rest of the matrix stays
    q.setRotationTo(m);
    // Row 0 is (0, 1, 0), the image of x. Entry 12 is still 5 because setRotationTo writes the 3x3
    // part alone.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    expectMatrixNear(m, expected, 1e-6f);
}

// q and -q are the same rotation, so on the shorter arc there is nothing to interpolate. The
// result keeps the sign of the first operand even at t = 1, and the zero angle between the two
// must not lead to a NaN, which EXPECT_NEAR would reject.
TEST(Quaternion, SlerpOfOppositeSignsReturnsTheFirst) {
    Qo::Quaternion_float q;
    q.setRotation(Qo::Vector3_float(0.6f, 0.8f, 0), 1.2f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        Qo::Quaternion_float r = q.getSlerp_acute(-q, t);
        EXPECT_NEAR(r.x, q.x, 1e-6f) << t;
        EXPECT_NEAR(r.y, q.y, 1e-6f) << t;
        EXPECT_NEAR(r.z, q.z, 1e-6f) << t;
        EXPECT_NEAR(r.w, q.w, 1e-6f) << t;
    }
}

TEST(Quaternion, SlerpHalfwayIsHalfTheAngle) {
    Qo::Quaternion_float a, b;
    a.setRotation(Qo::Vector3_float(0, 0, 1), 0);
    b.setRotation(Qo::Vector3_float(0, 0, 1), 1.0f);
    Qo::Quaternion_float r = a.getSlerp_acute(b, 0.5f);
    // A quaternion stores half its angle. Halfway between 0 and 1 radian is a turn of 0.5, hence
    // the sine and cosine of 0.25.
    EXPECT_NEAR(r.z, std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(r.w, std::cos(0.25f), 1e-6f);
    // The shortest arc: the negated target gives the same result.
    Qo::Quaternion_float s = a.getSlerp_acute(-b, 0.5f);
    EXPECT_NEAR(s.z, r.z, 1e-6f);
    EXPECT_NEAR(s.w, r.w, 1e-6f);
}

TEST(Quaternion, MatrixRoundTripThroughEveryBranch) {
    struct Case {
        float x, y, z, angle;
    } cases[] = {
        {0, 0, 1, 0.5f}, {1, 0, 0, 3.0f}, {0, 1, 0, 3.0f}, {0, 0, 1, 3.0f}, {0.48f, 0.6f, 0.64f, 2.5f}};
    for (const Case& c : cases) {
        Qo::Quaternion_float q;
        q.setRotation(Qo::Vector3_float(c.x, c.y, c.z), c.angle);
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        q.setRotationTo(m);
        Qo::Quaternion_float back;
        m.setRotationTo(back);
        // The conversion may return either q or -q, so the comparison first brings both to the
        // same sign.
        float sign = back.dot(q) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5f) << c.angle;
        EXPECT_NEAR(back.y * sign, q.y, 1e-5f) << c.angle;
        EXPECT_NEAR(back.z * sign, q.z, 1e-5f) << c.angle;
        EXPECT_NEAR(back.w * sign, q.w, 1e-5f) << c.angle;

        Qo::Matrix3x4c_float compact = Qo::Matrix3x4c_float::identity;
        compact.set3x3(q);
        compact.get3x3(back);
        // The compact matrix has its own conversion, which may choose the other sign, so the sign
        // is worked out again.
        sign = back.dot(q) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.w * sign, q.w, 1e-5f) << c.angle;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5f) << c.angle;
    }
}

TEST(Quaternion, RotationAndScaleScalesByTheSquaredNorm) {
    Qo::Quaternion_float q;
    q.setRotation(Qo::Vector3_float(0, 1, 0), 0.9f);
    Qo::Matrix_float unit = Qo::Matrix_float::identity, scaled = Qo::Matrix_float::identity;
    q.setRotationTo(unit);
    (q * 2.0f).setRotationAndScaleTo(scaled);
    // Doubling q gives a squared norm of 4, and that is the factor on the 3x3 entries. Callers can
    // thus store a uniform scale in the quaternion's length, as its square root.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(scaled(r, k), 4 * unit(r, k), 1e-5f);
}

TEST(Quaternion, AxisFallsBackToXWhenTooShort) {
    // The vector part has length 0.001, below the limit of 0.01, so its direction is not used. The
    // second quaternion has length 2 there and gives the normalised axis.
    Qo::Quaternion_float q(0, 0, 0.001f, 1);
    Qo::Vector3_float a = q.axis(0.01f);
    EXPECT_EQ(a, Qo::Vector3_float(1, 0, 0));
    a = Qo::Quaternion_float(0, 0, 2, 0).axis(0.01f);
    EXPECT_EQ(a, Qo::Vector3_float(0, 0, 1));
}

TEST(Matrix, MultiplyAppliesTheSecondOperandFirst) {
    Qo::Matrix_float translation = Qo::Matrix_float::identity;
    translation.setTranslation(Qo::Vector3_float(10, 0, 0));
    Qo::Matrix_float rotation = Qo::Matrix_float::identity;
    rotation.rotateZ_float(float(M_PI / 2));
    Qo::Matrix_float out;
    Qo::multiply(&out, &translation, &rotation); // rotate, then translate
    // (1, 0, 0) turns into (0, 1, 0) and moves to (10, 1, 0). Translating first would give (0, 11,
    // 0).
    Qo::Point3_float p = out.transform(Qo::Point3_float(1, 0, 0));
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, 1, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    // Writing straight into the output would spoil an operand still being read. The tolerance of 0
    // below requires exactly the result obtained without aliasing.
    Qo::multiply(&translation, &translation, &rotation); // aliasing the output is allowed
    expectMatrixNear(translation, out.m, 0);
}

// A matrix with rotation, uneven scale and translation. Its determinant is 2 * 0.5 * 3 = 3, which
// the normal matrix test relies on, so change the scales together with that test.
Qo::Matrix_float sampleMatrix() {
    Qo::Matrix_float m;
    Qo::loadRotateXyz(m, 0.4f, 1.3f, -0.6f);
    m.setScale(2, 0.5f, 3);
    m.setTranslation(Qo::Vector3_float(4, -5, 6));
    return m;
}

TEST(Matrix, InverseTimesMatrixIsIdentity) {
    Qo::Matrix_float m = sampleMatrix(), inverse, product;
    // With a last column other than 0, 0, 0, 1, a shortcut meant for affine matrices would give a
    // wrong inverse.
    m.m[3] = 0.1f; // a projective column too
    m.getInverse(inverse);
    Qo::multiply(&product, &m, &inverse);
    expectMatrixNear(product, Qo::Matrix_float::identity.m, 1e-5f);
}

TEST(Matrix, InverseOfASingularMatrixGivesNonFiniteValuesWithoutError) {
    Qo::Matrix_float m = Qo::Matrix_float::identity, inverse;
    // A zero on the diagonal makes the determinant 0. getInverse does not report this, so a caller
    // that may meet singular matrices has to test the determinant or the result.
    m.m[10] = 0;
    m.getInverse(inverse);
    bool nonFinite = false;
    for (float v : inverse.m)
        nonFinite |= !std::isfinite(v);
    EXPECT_TRUE(nonFinite);
}

TEST(Matrix, NormalMatrixIsDeterminantSquaredTimesInverseTransposed) {
    Qo::Matrix_float m = sampleMatrix(), inverse, normal;
    m.getInverse(inverse);
    m.getNormalMatrix(normal);
    float det = m.getDeterminant();
    EXPECT_NEAR(det, 3.0f, 1e-4f);
    // The factor is 3 * 3 = 9 here. A positive factor leaves directions unchanged, but normals
    // transformed this way have to be normalised afterwards. The swapped indices on inverse do the
    // transposing.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(normal(r, k), det * det * inverse(k, r), 1e-4f);
}

TEST(Matrix, ScaleRemovalAndOrthonormalisation) {
    Qo::Matrix_float m = sampleMatrix();
    Qo::Matrix_float unscaled = m;
    unscaled.removeScale();
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(unscaled.getRow3(r).length(), 1, 1e-6f);
    EXPECT_EQ(unscaled.getTranslation(), m.getTranslation());

    Qo::Matrix_float skewed = Qo::Matrix_float::identity;
    // The rows are treated in order. Row 1 loses its part along row 0, (1, 2, 0) becoming (0, 2,
    // 0), and is normalised; row 2 goes from (1, 1, 3) to (0, 0, 3) and then (0, 0, 1). Row 0
    // keeps its direction.
    skewed.setRow3(1, Qo::Vector3_float(1, 2, 0));
    skewed.setRow3(2, Qo::Vector3_float(1, 1, 3));
    skewed.orthonormalize3x3();
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(skewed, expected, 1e-6f);
}

TEST(Matrix, RotateAboutAnAxisMatchesTheQuaternion) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m.setTranslation(Qo::Vector3_float(1, 2, 3));
    m.rotate_float(Qo::Vector3_float(0, 0, 1), float(M_PI / 2));
    // The translation stays 1, 2, 3, so the new rotation acts before the transform already in the
    // matrix. Applied after it, the rotation would move the translation to (-2, 1, 3).
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    expectMatrixNear(m, expected, 1e-6f);
}

TEST(Matrix, ReflectionMirrorsAcrossThePlane) {
    Qo::Matrix_float m;
    // The second argument is the plane's constant d in n.p + d = 0. The point lies 5 - 2 = 3 above
    // the plane, so y becomes 5 - 2 * 3 = -1.
    m.loadReflection(Qo::Vector3_float(0, 1, 0), -2); // the plane y = 2
    Qo::Point3_float p = m.transform(Qo::Point3_float(1, 5, 3));
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, -1, 1e-6f);
    EXPECT_NEAR(p.z, 3, 1e-6f);
}

TEST(Matrix, InterpolationBlendsRotationTranslationAndScale) {
    Qo::Matrix_float a = Qo::Matrix_float::identity, b = Qo::Matrix_float::identity, out;
    b.rotateZ_float(1.0f);
    b.setTranslation(Qo::Vector3_float(2, 4, 6));
    out.loadInterpolated_acute_noscale(a, b, 0.5f);
    Qo::Matrix_float expected = Qo::Matrix_float::identity;
    expected.rotateZ_float(0.5f);
    expected.setTranslation(Qo::Vector3_float(1, 2, 3));
    expectMatrixNear(out, expected.m, 1e-6f);

    // The scales 1 and 3 blend to 2. Averaging the matrix entries would not do, because the x rows
    // point 1 radian apart and their mean is only about 1.82 long.
    a.setScale(1, 1, 1);
    b.setScale(3, 3, 3);
    out.loadInterpolated_acute(a, b, 0.5f);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(out.getRow3(r).length(), 2, 1e-5f);
}

TEST(Matrix3x4c, OrthogonalInverseUndoesARigidTransform) {
    Qo::Matrix3x4c_float m = Qo::Matrix3x4c_float::identity, inverse;
    m.rotateX(0.8f);
    // The translation follows the nine rotation entries, as there is no fourth column. The
    // orthogonal inverse suits rotation plus translation only, so no scale is set here.
    m.p[9] = 1;
    m.p[10] = -2;
    m.p[11] = 3;
    m.getOrthogonalInverse(inverse);
    Qo::Point3_float p(0.5f, 0.25f, -4);
    Qo::Point3_float back = inverse.transform(m.transform(p));
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);
}

// The result is the cross product of v with the axis of its smallest component: (1, 2, 3) with x
// gives (0, 3, -2), and the dot product is 6 - 6 = 0. That axis can't be parallel to a nonzero v,
// so the result doesn't vanish. A tie of all three goes to z. The result is not normalised.
TEST(Vector, PerpendicularUsesTheSmallestComponentsAxis) {
    struct Case {
        Qo::Vector3_float v, expected;
    } cases[] = {
        {{1, 2, 3}, {0, 3, -2}},
        {{3, 1, 2}, {-2, 0, 3}},
        {{2, 3, 1}, {3, -2, 0}},
        {{1, 1, 1}, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        Qo::Vector3_float p = c.v.getAPerpendicular();
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(p.dot(c.v), 0.0f);
    }
}

// Copies the bytes, since reading an integer through a float pointer is undefined in C++.
float bitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The cases cover both sides of each boundary: the subnormals 0x0001 to 0x03FF in steps of 2^-24,
// the smallest normal 0x0400, the largest finite value 0x7BFF, and the infinities. 0x3555 has
// exponent 13 and fraction 341, so its value is 2^-2 * (1 + 341/1024).
TEST(HalfFloat, ConvertsEveryClassExactly) {
    struct Case {
        unsigned short half;
        float value;
    } cases[] = {
        {0x3C00, 1.0f},
        {0xC000, -2.0f},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x0200, std::ldexp(1.0f, -15)},
        {0x03FF, std::ldexp(1023.0f, -24)},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x7BFF, 65504.0f},
        {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
        {0x3555, 0.333251953125f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Qo::halfToFloat(c.half), c.value) << std::hex << c.half;
    float negativeZero = Qo::halfToFloat(0x8000);
    // -0.0 equals 0.0, so the sign needs the separate check that follows.
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_TRUE(std::isnan(Qo::halfToFloat(0x7E00)));
    float nan = Qo::halfToFloat(0x7C01);
    uint32_t bits;
    std::memcpy(&bits, &nan, 4);
    // A NaN never equals anything, so its bits are compared. The fraction 1 moves up 13 places to
    // 0x2000 and no other bit is set, which means the NaN must not be turned into a quiet one.
    EXPECT_EQ(bits, 0x7F802000u);
    EXPECT_EQ(Qo::halfToFloat(0x8001), -bitsToFloat(0x33800000u));
}

// ---- projections ----------------------------------------------------------------------------

TEST(Projection, PerspectiveTablesEntryByEntry) {
    const float fov = 1.2f, aspect = 1.5f, n = 0.5f, f = 100.0f;
    // g is about 1.46 and scales x, while y gets g * aspect, about 2.19. The field of view is thus
    // the horizontal one, with aspect as width over height.
    const float g = 1.0f / std::tan(fov / 2);
    struct Case {
        const char* name;
        // A member function pointer lets a single loop run all four loaders, which have to keep
        // the same parameter order.
        void (Qo::Matrix_float::*load)(float, float, float, float);
        float expected[16];
    } cases[] = {
        {"openGl",
         &Qo::Matrix_float::loadPerspective_openGl,
         {g, 0, 0, 0, 0, g * aspect, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0}},
        {"d3d",
         &Qo::Matrix_float::loadPerspective_d3d,
         {g, 0, 0, 0, 0, g * aspect, 0, 0, 0, 0, f / (n - f), -1, 0, 0, f * n / (n - f), 0}},
        {"ctr",
         &Qo::Matrix_float::loadPerspective_ctr,
         {0, -g, 0, 0, g * aspect, 0, 0, 0, 0, 0, f / (f - n), -1, 0, 0, f * n / (f - n), 0}},
        {"iPhone",
         &Qo::Matrix_float::loadPerspective_iPhone,
         {0, g, 0, 0, -g * aspect, 0, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0}},
    };
    for (const Case& c : cases) {
        Qo::Matrix_float m;
        // Filled with a nonzero value so that an entry the loader forgets to clear shows up.
        for (float& v : m.m)
            v = 7;
        (m.*c.load)(fov, aspect, n, f);
        expectMatrixNear(m, c.expected, 1e-6f, c.name);
    }
}

TEST(Projection, OrthographicTablesEntryByEntry) {
    // The bounds are not symmetric, so the offsets are not zero. For openGl, x = -2 gives -2 *
    // 0.25 - 0.5 = -1 and x = 6 gives 1; z = -1 and z = -11 give depths -1 and 1.
    const float l = -2, r = 6, b = -1, t = 3, n = 1, f = 11;
    struct Case {
        const char* name;
        void (Qo::Matrix_float::*load)(float, float, float, float, float, float);
        float expected[16];
    } cases[] = {
        {"openGl",
         &Qo::Matrix_float::loadOrtho_openGl,
         {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0, -(l + r) / (r - l),
          (t + b) / (b - t), -(n + f) / (f - n), 1}},
        {"d3d",
         &Qo::Matrix_float::loadOrtho_d3d,
         {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1 / (f - n), 0, -(l + r) / (r - l),
          (t + b) / (b - t), n / (n - f), 1}},
        {"ctr",
         &Qo::Matrix_float::loadOrtho_ctr,
         {0, 2 / (l - r), 0, 0, 2 / (t - b), 0, 0, 0, 0, 0, 1 / (f - n), 0, (l + r) / (l - r),
          (t + b) / (b - t), n / (f - n), 1}},
        {"iPhone",
         &Qo::Matrix_float::loadOrtho_iPhone,
         {0, 2 / (r - l), 0, 0, 2 / (b - t), 0, 0, 0, 0, 0, -2 / (f - n), 0, -(l + r) / (r - l),
          (t + b) / (b - t), -(n + f) / (f - n), 1}},
    };
    for (const Case& c : cases) {
        Qo::Matrix_float m;
        for (float& v : m.m)
            v = 7;
        (m.*c.load)(l, r, b, t, n, f);
        expectMatrixNear(m, c.expected, 1e-6f, c.name);
    }
}

struct Clip {
    float x, y, z, w;
};

// Multiplies the row vector (x, y, z, 1) by the matrix and leaves the division by w to the caller.
Clip project(const Qo::Matrix_float& m, float x, float y, float z) {
    return {x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12], x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
            x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14], x * m.m[3] + y * m.m[7] + z * m.m[11] + m.m[15]};
}

TEST(Projection, DepthRangesAtNearAndFar) {
    const float n = 0.5f, f = 100.0f;
    struct Case {
        const char* name;
        void (Qo::Matrix_float::*load)(float, float, float, float);
        float nearDepth, farDepth;
    } cases[] = {
        {"openGl", &Qo::Matrix_float::loadPerspective_openGl, -1, 1},
        {"d3d", &Qo::Matrix_float::loadPerspective_d3d, 0, 1},
        {"ctr", &Qo::Matrix_float::loadPerspective_ctr, 0, -1},
        {"iPhone", &Qo::Matrix_float::loadPerspective_iPhone, -1, 1},
    };
    for (const Case& c : cases) {
        Qo::Matrix_float m;
        (m.*c.load)(1.0f, 1.0f, n, f);
        // The view looks down -z, so the planes are at -n and -f and w equals the distance. For
        // openGl the near point has z of about -0.5 and w of 0.5, which gives -1. The ctr depth
        // runs from 0 down to -1.
        Clip nearPoint = project(m, 0, 0, -n), farPoint = project(m, 0, 0, -f);
        EXPECT_NEAR(nearPoint.z / nearPoint.w, c.nearDepth, 1e-5f) << c.name;
        EXPECT_NEAR(farPoint.z / farPoint.w, c.farDepth, 1e-4f) << c.name;
    }
}

} // namespace
