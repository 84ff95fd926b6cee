/*
 * Checks saving and loading of files at three security levels: plain, hashed and encrypted.
 * Hand-built files pin down the stored layout, and damaged variants of them must be refused with
 * the right error code. Most tests go through the small load and save helpers, while others run
 * the job classes and read the error from the job. The fixture gives each test a temporary folder
 * and a global file system, and puts the file key and the replaceable write operations back
 * afterwards, because both are global state.
 */
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Hash.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"

#include "Qo/SharedConstants.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace PlatformLib;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes tenBytes() {
    return Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
}

RCOReference<DataBuffer> bufferOf(const Bytes& bytes) {
    return DataBuffer::Copy((const char*)bytes.data(), (int)bytes.size());
}

// The buffer must not be null, so tests assert that a load succeeded before calling this.
Bytes bytesOf(const RCOReference<DataBuffer>& buffer) {
    const unsigned char* p = (const unsigned char*)buffer->GetData();
    return Bytes(p, p + buffer->GetLength());
}

// A file that cannot be opened gives an empty result, the same as an empty file; exists tells the
// two apart.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// True for folders as well as files.
bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Lists one level only, folders included, in no guaranteed order. Callers therefore compare
// against lists of a single name.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

Qo::PureString view(const std::string& s) {
    return Qo::PureString(s.c_str(), (int)s.size());
}

RCOReference<DataBuffer> load(const std::string& path, eFileSecurityLevel level, eFileErrorCodes& error,
                              bool deleteAfter = false) {
    // Cleared first, so a successful load reads as FileErrorNone whether or not the loader writes
    // the code.
    error = FileErrorNone;
    return LoadFileJob::LoadData(view(path), level, deleteAfter, &error);
}

eFileErrorCodes save(const std::string& path, const Bytes& data, eFileSecurityLevel level) {
    // Starts as an error, so a save counts as successful only if SaveData itself reports
    // FileErrorNone.
    eFileErrorCodes error = FileErrorInvalid;
    SaveFileJob::SaveData(view(path), bufferOf(data), level, &error);
    return error;
}

// A hashed file written by hand with the given version byte.
Bytes hashedFile(const Bytes& data, unsigned char version) {
    Hash hash;
    hash.Add((const char*)data.data(), (int)data.size());
    char stored[32];
    hash.Store(stored);
    Bytes file(version >= 2 ? 4 : 1, 0); // three zero bytes follow the version from version 2 on
    file[0] = version;
    // For ten data bytes, version 2 gives 4 + 32 + 10 = 46 bytes, with the digest at offset 4 and
    // the data at offset 36. Versions 0 and 1 give 1 + 32 + 10 = 43 bytes.
    file.insert(file.end(), stored, stored + 32);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// The default key is evaluated at each call, so it follows the key in force at that moment. The
// version changes only the header; the envelope is built the same way for every version.
Bytes encryptedFile(const Bytes& data, unsigned char version, const Key128Bit& key = GetFileKey()) {
    Bytes file(version >= 2 ? 4 : 1, 0); // three zero bytes follow the version from version 2 on
    file[0] = version;
    Bytes envelope = bytesOf(DataBuffer::Encrypt((const char*)data.data(), (int)data.size(), key));
    file.insert(file.end(), envelope.begin(), envelope.end());
    return file;
}

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A key in the environment takes the place of the built-in one, so a value inherited from
        // the shell would change the results of the key tests.
        unsetenv("QO_FILE_KEY");
        ResetFileKey();
        files.setNMaxOpenedFiles(8);
    }
    void TearDown() override {
        // A test may have installed failing operations, and without this they would stay in place
        // for the tests that follow.
        SetSaveFileOperations(nullptr);
        ResetFileKey();
    }
    std::string file(const char* name) const { return dir.file(name); }

    // Declared first and so destroyed last, after the file system objects that work inside this
    // folder.
    qotest::TempDir dir;
    // The engine's global file system with open-file slots, as the start-up leaves it.
    qotest::PackageManagerScope packages;
    Qo::FileSystem_General files;
    // Refers to files, so it must be declared after it; it is then destroyed first, while files
    // still exists.
    qotest::GlobalFileSystemScope global{files};
};

} // namespace

