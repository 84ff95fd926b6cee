// Opening and closing the engine: the arguments, the standard streams' buffering, the file
// system's and package manager's sizes, and what closing releases.

#include "FlowFixtures.h"

#include "Qo/FileSystem.h"
#include "Qo/FilenameNormalizer.h"
#include "Qo/Log.h"
#include "Qo/OutputStream.h"
#include "Qo/Qop.h"
#include "Qo/System.h"
#include "Qo/TypeRegistry.h"

#include "support/RecordingOutputStream.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string text(const Qo::PureString& s) {
    return std::string(s.getText(), size_t(s.getLength()));
}

TEST(SystemStartUp, KeepsTheArgumentsSizesTheFilesAndBuffersTheStreamsUntilShutDown) {
    const std::string baseBefore = text(Qo::FilenameNormalizer::getBaseDirectory());
    qotest::Journal journal;
    qotest::TempDir dir;

    char a0[] = "/opt/pinball/bin/pinball", a1[] = "--table", a2[] = "";
    char* first[] = {a0, a1, a2};
    Qo::initializeSystem(3, first);
    ASSERT_EQ(Qo::system.arguments.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Qo::system.arguments[i].getText(), first[i]);
        EXPECT_EQ(Qo::system.arguments[i].getLength(), int(std::strlen(first[i])));
    }
    const Qo::PureString* views = Qo::system.arguments.items;
    char b0[] = "/usr/games/qo", b1[] = "x", b2[] = "yy";
    char* second[] = {b0, b1, b2};
    Qo::initializeSystem(3, second);
    EXPECT_EQ(Qo::system.arguments.items, views); // the same count reuses the array
    EXPECT_EQ(Qo::system.arguments[2].getText(), b2);
    EXPECT_EQ(Qo::system.arguments[2].getLength(), 2);
    EXPECT_EQ(text(Qo::FilenameNormalizer::getBaseDirectory()), "/usr/games/");
    EXPECT_EQ(Qo::fileSystem_default.fileInputNodes.getCount(), 1024);
    EXPECT_EQ(Qo::qopManager.nodes.getCount(), 16);

    // The buffers start-up gave the two streams, written into recorders.
    EXPECT_EQ(Qo::bostr.target, &Qo::ostr);
    EXPECT_EQ(Qo::bestr.target, &Qo::estr);
    qotest::RecordingOutputStream out, err;
    Qo::bostr.target = &out;
    Qo::bestr.target = &err;
    Qo::bostr.write(Qo::PureString("a line"));
    EXPECT_EQ(out.text(), "");
    Qo::bostr.write(Qo::PureString(" ends\n"));
    EXPECT_EQ(out.text(), "a line ends\n");
    Qo::bestr.write(Qo::PureString("an error\n"));
    EXPECT_EQ(err.text(), "");
    const std::string filler(1020, 'e');
    Qo::bestr.write(filler.c_str(), int(filler.size()));
    EXPECT_EQ(err.text().size(), 1024u); // the full buffer went out
    Qo::bestr.write(Qo::PureString("tail"));

    // What closing releases: an open package, textures, materials.
    qotest::PackageWriter package;
    package.add("entry.bin", std::string("bytes"));
    ASSERT_TRUE(package.write(dir.file("p.qop")));
    Qo::InputStream* entry =
        Qo::fileSystem_default.eopen(Qo::PureString(dir.file("p.qop|entry.bin").c_str()));
    ASSERT_NE(entry, nullptr);
    Qo::fileSystem_default.close(*entry); // the package stays open for the next entry
    Qo::bitmapRepository.shutdown();      // other tests leave free slots behind
    Qo::bitmapRepository.initialize();
    Qo::bitmapRepository.add(*new qotest::RecordingTexture(journal, "texture"), false);
    Qo::materialRepository.add(*new qotest::RecordingMaterial(journal, "material"), false);

    Qo::shutdownSystem();
    EXPECT_EQ(Qo::qopManager.nodes.getCount(), 0);
    EXPECT_EQ(Qo::fileSystem_default.fileInputNodes.getCount(), 0);
    EXPECT_EQ(Qo::bitmapRepository.nTextures(), 0);
    EXPECT_EQ(Qo::bitmapRepository.missingTexture, nullptr);
    EXPECT_EQ(Qo::materialRepository.getSlotCount(), 0);
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"material deleted", "texture deleted"}));
    EXPECT_EQ(err.text(), "an error\n" + filler + "tail");
    EXPECT_EQ(Qo::bostr.target, nullptr);
    EXPECT_EQ(Qo::bestr.buffer, nullptr);

    // The other tests of this program expect linked registries and the old base directory.
    Qo::TypeInfo::update();
    Qo::Log::update();
    Qo::FilenameNormalizer::setProgramPath(Qo::PureString(baseBefore.c_str()));
}

} // namespace
