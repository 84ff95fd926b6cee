// The general file system: name patching, package entries on disk (formats 1 to 3, stored
// and compressed), the package manager's cache of open packages, the existence and size
// questions, listings, and the POSIX file and directory objects.

#include "Qo/FileSystem.h"
#include "Qo/FilenameNormalizer.h"
#include "Qo/Log.h"
#include "Qo/Qop.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "support/FakeInputStream.h"
#include "support/FileSystemSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

using qotest::Bytes;
using qotest::PackageWriter;
using qotest::readAll;

namespace {

std::string text(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A directory gives its entries in no fixed order, so listings are sorted before they are
// compared.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// ---- names ---------------------------------------------------------------------------------

TEST(FileSystemNames, PatchingStripsDotSlashPutsTheRootFirstAndTakesTheLongestMapping) {
    Qo::FileSystem_General fs;
    fs.setRootPath("root/");
    // Returns the patched path. On request it also gives the path as it would be without a
    // mapping, or "(none)" when no mapping applied, and the length of the root put in front.
    auto patch = [&](const char* name, std::string* unmapped = nullptr, int* rootLength = nullptr) {
        Qo::String path, unmappedPath;
        Qo::ConstString root;
        fs.patchName(name, path, root, &unmappedPath);
        if (unmapped)
            *unmapped = unmappedPath.isNull() ? "(none)" : text(unmappedPath);
        if (rootLength)
            *rootLength = root.getLength();
        return text(path);
    };
    EXPECT_EQ(patch("./data/a.txt"), "root/data/a.txt");
    EXPECT_EQ(patch("data/a.txt"), "root/data/a.txt");
    EXPECT_EQ(patch(".\\x"), "root/x");
    EXPECT_EQ(patch("./"), "root/./"); // only names longer than 2 characters lose it
    EXPECT_EQ(patch(".x/y"), "root/.x/y");

    fs.addPatch("data/", "patch/");
    // Both mappings fit data/tex/a.qot. The longer from-text wins although it was added later.
    fs.addPatch("data/tex/", "hd/");
    std::string unmapped;
    EXPECT_EQ(patch("data/tex/a.qot", &unmapped), "root/hd/a.qot");
    EXPECT_EQ(unmapped, "root/data/tex/a.qot");
    EXPECT_EQ(patch("data/b", &unmapped), "root/patch/b");
    EXPECT_EQ(unmapped, "root/data/b");
    EXPECT_EQ(patch("other", &unmapped), "root/other");
    EXPECT_EQ(unmapped, "(none)");
    EXPECT_EQ(patch("data"), "root/data"); // a mapping longer than the name is skipped

    int rootLength = -1;
    EXPECT_EQ(patch("/tmp/x", nullptr, &rootLength), "/tmp/x");
    // An absolute name takes no root, so the root length is 0; for a relative name it is 5, the
    // length of "root/".
    EXPECT_EQ(rootLength, 0);
    EXPECT_EQ(patch("data/x", nullptr, &rootLength), "root/patch/x");
    EXPECT_EQ(rootLength, 5);

    // Among mappings of equal length the first wins; an empty from-text matches anything.
    Qo::FileSystem_General other;
    other.addPatch("ab", "first/");
    other.addPatch("ab", "second/");
    other.addPatch("", "all/");
    Qo::String path;
    Qo::ConstString root;
    other.patchName("abc", path, root, nullptr);
    EXPECT_EQ(text(path), "first/c");
    other.patchName("xyz", path, root, nullptr);
    EXPECT_EQ(text(path), "all/xyz");
    // A null name still matches the empty from-text and gives its replacement alone.
    other.patchName(Qo::ConstString(), path, root, nullptr);
    EXPECT_EQ(text(path), "all/");
}

TEST(FileSystemNames, AbsoluteNamesGetNoProgramDirectory) {
    Qo::FilenameNormalizer::setProgramPath("/opt/game/bin/pinball");
    EXPECT_STREQ(Qo::FilenameNormalizer("/tmp/x").getText(), "/tmp/x");
    EXPECT_STREQ(Qo::FilenameNormalizer("data/x", ".tmp").getText(), "/opt/game/bin/data/x.tmp");
    Qo::FilenameNormalizer::setProgramPath("pinball"); // no directory part
    EXPECT_STREQ(Qo::FilenameNormalizer("data/x").getText(), "data/x");
    // The program path is shared by the whole process. An empty one leaves relative names as they
    // are for the tests that follow.
    Qo::FilenameNormalizer::setProgramPath("");
}

// ---- packages on disk ----------------------------------------------------------------------

namespace {

// Gives each test a temporary folder as root, a file system that counts its plain opens, and a
// handler that counts reported errors. The helpers below look straight into the package manager's
// nodes and headers.
class PackageFileSystem : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the folder goes last, after the file system that
    // has files open in it.
    qotest::TempDir dir;
    qotest::CountingFileSystem fs;
    qotest::PackageManagerScope scope; // closes the nodes before fs goes
    qotest::CountingErrorHandler handler;

    void SetUp() override {
        fs.setNMaxOpenedFiles(64);
        // The root ends in a slash because it is put in front of names as it stands.
        fs.setRootPath((dir.path() + "/").c_str());
        // The tests compare this handler's count to tell silent failures from reported ones.
        fs.errorHandler = &handler;
    }

    // ASSERT_TRUE leaves only this helper, not the test, so after a failed write the test still
    // goes on to open the package.
    void write(const std::string& name, PackageWriter& w) { ASSERT_TRUE(w.write(dir.file(name))); }

    // "p<i>.qop"
    static std::string packageName(int i) {
        return std::string("p").append(std::to_string(i)).append(".qop");
    }

    // The entry's bytes, or "(null)" when it cannot be opened.
    std::string read(const char* name) {
        Qo::InputStream* s = fs.eopen(name);
        if (!s)
            return "(null)";
        Bytes b = readAll(*s);
        // Closing gives the node back; without it the node would stay busy for the rest of the
        // test.
        fs.close(*s);
        return std::string(b.begin(), b.end());
    }

    // Counts the nodes that are serving an entry at this moment.
    int busyNodes() const {
        int n = 0;
        for (const auto& node : Qo::qopManager.nodes)
            n += node.inUse;
        return n;
    }
    // Counts the nodes that hold an open package, busy or idle. A closed entry lowers busyNodes()
    // but leaves this count, and that is how the cache shows.
    int openNodes() const {
        int n = 0;
        for (const auto& node : Qo::qopManager.nodes)
            n += node.packageStream != nullptr;
        return n;
    }
    // Nodes open on the same package share one header, so this can be lower than openNodes().
    int namedHeaders() const {
        int n = 0;
        for (const auto& header : Qo::qopManager.headers)
            n += !header.name.isNull();
        return n;
    }
};

} // namespace

TEST_F(PackageFileSystem, OpensStoredAndCompressedEntriesOfEveryFormat) {
    const Bytes text = qotest::repetitiveBytes(30000, 7);
    const Bytes noise = qotest::randomBytes(5000, 8);
    for (int format = 1; format <= 3; ++format) {
        SCOPED_TRACE(format);
        PackageWriter w(format);
        w.add("a/b.cfg", "stored entry");
        w.add("x|y", "a bar in the name");
        std::vector<std::pair<std::string, Bytes>> expected;
        // Four modes, each with and without 0x80, give eight compressed entries per format, named
        // m1 to m4 and m1g to m4g.
        for (unsigned guard : {0u, 0x80u}) {
            for (unsigned mode = 1; mode <= 4; ++mode) {
                std::string name = std::string("m").append(std::to_string(mode)).append(guard ? "g" : "");
                // 30,000 repetitive bytes followed by 5,000 random ones put well packed and hardly
                // packable data into one entry.
                Bytes data = text;
                data.insert(data.end(), noise.begin(), noise.end());
                w.addCompressed(name, data, mode | guard, mode == 1 || mode == 3, int(mode * 3));
                expected.emplace_back(name, data);
            }
        }
        std::string package = "pkg" + std::to_string(format) + ".qop";
        write(package, w);
        EXPECT_EQ(read((package + "|a/b.cfg").c_str()), "stored entry");
        EXPECT_EQ(read(("./" + package + "|x|y").c_str()), "a bar in the name"); // only the first "|" splits
        // An entry name must match as a whole: "x" does not find "x|y".
        EXPECT_EQ(read((package + "|x").c_str()), "(null)");
        for (const auto& [name, data] : expected) {
            SCOPED_TRACE(name);
            Qo::InputStream* s = fs.eopen((package + "|" + name).c_str());
            ASSERT_NE(s, nullptr);
            long long size = -1;
            EXPECT_TRUE(s->getSize(size));
            // The size is that of the unpacked data, 35,000 bytes, not of what is stored.
            EXPECT_EQ(size, (long long)data.size());
            EXPECT_EQ(readAll(*s), data);
            uint8_t extra;
            // A soft read at the end returns 0 and does not mark the stream as failed.
            EXPECT_EQ(s->read(&extra, 1), 0);
            EXPECT_FALSE(s->hasFailed());
            fs.close(*s);
        }
    }
    // This covers the failed lookup of "x" too: it must give its node back although no stream was
    // returned.
    EXPECT_EQ(busyNodes(), 0);
    EXPECT_EQ(handler.count, 0);
}

TEST_F(PackageFileSystem, StoredEntryStreamEndsAtTheEntrysEnd) {
    PackageWriter w(3);
    w.add("first", "0123456789").add("second", "abcdef").add("third", "XYZ");
    write("pkg.qop", w);
    // Several rounds so that entries are found inside the window left by the one before,
    // behind it and ahead of it.
    for (const char* order : {"123", "321", "213", "111"}) {
        // Each digit of order picks an entry, so "321" reads third, second, first.
        for (const char* p = order; *p; ++p) {
            const char* names[] = {"pkg.qop|first", "pkg.qop|second", "pkg.qop|third"};
            const char* values[] = {"0123456789", "abcdef", "XYZ"};
            int i = *p - '1';
            Qo::InputStream* s = fs.eopen(names[i]);
            ASSERT_NE(s, nullptr);
            const int n = int(std::strlen(values[i]));
            std::vector<char> got(size_t(n) + 5);
            // Asks for 5 bytes more than the entry has. The vector has room for them, so reading
            // on into a neighbour would show in the count and not overrun the memory.
            EXPECT_EQ(s->read(got.data(), n + 5), n) << names[i];
            EXPECT_EQ(std::string(got.data(), size_t(n)), values[i]);
            EXPECT_EQ(s->lastError.kind, Qo::SysError::Kind_EndOfData);
            char c;
            EXPECT_EQ(s->read(&c, 1), 0);
            s->fread_u8(); // a must-succeed read past the end reports it
            EXPECT_TRUE(s->hasFailed());
            fs.close(*s);
        }
    }
    // Twelve entries were opened one after another, yet the package file was opened once, since
    // its idle node is reused.
    EXPECT_EQ(fs.plainOpens, 1);
    // Four orders of three entries make one read past the end each: 4 * 3 = 12.
    EXPECT_EQ(handler.count, 12);
}

TEST_F(PackageFileSystem, EntryWhoseDataLieOutsideTheFileFailsToOpen) {
    PackageWriter w(2);
    w.add("good", "fine").add("beyond", "data").add("long", "abc");
    // An offset of 1,048,576 lies far behind the end of this small file.
    w.entries[1].offsetOverride = 1 << 20;
    // Here the data start inside the file, but 4,000 bytes from there reach past its end.
    w.entries[2].sizeOverride = 4000;
    write("pkg.qop", w);
    EXPECT_EQ(read("pkg.qop|good"), "fine");
    EXPECT_EQ(read("pkg.qop|beyond"), "(null)");
    EXPECT_EQ(read("pkg.qop|long"), "(null)");
    Qo::FileSystem::FileContent content;
    // A failed read of the contents must leave no data pointer behind.
    EXPECT_FALSE(fs.readFileContent("pkg.qop|beyond", content));
    EXPECT_EQ(content.data, nullptr);
    EXPECT_EQ(busyNodes(), 0);
}

TEST_F(PackageFileSystem, RejectedPackagesGiveNullErrorTwoOrTheHandlerAndLogNothing) {
    struct Recorder : Qo::LogOutput {
        std::vector<std::string> lines;
        void onMessage(const Qo::LogMessage& m) override { lines.emplace_back(m.text, size_t(m.length)); }
    } recorder;
    Qo::log_qop.addOutput(recorder);

    PackageWriter w(2);
    w.add("a.txt", "alpha");
    Bytes bytes = w.build();
    // One flipped bit in the checksum field is enough to reject the package, although its entry is
    // intact.
    bytes[w.layout.crcField] ^= 1;
    qotest::writeTreeFile(dir, "bad.qop", bytes);
    qotest::GlobalFileSystemScope global(fs);

    EXPECT_EQ(fs.eopen("bad.qop|a.txt"), nullptr);
    EXPECT_EQ(fs.eexists("bad.qop|a.txt"), 2);
    EXPECT_FALSE(fs.exists("bad.qop|a.txt"));
    Qo::FileSystemEntryInformation info;
    // 7 is a leftover value, which getInformation must overwrite even when the package cannot be
    // read.
    info.kind = 7;
    fs.getInformation("bad.qop|a.txt", info);
    EXPECT_EQ(info.kind, 0);
    EXPECT_EQ(handler.count, 0);
    // The calls before were questions or a silent eopen. open expects success, so it is the one
    // that reaches the handler.
    EXPECT_EQ(fs.open("bad.qop|a.txt"), nullptr);
    EXPECT_EQ(handler.count, 1);
    // recorder is a local object, so the log must let go of it before the test returns.
    Qo::log_qop.removeOutput(recorder);

    // rfind with position 0 tests for a prefix, so any message other than an opening or closing
    // one fails here.
    for (const std::string& line : recorder.lines)
        EXPECT_TRUE(line.rfind("open ", 0) == 0 || line.rfind("close ", 0) == 0) << line;
    EXPECT_EQ(busyNodes(), 0);
    // The header of a rejected package must not stay in the cache, where a later open could find
    // it.
    EXPECT_EQ(namedHeaders(), 0);
}

TEST_F(PackageFileSystem, TwoOpenEntriesUseTwoNodesTwoDescriptorsAndOneHeader) {
    PackageWriter w(3);
    w.add("a", "AAAA").add("b", "BBBB").add("c", "CCCC");
    write("pkg.qop", w);
    Qo::InputStream* a = fs.eopen("pkg.qop|a");
    Qo::InputStream* b = fs.eopen("pkg.qop|b");
    ASSERT_TRUE(a && b);
    // Two entries read side by side need two file positions, so the same package is opened a
    // second time.
    EXPECT_EQ(fs.plainOpens, 2);
    EXPECT_EQ(busyNodes(), 2);
    ASSERT_NE(a, b);
    EXPECT_NE(static_cast<Qo::FileInputStream*>(a)->descriptor,
              static_cast<Qo::FileInputStream*>(b)->descriptor);
    EXPECT_EQ(namedHeaders(), 1);
    // Each open node counts as one reference to the shared header, and the header goes when none
    // is left.
    EXPECT_EQ(Qo::qopManager.headers[0].referenceCount, 2);
    char x[4], y[4];
    // The read of b falls between two halves of a, so a shared position would mix the contents.
    EXPECT_EQ(a->read(x, 2), 2);
    EXPECT_EQ(b->read(y, 4), 4);
    EXPECT_EQ(a->read(x + 2, 2), 2);
    EXPECT_EQ(std::string(x, 4), "AAAA");
    EXPECT_EQ(std::string(y, 4), "BBBB");
    fs.close(*a);
    fs.close(*b);
    EXPECT_EQ(busyNodes(), 0);
    // Closing the entries leaves both packages open and idle, ready for the next entry.
    EXPECT_EQ(openNodes(), 2);

    // The next entry takes the first idle node: no open, no directory read.
    const unsigned char* directory = Qo::qopManager.headers[0].directory;
    EXPECT_EQ(read("pkg.qop|c"), "CCCC");
    EXPECT_EQ(fs.plainOpens, 2);
    // An unchanged pointer shows that the directory was kept and not loaded again.
    EXPECT_EQ(Qo::qopManager.headers[0].directory, directory);
    EXPECT_EQ(Qo::qopManager.headers[0].referenceCount, 2);

    // closeCached closes the idle packages and frees the headers left unused.
    fs.closeCached();
    EXPECT_EQ(openNodes(), 0);
    EXPECT_EQ(namedHeaders(), 0);
    EXPECT_EQ(read("pkg.qop|a"), "AAAA");
    // The cache was emptied, so this read had to open the file again: 2 + 1 = 3.
    EXPECT_EQ(fs.plainOpens, 3);
}

TEST_F(PackageFileSystem, CloseCachedKeepsBusyPackagesAndTheirHeaders) {
    PackageWriter w(1);
    w.add("a", "A").add("b", "B");
    write("one.qop", w);
    write("two.qop", w);
    Qo::InputStream* busy = fs.eopen("one.qop|a");
    // After this read two.qop is open but idle, while one.qop is still busy with its entry.
    EXPECT_EQ(read("two.qop|b"), "B");
    // The result is the number of packages closed. Up to 5 may go, but just one is idle.
    EXPECT_EQ(Qo::qopManager.closeCached(5), 1);
    EXPECT_EQ(namedHeaders(), 1);
    EXPECT_EQ(Qo::qopManager.closeCached(0), 0);
    fs.close(*busy);
    // one.qop is idle by now, and yet a negative number closes nothing.
    EXPECT_EQ(Qo::qopManager.closeCached(-1), 0);
    EXPECT_EQ(openNodes(), 1);
}

TEST_F(PackageFileSystem, SeventeenthPackageEvictsTheFirstIdleNode) {
    // Seventeen packages for sixteen nodes; the formats take turns as 1, 2, 3.
    for (int i = 0; i <= 16; ++i) {
        PackageWriter w(i % 3 + 1);
        w.add("e", "package " + std::to_string(i));
        write(packageName(i), w);
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read((packageName(i) + "|e").c_str()), std::string("package ").append(std::to_string(i)));
    EXPECT_EQ(fs.plainOpens, 16);
    EXPECT_EQ(read("p16.qop|e"), "package 16");
    EXPECT_EQ(fs.plainOpens, 17);
    // All nodes are idle, so the first one gives way: p16.qop replaces p0.qop in node 0.
    EXPECT_EQ(text(Qo::qopManager.nodes[0].header->name), "p16.qop");
    EXPECT_EQ(read("p1.qop|e"), "package 1"); // still cached
    EXPECT_EQ(fs.plainOpens, 17);
    EXPECT_EQ(read("p0.qop|e"), "package 0"); // evicted, opened again
    EXPECT_EQ(fs.plainOpens, 18);
}

TEST_F(PackageFileSystem, SixteenBusyNodesLeaveNoNodeForAnotherPackage) {
    std::vector<Qo::InputStream*> open;
    for (int i = 0; i <= 16; ++i) {
        PackageWriter w(3);
        w.add("e", "x");
        write(packageName(i), w);
    }
    for (int i = 0; i < 16; ++i) {
        open.push_back(fs.eopen((packageName(i) + "|e").c_str()));
        ASSERT_NE(open.back(), nullptr);
    }
    // An idle node could be evicted, but here every node has an entry open, so the seventeenth
    // package finds no place.
    EXPECT_EQ(fs.eopen("p16.qop|e"), nullptr);
    EXPECT_EQ(fs.eopen("p0.qop|e"), nullptr); // even a package already open needs a node
    Qo::Qop* node = nullptr;
    // Asked directly, the manager answers 2, the code that eexists gives for a package that cannot
    // be opened.
    EXPECT_EQ(Qo::qopManager.eopen("p16.qop", node, &fs), 2);
    {
        qotest::GlobalFileSystemScope global(fs);
        EXPECT_EQ(fs.open("p16.qop|e"), nullptr);
        EXPECT_EQ(handler.count, 1);
    }
    for (Qo::InputStream* s : open)
        fs.close(*s);
    // Once the entries are closed their nodes are idle, and p16.qop can take one.
    EXPECT_EQ(read("p16.qop|e"), "x");
}

TEST_F(PackageFileSystem, FullFileNodesCloseAnIdlePackageForAPlainFile) {
    fs.setNMaxOpenedFiles(1024);
    qotest::writeTreeFile(dir, "plain.txt", "plain");
    PackageWriter w(3);
    w.add("e", "entry");
    write("pkg.qop", w);
    EXPECT_EQ(read("pkg.qop|e"), "entry"); // one idle package holds a file node
    std::vector<Qo::InputStream*> open;
    // The idle package holds one of the 1,024 file nodes, so 1,023 plain files fill the rest.
    for (int i = 0; i < 1023; ++i) {
        open.push_back(fs.eopen("plain.txt"));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    EXPECT_EQ(openNodes(), 1);
    // No file node is free now. The file system closes the idle package, takes the node it held
    // and still succeeds.
    Qo::InputStream* last = fs.eopen("plain.txt");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(openNodes(), 0);
    EXPECT_EQ(readAll(*last), bytesOf("plain"));
    // Nothing left to close now.
    EXPECT_EQ(fs.eopen("plain.txt"), nullptr);
    EXPECT_EQ(handler.count, 0);
    // eopen failed above without a word; open_ fails for the same reason but calls the handler.
    EXPECT_EQ(fs.open_("plain.txt"), nullptr);
    EXPECT_EQ(handler.count, 1);
    fs.close(*last);
    for (Qo::InputStream* s : open)
        fs.close(*s);
    fs.setNMaxOpenedFiles(64);
}

TEST_F(PackageFileSystem, TwoThreadsReadEntriesOfOnePackage) {
    PackageWriter w(3);
    const Bytes one = qotest::repetitiveBytes(40000, 1);
    const Bytes two = qotest::randomBytes(9000, 2);
    w.addCompressed("one", one, 3).add("two", two);
    write("pkg.qop", w);
    // Opens, reads and compares the entry 40 times. Failures are counted through a pointer of the
    // thread's own, so the counters need no lock and are read after both joins.
    auto worker = [&](const char* name, const Bytes& expected, int* failures) {
        for (int i = 0; i < 40; ++i) {
            Qo::InputStream* s = fs.eopen(name);
            if (!s || readAll(*s) != expected)
                ++*failures;
            if (s)
                fs.close(*s);
        }
    };
    int failures1 = 0, failures2 = 0;
    // std::thread copies its arguments; std::cref passes the large contents by reference instead.
    std::thread t1(worker, "pkg.qop|one", std::cref(one), &failures1);
    std::thread t2(worker, "pkg.qop|two", std::cref(two), &failures2);
    t1.join();
    t2.join();
    EXPECT_EQ(failures1, 0);
    EXPECT_EQ(failures2, 0);
    // At most two entries are open at any time, so two nodes serve all 80 reads.
    EXPECT_LE(fs.plainOpens, 2);
}

namespace {

// Gives up loudly when a future is not ready in time: a deadlock would block the test for good.
template <class Future> void awaitOrExit(Future& future, const char* what) {
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "%s deadlocked\n", what);
        // _Exit runs no destructors. A normal return would block in the destructor of a std::async
        // future, which waits for its thread.
        std::_Exit(1);
    }
}

// A general file system that tells when a close has begun.
class ClosingFileSystem : public qotest::CountingFileSystem {
public:
    // Atomic because one thread waits for a change while another is closing.
    std::atomic<int> closesBegun{0};
    void close(Qo::InputStream& stream) override {
        // Counted before the real close, which may block on the mutex. The waiting thread needs to
        // know that a close has been entered, not that it has ended.
        ++closesBegun;
        CountingFileSystem::close(stream);
    }
};

} // namespace

