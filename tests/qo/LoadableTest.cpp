/*
 * Drives Qo::LoadRepository through its cycle: loadables are added under a name or without one,
 * load_ sorts them, gets their files from the global Qo::fileSystem and hands each a path and a
 * stream. Fake loadables write loads and destroys into one shared journal, and a file system in
 * memory records the calls it gets, so the tests compare whole sequences. A second fixture runs
 * the same cycle over real files and packages. Both fixtures swap Qo::fileSystem in SetUp and must
 * put the old one back in TearDown, as later tests share that global.
 */
#include "Qo/Loadable.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Qop.h"

#include "support/TestSupport.h"
#include "writers/PackageWriter.h"
#include "writers/QozWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace loadable_test {

namespace {

// Building a std::string from a null pointer is undefined, hence the test; null and empty names
// become the same key.
std::string str(const Qo::PureString& s) {
    return s.isNull() ? std::string() : std::string(s.getText(), size_t(s.getLength()));
}

// Tells the loud failure path from the quiet one: open() of a missing file reports here, while
// eopen() and readFileContent() just return their failure.
class CountingErrorHandler : public Qo::InputStreamErrorHandler {
public:
    int calls = 0;
    void onError() override { ++calls; }
};

// Files in memory; every call is written down.
class RecordingFileSystem : public Qo::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;
    // Owns the streams handed out. close() merely records the call, so a stream stays valid until
    // the file system itself goes.
    std::vector<std::unique_ptr<Qo::MemoryInputStream>> streams;

    // A missing file returns false without calling the error handler, and content is left
    // untouched.
    bool readFileContent(Qo::PureString name, FileContent& content) override {
        calls.push_back("read " + str(name));
        auto it = files.find(str(name));
        if (it == files.end())
            return false;
        unsigned char* data = content.resize(int(it->second.size()));
        std::copy(it->second.begin(), it->second.end(), data);
        content.fullSize = int(it->second.size());
        content.flags = 0;
        return true;
    }
    void setNMaxOpenedFiles(int) override {}
    int getFileList(Qo::PureString, Qo::DynamicArray<Qo::String>&, int) override { return 2; }
    void getInformation(Qo::PureString name, Qo::FileSystemEntryInformation& information) override {
        calls.push_back("info " + str(name));
        auto it = files.find(str(name));
        information.kind = it == files.end() ? 0 : 1;
        information.size = it == files.end() ? 0 : (long long)it->second.size();
    }
    bool exists(Qo::PureString name) override {
        calls.push_back("exists " + str(name));
        return files.count(str(name)) != 0;
    }
    // Goes through exists(), so it appears in the record as "exists"; 0 means the file is there.
    int eexists(Qo::PureString name) override { return exists(name) ? 0 : 1; }
    // Needs errorHandler to be set before a missing file is opened; the fixture does that in
    // SetUp.
    Qo::InputStream* open(Qo::PureString name) override {
        calls.push_back("open " + str(name));
        Qo::InputStream* stream = make(name);
        if (!stream)
            errorHandler->onError();
        return stream;
    }
    Qo::InputStream* eopen(Qo::PureString name) override {
        calls.push_back("eopen " + str(name));
        return make(name);
    }
    void close(Qo::InputStream&) override { calls.push_back("close"); }
    void destroy() override {}
    void closeCached() override {}

private:
    Qo::InputStream* make(Qo::PureString name) {
        auto it = files.find(str(name));
        if (it == files.end())
            return nullptr;
        streams.push_back(std::make_unique<Qo::MemoryInputStream>(it->second.data(), int(it->second.size())));
        return streams.back().get();
    }
};

// Writes down loads and destroys; fails on demand; may add further loadables while loading.
class FakeLoadable : public Qo::Loadable {
public:
    // One list shared by the loadables of a test, so the order between different objects can be
    // checked.
    std::vector<std::string>& journal;
    std::string label; // for unnamed ones
    bool fail = false;
    bool handlesErrors = false;
    bool readPastEnd = false;
    int mustRead = -1; // >= 0: read exactly this many bytes as must-succeed reads
    // Used just for addWhileLoading; a loadable built without make() has none and must leave that
    // list empty.
    Qo::LoadRepository* repository = nullptr;
    std::vector<std::pair<std::string, FakeLoadable*>> addWhileLoading;
    std::string path;
    std::string content;

