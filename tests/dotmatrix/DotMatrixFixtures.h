#pragma once

// Fixtures of the dot-matrix suite: images and fonts loaded from the test writer's bytes,
// and the clean-up of the process-wide image repository and the game allocator.

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Qo/InputStream.h"
#include "writers/DotMatrixWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qotest {

// Every test ends with the repository forgotten and the allocator emptied, as the main
// menu does after a table: in the destructor, after the derived fixture's devices died.
class DotMatrixTest : public ::testing::Test {
protected:
    ~DotMatrixTest() override {
        dotMatrixImageRepository.destroy();
        gameAllocator.destroy();
    }
};

// An image read from one record (border -1 plain, else outlined).
inline std::unique_ptr<DotMatrixImage> loadImage(const std::vector<uint8_t>& bytes, int border) {
    auto image = std::make_unique<DotMatrixImage>();
    image->border = border;
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(image->loadableLoad(Qo::PureString("image"), stream, nullptr));
    return image;
}
inline std::unique_ptr<DotMatrixImage> plainImage(const DotRows& rows) {
    DotMatrixWriter w;
    w.image(rows, false);
    return loadImage(w.bytes, -1);
}

// The image's values as rows of '0'..'3'.
inline DotRows imageRows(const DotMatrixImage& image) {
    DotRows rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x)
            row += char('0' + image.valueAt(x, y));
        rows.push_back(row);
    }
    return rows;
}

inline bool loadFile(Qo::Loadable& loadable, const std::vector<uint8_t>& bytes, const char* name = "file") {
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    return loadable.loadableLoad(Qo::PureString(name), stream, nullptr);
}

inline std::vector<unsigned short> ucs2(const std::string& s) {
    std::vector<unsigned short> out;
    for (char c : s)
        out.push_back((unsigned char)c);
    return out;
}

} // namespace qotest
