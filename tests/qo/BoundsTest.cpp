/*
 * Compares the geometry and reading helpers of Qo with values worked out by hand. The sphere cases
 * give triangles to calculate and check centre and radius; the segment cases read the result as a
 * fraction of the ray vector, where 2 stands for a miss. The reader cases turn floats into bytes
 * with floatsLe or floatsBe and decode them through a stream. The crc32 cases also check the
 * recorded read calls and the position the stream is left at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Qo/Bounds.h"
#include "Qo/Hash.h"
#include "Qo/InputStream.h"
#include "support/FakeInputStream.h"

namespace {

using Qo::Point3_float;
using Qo::Vector3_float;

// The edge from (2,0,0) to (0,2,0) has its midpoint at (1,1,0) and half its length is sqrt(2). The
// right-angle vertex is equally far from that midpoint, so it lies on the sphere itself.
TEST(BoundingSphere, RightTriangleTakesTheHypotenuseSphere) {
    Qo::BoundingSphere_float s;
    s.calculate(Point3_float(0, 0, 0), Point3_float(2, 0, 0), Point3_float(0, 2, 0), 0);
    EXPECT_EQ(s.centre, Point3_float(1, 1, 0));
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(2.0f));
}

TEST(BoundingSphere, EdgesAreTriedInOrderAndTheToleranceGrowsThem) {
    // The third vertex just outside the a-b sphere: a tolerance lets that sphere win.
    Point3_float a(-1, 0, 0), b(1, 0, 0), c(0, 1.05f, 0);
    // The a-b sphere has radius 1 and c is 0.05 outside it. With 0.1 allowed c is accepted and the
    // radius becomes 1 + 0.1: the whole tolerance is added, not just the 0.05 that c needed.
    Qo::BoundingSphere_float s;
    s.calculate(a, b, c, 0.1f);
    EXPECT_EQ(s.centre, Point3_float(0, 0, 0));
    EXPECT_FLOAT_EQ(s.radius, 1.1f);
    // Collinear vertices end in an edge sphere (here c-a, which holds b).
    s.calculate(Point3_float(0, 0, 0), Point3_float(1, 0, 0), Point3_float(4, 0, 0), 0);
    // The a-b sphere covers x from 0 to 1 and the b-c sphere 1 to 4, so each leaves out one
    // vertex; the edge from 4 back to 0 holds all three.
    EXPECT_EQ(s.centre, Point3_float(2, 0, 0));
    EXPECT_FLOAT_EQ(s.radius, 2);
}

// The sides are 2 long, so an edge sphere has radius 1 while the opposite vertex is sqrt(3) from
// its centre, and no edge sphere will do. The circumcentre lies a third of the height h above the
// base, with radius 2 / sqrt(3), about 1.155.
TEST(BoundingSphere, EquilateralTriangleGetsItsCircumsphere) {
    const float h = std::sqrt(3.0f);
    Point3_float a(0, 0, 5), b(2, 0, 5), c(1, h, 5);
    Qo::BoundingSphere_float s;
    s.calculate(a, b, c, 0);
    EXPECT_NEAR(s.centre.x, 1, 1e-6f);
    EXPECT_NEAR(s.centre.y, h / 3, 1e-6f);
    EXPECT_NEAR(s.centre.z, 5, 1e-6f);
    EXPECT_NEAR(s.radius, 2 / h, 1e-6f);
    for (const Point3_float& p : {a, b, c})
        EXPECT_NEAR((p - s.centre).length(), s.radius, 1e-5f);
}

// The centre maps to (3*1+1, 2*2+1, 1*3+1) = (4, 5, 4). A sphere cannot follow uneven scaling, so
// the radius takes the largest factor: 1.5 * 3 = 4.5.
TEST(BoundingSphere, TransformMovesTheCentreAndScalesByTheLargestAxis) {
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    m(0, 0) = 3;
    m(1, 1) = 2;
    m.setTranslation(Vector3_float(1, 1, 1));
    Qo::BoundingSphere_float s(Point3_float(1, 2, 3), 1.5f), out;
    s.getTransformed(m, out);
    EXPECT_EQ(out.centre, Point3_float(4, 5, 4));
    EXPECT_FLOAT_EQ(out.radius, 4.5f);
}

// Both ends of the segment count as hits, and so do points on a corner or an edge. The sloping
// edge is x + y = 4, so (2,2) lies on it and (3,3) is outside. The expected fractions are exact in
// binary, which lets the loop use EXPECT_EQ.
TEST(SegmentVsTriangle, FractionsAtEndsInsideAndParallel) {
    Point3_float a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case {
        const char* what;
        Point3_float p;
        Vector3_float v;
        float expected;
    } cases[] = {
        {"ends on the plane", {1, 1, 2}, {0, 0, -2}, 1.0f},
        {"starts on the plane", {1, 1, 0}, {0, 0, 3}, 0.0f},
        {"crosses halfway", {1, 1, 2}, {0, 0, -4}, 0.5f},
        {"parallel", {1, 1, 1}, {1, 0, 0}, 2.0f},
        {"stops short", {1, 1, 2}, {0, 0, -1}, 2.0f},
        {"outside the triangle", {3, 3, 1}, {0, 0, -2}, 2.0f},
        {"through a corner", {0, 0, 1}, {0, 0, -2}, 0.5f},
        {"through an edge", {2, 2, 1}, {0, 0, -2}, 0.5f},
        {"pointing away", {1, 1, 2}, {0, 0, 2}, 2.0f},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Qo::intersectSegmentVsTriangle(k.p, k.v, a, b, c, 1e-6f), k.expected) << k.what;
}

// Starting three units away, a vector of length 4 meets the plane at 3 / 4, whichever side it
// comes from.
TEST(SegmentVsTriangle, EitherSideGivesTheSameFraction) {
    Point3_float a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    float fromAbove =
        Qo::intersectSegmentVsTriangle(Point3_float(1, 1, 3), Vector3_float(0, 0, -4), a, b, c, 1e-6f);
    float fromBelow =
        Qo::intersectSegmentVsTriangle(Point3_float(1, 1, -3), Vector3_float(0, 0, 4), a, b, c, 1e-6f);
    EXPECT_EQ(fromAbove, 0.75f);
    EXPECT_EQ(fromBelow, 0.75f);
    // Reversing the winding gives the same fraction.
    EXPECT_EQ(Qo::intersectSegmentVsTriangle(Point3_float(1, 1, 3), Vector3_float(0, 0, -4), a, c, b, 1e-6f),
              0.75f);
}

// The fourth corner follows as a + c - b. The point (2,1) is the middle of the diagonal, so each
// half reports 1 / 4 on its own and the rectangle must give the same number.
TEST(SegmentVsRectangle, DiagonalHitsBothHalvesAndTheSmallerWins) {
    Point3_float a(0, 0, 0), b(4, 0, 0), c(4, 2, 0); // fourth corner (0, 2, 0)
    EXPECT_EQ(Qo::intersectSegmentVsRectangle(Point3_float(2, 1, 1), Vector3_float(0, 0, -4), a, b, c, 1e-6f),
              0.25f);
    EXPECT_EQ(Qo::intersectSegmentVsTriangle(Point3_float(2, 1, 1), Vector3_float(0, 0, -4), a, b, c, 1e-6f),
              0.25f);
    EXPECT_EQ(Qo::intersectSegmentVsTriangle(Point3_float(2, 1, 1), Vector3_float(0, 0, -4), c,
                                             Point3_float(0, 2, 0), a, 1e-6f),
              0.25f);
    // The half that only the implied fourth corner covers.
    EXPECT_EQ(
        Qo::intersectSegmentVsRectangle(Point3_float(0.5f, 1.5f, 1), Vector3_float(0, 0, -2), a, b, c, 1e-6f),
        0.5f);
    EXPECT_EQ(Qo::intersectSegmentVsRectangle(Point3_float(5, 1, 1), Vector3_float(0, 0, -2), a, b, c, 1e-6f),
              2.0f);
}

// A point on the diagonal belongs to both halves, and a point on an edge to the rectangle;
// rounding of corners computed from a centre must not refuse either (a tap on the centre or the
// rim of a touch area).
TEST(SegmentVsRectangle, EveryPointOfTheDiagonalAndTheEdgesHitsInAnyPlacement) {
    int misses = 0;
    for (int turn = 0; turn < 36; ++turn) {
        // The step is ten degrees in radians, so 36 placements make one full turn while position
        // and size change too.
        const float angle = 0.1745329f * float(turn);
        const float cs = std::cos(angle), sn = std::sin(angle);
        const Point3_float centre(0.37f * float(turn), -1.3f, -5.0f - 0.1f * float(turn));
        const float hw = 0.8f + 0.05f * float(turn), hh = 0.3f + 0.02f * float(turn);
        const Vector3_float hx(cs * hw, sn * hw, 0), hy(-sn * hh, cs * hh, 0);
        const Point3_float a = centre - hx - hy, b = centre + hx - hy, c = centre + hx + hy;
        // along the diagonal a -> c, the edge a -> b and the edge b -> c
        const Point3_float lines[3][2] = {{a, c}, {a, b}, {b, c}};
        for (const auto& line : lines) {
            for (int i = 1; i < 40; ++i) {
                const float f = float(i) / 40.0f;
                const Point3_float target = line[0] + (line[1] - line[0]) * f;
                const Point3_float eye(target.x * 0.3f, target.y * 0.7f, 2.0f);
                // Doubling the vector puts the target near fraction 0.5, so rounding at the far
                // end of the segment cannot cause a miss. A result above 1 is then the miss value
                // 2.
                const Vector3_float ray = (target - eye) * 2.0f;
                if (Qo::intersectSegmentVsRectangle(eye, ray, a, b, c, 1e-6f) > 1.0f)
                    ++misses;
            }
        }
    }
    EXPECT_EQ(misses, 0);
}

// ---- stream readers -------------------------------------------------------------------------

std::vector<uint8_t> floatsLe(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes;
    for (float f : values) {
        uint8_t b[4];
        // The bytes are copied as they lie in memory, so they come out little-endian on a
        // little-endian host.
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

std::vector<uint8_t> floatsBe(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // Shifting from the top byte down does not depend on the host: 1.0f has the bits
        // 0x3F800000 and becomes 3F 80 00 00.
        for (int i = 3; i >= 0; --i)
            bytes.push_back(uint8_t(bits >> (8 * i)));
    }
    return bytes;
}

// The sphere takes 16 bytes, centre before radius, and must leave the stream exactly at the fifth
// float, where the tuple goes on. With 5 bytes per refill the second float already straddles a
// boundary.
TEST(MathReaders, ReadFloatsInEitherByteOrderAcrossRefills) {
    std::vector<uint8_t> le = floatsLe({1, 2, 3, 4, 5, 6, 7});
    qotest::FakeInputStream stream(le, 5); // a tiny buffer splits floats across refills
    Qo::BoundingSphere_float sphere;
    sphere.read_le(stream);
    EXPECT_EQ(sphere.centre, Point3_float(1, 2, 3));
    EXPECT_EQ(sphere.radius, 4);
    Qo::Tuple3_float t;
    t.read_le(stream);
    EXPECT_EQ(t, Qo::Tuple3_float(5, 6, 7));
    EXPECT_FALSE(stream.hasFailed());

    std::vector<uint8_t> be = floatsBe({-1, 0.5f, 8, 2});
    Qo::MemoryInputStream beStream(be.data(), int(be.size()));
    sphere.read_be(beStream);
    EXPECT_EQ(sphere.centre, Point3_float(-1, 0.5f, 8));
    EXPECT_EQ(sphere.radius, 2);

    std::vector<uint8_t> box = floatsLe({-1, -2, -3, 1, 2, 3});
    Qo::MemoryInputStream boxStream(box.data(), int(box.size()));
    Qo::Aabb_float aabb;
    aabb.read_le(boxStream);
    EXPECT_EQ(aabb.minimum, Qo::Tuple3_float(-1, -2, -3));
    EXPECT_EQ(aabb.maximum, Qo::Tuple3_float(1, 2, 3));
}

// Element (i, j) is the float at index 4 * i + j of the stream, so (3,0) is the thirteenth.
TEST(MathReaders, MatrixInStorageOrderAndShortDataFailsTheStream) {
    std::vector<uint8_t> le = floatsLe({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Qo::MemoryInputStream stream(le.data(), int(le.size()));
    Qo::Matrix_float m;
    m.read_le(stream);
    EXPECT_EQ(m(3, 0), 13);
    EXPECT_EQ(m(0, 1), 2);
    EXPECT_FALSE(stream.hasFailed());

    std::vector<uint8_t> be = floatsBe({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Qo::MemoryInputStream beStream(be.data(), int(be.size()));
    m.read_be(beStream);
    EXPECT_EQ(m(3, 3), 16);

    // 60 of the 64 bytes cover fifteen floats. The last element still holds 16 from the read
    // before, so finding 0 there shows that it was overwritten.
    Qo::MemoryInputStream shortStream(le.data(), 60);
    m.read_le(shortStream);
    EXPECT_TRUE(shortStream.hasFailed());
    EXPECT_EQ(m(3, 3), 0); // missing bytes read as zeros
}

// 10000 splits into 4096 + 4096 + 1808. The memory overload supplies the expected value, so
// carrying the checksum from piece to piece is tested as well.
TEST(Crc32Stream, ReadsInPiecesOfAtMost4096) {
    std::vector<uint8_t> data = qotest::FakeInputStream::pattern(10000);
    qotest::FakeInputStream stream(data);
    uint32_t crc = 0;
    ASSERT_TRUE(Qo::crc32(stream, 10000, crc));
    EXPECT_EQ(crc, Qo::crc32(data.data(), 10000));
    std::vector<qotest::FakeInputStream::Call> expected = {{'r', 4096}, {'r', 4096}, {'r', 1808}};
    EXPECT_EQ(stream.calls, expected);
}

TEST(Crc32Stream, ShortDataFailsAndEmptyLengthsGiveZero) {
    std::vector<uint8_t> data = qotest::FakeInputStream::pattern(5000);
    qotest::FakeInputStream stream(data);
    uint32_t crc = 7;
    EXPECT_FALSE(Qo::crc32(stream, 6000, crc));
    EXPECT_EQ(stream.pos, 5000); // what was read stays consumed

    Qo::MemoryInputStream empty(data.data(), 0);
    // The 7 would expose an output left untouched. A negative length counts as empty and succeeds
    // too.
    crc = 7;
    EXPECT_TRUE(Qo::crc32(empty, 0, crc));
    EXPECT_EQ(crc, 0u);
    crc = 7;
    EXPECT_TRUE(Qo::crc32(empty, -5, crc));
    EXPECT_EQ(crc, 0u);
}

} // namespace