    explicit FakeLoadable(std::vector<std::string>& j, std::string l = "")
        : journal(j), label(std::move(l)) {}

    // Together with the canFail argument of load_ this decides how the file is opened; see
    // CanFailChoosesEopenOrAWholeFileRead.
    bool loadableCanHandleLoadError() const override { return handlesErrors; }
    // The form for entries without a file. It writes the label, since there is no name to show.
    bool loadableLoad(Qo::LoadEvents*) override {
        journal.push_back("load " + label);
        return !fail;
    }
    // Reads first and writes the journal afterwards, but before the result is returned. A load
    // that fails therefore still leaves its "load" line, while a file that could not be opened
    // leaves none.
    bool loadableLoad(const Qo::PureString& p, Qo::InputStream& stream, Qo::LoadEvents*) override {
        path = str(p);
        if (mustRead >= 0) {
            content.resize(size_t(mustRead));
            // The result is not looked at: a short read shows in the failed state of the stream,
            // which the repository has to notice.
            stream.fread(content.data(), mustRead);
        } else {
            char buffer[64];
            int n;
            // Reads in pieces of up to 64 bytes until nothing comes, so larger files need several
            // calls. content is appended to, which means a loadable should be loaded once per
            // test.
            while ((n = stream.read(buffer, int(sizeof(buffer)))) > 0)
                content.append(buffer, size_t(n));
        }
        // Asks for four more bytes after the content was read to its end, which makes the stream
        // fail while the method still returns true.
        if (readPastEnd)
            stream.fread_u32();
        journal.push_back("load " + str(name));
        // Runs inside load_, so the repository has to accept new entries while it is working
        // through the current ones.
        for (auto& [n2, loadable] : addWhileLoading)
            repository->add(Qo::PureString(n2.c_str()), *loadable);
        return !fail;
    }
    void loadableDestroy() override { journal.push_back("destroy " + (name.isNull() ? label : str(name))); }
};

class LoadRepositoryTest : public testing::Test {
protected:
    RecordingFileSystem files;
    CountingErrorHandler handler;
    Qo::FileSystem* previous = nullptr;
    Qo::LoadRepository repository;
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<FakeLoadable>> loadables;

    void SetUp() override {
        previous = Qo::fileSystem;
        Qo::fileSystem = &files;
        // Without it the first open() of a missing file would go through an unset handler.
        files.errorHandler = &handler;
    }
    void TearDown() override { Qo::fileSystem = previous; }

    // The loadables live behind unique_ptr, so the references given out and kept by the repository
    // stay valid when the vector grows.
    FakeLoadable& make(const std::string& label = "") {
        loadables.push_back(std::make_unique<FakeLoadable>(journal, label));
        loadables.back()->repository = &repository;
        return *loadables.back();
    }
    // Creates the file and queues a loadable for it. A test that wants a missing file calls make()
    // and add() itself.
    FakeLoadable& addFile(const std::string& name, const std::string& content = "x") {
        files.files[name] = content;
        FakeLoadable& l = make();
        repository.add(Qo::PureString(name.c_str()), l);
        return l;
    }
};

TEST_F(LoadRepositoryTest, NothingPendingTouchesNoFile) {
    repository.addSearchPath("data/");
    EXPECT_TRUE(repository.load_(nullptr, false));
    EXPECT_TRUE(repository.load_(nullptr, true));
    EXPECT_TRUE(files.calls.empty());
}

// The names are added out of order on purpose. The unnamed entry comes first, then the one without
// a directory, then "a/" before "b/". Within "a/" the extension outranks the name, so z.mdl is
// loaded before y.tex.
TEST_F(LoadRepositoryTest, LoadsByDirectoryThenExtensionThenNameUnnamedFirst) {
    for (const char* name : {"b/x.tex", "a/z.mdl", "a/y.tex", "top.mdl", "a/x.mdl"})
        addFile(name);
    repository.add(make("unnamed"));
    EXPECT_TRUE(repository.load_(nullptr, false));
    EXPECT_EQ(journal, (std::vector<std::string>{"load unnamed", "load top.mdl", "load a/x.mdl",
                                                 "load a/z.mdl", "load a/y.tex", "load b/x.tex"}));
    EXPECT_EQ(repository.pending.count, 0);
}

