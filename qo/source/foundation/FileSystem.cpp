/*
 * Finds files by name and hands out streams for them. A name becomes a path by adding the root and
 * applying the longest matching patch; openPath then tries a memory file, a package entry (a path
 * with '|') and last a plain file. Plain and memory streams are nodes of two arrays, package
 * streams come from qopManager, and closing works out the owner from the stream itself. Methods
 * lock one mutex and call each other while holding it, so it must allow the same thread to lock it
 * again. Opening with mustSucceed reports failures to the error handler.
 */
#include "Qo/FileSystem.h"

#include "Qo/Fatal.h"
#include "Qo/Qop.h"

namespace Qo {

const char pathSeparatorString[] = "/";

// The package manager is defined here, before the default file system, so that it is
// destroyed after it: the file system releases the manager's nodes into its streams.
QopManager qopManager;
FileSystem_General fileSystem_default;
FileSystem* fileSystem = &fileSystem_default;

namespace {

bool sameName(const PureString& a, const PureString& b) {
    if (a.getLength() != b.getLength())
        return false;
    return a.getLength() == 0 || std::memcmp(a.getText(), b.getText(), size_t(a.getLength())) == 0;
}

// a + b + c as a new string (never null, so that an empty path is still a path).
String concat(PureString a, PureString b, PureString c = PureString()) {
    String out;
    char* p = out.allocate(a.getLength() + b.getLength() + c.getLength());
    const PureString parts[3] = {a, b, c};
    for (const PureString& part : parts) {
        // An empty part may have a null pointer, which memcpy must not be given.
        if (part.getLength() > 0) {
            std::memcpy(p, part.getText(), size_t(part.getLength()));
            p += part.getLength();
        }
    }
    return out;
}

// The first bar counts: "pack|a/b" gives 4, with the package name before it and the entry name
// after it.
int indexOfBar(const PureString& s) {
    for (int i = 0; i < s.getLength(); ++i)
        if (s[i] == '|')
            return i;
    return -1;
}

// Tells by address whether the stream is an element of this array. The cast to T is valid only
// because the range test has passed, so it must not be done earlier.
template <class T> bool holds(const Array<T>& array, const InputStream& stream, T*& node) {
    const void* p = &stream;
    if (array.count > 0 && p >= static_cast<const void*>(array.items) &&
        p < static_cast<const void*>(array.items + array.count)) {
        node = const_cast<T*>(static_cast<const T*>(&stream));
        return true;
    }
    return false;
}

} // namespace

// ---- FileSystem --------------------------------------------------------------------------

unsigned char* FileSystem::FileContent::resize(int n) {
    if (n < 0)
        n = 0;
    // The buffer is reused when the length is unchanged; otherwise its old bytes are lost. The
    // result is not null even for n = 0. fullSize and flags are left for the caller to set.
    if (!data || n != length) {
        delete[] data;
        data = new unsigned char[size_t(n)];
        length = n;
    }
    return data;
}

void FileSystem::FileContent::free() {
    delete[] data;
    data = nullptr;
    length = 0;
    fullSize = 0;
    flags = 0;
}

bool FileSystem::readFileContent(PureString, FileContent&) {
    fatal("FileSystem: readFileContent is not supported by this file system");
}

// Kind 1 is a file with a size. Anything else calls the error handler and gives 0, which is also
// the size of an empty file.
long long FileSystem::size(PureString name) {
    FileSystemEntryInformation information;
    getInformation(name, information);
    if (information.kind == 1)
        return information.size;
    if (errorHandler)
        errorHandler->onError();
    return 0;
}

// ---- FileSystem_General: configuration -----------------------------------------------------

FileSystem_General::~FileSystem_General() {
    destroy();
}

// The root is put in front of names as it stands, with no separator added, so a directory must be
// given with its trailing '/'.
void FileSystem_General::setRootPath(PureString path) {
    MutexLock lock(mutex);
    rootPath = path;
}

void FileSystem_General::addPatch(PureString from, PureString to) {
    MutexLock lock(mutex);
    PatchNode& node = patches.add();
    node.from = concat(from, PureString());
    node.to = concat(to, PureString());
}

// The data is not copied: the caller must keep it alive while the file is registered or a stream
// still reads it. The name is compared with the finished path, after root and patches. If a name
// is added twice, the first one is found.
void FileSystem_General::addMemoryFile(PureString name, const void* data, int length) {
    MutexLock lock(mutex);
    MemoryDataNode& node = memoryFiles.add();
    node.name = concat(name, PureString());
    node.data = data;
    node.length = length < 0 ? 0 : length;
}

bool FileSystem_General::removeMemoryFile(PureString name) {
    MutexLock lock(mutex);
    for (int i = 0; i < memoryFiles.count; ++i) {
        if (sameName(memoryFiles[i].name, name)) {
            memoryFiles.removeAt(i);
            return true;
        }
    }
    return false;
}

// n applies to plain and memory files separately. The nodes are the streams themselves, so
// pointers from earlier opens are invalid after this call.
void FileSystem_General::setNMaxOpenedFiles(int n) {
    MutexLock lock(mutex);
    // Idle package nodes may still point into the old arrays.
    qopManager.closeCachedByStreamArray(fileInputNodes.items,
                                        int(sizeof(FileInputNode)) * fileInputNodes.count);
    qopManager.closeCachedByStreamArray(memoryInputNodes.items,
                                        int(sizeof(MemoryInputNode)) * memoryInputNodes.count);
    fileInputNodes.free();
    memoryInputNodes.free();
    fileInputNodes.allocate(n);
    memoryInputNodes.allocate(n);
}

void FileSystem_General::destroy() {
    MutexLock lock(mutex);
    // Cached package nodes must not keep pointers into the freed streams.
    qopManager.closeCachedByStreamArray(fileInputNodes.items,
                                        int(sizeof(FileInputNode)) * fileInputNodes.count);
    qopManager.closeCachedByStreamArray(memoryInputNodes.items,
                                        int(sizeof(MemoryInputNode)) * memoryInputNodes.count);
    fileInputNodes.free();
    memoryInputNodes.free();
    memoryFiles.destroy();
    patches.destroy();
    rootPath.clear();
}

void FileSystem_General::closeCached() {
    MutexLock lock(mutex);
    qopManager.closeCached(0x7FFFFFFF);
}

// ---- names --------------------------------------------------------------------------------

void FileSystem_General::patchName(ConstString name, String& path, ConstString& root, String* unmapped) {
    root = ConstString(rootPath);
    // An absolute name gets an empty root. This is decided before a leading "./" is cut off, so
    // ".//x" still receives the root.
    if (name.getLength() > 0 && name[0] == '/')
        root = ConstString(rootPath.getText(), 0);
    if (name.getLength() > 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        name.advance(2);

    const PatchNode* best = nullptr;
    // The longest matching prefix wins, and of equal ones the first added. With "data/" to "mod/"
    // and "data/ui/" to "skin/", the name "data/ui/a.png" becomes "skin/a.png". Prefixes are
    // compared as bytes, not as directories, so "data" also matches "database".
    for (const PatchNode& patch : patches) {
        const int n = patch.from.getLength();
        if (n > name.getLength() || (best && n <= best->from.getLength()))
            continue;
        if (n == 0 || std::memcmp(name.getText(), patch.from.getText(), size_t(n)) == 0)
            best = &patch;
    }
    if (best) {
        const int n = best->from.getLength();
        path = concat(root, best->to, name.subString(n, name.getLength() - n));
        // Filled in only when a patch applied. openPath takes a null string to mean that there is
        // no unpatched file to fall back on.
        if (unmapped)
            *unmapped = concat(root, name);
    } else {
        path = concat(root, name);
    }
}

const FileSystem_General::MemoryDataNode* FileSystem_General::findMemoryFile(PureString path) const {
    for (const MemoryDataNode& node : memoryFiles)
        if (sameName(node.name, path))
            return &node;
    return nullptr;
}

MemoryInputStream* FileSystem_General::openFromMemory(PureString path) {
    const MemoryDataNode* file = findMemoryFile(path);
    if (!file)
        return nullptr;
    for (MemoryInputNode& node : memoryInputNodes) {
        if (!node.buffer) {
            // A busy node is one with memory: an empty file still needs an address.
            static const unsigned char empty = 0;
            // A non-null buffer marks the node as busy until close_ sets it back to null. The
            // stream reads the registered bytes in place.
            node.setm_(file->data ? file->data : &empty, file->length);
            node.errorHandler = errorHandler;
            return &node;
        }
    }
    return nullptr;
}

void FileSystem_General::fail() {
    if (errorHandler)
        errorHandler->onError();
}

// ---- opening ------------------------------------------------------------------------------

InputStream* FileSystem_General::openPlain(PureString path, bool mustSucceed) {
    // Takes the first node without a descriptor. If there is none, one idle package is closed and
    // the search starts again; the loop ends when a node is free or no idle package is left. A
    // file that fails to open ends it at once.
    for (;;) {
        for (FileInputNode& node : fileInputNodes) {
            if (node.descriptor >= 0)
                continue;
            node.errorHandler = errorHandler;
            if (!node.open(path)) {
                if (mustSucceed)
                    fail();
                return nullptr;
            }
            // Allocated after the open has succeeded, so a failure leaves no buffer behind; close_
            // frees it.
            node.allocateBuffer_(fileBufferSize);
            return &node;
        }
        // Every node is busy: an idle cached package gives its descriptor back.
        if (qopManager.closeCached(1) == 0) {
            if (mustSucceed)
                fail();
            return nullptr;
        }
    }
}

InputStream* FileSystem_General::openPath(PureString path, PureString root, const String& unmapped,
                                          bool mustSucceed) {
    // Memory files come first and match the whole path, so they can stand in for a package entry
    // or a plain file, even with plain files disabled.
    if (findMemoryFile(path)) {
        InputStream* stream = openFromMemory(path);
        if (!stream && mustSucceed)
            fail();
        return stream;
    }

    const int bar = indexOfBar(path);
    if (bar >= 0) {
        // The package name is passed on without the root. With root "/data/" and path
        // "/data/pack|a/b" the bar is at 10, so the package is "pack" (4 characters from 6) and
        // the entry "a/b". If the bar lies inside the root, nothing is cut off.
        const int rootLength = root.getLength() <= bar ? root.getLength() : 0;
        const PureString packageName = path.subString(rootLength, bar - rootLength);
        const PureString entryName = path.subString(bar + 1, path.getLength() - bar - 1);
        FileSystem* owner = mustSucceed ? fileSystem : this;
        Qop* node;
        bool needsBase;
        InputStream* stream =
            qopManager.openEntry(packageName, entryName, owner, mustSucceed, node, needsBase);
        if (!stream)
            return nullptr;
        if (needsBase) {
            // The entry holds differences against the same entry of the unpatched package.
            InputStream* base = nullptr;
            // unmapped already carries the root, hence the raw open; patching it again would lead
            // back to the same differences. A raw open passes on no unmapped path, so a base that
            // needs a base itself fails and the recursion ends.
            if (!unmapped.isNull())
                base = mustSucceed ? open_(unmapped, true) : eopen_(unmapped, true);
            else if (mustSucceed)
                fail();
            if (!base) {
                close_(*stream, false);
                return nullptr;
            }
            // The stream reads through its own reference, while baseStream lets close_ find the
            // base and release it.
            node->baseStream = base;
            node->qozStream.setBaseStream(base);
        }
        return stream;
    }

    if (plainFilesDisabled) {
        if (mustSucceed)
            fail();
        return nullptr;
    }
    return openPlain(path, mustSucceed);
}

InputStream* FileSystem_General::openName(PureString name, bool raw, bool mustSucceed) {
    MutexLock lock(mutex);
    String path;
    String unmapped;
    ConstString root;
    if (raw) {
        path = concat(name, PureString());
        // A raw path carries the root part only when it starts with it.
        root = path.startsWith(rootPath) ? ConstString(rootPath) : ConstString();
    } else {
        patchName(name, path, root, &unmapped);
    }
    return openPath(path, root, unmapped, mustSucceed);
}

InputStream* FileSystem_General::eopen_(PureString name, bool raw) {
    return openName(name, raw, false);
}

InputStream* FileSystem_General::open_(PureString name, bool raw) {
    return openName(name, raw, true);
}

// Opens a path on disk directly: no root, patches, memory files or packages, and no test of
// plainFilesDisabled. The quiet version below does the same without the error handler.
InputStream* FileSystem_General::open_(PureString path) {
    MutexLock lock(mutex);
    return openPlain(path, true);
}

InputStream* FileSystem_General::eopen_(PureString path) {
    MutexLock lock(mutex);
    return openPlain(path, false);
}

InputStream* FileSystem_General::open(PureString name) {
    MutexLock lock(mutex);
    return open_(name, false);
}

InputStream* FileSystem_General::eopen(PureString name) {
    MutexLock lock(mutex);
    return eopen_(name, false);
}

// Returns a stream to its owner. For a package entry the base is detached from both places before
// it is closed, so the node keeps no pointer to a stream that may be reused. A stream that belongs
// to none of the three just has its last error cleared.
void FileSystem_General::close_(InputStream& stream, bool) {
    // A package's stream first: a stored entry is the package file's own stream, which may
    // be one of the nodes below.
    if (Qop* node = qopManager.findByStream(stream)) {
        if (InputStream* base = node->baseStream) {
            node->baseStream = nullptr;
            node->qozStream.setBaseStream(nullptr);
            close_(*base, false);
        }
        qopManager.close(*node);
    } else if (MemoryInputNode * memory; holds(memoryInputNodes, stream, memory)) {
        memory->setm_(nullptr, 0);
    } else if (FileInputNode * file; holds(fileInputNodes, stream, file)) {
        file->close();
        file->freeBuffer_();
    }
    stream.lastError.clear();
}

void FileSystem_General::close(InputStream& stream) {
    MutexLock lock(mutex);
    close_(stream, false);
}

// ---- questions ----------------------------------------------------------------------------

int FileSystem_General::packageEntryState(const String& path, const ConstString& root, int bar,
                                          FileSystem* opener) {
    const int rootLength = root.getLength() <= bar ? root.getLength() : 0;
    const PureString packageName = path.subString(rootLength, bar - rootLength);
    // With plain files disabled, a package is usable only if it is itself a memory file. Its name
    // goes through patchName for that test, and 1 means missing, as in eexists.
    if (plainFilesDisabled) {
        String packagePath;
        ConstString packageRoot;
        patchName(packageName, packagePath, packageRoot, nullptr);
        if (!findMemoryFile(packagePath))
            return 1;
    }
    return qopManager.entryState(packageName, path.subString(bar + 1, path.getLength() - bar - 1), opener);
}

bool FileSystem_General::exists(PureString name) {
    MutexLock lock(mutex);
    String path;
    ConstString root;
    patchName(name, path, root, nullptr);
    if (findMemoryFile(path))
        return true;
    const int bar = indexOfBar(path);
    if (bar >= 0)
        return packageEntryState(path, root, bar, this) == 0;
    if (plainFilesDisabled)
        return false;
    File file(path);
    // The result is ignored because kind alone decides here; a directory counts as existing.
    file.stat();
    return file.kind == File::Kind_Regular || file.kind == File::Kind_Directory ||
           file.kind == File::Kind_Other;
}

// Returns 0 for present, 1 for missing and, for a plain file, 2 when stat fails and the answer is
// unknown. exists folds the last two into false.
int FileSystem_General::eexists(PureString name) {
    MutexLock lock(mutex);
    String path;
    ConstString root;
    patchName(name, path, root, nullptr);
    if (findMemoryFile(path))
        return 0;
    const int bar = indexOfBar(path);
    if (bar >= 0)
        return packageEntryState(path, root, bar, fileSystem); // through the global file system
    if (plainFilesDisabled)
        return 1;
    File file(path);
    if (!file.stat())
        return 2;
    return file.kind == File::Kind_Missing ? 1 : 0;
}

void FileSystem_General::getInformation(PureString name, FileSystemEntryInformation& information) {
    MutexLock lock(mutex);
    // Kind 0 means no file with a size. It is set first so that the early returns leave a defined
    // result; a directory also ends up with it.
    information.kind = 0;
    information.size = 0;
    String path;
    ConstString root;
    patchName(name, path, root, nullptr);
    if (const MemoryDataNode* memory = findMemoryFile(path)) {
        information.kind = 1;
        information.size = memory->length;
        return;
    }
    const int bar = indexOfBar(path);
    if (bar >= 0) {
        const int rootLength = root.getLength() <= bar ? root.getLength() : 0;
        QopHeader::Entry entry;
        if (qopManager.entryState(path.subString(rootLength, bar - rootLength),
                                  path.subString(bar + 1, path.getLength() - bar - 1), this, &entry) == 0) {
            information.kind = 1;
            information.size = entry.size;
        }
        return;
    }
    if (plainFilesDisabled)
        return;
    File file(path);
    if (file.stat() && file.kind == File::Kind_Regular) {
        information.kind = 1;
        information.size = file.size;
    }
}

// ---- contents and listings ----------------------------------------------------------------

bool FileSystem_General::readFileContent(PureString name, FileContent& content) {
    MutexLock lock(mutex);
    String path;
    ConstString root;
    patchName(name, path, root, nullptr);
    const int bar = indexOfBar(path);
    if (bar >= 0) {
        const int rootLength = root.getLength() <= bar ? root.getLength() : 0;
        Qop* node;
        // Zero means success, and from then on the node must be given back with qopManager.close.
        if (qopManager.eopen(path.subString(rootLength, bar - rootLength), node, this) != 0) {
            content.free();
            return false;
        }
        bool needsBase;
        bool ok =
            node->readFileContent(path.subString(bar + 1, path.getLength() - bar - 1), needsBase, content);
        qopManager.close(*node);
        // Differences against a base are no content of their own.
        if (ok && needsBase) {
            content.free();
            ok = false;
        }
        return ok;
    }
    if (plainFilesDisabled) {
        content.free();
        return false;
    }
    return readFileContent_plainFile(path, content);
}

bool FileSystem_General::readFileContent_plainFile(PureString path, FileContent& content) {
    MutexLock lock(mutex);
    File file(path);
    if (!file.stat() || file.kind == File::Kind_Missing || file.size > 0x7FFFFFFF) {
        content.free();
        return false;
    }
    InputStream* stream = openPlain(path, false);
    if (!stream) {
        content.free();
        return false;
    }
    const int n = int(file.size);
    unsigned char* data = content.resize(n);
    // The size comes from stat, so a file that has become shorter since then yields fewer bytes.
    // The content is then dropped rather than returned in part.
    const bool complete = stream->read(data, n) == n;
    close_(*stream, false);
    if (!complete) {
        content.free();
        return false;
    }
    content.fullSize = n;
    content.flags = 0;
    return true;
}

int FileSystem_General::getFileList(PureString directory, DynamicArray<String>& names, int depth) {
    MutexLock lock(mutex);
    String path;
    ConstString root;
    patchName(directory, path, root, nullptr);
    const int bar = indexOfBar(path);
    if (bar < 0) {
        if (plainFilesDisabled)
            return 2;
        // One more than the path length also cuts the separator: below "data", "data/ui/a.png" is
        // listed as "ui/a.png".
        return getFileList(path.getLength() + 1, path, names, depth, 1);
    }

    const int rootLength = root.getLength() <= bar ? root.getLength() : 0;
    PureString dir = path.subString(bar + 1, path.getLength() - bar - 1);
    if (dir.getLength() > 0 && dir[dir.getLength() - 1] == '/')
        dir = dir.subString(0, dir.getLength() - 1);
    Qop* node;
    if (int result = qopManager.eopen(path.subString(rootLength, bar - rootLength), node, this))
        return result;

    // Includes the slash, which is checked below, so that listing "data" does not pick up
    // "data2/x".
    const int prefix = dir.getLength() > 0 ? dir.getLength() + 1 : 0;
    QopHeader::Entry entry;
    for (const unsigned char* p = node->header->nextEntry(nullptr, entry); p;
         p = node->header->nextEntry(p, entry)) {
        const PureString entryName(entry.name, entry.nameLength);
        if (prefix > 0 &&
            !(entryName.getLength() >= prefix && entryName.startsWith(dir) && entryName[prefix - 1] == '/'))
            continue;
        const PureString relative = entryName.subString(prefix, entryName.getLength() - prefix);
        // level counts the slashes passed, and directories are derived from the entry names. For
        // "ui/a/b.png" with depth 1 only "ui" is added; depth 2 adds "ui/a" and depth 3 the file
        // as well. Many entries share a directory, so it is added only if not yet listed.
        int level = 0;
        for (int i = 0; i < relative.getLength(); ++i) {
            if (relative[i] != '/')
                continue;
            if (level < depth) {
                const PureString sub = relative.subString(0, i);
                bool present = false;
                for (const String& name : names)
                    if (sameName(name, sub)) {
                        present = true;
                        break;
                    }
                if (!present)
                    names.add(concat(sub, PureString()));
            }
            ++level;
        }
        if (level < depth)
            names.add(concat(relative, PureString()));
    }
    qopManager.close(*node);
    return 0;
}

int FileSystem_General::getFileList(int prefixLength, PureString path, DynamicArray<String>& names, int depth,
                                    int level) {
    Directory directory;
    // A failure to open without a recorded error counts as an empty directory.
    if (!directory.open(path, true))
        return directory.lastError.kind == SysError::Kind_None ? 0 : 2;
    while (directory.entry) {
        const String entryPath = concat(path, PureString(pathSeparatorString), PureString(directory.entry));
        bool descend = false;
        // Above the depth limit a directory is replaced by its contents and not listed itself; at
        // the limit it is listed by name like a file, and stat is not needed.
        if (level < depth) {
            File file(entryPath);
            descend = file.stat() && file.kind == File::Kind_Directory;
        }
        if (descend) {
            if (int result = getFileList(prefixLength, entryPath, names, depth, level + 1))
                return result;
        } else if (entryPath.getLength() >= prefixLength) {
            names.add(concat(entryPath.subString(prefixLength, entryPath.getLength() - prefixLength),
                             PureString()));
        }
        // The normal end shows as a null entry, so false here is an error. The whole list is
        // dropped, including names from other levels, so that no partial listing is returned.
        if (!directory.findNext()) {
            names.destroy();
            return 2;
        }
    }
    return 0;
}

} // namespace Qo