TEST_F(SaveFileTest, EachLevelHasItsFileSizeAndLoadsBack) {
    // Ten data bytes stay 10 when plain. Hashing adds a 4-byte header and a 32-byte digest, which
    // makes 46. Encryption adds the same header to a 64-byte envelope, which makes 68.
    const struct {
        eFileSecurityLevel level;
        size_t size;
    } cases[] = {{SecurityNone, 10}, {SecurityHash, 46}, {SecurityEncrypted, 68}};
    for (const auto& c : cases) {
        // Each case reuses the same name, so the second and third saves also replace an existing
        // file.
        std::string path = file("save.bin");
        ASSERT_EQ(save(path, tenBytes(), c.level), FileErrorNone) << c.level;
        Bytes content = readFile(path);
        EXPECT_EQ(content.size(), c.size) << c.level;
        if (c.level != SecurityNone) {
            EXPECT_EQ(Bytes(content.begin(), content.begin() + 4), (Bytes{2, 0, 0, 0})) << c.level;
        }
        eFileErrorCodes error;
        RCOReference<DataBuffer> loaded = load(path, c.level, error);
        ASSERT_TRUE(loaded) << c.level;
        EXPECT_EQ(error, FileErrorNone);
        EXPECT_EQ(bytesOf(loaded), tenBytes()) << c.level;
    }
}

TEST_F(SaveFileTest, HashedFileLayoutIsVersionReservedStoredDigestAndData) {
    std::string path = file("hashed.bin");
    ASSERT_EQ(save(path, tenBytes(), SecurityHash), FileErrorNone);
    EXPECT_EQ(readFile(path), hashedFile(tenBytes(), 2));
}

TEST_F(SaveFileTest, DamagedOrForeignContentIsInvalid) {
    Bytes changedData = hashedFile(tenBytes(), 2);
    // The data starts at offset 36, so this turns the fifth data byte from '4' into '5' while the
    // stored digest still describes the old data.
    changedData[40] ^= 1;
    Bytes changedDigest = hashedFile(tenBytes(), 2);
    // Offset 4 is the first digest byte, right after the version and the three reserved bytes.
    changedDigest[4] ^= 1;
    Bytes hashedVersion3 = hashedFile(tenBytes(), 2);
    hashedVersion3[0] = 3;
    Bytes encryptedVersion3 = encryptedFile(tenBytes(), 2);
    encryptedVersion3[0] = 3;
    // With no data, a version 2 file is exactly 36 bytes long. Dropping one leaves 35, so the
    // digest itself is incomplete.
    Bytes cutDigest = hashedFile(Bytes(), 2);
    cutDigest.pop_back();
    Bytes changedEnvelope = encryptedFile(tenBytes(), 2);
    changedEnvelope[30] ^= 1;
    // The zero-filled inputs read as version 0, which has a one-byte header. Of 32 bytes only 31
    // remain, one short of a digest; 52 and 69 bytes leave 51 and 68 for the envelope. The plain
    // file starts with the character '0', which reads as version 48.
    const struct {
        const char* name;
        Bytes content;
        eFileSecurityLevel level;
    } cases[] = {
        {"changed data byte", changedData, SecurityHash},
        {"changed digest byte", changedDigest, SecurityHash},
        {"hashed version 3", hashedVersion3, SecurityHash},
        {"hashed, 32 bytes", Bytes(32, 0), SecurityHash},
        {"hashed, digest cut short", cutDigest, SecurityHash},
        {"encrypted version 3", encryptedVersion3, SecurityEncrypted},
        {"changed envelope byte", changedEnvelope, SecurityEncrypted},
        {"encrypted, 52 bytes", Bytes(52, 0), SecurityEncrypted},
        {"encrypted, not whole blocks", Bytes(69, 0), SecurityEncrypted},
        {"encrypted under another key", encryptedFile(tenBytes(), 2, Key128Bit()), SecurityEncrypted},
        {"plain file read as encrypted", tenBytes(), SecurityEncrypted},
    };
    for (const auto& c : cases) {
        std::string path = file("damaged.bin");
        writeFile(path, c.content);
        eFileErrorCodes error;
        EXPECT_FALSE(load(path, c.level, error)) << c.name;
        EXPECT_EQ(error, FileErrorInvalid) << c.name;
        // Without deleteAfter a refused file stays on disk.
        EXPECT_TRUE(exists(path)) << c.name;
    }
}

