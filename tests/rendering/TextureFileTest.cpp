// The three texture readers together: selection by content through sloadTexture, and
// every prefix of every writer file.

#include "Qo/BitmapLoaders.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Qop.h"
#include "Qo/Texture.h"

#include "support/CountingNew.h"
#include "support/FakeInputStream.h"
#include "support/TestSupport.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using qotest::DdsWriter;
using qotest::TextureBytes;
using qotest::TgaWriter;

// One writer output and how its reader treats a short read; what labels the failure messages,
// together with the prefix length.
struct WriterFile {
    const char* what;
    TextureBytes bytes;
    bool mustSucceedReads; // DDS and TGA read through the stream's must-succeed readers
};

// Builds the whole set anew for each call. The colour-mapped TGA is prepared as a named object
// because its map and id are set in separate steps before file() is called; the other entries are
// written in one expression.
std::vector<WriterFile> writerFiles() {
    // The run-length stream must describe exactly the four pixels of the 2 x 2 image: a run of
    // three pixels of four bytes, then one raw pixel (4 bytes at 4 per pixel).
    TextureBytes packets = qotest::tgaRunPacket(3, {1, 2, 3, 4});
    const TextureBytes raw = qotest::tgaRawPacket(TextureBytes(4, 9), 4);
    packets.insert(packets.end(), raw.begin(), raw.end());
    TgaWriter mapped(2, 2, 24, 2, 0x08);
    mapped.colourMap(3, 16);
    mapped.id = {'i', 'd'};
    return {
        {"qot DXT5", qotest::qotPlaneFile(68, 8, 8, 4, qotest::patternPixels(38, 8, 8, 4)), false},
        {"qot DXT1", qotest::qotPlaneFile(64, 8, 4, 2, qotest::patternPixels(34, 8, 4, 2)), false},
        {"qot code 24", qotest::qotPlaneFile(24, 2, 2, 2, qotest::patternPixels(28, 2, 2, 2)), false},
        {"qot RGBA", qotest::qotPlaneFile(22, 2, 2, 1, qotest::patternPixels(32, 2, 2, 1)), false},
        {"qot cube", qotest::qotCubeFile(64, 4, 2, TextureBytes(6 * 16, 3)), false},
        {"DDS DXT1 mips", DdsWriter::dxt(1, 8, 8).mips(4).file(qotest::patternPixels(34, 8, 8, 4)), true},
        {"DDS DXT3", DdsWriter::dxt(3, 4, 4).file(TextureBytes(16, 5)), true},
        {"DDS BGRA", DdsWriter::bgra32(2, 2).file(TextureBytes(16, 5)), true},
        {"DDS cube", DdsWriter::dxt(5, 4, 4).cube(0x21).file(TextureBytes(32, 5)), true},
        {"TGA plain", TgaWriter(2, 2, 32).file(TextureBytes(16, 6)), true},
        {"TGA run-length", TgaWriter(2, 2, 32, 10).file(packets), true},
        {"TGA colour map", mapped.file(TextureBytes(12, 6)), true},
    };
}

TEST(TextureFiles, EveryWriterFileLoadsAndEveryPrefixGivesNullWithoutALeak) {
    for (const WriterFile& file : writerFiles()) {
        {
            // The complete file has to load first, otherwise the null results for its prefixes
            // below would prove nothing.
            Qo::MemoryInputStream whole(file.bytes.data(), int(file.bytes.size()));
            std::unique_ptr<Qo::Texture> texture(Qo::BitmapLoader::sloadTexture(whole, nullptr, nullptr));
            ASSERT_NE(texture, nullptr) << file.what;
        }
        // n runs from the empty stream up to one byte short of the file, so a reader that ignores
        // a missing last byte fails here as well.
        for (size_t n = 0; n < file.bytes.size(); ++n) {
            qotest::CountingErrorHandler handler;
            Qo::MemoryInputStream stream(file.bytes.data(), int(n));
            stream.errorHandler = &handler;
            // Created after the handler and the stream, so what those allocate stays out of the
            // balance. Since the load returns null, whatever it allocated must have been released
            // by the time the counts are compared.
            qotest::AllocationCounter counter;
            EXPECT_EQ(Qo::BitmapLoader::sloadTexture(stream, nullptr, nullptr), nullptr)
                << file.what << " " << n;
            EXPECT_EQ(counter.allocations(), counter.deallocations()) << file.what << " " << n;
            // Past the bytes that identify the format, the short read is reported.
            const size_t identifying = file.bytes[0] == 'D' ? 4 : 3;
            // A DDS prefix must report from 4 bytes on, a TGA prefix from 3. Shorter prefixes of
            // these two satisfy neither branch, so nothing is claimed about their error count. The
            // qot files must stay silent at any length.
            if (file.mustSucceedReads && n >= identifying) {
                EXPECT_GE(handler.count, 1) << file.what << " " << n;
            } else if (!file.mustSucceedReads) {
                EXPECT_EQ(handler.count, 0) << file.what << " " << n;
            }
        }
    }
}

