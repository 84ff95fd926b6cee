/*
 * Builds eight presets of twelve RGBA colours at compile time and copies one on request into a
 * palette's own buffer. Table and buffer share one 48-byte layout, so the copy is a single memcpy.
 * A new palette's bytes are not initialised, so colours must be written before they are read.
 */
#include "DotMatrix/dotmatrix_palette.h"

#include <cstring>

namespace {

constexpr uint32_t shades[8][3] = {
    {0x333300, 0x999900, 0xFFFF00}, {0x330033, 0x990099, 0xFF00FF}, {0x003333, 0x009999, 0x00FFFF},
    {0x003311, 0x009933, 0x00FF66}, {0x111133, 0x333399, 0x6666FF}, {0x331100, 0x993300, 0xFF6600},
    {0x113300, 0x339900, 0x66FF00}, {0x331111, 0x993333, 0xFF6666},
};

// Shade s of a preset: 0 black, 1 dark, 2 middle, 3 bright.
constexpr uint32_t shade(int preset, int s) {
    return s <= 0 ? 0 : shades[preset][s - 1];
}

// centre s(v+1) FF, edge s(v) D0, corner s(v-1) C8, flat s(v) C8.
constexpr DotMatrixColorTable build() {
    DotMatrixColorTable t{};
    for (int p = 0; p < 8; ++p) {
        for (int v = 0; v < 3; ++v) {
            // Value v = 2 of preset 0 gives centre FFFF00, edge 999900, corner 333300 and flat
            // 999900. For v = 0 the corner asks for shade -1, which shade turns into black.
            const uint32_t rgb[4] = {shade(p, v + 1), shade(p, v), shade(p, v - 1), shade(p, v)};
            const uint8_t alpha[4] = {0xFF, 0xD0, 0xC8, 0xC8};
            for (int role = 0; role < 4; ++role) {
                uint8_t* c = t.colours[p][4 * v + role];
                c[0] = uint8_t(rgb[role] >> 16);
                c[1] = uint8_t(rgb[role] >> 8);
                c[2] = uint8_t(rgb[role]);
                c[3] = alpha[role];
            }
        }
    }
    return t;
}

} // namespace

extern constexpr DotMatrixColorTable DotMatrixColors = build();

DotMatrixPalette::DotMatrixPalette() : colours(new uint8_t[colourCount * 4]) {}

DotMatrixPalette::~DotMatrixPalette() {
    delete[] colours;
}

void copyDotMatrixPreset(DotMatrixPalette& palette, int preset) {
    // Keeps the index inside the table: -3 gives 0 and 12 gives 7.
    const int p = preset < 0 ? 0 : preset > 7 ? 7 : preset;
    std::memcpy(palette.colours, DotMatrixColors[p], DotMatrixPalette::colourCount * 4);
}
