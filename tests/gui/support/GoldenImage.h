#pragma once

// Screens checked against PNG goldens under tests/gui/goldens/. A mismatch names the image,
// how many pixels missed and where the first ones are, and writes the actual image
// ("<name>.actual.png") and a difference map ("<name>.diff.png", missed pixels red) into
// "golden-failures/" beside the test program (support/FailureOutput.h). With QO_UPDATE_GOLDENS=1 (the
// project's golden switch, never set in CI) the golden is rewritten instead.

#include "support/gl/HeadlessGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qotest {

// RGBA, row 0 at the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The bound frame buffer's pixels of [0, width) x [0, height), turned so that row 0 is the top;
// without a size, those of the current viewport.
Image readBackImage(int width, int height);
Image readBackImage();

bool readPng(const std::string& path, Image& image);
bool writePng(const std::string& path, const Image& image);

// The image against the golden of that file name (".png" added) in the folder.
::testing::AssertionResult matchesGoldenImage(const Image& actual, const std::string& goldenFolder,
                                              const std::string& name);

} // namespace qotest

// ExpectImage(name) reads back the current viewport of the bound frame buffer,
// ExpectImage(name, width, height) the block [0, width) x [0, height), and compares it with
// tests/gui/goldens/<name>.png.
#define QO_EXPECT_IMAGE_1(name)                                                                              \
    EXPECT_TRUE(::qotest::matchesGoldenImage(::qotest::readBackImage(), QO_GUI_GOLDENS, name))
#define QO_EXPECT_IMAGE_3(name, width, height)                                                               \
    EXPECT_TRUE(::qotest::matchesGoldenImage(::qotest::readBackImage(width, height), QO_GUI_GOLDENS, name))
#define QO_EXPECT_IMAGE_PICK(a, b, c, chosen, ...) chosen
#define ExpectImage(...)                                                                                     \
    QO_EXPECT_IMAGE_PICK(__VA_ARGS__, QO_EXPECT_IMAGE_3, QO_EXPECT_IMAGE_TAKES_ONE_OR_THREE,                 \
                         QO_EXPECT_IMAGE_1)                                                                  \
    (__VA_ARGS__)