TEST_F(SaveFileTest, OlderVersionsWithoutReservedBytesLoad) {
    // Both versions have a one-byte header, so the digest or envelope starts at offset 1 instead
    // of 4.
    for (unsigned char version : {0, 1}) {
        const struct {
            Bytes content;
            eFileSecurityLevel level;
        } cases[] = {{hashedFile(tenBytes(), version), SecurityHash},
                     {encryptedFile(tenBytes(), version), SecurityEncrypted}};
        for (const auto& c : cases) {
            std::string path = file("old.bin");
            writeFile(path, c.content);
            eFileErrorCodes error;
            RCOReference<DataBuffer> loaded = load(path, c.level, error);
            ASSERT_TRUE(loaded) << int(version) << " " << c.level;
            EXPECT_EQ(bytesOf(loaded), tenBytes());
            EXPECT_EQ(error, FileErrorNone);
        }
    }
}

TEST_F(SaveFileTest, ShortEncryptedFileIsRefusedWithoutDecryption) {
    Bytes header{2, 0, 0, 0};
    Bytes envelope = encryptedFile(tenBytes(), 2);
    // The whole file is 68 bytes long. Keeping 52 leaves 48 bytes of envelope after the header,
    // less than the 64 that ten data bytes need.
    Bytes content(envelope.begin(), envelope.begin() + 52);
    RCOReference<DataBuffer> bytes = bufferOf(content);
    eFileErrorCodes error = FileErrorNone;
    EXPECT_FALSE(LoadFileJob::DecodeData(bytes, SecurityEncrypted, &error));
    EXPECT_EQ(error, FileErrorInvalid);
    // The input buffer must come back unchanged, which would not hold if a decryption had been
    // started in place.
    EXPECT_EQ(bytesOf(bytes), content);
}

TEST_F(SaveFileTest, MissingFileIsAnAccessErrorAndNothingIsDeleted) {
    std::string other = file("other.bin");
    writeFile(other, tenBytes());
    eFileErrorCodes error;
    // Asks for deletion of a file that does not exist; the neighbouring file must survive.
    EXPECT_FALSE(load(file("missing.bin"), SecurityNone, error, true));
    EXPECT_EQ(error, FileErrorAccess);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"other.bin"});
    // A folder can be found but not loaded as a file, and counts as an access error too.
    EXPECT_FALSE(load(dir.path(), SecurityNone, error));
    EXPECT_EQ(error, FileErrorAccess);
    EXPECT_FALSE(load("", SecurityNone, error));
    EXPECT_EQ(error, FileErrorAccess);
}

TEST_F(SaveFileTest, DeleteAfterRemovesTheFileAfterGoodAndDamagedLoads) {
    std::string path = file("once.bin");
    ASSERT_EQ(save(path, tenBytes(), SecurityHash), FileErrorNone);
    eFileErrorCodes error;
    EXPECT_TRUE(load(path, SecurityHash, error, true));
    EXPECT_FALSE(exists(path));

    // The first byte reads as version 7, which is not supported. The content is invalid, yet
    // deleteAfter still removes the file.
    writeFile(path, Bytes(40, 7));
    EXPECT_FALSE(load(path, SecurityHash, error, true));
    EXPECT_EQ(error, FileErrorInvalid);
    EXPECT_FALSE(exists(path));
}

