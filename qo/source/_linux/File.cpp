/*
 * Answers questions about paths, removes and renames files, and lists directories through POSIX
 * calls, passing paths through FilenameNormalizer first. A Directory moves forward only: open
 * already reads the first entry, findNext goes on to the next, and getEntry builds a File from the
 * current one. That File has no known kind until File::stat asks the system.
 */
#include "Qo/FileSystem.h"
#include "Qo/FilenameNormalizer.h"

#include <cerrno>
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qo {

bool File::stat() {
    // The first answer is kept, so a later call makes no system call and may be out of date. A
    // missing file counts as a successful answer.
    if (kind != Kind_Unknown)
        return kind != Kind_Error;
    FilenameNormalizer native(name);
    struct stat st;
    if (::stat(native.getText(), &st) != 0) {
        int e = errno;
        // A path running through a regular file (ENOTDIR) names nothing, like a missing one.
        if (e == ENOENT || e == ENOTDIR) {
            kind = Kind_Missing;
            return true;
        }
        kind = Kind_Error;
        lastError.setFromErrno(e);
        return false;
    }
    if (S_ISDIR(st.st_mode))
        kind = Kind_Directory;
    else if (S_ISREG(st.st_mode))
        kind = Kind_Regular;
    else
        kind = Kind_Other;
    size = (long long)st.st_size;
    // Whole seconds sit above 24 zero bits: 2 seconds become 33554432.
    modificationTime = (long long)st.st_mtime << 24;
    return true;
}

bool File::remove() {
    FilenameNormalizer native(name);
    if (::unlink(native.getText()) != 0) {
        lastError.setFromErrno();
        return false;
    }
    return true;
}

bool File::frename(PureString from, PureString to) {
    FilenameNormalizer nativeFrom(from);
    FilenameNormalizer nativeTo(to);
    return ::rename(nativeFrom.getText(), nativeTo.getText()) == 0;
}

Directory::~Directory() {
    if (handle)
        ::closedir(handle);
}

bool Directory::open(PureString directoryPath, bool skip) {
    if (handle) {
        ::closedir(handle);
        handle = nullptr;
    }
    entry = nullptr;
    lastError.clear();
    FilenameNormalizer native(directoryPath);
    handle = ::opendir(native.getText());
    if (!handle) {
        lastError.setFromErrno();
        return false;
    }
    path = directoryPath;
    skipDots = skip;
    // An empty directory succeeds too, with entry left null.
    return findNext();
}

bool Directory::findNext() {
    entry = nullptr;
    if (!handle)
        return true;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it has to be zero beforehand.
        errno = 0;
        struct dirent* d = ::readdir(handle);
        if (!d)
            break;
        if (skipDots && (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0))
            continue;
        // The name lies in storage of the open handle, so getEntry must copy it before the next
        // findNext.
        entry = d->d_name;
        return true;
    }
    int e = errno;
    ::closedir(handle);
    handle = nullptr;
    if (e != 0) {
        lastError.setFromErrno(e);
        return false;
    }
    return true;
}

void Directory::getEntry(File& file) {
    String name;
    const int entryLength = entry ? int(std::strlen(entry)) : 0;
    // The root adds no length of its own, so / and etc join to /etc with a single slash.
    const bool root = path.getLength() == 1 && path[0] == '/';
    const int pathLength = root ? 0 : path.getLength();
    char* p = name.allocate(pathLength + 1 + entryLength);
    if (pathLength)
        std::memcpy(p, path.getText(), size_t(pathLength));
    p[pathLength] = '/';
    if (entryLength)
        std::memcpy(p + pathLength + 1, entry, size_t(entryLength));
    file.name = static_cast<String&&>(name);
    file.kind = File::Kind_Unknown;
    file.lastError.clear();
}

} // namespace Qo