TEST_F(PackageFileSystem, TwoFileSystemsOnTwoThreadsEvictEachOthersNodesWithoutDeadlock) {
    ClosingFileSystem disk;
    disk.setNMaxOpenedFiles(64);
    disk.setRootPath((dir.path() + "/").c_str());
    qotest::GlobalFileSystemScope global(disk);
    // The memory nodes below point into these bytes. The vector is declared before the memory file
    // system, so it is destroyed after it.
    std::vector<Bytes> memoryPackages;
    for (int i = 0; i < 16; ++i) {
        PackageWriter w(i % 3 + 1);
        w.add("e", "disk " + std::to_string(i));
        write(packageName(i), w);
        PackageWriter m(i % 3 + 1);
        m.add("e", "memory " + std::to_string(i));
        memoryPackages.push_back(m.build());
    }
    Qo::SimpleMemoryFileSystem memory;
    memory.setNMaxOpenedFiles(16);
    for (int i = 0; i < 16; ++i) {
        Qo::SimpleMemoryFileSystem::Node& node = memory.files.add();
        node.name = ("m" + std::to_string(i) + ".qop").c_str();
        node.data = memoryPackages[size_t(i)].data();
        node.length = int(memoryPackages[size_t(i)].size());
    }
    // Reads entry "e" of package i and compares it with the expected text. The stream is closed on
    // a mismatch as well, so no node stays busy.
    auto readEntry = [](Qo::FileSystem& system, const std::string& prefix, const std::string& content,
                        int i) {
        Qo::InputStream* s = system.eopen((prefix + std::to_string(i) + ".qop|e").c_str());
        bool ok = s && readAll(*s) == bytesOf(content + std::to_string(i));
        if (s)
            system.close(*s);
        return ok;
    };

    // Every node idle with a package of the disk file system. While another thread holds
    // the disk file system's mutex, the memory file system evicts one of those nodes: its
    // close waits for that mutex, and the package manager must stay free meanwhile.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(readEntry(disk, "p", "disk ", i));
    // Declared outside the holder on purpose. A future from std::async waits in its destructor,
    // and inside the holder that would happen while the mutex is still held.
    std::future<bool> evicting;
    auto holder = std::async(std::launch::async, [&] {
        Qo::MutexLock holding(disk.mutex);
        // The sixteen reads above have closed streams too, so only a change from this value tells
        // of the eviction.
        const int closesBefore = disk.closesBegun;
        evicting =
            std::async(std::launch::async, readEntry, std::ref<Qo::FileSystem>(memory), "m", "memory ", 0);
        // Waits until the other thread has entered a close of the disk file system. If that task
        // ends first, the loop ends too, so it cannot spin on a close that never comes.
        while (disk.closesBegun == closesBefore &&
               evicting.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout) {
        }
        return readEntry(disk, "p", "disk ", 5); // the disk file system's mutex, then the manager's
    });
    // The holder must be awaited first: it assigns evicting, and the eviction can finish only
    // after the holder has released the mutex.
    awaitOrExit(holder, "package opening");
    EXPECT_TRUE(holder.get());
    awaitOrExit(evicting, "package eviction");
    EXPECT_TRUE(evicting.get());

    // Both file systems at once, every opening evicting an idle node, often of the other.
    auto worker = [&](Qo::FileSystem& system, const std::string& prefix, const std::string& content,
                      int offset) {
        int failures = 0;
        // 7 and 16 have no common factor, so the steps visit all sixteen packages: from offset 0
        // they go 0, 7, 14, 5 and so on.
        for (int round = 0; round < 300; ++round)
            failures += !readEntry(system, prefix, content, (round * 7 + offset) % 16);
        return failures;
    };
    auto onDisk = std::async(std::launch::async, worker, std::ref<Qo::FileSystem>(disk), "p", "disk ", 0);
    // Offset 3 makes this thread start at another package number than the disk thread.
    auto inMemory =
        std::async(std::launch::async, worker, std::ref<Qo::FileSystem>(memory), "m", "memory ", 3);
    awaitOrExit(onDisk, "package opening");
    awaitOrExit(inMemory, "package opening");
    EXPECT_EQ(onDisk.get(), 0);
    EXPECT_EQ(inMemory.get(), 0);
    EXPECT_EQ(busyNodes(), 0);
    // The fixture's scope would come too late for this: it is destroyed after the local objects of
    // the test body.
    Qo::qopManager.destroy(); // before the two file systems go
}

