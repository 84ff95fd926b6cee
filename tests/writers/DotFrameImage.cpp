/*
 * Enlarges a dot buffer into an RGB image, picking each pixel's colour from its dot's value, and
 * reports whether the PNG could be written.
 */
#include "writers/DotFrameImage.h"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace qotest {

bool writeDotFramePng(const unsigned char* dots, const std::string& path) {
    constexpr int columns = 128, rows = 32, scale = 4;
    constexpr int width = columns * scale, height = rows * scale;
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division maps each 4 x 4 block to one dot: pixel x = 5, y = 9 reads dots[2 *
            // 128 + 1], so dots must hold 4096 bytes.
            const unsigned char v = dots[(y / scale) * columns + x / scale];
            unsigned char* p = &pixels[(size_t(y) * width + x) * 3];
            p[0] = v == 0 ? 40 : v == 1 ? 128 : 255;
            p[1] = v == 0 ? 40 : v == 1 ? 128 : v == 2 ? 255 : 0;
            p[2] = v == 0 ? 40 : v == 1 ? 128 : 255;
        }
    }
    return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
}

} // namespace qotest
