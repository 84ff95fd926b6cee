// Seeds of fuzz/texture_decompress: a header (format, width, height, levels, cube flag) and
// blocks from the test-only block writer.

#include "corpus/Corpus.h"
#include "writers/TextureBlockWriter.h"

namespace {

// Width, height and level count are stored minus one, so 8 goes in as 7 and a byte can stand for 1
// to 256. A zero argument would wrap to 255 and describe a 256 wide image.
std::vector<uint8_t> seed(uint8_t format, uint8_t width, uint8_t height, uint8_t levels, bool cube,
                          const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> bytes = {format, uint8_t(width - 1), uint8_t(height - 1), uint8_t(levels - 1),
                                  uint8_t(cube)};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

qotest::CorpusGenerator textureSeeds("texture_decompress", [](const std::string& dir) {
    using namespace qotest;
    const TextureBytes dxt1 = dxtColourBlock(0xFFFF, 0x0000, cyclingIndices(4));
    const TextureBytes alpha = dxt5AlphaBlock(255, 0, cyclingIndices(8));
    const TextureBytes dxt5 = concat({alpha, dxt1});
    const TextureBytes etc1 = {0x86, 0x86, 0x86, 0x2B, 0x00, 0x00, 0x00, 0x40};
    // The 8 by 8 level takes four 4 by 4 blocks and the 4 by 4 level below it one more, hence
    // five.
    writeSeed(dir, "dxt1", seed(34, 8, 8, 2, false, concat({dxt1, dxt1, dxt1, dxt1, dxt1})));
    writeSeed(dir, "dxt5_swapped", seed(59, 4, 4, 1, false, swapWords(dxt5)));
    // Two blocks cover 8 by 4. The second is spelled out as its alpha half and its colour half,
    // which gives the same bytes as dxt5.
    writeSeed(dir, "dxt5_morton", seed(73, 8, 4, 1, false, concat({dxt5, alpha, dxt1})));
    writeSeed(dir, "bc5", seed(39, 4, 4, 1, false, concat({alpha, alpha})));
    writeSeed(dir, "etc1", seed(48, 4, 4, 1, false, etc1));
    writeSeed(dir, "etc1_tiled",
              seed(77, 8, 8, 1, false, concat({etc1, etc1, etc1, etc1, etc1, etc1, etc1, etc1})));
    // 8 * 8 pixels of 4 bytes make 256.
    writeSeed(dir, "rgba_tiled", seed(75, 8, 8, 1, false, TextureBytes(256, 0x5A)));
    // 16 * 4 pixels of 3 bytes make 192.
    writeSeed(dir, "rgb_mipmaps", seed(24, 16, 4, 1, false, TextureBytes(192, 0x33)));
    // One block for each of the six cube faces.
    writeSeed(dir, "cube_dxt1", seed(34, 4, 4, 1, true, concat({dxt1, dxt1, dxt1, dxt1, dxt1, dxt1})));
});

} // namespace