namespace {

// A general file system whose one package file is a recording stream over memory.
class RecordingPackageFileSystem : public Qo::FileSystem_General {
public:
    // Serves as the package file and records each call that reaches the source, so the tests can
    // count reads and seeks.
    qotest::FakeInputStream package;

    explicit RecordingPackageFileSystem(Bytes bytes) : package(std::move(bytes)) {}

    // An entry name such as "pkg.qop|e0" goes to the base class, which comes back here for the
    // package file itself. Each such open hands out the one stream, rewound and without a limit.
    Qo::InputStream* eopen(Qo::PureString name) override {
        if (text(name) != "pkg.qop")
            return FileSystem_General::eopen(name);
        package.pos = 0;
        package.allocateBuffer_(fileBufferSize);
        package.sourcePosition = 0;
        package.areaEnd = Qo::InputStream::unlimited;
        return &package;
    }
    void close(Qo::InputStream& stream) override {
        // The package manager gives the package file back; an entry stream goes to it.
        if (&stream != &package || Qo::qopManager.findByStream(stream))
            FileSystem_General::close(stream);
    }
};

} // namespace

TEST(PackageReadWindow, SmallEntriesInsideTheWindowCostNoSourceCall) {
    PackageWriter w(3);
    std::vector<std::string> values;
    for (int i = 0; i < 10; ++i) {
        values.push_back("entry number " + std::to_string(i));
        w.add("e" + std::to_string(i), values.back());
    }
    const Bytes packed = qotest::repetitiveBytes(3000, 1);
    w.addCompressed("packed", packed, 1);
    w.add("filler", qotest::randomBytes(20000, 2)); // the file is larger than one window
    RecordingPackageFileSystem fs(w.build());
    qotest::PackageManagerScope scope; // closes the package before fs goes
    fs.setNMaxOpenedFiles(4);
    auto read = [&](const std::string& name) {
        Qo::InputStream* s = fs.eopen(("pkg.qop|" + name).c_str());
        if (!s)
            return std::string("(null)");
        Bytes b = readAll(*s);
        fs.close(*s);
        return std::string(b.begin(), b.end());
    };
    // The package's directory and its first entry come with one read of a whole window.
    EXPECT_EQ(read("e0"), values[0]);
    using Call = qotest::FakeInputStream::Call;
    // A single call of kind 'r' for 16,384 bytes must be all the source has seen.
    EXPECT_EQ(fs.package.calls, (std::vector<Call>{{'r', 16384}}));
    fs.package.calls.clear();
    // The second round goes back from e9 to e0, so moving backwards inside the window must not
    // seek in the source either.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(read("e" + std::to_string(i)), values[size_t(i)]);
    // The compressed entry lies in front of the filler, inside the same window, and is unpacked
    // from there.
    EXPECT_EQ(read("packed"), std::string(packed.begin(), packed.end()));
    EXPECT_EQ(read("e9"), values[9]);
    EXPECT_TRUE(fs.package.calls.empty()) << fs.package.calls.size() << " source calls";

    // An entry reaching past the window is read on from the source. The entries behind it
    // then take one seek and one read of a whole window, all ten of them.
    const Bytes& filler = w.entries.back().data;
    // 20,000 random bytes do not fit into a window of 16,384, so this read moves the window away
    // from the small entries.
    EXPECT_EQ(read("filler"), std::string(filler.begin(), filler.end()));
    fs.package.calls.clear();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(read("e" + std::to_string(i)), values[size_t(i)]);
    ASSERT_EQ(fs.package.calls.size(), 2u);
    EXPECT_EQ(fs.package.calls[0].kind, 's');
    EXPECT_EQ(fs.package.calls[1], (Call{'r', 16384}));
}