TEST_F(LoadRepositoryTest, AddingCallsAddExternalAndKeepsTheName) {
    struct Counting : FakeLoadable {
        int added = 0;
        using FakeLoadable::FakeLoadable;
        void addExternal() override { ++added; }
    } counting(journal);
    counting.setName("kept.bin");
    repository.add(counting);
    EXPECT_EQ(counting.added, 1);
    EXPECT_EQ(str(counting.name), "kept.bin");
    repository.add("renamed.bin", counting);
    EXPECT_EQ(str(counting.name), "renamed.bin");
    EXPECT_EQ(counting.added, 2);
    // Drops the entries without loading or destroying them, hence the empty journal. It also
    // matters for lifetime: counting ends with this function, the repository later.
    repository.removeAll();
    EXPECT_EQ(repository.pending.count, 0);
    EXPECT_TRUE(journal.empty());
}

// Prefixes are tried in the order they were added. Each but the last is asked with exists(); the
// last is opened without asking, so a file found nowhere fails in open(). With "a/", "b/", "c/"
// and the file in "c/", there are two exists calls and then one open. A single prefix costs no
// exists call, and without prefixes the plain name is used.
TEST_F(LoadRepositoryTest, SearchPrefixesAreTestedExceptTheLast) {
    struct Case {
        std::vector<const char*> prefixes;
        std::vector<std::string> existing;
        std::vector<std::string> calls;
        std::string path;
    };
    const Case cases[] = {
        {{}, {"n.bin"}, {"open n.bin", "close"}, "n.bin"},
        {{"data/"}, {"data/n.bin"}, {"open data/n.bin", "close"}, "data/n.bin"},
        {{"data/", ""},
         {"data/n.bin", "n.bin"},
         {"exists data/n.bin", "open data/n.bin", "close"},
         "data/n.bin"},
        {{"data/", ""}, {"n.bin"}, {"exists data/n.bin", "open n.bin", "close"}, "n.bin"},
        {{"a/", "b/", "c/"},
         {"b/n.bin", "c/n.bin"},
         {"exists a/n.bin", "exists b/n.bin", "open b/n.bin", "close"},
         "b/n.bin"},
        {{"a/", "b/", "c/"},
         {"c/n.bin"},
         {"exists a/n.bin", "exists b/n.bin", "open c/n.bin", "close"},
         "c/n.bin"},
    };
    for (const Case& c : cases) {
        // A fresh repository per case, as search paths would otherwise pile up from one case to
        // the next.
        Qo::LoadRepository local;
        for (const char* prefix : c.prefixes)
            local.addSearchPath(prefix);
        files.files.clear();
        files.calls.clear();
        for (const std::string& name : c.existing)
            files.files.insert_or_assign(name, std::string("x"));
        FakeLoadable& l = make();
        local.add("n.bin", l);
        EXPECT_TRUE(local.load_(nullptr, false));
        EXPECT_EQ(files.calls, c.calls) << c.path;
        // The loadable is given the path with its prefix, not the name it was added under.
        EXPECT_EQ(l.path, c.path);
    }
}

// A repeated prefix keeps its first place. This matters because the order decides which file wins.
TEST_F(LoadRepositoryTest, AListedPrefixIsNotAddedTwice) {
    repository.addSearchPath("data/");
    repository.addSearchPath("");
    repository.addSearchPath("data/");
    repository.addSearchPath("");
    ASSERT_EQ(repository.searchPaths.count, 2);
    EXPECT_EQ(str(repository.searchPaths[0]), "data/");
    EXPECT_EQ(str(repository.searchPaths[1]), "");
}

// The cancel is looked at after an entry, not before the first. Of the three, a.bin sorts first
// and is loaded; b.bin and c.bin are dropped from pending. A cancel is no failure: the result is
// true and a.bin is not destroyed.
TEST_F(LoadRepositoryTest, ACancelAlreadySetStillLoadsTheFirstEntry) {
    addFile("b.bin");
    addFile("a.bin");
    addFile("c.bin");
    Qo::LoadEvents events;
    events.requestCancel();
    EXPECT_TRUE(repository.load_(&events, true));
    EXPECT_EQ(journal, (std::vector<std::string>{"load a.bin"}));
    EXPECT_EQ(repository.pending.count, 0);
}

