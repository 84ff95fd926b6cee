#pragma once

#include "Qo/Math.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

class InputStream;
// The meta tables of the model being loaded; splines only pass them through.
class ModelMeta;

class Spline3_float;
class BezierSpline3_float;

// Builds a spline of one type from a model stream. The family's root creator cannot
// create anything (the root class is abstract).
class Spline3_float_creator {
public:
    virtual ~Spline3_float_creator() {}
    virtual Spline3_float* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// A 3-D curve evaluated by a global parameter t in [0, 1]. Type id 0x10000.
class Spline3_float : public TypeInfoableRoot<65536, Spline3_float, Spline3_float_creator> {
public:
    static constexpr const char* m_typeName = "Spline3_float";

    Spline3_float() {}
    // Nothing of the curve's own is stored in a model before its implementation's data.
    Spline3_float(InputStream&, ModelMeta&) {}
    virtual ~Spline3_float() {}

    // A new copy, owned by the caller.
    virtual Spline3_float* clone() const = 0;
    virtual Point3_float getByT_float(float t) const = 0;
};

class BezierSpline3_float_creator;

// A chain of cubic segments in power basis; each covers an equal share 1/n of t.
// Type id 0x10001.
class BezierSpline3_float
    : public TypeInfoableDerived<65537, Spline3_float, BezierSpline3_float, BezierSpline3_float_creator> {
public:
    static constexpr const char* m_typeName = "BezierSpline3_float";

    // Per axis c0 + c1 u + c2 u^2 + c3 u^3.
    struct Segment {
        float x[4];
        float y[4];
        float z[4];
    };

    Segment* segments;
    int32_t count;

    BezierSpline3_float() : segments(nullptr), count(0) {}
    BezierSpline3_float(InputStream&, ModelMeta&) : segments(nullptr), count(0) {}
    ~BezierSpline3_float() override;
    BezierSpline3_float(const BezierSpline3_float&) = delete;
    BezierSpline3_float& operator=(const BezierSpline3_float&) = delete;

    // Reads the segment count (u32) and the segments, little-endian; the array is
    // reallocated only when the count changes. A count that the stream cannot hold fails
    // the stream and leaves the spline empty. False when the stream has failed.
    bool load_(InputStream& stream, ModelMeta& meta);

    Spline3_float* clone() const override;
    // t is clamped to [0, 1]; an empty spline gives the origin.
    Point3_float getByT_float(float t) const override;
};

class BezierSpline3_float_creator : public Spline3_float_creator {
public:
    // A new spline read from the stream, or null when the data are bad.
    BezierSpline3_float* create(InputStream& stream, ModelMeta& meta) const override;
};

} // namespace Qo