TEST_F(SaveFileTest, EmptyPlainFileGivesAnEmptyBuffer) {
    std::string path = file("empty.bin");
    writeFile(path, Bytes());
    eFileErrorCodes error;
    RCOReference<DataBuffer> loaded = load(path, SecurityNone, error);
    // An empty file gives a buffer of length zero, while a null reference is kept for failures.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetLength(), 0);
    EXPECT_EQ(error, FileErrorNone);
}

TEST_F(SaveFileTest, UnsupportedLevelIsInvalidAndWritesNothing) {
    std::string path = file("level3.bin");
    EXPECT_EQ(save(path, tenBytes(), (eFileSecurityLevel)3), FileErrorInvalid);
    EXPECT_FALSE(exists(path));
    writeFile(path, tenBytes());
    eFileErrorCodes error;
    EXPECT_FALSE(load(path, (eFileSecurityLevel)3, error, true));
    EXPECT_EQ(error, FileErrorInvalid);
    // Here deleteAfter has no effect: an unsupported level leaves the file alone, unlike damaged
    // content at a supported level.
    EXPECT_TRUE(exists(path));
    // Covers the lower end of the range, this time with a file already present, which must keep
    // its content.
    EXPECT_EQ(save(path, tenBytes(), (eFileSecurityLevel)-1), FileErrorInvalid);
    EXPECT_EQ(readFile(path), tenBytes());
}

TEST_F(SaveFileTest, FileKeyIsASettingWithTheBuiltInDefault) {
    EXPECT_TRUE(GetFileKey() == Key128Bit(Qo::Constants::fileKey));
    setenv("QO_FILE_KEY", "00112233445566778899AABBCCDDEEFF", 1);
    // The new value takes effect without a reset, so the environment has to be consulted after the
    // first use of the key as well.
    EXPECT_TRUE(GetFileKey() == Key128Bit(Qo::PureString("00112233445566778899AABBCCDDEEFF")));
    // Anything but 32 hex digits leaves the default in place.
    setenv("QO_FILE_KEY", "00112233445566778899AABBCCDDEEFG", 1);
    // The text has the right length but ends in G, which is not a hex digit.
    EXPECT_TRUE(GetFileKey() == Key128Bit(Qo::Constants::fileKey));
    setenv("QO_FILE_KEY", "0011", 1);
    EXPECT_TRUE(GetFileKey() == Key128Bit(Qo::Constants::fileKey));
    unsetenv("QO_FILE_KEY");

    // A file saved under one key is invalid under another.
    std::string path = file("keyed.bin");
    SetFileKey(Key128Bit(Qo::PureString("FFEEDDCCBBAA99887766554433221100")));
    ASSERT_EQ(save(path, tenBytes(), SecurityEncrypted), FileErrorNone);
    eFileErrorCodes error;
    EXPECT_TRUE(load(path, SecurityEncrypted, error));
    // Drops the key that was set explicitly. The environment variable is already removed, so the
    // built-in key applies again and the file no longer decrypts.
    ResetFileKey();
    EXPECT_FALSE(load(path, SecurityEncrypted, error));
    EXPECT_EQ(error, FileErrorInvalid);
}

