/*
 * Feeds an input stream from a Linux file descriptor. open closes what was open before and resets
 * positions and area, lread and lseekSet make the system calls and report into the SysError they
 * are given, and ldestroy returns the object to its unopened state. A negative descriptor means
 * that no file is open.
 */
#include "Qo/FilenameNormalizer.h"
#include "Qo/InputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qo {

FileInputStream::~FileInputStream() {
    close();
}

bool FileInputStream::open(ConstString path) {
    close();
    clearFailure();
    FilenameNormalizer native(path);
    int fd;
    do
        fd = ::open(native.getText(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastError.setFromErrno();
        return false;
    }
    descriptor = fd;
    baseOffset = 0;
    emptyWindow();
    sourcePosition = 0;
    areaEnd = unlimited;
    return true;
}

void FileInputStream::fopen(ConstString path) {
    if (!open(path))
        reportFailure();
}

bool FileInputStream::close() {
    if (descriptor < 0)
        return true;
    // Linux releases the descriptor even when close fails, so it is never closed twice:
    // the number may already belong to another file.
    int result = ::close(descriptor);
    int e = errno;
    descriptor = -1;
    baseOffset = 0;
    // EINTR counts as success, because the descriptor is gone by then.
    if (result != 0 && e != EINTR) {
        lastError.setFromErrno(e);
        return false;
    }
    return true;
}

bool FileInputStream::getSize(long long& size) {
    struct stat st;
    if (::fstat(descriptor, &st) != 0) {
        lastError.setFromErrno();
        return false;
    }
    size = (long long)st.st_size;
    return true;
}

void FileInputStream::ldestroy() {
    freeBuffer_();
    clearFailure();
    close();
    sourcePosition = 0;
    areaEnd = unlimited;
}

int FileInputStream::lread(void* target, int n, SysError& error) {
    // A request for nothing must not reach read, whose 0 would pass for the end of the data.
    if (n <= 0)
        return 0;
    ssize_t got;
    do
        got = ::read(descriptor, target, size_t(n));
    while (got < 0 && errno == EINTR);
    // Fewer bytes than asked for are still a success; 0 is returned both at the end and on
    // failure, and error tells which.
    if (got > 0)
        return int(got);
    if (got == 0)
        error.set(SysError::Kind_EndOfData);
    else
        error.setFromErrno();
    return 0;
}

bool FileInputStream::lseekSet(long long position, SysError& error) {
    // Positions count from baseOffset: with a base of 100, position 20 is byte 120 of the file.
    if (::lseek(descriptor, off_t(position + baseOffset), SEEK_SET) < 0) {
        error.setFromErrno();
        return false;
    }
    return true;
}

void FileInputStream::lsetWholeArea() {
    restoreWindow();
    areaEnd = unlimited;
}

} // namespace Qo
