#pragma once

// The dot-matrix display's files: fonts rasterised from a DejaVu font (off, dim or bright
// from the glyphs' coverage) or drawn dot by dot in a text file, and animations of 128 x 32
// frames, drawn from SVG files or made by a recipe (a text scrolled across, a flash, or a
// scene of layers: moving and changing pictures, texts, a turning beam, sparkles).

#include "table_builder/Layout.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tablebuilder {

struct DotFontGlyphs {
    int height = 0;
    std::map<uint16_t, std::pair<int, std::vector<std::string>>> glyphs; // code -> advance, rows
};

DotFontGlyphs rasteriseFont(const DotFontSpec& font);
std::vector<uint8_t> fontFile(const DotFontGlyphs& font);
// The animation's frames, rows of '0' (off), '1' (dim) and '2' (bright).
std::vector<std::vector<std::string>> animationFrames(const DotAnimationSpec& animation,
                                                      const std::string& folder,
                                                      const std::map<std::string, DotFontGlyphs>& fonts);
// The animation's movie file; the fonts are those of the table (a recipe's text uses one).
std::vector<uint8_t> animationFile(const DotAnimationSpec& animation, const std::string& folder,
                                   const std::map<std::string, DotFontGlyphs>& fonts);

} // namespace tablebuilder