TEST_F(PackageFileSystem, EntryStoredAgainstABaseReadsItsSpansFromTheUnmappedPackage) {
    const Bytes base = qotest::repetitiveBytes(6000, 3);
    // The new content is base bytes 0 to 1999, 500 fresh bytes and base bytes 4000 to 5999,
    // together 4,500 bytes.
    Bytes updated(base.begin(), base.begin() + 2000);
    const Bytes fresh = qotest::randomBytes(500, 4);
    updated.insert(updated.end(), fresh.begin(), fresh.end());
    updated.insert(updated.end(), base.begin() + 4000, base.end());

    PackageWriter original(3);
    original.add("data.bin", base).add("other", "o");
    write("game.qop", original);

    qotest::QozWriter delta(1, &base);
    delta.span(2000, 0);
    delta.lz(fresh.data(), fresh.size());
    // The second number counts on from the end of the first span: 2000 + 2000 puts the start at
    // base byte 4000.
    delta.span(2000, 2000, true);
    // Checks the test's own data first, so that a later mismatch points to the reader and not to
    // the writer.
    ASSERT_EQ(delta.expected, updated);
    PackageWriter patch(3);
    patch.addStream("data.bin", delta, 0x40);
    write("game_patch.qop", patch);

    // data.bin now comes from the patch package, while its name without the mapping still leads to
    // the base in game.qop. "other" does not match and is read from the original.
    fs.addPatch("game.qop|data", "game_patch.qop|data");
    Qo::InputStream* s = fs.eopen("game.qop|data.bin");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(busyNodes(), 2); // the patch entry and its base
    EXPECT_EQ(readAll(*s), updated);
    fs.close(*s);
    // Closing the one stream must release the base entry's node along with its own.
    EXPECT_EQ(busyNodes(), 0);
    EXPECT_EQ(read("game.qop|other"), "o");

    // Differences are no content of their own.
    Qo::FileSystem::FileContent content;
    EXPECT_FALSE(fs.readFileContent("game.qop|data.bin", content));
    EXPECT_EQ(content.data, nullptr);

    // Without its base the entry cannot be read.
    EXPECT_EQ(fs.eopen("game_patch.qop|data.bin"), nullptr); // no mapping: no unmapped path
    // The cache has to be emptied before the file is removed: a package still open could go on
    // serving the base after its name is gone.
    fs.closeCached();
    std::filesystem::remove(dir.file("game.qop"));
    EXPECT_EQ(fs.eopen("game.qop|data.bin"), nullptr);
    EXPECT_EQ(busyNodes(), 0);
}

