// The memory file system: named memory blocks and the packages held in them.

#include "Qo/Qop.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "support/FakeInputStream.h"
#include "support/FileSystemSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using qotest::Bytes;
using qotest::PackageWriter;
using qotest::readAll;

namespace {

// Fixture with one package held in memory under the name Dummy.qop. The package is declared before
// fs and so is destroyed after it, because the file system's node points at those bytes. Opened
// packages are cached in the global qopManager, not in fs, so several tests inspect that cache.
class MemoryFileSystem : public ::testing::Test {
protected:
    Bytes package;
    Qo::SimpleMemoryFileSystem fs;
    qotest::PackageManagerScope scope;
    qotest::CountingErrorHandler handler;

    void SetUp() override {
        PackageWriter w(3);
        w.add("first.txt", "one")
            .add("sub/b.txt", "two")
            .addCompressed("sub/deep/c.bin", qotest::repetitiveBytes(7000, 5), 1);
        // Shares the letters "sub" with the directory, so a prefix match that ignores the slash
        // would list it there by mistake.
        w.add("subway.txt", "three");
        package = w.build();
        fs.setNMaxOpenedFiles(8);
        fs.errorHandler = &handler;
        addFile("Dummy.qop", package.data(), int(package.size()));
    }

    // Stores the address and not a copy: the caller has to keep the block alive and unchanged for
    // as long as fs may read it.
    void addFile(const char* name, const void* data, int length) {
        Qo::SimpleMemoryFileSystem::Node& node = fs.files.add();
        node.name = name;
        node.data = data;
        node.length = length;
    }

    std::vector<std::string> list(const char* name) {
        Qo::DynamicArray<Qo::String> names;
        EXPECT_EQ(fs.getFileList(name, names, 1), 0);
        return qotest::toStrings(names);
    }

    // Counts the cached packages that still have a user. It is 0 once each opened entry has been
    // closed, so tests end with it to find a lost release.
    int busyNodes() const {
        int n = 0;
        for (const auto& node : Qo::qopManager.nodes)
            n += node.inUse;
        return n;
    }
};

} // namespace

TEST_F(MemoryFileSystem, ListsFullNamesInDirectoryOrderAndOpensTheFirst) {
    using V = std::vector<std::string>;
    const V all = list("Dummy.qop|");
    EXPECT_EQ(all, (V{"first.txt", "sub/b.txt", "sub/deep/c.bin", "subway.txt"}));
    // A listed name can be appended after the bar and opened as it is, with no directory to add.
    Qo::InputStream* s = fs.eopen(("Dummy.qop|" + all[0]).c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readAll(*s), Bytes({'o', 'n', 'e'}));
    char c;
    EXPECT_EQ(s->read(&c, 1), 0); // the entry ends with its bytes, inside a memory block too
    fs.close(*s);

    // Depth is not used; trailing slashes go.
    EXPECT_EQ(list("Dummy.qop|sub///"), (V{"b.txt", "deep/c.bin"}));
    EXPECT_EQ(list("Dummy.qop|sub/deep"), (V{"c.bin"}));
    // An unfinished directory name matches nothing. That is an empty list with result 0, not an
    // error.
    EXPECT_EQ(list("Dummy.qop|su"), V{});
    Qo::DynamicArray<Qo::String> names;
    // Result 2 covers both a package that is not among the memory files and a name without the
    // bar.
    EXPECT_EQ(fs.getFileList("other.qop|", names, 1), 2);
    EXPECT_EQ(fs.getFileList("Dummy.qop", names, 1), 2);
    EXPECT_EQ(busyNodes(), 0);
}

// A stored entry's stream is the package's own stream placed at the entry: its size is the
// package's, its position the entry's offset, and its reads end with the entry. The general
// file system hands out the same over the package on disk; the two must agree.
TEST_F(MemoryFileSystem, StoredEntryStreamsMatchTheGeneralFileSystem) {
    qotest::TempDir dir;
    {
        std::FILE* f = std::fopen(dir.file("Dummy.qop").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(package.data(), 1, package.size(), f), package.size());
        // Closing flushes the file, so the general file system finds the complete package on disk.
        std::fclose(f);
    }
    Qo::FileSystem_General general;
    general.setNMaxOpenedFiles(8);
    const std::string onDisk = dir.file("Dummy.qop") + "|";

    struct Case {
        const char* entry;
        std::string bytes;
    };
    const Case cases[] = {{"first.txt", "one"}, {"sub/b.txt", "two"}, {"subway.txt", "three"}};
    for (int round = 0; round < 2; ++round) { // the second round reuses the cached nodes
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry);
            const Bytes expected(c.bytes.begin(), c.bytes.end());
            Qo::FileSystemEntryInformation info;
            fs.getInformation((std::string("Dummy.qop|") + c.entry).c_str(), info);
            // The information gives the entry's own size, 3 for first.txt, while getSize on the
            // stream below gives that of the package.
            EXPECT_EQ(info.size, (long long)expected.size());

            Qo::InputStream* m = fs.eopen((std::string("Dummy.qop|") + c.entry).c_str());
            Qo::InputStream* g = general.eopen((onDisk + c.entry).c_str());
            ASSERT_NE(m, nullptr);
            ASSERT_NE(g, nullptr);
            // Starting at -1 keeps a size that was never written from passing as a match.
            long long memorySize = -1, generalSize = -1;
            EXPECT_TRUE(m->getSize(memorySize));
            EXPECT_TRUE(g->getSize(generalSize));
            EXPECT_EQ(memorySize, (long long)package.size());
            EXPECT_EQ(memorySize, generalSize);
            EXPECT_EQ(m->position(), g->position());
            EXPECT_EQ(m->areaEnd, g->areaEnd);
            // The distance from the position to areaEnd is what can still be read, so these checks
            // must come before readAll moves the position.
            EXPECT_EQ(m->areaEnd - m->position(), (long long)expected.size());
            EXPECT_EQ(readAll(*m), expected);
            EXPECT_EQ(readAll(*g), expected);
            fs.close(*m);
            general.close(*g);
        }
    }
    EXPECT_EQ(busyNodes(), 0);
}

