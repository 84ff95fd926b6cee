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

// Four floats: red, green, blue, alpha.
struct ColorRgba4f {
    float r;
    float g;
    float b;
    float a;

    bool operator==(const ColorRgba4f& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Four bytes: red, green, blue, alpha.
struct ColorRgba4u8 {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

} // namespace Qo