// ---- existence, information, size, contents ---------------------------------------------------

TEST_F(PackageFileSystem, ExistenceInformationSizeAndContentsAgree) {
    PackageWriter w(3);
    w.add("a.txt", "alpha");
    write("pkg.qop", w);
    Bytes memoryPackage = w.build();
    qotest::writeTreeFile(dir, "plain.txt", "plain text");
    const char memory[] = "memory!";
    // Registered under the full path, because the root is put in front of "mem.bin" before it is
    // looked up. The length 7 leaves out the terminating zero.
    fs.addMemoryFile((dir.path() + "/mem.bin").c_str(), memory, 7);
    fs.addMemoryFile((dir.path() + "/mem.qop").c_str(), memoryPackage.data(), int(memoryPackage.size()));
    qotest::GlobalFileSystemScope global(fs);

    struct Case {
        const char* name;
        bool disabled;
        // 0 means found, 1 that there is no such file or entry, and 2 that the package itself
        // cannot be opened.
        int eexists;
        bool exists;
        // 1 stands for a file; 0 is given for everything else.
        int kind;
        long long size;
        bool content;
    };
    // The rows with plain files disabled repeat earlier names: what lies on disk disappears, while
    // memory files and packages in memory stay. "A.txt" shows that letter case counts in entry
    // names.
    const Case cases[] = {
        {"pkg.qop|a.txt", false, 0, true, 1, 5, true},
        {"pkg.qop|A.txt", false, 1, false, 0, 0, false},
        {"nopkg.qop|a.txt", false, 2, false, 0, 0, false},
        {"mem.bin", false, 0, true, 1, 7, false}, // contents are not looked up in memory
        {"mem.qop|a.txt", false, 0, true, 1, 5, true},
        {"plain.txt", false, 0, true, 1, 10, true},
        {"missing.txt", false, 1, false, 0, 0, false},
        {"plain.txt/x", false, 1, false, 0, 0, false},
        {"plain.txt", true, 1, false, 0, 0, false},
        {"pkg.qop|a.txt", true, 1, false, 0, 0, false},
        {"mem.bin", true, 0, true, 1, 7, false},
        {"mem.qop|a.txt", true, 0, true, 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.disabled ? " (plain files disabled)" : ""));
        if (c.disabled != fs.plainFilesDisabled)
            fs.closeCached(); // a package kept open from before would still be served
        fs.setPlainFilesDisabled(c.disabled);
        EXPECT_EQ(fs.eexists(c.name), c.eexists);
        EXPECT_EQ(fs.exists(c.name), c.exists);
        Qo::FileSystemEntryInformation info;
        fs.getInformation(c.name, info);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.size, c.size);
        // The count grows from case to case, so only the difference says whether size() reported a
        // missing file.
        const int before = handler.count;
        EXPECT_EQ(fs.size(c.name), c.size);
        EXPECT_EQ(handler.count, before + (c.kind == 1 ? 0 : 1));
        Qo::FileSystem::FileContent content;
        EXPECT_EQ(fs.readFileContent(c.name, content), c.content);
        if (c.content) {
            EXPECT_EQ(content.length, c.size);
            // These entries are stored as they are, so the stored length equals the full size and
            // no flag is set.
            EXPECT_EQ(content.fullSize, c.size);
            EXPECT_EQ(content.flags, 0);
        } else {
            EXPECT_EQ(content.data, nullptr);
        }
        EXPECT_EQ(busyNodes(), 0);
    }
    // Opens that must succeed report every failure to the handler and give null.
    int before = handler.count;
    EXPECT_EQ(fs.open("pkg.qop|missing"), nullptr);
    EXPECT_EQ(fs.open("nopkg.qop|a.txt"), nullptr);
    EXPECT_EQ(fs.open("plain.txt"), nullptr); // plain files are still disabled
    // Counts one report for each of the three failed opens: a missing entry, a missing package and
    // a disabled plain file.
    EXPECT_EQ(handler.count, before + 3);
    Qo::InputStream* memoryPackageEntry = fs.open("mem.qop|a.txt");
    ASSERT_NE(memoryPackageEntry, nullptr);
    EXPECT_EQ(readAll(*memoryPackageEntry), bytesOf("alpha"));
    fs.close(*memoryPackageEntry);
    EXPECT_EQ(busyNodes(), 0);

    fs.setPlainFilesDisabled(false);
    // A directory exists but is no file.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_TRUE(fs.exists("folder"));
    EXPECT_EQ(fs.eexists("folder"), 0);
    Qo::FileSystemEntryInformation info;
    fs.getInformation("folder", info);
    // Kind 0 therefore does not prove that a name is missing: a folder exists and has kind 0 too.
    EXPECT_EQ(info.kind, 0);
}