namespace {

// Failure injection for the save path: each operation fails once its countdown runs out.
int g_writesLeft = -1;
// Both countdowns work alike: a negative value never fails, 0 fails at each call, and a positive n
// lets n calls through before failing.
int g_fsyncsLeft = -1;
bool g_failRename = false;

// Returns short counts on purpose: a request for 300 bytes writes 150, so the caller has to loop
// until all is written. A request for one byte is passed on whole, since halving it would give 0
// and make no progress.
ssize_t failingWrite(int fd, const void* bytes, size_t n) {
    if (g_writesLeft == 0) {
        errno = ENOSPC;
        return -1;
    }
    if (g_writesLeft > 0)
        --g_writesLeft;
    // Half at a time, so that a failure comes midway through the file.
    return ::write(fd, bytes, n > 1 ? n / 2 : n);
}

int failingFsync(int fd) {
    if (g_fsyncsLeft == 0) {
        errno = EIO;
        return -1;
    }
    if (g_fsyncsLeft > 0)
        --g_fsyncsLeft;
    return ::fsync(fd);
}

// Fails at the last step, when the new content has been written and only the replacement of the
// old file remains.
int failingRename(const char* from, const char* to) {
    if (g_failRename) {
        errno = EXDEV;
        return -1;
    }
    return ::rename(from, to);
}

// The order follows the members of SaveFileOperations: write, fsync, rename. Static storage keeps
// the table alive for as long as it is installed.
const SaveFileOperations kFailing = {failingWrite, failingFsync, failingRename};

} // namespace

TEST_F(SaveFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const struct {
        const char* name;
        int writes;
        int fsyncs;
        bool rename;
    } cases[] = {
        {"write fails midway", 2, -1, false},
        {"first write fails", 0, -1, false},
        {"flush fails", -1, 0, false},
        {"rename fails", -1, -1, true},
    };
    std::string path = file("game.sav");
    ASSERT_EQ(save(path, tenBytes(), SecurityHash), FileErrorNone);
    // Taken from the disk before any failure is injected, so each case is compared with the exact
    // bytes of the good save.
    Bytes old = readFile(path);
    SetSaveFileOperations(&kFailing);
    for (const auto& c : cases) {
        // All three settings are assigned for each case, because the countdowns keep whatever
        // value the previous case left in them.
        g_writesLeft = c.writes;
        g_fsyncsLeft = c.fsyncs;
        g_failRename = c.rename;
        RCOReference<Job> job(new SaveFileJob(view(path), bufferOf(Bytes(300, 'x')), SecurityHash));
        job->Start(Qo::PureString());
        EXPECT_TRUE(job->HasError()) << c.name;
        EXPECT_EQ(job->GetErrorCode(), FileErrorAccess) << c.name;
        EXPECT_EQ(readFile(path), old) << c.name;
        // Listing the folder also catches a leftover temporary file, whatever its name.
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"game.sav"}) << c.name;
    }
    // With every step working the new content replaces the old.
    g_writesLeft = g_fsyncsLeft = -1;
    g_failRename = false;
    // The table is still installed and still halves each write, so this passes only if the saver
    // carries on after short writes.
    EXPECT_EQ(save(path, Bytes(300, 'x'), SecurityNone), FileErrorNone);
    EXPECT_EQ(readFile(path), Bytes(300, 'x'));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"game.sav"});
}

TEST_F(SaveFileTest, NewFilesAreReadableByTheOwnerOnly) {
    // With a mask of 0 the process removes no permission bits, so the mode checked below comes
    // from the saving code alone.
    mode_t old = ::umask(0);
    std::string path = file("private.sav");
    // Uses EXPECT and not ASSERT, so that a failure still reaches the line that restores the
    // process-wide mask.
    EXPECT_EQ(save(path, tenBytes(), SecurityNone), FileErrorNone);
    ::umask(old);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SaveFileTest, SaveIntoAMissingFolderIsAnAccessError) {
    // A plain save does not create missing folders.
    EXPECT_EQ(save(file("no/such/folder.sav"), tenBytes(), SecurityNone), FileErrorAccess);
    EXPECT_EQ(save("", tenBytes(), SecurityNone), FileErrorAccess);
}

