/*
 * Checks piecewise cubic curves in 3D, with four coefficients per axis in each segment and t from
 * 0 to 1 shared evenly among the segments. Bytes made by a writer helper go through load_ into a
 * spline, which getByT_float then evaluates against points worked out by hand. Further tests cover
 * cloning, reloading into an existing spline, counts larger than the data, and creation from a
 * type id that precedes the body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Qo/InputStream.h"
#include "Qo/Spline.h"
#include "support/FakeInputStream.h"
#include "writers/SplineWriter.h"

namespace {

using Qo::Point3_float;

// Splines never look at the model meta; any reference will do.
Qo::ModelMeta& noMeta() {
    static char placeholder[16];
    return *reinterpret_cast<Qo::ModelMeta*>(placeholder);
}

// x = u, y = 2u^2, z = 1 + u^3 on the first segment; the second starts at (10, 20, 30).
const std::vector<qotest::SplineSegment> twoSegments = {
    {0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1},
    {10, 1, 2, 3, 20, 0, 0, 4, 30, -1, -1, -1},
};

// A failed load is reported but the spline is still returned, because gtest's ASSERT macros work
// only in functions that return void.
std::unique_ptr<Qo::BezierSpline3_float> load(const std::vector<uint8_t>& bytes) {
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    auto spline = std::make_unique<Qo::BezierSpline3_float>();
    EXPECT_TRUE(spline->load_(stream, noMeta()));
    return spline;
}

TEST(BezierSpline, EvaluatesSegmentsByEqualSharesOfT) {
    auto spline = load(qotest::writeBezierSpline(twoSegments));
    ASSERT_EQ(spline->count, 2);
    // With two segments, t = 0.25 scales to 0.5, which is segment 0 at u = 0.5: x = 0.5, y = 2 *
    // 0.25, z = 1 + 0.125. t = 1 scales to 2, past the last segment, and must give segment 1 at u
    // = 1: 10 + 1 + 2 + 3 = 16, 20 + 4 = 24, 30 - 3 = 27. NaN ends at the start of the curve, like
    // a negative t.
    struct Case {
        float t;
        Point3_float expected;
    } cases[] = {
        {0.0f, {0, 0, 1}},    {0.25f, {0.5f, 0.5f, 1.125f}}, // segment 0 at u = 0.5
        {0.5f, {10, 20, 30}},                                // segment 1 at u = 0
        {1.0f, {16, 24, 27}},                                // the sum of the last segment's coefficients
        {-3.0f, {0, 0, 1}},                                  // clamped
        {7.0f, {16, 24, 27}}, {std::numeric_limits<float>::quiet_NaN(), {0, 0, 1}},
    };
    // Exact comparison works because these inputs and results are all representable in binary
    // floating point.
    for (const Case& c : cases)
        EXPECT_EQ(spline->getByT_float(c.t), c.expected) << c.t;
}

TEST(BezierSpline, EmptySplineGivesTheOriginAndClonesEmpty) {
    auto spline = load(qotest::writeBezierSpline({}));
    EXPECT_EQ(spline->count, 0);
    // With no segment to evaluate, the result is the origin and not an access through the empty
    // array.
    EXPECT_EQ(spline->getByT_float(0.5f), Point3_float(0, 0, 0));
    std::unique_ptr<Qo::Spline3_float> copy(spline->clone());
    EXPECT_EQ(static_cast<Qo::BezierSpline3_float*>(copy.get())->count, 0);
}

TEST(BezierSpline, CloneCopiesTheSegments) {
    auto spline = load(qotest::writeBezierSpline(twoSegments));
    std::unique_ptr<Qo::Spline3_float> copy(spline->clone());
    auto* bezier = static_cast<Qo::BezierSpline3_float*>(copy.get());
    // The clone needs an array of its own, since either spline may be reloaded or destroyed before
    // the other.
    EXPECT_NE(bezier->segments, spline->segments);
    for (float t : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f})
        EXPECT_EQ(copy->getByT_float(t), spline->getByT_float(t));
}

TEST(BezierSpline, LoadReallocatesOnlyForANewCount) {
    auto spline = load(qotest::writeBezierSpline(twoSegments));
    Qo::BezierSpline3_float::Segment* first = spline->segments;

    std::vector<qotest::SplineSegment> moved = twoSegments;
    // Changes the constant x term of the second segment, which is the x value at t = 0.5.
    moved[1][0] = 11;
    std::vector<uint8_t> same = qotest::writeBezierSpline(moved);
    Qo::MemoryInputStream stream(same.data(), int(same.size()));
    ASSERT_TRUE(spline->load_(stream, noMeta()));
    // An equal count overwrites the array in place, so the address stays the same.
    EXPECT_EQ(spline->segments, first);
    EXPECT_EQ(spline->getByT_float(0.5f), Point3_float(11, 20, 30));

    std::vector<uint8_t> three = qotest::writeBezierSpline({twoSegments[0], twoSegments[1], twoSegments[0]});
    Qo::MemoryInputStream longer(three.data(), int(three.size()));
    ASSERT_TRUE(spline->load_(longer, noMeta()));
    // Only the count is checked, because a new array may happen to land at the old address.
    EXPECT_EQ(spline->count, 3);
}

TEST(BezierSpline, ACountTheStreamCannotHoldFailsCleanly) {
    struct Case {
        const char* what;
        int64_t count;
        size_t segmentsPresent;
    } cases[] = {
        {"one more than present", 3, 2},
        {"huge", 0xFFFFFFFFll, 1},
        {"overflowing the byte count", 0x10000000ll, 0},
    };
    for (const Case& c : cases) {
        std::vector<qotest::SplineSegment> present(twoSegments.begin(),
                                                   twoSegments.begin() + long(c.segmentsPresent));
        // The count written is independent of the segments that follow it.
        std::vector<uint8_t> bytes = qotest::writeBezierSpline(present, c.count);
        qotest::FakeInputStream stream(bytes, 64);
        qotest::CountingErrorHandler handler;
        stream.errorHandler = &handler;
        // The spline already holds two segments, so the checks below also show that a failed load
        // drops the old contents.
        auto spline = load(qotest::writeBezierSpline(twoSegments));
        EXPECT_FALSE(spline->load_(stream, noMeta())) << c.what;
        EXPECT_TRUE(stream.hasFailed()) << c.what;
        EXPECT_EQ(handler.count, 1) << c.what;
        // Count and pointer are cleared together; a count left without its array would make the
        // evaluation below read through null.
        EXPECT_EQ(spline->count, 0) << c.what;
        EXPECT_EQ(spline->segments, nullptr) << c.what;
        EXPECT_EQ(spline->getByT_float(0.5f), Point3_float(0, 0, 0)) << c.what;
    }
}

TEST(BezierSpline, CreatorReadsASplineAndRejectsBadData) {
    Qo::BezierSpline3_float_creator creator;
    std::vector<uint8_t> good = qotest::writeBezierSpline(twoSegments);
    Qo::MemoryInputStream stream(good.data(), int(good.size()));
    // The caller owns the created spline.
    std::unique_ptr<Qo::BezierSpline3_float> spline(creator.create(stream, noMeta()));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->getByT_float(1.0f), Point3_float(16, 24, 27));

    // Three bytes cannot hold the spline, and the creator must return null instead of a partly
    // loaded object.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 3);
    Qo::MemoryInputStream shortStream(cut.data(), int(cut.size()));
    EXPECT_EQ(creator.create(shortStream, noMeta()), nullptr);
}

} // namespace

namespace {

TEST(SplineRegistry, BezierSplinesAreCreatedByTypeIdUnderTheSplineRoot) {
    Qo::TypeInfo::update();
    const Qo::TypeInfo& root = Qo::Spline3_float::m_stypeInfo;
    EXPECT_EQ(root.typeId, 0x10000);
    EXPECT_STREQ(root.name, "Spline3_float");
    const Qo::TypeInfo* bezier = root.find(0x10001);
    ASSERT_NE(bezier, nullptr);
    // The lookup returns the class's own static object and not a copy, so types can be compared by
    // address.
    EXPECT_EQ(bezier, &Qo::BezierSpline3_float::m_stypeInfo);
    EXPECT_STREQ(bezier->name, "BezierSpline3_float");
    EXPECT_EQ(Qo::Spline3_float::m_stypeInfo.creator, nullptr); // the abstract root creates nothing

    // The id is stored with its low byte first.
    std::vector<uint8_t> bytes = {0x01, 0x00, 0x01, 0x00}; // type id 0x10001
    std::vector<uint8_t> body = qotest::writeBezierSpline(twoSegments);
    bytes.insert(bytes.end(), body.begin(), body.end());
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    // The id is read first and selects a creator below root; that creator then reads the rest of
    // the stream as the spline body.
    std::unique_ptr<Qo::Spline3_float> spline(
        Qo::createFromStream<Qo::Spline3_float_creator>(root, stream, noMeta()));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(&spline->getTypeInfo(), bezier);
    EXPECT_EQ(spline->getByT_float(0.5f), Point3_float(10, 20, 30));
}

} // namespace
