/*
 * Covers how file names become full paths and how a file stream buffers, seeks and reports errors.
 * Names without a leading slash are joined to a program directory shared by the whole process, so
 * tests that change it do so through a scope object that puts it back. The stream tests write a
 * real temporary file, open it and compare bytes, positions and error state. Two kinds of reading
 * are told apart: a soft read reports by its result, while the fread functions also mark the
 * stream as failed and call the error handler.
 */
#include "Qo/FilenameNormalizer.h"
#include "Qo/InputStream.h"
#include "support/FakeInputStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using qotest::CountingErrorHandler;

namespace {

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string str(const Qo::PureString& s) {
    // A null text pointer is replaced by an empty text, since std::string must not be built from
    // null.
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Points the program path into a folder for one test and restores it afterwards.
class ProgramDirectory {
public:
    explicit ProgramDirectory(const std::string& programPath)
        : m_saved(str(Qo::FilenameNormalizer::getBaseDirectory())) {
        Qo::FilenameNormalizer::setProgramPath(Qo::PureString(programPath.c_str()));
    }
    // setProgramPath keeps what stands before and including the last slash. The saved directory
    // ends in a slash or is empty, so passing it back restores it unchanged.
    ~ProgramDirectory() { Qo::FilenameNormalizer::setProgramPath(Qo::PureString(m_saved.c_str())); }

private:
    std::string m_saved;
};

} // namespace

TEST(FilenameNormalizer, RelativeNamesTakeTheProgramDirectoryAbsoluteOnesNot) {
    ProgramDirectory dir("/opt/game/bin/pinball");
    struct Case {
        const char* name;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"data/a.txt", "", "/opt/game/bin/data/a.txt"},
        {"/tmp/x", "", "/tmp/x"},
        {"", "", "/opt/game/bin/"},
        {"cfg", ".bak", "/opt/game/bin/cfg.bak"},
    };
    for (auto c : cases) {
        Qo::FilenameNormalizer n{Qo::ConstString(c.name), Qo::ConstString(c.suffix)};
        EXPECT_STREQ(n.getText(), c.expected);
        EXPECT_EQ(n.getLength(), int(std::strlen(c.expected)));
    }
}

TEST(FilenameNormalizer, ProgramPathWithoutSlashGivesNoBase) {
    ProgramDirectory dir("pinball");
    Qo::FilenameNormalizer n{Qo::ConstString("a.txt")};
    EXPECT_STREQ(n.getText(), "a.txt");
}

TEST(FilenameNormalizer, UpTo254CharactersStayInlineLongerGoToTheHeap) {
    ProgramDirectory dir("/p/x"); // base "/p/" is 3 characters
    for (int total : {253, 254, 255, 600}) {
        // The base takes 3 characters, so the name is made 3 shorter than the total under test.
        std::string name(size_t(total - 3), 'n');
        Qo::FilenameNormalizer n{Qo::ConstString(name.c_str())};
        EXPECT_EQ(n.getLength(), total);
        EXPECT_EQ(std::string(n.getText()), "/p/" + name);
        EXPECT_EQ(n.heap != nullptr, total > 254) << total;
    }
}

TEST(FileInputStream, OpensRelativeNamesFromTheProgramDirectory) {
    qotest::TempDir tmp;
    writeFile(tmp.file("a.bin"), {1, 2, 3});
    // The file "program" need not exist. Only its directory counts, which makes the temporary
    // folder the base.
    ProgramDirectory dir(tmp.file("program"));
    Qo::FileInputStream s;
    ASSERT_TRUE(s.open("a.bin"));
    s.allocateBuffer_(16);
    EXPECT_EQ(s.fread_u8(), 1);
    ASSERT_TRUE(s.close());
    EXPECT_EQ(s.descriptor, -1);
    // The same stream object is opened again, now by its absolute path, and must start at the
    // first byte.
    ASSERT_TRUE(s.open(Qo::ConstString(tmp.file("a.bin").c_str())));
    EXPECT_EQ(s.fread_u8(), 1);
}

TEST(FileInputStream, OpensPathsLongerThan254Characters) {
    qotest::TempDir tmp;
    std::string folder = tmp.path();
    // Each round adds a folder name of 60 characters, so the whole path passes 300 while no single
    // name grows too long for the file system.
    while (folder.size() < 300)
        folder += "/" + std::string(60, 'd');
    std::filesystem::create_directories(folder);
    std::string path = folder + "/file.bin";
    writeFile(path, {42});
    Qo::FileInputStream s;
    ASSERT_TRUE(s.open(Qo::ConstString(path.c_str())));
    EXPECT_EQ(s.fread_u8(), 42);
}

TEST(FileInputStream, MissingFileIsNotFoundAndFopenCallsTheHandler) {
    qotest::TempDir tmp;
    std::string path = tmp.file("missing.bin");
    Qo::FileInputStream s;
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    EXPECT_FALSE(s.open(Qo::ConstString(path.c_str())));
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_NotFound);
    EXPECT_FALSE(s.hasFailed()) << "open reports by its result only";
    EXPECT_EQ(handler.count, 0);
    // fopen is the form that must succeed: the same missing file now marks the stream as failed
    // and calls the handler once.
    s.fopen(Qo::ConstString(path.c_str()));
    EXPECT_TRUE(s.hasFailed());
    EXPECT_EQ(handler.count, 1);

    writeFile(path, {7});
    ASSERT_TRUE(s.open(Qo::ConstString(path.c_str())));
    EXPECT_FALSE(s.hasFailed()) << "reuse clears the failure";
    EXPECT_EQ(s.lastError.kind, 0);
}