TEST_F(SaveFileTest, JobsCarryTheirNamesAndReportThroughTheJobError) {
    std::string path = file("job.sav");
    RCOReference<SaveFileJob> saveJob(new SaveFileJob(view(path), bufferOf(tenBytes()), SecurityEncrypted));
    EXPECT_EQ(saveJob->GetName(), "SaveFile");
    EXPECT_EQ(saveJob->GetQueueName(), "File");
    // The job has done its work by the time Start returns, so its state can be checked at once.
    saveJob->Start(Qo::PureString());
    EXPECT_TRUE(saveJob->IsFinished());
    EXPECT_FALSE(saveJob->HasError());

    RCOReference<LoadFileJob> loadJob(new LoadFileJob(view(path), SecurityEncrypted, false));
    // The load job carries the same name as the save job, and both use the same queue.
    EXPECT_EQ(loadJob->GetName(), "SaveFile");
    EXPECT_EQ(loadJob->GetQueueName(), "File");
    loadJob->Start(Qo::PureString());
    EXPECT_FALSE(loadJob->HasError());
    ASSERT_TRUE(loadJob->GetResult());
    EXPECT_EQ(bytesOf(loadJob->GetResult()), tenBytes());

    // In the wrong-level case an encrypted file is read as a hashed one. Its version byte is
    // accepted, but the 32 bytes after the header are not the digest of the rest, so the result is
    // invalid and not an access error.
    const struct {
        const char* name;
        std::string path;
        eFileSecurityLevel level;
        eFileErrorCodes code;
    } failures[] = {
        {"missing", file("missing.sav"), SecurityEncrypted, FileErrorAccess},
        {"wrong level", path, SecurityHash, FileErrorInvalid},
    };
    for (const auto& f : failures) {
        RCOReference<LoadFileJob> job(new LoadFileJob(view(f.path), f.level, false));
        job->Start(Qo::PureString());
        EXPECT_FALSE(job->GetResult()) << f.name;
        EXPECT_TRUE(job->HasError()) << f.name;
        EXPECT_EQ(job->GetErrorCode(), f.code) << f.name;
    }
    RCOReference<SaveFileJob> badSave(
        new SaveFileJob(view(file("none/x.sav")), bufferOf(tenBytes()), SecurityNone));
    badSave->Start(Qo::PureString());
    EXPECT_TRUE(badSave->HasError());
    EXPECT_EQ(badSave->GetErrorCode(), FileErrorAccess);
}

TEST_F(SaveFileTest, CacheJobsUseTheDocumentFolder) {
    // The document folder is fixed when the system object is first made.
    setDocumentPath(view(dir.path() + "/docs"));
    System* system = System::Get();
    std::string docs(system->GetDocumentPath().getText(), system->GetDocumentPath().getLength());
    // The system object has its folder by now, so the setting is cleared to keep the temporary
    // path from reaching later tests.
    setDocumentPath(Qo::PureString());
    RCOReference<SaveFileToCacheJob> saveJob(
        new SaveFileToCacheJob("cached.sav", bufferOf(tenBytes()), SecurityHash));
    EXPECT_EQ(std::string(saveJob->GetFileName().getText(), saveJob->GetFileName().getLength()),
              docs + "/cached.sav");
    RCOReference<LoadFileFromCacheJob> loadJob(new LoadFileFromCacheJob("cached.sav", SecurityHash, true));
    EXPECT_EQ(std::string(loadJob->GetFileName().getText(), loadJob->GetFileName().getLength()),
              docs + "/cached.sav");
    // With an object made earlier, the jobs would write to and delete from a folder outside this
    // test's temporary one, so the test stops before starting them.
    if (docs != dir.path() + "/docs")
        GTEST_SKIP() << "the system object was made earlier with another document folder";

    // The folder is made by the first save.
    saveJob->Start(Qo::PureString());
    EXPECT_FALSE(saveJob->HasError());
    EXPECT_EQ(readFile(docs + "/cached.sav"), hashedFile(tenBytes(), 2));
    loadJob->Start(Qo::PureString());
    ASSERT_TRUE(loadJob->GetResult());
    EXPECT_EQ(bytesOf(loadJob->GetResult()), tenBytes());
    // The load job was made with deletion after loading, so the cached file is gone once its data
    // has been read.
    EXPECT_FALSE(exists(docs + "/cached.sav"));

    // A name leaving the folder is refused.
    RCOReference<SaveFileToCacheJob> escape(
        new SaveFileToCacheJob("../escape.sav", bufferOf(tenBytes()), SecurityNone));
    escape->Start(Qo::PureString());
    EXPECT_TRUE(escape->HasError());
    // Followed literally, the name would lead from docs up into the temporary folder, so that is
    // where a stray file would appear.
    EXPECT_FALSE(exists(dir.file("escape.sav")));
}