// Sorting covers one pass at a time. m/b.bin adds z/1.bin and b/2.bin, which wait for the first
// pass to end and are then sorted among themselves. b/2.bin adds a/3.bin, which comes after
// z/1.bin although its directory sorts before it.
TEST_F(LoadRepositoryTest, EntriesAddedWhileLoadingFormASortedNextPass) {
    FakeLoadable& first = addFile("m/b.bin");
    addFile("m/a.bin");
    files.files["z/1.bin"] = "x";
    files.files["b/2.bin"] = "x";
    files.files["a/3.bin"] = "x";
    first.addWhileLoading = {{"z/1.bin", &make()}, {"b/2.bin", &make()}};
    // A loadable of the second pass adds a third pass.
    first.addWhileLoading[1].second->addWhileLoading = {{"a/3.bin", &make()}};
    EXPECT_TRUE(repository.load_(nullptr, false));
    EXPECT_EQ(journal, (std::vector<std::string>{"load m/a.bin", "load m/b.bin", "load b/2.bin",
                                                 "load z/1.bin", "load a/3.bin"}));
    EXPECT_EQ(repository.pending.count, 0);
}

// q3, q2 and q1 are added in that order but sorted, so q1 loads and q2 fails before q3 is reached.
// Unloading runs backwards over both passes: q1, p2, p1. The entry that failed gets no destroy
// call, so it has to tidy up after itself before returning false.
TEST_F(LoadRepositoryTest, AFailureInTheSecondPassUnloadsEverythingLoadedBeforeIt) {
    FakeLoadable& p1 = addFile("p1.bin");
    addFile("p2.bin");
    for (const char* name : {"q1.bin", "q2.bin", "q3.bin"})
        files.files[name] = "x";
    FakeLoadable& q1 = make();
    FakeLoadable& q2 = make();
    FakeLoadable& q3 = make();
    q2.fail = true;
    p1.addWhileLoading = {{"q3.bin", &q3}, {"q2.bin", &q2}, {"q1.bin", &q1}};
    EXPECT_FALSE(repository.load_(nullptr, true));
    EXPECT_EQ(journal, (std::vector<std::string>{"load p1.bin", "load p2.bin", "load q1.bin", "load q2.bin",
                                                 "destroy q1.bin", "destroy p2.bin", "destroy p1.bin"}));
    EXPECT_EQ(repository.pending.count, 0);
}

TEST_F(LoadRepositoryTest, WithoutCanFailAMissingFileUnloadsTheBatchAndReturnsFalse) {
    addFile("a.bin");
    FakeLoadable& missing = make();
    repository.add("b.bin", missing);
    addFile("c.bin");
    EXPECT_FALSE(repository.load_(nullptr, false));
    // One report, from open(). b.bin has no journal line because its load was never called, and
    // c.bin is not tried.
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"load a.bin", "destroy a.bin"}));
    EXPECT_EQ(repository.pending.count, 0);
    // The program goes on: the repository loads again.
    addFile("d.bin");
    // Returning true shows that b.bin and c.bin did not stay queued from the failed run.
    EXPECT_TRUE(repository.load_(nullptr, false));
}

// b.bin holds 2 bytes, which the loadable reads before asking for four more. Its own true is
// overruled by the failed stream: a.bin is unloaded and b.bin, as the failed entry, is not. The
// two rounds cover a stream from open() and one from eopen().
TEST_F(LoadRepositoryTest, AStreamLeftFailedByAMustSucceedReadIsAFailedEntry) {
    for (bool canFail : {false, true}) {
        journal.clear();
        addFile("a.bin");
        FakeLoadable& corrupt = addFile("b.bin", "ab");
        corrupt.readPastEnd = true; // answers true, but its stream says otherwise
        corrupt.handlesErrors = canFail;
        EXPECT_FALSE(repository.load_(nullptr, canFail));
        EXPECT_EQ(journal, (std::vector<std::string>{"load a.bin", "load b.bin", "destroy a.bin"}));
    }
}

