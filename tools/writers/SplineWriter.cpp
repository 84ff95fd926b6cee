/*
 * Serialises spline segments as a count followed by twelve raw float bit patterns per segment,
 * with no padding.
 */
#include "writers/SplineWriter.h"

#include <cstring>

namespace qotest {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

std::vector<uint8_t> writeBezierSpline(const std::vector<SplineSegment>& segments, int64_t count) {
    std::vector<uint8_t> out;
    putU32(out, uint32_t(count < 0 ? int64_t(segments.size()) : count));
    for (const SplineSegment& s : segments)
        for (float f : s) {
            uint32_t bits;
            // Copies the bits unchanged, so NaN payloads and negative zero survive; a cast would
            // convert the value.
            std::memcpy(&bits, &f, 4);
            putU32(out, bits);
        }
    return out;
}

} // namespace qotest