TEST_F(MemoryFileSystem, ReadsCompressedEntriesAndReusesTheCachedNode) {
    for (int round = 0; round < 3; ++round) {
        Qo::InputStream* s = fs.eopen("Dummy.qop|sub/deep/c.bin");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(readAll(*s), qotest::repetitiveBytes(7000, 5));
        fs.close(*s);
        Qo::InputStream* t = fs.eopen("Dummy.qop|subway.txt");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(readAll(*t), Bytes({'t', 'h', 'r', 'e', 'e'}));
        fs.close(*t);
    }
    int open = 0;
    for (const auto& node : Qo::qopManager.nodes)
        open += node.packageStream != nullptr;
    // Six opens over three rounds leave one open package stream: closing an entry keeps the
    // package cached, and the next open takes the same node.
    EXPECT_EQ(open, 1);
}

TEST_F(MemoryFileSystem, QuestionsAboutAPackageThatIsNoMemoryFileOpenNothing) {
    EXPECT_FALSE(fs.exists("other.qop|x"));
    // eexists returns 0 for found, 1 for not found, and 2 when the package can't be read, as a
    // later test shows.
    EXPECT_EQ(fs.eexists("other.qop|x"), 1);
    Qo::FileSystemEntryInformation info;
    fs.getInformation("other.qop|x", info);
    EXPECT_EQ(info.kind, 0);
    // A package that isn't there must not use up a header or a node in the shared cache.
    EXPECT_EQ(Qo::qopManager.headers[0].name.isNull(), true);
    for (const auto& node : Qo::qopManager.nodes)
        EXPECT_EQ(node.packageStream, nullptr);
    EXPECT_EQ(handler.count, 0);

    EXPECT_TRUE(fs.exists("Dummy.qop|sub/b.txt"));
    // Directories appear only as parts of entry names, so a directory by itself doesn't exist.
    // Names are also compared with regard to case, as the next checks show.
    EXPECT_FALSE(fs.exists("Dummy.qop|sub"));
    EXPECT_EQ(fs.eexists("Dummy.qop|sub/b.txt"), 0);
    EXPECT_EQ(fs.eexists("Dummy.qop|SUB/b.txt"), 1);
    EXPECT_EQ(fs.eexists("Dummy.qop"), 0);
    EXPECT_EQ(fs.eexists("dummy.qop"), 1);
    fs.getInformation("Dummy.qop|sub/deep/c.bin", info);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.size, 7000);
    EXPECT_EQ(fs.size("Dummy.qop"), (long long)package.size());
    // A size of 0 alone could mean an empty entry; the call to the error handler is what tells a
    // missing one apart.
    EXPECT_EQ(fs.size("Dummy.qop|none"), 0);
    EXPECT_EQ(handler.count, 1);
    // open reports a failure to the handler, while eopen returns null silently. The count
    // therefore rises by one with each failed open.
    EXPECT_EQ(fs.open("other.qop|x"), nullptr);
    EXPECT_EQ(handler.count, 2);
    EXPECT_EQ(fs.open("Dummy.qop|none"), nullptr);
    EXPECT_EQ(handler.count, 3);
    EXPECT_EQ(busyNodes(), 0);
}

TEST_F(MemoryFileSystem, BrokenPackageBlockFails) {
    Bytes broken = package;
    // Flips a single bit in a copy, so the fixture's own package stays intact.
    broken[60] ^= 1; // a masked copy
    addFile("Broken.qop", broken.data(), int(broken.size()));
    EXPECT_EQ(fs.eopen("Broken.qop|first.txt"), nullptr);
    // Asking about a damaged package yields 2 without the handler. exists can only answer false,
    // so it reports the failure through the handler, and the count becomes 1.
    EXPECT_EQ(fs.eexists("Broken.qop|first.txt"), 2);
    EXPECT_EQ(handler.count, 0);
    EXPECT_FALSE(fs.exists("Broken.qop|first.txt"));
    EXPECT_EQ(handler.count, 1);
    // Every stream slot is free again.
    for (const auto& node : fs.inputNodes)
        EXPECT_EQ(node.buffer, nullptr);
}

