/*
 * Compares a rendered image with a stored PNG, tolerating small channel differences and a limited
 * number of wrong pixels. Pixels are read from the frame buffer and turned top row first, the
 * order PNG files use, then matched one by one against the golden. A failure leaves image files
 * for inspection, while the update switch writes the golden and skips the comparison.
 */
#include "gui/support/GoldenImage.h"

#include "gui/support/ImageTolerance.h"
#include "support/FailureOutput.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace qotest {

namespace {

// GL delivers the bottom row first, so rows are mirrored: with height 3, image row 0 comes from
// row 2 of the read.
Image readBack(int x0, int y0, int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    const std::vector<Rgba> bottomUp = readPixels(x0, y0, width, height);
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = bottomUp[size_t(height - 1 - y) * size_t(width) + size_t(x)];
    return image;
}

} // namespace

Image readBackImage(int width, int height) {
    return readBack(0, 0, width, height);
}

// The viewport's origin is used too, so a viewport that does not start at 0, 0 is read from its
// own corner.
Image readBackImage() {
    GLint viewport[4] = {0, 0, 0, 0};
    Qo::gl->GetIntegerv(GL_VIEWPORT, viewport);
    return readBack(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Asks for four channels whatever the file holds, so the bytes fit Rgba directly. On failure the
// image is left unchanged.
bool readPng(const std::string& path, Image& image) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data)
        return false;
    image.width = w;
    image.height = h;
    image.pixels.resize(size_t(w) * size_t(h));
    std::memcpy(image.pixels.data(), data, image.pixels.size() * 4);
    stbi_image_free(data);
    return true;
}

// The last argument is the row stride in bytes, four per pixel with no padding.
bool writePng(const std::string& path, const Image& image) {
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) !=
           0;
}

namespace {

// The channels arrive as int, so the difference can go negative before abs instead of wrapping.
bool channelNear(int a, int b) {
    return std::abs(a - b) <= imageChannelTolerance;
}

bool pixelMatches(const Rgba& a, const Rgba& b) {
    return channelNear(a.r, b.r) && channelNear(a.g, b.g) && channelNear(a.b, b.b) && channelNear(a.a, b.a);
}

} // namespace

::testing::AssertionResult matchesGoldenImage(const Image& actual, const std::string& goldenFolder,
                                              const std::string& name) {
    const std::string goldenPath = goldenFolder + "/" + name + ".png";
    const char* update = std::getenv("QO_UPDATE_GOLDENS");
    // Only the exact value "1" switches to rewriting; the check then succeeds without comparing
    // anything.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(goldenFolder);
        if (!writePng(goldenPath, actual))
            return ::testing::AssertionFailure() << "cannot rewrite " << goldenPath;
        return ::testing::AssertionSuccess();
    }
    const std::string actualPath = failureOutputPath(name + ".actual.png");
    Image golden;
    // A missing golden fails the test, and the actual image is kept so that it can be looked at.
    if (!readPng(goldenPath, golden)) {
        writePng(actualPath, actual);
        return ::testing::AssertionFailure()
               << "no golden " << goldenPath << "; the actual image is in " << actualPath;
    }
    // Must come before the loop, which uses the actual image's coordinates to index the golden as
    // well.
    if (golden.width != actual.width || golden.height != actual.height) {
        writePng(actualPath, actual);
        return ::testing::AssertionFailure()
               << name << ": the golden is " << golden.width << " x " << golden.height << ", the image "
               << actual.width << " x " << actual.height << "; the actual image is in " << actualPath;
    }
    // Copied for its size; the loop overwrites each pixel.
    Image diff = golden;
    long misses = 0;
    std::ostringstream first;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const Rgba& a = actual.at(x, y);
            const Rgba& g = golden.at(x, y);
            Rgba& d = diff.at(x, y);
            if (pixelMatches(a, g)) {
                // Matching pixels dimmed to grey, so the misses stand out.
                const uint8_t grey = uint8_t((g.r + g.g + g.b) / 12);
                // Dividing the sum by 12 gives a quarter of the mean: white becomes 765 / 12 = 63.
                d = Rgba{grey, grey, grey, 255};
                continue;
            }
            d = Rgba{255, 0, 0, 255};
            // Only the first five misses are listed, to keep the message short, but counting goes
            // on for the total.
            if (misses < 5)
                first << "\n  (" << x << ", " << y << ") is " << a << ", golden " << g;
            ++misses;
        }
    }
    const long pixels = long(actual.width) * long(actual.height);
    // Misses within the allowance pass and leave no files behind.
    if (misses <= allowedMismatches(pixels))
        return ::testing::AssertionSuccess();
    const std::string diffPath = failureOutputPath(name + ".diff.png");
    writePng(actualPath, actual);
    writePng(diffPath, diff);
    return ::testing::AssertionFailure()
           << name << ": " << misses << " of " << pixels << " pixels differ (at most "
           << allowedMismatches(pixels) << " may); first ones, from the top left:" << first.str()
           << "\n  actual image: " << actualPath << "\n  difference (misses red): " << diffPath;
}

} // namespace qotest
