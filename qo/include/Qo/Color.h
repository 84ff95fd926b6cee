#pragma once

// Colours as plain values.

namespace Qo {

// Three 32-bit floats; table data keeps them in 0 to 255.
struct ColorRgb3f {
    float r;
    float g;
    float b;

    bool operator==(const ColorRgb3f& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const ColorRgb3f& other) const { return !(*this == other); }
};

} // namespace Qo