TEST_F(MemoryFileSystem, PlainMemoryFilesAndBusySlots) {
    // Replaces the 8 slots from SetUp with 2, so that the streams a and b fill them.
    fs.setNMaxOpenedFiles(2);
    const char text[] = "0123456789";
    // The length leaves out the terminator of the literal, and the stream must end after the 10
    // digits.
    addFile("text", text, 10);
    Qo::InputStream* a = fs.eopen("text");
    ASSERT_NE(a, nullptr);
    long long size = 0;
    EXPECT_TRUE(a->getSize(size));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(readAll(*a), Bytes(text, text + 10));
    Qo::InputStream* b = fs.eopen("text");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fs.eopen("text"), nullptr);
    EXPECT_EQ(fs.eopen("Dummy.qop|first.txt"), nullptr); // the package needs a slot too
    EXPECT_EQ(fs.open("text"), nullptr);
    // Of the failed attempts only the call to open was reported; the two calls to eopen before it
    // added nothing.
    EXPECT_EQ(handler.count, 1);
    // Closing gives the slot back at once, and the next eopen takes it.
    fs.close(*a);
    EXPECT_NE(fs.eopen("text"), nullptr);
    EXPECT_EQ(fs.eopen("missing"), nullptr);
}

TEST_F(MemoryFileSystem, EntriesStoredAgainstABaseAreNotSupported) {
    const Bytes base = qotest::randomBytes(100, 1);
    // The writer gets the address of base, which is declared first and so outlives it.
    qotest::QozWriter delta(1, &base);
    delta.span(50, 10);
    PackageWriter w(2);
    w.addStream("d", delta, 0x40);
    Bytes patch = w.build();
    addFile("Patch.qop", patch.data(), int(patch.size()));
    Qo::InputStream* s = fs.eopen("Patch.qop|d");
    // Opening succeeds, because the base is first needed while reading. A caller sees the problem
    // as a read shorter than the 50 bytes asked for.
    ASSERT_NE(s, nullptr);
    uint8_t buffer[50];
    EXPECT_LT(s->read(buffer, 50), 50); // the span finds no base
    fs.close(*s);
}

TEST_F(MemoryFileSystem, DestroyReleasesCachedNodesPointingIntoItsSlots) {
    {
        Qo::SimpleMemoryFileSystem local;
        local.setNMaxOpenedFiles(4);
        Qo::SimpleMemoryFileSystem::Node& node = local.files.add();
        node.name = "Local.qop";
        node.data = package.data();
        node.length = int(package.size());
        Qo::InputStream* s = local.eopen("Local.qop|first.txt");
        ASSERT_NE(s, nullptr);
        // Closing the entry leaves the package node cached, and its stream still uses a slot
        // inside local. When local is destroyed at the end of this block, that node has to be
        // released, or the cache would point at freed memory.
        local.close(*s);
        // The general cache also holds one of this file system's packages.
        Qo::InputStream* t = fs.eopen("Dummy.qop|first.txt");
        fs.close(*t);
        int open = 0;
        for (const auto& n : Qo::qopManager.nodes)
            open += n.packageStream != nullptr;
        // The two file systems share one cache, with one node for each of their packages.
        EXPECT_EQ(open, 2);
    }
    int open = 0;
    for (const auto& n : Qo::qopManager.nodes)
        open += n.packageStream != nullptr;
    EXPECT_EQ(open, 1); // only the other file system's node stays
    // Reopening through the surviving file system still works, and a new package takes the
    // released node without touching freed slots.
    EXPECT_NE(fs.eopen("Dummy.qop|sub/b.txt"), nullptr);
    // The same bytes under a second name count as a package of their own and need another node.
    addFile("Second.qop", package.data(), int(package.size()));
    Qo::InputStream* s = fs.eopen("Second.qop|first.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readAll(*s), Bytes({'o', 'n', 'e'}));
}

TEST_F(MemoryFileSystem, CloseCachedClosesIdlePackagesOfEveryFileSystem) {
    Qo::InputStream* s = fs.eopen("Dummy.qop|first.txt");
    // The package becomes idle here, but its stream stays open in the cache until closeCached.
    fs.close(*s);
    fs.closeCached();
    // Both sides are checked: no node keeps a package stream, and no slot of fs keeps a buffer.
    for (const auto& node : Qo::qopManager.nodes)
        EXPECT_EQ(node.packageStream, nullptr);
    for (const auto& node : fs.inputNodes)
        EXPECT_EQ(node.buffer, nullptr);
}