TEST_F(PackageFileSystem, ReadFileContentGivesStoredBytesAndReusesItsBuffer) {
    PackageWriter w(2);
    const Bytes data = qotest::repetitiveBytes(5000, 9);
    w.addCompressed("packed", data, 0x81).add("same", "12345").add("also", "abcde");
    write("pkg.qop", w);
    Qo::FileSystem::FileContent content;
    ASSERT_TRUE(fs.readFileContent("pkg.qop|packed", content));
    // The bytes come back exactly as stored in the package, still compressed. fullSize and flags
    // tell the caller what is needed to unpack them.
    EXPECT_EQ(Bytes(content.data, content.data + content.length), w.entries[0].data);
    EXPECT_EQ(content.fullSize, 5000);
    EXPECT_EQ(content.flags, 0x81);
    ASSERT_TRUE(fs.readFileContent("pkg.qop|same", content));
    const unsigned char* buffer = content.data;
    ASSERT_TRUE(fs.readFileContent("pkg.qop|also", content));
    // Both contents have 5 bytes, so the buffer from the first call is large enough and is used
    // again. The earlier contents are overwritten by that.
    EXPECT_EQ(content.data, buffer);
    EXPECT_EQ(std::string(content.data, content.data + 5), "abcde");
}

TEST_F(PackageFileSystem, OpenOfAMemoryFileWithEveryMemoryNodeBusyFails) {
    // With two nodes, the third open of a memory file has to fail.
    fs.setNMaxOpenedFiles(2);
    const char memory[] = "xy";
    fs.addMemoryFile("m", memory, 2);
    // The file was registered as plain "m", so the root has to go or the lookup would search for
    // another name.
    fs.setRootPath("");
    Qo::InputStream* a = fs.eopen("m");
    Qo::InputStream* b = fs.eopen("m");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(fs.eopen("m"), nullptr);
    long long size;
    EXPECT_TRUE(a->getSize(size));
    EXPECT_EQ(size, 2);
    fs.close(*a);
    // Closing a gave its node back, which this stream now takes.
    EXPECT_NE(fs.eopen("m"), nullptr);
    // Two streams on "m" are still open at this point. The removal succeeds all the same, and a
    // second one finds nothing.
    EXPECT_TRUE(fs.removeMemoryFile("m"));
    EXPECT_FALSE(fs.removeMemoryFile("m"));
    fs.setNMaxOpenedFiles(64);
}