TEST_F(LoadRepositoryTest, AFailingUnnamedEntryFailsWithOrWithoutCanFail) {
    for (bool canFail : {false, true}) {
        journal.clear();
        FakeLoadable& first = addFile("a.bin");
        FakeLoadable& unnamed = make("u");
        unnamed.fail = true;
        // An empty name counts as unnamed: the journal shows the label, written by the load form
        // without a stream.
        first.addWhileLoading = {{"", &unnamed}};
        EXPECT_FALSE(repository.load_(nullptr, canFail));
        EXPECT_EQ(journal, (std::vector<std::string>{"load a.bin", "load u", "destroy a.bin"}));
    }
}

// With canFail true, a loadable that can handle load errors gets a stream from eopen(), closed
// afterwards. The others have the file read whole through readFileContent() first, so there is no
// stream of the file system to close.
TEST_F(LoadRepositoryTest, CanFailChoosesEopenOrAWholeFileRead) {
    FakeLoadable& soft = addFile("soft.bin", "content");
    soft.handlesErrors = true;
    addFile("whole.bin", "bytes");
    EXPECT_TRUE(repository.load_(nullptr, true));
    EXPECT_EQ(files.calls, (std::vector<std::string>{"eopen soft.bin", "close", "read whole.bin"}));
    EXPECT_EQ(soft.content, "content");
    EXPECT_EQ(loadables[1]->content, "bytes");

    // On both routes a missing file is found before the loadable is called, and neither reports to
    // the error handler.
    for (bool handles : {true, false}) {
        journal.clear();
        FakeLoadable& gone = make();
        gone.handlesErrors = handles;
        repository.add("gone.bin", gone);
        EXPECT_FALSE(repository.load_(nullptr, true));
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(handler.calls, 0);
}

// Each type overrides one of the two load forms and is then queued so that the other is needed.
// EXPECT_DEATH runs its block in a child process, so the entry added there never reaches this
// repository and the second block starts clean.
TEST_F(LoadRepositoryTest, ALoadableWithoutTheLoadItNeedsIsAProgrammingError) {
    struct NamedOnly : Qo::Loadable {
        bool loadableLoad(const Qo::PureString&, Qo::InputStream&, Qo::LoadEvents*) override { return true; }
        void loadableDestroy() override {}
    } namedOnly;
    struct UnnamedOnly : Qo::Loadable {
        bool loadableLoad(Qo::LoadEvents*) override { return true; }
        void loadableDestroy() override {}
    } unnamedOnly;
    // The file has to exist, or the second case would fail on the missing file before any load
    // form is called.
    files.files["file.bin"] = "x";
    EXPECT_DEATH(
        {
            repository.add(namedOnly);
            repository.load_(nullptr, true);
        },
        "not overridden");
    EXPECT_DEATH(
        {
            repository.add("file.bin", unnamedOnly);
            repository.load_(nullptr, true);
        },
        "not overridden");
}

// A loadable holds one reference to its interned name. The second setName adds a string and gives
// up the first, so the count stays at before + 1; a null name brings it back to before, and the
// destructor releases the third.
TEST(Loadable, SetNameInternsAndReleasesThePreviousName) {
    std::vector<std::string> journal;
    // The repository of strings is global, so just the difference counts. The names carry a prefix
    // of their own, as a string already interned elsewhere would not raise the count.
    const int before = Qo::istringRepository.getStringCount();
    {
        FakeLoadable l(journal);
        l.setName("loadable-test/first.bin");
        EXPECT_EQ(Qo::istringRepository.getStringCount(), before + 1);
        l.setName("loadable-test/second.bin");
        EXPECT_EQ(Qo::istringRepository.getStringCount(), before + 1);
        EXPECT_EQ(str(l.name), "loadable-test/second.bin");
        l.setName(Qo::ConstString());
        EXPECT_TRUE(l.name.isNull());
        EXPECT_EQ(Qo::istringRepository.getStringCount(), before);
        l.setName("loadable-test/third.bin");
    }
    EXPECT_EQ(Qo::istringRepository.getStringCount(), before);
}

// Through the real file system: a plain file and package entries, stored and compressed.
class LoadRepositoryFilesTest : public testing::Test {
protected:
    // Declared before fs, so the directory outlives the file system that has files open in it.
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    Qo::FileSystem* previous = nullptr;
    std::vector<std::string> journal;

    void SetUp() override {
        previous = Qo::fileSystem;
        Qo::fileSystem = &fs;
        fs.setNMaxOpenedFiles(8);
        // The package manager is global and keeps its size between tests, so it is set up just
        // once.
        if (Qo::qopManager.nodes.count == 0)
            Qo::qopManager.setSize(16);
    }
    void TearDown() override {
        fs.destroy();
        Qo::fileSystem = previous;
    }
};

// The part before '|' names the package file, the part after it the entry. The four rounds combine
// canFail with handlesErrors, so the same three kinds of file pass through open(), eopen() and the
// whole-file read, and must give the same bytes.
TEST_F(LoadRepositoryFilesTest, ReadsPlainFilesAndStoredAndCompressedPackageEntries) {
    const qotest::Bytes text = qotest::repetitiveBytes(20000, 7);
    qotest::PackageWriter package;
    package.add("stored.bin", std::string("stored bytes"));
    package.addCompressed("packed.bin", text, 2);
    ASSERT_TRUE(package.write(dir.file("pkg.qop")));
    {
        FILE* f = fopen(dir.file("plain.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("plain bytes", f);
        fclose(f);
    }
    const std::string expected(text.begin(), text.end());
    for (bool canFail : {false, true}) {
        for (bool handles : {false, true}) {
            Qo::LoadRepository repository;
            repository.addSearchPath(Qo::PureString((dir.path() + "/").c_str()));
            // New for each round, because content is appended to and would double on a second
            // load.
            FakeLoadable plain(journal), stored(journal), packed(journal);
            plain.handlesErrors = stored.handlesErrors = packed.handlesErrors = handles;
            repository.add("plain.bin", plain);
            repository.add("pkg.qop|stored.bin", stored);
            repository.add("pkg.qop|packed.bin", packed);
            ASSERT_TRUE(repository.load_(nullptr, canFail)) << canFail << handles;
            EXPECT_EQ(plain.content, "plain bytes");
            EXPECT_EQ(stored.content, "stored bytes");
            EXPECT_EQ(packed.content.size(), expected.size());
            // Compared as a bool so that a mismatch does not print 20000 bytes.
            EXPECT_TRUE(packed.content == expected) << canFail << handles;
            EXPECT_EQ(packed.path, dir.path() + "/pkg.qop|packed.bin");
        }
    }
}

TEST_F(LoadRepositoryFilesTest, ATruncatedCompressedEntryFailsTheLoad) {
    const qotest::Bytes data = qotest::repetitiveBytes(5000, 3);
    qotest::PackageWriter package;
    package.addCompressed("packed.bin", data, 2);
    // Half the compressed stream: the entry opens, its reads fall short.
    package.entries[0].data.resize(package.entries[0].data.size() / 2);
    ASSERT_TRUE(package.write(dir.file("pkg.qop")));
    {
        // Creates an empty file. Loading nothing is still a success, so a.bin is there to be
        // unloaded when the package entry fails.
        FILE* f = fopen(dir.file("a.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    for (bool canFail : {false, true}) {
        for (bool handles : {false, true}) {
            journal.clear();
            Qo::LoadRepository repository;
            repository.addSearchPath(Qo::PureString((dir.path() + "/").c_str()));
            FakeLoadable first(journal), packed(journal);
            packed.handlesErrors = handles;
            // Asks for all 5000 bytes in one must-succeed read, which half the compressed data
            // cannot supply. The plain read loop would simply stop early and return true.
            packed.mustRead = int(data.size());
            repository.add("a.bin", first);
            repository.add("pkg.qop|packed.bin", packed);
            EXPECT_FALSE(repository.load_(nullptr, canFail));
            // The packed entry appears as loaded because the journal line is written after the
            // short read; the stream's failed state then turns it into a failure, whichever way
            // the file was opened.
            EXPECT_EQ(journal,
                      (std::vector<std::string>{"load a.bin", "load pkg.qop|packed.bin", "destroy a.bin"}))
                << canFail << handles;
        }
    }
}

} // namespace

} // namespace loadable_test
