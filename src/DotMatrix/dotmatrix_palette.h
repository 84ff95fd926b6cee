#pragma once

// The colours of the three visible dot values and the eight presets they come from.

#include "DotMatrix/dotmatrix_misc.h"

#include <cstdint>

// Twelve colours, bytes red, green, blue, alpha; group v (colours 4v to 4v + 3) for dot
// value v in the roles centre, edge, corner, flat.
class DotMatrixPalette : public DmxSafeDump::Node {
public:
    static constexpr int colourCount = 12;
    enum Role { Centre = 0, Edge = 1, Corner = 2, Flat = 3 };

    uint8_t* colours; // colourCount * 4 bytes

    DotMatrixPalette();
    ~DotMatrixPalette() override;
    DotMatrixPalette(const DotMatrixPalette&) = delete;
    DotMatrixPalette& operator=(const DotMatrixPalette&) = delete;
};

// The eight presets, in the palette's order and byte layout; built at compile time from
// three shades of each hue.
struct DotMatrixColorTable {
    uint8_t colours[8][DotMatrixPalette::colourCount][4];
    const uint8_t (&operator[](int preset) const)[DotMatrixPalette::colourCount][4] {
        return colours[preset];
    }
};
extern const DotMatrixColorTable DotMatrixColors;

// Copies preset max(0, min(preset, 7)) into the palette.
void copyDotMatrixPreset(DotMatrixPalette& palette, int preset);