// ---- listings ------------------------------------------------------------------------------

TEST_F(PackageFileSystem, PackageListingFollowsTheDepth) {
    PackageWriter w(3);
    w.add("a.txt", "1").add("sub/b.txt", "2").add("sub/deep/c.txt", "3");
    write("pkg.qop", w);
    auto list = [&](const char* name, int depth) {
        Qo::DynamicArray<Qo::String> names;
        EXPECT_EQ(fs.getFileList(name, names, depth), 0);
        return qotest::toStrings(names);
    };
    using V = std::vector<std::string>;
    // The package was given files only, so the folder "sub" is derived from entry names and listed
    // once, though two entries lie below it.
    EXPECT_EQ(list("pkg.qop|", 1), (V{"a.txt", "sub"}));
    // Depth 2 looks one folder further: the contents of sub appear, and sub/deep is named but not
    // entered.
    EXPECT_EQ(list("pkg.qop|", 2), (V{"a.txt", "sub", "sub/b.txt", "sub/deep"}));
    EXPECT_EQ(list("pkg.qop|", 3), (V{"a.txt", "sub", "sub/b.txt", "sub/deep", "sub/deep/c.txt"}));
    EXPECT_EQ(list("pkg.qop|sub/", 1), (V{"b.txt", "deep"}));
    // The slash after the folder name may be left out, and the names are relative to that folder.
    EXPECT_EQ(list("pkg.qop|sub", 2), (V{"b.txt", "deep", "deep/c.txt"}));
    // "su" is merely the beginning of a folder name and must not match "sub/".
    EXPECT_EQ(list("pkg.qop|su", 3), V{});
    EXPECT_EQ(list("pkg.qop|", 0), V{});
    EXPECT_EQ(list("pkg.qop|", -1), V{});
    Qo::DynamicArray<Qo::String> names;
    // A package that cannot be opened gives 2, unlike an empty listing, which gives 0.
    EXPECT_EQ(fs.getFileList("missing.qop|", names, 1), 2);
    EXPECT_EQ(busyNodes(), 0);
}