TEST_F(SaveFileTest, FileInfoTellsKindAndSize) {
    std::string path = file("info.bin");
    writeFile(path, tenBytes());
    FileInfo info(view(path));
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.size, 10);
    FileInfo missing(view(file("missing")));
    // Kind 0 stands for a name that was not found, and the size is then 0 as well.
    EXPECT_EQ(missing.kind, 0);
    EXPECT_EQ(missing.size, 0);
}

TEST_F(SaveFileTest, NamesResolveThroughTheEngineFileSystem) {
    // A root path and a mapping: saving writes the file that loading the same name opens,
    // and FileInfo describes it.
    files.setRootPath((dir.path() + "/").c_str());
    // Names starting with saves/ are redirected, so saves/game.sav ends up as profile/game.sav
    // under the root.
    files.addPatch("saves/", "profile/");
    // The target folder has to exist beforehand, since a plain save does not create it.
    std::filesystem::create_directory(file("profile"));
    const Bytes data = tenBytes();
    for (eFileSecurityLevel level : {SecurityNone, SecurityHash, SecurityEncrypted}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(save("saves/game.sav", data, level), FileErrorNone);
        EXPECT_TRUE(exists(file("profile/game.sav")));
        EXPECT_FALSE(exists(file("saves/game.sav")));
        FileInfo info(view("saves/game.sav"));
        EXPECT_EQ(info.kind, 1);
        // The size is that of the stored file, header and digest or envelope included: 10, 46 and
        // 68 bytes for the three levels.
        EXPECT_EQ(info.size, (long long)readFile(file("profile/game.sav")).size());
        eFileErrorCodes error;
        RCOReference<DataBuffer> loaded = load("saves/game.sav", level, error);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(bytesOf(loaded), data);
        EXPECT_EQ(error, FileErrorNone);
    }
    eFileErrorCodes error;
    // The last pass of the loop saved at the encrypted level, so the file must be read at that
    // level.
    EXPECT_TRUE(load("saves/game.sav", SecurityEncrypted, error, true));
    EXPECT_FALSE(exists(file("profile/game.sav"))); // deleteAfter removes the patched file

    // A file inside a package loads through its package|entry name, stored or compressed.
    qotest::PackageWriter package(3);
    package.add("plain.bin", qotest::Bytes(data.begin(), data.end()));
    package.addCompressed("hashed.sav", qotest::Bytes(hashedFile(data, 2)), 1);
    ASSERT_TRUE(package.write(file("pack.qop")));
    RCOReference<DataBuffer> plain = load("pack.qop|plain.bin", SecurityNone, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(bytesOf(plain), data);
    // The entry is unpacked first and then decoded like a file on disk, so the digest check
    // applies to package entries too.
    RCOReference<DataBuffer> hashed = load("pack.qop|hashed.sav", SecurityHash, error);
    ASSERT_TRUE(hashed);
    EXPECT_EQ(bytesOf(hashed), data);
    EXPECT_FALSE(load("pack.qop|missing", SecurityNone, error));
    EXPECT_EQ(error, FileErrorAccess);
    // A package entry cannot be written.
    EXPECT_EQ(save("pack.qop|new.sav", data, SecurityNone), FileErrorAccess);
    // Makes sure the whole name, separator included, was not taken as an ordinary file name in the
    // folder.
    EXPECT_FALSE(exists(file("pack.qop|new.sav")));
}
