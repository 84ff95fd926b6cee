/*
 * Loads, copies and evaluates a curve made of cubic segments that each hold four polynomial
 * coefficients per axis, constant term first. The creator builds an object and lets load_ fill it;
 * getByT_float then maps a parameter from 0 to 1 evenly onto the segments.
 */
#include "Qo/Spline.h"

#include <cmath>
#include <cstring>

#include "Qo/InputStream.h"

namespace Qo {

namespace {

// Three axes of four floats with four bytes each, 48 in all.
constexpr int segmentBytes = 12 * 4;

} // namespace

BezierSpline3_float::~BezierSpline3_float() {
    delete[] segments;
}

bool BezierSpline3_float::load_(InputStream& stream, ModelMeta&) {
    uint32_t n = stream.fread_u32();
    if (stream.hasFailed()) {
        delete[] segments;
        segments = nullptr;
        count = 0;
        return false;
    }
    // The count comes from the file: never allocate more than the stream can deliver.
    if (!stream.holdsItems(n, segmentBytes)) {
        delete[] segments;
        segments = nullptr;
        count = 0;
        return false;
    }
    // An array of the right size is reused and overwritten in place.
    if (int32_t(n) != count) {
        delete[] segments;
        segments = n ? new Segment[n] : nullptr;
        count = int32_t(n);
    }
    for (int32_t i = 0; i < count; ++i) {
        Segment& s = segments[i];
        for (float& v : s.x)
            v = stream.fread_float();
        for (float& v : s.y)
            v = stream.fread_float();
        for (float& v : s.z)
            v = stream.fread_float();
    }
    // A failure partway leaves the segments partly filled, so the caller must discard the object,
    // as create does.
    return !stream.hasFailed();
}

// The caller owns the copy. An empty spline is copied without an array.
Spline3_float* BezierSpline3_float::clone() const {
    BezierSpline3_float* copy = new BezierSpline3_float;
    if (count > 0) {
        copy->segments = new Segment[size_t(count)];
        std::memcpy(copy->segments, segments, sizeof(Segment) * size_t(count));
        copy->count = count;
    }
    return copy;
}

Point3_float BezierSpline3_float::getByT_float(float t) const {
    if (count <= 0)
        return Point3_float(0, 0, 0);
    if (!(t >= 0)) // also NaN
        t = 0;
    if (t > 1)
        t = 1;
    // With 4 segments, t = 0.6 gives 2.4: segment 2 at u = 0.4. For t = 1 the index equals count,
    // so the last segment is taken at u = 1, where the polynomial is the sum of its coefficients.
    float nt = float(count) * t;
    int i = int(std::floor(nt));
    if (i >= count) {
        const Segment& s = segments[count - 1];
        return Point3_float(s.x[0] + s.x[1] + s.x[2] + s.x[3], s.y[0] + s.y[1] + s.y[2] + s.y[3],
                            s.z[0] + s.z[1] + s.z[2] + s.z[3]);
    }
    float u = nt - float(i);
    const Segment& s = segments[i];
    return Point3_float(((s.x[3] * u + s.x[2]) * u + s.x[1]) * u + s.x[0],
                        ((s.y[3] * u + s.y[2]) * u + s.y[1]) * u + s.y[0],
                        ((s.z[3] * u + s.z[2]) * u + s.z[1]) * u + s.z[0]);
}

BezierSpline3_float* BezierSpline3_float_creator::create(InputStream& stream, ModelMeta& meta) const {
    BezierSpline3_float* spline = new BezierSpline3_float(stream, meta);
    if (!spline->load_(stream, meta)) {
        delete spline;
        return nullptr;
    }
    return spline;
}

} // namespace Qo

QO_REGISTER_TYPE_ROOT(65536, Qo::Spline3_float, Qo::Spline3_float_creator)
QO_REGISTER_TYPE_DERIVED(65537, Qo::Spline3_float, Qo::BezierSpline3_float, Qo::BezierSpline3_float_creator)