TEST(TextureFiles, TheEngineRegistersItsLoadersSoThatTheListReadsQotTgaDds) {
    // The loader list is global, so it is emptied first to keep earlier registrations out of the
    // comparison. The test leaves the three engine loaders registered.
    Qo::BitmapLoader::unregisterAll();
    Qo::BitmapLoader::registerEngineLoaders();
    std::vector<Qo::BitmapLoader*> list;
    for (Qo::BitmapLoader* l = Qo::BitmapLoader::m_loaders.head; l; l = l->next)
        list.push_back(l);
    // The qot loader leads with priority 100. TGA and DDS tie at 0, so their relative order comes
    // from registration and not from the priorities.
    EXPECT_EQ(list, (std::vector<Qo::BitmapLoader*>{&Qo::bitmapLoader_qo, &Qo::bitmapLoader_tga,
                                                    &Qo::bitmapLoader_dds}));
    EXPECT_EQ(Qo::bitmapLoader_qo.priority, 100);
    EXPECT_EQ(Qo::bitmapLoader_tga.priority, 0);
    EXPECT_EQ(Qo::bitmapLoader_dds.priority, 0);
}

TEST(TextureFiles, AFailedDdsLoadIsNotFollowedByAnotherLoader) {
    // "DDS " then a valid TGA header: DDS accepts and fails; nothing else is asked.
    TextureBytes bytes = {'D', 'D', 'S', ' '};
    // A complete 1 x 1 image of three bytes follows the four signature bytes, so a loader asked
    // next at that position would have something to load and the result would not be null.
    const TextureBytes tga = TgaWriter(1, 1, 24).file({1, 2, 3});
    bytes.insert(bytes.end(), tga.begin(), tga.end());
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    EXPECT_EQ(Qo::BitmapLoader::sloadTexture(stream, nullptr, nullptr), nullptr);
}

// Loads by file name go through the global file system and qop manager, which outlive a single
// test. The fixture therefore sizes them only while they are still empty, and closes the cached
// files after each test, before dir is destroyed.
class TextureFileNames : public testing::Test {
protected:
    qotest::TempDir dir;
    void SetUp() override {
        if (Qo::fileSystem_default.fileInputNodes.count == 0)
            Qo::fileSystem_default.setNMaxOpenedFiles(16);
        if (Qo::qopManager.nodes.count == 0)
            Qo::qopManager.setSize(16);
    }
    void TearDown() override { Qo::fileSystem_default.closeCached(); }
    // Returns the full path, which is what the loader is given and what the texture's name is
    // compared with. Binary mode keeps the bytes from being translated on platforms that convert
    // line ends.
    std::string write(const std::string& name, const TextureBytes& bytes) {
        FILE* f = std::fopen(dir.file(name).c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return dir.file(name);
    }
};

// Each extension contradicts its content: x.tga holds a DDS, y.dds a TGA and z.tga a qot cube. The
// cube needs 48 bytes, six faces of one 8-byte DXT1 block.
TEST_F(TextureFileNames, TheContentPicksTheLoaderNotTheName) {
    const struct {
        const char* name;
        TextureBytes bytes;
        unsigned target;
        int format;
    } cases[] = {
        {"x.tga", DdsWriter::dxt(1, 4, 4).file(TextureBytes(8, 1)), Qo::GlTarget_Texture2D,
         Qo::PixelFormat_DXT1},
        {"y.dds", TgaWriter(1, 1, 24).file({1, 2, 3}), Qo::GlTarget_Texture2D, Qo::PixelFormat_RGB888},
        {"z.tga", qotest::qotCubeFile(64, 4, 1, TextureBytes(48)), Qo::GlTarget_TextureCubeMap,
         Qo::PixelFormat_DXT1},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.name, c.bytes);
        std::unique_ptr<Qo::Texture> texture(
            Qo::BitmapLoader::sloadTexture(Qo::PureString(path.c_str()), nullptr, nullptr));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->target, c.target);
        // The format is read through the concrete class, so the casts find out which of the two
        // was created; the cube is used when the plane cast gives null.
        const auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture.get());
        const auto* cube = dynamic_cast<Qo::CubeTexture*>(texture.get());
        EXPECT_EQ(int(plane ? plane->format : cube->format), c.format) << c.name;
        // The text is compared by its stated length, and the name must be the whole path including
        // the misleading extension.
        EXPECT_EQ(std::string(texture->name.getText(), size_t(texture->name.getLength())), path);
    }
}

} // namespace