TEST(FileInputStream, TruncatedFileFollowsTheMustSucceedContract) {
    qotest::TempDir tmp;
    writeFile(tmp.file("t.bin"), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    Qo::FileInputStream s;
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    ASSERT_TRUE(s.open(Qo::ConstString(tmp.file("t.bin").c_str())));
    s.allocateBuffer_(16384);
    // The lowest byte comes first in the file: 10 20 30 40 reads as 0x40302010.
    EXPECT_EQ(s.fread_u32(), 0x40302010u);
    EXPECT_FALSE(s.hasFailed());

    uint8_t soft[4];
    EXPECT_EQ(s.read(soft, 4), 2) << "a soft read reports by its result";
    EXPECT_FALSE(s.hasFailed());
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);

    // The soft read used up the file. Going back to byte 4 leaves 50 60 for a read of four bytes,
    // which gives 0x6050.
    ASSERT_TRUE(s.seekSet(4));
    EXPECT_EQ(s.fread_u32(), 0x6050u) << "missing bytes are zeros";
    EXPECT_EQ(handler.count, 1);
    EXPECT_TRUE(s.hasFailed());
    // A stream that has failed keeps giving zeros, and both of these reads call the handler again:
    // 1 + 2 = 3.
    EXPECT_EQ(s.fread_be_u16(), 0u);
    EXPECT_EQ(s.fread_float(), 0.0f);
    EXPECT_EQ(handler.count, 3) << "once per failed read";

    // Clears the failure, closes the file and releases the buffer.
    s.ldestroy();
    EXPECT_FALSE(s.hasFailed());
    EXPECT_EQ(s.descriptor, -1);
    EXPECT_EQ(s.buffer, nullptr);
}

TEST(FileInputStream, LargeReadGoesDirectAndTheRestComesFromTheWindow) {
    qotest::TempDir tmp;
    std::vector<uint8_t> bytes = qotest::FakeInputStream::pattern(50000);
    writeFile(tmp.file("big.bin"), bytes);
    Qo::FileInputStream s;
    ASSERT_TRUE(s.open(Qo::ConstString(tmp.file("big.bin").c_str())));
    s.allocateBuffer_(16384);
    std::vector<uint8_t> out(20000);
    ASSERT_EQ(s.read(out.data(), 20000), 20000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
    // position() counts the bytes handed out, sourcePosition also those still waiting in the
    // buffer: 36,352 - 20,000 leaves 16,352 for the next read.
    EXPECT_EQ(s.position(), 20000);
    EXPECT_EQ(s.sourcePosition, 19968 + 16384) << "19,968 direct (a multiple of 64), then one buffer";
    uint8_t b[100];
    ASSERT_EQ(s.read(b, 100), 100);
    EXPECT_TRUE(std::equal(b, b + 100, bytes.begin() + 20000));

    long long size = 0;
    ASSERT_TRUE(s.getSize(size));
    EXPECT_EQ(size, 50000);
    // Ten bytes are left of 50,000, so a request for 100 gives 10 and records the end of the data.
    ASSERT_TRUE(s.seekSet(49990));
    EXPECT_EQ(s.read(out.data(), 100), 10);
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);
}

TEST(FileInputStream, BaseOffsetShiftsSeeksAndAreaEndLimitsReads) {
    qotest::TempDir tmp;
    std::vector<uint8_t> bytes = qotest::FakeInputStream::pattern(1000);
    writeFile(tmp.file("pack.bin"), bytes);
    Qo::FileInputStream s;
    ASSERT_TRUE(s.open(Qo::ConstString(tmp.file("pack.bin").c_str())));
    s.allocateBuffer_(64);
    // Positions count from baseOffset, so the seek to 0 lands on byte 100 of the file. With
    // areaEnd at 10, reads stop after byte 109.
    s.baseOffset = 100;
    ASSERT_TRUE(s.seekSet_(0));
    s.areaEnd = 10;
    uint8_t out[20];
    EXPECT_EQ(s.read(out, 20), 10);
    EXPECT_TRUE(std::equal(out, out + 10, bytes.begin() + 100));
    // Lifting the limit must carry on at byte 110, without a new seek.
    s.lsetWholeArea();
    EXPECT_EQ(s.read(out, 5), 5);
    EXPECT_EQ(out[0], bytes[110]);
}

TEST(FileInputStream, Fread4lnRefusesALengthBeyondTheFile) {
    qotest::TempDir tmp;
    // The first four bytes are a length, lowest byte first: 0x40000000, about a billion, with two
    // bytes behind it.
    writeFile(tmp.file("s.bin"), {0x00, 0x00, 0x00, 0x40, 'a', 'b'});
    Qo::FileInputStream s;
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    ASSERT_TRUE(s.open(Qo::ConstString(tmp.file("s.bin").c_str())));
    s.allocateBuffer_(16384);
    Qo::String str("x");
    s.fread_4ln(str);
    // The earlier text "x" must not survive a refused read. Only the four length bytes have been
    // consumed.
    EXPECT_TRUE(str.isNull());
    EXPECT_EQ(handler.count, 1);
    EXPECT_EQ(s.position(), 4);
}