TEST_F(PackageFileSystem, PlainListingWalksTheTree) {
    qotest::writeTreeFile(dir, "t/a.txt", "1");
    qotest::writeTreeFile(dir, "t/sub/b.txt", "2");
    qotest::writeTreeFile(dir, "t/sub/deep/c.txt", "3");
    auto list = [&](const char* name, int depth) {
        Qo::DynamicArray<Qo::String> names;
        EXPECT_EQ(fs.getFileList(name, names, depth), 0);
        return sorted(qotest::toStrings(names));
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(list("t", 1), (V{"a.txt", "sub"}));
    // In contrast to the package listing, a folder that is walked into is not listed itself. At
    // depth 2 "sub" gives way to its contents, and sub/deep stands for itself at the limit.
    EXPECT_EQ(list("t", 2), (V{"a.txt", "sub/b.txt", "sub/deep"}));
    EXPECT_EQ(list("t", 3), (V{"a.txt", "sub/b.txt", "sub/deep/c.txt"}));
    EXPECT_EQ(list("t/sub", 1), (V{"b.txt", "deep"}));
    Qo::DynamicArray<Qo::String> names;
    EXPECT_EQ(fs.getFileList("nothing", names, 1), 2);
    fs.setPlainFilesDisabled(true);
    // With plain files disabled an existing folder gives the same answer as a missing one.
    EXPECT_EQ(fs.getFileList("t", names, 1), 2);
}

// ---- POSIX objects ---------------------------------------------------------------------------

TEST(File, StatTellsKindsAndAPathThroughAFileIsMissing) {
    qotest::TempDir dir;
    qotest::writeTreeFile(dir, "file.txt", "12345");
    Qo::File file(dir.file("file.txt").c_str());
    EXPECT_TRUE(file.stat());
    EXPECT_EQ(file.kind, Qo::File::Kind_Regular);
    EXPECT_EQ(file.size, 5);
    EXPECT_GT(file.modificationTime, 0);
    // The low 24 bits are clear, so modification times are multiples of 16,777,216.
    EXPECT_EQ(file.modificationTime & 0xFFFFFF, 0);
    Qo::File through(dir.file("file.txt/x").c_str());
    // The system reports "not a directory" for such a path, not "no such file". Both count as
    // missing, and stat() still returns true because missing is a kind and not an error.
    EXPECT_TRUE(through.stat());
    EXPECT_EQ(through.kind, Qo::File::Kind_Missing);
    Qo::File folder(dir.path().c_str());
    EXPECT_TRUE(folder.stat());
    EXPECT_EQ(folder.kind, Qo::File::Kind_Directory);
    Qo::File device("/dev/null");
    EXPECT_TRUE(device.stat());
    EXPECT_EQ(device.kind, Qo::File::Kind_Other);

    // A known kind is not examined again.
    std::filesystem::remove(dir.file("file.txt"));
    EXPECT_TRUE(file.stat());
    EXPECT_EQ(file.kind, Qo::File::Kind_Regular);

    qotest::writeTreeFile(dir, "a", "x");
    EXPECT_TRUE(Qo::File::frename(dir.file("a").c_str(), dir.file("b").c_str()));
    // "a" has just become "b", so there is nothing left to rename.
    EXPECT_FALSE(Qo::File::frename(dir.file("a").c_str(), dir.file("c").c_str()));
    Qo::File b(dir.file("b").c_str());
    EXPECT_TRUE(b.remove());
    // The second removal finds no file, returns false and leaves the reason in lastError.
    EXPECT_FALSE(b.remove());
    EXPECT_EQ(b.lastError.kind, Qo::SysError::Kind_NotFound);
}

TEST(Directory, ListsEntriesWithOrWithoutDots) {
    qotest::TempDir dir;
    qotest::writeTreeFile(dir, "x", "1");
    qotest::writeTreeFile(dir, "y", "2");
    auto list = [&](bool skipDots) {
        Qo::Directory d;
        std::vector<std::string> names;
        EXPECT_TRUE(d.open(dir.path().c_str(), skipDots));
        // open already stands on the first entry, and entry is null after the last one. findNext
        // returns true there as well, since reaching the end is no error.
        while (d.entry) {
            Qo::File f;
            d.getEntry(f);
            names.push_back(text(f.name));
            EXPECT_TRUE(d.findNext());
        }
        return sorted(names);
    };
    // getEntry gives the name with the directory in front, not the bare file name.
    EXPECT_EQ(list(true), (std::vector<std::string>{dir.file("x"), dir.file("y")}));
    // Two files plus the entries "." and "..".
    EXPECT_EQ(list(false).size(), 4u);
    Qo::Directory missing;
    EXPECT_FALSE(missing.open(dir.file("none").c_str(), true));
    EXPECT_TRUE(missing.lastError.isError());

    Qo::Directory root;
    ASSERT_TRUE(root.open("/", true));
    Qo::File f;
    root.getEntry(f);
    EXPECT_EQ(text(f.name).rfind("/", 0), 0u);
    // The folder name "/" already ends in a slash, so joining must not add a second one.
    EXPECT_NE(text(f.name).substr(0, 2), "//");
}
