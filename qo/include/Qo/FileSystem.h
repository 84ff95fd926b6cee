#pragma once

// File systems: every file the engine reads is opened by name through one of these, as a
// plain file, as an entry of a package ("package.qop|inner/name") or as a block of memory
// registered under a name.

#include "Qo/Array.h"
#include "Qo/InputStream.h"
#include "Qo/String.h"
#include "Qo/SysError.h"
#include "Qo/Thread.h"

struct __dirstream;

namespace Qo {

struct FileSystemEntryInformation {
    int kind = 0; // 0 none, 1 file
    long long size = 0;
};

class FileSystem {
public:
    // A whole file read into memory. For a package entry the data are its stored bytes and
    // full size and flags are the entry's own.
    struct FileContent {
        unsigned char* data = nullptr;
        int length = 0;
        int fullSize = 0;
        int flags = 0;

        FileContent() {}
        ~FileContent() { free(); }
        FileContent(const FileContent&) = delete;
        FileContent& operator=(const FileContent&) = delete;

        // Reallocates only when the length differs.
        unsigned char* resize(int n);
        void free();
    };

    InputStreamErrorHandler* errorHandler;

    FileSystem() : errorHandler(defaultInputStreamErrorHandler) {}
    virtual ~FileSystem() {}
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Not every file system can read raw contents; asking one that cannot is a programming
    // error.
    virtual bool readFileContent(PureString name, FileContent& content);
    virtual void setNMaxOpenedFiles(int n) = 0;
    // 0 on success, else an error code.
    virtual int getFileList(PureString directory, DynamicArray<String>& names, int depth) = 0;
    // Must succeed: anything but an existing file goes to the error handler (and gives 0).
    virtual long long size(PureString name);
    virtual void getInformation(PureString name, FileSystemEntryInformation& information) = 0;
    virtual bool exists(PureString name) = 0;
    // 0 exists, 1 not found, 2 error.
    virtual int eexists(PureString name) = 0;
    // Must succeed: a failure calls the error handler and gives null.
    virtual InputStream* open(PureString name) = 0;
    virtual InputStream* eopen(PureString name) = 0;
    // Gives back a stream from open/eopen of this file system.
    virtual void close(InputStream& stream) = 0;
    virtual void destroy() = 0;
    // Closes the idle package streams kept for reuse.
    virtual void closeCached() = 0;
};

// The device's file system, packages on it and named memory blocks, under one recursive
// mutex (taken before the package manager's).
class FileSystem_General : public FileSystem {
public:
    class FileInputNode : public FileInputStream {};
    class MemoryInputNode : public MemoryInputStream {};
    struct MemoryDataNode {
        String name;
        const void* data = nullptr; // not owned
        int length = 0;
    };
    struct PatchNode {
        String from;
        String to;
    };

    Array<FileInputNode> fileInputNodes;     // free while the descriptor is -1
    Array<MemoryInputNode> memoryInputNodes; // free while the buffer is null
    DynamicArray<MemoryDataNode> memoryFiles;
    String rootPath;
    int fileBufferSize = 16384;
    DynamicArray<PatchNode> patches;
    bool plainFilesDisabled = false;
    Mutex mutex;

    FileSystem_General() {}
    ~FileSystem_General() override;

    // Configuration by the owner.
    void setRootPath(PureString path);
    void addPatch(PureString from, PureString to);
    // The data stay the caller's and must outlive their registration.
    void addMemoryFile(PureString name, const void* data, int length);
    bool removeMemoryFile(PureString name);
    void setPlainFilesDisabled(bool disabled) { plainFilesDisabled = disabled; }

    bool readFileContent(PureString name, FileContent& content) override;
    void setNMaxOpenedFiles(int n) override;
    int getFileList(PureString directory, DynamicArray<String>& names, int depth) override;
    void getInformation(PureString name, FileSystemEntryInformation& information) override;
    bool exists(PureString name) override;
    int eexists(PureString name) override;
    InputStream* open(PureString name) override;
    InputStream* eopen(PureString name) override;
    void close(InputStream& stream) override;
    void destroy() override;
    void closeCached() override;

    // The leading "./" goes, the root path is put in front of relative names and the
    // longest matching mapping applies. root receives the root part (to cut it off again);
    // unmapped, when given and a mapping applied, receives the name without the mapping.
    void patchName(ConstString name, String& path, ConstString& root, String* unmapped);
    MemoryInputStream* openFromMemory(PureString path);
    InputStream* open_(PureString name, bool raw);
    InputStream* eopen_(PureString name, bool raw);
    // Plain files only.
    InputStream* open_(PureString path);
    InputStream* eopen_(PureString path);
    void close_(InputStream& stream, bool);
    bool readFileContent_plainFile(PureString path, FileContent& content);
    int getFileList(int prefixLength, PureString path, DynamicArray<String>& names, int depth, int level);

private:
    const MemoryDataNode* findMemoryFile(PureString path) const;
    InputStream* openPlain(PureString path, bool mustSucceed);
    // A name as open_ and eopen_ take it: patched, or raw.
    InputStream* openName(PureString name, bool raw, bool mustSucceed);
    // An entry of the package named before the bar at index bar of a patched path, the package
    // opened through opener: 0 found, 1 missing (or not a memory file while plain files are
    // disabled), 2 the package cannot be opened.
    int packageEntryState(const String& path, const ConstString& root, int bar, FileSystem* opener);
    InputStream* openPath(PureString path, PureString root, const String& unmapped, bool mustSucceed);
    void fail();
};

// Joins a directory and an entry name in the directory walk.
extern const char pathSeparatorString[];

extern FileSystem_General fileSystem_default;
extern FileSystem* fileSystem;

// A file on the device, examined by stat.
class File {
public:
    enum Kind {
        Kind_Unknown = 0,
        Kind_Missing = 1,
        Kind_Regular = 2,
        Kind_Directory = 3,
        Kind_Other = 4,
        Kind_Error = 5,
    };

    String name;
    SysError lastError;
    int kind = Kind_Unknown;
    long long size = 0;
    long long modificationTime = 0; // whole seconds << 24

    File() {}
    File(ConstString name) : name(name) {}

    // False only for a stat error; a missing file (also one below a regular file) is
    // kind 1 and true. A known kind is not examined again.
    bool stat();
    bool remove();
    static bool frename(PureString from, PureString to);
};

// Lists a directory one entry at a time.
class Directory {
public:
    SysError lastError;
    String path;
    __dirstream* handle = nullptr;
    const char* entry = nullptr; // the current entry's name, null at the end
    bool skipDots = false;

    Directory() {}
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Positions on the first entry.
    bool open(PureString path, bool skipDots);
    // False on a read error; at the end the entry becomes null and the result is true.
    bool findNext();
    void getEntry(File& file);
};

} // namespace Qo
