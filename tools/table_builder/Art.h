#pragma once

// Pictures from SVG: rendered by librsvg into a cairo image of the asked size, then written
// as the engine's texture file (RGBA, 8 bits a channel) with every mipmap level down to 1 x 1.

#include <cstdint>
#include <string>
#include <vector>

namespace tablebuilder {

using Bytes = std::vector<uint8_t>;

// Straight (not premultiplied) RGBA rows, top row first. Throws BuildError naming `where`
// (and the file) when the SVG does not parse or draw.
std::vector<uint8_t> renderSvg(const std::string& path, int width, int height, const std::string& where);
// The texture file of the pixels with its mipmap chain.
Bytes mipmappedTexture(const std::vector<uint8_t>& rgba, int width, int height);

} // namespace tablebuilder
