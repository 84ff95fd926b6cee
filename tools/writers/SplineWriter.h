#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qotest {

// One cubic segment: x c0..c3, y c0..c3, z c0..c3.
using SplineSegment = std::array<float, 12>;

// The serialised form of a Bezier spline as it sits in a model after its type id: a u32
// count and the segments, little-endian. `count` overrides the stored count (-1: the real one).
std::vector<uint8_t> writeBezierSpline(const std::vector<SplineSegment>& segments, int64_t count = -1);

} // namespace qotest
