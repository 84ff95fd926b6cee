#pragma once

// Local matrices for the transformable records of test models (row by row, the rows the
// axes, row 3 the translation).

#include "Qo/Math.h"

#include <array>

namespace qotest {

using Matrix16 = std::array<float, 16>;

// Uniform scale s about the origin, then the translation.
inline Matrix16 placed(float x, float y, float z, float s = 1) {
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, x, y, z, 1};
}

inline Matrix16 toArray(const Qo::Matrix_float& m) {
    Matrix16 out;
    for (int i = 0; i < 16; ++i)
        out[size_t(i)] = m.m[i];
    return out;
}

inline float rowLength(const Qo::Matrix_float& m, int row) {
    return m.getRow3(row).length();
}

} // namespace qotest
