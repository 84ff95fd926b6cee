/*
 * Registers three corpus generators, one for each texture container, that build whole files with
 * the test writers. Each generator collects its files in a vector and hands it to writeAll, which
 * names them by position. A file added anywhere but at the end therefore renames the seeds after
 * it. Pixel data is mostly sized to match the header, so a change to a size, level count or face
 * mask needs a matching change to the pixels.
 */
#include "corpus/Corpus.h"
#include "writers/TextureFileWriter.h"

#include <string>

namespace {

using qotest::DdsWriter;
using qotest::TextureBytes;
using qotest::TgaWriter;

void writeAll(const std::string& directory, const std::vector<TextureBytes>& files) {
    for (size_t i = 0; i < files.size(); ++i)
        qotest::writeSeed(directory, "seed" + std::to_string(i), files[i]);
}

void qotSeeds(const std::string& directory) {
    std::vector<TextureBytes> files;
    // A regrouped file of each block group, code 24, plain codes and cubes.
    for (int code : {64, 68, 81, 96, 100}) {
        // The file code and the pixel format differ by an offset that depends on the code's range:
        // 64 gives 34, 68 gives 38, 81 gives 56, 96 gives 69 and 100 gives 73.
        const int format = code < 80 ? code - 30 : code < 96 ? code - 25 : code - 27;
        files.push_back(
            qotest::qotPlaneFile(uint32_t(code), 8, 8, 4, qotest::patternPixels(format, 8, 8, 4)));
    }
    // Five levels are the full chain of 16 by 8: 8 by 4, 4 by 2, 2 by 1 and 1 by 1 follow.
    files.push_back(qotest::qotPlaneFile(68, 16, 8, 5, qotest::patternPixels(38, 16, 8, 5)));
    files.push_back(qotest::qotPlaneFile(24, 4, 2, 3, qotest::patternPixels(28, 4, 2, 3)));
    files.push_back(qotest::qotPlaneFile(22, 2, 2, 2, qotest::patternPixels(32, 2, 2, 2)));
    files.push_back(qotest::qotPlaneFile(131, 4, 4, 1, qotest::patternPixels(43, 4, 4, 1)));
    TextureBytes faces;
    // Each face brings its own two levels before the next face starts.
    for (int face = 0; face < 6; ++face) {
        const TextureBytes one = qotest::patternPixels(34, 4, 4, 2, true);
        faces.insert(faces.end(), one.begin(), one.end());
    }
    files.push_back(qotest::qotCubeFile(64, 4, 2, faces));
    files.push_back(qotest::qotCubeFile(132, 2, 2, TextureBytes(6 * 2, 9)));
    writeAll(directory, files);
}

void ddsSeeds(const std::string& directory) {
    std::vector<TextureBytes> files;
    // DXT number n uses pixel format 33 + n, so 1 gives 34 and 5 gives 38.
    for (int n = 1; n <= 5; ++n)
        files.push_back(DdsWriter::dxt(n, 8, 4).mips(3).file(qotest::patternPixels(33 + n, 8, 4, 3)));
    // 32 bytes are the four 8-byte blocks of the 8 by 8 level alone, while the level count passed
    // is 4.
    files.push_back(DdsWriter::dxt(1, 8, 8).mips(4, false).file(TextureBytes(32, 4)));
    files.push_back(DdsWriter::bgra32(2, 2).mips(2).file(qotest::patternPixels(32, 2, 2, 2)));
    // The mask 0x3 names two faces, each one 16-byte block; 0x3F below names six faces of one
    // 4-byte pixel.
    files.push_back(DdsWriter::dxt(5, 4, 4).cube(0x3).file(TextureBytes(32, 7)));
    files.push_back(DdsWriter::bgra32(1, 1).cube(0x3F).file(TextureBytes(24, 7)));
    // The header alone of a large cube map that lists no face: a size bomb unless refused.
    files.push_back(DdsWriter::bgra32(8192, 8192).cube(0).file({}));
    writeAll(directory, files);
}

void tgaSeeds(const std::string& directory) {
    std::vector<TextureBytes> files;
    files.push_back(TgaWriter(4, 2, 32, 2, 0x28).file(TextureBytes(32, 5)));
    files.push_back(TgaWriter(3, 2, 24, 2, 0x08).file(TextureBytes(18, 5)));
    // A run of 5 and 3 raw pixels fill the 4 by 2 image, and the run crosses from the first row
    // into the second.
    TextureBytes packets = qotest::tgaRunPacket(5, {1, 2, 3});
    const TextureBytes raw = qotest::tgaRawPacket(TextureBytes(9, 4), 3);
    packets.insert(packets.end(), raw.begin(), raw.end());
    files.push_back(TgaWriter(4, 2, 24, 10, 0x08).file(packets));
    // The id and the colour map both sit ahead of the pixels, so a reader has to step over them to
    // find the run.
    TgaWriter mapped(2, 2, 32, 10, 0x28);
    mapped.colourMap(4, 24);
    mapped.id = {'s', 'e', 'e', 'd'};
    files.push_back(mapped.file(qotest::tgaRunPacket(4, {1, 2, 3, 4})));
    writeAll(directory, files);
}

qotest::CorpusGenerator qot("texture_qot", qotSeeds);
qotest::CorpusGenerator dds("texture_dds", ddsSeeds);
qotest::CorpusGenerator tga("texture_tga", tgaSeeds);

} // namespace
